// The kinlore program itself, started as a desktop or a shell starts it, in
// a home of its own.
#include <gtest/gtest.h>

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
        EXPECT_EQ(test::endAtSignalWithLogIntoClosedPipe(KL_KINLORE, {}, home, signal, 120000), "");
        // It had launched: its library is in the data folder.
        EXPECT_TRUE(std::filesystem::is_directory(home / "data/Kinlore II"));
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kl
