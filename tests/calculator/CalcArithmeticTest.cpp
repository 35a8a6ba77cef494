/*
 * Table-driven tests for reading dates and time spans and for the arithmetic between them. A row
 * names an operation and gives its operands as text; the fixture parses them, calls the matching
 * calc function and turns the outcome back into text, so a value, an error message and a refused
 * operation ("none") are compared in the same way. The first table shows spans as bounds in days
 * and runs as one test per row. The second shows them in years, months and days and loops over its
 * rows inside one test. A last test checks which calendar a parsed date reports as common to its
 * parts.
 */
#include "calculator/CalcEngine.h"
#include "calculator/DateArithmetic.h"
#include "calculator/SpanArithmetic.h"

#include <gtest/gtest.h>

#include <string>

namespace kl {
namespace {

using calc::kOpenSpanHigh;
using calc::kOpenSpanLow;

// Chooses the branch of the test switches. ReadSpan, ReadDate and Negate take only the left
// operand, so their rows leave the right one empty.
enum class Op { ReadSpan, ReadDate, DatePlusSpan, DateMinusSpan, DateMinusDate, SpanMinusSpan, SpanPlusSpan, Negate };

struct ArithmeticCase {
    // Becomes the suffix of the googletest name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    Op op;
    // Plain pointers: the text must outlive the tests, which holds for literals and for the static
    // string used by TooManyParts.
    const char* left;
    const char* right;
    std::string expected;  // a span's bounds, a date, "none" or the message
};

// Found by googletest through the namespace of the type; without it a failure would print the raw
// bytes of the row instead of its name.
std::ostream& operator<<(std::ostream& os, const ArithmeticCase& c)
{
    return os << c.name;
}

// Turns a span into the day notation of the first table: "2y" gives "730", "BET 2y AND 3y" gives
// "730..1095", "FROM 2y" gives "at least 730". The open ends are tested before the bounds are
// printed, so a sentinel value doesn't appear as a day count.
std::string boundsText(const TimeSpan& span)
{
    std::int64_t lower, upper;
    calc::spanBounds(span, lower, upper);
    if (lower <= kOpenSpanLow)
        return "at most " + std::to_string(upper);
    if (upper >= kOpenSpanHigh)
        return "at least " + std::to_string(lower);
    if (lower == upper)
        return std::to_string(lower);
    return std::to_string(lower) + ".." + std::to_string(upper);
}

// An empty optional is how the calc functions say that there is no answer; the tables spell it
// "none".
std::string answer(const std::optional<TimeSpan>& span)
{
    return span ? boundsText(*span) : "none";
}

// Parses operands and formats results for both tables. Googletest builds a new fixture for each
// test, so rows of the first table don't share an engine, while those of the second do.
class Arithmetic : public ::testing::TestWithParam<ArithmeticCase> {
protected:
    TimeSpan span(const char* text)
    {
        TimeSpan s;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void.
        // After a failed parse the test therefore goes on with whatever the span holds, and the
        // message here is the one to read first.
        EXPECT_EQ(calc::parseTimeSpan(s, text), 0) << text << ": " << s.errorText();
        return s;
    }
    FullDate date(const char* text)
    {
        FullDate d;
        EXPECT_EQ(engine.parseDate(d, text), 0) << text << ": " << d.errorText();
        return d;
    }
    // Adds the span for a sign of +1 and subtracts it for -1. addSpan changes the date in place
    // and the condition is evaluated first, so formatDate sees the moved date; when addSpan
    // returns false the date is not looked at again.
    std::string added(const char* dateText, const char* spanText, int sign)
    {
        FullDate d = date(dateText);
        return calc::addSpan(d, span(spanText), sign) ? engine.formatDate(d) : "none";
    }

