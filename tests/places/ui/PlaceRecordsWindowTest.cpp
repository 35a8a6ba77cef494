// Place records in the running program: Edit > Delete Record on a place
// that events cite asks first, and Records > Merge Two Records on two places
// asks which name the merged place keeps, and leaves only the kept place
// selected.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <deque>
#include <fstream>

#include "browser/ui/BrowserTestSupport.h"
#include "browser/ui/QtModelAlerts.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "model/PlaceRecord.h"

namespace kl {
namespace {

// Deletes and merges place records through the menus, list and alerts of an open window, then
// reads the outcome back from the document. A test writes a small GEDCOM file, selects places,
// arms a timer that will press the buttons of the coming alerts, and triggers the menu item.
// Arming has to come first, since a modal alert holds up the call that raised it. The texts and
// button titles of an alert are copied here, so they can be compared once it is gone. Citations
// are checked through the PLAC lines under the events.
struct Shown {
    std::string text, information;
    std::vector<std::string> buttons;
};

// Keeps one list of alerts seen per test and the helpers that select, trigger and answer. The
// alert handler it installs is shared by the whole process, so setting up and tearing down must
// stay paired.
class PlaceRecordsWindow : public BrowserWindows {
protected:
    void SetUp() override {
        BrowserWindows::SetUp();
        ModelAlerts::install(std::make_shared<QtModelAlerts>());
    }
    void TearDown() override {
        // Taken out before the base class closes down, so that the handler does not reach into the
        // next test.
        ModelAlerts::install(nullptr);
        BrowserWindows::TearDown();
    }
    // Paris is cited three times by two records, twice by @I1@ and once by @F1@, while 'Paris,
    // France' is cited once by @I2@. The gap between citations and citing records is what the
    // delete alert's count depends on. Gives nullptr when the file does not open, which callers
    // must check.
    IndexWindow* openPlaces() {
        const auto file = root() / "places.ged";
        std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                               "0 @I1@ INDI\n1 NAME Ada /Orm/\n1 BIRT\n2 PLAC Paris\n1 DEAT\n2 PLAC Paris\n"
                               "0 @I2@ INDI\n1 NAME Bo /Orm/\n1 RESI\n2 PLAC Paris, France\n"
                               "0 @F1@ FAM\n1 HUSB @I2@\n1 MARR\n2 PLAC Paris\n"
                               "0 @P1@ _PLC\n1 _PLACE Paris\n"
                               "0 @P2@ _PLC\n1 _PLACE Paris, France\n"
                               "0 TRLR\n";
        IndexWindow* window = open(file);
        if (window) {
            window->controller().selectRecordType("_PLC");
            settle();
        }
        return window;
    }
    // Reads the place cited by the first such event of a record. The record must exist; a missing
    // event and an event without a PLAC line both give '(none)'.
    std::string plac(const std::string& id, const std::string& event) {
        auto line = doc->gedcomModel().recordWithID(id)->findChild(event, false);
        line = line ? line->findChild("PLAC", false) : nullptr;
        return line ? std::string(line->contents()) : "(none)";
    }
    // Answers the modal alerts as they come, each with the next button's
    // title, noting what each said; a picture of the first is kept.
    void answerAlerts(std::deque<QString> buttons, const char* picture = nullptr) {
        // Lives on the heap because this function returns before the alert appears.
        auto* timer = new QTimer;
        test::armedModalWaits().emplace_back(timer);
        timer->setInterval(5);
        // The lambda owns its copy of the button titles and is mutable, so a title taken off in
        // one tick stays off in the next.
        QObject::connect(timer, &QTimer::timeout, [this, timer, buttons, picture]() mutable {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No alert is up yet, or the last one is still closing: try again at the next tick.
            if (!box || !box->isVisible()) return;
            Shown seen{box->text().toStdString(), box->informativeText().toStdString(), {}};
            // The ampersand marks the keyboard shortcut and is dropped so that titles compare as
            // they read.
            for (QAbstractButton* b : box->buttons()) seen.buttons.push_back(b->text().remove('&').toStdString());
            // The empty list marks the first alert, so this check has to stay ahead of the
            // push_back below.
            if (picture && alerts.empty()) {
                EXPECT_TRUE(box->grab().save(
                    QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / picture).string())));
            }
            alerts.push_back(seen);
            const QString wanted = buttons.empty() ? QString() : buttons.front();
            if (!buttons.empty()) buttons.pop_front();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == wanted) chosen = b;
            // The box is rejected as well as reported, because an alert left open would keep its
            // modal loop running and hang the test.
            if (!chosen) {
                ADD_FAILURE() << "no button " << wanted.toStdString() << " in " << seen.text;
                box->reject();
            } else {
                chosen->click();
            }
            // The timer ends after the last title. It is deleted later, not here, because this
            // code is running inside its own signal.
            if (buttons.empty()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }
    static QAction* itemWithTag(IndexWindow& window, const QString& menu, int tag) {
        for (QAction* top : window.menuBar()->actions())
            if (top->menu() && top->menu()->title() == menu) {
                // Announcing the menu as a user's click would lets it bring its items up to date,
                // so the enabled state of the returned item fits the present selection.
                emit top->menu()->aboutToShow();
                // An item without data would read as 0, so isValid keeps it from passing for a tag
                // of 0.
                for (QAction* item : top->menu()->actions())
                    if (item->data().isValid() && item->data().toInt() == tag) return item;
            }
        return nullptr;
    }
    // Adds the rows of the given ids to the selection, in the order given. Nothing is cleared
    // first, so callers that want exactly these rows call clearSelection before.
    void selectPlaces(IndexWindow& window, const std::vector<std::string>& ids) {
        QItemSelection selection;
        const auto listed = window.controller().listedRecords();
        for (const std::string& id : ids)
            for (std::size_t row = 0; row < listed.size(); ++row)
                if (listed[row]->grecordID() == id) {
                    // The place in listedRecords serves as the row in the table's model.
                    const auto index = window.recordsModel()->index(int(row), 0);
                    window.recordsTable()->selectionModel()->select(
                        index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
        settle();
    }

    std::vector<Shown> alerts;
};

// Declining must leave the record, its citations and the undo history untouched; accepting removes
// the place and its citations as one undoable step.
TEST_F(PlaceRecordsWindow, EditDeleteOfACitedPlaceAsksAndAnswersBothWays) {
    IndexWindow* window = openPlaces();
    ASSERT_NE(window, nullptr);
    selectRecord(*window, "@P1@");
    settle();
    QAction* remove = itemWithTag(*window, "&Edit", IndexMenuValidation::DeleteRecords);
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());

    answerAlerts({"Don't Delete"}, "place-delete-alert.png");
    remove->trigger();
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    // @I1@ cites Paris for birth and death but counts once; with the family that makes 2.
    EXPECT_EQ(alerts[0].text, "The place 'Paris' is currently in use by 2 individual or family record(s).");
    EXPECT_EQ(alerts[0].information,
              "Would you like to delete it anyway? (Deleting it will remove this place name from linked records as "
              "well)");
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Delete", "Don't Delete"}));
    EXPECT_NE(doc->gedcomModel().recordWithID("@P1@"), nullptr);
    EXPECT_EQ(plac("@I1@", "BIRT"), "Paris");
    EXPECT_FALSE(doc->undo().canUndo()) << "nothing was done";

    // Emptied so that the count of one below speaks for the second alert alone.
    alerts.clear();
    selectRecord(*window, "@P1@");
    settle();
    answerAlerts({"Delete"});
    // The item is fetched again, which also updates the menu for the new selection.
    itemWithTag(*window, "&Edit", IndexMenuValidation::DeleteRecords)->trigger();
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(doc->gedcomModel().recordWithID("@P1@"), nullptr);
    EXPECT_EQ(plac("@I1@", "BIRT"), "(none)");
    EXPECT_EQ(plac("@I1@", "DEAT"), "(none)");
    EXPECT_EQ(plac("@F1@", "MARR"), "(none)");
    // Names are compared whole: 'Paris, France' begins with Paris but keeps its citation.
    EXPECT_EQ(plac("@I2@", "RESI"), "Paris, France");
    EXPECT_EQ(doc->undo().undoActionName(), "Delete Record");

    doc->undo().undo();
    settle();
    EXPECT_NE(doc->gedcomModel().recordWithID("@P1@"), nullptr);
    EXPECT_EQ(plac("@I1@", "BIRT"), "Paris") << "one undo brings back the place and its citations";
    EXPECT_EQ(plac("@F1@", "MARR"), "Paris");
}

// The same from the place's own record window: the citations it removes and
// the record are one step of Edit > Undo.
TEST_F(PlaceRecordsWindow, DeleteRecordInThePlacesOwnWindowIsOneUndoStep) {
    IndexWindow* window = openPlaces();
    ASSERT_NE(window, nullptr);
    selectRecord(*window, "@P1@");
    // Return on the selected row opens the record's own window; the wait lasts until its pane has
    // been built, since the menu is used next.
    QTest::keyClick(window->recordsTable(), Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }));
    settle();
    QAction* remove = recordsItem(*browsers(*window)[0], BrowserController::kDeleteRecordTag);
    ASSERT_NE(remove, nullptr);
    answerAlerts({"Delete"});
    remove->trigger();
    ASSERT_TRUE(test::processUntil([&] { return doc->gedcomModel().recordWithID("@P1@") == nullptr; }));
    settle();
    EXPECT_EQ(plac("@I1@", "BIRT"), "(none)");
    EXPECT_EQ(doc->undo().undoActionName(), "Delete Record");

