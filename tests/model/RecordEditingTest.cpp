// Every structure operation of a record, run do -> undo -> redo: the GEDCOM
// text after each step and the notifications each step posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <vector>

#include "RecordTestSupport.h"
#include "foundation/RunInParts.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

using test::FakeRecordStore;
using test::NotificationLog;
using test::RecordEnvironment;

// Runs each structure operation of a record through do, undo and redo, and compares the GEDCOM
// text and the posted notifications after each step. Most operations are rows of one table, which
// a single parameterized test works through with a fresh store for each row. The separate tests
// that follow look at what the notifications carry, at restriction words and damage bits, and at
// how a record gets, keeps and loses its UUID. Operations that must leave no trace are checked
// against the undo stack as well as the text.
constexpr const char* kChanged = "Record Structures Changed Notification";
constexpr const char* kContents = "Record Structure Contents Changed Notification";

// Makes a structure for the record without putting it among the record's structures; that is left
// to the operation under test.
StructureRef line(GEDCOMRecord& record, int level, const char* tag, const char* contents) {
    return GEDCOMStructure::make(&record, level, tag, contents);
}

// Looks among the direct children, so a nested line is reached in two calls, first BIRT and then
// its DATE.
StructureRef child(GEDCOMObject& parent, const char* tag) { return parent.findChild(tag, false); }

struct EditCase {
    const char* name;
    const char* before;  // level-1 lines of @I1@ INDI
    std::function<void(GEDCOMRecord&)> operation;
    const char* after;
    // One list serves all three steps, so undo has to post what the edit posted. A removal also
    // posts a "Will Remove" notification, which these lists don't name; a test further down counts
    // it.
    std::vector<std::string> notifications;  // posted by each of do, undo and redo
    bool tracking = false;
};

class RecordEditing : public ::testing::TestWithParam<EditCase> {};

// Takes a copy and sorts it, so the order of posting is left open while the number still counts:
// two equal names need two posts.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST_P(RecordEditing, DoUndoRedoGivesTextAndNotifications) {
    const EditCase& c = GetParam();
    RecordEnvironment environment(c.tracking);
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", c.before);
    const std::string header = "0 @I1@ INDI\n";
    const std::string before = record->gedcomString();
    // Undo is measured against this text, so a row whose lines don't read back unchanged stops
    // here.
    ASSERT_EQ(before, header + c.before);

    auto step = [&](const std::function<void()>& run, const std::string& expected, const char* what) {
        // A new log for each step, so that a step sees only its own notifications.
        NotificationLog log;
        run();
        EXPECT_EQ(record->gedcomString(), expected) << what;
        EXPECT_EQ(sorted(test::namesOf(log)), sorted(c.notifications)) << what;
    };
    step([&] {
        // Some operations change several lines, such as the DATE and TIME of a change stamp. In
        // one group they go back together with the single undo() below.
        store.undo.beginUndoGrouping();
        c.operation(*record);
        store.undo.endUndoGrouping();
    }, header + c.after, "do");
    step([&] { store.undo.undo(); }, before, "undo");
    step([&] { store.undo.redo(); }, header + c.after, "redo");
}

