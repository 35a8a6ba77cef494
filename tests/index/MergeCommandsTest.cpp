// The index window's merge commands without widgets: two records into one
// as one undo step, the refusals, the picker offered for one record, and
// the merge of records sharing a UUID on its worker.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "document/StoreTestSupport.h"
#include "foundation/ByteSink.h"
#include "foundation/UndoManager.h"
#include "document/MergeController.h"
#include "index/AlbumsMenu.h"
#include "index/DocumentWindows.h"
#include "index/IndexScriptHost.h"
#include "index/IndexTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "model/MergeCleanup.h"
#include "index/UUIDMerge.h"
#include "model/ModelNotifications.h"

namespace kl {
namespace {

using test::AskingView;
using test::CommandsFixture;

// The IDs come in the list's own order and with their at signs, so a comparison with a literal
// list checks the positions as well as the members.
std::vector<std::string> idsOf(const RecordsList& list) {
    std::vector<std::string> ids;
    for (const auto& r : list.order()) ids.push_back(r->grecordID());
    return ids;
}

// Each record brings one line the other lacks (OCCU and RELI) and a family of its own, so the
// checks can tell whether lines and links from both sides arrived on the kept record.
TEST(MergeTwoRecords, TheSecondMergesIntoTheFirstAsOneUndoStep) {
    CommandsFixture f;
    f.openAsking("0 @I1@ INDI\n1 NAME Ann /Lee/\n1 OCCU Baker\n1 FAMS @F1@\n"
                 "0 @I2@ INDI\n1 NAME Ann /Lee/\n1 RELI None\n1 FAMS @F2@\n"
                 "0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 HUSB @I2@\n");
    f.selectIDs({"I1", "I2"});
    ASSERT_EQ(f.index->selectedRecords().size(), 2u);
    // The default keeps the original: the older ID, whichever row it is on.
    const RecordPtr kept = f.record("@I1@");
    const std::string goneID = "@I2@";
    // The new album is made from the record about to go. It holds @I2@ alone before the merge, so
    // finding the kept record in it afterwards shows that the membership was handed over and not
    // there from the start.
    f.selectIDs({goneID});
    f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
    const auto album = f.lists().albums().front();
    // The selection is made in the list being shown, so the people's list is brought back after
    // the album was made.
    f.index->selectRecordType("INDI");
    f.selectIDs({"I1", "I2"});
    // No answer was queued, so the view returns 0, the first button, which here is "Keep @I1@".
    f.index->mergeTwoRecords();

    EXPECT_FALSE(f.record(goneID));
    EXPECT_TRUE(kept->firstChildWithTag("OCCU"));
    EXPECT_TRUE(kept->firstChildWithTag("RELI"));
    for (const char* family : {"@F1@", "@F2@"})
        EXPECT_EQ(f.record(family)->firstChildWithTag("HUSB")->contents(), kept->grecordID()) << family;
    EXPECT_TRUE(album->contains(kept.get()));
    EXPECT_EQ(f.doc.undo().undoActionName(), "Merge Two Records");
    // Before merging, the user was told which record stays.
    ASSERT_EQ(f.asking.alerts.size(), 1u);
    EXPECT_EQ(f.asking.alerts[0].message,
              "Merge Lee, Ann (" + goneID + ") into Lee, Ann (" + kept->grecordID() + ")?");
    EXPECT_EQ(f.asking.alerts[0].buttons,
              (std::vector<std::string>{"Keep " + kept->grecordID(), "Keep " + goneID, "Cancel"}));

    // Text and record count are taken after the merge and before Undo, so that Redo is measured
    // against what the merge itself produced.
    const std::string mergedText = kept->gedcomString();
    const std::size_t records = f.lists().numberOfRecords();
    f.doc.undo().undo();
    ASSERT_TRUE(f.record(goneID));
    EXPECT_EQ(f.record("@F1@")->firstChildWithTag("HUSB")->contents(), "@I1@");
    EXPECT_EQ(f.record("@F2@")->firstChildWithTag("HUSB")->contents(), "@I2@");
    // Undo has to take the album change back too, as it belongs to the same step as the merged
    // lines and the redirected HUSB links.
    EXPECT_FALSE(album->contains(kept.get()));

    f.doc.undo().redo();
    EXPECT_FALSE(f.record(goneID));
    EXPECT_EQ(f.lists().numberOfRecords(), records);
    EXPECT_EQ(kept->gedcomString(), mergedText);
    for (const char* family : {"@F1@", "@F2@"})
        EXPECT_EQ(f.record(family)->firstChildWithTag("HUSB")->contents(), kept->grecordID()) << family;
    // The list holds exactly one ID: Redo neither adds the kept record a second time nor leaves
    // the merged one in the album.
    EXPECT_EQ(idsOf(*album), (std::vector<std::string>{kept->grecordID()}));
}

// The question's second button keeps the other record, its ID and UUID;
// Cancel merges nothing.
TEST(MergeTwoRecords, TheUserChoosesWhichRecordStays) {
    // The answers are button positions: 0 keeps @I1@, 1 keeps @I2@ and 2 is Cancel.
    for (int answer : {0, 1, 2}) {
        SCOPED_TRACE(answer);
        CommandsFixture f;
        // The UUIDs end in the ID of their record and each record has one line of its own, so the
        // result shows whose identity survived and whether the other's lines came along.
        f.openAsking("0 @I1@ INDI\n1 NAME Ann /Lee/\n1 _KLID uuid-I1\n1 RELI None\n"
                     "0 @I2@ INDI\n1 NAME Ann/Lee/\n1 _KLID uuid-I2\n1 OCCU Baker\n");
        f.selectIDs({"I1", "I2"});
        const auto selected = f.index->selectedRecords();
        ASSERT_EQ(selected.size(), 2u) << "names alike but for the blank before the slash";
        // The first button keeps the original, the older ID.
        const RecordPtr kept = f.record(answer == 0 ? "@I1@" : "@I2@");
        // Both pointers are fetched before the merge, because afterwards the merged record can no
        // longer be looked up by its ID. For Cancel the two are not used, as that case leaves the
        // loop body early.
        const RecordPtr gone = f.record(answer == 0 ? "@I2@" : "@I1@");
        f.asking.answers = {answer};
        f.index->mergeTwoRecords();
        if (answer == 2) {
            EXPECT_TRUE(f.record("@I1@") && f.record("@I2@"));
            continue;
        }
        const std::string keptID = kept->grecordID();
        EXPECT_FALSE(f.record(gone->grecordID()));
        // Pointers are compared here: the kept record must be the same object as before, not a new
        // one under the old ID, since windows and lists may be holding it.
        ASSERT_EQ(f.record(keptID), kept);
        // Taking two characters from position 1 turns "@I1@" into "I1", so the expected value is
        // "uuid-I1". That works because the IDs in this test have a single digit.
        EXPECT_EQ(kept->recordUUID(), "uuid-" + keptID.substr(1, 2));
        EXPECT_TRUE(kept->firstChildWithTag("OCCU") && kept->firstChildWithTag("RELI"));
        EXPECT_EQ(kept->findAllChildren("NAME").size(), 1u) << "one name, however its blanks were typed";
        EXPECT_EQ(f.selectedIDs(), std::vector<std::string>{keptID.substr(1, 2)})
            << "the selection stays with the kept record";
    }
}

// The text is collected in a StringSink instead of a file. A save also stamps the header, so a
// test that compares record texts later has to save once before it takes its first snapshot.
std::string savedText(CommandsFixture& f) {
    StringSink saved;
    EXPECT_TRUE(f.doc.gedcomModel().writeToGedpkgFile(saved, 0, "/x/Tree.gedpkg"));
    return saved.bytes();
}

// Every line of the database, its saved text and its GEDCOM export that
// names the ID.
std::vector<std::string> placesNaming(CommandsFixture& f, const std::string& id) {
    // The ID is looked for with both at signs, so "@I1@" is not found within "@I10@". In the saved
    // and exported texts a record's own level-0 line counts as well, so the result is empty only
    // when the record itself is gone too.
    std::vector<std::string> found;
    for (const auto& record : f.lists().collectRecords(std::nullopt))
        record->walkHeld([&](const StructureRef& line) {
            // In memory the whole value must equal the ID. An ID inside a longer text, such as a
            // link in a note, is caught by the searches of the saved and exported texts below.
            if (line->contents() == id) found.push_back("database: " + record->grecordID() + " " + line->gtag());
            return GEDCOMObject::WalkStep::Continue;
        });
    const std::string saved = savedText(f);
    const std::string exported = f.doc.gedcomModel().getGEDCOMStringForExport(0, nullptr, "/x/Tree.ged");
    for (const auto& [where, text] : {std::pair<std::string, std::string>{"saved", saved},
                                      std::pair<std::string, std::string>{"exported", exported}})
        if (text.find(id) != std::string::npos) found.push_back(where);
    return found;
}

// Two snapshots are equal only if the same IDs exist and each record's text matches to the
// character. Being keyed by ID, they say nothing about the order of records in their lists.
std::map<std::string, std::string> recordTexts(CommandsFixture& f) {
    std::map<std::string, std::string> texts;
    for (const auto& record : f.lists().collectRecords(std::nullopt))
        texts[record->grecordID()] = record->gedcomString();
    return texts;
}

// The type names the list to show before selecting, since the two IDs can only be selected where
// they are listed. Both IDs are written with their at signs.
struct UndoneMergeCase {
    const char* kind;
    const char* type;
    const char* records;
    const char* kept;
    const char* merged;  // merged into the kept one, then brought back and deleted
};

// A record whose merge was undone is the record it was before the merge: a
// later deletion takes every link to it with it, also after a redo and a
// second undo, as the deletion of a record never merged does.
TEST(MergeTwoRecords, AnUndoneMergeLeavesNoLinkToTheRecordDeletedAfter) {
    // In each case other records name the one merged away. For the people, @I2@ is named by an
    // ASSO, an ALIA, a WIFE and a CHIL line; for the families, @F2@ by two FAMS lines and a FAMC
    // line; the source and the notes by citations, one of them below a BIRT.
    const UndoneMergeCase cases[] = {
        {"people", "INDI",
         "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 BIRT\n2 DATE 1800\n"
         "0 @I2@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 BIRT\n2 DATE 1801\n1 FAMS @F1@\n1 FAMC @F2@\n"
         "0 @I3@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n1 ASSO @I2@\n2 RELA Friend\n"
         "0 @I4@ INDI\n1 NAME Cas /Arnsby/\n1 FAMS @F2@\n1 ALIA @I2@\n"
         "0 @F1@ FAM\n1 HUSB @I3@\n1 WIFE @I2@\n0 @F2@ FAM\n1 HUSB @I4@\n1 CHIL @I2@\n",
         "@I1@", "@I2@"},
        {"families", "FAM",
         "0 @I1@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
         "0 @I2@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F1@\n1 FAMS @F2@\n"
         "0 @I3@ INDI\n1 NAME Cas /Belcourt/\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Dot /Belcourt/\n1 FAMC @F2@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
         "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I4@\n1 ASSO @I3@\n",
         "@F1@", "@F2@"},
        {"sources", "SOUR",
         "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SOUR @S1@\n0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 BIRT\n2 SOUR @S2@\n"
         "0 @S1@ SOUR\n1 TITL Parish book\n0 @S2@ SOUR\n1 TITL Parish book\n",
         "@S1@", "@S2@"},
        {"notes", "NOTE",
         "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 NOTE @N1@\n0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 NOTE @N2@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 NOTE @N2@\n"
         "0 @N1@ NOTE Born in the old house\n0 @N2@ NOTE Born in the old house\n",
         "@N1@", "@N2@"},
    };
    for (const UndoneMergeCase& c : cases)
        for (bool redoneAndUndoneAgain : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (redoneAndUndoneAgain ? ", redone and undone again" : ""));
            // A new document for each round keeps the undo history down to the steps of that
            // round, so one undo() is known to mean the merge.
            CommandsFixture f;
            f.openAsking(c.records);
            {
                // Tidied as a file opened is, which gives the cited records
                // their back links; the header's home record names the
                // merged record too.
                const UndoManager::Quiet quiet(&f.doc.undo());
                // The tidying and the header line happen while undo is quiet, so the undo() below
                // takes back the merge and not this preparation. The inner block ends the quiet
                // before the merge, which must be recorded.
                f.lists().simplifyGEDCOM(3);
                f.doc.gedcomModel().header()->attachLink(*f.record(c.merged), "_HME");
            }
            // Saving and exporting stamp the header: stamped before, it stays.
            ASSERT_FALSE(placesNaming(f, c.merged).empty());
            // The snapshot comes after the first call of placesNaming, because that call saves.
            // Taken earlier, it would differ from the later texts by the header's stamp alone.
            const auto before = recordTexts(f);
            f.index->selectRecordType(c.type);
            f.selectIDs({c.kept, c.merged});
            f.asking.answers = {0};
            f.index->mergeTwoRecords();
            ASSERT_FALSE(f.record(c.merged)) << "merged";
            // The merge must first have moved every link away from the merged record. Otherwise a
            // link found after the deletion below could be one the merge had missed, not one that
            // Undo brought back.
            ASSERT_EQ(placesNaming(f, c.merged), std::vector<std::string>{});
            f.doc.undo().undo();
            if (redoneAndUndoneAgain) {
                // Redo and the second Undo run the recorded changes again in both directions.
                // Whatever the model remembers about who names whom has to follow them, or the
                // later deletion would miss links.
                f.doc.undo().redo();
                ASSERT_FALSE(f.record(c.merged));
                f.doc.undo().undo();
            }
            ASSERT_TRUE(f.record(c.merged));
            // Equal texts alone are not enough for this test. They show that the lines are back,
            // while the deletion below shows that the model can still find them.
            EXPECT_EQ(recordTexts(f), before);

            // The deletion goes straight to the model and not through a window command, so the
            // test opens and closes the undo group itself.
            f.doc.undo().beginUndoGrouping();
            f.doc.gedcomModel().deleteRecord(f.record(c.merged));
            f.doc.undo().endUndoGrouping();
            EXPECT_FALSE(f.record(c.merged));
            // The header's _HME line attached at the start has to go as well, along with the links
            // in the other records.
            EXPECT_EQ(placesNaming(f, c.merged), std::vector<std::string>{});
        }
}

// The selected IDs are written without at signs here. That suits selectIDs, which adds them where
// they are missing, while the album loop below adds them by hand.
struct RefusalCase {
    const char* name;
    const char* records;
    std::vector<std::string> selected;
    bool inAlbum;  // selected in an album holding every record
    const char* alert;
};

TEST(MergeTwoRecords, RefusalsBeepAndSayWhy) {
    // The first two cases select a pair and are refused for what the two are to each other. The
    // last two select one record, refused for its own lock or for want of a partner. In the locked
    // case both names are Ann, so the lock is the one thing in the way.
    const RefusalCase cases[] = {
        {"two types", "0 @I1@ INDI\n1 NAME Ann\n0 @F1@ FAM\n", {"I1", "F1"}, true,
         "The two selected records cannot merge with each other."},
        {"two people", "0 @I1@ INDI\n1 NAME Ann\n0 @I2@ INDI\n1 NAME Bea\n", {"I1", "I2"}, false,
         "The two selected records cannot merge with each other."},
        {"locked", "0 @I1@ INDI\n1 NAME Ann\n1 RESN locked\n0 @I2@ INDI\n1 NAME Ann\n", {"I1"}, false,
         "The selected record is locked and therefore cannot merge with another record."},
        {"nobody alike", "0 @I1@ INDI\n1 NAME Ann\n0 @I2@ INDI\n1 NAME Bea\n", {"I1"}, false,
         "No mergeable and unlocked records were found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsFixture f;
        f.openAsking(c.records);
        if (c.inAlbum) {
            // The people's list is shown at this point, so of I1 and F1 only I1 can be selected,
            // and the new album starts with it. The loop then brings in F1. An album is needed
            // because no list of a single type can show both.
            f.selectIDs(c.selected);
            f.index->populateAlbum(AlbumsMenu::kNewAlbumTag);
            for (const auto& id : c.selected) f.lists().albums().front()->addRecordToAlbum(f.record("@" + id + "@"));
            // An album is shown by its own record type, just as "INDI" shows the people. The
            // selection is then made again in that list.
            f.index->selectRecordType(f.lists().albums().front()->recordType());
        }
        f.selectIDs(c.selected);
        const std::size_t before = f.doc.gedcomModel().recordsIndex().numberOfRecords();
        f.index->mergeTwoRecords();
        EXPECT_EQ(f.asking.beeps, 1);
        // One alert means the refusal came before the question of which record to keep was ever
        // asked.
        ASSERT_EQ(f.asking.alerts.size(), 1u);
        EXPECT_EQ(f.asking.alerts.front().message, c.alert);
        EXPECT_EQ(f.doc.gedcomModel().recordsIndex().numberOfRecords(), before);
        // The view sets this pointer when a picker is run, so null shows that the user was not
        // offered a choice that could lead nowhere.
        EXPECT_FALSE(f.asking.picked);
    }
}

// Each place in the database where a line's sub-lines say the same as a
// sibling's, as "holder tag value".
std::vector<std::string> linesSaidTwice(CommandsFixture& f) {
    // Siblings are compared under each parent, at every depth. The inner index starts after the
    // outer one, so a pair is reported once and no line is compared with itself; three lines alike
    // would give three entries.
    std::vector<std::string> twice;
    for (const auto& record : f.lists().collectRecords(std::nullopt)) {
        auto check = [&](const GEDCOMObject& parent) {
            const auto& children = parent.structures();
            for (std::size_t i = 0; i < children.size(); ++i)
                for (std::size_t j = i + 1; j < children.size(); ++j)
                    if (merge_cleanup::sayTheSame(*children[i], *children[j]))
                        twice.push_back(record->grecordID() + " " + children[i]->gtag() + " " +
                                        std::string(children[i]->contents()));
        };
        // The record's own level-1 lines are compared by this call. The walk after it repeats the
        // check with each held line as the parent, which covers the levels below.
        check(*record);
        record->walkHeld([&](const StructureRef& line) {
            check(*line);
            return GEDCOMObject::WalkStep::Continue;
        });
    }
    return twice;
}

// Every line naming a record ID that no record has, as "holder tag ID".
std::vector<std::string> linesNamingNoRecord(CommandsFixture& f) {
    // The lines are tested against the records that exist now. A value counts as an ID if it
    // starts and ends with an at sign and has something between them; "@@" does not.
    std::vector<std::string> found;
    for (const auto& record : f.lists().collectRecords(std::nullopt))
        record->walkHeld([&](const StructureRef& line) {
            const std::string id(line->contents());
            // A line whose record has an empty ID is reported under "HEAD", so the header can be
            // read in the result like any other holder.
            if (id.size() > 2 && id.front() == '@' && id.back() == '@' && !f.record(id))
                found.push_back((record->grecordID().empty() ? "HEAD" : record->grecordID()) + " " + line->gtag() +
                                " " + id);
            return GEDCOMObject::WalkStep::Continue;
        });
    return found;
}

// The holder's lines naming the ID, as "TAG ID".
std::vector<std::string> linesOf(const RecordPtr& holder, const std::string& id) {
    // The tag is kept with the ID, so a caller sees the kind of each link and how often it occurs:
    // two CHIL lines for one child would give two equal entries.
    std::vector<std::string> found;
    holder->walkHeld([&](const StructureRef& line) {
        if (line->contents() == id) found.push_back(line->gtag() + " " + id);
        return GEDCOMObject::WalkStep::Continue;
    });
    return found;
}

// The holder is the record whose lines are examined after the merge, and need not be one of the
// two merged. An empty list of lines means that it must not name the kept record at all.
struct MovedLinkCase {
    const char* what;
    const char* type;
    const char* records;
    const char* headerSubmitter;  // nullptr: the header names none
    const char* kept;
    const char* merged;
    const char* holder;  // "" for the header
    std::vector<std::string> holderLines;  // its lines naming the kept record after the merge
};

// Whichever side of a link names the record merged away, the line names
// the kept record afterwards, once; the database keeps no line naming the
// record that went, in memory, saved or exported; Undo brings back every
// text as it was and Redo the merged ones.
TEST(MergeTwoRecords, EveryLineNamingTheMergedRecordNamesTheKeptOneOnce) {
    // Three cases share these records and differ in the holder they look at. @F2@ is named by a
    // FAMS of @I1@, a FAMC of @I2@ and an ASSO of @I3@, yet itself names only @I1@. A merge that
    // followed just the lines of @F2@ would miss the other two.
    const char* twoFamilies = "0 @I1@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
                              "0 @I2@ INDI\n1 NAME Cas /Belcourt/\n1 SEX M\n1 FAMC @F2@\n"
                              "0 @I3@ INDI\n1 NAME Dot /Dale/\n1 SEX F\n1 ASSO @F2@\n"
                              "0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 HUSB @I1@\n";
    // Many of these links are written on one side only, so the merge cannot rely on the merged
    // record to tell who names it. For the twins, CHIL @I1@ and CHIL @I2@ would both read CHIL
    // @I1@ once redirected, and one must go. In the association case the lines would make the kept
    // record name itself, so none is left.
    const MovedLinkCase cases[] = {
        {"a child whose own record names no family", "INDI",
         "0 @I1@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n0 @I2@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n"
         "0 @I3@ INDI\n1 NAME Ben /Ashby/\n1 SEX M\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I3@\n1 CHIL @I2@\n",
         nullptr, "@I1@", "@I2@", "@F1@", {"CHIL @I1@"}},
        {"twins whose family names both", "INDI",
         "0 @I1@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n"
         "1 FAMC @F1@\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n",
         nullptr, "@I1@", "@I2@", "@F1@", {"CHIL @I1@"}},
        {"twins whose pedigrees differ", "INDI",
         "0 @I1@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n1 FAMC @F1@\n2 PEDI adopted\n0 @I2@ INDI\n1 NAME Cas /Ashby/\n"
         "1 SEX M\n1 FAMC @F1@\n2 PEDI foster\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n",
         nullptr, "@I1@", "@I2@", "@F1@", {"CHIL @I1@"}},
        {"a child whose own line names his parents' family as a spouse's", "INDI",
         "0 @I1@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Cas /Ashby/\n1 SEX M\n"
         "1 FAMC @F1@\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n",
         nullptr, "@I1@", "@I2@", "@F1@", {"CHIL @I1@"}},
        {"a husband whose own record names no family", "INDI",
         "0 @I1@ INDI\n1 NAME Ben /Ashby/\n1 SEX M\n0 @I2@ INDI\n1 NAME Ben /Ashby/\n1 SEX M\n"
         "0 @I3@ INDI\n1 NAME Ann /Harl/\n1 SEX F\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n",
         nullptr, "@I1@", "@I2@", "@F1@", {"HUSB @I1@"}},
        {"a child's family, which names no child", "FAM", twoFamilies, nullptr, "@F1@", "@F2@", "@I2@",
         {"FAMC @F1@"}},
        {"the husband of both families", "FAM", twoFamilies, nullptr, "@F1@", "@F2@", "@I1@", {"FAMS @F1@"}},
        {"a family dropped on a person", "FAM", twoFamilies, nullptr, "@F1@", "@F2@", "@I3@", {"ASSO @F1@"}},
        {"an association of the two", "INDI",
         "0 @I1@ INDI\n1 NAME Cas /Ashby/\n1 ASSO @I2@\n2 RELA Twin\n0 @I2@ INDI\n1 NAME Cas /Ashby/\n1 ALIA @I1@\n",
         nullptr, "@I1@", "@I2@", "@I1@", {}},
        {"the header's submitter", "SUBM", "0 @U1@ SUBM\n1 NAME Ada Arnsby\n0 @U2@ SUBM\n1 NAME Ada Arnsby\n",
         "@U2@", "@U1@", "@U2@", "", {"SUBM @U1@"}},
    };
    for (const MovedLinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        CommandsFixture f;
        f.openAsking(c.records);
        if (c.headerSubmitter) {
            const UndoManager::Quiet quiet(&f.doc.undo());
            // The fixture writes the header on its own when it reads the records, so a submitter
            // cannot come with the case's text and is attached here, outside the undo history.
            f.doc.gedcomModel().header()->attachLink(*f.record(c.headerSubmitter), "SUBM");
        }
        (void)savedText(f);  // a save stamps the header, outside the undo history
        const auto before = recordTexts(f);
        f.index->selectRecordType(c.type);
        f.selectIDs({c.kept, c.merged});
        // Button 0 keeps the older ID. In the submitter case that is @U1@, although the header
        // names @U2@, so the header's line is the one that has to change.
        f.asking.answers = {0};
        f.index->mergeTwoRecords();
        ASSERT_FALSE(f.record(c.merged)) << "merged";
        // The empty string stands for the header, which has no ID to look up.
        const RecordPtr holder = *c.holder ? f.record(c.holder) : f.doc.gedcomModel().header();
        EXPECT_EQ(linesOf(holder, c.kept), c.holderLines);
        // This covers the whole database, not just the holder, so a line doubled in some other
        // record fails the case as well.
        EXPECT_EQ(linesSaidTwice(f), std::vector<std::string>{});
        // Taken before Undo, as the state that Redo must reach again to the character.
        const auto merged = recordTexts(f);

        f.doc.undo().undo();
        EXPECT_EQ(recordTexts(f), before);
        f.doc.undo().redo();
        EXPECT_EQ(recordTexts(f), merged);
        // Asked after Redo, so the redone merge is held to the same rule as the first one: no line
        // in memory and no place in the saved or exported text has the old ID.
        EXPECT_EQ(placesNaming(f, c.merged), std::vector<std::string>{});
    }
}

// The search goes on one character after each hit, so overlapping occurrences would be counted
// too. The pieces used here end in a line break, which keeps "1 BIRT" from matching a line that
// continues with a value.
std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// The blocks prove that something was kept, and the counted line proves that it was not kept too
// often. A block alone would still be found if a second, poorer copy of the link stood beside it.
struct KeptSayingCase {
    const char* what;
    const char* type;
    const char* records;
    const char* kept;
    const char* merged;
    const char* holder;
    std::vector<std::string> blocks;  // each stands in the holder's text after the merge
    std::string line;                 // a line the holder then holds `times` times
    std::size_t times;
};

// A merge keeps all either record said, and all every record naming them
// said under its links: two lines are one only when they say the same
// (dates as written); a line saying more completes the other; two that say
// different things of one kind (two pedigrees) both stay. Through the
// user's door and a client's alike, with Undo giving back the exact text.
TEST(MergeTwoRecords, WhatEitherRecordOrItsCitersSaidUnderALinkIsKept) {
    // Whether a link line ends up once or twice depends on what stands below it. PEDI birth
    // against PEDI adopted leaves two FAMC lines. A bare FAMC beside one with a citation leaves
    // one, which takes the citation. Two different notes can stand together under one FAMS. The
    // dates 1822 and ABT 1822 are written differently, so both births stay.
    const KeptSayingCase cases[] = {
        {"duplicate children of one family with different pedigrees", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n2 PEDI birth\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
         "1 FAMC @F1@\n2 PEDI adopted\n2 SOUR @S1@\n3 PAGE adoption deed\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n"
         "0 @S1@ SOUR\n1 TITL Court book\n",
         "@I1@", "@I2@", "@I1@",
         {"1 FAMC @F1@\n2 PEDI birth\n", "1 FAMC @F1@\n2 PEDI adopted\n2 SOUR @S1@\n3 PAGE adoption deed\n"},
         "1 FAMC @F1@\n", 2},
        {"a bare family link completed by the duplicate's citation", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
         "1 FAMC @F1@\n2 SOUR @S1@\n3 PAGE 3\n3 QUAY 2\n0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n0 @S1@ SOUR\n",
         "@I1@", "@I2@", "@I1@", {"1 FAMC @F1@\n2 SOUR @S1@\n3 PAGE 3\n3 QUAY 2\n"}, "1 FAMC @F1@\n", 1},
        {"a spouse link with a note each", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n2 NOTE @N1@\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
         "1 FAMS @F1@\n2 NOTE @N2@\n0 @F1@ FAM\n1 WIFE @I1@\n0 @N1@ NOTE One\n0 @N2@ NOTE Two\n",
         "@I1@", "@I2@", "@I1@", {"1 FAMS @F1@\n2 NOTE @N1@\n2 NOTE @N2@\n"}, "1 FAMS @F1@\n", 1},
        {"a status that differs", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n2 STAT proven\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
         "1 FAMC @F1@\n2 STAT disproven\n0 @F1@ FAM\n1 CHIL @I1@\n",
         "@I1@", "@I2@", "@I1@", {"1 FAMC @F1@\n2 STAT proven\n", "1 FAMC @F1@\n2 STAT disproven\n"},
         "1 FAMC @F1@\n", 2},
        {"the family's relation lines of the duplicate child", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n"
         "0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I2@\n2 _FREL Natural\n2 _MREL Adopted\n",
         "@I1@", "@I2@", "@F1@", {"1 CHIL @I1@\n2 _FREL Natural\n2 _MREL Adopted\n"}, "1 CHIL @I1@\n", 1},
        {"a child's pedigree in the family merged away", "FAM",
         "0 @I1@ INDI\n1 NAME Ben /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n2 NOTE @N2@\n"
         "0 @I3@ INDI\n1 NAME Cas /Lee/\n1 SEX M\n1 FAMC @F1@\n1 FAMC @F2@\n2 PEDI adopted\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n0 @F2@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n0 @N2@ NOTE Second\n",
         "@F1@", "@F2@", "@I3@", {"1 FAMC @F1@\n2 PEDI adopted\n"}, "1 FAMC @F1@\n", 1},
        {"the husband's note in the family merged away", "FAM",
         "0 @I1@ INDI\n1 NAME Ben /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n2 NOTE @N2@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 HUSB @I1@\n2 NOTE @N2@\n0 @N2@ NOTE Second\n",
         "@F1@", "@F2@", "@I1@", {"1 FAMS @F1@\n2 NOTE @N2@\n"}, "1 FAMS @F1@\n", 1},
        {"the family merged away's husband line with a note", "FAM",
         "0 @I1@ INDI\n1 NAME Ben /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 HUSB @I1@\n2 NOTE @N2@\n0 @N2@ NOTE Second\n",
         "@F1@", "@F2@", "@F1@", {"1 HUSB @I1@\n2 NOTE @N2@\n"}, "1 HUSB @I1@\n", 1},
        {"a birth about the year of the kept one", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 BIRT\n2 DATE 1822\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
         "1 BIRT\n2 DATE ABT 1822\n",
         "@I1@", "@I2@", "@I1@", {"1 BIRT\n2 DATE 1822\n", "1 BIRT\n2 DATE ABT 1822\n"}, "1 BIRT\n", 2},
        {"a citation's data dated before", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SOUR @S1@\n2 DATA\n3 DATE 1850\n0 @I2@ INDI\n1 NAME Ann /Lee/\n"
         "1 SOUR @S1@\n2 DATA\n3 DATE BEF 1850\n0 @S1@ SOUR\n",
         "@I1@", "@I2@", "@I1@", {"1 SOUR @S1@\n2 DATA\n3 DATE 1850\n", "1 SOUR @S1@\n2 DATA\n3 DATE BEF 1850\n"},
         "1 SOUR @S1@\n", 2},
        {"a person citing both sources with one page", "SOUR",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SOUR @S1@\n2 PAGE 5\n1 SOUR @S2@\n2 PAGE 5\n"
         "0 @S1@ SOUR\n1 TITL Book\n0 @S2@ SOUR\n1 TITL Book\n",
         "@S1@", "@S2@", "@I1@", {"1 SOUR @S1@\n2 PAGE 5\n"}, "1 SOUR @S1@\n", 1},
        {"an event citing both sources with one page", "SOUR",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n2 SOUR @S1@\n3 PAGE 5\n2 SOUR @S2@\n3 PAGE 5\n"
         "0 @S1@ SOUR\n1 TITL Book\n0 @S2@ SOUR\n1 TITL Book\n",
         "@S1@", "@S2@", "@I1@", {"1 BIRT\n2 SOUR @S1@\n3 PAGE 5\n"}, "2 SOUR @S1@\n", 1},
        {"a source held by both repositories under one call number", "REPO",
         "0 @S1@ SOUR\n1 TITL Book\n1 REPO @R1@\n2 CALN 12\n1 REPO @R2@\n2 CALN 12\n"
         "0 @R1@ REPO\n1 NAME Archive\n0 @R2@ REPO\n1 NAME Archive\n",
         "@R1@", "@R2@", "@S1@", {"1 REPO @R1@\n2 CALN 12\n"}, "1 REPO @R1@\n", 1},
        {"a witness of both duplicates", "INDI",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Ann /Lee/\n"
         "0 @I3@ INDI\n1 NAME Tom /Lee/\n1 ASSO @I1@\n2 RELA Witness\n1 ASSO @I2@\n2 RELA Witness\n",
         "@I1@", "@I2@", "@I3@", {"1 ASSO @I1@\n2 RELA Witness\n"}, "1 ASSO @I1@\n", 1},
    };
    // Every case runs twice, once through the window command with its question and once through
    // the script command, and both must give the same texts.
    for (const bool byClient : {false, true})
        for (const KeptSayingCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (byClient ? ", by a client" : ""));
            CommandsFixture f;
            f.openAsking(c.records);
            // The script host is built over the window's controller and a set of windows whose
            // browsers are doubles, so a scripted merge runs without opening a real window.
            DocumentWindows windows{*f.scratch.defaults};
            windows.setPlatform(test::browserDoublePlatform());
            IndexScriptHost host{*f.index, windows};
            f.doc.gedcomModel().setScriptHost(&host);
            const auto before = recordTexts(f);
            if (byClient) {
                // The record that receives the command is the one kept and the argument is the one
                // merged into it. No question is asked here, so there is no button to answer.
                const ScriptReply reply = f.record(c.kept)->handleScriptCommand(
                    "handleMergeRecordsScriptCommand", {{"otherRecord", Value(f.record(c.merged))}});
                // The message is built only when the expectation fails, and then the error holds a
                // value. The dereference is therefore not reached for a reply without an error.
                EXPECT_FALSE(reply.error) << *reply.error;
            } else {
                f.index->selectRecordType(c.type);
                f.selectIDs({c.kept, c.merged});
                f.asking.answers = {0};
                f.index->mergeTwoRecords();
            }
            ASSERT_FALSE(f.record(c.merged)) << "merged";
            const std::string text = f.record(c.holder)->gedcomString();
            // Each block is searched as one run of text, so its sub-lines must follow each other
            // in this order under the same link, not merely occur somewhere in the record.
            for (const std::string& block : c.blocks) EXPECT_NE(text.find(block), std::string::npos) << block << text;
            // The citation of two sources with one page shows why the count matters: SOUR @S2@
            // becomes SOUR @S1@, both have PAGE 5, and the two lines must then be one.
            EXPECT_EQ(occurrences(text, c.line), c.times) << text;
            EXPECT_EQ(linesSaidTwice(f), std::vector<std::string>{});
            const auto merged = recordTexts(f);
            f.doc.undo().undo();
            EXPECT_EQ(recordTexts(f), before);
            f.doc.undo().redo();
            EXPECT_EQ(recordTexts(f), merged);
            // The model was given the address of a local host. The host goes at the end of this
            // round before the fixture does, so the model must let go of it first.
            f.doc.gedcomModel().setScriptHost(nullptr);
        }
}

// A line of one record naming the other with details of its own (a note,
// a citation) would name the merged record itself and go: the merge is
// refused by every door, saying which line, and nothing changes. A bare
// link, or one saying only the relation, goes with the merge.
TEST(MergeTwoRecords, ALinkBetweenTheTwoWithDetailsOfItsOwnRefusesTheMerge) {
    struct Case {
        const char* what;
        const char* records;
        const char* holder;
        const char* named;
    };
    // The first case has the detailed line on @I1@, which is the record to keep, and the second on
    // @I2@, which would go. Both have a RELA, which alone would not hinder the merge; the citation
    // and the note do.
    const Case cases[] = {
        {"the kept record's association with a citation",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 ASSO @I2@\n2 RELA Twin\n2 SOUR @S1@\n3 PAGE folio 7\n"
         "0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n0 @S1@ SOUR\n1 TITL Midwife diary\n",
         "(@I1@)", "(@I2@)"},
        {"the other's association with a note",
         "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 ASSO @I1@\n2 RELA Twin\n"
         "2 NOTE Midwife's diary names two girls\n",
         "(@I2@)", "(@I1@)"},
    };
    for (const bool byClient : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (byClient ? ", by a client" : ""));
            CommandsFixture f;
            f.openAsking(c.records);
            DocumentWindows windows{*f.scratch.defaults};
            windows.setPlatform(test::browserDoublePlatform());
            IndexScriptHost host{*f.index, windows};
            f.doc.gedcomModel().setScriptHost(&host);
            const auto before = recordTexts(f);
            std::string refusal;
            if (byClient) {
                const ScriptReply reply = f.record("@I1@")->handleScriptCommand(
                    "handleMergeRecordsScriptCommand", {{"otherRecord", Value(f.record("@I2@"))}});
                // A reply without an error gives an empty text, and the searches below then fail,
                // so a merge that went through by mistake is noticed.
                refusal = reply.error.value_or("");
            } else {
                f.index->selectRecordType("INDI");
                f.selectIDs({"@I1@", "@I2@"});
                f.asking.answers = {0};
                f.index->mergeTwoRecords();
                ASSERT_FALSE(f.asking.alerts.empty());
                // The last alert is taken because the question about which record to keep may come
                // before the refusal.
                refusal = f.asking.alerts.back().message;
            }
            // The two searches pin down the direction: the record holding the line must stand
            // before "names" and the other after it. The user needs that to find the line.
            EXPECT_NE(refusal.find(std::string(c.holder) + " names "), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(std::string(c.named) + " in a line with details of its own (ASSO)"),
                      std::string::npos)
                << refusal;
            // The merge has to be refused before any link is moved or as if none had been; the
            // citing line and all other texts are the same as before.
            EXPECT_EQ(recordTexts(f), before);
            f.doc.gedcomModel().setScriptHost(nullptr);
        }
}

