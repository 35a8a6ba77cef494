// The search window and the index window's record commands on screen:
// Ctrl+F opens the search of the database, rows change with their kind,
// searches run while the window stays usable and can be stopped, hits are
// grouped, dragged, saved into albums and follow deletions; Edit > Delete
// Record and Edit > Undo act on the selection.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/AppController.h"
#include "app/ui/DocController.h"
#include "app/ui/EditMenu.h"
#include "app/ui/FilePanel.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordIdsDrag.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/IndexController.h"
#include "index/IndexStyleLibrary.h"
#include "index/IndexTestSupport.h"
#include "index/SearchCriteria.h"
#include "index/SearchRun.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/RecordsTableModel.h"
#include "app/ui/WindowCascade.h"
#include "index/ui/SearchPanel.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

using C = SearchCriteria;
using Tag = IndexMenuValidation::Tag;

// Gives the tests of this file their shared steps: a test opens GEDCOM text with the fixture,
// fills criterion rows through their widgets, starts the search and then reads the hits model, the
// count field and the alerts. The search works on its own thread and its hits reach the panel
// through the event loop, so a test has to process events before it reads results. Edits are
// settled the same way before their undo step is looked at.
class SearchWindowTest : public test::IndexWindowFixture {
protected:
    // Goes through the keyboard, where other tests call showSearchPanel() directly. The window is
    // activated first because a window's shortcuts fire only while it is active. The answer may be
    // null when the key had no effect, so callers assert it before use.
    SearchPanel* openSearch(IndexWindow& shown) {
        shown.activateWindow();
        QTest::keyClick(&shown, Qt::Key_F, Qt::ControlModifier);
        settle();
        return shown.searchPanel();
    }
    // The order matters: a change of kind can replace the comparison (GEDCOMText turns "is" into
    // "contains"), so the comparison is set after the kind, or it could be lost.
    static void setRow(SearchCriterionView* row, int kind, int comparison, const QString& text) {
        row->changeOption(kind);
        row->changeCompare(comparison);
        row->searchTextFld()->setText(text);
    }
    // Call this only while no search runs, since the same button stops a running one. False means
    // that the search had not ended when processUntil gave up, and results read after that would
    // be incomplete.
    static bool searchTo(SearchPanel* panel) {
        panel->searchButton()->click();
        return test::processUntil([panel] { return !panel->isSearching(); });
    }
    // The menu's title is compared without its '&', but an item's text is compared as it stands
    // and only by its beginning. So "Delete" finds a longer title, while an item with a mnemonic
    // must be asked for as "&Quit". The first match wins, and null means that there was none.
    static QAction* menuItem(QMainWindow& w, const QString& menu, const QString& title) {
        for (QAction* top : w.menuBar()->actions())
            if (top->menu() && top->menu()->title().remove('&') == menu)
                for (QAction* item : top->menu()->actions())
                    if (item->text().startsWith(title)) return item;
        return nullptr;
    }
    // Only the top rows of the hits model are group headings; the hits are their children and are
    // not listed here.
    std::vector<std::string> groupNames(SearchPanel* panel) {
        std::vector<std::string> names;
        for (int i = 0; i < panel->hitsModel()->rowCount(); ++i)
            names.push_back(panel->hitsModel()->item(i)->text().toStdString());
        return names;
    }

};

// Counts in many tests rest on these four records. The text "anna" is in @I1@, @I2@ (Annabel) and
// @N1@, which makes three matches in two groups, and not in @I3@. A change here has to be followed
// through those expectations.
const char* kPeopleAndNotes =
    "0 @I1@ INDI\n1 NAME Anna /Berg/\n"
    "0 @I2@ INDI\n1 NAME Annabel /Dahl/\n"
    "0 @I3@ INDI\n1 NAME Cora /Falk/\n"
    "0 @N1@ NOTE Anna wrote this\n";

