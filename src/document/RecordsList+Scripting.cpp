// A records list (an album, most often) as a script object, and the
// one-sex query the attach commands offer their pickers.
#include "document/RecordsList.h"
#include "model/INDIRecord.h"
#include "model/ScriptAttributeTable.h"

namespace kl {

namespace {

using Row = ScriptAttribute<RecordsList>;

// Text getter, setter, object getter, in that order: only "name" can be set, and "records" has no
// text form, just an object.
const Row kRows[] = {
    {"id", [](const RecordsList& l) { return l.grecordID(); }},
    {"name", [](const RecordsList& l) { return l.viewName(); },
     [](RecordsList& l, const std::string& value) -> std::optional<std::string> {
         l.setName(value);
         return std::nullopt;
     }},
    {"class", [](const RecordsList&) { return std::string("album"); }},
    {"count", [](const RecordsList& l) { return std::to_string(l.count()); }},
    {"records", nullptr, nullptr, [](const RecordsList& l) { return recordsValue(l.order()); }},
};

}  // namespace

// Keeps the list's own order and shares its records; entries that are not INDIRecord are passed
// over, and no match gives an empty result.
RecordsList::Records RecordsList::singleSexINDIs(char16_t sex) const {
    Records people;
    for (const RecordPtr& record : order())
        if (auto* person = dynamic_cast<INDIRecord*>(record.get()); person && person->sexChar() == sex)
            people.push_back(record);
    return people;
}

const ScriptAttributeTable<RecordsList>& RecordsList::scriptAttributes() {
    // Built on the first call, then shared by every list, so rows must take the list as an
    // argument and hold no state of one.
    static const ScriptAttributeTable<RecordsList> table(kRows);
    return table;
}

std::optional<std::string> RecordsList::klis_getAttribute(const std::string& name, ISInterpreter*) {
    std::optional<std::string> text;
    // The wait keeps the by-reference captures valid until the getter has run.
    Dispatcher::current().postAndWait([&] { text = scriptAttributes().text(*this, name); });
    return text;
}

bool RecordsList::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    const auto* row = scriptAttributes().find(name);
    // An unknown name answers false here, while a known one without a setter, such as "count",
    // still reaches performScriptSetter. shared_from_this needs the list to be owned by a
    // shared_ptr.
    return row && performScriptSetter(*row, shared_from_this(), value, sender);
}

std::shared_ptr<Object> RecordsList::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    Value object;
    const auto* row = scriptAttributes().find(name);
    // Text-only rows such as "id" end here with null.
    if (!row || !row->object) return nullptr;
    Dispatcher::current().postAndWait([&] { object = row->object(*this); });
    return ScriptAttributeTable<RecordsList>::toScript(std::move(object), sender);
}

}  // namespace kl
