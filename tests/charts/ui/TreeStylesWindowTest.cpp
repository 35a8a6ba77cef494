// Trees > Tree Styles of the tree windows: a style saved in one window is
// offered in the others and by the next run, applying one reloads every
// tree window's columns and turns every chart of either kind, and bad
// names, damaged styles and removal.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "RelativesWindowFixture.h"
#include "app/ui/PreferencesController.h"
#include "charts/RelativesToolbar.h"
#include "charts/TreeChartSettings.h"
#include "charts/TreeStyles.h"
#include "charts/ui/TreeChartView.h"
#include "index/ui/IndexToolbarWidget.h"

namespace kl {
namespace {

// Drives the Tree Styles menu of open tree windows the way a user would and reads the outcome from
// the windows' columns, their charts and the user defaults. The static helpers fill the menu, list
// it, pick from it, type a name into the save dialog, or go through the toolbar. The tests share
// the fixture's defaults and the index window's style library, so a change made there before a
// save becomes part of the saved style. Modal dialogs are answered by handlers that have to be
// armed before the choice that opens them.
class TreeStylesWindow : public test::RelativesWindowTest {
protected:
    static QMenu* stylesMenu(RelativesController& tree) {
        auto* menu = tree.menuBar()->findChild<QMenu*>("TreeStyles");
        // The menu is never popped up here, so the signal is sent by hand to let its entries be
        // brought up to date before a caller reads them.
        if (menu) emit menu->aboutToShow();
        return menu;
    }
    // Titles come back in menu order without the separators. A window lacking the menu gives an
    // empty list, which then fails the caller's comparison.
    static std::vector<std::string> offered(RelativesController& tree) {
        std::vector<std::string> titles;
        if (QMenu* menu = stylesMenu(tree))
            for (QAction* item : menu->actions())
                if (!item->isSeparator()) titles.push_back(item->text().toStdString());
        return titles;
    }
    // Triggers the first entry with this title and answers whether there was one. It returns
    // straight after the trigger, so no entry is touched once the command has run and perhaps
    // rebuilt the menu.
    static bool choose(RelativesController& tree, const std::string& title) {
        if (QMenu* menu = stylesMenu(tree))
            for (QAction* item : menu->actions())
                if (item->text().toStdString() == title) {
                    item->trigger();
                    settle();
                    return true;
                }
        return false;
    }
    // Save Tree Style... with the name typed into its dialog.
    static void saveAs(RelativesController& tree, const QString& name) {
        // Armed before the menu choice, because a modal dialog can hold up the trigger until it is
        // answered.
        test::whenModal<QInputDialog>([name](QInputDialog& ask) {
            ask.setTextValue(name);
            ask.accept();
        });
        // A failed ASSERT in a helper leaves just the helper; the calling test carries on.
        ASSERT_TRUE(choose(tree, "Save Tree Style..."));
    }
    // Clicks the toolbar's tree styles item and picks a title from the menu
    // it pops up; answers the titles the menu offered.
    static std::vector<std::string> pickFromToolbar(RelativesController& tree, const std::string& title) {
        std::vector<std::string> titles;
        auto* toolbar = tree.findChild<IndexToolbarWidget*>();
        auto* button = toolbar ? toolbar->findChild<QToolButton*>(RelativesToolbar::kTreeStyles) : nullptr;
        // EXPECT with an explicit return, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(button, nullptr);
        if (!button) return titles;
        // The click may not return until the popup closes, so a repeating timer looks for the
        // popup and answers it from inside that wait.
        auto* wait = new QTimer;
        wait->setInterval(5);
        test::armedModalWaits().emplace_back(wait);
        QObject::connect(wait, &QTimer::timeout, [wait, &titles, title] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!shown) return;
            wait->stop();
            // Deleted later rather than at once, because this lambda is running from the timer's
            // own signal.
            wait->deleteLater();
            QAction* picked = nullptr;
            for (QAction* item : shown->actions()) {
                if (item->isSeparator()) continue;
                titles.push_back(item->text().toStdString());
                if (item->text().toStdString() == title) picked = item;
            }
            if (picked) shown->setActiveAction(picked);
            // Return triggers the highlighted entry. When the title is not offered, Escape closes
            // the popup, so the test fails on its expectations instead of hanging on an open menu.
            QTest::keyClick(shown, picked ? Qt::Key_Return : Qt::Key_Escape);
        });
        wait->start();
        QTest::mouseClick(button, Qt::LeftButton);
        // Covers a click that returns while the popup is still open: the timer then fires here. If
        // the popup was already answered, the titles are filled and this ends at once.
        test::processUntil([&] { return !titles.empty(); });
        settle();
        return titles;
    }
    // The alert the window shows, closed; empty when there is none.
    static std::string alertOf(RelativesController& tree) {
        auto* alert = tree.findChild<QMessageBox*>();
        if (!alert) return {};
        const std::string text = alert->text().toStdString();
        alert->done(0);
        // Deleted right away so that the next call cannot find this alert again and mistake it for
        // a new one.
        delete alert;
        return text;
    }
};

