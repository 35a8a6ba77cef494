// An assignment stores the expression's value under the variable's key. One
// that joins onto its own variable appends only what the rest of it gives,
// in place: the variable ends as the whole expression would leave it, an
// error is the whole expression's, and only the text it makes is counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "script/Expression.h"

namespace kl {
namespace {

struct AssignCase {
    const char* key;
    const char* text;
};

TEST(AssignTo, LeavesTheVariablesAsTheWholeExpressionWould) {
    // #p, #h and p hold names, as the variable of "*#p = ..." does.
    const Variables start{{"#r", "Ashby"}, {"#n", "4"},     {"#e[2]", "x"},
                          {"#i", "2"},     {"#p", "#r"},    {"#h", "#e[#i]"},
                          {"p", "#r"}};
    const AssignCase cases[] = {
        {"#r", "#r&\", \"&\"Wren\""},
        {"#r", "#r&(\"a\")"},  // "#r &= a" written out
        {"#r", "#r&1/3"},
        {"#r", "#r&#n+1"},
        {"#r", "#r&2^3"},
        {"#r", "#r&uppercase(\"x\")"},
        {"#r", "#r&#r"},
        {"#r", "#r&#n&#r"},
        {"#e[2]", "#e[#i]&\"y\""},
        {"#e[2]", "#e[1+1]&\"y\""},
        {"#r", "#r"},
        {"#r", "#n&\"x\""},
        {"#r", "\"x\"&#r"},
        {"#n", "#n+1"},
        {"#new", "\"x\""},
        // Through the name another variable holds ("*#p &= a" written out).
        {"#r", "val(#p)&(\"a\")"},
        {"#r", "val(p)&\"a\"&#r"},
        {"#e[2]", "val(#h)&\"y\""},
        {"#r", "val(#h)&\"y\""},
        {"#r", "val(#n)&\"y\""},
        {"#r", "val(#p)"},
        {"#r", "val(#p)+1"},
        // Errors: the variable stays as it was.
        {"#r", "#r&\"a\"^2"},
        {"#r", "#r&#none"},
        {"#r", "#r&-3"},
        {"#r", "#r&"},
        {"#q", "#q&\"a\""},
        {"#e[2]", "#e[#none]&\"y\""},
        {"#r", "val(#none)&\"y\""},
        {"#r", "val(#p)&\"a\"^2"},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        Variables whole = start;
        Expression wholeExpression(c.text);
        const std::optional<std::string> wholeError = wholeExpression.evaluateWith(whole);
        if (!wholeError) whole[c.key] = wholeExpression.value();

        Variables assigned = start;
        Expression expression(c.text);
        EXPECT_EQ(expression.assignTo(c.key, assigned), wholeError);
        EXPECT_EQ(assigned, whole);
    }
}

TEST(AssignTo, AJoinPastTheTextLimitFailsAndLeavesTheVariable) {
    Variables variables{{"#r", std::string(Expression::kMaxTextLength - 1, 'x')}};
    Expression over("#r&\"ab\"");
    EXPECT_EQ(over.assignTo("#r", variables), Expression::kTextTooLong);
    EXPECT_EQ(variables.at("#r").size(), Expression::kMaxTextLength - 1);
    Expression at("#r&\"a\"");
    EXPECT_FALSE(at.assignTo("#r", variables));
    EXPECT_EQ(variables.at("#r").size(), Expression::kMaxTextLength);
}

// A caller that bounds a loop by the text its expressions make sees an
// append count what it adds, not the text it is added to; reading the
// long text is still counted.
TEST(AssignTo, AnAppendCountsTheTextItMakes) {
    const std::string longText(100'000, 'k');
    struct Case {
        const char* text;
        bool readsTheLongText;
    } cases[] = {{"#r&\"abc\"", false},    {"#r&(\"abc\")", false}, {"#r&#r", true},
                 {"\"abc\"&#r", true},      {"val(#p)&(\"abc\")", false}, {"val(#p)&#r", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Variables variables{{"#r", longText}, {"#p", "#r"}};
        Expression e(c.text);
        const std::uint64_t before = Expression::textMade();
        ASSERT_FALSE(e.assignTo("#r", variables));
        const std::uint64_t made = Expression::textMade() - before;
        if (c.readsTheLongText) EXPECT_GE(made, longText.size());
        else EXPECT_LT(made, 100u);
    }
}

}  // namespace
}  // namespace kl