TEST_F(SearchWindowTest, CtrlFSearchesTheSampleDatabase) {
    AppController::initialize(*defaults);
    DocController controller(*defaults);
    // Installed before the document is opened, so that the controller answers an IndexWindow for
    // it; the cast below fails otherwise.
    IndexWindow::installWindowFactory(controller, *defaults);
    std::string error;
    GEDCOMDocument* opened =
        test::openedDocument(controller, shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", &error);
    ASSERT_NE(opened, nullptr) << error;
    auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*opened));
    ASSERT_NE(shown, nullptr);
    settle();
    SearchPanel* panel = openSearch(*shown);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Brennow Search");

    auto* first = panel->searchOptions()->rows().front();
    // Adding a row leaves the existing one in front, so the pointer taken before the click stays
    // the first row and the new one is found at index 1.
    first->addButton()->click();
    ASSERT_EQ(panel->searchOptions()->rows().size(), 2u);
    setRow(first, C::NameTitle, C::Contains, "an");
    auto* second = panel->searchOptions()->rows()[1];
    second->changeOption(C::BirthDate);
    second->changeCompare(C::IsAfter);
    second->searchTextFld()->setText("1800");
    ASSERT_TRUE(searchTo(panel));
    ASSERT_GT(panel->searchHits(), 0);
    // Records of other types drop out through the birth date row even where their names hold "an",
    // which leaves one heading.
    EXPECT_EQ(groupNames(panel).size(), 1u) << "only individuals have birth dates";
    EXPECT_EQ(panel->noResultsField()->text(), QString("%1 Matches").arg(panel->searchHits()));
    // Hits hang under their heading, so this is the second column of the first hit in the first
    // group, not of a top row.
    const QModelIndex hit = panel->hitsModel()->index(0, 1, panel->hitsModel()->index(0, 0));
    EXPECT_FALSE(hit.data().toString().isEmpty()) << "the second column shows what made the hit";

    panel->resize(760, 520);
    settle();
    // The picture goes to the build folder for a person to look at. The test checks only that it
    // could be written, not what it shows.
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "search-window.png";
    EXPECT_TRUE(panel->grab().save(QString::fromStdString(path.string())));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(SearchWindowTest, RowsShowWhatTheirKindAndComparisonNeed) {
    open(kPeopleAndNotes);
    SearchPanel* panel = window->showSearchPanel();
    auto* row = panel->searchOptions()->rows().front();
    // "Is" is chosen first so that the change to GEDCOMText has a comparison to replace; a row
    // already on "contains" would prove nothing.
    row->changeCompare(C::Is);
    row->changeOption(C::GEDCOMText);
    EXPECT_EQ(row->displayState(), 4);
    EXPECT_EQ(row->conditionalMenu()->currentIndex(), C::Contains) << "'is' turns into 'contains'";
    // The comparison menu lists its items in the order of the comparison values, so an item's
    // position can be handed to isTextSearchComparison. Items that do not suit the kind stay in
    // the menu but are disabled.
    auto* items = qobject_cast<QStandardItemModel*>(row->conditionalMenu()->model());
    for (int i = 0; i < row->conditionalMenu()->count(); ++i)
        EXPECT_EQ(items->item(i)->isEnabled(), C::isTextSearchComparison(i)) << i;
    row->changeOption(C::NameTitle);
    row->changeCompare(C::IsAnyText);
    // isVisibleTo asks whether the field would show if its row did, so the answer does not depend
    // on the panel being on screen.
    EXPECT_FALSE(row->searchTextFld()->isVisibleTo(row)) << "'is any text' needs no text";
    row->changeOption(C::RecordType);
    EXPECT_EQ(row->displayState(), 1);
    EXPECT_TRUE(row->recordTypeMenu()->isVisibleTo(row));
    // The sample has no albums, so the menu holds a placeholder text in place of a name.
    row->changeOption(C::InAlbum);
    EXPECT_EQ(row->albumNamesMenu()->itemText(0), "(no albums available)");
    // The ideas item opens the help's sample expressions, in the browser
    // or the help viewer, as the preference says.
    std::vector<std::string> help;
    // Both routes write into one list, so its size of 1 below proves that exactly one of them was
    // taken, whichever the preference picks.
    AppController::setAddressOpener([&](const std::string& address) { help.push_back(address); });
    AppController::setHelpViewer([&](const std::filesystem::path& page, const std::string&) { help.push_back(page.string()); });
    row->changeOption(C::ExpressionIdeas);
    // Both hooks are static and refer to the local list, so they are cleared before the first
    // ASSERT that could leave the test; a hook left behind would write into a list that is gone.
    AppController::setAddressOpener(nullptr);
    AppController::setHelpViewer(nullptr);
    // The ideas item acts as a command and does not stay chosen: the row ends on Expression, ready
    // for a sample to be typed in.
    EXPECT_EQ(row->optionsMenu()->currentIndex(), C::Expression);
    EXPECT_EQ(row->displayState(), 2);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_TRUE(help[0].ends_with("Editing/sampleexpressions.html")) << help[0];

    // The counter runs on for the life of the view, so the test compares it with its value just
    // before the click.
    const int beeps = panel->searchOptions()->beeps();
    row->removeButton()->click();
    EXPECT_EQ(panel->searchOptions()->beeps(), beeps + 1) << "the only row stays";
    EXPECT_EQ(panel->searchOptions()->rows().size(), 1u);
}

TEST_F(SearchWindowTest, TheHelpButtonOpensTheSearchPageAndTheFrameIsKept) {
    open(kPeopleAndNotes);
    SearchPanel* panel = openSearch(*window);
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> help;
    AppController::setAddressOpener([&](const std::string& address) { help.push_back(address); });
    AppController::setHelpViewer([&](const std::filesystem::path& page, const std::string&) { help.push_back(page.string()); });
    panel->helpButton()->click();
    AppController::setAddressOpener(nullptr);
    AppController::setHelpViewer(nullptr);
    // One entry for one click; opening the page by both routes would make it two.
    ASSERT_EQ(help.size(), 1u);
    EXPECT_TRUE(help[0].ends_with("Editing/search.html")) << help[0];

    panel->setGeometry(QRect(60, 70, 640, 480));
    settle();
    // The frame is kept under the name "SearchPanel" in the standard defaults as soon as the
    // window has been moved and the events have run; the panel need not be closed first. Only the
    // size is compared, so a window system that shifts the window does not fail the test.
    const auto saved = WindowCascade::savedFrame("SearchPanel", UserDefaults::standard());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), QSize(640, 480));
}

TEST_F(SearchWindowTest, InvalidCriteriaAreRefusedWithAnAlert) {
    open(kPeopleAndNotes);
    SearchPanel* panel = window->showSearchPanel();
    auto* row = panel->searchOptions()->rows().front();
    struct Case {
        int kind, comparison;
        const char* text;
        const char* message;
    };
    // The messages belong to three separate checks: an unclosed character class fails as a
    // pattern, "xyz" fails as a date, and empty text is refused for a comparison that needs some.
    // One row is reused for the three, so a refusal must also leave it usable.
    const Case cases[] = {
        {C::NameTitle, C::MatchesRegex, "[a-", "Invalid regular expression"},
        {C::AnyDate, C::IsAfter, "xyz", "Cannot search for date 'xyz' because it is an invalid date."},
        {C::NameTitle, C::Contains, "", "Required search text is empty."},
    };
    for (const Case& c : cases) {
        setRow(row, c.kind, c.comparison, c.text);
        // The criteria are checked before any worker starts, so the alert is already there when
        // the call returns and no events need processing.
        panel->startSearching();
        EXPECT_FALSE(panel->isSearching());
        const auto boxes = panel->findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 1) << c.message;
        EXPECT_EQ(boxes.front()->text(), c.message);
        EXPECT_EQ(boxes.front()->icon(), QMessageBox::Critical);
        // findChildren also finds alerts that are closed or hidden, so without the deletion the
        // next case would count two.
        delete boxes.front();
    }
}

