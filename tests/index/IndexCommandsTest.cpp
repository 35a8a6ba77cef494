// The index window's record and album commands without widgets: deleting
// with refusals, removing from and filling albums, the pickers of linked
// records and the portrait chosen there, and the shown list as text.
#include <gtest/gtest.h>

#include "document/RecordsListForPanel.h"
#include "foundation/UndoManager.h"
#include "index/AlbumsMenu.h"
#include "index/IndexTestSupport.h"

namespace kl {
namespace {

using test::IndexFixture;
using test::people;

using test::AskingView;
using test::CommandsFixture;

// Only Bea is locked, so she is the one refusal whatever is selected with her. Her place between
// the others lets a test put records before or after the refusal.
const char* kThreeWithLockedMiddle =
    "0 @I1@ INDI\n1 NAME Ada\n"
    "0 @I2@ INDI\n1 NAME Bea\n1 RESN locked\n"
    "0 @I3@ INDI\n1 NAME Cy\n"
    "0 @I4@ INDI\n1 NAME Dot\n";

TEST(DeleteRecords, ContinuePastARefusalDeletesTheOthersAsOneStepAndShowsTheRefusingRecord) {
    CommandsFixture f;
    f.openAsking(kThreeWithLockedMiddle);
    f.selectIDs({"I1", "I2", "I3"});
    // Answers are button positions in the order the alert lists them: 0 is Continue, 1 is Cancel.
    f.asking.answers = {0};  // Continue
    f.index->deleteRecordCmd();
    ASSERT_EQ(f.asking.alerts.size(), 1u);
    EXPECT_EQ(f.asking.alerts[0].message, "The record 'Bea' cannot be deleted because it is locked.");
    EXPECT_EQ(f.asking.alerts[0].buttons, (std::vector<std::string>{"Continue", "Cancel"}));
    EXPECT_FALSE(f.record("@I1@"));
    EXPECT_FALSE(f.record("@I3@"));
    // The name follows the records really deleted: two of the three went, so it is the plural.
    EXPECT_EQ(f.doc.undo().undoActionName(), "Delete Records");
    // The refusing record stays selected, so the user sees which one was kept.
    EXPECT_EQ(f.selectedIDs(), std::vector<std::string>{"I2"});
    f.doc.undo().undo();
    EXPECT_TRUE(f.record("@I1@"));
    EXPECT_TRUE(f.record("@I3@")) << "one undo brings both back";
}

TEST(DeleteRecords, CancelStopsAndARefusalOfTheLastRecordOnlyTells) {
    CommandsFixture f;
    f.openAsking(kThreeWithLockedMiddle);
    // The locked record comes first, so Cancel comes before anything is deleted and no undo step
    // may be left.
    f.selectIDs({"I2", "I3"});
    f.asking.answers = {1};  // Cancel
    f.index->deleteRecordCmd();
    EXPECT_TRUE(f.record("@I3@")) << "nothing after Cancel is deleted";
    EXPECT_FALSE(f.doc.undo().canUndo());

    // Now the refusal comes last. There is nothing to continue with, so the alert has one button
    // and no answer is prepared for it. One record was deleted, hence the singular undo name.
    f.selectIDs({"I1", "I2"});
    f.index->deleteRecordCmd();
    ASSERT_EQ(f.asking.alerts.size(), 2u);
    EXPECT_EQ(f.asking.alerts[1].information, "All other selected records that could be deleted were deleted.");
    EXPECT_EQ(f.asking.alerts[1].buttons.size(), 1u);
    EXPECT_FALSE(f.record("@I1@"));
    EXPECT_EQ(f.doc.undo().undoActionName(), "Delete Record");
}

TEST(DeleteRecords, DeletingTheLastRowsSelectsTheNewLastRow) {
    CommandsFixture f;
    f.openAsking(people({"A", "B", "C", "D"}));
    const auto shown = f.shownIDs();
    f.selectIDs({shown[2], shown[3]});
    ASSERT_EQ(f.index->selectedRows(), (std::vector<long>{2, 3}));
    f.index->deleteRecordCmd();
    // Rows 2 and 3 of four are gone, so the old position no longer exists and the selection falls
    // back to row 1, the new last one.
    EXPECT_EQ(f.index->selectedRows(), std::vector<long>{1});
    // selectedIDs gives bare ids while shownIDs keeps the @ signs, so they are added before the
    // two are compared.
    EXPECT_EQ("@" + f.selectedIDs().at(0) + "@", shown[1]);
}

TEST(DeleteRecords, ARecordInTwoAlbumsIsInBothAgainAfterUndo) {
    CommandsFixture f;
    f.openAsking(people({"A", "B"}));
    f.selectIDs({"I1"});
    // Each call with the new-album tag makes another album, so the record ends up in two.
    f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
    f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
    const auto albums = f.lists().albums();
    ASSERT_EQ(albums.size(), 2u);
    // Goes back to the people and selects again, so the command deletes the record itself and does
    // not act on an album.
    f.index->selectRecordType("INDI");
    f.selectIDs({"I1"});
    f.index->deleteRecordCmd();
    EXPECT_EQ(albums[0]->count(), 0u);
    f.doc.undo().undo();
    // The album pointers were taken before the deletion, so undo has to refill these same albums.
    EXPECT_TRUE(albums[0]->contains(f.record("@I1@").get()));
    EXPECT_TRUE(albums[1]->contains(f.record("@I1@").get()));
}

// Deleting many selected records, in families and associated with one
// another, from a sorted list or an album shown: the window reloads its
// table once on the turn after the step, however many records went, and
// Undo and Redo bring back exactly the rows before and after.
TEST(DeleteRecords, ManyRowsGoAndComeBackWithOneReloadForEachStep) {
    for (const bool album : {false, true}) {
        SCOPED_TRACE(album ? "an album shown" : "the people shown");
        CommandsFixture f;
        std::string records;
        // Twelve families of four make 48 people; family 2 starts at (2 - 1) * 4 + 1 = 5. The
        // first two of each are the partners and the other two the children.
        constexpr int kFamilies = 12;
        for (int family = 1; family <= kFamilies; ++family) {
            const int first = (family - 1) * 4 + 1;
            for (int k = 0; k < 4; ++k) {
                const int person = first + k;
                // The number in the name falls as the id rises, Given99 for the first person down
                // to Given52 for the last, so an order by name runs against the order of the
                // records. All numbers have two digits, so comparing them as text works.
                records += "0 @I" + std::to_string(person) + "@ INDI\n1 NAME Given" + std::to_string(100 - person) +
                           " /Kin/\n" + (k < 2 ? "1 FAMS @F" : "1 FAMC @F") + std::to_string(family) + "@\n";
                // Each person is associated with the one before, across family borders too, so
                // deleting one also touches records that stay.
                if (person > 1) records += "1 ASSO @I" + std::to_string(person - 1) + "@\n";
            }
            records += "0 @F" + std::to_string(family) + "@ FAM\n1 HUSB @I" + std::to_string(first) + "@\n1 WIFE @I" +
                       std::to_string(first + 1) + "@\n1 CHIL @I" + std::to_string(first + 2) + "@\n1 CHIL @I" +
                       std::to_string(first + 3) + "@\n";
        }
        f.openAsking(records);
        std::vector<std::string> everyone;
        for (int person = 1; person <= kFamilies * 4; ++person) everyone.push_back("I" + std::to_string(person));
        if (album) {
            f.selectIDs(everyone);
            f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
            // Filling an album does not show it, so it is selected here to make the deletion start
            // from the album's rows.
            f.index->selectRecordType(f.lists().albums().front()->recordType());
        }
        std::vector<std::string> deleted;
        // Every fifth person stays: 9 of the 48 remain and 39 are deleted, spread over the list in
        // runs of four.
        for (int person = 1; person <= kFamilies * 4; ++person)
            if (person % 5 != 0) deleted.push_back("I" + std::to_string(person));
        // Lets reloads still waiting from the setup happen now, so that they are not counted
        // against the deletion.
        f.dispatcher.drain();
        const auto before = f.shownIDs();
        f.selectIDs(deleted);
        const int reloads = f.asking.recordReloads;
        f.index->deleteRecordCmd();
        f.dispatcher.drain();
        // The bound does not grow with the 39 records; one reload for each of them would exceed it
        // at once.
        EXPECT_LE(f.asking.recordReloads - reloads, 2);
        const auto after = f.shownIDs();
        EXPECT_EQ(after.size(), before.size() - deleted.size());
        EXPECT_EQ(f.index->selectedRows().size(), 1u) << "a row near the deleted ones is selected";
        for (const auto& id : deleted) EXPECT_FALSE(f.record("@" + id + "@"));

        f.doc.undo().undo();
        f.dispatcher.drain();
        EXPECT_EQ(f.shownIDs(), before);
        // The rows alone would not show this: both children of the first family were deleted, and
        // undo must put them back in their old order, with @I3@ before @I4@.
        EXPECT_EQ(f.record("@F1@")->firstChildWithTag("CHIL")->contents(), "@I3@");
        f.doc.undo().redo();
        f.dispatcher.drain();
        EXPECT_EQ(f.shownIDs(), after);
        // A second undo checks that the redo recorded enough to be taken back in its turn.
        f.doc.undo().undo();
        f.dispatcher.drain();
        EXPECT_EQ(f.shownIDs(), before) << "again after a redo";
    }
}

TEST(Albums, RemovingFromTheShownAlbumNamesTheUndoByCount) {
    struct Case {
        std::vector<std::string> removed;
        const char* name;
    };
    for (const Case& c : {Case{{"I1"}, "Remove Record from Album"}, Case{{"I1", "I2"}, "Remove Records from Album"}}) {
        CommandsFixture f;
        f.openAsking(people({"A", "B", "C"}));
        f.selectIDs({"I1", "I2", "I3"});
        f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
        const auto album = f.lists().albums().front();
        // The remove command works on the shown list, so the album has to be on display and its
        // rows selected.
        f.index->selectRecordType(album->recordType());
        f.selectIDs(c.removed);
        f.index->remove();
        // Three were put in, so removing one leaves 2 and removing two leaves 1.
        EXPECT_EQ(album->count(), 3 - c.removed.size()) << c.name;
        EXPECT_EQ(f.doc.undo().undoActionName(), c.name);
        EXPECT_EQ(f.index->selectedRows().size(), 1u) << "a row near the removed ones is selected";
    }
}

TEST(Albums, FillingANewAlbumFromTheMenuKeepsTheShownListAndIsOneStep) {
    CommandsFixture f;
    f.openAsking(people({"A", "B"}));
    // Remembered because filling a new album from the menu must not move the user to it, unlike
    // Add Album further down.
    const long row = f.index->selectedListRow();
    f.selectIDs({"I1", "I2"});
    f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
    EXPECT_EQ(f.index->selectedListRow(), row);
    EXPECT_EQ(f.index->currentType(), "INDI");
    // The flag is static, shared by all index controllers. If it stayed on after the filling, a
    // later Add Album would not be shown, which is what the check after createAlbum covers.
    EXPECT_FALSE(IndexController::suppressAlbumSelection());
    ASSERT_EQ(f.lists().albums().size(), 1u);
    EXPECT_EQ(f.lists().albums().front()->count(), 2u);
    EXPECT_EQ(f.doc.undo().undoActionName(), "Move Records to an Album");
    f.doc.undo().undo();
    // One undo takes away both the records and the album itself.
    EXPECT_TRUE(f.lists().albums().empty());
    // A later Add Album is shown again.
    f.index->createAlbum();
    EXPECT_TRUE(f.index->isDisplayingAnAlbum());
    // An existing album by its tag.
    f.index->selectRecordType("INDI");
    f.selectIDs({"I2"});
    // The first-album tag now means the album just created, which is empty, so adding one record
    // gives a count of 1.
    f.index->populateAlbum(AlbumsMenu::kFirstAlbumTag);
    EXPECT_EQ(f.lists().albums().front()->count(), 1u);
}

TEST(Albums, TheAlbumsMenuKeepsItsFixedItemsAndTagsEachAlbum) {
    CommandsFixture f;
    f.openAsking(people({"A"}));
    f.index->createAlbumNamed(std::string("Trips"));
    f.index->createAlbumNamed(std::string("Letters"));
    // The 2 is the number of fixed items kept from the front. "old" lies beyond them and is
    // replaced, and the albums are tagged upwards from 4510 in list order.
    const auto items = AlbumsMenu::loadAlbumsMenu({{"Save", 0}, {"New Album", 4501}, {"old", 4510}}, 2, f.lists());
    EXPECT_EQ(items, (std::vector<AlbumMenuItem>{{"Save", 0}, {"New Album", 4501}, {"Trips", 4510}, {"Letters", 4511}}));
    EXPECT_EQ(AlbumsMenu::albumForDocument(f.lists(), 4511)->name(), "Letters");
    // With two albums the tags end at 4511, so 4512 finds none. 4501 belongs to the New Album
    // item, below the album tags, and finds none either.
    EXPECT_FALSE(AlbumsMenu::albumForDocument(f.lists(), 4512));
    EXPECT_FALSE(AlbumsMenu::albumForDocument(f.lists(), 4501));
}

// Ada has one source and two pictures, while Bea has no links and nothing names her, so the same
// data serves both a filled picker and an empty one.
const char* kLinked =
    "0 @I1@ INDI\n1 NAME Ada\n1 SOUR @S1@\n1 OBJE @O1@\n1 OBJE @O2@\n"
    "0 @I2@ INDI\n1 NAME Bea\n"
    "0 @S1@ SOUR\n1 TITL Parish book\n"
    "0 @O1@ OBJE\n1 FILE a.jpg\n"
    "0 @O2@ OBJE\n1 FILE b.jpg\n";

TEST(Pickers, OfferTheLinkedRecordsWithTheirMessageAndBeepWhenThereAreNone) {
    CommandsFixture f;
    f.openAsking(kLinked);
    f.selectIDs({"I1"});
    ASSERT_TRUE(f.index->doSourcesCmd());
    ASSERT_TRUE(f.asking.picked);
    EXPECT_EQ(f.asking.picked->count(), 1u);
    EXPECT_EQ(f.asking.pickerOptions.get("message")->toString(), "View Sources for Ada");
    EXPECT_EQ(f.asking.pickerOptions.get("mustSelect")->toString(), "YES");
    ASSERT_TRUE(f.index->doMultimediaCmd());
    EXPECT_EQ(f.asking.picked->count(), 2u);
    EXPECT_EQ(f.asking.pickerOptions.get("newrecord")->toString(), "Set No Portrait");

    f.selectIDs({"I2"});
    // The beeps are compared with the count before the call, so earlier ones do not matter.
    const int beeps = f.asking.beeps;
    EXPECT_FALSE(f.index->doReferencedByCmd()) << "nothing cites Bea";
    EXPECT_EQ(f.asking.beeps, beeps + 1);
    // The reference is set up by hand, with registration off so that this preparation does not
    // become an undo step of the document.
    f.doc.undo().disableUndoRegistration();
    f.record("@S1@")->attachCrossRefTo("@I1@");
    f.doc.undo().enableUndoRegistration();
    f.index->selectRecordType("SOUR");
    f.selectIDs({"S1"});
    ASSERT_TRUE(f.index->doReferencedByCmd());
    EXPECT_EQ(f.asking.picked->order().front()->grecordID(), "@I1@");
}

TEST(Pickers, APickerWithNothingLeftSaysSo) {
    CommandsFixture f;
    f.openAsking(kLinked);
    // The same unknown id, with and without its @ signs. Neither leads to a record, so the call
    // answers false and shows an alert in place of an empty picker.
    EXPECT_FALSE(f.index->selectFromArray(Array{Value("@X9@"), Value("X9")}, Dictionary{}));
    ASSERT_EQ(f.asking.alerts.size(), 1u);
    EXPECT_EQ(f.asking.alerts[0].message, "The requested record could not be opened");
    EXPECT_EQ(f.asking.alerts[0].information,
              "No records found, or the possible records were corrupted or have been deleted");
}

TEST(Pickers, SetNoPortraitNamesItsUndoOnlyWhenSomethingChanged) {
    CommandsFixture f;
    f.openAsking(kLinked);
    f.selectIDs({"I1"});
    ASSERT_TRUE(f.index->doMultimediaCmd());
    // No record together with the picker's own options stands for the "Set No Portrait" choice.
    f.asking.answer(nullptr, f.asking.pickerOptions);
    EXPECT_EQ(f.doc.undo().undoActionName(), "Set No Portrait");
    const auto steps = f.doc.undo().undoCount();
    // The second answer finds the portrait already off. A step recorded for it would give the user
    // an Undo that does nothing.
    f.asking.answer(nullptr, f.asking.pickerOptions);
    EXPECT_EQ(f.doc.undo().undoCount(), steps) << "nothing changed, nothing to undo";

    // A copy of the options with the click added, so the chosen record becomes the portrait. @O2@
    // is the second picture in Ada's record, which tells a real choice from simply taking the
    // first.
    Dictionary action = f.asking.pickerOptions;
    action.set("RecordActionClick", "YES");
    f.asking.answer(f.record("@O2@"), action);
    EXPECT_EQ(f.doc.undo().undoActionName(), "Change Portrait");
    EXPECT_EQ(f.record("@I1@")->portraitImage(), f.record("@O2@"));
}

TEST(ExportIndexData, WritesTheHeadingTheTitlesAndOneLinePerShownRecord) {
    CommandsFixture f;
    f.openAsking(people({"Ada", "Bea"}));
    const std::string text = f.index->exportIndexColumns(*f.index->currentList());
    // rfind with position 0 can match only at the start, so this tests a prefix. An unsaved
    // document has no dates, hence n/a in both lines.
    EXPECT_EQ(text.rfind("File: unsaved document\nCreated: n/a\nModified: n/a\n", 0), 0u) << text;
    EXPECT_NE(text.find("Number: 2\n\n"), std::string::npos);
    const auto lines = std::count(text.begin(), text.end(), '\n');
    // Nine line ends: the three heading lines checked above, three more that include the number
    // and the blank line after it, one for the titles and one for each of the two records.
    EXPECT_EQ(lines, 3 + 3 + 1 + 2) << text;
    EXPECT_NE(text.find("Ada"), std::string::npos);
}

}  // namespace
}  // namespace kl
