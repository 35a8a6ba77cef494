// What one index window does to what stands beside it: the find field
// brings its match into view; Show/Hide Portrait changes the columns of
// this database only; a picker sorted by its header leaves the window
// behind it in its order; the picker's help button opens its own page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/HelpTag.h"
#include "app/ui/KLSheet.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/UndoManager.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/IndexFindField.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

using Tag = IndexMenuValidation::Tag;

// Surnames "Name000" to "Name199": more rows than the window shows.
std::string manyPeople() {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "0 @I%d@ INDI\n1 NAME Ann /Name%03d/\n", i + 1, i);
        text += name;
    }
    return text + "0 @N1@ NOTE A note\n";
}

class IndexNeighbours : public test::IndexWindowFixture {
protected:
    std::vector<std::string> listedIDs(IndexWindow& shown) {
        std::vector<std::string> ids;
        for (const auto& record : shown.controller().listedRecords()) ids.push_back(record->grecordID());
        return ids;
    }
    static int portraitColumns(IndexWindow& shown) {
        const auto style = shown.controller().shownStyle();
        return style && style->portraitColumn() >= 0 ? 1 : 0;
    }
};

TEST_F(IndexNeighbours, TheFindFieldScrollsItsMatchIntoView) {
    open(manyPeople());
    window->controller().selectRecordType("INDI");
    window->resize(1600, 400);
    settle();
    IndexFindField* field = window->findField();
    ASSERT_TRUE(field && field->isVisible());
    QApplication::setActiveWindow(window.get());
    QTableView* table = window->recordsTable();
    for (const char* typed : {"name150", "name040", "name199", "name000", "name120", "name180"}) {
        if (std::string(typed) == "name180") {
            // Typed as soon as the list shows again, before its rows are laid out.
            window->controller().selectRecordType("NOTE");
            settle();
            window->controller().selectRecordType("INDI");
        }
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, typed);
        settle();
        const auto rows = table->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1) << typed;
        const QRect shown = table->visualRect(rows.front());
        EXPECT_TRUE(table->viewport()->rect().contains(shown)) << typed << ": row " << rows.front().row()
                                                               << " at " << shown.y() << " of "
                                                               << table->viewport()->height();
    }
}

TEST_F(IndexNeighbours, ShowHidePortraitChangesThisDatabaseOnly) {
    open("0 @I1@ INDI\n1 NAME Ann /Lee/\n");
    window->controller().selectRecordType("INDI");
    settle();
    // A second database open beside it, with the same column styles.
    const Opened beside = openBeside("0 @I1@ INDI\n1 NAME Bo /Orm/\n");
    IndexWindow* other = beside.window.get();
    other->controller().selectRecordType("INDI");
    settle();
    const int before = portraitColumns(*window);
    ASSERT_EQ(portraitColumns(*other), before);
    const int columnsThere = other->recordsModel()->columnCount();

    ASSERT_TRUE(window->performCommand(Tag::PortraitColumn));
    settle();
    EXPECT_NE(portraitColumns(*window), before);
    EXPECT_EQ(portraitColumns(*other), before) << "the other database keeps its columns";
    EXPECT_EQ(other->recordsModel()->columnCount(), columnsThere);

    window->performCommand(Tag::PortraitColumn);
    settle();
    EXPECT_EQ(portraitColumns(*window), before) << "and the command toggles back";
}

