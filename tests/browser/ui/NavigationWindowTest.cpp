// Moving a record window between records as the user does: following a
// link, the toolbar's back and forward buttons and their held-down history
// menus, the Go menu's keys, previous and next record of the type, the
// relationship buttons with their picker, the multimedia picker's portrait
// buttons, customising the toolbar, help, and the toolbar's screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "app/ui/PairToolbarItem.h"
#include "app/ui/UiTestSupport.h"
#include "browser/BrowserNavigation.h"
#include "browser/BrowserToolbar.h"
#include "browser/ui/BrowserTestSupport.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/ToolbarCustomizeDialog.h"
#include "document/RecordsListForPanel.h"
#include "index/ui/SelectRecordController.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Opens one record window from the sample's index window and drives it with real clicks and keys.
// Changes of record are waited for on the event loop, so a step that moves the window is followed
// by waitFor before the next one looks at it.
class NavigationWindows : public BrowserWindows {
protected:
    // Returns null if the sample does not open or the wait runs out, so each test checks the
    // result before using it. On success exactly one record window is open.
    BrowserController* openRecord(const std::string& id) {
        window = openSample();
        if (!window) return nullptr;
        window->resize(900, 600);
        selectRecord(*window, id);
        QTest::keyClick(window->recordsTable(), Qt::Key_Return);
        // The size is tested first, which guards the index [0]. A listed window is not enough: it
        // must also have built its content once, or there would be no links to look up.
        if (!test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }))
            return nullptr;
        settle();
        return browsers(*window)[0];
    }
    // No record reads as an empty string, so a comparison with an id just fails while nothing is
    // shown.
    static std::string shownID(BrowserController& browser) {
        return browser.theRecord() ? browser.theRecord()->grecordID() : "";
    }
    // The result is taken before settling and stays false after a timeout. An id that is already
    // shown returns true at once, so this cannot prove that a step changed nothing; tests compare
    // shownID after settling for that.
    static bool waitFor(BrowserController& browser, const std::string& id) {
        const bool shown = test::processUntil([&] { return shownID(browser) == id; });
        settle();
        return shown;
    }
    // Clicks the button itself instead of triggering the action, so a disabled item fails here. A
    // failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on.
    static void clickToolbarItem(BrowserController& browser, const std::string& identifier) {
        QAction* action = browser.toolbar()->actionForIdentifier(identifier);
        ASSERT_NE(action, nullptr) << identifier;
        auto* button = qobject_cast<QToolButton*>(browser.toolbar()->widgetForAction(action));
        ASSERT_NE(button, nullptr) << identifier;
        ASSERT_TRUE(button->isEnabled()) << identifier;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Looks at the menu's own items and not into submenus. An item without data reads as tag 0, so
    // 0 cannot be used to find one.
    static QAction* goItem(BrowserController& browser, int tag) {
        for (QAction* action : browser.goMenu()->actions())
            if (action->data().toInt() == tag) return action;
        return nullptr;
    }
    static void keys(BrowserController& browser, QKeyCombination combination) {
        // Qt matches shortcuts against the active window, so the window is activated before the
        // key is sent.
        browser.activateWindow();
        QTest::keyClick(&browser, combination.key(), combination.keyboardModifiers());
        settle();
    }

    // Null until openRecord has run.
    IndexWindow* window = nullptr;
};

TEST_F(NavigationWindows, LinkThenBackAndForwardByButtonsAndKeys) {
    BrowserController* browser = openRecord("@I1@");
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->toolbar(), nullptr);
    EXPECT_EQ(browser->toolbar()->itemIdentifiers(), BrowserToolbar::toolbarDefaultItemIdentifiers());
    BackForwardToolbarItem* pair = browser->backForwardItem();
    ASSERT_NE(pair, nullptr);
    // With one record visited there is nowhere to go in either direction.
    EXPECT_FALSE(pair->backButton()->isEnabled());
    EXPECT_FALSE(pair->forwardButton()->isEnabled());

    LinkButton* family = linkOf(*browser, "FAMS");
    ASSERT_NE(family, nullptr);
    click(*family);
    ASSERT_TRUE(waitFor(*browser, "@F1@"));
    EXPECT_TRUE(pair->backButton()->isEnabled());
    EXPECT_FALSE(pair->forwardButton()->isEnabled());
    browser->resize(1000, 640);
    settle();
    const auto shot = fs::path(KL_BINARY_DIR) / "record-browser-toolbar.png";
    EXPECT_TRUE(browser->grab().save(QString::fromStdString(shot.string())));

    // A quick click goes back once and shows no menu.
    QTest::mouseClick(pair->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(*browser, "@I1@"));
    EXPECT_FALSE(browser->historyMenu(-1)->isVisible());
    EXPECT_FALSE(pair->backButton()->isEnabled());
    EXPECT_TRUE(pair->forwardButton()->isEnabled());
    keys(*browser, Qt::ALT | Qt::Key_Right);
    ASSERT_TRUE(waitFor(*browser, "@F1@"));
    keys(*browser, Qt::ALT | Qt::Key_Left);
    ASSERT_TRUE(waitFor(*browser, "@I1@"));
    // Back, forward and back again only moved the position: the stack still holds @I1@ and @F1@,
    // with no entry added for the moves.
    EXPECT_EQ(browser->history().stack().size(), 2u);

    // The customised order is kept for every record window.
    browser->goMenu()->findChild<QAction*>("CustomizeToolbar")->trigger();
    // Looked up straight after the trigger, so the menu item must return with the dialog still
    // open; a dialog that blocked there would stop the test.
    auto* dialog = browser->findChild<ToolbarCustomizeDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Starting from the default set makes row 0 the same item whatever order was stored before.
    // That row is the back and forward pair, so removing it leaves "Ancestors" in front and
    // backForwardItem() null.
    dialog->useDefaultSet();
    dialog->currentList()->setCurrentRow(0);
    dialog->removeItem();
    dialog->accept();
    settle();
    EXPECT_EQ(browser->toolbar()->itemIdentifiers().front(), "Ancestors");
    EXPECT_EQ(browser->backForwardItem(), nullptr);
}