TEST_F(SearchWindowTest, HitsAreGroupedByTypeFollowDeletionsAndDragOnlyRecords) {
    open(kPeopleAndNotes);
    SearchPanel* panel = window->showSearchPanel();
    // The search ignores case here: "anna" finds Anna, Annabel and the note's "Anna", which gives
    // 2 individuals + 1 note = 3.
    setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::Contains, "anna");
    ASSERT_TRUE(searchTo(panel));
    EXPECT_EQ(groupNames(panel), (std::vector<std::string>{"Individuals", "Notes"}));
    EXPECT_EQ(panel->noResultsField()->text(), "3 Matches");
    auto* model = panel->hitsModel();
    const QModelIndex people = model->index(0, 0);
    const QModelIndex notes = model->index(1, 0);
    EXPECT_EQ(model->rowCount(people), 2);

    EXPECT_EQ(model->mimeData({notes}), nullptr) << "a group alone writes nothing";
    // The caller owns what mimeData answers, hence the unique_ptr. The heading among the three
    // indexes is dropped and the two records keep the order in which they were passed, the note
    // before Annabel, not their order in the list.
    std::unique_ptr<QMimeData> dragged(model->mimeData({notes, model->index(0, 0, notes), model->index(1, 0, people)}));
    ASSERT_TRUE(dragged);
    const auto drag = decodeRecordIdsDrag(dragged->data(kRecordIdsMimeType).toStdString());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->ids, (std::vector<std::string>{"@N1@", "@I2@"}));

    // The record is deleted in the model, not through the panel, which has to notice by itself.
    // The plain index of the heading can be used afterwards only because the emptied heading keeps
    // its row.
    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@N1@"));
    EXPECT_EQ(model->rowCount(), 2) << "the heading stays";
    EXPECT_EQ(model->rowCount(notes), 0);

    // A search without hits says "No Results" and not "0 Matches".
    setRow(panel->searchOptions()->rows().front(), C::NameTitle, C::Is, "nobody");
    ASSERT_TRUE(searchTo(panel));
    EXPECT_EQ(panel->noResultsField()->text(), "No Results");
}

TEST_F(SearchWindowTest, SavingHitsIntoANewAlbumIsOneUndoStep) {
    open(kPeopleAndNotes);
    SearchPanel* panel = window->showSearchPanel();
    // 4501 is the value that the save menu's item for a new album carries, as the findData call
    // below shows. With no hits yet, the command must stop at the alert and leave no empty album
    // behind.
    panel->saveToAlbum(4501, true);
    ASSERT_EQ(panel->findChildren<QMessageBox*>().size(), 1);
    EXPECT_EQ(panel->findChildren<QMessageBox*>().front()->text(), "No search hits available for saving to an album.");
    // Deleted so that an alert from the saving below would not be mixed up with this one.
    delete panel->findChildren<QMessageBox*>().front();
    EXPECT_TRUE(doc->gedcomModel().recordsIndex().albums().empty());

    setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::Contains, "anna");
    ASSERT_TRUE(searchTo(panel));
    ASSERT_EQ(panel->searchHits(), 3);
    const int newAlbum = panel->albumMenu()->findData(4501);
    ASSERT_GE(newAlbum, 0);
    // The signal is raised by hand because it stands for the user's choice; setting the current
    // index from code would not emit it.
    panel->albumMenu()->activated(newAlbum);
    const auto albums = doc->gedcomModel().recordsIndex().albums();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums.front()->count(), 3u);
    // Edits made in one turn of the event loop form one undo step, so the turn is ended before the
    // step's name is read.
    settle();
    EXPECT_EQ(doc->undo().undoActionName(), "Move Records to an Album");
    EXPECT_EQ(panel->albumMenu()->count(), SearchPanel::kSaveMenuFixedItems + 1) << "the new album is offered";
    doc->undo().undo();
    EXPECT_TRUE(doc->gedcomModel().recordsIndex().albums().empty()) << "album and filling go together";
}

// An "is in album" row names its album itself: the albums changed while
// the window is up (an earlier one deleted, the chosen one moved), the row
// still shows and searches the album chosen; with that album deleted it
// shows none and finds nothing, never the album that took its place, and
// the next change of the albums leaves it so.
TEST_F(SearchWindowTest, AnInAlbumRowKeepsItsAlbumWhateverHappensToTheOthers) {
    open(kPeopleAndNotes);
    IndexController& index = window->controller();
    std::vector<std::shared_ptr<RecordsList>> albums;
    // Each album holds one record and no two share one, so the ID that a search finds tells which
    // album was searched: @I2@ can only come from Bee.
    for (const auto& [name, id] : {std::pair{"Ant", "@I1@"}, {"Bee", "@I2@"}, {"Cat", "@I3@"}}) {
        albums.push_back(index.createAlbumNamed(std::string(name)));
        albums.back()->addRecordToAlbum(doc->gedcomModel().recordWithID(id));
    }
    settle();
    SearchPanel* panel = window->showSearchPanel();
    auto* row = panel->searchOptions()->rows().front();
    row->changeOption(C::InAlbum);
    QComboBox* shown = row->albumNamesMenu();
    shown->setCurrentIndex(shown->findText("Bee"));
    // A search that does not end adds a made-up entry, so that it fails the comparisons, including
    // those that expect an empty list.
    const auto found = [&] {
        std::vector<std::string> hits;
        if (!searchTo(panel)) hits.push_back("(still searching)");
        for (const auto& record : panel->listedRecords(false)) hits.push_back(record->grecordID());
        return hits;
    };
    ASSERT_EQ(found(), std::vector<std::string>{"@I2@"});

    // Three changes in one go: deleting Ant shifts the rows after it, the move takes Bee from its
    // place to the end, and the new name of Cat changes a neighbour's text. A row that remembered
    // a position would now point at another album.
    index.deleteAlbum(albums[0]);
    RecordsIndices& lists = doc->gedcomModel().recordsIndex();
    lists.moveRowFrom(lists.recordTypeIndex(albums[1]->recordType()), static_cast<long>(lists.count()));
    albums[2]->setName("Cat and kin");
    settle();
    EXPECT_EQ(shown->currentText(), "Bee");
    EXPECT_EQ(found(), std::vector<std::string>{"@I2@"}) << "the album chosen, wherever it stands";

    // With Bee gone, Cat is the only album left. Falling back on it would find @I3@, so the empty
    // result shows that the row holds no album at all.
    index.deleteAlbum(albums[1]);
    settle();
    EXPECT_EQ(shown->currentIndex(), -1) << "no album in the deleted one's place";
    EXPECT_TRUE(found().empty());
    // The rename is there only to bring on another update of the album menu, which must not pick
    // the remaining album by itself.
    albums[2]->setName("Cat");
    settle();
    EXPECT_EQ(shown->currentIndex(), -1) << "nor after the next change";
    EXPECT_TRUE(found().empty());
}

