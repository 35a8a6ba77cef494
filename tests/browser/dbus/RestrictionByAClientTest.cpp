// A client on the session bus changes the restriction of a person whose
// record window is open: by taking the line away, adding one, or changing
// it in place. The window follows at once: a person no longer locked takes
// typing in it, a person locked is read-only. What the user was typing in
// the window meanwhile is never dropped without a word: it stays in its
// field to be stored, or, the person locked, it is told with what was
// typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <fstream>
#include <string>

#include "app/ui/DocumentSteps.h"
#include "browser/ui/BrowserController.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "index/ui/IndexWindow.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "scripting/dbus/AppOnTheBus.h"
#include "support/FieldTyping.h"

namespace kl {
namespace {

// Runs a real record window and a real client together: a Python script on the session bus edits
// one person's RESN line while the tests watch the occupation field in that person's window. Each
// case resets the restriction and the occupation, opens a new window, runs the script, waits until
// no reload is due and then checks field and record. The user types after the change in the first
// test and before it in the second. The field is looked up anew after each change, as the pane may
// have been rebuilt.
constexpr const char* kPerson =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Cornwall/\n1 SEX M\n1 OCCU Miller\n0 TRLR\n";

// A restriction the person has, the client's change, and whether it locks.
struct RestrictionChange {
    const char* what;
    RecordRestriction before;
    // Python source, run after the lines in byTheClient that define person and lines.
    const char* change;
    // What isLocked() must say afterwards; confidential and privacy do not lock.
    bool locked;
};

class RestrictionByAClient : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        // A fatal failure in the base's SetUp returns from that function only, so without this
        // check the rest would go on with a fixture half set up.
        if (HasFatalFailure()) return;
        UserDefaults::configureStandard(UserDefaults::defaultDomain, (root() / "standard").string());
        IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
        const auto file = root() / "Person.ged";
        std::ofstream(file) << kPerson;
        std::string error;
        document = test::openedDocument(application->docController(), file, &error);
        ASSERT_NE(document, nullptr) << error;
    }
    void TearDown() override {
        // The windows are closed while the document they show is still there, and settle() lets
        // their deferred deletion happen before the base's TearDown runs.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<BrowserController*>(window)) browser->close();
        settle();
        IndexWindow::installBrowserFactory(nullptr);
        AppOnTheBus::TearDown();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
    }
    // processEvents() does not by itself carry out deleteLater() here, so those events are sent by
    // hand. One turn may post work for the next, hence several; where the wait has no known length
    // the tests use processUntil.
    static void settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Looked up by its id on each call, so no case relies on a record pointer kept from an earlier
    // one.
    std::shared_ptr<GEDCOMRecord> person() { return document->gedcomModel().recordWithID("@I1@"); }
    // The person's window, the person having that restriction and the
    // first occupation.
    BrowserController* openAs(RecordRestriction restriction) {
        // The search below takes any visible browser, so one left from the case before, built for
        // another restriction, could be mistaken for the new one.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<BrowserController*>(window)) browser->close();
        settle();
        {
            // The braces end this before the window opens, so it covers only the resetting of the
            // record.
            UndoManager::Quiet quiet(&document->undo());
            person()->setResn(restriction);
            // The case before may have stored Millwright or Miller Sr.
            person()->findChild("OCCU", false)->setContents("Miller");
        }
        auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
        if (!index) return nullptr;
        index->documentWindows().openRecordBrowser(person());
        BrowserController* shown = nullptr;
        // Visible is not enough: a pane not yet built has no field, and one that still owes a
        // reload may soon replace the field a test has just found. If no window gets that far, the
        // caller receives null.
        if (!test::processUntil([&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* browser = qobject_cast<BrowserController*>(window);
                        browser && browser->isVisible() && browser->builds() > 0 && !browser->needsReload())
                        shown = browser;
                return shown != nullptr;
            }))
            return nullptr;
        settle();
        return shown;
    }
    // What the client does, `lines` being the person's RESN lines.
    static void byTheClient(const char* change) {
        // The change may use lines[0] only if the person has a RESN line, so the cases that do so
        // start from a restriction other than RestrictionNone; those starting from none make the
        // line.
        const test::Ran ran = test::runPython(std::string("import kinlore\n"
                                                          "person = kinlore.application().documents[0].record('I1')\n"
                                                          "lines = [s for s in person.structures if s.tag == 'RESN']\n") +
                                              change + "\n");
        // This leaves byTheClient only, not the test, which is why callers check HasFatalFailure()
        // straight after the call.
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
    }
    // Finds the field by what its cell edits, the person's own OCCU line at level 1, not by its
    // position in the pane. It returns null if there is no such cell or its widget is no
    // QLineEdit.
    static QLineEdit* occupationField(BrowserController& browser) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (dynamic_cast<EditValueCell*>(cell.get()) && cell->editTag() == "OCCU" && cell->editLevel() == 1)
                if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
                    return qobject_cast<QLineEdit*>(view->widget());
        return nullptr;
    }
};

