// Records dragged onto a record window from the document's other windows
// (index lists, charts, other record windows): each is linked to the shown
// record by the record's own handler for its type, when the window's
// template accepts that type. A drag with only the link operation (the
// Control key) carries one record and asks for the template's "Ctrl" type.
// Files and web addresses become multimedia records linked to the shown
// record, or, dropped on a multimedia record's window, its file. Links at
// a level below 1 (a create-link button inside a fact, a group window) go
// into the data block above their place, missing parents made.
#include <QDropEvent>
#include <QMimeData>

#include <filesystem>

#include "app/ui/AppAlerts.h"
#include "app/ui/Localized.h"
#include "browser/RecordLinking.h"
#include "browser/ui/BrowserController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "index/DocumentWindows.h"
#include "index/ui/ImagePasteboard.h"
#include "cells/MultimediaCell.h"
#include "model/OBJERecord.h"

namespace kl {

std::optional<std::vector<std::string>> BrowserController::draggedRecordIDs(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRecordIdsMimeType)) return std::nullopt;
    const QByteArray bytes = data->data(kRecordIdsMimeType);
    auto drag = decodeRecordIdsDrag(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Another document's IDs name other records, or none.
    if (!drag || drag->documentKey != documentKeyFor(&doc_)) return std::nullopt;
    return std::move(drag->ids);
}

int BrowserController::dragOperation(const QDropEvent& event) const {
    // Files and web addresses become multimedia links of a record that
    // takes them (a multimedia record's own file is linked from its sheet).
    if (ImagePasteboard::containsImagePboard(event.mimeData()))
        return record_ && (record_->isType("OBJE") || builder_.acceptsDragOf("OBJE")) ? 2 : 0;
    const auto ids = draggedRecordIDs(event.mimeData());
    if (!ids || !record_) return 0;
    const Qt::DropActions offered = event.possibleActions();
    const bool linkOnly = offered == Qt::LinkAction;
    if (!linkOnly && !(offered & Qt::CopyAction)) return 0;
    return RecordLinking::dragOperation(*ids, linkOnly, builder_.dropTypes(), doc_.gedcomModel());
}

std::optional<std::string> BrowserController::dropRefusal(const QDropEvent& event) const {
    if (!record_ || dragOperation(event) != 0) return std::nullopt;
    const QMimeData* data = event.mimeData();
    if (ImagePasteboard::containsImagePboard(data)) return std::string("This window does not link multimedia files.");
    if (!data || !data->hasFormat(kRecordIdsMimeType)) return std::nullopt;
    const auto ids = draggedRecordIDs(data);
    if (!ids)
        return std::string("Records of another database are copied into this one on its index window, not on a "
                           "record window.");
    // The window's own record dragged out and back is no drop at all.
    if (ids->size() == 1 && ids->front() == record_->grecordID()) return std::nullopt;
    return RecordLinking::dropRefusal(*ids, event.possibleActions() == Qt::LinkAction, builder_.dropTypes(),
                                      doc_.gedcomModel());
}

