// The index window's logic without widgets: which list shows and how it is
// sorted, header clicks, selections that follow re-sorted records, lists
// leaving the index when their last record goes, and deferred reloads.
#include <gtest/gtest.h>

#include <cstdio>

#include "IndexTestSupport.h"
#include "document/DocumentNotifications.h"
#include "document/IndexStyle.h"
#include "document/RecordsListForPanel.h"
#include "foundation/NotificationCenter.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

using test::descendingPeople;
using test::IndexFixture;
using test::people;
using test::ShowCase;


// Each ShowCase gives a record count and whether a list of that length should come up sorted, so
// the one test body covers both sides of the size limit.
class SortOnShow : public testing::TestWithParam<ShowCase> {};

TEST_P(SortOnShow, ListsUnderTheLimitAreSortedOnTheirFirstSortableColumn) {
    const ShowCase& c = GetParam();
    IndexFixture f;
    // The names run downwards while the IDs run upwards, so sorting visibly reverses file order
    // and the front record alone tells the two outcomes apart.
    f.open(descendingPeople(c.count));
    ASSERT_EQ(f.index->currentType(), "INDI");
    ASSERT_EQ(f.index->currentList()->count(), static_cast<std::size_t>(c.count));
    // An empty howSorted() is how a list says it has not been sorted, so the two sides must be
    // opposites for every case.
    EXPECT_EQ(!f.index->currentList()->howSorted().empty(), c.sorted);
    // A list too long to sort says so in its header, yet its first column
    // is highlighted, so the column commands work at every size.
    EXPECT_EQ(f.index->highlightedColumn(), 0);
    // The arrow has to agree with the list: SortIndicator::None exactly when nothing was sorted,
    // even though column 0 is highlighted either way.
    EXPECT_EQ(f.view.arrow == SortIndicator::None, !c.sorted);
    EXPECT_TRUE(f.index->validateMenuTag(IndexMenuValidation::DeleteColumn).enabled);
    EXPECT_TRUE(f.index->validateMenuTag(IndexMenuValidation::EditColumn).enabled);
    // With 3 records the smallest name belongs to the last one, so a sorted list starts with @I3@.
    // With 25000 the list keeps file order and starts with @I1@.
    EXPECT_EQ(f.index->listedRecords().front()->grecordID(), c.sorted ? "@I" + std::to_string(c.count) + "@" : "@I1@");
}

// The limit is exclusive: 24999 records are still sorted and 25000 are not. A change to the limit
// has to move both of these cases together.
INSTANTIATE_TEST_SUITE_P(IndexController, SortOnShow,
                         testing::Values(ShowCase{"Small", 3, true}, ShowCase{"OneUnderTheLimit", 24999, true},
                                         ShowCase{"AtTheLimit", 25000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SortOnShowStyles, PortraitOnlyStyleLeavesTheListUnsorted) {
    IndexFixture f;
    // The style is changed before open(), so the window finds no text column when it first shows
    // the list. Its only column is deleted and a portrait column is put at 0.
    auto style = f.styles.indexStyleForType("INDI", &f.doc);
    style->deleteColumn(0);
    style->addRemovePortraitCol(0);
    f.open(people({"B", "A"}));
    EXPECT_TRUE(f.index->currentList()->howSorted().empty());
    // With no sortable column nothing may be highlighted, and -1 is the answer for that. The
    // portrait column is still planned, at place 0.
    EXPECT_EQ(f.index->highlightedColumn(), -1);
    EXPECT_EQ(f.view.lastPlan.portraitColumn, 0);
}

TEST(SortOnShowStyles, RememberedSortIsMarkedAndNotRedone) {
    IndexFixture f;
    f.open(people({"B", "C", "A"}));
    // Opening already sorted ascending on column 0, so a single click on that same column reverses
    // it to C B A.
    f.index->didClickTableColumn(0);  // now descending
    const auto order = f.shownIDs();
    // Any other list will do here, because the point is to leave INDI and come back. Without a FAM
    // list rowOfList() is negative, and row 1 is used instead.
    f.index->selectRecordTypeIndex(f.rowOfList("FAM") >= 0 ? f.rowOfList("FAM") : 1);
    f.index->selectRecordTypeIndex(f.rowOfList("INDI"));
    EXPECT_EQ(f.shownIDs(), order) << "showing the list again keeps its order";
    // The remembered sort must reach the table through the plan as well: a list in the right order
    // with an ascending arrow would mislead the next click.
    EXPECT_EQ(f.view.lastPlan.highlightedColumn, 0);
    EXPECT_EQ(f.view.lastPlan.indicator, SortIndicator::Descending);
}

TEST(HeaderClick, SortsThenReverses) {
    IndexFixture f;
    f.open(people({"B", "C", "A"}));
    auto style = f.index->shownStyle();
    // The added column lands at index 1, behind the name column. By name the records read @I3@,
    // @I1@, @I2@, so a sort on the ID gives a visibly different order.
    style->addColumn(Dictionary{{"Label", "ID"}, {"Expression", "id"}});
    auto first = f.index->didClickTableColumn(1);
    EXPECT_TRUE(first.sorted);
    EXPECT_FALSE(first.beep);
    EXPECT_EQ(f.shownIDs(), (std::vector<std::string>{"@I1@", "@I2@", "@I3@"}));
    EXPECT_EQ(f.view.arrow, SortIndicator::Ascending);
    // The second click on the same column flips the direction instead of sorting ascending again,
    // and the arrow has to flip with it.
    f.index->didClickTableColumn(1);
    EXPECT_EQ(f.shownIDs(), (std::vector<std::string>{"@I3@", "@I2@", "@I1@"}));
    EXPECT_EQ(f.view.arrow, SortIndicator::Descending);
    EXPECT_EQ(f.index->highlightedColumn(), 1);
}

TEST(HeaderClick, SelectionFollowsItsRecordsThroughTheSort) {
    IndexFixture f;
    f.open(people({"B", "C", "A"}));  // shown A B C
    // Row 0 of A B C is A, which came last in the file and is therefore @I3@. After the reversal A
    // stands at row 2, so a selection kept by row number would wrongly name C.
    f.index->recordSelectionChanged({0});
    ASSERT_EQ(f.index->selectedRecord()->grecordID(), "@I3@");
    f.index->didClickTableColumn(0);  // C B A
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{2}));
    EXPECT_EQ(f.index->selectedRecord()->grecordID(), "@I3@");
}

