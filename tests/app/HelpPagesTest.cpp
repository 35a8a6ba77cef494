// Help pages, format and extension documentation and the product's pages:
// which address or help page each command hands over.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "app/AppController.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Runs the help, documentation and product-page commands of AppController with recording callbacks
// in place of a browser and a help window. SetUp installs an opener that appends to opened and a
// viewer that appends to shown; a test then gives a command and compares the two lists. Some tests
// swap in an opener that answers false at once, or one that reports its failure later, to follow a
// page on its way from browser to viewer. The callbacks capture the fixture while AppController
// holds them statically, so TearDown takes them out again.
class HelpPages : public testing::AppHomeTest {
protected:
    void SetUp() override {
        AppHomeTest::SetUp();
        // The settings must exist before initialize, which takes them by reference, and the
        // commands below are handed the same object.
        defaults = std::make_unique<UserDefaults>("Kinlore II", config());
        AppController::initialize(*defaults);
        AppController::setAddressOpener([this](const std::string& address) { opened.push_back(address); });
        AppController::setHelpViewer([this](const fs::path& page, const std::string& anchor) {
            shown.emplace_back(page, anchor);
        });
        fs::create_directories(resources() / "KinloreEditor");
        // This text stands in for the shared style sheet; the format documentation test compares a
        // package's copy with it byte for byte.
        std::ofstream(resources() / "KinloreEditor/helpType.css") << "body { margin: 1em }";
    }
    void TearDown() override {
        // Both callbacks hold this fixture's address. Left in place, they would write into lists
        // that are gone once the test object is destroyed.
        AppController::setAddressOpener(nullptr);
        AppController::setHelpViewer(nullptr);
        defaults.reset();
        AppHomeTest::TearDown();
    }
    // Joins the address without encoding anything, so it matches while resources() has no blanks
    // or other characters an address must encode. The test for blanks searches for part of the
    // address instead.
    std::string helpFile(const std::string& relative) const {
        return "file://" + (resources() / "Kinlore_Help" / relative).string();
    }

    std::unique_ptr<UserDefaults> defaults;
    std::vector<std::string> opened;
    std::vector<std::pair<fs::path, std::string>> shown;
};

TEST_F(HelpPages, ContextHelpOpensThePageOfTheTagInTheBrowser) {
    // A tag without a page of its own (42) and no tag at all both lead to index.html, so a help
    // button with an unknown tag still opens something.
    struct Case {
        std::optional<int> tag;
        std::string page;
    } cases[] = {{7510, "Editing/attach.html"}, {7004, "Quick.html"}, {7517, "Customization/appsupport.html"},
                 {42, "index.html"}, {std::nullopt, "index.html"}};
    for (const Case& c : cases) {
        // Emptied for each case, because the comparison expects exactly one address.
        opened.clear();
        AppController::showHelp(c.tag, *defaults);
        EXPECT_EQ(opened, std::vector<std::string>{helpFile(c.page)}) << c.page;
    }
    // The viewer's list isn't emptied between the cases, so one check at the end covers them all.
    EXPECT_TRUE(shown.empty());
}

TEST_F(HelpPages, WithoutTheBrowserTheViewerGetsThePageAndItsAnchor) {
    defaults->setObject(Value(false), "Open Help in Browser");
    AppController::showHelp(7510, *defaults);
    AppController::showAnchor("Editing/indwind", std::nullopt, *defaults);
    AppController::showHelp(std::nullopt, *defaults);
    ASSERT_EQ(shown.size(), 3u);
    // A tag brings its own anchor, here "Editing_attachAnchor" for 7510, while showAnchor passes
    // its name on unchanged. The index page, opened without a tag, gets an empty anchor.
    EXPECT_EQ(shown[0], std::make_pair(resources() / "Kinlore_Help/Editing/attach.html",
                                       std::string("Editing_attachAnchor")));
    EXPECT_EQ(shown[1].second, "Editing/indwind");
    EXPECT_EQ(shown[2], std::make_pair(resources() / "Kinlore_Help/index.html", std::string()));
    EXPECT_TRUE(opened.empty());
}

