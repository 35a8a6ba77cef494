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

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "app/ui/BusActivation.h"
#include "app/ui/UiTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/ScriptEditingDocument.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "foundation/UserDefaults.h"

namespace kl {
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
        // The Kinlore II the bus started goes again.
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (bus && bus->isServiceRegistered(kKinlore).value()) {
            const auto pid = bus->servicePid(kKinlore);
            if (pid.isValid() && pid.value() > 0) ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
            spinUntil([bus] { return !bus->isServiceRegistered(kKinlore).value(); });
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

    const fs::path marker = scratch("ran.txt");
    const fs::path script = scratch("Mark.py");
    std::ofstream(script) << "open(" << marker << ", 'w').write('ran in Kinlore II')\n";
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
    ASSERT_TRUE(spinUntil([&] { return fs::exists(marker) && readFile(marker) == "ran in Kinlore II"; }));
    EXPECT_TRUE(bus->isServiceRegistered(kKinlore).value());
}

// The Exec line survives a folder name with a space and a quote.
TEST(BusActivation, ServiceFilesQuoteTheProgramsPath) {
    EXPECT_EQ(BusActivation::serviceFileText("org.kinlore.Tempolin", "/opt/my \"apps\"/tempolin").toStdString(),
              "[D-BUS Service]\nName=org.kinlore.Tempolin\nExec=\"/opt/my \\\"apps\\\"/tempolin\"\n");
}

}  // namespace
}  // namespace kl
