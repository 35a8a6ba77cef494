// The per-process working folder: where it is made, that it belongs to this
// process only, and that removing it spares every other process's folder
// and any name a shell would have read as more than one path.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/AppController.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// This machine's name, as working folders carry it.
std::string host() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    return name;
}

class WorkingFolder : public testing::AppHomeTest {
protected:
    void TearDown() override {
        AppController::destroyWorkingDirectory();
        cache_.reset();
        AppHomeTest::TearDown();
    }
    void useCache(const fs::path& cache) { cache_.emplace("XDG_CACHE_HOME", cache.string()); }
    std::optional<testing::ScopedEnv> cache_;
};

TEST_F(WorkingFolder, IsNamedByTheHostAndProcessUnderTheCacheFolder) {
    useCache(root_ / "cache");
    AppController::createWorkingDirectory();
    const auto path = AppController::workingDirectory();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (root_ / "cache/Kinlore II" / (host() + "-" + std::to_string(::getpid()))).string() + "/");
    EXPECT_TRUE(fs::is_directory(*path));
    EXPECT_EQ(fs::status(*path).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(WorkingFolder, WithoutACacheFolderFallsBackToAUniqueTemporaryFolder) {
    // A cache "folder" that is a file cannot hold ours.
    std::ofstream(root_ / "blocked") << "x";
    useCache(root_ / "blocked");
    AppController::createWorkingDirectory();
    const auto first = AppController::workingDirectory();
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::path(*first).parent_path().parent_path(), fs::temp_directory_path());
    EXPECT_TRUE(fs::is_directory(*first));
    AppController::createWorkingDirectory();
    EXPECT_NE(AppController::workingDirectory(), first);
    fs::remove_all(*first);
}

TEST_F(WorkingFolder, RemovingItSparesOtherProcessesAndShellLikeNames) {
    // Names that a shell command line would have split or expanded.
    const fs::path cache = root_ / "cache dir; rm -rf * $(x)";
    useCache(cache);
    const fs::path other = cache / "Kinlore II" / "1";
    fs::create_directories(other);
    std::ofstream(other / "tree-1.pdf") << "%PDF";
    std::ofstream(root_ / "bystander.txt") << "keep";

    AppController::createWorkingDirectory();
    const fs::path mine = *AppController::workingDirectory();
    std::ofstream(mine / "tree-7.pdf") << "%PDF";
    fs::create_directories(mine / "web pages");
    std::ofstream(mine / "web pages/web-1.html") << "<p>";

    AppController::destroyWorkingDirectory();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other / "tree-1.pdf"));
    EXPECT_TRUE(fs::exists(root_ / "bystander.txt"));
    EXPECT_FALSE(AppController::workingDirectory());
    // Removing again does nothing.
    AppController::destroyWorkingDirectory();
    EXPECT_TRUE(fs::exists(other));
}

// A process that is killed or crashes leaves its folder behind; the next
// start removes the folders of this host's processes that are gone, and
// only those: a home folder shared between machines holds the folders of
// instances running elsewhere, whose ids mean nothing here.
TEST_F(WorkingFolder, FoldersOfThisHostsProcessesThatAreGoneAreRemovedAtTheNextStart) {
    useCache(root_ / "cache");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const fs::path folders = root_ / "cache/Kinlore II";
    const std::string gone = std::to_string(child);
    const std::string alive = std::to_string(::getppid());
    const std::string here = host() + "-";
    struct Case {
        std::string name;
        bool stays;
    };
    const Case cases[] = {
        {here + gone, false},
        {here + "999999999", false},
        {here + alive, true},
        {here + "1", true},
        {"elsewhere.example-" + gone, true},  // another machine's live instance
        {here + "5-" + gone, true},           // host "<host>-5", not this one
        {gone, true},                         // an id alone: its host is not known
        {"notes", true},                      // no process's folder
    };
    for (const Case& c : cases) {
        fs::create_directories(folders / c.name);
        std::ofstream(folders / c.name / "web-1.html") << "<p>";
    }
    const fs::path temporary = fs::temp_directory_path();
    char uuid[37];  // a UUID's shape, this test process's own
    std::snprintf(uuid, sizeof uuid, "0A1B2C3D-0000-4000-8000-%012d", int(::getpid()));
    const fs::path temporaryGone = temporary / ("Kinlore II-" + here + gone + "-" + std::string(uuid));
    const fs::path temporaryElsewhere = temporary / ("Kinlore II-elsewhere.example-" + gone + "-" + std::string(uuid));
    fs::create_directories(temporaryGone);
    fs::create_directories(temporaryElsewhere);

    AppController::createWorkingDirectory();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folders / c.name / "web-1.html"), c.stays) << c.name;

    // Without a cache folder, the temporary ones are looked at.
    std::ofstream(root_ / "blocked") << "x";
    useCache(root_ / "blocked");
    AppController::createWorkingDirectory();
    EXPECT_FALSE(fs::exists(temporaryGone));
    EXPECT_TRUE(fs::exists(temporaryElsewhere));
    fs::remove_all(temporaryElsewhere);
    fs::remove_all(*AppController::workingDirectory());
}

TEST_F(WorkingFolder, TheLastProcessTakesTheEmptyCacheFolderWithIt) {
    useCache(root_ / "cache");
    AppController::createWorkingDirectory();
    AppController::destroyWorkingDirectory();
    EXPECT_FALSE(fs::exists(root_ / "cache/Kinlore II"));
    EXPECT_TRUE(fs::exists(root_ / "cache"));
}

}  // namespace
}  // namespace kl
