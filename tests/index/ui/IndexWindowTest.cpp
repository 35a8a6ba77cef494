// The index window on screen: lists and records shown from the store,
// header clicks that sort and beep, column drags and resizes through the
// header, selections that follow a re-sorted record, reloads done once per
// turn of the event loop, menu validation, the album commands, the column
// deletion question, portraits, the warnings after opening, the first
// people of a new database, and the window made for each document the
// program opens (with its screenshot).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QHeaderView>
#include <QLineEdit>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <memory>

#include "app/AppController.h"
#include "app/ui/DocController.h"
#include "app/ui/ExportOptionsDialog.h"
#include "app/ui/NewFileOptions.h"
#include "app/ui/HeldPictureReads.h"
#include "app/ui/PictureWorker.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "document/RecordIdsDrag.h"
#include "index/ui/GEDCOMTextView.h"
#include "index/ui/IndexFindField.h"
#include <QScrollBar>
#include <QTextCursor>
#include "dates/DateBridge.h"
#include "document/GEDCOMDocument.h"
#include "document/IndexStyle.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexTestSupport.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/AddColumnToolButton.h"
#include "index/ui/ColumnSheet.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/ListsTableModel.h"
#include "index/ui/RecordsTableModel.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

using test::descendingPeople;
using test::ShowCase;

using Tag = IndexMenuValidation::Tag;

// "0 @I<n>@ INDI / 1 NAME <name>" for each name.
std::string people(const std::vector<std::string>& names) {
    std::string text;
    // IDs count from 1 in the order the names are given, whatever their sort order: {"B", "C",
    // "A"} makes B @I1@, C @I2@ and A @I3@. The tests read the sorted order back from these IDs.
    // Names go in as given, so surname slashes are the caller's to write.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += "0 @I" + std::to_string(i + 1) + "@ INDI\n1 NAME " + names[i] + "\n";
    return text;
}

// The helpers look at the same state from two sides, the controller and the Qt views, so that a
// test can show that the two agree. They use the window directly, so a test has to open a database
// before it calls them.
class IndexWindowTest : public test::IndexWindowFixture {
protected:
    IndexController& index() { return window->controller(); }
    QHeaderView* header() { return window->recordsTable()->horizontalHeader(); }
    void clickHeader(int section) {
        // The middle of the section keeps the click away from the edges, where a header starts a
        // resize. The position is taken in the viewport, so it stays right when the table is
        // scrolled sideways.
        const QPoint at(header()->sectionViewportPosition(section) + header()->sectionSize(section) / 2,
                        header()->height() / 2);
        // Mouse events go to the header's viewport, not to the header itself. The settle() after
        // it lets the work the click queued finish before the test looks.
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    std::vector<std::string> shownIDs() {
        std::vector<std::string> ids;
        for (const auto& r : index().listedRecords()) ids.push_back(r->grecordID());
        return ids;
    }
    std::vector<long> viewSelection() {
        std::vector<long> rows;
        for (const QModelIndex& i : window->recordsTable()->selectionModel()->selectedRows()) rows.push_back(i.row());
        // The selection model gives its rows in no promised order, so they are sorted before being
        // compared with a list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QString cell(int row, int column) {
        return window->recordsModel()->data(window->recordsModel()->index(row, column)).toString();
    }
    std::vector<std::string> headerTitles() {
        std::vector<std::string> titles;
        // Walks the places on screen and asks which column stands at each, so a moved column is
        // reported where the user sees it. The filler column adds an empty title.
        for (int v = 0; v < header()->count(); ++v)
            titles.push_back(
                window->recordsModel()->headerData(header()->logicalIndex(v), Qt::Horizontal).toString().toStdString());
        return titles;
    }
    void selectRows(std::initializer_list<int> rows) {
        QItemSelection selection;
        // One cell stands for its row; the Rows flag below widens it to the full width. The rows
        // are gathered first and applied in one call, so the window hears of one change of
        // selection and not one for each row.
        for (int row : rows) selection.select(window->recordsModel()->index(row, 0), window->recordsModel()->index(row, 0));
        window->recordsTable()->selectionModel()->select(selection,
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    void clickListRow(long row) {
        // Moves the current row through the selection model, so the row need not be in view as it
        // would for a mouse click.
        window->listsTable()->selectionModel()->setCurrentIndex(window->listsModel()->index(static_cast<int>(row), 0),
                                                                QItemSelectionModel::ClearAndSelect);
        settle();
    }

    // The scope below refers to this dispatcher, so the order of the two members matters: the
    // scope is destroyed first. Both outlast TearDown(), so the window is closed while the
    // dispatcher is still in force.
    QtDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
};

// ---- sorting


class SortOnShow : public IndexWindowTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(SortOnShow, TheHeaderMarksTheSortAndTheFirstRowFollowsIt) {
    const ShowCase& c = GetParam();
    open(descendingPeople(c.count));
    ASSERT_EQ(window->recordsModel()->rowCount(), c.count);
    // A section of -1 means the header shows no sort arrow.
    EXPECT_EQ(header()->sortIndicatorSection(), c.sorted ? 0 : -1);
    EXPECT_TRUE(window->validateMenuTag(Tag::DeleteColumn).enabled) << "the column commands work at every size";
    // The names run downwards while the IDs run upwards, so sorting by name puts the last record
    // on top: @I24999@ comes first in the sorted case. Left unsorted, the list keeps the order of
    // the file and starts with @I1@.
    EXPECT_EQ(index().listedRecords().front()->grecordID(), c.sorted ? "@I" + std::to_string(c.count) + "@" : "@I1@");
    // The name with 00001 belongs to the last record made, so it stands in the first row exactly
    // when the list was sorted.
    EXPECT_TRUE(cell(0, 0).contains("00001") == c.sorted) << cell(0, 0).toStdString();
}

// The two sizes sit on either side of the limit: 24999 records are sorted when shown, while 25000,
// the limit itself, are not.
INSTANTIATE_TEST_SUITE_P(IndexWindow, SortOnShow,
                         testing::Values(ShowCase{"OneUnderTheLimit", 24999, true}, ShowCase{"AtTheLimit", 25000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IndexWindowTest, HeaderClickSortsASecondReversesAndThePortraitColumnBeeps) {
    open(people({"B", "C", "A"}));
    ASSERT_EQ(shownIDs(), (std::vector<std::string>{"@I3@", "@I1@", "@I2@"})) << "sorted by name on show";
    // The column is sorted upwards already, so the first click on it turns the order round.
    clickHeader(0);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I2@", "@I1@", "@I3@"}));
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_TRUE(cell(0, 0).contains("C"));
    clickHeader(0);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I3@", "@I1@", "@I2@"}));
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(window->beeps(), 0);

    // The portrait column goes in at the front, which moves the name column from section 0 to
    // section 1.
    ASSERT_TRUE(window->performCommand(Tag::PortraitColumn));
    settle();
    ASSERT_EQ(window->recordsModel()->plan().portraitColumn, 0);
    // Portraits have no order to sort by. The click beeps and must leave the rows, the arrow and
    // its direction as they were.
    clickHeader(0);
    EXPECT_EQ(window->beeps(), 1);
    EXPECT_EQ(shownIDs(), (std::vector<std::string>{"@I3@", "@I1@", "@I2@"}));
    EXPECT_EQ(header()->sortIndicatorSection(), 1) << "the arrow stays on the sorted name column";
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

// ---- following the store

TEST_F(IndexWindowTest, SelectionFollowsARecordThatSortsElsewhere) {
    std::vector<std::string> names;
    // Gives M10 to M21, which sort into rows 0 to 11 in the same order as they are made.
    for (int i = 0; i < 12; ++i) names.push_back("M" + std::to_string(10 + i));
    open(people(names));
    // Row 5 holds M15 and row 10 holds M20. The second one is renamed below, and the first one has
    // to be followed as well, because its row number changes too.
    selectRows({5, 10});
    ASSERT_EQ(index().selectedRows(), (std::vector<long>{5, 10}));
    auto moving = index().listedRecords()[10];
    // The record is changed in the store and the window is not told by the test; it has to find
    // out from the store's own notification.
    moving->findStructureWithTag("NAME")->setContents("M115");  // between rows 1 and 2
    settle();
    EXPECT_EQ(index().listedRecords()[2], moving);
    // M115 sorts after M11 and before M12, so the record goes from row 10 to row 2. M15 has one
    // more record above it and moves from row 5 to row 6.
    EXPECT_EQ(viewSelection(), (std::vector<long>{2, 6}));
    EXPECT_EQ(index().selectedRows(), (std::vector<long>{2, 6}));
}

TEST_F(IndexWindowTest, ManyNotificationsInOneTurnReloadEachTableOnce) {
    open(people({"A", "B", "C"}));
    // The spies are made after open(), so the resets of the first filling are not counted.
    QSignalSpy records(window->recordsModel(), &QAbstractItemModel::modelReset);
    QSignalSpy lists(window->listsModel(), &QAbstractItemModel::modelReset);
    // Three new records and the renames below send a run of notifications within one turn, before
    // the event loop has a chance to reload anything.
    for (int i = 0; i < 3; ++i) doc->gedcomModel().createNewRecordOfType("INDI", Value(true));
    for (const auto& r : index().listedRecords())
        if (auto name = r->findStructureWithTag("NAME")) name->setContents("Z" + r->grecordID());
    EXPECT_EQ(records.count(), 0) << "nothing is reloaded while the notifications arrive";
    settle();
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(lists.count(), 1);
    // Three people from the file and the three new ones: the one reload took in everything that
    // had changed.
    EXPECT_EQ(window->recordsModel()->rowCount(), 6);
}

TEST_F(IndexWindowTest, FontsAreTakenAgainAndDatesReloadAtOnce) {
    open(people({"A", "B"}));
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 2);
    // The new font has to be in place before the notification is posted, since that is when the
    // window takes its fonts again.
    QApplication::setFont(larger);
    NotificationCenter::defaultCenter().post(IndexController::kSourceFontChanged, nullptr);
    settle();
    // The font belongs to the whole program, so it is put back for the tests that follow. The
    // tables are expected to keep the larger size they took.
    QApplication::setFont(before);
    EXPECT_EQ(window->recordsTable()->font().pointSizeF(), larger.pointSizeF());
    EXPECT_EQ(window->listsTable()->font().pointSizeF(), larger.pointSizeF());
    // Rows are as tall as a line of the new font. The line height is a fraction and Qt's section
    // sizes are whole pixels, hence the rounding.
    EXPECT_EQ(window->recordsTable()->verticalHeader()->defaultSectionSize(),
              static_cast<int>(std::lround(window->lineHeight())));

    QSignalSpy records(window->recordsModel(), &QAbstractItemModel::modelReset);
    NotificationCenter::defaultCenter().post(IndexController::kDateFormatChanged, nullptr);
    // There is no settle() between the post and this check, so a deferred reload would still count
    // 0 here. The second check, after settling, shows that no deferred reload follows.
    EXPECT_EQ(records.count(), 1) << "reloaded before the notification returns";
    settle();
    EXPECT_EQ(records.count(), 1);
}

TEST_F(IndexWindowTest, DeletingTheLastRecordOfTheShownTypeShowsRowZero) {
    open(people({"A"}) + "0 @N1@ NOTE only\n");
    const long noteRow = doc->gedcomModel().recordsIndex().recordTypeIndex("NOTE");
    // The list has to start below row 0, or the fall back to row 0 at the end would prove nothing.
    ASSERT_GT(noteRow, 0);
    clickListRow(noteRow);
    ASSERT_EQ(index().currentType(), "NOTE");
    // With its one note gone the NOTE list goes as well, and the window is left showing a type
    // that is no longer listed.
    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@N1@"));
    settle();
    const auto& lists = doc->gedcomModel().recordsIndex().lists();
    EXPECT_EQ(window->listsModel()->rowCount(), static_cast<int>(lists.size()));
    EXPECT_EQ(window->listsTable()->currentIndex().row(), 0);
    // The row in the lists table, the list behind the records table and its row count have to
    // change together; a leftover of the deleted list would show in one of them.
    EXPECT_EQ(window->recordsModel()->list(), lists.front());
    EXPECT_EQ(window->recordsModel()->rowCount(), static_cast<int>(lists.front()->count()));
}

// ---- menus

TEST_F(IndexWindowTest, MenuItemsAreValidatedAndRetitledThroughTheController) {
    open(people({"A", "B"}) + "0 @I9@ INDI\n1 NAME Z\n1 RESN locked\n");
    // Focus counts in this test: the Delete command depends on which table has it, as the last
    // part shows.
    window->recordsTable()->setFocus();
    QAction deleteItem("Delete");
    // The window finds the command of an action by the tag in its data, so a bare action is enough
    // and no menu is needed.
    deleteItem.setData(int(Tag::DeleteRecords));
    index().selectByRecordIDs(std::vector<std::string>{"@I9@"});
    // The second argument tells a menu item from a toolbar item. True allows a new title, such as
    // the one that explains why a locked record cannot go.
    window->validateAction(&deleteItem, true);
    EXPECT_FALSE(deleteItem.isEnabled());
    EXPECT_EQ(deleteItem.text(), "Delete Locked Record");

    // Rows 0 and 1 are A and B. The locked record is named Z and sorts last, so it is outside this
    // selection and does not block it.
    selectRows({0, 1});
    window->validateAction(&deleteItem, true);
    EXPECT_TRUE(deleteItem.isEnabled());
    EXPECT_EQ(deleteItem.text(), "Delete Individual Records");

    // The selection stays as it was; only the focus moves.
    window->listsTable()->setFocus();
    window->validateAction(&deleteItem, true);
    EXPECT_FALSE(deleteItem.isEnabled()) << "records are deleted only from the focused records table";

    QAction toolbarItem("Show or Hide");
    toolbarItem.setData(int(Tag::ShowHideSource));
    window->validateAction(&toolbarItem, false);
    EXPECT_EQ(toolbarItem.text(), "Show or Hide") << "toolbar items keep their titles";
}

TEST_F(IndexWindowTest, TheFileMenuComesFirstInTheProgramsWindow) {
    DocController controller(*defaults);
    // The factory goes in before a document is made, since the controller builds the document's
    // window through it.
    IndexWindow::installWindowFactory(controller, *defaults);
    GEDCOMDocument* made = controller.newDocument();
    ASSERT_NE(made, nullptr);
    // The controller deals in general main windows; the cast also checks that the factory made the
    // index window.
    auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*made));
    ASSERT_NE(shown, nullptr);
    const QList<QAction*> menus = shown->menuBar()->actions();
    ASSERT_GT(menus.size(), 1);
    EXPECT_EQ(menus.front()->text(), "&File");
}

// ---- columns through the header

class ColumnsTest : public IndexWindowTest {
protected:
    // Style columns A B C, then the filler at table place 3.
    void SetUp() override {
        // The base class creates the style library, so it has to run before the columns are
        // changed. The columns are set before open(), so that the window is built with them.
        IndexWindowTest::SetUp();
        auto style = styles->indexStyleForType("INDI", nullptr);
        style->setProperties(Dictionary{{"Label", "A"}}, 0);
        // B shows the record ID and C the record type. Later tests find these columns by the
        // expressions "id" and "rec", not by their labels.
        style->addColumn(Dictionary{{"Label", "B"}, {"Expression", "id"}});
        style->addColumn(Dictionary{{"Label", "C"}, {"Expression", "rec"}});
        open(people({"P", "Q"}));
    }
    std::vector<std::string> labels() { return index().shownStyle()->label(); }
    bool inTableOrder() {
        // A drag is meant to end as a change of the style, after which the table is laid out
        // afresh. Table order and screen order then agree again, and a header left with a moved
        // section fails here.
        for (int v = 0; v < header()->count(); ++v)
            if (header()->logicalIndex(v) != v) return false;
        return true;
    }
    void drag(int from, int to) {
        // Both numbers are places on screen. moveSection() sends the same signal as a drag with
        // the mouse, so the window takes the same path.
        header()->moveSection(from, to);
        settle();
    }
};

TEST_F(ColumnsTest, DraggedColumnsMoveInTheStyleAndTheFillerSpringsBack) {
    // The filler belongs to no style column, so moving it between A and B must not change the
    // style.
    drag(3, 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(inTableOrder()) << "the filler went back";
    // On screen this gives B, C, filler, A for a moment. The style takes it as B, C, A, and the
    // filler ends up last again.
    drag(0, 3);
    EXPECT_EQ(labels(), (std::vector<std::string>{"B", "C", "A"})) << "dropped after the filler: just before it";
    EXPECT_EQ(headerTitles(), (std::vector<std::string>{"B", "C", "A", ""}));
    // Putting the filler back moves a section as well, and the window must not take that for a
    // drag. This plain swap shows that it listens again afterwards.
    drag(0, 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C", "B", "A"})) << "the next drag is not ignored";
    EXPECT_EQ(headerTitles(), (std::vector<std::string>{"C", "B", "A", ""}));
    EXPECT_TRUE(inTableOrder());
}

TEST_F(ColumnsTest, ResizingStoresTheWidthAndAPortraitColumnSetsTheRowHeight) {
    // The width is in the style as soon as the header reports the change, with no turn of the
    // event loop between.
    header()->resizeSection(1, 150);
    EXPECT_EQ(index().shownStyle()->widthForColumn(1), 150);
    // The portrait column takes section 0 and pushes the other columns one place to the right.
    window->performCommand(Tag::PortraitColumn);
    settle();
    ASSERT_EQ(window->recordsModel()->plan().portraitColumn, 0);
    // Portraits are fitted to the width of their column, so the rows have to grow with it: a width
    // of 64 gives rows 64 high.
    header()->resizeSection(0, 64);
    EXPECT_EQ(window->recordsTable()->verticalHeader()->defaultSectionSize(), 64);
}

TEST_F(ColumnsTest, DeletingAColumnAsksFirst) {
    // A click on the header highlights the column as well as sorting by it, and the Delete Column
    // command acts on the highlighted one.
    clickHeader(1);
    ASSERT_EQ(index().highlightedColumn(), 1);
    // An ASSERT inside this lambda leaves the lambda and not the test, so the checks after each
    // call still run.
    auto answer = [this](const char* button) {
        window->performCommand(Tag::DeleteColumn);
        const auto boxes = window->findChildren<QMessageBox*>();
        ASSERT_EQ(boxes.size(), 1);
        // Waiting for the box to be deleted matters for the second call, which expects to find
        // exactly one box in the window.
        QPointer<QMessageBox> box = boxes.front();
        EXPECT_EQ(box->text(), "Are you sure you want to delete the 'B' column?");
        EXPECT_EQ(box->informativeText(), "The column deletion cannot be undone");
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) b->click();
        EXPECT_TRUE(test::processUntil([&] { return box.isNull(); }));
        settle();
    };
    // Cancelling keeps the column highlighted too, so the second question is about the same column
    // without another click.
    answer("Cancel");
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "B", "C"}));
    answer("OK");
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(headerTitles(), (std::vector<std::string>{"A", "C", ""}));
}

TEST_F(ColumnsTest, ChoosingAShownPredefinedColumnAsksToDeleteIt) {
    ASSERT_FALSE(window->addColumnItems().empty());
    // The item is matched by its expression. The column that shows "id" is labelled B, and the
    // question uses the label the user sees, not the item's own title.
    const AddColumnItem id{"Record ID", "id", true};
    window->choosePredefinedColumn(id);
    const auto boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->text(), "Are you sure you want to delete the 'B' column?");
    for (QAbstractButton* b : boxes.front()->buttons())
        if (b->text() == "OK") b->click();
    settle();
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "C"}));
}

