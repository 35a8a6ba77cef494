// Running a script file: its kind and title from its name, finding a named
// script in the libraries or the format, what each kind starts or refuses,
// and the script an extension package's manifest picks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "foundation/UserDefaults.h"
#include "scripting/ScriptRunner.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Gives each test its own data directory and a ScriptRunner whose ports write down what they are
// asked to do, so no alert is shown and no script or process is started. A test lays script files
// or extension packages into the user's or the system's Scripts folder, calls the runner, and
// compares the fixture's recordings with what it expects. The recordings belong to the fixture and
// not to the runner. Most of them grow by appending, so a test that loops over a table has to
// clear them between cases. Whatever the chooser should answer must be set before the call that
// may ask.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the path, so the tree is removed first in case an earlier run ended
        // without its TearDown.
        root = fs::temp_directory_path() / ("kl-runner-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data/Kinlore II/System");
        // The value is copied into a string because the pointer from getenv may no longer hold
        // after setenv. An empty optional means the variable was not set, which differs from set
        // to an empty text, and TearDown restores either state.
        if (const char* saved = std::getenv("XDG_DATA_HOME")) savedData = saved;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        defaults = std::make_unique<UserDefaults>("Kinlore II", root / "config");
        // The interpreter does not have to exist, as startProcess only records its arguments. The
        // path comes back as the first argument in EachKindStartsOrIsRefused.
        defaults->setObject(Value("/opt/py/python3"), ScriptRunner::pythonPathKey);
        library = std::make_unique<LibraryFolder>(*defaults);
        userScripts = library->libraryFile("Scripts");
        systemScripts = library->rootLibraryFile("Scripts");
        fs::create_directories(userScripts);
        fs::create_directories(systemScripts);
    }
    void TearDown() override {
        // The library was built on *defaults, so it is released first. The directory goes last,
        // after both objects that were given places in it.
        library.reset();
        defaults.reset();
        if (savedData)
            setenv("XDG_DATA_HOME", savedData->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }

    // The closures capture this, and the runner is given the fixture's library and defaults, so it
    // must not outlive the test body. The version is what a manifest's "minimum version" is
    // measured against.
    ScriptRunner runner(float version = 2.0f) {
        ScriptRunner::Ports ports;
        ports.prompts.criticalAlert = [this](const std::string& message, const std::string& informative) {
            alerts.push_back(message);
            informatives.push_back(informative);
        };
        ports.prompts.beep = [this] { ++beeps; };
        // Keeps the request and hands back the prepared answer. A chooser that is still empty
        // after a call shows that the user was not asked.
        ports.prompts.choose = [this](const Dictionary& arguments) {
            chooser = arguments;
            return choice;
        };
        // Returning true tells the runner that the script was taken on, though nothing is
        // interpreted.
        ports.interpret = [this](const fs::path& path, const std::string& title) {
            interpreted.emplace_back(path, title);
            return true;
        };
        // Unlike the lists, this holds just the latest start. Being optional, it also tells
        // whether there was one since the last reset.
        ports.startProcess = [this](const std::string& title, std::vector<std::string> arguments,
                                    TaskCommand::Environment environment, fs::path folder) {
            started = Start{title, std::move(arguments), std::move(environment), std::move(folder)};
        };
        ports.setScriptMessage = [this](const std::string& message) { messages.push_back(message); };
        return ScriptRunner(library.get(), *defaults, version, std::move(ports));
    }

    // Creates the parent folders and replaces a file that is already there. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk when the path is
    // returned.
    static fs::path touch(const fs::path& path, const std::string& text = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path;
    }

    // The entries go unescaped between the dict tags, so they must be well-formed property list
    // XML. The scripts a manifest names are not created here; a test that needs them has to touch
    // them itself.
    fs::path extension(const std::string& name, const std::string& dictEntries) {
        const fs::path package = userScripts / (name + ".kplug");
        touch(package / "manifest.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                                              dictEntries + "</dict>\n</plist>\n");
        return package;
    }

    struct Start {
        std::string title;
        std::vector<std::string> arguments;
        TaskCommand::Environment environment;
        fs::path folder;
    };

    fs::path root;
    std::optional<std::string> savedData;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LibraryFolder> library;
    fs::path userScripts, systemScripts;
    std::vector<std::string> alerts, informatives, messages;
    int beeps = 0;
    Dictionary chooser;
    Array choice;
    std::vector<std::pair<fs::path, std::string>> interpreted;
    std::optional<Start> started;
};

// The paths need not exist, since kind and title are worked out from the names. In a format,
// ".txt" is a wrapper: "My_Report.py.txt" comes with the title "My_Report.py", whose own ending
// gives the kind "py" and is then dropped, and "_" becomes a space, leaving "My Report". Without
// an inner ending the kind is "applescript". "Upper.PY" shows that the kind is given in lower
// case.
TEST_F(Runner, KindAndTitleComeFromTheName) {
    struct Case {
        const char* file;
        const char* title;
        const char* kind;
        const char* shownTitle;
    } cases[] = {
        {"/formats/F.kfrmt/My_Report.py.txt", "My_Report.py", "py", "My Report"},
        {"/formats/F.kfrmt/Note.txt", "Note", "applescript", "Note"},
        {"/formats/F.kfrmt/Tool.klscpt.txt", "Tool.klscpt", "klscpt", "Tool"},
        {"/formats/F.kfrmt/Two_Words.txt", "Two_Words", "applescript", "Two Words"},
        {"/s/Upper.PY", "Upper", "py", "Upper"},
        {"/s/Run.klscpt", "Run", "klscpt", "Run"},
        {"/s/Data.csv", "Data", "csv", "Data"},
        // Outside a format, "_" stays.
        {"/s/my_tool.py", "my_tool", "py", "my_tool"},
    };
    for (const Case& c : cases) {
        const ScriptKind kind = ScriptRunner::scriptKind(c.file, c.title);
        EXPECT_EQ(kind.kind, c.kind) << c.file;
        EXPECT_EQ(kind.title, c.shownTitle) << c.file;
    }
}

TEST_F(Runner, AMissingCompiledAppleScriptStandsForItsTextTwin) {
    // Only the text file exists at this point, so the kind's path must lead to it and not to the
    // ".scpt" that was asked for.
    const fs::path text = touch(userScripts / "Old.applescript");
    const ScriptKind kind = ScriptRunner::scriptKind(userScripts / "Old.scpt", "Old");
    EXPECT_EQ(kind.kind, "applescript");
    EXPECT_EQ(kind.path, text);
    // A compiled script that is there stays what it is.
    touch(userScripts / "Old.scpt");
    EXPECT_EQ(ScriptRunner::scriptKind(userScripts / "Old.scpt", "Old").kind, "scpt");
}

TEST_F(Runner, NamedScriptsAreFoundUserFirstThenSystem) {
    // The two files named "Both" differ in their endings, so the result shows which folder
    // answered. A User link falls back to the system folder, while a System link passes over the
    // user's file.
    touch(userScripts / "Both.py");
    touch(systemScripts / "Both.klscpt");
    touch(systemScripts / "Sys.klscpt");
    // This manifest holds just "x", which is no property list. The lookup still finds the package,
    // so it goes by the name and leaves the content to the later decoding.
    touch(userScripts / "Pack.kplug" / "manifest.plist");
    touch(userScripts / "Pack.klscpt");
    ScriptRunner run = runner();
    EXPECT_EQ(run.namedScriptPath("Both", ScriptLinkType::User), userScripts / "Both.py");
    EXPECT_EQ(run.namedScriptPath("Both", ScriptLinkType::System), systemScripts / "Both.klscpt");
    EXPECT_EQ(run.namedScriptPath("Sys", ScriptLinkType::User), systemScripts / "Sys.klscpt");
    // A package comes before a script of the same name.
    EXPECT_EQ(run.namedScriptPath("Pack", ScriptLinkType::User), userScripts / "Pack.kplug");
    // Found nowhere: the system's ".py", which the run then reports missing.
    EXPECT_EQ(run.namedScriptPath("Gone", ScriptLinkType::User), systemScripts / "Gone.py");

    // The runner already exists when the format is set, so the preference has to be read at the
    // time of the call. "Tool.txt" was not created either: a Format link yields the path without
    // looking for the file.
    defaults->setObject(Value((root / "Mine.kfrmt").string()), LibraryFolder::currentFormatKey);
    EXPECT_EQ(run.namedScriptPath("Tool", ScriptLinkType::Format), root / "Mine.kfrmt" / "Tool.txt");
}

TEST_F(Runner, EachKindStartsOrIsRefused) {
    const fs::path python = touch(userScripts / "Hello.py");
    const fs::path internal = touch(userScripts / "Count.klscpt");
    // "Old.scpt" is deliberately not created. Its case in the table below therefore passes through
    // the text twin and must still be refused, under the title "Old".
    touch(userScripts / "Old.applescript");
    touch(userScripts / "Data.csv");
    ScriptRunner run = runner();

    run.runScriptAtPath(internal, "Count", ScriptRunSource::ExtensionsMenu);
    ASSERT_EQ(interpreted.size(), 1u);
    EXPECT_EQ(interpreted[0].first, internal);
    EXPECT_EQ(interpreted[0].second, "Count");

    run.runScriptAtPath(python, "Hello", ScriptRunSource::ExtensionsMenu);
    // Asserted and not merely expected, because the lines below dereference the optional.
    ASSERT_TRUE(started);
    EXPECT_EQ(started->title, "Hello");
    EXPECT_EQ(started->arguments,
              (std::vector<std::string>{"/opt/py/python3", python.string(), ScriptRunner::bundleIdentifier}));
    EXPECT_EQ(started->folder, userScripts);
    // Python searches these in order: the Scripts folder that holds the file, then the user's
    // Modules, then the system's, joined with colons.
    const std::string modules = userScripts.string() + ":" + library->libraryFile("Modules").string() + ":" +
                                library->rootLibraryFile("Modules").string();
    TaskCommand::Environment expected{{"PYTHONPATH", modules}};
    // The expectation is built from this process's own environment, so the test holds on machines
    // that lack some of the names. A variable that is not set must be left out, not passed on
    // empty.
    for (const char* name : ScriptRunner::passedEnvironment)
        if (const char* value = std::getenv(name)) expected.emplace(name, value);
    EXPECT_EQ(started->environment, expected) << "the module path and the desktop's basics, nothing else";
    // The loop above would agree with an empty list of names as well, so HOME is checked on its
    // own.
    EXPECT_TRUE(started->environment.contains("HOME") || !std::getenv("HOME"));
    EXPECT_TRUE(alerts.empty());

    // The source chooses the wording: the menu speaks of an "extension", a format of a script it
    // needs, and an Apple event just of the script.
    struct Case {
        const char* file;
        ScriptRunSource source;
        const char* message;
    } refused[] = {
        {"Old.scpt", ScriptRunSource::ExtensionsMenu, "The 'Old' extension could not be run"},
        {"Old.applescript", ScriptRunSource::Format, "The 'Old' script needed by the current format could not be run"},
        {"Data.csv", ScriptRunSource::ExtensionsMenu, "The file 'Data' is not a script type recognized by Kinlore II."},
        {"Gone.py", ScriptRunSource::AppleEvent, "The script named 'Gone' could not be found."},
        {"Gone.klscpt", ScriptRunSource::Format, "The scipt named 'Gone' needed by the current format could not be found."},
    };
    for (const Case& c : refused) {
        // Cleared for each case, so the comparison below also proves that exactly one alert was
        // shown.
        alerts.clear();
        started.reset();
        interpreted.clear();
        const fs::path path = userScripts / c.file;
        run.runScriptAtPath(path, path.stem().string(), c.source);
        EXPECT_EQ(alerts, std::vector<std::string>{c.message}) << c.file;
        EXPECT_FALSE(started) << c.file;
        EXPECT_TRUE(interpreted.empty()) << c.file;
    }
    // The informative texts are not cleared in the loop, so the last one belongs to the table's
    // last row. Adding a row after "Gone.klscpt" changes what is checked here.
    EXPECT_NE(informatives.back().find("Kinlore Editor"), std::string::npos);
}

TEST_F(Runner, AFormatLinkSetsTheMessageAndReportsAsTheFormats) {
    ScriptRunner run = runner();
    // The link type says where to look, not how to report: although this is a User link, the alert
    // uses the Format wording. The message is set even though the script is not found.
    run.runScript("Nowhere", ScriptLinkType::User, std::string("from a button"));
    EXPECT_EQ(messages, std::vector<std::string>{"from a button"});
    EXPECT_EQ(alerts, std::vector<std::string>{"The scipt named 'Nowhere' needed by the current format could not be found."});

    // The manifest's "menu command" replaces the name "Pack" as the title under which the script
    // runs.
    const fs::path package = extension("Pack", "<key>menu command</key><string>Packed Tool</string>\n"
                                               "<key>main</key><dict><key>run.klscpt</key><string></string></dict>\n");
    touch(package / "run.klscpt");
    run.runScript("Pack", ScriptLinkType::User, std::nullopt);
    ASSERT_EQ(interpreted.size(), 1u);
    EXPECT_EQ(interpreted[0].first, package / "run.klscpt");
    EXPECT_EQ(interpreted[0].second, "Packed Tool");
}

TEST_F(Runner, AManifestNamesTheScriptOrIsRefused) {
    // Null entries mean a package without a manifest, while empty entries mean a manifest with an
    // empty dictionary. In the last row "prompt" and "title" are settings and not options, so no
    // script remains to be run. The version may be written as a string or as a real.
    struct Case {
        const char* entries;
        const char* informative;
    } refused[] = {
        {nullptr, "The required manifest information is missing."},
        // The version is checked before "main" is looked at.
        {"<key>minimum version</key><string>3.5</string>\n",
         "The 'Tool' extension requires at least version 3.5 of Kinlore II."},
        {"<key>minimum version</key><real>2.5</real>\n<key>main</key><dict><key>a.py</key><string></string></dict>\n",
         "The 'Tool' extension requires at least version 2.5 of Kinlore II."},
        {"", "The manifest does not specify the main script to be run."},
        {"<key>main</key><string>a.py</string>\n", "The manifest does not specify the main script to be run."},
        {"<key>main</key><dict/>\n", "The manifest does not specify the main script to be run."},
        {"<key>main</key><dict><key>prompt</key><string>p</string><key>title</key><string>t</string></dict>\n",
         "The manifest does not specify the main method information."},
    };
    ScriptRunner run = runner(2.0f);
    for (const Case& c : refused) {
        fs::remove_all(userScripts / "Tool.kplug");
        const fs::path package = c.entries ? extension("Tool", c.entries) : userScripts / "Tool.kplug";
        // Needed for the row without a manifest, so that the package folder itself exists and only
        // the manifest is absent.
        fs::create_directories(package);
        alerts.clear();
        informatives.clear();
        std::string title = "Tool";
        EXPECT_FALSE(run.decodePluginBundle(package, title)) << c.informative;
        EXPECT_EQ(alerts, std::vector<std::string>{"The selected extension could not be run."});
        EXPECT_EQ(informatives, std::vector<std::string>{c.informative});
    }
    // Beeps are counted over the whole loop, so this asks for one per refused manifest.
    EXPECT_EQ(beeps, static_cast<int>(std::size(refused)));
}

// An extension that asks for the program's own version runs under it.
TEST_F(Runner, AnExtensionForThisVersionRuns) {
    // The minimum is a text and the runner's version a float, and equal versions must pass. This
    // is delicate because 2.1f is about 2.0999999, slightly below the double 2.1, so a comparison
    // of mixed precision could refuse the program's own version.
    const fs::path package = extension("Tool", "<key>minimum version</key><string>" +
                                                   AppController::shortVersionString() +
                                                   "</string>\n<key>main</key><dict><key>run.klscpt</key><string></string></dict>\n");
    touch(package / "run.klscpt", "write 1");
    ScriptRunner run = runner(AppController::appVersionNumber);
    std::string title = "Tool";
    EXPECT_EQ(run.decodePluginBundle(package, title), package / "run.klscpt");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(Runner, SeveralOptionsAreOfferedSorted) {
    const fs::path package =
        extension("Tool", "<key>menu command</key><string>Family Tool</string>\n"
                          "<key>minimum version</key><string>1.5</string>\n"
                          "<key>main</key><dict><key>zeta.py</key><string>by place</string>"
                          "<key>alpha.klscpt</key><string>By date</string>"
                          "<key>prompt</key><string>Which way?</string></dict>\n");
    ScriptRunner run = runner(2.0f);

    // The answer is the button, an unused array here, and the chosen rows counted from 1. The list
    // is sorted to "By date", "by place", so row 2 means "zeta.py", although the manifest names it
    // first.
    choice = Array{Value("OK"), Value(Array{}), Value(Array{Value(2)})};
    std::string title = "Tool";
    EXPECT_EQ(run.decodePluginBundle(package, title), package / "zeta.py");
    EXPECT_EQ(title, "Family Tool");
    EXPECT_EQ(chooser.get("title")->toString(), "Family Tool Options");
    EXPECT_EQ(chooser.get("prompt")->toString(), "Which way?");
    EXPECT_EQ(*chooser.get("listItems"), Value(Array{Value("By date"), Value("by place")}));
    EXPECT_FALSE(chooser.get("multiple")->toBool(true));

    // The row is valid, so it is the button that must decide. Below, row 7 of a list of two yields
    // nothing either, and neither case raises an alert.
    choice = Array{Value("Cancel"), Value(Array{}), Value(Array{Value(1)})};
    EXPECT_FALSE(run.decodePluginBundle(package, title));
    choice = Array{Value("OK"), Value(Array{}), Value(Array{Value(7)})};
    EXPECT_FALSE(run.decodePluginBundle(package, title));
    EXPECT_TRUE(alerts.empty());

    // One option beside the prompt runs without asking.
    const fs::path single = extension("One", "<key>main</key><dict><key>prompt</key><string>Pick</string>"
                                             "<key>only.py</key><string>Only</string></dict>\n");
    // Emptied because it still holds the earlier request; otherwise the check below could not show
    // that no question was asked.
    chooser = {};
    EXPECT_EQ(run.decodePluginBundle(single, title), single / "only.py");
    EXPECT_TRUE(chooser.empty());
}

// "main" as Kinlore II's own packages write it (script, then option) and as
// Kinlore Editor writes it (option, then script): both run the script, and
// several options are offered under their texts.
TEST_F(Runner, EitherWayOfWritingMainRunsTheScript) {
    struct Case {
        const char* name;
        const char* main;
        Array choice;  // the user's answer when asked
        const char* runs;
        std::vector<std::string> offered;  // empty: not asked
    } cases[] = {
        {"stored lone script", "<key>main.klscpt</key><string></string>", {}, "main.klscpt", {}},
        {"editor's lone script", "<key></key><string>born.klscpt</string>", {}, "born.klscpt", {}},
        {"editor's lone titled script", "<key>Born Before</key><string>born.klscpt</string>", {}, "born.klscpt", {}},
        {"stored options", "<key>a.klscpt</key><string>Title A</string><key>b.klscpt</key><string>Title B</string>",
         Array{Value("OK"), Value(Array{}), Value(Array{Value(2)})}, "b.klscpt", {"Title A", "Title B"}},
        {"editor's options", "<key>Title A</key><string>a.klscpt</string><key>Title B</key><string>b.klscpt</string>",
         Array{Value("OK"), Value(Array{}), Value(Array{Value(2)})}, "b.klscpt", {"Title A", "Title B"}},
    };
    ScriptRunner run = runner(2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(userScripts / "Tool.kplug");
        const fs::path package = extension("Tool", std::string("<key>main</key><dict>") + c.main + "</dict>\n");
        // refusalFor reports a script that is not on disk, so the files must exist for the last
        // check in this loop to find nothing wrong.
        for (const char* script : {"main.klscpt", "born.klscpt", "a.klscpt", "b.klscpt"}) touch(package / script);
        chooser = {};
        choice = c.choice;
        std::string title = "Tool";
        EXPECT_EQ(run.decodePluginBundle(package, title), package / c.runs);
        Array offered;
        for (const std::string& text : c.offered) offered.push_back(Value(text));
        // No request counts as an empty list, so one comparison covers both the rows that ask and
        // those that do not.
        EXPECT_EQ(chooser.empty() ? Array{} : *chooser.get("listItems")->array(), offered);
        EXPECT_FALSE(run.refusalFor(package, title, ScriptRunSource::AppleEvent));
    }
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// What keeps a file from running is known before it runs, in the words of
// the alert the menu would show.
TEST_F(Runner, WhatCannotRunIsToldWithoutRunning) {
    const fs::path noManifest = userScripts / "Bare.kplug";
    fs::create_directories(noManifest);
    // The manifest is in order but its script is not on disk. The reason names the package's
    // title, "Gone", and not the file "gone.klscpt".
    const fs::path gone = extension("Gone", "<key>main</key><dict><key></key><string>gone.klscpt</string></dict>\n");
    const fs::path ready = touch(userScripts / "Ready.klscpt");
    const struct {
        fs::path path;
        const char* reason;  // nullptr: it runs
    } cases[] = {
        {noManifest, "The selected extension could not be run. The required manifest information is missing."},
        {gone, "The script named 'Gone' could not be found. Use the 'Refresh Extensions' command to update the list of "
               "available options in the Extensions menu."},
        {touch(userScripts / "Odd.doc"), "The file 'Odd' is not a script type recognized by Kinlore II."},
        {ready, nullptr},
    };
    ScriptRunner run = runner(2.0f);
    for (const auto& c : cases) {
        std::string title = c.path.stem().string();
        const auto refused = run.refusalFor(c.path, title, ScriptRunSource::AppleEvent);
        // Both sides become optional strings, so no refusal matches a null reason, and a failure
        // prints the two texts. The reason is the alert's message and its informative text joined
        // by a space.
        EXPECT_EQ(refused ? std::optional<std::string>(refused->reason()) : std::nullopt,
                  c.reason ? std::optional<std::string>(c.reason) : std::nullopt);
    }
    // Asking must have no effects: the same refusals would show an alert when run, and the ready
    // script would reach the interpreter.
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(interpreted.empty());
}

}  // namespace
}  // namespace kl
