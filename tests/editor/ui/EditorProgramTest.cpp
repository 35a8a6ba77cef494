// The kinlore-editor program itself, started as a user starts it: on the
// command line with a package, or with no file at all, on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstring>
#include <string>

#include "../EditorTestSupport.h"
#include "app/ui/UiTestSupport.h"
#include "app/ui/WindowCascade.h"
#include "foundation/UserDefaults.h"
#include "support/ProgramRun.h"

namespace kl {
namespace {

class EditorProgramTest : public test::EditorTest {};

TEST_F(EditorProgramTest, OpensAPackageAndQuitsCleanlyWhenTheSessionEnds) {
    const test::fs::path package = scratch("Sample Format.kfrmt");
    test::fs::copy(test::shippedDefaultFormat(), package, test::fs::copy_options::recursive);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch("config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(scratch("data").string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    // The program starts with SIGTERM blocked, so the one sent below waits
    // for its handler however early it comes.
    sigset_t term, saved;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &saved);
    program.start(KL_KINLORE_EDITOR, {QString::fromStdString(package.string())});
    const bool started = program.waitForStarted(10000);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_TRUE(started) << program.errorString().toStdString();

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::kGiveUpMilliseconds)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    // The window was shown (its frame is remembered) and the defaults were
    // written on the way out, in the program's own domain.
    UserDefaults stored("Kinlore Editor", scratch("config") / "Kinlore II");
    EXPECT_TRUE(stored.stringForKey(WindowCascade::defaultsKey("GEDCOMEditorWindow")).has_value());
}

// Started with standard error closed (`kinlore-editor 2>&-`), it takes the
// descriptor on /dev/null, comes up and quits at SIGTERM.
TEST_F(EditorProgramTest, StartedWithStandardErrorClosedComesUpAndQuits) {
    EXPECT_EQ(test::endAtSignalStartedWithStandardErrorClosed(KL_KINLORE_EDITOR, {}, scratch("home"), test::kGiveUpMilliseconds), "");
}

TEST_F(EditorProgramTest, LaunchedWithNoFileItKeepsRunningWithNoDocument) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch("config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(scratch("data").string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setReadChannel(QProcess::StandardError);
    sigset_t term, saved;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &saved);
    program.start(KL_KINLORE_EDITOR, {});
    const bool started = program.waitForStarted(10000);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ASSERT_TRUE(started) << program.errorString().toStdString();

    // The line comes from inside the event loop: the program is up and
    // waits with no document (before, it showed an Open panel and ended on
    // Cancel).
    QByteArray told;
    while (!told.contains("Kinlore Editor is running with no document open") && program.waitForReadyRead(test::kGiveUpMilliseconds))
        told += program.readAll();
    ASSERT_TRUE(told.contains("Kinlore Editor is running with no document open")) << told.toStdString();
    EXPECT_TRUE(told.contains("Launching Kinlore Editor"));
    EXPECT_EQ(program.state(), QProcess::Running);

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(test::kGiveUpMilliseconds)) << "the program did not end";
    told += program.readAll();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << told.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << told.toStdString();
    EXPECT_TRUE(told.contains("Kinlore Editor will terminate"));
    // Its start window was shown: its frame is remembered.
    UserDefaults stored("Kinlore Editor", scratch("config") / "Kinlore II");
    EXPECT_TRUE(stored.stringForKey(WindowCascade::defaultsKey("KXStartWindow")).has_value());
}

// Its log into a pipe whose reader has gone (`kinlore-editor 2>&1 | less`
// after less quit) does not end it: it lives past the launch's log line
// and the one on its way out. SIGTERM, SIGINT and SIGHUP each quit it as
// File > Quit does.
TEST_F(EditorProgramTest, LivesWithItsLogIntoAClosedPipeAndQuitsAtEachEndSignal) {
    const test::fs::path package = scratch("Sample Format.kfrmt");
    test::fs::copy(test::shippedDefaultFormat(), package, test::fs::copy_options::recursive);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const test::fs::path home = scratch("home-" + std::to_string(signal));
        EXPECT_EQ(test::endAtSignalWithLogIntoClosedPipe(KL_KINLORE_EDITOR, {QString::fromStdString(package.string())}, home,
                                                         signal, test::kGiveUpMilliseconds),
                  "");
        // It had shown the package's window, and wrote its defaults on the
        // way out.
        UserDefaults stored("Kinlore Editor", home / "config" / "Kinlore II");
        EXPECT_TRUE(stored.stringForKey(WindowCascade::defaultsKey("GEDCOMEditorWindow")).has_value());
    }
}

}  // namespace
}  // namespace kl
