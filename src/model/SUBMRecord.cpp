// A submitter's names, the main submitter's protection and report prose.
#include "model/SUBMRecord.h"

#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"

namespace kl {

// Falls back to the ID, so the result is not empty even for a submitter with no NAME.
std::string SUBMRecord::viewName() const {
    std::string name = dataWithTag("NAME");
    return name.empty() ? "Submitter ID " + grecordID() : name;
}

std::optional<std::vector<std::string>> SUBMRecord::viewTags() const {
    return viewTagWhenPresent("NAME");
}

std::string SUBMRecord::textForNewRecord(bool) { return "1 NAME New Submitter"; }

// Depends on the NAME line from textForNewRecord and does nothing if it is gone.
void SUBMRecord::insertNewUserText(const std::string& text) {
    if (auto name = firstChildWithTag("NAME")) name->setContents(text);
}

void SUBMRecord::setViewName(const std::string& name) {
    // The early return also skips the change stamp; the replay after installation sets both the
    // name and the stamp.
    if (deferUntilInstalled([this, name] { setViewName(name); })) return;
    if (auto line = firstChildWithTag("NAME"))
        line->setContents(name);
    else
        addStructure(GEDCOMStructure::make(this, 1, "NAME", name), this, nullptr, false);
    setChangeDate();
}

// A submitter outside a store, or in one without a HEAD record, is not the main one, so reports
// then call it "an alternate".
bool SUBMRecord::isMainSubmitter() const {
    auto header = model() ? std::dynamic_pointer_cast<HEADRecord>(model()->firstRecordOfType("HEAD")) : nullptr;
    return header && header->mainSubmitter() == grecordID();
}

std::optional<std::string> SUBMRecord::canBeDeleted(unsigned how) {
    // A string is the reason for refusing. This check comes first, so the main submitter is
    // refused without consulting the base rules.
    if (isMainSubmitter()) return std::string("you cannot delete the main submitter");
    return GEDCOMRecord::canBeDeleted(how);
}

std::string SUBMRecord::mergeRequirement() const { return "To merge submitters, they must must have the same name."; }

// The name is escaped before it is wrapped in a link, since link takes its inner text as finished
// HTML. The list form gives two entries, such as "Record: the main submitter" and "Name: Archive";
// otherwise the same two facts make one sentence.
Value SUBMRecord::reportDescription(std::uint32_t options) const {
    const std::string shown = report::text(viewName(), options);
    const std::string name = (options & ReportMainLink) ? report::link(grecordID(), shown) : shown;
    const std::string role = isMainSubmitter() ? "the main" : "an alternate";
    if (options & ReportList) return Value(Array{Value("Record: " + role + " submitter"), Value("Name: " + name)});
    return Value(name + " is " + role + " submitter for the genealogy data in this file.");
}

}  // namespace kl
