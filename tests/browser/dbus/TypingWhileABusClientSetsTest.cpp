// A family's record window where the user is typing over the marriage date,
// Tab not yet pressed, while a client on the session bus changes the same
// family: a line it adds rebuilds the pane, and what the user typed stays
// in its field and is stored by their Tab; a change to the very value being
// typed is told to the user and never put over the typing, and however the
// user then leaves the field their typing is stored. A change to a field
// the user has left is no question to them. Keys typed on while a change
// rebuilds a person's pane keep their order, Next Record among them.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/DocumentSteps.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/EditPaneCell.h"
#include "cells/ui/HTMLTextView.h"
#include "cells/ui/PaneScroller.h"
#include "cells/EditValueCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/QtCellView.h"
#include "document/GEDCOMModel.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"
#include "model/ModelAlerts.h"
#include "model/NOTERecord.h"
#include "foundation/MainThreadHold.h"
#include "index/ui/GEDCOMTextView.h"
#include "index/ui/IndexWindow.h"
#include "cells/ui/KLPopupEditView.h"
#include "scripting/dbus/AppOnTheBus.h"
#include "support/TypedKeys.h"
#include "support/WindowSystemInput.h"

namespace kl {
namespace {

using test::Ran;

constexpr const char* kMarriage = R"(0 HEAD
1 CHAR UTF-8
1 GEDC
2 VERS 5.5.1
0 @I1@ INDI
1 NAME Abel /Fenn/
1 SEX M
1 FAMS @F1@
0 @I2@ INDI
1 NAME Rose /Wade/
1 SEX F
1 FAMS @F1@
0 @I3@ INDI
1 NAME Wren /Ashby/
1 SEX F
0 @I4@ INDI
1 NAME Ann /Harl/
1 SEX F
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 ENGA
2 DATE 1849
1 MARR
2 DATE 1 JAN 1850
0 @F2@ FAM
1 MARR
2 DATE 1851
0 @P1@ _PLC
1 _PLACE Oxford
0 @I5@ INDI
1 NAME Nell /Holt/
1 SEX F
1 DEAT
2 DATE 1950
2 PLAC Dunmere
1 OCCU Weaver
0 @P2@ _PLC
1 _PLACE Dunmere
0 @P3@ _PLC
1 _PLACE Holloway
0 @I6@ INDI
1 NAME Cole /Marsh/
1 SEX M
1 BIRT
2 DATE 1880
2 PLAC Dunmere
1 DEAT
2 DATE 1950
2 PLAC Dunmere
1 RESI
2 DATE 1920
2 PLAC Dunmere
1 OCCU Miller
2 DATE 1910
2 PLAC Dunmere
0 @I7@ INDI
1 NAME Cole /Marsh/
1 SEX M
0 @N1@ NOTE Born at home.
1 CONT Second line.
0 @N2@ NOTE <div>
1 CONT <p>Born at home.</p>
1 CONT <p>Second line.</p>
1 CONT </div>
0 @I8@ INDI
1 NAME Tam /Ashby/
1 SEX M
1 BIRT
2 DATE 1899
2 PLAC Carrow
1 DEAT
2 DATE 1950
2 PLAC Dunmere
1 RESI
2 DATE 1920
1 DSCR Tall
0 @S1@ SOUR
1 TITL Parish Register
0 TRLR
)";

// Keys as the window system gives them to a program that may be busy: each
// waits in the window system's queue until the event loop takes it, in the
// order typed, and then goes to the window that has the keyboard at that
// moment (an alert in front takes it), through that window, so that a pane
// whose rebuild is due is rebuilt before the key reaches it.
class QueuedKeys {
public:
    void press(Qt::Key key, Qt::KeyboardModifiers held = {}, const QString& text = {}) {
        test::window_system::pressAt(nullptr, key, held, text);
    }
    void type(const QString& text) { test::window_system::typeAt(nullptr, text); }
    // The user stops, long enough to read what came up.
    void pause() { test::window_system::pause(); }
    // Turns the loop until every key typed so far has been taken.
    static void taken() {
        test::processUntil([] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
        QCoreApplication::processEvents();
    }
};

// Turns the loop, under the alert's own, until the keys typed at it have
// closed it: an alert still up is not one more to answer.
void answeredBy(QMessageBox& alert) {
    const QPointer<QMessageBox> box = &alert;
    EXPECT_TRUE(test::processUntil([&box] { return !box || !box->isVisible(); })) << "the alert took no Return";
}

class TypingWhileABusClientSets : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        UserDefaults::configureStandard(UserDefaults::defaultDomain, (root() / "standard").string());
        IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
        struct Told : ModelAlerts {
            std::vector<std::string>* into;
            int runAlert(Style, const std::string& message, const std::string&,
                         const std::vector<std::string>&) override {
                into->push_back(message);
                return 0;
            }
        };
        auto told = std::make_shared<Told>();
        told->into = &alerts;
        ModelAlerts::install(told);
        const auto file = root() / "Marriage.ged";
        std::ofstream(file) << kMarriage;
        std::string error;
        document = test::openedDocument(application->docController(), file, &error);
        ASSERT_NE(document, nullptr) << error;
        const Ran listed = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.Documents", {});
        const auto at = listed.out.find("/org/kinlore/KinloreII/documents/");
        ASSERT_NE(at, std::string::npos) << listed.out << listed.err;
        documentPath = listed.out.substr(at, listed.out.find('\'', at) - at);
    }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* browser = qobject_cast<BrowserController*>(window)) browser->close();
        settle();
        ModelAlerts::install(nullptr);
        IndexWindow::installBrowserFactory(nullptr);
        AppOnTheBus::TearDown();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
    }
    static Ran gdbus(const std::string& path, const std::string& method, const QStringList& arguments) {
        QStringList all{"call",          "--session",  "--dest", KinloreScriptingDBus::kService, "--object-path",
                        QString::fromStdString(path), "--method", QString::fromStdString(method)};
        all += arguments;
        return test::runTool("gdbus", all);
    }
    Ran set(const std::string& property, const std::string& value, const std::string& record = "F1") {
        return gdbus(documentPath + "/records/" + record, "org.kinlore.KinloreII.Object.Set",
                     {QString::fromStdString(property), QString::fromStdString("<'" + value + "'>")});
    }
    static void settle() {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    BrowserController* openFamily() { return openRecord("@F1@"); }
    BrowserController* openRecord(const std::string& id) {
        auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
        if (!index) return nullptr;
        index->documentWindows().openRecordBrowser(document->gedcomModel().recordWithID(id));
        BrowserController* shown = nullptr;
        if (!test::processUntil([&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* browser = qobject_cast<BrowserController*>(window);
                        browser && browser->isVisible() && browser->builds() > 0 && !browser->needsReload())
                        shown = browser;
                return shown != nullptr;
            }))
            return nullptr;
        shown->activateWindow();
        if (!QTest::qWaitForWindowActive(shown)) return nullptr;
        settle();
        return shown;
    }
    // The marriage's date field as the pane shows it now.
    static QLineEdit* marriageDate(BrowserController& browser) {
        return qobject_cast<QLineEdit*>(marriageField(browser, "DATE"));
    }
    // The field of the marriage's line with this tag (the place: its box).
    static QWidget* marriageField(BrowserController& browser, const std::string& tag) {
        return lineField(browser, "MARR", tag);
    }
    // The field with this tag of the first line of that tag.
    static QWidget* lineField(BrowserController& browser, const std::string& line, const std::string& tag) {
        std::string under;
        for (const auto& cell : browser.backgroundView().customCells()) {
            if (cell->editLevel() == 1 && cell->holdsDataCell()) under = cell->editTag();
            auto* value = dynamic_cast<EditValueCell*>(cell.get());
            if (!value || under != line || value->editTag() != tag || value->editLevel() != 2) continue;
            if (auto* view = dynamic_cast<QtCellView*>(value->view())) return view->widget();
        }
        return nullptr;
    }
    // The field of the record's own line with this tag (the last such the
    // pane shows), of a cell of this kind.
    template <class Cell = EditValueCell>
    static QWidget* recordField(BrowserController& browser, const std::string& tag) {
        QWidget* field = nullptr;
        for (const auto& cell : browser.backgroundView().customCells())
            if (cell->editTag() == tag && cell->editLevel() == 1 && dynamic_cast<Cell*>(cell.get()))
                if (auto* view = dynamic_cast<QtCellView*>(cell->view())) field = view->widget();
        return field;
    }
    // The person's name field.
    static QLineEdit* nameField(BrowserController& browser) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (cell->editTag() == "NAME" && cell->editLevel() == 1)
                if (auto* view = dynamic_cast<QtCellView*>(cell->view())) return qobject_cast<QLineEdit*>(view->widget());
        return nullptr;
    }
    static void clickInto(QWidget* field) {
        ASSERT_NE(field, nullptr);
        if (auto* box = qobject_cast<QComboBox*>(field)) field = box->lineEdit();
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    }
    // The window system gives the window back its focus once an alert is gone.
    static void backAt(BrowserController& browser) {
        browser.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
        settle();
    }
    // The program's own alerts, shown as the program shows them.
    // The index window's notes on the opened file answered first, as the
    // user does before they open a record.
    static void realAlerts() {
        settle();
        for (bool shown = true; shown;) {
            shown = false;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                    box->buttons().front()->click();
                    shown = true;
                }
            settle();
        }
        ModelAlerts::install(std::make_shared<QtModelAlerts>());
    }
    // The next one is answered with its first button once it is up, and
    // remembered.
    void answerNextAlert() {
        test::whenModal<QMessageBox>([this](QMessageBox& box) {
            alerts.push_back(box.text().toStdString());
            box.buttons().front()->click();
        });
    }
    std::string marriage(const char* tag) {
        auto family = document->gedcomModel().recordWithID("@F1@");
        auto event = family ? family->findChild("MARR", false) : nullptr;
        auto line = event ? event->findChild(tag, false) : nullptr;
        return line ? std::string(line->contents()) : std::string("(none)");
    }

    // The index of the person's first line of this tag.
    static std::size_t lineAt(const GEDCOMRecord& record, const char* tag) {
        std::size_t at = 0;
        while (at < record.structures().size() && record.structures()[at]->gtag() != tag) ++at;
        return at;
    }
    // The record's lines but its change date (whose time may end in any
    // digits) and, when named, the line of tag `gone`, each with what
    // stands under it.
    static std::string withoutChange(const std::string& gedcom, const char* gone = nullptr) {
        std::string kept, line;
        bool skipping = false;
        for (std::size_t at = 0; at < gedcom.size();) {
            const std::size_t end = std::min(gedcom.find('\n', at), gedcom.size());
            line = gedcom.substr(at, end - at);
            at = end + 1;
            if (line.rfind("1 ", 0) == 0)
                skipping = line.rfind("1 CHAN", 0) == 0 || (gone && line.rfind(std::string("1 ") + gone, 0) == 0);
            if (!skipping) kept += line + "\n";
        }
        return kept;
    }
    // The bus client's request, started without waiting for its answer.
    void startClient(QProcess& client, const std::string& record, const std::string& method,
                     const QStringList& arguments) {
        QStringList all{"call", "--session", "--dest", KinloreScriptingDBus::kService, "--object-path",
                        QString::fromStdString(documentPath + "/records/" + record),
                        "--method", QString::fromStdString(method)};
        all += arguments;
        client.start("gdbus", all);
        ASSERT_TRUE(client.waitForStarted());
    }

    std::string documentPath;
    std::vector<std::string> alerts;
};