TEST_F(NavigationWindows, HoldingBackShowsTheHistoryAndAChoiceJumpsThere) {
    BrowserController* browser = openRecord("@I1@");
    ASSERT_NE(browser, nullptr);
    click(*linkOf(*browser, "FAMS"));
    ASSERT_TRUE(waitFor(*browser, "@F1@"));
    // The family's wife, the only one, is shown at once.
    QAction* mother = goItem(*browser, kMotherTag);
    ASSERT_NE(mother, nullptr);
    // The item's name depends on the record shown, so the menus are brought up to date before the
    // text is read.
    browser->maintainMenus();
    EXPECT_EQ(mother->text(), "Wife");
    mother->trigger();
    ASSERT_TRUE(waitFor(*browser, "@I2@"));
    EXPECT_EQ(browser->recordPicker(), nullptr);

    DLDelayedPopUpButton* back = browser->backForwardItem()->backButton();
    QMenu* menu = browser->historyMenu(-1);
    // Press and release are sent apart because the menu only comes up while the button is held;
    // the wait between them lets the delay run out.
    QTest::mousePress(back, Qt::LeftButton);
    ASSERT_TRUE(test::processUntil([&] { return menu->isVisible(); }));
    QTest::mouseRelease(back, Qt::LeftButton);
    // The visits were @I1@, @F1@, @I2@, so two lie behind. The nearest comes first: entry 0 is the
    // family and entry 1 is @I1@.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_NE(menu->actions()[0]->text().indexOf("Family"), -1) << menu->actions()[0]->text().toStdString();
    EXPECT_EQ(shownID(*browser), "@I2@");  // holding sends no click
    menu->actions()[1]->trigger();
    // Triggering an action from code does not close an open menu as a user's click would, so it is
    // hidden here.
    menu->hide();
    ASSERT_TRUE(waitFor(*browser, "@I1@"));
    // The jump went from position 2 to 0 in one go and cut nothing off, so @F1@ and @I2@ are still
    // ahead and forward is enabled.
    EXPECT_EQ(browser->history().stack().size(), 3u);
    EXPECT_EQ(browser->history().currentItem(), 0);
    EXPECT_TRUE(browser->backForwardItem()->forwardButton()->isEnabled());
}

TEST_F(NavigationWindows, RelativesShowOneAtOnceAndSeveralOnThePicker) {
    BrowserController* browser = openRecord("@I3@");
    ASSERT_NE(browser, nullptr);
    clickToolbarItem(*browser, "ShowSiblings");
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(test::processUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->table()->model()->rowCount(), 2);
    EXPECT_TRUE(picker->message()->text().startsWith("View Siblings of ")) << picker->message()->text().toStdString();
    // Table row 1 and order()[1] must be the same record. Its id is noted before the choice closes
    // the picker.
    const std::string wanted = picker->selectRecords()->order()[1]->grecordID();
    picker->table()->selectRow(1);
    picker->chooseButton()->click();
    ASSERT_TRUE(waitFor(*browser, wanted));

    // Cancel calls nobody.
    clickToolbarItem(*browser, "ShowSiblings");
    // The same picker pointer is used again, so the window must keep its picker after a choice
    // instead of destroying it.
    ASSERT_TRUE(test::processUntil([&] { return picker->isVisible(); }));
    picker->reject();
    settle();
    EXPECT_EQ(shownID(*browser), wanted);

    // There is a single father, so he is shown without the picker.
    clickToolbarItem(*browser, "ShowFatherHusband");
    ASSERT_TRUE(waitFor(*browser, "@I1@"));
    EXPECT_FALSE(picker->isVisible());
    // The toolbar keeps its titles; Aldric has no father.
    EXPECT_EQ(browser->toolbar()->actionForIdentifier("ShowFatherHusband")->text(), "Father");
    EXPECT_FALSE(browser->toolbar()->actionForIdentifier("ShowFatherHusband")->isEnabled());
}

