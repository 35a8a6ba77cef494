// A research log's title, its visible back-link lines, drops, tasks and
// merge rules.
#include "model/LOGRecord.h"

#include <algorithm>

#include "model/GEDCOMStructure.h"
#include "model/RecordStore.h"

namespace kl {

// Without title text the name is built from the record's ID, so a log always has a name to show.
std::string LOGRecord::viewName() const {
    std::string title = dataWithTag("_TTL");
    return title.empty() ? "Research Log ID " + grecordID() : title;
}

std::optional<std::vector<std::string>> LOGRecord::viewTags() const {
    return viewTagWhenPresent("_TTL");
}

std::string LOGRecord::textForNewRecord(bool) { return "1 _TTL New Research Log\n" + createdText(); }

// Replaces the text of an existing _TTL line. Without that line nothing happens: unlike
// setViewName, this neither adds one nor calls setChangeDate.
void LOGRecord::insertNewUserText(const std::string& text) {
    if (auto title = firstChildWithTag("_TTL")) title->setContents(text);
}

void LOGRecord::setViewName(const std::string& name) {
    // The closure holds its own copy of the name, because the caller's string may be gone by the
    // time it runs. It calls this method again, and that later call does the work.
    if (deferUntilInstalled([this, name] { setViewName(name); })) return;
    if (auto title = firstChildWithTag("_TTL"))
        title->setContents(name);
    else
        addStructure(GEDCOMStructure::make(this, 1, "_TTL", name), this, nullptr, false);
    setChangeDate();
}

void LOGRecord::attachCrossRef(const GEDCOMRecord& record) {
    // The tag is an underscore put before the record's type: INDI gives _INDI, and _PLC, which
    // starts with one already, gives __PLC. crossRefIDs reads these same tags, so the two must
    // stay in step.
    const std::string tag = "_" + record.recordType();
    // Checked first, so that attaching a record again adds no second line and leaves the change
    // date alone.
    for (const auto& line : findChildren(tag, false))
        if (line->contents() == record.grecordID()) return;
    addStructure(GEDCOMStructure::make(this, 1, tag, record.grecordID()), this, lastStructure().get(), false);
    setChangeDate();
}

// ---- links

bool LOGRecord::canLinkTo(std::string_view type) const {
    return type == "SOUR" || type == "NOTE" || type == "OBJE" || type == "INDI" || type == "FAM";
}

std::vector<std::string> LOGRecord::crossRefIDs() const {
    std::vector<std::string> ids;
    for (const char* tag : {"_INDI", "_FAM", "__PLC"})
        for (auto& id : linkedIDs(tag)) ids.push_back(std::move(id));
    return ids;
}

std::size_t LOGRecord::backLinkLineCount() const { return crossRefIDs().size(); }

bool LOGRecord::isConnected() { return backLinkLineCount() > 0; }

bool LOGRecord::isNotLinkedToRecordsBesides(const std::optional<std::string>& recordID) {
    const auto ids = crossRefIDs();
    if (ids.empty()) return true;
    // When there are links, a missing ID answers false. With an ID, several lines are fine as long
    // as they all name it: @I1@ twice against @I1@ is true, @I1@ and @F1@ against @I1@ is false.
    return recordID && std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return id == *recordID; });
}

bool LOGRecord::shouldVerifyDeleteAsChildOf(const GEDCOMRecord&) const { return backLinkLineCount() >= 2; }

const GEDCOMRecord::DropTable& LOGRecord::dropTable() const {
    // Built on first use and then shared by all logs, so it must hold nothing that belongs to one
    // log. The casts store LOGRecord methods as base handlers, which is valid only while they are
    // called on a LOGRecord; a handler added here has to keep to that.
    static const DropTable table =
        extendDropTable(baseDropTable(), {
                                             {"dropINDIRecord:", static_cast<DropHandler>(&LOGRecord::dropINDIRecord)},
                                             {"dropFAMRecord:", static_cast<DropHandler>(&LOGRecord::dropFAMRecord)},
                                             {"drop_PLCRecord:", static_cast<DropHandler>(&LOGRecord::drop_PLCRecord)},
                                         });
    return table;
}

// Does the work of the three drop handlers, which differ only in their refusal text. A string
// means the drop was refused and nothing changed; nullopt means the link was asked for.
GEDCOMRecord::DropAnswer LOGRecord::dropLinking(const std::shared_ptr<GEDCOMRecord>& dropped, const char* refusal) {
    if (!dropped) return std::string("No record was dropped.");
    const auto ids = crossRefIDs();
    if (std::find(ids.begin(), ids.end(), dropped->grecordID()) != ids.end()) return std::string(refusal);
    // The link is made from the dropped record's side, with the log as its target; this method
    // writes no back-link line itself.
    dropped->attachRefedLink(holdRecord(), kLinkTag);
    return std::nullopt;
}

GEDCOMRecord::DropAnswer LOGRecord::dropINDIRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropLinking(dropped, "The dragged individual is already attached to this log record.");
}

GEDCOMRecord::DropAnswer LOGRecord::dropFAMRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropLinking(dropped, "The dragged family is already attached to this log record.");
}

GEDCOMRecord::DropAnswer LOGRecord::drop_PLCRecord(const std::shared_ptr<GEDCOMRecord>& dropped) {
    return dropLinking(dropped, "The dragged place is already attached to this log record.");
}

// ---- tasks and merging

std::optional<std::array<std::string, 2>> LOGRecord::nameForEventToDetach(const GEDCOMStructure& structure) const {
    if (structure.gtag() != "_TASK") return GEDCOMRecord::nameForEventToDetach(structure);
    std::string description(structure.contents());
    // A bare "Y" is treated like an empty value. _GOAL is looked up only when there is no _DATE
    // line, so a task with both is described by its date.
    if (description.empty() || description == "Y") {
        auto date = structure.firstChildWithTag("_DATE");
        auto goal = date ? nullptr : structure.firstChildWithTag("_GOAL");
        description = date ? date->contents() : goal ? goal->contents() : std::string();
    }
    if (description.empty()) description = "No Subordinate Data";
    return std::array<std::string, 2>{"Research Task", description};
}

std::string LOGRecord::mergeRequirement() const { return "To merge research logs, they must must have the same title."; }

bool LOGRecord::removeDuplicateLinksAfterMerge() {
    std::int64_t removed = 0;
    for (const char* tag : {"_FAM", "_INDI", "__PLC"}) removed += removeDuplicateLinks(tag);
    // The answer is whether the total over the three tags reaches the number held in
    // contextInfo(), not the total itself.
    return removed >= contextInfo().toInteger(0);
}

std::shared_ptr<Object> LOGRecord::klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) {
    if (name == "referencedBy") return recordsListValue(sender, crossRefIDs());
    return GEDCOMRecord::klis_getObjectAttribute(name, sender);
}

}  // namespace kl
