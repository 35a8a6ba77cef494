// Trees > Find Relationship... of the running program: the picker's
// message, the finder's rows while and after it searches, the done button,
// and the chart stored as a report and opened in its window; a person
// deleted while the picker or the finder is up is neither searched for nor
// charted.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <fstream>

#include "browser/ui/BrowserTestSupport.h"
#include "charts/RelationshipSearch.h"
#include "charts/RelativesFinding.h"
#include "cells/ui/WebPaneView.h"
#include "charts/ui/RelationshipPanel.h"
#include "charts/ui/ReportsMenu.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/IndexController.h"
#include "index/ui/SelectRecordController.h"
#include "model/INDIRecord.h"
#include "model/ReportRecord.h"
#include "support/GeneratedTreeText.h"
#include "support/WebPageText.h"

namespace kl {
namespace {

// Ilse's parents Arvo and Britt; Arvo's second wife Cleo with their son
// Dag; Britt's sister Eda's son Finn; Gale has no relatives at all.
const char* kFamily =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ilse /Marr/\n1 SEX F\n1 FAMC @F1@\n"
    "0 @I2@ INDI\n1 NAME Arvo /Marr/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Britt /Sollen/\n1 SEX F\n1 FAMC @F3@\n1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Cleo /Ruud/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Dag /Marr/\n1 SEX M\n1 FAMC @F2@\n"
    "0 @I6@ INDI\n1 NAME Eda /Sollen/\n1 SEX F\n1 FAMC @F3@\n1 FAMS @F4@\n"
    "0 @I7@ INDI\n1 NAME Finn /Kask/\n1 SEX M\n1 FAMC @F4@\n"
    "0 @I8@ INDI\n1 NAME Gale /Orr/\n1 SEX F\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n"
    "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I4@\n1 CHIL @I5@\n"
    "0 @I9@ INDI\n1 NAME Hal /Sollen/\n1 SEX M\n1 FAMS @F3@\n"
    "0 @F3@ FAM\n1 HUSB @I9@\n1 CHIL @I3@\n1 CHIL @I6@\n"
    "0 @F4@ FAM\n1 WIFE @I6@\n1 CHIL @I7@\n"
    "0 TRLR\n";

// The fixture keeps the index window under test in `window`, and the helpers reach menu, picker
// and panel through it. A test that opens another file must therefore put the new window there
// before it calls them. find() runs the whole path from selection to relationship panel, while
// openPicker() stops at the picker and leaves the choice to the test.
class RelationshipWindow : public BrowserWindows {
protected:
    // The menu and the panel are installed before the file is opened, so the window under test
    // comes up with both in place.
    void SetUp() override {
        BrowserWindows::SetUp();
        ReportsMenu::addToIndexWindows(application->docController());
        RelationshipPanel::install();
        const auto file = root() / "family.ged";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so
        // open() on the next line reads the complete file.
        std::ofstream(file) << kFamily;
        window = open(file);
        // A failed ASSERT here makes gtest skip the test body, so the tests can use `window`
        // without checking it again.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The finder hook is a static of IndexWindow and would otherwise stay set for whichever
        // test runs next in this process.
        IndexWindow::setRelationshipFinder(nullptr);
        BrowserWindows::TearDown();
    }
    QAction* findItem() {
        // Only the menu's title is stripped of its mnemonic '&'; the item's own text has to match
        // exactly. Without the menu or the item the answer is null, which callers check.
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title().remove('&') == "Trees")
                for (QAction* item : top->menu()->actions())
                    if (item->text() == "Find Relationship...") return item;
        return nullptr;
    }
    // Chooses Find Relationship... with `to` selected and picks `from`.
    RelationshipPanel* find(const std::string& to, const std::string& from) {
        // The record type goes first, so that the INDI list is the one showing when the person is
        // selected in it by ID.
        window->controller().selectRecordType("INDI");
        window->controller().selectByRecordIDs(std::vector<std::string>{to});
        settle();
        QAction* item = findItem();
        // ASSERT_ macros return without a value and so do not compile in a function that returns a
        // pointer. The helper records the failure with EXPECT and then leaves by hand with null.
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        // QAction::trigger() does nothing on a disabled action, so the item's state has to be
        // brought up to date for the new selection before it is triggered.
        window->validateAction(item, true);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        SelectRecordController* picker = window->recordPicker();
        EXPECT_TRUE(picker && picker->isVisible());
        if (!picker) return nullptr;
        // Read now, while the picker is up; the test compares the text only after the choice has
        // been made.
        pickerMessage = picker->message()->text().toStdString();
        auto* rows = picker->table()->model();
        // A row counts as soon as one of its cells equals `from`, so an ID such as "@I7@" works
        // through whichever column shows it. If nothing matches, the loop selects nothing and the
        // button is clicked with the selection the picker already had.
        for (int row = 0; row < rows->rowCount(); ++row)
            for (int column = 0; column < rows->columnCount(); ++column)
                if (rows->index(row, column).data().toString().toStdString() == from) picker->table()->selectRow(row);
        picker->chooseButton()->click();
        RelationshipPanel* panel = nullptr;
        // findChild() may return a panel left from an earlier search, so a test that searches
        // twice must wait until the first panel is destroyed. The result of the wait is dropped:
        // on a timeout the caller gets null or a panel that is still hidden.
        test::processUntil([&] {
            panel = window->findChild<RelationshipPanel*>();
            return panel && panel->isVisible();
        });
        return panel;
    }
    // Opens `file` and chooses Find Relationship... with its @I1@ selected:
    // the picker that asks for the second person, once it shows.
    SelectRecordController* openPicker(const std::filesystem::path& file) {
        // Replaces the window SetUp() opened, so later helper calls act on this file. Null comes
        // back when the file gives no window, the menu item is absent or the picker does not show
        // in time.
        window = open(file);
        if (!window) return nullptr;
        window->controller().selectRecordType("INDI");
        window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@"});
        settle();
        QAction* item = findItem();
        if (!item) return nullptr;
        window->validateAction(item, true);
        item->trigger();
        SelectRecordController* picker = window->recordPicker();
        return picker && test::processUntil([&] { return picker->isVisible(); }) ? picker : nullptr;
    }
    // The picker's column titled `title`, or -1.
    static int sectionTitled(SelectRecordController& picker, const QString& title) {
        const QAbstractItemModel* rows = picker.table()->model();
        for (int section = 0; section < rows->columnCount(); ++section)
            if (rows->headerData(section, Qt::Horizontal).toString() == title) return section;
        return -1;
    }
    // A click on the middle of a picker column's header.
    void clickHeader(SelectRecordController& picker, int section) {
        QHeaderView* header = picker.table()->horizontalHeader();
        // sectionViewportPosition() allows for horizontal scrolling and counts in viewport
        // coordinates, which is why the click goes to the header's viewport and not to the header
        // itself.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // The relationship panel the picker's choice opened, once it shows.
    RelationshipPanel* shownPanel() {
        RelationshipPanel* panel = nullptr;
        test::processUntil([&] {
            panel = window->findChild<RelationshipPanel*>();
            return panel && panel->isVisible();
        });
        // Checked again after the wait, since a timeout can leave a panel that exists but is
        // hidden; here, unlike in find(), that gives null.
        return panel && panel->isVisible() ? panel : nullptr;
    }
    // Reads the first column from top to bottom, so comparisons with it check the order too. The
    // line saying that nothing was found is a row like the others and comes back as one.
    static std::vector<std::string> rows(RelationshipPanel& panel) {
        std::vector<std::string> out;
        for (int row = 0; row < panel.relationships()->rowCount(); ++row)
            out.push_back(panel.relationships()->item(row, 0)->text().toStdString());
        return out;
    }
    // The done button's text is the sign that the search is over: rows read before it turns to
    // "Close" may be only part of the list. False means the wait ran out.
    bool finished(RelationshipPanel& panel) {
        return test::processUntil([&] { return panel.doneButton()->text() == "Close"; });
    }
    std::vector<std::shared_ptr<GEDCOMRecord>> reports() {
        // A null list, for a type the index has no list for, counts as no reports. Otherwise the
        // caller gets a copy, which later changes to the index leave as it is.
        const auto list = doc->gedcomModel().recordsIndex().listForType("_RPT");
        return list ? list->order() : std::vector<std::shared_ptr<GEDCOMRecord>>{};
    }
    IndexWindow* window = nullptr;
    // Filled by find() only; openPicker() leaves it untouched.
    std::string pickerMessage;
};

TEST_F(RelationshipWindow, FindsTheRelationshipsAndChartsTheChosenOne) {
    RelationshipPanel* panel = find("@I1@", "@I7@");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(pickerMessage, "Find relationship of " + doc->gedcomModel().recordWithID("@I1@")->altViewName() + " to");
    EXPECT_EQ(panel->toNameText()->text().toStdString(), doc->gedcomModel().recordWithID("@I1@")->altViewName());
    EXPECT_EQ(panel->fromNameText()->text().toStdString(), doc->gedcomModel().recordWithID("@I7@")->altViewName());
    ASSERT_TRUE(finished(*panel));
    // Ilse's mother Britt and Finn's mother Eda are both children of @F3@, so the two share the
    // grandfather Hal and are first cousins by that one line.
    EXPECT_EQ(rows(*panel), std::vector<std::string>{"1st cousin"});
    EXPECT_FALSE(panel->searchProgress()->isVisible());
    EXPECT_FALSE(panel->cutShortText()->isVisible());
    EXPECT_TRUE(panel->chartButton()->isEnabled());
    panel->resize(420, 260);
    settle();
    EXPECT_TRUE(panel->grab().save(QString::fromStdString(
        (std::filesystem::path(KL_BINARY_DIR) / "relationship-finder.png").string())));

    // With a single result the panel goes away by itself after the click. The QPointer turns null
    // when that happens, while `panel` would dangle, so the raw pointer is not used below this
    // point.
    QPointer<RelationshipPanel> alive(panel);
    panel->chartButton()->click();
    ASSERT_TRUE(test::processUntil([&] { return !reports().empty(); }));
    settle();
    // The family file holds no reports, so the last one in the list is the one this click stored.
    const auto report = std::dynamic_pointer_cast<ReportRecord>(reports().back());
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->viewName().starts_with("Relationship of ")) << report->viewName();
    EXPECT_NE(report->body().find("<p>Relationship: 1st cousin</p>"), std::string::npos);
    EXPECT_TRUE(test::processUntil([&] { return alive.isNull(); })) << "one result: the finder closes";

