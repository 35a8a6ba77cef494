// A record's life: re-reading its own text, tidying (or, when damaged, not),
// its cached text never going stale, setters waiting for a store, staying
// alive in undo, and the class switches read from the user defaults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "RecordTestSupport.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"

namespace kl {
namespace {

using test::AlertScope;
using test::FakeRecordStore;
using test::RecordEnvironment;

// ---- self re-reading

TEST(RecordReparse, AnotherIDWaitsAndTheHeaderIgnoresIt) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    // An ID in the text that differs from the record's own is not taken at once. grecordID() stays
    // "@I1@" while "@I5@" waits in changeToRecordID(); changeRecordID() then applies it and
    // empties the waiting value.
    record->reparse("0 @I5@ INDI\n1 SEX F\n");
    EXPECT_EQ(record->grecordID(), "@I1@");
    EXPECT_EQ(record->changeToRecordID(), std::optional<std::string>("@I5@"));
    record->changeRecordID();
    EXPECT_EQ(record->grecordID(), "@I5@");
    EXPECT_FALSE(record->changeToRecordID());

    // A header's first line carries no ID, so nothing is left waiting, and the line is written
    // back as plain "0 HEAD".
    auto head = std::make_shared<HEADRecord>();
    head->reparse("0 HEAD\n1 CHAR UTF-8\n");
    EXPECT_FALSE(head->changeToRecordID());
    EXPECT_EQ(head->gedcomString(), "0 HEAD\n1 CHAR UTF-8\n");
}

TEST(RecordReparse, ASecondRecordBecomesAnErrorLine) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    // The text holds two level 0 lines. The first belongs to the record itself, so three
    // structures remain: SEX F, the stray "0 @I2@ INDI" kept at level -1 behind "ERROR: ", and SEX
    // M. The line after the stray one is still read.
    const std::string text = "0 @I1@ INDI\n1 SEX F\n0 @I2@ INDI\n1 SEX M\n";
    record->reparse(text);
    EXPECT_TRUE(record->isCorrupt(CorruptMissingLevel));
    ASSERT_EQ(record->structures().size(), 3u);
    EXPECT_EQ(record->structures()[1]->glevel(), -1);
    EXPECT_EQ(record->structures()[1]->contents(), "ERROR: 0 @I2@ INDI");
}

TEST(RecordReparse, TheTypeStaysAndTheUserIsTold) {
    // Gathers the alerts in scope.alerts->shown, so the test can read the message and the
    // informative text.
    AlertScope scope;
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    record->reparse("0 @I1@ FAM\n1 HUSB @I2@\n");
    EXPECT_EQ(record->recordType(), "INDI");
    // Only the type is refused. The HUSB line from the same text is taken over, although it was
    // written for a FAM record.
    EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 HUSB @I2@\n");
    ASSERT_EQ(scope.alerts->shown.size(), 1u);
    EXPECT_EQ(scope.alerts->shown[0].message, "The type of record cannot be changed in the source editor.");
    EXPECT_EQ(scope.alerts->shown[0].informative,
              "You tried to change a INDI record to a FAM record; it will remain a INDI record.");
}

TEST(RecordReparse, TextThatIsNotGEDCOMLeavesTheRecordAlone) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    record->reparse("0 @I1@ INDI\n1 SEX F\n");
    // The first reparse gives the record something to lose. The failed one must answer false and
    // leave that text whole, not half replaced.
    EXPECT_FALSE(record->reparse("hello"));
    EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 SEX F\n");
}

struct TidyCase {
    const char* name;
    const char* text;
    // The full text expected after reading, first line included. It equals the text read only when
    // nothing was tidied and the ID was usable.
    const char* written;
    // The exact value expected from corrupt() after reading; 0 stands for a clean record.
    std::uint32_t bits;
};

class RecordTidying : public ::testing::TestWithParam<TidyCase> {};

