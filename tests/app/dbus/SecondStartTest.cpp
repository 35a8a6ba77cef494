// A second start of Kinlore II hands its files to the program already
// running in the same session and ends; a start in another session of the
// same user (another session bus, the same runtime folder) runs a program
// of its own and opens its file there.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "app/ui/UiTestSupport.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "org.kinlore.KinloreII";

class SecondStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(home_.isValid());
        root_ = home_.path().toStdString();
        fs::create_directories(root_ / "run");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    void TearDown() override {
        for (QProcess* process : {&first_, &other_, &second_})
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(test::kGiveUpMilliseconds)) process->kill();
            }
        if (otherBus_.state() != QProcess::NotRunning) {
            QDBusConnection::disconnectFromBus("other-session");
            otherBus_.terminate();
            otherBus_.waitForFinished();
        }
    }

    // A session bus of its own, as another login of the same user has.
    QString startOtherBus() {
        otherBus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!otherBus_.waitForStarted()) return {};
        test::spinUntil([&] { return otherBus_.canReadLine() || otherBus_.state() == QProcess::NotRunning; });
        return QString::fromUtf8(otherBus_.readLine()).trimmed();
    }
    // What Kinlore II sees in a session: the user's home and runtime folder
    // (one for both sessions), the offscreen platform and the session's bus.
    QProcessEnvironment session(const QString& busAddress) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(root_.string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "data").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "config").string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString((root_ / "cache").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((root_ / "run").string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        return environment;
    }
    void start(QProcess& process, const QString& busAddress, const QStringList& files) {
        process.setProcessEnvironment(session(busAddress));
        process.start(KL_KINLORE, files);
        ASSERT_TRUE(process.waitForStarted());
    }
    // A copy of the sample database, for a start to open.
    QString sample(const std::string& name) const {
        const fs::path copy = root_ / name / "Brennow.gedpkg";
        fs::create_directories(copy.parent_path());
        fs::copy(fs::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Radavizu/Brennow.gedpkg", copy,
                 fs::copy_options::recursive);
        return QString::fromStdString(copy.string());
    }
    // The databases the program on the bus has open.
    static int documentsOn(QDBusConnection bus) {
        const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
            kService, "/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application", "Documents"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
        return static_cast<int>(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst()).size());
    }
    static bool servedOn(QDBusConnection bus) {
        return bus.interface() && bus.interface()->isServiceRegistered(kService).value();
    }

    QTemporaryDir home_;
    fs::path root_;
    QProcess first_, other_, second_, otherBus_;
};

TEST_F(SecondStart, HandsOffWithinItsSessionAndRunsItsOwnProgramInAnother) {
    const QString thisBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection here = QDBusConnection::sessionBus();
    start(first_, thisBus, {});
    ASSERT_TRUE(test::spinUntil([&] { return servedOn(here) || first_.state() == QProcess::NotRunning; }));
    ASSERT_EQ(first_.state(), QProcess::Running) << first_.readAllStandardError().toStdString();
    EXPECT_EQ(documentsOn(here), 0);

    // Another session: its own program opens the file there.
    const QString otherAddress = startOtherBus();
    ASSERT_FALSE(otherAddress.isEmpty()) << otherBus_.readAllStandardError().toStdString();
    QDBusConnection there = QDBusConnection::connectToBus(otherAddress, "other-session");
    ASSERT_TRUE(there.isConnected()) << there.lastError().message().toStdString();
    start(other_, otherAddress, {sample("other")});
    ASSERT_TRUE(test::spinUntil([&] { return documentsOn(there) == 1 || other_.state() == QProcess::NotRunning; }));
    EXPECT_EQ(other_.state(), QProcess::Running) << "the start in the other session handed its file over and ended";
    EXPECT_EQ(documentsOn(there), 1);
    EXPECT_EQ(documentsOn(here), 0) << "the file went to the program of the other session";

    // The same session: the file goes to the program already running.
    start(second_, thisBus, {sample("same")});
    ASSERT_TRUE(test::spinUntil([&] { return second_.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second_.exitCode(), 0) << second_.readAllStandardError().toStdString();
    EXPECT_TRUE(test::spinUntil([&] { return documentsOn(here) == 1; }));
}

}  // namespace
}  // namespace kl
