// Object commands for documents and albums: making albums and records,
// filling, emptying and combining albums, grouping a script's changes into
// one undo step, and choosing the list the index window shows. The model is
// changed on the main thread while the script waits.
#include <algorithm>
#include <iterator>
#include <utility>

#include "document/ExportOptions.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "scripting/DocumentsApplication.h"
#include "scripting/MultimediaConsolidation.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "index/DocumentScripting.h"
#include "model/GEDCOMRecord.h"
#include "model/ScriptValueChecks.h"
#include "script/ISNoneType.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptDocumentCommands.h"
#include "scripting/ScriptExport.h"
#include "scripting/ScriptNames.h"

namespace kl {

namespace {

// A user album as a script names it; nullptr for anything else.
std::shared_ptr<RecordsList> albumOf(const Value& value) {
    // The list type is tested as well as the class, so a RecordsList of another type gives null
    // too. Callers use that null to tell an album command from a document command.
    auto list = value.objectAs<RecordsList>();
    return list && list->listType() == ListUserAlbum ? list : nullptr;
}

// Callers hand in lambdas that capture their locals by reference. That depends on postAndWait()
// returning only after the work has run, so a post that does not wait could not replace it.
void onMain(const std::function<void()>& work) { Dispatcher::current().postAndWait(work); }

}  // namespace

// Shared opening of the commands that create something and bind it to a name. It reports its own
// error, so on nullptr the caller only returns. On success exactly one argument has been read, and
// the caller picks it up again as nextCmd_[arg_ - 1].
std::shared_ptr<DocumentScripting> RunServer::documentAndName(const Value& target, const std::string& notADocument,
                                                               const std::string& badName) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError(notADocument, &origCmd_);
        return nullptr;
    }
    if (!more() || !validObjectName(*getString())) {
        outputError(badName, &origCmd_);
        return nullptr;
    }
    return doc;
}

void RunServer::doObjectAddalbum(const Value& target) {
    auto doc = documentAndName(target, "The target object for CreateAlbum command must be a document",
                               "First parameter in CreateAlbum command must be a valid object variable name");
    if (!doc) return;
    // The name is taken from the slot documentAndName() has just passed. This has to come before
    // the next getString(), which moves arg_ on.
    const std::string name = nextCmd_[arg_ - 1].toString();
    const std::optional<std::string> albumName = more() ? getString() : std::nullopt;
    auto album = doc->ISCreateAlbum(albumName);
    // When no album was made the name is still bound, to the None object. isDefined() counts None
    // as undefined, so a script can test the result with its ifdef command.
    scriptObjects_.set(name, album ? Value(std::static_pointer_cast<Object>(album)) : Value(getNoneType()));
}

// Two commands share this name, and the target decides. With an album, all arguments name records
// or lists of records to put in. With anything else the target must be a document, and the
// arguments are a variable name, a record type and an optional extra word.
void RunServer::doObjectAddrecord(const Value& target) {
    if (auto album = albumOf(target)) {
        // All names are looked up before the album is touched. If the third of three names stops
        // the script or belongs to a closed document, the method returns here and the first two
        // records are not added either.
        std::vector<std::shared_ptr<GEDCOMRecord>> records;
        while (more()) {
            const Value named = findExistingObject(*getString());
            // A lookup can itself raise a script error, which shows only in control_. Without this
            // test the loop would go on reading names after the script was told to stop.
            if (control_ != Running || fromClosedDatabase(named)) return;
            if (auto record = named.objectAs<GEDCOMRecord>()) {
                records.push_back(record);
            } else if (const Array* items = listItemsOf(named)) {
                // Items of the list that are not records are passed over, and a record named twice
                // is collected twice. Whatever becomes of duplicates is decided by
                // addRecordToAlbum().
                for (const Value& item : *items)
                    if (auto listed = item.objectAs<GEDCOMRecord>()) records.push_back(listed);
            }
        }
        // One trip to the main thread adds the whole batch, rather than one wait for each record.
        onMain([&] {
            for (const auto& record : records) album->addRecordToAlbum(record);
        });
        return;
    }
    auto doc = documentAndName(target, "The target object for AddRecord command is not valid",
                               "First parameter in AddRecord command must be a valid object variable name");
    if (!doc) return;
    const std::string name = nextCmd_[arg_ - 1].toString();
    auto type = getString();
    if (!type) return;
    const std::optional<std::string> extra = more() ? getString() : std::nullopt;
    std::string recordType = *type;
    auto refused = script_values::checkNewRecordType(recordType);
    // A place's name is a one-line field of its window.
    if (!refused && recordType == "_PLC" && extra) refused = script_values::checkOneLine(*extra);
    if (refused) {
        outputError(*refused, &origCmd_);
        return;
    }
    // An individual is a woman unless told "male"; a place takes the extra
    // word as its name.
    const std::string sex = extra && asciiLower(*extra) == "male" ? "M" : "F";
    auto record = doc->createRecordInIS(recordType, sex, recordType == "_PLC" ? extra : std::nullopt);
    // Unlike the album case, a failed creation is an error and leaves the variable name as it was,
    // with no None bound to it.
    if (!record) {
        outputError("The target object for AddRecord command is not valid", &origCmd_);
        return;
    }
    scriptObjects_.set(name, Value(std::static_pointer_cast<Object>(record)));
}

