// Save and Run of a workspace Python script when Kinlore II is not running:
// the bus starts Kinlore II from the service file the programs install,
// and the script runs there.
#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/ui/BusActivation.h"
#include "app/ui/UiTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/ScriptEditingDocument.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "foundation/UserDefaults.h"

namespace kl {

// Where the script run in Kinlore II reports, over the bus the test and
// Kinlore II share: its call is the answer the test waits for.
class RunReport : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kinlore.Test.RunReport")
public:
    QStringList told;
public slots:
    void Ran(const QString& where) { told << where; }
};

namespace {

namespace fs = std::filesystem;

constexpr const char* kKinlore = "org.kinlore.KinloreII";
using test::kGiveUpMilliseconds;
using test::spinUntil;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveAndRunStartsKinlore : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        // The bus looks for service files in its own data folder, which the
        // test registration gives it (the test's own data folder is another).
        services_ = KL_BUS_SERVICES;
        UserDefaults::configureStandard("Kinlore Editor", scratch("config"));
        ScriptWorkspace::Prompts workspace;
        // The script has its file: nothing asks where to save it.
        workspace.savePath = [](const QString&, const QStringList&, const QString&) { return std::optional<fs::path>(); };
        workspace.alert = [this](const QString& message, const QString& information) {
            alerts_.push_back(message + " / " + information);
        };
        controller_.setWorkspacePrompts(workspace);
    }
    void TearDown() override {
        QDBusConnection::sessionBus().unregisterObject("/RunReport");
        // The Kinlore II the bus started goes again. It writes into the
        // test's home as it ends, after it has left the bus: the test's
        // folder goes once the process has ended.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (bus && bus->isServiceRegistered(kKinlore).value()) {
            const auto pid = bus->servicePid(kKinlore);
            const int ended =
                pid.isValid() && pid.value() > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid.value(), 0)) : -1;
            if (ended >= 0) {
                ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
                EXPECT_TRUE(spinUntil([ended] {
                    pollfd end{ended, POLLIN, 0};
                    return ::poll(&end, 1, 0) > 0;
                })) << "Kinlore II did not end";
                ::close(ended);
            }
        }
        controller_.closeAllDocuments();
        QApplication::processEvents();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        EditorTest::TearDown();
    }

    // What a program the bus starts sees: a home of the test's own, the
    // offscreen platform and this bus.
    void setActivationEnvironment() {
        const fs::path home = scratch("home");
        fs::create_directories(home / "run");
        ::chmod((home / "run").c_str(), 0700);
        const QMap<QString, QString> variables{
            {"HOME", QString::fromStdString(home.string())},
            {"XDG_DATA_HOME", QString::fromStdString((home / "data").string())},
            {"XDG_CONFIG_HOME", QString::fromStdString((home / "config").string())},
            {"XDG_CACHE_HOME", QString::fromStdString((home / "cache").string())},
            {"XDG_RUNTIME_DIR", QString::fromStdString((home / "run").string())},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")},
        };
        QDBusArgument map;
        map.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        for (auto it = variables.begin(); it != variables.end(); ++it) {
            map.beginMapEntry();
            map << it.key() << it.value();
            map.endMapEntry();
        }
        map.endMap();
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "UpdateActivationEnvironment");
        call << QVariant::fromValue(map);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    KXDocController controller_;
    fs::path services_;
    std::vector<QString> alerts_;
};

TEST_F(SaveAndRunStartsKinlore, AWorkspacePythonScriptStartsKinloreAndRuns) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_FALSE(bus->isServiceRegistered(kKinlore).value()) << "Kinlore II is not running";
    ASSERT_EQ(BusActivation::installServiceFiles(services_, KL_PROGRAMS_DIR), 3);
    EXPECT_NE(readFile(services_ / "org.kinlore.KinloreII.service").find("Name=org.kinlore.KinloreII\n"),
              std::string::npos);
    setActivationEnvironment();
    // The bus reads its service folders again when told to, or when it
    // notices the change; it then offers the name.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReloadConfig"));
    ASSERT_TRUE(spinUntil([bus] { return bus->activatableServiceNames().value().contains(kKinlore); }));

    RunReport report;
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject("/RunReport", &report, QDBusConnection::ExportAllSlots));
    const fs::path script = scratch("Mark.py");
    std::ofstream(script) << "import dbus\n"
                          << "dbus.SessionBus().call_blocking('"
                          << QDBusConnection::sessionBus().baseService().toStdString()
                          << "', '/RunReport', 'org.kinlore.Test.RunReport', 'Ran', 's', ['ran in Kinlore II'])\n";
    ASSERT_NE(controller_.openDocument(script), nullptr);
    QApplication::processEvents();
    FormatWindow* window = controller_.windowForDocument(*controller_.theScriptEditor());
    ASSERT_NE(window, nullptr);
    QAction* saveAndRun = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->text().remove('&') == "File") {
            emit top->menu()->aboutToShow();
            for (QAction* action : top->menu()->actions())
                if (action->text() == "Save and Run") saveAndRun = action;
        }
    ASSERT_NE(saveAndRun, nullptr);
    ASSERT_TRUE(saveAndRun->isEnabled());
    saveAndRun->trigger();

    ASSERT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !report.told.isEmpty() || !alerts_.empty(); }))
        << "the script never ran";
    ASSERT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    EXPECT_EQ(report.told, QStringList{"ran in Kinlore II"});
    EXPECT_TRUE(bus->isServiceRegistered(kKinlore).value());
}

// The Exec line survives a folder name with a space and a quote.
TEST(BusActivation, ServiceFilesQuoteTheProgramsPath) {
    EXPECT_EQ(BusActivation::serviceFileText("org.kinlore.Tempolin", "/opt/my \"apps\"/tempolin").toStdString(),
              "[D-BUS Service]\nName=org.kinlore.Tempolin\nExec=\"/opt/my \\\"apps\\\"/tempolin\"\n");
}

}  // namespace
}  // namespace kl

#include "SaveAndRunStartsKinloreTest.moc"