// The answer matters in this table because the wording of the refusal depends on which of the two
// records is kept.
struct PlaceCase {
    const char* what;
    const char* type;
    const char* records;
    std::vector<std::string> selected;
    int answer;  // 0 keeps the older record, 1 the other
    const char* refusal;
};

// One person holds one place in a family: a merge that would make someone
// his own father, child or spouse is refused in the family's own words,
// whichever side of the links says so, and changes nothing.
TEST(MergeTwoRecords, APersonIsNeverMadeToHoldTwoPlacesInAFamily) {
    const std::string father = "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE 1800\n1 FAMS @F1@\n"
                               "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n1 FAMS @F1@\n";
    const std::string son = "0 @I3@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT\n2 DATE 1803\n";
    const std::string parents = "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";
    // The place held by the kept record is named first. With the father kept he is the father and
    // cannot become a child; with the son kept, the sentence below starts from the child.
    const char* fatherAsChild = "The individual John Smith is the father in this family and therefore cannot also be a child.";
    const char* childAsParent = "The individual John Smith is a child in this family and therefore cannot also be a parent.";
    // The pieces are joined as plain GEDCOM text, so a line belongs to the record opened last
    // before it. FAMC after the son's piece is the son's, and CHIL after the parents' piece is the
    // family's. Leaving out one or the other gives the one-sided variants below.
    const std::string bothSides = father + son + "1 FAMC @F1@\n" + parents + "1 CHIL @I3@\n";
    const std::string familyOnly = father + son + parents + "1 CHIL @I3@\n";
    const std::string sonOnly = father + son + "1 FAMC @F1@\n" + parents;
    const std::string twoFamilies = father + "1 FAMC @F2@\n" + parents + "0 @F2@ FAM\n1 CHIL @I1@\n";
    // The cases hold bare pointers into the strings above, so those strings have to be named
    // locals that live until the loop is over.
    const PlaceCase cases[] = {
        {"the father kept", "INDI", bothSides.c_str(), {"I1", "I3"}, 0, fatherAsChild},
        {"the son kept", "INDI", bothSides.c_str(), {"I1", "I3"}, 1, childAsParent},
        {"only the family names the son", "INDI", familyOnly.c_str(), {"I1", "I3"}, 0, fatherAsChild},
        {"only the son names the family", "INDI", sonOnly.c_str(), {"I1", "I3"}, 0, fatherAsChild},
        {"his parents' family and his own", "FAM", twoFamilies.c_str(), {"F1", "F2"}, 0, fatherAsChild},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        CommandsFixture f;
        f.openAsking(c.records);
        const auto before = recordTexts(f);
        // Counted after the file was opened and before the command, so any difference later comes
        // from the refused merge.
        const std::size_t steps = f.doc.undo().undoCount();
        f.index->selectRecordType(c.type);
        f.selectIDs(c.selected);
        f.asking.answers = {c.answer};
        f.index->mergeTwoRecords();
        EXPECT_EQ(f.asking.beeps, 1);
        // Unlike the refusals of records that do not match, this one comes after the question,
        // since the conflict depends on the record the user keeps. The second alert finds no
        // queued answer and gets 0.
        ASSERT_EQ(f.asking.alerts.size(), 2u) << "the question, then the refusal";
        EXPECT_EQ(f.asking.alerts[1].message, c.refusal);
        EXPECT_EQ(f.asking.alerts[1].information, "Nothing was merged.");
        EXPECT_EQ(recordTexts(f), before);
        // An unchanged count means that the refusal leaves no empty step, which would make the
        // user's next Undo seem to do nothing.
        EXPECT_EQ(f.doc.undo().undoCount(), steps);
    }
}

