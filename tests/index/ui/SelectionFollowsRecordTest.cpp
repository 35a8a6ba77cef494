// The records table's selection belongs to its records, not to row
// numbers: a record brought back above it by Edit ▸ Undo, two records
// merged through Records ▸ Merge Two Records..., and Redo leave the same
// people highlighted, and the toolbar's Ancestors opens on them. The merge
// says which record stays and keeps the one the user picks. A record the
// find field picks turns the toolbar's tree items on for it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableView>
#include <QTest>

#include <string>
#include <vector>

#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/IndexFindField.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/RecordsTableModel.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

using Tag = IndexMenuValidation::Tag;

// Two Bobs whose names differ only by the blank before the slash.
constexpr const char* kPeople =
    "0 @I1@ INDI\n1 NAME Adam /Lee/\n"
    "0 @I2@ INDI\n1 NAME Bob /Lee/\n1 OCCU Baker\n"
    "0 @I3@ INDI\n1 NAME Bob/Lee/\n1 RELI None\n"
    "0 @I4@ INDI\n1 NAME Carl /Lee/\n"
    "0 @I5@ INDI\n1 NAME Eve /Lee/\n";

class SelectionFollowsRecord : public test::IndexWindowFixture {
protected:
    void SetUp() override {
        IndexWindowFixture::SetUp();
        // The opener is set on the class, not on one window, and the lambda captures this fixture.
        // It must therefore not outlive the test, which is why TearDown clears it.
        IndexWindow::setTreeOpener([this](IndexWindow& shown, int) {
            const auto person = shown.controller().selectedRecord();
            treeOpenedOn = person ? person->grecordID() : "";
            return true;
        });
        open(kPeople);
        // rowOf and highlighted both read the controller's listed records, so the people have to
        // be the listed type before a test selects anything.
        window->controller().selectRecordType("INDI");
        settle();
    }
    void TearDown() override {
        IndexWindow::setTreeOpener(nullptr);
        IndexWindowFixture::TearDown();
    }

    // Looks the row up afresh on every call, because deletes, merges and undo move records. Gives
    // -1 for an id that is not listed.
    long rowOf(const std::string& id) {
        const auto listed = window->controller().listedRecords();
        for (std::size_t row = 0; row < listed.size(); ++row)
            if (listed[row]->grecordID() == id) return static_cast<long>(row);
        return -1;
    }
    // Clicks, then Ctrl-clicks, the rows of the records, in this order.
    void select(const std::vector<std::string>& ids) {
        QItemSelectionModel* selection = window->recordsTable()->selectionModel();
        bool first = true;
        for (const auto& id : ids) {
            const QModelIndex cell = window->recordsModel()->index(static_cast<int>(rowOf(id)), 0);
            // The first id replaces the old selection and later ids add to it: for @I3@, @I2@ the
            // first clears and selects, the second joins. The Rows flag widens the single cell to
            // its whole row, which selectedRows needs, as it reports only fully selected rows.
            selection->select(cell, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                        QItemSelectionModel::Rows);
            first = false;
        }
        settle();
    }
    // The records of the highlighted rows on screen.
    std::vector<std::string> highlighted() {
        std::vector<long> rows;
        for (const QModelIndex& row : window->recordsTable()->selectionModel()->selectedRows()) rows.push_back(row.row());
        // Qt promises no order for selectedRows. Sorting makes the result follow the table from
        // top to bottom, whatever order the rows were clicked in.
        std::sort(rows.begin(), rows.end());
        const auto listed = window->controller().listedRecords();
        std::vector<std::string> ids;
        for (long row : rows)
            if (row >= 0 && static_cast<std::size_t>(row) < listed.size()) ids.push_back(listed[row]->grecordID());
        return ids;
    }
    std::string ancestorsOpenOn() {
        // Resets the note first. Otherwise an id left from an earlier call would pass for a new
        // one if the action never reached the opener.
        treeOpenedOn = "(none)";
        window->toolbar()->actionForIdentifier("Ancestors")->trigger();
        settle();
        return treeOpenedOn;
    }
    // Edit ▸ Undo (Ctrl+Z) or Redo (Ctrl+Shift+Z).
    void edit(const QKeySequence& keys) {
        pickEditItem(keys);
        settle();
    }
    void undo() { edit(QKeySequence(Qt::CTRL | Qt::Key_Z)); }
    void redo() { edit(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); }

    // "(none)" means the opener has not run since the last reset; an empty string means it ran
    // with no record selected.
    std::string treeOpenedOn;
};

