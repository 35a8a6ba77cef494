/*
 * Gives outside scripts a text path for each object they are handed, and turns such a path back
 * into the object to read or set its properties. serve takes the main thread, runs one request and
 * then drops what the request gathered. Inside it, get and set pass their path to objectAt, which
 * looks up a number in the tables or a record ID in an open document, and then ask the object's
 * own attribute methods. pathOf goes the other way and fills the tables. mutex_ guards those
 * tables and is released before openDocuments is called, because that call may wait for the main
 * thread.
 */
#include "scripting/OutsideScripting.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unordered_set>

#include "document/GEDCOMModel.h"
#include "document/RecordsList.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "index/DocumentScripting.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"
#include "model/TextEncoding.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/DocumentsApplication.h"
#include "scripting/OutsideScriptingHelpers.h"
#include "scripting/ScriptEdits.h"

namespace kl {

namespace outside {

// The front window's selected text of a document, as [first, last].
constexpr std::string_view kSelectionRange = "selectionRange";

// Turns an attribute's object into what a reply carries. A missing object and the None object both
// become the null Value, so a caller need not tell them apart. Lists are opened up before the
// fallback, which hands on the object itself.
Value plainValue(const std::shared_ptr<Object>& object) {
    if (!object || std::dynamic_pointer_cast<ISNoneType>(object)) return Value();
    if (auto list = std::dynamic_pointer_cast<ListHolder>(object)) return Value(list->items);
    // An object that isn't a ListHolder may still offer its items as a list. When it gives none,
    // it is answered as a plain object below.
    if (auto scripted = std::dynamic_pointer_cast<ISScripting>(object))
        if (auto items = scripted->klis_listItems()) return Value(std::move(*items));
    return Value(object);
}

// Names an object's kind for error texts. It has an answer for anything, null included, because
// the casts of a null pointer fail and "object" is left.
std::string className(const std::shared_ptr<Object>& object) {
    if (auto node = std::dynamic_pointer_cast<GEDCOMObject>(object)) return node->scriptClassName();
    if (std::dynamic_pointer_cast<DocumentScripting>(object)) return "document";
    // No sender is passed, so an error from this lookup goes unreported. A missing or empty name
    // falls through to "object".
    if (auto scripted = std::dynamic_pointer_cast<ISScripting>(object))
        if (auto name = scripted->klis_getAttribute("class", nullptr); name && !name->empty()) return *name;
    return "object";
}

// An argument that is absent or null and one of the wrong kind both give nullopt. Only `refusal`
// tells them apart, so a caller that passes it has to look at it before taking nullopt as "not
// given".
std::optional<std::string> optionalText(const Dictionary& arguments, std::string_view key, std::string* refusal) {
    const Value* value = arguments.get(key);
    if (!value || value->isNull()) return std::nullopt;
    if (value->isString()) return *value->string();
    // The first complaint is kept: when several arguments are read with the same `refusal`, a
    // later bad one does not overwrite it.
    if (refusal && refusal->empty()) *refusal = "The argument '" + std::string(key) + "' must be text";
    return std::nullopt;
}

}  // namespace outside

using namespace outside;

// Both are held by reference, so they have to outlive this object.
OutsideScripting::OutsideScripting(DocumentsApplication& application, ApplicationScripting& commands)
    : application_(application), commands_(commands) {}

// ---- paths --------------------------------------------------------------------------------

std::string OutsideScripting::escapeID(std::string_view recordID) {
    // Only a matching pair of signs comes off: "@I1@" has 4 characters and leaves the 2 in the
    // middle, "I1". A lone "@" is too short for this and is escaped below as "_40".
    if (recordID.size() >= 2 && recordID.front() == '@' && recordID.back() == '@')
        recordID = recordID.substr(1, recordID.size() - 2);
    std::string out;
    // The bytes are read as unsigned, so one above 127 prints as two hex digits and is not
    // sign-extended. The ranges are spelled out so that the locale has no say in what counts as a
    // letter.
    for (unsigned char c : recordID) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            // Room for "_", two digits and the closing zero. "-" is byte 45 and becomes "_2D". "_"
            // itself becomes "_5F", which keeps the escape sign unambiguous on the way back.
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02X", c);
            out += hex;
        }
    }
    return out;
}