// A client's merge and the merge of records sharing a UUID are refused
// alike.
TEST(MergeTwoRecords, AClientsMergeAndAUUIDMergeAreRefusedAlike) {
    // The two Johns share one UUID and are father and child in the same family, so one set of
    // records serves both ways of merging. The refused client merge leaves it untouched for the
    // second.
    const char* records = "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 _KLID u-1\n1 FAMS @F1@\n"
                          "0 @I3@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 _KLID u-1\n1 FAMC @F1@\n"
                          "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n";
    CommandsFixture f;
    f.openAsking(records);
    DocumentWindows windows{*f.scratch.defaults};
    windows.setPlatform(test::browserDoublePlatform());
    IndexScriptHost host{*f.index, windows};
    f.doc.gedcomModel().setScriptHost(&host);
    const auto before = recordTexts(f);
    const ScriptReply reply =
        f.record("@I1@")->handleScriptCommand("handleMergeRecordsScriptCommand", {{"otherRecord", Value(f.record("@I3@"))}});
    EXPECT_EQ(reply.error, std::optional<std::string>(
                               "The individual John Smith is the father in this family and therefore cannot also be a "
                               "child."));
    EXPECT_EQ(recordTexts(f), before);

    // The command asks first, and with no queued answer the view presses the first button. The
    // last alert is therefore the report and not the question.
    f.index->mergeDuplicateUUIDs();
    EXPECT_EQ(f.asking.alerts.back().message, "No records with duplicate UUIDs could be merged.");
    // With one pair and one refusal the report counts the pair as left and repeats the family's
    // reason, the same sentence that the client was given above.
    EXPECT_EQ(f.asking.alerts.back().information,
              "1 pair of records with duplicate UUIDs was left unmerged: The individual John Smith is the father in "
              "this family and therefore cannot also be a child.");
    EXPECT_EQ(recordTexts(f), before);
    f.doc.gedcomModel().setScriptHost(nullptr);
}

