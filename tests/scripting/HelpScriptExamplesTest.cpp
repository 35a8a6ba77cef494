// Every script example of the help book's script-language pages, run as a
// user runs it: pasted alone into a new script, with nothing given to it,
// on the tutorial database that ships with the program (Wren Ivo /Ashby/,
// Ann /Harl/ and their son Tam) open in front. Its output must be the text
// the page shows under it, and it must end without an error report.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "HelpPageExamples.h"
#include "ScriptTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"
#include "index/IndexTestSupport.h"
#include "scripting/DocumentsApplication.h"
#include "support/Corpus.h"
#include "support/ExpressionOnlyHost.h"
#include "support/ScratchPath.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPages = helpScriptingPages();

// A database package as the user has it after opening it: its records in
// a document shown in an index window, the front document of the
// application object "klapp", which is all a new script starts with.
struct OpenedPackage {
    explicit OpenedPackage(const fs::path& package) {
        // Read as File > Open reads it: its records with the package's
        // settings and attributes.
        std::string error;
        window.doc.undo().disableUndoRegistration();
        const bool read = window.doc.readFromURL(package, GEDCOMDocument::kPackageType, &error);
        window.doc.undo().enableUndoRegistration();
        EXPECT_TRUE(read) << package << ": " << error;
        window.index = std::make_unique<IndexController>(window.doc, window.styles, &window.view);
        window.index->windowDidLoad();
        window.index->selectRecordType("INDI");
        window.doc.gedcomModel().setScriptHost(&host);
        window.doc.setUI(&serving);
    }
    ~OpenedPackage() { window.doc.setUI(nullptr); }
    OpenedPackage(const OpenedPackage&) = delete;
    OpenedPackage& operator=(const OpenedPackage&) = delete;

    IndexFixture window;
    ExpressionOnlyHost host;
    std::shared_ptr<DocumentsApplication> application =
        std::make_shared<DocumentsApplication>([this] { return std::vector<GEDCOMDocument*>{&window.doc}; });
    ScriptHarness harness{nullptr, application};  // its queue stands in for the main thread from here on
    QueueServingUI serving{harness.dispatcher};
};

// The examples run in a scratch folder of their own, also as the working
// folder: a file an example writes by a bare name lands there, never in the
// source tree the tests were started from.
class ExampleFolder {
public:
    ExampleFolder() : path_(scratchPath("kl-help-examples")), previous_(fs::current_path()) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~ExampleFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(path_, ignored);
    }
    ExampleFolder(const ExampleFolder&) = delete;
    ExampleFolder& operator=(const ExampleFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    fs::path previous_;
};

// What the page shows under an example is the script window's output box:
// what the script writes, with the messages the run shows among it.
TEST(HelpScriptExamples, EveryExampleWritesWhatItsPageShowsOnTheTutorialDatabase) {
    ASSERT_TRUE(fs::is_directory(tutorialPackage())) << "the tutorial database does not ship";
    const std::vector<PageExample> all = allPageExamples("script");
    EXPECT_GE(all.size(), 20u) << "the pages lost their examples";
    ExampleFolder folder;
    for (const PageExample& example : all) {
        SCOPED_TRACE(example.page + ":\n" + example.script);
        // Each example on a database just opened, as a user pastes it alone.
        OpenedPackage database(tutorialPackage());
        const ScriptOutcome outcome = database.harness.run(example.script, {}, folder.path());
        EXPECT_EQ(outcome.report, "");
        EXPECT_EQ(outcome.shown, example.output);
    }
}

// The reference's dump example shows the commands where the script window
// shows them: in its output, before the 6 the write writes and after it.
TEST(HelpScriptExamples, TheDumpExampleShowsTheCommandsInTheOutput) {
    std::optional<PageExample> dumping;
    for (const PageExample& example : pageExamples(kPages / "reference.html", "script"))
        if (example.script.find("dump evaluated") != std::string::npos) dumping = example;
    ASSERT_TRUE(dumping);
    EXPECT_EQ(dumping->output,
              "[EVALUATED COMMAND]: write,6 (# args = 2)\n6[EVALUATED COMMAND]: dump,off (# args = 2)\n");
    ExampleFolder folder;
    OpenedPackage database(tutorialPackage());
    const ScriptOutcome outcome = database.harness.run(dumping->script, {}, folder.path());
    EXPECT_EQ(outcome.output, "6");
    EXPECT_EQ(outcome.shown, dumping->output);
}

// The pages name the tutorial database by the file that ships.
TEST(HelpScriptExamples, ThePagesNameTheTutorialDatabase) {
    for (const char* page : {"tutorial.html", "application.html", "index.html"}) {
        SCOPED_TRACE(page);
        EXPECT_NE(readPageText(kPages / page).find("Tutorial/Ashby.gedpkg"), std::string::npos);
    }
}