TEST_F(TypingWhileABusClientSets, WhatTheUserTypesOutlivesTheClientsChange) {
    struct Case {
        const char* name;
        const char* property;
        const char* value;
        const char* place;  // the marriage's place afterwards
        bool told;
    } cases[] = {
        {"a place added, which rebuilds the pane", "marriagePlace", "Oxford", "Oxford", false},
        {"the date being typed", "marriageDate", "2 FEB 1860", "(none)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openFamily();
        ASSERT_NE(browser, nullptr);
        QLineEdit* date = marriageDate(*browser);
        ASSERT_NE(date, nullptr);
        ASSERT_EQ(date->text(), "1 JAN 1850");
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(4, date->height() / 2));
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        for (QChar ch : QString("9 SEP 1891")) QTest::keyClick(static_cast<QWidget*>(nullptr), ch.toLatin1());
        const int builds = browser->builds();

        const Ran ran = set(c.property, c.value);
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        settle();
        if (std::string(c.property) == "marriagePlace") {
            EXPECT_GT(browser->builds(), builds) << "the new line rebuilt the pane";
        }
        ASSERT_NE(marriageDate(*browser), nullptr);
        EXPECT_EQ(marriageDate(*browser)->text(), "9 SEP 1891");
        EXPECT_EQ(alerts.size(), c.told ? 1u : 0u);
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        settle();
        EXPECT_EQ(marriage("DATE"), "9 SEP 1891");
        EXPECT_EQ(marriage("PLAC"), c.place);
        alerts.clear();
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        settle();
        ASSERT_EQ(marriage("DATE"), "1 JAN 1850");
    }
}

// The user has already edited the marriage date once and left it; now they
// type over it again, and a client sets the same date before they leave.
// The program tells them, and their typing is what is stored however they
// then leave the field; the field and the record agree.
TEST_F(TypingWhileABusClientSets, TypingOverAValueSetMeanwhileIsStoredHoweverTheFieldIsLeft) {
    realAlerts();
    enum class Leave { Tab, ShiftTab, Click, ClickBehind, Return };
    struct Case {
        const char* name;
        Leave leave;
    } cases[] = {{"Tab", Leave::Tab},
                 {"Shift+Tab", Leave::ShiftTab},
                 {"a click on the place", Leave::Click},
                 {"a click on the place before the window is back in front", Leave::ClickBehind},
                 {"Return", Leave::Return}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openFamily();
        ASSERT_NE(browser, nullptr);
        test::TypedKeys keys;
        // An ordinary edit, left by Tab.
        clickInto(marriageDate(*browser));
        keys.press(Qt::Key_A, Qt::ControlModifier);
        keys.type("2 MAR 1851");
        keys.press(Qt::Key_Tab);
        settle();
        ASSERT_EQ(marriage("DATE"), "2 MAR 1851");
        // Back to it: typed over, not left yet.
        clickInto(marriageDate(*browser));
        keys.press(Qt::Key_A, Qt::ControlModifier);
        keys.type("16 APR 1897");
        answerNextAlert();
        const Ran ran = set("marriageDate", "4 APR 1854");
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        settle();
        if (c.leave != Leave::ClickBehind) backAt(*browser);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts.front(), "The value you are typing was changed while you typed it.");
        EXPECT_EQ(marriage("DATE"), "4 APR 1854");
        ASSERT_NE(marriageDate(*browser), nullptr);
        EXPECT_EQ(marriageDate(*browser)->text(), "16 APR 1897");
        switch (c.leave) {
        case Leave::Tab: keys.press(Qt::Key_Tab); break;
        case Leave::ShiftTab: keys.press(Qt::Key_Backtab, Qt::ShiftModifier); break;
        case Leave::Click: clickInto(marriageField(*browser, "PLAC")); break;
        case Leave::ClickBehind:
            // The click moves the window's focus before the window system
            // has brought the window back.
            ASSERT_FALSE(browser->isActiveWindow());
            clickInto(marriageField(*browser, "PLAC"));
            backAt(*browser);
            break;
        case Leave::Return: keys.press(Qt::Key_Return); break;
        }
        settle();
        EXPECT_EQ(marriage("DATE"), "16 APR 1897");
        ASSERT_NE(marriageDate(*browser), nullptr);
        EXPECT_EQ(marriageDate(*browser)->text(), "16 APR 1897") << "the field shows what is stored";
        alerts.clear();
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        settle();
        ASSERT_EQ(marriage("DATE"), "1 JAN 1850");
    }
}

