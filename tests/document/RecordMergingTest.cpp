// Merging two records of a store: how two lines compare and complete each
// other, what the base merge takes from the other record, the clean-ups a
// merge leaves to the kinds, and the passes that drop or re-point links
// when lines leave a record or records change their IDs.
#include <gtest/gtest.h>

#include <algorithm>

#include "StoreTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "model/REPORecord.h"

namespace kl {
namespace {

class RecordMerging : public testing::Test, public test::PeopleStoreFixture {
protected:
    // Read and tidied as a document's read is, so citations have back links.
    void load(const std::string& records) {
        // The qualified name is needed: a bare load would call this function again without end.
        PeopleStoreFixture::load(records);
        // The tidying is kept off the undo stack, so that an undo in a test takes back that test's
        // own edits. Registration has to come back on afterwards, as tests below rely on Undo.
        document.undo.disableUndoRegistration();
        model.runSimplifyGEDCOM(1);
        document.undo.enableUndoRegistration();
    }
    RecordPtr record(const std::string& id) { return model.recordWithID(id, ""); }
    // The ID must be in the store, as the record is used unchecked. A missing child gives a null
    // reference, which tests use to show that a line is gone.
    StructureRef first(const std::string& id, const char* tag) { return record(id)->firstChildWithTag(tag); }
    // Goes one level deep, in list order. A line without contents yields its tag and a blank,
    // hence expected values such as "BIRT " and "CHAN ".
    static std::vector<std::string> tagsOf(const GEDCOMObject& node) {
        std::vector<std::string> tags;
        for (const auto& child : node.structures()) tags.push_back(child->gtag() + " " + std::string(child->contents()));
        return tags;
    }
};

struct MatchCase {
    const char* name;
    const char* kept;   // level-1 lines of the kept record's event
    const char* other;  // and of the other's
    std::optional<std::string> keptComment;
    std::optional<std::string> otherComment;
    // What matches returns: 0 for no match, 1 for equal, 2 for a match in which the kept event
    // took something from the other, 3 for a match in which the kept event had more already and
    // stays as it was.
    int answer;
    std::vector<std::string> keptAfter;  // the kept event's children afterwards
    std::optional<std::string> comment;  // the kept event's quick comment afterwards
};

// matches is not a mere question: with answer 2 it changes the event it is asked of. That is why a
// row states the children and the quick comment expected afterwards as well as the answer.
TEST_F(RecordMerging, MatchingTwoEvents) {
    const std::nullopt_t none = std::nullopt;
    // In the row with TYPE and DATE, the kept TYPE lacks the _DETAIL that the other has. It is
    // completed and ends up behind DATE, so TYPE, DATE becomes DATE, TYPE. The order of citations
    // counts in a match, whereas letter case in dates and quick comments does not.
    const MatchCase cases[] = {
        {"dates in another case", "1 BIRT\n2 DATE 1 JAN 1900\n", "1 BIRT\n2 DATE 1 jan 1900\n", none, none, 1,
         {"DATE 1 JAN 1900"}, none},
        {"a day against its month", "1 BIRT\n2 DATE 1 JAN 1900\n", "1 BIRT\n2 DATE JAN 1900\n", none, none, 0,
         {"DATE 1 JAN 1900"}, none},
        {"an unreadable date", "1 BIRT\n2 DATE 1 JAN 1900\n", "1 BIRT\n2 DATE someday\n", none, none, 0,
         {"DATE 1 JAN 1900"}, none},
        {"a year said about", "1 BIRT\n2 DATE 1822\n", "1 BIRT\n2 DATE ABT 1822\n", none, none, 0, {"DATE 1822"},
         none},
        {"a year said before", "1 BIRT\n2 DATE ABT 1822\n", "1 BIRT\n2 DATE BEF 1822\n", none, none, 0,
         {"DATE ABT 1822"}, none},
        {"citations in another order", "1 BIRT\n2 SOUR @S1@\n2 SOUR @S2@\n", "1 BIRT\n2 SOUR @S2@\n2 SOUR @S1@\n",
         none, none, 0, {"SOUR @S1@", "SOUR @S2@"}, none},
        {"only the kept comment", "1 BIRT\n2 DATE 1900\n", "1 BIRT\n2 DATE 1900\n", "mine", none, 1,
         {"DATE 1900"}, "mine"},
        {"two comments", "1 BIRT\n", "1 BIRT\n", "mine", "theirs", 2, {}, "mine / theirs"},
        {"comments in another case", "1 BIRT\n", "1 BIRT\n", "Mine", "mine", 1, {}, "Mine"},
        {"the other has more", "1 BIRT\n2 DATE 1900\n", "1 BIRT\n2 DATE 1900\n2 PLAC Salem\n", none, none, 2,
         {"DATE 1900", "PLAC Salem"}, none},
        {"the kept has more", "1 BIRT\n2 DATE 1900\n2 PLAC Salem\n", "1 BIRT\n2 DATE 1900\n", none, none, 3,
         {"DATE 1900", "PLAC Salem"}, none},
        {"a completed child moves to the end", "1 BIRT\n2 TYPE local\n2 DATE 1900\n",
         "1 BIRT\n2 TYPE local\n3 _DETAIL one\n2 DATE 1900\n", none, none, 2, {"DATE 1900", "TYPE local"}, none},
        {"other contents", "1 BIRT Y\n", "1 BIRT N\n", none, none, 0, {}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(std::string("0 @I1@ INDI\n") + c.kept + "0 @I2@ INDI\n" + c.other + "0 @S1@ SOUR\n0 @S2@ SOUR\n");
        auto kept = first("@I1@", "BIRT");
        auto other = first("@I2@", "BIRT");
        // Quick comments are not in the rows' text, so they are set after the load and before
        // matches, which joins two differing ones as "mine / theirs".
        kept->setQuickComment(c.keptComment);
        other->setQuickComment(c.otherComment);
        EXPECT_EQ(kept->matches(*other), c.answer);
        EXPECT_EQ(tagsOf(*kept), c.keptAfter);
        EXPECT_EQ(kept->quickComment(), c.comment);
    }
    load("0 @I1@ INDI\n1 BIRT\n0 @I2@ INDI\n1 DEAT\n");
    EXPECT_EQ(first("@I1@", "BIRT")->matches(*first("@I2@", "DEAT")), 0);
}

TEST_F(RecordMerging, CopyForAnotherRecordIsDeepAndDetached) {
    load("0 @I1@ INDI\n1 BIRT\n2 TYPE local\n3 _DETAIL one\n4 _MORE N1\n0 @I2@ INDI\n");
    first("@I1@", "BIRT")->setQuickComment("said");
    auto copy = first("@I1@", "BIRT")->structCopyForRecord(record("@I2@").get());
    EXPECT_EQ(copy->gedcomString(), first("@I1@", "BIRT")->gedcomString());
    EXPECT_EQ(copy->quickComment(), std::optional<std::string>("said"));
    // The line three levels below the event is the telling one: a copy that gave the new owner to
    // its top line alone, or shared its deeper lines with the original, would pass the checks
    // above and fail from here on.
    auto latitude = copy->findStructureWithTag("_MORE");
    ASSERT_TRUE(latitude);
    EXPECT_EQ(latitude->theRecord(), record("@I2@").get());
    latitude->setContents("S2");
    EXPECT_EQ(record("@I1@")->findStructureWithTag("_MORE")->contents(), "N1");
}

// ---- the base merge (repositories use it unchanged)

TEST_F(RecordMerging, ViewNamesDecideUnderTheBaseRule) {
    load("0 @R1@ REPO\n1 NAME City Archive\n0 @R2@ REPO\n1 NAME CITY archive\n0 @R3@ REPO\n1 NAME City Archives\n");
    EXPECT_TRUE(record("@R1@")->canMergeWith(*record("@R2@")));
    EXPECT_FALSE(record("@R1@")->canMergeWith(*record("@R3@")));
}

TEST_F(RecordMerging, BaseMergeKeepsStampsAndUUIDOfTheKeptRecord) {
    // The setting is static and so shared with other tests in the process; it is put back at the
    // end. The checks in between use EXPECT, which carries on after a failure, where ASSERT would
    // return before the setting is restored.
    const bool tracking = GEDCOMRecord::trackingChangeDates();
    GEDCOMRecord::setTrackingChangeDates(false);
    // Of the two REFN lines, the one typed Creation Date counts as a stamp and stays behind; the
    // one typed shelf is ordinary data and is copied.
    const std::string other =
        "0 @R2@ REPO\n1 NAME Archive\n1 _KLID other-uuid\n1 CHAN\n2 DATE 2 FEB 2002\n"
        "1 REFN 2 FEB 2002\n2 TYPE Creation Date\n1 REFN box 4\n2 TYPE shelf\n";
    load("0 @R1@ REPO\n1 NAME Archive\n1 _KLID kept-uuid\n1 CHAN\n2 DATE 1 JAN 2001\n"
         "1 REFN 1 JAN 2001\n2 TYPE Creation Date\n" + other +
         "0 @R3@ REPO\n1 NAME Archive\n");
    EXPECT_EQ(record("@R1@")->mergeWith(*record("@R2@"), false), 0);
    EXPECT_EQ(tagsOf(*record("@R1@")), (std::vector<std::string>{"NAME Archive", "_KLID kept-uuid", "CHAN ",
                                                                  "REFN 1 JAN 2001", "REFN box 4"}));
    // A kept record without a UUID takes the other's.
    record("@R3@")->mergeWith(*record("@R2@"), false);
    // @R2@ serves a second merge here, so the first must have left its lines in place. The UUID
    // crosses to a record without one, while the change stamp does not cross even then.
    EXPECT_EQ(record("@R3@")->recordUUID(), "other-uuid");
    EXPECT_FALSE(record("@R3@")->firstChildWithTag("CHAN"));
    GEDCOMRecord::setTrackingChangeDates(tracking);
}

TEST_F(RecordMerging, DifferingNoteTextsAreJoined) {
    load("0 @N1@ NOTE First text\n0 @N2@ NOTE first TEXT\n0 @N3@ NOTE Other text\n");
    // Texts that differ in case alone count as the same: the kept spelling stays and the answer is
    // 0. The answer 1 below goes with the joining: kept text, dividing line, other text.
    EXPECT_EQ(record("@N1@")->mergeWith(*record("@N2@"), false), 0);
    EXPECT_EQ(first("@N1@", "CONC")->contents(), "First text");
    EXPECT_EQ(record("@N1@")->mergeWith(*record("@N3@"), false), 1);
    EXPECT_EQ(first("@N1@", "CONC")->contents(),
              "First text\n\n***** Alternate Merged Version *****\n\nOther text");
}

TEST_F(RecordMerging, MergeCopiesWhatTheKeptRecordLacksAndTheBackLinks) {
    load("0 @I1@ INDI\n1 BIRT\n2 DATE 1900\n1 NOTE @N1@\n0 @I2@ INDI\n1 BIRT\n2 DATE 1900\n2 PLAC Salem\n"
         "1 OCCU Smith\n0 @S1@ SOUR\n1 NOTE @N1@\n0 @N1@ NOTE Text\n0 @N2@ NOTE Text\n0 @I3@ INDI\n1 NOTE @N2@\n");
    // The other BIRT holds nothing that the kept one lacks, so it is absorbed and not added as a
    // second event; the NOTE link has no counterpart and is appended after the kept lines.
    record("@I2@")->mergeWith(*record("@I1@"), false);
    EXPECT_EQ(tagsOf(*record("@I2@")), (std::vector<std::string>{"BIRT ", "OCCU Smith", "NOTE @N1@"}));
    EXPECT_EQ(tagsOf(*first("@I2@", "BIRT")), (std::vector<std::string>{"DATE 1900", "PLAC Salem"}));
    // Back links: the kept note gains the other's citers it lacks.
    record("@N2@")->mergeWith(*record("@N1@"), false);
    // A copy, so that sorting it does not reorder the record's own list. @I2@, given a link to
    // @N1@ by the merge above, is not among the citers expected.
    auto citers = record("@N2@")->crossRefIDs();
    std::sort(citers.begin(), citers.end());
    EXPECT_EQ(citers, (std::vector<std::string>{"@I1@", "@I3@", "@S1@"}));
    // An empty other changes nothing.
    load("0 @I1@ INDI\n1 SEX M\n0 @I2@ INDI\n");
    const std::string before = text("@I1@");
    EXPECT_EQ(record("@I1@")->mergeWith(*record("@I2@"), false), 0);
    EXPECT_EQ(text("@I1@"), before);
}

TEST_F(RecordMerging, RepeatedLinksAndEventsAreRemoved) {
    // Links are duplicates when the lines beneath them agree too: three bare @S1@ links lose two,
    // while the @S2@ pair with PAGE 4 and PAGE 5 stays. Of the three births one of the two from
    // 1900 goes, which makes one removal.
    load("0 @I1@ INDI\n1 SOUR @S1@\n1 SOUR @S1@\n1 SOUR @S1@\n1 SOUR @S2@\n2 PAGE 4\n1 SOUR @S2@\n2 PAGE 5\n"
         "1 BIRT\n2 DATE 1900\n1 BIRT\n2 DATE 1901\n1 BIRT\n2 DATE 1900\n"
         "0 @S1@ SOUR\n0 @S2@ SOUR\n");
    EXPECT_EQ(record("@I1@")->removeDuplicateLinks("SOUR"), 2);
    EXPECT_EQ(record("@I1@")->removeDuplicateEvents("BIRT"), 1);
    EXPECT_EQ(tagsOf(*record("@I1@")), (std::vector<std::string>{"SOUR @S1@", "SOUR @S2@", "SOUR @S2@", "BIRT ",
                                                                  "BIRT "}));
}

TEST_F(RecordMerging, KindsCleanUpAfterAForcedMerge) {
    load("0 @I1@ INDI\n1 FAMC @F1@\n1 FAMC @F1@\n1 BIRT\n2 DATE 1900\n1 BIRT\n2 DATE 1900\n"
         "0 @F1@ FAM\n1 CHIL @I1@\n1 CHIL @I1@\n1 HUSB @I2@\n0 @I2@ INDI\n");
    record("@I1@")->setContextInfo(Value(std::int64_t{2}));
    EXPECT_TRUE(record("@I1@")->removeDuplicateLinksAfterMerge());
    EXPECT_EQ(record("@I1@")->findChildren("FAMC", false).size(), 1u);
    EXPECT_EQ(record("@I1@")->findChildren("BIRT", false).size(), 1u);
    record("@F1@")->setContextInfo(Value(std::int64_t{2}));
    // A false answer does not mean that nothing was done: the family is left with one of its two
    // CHIL lines. The individual above answers true, left with one FAMC and one BIRT.
    EXPECT_FALSE(record("@F1@")->removeDuplicateLinksAfterMerge());
    EXPECT_EQ(record("@F1@")->findChildren("CHIL", false).size(), 1u);
    // The base has nothing to clean.
    load("0 @U1@ SUBM\n1 NOTE @N1@\n1 NOTE @N1@\n0 @N1@ NOTE Text\n");
    EXPECT_FALSE(record("@U1@")->removeDuplicateLinksAfterMerge());
}

// ---- link clean-up

struct DetachCase {
    const char* name;
    const char* record;
    bool sourceKeepsBackLink;
};

TEST_F(RecordMerging, DetachingAnEventDropsTheOnlyCitationsBackLink) {
    const DetachCase cases[] = {
        {"the only citation", "0 @I1@ INDI\n1 BIRT\n2 SOUR @S1@\n", false},
        {"cited again elsewhere", "0 @I1@ INDI\n1 BIRT\n2 SOUR @S1@\n1 SOUR @S1@\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(std::string(c.record) + "0 @S1@ SOUR\n1 TITL Parish book\n");
        const auto& backLinks = record("@S1@")->crossRefIDs();
        // The back link must be there first, or its absence at the end would prove nothing. A
        // record that cites a source twice is still listed once, so both rows start from the same
        // single ID.
        ASSERT_EQ(backLinks, (std::vector<std::string>{"@I1@"}));
        auto event = first("@I1@", "BIRT");
        // The event keeps its SOUR line, with the contents emptied. As one entry stands for both
        // citations in the second row, the back link has to stay while the other line still cites
        // the source.
        event->clearCrossLinksTo(*record("@I1@"));
        EXPECT_EQ(!record("@S1@")->crossRefIDs().empty(), c.sourceKeepsBackLink);
        EXPECT_EQ(event->firstChildWithTag("SOUR")->contents(), "");
    }
}

TEST_F(RecordMerging, DetachingAnAssociationAndALogLink) {
    load("0 @I1@ INDI\n1 ASSO @I2@\n1 _LOG @L1@\n0 @I2@ INDI\n1 ASSO @I1@\n0 @L1@ _LOG\n1 _INDI @I1@\n");
    // These links have a partner line in the other record. Clearing one side deletes the partner
    // there, while the cleared _LOG line itself stays with empty contents.
    first("@I1@", "ASSO")->clearCrossLinksTo(*record("@I1@"));
    first("@I1@", "_LOG")->clearCrossLinksTo(*record("@I1@"));
    EXPECT_FALSE(first("@I2@", "ASSO"));
    EXPECT_FALSE(first("@L1@", "_INDI"));
    EXPECT_EQ(first("@I1@", "_LOG")->contents(), "");
}

TEST_F(RecordMerging, StyleSheetCommentsAreRepointedOrCut) {
    load("0 @N1@ NOTE <!--CSS sheet --> one <!--css sheet--> two <!--CSS --> three <!--CSS other -->\n"
         "0 @M1@ OBJE\n1 FILE style.css\n0 @N2@ NOTE <p><!--CSS @M1@ -->Text</p>\n");
    // The name between the CSS keyword and the end of the comment is looked up in the dictionary:
    // "sheet" becomes @M7@. The keyword keeps its case, a missing blank before the end mark is
    // supplied, and comments with no name, or with one that the dictionary lacks, stay as they
    // are.
    record("@N1@")->fixCSSLinksInRecord(Dictionary{{"sheet", Value("@M7@")}});
    EXPECT_EQ(first("@N1@", "CONC")->contents(),
              "<!--CSS @M7@ --> one <!--css @M7@ --> two <!--CSS --> three <!--CSS other -->");
    // Deleting the style sheet strips its comments.
    model.deleteRecord(record("@M1@"));
    EXPECT_EQ(first("@N2@", "CONC")->contents(), "<p>Text</p>");
}

// A style sheet's comments go with it wherever they came from: read in a
// note's text or deeper in another kind's lines, typed into a line after
// another sheet's deletion had the store look for such comments, put in a
// record made since, or in a record brought back by Undo. Undo and Redo
// of the deletion follow; another sheet's comment stays.
TEST(StyleSheetComments, GoWithEachDeletedSheet) {
    // One store per case, read and tidied as a document's read is.
    struct Store : test::PeopleStoreFixture {
        void load(const std::string& records) {
            PeopleStoreFixture::load(records);
            document.undo.disableUndoRegistration();
            model.runSimplifyGEDCOM(1);
            document.undo.enableUndoRegistration();
        }
        RecordPtr record(const std::string& id) { return model.recordWithID(id, ""); }
    };
    // Read has the comment in the loaded text; Typed sets it into a loaded line; MadeLater puts it
    // in a new record; UndoneDelete reads it, deletes its record and undoes that.
    enum class Came { Read, Typed, MadeLater, UndoneDelete };
    struct Case {
        const char* name;
        const char* holder;  // the record that holds the comment
        const char* tag;     // and the line's tag, under the record's first line of this tag when it has one
        Came came;
    };
    const Case cases[] = {
        {"a note's text", "@N2@", "CONC", Came::Read},
        {"a source's text", "@S1@", "TEXT", Came::Read},
        {"a citation's page", "@I1@", "PAGE", Came::Read},
        {"typed into a note", "@N2@", "CONC", Came::Typed},
        {"typed into a person's note line", "@I1@", "NOTE", Came::Typed},
        {"a note made later", "", "CONC", Came::MadeLater},
        {"a note brought back", "@N2@", "CONC", Came::UndoneDelete},
    };
    const std::string comment = "<p><!--CSS @M1@ -->Text</p>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store t;
        const bool read = c.came == Came::Read || c.came == Came::UndoneDelete;
        const std::string text = read ? comment : std::string("plain");
        // Lines for TEXT, PAGE and NOTE appear just in the rows that name them, and a typed row
        // holds "plain" there, so that a line exists to be typed over. @M2@ and @N1@ are the
        // control: another sheet, whose comment has to survive.
        std::string records = "0 @M1@ OBJE\n1 FILE style.css\n0 @M2@ OBJE\n1 FILE other.css\n"
                              "0 @N1@ NOTE <!--CSS @M2@ -->kept\n0 @N2@ NOTE " +
                              (std::string(c.tag) == "CONC" ? text : "note") + "\n0 @S1@ SOUR\n1 TITL Book\n" +
                              (std::string(c.tag) == "TEXT" ? "1 TEXT " + text + "\n" : "") +
                              "0 @I1@ INDI\n1 NAME Ada\n1 SOUR @S1@\n" +
                              (std::string(c.tag) == "PAGE" ? "2 PAGE " + text + "\n" : "") +
                              (std::string(c.tag) == "NOTE" ? "1 NOTE " + text + "\n" : "") + "0 @M3@ OBJE\n1 FILE c.css\n";
        t.load(records);
        // Deleting another sheet first has the store look for comments.
        t.document.undo.beginUndoGrouping();
        t.model.deleteRecord(t.record("@M3@"));
        t.document.undo.endUndoGrouping();
        RecordPtr holder = c.came == Came::MadeLater ? nullptr : t.record(c.holder);
        // A group of its own, apart from the deletion of @M3@ before it and that of @M1@ after it,
        // so that one Undo takes back one step. In the read rows it closes empty.
        t.document.undo.beginUndoGrouping();
        switch (c.came) {
            case Came::Read:
                break;
            case Came::Typed:
                holder->findAllStructuresWithTag(c.tag, std::nullopt).front().structure->setContents(comment);
                break;
            case Came::MadeLater:
                holder = t.model.createNewRecordOfType("NOTE");
                holder->firstChildWithTag("CONC")->setContents(comment);
                break;
            case Came::UndoneDelete:
                t.model.deleteRecord(holder);
                break;
        }
        t.document.undo.endUndoGrouping();
        // holder still points to the object that was deleted. The checks below go through that
        // pointer, so Undo has to bring back the same object and not a fresh copy.
        if (c.came == Came::UndoneDelete) t.document.undo.undo();
        const std::string before = holder->gedcomString();
        // If the comment were not present at this point, the later search that expects not to find
        // it would pass with no work done.
        ASSERT_NE(before.find("<!--CSS @M1@ -->"), std::string::npos);

        t.document.undo.beginUndoGrouping();
        t.model.deleteRecord(t.record("@M1@"));
        t.document.undo.endUndoGrouping();
        EXPECT_EQ(holder->gedcomString().find("<!--CSS @M1@"), std::string::npos);
        EXPECT_NE(holder->gedcomString().find("<p>Text</p>"), std::string::npos);
        EXPECT_EQ(t.record("@N1@")->firstChildWithTag("CONC")->contents(), "<!--CSS @M2@ -->kept");
        t.document.undo.undo();
        EXPECT_EQ(holder->gedcomString(), before);
        t.document.undo.redo();
        EXPECT_EQ(holder->gedcomString().find("<!--CSS @M1@"), std::string::npos);
    }
}

TEST_F(RecordMerging, StoreRepairsStyleSheetsAfterAReadAndHTMLLinksOnRequest) {
    load("0 @N1@ NOTE <div><!--CSS key --><a href='//@I1@'>Ann</a></div>\n0 @I1@ INDI\n0 @I2@ INDI\n");
    model.addCSSDictionaryObject("@M3@", "key");
    document.undo.beginUndoGrouping();
    // Both repairs fall in the caller's undo group, so the single Undo below restores the sheet's
    // name and the person's link together.
    model.checkCSS(true, HREFIDMap{{"@I1@", "@I2@"}});
    document.undo.endUndoGrouping();
    EXPECT_EQ(first("@N1@", "CONC")->contents(), "<div><!--CSS @M3@ --><a href='//@I2@'>Ann</a></div>");
    EXPECT_EQ(model.cssRecords().size(), 0u);
    // Undo takes the repair back with the edit that asked for it.
    document.undo.undo();
    EXPECT_EQ(first("@N1@", "CONC")->contents(), "<div><!--CSS key --><a href='//@I1@'>Ann</a></div>");
}

TEST_F(RecordMerging, MergeNoteIDIsFreeInBothStores) {
    load("0 @N1@ NOTE one\n");
    // Declared before the store that is given its address, so that it is destroyed after that
    // store.
    test::FakeDocument otherDocument;
    GEDCOMModel other(&otherDocument);
    other.setInputGed("0 HEAD\n0 @N2@ NOTE two\n0 TRLR\n");
    other.setRecordsFromStringVerifyIDs(true, false);
    // @N1@ is taken in this store and @N2@ in the other, so 3 is the first number free in both.
    // The note must also be found in this store as the same object.
    auto note = model.createNoteWhenMergingFrom(other);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->grecordID(), "@N3@");
    EXPECT_EQ(model.recordWithID("@N3@", "NOTE"), note);
}

}  // namespace
}  // namespace kl