// Common body of the three album combinations. The filter is called on the target album itself
// with the other album as its argument, and kind picks the operation: 1 for union, 0 for
// intersection, -1 for difference. The command name serves only the error texts.
void RunServer::filterAlbum(const Value& target, int kind, const std::string& command) {
    auto album = albumOf(target);
    if (!album) {
        outputError(command + " command only allowed for albums.", &origCmd_);
        return;
    }
    const Value other = more() ? findExistingObject(*getString()) : Value();
    // A missing parameter arrives here as a null Value, and so gets the same message as an unknown
    // name, a plain text or number, or None. Objects that exist but are no user album get the
    // second message below.
    if (other.isNull() || other.isString() || other.isNumber() || other.objectAs<ISNoneType>()) {
        outputError("First parameter to " + command + " command must be valid object.", &origCmd_);
        return;
    }
    auto otherAlbum = albumOf(other);
    if (!otherAlbum) {
        outputError("First parameter to " + command + " command must be an album.", &origCmd_);
        return;
    }
    onMain([&] { album->ISFilterAlbum(*otherAlbum, kind); });
}

void RunServer::doObjectUnion(const Value& target) { filterAlbum(target, 1, "Union"); }
void RunServer::doObjectIntersection(const Value& target) { filterAlbum(target, 0, "Intersection"); }
void RunServer::doObjectDifference(const Value& target) { filterAlbum(target, -1, "Difference"); }

// The result says whether the target was an album, not whether a record was removed. A bad record
// name is reported here and still returns true, because the command has been dealt with.
bool RunServer::removeFromAlbum(const Value& target) {
    auto album = albumOf(target);
    if (!album) return false;
    const Value named = more() ? findExistingObject(*getString()) : Value();
    auto record = named.objectAs<GEDCOMRecord>();
    if (!record) {
        outputError("Invalid object variable", &origCmd_);
        return true;
    }
    onMain([&] { album->removeRecordFromAlbum(record); });
    return true;
}

// Opens an undo group and remembers its document, so that closeOpenUndoGroups() can end groups the
// script left open. A document appears in the list once for each group opened on it, so nested
// groups on one document give several entries.
void RunServer::doObjectBeginundo(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("BeginUndo command only allowed for document objects", &origCmd_);
        return;
    }
    doc->beginUndo();
    openUndoGroups_.push_back(doc);
}

// Ends the groups that are still listed, newest first, so that inner groups close before the outer
// ones around them. The entries are weak, so a document that is already gone is skipped. A failure
// to end a group is ignored here.
void RunServer::closeOpenUndoGroups() {
    // The member is emptied before any group is ended, so a second call made meanwhile finds
    // nothing left to close.
    auto groups = std::exchange(openUndoGroups_, {});
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (auto doc = it->lock()) (void)doc->endUndo(std::nullopt);
}

void RunServer::doObjectEndundo(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("EndUndo command only allowed for document objects", &origCmd_);
        return;
    }
    // Without a further argument the group is ended with no name, which is not the same as an
    // empty one.
    const std::optional<std::string> name = more() ? getString() : std::nullopt;
    // A group that cannot be closed is no reason to stop the script.
    if (auto failure = doc->endUndo(name)) {
        // Returning here leaves the entry in openUndoGroups_, so closeOpenUndoGroups() will try
        // this group again.
        Logger::log("End undo failed in internal script command: {}", *failure);
        return;
    }
    // The search runs backwards to find the latest group of this document. With open groups A, B,
    // A, ending A must drop the third entry and keep the first, which is still open.
    const auto mine = std::find_if(openUndoGroups_.rbegin(), openUndoGroups_.rend(),
                                   [&](const std::weak_ptr<DocumentScripting>& open) { return open.lock() == doc; });
    // erase() needs a forward iterator, and base() of a reverse iterator points one element
    // further on. Stepping once before base() makes up for it: for the last of three entries,
    // mine.base() is end() while std::next(mine).base() is index 2.
    if (mine != openUndoGroups_.rend()) openUndoGroups_.erase(std::next(mine).base());
}

