#include "scripting/ScriptEdits.h"

#include <algorithm>

#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMStructure.h"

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

bool isChildOf(const GEDCOMObject& parent, const GEDCOMObject* child) {
    const auto& children = parent.structures();
    return std::any_of(children.begin(), children.end(), [child](const auto& s) { return s.get() == child; });
}

}  // namespace kl