// ---- the toolbar and the column sheet

TEST_F(ColumnsTest, ToolbarItemsRunTheWindowsCommandsAndFollowItsState) {
    IndexToolbarWidget* toolbar = window->toolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->itemIdentifiers(), IndexToolbar::toolbarDefaultItemIdentifiers());
    // The action is kept through the whole test, so the checks show that the same item is switched
    // on and off as the window's state changes.
    QAction* deleteAlbum = toolbar->actionForIdentifier("DeleteAlbum");
    ASSERT_NE(deleteAlbum, nullptr);
    EXPECT_FALSE(deleteAlbum->isEnabled()) << "no album shown";
    // A new album becomes the shown list at once, which is what enables "DeleteAlbum".
    toolbar->actionForIdentifier("AddAlbum")->trigger();
    settle();
    EXPECT_TRUE(index().isDisplayingAnAlbum());
    EXPECT_TRUE(deleteAlbum->isEnabled());
    // A disabled action would ignore trigger(), so this also depends on the check just before it.
    deleteAlbum->trigger();
    settle();
    EXPECT_FALSE(index().isDisplayingAnAlbum());
    EXPECT_FALSE(deleteAlbum->isEnabled());
}

TEST_F(ColumnsTest, EditColumnOpensTheSheetOnTheHighlightedColumn) {
    // Highlights the column labelled C, the one the sheet has to open on.
    clickHeader(2);
    window->toolbar()->actionForIdentifier("EditColumn")->trigger();
    ColumnSheet* sheet = window->columnSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet blocks its own window but not the code that opened it, so the test can go on to
    // fill it in.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->columnName()->text(), "C");
    sheet->columnName()->setText("Kind");
    // The new label reaches the style and the header through OK; typing it into the field alone is
    // not checked.
    sheet->okButton()->click();
    settle();
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "B", "Kind"}));
    EXPECT_EQ(headerTitles(), (std::vector<std::string>{"A", "B", "Kind", ""}));
}

TEST_F(ColumnsTest, TheAddColumnMenuChecksTheShownColumnsAndAsksBeforeRemovingOne) {
    AddColumnToolButton* button = window->toolbar()->addColumnButton();
    ASSERT_NE(button, nullptr);
    QAction* shownItem = nullptr;
    // The tooltip of an item holds its expression, which identifies it whatever its title says.
    // "rec" is the expression of column C.
    for (QAction* action : button->addColumnMenu()->actions())
        if (action->toolTip() == "rec") shownItem = action;
    ASSERT_NE(shownItem, nullptr) << "the built-in list offers the record type";
    EXPECT_TRUE(shownItem->isChecked());
    shownItem->trigger();
    settle();
    const auto boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->text(), "Are you sure you want to delete the 'C' column?");
    for (QAbstractButton* b : boxes.front()->buttons())
        if (b->text() == "OK") b->click();
    settle();
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "B"}));
    // The actions are read from the menu again, because a refill may have replaced the one found
    // earlier.
    for (QAction* action : button->addColumnMenu()->actions()) {
        if (action->toolTip() == "rec") {
            EXPECT_FALSE(action->isChecked()) << "the menu follows the style";
        }
    }
}

