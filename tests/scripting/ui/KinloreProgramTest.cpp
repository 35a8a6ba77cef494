// The kinlore program itself, started as a desktop or a shell starts it, in
// a home of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "support/ProgramRun.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

// Its log into a pipe whose reader has gone (`kinlore 2>&1 | less` after
// less quit) does not end it: it lives past the launch's log lines. SIGTERM,
// SIGINT and SIGHUP each quit it as File > Quit does.
TEST(KinloreProgram, LivesWithItsLogIntoAClosedPipeAndQuitsAtEachEndSignal) {
    const std::filesystem::path root = test::scratchPath("kl-kinlore");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const std::filesystem::path home = root / std::to_string(signal);
        EXPECT_EQ(test::endAtSignalWithLogIntoClosedPipe(KL_KINLORE, {}, home, signal, 120000), "");
        // It had launched: its library is in the data folder.
        EXPECT_TRUE(std::filesystem::is_directory(home / "data/Kinlore II"));
    }
    std::filesystem::remove_all(root);
}

// Started with standard error closed (`kinlore 2>&-`, as a launcher may
// start it), it takes the descriptor on /dev/null, comes up and quits at
// SIGTERM.
TEST(KinloreProgram, StartedWithStandardErrorClosedComesUpAndQuits) {
    const std::filesystem::path home = test::scratchPath("kl-kinlore-closed");
    EXPECT_EQ(test::endAtSignalStartedWithStandardErrorClosed(KL_KINLORE, {}, home, 120000), "");
    std::filesystem::remove_all(home);
}

// Kinlore II started in `home`, its log read; on another DISPLAY when one
// is given.
class Started : public test::StartedProgram {
public:
    Started(const std::filesystem::path& home, const QStringList& arguments, const char* display = nullptr)
        : test::StartedProgram(KL_KINLORE, home, arguments, onDisplay(display)) {}

private:
    static QProcessEnvironment onDisplay(const char* display) {
        QProcessEnvironment environment;
        if (display) environment.insert("DISPLAY", display);
        return environment;
    }
};

// The royal tree of 3,010 people from the shared test data (KL_TESTDATA in
// the environment wins); "" when it is not there.
QString royal92() {
    const char* given = std::getenv("KL_TESTDATA");
    const std::filesystem::path file =
        std::filesystem::path(given && *given ? given : KL_TESTDATA) / "gedcom/gedcom-parse/compat-paf2.ged";
    return std::filesystem::exists(file) ? QString::fromStdString(file.string()) : QString();
}

// The sample database that ships with the program, only read.
const QString sample = QStringLiteral(KL_SOURCE_DIR "/resources/KinloreIIAppSupport/Radavizu/Brennow.gedpkg");

// SIGTERM while the file of its command line is read: the signal does not
// end it; the read goes on to its end and then the quit asks whether to
// save the database read from a GEDCOM file (no package holds it yet), the
// program still running with the question up.
TEST(KinloreProgram, ASignalWhileTheCommandLineFileIsReadWaitsForTheRead) {
    if (royal92().isEmpty()) GTEST_SKIP() << "no test data at " << KL_TESTDATA;
    const std::filesystem::path home = test::scratchPath("kl-kinlore-reading");
    {
        Started kinlore(home, {royal92()});
        ASSERT_TRUE(kinlore.started());
        ASSERT_TRUE(kinlore.logs("Start reading file compat-paf2.ged")) << kinlore.log();
        ::kill(static_cast<pid_t>(kinlore.process().processId()), SIGTERM);
        EXPECT_TRUE(kinlore.logs("...done reading")) << kinlore.log();
        EXPECT_EQ(kinlore.process().state(), QProcess::Running) << "it ended with status " << kinlore.process().exitCode();
    }
    std::filesystem::remove_all(home);
}

// Two displays of one user without a session bus share the runtime folder:
// a start on the other display runs a program of its own there and opens
// its file, while one on the same display hands its file over and ends.
TEST(KinloreProgram, WithoutASessionBusAStartOnAnotherDisplayRunsItsOwnProgram) {
    // Short: the sockets' paths must fit a socket address.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kl-displays-" + std::to_string(::getpid()));
    const auto sockets = [&home] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home / "run"))
            if (entry.path().filename().string().starts_with("kinlore-ii")) ++count;
        return count;
    };
    {
        Started first(home, {}, ":91");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.logs("Launching Kinlore II")) << first.log();
        ASSERT_EQ(sockets(), 1);

        Started other(home, {sample}, ":92");
        ASSERT_TRUE(other.started());
        EXPECT_TRUE(other.logs("Start reading file")) << other.log();
        EXPECT_EQ(other.process().state(), QProcess::Running);
        EXPECT_EQ(sockets(), 2) << "the other display's program listens for its own later starts";

        Started same(home, {sample}, ":91");
        ASSERT_TRUE(same.started());
        ASSERT_TRUE(same.process().waitForFinished(120000));
        EXPECT_EQ(same.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(same.process().exitCode(), 0);
        EXPECT_TRUE(first.logs("Start reading file")) << "handed to the program on its display";

        EXPECT_EQ(first.endAtSignal(), "") << first.log();
        EXPECT_EQ(other.endAtSignal(), "") << other.log();
    }
    std::filesystem::remove_all(home);
}

// One display goes by several names: a second start with ":N.0" or
// "unix:N" while the program runs on ":N" hands its file to that program
// and ends, as one with ":N" does.
TEST(KinloreProgram, AStartOnAnotherNameOfTheSameDisplayHandsItsFileOver) {
    // Short: the socket's path must fit a socket address.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kl-display-names-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    {
        Started first(home, {}, ":93");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.logs("Launching Kinlore II")) << first.log();
        for (const char* display : {":93.0", "unix:93", "unix:93.0"}) {
            SCOPED_TRACE(display);
            const std::string name = std::string("At ") + display + ".ged";
            const std::filesystem::path file = home / name;
            std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lind/\n0 TRLR\n";
            Started second(home, {QString::fromStdString(file.string())}, display);
            ASSERT_TRUE(second.started());
            ASSERT_TRUE(second.process().waitForFinished(120000)) << "it runs a program of its own";
            EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second.process().exitCode(), 0);
            EXPECT_TRUE(first.logs("Start reading file " + name)) << first.log();
        }
        // The databases read from GEDCOM files would be asked about at the
        // end: the program is killed instead.
    }
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace kl
