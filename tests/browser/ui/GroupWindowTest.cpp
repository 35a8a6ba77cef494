// Child windows of the running program: a structures link of a record
// window opens its group of structures in a child window laid out by the
// group's own template; the window follows the parent's rebuilds, closes
// with the parent or when the link is gone, writes into the parent's
// record, opens ordinary records elsewhere, and marks the group's lines
// for Records > Edit GEDCOM Source; and the screenshot.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPrinter>
#include <QTest>
#include <QTextCursor>

#include <filesystem>

#include "browser/ui/ChildBrowserController.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/StructuresLink.h"
#include "index/ui/GEDCOMTextView.h"
#include "model/GEDCOMStructure.h"
#include "model/GroupedRecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// A test fixture that puts four small templates in place, so that a person's window shows a birth
// holding one structures link, and that link opens a child window. openChild opens the person with
// Return, clicks the link and returns the child once it has built; on the way it fills parent,
// person and birth, which the tests then read. Most checks come down to comparing the group the
// child holds with the one the parent's link holds now. Actions take effect over later turns of
// the event loop, so tests wait with processUntil or settle before they look.
class GroupWindows : public ValueFields {
protected:
    void SetUp() override {
        ValueFields::SetUp();
        // The "is here" condition ties the link to the birth: once the BIRT structure is removed,
        // the parent's next build makes no link, which is what the closing test relies on.
        useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nif BIRT is here\nShow BIRT\nendif\n"
                                               "Show OCCU\nHideexcess\n");
        // The link's title becomes the group's record type, and the group's template is found as
        // that type plus " Record Editing.txt". "Birth Sources" here therefore has to match the
        // file name in the next call and the recordType() expected below.
        useTemplate("BIRT Editing.txt", "Cell static \"Birth\"\nShow DATE\nNewline\n"
                                        "Cell structureslink \"Birth Sources\"\nLinkall SOUR _MEMO\nText \"Sources\"\n"
                                        "Newline\nHideexcess\n");
        useTemplate("Birth Sources Record Editing.txt",
                    "Cell static \"Sources of the birth\"\nWidth -1\nNewline\nShowall SOUR\nShow _MEMO\n");
        useTemplate("_MEMO Editing.txt", "Cell static \"Memo\"\nCell editvalue\nWidth 240\nNewline\n");
    }
    // Gives the first structures link of the pane, or null when there is none. The pointer is
    // borrowed from the pane's own cells, so tests ask again after a rebuild instead of keeping
    // it.
    static StructuresLink* linkIn(BrowserController& browser) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* link = dynamic_cast<StructuresLink*>(cell.get())) return link;
        return nullptr;
    }
    // The index window's browsers include the parent and ordinary record windows; the cast leaves
    // only the child windows.
    std::vector<ChildBrowserController*> children() {
        std::vector<ChildBrowserController*> found;
        for (BrowserController* browser : browsers(*index))
            if (auto* child = dynamic_cast<ChildBrowserController*>(browser)) found.push_back(child);
        return found;
    }
    // The person's window and the child window its link opened.
    ChildBrowserController* openChild() {
        parent = openWithReturn("@I1@");
        if (!parent) return nullptr;
        person = parent->theRecord();
        birth = person->findChild("BIRT", false);
        // A person without a birth ends here too: the template then shows no BIRT, so no link is
        // found and the caller gets null.
        StructuresLink* link = linkIn(*parent);
        if (!link) return nullptr;
        click(*link);
        // A window is listed before its deferred build has run, so the count alone would let a
        // test look into a pane that has no cells yet.
        if (!test::processUntil([&] { return children().size() == 1 && children()[0]->builds() > 0; })) return nullptr;
        settle();
        return children()[0];
    }

    BrowserController* parent = nullptr;
    // Shared ownership lets a test turn the parent to another record and later hand this same one
    // back to changeRecord.
    std::shared_ptr<GEDCOMRecord> person;
    StructureRef birth;
};

TEST_F(GroupWindows, TheLinkOpensItsGroupInAChildWindowOnceAndBringsItBack) {
    ChildBrowserController* child = openChild();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->toolbar(), nullptr);
    EXPECT_EQ(child->theRecord(), person);
    const auto group = child->groupRecord();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group, linkIn(*parent)->groupRecord());
    EXPECT_EQ(group->recordType(), "Birth Sources");
    // Level 1 is the level of the birth itself, a direct child of the level 0 person. The group
    // stands in for the birth and is not one step below it.
    EXPECT_EQ(group->glevel(), 1);
    EXPECT_EQ(group->parentStructure(), birth);
    EXPECT_TRUE(shows(*child, "Sources of the birth"));
    EXPECT_NE(linkOf(*child, "SOUR"), nullptr);
    // The tie must hold in both directions: the child's handle names the parent, and a search by
    // the parent's handle finds the child.
    EXPECT_TRUE(child->handle()->isChildBrowser());
    EXPECT_EQ(child->handle()->parentBrowser(), parent->handle());
    EXPECT_EQ(index->documentWindows().findWindowWithParent(parent->handle()), child->handle());
    child->resize(520, 320);
    settle();
    const auto shot = fs::path(KL_BINARY_DIR) / "group-window.png";
    EXPECT_TRUE(child->grab().save(QString::fromStdString(shot.string())));
    const auto linkShot = fs::path(KL_BINARY_DIR) / "structures-link.png";
    EXPECT_TRUE(parent->grab().save(QString::fromStdString(linkShot.string())));

    // A second click brings the same window with the same group.
    click(*linkIn(*parent));
    settle();
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(children()[0], child);
    // Without a rebuild of the parent the group stays the same object. The typing test below shows
    // the other case, where a rebuild replaces it.
    EXPECT_EQ(child->groupRecord(), group);
}

