// The Open Recent list: which paths it takes, its order, its length.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/RecentDocuments.h"
#include "support/CaseName.h"
#include "support/ListDates.h"
#include "foundation/Logger.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct ListableCase {
    const char* path;
    bool listed;
};

const ListableCase kListable[] = {
    {"/home/a/Tree.gedpkg", true},
    {"/home/a/tree.ged", true},
    {"/home/a/Formats/Mine.kfrmt", false},
    {"/home/a/Formats/Mine.KFRMT/", false},
    {"/home/a/Tools.kplug", false},
    {"/home/a/.local/share/Kinlore II/System/Radavizu/Brennow.gedpkg", false},
    {"/home/a/.local/share/Kinlore II/System/Radavizu/Brennow.gedpkg/", false},
    {"/home/a/Radavizu/Brennow.gedpkg", true},
    {"/home/a/Copies/Brennow.gedpkg", true},
    // Exactly the 30 characters, nothing before them: listed.
    {"System/Radavizu/Brennow.gedpkg", true},
};

class Listable : public ::testing::TestWithParam<ListableCase> {};

TEST_P(Listable, FollowsTheFilter) { EXPECT_EQ(RecentDocuments::isListable(GetParam().path), GetParam().listed); }

INSTANTIATE_TEST_SUITE_P(Paths, Listable, ::testing::ValuesIn(kListable), ::kl::test::CaseName());

class RecentList : public testing::AppHomeTest {
protected:
    void SetUp() override {
        AppHomeTest::SetUp();
        defaults_ = std::make_unique<UserDefaults>("Kinlore II", config());
    }
    void TearDown() override {
        defaults_.reset();  // writes its file: before the home folder goes
        AppHomeTest::TearDown();
    }
    std::unique_ptr<UserDefaults> defaults_;
};

TEST_F(RecentList, NewestFirstOnceAndAtMostTen) {
    RecentDocuments recent(*defaults_);
    for (int i = 0; i < 12; ++i) recent.noteNewRecentDocumentURL("/d/" + std::to_string(i) + ".ged");
    EXPECT_TRUE(recent.noteNewRecentDocumentURL("/d/5.ged/"));
    EXPECT_FALSE(recent.noteNewRecentDocumentURL("/d/x.kplug"));
    const auto list = recent.recentDocumentURLs();
    ASSERT_EQ(list.size(), RecentDocuments::maximumCount);
    EXPECT_EQ(list[0], fs::path("/d/5.ged"));
    EXPECT_EQ(list[1], fs::path("/d/11.ged"));
    EXPECT_EQ(std::count(list.begin(), list.end(), fs::path("/d/5.ged")), 1);
    recent.clearRecentDocuments();
    EXPECT_TRUE(recent.recentDocumentURLs().empty());
}

// File names are bytes: a package from an older system named in Latin-1,
// one whose name holds U+FFFE. The list reads back as noted after the
// program starts again, with every other preference.
TEST_F(RecentList, PathsThatAreNotTextComeBackAfterARestart) {
    const std::vector<fs::path> noted = {"/d/Famille_\xE9t\xE9.gedpkg", "/d/Tree\xEF\xBF\xBE.gedpkg",
                                         "/d/plain.ged"};
    {
        RecentDocuments recent(*defaults_);
        for (auto it = noted.rbegin(); it != noted.rend(); ++it) ASSERT_TRUE(recent.noteNewRecentDocumentURL(*it));
        ASSERT_TRUE(defaults_->setObject(Value(17), "Font Size"));
    }
    defaults_.reset();  // the program quits: its preferences are written
    defaults_ = std::make_unique<UserDefaults>("Kinlore II", config());
    EXPECT_EQ(RecentDocuments(*defaults_).recentDocumentURLs(), noted);
    EXPECT_EQ(defaults_->integerForKey("Font Size"), 17);
}

// Preferences another program wrote in the binary form, holding a date
// whose float of seconds lies beyond the year 9999, which no list this
// program writes can hold: the run keeps it as read, a document opened is
// saved in the recent list with every other preference, and the log names
// the one left out.
TEST_F(RecentList, APreferenceThatCannotBeWrittenLeavesTheRestSaved) {
    defaults_.reset();
    fs::copy_file(test::binaryListsFolder() / "Kinlore II.plist", config() / "Kinlore II.plist",
                  fs::copy_options::overwrite_existing);
    std::vector<std::string> logged;
    Logger::setSink([&](const std::string& line) { logged.push_back(line); });
    defaults_ = std::make_unique<UserDefaults>("Kinlore II", config());
    const Value checked = defaults_->objectForKey("Last Checked");
    ASSERT_TRUE(checked.date());
    EXPECT_TRUE(RecentDocuments(*defaults_).noteNewRecentDocumentURL("/d/New.gedpkg"));
    EXPECT_TRUE(defaults_->synchronize());
    EXPECT_FALSE(defaults_->hasUnsavedChanges());
    EXPECT_EQ(defaults_->objectForKey("Last Checked"), checked);
    defaults_.reset();
    Logger::setSink({});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Preference \"Last Checked\" is left out of the saved preferences: A date lies outside the "
                         "years 0 to 9999 that a property list can store.");

    defaults_ = std::make_unique<UserDefaults>("Kinlore II", config());
    EXPECT_EQ(RecentDocuments(*defaults_).recentDocumentURLs(),
              (std::vector<fs::path>{"/d/New.gedpkg", "/d/Famille_\xE9t\xE9.gedpkg"}));
    EXPECT_EQ(defaults_->integerForKey("Font Size"), 17);
    EXPECT_TRUE(defaults_->objectForKey("Last Checked").isNull());
}

}  // namespace
}  // namespace kl
