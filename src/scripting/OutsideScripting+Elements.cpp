// A document's elements as outside scripts ask for them: the open
// documents, a document's records of a type, every record or its albums,
// one found by index, name or ID, made, deleted, and records moved into an
// album or dropped onto a record.
#include "scripting/OutsideScripting.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "document/DocumentCommands.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"
#include "model/INDIRecord.h"
#include "model/ScriptValueChecks.h"
#include "model/TagMatch.h"
#include "model/GEDCOMRecord.h"
#include "model/RecordStore.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/OutsideScriptingHelpers.h"
#include "scripting/ScriptApplication.h"
#include "scripting/ScriptEdits.h"

namespace kl {

using namespace outside;

namespace {

// The element keys and what each names: a record type's list, every
// record ("GEDCOM") or the albums ("USERALBUMS"). Any other key names
// nothing: a near miss must not answer some other set of records.
// "reportRecords" and "placeRecords" are the plain names of the report and
// place records.
std::optional<std::string> keyToType(const std::string& key) {
    // Two spellings lead to one type for reports and for places: "_rptRecords" and "reportRecords"
    // both give "_RPT". elementSource tells the kinds apart by the length of the value, so a new
    // value has to fit that test as well as be listed here.
    static const std::unordered_map<std::string, std::string> kKeys{
        {"indiRecords", "INDI"},     {"famRecords", "FAM"},      {"sourRecords", "SOUR"},
        {"objeRecords", "OBJE"},     {"noteRecords", "NOTE"},    {"repoRecords", "REPO"},
        {"headRecords", "HEAD"},     {"submRecords", "SUBM"},    {"subnRecords", "SUBN"},
        {"_logRecords", "_LOG"},     {"_rptRecords", "_RPT"},    {"_plcRecords", "_PLC"},
        {"_bokRecords", "_BOK"},     {"reportRecords", "_RPT"},  {"placeRecords", "_PLC"},
        {"gedcomRecords", "GEDCOM"}, {"userAlbumsRecords", "USERALBUMS"},
    };
    auto it = kKeys.find(key);
    if (it == kKeys.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Despite its name, the array holds the document objects themselves, in the order openDocuments
// lists them, which is the order documentAt counts in. With no document open the answer is an
// empty array, not a failure.
ScriptReply OutsideScripting::documents() {
    Array paths;
    for (const Open& open : openDocuments()) paths.emplace_back(std::static_pointer_cast<Object>(open.document));
    return ScriptReply::answer(Value(std::move(paths)));
}

ScriptReply OutsideScripting::documentAt(std::int64_t index) {
    // The bound and the element are taken from one snapshot, so a document opened or closed
    // meanwhile cannot put the index out of range between the two.
    const auto open = openDocuments();
    // Indices start at 0: with two documents open, 0 and 1 answer and 2 is refused. Once the sign
    // is checked, the casts to an unsigned size keep the value.
    if (index < 0 || static_cast<std::size_t>(index) >= open.size())
        return failure("There is no document at index " + std::to_string(index), kNoSuchObject);
    return ScriptReply::answer(Value(std::static_pointer_cast<Object>(open[static_cast<std::size_t>(index)].document)));
}

// A name that two open documents share ("Untitled") picks neither: a
// script must not change one database while meaning the other.
ScriptReply OutsideScripting::documentNamed(const std::string& name) {
    std::shared_ptr<DocumentScripting> found;
    std::size_t count = 0;
    // The count rises for each match while only the first is kept, since the increment runs only
    // when the name is equal. Two documents called "Untitled" leave count at 2 and found at the
    // first, and the check on count then refuses before found is looked at.
    for (const Open& open : openDocuments())
        if (open.name == name && count++ == 0) found = open.document;
    if (count > 1)
        return failure(std::to_string(count) + " open documents are named '" + name +
                           "': ask for one by its index or path instead",
                       kNoSuchObject);
    if (found) return ScriptReply::answer(Value(std::static_pointer_cast<Object>(found)));
    return failure("There is no document named '" + name + "'", kNoSuchObject);
}

// createDocument hands nothing back here, so the new document is recognised by comparison: the
// first one open afterwards that was not open before is the answer.
ScriptReply OutsideScripting::makeDocument() {
    const auto before = openDocuments();
    // The call waits until the document has been created, as the list read below has to include it
    // already.
    Dispatcher::current().postAndWait([this] { commands_.application().createDocument(); });
    beginRequest();
    for (const Open& open : openDocuments()) {
        // Documents are compared by identity, not by name, because a new document may well share
        // its name with one already open.
        const bool old = std::any_of(before.begin(), before.end(),
                                     [&](const Open& known) { return known.document == open.document; });
        if (!old) return ScriptReply::answer(Value(std::static_pointer_cast<Object>(open.document)));
    }
    return failure("A new document could not be made");
}

// Refuses whatever the path, without looking it up, so a path that names nothing gets this same
// message.
ScriptReply OutsideScripting::deleteDocument(const std::string& path) {
    (void)path;
    return failure("You can close documents, but not delete them.");
}

// ---- elements -----------------------------------------------------------------------------

struct OutsideScripting::ElementSource {
    // Decides which part of the source is read: Records uses list, while AllRecords and Albums go
    // through the model's index and leave list null.
    enum class Kind { Records, AllRecords, Albums };
    Kind kind = Kind::Records;
    std::shared_ptr<DocumentScripting> document;
    RecordStore* store = nullptr;
    // The same object as store, seen as a GEDCOMModel. Once elementSource has succeeded it is not
    // null, so the callers use it unchecked.
    GEDCOMModel* model = nullptr;
    std::shared_ptr<RecordsList> list;  // Records: the type's list, if any
    // The value keyToType gave. For the other two kinds it is "GEDCOM" or "USERALBUMS", which is
    // no record type, so make puts the custom type in its place before creating a record.
    std::string type;
};

// Resolves the document and key that the element requests here start from. Nothing returned means
// success and a filled source; otherwise the reply is the refusal, which callers pass on as it is,
// and the source may be only partly filled.
std::optional<ScriptReply> OutsideScripting::elementSource(const std::string& path, const std::string& key,
                                                           ElementSource& source) {
    source.document = documentAtPath(path, &source.store);
    // The path has to be the document's own, character for character; one that leads to a document
    // but is not the path documentPath gives is refused.
    if (!source.document || documentPath(source.document) != path) return noObject(path);
    const auto type = keyToType(key);
    if (!type) return failure("Unknown GEDCOMDocument key " + key + ".", kNoSuchObject);
    // The cast gives null for a null store as well as for a store of another class, so one check
    // covers both.
    source.model = dynamic_cast<GEDCOMModel*>(source.store);
    if (!source.model) return noObject(path);
    source.type = *type;
    // The length of the value picks the kind. "INDI" (4) and "FAM" (3) are record types and get
    // their list, "GEDCOM" (6) means every record, and "USERALBUMS" (10) falls through to the
    // albums. A record type longer than four characters would be taken for one of the other two.
    if (type->size() <= 4)
        source.list = source.model->recordsIndex().listForType(*type);
    else
        source.kind = type->size() == 6 ? ElementSource::Kind::AllRecords : ElementSource::Kind::Albums;
    return std::nullopt;
}

ScriptReply OutsideScripting::elements(const std::string& path, const std::string& key) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    Array items;
    // The lists change on the main thread only; they are read there.
    Dispatcher::current().postAndWait([&] {
        switch (elements.kind) {
            case ElementSource::Kind::Records:
                // A type without a list is no failure: the answer is then an empty array.
                if (elements.list)
                    for (long i = 0;; ++i) {
                        // The list is walked until an index answers nothing. With three records, 0
                        // to 2 are added and 3 ends the loop, so no separate count is needed.
                        auto record = elements.list->recordWithIndex(i);
                        if (!record) break;
                        items.emplace_back(std::static_pointer_cast<Object>(record));
                    }
                break;
            case ElementSource::Kind::AllRecords:
                for (auto& record : elements.model->recordsIndex().collectRecords(std::nullopt))
                    items.emplace_back(std::static_pointer_cast<Object>(record));
                break;
            case ElementSource::Kind::Albums:
                for (auto& album : elements.model->recordsIndex().albums())
                    items.emplace_back(std::static_pointer_cast<Object>(album));
                break;
        }
    });
    return ScriptReply::answer(Value(std::move(items)));
}

// How a source of each kind finds the one element a request names.
struct OutsideScripting::ElementLookup {
    // The order of these three matters, because the callers fill them by position. The last two
    // have the same signature, so swapping them would still compile and would search records where
    // albums were asked for.
    std::function<std::shared_ptr<Object>(const RecordsList& typeList)> inList;
    std::function<std::shared_ptr<Object>(const RecordsIndices& index)> inRecords;
    std::function<std::shared_ptr<Object>(const RecordsIndices& index)> inAlbums;
};

// Shared by the lookups by index, name and ID: it runs the one function that fits the kind and
// turns an empty result into a failure with the caller's text. The wait for the main thread lets
// callers capture their arguments by reference, as the lookups are finished before it returns.
ScriptReply OutsideScripting::element(const std::string& path, const std::string& key, const ElementLookup& lookup,
                                      const std::string& missing) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    std::shared_ptr<Object> found;
    // The lists change on the main thread only; they are read there.
    Dispatcher::current().postAndWait([&] {
        const RecordsIndices& index = elements.model->recordsIndex();
        switch (elements.kind) {
            case ElementSource::Kind::Records:
                // Without a list for the type, found stays empty and the request ends in the
                // caller's "missing" failure, unlike elements, which answers an empty array.
                if (elements.list) found = lookup.inList(*elements.list);
                break;
            case ElementSource::Kind::AllRecords:
                found = lookup.inRecords(index);
                break;
            case ElementSource::Kind::Albums:
                found = lookup.inAlbums(index);
                break;
        }
    });
    if (!found) return failure(missing, kNoSuchObject);
    return ScriptReply::answer(Value(found));
}

// The lookups answer nothing for an index below 0.
ScriptReply OutsideScripting::elementAt(const std::string& path, const std::string& key, std::int64_t index) {
    const long at = static_cast<long>(index);
    return element(path, key,
                   {[at](const RecordsList& list) { return list.recordWithIndex(at); },
                    [at](const RecordsIndices& all) { return all.recordAtIndex(at); },
                    [at](const RecordsIndices& all) { return all.userAlbumAtIndex(at); }},
                   "The index " + std::to_string(index) + " is out of range for the elements of " + key);
}

ScriptReply OutsideScripting::elementNamed(const std::string& path, const std::string& key, const std::string& name) {
    return element(path, key,
                   {[&](const RecordsList& list) { return list.recordWithViewName(name); },
                    [&](const RecordsIndices& all) { return all.recordWithViewName(name); },
                    [&](const RecordsIndices& all) { return all.userAlbumNamed(name); }},
                   "There is no element of " + key + " named '" + name + "'");
}

ScriptReply OutsideScripting::elementWithID(const std::string& path, const std::string& key, const std::string& id) {
    // Records are looked up by the ID as withSigns returns it, albums by the ID just as the script
    // gave it. The failure message also quotes the script's own form.
    const std::string record = withSigns(id);
    return element(path, key,
                   {[&](const RecordsList& list) { return list.recordWithID(record); },
                    [&](const RecordsIndices& all) { return all.recordWithID(record); },
                    [&](const RecordsIndices& all) { return all.userAlbumWithId(id); }},
                   "There is no element of " + key + " with the ID '" + id + "'");
}

// Albums take only a name. The list of a type makes a record of that type, and the list of every
// record makes one of a custom type, which the "recordType" property has to supply.
ScriptReply OutsideScripting::make(const std::string& path, const std::string& key, const Dictionary& properties) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    std::string refusal;
    if (elements.kind == ElementSource::Kind::Albums) {
        const auto name = optionalText(properties, "name", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        auto album = elements.document->ISCreateAlbum(name);
        if (!album) return failure("The album could not be made");
        return ScriptReply::answer(Value(std::static_pointer_cast<Object>(album)));
    }
    std::string recordType = elements.type;
    if (elements.kind == ElementSource::Kind::AllRecords) {
        const auto custom = optionalText(properties, "recordType", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        recordType = custom.value_or("");
        // A missing property becomes an empty string and is caught here too, as is a lone "_".
        // "UNKNOWN" gets this message rather than the one about the underscore.
        if (recordType.size() < 2 || recordType == "UNKNOWN")
            return failure(
                "Cannot create a custom GEDCOM record without specifying a valid custom type in the properties.");
        if (recordType.front() != '_') return failure("Custom GEDCOM record type must begin with an underscore ('_').");
        // The type is the tag of the record's first line: a tag's bound
        // and letters hold for it.
        if (!isTagWord(recordType))
            return failure("Custom GEDCOM record type must be one word of at most " + std::to_string(kLongestTag) +
                               " letters, digits or '_'.",
                           kWrongKind);
    }
    // Everything is checked before anything is made: a refused request
    // changes nothing.
    const auto name = optionalText(properties, "name", &refusal);
    // "sex" is read for individuals only; with any other type the property is ignored, even if its
    // value is of the wrong kind.
    const auto sexGiven = recordType == "INDI" ? optionalText(properties, "sex", &refusal) : std::nullopt;
    if (!refusal.empty()) return failure(refusal, kWrongKind);
    // Place records are exempt, so a name with line breaks reaches createRecordInIS for "_PLC" and
    // is refused here for the other types.
    if (name && recordType != "_PLC")
        if (auto notOneLine = script_values::checkOneLine(*name)) return failure(*notOneLine, kWrongKind);
    // A new individual is a man unless told otherwise, as the menu's New
    // Individual makes one.
    std::string sex = "M";
    if (sexGiven) {
        // Case does not matter: "Female" becomes "female" and gives F. "M" and "male" match none
        // of the branches and keep the default, while a word such as "x" is refused.
        const std::string word = asciiLower(*sexGiven);
        if (word == "f" || word == "female") sex = "F";
        else if (word == "u" || word == "unknown") sex = "U";
        else if (word != "m" && word != "male")
            return failure("The value of 'sex' must be M, F or U (or male, female or unknown), not '" + *sexGiven +
                               "'",
                           kWrongKind);
    }
    std::string why;
    auto record = elements.document->createRecordInIS(recordType, sex, name, &why);
    // An empty reason is reported as the document not being found; otherwise the reason itself is
    // the message.
    if (!record) return why.empty() ? noObject(path) : failure(why);
    return ScriptReply::answer(Value(std::static_pointer_cast<Object>(record)));
}

// An index outside the list deletes nothing and is no failure; a record
// that may not be deleted (the header, a locked record) is refused as its
// path's Delete refuses it. Each deletion is one named undo step.
ScriptReply OutsideScripting::deleteAt(const std::string& path, const std::string& key, std::int64_t index) {
    ElementSource elements;
    // The path and key are checked before the index, so an unknown key is still a failure when the
    // index is negative.
    if (auto refused = elementSource(path, key, elements)) return *refused;
    if (index < 0) return ScriptReply::answer();
    const long at = static_cast<long>(index);
    if (elements.kind == ElementSource::Kind::Albums) {
        auto album = onMain([&] { return elements.model->recordsIndex().userAlbumAtIndex(at); });
        if (album) elements.document->ISDeleteAlbum(album);
        return ScriptReply::answer();
    }
    // The record is looked up first and deleted in a separate step. The shared pointer keeps the
    // object alive between the two.
    auto record = onMain([&] {
        return elements.kind == ElementSource::Kind::AllRecords
                   ? elements.model->recordsIndex().recordAtIndex(at)
                   : (elements.list ? elements.list->recordWithIndex(at) : nullptr);
    });
    if (!record) return ScriptReply::answer();
    if (auto refused = deleteRecordForScript(record)) return failure(*refused);
    return ScriptReply::answer();
}

ScriptReply OutsideScripting::move(const std::string& path, const Array& objects, const std::string& target) {
    RecordStore* store = nullptr;
    auto document = documentAtPath(path, &store);
    if (!document || documentPath(document) != path) return noObject(path);
    auto destination = objectAt(target);
    if (!destination) return noObject(target);
    auto album = std::dynamic_pointer_cast<RecordsList>(destination);
    auto onto = std::dynamic_pointer_cast<GEDCOMRecord>(destination);
    // The target decides the action: a RecordsList gets the records added to it, a GEDCOMRecord
    // has them dropped onto it, and anything else is refused by its class name.
    if (!album && !onto) return failure("Can't move or copy a record to a " + className(destination) + " object.");
    // An album or a link never names a record its file lacks: a record of
    // another document is refused. Anything that is no record is skipped.
    std::vector<std::shared_ptr<GEDCOMRecord>> records;
    // The whole array is checked before any edit starts, so one foreign record at the end refuses
    // the request with nothing moved.
    for (const Value& item : objects)
        if (auto record = item.objectAs<GEDCOMRecord>()) {
            if (record->model() != store)
                return failure("The record " + record->grecordID() +
                               " belongs to another database; only records of this database can be moved or copied "
                               "here.");
            records.push_back(record);
        }
    if (album) {
        if (album->model() != store) return failure("Can't move or copy a record to an album of another document.");
        // This has to come before the edit, which takes the first record as its object: front() on
        // an empty vector is undefined. Nothing to add counts as success here, whereas a drop onto
        // a record with nothing usable fails.
        if (records.empty()) return ScriptReply::answer();
        editOnMainThread(*records.front(), "Add to Album", [&] {
            for (const auto& record : records) album->addRecordToAlbum(record);
        });
        return ScriptReply::answer();
    }
    if (onto->model() != store) return failure("Can't move or copy a record to a record of another document.");
    if (records.empty()) return failure("Can't move or copy any object provided to the command.");
    std::optional<std::string> refused;
    // All the records are dropped within one edit. A real refusal leaves the loop at once, so the
    // records after it are not tried.
    editOnMainThread(*onto, "Drop Record", [&] {
        for (const auto& record : records) {
            refused = record->finishMoveToTarget(onto);
            // A link the user chose to skip is no failure.
            if (refused && !refused->empty() && *refused != GEDCOMRecord::kSkip) return;
            // Clears a skip or an empty text, so that one coming from the last record is not taken
            // for a failure after the edit. If the second of two records is skipped, the request
            // still succeeds.
            refused.reset();
        }
    });
    if (refused) return failure(*refused);
    return ScriptReply::answer();
}

}  // namespace kl
