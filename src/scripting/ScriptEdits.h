#pragma once
// What the internal interpreter and outside scripts both do to a record:
// an edit made on the main thread as one step of Edit > Undo, and the
// test whether a line is a direct child of another.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kl {

class GEDCOMObject;
class GEDCOMRecord;

// Runs the edit on the main thread, the calling script thread waiting, as
// one undo step under the action name (directly when the node's document
// keeps no undo).
void editOnMainThread(const GEDCOMObject& node, const std::string& action, const std::function<void()>& edit);

// Deletes the record, unless it refuses deletion (the header, a locked
// record), as the undo step "Delete Record"; the refusal "Error deleting a
// record - <reason>" otherwise. Waits for the main thread.
std::optional<std::string> deleteRecordForScript(const std::shared_ptr<GEDCOMRecord>& record);

bool isChildOf(const GEDCOMObject& parent, const GEDCOMObject* child);

}  // namespace kl
