// Files named by a package or a record: only a regular file of bounded size
// is read; a pipe, a device, a folder or a file over the limit is refused
// at once, naming the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "foundation/RegularFile.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders; the removal below clears what an earlier process with the same id may have
        // left.
        root_ = fs::temp_directory_path() / ("kl-regular-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "package/folder");
        // The unnamed stream closes at the end of the statement, so all 12 bytes are in the file
        // before a test reads it.
        std::ofstream(root_ / "package/plain.txt") << "twelve bytes";
        std::ofstream(root_ / "secret") << "the user's own";
        // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
        // hang the test instead of failing it.
        ASSERT_EQ(::mkfifo((root_ / "package/pipe").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", root_ / "package/zero");
        // A relative link resolves from its own folder, so this one reaches root_/secret. That
        // file exists, and a refusal cannot be put down to a missing target.
        fs::create_symlink("../secret", root_ / "package/out");
        fs::create_symlink("plain.txt", root_ / "package/alias");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// The limit is inclusive: the 12 bytes of plain.txt are read with a limit of 12 and refused with
// 11.
TEST_F(RegularFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
    struct Case {
        const char* name;
        std::size_t limit;
        const char* contents;  // nullptr: refused
        const char* says;
    } const cases[] = {
        {"plain.txt", 12, "twelve bytes", ""},
        {"alias", 100, "twelve bytes", ""},
        {"plain.txt", 11, nullptr, "too large (more than 11 bytes)"},
        {"pipe", 100, nullptr, "not a regular file"},
        {"zero", 100, nullptr, "not a regular file"},
        {"folder", 100, nullptr, "is a folder"},
        {"missing", 100, nullptr, "Could not open"},
    };
    for (const Case& c : cases) {
        const fs::path file = root_ / "package" / c.name;
        std::string why;
        const auto read = regular_file::read(file, c.limit, &why);
        // isReadable is given no limit, so the file refused as too large still counts as readable,
        // while the other refused names do not.
        EXPECT_EQ(regular_file::isReadable(file), c.contents != nullptr || std::string(c.says).starts_with("too"))
            << c.name;
        if (c.contents) {
            EXPECT_EQ(read, c.contents) << c.name;
            continue;
        }
        EXPECT_FALSE(read) << c.name;
        EXPECT_NE(why.find(file.string()), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

TEST_F(RegularFileTest, APackagesFileIsReadOnlyInsideIt) {
    std::string why;
    EXPECT_EQ(regular_file::readInside(root_ / "package", "alias", 100, &why), "twelve bytes") << why;
    // The link zero is refused here for where it leads, although read() above refuses it for what
    // it is. A link as such is no reason to refuse: alias stays inside the package and is read.
    const std::pair<const char*, const char*> refused[] = {
        {"out", "leads out of"}, {"zero", "leads out of"}, {"../secret", "leads out of"}, {"/etc/hostname", "absolute path"}};
    for (const auto& [name, says] : refused) {
        EXPECT_FALSE(regular_file::readInside(root_ / "package", name, 100, &why)) << name;
        EXPECT_NE(why.find(says), std::string::npos) << name << ": " << why;
    }
}

}  // namespace
}  // namespace kl
