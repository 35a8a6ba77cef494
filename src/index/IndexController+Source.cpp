// The index window's GEDCOM source pane: which record it shows, committing
// its edited text, and rebuilding a record from text as one undo step.
#include <algorithm>

#include "document/GEDCOMDocument.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexView.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"

namespace kl {

namespace {

constexpr const char* kDataEdits = "GEDCOM Data Edits";
constexpr const char* kIDTaken = "You changed the record ID to one that is not available.";
constexpr const char* kIDTakenInformation = "The record ID will not be changed; the previous ID will used instead.";
constexpr const char* kIDQuestion = "Are you sure you want to change the record ID?";
constexpr const char* kIDQuestionInformation =
    "Changing the record ID in the source editor will break links to this record (and cannot be undone).";

}  // namespace

// Finds the record the pane stands for, or null when the pane must not write. The pane holds it
// weakly, so a destroyed record fails the lock, and one that is in no model or another model fails
// the check after it.
IndexController::RecordPtr IndexController::sourceRecord() const {
    RecordPtr record = sourceRecord_.lock();
    // A deleted record may live on in an undo action; the pane never
    // writes into it.
    if (!record || record->model() != static_cast<const RecordStore*>(&gedcomModel())) return nullptr;
    // Comparing the pointers matters, since a different record may answer to the same ID.
    if (gedcomModel().recordWithID(record->grecordID()) == record) return record;
    // A record whose ID another record holds is listed only as corrupted.
    const auto corrupted = recordsIndex().listForType(RecordsIndices::kCorrupted);
    return corrupted && corrupted->contains(record.get()) ? record : nullptr;
}

// Commits pending typing first, as the pane still holds the previous record's text, then turns the
// pane to the one selected record. No selected row, several of them, or a list of reports empties
// it. With the pane hidden the method returns before the commit.
void IndexController::insertGEDCOMSource(bool keepSelection) {
    if (!sourceShown_) return;
    textDidEndEditing();
    RecordPtr record = selectedRows().size() == 1 && shown_ && shown_->listType() != ListReports ? selectedRecord()
                                                                                                : nullptr;
    sourceRecord_ = record;
    if (!record) {
        sourceChanged_ = SourceNone;
        view_->showSourceText(std::nullopt, keepSelection);
        return;
    }
    sourceChanged_ = SourceShown;
    view_->showSourceText(record->gedcomString(), keepSelection);
}

void IndexController::textDidEndEditing() {
    if (!isSourceChanged()) return;
    // The flag drops before the commit because the commit can lead back here:
    // changeRecordStructures may call insertGEDCOMSource, which calls this method. Still marked as
    // changed, the same text would be committed again.
    sourceChanged_ = SourceShown;
    RecordPtr record = sourceRecord();
    if (!record) return;
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    changeRecordData(record, view_->sourceText(), true);
    record->setChangeDate();
    undo.setActionName(kDataEdits);
    undo.endUndoGrouping();
}

// Reparses the record in place to get the new structures, puts the old ones back, then lets
// changeRecordStructures swap the new ones in. The detour gives one undo action that knows the
// previous structures.
void IndexController::changeRecordData(const RecordPtr& record, const std::string& gedcom, bool verify) {
    if (!record) return;
    GEDCOMObject::StructureList old(record->structures());
    const std::string uuid = record->recordUUID();
    UndoManager& undo = doc_.undo();
    undo.disableUndoRegistration();
    const bool parsed = gedcomModel().reparseRecord(record, gedcom);
    undo.enableUndoRegistration();
    // Text that is not GEDCOM leaves the record as it was.
    if (!parsed) return;
    // The record keeps the UUID it had before the reparse, whatever the typed text says about it.
    record->setRecordUUID(uuid);
    GEDCOMObject::StructureList rebuilt(record->structures());
    record->setStructures(std::move(old));
    changeRecordStructures(record, std::move(rebuilt), verify);
}

// Swaps the structures and settles what follows: the ID, the corrupted list and the views. It
// serves as its own undo, since the registered action calls it with the previous structures and so
// registers the opposite swap.
void IndexController::changeRecordStructures(const RecordPtr& record, GEDCOMObject::StructureList structures,
                                             bool verify) {
    if (!record) return;
    std::weak_ptr<GEDCOMRecord> weak = record;
    doc_.undo().registerUndo(record.get(), [this, weak, previous = GEDCOMObject::StructureList(record->structures())] {
        if (auto held = weak.lock()) changeRecordStructures(held, previous, false);
    });
    const bool wasDuplicate = record->wasCorrupt(CorruptDuplicateID);
    record->setStructures(std::move(structures));

    bool idChanged = false;
    // An undo passes verify as false, so it asks nothing and leaves the ID alone. Otherwise a free
    // ID is taken when the answer is 1, the place of "Yes".
    if (const auto& newID = record->changeToRecordID()) {
        if (gedcomModel().recordWithID(*newID)) {
            view_->criticalAlert(kIDTaken, kIDTakenInformation, {});
        } else if (verify && view_->criticalAlert(kIDQuestion, kIDQuestionInformation, {"No", "Yes"}) == 1) {
            const std::string oldID = record->grecordID();
            record->changeRecordID();
            idChanged = true;
            gedcomModel().postNotification(notification_names::RecordIDChanged,
                                           Dictionary{{"OldRecordID", Value(oldID)}, {"TheRecord", Value(record)}});
            if (wasDuplicate) recordsIndex().addRecord(record, true);
        }
        record->setChangeToRecordID(std::nullopt);
    }
    // New structures do not free a taken ID, so the mark is set again unless the ID itself
    // changed.
    if (!idChanged && wasDuplicate) record->setCorruptBit(CorruptDuplicateID);

    // Just a crossing moves the record into or out of the corrupted list; staying corrupt or
    // staying sound changes nothing there.
    const bool wasCorrupt = record->priorCorrupt() != 0;
    const bool isCorrupt = record->isCorrupt(~0u);
    if (!wasCorrupt && isCorrupt) {
        recordsIndex().addCorruptedRecord(record, true);
    } else if (wasCorrupt && !isCorrupt) {
        recordsIndex().removeCorruptedRecord(record);
        if (shown_ && shown_->recordType() == RecordsIndices::kCorrupted) {
            // Rows of the list on screen may have moved up, and a kept row number could then name
            // another record.
            setSelection({});
            view_->reloadRecords();
        }
    }
    // The next rebuild starts from what the record is now.
    record->setPriorCorrupt(record->corrupt());
    view_->reloadLists();
    NotificationCenter::defaultCenter().post(notification_names::RecordStructuresChanged,
                                             static_cast<const GEDCOMObject*>(record.get()));
    if (shown_ && shown_->recordType() == RecordsIndices::kCorrupted) insertGEDCOMSource(false);
}

bool IndexController::openSelectedRecord() {
    RecordPtr record = selectedRecord();
    if (!record) {
        view_->beep();
        return false;
    }
    // Passing this object as the target lets the destructor cancel the call if the window goes
    // first.
    Dispatcher::current().postDeferred(this, [this, record] {
        if (windows_) windows_->openRecordBrowser(record);
    });
    return true;
}

}  // namespace kl
