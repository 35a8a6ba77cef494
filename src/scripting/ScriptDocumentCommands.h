#pragma once
// ScriptDocumentCommands: the document commands that reach its windows,
// shared by the internal script commands and the commands outside scripts
// send a document: closing the front child window, filling an album from
// the front window and asking the user to pick one record.
//
// Thread: a script's thread; the windows are touched on the main thread
// while it waits.
#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kl {

class DocumentScripting;
class IndexController;
class RecordsList;
class ScriptApplication;

namespace script_documents {

// The rule every door of scripts keeps for a new package a document is
// saved to: the path ("~" expanded) ends in "gedpkg", names nothing yet (a
// package already there, a closed database's too, is nobody's to replace
// unasked) and lies in a folder that exists. The refusal, beginning with
// the command's name ("save", "close with save"); nullopt when it may be
// written.
std::optional<std::string> newPackageRefusal(const std::string& path, const std::string& command);
// The refusal of a save without a path of a database that has no file:
// nobody may be there to choose one.
std::string needsAPathRefusal(const std::string& command);
// Whether the path names the document's own file, as its save in place.
bool isOwnFile(DocumentScripting& document, const std::string& path);

// Closes the document's front window unless it is the index window (a
// record window through its own road, which asks about pending edits);
// its title, "" when nothing closed. `behindIndex`: with the index window
// in front, the frontmost of the other windows closes instead (an outside
// client may have opened a record window while the user worked in the
// index window); "" then only when the document has no other window.
std::string closeFrontChild(DocumentScripting& document, ScriptApplication& application, bool behindIndex = false);
// The records selected in the document's front window go to the album, or
// to a new album when it is none of the document's albums (nullptr). Main
// thread.
void populateAlbum(IndexController& index, const std::shared_ptr<RecordsList>& album);
// Starts the index window's record picker on the records of the type or,
// without a type, on the list (records, or record IDs when its first item
// is text), with the prompt ("Select one record" when empty); answers at
// once, and the pick is read later from the attribute "pickedRecord". The
// refusal when there is nothing to pick from.
std::optional<std::string> chooseOneRecord(DocumentScripting& document, const std::string& type,
                                           const Array& items, const std::string& prompt);

}  // namespace script_documents
}  // namespace kl