// Undoes escapeID, with "" as the sign of a malformed escape; objectAt takes "" as no record.
// Other characters pass through even where escapeID would have escaped them, so a path written by
// hand as "I-1" reads the same as "I_2D1".
std::string OutsideScripting::unescapeID(std::string_view escaped) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '_') {
            out += escaped[i];
            continue;
        }
        // Both digits must be there: in "I_4" the sign is at 1 and 1 + 2 reaches the size 3, so it
        // is refused, while "I_41" has size 4 and goes on.
        if (i + 2 >= escaped.size()) return {};
        const int high = digit(escaped[i + 1]);
        const int low = digit(escaped[i + 2]);
        if (high < 0 || low < 0) return {};
        // For "_5F" this is 5 * 16 + 15 = 95, the underscore again.
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step then passes the sign.
        i += 2;
    }
    return out;
}

thread_local OutsideScripting::Request OutsideScripting::request_;

// Drops the kept list of open documents, so that the next openDocuments asks the main thread
// afresh. Client and deadline stay, since letMainThreadRun calls this in the middle of a request.
void OutsideScripting::beginRequest() { request_.open.reset(); }

namespace {

// Held in a function's static so that it exists from its first use on. It has no lock of its own,
// so it must not be replaced while a request may be reading it.
std::function<void()>& betweenSlices() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void OutsideScripting::setBetweenSlices(std::function<void()> hook) { betweenSlices() = std::move(hook); }

// The request runs on the calling thread, inside this call. When the hold is refused, the function
// returns before request_ is touched.
bool OutsideScripting::serve(const std::function<void()>& request, bool readOnly, MainThreadHold::Refusal* refused) {
    // Every request may read live records (see the note on threads).
    MainThreadHold hold(readOnly ? MainThreadHold::Use::ReadOnly : MainThreadHold::Use::Change);
    if (!hold.take()) {
        if (refused) *refused = hold.refusal();
        return false;
    }
    // What the request found goes while the main thread is held: the
    // documents it kept are let go of there, not on this thread.
    struct Forget {
        // Declared after `hold`, so it is destroyed before it, while the main thread is still
        // held. Being a destructor, it also clears the request's state when the request throws.
        ~Forget() { request_ = Request{}; }
    } forget;
    request_.serving = true;
    beginRequest();
    request();
    return true;
}

// Called by a long request between slices. False means nothing was released and the objects found
// so far are still good. True means the hold was given up for a while, and the caller must look
// its objects up again.
bool OutsideScripting::letMainThreadRun(bool eager) {
    MainThreadHold* hold = MainThreadHold::ofThisThread();
    const auto& hook = betweenSlices();
    // Without a hook, `eager` has no effect and only a slice that is due lets go. The eager case
    // also asks held(), so that a hold not taken is not released.
    if (!hold || !(hold->due() || (eager && hook && hold->held()))) return false;
    hold->release();
    if (eager && hook) hook();
    // The hold could not be taken back, so the request must not go on reading. The exception
    // leaves through request() in serve.
    if (!hold->take()) throw std::runtime_error("Kinlore II is ending");
    beginRequest();
    return true;
}

// Finds the database behind the path in one of two ways: a document is compared as an object,
// while a record, line or album is compared by its store. A path that names nothing, or an object
// with no database, gives nullopt because no revert can concern it.
std::optional<ScriptReply> OutsideScripting::refusedWhileReverting(const std::string& path) {
    const auto object = objectAt(path);
    if (!object) return std::nullopt;
    const auto document = std::dynamic_pointer_cast<DocumentScripting>(object);
    const RecordStore* store = nullptr;
    if (auto record = recordOf(object))
        store = record->model();
    else if (auto album = std::dynamic_pointer_cast<RecordsList>(object))
        store = album->model();
    if (!document && !store) return std::nullopt;
    for (const Open& open : openDocuments())
        if (open.reverting && ((document && open.document == document) || (store && open.store == store)))
            return failure(kRevertingText, kBusy);
    return std::nullopt;
}

bool OutsideScripting::isOpenStore(const RecordStore* store) {
    // Null is turned away first because an Open may carry a null store, which would otherwise
    // match.
    if (!store) return false;
    for (const Open& open : openDocuments())
        if (open.store == store) return true;
    return false;
}

// A record is its own answer; a line asks for the record it is in. The raw pointer is turned into
// a shared one through the record's weak reference, so the caller keeps the record alive while
// using it.
std::shared_ptr<GEDCOMRecord> OutsideScripting::recordOf(const std::shared_ptr<Object>& object) {
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object)) return record;
    if (auto line = std::dynamic_pointer_cast<GEDCOMStructure>(object))
        if (GEDCOMRecord* record = line->theRecord()) return record->weakRecord().lock();
    return nullptr;
}

