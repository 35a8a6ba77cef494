// Multimedia cells: what a click opens, through which helper, and what the
// pane builder gives them of a multimedia record.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LinkPaneSupport.h"
#include "browser/MultimediaCopy.h"
#include "cells/MultimediaCell.h"
#include "cells/WebPaneLinks.h"
#include "model/OBJERecord.h"

namespace kl {
namespace {

using test::LinkPaneTest;
using test::RecordingWorkspace;

class Multimedia : public LinkPaneTest {
protected:
    // The base's set-up runs first because the lines after it already use the inherited folder.
    void SetUp() override {
        LinkPaneTest::SetUp();
        std::filesystem::copy_file(std::filesystem::path(KL_SOURCE_DIR) /
                                       "resources/KinloreIIAppSupport/Radavizu/Brennow Hall.png",
                                   folder / "picture.png");
        // The temporary stream opens and closes within this statement, which leaves a file of zero
        // bytes for the zero-size case.
        std::ofstream(folder / "empty.png");
        // One record for each outcome: @M1@ has a file that exists, @M2@ a web address, @M3@ a
        // file that is never created. @M9@, used below, is in no record.
        readRecords("0 @I1@ INDI\n1 NAME Tamsin /Orrell/\n"
                    "0 @M1@ OBJE\n1 FILE " + file("picture.png") + "\n2 FORM png\n"
                    "0 @M2@ OBJE\n1 FILE https://example.org/plan.png\n2 FORM url\n"
                    "0 @M3@ OBJE\n1 FILE " + file("gone.png") + "\n2 FORM png\n");
    }
    // The commands follow "Cell multimedia", so they apply to that cell. Every call builds the
    // pane anew, so use a returned reference only until the next call. The checks are EXPECT
    // because gtest's ASSERT forms cannot be used in a function that returns a value.
    MultimediaCell& cell(const std::string& commands) {
        EXPECT_TRUE(build("Cell multimedia\n" + commands)) << failure();
        auto all = cellsOf<MultimediaCell>();
        EXPECT_EQ(all.size(), 1u);
        return *all.front();
    }
    // Stores the choice under its format in the defaults of the fixture. In the expectations
    // below, option 0 opens with the named application, 1 with the default one, and 2 only beeps.
    void storeHelper(const std::string& format, const std::string& application, int option, bool ask) {
        MultimediaCell::storeHelperChoice(format, {application, option, ask}, *defaults);
    }
    std::string file(const char* name) const { return (folder / name).string(); }
    RecordingWorkspace desk;
};

// The type follows the record's content, but the path is kept only when Objectfull finds the file:
// Objectimage on the same @M1@ is an "image" with no path. A missing file and a missing record
// both give "notfound".
TEST_F(Multimedia, ObjectImagesTellWhatTheyShow) {
    struct Case {
        const char* command;
        const char* type;
        const char* path;
    };
    for (const Case& c : {Case{"Objectfull \"@M1@\"", "image", "picture.png"}, Case{"Objectimage \"@M1@\"", "image", ""},
                          Case{"Objectimage \"@M2@\"", "url", ""}, Case{"Objectfull \"@M3@\"", "notfound", ""},
                          Case{"Objectimage \"@M9@\"", "notfound", ""}}) {
        MultimediaCell& shown = cell(std::string(c.command) + "\n");
        EXPECT_EQ(shown.cellImageType(), c.type) << c.command;
        EXPECT_EQ(std::filesystem::path(shown.mmPath()).filename().string(), c.path) << c.command;
    }
}

// Target none does not hold back a Url cell, unlike the file cell further down.
TEST_F(Multimedia, AnAddressOpensWhateverTheTarget) {
    MultimediaCell& shown = cell("Url \"https://example.org/map\"\nTarget none\n");
    shown.buttonClick(false);
    EXPECT_EQ(desk.log, (std::vector<std::string>{"url https://example.org/map"}));
}

// A web object's address may be anything a record holds: a desktop entry
// that starts a program, a share, a custom handler. Only a web page or a
// mail address opens at once; any other is asked about, naming it.
TEST_F(Multimedia, AnAddressThatIsNoWebPageIsAskedAboutFirst) {
    std::vector<std::string> asked;
    bool agree = false;
    // The asker is set for the whole class and captures locals of this test by reference, so it
    // must be unset before they go out of scope.
    WebPaneLinks::setAsker([&](const std::string& address, std::function<void()> open) {
        asked.push_back(address);
        if (agree) open();
    });
    // Each address is clicked twice, first refused and then agreed to. The three that need asking
    // are therefore asked about six times and opened three times, while the mail address opens on
    // both clicks and never reaches the asker.
    for (const char* address : {"file:///home/me/start.desktop", "smb://server/share", "x-handler:run", "mailto:a@b.org"}) {
        MultimediaCell& shown = cell(std::string("Url \"") + address + "\"\n");
        shown.buttonClick(false);
        agree = true;
        shown.buttonClick(false);
        agree = false;
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///home/me/start.desktop", "file:///home/me/start.desktop",
                                               "smb://server/share", "smb://server/share", "x-handler:run",
                                               "x-handler:run"}));
    EXPECT_EQ(desk.log, (std::vector<std::string>{"url file:///home/me/start.desktop", "url smb://server/share",
                                                  "url x-handler:run", "url mailto:a@b.org", "url mailto:a@b.org"}));
    // Besides dropping the captured locals, this sets up the last case. The log is cleared so that
    // its being empty speaks for the last click alone.
    WebPaneLinks::setAsker(nullptr);
    desk.log.clear();
    cell("Url \"smb://server/share\"\n").buttonClick(false);
    EXPECT_TRUE(desk.log.empty()) << "nothing to ask with: not opened";
}

