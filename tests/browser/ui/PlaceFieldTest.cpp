// The place of an event, typed into its combo box in a record window opened
// by Return in the index window: known names complete and commit, a new name
// makes a place record (asking first in a file of many places), the old
// place record is renamed when only this event cites it or when the user
// chooses "Change", and "Open Place Record" shows the place.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMessageBox>
#include <QWheelEvent>

#include <filesystem>
#include <memory>

#include "browser/ui/QtModelAlerts.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/EditPlaceCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/KLTextField.h"
#include "document/PlaceIndex.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "model/PlaceRecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// The whole comma-separated name, because the box text, the PLAC contents and the index lookup are
// each compared with it as one string.
constexpr const char* kRadavizu = "Radavizu, Lower Vessmark, Vessland";

// Drives the place box as a user would and checks the outcome in the model, the place index and
// the undo manager. An answer must be queued with answer() before the keys that raise the alert.
// The alert's arrival is then awaited through the size of `alerts`.
class PlaceFields : public AlertingValueFields {
protected:
    // Select all and Backspace empty the line first, so completion works on the new letters alone.
    // Nothing is committed here: the line keeps the typed text and its completion, and a test can
    // look at both before it sends Tab.
    static void typeKeys(KLComboBox* box, const QString& text) {
        QLineEdit* line = box->lineEdit();
        QTest::mouseClick(line, Qt::LeftButton);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }
    // The Tab leaves the field, which is what commits the typed name.
    static void typePlace(KLComboBox* box, const QString& text) {
        typeKeys(box, text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    }
    // Answers the next alert with this button; records its texts.
    void answer(const QString& button) {
        // The handler runs after answer() has returned, so it holds its own copy of `button`.
        // `this` stays valid because the fixture outlives the alert.
        test::whenModal<QMessageBox>([this, button](QMessageBox& box) {
            QStringList titles;
            for (QAbstractButton* shown : box.buttons()) titles << shown->text();
            // Recorded before the click, so a test that waits on alerts.size() finds the texts
            // complete once the count has risen.
            alerts.push_back({box.text(), box.informativeText(), titles});
            for (QAbstractButton* shown : box.buttons())
                if (shown->text() == button) shown->click();
        });
    }
    // Reads the stored line in the model, not what the box shows. The record and the event must
    // exist. A missing PLAC line gives "(none)", which keeps it apart from a PLAC line that is
    // there but empty.
    std::string placeOf(const std::string& id, const std::string& event) {
        auto line = doc->gedcomModel().recordWithID(id)->findChild(event, false)->findChild("PLAC", false);
        return line ? std::string(line->contents()) : std::string("(none)");
    }
    PlaceIndex& places() { return doc->gedcomModel().places(); }
    std::string undoName() { return doc->undoManager()->undoActionName(); }

    struct Alert {
        QString message, informative;
        QStringList buttons;
    };
    // In the order shown. A test with several cases has to clear it before each one, since the
    // waits count from zero.
    std::vector<Alert> alerts;
};

TEST_F(PlaceFields, AKnownPlaceCompletesFromTheListAndCommitsWithoutANewRecord) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    KLComboBox* burial = placeBox(*browser, "BURI");
    ASSERT_NE(burial, nullptr);
    EXPECT_EQ(burial->currentText().toStdString(), kRadavizu);
    // The items are read from the box after its popup has been opened, as the list is not made
    // earlier.
    burial->showPopup();
    settle();
    QStringList listed;
    for (int row = 0; row < burial->count(); ++row) listed << burial->itemText(row);
    burial->hidePopup();
    QStringList names;
    for (const auto& name : places().order()) names << QString::fromStdString(name);
    // Compares the sequence too: the box must list the names in the index's own order.
    EXPECT_EQ(listed, names);
    EXPECT_EQ(listed.size(), 7);

