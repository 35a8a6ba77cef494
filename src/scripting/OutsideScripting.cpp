#include "scripting/OutsideScripting.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/Numbers.h"
#include "foundation/UndoManager.h"
#include "index/DocumentScripting.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "model/GEDCOMObject.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/ISScripting.h"
#include "model/RecordStore.h"
#include "script/ISNoneType.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/DocumentsApplication.h"
#include "scripting/ScriptEdits.h"
#include "scripting/ScriptExport.h"

namespace kl {

namespace {

// A list an attribute getter made for the caller: its items, unwrapped
// again before they travel.
class ListHolder : public Object {
public:
    explicit ListHolder(Array items) : items(std::move(items)) {}
    Array items;
};

// The caller's side of the attribute protocol: it makes plain lists, has
// no named objects but None and keeps the refusal a setter reports.
class BusSender : public ISInterpreter {
public:
    std::shared_ptr<Object> scriptObject(const std::string& name) override {
        return name == "None" ? ISNoneType::none() : nullptr;
    }
    void setReturnValue(Value value) override { returned = std::move(value); }
    Value returnValue() override { return returned; }
    void returnError(const std::string& message) override {
        if (!error) error = message;
    }
    std::shared_ptr<Object> makeList(Array items) override { return std::make_shared<ListHolder>(std::move(items)); }

