/*
 * Turns criterion rows into a search that tests one record at a time. readCriteria sorts the rows
 * into four lists, validate fills in the day numbers and compiled patterns that testing relies on,
 * and recordsToSearch picks the candidates. Each record then passes through read, which gathers
 * values and makes the quick comparisons, and finish, which runs the regular expressions left
 * pending and picks the hit text. One unmet criterion drops the record. A Reading holds pointers
 * into the criteria object, so that object must outlive it and stay unchanged until finish is
 * done.
 */
#include "index/SearchCriteria.h"

#include <algorithm>

#include "dates/DateBridge.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "foundation/TextCase.h"

namespace kl {

namespace {

const char* const kRequiredText = "Required search text is empty.";
const char* const kRequiredTextInfo = "At least one search criterion needs some text to make sense.";

SearchCriteria::Failure invalidDate(const std::string& text) {
    return {"Cannot search for date '" + text + "' because it is an invalid date.",
            "When comparing to dates (using is, is before, or is after), the search text must be a valid date.",
            false};
}

bool usesRegex(int comparison) {
    return comparison == SearchCriteria::MatchesRegex || comparison == SearchCriteria::DoesNotMatchRegex;
}

// Compiled once, before the search: a pattern that is no regular
// expression is refused then rather than failing on the worker.
std::optional<SearchCriteria::Failure> compile(const std::string& pattern, std::shared_ptr<Regex>& out) {
    out = Regex::compile(pattern);
    if (!out) return SearchCriteria::Failure{"Invalid regular expression", pattern, true};
    return std::nullopt;
}

// The whole GEDCOM line around a range: from the start of its line to the
// end of its contents.
std::string lineHolding(const std::string& text, const SearchCriteria::Range& range) {
    // The clamp keeps substr within the text for a range that starts past its end.
    const std::size_t at = std::min(range.first, text.size());
    // Searching back from at - 1 ignores a line break at the match itself, so such a match belongs
    // to the line it ends. With line breaks at bytes 6 and 17 and a match at 14, begin is 7 and
    // end is 17.
    const std::size_t begin = at == 0 ? 0 : (text.rfind('\n', at - 1) == std::string::npos ? 0 : text.rfind('\n', at - 1) + 1);
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // Lines that end in CR LF lose the CR too, so the hit text carries no line ending.
    if (end > begin && text[end - 1] == '\r') --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// A title's position is its Kind value, 0 to 15. The two ByDay kinds have no title because
// validate assigns them.
const std::vector<std::string>& SearchCriteria::mainOptions() {
    static const std::vector<std::string> titles{
        "Name/Title",    "Record Type",  "In Album",   "Birth Date",  "Birth Place",
        "Death Date",    "Death Place",  "Marriage Date", "Marriage Place", "Change Date",
        "Expression:",   "...(Expression Ideas)", "Any Date", "Any Place", "Creation Date", "GEDCOM Text"};
    return titles;
}

// A title's position is its Compare value, so the order here and in the enum must change together.
const std::vector<std::string>& SearchCriteria::compareOptions() {
    static const std::vector<std::string> titles{"is",         "is not",     "contains",           "does not contain",
                                                 "starts with", "ends with",  "does not start with", "does not end with",
                                                 "is before",   "is after",   "is any text",        "matches regex",
                                                 "does not match regex"};
    return titles;
}

// Indexed by Kind, with one entry for each value up to GEDCOMText. An empty entry sends the row to
// the others list, except that an Expression row brings its own path.
const std::vector<std::string>& SearchCriteria::mainExpressions() {
    static const std::vector<std::string> expressions{
        "view", "rec", "album", "BIRT.DATE", "BIRT.PLAC", "DEAT.DATE", "DEAT.PLAC", "MARR.DATE",
        "MARR.PLAC", "CHAN.DATE", "", "", "", "", "", ""};
    return expressions;
}

int SearchCriteria::displayStateForKind(int kind) {
    switch (kind) {
    case RecordType: return 1;
    case InAlbum: return 5;
    case Expression:
    case ExpressionIdeas: return 2;
    case GEDCOMText: return 4;
    default: return 0;
    }
}

std::vector<std::string> SearchCriteria::recordTypeTitles() {
    std::vector<std::string> titles;
    for (const auto& [type, name] : RecordsIndices::recordTypeSingularName())
        if (type != "_RPT") titles.push_back(name);
    // readCriteria recognises "Other" by this exact title and stores it as "Unknown"; "Unused
    // Place" goes through the ordinary name lookup.
    titles.emplace_back("Unused Place");
    titles.emplace_back("Other");
    return titles;
}

// ---- reading and validating

std::optional<SearchCriteria> SearchCriteria::readCriteria(const std::vector<CriterionRow>& rows,
                                                           const RecordsIndices& index) {
    SearchCriteria criteria;
    const auto& expressions = mainExpressions();
    for (const CriterionRow& row : rows) {
        // Rows out of range are skipped without an error, which also keeps the index into the
        // expressions table within bounds.
        if (row.kind < 0 || row.kind > GEDCOMText || row.kind == ExpressionIdeas) continue;
        if (row.kind == RecordType) {
            if (row.recordTypeTitle == "Other")
                criteria.recordTypes_.emplace_back("Unknown");
            else
                criteria.recordTypes_.push_back(
                    RecordsIndices::tagFromLocalizedName(row.recordTypeTitle).value_or(row.recordTypeTitle));
            continue;
        }
        const std::string path = row.kind == Expression ? row.expression : expressions[static_cast<std::size_t>(row.kind)];
        // These kinds have no path to evaluate. Their texts are not checked here, so an empty one
        // is reported by validate with a message.
        if (row.kind == InAlbum || path.empty()) {
            OtherCriterion other{row.kind, row.comparison, row.text, nullptr, 0, nullptr};
            if (row.kind == InAlbum) other.album = row.album.albumIn(index);
            criteria.others_.push_back(std::move(other));
            continue;
        }
        KLExpression expression(path);
        if (isDateComparison(row.comparison)) {
            // A date comparison goes by day number only if the sort form of the path really ends
            // in "sdn". Otherwise the row falls through and is compared as text.
            KLExpression bySdn = expression.dateSortExpression();
            if (KLExpression::lastWord(bySdn.expressionString(true)) == "sdn") {
                criteria.dates_.push_back(
                    DateCriterion{bySdn, KLExpression(bySdn.expressionString(false)), row.comparison, row.text, 0});
                continue;
            }
        }
        // One such row abandons the whole set of criteria, not just itself.
        if (row.comparison != IsAnyText && row.text.empty()) return std::nullopt;
        // The regex stays null until validate compiles it.
        criteria.expressions_.push_back(ExpressionCriterion{std::move(expression), row.comparison, row.text, nullptr});
    }
    return criteria;
}

// Must succeed before read is used: it sets the targets, the compiled patterns and the ByDay kinds
// that read depends on. It changes the lists as it goes, so a failure part way leaves the earlier
// changes in place.
std::optional<SearchCriteria::Failure> SearchCriteria::validate() {
    // Repeating the same type is allowed; only a type that differs from the first one fails.
    for (const auto& type : recordTypes_)
        if (type != recordTypes_.front())
            return Failure{"Search criteria are trying to match two different record types.",
                           "Only one criterion can use the 'Record Type' option.", false};
    for (auto& date : dates_) {
        date.target = earliestSdnForDate(date.text);
        // Day number 0 stands for a text that is no date, here and in read.
        if (date.target == 0) return invalidDate(date.text);
    }
    for (auto& other : others_) {
        if ((other.kind == AnyDate || other.kind == CreationDate) && isDateComparison(other.comparison)) {
            other.target = earliestSdnForDate(other.text);
            if (other.target == 0) return invalidDate(other.text);
            // The new kind makes read compare days instead of text. Any Date with "is after"
            // becomes kind 16, while Any Date with "contains" stays kind 12 and searches the date
            // as written.
            other.kind = other.kind == AnyDate ? AnyDateByDay : CreationDateByDay;
        }
        // Runs after the kind change above, so rows compared by day are exempt: their text has
        // already proved to be a date.
        if (other.comparison != IsAnyText && other.kind != InAlbum && other.kind != AnyDateByDay &&
            other.kind != CreationDateByDay && other.text.empty())
            return Failure{kRequiredText, kRequiredTextInfo, false};
    }
    for (auto& criterion : expressions_)
        if (usesRegex(criterion.comparison))
            if (auto failure = compile(criterion.text, criterion.regex)) return failure;
    for (auto& other : others_)
        if (usesRegex(other.comparison) && other.kind != InAlbum && other.kind != AnyDateByDay &&
            other.kind != CreationDateByDay)
            if (auto failure = compile(other.text, other.regex)) return failure;
    return std::nullopt;
}

std::vector<std::shared_ptr<GEDCOMRecord>> SearchCriteria::recordsToSearch(const RecordsIndices& index) const {
    // The first type is enough because validate has refused differing ones. Without a type,
    // nullopt is passed on.
    return index.collectRecords(recordTypes_.empty() ? std::nullopt : std::optional<std::string>(recordTypes_.front()));
}

std::vector<std::string> SearchCriteria::regexPatterns() const {
    std::vector<std::string> patterns;
    for (const auto& criterion : expressions_)
        if (criterion.regex) patterns.push_back(criterion.regex->pattern());
    for (const auto& criterion : others_)
        if (criterion.regex) patterns.push_back(criterion.regex->pattern());
    return patterns;
}

// ---- comparisons

bool SearchCriteria::searchCompare(const std::string& value, const std::string& text, int comparison,
                                   bool hasStructure, std::optional<Range>* range, Regex* regex,
                                   Regex::Allowance* allowance) {
    // The value plays no part here: what counts is whether the structure exists, even with empty
    // contents.
    if (comparison == IsAnyText) return hasStructure;
    if (usesRegex(comparison)) {
        // Owns a pattern compiled just for this call when the caller passes none. If it does not
        // compile, "matches" fails and "does not match" holds.
        std::unique_ptr<Regex> local;
        if (!regex) {
            local = Regex::compile(text);
            if (!local) return comparison == DoesNotMatchRegex;
            regex = local.get();
        }
        const Regex::Match match = allowance ? regex->search(value, *allowance) : regex->search(value);
        // Must come before the found test, or a search that was cut short would count as "does not
        // match".
        if (match.unfinished()) {
            if (range) *range = std::nullopt;
            return false;
        }
        if (range) *range = match.found() ? std::optional<Range>(Range{match.position, match.length}) : std::nullopt;
        // One test serves both comparisons: nothing found gives false == false, and so true, for
        // "does not match regex".
        return match.found() == (comparison == MatchesRegex);
    }
    // A comparison outside the known values restricts nothing.
    if (comparison < Is || comparison > IsAfter) return true;
    // Both sides are lowered, so these comparisons ignore case, and the range below is a position
    // in the lowered value.
    const std::string v = textcase::lower(value);
    const std::string t = textcase::lower(text);
    switch (comparison) {
    case Is: return v == t;
    case IsNot: return v != t;
    case Contains:
    case DoesNotContain: {
        const std::size_t at = v.find(t);
        if (range) *range = at == std::string::npos ? std::nullopt : std::optional<Range>(Range{at, t.size()});
        return (at != std::string::npos) == (comparison == Contains);
    }
    case StartsWith: return v.size() >= t.size() && v.compare(0, t.size(), t) == 0;
    case EndsWith: return v.size() >= t.size() && v.compare(v.size() - t.size(), t.size(), t) == 0;
    case DoesNotStartWith: return v.size() < t.size() || v.compare(0, t.size(), t) != 0;
    case DoesNotEndWith: return v.size() < t.size() || v.compare(v.size() - t.size(), t.size(), t) != 0;
    // Ordering is by characters and includes equality: "10" comes before "9", and equal texts
    // satisfy both comparisons.
    case IsBefore: return v <= t;
    case IsAfter: return v >= t;
    default: return true;
    }
}

// The bounds are inclusive: day 500 against target 500 meets both "is before" and "is after".
// Callers sort out day number 0 first.
bool SearchCriteria::searchSdnCompare(SDN sdn, SDN target, int comparison) {
    switch (comparison) {
    case Is: return sdn == target;
    case IsNot: return sdn != target;
    case IsBefore: return sdn <= target;
    case IsAfter: return sdn >= target;
    default: return true;
    }
}

// ---- one record

std::optional<std::string> SearchCriteria::testRecord(GEDCOMRecord& record, GEDCOMModel* model) {
    // A fresh allowance for this record alone; the other overload lets the caller supply one and
    // look at it afterwards.
    Regex::Allowance allowance;
    return testRecord(record, model, allowance);
}

std::optional<std::string> SearchCriteria::testRecord(GEDCOMRecord& record, GEDCOMModel* model,
                                                      Regex::Allowance& allowance) {
    Reading reading = read(record, model);
    return finish(reading, allowance);
}

// Goes through expressions, dates and others in that order and adds one step for each criterion
// met or left pending. The order matters because finish takes its hit text from the first step
// that has one.
SearchCriteria::Reading SearchCriteria::read(GEDCOMRecord& record, GEDCOMModel* model) {
    Reading reading;
    auto yielding = [](std::string text) {
        Step step;
        step.yield = std::move(text);
        return step;
    };
    // Dropping the steps collected so far leaves finish nothing to run for a record already known
    // to fail.
    auto missed = [&reading] {
        reading.missed = true;
        reading.steps.clear();
    };
    // A comparison by regular expression may take long: its values are
    // kept for finish. Every other comparison is cheap and made here, so
    // that a record that fails one is read no further.
    auto compare = [&](std::vector<std::string> values, const std::string& text, int comparison, Regex* regex,
                       bool hasStructure) {
        Step step;
        // Returning true here only means not yet failed; finish gives the verdict. The step points
        // to the criterion's own text and pattern rather than copying them.
        if (comparison != IsAnyText && usesRegex(comparison)) {
            step.pending = true;
            step.values = std::move(values);
            step.text = &text;
            step.comparison = comparison;
            step.regex = regex;
            step.hasStructure = hasStructure;
            reading.steps.push_back(std::move(step));
            return true;
        }
        // The first value that meets the comparison decides and becomes the hit text. An empty
        // list meets nothing, not even "is any text".
        for (auto& value : values)
            if (searchCompare(value, text, comparison, hasStructure)) {
                step.yield = std::move(value);
                reading.steps.push_back(std::move(step));
                return true;
            }
        return false;
    };
    for (auto& criterion : expressions_) {
        // Has to run before lastStructure is asked, since that reports on the latest evaluation of
        // this expression.
        std::string value = criterion.expression.valueInRecord(record, record, model);
        if (!compare({std::move(value)}, criterion.text, criterion.comparison, criterion.regex.get(),
                     criterion.expression.lastStructure() != nullptr)) {
            missed();
            return reading;
        }
    }
    for (auto& criterion : dates_) {
        const std::string value = criterion.expression.valueInRecord(record, record, model);
        SDN sdn = 0;
        // stoll throws on text without a leading number and on overflow; both are treated as
        // having no date.
        try {
            sdn = value.empty() ? 0 : std::stoll(value);
        } catch (const std::exception&) {
            sdn = 0;
        }
        // A record without a usable day number fails whatever the comparison, "is not" included.
        if (sdn == 0 || !searchSdnCompare(sdn, criterion.target, criterion.comparison)) {
            missed();
            return reading;
        }
        // The day number did the comparing, but the hit shows the date as the record has it.
        reading.steps.push_back(yielding(criterion.dateText.valueInRecord(record, record, model)));
    }
    for (auto& criterion : others_) {
        auto dateValues = [&record] {
            std::vector<std::shared_ptr<GEDCOMObject>> nodes;
            record.addNonCHANDateTagsToList(nodes);
            std::vector<std::string> values;
            for (const auto& node : nodes) values.push_back(std::string(node->contents()));
            return values;
        };
        bool met = false;
        switch (criterion.kind) {
        case InAlbum:
            // A row without albums matches nothing.
            met = criterion.album && criterion.album->recordWithIDIncludingAlbums(record.grecordID()) != nullptr;
            // An empty step: album membership is met but offers no hit text.
            if (met) reading.steps.push_back(Step{});
            break;
        case AnyDate:
            met = compare(dateValues(), criterion.text, criterion.comparison, criterion.regex.get(), true);
            break;
        case AnyPlace: {
            std::vector<std::string> values;
            for (const auto& found : record.findAllStructuresWithTag("PLAC", std::nullopt))
                values.push_back(std::string(found.structure->contents()));
            met = compare(std::move(values), criterion.text, criterion.comparison, criterion.regex.get(), true);
            break;
        }
        case CreationDate: {
            auto created = record.creationDate();
            // A record without a creation date is a miss, also for the negative comparisons.
            met = created && compare({std::move(*created)}, criterion.text, criterion.comparison,
                                     criterion.regex.get(), true);
            break;
        }
        case GEDCOMText: {
            std::string text;
            // Not the cache: the main thread owns it.
            record.appendGEDCOMRecord(text, false);
            Step step;
            step.text = &criterion.text;
            step.comparison = criterion.comparison;
            step.regex = criterion.regex.get();
            step.lineOfMatch = true;
            if (usesRegex(criterion.comparison)) {
                step.pending = true;
                step.values.push_back(std::move(text));
                met = true;
            } else {
                // The range is filled only by the "contains" pair. "Does not contain" is met when
                // nothing was found, so it yields no line.
                std::optional<Range> range;
                met = searchCompare(text, criterion.text, criterion.comparison, true, &range);
                if (met && range) step.yield = lineHolding(text, *range);
            }
            if (met) reading.steps.push_back(std::move(step));
            break;
        }
        case AnyDateByDay:
            for (auto& value : dateValues()) {
                // Dates that cannot be read as a day are passed over, and the first one that fits
                // ends the loop.
                const SDN sdn = earliestSdnForDate(value);
                if (sdn != 0 && searchSdnCompare(sdn, criterion.target, criterion.comparison)) {
                    reading.steps.push_back(yielding(std::move(value)));
                    met = true;
                    break;
                }
            }
            break;
        case CreationDateByDay: {
            const auto created = record.creationDate();
            const SDN sdn = created ? earliestSdnForDate(*created) : 0;
            met = sdn != 0 && searchSdnCompare(sdn, criterion.target, criterion.comparison);
            if (met) reading.steps.push_back(yielding(*created));
            break;
        }
        // A kind without a case, such as an Expression row whose field was empty, leaves met
        // false, so no record passes.
        default:
            break;
        }
        if (!met) {
            missed();
            return reading;
        }
    }
    return reading;
}

// Needs only the reading, not the record, so the record may change or be released meanwhile. It
// moves values out of the steps, so a reading can be finished only once.
std::optional<std::string> SearchCriteria::finish(Reading& reading, Regex::Allowance& allowance) {
    if (reading.missed) return std::nullopt;
    std::optional<std::string> hitText;
    for (Step& step : reading.steps) {
        if (step.pending) {
            bool met = false;
            // One value that meets the comparison is enough. A search that could not finish counts
            // as unmet, and the loop goes on to the next value.
            for (auto& value : step.values) {
                std::optional<Range> range;
                if (!searchCompare(value, *step.text, step.comparison, step.hasStructure,
                                   step.lineOfMatch ? &range : nullptr, step.regex, &allowance))
                    continue;
                met = true;
                if (!step.lineOfMatch) step.yield = std::move(value);
                else if (range) step.yield = lineHolding(value, *range);
                break;
            }
            if (!met) return std::nullopt;
        }
        // Later steps are still checked after the text is found, because each of them can reject
        // the record. With yields "", "Oslo" and "1850" the hit text is "Oslo".
        if (!hitText && step.yield && !step.yield->empty()) hitText = std::move(step.yield);
    }
    // The empty string keeps a hit without text distinct from nullopt, which means no hit.
    return hitText.value_or(std::string());
}

}  // namespace kl
