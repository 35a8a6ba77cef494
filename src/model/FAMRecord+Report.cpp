// The family's report description: its spouses with their life data, the
// marriage and the children, as prose or as labelled list lines. Reads the
// family and its members only, so reports may call it on their worker
// threads.
#include <string>
#include <vector>

#include "dates/DateBridge.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/ReportOptions.h"
#include "model/ReportText.h"

namespace kl {

namespace {

using report::fill;

// The wording that differs between spoken prose and the short form. A report picks one set when it
// is constructed and keeps it throughout.
struct FamilyWords {
    const char* born;
    const char* died;
    const char* female;
    const char* male;
};

constexpr FamilyWords kSpokenWords{"born", "died", "female", "male"};
constexpr FamilyWords kShortWords{"b:", "d:", "F", "M"};

// A marriage this long ago, or a child born this long ago, puts the
// children in the past tense (80 years of 365 days); so does a spouse born
// 105 years ago.
constexpr SDN kPastSinceMarriageOrBirth = 29201;
// Each limit is one day more than the whole years: 80 * 365 = 29200 and 105 * 365 = 38325. With
// the >= tests below, a marriage exactly 29200 days ago still counts as present and one of 29201
// days as past.
constexpr SDN kPastSinceSpouseBirth = 38326;

// Leaves the parenthesis open so that childText can add the birth date behind it and close it
// once. An unknown sex still opens one, with "?".
const char* childSexPart(char16_t sex) {
    switch (sex) {
        case u'F': return " (daughter";
        case u'M': return " (son";
        default: return " (?";
    }
}

// One description in the making: prose into one text, or list lines.
class FamilyReport {
public:
    FamilyReport(const FAMRecord& family, std::uint32_t options)
        : family_(family),
          options_(options),
          list_((options & ReportList) != 0),
          words_(!list_ && (options & ReportSay) ? kSpokenWords : kShortWords) {}

    // The order of the calls is the order of the output. Call it once per object, since the moves
    // hand the collected text or lines to the caller.
    Value build() {
        if (!has(ReportPron)) describeSpouses();
        describeMarriage();
        describeChildren();
        if (list_) return Value(std::move(lines_));
        return Value(std::move(text_));
    }

private:
    // True when at least one of the bits is set, not only when all are, so callers can ask for
    // "date or place" with one mask.
    bool has(std::uint32_t bits) const { return (options_ & bits) != 0; }
    // In list mode each call makes one array entry. In prose the pieces are joined as they are, so
    // callers bring their own closing space.
    void add(const std::string& sentenceOrLine) {
        if (list_)
            lines_.emplace_back(sentenceOrLine);
        else
            text_ += sentenceOrLine;
    }
    std::string nameOf(const INDIRecord& person) const {
        const std::string name = report::text(person.altViewName(), options_);
        return has(ReportLinks) ? report::link(person.grecordID(), name) : name;
    }
    // Answers nullptr for a sex other than F or M, which spouseClause takes as "write nothing".
    const char* sexWord(char16_t sex) const {
        if (sex == u'F') return words_.female;
        if (sex == u'M') return words_.male;
        return nullptr;
    }

    void describeSpouses();
    std::string spouseClause(const std::shared_ptr<INDIRecord>& spouse, bool husbandSlot) const;
    const char* spouseLabel(const std::shared_ptr<INDIRecord>& spouse, bool husbandSlot) const;
    std::string marriageVerb() const;
    void describeMarriage();
    void describeChildren();
    bool startsInPast(SDN today) const;
    std::string childText(const INDIRecord& child, SDN today, bool& past) const;