    BrowserController* shown = nullptr;
    // The report's window is found by the record it shows: the comparison is of shared pointers,
    // so it must be the same object and not one of equal text.
    for (BrowserController* browser : browsers(*window))
        if (browser->theRecord() == report) shown = browser;
    ASSERT_NE(shown, nullptr);
    auto* page = shown->window()->findChild<WebPaneView*>();
    ASSERT_NE(page, nullptr) << "the chart shows in the web engine";
    EXPECT_TRUE(test::webPageText(*page, "Relationship: 1st cousin").contains("Relationship: 1st cousin"));
    // Each person's box links to the person.
    EXPECT_EQ(test::runPageScript(*page, "String(document.querySelectorAll('a[href^=\"kinlore:@\"]').length > 0)"),
              "true");
    shown->window()->resize(700, 600);
    settle();
    EXPECT_TRUE(shown->window()->grab().save(QString::fromStdString(
        (std::filesystem::path(KL_BINARY_DIR) / "relationship-chart.png").string())));
}

TEST_F(RelationshipWindow, EachPairShowsItsRowsAndTheDoneButtonCloses) {
    // Each row says what `from` is to `to`. Cleo is the wife in Arvo's other family, hence Ilse's
    // step mother; Dag shares only the father Arvo with Ilse and is still listed as a plain
    // brother; Britt is the sister of Finn's mother Eda, hence his aunt.
    struct Case {
        const char* to;
        const char* from;
        std::vector<std::string> rows;
    } cases[] = {
        {"@I1@", "@I1@", {"Self"}},
        {"@I2@", "@I4@", {"Spouse"}},
        {"@I1@", "@I4@", {"Step Mother"}},
        {"@I1@", "@I5@", {"Brother"}},
        {"@I7@", "@I3@", {"Aunt"}},
        {"@I1@", "@I8@", {"No relationships were found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " " + c.from);
        RelationshipPanel* panel = find(c.to, c.from);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(finished(*panel));
        EXPECT_EQ(rows(*panel), c.rows);
        // The line for no result fills the table's first row but cannot be charted, so the button
        // has to stay disabled for it.
        EXPECT_EQ(panel->chartButton()->isEnabled(), c.rows.front() != "No relationships were found");
        QPointer<RelationshipPanel> alive(panel);
        panel->doneButton()->click();
        // The next round's find() looks for a panel by type, so this one must be gone first or its
        // old rows could be read again.
        ASSERT_TRUE(test::processUntil([&] { return alive.isNull(); }));
    }
}

TEST_F(RelationshipWindow, ASearchOutOfRoomSaysTheListMayBeIncomplete) {
    RelativesFinding::setRoom(1);
    RelationshipPanel* panel = find("@I7@", "@I3@");
    // Put back before the first ASSERT: a failed ASSERT leaves the test at once, and the static
    // limit would then cut short the searches of later tests.
    RelativesFinding::setRoom(RelativesFinding::kRoom);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(finished(*panel));
    EXPECT_TRUE(panel->cutShortText()->isVisible());
    EXPECT_EQ(panel->cutShortText()->text(), "The search stopped early: the list may be incomplete.");
    // Britt is Finn's aunt, as the second search shows, yet the cut search lists nothing. Only the
    // note tells this result from a pair that is truly unrelated.
    EXPECT_EQ(rows(*panel), std::vector<std::string>{"No relationships were found"});
    QPointer<RelationshipPanel> alive(panel);
    panel->doneButton()->click();
    ASSERT_TRUE(test::processUntil([&] { return alive.isNull(); }));
    // With room again, the same pair is complete.
    panel = find("@I7@", "@I3@");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(finished(*panel));
    EXPECT_FALSE(panel->cutShortText()->isVisible());
    EXPECT_EQ(rows(*panel), std::vector<std::string>{"Aunt"});
    panel->doneButton()->click();
}

// Files of their own: a couple married twice, whose two families make each
// partner a parent and a step-parent alike; and a line of a thousand
// fathers, the last with two sons whose children are cousins, the oldest
// father's forebears lying beyond the generations the finder looks at.
TEST_F(RelationshipWindow, BothParentsAreNamedAlikeAndALimitKeepsTheRowsWithinIt) {
    std::string line = "0 HEAD\n1 CHAR UTF-8\n";
    const int fathers = 1000;
    // Person p is the child of family p - 1 and the father in family p, so person 0 gets -1, no
    // parents' family.
    for (int p = 0; p < fathers; ++p) line += test::tree_text::person(p, true, p, p - 1, {p});
    line += test::tree_text::person(fathers, true, fathers, fathers - 1, {fathers});
    line += test::tree_text::person(fathers + 1, true, fathers, fathers - 1, {fathers + 1});
    line += test::tree_text::person(fathers + 2, false, fathers + 1, fathers, {});
    line += test::tree_text::person(fathers + 3, true, fathers + 1, fathers + 1, {});
    // Stops after family 998, whose child is person 999; family 999 is written separately below
    // because it has two children. Persons 1000 and 1001 are those sons, and their children 1002
    // and 1003 are the cousins, with 999 as their shared grandfather.
    for (int p = 0; p + 1 < fathers; ++p) line += test::tree_text::family(p, p, -1, {p + 1});
    line += test::tree_text::family(fathers - 1, fathers - 1, -1, {fathers, fathers + 1});
    line += test::tree_text::family(fathers, fathers, -1, {fathers + 2});
    line += test::tree_text::family(fathers + 1, fathers + 1, -1, {fathers + 3});
    line += "0 TRLR\n";
    const std::string cousin = test::tree_text::personID(fathers + 2), other = test::tree_text::personID(fathers + 3);
    // An empty `text` means the case goes on in the window of the case before it, so such a case
    // must directly follow the one that opened its file. `note` says whether the panel should warn
    // that the list may be incomplete.
    const struct {
        const char* file;
        std::string text;
        std::string to, from;
        std::vector<std::string> rows;
        bool note;
    } cases[] = {
        {"couple.ged",
         "0 HEAD\n1 CHAR UTF-8\n"
         "0 @I1@ INDI\n1 NAME Bram /Cole/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
         "0 @I2@ INDI\n1 NAME Mira /Dale/\n1 SEX F\n1 FAMS @F1@\n1 FAMS @F2@\n"
         "0 @I3@ INDI\n1 NAME Ada /Cole/\n1 SEX F\n1 FAMC @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
         "0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n",
         "@I3@", "@I1@", {"Step Father", "Father"}, false},
        {"couple.ged", "", "@I3@", "@I2@", {"Step Mother", "Mother"}, false},
        {"line.ged", line, cousin, other, {"1st cousin"}, true},
        {"line.ged", "", other, cousin, {"1st cousin"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.to + " to " + c.from);
        if (!c.text.empty()) {
            const auto file = root() / c.file;
            std::ofstream(file) << c.text;
            window = open(file);
            ASSERT_NE(window, nullptr);
        }
        RelationshipPanel* panel = find(c.to, c.from);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(finished(*panel));
        // Order counts: Bram is Ada's step-father through the childless @F2@ and her father
        // through @F1@, and the step relation is expected first.
        EXPECT_EQ(rows(*panel), c.rows);
        EXPECT_EQ(panel->cutShortText()->isVisible(), c.note);
        QPointer<RelationshipPanel> alive(panel);
        panel->doneButton()->click();
        ASSERT_TRUE(test::processUntil([&] { return alive.isNull(); }));
    }
}

TEST_F(RelationshipWindow, ADoubleClickOnAnEmptyRowBeepsAndNothingIsStored) {
    RelationshipPanel* panel = find("@I1@", "@I8@");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(finished(*panel));
    // The signal is emitted and the slot called directly, because the chart button is disabled for
    // a pair without a result and a click on it would do nothing. Each of the two calls has to
    // beep once, which makes 2.
    emit panel->relationships()->cellDoubleClicked(0, 0);
    panel->getChart(panel->chartButton());
    EXPECT_EQ(panel->beeps(), 2);
    settle();
    EXPECT_TRUE(reports().empty());
    // Without an individual selected the command only beeps.
    window->controller().selectRecordType("FAM");
    window->controller().selectByRecordIDs(std::vector<std::string>{"@F1@"});
    settle();
    // The window's beeps are compared with this count, as earlier steps may have added to it.
    const int before = window->beeps();
    panel->doneButton()->click();
    settle();
    window->validateAction(findItem(), true);
    EXPECT_FALSE(findItem()->isEnabled());
    // Called directly, since the disabled item would swallow a trigger(); the command has to
    // refuse a selected family by itself.
    window->performCommand(3013);
    EXPECT_EQ(window->beeps(), before + 1);
}

// The picker of Find Relationship shows the people in the index window's
// columns: a click on a header sorts, and typing completes from the sorted
// column.
TEST_F(RelationshipWindow, ThePickerSortsByTheHeaderAndCompletesTypedNames) {
    const auto file = root() / "lind.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Ilse /Marr/\n1 SEX F\n1 BIRT\n2 DATE 1901\n"
                           "0 @I2@ INDI\n1 NAME Victoria /Lind/\n1 SEX F\n1 BIRT\n2 DATE 1880\n"
                           "0 @I3@ INDI\n1 NAME Viktor /Lind/\n1 SEX M\n1 BIRT\n2 DATE 1850\n"
                           "0 @I4@ INDI\n1 NAME Vera /Ost/\n1 SEX F\n1 BIRT\n2 DATE 1920\n"
                           "0 @I5@ INDI\n1 NAME Anton /Ost/\n1 SEX M\n"
                           "0 TRLR\n";
    SelectRecordController* picker = openPicker(file);
    ASSERT_NE(picker, nullptr);
    QAbstractItemModel* rows = picker->table()->model();
    QHeaderView* header = picker->table()->horizontalHeader();
    // Reads the model afresh at each call, in the order the rows show, so it reflects the latest
    // sort.
    auto column = [&](int section) {
        std::vector<std::string> out;
        for (int row = 0; row < rows->rowCount(); ++row)
            out.push_back(rows->index(row, section).data().toString().toStdString());
        return out;
    };
    const int birth = sectionTitled(*picker, "Birth");
    const int given = sectionTitled(*picker, "Given Names");
    // sectionTitled() gives -1 for a missing column, which must not reach clickHeader() or the
    // model.
    ASSERT_GE(birth, 0);
    ASSERT_GE(given, 0);
    clickHeader(*picker, birth);
    // The file lists the births as 1901, 1880, 1850, 1920 and none for Anton, so this order can
    // only come from the click on the header.
    EXPECT_EQ(column(birth), (std::vector<std::string>{"1850", "1880", "1901", "1920", ""})) << "no date comes last";
    EXPECT_EQ(header->sortIndicatorSection(), birth);
    picker->resize(620, 300);
    settle();
    EXPECT_TRUE(picker->grab().save(
        QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / "record-picker.png").string())));

    clickHeader(*picker, given);
    picker->table()->setFocus();
    // Sorted by given name the rows are Anton, Ilse, Vera, Victoria, Viktor. "Vi" fits the last
    // two and the "c" settles on Victoria. The keys go to the table, yet the text appears in the
    // find field, with the completed "toria" selected.
    QTest::keyClicks(picker->table(), "Vic");
    EXPECT_EQ(picker->findField()->text(), "Victoria");
    EXPECT_EQ(picker->findField()->selectedText(), "toria");
    const auto selected = picker->table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(rows->index(selected.front().row(), given).data().toString(), "Victoria");
    QTest::keyClick(picker->findField(), Qt::Key_Return);
    RelationshipPanel* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fromNameText()->text().toStdString(), doc->gedcomModel().recordWithID("@I2@")->altViewName());
    ASSERT_TRUE(finished(*panel));
    panel->doneButton()->click();
}

// In the picker's find field an arrow key after typing moves on from the
// row found, and Return picks the row the arrow reached, as Return after
// typing alone picks the one found.
TEST_F(RelationshipWindow, ReturnAfterAnArrowKeyPicksTheRowTheArrowReached) {
    const auto file = root() / "lind.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Ilse /Marr/\n1 SEX F\n"
                           "0 @I2@ INDI\n1 NAME Victoria /Lind/\n1 SEX F\n"
                           "0 @I3@ INDI\n1 NAME Viktor /Lind/\n1 SEX M\n"
                           "0 @I4@ INDI\n1 NAME Vera /Ost/\n1 SEX F\n"
                           "0 TRLR\n";
    SelectRecordController* picker = openPicker(file);
    ASSERT_NE(picker, nullptr);
    QAbstractItemModel* rows = picker->table()->model();
    const int given = sectionTitled(*picker, "Given Names");
    ASSERT_GE(given, 0);
    clickHeader(*picker, given);
    picker->table()->setFocus();
    QTest::keyClicks(picker->table(), "Vic");
    ASSERT_EQ(picker->findField()->text(), "Victoria");
    // By given name Viktor comes right after Victoria, so one step down has to reach him. The find
    // field's text alone could not show this, hence the check of the table's selection before
    // Return.
    QTest::keyClick(picker->findField(), Qt::Key_Down);
    const auto selected = picker->table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    ASSERT_EQ(rows->index(selected.front().row(), given).data().toString(), "Viktor");
    QTest::keyClick(picker->findField(), Qt::Key_Return);
    RelationshipPanel* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fromNameText()->text().toStdString(), doc->gedcomModel().recordWithID("@I3@")->altViewName());
    ASSERT_TRUE(finished(*panel));
    panel->doneButton()->click();
}

