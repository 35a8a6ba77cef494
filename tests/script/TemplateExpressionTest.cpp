/*
 * Evaluates template expressions with and without a pane behind them, and reads the arguments of a
 * compiled command one after another. Both tables of cases go through expectEvaluates, which
 * compares either the value or the error text; the second table gives the expression a PaneFacts,
 * whose fixed numbers come back in the expected strings. The command tests build a Command by hand
 * and move one reader over it, so what a read returns depends on the reads and backups before it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/Exception.h"
#include "script/CommandReader.h"
#include "script/CustomExpression.h"
#include "support/CaseName.h"

namespace kl {
namespace {

// A pane in the middle of a build: a pen, a current cell inside a group box
// and one language string.
class PaneFacts : public TemplateFacts {
public:
    // Seven digits on purpose: the expected "1.23457e+06" shows that values are printed with six
    // significant digits.
    double rightMargin() const override { return 1234567; }
    double hpos() const override { return 100; }
    double vpos() const override { return 42.5; }
    // Added to the pen position for the absolute variables: #habs$ is 100 + 20 = 120 and #vabs$ is
    // 42.5 + 300 = 342.5.
    double groupLeftEdge() const override { return 20; }
    double groupTopEdge() const override { return 300; }
    double currentCellWidth() const override { return 0.5; }
    long systemVersion() const override { return 1015; }
    std::optional<std::string> subReturnValue() const override { return returned; }
    std::optional<std::string> languageString(std::string_view key) const override {
        if (key == "Birth") return std::string("Geburt");
        return std::nullopt;
    }
    std::optional<std::string> returned;
};

struct TemplateCase {
    const char* text;
    const char* expected;
    // When set, expected holds the error message instead of the value.
    bool fails = false;
};

std::ostream& operator<<(std::ostream& os, const TemplateCase& c) { return os << c.text; }

// The cases keep bare pointers, so the texts live in a static map: its nodes do not move when
// others are added, and a name asked for twice gets the same entry.
const char* invalid(const char* name) {
    static std::map<std::string, std::string> texts;
    return texts.emplace(name, std::string("Invalid text, custom function '") + name +
                                   "', or function arguments in expression")
        .first->second.c_str();
}

// The ASSERT lines keep an empty error from being dereferenced. They leave only this helper, so
// the calling test carries on after a failure.
void expectEvaluates(CustomExpression& e, const TemplateCase& c, const Variables& variables = {}) {
    auto error = e.evaluateWith(variables);
    if (c.fails) {
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(*error, c.expected) << c.text;
    } else {
        ASSERT_FALSE(error) << c.text << ": " << *error;
        EXPECT_EQ(e.value(), c.expected) << c.text;
    }
}

class OutsideAnyPane : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(OutsideAnyPane, Gives) {
    CustomExpression e(GetParam().text);
    expectEvaluates(e, GetParam());
}

// With no pane, local() hands back its key while string() gives an empty text. Function names are
// matched by exact case, and a wrong argument count gives the same message as an unknown name.
INSTANTIATE_TEST_SUITE_P(
    TemplateExpression, OutsideAnyPane,
    ::testing::Values(TemplateCase{"#cellWidth$", "-1"}, TemplateCase{"#imageType$", "none"}, TemplateCase{"#mmPath$", ""},
                      TemplateCase{"#appName$", "Kinlore II"}, TemplateCase{"#returnValue$", "????"}, TemplateCase{"#leftSkip$", "10"},
                      TemplateCase{"local(Birth)", "Birth"}, TemplateCase{"string(Birth)", ""}, TemplateCase{"soundex(Tymczak)", "T522"},
                      TemplateCase{"dateformat(someday)", "someday"}, TemplateCase{"Local(Birth)", invalid("Local"), true},
                      TemplateCase{"STRING(Birth)", invalid("STRING"), true},
                      TemplateCase{"local(a,b)", invalid("local"), true}, TemplateCase{"#nosuch$", "Undefined variable #nosuch$ used in expression", true}), ::kl::test::CaseName());

class InsideAPane : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(InsideAPane, Gives) {
    PaneFacts facts;
    CustomExpression e(GetParam().text, &facts);
    expectEvaluates(e, GetParam());
}

INSTANTIATE_TEST_SUITE_P(TemplateExpression, InsideAPane,
                         ::testing::Values(TemplateCase{"#hpos$+5", "105"}, TemplateCase{"#habs$", "120"}, TemplateCase{"#vabs$", "342.5"},
                                           TemplateCase{"#cellWidth$", "0.5"}, TemplateCase{"#rightMargin$", "1.23457e+06"},
                                           TemplateCase{"#macOS$", "1015"}, TemplateCase{"local(Birth)", "Geburt"},
                                           TemplateCase{"string(Birth)", "Geburt"}, TemplateCase{"string(Death)", ""}), ::kl::test::CaseName());

// The name exists in both places: the variable passed in, 7, wins over the pane's 100.
TEST(TemplateExpression, PaneVariablesHideBuiltInOnes) {
    PaneFacts facts;
    CustomExpression e("#hpos$", &facts);
    expectEvaluates(e, {"#hpos$", "7"}, {{"#hpos$", "7"}});
}

// One expression object is evaluated before and after the fact changes, so a value cached at the
// first evaluation would show. The copy is given no facts of its own and still finds "done".
TEST(TemplateExpression, BuiltInsAreReadAtEveryEvaluation) {
    PaneFacts facts;
    CustomExpression e("#returnValue$", &facts);
    expectEvaluates(e, {"", "????"});
    facts.returned = "done";
    expectEvaluates(e, {"", "done"});
    auto copy = e.copy();
    ASSERT_FALSE(copy->evaluateWith({}));
    EXPECT_EQ(copy->value(), "done") << "a copy keeps its class and browser";
}

TEST(TemplateExpression, EveryBuiltInVariableAnswers) {
    const auto& names = CustomExpression::customVariableNames();
    ASSERT_EQ(names.size(), 33u);
    EXPECT_EQ(names.front(), "#cellSkip$");
    EXPECT_EQ(names.back(), "#returnValue$");
    CustomExpression e;
    for (const auto& name : names) EXPECT_TRUE(e.getCustomVariable(name)) << name;
    // Lookup is by exact case, so this spelling finds nothing.
    EXPECT_FALSE(e.getCustomVariable("#HPOS$"));
}

// ---- Command arguments --------------------------------------------------------------

Command command(std::initializer_list<Value> arguments) {
    // Arguments start at index 2. The number in slot 1 is not an argument, but it is printed in
    // the error text below as the 0 in 'doWidth: 0 10 20'.
    Command c{Value("doWidth:"), Value(0)};
    c.insert(c.end(), arguments);
    return c;
}

TEST(CommandReader, ReadsArgumentsInOrder) {
    const Command cmd = command({Value("12.5pt"), Value("x"), Value(" -3"), Value(7), Value("abc")});
    CommandReader read;
    read.setCommand(&cmd);
    EXPECT_EQ(read.remaining(), 5u);
    EXPECT_DOUBLE_EQ(read.getFloat(), 12.5);
    // A failed conversion still uses up its argument, so the next read gets " -3".
    EXPECT_DOUBLE_EQ(read.getFloat(), 0) << "no number starts it";
    EXPECT_EQ(read.getInt(), -3);
    EXPECT_EQ(read.getString(), "7");
    double value = 99;
    // The failed search passes over "abc" and leaves value as it was, which is why it starts at
    // 99.
    EXPECT_FALSE(read.findDouble(value));
    EXPECT_DOUBLE_EQ(value, 99);
    EXPECT_FALSE(read.more());
    // All five arguments are read, so going back two lands on the fourth, the 7.
    read.backup(2);
    EXPECT_TRUE(read.findDouble(value));
    EXPECT_DOUBLE_EQ(value, 7);
    read.backup(100);
    EXPECT_EQ(read.getString(), "12.5pt") << "backing up stops at the first argument";
    read.doneReading();
    EXPECT_EQ(read.remaining(), 0u);
}

TEST(CommandReader, ReadingPastTheLastArgumentNamesTheTemplate) {
    const Command cmd = command({Value("10"), Value("20")});
    // The reader calls this for the template name that ends its error message.
    CommandReader read([] { return std::string("INDI.tmpl"); });
    read.setCommand(&cmd);
    read.getString();
    read.getString();
    try {
        read.getInt();
        FAIL() << "no error";
    } catch (const NamedException& e) {
        EXPECT_EQ(e.name(), "KLCustomEditError");
        EXPECT_EQ(e.message(), "'doWidth: 0 10 20' command needs more than 2 arguments in template 'INDI.tmpl'");
    }
    // A reader that was never given a command acts as one with no arguments left.
    CommandReader empty;
    EXPECT_FALSE(empty.more());
    EXPECT_THROW(empty.getString(), NamedException);
}

}  // namespace
}  // namespace kl