// Answers a copy each time, so a caller's loop is not disturbed when the kept list is dropped. The
// entries share ownership of their documents, which therefore live at least until the request ends
// or the list is dropped.
std::vector<OutsideScripting::Open> OutsideScripting::openDocuments() {
    // Within one request the open documents are asked for once: a request
    // naming 100,000 records would otherwise wait on the main thread for
    // each of them.
    const bool keep = request_.serving && !Dispatcher::current().isMainThread();
    if (keep && request_.open) return *request_.open;
    std::vector<Open> open;
    for (auto& document : onMain([this] { return application_.openDocumentsNow(); }))
        open.push_back(
            Open{std::move(document.scripting), document.store, std::move(document.name), document.reverting});
    if (keep) request_.open = open;
    return open;
}

// Answers the document's existing path or gives it a new number. It takes mutex_ itself, so it
// must not be called with that mutex held.
std::string OutsideScripting::documentPath(const std::shared_ptr<DocumentScripting>& document) {
    std::lock_guard lock(mutex_);
    auto known = numbers_.find(document.get());
    if (known != numbers_.end()) {
        // numbers_ is keyed by address, and a new document can come to lie where a dead one was.
        // The weak pointer settles it: only when it still leads to this very document is the old
        // number used.
        auto it = documents_.find(known->second);
        if (it != documents_.end() && it->second.lock() == document)
            return std::string(kRoot) + "/documents/" + std::to_string(known->second);
    }
    // One counter serves documents, structures and other objects, and it only goes up. A number
    // therefore stands in one table at most, and a path to something gone never comes to name
    // something else.
    const std::uint64_t number = nextNumber_++;
    documents_[number] = document;
    numbers_[document.get()] = number;
    return std::string(kRoot) + "/documents/" + std::to_string(number);
}

std::string OutsideScripting::documentPathOfStore(const RecordStore* store) {
    if (!store) return {};
    for (const Open& open : openDocuments())
        if (open.store == store) return documentPath(open.document);
    return {};
}