// The tutorial's scripts on a real database, royal92, as a user runs them:
// the report finds people born before the year with their parents, the
// tidying renames place records without adding any and is one step of
// Edit > Undo that one undo takes back whole, and the album collects the
// people of a surname.
TEST(HelpTutorial, TheScriptsWorkOnRoyal92) {
    const fs::path file = corpusFolder() / "gedcom-parse" / "compat-paf2.ged";
    if (!fs::exists(file)) GTEST_SKIP() << "the test data is not here: " << file;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    IndexFixture window;
    window.doc.undo().disableUndoRegistration();
    window.doc.gedcomModel().setInputGed(text.str());
    // Read as File > Open reads a GEDCOM file: each place name gets its record.
    window.doc.gedcomModel().setRecordsFromStringVerifyIDs(true, true);
    window.doc.gedcomModel().runSimplifyGEDCOM(1);
    window.doc.undo().enableUndoRegistration();
    window.index = std::make_unique<IndexController>(window.doc, window.styles, &window.view);
    window.index->windowDidLoad();
    window.index->selectRecordType("INDI");
    ExpressionOnlyHost host;
    window.doc.gedcomModel().setScriptHost(&host);
    auto application =
        std::make_shared<DocumentsApplication>([&] { return std::vector<GEDCOMDocument*>{&window.doc}; });
    ScriptHarness harness{nullptr, application};
    QueueServingUI serving{harness.dispatcher};
    window.doc.setUI(&serving);

    std::vector<std::string> scripts;
    for (const PageExample& example : pageExamples(kPages / "tutorial.html", "script")) scripts.push_back(example.script);
    ASSERT_EQ(scripts.size(), 3u);

    const ScriptOutcome report = harness.run(scripts[0]);
    EXPECT_EQ(report.report, "");
    ASSERT_TRUE(report.output.starts_with("Found ")) << report.output;
    EXPECT_GT(std::stoi(report.output.substr(6)), 1000) << "most of royal92 was born before 1900";

    const char* listPlaces =
        "repeatwith rec in klapp.frontDocument.individuals\n"
        "  rec.evaluateexpression \"#p\", \"BIRT.PLAC\"\n  write (#p & \"|\")\nendrepeat";
    const char* countPlaces = "write @klapp.frontDocument.places.count";
    const std::string before = harness.run(listPlaces).output;
    const std::string placesBefore = harness.run(countPlaces).output;
    EXPECT_GT(std::stoi(placesBefore), 500) << "the import made the place records";
    const ScriptOutcome tidy = harness.run(scripts[1]);
    EXPECT_EQ(tidy.report, "");
    EXPECT_NE(tidy.output, "Changed 0") << "royal92 has untidy place names";
    // Renamed place records keep their events: no near-duplicate records.
    EXPECT_EQ(harness.run(countPlaces).output, placesBefore);
    const std::string tidied = harness.run(listPlaces).output;
    EXPECT_NE(tidied, before) << "the events' places follow their records' new names";
    EXPECT_EQ(tidied.find(" ,"), std::string::npos);
    EXPECT_EQ(window.doc.undo().undoActionName(), "Tidy Places");
    window.doc.undo().undo();
    EXPECT_FALSE(window.doc.undo().canUndo()) << "the tidying was more than one step";
    EXPECT_EQ(harness.run(listPlaces).output, before) << "one undo takes every change back";

    std::string album = scripts[2];
    const std::size_t name = album.find("\"Ashby\"");
    ASSERT_NE(name, std::string::npos);
    album.replace(name, 7, "\"Stuart\"");
    const ScriptOutcome made = harness.run(album);
    EXPECT_EQ(made.report, "");
    EXPECT_TRUE(made.output.starts_with("The Stuarts: ")) << made.output;
    EXPECT_NE(made.output, "The Stuarts: 0");
    window.doc.setUI(nullptr);
}

// The reader of the pages: an example without output shown is caught, and
// entities are read back.
TEST(HelpScriptExamplePages, ExamplesAndOutputsArePaired) {
    const std::string page = "<pre class=\"script\">a</pre><pre class=\"python\">b</pre><pre class=\"output\">B</pre>"
                             "<pre class=\"script\">c</pre>\n<pre class=\"output\">C</pre>";
    const std::vector<PageExample> scripts = examplesInText(page, "page.html", "script");
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0].output, "<no output shown>") << "a later example's output is not its own";
    EXPECT_EQ(scripts[1].output, "C");
}

TEST(HelpScriptExamplePages, EntitiesAreReadBack) {
    std::size_t at = 0;
    const std::string page = "<pre class=\"script\">write \"a &amp; b\"</pre><pre class=\"output\">a &lt;b&gt;</pre>";
    EXPECT_EQ(nextPre(page, "script", at), "write \"a & b\"");
    EXPECT_EQ(nextPre(page, "output", at), "a <b>");
    EXPECT_EQ(nextPre(page, "script", at), std::nullopt);
}

}  // namespace
}  // namespace kl::test
