// Starting, stopping and refusing runs, script files, modules from the
// library folder and its language strings.
#include <sys/stat.h>

#include <fstream>

#include "ScriptTestSupport.h"
#include "app/LibraryFolder.h"
#include "foundation/UserDefaults.h"
#include "scripting/RunServer.h"
#include "support/ScratchPath.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    explicit TempFolder(const std::string& name) : path(scratchPath(name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path path;
};

// The tests act while the run waits for the main thread in its "beep", not
// during a sleep the main thread could oversleep on a loaded machine.
TEST(ScriptThreads, StopWhileTheRunWaitsEndsItBeforeItsNextCommand) {
    AlertRecording alerts;
    ScriptHarness harness;
    alerts.alerts->onBeep = [&harness] {
        harness.controller.killThread();
        EXPECT_EQ(harness.controller.server()->control(), RunServer::Killed);
    };
    ASSERT_TRUE(harness.controller.interpretScriptText("write \"before\"\nbeep\nsleep 0.2\nwrite \"after\"", "stop me",
                                                       fs::temp_directory_path()));
    ASSERT_TRUE(harness.waitForEnd(0));
    EXPECT_EQ(harness.sink->output, "before");
    EXPECT_TRUE(harness.sink->done.empty());  // killed: no result
}

TEST(ScriptThreads, SecondRunIsRefusedAndTheFirstGoesOn) {
    AlertRecording alerts;
    ScriptHarness harness;
    // The first run waits at its beep until the queue is served.
    ASSERT_TRUE(harness.controller.interpretScriptText("beep\nwrite \"first\"", "first", fs::temp_directory_path()));
    EXPECT_FALSE(harness.controller.interpretScriptText("write \"second\"", "second", fs::temp_directory_path()));
    ASSERT_EQ(alerts.alerts->shown.size(), 1u);
    EXPECT_EQ(alerts.alerts->shown[0].message, "Another script is running");
    EXPECT_EQ(alerts.alerts->shown[0].informative, "Wait for it to end or stop it, then try again.");
    ASSERT_TRUE(harness.waitForEnd(0));
    EXPECT_EQ(harness.sink->output, "first");
    EXPECT_EQ(harness.sink->titles, (std::vector<std::string>{"first"}));
    // Once it has ended, the next one starts.
    EXPECT_EQ(harness.run("write \"third\"").output, "third");
}

TEST(ScriptThreads, DroppedInterpreterFinishesItsRun) {
    ScriptHarness harness;
    ASSERT_TRUE(harness.controller.interpretScriptText("sleep 0.05\nwrite \"kept\"", "t", fs::temp_directory_path()));
    std::weak_ptr<RunServer> first = harness.controller.server();
    harness.controller.initScripts();
    EXPECT_EQ(harness.controller.server(), nullptr);
    ASSERT_TRUE(harness.waitForEnd(0));
    EXPECT_EQ(harness.sink->output, "kept");
    harness.run("write \"next\"");
    EXPECT_NE(harness.controller.server(), first.lock());
}

TEST(ScriptThreads, ErrorHandedInFromThePanelEndsTheRun) {
    AlertRecording alerts;
    ScriptHarness harness;
    alerts.alerts->onBeep = [&harness] {
        harness.controller.server()->outputError("The record could not be changed", nullptr);
        harness.controller.server()->setControl(RunServer::Killed);
    };
    ASSERT_TRUE(harness.controller.interpretScriptText("write \"a\"\nbeep\nwrite \"b\"", "t", fs::temp_directory_path()));
    ASSERT_TRUE(harness.waitForEnd(0));
    EXPECT_EQ(harness.sink->output, "a");
    ASSERT_EQ(harness.sink->done.size(), 1u);
    EXPECT_TRUE(harness.sink->done[0].first.starts_with("The record could not be changed at char"))
        << harness.sink->done[0].first;
}

// How a test makes the file: its bytes, a named pipe, or a link to a
// device that never ends; none leaves the name missing.
enum class BadFile { Bytes, Missing, Pipe, EndlessDevice };

struct BadFileCase {
    const char* name;
    BadFile kind;
    std::string bytes;
    const char* reason;  // what the alert tells after the sentence naming the file
};

void makeBadFile(const fs::path& file, const BadFileCase& c) {
    switch (c.kind) {
        case BadFile::Bytes: std::ofstream(file, std::ios::binary) << c.bytes; break;
        case BadFile::Missing: break;
        case BadFile::Pipe: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
        case BadFile::EndlessDevice: fs::create_symlink("/dev/zero", file); break;
    }
}

class UnreadableScriptFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(UnreadableScriptFiles, AlertAndRunNothing) {
    TempFolder folder("kl-scripting-bad-file");
    const fs::path file = folder.path / "bad.klscpt";
    makeBadFile(file, GetParam());
    AlertRecording alerts;
    ScriptHarness harness;
    EXPECT_FALSE(harness.controller.interpretScript(file, "bad"));
    ASSERT_EQ(alerts.alerts->shown.size(), 1u);
    EXPECT_EQ(alerts.alerts->shown[0].style, ModelAlerts::Style::Critical);
    EXPECT_EQ(alerts.alerts->shown[0].message, "Error opening a script file");
    const std::string& informative = alerts.alerts->shown[0].informative;
    EXPECT_TRUE(informative.starts_with("The error occured trying to read the 'bad.klscpt' script file:\n"))
        << informative;
    EXPECT_NE(informative.find("\"" + file.string() + "\""), std::string::npos) << informative;
    EXPECT_TRUE(informative.ends_with(GetParam().reason)) << informative;
    EXPECT_EQ(harness.sink->started, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableScriptFiles,
    ::testing::Values(BadFileCase{"NotUTF8", BadFile::Bytes, "write \"\xff\xfe\"\n", "is not UTF-8 text."},
                      BadFileCase{"Missing", BadFile::Missing, "", "No such file or directory."},
                      BadFileCase{"NamedPipe", BadFile::Pipe, "", "is not a regular file (a pipe, a device or a socket)."},
                      BadFileCase{"LinkToDevZero", BadFile::EndlessDevice, "",
                                  "is not a regular file (a pipe, a device or a socket)."}),
    [](const auto& info) { return std::string(info.param.name); });

// A module named by "load" that is there but cannot be read stops the run
// with the reason, rather than hanging on it or calling it missing.
TEST(ScriptFiles, AModuleThatNeverEndsIsRefusedWithTheReason) {
    TempFolder folder("kl-scripting-endless-module");
    makeBadFile(folder.path / "Pipe.klscpt", BadFileCase{"", BadFile::Pipe, "", ""});
    makeBadFile(folder.path / "Zero.klscpt", BadFileCase{"", BadFile::EndlessDevice, "", ""});
    ScriptHarness harness;
    for (const char* name : {"Pipe", "Zero"}) {
        const ScriptOutcome outcome = harness.run("load \"" + std::string(name) + "\"\nwrite \"ran\"", {}, folder.path);
        EXPECT_EQ(outcome.output, "");
        EXPECT_TRUE(outcome.report.starts_with("Load subroutines in '" + std::string(name) + "' could not be read: \"" +
                                               (folder.path / name).string() + ".klscpt\" is not a regular file"))
            << outcome.report;
    }
}

TEST(ScriptFiles, RunFromTheirFolderWithTheirTitle) {
    TempFolder folder("kl-scripting-file");
    std::ofstream(folder.path / "Helpers.klscpt") << "sub Shout #t\nreturn #t&\"!\"\nendsub\n";
    std::ofstream(folder.path / "main.klscpt") << "load \"Helpers\"\nShout(\"hey\")\nwrite #returnValue$\n";
    ScriptHarness harness;
    ASSERT_TRUE(harness.controller.interpretScript(folder.path / "main.klscpt", "Main Script"));
    ASSERT_TRUE(harness.waitForEnd(0));
    EXPECT_EQ(harness.sink->titles, (std::vector<std::string>{"Main Script"}));
    EXPECT_EQ(harness.sink->output, "hey!");
}

// A library folder whose System copy is the shipped resources.
class LibraryModules : public ::testing::Test {
protected:
    void SetUp() override {
        const char* saved = std::getenv("XDG_DATA_HOME");
        savedData_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("XDG_DATA_HOME", data_.path.c_str(), 1);
        fs::create_directories(data_.path / "Kinlore II" / "Modules");
        fs::create_directory_symlink(fs::path(KL_SOURCE_DIR) / "resources" / "KinloreIIAppSupport",
                                     data_.path / "Kinlore II" / "System");
        library_ = std::make_unique<LibraryFolder>(defaults_);
    }
    void TearDown() override {
        library_.reset();
        if (savedData_)
            setenv("XDG_DATA_HOME", savedData_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    TempFolder data_{"kl-scripting-library"};
    std::optional<std::string> savedData_;
    UserDefaults defaults_{"Kinlore II", data_.path / "config"};
    std::unique_ptr<LibraryFolder> library_;
};

TEST_F(LibraryModules, ShippedSystemModuleIsFound) {
    ScriptHarness harness(library_.get());
    const ScriptOutcome outcome =
        harness.run("load \"Kinlore Helpers\"\nAgeInYears(1850, 1900)\nwrite #returnValue$");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "50");
}

TEST_F(LibraryModules, UserModuleComesBeforeTheSystemOne) {
    std::ofstream(data_.path / "Kinlore II" / "Modules" / "Kinlore Helpers.klscpt")
        << "sub AgeInYears #a #b\nreturn \"mine\"\nendsub\n";
    ScriptHarness harness(library_.get());
    EXPECT_EQ(harness.run("load \"Kinlore Helpers\"\nAgeInYears(1, 2)\nwrite #returnValue$").output, "mine");
}

TEST_F(LibraryModules, LanguageStringsOfTheCurrentFormat) {
    library_->setLocalStrings(Dictionary{{"Born", Value("Geboren")}});
    ScriptHarness harness(library_.get());
    EXPECT_EQ(harness.run("write local(\"Born\"), local(\"Died\"), string(\"Born\"), \"[\"&string(\"Died\")&\"]\"").output,
              "Geboren,Died,Geboren,[]");
}

}  // namespace
}  // namespace kl::test

namespace kl::test {
namespace {

TEST(ScriptWindows, WaitingReadsTheFrontWindowUntilTheNewOneIsThere) {
    auto server = std::make_shared<RunServer>(nullptr);
    auto awaited = std::make_shared<Object>();
    int reads = 0;
    EXPECT_TRUE(server->waitForWindow(awaited, [&] { return ++reads < 3 ? nullptr : awaited; }));
    EXPECT_EQ(reads, 3);
}

}  // namespace
}  // namespace kl::test