    CalcEngine engine;
};

TEST_P(Arithmetic, GivesTheAnswer)
{
    const ArithmeticCase& c = GetParam();
    std::string got;
    switch (c.op) {
    case Op::ReadSpan: {
        TimeSpan s;
        // A failed parse is a valid outcome here: its message becomes the answer, which is why
        // this branch doesn't go through span(), where a failure would fail the test.
        got = calc::parseTimeSpan(s, c.left) == 0 ? boundsText(s) : s.errorText();
        break;
    }
    case Op::ReadDate: {
        FullDate d;
        got = engine.parseDate(d, c.left) == 0 ? engine.formatDate(d) : d.errorText();
        break;
    }
    case Op::DatePlusSpan: got = added(c.left, c.right, +1); break;
    case Op::DateMinusSpan: got = added(c.left, c.right, -1); break;
    case Op::DateMinusDate: got = answer(calc::difference(date(c.left), date(c.right))); break;
    case Op::SpanMinusSpan: got = answer(calc::spanDifference(span(c.left), span(c.right))); break;
    case Op::SpanPlusSpan: got = answer(calc::spanSum(span(c.left), span(c.right))); break;
    case Op::Negate: {
        TimeSpan s = span(c.left);
        // negate works in place, so the span needs a variable of its own. The bounds change places
        // as well as sign: 730..1095 becomes -1095..-730.
        calc::negate(s);
        got = boundsText(s);
        break;
    }
    }
    EXPECT_EQ(got, c.expected);
}

// Repeats "1d " nineteen times, enough parts for the reader to refuse the span as too long.
std::string nineteenParts()
{
    std::string text;
    for (int i = 0; i < 19; ++i)
        text += "1d ";
    return text;
}
// Must stay above kCases: statics in one source file are initialised in order of definition, and
// the table takes a pointer into this string.
const std::string kNineteenParts = nineteenParts();

// "2y 3m" is 730 + 91 = 821 days, and a minus at either end turns the whole sum. Open ends decide
// several rows: AFT 1900 counts from 1 JAN 1900, which is 18203 days after 1 MAR 1850, with no
// upper limit. AFT minus AFT is open both ways and so gives "none", as does AFT plus "TO 10y". A
// range fails as a whole if one end leaves its calendar: French year 12 plus 1y still fits, but 13
// plus 3y does not.
const ArithmeticCase kCases[] = {
    // Reading spans: each unit truncated by itself, the sign for the whole.
    {"YearsAndMonths", Op::ReadSpan, "2y 3m", "", "821"},
    {"LeadingMinus", Op::ReadSpan, "-2y 3m", "", "-821"},
    {"TrailingMinus", Op::ReadSpan, "2y -", "", "-730"},
    {"TwoSigns", Op::ReadSpan, "- -2y", "", "A time has more than one negative sign."},
    {"BetweenRange", Op::ReadSpan, "BET 2y AND 3y", "", "730..1095"},
    {"ReversedRange", Op::ReadSpan, "3y TO 2y", "", "730..1095"},
    {"EnDashRange", Op::ReadSpan, "2y \xE2\x80\x93 3y", "", "730..1095"},
    {"EmDashRange", Op::ReadSpan, "2y \xE2\x80\x94 3y", "", "730..1095"},
    {"AtLeast", Op::ReadSpan, "FROM 2y", "", "at least 730"},
    {"AtMost", Op::ReadSpan, "to 10d", "", "at most 10"},
    {"InconsistentWords", Op::ReadSpan, "TO 2y AND 3y", "", "The time words are inconsistent."},
    {"TooManyParts", Op::ReadSpan, kNineteenParts.c_str(), "", "The complete time span has too many parts."},
    {"CapitalUnit", Op::ReadSpan, "2Y", "", "The time span number <2Y> not followed by 'y', 'm', or 'd'."},
    {"NoUnit", Op::ReadSpan, "30", "", "The time span number <30> not followed by 'y', 'm', or 'd'."},
    {"UnknownWord", Op::ReadSpan, "2y about", "", "The time span part <ABOUT> is not allowed in times."},
    {"Empty", Op::ReadSpan, " ( ) ", "", "The time is empty."},
    // Reading dates by the calculator's rules.
    {"PhraseMakesInt", Op::ReadDate, "1900 (census)", "", "INT 1900 (census)"},
    {"PhraseAlone", Op::ReadDate, "(unknown)", "", "INT (unknown)"},
    {"PhraseNeedsInt", Op::ReadDate, "ABT 1900 (x)", "", "A date with a comment phrase can only begin in INT."},
    {"PhraseNotInRange", Op::ReadDate, "1900 TO 1910 (x)", "",
     "A date comment phrase not allowed in a date range."},
    {"AdarOne", Op::ReadDate, "1 ADAR_I 5700", "", "@#DHEBREW@ 1 ADR 5700"},
    {"AdarTwoWord", Op::ReadDate, "1 ADARSHENI 5700", "", "@#DHEBREW@ 1 ADS 5700"},
    {"AdarTwoSeparate", Op::ReadDate, "ADAR II 5700", "", "The date part <II> is not allowed in dates."},
    {"HebrewWord", Op::ReadDate, "3 tishri 5700", "", "@#DHEBREW@ 3 TSH 5700"},
    {"AngleQuotes", Op::ReadDate, "1 FOO 1900", "", "The date part <FOO> is not allowed in dates."},
    {"LowerKeyword", Op::ReadDate, "abt 1900", "", "ABT 1900"},
    // A date plus or minus a span.
    {"DayPlusDays", Op::DatePlusSpan, "1 MAR 1900", "10d", "11 MAR 1900"},
    {"DayMinusDays", Op::DateMinusSpan, "11 MAR 1900", "10d", "1 MAR 1900"},
    {"YearPlusYear", Op::DatePlusSpan, "1900", "1y", "1901"},
    {"DayPlusAtLeast", Op::DatePlusSpan, "1 MAR 1900", "FROM 2y", "AFT 1 MAR 1902"},
    {"DayPlusAtMost", Op::DatePlusSpan, "1 MAR 1900", "TO 2y", "BEF 1 MAR 1902"},
    {"AfterPlusAtMost", Op::DatePlusSpan, "AFT 1900", "TO 10y", "none"},
    {"AboutKeepsNoDay", Op::DatePlusSpan, "ABT 1900", "10y", "ABT 1910"},
    {"DayPlusRange", Op::DatePlusSpan, "1 MAR 1900", "BET 10d AND 20d", "BET 11 MAR 1900 AND 21 MAR 1900"},
    {"BeforeFirstDay", Op::DateMinusSpan, "@#DJULIAN@ 5 JAN 4713 B.C.", "10d", "none"},
    // The French Republican calendar has days from 1 VEND 1 to its
    // fourteenth year only.
    {"FrenchNextDay", Op::DatePlusSpan, "@#DFRENCH R@ 1 VEND 1", "1d", "@#DFRENCH R@ 2 VEND 0001"},
    {"BeforeTheFrenchCalendar", Op::DateMinusSpan, "@#DFRENCH R@ 1 VEND 1", "1d", "none"},
    {"AfterTheFrenchCalendar", Op::DatePlusSpan, "@#DFRENCH R@ 1 VEND 14", "800d", "none"},
    {"FrenchYearsAfterTheCalendar", Op::DatePlusSpan, "@#DFRENCH R@ 14", "5y", "none"},
    {"FrenchRangeLeavingTheCalendar", Op::DatePlusSpan, "BET @#DFRENCH R@ 1 VEND 12 AND @#DFRENCH R@ 1 VEND 13",
     "BET 1y AND 3y", "none"},
    // Differences of dates, open where a date is.
    {"DayMinusDay", Op::DateMinusDate, "1 MAR 1901", "1 MAR 1900", "365"},
    {"AfterMinusDay", Op::DateMinusDate, "AFT 1900", "1 MAR 1850", "at least 18203"},
    {"DayMinusAfter", Op::DateMinusDate, "1 MAR 1850", "AFT 1900", "at most -18203"},
    {"AfterMinusAfter", Op::DateMinusDate, "AFT 1900", "AFT 1850", "none"},
    {"YearMinusDay", Op::DateMinusDate, "1900", "1 JAN 1900", "0..363"},
    // Spans with spans.
    {"AtLeastMinusAtLeast", Op::SpanMinusSpan, "FROM 2y", "FROM 1y", "none"},
    {"RangeMinusSpan", Op::SpanMinusSpan, "BET 2y AND 3y", "1y", "365..730"},
    {"AtLeastPlusSpan", Op::SpanPlusSpan, "FROM 2y", "1y", "at least 1095"},
    {"SpanPlusSpan", Op::SpanPlusSpan, "10d", "-3d", "7"},
    {"NegateRange", Op::Negate, "BET 2y AND 3y", "", "-1095..-730"},
    {"NegateAtLeast", Op::Negate, "FROM 2y", "", "at most -730"},
};

// The lambda names each test after its row, so one case can be picked with a filter on that name.
INSTANTIATE_TEST_SUITE_P(Calculator, Arithmetic, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The calculator's examples and the faults once seen, with the answers a
// calendar gives: differences counted in whole years, months and days;
// years and months added on the calendar, keeping the date's form; only a
// bare day count shown in average years and months.
struct CalendarCase {
    Op op;
    const char* left;
    const char* right;
    // As the rows show, 1 gives days, 2 years, months and days, 3 years and days, 4 months and
    // days. Rows answering with a date hold 0, which is not read.
    int style;  // of a span answer
    const char* expected;
};

// Leaves out the operation and the style, so rows differing only in these, such as the four for 3
// JAN 1921 and 12 MAR 1850, are told apart by their expected text.
std::ostream& operator<<(std::ostream& os, const CalendarCase& c)
{
    return os << c.left << " / " << c.right;
}

// Inherits the helpers only. Its test is a TEST_F and has no parameter, so GetParam must not be
// called there.
class CalendarUnits : public Arithmetic {};

TEST_F(CalendarUnits, CountAndMoveOnTheCalendar)
{
    // Whole years and months are counted first, then the days left over: from 29 FEB 1904, 11
    // months reach 29 JAN 1905 and 30 days more reach 28 FEB. A bare 400d uses averages instead:
    // 365 for the year, 30 for the month, 5 left. For ABT 1800 the middle of the year is moved, so
    // 40y 3m stays in 1840 while 40y 9m passes into 1841.
    const CalendarCase cases[] = {
        {Op::DateMinusDate, "1 JAN 1901", "1 JAN 1900", 2, "1y 0m 0d"},
        {Op::DateMinusDate, "1 FEB 1900", "1 JAN 1900", 2, "0y 1m 0d"},
        {Op::DateMinusDate, "3 JAN 1921", "12 MAR 1850", 2, "70y 9m 22d"},
        {Op::DateMinusDate, "3 JAN 1921", "12 MAR 1850", 3, "70y 297d"},
        {Op::DateMinusDate, "3 JAN 1921", "12 MAR 1850", 4, "849m 22d"},
        {Op::DateMinusDate, "3 JAN 1921", "12 MAR 1850", 1, "25864d"},
        {Op::DateMinusDate, "12 MAR 1850", "3 JAN 1921", 2, "-(70y 9m 22d)"},
        {Op::DateMinusDate, "1 JAN 1905", "1 JAN 1904", 3, "1y 0d"},
        // From the 31st, February ends on its last day.
        {Op::DateMinusDate, "1 MAR 1900", "31 JAN 1900", 2, "0y 1m 1d"},
        {Op::DateMinusDate, "28 FEB 1905", "29 FEB 1904", 2, "0y 11m 30d"},
        {Op::DateMinusDate, "@#DJULIAN@ 1 MAR 1700", "@#DJULIAN@ 1 FEB 1700", 2, "0y 1m 0d"},
        {Op::DateMinusDate, "AFT 1900", "1 MAR 1850", 2, "FROM 49y 10m 0d"},
        {Op::DateMinusDate, "1 MAR 1850", "AFT 1900", 2, "TO -(49y 10m 0d)"},
        {Op::DateMinusDate, "1900", "1 JAN 1900", 2, "0y 0m 0d TO 0y 11m 29d"},
        {Op::ReadSpan, "40y 3m", "", 2, "40y 3m 0d"},
        {Op::ReadSpan, "15m", "", 2, "1y 3m 0d"},
        {Op::ReadSpan, "2y 3m", "", 1, "821d"},
        {Op::ReadSpan, "400d", "", 2, "1y 1m 5d"},
        {Op::ReadSpan, "-2y 3m", "", 2, "-(2y 3m 0d)"},
        // As many days in other units are still a range.
        {Op::ReadSpan, "30d TO 1m", "", 2, "0y 0m 30d TO 0y 1m 0d"},
        {Op::DatePlusSpan, "1 MAR 1900", "30d TO 1m", 0, "BET 31 MAR 1900 AND 1 APR 1900"},
        {Op::DateMinusDate, "BET 31 JAN 1900 AND 1 FEB 1900", "1 JAN 1900", 2, "0y 0m 30d TO 0y 1m 0d"},
        {Op::ReadSpan, "30d TO 30d", "", 2, "0y 0m 30d"},
        {Op::DatePlusSpan, "1800", "40y", 0, "1840"},
        {Op::DatePlusSpan, "ABT 1800", "40y", 0, "ABT 1840"},
        {Op::DatePlusSpan, "ABT 1900", "10y", 0, "ABT 1910"},
        // An approximate date keeps its precision with months in the span:
        // the middle of the range, told as finely as the date was.
        {Op::DatePlusSpan, "ABT 1800", "40y 3m", 0, "ABT 1840"},
        {Op::DatePlusSpan, "EST 1800", "40y 9m", 0, "EST 1841"},
        {Op::DateMinusSpan, "CAL 1800", "2y 3m", 0, "CAL 1798"},
        {Op::DatePlusSpan, "ABT MAR 1800", "1y 10d", 0, "ABT MAR 1801"},
        {Op::DatePlusSpan, "BET 1800 AND 1810", "40y", 0, "BET 1840 AND 1850"},
        {Op::DatePlusSpan, "MAR 1850", "2y 3m", 0, "JUN 1852"},
        {Op::DatePlusSpan, "12 MAR 1850", "70y 9m 22d", 0, "3 JAN 1921"},
        {Op::DateMinusSpan, "3 JAN 1921", "70y 9m 22d", 0, "12 MAR 1850"},
        {Op::DatePlusSpan, "31 JAN 1900", "1m", 0, "28 FEB 1900"},
        {Op::DatePlusSpan, "1 MAR 1900", "FROM 2y", 0, "AFT 1 MAR 1902"},
        {Op::DatePlusSpan, "1 MAR 1904", "BET 1y AND 2y", 0, "BET 1 MAR 1905 AND 1 MAR 1906"},
        // Months on a year alone cannot keep its form: every day it may be.
        {Op::DatePlusSpan, "1850", "3m", 0, "BET APR 1850 AND MAR 1851"},
        {Op::SpanPlusSpan, "2y 3m", "1y 11m", 2, "4y 2m 0d"},
        {Op::SpanMinusSpan, "1y", "2m", 2, "0y 10m 0d"},
        {Op::SpanPlusSpan, "FROM 2y", "1y", 2, "FROM 3y 0m 0d"},
        {Op::SpanPlusSpan, "2y", "10d", 2, "2y 0m 10d"},
        {Op::Negate, "BET 2y AND 3y", "", 2, "-(3y 0m 0d) TO -(2y 0m 0d)"},
    };
    for (const CalendarCase& c : cases) {
        // Ties a failure to its row, including one raised inside span() or date(), since the rows
        // share a single test.
        SCOPED_TRACE(::testing::PrintToString(c));
        std::string got;
        // Uses the style of the current row, so it has to be made inside the loop.
        const auto shown = [&](const std::optional<TimeSpan>& span) {
            return span ? engine.formatSpan(*span, c.style) : std::string("none");
        };
        switch (c.op) {
        case Op::ReadSpan: got = shown(span(c.left)); break;
        case Op::DatePlusSpan: got = added(c.left, c.right, +1); break;
        case Op::DateMinusSpan: got = added(c.left, c.right, -1); break;
        case Op::DateMinusDate: got = shown(calc::difference(date(c.left), date(c.right))); break;
        case Op::SpanMinusSpan: got = shown(calc::spanDifference(span(c.left), span(c.right))); break;
        case Op::SpanPlusSpan: got = shown(calc::spanSum(span(c.left), span(c.right))); break;
        case Op::Negate: {
            TimeSpan s = span(c.left);
            calc::negate(s);
            got = shown(s);
            break;
        }
        // No row asks for this; the label keeps the switch complete over Op.
        case Op::ReadDate: break;
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(CalculatorDates, CommonCalendarNeedsBothDatesInOne)
{
    CalcEngine engine;
    FullDate date;
    // Only the first date names the Julian calendar, so the two ends have none in common and the
    // result is 0. ASSERT stops the test here, as the check below means nothing for a date that
    // was not parsed.
    ASSERT_EQ(engine.parseDate(date, "BET @#DJULIAN@ 1700 AND 1710"), 0);
    EXPECT_EQ(calc::commonCalendar(date), 0);
    ASSERT_EQ(engine.parseDate(date, "@#DJULIAN@ 1700", 1), 0);
    EXPECT_EQ(calc::commonCalendar(date), kCalendarJulian);
    // A date that was never filled in also gives 0.
    EXPECT_EQ(calc::commonCalendar(FullDate()), 0);
}

} // namespace
} // namespace kl
