#include "scripting/OutsideScripting.h"

#include <algorithm>
#include <cstdio>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/MainThread.h"
#include "foundation/Numbers.h"
#include "index/DocumentScripting.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/ISScripting.h"
#include "model/RecordStore.h"
#include "script/ISNoneType.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/DocumentsApplication.h"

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
        return onMain([&] { return node->handleScriptCommand(name, arguments); });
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
    if (name == "handleExportGEDCOMFileScriptCommand") {
        const auto path = optionalText(arguments, "gedFileName", &refusal);
        if (!refusal.empty()) return failure(refusal, kWrongKind);
        if (!path || path->empty()) return failure("The export needs a file name ('gedFileName')");
        std::string losses;
        if (!document.exportFinally(*path, &losses)) return failure("The GEDCOM file could not be written to " + *path);
        return ScriptReply::answer(Value(losses));
    }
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
    if (name != "handlePrintScriptCommand" && ApplicationScripting::isCommand(name))
        return applicationCommand(name, arguments);
    return failure("The command '" + name + "' is not understood by the document", kNoSuchObject);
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
    if (!album) return failure("Can't move or copy a record to a " + className(destination) + " object.");
    Dispatcher::current().postAndWait([&] {
        for (const Value& item : objects) {
            auto record = item.objectAs<GEDCOMRecord>();
            if (!record || record->model() != store) continue;
            album->addRecordToAlbum(record);
        }
    });
    return ScriptReply::answer();
}

}  // namespace kl
