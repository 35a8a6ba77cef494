#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>

#include <tuple>

#include "CalculatorTestSupport.h"
#include "ShownSpanCases.h"

namespace kl::test {
namespace {

// What a register shows is what it calculates with: a span shown as a count
// of days is that count, one shown in years, months and days is those units
// on the calendar, whichever way the register came by it.
class ShownSpanTest : public CalculatorTest {
protected:
    // later minus earlier, as a shows it; earlier stays in b, later in c.
    std::string difference(const char* later, const char* earlier) {
        enter(later);
        type(earlier);
        click(window().diffAandB());
        return text(TPModel::kA);
    }
    // b minus or plus a, as a shows the answer.
    std::string answer(QAbstractButton* button) {
        click(button);
        return text(TPModel::kA);
    }
    QAbstractButton* minus() { return window().diffAandB(); }
    QAbstractButton* plus() { return window().addAandB(); }
    QAbstractButton* styleButton(int style) { return window().convertTime()->button(style); }
    QAction* memory(QMenu* menu, int slot) { return menu->actions().at(slot); }
};

std::string styleName(const SpanStyleChoice& choice) {
    return std::string("Style") + std::to_string(choice.style);
}

class ComputedSpans : public ShownSpanTest,
                      public ::testing::WithParamInterface<std::tuple<SpanStyleChoice, ShownSpanCase>> {};

TEST_P(ComputedSpans, GiveTheDateTheSameSpanTypedGives) {
    const auto& [choice, c] = GetParam();
    chooseSpanStyle(choice.style);
    const std::string shown = difference(c.later, c.earlier);
    const std::string earlierMinus = answer(minus());
    difference(c.later, c.earlier);
    const std::string earlierPlus = answer(plus());
    const std::string later = text(TPModel::kD);
    difference(c.later, c.earlier);
    click(window().changeSign());
    EXPECT_EQ(answer(plus()), earlierMinus) << "earlier plus the span with its sign changed";
    if (c.addsBack) {
        EXPECT_EQ(earlierPlus, later);
    }

    const std::string typed = typedSpan(shown, choice.style);
    enter(c.earlier);
    type(QString::fromStdString(typed));
    EXPECT_EQ(answer(minus()), earlierMinus) << c.earlier << " minus " << shown << " typed as " << typed;
    enter(c.earlier);
    type(QString::fromStdString(typed));
    EXPECT_EQ(answer(plus()), earlierPlus) << c.earlier << " plus " << shown << " typed as " << typed;
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

INSTANTIATE_TEST_SUITE_P(Calculator, ComputedSpans,
                         ::testing::Combine(::testing::ValuesIn(kSpanStyleChoices), ::testing::ValuesIn(kShownSpanCases)),
                         [](const auto& info) {
                             return styleName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// The span that 15 MAR 1950 minus 1 JAN 1900 shows in each style, and
// 1 JAN 1900 less it: a count of days (2415021 - 18335 is day 2396686) or
// years, months and days on the calendar.
struct StyleAnswer {
    int style;
    const char* shown;
    const char* earlierMinus;
};

class DifferenceOfTheCentury : public ShownSpanTest, public ::testing::WithParamInterface<StyleAnswer> {};

TEST_P(DifferenceOfTheCentury, IsTakenAsShown) {
    chooseSpanStyle(GetParam().style);
    EXPECT_EQ(difference("15 MAR 1950", "1 JAN 1900"), GetParam().shown);
    EXPECT_EQ(text(TPModel::kB), "1 JAN 1900");
    EXPECT_EQ(answer(minus()), GetParam().earlierMinus);
}

INSTANTIATE_TEST_SUITE_P(Calculator, DifferenceOfTheCentury,
                         ::testing::Values(StyleAnswer{1, "18335d", "20 OCT 1849"},
                                           StyleAnswer{2, "50y 2m 14d", "18 OCT 1849"},
                                           StyleAnswer{3, "50y 73d", "20 OCT 1849"},
                                           StyleAnswer{4, "602m 14d", "18 OCT 1849"},
                                           StyleAnswer{5, "18335", "20 OCT 1849"}),
                         [](const auto& info) { return "Style" + std::to_string(info.param.style); });

// A span typed into a is the one the user calculates with, whichever style
// a then shows it in: years added to a date stay on the calendar.
struct TypedCase {
    const char* name;
    const char* date;
    const char* span;
    bool sum;
    const char* answer;
};

class TypedSpans : public ShownSpanTest,
                   public ::testing::WithParamInterface<std::tuple<SpanStyleChoice, TypedCase>> {};

TEST_P(TypedSpans, AreTakenAsTyped) {
    const auto& [choice, c] = GetParam();
    chooseSpanStyle(choice.style);
    enter(c.date);
    type(c.span);
    EXPECT_EQ(answer(c.sum ? plus() : minus()), c.answer);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

INSTANTIATE_TEST_SUITE_P(
    Calculator, TypedSpans,
    ::testing::Combine(::testing::ValuesIn(kSpanStyleChoices),
                       ::testing::Values(TypedCase{"YearsToAYear", "1800", "40y", true, "1840"},
                                         TypedCase{"YearsToAnApproximateYear", "ABT 1800", "40y", true, "ABT 1840"},
                                         TypedCase{"MonthsToAnApproximateYear", "ABT 1800", "40y 3m", true, "ABT 1840"},
                                         TypedCase{"MonthsToAMonth", "MAR 1850", "2y 3m", true, "JUN 1852"},
                                         TypedCase{"CalendarUnitsBack", "3 JAN 1921", "70y 9m 22d", false, "12 MAR 1850"},
                                         TypedCase{"DaysBack", "1 JAN 1900", "18335d", false, "20 OCT 1849"})),
    [](const auto& info) { return styleName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

TEST_F(ShownSpanTest, APreferenceChangedLeavesTheSpanInATheOneShown) {
    EXPECT_EQ(difference("15 MAR 1950", "1 JAN 1900"), "18335d");
    chooseSpanStyle(2);
    EXPECT_EQ(text(TPModel::kA), "18335d");
    EXPECT_EQ(answer(minus()), "20 OCT 1849");

    // The next span comes in the style chosen.
    EXPECT_EQ(difference("15 MAR 1950", "1 JAN 1900"), "50y 2m 14d");
    EXPECT_EQ(answer(minus()), "18 OCT 1849");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(ShownSpanTest, AStyleButtonChangesTheSpanShownAndTheSpanUsedTogether) {
    difference("15 MAR 1950", "1 JAN 1900");
    click(styleButton(2));
    EXPECT_EQ(text(TPModel::kA), "50y 2m 14d") << "the calendar's count, not an average";
    click(styleButton(1));
    EXPECT_EQ(text(TPModel::kA), "18335d");
    EXPECT_EQ(answer(minus()), "20 OCT 1849");

    difference("15 MAR 1950", "1 JAN 1900");
    click(styleButton(2));
    EXPECT_EQ(answer(minus()), "18 OCT 1849");

    // A typed span shown in days is that many days from then on: forty
    // years from 1904 have ten leap days.
    enter("1 JAN 1904");
    type("40y");
    click(styleButton(1));
    EXPECT_EQ(text(TPModel::kA), "14609d");
    EXPECT_EQ(answer(plus()), "31 DEC 1943");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// After Enter, a and b show and hold the same span, in any style.
TEST_F(ShownSpanTest, EnterLeavesTheSpanShownInAAndB) {
    chooseSpanStyle(5);
    enter("400d");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(text(TPModel::kA), "400");
    EXPECT_EQ(text(TPModel::kB), "400");

    chooseSpanStyle(1);
    difference("15 MAR 1950", "1 JAN 1900");
    click(styleButton(2));
    keypadEnter();
    EXPECT_EQ(text(TPModel::kA), "50y 2m 14d");
    EXPECT_EQ(text(TPModel::kB), "50y 2m 14d");
    EXPECT_EQ(answer(minus()), "0y 0m 0d");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// A stored span comes back as the span it was shown as, even where its
// text alone reads as a date (a bare number is a year).
TEST_F(ShownSpanTest, ARecalledSpanIsTheSpanStored) {
    for (const StyleAnswer& style : {StyleAnswer{5, "18335", "20 OCT 1849"}, StyleAnswer{2, "50y 2m 14d", "18 OCT 1849"}}) {
        chooseSpanStyle(style.style);
        difference("15 MAR 1950", "1 JAN 1900");
        memory(window().storeMenu(), 2)->trigger();
        type("");
        memory(window().recallMenu(), 2)->trigger();
        EXPECT_EQ(text(TPModel::kA), style.shown);
        EXPECT_EQ(window().calField(TPModel::kA)->text().toStdString(), "TIME");
        EXPECT_EQ(answer(minus()), style.earlierMinus);
    }
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace
}  // namespace kl::test