// ---- albums and records

TEST_F(IndexWindowTest, AlbumsAreAddedRenamedInPlaceAndDeleted) {
    open(people({"A", "B"}));
    // Rows count from 0, so this number is also the row where the new album will appear, below the
    // lists that were there.
    const int before = window->listsModel()->rowCount();
    window->performCommand(Tag::CreateAlbum);
    settle();
    ASSERT_EQ(window->listsModel()->rowCount(), before + 1);
    EXPECT_EQ(window->listsTable()->currentIndex().row(), before);
    ASSERT_TRUE(index().isDisplayingAnAlbum());
    const QModelIndex albumRow = window->listsModel()->index(before, 0);
    // Only albums can be renamed in place; the first row is a list of a record type and must
    // refuse editing.
    EXPECT_TRUE(window->listsModel()->flags(albumRow) & Qt::ItemIsEditable);
    EXPECT_FALSE(window->listsModel()->flags(window->listsModel()->index(0, 0)) & Qt::ItemIsEditable);
    // Writing through the model is what the table's editor does when a name is typed, so this
    // stands for renaming in place.
    ASSERT_TRUE(window->listsModel()->setData(albumRow, "Trips"));
    EXPECT_EQ(index().currentList()->name(), "Trips");
    // One undo takes back the name and leaves the album itself, which then has the name it was
    // created with.
    doc->undo().undo();
    settle();
    EXPECT_EQ(window->listsModel()->data(albumRow).toString(), "New Album");

    window->performCommand(Tag::DeleteAlbum);
    settle();
    EXPECT_EQ(window->listsModel()->rowCount(), before);
    // The row of the deleted album no longer exists, so the row above it is chosen.
    EXPECT_EQ(window->listsTable()->currentIndex().row(), before - 1);
}