// Once the user has left the date for the place, a client's second change
// to the date asks them nothing and leaves the focus where it is: the date
// they then click and type goes into the date, and the place stays empty.
TEST_F(TypingWhileABusClientSets, AChangeToAFieldTheUserHasLeftAsksNothing) {
    realAlerts();
    BrowserController* browser = openFamily();
    ASSERT_NE(browser, nullptr);
    test::TypedKeys keys;
    clickInto(marriageDate(*browser));
    keys.press(Qt::Key_A, Qt::ControlModifier);
    keys.type("16 APR 1897");
    answerNextAlert();
    ASSERT_EQ(set("marriageDate", "4 APR 1854").exitCode, 0);
    settle();
    backAt(*browser);
    ASSERT_EQ(alerts.size(), 1u);
    keys.press(Qt::Key_Tab);
    settle();
    ASSERT_EQ(marriage("DATE"), "16 APR 1897");
    QWidget* place = marriageField(*browser, "PLAC");
    ASSERT_NE(place, nullptr);
    ASSERT_TRUE(place == browser->focusWidget() || place->isAncestorOf(browser->focusWidget()));

    // From here an alert would be remembered without being shown.
    alerts.clear();
    struct Told : ModelAlerts {
        std::vector<std::string>* into;
        int runAlert(Style, const std::string& message, const std::string&,
                     const std::vector<std::string>&) override {
            into->push_back(message);
            return 0;
        }
    };
    auto told = std::make_shared<Told>();
    told->into = &alerts;
    ModelAlerts::install(told);
    ASSERT_EQ(set("marriageDate", "3 MAR 1853").exitCode, 0);
    settle();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(marriage("DATE"), "3 MAR 1853");
    EXPECT_EQ(marriageDate(*browser)->text(), "3 MAR 1853");
    place = marriageField(*browser, "PLAC");
    EXPECT_TRUE(place == browser->focusWidget() || place->isAncestorOf(browser->focusWidget()))
        << "the focus stayed in the place";

    clickInto(marriageDate(*browser));
    keys.press(Qt::Key_A, Qt::ControlModifier);
    keys.type("15 MAR 1896");
    keys.press(Qt::Key_Tab);
    settle();
    EXPECT_EQ(marriage("DATE"), "15 MAR 1896");
    EXPECT_EQ(marriage("PLAC"), "(none)");
    EXPECT_TRUE(alerts.empty());
}

// Wren's window, her name being typed into, while a client gives her a
// birth date, a new line that rebuilds her pane: the user types on, then
// Next Record (Alt+Down), then on again, all before the pane is back. Each
// record gets the keys typed while it was shown, in the order typed.
TEST_F(TypingWhileABusClientSets, KeysTypedOnPastNextRecordGoToTheRecordTheyWereTypedFor) {
    BrowserController* browser = openRecord("@I3@");
    ASSERT_NE(browser, nullptr);
    auto wren = document->gedcomModel().recordWithID("@I3@");
    clickInto(nameField(*browser));
    QueuedKeys keys;
    keys.press(Qt::Key_End);
    QueuedKeys::taken();
    // The keys come while the client's change is under way.
    bool typed = false;
    const Observation during = NotificationCenter::defaultCenter().addObserver(
        notification_names::RecordStructuresChanged, static_cast<const GEDCOMObject*>(wren.get()),
        [&](const Notification&) {
            if (std::exchange(typed, true)) return;
            EXPECT_TRUE(browser->needsReload()) << "the pane is to be rebuilt";
            keys.type("zzz");
            keys.press(Qt::Key_Down, Qt::AltModifier);
            keys.type("yyy");
            keys.press(Qt::Key_Tab);
        });
    const Ran ran = set("birthDate", "1 MAY 1801", "I3");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    ASSERT_TRUE(typed);
    ASSERT_TRUE(test::processUntil([&] { return browser->theRecord() != wren && !browser->needsReload(); }));
    settle();
    auto next = browser->theRecord();
    const std::string wrenNow = wren->gedcomString(), nextNow = next->gedcomString();
    EXPECT_NE(wrenNow.find("zzz"), std::string::npos) << wrenNow;
    EXPECT_NE(nextNow.find("yyy"), std::string::npos) << nextNow;
    EXPECT_EQ(nextNow.find("zzz"), std::string::npos) << nextNow;
    EXPECT_EQ(wrenNow.find("yyy"), std::string::npos) << wrenNow;
    EXPECT_NE(wrenNow.find("2 DATE 1 MAY 1801"), std::string::npos) << wrenNow;
}

