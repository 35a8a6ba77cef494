// Record data operations: keywords, the portrait, date sorting ("Sort
// Data"), simple tagged values, places and dates, the creation stamp, the
// Detach entries and a record's validation item. Each edit is checked with
// its undo.
#include <gtest/gtest.h>

#include "RecordTestSupport.h"
#include "foundation/UndoManager.h"
#include "model/DetachLinkList.h"
#include "model/GEDCOMStructure.h"
#include "model/LibraryServices.h"
#include "model/ValidationReport.h"

namespace kl {
namespace {

using test::FakeRecordStore;
using test::RecordEnvironment;

// Runs the data operations of a record in a fake store and compares the record's whole GEDCOM
// text, or the value read, with literals. The fixture gives each test a beep counter and a small
// tag library, and links such as @O1@ resolve only when a record of that ID was added to its
// store. Undoable edits mostly pass through one helper that does, undoes and redoes them, so a
// record keeps the edited text for the next step of its test. The smaller fakes further down write
// out what a record hands to the Detach list and feed messages into its validation item.
class CountingAlerts : public ModelAlerts {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

class TagLibrary : public LibraryServices {
public:
    // Names other than these three give null rather than an empty list, so a caller has to tell a
    // type without a list from a type with no tags.
    std::shared_ptr<const TagList> tagList(std::string_view name) const override {
        if (name == "INDIEvents") return std::make_shared<TagList>(TagList{"BIRT", "DEAT", "BURI"});
        if (name == "INDIAttributes") return std::make_shared<TagList>(TagList{"OCCU", "RESI"});
        if (name == "FAMEvents") return std::make_shared<TagList>(TagList{"MARR", "DIV"});
        return nullptr;
    }
};

// The members are built in the order they are declared and destroyed in reverse: the environment
// is there before the store and outlives it, and with it every record the store holds.
class RecordData : public testing::Test {
protected:
    // Both hooks are set through static calls and would outlive the test object, so each test
    // installs its own pair and starts with a beep count of zero.
    void SetUp() override {
        ModelAlerts::install(alerts);
        LibraryServices::setCurrent(std::make_shared<TagLibrary>());
    }
    // GoogleTest runs this even after a failed ASSERT, so the counter and the library of one test
    // don't reach the next.
    void TearDown() override {
        ModelAlerts::install(nullptr);
        LibraryServices::setCurrent(nullptr);
    }
    // The lines start at level 1; the "0 @I1@ INDI" line comes from the ID and type, which is why
    // the expected texts have it and the input does not.
    std::shared_ptr<GEDCOMRecord> add(const std::string& id, const std::string& type, const std::string& lines) {
        return store.add(id, type, lines);
    }
    // Runs an edit as one undo group; undo must give back the text before it.
    void editAndUndo(const std::shared_ptr<GEDCOMRecord>& record, const std::function<void()>& edit,
                     const std::string& expected) {
        // Taken before the group opens, because undo is measured against this exact text and not
        // against a list of changes.
        const std::string before = record->gedcomString();
        // The group is opened outside the edit, so an edit of several steps, such as removing
        // _NOPOR and moving a link, goes back with a single undo().
        store.undo.beginUndoGrouping();
        edit();
        store.undo.endUndoGrouping();
        EXPECT_EQ(record->gedcomString(), expected);
        store.undo.undo();
        EXPECT_EQ(record->gedcomString(), before) << "undo";
        // The last step leaves the record edited. A second call on the same record therefore
        // starts from the expected text of the first.
        store.undo.redo();
        EXPECT_EQ(record->gedcomString(), expected) << "redo";
    }