TEST_F(TreeStylesWindow, ASavedStyleIsOfferedEverywhereAndByTheNextRun) {
    open(test::kThreeGenerations);
    RelativesController* down = showRelatives("@I1@", "Descendants");
    RelativesController* up = showRelatives("@I8@", "Ancestors");
    ASSERT_TRUE(down && up);
    // With nothing saved, the menu holds the built-in style and the two commands.
    EXPECT_EQ(offered(*up), (std::vector<std::string>{"Default Style", "Save Tree Style...", "Remove Tree Style..."}));

    // The blanks around the name are dropped: "  Slim " is listed as "Slim". It is saved from one
    // window and looked up in the other.
    saveAs(*down, "  Slim ");
    EXPECT_EQ(offered(*up),
              (std::vector<std::string>{"Default Style", "Slim", "Save Tree Style...", "Remove Tree Style..."}));
    // The next run reads the defaults afresh.
    UserDefaults next("Kinlore II", root() / "config");
    // The fixture's own defaults are still alive at this point, so the style must have been stored
    // by the save itself and not at shutdown.
    IndexStyleLibrary nextStyles(next);
    EXPECT_EQ(TreeStyles(next, nextStyles).names(), (std::vector<std::string>{"Default Style", "Slim"}));
}

TEST_F(TreeStylesWindow, ApplyingAStyleReloadsTheColumnsOfEveryTreeWindow) {
    open(test::kThreeGenerations);
    RelativesController* down = showRelatives("@I1@", "Descendants");
    RelativesController* other = showRelatives("@I3@", "Descendants");
    ASSERT_TRUE(down && other);
    const auto shipped = down->tree().indexStyle()->label();
    // With at least two columns, deleting one still leaves a column to show.
    ASSERT_GT(shipped.size(), 1u);
    // The column goes from the shared library before the save, so "Fewer" records one column less
    // than shipped.
    window->styleLibrary()->indexStyleForType("Descend", nullptr)->deleteColumn(0);
    saveAs(*down, "Fewer");
    // Going back to the default first makes the later drop to one column less the work of "Fewer",
    // not a leftover of the deletion. Each style is chosen in one window and checked in the other.
    ASSERT_TRUE(choose(*other, "Default Style"));
    EXPECT_EQ(down->tree().indexStyle()->label(), shipped);
    EXPECT_EQ(other->tree().indexStyle()->label(), shipped);
    ASSERT_TRUE(choose(*down, "Fewer"));
    EXPECT_EQ(other->tree().indexStyle()->label().size(), shipped.size() - 1);
}