TEST_F(GroupWindows, TypingInTheChildWritesUnderTheGroupsParentAndTheChildFollows) {
    ChildBrowserController* child = openChild();
    ASSERT_NE(child, nullptr);
    const auto before = child->groupRecord();
    QLineEdit* memo = field(*child, "_MEMO", 2);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->text(), "");
    // Qt gives a widget keyboard focus only in the active window, so the child is brought forward
    // and waited for before the click and the keys.
    child->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(child));
    QTest::mouseClick(memo, Qt::LeftButton);
    QTest::keyClicks(memo, "Kept in the vestry");
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return birth->findChild("_MEMO", false) != nullptr; }));
    settle();
    // Under the birth the link stands in, not under the last structure of
    // the parent's pane.
    EXPECT_EQ(birth->findChild("_MEMO", false)->contents(), "Kept in the vestry");
    EXPECT_EQ(person->findChild("OCCU", false)->findChild("_MEMO", false), nullptr);
    // The parent rebuilt and handed its child the group made anew.
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(children()[0], child);
    // The window is the same but its group is not: the edit rebuilt the parent, whose link now
    // holds a new group, and the child must have changed over to that one.
    EXPECT_NE(child->groupRecord(), before);
    EXPECT_EQ(child->groupRecord(), linkIn(*parent)->groupRecord());
    // The field is looked up again and not read through memo, which belongs to the pane as it was
    // before the child took its new group.
    QLineEdit* shown = field(*child, "_MEMO", 2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "Kept in the vestry");
}

TEST_F(GroupWindows, TheChildClosesWhenItsLinkIsGoneOrItsParentChangesRecordOrCloses) {
    ASSERT_NE(openChild(), nullptr);
    // Without the birth there is no link for the group any more.
    person->removeStructure(birth, person.get(), nullptr);
    ASSERT_TRUE(test::processUntil([&] { return children().empty(); }));
    // Undo restores the birth and with it the parent's link, which the next click needs to open a
    // child again.
    doc->undo().undo();
    ASSERT_TRUE(test::processUntil([&] { return linkIn(*parent) != nullptr; }));
    settle();

    click(*linkIn(*parent));
    ASSERT_TRUE(test::processUntil([&] { return children().size() == 1; }));
    parent->changeRecord(doc->gedcomModel().recordWithID("@I2@"), std::string());
    ASSERT_TRUE(test::processUntil([&] { return children().empty(); }));

    parent->changeRecord(person, std::string());
    settle();
    ASSERT_NE(linkIn(*parent), nullptr);
    click(*linkIn(*parent));
    ASSERT_TRUE(test::processUntil([&] { return children().size() == 1; }));
    parent->close();
    // This waits on all browsers and not just on children(), since the parent has to be gone as
    // well.
    ASSERT_TRUE(test::processUntil([&] { return browsers(*index).empty(); }));
}

TEST_F(GroupWindows, AnOrdinaryRecordLinkedFromTheChildOpensInABrowserOfItsOwn) {
    // With reuse off, a followed link opens a further window instead of showing its record in one
    // that is already open.
    defaults->setObject(Value(false), "Reuse Windows");
    ChildBrowserController* child = openChild();
    ASSERT_NE(child, nullptr);
    const auto group = child->groupRecord();
    LinkButton* source = linkOf(*child, "SOUR");
    ASSERT_NE(source, nullptr);
    click(*source);
    // Searches afresh on each call, because the window appears only after the event loop has run.
    // The child is left out, so a child that turned to the source itself would not count as a new
    // window.
    auto opened = [&]() -> BrowserController* {
        for (BrowserController* browser : browsers(*index))
            if (browser != child && browser->theRecord()->grecordID() == "@SR1@") return browser;
        return nullptr;
    };
    ASSERT_TRUE(test::processUntil([&] { return opened() != nullptr; }));
    EXPECT_FALSE(opened()->isChildWindow());
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(child->groupRecord(), group);
    EXPECT_EQ(child->theRecord(), parent->theRecord());
}

