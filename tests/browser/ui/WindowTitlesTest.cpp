// A record window's title names its record and its database as they are
// now: a name typed into the window shows in its title, and Edit ▸ Undo and
// Redo take it back and forth; File ▸ Save As… gives every window of the
// database (index, record, report, search and tree windows) the new name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QListWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "app/ui/QtDocumentUI.h"
#include "browser/ui/ValueFieldSupport.h"
#include "charts/ReportCommands.h"
#include "charts/ui/RelativesController.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/ToolbarCustomizeDialog.h"
#include "index/ui/SearchPanel.h"
#include "model/GEDCOMStructure.h"
#include "model/ReportRecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Drives the program's own windows through their fields, menus and toolbars, and compares the
// texts they show before and after. The tests share one fixture, whose helpers read a title
// without its modified mark and find the tree window among the top-level widgets. Window changes
// arrive through the event loop, so a test lets it settle or polls for a condition before it reads
// a title. The save test also puts its own progress UI and prompts into the application's document
// controller.
constexpr const char* kTitledFamily =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMC @F1@\n"
    "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n"
    "0 TRLR\n";

class WindowTitles : public ValueFields {
protected:
    // Runs after a failed assertion too. The tree opener is set on the class and would outlast the
    // test.
    void TearDown() override {
        IndexWindow::setTreeOpener(nullptr);
        // The save test passes the address of an object on its own stack, gone by now, so the
        // pointer is cleared before the base class takes the rest down.
        application->docController().setProgressUI(nullptr);
        ValueFields::TearDown();
    }
    // Qt keeps the "[*]" placeholder in windowTitle() whether or not the window is modified;
    // without it "Renamed[*]" compares equal to "Renamed". A null window gives a text that fails
    // the comparison readably.
    static std::string titleOf(const QWidget* window) {
        return window ? window->windowTitle().remove("[*]").toStdString() : "(no window)";
    }
    // Returns null until the window is visible, which lets it serve as a polling condition.
    static QWidget* treeWindow() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "AncestorsWindow" && top->isVisible()) return top;
        return nullptr;
    }
};

TEST_F(WindowTitles, ANameTypedInTheRecordWindowShowsInItsTitleThroughUndoAndRedo) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    const std::string before = titleOf(browser);
    // Without the old name here first, the later check that it is gone would prove nothing.
    ASSERT_NE(before.find("Aldric"), std::string::npos) << before;

    typeInto(field(*browser, "NAME", 1), "Brennow, Osric");
    settle();
    // The field takes the surname first, while the record holds it between slashes. Checking the
    // record first tells a failed edit from a stale title.
    ASSERT_EQ(browser->theRecord()->findChild("NAME", false)->contents(), "Osric /Brennow/");
    EXPECT_NE(titleOf(browser).find("Osric"), std::string::npos) << titleOf(browser);
    EXPECT_EQ(titleOf(browser).find("Aldric"), std::string::npos) << titleOf(browser);

    QAction* undo = editItem(*browser, 0);
    ASSERT_TRUE(undo && undo->isEnabled());
    undo->trigger();
    closeEditMenu(undo);
    settle();
    // Undo has to bring back the whole title, not just the old name.
    EXPECT_EQ(titleOf(browser), before);

    QAction* redo = editItem(*browser, 1);
    ASSERT_TRUE(redo && redo->isEnabled());
    redo->trigger();
    closeEditMenu(redo);
    settle();
    EXPECT_NE(titleOf(browser).find("Osric"), std::string::npos) << titleOf(browser);
}