void RunServer::doObjectDisplay(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("The target object for Display command must be a document", &origCmd_);
        return;
    }
    auto listName = getString();
    if (!listName) return;
    // Type and sort are optional and are passed on as empty strings when left out. Sort can only
    // be given after type, since arguments are read by position.
    const std::string type = more() ? *getString() : std::string();
    const std::string sort = more() ? *getString() : std::string();
    returnValue_ = Value();
    // The call answers with an error text or with nothing, so a value here means failure. Several
    // other calls in these commands follow the same convention.
    if (auto error = doc->argsSelectRecordType(*listName, type, sort)) outputError(*error, &origCmd_);
}

// ---- saving, closing and exporting

std::optional<std::string> RunServer::newPackagePath(const std::string& path, const std::string& command) {
    // The path is checked as the script wrote it and the tilde is expanded only afterwards. A
    // refusal is reported here, with the command's name in its text, so callers simply return when
    // they get nullopt.
    if (auto refused = script_documents::newPackageRefusal(path, command)) {
        outputError(*refused, &origCmd_);
        return std::nullopt;
    }
    return expandTilde(path);
}

void RunServer::doObjectSave(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("save command only allowed for documents", &origCmd_);
        return;
    }
    // An empty path is no path: the document saves to its own file.
    std::string location = more() ? *getString() : std::string();
    if (!location.empty()) {
        auto path = newPackagePath(location, "save");
        if (!path) return;
        location = *path;
    } else if (!doc->hasFile()) {
        // Reporting beats a save that silently wrote nothing.
        outputError(script_documents::needsAPathRefusal("save"), &origCmd_);
        return;
    }
    if (auto failure = doc->saveForScript(location)) outputError("The document could not be saved: " + *failure, &origCmd_);
}

// Windows are tried first, and closeWindow() returning true ends the command. For a document the
// option is read as no, as yes, or as a path to save to before closing. Without an option it
// closes unsaved.
void RunServer::doObjectClose(const Value& target) {
    if (closeWindow(target)) return;
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("close command only allowed for documents or windows", &origCmd_);
        return;
    }
    const std::string option = more() ? *getString() : std::string("no");
    const std::string lower = asciiLower(option);
    // Holds one of three things: "no" for closing without a save, an empty string for saving to
    // the document's own file, or an expanded path. A file cannot be called plain "no" by the
    // script, since that word in any case is caught by the first branch.
    std::string location;
    if (lower == "false" || lower == "no") {
        location = "no";
    } else if (lower == "true" || lower == "yes" || option.empty()) {
        location = doc->hasFile() ? std::string() : std::string("no");
    } else {
        auto path = newPackagePath(option, "close with save");
        if (!path) return;
        location = *path;
    }
    if (location != "no") {
        // A failed save keeps the document open, so nothing is lost.
        if (auto failure = doc->saveForScript(location)) {
            outputError("The document could not be saved: " + *failure, &origCmd_);
            return;
        }
    }
    auto* documents = dynamic_cast<DocumentsApplication*>(&application());
    // closeDocument() may fill in a reason. It stays empty when the application is not a
    // DocumentsApplication, and the general message is used then.
    std::string refusal;
    if (!documents || !documents->closeDocument(*doc, &refusal))
        outputError(refusal.empty() ? std::string("The document could not be closed") : refusal, &origCmd_);
}

void RunServer::doObjectClearcontextinfo(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    const std::optional<std::string> type = doc && more() ? getString() : std::nullopt;
    // The tests run left to right, so the type is read through only once it is known to exist. A
    // wrong target, a missing type and a type the document turns down all end in the same message.
    if (!doc || !type || !doc->clearContextInfo(*type))
        outputError("class " + scriptClassName(target) + " does not respond to clearContextInfo", &origCmd_);
}