// Adam is deleted before Carl is selected, so Undo puts a row back above the highlight and Carl's
// row number grows by one. A selection held by row number would then show Carl's neighbour.
TEST_F(SelectionFollowsRecord, ARecordBroughtBackAboveTheSelectionLeavesItOnItsPerson) {
    select({"@I1@"});
    window->performCommand(Tag::DeleteRecords);
    settle();
    ASSERT_FALSE(doc->gedcomModel().recordWithID("@I1@"));

    select({"@I4@"});
    ASSERT_EQ(ancestorsOpenOn(), "@I4@");
    undo();
    ASSERT_TRUE(doc->gedcomModel().recordWithID("@I1@"));
    ASSERT_LT(rowOf("@I1@"), rowOf("@I4@")) << "Adam came back above Carl";
    EXPECT_EQ(highlighted(), std::vector<std::string>{"@I4@"});
    EXPECT_EQ(ancestorsOpenOn(), "@I4@");

    // Redo takes Adam out again, so the rows shift the other way and Carl must be followed upwards
    // too.
    redo();
    ASSERT_FALSE(doc->gedcomModel().recordWithID("@I1@"));
    EXPECT_EQ(highlighted(), std::vector<std::string>{"@I4@"});
    EXPECT_EQ(ancestorsOpenOn(), "@I4@");
}

TEST_F(SelectionFollowsRecord, MergingTwoSelectedRecordsAsksWhichStaysAndKeepsThatOne) {
    // The second Bob is picked to stay, whichever row each is on.
    select({"@I2@", "@I3@"});
    QString question, informative;
    // The handler has to be in place before the command runs, since the command waits on the
    // question. The texts are copied out here and checked once the box has closed.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        informative = box.informativeText();
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Keep @I3@") return button->click();
        // Without the expected button the box is still dismissed, so the test fails instead of
        // hanging on an open question.
        ADD_FAILURE() << "no Keep @I3@ button";
        box.reject();
    });
    window->performCommand(Tag::MergeTwoRecords);
    settle();
    EXPECT_TRUE(question.contains("@I3@") && question.contains("@I2@")) << question.toStdString();
    // The box proposes @I2@ while the handler picks @I3@, so the checks below show that the user's
    // choice overrides the proposal.
    EXPECT_TRUE(informative.startsWith("The record @I2@ stays")) << informative.toStdString();

    ASSERT_FALSE(doc->gedcomModel().recordWithID("@I2@"));
    const auto kept = doc->gedcomModel().recordWithID("@I3@");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->firstChildWithTag("OCCU")) << "the other's data joined the kept record";
    EXPECT_TRUE(kept->firstChildWithTag("RELI"));
    EXPECT_EQ(doc->undo().undoActionName(), "Merge Two Records");
    EXPECT_EQ(highlighted(), std::vector<std::string>{"@I3@"}) << "Carl did not take the deleted record's row";
    EXPECT_EQ(ancestorsOpenOn(), "@I3@");

    // Undo brings @I2@ back beside the kept record, and the tree must still open on @I3@.
    undo();
    ASSERT_TRUE(doc->gedcomModel().recordWithID("@I2@"));
    EXPECT_EQ(ancestorsOpenOn(), "@I3@");
    EXPECT_EQ(window->beeps(), 0);
}

TEST_F(SelectionFollowsRecord, CancellingTheMergeQuestionChangesNothing) {
    // Selected in reverse, so the final check also shows that highlighted reports row order and
    // not click order.
    select({"@I3@", "@I2@"});
    test::whenModal<QMessageBox>([](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Cancel") return button->click();
        box.reject();
    });
    window->performCommand(Tag::MergeTwoRecords);
    settle();
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@I2@"));
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@I3@"));
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"@I2@", "@I3@"})) << "in row order";
}

TEST_F(SelectionFollowsRecord, ARecordTheFindFieldPicksTurnsOnTheToolbarsTrees) {
    QAction* ancestors = window->toolbar()->actionForIdentifier("Ancestors");
    QAction* descendants = window->toolbar()->actionForIdentifier("Descendants");
    ASSERT_TRUE(ancestors && descendants);
    ASSERT_TRUE(highlighted().empty());
    ASSERT_FALSE(ancestors->isEnabled()) << "no one is selected yet";
    window->resize(1600, 700);  // the field is the toolbar's last item
    settle();
    IndexFindField* field = window->findField();
    ASSERT_TRUE(field && field->isVisible());
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    // All five people are Lees, but only Carl's given name starts with c. No Return is sent:
    // typing alone must select him and enable the tree items.
    QTest::keyClicks(field, "lee, c");
    settle();
    ASSERT_EQ(highlighted(), std::vector<std::string>{"@I4@"});
    EXPECT_TRUE(ancestors->isEnabled());
    EXPECT_TRUE(descendants->isEnabled());
    EXPECT_EQ(ancestorsOpenOn(), "@I4@");
}

}  // namespace
}  // namespace kl