    Value returned;
    std::optional<std::string> error;
};

// An object attribute as a plain value: lists as arrays, None as null.
Value plainValue(const std::shared_ptr<Object>& object) {
    if (!object || std::dynamic_pointer_cast<ISNoneType>(object)) return Value();
    if (auto list = std::dynamic_pointer_cast<ListHolder>(object)) return Value(list->items);
    if (auto scripted = std::dynamic_pointer_cast<ISScripting>(object))
        if (auto items = scripted->klis_listItems()) return Value(std::move(*items));
    return Value(object);
}

std::string className(const std::shared_ptr<Object>& object) {
    if (auto node = std::dynamic_pointer_cast<GEDCOMObject>(object)) return node->scriptClassName();
    if (std::dynamic_pointer_cast<DocumentScripting>(object)) return "document";
    if (auto scripted = std::dynamic_pointer_cast<ISScripting>(object))
        if (auto name = scripted->klis_getAttribute("class", nullptr); name && !name->empty()) return *name;
    return "object";
}

// Runs the work on the main thread, where the windows, the undo steps and
// the application's dialogs live, and waits for it.
template <class Work>
auto onMain(Work&& work) -> decltype(work()) {
    decltype(work()) result{};
    Dispatcher::current().postAndWait([&] { result = work(); });
    return result;
}

ScriptReply failure(std::string text, int number = ScriptReply::kErrorNumber) {
    return ScriptReply::failure(std::move(text), number);
}

// The record type an element key names: "indiRecords" INDI,
// "gedcomRecords" GEDCOM (every record), "userAlbumsRecords" the albums.
std::optional<std::string> keyToType(const std::string& key) {
    if (key.size() < 8 || !key.ends_with("Records")) return std::nullopt;
    return asciiUpper(key.substr(0, key.size() - 7));
}

std::string withSigns(const std::string& id) {
    if (id.size() >= 2 && id.front() == '@' && id.back() == '@') return id;
    return "@" + id + "@";
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// "birth date" read as "birthDate".
std::string camelCased(const std::string& name) {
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

std::optional<std::string> optionalText(const Dictionary& arguments, std::string_view key, std::string* refusal) {
    const Value* value = arguments.get(key);
    if (!value || value->isNull()) return std::nullopt;
    if (value->isString()) return *value->string();
    if (refusal && refusal->empty()) *refusal = "The argument '" + std::string(key) + "' must be text";
    return std::nullopt;
}

// Whether `node` is `structure` or lies below it.
bool isWithin(const GEDCOMObject& structure, const GEDCOMObject* node) {
    if (&structure == node) return true;
    for (const auto& child : structure.structures())
        if (isWithin(*child, node)) return true;
    return false;
}

// A tag as it stands in a GEDCOM line: one word of letters, digits and "_".
bool isTag(const std::string& tag) {
    if (tag.empty() || tag.size() > 31) return false;
    return std::all_of(tag.begin(), tag.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The platform window of the document's window in front: a record
// browser, relatives or search window, else its index window.
const void* frontWindowOf(IndexController& index) {
    DocumentWindowController* front = index.windows() ? index.windows()->frontGEDCOMcontroller() : nullptr;
    return front ? front->window() : index.window();
}

// Names of the undo steps, as the internal script commands name theirs.
constexpr const char* kAddStructure = "Add Structure";
constexpr const char* kDeleteStructure = "Delete Structure";
constexpr const char* kMoveStructure = "Move Structure";
constexpr const char* kCopyStructure = "Copy Structure";

}  // namespace

OutsideScripting::OutsideScripting(DocumentsApplication& application, ApplicationScripting& commands)
    : application_(application), commands_(commands) {}

// ---- paths --------------------------------------------------------------------------------

std::string OutsideScripting::escapeID(std::string_view recordID) {
    if (recordID.size() >= 2 && recordID.front() == '@' && recordID.back() == '@')
        recordID = recordID.substr(1, recordID.size() - 2);
    std::string out;
    for (unsigned char c : recordID) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02X", c);
            out += hex;
        }
    }
    return out;
}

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
        if (i + 2 >= escaped.size()) return {};
        const int high = digit(escaped[i + 1]);
        const int low = digit(escaped[i + 2]);
        if (high < 0 || low < 0) return {};
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

void OutsideScripting::beginRequest() { openDuringRequest_.reset(); }

std::vector<OutsideScripting::Open> OutsideScripting::openDocuments() {
    // Within one request the open documents are asked for once: a request
    // naming 100,000 records would otherwise wait on the main thread for
    // each of them.
    const bool mainThread = Dispatcher::current().isMainThread();
    if (!mainThread && openDuringRequest_) return *openDuringRequest_;
    std::vector<Open> open;
    for (auto& document : onMain([this] { return application_.openDocumentsNow(); }))
        open.push_back(Open{std::move(document.scripting), document.store, std::move(document.name)});
    if (!mainThread) openDuringRequest_ = open;
    return open;
}

std::string OutsideScripting::documentPath(const std::shared_ptr<DocumentScripting>& document) {
    std::lock_guard lock(mutex_);
    auto known = numbers_.find(document.get());
    if (known != numbers_.end()) {
        auto it = documents_.find(known->second);
        if (it != documents_.end() && it->second.lock() == document)
            return std::string(kRoot) + "/documents/" + std::to_string(known->second);
    }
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

std::string OutsideScripting::pathOf(const std::shared_ptr<Object>& object) {
    if (!object || std::dynamic_pointer_cast<ISNoneType>(object)) return std::string(kNothing);
    if (auto document = std::dynamic_pointer_cast<DocumentScripting>(object)) return documentPath(document);
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object)) {
        const std::string document = documentPathOfStore(record->model());
        // A record of an open document is found again by its ID, so that
        // the path stays good across calls and can be written by hand.
        if (!document.empty() && record->model()->recordWithID(record->grecordID(), record->recordType()) == record)
            return document + "/records/" + escapeID(record->grecordID());
    }
    std::lock_guard lock(mutex_);
    if (auto structure = std::dynamic_pointer_cast<GEDCOMStructure>(object)) {
        auto known = numbers_.find(object.get());
        if (known != numbers_.end()) {
            auto it = structures_.find(known->second);
            if (it != structures_.end() && it->second.get() == structure.get())
                return std::string(kRoot) + "/objects/" + std::to_string(known->second);
        }
        // Lines held by nothing but this table have left their records
        // and no script reply holds them: they go.
        if (structures_.size() > 4096) {
            for (auto it = structures_.begin(); it != structures_.end();) {
                if (it->second.use_count() <= 1) {
                    numbers_.erase(static_cast<const Object*>(it->second.get()));
                    it = structures_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        const std::uint64_t number = nextNumber_++;
        structures_[number] = StructureRef(structure);
        numbers_[object.get()] = number;
        return std::string(kRoot) + "/objects/" + std::to_string(number);
    }
    auto known = numbers_.find(object.get());
    if (known != numbers_.end()) {
        auto it = objects_.find(known->second);
        if (it != objects_.end() && it->second.lock() == object)
            return std::string(kRoot) + "/objects/" + std::to_string(known->second);
    }
    // Forget what has gone, so that the tables stay as small as what
    // scripts still hold.
    if (objects_.size() > 4096) {
        for (auto it = objects_.begin(); it != objects_.end();) {
            if (it->second.expired()) {
                std::erase_if(numbers_, [&](const auto& entry) { return entry.second == it->first; });
                it = objects_.erase(it);
            } else {
                ++it;
            }
        }
    }
    const std::uint64_t number = nextNumber_++;
    objects_[number] = object;
    numbers_[object.get()] = number;
    return std::string(kRoot) + "/objects/" + std::to_string(number);
}

namespace {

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
        const auto number = numberIn(std::string_view(path).substr(root.size() + 9));
        if (!number) return nullptr;
        std::lock_guard lock(mutex_);
        if (auto line = structures_.find(*number); line != structures_.end())
            return std::static_pointer_cast<Object>(std::shared_ptr<GEDCOMStructure>(line->second));
        auto it = objects_.find(*number);
        return it == objects_.end() ? nullptr : it->second.lock();
    }
    RecordStore* store = nullptr;
    auto document = documentAtPath(path, &store);
    if (!document) return nullptr;
    const std::string documentPrefix = documentPath(document);
    if (path == documentPrefix) return document;
    const std::string recordPrefix = documentPrefix + "/records/";
    if (!path.starts_with(recordPrefix) || !store) return nullptr;
    const std::string escaped = path.substr(recordPrefix.size());
    if (escaped.empty() || escaped.find('/') != std::string::npos) return nullptr;
    const std::string id = unescapeID(escaped);
    if (id.empty()) return nullptr;
    return store->recordWithID("@" + id + "@", "");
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
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(object); family && isSpouseProperty(key))
        return ScriptReply::answer(
            onMain([&] { return key == "husbandRec" ? family->husbandRec() : family->wifeRec(); }));
    BusSender sender;
    auto text = scripted->klis_getAttribute(key, &sender);
    if (sender.error) return failure(*sender.error);
    if (text) return ScriptReply::answer(Value(std::move(*text)));
    auto found = scripted->klis_getObjectAttribute(key, &sender);
    if (sender.error) return failure(*sender.error);
    if (found) return ScriptReply::answer(plainValue(found));
    return failure("There is no property '" + key + "' of the " + className(object), kNoSuchObject);
}

ScriptReply OutsideScripting::set(const std::string& path, const std::string& key, const Value& value) {
    if (path == kRoot) {
        if (auto reply = onMain([&] { return commands_.setProperty(key, value); })) return *reply;
        return failure("There is no property '" + key + "' of the application", kNoSuchObject);
    }
    auto object = objectAt(path);
    auto scripted = std::dynamic_pointer_cast<ISScripting>(object);
    if (!scripted) return noObject(path);
    if (auto family = std::dynamic_pointer_cast<FAMRecord>(object); family && isSpouseProperty(key)) {
        std::optional<std::string> refused;
        editOnMainThread(*family, key == "husbandRec" ? "Set Husband" : "Set Wife", [&] {
            refused = key == "husbandRec" ? family->setHusbandRec(value) : family->setWifeRec(value);
        });
        if (refused) return failure(*refused);
        return ScriptReply::answer();
    }
    if (!value.isString()) return failure("The value of '" + key + "' must be text", kWrongKind);
    BusSender sender;
    const bool handled = scripted->klis_setAttribute(key, *value.string(), &sender);
    if (sender.error) return failure(*sender.error);
    if (handled) return ScriptReply::answer();
    BusSender reader;
    if (scripted->klis_getAttribute(key, &reader) || scripted->klis_getObjectAttribute(key, &reader))
        return failure("The property '" + key + "' of the " + className(object) + " cannot be set", kNotModifiable);
    return failure("There is no property '" + key + "' of the " + className(object), kNoSuchObject);
}

// ---- commands -----------------------------------------------------------------------------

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
        if (name == "handleDetachDataCommand") {
            // The child and the spouses it detaches are one undo step.
            ScriptReply reply;
            editOnMainThread(*node, "Detach", [&] { reply = node->handleScriptCommand(name, arguments); });
            return reply;
        }
        return onMain([&] { return node->handleScriptCommand(name, arguments); });
    }
    if (auto album = std::dynamic_pointer_cast<RecordsList>(object);
        album && name == "handleExportGEDCOMFileScriptCommand") {
        // An album exports its own records through its document.
        GEDCOMModel* model = album->model();
        std::shared_ptr<DocumentScripting> document;
        for (const Open& open : openDocuments())
            if (model && open.store == model) document = open.document;
        long position = 0;
        if (document)
            position = onMain([&] {
                const auto albums = model->recordsIndex().albums();
                const auto it = std::find(albums.begin(), albums.end(), album);
                return it == albums.end() ? 0L : static_cast<long>(it - albums.begin()) + 1;
            });
        if (position == 0) return failure("The album is not a user album of an open document");
        return exportCommand(*document, arguments, static_cast<int>(position));
    }
    if (ApplicationScripting::isCommand(name)) return applicationCommand(name, arguments);
    return failure("The command '" + name + "' is not understood by the " + className(object), kNoSuchObject);
}

ScriptReply OutsideScripting::applicationCommand(const std::string& name, const Dictionary& arguments) {
    return onMain([&] { return commands_.command(name, arguments); });
}

ScriptReply OutsideScripting::documentCommand(DocumentScripting& document, RecordStore* store,
                                              const std::string& name, const Dictionary& arguments) {
    std::string refusal;
    if (name == "handleExportGEDCOMFileScriptCommand") return exportCommand(document, arguments, 0);
    if (name == "handlePrintScriptCommand") return printCommand(document, arguments);
    if (name == "handleSaveScriptCommand") {
        const auto path = optionalText(arguments, "in", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        if (auto failed = document.saveForScript(path.value_or(std::string()))) return failure(*failed);
        return ScriptReply::answer();
    }
    if (name == "handleUndoBeginScriptCommand") {
        document.beginUndo();
        return ScriptReply::answer();
    }
    if (name == "handleUndoActionScriptCommand") {
        const auto action = optionalText(arguments, "actionName", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        // A group that cannot close is only noted: the changes are made.
        (void)document.endUndo(action);
        return ScriptReply::answer();
    }
    if (name == "scriptSelectRecordType") {
        const auto type = optionalText(arguments, "recordType", &refusal);
        const auto list = optionalText(arguments, "listName", &refusal);
        const auto sort = optionalText(arguments, "sortExpr", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        if (auto failed = document.argsSelectRecordType(list.value_or(""), type.value_or(""), sort.value_or("")))
            return failure(*failed);
        return ScriptReply::answer();
    }
    if (name == "scriptBulkReaderCommand") return bulkRead(arguments);
    (void)store;
    if (ApplicationScripting::isCommand(name)) return applicationCommand(name, arguments);
    return failure("The command '" + name + "' is not understood by the document", kNoSuchObject);
}

ScriptReply OutsideScripting::exportCommand(DocumentScripting& document, const Dictionary& arguments, int albumIndex) {
    std::string refusal;
    const auto path = optionalText(arguments, "gedFileName", &refusal);
    if (!refusal.empty()) return failure(refusal, kWrongKind);
    if (!path || path->empty()) return failure("The export needs a file name ('gedFileName')");
    ScriptExportChoice choice;
    if (const Value* options = arguments.get("gedOption"); options && !options->isNull()) {
        if (options->isString()) choice = exportChoiceFromCodes(Array{*options});
        else if (const Array* codes = options->array()) choice = exportChoiceFromCodes(*codes);
        else return failure("The argument 'gedOption' must be a list of export option codes", kWrongKind);
    }
    choice.albumIndex = albumIndex;
    std::string losses;
    const bool written = onMain([&] { return exportWithChoice(document, *path, choice, &losses); });
    if (!written) return failure("The GEDCOM file could not be written to " + *path);
    return ScriptReply::answer(Value(losses));
}

ScriptReply OutsideScripting::printCommand(DocumentScripting& document, const Dictionary& arguments) {
    bool showDialog = true;
    if (const Value* shown = arguments.get("ShowPrintDialog"); shown && !shown->isNull()) {
        if (shown->isBool()) showDialog = shown->toBool();
        else if (shown->isString()) showDialog = asciiLower(*shown->string()) != "false";
        else return failure("The argument 'ShowPrintDialog' must be true or false", kWrongKind);
    }
    std::optional<Dictionary> settings;
    if (const Value* given = arguments.get("PrintSettings"); given && !given->isNull()) {
        if (!given->dictionary()) return failure("The print settings object mus ba a dictionary.", kWrongKind);
        settings = *given->dictionary();
    }
    ScriptApplication& application = commands_.application();
    std::optional<std::string> refused = std::string("The current front window for this document cannot be printed.");
    document.onMain([&](IndexController& index) {
        refused = application.printWindow(frontWindowOf(index), showDialog, settings);
    });
    if (refused) return failure(*refused);
    return ScriptReply::answer();
}

ScriptReply OutsideScripting::bulkRead(const Dictionary& arguments) {
    const Value* targets = arguments.get("target");
    const Value* selectors = arguments.get("selector");
    const Value* given = arguments.get("argument");
    if (!targets || !targets->array()) return failure("The argument 'target' must be a list of objects", kWrongKind);
    std::vector<std::string> names;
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
    const Array* extra = given ? given->array() : nullptr;

    Array answer;
    BusSender sender;
    for (std::size_t p = 0; p < names.size(); ++p) {
        const std::string property = camelCased(trimmed(names[p]));
        const Value* argument = extra && p < extra->size() ? &(*extra)[p] : nullptr;
        Array column;
        column.reserve(targets->array()->size());
        for (const Value& target : *targets->array()) {
            auto object = target.object();
            auto node = std::dynamic_pointer_cast<GEDCOMObject>(object);
            auto scripted = std::dynamic_pointer_cast<ISScripting>(object);
            if (property == "evaluate") {
                const bool asked = node && argument && argument->isString();
                column.emplace_back(asked ? node->klis_evaluateExpression(*argument->string()) : std::string());
                continue;
            }
            if (property == "name") {
                if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object))
                    column.emplace_back(record->viewName());
                else
                    column.emplace_back(node ? node->gtag() : std::string());
                continue;
            }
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

// ---- documents ----------------------------------------------------------------------------

ScriptReply OutsideScripting::documents() {
    Array paths;
    for (const Open& open : openDocuments()) paths.emplace_back(std::static_pointer_cast<Object>(open.document));
    return ScriptReply::answer(Value(std::move(paths)));
}

ScriptReply OutsideScripting::documentAt(std::int64_t index) {
    const auto open = openDocuments();
    if (index < 0 || static_cast<std::size_t>(index) >= open.size())
        return failure("There is no document at index " + std::to_string(index), kNoSuchObject);
    return ScriptReply::answer(Value(std::static_pointer_cast<Object>(open[static_cast<std::size_t>(index)].document)));
}

ScriptReply OutsideScripting::documentNamed(const std::string& name) {
    for (const Open& open : openDocuments())
        if (open.name == name) return ScriptReply::answer(Value(std::static_pointer_cast<Object>(open.document)));
    return failure("There is no document named '" + name + "'", kNoSuchObject);
}

ScriptReply OutsideScripting::makeDocument() {
    const auto before = openDocuments();
    Dispatcher::current().postAndWait([this] { commands_.application().createDocument(); });
    beginRequest();
    for (const Open& open : openDocuments()) {
        const bool old = std::any_of(before.begin(), before.end(),
                                     [&](const Open& known) { return known.document == open.document; });
        if (!old) return ScriptReply::answer(Value(std::static_pointer_cast<Object>(open.document)));
    }
    return failure("A new document could not be made");
}

ScriptReply OutsideScripting::deleteDocument(const std::string& path) {
    (void)path;
    return failure("You can close documents, but not delete them.");
}

// ---- elements -----------------------------------------------------------------------------

struct OutsideScripting::ElementSource {
    enum class Kind { Records, AllRecords, Albums };
    Kind kind = Kind::Records;
    std::shared_ptr<DocumentScripting> document;
    RecordStore* store = nullptr;
    GEDCOMModel* model = nullptr;
    std::shared_ptr<RecordsList> list;  // Records: the type's list, if any
    std::string type;
};

std::optional<ScriptReply> OutsideScripting::elementSource(const std::string& path, const std::string& key,
                                                           ElementSource& source) {
    source.document = documentAtPath(path, &source.store);
    if (!source.document || documentPath(source.document) != path) return noObject(path);
    const auto type = keyToType(key);
    if (!type) return failure("Unknown GEDCOMDocument key " + key + ".", kNoSuchObject);
    source.model = dynamic_cast<GEDCOMModel*>(source.store);
    if (!source.model) return noObject(path);
    source.type = *type;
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
                if (elements.list)
                    for (long i = 0;; ++i) {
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

ScriptReply OutsideScripting::elementAt(const std::string& path, const std::string& key, std::int64_t index) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    std::shared_ptr<Object> found;
    // The lists change on the main thread only; they are read there.
    Dispatcher::current().postAndWait([&] {
        if (index >= 0) {
            switch (elements.kind) {
                case ElementSource::Kind::Records:
                    if (elements.list) found = elements.list->recordWithIndex(static_cast<long>(index));
                    break;
                case ElementSource::Kind::AllRecords:
                    found = elements.model->recordsIndex().recordAtIndex(static_cast<long>(index));
                    break;
                case ElementSource::Kind::Albums:
                    found = elements.model->recordsIndex().userAlbumAtIndex(static_cast<long>(index));
                    break;
            }
        }
    });
    if (!found) return failure("Unknown record type " + key + " requested.", kNoSuchObject);
    return ScriptReply::answer(Value(found));
}

ScriptReply OutsideScripting::elementNamed(const std::string& path, const std::string& key, const std::string& name) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    std::shared_ptr<Object> found;
    // The lists change on the main thread only; they are read there.
    Dispatcher::current().postAndWait([&] {
        switch (elements.kind) {
            case ElementSource::Kind::Records:
                if (elements.list) found = elements.list->recordWithViewName(name);
                break;
            case ElementSource::Kind::AllRecords:
                found = elements.model->recordsIndex().recordWithViewName(name);
                break;
            case ElementSource::Kind::Albums:
                found = elements.model->recordsIndex().userAlbumNamed(name);
                break;
        }
    });
    if (!found) return failure("There is no element of " + key + " named '" + name + "'", kNoSuchObject);
    return ScriptReply::answer(Value(found));
}

ScriptReply OutsideScripting::elementWithID(const std::string& path, const std::string& key, const std::string& id) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    std::shared_ptr<Object> found;
    // The lists change on the main thread only; they are read there.
    Dispatcher::current().postAndWait([&] {
        switch (elements.kind) {
            case ElementSource::Kind::Records:
                if (elements.list) found = elements.list->recordWithID(withSigns(id));
                break;
            case ElementSource::Kind::AllRecords:
                found = elements.model->recordsIndex().recordWithID(withSigns(id));
                break;
            case ElementSource::Kind::Albums:
                found = elements.model->recordsIndex().userAlbumWithId(id);
                break;
        }
    });
    if (!found) return failure("There is no element of " + key + " with the ID '" + id + "'", kNoSuchObject);
    return ScriptReply::answer(Value(found));
}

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
        if (recordType.size() < 2 || recordType == "UNKNOWN")
            return failure(
                "Cannot create a custom GEDCOM record without specifying a valid custom type in the properties.");
        if (recordType.front() != '_') return failure("Custom GEDCOM record type must begin with an underscore ('_').");
    } else if (!elements.list) {
        return failure("Unknown record type " + key + " requested.", kNoSuchObject);
    }
    auto extra = optionalText(properties, recordType == "INDI" ? "sex" : "name", &refusal);
    if (!refusal.empty()) return failure(refusal, kWrongKind);
    auto record = elements.document->createRecordInIS(recordType, extra);
    if (!record) return failure("The record could not be made");
    return ScriptReply::answer(Value(std::static_pointer_cast<Object>(record)));
}

ScriptReply OutsideScripting::deleteAt(const std::string& path, const std::string& key, std::int64_t index) {
    ElementSource elements;
    if (auto refused = elementSource(path, key, elements)) return *refused;
    if (index < 0) return failure("Unknown record type " + key + " requested.", kNoSuchObject);
    if (elements.kind == ElementSource::Kind::Albums) {
        auto album = elements.model->recordsIndex().userAlbumAtIndex(static_cast<long>(index));
        if (!album) return failure("Unknown record type " + key + " requested.", kNoSuchObject);
        elements.document->ISDeleteAlbum(album);
        return ScriptReply::answer();
    }
    std::shared_ptr<GEDCOMRecord> record =
        elements.kind == ElementSource::Kind::AllRecords
            ? elements.model->recordsIndex().recordAtIndex(static_cast<long>(index))
            : (elements.list ? elements.list->recordWithIndex(static_cast<long>(index)) : nullptr);
    if (!record) return failure("Unknown record type " + key + " requested.", kNoSuchObject);
    Dispatcher::current().postAndWait([&] { elements.store->deleteRecord(record); });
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
    if (!album && !onto) return failure("Can't move or copy a record to a " + className(destination) + " object.");
    // Records of other documents are skipped like anything that is no
    // record: an album or a link never names a record its file lacks.
    std::vector<std::shared_ptr<GEDCOMRecord>> records;
    for (const Value& item : objects)
        if (auto record = item.objectAs<GEDCOMRecord>(); record && record->model() == store) records.push_back(record);
    if (album) {
        if (album->model() != store) return failure("Can't move or copy a record to an album of another document.");
        if (records.empty()) return ScriptReply::answer();
        editOnMainThread(*records.front(), "Add to Album", [&] {
            for (const auto& record : records) album->addRecordToAlbum(record);
        });
        return ScriptReply::answer();
    }
    if (onto->model() != store) return failure("Can't move or copy a record to a record of another document.");
    if (records.empty()) return failure("Can't move or copy any object provided to the command.");
    std::optional<std::string> refused;
    editOnMainThread(*onto, "Drop Record", [&] {
        for (const auto& record : records) {
            refused = record->finishMoveToTarget(onto);
            // A link the user chose to skip is no failure.
            if (refused && !refused->empty() && *refused != GEDCOMRecord::kSkip) return;
            refused.reset();
        }
    });
    if (refused) return failure(*refused);
    return ScriptReply::answer();
}

// ---- structures ---------------------------------------------------------------------------

std::shared_ptr<GEDCOMObject> OutsideScripting::nodeAt(const std::string& path) {
    auto node = std::dynamic_pointer_cast<GEDCOMObject>(objectAt(path));
    return node && node->theRecord() ? node : nullptr;
}

ScriptReply OutsideScripting::noStructures(const std::string& path) {
    auto object = objectAt(path);
    if (!object) return noObject(path);
    return failure("The " + className(object) + " has no structures", kNoSuchObject);
}

ScriptReply OutsideScripting::makeStructure(const std::string& path, const Dictionary& properties,
                                            std::int64_t index) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    std::string refusal;
    const auto tag = optionalText(properties, "name", &refusal);
    const auto contents = optionalText(properties, "contents", &refusal);
    if (!refusal.empty()) return failure(refusal, kWrongKind);
    if (!tag) {
        // The model's own refusal of a structure that was never named.
        if (auto refused = node->insertObjectInKlStructuresAtIndex(GEDCOMStructure::make(), 0))
            return failure(*refused);
    }
    // A blank or line break in a tag would write a line that reads back as
    // something else.
    if (!tag || !isTag(*tag)) return failure("The name of a structure must be one word of letters, digits or '_'");
    if (contents && contents->find_first_of("\r\n") != std::string::npos)
        return failure("The contents of a structure must be one line");
    auto structure = GEDCOMStructure::make(nullptr, node->glevel() + 1, *tag, contents.value_or(""));
    const Value position(index < 0 ? std::numeric_limits<std::int64_t>::max() : index);
    bool added = false;
    editOnMainThread(*node, kAddStructure, [&] {
        node->klis_insertObjectInKlStructures(Array{Value(structure), position});
        added = isChildOf(*node, structure.get());
    });
    if (!added) return failure("The structure could not be added to the " + className(node));
    return ScriptReply::answer(Value(structure));
}

ScriptReply OutsideScripting::deleteStructureAt(const std::string& path, std::int64_t index) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    if (index < 0) return ScriptReply::answer();
    editOnMainThread(*node, kDeleteStructure,
              [&] { node->removeObjectFromKlStructuresAtIndex(static_cast<std::size_t>(index)); });
    return ScriptReply::answer();
}

