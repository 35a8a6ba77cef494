// Kinlore Editor's Help menu on a document window: its pages open in the
// browser, or in the help window at their anchors when the user turned
// that off; the outside documentation opens its pages; the about panel
// shows the version.
#include "FormatWindowFixture.h"

#include <QPushButton>
#include <QTextBrowser>

#include "app/AppController.h"
#include "app/ui/AboutPanel.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/HelpViewer.h"
#include "editor/EditorHelp.h"
#include "editor/ui/EditorHelpMenu.h"
#include "support/StandInOpener.h"

namespace kl {
namespace {

// The openers, the resources folder and the user defaults changed here belong to the whole
// process, so what a test sets outlives it unless it is put back.
class EditorHelpTest : public FormatWindowTest {
protected:
    // The folder in use is read before it is replaced, since TearDown has no other source for it.
    // The opener set here only records each address, so choosing a help item starts no real
    // browser.
    void SetUp() override {
        FormatWindowTest::SetUp();
        savedFolder_ = AppController::resourcesFolder();
        AppController::setResourcesFolder(test::shippedResources());
        AppController::setAddressOpener([this](const std::string& address) { addresses_.push_back(address); });
    }
    // The recording opener captures this fixture, so it must be gone before the fixture is
    // destroyed. The browser setting is removed after every test, also where none was set, so that
    // a test which turned it off does not change the next one.
    void TearDown() override {
        AppController::setAddressOpener(nullptr);
        AppController::setResourcesFolder(savedFolder_);
        UserDefaults::standard().removeObjectForKey(EditorHelp::kHelpInBrowserKey);
        FormatWindowTest::TearDown();
    }
    // The name is relative to the help folder and has no extension: "ASTools/isscripting" becomes
    // the address of "Kinlore_Editor_Help/ASTools/isscripting.html" in the shipped resources.
    std::string page(const std::string& name) const {
        return AppController::fileAddress(test::shippedResources() / "Kinlore_Editor_Help" / (name + ".html"));
    }

    test::fs::path savedFolder_;
    // Kept in the order of opening and compared whole, so a missing, repeated or misplaced address
    // fails a test.
    std::vector<std::string> addresses_;
};

TEST_F(EditorHelpTest, TheHelpMenuOpensTheEditorsPagesInTheBrowser) {
    choose("Help", "Kinlore Editor Help");
    choose("Help", "Writing Scripts");
    choose("Help", "Formats and Extensions");
    choose("Help", "Python Documentation");
    choose("Help", "Ruby Documentation");
    choose("Help", "Kinlore Web Site");
    choose("Help", "Mail to Support");
    EXPECT_EQ(addresses_, (std::vector<std::string>{page("index"), page("ASTools/isscripting"), page("generel"),
                                                    EditorHelp::pythonDocsAddress(0), EditorHelp::rubyDocsAddress(),
                                                    AppController::productSite,
                                                    std::string("mailto:") + AppController::supportAddress +
                                                        "?subject=Re:%20Kinlore%20Editor"}));
}

TEST_F(EditorHelpTest, WithoutTheBrowserTheHelpWindowShowsThePageAtItsAnchor) {
    UserDefaults::standard().setObject(Value(false), EditorHelp::kHelpInBrowserKey);
    choose("Help", "Writing Scripts");
    EXPECT_TRUE(addresses_.empty());
    HelpViewer* viewer = EditorHelpMenu::shared().helpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // Only the end is compared, as the folder before it depends on where the resources lie. It
    // ends in ".html", so the anchor is no part of the source and is checked below on the page's
    // entry instead.
    EXPECT_TRUE(viewer->browser()->source().toString().endsWith("Kinlore_Editor_Help/ASTools/isscripting.html"));
    // Text from the page shows that the file was loaded, which the source alone would not.
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Script Editing Workspace"));
    EXPECT_EQ(EditorHelp::pageForHelp(EditorHelp::kScriptingTag).anchor, "ASTools_isscriptingAnchor");
    viewer->close();
}

TEST_F(EditorHelpTest, APageNoBrowserOpensShowsInTheHelpWindow) {
    // The opener from SetUp returns nothing and so cannot report a failure. This one records the
    // address and then returns false, which is what sends the page to the help window.
    AppController::setCheckedAddressOpener([this](const std::string& address) {
        addresses_.push_back(address);
        return false;
    });
    choose("Help", "Formats and Extensions");
    EXPECT_EQ(addresses_, std::vector<std::string>{page("generel")}) << "the browser is asked first";
    HelpViewer* viewer = EditorHelpMenu::shared().helpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->browser()->source().toString().endsWith("Kinlore_Editor_Help/generel.html"))
        << viewer->browser()->source().toString().toStdString();
    viewer->close();
}

// The desktop's opener is there but opens nothing and says so by its exit
// code: every help item shows its page in the help window.
TEST_F(EditorHelpTest, WhenTheDesktopOpenerFailsEveryHelpItemShowsInTheHelpWindow) {
    test::StandInOpener failing(4);
    DesktopOpener::install();
    const struct {
        const char* item;
        const char* page;
    } cases[] = {{"Kinlore Editor Help", "index"}, {"Writing Scripts", "ASTools/isscripting"},
                 {"Formats and Extensions", "generel"}};
    std::vector<std::string> pages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The viewer is shared by all turns of the loop. Left visible from the item before, it
        // would meet the visibility check below without being shown again.
        if (HelpViewer* viewer = EditorHelpMenu::shared().helpViewer()) viewer->hide();
        choose("Help", c.item);
        const QString file = QString::fromStdString((test::shippedResources() / "Kinlore_Editor_Help" /
                                                     (std::string(c.page) + ".html")).string());
        // The desktop's failure is known only after the menu choice has returned, so the window is
        // waited for. The viewer is fetched at each try because it may not exist at the first.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            HelpViewer* viewer = EditorHelpMenu::shared().helpViewer();
            return viewer && viewer->isVisible() && viewer->browser()->source() == QUrl::fromLocalFile(file);
        }));
        pages.push_back(page(c.page));
    }
    EXPECT_EQ(failing.asked(), pages) << "the desktop is asked first";
    EditorHelpMenu::shared().helpViewer()->close();
}