TEST_F(WindowTitles, SaveAsGivesEveryWindowOfTheDatabaseItsNewName) {
    // The save's progress panel, shown at once, runs the event loop that the
    // writer's steps on the main thread need.
    struct PanelAtOnce : QtDocumentUI {
        bool pauseIn(KLProgress&, double) override { return true; }
    } progress;
    application->docController().setProgressUI(&progress);
    DocController::Prompts prompts;
    // Answers in place of a file dialog. The title expected later is this name without its
    // extension.
    prompts.savePath = [this](const QString&) { return std::optional<fs::path>(root() / "Renamed.gedpkg"); };
    application->docController().setPrompts(prompts);
    RelativesController::install(*defaults);

    BrowserController* person = openRecordOf(index, "family.ged", kTitledFamily, "@I2@");
    ASSERT_NE(person, nullptr);
    // The id is read from the record made, since the family's text holds no report.
    const auto report = ReportCommands::addReport(doc->gedcomModel(), "<p>Census</p>", "Census", std::nullopt, 12);
    BrowserController* reportWindow = openRecordOf(index, "", nullptr, report->grecordID());
    ASSERT_NE(reportWindow, nullptr);
    SearchPanel* search = index->showSearchPanel();
    ASSERT_NE(search, nullptr);
    // The search panel was shown last, so the index is brought forward before Tom is selected as
    // the tree's root.
    index->activateWindow();
    selectRecord(*index, "@I2@");
    settle();
    index->toolbar()->actionForIdentifier("Ancestors")->trigger();
    ASSERT_TRUE(test::processUntil([] { return treeWindow() != nullptr; }));
    QWidget* tree = treeWindow();

    // A GEDCOM file read in is a database without a name of its own yet.
    ASSERT_EQ(titleOf(person), "Untitled - Tom Lee");
    const std::string reportName = titleOf(reportWindow).substr(std::string("Untitled - ").size());
    // The cut above goes by length alone; this confirms that what it removed was the prefix.
    ASSERT_EQ(titleOf(reportWindow), "Untitled - " + reportName);
    ASSERT_EQ(reportName.rfind("Census", 0), 0u) << reportName;
    ASSERT_EQ(titleOf(search), "Search");
    ASSERT_EQ(titleOf(tree), "Untitled (from family) - Ancestors of Lee, Tom");

    QAction* saveAs = test::menuItem(*reportWindow, "&File", "Save &As…");
    ASSERT_NE(saveAs, nullptr);
    saveAs->trigger();
    // The save finishes through the event loop, and the index's new title signals its end.
    ASSERT_TRUE(test::processUntil([&] { return titleOf(index) == "Renamed"; })) << titleOf(index);
    settle();
    ASSERT_TRUE(fs::exists(root() / "Renamed.gedpkg"));
    EXPECT_EQ(titleOf(person), "Renamed - Tom Lee");
    EXPECT_EQ(titleOf(reportWindow), "Renamed - " + reportName);
    EXPECT_EQ(titleOf(search), "Renamed Search");
    EXPECT_EQ(titleOf(tree), "Renamed - Ancestors of Lee, Tom");
    // titleOf drops the placeholder, so the modified state is checked by itself.
    EXPECT_FALSE(reportWindow->isWindowModified());
}

// The toolbar items' palette labels and tips are keys of the program's
// strings: Customize Toolbar and the tips show their texts, never the keys.
TEST_F(WindowTitles, ToolbarItemsShowTheirTextsNotTheirKeys) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto isKey = [](const QString& text) { return text.endsWith("(Pal)") || text.endsWith("(tip)"); };
    for (IndexToolbarWidget* bar : {index->toolbar(), browser->toolbar()}) {
        ASSERT_NE(bar, nullptr);
        for (QAction* item : bar->actions()) {
            EXPECT_FALSE(isKey(item->text())) << item->text().toStdString();
            EXPECT_FALSE(isKey(item->toolTip())) << item->toolTip().toStdString();
        }
        QPointer<ToolbarCustomizeDialog> dialog = bar->runCustomizationPalette();
        ASSERT_TRUE(dialog);
        // An empty list would let the loop below pass without checking a thing.
        ASSERT_GT(dialog->allowedList()->count(), 0);
        for (int row = 0; row < dialog->allowedList()->count(); ++row) {
            const QListWidgetItem* item = dialog->allowedList()->item(row);
            EXPECT_FALSE(isKey(item->text())) << item->text().toStdString();
            EXPECT_FALSE(isKey(item->toolTip())) << item->toolTip().toStdString();
        }
        dialog->reject();
        settle();
    }
    // An empty text would pass the checks above, so one tip is compared word for word.
    QAction* father = browser->toolbar()->actionForIdentifier("ShowFatherHusband");
    ASSERT_NE(father, nullptr);
    EXPECT_EQ(father->toolTip().toStdString(), "View the father of this individual, or the husband of this family");
}

}  // namespace
}  // namespace kl