// Without an anchor a new line goes first, after a known anchor right behind it, and with an
// anchor not found under the parent last. The final argument of addStructure does not affect the
// place. The stamp rows show how notifications add up: rewriting DATE and TIME posts two contents
// changes, while a CHAN with only a date posts one for the date and one structure change for the
// added TIME.
const EditCase kEditCases[] = {
    {"AddWithoutAnchorGoesFirst", "1 NAME Ann /Berg/\n1 SEX F\n",
     [](GEDCOMRecord& r) { r.addStructure(line(r, 1, "NOTE", "x"), &r, nullptr, false); },
     "1 NOTE x\n1 NAME Ann /Berg/\n1 SEX F\n", {kChanged}},
    {"AddAfterAnchor", "1 NAME Ann /Berg/\n1 SEX F\n",
     [](GEDCOMRecord& r) { r.addStructure(line(r, 1, "NOTE", "x"), &r, child(r, "NAME").get(), true); },
     "1 NAME Ann /Berg/\n1 NOTE x\n1 SEX F\n", {kChanged}},
    {"AddWithAnchorOfAnotherRecordGoesLast", "1 NAME Ann /Berg/\n1 SEX F\n",
     [](GEDCOMRecord& r) {
         auto other = std::make_shared<GEDCOMRecord>("@I9@", "INDI");
         auto foreign = line(*other, 1, "NAME", "Bo");
         // The qualified call takes the base class version with its single argument. This only
         // prepares the foreign anchor, and the row expects just the one notification for the line
         // added to r.
         other->GEDCOMObject::addStructure(foreign);
         // The anchor has the same tag as a line of r, but it is compared as a structure and not
         // by its tag, so the NAME of r is not taken for it.
         r.addStructure(line(r, 1, "NOTE", "x"), &r, foreign.get(), false);
     },
     "1 NAME Ann /Berg/\n1 SEX F\n1 NOTE x\n", {kChanged}},
    {"AddBelowAStructure", "1 BIRT\n2 DATE 1900\n",
     [](GEDCOMRecord& r) {
         auto birt = child(r, "BIRT");
         // Both the parent and the anchor belong to the birth, and the new line is made at level 2
         // to fit below it.
         r.addStructure(line(r, 2, "PLAC", "Oslo"), birt.get(), child(*birt, "DATE").get(), false);
     },
     "1 BIRT\n2 DATE 1900\n2 PLAC Oslo\n", {kChanged}},
    {"RemoveFirstChild", "1 NAME Ann /Berg/\n1 SEX F\n",
     [](GEDCOMRecord& r) { r.removeStructure(child(r, "NAME"), &r, nullptr); }, "1 SEX F\n", {kChanged}},
    {"RemoveMiddleChildComesBackInPlace", "1 NAME Ann /Berg/\n1 NOTE x\n1 SEX F\n",
     [](GEDCOMRecord& r) { r.removeStructure(child(r, "NOTE"), &r, nullptr); }, "1 NAME Ann /Berg/\n1 SEX F\n",
     {kChanged}},
    {"RemoveNestedStructure", "1 BIRT\n2 DATE 1900\n2 PLAC Oslo\n",
     [](GEDCOMRecord& r) {
         auto birt = child(r, "BIRT");
         // The parent passed is the structure that directly holds the line, not the record.
         r.removeStructure(child(*birt, "PLAC"), birt.get(), nullptr);
     },
     "1 BIRT\n2 DATE 1900\n", {kChanged}},
    {"ReplaceStructuresAtIndexes", "1 NAME Ann /Berg/\n1 NOTE x\n1 SEX F\n",
     [](GEDCOMRecord& r) {
         // A copy of the list, so the two entries can be named by their old places in the call
         // that exchanges them.
         auto list = r.structures();
         // The indexes and the structures pair up: place 0 gets the old third line and place 2 the
         // old first. Place 1 is not named and stays.
         r.replaceStructuresAtIndexes({0, 2}, {list[2], list[0]});
     },
     "1 SEX F\n1 NOTE x\n1 NAME Ann /Berg/\n", {kChanged}},
    {"RestrictionPrivacyGoesAfterSex", "1 NAME Ann /Berg/\n1 SEX F\n1 NOTE x\n",
     [](GEDCOMRecord& r) { r.setResn(RestrictionPrivacy); }, "1 NAME Ann /Berg/\n1 SEX F\n1 RESN privacy\n1 NOTE x\n",
     {kChanged}},
    {"RestrictionWithoutSexGoesLast", "1 NAME Ann /Berg/\n",
     [](GEDCOMRecord& r) { r.setResn(RestrictionLocked); }, "1 NAME Ann /Berg/\n1 RESN locked\n", {kChanged}},
    {"RestrictionChangedInPlace", "1 RESN privacy\n1 SEX F\n",
     [](GEDCOMRecord& r) { r.setResn(RestrictionConfidential); }, "1 RESN confidential\n1 SEX F\n", {kContents}},
    {"UnlockingRemovesTheRestriction", "1 SEX F\n1 RESN Locked\n",
     [](GEDCOMRecord& r) { r.setResn(RestrictionNone); }, "1 SEX F\n", {kChanged}},
    {"FirstChangeAppendsChanDateAndTime", "1 NAME Ann /Berg/\n", [](GEDCOMRecord& r) { r.setChangeDate(); },
     "1 NAME Ann /Berg/\n1 CHAN\n2 DATE 5 MAR 2024\n3 TIME 13:45:07\n", {kChanged}, true},
    {"LaterChangeRewritesDateAndTime", "1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 01:02:03\n1 SEX F\n",
     [](GEDCOMRecord& r) { r.setChangeDate(); }, "1 CHAN\n2 DATE 5 MAR 2024\n3 TIME 13:45:07\n1 SEX F\n",
     {kContents, kContents}, true},
    {"ChanWithOnlyADateGainsATime", "1 CHAN\n2 DATE 1 JAN 2000\n2 NOTE n\n",
     [](GEDCOMRecord& r) { r.setChangeDate(); }, "1 CHAN\n2 DATE 5 MAR 2024\n3 TIME 13:45:07\n2 NOTE n\n",
     {kContents, kChanged}, true},
    {"ChanWithoutDateGainsDateAndTimeLast", "1 CHAN\n2 NOTE n\n", [](GEDCOMRecord& r) { r.setChangeDate(); },
     "1 CHAN\n2 NOTE n\n2 DATE 5 MAR 2024\n3 TIME 13:45:07\n", {kChanged}, true},
    {"WithoutTrackingAChangeOnlyDropsTheCache", "1 SEX F\n", [](GEDCOMRecord& r) { r.setChangeDate(); },
     "1 SEX F\n", {}},
    {"InsertUUIDAppendsKLID", "1 SEX F\n",
     [](GEDCOMRecord& r) {
         // Switched on only here, after the record was added: with it on earlier, the store's
         // re-read would already have given the record a _KLID and insertUUID() would return
         // false. Undo and redo don't run this function again, so redo has to bring back the same
         // UUID-1.
         GEDCOMRecord::setInsertingUUIDs(true);
         EXPECT_TRUE(r.insertUUID());
     },
     "1 SEX F\n1 _KLID UUID-1\n", {kChanged}},
};