ScriptReply OutsideScripting::deleteObject(const std::string& path) {
    auto object = objectAt(path);
    if (auto structure = std::dynamic_pointer_cast<GEDCOMStructure>(object)) {
        BusSender sender;
        editOnMainThread(*structure, kDeleteStructure, [&] { structure->klis_removeObjectFromKlStructures(&sender); });
        if (sender.returned.toString() != "") return failure("The structure could not be deleted");
        return ScriptReply::answer();
    }
    if (auto record = std::dynamic_pointer_cast<GEDCOMRecord>(object)) {
        RecordStore* store = record->model();
        if (!store) return noObject(path);
        std::optional<std::string> refused;
        Dispatcher::current().postAndWait([&] {
            refused = record->canBeDeleted(0);
            if (!refused) store->deleteRecord(record);
        });
        if (refused) return failure("Error deleting a record - " + *refused);
        return ScriptReply::answer();
    }
    if (!object) return noObject(path);
    return failure("The " + className(object) + " cannot be deleted this way");
}

ScriptReply OutsideScripting::moveStructure(const std::string& path, const std::string& structure,
                                            const std::string& before) {
    return placeStructure(path, structure, before, false);
}

ScriptReply OutsideScripting::copyStructure(const std::string& path, const std::string& structure,
                                            const std::string& before) {
    return placeStructure(path, structure, before, true);
}