// The index window's Trees menu offers the same styles: one saved in a
// tree window is applied from there to the tree windows.
TEST_F(TreeStylesWindow, TheIndexWindowsTreesMenuOffersAndAppliesTheStyles) {
    open(test::kThreeGenerations);
    RelativesController::addTreeStylesMenu(*window, *defaults);
    RelativesController* down = showRelatives("@I1@", "Descendants");
    ASSERT_TRUE(down);
    const auto shipped = down->tree().indexStyle()->label();
    window->styleLibrary()->indexStyleForType("Descend", nullptr)->deleteColumn(0);
    saveAs(*down, "Fewer");
    QMenu* styles = nullptr;
    // The menu is found by walking down from the menu bar, which also proves that it hangs under
    // Trees. The ampersand marking the shortcut letter is taken out before titles are compared.
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->menu()->title().remove('&') == "Trees")
            for (QAction* item : top->menu()->actions())
                if (item->menu() && item->menu()->objectName() == "TreeStyles") styles = item->menu();
    ASSERT_NE(styles, nullptr) << "Trees > Tree Styles";
    // Does what choose() does, for the index window's menu, which that helper cannot reach.
    const auto pick = [styles](const QString& title) {
        emit styles->aboutToShow();
        for (QAction* item : styles->actions())
            if (item->text() == title) {
                item->trigger();
                settle();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(pick("Default Style"));
    EXPECT_EQ(down->tree().indexStyle()->label(), shipped);
    ASSERT_TRUE(pick("Fewer"));
    EXPECT_EQ(down->tree().indexStyle()->label().size(), shipped.size() - 1);
    std::vector<std::string> titles;
    for (QAction* item : styles->actions())
        if (!item->isSeparator()) titles.push_back(item->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Default Style", "Fewer", "Save Tree Style...", "Remove Tree Style..."}));
}

// The Preferences window, open while a style is applied, shows the chart
// mode the style set without being opened again.
TEST_F(TreeStylesWindow, AnOpenPreferencesWindowShowsTheChartModeTheStyleSet) {
    open(test::kThreeGenerations);
    RelativesController* down = showRelatives("@I1@", "Descendants");
    ASSERT_TRUE(down);
    defaults->setObject(Value(true), RelativesController::kChartModeFirst);
    saveAs(*down, "Charts");
    // Turned back off after the save, so the style and the current setting differ and applying the
    // style has something to change.
    defaults->setObject(Value(false), RelativesController::kChartModeFirst);
    PreferencesController preferences(*defaults);
    preferences.show();
    settle();
    QCheckBox* chartMode = nullptr;
    for (QCheckBox* box : preferences.findChildren<QCheckBox*>())
        if (box->property("tag").toInt() == Preferences::ChartModeFirst) chartMode = box;
    ASSERT_NE(chartMode, nullptr);
    // Without this starting point, a box that was checked all along would pass the last check.
    ASSERT_FALSE(chartMode->isChecked());
    ASSERT_TRUE(choose(*down, "Charts"));
    EXPECT_TRUE(chartMode->isChecked());
}

// Same helpers and fixture, but the tree windows open with charts, which the orientation test
// needs.
class TreeStylesChartWindow : public TreeStylesWindow {
protected:
    bool opensCharts() const override { return true; }
};

// Whichever kind the preferences turned last, a style turns the charts of
// both kinds.
TEST_F(TreeStylesChartWindow, ApplyingAStyleTurnsEveryChartOfEitherKind) {
    open(test::kThreeGenerations);
    RelativesController* up = showRelatives("@I8@", "Ancestors");
    RelativesController* down = showRelatives("@I1@", "Descendants");
    ASSERT_TRUE(up && down && up->chart() && down->chart());
    const int upright = ChartOrientation::forTag(4604, true).flags();
    // Neither chart may start upright, or the first step could pass without turning anything.
    ASSERT_NE(up->chart()->layout().orientation().flags(), upright);
    ASSERT_NE(down->chart()->layout().orientation().flags(), upright);
    // Both kinds are set before the save, so the one style carries an orientation for each.
    defaults->setObject(Value(upright), "Ancestor Tree Orientation Flags");
    defaults->setObject(Value(upright), "Descendant Tree Orientation Flags");
    saveAs(*up, "Upright");
    const int lying = ChartOrientation::defaultFor(0).flags();

    struct Step {
        int lastTurned;  // the kind the preferences changed last
        RelativesController* from;
        const char* style;
        int flags;
    };
    // The styles alternate, so each step has to turn both charts away from where the last one left
    // them. Each style is applied once after kind 0 and once after kind 1, the first two steps
    // from the ancestor window and the last two from the descendant one.
    for (const Step& step : {Step{0, up, "Upright", upright}, Step{1, up, "Default Style", lying},
                             Step{1, down, "Upright", upright}, Step{0, down, "Default Style", lying}}) {
        SCOPED_TRACE(std::string(step.style) + " after kind " + std::to_string(step.lastTurned));
        ChartOrientation::setOrientationChangeType(step.lastTurned);
        ASSERT_TRUE(choose(*step.from, step.style));
        EXPECT_EQ(up->chart()->layout().orientation().flags(), step.flags);
        EXPECT_EQ(down->chart()->layout().orientation().flags(), step.flags);
        // Turning both kinds must not disturb the shared record of which kind the preferences
        // changed last.
        EXPECT_EQ(ChartOrientation::orientationChangeType(), step.lastTurned);
    }
}

TEST_F(TreeStylesWindow, TheToolbarItemOffersTheSavedStylesAndAppliesOne) {
    open(test::kThreeGenerations);
    RelativesController* down = showRelatives("@I1@", "Descendants");
    RelativesController* other = showRelatives("@I3@", "Descendants");
    ASSERT_TRUE(down && other);
    const auto shipped = down->tree().indexStyle()->label();
    window->styleLibrary()->indexStyleForType("Descend", nullptr)->deleteColumn(0);
    saveAs(*down, "Fewer");
    // The deleted column is already gone from the open window, so the return to the shipped
    // columns below is the doing of the toolbar's pick.
    ASSERT_EQ(down->tree().indexStyle()->label().size(), shipped.size() - 1);

    // Saved in one window, offered by the other's toolbar.
    EXPECT_EQ(pickFromToolbar(*other, "Default Style"),
              (std::vector<std::string>{"Default Style", "Fewer", "Save Tree Style...", "Remove Tree Style..."}));
    EXPECT_EQ(down->tree().indexStyle()->label(), shipped);
    EXPECT_EQ(other->tree().indexStyle()->label(), shipped);
    pickFromToolbar(*down, "Fewer");
    EXPECT_EQ(other->tree().indexStyle()->label().size(), shipped.size() - 1);
}

TEST_F(TreeStylesWindow, BadNamesDamagedStylesAndRemoval) {
    open(test::kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    // With no saved style there is nothing to list, so the command answers with an alert instead
    // of the removal dialog.
    ASSERT_TRUE(choose(*tree, "Remove Tree Style..."));
    EXPECT_EQ(alertOf(*tree), "No tree styles currently available for removal");
    // An empty name is refused, and so is the built-in style's title, even with blanks around it.
    for (const char* name : {"", " Default Style "}) {
        SCOPED_TRACE(name);
        saveAs(*tree, name);
        EXPECT_EQ(alertOf(*tree), "Invalid tree style name");
    }
    EXPECT_EQ(TreeStyles(*defaults, *window->styleLibrary()).names(), std::vector<std::string>{"Default Style"});

    // Saving over a style asks first.
    saveAs(*tree, "Mine");
    // Changed between the two saves so that they would differ: had the second replaced the first,
    // applying "Mine" would bring back 222.
    defaults->setObject(Value(222.0), "Tree Row Width");
    std::string asked;
    // Armed alongside the handler in saveAs(), which waits for a different dialog type. If the
    // question never appears, the text stays empty and the comparison below fails.
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        asked = alert.text().toStdString();
        for (QAbstractButton* button : alert.buttons())
            if (button->text() == "Don't Save") button->click();
    });
    saveAs(*tree, "Mine");
    EXPECT_EQ(asked, "Are you sure you want overwrite a saved tree style?");
    ASSERT_TRUE(choose(*tree, "Mine"));
    EXPECT_NE(defaults->doubleForKey("Tree Row Width"), 222.0) << "the first save stands";

    // A stored style that is no style is refused with a message and kept.
    auto all = *defaults->dictionaryForKey(TreeStyles::kTreeStylesKey);
    // A plain number stands where a style belongs. The whole dictionary is written back, so "Mine"
    // stays beside it.
    all.set("Broken", Value(42));
    defaults->setObject(Value(all), TreeStyles::kTreeStylesKey);
    ASSERT_TRUE(choose(*tree, "Broken"));
    EXPECT_EQ(alertOf(*tree), "Failed to read selected tree style");

    test::whenModal<QDialog>([](QDialog& ask) {
        auto* list = ask.findChild<QListWidget*>();
        // Just "Broken" is selected, so "Mine" must survive the removal. The dialog is accepted
        // even if no list is found, which keeps the test from hanging.
        for (int row = 0; list && row < list->count(); ++row)
            if (list->item(row)->text() == "Broken") list->item(row)->setSelected(true);
        ask.accept();
    });
    ASSERT_TRUE(choose(*tree, "Remove Tree Style..."));
    EXPECT_EQ(offered(*tree),
              (std::vector<std::string>{"Default Style", "Mine", "Save Tree Style...", "Remove Tree Style..."}));
}

}  // namespace
}  // namespace kl