// GoogleTest builds the test names from these, so each row needs a unique name of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RecordEditing, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- notifications' user info

TEST(RecordEditingNotes, AdditionCarriesStructureRecordAndScroll) {
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", "1 SEX F\n");
    auto note = line(*record, 1, "NOTE", "x");
    NotificationLog log;
    // The last argument is true here because it travels to the listener as "scrollToView".
    record->addStructure(note, record.get(), nullptr, true);
    ASSERT_EQ(log.posted.size(), 1u);
    const auto& n = log.posted[0];
    EXPECT_EQ(n.object, static_cast<const GEDCOMObject*>(record.get()));
    EXPECT_EQ(n.userInfo.get("structure")->objectAs<GEDCOMStructure>(), note);
    EXPECT_EQ(n.userInfo.get("theRecord")->objectAs<GEDCOMRecord>(), record);
    EXPECT_TRUE(n.userInfo.get("scrollToView")->toBool());
}

TEST(RecordEditingNotes, RemovalNamesTheAskingBrowserOrTheEmptyText) {
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", "1 SEX F\n1 NOTE x\n2 CONT y\n");
    auto browser = std::make_shared<Object>();
    struct Case {
        const char* tag;
        std::shared_ptr<Object> from;
    } cases[] = {{"SEX", nullptr}, {"NOTE", browser}};
    // Both removals work on the same record, one after the other, so NOTE goes when SEX is already
    // gone.
    for (const auto& c : cases) {
        NotificationLog log;
        record->removeStructure(child(*record, c.tag), record.get(), c.from);
        ASSERT_FALSE(log.posted.empty());
        // The change is posted last, after the "Will Remove" notification that announces it.
        const auto& n = log.posted.back();
        EXPECT_EQ(n.name, kChanged);
        if (c.from) {
            EXPECT_EQ(n.userInfo.get("removing")->object(), browser);
        } else {
            // Without an asking browser the entry is still there and holds an empty text, so a
            // listener finds the key either way.
            EXPECT_EQ(n.userInfo.get("removing")->toString("?"), "");
        }
        // NOTE has a CONT line below it, yet there is one announcement for the branch and not one
        // for each line.
        EXPECT_EQ(log.count("Record Structure Will Remove Notification"), 1u) << c.tag;
    }
}

