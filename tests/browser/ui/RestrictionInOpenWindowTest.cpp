// An open record window follows its record's restriction as it is now,
// whichever way the restriction changed: Records > Restriction..., Edit >
// Undo or Edit > Redo, a line added or taken away or one changed in place.
// A record no longer locked takes typing in its window at once; a record
// locked is read-only at once. A person's and a family's window alike.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>
#include <string>

#include "browser/ui/ChildBrowserController.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/StructuresLink.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// Drives a record's restriction through the menus of its open window and checks that the window's
// fields accept or refuse typing to match. Both tests share this small file: a person with an
// occupation and a birth, a spouse, and their family with a marriage date. openAs puts the record
// into a known state and opens its window, pickRestriction and undoOrRedo change the restriction
// from there, and the tests then compare the widgets' state with what typing leaves in the model.
// The field lookups come after the windows have reloaded.
constexpr const char* kRestricted =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME John /Cornwall/\n1 SEX M\n1 BIRT\n2 DATE 1820\n1 OCCU Miller\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Mary /Penrose/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1850\n"
    "0 TRLR\n";

class RestrictionInOpenWindow : public ValueFields {
protected:
    // The record's window, the record having that restriction and its
    // first values, with nothing to undo.
    BrowserController* openAs(const std::string& id, RecordRestriction restriction) {
        // The first call writes and opens the file; later calls reuse the open document, so what
        // an earlier case typed is still in it and has to be put back below.
        if (!index) {
            const auto file = root() / "restricted.ged";
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before it is opened.
            std::ofstream(file) << kRestricted;
            index = open(file);
            if (!index) return nullptr;
        }
        // With the earlier windows gone, the case starts from a window opened on the given
        // restriction, not from one that has already followed a change.
        for (BrowserController* b : browsers(*index)) b->close();
        settle();
        {
            // The values are reset along with the restriction: after a case that typed
            // "Millwright", a locked case still expects to find "Miller".
            UndoManager::Quiet quiet(&doc->undo());
            record(id)->setResn(restriction);
            occupation()->setContents("Miller");
            marriageDate()->setContents("1850");
        }
        // The stack has to be empty so that the first Undo entry a case meets is the restriction
        // it picked itself.
        doc->undo().removeAllActions();
        return openOnly(index, kRestricted, "restricted.ged", id);
    }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return doc->gedcomModel().recordWithID(id); }
    // Looked up from the record at each call, so the checks read the model as it is after the
    // latest change. It relies on the sample's OCCU line being there.
    StructureRef occupation() { return record("@I1@")->findChild("OCCU", false); }
    StructureRef marriageDate() { return record("@F1@")->findChild("MARR", false)->findChild("DATE", false); }

    // Records > Restriction..., the row picked and OK pressed, as the user
    // does.
    static void pickRestriction(BrowserController& browser, int row) {
        // A failed ASSERT in this helper ends only the helper, not the test calling it; the
        // callers therefore check the outcome themselves.
        QAction* item = recordsItem(browser, BrowserController::kRestrictionTag);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settle();
        // The sheet's radio buttons are found by object name, "restriction" and the row number, so
        // row 2 is "restriction2". The sheet must be up by now, hence the settle before it.
        auto* button = browser.findChild<QRadioButton*>(QStringLiteral("restriction%1").arg(row));
        ASSERT_NE(button, nullptr);
        button->click();
        // Searching from the button's own window finds the sheet's button box and not one
        // elsewhere in the browser.
        auto* box = button->window()->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        box->button(QDialogButtonBox::Ok)->click();
        settle();
    }
    // The Edit menu's Undo (row 0) or Redo (row 1) of the restriction.
    static void undoOrRedo(BrowserController& browser, int row) {
        QAction* item = editItem(browser, row);
        ASSERT_NE(item, nullptr);
        // The title proves that the step about to run is the restriction change and not some other
        // edit.
        EXPECT_EQ(item->text(), row == 0 ? "Undo Changed Restriction" : "Redo Changed Restriction");
        item->trigger();
        closeEditMenu(item);
        settle();
    }
};