// A desktop with no web browser registered: the outside documentation and
// the product's site are named in an alert on the window, whose address
// can be copied into a browser elsewhere; mail still goes to the desktop.
TEST_F(EditorHelpTest, WithoutABrowserTheWebPagesAreNamedInAnAlert) {
    test::StandInOpener opener(0);  // would take anything it is given
    const path none = scratch("no-desktop");
    test::DesktopWithoutBrowser desktop(none);
    test::ScopedVariable dataHome("XDG_DATA_HOME", (none / "data").string());
    DesktopOpener::install();
    const struct {
        const char* item;
        std::string address;
    } cases[] = {{"Python Documentation", EditorHelp::pythonDocsAddress(0)},
                 {"Ruby Documentation", EditorHelp::rubyDocsAddress()},
                 {"Kinlore Web Site", AppController::productSite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        choose("Help", c.item);
        // Exactly one alert is expected in each turn, its message and the address joined by " / ".
        EXPECT_EQ(sheets(), std::vector<QString>{"The web address could not be opened. / " +
                                                 QString::fromStdString(c.address)});
    }
    EXPECT_TRUE(opener.asked().empty()) << "no web page is handed to the desktop's opener";
    choose("Help", "Mail to Support");
    // The list was empty after the three web pages, so whatever arrives now comes from the mail
    // item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.asked().empty(); }));
    EXPECT_TRUE(sheets().empty());
}

TEST_F(EditorHelpTest, TheAboutPanelShowsTheVersion) {
    choose("Help", "About Kinlore Editor");
    AboutPanel* about = EditorHelpMenu::shared().aboutPanel();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Kinlore Editor");
    EXPECT_EQ(about->appVersion()->text().toStdString(), "Version " + AppController::shortVersionString());
    EXPECT_TRUE(about->webSiteButton()->font().underline());
    // The picture goes to the build folder, which must be writable or the test fails.
    EXPECT_TRUE(about->grab().save(QString(KL_BINARY_DIR) + "/editor-about-panel.png"));
    about->close();
}

// Build "1" and an empty build leave the version alone; "7" is appended in brackets without a
// space, giving "Version 2.1(7)".
TEST(EditorHelpVersion, ALaterBuildIsNamedAfterTheVersion) {
    EXPECT_EQ(EditorHelp::versionLine("2.1", "1"), "Version 2.1");
    EXPECT_EQ(EditorHelp::versionLine("2.1", "7"), "Version 2.1(7)");
    EXPECT_EQ(EditorHelp::versionLine("2.1", ""), "Version 2.1");
}

}  // namespace
}  // namespace kl