// Holds the search worker before the record of a given index until the
// test opens it, so that a test stops a search at a known record however
// fast or loaded the machine is. The worker keeps the gate alive.
class WorkerGate {
public:
    // The hook is static in SearchRun and acts on whatever search runs, so the gate has to exist
    // before the search starts. `at` counts from zero: with 100 the worker passes the records 0 to
    // 99 and waits before the next. The state is shared with the hook, so a worker still inside it
    // never touches a destroyed mutex.
    explicit WorkerGate(std::size_t at) : state_(std::make_shared<State>()) {
        SearchRun::setBeforeRecord([state = state_, at](std::size_t index) {
            if (index != at) return;
            std::unique_lock lock(state->mutex);
            state->reached = true;
            state->changed.notify_all();
            // Waiting releases the mutex, so the test can call reached() and open() meanwhile. One
            // condition variable carries both signals, and the conditions on `reached` and `open`
            // tell them apart.
            state->changed.wait(lock, [&] { return state->open; });
        });
    }
    // Opens before the hook is taken away, so a test that leaves early through a failed ASSERT
    // does not keep the worker waiting for good.
    ~WorkerGate() {
        open();
        SearchRun::setBeforeRecord(nullptr);
    }
    // A copy's destructor would open the gate and clear the hook while the original was still in
    // use.
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;
    // Does not block, so it suits processUntil, where the window's events go on while the worker
    // is on its way.
    bool reached() {
        std::lock_guard lock(state_->mutex);
        return state_->reached;
    }
    // Blocks the calling thread and handles no events meanwhile, so use it only when the worker
    // can reach the gate without the window's help.
    void waitUntilReached() {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->reached; });
    }
    // The gate stays open once opened, and a second call does no harm; the destructor relies on
    // that after a test has opened it.
    void open() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};

// Records deleted while the search runs, one already found (its hit may
// still wait for the window's timer) and one not yet read: neither is a
// hit, nor opened, nor saved into an album.
TEST_F(SearchWindowTest, ARecordDeletedWhileTheSearchRunsIsNeverAHit) {
    open(kPeopleAndNotes);
    SearchPanel* panel = window->showSearchPanel();
    setRow(panel->searchOptions()->rows().front(), C::NameTitle, C::Contains, "a");
    // Fetched before the deletion because the IDs find nothing afterwards; the pointers are needed
    // at the end to ask the album about these two records.
    const auto annabel = doc->gedcomModel().recordWithID("@I2@");
    const auto cora = doc->gedcomModel().recordWithID("@I3@");
    {
        WorkerGate gate(2);
        // Clicked directly, as searchTo would wait for an end that cannot come while the gate is
        // closed.
        panel->searchButton()->click();
        ASSERT_TRUE(test::processUntil([&gate] { return gate.reached(); }));
        window->controller().selectRecordType("INDI");
        window->controller().selectByRecordIDs(std::vector<std::string>{"@I2@", "@I3@"});
        window->recordsTable()->setFocus();
        menuItem(*window, "Edit", "Delete")->trigger();
        // Checked without settling: the records must be gone from the model while the worker is
        // still held, or the test would not cover a deletion during the search.
        ASSERT_FALSE(doc->gedcomModel().recordWithID("@I2@"));
        ASSERT_FALSE(doc->gedcomModel().recordWithID("@I3@"));
        gate.open();
        // Waits inside the block, so the search has ended before the gate and its hook go away.
        ASSERT_TRUE(test::processUntil([panel] { return !panel->isSearching(); }));
    }
    std::vector<std::string> hits;
    for (const auto& record : panel->listedRecords(false)) hits.push_back(record->grecordID());
    // The header's and the note's texts hold an "a" too.
    EXPECT_EQ(hits, (std::vector<std::string>{"@I1@", "HEAD", "@N1@"}));
    EXPECT_EQ(panel->noResultsField()->text(), "3 Matches");
    auto* model = panel->hitsModel();
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1) << "one individual left";

    panel->albumMenu()->activated(panel->albumMenu()->findData(4501));
    const auto albums = doc->gedcomModel().recordsIndex().albums();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_TRUE(albums.front()->contains(doc->gedcomModel().recordWithID("@I1@").get()));
    EXPECT_FALSE(albums.front()->contains(annabel.get()));
    EXPECT_FALSE(albums.front()->contains(cora.get()));
}