// Chooses the form of the path: "/" for nothing, a number for a document, document and ID for a
// record that its open database finds again, and a number under "objects" for the rest. A record
// that fails that test is numbered too, and is then held only weakly.
std::string OutsideScripting::pathOf(const std::shared_ptr<Object>& object) {
    if (!object || std::dynamic_pointer_cast<ISNoneType>(object)) return std::string(kNothing);
    if (auto document = std::dynamic_pointer_cast<DocumentScripting>(object)) return documentPath(document);
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object)) {
        // Has to come before the lock below: it can wait for the main thread, and documentPath
        // inside it locks mutex_, which is not recursive.
        const std::string document = documentPathOfStore(record->model());
        // A record of an open document is found again by its ID, so that
        // the path stays good across calls and can be written by hand.
        if (!document.empty() && record->model()->recordWithID(record->grecordID(), record->recordType()) == record)
            return document + "/records/" + escapeID(record->grecordID());
    }
    std::lock_guard lock(mutex_);
    if (auto structure = std::dynamic_pointer_cast<GEDCOMStructure>(object)) {
        // The address may still carry the number of a dead object from objects_. structures_ has
        // no entry under that number, so the line gets a new one and the stale entry is
        // overwritten.
        auto known = numbers_.find(object.get());
        if (known != numbers_.end()) {
            auto it = structures_.find(known->second);
            if (it != structures_.end() && it->second.get() == structure.get())
                return std::string(kRoot) + "/objects/" + std::to_string(known->second);
        }
        // Lines held by nothing but this table have left their records
        // and no script reply holds them: they go. The table is looked
        // through again only once it has doubled, so that an answer that
        // holds a million lines costs a pass per doubling, not one per line.
        if (structures_.size() > structuresSweepAt_) {
            forgettingVisits_ += structures_.size();
            for (auto it = structures_.begin(); it != structures_.end();) {
                // The table's own reference counts as one, so a count of 1 means nobody else holds
                // the line. Its address is needed to clear numbers_, so that goes first and the
                // line is released last.
                if (it->second.use_count() <= 1) {
                    numbers_.erase(static_cast<const Object*>(it->second.get()));
                    structureRecords_.erase(it->first);
                    it = structures_.erase(it);
                } else {
                    ++it;
                }
            }
            // With 1,000 lines left the next pass waits until there are more than 4,096; with
            // 5,000 left, until there are more than 10,000.
            structuresSweepAt_ = std::max(kFirstSweep, 2 * structures_.size());
        }
        const std::uint64_t number = nextNumber_++;
        structures_[number] = StructureRef(structure);
        // May be null for a line that is in no record; objectAt then does not tie the line to a
        // database.
        structureRecords_[number] = recordOf(structure);
        numbers_[object.get()] = number;
        return std::string(kRoot) + "/objects/" + std::to_string(number);
    }
    // Same address test as for documents: the weak pointer must still lead to this object, or the
    // number belonged to an earlier one.
    auto known = numbers_.find(object.get());
    if (known != numbers_.end()) {
        auto it = objects_.find(known->second);
        if (it != objects_.end() && it->second.lock() == object)
            return std::string(kRoot) + "/objects/" + std::to_string(known->second);
    }
    // Forget what has gone, so that the tables stay as small as what
    // scripts still hold.
    if (objects_.size() > objectsSweepAt_) {
        forgettingVisits_ += objects_.size();
        std::unordered_set<std::uint64_t> gone;
        for (auto it = objects_.begin(); it != objects_.end();) {
            if (it->second.expired()) {
                gone.insert(it->first);
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
        if (!gone.empty()) {
            forgettingVisits_ += numbers_.size();
            // An expired weak pointer no longer tells its address, so the entries are found by
            // number. An address that has since been given to a newer object carries that object's
            // number and stays.
            std::erase_if(numbers_, [&](const auto& entry) { return gone.contains(entry.second); });
        }
        objectsSweepAt_ = std::max(kFirstSweep, 2 * objects_.size());
    }
    const std::uint64_t number = nextNumber_++;
    objects_[number] = object;
    numbers_[object.get()] = number;
    return std::string(kRoot) + "/objects/" + std::to_string(number);
}

namespace {

// Reads plain decimal digits; a sign, a space or any other character gives nullopt. At most 18
// digits are taken, so the largest value, 999,999,999,999,999,999, fits in 64 bits and the sum
// needs no overflow check. "42" goes 0, 4, 4 * 10 + 2 = 42.
std::optional<std::uint64_t> numberIn(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return number;
}

}  // namespace

// Reads the number after "/documents/" and ignores whatever follows the next slash, so objectAt
// can use it for a document and for a record in it. `store` is written only on success.
std::shared_ptr<DocumentScripting> OutsideScripting::documentAtPath(const std::string& path, RecordStore** store) {
    const std::string prefix = std::string(kRoot) + "/documents/";
    if (!path.starts_with(prefix)) return nullptr;
    std::string_view rest(path);
    rest.remove_prefix(prefix.size());
    const auto slash = rest.find('/');
    const auto number = numberIn(rest.substr(0, slash));
    if (!number) return nullptr;
    std::shared_ptr<DocumentScripting> document;
    {
        std::lock_guard lock(mutex_);
        auto it = documents_.find(*number);
        if (it == documents_.end()) return nullptr;
        document = it->second.lock();
    }
    if (!document) return nullptr;
    // Being alive is not enough: a script or a reply can hold a document after it was closed. Only
    // one in the open list counts, and the list also supplies its store.
    for (const Open& open : openDocuments())
        if (open.document == document) {
            if (store) *store = open.store;
            return document;
        }
    return nullptr;
}

std::shared_ptr<Object> OutsideScripting::objectAt(const std::string& path) {
    const std::string root(kRoot);
    if (path.starts_with(root + "/objects/")) {
        // 9 is the length of "/objects/".
        const auto number = numberIn(std::string_view(path).substr(root.size() + 9));
        if (!number) return nullptr;
        std::shared_ptr<Object> found;
        bool ofADatabase = false;
        const RecordStore* store = nullptr;
        {
            std::lock_guard lock(mutex_);
            // The object and its store are picked up under the lock, but the check for an open
            // database waits until the lock is released, since it may ask the main thread. `found`
            // keeps the object alive in between.
            if (auto line = structures_.find(*number); line != structures_.end()) {
                found = std::static_pointer_cast<Object>(std::shared_ptr<GEDCOMStructure>(line->second));
                if (const auto& record = structureRecords_[*number]) {
                    ofADatabase = true;
                    store = record->model();
                }
            } else if (auto it = objects_.find(*number); it != objects_.end()) {
                found = it->second.lock();
                if (auto list = std::dynamic_pointer_cast<RecordsList>(found)) {
                    ofADatabase = true;
                    store = list->model();
                }
            }
        }
        // A line or an album of a closed database is gone with it.
        if (found && ofADatabase && !isOpenStore(store)) return nullptr;
        return found;
    }
    RecordStore* store = nullptr;
    auto document = documentAtPath(path, &store);
    if (!document) return nullptr;
    // The path is spelled again from the document's number and compared as text. "/documents/007"
    // reads as 7 and finds the document, but does not match "/documents/7" and so names nothing.
    const std::string documentPrefix = documentPath(document);
    if (path == documentPrefix) return document;
    const std::string recordPrefix = documentPrefix + "/records/";
    if (!path.starts_with(recordPrefix) || !store) return nullptr;
    const std::string escaped = path.substr(recordPrefix.size());
    // One path element is the whole ID. escapeID never leaves a slash in it, so a further "/"
    // means the path goes deeper than a record.
    if (escaped.empty() || escaped.find('/') != std::string::npos) return nullptr;
    const std::string id = unescapeID(escaped);
    if (id.empty()) return nullptr;
    // The path "I1" is looked up as "@I1@", since escapeID took the signs off.
    if (auto record = store->recordWithID("@" + id + "@", "")) return record;
    // The header's ID has no "@" signs.
    return store->recordWithID(id, "");
}

ScriptReply OutsideScripting::noObject(const std::string& path) const {
    return failure("There is no object at '" + path + "'", kNoSuchObject);
}

// ---- properties ---------------------------------------------------------------------------

ScriptReply OutsideScripting::get(const std::string& path, const std::string& key) {
    if (path == kRoot) {
        if (auto value = onMain([&] { return commands_.property(key); })) return ScriptReply::answer(std::move(*value));
        if (key == "documents") return documents();
        return failure("There is no property '" + key + "' of the application", kNoSuchObject);
    }
    auto object = objectAt(path);
    auto scripted = std::dynamic_pointer_cast<ISScripting>(object);
    if (!scripted) return noObject(path);
    // Spouses are answered as records here, before the general attributes get to see the key, and
    // are read on the main thread.
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(object); family && isSpouseProperty(key))
        return ScriptReply::answer(
            onMain([&] { return key == "husbandRec" ? family->husbandRec() : family->wifeRec(); }));
    if (auto document = std::dynamic_pointer_cast<DocumentScripting>(object); document && key == kSelectionRange) {
        const auto range = document->selectionRange();
        return ScriptReply::answer(Value(Array{Value(static_cast<std::int64_t>(range[0])),
                                               Value(static_cast<std::int64_t>(range[1]))}));
    }
    BusSender sender;
    auto text = scripted->klis_getAttribute(key, &sender);
    // Looked at before the value: an error means the object refused, and trying the object
    // attribute next would hide the reason it gave.
    if (sender.error) return failure(*sender.error);
    if (text) return ScriptReply::answer(Value(std::move(*text)));
    auto found = scripted->klis_getObjectAttribute(key, &sender);
    if (sender.error) return failure(*sender.error);
    if (found) return ScriptReply::answer(plainValue(found));
    return failure("There is no property '" + key + "' of the " + className(object), kNoSuchObject);
}