// A clean record is tidied (continuations joined, a UUID added; a bare
// tagged line is a fact and stays); a damaged one keeps every line, written
// back as read.
TEST_P(RecordTidying, TidiesOnlyCleanRecords) {
    const TidyCase& c = GetParam();
    RecordEnvironment environment(false, true);
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    // Marks the record damaged before it is read. Since corrupt() must afterwards equal the case's
    // bits alone, this shows that reparse drops old marks, while wasCorrupt() still remembers
    // them.
    record->setCorrupt(CorruptInvalidTag);
    record->reparse(c.text);
    EXPECT_EQ(record->corrupt(), c.bits);
    EXPECT_EQ(record->gedcomString(), c.written);
    EXPECT_TRUE(record->wasCorrupt(CorruptInvalidTag));
}

// In the clean case "a" and CONC "b" become "ab", CONT stays a line of its own and the _KLID line
// comes last. The damaged cases keep "2 CONC b" apart and gain no _KLID, which shows that tidying
// was skipped. With "@@" as the ID the record keeps its own, so the first line is written with
// @I1@.
const TidyCase kTidyCases[] = {
    {"Clean", "0 @I1@ INDI\n1 NOTE a\n2 CONC b\n2 CONT c\n1 EMPTY\n1 SEX F\n",
     "0 @I1@ INDI\n1 NOTE ab\n2 CONT c\n1 EMPTY\n1 SEX F\n1 _KLID UUID-1\n", 0},
    {"MisorderedLevels", "0 @I1@ INDI\n1 NOTE a\n2 CONC b\n1 BIRT\n3 DATE x\n1 EMPTY\n",
     "0 @I1@ INDI\n1 NOTE a\n2 CONC b\n1 BIRT\n3 DATE x\n1 EMPTY\n", CorruptMisorderedLevels},
    {"LineWithoutLevel", "0 @I1@ INDI\n1 NOTE a\n2 CONC b\njunk here\n1 EMPTY\n",
     "0 @I1@ INDI\n1 NOTE a\n2 CONC b\njunk here\n1 EMPTY\n", CorruptMissingLevel},
    {"InvalidID", "0 @@ INDI\n1 NOTE a\n2 CONC b\n", "0 @I1@ INDI\n1 NOTE a\n2 CONC b\n", CorruptInvalidID},
};

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RecordTidying, ::testing::ValuesIn(kTidyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the cached text

struct CacheCase {
    const char* name;
    // One change to the record. It must alter the written text, because the test also demands that
    // the new text differs from the saved one.
    std::function<void(GEDCOMRecord&)> change;
};

class RecordCache : public ::testing::TestWithParam<CacheCase> {};

// A fast save must write what the tree holds, whatever road changed it.
TEST_P(RecordCache, EveryChangeDropsTheCachedText) {
    RecordEnvironment environment(false, false, true);
    FakeRecordStore store;
    // The cases look up NAME, BIRT and NOTE here and use the result unchecked, so each of these
    // lines must stay for the table below to work.
    auto record = store.add("@I1@", "INDI", "1 NAME Ann /Berg/\n1 BIRT\n2 DATE 1900\n1 NOTE @N1@\n");
    std::string saved;
    record->appendGEDCOMRecord(saved, true);
    // Without a cached text at this point the rest would pass even if no change ever dropped the
    // cache.
    ASSERT_TRUE(record->hasCachedText());
    GetParam().change(*record);
    std::string again;
    record->appendGEDCOMRecord(again, true);
    // The text to compare against, gathered in a string of its own. If a change left the cache
    // standing, the second save would repeat the old text and differ from this one.
    std::string fresh;
    record->appendGEDCOM(fresh);
    EXPECT_EQ(again, fresh);
    // Guards against a case that changes nothing: there the stale text and the fresh one would be
    // equal, and the check above would prove nothing.
    EXPECT_NE(again, saved);
}

StructureRef birt(GEDCOMRecord& r) { return r.findChild("BIRT", false); }

// The changes come from different depths: setters called on a child, an insertion below a child,
// and calls on the record itself. NestedInsertion names GEDCOMObject::addStructure outright, so no
// override is chosen, while UndoableAddition goes through the record's own call. A new way of
// changing a record needs a case here.
const CacheCase kCacheCases[] = {
    {"SetContents", [](GEDCOMRecord& r) { r.findChild("NAME", false)->setContents("Bo /Berg/"); }},
    {"ChangeContents", [](GEDCOMRecord& r) { r.findChild("NAME", false)->changeContents("Bo /Berg/"); }},
    {"QuickMemo", [](GEDCOMRecord& r) { birt(r)->setQuickMemo("memo"); }},
    {"ReadTag", [](GEDCOMRecord& r) { birt(r)->setReadTag("DEAT"); }},
    {"NestedInsertion",
     [](GEDCOMRecord& r) { birt(r)->GEDCOMObject::addStructure(GEDCOMStructure::make(&r, 2, "PLAC", "Oslo")); }},
    {"UndoableAddition",
     [](GEDCOMRecord& r) { r.addStructure(GEDCOMStructure::make(&r, 1, "SEX", "F"), &r, nullptr, false); }},
    {"UUIDInsertion",
     [](GEDCOMRecord& r) {
         // The switch is static and so holds for the whole class, not for this record alone. It is
         // set before the call so that insertUUID() adds a line.
         GEDCOMRecord::setInsertingUUIDs(true);
         r.insertUUID();
     }},
    {"UUIDSetting", [](GEDCOMRecord& r) { r.setRecordUUID("ABC"); }},
    {"LinkRenamedWithoutUndo", [](GEDCOMRecord& r) { r.changeCrossRef("NOTE", "@N1@", "@N2@"); }},
    {"Move", [](GEDCOMRecord& r) { r.moveStructure(birt(r), nullptr); }},
    {"ChildRemoved", [](GEDCOMRecord& r) { r.removeChild("NOTE", true); }},
    {"IDChanged", [](GEDCOMRecord& r) { r.setGrecordID("@I9@"); }},
    {"Reparsed", [](GEDCOMRecord& r) { r.reparse("0 @I1@ INDI\n1 SEX M\n"); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordCache, ::testing::ValuesIn(kCacheCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordCacheSwitch, OffMeansFreshTextAndNoCache) {
    // Differs from the environment of the RecordCache tests in the third argument alone. The text
    // must still be written in full, but no copy may be kept.
    RecordEnvironment environment(false, false, false);
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    record->reparse("0 @I1@ INDI\n1 SEX F\n");
    std::string text;
    record->appendGEDCOMRecord(text, true);
    EXPECT_EQ(text, "0 @I1@ INDI\n1 SEX F\n");
    EXPECT_FALSE(record->hasCachedText());
}

TEST(RecordCacheSwitch, UndoAndRedoDropTheCache) {
    RecordEnvironment environment(true, false, true);
    FakeRecordStore store;
    auto record = store.add("@I1@", "INDI", "1 SEX F\n");
    // Made before the loop, so that step 0 has a change to undo and step 1 the same change to
    // redo.
    record->findChild("SEX", false)->setReadContents("M");
    for (int step = 0; step < 2; ++step) {
        std::string text;
        // Fills the cache again in each step. Without this, the check after the redo would pass
        // merely because the undo had already emptied it.
        record->appendGEDCOMRecord(text, true);
        ASSERT_TRUE(record->hasCachedText());
        if (step == 0) store.undo.undo(); else store.undo.redo();
        EXPECT_FALSE(record->hasCachedText()) << step;
    }
}

// ---- setters waiting for a store

TEST(RecordDeferredSetters, RunOnceWhenInstalledAndNeverAfterTheRecordIsGone) {
    FakeRecordStore store;
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    int runs = 0;
    // True means the setter was taken and is waiting; it must not have run yet, as the record is
    // in no store.
    EXPECT_TRUE(record->deferUntilInstalled([&runs] { ++runs; }));
    EXPECT_EQ(runs, 0);
    store.install(record);
    EXPECT_EQ(runs, 1);
    // Installing the same record again must not repeat the setter, so a setter that has run may
    // not stay in the waiting list.
    store.install(record);
    EXPECT_EQ(runs, 1);
    // For an installed record the answer is false: there is nothing left to wait for.
    EXPECT_FALSE(record->deferUntilInstalled([&runs] { ++runs; }));

    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto orphan = std::make_shared<GEDCOMRecord>("@I2@", "INDI");
    // The setter holds its own copy of the token. After token.reset() that copy is the last owner,
    // so watch expires only when the setter itself is destroyed, here together with the record
    // that never reached a store.
    orphan->deferUntilInstalled([token] { ++*token; });
    token.reset();
    EXPECT_EQ(orphan->pendingSetterCount(), 1u);
    orphan.reset();
    EXPECT_TRUE(watch.expired());
}

// ---- shared ownership

TEST(RecordOwnership, ADeletedRecordLivesOnInItsUndo) {
    FakeRecordStore store;
    // A weak pointer, so that the test does not itself keep the record alive. The inner block ends
    // the strong one, leaving the undo as the owner being tested.
    std::weak_ptr<GEDCOMRecord> watch;
    {
        auto record = store.add("@I1@", "INDI", "1 SEX F\n1 NOTE x\n");
        watch = record;
        // One group for both steps, so that a single undo brings back the record and its NOTE
        // line.
        store.undo.beginUndoGrouping();
        record->removeStructure(record->findChild("NOTE", false), record.get(), nullptr);
        store.deleteRecord(record);
        store.undo.endUndoGrouping();
    }
    ASSERT_FALSE(watch.expired());
    store.undo.undo();
    auto back = store.recordWithID("@I1@", "INDI");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gedcomString(), "0 @I1@ INDI\n1 SEX F\n1 NOTE x\n");
}

// ---- class switches and new-record text

TEST(RecordSwitches, ReadFromTheUserDefaults) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("kl-record-switches-" + std::to_string(::getpid()));
    RecordEnvironment environment;
    {
        // The inner block ends the defaults object before its folder is removed.
        UserDefaults defaults("RecordSwitches", folder);
        defaults.registerDefaults(Dictionary{{"Insert UUIDs", Value(false)}, {"Allow Fast Saves", Value(true)}});
        // A set value must win over a registered one: "Allow Fast Saves" is registered true, set
        // false, and read as false. "Insert UUIDs" is only registered. The other two switches
        // checked have no entry here and come out true.
        defaults.setObject(Value(false), "Allow Fast Saves");
        GEDCOMRecord::readSwitchesFromDefaults(defaults);
        EXPECT_TRUE(GEDCOMRecord::trackingChangeDates());
        EXPECT_FALSE(GEDCOMRecord::insertingUUIDs());
        EXPECT_FALSE(GEDCOMRecord::cachingWhenSave());
        EXPECT_TRUE(GEDCOMRecord::addingCreationDates());
    }
    std::filesystem::remove_all(folder);
}

TEST(RecordNewText, CarriesTheCreationStampWhenAsked) {
    RecordEnvironment environment;
    GEDCOMRecord record("@I1@", "INDI");
    EXPECT_EQ(record.textForNewRecord(false), "1 REFN 5 MAR 2024 13:45:07\n2 TYPE Creation Date");
    GEDCOMRecord::setAddingCreationDates(false);
    // With the switch off the answer is empty even when the argument is true.
    EXPECT_EQ(record.textForNewRecord(true), "");
    // The switch belongs to the class, so it is turned on again for tests that run later in the
    // same process.
    GEDCOMRecord::setAddingCreationDates(true);
}

TEST(RecordNames, BaseFormsOfARecord) {
    GEDCOMRecord record("@X3@", "_CUSTOM");
    EXPECT_EQ(record.viewName(), "Record ID @X3@");
    EXPECT_EQ(record.ipnSearch(), "Record ID @X3@");
    EXPECT_EQ(record.reportDescription(0).toString(), "This custom record has tag _CUSTOM and record ID @X3@");
    // The argument picks the form of the answer: 0 gives one sentence, kReportList an array with
    // one entry for each fact.
    EXPECT_EQ(*record.reportDescription(GEDCOMRecord::kReportList).array(),
              (Array{"Record Type: _CUSTOM", "Name: Record ID @X3@"}));
    EXPECT_FALSE(record.scriptRecordType());
    EXPECT_EQ(GEDCOMRecord("@L1@", "_LOG").scriptRecordType(), std::optional<std::string>("_logRecords"));
}

}  // namespace
}  // namespace kl
