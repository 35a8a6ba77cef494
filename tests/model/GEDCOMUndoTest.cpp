/*
 * Checks that edits to a record's tree can be undone and redone exactly and that views are told of
 * them. Each test starts from a fresh Document holding the same small individual, changes it, and
 * then looks at the written text, the number of undo steps and the notifications logged. Table
 * cases cover changes that must count as one step and calls that must leave everything alone.
 * Further tests look at the order and details of notifications and at how long undo actions last
 * and what they keep alive.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TreeTestSupport.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"

namespace kl {
namespace {

namespace names = notification_names;

// The tags looked up occur once each, so a search by tag is unambiguous. The _MEMO line is read as
// the quick comment of PLAC and is not a structure of its own. The expected texts below are edits
// of this one and must follow it when it changes.
const char* kIndividual =
    "0 @I1@ INDI\n"
    "1 NAME Ann /Smith/\n"
    "1 BIRT\n"
    "2 DATE 1 JAN 1900\n"
    "2 PLAC Rome\n"
    "3 _MEMO checked\n"
    "1 SEX F\n";

// A record in an undoable document, with its structures at hand by tag.
struct Document {
    // Declared before the record, so it is destroyed after it and the record's pointer to it stays
    // valid throughout.
    UndoManager undo;
    std::shared_ptr<GEDCOMRecord> record = test::readRecord(kIndividual);
    // Set only once the record is read, so reading leaves no undo steps and the counts start at
    // zero. The record keeps the address of this member, so pass a Document by reference and do
    // not copy it.
    Document() { record->setUndoManager(&undo); }
    StructureRef find(const char* tag) { return record->findStructureWithTag(tag); }
    std::string text() const { return record->gedcomString(); }
    // The new structure knows its record but is not in the tree until addStructure puts it there.
    StructureRef make(int level, const char* tag, const char* contents) {
        return GEDCOMStructure::make(record.get(), level, tag, contents);
    }
};

struct UndoCase {
    const char* name;
    std::function<void(Document&)> change;
    const char* notification;  // nullptr: the change announces nothing
    // The whole record as written after the change, so side effects on other lines show up too.
    const char* changedText;
    // Changes that also mark the record changed register that too, so the
    // caller groups them into one step, as a cell commit does.
    bool marksRecordChanged = false;
};

class UndoableChange : public ::testing::TestWithParam<UndoCase> {};

// Undoing, redoing and undoing again shows that the redo also registers its way back. One step
// must remain to be redone at the end.
TEST_P(UndoableChange, RegistersOneUndoPostsAndRestoresExactly) {
    const UndoCase& c = GetParam();
    Document doc;
    const std::string before = doc.text();
    std::size_t posted = 0;
    {
        // Lives only in this block, and the count is copied out of it, so what undo and redo post
        // later does not add to the total.
        test::NotificationLog log;
        // Without the group the change and the record's changed mark would be registered as
        // separate actions, and the count of one below would not hold.
        if (c.marksRecordChanged) doc.undo.beginUndoGrouping();
        c.change(doc);
        if (c.marksRecordChanged) doc.undo.endUndoGrouping();
        if (c.notification) posted = log.count(c.notification);
    }
    EXPECT_EQ(doc.undo.undoCount(), 1u);
    if (c.notification) {
        EXPECT_EQ(posted, 1u);
    }
    const std::string after = doc.text();
    EXPECT_EQ(after, c.changedText);

    doc.undo.undo();
    EXPECT_EQ(doc.text(), before);
    doc.undo.redo();
    EXPECT_EQ(doc.text(), after);
    doc.undo.undo();
    EXPECT_EQ(doc.text(), before);
    EXPECT_EQ(doc.undo.redoCount(), 1u);
}

// The anchor rules differ by call. With nullptr, moveStructure puts a structure last but
// addStructure puts it first in the record. An anchor that is not a child of the parent sends a
// moved structure to the front and an added one to the end. A quick comment is written directly
// below its structure, before the children, whenever it was set. FixLevel moves the whole branch:
// BIRT goes from 1 to 2, its children from 2 to 3 and the _MEMO line from 3 to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoableChange,
    ::testing::Values(
        UndoCase{"SetContents", [](Document& d) { d.find("DATE")->setContents("2 FEB 1901"); },
                 names::RecordStructureContentsChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 2 FEB 1901\n2 PLAC Rome\n3 _MEMO checked\n1 SEX F\n"},
        UndoCase{
            "AppendContents", [](Document& d) { d.find("NAME")->appendContents(" Jr"); },
            names::RecordStructureContentsChanged,
            "0 @I1@ INDI\n1 NAME Ann /Smith/ Jr\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n1 SEX F\n"},
        UndoCase{"SetReadContents", [](Document& d) { d.find("SEX")->setReadContents("M"); },
                 names::RecordStructureContentsChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n1 SEX M\n",
                 true},
        UndoCase{"SetQuickComment", [](Document& d) { d.find("BIRT")->setQuickComment("baptism?"); },
                 names::RecordStructureContentsChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 _MEMO baptism?\n2 DATE 1 JAN 1900\n2 PLAC Rome\n"
                 "3 _MEMO checked\n1 SEX F\n"},
        UndoCase{"ClearQuickMemo", [](Document& d) { d.find("PLAC")->setQuickMemo(""); },
                 names::RecordStructureContentsChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n1 SEX F\n"},
        UndoCase{"SetReadTag", [](Document& d) { d.find("BIRT")->setReadTag("CHR"); }, names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 CHR\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n1 SEX F\n",
                 true},
        UndoCase{"MoveToFront", [](Document& d) { d.record->moveStructure(d.find("SEX"), d.find("NAME").get()); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 SEX F\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n"},
        UndoCase{"MoveToEnd", [](Document& d) { d.record->moveStructure(d.find("NAME"), nullptr); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n1 SEX F\n1 NAME Ann /Smith/\n"},
        UndoCase{"MoveBeforeStrangerGoesFirst",
                 [](Document& d) { d.find("BIRT")->moveStructure(d.find("PLAC"), d.find("NAME").get()); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 PLAC Rome\n3 _MEMO checked\n2 DATE 1 JAN 1900\n1 SEX F\n"},
        UndoCase{"AddToRecordAfterAnchor",
                 [](Document& d) {
                     // The note lands directly after the anchor NAME. The last argument is the
                     // scroll flag passed on to the views and has no bearing on the position.
                     d.record->addStructure(d.make(1, "NOTE", "hi"), d.record.get(), d.find("NAME").get(), true);
                 },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 NOTE hi\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO "
                 "checked\n1 SEX F\n"},
        UndoCase{"AddToRecordWithoutAnchorGoesFirst",
                 [](Document& d) { d.record->addStructure(d.make(1, "NOTE", "hi"), d.record.get(), nullptr, false); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NOTE hi\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO "
                 "checked\n1 SEX F\n"},
        UndoCase{"AddBelowStructureWithForeignAnchorGoesLast",
                 [](Document& d) {
                     // Belongs to no record and so cannot be among BIRT's children. The local
                     // keeps it alive while the call uses its raw pointer.
                     auto stranger = GEDCOMStructure::make(nullptr, 2, "X", "");
                     d.record->addStructure(d.make(2, "SOUR", "@S1@"), d.find("BIRT").get(), stranger.get(), false);
                 },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n2 SOUR "
                 "@S1@\n1 SEX F\n"},
        UndoCase{"RemoveFromRecord",
                 [](Document& d) { d.record->removeStructure(d.find("BIRT"), d.record.get(), nullptr); },
                 names::RecordStructuresChanged, "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 SEX F\n"},
        UndoCase{"RemoveFirstChild",
                 [](Document& d) { d.record->removeStructure(d.find("NAME"), d.record.get(), nullptr); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n1 SEX F\n"},
        UndoCase{"RemoveNested",
                 [](Document& d) { d.record->removeStructure(d.find("PLAC"), d.find("BIRT").get(), nullptr); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n1 SEX F\n"},
        UndoCase{"SetGenericTagChangesExistingLine", [](Document& d) { d.find("BIRT")->setEventPlace("Milan"); },
                 names::RecordStructureContentsChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Milan\n3 _MEMO checked\n1 SEX F\n",
                 true},
        UndoCase{"SetGenericTagAddsMissingLineLast", [](Document& d) { d.find("BIRT")->setGenericTag("AGE", "0"); },
                 names::RecordStructuresChanged,
                 "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n3 _MEMO checked\n2 AGE 0\n1 "
                 "SEX F\n",
                 true},
        UndoCase{
            "FixLevel", [](Document& d) { d.find("BIRT")->fixLevel(2, d.record.get()); }, nullptr,
            "0 @I1@ INDI\n1 NAME Ann /Smith/\n2 BIRT\n3 DATE 1 JAN 1900\n3 PLAC Rome\n4 _MEMO checked\n1 SEX F\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UndoableChange, NothingIsRegisteredOrAnnouncedWhileRegistrationIsOff) {
    Document doc;
    // Switching registration off silences the contents notification too, so code that edits this
    // way has to refresh views by itself.
    doc.undo.disableUndoRegistration();
    test::NotificationLog log;
    doc.find("DATE")->setContents("1901");
    doc.find("DATE")->setQuickComment("x");
    doc.record->addStructure(doc.make(1, "NOTE", "n"), doc.record.get(), nullptr, false);
    EXPECT_EQ(doc.undo.undoCount(), 0u);
    EXPECT_EQ(log.count(names::RecordStructureContentsChanged), 0u);
}

TEST(UndoableChange, RemovalAnnouncesEachDescendantBeforeTheChange) {
    Document doc;
    auto birt = doc.find("BIRT");
    // Parent first, then the children in file order. The quick comment of PLAC has no entry
    // because it is not a structure.
    std::vector<const void*> expected{birt.get(), doc.find("DATE").get(), doc.find("PLAC").get()};
    // Opened after the lookups, so it holds only what the removal posts.
    test::NotificationLog log;
    doc.record->removeStructure(birt, doc.record.get(), nullptr);
    std::vector<const void*> announced;
    for (const auto& n : log.posted)
        if (n.name == names::RecordStructureWillRemove) announced.push_back(n.object);
    EXPECT_EQ(announced, expected);
    // The announcements of what will go come first and the notice of the finished change last, so
    // views can still let go of each structure in time.
    ASSERT_EQ(log.posted.back().name, names::RecordStructuresChanged);
    EXPECT_EQ(log.posted.back().object, doc.record.get());
    // Checked for null before use, since a missing key gives a null pointer.
    const Value* removing = log.posted.back().userInfo.get("removing");
    ASSERT_NE(removing, nullptr);
    // With no browser given the entry is still present and holds an empty text. The argument is a
    // fallback that would show up if the value were not a text.
    EXPECT_EQ(removing->toString("not a text"), "");
    EXPECT_EQ(log.posted.back().userInfo.get("structure")->objectAs<GEDCOMStructure>(), birt);
}

TEST(UndoableChange, RemovalNamesTheAskingBrowser) {
    Document doc;
    auto browser = std::make_shared<Object>();
    test::NotificationLog log;
    doc.record->removeStructure(doc.find("SEX"), doc.record.get(), browser);
    // The very object passed to removeStructure comes back, so a browser can recognise its own
    // removal by identity.
    EXPECT_EQ(log.posted.back().userInfo.get("removing")->object(), browser);
}

TEST(UndoableChange, AdditionCarriesStructureRecordAndScrollFlag) {
    Document doc;
    auto note = doc.make(1, "NOTE", "n");
    test::NotificationLog log;
    doc.record->addStructure(note, doc.record.get(), nullptr, true);
    // Refers into the log, so nothing may be posted while it is in use.
    const Dictionary& info = log.posted.back().userInfo;
    EXPECT_EQ(info.get("structure")->objectAs<GEDCOMStructure>(), note);
    EXPECT_EQ(info.get("theRecord")->objectAs<GEDCOMRecord>(), doc.record);
    // This is the last argument of addStructure.
    EXPECT_TRUE(info.get("scrollToView")->toBool());
}

struct NoChangeCase {
    const char* name;
    std::function<void(Document&)> change;
};

class ChangeThatDoesNothing : public ::testing::TestWithParam<NoChangeCase> {};

// The log must be entirely empty, so a call has to find out that it does not apply before it
// announces anything, including a coming removal.
TEST_P(ChangeThatDoesNothing, LeavesTreeUndoAndViewsAlone) {
    Document doc;
    const std::string before = doc.text();
    test::NotificationLog log;
    GetParam().change(doc);
    EXPECT_EQ(doc.text(), before);
    EXPECT_EQ(doc.undo.undoCount(), 0u);
    EXPECT_TRUE(log.posted.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeThatDoesNothing,
    ::testing::Values(NoChangeCase{"RemoveFromWrongParent",
                                   [](Document& d) {
                                       auto birt = d.find("BIRT");
                                       // The answer is true although SEX is a child of the record
                                       // and not of BIRT, so the result does not tell whether
                                       // something was removed.
                                       EXPECT_TRUE(birt->removeStructure(d.find("SEX"), birt.get(), {}));
                                       d.record->removeStructure(d.find("SEX"), birt.get(), nullptr);
                                   }},
                      NoChangeCase{"RemoveFromParentOutsideRecord",
                                   [](Document& d) {
                                       // A parent without a record: the record must notice that it
                                       // is not in its own tree and leave SEX where it is.
                                       auto stranger = GEDCOMStructure::make(nullptr, 1, "X", "");
                                       d.record->removeStructure(d.find("SEX"), stranger.get(), nullptr);
                                   }},
                      NoChangeCase{"AddBelowParentOutsideRecord",
                                   [](Document& d) {
                                       // The parent lies outside the tree here as well, so adding
                                       // below it must not register a step for this record.
                                       auto stranger = GEDCOMStructure::make(nullptr, 1, "X", "");
                                       d.record->addStructure(d.make(2, "NOTE", ""), stranger.get(), nullptr, false);
                                   }},
                      NoChangeCase{"MoveStructureOfAnotherParent",
                                   [](Document& d) { d.record->moveStructure(d.find("DATE"), nullptr); }},
                      NoChangeCase{"MoveBeforeItself",
                                   [](Document& d) { d.record->moveStructure(d.find("SEX"), d.find("SEX").get()); }},
                      NoChangeCase{"SetGenericTagToSameText",
                                   [](Document& d) { d.find("BIRT")->setEventDate("1 JAN 1900"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Two steps are registered, one for DATE and one for SEX. Clearing from BIRT drops the step of its
// child DATE and keeps the other, so the undo brings back F while DATE stays at 1901 and can no
// longer be undone.
TEST(UndoableChange, ClearUndoActionsDropsActionsOfTheSubtreeOnly) {
    Document doc;
    doc.find("DATE")->setContents("1901");
    doc.find("SEX")->setContents("M");
    doc.find("BIRT")->clearUndoActions(&doc.undo);
    EXPECT_EQ(doc.undo.undoCount(), 1u);
    doc.undo.undo();
    EXPECT_EQ(doc.find("SEX")->contents(), "F");
    EXPECT_EQ(doc.find("DATE")->contents(), "1901");
}

TEST(UndoableChange, RemovedStructureLivesOnInItsUndoAction) {
    Document doc;
    // A weak reference, so the test itself does not keep the structure alive. The references from
    // find and lock last only for their own statements.
    StructureWeak birt = doc.find("BIRT");
    doc.record->removeStructure(birt.lock(), doc.record.get(), nullptr);
    EXPECT_FALSE(birt.expired());
    // Once the structure is out of the tree the undo action is its last owner, so dropping the
    // actions frees it.
    doc.undo.removeAllActions();
    EXPECT_TRUE(birt.expired());
}

}  // namespace
}  // namespace kl
