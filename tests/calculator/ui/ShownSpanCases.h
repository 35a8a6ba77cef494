#pragma once
// Pairs of dates whose difference Tempolin shows as a span, for the window's
// and the bus's tests that the span shown is the span calculated with: the
// date it gives back is the one the same text gives typed.
#include <regex>
#include <string>

namespace kl::test {

struct ShownSpanCase {
    const char* name;
    const char* earlier;  // b, from which the shown span is then taken or to which it is added
    const char* later;    // minus earlier gives the span
    bool addsBack;        // earlier plus the span is later again
};

inline constexpr ShownSpanCase kShownSpanCases[] = {
    {"FewDaysOverAMonthEnd", "27 FEB 1900", "3 MAR 1900", true},
    {"OverALeapDay", "28 FEB 1904", "1 MAR 1904", true},
    {"MonthsBetweenMonthEnds", "31 JAN 1901", "30 APR 1901", true},
    {"FromALeapDayToTheNextYear", "29 FEB 1904", "28 FEB 1905", true},
    {"HalfACentury", "1 JAN 1900", "15 MAR 1950", true},
    {"Centuries", "12 MAR 1650", "4 JUL 1976", true},
    // The answer is told in b's calendar: the same day.
    {"OverTheCalendarChange", "@#DJULIAN@ 4 OCT 1582", "15 OCT 1582", false},
    {"JulianYearsFromALeapDay", "@#DJULIAN@ 29 FEB 1700", "@#DJULIAN@ 25 MAR 1753", true},
    {"BeforeChrist", "15 MAR 44 B.C.", "19 AUG 14", true},
    {"OverTheFirstYear", "31 DEC 1 B.C.", "1 JAN 1", true},
    {"Backwards", "15 MAR 1950", "1 JAN 1900", false},
    {"ToAnApproximateYear", "1 JAN 1800", "ABT 1850", false},
    {"ApproximateBoth", "EST 1820", "ABT MAR 1850", false},
    {"ToAnOpenDate", "1 MAR 1850", "AFT 1900", false},
    {"ToARangeOverAMonthEnd", "1 JAN 1900", "BET 31 JAN 1900 AND 1 FEB 1900", false},
};

// The span styles of the preferences, with the word a script names each by.
struct SpanStyleChoice {
    int style;
    const char* word;
};

inline constexpr SpanStyleChoice kSpanStyleChoices[] = {{1, "days"}, {2, "YMD"}, {3, "YD"}, {4, "MD"}, {5, "N"}};

// What a user types for a span shown so: a bare number of days is typed
// with its unit.
inline std::string typedSpan(const std::string& shown, int style) {
    return style == 5 ? std::regex_replace(shown, std::regex("([0-9]+)"), "$1d") : shown;
}

}  // namespace kl::test