TEST(HeaderClick, PortraitColumnAndBadColumnsBeep) {
    IndexFixture f;
    f.open(people({"B", "A"}));
    f.index->addRemovePortraitColumn();
    // The order is taken after the portrait column goes in, so the comparison at the end covers
    // the clicks alone.
    const auto order = f.shownIDs();
    // Column 0 is now the portrait, 7 lies past the last column and -1 before the first. Each must
    // be refused without touching the order.
    for (int column : {0, 7, -1}) {
        auto answer = f.index->didClickTableColumn(column);
        EXPECT_TRUE(answer.beep) << column;
        EXPECT_FALSE(answer.sorted) << column;
    }
    // One beep for each refused click: the view has to be told, and not only the caller through
    // the answer.
    EXPECT_EQ(f.view.beeps, 3);
    EXPECT_EQ(f.shownIDs(), order);
}

// Names sorted: A0 A1 ... each row's record is known by its name.
TEST(RecordEdits, SelectionFollowsARecordThatSortsElsewhere) {
    IndexFixture f;
    std::vector<std::string> names;
    // The names run from M10 to M21, all with two digits, so text order matches the loop order and
    // row i holds M(10 + i).
    for (int i = 0; i < 12; ++i) names.push_back("M" + std::to_string(10 + i));
    f.open(people(names));
    f.index->recordSelectionChanged({5, 10});
    // Row 10 holds M20. The record itself is kept, because its row number is about to change.
    auto moving = f.index->listedRecords()[10];
    // Between the records at rows 1 and 2.
    moving->findStructureWithTag("NAME")->setContents("M115");
    // Names compare as text, so M115 falls after M11 in row 1 and before M12, which had row 2. The
    // record therefore takes row 2.
    EXPECT_EQ(f.index->listedRecords()[2], moving);
    // The moved record goes from row 10 to 2. M15, selected at row 5, is pushed down to 6 by the
    // insertion above it. The rows come back in ascending order, not in the order they were
    // selected.
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{2, 6}));
    EXPECT_EQ(f.view.selection, (std::vector<long>{2, 6}));
    // The table is reloaded, and the top of the selection scrolled to, on
    // the next turn.
    f.dispatcher.drain();
    // Row 6 is where M15 ended up, so the scroll must use the rows as they are after the move, not
    // as they were when it was queued.
    EXPECT_EQ(f.view.scrolledTo, 6);
}