// A notes record's text, typed into at its end, while a client sets the
// same text: the client's change waits for the typing, which is stored
// whole when the user leaves the text; then the client's change is made,
// the client hears so, and it stands, with the user's text one undo step
// under it. In an HTML note the same, its source being edited.
TEST_F(TypingWhileABusClientSets, ANotesTextTypedWhileAClientSetsItIsStoredWholeBeforeTheClientsChange) {
    realAlerts();
    struct Case {
        const char* name;
        const char* id;
        const char* clients;
    } cases[] = {{"a plain note", "@N1@", "Set by a client."}, {"an HTML note", "@N2@", "<div><p>Set by a client.</p></div>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openRecord(c.id);
        ASSERT_NE(browser, nullptr);
        auto note = std::dynamic_pointer_cast<NOTERecord>(document->gedcomModel().recordWithID(c.id));
        ASSERT_NE(note, nullptr);
        const std::string before = note->notesText();
        PaneScroller* pane = browser->textPaneScroller();
        if (pane->viewType() != PaneShowsText) {
            // Its source, to type into.
            QAction* source = nullptr;
            emit browser->recordsMenu()->aboutToShow();
            for (QAction* item : browser->recordsMenu()->actions())
                if (item->data().toInt() == BrowserController::kHTMLSourceTag) source = item;
            ASSERT_NE(source, nullptr);
            source->trigger();
            ASSERT_TRUE(test::processUntil([&] { return !browser->needsReload() && pane->viewType() == PaneShowsText; }));
            settle();
        }
        HTMLTextView* text = pane->textPane();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        ASSERT_TRUE(text->hasFocus());
        test::TypedKeys keys;
        keys.press(Qt::Key_End, Qt::ControlModifier);
        keys.type(" Typed by the user at sp");
        QProcess bus;
        startClient(bus, std::string(c.id).substr(1, 2), "org.kinlore.KinloreII.Object.Set",
                    {"notesText", QString::fromStdString("<'" + std::string(c.clients) + "'>")});
        ASSERT_TRUE(test::processUntil([] { return MainThreadHold::heldForUserCount() == 1; }));
        EXPECT_EQ(note->notesText(), before) << "stored half-typed";
        keys.type("eed");
        keys.press(Qt::Key_Return);
        keys.type("more");
        settle();
        EXPECT_EQ(bus.state(), QProcess::Running) << "made into the typing";
        EXPECT_EQ(note->notesText(), before);
        // Leaving the text stores it; the client's change comes after.
        keys.press(Qt::Key_Tab);
        const Ran ran = test::finished(bus);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        settle();
        backAt(*browser);
        EXPECT_TRUE(alerts.empty()) << alerts.front();
        EXPECT_EQ(note->notesText(), c.clients) << "the client's change was told made";
        ASSERT_TRUE(document->undoManager()->canUndo());
        document->undoManager()->undo();
        settle();
        EXPECT_EQ(note->notesText(), before + " Typed by the user at speed\nmore");
        alerts.clear();
        browser->close();
        settle();
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        settle();
        ASSERT_EQ(note->notesText(), before);
    }
}

// Nell's death, 1950 at Dunmere: the user types a new date and place over
// it at speed while a client deletes the death. Whenever the deletion
// comes, what the user typed is stored as typed in the death line that now
// stands for it, as when the deletion comes first; typing under way in a
// field of the deleted line stays in the field and the user is told, and
// what the user had stored in that line since they came into it (the date,
// as they go on to the place) comes back into its field and is stored with
// it. Once they have left the line, it goes as the client asked.
TEST_F(TypingWhileABusClientSets, TypingIntoAnEventAClientDeletesIsStoredAsTyped) {
    realAlerts();
    using Action = std::function<void(QueuedKeys&)>;
    std::vector<Action> typing{[](QueuedKeys& keys) { keys.press(Qt::Key_A, Qt::ControlModifier); }};
    auto type = [&](const QString& text) {
        for (QChar ch : text) typing.push_back([ch](QueuedKeys& keys) { keys.type(QString(ch)); });
    };
    auto tab = [&] { typing.push_back([](QueuedKeys& keys) { keys.press(Qt::Key_Tab); }); };
    type("3 MAR 1951");
    tab();
    const std::size_t dateLeft = typing.size();
    type("Holloway");
    tab();
    const char* typedOver = "The value you are typing was changed while you typed it.";
    const char* lineChanged = "The line you are typing in was changed while you typed in it.";
    struct Case {
        const char* name;
        std::size_t typedBefore;  // actions before the deletion
        const char* date;
        const char* place;
        const char* told;  // the alert's message, if one comes
    } cases[] = {
        {"before the first key", 0, "3 MAR 1951", "Holloway", nullptr},
        {"while the date is typed", 5, "3 MAR 1951", "Holloway", typedOver},
        {"right after the date is left", dateLeft, "3 MAR 1951", "Holloway", lineChanged},
        {"while the place is typed", dateLeft + 5, "3 MAR 1951", "Holloway", typedOver},
        {"after the last key", typing.size(), "(none)", "(none)", nullptr},
    };
    auto nell = document->gedcomModel().recordWithID("@I5@");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openRecord("@I5@");
        ASSERT_NE(browser, nullptr);
        const std::size_t death = lineAt(*nell, "DEAT");
        ASSERT_LT(death, nell->structures().size());
        QWidget* date = nullptr;
        for (const auto& cell : browser->backgroundView().customCells())
            if (cell->editTag() == "DATE" && cell->structure() && cell->structure()->contents() == "1950")
                if (auto* view = dynamic_cast<QtCellView*>(cell->view())) date = view->widget();
        clickInto(date);
        QueuedKeys keys;
        std::size_t next = 0;
        auto typeOn = [&](std::size_t upTo) {
            for (; next < upTo; ++next) typing[next](keys);
        };
        typeOn(c.typedBefore);
        QueuedKeys::taken();
        // Every alert is answered once read; the keys the user typed on
        // before they could read the first wait behind it.
        std::function<void()> answerAlerts = [&] {
            test::whenModal<QMessageBox>([&](QMessageBox& box) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
                alerts.push_back(box.text().toStdString());
                typeOn(typing.size());
                keys.pause();
                keys.press(Qt::Key_Return);
                // The next is watched for once this one has taken its
                // Return, which waits in the queue behind the keys.
                answeredBy(box);
                answerAlerts();
            });
        };
        answerAlerts();
        const Ran ran = gdbus(documentPath + "/records/I5", "org.kinlore.KinloreII.Structures.DeleteAt",
                              {QString::number(death)});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        settle();
        backAt(*browser);
        typeOn(typing.size());
        QueuedKeys::taken();
        settle();
        backAt(*browser);
        test::cancelModalWaits();
        auto event = nell->findChild("DEAT", false);
        auto line = [&](const char* tag) {
            auto found = event ? event->findChild(tag, false) : nullptr;
            return found ? std::string(found->contents()) : std::string("(none)");
        };
        EXPECT_EQ(line("DATE"), c.date) << nell->gedcomString();
        EXPECT_EQ(line("PLAC"), c.place) << nell->gedcomString();
        int deaths = 0;
        for (const auto& structure : nell->structures()) deaths += structure->gtag() == "DEAT";
        EXPECT_EQ(deaths, std::string(c.date) == "(none)" && std::string(c.place) == "(none)" ? 0 : 1);
        EXPECT_EQ(alerts.size(), c.told ? 1u : 0u);
        if (c.told && !alerts.empty()) {
            EXPECT_EQ(alerts.front(), c.told);
        }
        alerts.clear();
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        settle();
        event = nell->findChild("DEAT", false);
        ASSERT_EQ(line("DATE"), "1950");
        ASSERT_EQ(line("PLAC"), "Dunmere");
    }
}

// Nell's occupation, typed over while a client deletes it: the pane has no
// field for an occupation she does not have, so the user is told what they
// had typed, and the keys they typed on for it go into no other field.
TEST_F(TypingWhileABusClientSets, TypingIntoALineAClientDeletesWithNoFieldLeftForItIsTold) {
    realAlerts();
    BrowserController* browser = openRecord("@I5@");
    ASSERT_NE(browser, nullptr);
    auto nell = document->gedcomModel().recordWithID("@I5@");
    const std::size_t occupation = lineAt(*nell, "OCCU");
    ASSERT_LT(occupation, nell->structures().size());
    clickInto(recordField(*browser, "OCCU"));
    test::TypedKeys keys;
    keys.press(Qt::Key_A, Qt::ControlModifier);
    keys.type("Spin");
    std::string told;
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        alerts.push_back(box.text().toStdString());
        told = box.informativeText().toStdString();
        // Typed on before the alert could be read.
        keys.type("ner");
        keys.press(Qt::Key_Tab);
        keys.pause();
        keys.press(Qt::Key_Return);
    });
    const Ran ran = gdbus(documentPath + "/records/I5", "org.kinlore.KinloreII.Structures.DeleteAt",
                          {QString::number(occupation)});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    ASSERT_TRUE(test::processUntil([&] { return !alerts.empty(); }));
    backAt(*browser);
    EXPECT_EQ(alerts.front(), "The value you are typing was changed while you typed it.");
    EXPECT_NE(told.find("\u201CSpin\u201D"), std::string::npos) << told;
    const std::string now = nell->gedcomString();
    EXPECT_EQ(now.find("OCCU"), std::string::npos) << now;
    EXPECT_EQ(now.find("ner"), std::string::npos) << "the keys typed for the occupation went into another field\n"
                                                    << now;
    alerts.clear();
    while (document->undoManager()->canUndo()) document->undoManager()->undo();
    settle();
    EXPECT_NE(nell->gedcomString().find("1 OCCU Weaver"), std::string::npos);
}

