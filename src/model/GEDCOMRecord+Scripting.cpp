// The scripting surface of a record: its attribute keys and setters for
// internal scripts, its script properties, and the commands a script sends
// to a record (sorting, report prose, merging, replacing its data, drops).
// Setters that change the tree run on the main thread while the script's
// thread waits; the context slot alone is stored on the script's thread.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

#include "foundation/HTMLText.h"
#include "foundation/MainThread.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordScriptHost.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ScriptValueChecks.h"
#include "model/wex.h"

namespace kl {

namespace {

// The context values of all records, by record: a script thread sets them
// while the main thread may read or destroy records.
struct ContextSlots {
    // Guards values. The count may be read without it, but is written only while it is held.
    std::mutex mutex;
    // The key is a bare address and does not keep the record alive. An entry has to go before its
    // record does, or a later record at the same address would find it.
    std::unordered_map<const GEDCOMRecord*, Value> values;
    // Mirrors values.size(), so that reads and clearing calls can skip the lock while no record
    // has a context value.
    std::atomic<std::size_t> count{0};
};

ContextSlots& contextSlots() {
    static ContextSlots* slots = new ContextSlots;  // outlives records destroyed at exit
    return *slots;
}

using RecordGetter = std::string (*)(GEDCOMRecord&);

// Attributes answered with plain text, built once at first use. klis_getAttribute looks here
// first, so a name in this table hides the same name in nodeAttribute.
const std::map<std::string, RecordGetter, std::less<>>& recordGetters() {
    static const std::map<std::string, RecordGetter, std::less<>> table{
        {"name", [](GEDCOMRecord& r) { return r.viewName(); }},
        {"alternateName", [](GEDCOMRecord& r) { return r.altViewName(); }},
        {"id", [](GEDCOMRecord& r) { return r.grecordID(); }},
        {"recordType", [](GEDCOMRecord& r) { return r.recordType(); }},
        {"connected", [](GEDCOMRecord& r) { return std::string(r.isConnected() ? "true" : "false"); }},
        {"contextInfo", [](GEDCOMRecord& r) { return r.asContextInfo().toString(); }},
        {"restriction", [](GEDCOMRecord& r) { return r.resnString(); }},
        {"ipnName", [](GEDCOMRecord& r) { return r.ipnName(); }},
        {"ipnSearch", [](GEDCOMRecord& r) { return r.ipnSearch(); }},
    };
    return table;
}

struct SortCode {
    const char* code;
    int kind;
};

constexpr SortCode kSortCodes[] = {
    {"skCH", SortChildren}, {"skSP", SortSpouseFamilies}, {"skEV", SortEvents}, {"skMM", SortMultimediaLinks}};

// A missing argument and a null one both give the fallback; an empty text is passed on as it is.
std::string textArgument(const Dictionary& arguments, std::string_view key, std::string fallback = {}) {
    const Value* value = arguments.get(key);
    return value && !value->isNull() ? value->toString() : fallback;
}

// The bytes of the line end at `at`: CR LF, CR, LF, NEL, LS or PS.
std::size_t lineEndLength(std::string_view text, std::size_t at) {
    // The clamp keeps substr from throwing when the position lies past the end; the view is then
    // empty and the answer 0.
    const std::string_view end = text.substr(std::min(at, text.size()));
    // The pair is tested before the single CR; otherwise CR LF would count as one byte and the LF
    // would stay at the head of what follows.
    if (end.starts_with("\r\n")) return 2;
    if (end.starts_with("\r") || end.starts_with("\n")) return 1;
    if (end.starts_with("\xC2\x85")) return 2;
    if (end.starts_with("\xE2\x80\xA8") || end.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

}  // namespace

// ---- the context slot

Value GEDCOMRecord::contextInfo() const {
    ContextSlots& slots = contextSlots();
    // With no value stored anywhere, the answer is null without taking the lock.
    if (slots.count.load(std::memory_order_acquire) == 0) return Value();
    std::lock_guard lock(slots.mutex);
    auto it = slots.values.find(this);
    // The value is copied while the lock is held, so the caller's copy stays valid if another
    // thread replaces or erases the entry.
    return it == slots.values.end() ? Value() : it->second;
}

// A null value erases the record's entry, and another value adds or replaces it. Nulls are
// therefore not stored, and contextInfo reads a missing entry as null.
void GEDCOMRecord::setContextInfo(Value info) {
    ContextSlots& slots = contextSlots();
    if (info.isNull() && slots.count.load(std::memory_order_acquire) == 0) return;
    // Declared ahead of the locked block, so it is destroyed after the guard; releasing it inside
    // could lead back to this mutex, which one thread cannot lock twice.
    Value old;  // released outside the lock: it may hold a record
    {
        std::lock_guard lock(slots.mutex);
        auto it = slots.values.find(this);
        if (info.isNull()) {
            if (it == slots.values.end()) return;
            old = std::move(it->second);
            slots.values.erase(it);
        } else if (it != slots.values.end()) {
            old = std::exchange(it->second, std::move(info));
        } else {
            slots.values.emplace(this, std::move(info));
        }
        // Stored before the lock is given up, so two writers cannot leave a count that disagrees
        // with the map. The release order pairs with the acquire loads above.
        slots.count.store(slots.values.size(), std::memory_order_release);
    }
}

// Scripts see an unset context as empty text instead of null; setAsContextInfo turns empty text
// back into no value.
Value GEDCOMRecord::asContextInfo() const {
    Value info = contextInfo();
    return info.isNull() ? Value("") : info;
}

void GEDCOMRecord::setAsContextInfo(Value info) {
    const std::string* text = info.string();
    // The text pointer leads into info, so its emptiness is tested before info is moved from.
    // Empty text clears the slot and does not occupy an entry.
    setContextInfo(text && text->empty() ? Value() : std::move(info));
}

// ---- attributes

std::optional<std::string> GEDCOMRecord::klis_getAttribute(const std::string& name, ISInterpreter*) {
    auto it = recordGetters().find(name);
    if (it != recordGetters().end()) return it->second(*this);
    return nodeAttribute(name);
}

// True means the attribute was dealt with, even if the value was refused and the error went to the
// sender. False means an unknown name, a keywords value that is no list, or refused GEDCOM data
// with no sender to tell.
bool GEDCOMRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    if (name == "contextInfo") {
        setAsContextInfo(Value(value));
        return true;
    }
    // Keeps the record alive while this thread waits for the main thread to run the setter.
    auto self = holdRecord();
    if (name == "name") {
        // A record's name is a one-line field of its window.
        if (auto refusal = script_values::checkOneLine(value)) {
            if (sender) sender->returnError(*refusal);
            return true;
        }
        Dispatcher::current().postAndWait([self, value] { self->setViewName(value); });
        return true;
    }
    if (name == "gedcom") {
        std::optional<std::string> refusal;
        // The refusal is captured by reference, which works only because postAndWait returns after
        // the block has run; a post without waiting would write to a dead local.
        Dispatcher::current().postAndWait([self, value, &refusal] { refusal = self->setGedcomString(value); });
        if (refusal && sender) sender->returnError(*refusal);
        // With a sender the error has already been delivered, so the attribute counts as handled.
        // Without one, false is the only sign of the refusal.
        return !refusal || sender;
    }
    if (name == "keywords") {
        // The value is a reference that only the interpreter can resolve to an object. No sender,
        // no such object, or an object that is not a list all end in false, with the keywords
        // untouched.
        auto list = sender ? std::dynamic_pointer_cast<ISScripting>(sender->scriptObject(value)) : nullptr;
        auto items = list ? list->klis_listItems() : std::nullopt;
        if (!items) return false;
        Dispatcher::current().postAndWait([self, &items] { self->setKeywords(*items); });
        return true;
    }
    return false;
}

std::shared_ptr<Object> GEDCOMRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    if (name == "keywords") {
        Array words;
        for (auto& word : keywords()) words.emplace_back(std::move(word));
        return listValue(sender, std::move(words));
    }
    // The IDs of the records that link here (a place's citing events are
    // found as they stand).
    if (name == "crossRefIDs") {
        Array ids;
        for (const auto& id : crossRefsOnTheFly()) ids.emplace_back(id);
        return listValue(sender, std::move(ids));
    }
    return nodeObjectAttribute(name, sender);
}

// IDs the store does not know are skipped, so the list may be shorter than the IDs given; the
// order of the rest is kept. A record outside a store gives an empty list.
std::shared_ptr<Object> GEDCOMRecord::recordsListValue(ISInterpreter* sender, std::vector<std::string> ids) const {
    Array records;
    if (RecordStore* store = model())
        for (const std::string& id : ids)
            if (auto record = store->recordWithID(id, std::string()))
                records.emplace_back(std::static_pointer_cast<Object>(std::move(record)));
    return listValue(sender, std::move(records));
}

std::string GEDCOMRecord::scriptClassName() const { return GEDCOMObject::scriptClassName(); }

std::optional<ScriptSpecifier> GEDCOMRecord::objectSpecifier() {
    // A specifier names the record by its ID within a store, so a record outside one has none.
    if (!model()) return std::nullopt;
    return ScriptSpecifier{nullptr, scriptRecordType().value_or("gedcomRecords"), 0, grecordID()};
}

// ---- properties that only a record still outside a store may change

std::optional<std::string> GEDCOMRecord::setReadRecordID(const std::string& recordID) {
    // The returned text is the error and an empty optional means success. Once in a store the
    // record is found by its ID, so a plain change here would leave the two out of step.
    if (model()) return std::string("You can only set a record ID using 'with properties' when making a new record");
    setGrecordID(recordID);
    return std::nullopt;
}

std::optional<std::string> GEDCOMRecord::setReadRecordType(const std::string& type) {
    if (model()) return std::string("You can only set record type using 'with properties' when making a new record");
    setRecordType(type);
    return std::nullopt;
}

// ---- replacing the data

std::optional<std::string> GEDCOMRecord::setGedcomString(const std::string& text) {
    bool more = false;
    const std::string firstLine = wex::getFirstLine(text, &more);
    // The first line is replaced below, so a text of one line would bring no data at all.
    if (!more) return std::string("The GEDCOM data for a record has only a single line");
    if (wex::getFirstWord(text) != "0") return std::string("The GEDCOM data for a record does not begin in '0'");
    // Skips the first line with its line end, whatever its kind. For "0 @I1@ INDI", LF, "1 SEX M"
    // that is 11 + 1 = 12, the index of the second line.
    const std::size_t rest = firstLine.size() + lineEndLength(text, firstLine.size());
    // The record's own structureLine() takes the place of the first line given, so an ID or type
    // written there has no effect.
    std::string gedcom = structureLine() + text.substr(std::min(rest, text.size()));
    // The waiting setter dies with the record, so it must not own it.
    if (deferUntilInstalled([this, text] { setGedcomString(text); })) return std::nullopt;
    RecordScriptHost* host = scriptHost();
    if (!host) return std::string("The record's data cannot be changed outside an open document");
    host->changeRecordData(holdRecord(), gedcom, false);
    // Stamped after the data is handed over, because text that replaces the record's lines would
    // also replace a date set earlier.
    setChangeDate();
    return std::nullopt;
}

// ---- commands

ScriptReply GEDCOMRecord::handleScriptCommand(const std::string& command, const Dictionary& arguments) {
    using Handler = ScriptReply (GEDCOMRecord::*)(const Dictionary&);
    // Commands a record answers itself, mapped to member functions and built once; a name not
    // listed goes on to GEDCOMObject.
    static const std::map<std::string, Handler, std::less<>> handlers{
        {"scriptShowBrowser", &GEDCOMRecord::scriptShowBrowser},
        {"scriptShowBrowserPane", &GEDCOMRecord::scriptShowBrowserPane},
        {"handleSortRecordDataScriptCommand", &GEDCOMRecord::handleSortRecordDataScriptCommand},
        {"handleCanLinkToScriptCommand", &GEDCOMRecord::handleCanLinkToScriptCommand},
        {"handleReportDescriptionScriptCommand", &GEDCOMRecord::handleReportDescriptionScriptCommand},
        {"handleMergeRecordsScriptCommand", &GEDCOMRecord::handleMergeRecordsScriptCommand},
    };
    auto it = handlers.find(command);
    if (it != handlers.end()) return (this->*(it->second))(arguments);
    return GEDCOMObject::handleScriptCommand(command, arguments);
}

ScriptReply GEDCOMRecord::scriptShowBrowser(const Dictionary&) {
    RecordScriptHost* host = scriptHost();
    if (!host) return ScriptReply::failure("The record is not in an open document");
    host->showRecordBrowserAside(Value(holdRecord()));
    return ScriptReply::answer();
}

ScriptReply GEDCOMRecord::scriptShowBrowserPane(const Dictionary& arguments) {
    RecordScriptHost* host = scriptHost();
    if (!host) return ScriptReply::failure("The record is not in an open document");
    // A missing or null pane opens the browser just as scriptShowBrowser does. Otherwise the host
    // gets an array of the record and the pane's text.
    const Value* pane = arguments.get("withID");
    if (pane && !pane->isNull())
        host->showRecordBrowserAside(Value(Array{Value(holdRecord()), Value(pane->toString())}));
    else
        host->showRecordBrowserAside(Value(holdRecord()));
    return ScriptReply::answer();
}

ScriptReply GEDCOMRecord::handleSortRecordDataScriptCommand(const Dictionary& arguments) {
    const std::string code = textArgument(arguments, "targetData");
    // A code is also accepted with its characters in reverse, as a four-character code reads when
    // its byte order is swapped: "HCks" sorts children like "skCH". A code that matches neither
    // way sorts nothing, and the command still answers normally.
    const std::string reversed(code.rbegin(), code.rend());
    for (const SortCode& entry : kSortCodes)
        if (code == entry.code || reversed == entry.code) {
            sortEntry(entry.kind, true);
            break;
        }
    return ScriptReply::answer();
}

ScriptReply GEDCOMRecord::handleCanLinkToScriptCommand(const Dictionary& arguments) {
    return ScriptReply::answer(Value(canLinkTo(textArgument(arguments, "recordType", "****"))));
}

// Keywords must match exactly, case included; no match gives an empty optional, which the report
// command turns into a failure.
std::optional<std::uint32_t> GEDCOMRecord::reportOptionBit(std::string_view name) {
    for (const ReportOptionKeyword& option : kReportOptionKeywords)
        if (name == option.keyword) return option.bit;
    return std::nullopt;
}

ScriptReply GEDCOMRecord::handleReportDescriptionScriptCommand(const Dictionary& arguments) {
    // The bits of all named options are combined. One unknown name fails the whole command before
    // any description is made, while a missing or non-list argument leaves the options at 0.
    std::uint32_t options = 0;
    const Value* names = arguments.get("outputOptions");
    if (names && names->array())
        for (const Value& name : *names->array()) {
            const std::string text = name.toString();
            auto bit = reportOptionBit(text);
            if (!bit) return ScriptReply::failure("Invalid option '" + text + "' was used for an individual's description");
            options |= *bit;
        }
    return ScriptReply::answer(reportDescription(options));
}

ScriptReply GEDCOMRecord::handleMergeRecordsScriptCommand(const Dictionary& arguments) {
    const Value* given = arguments.get("otherRecord");
    std::shared_ptr<Object> other;
    // The other record may be given as an ID or as an object. An ID is looked up among records of
    // this record's type, and a record outside a store finds none.
    if (given && given->string()) {
        auto found = model() ? model()->recordWithID(*given->string(), recordType()) : nullptr;
        if (!found) return ScriptReply::failure("Could not find the other record of the same type using the provided id.");
        other = std::move(found);
    } else if (given) {
        other = given->object();
    }
    auto otherRecord = std::dynamic_pointer_cast<GEDCOMRecord>(other);
    if (otherRecord.get() == this) return ScriptReply::failure("Records cannot merge with themselves.");
    // The cast gives null for a missing argument and for an object that is no record, so both end
    // here. This must come before the typeid test, which needs a real object.
    if (!otherRecord) return ScriptReply::failure("Records can only be merged with other records of the same type.");
    const GEDCOMRecord& otherKind = *otherRecord;
    // Compares the actual classes of the two objects, so a record of a derived class does not
    // merge with one of its base class.
    if (typeid(otherKind) != typeid(*this))
        return ScriptReply::failure("Records can only be merged with other records of the same type.");
    // Tested ahead of forceit, so forcing does not get past a lock; it only skips the canMergeWith
    // test.
    if (isLocked() || otherRecord->isLocked())
        return ScriptReply::failure("One (or both) of the records is locked and therefore they cannot be merged.");
    const Value* force = arguments.get("forceit");
    if (!(force && force->toBool()) && !canMergeWith(*otherRecord))
        return ScriptReply::failure(
            "The target record cannot merge with suggested record because of certain conflicting data.");
    RecordScriptHost* host = scriptHost();
    if (!host) return ScriptReply::failure("The records cannot be merged outside an open document.");
    prepareToMergeWith(*otherRecord);
    // The host does the merging, with this record passed under "mergeRecord". A text in return is
    // the reason for a refusal and becomes the script's failure message.
    if (auto refused = host->mergeRecordsNow(
            otherRecord, Dictionary{{"mergeRecord", Value(holdRecord())}, {"noBrowser", Value("NO")}}))
        return ScriptReply::failure(*refused);
    return ScriptReply::answer();
}

// ---- drops and report text

std::optional<std::string> GEDCOMRecord::finishMoveToTarget(const std::shared_ptr<GEDCOMRecord>& target) {
    // The target must exist, accept links to this type and respond to the matching drop, tested in
    // that order so a null target is not called. What drop returns is passed on, so a refusal
    // there reaches the caller.
    if (target && target->canLinkTo(recordType()) && target->respondsToDrop(dropOperationName(recordType())))
        return target->drop(holdRecord());
    return "Can't move or copy a " + recordType() + " record to a " + (target ? target->recordType() : "") +
           " record.";
}

// Text of several lines becomes one, joined by "; ", so "a" and "b" on two lines give "a; b".
std::string GEDCOMRecord::formatForReport(const std::string& text, bool forHtml) {
    if (text.empty()) return text;
    std::string joined;
    if (wex::isOneLine(text)) {
        joined = text;
    } else {
        for (const auto& line : wex::linesToArray(text)) {
            if (!joined.empty()) joined += "; ";
            joined += line;
        }
    }
    if (!forHtml) return joined;
    // Escaped once, after joining, so the result can go into HTML as it is and must not be escaped
    // again.
    return escapeHTML(joined);
}

// Each CR is replaced by one LF, so the length stays the same and a CR LF pair becomes two line
// ends.
std::string GEDCOMRecord::removeReturns(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), '\r', '\n');
    return out;
}

}  // namespace kl
