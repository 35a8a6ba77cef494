// The document's own state: multimedia root folders with undo and their
// notifications, album styles, the read/write message, and autosave.
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "StoreTestSupport.h"
#include "document/AutosaveTimer.h"
#include "foundation/InlineDispatcher.h"
#include "foundation/UserDefaults.h"

namespace kl {
namespace {

using test::DocumentFixture;
using test::NotificationLog;
using test::ScratchFolder;
namespace fs = std::filesystem;

using Roots = std::vector<std::string>;

// Each row runs against the list /a/, /b/. The field after serves twice: it is what act must
// leave, and what redo must bring back once an undo has been done. A row whose after equals the
// starting list stands for a refused edit.
struct RootCase {
    const char* label;
    std::function<void(GEDCOMDocument&)> act;
    Roots after;
    size_t willRemove;  // "Multimedia Root Folder Will be Removed" posts
    size_t changed;     // "Multimedia Root Folders Changed" posts
};

const RootCase kRootCases[] = {
    {"AddAtMinusOneAppends", [](GEDCOMDocument& d) { d.addMultimediaRoot("/c/", -1); }, {"/a/", "/b/", "/c/"}, 0, 1},
    {"AddPastTheEndAppends", [](GEDCOMDocument& d) { d.addMultimediaRoot("/c/", 9); }, {"/a/", "/b/", "/c/"}, 0, 1},
    {"AddAtFrontInserts", [](GEDCOMDocument& d) { d.addMultimediaRoot("/c/", 0); }, {"/c/", "/a/", "/b/"}, 0, 1},
    {"RemoveFirst", [](GEDCOMDocument& d) { d.removeMultimediaRootAtIndex(0); }, {"/b/"}, 1, 1},
    {"RemoveAtCountDoesNothing", [](GEDCOMDocument& d) { d.removeMultimediaRootAtIndex(2); }, {"/a/", "/b/"}, 0, 0},
    {"ChangeSecond", [](GEDCOMDocument& d) { d.changeMultimediaRoot("/z/", 1); }, {"/a/", "/z/"}, 1, 1},
    {"ChangePastTheEndDoesNothing", [](GEDCOMDocument& d) { d.changeMultimediaRoot("/z/", 2); }, {"/a/", "/b/"}, 0, 0},
    {"ReplaceAllPostsNothing", [](GEDCOMDocument& d) { d.replaceAllRootFolders({"/q/"}); }, {"/q/"}, 0, 0},
};

class RootFolders : public testing::TestWithParam<RootCase> {};

// Runs one row in two halves: first the edit with its posts, then one undo and one redo, each of
// which must restore the whole list and not just a single entry.
TEST_P(RootFolders, ChangeUndoRedo) {
    GEDCOMDocument d;
    d.setMultimediaRoot({"/a/", "/b/"});
    // The log is made after the starting list is set, so that nothing the setup does can enter the
    // counts; only what act posts is compared.
    NotificationLog log({GEDCOMDocument::kRootsWillBeRemoved, GEDCOMDocument::kRootsChanged});
    GetParam().act(d);
    EXPECT_EQ(d.multimediaRoot(), GetParam().after);
    EXPECT_EQ(log.count(GEDCOMDocument::kRootsWillBeRemoved), GetParam().willRemove);
    EXPECT_EQ(log.count(GEDCOMDocument::kRootsChanged), GetParam().changed);
    // Both notifications carry the model, not the document, as their object, so an observer that
    // filters by object has to pass gedcomModel().
    for (const auto& note : log.notes) EXPECT_EQ(note.object, &d.gedcomModel());
    // The two rows with an index past the last folder leave the list alone, so there is no edit
    // here to take back and the undo half is left out.
    if (GetParam().after == Roots{"/a/", "/b/"}) return;
    // This holds for ReplaceAllPostsNothing too: that edit is silent towards observers, yet a
    // single undo still has to bring back both folders.
    d.undo().undo();
    EXPECT_EQ(d.multimediaRoot(), (Roots{"/a/", "/b/"}));
    d.undo().redo();
    EXPECT_EQ(d.multimediaRoot(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Edits, RootFolders, testing::ValuesIn(kRootCases),
                         [](const auto& info) { return info.param.label; });

TEST(RootFolders, WillBeRemovedNamesTheOldFolder) {
    GEDCOMDocument d;
    d.setMultimediaRoot({"/a/", "/b/"});
    NotificationLog log({GEDCOMDocument::kRootsWillBeRemoved});
    d.changeMultimediaRoot("/z/", 1);
    // Asserted before the next line follows the pointer, so a missing post fails the test instead
    // of crashing it.
    ASSERT_TRUE(log.last(GEDCOMDocument::kRootsWillBeRemoved));
    // Index 1 held /b/ before the change, and the post must name that folder rather than its
    // replacement /z/.
    EXPECT_EQ(log.last(GEDCOMDocument::kRootsWillBeRemoved)->userInfo.get("folder")->toString(), "/b/");
}

// ---- the saved state

// Edits, undo and redo move the records from state to state, and the
// document is edited while they are not in the saved state.
TEST(ChangeCount, UndoAndRedoMoveItAndTheEditedMarkFollows) {
    GEDCOMDocument d;
    test::UIDouble ui;
    d.setUI(&ui);
    EXPECT_FALSE(d.isDocumentEdited());
    d.addMultimediaRoot("/a/", -1);
    EXPECT_TRUE(d.isDocumentEdited());
    d.undo().undo();
    EXPECT_FALSE(d.isDocumentEdited());
    d.undo().redo();
    EXPECT_TRUE(d.isDocumentEdited());
    // The window heard each move, with the state after it.
    EXPECT_EQ(ui.edited, (std::vector<bool>{true, false, true}));

    // A save marks the state saved: undoing an edit made before it makes the
    // document edited again, redoing it returns to the saved state.
    d.updateChangeCount(GEDCOMDocument::Change::Cleared);
    // The saved state is now the one with /a/ in the list. The undo below steps one state before
    // it, which counts as edited, and the redo steps back onto it.
    EXPECT_FALSE(d.isDocumentEdited());
    d.undo().undo();
    EXPECT_TRUE(d.isDocumentEdited());
    d.undo().redo();
    EXPECT_FALSE(d.isDocumentEdited());
    EXPECT_EQ(ui.edited.back(), false);
}

// A fresh change made after undoing past the saved state drops that state
// from the redo history: though as many steps were done as undone, no
// later state is the saved one.
TEST(ChangeCount, AFreshChangeAfterUndoingPastTheSaveStaysEdited) {
    GEDCOMDocument d;
    d.addMultimediaRoot("/a/", -1);
    d.updateChangeCount(GEDCOMDocument::Change::Cleared);
    // The saved state, with /a/ in the list, is now one step ahead and can be reached only by
    // redo.
    d.undo().undo();
    // With a plain counter the save is 0, the undo gives -1 and this change gives 0 again, which
    // would read as saved although the list holds /b/ and not /a/. The mark must therefore
    // remember that the saved state is gone.
    d.addMultimediaRoot("/b/", -1);
    EXPECT_TRUE(d.isDocumentEdited());
    d.undo().undo();
    EXPECT_TRUE(d.isDocumentEdited());
    // By plain counting this redo would also come back to 0, so the loss of the saved state has to
    // outlast further undo and redo steps. Only the next Cleared gives the document a saved state
    // again.
    d.undo().redo();
    EXPECT_TRUE(d.isDocumentEdited());
    d.updateChangeCount(GEDCOMDocument::Change::Cleared);
    EXPECT_FALSE(d.isDocumentEdited());
}

// A group of changes is one change; changes made with undo off (reading) and
// changes undone by the undo manager's own bookkeeping move nothing.
TEST(ChangeCount, AGroupIsOneChangeAndUnregisteredChangesAreNone) {
    GEDCOMDocument d;
    // Both additions inside the group must count as one step: if they counted as two, the single
    // undo further down would leave the document one step from the saved state and still edited.
    d.undo().beginUndoGrouping();
    d.addMultimediaRoot("/a/", -1);
    d.addMultimediaRoot("/b/", -1);
    d.undo().endUndoGrouping();
    EXPECT_TRUE(d.isDocumentEdited());
    // Registration is switched off only around /c/, and each disable needs its matching enable.
    // Had /c/ been counted, the undo below would not reach the unedited state.
    d.undo().disableUndoRegistration();
    d.addMultimediaRoot("/c/", -1);
    d.undo().enableUndoRegistration();
    d.undo().undo();
    EXPECT_FALSE(d.isDocumentEdited());
}

TEST(DocumentState, MessagesCollectChanges) {
    GEDCOMDocument d;
    d.appendReadWriteMessage("added Submitter");
    d.appendReadWriteMessage("added Header");
    // The prefix is written once, and later messages are joined to the earlier ones with a comma
    // in the order they were appended.
    EXPECT_EQ(d.readWriteMessage(), "Changes: added Submitter, added Header");
}

TEST(DocumentState, AlbumStyleIsMadeOnceAndForgotten) {
    GEDCOMDocument d;
    auto style = d.albumStyle("User Album 7");
    // The second request must return the style made by the first, so that whatever asks for the
    // same album name works on one shared style.
    EXPECT_EQ(d.albumStyle("User Album 7"), style);
    d.removeAlbumStyle("User Album 7");
    EXPECT_FALSE(d.hasAlbumStyle("User Album 7"));
}

TEST(DocumentState, DeletedRecordsThumbnailLeaves) {
    GEDCOMDocument d;
    d.setThumbnail("jpeg", "@O1@");
    // The thumbnail is set through the document but read and removed through its ModelDocument
    // base, so both views must work on the same stored thumbnails.
    ModelDocument& asStore = d;
    EXPECT_EQ(asStore.getThumbnail("@O1@"), "jpeg");
    asStore.removeThumbnail("@O1@");
    EXPECT_FALSE(d.getThumbnail("@O1@"));
}

// ---- autosave

class TimerDouble : public AutosaveTimer {
public:
    // Records the request and returns; no time passes and the action is not called, so a test
    // cannot be upset by a save that happens on its own. Each call counts in starts, even when the
    // timer is already running.
    void start(double interval, double tolerance, std::function<void()> action) override {
        running = true;
        ++starts;
        lastInterval = interval;
        lastTolerance = tolerance;
        fire = std::move(action);
    }
    // Leaves starts and the last interval as they were, so a test can still read them after the
    // timer was stopped.
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    bool running = false;
    int starts = 0;
    double lastInterval = 0;
    double lastTolerance = 0;
    std::function<void()> fire;
};

struct AutosaveFixture : testing::Test {
    ScratchFolder scratch;
    DocumentFixture f;
    // Not owned: the document holds the double. Once a test gives the document another timer, this
    // pointer must be set again before it is used.
    TimerDouble* timer = nullptr;
    void SetUp() override {
        // The standard defaults are shared by the whole process, so they are moved into the
        // scratch folder for the test and TearDown configures them anew without it.
        UserDefaults::configureStandard("Kinlore II Test", scratch.path());
        // With 61 registered, autosave is off unless a test calls minutes() with another number.
        UserDefaults::standard().registerDefaults(Dictionary{{"Autosave minutes", 61}, {"Autosave prompts", true}});
        auto owned = std::make_unique<TimerDouble>();
        // Taken before the move, because owned is null afterwards.
        timer = owned.get();
        f.document->setAutosaveTimer(std::move(owned));
        // An untitled document gets no timer, so one needs a file name before the timer tests can
        // start anything.
        f.document->setMyFileName(scratch / "A.gedpkg");
    }
    void TearDown() override { UserDefaults::configureStandard("Kinlore II"); }
    void minutes(int m) { UserDefaults::standard().setObject(m, "Autosave minutes"); }
};

TEST_F(AutosaveFixture, MinutesSetTheIntervalAnd61MeansNever) {
    minutes(5);
    f.document->startAutoSaveTimer();
    EXPECT_TRUE(timer->running);
    // The setting is in minutes and the timer in seconds: 5 times 60 gives 300.
    EXPECT_DOUBLE_EQ(timer->lastInterval, 300.0);
    EXPECT_DOUBLE_EQ(timer->lastTolerance, 12.5);
    minutes(61);
    // The post must have taken effect by the time it returns, since the next line already looks at
    // the timer.
    NotificationCenter::defaultCenter().post(GEDCOMDocument::kResetAutoSaveTimers, nullptr, {});
    EXPECT_FALSE(timer->running);
    minutes(5);
    NotificationCenter::defaultCenter().post(GEDCOMDocument::kResetAutoSaveTimers, nullptr, {});
    NotificationCenter::defaultCenter().post(GEDCOMDocument::kResetAutoSaveTimers, nullptr, {});
    EXPECT_TRUE(timer->running);
    // One start comes from startAutoSaveTimer, none from the post made at 61, and one from each of
    // the two last posts. A reset thus restarts a timer that is already running, so that a new
    // interval takes hold.
    EXPECT_EQ(timer->starts, 3);
}

TEST_F(AutosaveFixture, UntitledAndPlainFileDocumentsHaveNoTimer) {
    minutes(5);
    // The document has a file name at this point, so the file type alone must keep the timer off.
    // Afterwards the type is right and the name is missing, which has to be enough as well.
    f.document->setFileType(GEDCOMDocument::kGEDCOMType);
    f.document->startAutoSaveTimer();
    EXPECT_FALSE(timer->running) << "a plain GEDCOM file is never saved over";
    f.document->setFileType(GEDCOMDocument::kPackageType);
    f.document->setMyFileName(std::nullopt);
    f.document->startAutoSaveTimer();
    EXPECT_FALSE(timer->running);
}

TEST_F(AutosaveFixture, SavesOnlyEditedDocumentsAndHonoursSkip) {
    f.document->doAutoSave();
    EXPECT_EQ(f.ui.prompts, 0);
    // Marks the document edited without touching a record, which is all that doAutoSave needs to
    // get past its first check.
    f.document->updateChangeCount(GEDCOMDocument::Change::Done);
    f.ui.answerSave = false;
    f.document->doAutoSave();
    EXPECT_EQ(f.ui.prompts, 1);
    EXPECT_EQ(f.ui.autosaves, 0);
    EXPECT_TRUE(f.document->isDocumentEdited());
    f.ui.answerSave = true;
    f.document->doAutoSave();
    EXPECT_EQ(f.ui.autosaves, 1);
    // The autosave of the double leaves the document edited, so a further call has something to
    // save. With prompts off it saves without asking: prompts stays at 2 while autosaves goes from
    // 1 to 2.
    UserDefaults::standard().setObject(false, "Autosave prompts");
    f.document->doAutoSave();
    EXPECT_EQ(f.ui.prompts, 2);
    EXPECT_EQ(f.ui.autosaves, 2);
    EXPECT_EQ(f.ui.saves, 0) << "an autosave is not the Save command, which ends the typing first";
}

TEST_F(AutosaveFixture, ASaveStopsTheTimerAndRestartsItAfterSuccess) {
    minutes(5);
    test::writeFile(scratch / "a.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n0 TRLR\n");
    ASSERT_TRUE(f.import(scratch / "a.ged"));
    // A fresh double is set after the import and timer is pointed at it, so that the checks below
    // watch the timer of the document that gets saved.
    auto owned = std::make_unique<TimerDouble>();
    timer = owned.get();
    f.document->setAutosaveTimer(std::move(owned));
    // Asking uses up the pending import name, and the document is then given a package path as its
    // file. Without a file name the timer would not start.
    ASSERT_TRUE(f.document->importFileName());
    f.document->setMyFileName(scratch / "A.gedpkg");
    f.document->startAutoSaveTimer();
    ASSERT_TRUE(timer->running);
    // Work handed to this dispatcher waits until drain() is called. That lets the test look at the
    // moment between the end of the save and the restart of the timer.
    InlineDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    ASSERT_TRUE(f.document->saveToURL(scratch / "A.gedpkg"));
    EXPECT_FALSE(timer->running);
    dispatcher.drain();
    EXPECT_TRUE(timer->running);
}

}  // namespace
}  // namespace kl