void RunServer::doObjectExportgedcom(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("The target object for ExportGEDCOM command must be a document", &origCmd_);
        return;
    }
    auto path = getString();
    if (!path) return;
    Array options;
    // A missing options list is reported and the export goes on with the defaults.
    if (auto listName = getString())
        if (const Array* items = listItemsOf(findExistingObject(*listName))) options = *items;
    // The numbers are the values stored in ScriptExportChoice, so they have to stay in step with
    // what exportWithChoice() expects. Reordering the rows is harmless, but changing a number is
    // not.
    static const std::pair<const char*, int> kEncodings[] = {
        {"char_macos", 0}, {"char_ansel", 1}, {"char_utf8", 2}, {"char_utf16", 3}, {"char_windows", 4}};
    static const std::pair<const char*, int> kLineEnds[] = {{"lines_cr", 0}, {"lines_lf", 1}, {"lines_lfcr", 2}};
    static const std::pair<const char*, int> kStyles[] = {{"gedcom551", 0},       {"gedcom551_embedded", 1},
                                                          {"gedcom55", 2},        {"kinlore_records", 3},
                                                          {"kinlore_all", 4},     {"kinlore_settings", 5}};
    ScriptExportChoice choice;
    choice.keepUUIDs = false;
    // Option words may come in any order and any letter case, and unknown words and items that are
    // not text are passed over. Within one table the last word wins: "char_ansel" followed by
    // "char_utf8" leaves encoding at 2. A table with no matching word leaves the default of
    // ScriptExportChoice.
    for (const Value& item : options) {
        const std::string* text = item.string();
        if (!text) continue;
        const std::string word = asciiLower(*text);
        if (word == "keep_uuids") choice.keepUUIDs = true;
        for (const auto& [name, index] : kEncodings)
            if (word == name) choice.encoding = index;
        for (const auto& [name, index] : kLineEnds)
            if (word == name) choice.lineEnd = index;
        for (const auto& [name, index] : kStyles)
            if (word == name) choice.style = index;
    }
    // Started on the main thread and waited for off it, as a save is: the
    // windows go on while the worker writes. The script is told what its
    // set could not hold, as its result.
    std::string failure;
    std::string lossReport;
    // The general message is used only if the export returned false without giving its own reason.
    if (!exportWithChoice(*doc, *path, choice, &lossReport, &failure) && failure.empty())
        failure = "The GEDCOM file could not be written to " + *path;
    // Set on failure as well, and before the error is raised, so the loss report replaces an
    // earlier command's result in either case.
    setSubReturnValue(lossReport);
    // Nobody may be watching: the failure is the script's error, not an alert.
    if (!failure.empty()) outputError(failure, &origCmd_);
}

void RunServer::doObjectConsolidatemultimedia(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("The target object for consolidateMultmedia command must be a document", &origCmd_);
        return;
    }
    auto folder = getString();
    if (!folder) return;
    // Slot 0 is the preserve paths option and slot 1 the change links option, both true unless the
    // script says otherwise. The refusal texts use the same order, so the two arrays must be
    // changed together. The words "false" alone give {false, true}.
    bool options[2] = {true, true};
    const char* refusals[2] = {"Preserve paths option for consolidateMultmedia command must be true or false",
                               "Change links option for consolidateMultmedia command must be true or false"};
    for (int i = 0; i < 2 && more(); ++i) {
        const std::string word = asciiLower(*getString());
        if (word != "true" && word != "false") {
            outputError(refusals[i], &origCmd_);
            return;
        }
        options[i] = word == "true";
    }
    const auto outcome = MultimediaConsolidation::scriptConsolidation(*doc, *folder, options[0], options[1]);
    if (outcome.failure) outputError(*outcome.failure, &origCmd_);
}

void RunServer::doObjectSafehtml(const Value& target) {
    auto doc = target.objectAs<DocumentScripting>();
    if (!doc) {
        outputError("SafeHtml command must target a document.", &origCmd_);
        return;
    }
    safeHtml(doc);
}

// Returns false only when the target is no album, which lets the caller try another meaning of the
// command. If no document is found for the album, nothing is deleted and the result is still true.
bool RunServer::deleteAlbum(const Value& target) {
    auto album = albumOf(target);
    if (!album) return false;
    std::shared_ptr<DocumentScripting> doc;
    // An album does not know its script document, so the way there goes through its model, the
    // model's document and the index controller of that document. Each step may yield null, and
    // doc then stays empty. The walk is made on the main thread and doc carries the answer out.
    onMain([&] {
        GEDCOMModel* model = album->model();
        auto* document = model ? dynamic_cast<GEDCOMDocument*>(model->document()) : nullptr;
        if (IndexController* index = document ? IndexController::forDocument(document) : nullptr)
            doc = index->scriptDocument();
    });
    if (doc) doc->ISDeleteAlbum(album);
    return true;
}

}  // namespace kl