TEST(RecordEdits, ReloadsOnceOnTheNextTurnHoweverManyChanges) {
    IndexFixture f;
    f.open(people({"A", "B", "C"}));
    // Opening the window may already have reloaded the table, so the counts below are measured
    // from here.
    const int before = f.view.recordReloads;
    for (const auto& r : f.index->listedRecords()) r->findStructureWithTag("NAME")->setContents(r->grecordID());
    // Nothing is reloaded while the changes are being made. Draining the dispatcher stands for the
    // next turn, and the three edits then cost one reload, not three.
    EXPECT_EQ(f.view.recordReloads, before);
    f.dispatcher.drain();
    EXPECT_EQ(f.view.recordReloads, before + 1);
}

TEST(SelectByIDs, MissingIDsAreSkippedAndTheFirstFoundIsScrolledTo) {
    IndexFixture f;
    f.open(people({"A", "B", "C", "D"}));
    // The IDs are given out of row order, with one that no record has. @I3@ is the first one
    // found, although @I2@ stands higher in the list.
    f.index->selectByRecordIDs(std::vector<std::string>{"@I3@", "@I99@", "@I2@"});
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{1, 2}));
    // Scrolling follows the order of the request, so row 2 (@I3@) is shown. The selected rows and
    // selectedRecordIDs() follow the order of the list instead.
    EXPECT_EQ(f.view.scrolledTo, 2);
    EXPECT_EQ(f.index->selectedRecordIDs(), (std::vector<std::string>{"@I2@", "@I3@"}));
}

TEST(SelectByIDs, ListsRememberTheirSelectionWhenAnotherIsShown) {
    IndexFixture f;
    f.open(people({"A", "B"}) + "0 @N1@ NOTE text\n");
    f.index->recordSelectionChanged({1});
    f.index->selectRecordType("NOTE");
    EXPECT_EQ(f.index->currentType(), "NOTE");
    // The note list has no selection of its own yet, and must not take over row 1 from the list
    // shown before it.
    EXPECT_TRUE(f.index->selectedRows().empty());
    f.index->selectRecordType("INDI");
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{1}));
}

TEST(SelectAnyRecord, ShowsItsListWithTheRecordAloneSelected) {
    IndexFixture f;
    f.open(people({"A", "B"}) + "0 @N1@ NOTE one\n0 @N2@ NOTE two\n");
    f.index->recordSelectionChanged({0, 1});
    // The record belongs to a list that is not showing, so the call has to switch lists first and
    // then replace the selection. The two people selected before must not show up in the answer.
    f.index->selectAnyRecord(f.record("@N2@"));
    EXPECT_EQ(f.index->currentType(), "NOTE");
    EXPECT_EQ(f.index->selectedRecordIDs(), (std::vector<std::string>{"@N2@"}));
}

TEST(SelectedRecord, RowPastTheEndClearsTheSelection) {
    IndexFixture f;
    f.open(people({"A"}));
    // A one-record list has no row 4. The answers must be null, an empty selection and nullopt,
    // rather than a read past the end of the records.
    f.index->recordSelectionChanged({4});
    EXPECT_EQ(f.index->selectedRecord(), nullptr);
    EXPECT_TRUE(f.index->selectedRows().empty());
    EXPECT_EQ(f.index->currentRecordID(), std::nullopt);
}

TEST(Deletion, LastRecordOfTheShownTypeTakesItsListAwayAndShowsRowZero) {
    IndexFixture f;
    f.open(people({"A"}) + "0 @N1@ NOTE only\n");
    f.index->selectRecordType("NOTE");
    ASSERT_EQ(f.index->currentType(), "NOTE");
    // The record is deleted through the model and not through the window, so the index has to
    // notice by itself. The dispatcher is not drained: the list leaves at once.
    f.doc.gedcomModel().deleteRecord(f.record("@N1@"));
    EXPECT_LT(f.rowOfList("NOTE"), 0);
    EXPECT_EQ(f.index->selectedListRow(), 0);
    // The controller's own row and the row the view was told must both become 0, or the table
    // would highlight a different list from the one shown.
    EXPECT_EQ(f.view.listRow, 0);
    EXPECT_EQ(f.index->currentList(), f.lists().lists()[0]);
    f.doc.undo().undo();
    EXPECT_GE(f.rowOfList("NOTE"), 0) << "undo brings the record and its list back";
}