TEST_F(IndexWindowTest, OpeningARecordOpensNothingUntilTheRecordBrowserExists) {
    open(people({"A", "B"}));
    window->activateWindow();
    // A row has to be selected for Return to have a record to open; the key goes to the table that
    // has the focus.
    selectRows({1});
    window->recordsTable()->setFocus();
    QTest::keyClick(window->recordsTable(), Qt::Key_Return);
    settle();
    // The one window controller is the index's own, so no browser has joined it.
    EXPECT_EQ(window->documentWindows().windowControllers().size(), 1u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "and says nothing";
    // The lookup by widget has to lead back to the same controller that is registered as the
    // index.
    EXPECT_EQ(window->documentWindows().findWindowController(static_cast<QWidget*>(window.get())), &index());
    EXPECT_EQ(window->documentWindows().indexController(), &index());
}

TEST_F(IndexWindowTest, SplitPositionsAreKeptForTheNextWindow) {
    open(people({"A"}));
    // Both windows get the same size, so that the split positions can be compared as plain pixels.
    window->resize(900, 600);
    window->verticalSplit()->setSizes({300, 600});
    // The first window has to be gone before the next is built. The two share the styles and the
    // defaults, so the position has to travel that way.
    window.reset();
    auto second = std::make_unique<GEDCOMDocument>();
    window = std::make_unique<IndexWindow>(*second, styles, *defaults);
    window->resize(900, 600);
    window->show();
    settle();
    EXPECT_EQ(window->verticalSplit()->sizes().front(), 300);
    // The second document is local to this test, so its window is destroyed here, before the
    // document goes out of scope. TearDown() would be too late.
    window.reset();
}

// ---- portraits

TEST_F(IndexWindowTest, ThePortraitColumnShowsThumbnailsAndImageFilesFittedToIt) {
    // Makes an encoded picture in memory. Filling comes first because the pixels of a new image
    // are not initialised.
    auto picture = [](int width, int height, const char* format) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const auto file = root() / "tall.png";
    {
        const QByteArray bytes = picture(40, 80, "PNG");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the window asks for it.
        std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
    }
    // Four people for four cases: A has a stored thumbnail and a file that does not exist, B has a
    // real file, C has no multimedia link, and D links to a missing file without a thumbnail.
    open("0 @I1@ INDI\n1 NAME A\n1 OBJE @O1@\n0 @I2@ INDI\n1 NAME B\n1 OBJE @O2@\n"
         "0 @I3@ INDI\n1 NAME C\n0 @I4@ INDI\n1 NAME D\n1 OBJE @O3@\n"
         "0 @O1@ OBJE\n1 FILE nowhere.png\n0 @O2@ OBJE\n1 FILE " + file.string() + "\n"
         "0 @O3@ OBJE\n1 FILE missing.png\n");
    const QByteArray wide = picture(100, 50, "PNG");
    // The thumbnail is filed under the multimedia record's ID, not the person's, so the cell has
    // to follow the link to find it.
    doc->setThumbnail(std::string(wide.constData(), static_cast<std::size_t>(wide.size())), "@O1@");
    window->performCommand(Tag::PortraitColumn);
    settle();
    ASSERT_EQ(window->recordsModel()->plan().portraitColumn, 0);
    // Finds the row by record ID, so the result does not depend on the sort order.
    auto pictureOf = [this](const std::string& id) {
        auto ask = [&] {
            const auto& order = index().listedRecords();
            for (std::size_t row = 0; row < order.size(); ++row)
                if (order[row]->grecordID() == id)
                    return window->recordsModel()->data(window->recordsModel()->index(static_cast<int>(row), 0),
                                                        Qt::DecorationRole).value<QPixmap>();
            return QPixmap();
        };
        // A picture asked for arrives from its worker through the event loop.
        ask();
        // The first request starts the read and may give an empty picture. Waiting for the worker
        // and then running the event loop delivers the result, which the second request returns.
        PictureWorker::waitForReads();
        settle();
        return ask();
    };
    struct Case {
        const char* id;
        QSize size;
    } cases[] = {{"@I1@", {50, 25}},   // the stored thumbnail
                 {"@I2@", {25, 50}},   // the image file
                 {"@I3@", {0, 0}},     // no portrait
                 {"@I4@", {0, 0}}};    // a file found nowhere
    // The column starts 50 wide and pictures keep their proportions inside a square of that size:
    // 100 by 50 becomes 50 by 25, and 40 by 80 becomes 25 by 50. An empty picture has the size 0
    // by 0.
    for (const Case& c : cases) EXPECT_EQ(pictureOf(c.id).size(), c.size) << c.id;
    EXPECT_FALSE(window->recordsModel()->data(window->recordsModel()->index(0, 0)).isValid()) << "no text";

    // At 80 wide the same 100 by 50 thumbnail has to come out as 80 by 40, so a picture fitted to
    // the old width must not be used again.
    header()->resizeSection(0, 80);
    EXPECT_EQ(pictureOf("@I1@").size(), QSize(80, 40)) << "a wider column fits the pictures again";
}

// A picture held in its worker (as a costly one would be) leaves the window
// working with an empty cell; it fills in when read, and closing the window
// and its database while it is read is safe: the picture is dropped.
TEST_F(IndexWindowTest, APortraitBeingReadLeavesTheWindowWorkingAndMayOutliveIt) {
    const auto file = root() / "held.png";
    QImage red(40, 80, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
    // Closing comes first: open() replaces the database before the window.
    for (const bool closeFirst : {true, false}) {
        // Names the round in the output of a failed check, since both rounds run the same lines.
        SCOPED_TRACE(closeFirst ? "closed while read" : "read while shown");
        // The test holds every read until it lets it go.
        test::HeldPictureReads hold;
        // The hold is in place before the window is opened, so no read can slip past it.
        open("0 @I1@ INDI\n1 NAME A\n1 OBJE @O1@\n0 @O1@ OBJE\n1 FILE " + file.string() + "\n");
        window->performCommand(Tag::PortraitColumn);
        settle();
        auto shown = [this] {
            return window->recordsModel()->data(window->recordsModel()->index(0, 0), Qt::DecorationRole).value<QPixmap>();
        };
        // Asking for the picture is what starts the read; the answer for now is an empty one.
        EXPECT_TRUE(shown().isNull());
        ASSERT_TRUE(test::spinUntil([&] { return hold.entered() == 1; })) << "the read started";
        // The window's event loop runs while the picture is held.
        bool answered = false;
        // A timer of zero fires on the next turn of the event loop. If the window were waiting for
        // the picture, the flag would stay false.
        QTimer::singleShot(0, window.get(), [&] { answered = true; });
        EXPECT_TRUE(test::spinUntil([&] { return answered; }));
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(shown().isNull()) << "a placeholder until the picture arrives";
        if (closeFirst) {
            // The window goes before the document it shows, and both are gone before the read is
            // let go, so the finished picture has nowhere to arrive.
            window.reset();
            doc.reset();
            hold.go();
            // Waits until the worker has finished, then lets anything it queued be delivered. A
            // result still aimed at the closed window would show up here.
            PictureWorker::waitForReads();
            settle();
            continue;
        }
        hold.go();
        EXPECT_TRUE(test::spinUntil([&] { return !shown().isNull(); }));
        // The picture is 40 by 80 and the column 50 wide, so half of the height and more than half
        // of the width are kept: 25 by 50.
        EXPECT_EQ(shown().size(), QSize(25, 50));
        // The cell was asked for its picture many times while the read was held, yet one read
        // served them.
        EXPECT_EQ(hold.entered(), 1) << "read once";
    }
}

// ---- warnings after opening

struct Shown {
    // The texts are copied out before a button is pressed, because the alert is deleted after
    // that.
    std::string text, information;
    std::vector<std::string> buttons;
};

// Waits for the window's one alert sheet, notes it and presses `button`
// (empty: its only button).
Shown answerAlert(QWidget* window, const QString& button = {}) {
    Shown shown;
    QPointer<QMessageBox> box;
    if (!test::processUntil([&] {
            const auto boxes = window->findChildren<QMessageBox*>();
            // Waits for exactly one visible alert. With two up at the same time the wait would run
            // out, so this also checks that alerts come one after another.
            if (boxes.size() == 1 && boxes.front()->isVisible()) box = boxes.front();
            return !box.isNull();
        })) {
        ADD_FAILURE() << "no alert";
        // The empty result makes the caller's own checks of the text fail too, after the failure
        // noted here.
        return shown;
    }
    shown.text = box->text().toStdString();
    shown.information = box->informativeText().toStdString();
    const auto buttons = box->buttons();
    // The ampersand marks the shortcut letter in Qt's button texts and is taken out, so that tests
    // can use the words as the user reads them.
    for (QAbstractButton* b : buttons) shown.buttons.push_back(b->text().remove('&').toStdString());
    for (QAbstractButton* b : buttons)
        if (button.isEmpty() || b->text().remove('&') == button) {
            // Stops at the first match, since the click may lead to the box and its buttons being
            // deleted. A name that matches no button leaves the alert open, and the wait below
            // reports it.
            b->click();
            break;
        }
    // The alert has to be gone before the next call, which would otherwise find it again in place
    // of the one that follows.
    EXPECT_TRUE(test::processUntil([&] { return box.isNull(); }));
    return shown;
}

TEST_F(IndexWindowTest, FlawedRecordsAndTheReadMessageAreToldInTurnOnceTheWindowIsUp) {
    // Built by hand instead of with open(), which shows the window straight away. The read message
    // has to be in the document before that.
    doc = std::make_unique<GEDCOMDocument>();
    // Reading the records must not leave steps to undo, so registration is off for the load and on
    // again after it.
    doc->undo().disableUndoRegistration();
    // The last person repeats the ID @I1@ of the first one. That double ID is the flaw the window
    // has to report.
    doc->gedcomModel().setInputGed("0 HEAD\n1 CHAR UTF-8\n" + people({"A", "B"}) + "0 @I1@ INDI\n1 NAME C\n0 TRLR\n");
    doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    doc->undo().enableUndoRegistration();
    doc->setReadWriteMessage(std::string("Changes: added Submitter"));
    window = std::make_unique<IndexWindow>(*doc, styles, *defaults);
    EXPECT_TRUE(window->findChildren<QMessageBox*>().isEmpty()) << "nothing is said before the window is up";
    window->show();

    // The order is part of the test: the flaws are told first, and the message about added
    // elements waits until that alert is answered.
    const Shown flaws = answerAlert(window.get());
    EXPECT_EQ(flaws.text, "This file has flaws in the GEDCOM Data");
    EXPECT_EQ(flaws.information, "The 'Corrupted Records' item lists GEDCOM records with flawed data.");
    // The window moves to the list of corrupted records by itself, so that the user sees what the
    // alert speaks of.
    EXPECT_EQ(index().currentType(), RecordsIndices::kCorrupted);
    EXPECT_EQ(window->listsTable()->currentIndex().row(), doc->gedcomModel().recordsIndex().corruptedIndex());
    const Shown added = answerAlert(window.get());
    EXPECT_EQ(added.text, "Some required or requested GEDCOM elements were added to the file");
    EXPECT_EQ(added.information, "Changes: added Submitter");
    settle();
    EXPECT_TRUE(window->findChildren<QMessageBox*>().isEmpty()) << "a file from our own program is not questioned";
}

TEST_F(IndexWindowTest, AFileImportedFromOtherSoftwareIsOfferedValidation) {
    // Sets up the program's defaults, which the documents and windows made below read.
    AppController::initialize(*defaults);
    DocController controller(*defaults);
    IndexWindow::installWindowFactory(controller, *defaults);
    const auto file = root() / "elsewhere.ged";
    {
        // The inner block ends the stream, so the text is on disk before the file is opened.
        std::ofstream out(file, std::ios::binary);
        // The SOUR line names a different program, which is what makes this an import from
        // outside.
        out << "0 HEAD\n1 SOUR OTHERPROG\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME U\n"
               "0 @I1@ INDI\n1 NAME Ann /Smith/\n0 TRLR\n";
    }
    std::string error;
    GEDCOMDocument* opened = test::openedDocument(controller, file, &error);
    ASSERT_NE(opened, nullptr) << error;
    QWidget* shown = controller.windowForDocument(*opened);
    // An imported file becomes a new, unsaved database, so the title says "Untitled" and names its
    // origin. The [*] is the place where Qt shows the mark for unsaved changes.
    EXPECT_EQ(shown->windowTitle(), "Untitled (from elsewhere)[*]");
    const Shown alert = answerAlert(shown, "Validate Now");
    EXPECT_EQ(alert.text, "Do you want to validate this imported GEDCOM data?");
    EXPECT_EQ(alert.information,
              "Whenever you import GEDCOM data from an unknown source, it is a good idea to validate the data to "
              "check for errors");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Validate Now", "Validate Later"}));
    settle();
    // The answer must lead to no second alert once the event loop has run.
    EXPECT_TRUE(shown->findChildren<QMessageBox*>().isEmpty());
}

// The tutorial database ships with what opening would add to it, so a
// fresh copy opens without a word and unedited, however often it is copied.
TEST_F(IndexWindowTest, AFreshCopyOfTheTutorialDatabaseOpensQuietAndUnedited) {
    AppController::initialize(*defaults);
    // As the program starts: missing UUIDs are added unless told otherwise.
    const bool inserting = GEDCOMRecord::insertingUUIDs();
    GEDCOMRecord::readSwitchesFromDefaults(*defaults);
    ASSERT_TRUE(GEDCOMRecord::insertingUUIDs());
    // Restores the switch when the test ends, also when an ASSERT leaves it early.
    struct Restore {
        bool on;
        ~Restore() { GEDCOMRecord::setInsertingUUIDs(on); }
    } restore{inserting};
    DocController controller(*defaults);
    IndexWindow::installWindowFactory(controller, *defaults);
    const std::filesystem::path copy = root() / "Ashby.gedpkg";
    // The package is a folder, so the copy has to be recursive. Working on a copy keeps the
    // shipped database untouched.
    std::filesystem::copy(shipped() / "KinloreIIAppSupport/Tutorial/Ashby.gedpkg", copy,
                          std::filesystem::copy_options::recursive);
    std::string error;
    GEDCOMDocument* opened = test::openedDocument(controller, copy, &error);
    ASSERT_NE(opened, nullptr) << error;
    QWidget* shown = controller.windowForDocument(*opened);
    settle();
    // No message and an empty message both count as silence.
    EXPECT_EQ(opened->readWriteMessage().value_or(""), "");
    // Anything that opening adds would mark the document as edited, so this is the check that
    // nothing was missing.
    EXPECT_FALSE(opened->isDocumentEdited());
    EXPECT_EQ(shown->windowTitle(), "Ashby[*]");
    EXPECT_FALSE(shown->isWindowModified());
    EXPECT_TRUE(shown->findChildren<QMessageBox*>().isEmpty());
}

// Show Portrait Column is the database's own choice: saved with it, the
// column is there again, as wide as it was, when the database is opened
// after a restart.
TEST_F(IndexWindowTest, ThePortraitColumnShownInADatabaseIsThereAfterARestart) {
    const std::filesystem::path file = root() / "tree.ged";
    std::ofstream(file) << "0 HEAD\n1 SOUR Kinlore II\n1 CHAR UTF-8\n1 SUBM @U1@\n0 @U1@ SUBM\n1 NAME U\n"
                        << people({"Ann /Lee/", "Bo /Lee/"}) << "0 TRLR\n";
    const std::filesystem::path package = root() / "Tree.gedpkg";
    // Brings the list of individuals up, because the column style belongs to the shown type. It
    // returns a value, so it can use EXPECT but not ASSERT; callers test the pointer themselves.
    auto indexWindow = [](DocController& controller, GEDCOMDocument& document) {
        auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(document));
        EXPECT_NE(shown, nullptr);
        if (shown) shown->controller().selectRecordType("INDI");
        settle();
        return shown;
    };
    // Declared outside the block so that it outlives both controllers that are given its address.
    QtDocumentUI progress;  // saves and reads wait behind the program's panel
    {
        // The end of the block destroys this controller and what it holds, which plays the part of
        // quitting the program. The defaults and the files are what remain.
        DocController controller(*defaults);
        IndexWindow::installWindowFactory(controller, *defaults);
        controller.setProgressUI(&progress);
        std::string error;
        GEDCOMDocument* opened = test::openedDocument(controller, file, &error);
        ASSERT_NE(opened, nullptr) << error;
        IndexWindow* shown = indexWindow(controller, *opened);
        ASSERT_NE(shown, nullptr);
        // -1 means that the style has no portrait column, so the later 0 is the result of the
        // command.
        ASSERT_EQ(shown->controller().shownStyle()->portraitColumn(), -1);
        QAction* item = test::menuItem(*shown, "&Columns", "Show Portrait Column");
        ASSERT_NE(item, nullptr);
        item->trigger();
        settle();
        ASSERT_EQ(shown->controller().shownStyle()->portraitColumn(), 0);
        // A width set by hand tells a stored column apart from one that was added again with its
        // usual width.
        shown->recordsTable()->horizontalHeader()->resizeSection(0, 64);
        settle();
        // The target is given without an ending. The package on disk gets one, and the second half
        // of the test opens it under that full name.
        ASSERT_TRUE(test::savedTo(controller, *opened, root() / "Tree", &error)) << error;
        ASSERT_TRUE(test::closed(controller, *opened));
    }
    // A new program over the same preferences, the package opened as the
    // Recent list opens it.
    DocController controller(*defaults);
    IndexWindow::installWindowFactory(controller, *defaults);
    controller.setProgressUI(&progress);
    std::string error;
    GEDCOMDocument* again = test::openedDocument(controller, package, &error);
    ASSERT_NE(again, nullptr) << error;
    IndexWindow* shown = indexWindow(controller, *again);
    ASSERT_NE(shown, nullptr);
    const auto style = shown->controller().shownStyle();
    ASSERT_EQ(style->portraitColumn(), 0);
    EXPECT_EQ(style->widthForColumn(0), 64);
    EXPECT_EQ(shown->recordsModel()->plan().portraitColumn, 0) << "the table is built with it";
    // Putting the saved column back is not a change by the user, so the database must not count as
    // edited.
    EXPECT_FALSE(again->isDocumentEdited());
}

// ---- a new database

// The new-file sheet once it is up on the window; nullptr when none came.
NewFileOptions* newFileSheetOf(QWidget* window) {
    NewFileOptions* sheet = nullptr;
    // The result of the wait is not needed: when time runs out the pointer is still null, and the
    // callers check for that.
    test::processUntil([&] {
        const auto sheets = window->findChildren<NewFileOptions*>();
        if (sheets.size() == 1 && sheets.front()->isVisible()) sheet = sheets.front();
        return sheet != nullptr;
    });
    return sheet;
}

TEST_F(IndexWindowTest, ANewDatabaseAsksForItsFirstPeople) {
    // One round fills in two people and presses OK, the other chooses the empty file. The last
    // value is the number of individuals expected afterwards.
    struct Case {
        const char* name;
        bool ok;
        std::size_t people;
    } cases[] = {{"OK", true, 2}, {"EmptyFile", false, 0}};
    AppController::initialize(*defaults);
    DocController controller(*defaults);
    IndexWindow::installWindowFactory(controller, *defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEDCOMDocument* made = controller.newDocument();
        ASSERT_NE(made, nullptr);
        auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*made));
        ASSERT_NE(shown, nullptr);
        // The event loop has not run since the window was made, so the question cannot have come
        // up yet.
        EXPECT_TRUE(shown->findChildren<NewFileOptions*>().isEmpty()) << "asked once the window is up";
        QPointer<NewFileOptions> sheet = newFileSheetOf(shown);
        ASSERT_FALSE(sheet.isNull());
        if (c.ok) {
            sheet->person1()->setText("Jan /Novak/");
            sheet->person2()->setText("Eva /Novak/");
            sheet->okButton()->click();
        } else {
            sheet->emptyFile()->click();
        }
        // The people are made when the sheet closes, so the counts are read after it is gone and
        // the queued work has run.
        EXPECT_TRUE(test::processUntil([&] { return sheet.isNull(); }));
        settle();
        EXPECT_EQ(made->gedcomModel().numberOfType("INDI"), c.people);
        if (c.ok) {
            EXPECT_EQ(shown->controller().currentType(), "INDI");
            EXPECT_EQ(shown->listsTable()->currentIndex().row(), 0);
            EXPECT_EQ(shown->recordsModel()->rowCount(), 2);
            // Two people entered together are also joined in one family record.
            EXPECT_EQ(made->gedcomModel().numberOfType("FAM"), 1u);
        }
    }
    // A database read from a file is not asked, even without people.
    open("0 @N1@ NOTE n\n");
    settle();
    EXPECT_TRUE(window->findChildren<NewFileOptions*>().isEmpty());
}