// A source's title, a field of several lines, typed at its end while a
// client deletes the title's line: what the user typed stays in the field
// that stands for the line, to be stored with what they type on, or the
// alert names it; the key typed on is never stored as the title alone.
TEST_F(TypingWhileABusClientSets, TypingIntoASourcesTitleAClientDeletesIsKeptOrTold) {
    realAlerts();
    BrowserController* browser = openRecord("@S1@");
    ASSERT_NE(browser, nullptr);
    auto source = document->gedcomModel().recordWithID("@S1@");
    QWidget* field = recordField<EditTextCell>(*browser, "TITL");
    ASSERT_NE(field, nullptr);
    if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    else
        clickInto(field);
    ASSERT_TRUE(field->hasFocus());
    test::TypedKeys keys;
    keys.press(Qt::Key_End, Qt::ControlModifier);
    keys.type(" of St Mar");
    std::string told;
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        alerts.push_back(box.text().toStdString());
        told = box.informativeText().toStdString();
        keys.pause();
        keys.press(Qt::Key_Return);
    });
    const Ran ran = gdbus(documentPath + "/records/S1", "org.kinlore.KinloreII.Structures.DeleteAt", {"0"});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    settle();
    test::processUntil([&] { return !alerts.empty(); });
    backAt(*browser);
    keys.type("y");
    keys.press(Qt::Key_Tab);
    settle();
    test::cancelModalWaits();
    const std::string now = source->gedcomString();
    const bool kept = now.find("1 TITL Parish Register of St Mary") != std::string::npos;
    const bool toldOfIt = !alerts.empty() && told.find("of St Mar") != std::string::npos;
    EXPECT_TRUE(kept || toldOfIt) << now << "\nalert: " << (alerts.empty() ? "none" : alerts.front()) << " " << told;
    EXPECT_EQ(now.find("1 TITL y"), std::string::npos) << now;
}

// A person's Birth, Death, Residence and Occupation, a family's Marriage,
// and a line below an event (the birth's date): the user types the line's
// date, Tab, its place and Tab, and a client deletes the line or merges
// its record into another, at each moment of that. What the user had stored
// into the line since their typing came into it goes with their typing,
// whenever the change lands and after a pause as without one: back into the
// line that stands for it and stored with it, or named in the alert where
// none stands for it. Once the user has gone on to another line, the line
// is the client's to take.
TEST_F(TypingWhileABusClientSets, WhatTheUserStoredIntoALineGoesWithTheirTyping) {
    realAlerts();
    struct Line {
        const char* name;
        const char* record;
        const char* tag;
        bool childLine;    // the client deletes the event's date line, not the event
        bool standsAgain;  // the pane offers the line once it is gone
        const char* mergedInto;
        const char* elsewhere;  // a field of another line: the tag of its line, and its own
        const char* elsewhereTag;
    } lines[] = {
        {"Birth", "I6", "BIRT", false, true, "I7", "DEAT", "DATE"},
        {"Death", "I6", "DEAT", false, true, "I7", "BIRT", "DATE"},
        {"Residence", "I6", "RESI", false, false, "I7", "BIRT", "DATE"},
        {"Occupation", "I6", "OCCU", false, false, "I7", "BIRT", "DATE"},
        {"a family's Marriage", "F1", "MARR", false, true, "F2", "ENGA", "DATE"},
        {"the birth's date line", "I6", "BIRT", true, true, nullptr, "DEAT", "DATE"},
    };
    const QString date = "3 MAR 1951";
    const QString place = "Holloway";
    const std::string dateShown = "\u201C3 MAR 1951\u201D";
    struct Moment {
        const char* name;
        std::size_t before;     // keys typed before the change
        std::size_t asItLands;  // keys typed while it lands, the window still to know of it
        bool pause;             // the user stops after the date's Tab
        bool leftTheLine;       // the user clicked into another line first
        std::vector<std::string> named;  // in the alert where no line stands again, and in a merge's
    };
    // Keys: Ctrl+A, the date, Tab, (a pause,) the place, Tab. The place box
    // completes a known name as it is typed.
    const std::size_t tab = 1 + static_cast<std::size_t>(date.size());
    const std::size_t placeAt = tab + 1;
    const std::size_t all = placeAt + static_cast<std::size_t>(place.size()) + 1;
    const std::string placeShown = "\u201CHolloway\u201D";
    const Moment moments[] = {
        {"before the date's Tab", tab, 0, false, false, {dateShown}},
        {"as the date's Tab is pressed", tab, 4, false, false, {dateShown}},
        {"right after the date's Tab", placeAt, 0, false, false, {dateShown}},
        {"after a pause, the place begun", placeAt + 4, 0, true, false, {placeShown, dateShown}},
        {"while the place is typed", placeAt + 5, 0, false, false, {placeShown, dateShown}},
        {"as the place's last keys and Tab are typed", placeAt + 5, 4, false, false, {placeShown, dateShown}},
        {"once the user is in another line", all, 0, false, true, {}},
    };
    auto& model = document->gedcomModel();
    auto valueIn = [&](const Line& l, const char* tag) {
        auto record = model.recordWithID(std::string("@") + l.record + "@");
        auto line = record ? record->findChild(l.tag, false) : nullptr;
        if (!line) return std::string("(no line)");
        auto value = line->findChild(tag, false);
        return value ? std::string(value->contents()) : std::string("(none)");
    };
    for (const Line& l : lines) {
        const std::string dateBefore = valueIn(l, "DATE");
        const std::string placeBefore = valueIn(l, "PLAC");
        for (const Moment& m : moments)
            for (const bool merge : {false, true}) {
                if (merge && !l.mergedInto) continue;
                SCOPED_TRACE(std::string(l.name) + (merge ? ", merged " : ", deleted ") + m.name);
                auto record = model.recordWithID(std::string("@") + l.record + "@");
                const QPointer<BrowserController> browser = openRecord(std::string("@") + l.record + "@");
                ASSERT_NE(browser, nullptr);
                using Action = std::function<void(QueuedKeys&)>;
                std::vector<Action> typing{[](QueuedKeys& keys) { keys.press(Qt::Key_A, Qt::ControlModifier); }};
                auto type = [&](const QString& text) {
                    for (QChar ch : text) typing.push_back([ch](QueuedKeys& keys) { keys.type(QString(ch)); });
                };
                auto tabKey = [](QueuedKeys& keys) { keys.press(Qt::Key_Tab); };
                type(date);
                typing.push_back(tabKey);
                if (m.pause) typing.push_back([](QueuedKeys& keys) { keys.pause(); });
                type(place);
                typing.push_back(tabKey);
                QueuedKeys keys;
                std::size_t next = 0;
                auto typeOn = [&](std::size_t upTo) {
                    for (upTo = std::min(upTo, typing.size()); next < upTo; ++next) typing[next](keys);
                };
                clickInto(lineField(*browser, l.tag, "DATE"));
                typeOn(m.before);
                QueuedKeys::taken();
                if (m.leftTheLine) {
                    settle();
                    clickInto(lineField(*browser, l.elsewhere, l.elsewhereTag));
                    settle();
                }
                // Every alert is answered once read; the keys the user typed
                // on before they could read it wait behind it (a merge's
                // closed the window they were for).
                std::vector<std::string> told;
                std::function<void()> answerAlerts = [&] {
                    test::whenModal<QMessageBox>([&](QMessageBox& box) {
                        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
                        alerts.push_back(box.text().toStdString());
                        told.push_back(box.informativeText().toStdString());
                        if (!merge) typeOn(typing.size());
                        keys.pause();
                        keys.press(Qt::Key_Return);
                        answeredBy(box);
                        answerAlerts();
                    });
                };
                answerAlerts();
                std::size_t landing = m.asItLands;
                const Observation lands = NotificationCenter::defaultCenter().addObserver(
                    merge ? notification_names::GEDCOMRecordDeleted : notification_names::RecordStructuresChanged,
                    merge ? static_cast<const void*>(&model) : static_cast<const void*>(record.get()),
                    [&](const Notification&) { typeOn(next + std::exchange(landing, 0)); });
                const std::string path = documentPath + "/records/" + l.record;
                Ran ran;
                if (merge) {
                    ran = gdbus(documentPath + "/records/" + l.mergedInto, "org.kinlore.KinloreII.Object.Command",
                                {"handleMergeRecordsScriptCommand",
                                 QString::fromStdString("{'otherRecord': <objectpath '" + path + "'>, 'forceit': <true>}")});
                } else {
                    std::size_t at = 0;
                    while (at < record->structures().size() && record->structures()[at]->gtag() != l.tag) ++at;
                    ASSERT_LT(at, record->structures().size());
                    std::string from = path;
                    if (l.childLine) {
                        // The event's own object, whose first line is the date.
                        const Ran listed = gdbus(path, "org.kinlore.KinloreII.Object.Get", {"structures"});
                        std::size_t found = 0;
                        for (std::size_t i = 0; i <= at; ++i) {
                            found = listed.out.find("'/org/", found);
                            ASSERT_NE(found, std::string::npos) << listed.out << listed.err;
                            if (i < at) ++found;
                        }
                        from = listed.out.substr(found + 1, listed.out.find('\'', found + 1) - found - 1);
                        at = 0;
                    }
                    ran = gdbus(from, "org.kinlore.KinloreII.Structures.DeleteAt", {QString::number(at)});
                }
                ASSERT_EQ(ran.exitCode, 0) << ran.err;
                settle();
                if (browser) backAt(*browser);
                if (!merge) typeOn(typing.size());
                QueuedKeys::taken();
                settle();
                if (browser) backAt(*browser);
                test::cancelModalWaits();

                const bool dateStored = m.before > tab;
                if (m.leftTheLine) {
                    EXPECT_TRUE(alerts.empty()) << told.front();
                    if (!merge) {
                        EXPECT_EQ(valueIn(l, "DATE"), l.childLine ? "(none)" : "(no line)");
                        EXPECT_EQ(valueIn(l, "PLAC"), l.childLine ? "Holloway" : "(no line)");
                    }
                } else if (merge) {
                    EXPECT_EQ(model.recordWithID(std::string("@") + l.record + "@"), nullptr);
                    EXPECT_FALSE(browser) << "the window went with its record";
                    EXPECT_EQ(told.size(), 1u);
                    for (const std::string& value : told.empty() ? std::vector<std::string>{} : m.named)
                        EXPECT_NE(told.front().find(value), std::string::npos) << value << " in: " << told.front();
                } else if (l.standsAgain) {
                    EXPECT_EQ(valueIn(l, "DATE"), "3 MAR 1951") << record->gedcomString();
                    EXPECT_EQ(valueIn(l, "PLAC"), "Holloway") << record->gedcomString();
                    EXPECT_EQ(told.size(), 1u) << ::testing::PrintToString(alerts) << ::testing::PrintToString(told);
                    if (dateStored && !told.empty()) {
                        EXPECT_NE(told.front().find(dateShown), std::string::npos)
                            << "the alert says the date is back: " << told.front();
                    }
                } else {
                    EXPECT_EQ(valueIn(l, "DATE"), "(no line)") << record->gedcomString();
                    EXPECT_EQ(told.size(), 1u);
                    for (const std::string& value : told.empty() ? std::vector<std::string>{} : m.named)
                        EXPECT_NE(told.front().find(value), std::string::npos) << value << " in: " << told.front();
                }
                alerts.clear();
                if (browser) browser->close();
                settle();
                while (document->undoManager()->canUndo()) document->undoManager()->undo();
                settle();
                ASSERT_EQ(valueIn(l, "DATE"), dateBefore);
                ASSERT_EQ(valueIn(l, "PLAC"), placeBefore);
            }
    }
}