    RecordEnvironment environment;
    std::shared_ptr<CountingAlerts> alerts = std::make_shared<CountingAlerts>();
    FakeRecordStore store;
};

// ---- keywords

TEST_F(RecordData, KeywordLinesAreThoseTypedKeyword) {
    // Pieces are split at semicolons, trimmed of blanks and tabs, and dropped when empty, so "a;
    // b;; c" gives three words. The TYPE is matched in any case and with its plural forms, but
    // "Key" does not count, and neither does a REFN without a TYPE.
    auto r = add("@I1@", "INDI",
                 "1 REFN a; b;; c\n2 TYPE Keywords\n1 REFN x\n2 TYPE Key\n1 REFN \td ;e\n2 TYPE KEYWORD(S)\n"
                 "1 REFN 12\n");
    EXPECT_EQ(r->keywords(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(RecordData, WritingKeywordsFillsLinesPastEightyCharacters) {
    std::string lines;
    // Five old lines stand between NAME and SEX. The new words need only four, so the edit has to
    // reuse some lines and remove one.
    for (int i = 0; i < 5; ++i) lines += "1 REFN old" + std::to_string(i) + "\n2 TYPE keyword\n";
    auto r = add("@I1@", "INDI", "1 NAME A\n" + lines + "1 SEX M\n");
    Array words;
    for (int i = 0; i < 30; ++i) words.emplace_back("keyword" + std::to_string(10 + i));
    // Put at index 3, in the middle of the first line, so a number that cut the list short or left
    // an empty word would change the counts below.
    words.insert(words.begin() + 3, Value(7));  // not a text: skipped
    store.undo.beginUndoGrouping();
    r->setKeywords(words);
    store.undo.endUndoGrouping();
    std::vector<std::size_t> perLine;
    for (const auto& child : r->structures())
        if (child->gtag() == "REFN") {
            // Words are joined by semicolons, so a line holds one word more than it has
            // semicolons.
            perLine.push_back(std::count(child->contents().begin(), child->contents().end(), ';') + 1);
            // The bound is eighty plus one word of nine characters, since a line may run past
            // eighty by the word that fills it.
            EXPECT_LE(child->contents().size(), 80u + 9u);
        }
    // Each word has nine characters and each separator two. Seven words make 63 + 12 = 75, still
    // below eighty, so an eighth is added and the line closes at 72 + 14 = 86. Three such lines
    // take 24 of the 30 words and leave six.
    EXPECT_EQ(perLine, (std::vector<std::size_t>{8, 8, 8, 6}));
    EXPECT_EQ(r->structures()[1]->contents().size(), 86u);
    EXPECT_EQ(r->keywords().size(), 30u);
    EXPECT_EQ(r->structures().back()->gtag(), "SEX") << "reused lines stay where they were";
    // One undo brings back all five lines with their old words, including the one that was removed
    // as surplus.
    store.undo.undo();
    EXPECT_EQ(r->keywords(), (std::vector<std::string>{"old0", "old1", "old2", "old3", "old4"}));
}

TEST_F(RecordData, NewKeywordLinesAndNone) {
    auto r = add("@I1@", "INDI", "1 NAME A\n");
    // The blanks around "farm" go, the words are joined by "; ", and a new line gets its own TYPE
    // so that keywords() will find it again.
    editAndUndo(r, [&] { r->setKeywords(Array{" farm ", "mill"}); },
                "0 @I1@ INDI\n1 NAME A\n1 REFN farm; mill\n2 TYPE Keyword(s)\n");
    // Starts from the "farm; mill" text left by the redo. An empty array removes the REFN line
    // together with its TYPE.
    editAndUndo(r, [&] { r->setKeywords(Array{}); }, "0 @I1@ INDI\n1 NAME A\n");
}

// ---- portrait

TEST_F(RecordData, PortraitMovesTheObjectsLinkFirst) {
    auto o1 = add("@O1@", "OBJE", "1 FILE a\n");
    auto o3 = add("@O3@", "OBJE", "1 FILE c\n");
    add("@O2@", "OBJE", "1 FILE b\n");
    // The first link resolves, yet there is no portrait: the _NOPOR line overrides the links.
    auto r = add("@I1@", "INDI", "1 NAME A\n1 OBJE @O1@\n1 OBJE @O2@\n1 OBJE @O3@\n1 _NOPOR Y\n");
    EXPECT_EQ(r->portraitImage(), nullptr) << "_NOPOR";
    bool changed = false;
    // The link of @O3@ goes to the place of the first OBJE line, not to the top of the record, so
    // NAME stays ahead of it. The other two links keep their order, and _NOPOR goes away because
    // it would still hide the new portrait.
    editAndUndo(r, [&] { changed = r->setPortraitOBJE(o3); },
                "0 @I1@ INDI\n1 NAME A\n1 OBJE @O3@\n1 OBJE @O1@\n1 OBJE @O2@\n");
    EXPECT_TRUE(changed);
    EXPECT_EQ(r->portraitImage(), o3);
    // The record @O9@ exists in the store, but no OBJE line here points to it. Choosing a portrait
    // reorders links and does not create one.
    EXPECT_FALSE(r->setPortraitOBJE(add("@O9@", "OBJE", ""))) << "not linked";
    EXPECT_EQ(o1->grecordID(), "@O1@");
}

TEST_F(RecordData, NoPortrait) {
    auto bare = add("@I1@", "INDI", "1 NAME A\n");
    // Without a link there is nothing to hide, so no _NOPOR line is written and the result is
    // false.
    EXPECT_FALSE(bare->setPortraitOBJE(nullptr));
    EXPECT_EQ(bare->gedcomString(), "0 @I1@ INDI\n1 NAME A\n");
    auto r = add("@I2@", "INDI", "1 OBJE @O1@\n");
    editAndUndo(r, [&] { EXPECT_TRUE(r->setPortraitOBJE(nullptr)); }, "0 @I2@ INDI\n1 OBJE @O1@\n1 _NOPOR Y\n");
    EXPECT_FALSE(r->setPortraitOBJE(nullptr)) << "already Y";
    // Reading looks only at whether the line is there, so "N" hides the portrait as "Y" does.
    // Writing compares the contents: "N" becomes "Y" and counts as a change.
    auto n = add("@I3@", "INDI", "1 OBJE @O1@\n1 _NOPOR N\n");
    EXPECT_EQ(n->portraitImage(), nullptr) << "_NOPOR of any contents";
    EXPECT_TRUE(n->setPortraitOBJE(nullptr));
    EXPECT_EQ(n->dataWithTag("_NOPOR"), "Y");
}

TEST_F(RecordData, PortraitImageNeedsAResolvingFirstLink) {
    auto o1 = add("@O1@", "OBJE", "1 FILE a\n");
    EXPECT_EQ(add("@I1@", "INDI", "1 OBJE @O1@\n1 OBJE @O2@\n")->portraitImage(), o1);
    // Only the first link is tried. @O7@ does not resolve, and the search does not go on to @O1@,
    // which would.
    EXPECT_EQ(add("@I2@", "INDI", "1 OBJE @O7@\n1 OBJE @O1@\n")->portraitImage(), nullptr);
    EXPECT_EQ(add("@I3@", "INDI", "1 OBJE @\n")->portraitImage(), nullptr);
}

// ---- sorting

TEST_F(RecordData, SortChildrenByBirthWithUndatedLast) {
    add("@I1@", "INDI", "1 BIRT\n2 DATE 1890\n");
    add("@I2@", "INDI", "1 NAME undated\n");
    add("@I3@", "INDI", "1 BAPM\n2 DATE 1885\n");
    // The children sort as @I3@ (baptised 1885, used in place of a birth), @I1@ (1890) and the
    // undated @I2@. They are put back into the slots the CHIL lines had, so MARR keeps its place
    // between the first and second child.
    auto fam = add("@F1@", "FAM", "1 HUSB @I9@\n1 CHIL @I1@\n1 MARR Y\n1 CHIL @I2@\n1 CHIL @I3@\n");
    editAndUndo(fam, [&] { fam->sortEntry(SortChildren, false); },
                "0 @F1@ FAM\n1 HUSB @I9@\n1 CHIL @I3@\n1 MARR Y\n1 CHIL @I1@\n1 CHIL @I2@\n");
    // The helper ended with a redo, so the sort is again the action that undo would take back, and
    // its name can be read here.
    EXPECT_EQ(store.undo.undoActionName(), "Sort Data");
    EXPECT_EQ(alerts->beeps, 0);
    // Empties the stack; otherwise canUndo() would still be true from the first sort and could not
    // show that the second registered nothing.
    store.undo.removeAllActions();
    fam->sortEntry(SortChildren, false);
    EXPECT_EQ(alerts->beeps, 1) << "already sorted";
    EXPECT_FALSE(store.undo.canUndo());
    // The order is already right, as in the call before, but the count stays at 1.
    fam->ISSortEntry(Value(SortChildren));
    EXPECT_EQ(alerts->beeps, 1) << "scripts sort silently";
}

TEST_F(RecordData, SortOtherKinds) {
    struct Case {
        const char* name;
        std::string type;
        std::string lines;
        int kind;
        std::string expected;  // "" when nothing may change (and it beeps)
    };
    // The linked records carry the dates and are added from newest to oldest, so links written in
    // number order are out of date order.
    add("@F1@", "FAM", "1 MARR\n2 DATE 1950\n");
    add("@F2@", "FAM", "1 MARR\n2 DATE 1930\n");
    add("@O1@", "OBJE", "1 _DATE 2000\n");
    add("@O2@", "OBJE", "1 _DATE 1990\n");
    add("@O3@", "OBJE", "1 _DATE 1980\n");
    // In "portraitStays" the link of @O1@ remains first although 2000 is the latest date, and only
    // the other two swap. With a _NOPOR line there is no portrait to protect and all three are
    // sorted. The source rows stay as they are even where the dates are out of order, and an
    // unknown code leaves the lines alone too.
    const Case cases[] = {
        {"spouses", "INDI", "1 FAMS @F1@\n1 FAMS @F2@\n", SortSpouseFamilies, "1 FAMS @F2@\n1 FAMS @F1@\n"},
        {"events", "INDI", "1 DEAT\n2 DATE 1950\n1 NAME A\n1 OCCU x\n2 DATE BET 1900 AND 1940\n1 BIRT\n2 DATE 1880\n",
         SortEvents, "1 BIRT\n2 DATE 1880\n1 NAME A\n1 OCCU x\n2 DATE BET 1900 AND 1940\n1 DEAT\n2 DATE 1950\n"},
        {"familyEvents", "FAM", "1 DIV\n2 DATE 1960\n1 MARR\n2 DATE 1950\n", SortEvents,
         "1 MARR\n2 DATE 1950\n1 DIV\n2 DATE 1960\n"},
        {"portraitStays", "INDI", "1 OBJE @O1@\n1 OBJE @O2@\n1 OBJE @O3@\n", SortMultimediaLinks,
         "1 OBJE @O1@\n1 OBJE @O3@\n1 OBJE @O2@\n"},
        {"noPortrait", "INDI", "1 OBJE @O1@\n1 OBJE @O2@\n1 OBJE @O3@\n1 _NOPOR y\n", SortMultimediaLinks,
         "1 OBJE @O3@\n1 OBJE @O2@\n1 OBJE @O1@\n1 _NOPOR y\n"},
        {"sourceEvents", "SOUR", "1 DATA x\n", SortEvents, ""},
        {"sourceMedia", "SOUR", "1 OBJE @O1@\n1 OBJE @O2@\n", SortMultimediaLinks, ""},
        {"oneChild", "FAM", "1 CHIL @I1@\n", SortChildren, ""},
        {"otherCode", "INDI", "1 FAMS @F1@\n1 FAMS @F2@\n", 4499, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "@X" + std::to_string(++n) + "@";
        auto r = add(id, c.type, c.lines);
        // The counter runs on over all rows, so each row is judged by the difference.
        const int beepsBefore = alerts->beeps;
        r->sortEntry(c.kind, false);
        const std::string head = "0 " + id + " " + c.type + "\n";
        EXPECT_EQ(r->gedcomString(), head + (c.expected.empty() ? c.lines : c.expected)) << c.name;
        EXPECT_EQ(alerts->beeps - beepsBefore, c.expected.empty() ? 1 : 0) << c.name;
    }
}

// ---- simple values

TEST_F(RecordData, GenericTagsAtOneOrTwoLevels) {
    struct Case {
        const char* name;
        std::string lines;
        std::string tag;
        std::optional<std::string> parent;
        std::string value;
        std::string expected;
    };
    // An existing value is changed where it stands. A new line goes last among the children of its
    // parent, so the DATE of "addBelowParent" follows PLAC but stays before NAME, and a missing
    // parent is appended to the record first.
    const Case cases[] = {
        {"addLevelOne", "1 NAME A\n", "SEX", std::nullopt, "M", "1 NAME A\n1 SEX M\n"},
        {"setLevelOne", "1 SEX F\n1 NAME A\n", "SEX", std::nullopt, "M", "1 SEX M\n1 NAME A\n"},
        {"addParent", "1 NAME A\n", "DATE", "BIRT", "1900", "1 NAME A\n1 BIRT\n2 DATE 1900\n"},
        {"addBelowParent", "1 BIRT\n2 PLAC X\n1 NAME A\n", "DATE", "BIRT", "1900",
         "1 BIRT\n2 PLAC X\n2 DATE 1900\n1 NAME A\n"},
        {"setBelowParent", "1 BIRT\n2 DATE 1800\n", "DATE", "BIRT", "1900", "1 BIRT\n2 DATE 1900\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "@I" + std::to_string(++n) + "@";
        auto r = add(id, "INDI", c.lines);
        editAndUndo(r, [&] { r->setGenericTag(c.tag, c.parent, c.value); }, "0 " + id + " INDI\n" + c.expected);
    }
}

TEST_F(RecordData, UnchangedValueStampsNothing) {
    GEDCOMRecord::setTrackingChangeDates(true);
    auto r = add("@I1@", "INDI", "1 BIRT\n2 DATE 1900\n1 SEX M\n");
    // With tracking on, a stamp would add CHAN lines to the text, so the comparison shows that
    // equal values end both calls early.
    r->setGenericTag("DATE", "BIRT", "1900");
    r->setGenericTag("SEX", std::nullopt, "M");
    EXPECT_EQ(r->gedcomString(), "0 @I1@ INDI\n1 BIRT\n2 DATE 1900\n1 SEX M\n");
    // The counterpart: a real change does stamp, which proves that tracking was on for the two
    // calls above.
    r->setGenericTag("SEX", std::nullopt, "F");
    EXPECT_EQ(r->changeDate(), test::kToday);
}

TEST_F(RecordData, DataWithTagAndCopies) {
    auto r = add("@I1@", "INDI", "1 NAME A\n");
    EXPECT_EQ(r->dataWithTag("SEX"), "");
    editAndUndo(r, [&] { r->setDataWithTag("SEX", "M"); }, "0 @I1@ INDI\n1 NAME A\n1 SEX M\n");
    EXPECT_EQ(r->dataWithTag("SEX"), "M");
    auto source = add("@I2@", "INDI", "1 NAME B\n1 BIRT Y\n2 DATE 1900\n3 TIME 10:00\n2 PLAC X\n");
    // Copies BIRT with its contents and its direct children. The TIME line one level further down
    // is left out.
    editAndUndo(r, [&] { r->attachCopyOfStructure(*source->structures()[1]); },
                "0 @I1@ INDI\n1 NAME A\n1 SEX M\n1 BIRT Y\n2 DATE 1900\n2 PLAC X\n");
}

// ---- places and dates

TEST_F(RecordData, FirstDateAndPlace) {
    // The 1850 date lies at level 4 in the source of the birth, yet it is met before the level 2
    // date of the death, because each branch is searched to its end before the next.
    auto r = add("@I1@", "INDI", "1 NAME A\n1 BIRT\n2 PLAC Rome\n2 SOUR @S1@\n3 DATA\n4 DATE 1850\n1 DEAT\n2 DATE 1900\n");
    EXPECT_EQ(r->firstDate(), "1850") << "depth first";
    EXPECT_EQ(r->firstPlace(), "Rome");
    EXPECT_EQ(add("@O1@", "OBJE", "1 _DATE 2001\n")->firstDate(), "2001");
    EXPECT_EQ(add("@O2@", "OBJE", "1 FILE x\n")->firstDate(), std::nullopt);
    EXPECT_EQ(add("@O3@", "OBJE", "1 FILE x\n")->firstPlace(), std::nullopt);
}

TEST_F(RecordData, PlacesOfEvents) {
    store.placeIDs["Rome"] = "@P1@";
    store.placeIDs["Oslo"] = "@P9@";  // no such record
    auto rome = add("@P1@", "_PLC", "1 _PLACE Rome\n");
    // Of the four PLAC lines, the one at level 3 below SOUR belongs to no event and is left out of
    // the counts.
    auto r = add("@I1@", "INDI", "1 BIRT\n2 PLAC Rome\n1 RESI\n2 PLAC Oslo\n1 DEAT\n2 PLAC Rome\n2 SOUR\n3 PLAC Rome\n");
    // With false the search stops at the first match; with true it collects them all.
    EXPECT_EQ(r->findPlace("Rome", false).size(), 1u);
    EXPECT_EQ(r->findPlace("Rome", true).size(), 2u) << "level 2 only";
    EXPECT_TRUE(r->findPlace("rome", true).empty()) << "exact";
    EXPECT_EQ(r->findAllPlaces().size(), 3u);
    // Rome is listed once for each event, so duplicates stay. Oslo has an ID but no record behind
    // it and is dropped without leaving a null.
    EXPECT_EQ(r->findAllPlaceRecords(), (std::vector<std::shared_ptr<GEDCOMRecord>>{rome, rome}));
    std::vector<std::shared_ptr<GEDCOMObject>> dates;
    // The date of CHAN is passed over, while the one at level 3 in the source is taken, so depth
    // does not matter here.
    add("@I2@", "INDI", "1 BIRT\n2 DATE 1900\n1 CHAN\n2 DATE 1 JAN 2000\n1 SOUR @S1@\n2 DATA\n3 DATE 1901\n")
        ->addNonCHANDateTagsToList(dates);
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[1]->contents(), "1901");
}

TEST_F(RecordData, CreationDateFromTheFirstReference) {
    struct Case {
        std::string lines;
        std::optional<std::string> expected;
    };
    // Only the first REFN is looked at: a "Creation Date" behind one of another type gives
    // nothing. Times and words around the date, such as "Sun.", "PM" or "Created", are dropped,
    // and if no date remains the answer is nullopt and not an empty text.
    const Case cases[] = {
        {"1 REFN 1 MAR 2020 10:00:00\n2 TYPE Creation Date\n", "1 MAR 2020"},
        {"1 REFN 10:00:00\n2 TYPE Creation Date\n", std::nullopt},
        {"1 REFN Sun. 1 MAR 2020 PM\n2 TYPE Created\n", "1 MAR 2020"},
        {"1 REFN Created 1 MAR 2020\n2 TYPE Created\n", "1 MAR 2020"},
        {"1 REFN Sunday\n2 TYPE Created\n", std::nullopt},
        {"1 REFN x\n2 TYPE Other\n1 REFN 1 MAR 2020 10:00\n2 TYPE Creation Date\n", std::nullopt},
        {"1 NAME A\n", std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(add("@I" + std::to_string(++n) + "@", "INDI", c.lines)->creationDate(), c.expected) << c.lines;
}

// ---- Detach entries

class RecordingDetachList : public DetachLinkList {
public:
    // Each row reads event, tag, then the two parts of the name, with "-" for a link outside an
    // event. Entries without a name are left out, which also keeps the access to the name below
    // valid.
    void addDetachLink(const StructureRef& link, const std::optional<LinkName>& name,
                       const std::optional<std::string>& inEvent, GEDCOMObject*) override {
        if (!name) return;
        rows.push_back(inEvent.value_or("-") + "|" + link->gtag() + "|" + (*name)[0] + "|" + (*name)[1]);
    }
    std::vector<std::string> rows;
};

TEST_F(RecordData, DetachEntriesForReferenceLines) {
    auto source = add("@S1@", "SOUR", "1 TITL T\n");
    // The TYPE names the first REFN and also serves as the event of the source below it. A REFN
    // without a TYPE falls back to a general name, a line without contents shows "Empty Data", and
    // CHAN gives no row.
    auto r = add("@N1@", "NOTE",
                 "1 REFN 42\n2 TYPE Parish\n2 SOUR @S1@\n1 REFN\n2 _X x\n1 RFN 7\n1 RIN\n2 _X y\n1 CHAN\n2 DATE 1 JAN 2000\n");
    RecordingDetachList list;
    r->detachableEventsAttributesLinks(list);
    EXPECT_EQ(list.rows, (std::vector<std::string>{"-|REFN|Parish|42", "Parish|SOUR|SOUR|" + source->viewName(),
                                                   "-|REFN|User Reference Number|Empty Data",
                                                   "-|RFN|Record File Number|7", "-|RIN|Record ID|Empty Data"}));
}

// ---- validation item

class FakeReport : public ValidationReport {
public:
    void incrementBadRecords() override { ++bad; }
    void incrementDeletedCustomTags() override {}
    // Keeps a copy of the tag path it was called with and appends the prepared messages, so a test
    // decides what the check finds without a real grammar.
    void checkStructures(GEDCOMObject&, std::vector<std::string>& out, std::vector<std::string>& tags,
                         const Dictionary&, const Value*, int) override {
        path = tags;
        out.insert(out.end(), messages.begin(), messages.end());
    }
    int bad = 0;
    std::vector<std::string> messages;
    std::vector<std::string> path;
};

TEST_F(RecordData, ValidationItems) {
    // Only INDI is in the grammar, which is what makes _CUST an unrecognized type below.
    const Dictionary grammar{{"INDI", Dictionary{}}};
    FakeReport report;
    std::string html;
    auto good = add("@I1@", "INDI", "1 NAME A /B/\n");
    // No message means no item at all, not an empty one, but the path shows that the structures
    // were checked.
    good->checkGEDCOMOfRecord(html, grammar, 0, report);
    EXPECT_EQ(html, "");
    EXPECT_EQ(report.path, (std::vector<std::string>{"INDI"}));
    report.messages = {"INDI.SEX value is '<b>', but it should be"};
    good->checkGEDCOMOfRecord(html, grammar, 0, report);
    // The message is escaped for HTML: the quotes and angle brackets of '<b>' come out as entities
    // and can't break the list.
    EXPECT_EQ(html, "<li><a href='//@I1@'>" + good->viewName() +
                        "</a>\n<ul>\n<li>INDI.SEX value is &#39;&lt;b&gt;&#39;, but it should be</li>\n\n</ul>\n</li>\n");
    html.clear();
    // The prepared message is still set but does not appear: a type outside the grammar gets this
    // one line.
    add("@X1@", "_CUST", "1 NOTE x\n")->checkGEDCOMOfRecord(html, grammar, 0, report);
    EXPECT_EQ(html, "<li><a href='//@X1@'>" + store.records["@X1@"]->viewName() +
                        "</a>\n<ul><li>Unrecognized custom record of type _CUST</li></ul>\n</li>");
    html.clear();
    auto broken = add("@I2@", "INDI", "1 NAME A\n");
    // A damaged record gets the list of its damage in place of a check of its data.
    broken->setCorruptBit(CorruptMisorderedLevels);
    broken->checkGEDCOMOfRecord(html, grammar, 0, report);
    EXPECT_TRUE(html.find(": The basic GEDCOM structure of this record is corrupted for the reasons listed below. "
                          "The data in the record will not be checked until these problems are fixed.<ul><li>") !=
                std::string::npos)
        << html;
    EXPECT_TRUE(html.ends_with("</li></ul></li>\n"));
    // The second check of the good record, the custom record and the damaged one. The first check
    // found nothing and did not count.
    EXPECT_EQ(report.bad, 3);
}

}  // namespace
}  // namespace kl
