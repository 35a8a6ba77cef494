// Records > Merge Two Records... in a record window of the running program:
// the item names the record's kind, the picker over the window offers the
// records it may merge with and the picked one merges into the shown one as
// one undo step; a record nothing is like gets its refusal on the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/ui/UiTestSupport.h"
#include "browser/ui/BrowserTestSupport.h"
#include "foundation/UndoManager.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// Ann Lee appears twice, with OCCU only in @I1@ and RELI only in @I3@, so a merged record shows
// which side each line came from. Bea Moss resembles neither and serves the refusal.
constexpr const char* kPeople =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 OCCU Baker\n"
    "0 @I2@ INDI\n1 NAME Bea /Moss/\n"
    "0 @I3@ INDI\n1 NAME Ann /Lee/\n1 RELI None\n"
    "0 TRLR\n";

class BrowserMerge : public BrowserWindows {
protected:
    // Writes the sample, opens it, selects the row and presses Return to open the record's window.
    // It returns null if the file does not open or the browser is not built in time. The window
    // member stays set for the test to use.
    BrowserController* openBrowserOn(const std::string& id) {
        const auto file = root() / "people.ged";
        std::ofstream(file) << kPeople;
        window = open(file);
        if (!window) return nullptr;
        selectRecord(*window, id);
        QTest::keyClick(window->recordsTable(), Qt::Key_Return);
        // The count is tested before the first element is read, because the list may still be
        // empty while events are processed.
        if (!test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }))
            return nullptr;
        settle();
        return browsers(*window)[0];
    }
    // The menu is told it is about to show so that the item's text and state are current when
    // read. The item is found by its tag, since its text changes with the kind of record.
    static QAction* mergeItem(BrowserController& browser) {
        emit browser.recordsMenu()->aboutToShow();
        for (QAction* item : browser.recordsMenu()->actions())
            if (item->data().toInt() == BrowserController::kMergeTwoRecordsTag) return item;
        return nullptr;
    }

    IndexWindow* window = nullptr;
};

TEST_F(BrowserMerge, ThePickedRecordMergesIntoTheShownOne) {
    BrowserController* browser = openBrowserOn("@I1@");
    ASSERT_NE(browser, nullptr);
    // Held from before the merge, so that the test can later prove the same record object stayed
    // in the model and see its children change on undo.
    const auto kept = browser->theRecord();
    QAction* merge = mergeItem(*browser);
    ASSERT_NE(merge, nullptr);
    EXPECT_TRUE(merge->isEnabled());
    EXPECT_EQ(merge->text().toStdString(), "Merge Two Individual Records...");

    merge->trigger();
    settle();
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->parentWidget(), browser) << "the picker opens over the record window";
    EXPECT_EQ(picker->message()->text().toStdString(), "Merge Ann Lee with");
    // Of the three people, the shown @I1@ and the unlike @I2@ are left out, which leaves @I3@ as
    // row 0.
    ASSERT_EQ(picker->table()->model()->rowCount(), 1) << "only the record alike is offered";
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "browser-merge-picker.png";
    // Leaves a picture of the picker in the build folder; only the saving is checked, not what the
    // picture shows.
    EXPECT_TRUE(picker->grab().save(QString::fromStdString(path.string())));

    picker->table()->selectRow(0);
    // Before merging, the window's own record is named as the one that stays.
    QString question, informative;
    // Registered before the click that brings up the question. The texts are copied out while the
    // box exists, and pressing the default button accepts the direction it proposes.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        informative = box.informativeText();
        box.defaultButton()->click();
    });
    picker->chooseButton()->click();
    settle();
    // The first ID is the record that goes and the second the one that stays: here the picked
    // record goes into the shown one.
    EXPECT_EQ(question.toStdString(), "Merge Lee, Ann (@I3@) into Lee, Ann (@I1@)?");
    EXPECT_TRUE(informative.startsWith("The record @I1@ stays")) << informative.toStdString();

    EXPECT_FALSE(doc->gedcomModel().recordWithID("@I3@"));
    EXPECT_EQ(doc->gedcomModel().recordWithID("@I1@"), kept);
    // OCCU was in @I1@ from the start, while RELI can only have come from @I3@.
    EXPECT_TRUE(kept->firstChildWithTag("OCCU"));
    EXPECT_TRUE(kept->firstChildWithTag("RELI"));
    EXPECT_EQ(doc->undo().undoActionName(), "Merge Two Records");
    // A single undo must both bring @I3@ back and take RELI out of the kept record; if the merge
    // were several steps, one of the two checks below would fail.
    doc->undo().undo();
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@I3@"));
    EXPECT_FALSE(kept->firstChildWithTag("RELI"));
}