// Records and files are taken anywhere over the window, fields and headings
// included; one the window cannot link is let through too, so that its drop
// can say why instead of nothing happening.
void BrowserController::dragEnterEvent(QDragEnterEvent* event) {
    const int operation = dragOperation(*event);
    if (operation == 0 && !dropRefusal(*event)) return event->ignore();
    event->setDropAction(operation == 2 ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
}

void BrowserController::dragMoveEvent(QDragMoveEvent* event) { dragEnterEvent(static_cast<QDragEnterEvent*>(event)); }

void BrowserController::dropEvent(QDropEvent* event) {
    if (const auto refusal = dropRefusal(*event)) {
        event->acceptProposedAction();
        beep();
        AppAlerts::criticalAlert(localized(RecordLinking::kDropRefused).toStdString(), *refusal, this);
        return;
    }
    if (dragOperation(*event) == 0) return event->ignore();
    if (ImagePasteboard::containsImagePboard(event->mimeData())) {
        acceptFileListDrag(ImagePasteboard::decodeImagePboard(event->mimeData()));
        event->acceptProposedAction();
        return;
    }
    const auto ids = draggedRecordIDs(event->mimeData());
    if (!ids) return event->ignore();
    doDragOperation(*ids, RecordLinking::kDroppedFormat, event->possibleActions() == Qt::LinkAction);
    event->acceptProposedAction();
}

bool BrowserController::doDragOperation(const std::vector<std::string>& ids, const std::string& undoFormat, bool control) {
    if (!record_ || ids.empty()) return false;
    if (endActiveCell(0) == EditRefused) return false;
    const auto outcome =
        RecordLinking::dropRecords(*record_, ids, builder_.dropTypes(), control, doc_.gedcomModel(), undoFormat);
    for (int i = 0; i < outcome.beeps; ++i) beep();
    if (outcome.failure)
        AppAlerts::criticalAlert(localized(RecordLinking::kDropFailed).toStdString(), *outcome.failure, this);
    return outcome.attached > 0;
}

bool BrowserController::acceptFileListDrag(const std::vector<Dictionary>& items) {
    if (!record_ || items.empty() || endActiveCell(0) == EditRefused) {
        beep();
        return false;
    }
    if (record_->isType("OBJE")) return dropOnMultimediaRecord(items);
    GEDCOMModel& model = doc_.gedcomModel();
    std::vector<std::string> outside;
    std::optional<std::string> refusal;
    if (RecordLinking::dropMultimediaItems(*record_, items, model, outside, &refusal) == 0) {
        // Nothing stays behind; the user hears and reads why.
        beep();
        AppAlerts::criticalAlert(localized(RecordLinking::kFilesNotLinked).toStdString(),
                                 refusal ? *refusal : localized(RecordLinking::kNoFileFound).toStdString(), this);
        return false;
    }
    // Files from outside the library: the user says, one file at a time,
    // whether to link, move or copy them.
    if (!outside.empty()) windows_.bulkCopyMultimediaObjects(model, std::move(outside));
    return true;
}

namespace {

std::string itemText(const Dictionary& item, std::string_view key) {
    const Value* value = item.get(key);
    return value ? value->toString() : std::string();
}

}  // namespace

bool BrowserController::dropOnMultimediaRecord(const std::vector<Dictionary>& items) {
    auto object = std::dynamic_pointer_cast<OBJERecord>(record_);
    GEDCOMModel& model = doc_.gedcomModel();
    for (const Dictionary& item : items) {
        const std::string path = itemText(item, "ImagePath");
        if (path.empty()) continue;
        const Value* web = item.get("isWebURL");
        const std::optional<std::string> caption =
            item.get("Caption") ? std::optional<std::string>(itemText(item, "Caption")) : std::nullopt;
        int moveOption = LinkAsIs;
        UndoManager& undo = doc_.undo();
        if (web && web->toBool(false)) {
            undo.beginUndoGrouping();
            object->attachMultimedia(path, caption, std::string(OBJERecord::kWebFormat), std::string());
        } else {
            // A file that is nowhere to be found is no file to link.
            const auto found = OBJERecord::multimediaFile(path, model.multimediaRoot(), model.fileURL());
            if (!found) continue;
            const std::string full = found->fullPath();
            const bool inLibrary =
                found->root && OBJERecord::inRealMMLibrary(*found->root, model.multimediaRoot(), model.fileURL());
            if (!inLibrary && !MultimediaCell::isZeroSize(full, false))
                moveOption = getMoveOptionForFile(full, true, windows_.defaults());
            undo.beginUndoGrouping();
            object->attachMultimedia(found->stored,
                                     caption ? *caption : std::filesystem::path(full).filename().string(),
                                     OBJERecord::getMmFileFormat(found->stored, found->root), std::string());
        }
        object->addImageProperties(item);
        undo.setActionName("Drop Multimedia Files or URLs");
        undo.endUndoGrouping();
        if (moveOption != LinkAsIs) copyOrMoveMultimediaObject(moveOption, {}, true);
        return true;
    }
    beep();
    return false;
}

// ---- links below a cell

bool BrowserController::finalDropAnywhere(const std::string& tag, const RecordPtr& record,
                                          const std::optional<std::string>& undoFormat, CustomCell* sourceCell,
                                          int level) {
    if (!record_ || !record) return false;
    const auto place =
        RecordLinking::placeBelow(*record_, background_.dataCellsToCell(sourceCell), level, &background_);
    if (!place.parent) {
        beep();
        return false;
    }
    if (sourceCell && validateHigherLevelDrop(tag, *record, *place.parent) != 1000) return false;
    RecordLinking::attachBelow(*record_, tag, record, undoFormat, place, level, doc_.gedcomModel());
    return true;
}

int BrowserController::validateHigherLevelDrop(const std::string& tag, const GEDCOMRecord& record,
                                               const GEDCOMObject& parent) {
    using Check = RecordLinking::HigherDrop;
    const auto say = [](const char* english) { return localized(english).toStdString(); };
    switch (RecordLinking::checkHigherLevelDrop(tag, record, parent)) {
    case Check::Go: return 1000;
    case Check::FamilyLinked:
        AppAlerts::criticalAlert(say(RecordLinking::kDropRefused), say(RecordLinking::kFamilyLinked), this);
        return 1001;
    case Check::AlreadyLinked:
        AppAlerts::criticalAlert(say(RecordLinking::kNotAttached), say(RecordLinking::kLinkedHere), this);
        return 1001;
    case Check::SourceCited: {
        const std::string message = RecordLinking::fill(say(RecordLinking::kSourceCited), record.description());
        const int answer = AppAlerts::runAlert(AlertButtons::Informational, message, say(RecordLinking::kAttachOrSkip),
                                               AlertButtons{say("Attach"), say("Skip"), std::nullopt});
        return answer == AlertButtons::responseForIndex(0) ? 1000 : 1002;
    }
    }
    return 1001;
}

}  // namespace kl