// With a single record selected there is nothing to merge yet, so the command runs a picker and
// finishes in the callback handed to it. The view only stores that callback, and the test calls it
// later.
TEST(MergeTwoRecords, OneSelectedRecordIsOfferedThoseItMayMergeWith) {
    CommandsFixture f;
    f.openAsking("0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Bea\n0 @I3@ INDI\n1 NAME ann /lee/\n"
                 "1 OCCU Miller\n");
    f.selectIDs({"I1"});
    f.index->mergeTwoRecords();
    ASSERT_TRUE(f.asking.picked);
    // "Ann /Lee/" and "ann /lee/" count as alike in spite of their letters' case, while Bea is
    // left out. The selected record is not offered to itself.
    EXPECT_EQ(idsOf(*f.asking.picked), (std::vector<std::string>{"@I3@"}));
    EXPECT_EQ(f.asking.pickerOptions.get("message")->toString(), "Merge Ann Lee with");
    EXPECT_EQ(f.asking.pickerOptions.get("helpTag")->toInteger(), 7513);
    EXPECT_EQ(f.asking.pickerOptions.get("mustSelect")->toString(), "YES");
    // This plays the user's choice. The record selected first stays and takes the OCCU line of the
    // one picked.
    f.asking.answer(f.record("@I3@"), f.asking.pickerOptions);
    EXPECT_FALSE(f.record("@I3@"));
    EXPECT_EQ(f.record("@I1@")->firstChildWithTag("OCCU")->contents(), "Miller");
}

