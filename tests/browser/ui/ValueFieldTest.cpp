// Editing in the record browser of the running program: a value field
// commits what the user typed when editing ends, and a pop-up what the user
// picks, each as one step of the Edit menu's Undo and Redo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "browser/ui/ValueFieldSupport.h"
#include "cells/ChoiceCells.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "app/AppController.h"
#include "dates/DateBridge.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// Goes the whole round on one value: typed over, left so that it commits, undone from the Edit
// menu, redone by keyboard. After each step both the record and the field shown are checked, so a
// change that reaches only one of them fails.
TEST_F(ValueFields, TypedOccupationIsStoredAndUndoneAndRedoneInOneStep) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto person = browser->theRecord();
    QLineEdit* occupation = field(*browser, "OCCU", 1);
    ASSERT_NE(occupation, nullptr);
    EXPECT_EQ(occupation->text(), "Miller");

    typeInto(occupation, "Millwright");
    settle();
    EXPECT_EQ(person->findChild("OCCU", false)->contents(), "Millwright");
    // Storing a value also stamps the record's change time, so the time under CHAN must have moved
    // on.
    EXPECT_NE(person->findChild("CHAN", false)->findChild("DATE", false)->findChild("TIME", false)->contents(),
              "12:00:00");

    // Item 0 of the Edit menu is Undo and item 1 Redo. closeEditMenu has to follow each editItem,
    // or the menu stays up and takes the keys sent later.
    QAction* undo = editItem(*browser, 0);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Undo Text Cell Change");
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    closeEditMenu(undo);
    settle();
    EXPECT_EQ(person->findChild("OCCU", false)->contents(), "Miller");
    // One trigger must leave nothing to undo: had the value and the change stamp been stored as
    // two steps, one would still be here.
    EXPECT_FALSE(doc->undo().canUndo());
    // Looked up again rather than through `occupation`, because a store or an undo may build the
    // pane's fields anew and leave the old pointer dangling.
    ASSERT_NE(field(*browser, "OCCU", 1), nullptr);
    EXPECT_EQ(field(*browser, "OCCU", 1)->text(), "Miller");

    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    // After the pane is refreshed no widget may hold the focus; the keys then go to the window
    // itself, where the shortcut still applies.
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : browser;
    ASSERT_TRUE(doc->undo().canRedo());
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_EQ(person->findChild("OCCU", false)->contents(), "Millwright");
    EXPECT_EQ(field(*browser, "OCCU", 1)->text(), "Millwright");
}

// Tries both ways of changing nothing: a click and Tab with no key typed, then "Miller" typed over
// "Miller". Neither may add an undo step or touch the change date, so a commit has to compare the
// text with the stored value.
TEST_F(ValueFields, LeavingAFieldWithoutTypingOrWithTheSameTextCommitsNothing) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* occupation = field(*browser, "OCCU", 1);
    ASSERT_NE(occupation, nullptr);
    QTest::mouseClick(occupation, Qt::LeftButton);
    QTest::keyClick(occupation, Qt::Key_Tab);
    typeInto(occupation, "Miller");
    settle();
    EXPECT_FALSE(doc->undo().canUndo());
    EXPECT_EQ(browser->theRecord()->findChild("CHAN", false)->findChild("DATE", false)->contents(), "10 DEC 2026");
}

// The button shows titles while the record holds codes: "Female" is stored as F. "Not recorded"
// stores no empty value but takes the SEX structure out.
TEST_F(ValueFields, TheSexPopupWritesTheChosenValueOrRemovesIt) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto person = browser->theRecord();
    QPushButton* sex = popup(*browser, "SEX");
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(sex->text(), "Male");
    pick(sex, "Female");
    settle();
    EXPECT_EQ(person->findChild("SEX", false)->contents(), "F");
    // The menu is opened only to read the step's name. Undo is not triggered, so SEX is still F
    // for the second pick.
    QAction* undo = editItem(*browser, 0);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Undo Menu Selection");
    closeEditMenu(undo);
    ASSERT_NE(popup(*browser, "SEX"), nullptr);
    EXPECT_EQ(popup(*browser, "SEX")->text(), "Female");
    pick(popup(*browser, "SEX"), "Not recorded");
    settle();
    EXPECT_EQ(person->findChild("SEX", false), nullptr);
}

