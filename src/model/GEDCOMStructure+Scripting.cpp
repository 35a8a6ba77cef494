// The scripting surface of a structure: its event texts and value setters
// for internal scripts, and its neighbours, place record and bounds as
// script objects. Setters change the tree on the main thread while the
// script's thread waits.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "dates/DateBridge.h"
#include "foundation/MainThread.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/RecordScriptHost.h"
#include "model/RecordStore.h"
#include "model/ScriptValueChecks.h"
#include "foundation/Numbers.h"

namespace kl {

namespace {

using StructureGetter = std::string (*)(GEDCOMStructure&);

// The captureless lambdas convert to plain function pointers, so the table holds no state and is
// built once, on the first call. A getter answers text even for numbers: the two SDN values go
// through std::to_string. The transparent std::less<> allows lookups by other string types without
// building a key.
const std::map<std::string, StructureGetter, std::less<>>& structureGetters() {
    static const std::map<std::string, StructureGetter, std::less<>> table{
        {"class", [](GEDCOMStructure&) { return std::string("structure"); }},
        {"name", [](GEDCOMStructure& s) { return s.gtag(); }},
        {"contents", [](GEDCOMStructure& s) { return std::string(s.contents()); }},
        {"eventDate", [](GEDCOMStructure& s) { return s.eventDate(); }},
        {"eventYear", [](GEDCOMStructure& s) { return s.eventYear(); }},
        {"eventDateUser", [](GEDCOMStructure& s) { return s.subordinateDate(); }},
        {"eventDatePlace", [](GEDCOMStructure& s) { return s.eventDatePlace(); }},
        {"eventDateUserPlace", [](GEDCOMStructure& s) { return s.eventDateUserPlace(); }},
        {"eventCountry", [](GEDCOMStructure& s) { return s.eventCountry(); }},
        {"eventYearCountry", [](GEDCOMStructure& s) { return s.eventYearCountry(); }},
        {"eventPlace", [](GEDCOMStructure& s) { return s.eventPlace(); }},
        {"eventPlacePlusAddress", [](GEDCOMStructure& s) { return s.eventPlaceWithAddress(); }},
        {"eventSDN", [](GEDCOMStructure& s) { return std::to_string(s.eventSDN()); }},
        {"eventSDNMax", [](GEDCOMStructure& s) { return std::to_string(s.eventSDNMax()); }},
        {"memo", [](GEDCOMStructure& s) { return s.quickMemo(); }},
    };
    return table;
}

using StructureSetter = std::optional<std::string> (*)(GEDCOMStructure&, const std::string&);

// Whether the place texts of the line's event are cited by place records:
// the events of individuals and families, as the record windows offer a
// place field for them.
bool citesPlaces(const GEDCOMStructure& event) {
    // A line outside a record has no record to ask, hence the null test before the type. The level
    // must be exactly 1: a line nested deeper in an INDI or FAM record does not count, and its
    // place is changed as plain text.
    const GEDCOMRecord* record = event.theRecord();
    return record && event.glevel() == 1 && (record->recordType() == "INDI" || record->recordType() == "FAM");
}

// Answers nullopt once the place is set, or the text that says why it was refused; a refused
// one-line check leaves the event untouched.
std::optional<std::string> changeEventPlace(GEDCOMStructure& event, const std::string& place) {
    auto change = [&](const std::string& text) { event.setEventPlace(text); };
    if (!citesPlaces(event)) {
        if (auto refused = script_values::checkOneLine(place)) return refused;
        change(place);
        return std::nullopt;
    }
    // The event's present place goes along with the new one, so it has to be read here, before the
    // change callback overwrites it.
    return script_values::changePlaceText(*event.theRecord(), event.eventPlace(), place, change);
}

// Values are checked as the record windows check what is typed.
std::optional<std::string> changeContents(GEDCOMStructure& line, const std::string& value) {
    // The check works on a copy, and it is this copy, not the script's own value, that is stored
    // afterwards.
    std::string contents = value;
    if (auto refused = script_values::checkLineContents(line, contents)) return refused;
    // Only a PLAC line looks up its parent. The cast gives null when there is no parent or the
    // parent is not itself a structure, and the line is then set like any other.
    auto parent = line.gtag() == "PLAC" ? line.parentStructure() : nullptr;
    auto event = std::dynamic_pointer_cast<GEDCOMStructure>(parent);
    // Only the first PLAC below an event is the event's place, so writing its contents takes the
    // same route as setting the place on the event. A second PLAC below the same event is set as
    // plain contents.
    if (event && citesPlaces(*event) && event->firstChildWithTag("PLAC").get() == &line)
        return changeEventPlace(*event, contents);
    line.setContents(contents);
    return std::nullopt;
}

std::optional<std::string> changeTag(GEDCOMStructure& line, const std::string& tag) {
    if (auto refused = script_values::checkTag(tag)) return refused;
    line.setReadTag(tag);
    return std::nullopt;
}

// "evenPlace" is the key scripts have always used to set the place;
// "eventPlace" only reads.
const std::map<std::string, StructureSetter, std::less<>>& structureSetters() {
    // Every setter keeps one contract: nullopt means the value was taken, a string is the refusal
    // that klis_setAttribute reports to the script.
    static const std::map<std::string, StructureSetter, std::less<>> table{
        {"contents", &changeContents},
        {"eventDate",
         [](GEDCOMStructure& s, const std::string& v) -> std::optional<std::string> {
             std::string date = v;
             if (auto refused = script_values::checkDate(date)) return refused;
             s.setEventDate(date);
             return std::nullopt;
         }},
        {"evenPlace", &changeEventPlace},
        {"memo",
         [](GEDCOMStructure& s, const std::string& v) -> std::optional<std::string> {
             s.setQuickMemo(v);
             return std::nullopt;
         }},
        {"name", &changeTag},
    };
    return table;
}

// The separator appears only between two texts: "1822" and "France" give "1822, France", "1822"
// and an empty text give "1822", and two empty texts give an empty one.
std::string joinPresent(const std::string& first, const std::string& second) {
    if (!first.empty() && !second.empty()) return first + ", " + second;
    return first.empty() ? second : first;
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view kWhite = " \t\r\n";
    const auto first = text.find_first_not_of(kWhite);
    // Text made only of blanks must leave here, as substr throws when its start is npos.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kWhite) - first + 1));
}

std::string formatG(double number) { return formatGeneral(number, 6); }

}  // namespace

// ---- event texts

std::string GEDCOMStructure::eventYear() {
    const std::string date = eventDate();
    return date.empty() ? std::string() : yearFromDate(date);
}

std::string GEDCOMStructure::eventDatePlace() { return joinPresent(eventDate(), eventPlace()); }

std::string GEDCOMStructure::eventDateUserPlace() { return joinPresent(subordinateDate(), eventPlace()); }

std::string GEDCOMStructure::eventCountry() {
    const std::string place = eventPlace();
    const auto comma = place.rfind(',');
    // The country is what follows the last comma: "Lyon, Rhone, France" gives "France". Without a
    // comma the whole place counts, and a place ending in a comma gives an empty text. The views
    // point into the local string, which is sound because trimmed returns a copy.
    return trimmed(comma == std::string::npos ? std::string_view(place) : std::string_view(place).substr(comma + 1));
}

std::string GEDCOMStructure::eventYearCountry() { return joinPresent(eventYear(), eventCountry()); }

// ---- attributes

std::optional<std::string> GEDCOMStructure::klis_getAttribute(const std::string& name, ISInterpreter*) {
    // The table is asked first, so its names win over those nodeAttribute knows.
    auto it = structureGetters().find(name);
    if (it != structureGetters().end()) return it->second(*this);
    return nodeAttribute(name);
}

bool GEDCOMStructure::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    auto it = structureSetters().find(name);
    // Unlike reading, writing has no fallback: a name without a setter, such as "eventPlace",
    // answers false and changes nothing.
    if (it == structureSetters().end()) return false;
    // The script that addresses this structure holds it through the wait;
    // one not yet in a record's tree has no pointer of its own to find.
    GEDCOMStructure* self = this;
    std::optional<std::string> refusal;
    // The task holds references to this call's value and refusal, so the call has to block until
    // the setter has run; posting without waiting would leave them dangling.
    Dispatcher::current().postAndWait([self, setter = it->second, &value, &refusal] { refusal = setter(*self, value); });
    // A refused value is the script's error.
    if (refusal && sender) sender->returnError(*refusal);
    // True says that the name has a setter, not that the value was accepted.
    return true;
}

