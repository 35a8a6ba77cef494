// The tempolin program itself, started as a desktop or a shell starts it.
#include <gtest/gtest.h>

#include <QProcess>

#include <csignal>
#include <cstring>
#include <string>

#include "support/ProgramRun.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

// Its log into a pipe whose reader has gone does not end it: with no
// session bus it logs that it is not offered there, and lives on. SIGTERM,
// SIGINT and SIGHUP each quit it as Quit Tempolin does.
TEST(TempolinProgram, LivesWithItsLogIntoAClosedPipeAndQuitsAtEachEndSignal) {
    const std::filesystem::path root = test::scratchPath("kl-tempolin");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        test::ClosedPipe log;
        ASSERT_TRUE(log.valid());
        QProcess program;
        program.setProcessEnvironment(test::programEnvironment(root / std::to_string(signal)));
        log.becomeStandardErrorOf(program);
        ASSERT_TRUE(test::startWithEndSignalsBlocked(program, KL_TEMPOLIN, {})) << program.errorString().toStdString();
        ::kill(static_cast<pid_t>(program.processId()), signal);
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kl