// ---- a person deleted while the picker or the finder is up

// The alerts about someone gone shown on the window or its sheets, as
// "message / informative" (the notes of opening a plain GEDCOM file come
// and go beside them).
std::vector<std::string> shownAlerts(QWidget& window) {
    std::vector<std::string> told;
    // Closed boxes can remain children of the window for a while, so only visible ones count.
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible() && box->text().contains("is no longer in the database"))
            told.push_back((box->text() + " / " + box->informativeText()).toStdString());
    return told;
}

// Ilse is selected, Finn picked. One of them is deleted (a client's delete
// and another window's both end in the store's delete) while the picker is
// up, or while the finder shows its rows: the answer is refused with a word
// naming the person, and no finder opens or no chart is stored.
TEST_F(RelationshipWindow, APersonDeletedWhileThePickerOrTheFinderIsUpIsNotChartedOrSearched) {
    enum When { PickerUp, FinderUp };
    const struct {
        const char* name;
        When when;
        const char* deleted;
        const char* told;
    } cases[] = {
        {"the selected person, picker up", PickerUp, "@I1@",
         "Marr, Ilse (@I1@) is no longer in the database. / No relationship was found or charted."},
        {"the selected person, finder up", FinderUp, "@I1@",
         "Marr, Ilse (@I1@) is no longer in the database. / No relationship was found or charted."},
        {"the picked person, finder up", FinderUp, "@I7@",
         "Kask, Finn (@I7@) is no longer in the database. / No relationship was found or charted."},
    };
    // The cases share one document and window, so each must end with its alerts closed, its panel
    // destroyed and the deleted person restored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deletePerson = [&] {
            // The group makes the deletion a single undo step, so the one undo() at the end of the
            // case brings the person back.
            doc->undo().beginUndoGrouping();
            doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID(c.deleted));
            doc->undo().endUndoGrouping();
            doc->undo().setActionName("Delete Record");
            settle();
        };
        // Stays null in the picker case, where no finder may open; the closing steps at the end of
        // the loop then pass straight through.
        QPointer<RelationshipPanel> panel;
        if (c.when == PickerUp) {
            // The steps of find() are spelled out here because the deletion has to fall between
            // the opening of the picker and the choice made in it.
            window->controller().selectRecordType("INDI");
            window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@"});
            settle();
            QAction* item = findItem();
            ASSERT_NE(item, nullptr);
            window->validateAction(item, true);
            item->trigger();
            SelectRecordController* picker = window->recordPicker();
            ASSERT_TRUE(picker && test::processUntil([&] { return picker->isVisible(); }));
            deletePerson();
            auto* rows = picker->table()->model();
            for (int row = 0; row < rows->rowCount(); ++row)
                for (int column = 0; column < rows->columnCount(); ++column)
                    if (rows->index(row, column).data().toString() == "@I7@") picker->table()->selectRow(row);
            picker->chooseButton()->click();
            // Waiting for the alert comes first: the check that no finder exists would also pass
            // if the choice had not been handled yet.
            ASSERT_TRUE(test::processUntil([&] { return !shownAlerts(*window).empty(); }));
            settle();
            EXPECT_EQ(window->findChild<RelationshipPanel*>(), nullptr) << "a finder opened on someone gone";
        } else {
            panel = find("@I1@", "@I7@");
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(finished(*panel));
            ASSERT_TRUE(panel->chartButton()->isEnabled());
            deletePerson();
            panel->chartButton()->click();
            ASSERT_TRUE(test::processUntil([&] { return !shownAlerts(*window).empty(); }));
            settle();
            EXPECT_TRUE(reports().empty()) << "a chart was stored of someone gone";
        }
        EXPECT_EQ(shownAlerts(*window), std::vector<std::string>{c.told});
        // shownAlerts() counts each visible box, so one left open would turn up in the next case's
        // comparison.
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) box->close();
        if (panel) panel->doneButton()->click();
        ASSERT_TRUE(test::processUntil([&] { return panel.isNull(); }));
        // The next case starts with everyone back.
        doc->undo().undo();
        settle();
        // The undo has to restore the person under the same ID, which the next case uses for its
        // selection.
        ASSERT_TRUE(doc->gedcomModel().recordWithID(c.deleted));
    }
}

}  // namespace
}  // namespace kl