TEST_F(HelpPages, APageNoBrowserOpensGoesToTheViewerAtItsAnchor) {
    // This kind of opener tells at once whether it opened the address. It records the address
    // before refusing it, so each page must appear in both lists: first tried in the browser, then
    // shown in the viewer.
    AppController::setCheckedAddressOpener([this](const std::string& address) {
        opened.push_back(address);
        return false;
    });
    AppController::showHelp(7510, *defaults);
    AppController::showAnchor("Editing/indwind", std::nullopt, *defaults);
    AppController::showHelp(std::nullopt, *defaults);
    EXPECT_EQ(opened, (std::vector<std::string>{helpFile("Editing/attach.html"), helpFile("Editing/indwind.html"),
                                                helpFile("index.html")}));
    // The one name given to showAnchor serves twice: "Editing/indwind" with ".html" added is the
    // page, and as it stands it is the anchor.
    EXPECT_EQ(shown, (std::vector<std::pair<fs::path, std::string>>{
                         {resources() / "Kinlore_Help/Editing/attach.html", "Editing_attachAnchor"},
                         {resources() / "Kinlore_Help/Editing/indwind.html", "Editing/indwind"},
                         {resources() / "Kinlore_Help/index.html", ""}}));
    // Nothing installed to open addresses opens none.
    AppController::setAddressOpener(nullptr);
    EXPECT_FALSE(AppController::openAddress("https://example.org/"));
}

// The desktop's opener tells only when it ends whether it opened the page;
// the help window shows it at its anchor then, and not while it may still open.
TEST_F(HelpPages, APageTheOpenerLaterFailsToOpenGoesToTheViewerAtItsAnchor) {
    std::vector<std::pair<std::string, AppController::NotOpened>> pending;
    AppController::setWatchedAddressOpener(
        [&](const std::string& address, AppController::NotOpened notOpened) {
            // The callback is moved into the list so that it can still be called after showHelp
            // has returned, as a process that fails later would do.
            pending.emplace_back(address, std::move(notOpened));
        },
        [](const std::string&) { return true; });
    AppController::showHelp(7510, *defaults);
    AppController::showAnchor("Editing/indwind", std::nullopt, *defaults);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].first, helpFile("Editing/attach.html"));
    EXPECT_TRUE(shown.empty()) << "nothing shows while the desktop may still open the page";
    pending[0].second();  // failed
    // Calling the first callback must show the first page alone; the second request is still open
    // and has its own callback.
    EXPECT_EQ(shown, (std::vector<std::pair<fs::path, std::string>>{
                         {resources() / "Kinlore_Help/Editing/attach.html", "Editing_attachAnchor"}}));
    // The second opened: its page stays out of the help window.
    pending.clear();
    // A program's own help window takes the page in place of the installed viewer.
    std::vector<std::string> ownWindow;
    // This overload brings its own viewer, which must be remembered until the failure is known,
    // not just for the length of the call.
    AppController::showHelpPage(resources() / "TPHelp/index.html", "arithmetic", true,
                                [&](const fs::path& page, const std::string& anchor) {
                                    ownWindow.push_back(page.filename().string() + "#" + anchor);
                                });
    ASSERT_EQ(pending.size(), 1u);
    pending[0].second();
    EXPECT_EQ(ownWindow, std::vector<std::string>{"index.html#arithmetic"});
    // The one entry is left from the first failure, which proves that the installed viewer did not
    // get this page too.
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(HelpPages, BlanksInThePathAreEncoded) {
    // Replaces the folder chosen in SetUp. The test writes no page there, so the address is formed
    // without the file.
    AppController::setResourcesFolder(root_ / "my resources");
    AppController::showHelp(std::nullopt, *defaults);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/my%20resources/Kinlore_Help/index.html"), std::string::npos) << opened[0];
}

TEST_F(HelpPages, FormatDocumentationPrefersItsLanguageAndGetsAFreshStyleSheet) {
    const fs::path format = root_ / "Plain.kfrmt";
    fs::create_directories(format / "Deutsch.html");  // a folder is no page
    std::ofstream(format / "English.html") << "<p>en</p>";
    std::ofstream(format / "helpType.css") << "stale";
    // "Deutsch.html" exists but is a folder, so the choice falls back to English.
    EXPECT_EQ(AppController::formatHelpPage(format, "Deutsch"), format / "English.html");
    std::ifstream sheet(format / "helpType.css");
    // The package already had a sheet reading "stale"; asking for the page must overwrite it, not
    // just fill in a missing one.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(sheet), {}), "body { margin: 1em }");
    std::ofstream(format / "Français.html") << "<p>fr</p>";
    // A name beyond ASCII must reach the file system unchanged for the page to be found.
    EXPECT_EQ(AppController::formatHelpPage(format, "Français"), format / "Français.html");
    fs::remove(format / "English.html");
    // The French page is still there, yet it isn't offered: the fallback goes to English and no
    // further.
    EXPECT_EQ(AppController::formatHelpPage(format, "Deutsch"), std::nullopt);
}

