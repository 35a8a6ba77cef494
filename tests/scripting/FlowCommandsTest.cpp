// Conditions, loops, subroutine scopes and run control.
#include "ScriptTestSupport.h"

namespace kl::test {
namespace {

// Runs short scripts and compares what they write and what they report, covering conditions,
// loops, variable scopes and run control. The cases are rows in tables, each giving a name, a
// script or condition, and the expected result. Loop and scope rows run through this class and
// carry an expected message, or nullptr for none; conditions have their own class, which wraps
// each one in an if block. Each case gets a fresh harness, so no variable passes from one to the
// next.
class FlowCommands : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FlowCommands, SteerTheRun) {
    ScriptHarness harness;
    expectOutcome(harness.run(GetParam().script), GetParam());
}

// Each condition writes "T" when true, "F" when false.
std::string decide(const std::string& condition) {
    // The condition may bring set-up lines of its own, as in "#i = 2" followed by "ifdef #e[#i]".
    // Its last line must open the block, since the else and endif added here belong to it.
    return condition + "\nwrite \"T\"\nelse\nwrite \"F\"\nendif";
}

// The condition is a full script line with its own command word, so if, ifstr, ifnum, ifdef and
// ifndef share one table.
struct ConditionCase {
    const char* name;
    const char* condition;
    const char* answer;
};

class Conditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(Conditions, DecideTheBlock) {
    ScriptHarness harness;
    // Both variables are set ahead of the condition, so rows may use #a and #b without defining
    // them; #zz and #none are left unset on purpose.
    const std::string script = "#a = \"a\"\n#b = \"b\"\n" + decide(GetParam().condition);
    const ScriptOutcome outcome = harness.run(script);
    EXPECT_EQ(outcome.output, GetParam().answer) << GetParam().condition;
    // A condition that comes out false must do so silently, even where the index variable is
    // missing, as in "ifdef #e[#none]".
    EXPECT_EQ(outcome.report, "");
}

// "2 > 10" is false as numbers, though as text "2" would sort after "10". Against #a the 2 is
// compared as text, and digits sort before letters. "1 = 2 || 3 = 3 && 4 = 5" reads as false or
// (true and false), hence F. For ifstr, "==" minds case and "=" does not; "apple < Banana" holds
// only when case is ignored, because a capital B has a lower character code than a small a.
INSTANTIATE_TEST_SUITE_P(
    If, Conditions,
    ::testing::Values(ConditionCase{"LoneNonZero", "if 3", "T"}, ConditionCase{"LoneZero", "if 0", "F"},
                      ConditionCase{"NumbersCompareAsNumbers", "if 2 > 10", "F"},
                      ConditionCase{"TextsCompareAsTexts", "if #b > #a", "T"},
                      ConditionCase{"NumberAgainstTextComparesAsText", "if 2 > #a", "F"},
                      ConditionCase{"LeadingNumberCounts", "if 9x > 8", "T"},
                      ConditionCase{"LoneTextTrueInAnyCase", "if TRUE", "T"},
                      ConditionCase{"LoneOtherText", "if yes", "F"},
                      ConditionCase{"AndBindsBeforeOrFalse", "if 1 = 2 || 3 = 3 && 4 = 5", "F"},
                      ConditionCase{"OrDecidesAtOnce", "if 1 = 1 || 4 = 5", "T"},
                      ConditionCase{"AndThenOr", "if 1 = 1 && 2 = 3 || 5 = 5", "T"},
                      ConditionCase{"LoneNumbersJoined", "if 1 && 0", "F"},
                      ConditionCase{"NotEqual", "if 1 != 2", "T"},
                      ConditionCase{"IsWord", "if #a is A", "T"},
                      ConditionCase{"IfstrExactCase", "ifstr A == a", "F"},
                      ConditionCase{"IfstrIgnoringCase", "ifstr A = a", "T"},
                      ConditionCase{"IfstrOrder", "ifstr apple < Banana", "T"},
                      ConditionCase{"IfnumNumber", "ifnum 12abc", "T"},
                      ConditionCase{"IfnumText", "ifnum abc", "F"},
                      ConditionCase{"IfdefVariable", "ifdef #a", "T"},
                      ConditionCase{"IfdefMissing", "ifdef #zz", "F"},
                      ConditionCase{"IfdefAnEntryByItsIndex", "#e[2] = 1\n#i = 2\nifdef #e[#i]", "T"},
                      ConditionCase{"IfndefAnEntryNotSet", "#e[2] = 1\n#i = 3\nifndef #e[#i]", "T"},
                      ConditionCase{"IfdefAnEntryWhoseIndexFails", "#e[2] = 1\nifdef #e[#none]", "F"},
                      ConditionCase{"IfndefMissing", "ifndef #zz", "T"},
                      ConditionCase{"IfdefNoneObject", "@n = nosuch\nifdef n", "F"},
                      ConditionCase{"IfdefList", "createlist l\nifdef l", "T"},
                      ConditionCase{"IfdefReturnValueBeforeReturn", "ifdef #returnValue$", "F"}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) { return std::string(info.param.name); });

// From 6 to 1 by -2 the passes are 6, 4 and 2; the next value, 0, lies past the end. From 5 to 1
// without a step there is no pass, yet the matching endrepeat must still be found to go on after
// it. In the mixed list the loop name is a variable for a text and an object for a list: #item
// must be undefined again in the second pass, or "a" would be written twice instead of the class
// name "list".
INSTANTIATE_TEST_SUITE_P(
    Loops, FlowCommands,
    ::testing::Values(
        ScriptCase{"CountsUp", "repeat \"#i\", 1, 3\nwrite #i\nendrepeat", "123", nullptr},
        ScriptCase{"CountsDownWithStep", "repeat \"#i\", 6, 1, -2\nwrite #i\nendrepeat", "642", nullptr},
        ScriptCase{"NoPassGoesOnAfterTheLoop", "repeat \"#i\", 5, 1\nwrite #i\nendrepeat\nwrite \"after\"", "after",
                   nullptr},
        ScriptCase{"ZeroStepRefused", "repeat \"#i\", 1, 5, 0\nendrepeat", "", "Step size of zero not allowed:"},
        ScriptCase{"CounterMustBeAVariable", "repeat \"i\", 1, 2\nendrepeat", "",
                   "First parameter to Repeat must evaluate to a variable name starting in '#'"},
        ScriptCase{"NoPassWithoutEnd", "repeat \"#i\", 5, 1\nwrite #i", "",
                   "Matching <endrepeat> cound not be found:"},
        ScriptCase{"BareLoopLeftWithBreak",
                   "#n = 0\nrepeat\n#n += 1\nif #n = 3\nbreak\nendif\nendrepeat\nwrite #n", "3", nullptr},
        ScriptCase{"ContinueSkipsTheRest",
                   "repeat \"#i\", 1, 4\nif #i = 2\ncontinue\nendif\nwrite #i\nendrepeat", "134", nullptr},
        ScriptCase{"EndrepeatOutsideALoop", "endrepeat", "", "<endrepeat> not in a loop:"},
        ScriptCase{"OverAListTextsAndObjects",
                   "createlist inner\ncreatelist l a inner b\nrepeatwith item in l\nifdef #item\nwrite #item\n"
                   "else\nwrite @item.class\nendif\nendrepeat",
                   "alistb", nullptr},
        ScriptCase{"OverADictionarysValues",
                   "createdictionary d\nd.setstringforkey x, k1\nd.setnumberforkey 2, k2\n"
                   "repeatwith \"#v\" from d\nwrite #v\nendrepeat",
                   "x2", nullptr},
        ScriptCase{"OverAnEmptyList", "createlist l\nrepeatwith v in l\nwrite \"in\"\nendrepeat\nwrite \"after\"",
                   "after", nullptr},
        ScriptCase{"BadLoopName", "createlist l\nrepeatwith \"#1x\" in l\nendrepeat", "",
                   "RepeatWith variable name invalid:"},
        ScriptCase{"BadLoopWord", "createlist l\nrepeatwith v over l\nendrepeat", "", "Invalid RepeatWith arguments:"},
        ScriptCase{"MissingLoopObject", "repeatwith v in nosuch\nendrepeat", "", "Invalid RepeatWith list object:"},
        ScriptCase{"LoopObjectNotAList", "createstructure s 1 NOTE x\nrepeatwith v in s\nendrepeat", "",
                   "RepeatWith list object not a list or dictionary:"}),
    caseName);

// The pushes save 1 and then 2, so the two pops bring back 2 and then 1. A local #x set to 2
// inside the subroutine leaves the caller's 1 in place. "write a, b" keeps the comma but drops the
// space after it, and the next write follows with no line break, giving "a,bc". Clear discards
// earlier output, while exit keeps it and skips the rest without a report.
INSTANTIATE_TEST_SUITE_P(
    ScopesAndControl, FlowCommands,
    ::testing::Values(
        ScriptCase{"PopRestoresThePush",
                   "#x = 1\npushvariables\n#x = 2\npushvariables\n#x = 3\npopvariables\npopvariables\nwrite #x", "1",
                   nullptr},
        ScriptCase{"PopOnEmptyStack", "popvariables", "", "The variables stack is empty"},
        ScriptCase{"UnsetRemovesVariablesAndObjects",
                   "#x = 1\ncreatelist l\nunset \"#x\", l\nifndef #x\nifndef l\nwrite \"gone\"\nendif\nendif", "gone",
                   nullptr},
        ScriptCase{"LocalOutsideASubroutine", "local \"#a\"", "", "Local command only allowed within subroutines"},
        ScriptCase{"SubroutineLocalsAreRestored",
                   "sub s\nlocal #x\n#x = 2\nendsub\n#x = 1\ns()\nwrite #x", "1", nullptr},
        ScriptCase{"GosubWord", "sub s #a\nwrite #a\nendsub\ngosub s(5)", "5", nullptr},
        ScriptCase{"UnknownDumpOption", "dump sideways", "", "Warning: unknown option in <dump> command:"},
        ScriptCase{"SleepThenGoOn", "sleep 0.01\nwrite \"on\"", "on", nullptr},
        ScriptCase{"BadSleepTime", "sleep soon", "", "Invalid sleep time"},
        ScriptCase{"WritesAddNothingBetween", "write a, b\nwrite c", "a,bc", nullptr},
        ScriptCase{"ClearEmptiesTheOutput", "write \"gone\"\nclear\nwrite \"kept\"", "kept", nullptr},
        ScriptCase{"ExitEndsWithoutResult", "write \"a\"\nexit\nwrite \"b\"", "a", nullptr}),
    caseName);

}  // namespace
}  // namespace kl::test
