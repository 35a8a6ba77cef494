/*
 * Compares the dates of one individual with each other and with those of parents, marriages and
 * other events, and turns conflicts into messages. datesOfIndividual() copies the date texts out
 * of the records, and checkPersonDates() works on those texts alone. Each text becomes a range of
 * serial days. The choice of range ends matters: an error about the order of two dates needs
 * ranges that do not overlap, while an age warning rests on the smallest or the largest possible
 * age.
 */
#include "charts/DateCheck.h"

#include <optional>

#include "dates/DateBridge.h"
#include "foundation/HTMLText.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/ReportText.h"

namespace kl {

namespace {

constexpr const char* kError = "<font color='red'>Error</font>";
constexpr SDN kPregnancyDays = 280;
constexpr SDN kYearDays = 365;

// A default Range counts as unknown, which is how a rejected date drops out of the comparisons.
struct Range {
    SDN earliest = 0;
    SDN latest = 0;
    bool known() const { return earliest > 0; }
};

// A date's range; the parser's complaint goes to `error` (an unparsable
// date is then treated as empty).
Range rangeOf(const std::string& text, std::optional<std::string>* error = nullptr) {
    Range range;
    auto complaint = sdnRangeForDate(text, range.earliest, range.latest);
    if (complaint) {
        if (error) *error = std::move(complaint);
        return {};
    }
    return range;
}

// Whole years, cut towards zero: 4383 days give 12, 4382 give 11. Ranges that overlap can give
// zero or a negative number.
int years(SDN from, SDN to) { return static_cast<int>(static_cast<double>(to - from) / 365.2425); }

std::string page(const std::string& text) { return escapeHTML(text); }

class Findings {
public:
    explicit Findings(DateFindings& out) : out_(out) {}
    // An error's first value is the marker.
    void error(std::string_view pattern, std::initializer_list<std::string> values) {
        // Patterns for errors therefore begin with a placeholder for it, and callers pass just the
        // values that follow.
        std::vector<std::string> all{kError};
        all.insert(all.end(), values);
        out_.messages.push_back(report::fill(pattern, all));
        ++out_.errors;
    }
    void warning(std::string_view pattern, std::initializer_list<std::string> values) {
        out_.messages.push_back(report::fill(pattern, std::vector<std::string>(values)));
        ++out_.warnings;
    }

private:
    DateFindings& out_;
};

}  // namespace

DateFindings checkPersonDates(const PersonDates& person, const DateLimits& limits) {
    DateFindings result;
    Findings found(result);
    const std::string he = person.male ? "he" : "she";
    const std::string his = person.male ? "his" : "her";

    std::optional<std::string> complaint;
    const Range birth = rangeOf(person.birth, &complaint);
    if (complaint) found.error("%@: birth date (%@) is not valid: %@", {page(person.birth), page(*complaint)});
    // rangeOf() leaves the complaint alone on success, so an old one would be reported again.
    complaint.reset();
    const Range death = rangeOf(person.death, &complaint);
    if (complaint) found.error("%@: death date (%@) is not valid: %@", {page(person.death), page(*complaint)});

    if (birth.known() && death.known()) {
        if (death.latest < birth.earliest) found.error("%@: %@ death date is before %@ birth date", {his, his});
        // Latest birth to earliest death is the lowest possible age, so the warning appears when
        // even that reaches the limit.
        const int age = years(birth.latest, death.earliest);
        if (age >= limits.maxPersonAge) found.warning("Warning: %@ age at death was %d", {his, std::to_string(age)});
    }
    // With neither date there is nothing to compare with, so marriages and events are not parsed
    // either.
    if (!birth.known() && !death.known()) return result;

    for (const auto& parent : person.parents) {
        const std::string which = parent.male ? "father" : "mother";
        // No complaint is asked for, so an unreadable date of a parent is passed over in silence.
        const Range parentBirth = rangeOf(parent.birth);
        if (parentBirth.known()) {
            if (birth.known()) {
                // The smallest possible age of the parent. Too old is thus reported when it is
                // certain, too young already when it is possible: a parent born in 1900 and a
                // child in 1913, taken as whole years, can be just 12 years apart.
                const int age = years(parentBirth.latest, birth.earliest);
                if (age >= (parent.male ? limits.maxFatherAge : limits.maxMotherAge))
                    found.warning(parent.male ? "Warning: %@ was born when %@ father was very old (%dy)"
                                              : "Warning: %@ was born when %@ mother was very old (%dy)",
                                  {he, his, std::to_string(age)});
                if (birth.latest < parentBirth.earliest)
                    found.error("%@: %@ %@ was born after %@ was born", {his, which, he});
                else if (age <= limits.minParentAge)
                    found.warning("Warning: %@ was born when %@ %@ was very young (%dy)",
                                  {he, his, which, std::to_string(age)});
            }
            if (death.known()) {
                if (death.latest < parentBirth.earliest) {
                    found.error("%@: %@ died before %@ %@ was born", {he, his, which});
                } else {
                    // Here the largest possible age counts, so the warning needs even that to be
                    // at or below the limit.
                    const int age = years(parentBirth.earliest, death.latest);
                    if (age <= limits.minParentAge)
                        found.warning("Warning: %@ died when %@ %@ was very young (%dy)",
                                      {he, his, which, std::to_string(age)});
                }
            }
        }
        const Range parentDeath = rangeOf(parent.death);
        if (!parentDeath.known()) continue;
        if (birth.known()) {
            // A child can be born up to 280 days after the father's death. With that death on day
            // 1000, a birth on day 1280 passes and one on day 1281 is an error. The mother gets no
            // such allowance.
            if (parent.male && parentDeath.latest < birth.earliest - kPregnancyDays)
                found.error("%@: %@ was born more than 9 months after %@ father died", {he, his});
            else if (!parent.male && parentDeath.latest < birth.earliest)
                found.error("%@: %@ was born after %@ mother died", {he, his});
        }
        if (death.known()) {
            // The smallest possible gap; with the default limits it has to reach 105 - 12 = 93
            // years.
            const int after = years(death.latest, parentDeath.earliest);
            if (after >= limits.maxPersonAge - limits.minParentAge)
                found.warning("Warning: %@ %@ died many years (%dy) after %@ died",
                              {his, which, std::to_string(after), he});
        }
    }

    const bool numbered = person.marriages.size() >= 2;
    for (std::size_t i = 0; i < person.marriages.size(); ++i) {
        // The marker brings its own spaces because the patterns have none around it. Numbers
        // follow the position in the list, so an undated first marriage still makes the next one
        // #2.
        const std::string marker = numbered ? " #" + std::to_string(i + 1) + " " : " ";
        complaint.reset();
        const Range marriage = rangeOf(person.marriages[i], &complaint);
        if (complaint)
            found.error("%@: marriage%@date (%@) is not valid: %@",
                        {marker, page(person.marriages[i]), page(*complaint)});
        if (!marriage.known()) continue;
        if (birth.known()) {
            if (marriage.latest < birth.earliest) {
                found.error("%@: %@ marriage%@was before %@ was born", {his, marker, he});
            } else {
                // The largest possible age at marriage, so a vague date does not raise the warning
                // by itself.
                const int age = years(birth.earliest, marriage.latest);
                if (age <= limits.minSpouseAge)
                    found.warning("Warning: %@ marriage%@was at a very young age (%dy)",
                                  {his, marker, std::to_string(age)});
            }
        }
        if (death.known()) {
            if (death.latest < marriage.earliest) {
                found.error("%@: %@ died before marriage%@", {he, marker});
            } else {
                const int span = years(marriage.latest, death.earliest);
                if (span >= limits.maxPersonAge - limits.minSpouseAge)
                    found.warning("Warning: %@ lived many years (%dy) after marriage%@",
                                  {he, std::to_string(span), marker});
            }
        }
    }

    for (const auto& event : person.events) {
        complaint.reset();
        const Range range = rangeOf(event.date, &complaint);
        if (complaint)
            found.error("%@: %@ date (%@) is not valid: %@", {page(event.name), page(event.date), page(*complaint)});
        if (range.earliest == 0) continue;
        // The whole range must lie more than 365 days outside the lifetime; a date that may fall
        // nearer is let through.
        if (birth.known() && range.latest < birth.earliest - kYearDays)
            found.warning("Warning: %@ event was more than a year before %@ was born", {page(event.name), he});
        if (death.known() && range.earliest > death.latest + kYearDays)
            found.warning("Warning: %@ event was more than a year after %@ died", {page(event.name), he});
    }
    return result;
}

namespace {

void collectEvents(const GEDCOMObject& node, const std::function<std::string(const std::string&)>& eventName,
                   std::vector<PersonDates::Event>& events) {
    const std::string& tag = node.gtag();
    // Birth and death are checked on their own. The skip covers a DATE directly below these tags,
    // while lines nested deeper are still visited.
    const bool skipped = tag == "BIRT" || tag == "DEAT" || tag == "CHAN" || tag == "DATA";
    for (const auto& child : node.structures()) {
        if (child->gtag() == "DATE" && !skipped) events.push_back({eventName(tag), std::string(child->contents())});
        collectEvents(*child, eventName, events);
    }
}

// The first line with the tag decides, and a missing line or DATE gives an empty text.
std::string dateOf(const GEDCOMObject& record, std::string_view event) {
    const auto line = record.firstChildWithTag(event);
    const auto date = line ? line->firstChildWithTag("DATE") : nullptr;
    return date ? std::string(date->contents()) : std::string();
}

}  // namespace

PersonDates datesOfIndividual(const INDIRecord& person,
                              const std::function<std::string(const std::string&)>& eventName) {
    PersonDates dates;
    dates.male = person.sexChar() == u'M';
    dates.birth = dateOf(person, "BIRT");
    dates.death = dateOf(person, "DEAT");
    if (const auto family = person.parentsFAM()) {
        // The parent's own sex, not the place as husband or wife, decides between father and
        // mother and which age limit applies.
        for (const auto& parent : {family->husbandRecord(), family->wifeRecord()})
            if (parent)
                dates.parents.push_back({parent->sexChar() == u'M', dateOf(*parent, "BIRT"), dateOf(*parent, "DEAT")});
    }
    // A family without a marriage date still adds an empty entry, which keeps the numbering in
    // step with the families.
    for (const auto& family : person.spouseFamsRecs()) dates.marriages.push_back(dateOf(*family, "MARR"));
    collectEvents(person, eventName, dates.events);
    return dates;
}

}  // namespace kl
