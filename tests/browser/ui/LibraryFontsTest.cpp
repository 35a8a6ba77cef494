// The application's own fonts, changed in Preferences: the index window's
// tables take "Index Window Font" (headers at most 12 points) and its
// source pane "Source Editor Font" at once, without reopening, and the
// record picker opened afterwards takes the tables' font.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTextCursor>
#include <QTableWidget>

#include <fstream>

#include "app/ui/KinloreApplication.h"
#include "app/ui/PreferencesController.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "browser/ui/ValueFieldSupport.h"
#include "index/ui/GEDCOMTextView.h"
#include "index/ui/SelectRecordController.h"

namespace kl {
namespace {

class LibraryFonts : public ValueFields {
protected:
    BrowserController* openBrowser(const std::string& id) { return openWithReturn(id); }
    // Double-clicks the row on the Fonts tab and picks the font in the panel.
    void pickFont(PreferencesController& preferences, int row, const QFont& font) {
        preferences.preferenceTabs()->setCurrentIndex(PreferencesController::FontsTab);
        QTableWidget* fonts = preferences.fontTable();
        fonts->selectRow(row);
        emit fonts->cellDoubleClicked(row, PreferencesController::FontFaceColumn);
        ASSERT_NE(preferences.fontPanel(), nullptr);
        preferences.fontPanel()->setCurrentFont(font);
        settle();
    }
};

TEST_F(LibraryFonts, TheIndexWindowAndThePickerTakeThePreferencesFontsAtOnce) {
    const auto file = root() / "people.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Ann /Lee/\n"
                           "0 @I2@ INDI\n1 NAME Ann /Lee/\n"
                           "0 TRLR\n";
    index = open(file);
    ASSERT_NE(index, nullptr);
    QAction* preferencesItem = test::menuItem(*index, "&File", "Preferences…");
    ASSERT_NE(preferencesItem, nullptr);
    preferencesItem->trigger();
    ASSERT_TRUE(test::processUntil([&] { return application->preferences() && application->preferences()->isVisible(); }));
    PreferencesController& preferences = *application->preferences();

    // Two families this desktop has: a family it lacks is taken for its
    // stand-in, whose name depends on the fonts installed.
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    const QString rowFamily = families.front();
    const QString sourceFamily = families.back();
    const int rowsBefore = index->recordsTable()->verticalHeader()->defaultSectionSize();
    pickFont(preferences, 1, QFont(rowFamily, 17));
    for (QTableView* table : {index->recordsTable(), index->listsTable()}) {
        EXPECT_EQ(table->font().family(), rowFamily);
        // Sized in pixels, as the record panes' fonts are.
        EXPECT_EQ(table->font().pixelSize(), 17);
        EXPECT_EQ(table->horizontalHeader()->font().pixelSize(), 12) << "headers stop at 12 points";
    }
    EXPECT_GT(index->recordsTable()->verticalHeader()->defaultSectionSize(), rowsBefore) << "rows fit the font";

    pickFont(preferences, 0, QFont(sourceFamily, 15));
    EXPECT_EQ(index->sourcePane()->font().family(), sourceFamily);
    EXPECT_EQ(index->sourcePane()->font().pixelSize(), 15);
    EXPECT_EQ(index->recordsTable()->font().pixelSize(), 17) << "each row has its own font";
    preferences.close();

    // Records > Merge Two Individual Records... in a record window.
    selectRecord(*index, "@I1@");
    QTest::keyClick(index->recordsTable(), Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return browsers(*index).size() == 1 && browsers(*index)[0]->builds() > 0; }));
    settle();
    BrowserController* browser = browsers(*index)[0];
    QAction* merge = menuItem(*browser->recordsMenu(), BrowserController::kMergeTwoRecordsTag);
    ASSERT_NE(merge, nullptr);
    merge->trigger();
    settle();
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    EXPECT_EQ(picker->table()->font().family(), rowFamily);
    EXPECT_EQ(picker->table()->font().pixelSize(), 17);
    picker->cancelClick();
    settle();
}

// Records > Edit GEDCOM Source from a record window marks the structure
// being edited in the application's "GEDCOM Source Error Color", not in a
// colour of the interface format.
TEST_F(LibraryFonts, TheSourcePaneMarksTheEditedStructureInTheSourceErrorColour) {
    BrowserController* browser = openBrowser("@I1@");
    ASSERT_NE(browser, nullptr);
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    library->setSystemColor(0, Color{0, 0.5, 0, 1});
    library->setSystemColorDark(0, Color{0, 0.5, 0, 1});
    QLineEdit* name = field(*browser, "NAME", 1);
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton);
    name->setFocus();
    settle();
    QAction* source = menuItem(*browser->recordsMenu(), BrowserController::kShowSourceTag);
    ASSERT_NE(source, nullptr);
    source->trigger();
    settle();
    GEDCOMTextView* pane = index->sourcePane();
    ASSERT_TRUE(pane->isVisible());
    const QTextCursor marked = pane->textCursor();
    ASSERT_TRUE(marked.hasSelection());
    EXPECT_TRUE(marked.selectedText().startsWith("1 NAME")) << marked.selectedText().toStdString();
    QTextCursor inside(pane->document());
    inside.setPosition(marked.selectionStart() + 1);
    EXPECT_EQ(inside.charFormat().foreground().color(), QColor::fromRgbF(0, 0.5, 0, 1));
}

}  // namespace
}  // namespace kl