std::shared_ptr<Object> GEDCOMStructure::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    using Neighbour = std::shared_ptr<GEDCOMObject> (*)(const GEDCOMStructure&);
    // The lambdas for the next and previous line spell out their return type because a function
    // pointer needs an exact match, and their own result is a pointer to a more derived type.
    static const std::map<std::string, Neighbour, std::less<>> neighbours{
        {"parentStructure", [](const GEDCOMStructure& s) { return s.parentStructure(); }},
        {"nextStructure", [](const GEDCOMStructure& s) -> std::shared_ptr<GEDCOMObject> { return s.nextStructure(); }},
        {"prevStructure", [](const GEDCOMStructure& s) -> std::shared_ptr<GEDCOMObject> { return s.prevStructure(); }},
    };
    if (auto it = neighbours.find(name); it != neighbours.end()) {
        auto found = it->second(*this);
        // A missing neighbour, such as the one before a first line, reaches the script as the none
        // value instead of a null pointer.
        return found ? std::shared_ptr<Object>(std::move(found)) : noneValue(sender);
    }
    if (name == "placeRecord" || name == "eventLonLatBounds") {
        std::shared_ptr<Object> place;
        const std::string placeName = eventPlace();
        RecordStore* store = record() ? record()->model() : nullptr;
        // The place stays null when the event names none, when the line has no store, or when no
        // record is found for the name; both attributes below cope with that.
        if (!placeName.empty() && store)
            if (auto id = store->placeRecordIDForName(placeName)) place = store->recordWithID(*id, "_PLC");
        if (name == "placeRecord") return place ? place : noneValue(sender);
        // The cast is unchecked but sound: place is either null or came from recordWithID, which
        // yields records.
        return lonLatBounds(std::static_pointer_cast<GEDCOMRecord>(place), sender);
    }
    return nodeObjectAttribute(name, sender);
}

