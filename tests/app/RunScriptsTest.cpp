// `make run` and its sisters start a program where no session bus is there
// (a console, ssh, KL_XVFB=1) on a private bus of its own, so that Kinlore
// Editor, Python scripts and the programs it starts reach it; a bus that
// is there is joined.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kl {
namespace {

namespace fs = std::filesystem;

class RunScripts : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("kl-run-scripts-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "runtime");
        // The program stands in for the built one: it tells which bus it
        // was started on.
        program_ = root_ / "program";
        std::ofstream(program_) << "#!/bin/sh\necho \"bus=${DBUS_SESSION_BUS_ADDRESS:-none}\" > '"
                                << (root_ / "seen").string() << "'\n";
        ::chmod(program_.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The script run as `make` runs it, in a clean environment with a
    // display; the bus its program saw.
    std::string busSeen(const char* script, const std::string& bus) {
        fs::remove(root_ / "seen");
        std::ostringstream command;
        command << "env -i PATH=/usr/bin:/bin HOME='" << root_.string() << "' XDG_RUNTIME_DIR='"
                << (root_ / "runtime").string() << "' DISPLAY=:99";
        if (!bus.empty()) command << " DBUS_SESSION_BUS_ADDRESS='" << bus << "'";
        command << " bash '" << (fs::path(KL_SOURCE_DIR) / "scripts" / script).string() << "' '" << program_.string()
                << "' x > /dev/null 2>&1";
        if (std::system(command.str().c_str()) != 0) return "(failed)";
        std::ifstream in(root_ / "seen");
        std::string line;
        std::getline(in, line);
        return line;
    }

    fs::path root_;
    fs::path program_;
};

TEST_F(RunScripts, AProgramWithoutASessionBusRunsOnAPrivateOne) {
    for (const char* script : {"run-kinlore", "run-editor", "run-tempolin"}) {
        SCOPED_TRACE(script);
        const std::string alone = busSeen(script, "");
        EXPECT_TRUE(alone.starts_with("bus=unix:")) << alone;
        EXPECT_EQ(busSeen(script, "unix:path=/tmp/a-bus"), "bus=unix:path=/tmp/a-bus");
    }
}

}  // namespace
}  // namespace kl