// Undoing the deletion of a type's last records brings back the list the
// deletion took away, where it stood among the lists and as it was sorted,
// not a new list at the end; Redo takes it away again.
TEST(Deletion, UndoBringsTheEmptiedListBackWhereItStood) {
    IndexFixture f;
    // The first added line belongs to the last person, @I2@, and links that person to @F1@. The
    // notes give the index a list that can stand behind the families.
    f.open(people({"A", "B"}) + "1 FAMS @F1@\n0 @F1@ FAM\n1 WIFE @I2@\n0 @F2@ FAM\n0 @N1@ NOTE beta\n");
    f.index->selectRecordType("FAM");
    const auto families = f.lists().listForType("FAM");
    // Setting a sort by hand gives the list a state that a newly made one would not be sure to
    // have, so the checks after undo can recognise it.
    families->setHowSorted({"view"}, 1);
    std::vector<std::string> keys;
    for (const auto& list : f.lists().lists()) keys.push_back(list->recordType());
    const long row = f.rowOfList("FAM");
    // If the families stood last, putting the list back at the end would look the same as putting
    // it back in its place, and the test would prove nothing.
    ASSERT_LT(row + 1, static_cast<long>(keys.size())) << "a list stands after the families";
    f.index->selectByRecordIDs(std::vector<std::string>{"@F1@", "@F2@"});
    f.index->deleteRecordCmd();
    f.dispatcher.drain();
    ASSERT_LT(f.rowOfList("FAM"), 0);
    // Both families went in one command, so a single undo has to bring back both records and their
    // list.
    f.doc.undo().undo();
    f.dispatcher.drain();
    EXPECT_EQ(f.rowOfList("FAM"), row);
    // This compares the list objects, not their contents: the list that was removed is put back,
    // and with it the sort and anything else it holds.
    EXPECT_EQ(f.lists().listForType("FAM"), families);
    EXPECT_EQ(families->howSorted(), (std::vector<std::string>{"view"}));
    EXPECT_EQ(families->count(), 2u);
    // The link in the person's record must be there as well, or the family would be back while the
    // person no longer pointed to it.
    EXPECT_EQ(f.record("@I2@")->firstChildWithTag("FAMS")->contents(), "@F1@");
    f.doc.undo().redo();
    f.dispatcher.drain();
    EXPECT_LT(f.rowOfList("FAM"), 0);
    // A second undo, after the redo, shows that the list's place survives the whole round trip.
    // The complete order of the lists is then compared with the one noted at the start.
    f.doc.undo().undo();
    f.dispatcher.drain();
    std::vector<std::string> again;
    for (const auto& list : f.lists().lists()) again.push_back(list->recordType());
    EXPECT_EQ(again, keys);
}

// The rows below a deleted record move up, and the selection with them; a
// deleted selected record leaves the selection.
TEST(Deletion, SelectedRowsFollowTheirRecordsWhenARecordGoes) {
    IndexFixture f;
    f.open(people({"A", "B", "C", "D"}));
    // This is a copy of the list as it stood, so listed[1] and listed[2] go on meaning B and C
    // after rows have been removed.
    const auto listed = f.index->listedRecords();
    f.index->recordSelectionChanged({0, 2, 3});
    f.doc.gedcomModel().deleteRecord(listed[1]);
    // B was at row 1 and not selected. A keeps row 0 while C and D move up from 2 and 3 to 1 and
    // 2.
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{0, 1, 2}));
    f.doc.gedcomModel().deleteRecord(listed[2]);
    // C was selected, so it drops out and D moves up to row 1. The records are compared too, since
    // rows 0 and 1 alone would not prove that they are A and D.
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{0, 1}));
    EXPECT_EQ(f.index->selectedRecords(), (std::vector<IndexController::RecordPtr>{listed[0], listed[3]}));
}

TEST(Deletion, AnAlbumKeepsItsPlaceWhenItsOnlyRecordGoes) {
    IndexFixture f;
    f.open(people({"A", "B"}));
    auto& index = f.lists();
    const std::string key = index.uniqueAlbumType();
    auto album = index.addList(key, nullptr);
    album->addRecordToAlbum(f.record("@I1@"));
    f.index->selectRecordType(key);
    ASSERT_TRUE(f.index->isDisplayingAnAlbum());
    f.doc.gedcomModel().deleteRecord(f.record("@I1@"));
    // A list of a record type leaves the index when its last record goes, but an album is the
    // user's own and stays with a count of 0.
    EXPECT_EQ(index.listForType(key), album);
    EXPECT_EQ(album->count(), 0u);
    EXPECT_EQ(f.index->currentList(), album) << "the emptied album stays shown";
    f.doc.undo().undo();
    EXPECT_EQ(album->count(), 1u) << "undo puts the record back in the album";
}

