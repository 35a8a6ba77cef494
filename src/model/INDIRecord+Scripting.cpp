// The script attributes of an individual: its dates, places, names and sex
// as text, the five that a script may set, and its relatives as records.
#include <algorithm>
#include <string>

#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/RecordScriptHost.h"
#include "model/RecordStore.h"
#include "model/ScriptAttributeTable.h"
#include "model/ScriptValueChecks.h"

namespace kl {

namespace {

using Row = ScriptAttribute<INDIRecord>;

std::string sdnText(SDN sdn) { return std::to_string(sdn); }

// Values are checked as the record window checks what is typed.
template <void (INDIRecord::*Change)(const std::string&)>
std::optional<std::string> changeDate(INDIRecord& person, const std::string& value) {
    // The check works on a copy, and that copy goes to the setter, so whatever the check leaves in
    // it is what is stored. A returned text is the refusal, and nullopt means the date was set.
    std::string date = value;
    if (auto refused = script_values::checkDate(date)) return refused;
    (person.*Change)(date);
    return std::nullopt;
}

// Reader and setter are template arguments, which makes each instance a plain function that fits
// into a table row.
template <std::string (INDIRecord::*Read)() const, void (INDIRecord::*Change)(const std::string&)>
std::optional<std::string> changePlace(INDIRecord& person, const std::string& value) {
    // The setter is handed over as a callback, so it is changePlaceText that decides whether and
    // with what text it runs. The current place goes along with the new one.
    return script_values::changePlaceText(person, (person.*Read)(), value,
                                          [&](const std::string& place) { (person.*Change)(place); });
}

// Each row gives the name, the text reader, the setter and the object reader, in that order. Parts
// left out at the end are null, so a row with only a reader cannot be set, and relatives have
// neither text nor setter.
const Row kRows[] = {
    {"birthDate", [](const INDIRecord& p) { return p.birthDate(); }, &changeDate<&INDIRecord::setBirthDate>},
    {"deathDate", [](const INDIRecord& p) { return p.deathDate(); }, &changeDate<&INDIRecord::setDeathDate>},
    {"birthDateUser", [](const INDIRecord& p) { return p.birthDateUser(); }},
    {"deathDateUser", [](const INDIRecord& p) { return p.deathDateUser(); }},
    {"birthPlace", [](const INDIRecord& p) { return p.birthPlace(); }, &changePlace<&INDIRecord::birthPlace, &INDIRecord::setBirthPlace>},
    {"deathPlace", [](const INDIRecord& p) { return p.deathPlace(); }, &changePlace<&INDIRecord::deathPlace, &INDIRecord::setDeathPlace>},
    {"birthPlacePlusAddress", [](const INDIRecord& p) { return p.birthPlaceWithAddress(); }},
    {"deathPlacePlusAddress", [](const INDIRecord& p) { return p.deathPlaceWithAddress(); }},
    {"birthSDN", [](const INDIRecord& p) { return sdnText(p.birthSDN()); }},
    {"birthSDNMax", [](const INDIRecord& p) { return sdnText(p.birthSDNMax()); }},
    {"deathSDN", [](const INDIRecord& p) { return sdnText(p.deathSDN()); }},
    {"deathSDNMax", [](const INDIRecord& p) { return sdnText(p.deathSDNMax()); }},
    {"lifeSpan", [](const INDIRecord& p) { return p.lifeSpan(); }},
    {"firstName", [](const INDIRecord& p) { return p.firstname(); }},
    {"middleName", [](const INDIRecord& p) { return p.middlename(); }},
    {"surname", [](const INDIRecord& p) { return p.surname(); }},
    {"surnameSoundex", [](const INDIRecord& p) { return p.surnameSoundex(); }},
    {"sex", [](const INDIRecord& p) { return p.sex(); },
     [](INDIRecord& p, const std::string& value) { return p.setSex(value); }},
    {"alternateNAME", [](const INDIRecord& p) { return p.alternateNAME(); }},
    {"father", nullptr, nullptr, [](const INDIRecord& p) { return recordValue(p.fatherRecord()); }},
    {"mother", nullptr, nullptr, [](const INDIRecord& p) { return recordValue(p.motherRecord()); }},
    {"children", nullptr, nullptr, [](const INDIRecord& p) { return recordsValue(p.childrenRecs()); }},
    {"spouses", nullptr, nullptr, [](const INDIRecord& p) { return recordsValue(p.spouseRecs()); }},
    {"spouseFamilies", nullptr, nullptr, [](const INDIRecord& p) { return recordsValue(p.spouseFamsRecs()); }},
    {"parents", nullptr, nullptr, [](const INDIRecord& p) { return recordsValue(p.parentRecs()); }},
    {"parentFamilies", nullptr, nullptr, [](const INDIRecord& p) { return recordsValue(p.allParents()); }},
};

// The four-character code of the chart view, in either byte order.
constexpr std::int64_t kChartMode = 0x74724348;
constexpr std::int64_t kChartModeSwapped = 0x48437274;

// Has three answers: nullopt when the argument is missing or null, true for the chart code, and
// false for any other value.
std::optional<bool> chartMode(const Dictionary& arguments) {
    const Value* mode = arguments.get("initTreeMode");
    if (!mode || mode->isNull()) return std::nullopt;
    // The code may arrive as four characters or as a number. Text of another length goes on to the
    // numeric comparison below.
    if (const std::string* text = mode->string(); text && text->size() == 4)
        return *text == "trCH" || *text == "HCrt";
    const std::int64_t code = mode->toInteger(0);
    return code == kChartMode || code == kChartModeSwapped;
}

// A missing argument gives nullopt, which stays distinct from a given 0.
std::optional<int> generations(const Dictionary& arguments) {
    const Value* given = arguments.get("initGens");
    if (!given || given->isNull()) return std::nullopt;
    // Clamping is done in 64 bits before the cast, so a huge number cannot overflow the int: 5000
    // becomes 1000 and -3 becomes 0.
    return static_cast<int>(std::clamp<std::int64_t>(given->toInteger(0), 0, 1000));
}

}  // namespace

// The table is built on the first call and then shared by all individuals. The language makes that
// first construction happen once even with several threads.
const ScriptAttributeTable<INDIRecord>& INDIRecord::scriptAttributes() {
    static const ScriptAttributeTable<INDIRecord> table(kRows);
    return table;
}

std::string INDIRecord::alternateNAME() const {
    const std::string name = primaryName().value_or(std::string());
    // A person without a name gets empty text and is never formatted. If the formatting yields
    // nothing, the name is returned as recorded.
    if (name.empty()) return name;
    return formatName(name, 9).value_or(name);
}

// The individual's own table is asked first, so a name listed there takes precedence over the same
// name in the base class.
std::optional<std::string> INDIRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    if (auto text = scriptAttributes().text(*this, name)) return text;
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool INDIRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    // A name found in the table is settled here and not offered to the base class. The setter
    // receives an owning pointer, which keeps the record alive while it runs; the static cast
    // holds because this object is an INDIRecord.
    if (const auto* row = scriptAttributes().find(name))
        return performScriptSetter(*row, std::static_pointer_cast<INDIRecord>(holdRecord()), value, sender);
    return GEDCOMRecord::klis_setAttribute(name, value, sender);
}