    // Completion matches the letters as typed.
    typeKeys(burial, "zel");
    EXPECT_EQ(burial->lineEdit()->text(), "zel");
    typeKeys(burial, "Kess");
    EXPECT_EQ(burial->lineEdit()->text(), "Kessenbrück, Upper Vessmark, Vessland");
    // The completed tail is selected, so it begins right after the four typed letters: "Kess" plus
    // "enbrück, Upper Vessmark, Vessland". Typing on would replace it.
    EXPECT_EQ(burial->lineEdit()->selectedText(), "enbrück, Upper Vessmark, Vessland");
    browser->grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "place-field.png").string()));
    // Tab takes the completed name, though four letters were typed.
    QTest::keyClick(burial->lineEdit(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(placeOf("@I1@", "BURI"), "Kessenbrück, Upper Vessmark, Vessland");
    EXPECT_EQ(undoName(), EditPlaceCell::kUndoName);
    // Still the seven places of the start: the event now cites the existing record.
    EXPECT_EQ(places().numberOfPlaces(), 7u);
    EXPECT_EQ(placeOf("@I1@", "BIRT"), kRadavizu) << "the other events keep their place";
}

// Scrolling a long record with the wheel passes over place boxes: the wheel
// must scroll the pane and never turn a box to another place.
TEST_F(PlaceFields, TheWheelOverAPlaceBoxScrollsAndChangesNothing) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    KLComboBox* burial = placeBox(*browser, "BURI");
    ASSERT_NE(burial, nullptr);
    burial->showPopup();  // the list is read, so there are items to turn to
    settle();
    burial->hidePopup();
    settle();
    const std::string before = placeOf("@I1@", "BURI");
    const std::string undoBefore = undoName();
    // An event sent straight to a widget tests that widget's own handling, so the box and the line
    // edit inside it are tried separately.
    for (QWidget* target : {static_cast<QWidget*>(burial), static_cast<QWidget*>(burial->lineEdit())}) {
        // Qt reports one ordinary wheel notch as 120. The steps go down, up, down, down, a net of
        // two notches down, so that turns of the box would not simply cancel out.
        for (int notch : {-120, 120, -120, -120}) {
            const QPointF at(target->width() / 2.0, target->height() / 2.0);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            settle();
        }
    }
    EXPECT_EQ(burial->currentText().toStdString(), before);
    EXPECT_EQ(placeOf("@I1@", "BURI"), before);
    // The undo name shows a commit even if the text had come back to the same place.
    EXPECT_EQ(undoName(), undoBefore) << "the wheel made an undoable change";
}

// A place box's list is made when it first opens, not when the pane gives
// the box its font: it opens in the box's font all the same, and follows a
// font given to the box after that.
TEST_F(PlaceFields, TheListOpensInTheBoxsFontAndFollowsItsChanges) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    KLComboBox* burial = placeBox(*browser, "BURI");
    ASSERT_NE(burial, nullptr);
    // The two sizes cover two states. 23 is set before the list has ever been opened, so the new
    // list must take it up. 9 is set when the list already exists, so the change must be passed on
    // to it.
    for (int size : {23, 9}) {
        SCOPED_TRACE(size);
        QFont font = burial->font();
        font.setPointSize(size);
        burial->setFont(font);
        burial->showPopup();
        settle();
        EXPECT_EQ(burial->view()->font().pointSize(), size);
        // The popup is a window of its own around the view, so its font is checked as well.
        EXPECT_EQ(burial->view()->window()->font().pointSize(), size);
        burial->hidePopup();
        settle();
    }
}