// Sets a property in the same order as get reads one. Apart from the application's properties, the
// spouses and the selection, a value has to be text, so numbers and lists are refused.
ScriptReply OutsideScripting::set(const std::string& path, const std::string& key, const Value& value) {
    // Bytes given as text are stored as text only when they read as UTF-8.
    if (value.isString() && !isValidUTF8(*value.string()))
        return failure("The value of '" + key + "' is not valid UTF-8 text", kWrongKind);
    if (path == kRoot) {
        if (auto reply = onMain([&] { return commands_.setProperty(key, value); })) return *reply;
        return failure("There is no property '" + key + "' of the application", kNoSuchObject);
    }
    auto object = objectAt(path);
    auto scripted = std::dynamic_pointer_cast<ISScripting>(object);
    if (!scripted) return noObject(path);
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(object); family && isSpouseProperty(key)) {
        // Filled in by the callback and read once the edit is over; it stays empty when the spouse
        // was set.
        std::optional<std::string> refused;
        editOnMainThread(*family, key == "husbandRec" ? "Set Husband" : "Set Wife", [&] {
            refused = key == "husbandRec" ? family->setHusbandRec(value) : family->setWifeRec(value);
        });
        if (refused) return failure(*refused);
        return ScriptReply::answer();
    }
    if (auto document = std::dynamic_pointer_cast<DocumentScripting>(object); document && key == kSelectionRange) {
        const Array* range = value.array();
        // The size is tested before the two elements are looked at. A value that is no list gives
        // a null pointer and is refused here as well.
        if (!range || range->size() != 2 || !(*range)[0].isNumber() || !(*range)[1].isNumber())
            return failure("The value of 'selectionRange' must be a list of two numbers, the first and last "
                           "character",
                           kWrongKind);
        document->setSelectionRange(static_cast<long>((*range)[0].toInteger()), static_cast<long>((*range)[1].toInteger()));
        return ScriptReply::answer();
    }
    if (!value.isString()) return failure("The value of '" + key + "' must be text", kWrongKind);
    BusSender sender;
    const bool handled = scripted->klis_setAttribute(key, *value.string(), &sender);
    if (sender.error) return failure(*sender.error);
    if (handled) return ScriptReply::answer();
    // The key was not handled, so it is read to choose the error: a value that can be read is one
    // that cannot be set, and anything else is an unknown property. The separate sender keeps this
    // reading apart from the attempt to set.
    BusSender reader;
    if (scripted->klis_getAttribute(key, &reader) || scripted->klis_getObjectAttribute(key, &reader))
        return failure("The property '" + key + "' of the " + className(object) + " cannot be set", kNotModifiable);
    return failure("There is no property '" + key + "' of the " + className(object), kNoSuchObject);
}

// ---- a family's spouses -------------------------------------------------------------------

bool OutsideScripting::isSpouseProperty(const std::string& key) { return key == "husbandRec" || key == "wifeRec"; }

}  // namespace kl
