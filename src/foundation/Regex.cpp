/*
 * Compiles a pattern into one ICU matcher that is kept and reused, and runs searches that can be
 * cut short. A search lends the matcher its text for the length of the call, and onProgress
 * watches the work while ICU matches. Afterwards the matcher is pointed at an empty text, the
 * units spent are charged to the allowance, and ICU's status becomes an Outcome. Searches that
 * share an allowance draw on one budget, and once it is used up the next ones end before ICU is
 * asked.
 */
#include "foundation/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <limits>

namespace kl {

namespace {

// utext_openUTF8 allocates the UText when given nullptr, and utext_close frees it; the bytes
// searched stay the caller's.
struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};
using TextPtr = std::unique_ptr<UText, TextCloser>;

// The matcher's callback context for one search.
struct Watch {
    Regex::Allowance* allowance = nullptr;
    std::int64_t before = 0;  // spent before this search
    std::int64_t limit = 0;
    const std::function<bool()>* keepGoing = nullptr;
    std::int32_t units = 0;  // reached by this search
    std::optional<Regex::Outcome> why;
};

// Returning false makes ICU give up with U_REGEX_STOPPED_BY_CALLER, which does not tell the two
// causes apart, so `why` records which it was. With 990 units spent before and a limit of 1000,
// the search is stopped when it reports 10.
UBool U_CALLCONV onProgress(const void* context, int32_t units) {
    auto* watch = static_cast<Watch*>(const_cast<void*>(context));
    watch->units = units;
    if (watch->before + units >= watch->limit) {
        watch->why = Regex::Outcome::TooLong;
        return false;
    }
    if (*watch->keepGoing && !(*watch->keepGoing)()) {
        watch->why = Regex::Outcome::Stopped;
        return false;
    }
    return true;
}

}  // namespace

struct Regex::Matcher {
    // ICU's matcher refers to the pattern it was made from, so the pattern is declared first and
    // destroyed last.
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
};

Regex::Regex(std::string pattern, std::unique_ptr<Matcher> matcher)
    : pattern_(std::move(pattern)), matcher_(std::move(matcher)) {}

// Defined here because the header only declares Matcher, and unique_ptr needs the complete type to
// delete it.
Regex::~Regex() = default;

std::unique_ptr<Regex> Regex::compile(std::string_view pattern, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (pattern.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return fail("The pattern is too long.");
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    auto matcher = std::make_unique<Matcher>();
    matcher->pattern.reset(icu::RegexPattern::compile(text, 0, where, status));
    if (U_FAILURE(status)) {
        std::string why = u_errorName(status);
        // The offset counts from 0: 4 is shown as character 5.
        if (where.offset >= 0) why += " at character " + std::to_string(where.offset + 1);
        return fail(why);
    }
    matcher->matcher.reset(matcher->pattern->matcher(status));
    if (U_FAILURE(status)) return fail(u_errorName(status));
    matcher->matcher->setStackLimit(kStackLimitBytes, status);
    if (U_FAILURE(status)) return fail(u_errorName(status));
    return std::unique_ptr<Regex>(new Regex(std::string(pattern), std::move(matcher)));
}

Regex::Match Regex::search(std::string_view text) {
    Allowance allowance;
    return search(text, allowance);
}

Regex::Match Regex::search(std::string_view text, Allowance& allowance) {
    Match match;
    // The match carries this search's outcome, while the allowance keeps the first interruption it
    // met.
    auto interrupted = [&](Outcome why) {
        match.outcome = why;
        if (!allowance.interruption_) allowance.interruption_ = why;
        return match;
    };
    if (allowance.exhausted()) return interrupted(Outcome::TooLong);
    if (allowance.keepGoing_ && !allowance.keepGoing_()) return interrupted(Outcome::Stopped);
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int64_t>::max())) return interrupted(Outcome::TooLong);

    UErrorCode status = U_ZERO_ERROR;
    TextPtr input(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status)) return interrupted(Outcome::TooDeep);
    icu::RegexMatcher& matcher = *matcher_->matcher;
    matcher.reset(input.get());
    Watch watch{&allowance, allowance.spent_, allowance.units_, &allowance.keepGoing_, 0, std::nullopt};
    matcher.setMatchCallback(onProgress, &watch, status);
    const bool found = U_SUCCESS(status) && matcher.find(status);
    if (found && U_SUCCESS(status)) {
        // Positions in a UTF-8 UText are byte offsets: \d+ in "é12" starts at 2 and ends at 4, a
        // length of 2.
        UErrorCode ends = U_ZERO_ERROR;
        const int64_t start = matcher.start64(ends);
        const int64_t end = matcher.end64(ends);
        match.outcome = Outcome::Found;
        match.position = static_cast<std::size_t>(start);
        match.length = static_cast<std::size_t>(std::max<int64_t>(end - start, 0));
    }
    // The matcher keeps no pointer into a text that is about to go.
    UErrorCode cleared = U_ZERO_ERROR;
    TextPtr empty(utext_openUTF8(nullptr, "", 0, &cleared));
    matcher.reset(empty.get());
    matcher.setMatchCallback(nullptr, nullptr, cleared);
    // Charged however the search ended; one that finishes before ICU's first report costs nothing.
    allowance.spent_ += watch.units;

    if (status == U_REGEX_STOPPED_BY_CALLER) return interrupted(watch.why.value_or(Outcome::Stopped));
    if (status == U_REGEX_TIME_OUT) return interrupted(Outcome::TooLong);
    if (status == U_REGEX_STACK_OVERFLOW || status == U_MEMORY_ALLOCATION_ERROR) return interrupted(Outcome::TooDeep);
    if (U_FAILURE(status)) return interrupted(Outcome::TooDeep);
    return match;
}

}  // namespace kl