// ---- records sharing a UUID

struct UUIDFixture : CommandsFixture {
    // The day is fixed because the album of conflicts has it in its name, which would otherwise
    // change from one run to the next.
    test::FixedToday today{2026, 3, 5};
    // Answers must be queued before the call, since the command asks its question at once; without
    // any, the first button is taken. The report can be read as soon as this returns.
    void runMerge(const std::string& records) {
        openAsking(records);
        index->mergeDuplicateUUIDs();
    }
    // The report is the last alert shown. After a cancelled question this would be the question
    // itself, so that test counts the alerts instead.
    const AskingView::Alert& finalAlert() { return asking.alerts.back(); }
};

// Two pairs are people and one is families, and @I5@ has no UUID and must stay as it is. The names
// within each pair differ on purpose, as the UUID alone makes the pair. The Anns stand in
// different families that are themselves a pair, so links on both sides have to be joined.
const char* kThreePairs =
    "0 @I1@ INDI\n1 NAME Ann A\n1 _KLID u-1\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann B\n1 _KLID u-1\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Bea A\n1 _KLID u-2\n0 @I4@ INDI\n1 NAME Bea B\n1 _KLID u-2\n0 @I5@ INDI\n1 NAME Cy\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 _KLID f-1\n0 @F2@ FAM\n1 HUSB @I2@\n1 _KLID f-1\n";

// The merge is one undo step, as the other merges are; the steps before it
// stay.
TEST(MergeDuplicateUUIDs, EachPairKeepsItsLaterRecordAsOneUndoStep) {
    UUIDFixture f;
    f.openAsking(kThreePairs);
    // An empty step goes into the history before the merge. If the merge cleared the history or
    // joined itself to that step, canUndo would be false after one undo.
    f.doc.undo().registerUndo(&f, [] {});
    const auto before = recordTexts(f);
    f.index->mergeDuplicateUUIDs();
    EXPECT_EQ(f.asking.alerts.front().message, "Are you sure you want to merge all records with duplicate UUIDs?");
    EXPECT_EQ(f.finalAlert().message,
              "The merge found 3 record pairs with duplicate UUIDs and merged them. No merging conflicts occurred.");
    // The later record of a pair stays here, the reverse of the two-record merge, whose first
    // button keeps the older ID.
    for (const char* gone : {"@I1@", "@I3@"}) EXPECT_FALSE(f.record(gone)) << gone;
    for (const char* kept : {"@I2@", "@I4@", "@I5@"}) EXPECT_TRUE(f.record(kept)) << kept;
    ASSERT_EQ(f.lists().listForType("FAM")->count(), 1u);
    const auto family = f.lists().listForType("FAM")->order().front();
    // The husband lines start as @I1@ in one family and @I2@ in the other. Merging the people
    // makes both name @I2@, and merging the families must then leave a single line.
    EXPECT_EQ(family->findChildren("HUSB", false).size(), 1u);
    // An album is made for conflicts only, so a merge without any must not leave an empty one
    // behind.
    EXPECT_TRUE(f.lists().albums().empty());
    EXPECT_TRUE(f.doc.isDocumentEdited());
    EXPECT_TRUE(f.index->updateViews());
    EXPECT_EQ(f.doc.undo().undoActionName(), "Merge Duplicate UUIDs");
    const auto merged = recordTexts(f);
    f.doc.undo().undo();
    EXPECT_EQ(recordTexts(f), before);
    EXPECT_TRUE(f.doc.undo().canUndo()) << "the step before the merge";
    f.doc.undo().redo();
    EXPECT_EQ(recordTexts(f), merged);
}