// A date the engine cannot read keeps the sheet up with its reason; once
// mended, OK makes the people with the date as typed.
TEST_F(IndexWindowTest, TheNewFileSheetKeepsADateItCannotReadAndSaysWhy) {
    // One case goes through the death field with a fixed message; the other goes through the birth
    // field and compares with whatever the engine answers. Both have to end with the mended date
    // in the record.
    struct Case {
        const char* name;
        bool death;
        const char* typed;
        const char* message;  // nullptr: whatever the engine says
        const char* mended;
    } cases[] = {{"DeathDayTooLarge", true, "31 feb 1920", "The day number is too large for that month.", "28 FEB 1920"},
                 {"BirthWithQuestionMark", false, "1930?", nullptr, "ABT 1930"}};
    AppController::initialize(*defaults);
    DocController controller(*defaults);
    IndexWindow::installWindowFactory(controller, *defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEDCOMDocument* made = controller.newDocument();
        ASSERT_NE(made, nullptr);
        auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*made));
        ASSERT_NE(shown, nullptr);
        QPointer<NewFileOptions> sheet = newFileSheetOf(shown);
        ASSERT_FALSE(sheet.isNull());
        QLineEdit* field = c.death ? sheet->died1() : sheet->born1();
        sheet->person1()->setText("Jan /Novak/");
        // Typed key by key, so the field sees the same input as from a user.
        QTest::keyClicks(field, c.typed);
        // The name is fine and the date is not. OK must keep the sheet up and make nothing, not
        // even the person without a date.
        sheet->okButton()->click();
        settle();
        ASSERT_FALSE(sheet.isNull());
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->dateMessage()->isVisible());
        bool valid = true;
        // Asks the date engine directly, so the sheet's message is compared with the real reason
        // where the case gives no fixed text.
        const std::string reason = validateDateString(c.typed, valid);
        EXPECT_FALSE(valid);
        EXPECT_EQ(sheet->dateMessage()->text().toStdString(), c.message ? c.message : reason);
        // The whole wrong text is selected, so a user who types at once replaces it.
        EXPECT_EQ(field->selectedText().toStdString(), c.typed) << "the field is selected for mending";
        EXPECT_EQ(made->gedcomModel().numberOfType("INDI"), 0u) << "nothing made yet";

        field->setText(c.mended);
        sheet->okButton()->click();
        EXPECT_TRUE(test::processUntil([&] { return sheet.isNull(); }));
        settle();
        ASSERT_EQ(made->gedcomModel().numberOfType("INDI"), 1u);
        const std::string source = made->gedcomModel().firstRecordOfType("INDI")->gedcomString();
        // The date has to stand on the line below the right event: for the first case "1 DEAT",
        // then "2 DATE 28 FEB 1920".
        EXPECT_NE(source.find(std::string(c.death ? "1 DEAT\n2 DATE " : "1 BIRT\n2 DATE ") + c.mended), std::string::npos)
            << source;
    }
}

// ---- the program's window for a database, with its screenshot

TEST_F(IndexWindowTest, TheSampleDatabaseShowsItsListsAndRecords) {
    // The program's registered defaults carry the bundled column styles, so
    // the window shows what a user sees at first launch.
    AppController::initialize(*defaults);
    // Made after the defaults are set up, because it works from them.
    DocController controller(*defaults);
    IndexWindow::installWindowFactory(controller, *defaults);
    const auto sample = shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg";
    std::string error;
    GEDCOMDocument* opened = test::openedDocument(controller, sample, &error);
    ASSERT_NE(opened, nullptr) << error;
    auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*opened));
    ASSERT_NE(shown, nullptr);
    // A fixed size keeps the screenshot the same from run to run and gives the tables room.
    shown->resize(1000, 640);
    settle();
    // The lists table has one row for each list in the record index, whatever the sample holds, so
    // no count is written down here.
    EXPECT_EQ(shown->listsModel()->rowCount(), static_cast<int>(opened->gedcomModel().recordsIndex().count()));
    EXPECT_GT(shown->listsModel()->rowCount(), 1);
    ASSERT_GT(shown->recordsModel()->rowCount(), 0);
    EXPECT_FALSE(shown->recordsModel()->data(shown->recordsModel()->index(0, 0)).toString().isEmpty());
    // The filler is one of these columns, so more than two means that at least two columns carry
    // data.
    EXPECT_GT(shown->recordsModel()->columnCount(), 2) << "the bundled individual columns";
    EXPECT_TRUE(shown->findChildren<QMessageBox*>().isEmpty()) << "a sound package opens without a word";

    // The picture goes to the folder named by KL_BINARY_DIR and not to the test's temporary home.
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "index-window.png";
    EXPECT_TRUE(shown->grab().save(QString::fromStdString(path.string())));
    EXPECT_TRUE(std::filesystem::exists(path));
}

// ---- the sample database as a user works with it

class SampleWindowTest : public IndexWindowTest {
protected:
    void SetUp() override {
        // Creates the defaults and the styles that the lines below use, so it comes first.
        IndexWindowTest::SetUp();
        AppController::initialize(*defaults);
        controller = std::make_unique<DocController>(*defaults);
        IndexWindow::installWindowFactory(*controller, *defaults);
        // Reads and saves wait behind the program's own progress panel.
        controller->setProgressUI(&progress);
        DocController::Prompts prompts;
        // None of the tests here expects an alert from the controller, so one that comes up is
        // reported as a failure with its text.
        prompts.alert = [](const QString& message, const QString& information) {
            ADD_FAILURE() << message.toStdString() << " | " << information.toStdString();
        };
        controller->setPrompts(prompts);
        // A copy, so saving never touches the shipped one.
        sample = root() / "Brennow.gedpkg";
        std::filesystem::copy(shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", sample,
                              std::filesystem::copy_options::recursive);
    }
    void TearDown() override {
        // The controller uses the defaults that the base class takes down, so it and its windows
        // go first.
        controller.reset();
        IndexWindowTest::TearDown();
    }
    IndexWindow* openSample() {
        std::string error;
        GEDCOMDocument* opened = test::openedDocument(*controller, sample, &error);
        // A function with a result cannot use ASSERT, so a failed opening is noted here and
        // answered with a null pointer. Callers have to check for it.
        EXPECT_NE(opened, nullptr) << error;
        if (!opened) return nullptr;
        auto* shown = dynamic_cast<IndexWindow*>(controller->windowForDocument(*opened));
        settle();
        return shown;
    }
    // Runs a menu item of the window's menu bar as a click on it does:
    // validated when its menu opens, then triggered.
    static void chooseMenuItem(IndexWindow* shown, const QString& menuTitle, const QString& item) {
        for (QAction* menu : shown->menuBar()->actions()) {
            if (!menu->menu() || menu->text() != menuTitle) continue;
            // No menu really opens in the test, so the signal is sent by hand. It makes the window
            // validate and retitle its items, and the search by text below depends on those
            // titles.
            emit menu->menu()->aboutToShow();
            for (QAction* action : menu->menu()->actions()) {
                if (action->text() != item) continue;
                // trigger() does nothing on a disabled action, so without this check a step would
                // be skipped in silence.
                ASSERT_TRUE(action->isEnabled()) << item.toStdString();
                action->trigger();
                settle();
                return;
            }
        }
        // Reached when no item matched, since a match returns from inside the loop.
        ADD_FAILURE() << "no menu item " << menuTitle.toStdString() << " > " << item.toStdString();
    }
    static void showList(IndexWindow* shown, const std::string& type) {
        const long row = shown->document().gedcomModel().recordsIndex().recordTypeIndex(type);
        ASSERT_GE(row, 0) << type;
        QTableView* lists = shown->listsTable();
        // Clicks the middle of the row as it lies on screen. The lists table is not scrolled
        // first, so the row has to be in view.
        const QRect cell = lists->visualRect(shown->listsModel()->index(static_cast<int>(row), 0));
        QTest::mouseClick(lists->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }
    static void clickRecordRow(IndexWindow* shown, int row) {
        QTableView* records = shown->recordsTable();
        // A row outside the view has no place in the viewport to click on, so it is scrolled in
        // first and its position is taken afterwards.
        records->scrollTo(shown->recordsModel()->index(row, 0));
        const QRect cell = records->visualRect(shown->recordsModel()->index(row, 0));
        QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
    }
    // The record of the highlighted row, and the ID the source pane shows.
    static std::string highlightedID(IndexWindow* shown) {
        const QModelIndexList rows = shown->recordsTable()->selectionModel()->selectedRows();
        // No row and several rows both give an empty ID, because the pane shows a record when
        // exactly one is selected.
        if (rows.size() != 1) return {};
        const auto listed = shown->controller().listedRecords();
        return listed.at(static_cast<std::size_t>(rows.front().row()))->grecordID();
    }
    static std::string paneID(IndexWindow* shown) {
        const QString text = shown->sourcePane()->toPlainText();
        const qsizetype at = text.indexOf('@');
        // Takes the first text between two @ signs. For "0 @I5@ INDI" the signs are at 2 and 5, so
        // four characters from 2 give "@I5@". An empty pane gives an empty ID, which matches
        // highlightedID() when nothing is selected.
        const qsizetype end = at < 0 ? -1 : text.indexOf('@', at + 1);
        return end < 0 ? std::string() : text.mid(at, end - at + 1).toStdString();
    }

    // Declared before the controller, which is given its address, so that it is destroyed after
    // it.
    QtDocumentUI progress;
    std::unique_ptr<DocController> controller;
    std::filesystem::path sample;
};

// An album made with the Albums menu comes back after Save and reopening
// with its name, its records in their order and its place in the lists,
// empty or not.
TEST_F(SampleWindowTest, AnAlbumIsListedAgainWithItsRecordsAfterSaveAndReopen) {
    struct Case {
        const char* name;
        // The order 2, 0 runs against the order of the people, so an album saved in plain list
        // order would be noticed.
        std::vector<std::size_t> people;  // indexes into the sample's people
    } cases[] = {{"TwoRecords", {2, 0}}, {"Empty", {}}};
    // Both rounds use the same copy of the sample, so the second opens a package that already
    // holds the first album.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexWindow* shown = openSample();
        ASSERT_NE(shown, nullptr);
        GEDCOMDocument* document = &shown->document();
        const auto people = document->gedcomModel().recordsOfType("INDI");
        // The cases use indexes up to 2, so there have to be three people at least.
        ASSERT_GE(people.size(), 3u);
        chooseMenuItem(shown, "&Albums", "Add Album");
        ASSERT_TRUE(shown->controller().isDisplayingAnAlbum());
        const auto album = shown->controller().currentList();
        // A new album is shown at once, so the current row is its row. It is kept to check the
        // place in the lists after reopening.
        const int albumRow = shown->listsTable()->currentIndex().row();
        const QString name = QString("Trip ") + c.name;
        ASSERT_TRUE(shown->listsModel()->setData(shown->listsModel()->index(albumRow, 0), name));
        // Adds the records one at a time through the album itself, so the order of the calls is
        // the order to be kept.
        for (std::size_t person : c.people) album->addRecordToAlbum(people[person]);
        settle();
        ASSERT_EQ(shown->recordsModel()->rowCount(), static_cast<int>(c.people.size()));
        // The IDs are copied as text because the document is closed before they are compared.
        std::vector<std::string> saved;
        for (const auto& record : album->albumRecords()) saved.push_back(record->grecordID());
        // An album's columns of its own go with it.
        shown->choosePredefinedColumn({"Record ID", "id", false});
        settle();
        const auto columns = shown->controller().shownStyle()->label();

        ASSERT_TRUE(test::saved(*controller, *document));
        ASSERT_TRUE(test::closed(*controller, *document));
        settle();
        IndexWindow* reopened = openSample();
        ASSERT_NE(reopened, nullptr);
        const auto& index = reopened->document().gedcomModel().recordsIndex();
        // Looked up by name in the newly read index, so the album can only have come from the
        // saved package.
        const auto again = index.userAlbumNamed(name.toStdString());
        ASSERT_NE(again, nullptr) << "the album is listed again";
        std::vector<std::string> ids;
        for (const auto& record : again->albumRecords()) ids.push_back(record->grecordID());
        EXPECT_EQ(ids, saved);
        EXPECT_EQ(reopened->listsModel()->data(reopened->listsModel()->index(albumRow, 0)).toString(), name)
            << "in its place in the lists table";
        // The album's own columns are in use while it is the shown list, so it is brought up
        // before the labels are compared.
        showList(reopened, again->recordType());
        EXPECT_EQ(reopened->controller().shownStyle()->label(), columns);
        // Closing here lets the next round open the same package again.
        ASSERT_TRUE(test::closed(*controller, reopened->document()));
        settle();
    }
}