// Column edits made after this database's own portrait choice go to the
// library's columns: kept over a restart, and followed by another
// database's window, which keeps its own portrait choice.
TEST_F(IndexNeighbours, ColumnsEditedAfterShowingThePortraitAreKeptAndFollowed) {
    open("0 @I1@ INDI\n1 NAME Ann /Lee/\n");
    window->controller().selectRecordType("INDI");
    settle();
    Opened beside = openBeside("0 @I1@ INDI\n1 NAME Bo /Orm/\n");
    IndexWindow* other = beside.window.get();
    other->controller().selectRecordType("INDI");
    settle();
    const int portraitBefore = portraitColumns(*window);

    ASSERT_TRUE(window->performCommand(Tag::PortraitColumn));
    settle();
    ASSERT_NE(portraitColumns(*window), portraitBefore);
    window->choosePredefinedColumn(AddColumnItem{"Record ID", "id", false});
    settle();
    auto hasID = [](IndexWindow& shown) {
        const auto style = shown.controller().shownStyle();
        return style && style->expressionColumn("id") >= 0;
    };
    EXPECT_TRUE(hasID(*window));
    EXPECT_TRUE(hasID(*other)) << "the other database's window follows the library's columns";
    EXPECT_EQ(portraitColumns(*other), portraitBefore) << "and keeps its own portrait choice";
    EXPECT_NE(portraitColumns(*window), portraitBefore) << "the portrait choice outlives the edit";

    // A resize of the new column is the library's too.
    const int idColumn = window->controller().shownStyle()->expressionColumn("id");
    window->recordsTable()->horizontalHeader()->resizeSection(idColumn, 173);
    settle();
    const auto otherStyle = other->controller().shownStyle();
    EXPECT_EQ(otherStyle->widthForColumn(otherStyle->expressionColumn("id")), 173);

    // A restart: the library writes its styles out and a new one reads them.
    beside.window.reset();
    beside.doc.reset();
    window.reset();
    styles->saveStyles();
    styles = std::make_shared<IndexStyleLibrary>(*defaults);
    open("0 @I1@ INDI\n1 NAME Ann /Lee/\n");
    window->controller().selectRecordType("INDI");
    settle();
    EXPECT_TRUE(hasID(*window));
    EXPECT_EQ(portraitColumns(*window), portraitBefore) << "the portrait choice was that database's, while open";
}

TEST_F(IndexNeighbours, APickerSortedByItsHeaderLeavesTheWindowBehindIt) {
    open("0 @I1@ INDI\n1 NAME Cyd /Ames/\n1 SEX F\n0 @I2@ INDI\n1 NAME Ann /Boyd/\n1 SEX M\n"
         "0 @I3@ INDI\n1 NAME Bea /Cole/\n1 SEX F\n");
    window->controller().selectRecordType("INDI");
    settle();
    const auto before = listedIDs(*window);
    // A picker over every individual, as the child and spouse pickers show.
    SelectRecordController picker(window.get(), styles.get());
    auto people = RecordsListForPanel::listOfType(doc->gedcomModel(), "INDI");
    picker.selectRecordFrom(people, Dictionary{}, window.get(), [](const auto&, const Dictionary&) {});
    ASSERT_TRUE(test::processUntil([&] { return picker.isVisible(); }));
    QHeaderView* header = picker.table()->horizontalHeader();
    for (int section : {0, 1}) {
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    EXPECT_NE(people->order().front()->grecordID(), before.front()) << "the picker sorted its own rows";
    EXPECT_EQ(listedIDs(*window), before) << "the index window keeps its order";
    picker.reject();
}

TEST_F(IndexNeighbours, ThePickersHelpButtonOpensItsPage) {
    open("0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Ann /Lee/\n");
    window->controller().selectRecordType("INDI");
    settle();
    window->recordsTable()->selectRow(0);
    settle();
    // Records > Merge Two Records... with one record offers the other in
    // the picker, whose help page is the merge's.
    window->performCommand(Tag::MergeTwoRecords);
    settle();
    SelectRecordController* picker = window->recordPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    std::optional<int> asked;
    bool called = false;
    KLSheet::setHelpHandler([&](QObject* sender) {
        called = true;
        asked = help_tag::of(sender);
    });
    ASSERT_TRUE(picker->helpButton()->isVisible());
    QTest::mouseClick(picker->helpButton(), Qt::LeftButton);
    KLSheet::setHelpHandler(nullptr);
    EXPECT_TRUE(called);
    EXPECT_EQ(asked, std::optional<int>(7513)) << "not the help's front page";
    picker->reject();
}

}  // namespace
}  // namespace kl
