// Records > Merge Two Records... on screen: the item is retitled for the
// selected kind and merges the two selected individuals; with one selected,
// the picker's choice deleted meanwhile is refused and merges nothing, and
// a client's merge refused so is told failed with the reason.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsListForPanel.h"
#include "foundation/UndoManager.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ScriptReply.h"

namespace kl {
namespace {

class MergeMenuTest : public test::IndexWindowFixture {
protected:
    QAction* recordsItem(int tag) {
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->menu()->title() == "&Records") {
                emit top->menu()->aboutToShow();
                for (QAction* item : top->menu()->actions())
                    if (item->data().isValid() && item->data().toInt() == tag) return item;
            }
        return nullptr;
    }
};

TEST_F(MergeMenuTest, MergeTwoRecordsMergesTheSelectedPair) {
    open("0 @I1@ INDI\n1 NAME Ann /Lee/\n1 OCCU Baker\n0 @I2@ INDI\n1 NAME Ann /Lee/\n1 RELI None\n");
    window->controller().selectRecordType("INDI");
    settle();
    QItemSelection selection;
    for (int row : {0, 1}) selection.select(window->recordsModel()->index(row, 0), window->recordsModel()->index(row, 0));
    window->recordsTable()->selectionModel()->select(selection,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();

    QAction* merge = recordsItem(IndexMenuValidation::MergeTwoRecords);
    ASSERT_NE(merge, nullptr);
    EXPECT_TRUE(merge->isEnabled());
    EXPECT_EQ(merge->text().toStdString(), "Merge Two Individual Records...");
    // The question names the record that stays: the original (the older
    // ID), whichever row it is on.
    QString question;
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        box.buttons().isEmpty() ? box.reject() : box.defaultButton()->click();
    });
    merge->trigger();
    settle();
    EXPECT_EQ(question.toStdString(), "Merge Lee, Ann (@I2@) into Lee, Ann (@I1@)?");

    const auto people = doc->gedcomModel().recordsIndex().listForType("INDI");
    ASSERT_EQ(people->count(), 1u);
    const auto kept = people->order().front();
    EXPECT_EQ(kept->grecordID(), "@I1@");
    EXPECT_TRUE(kept->firstChildWithTag("OCCU"));
    EXPECT_TRUE(kept->firstChildWithTag("RELI"));
    EXPECT_EQ(doc->undo().undoActionName(), "Merge Two Records");
    EXPECT_EQ(window->beeps(), 0);
}

// ---- the picker answered after the record it lists went

constexpr const char* kCornwalls =
    "0 @I1@ INDI\n1 NAME John /Cornwall/\n1 TITL Lord Fanhope\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME John /Cornwall/\n1 SEX M\n"
    "0 @I3@ INDI\n1 NAME Elizabeth /Lancaster/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n";