TEST_F(SampleWindowTest, TheSourcePaneShowsTheHighlightedRecordWhateverTheColumnsDo) {
    IndexWindow* shown = openSample();
    ASSERT_NE(shown, nullptr);
    // Whether the pane is open depends on the defaults, and the menu item has this title only
    // while it is hidden.
    if (!shown->sourceShown()) chooseMenuItem(shown, "&View", "Show Source Editor");
    ASSERT_TRUE(shown->sourceShown());
    showList(shown, "INDI");
    // Makes sure that row 3 exists before it is clicked.
    ASSERT_GT(shown->recordsModel()->rowCount(), 5);
    clickRecordRow(shown, 3);
    // The record's ID is what the test holds on to; the row number is free to change when the
    // columns and the sort do.
    const std::string picked = highlightedID(shown);
    ASSERT_FALSE(picked.empty());
    EXPECT_EQ(paneID(shown), picked);

    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"RemoveTheSortColumn",
         [&] {
             // The command works on the highlighted column, and there has to be one for it.
             ASSERT_GE(shown->controller().highlightedColumn(), 0);
             chooseMenuItem(shown, "&Columns", "Delete Column");
             // Answers the question that the command asks; the column goes once OK has been
             // pressed.
             answerAlert(shown, "OK");
             settle();
         }},
        {"AddAColumn", [&] { shown->choosePredefinedColumn({"Record ID", "id", false}); settle(); }},
        {"SortByAnotherColumn",
         [&] {
             // The column just added, left of the filler.
             QHeaderView* h = shown->recordsTable()->horizontalHeader();
             // The filler stands last on screen, so the new column is at count - 2: with four
             // sections that is place 2. The place is turned into a section number, which the
             // position below needs.
             const int added = h->logicalIndex(h->count() - 2);
             QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                               QPoint(h->sectionViewportPosition(added) + h->sectionSize(added) / 2, h->height() / 2));
             settle();
         }},
    };
    // The steps build on one another: the sort column goes, a column is added, and the rows are
    // sorted by that new one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(highlightedID(shown), picked) << "the selection follows its record";
        EXPECT_EQ(paneID(shown), picked) << "and the pane shows it";
    }

    // Another list, and an empty album, show what they select: nothing.
    chooseMenuItem(shown, "&Albums", "Add Album");
    // An empty album has no row to select, so the pane has to let go of the record it was showing.
    EXPECT_TRUE(shown->recordsTable()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(shown->sourcePane()->toPlainText().isEmpty());
    showList(shown, "FAM");
    // Whether or not a row is selected in the new list, the two answers agree; both are empty when
    // nothing is.
    EXPECT_EQ(paneID(shown), highlightedID(shown));
}

// The Places list names each place, and reversed, with its screenshot.
TEST_F(SampleWindowTest, ThePlacesListShowsEachPlacesName) {
    IndexWindow* shown = openSample();
    ASSERT_NE(shown, nullptr);
    shown->resize(1000, 640);
    showList(shown, "_PLC");
    // Confirms that the click landed on the list of places before its columns are read.
    ASSERT_EQ(shown->controller().currentType(), "_PLC");
    RecordsTableModel* model = shown->recordsModel();
    ASSERT_GT(model->rowCount(), 0);
    const std::vector<std::string> titles{model->headerData(0, Qt::Horizontal).toString().toStdString(),
                                          model->headerData(1, Qt::Horizontal).toString().toStdString()};
    // The cells below are read by column number, so the order of the two columns is settled first.
    ASSERT_EQ(titles, (std::vector<std::string>{"Place", "Reversed"}));
    bool found = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString place = model->data(model->index(row, 0)).toString();
        // A place whose name could not be found would show its ID in place of the name.
        EXPECT_FALSE(place.startsWith("Record ID") || place.startsWith("Place ID")) << place.toStdString();
        if (place == "Radavizu, Lower Vessmark, Vessland") {
            found = true;
            // The parts between the commas come in the opposite order: Radavizu, Lower Vessmark,
            // Vessland turns into Vessland, Lower Vessmark, Radavizu.
            EXPECT_EQ(model->data(model->index(row, 1)).toString(), "Vessland, Lower Vessmark, Radavizu");
        }
    }
    // The row of this place is not assumed, so the flag makes sure that the check inside the loop
    // was reached.
    EXPECT_TRUE(found);
    settle();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "index-window-places.png";
    EXPECT_TRUE(shown->grab().save(QString::fromStdString(path.string())));
}

// File > Export > GEDCOM File... (Ctrl+Shift+E): the options sheet, the
// save panel, the export on a worker; the file reads back with the same
// records.
TEST_F(SampleWindowTest, FileExportGEDCOMFileWritesAFileThatReadsBack) {
    IndexWindow* shown = openSample();
    ASSERT_NE(shown, nullptr);
    auto countsOf = [](GEDCOMDocument& document) {
        std::map<std::string, std::size_t> counts;
        // Counts the records of each type and leaves out the albums, so the comparison before and
        // after is by record type alone.
        for (const auto& list : document.gedcomModel().recordsIndex().lists())
            if (list->listType() != ListUserDefinedType) counts[list->recordType()] = list->count();
        return counts;
    };
    const auto before = countsOf(shown->document());
    QAction* exportGEDCOM = nullptr;
    // The item lies two menus deep and is found by title on the way: File, then Export, then the
    // item itself.
    for (QAction* top : shown->menuBar()->actions())
        if (top->menu() && top->menu()->title() == "&File")
            for (QAction* item : top->menu()->actions())
                if (item->menu() && item->menu()->title() == "Export")
                    for (QAction* sub : item->menu()->actions())
                        if (sub->text() == "GEDCOM File...") exportGEDCOM = sub;
    ASSERT_NE(exportGEDCOM, nullptr);
    EXPECT_EQ(exportGEDCOM->shortcut(), QKeySequence("Ctrl+Shift+E"));
    // Triggering opens the options sheet, which hands over to the save panel once its OK is
    // pressed.
    exportGEDCOM->trigger();
    settle();
    const auto sheets = shown->findChildren<ExportOptionsDialog*>();
    // Exactly one sheet, so the choices below cannot go to another one.
    ASSERT_EQ(sheets.size(), 1);
    ExportOptionsDialog* sheet = sheets.front();
    sheet->charSetMenu()->setCurrentIndex(sheet->charSetMenu()->findText("ANSEL"));
    // The third line ending writes a carriage return and a line feed, as the check of the header
    // line shows later.
    sheet->lineEndingMenu()->setCurrentIndex(2);
    sheet->exportStyle()->button(3)->click();
    // The sheet takes its proper size again after the choices, before its picture is taken.
    sheet->adjustSize();
    settle();
    const auto shot = std::filesystem::path(KL_BINARY_DIR) / "export-options.png";
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString(shot.string())));
    sheet->okButton()->click();
    settle();
    const auto panels = shown->findChildren<QFileDialog*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.front()->windowTitle(), "Select name for exported GEDCOM file");
    const auto path = root() / "Brennow-export.ged";
    // Typed into the panel's name field, as a user does.
    auto* name = panels.front()->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path.string()));
    // accept() is not public in QFileDialog but is in QDialog. The call is virtual, so the file
    // dialog's own version runs.
    static_cast<QDialog*>(panels.front())->accept();
    // Its file, put in place whole, tells that the export began (a turn
    // later), the database that its end is taken in.
    ASSERT_TRUE(test::spinUntil([&] { return std::filesystem::exists(path) && !shown->document().workUnderWay(); }));
    settle();
    // An alert at this point means that the export failed, so its text goes into the test's
    // output.
    for (auto* box : shown->findChildren<QMessageBox*>())
        ADD_FAILURE() << box->text().toStdString() << " | " << box->informativeText().toStdString();
    settle();
    EXPECT_EQ(shown->document().readWriteStatus(), GEDCOMDocument::Done);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The one line checks two choices from the sheet: the character set in the header and the line
    // ending after it.
    EXPECT_NE(bytes.find("1 CHAR ANSEL\r\n"), std::string::npos);

    std::string error;
    GEDCOMDocument* reopened = test::openedDocument(*controller, path, &error);
    ASSERT_NE(reopened, nullptr) << error;
    // The export is judged by reading it back: the same types with the same number of records in
    // each.
    EXPECT_EQ(countsOf(*reopened), before);
}

// A set that cannot hold every character is questioned before anything is
// written: the alert names the count and the records, and offers UTF-8.
TEST_F(SampleWindowTest, ExportInASetThatCannotHoldTheTextAsksAndWritesUTF8) {
    IndexWindow* shown = openSample();
    ASSERT_NE(shown, nullptr);
    auto person = shown->document().gedcomModel().recordWithID("@I1@");
    ASSERT_NE(person, nullptr);
    // Greek letters have no place in the Windows set chosen below, while the space and the slashes
    // do.
    person->firstChildWithTag("NAME")->setContents("Ζωή /Ελλάδα/");
    QAction* exportGEDCOM = nullptr;
    for (QAction* top : shown->menuBar()->actions())
        if (top->menu() && top->menu()->title() == "&File")
            for (QAction* item : top->menu()->actions())
                if (item->menu() && item->menu()->title() == "Export")
                    for (QAction* sub : item->menu()->actions())
                        if (sub->text() == "GEDCOM File...") exportGEDCOM = sub;
    ASSERT_NE(exportGEDCOM, nullptr);
    exportGEDCOM->trigger();
    settle();
    const auto sheets = shown->findChildren<ExportOptionsDialog*>();
    ASSERT_EQ(sheets.size(), 1);
    sheets.front()->charSetMenu()->setCurrentIndex(sheets.front()->charSetMenu()->findText("Windows"));
    // The second line ending writes a plain line feed, which the header check at the end relies
    // on.
    sheets.front()->lineEndingMenu()->setCurrentIndex(1);
    sheets.front()->okButton()->click();
    settle();
    const auto panels = shown->findChildren<QFileDialog*>();
    ASSERT_EQ(panels.size(), 1);
    const auto path = root() / "Brennow-greek.ged";
    panels.front()->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path.string()));
    QString question, where;
    // The answer is arranged before the panel is accepted, because a modal question blocks the
    // test's own code until it is closed.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        // The texts are copied while the box is still open and checked after the export has
        // finished.
        question = box.text();
        where = box.informativeText();
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Export as UTF-8") button->click();
    });
    static_cast<QDialog*>(panels.front())->accept();
    // Its file, put in place whole, tells that the export began (a turn
    // later), the database that its end is taken in.
    ASSERT_TRUE(test::spinUntil([&] { return std::filesystem::exists(path) && !shown->document().workUnderWay(); }));
    settle();
    // The nine are the three letters of the given name and the six of the surname. Nothing else in
    // the sample is counted.
    EXPECT_EQ(question.toStdString(), "9 characters cannot be written in the Windows character set.");
    EXPECT_TRUE(where.startsWith("They are in @I1@ INDI.")) << where.toStdString();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header has to name the set that was really written, not the one first chosen.
    EXPECT_NE(bytes.find("1 CHAR UTF-8\n"), std::string::npos);
    EXPECT_NE(bytes.find("1 NAME Ζωή /Ελλάδα/"), std::string::npos);
    EXPECT_EQ(shown->document().readWriteStatus(), GEDCOMDocument::Done);
}