TEST(NewRecords, ReloadTheShownListOfTheirType) {
    IndexFixture f;
    f.open(people({"A"}));
    // Opening has already caused reloads, so both counters are noted first and only an increase
    // counts.
    const int lists = f.view.listReloads, records = f.view.recordReloads;
    f.doc.gedcomModel().createNewRecordOfType("INDI", Value(true));
    f.dispatcher.drain();
    EXPECT_GT(f.view.listReloads, lists);
    EXPECT_GT(f.view.recordReloads, records);
}

TEST(AlbumChanged, ReloadsTheShownAlbumsRowsAndAlwaysTheLists) {
    IndexFixture f;
    f.open(people({"A", "B"}));
    f.index->setSourceShown(true);  // a hidden pane is never refreshed
    auto album = f.index->createAlbum();
    f.dispatcher.drain();
    // The counters are cleared after draining. Done the other way round, reloads left over from
    // creating the album would be counted as the effect of the added record.
    f.view = {};
    album->addRecordToAlbum(f.record("@I2@"));
    f.dispatcher.drain();  // the rows are taken in on the next turn
    EXPECT_GT(f.view.recordReloads, 0);
    EXPECT_GT(f.view.sourceRefreshes, 0);
    EXPECT_GT(f.view.listReloads, 0);
    f.index->selectRecordType("INDI");
    // Switching lists can queue work of its own, so it is drained before the counters are cleared
    // again.
    f.dispatcher.drain();
    f.view = {};
    album->addRecordToAlbum(f.record("@I1@"));
    f.dispatcher.drain();
    EXPECT_EQ(f.view.recordReloads, 0) << "an album not shown leaves the records table alone";
    EXPECT_GT(f.view.listReloads, 0);
}

// A picker's copy of the shown list, sorted there by a header click, keeps
// its order to itself: the window behind it stays as it was.
TEST(ColumnOrder, APickersCopySortedThereLeavesTheShownListAlone) {
    IndexFixture f;
    f.open(people({"B", "C", "A"}));
    f.index->selectByRecordIDs(std::vector<std::string>{"@I2@"});
    auto shown = f.index->currentList();
    ASSERT_FALSE(shown->howSorted().empty());
    const auto order = f.shownIDs();
    const int sortOrder = shown->sortOrder();
    auto copy = RecordsListForPanel::listWithList(*shown);
    // The copy gets the same style, so that column 0 means the same thing in both lists and the
    // click repeats the sort the shown list already has.
    copy->setIndexStyle(shown->indexStyle());
    f.view = {};
    copy->sortColumn(0);  // the same column again: reversed
    EXPECT_NE(copy->sortOrder(), sortOrder);
    EXPECT_EQ(shown->sortOrder(), sortOrder);
    EXPECT_EQ(f.shownIDs(), order);
    EXPECT_EQ(f.view.recordReloads, 0);
    // @I2@ is C, which stands at row 2 of A B C. The selection would move if the reversal reached
    // the window.
    EXPECT_EQ(f.index->selectedRows(), (std::vector<long>{2}));
}

TEST(ColumnOrder, AlbumsOverTheSameRecordsAreNotCopiesOfEachOther) {
    IndexFixture f;
    f.open(people({"B", "A"}));
    auto first = f.index->createAlbumNamed(std::string("First"));
    auto second = f.index->createAlbumNamed(std::string("Second"));
    for (const auto& album : {first, second}) {
        album->addRecordToAlbum(f.record("@I1@"));
        album->addRecordToAlbum(f.record("@I2@"));
    }
    // The second album sorts by the same columns as the shown one, which makes the two as alike as
    // possible: same records, same style, separate orders.
    second->setIndexStyle(f.index->shownStyle());
    // Each new album is shown when it is created, so the first one has to be selected again before
    // its rows can be watched.
    f.index->selectRecordType(first->recordType());
    ASSERT_EQ(f.index->currentList(), first);
    const auto before = f.shownIDs();
    bool secondDiffered = false;
    // Two clicks put the second album in both directions. With two records each direction has a
    // different front, so at one of them it must differ from the first album, which proves that
    // the sorts really took place.
    for (int click = 0; click < 2; ++click) {
        second->sortColumn(0);
        secondDiffered = secondDiffered || second->order().front() != first->order().front();
        EXPECT_EQ(f.shownIDs(), before);
    }
    EXPECT_TRUE(secondDiffered);
}

