/*
 * Works the calculator window as a user would, through keys, buttons and menus, and checks the
 * texts and labels of its five registers. The registers act as a stack: typing changes a alone,
 * the keypad's Enter copies a into b and moves the older values up, and sums and differences take
 * b and a as operands and leave the answer in a. Refused input shows up in the fixture's alerts or
 * its count of beeps, which many tests check along with the registers. Tables of cases cover text
 * length, word buttons and failed calculations.
 */
#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>

#include <filesystem>

#include "CalculatorTestSupport.h"

namespace kl::test {
namespace {

constexpr int A = TPModel::kA, B = TPModel::kB, C = TPModel::kC, D = TPModel::kD, E = TPModel::kE;

using CalculatorRegisters = CalculatorTest;

TEST_F(CalculatorRegisters, EnterLeavesTheValueInAAndBAndPushesTheStackUp) {
    enter("1 mar 1900");
    EXPECT_EQ(text(A), "1 MAR 1900");
    EXPECT_EQ(text(B), "1 MAR 1900");
    EXPECT_EQ(day(A), "THU");
    EXPECT_EQ(day(B), "THU");
    EXPECT_TRUE(text(C).empty());
    // Enter on an unchanged a pushes the same date again, so two copies of 1 MAR climb the stack.
    // The first drops out of e when 4 MAR is entered, the second when 5 MAR is.
    keypadEnter();
    EXPECT_EQ(text(C), "1 MAR 1900");

    enter("2 MAR 1900");
    enter("3 MAR 1900");
    enter("4 MAR 1900");
    EXPECT_EQ(text(E), "1 MAR 1900");
    enter("5 MAR 1900");
    EXPECT_EQ(text(E), "2 MAR 1900") << "the value of e is dropped";
    EXPECT_EQ(text(D), "3 MAR 1900");
    EXPECT_EQ(text(B), "5 MAR 1900");
    EXPECT_EQ(day(E), "FRI");
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(a()->selectedText(), a()->text()) << "typing goes on over the whole text";
}

TEST_F(CalculatorRegisters, DifferenceOfTwoDatesKeepsTheOperandsAboveTheSpan) {
    enter("1 MAR 1900");
    type("1 MAR 1901");
    click(window().diffAandB());
    // The difference is b - a, so the later date in a gives a negative span. The operands move up
    // one register each: a's date to b, b's to c.
    EXPECT_EQ(text(A), "-(365d)");
    EXPECT_EQ(calendar(A), "TIME");
    EXPECT_EQ(text(B), "1 MAR 1901");
    EXPECT_EQ(text(C), "1 MAR 1900");
}

TEST_F(CalculatorRegisters, SpanInAWithDateInBAllowsSumAndDifferenceButNoCalendar) {
    enter("1 MAR 1900");
    type("10d");
    // The button reads the typed text itself, with no Return before it, and shows the span in
    // years, months and days. The sum below then leaves the span in b in that same style.
    click(window().convertTime()->button(2));
    EXPECT_EQ(text(A), "0y 0m 10d");
    for (QAbstractButton* calendarButton : window().convertBtns()->buttons()) EXPECT_FALSE(calendarButton->isEnabled());
    EXPECT_TRUE(window().addAandB()->isEnabled());
    EXPECT_TRUE(window().diffAandB()->isEnabled());
    click(window().addAandB());
    EXPECT_EQ(text(A), "11 MAR 1900");
    EXPECT_EQ(text(B), "0y 0m 10d");
    EXPECT_EQ(text(C), "1 MAR 1900");
    EXPECT_FALSE(window().changeSign()->isEnabled()) << "a date has no sign";
}

TEST_F(CalculatorRegisters, SignAndStyleButtonsReshowTheSpanInA) {
    type("BET 2y AND 3y");
    click(window().changeSign());
    // The sign change also swaps the ends, so that the smaller comes first: 2y and 3y are 730 and
    // 1095 days, and the range runs from -1095 to -730.
    EXPECT_EQ(text(A), "-(1095d) TO -(730d)");
    click(window().convertTime()->button(5));
    EXPECT_EQ(text(A), "-1095 TO -730");
}

TEST_F(CalculatorRegisters, CalendarButtonsConvertTheDateInA) {
    type("1 MAR 1900");
    // Once Return has read the date, a calendar button keeps the day and changes how it is told: 1
    // MAR 1900 is 17 FEB in the Julian calendar, 12 days behind, and still a Thursday.
    QTest::keyClick(a(), Qt::Key_Return);
    click(window().convertBtns()->button(kCalendarJulian));
    EXPECT_EQ(text(A), "@#DJULIAN@ 17 FEB 1900");
    EXPECT_EQ(calendar(A), "Julian");
    EXPECT_EQ(day(A), "THU");
    // A dual year of the old style becomes the one Gregorian year.
    type("@#DJULIAN@ 11 FEB 1731/32");
    QTest::keyClick(a(), Qt::Key_Return);
    click(window().convertBtns()->button(kCalendarGregorian));
    // In 1732 the calendars lie 11 days apart, so 11 FEB becomes 22 FEB, and of the dual year the
    // later one, 1732, is kept.
    EXPECT_EQ(text(A), "22 FEB 1732");
    EXPECT_EQ(calendar(A), "Gregorian");
    type("1 MAR 1900");
    click(window().convertBtns()->button(kCalendarFrench));
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front(),
              "The calendar conversion could not be completed. / All or some of the date was out of range for the "
              "requested calendar.");
}

// A date in the Julian calendar is answered as a GEDCOM date of that
// calendar: with its escape, so that a day the Gregorian calendar lacks
// reads right when copied into a record.
TEST_F(CalculatorRegisters, AJulianAnswerCarriesItsCalendar) {
    type("28 FEB 1700");
    // No Return comes before the button here, and the day keeps its number: 28 FEB stays 28 FEB
    // and gains the Julian escape. After Return, as in the test above, the button changes the
    // number instead.
    click(window().convertBtns()->button(kCalendarJulian));
    EXPECT_EQ(text(A), "@#DJULIAN@ 28 FEB 1700");
    keypadEnter();
    type("1d");
    click(window().addAandB());
    // 1700 is a leap year in the Julian calendar but not in the Gregorian one, so the sum shows
    // which calendar was used: a Gregorian answer would be 1 MAR.
    EXPECT_EQ(text(A), "@#DJULIAN@ 29 FEB 1700");
    EXPECT_EQ(calendar(A), "Julian");
    EXPECT_EQ(text(B), "1d");
    EXPECT_EQ(text(C), "@#DJULIAN@ 28 FEB 1700");
    // The answer reads back as the same day.
    keypadEnter();
    type("1d");
    click(window().addAandB());
    EXPECT_EQ(text(A), "@#DJULIAN@ 1 MAR 1700");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

struct LengthCase {
    const char* name;
    QString text;
    bool beeps;
};

class CalculatorTextLength : public CalculatorTest, public ::testing::WithParamInterface<LengthCase> {};

// The date takes 10 characters, so 240 blanks before it make 250, which are still read, and 241
// make one too many. A text refused for its length gives one beep and no alert, and b stays empty
// because nothing was entered.
TEST_P(CalculatorTextLength, LongTextsBeepAndReadNothing) {
    type(GetParam().text);
    keypadEnter();
    EXPECT_EQ(beeps, GetParam().beeps ? 1 : 0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(text(B).empty(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Calculator, CalculatorTextLength,
    ::testing::Values(LengthCase{"TwoHundredFifty", QString(240, ' ') + "1 MAR 1900", false},
                      LengthCase{"TwoHundredFiftyOne", QString(241, ' ') + "1 MAR 1900", true},
                      // 245 characters but 255 bytes of UTF-8: more than the engine reads.
                      LengthCase{"TooManyBytes", QString(10, QChar(0xE9)) + QString(225, ' ') + "1 MAR 1900", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorRegisters, TodayInAnyCaseIsTheCurrentDate) {
    enter(" ToDaY ");
    // The expected day is a fixed one, so this holds only while the test's current date is set to
    // it. The blanks around the word must not matter either.
    EXPECT_EQ(text(B), "8 DEC 2026");
    EXPECT_EQ(day(B), "TUE");
}

struct WordCase {
    const char* name;
    const char* before;
    const char* word;
    const char* after;
    int caret;  // -1: not checked
};

class CalculatorWords : public CalculatorTest, public ::testing::WithParamInterface<WordCase> {};

TEST_P(CalculatorWords, WordButtonsTypeIntoA) {
    const WordCase& c = GetParam();
    type(c.before);
    // Moves the caret to the end without selecting, so a word is added after the text there and
    // does not replace a selection.
    a()->end(false);
    QAbstractButton* wordButton = nullptr;
    for (QButtonGroup* group : {window().gedcomWords(), window().monthWords()})
        for (QAbstractButton* b : group->buttons())
            if (b->text() == c.word) wordButton = b;
    // The button is looked up by its label in both groups; a label that neither has must stop the
    // test here, before the click uses the pointer.
    ASSERT_NE(wordButton, nullptr);
    click(wordButton);
    EXPECT_EQ(a()->text().toStdString(), c.after);
    if (c.caret >= 0) {
        EXPECT_EQ(a()->cursorPosition(), c.caret);
    }
}

// A qualifier takes the place of the one in front and leaves the rest, so FROM 1900 TO 1910 keeps
// its TO 1910. Conjunctions and months go in at the caret with a blank on either side, and the
// caret ends after the last blank: "1 MAR " puts it at 6.
INSTANTIATE_TEST_SUITE_P(Calculator, CalculatorWords,
                         ::testing::Values(WordCase{"QualifierReplacesBEF", "BEF 1900", "ABT", "ABT 1900", -1},
                                           WordCase{"QualifierReplacesFROM", "FROM 1900 TO 1910", "ABT",
                                                    "ABT 1900 TO 1910", -1},
                                           WordCase{"QualifierIntoEmpty", "", "ABT", "ABT ", 4},
                                           WordCase{"ConjunctionSpaced", "BET 1900", "AND", "BET 1900 AND ", 13},
                                           WordCase{"MonthAfterDay", "1", "MAR", "1 MAR ", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorRegisters, MemoriesKeepTheTextBehindTheirSlotNumber) {
    // The slot number is also the index in both menus. Slot 12 has a longer prefix than slot 3,
    // and neither "3:" nor "12:" may come back with the recalled text.
    for (const auto& [slot, value] : {std::pair{3, "12 MAR 1850"}, std::pair{12, "1 JAN 1900"}}) {
        type(value);
        window().storeMenu()->actions().at(slot)->trigger();
        EXPECT_EQ(window().recallMenu()->actions().at(slot)->text().toStdString(), std::to_string(slot) + ":" + value);
        // Emptying a first makes sure that the text found below comes from the recall and not from
        // the typing.
        type("");
        window().recallMenu()->actions().at(slot)->trigger();
        EXPECT_EQ(a()->text().toStdString(), value);
    }
}

TEST_F(CalculatorRegisters, KeysOfRegisterA) {
    type("@#DJULIAN@ 1 MAR 1900");
    QTest::keyClick(a(), Qt::Key_Return);
    // Return turns a date with a Julian escape into a Gregorian one. The calendars lie 13 days
    // apart here, not 12 as on 17 FEB, because the Julian 1900 has a 29 FEB.
    EXPECT_EQ(text(A), "14 MAR 1900");
    EXPECT_EQ(calendar(A), "Gregorian");
    QTest::keyClick(a(), Qt::Key_Tab);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(window().focusWidget(), a()) << "Tab leaves the focus in a";
    QTest::keyClick(a(), Qt::Key_Escape);
    EXPECT_TRUE(text(A).empty());
    EXPECT_TRUE(calendar(A).empty());
    type("1 MAR 1900");
    // Sent without the keypad modifier, this key is not the keypad's Enter, so the value is not
    // pushed and b stays empty.
    QTest::keyClick(a(), Qt::Key_Enter);
    EXPECT_TRUE(text(B).empty()) << "only the keypad's Enter enters";
}

TEST_F(CalculatorRegisters, TypingDropsTheValueAndLabelsOfA) {
    type("1 MAR 1900");
    QTest::keyClick(a(), Qt::Key_Return);
    EXPECT_EQ(day(A), "THU");
    // The labels belong to the value last read. A single key makes the text differ from it, so
    // both go until the text is read again.
    QTest::keyClicks(a(), "0");
    EXPECT_TRUE(day(A).empty());
    EXPECT_TRUE(calendar(A).empty());
}

TEST_F(CalculatorRegisters, RollAndSwapMoveTextsAndLabels) {
    enter("1 MAR 1900");
    type("10d");
    click(window().swapButton());
    EXPECT_EQ(text(A), "1 MAR 1900");
    EXPECT_EQ(text(B), "10d");
    EXPECT_EQ(calendar(B), "TIME");
    // Roll brings each register down by one and wraps a round to e: 10d moves from b to a, and the
    // date from a to e with its weekday.
    click(window().rollButton());
    EXPECT_EQ(text(A), "10d");
    EXPECT_EQ(text(E), "1 MAR 1900");
    EXPECT_EQ(day(E), "THU");
}

// One refused calculation: b and a are the operands, sum picks the command, and alert is the full
// text expected, title and explanation joined by " / ".
struct FailureCase {
    const char* name;
    const char* b;  // entered first, "" for none
    const char* a;
    bool sum;
    const char* alert;
};

class CalculatorFailures : public CalculatorTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CalculatorFailures, TellWhyAndMoveNothing) {
    const FailureCase& c = GetParam();
    if (*c.b) enter(c.b);
    type(c.a);
    // The menu offers both even when the buttons are disabled.
    const QString title = c.sum ? "Sum b + a" : "Difference b - a";
    QAction* command = nullptr;
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == title) command = action;
    ASSERT_NE(command, nullptr);
    command->trigger();
    // Exactly one alert also shows that entering b raised none of its own.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front(), c.alert);
    // Compares b with the text typed for it, so a new case must write b just as the register shows
    // it. The empty c shows that the stack did not move.
    EXPECT_EQ(text(B), c.b);
    EXPECT_TRUE(text(C).empty());
}

// AFT 1900 has no end and TO 10y no beginning, so their sum is bounded on neither side. 1 VEND
// 0001 is the first day of the French calendar, so one day less has no date in it. For xyz the
// alert gives both reasons, as a date and as a time.
INSTANTIATE_TEST_SUITE_P(
    Calculator, CalculatorFailures,
    ::testing::Values(
        FailureCase{"NothingInB", "", "1 MAR 1900", false,
                    "The date calculation could not be completed. / No date or time in register b."},
        FailureCase{"TwoDatesAdded", "1 MAR 1900", "2 MAR 1900", true,
                    "The date calculation could not be completed. / Can not add two dates."},
        FailureCase{"DateFromSpan", "10d", "2 MAR 1900", false,
                    "The date calculation could not be completed. / Can not subtract a date from a time."},
        FailureCase{"OpenBothWays", "AFT 1900", "TO 10y", true,
                    "The date calculation could not be completed. / The added time gives a date out of range for its "
                    "calendar or an indeterminate date."},
        FailureCase{"BeforeTheFrenchCalendar", "@#DFRENCH R@ 1 VEND 0001", "1d", false,
                    "The date calculation could not be completed. / The subtracted time gives a date out of range for "
                    "its calendar or an indeterminate date."},
        FailureCase{"NeitherDateNorTime", "1 MAR 1900", "xyz", false,
                    "The entered text is neither a date nor a time. / The date part <xyz> is not allowed in dates. The "
                    "time span part <XYZ> is not allowed in times."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorRegisters, ScreenshotWithThreeRegisters) {
    enter("1 MAR 1900");
    enter("ABT 1850");
    type("2y 3m");
    click(window().convertTime()->button(2));
    window().resize(window().sizeHint());
    // Lets the resize and the layout take effect before the window is grabbed.
    QCoreApplication::processEvents();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "tempolin.png";
    EXPECT_TRUE(window().grab().save(QString::fromStdString(path.string())));
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kl::test