TEST_F(RestrictionInOpenWindow, TheWindowTakesTypingExactlyWhileItsRecordIsNotLocked) {
    enum Door { Sheet, Undo, Redo };
    constexpr int kNone = 0, kConfidential = 1, kLocked = 2, kPrivacy = 3;
    struct Case {
        const char* what;
        const char* id;
        RecordRestriction before;
        int picked;  // the sheet's row
        Door door;   // the sheet alone, then Undo, then Redo too
        // The state expected after the last step. "a lock redone" starts unrestricted, picks row 2
        // (locked), undoes that (unlocked) and redoes it, so it ends true.
        bool locked;
    } cases[] = {
        {"unlocked by the sheet", "@I1@", RestrictionLocked, kNone, Sheet, false},
        {"locked by the sheet", "@I1@", RestrictionNone, kLocked, Sheet, true},
        {"locked turned confidential", "@I1@", RestrictionLocked, kConfidential, Sheet, false},
        {"locked turned privacy", "@I1@", RestrictionLocked, kPrivacy, Sheet, false},
        {"confidential turned locked", "@I1@", RestrictionConfidential, kLocked, Sheet, true},
        {"privacy turned locked", "@I1@", RestrictionPrivacy, kLocked, Sheet, true},
        {"a lock undone", "@I1@", RestrictionNone, kLocked, Undo, false},
        {"an unlock undone", "@I1@", RestrictionLocked, kNone, Undo, true},
        {"a lock in place undone", "@I1@", RestrictionConfidential, kLocked, Undo, false},
        {"an unlock redone", "@I1@", RestrictionLocked, kNone, Redo, false},
        {"a lock redone", "@I1@", RestrictionNone, kLocked, Redo, true},
        {"a family unlocked by the sheet", "@F1@", RestrictionLocked, kNone, Sheet, false},
        {"a family's lock undone", "@F1@", RestrictionPrivacy, kLocked, Undo, false},
        {"a family locked by the sheet", "@F1@", RestrictionNone, kLocked, Sheet, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserController* browser = openAs(c.id, c.before);
        ASSERT_NE(browser, nullptr);
        pickRestriction(*browser, c.picked);
        if (c.door != Sheet) undoOrRedo(*browser, 0);
        // A Redo case has gone through the Undo above as well, since there is nothing to redo
        // until something was undone.
        if (c.door == Redo) undoOrRedo(*browser, 1);
        ASSERT_TRUE(test::processUntil([&] { return !browser->needsReload(); }));
        settle();
        // Checks the model before the widgets, so a menu step that failed to take effect is not
        // mistaken for a window that failed to follow.
        ASSERT_EQ(record(c.id)->isLocked(), c.locked) << "the door was not driven";
        const bool person = std::string(c.id) == "@I1@";
        QLineEdit* typedInto = person ? field(*browser, "OCCU", 1) : dateField(*browser, "MARR");
        ASSERT_NE(typedInto, nullptr);
        EXPECT_EQ(typedInto->isReadOnly(), c.locked);
        browser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
        // Typing is tried on locked records too: the read-only flag alone would not show that the
        // model stays untouched.
        typeInto(typedInto, person ? "Millwright" : "1851");
        settle();
        if (person) {
            EXPECT_EQ(occupation()->contents(), std::string(c.locked ? "Miller" : "Millwright"));
            ASSERT_NE(popup(*browser, "SEX"), nullptr);
            // The popup shows its lock by being disabled, where the text fields turn read-only.
            // Only the person has a SEX line in the sample.
            EXPECT_EQ(popup(*browser, "SEX")->isEnabled(), !c.locked);
        } else {
            EXPECT_EQ(marriageDate()->contents(), std::string(c.locked ? "1850" : "1851"));
        }
    }
}

// A child window shows a group of the record's lines: it is the record's
// restriction that makes its fields read-only, from its opening on and
// whenever the record's own window changes it.
TEST_F(RestrictionInOpenWindow, AChildWindowFollowsTheRestrictionOfItsRecord) {
    // The templates are set before the window opens. They give the person's BIRT a link cell whose
    // child window shows the _MEMO line.
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nShow BIRT\nShow OCCU\nHideexcess\n");
    useTemplate("BIRT Editing.txt", "Cell static \"Birth\"\nShow DATE\nNewline\n"
                                    "Cell structureslink \"Birth Memo\"\nLinkall _MEMO\nText \"Memo\"\n"
                                    "Newline\nHideexcess\n");
    useTemplate("Birth Memo Record Editing.txt", "Cell static \"Memo of the birth\"\nNewline\nShow _MEMO\n");
    useTemplate("_MEMO Editing.txt", "Cell static \"Memo\"\nCell editvalue\nWidth 240\nNewline\n");
    BrowserController* parent = openAs("@I1@", RestrictionLocked);
    ASSERT_NE(parent, nullptr);
    StructuresLink* link = nullptr;
    for (const auto& cell : parent->backgroundView().customCells())
        if (auto* found = dynamic_cast<StructuresLink*>(cell.get())) link = found;
    ASSERT_NE(link, nullptr);
    click(*link);
    const auto child = [&]() -> ChildBrowserController* {
        // A child window counts only once it has been built, so a caller never gets one whose
        // cells are not there yet.
        for (BrowserController* browser : browsers(*index))
            if (auto* shown = dynamic_cast<ChildBrowserController*>(browser); shown && shown->builds() > 0)
                return shown;
        return nullptr;
    };
    ASSERT_TRUE(test::processUntil([&] { return child() != nullptr; }));
    settle();
    const auto birth = record("@I1@")->findChild("BIRT", false);
    struct Step {
        const char* what;
        // With -1 no sheet is opened, which tests the state the child window had from its opening.
        // Rows 0 and 2 are none and locked, as in the test above.
        int picked;  // the sheet's row in the record's own window, or -1
        const char* typed;
        bool locked;
    } steps[] = {
        {"opened on a locked record", -1, "Born at sea", true},
        {"unlocked by the record's window", 0, "Born at home", false},
        {"locked again by the record's window", 2, "Born in the mill", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.picked >= 0) pickRestriction(*parent, step.picked);
        // Both windows must have caught up: the child is typed into now, and the parent opens the
        // sheet in the next step.
        ASSERT_TRUE(test::processUntil([&] { return child() && !child()->needsReload() && !parent->needsReload(); }));
        settle();
        QLineEdit* memo = field(*child(), "_MEMO", 2);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->isReadOnly(), step.locked);
        // The sample's birth has no _MEMO, so a missing line reads as empty text.
        const auto memoLine = [&] {
            const auto line = birth->findChild("_MEMO", false);
            return line ? std::string(line->contents()) : std::string();
        };
        const std::string before = memoLine();
        // The restriction was picked in the parent window, so the child has to become active again
        // before it is typed into.
        child()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(child()));
        typeInto(memo, step.typed);
        settle();
        // Traced through the steps: the memo stays empty while locked, becomes "Born at home" once
        // unlocked, and is still "Born at home" after "Born in the mill" is typed into the locked
        // field.
        EXPECT_EQ(memoLine(), step.locked ? before : std::string(step.typed));
    }
}

}  // namespace
}  // namespace kl