TEST_F(HelpPages, ExtensionDocumentationIsTheHelpFileOfItsManifest) {
    const fs::path plug = root_ / "Tools.kplug";
    fs::create_directories(plug);
    EXPECT_EQ(AppController::extensionHelpPage(plug), std::nullopt);
    // "Docs.html" itself is not written, so the result below rests on the manifest's entry and not
    // on a search of the folder.
    ASSERT_TRUE(PropertyList::writeFile(Value(Dictionary{{"help", Value("Docs.html")}}), plug / "manifest.plist"));
    EXPECT_EQ(AppController::extensionHelpPage(plug), plug / "Docs.html");
    EXPECT_TRUE(fs::exists(plug / "helpType.css"));
}

TEST_F(HelpPages, ProductPagesAndMail) {
    AppController::showTutorials(7005);
    // Tag 7005 gives the tutorial index and 0 the scripting page; opened keeps the order of the
    // calls, so the list below must follow it.
    AppController::showTutorials(0);
    AppController::showFormatsWebSite();
    AppController::showScriptsWebSite();
    AppController::showDiscussionGroup();
    AppController::sendTorvickEmail();
    const std::string site = AppController::productSite;
    EXPECT_EQ(opened, (std::vector<std::string>{site + "/tutorials/index.html", site + "/tutorials/scripting.html",
                                                site + "/interfaces/index.html", site + "/extensions/index.html",
                                                AppController::discussionGroupSite,
                                                "mailto:support@kinlore.org?subject=Re:%20Kinlore%20II"}));
}

TEST_F(HelpPages, DerevAzeduzeAddressFollowsTheLocalPlaceDataSetting) {
    // The setting picks the host: 0 is the product's site, 1 the local machine on the default
    // port, and 2 the same address on port 8080. In the local ones the user's name becomes "~ana"
    // and the blank "%20".
    EXPECT_EQ(AppController::derevAzeduzeAddress(0, "10.0.0.5", "ana"), std::string(AppController::productSite) + "/Mundora.html");
    EXPECT_EQ(AppController::derevAzeduzeAddress(1, "10.0.0.5", "ana"), "http://10.0.0.5/~ana/Kinlore%20II/Mundora.html");
    EXPECT_EQ(AppController::derevAzeduzeAddress(2, "10.0.0.5", "ana"),
              "http://10.0.0.5:8080/~ana/Kinlore%20II/Mundora.html");
}

TEST_F(HelpPages, EmptyingThePlaceAdvisorCacheRemovesItsFolder) {
    testing::ScopedEnv cache("XDG_CACHE_HOME", (root_ / "cache").string());
    // With no cache folder yet there is nothing to remove, and that counts as success.
    EXPECT_TRUE(AppController::emptyPlaceAdivsorCache());
    const fs::path folder = root_ / "cache" / AppController::bundleIdentifier;
    fs::create_directories(folder / "pages");
    std::ofstream(folder / "pages/one.html") << "x";
    EXPECT_TRUE(AppController::emptyPlaceAdivsorCache());
    EXPECT_FALSE(fs::exists(folder));
    // The cache root is shared with other programs, so just the folder named after the bundle
    // identifier may go.
    EXPECT_TRUE(fs::exists(root_ / "cache"));
}

TEST(VersionLine, ShowsTheBuildFromTheSecondOnOrWhenAsked) {
    // The build is added when it is above 1 or when the first argument asks for it: build 1 gives
    // plain "Version 3.1" unless asked, then "Version 3.1(b1)".
    EXPECT_EQ(AppController::versionLine(false, 1), "Version 3.1");
    EXPECT_EQ(AppController::versionLine(false, 2), "Version 3.1(b2)");
    EXPECT_EQ(AppController::versionLine(true, 1), "Version 3.1(b1)");
}

}  // namespace
}  // namespace kl