TEST(FontsAndDates, BothTablesFollowTheFontsAndDatesReloadAtOnce) {
    IndexFixture f;
    f.open(people({"B", "A"}));
    f.index->setSourceShown(true);
    auto& center = NotificationCenter::defaultCenter();
    f.index->disableViewUpdates();  // both are followed even during bulk work
    f.view = {};
    center.post(IndexController::kSourceFontChanged, nullptr);
    // The dispatcher is not drained before these checks: a font change resets and reloads in the
    // same turn, once for each table and once for the source pane.
    EXPECT_EQ(f.view.fontResets, 1);
    EXPECT_EQ(f.view.listReloads, 1);
    EXPECT_EQ(f.view.recordReloads, 1);
    EXPECT_EQ(f.view.sourceRefreshes, 1);
    f.index->enableViewUpdates();

    // A deferred reload pending when the date format changes is done by
    // the immediate one.
    NotificationCenter::defaultCenter().post(notification_names::ListOrderOrTextChanged, f.index->currentList().get());
    // Only the recorded counts are cleared. The reload queued by the notification above is still
    // waiting in the dispatcher.
    f.view = {};
    center.post(IndexController::kDateFormatChanged, nullptr);
    EXPECT_EQ(f.view.immediateReloads, 1);
    f.dispatcher.drain();
    // The waiting turn finds nothing left to do. Immediate and deferred reloads have separate
    // counters, which is what makes this visible.
    EXPECT_EQ(f.view.recordReloads, 0);
}

TEST(ViewUpdates, BulkWorkStopsFollowingAndRestartsAtRowZero) {
    IndexFixture f;
    f.open(people({"A"}) + "0 @N1@ NOTE n\n");
    f.index->selectRecordType("NOTE");
    f.index->disableViewUpdates();
    // Without the block this would show the list at row 0. While updates are off, clicks and
    // selection messages must not change what is shown.
    f.index->listSelectionChanged(0);
    EXPECT_EQ(f.index->currentType(), "NOTE") << "selections are ignored meanwhile";
    f.index->enableViewUpdates();
    // Turning updates on again does not return to the note list. Bulk work may have removed or
    // moved lists, and row 0 is where the window starts afresh.
    EXPECT_EQ(f.index->currentList(), f.lists().lists()[0]);
}

TEST(OpenRecord, ActivatingARowNeverEditsIt) {
    IndexFixture f;
    f.open(people({"A"}));
    EXPECT_FALSE(f.index->shouldEditRecordRow(0));
    // Row 3 does not exist, and the question must be answered for it just as for a real row.
    EXPECT_FALSE(f.index->shouldEditRecordRow(3));
    f.dispatcher.drain();  // no windows: opens nothing, says nothing
}

TEST(Columns, PredefinedColumnIsAddedThenOfferedForDeletion) {
    IndexFixture f;
    f.open(people({"A"}));
    test::RecordingView other;
    // The second controller shares the document and the styles but has its own view, so what it
    // records can only have come through the shared style.
    IndexController second(f.doc, f.styles, &other);
    second.windowDidLoad();
    const int builds = other.builds;
    const AddColumnItem birth{"Birth date (year)", "BIRT.DATE.year", false};
    auto added = f.index->addPredefinedColumn(birth);
    EXPECT_EQ(added.action, AddColumnMenu::Choice::Action::AppendColumn);
    EXPECT_EQ(f.index->shownStyle()->label().back(), "Birth date");
    EXPECT_GT(other.builds, builds) << "every window showing the type rebuilds";
    // The same choice now finds its expression in the style at column 1 and answers with a
    // deletion. The answer names the column, and deleteIndexColumn() is then called with it.
    auto again = f.index->addPredefinedColumn(birth);
    EXPECT_EQ(again.action, AddColumnMenu::Choice::Action::DeleteColumn);
    EXPECT_EQ(again.column, 1);
    f.index->deleteIndexColumn(again.column);
    EXPECT_EQ(f.index->shownStyle()->expressionColumn("BIRT.DATE.year"), -1);
    EXPECT_FALSE(f.view.menu.empty());
}