ScriptReply OutsideScripting::placeStructure(const std::string& path, const std::string& structurePath,
                                             const std::string& beforePath, bool copy) {
    auto node = nodeAt(path);
    if (!node) return noStructures(path);
    auto object = objectAt(structurePath);
    if (!object) return noObject(structurePath);
    auto structure = std::dynamic_pointer_cast<GEDCOMStructure>(object);
    if (!structure) return failure("The " + className(object) + " to move or copy is not a structure", kWrongKind);
    std::shared_ptr<GEDCOMObject> before;
    if (beforePath != kNothing) {
        auto found = objectAt(beforePath);
        if (!found) return noObject(beforePath);
        before = std::dynamic_pointer_cast<GEDCOMObject>(found);
        if (!before || !isChildOf(*node, before.get()))
            return failure("The structure to move or copy before is not a child of the " + className(node));
    }
    GEDCOMRecord* from = structure->theRecord();
    auto parent = from ? from->findParentOfStructure(structure.get()) : nullptr;
    if (!parent) return failure("The structure is no longer in a record");
    // A link copied or moved into another database would name a record
    // that is not there.
    if (from->model() != node->theRecord()->model())
        return failure("Structures can only be moved or copied within their own document");
    if (!copy && isWithin(*structure, node.get())) return failure("A structure cannot be moved into itself");

    // Moved before itself: already in place.
    if (!copy && before == structure) return ScriptReply::answer();
    const StructureRef placed = copy ? structure->structCopyForRecord(nullptr) : StructureRef(structure);
    bool moved = true;
    editOnMainThread(*node, copy ? kCopyStructure : kMoveStructure, [&] {
        // The user may have changed the record since the checks above: a
        // line that left its place meanwhile is not inserted a second time.
        if (!copy && from->findParentOfStructure(structure.get()) != parent) {
            moved = false;
            return;
        }
        if (!copy && parent == node) {
            Array arguments{Value(structure)};
            if (before) arguments.emplace_back(before);
            node->klis_moveObjectInKlStructures(arguments);
            return;
        }
        if (!copy) {
            from->removeStructure(structure, parent.get(), nullptr);
            from->setChangeDate();
        }
        const std::int64_t at = before ? static_cast<std::int64_t>(node->indexOfStructure(before.get()))
                                       : std::numeric_limits<std::int64_t>::max();
        node->klis_insertObjectInKlStructures(Array{Value(placed), Value(at)});
    });
    if (!moved) return failure("The structure is no longer in a record");
    if (!copy) return ScriptReply::answer();
    return ScriptReply::answer(Value(placed));
}