// The command's own use: File > Merge of a copy of the database, then the
// records and their copies merged back into one. Each person holds each
// family link once, the header names the submitter kept, and Undo gives
// back the database as File > Merge left it.
TEST(MergeDuplicateUUIDs, ACopyMergedBackHoldsEachLinkOnceAndTheHeaderNamesTheSubmitterKept) {
    // @F2@ names a child @I9@ that has no record. Such a line exists in real files, and the merge
    // must neither remove it nor bind it to somebody else.
    const char* records = "0 @SM1@ SUBM\n1 NAME Ada Arnsby\n1 _KLID s-1\n"
                          "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F1@\n1 _KLID i-1\n"
                          "0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n1 FAMC @F2@\n1 _KLID i-2\n"
                          "0 @I3@ INDI\n1 NAME Cleo /Belcourt/\n1 SEX F\n1 FAMC @F1@\n2 PEDI adopted\n1 _KLID i-3\n"
                          "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n1 _KLID f-1\n"
                          "0 @F2@ FAM\n1 CHIL @I2@\n1 CHIL @I9@\n1 _KLID f-2\n";
    UUIDFixture f;
    f.openAsking(records);
    {
        const UndoManager::Quiet quiet(&f.doc.undo());
        f.doc.gedcomModel().header()->attachLink(*f.record("@SM1@"), "SUBM");
    }
    GEDCOMDocument copy;
    copy.undo().disableUndoRegistration();
    // The copy is made by exporting the database and reading the text again, so its records have
    // the same UUIDs as their originals, which is what pairs them later.
    copy.gedcomModel().setInputGed(f.doc.gedcomModel().getGEDCOMStringForExport(0, nullptr, ""));
    copy.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    copy.undo().enableUndoRegistration();
    ASSERT_TRUE(f.doc.mergeRecords(MergeAnswer{&copy, 0, std::nullopt, "", {}}));
    // Three people and their three copies: File > Merge adds the records under new IDs and does
    // not join them itself.
    ASSERT_EQ(f.lists().listForType("INDI")->count(), 6u);
    const auto doubled = recordTexts(f);
    // The reported lines read like "@F2@ CHIL @I9@", and the part after the last blank is the
    // missing ID. A set is used because several lines may name the same one.
    auto missingIDs = [&f] {
        std::set<std::string> ids;
        for (const std::string& line : linesNamingNoRecord(f)) ids.insert(line.substr(line.rfind(' ') + 1));
        return ids;
    };
    const auto missingBefore = missingIDs();
    ASSERT_EQ(missingBefore.size(), 2u) << "the child missing from the file, and from its copy";

    f.index->mergeDuplicateUUIDs();
    // The six pairs are one submitter, three people and two families.
    EXPECT_EQ(f.finalAlert().message,
              "The merge found 6 record pairs with duplicate UUIDs and merged them. No merging conflicts occurred.");
    EXPECT_EQ(f.lists().listForType("INDI")->count(), 3u);
    EXPECT_EQ(f.lists().listForType("FAM")->count(), 2u);
    EXPECT_EQ(linesSaidTwice(f), std::vector<std::string>{});
    // What named no record names none still, and nothing else does.
    EXPECT_EQ(missingIDs(), missingBefore);
    const auto submitter = f.doc.gedcomModel().header()->firstChildWithTag("SUBM");
    ASSERT_TRUE(submitter);
    // The header is not merged itself, so its SUBM line has to be moved on when the submitter it
    // names goes.
    EXPECT_TRUE(f.record(std::string(submitter->contents())));
    // Before the cleanup a child's two FAMC lines may name the two copies of one family. Once the
    // families are one, both would name the same record, so at most one may be left.
    for (const auto& person : f.lists().listForType("INDI")->order())
        EXPECT_LE(person->findChildren("FAMC", false).size(), 1u) << person->gedcomString();
    const auto merged = recordTexts(f);

    f.doc.undo().undo();
    EXPECT_EQ(recordTexts(f), doubled);
    f.doc.undo().redo();
    EXPECT_EQ(recordTexts(f), merged);
}

// A database saved twice and each copy edited apart, then File > Merge of
// one into the other and the duplicates merged back: what either copy
// added under a family link stays, and two pedigrees of one link both stay
// and are reported as a conflict, their record gathered in the album.
TEST(MergeDuplicateUUIDs, EditsOfBothCopiesUnderTheirLinksAreKeptAndDifferencesReported) {
    const char* saved = "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n2 PEDI birth\n1 _KLID i-1\n"
                        "0 @I2@ INDI\n1 NAME John /Lee/\n1 SEX M\n1 FAMS @F1@\n1 _KLID i-2\n"
                        "0 @I3@ INDI\n1 NAME Bo /Lee/\n1 SEX M\n1 FAMC @F1@\n1 _KLID i-3\n"
                        "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n1 CHIL @I3@\n1 _KLID f-1\n"
                        "0 @S1@ SOUR\n1 TITL Parish book\n1 _KLID s-1\n";
    // Both expected pieces are written with the IDs of the saved file. The kept records have other
    // IDs, so the pieces are translated before the comparison.
    const char* mine = "1 FAMC @F1@\n2 PEDI birth\n2 SOUR @S1@\n3 PAGE 4\n";
    const char* theirs = "1 FAMS @F1@\n2 SOUR @S1@\n3 PAGE 9\n";
    UUIDFixture f;
    f.openAsking(saved);
    GEDCOMDocument copy;
    copy.undo().disableUndoRegistration();
    copy.gedcomModel().setInputGed(f.doc.gedcomModel().getGEDCOMStringForExport(0, nullptr, ""));
    copy.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    {
        // Each copy edited apart: a citation under Ann's family link here,
        // under John's there, and Bo's pedigree given otherwise in each.
        const UndoManager::Quiet quiet(&f.doc.undo());
        // The citation gets its PAGE line while still detached and then goes in after the link's
        // last sub-line. Under Ann's link it therefore follows PEDI birth, in the order the
        // expected text has.
        auto cite = [](GEDCOMRecord& record, const std::string& tag, const std::string& page) {
            auto line = record.firstChildWithTag(tag);
            auto citation = GEDCOMStructure::make(&record, 2, "SOUR", "@S1@");
            citation->GEDCOMObject::addStructure(GEDCOMStructure::make(&record, 3, "PAGE", page));
            record.addStructure(citation, line.get(), line->lastStructure().get(), false);
        };
        // Bo's link has no sub-lines in the saved file, so the place to insert after is left null
        // and the PEDI becomes its first.
        auto pedigree = [](GEDCOMRecord& record, const std::string& kind) {
            auto line = record.firstChildWithTag("FAMC");
            record.addStructure(GEDCOMStructure::make(&record, 2, "PEDI", kind), line.get(), nullptr, false);
        };
        cite(*f.record("@I1@"), "FAMC", "4");
        pedigree(*f.record("@I3@"), "birth");
        cite(*copy.gedcomModel().recordWithID("@I2@", "INDI"), "FAMS", "9");
        pedigree(*copy.gedcomModel().recordWithID("@I3@", "INDI"), "adopted");
    }
    // Undo registration of the copy stays off until its edits are made, because the quiet above
    // concerns the history of the other document only.
    copy.undo().enableUndoRegistration();
    ASSERT_TRUE(f.doc.mergeRecords(MergeAnswer{&copy, 0, std::nullopt, "", {}}));
    const auto doubled = recordTexts(f);

    f.index->mergeDuplicateUUIDs();
    // Five pairs: three people, one family and one source. Only Bo's two pedigrees exclude each
    // other; the citations merely add to a link that says less.
    EXPECT_EQ(f.finalAlert().message,
              "The merge found 5 record pairs with duplicate UUIDs and merged them. One merged record has unresolved "
              "conflicts.");
    ASSERT_EQ(f.lists().listForType("INDI")->count(), 3u);
    // People are found by name, which is unique again after the merge, since the IDs of the saved
    // file no longer serve.
    std::map<std::string, std::string> byName;
    for (const auto& person : f.lists().listForType("INDI")->order())
        byName[std::string(person->firstChildWithTag("NAME")->contents())] = person->gedcomString();
    // The copies' records stay, under the IDs File > Merge gave them.
    const std::string family = f.lists().listForType("FAM")->order().front()->grecordID();
    const std::string source = f.lists().listForType("SOUR")->order().front()->grecordID();
    // Only the first occurrence of each ID is replaced, which is enough because no expected piece
    // has the same ID twice.
    auto replaced = [&](std::string text) {
        for (const auto& [was, now] : {std::pair{std::string("@F1@"), family}, std::pair{std::string("@S1@"), source}})
            if (const std::size_t at = text.find(was); at != std::string::npos) text.replace(at, was.size(), now);
        return text;
    };
    // Ann's citation was added to the record merged away and John's below to the one kept, so the
    // two checks cover both directions.
    EXPECT_NE(byName["Ann /Lee/"].find(replaced(mine)), std::string::npos) << byName["Ann /Lee/"];
    EXPECT_NE(byName["John /Lee/"].find(replaced(theirs)), std::string::npos) << byName["John /Lee/"];
    const std::string& bo = byName["Bo /Lee/"];
    EXPECT_NE(bo.find(replaced("1 FAMC @F1@\n2 PEDI birth\n")), std::string::npos) << bo;
    EXPECT_NE(bo.find(replaced("1 FAMC @F1@\n2 PEDI adopted\n")), std::string::npos) << bo;
    EXPECT_EQ(linesSaidTwice(f), std::vector<std::string>{});
    // The album is found by the start of its name, as the rest of it varies. If there were
    // several, the last one would be taken.
    std::shared_ptr<RecordsList> conflicts;
    for (const auto& album : f.lists().albums())
        if (album->name().starts_with("Potential Conflicts ")) conflicts = album;
    ASSERT_TRUE(conflicts);
    ASSERT_EQ(conflicts->count(), 1u);
    // The texts are compared to make sure that the gathered record is the merged Bo with both
    // pedigrees.
    EXPECT_EQ(conflicts->order().front()->gedcomString(), bo);

    f.doc.undo().undo();
    EXPECT_EQ(recordTexts(f), doubled);
}

