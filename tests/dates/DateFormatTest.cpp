/*
 * Checks how a parsed date is written out as text, by pattern, by keyword style, part by part and
 * in a short form. Each test reads its texts through one helper that parses with default settings,
 * so the tables pair typed text directly with expected output. Patterns are tried on the first
 * calendar date alone, while keyword styles go through the whole date with its prefix and
 * conjunction. The month codes are looked up without parsing.
 */
#include "dates/DateSettings.h"
#include "dates/FullDate.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

FullDate parsedDate(std::string_view text)
{
    FullDate date;
    // A failed parse is recorded with the parser's message but does not stop the test, so later
    // rows still run.
    EXPECT_EQ(date.parse(text, 0, DateSettings{}), 0) << text << ": " << date.errorText();
    return date;
}

struct PatternCase {
    const char* date;
    const char* pattern;
    const char* expected;
};

TEST(DateFormat, PendingLiteralsOnlySeparateWrittenParts)
{
    // Literal text waits until a part is written after it. "Born %d" therefore loses "Born", and
    // "%y AD" ends at the year, while %c in front of %d lets "Born " through. Parts with nothing
    // to show, such as %B for a Hebrew date, write nothing.
    const PatternCase cases[] = {
        {"MAR 1850", "%d %M %y", "MAR 1850"},
        {"1850", "%d %M %y", "1850"},
        {"@#DJULIAN@ 3 MAR 1700", "%e %d %M %y %b", "@#DJULIAN@ 3 MAR 1700"},
        {"5 TSH 5760", "%e %d %M %y %b", "5 TSH 5760"},
        {"15 MAR 44 BC", "%e %d %M %y %b", "15 MAR 0044 B.C."},
        {"5 MAR 1850", "%D/%N/%y", "05/03/1850"},
        {"5 MAR 1850", "%m %d, %y", "Mar 5, 1850"},
        {"5 MAR 1850", "%l %n %Y", "mar 3 1850"},
        {"5 MAR 1850", "Born %d %M %y", "5 MAR 1850"},
        {"5 MAR 1850", "Born %c%d %M %y", "Born 5 MAR 1850"},
        {"5 MAR 1850", "%y AD", "1850"},
        {"5 MAR 1850", "%y %B", "1850 A.D."},
        {"5 TSH 5760", "%y %B", "5760"},
        {"5 MAR 1850", "%y %E", "1850 @#DGREGORIAN@"},
        {"5 MAR 1850", "%y %g", "1850"},
        {"1 VEND 12", "%d %u %y %g", "1 Vend 0012 @#DFRENCH R@"},
        {"5 MAR 1850", "%y %q%d", "1850 %5"},
        {"5 MAR 1850", "%d%", "5%"},
        {"10 FEB 1750/51", "%y", "1750/51"},
        {"1799/00", "%y", "1799/00"},
        {"MAR 850", "%M %y", "MAR 0850"},
        // A missing part takes the separator after it along, so a month and
        // a year read as they would without a day.
        {"AUG 1670", "%M %d, %y", "AUG 1670"},
        {"AUG 1670", "%m %d, %y", "Aug 1670"},
        {"1670", "%M %d, %y", "1670"},
        {"AUG 1670", "%y-%n-%d", "1670-8"},
        {"AUG 1670", "%d.%M.%y", "AUG.1670"},
    };
    for (const PatternCase& c : cases) {
        const FullDate date = parsedDate(c.date);
        EXPECT_EQ(date.firstDate()->format(c.pattern), c.expected) << c.date << " with " << c.pattern;
    }
}

struct StyleCase {
    const char* date;
    int style;
    const char* expected;
};

