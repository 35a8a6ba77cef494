// The script attributes of a family: the marriage as text (its date and
// place may be set), the spouses and children as records. A family's name
// is made from its spouses and cannot be set.
#include <string>

#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/ScriptAttributeTable.h"
#include "model/ScriptValueChecks.h"

namespace kl {

namespace {

using Row = ScriptAttribute<FAMRecord>;

// Values are checked as the family window checks what is typed.
std::optional<std::string> changeDate(FAMRecord& family, const std::string& value) {
    std::string date = value;
    if (auto refused = script_values::checkDate(date)) return refused;
    family.setMarriageDate(date);
    return std::nullopt;
}

std::optional<std::string> changePlace(FAMRecord& family, const std::string& value) {
    return script_values::changePlaceText(family, family.marriagePlace(), value,
                                          [&](const std::string& place) { family.setMarriagePlace(place); });
}

const Row kRows[] = {
    {"marriageDate", [](const FAMRecord& f) { return f.marriageDate(); }, &changeDate},
    {"marriageDateUser", [](const FAMRecord& f) { return f.marriageDateUser(); }},
    {"marriagePlace", [](const FAMRecord& f) { return f.marriagePlace(); }, &changePlace},
    {"marriagePlacePlusAddress", [](const FAMRecord& f) { return f.marriagePlaceWithAddress(); }},
    {"marriageSDN", [](const FAMRecord& f) { return std::to_string(f.marriageSDN()); }},
    {"marriageSDNMax", [](const FAMRecord& f) { return std::to_string(f.marriageSDNMax()); }},
    // Read as the record's name; refused as a setter.
    {"name"},
    {"husband", nullptr, nullptr, [](const FAMRecord& f) { return recordValue(f.husbandRecord()); }},
    {"wife", nullptr, nullptr, [](const FAMRecord& f) { return recordValue(f.wifeRecord()); }},
    {"children", nullptr, nullptr, [](const FAMRecord& f) { return recordsValue(f.children()); }},
};

}  // namespace

const ScriptAttributeTable<FAMRecord>& FAMRecord::scriptAttributes() {
    static const ScriptAttributeTable<FAMRecord> table(kRows);
    return table;
}

ScriptReply FAMRecord::handleScriptCommand(const std::string& command, const Dictionary& arguments) {
    if (command == "handleDetachDataCommand") return handleDetachDataCommand(arguments);
    return GEDCOMRecord::handleScriptCommand(command, arguments);
}

std::optional<std::string> FAMRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    if (auto text = scriptAttributes().text(*this, name)) return text;
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool FAMRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    if (const auto* row = scriptAttributes().find(name))
        return performScriptSetter(*row, std::static_pointer_cast<FAMRecord>(holdRecord()), value, sender);
    return GEDCOMRecord::klis_setAttribute(name, value, sender);
}

std::shared_ptr<Object> FAMRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    if (scriptAttributes().hasObject(name)) return scriptAttributes().object(*this, name, sender);
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

}  // namespace kl
