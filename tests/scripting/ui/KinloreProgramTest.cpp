// The kinlore program itself, started as a desktop or a shell starts it, in
// a home of its own.
#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <cstring>
#include <string>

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
        test::ClosedPipe log;
        ASSERT_TRUE(log.valid());
        QProcess program;
        program.setProcessEnvironment(test::programEnvironment(home));
        log.becomeStandardErrorOf(program);
        ASSERT_TRUE(test::startWithEndSignalsBlocked(program, KL_KINLORE, {})) << program.errorString().toStdString();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        // It had launched: its library is in the data folder.
        EXPECT_TRUE(std::filesystem::is_directory(home / "data/Kinlore II"));
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kl
