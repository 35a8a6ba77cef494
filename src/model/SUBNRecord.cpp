// The submission: folding, its submitter drop, script name and report
// prose.
#include "model/SUBNRecord.h"

#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"

namespace kl {

void SUBNRecord::simplifyGEDCOMInMode(int) {
    // A record with a nonzero corrupt() keeps its lines unfolded.
    if (corrupt() != 0) return;
    for (const auto& child : structures()) child->appendCONTandCONC();
}

// Answers nullopt once the link is made, else the refusal text; both refusals return before
// anything changes.
GEDCOMRecord::DropAnswer SUBNRecord::dropSUBMRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    if (!dropped) return std::string("No record was dropped.");
    if (hasLink("SUBM", dropped->grecordID())) return std::string("The dropped Submitted record is already the main submitted.");
    // The old link goes first, since attaching alone would leave two SUBM lines.
    if (auto old = firstChildWithTag("SUBM")) removeStructure(old, this, nullptr);
    attachLink(*dropped, "SUBM");
    return std::nullopt;
}

std::optional<std::string> SUBNRecord::klis_getAttribute(const std::string& name, ISInterpreter* sender) {
    if (name == "name") return std::string("Submission Records");
    return GEDCOMRecord::klis_getAttribute(name, sender);
}

bool SUBNRecord::klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) {
    // The name is a fixed text, so setting it is refused here and never reaches the base class.
    if (name == "name") return false;
    return GEDCOMRecord::klis_setAttribute(name, value, sender);
}

Value SUBNRecord::reportDescription(std::uint32_t options) const {
    // Only the ReportList bit counts: set, the answer is an array of one heading; clear, a
    // sentence.
    if (options & ReportList) return Value(Array{Value("Record: Submission")});
    return Value("The Submission record for the file. ");
}

}  // namespace kl