std::shared_ptr<Object> GEDCOMStructure::lonLatBounds(const std::shared_ptr<GEDCOMRecord>& place,
                                                      ISInterpreter* sender) {
    // The line's own _GPS comes first, then the bounds of the place record, then the none value.
    // Without a script host, or when the host cannot turn the _GPS text into a rectangle, the
    // place record is tried.
    RecordScriptHost* host = scriptHost();
    if (auto gps = firstChildWithTag("_GPS"); gps && host)
        if (auto rect = host->boundsToRect(std::string(gps->contents()))) {
            Array texts;
            for (double number : *rect) texts.emplace_back(formatG(number));
            return listValue(sender, std::move(texts));
        }
    if (place)
        if (auto bounds = place->klis_getObjectAttribute("lonLatBounds", sender)) return bounds;
    return noneValue(sender);
}

std::optional<ScriptSpecifier> GEDCOMStructure::objectSpecifier() {
    // The parent is looked up through the record, so a line without a record has no specifier.
    auto parent = record() ? record()->parentOfStructure(this) : nullptr;
    if (!parent) return std::nullopt;
    // The specifier names the line by its position among its parent's children, so it fits the
    // tree as it stands now; adding or removing an earlier sibling shifts that position.
    const std::size_t index = parent->indexOfStructure(this);
    if (index == notFound) return std::nullopt;
    return ScriptSpecifier{parent, "klStructures", index, {}};
}

}  // namespace kl
