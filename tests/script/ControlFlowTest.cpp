// Source-mode control flow as a script runs it: conditional blocks, exit,
// module loading and the line numbers of failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ScratchPath.h"
#include "ScriptTestServer.h"
#include "script/CommandParcer.h"
#include "support/CaseName.h"

namespace kl {
namespace {

using Texts = std::vector<std::string>;

// `handed` lists the commands that reach the server, with variables already replaced by their
// values; control commands and assignments do not appear in it.
struct FlowCase {
    const char* name;
    const char* script;
    Texts handed;
};

class SourceFlow : public ::testing::TestWithParam<FlowCase> {};

// The script is read from its text as it runs, with no compile step, so it has to be checked both
// for errors and for what was handed out.
TEST_P(SourceFlow, HandsOutTheCommandsThatRun) {
    CommandParcer parser(GetParam().script);
    test::ScriptTestServer server(parser);
    server.runSource();
    EXPECT_FALSE(server.error) << *server.error;
    EXPECT_EQ(server.handed, GetParam().handed);
}

// In NestedBlocksInSkippedBlock #a is 0, so the outer block is skipped. The skip has to pair the
// inner if with its endif, but must not expect one for "if #a then say x", or it would run past
// the outer else. ExitStopsAtOnce has an open quote after exit that goes unreported, because text
// past the exit is not read. In LogicalClauses, with #a 1 and #b 2, the first test is true &&
// false and the second false || true, so only "say or" runs.
INSTANTIATE_TEST_SUITE_P(Blocks, SourceFlow, ::testing::Values(
    FlowCase{"IfTrueSkipsElse", "#a = 1\nif #a == 1\nsay yes\nelse\nsay no\nendif\nsay end", {"say yes", "say end"}},
    FlowCase{"IfFalseRunsElse", "#a = 2\nif #a == 1\nsay yes\nelse\nsay no\nendif\nsay end", {"say no", "say end"}},
    FlowCase{"ElseIfAfterFalse", "#b = 2\nif #b == 1\nsay one\nelse if #b == 2\nsay two\nelse\nsay other\nendif",
             {"say two"}},
    FlowCase{"ElseIfAfterTrue", "#b = 1\nif #b == 1\nsay one\nelse if #b == 1\nsay again\nendif\nsay end",
             {"say one", "say end"}},
    FlowCase{"ElseIfAllFalse", "#b = 5\nif #b == 1\nsay one\nelse if #b == 2\nsay two\nelse\nsay other\nendif",
             {"say other"}},
    FlowCase{"OneLineIfFalseSkipsOneCommand", "#x = 0\nif #x == 1 then say y 2\nsay after", {"say after"}},
    FlowCase{"OneLineIfTrueRuns", "#x = 1\nif #x == 1 then say y 2\nsay after", {"say y 2", "say after"}},
    FlowCase{"NestedBlocksInSkippedBlock",
             "#a = 0\nif #a == 1\nif #a == 0\nsay inner\nelse\nsay inner2\nendif\nif #a then say x\nsay skipped\n"
             "else\nsay outer_else\nendif\nsay end",
             {"say outer_else", "say end"}},
    FlowCase{"BlockIfEndingInN", "#a = 2\n#n = 1\nif #a == #n\nsay yes\nendif\nsay end", {"say end"}},
    FlowCase{"ExitStopsAtOnce", "say one\nexit\nsay never\n\"unterminated", {"say one"}},
    FlowCase{"CommentsAndBlankLines", "\n! just notes\n\n", {}},
    FlowCase{"LogicalClauses", "#a = 1\n#b = 2\nif #a == 1 && #b == 3\nsay and\nendif\nif #a == 2 || #b == 2\nsay or\nendif",
             {"say or"}}), ::kl::test::CaseName());

struct ErrorCase {
    const char* name;
    const char* script;
    const char* message;
    std::size_t line;
};

class SourceError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SourceError, ReportsMessageAndLine) {
    CommandParcer parser(GetParam().script);
    test::ScriptTestServer server(parser);
    server.runSource();
    ASSERT_TRUE(server.error);
    EXPECT_EQ(*server.error, GetParam().message);
    EXPECT_EQ(server.errorLine, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Failures, SourceError, ::testing::Values(
    ErrorCase{"ElseWithoutEndif", "#a = 1\nif #a == 1\nsay\nelse\nsay", "End of conditional block not found:", 4},
    ErrorCase{"BreakOutsideLoop", "say\nbreak", "break command not in a loop or end of loop not found:", 2},
    ErrorCase{"BreakAllOutsideLoop", "breakall", "breakAll command not in a loop or end of loop not found:", 1},
    ErrorCase{"ReturnOutsideSub", "say\n\nreturn", "return command not in a subroutine: ", 3},
    ErrorCase{"EndsubOutsideSub", "endsub", "endsub command not in a subroutine: ", 1},
    ErrorCase{"FailingCommand", "say\nsay\nfail\nsay", "failed here", 3}), ::kl::test::CaseName());

// A module folder with one module file, removed afterwards.
class LoadedScript : public ::testing::Test {
protected:
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before a test loads them. The bytes FF and FE cannot occur in UTF-8, which makes bad.klscpt
    // a file that exists but cannot be read as text.
    void SetUp() override {
        folder_ = test::scratchPath("kl-load");
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "mine.klscpt") << "sub show #a\nsay shown #a\nfail\nendsub\n";
        std::ofstream(folder_ / "two.klscpt") << "def twice N #1*2\n";
        std::ofstream(folder_ / "bad.klscpt", std::ios::binary) << "say \xff\xfe\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The first item is the file extension, the rest are folders to search. The missing folder
    // comes ahead of the real one to show that the search goes on past it.
    Value modules() const { return Value(Array{Value(".klscpt"), Value("/nonexistent"), Value(folder_.string())}); }

