// Commands sent to an object from outside: the application's, which every
// object hands on, a record's or structure's own, a document's (export,
// print, save, undo groups, record type, bulk reads) and an album's export.
#include "scripting/OutsideScripting.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/TildePath.h"
#include "index/DocumentScripting.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/OBJERecord.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/ClientQuestions.h"
#include "scripting/OutsideScriptingHelpers.h"
#include "scripting/ScriptApplication.h"
#include "scripting/ScriptEdits.h"
#include "scripting/MultimediaConsolidation.h"
#include "scripting/ScriptDocumentCommands.h"
#include "scripting/ScriptExport.h"
#include "scripting/ScriptHTMLText.h"

namespace kl {

using namespace outside;

namespace {

// Text of nothing but blanks gives an empty text. Past that check a last character is sure to be
// found, so the length is at least 1: for " a " first and last are both 1, and the length is 1.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "birth date" read as "birthDate".
std::string camelCased(const std::string& name) {
    // A blank raises the next character and is dropped itself, also at the start: " name" would
    // give "Name", so bulkRead trims a name before it comes here. Several blanks count as one.
    // Only ASCII a to z are raised; any other character passes unchanged and uses the raise up, so
    // "date 2b" gives "date2b".
    std::string out;
    bool raise = false;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            raise = true;
            continue;
        }
        out += raise && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        raise = false;
    }
    return out;
}

// The platform window of the document's window in front: a record
// browser, relatives or search window, else its index window.
const void* frontWindowOf(IndexController& index) {
    // Either the window list or a front controller may be missing; both cases fall back to the
    // index window. Called from within onMain, as it reads the state of the windows.
    DocumentWindowController* front = index.windows() ? index.windows()->frontGEDCOMcontroller() : nullptr;
    return front ? front->window() : index.window();
}

// "rawText" made safe for a web page ("paraOption", "reformatLinks": a
// dictionary of record type to file name format), with the links of the
// document's records.
ScriptReply htmlSafeText(const std::shared_ptr<DocumentScripting>& document, const Dictionary& arguments) {
    // One refusal text serves both arguments, so it is looked at once, after both were read.
    std::string refusal;
    const auto text = optionalText(arguments, "rawText", &refusal);
    const auto option = optionalText(arguments, "paraOption", &refusal);
    if (!refusal.empty()) return failure(refusal, ScriptReply::kWrongKind);
    std::optional<std::map<std::string, std::string>> links;
    // A missing or null argument leaves links at nullopt, while an empty dictionary gives an empty
    // map; the two reach scriptHTMLSafeText as different things. Entries whose format is not a
    // text are left out without a refusal.
    if (const Value* given = arguments.get("reformatLinks"); given && !given->isNull()) {
        const Dictionary* formats = given->dictionary();
        if (!formats) return failure("The argument 'reformatLinks' must be a dictionary", ScriptReply::kWrongKind);
        links.emplace();
        for (std::size_t i = 0; i < formats->size(); ++i)
            if (const std::string* format = formats->valueAt(i).string()) (*links)[formats->keyAt(i)] = *format;
    }
    return ScriptReply::answer(Value(scriptHTMLSafeText(text.value_or(""), option.value_or(""), links, document)));
}

// A true-or-false argument: a boolean, or the text "true" or "false" in any
// case; nullopt when missing.
std::optional<bool> optionalFlag(const Dictionary& arguments, std::string_view key, std::string* refusal) {
    // The result nullopt stands for both a missing and a wrong argument, so a caller has to look
    // at the refusal before it puts a default in place. "TRUE" is taken as true; "yes" is refused.
    // An earlier refusal is kept, so the caller reports the first wrong argument.
    const Value* value = arguments.get(key);
    if (!value || value->isNull()) return std::nullopt;
    if (value->isBool()) return value->toBool();
    if (const std::string* text = value->string()) {
        const std::string word = asciiLower(*text);
        if (word == "true" || word == "false") return word == "true";
    }
    if (refusal->empty()) *refusal = "The argument '" + std::string(key) + "' must be true or false";
    return std::nullopt;
}

}  // namespace