// A duplicate just typed (the newer ID, its name spelled with other
// blanks) merged from its own window: the default keeps the original, its
// ID and UUID, and the name once.
TEST_F(BrowserMerge, TheDefaultKeepsTheOriginalAndOneSpellingOfTheName) {
    // The two spellings differ by one blank, "Ann /Lee/" against "Ann/Lee/", and the two _KLID
    // values end in 1 and 7, so the checks at the end can tell whose ID was kept. openBrowserOn is
    // not used because it writes the other sample.
    const auto file = root() / "duplicate.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 OCCU Baker\n1 _KLID 5A1B2C3D-0000-4000-8000-000000000001\n"
                           "0 @I2@ INDI\n1 NAME Bea /Moss/\n"
                           "0 @I7@ INDI\n1 NAME Ann/Lee/\n1 RELI None\n1 _KLID 5A1B2C3D-0000-4000-8000-000000000007\n"
                           "0 TRLR\n";
    window = open(file);
    ASSERT_NE(window, nullptr);
    selectRecord(*window, "@I7@");
    QTest::keyClick(window->recordsTable(), Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }));
    settle();
    BrowserController* browser = browsers(*window)[0];
    // Makes sure the window shows the newer record, otherwise the default would not be tested
    // against the order the user started from.
    ASSERT_EQ(browser->theRecord()->grecordID(), "@I7@");
    mergeItem(*browser)->trigger();
    settle();
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    ASSERT_EQ(picker->table()->model()->rowCount(), 1);
    picker->table()->selectRow(0);
    QString question, defaultTitle;
    // The button's title is noted as well, since it names the record that will be kept.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        defaultTitle = box.defaultButton()->text();
        box.defaultButton()->click();
    });
    picker->chooseButton()->click();
    settle();
    EXPECT_EQ(defaultTitle.toStdString(), "Keep @I1@");
    // The direction is the reverse of the test above: here the shown record goes and the picked
    // one stays.
    EXPECT_EQ(question.toStdString(), "Merge Lee, Ann (@I7@) into Lee, Ann (@I1@)?");
    EXPECT_FALSE(doc->gedcomModel().recordWithID("@I7@"));
    // Looked up in the model after the merge, because the record the window was opened on is the
    // one that has gone.
    const auto kept = doc->gedcomModel().recordWithID("@I1@");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->recordUUID(), "5A1B2C3D-0000-4000-8000-000000000001");
    EXPECT_TRUE(kept->firstChildWithTag("RELI")) << "the duplicate's data joined the original";
    // Two NAME lines went in, one from each record, so a count of one means the respelled name was
    // not added beside the original.
    EXPECT_EQ(kept->findAllChildren("NAME").size(), 1u) << kept->gedcomString();
}

TEST_F(BrowserMerge, ARecordNothingIsLikeIsRefusedOnItsWindow) {
    BrowserController* browser = openBrowserOn("@I2@");
    ASSERT_NE(browser, nullptr);
    QAction* merge = mergeItem(*browser);
    ASSERT_NE(merge, nullptr);
    merge->trigger();
    settle();

    // The refusal is looked for among the browser's own children and left open while it is
    // examined, so it is not answered through whenModal as the merge question is.
    auto* alert = browser->findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text().toStdString(), "No mergeable and unlocked records were found.");
    // Passes both when no picker was made and when one exists but is hidden.
    EXPECT_FALSE(browser->recordPicker() && browser->recordPicker()->isVisible());
    EXPECT_EQ(alert->parentWidget(), browser->window()) << "the refusal shows on the record window";
    // All three people are still there, so the refused command changed no count.
    EXPECT_EQ(doc->gedcomModel().numberOfType("INDI"), 3u);
    alert->close();
}

}  // namespace
}  // namespace kl