// The person starts without a DEAT, yet the pane offers an empty date field for it. Typing there
// has to make two structures, the event and its DATE, as one step.
TEST_F(ValueFields, ADateTypedIntoAMissingEventCreatesItAfterTheBirthAndClearingRemovesIt) {
    BrowserController* browser = openWithReturn("@I31@");
    ASSERT_NE(browser, nullptr);
    auto person = browser->theRecord();
    QLineEdit* death = dateField(*browser, "DEAT");
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->text(), "");
    typeInto(death, "1800");
    settle();
    auto made = person->findChild("DEAT", false);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->findChild("DATE", false), nullptr);
    EXPECT_EQ(made->findChild("DATE", false)->contents(), "1800");
    const auto& all = person->structures();
    // Gives the position of the first structure with the tag, or the list's size if there is none.
    // With NAME, SEX, BIRT, DEAT it gives 2 for BIRT and 3 for DEAT; a missing BIRT could not
    // satisfy the check below.
    auto at = [&](const char* tag) {
        return std::find_if(all.begin(), all.end(), [&](const auto& s) { return s->gtag() == tag; }) - all.begin();
    };
    EXPECT_EQ(at("DEAT"), at("BIRT") + 1);

    // One Ctrl+Z removes both.
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : browser;
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);

    settle();
    EXPECT_EQ(person->findChild("DEAT", false), nullptr);

    QAction* redo = editItem(*browser, 1);
    EXPECT_EQ(redo->text(), "Redo Date Change");
    redo->trigger();
    closeEditMenu(redo);
    settle();
    ASSERT_NE(person->findChild("DEAT", false), nullptr);
    death = dateField(*browser, "DEAT");
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(death->text(), "1800");
    // Emptying the date must remove the DEAT as well, not leave an event with nothing under it.
    typeInto(death, "");
    settle();
    EXPECT_EQ(person->findChild("DEAT", false), nullptr);
}

TEST_F(ValueFields, ABirthDateTypedInTheBrowserShowsInTheIndexWindow) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* birth = dateField(*browser, "BIRT");
    ASSERT_NE(birth, nullptr);
    typeInto(birth, "1730");
    settle();
    // The row is the person's place in the controller's list, which relies on the table's model
    // showing records in that same order.
    const auto listed = index->controller().listedRecords();
    const int row = int(std::find_if(listed.begin(), listed.end(), [](const auto& r) { return r->grecordID() == "@I1@"; }) -
                        listed.begin());
    bool shown = false;
    // Every column is searched for the year alone, so the test depends neither on the column order
    // nor on how the list formats dates.
    for (int column = 0; column < index->recordsModel()->columnCount(); ++column)
        shown = shown || index->recordsModel()->index(row, column).data().toString().contains("1730");
    EXPECT_TRUE(shown);
}