TEST_F(NavigationWindows, DeletingARecordOfThePickerCancelsItAndBackSkipsIt) {
    BrowserController* browser = openRecord("@I3@");
    ASSERT_NE(browser, nullptr);
    // Going from @I3@ to the father puts @I3@ both in the history and among the children offered
    // next, so one deletion tests both.
    clickToolbarItem(*browser, "ShowFatherHusband");
    ASSERT_TRUE(waitFor(*browser, "@I1@"));
    clickToolbarItem(*browser, "ShowChildren");
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(test::processUntil([&] { return picker->isVisible(); }));
    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@I3@"));
    settle();
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(shownID(*browser), "@I1@");
    // The history led back to the deleted record only.
    EXPECT_FALSE(browser->backForwardItem()->backButton()->isEnabled());
}

TEST_F(NavigationWindows, HelpOpensTheTopicOfTheRecordShown) {
    std::vector<std::string> asked;
    // The handler belongs to the class, not to one window, and holds a reference to the local
    // list, so it is taken off again before the test ends.
    BrowserController::setHelpHandler(
        [&](const std::string& topic, const std::string& prefix) { asked.push_back(prefix + topic); });
    BrowserController* browser = openRecord("@I1@");
    ASSERT_NE(browser, nullptr);
    browser->toolbar()->actionForIdentifier(BrowserToolbar::kWindowHelp)->trigger();
    click(*linkOf(*browser, "FAMS"));
    ASSERT_TRUE(waitFor(*browser, "@F1@"));
    browser->toolbar()->actionForIdentifier(BrowserToolbar::kWindowHelp)->trigger();
    BrowserController::setHelpHandler(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"index_Editing/individual", "index_Editing/family"}));
}

TEST_F(NavigationWindows, PreviousAndNextFollowTheTypeListAndStopAtItsEnds) {
    BrowserController* probe = openRecord("@I1@");
    ASSERT_NE(probe, nullptr);
    // The ids are taken from the list's own order, so the test does not depend on how people are
    // sorted; @I1@ need not be the first.
    auto list = doc->gedcomModel().recordsIndex().listForType("INDI");
    // With a single record the first would also be the last, and next would have nowhere to go.
    ASSERT_GE(list->count(), 2u);
    const std::string first = list->order().front()->grecordID();
    const std::string second = list->order()[1]->grecordID();
    probe->changeRecord(list->order().front(), "");
    ASSERT_TRUE(waitFor(*probe, first));
    PrevNextToolbarItem* pair = probe->prevNextItem();
    ASSERT_NE(pair, nullptr);
    EXPECT_FALSE(pair->prevButton()->isEnabled());
    EXPECT_TRUE(pair->nextButton()->isEnabled());
    keys(*probe, Qt::ALT | Qt::Key_Up);
    // The key does nothing at the first record: it does not wrap round to the last.
    EXPECT_EQ(shownID(*probe), first);
    keys(*probe, Qt::ALT | Qt::Key_Down);
    ASSERT_TRUE(waitFor(*probe, second));
    EXPECT_TRUE(pair->prevButton()->isEnabled());
    QTest::mouseClick(pair->prevButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor(*probe, first));
}

TEST_F(NavigationWindows, MultimediaPickerSetsAndClearsThePortraitWithUndo) {
    BrowserController* browser = openRecord("@I1@");
    ASSERT_NE(browser, nullptr);
    QAction* multimedia = goItem(*browser, kMultimediaTag);
    ASSERT_NE(multimedia, nullptr);
    browser->maintainMenus();
    ASSERT_TRUE(multimedia->isEnabled());
    auto person = browser->theRecord();
    struct Step {
        bool noPortrait;
        const char* undoName;
    };
    // The order matters: the first step clears the portrait, so the second has a real change to
    // make and to name for undo.
    for (const Step& step : {Step{true, "Set No Portrait"}, Step{false, "Change Portrait"}}) {
        SCOPED_TRACE(step.undoName);
        multimedia->trigger();
        SelectRecordController* picker = browser->recordPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(test::processUntil([&] { return picker->isVisible(); }));
        // One object still opens the picker, with both portrait buttons.
        EXPECT_EQ(picker->table()->model()->rowCount(), 1);
        ASSERT_TRUE(picker->newRecordButton()->isVisible());
        ASSERT_TRUE(picker->recordActionButton()->isVisible());
        EXPECT_EQ(picker->newRecordButton()->text(), "Set No Portrait");
        (step.noPortrait ? picker->newRecordButton() : picker->recordActionButton())->click();
        settle();
        // One comparison serves both steps: the image must be null after "Set No Portrait" and
        // present after "Change Portrait".
        EXPECT_EQ(person->portraitImage() == nullptr, step.noPortrait);
        EXPECT_EQ(doc->undo().undoActionName(), step.undoName);
        // The portrait buttons act on the person and, unlike the choose button, do not move the
        // window to the multimedia record.
        EXPECT_EQ(shownID(*browser), "@I1@");
    }
    // Choosing the object itself shows it.
    multimedia->trigger();
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_TRUE(test::processUntil([&] { return picker->isVisible(); }));
    // No row is selected here first, so the click relies on the picker opening with its only row
    // already chosen.
    picker->chooseButton()->click();
    ASSERT_TRUE(waitFor(*browser, "@M1@"));
}

}  // namespace
}  // namespace kl