// ---- an album's records -------------------------------------------------------------------

namespace {

// What an album lookup found, read on the main thread where albums change.
template <class Find>
ScriptReply foundInAlbum(const std::shared_ptr<RecordsList>& album, Find&& find, const std::string& what) {
    std::shared_ptr<GEDCOMRecord> record;
    Dispatcher::current().postAndWait([&] { record = find(*album); });
    if (!record)
        return ScriptReply::failure("There is no record " + what + " in the album", ScriptReply::kNoSuchObject);
    return ScriptReply::answer(Value(std::static_pointer_cast<Object>(record)));
}

}  // namespace

ScriptReply OutsideScripting::notAnAlbum(const std::string& path) {
    auto object = objectAt(path);
    if (!object) return noObject(path);
    return failure("The " + className(object) + " is not an album", kNoSuchObject);
}

ScriptReply OutsideScripting::albumRecordAt(const std::string& path, std::int64_t index) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    return foundInAlbum(
        album, [&](RecordsList& list) { return index < 0 ? nullptr : list.recordWithIndex(static_cast<long>(index)); },
        "at index " + std::to_string(index));
}

ScriptReply OutsideScripting::albumRecordNamed(const std::string& path, const std::string& name) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    return foundInAlbum(
        album, [&](RecordsList& list) { return list.recordWithViewName(name); }, "named '" + name + "'");
}