OutsideScripting::Kind OutsideScripting::commandKind(std::string_view name) {
    // A document's, record's or structure's own commands that answer from
    // what is there: a bulk read, a value or the lines found in a record,
    // whether it may link to a kind, its description, text made safe.
    static constexpr std::string_view reads[] = {
        "scriptBulkReaderCommand",      "scriptValueInRecord",
        "scriptFindStructures",         "handleCanLinkToScriptCommand",
        "handleReportDescriptionScriptCommand", "scriptHTMLSafeText",
    };
    // Judged by the name alone, without looking at the object or whether it knows the command.
    // Reading is tested before asking, and a name neither test knows counts as a change, so a new
    // command that only reads has to be entered in a list to be treated as one.
    if (ApplicationScripting::onlyReads(name) || std::find(std::begin(reads), std::end(reads), name) != std::end(reads))
        return Kind::Reads;
    if (ApplicationScripting::asksTheUser(name)) return Kind::Asks;
    return Kind::Changes;
}

// Finds the object at the path and hands the command to whoever handles that kind: the application
// for the root, then documents, then records and structures, then albums. The casts are tried in
// this order and each of the first two branches ends with a return. Commands of the application
// are accepted at other objects too, which is why those paths end in applicationCommand.
ScriptReply OutsideScripting::command(const std::string& path, const std::string& name, const Dictionary& arguments) {
    if (path == kRoot) return applicationCommand(name, arguments);
    auto object = objectAt(path);
    if (!object) return noObject(path);
    RecordStore* store = nullptr;
    if (auto document = std::dynamic_pointer_cast<DocumentScripting>(object)) {
        documentAtPath(path, &store);
        return documentCommand(*document, store, name, arguments);
    }
    if (auto node = std::dynamic_pointer_cast<GEDCOMObject>(object)) {
        // Records and structures hand the application's commands on
        // unchanged.
        if (ApplicationScripting::isCommand(name)) return applicationCommand(name, arguments);
        // Handled by the document the node belongs to.
        if (name == "scriptHTMLSafeText") {
            // The document is found by comparing the record's store with those of the open
            // documents. A node without a record, or whose store is not among them, leaves
            // document null, and the text is then made without one.
            const GEDCOMRecord* record = node->theRecord();
            std::shared_ptr<DocumentScripting> document;
            for (const Open& open : openDocuments())
                if (record && open.store == record->model()) document = open.document;
            return htmlSafeText(document, arguments);
        }
        if (name == "handleDetachDataCommand") {
            // The child and the spouses it detaches are one undo step.
            ScriptReply reply;
            editOnMainThread(*node, "Detach", [&] { reply = node->handleScriptCommand(name, arguments); });
            return reply;
        }
        // The other commands of a node run on the main thread without an undo step opened here; a
        // command whose several changes belong together needs the treatment of the detach above.
        return onMain([&] { return node->handleScriptCommand(name, arguments); });
    }
    // The name is part of the condition, so an album given another command goes on to the
    // application's commands below.
    if (auto album = std::dynamic_pointer_cast<RecordsList>(object);
        album && name == "handleExportGEDCOMFileScriptCommand") {
        // An album exports its own records through its document.
        GEDCOMModel* model = album->model();
        std::shared_ptr<DocumentScripting> document;
        for (const Open& open : openDocuments())
            if (model && open.store == model) document = open.document;
        // Position 0 stands for "no user album". It is also the start value, so one test below
        // covers an album without a model, one whose document is not open, and one the index does
        // not number.
        long position = 0;
        if (document)
            position = onMain([&] { return model->recordsIndex().albumNumber(album); });
        if (position == 0) return failure("The album is not a user album of an open document");
        return exportCommand(*document, arguments, AlbumChoice(album));
    }
    if (ApplicationScripting::isCommand(name)) return applicationCommand(name, arguments);
    return failure("The command '" + name + "' is not understood by the " + className(object), kNoSuchObject);
}

// Closes the undo groups a client began and did not end. The list is moved out of the map first,
// so the loop does not depend on the map while endUndo runs. It goes from the newest group to the
// oldest, as nested groups must close: begun on A, B, A, they end as A, B, A from the back.
// Documents gone meanwhile fail to lock and are passed over, and the groups end without an action
// name.
void OutsideScripting::clientLeft(const std::string& client) {
    const auto left = undoGroups_.find(client);
    if (left == undoGroups_.end()) return;
    const auto groups = std::move(left->second);
    undoGroups_.erase(left);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (auto document = it->lock()) (void)document->endUndo(std::nullopt);
}