// The cases share one file and must run in this order. The first adds a place to the 7 there. The
// file is then filled up with empty _PLC records to 25, and the second case makes that 26, which
// is where the third starts.
TEST_F(PlaceFields, ANewNameForAnEventWithoutPlaceMakesAPlaceRecordAskingOnlyInALargeFile) {
    struct Case {
        const char* person;
        QString name;
        // Both the count the file is filled up to before the case and the base for the check
        // afterwards, which expects one more.
        int placesBefore;
        bool warn;
        std::vector<QString> answers;  // one per alert, in order
    } cases[] = {
        {"@I3@", "Lindmoor Farm", 7, true, {}},                    // few places: no question
        {"@I4@", "Kelby Croft", 25, false, {}},                    // many, the warning off
        {"@I5@", "Ashwick Lea", 26, true, {"Try Again", "Create"}},  // many: asked, tried again, then created
    };
    // Gives each of the three people a RESI line without a PLAC below it, so the box is there but
    // has no old place that could be renamed.
    BrowserController* browser = openWithReturn("@I3@", [this](GEDCOMRecord&) {
        for (const char* id : {"@I3@", "@I4@", "@I5@"}) {
            auto person = doc->gedcomModel().recordWithID(id);
            person->addStructure(GEDCOMStructure::make(person.get(), 1, "RESI", ""), person.get(), nullptr, false);
        }
    });
    ASSERT_NE(browser, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.person);
        alerts.clear();
        UserDefaults::standard().setObject(Value(c.warn), EditPlaceCell::kWarnKey);
        while (int(places().numberOfPlaces()) < c.placesBefore) doc->gedcomModel().createNewRecordOfType("_PLC");
        selectRecord(*index, c.person);
        QTest::keyClick(index->recordsTable(), Qt::Key_Return);
        ASSERT_TRUE(test::processUntil([&] { return browser->theRecord()->grecordID() == c.person; }));
        settle();
        std::size_t asked = 0;
        // One pass per expected alert, but at least one. Without answers the name is typed once
        // and no alert is awaited. With {"Try Again", "Create"}, `asked` is 0 and then 1, and the
        // loop ends when it reaches 2.
        do {
            const QString button = asked < c.answers.size() ? c.answers[asked] : QString();
            if (!button.isEmpty()) answer(button);
            KLComboBox* residence = placeBox(*browser, "RESI");
            ASSERT_NE(residence, nullptr);
            typePlace(residence, c.name);
            if (!button.isEmpty()) {
                // `alerts` was cleared for this case, so the pass numbered `asked` has brought its
                // alert when the size is one above it.
                ASSERT_TRUE(test::processUntil([&] { return alerts.size() == asked + 1; })) << button.toStdString();
            }
            settle();
            // The window is the active one again once the alert has gone.
            browser->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
            settle();
            // Trying again must leave no trace: no PLAC line, no place record, and an empty box
            // ready for the second pass.
            if (button == "Try Again") {
                EXPECT_EQ(placeBox(*browser, "RESI")->currentText(), "") << "the field shows the stored place again";
                EXPECT_EQ(placeOf(c.person, "RESI"), "(none)");
                EXPECT_EQ(int(places().numberOfPlaces()), c.placesBefore);
            }
        } while (++asked < c.answers.size());
        EXPECT_EQ(alerts.size(), c.answers.size());
        if (!alerts.empty()) {
            EXPECT_EQ(alerts[0].message, "The name '" + c.name + "' is a new place name for this file.");
            // Two buttons here, as the event had no place before. "Change" is offered where an old
            // place could be renamed, as in the next test.
            EXPECT_EQ(alerts[0].buttons, (QStringList{"Create", "Try Again"}));
            EXPECT_TRUE(alerts[0].informative.endsWith("\n\n(You can turn off this warning in Preferences)"));
        }
        EXPECT_EQ(placeOf(c.person, "RESI"), c.name.toStdString());
        EXPECT_TRUE(places().placeForName(c.name.toStdString()));
        // Exactly one more, also after a retry, so the rejected attempt has left no record behind.
        EXPECT_EQ(int(places().numberOfPlaces()), c.placesBefore + 1);
    }
}