TEST_F(RestrictionByAClient, TheOpenWindowFollowsTheRestrictionTheClientSets) {
    const RestrictionChange cases[] = {
        {"the lock taken away", RestrictionLocked, "lines[0].delete()", false},
        {"a lock added", RestrictionNone, "person.make_structure('RESN', 'locked', 2)", true},
        {"locked turned confidential", RestrictionLocked, "lines[0].contents = 'confidential'", false},
        {"privacy turned locked", RestrictionPrivacy, "lines[0].contents = 'locked'", true},
    };
    for (const RestrictionChange& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserController* browser = openAs(c.before);
        ASSERT_NE(browser, nullptr);
        byTheClient(c.change);
        if (HasFatalFailure()) return;
        // The script's end says only that the client is done. The window may still owe a rebuild,
        // and the field must come from the pane that follows it.
        ASSERT_TRUE(test::processUntil([&] { return !browser->needsReload(); }));
        settle();
        // Without this check, a change that never reached the record would look like a window that
        // failed to follow it.
        ASSERT_EQ(person()->isLocked(), c.locked) << "the client's change was not made";
        QLineEdit* occupation = occupationField(*browser);
        ASSERT_NE(occupation, nullptr);
        EXPECT_EQ(occupation->isReadOnly(), c.locked);
        browser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
        // The locked field is typed into as well: the read-only flag alone would not prove that
        // the record stays as it was.
        test::typeOverAndLeave(occupation, "Millwright");
        settle();
        EXPECT_EQ(person()->findChild("OCCU", false)->contents(), c.locked ? "Miller" : "Millwright");
    }
}

// The user has typed " Sr" at the end of the occupation, no Tab yet, when
// the client changes the person's restriction.
TEST_F(RestrictionByAClient, TypingUnderTheClientsChangeIsKeptOrTold) {
    // Stands in for the program's alerts: it notes message and information as one string and
    // answers 0 at once, so no box holds up the test.
    struct Told : ModelAlerts {
        std::vector<std::string> alerts;
        int runAlert(Style, const std::string& message, const std::string& information,
                     const std::vector<std::string>&) override {
            alerts.push_back(message + " / " + information);
            return 0;
        }
    };
    const RestrictionChange cases[] = {
        {"a lock added", RestrictionNone, "person.make_structure('RESN', 'locked', 2)", true},
        {"privacy turned locked", RestrictionPrivacy, "lines[0].contents = 'locked'", true},
        {"confidential turned privacy", RestrictionConfidential, "lines[0].contents = 'privacy'", false},
        {"the restriction taken away", RestrictionConfidential, "lines[0].delete()", false},
        {"a confidential restriction added", RestrictionNone, "person.make_structure('RESN', 'confidential', 2)", false},
    };
    for (const RestrictionChange& c : cases) {
        SCOPED_TRACE(c.what);
        auto told = std::make_shared<Told>();
        // A new recorder for each case keeps an alert of one from counting in the next.
        ModelAlerts::install(told);
        BrowserController* browser = openAs(c.before);
        ASSERT_NE(browser, nullptr);
        browser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
        QLineEdit* occupation = occupationField(*browser);
        ASSERT_NE(occupation, nullptr);
        QTest::mouseClick(occupation, Qt::LeftButton);
        // The click may put the cursor anywhere in the word; End makes sure that Miller becomes
        // Miller Sr.
        QTest::keyClick(occupation, Qt::Key_End);
        QTest::keyClicks(occupation, " Sr");
        ASSERT_EQ(occupation->text(), "Miller Sr");

        byTheClient(c.change);
        if (HasFatalFailure()) return;
        // A locked case waits for the alert too, which may come after the rebuild. In the others
        // none is expected, so there is none to wait for.
        ASSERT_TRUE(test::processUntil([&] { return !browser->needsReload() && (!c.locked || !told->alerts.empty()); }));
        settle();
        ASSERT_EQ(person()->isLocked(), c.locked) << "the client's change was not made";
        occupation = occupationField(*browser);
        ASSERT_NE(occupation, nullptr);
        if (c.locked) {
            // The whole list is compared, so there must be exactly one alert. The field is back at
            // Miller by then, and the alert still tells the user what they had typed.
            EXPECT_EQ(told->alerts, std::vector<std::string>{
                                        "The value you are typing was changed while you typed it. / Its record was "
                                        "locked while you typed, and what you typed was not stored. You had typed "
                                        "\u201CMiller Sr\u201D."});
            EXPECT_TRUE(occupation->isReadOnly());
            EXPECT_EQ(occupation->text(), "Miller");
            EXPECT_EQ(person()->findChild("OCCU", false)->contents(), "Miller");
        } else {
            EXPECT_TRUE(told->alerts.empty()) << told->alerts.front();
            EXPECT_EQ(occupation->text(), "Miller Sr") << "the typing stays in its field";
            // Keeping the text is not enough: without the focus, the user's next keys would go
            // elsewhere.
            EXPECT_TRUE(occupation->hasFocus());
            QTest::keyClick(occupation, Qt::Key_Tab);
            settle();
            EXPECT_EQ(person()->findChild("OCCU", false)->contents(), "Miller Sr") << "and is stored by the Tab";
        }
        ModelAlerts::install(nullptr);
    }
}

}  // namespace
}  // namespace kl