// The count follows a deleted hit, and Undo brings the hit back in its place.
TEST_F(SearchWindowTest, ADeletedHitLeavesTheCountAndUndoBringsItBack) {
    open(kPeopleAndNotes);
    SearchPanel* panel = window->showSearchPanel();
    setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::Contains, "anna");
    ASSERT_TRUE(searchTo(panel));
    ASSERT_EQ(panel->noResultsField()->text(), "3 Matches");
    window->controller().selectRecordType("INDI");
    window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@"});
    window->recordsTable()->setFocus();
    settle();
    menuItem(*window, "Edit", "Delete")->trigger();
    settle();
    EXPECT_EQ(panel->noResultsField()->text(), "2 Matches");
    auto* model = panel->hitsModel();
    // This index is used again after the undo. That works because the heading keeps its row
    // throughout and only its children change.
    const QModelIndex people = model->index(0, 0);
    ASSERT_EQ(model->rowCount(people), 1);
    EXPECT_EQ(model->index(0, 0, people).data().toString(), "Dahl, Annabel");

    menuItem(*window, "Edit", "Undo")->trigger();
    settle();
    EXPECT_EQ(panel->noResultsField()->text(), "3 Matches");
    ASSERT_EQ(model->rowCount(people), 2);
    // The hit returns to row 0, before Annabel, where the search had put it; adding it at the end
    // would make it second.
    EXPECT_EQ(model->index(0, 0, people).data().toString(), "Berg, Anna");
    // The second column, which says what made the hit, must come back too and not only the name.
    EXPECT_EQ(model->index(0, 1, people).data().toString().isEmpty(), false);
    std::vector<std::string> hits;
    for (const auto& record : panel->listedRecords(false)) hits.push_back(record->grecordID());
    EXPECT_EQ(hits, (std::vector<std::string>{"@I1@", "@I2@", "@N1@"}));
}

TEST_F(SearchWindowTest, StopGivesTheButtonBackAndKeepsTheHits) {
    open(test::descendingPeople(400));
    SearchPanel* panel = window->showSearchPanel();
    setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::MatchesRegex, "N[0-9]+");
    // The worker handles the records 0 to 99 and stops before record 100, so exactly 100 hits
    // exist however fast the machine is.
    WorkerGate gate(100);
    panel->searchButton()->click();
    ASSERT_EQ(panel->searchButton()->text(), "Stop Searching");
    gate.waitUntilReached();
    // Every record before the gate is a hit; the timer shows them while
    // the worker waits.
    ASSERT_TRUE(test::processUntil([panel] { return panel->searchHits() == 100; }));
    EXPECT_TRUE(panel->isSearching());
    // The stop is asked for while the worker is held, and only then is the gate opened. The other
    // way round, the worker could read more records before it saw the stop, and the count of 100
    // would no longer be certain.
    panel->searchButton()->click();
    gate.open();
    ASSERT_TRUE(test::processUntil([panel] { return panel->searchButton()->text() == "Search"; }));
    EXPECT_FALSE(panel->isSearching());
    EXPECT_EQ(panel->searchHits(), 100) << "the worker stopped before its next record";
    EXPECT_EQ(panel->noResultsField()->text(), "100 Matches");
    EXPECT_EQ(panel->listedRecords(false).size(), 100u);
}

// Return in a criterion's field starts or stops the search only when the
// field holds text; in an empty one it beeps and changes nothing.
TEST_F(SearchWindowTest, ReturnInAnEmptyCriterionFieldOnlyBeeps) {
    open(test::descendingPeople(400));
    SearchPanel* panel = window->showSearchPanel();
    SearchView* rows = panel->searchOptions();
    setRow(rows->rows().front(), C::GEDCOMText, C::MatchesRegex, "");
    int beeps = rows->beeps();
    // The same empty text brings up an alert when the search is started by startSearching();
    // Return stops short of that, as the check for message boxes shows.
    QTest::keyClick(rows->rows().front()->searchTextFld(), Qt::Key_Return);
    settle();
    EXPECT_EQ(rows->beeps(), beeps + 1);
    EXPECT_FALSE(panel->isSearching());
    EXPECT_EQ(panel->searchButton()->text(), "Search");
    EXPECT_TRUE(panel->findChildren<QMessageBox*>().isEmpty()) << "no alert about empty text";

    setRow(rows->rows().front(), C::GEDCOMText, C::MatchesRegex, "N[0-9]+");
    // The gate keeps the search running while the second row is added and tried; otherwise it
    // might finish by itself before the key is pressed.
    WorkerGate gate(100);
    QTest::keyClick(rows->rows().front()->searchTextFld(), Qt::Key_Return);
    ASSERT_EQ(panel->searchButton()->text(), "Stop Searching");
    gate.waitUntilReached();
    // Rows can be added during a search. The new one goes behind the row it is given, so back() is
    // the empty row and front() still holds the pattern.
    rows->addCriterion(rows->rows().front());
    ASSERT_EQ(rows->rows().size(), 2u);
    setRow(rows->rows().back(), C::GEDCOMText, C::Contains, "");
    beeps = rows->beeps();
    QTest::keyClick(rows->rows().back()->searchTextFld(), Qt::Key_Return);
    EXPECT_EQ(rows->beeps(), beeps + 1);
    EXPECT_TRUE(panel->isSearching()) << "the running search goes on";
    // The first row's field holds text, so Return there acts as the button does and stops the
    // search. The gate is opened after that so that the worker can leave.
    QTest::keyClick(rows->rows().front()->searchTextFld(), Qt::Key_Return);
    gate.open();
    ASSERT_TRUE(test::processUntil([panel] { return panel->searchButton()->text() == "Search"; }));
}