ScriptReply OutsideScripting::applicationCommand(const std::string& name, const Dictionary& arguments) {
    // Commands without a dialog need no question to watch over and go straight to the main thread.
    if (!ApplicationScripting::asksTheUser(name)) return onMain([&] { return commands_.command(name, arguments); });
    // What a dialog answers when it was closed unanswered ("", as for a
    // Cancel) must not reach the caller as the user's choice.
    ClientQuestions::Question question;
    // The client and the deadline of the present request go with the question, which the Asking
    // object below makes known for as long as the command runs. The question lives on this stack,
    // so the Asking object must end before it does.
    question.client = request_.client;
    question.deadline = request_.deadline;
    ScriptReply reply = onMain([&] {
        const ClientQuestions::Asking asking(question);
        return commands_.command(name, arguments);
    });
    // A reply that failed keeps its own reason. A command that put no question, or got its answer,
    // passes as it is. Just the remaining case, asked but not answered, becomes a failure with the
    // question's own reason.
    if (!reply.failed() && question.asked && !question.answered) return failure(question.why, kNotAnswered);
    return reply;
}

ScriptReply OutsideScripting::documentCommand(DocumentScripting& document, RecordStore* store,
                                              const std::string& name, const Dictionary& arguments) {
    // Shared by the branches below. Each one that reads arguments checks it before acting, so a
    // wrong argument changes nothing.
    std::string refusal;
    if (name == "handleExportGEDCOMFileScriptCommand") return exportCommand(document, arguments, AlbumChoice());
    if (name == "handlePrintScriptCommand") return printCommand(document, arguments);
    if (name == "handleSaveScriptCommand") {
        const auto path = optionalText(arguments, "in", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        // Its own file, named or not, is saved in place; any other path is
        // a new package under the rule of the internal save. Nobody may be
        // there to choose a file: the request is answered at once.
        std::string location;
        // An empty location means saving in place. With no path, an empty one or the document's
        // own, the document must already have a file, else the save is refused for want of a path;
        // with a foreign path that passes the check, location becomes that path with "~" expanded.
        if (path && !path->empty() && !script_documents::isOwnFile(document, *path)) {
            if (auto refused = script_documents::newPackageRefusal(*path, "save")) return failure(*refused);
            location = expandTilde(*path);
        } else if (!document.hasFile()) {
            return failure(script_documents::needsAPathRefusal("save"));
        }
        if (auto failed = document.saveForScript(location)) return failure(*failed);
        return ScriptReply::answer();
    }
    if (name == "handleUndoBeginScriptCommand") {
        document.beginUndo();
        // The open list is searched because it holds the shared pointer from which the weak one is
        // made. Each begin adds an entry, also for a document already listed, so the list mirrors
        // the nesting and clientLeft can close what stays open.
        for (const Open& open : openDocuments())
            if (open.document.get() == &document) undoGroups_[request_.client].push_back(open.document);
        return ScriptReply::answer();
    }
    if (name == "handleUndoActionScriptCommand") {
        const auto action = optionalText(arguments, "actionName", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        // A group that cannot close is only noted: the changes are made.
        if (document.endUndo(action)) return ScriptReply::answer();
        // Forgets the group just closed, so that clientLeft does not close another in its place.
        // The index operator makes an empty list for a client that has none, and the erase at the
        // end takes it out again. When the group could not close, the return above leaves the
        // entry in place.
        auto& mine = undoGroups_[request_.client];
        const auto last = std::find_if(mine.rbegin(), mine.rend(), [&](const std::weak_ptr<DocumentScripting>& open) {
            return open.lock().get() == &document;
        });
        // The search runs backwards to take the innermost group of this document. A reverse
        // iterator's base lies one element further on, hence the step: in A, B, A the match is
        // index 2, its base is 3, and the base of the next one is 2, which leaves A, B.
        if (last != mine.rend()) mine.erase(std::next(last).base());
        if (mine.empty()) undoGroups_.erase(request_.client);
        return ScriptReply::answer();
    }
    if (name == "scriptSelectRecordType") {
        const auto type = optionalText(arguments, "recordType", &refusal);
        const auto list = optionalText(arguments, "listName", &refusal);
        const auto sort = optionalText(arguments, "sortExpr", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        // Missing texts are passed as empty ones. The list name comes first here, although the
        // type is read first above.
        if (auto failed = document.argsSelectRecordType(list.value_or(""), type.value_or(""), sort.value_or("")))
            return failure(*failed);
        return ScriptReply::answer();
    }
    if (name == "scriptBulkReaderCommand") return bulkRead(arguments);
    if (name == "handleConsolidateMMScriptCommand") {
        const auto folder = optionalText(arguments, "destFolder", &refusal);
        const auto preserve = optionalFlag(arguments, "preservePaths", &refusal);
        const auto change = optionalFlag(arguments, "changeLinks", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        // Checked before anything is started. The two flags are optional and both count as true
        // when missing: subfolders are kept and links are changed.
        if (!folder || folder->empty()) return failure("The consolidation needs a destination folder ('destFolder')");
        const auto outcome = MultimediaConsolidation::scriptConsolidation(document, *folder, preserve.value_or(true),
                                                                          change.value_or(true));
        // A failure is answered by its text alone, without the counts. A cancelled run is no
        // failure: it gets the full answer below with "cancelled" true and what was done until
        // then.
        if (outcome.failure) return failure(*outcome.failure);
        // What the caller cannot see from where it is: whether the run went
        // to its end, which files are still to be found, and which links
        // it left as someone changed them meanwhile.
        Array notCopied;
        for (const auto& [record, name] : outcome.notFound)
            notCopied.emplace_back(
                Dictionary{{"record", Value(record)}, {"file", Value(name)}, {"reason", "The file was not found."}});
        Array notRelinked;
        for (const auto& [record, name] : outcome.leftAsChanged)
            notRelinked.emplace_back(Dictionary{{"record", Value(record)},
                                                {"file", Value(name)},
                                                {"reason", "The file link was changed while the file was copied."}});
        return ScriptReply::answer(Value(Dictionary{{"cancelled", outcome.cancelled},
                                                    {"copied", outcome.copied},
                                                    {"relinked", outcome.relinked},
                                                    {"notCopied", std::move(notCopied)},
                                                    {"notRelinked", std::move(notRelinked)}}));
    }
    if (name == "handlePopulateAlbumScriptCommand") {
        // The album given, or the one named; a new album when neither names
        // one of the document's albums.
        std::shared_ptr<RecordsList> album;
        // The reference goes before the name: when both are given, the name is still checked for
        // its kind but not looked up.
        if (const Value* given = arguments.get("targetAlbumRef"); given && !given->isNull()) {
            album = given->objectAs<RecordsList>();
            if (!album) return failure("The argument 'targetAlbumRef' must be an album", kWrongKind);
        }
        const auto named = optionalText(arguments, "targetAlbum", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        // Looking up the album and filling it happen in one visit to the main thread, so no other
        // work there comes between the two. A name that matches nothing leaves album null.
        document.onMain([&](IndexController& index) {
            if (!album && named) album = index.recordsIndex().userAlbumNamed(*named);
            script_documents::populateAlbum(index, album);
        });
        return ScriptReply::answer();
    }
    if (name == "scriptCloseFrontChild")
        return ScriptReply::answer(Value(script_documents::closeFrontChild(document, commands_.application(), true)));
    if (name == "handleChooseOneRecordCommand") {
        const auto type = optionalText(arguments, "oneType", &refusal);
        const auto prompt = optionalText(arguments, "prompt", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        const Value* list = arguments.get("fromList");
        // A type given goes before a list, which is then ignored. This test also guards the code
        // below: without a type, list is sure to be there and not null when its array is asked
        // for. Items that are not texts go on unchanged.
        if ((!type || type->empty()) && (!list || list->isNull()))
            return failure("The command must specify valid 'by type' or 'from list' argument");
        Array items;
        if (!type || type->empty()) {
            if (!list->array()) return failure("The argument 'fromList' must be a list of records or record IDs", kWrongKind);
            // Record IDs come bare ("I1"), as every other request takes
            // them, or in the file's own form ("@I1@").
            for (const Value& item : *list->array())
                items.push_back(item.isString() ? Value(withSigns(*item.string())) : item);
        }
        if (auto failed = script_documents::chooseOneRecord(document, type.value_or(""), items, prompt.value_or("")))
            return failure(*failed);
        return ScriptReply::answer();
    }
    if (name == "scriptHTMLSafeText") {
        std::shared_ptr<DocumentScripting> self;
        // Only a reference to the document is at hand, while htmlSafeText takes shared ownership,
        // so the owner is looked up in the open list. It stays null when the document is no longer
        // there.
        for (const Open& open : openDocuments())
            if (open.document.get() == &document) self = open.document;
        return htmlSafeText(self, arguments);
    }
    (void)store;
    if (ApplicationScripting::isCommand(name)) return applicationCommand(name, arguments);
    return failure("The command '" + name + "' is not understood by the document", kNoSuchObject);
}

// Serves the document, which passes an empty album choice, and an album, which passes itself.
// Returns the losses as text when the file was written, else a failure.
ScriptReply OutsideScripting::exportCommand(DocumentScripting& document, const Dictionary& arguments,
                                            const AlbumChoice& records) {
    std::string refusal;
    const auto path = optionalText(arguments, "gedFileName", &refusal);
    if (!refusal.empty()) return failure(refusal, kWrongKind);
    if (!path || path->empty()) return failure("The export needs a file name ('gedFileName')");
    ScriptExportChoice choice;
    if (const Value* options = arguments.get("gedOption"); options && !options->isNull()) {
        // A single code is accepted in place of a list and wrapped into one, so both forms go
        // through the same reading. Without options the default choice stands.
        if (options->isString()) choice = exportChoiceFromCodes(Array{*options});
        else if (const Array* codes = options->array()) choice = exportChoiceFromCodes(*codes);
        else return failure("The argument 'gedOption' must be a list of export option codes", kWrongKind);
    }
    // Set after the options, since those replace the whole choice and would wipe the records out.
    choice.records = records;
    std::string losses;
    std::string why;
    // Started on the main thread and waited for off it, as a save is: the
    // windows and other clients go on while the worker writes.
    const bool written = exportWithChoice(document, *path, choice, &losses, &why);
    // The reason may be left empty by the export; the general text with the path then takes its
    // place, so a failure is not reported without words.
    if (!written) return failure(why.empty() ? "The GEDCOM file could not be written to " + *path : why);
    return ScriptReply::answer(Value(losses));
}

ScriptReply OutsideScripting::printCommand(DocumentScripting& document, const Dictionary& arguments) {
    // The dialog is shown unless the caller turns it off with false or the text "false" in any
    // case. Any other text, such as "no", leaves it on, which differs from optionalFlag, where
    // such a text is refused.
    bool showDialog = true;
    if (const Value* shown = arguments.get("ShowPrintDialog"); shown && !shown->isNull()) {
        if (shown->isBool()) showDialog = shown->toBool();
        else if (shown->isString()) showDialog = asciiLower(*shown->string()) != "false";
        else return failure("The argument 'ShowPrintDialog' must be true or false", kWrongKind);
    }
    // Stays nullopt when no settings are given, so printWindow can tell that from an empty
    // dictionary. The settings are copied.
    std::optional<Dictionary> settings;
    if (const Value* given = arguments.get("PrintSettings"); given && !given->isNull()) {
        if (!given->dictionary()) return failure("The print settings object mus ba a dictionary.", kWrongKind);
        settings = *given->dictionary();
    }
    ScriptApplication& application = commands_.application();
    // The command is answered when the print has ended, not when it was started: the ended
    // callback is handed through to printWindow, and printToItsEnd returns the reason of a
    // failure, if there is one. The window is chosen on the main thread at the moment of printing,
    // so it is the one in front then.
    const auto failed = ScriptApplication::printToItsEnd([&](ScriptApplication::PrintEnded ended) {
        document.onMain([&](IndexController& index) {
            application.printWindow(frontWindowOf(index), showDialog, settings, std::move(ended));
        });
    });
    if (failed) return failure(*failed);
    return ScriptReply::answer();
}

// Answers one column for each selector, holding one value for each target, both in the order
// given: 2 selectors over 3 targets give 2 lists of 3. Every target gets an entry, an empty text
// where there is nothing to read, as the caller matches values to targets by position.
ScriptReply OutsideScripting::bulkRead(const Dictionary& arguments) {
    const Value* targets = arguments.get("target");
    const Value* selectors = arguments.get("selector");
    const Value* given = arguments.get("argument");
    if (!targets || !targets->array()) return failure("The argument 'target' must be a list of objects", kWrongKind);
    std::vector<std::string> names;
    // A single text stands for a list of one; its answer is still a list of columns.
    if (selectors && selectors->isString()) {
        names.push_back(*selectors->string());
    } else if (selectors && selectors->array()) {
        for (const Value& name : *selectors->array()) {
            if (!name.isString()) return failure("The argument 'selector' must be a list of texts", kWrongKind);
            names.push_back(*name.string());
        }
    } else {
        return failure("The argument 'selector' must be a list of texts", kWrongKind);
    }
    // An argument that is not a list is treated as missing. The entries belong to the selectors by
    // position, and a short list leaves the later selectors without one.
    const Array* extra = given ? given->array() : nullptr;

    // Reading every target in one go would keep the windows waiting: the
    // main thread runs between slices. Whatever it did meanwhile, a target
    // is read only while its database is open: each node's record is kept
    // for the check (a line alone does not keep its record).
    const Array& objects = *targets->array();
    // Targets that have no record are expected among these, so the check below steps over null
    // entries. Holding the shared pointers here keeps records and albums alive while the main
    // thread runs between slices.
    std::vector<std::shared_ptr<GEDCOMRecord>> records;
    std::vector<std::shared_ptr<RecordsList>> albums;
    records.reserve(objects.size());
    for (const Value& target : objects) records.push_back(recordOf(target.object()));
    for (const Value& target : objects)
        if (auto album = target.objectAs<RecordsList>()) albums.push_back(std::move(album));
    // Returns the failure to answer with, or nullopt when every record and album still belongs to
    // an open document. The open list is fetched anew at each call, as it may have changed since
    // the last slice.
    auto stillOpen = [&]() -> std::optional<ScriptReply> {
        std::vector<const RecordStore*> open;
        for (const Open& document : openDocuments()) open.push_back(document.store);
        auto isOpen = [&](const RecordStore* store) {
            return std::find(open.begin(), open.end(), store) != open.end();
        };
        const RecordStore* last = nullptr;
        for (const auto& record : records) {
            if (!record) continue;
            // A closed store is no store to its records any more.
            const RecordStore* store = record->model();
            // Neighbouring records mostly share a store, so one just found open is not searched
            // for again. The null test comes first because last starts as null and would otherwise
            // match a record without a store.
            if (store && store == last) continue;
            if (!store || !isOpen(store))
                return failure("The document of the records being read was closed", kNoSuchObject);
            last = store;
        }
        for (const auto& album : albums)
            if (!isOpen(album->model()))
                return failure("The document of the albums being read was closed", kNoSuchObject);
        return std::nullopt;
    };
    // The first check stands before any reading, so targets of a closed document are refused even
    // when no slice ends in between.
    if (auto closed = stillOpen()) return *closed;

    Array answer;
    BusSender sender;
    for (std::size_t p = 0; p < names.size(); ++p) {
        // Trimming comes first, or a leading blank would raise the first letter: " birth date"
        // becomes "birthDate".
        const std::string property = camelCased(trimmed(names[p]));
        const Value* argument = extra && p < extra->size() ? &(*extra)[p] : nullptr;
        Array column;
        column.reserve(objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // True at index 0 as well, so each column begins with a pause; 600 targets pause at 0,
            // 256 and 512. The check is repeated when letMainThreadRun returns true. A document
            // closed meanwhile ends the whole read, and the columns already filled are dropped.
            if (i % 256 == 0 && letMainThreadRun(true))
                if (auto closed = stillOpen()) return *closed;
            auto object = objects[i].object();
            auto node = std::dynamic_pointer_cast<GEDCOMObject>(object);
            auto scripted = std::dynamic_pointer_cast<ISScripting>(object);
            // Needs a node and a text to evaluate; anything else gives an empty text. This and
            // "name" are handled before the general attributes and so take precedence over
            // attributes of the same name.
            if (property == "evaluate") {
                const bool asked = node && argument && argument->isString();
                column.emplace_back(asked ? node->klis_evaluateExpression(*argument->string()) : std::string());
                continue;
            }
            if (property == "name") {
                // A record answers its view name, a structure its tag, and an object that is no
                // node an empty text. Records are tested first because they would also pass as
                // nodes.
                if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object))
                    column.emplace_back(record->viewName());
                else
                    column.emplace_back(node ? node->gtag() : std::string());
                continue;
            }
            // The text form is tried first, and the object form is asked for when there is no
            // text. An attribute that exists but is empty counts as found, so it does not lead to
            // the second question.
            std::optional<std::string> text = scripted ? scripted->klis_getAttribute(property, &sender) : std::nullopt;
            if (text) {
                column.emplace_back(std::move(*text));
                continue;
            }
            auto found = scripted ? scripted->klis_getObjectAttribute(property, &sender) : nullptr;
            column.emplace_back(found ? plainValue(found) : Value(std::string()));
        }
        answer.emplace_back(std::move(column));
    }
    return ScriptReply::answer(Value(std::move(answer)));
}

}  // namespace kl
