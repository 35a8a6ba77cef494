#include "scripting/ScriptEdits.h"

#include <algorithm>

#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"

namespace kl {

void editOnMainThread(const GEDCOMObject& node, const std::string& action, const std::function<void()>& edit) {
    Dispatcher::current().postAndWait([&] {
        UndoManager* undo = node.undoManager();
        if (!undo) {
            edit();
            return;
        }
        undo->beginUndoGrouping();
        try {
            edit();
        } catch (...) {
            undo->endUndoGrouping();
            throw;
        }
        undo->setActionName(action);
        undo->endUndoGrouping();
    });
}

std::optional<std::string> deleteRecordForScript(const std::shared_ptr<GEDCOMRecord>& record) {
    std::optional<std::string> refused;
    // Asked and deleted in one turn of the main thread, so that nothing
    // changes the answer in between.
    editOnMainThread(*record, "Delete Record", [&] {
        RecordStore* store = record->model();
        refused = store ? record->canBeDeleted(0) : std::optional<std::string>("it is not in a document");
        if (!refused) store->deleteRecord(record);
    });
    if (refused) return "Error deleting a record - " + *refused;
    return std::nullopt;
}

bool isChildOf(const GEDCOMObject& parent, const GEDCOMObject* child) {
    const auto& children = parent.structures();
    return std::any_of(children.begin(), children.end(), [child](const auto& s) { return s.get() == child; });
}

}  // namespace kl