// With one person selected, the picker lists the other John Cornwall. He
// is deleted elsewhere (a client, another window: both end in the store's
// delete) while the picker is up, or while the question that follows is:
// the merge is refused with a word, and Lord Fanhope stays with his family.
// An undone delete brings the record back, and the merge goes ahead.
TEST_F(MergeMenuTest, ARecordDeletedWhileThePickerOrItsQuestionIsUpIsNotMerged) {
    enum When { BeforeSelect, DuringQuestion };
    const struct {
        const char* name;
        When when;
        bool undone;
        const char* keep;  // the question's button; nullptr when no question may come
        const char* told;  // the alert; nullptr when the merge goes ahead
    } cases[] = {
        {"deleted before Select", BeforeSelect, false, nullptr,
         "Cornwall, John (@I2@) is no longer in the database. / Nothing was chosen."},
        {"deleted before Select, then undone", BeforeSelect, true, "Keep @I1@", nullptr},
        {"deleted during the question, the deleted one kept", DuringQuestion, false, "Keep @I2@",
         "Cornwall, John (@I2@) is no longer in the database and cannot be merged. / Nothing was merged."},
        {"deleted during the question, the selected one kept", DuringQuestion, false, "Keep @I1@",
         "Cornwall, John (@I2@) is no longer in the database and cannot be merged. / Nothing was merged."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        open(kCornwalls);
        GEDCOMModel& model = doc->gedcomModel();
        const auto fanhope = model.recordWithID("@I1@");
        const auto copy = model.recordWithID("@I2@");
        auto deleteCopy = [&] {
            doc->undo().beginUndoGrouping();
            model.deleteRecord(copy);
            doc->undo().endUndoGrouping();
            doc->undo().setActionName("Delete Record");
        };
        window->controller().selectRecordType("INDI");
        window->controller().selectByRecordIDs(std::vector<std::string>{"@I1@"});
        settle();
        window->performCommand(IndexMenuValidation::MergeTwoRecords);
        auto* picker = window->findChild<SelectRecordController*>();
        ASSERT_TRUE(test::spinUntil([&] { return picker || (picker = window->findChild<SelectRecordController*>()); }));
        ASSERT_TRUE(test::spinUntil([&] { return picker->sheetVisible(); }));
        ASSERT_EQ(picker->selectRecords()->count(), 1u);
        ASSERT_EQ(picker->selectRecords()->order().front(), copy);

        if (each.when == BeforeSelect) {
            deleteCopy();
            if (each.undone) doc->undo().undo();
            settle();
        }
        bool asked = false;
        if (each.keep)
            test::whenModal<QMessageBox>([&](QMessageBox& box) {
                asked = true;
                if (each.when == DuringQuestion) deleteCopy();
                for (QAbstractButton* button : box.buttons())
                    if (button->text() == each.keep) return button->click();
                ADD_FAILURE() << "no button " << each.keep;
                box.reject();
            });
        picker->chooseButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return !picker->sheetVisible() && (!each.keep || asked); }));
        settle();

        std::vector<std::string> alerts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible()) alerts.push_back((box->text() + " / " + box->informativeText()).toStdString());
        EXPECT_TRUE(model.holdsRecord(*fanhope)) << "the selected person stays";
        EXPECT_TRUE(fanhope->firstChildWithTag("TITL"));
        const auto family = model.recordWithID("@F1@");
        ASSERT_TRUE(family);
        ASSERT_TRUE(family->firstChildWithTag("HUSB"));
        EXPECT_EQ(family->firstChildWithTag("HUSB")->contents(), "@I1@");
        if (each.told) {
            EXPECT_EQ(alerts, std::vector<std::string>{each.told});
            EXPECT_FALSE(model.holdsRecord(*copy));
            EXPECT_NE(doc->undo().undoActionName(), "Merge Two Records");
        } else {
            EXPECT_TRUE(alerts.empty());
            EXPECT_FALSE(model.holdsRecord(*copy)) << "merged into the one kept";
            EXPECT_EQ(model.numberOfType("INDI"), 2u);
            EXPECT_EQ(doc->undo().undoActionName(), "Merge Two Records");
        }
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) box->close();
        settle();
        window.reset();
        doc.reset();
    }
}

// A client holds both records and asks for their merge after one of them
// was deleted (by another client, or in a window): the refusal is the
// client's error, told in its reply, not a "done" over nothing merged nor
// an alert the user did not ask for.
TEST_F(MergeMenuTest, AClientsMergeOfADeletedRecordIsToldFailedWithTheReason) {
    const struct {
        const char* name;
        const char* deleted;
        const char* target;  // the record the merge command is sent to
        const char* other;
    } cases[] = {
        {"the other record deleted", "@I2@", "@I1@", "@I2@"},
        {"the record asked deleted", "@I2@", "@I2@", "@I1@"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        open(kCornwalls);
        GEDCOMModel& model = doc->gedcomModel();
        const auto target = model.recordWithID(each.target);
        const auto other = model.recordWithID(each.other);
        const auto fanhope = model.recordWithID("@I1@");
        model.deleteRecord(model.recordWithID(each.deleted));
        settle();

        const ScriptReply reply = target->handleMergeRecordsScriptCommand(
            Dictionary{{"otherRecord", Value(std::static_pointer_cast<Object>(other))}, {"forceit", Value(true)}});
        settle();
        ASSERT_TRUE(reply.failed()) << "a merge that did nothing was told done";
        EXPECT_EQ(*reply.error, "Cornwall, John (@I2@) is no longer in the database and cannot be merged.");
        EXPECT_TRUE(model.holdsRecord(*fanhope));
        EXPECT_TRUE(fanhope->firstChildWithTag("TITL"));
        ASSERT_TRUE(model.recordWithID("@F1@")->firstChildWithTag("HUSB"));
        EXPECT_EQ(model.recordWithID("@F1@")->firstChildWithTag("HUSB")->contents(), "@I1@");
        EXPECT_NE(doc->undo().undoActionName(), "Merge Two Records");
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            EXPECT_FALSE(box->isVisible()) << box->text().toStdString();
        window.reset();
        doc.reset();
    }
}

}  // namespace
}  // namespace kl
