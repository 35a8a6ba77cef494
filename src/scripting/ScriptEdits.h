#pragma once
// What the internal interpreter and outside scripts both do to a record:
// an edit made on the main thread as one step of Edit > Undo, and the
// test whether a line is a direct child of another.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/StructureRef.h"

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

// A record ID with its "@" signs, whether or not it was given them.
std::string withSigns(const std::string& id);

// The tags by which a family and its individuals name each other (HUSB,
// WIFE and CHIL of a family, FAMS and FAMC of an individual). A script that
// adds one to a record adds it through the family's own attach operations,
// so that the other side gets its link too; a line of these tags below a
// record's first level is no such link.
bool isFamilyLink(const GEDCOMObject& node, const std::string& tag);
// Attaches the individual and the family named by `tag` and `linked` (the
// other record's ID) on both sides, as the record windows' Attach commands
// do; the new line of `record`, or nullptr with *refusal. Main thread, inside
// the caller's undo step.
StructureRef attachFamilyLink(const std::shared_ptr<GEDCOMRecord>& record, const std::string& tag,
                              const std::string& linked, std::string& refusal);
// Attaches the record named by `linked` (its ID, with or without the "@"
// signs) as `tag` says, on both sides, as one undo step "Add Structure";
// the new line of `node`, or nullptr with *refusal. Waits for the main
// thread.
StructureRef addFamilyLink(const std::shared_ptr<GEDCOMObject>& node, const std::string& tag, const std::string& linked,
                           std::string& refusal);

}  // namespace kl
