// Records > Send Date to Tempolin against a fake Tempolin on the session
// bus: the date of the selected record, a date cell's text in capitals,
// and nothing sent for a record without dates; in a record window the date
// selected in a field, else the field's whole date, else the record's
// first; a Tempolin that is slow to come up is started once and waited for
// while the window goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTableView>
#include <QVariantMap>

#include <filesystem>
#include <fstream>

#include "browser/ui/ValueFieldSupport.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "app/ui/DocumentMenus.h"
#include "app/ui/TempolinClient.h"
#include "index/IndexController.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/RecordsTableModel.h"
#include "model/GEDCOMRecord.h"

namespace kl {

// Answers Tempolin's bus name and keeps the dates entered.
class FakeTempolin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kinlore.Tempolin.Calculator")
public:
    QStringList dates;
    int started = 0;
public slots:
    void EnterDateText(const QVariantMap& arguments) { dates << arguments.value("DateTxt").toString(); }
    // What the test's stand-in for the program says as it starts.
    void Started() { ++started; }
};

namespace {

namespace fs = std::filesystem;

class SendDateToTempolin : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(bus.registerObject("/org/kinlore/Tempolin", &peer, QDBusConnection::ExportAllSlots));
        styles = std::make_shared<IndexStyleLibrary>(*defaults);
        doc = std::make_unique<GEDCOMDocument>();
        doc->undo().disableUndoRegistration();
        doc->gedcomModel().setInputGed(
            "0 HEAD\n1 CHAR UTF-8\n"
            "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 BIRT\n2 DATE 1 MAR 1820\n"
            "0 @I2@ INDI\n1 NAME Anton /Roth/\n1 SEX M\n"
            "0 TRLR\n");
        doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc->undo().enableUndoRegistration();
        window = std::make_unique<IndexWindow>(*doc, styles, *defaults);
        window->show();
        settle();
    }
    void TearDown() override {
        DocumentMenus::setTempolinProgram(TempolinClient::defaultProgram(), 10000);
        QDBusConnection::sessionBus().unregisterService("org.kinlore.Tempolin");
        QDBusConnection::sessionBus().unregisterObject("/org/kinlore/Tempolin");
        window.reset();
        doc.reset();
        AppHome::TearDown();
    }
    // The fake comes onto the bus as Tempolin.
    static bool serve() { return QDBusConnection::sessionBus().registerService("org.kinlore.Tempolin"); }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Serves the bus until the fake has this many dates; the limit only
    // guards against a hang.
    bool received(int count) {
        return test::spinUntil([&] { return peer.dates.size() >= count; }, 120000);
    }
    void select(const char* id) {
        const auto listed = window->controller().listedRecords();
        for (std::size_t row = 0; row < listed.size(); ++row)
            if (listed[row]->grecordID() == id)
                window->recordsTable()->selectRow(static_cast<int>(row));
        settle();
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    FakeTempolin peer;
    std::shared_ptr<IndexStyleLibrary> styles;
    std::unique_ptr<GEDCOMDocument> doc;
    std::unique_ptr<IndexWindow> window;
};

TEST_F(SendDateToTempolin, TheSelectedRecordsDateOrTheCellsTextGoesOverTheBus) {
    ASSERT_TRUE(serve());
    QAction* send = window->documentMenus()->tempolinAction();
    ASSERT_NE(send, nullptr);
    select("@I1@");
    send->trigger();
    ASSERT_TRUE(received(1));
    EXPECT_EQ(peer.dates, QStringList{"1 MAR 1820"});

    window->documentMenus()->commands().openTempolin(std::string("abt 5 mar 1850"));
    ASSERT_TRUE(received(2));
    EXPECT_EQ(peer.dates, (QStringList{"1 MAR 1820", "ABT 5 MAR 1850"}));

    // No date to send: Tempolin is only there, nothing entered. The bus
    // keeps one sender's calls in order, so once the next date is in, any
    // date of the first send would have come before it.
    select("@I2@");
    send->trigger();
    window->documentMenus()->commands().openTempolin(std::string("1 jan 1900"));
    ASSERT_TRUE(received(3));
    EXPECT_EQ(peer.dates, (QStringList{"1 MAR 1820", "ABT 5 MAR 1850", "1 JAN 1900"}));
}