// std::regex overflowed the worker's stack on a long note and ran for
// minutes on a pattern that backtracks; now the record is named in an
// alert and the rest of the database is searched.
TEST_F(SearchWindowTest, ARegexBeyondItsLimitsIsReportedForItsRecordAndTheSearchGoesOn) {
    // The first note has no x, so from every starting letter the pattern runs to the end and
    // fails: about 30000 + 29999 + ... + 1, or 450 million steps. The second note matches at once.
    // "Xaver" has only a capital X and the pattern minds case, so 1 hit is expected.
    open("0 @N1@ NOTE " + std::string(30000, 'b') + "\n0 @N2@ NOTE a short x\n0 @I1@ INDI\n1 NAME Xaver\n");
    SearchPanel* panel = window->showSearchPanel();
    setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::MatchesRegex, "[^x]*x");
    ASSERT_TRUE(searchTo(panel));
    EXPECT_EQ(panel->searchHits(), 1);
    EXPECT_EQ(panel->noResultsField()->text(), "1 Matches");
    const auto boxes = panel->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->text(), "The regular expression could not be tested on 1 record.");
    const std::string told = boxes.front()->informativeText().toStdString();
    EXPECT_NE(told.find("(@N1@): the pattern needs too much work."), std::string::npos) << told;
    EXPECT_EQ(told.find("@N2@"), std::string::npos) << told;
    delete boxes.front();

    // Only "Xaver" has a capital followed by small letters; the notes' texts are all in small
    // letters and the tags all in capitals. The long note causes no alert this time, as no part of
    // it starts a match.
    setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::MatchesRegex, "\\p{Lu}\\p{Ll}+");
    ASSERT_TRUE(searchTo(panel));
    EXPECT_EQ(panel->searchHits(), 1) << "Unicode classes";
    EXPECT_TRUE(panel->findChildren<QMessageBox*>().empty());
}

// Notes that a backtracking pattern finds at once ("QQQ" at their end) or
// never finishes on (a long run of one letter), in this order: 'h' a hit,
// 'c' a costly note.
std::string costlyNotes(const std::string& kinds) {
    std::string gedcom;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The number is padded to two digits, @N01@ to @N09@ and then @N10@, so the IDs have one
        // length up to 99 notes. The tests below start with "hh", which makes @N03@ the first
        // costly note.
        const std::string id = (i < 9 ? "@N0" : "@N") + std::to_string(i + 1) + "@";
        gedcom += "0 " + id + " NOTE " + (kinds[i] == 'h' ? "found QQQ" : std::string(40, 'b')) + "\n";
    }
    return gedcom;
}

// The search runs with a small allowance per record, counted in steps, so
// that the costly notes run out alike on every machine: enough for the
// pattern to try every short line, far too little for the long run of one
// letter.
class SmallRecordAllowance {
public:
    SmallRecordAllowance() { SearchRun::setRecordUnits(10); }
    // The allowance is a static setting of SearchRun that later searches would inherit, so it is
    // put back even when an ASSERT leaves the test early.
    ~SmallRecordAllowance() { SearchRun::setRecordUnits(0); }
};

// A pattern that backtracks on every record spent its whole allowance on
// each in turn, minutes for a large database; so many such records now end
// the search, naming the pattern and keeping the hits found before. They
// are counted over the whole search: a cheap record between costly ones
// does not start the count again.
TEST_F(SearchWindowTest, APatternTooCostlyForRecordAfterRecordEndsTheSearch) {
    const std::string inARow(SearchRun::kMostUnfinished, 'c');
    const std::string oneShort(SearchRun::kMostUnfinished - 1, 'c');
    struct Case {
        std::string kinds;
        int hits;
        std::string message;
        std::string lastListed;  // the last record named in the alert
    };
    // The third case shows the limit: 19 unfinished records are one short of it, so it is 20.
    // First case: the 20th costly note ends the search after 2 hits, and the last 'h' is never
    // read. Second: 19 costly notes, a hit, then one more costly note makes 20, so 3 hits stay and
    // the final 'h' is missed. Third: all is searched, with 3 hits. The alert names ten records
    // and counts the others: 20 - 10 = 10, 19 - 10 = 9.
    const Case cases[] = {
        {"hh" + inARow + "cch", 2, "The regular expression \"(.*)*QQQ\" is too costly; the search was ended.",
         "... and 10 more."},
        {"hh" + oneShort + "h" + oneShort + "h", 3, "The regular expression \"(.*)*QQQ\" is too costly; the search was ended.",
         "... and 10 more."},
        {"hh" + oneShort + "h", 3, "The regular expression could not be tested on 19 records.", "... and 9 more."},
    };
    SmallRecordAllowance allowance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        window.reset();  // before the document it shows
        open(costlyNotes(c.kinds));
        SearchPanel* panel = window->showSearchPanel();
        setRow(panel->searchOptions()->rows().front(), C::GEDCOMText, C::MatchesRegex, "(.*)*QQQ");
        ASSERT_TRUE(searchTo(panel));
        EXPECT_EQ(panel->searchHits(), c.hits);
        EXPECT_EQ(panel->noResultsField()->text(), QString("%1 Matches").arg(c.hits));
        const auto boxes = panel->findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.front()->text().toStdString(), c.message);
        const std::string told = boxes.front()->informativeText().toStdString();
        EXPECT_NE(told.find("(@N03@): the pattern needs too much work."), std::string::npos) << told;
        EXPECT_TRUE(told.ends_with(c.lastListed)) << told;
        delete boxes.front();
    }
}

TEST_F(SearchWindowTest, EditDeleteRecordThenEditUndo) {
    open(kPeopleAndNotes);
    window->controller().selectRecordType("INDI");
    window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@", "@I3@"});
    window->recordsTable()->setFocus();
    settle();
    QAction* remove = menuItem(*window, "Edit", "Delete");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_FALSE(doc->gedcomModel().recordWithID("@I1@"));
    EXPECT_FALSE(doc->gedcomModel().recordWithID("@I3@"));
    settle();
    QAction* undo = menuItem(*window, "Edit", "Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo Delete Records");
    undo->trigger();
    settle();
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@I1@"));
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@I3@"));
    EXPECT_EQ(EditMenu::redoTitle(doc->undo()), "Redo Delete Records");
    // The table lists the individuals only, so 3 means that both are back and the note is not
    // counted.
    EXPECT_EQ(window->recordsModel()->rowCount(), 3);
}