TEST(RecordEditingNotes, ParentOutsideTheRecordChangesAndPostsNothing) {
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", "1 SEX F\n");
    // Made for this record but never added to it, so it is no valid parent here.
    auto stray = line(*record, 1, "BIRT", "");
    NotificationLog log;
    record->addStructure(line(*record, 2, "DATE", "1900"), stray.get(), nullptr, false);
    // SEX is in the record, but the parent given is not, and the parent decides: nothing is
    // removed.
    record->removeStructure(child(*record, "SEX"), stray.get(), nullptr);
    EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 SEX F\n");
    EXPECT_TRUE(log.posted.empty());
    // The refused calls must not leave an empty step that the user would have to undo.
    EXPECT_FALSE(store.undo.canUndo());
}

// ---- restriction, damage and UUID

TEST(RecordRestrictionTest, ReadsTheWordInAnyCase) {
    struct Case {
        const char* lines;
        RecordRestriction code;
        const char* text;
    } cases[] = {
        {"1 SEX F\n", RestrictionNone, "unlocked"},       {"1 RESN\n", RestrictionNone, "unlocked"},
        {"1 RESN LoCkEd\n", RestrictionLocked, "locked"}, {"1 RESN Privacy\n", RestrictionPrivacy, "privacy"},
        {"1 RESN confidential\n", RestrictionConfidential, "confidential"},
        {"1 RESN secret\n", RestrictionNone, "unlocked"},
    };
    // An empty line and an unknown word such as "secret" count as no restriction, and resnString()
    // gives the plain lower-case word whatever the case in the file. Only a locked record gets a
    // value from canBeDeleted(); privacy and confidential don't hinder it.
    for (const auto& c : cases) {
        FakeRecordStore store;
        auto record = store.add("@I1@", "INDI", c.lines);
        EXPECT_EQ(record->resn(), c.code) << c.lines;
        EXPECT_EQ(record->resnString(), c.text) << c.lines;
        EXPECT_EQ(record->isLocked(), c.code == RestrictionLocked);
        EXPECT_EQ(record->canBeDeleted(0).has_value(), c.code == RestrictionLocked);
    }
}

TEST(RecordDamageTest, DescribesBitsInPrecedenceOrder) {
    struct Case {
        std::uint32_t bits;
        const char* first;
        std::vector<std::string> all;
    } cases[] = {
        {0, "Valid record", {}},
        {2 | 16, "Invalid line tag", {"Invalid line tag", "Invalid record ID"}},
        {1 | 8 | 32, "Duplicate record ID",
         {"Duplicate record ID", "Extra Header or Submission record", "Missing level number"}},
        {4, "Misordered level numbers", {"Misordered level numbers"}},
        {64, "Unexpected corruption type", {}},
    };
    // describeCorruption() gives the first entry of the list that allCorruptions() builds, so 1 |
    // 8 | 32 reads "Duplicate record ID" although three things are wrong. The list is absent only
    // for 0: the unnamed bit 64 still marks damage, but its list is empty.
    for (const auto& c : cases) {
        GEDCOMRecord record;
        record.setCorrupt(c.bits);
        EXPECT_EQ(record.describeCorruption(), c.first);
        auto all = record.allCorruptions();
        EXPECT_EQ(all.has_value(), c.bits != 0);
        if (all) {
            EXPECT_EQ(*all, c.all);
        }
    }
    // A record made without arguments has "UNKNOWN" for both and not empty texts.
    GEDCOMRecord unknown;
    EXPECT_EQ(unknown.grecordID(), "UNKNOWN");
    EXPECT_EQ(unknown.recordType(), "UNKNOWN");
}

TEST(RecordUUIDTest, ExistingKLIDIsKeptEvenWhenEmpty) {
    RecordEnvironment environment(false, true);
    // The line itself counts and not its contents: an empty _KLID is neither filled nor joined by
    // a second one.
    for (const char* uuid : {"ABC", ""}) {
        FakeRecordStore store;
        auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
        record->addLevel(1, "_KLID", uuid);
        store.install(record);
        const std::string before = record->gedcomString();
        EXPECT_FALSE(record->insertUUID());
        EXPECT_EQ(record->gedcomString(), before);
    }
}