TEST_F(PlaceFields, TheOldPlaceIsRenamedWhenOnlyThisEventCitesItOrWhenTheUserChoosesChange) {
    // Brennow Hall is cited by one residence only: it is renamed silently.
    BrowserController* browser = openWithReturn("@I7@");
    ASSERT_NE(browser, nullptr);
    // The record is held from before the edit. Finding the same object under the new name later
    // proves a rename; a new record beside a deleted one would give the same count of 7.
    auto hall = std::dynamic_pointer_cast<PlaceRecord>(
        places().placeForName("Brennow Hall, Radavizu, Lower Vessmark, Vessland"));
    ASSERT_TRUE(hall);
    typePlace(placeBox(*browser, "RESI"), "Brennow Manor");
    settle();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(placeOf("@I7@", "RESI"), "Brennow Manor");
    EXPECT_EQ(hall->placeName(), "Brennow Manor");
    EXPECT_EQ(places().placeForName("Brennow Manor"), hall);
    EXPECT_EQ(places().numberOfPlaces(), 7u);

    // Radavizu is cited by many events: the user is asked, and "Change"
    // takes the others along.
    selectRecord(*index, "@I1@");
    QTest::keyClick(index->recordsTable(), Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return browser->theRecord()->grecordID() == "@I1@"; }));
    settle();
    auto radavizu = std::dynamic_pointer_cast<PlaceRecord>(places().placeForName(kRadavizu));
    ASSERT_TRUE(radavizu);
    // Queued before the typing, since the Tab in typePlace is what brings up the question.
    answer("Change");
    typePlace(placeBox(*browser, "BURI"), "Radavizu Mill");
    ASSERT_TRUE(test::processUntil([&] { return alerts.size() == 1; }));
    settle();
    EXPECT_EQ(alerts[0].message,
              "The name change to 'Radavizu Mill' is a new place name for this file. Choose one option:");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Create", "Try Again", "Change"}));
    EXPECT_TRUE(alerts[0].informative.contains(
        QString("'Change' name for place '%1' to 'Radavizu Mill'").arg(kRadavizu)));
    EXPECT_EQ(radavizu->placeName(), "Radavizu Mill");
    EXPECT_EQ(placeOf("@I1@", "BURI"), "Radavizu Mill");
    // The birth was not edited. It follows because the shared place record was renamed.
    EXPECT_EQ(placeOf("@I1@", "BIRT"), "Radavizu Mill");
    EXPECT_EQ(placeOf("@I2@", "DEAT"), "Radavizu Mill") << "another person's event follows";
    // No place is left under the old name, so the count stays at 7.
    EXPECT_FALSE(places().findAnyPlace(kRadavizu));
    EXPECT_EQ(places().numberOfPlaces(), 7u);
}

TEST_F(PlaceFields, OpenPlaceRecordShowsThePlaceOrSaysThereIsNone) {
    // The death's PLAC is given a name that has no place record, while the burial keeps one that
    // has. The two picks below rely on that difference.
    BrowserController* browser = openWithReturn("@I1@", [](GEDCOMRecord& person) {
        person.findChild("DEAT", false)->findChild("PLAC", false)->setContents("Nowhere Field");
    });
    ASSERT_NE(browser, nullptr);
    // Works through the context menu of the box's line edit. The assertion inside leaves the
    // lambda only, so a failed pick shows up in the checks that follow it.
    auto pick = [&](const std::string& event) {
        auto* line = qobject_cast<KLTextField*>(placeBox(*browser, event)->lineEdit());
        ASSERT_NE(line, nullptr);
        test::HeldMenu menu(line->makeContextMenu());
        for (QAction* item : menu->actions())
            if (item->text() == "Open Place Record") return item->trigger();
        ADD_FAILURE() << "no Open Place Record";
    };
    std::vector<QString> shown;
    // Set up before the first pick, which is the one that raises the message.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        shown.push_back(box.informativeText());
        box.accept();
    });
    pick("DEAT");
    ASSERT_TRUE(test::processUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0], EditPlaceCell::kNoPlaceRecord);
    settle();
    pick("BURI");
    // The same window turns from the person to the place record, so the wait is on the type of its
    // record.
    ASSERT_TRUE(test::processUntil([&] { return browser->theRecord()->isType("_PLC"); }));
    EXPECT_EQ(browser->theRecord()->viewName(), kRadavizu);
}

}  // namespace
}  // namespace kl