TEST(DateFormat, KeywordStyles)
{
    // Styles 0 to 2 write words in lower case, capitalised and in capitals. Styles 3 to 5 use a
    // symbol where one exists and otherwise fall back to those three letter forms, so EST in style
    // 5 gives "Est" but ABT gives "c". The dash literals are split because a hex escape would
    // swallow the digits after it.
    const StyleCase cases[] = {
        {"ABT 1850", 0, "abt 1850"},
        {"ABT 1850", 1, "Abt 1850"},
        {"ABT 1850", 2, "ABT 1850"},
        {"ABT 1850", 3, "c 1850"},
        {"BEF 1850", 3, "< 1850"},
        {"AFT 1850", 3, "> 1850"},
        {"EST 1850", 4, "est 1850"},
        {"EST 1850", 5, "Est 1850"},
        {"ABT 1850", 5, "c 1850"},
        {"BET 1850 AND 1860", 0, "bet 1850 and 1860"},
        {"BET 1850 AND 1860", 1, "Bet 1850 and 1860"},
        {"FROM 1850 TO 1860", 1, "From 1850 to 1860"},
        {"BET 1850 AND 1860", 2, "BET 1850 AND 1860"},
        {"BET 1850 AND 1860", 3, "1850\xE2\x80\x94" "1860"},
        {"FROM 1850 TO 1860", 3, "1850\xE2\x80\x93" "1860"},
        {"FROM 1850", 3, "FROM 1850"},
        {"FROM 1850", 4, "from 1850"},
        {"TO 1850", 3, "\xE2\x80\x93 1850"},
        {"INT 1850 (census)", 0, "int 1850 (census)"},
        {"(census)", 3, "INT (census)"},
    };
    for (const StyleCase& c : cases)
        EXPECT_EQ(parsedDate(c.date).format({"%d %M %y", c.style}), c.expected) << c.date << " style " << c.style;
}

TEST(DateFormat, PartTexts)
{
    const FullDate range = parsedDate("BET 1850 AND 1860 (x)");
    const DateFormat style1{"%y", 1};
    EXPECT_EQ(range.prefixText(style1), "Bet");
    EXPECT_EQ(range.firstDateText(style1), "1850");
    // Asked for alone, the conjunction is capitalised, although the same style writes "and" inside
    // a whole range.
    EXPECT_EQ(range.conjunctionText(style1), "And");
    EXPECT_EQ(range.secondDateText(style1), "1860");
    EXPECT_EQ(range.phraseText(), "(x)");
    EXPECT_EQ(range.prefixText({"%y", 3}), "");
    EXPECT_EQ(range.conjunctionText({"%y", 3}), "\xE2\x80\x94");
    const FullDate single = parsedDate("1850");
    EXPECT_EQ(single.prefixText(style1), "");
    EXPECT_EQ(single.conjunctionText(style1), "");
    EXPECT_EQ(single.secondDateText(style1), "");
}

TEST(DateFormat, ShortTextsMarkAndPadTheYear)
{
    // A closed range or period is marked by its later year, so 1850 to 1860 gives "<1860".
    const std::pair<const char*, const char*> cases[] = {
        {"1850", "1850"},
        {"ABT 1850", "c1850"},
        {"BET 1850 AND 1860", "<1860"},
        {"FROM 1850 TO 1860", "<1860"},
        {"FROM 1850", ">1850"},
        {"TO 1850", "<1850"},
        {"AFT 1850", ">1850"},
        {"INT 1850 (census)", "c1850"},
        {"EST 44 BC", "c0044BC"},
        {"10 FEB 1750/51", "1750/51"},
        {"1700/1", "1700/01"},
        {"(phrase only)", "?"},
        {"@#DHEBREW@ 5760", "5760"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parsedDate(text).shortText(), expected) << text;
}

TEST(DateFormat, MonthCodesByCalendar)
{
    EXPECT_STREQ(FullDate::monthName(3, kCalendarGregorian), "MAR");
    EXPECT_STREQ(FullDate::monthName(3, kCalendarJulian), "MAR");
    EXPECT_STREQ(FullDate::monthName(7, kCalendarHebrew), "ADS");
    EXPECT_STREQ(FullDate::monthName(13, kCalendarFrench), "COMP");
    // Month 13 exists in the French calendar but not here, and a number out of range gives an
    // empty string.
    EXPECT_STREQ(FullDate::monthName(13, kCalendarGregorian), "");
    EXPECT_STREQ(FullDate::monthName(0, kCalendarHebrew), "");
}

} // namespace
} // namespace kl
