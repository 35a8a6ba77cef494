/*
 * Runs a record browser whose contents come from a GroupedRecord kept in group_, while theRecord()
 * supplies the record that drops and attached data are placed in. Link lists and history are
 * borrowed from the main browser of the window chain, so the windows of one chain share them.
 * Dropped records pass through dragOperation, which merely classifies the drag, and
 * doDragOperation, which links them; files and web addresses go through acceptFileListDrag. Both
 * drop handlers and changeRecord end the active cell first and give up if that is refused, and
 * each drop's links sit in one undo group.
 */
#include "browser/ui/ChildBrowserController.h"

#include <QDropEvent>

#include "app/ui/AppAlerts.h"
#include "app/ui/Localized.h"
#include "app/ui/WindowCascade.h"
#include "browser/RecordLinking.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/ui/ImagePasteboard.h"
#include "model/GroupedRecord.h"
#include "model/OBJERecord.h"

namespace kl {

std::shared_ptr<BrowserWindow> ChildBrowserController::makeChild(GEDCOMDocument& doc, DocumentWindows& windows,
                                                                 const RecordPtr& record,
                                                                 std::shared_ptr<GroupedRecord> group,
                                                                 BrowserWindow* parent) {
    // The child receives the handle's plain address, not a share in it, so the returned pointer
    // must be stored for the handle to live on.
    auto* child = new ChildBrowserController(doc, windows, record, std::move(group), parent);
    auto handle = std::make_shared<Handle>(child);
    child->setHandle(handle.get());
    return handle;
}

// While the base constructor runs, group_ is not yet built and virtual calls do not reach this
// class, so nothing there can depend on the group.
ChildBrowserController::ChildBrowserController(GEDCOMDocument& doc, DocumentWindows& windows, RecordPtr record,
                                               std::shared_ptr<GroupedRecord> group, BrowserWindow* parent,
                                               bool printing)
    : BrowserController(doc, windows, std::move(record), parent, std::string(), printing), group_(std::move(group)) {
    if (!printing) WindowCascade::setWindowFrameAutosaveNameOrCascade(this, kFrameName);
}

BrowserController::RecordPtr ChildBrowserController::windowRecord() const { return group_; }

const RecordLinkLists& ChildBrowserController::linkLists() {
    // When this window is itself the main browser, the qualified base call is needed: a virtual
    // call on main would come straight back here without end.
    BrowserController* main = mainBrowser();
    return main == this ? BrowserController::linkLists() : main->linkLists();
}

RecordStack& ChildBrowserController::history() {
    BrowserController* main = mainBrowser();
    return main == this ? BrowserController::history() : main->history();
}

void ChildBrowserController::changeRecord(const RecordPtr& record, const std::string& paneID) {
    auto group = std::dynamic_pointer_cast<GroupedRecord>(record);
    if (!group) {
        // The cast gives null both for a null record, which is ignored, and for a record that is
        // no group, which goes on to a browser of its own.
        if (!record) return;
        std::optional<std::string> pane;
        if (!paneID.empty()) pane = paneID;
        // The lambda holds copies of the record and pane, since the caller's references may be
        // gone by the time it runs.
        Dispatcher::current().postDeferred(this, [this, record, pane] { documentWindows().openRecordBrowser(record, pane); });
        return;
    }
    // A pending edit belongs to the group still shown, so it is ended before group_ changes; a
    // refusal leaves the window as it was.
    if (endActiveCell(0) == EditRefused) return;
    // Compared before the move below, which empties group and overwrites the old group_.
    const bool sameType = group_ && group_->recordType() == group->recordType();
    markNeedsReload();
    group_ = std::move(group);
    showNewContents(sameType);
}

void ChildBrowserController::restoreGroup(std::shared_ptr<GroupedRecord> group,
                                          const std::shared_ptr<GEDCOMObject>& created) {
    group_ = std::move(group);
    markNeedsReload();
    reloadRecordNow(created);
}

// ---- drops into the group

int ChildBrowserController::groupLevel() const { return group_ ? group_->glevel() + 1 : 1; }

// Returns 2 for image data, 1 for records and 0 for a refusal. Image data is decided by OBJE
// alone, without looking at record IDs.
int ChildBrowserController::dragOperation(const QDropEvent& event) const {
    if (ImagePasteboard::containsImagePboard(event.mimeData()))
        return builder().acceptsDragOf("OBJE") ? 2 : 0;
    const auto ids = draggedRecordIDs(event.mimeData());
    if (!ids) return 0;
    const Qt::DropActions offered = event.possibleActions();
    // Passes when copying is among the offers or linking is the sole offer: Copy|Move and Link
    // alone pass, Link|Move is refused.
    if (!(offered & Qt::CopyAction) && offered != Qt::LinkAction) return 0;
    GEDCOMModel& model = document().gedcomModel();
    // One acceptable record is enough here, because doDragOperation skips the unsuitable ones
    // itself.
    for (const auto& id : *ids)
        if (auto record = model.recordWithID(id);
            record && builder().acceptsDragOf(record->recordType()))
            return 1;
    return 0;
}

bool ChildBrowserController::doDragOperation(const std::vector<std::string>& ids, const std::string& undoFormat, bool) {
    if (!group_ || ids.empty() || endActiveCell(0) == EditRefused) return false;
    GEDCOMModel& model = document().gedcomModel();
    UndoManager& undo = document().undo();
    // The loop leaves by continue or break, not by return, so that endUndoGrouping is reached.
    undo.beginUndoGrouping();
    std::shared_ptr<GEDCOMRecord> last;
    for (const auto& id : ids) {
        auto record = model.recordWithID(id);
        if (!record || !builder().acceptsDragOf(record->recordType())) continue;
        // 1002 skips this record; 1001 ends the loop but keeps earlier links. With 1001 on the
        // second of three, the first stays linked and the third is not tried.
        const int check = validateHigherLevelDrop(record->recordType(), *record, *group_);
        if (check == 1002) continue;
        if (check == 1001) break;
        // groupLevel() is one more than the group's glevel(): a group at 1 puts the link at 2.
        if (finalDropAnywhere(record->recordType(), record, std::nullopt, nullptr, groupLevel())) last = record;
    }
    // A mixed drop is named after the type of the last record linked.
    if (last) undo.setActionName(RecordLinking::fill(undoFormat, model.singularNameForType(last->recordType())));
    undo.endUndoGrouping();
    return last != nullptr;
}

bool ChildBrowserController::acceptFileListDrag(const std::vector<Dictionary>& items) {
    if (!group_ || items.empty() || endActiveCell(0) == EditRefused) {
        beep();
        return false;
    }
    const auto refuse = [this](const char* why) {
        beep();
        AppAlerts::criticalAlert(localized(RecordLinking::kFilesNotLinked).toStdString(),
                                 localized(why).toStdString(), this);
        return false;
    };
    // Where the links would go: without a place for them no multimedia
    // record is made, as none would stay linked.
    const RecordPtr record = theRecord();
    if (!record || !RecordLinking::placeBelow(*record, backgroundView().dataCellsToCell(nullptr), groupLevel(),
                                              &backgroundView())
                        .parent)
        return refuse(RecordLinking::kNoFileLinkPlace);
    GEDCOMModel& model = document().gedcomModel();
    std::vector<std::string> outside;
    int made = 0;
    UndoManager& undo = document().undo();
    undo.beginUndoGrouping();
    for (const Dictionary& item : items) {
        const Value* path = item.get("ImagePath");
        if (!path || path->toString().empty()) continue;
        const Value* caption = item.get("Caption");
        const Value* web = item.get("isWebURL");
        // A missing caption passes no title, whereas a caption that is present but empty passes an
        // empty one.
        const std::optional<std::string> title = caption ? std::optional<std::string>(caption->toString()) : std::nullopt;
        // Growth past this size marks an entry added for this item. If it goes from 2 to 3 and the
        // link fails, the list is cut back to 2 and the record deleted; if it stayed at 2, the
        // record is kept.
        const std::size_t added = outside.size();
        auto object = web && web->toBool(false) ? model.addMultimediaURL(path->toString(), title, outside)
                                                : model.addMultimediaRecord(path->toString(), title, outside);
        if (!object) continue;
        if (!finalDropAnywhere("OBJE", object, std::nullopt, nullptr, groupLevel())) {
            // A record made for this drop does not stay behind unlinked.
            if (outside.size() > added) {
                outside.resize(added);
                model.deleteRecord(object);
            }
            continue;
        }
        ++made;
        object->addImageProperties(item);
    }
    if (made > 0) undo.setActionName("Drop Multimedia Files or URLs");
    undo.endUndoGrouping();
    // The undo group is already closed when the alert goes up.
    if (made == 0) return refuse(RecordLinking::kNoFileFound);
    if (!outside.empty()) documentWindows().bulkCopyMultimediaObjects(model, std::move(outside));
    return true;
}

void ChildBrowserController::attachOptionalNow(const RecordPtr& entry, const Dictionary& info) {
    // A whole record, or a button's own place, as any window does it.
    if (!group_ || group_->glevel() == 0 || info.get("createLinkCell") || !entry)
        return BrowserController::attachOptionalNow(entry, info);
    const RecordPtr record = theRecord();
    if (!record) return;
    // The same lookup acceptFileListDrag uses to check for a place; group_ was found non-null
    // above.
    const auto place = RecordLinking::placeBelow(*record, backgroundView().dataCellsToCell(nullptr), groupLevel(),
                                                 &backgroundView());
    if (!place.parent) return beep();
    RecordLinking::attachOptionalBelow(*record, *entry, place, groupLevel(), "Attach Optional Data");
}

}  // namespace kl