    // Held by reference, so the family must outlive the report. reportDescription builds and drops
    // the report within one expression.
    const FAMRecord& family_;
    const std::uint32_t options_;
    // Must stay declared before words_: members are initialized in declaration order, and the
    // choice of words reads this flag.
    const bool list_;
    const FamilyWords words_;
    std::string text_;
    Array lines_;
};

// Appends " (b: date in place"-like parts; the separator turns to ", "
// once something was written.
void appendLifeEvent(std::string& clause, std::string& separator, const char* word, const std::string& date,
                     const std::string& place) {
    // Returning before the separator changes tells the caller that nothing was opened.
    if (date.empty() && place.empty()) return;
    if (place.empty())
        clause += fill("%@%@ %@", {separator, word, date});
    else if (date.empty())
        clause += fill("%@%@ in %@", {separator, word, place});
    else
        clause += fill("%@%@ %@ in %@", {separator, word, date, place});
    // For example, with the short words, a birth date "1900" and the place "Oslo" give " (b: 1900
    // in Oslo"; a death date "1970" after it then adds ", d: 1970".
    separator = ", ";
}

// Builds the name and one optional parenthesis. The separator doubles as the state: while it is "
// (" nothing has been opened, and once it is ", " a closing ")" is owed.
std::string FamilyReport::spouseClause(const std::shared_ptr<INDIRecord>& spouse, bool husbandSlot) const {
    // Null stands for an empty slot as well as for a link that does not resolve. The husband's
    // form is capitalized because it begins the prose sentence.
    if (!spouse) return husbandSlot ? "An unknown spouse" : "an unknown spouse";
    std::string clause = nameOf(*spouse);
    std::string separator = " (";
    // Only a known sex is shown: an unknown one would leave an empty "()" or
    // "(, b: ...)".
    if (const char* word = has(ReportSex) && !list_ ? sexWord(spouse->sexChar()) : nullptr) {
        // The sex opens the parenthesis itself, so the life events that follow must start with a
        // comma.
        clause += " (";
        clause += word;
        separator = ", ";
    }
    if (has(ReportBD | ReportBP))
        appendLifeEvent(clause, separator, words_.born,
                        has(ReportBD) ? report::text(spouse->birthDateUser(), options_) : std::string(),
                        has(ReportBP) ? report::place(spouse->birthPlaceWithAddress(), options_) : std::string());
    if (has(ReportDD | ReportDP))
        appendLifeEvent(clause, separator, words_.died,
                        has(ReportDD) ? report::text(spouse->deathDateUser(), options_) : std::string(),
                        has(ReportDP) ? report::place(spouse->deathPlace(), options_) : std::string());
    if (separator != " (") clause += ")";
    return clause;
}

// The spouse's sex decides the label; a spouse of unknown sex, or an empty
// slot, is labelled by the slot.
const char* FamilyReport::spouseLabel(const std::shared_ptr<INDIRecord>& spouse, bool husbandSlot) const {
    const char16_t sex = spouse ? spouse->sexChar() : u'?';
    // A known sex outranks the slot: a man in the wife's slot is labelled "Husband" or "Father", a
    // person of unknown sex there "Wife" or "Mother".
    const bool male = sex == u'M' || (sex != u'F' && husbandSlot);
    if (family_.isUnmarried()) return male ? "Father: %@" : "Mother: %@";
    return male ? "Husband: %@" : "Wife: %@";
}

// Carries a space at both ends because describeSpouses sets the two clauses directly against it.
// With ReportMainLink only the word "married" or "partner" links to the family.
std::string FamilyReport::marriageVerb() const {
    const bool unmarried = family_.isUnmarried();
    if (has(ReportMainLink))
        return unmarried ? " was a " + report::link(family_.grecordID(), "partner") + " to "
                         : " was " + report::link(family_.grecordID(), "married") + " to ";
    return unmarried ? " was a partner to " : " was married to ";
}

void FamilyReport::describeSpouses() {
    const auto husband = family_.husbandRecord();
    const auto wife = family_.wifeRecord();
    if (list_) {
        add(fill(spouseLabel(husband, true), {spouseClause(husband, true)}));
        add(fill(spouseLabel(wife, false), {spouseClause(wife, false)}));
        return;
    }
    add(spouseClause(husband, true) + marriageVerb() + spouseClause(wife, false) + ". ");
}

void FamilyReport::describeMarriage() {
    // Passing this test does not yet promise a sentence: with neither ReportMD nor ReportMP set
    // both texts stay empty, and the method ends at the empty check below.
    if (!has(ReportSN | ReportCN | ReportMD | ReportMP)) return;
    const std::string date = has(ReportMD) ? report::text(family_.marriageDateUser(), options_) : std::string();
    const std::string place = has(ReportMP) ? report::place(family_.marriagePlace(), options_) : std::string();
    const std::string marriage = date.empty() ? place : place.empty() ? date : fill("%@ in %@", {date, place});
    if (marriage.empty()) return;
    add(fill(list_ ? "Married: %@" : "They were married %@. ", {marriage}));
}

// Decides the tense from the parents and the marriage alone; childText may still turn it to past
// for an old child. One known death date is enough.
bool FamilyReport::startsInPast(SDN today) const {
    const auto spouses = {family_.husbandRecord(), family_.wifeRecord()};
    for (const auto& spouse : spouses)
        if (spouse && spouse->deathSDN() != 0) return true;
    const SDN married = family_.marriageSDNMax();
    // A missing date is 0. Without the > 0 test the difference would be the whole day number of
    // today and every undated marriage would count as long past.
    if (married > 0 && today - married >= kPastSinceMarriageOrBirth) return true;
    for (const auto& spouse : spouses) {
        const SDN born = spouse ? spouse->birthSDNMax() : 0;
        if (born > 0 && today - born >= kPastSinceSpouseBirth) return true;
    }
    return false;
}

// Only ever raises `past`, never clears it, so the answer of startsInPast and of earlier children
// survives. A child's age counts only when its birth date is shown.
std::string FamilyReport::childText(const INDIRecord& child, SDN today, bool& past) const {
    std::string text = nameOf(child);
    bool opened = false;
    if (has(ReportSex)) {
        text += childSexPart(child.sexChar());
        opened = true;
    }
    const std::string date = has(ReportBD) ? report::text(child.birthDateUser(), options_) : std::string();
    if (!date.empty()) {
        text += fill(opened ? ", %@ %@" : " (%@ %@", {words_.born, date});
        opened = true;
        const SDN born = child.birthSDNMax();
        if (born > 0 && today - born >= kPastSinceMarriageOrBirth) past = true;
    }
    if (opened) text += ")";
    return text;
}

void FamilyReport::describeChildren() {
    if (!has(ReportCN)) return;
    const auto children = family_.children();
    if (children.empty()) return;
    // Read once, so that the marriage, the spouses and all children are measured against the same
    // day.
    const SDN today = todaySdn();
    bool past = startsInPast(today);
    std::vector<std::string> texts;
    // All texts must be made before the verb is chosen, because a single child born long enough
    // ago puts the whole sentence in the past.
    for (const auto& child : children) texts.push_back(childText(*child, today, past));
    if (list_) {
        for (std::size_t i = 0; i < texts.size(); ++i) add((i == 0 ? "Children: " : "     ") + texts[i]);
        return;
    }
    const std::string joined = report::joinNames(texts);
    if (texts.size() == 1)
        add(fill("Their child %@ %@. ", {past ? "was" : "is", joined}));
    else
        add(fill("Their children %@ %@.  ", {past ? "were" : "are", joined}));
}

}  // namespace

Value FAMRecord::reportDescription(std::uint32_t options) const { return FamilyReport(*this, options).build(); }

}  // namespace kl