TEST(Columns, DeletingTheSortedColumnSortsOnTheFirstAgain) {
    IndexFixture f;
    f.open(people({"B", "A"}));
    f.index->shownStyle()->addColumn(Dictionary{{"Label", "ID"}, {"Expression", "id"}});
    // The list is sorted on the ID column before that column goes, so the old sort would otherwise
    // refer to a column no longer there.
    f.index->didClickTableColumn(1);
    f.index->deleteIndexColumn(1);
    EXPECT_EQ(f.index->highlightedColumn(), 0);
    // Highlight and order must agree: the list is really sorted again by the expressions of column
    // 0, and the highlight is not just moved there.
    EXPECT_EQ(f.index->currentList()->howSorted(), f.index->shownStyle()->sortArrayForIndex(0));
}

TEST(Menus, ValidationReadsTheWindow) {
    IndexFixture f;
    // The locked person is named Z, so it sorts last and rows 0 and 1 hold only records that can
    // be deleted.
    f.open(people({"A", "B"}) + "0 @I9@ INDI\n1 NAME Z\n1 RESN locked\n");
    f.index->selectByRecordIDs(std::vector<std::string>{"@I9@"});
    auto locked = f.index->validateMenuTag(IndexMenuValidation::DeleteRecords);
    EXPECT_FALSE(locked.enabled);
    EXPECT_EQ(locked.title, "Delete Locked Record");
    f.index->recordSelectionChanged({0, 1});
    auto several = f.index->validateMenuTag(IndexMenuValidation::DeleteRecords);
    EXPECT_TRUE(several.enabled);
    EXPECT_EQ(several.title, "Delete Individual Records");
    // The window shows the individuals, a list of a record type, so there is no album to delete.
    EXPECT_FALSE(f.index->validateMenuTag(IndexMenuValidation::DeleteAlbum).enabled);
    EXPECT_TRUE(f.index->validateMenuTag(IndexMenuValidation::EditColumn).enabled) << "the list is sorted on show";
}

TEST(Albums, AddAlbumShowsItAtTheEndAndUndoTakesItAway) {
    IndexFixture f;
    f.open(people({"A", "B"}));
    // Rows count from 0, so the number of lists before the album is made is also the row the album
    // gets. With five lists it would stand at row 5.
    const long before = static_cast<long>(f.lists().count());
    auto album = f.index->createAlbum();
    EXPECT_EQ(album->name(), "New Album");
    EXPECT_EQ(album->listType(), ListUserAlbum);
    EXPECT_EQ(f.index->currentList(), album);
    EXPECT_EQ(f.index->selectedListRow(), before);
    EXPECT_EQ(f.view.listRow, before);
    EXPECT_EQ(f.doc.undo().undoActionName(), "Create Album");
    f.doc.undo().undo();
    EXPECT_LT(f.rowOfList(album->recordType()), 0);
    // Once the last list has gone, the row above it is shown. With five lists from before, that is
    // row 4.
    EXPECT_EQ(f.index->selectedListRow(), before - 1);
    EXPECT_EQ(f.index->currentList(), f.lists().lists()[static_cast<std::size_t>(before - 1)]);
    f.doc.undo().redo();
    EXPECT_EQ(f.index->currentList(), album) << "redo installs and shows it again";
}

TEST(Albums, DeletingTheShownAlbumShowsTheRowAboveAndUndoReinstallsItLast) {
    IndexFixture f;
    f.open(people({"A"}) + "0 @N1@ NOTE n\n");
    auto first = f.index->createAlbumNamed(std::string("First"));
    auto second = f.index->createAlbumNamed(std::string(""));
    EXPECT_EQ(second->name(), "New Album");
    f.index->selectRecordType(first->recordType());
    const long row = f.rowOfList(first->recordType());
    f.index->removeAlbum();
    EXPECT_LT(f.rowOfList(first->recordType()), 0);
    // Deleting an album shows the row above it, unlike a record type's list that empties, after
    // which row 0 is shown.
    EXPECT_EQ(f.index->selectedListRow(), row - 1);
    EXPECT_EQ(f.view.listRow, row - 1);
    EXPECT_EQ(f.doc.undo().undoActionName(), "Delete Album");
    f.doc.undo().undo();
    // First stood ahead of Second but comes back behind it. Undo adds the album at the end, where
    // an emptied record type's list would return to its old place.
    EXPECT_EQ(f.lists().lists().back(), first);
    EXPECT_EQ(f.index->currentList(), first);
    f.index->selectRecordType("INDI");
    // With a record type's list showing, the command has nothing to act on and must leave the
    // window as it is.
    f.index->removeAlbum();
    EXPECT_EQ(f.index->currentType(), "INDI") << "only a shown album is deleted";
}