// The file decides the click when there is one: with Target none the first cell does nothing, and
// its record link does not step in. Without a file, the link opens the record as a child.
TEST_F(Multimedia, TargetNoneIgnoresAFileButNotARecordLink) {
    MultimediaCell& shown = cell("Objectfull \"@M1@\"\nTarget none\nRecordlink \"@M1@\"\n");
    shown.buttonClick(false);
    EXPECT_TRUE(desk.log.empty());
    EXPECT_TRUE(host.log.empty());
    MultimediaCell& linkOnly = cell("Target none\nRecordlink \"@M1@\"\n");
    linkOnly.buttonClick(false);
    EXPECT_EQ(host.log, (std::vector<std::string>{"open @M1@ child"}));
}

// The log entry reads as application (empty), option 1, file and format. Nothing reaches the
// desktop, since the host has only been asked.
TEST_F(Multimedia, AFormatWithoutAnEntryAsksWithTheDefaultApplication) {
    MultimediaCell& shown = cell("Objectfull \"@M1@\"\n");
    shown.buttonClick(false);
    EXPECT_EQ(host.log, (std::vector<std::string>{"helper [] 1 picture.png png"}));
    EXPECT_TRUE(desk.log.empty());
}

// The second cell shows the same png file, but Mmformat JPG makes the click look up the jpg entry,
// whatever the case of its letters. That entry holds option 2, hence the beep.
TEST_F(Multimedia, AStoredChoiceOpensAtOnce) {
    storeHelper("png", "", 1, false);
    storeHelper("jpg", "", 2, false);
    cell("Objectfull \"@M1@\"\n").buttonClick(false);
    cell("Objectfull \"@M1@\"\nMmformat JPG\n").buttonClick(false);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(desk.log, (std::vector<std::string>{"default picture.png", "beep"}));
}

// Calls the step that follows the choice of a helper directly, so no pane is built.
TEST_F(Multimedia, OpeningFallsBackToTheDefaultApplicationThenAlerts) {
    struct Case {
        const char* file;
        const char* application;
        int option;
        std::vector<std::string> log;
    };
    // An opening that fails is tried a second time before the fallback: viewer, viewer, then the
    // default application. A file of zero size ends this after the first try with its own alert.
    // With option 1 the default application is itself what is tried twice, so only the alert is
    // left. An unknown option such as 7 does nothing.
    const std::vector<Case> cases{
        {"picture.png", "viewer", 0, {"app viewer picture.png", "app viewer picture.png", "default picture.png"}},
        {"empty.png",
         "viewer",
         0,
         {"app viewer empty.png",
          "alert The multimedia file 'empty.png' has zero size / An empty file might be in the cloud and needs to be "
          "downlaoded before attaching or viewing"}},
        // A missing file is not empty: both tries fail, and the alert names it.
        {"gone.png",
         "",
         1,
         {"default gone.png", "default gone.png",
          "alert The clicked object could not be opened. / Error opening multimedia object named 'gone.png'."}},
        {"picture.png", "", 7, {}},
    };
    for (const Case& c : cases) {
        desk.log.clear();
        MultimediaCell::confirmedMultimediaClick(file(c.file), c.application, c.option);
        EXPECT_EQ(desk.log, c.log) << c.file << " " << c.option;
    }
    // False covers a missing file as well as one with content, so it does not prove that the file
    // exists.
    EXPECT_FALSE(MultimediaCell::isZeroSize(file("gone.png"), true));
    EXPECT_FALSE(MultimediaCell::isZeroSize(file("picture.png"), true));
}

// A missing file gives "none" here, where Objectfull gives "notfound".
TEST_F(Multimedia, ImagefileKeepsThePathOfAFoundFile) {
    EXPECT_EQ(cell("Imagefile \"" + file("picture.png") + "\"\n").cellImageType(), "image");
    EXPECT_EQ(cell("Imagefile \"" + file("picture.png") + "\"\n").mmPath(), file("picture.png"));
    EXPECT_EQ(cell("Imagefile \"" + file("gone.png") + "\"\n").cellImageType(), "none");
}

// ---- copying into the library