    doc->undo().undo();
    settle();
    EXPECT_NE(doc->gedcomModel().recordWithID("@P1@"), nullptr);
    EXPECT_EQ(plac("@I1@", "BIRT"), "Paris") << "one undo brings back the place and its citations";
    EXPECT_EQ(plac("@F1@", "MARR"), "Paris");
    // The undo above was the whole history. Had the citations been removed in a step of their own,
    // something would be left to undo.
    EXPECT_FALSE(doc->undo().canUndo());
}

TEST_F(PlaceRecordsWindow, MergeTwoRecordsAsksForThePreferredName) {
    IndexWindow* window = openPlaces();
    ASSERT_NE(window, nullptr);
    // Whatever opening the list selected is dropped, because selectPlaces only adds.
    window->recordsTable()->clearSelection();
    selectPlaces(*window, {"@P1@", "@P2@"});
    QAction* merge = itemWithTag(*window, "&Records", IndexMenuValidation::MergeTwoRecords);
    ASSERT_NE(merge, nullptr);
    ASSERT_TRUE(merge->isEnabled());

    // The first question keeps the first record selected; the second asks
    // which name stays.
    answerAlerts({"Keep " + QString::fromStdString(window->controller().selectedRecordsInSelectionOrder()[0]->grecordID()),
                  "Place 2"});
    merge->trigger();
    settle();
    // Two questions in turn: which record to keep, then which name.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].text, "Please select the preferred place name for the merged place.");
    EXPECT_EQ(alerts[1].buttons, (std::vector<std::string>{"Place 1", "Cancel", "Place 2"}));
    const auto places = doc->gedcomModel().recordsIndex().listForType("_PLC");
    ASSERT_EQ(places->count(), 1u);
    auto kept = std::dynamic_pointer_cast<PlaceRecord>(places->order().front());
    ASSERT_NE(kept, nullptr);
    // Place 2 is the other record's name, whichever of the two was kept.
    const std::string place1 = alerts[1].information.substr(9, alerts[1].information.find('\n') - 9);
    // Nine characters are skipped at the head of each line, the length of a label like 'Place 1:
    // '. For 'Place 1: Paris', the newline is at 14, so the first name has 14 - 9 = 5 characters
    // and the second starts at 14 + 10 = 24.
    const std::string place2 = alerts[1].information.substr(alerts[1].information.find('\n') + 10);
    EXPECT_EQ(kept->placeName(), place2);
    // Guards the comparisons against two equal or two empty pieces of the alert text.
    EXPECT_NE(place1, place2);
    EXPECT_EQ(plac("@I1@", "BIRT"), place2) << "every event cites the name that stayed";
    EXPECT_EQ(plac("@I2@", "RESI"), place2);
    EXPECT_EQ(plac("@F1@", "MARR"), place2);
    EXPECT_EQ(doc->undo().undoActionName(), "Merge Two Records");
}

// The first question is already answered when Cancel comes, so this shows that nothing is changed
// until both answers are in.
TEST_F(PlaceRecordsWindow, CancelInThePreferredNameQuestionMergesNothing) {
    IndexWindow* window = openPlaces();
    ASSERT_NE(window, nullptr);
    window->recordsTable()->clearSelection();
    selectPlaces(*window, {"@P1@", "@P2@"});
    answerAlerts(
        {"Keep " + QString::fromStdString(window->controller().selectedRecordsInSelectionOrder()[0]->grecordID()),
         "Cancel"});
    itemWithTag(*window, "&Records", IndexMenuValidation::MergeTwoRecords)->trigger();
    settle();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(doc->gedcomModel().recordsIndex().listForType("_PLC")->count(), 2u);
    EXPECT_EQ(plac("@I1@", "BIRT"), "Paris");
    EXPECT_EQ(plac("@I2@", "RESI"), "Paris, France");
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Records > Merge Two Records on one selected place offers the others in the
// picker; whatever moves in the sorted list as the kept place takes the
// other's name, the kept place alone is selected afterwards, and the next
// merge starts from it alone.
TEST_F(PlaceRecordsWindow, AfterAMergeOnlyTheKeptPlaceIsSelected) {
    // The five names are in alphabetical order, so a renamed Zurich has to travel from the last
    // row to the first.
    const auto file = root() / "five-places.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Ada /Orm/\n1 BIRT\n2 PLAC Zurich\n1 DEAT\n2 PLAC Amsterdam\n"
                           "0 @P1@ _PLC\n1 _PLACE Amsterdam\n0 @P2@ _PLC\n1 _PLACE Berlin\n"
                           "0 @P3@ _PLC\n1 _PLACE Paris\n0 @P4@ _PLC\n1 _PLACE Rome\n"
                           "0 @P5@ _PLC\n1 _PLACE Zurich\n0 TRLR\n";
    IndexWindow* window = open(file);
    ASSERT_NE(window, nullptr);
    window->controller().selectRecordType("_PLC");
    settle();
    // Reads the selection from the table itself, to be held against the controller's own list at
    // the end. The ids are sorted so that the order of selecting does not matter.
    auto highlighted = [&] {
        std::vector<std::string> ids;
        const auto listed = window->controller().listedRecords();
        for (const QModelIndex& row : window->recordsTable()->selectionModel()->selectedRows())
            ids.push_back(listed[std::size_t(row.row())]->grecordID());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    window->recordsTable()->clearSelection();
    selectPlaces(*window, {"@P5@"});
    ASSERT_EQ(highlighted(), std::vector<std::string>{"@P5@"});

    // With a single place selected, the command opens the picker for the second one.
    itemWithTag(*window, "&Records", IndexMenuValidation::MergeTwoRecords)->trigger();
    settle();
    SelectRecordController* picker = window->recordPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    // Stays -1 when no row begins with the name, which the assertion after the loop catches.
    int amsterdam = -1;
    for (int row = 0; row < picker->table()->model()->rowCount(); ++row)
        if (picker->table()->model()->index(row, 0).data().toString().startsWith("Amsterdam")) amsterdam = row;
    ASSERT_GE(amsterdam, 0);
    picker->table()->selectRow(amsterdam);
    // Zurich stays, under Amsterdam's name: it moves to the top of the list.
    answerAlerts({"Keep @P5@", "Place 2"});
    // The picked place is the second of the pair, so 'Place 2' stands for Amsterdam and the kept
    // @P5@ takes that name.
    picker->chooseButton()->click();
    settle();
    ASSERT_EQ(alerts.size(), 2u);
    ASSERT_FALSE(doc->gedcomModel().recordWithID("@P1@"));
    auto kept = std::dynamic_pointer_cast<PlaceRecord>(doc->gedcomModel().recordWithID("@P5@"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->placeName(), "Amsterdam");
    // A selection remembered by row number would now point at another place; the id shows that it
    // followed the record.
    EXPECT_EQ(highlighted(), std::vector<std::string>{"@P5@"});
    const auto selected = window->controller().selectedRecordsInSelectionOrder();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], kept) << "the next merge starts from the kept place alone";
}

}  // namespace
}  // namespace kl
