// The prose a research log gives reports: its title, objective and the
// first individual, family (and, in lists, place) it researches.
#include "model/LOGRecord.h"
#include "model/RecordStore.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"

namespace kl {

namespace {

// The first record named by the lines with the tag, and whether there are
// several lines. A line naming no record of the type counts as no record.
struct Researched {
    // Null when there is no such line, the log has no model, or the lookup finds nothing; the
    // phrase or list line is then left out.
    std::shared_ptr<GEDCOMRecord> record;
    bool several = false;
};

// Only the first ID is looked up, while `several` goes by the number of IDs: with @I1@ and @I2@
// the answer is the record of @I1@ and true.
Researched researched(const GEDCOMRecord& log, const char* tag, const char* type) {
    const auto ids = log.linkedIDs(tag);
    if (ids.empty() || !log.model()) return {};
    return {log.model()->recordWithID(ids.front(), type), ids.size() > 1};
}

// The name is prepared for the report before it is wrapped, so the link itself does not pass
// through report::text.
std::string named(const GEDCOMRecord& record, bool links, std::uint32_t options) {
    const std::string name = report::text(record.altViewName(), options);
    return links ? report::link(record.grecordID(), name) : name;
}

void addListLine(Array& lines, const Researched& found, const char* one, const char* many, bool links,
                 std::uint32_t options) {
    // With several lines and a first record named Ann Lee, the line reads "Researched Individuals:
    // Ann Lee and others".
    if (!found.record) return;
    lines.emplace_back(std::string(found.several ? many : one) + " " + named(*found.record, links, options) +
                       (found.several ? " and others" : ""));
}

}  // namespace

// Answers an Array of lines with ReportList and one string of sentences without it. ReportPron
// leaves the title out of both forms.
Value LOGRecord::reportDescription(std::uint32_t options) const {
    const bool escape = options & kReportEscapesText;
    const bool links = options & ReportLinks;
    const bool pron = options & ReportPron;
    const bool mainLink = options & ReportMainLink;
    const std::string name = formatForReport(viewName(), escape);
    const std::string objective = formatForReport(dataWithTag("_OBJECT"), escape);
    const Researched person = researched(*this, "_INDI", "INDI");
    const Researched family = researched(*this, "_FAM", "FAM");

    if (options & ReportList) {
        Array lines;
        if (!pron) lines.emplace_back("Research Log: " + (mainLink ? report::link(grecordID(), name) : name));
        if (!objective.empty()) lines.emplace_back("Objective: " + objective);
        addListLine(lines, person, "Researched Individual:", "Researched Individuals:", links, options);
        addListLine(lines, family, "Researched Family:", "Researched Families:", links, options);
        addListLine(lines, researched(*this, "__PLC", "_PLC"), "Researched Places:", "Researched Places:", links, options);
        return Value(std::move(lines));
    }

    std::string text;
    std::string subject = "This research log's";
    if (!pron) {
        text = "This research log's title is " + (mainLink ? report::link(grecordID(), name) : name) + ". ";
        subject = "It's";
    }
    if (!objective.empty()) {
        text += subject + " objective is: " + objective;
        // An objective that already ends in a full stop gets no second one.
        if (text.empty() || text.back() != '.') text += ".";
    }
    // Once a person is named, the family phrase needs another opening: " and on", or ", and on"
    // after "and other individuals". Without a person it takes this first opening itself.
    std::string joiner = " The research is on";
    if (person.record) {
        text += joiner + " " + named(*person.record, links, options) + (person.several ? " and other individuals" : "");
        joiner = person.several ? ", and on" : " and on";
    }
    if (family.record)
        text += joiner + " the " + named(*family.record, links, options) + (family.several ? " and other families" : "");
    // Closes the sentence only if one of the two phrases opened it.
    if (person.record || family.record) text += ".";
    return Value(text);
}

}  // namespace kl
