// What scripts, reports and the detach-link picker see of the header: its
// language and place hierarchy (which a script may set), its report text,
// and its home-record links.
#include <string>

#include "model/DetachLinkList.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ScriptAttributeTable.h"

namespace kl {

namespace {

using Row = ScriptAttribute<HEADRecord>;

// Each row pairs a script name with a getter and, where writing is allowed, a setter. Getters are
// handed a const header, hence the const_cast to call language() and placeHierarchy() on it.
const Row kRows[] = {
    {"language", [](const HEADRecord& h) { return const_cast<HEADRecord&>(h).language(); },
     [](HEADRecord& h, const std::string& value) -> std::optional<std::string> {
         h.setLanguage(value);
         return std::nullopt;
     }},
    {"placeHierarchy", [](const HEADRecord& h) { return const_cast<HEADRecord&>(h).placeHierarchy(); },
     [](HEADRecord& h, const std::string& value) -> std::optional<std::string> {
         h.setPlaceHierarchy(value);
         return std::nullopt;
     }},
    // The header's name is fixed: read in English, refused as a setter.
    {"name", [](const HEADRecord&) { return std::string("Header Record"); }},
};

// "Kinlore II (Version 2.0, Maker)": the software block of the header's
// first SOUR, without the bracket when it has neither version nor company.
std::string softwareText(const GEDCOMStructure& source) {
    std::string text = HEADRecord::kSoftware;
    auto version = source.firstChildWithTag("VERS");
    auto company = source.firstChildWithTag("CORP");
    // Remembers whether the bracket is open, so the company is joined with ", " after a version
    // but opens the bracket itself without one: "(Maker)".
    bool bracket = false;
    if (version && !version->contents().empty()) {
        text += " (Version " + std::string(version->contents());
        bracket = true;
    }
    if (company && !company->contents().empty()) {
        text += (bracket ? ", " : " (") + std::string(company->contents());
        bracket = true;
    }
    if (bracket) text += ")";
    return text;
}

}  // namespace

// Built from kRows on the first call and then shared by the getter and setter below.
const ScriptAttributeTable<HEADRecord>& HEADRecord::scriptAttributes() {
    static const ScriptAttributeTable<HEADRecord> table(kRows);
    return table;
}

std::optional<std::string> HEADRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    // The header's own rows win over the base record's attributes of the same name; names without
    // a row go on to the base.
    if (auto text = scriptAttributes().text(*this, name)) return text;
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool HEADRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    // A row without a setter is also handled here, so "name" does not fall through to the base
    // record's setter. The shared pointer from holdRecord() keeps the header alive while it is
    // held for the call.
    if (const auto* row = scriptAttributes().find(name))
        return performScriptSetter(*row, std::static_pointer_cast<HEADRecord>(holdRecord()), value, sender);
    return GEDCOMRecord::klis_setAttribute(name, value, sender);
}

// Gives an array of separate lines when ReportList is set, otherwise one running text. A header
// without a store, or whose store has no file yet, is reported as "Untitled", and the software
// part is left out when there is no SOUR.
Value HEADRecord::reportDescription(std::uint32_t options) const {
    RecordStore* store = model();
    const auto file = store ? store->fileURL() : std::nullopt;
    const std::string fileName = file ? file->filename().string() : std::string("Untitled");
    auto source = firstChildWithTag("SOUR");
    if (options & ReportList) {
        Array lines{Value("Record: Header"), Value("File: " + fileName)};
        if (source) lines.emplace_back("Software: " + softwareText(*source));
        return Value(std::move(lines));
    }
    std::string text = "The Header record for the file '" + fileName + "'. ";
    if (source) text += "File being edited by the software " + softwareText(*source) + ". ";
    return Value(text);
}

// Offers each `_HME` line whose contents lead to a record, labelled with that record's type and
// view name. The store is needed to look the records up, so without one nothing is added, and
// lines that lead nowhere are passed over.
void HEADRecord::addLinksToList(DetachLinkList& list, const std::optional<std::string>& inEvent) {
    RecordStore* store = model();
    if (!store) return;
    for (const auto& home : findChildren("_HME", false)) {
        auto record = store->recordWithID(home->contents(), "");
        if (!record) continue;
        list.addDetachLink(home, DetachLinkList::LinkName{store->singularNameForType(record->recordType()),
                                                          record->viewName()},
                           inEvent, this);
    }
}

}  // namespace kl