TEST_F(SearchWindowTest, OneTurnOfEditsIsOneUndoStep) {
    open(kPeopleAndNotes);
    auto album = window->controller().createAlbumNamed(std::string("Trips"));
    album->setName("Letters");
    // Ending the turn closes the undo step; before that the creation and the rename still belong
    // to an open one.
    settle();
    EXPECT_EQ(doc->undo().undoCount(), 1u) << "made and renamed in one turn";
    doc->undo().undo();
    EXPECT_TRUE(doc->gedcomModel().recordsIndex().albums().empty());
}

TEST_F(SearchWindowTest, ARefusedDeletionAsksAndContinues) {
    // The RESN line locks the middle record, so the deletion meets it with one record done and one
    // still to come.
    open("0 @I1@ INDI\n1 NAME Ada\n0 @I2@ INDI\n1 NAME Bea\n1 RESN locked\n0 @I3@ INDI\n1 NAME Cy\n");
    window->controller().selectRecordType("INDI");
    window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@", "@I2@", "@I3@"});
    QString asked;
    // Set up before the command, since the alert is modal and performCommand does not return until
    // it has been answered.
    test::whenModal<QMessageBox>([&asked](QMessageBox& box) {
        asked = box.text();
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Continue") button->click();
    });
    window->performCommand(Tag::DeleteRecords);
    EXPECT_EQ(asked, "The record 'Bea' cannot be deleted because it is locked.");
    // The record after the locked one is gone, so "Continue" skips a single record and does not
    // end the whole command.
    EXPECT_FALSE(doc->gedcomModel().recordWithID("@I3@"));
    settle();
    EXPECT_EQ(doc->undo().undoActionName(), "Delete Records");
    // The locked record is the only one left and becomes the current one.
    EXPECT_EQ(window->controller().currentRecordID(), "@I2@");
}

TEST_F(SearchWindowTest, IndexDataIsWrittenAsTabSeparatedText) {
    open(kPeopleAndNotes);
    window->controller().selectRecordType("INDI");
    const auto path = root() / "index.txt";
    ASSERT_TRUE(window->exportWindowDataTo(path.string()));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Annabel"), std::string::npos);
    // A folder that does not exist makes the export answer false and alert the user. The single
    // alert below also shows that the first export raised none.
    EXPECT_FALSE(window->exportWindowDataTo((root() / "missing" / "index.txt").string()));
    const auto boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->text(), "The data cannot be exported to a text file.");
}

// File > Export > Index Data... writes the list shown when it was chosen,
// found again by itself, whatever a client does to the albums while the
// file panel is up (the window shows an album a client adds); the album
// deleted meanwhile is not written, and the user is told.
TEST_F(SearchWindowTest, IndexDataWritesTheListShownWhenChosenWhateverHappensWhileItsPanelIsUp) {
    enum class Meanwhile {
        Nothing,
        AlbumAdded,
        OtherListShown,
        EarlierAlbumDeleted,
        ShownAlbumRenamed,
        ShownAlbumDeleted,
    };
    // The title is the name the album has when the file is written: after the rename "Bea" is
    // expected, so the list is followed as an object and not looked up by its old name.
    const struct {
        const char* name;
        Meanwhile meanwhile;
        const char* title;  // of the list written; nullptr: refused, no file
    } cases[] = {
        {"nothing", Meanwhile::Nothing, "Bee"},
        {"an album added, which the window shows", Meanwhile::AlbumAdded, "Bee"},
        {"the window showing another list", Meanwhile::OtherListShown, "Bee"},
        {"an earlier album deleted", Meanwhile::EarlierAlbumDeleted, "Bee"},
        {"the album renamed", Meanwhile::ShownAlbumRenamed, "Bea"},
        {"the album deleted", Meanwhile::ShownAlbumDeleted, nullptr},
    };
    int run = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The window refers to the document and has to go first; both are dropped so that each
        // case starts without the albums of the one before.
        window.reset();
        doc.reset();
        open("0 @I1@ INDI\n1 NAME Ada /Arnsby/\n0 @I2@ INDI\n1 NAME Ben /Arnsby/\n0 @I3@ INDI\n1 NAME Cas /Arnsby/\n"
             "0 @I4@ INDI\n1 NAME Eli /Belcourt/\n");
        IndexController& index = window->controller();
        const auto album = [&](const char* name, std::vector<const char*> ids) {
            auto made = index.createAlbumNamed(std::string(name));
            for (const char* id : ids) made->addRecordToAlbum(doc->gedcomModel().recordWithID(id));
            return made;
        };
        // Ada is in Ant, Ben and Cas are in Bee, and Eli is kept for the album added later, so the
        // names in the file tell which list was written.
        const auto ant = album("Ant", {"@I1@"});
        const auto bee = album("Bee", {"@I2@", "@I3@"});
        settle();
        // A new album is shown as soon as it is made, so the one made last is current, and this is
        // the list whose export is chosen.
        ASSERT_EQ(index.currentList(), bee);

        // The command returns with its panel still up, which leaves room for the changes below
        // before the panel is accepted.
        window->performCommand(Tag::IndexData);
        auto* panel = window->findChild<FilePanel*>();
        ASSERT_NE(panel, nullptr);
        switch (each.meanwhile) {
        case Meanwhile::Nothing: break;
        case Meanwhile::AlbumAdded:
            album("Zed", {"@I4@"});
            settle();
            ASSERT_EQ(index.currentList()->name(), "Zed");
            break;
        case Meanwhile::OtherListShown: index.selectRecordType("INDI"); break;
        case Meanwhile::EarlierAlbumDeleted: index.deleteAlbum(ant); break;
        case Meanwhile::ShownAlbumRenamed: bee->setName("Bea"); break;
        case Meanwhile::ShownAlbumDeleted: index.deleteAlbum(bee); break;
        }
        settle();

        // A new name for every case, so that a file left by an earlier one cannot pass for this
        // one's result, nor break the check that no file was written.
        const auto path = root() / ("index-data-" + std::to_string(++run) + ".txt");
        panel->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path.string()));
        panel->accept();
        const auto boxes = window->findChildren<QMessageBox*>();
        if (!each.title) {
            EXPECT_FALSE(std::filesystem::exists(path));
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes.front()->text(), "The data cannot be exported to a text file.");
            EXPECT_EQ(boxes.front()->informativeText(), "The album to export was deleted.");
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // For Bee the text sought is "Records Type: Bee", then "Number: 2", one below the other:
        // the two records of the chosen album, whatever the window shows by now.
        EXPECT_NE(text.find(std::string("Records Type: ") + each.title + "\nNumber: 2\n"), std::string::npos) << text;
        for (const char* name : {"Ben", "Cas"}) EXPECT_NE(text.find(name), std::string::npos) << text;
        // Ada would come from Ant or from the list of all individuals and Eli from the added
        // album, so either name means that the wrong list was written.
        for (const char* name : {"Ada", "Eli"}) EXPECT_EQ(text.find(name), std::string::npos) << text;
    }
}