// However large the last window was made, File > New opens each new
// window on the screen's free area.
TEST_F(SampleWindowTest, NewWindowsAfterAMaximisedOneStayOnTheScreen) {
    IndexWindow* first = openSample();
    ASSERT_NE(first, nullptr);
    const QRect free = first->screen()->availableGeometry();
    // The window itself is given the whole free area, so with its frame it is larger still. A new
    // window that copied this size would not fit.
    first->setGeometry(free);  // maximised by the user
    settle();
    // Each round uses the menu of the newest window, as a user would.
    QMainWindow* front = first;
    // Three rounds, so that a shift from one window to the next would add up and be seen.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAction* item = nullptr;
        for (QAction* menu : front->menuBar()->actions())
            if (menu->menu() && menu->text() == "&File")
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == "&New") item = action;
        ASSERT_NE(item, nullptr);
        // The number of documents tells when the new one exists; the newest stands last.
        const std::size_t before = controller->documents().size();
        item->trigger();
        ASSERT_TRUE(test::processUntil([&] { return controller->documents().size() == before + 1; }));
        front = controller->windowForDocument(*controller->documents().back());
        ASSERT_NE(front, nullptr);
        // The frame is compared and not just the contents, so a title bar outside the free area
        // fails too.
        EXPECT_TRUE(free.contains(front->frameGeometry())) << "frame and all"
            << front->geometry().x() << "," << front->geometry().y() << " " << front->geometry().width() << "x"
            << front->geometry().height();
    }
}


// ---- the source pane and the find field, typed into

TEST_F(IndexWindowTest, TheEmptyPaneBeepsAtTypingAndCtrlReturnBeepsWithoutARecord) {
    open(people({"Ann /Apple/", "Bea /Birch/"}));
    window->showGEDCOMEditor(true);
    GEDCOMTextView* pane = window->sourcePane();
    // With two records selected there is no single one to show, so the pane is empty and takes no
    // text.
    window->recordsTable()->selectAll();
    settle();
    EXPECT_EQ(index().sourceChanged(), IndexController::SourceNone);
    // The counter runs on through the whole test, so each check compares with the value just
    // before its key.
    int beeps = window->beeps();
    pane->setFocus();
    QTest::keyClicks(pane, "x");
    EXPECT_EQ(window->beeps(), beeps + 1);
    EXPECT_TRUE(pane->toPlainText().isEmpty());

    window->recordsTable()->clearSelection();
    settle();
    beeps = window->beeps();
    // Ctrl+Return needs a selected record; with none it answers with a beep.
    QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window->beeps(), beeps + 1);

    // A record shown: Tab beeps instead of going into the text.
    window->recordsTable()->selectRow(0);
    settle();
    ASSERT_EQ(index().sourceChanged(), IndexController::SourceShown);
    const QString shownText = pane->toPlainText();
    beeps = window->beeps();
    QTest::keyClick(pane, Qt::Key_Tab);
    EXPECT_EQ(window->beeps(), beeps + 1);
    // The text and the state are both checked: Tab must neither change the text nor mark the
    // record as edited.
    EXPECT_EQ(pane->toPlainText(), shownText);
    EXPECT_EQ(index().sourceChanged(), IndexController::SourceShown);
}

TEST_F(IndexWindowTest, HidingAndShowingThePaneKeepsItsShareOfTheSplit) {
    open(people({"Ann /Apple/"}));
    window->resize(900, 700);
    window->showGEDCOMEditor(true);
    settle();
    QSplitter* split = window->recordsSplit();
    // The sum of the two sizes leaves out the handle, so it is the space that can really be
    // divided.
    const int whole = split->sizes().value(0) + split->sizes().value(1);
    // Gives the pane four tenths: of 500 pixels it gets 200 and the table 300. That is unlikely to
    // be the share a fresh window has.
    split->setSizes({whole - whole * 4 / 10, whole * 4 / 10});
    settle();
    window->performCommand(Tag::ShowHideSource);
    EXPECT_FALSE(window->sourceShown());
    // The choice is stored by the command itself, not when the window closes.
    EXPECT_FALSE(defaults->boolForKey(IndexWindow::kShowSourceEditor));
    window->performCommand(Tag::ShowHideSource);
    settle();
    ASSERT_TRUE(window->sourceShown());
    EXPECT_TRUE(defaults->boolForKey(IndexWindow::kShowSourceEditor));
    // The share is taken from the height without the handle, the same space as above. The margin
    // of 0.02 allows for rounding to whole pixels.
    const double share = static_cast<double>(split->sizes().value(1)) / (split->height() - split->handleWidth());
    EXPECT_NEAR(share, 0.4, 0.02);
}

TEST_F(IndexWindowTest, TheFindFieldCompletesDeletesTheTailAndOpensOnReturn) {
    std::vector<std::shared_ptr<GEDCOMRecord>> opened;
    // Stands in for the record browser: notes which record is to be opened and hands back a test
    // double.
    IndexWindow::installBrowserFactory([&](GEDCOMDocument&, DocumentWindows&, const std::shared_ptr<GEDCOMRecord>& r,
                                           BrowserWindow*, const std::string& pane) {
        opened.push_back(r);
        return std::make_shared<test::BrowserDouble>(r, pane);
    });
    // The shown values put the surname first, so "smi" fits three people: Bo and Al Smithson and
    // Cy Smith, who is @I4@.
    open(people({"Ann /Apple/", "Bo /Smithson/", "Al /Smithson/", "Cy /Smith/", "John /Doe/"}));
    // The field searches the values of the sorted column, so the list has to have one.
    ASSERT_FALSE(index().currentList()->howSorted().empty());
    window->resize(1600, 700);  // the field is the toolbar's last item
    settle();
    IndexFindField* field = window->findField();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    // Key focus works in the active window, and the typing below depends on it.
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, "smi");
    settle();
    ASSERT_TRUE(index().selectedRecord());
    // The letters are typed small and come back as the record writes them.
    EXPECT_EQ(field->text().left(3), "Smi");
    // The completed rest is selected from the third character on, so that typing further replaces
    // it.
    EXPECT_EQ(field->selectedText(), field->text().mid(3));
    EXPECT_TRUE(field->matchesRecord());
    // The first of the values that start so: "Smith" sorts before "Smithson".
    EXPECT_EQ(index().selectedRecord()->grecordID(), "@I4@") << field->text().toStdString();

    // One Backspace takes away the selected rest and the last typed letter as well: "Smi" with its
    // tail becomes "Sm".
    QTest::keyClick(field, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(field->userStringValue(), "Sm");

    // "Doe, John" from "d": Tab takes "Doe, " and selects "John", a second
    // Tab goes to the end.
    field->clear();
    QTest::keyClicks(field, "d");
    settle();
    ASSERT_EQ(field->text(), "Doe, John");
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->selectedText(), "John");
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(field->hasSelectedText());
    // "Doe, John" has nine characters, so 9 is the place after the last one.
    EXPECT_EQ(field->cursorPosition(), 9);

    // Return opens the record that the field has found, which goes through the factory put in
    // above.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), index().selectedRecord());
    // The factory is shared by all index windows and refers to a local list of this test, so it is
    // taken out before that list goes.
    IndexWindow::installBrowserFactory(nullptr);
}

TEST_F(IndexWindowTest, FindingARowFarBelowBringsItToTheMiddle) {
    // Four hundred rows are far more than the window shows and well below the size at which
    // sorting on show stops.
    open(descendingPeople(400));
    window->resize(900, 600);
    settle();
    QTableView* table = window->recordsTable();
    const int before = table->verticalScrollBar()->value();
    window->centerScrollToRow(1);  // visible: nothing moves
    EXPECT_EQ(table->verticalScrollBar()->value(), before);
    // Row 300 is outside the view, so it is brought to the middle and not merely to the nearest
    // edge.
    window->centerScrollToRow(300);
    settle();
    const int middle = table->rowAt(table->viewport()->height() / 2);
    // Rows may be cut at the top of the view, so the middle may be off by up to two rows.
    EXPECT_NEAR(middle, 300, 2);
    // The last row cannot stand in the middle, as nothing lies below it; the scrolling stops at
    // the end.
    window->centerScrollToRow(399);
    settle();
    EXPECT_EQ(table->verticalScrollBar()->value(), table->verticalScrollBar()->maximum());
}

TEST_F(SampleWindowTest, TypingFindingAndEditingABirthDateInTheSourcePane) {
    IndexWindow* shown = openSample();
    ASSERT_NE(shown, nullptr);
    showList(shown, "INDI");
    IndexController& index = shown->controller();
    // The find field needs a sorted column to search in.
    ASSERT_FALSE(index.currentList()->howSorted().empty());
    if (!shown->sourceShown()) chooseMenuItem(shown, "&View", "Show Source Editor");
    ASSERT_TRUE(shown->sourceShown());

    // The find field picks a person by the first letters of the sorted value.
    shown->resize(1400, 800);  // room for the whole toolbar, the field last
    settle();
    IndexFindField* field = shown->findField();
    ASSERT_TRUE(field->isVisible());
    QApplication::setActiveWindow(shown);
    field->setFocus();
    QTest::keyClicks(field, "b");
    settle();
    ASSERT_TRUE(index.selectedRecord());
    // The typed letter and the completion may differ in case, as the value is shown the way the
    // record has it.
    EXPECT_TRUE(field->text().startsWith('b', Qt::CaseInsensitive));

    // The first person with a birth date from there on.
    const auto listed = index.listedRecords();
    // Starts from the row that the find field chose and walks down from there.
    long row = static_cast<long>(index.selectedRows().front());
    auto birthOf = [](const std::shared_ptr<GEDCOMRecord>& r) {
        const std::string text = r->gedcomString();
        const auto birth = text.find("1 BIRT\n");
        return birth == std::string::npos ? std::string::npos : text.find("2 DATE ", birth);
    };
    // The bound is tested first, so the list is not read past its end. If nobody has a date, the
    // check below fails before anything is clicked.
    while (row < static_cast<long>(listed.size()) && birthOf(listed[static_cast<std::size_t>(row)]) == std::string::npos)
        ++row;
    ASSERT_LT(row, static_cast<long>(listed.size()));
    clickRecordRow(shown, static_cast<int>(row));
    auto person = index.selectedRecord();
    ASSERT_TRUE(person);
    // The ID is kept because the person is looked up again after another row has been chosen.
    const std::string id = person->grecordID();

    // Select the date's text and type a new one, as a user does.
    GEDCOMTextView* pane = shown->sourcePane();
    const QString text = pane->toPlainText();
    // The 7 is the length of "2 DATE ", so this is the first character of the date itself. The
    // search starts at the birth event, so a date further up is passed over.
    const int at = text.indexOf("2 DATE ", text.indexOf("1 BIRT\n")) + 7;
    const int end = text.indexOf('\n', at);
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(at);
    // Moves the end of the selection and leaves its start, so the old date is selected and the
    // typing replaces it.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
    pane->setFocus();
    QTest::keyClicks(pane, "12 MAR 1801");
    // The edit is still in the pane alone at this point; leaving the record is what stores it.
    EXPECT_TRUE(pane->isChanged());
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "source-pane.png";
    EXPECT_TRUE(shown->grab().save(QString::fromStdString(path.string())));

    // Another row: the edit goes to the person it was typed for.
    clickRecordRow(shown, row == 0 ? 1 : 0);
    // Read from the store by ID, which shows that the text went to the person it was typed for and
    // not to the newly chosen one.
    EXPECT_NE(shown->document().gedcomModel().recordWithID(id)->gedcomString().find("2 DATE 12 MAR 1801"),
              std::string::npos);
    EXPECT_EQ(shown->document().undo().undoActionName(), "GEDCOM Data Edits");
    EXPECT_NE(paneID(shown), id);
}