// Two citations of one source with two pages, in both copies of a person,
// each naming its copy's source: the copies merged back cite the kept
// source once for each page, and nothing is reported as a conflict.
TEST(MergeDuplicateUUIDs, CitationsOfPairedSourcesWithTwoPagesAreNoConflict) {
    // By their IDs alone the two Johns cite different sources, four citations in all. The sources
    // are a pair themselves, so @S1@ and @S2@ mean the same one, and the four fall together into
    // two, one for each page.
    UUIDFixture f;
    f.runMerge("0 @I1@ INDI\n1 NAME John /Smith/\n1 SOUR @S1@\n2 PAGE p. 12\n1 SOUR @S1@\n2 PAGE p. 13\n1 _KLID i-1\n"
               "0 @S1@ SOUR\n1 TITL Parish register\n1 _KLID s-1\n"
               "0 @I2@ INDI\n1 NAME John /Smith/\n1 SOUR @S2@\n2 PAGE p. 12\n1 SOUR @S2@\n2 PAGE p. 13\n1 _KLID i-1\n"
               "0 @S2@ SOUR\n1 TITL Parish register\n1 _KLID s-1\n");
    EXPECT_EQ(f.finalAlert().message,
              "The merge found 2 record pairs with duplicate UUIDs and merged them. No merging conflicts occurred.");
    ASSERT_EQ(f.lists().listForType("INDI")->count(), 1u);
    ASSERT_EQ(f.lists().listForType("SOUR")->count(), 1u);
    const std::string john = f.lists().listForType("INDI")->order().front()->gedcomString();
    const std::string source = f.lists().listForType("SOUR")->order().front()->grecordID();
    // Source and page are counted together as one piece. Counting the SOUR line alone would give 2
    // and could not tell a doubled page from two different ones.
    EXPECT_EQ(occurrences(john, "1 SOUR " + source + "\n2 PAGE p. 12\n"), 1u) << john;
    EXPECT_EQ(occurrences(john, "1 SOUR " + source + "\n2 PAGE p. 13\n"), 1u) << john;
    EXPECT_TRUE(f.lists().albums().empty());
}

// Three records with one UUID count as two pairs. The OCCU line of the first has to reach the last
// one even though the record between them goes as well.
TEST(MergeDuplicateUUIDs, ThreeRecordsWithOneUUIDLeaveOne) {
    UUIDFixture f;
    f.runMerge("0 @I1@ INDI\n1 NAME Ann A\n1 _KLID u\n1 OCCU Baker\n0 @I2@ INDI\n1 NAME Ann B\n1 _KLID u\n"
               "0 @I3@ INDI\n1 NAME Ann C\n1 _KLID u\n1 RELI None\n");
    EXPECT_FALSE(f.record("@I1@"));
    EXPECT_FALSE(f.record("@I2@"));
    ASSERT_TRUE(f.record("@I3@"));
    EXPECT_TRUE(f.record("@I3@")->firstChildWithTag("OCCU"));
    EXPECT_TRUE(f.record("@I3@")->firstChildWithTag("RELI"));
    EXPECT_EQ(f.finalAlert().message,
              "The merge found 2 record pairs with duplicate UUIDs and merged them. No merging conflicts occurred.");
}

TEST(MergeDuplicateUUIDs, JoinedTextsAreGatheredInAnAlbum) {
    UUIDFixture f;
    // The first pair has different texts, which are joined and need the user's eye. The second
    // differs only in the case of a letter and is no conflict, so the album holds @N2@ but not
    // @N4@.
    f.runMerge("0 @N1@ NOTE First text\n1 _KLID n\n0 @N2@ NOTE Second text\n1 _KLID n\n"
               "0 @N3@ NOTE Same\n1 _KLID m\n0 @N4@ NOTE same\n1 _KLID m\n");
    EXPECT_EQ(f.finalAlert().message,
              "The merge found 2 record pairs with duplicate UUIDs and merged them. One merged record has unresolved "
              "conflicts.");
    EXPECT_EQ(f.finalAlert().information,
              "You should open and resolve the conflicts for the records added to the new 'Potential Conflicts' "
              "folder.");
    ASSERT_EQ(f.lists().albums().size(), 1u);
    const auto album = f.lists().albums().front();
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(album->name().rfind("Potential Conflicts 5 MAR 2026 ", 0), 0u) << album->name();
    EXPECT_EQ(idsOf(*album), (std::vector<std::string>{"@N2@"}));
}

// An album that held a record merged away holds the record that took it
// in, where an album puts a record it takes (last, or in its sorted place);
// through a run of three records with one UUID too. Undo gives back the
// album as it was, Redo as the merge left it.
struct AlbumOfUUIDMergeCase {
    // IDs are given without at signs, in the order they are added and in the order expected
    // afterwards. The name becomes part of the test's name, so it must be unique and made of
    // letters and digits.
    const char* name;
    std::vector<std::string> held;
    bool sorted;
    std::vector<std::string> after;
};

// GoogleTest finds this by argument lookup, which is why it stands in the namespace of the case
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const AlbumOfUUIDMergeCase& c, std::ostream* os) { *os << c.name; }

class AlbumOfUUIDMerge : public testing::TestWithParam<AlbumOfUUIDMergeCase> {};

TEST_P(AlbumOfUUIDMerge, HoldsTheRecordsKeptInTheirPlaces) {
    UUIDFixture f;
    // The UUIDs u-1, u-2 and u-3 have two records each and u-4 has three, which makes 1 + 1 + 1 +
    // 2 = 5 pairs. @I7@ has no UUID and shows where a record untouched by the merge ends up.
    f.openAsking("0 @I1@ INDI\n1 NAME Ann /Ames/\n1 _KLID u-1\n0 @I2@ INDI\n1 NAME Ann /Ames/\n1 _KLID u-1\n"
                 "0 @I3@ INDI\n1 NAME Bea /Bell/\n1 _KLID u-2\n0 @I4@ INDI\n1 NAME Bea /Bell/\n1 _KLID u-2\n"
                 "0 @I5@ INDI\n1 NAME Cy /Cole/\n1 _KLID u-3\n0 @I6@ INDI\n1 NAME Cy /Cole/\n1 _KLID u-3\n"
                 "0 @I7@ INDI\n1 NAME Di /Dunn/\n"
                 "0 @I8@ INDI\n1 NAME Ed /Eyre/\n1 _KLID u-4\n0 @I9@ INDI\n1 NAME Ed /Eyre/\n1 _KLID u-4\n"
                 "0 @I10@ INDI\n1 NAME Ed /Eyre/\n1 _KLID u-4\n");
    const auto album = f.lists().addList(f.lists().uniqueAlbumType(), nullptr);
    album->setListType(ListUserAlbum);
    // The sort is set before any record is added, so the album is a sorted one from the start.
    if (GetParam().sorted) album->setHowSorted({"view"}, -1);
    for (const auto& id : GetParam().held) album->addRecordToAlbum(f.record("@" + id + "@"));
    const auto before = idsOf(*album);
    f.index->mergeDuplicateUUIDs();
    ASSERT_EQ(f.finalAlert().message,
              "The merge found 5 record pairs with duplicate UUIDs and merged them. No merging conflicts occurred.");
    std::vector<std::string> after;
    for (const auto& id : GetParam().after) after.push_back("@" + id + "@");
    EXPECT_EQ(idsOf(*album), after);
    f.doc.undo().undo();
    // The order counts here: a record taken back into the album must return to its old position
    // and not to the end.
    EXPECT_EQ(idsOf(*album), before);
    f.doc.undo().redo();
    EXPECT_EQ(idsOf(*album), after);
}

// From I1, I7, I3 the records I1 and I3 go, and I2 and I4 are added at the end, giving I7, I2, I4.
// If the kept record is already in the album it stays in place and is not added again. In the
// sorted case the names Ames, Bell, Cole, Dunn and Eyre decide, giving I2, I4, I6, I7, I10.
INSTANTIATE_TEST_SUITE_P(
    Albums, AlbumOfUUIDMerge,
    testing::Values(AlbumOfUUIDMergeCase{"RecordsMergedAway", {"I1", "I7", "I3"}, false, {"I7", "I2", "I4"}},
                    AlbumOfUUIDMergeCase{"BothOfAPair", {"I2", "I1", "I6"}, false, {"I2", "I6"}},
                    AlbumOfUUIDMergeCase{"TheRecordKept", {"I4"}, false, {"I4"}},
                    AlbumOfUUIDMergeCase{"FirstOfThree", {"I7", "I8"}, false, {"I7", "I10"}},
                    AlbumOfUUIDMergeCase{"SecondOfThree", {"I9", "I7"}, false, {"I7", "I10"}},
                    AlbumOfUUIDMergeCase{"Sorted", {"I7", "I5", "I1", "I9", "I3"}, true, {"I2", "I4", "I6", "I7", "I10"}}),
    [](const testing::TestParamInfo<AlbumOfUUIDMergeCase>& info) { return std::string(info.param.name); });

TEST(MergeDuplicateUUIDs, NothingToMergeSaysSoAndMakesNoAlbum) {
    UUIDFixture f;
    // One record has a UUID and the other has none. Equal names do not make a pair for this
    // command, and a missing UUID matches nothing.
    f.runMerge("0 @I1@ INDI\n1 NAME Ann\n1 _KLID a\n0 @I2@ INDI\n1 NAME Ann\n");
    EXPECT_EQ(f.finalAlert().message,
              "No records with duplicate UUIDs were found and thereore no records could be merged.");
    EXPECT_TRUE(f.lists().albums().empty());
    EXPECT_TRUE(f.record("@I2@"));
}