// Tam's empty residence place, his occupation-like description below it,
// and Nell's occupation: the user types into a field whose line a client
// deletes, and no field stands for it afterwards. What they typed is named
// in the alert, and the keys they type on for it, before the window could
// tell them, go into no other line, also those that come right after the
// rebuilt pane is shown and before the alert is up. A date the user stored
// and took back with Undo is not given back when the client deletes its
// event under the place being typed.
TEST_F(TypingWhileABusClientSets, TypingWhoseLineAClientDeletesGoesIntoNoOtherLine) {
    realAlerts();
    auto& model = document->gedcomModel();
    const auto gedcomOf = [&](const char* id) {
        auto record = model.recordWithID(id);
        return record ? record->gedcomString() : std::string("(gone)");
    };
    struct Case {
        const char* name;
        const char* id;
        const char* line;   // the line the client deletes
        const char* field;  // the field typed into: the line's own value, or a tag below it
        const char* typed;  // before the deletion
        const char* on;     // typed on, then Tab
        bool onAsShown;     // typed on as the rebuilt pane shows, before the alert
        bool undoDate;      // the event's date typed, stored, and taken back first
        const char* named;  // in the alert
    } cases[] = {
        {"an empty place, its residence deleted", "@I8@", "RESI", "PLAC", "Holloway, Vess", "land", false, false,
         "\u201CHolloway, Vess\u201D"},
        {"an occupation, the keys on typed as the pane is back", "@I5@", "OCCU", "OCCU", "Blacks", "mith", true, false,
         "\u201CBlacks\u201D"},
        {"a death's place after its date was taken back", "@I5@", "DEAT", "PLAC", "Hollo", "way", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = model.recordWithID(c.id);
        ASSERT_NE(record, nullptr);
        const std::string before = record->gedcomString();
        BrowserController* browser = openRecord(c.id);
        ASSERT_NE(browser, nullptr);
        test::TypedKeys keys;
        if (c.undoDate) {
            clickInto(lineField(*browser, c.line, "DATE"));
            keys.press(Qt::Key_A, Qt::ControlModifier);
            keys.type("3 MAR 1951");
            keys.press(Qt::Key_Tab);
            settle();
            ASSERT_NE(record->gedcomString().find("2 DATE 3 MAR 1951"), std::string::npos);
            document->undoManager()->undo();
            settle();
            ASSERT_EQ(record->gedcomString(), before);
        } else {
            QWidget* field = std::string(c.field) == c.line ? nullptr : lineField(*browser, c.line, c.field);
            clickInto(field ? field : recordField(*browser, c.field));
        }
        keys.press(Qt::Key_A, Qt::ControlModifier);
        keys.type(c.typed);
        std::vector<std::string> told;
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            alerts.push_back(box.text().toStdString());
            told.push_back(box.informativeText().toStdString());
            // Typed on before the alert could be read.
            if (!c.onAsShown) {
                keys.type(c.on);
                keys.press(Qt::Key_Tab);
            }
            keys.pause();
            keys.press(Qt::Key_Return);
        });
        // The keys come once the rebuilt pane has a field in focus, before
        // the window has told the user anything.
        QMetaObject::Connection typedOn;
        if (c.onAsShown)
            typedOn = QObject::connect(qApp, &QApplication::focusChanged, browser, [&](QWidget*, QWidget* now) {
                if (!now || !browser->isAncestorOf(now) || browser->needsReload()) return;
                QObject::disconnect(typedOn);
                QMetaObject::invokeMethod(
                    browser,
                    [&] {
                        keys.type(c.on);
                        keys.press(Qt::Key_Tab);
                    },
                    Qt::QueuedConnection);
            });
        const Ran ran = gdbus(documentPath + "/records/" + std::string(c.id).substr(1, 2),
                              "org.kinlore.KinloreII.Structures.DeleteAt",
                              {QString::number(lineAt(*record, c.line))});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        settle();
        if (c.undoDate && told.empty()) {
            // The typing went back into the line that stands for it.
            keys.type(c.on);
            keys.press(Qt::Key_Tab);
        }
        ASSERT_TRUE(test::processUntil([&] { return !c.named || !told.empty(); }));
        backAt(*browser);
        settle();
        QObject::disconnect(typedOn);
        test::cancelModalWaits();
        const std::string now = record->gedcomString();
        if (c.named) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told.front().find(c.named), std::string::npos) << told.front();
            EXPECT_EQ(now.find(std::string("1 ") + c.line), std::string::npos) << now;
            // Nothing typed went into another line: the record is what
            // the client made it, but for its change date.
            EXPECT_EQ(withoutChange(now, c.line), withoutChange(before, c.line));
        } else {
            for (const std::string& each : told)
                EXPECT_EQ(each.find("3 MAR 1951"), std::string::npos) << "a date taken back is back: " << each;
            EXPECT_EQ(now.find("3 MAR 1951"), std::string::npos) << now;
            EXPECT_NE(now.find("2 PLAC Holloway"), std::string::npos) << now;
        }
        alerts.clear();
        browser->close();
        settle();
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        settle();
        ASSERT_EQ(gedcomOf(c.id), before);
    }
}