ScriptReply OutsideScripting::albumRecordWithID(const std::string& path, const std::string& id) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    return foundInAlbum(
        album, [&](RecordsList& list) { return list.recordWithIDIncludingAlbums(withSigns(id)); },
        "with the ID '" + id + "'");
}

ScriptReply OutsideScripting::albumAdd(const std::string& path, const Array& records) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    const std::string document = documentPathOfStore(album->model());
    if (document.empty()) return noObject(path);
    return move(document, records, path);
}

ScriptReply OutsideScripting::albumDeleteAt(const std::string& path, std::int64_t index) {
    auto album = std::dynamic_pointer_cast<RecordsList>(objectAt(path));
    if (!album) return notAnAlbum(path);
    if (index < 0) return ScriptReply::answer();
    std::shared_ptr<GEDCOMRecord> record;
    Dispatcher::current().postAndWait([&] { record = album->recordWithIndex(static_cast<long>(index)); });
    if (!record) return ScriptReply::answer();
    editOnMainThread(*record, "Remove from Album", [&] { album->removeRecordFromAlbum(record); });
    return ScriptReply::answer();
}

// ---- a family's spouses -------------------------------------------------------------------

bool OutsideScripting::isSpouseProperty(const std::string& key) { return key == "husbandRec" || key == "wifeRec"; }

}  // namespace kl
