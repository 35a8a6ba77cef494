// Records > Send Date to Tempolin against a fake Tempolin on the session
// bus: the date of the selected record, a date cell's text in capitals,
// and nothing sent for a record without dates; a Tempolin that is slow to
// come up is started once and waited for while the window goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTableView>
#include <QVariantMap>

#include <filesystem>
#include <fstream>
#include <iterator>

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
public slots:
    void EnterDateText(const QVariantMap& arguments) { dates << arguments.value("DateTxt").toString(); }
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

// The program started stands in for a slow Tempolin: it only notes that it
// ran, and the test brings the fake onto the bus once it has. Both dates
// handed over meanwhile wait for that one Tempolin.
TEST_F(SendDateToTempolin, ASlowTempolinIsStartedOnceWhileTheWindowGoesOn) {
    const fs::path starts = root() / "starts";
    const fs::path program = root() / "tempolin";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\necho started >> '" << starts.string() << "'\n";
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
    ASSERT_TRUE(test::spinUntil([&] { return fs::exists(starts); }, 120000));
    EXPECT_TRUE(peer.dates.isEmpty());
    ASSERT_TRUE(serve());
    ASSERT_TRUE(received(2));
    EXPECT_EQ(peer.dates, (QStringList{"1 MAR 1820", "ABT 5 MAR 1850"}));
    std::ifstream noted(starts);
    const std::string all((std::istreambuf_iterator<char>(noted)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "started\n") << "started once";
}

}  // namespace
}  // namespace kl

#include "SendDateToTempolinTest.moc"