// Without a maker set, a read draws its own UUIDs on its tidying threads:
// random version 4 ones in the usual upper-case groups, last in the record,
// never twice the same on one thread or across threads, and never over one
// the record has.
TEST(RecordUUIDTest, ARecordReadGetsARandomUUIDLast) {
    RecordEnvironment environment(false, true);
    // Takes away the environment's counting maker, so the record's own generator is used.
    GEDCOMRecord::setUUIDMaker({});
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kEach = 500;
    std::vector<std::shared_ptr<GEDCOMRecord>> records;
    for (std::size_t i = 0; i < kThreads * kEach; ++i) {
        // The same ID for all is no clash, because these records are in no store.
        records.push_back(std::make_shared<GEDCOMRecord>("@I1@", "INDI"));
        records.back()->addLevel(1, "SEX", "F");
    }
    // One char for each record and not vector<bool>, which packs its values into shared words:
    // threads writing neighbouring entries would race there.
    std::vector<char> added(records.size(), 0);
    runInParts(kThreads, [&](std::size_t part) {
        // Each part has its own range, so part 1 takes 500 to 999, and no two threads touch the
        // same record.
        for (std::size_t i = part * kEach; i < (part + 1) * kEach; ++i) added[i] = records[i]->prepareAfterRead();
    });
    EXPECT_EQ(added, std::vector<char>(records.size(), 1));
    // The fixed 4 is the version digit of a random UUID, and [89AB] holds its variant bits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    std::set<char> digits;
    for (const auto& record : records) {
        ASSERT_EQ(record->structures().size(), 2u);
        const auto& line = record->structures().back();
        ASSERT_EQ(line->gtag(), "_KLID");
        EXPECT_EQ(line->glevel(), 1);
        ASSERT_TRUE(std::regex_match(std::string(line->contents()), form)) << std::string(line->contents());
        // insert() reports false for a text already in the set, so one repeat among the 2000
        // fails, whichever threads drew the pair.
        EXPECT_TRUE(seen.insert(std::string(line->contents())).second) << std::string(line->contents());
        digits.insert(line->contents().begin(), line->contents().end());
        EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 SEX F\n1 _KLID " + std::string(line->contents()) + "\n");
    }
    EXPECT_EQ(digits.size(), 17u);  // every digit and letter, and the dash
    auto kept = std::make_shared<GEDCOMRecord>("@I2@", "INDI");
    kept->addLevel(1, "_KLID", "ABC");
    kept->addLevel(1, "SEX", "M");
    // Nothing is added, and the _KLID also stays ahead of SEX: being last holds only for a new
    // one.
    EXPECT_FALSE(kept->prepareAfterRead());
    EXPECT_EQ(kept->gedcomString(), "0 @I2@ INDI\n1 _KLID ABC\n1 SEX M\n");
}

TEST(RecordUUIDTest, NewRecordTellsItsStore) {
    RecordEnvironment environment(false, true);
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", "1 SEX F\n");  // the re-read tidies before the store knows it
    EXPECT_EQ(record->recordUUID(), "UUID-1");
    // An empty text removes the line, which insertUUID() needs, since it would refuse with any
    // _KLID present.
    record->setRecordUUID("");
    EXPECT_TRUE(record->insertUUID());
    EXPECT_TRUE(store.insertedUUIDs);
    // The maker counts on, so the 2 shows a new draw and not the first UUID put back.
    EXPECT_EQ(record->recordUUID(), "UUID-2");
}

TEST(RecordUUIDTest, SettingTheUUIDLeavesNothingToUndo) {
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", "1 SEX F\n");
    // Each step starts from the text the one before left: append, change in place, remove, and
    // remove again with nothing there.
    struct Step {
        const char* uuid;
        const char* text;
    } steps[] = {
        {"AAA", "1 SEX F\n1 _KLID AAA\n"},
        {"BBB", "1 SEX F\n1 _KLID BBB\n"},
        {"", "1 SEX F\n"},
        {"", "1 SEX F\n"},
    };
    for (const auto& s : steps) {
        record->setRecordUUID(s.uuid);
        EXPECT_EQ(record->gedcomString(), std::string("0 @I1@ INDI\n") + s.text);
    }
    EXPECT_FALSE(store.undo.canUndo());
    // Keeping these changes off the stack must not leave registration switched off, or later edits
    // could not be undone.
    EXPECT_TRUE(store.undo.isUndoRegistrationEnabled());
}

}  // namespace
}  // namespace kl