// The texts the pane shows beside a typed date follow it at once: the date
// as the preferences show it and the record's Last Changed line. The pane
// is refreshed after the field's commit, and the field the Tab moved to
// keeps the focus.
TEST_F(ValueFields, ADateTypedUpdatesTheShownDateAndLastChanged) {
    IndexWindow* window = nullptr;
    // A small database of its own gives a change time, 10:00:00, that is easy to tell from the one
    // the edit will stamp.
    BrowserController* browser = openRecordOf(window, "dated.ged",
                                              "0 HEAD\n1 CHAR UTF-8\n"
                                              "0 @I1@ INDI\n1 NAME Ada /Orm/\n1 BIRT\n2 DATE 1729\n"
                                              "1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 10:00:00\n0 TRLR\n",
                                              "@I1@");
    ASSERT_NE(browser, nullptr);
    auto mentions = [](const std::vector<std::string>& all, const std::string& part) {
        return std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    // Without this the later check that the old time is gone would pass even if the pane never
    // showed a change time.
    ASSERT_TRUE(mentions(texts(*browser), "10:00:00")) << "the format shows the change date";
    QLineEdit* birth = dateField(*browser, "BIRT");
    ASSERT_NE(birth, nullptr);
    typeInto(birth, "12 Aug 1730");
    const auto person = browser->theRecord();
    // Read with no settle in between: leaving the field must already have stored the date, in
    // GEDCOM's upper case. Only the pane may follow later.
    ASSERT_EQ(person->findChild("BIRT", false)->findChild("DATE", false)->contents(), "12 AUG 1730");
    const std::string shownDate = userDisplayDate("12 AUG 1730");
    const std::string changed(
        person->findChild("CHAN", false)->findChild("DATE", false)->findChild("TIME", false)->contents());
    // Were the two times equal, the wait below could be met by the old Last Changed text.
    ASSERT_NE(changed, "10:00:00");
    ASSERT_TRUE(test::processUntil([&] {
        const auto now = texts(*browser);
        // The date must be a whole text of the pane, while the time need only occur within one, as
        // the line around it holds more.
        return std::find(now.begin(), now.end(), shownDate) != now.end() && mentions(now, changed);
    })) << "the date beside the field and Last Changed follow without reopening";
    EXPECT_FALSE(mentions(texts(*browser), "10:00:00"));
    settle();
    QLineEdit* shownBirth = dateField(*browser, "BIRT");
    ASSERT_NE(shownBirth, nullptr);
    EXPECT_EQ(shownBirth->text(), "12 AUG 1730");
    EXPECT_FALSE(shownBirth->hasFocus()) << "the Tab's move to the next field outlives the refresh";
    EXPECT_NE(browser->focusWidget(), nullptr);
}

TEST_F(ValueFields, TheFieldMenuSearchesTheWebForItsText) {
    std::vector<std::string> opened;
    // Addresses are collected here instead of being opened in a web browser. The opener refers to
    // the local `opened`, so it must be taken out before the test ends.
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* occupation = field(*browser, "OCCU", 1);
    ASSERT_NE(occupation, nullptr);
    QStringList titles;
    // Queued before the menu is asked for, because a menu that runs its own event loop would hold
    // the test inside sendEvent. If no menu comes up, `titles` stays empty and the size check
    // fails.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* item : menu->actions()) titles << item->text();
        for (QAction* item : menu->actions())
            if (item->text() == "Google search") item->trigger();
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), occupation->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(occupation, &click);
    settle();
    AppController::setAddressOpener(nullptr);
    ASSERT_GE(titles.size(), 2);
    EXPECT_EQ(titles[0], "Attach/Edit Memo");
    EXPECT_EQ(titles[1], "Google search");
    // Comparing the whole list also proves that the search was opened just once, with the field's
    // text as its subject.
    EXPECT_EQ(opened, std::vector<std::string>{AppController::searchAddress("Miller", AppController::webSearchTag)});
}

TEST_F(ValueFields, ALockedRecordTakesNoTypingOrPicks) {
    // The restriction is added before the window opens, so the fields are built for a record that
    // is already locked.
    BrowserController* browser = openWithReturn("@I1@", [](GEDCOMRecord& person) {
        person.addStructure(GEDCOMStructure::make(&person, 1, "RESN", "locked"), &person, nullptr, false);
    });
    ASSERT_NE(browser, nullptr);
    QLineEdit* occupation = field(*browser, "OCCU", 1);
    ASSERT_NE(occupation, nullptr);
    EXPECT_TRUE(occupation->isReadOnly());
    typeInto(occupation, "Millwright");
    settle();
    EXPECT_EQ(browser->theRecord()->findChild("OCCU", false)->contents(), "Miller");
    ASSERT_NE(popup(*browser, "SEX"), nullptr);
    EXPECT_FALSE(popup(*browser, "SEX")->isEnabled());
}

// Each template has one property its cell refuses: a Border of "sideways", then a Scripttype of
// "other". Opening a source with it must raise one alert, and no record window may remain once OK
// is clicked.
TEST_F(ValueFields, RefusedCellPropertiesCloseTheWindowThroughTheTemplateAlert) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    auto source = doc->gedcomModel().recordsIndex().collectRecords(std::string("SOUR")).front();
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"Cell checkboxedit Kept\nBorder sideways\n", "Border setting is not allowed or is invalid for current cell"},
        {"Cell editvalue\nScriptlink Tidy.py\nScripttype other\n", "Script type must be 'User', 'System', or 'Format'."},
    };
    for (const Case& c : cases) {
        useTemplate("SOUR Record Editing.txt", c.text);
        int alerts = 0;
        std::string information;
        // Set up before the window is opened, since the alert is modal and must be answered while
        // it is up.
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            ++alerts;
            information = box.informativeText().toStdString();
            for (QAbstractButton* button : box.buttons())
                if (button->text() == "OK") button->click();
        });
        window->documentWindows().openNewRecordBrowser(source);
        ASSERT_TRUE(test::processUntil([&] { return alerts == 1 && browsers(*window).empty(); })) << c.text;
        settle();
        // Only the start is compared, so the alert may add details after the message.
        EXPECT_EQ(information.substr(0, std::string(c.message).size()), c.message) << information;
    }
}

}  // namespace
}  // namespace kl