    std::filesystem::path folder_;
};

TEST_F(LoadedScript, FailureIsReportedOnTheLineAsWritten) {
    std::string script = "load mine\n";
    for (int line = 2; line <= 11; ++line) script += "say " + std::to_string(line) + "\n";
    script += "fail\nsay 13\n";
    CommandParcer parser(script);
    test::ScriptTestServer server(parser);
    // Modules have to be loaded before the run. An empty answer means success; otherwise it holds
    // the message.
    ASSERT_FALSE(parser.loadPreambles(modules(), std::nullopt));
    server.runSource();
    ASSERT_TRUE(server.error);
    EXPECT_EQ(server.errorLine, 12u);
    EXPECT_EQ(server.handed.size(), 10u);
}

// The line is the module's own, in the module's file; a later failure in
// the script itself is counted in the script as written.
TEST_F(LoadedScript, FailureInsideAModuleNamesTheModulesFileLineAndTheCalls) {
    // The def in "two" makes twice(4) 4*2 = 8. The outer subroutine passes that #x on to show from
    // "mine", which hands out "say shown 8" and then fails on the third line of its own file.
    const char* script = "! header\nload \"mine\", two\nsub outer\ngosub show(#x)\nendsub\n#x = twice(4)\n"
                         "gosub outer()\n";
    CommandParcer parser(script);
    test::ScriptTestServer server(parser);
    ASSERT_FALSE(parser.loadPreambles(modules(), std::nullopt));
    server.runSource();
    ASSERT_TRUE(server.error);
    EXPECT_EQ(server.handed, (std::vector<std::string>{"say shown 8"}));
    EXPECT_EQ(server.errorLine, 3u);
    EXPECT_EQ(server.errorFile, (folder_ / "mine.klscpt").string());
    EXPECT_EQ(server.errorTrace, "\n     show");

    CommandParcer after("load mine, two\nsay 2\nfail\n");
    test::ScriptTestServer afterServer(after);
    ASSERT_FALSE(after.loadPreambles(modules(), std::nullopt));
    afterServer.runSource();
    ASSERT_TRUE(afterServer.error);
    EXPECT_EQ(afterServer.errorLine, 3u);
    EXPECT_EQ(afterServer.errorFile, "");
}

struct LoadErrorCase {
    const char* script;
    const char* message;
    // The message goes on with the file's path and the reason.
    bool opening = false;
};

// LoadedScript is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LoadError : public LoadedScript, public ::testing::WithParamInterface<LoadErrorCase> {};

// Load errors come back as the return value before anything runs, so no server is needed.
TEST_P(LoadError, IsAnswered) {
    CommandParcer parser(GetParam().script);
    const auto answer = parser.loadPreambles(modules(), std::nullopt);
    if (!GetParam().opening) {
        EXPECT_EQ(answer, std::optional<std::string>(GetParam().message));
        return;
    }
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with(GetParam().message)) << *answer;
    EXPECT_NE(answer->find("is not UTF-8 text"), std::string::npos) << *answer;
}

// Every load line is checked, not just the first, and the command word may be in capitals: "LOAD
// zz" fails after "load mine" has succeeded. An empty name between two commas is refused like an
// empty quoted one.
INSTANTIATE_TEST_SUITE_P(Messages, LoadError, ::testing::Values(
    LoadErrorCase{"load \"\"\nsay", "Load name is blank."},
    LoadErrorCase{"load mine,,two", "Load name is blank."},
    LoadErrorCase{"load\nsay", "Name to be loaded is missing."},
    LoadErrorCase{"load mine\nLOAD zz", "Load subroutines in 'zz' not found"},
    // A module that is there but cannot be read is not called missing.
    LoadErrorCase{"load bad", "Load subroutines in 'bad' could not be read: ", true}), ::kl::test::CaseName());

// With a dictionary as the source the extension is passed separately, and the key is the name plus
// that extension: "common" and ".txt" find "common.txt". The module's commands run ahead of the
// script's own.
TEST(TemplateLoad, TakesModulesFromTheTemplateDictionary) {
    CommandParcer parser("load common\nsay main");
    Dictionary templates{{"common.txt", Value("say common")}};
    ASSERT_FALSE(parser.loadPreambles(Value(templates), std::string(".txt")));
    test::ScriptTestServer server(parser);
    server.runSource();
    EXPECT_EQ(server.handed, (std::vector<std::string>{"say common", "say main"}));
}

}  // namespace
}  // namespace kl
