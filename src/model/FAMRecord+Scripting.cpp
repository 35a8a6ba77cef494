// The script attributes of a family: the marriage as text (its date and
// place may be set), the spouses and children as records. A family's name
// is made from its spouses and cannot be set.
#include <string>

#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/ScriptAttributeTable.h"

namespace kl {

namespace {

using Row = ScriptAttribute<FAMRecord>;

template <void (FAMRecord::*Change)(const std::string&)>
std::optional<std::string> changeText(FAMRecord& family, const std::string& value) {
    (family.*Change)(value);
    return std::nullopt;
}

const Row kRows[] = {
    {"marriageDate", [](const FAMRecord& f) { return f.marriageDate(); }, &changeText<&FAMRecord::setMarriageDate>},
    {"marriageDateUser", [](const FAMRecord& f) { return f.marriageDateUser(); }},
    {"marriagePlace", [](const FAMRecord& f) { return f.marriagePlace(); }, &changeText<&FAMRecord::setMarriagePlace>},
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