// Tam's residence has a date and no place: the user types into the empty
// place while a client deletes the date above it. The residence stands, and
// so does its place field: the typing stays there, and Tab stores it into
// the residence, with nothing to tell.
TEST_F(TypingWhileABusClientSets, TypingIntoAnEmptyFieldStaysWhenTheLineAboveItIsDeleted) {
    auto tam = document->gedcomModel().recordWithID("@I8@");
    ASSERT_NE(tam, nullptr);
    const std::string before = tam->gedcomString();
    BrowserController* browser = openRecord("@I8@");
    ASSERT_NE(browser, nullptr);
    clickInto(lineField(*browser, "RESI", "PLAC"));
    test::TypedKeys keys;
    keys.type("Holloway, Vess");
    // The residence's own object, whose first line is the date.
    const std::string person = documentPath + "/records/I8";
    const Ran listed = gdbus(person, "org.kinlore.KinloreII.Object.Get", {"structures"});
    std::size_t found = 0;
    for (std::size_t i = 0; i <= lineAt(*tam, "RESI"); ++i) {
        found = listed.out.find("'/org/", found);
        ASSERT_NE(found, std::string::npos) << listed.out << listed.err;
        if (i < lineAt(*tam, "RESI")) ++found;
    }
    const std::string residence = listed.out.substr(found + 1, listed.out.find('\'', found + 1) - found - 1);
    const Ran ran = gdbus(residence, "org.kinlore.KinloreII.Structures.DeleteAt", {"0"});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    settle();
    keys.type("land");
    keys.press(Qt::Key_Tab);
    settle();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    const std::string now = tam->gedcomString();
    EXPECT_NE(now.find("1 RESI\n2 PLAC Holloway, Vessland\n1 DSCR Tall\n"), std::string::npos) << now;
    alerts.clear();
    browser->close();
    settle();
    while (document->undoManager()->canUndo()) document->undoManager()->undo();
    settle();
    ASSERT_EQ(tam->gedcomString(), before);
}