TEST_F(IndexWindowTest, RowsDraggedOntoAnAlbumJoinItButNotOntoTheirOwnAlbum) {
    open(people({"Ann /Apple/", "Bea /Birch/", "Cal /Cedar/"}));
    auto album = index().createAlbum();
    settle();
    // An album has a record type of its own, by which its row is found in the lists.
    const long albumRow = doc->gedcomModel().recordsIndex().recordTypeIndex(album->recordType());
    // Creating the album made it the shown list, so the individuals are brought back before rows
    // are dragged from them.
    index().selectRecordType("INDI");
    settle();
    RecordsTableModel* records = window->recordsModel();
    // The caller owns what mimeData() returns. Rows 0 and 2 are not neighbours, so the drag has to
    // carry a list of records and not a range.
    std::unique_ptr<QMimeData> dragged(records->mimeData({records->index(0, 0), records->index(2, 0)}));
    ASSERT_TRUE(dragged);
    ListsTableModel* lists = window->listsModel();
    const QModelIndex onAlbum = lists->index(static_cast<int>(albumRow), 0);
    // Row and column -1 with a parent index is how Qt describes a drop onto an item and not
    // between two.
    EXPECT_FALSE(lists->canDropMimeData(dragged.get(), Qt::CopyAction, -1, -1, lists->index(0, 0)))
        << "a list of a record type takes no drops";
    ASSERT_TRUE(lists->dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, onAlbum));
    EXPECT_EQ(album->count(), 2u);
    EXPECT_EQ(doc->undo().undoActionName(), "Move Record(s) to an Album");

    // Dragged from the album itself: refused.
    index().selectRecordType(album->recordType());
    settle();
    std::unique_ptr<QMimeData> fromAlbum(records->mimeData({records->index(0, 0)}));
    EXPECT_FALSE(lists->canDropMimeData(fromAlbum.get(), Qt::CopyAction, -1, -1, onAlbum));
}

TEST_F(IndexWindowTest, ARecordDroppedOnThePaneShowsItsTextOnlyFromThisDocument) {
    open(people({"Ann /Apple/", "Bea /Birch/"}) + "0 @R1@ _RPT\n1 TITL Report\n");
    window->showGEDCOMEditor(true);
    GEDCOMTextView* pane = window->sourcePane();
    auto dragOf = [](const std::string& key, const std::string& id) {
        auto* data = new QMimeData;
        // Builds the same kind of data that a drag from the records table carries: the key of a
        // document and the IDs of its records.
        data->setData(kRecordIdsMimeType, QByteArray::fromStdString(encodeRecordIdsDrag({key, {id}})));
        return std::unique_ptr<QMimeData>(data);
    };
    const std::string ours = documentKeyFor(doc.get());
    EXPECT_TRUE(pane->acceptsRecordDrag(dragOf(ours, "@I2@").get()));
    // The ID does exist in this database as well. The key of the document decides, since two
    // databases can both have an @I2@.
    EXPECT_FALSE(pane->acceptsRecordDrag(dragOf("0xother", "@I2@").get())) << "another document's";
    EXPECT_FALSE(pane->acceptsRecordDrag(dragOf(ours, "@R1@").get())) << "a report";
    EXPECT_FALSE(pane->acceptsRecordDrag(dragOf(ours, "@I9@").get())) << "no such record";

    auto drop = [&](const std::string& id) {
        auto data = dragOf(ours, id);
        // The pane decides while the drag enters whether it takes the record, so that event comes
        // before the drop, as in a real drag. The events keep a plain pointer to the data, which
        // therefore lives until both have been sent.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &event);
        settle();
    };
    drop("@I2@");
    ASSERT_TRUE(index().selectedRecord());
    // The drop selects the record in the index too, so the pane and the selection stay in step.
    EXPECT_EQ(index().selectedRecord()->grecordID(), "@I2@");
    EXPECT_TRUE(pane->toPlainText().startsWith("0 @I2@ INDI"));
    // A drag naming no record is refused on entering: the pane stays.
    drop("@I9@");
    EXPECT_EQ(index().selectedRecord()->grecordID(), "@I2@");
    EXPECT_TRUE(pane->toPlainText().startsWith("0 @I2@ INDI"));
}

// Drags dropped on a table as the window system hands them over: entering,
// moving, then the drop at one point of the viewport. Answers whether the
// drop was taken.
bool dropOn(QAbstractItemView& table, QPoint at, const QMimeData& data) {
    // The source offers copy, move and link, and the table chooses among them, as it would for a
    // drag from another program.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &move);
    // The window system sends no drop where the last move was refused, so none is sent here
    // either.
    if (!move.isAccepted()) return false;
    // The drop carries the action that the table settled on during the move.
    QDropEvent drop(QPointF(at), move.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table.viewport(), &drop);
    return drop.isAccepted();
}

TEST_F(IndexWindowTest, ImageFilesAndWebAddressesDroppedOnTheTablesBecomeSelectedMultimediaRecords) {
    open(people({"Ann /Apple/"}));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Real pictures on disk, so the dropped addresses lead to files that can be read.
    const auto hall = root() / "hall.png", barn = root() / "barn.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(hall.string())));
    ASSERT_TRUE(picture.save(QString::fromStdString(barn.string())));
    QTableView* lists = window->listsTable();
    // A point five pixels above the lower edge, below the last row, so the drop lands on no list.
    const QPoint pastTheLastList(20, lists->viewport()->height() - 5);

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(hall.string())),
                   QUrl::fromLocalFile(QString::fromStdString(barn.string()))});
    // The row of the list now shown, the individuals. A drop on it is refused, while the same
    // files are taken in the empty space.
    const QModelIndex people = window->listsModel()->index(static_cast<int>(index().selectedListRow()), 0);
    EXPECT_FALSE(dropOn(*lists, lists->visualRect(people).center(), files)) << "the individuals take no files";
    ASSERT_TRUE(dropOn(*lists, pastTheLastList, files));
    settle();
    EXPECT_EQ(index().currentType(), "OBJE");
    EXPECT_EQ(doc->gedcomModel().recordsOfType("OBJE").size(), 2u);
    // Both new records are selected, and the window has changed to their list so that the user
    // sees them.
    EXPECT_EQ(window->recordsTable()->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(doc->undo().undoActionName(), "Drop Multimedia Files or URLs");

    // Onto the multimedia list's own records: a web address with the
    // title a browser gives it.
    QMimeData link;
    link.setUrls({QUrl("https://example.org/mill.jpg")});
    const QString moz = "https://example.org/mill.jpg\nThe old mill";
    // This format holds the address, a line break and the title in UTF-16, two bytes for each
    // unit, so the length in bytes is twice the length of the text.
    link.setData("text/x-moz-url", QByteArray(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2));
    ASSERT_TRUE(dropOn(*window->recordsTable(), QPoint(20, 20), link));
    settle();
    ASSERT_EQ(doc->gedcomModel().recordsOfType("OBJE").size(), 3u);
    // A single new record is expected here, so the selection names exactly one.
    const auto selected = index().selectedRecord();
    ASSERT_TRUE(selected);
    // The title came with the second format of the drag and not from the address itself.
    EXPECT_NE(selected->gedcomString().find("TITL The old mill"), std::string::npos) << selected->gedcomString();

    // Picture data without a file makes nothing and beeps.
    QMimeData bare;
    // The picture is in the data, but no file or address goes with it that a record could name.
    bare.setImageData(picture);
    const int beeps = window->beeps();
    // The answer of the drop is not looked at; what counts is the beep and that no record was
    // made.
    dropOn(*window->recordsTable(), QPoint(20, 20), bare);
    settle();
    EXPECT_EQ(doc->gedcomModel().recordsOfType("OBJE").size(), 3u);
    EXPECT_EQ(window->beeps(), beeps + 1);
}

TEST_F(IndexWindowTest, AListDraggedOntoAnotherMovesAboveItAsOneUndoStep) {
    open(people({"Ann /Apple/", "Bea /Birch/"}));
    auto album = index().createAlbum();
    settle();
    auto& lists = doc->gedcomModel().recordsIndex();
    const long albumRow = lists.recordTypeIndex(album->recordType());
    // The album has to start below the first row, or moving it above that row would change
    // nothing.
    ASSERT_GT(albumRow, 0);
    ListsTableModel* model = window->listsModel();
    // The data names a list and its document, and the caller owns it.
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(static_cast<int>(albumRow), 0)}));
    ASSERT_TRUE(dragged);
    QTableView* table = window->listsTable();
    // Dropping a list on its own row would move nothing, so it is refused.
    EXPECT_FALSE(dropOn(*table, table->visualRect(model->index(static_cast<int>(albumRow), 0)).center(), *dragged))
        << "onto itself";
    ASSERT_TRUE(dropOn(*table, table->visualRect(model->index(0, 0)).center(), *dragged));
    settle();
    // The album takes row 0 and the list that was there moves down by one.
    EXPECT_EQ(lists.recordTypeIndex(album->recordType()), 0);
    EXPECT_EQ(index().currentList(), album) << "the album stays the shown list";
    // The selected row has changed along with the album, so the highlight still marks the list
    // that is shown.
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), 0);
    EXPECT_EQ(doc->undo().undoActionName(), "Move an Album");
    // A single undo brings the album back to the row it came from.
    doc->undo().undo();
    settle();
    EXPECT_EQ(lists.recordTypeIndex(album->recordType()), albumRow);

    // Another database's list never moves here.
    dragged->setData(ListsTableModel::kRecordListDocumentMimeType, "0xother");
    EXPECT_FALSE(dropOn(*table, table->visualRect(model->index(0, 0)).center(), *dragged));
}

}  // namespace
}  // namespace kl