TEST(Albums, UndoingARenameShowsTheRenamedList) {
    IndexFixture f;
    f.open(people({"A"}) + "0 @N1@ NOTE n\n");
    auto album = f.index->createAlbumNamed(std::string("Old"));
    album->setName("New");
    // Another list is shown before the undo, so the album can only come back into view because the
    // undo brings it there.
    f.index->selectRecordType("NOTE");
    const int reloads = f.view.listReloads;
    f.doc.undo().undo();
    EXPECT_EQ(album->name(), "Old");
    EXPECT_EQ(f.index->currentList(), album);
    EXPECT_GT(f.view.listReloads, reloads);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// The places are table places, where the filler counts as a column. moveBack is the extra move the
// table must make to put the filler last again, and nullopt means none is needed.
struct DragCase {
    const char* name;
    int from;
    int to;
    std::optional<std::pair<int, int>> moveBack;
    std::vector<std::string> labels;
};

class ColumnDrag : public testing::TestWithParam<DragCase> {};

// Three style columns A B C and the filler at table place 3.
TEST_P(ColumnDrag, MovesTheStyleColumnAndSpringsTheFillerBack) {
    const DragCase& c = GetParam();
    test::IndexFixture f;
    f.open(test::people({"A"}));
    auto style = f.index->shownStyle();
    // The style starts with one column, which is relabelled here. With the two added below, the
    // labels spell out the order after a drag.
    style->setProperties(Dictionary{{"Label", "A"}}, 0);
    style->addColumn(Dictionary{{"Label", "B"}, {"Expression", "id"}});
    style->addColumn(Dictionary{{"Label", "C"}, {"Expression", "rec"}});
    test::RecordingView other;
    IndexController second(f.doc, f.styles, &other);
    second.windowDidLoad();
    const int ownBuilds = f.view.builds, otherBuilds = other.builds;
    // The 4 counts the table's columns: three from the style and the filler.
    EXPECT_EQ(f.index->recordsColumnMoved(c.from, c.to, 4), c.moveBack);
    EXPECT_EQ(style->label(), c.labels);
    // Whether the style changed is worked out from the expected labels. C dropped after the filler
    // is a move in the table but not in the style, so nothing is rebuilt for it.
    const bool moved = c.labels != std::vector<std::string>{"A", "B", "C"};
    EXPECT_EQ(other.builds > otherBuilds, moved) << "other windows of the type rebuild";
    EXPECT_EQ(f.view.builds - ownBuilds, moved ? 1 : 0) << "its own table is renumbered once";
    if (c.moveBack) {
        // The table reports the corrective move just like a drag by the user. Taking it for a new
        // drag would move the style column a second time or ask for yet another move.
        EXPECT_EQ(f.index->recordsColumnMoved(c.moveBack->first, c.moveBack->second, 4), std::nullopt);
        EXPECT_EQ(style->label(), c.labels) << "the window's own move-back changes nothing";
    }
}

// In a drag from 0 to 3 the table reads B C filler A. Moving place 3 back to 2 gives B C A filler,
// so A is the last style column and the filler is at 3 again.
INSTANTIATE_TEST_SUITE_P(
    IndexController, ColumnDrag,
    testing::Values(DragCase{"FirstToLast", 0, 2, std::nullopt, {"B", "C", "A"}},
                    DragCase{"FillerDragged", 3, 1, std::make_pair(1, 3), {"A", "B", "C"}},
                    DragCase{"DroppedAfterTheFiller", 0, 3, std::make_pair(3, 2), {"B", "C", "A"}},
                    DragCase{"LastDroppedAfterTheFiller", 2, 3, std::make_pair(3, 2), {"A", "B", "C"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnResize, StoresTheWidthAndSizesRowsToAnImageColumn) {
    test::IndexFixture f;
    f.open(test::people({"A"}));
    EXPECT_EQ(f.index->recordsColumnResized(0, 150), std::nullopt) << "the stored width";
    EXPECT_EQ(f.index->recordsColumnResized(-1, 30), std::nullopt) << "the filler";
    f.index->recordsColumnResized(0, 180.6);
    // The fraction is cut off and not rounded: 180.6 is stored as 180, not 181.
    EXPECT_EQ(f.index->shownStyle()->widthForColumn(0), 180);
    f.index->addRemovePortraitColumn();
    // Column 0 is now the portrait, so its width is returned as the height for the rows. Text
    // columns give nullopt and leave the row height alone.
    EXPECT_EQ(f.index->recordsColumnResized(0, 64), 64.0);
}

}  // namespace
}  // namespace kl
