// The Python examples of the help book's script pages, run as a user runs
// them: each alone, as its own process on the shipped kinlore module, on a
// fresh copy of the database its page is written for (the tutorial's on
// the tutorial database, the bus page's on the sample database). Each ends
// well and prints what its page shows under it; the tutorial's tidying is
// one step of Edit > Undo under the name it gives.
#include "AppOnTheBus.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "model/INDIRecord.h"
#include "model/PlaceRecord.h"
#include "scripting/HelpPageExamples.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class HelpPythonExamples : public test::AppOnTheBus {
protected:
    // A copy of a shipped package, open as the only database.
    void openCopyOf(const fs::path& package) {
        closeDocument();
        const fs::path copy = root() / ("copy" + std::to_string(++copies)) / package.filename();
        fs::create_directories(copy.parent_path());
        fs::copy(package, copy, fs::copy_options::recursive);
        std::string error;
        document = test::openedDocument(application->docController(), copy, &error);
        ASSERT_NE(document, nullptr) << error;
    }
    void expectPrintsWhatThePageShows(const test::PageExample& example) {
        SCOPED_TRACE(example.page + ":\n" + example.script);
        const test::Ran printed = test::runPython(example.script);
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_EQ(printed.out, example.output);
    }
    int copies = 0;
};

TEST_F(HelpPythonExamples, TheTutorialsScriptsPrintWhatItShowsOnTheTutorialDatabase) {
    const std::vector<test::PageExample> examples =
        test::pageExamples(test::helpScriptingPages() / "tutorial.html", "python");
    ASSERT_EQ(examples.size(), 3u);
    for (const test::PageExample& example : examples) {
        openCopyOf(test::tutorialPackage());
        if (HasFatalFailure()) return;
        expectPrintsWhatThePageShows(example);
    }
}

TEST_F(HelpPythonExamples, TheBusPagesScriptsPrintWhatItShowsOnTheSampleDatabase) {
    const std::vector<test::PageExample> examples =
        test::pageExamples(test::helpScriptingPages() / "dbus.html", "python");
    ASSERT_EQ(examples.size(), 4u);
    for (const test::PageExample& example : examples) {
        openCopyOf(shipped() / "KinloreIIAppSupport/Radavizu/Brennow.gedpkg");
        if (HasFatalFailure()) return;
        expectPrintsWhatThePageShows(example);
        if (example.script.find("export_gedcom") == std::string::npos) continue;
        EXPECT_TRUE(fs::exists(root() / (example.script.find("ansel") == std::string::npos ? "Brennow.ged"
                                                                                           : "Brennow-ansel.ged")))
            << "the export went to the home folder";
    }
}

// The tutorial's Python tidying groups its renames: Edit > Undo names the
// step "Tidy Places", and one undo gives the place record and the event
// that cites it their old name back.
TEST_F(HelpPythonExamples, TheTidyingIsOneNamedUndoStep) {
    const std::vector<test::PageExample> examples =
        test::pageExamples(test::helpScriptingPages() / "tutorial.html", "python");
    ASSERT_EQ(examples.size(), 3u);
    openCopyOf(test::tutorialPackage());
    if (HasFatalFailure()) return;
    GEDCOMModel& model = document->gedcomModel();
    auto ann = std::dynamic_pointer_cast<INDIRecord>(model.recordWithID("@I2@"));
    auto place = std::dynamic_pointer_cast<PlaceRecord>(model.recordWithID("@P2@"));
    ASSERT_TRUE(ann && place);
    const test::Ran printed = test::runPython(examples[1].script);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(ann->birthPlace(), "Brennow, Harl");
    EXPECT_EQ(place->placeName(), "Brennow, Harl");
    UndoManager& undo = *document->undoManager();
    undo.endEventGroup();
    EXPECT_EQ(undo.groupingLevel(), 0) << "the script left its step open";
    EXPECT_EQ(undo.undoActionName(), "Tidy Places");
    undo.undo();
    EXPECT_EQ(ann->birthPlace(), "brennow , Harl");
    EXPECT_EQ(place->placeName(), "brennow , Harl");
    EXPECT_FALSE(undo.canUndo()) << "the tidying was more than one step";
}

}  // namespace
}  // namespace kl