TEST_F(SearchWindowTest, TheMultimediaPickerSetsAndClearsThePortrait) {
    open("0 @I1@ INDI\n1 NAME Ada\n1 OBJE @O1@\n1 OBJE @O2@\n"
         "0 @O1@ OBJE\n1 FILE a.jpg\n0 @O2@ OBJE\n1 FILE b.jpg\n");
    window->controller().selectRecordType("INDI");
    window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@"});
    settle();
    QAction* multimedia = menuItem(*window, "Records", "Multimedia");
    ASSERT_NE(multimedia, nullptr);
    multimedia->trigger();
    SelectRecordController* picker = window->recordPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->message()->text(), "Multimedia for Ada");
    EXPECT_EQ(picker->table()->model()->rowCount(), 2);
    // Rows count from zero, so this is the second picture, @O2@. Taking the second one shows that
    // the choice is used and not simply the first linked picture.
    picker->table()->selectRow(1);
    picker->recordActionButton()->click();
    settle();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(doc->gedcomModel().recordWithID("@I1@")->portraitImage(), doc->gedcomModel().recordWithID("@O2@"));
    EXPECT_EQ(doc->undo().undoActionName(), "Change Portrait");

    // The picker is the same object as before, hidden and shown again, so the pointer stays good.
    multimedia->trigger();
    ASSERT_TRUE(picker->newRecordButton()->isVisible());
    EXPECT_EQ(picker->newRecordButton()->text(), "Set No Portrait");
    picker->newRecordButton()->click();
    settle();
    // Both pictures are still linked to the person, so a null answer means that "no portrait" is
    // kept as a choice and does not fall back on the first link.
    EXPECT_EQ(doc->gedcomModel().recordWithID("@I1@")->portraitImage(), nullptr);
    EXPECT_EQ(doc->undo().undoActionName(), "Set No Portrait");
}

TEST_F(SearchWindowTest, FileExportIndexDataAsksForTheFileAndWritesIt) {
    open(kPeopleAndNotes);
    window->controller().selectRecordType("INDI");
    settle();
    // The helper menuItem looks one level deep, and this item sits in a submenu, so the menus are
    // walked here. value(0) gives null for an empty submenu, which the assertion below then
    // catches.
    QAction* exportData = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->menu()->title() == "&File")
            for (QAction* item : top->menu()->actions())
                if (item->menu() && item->menu()->title() == "Export") exportData = item->menu()->actions().value(0);
    ASSERT_NE(exportData, nullptr);
    EXPECT_EQ(exportData->text(), "Index Data...");
    exportData->trigger();
    auto dialogs = window->findChildren<QFileDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    const auto path = root() / "people.txt";
    dialogs.front()->selectFile(QString::fromStdString(path.string()));
    // accept() is protected in QFileDialog but public in QDialog, so it is called through the base
    // class; being virtual, it still runs the file dialog's own version.
    static_cast<QDialog*>(dialogs.front())->accept();
    settle();
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The three individuals are counted and the note is not, as the list shown holds one record
    // type.
    EXPECT_NE(text.find("Number: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Annabel"), std::string::npos) << text;
}

// The search window reaches Close and Quit from its own File menu, so the
// program can be left from whichever window is in front.
TEST_F(SearchWindowTest, FileMenuClosesTheWindowAndQuitsTheProgram) {
    // The window is never handed this controller, yet Quit has to reach it, so it must exist for
    // the whole test.
    DocController controller(*defaults);
    open(kPeopleAndNotes);
    SearchPanel* panel = openSearch(*window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QAction* close = menuItem(*panel, "File", "&Close Window");
    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_TRUE(test::processUntil([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(window->isVisible()) << "closing the search leaves its database open";

    window->showSearchPanel();
    settle();
    // Closing only hid the search window; it is shown again as the same object, which is why the
    // old pointer can still be used.
    ASSERT_TRUE(panel->isVisible());
    // The spy is attached before Quit is chosen, as it records only signals sent after it was
    // made.
    QSignalSpy quits(&controller, &DocController::quitRequested);
    QAction* quit = menuItem(*panel, "File", "&Quit");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_TRUE(test::processUntil([&] { return quits.count() == 1; }));
}

}  // namespace
}  // namespace kl
