// The variable a command stores into, named as the script reference shows
// it: in quotes ("#v") or plainly (#v), whether the variable exists yet or
// not. A plain name is that variable, never the one its value names.
#include <string>

#include "ScriptTestSupport.h"

namespace kl::test {
namespace {

struct StoringCase {
    const char* name;
    // The script, with @ where the variable's name goes.
    const char* script;
    const char* output;
};

std::string withName(std::string text, const std::string& name) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + name.size()))
        text.replace(at, 1, name);
    return text;
}

class StoreInto : public ::testing::TestWithParam<StoringCase> {};

TEST_P(StoreInto, TheVariableNamedQuotedOrPlainNewOrExisting) {
    ScriptHarness harness;
    const StoringCase& c = GetParam();
    // An existing #v holds the name of another variable, which must stay
    // as it was.
    const std::string existing = "#other = \"untouched\"\n#v = \"#other\"\n";
    const struct {
        const char* form;
        std::string before;
        std::string name;
    } forms[] = {
        {"quoted, new", "", "\"#v\""},
        {"plain, new", "", "#v"},
        {"quoted, existing", existing, "\"#v\""},
        {"plain, existing", existing, "#v"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        const std::string script = form.before + withName(c.script, form.name) + "\nifdef #other\nwrite \"|\", #other\nendif";
        const ScriptOutcome outcome = harness.run(script);
        EXPECT_EQ(outcome.report, "") << script;
        EXPECT_EQ(outcome.output, std::string(c.output) + (form.before.empty() ? "" : "|,untouched")) << script;
    }
}

// The write after each command reads #v itself, so that it shows what the
// command stored there.
INSTANTIATE_TEST_SUITE_P(
    PlainCommands, StoreInto,
    ::testing::Values(
        StoringCase{"Lines", "lines @, 1, 0, \"a\"&return&\"b\"\nwrite #v[0], #v[2]", "2,b"},
        StoringCase{"Words", "words @, 2, 2, \"one two three\"\nwrite #v[0], #v[1]", "1,two"},
        StoringCase{"Replace", "replace @, \"Ashby\", \"Ashbey\", \"Ashby of Brennow\"\nwrite #v", "Ashbey of Brennow"},
        StoringCase{"Offset", "offset @, \"by\", 1, \"Ashby\"\nwrite #v", "4"},
        StoringCase{"FormatName", "formatname @, \"Karl /Berg/\", UpperSurname\nwrite #v", "Karl /BERG/"},
        StoringCase{"NameParts", "nameparts @, \"Wren Ivo /Ashby/ Jr.\"\nwrite #v[0], #v[2]", "3,Ashby"},
        StoringCase{"DateNumbers", "datenumbers @, \"12 MAR 1871\"\nwrite #v[1], #v[2], #v[3]", "12,3,1871"},
        StoringCase{"DateParts", "dateparts @, \"ABT 1850\"\nwrite #v[0], #v[1]", "5,ABT"},
        StoringCase{"DateStyle", "datestyle @, \"12 MAR 1871\", \"%D.%N.%y\"\nwrite #v", "12.03.1871"},
        StoringCase{"DateText", "datetext @, 2404499, \"%d %m %y\"\nwrite #v", "12 Mar 1871"},
        StoringCase{"SdnRange", "sdnrange @, \"12 MAR 1871\"\nwrite #v[0], #v[1], #v[2]", "2,2404499,2404499"},
        StoringCase{"SafeTeX", "safetex @, \"50% off\"\nwrite #v", "50\\%\\ off"},
        StoringCase{"SafeHTML", "safehtml @, \"a<b\"\nwrite #v", "a&lt;b"},
        StoringCase{"Repeat", "repeat @, 1, 2\nwrite #v\nendrepeat", "12"},
        StoringCase{"RepeatWith", "createlist l a b\nrepeatwith @ in l\nwrite #v\nendrepeat", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ObjectCommands, StoreInto,
    ::testing::Values(
        StoringCase{"Join", "createlist l a b\nl.join @, \"-\"\nwrite #v", "a-b"},
        StoringCase{"Pop", "createlist l a b\nl.pop @\nwrite #v", "b"},
        StoringCase{"ValueForKey", "createdictionary d\nd.setstringforkey x, k\nd.valueforkey @, k\nwrite #v", "x"},
        StoringCase{"GetOfAText", "createlist l a b\nl.1.get @\nwrite #v", "b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Indexes of the name are worked out, written plainly or in quotes; an
// expression in parentheses gives the name as its value, which is how a
// script stores into the variable another one names. unset takes the
// variables it removes as names too.
TEST(StoreInto, IndexesAreWorkedOutAndAnExpressionNamesTheVariable) {
    ScriptHarness harness;
    const ScriptCase cases[] = {
        {"PlainIndex", "#i = 2\nreplace #r[#i], a, b, \"banana\"\nwrite #r[2]", "bbnbnb", nullptr},
        {"QuotedIndex", "#i = 2\nreplace \"#r[#i]\", a, b, \"banana\"\nwrite #r[2]", "bbnbnb", nullptr},
        {"IndexThatFails", "replace #r[#nosuch], a, b, \"banana\"", "",
         "Invalid variable name or array indexing error at char"},
        {"ExpressionNamesIt", "#target = \"#result\"\nreplace (#target), a, b, \"banana\"\nwrite #result, #target",
         "bbnbnb,#result", nullptr},
        {"UnsetRemovesTheVariablesNamed", "#x = 1\n#y = \"#x\"\nunset #y, #never\nifndef #y\nwrite #x\nendif", "1",
         nullptr},
        {"AValueThatIsNoName", "#v = \"plain text\"\nreplace (#v), a, b, \"banana\"", "",
         "First parameter to this command must evaluate to a variable starting in '#'"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(harness.run(c.script), c);
    }
}

}  // namespace
}  // namespace kl::test