std::shared_ptr<Object> INDIRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    // Asking hasObject first keeps a known relation with no one in it, such as an absent father,
    // from being looked up again in the base class.
    if (scriptAttributes().hasObject(name)) return scriptAttributes().object(*this, name, sender);
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

// ---- tree commands

namespace {

// The ancestors flag picks the direction, and the list flag picks between returning rows and only
// opening the window.
struct TreeCommand {
    const char* name;
    bool ancestors;
    bool list;
};

constexpr TreeCommand kTreeCommands[] = {
    {"handleShowAncestorsScriptCommand", true, false},
    {"handleShowDescendantsScriptCommand", false, false},
    {"handleListAncestorsScriptCommand", true, true},
    {"handleListDescendantsScriptCommand", false, true},
};

// The window a tree command opens, or its rows; a failure when the
// individual's document has no windows.
ScriptReply relativesReply(INDIRecord& person, bool ancestors, bool list, const Dictionary& arguments, bool forScript) {
    // The host is reached through the record's store, so a record outside a store fails here just
    // like one whose store has no host.
    RecordScriptHost* host = person.model() ? person.model()->scriptHost() : nullptr;
    if (!host) return ScriptReply::failure("The record is not in an open document");
    RecordScriptHost::RelativesRequest request;
    request.ancestors = ancestors;
    request.generations = generations(arguments);
    // Rows are always read from the outline.
    request.chart = list ? std::optional<bool>(false) : chartMode(arguments);
    request.list = list;
    request.forScript = forScript;
    Value answer = host->relativesWindow(person.weakRecord().lock(), request);
    // A null answer from the host counts as failure, for the window commands as well as for the
    // lists.
    if (answer.isNull()) return ScriptReply::failure("The record is not in an open document");
    // Only list commands hand the host's answer on. A window command succeeds with an empty value.
    return ScriptReply::answer(list ? std::move(answer) : Value());
}

}  // namespace

// Names must match exactly, and any command not in the table goes to the base class.
ScriptReply INDIRecord::handleScriptCommand(const std::string& command, const Dictionary& arguments) {
    for (const TreeCommand& tree : kTreeCommands)
        if (command == tree.name) return relativesReply(*this, tree.ancestors, tree.list, arguments, false);
    return GEDCOMRecord::handleScriptCommand(command, arguments);
}

// Same path as the list command above, but marked as coming from a script, and the rows go to the
// interpreter as its return value instead of in a reply.
void INDIRecord::ISListAncestors(const Dictionary& arguments, ISInterpreter& server) {
    server.setReturnValue(relativesReply(*this, true, true, arguments, true).value);
}

void INDIRecord::ISListDescendants(const Dictionary& arguments, ISInterpreter& server) {
    server.setReturnValue(relativesReply(*this, false, true, arguments, true).value);
}

}  // namespace kl
