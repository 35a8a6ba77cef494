// Names a package's data gives to its own files: what stays inside is
// resolved, what leads out (absolute, "..", links) is refused, and copies
// of a package carry no links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScratchPath.h"
#include "foundation/InsidePath.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Every test gets the same tree anew: a package and, beside it, a folder that is not part of it.
// Since outside/secret really exists, a refused name is refused for where it leads and not because
// nothing is there.
class InsidePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::scratchPath("kl-inside");
        // Clears what an interrupted run may have left; creating a link where one already exists
        // would throw.
        fs::remove_all(root_);
        package_ = root_ / "Some.kplug";
        outside_ = root_ / "outside";
        fs::create_directories(package_ / "lib");
        fs::create_directories(outside_);
        std::ofstream(package_ / "lib/util.py") << "x";
        std::ofstream(outside_ / "secret") << "secret";
        fs::create_directory_symlink(outside_, package_ / "out");
        // A relative target is read from the folder the link lies in, so this one stays inside the
        // package whatever root_ is, while "../outside/secret" below climbs out of it.
        fs::create_directory_symlink("lib", package_ / "alias");
        fs::create_symlink("lib/util.py", package_ / "util-link.py");
        fs::create_symlink("../outside/secret", package_ / "secret-link");
        fs::create_symlink("/nowhere/at/all", package_ / "dangling");
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_, package_, outside_;
};

TEST_F(InsidePathTest, NamesLeadingOutAreRefusedWithTheReason) {
    const struct {
        const char* named;
        const char* reason;
    } cases[] = {
        {"/etc/hostname", "is an absolute path"},
        {"../outside/secret", "leads out of"},
        {"lib/../../outside/secret", "leads out of"},
        {"lib/..", "names no file"},
        {"", "names no file"},
        {"out/secret", "through a link that leads out"},
        {"out/new/folder/file", "through a link that leads out"},
        {"secret-link", "through a link that leads out"},
        {"dangling", "through a link that leads nowhere"},
        {"dangling/below", "through a link that leads nowhere"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(InsidePath::resolve(package_, c.named, &why)) << c.named;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.named << ": " << why;
    }
    // The length is given so that the zero byte becomes part of the name. Passed as a plain C
    // string it would end after "a" and test an ordinary name.
    std::string why;
    EXPECT_FALSE(InsidePath::resolve(package_, std::string("a\0b", 3), &why));
}

TEST_F(InsidePathTest, NamesInsideResolveThroughLinksThatStayInside) {
    // The scratch folder may itself lie below a link, so the expected paths start from the
    // package's real path. Names of files that do not exist yet, such as lib/new.py, resolve too.
    const fs::path real = fs::canonical(package_);
    const struct {
        const char* named;
        fs::path expected;
    } cases[] = {
        {"lib/util.py", real / "lib/util.py"},
        {"./lib//util.py", real / "lib/util.py"},
        {"alias/util.py", real / "lib/util.py"},
        {"util-link.py", real / "lib/util.py"},
        {"lib/x/../new.py", real / "lib/new.py"},
        {"new/folder/file", real / "new/folder/file"},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto resolved = InsidePath::resolve(package_, c.named, &why);
        ASSERT_TRUE(resolved) << c.named << ": " << why;
        EXPECT_EQ(*resolved, c.expected) << c.named;
    }
}

TEST_F(InsidePathTest, ACopyCarriesFilesNotLinks) {
    std::ofstream(package_ / "lib/deep.txt") << "deep";
    // A chain of two links: lib/up-link leads to util-link.py, which leads to lib/util.py. The
    // copy must hold a regular file at the end of it.
    fs::create_symlink("../util-link.py", package_ / "lib/up-link");
    const fs::path copy = root_ / "Copy.kplug";
    std::string why;
    ASSERT_TRUE(InsidePath::copyContents(package_, copy, &why)) << why;
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
    // Links to files inside become the files; the rest are left out.
    EXPECT_TRUE(fs::is_regular_file(copy / "util-link.py"));
    EXPECT_TRUE(fs::is_regular_file(copy / "lib/up-link"));
    EXPECT_TRUE(fs::is_regular_file(copy / "lib/deep.txt"));
    // symlink_status looks at the entry itself. A plain exists would follow a copied "dangling",
    // find nothing and pass wrongly. "alias" stays inside but leads to a folder, so it is left out
    // too.
    for (const char* gone : {"out", "alias", "secret-link", "dangling"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(copy / gone))) << gone;
}

TEST_F(InsidePathTest, ACopyOfAPackageWithAPipeFails) {
    // Opening a pipe to read it blocks until a writer comes, so the copy has to tell by the kind
    // of entry and fail.
    ASSERT_EQ(::mkfifo((package_ / "lib/pipe").c_str(), 0600), 0);
    std::string why;
    EXPECT_FALSE(InsidePath::copyContents(package_, root_ / "Copy.kplug", &why));
    EXPECT_NE(why.find("neither a file nor a folder"), std::string::npos) << why;
}

TEST(InsidePathWithin, ComparesWholeParts) {
    EXPECT_TRUE(InsidePath::isWithin("/a/b/c", "/a/b"));
    EXPECT_TRUE(InsidePath::isWithin("/a/b", "/a/b"));
    EXPECT_TRUE(InsidePath::isWithin("/a/b/c", "/a/b/"));
    // "/a/bc" begins with the characters of "/a/b" but its second part is another name, so
    // comparing text alone would accept it.
    EXPECT_FALSE(InsidePath::isWithin("/a/bc", "/a/b"));
    EXPECT_FALSE(InsidePath::isWithin("/a", "/a/b"));
}

}  // namespace
}  // namespace kl