TEST(MergeDuplicateUUIDs, AnsweringCancelChangesNothing) {
    UUIDFixture f;
    // Button 1 is the cancel button of the question. It is queued first because runMerge opens the
    // file and gives the command in one go.
    f.asking.answers = {1};
    f.runMerge(kThreePairs);
    // A single alert means that only the question was shown and no report followed.
    EXPECT_EQ(f.asking.alerts.size(), 1u);
    EXPECT_TRUE(f.record("@I1@"));
}

// Cancel stops the run after the pair under way: the report tells that it
// was cancelled and what it merged, and Undo takes that back.
struct CancelledUUIDMergeCase {
    // Every merged pair deletes one record, so the number of deletions seen is the number of pairs
    // finished or under way.
    int stopAtDeletion;
    const char* message;
    std::vector<std::string> gone;
};

TEST(MergeDuplicateUUIDs, CancelSaysWhatWasMergedAndLeavesTheRest) {
    const CancelledUUIDMergeCase cases[] = {
        {1,
         "The merge was cancelled after one pair of records with duplicate UUIDs was merged. No merging conflicts "
         "occurred.",
         {"@I1@"}},
        {2, "The merge was cancelled after 2 record pairs with duplicate UUIDs were merged. No merging conflicts occurred.",
         {"@I1@", "@I3@"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAtDeletion);
        UUIDFixture f;
        int deletions = 0;
        // The observer plays a user who presses Cancel in the middle of a pair. It is registered
        // before the file is opened, when the controller does not exist yet, hence the tests for
        // null. The variable must be kept for the observation to last, and it ends before the
        // counter and the fixture its lambda refers to.
        Observation stop = NotificationCenter::defaultCenter().addObserver(
            notification_names::GEDCOMRecordDeleted, nullptr, [&](const Notification&) {
                if (++deletions == c.stopAtDeletion && f.index && f.index->uuidMerge())
                    f.index->uuidMerge()->cancelAction();
            });
        f.openAsking(kThreePairs);
        const auto before = recordTexts(f);
        f.index->mergeDuplicateUUIDs();
        EXPECT_EQ(f.finalAlert().message, c.message);
        EXPECT_EQ(f.finalAlert().information, "Undo takes back what was merged; Merge Duplicate UUIDs again merges the "
                                              "pairs left.");
        for (const auto& gone : c.gone) EXPECT_FALSE(f.record(gone)) << gone;
        // People are merged before families, and both stops fall among the people, so the pair of
        // families must be untouched.
        EXPECT_TRUE(f.record("@F1@"));
        EXPECT_TRUE(f.record("@F2@"));
        // A cancelled run is closed as a full undo step of the same name, so one Undo takes back
        // one pair or two alike.
        EXPECT_EQ(f.doc.undo().undoActionName(), "Merge Duplicate UUIDs");
        f.doc.undo().undo();
        EXPECT_EQ(recordTexts(f), before);
    }
}

// A note, a source or a research log whose HTML links to a record merged
// away comes to name the record kept, in the merge's one undo step; Undo
// gives back the text exactly as it was. A link typed after the records
// were last searched for links is found as well.
struct HTMLLinkCase {
    const char* name;
    const char* holder;  // records holding the HTML text, its only line opening with "<div"
    const char* typed;   // the text typed into that line before the merge, or nullptr
    const char* merged;  // the line after the merge
};

void PrintTo(const HTMLLinkCase& c, std::ostream* os) { *os << c.name; }

class HTMLLinksOfUUIDMerge : public testing::TestWithParam<HTMLLinkCase> {};

// The walk stops at the first line whose value opens with "<div", and the result is empty if there
// is none. Each holder in the table has one such line, at level 0 to 2.
std::string htmlLineOf(const GEDCOMRecord& record) {
    std::string html;
    record.walkHeld([&](const StructureRef& line) {
        if (line->contents().substr(0, 4) != "<div") return GEDCOMObject::WalkStep::Continue;
        html = std::string(line->contents());
        return GEDCOMObject::WalkStep::Stop;
    });
    return html;
}

TEST_P(HTMLLinksOfUUIDMerge, NameTheRecordKept) {
    const HTMLLinkCase& c = GetParam();
    UUIDFixture f;
    f.openAsking(std::string(kThreePairs) + c.holder);
    // The ID is cut out of the record's first line. In "0 @N1@ NOTE" the second at sign is at
    // position 5, so 4 characters from position 2 give "@N1@".
    const std::string holderID = std::string(c.holder).substr(2, std::string(c.holder).find('@', 3) - 1);
    const auto holder = f.record(holderID);
    ASSERT_TRUE(holder);
    const std::string read = htmlLineOf(*holder);
    ASSERT_FALSE(read.empty());
    std::string before = read;
    if (c.typed) {
        // Every record's links known, as after any deletion or merge.
        f.doc.gedcomModel().recordsNaming("@I1@");
        // The line is found by its old value and changed within an undo group of its own, so the
        // typing is a step separate from the merge. The walk stops at once, as the line no longer
        // has the value searched for.
        holder->walkHeld([&](const StructureRef& line) {
            if (line->contents() != read) return GEDCOMObject::WalkStep::Continue;
            f.doc.undo().beginUndoGrouping();
            line->setContents(c.typed);
            f.doc.undo().endUndoGrouping();
            return GEDCOMObject::WalkStep::Stop;
        });
        before = c.typed;
        ASSERT_EQ(htmlLineOf(*holder), before);
    }
    f.index->mergeDuplicateUUIDs();
    ASSERT_EQ(f.finalAlert().message,
              "The merge found 3 record pairs with duplicate UUIDs and merged them. No merging conflicts occurred.");
    EXPECT_EQ(htmlLineOf(*holder), c.merged);
    f.doc.undo().undo();
    EXPECT_EQ(htmlLineOf(*holder), before);
    f.doc.undo().redo();
    EXPECT_EQ(htmlLineOf(*holder), c.merged);
    // With typed text the history has two steps. The merge has just been redone, so the first undo
    // below takes it back and the second takes back the typing, which leaves the text as it was
    // read.
    if (!c.typed) return;
    f.doc.undo().undo();
    f.doc.undo().undo();
    EXPECT_EQ(htmlLineOf(*holder), read);
}

// A changed link is written with "//" before the ID even if it had none, as "@I3@" becomes
// "//@I4@". The link to @I5@, which is not merged, keeps its bare form. Quotes, capitals and
// blanks around the equals sign stay as typed.
INSTANTIATE_TEST_SUITE_P(
    Holders, HTMLLinksOfUUIDMerge,
    testing::Values(
        HTMLLinkCase{"NoteNamingTwoMergedAndOneKept",
                     "0 @N1@ NOTE <div><a href='//@I1@'>Ann</a>, <a href=\"@I3@\">Bea</a>, <a href='@I5@'>Cy</a></div>\n",
                     nullptr, "<div><a href='//@I2@'>Ann</a>, <a href=\"//@I4@\">Bea</a>, <a href='@I5@'>Cy</a></div>"},
        HTMLLinkCase{"SourceText", "0 @S1@ SOUR\n1 TITL Parish book\n1 TEXT <div><A HREF = '//@I1@'>Ann</A></div>\n",
                     nullptr, "<div><A HREF = '//@I2@'>Ann</A></div>"},
        HTMLLinkCase{"ResearchLogTask", "0 @L1@ _LOG\n1 _TTL Search\n1 _TASK\n2 _GOAL <div>Ask <a href='//@I3@'>Bea</a></div>\n",
                     nullptr, "<div>Ask <a href='//@I4@'>Bea</a></div>"},
        HTMLLinkCase{"LinkTypedAfterTheLinksWereRead", "0 @N1@ NOTE <div>Nobody yet</div>\n",
                     "<div>Now <a href='//@I1@'>Ann</a></div>", "<div>Now <a href='//@I2@'>Ann</a></div>"}),
    [](const testing::TestParamInfo<HTMLLinkCase>& info) { return std::string(info.param.name); });

TEST(MergeDuplicateUUIDs, TheStepLineNamesEachTypeWalkedThenTheLinkCleanUp) {
    UUIDFixture f;
    f.openAsking(kThreePairs);
    std::vector<std::string> steps;
    // The callback asks the merge for its step text, but the merge is constructed with that
    // callback. The pointer closes the circle and must be set before start().
    UUIDMerge* running = nullptr;
    UUIDMerge run(f.doc.gedcomModel(), [&](const RecordPtr&, const RecordPtr&, std::int64_t&, std::vector<RecordPtr>&) {
        // The callback only notes the text and merges nothing. It is called once for each pair, so
        // two people's pairs and one families' pair give three entries.
        steps.push_back(running->stepText());
        return false;
    });
    running = &run;
    EXPECT_EQ(run.stepText(), "");
    run.start();
    // The list is filled while the merge runs, so it is read only after join() has returned.
    run.join();
    const std::string people = "Merging INDI records with duplicate UUIDs";
    EXPECT_EQ(steps, (std::vector<std::string>{people, people, "Merging FAM records with duplicate UUIDs"}));
    EXPECT_EQ(run.stepText(), "Removing duplicate record links");
}

// With no records the total is zero. The fraction is then 1.0, a finished bar, where a plain
// division would give no usable number. The merge is not started, so its empty callback is not
// called.
TEST(MergeDuplicateUUIDs, ProgressIsCompleteWhenThereIsNothingToCount) {
    UUIDFixture f;
    f.openAsking("");
    UUIDMerge run(f.doc.gedcomModel(), {});
    EXPECT_EQ(run.fractionDone(), 1.0);
    EXPECT_EQ(run.updateStatusField(), std::optional<std::string>("0 / 0"));
}

}  // namespace
}  // namespace kl