TEST_F(Multimedia, ACopyReplacesTheDestinationOnlyWhenItSucceeds) {
    constexpr auto replace = ExistingDestination::Replace;
    std::ofstream(folder / "old.png") << "old";
    EXPECT_EQ(copyMultimediaFile(folder / "picture.png", folder / "old.png", replace), MultimediaCopyResult::Copied);
    const auto size = std::filesystem::file_size(folder / "picture.png");
    EXPECT_EQ(std::filesystem::file_size(folder / "old.png"), size);

    // The source does not exist, so the copy fails, and the text read back below must still be
    // "kept".
    std::ofstream(folder / "kept.png") << "kept";
    EXPECT_EQ(copyMultimediaFile(folder / "nowhere.png", folder / "kept.png", replace),
              MultimediaCopyResult::CopyFailed);
    // A directory holds the destination's name, and a file cannot take its place.
    std::filesystem::create_directory(folder / "taken");
    EXPECT_EQ(copyMultimediaFile(folder / "picture.png", folder / "taken", replace),
              MultimediaCopyResult::CouldNotReplace);
    // Copying a file onto itself counts as copied. The size check below shows that it was not
    // emptied on the way.
    EXPECT_EQ(copyMultimediaFile(folder / "picture.png", folder / "picture.png", replace),
              MultimediaCopyResult::Copied);
    std::ifstream kept(folder / "kept.png");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "kept");
    EXPECT_EQ(std::filesystem::file_size(folder / "picture.png"), size);
    // Searching backwards from position 0 can match only at the start of the name, so npos means
    // the name lacks the prefix. This holds after the failed copies too.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind(".kl-copy-", 0), std::string::npos) << entry.path();
}

// Unless told to replace it, a copy leaves a file that is there (a link
// too) as it is and writes nothing; a free name, or the file itself, is
// copied to as before.
TEST_F(Multimedia, ACopyKeepsAFileThatIsThereUnlessToldToReplaceIt) {
    namespace fs = std::filesystem;
    std::ofstream(folder / "blue.png") << "blue";
    fs::create_symlink(folder / "blue.png", folder / "link.png");
    // This link's target does not exist, so a test that follows links would take the name for
    // free. The link itself has to count as the existing file.
    fs::create_symlink(folder / "nowhere.png", folder / "dangling.png");
    const struct {
        const char* destination;
        MultimediaCopyResult result;
        bool wouldReplace;
    } cases[] = {
        {"blue.png", MultimediaCopyResult::DestinationExists, true},
        {"link.png", MultimediaCopyResult::DestinationExists, true},
        {"dangling.png", MultimediaCopyResult::DestinationExists, true},
        {"picture.png", MultimediaCopyResult::Copied, false},
        {"free.png", MultimediaCopyResult::Copied, false},
    };
    const auto size = fs::file_size(folder / "picture.png");
    // The question comes before the copy because the copy creates free.png, which would change the
    // answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(copyWouldReplace(folder / "picture.png", folder / c.destination), c.wouldReplace);
        EXPECT_EQ(copyMultimediaFile(folder / "picture.png", folder / c.destination, ExistingDestination::Keep),
                  c.result);
    }
    // Read after the link.png case too: a copy written through that link would have changed
    // blue.png, and one put in its place would have left no link.
    std::ifstream blue(folder / "blue.png");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(blue)), {}), "blue");
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.png"));
    EXPECT_EQ(fs::file_size(folder / "free.png"), size);
    EXPECT_EQ(fs::file_size(folder / "picture.png"), size);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind(".kl-copy-", 0), std::string::npos) << entry.path();
}

// The records whose picture a file is: the record copied from is left out,
// as are web addresses and records whose file is elsewhere or gone.
TEST_F(Multimedia, TheRecordsLinkingAFileAreThoseWhoseFileItIs) {
    // Two records now share picture.png, so leaving one out still leaves a result. @M5@ has a file
    // that exists but is another one.
    readRecords("0 @M1@ OBJE\n1 FILE " + file("picture.png") + "\n2 FORM png\n"
                "0 @M2@ OBJE\n1 FILE https://example.org/plan.png\n2 FORM url\n"
                "0 @M3@ OBJE\n1 FILE " + file("gone.png") + "\n2 FORM png\n"
                "0 @M4@ OBJE\n1 FILE " + file("picture.png") + "\n2 FORM png\n"
                "0 @M5@ OBJE\n1 FILE " + file("empty.png") + "\n2 FORM png\n");
    // Keeps the order of the records found, so the expected lists check the order as well.
    const auto ids = [](const std::vector<std::shared_ptr<OBJERecord>>& records) {
        std::vector<std::string> all;
        for (const auto& record : records) all.push_back(record->grecordID());
        return all;
    };
    EXPECT_EQ(ids(recordsLinkingFile(*model, folder / "picture.png", nullptr)),
              (std::vector<std::string>{"@M1@", "@M4@"}));
    // The record to leave out is given by pointer; null, as above, leaves out none.
    EXPECT_EQ(ids(recordsLinkingFile(*model, folder / "picture.png", model->recordWithID("@M1@").get())),
              std::vector<std::string>{"@M4@"});
    EXPECT_EQ(ids(recordsLinkingFile(*model, folder / "free.png", nullptr)), std::vector<std::string>{});
}

}  // namespace
}  // namespace kl
