// Regular expressions on user text: ICU's syntax over UTF-8 with byte
// positions, bad patterns refused, and the patterns that overflowed the
// stack or ran for minutes under std::regex ending within their allowance.
#include <gtest/gtest.h>

#include <string>

#include "foundation/Regex.h"

namespace kl {
namespace {

using Outcome = Regex::Outcome;

// One search and its expected result. Position and length are bytes and are compared only for
// Found, so the NotFound rows leave them at zero.
struct SearchCase {
    const char* pattern;
    std::string text;
    Outcome outcome;
    std::size_t position = 0;
    std::size_t length = 0;
};

class RegexSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(RegexSearch, FindsTheFirstMatchInBytes) {
    const SearchCase& c = GetParam();
    std::string error;
    auto regex = Regex::compile(c.pattern, &error);
    ASSERT_TRUE(regex) << error;
    const Regex::Match match = regex->search(c.text);
    EXPECT_EQ(match.outcome, c.outcome);
    if (c.outcome == Outcome::Found) {
        EXPECT_EQ(match.position, c.position);
        EXPECT_EQ(match.length, c.length);
    }
}

// In the first row the N of NOTE has no digit after it, so the match is N42 at byte 7. The letter
// ë takes two bytes, which makes "Zoë" 4 long and puts "Anna" at 5. Without (?m), ^ matches only
// at the start of the text; with it, the line after the 12 bytes of "0 @I1@ INDI\n" matches too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSearch,
    ::testing::Values(SearchCase{"N[0-9]+", "1 NOTE N42 N7", Outcome::Found, 7, 3},
                      // Letters of any script; positions count bytes.
                      SearchCase{"\\p{L}+", "42 Zoë!", Outcome::Found, 3, 4},
                      SearchCase{"Anna", "Zoë Anna", Outcome::Found, 5, 4},
                      SearchCase{"^[A-Z]", "anna", Outcome::NotFound},
                      SearchCase{"^1 NAME", "0 @I1@ INDI\n1 NAME Ada", Outcome::NotFound},
                      SearchCase{"(?m)^1 NAME", "0 @I1@ INDI\n1 NAME Ada", Outcome::Found, 12, 6},
                      // A stray byte is one character and keeps its place.
                      SearchCase{"b.c", std::string("a\xff" "b\xfe" "c"), Outcome::Found, 2, 3},
                      SearchCase{"x*", "", Outcome::Found, 0, 0},
                      // Recursed once per character in std::regex and overflowed the worker's stack.
                      SearchCase{"(.|\\n)*x", std::string(30000, 'a') + "\nx", Outcome::Found, 0, 30002},
                      SearchCase{"[^x]*x", std::string(30000, 'b') + "x", Outcome::Found, 0, 30001}));

TEST(Regex, RefusesWhatIsNoPattern) {
    // In order: an unclosed group, an unclosed set, a repeat with nothing before it, a range whose
    // minimum exceeds its maximum, and an unknown property. Each must also leave a message in
    // error.
    for (const char* pattern : {"(", "[a-", "*a", "a{2,1}", "\\p{NoSuchProperty}"}) {
        std::string error;
        EXPECT_FALSE(Regex::compile(pattern, &error)) << pattern;
        EXPECT_FALSE(error.empty()) << pattern;
    }
    EXPECT_FALSE(Regex::compile(std::string(20000, '(') + "a" + std::string(20000, ')')))
        << "deep nesting is refused, not recursed into";
}

TEST(Regex, WorkBeyondTheAllowanceEndsTheSearch) {
    auto catastrophic = Regex::compile("(a*)*b");
    ASSERT_TRUE(catastrophic);
    // With no b in the text every attempt fails, and the nested stars can divide 40 letters in
    // exponentially many ways before that is certain.
    const std::string as(40, 'a');
    Regex::Allowance allowance(50);
    const Regex::Match match = catastrophic->search(as, allowance);
    EXPECT_EQ(match.outcome, Outcome::TooLong);
    EXPECT_TRUE(match.unfinished());
    EXPECT_EQ(allowance.interruption(), Outcome::TooLong);
    EXPECT_TRUE(allowance.exhausted());
    // The next search of the same record gets nothing more.
    auto simple = Regex::compile("a");
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->search("a", allowance).outcome, Outcome::TooLong);
    // A fresh allowance starts again.
    Regex::Allowance fresh(50);
    // The same pattern and text that the spent allowance turned away succeed here, so the refusal
    // belonged to the allowance and left nothing behind in the regex.
    EXPECT_EQ(simple->search("a", fresh).outcome, Outcome::Found);
    EXPECT_FALSE(fresh.interruption());
}

TEST(Regex, QuadraticWorkOverALongNoteRunsOut) {
    auto regex = Regex::compile("[^x]*x");
    ASSERT_TRUE(regex);
    const std::string note(30000, 'b');
    // There is no x, so the attempt from each start runs to the end of the text and the work grows
    // with the square of the length: 30000 characters cost about a hundred times what 3000 do.
    EXPECT_EQ(regex->search(note).outcome, Outcome::TooLong);
    EXPECT_EQ(regex->search(std::string(3000, 'b')).outcome, Outcome::NotFound) << "a tenth of the work finishes";
}

TEST(Regex, BacktrackingBeyondTheStackLimitIsRefused) {
    auto regex = Regex::compile("(.|\\n)*x");
    ASSERT_TRUE(regex);
    // The text does end in x, so a match exists. The outcome must say that the search gave up and
    // not that nothing was found.
    const Regex::Match match = regex->search(std::string(2000000, 'a') + "x");
    EXPECT_EQ(match.outcome, Outcome::TooDeep);
}

TEST(Regex, TheAllowancesQuestionStopsALongSearch) {
    auto regex = Regex::compile("(a*)*b");
    ASSERT_TRUE(regex);
    int asked = 0;
    // The question answers true twice and false the third time, which ends the search. The default
    // units are passed so that the question, not a small allowance, is what stops it.
    Regex::Allowance allowance(Regex::kDefaultUnits, [&asked] { return ++asked < 3; });
    const Regex::Match match = regex->search(std::string(40, 'a'), allowance);
    EXPECT_EQ(match.outcome, Outcome::Stopped);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(allowance.interruption(), Outcome::Stopped);
    EXPECT_LT(allowance.spent(), 5);
}

}  // namespace
}  // namespace kl