// The Go menu of a child window moves its parent: back through the
// parent's history (the child goes with the record it showed).
TEST_F(GroupWindows, GoBackInTheChildMovesTheParentBack) {
    // openChild is not used here: the history has to be made first, as each change of record
    // closes the child.
    parent = openWithReturn("@I1@");
    ASSERT_NE(parent, nullptr);
    person = parent->theRecord();
    parent->changeRecord(doc->gedcomModel().recordWithID("@I2@"), std::string());
    // The history now runs @I1@, @I2@, @I1@, so one step back lands on @I2@.
    parent->changeRecord(person, std::string());
    settle();
    ASSERT_NE(linkIn(*parent), nullptr);
    click(*linkIn(*parent));
    ASSERT_TRUE(test::processUntil([&] { return children().size() == 1 && children()[0]->builds() > 0; }));
    ChildBrowserController* child = children()[0];
    QAction* back = nullptr;
    for (QAction* item : child->goMenu()->actions())
        if (item->data().toInt() == kGoBackTag) back = item;
    ASSERT_NE(back, nullptr);
    // Qt sends this signal when a menu is about to pop up, which never happens here; it is sent by
    // hand so that the items are brought up to date before isEnabled() is read.
    emit child->goMenu()->aboutToShow();
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    ASSERT_TRUE(test::processUntil([&] { return parent->theRecord()->grecordID() == "@I2@" && children().empty(); }));
}

TEST_F(GroupWindows, EditGEDCOMSourceInTheChildMarksTheStructureTheGroupHangsFrom) {
    ChildBrowserController* child = openChild();
    ASSERT_NE(child, nullptr);
    // Starting with the source editor off means that sourceShown() further down reports what the
    // menu item did.
    index->showGEDCOMEditor(false);
    QLineEdit* memo = field(*child, "_MEMO", 2);
    ASSERT_NE(memo, nullptr);
    memo->setFocus();
    settle();
    QAction* source = nullptr;
    for (QAction* item : child->recordsMenu()->actions())
        if (item->data().toInt() == BrowserController::kShowSourceTag) source = item;
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->isEnabled());
    source->trigger();
    settle();
    ASSERT_TRUE(index->sourceShown());
    std::string lines;
    // The expected text is the whole birth with everything under it, although the focus is in the
    // memo field: a group has no lines of its own in the record.
    birth->appendGEDCOM(lines);
    // QTextCursor separates paragraphs with U+2029 in selectedText(), so these are turned into
    // newlines before the comparison with GEDCOM text.
    const QString selected = index->sourcePane()->textCursor().selectedText().replace(QChar(0x2029), '\n');
    EXPECT_EQ(selected.toStdString(), lines);
}

TEST_F(GroupWindows, FilePrintInTheChildPrintsItsGroupThroughAChildCopy) {
    ChildBrowserController* child = openChild();
    ASSERT_NE(child, nullptr);
    bool printed = false;
    bool sameGroup = false;
    bool laidOut = false;
    BrowserController::setPrintPanel([&](QPrinter&, QWidget*) {
        printed = true;
        // The printing copy is a separate top-level window, told from the child on screen by
        // isPrinting(). It is examined inside the panel handler, while the job still holds it.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* copy = dynamic_cast<ChildBrowserController*>(top); copy && copy->isPrinting()) {
                sameGroup = copy->groupRecord() == child->groupRecord();
                laidOut = shows(*copy, "Sources of the birth");
            }
        return false;
    });
    QAction* print = fileItem(*child, "Print...");
    ASSERT_NE(print, nullptr);
    print->trigger();
    // The result is kept so that the handler, which captures locals by reference, is removed
    // before an assertion can leave the test.
    const bool done = test::processUntil([&] { return printed && !doc->printingStatusFlag(); });
    BrowserController::setPrintPanel(nullptr);
    ASSERT_TRUE(done);
    EXPECT_TRUE(sameGroup) << "the copy is a child window of the same group";
    EXPECT_TRUE(laidOut) << "the copy lays out the group's own template";
    settle();
    EXPECT_TRUE(child->isVisible());
}

TEST_F(GroupWindows, AChildsPrintingCopyWhoseParentGoesEndsTheJob) {
    ChildBrowserController* child = openChild();
    ASSERT_NE(child, nullptr);
    // Taken before the job starts, as printing changes these document settings for its duration.
    const Dictionary settings = doc->browserInfo();
    bool printed = false;
    BrowserController::setPrintPanel([&](QPrinter&, QWidget*) {
        printed = true;
        return false;
    });
    // Triggering only starts the job. Nothing may run the event loop between this and the
    // notification, or the copy could build and reach the print panel.
    fileItem(*child, "Print...")->trigger();
    // The parent goes before the copy has built, and its windows with it.
    NotificationCenter::defaultCenter().post(BrowserController::kBrowserWindowWillClose,
                                             static_cast<const QWidget*>(parent));
    const bool ended = test::processUntil([&] { return !doc->printingStatusFlag(); });
    BrowserController::setPrintPanel(nullptr);
    ASSERT_TRUE(ended) << "scripts waiting on the print job are let go";
    settle();
    // The panel is asked for only after the copy has built, so an untouched flag shows that the
    // job ended before that point.
    EXPECT_FALSE(printed);
    EXPECT_EQ(doc->browserInfo(), settings) << "the margins come back";
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* copy = dynamic_cast<BrowserController*>(top)) {
            EXPECT_FALSE(copy->isPrinting());
        }
    }
}

}  // namespace
}  // namespace kl