// Tam's birth date given a quick comment, and his source text in the index
// window's pane: a client deletes a line above it (his sex), deletes or sets
// a line below it (his death), deletes its own line or sets its value, or
// merges him into another person; before the user types, while they type,
// once they have stored it, and once they have stored it and taken it back
// with Undo. While the editor holds typing not stored, or is a comment's
// editor open at all, the client's change waits, and is made once the user
// stores it: the comment or text stored is all the user typed, the client
// hears that its change was made, and it stays made. Before a key in the
// source text the change is made at once and the keys go into the line the
// user was at, or into none when it went; what was taken back stays taken
// back.
TEST_F(TypingWhileABusClientSets, AClientsChangeWaitsWhileACommentOrSourceTextIsTyped) {
    realAlerts();
    auto& model = document->gedcomModel();
    auto tam = model.recordWithID("@I8@");
    ASSERT_NE(tam, nullptr);
    const std::string before = tam->gedcomString();
    enum class Editor { Comment, Source };
    enum class Moment { BeforeAKey, MidValue, Stored, StoredAndUndone };
    enum class Change { DeleteAbove, DeleteBelow, SetBelow, DeleteItsLine, SetItsValue, MergeTheRecord };
    struct Client {
        const char* name;
        Change change;
    } clients[] = {{"deletes his sex, a line above", Change::DeleteAbove},
                   {"deletes his death", Change::DeleteBelow},
                   {"sets his death date", Change::SetBelow},
                   {"deletes his birth", Change::DeleteItsLine},
                   {"sets his birth date", Change::SetItsValue},
                   {"merges him into another", Change::MergeTheRecord}};
    auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
    ASSERT_NE(index, nullptr);
    for (const Editor editor : {Editor::Comment, Editor::Source})
        for (const Moment moment : {Moment::BeforeAKey, Moment::MidValue, Moment::Stored, Moment::StoredAndUndone})
            for (const Client& client : clients) {
                SCOPED_TRACE(std::string(editor == Editor::Comment ? "a comment; " : "the source text; ") +
                             (moment == Moment::BeforeAKey ? "before a key; "
                              : moment == Moment::MidValue ? "mid-value; "
                              : moment == Moment::Stored   ? "once stored; "
                                                           : "stored and taken back with Undo; ") +
                             "a client " + client.name);
                tam = model.recordWithID("@I8@");
                ASSERT_NE(tam, nullptr);
                ASSERT_EQ(tam->gedcomString(), before);
                const QString first = editor == Editor::Comment ? "Seen in the par" : "12 MAR 18";
                const QString rest = editor == Editor::Comment ? "ish book" : "51";
                const std::string stored = editor == Editor::Comment ? "_MEMO Seen in the parish book" : "2 DATE 12 MAR 1851";
                QPointer<BrowserController> browser;
                GEDCOMTextView* pane = nullptr;
                test::TypedKeys keys;
                if (editor == Editor::Comment) {
                    browser = openRecord("@I8@");
                    ASSERT_NE(browser, nullptr);
                    QWidget* date = lineField(*browser, "BIRT", "DATE");
                    CustomCell* cell = nullptr;
                    for (const auto& each : browser->backgroundView().customCells())
                        if (auto* view = dynamic_cast<QtCellView*>(each->view()); view && view->widget() == date)
                            cell = each.get();
                    ASSERT_NE(cell, nullptr);
                    browser->openQuickComment(*cell);
                    settle();
                    ASSERT_NE(browser->memoEditor(), nullptr);
                } else {
                    index->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(index));
                    index->showSourceForRecord(tam, nullptr);
                    settle();
                    pane = index->sourcePane();
                    ASSERT_NE(pane, nullptr);
                    ASSERT_TRUE(pane->hasFocus());
                    // The birth's date, selected to be typed over.
                    const int at = pane->toPlainText().indexOf("2 DATE 1899");
                    ASSERT_GE(at, 0);
                    QTextCursor cursor = pane->textCursor();
                    cursor.setPosition(at + 7);
                    cursor.setPosition(at + 11, QTextCursor::KeepAnchor);
                    pane->setTextCursor(cursor);
                }
                // The user leaves the editor: Return stores a comment, a
                // click into the records list the source text.
                const auto leave = [&] {
                    if (editor == Editor::Comment) {
                        keys.press(Qt::Key_Return);
                    } else {
                        auto* table = index->findChild<QTableView*>();
                        ASSERT_NE(table, nullptr);
                        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
                    }
                    settle();
                };
                if (moment != Moment::BeforeAKey) keys.type(first);
                if (moment == Moment::Stored || moment == Moment::StoredAndUndone) {
                    keys.type(rest);
                    leave();
                    ASSERT_NE(tam->gedcomString().find(stored), std::string::npos) << tam->gedcomString();
                }
                if (moment == Moment::StoredAndUndone) {
                    document->undoManager()->undo();
                    settle();
                    ASSERT_EQ(tam->gedcomString(), before);
                }
                // Every alert is answered once read; the keys the user
                // types on before a key, not having seen the change yet,
                // come before they could read it.
                bool typedOver = false;
                std::function<void()> answerAlerts = [&] {
                    test::whenModal<QMessageBox>([&](QMessageBox& box) {
                        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
                        alerts.push_back(box.text().toStdString());
                        if (moment == Moment::BeforeAKey && !typedOver) {
                            typedOver = true;
                            keys.type(first + rest);
                            keys.press(Qt::Key_Return);
                        }
                        keys.pause();
                        answerAlerts();
                        keys.press(Qt::Key_Return);
                    });
                };
                answerAlerts();
                QProcess bus;
                const std::string person = "I8";
                switch (client.change) {
                case Change::DeleteAbove:
                    startClient(bus, person, "org.kinlore.KinloreII.Structures.DeleteAt",
                                {QString::number(lineAt(*tam, "SEX"))});
                    break;
                case Change::DeleteBelow:
                    startClient(bus, person, "org.kinlore.KinloreII.Structures.DeleteAt",
                                {QString::number(lineAt(*tam, "DEAT"))});
                    break;
                case Change::DeleteItsLine:
                    startClient(bus, person, "org.kinlore.KinloreII.Structures.DeleteAt",
                                {QString::number(lineAt(*tam, "BIRT"))});
                    break;
                case Change::SetBelow:
                    startClient(bus, person, "org.kinlore.KinloreII.Object.Set", {"deathDate", "<'2 FEB 1951'>"});
                    break;
                case Change::SetItsValue:
                    startClient(bus, person, "org.kinlore.KinloreII.Object.Set", {"birthDate", "<'4 APR 1898'>"});
                    break;
                case Change::MergeTheRecord:
                    startClient(bus, "I7", "org.kinlore.KinloreII.Object.Command",
                                {"handleMergeRecordsScriptCommand",
                                 QString::fromStdString("{'otherRecord': <objectpath '" + documentPath +
                                                        "/records/I8'>, 'forceit': <true>}")});
                    break;
                }
                // An open comment holds the change before its first key: closed
                // by it, the comment would take the keys typed next nowhere.
                const bool waits = moment == Moment::MidValue || (moment == Moment::BeforeAKey && editor == Editor::Comment);
                if (waits) {
                    // The change waits for what is being typed.
                    ASSERT_TRUE(test::processUntil([] { return MainThreadHold::heldForUserCount() == 1; }));
                    EXPECT_EQ(bus.state(), QProcess::Running);
                    EXPECT_EQ(tam->gedcomString().find(stored), std::string::npos) << "stored half-typed";
                    if (moment == Moment::BeforeAKey) keys.type(first);
                    keys.type(rest);
                    settle();
                    EXPECT_EQ(bus.state(), QProcess::Running);
                    leave();
                }
                const Ran ran = test::finished(bus);
                EXPECT_EQ(ran.exitCode, 0) << ran.err;
                settle();
                if (moment == Moment::BeforeAKey && !typedOver && !waits) {
                    // The user, who had not seen the change, types on.
                    if (browser) backAt(*browser);
                    keys.type(first + rest);
                    leave();
                }
                settle();
                if (browser) backAt(*browser);
                test::cancelModalWaits();
                auto survivor = model.recordWithID("@I7@");
                const std::string now = client.change == Change::MergeTheRecord
                                            ? (survivor ? survivor->gedcomString() : std::string())
                                            : tam->gedcomString();
                // The client's change stands.
                switch (client.change) {
                case Change::DeleteAbove: EXPECT_EQ(now.find("1 SEX"), std::string::npos) << now; break;
                case Change::DeleteBelow: EXPECT_EQ(now.find("1 DEAT"), std::string::npos) << now; break;
                case Change::DeleteItsLine: EXPECT_EQ(now.find("1 BIRT"), std::string::npos) << now; break;
                case Change::SetBelow: EXPECT_NE(now.find("2 DATE 2 FEB 1951"), std::string::npos) << now; break;
                case Change::SetItsValue: EXPECT_NE(now.find("2 DATE 4 APR 1898"), std::string::npos) << now; break;
                case Change::MergeTheRecord: EXPECT_EQ(model.recordWithID("@I8@"), nullptr); break;
                }
                // What the user typed is stored whole, unless the client's
                // change took the line it was in (or set the value typed
                // over), after it was stored or before a key.
                const bool lineTaken = client.change == Change::DeleteItsLine ||
                                       (editor == Editor::Source && client.change == Change::SetItsValue) ||
                                       client.change == Change::MergeTheRecord;
                const std::string typedWhole = (first + rest).toStdString();
                if (moment == Moment::StoredAndUndone) {
                    EXPECT_EQ(now.find(stored), std::string::npos) << "taken back, and back again: " << now;
                } else if (!lineTaken) {
                    EXPECT_NE(now.find(stored), std::string::npos) << now;
                } else if (moment == Moment::BeforeAKey && !waits) {
                    // Typed for a line that went: in no other line. The
                    // record's random identifier may end as the typing does.
                    EXPECT_EQ(now.find(typedWhole), std::string::npos) << now;
                    EXPECT_EQ(withoutChange(now, "_KLID").find(rest.toStdString() + "\n"), std::string::npos) << now;
                }
                EXPECT_EQ(now.find("12 MAR 18\n"), std::string::npos) << "stored half-typed: " << now;
                EXPECT_EQ(now.find("Seen in the par\n"), std::string::npos) << "stored half-typed: " << now;
                // Nothing typed landed in the change date.
                for (std::size_t at = now.find("3 TIME "); at != std::string::npos; at = now.find("3 TIME ", at + 1))
                    EXPECT_EQ(now.find('\n', at) - at, std::string("3 TIME 00:00:00").size()) << now;
                EXPECT_TRUE(alerts.empty()) << alerts.front();
                alerts.clear();
                if (browser) browser->close();
                settle();
                while (document->undoManager()->canUndo()) document->undoManager()->undo();
                settle();
                tam = model.recordWithID("@I8@");
                ASSERT_NE(tam, nullptr);
                ASSERT_EQ(tam->gedcomString(), before);
            }
}

}  // namespace
}  // namespace kl