// The program started stands in for a slow Tempolin: it only tells the
// test over the bus that it ran, and the test brings the fake onto the bus
// as Tempolin once it has. Both dates
// handed over meanwhile wait for that one Tempolin.
TEST_F(SendDateToTempolin, ASlowTempolinIsStartedOnceWhileTheWindowGoesOn) {
    const fs::path program = root() / "tempolin";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nexec dbus-send --session --type=method_call --dest="
               << QDBusConnection::sessionBus().baseService().toStdString()
               << " /org/kinlore/Tempolin org.kinlore.Tempolin.Calculator.Started\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    // The limit only guards against a Tempolin that never comes.
    DocumentMenus::setTempolinProgram(QString::fromStdString(program.string()), 600000);
    QAction* send = window->documentMenus()->tempolinAction();
    ASSERT_NE(send, nullptr);
    select("@I1@");
    send->trigger();
    window->documentMenus()->commands().openTempolin(std::string("abt 5 mar 1850"));
    // The window answers while Tempolin comes up: events are served here.
    ASSERT_TRUE(test::spinUntil([&] { return peer.started > 0; }, 120000));
    EXPECT_TRUE(peer.dates.isEmpty());
    ASSERT_TRUE(serve());
    ASSERT_TRUE(received(2));
    EXPECT_EQ(peer.dates, (QStringList{"1 MAR 1820", "ABT 5 MAR 1850"}));
    EXPECT_EQ(peer.started, 1) << "started once";
}

// A person's and a family's record windows, each date field's text
// selected as the user selects it (Ctrl+A, or a part of it), or the caret
// alone in a field, or no field focused, then Records > Send Date to
// Tempolin.
class SendSelectedDateToTempolin : public ValueFields {
protected:
    void SetUp() override {
        ValueFields::SetUp();
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(bus.registerObject("/org/kinlore/Tempolin", &peer, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.kinlore.Tempolin"));
    }
    void TearDown() override {
        QDBusConnection::sessionBus().unregisterService("org.kinlore.Tempolin");
        QDBusConnection::sessionBus().unregisterObject("/org/kinlore/Tempolin");
        ValueFields::TearDown();
    }
    // Sends from the window's Records menu; the date Tempolin is given.
    QString send(BrowserController& browser) {
        const int before = static_cast<int>(peer.dates.size());
        QAction* item = browser.documentMenus()->tempolinAction();
        if (!item) return "no menu item";
        emit browser.recordsMenu()->aboutToShow();
        item->trigger();
        if (!test::spinUntil([&] { return peer.dates.size() > before; }, 120000)) return "nothing sent";
        return peer.dates.back();
    }
    FakeTempolin peer;
};

TEST_F(SendSelectedDateToTempolin, TheDateSelectedInAFieldElseTheFieldsDateElseTheFirstDate) {
    constexpr const char* kFamily =
        "0 HEAD\n1 CHAR UTF-8\n"
        "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 BIRT\n2 DATE 11 FEB 1762\n1 DEAT\n2 DATE BET 1790 AND 1795\n"
        "1 BURI\n2 DATE ABT 1796\n1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME Cal /Arnsby/\n1 SEX M\n1 FAMS @F1@\n"
        "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 DATE 3 JUN 1785\n0 TRLR\n";
    struct Case {
        const char* record;
        const char* event;  // the field's event; none: no field focused
        enum { All, Part, Caret } selection;
        const char* sent;
    } const cases[] = {
        {"@I1@", "DEAT", Case::All, "BET 1790 AND 1795"},
        {"@I1@", "BURI", Case::All, "ABT 1796"},
        {"@I1@", "BIRT", Case::Part, "1762"},
        {"@I1@", "DEAT", Case::Caret, "BET 1790 AND 1795"},
        {"@I1@", nullptr, Case::Caret, "11 FEB 1762"},
        {"@F1@", "MARR", Case::All, "3 JUN 1785"},
        {"@F1@", nullptr, Case::Caret, "3 JUN 1785"},
    };
    IndexWindow* window = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + (c.event ? c.event : "-") + " " + std::to_string(c.selection));
        BrowserController* browser = openOnly(window, kFamily, "dates.ged", c.record);
        ASSERT_NE(browser, nullptr);
        if (c.event) {
            QLineEdit* date = dateField(*browser, c.event);
            ASSERT_NE(date, nullptr);
            date->setFocus();
            QTest::mouseClick(date, Qt::LeftButton);
            if (c.selection == Case::All) QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
            if (c.selection == Case::Part) {
                QTest::keyClick(date, Qt::Key_End);
                for (int i = 0; i < 4; ++i) QTest::keyClick(date, Qt::Key_Left, Qt::ShiftModifier);
            }
            if (c.selection == Case::Caret) QTest::keyClick(date, Qt::Key_End);
            ASSERT_EQ(browser->focusWidget(), date);
        } else if (QWidget* focused = browser->focusWidget()) {
            focused->clearFocus();
        }
        EXPECT_EQ(send(*browser).toStdString(), c.sent);
    }
    // A text selected that is no date: the record's first date.
    BrowserController* browser = openOnly(window, kFamily, "dates.ged", "@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* name = field(*browser, "NAME", 1);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    EXPECT_EQ(send(*browser).toStdString(), "11 FEB 1762");
}

}  // namespace
}  // namespace kl

#include "SendDateToTempolinTest.moc"
