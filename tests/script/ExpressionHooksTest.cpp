/*
 * Covers the points where an expression asks something outside itself: defs reached through a
 * parser, "@" paths answered by a delegate, and variables or functions added by a subclass. Each
 * test sets up the hooks, evaluates, and checks the value together with what the hook was asked or
 * what the caller's variables hold afterwards. Parser and delegate are handed over by address, so
 * the tests keep them alive for as long as the expression is evaluated. Copying is tested here
 * too, since a copy keeps some hooks and drops others, and the last tests check the static helpers
 * for variable names.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "FakeDefs.h"
#include "script/Expression.h"
#include "support/CaseName.h"

namespace kl {
namespace {

using test::FakeDefs;

// Answers every "@" path with a fixed text and remembers what it was asked.
class RecordingDelegate : public ExpressionAtDelegate {
public:
    // Kept in call order, so a test can check both the sequence of requests and that none was
    // made.
    std::vector<std::string> asked;
    std::string evaluateAtString(const std::string& text, const Variables& variables) override {
        asked.push_back(text);
        // Putting #person into the answer shows that the caller's variables reached the delegate;
        // a "?" means they did not include it.
        auto it = variables.find("#person");
        return text + "=" + (it == variables.end() ? std::string("?") : it->second);
    }
};

// A subclass with one built-in variable and one function of its own, the
// shape of template and script expressions.
class PaneExpression : public Expression {
public:
    using Expression::Expression;
    // Copies are made through the base class, so a subclass must override this or its copies would
    // lose the hooks below.
    std::unique_ptr<Expression> copy() const override { return std::unique_ptr<Expression>(new PaneExpression(*this)); }
    // An empty optional means the name is not known here, which differs from a variable whose
    // value is empty text. Names without "#" are asked for as well, so a plain word such as
    // version can be a variable.
    std::optional<std::string> getCustomVariable(const std::string& name) override {
        if (name == "#width$") return "120";
        if (name == "version") return "2.0";
        return std::nullopt;
    }
    std::optional<std::string> doCustomFunction(const std::string& name, const std::vector<std::string>& args,
                                                const std::vector<std::optional<double>>& numbers,
                                                const Variables& variables) override {
        // Indexing an empty vector is undefined, so a call without arguments is answered before
        // args[0] is read.
        if (name == "twice") return args.empty() ? "" : args[0] + args[0];
        // Passing on the names it does not know keeps the base class's behaviour for them,
        // including its errors.
        return Expression::doCustomFunction(name, args, numbers, variables);
    }
};

// For a failing case the expected text is the whole error message, including the name of the
// function that was called.
struct HookCase {
    const char* text;
    const char* expected;  // value, or error text when fails
    bool fails = false;
};

std::ostream& operator<<(std::ostream& os, const HookCase& c) { return os << c.text; }

class DefFunction : public ::testing::TestWithParam<HookCase> {
protected:
    // Each def lists the kinds of its required arguments, its body, and then defaults for the
    // arguments that may be left out. The body reads arguments as #1, #2 and so on. withDefault
    // needs one number and fills #2 with 10, so withDefault(1) is 11; twoDefaults(x) replaces only
    // the first default and gives xb.
    void SetUp() override {
        defs.defs = {
            {"double", {"N", "#1*2"}},
            {"join", {"SS", "#1&\"-\"&#2"}},
            {"withDefault", {"N", "#1+#2", "10"}},
            {"twoDefaults", {"", "#1&#2", "a", "b"}},
            {"answer", {"", "42"}},
            {"seesCaller", {"S", "#x&#1"}},
            {"usesSubclass", {"S", "twice(#1)&#width$"}},
            {"loops", {"S", "loops(#1)"}},
            {"callsOther", {"N", "double(#1)+1"}},
        };
    }
    // A member of the fixture, so it outlives the expression that each test body points at it.
    FakeDefs defs;
};

TEST_P(DefFunction, Gives) {
    const HookCase& c = GetParam();
    PaneExpression e(c.text);
    e.setParce(&defs);
    // The #x given here is what the body of seesCaller reads, since a def sees its caller's
    // variables beside its own arguments.
    auto error = e.evaluateWith({{"#x", "X"}});
    if (c.fails) {
        ASSERT_TRUE(error) << e.value();
        EXPECT_EQ(*error, c.expected);
    } else {
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(e.value(), c.expected);
    }
}

// An N argument must read as a number, so double(abc) is refused while the quoted "3" is accepted.
// usesSubclass gives abab120 because the body of a def can use the functions and variables of the
// calling expression's class. Def names are matched with case, unlike built-in functions, so
// Double is unknown.
const HookCase kDefs[] = {
    {"double(3)", "6"},
    {"double(\"3\")+1", "7"},
    {"join(a,b)", "a-b"},
    {"join(a)(b)", "a-b"},
    {"withDefault(1)", "11"},
    {"withDefault(1)(2)", "3"},
    {"twoDefaults()", "ab"},
    {"twoDefaults(x)", "xb"},
    {"answer()", "42"},
    {"answer()+1", "43"},
    {"seesCaller(1)", "X1"},
    {"usesSubclass(ab)", "abab120"},
    {"callsOther(4)", "9"},
    {"2&double(3)", "26"},
    {"double(abc)", "Invalid text, custom function 'double', or function arguments in expression", true},
    {"join(a)", "Invalid text, custom function 'join', or function arguments in expression", true},
    // Too many arguments is a writing error, refused before the body runs.
    {"double(1)(2)", "Invalid text, custom function 'double', or function arguments in expression", true},
    {"withDefault(1)(2)(3)", "Invalid text, custom function 'withDefault', or function arguments in expression", true},
    {"answer(1)", "Invalid text, custom function 'answer', or function arguments in expression", true},
    // A def that calls itself ends with an error instead of exhausting the stack.
    {"loops(1)", "Invalid text, custom function 'loops', or function arguments in expression", true},
    {"Double(3)", "Invalid text, custom function 'Double', or function arguments in expression", true},
};
INSTANTIATE_TEST_SUITE_P(Defs, DefFunction, ::testing::ValuesIn(kDefs), ::kl::test::CaseName());

TEST(ExpressionHooks, DefsNeedAParser) {
    Expression e("double(3)");
    // With no parser set, a def gets the same message as a name that is defined nowhere.
    EXPECT_EQ(e.evaluateWith({}), "Invalid text, custom function 'double', or function arguments in expression");
}

TEST(ExpressionHooks, DefCannotChangeTheCallersVariables) {
    FakeDefs defs;
    defs.defs = {{"f", {"S", "#1"}}};
    // #1 is the def's argument and also a variable of the caller. Inside f it reads new; after the
    // call the same name must read old again, which gives newold.
    Expression e("f(new)&#1");
    e.setParce(&defs);
    Variables v{{"#1", "old"}};
    ASSERT_FALSE(e.evaluateWith(v));
    EXPECT_EQ(e.value(), "newold");
    EXPECT_EQ(v.at("#1"), "old");
}

TEST(ExpressionHooks, AtReferencesGoToTheDelegateWhole) {
    RecordingDelegate delegate;
    // Dots and the bracketed index belong to the path and reach the delegate unparsed. The answer
    // then acts as ordinary text, so uppercase works on what the delegate returned.
    Expression e("uppercase(@BIRT.DATE)&\"/\"&@CHIL[2].NAME");
    e.setAtDelegate(&delegate);
    ASSERT_FALSE(e.evaluateWith({{"#person", "I1"}}));
    EXPECT_EQ(e.value(), "@BIRT.DATE=I1/@CHIL[2].NAME=I1");
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"@BIRT.DATE", "@CHIL[2].NAME"}));
}

TEST(ExpressionHooks, SubclassVariablesComeAfterTheDictionary) {
    PaneExpression e("#width$/2&version");
    ASSERT_FALSE(e.evaluateWith({}));
    // 120/2 is 60, joined to the text 2.0. In the second evaluation the dictionary has both names
    // and wins over the subclass: 10/2 is 5, joined to v.
    EXPECT_EQ(e.value(), "602.0");
    ASSERT_FALSE(e.evaluateWith({{"#width$", "10"}, {"version", "v"}}));
    EXPECT_EQ(e.value(), "5v");
}

TEST(ExpressionHooks, IndicesSeeNeitherSubclassNorDelegate) {
    RecordingDelegate delegate;
    PaneExpression e("#a[#width$]");
    e.setAtDelegate(&delegate);
    // The entry #a[120] exists, so the error shows that the index was evaluated without the
    // subclass's #width$.
    EXPECT_EQ(e.evaluateWith({{"#a[120]", "x"}}), "Invalid or negative array index expression for #a[]");
    // The parentheses end the path before the closing bracket, which would otherwise be taken as
    // part of it.
    PaneExpression at("#a[(@X)]");
    at.setAtDelegate(&delegate);
    EXPECT_EQ(at.evaluateWith({{"#a[0]", "plain"}}), std::nullopt);
    EXPECT_EQ(at.value(), "plain");  // "@X" is not numeric: element 0
    EXPECT_TRUE(delegate.asked.empty());
    // A bracket right after a path belongs to the path.
    PaneExpression path("#a[@X]");
    EXPECT_EQ(path.evaluateWith({}), "Unmatched array index brackets in expression");
}

TEST(ExpressionHooks, CopyKeepsClassTokensAndDelegateButNotParser) {
    FakeDefs defs;
    RecordingDelegate delegate;
    PaneExpression e("#width$&@A");
    e.setAtDelegate(&delegate);
    e.setParce(&defs);
    // Tokenizing before the copy is what gives the copy tokens of its own to start from.
    ASSERT_FALSE(e.tokenizeExpr());
    auto copy = e.copy();
    EXPECT_TRUE(copy->hasTokens());
    EXPECT_EQ(copy->string(), e.string());
    EXPECT_EQ(copy->atDelegate(), &delegate);
    // A copy that calls defs has to be given a parser first, as each thread does in the next test.
    EXPECT_EQ(copy->parce(), nullptr);
    ASSERT_FALSE(copy->evaluateWith({}));
    // The 120 proves that the copy is still a PaneExpression, and the "?" is there because no
    // #person was passed.
    EXPECT_EQ(copy->value(), "120@A=?");
}

// A compiled expression is copied per thread, as a pane and a script do;
// the copies share read-only tokens and the function table.
TEST(ExpressionHooks, CopiesEvaluateOnSeveralThreads) {
    FakeDefs defs;
    defs.defs = {{"half", {"N", "#1/2"}}};
    Expression compiled("half(#x)&\"-\"&roman(#x)&#a[#x-1]");
    ASSERT_FALSE(compiled.tokenizeExpr());
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and lives until the joins below.
        threads.emplace_back([&, t] {
            auto mine = compiled.copy();
            mine->setParce(&defs);
            // For t = 2, #x is 3 and #a[2] is ok, so the parts are 1.5, III and #a[3-1], giving
            // 1.5-IIIok.
            const Variables v{{"#x", std::to_string(t + 1)}, {"#a[" + std::to_string(t) + "]", "ok"}};
            for (int i = 0; i < 200; ++i)
                if (mine->evaluateWith(v)) return;
            // A thread whose evaluation fails returns before this, and its empty result then fails
            // the final comparison.
            results[t] = mine->value();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results, (std::vector<std::string>{"0.5-Iok", "1-IIok", "1.5-IIIok", "2-IVok"}));
}

// With requireNum a name needs "#", then a letter or underscore, then optional index groups with
// nothing after the last one. Without it, "#" may be left out, and digits are refused in a plain
// name such as a1.
TEST(ExpressionNames, ValidVarname) {
    const struct {
        const char* text;
        bool requireNum;
        bool valid;
    } cases[] = {
        {"#a", true, true},        {"#", true, false},          {"a", true, false},        {"#_x1", true, true},
        {"#1", true, false},       {"#a1[2]", true, true},      {"#a[1][#b[2]]", true, true}, {"#a[]", true, false},
        {"#a[[1]]", true, false},  {"#a[1]x", true, false},     {"#a[1", true, false},     {"#a[1]]", true, false},
        {"#a-b", true, false},     {"a", false, true},          {"_", false, true},        {"#", false, true},
        {"ab", false, true},       {"a1", false, false},        {"1a", false, false},      {"", false, false},
        {"name[#i+1]", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expression::validVarname(c.text, c.requireNum), c.valid) << c.text << " " << c.requireNum;
}

// A base is the part before any index, so brackets are refused. Digits are fine after the first
// letter, but not directly after "#".
TEST(ExpressionNames, ValidVarbase) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"#", true}, {"#a", true}, {"a_1", true}, {"#1", false}, {"a[1]", false}, {"#a b", false}};
    for (const auto& c : cases) EXPECT_EQ(Expression::validVarbase(c.text), c.valid) << c.text;
}

// Indices are evaluated and written back as plain numbers, so #a[#i][3] becomes #a[2][3]. The key
// need not exist in the dictionary. An index of -1 gives element 0 while -2 is refused, and text
// that goes on past the variable, as in #a[1]+1, gives no key.
TEST(ExpressionNames, GetVariableMakesDictionaryKeys) {
    const Variables variables{{"#i", "2"}};
    const struct {
        const char* text;
        std::optional<std::string> key;
    } cases[] = {
        {"#a", "#a"},           {"name", "name"},      {"#12", "#12"},           {"#a[1+1]", "#a[2]"},
        {"#a[#i][3]", "#a[2][3]"}, {"b[#i*2]", "b[4]"}, {"#a[-1]", "#a[0]"},      {"#a[-2]", std::nullopt},
        {"#a[1]+1", std::nullopt}, {"#a b", std::nullopt}, {"1x", std::nullopt},   {"#a[#nope]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Expression::getVariable(c.text, variables, nullptr), c.key) << c.text;
}

// Spaces and tabs go only outside quotes, and a quote that is never closed protects everything
// after it. The non-breaking space is not treated as white space.
TEST(ExpressionNames, RemoveWhiteSpacesKeepsQuotedText) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {" #a + 1 ", "#a+1"},
        {"\"a b\" & \tc", "\"a b\"&c"},
        {"x\u00A0y", "x\u00A0y"},
        {"\"open  quote", "\"open  quote"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(Expression::removeWhiteSpaces(text), c.expected);
    }
}

}  // namespace
}  // namespace kl
