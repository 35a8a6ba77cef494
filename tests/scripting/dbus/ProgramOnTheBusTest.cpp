// The kinlore program itself on the session bus, with a Python client
// beside it: the client lives through the program's end and its next
// start, and a question it waits on when the program ends is an error for
// it, not an answer.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>

#include <csignal>
#include <fstream>
#include <string>

#include <unistd.h>

#include "AppOnTheBus.h"
#include "support/ProgramRun.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Kinlore II started in `home` on the test's own session bus, its log read.
class Program : public test::StartedProgram {
public:
    Program(const fs::path& home, const QStringList& arguments)
        : test::StartedProgram(KL_KINLORE, home, arguments, onTheTestsBus(), test::kGiveUpMilliseconds) {}

private:
    static QProcessEnvironment onTheTestsBus() {
        QProcessEnvironment environment;
        environment.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        return environment;
    }
};

// How many databases the program on the bus has open; -1 when none answers.
int openDatabases() {
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                       KinloreScriptingDBus::kApplicationInterface, "Documents"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    return static_cast<int>(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst()).size());
}

// A client started while one Kinlore II runs goes on after that one has
// ended and another has started: the application is the one that runs now,
// while a database found in the one that ended is that one's, never the
// new one's database under the same path.
TEST(ProgramOnTheBus, AClientThatOutlivesARestartReachesTheProgramThatRunsNow) {
    // Short: the single-instance socket's path must fit a socket address.
    const fs::path home = fs::temp_directory_path() / ("kl-restart-" + std::to_string(::getpid()));
    const fs::path other = home / "Other.ged";
    fs::create_directories(home);
    std::ofstream(other) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lind/\n0 TRLR\n";
    const QString sample = QString::fromStdString(
        (fs::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Radavizu/Brennow.gedpkg").string());

    QProcess client;
    {
        Program first(home, {sample});
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.logs("...done reading")) << first.log();
        ASSERT_TRUE(test::spinUntil([] { return openDatabases() == 1; }));
        client.setProcessChannelMode(QProcess::SeparateChannels);
        ASSERT_TRUE(test::startPython(client,
                                      "import sys, kinlore\n"
                                      "app = kinlore.application()\n"
                                      "doc = app.documents[0]\n"
                                      "print(len(doc.individuals), flush=True)\n"
                                      "sys.stdin.readline()\n"
                                      "print(len(app.documents[0].individuals), flush=True)\n"
                                      "try:\n"
                                      "    print(len(doc.individuals))\n"
                                      "except kinlore.KinloreError as error:\n"
                                      "    print(error.number, 'has ended' in str(error))\n"));
        std::string out;
        ASSERT_TRUE(test::spinUntil([&] {
            out += client.readAllStandardOutput().toStdString();
            return out.find('\n') != std::string::npos || client.state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(out, "41\n") << client.readAllStandardError().toStdString();
        EXPECT_EQ(first.endAtSignal(), "") << first.log();
    }
    {
        Program second(home, {QString::fromStdString(other.string())});
        ASSERT_TRUE(second.started());
        ASSERT_TRUE(second.logs("...done reading")) << second.log();
        ASSERT_TRUE(test::spinUntil([] { return openDatabases() == 1; }));
        client.write("go on\n");
        const test::Ran ran = test::finished(client);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(ran.out, "1\n-1728 True") << ran.err;
        // The database read from a GEDCOM file would be asked about at the
        // end: this one is killed instead.
    }
    fs::remove_all(home);
}

// The program ends (SIGTERM) while a client waits on its question: the
// client hears that the question was not answered, and the program ends
// well.
TEST(ProgramOnTheBus, AClientWaitingOnAQuestionWhenTheProgramEndsHearsItWasNotAnswered) {
    const fs::path home = fs::temp_directory_path() / ("kl-end-asking-" + std::to_string(::getpid()));
    Program kinlore(home, {});
    ASSERT_TRUE(kinlore.started());
    ASSERT_TRUE(kinlore.logs("Launching Kinlore II")) << kinlore.log();
    ASSERT_TRUE(test::spinUntil([] { return openDatabases() == 0; }));
    QProcess client;
    ASSERT_TRUE(test::startPython(client,
                                  "import kinlore\n"
                                  "app = kinlore.application()\n"
                                  "try:\n"
                                  "    print('answered', repr(app.command('scriptUserOptionScriptCommand',\n"
                                  "                                       message='Go on?', buttons=['Yes', 'No'])))\n"
                                  "except kinlore.KinloreError as error:\n"
                                  "    print(error.number, str(error).startswith('The question was not answered'))\n"));
    ASSERT_TRUE(kinlore.logs("A question waits for its answer")) << kinlore.log();
    EXPECT_EQ(kinlore.endAtSignal(), "") << kinlore.log();
    const test::Ran ran = test::finished(client);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "-1712 True") << ran.err;
    fs::remove_all(home);
}

}  // namespace
}  // namespace kl
