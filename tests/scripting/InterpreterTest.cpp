// The run of a script: assignments, argument evaluation, dispatch, the
// reports that end a failed run, and the interpreter's own built-ins.
#include <fstream>

#include "ScriptTestSupport.h"
#include "scripting/RunServer.h"
#include "support/ScratchPath.h"
#include "support/TurkishLocale.h"

namespace kl::test {
namespace {

// A row of a table becomes one test: its name, the script to run, the output it must leave and the
// report it must end with, where a null report stands for a run that ends normally. New language
// behaviour is covered by adding a row to one of the two tables below. Tests that need files,
// several runs on one harness or a look into the sink stand on their own further down.
class ScriptRuns : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptRuns, LeaveTheirOutputAndReport) {
    // A fresh harness for each row keeps the rows independent. State can outlive a run on the same
    // harness, as the dump flags do, so sharing one would let an earlier script change a later
    // result.
    ScriptHarness harness;
    expectOutcome(harness.run(GetParam().script), GetParam());
}

// The right side is worked out whole before a compound operator applies: 10 -= 2+3 gives 10 - 5 =
// 5, not 10 - 2 + 3 = 11. A star name goes through the variable's text, so *p with p = "#q"
// changes #q from 10 to 9 and leaves p alone. List indexes start at 0: with a, b and c in the
// list, index 2 replaces c, index 3 equals the count and appends, and index 5 fails.
INSTANTIATE_TEST_SUITE_P(
    Assignments, ScriptRuns,
    ::testing::Values(
        ScriptCase{"PlainNameIsItsOwnKey", "x = 1\nifdef x\nwrite x\nendif\nifdef #x\nwrite \"wrong\"\nendif", "1", nullptr},
        ScriptCase{"HashNameKeepsItsHash", "#x = 1\nifdef #x\nwrite #x\nendif", "1", nullptr},
        ScriptCase{"CompoundAddsToTheOldValue", "#n = 3\n#n += 2\nwrite #n", "5", nullptr},
        ScriptCase{"CompoundGroupsTheRightSide", "#n = 10\n#n -= 2+3\nwrite #n", "5", nullptr},
        ScriptCase{"IndirectStoresIntoTheNamedVariable", "p = \"#q\"\n#q = 10\n*p -= 1\nwrite #q, p", "9,#q",
                   nullptr},
        ScriptCase{"IndexedVariable", "#i = 2\n#a[#i+1] = 7\nwrite #a[3]", "7", nullptr},
        ScriptCase{"ListItemIsReplaced", "createlist l a b c\n@l.2 = 5\nl.join \"#j\", \"-\"\nwrite #j", "a-b-5",
                   nullptr},
        ScriptCase{"ListIndexAtCountAppends", "createlist l a b c\n@l.3 = 5\nl.join \"#j\", \"-\"\nwrite #j",
                   "a-b-c-5", nullptr},
        ScriptCase{"ListIndexPastCountFails", "createlist l a b c\n@l.5 = 5\nwrite \"after\"", "",
                   "setting index for a List is out of bounds at char 8 in line 2:\n     @l.5 = 5\n"},
        ScriptCase{"DictionaryKeyIsSet", "createdictionary d\n@d.k = 4*2\nwrite @d.k", "8", nullptr},
        ScriptCase{"ObjectNamingNothingIsNone", "@x = nosuch\nwrite @x.class", "none", nullptr},
        ScriptCase{"ObjectNameMustBeValid", "@9x = None", "", "an invalid object name in @object = expr format."},
        ScriptCase{"ObjectPathMustLeadSomewhere", "@nosuch.k = 1", "",
                   "an invalid object specifier in @obj.obj... = expr format."},
        ScriptCase{"ConcatenatedRightSide", "#a = \"x\"&\"y\"\nwrite #a", "xy", nullptr},
        // A text joined onto its own variable, in each way a script writes it.
        ScriptCase{"JoinOntoItself", "#r = \"a\"\n#r = #r & \"b\" & 1/2\n#r &= \"c\" & 2\nwrite #r", "ab0.5c2",
                   nullptr},
        ScriptCase{"JoinOntoAnEntry", "#i = 2\n#a[2] = \"x\"\n#a[#i] &= \"y\"\n#a[#i] = #a[#i] & \"z\"\nwrite #a[2]",
                   "xyz", nullptr},
        ScriptCase{"JoinThroughAStarName", "p = \"#q\"\n#q = \"a\"\n*p &= \"b\"\nwrite #q, p", "ab,#q", nullptr},
        ScriptCase{"JoinOntoAVariableNotSet", "#r = #r & \"x\"\nwrite \"after\"", "",
                   "Undefined variable #r used in expression at char 13 in line 1:\n     #r = #r&\"x\"\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Reports, ScriptRuns,
    ::testing::Values(
        ScriptCase{"OneLineReportNamesTheCursor", "xyz 1, 2", "",
                   "Unknown command encountered: at char 8 in line 1:\n     xyz 1,2\n"},
        ScriptCase{"UnknownCommandNamesPositionAndCommand", "write \"a\"\nxyz 1, 2\nwrite \"b\"", "a",
                   "Unknown command encountered: at char 8 in line 2:\n     xyz 1,2\n"},
        // The position never lies past the end of the failing line, however
        // the line ends.
        ScriptCase{"LastLineWithoutLineEnd", "write \"a\"\nxyz 1, 2", "a",
                   "Unknown command encountered: at char 8 in line 2:\n     xyz 1,2\n"},
        ScriptCase{"WindowsLineEnds", "write \"a\"\r\nxyz 1, 2\r\nwrite \"b\"", "a",
                   "Unknown command encountered: at char 8 in line 2:\n     xyz 1,2\n"},
        ScriptCase{"LongerLineAfter", "write \"a\"\nxyz\nwrite \"a much longer line than the failing one\"", "a",
                   "Unknown command encountered: at char 3 in line 2:\n     xyz\n"},
        ScriptCase{"UnclosedQuote", "write \"abc", "", "Unterminated quotes or expression block:"},
        ScriptCase{"VariableCommandWithoutEquals", "#x 5", "", "Variable command without equals sign:"},
        ScriptCase{"MissingModuleRunsNothing", "load \"Nowhere\"\nwrite \"ran\"", "",
                   "Load subroutines in 'Nowhere' not found at char"},
        ScriptCase{"CommentsOnlyEndWithoutResult", "! nothing here\n\n   ! nor here\n", "", nullptr},
        ScriptCase{"EmptyScript", "", "", nullptr},
        ScriptCase{"FailingArgumentStopsTheRun", "write #nosuch\nwrite \"after\"", "",
                   "Undefined variable #nosuch used in expression at char 13 in line 1:\n     write #nosuch\n"},
        ScriptCase{"FailingArgumentOfLocalIsIgnored",
                   "sub s\nlocal #nosuch\nwrite \"in\"\nendsub\ns()\nwrite \"after\"", "inafter", nullptr},
        ScriptCase{"CommandWordsIgnoreCase", "WRITE \"a\"\nWrite \"b\"", "ab", nullptr},
        ScriptCase{"WordThatIsASubroutineCallsIt", "sub greet #who\nwrite \"hi \"&#who\nendsub\ngreet \"you\"",
                   "hi you", nullptr},
        ScriptCase{"InvalidTarget", "nosuch.get \"#x\"", "", "Command is targeting an invalid object"},
        ScriptCase{"StopJoinsItsTexts", "stop a, b\nwrite \"after\"", "", "script stopped: a,b\n"},
        ScriptCase{"StopWithoutTexts", "stop", "", "script stopped at char"},
        ScriptCase{"TooFewArguments", "createlist l\nl.remove", "", "Command needs more than 0 arguments"},
        ScriptCase{"ReturnValueBeforeAnyReturn", "write #returnValue$", "????", nullptr},
        // A failure in what the parser runs itself, or in the arguments
        // before a command runs, names the line it comes from; the first
        // failure stands, though the run leaves its subroutines after it.
        ScriptCase{"FailingReturnNamesItsLine", "sub inc #a\nreturn #b+1\nendsub\ninc(1)\nwrite \"after\"", "",
                   "Undefined variable #b used in expression at char 11 in line 2:\n     return #b+1\n"},
        ScriptCase{"FirstFailingReturnIsReported",
                   "sub outer\ninner()\nreturn #x+1\nendsub\nsub inner\nreturn #y+1\nendsub\nouter()\nwrite \"after\"",
                   "", "Undefined variable #y used in expression at char 11 in line 6:\n     return #y+1\n"},
        ScriptCase{"FailingGosubArgumentNamesItsLine", "sub inc #a\nreturn #a+1\nendsub\ninc(#b)\nwrite \"after\"",
                   "", "Undefined variable #b used in expression at char 7 in line 4:\n     GoSub inc,#b\n"},
        ScriptCase{"FailingConditionNamesItsLine", "if #b > 1\nendif\nwrite \"after\"", "",
                   "Undefined variable #b used in expression at char 9 in line 1:\n     if #b,>,1\n"},
        ScriptCase{"FailingElseIfNamesItsLine", "if 1 == 2\nelse if #b > 1\nendif\nwrite \"after\"", "",
                   "Undefined variable #b used in expression at char 14 in line 2:\n     if #b,>,1\n"},
        ScriptCase{"FailingRepeatNamesItsLine", "repeat \"#i\", 1, #n\nendrepeat\nwrite \"after\"", "",
                   "Undefined variable #n used in expression at char 18 in line 1:\n     repeat \"#i\",1,#n\n"},
        ScriptCase{"FailingAssignmentNamesItsLine", "#r = #b+1\nwrite \"after\"", "",
                   "Undefined variable #b used in expression at char 9 in line 1:\n     #r = #b+1\n"},
        ScriptCase{"SubroutineReturnValue", "sub twice #a\nreturn #a*2\nendsub\ntwice(4)\nwrite #returnValue$", "8",
                   nullptr},
        ScriptCase{"BuiltInVariables", "write #macOS$, #appName$", "1300,Kinlore II", nullptr},
        ScriptCase{"Soundex", "write soundex(\"Robert\")", "R163", nullptr},
        ScriptCase{"SoundexWithTwoArgumentsFails", "write soundex(a, b)", "",
                   "Invalid text, custom function 'soundex'"},
        ScriptCase{"LanguageStringsWithoutFormat", "write local(\"Born\"), string(\"Born\")", "Born,", nullptr}),
    caseName);

// Hostile scripts: a def that doubles its text on every call, and an
// expression nested far past any real one, end the run with the
// evaluator's own message instead of eating memory or time.
TEST(ScriptReports, RunawayTextAndDeepNestingStopTheRunWithTheirMessages) {
    ScriptHarness harness;
    // The def calls itself with its argument joined to itself and has no case that ends it: x
    // becomes xx, then xxxx, and 20 calls would already make 1,048,576 characters. Only a bound in
    // the evaluator can end this run, and the empty output shows that the write after it is not
    // reached.
    const ScriptOutcome runaway = harness.run("def f s f(#1&#1)\n#a = f(x)\nwrite \"after\"");
    EXPECT_EQ(runaway.output, "");
    EXPECT_NE(runaway.report.find("Text result is too long."), std::string::npos) << runaway.report;

    // The 5000 pairs of parentheses are balanced around a plain 1, so nothing but the depth can
    // make this expression fail.
    const std::string nested =
        "#a = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\nwrite \"after\"";
    const ScriptOutcome deep = harness.run(nested);
    EXPECT_EQ(deep.output, "");
    // The message of a failed check is cut to 200 characters because a report can echo the failing
    // command, which here is over 10,000 characters long.
    EXPECT_NE(deep.report.find("Expression is nested too deeply."), std::string::npos) << deep.report.substr(0, 200);
}

// The bound tests and fuzzers set: a script that loops for ever ends after
// that many commands, without a report.
TEST(ScriptLimits, AnEndlessLoopEndsAtTheCommandLimit) {
    ScriptHarness harness;
    // The server is opened by hand so that there is one to take the limit before the run starts.
    harness.controller.openServer();
    harness.controller.server()->setCommandLimit(50);
    const ScriptOutcome outcome = harness.run("repeat\nwrite \"x\"\nendrepeat");
    // Each pass through the loop spends two of the 50 commands, which leaves room for 25 writes. A
    // change in which commands are counted shows up here as another number of x's.
    EXPECT_EQ(outcome.output, std::string(25, 'x'));
    EXPECT_EQ(outcome.report, "");
}

// A failure inside a loaded module names the module's file and the line
// in it, then the chain of calls that led there.
TEST(ScriptReports, InsideAModuleNameTheModulesFileAndLine) {
    const auto folder = test::scratchPath("kl-scripting-module-report");
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the run loads it.
    std::ofstream(folder / "Failing.klscpt") << "sub Outer\nInner()\nendsub\nsub Inner\nnosuchcommand\nendsub\n";
    std::ofstream(folder / "Other.klscpt") << "sub Unused\nendsub\n";
    ScriptHarness harness;
    const ScriptOutcome outcome = harness.run("! two modules\nload \"Other\", \"Failing\"\nOuter()\n", {}, folder);
    EXPECT_EQ(outcome.report, "Unknown command encountered: at char 13 in line 5 of " + (folder / "Failing.klscpt").string() +
                                  ":\n     nosuchcommand\n...In loaded subroutines:\n     Inner");
    std::filesystem::remove_all(folder);
}

// Keywords and command words read alike under every locale: under a
// Turkish one the C library's tolower('I') is not 'i', and "IS" was no
// keyword there ("Undefined variable #xIS1").
TEST(ScriptKeywords, ReadAlikeUnderATurkishLocale) {
    const auto folder = test::scratchPath("kl-scripting-turkish");
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Helpers.klscpt") << "sub Shout #t\nreturn #t&\"!\"\nendsub\n";
    // The locale is changed before the harness is made, so the harness is set up under it as well
    // as run under it. Where no Turkish locale can be had the test is skipped, since under another
    // locale it would prove nothing.
    TurkishLocale turkish;
    if (!turkish.made()) GTEST_SKIP() << TurkishLocale::missing;
    ScriptHarness harness;
    const ScriptCase cases[] = {
        {"IsInACondition", "#x = 1\nIF #x IS 1\nwrite \"yes\"\nENDIF", "yes", nullptr},
        {"ThenAfterACondition", "#x = 1\nIF #x IS 1 THEN\nwrite \"yes\"\nENDIF", "yes", nullptr},
        {"LoadInCapitals", "LOAD \"Helpers\"\nShout(\"hi\")\nWRITE #returnValue$", "hi!", nullptr},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutcome(harness.run(c.script, {}, folder), c);
    }
    std::filesystem::remove_all(folder);
}

// The dump shows an assignment with the value it stores, a join onto the
// variable itself too.
TEST(ScriptReports, TheDumpShowsTheValueAJoinStores) {
    ScriptHarness harness;
    // The dump is turned on after the first assignment, so the join is the assignment it shows.
    // The &= appears as a plain = with the finished value: "a" joined with "b" is stored as ab,
    // and #r, = and ab make the three arguments.
    const ScriptOutcome outcome = harness.run("#r = \"a\"\ndump evaluated\n#r &= \"b\"\ndump off\nwrite #r");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "ab");
    // The dump lines go to what is shown and not to the script's output, which stays "ab". A
    // search is used because the shown text holds more than this one line.
    EXPECT_NE(outcome.shown.find("[EVALUATED ASSIGN COMMAND]: #r,=,ab (# args = 3)"), std::string::npos)
        << outcome.shown;
}

TEST(ScriptReports, DumpFlagsOutliveTheRunThatSetThem) {
    ScriptHarness harness;
    harness.run("dump parsed");
    // Messages of the run that set the flag are dropped, so what is compared next comes from the
    // second run alone. All the runs must share this one harness, as the flag is kept between
    // them.
    harness.sink->messages.clear();
    harness.run("#x = 1");
    EXPECT_EQ(harness.sink->messages, (std::vector<std::string>{"[PARSED COMMAND]: #x,=,1 (# args = 3)"}));
    harness.run("dump off");
    // Cleared again because the flag was still on when the run with dump off began, and that run
    // may have left messages of its own.
    harness.sink->messages.clear();
    harness.run("#x = 1");
    EXPECT_TRUE(harness.sink->messages.empty());
}

TEST(ScriptReports, FailedRunShowsTheReportThenFinishes) {
    ScriptHarness harness;
    harness.run("stop");
    // The failure must be told exactly once and the run finished exactly once. Asserting the size
    // first keeps the next line from reading an element that is not there.
    ASSERT_EQ(harness.sink->done.size(), 1u);
    EXPECT_EQ(harness.sink->done[0].second, 2);
    EXPECT_EQ(harness.sink->finished, 1);
    // The sink must hold no server once the run is over, or a panel could go on reading a run that
    // has ended.
    EXPECT_EQ(harness.sink->serving, nullptr);
}

// A panel that reads the run's variables when the end of the run reaches it.
class EndWatchingSink : public RecordingScriptSink {
public:
    void setRunServe(std::shared_ptr<RunServer> server) override {
        // A null server is the sign that the run has ended. The old server is still in serving at
        // this point, unless none was set.
        if (!server && serving) {
            // This takes a copy, so the test can look at the variables after the server has
            // dropped them. The next run's end replaces it.
            seenAtEnd = serving->variables();
            runningAtEnd = serving->isRunning();
        }
        // The base class comes last: it puts the new value in serving, and after that the ending
        // run could no longer be read here.
        RecordingScriptSink::setRunServe(std::move(server));
    }
    Variables seenAtEnd;
    bool runningAtEnd = false;
};

TEST(ScriptReports, TheEndOfARunIsToldBeforeItsVariablesGo) {
    // The parts are put together by hand instead of with a ScriptHarness, because the controller
    // has to be given the watching sink. The test's own thread handles the queued work in the
    // loops below.
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    auto sink = std::make_shared<EndWatchingSink>();
    ScriptController controller({sink, std::make_shared<FakeClipboard>(), nullptr, nullptr});
    ASSERT_TRUE(controller.interpretScriptText("#x = 42\n#y = #x + 1\n", "test script",
                                               std::filesystem::temp_directory_path(), {}));
    // Both loops share this one limit of 180 seconds, so a run that never ends fails the assertion
    // after its loop instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (sink->finished == 0 && std::chrono::steady_clock::now() < deadline) {
        // Waiting alone handles nothing: the wait ends after at most 20 milliseconds, and
        // runPending then does the queued work that brings the end of the run to the sink.
        dispatcher.waitForWork(std::chrono::milliseconds(20));
        dispatcher.runPending();
    }
    ASSERT_EQ(sink->finished, 1);
    EXPECT_EQ(sink->seenAtEnd.at("#x"), "42");
    EXPECT_EQ(sink->seenAtEnd.at("#y"), "43");
    // Once the message has been handled the run is over and its state gone.
    EXPECT_FALSE(controller.isRunning());
    // Being able to start again on the same controller shows that the first run has let go of it.
    ASSERT_TRUE(controller.interpretScriptText("#z = 1\n", "again", std::filesystem::temp_directory_path(), {}));
    // The finished count runs on from the first run, so this loop waits for it to leave 1 and not
    // 0.
    while (sink->finished == 1 && std::chrono::steady_clock::now() < deadline) {
        dispatcher.waitForWork(std::chrono::milliseconds(20));
        dispatcher.runPending();
    }
    ASSERT_EQ(sink->finished, 2);
    // The copy now comes from the second run's end. It holds #z without #x, so variables do not
    // pass from one run to the next.
    EXPECT_FALSE(sink->seenAtEnd.contains("#x"));
    EXPECT_EQ(sink->seenAtEnd.at("#z"), "1");
}

}  // namespace
}  // namespace kl::test
