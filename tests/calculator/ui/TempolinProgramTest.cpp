// The tempolin program itself, started as a desktop or a shell starts it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "app/ui/UiTestSupport.h"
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
        EXPECT_EQ(test::endAtSignalWithLogIntoClosedPipe(KL_TEMPOLIN, {}, root / std::to_string(signal), signal, test::kGiveUpMilliseconds), "");
    }
    std::filesystem::remove_all(root);
}

// Started with standard error closed (`tempolin 2>&-`), it takes the
// descriptor on /dev/null, comes up and quits at SIGTERM.
TEST(TempolinProgram, StartedWithStandardErrorClosedComesUpAndQuits) {
    const std::filesystem::path home = test::scratchPath("kl-tempolin-closed");
    EXPECT_EQ(test::endAtSignalStartedWithStandardErrorClosed(KL_TEMPOLIN, {}, home, test::kGiveUpMilliseconds), "");
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace kl
