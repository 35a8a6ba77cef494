// Extensions ▸ Documentation... of a running Kinlore II: the viewer of the
// documentation of installed extensions and formats, its pop-up, history
// and link policy.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "UiTestSupport.h"
#include "app/LibraryFolder.h"
#include "foundation/PropertyList.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/ExtensionDocs.h"
#include "app/ui/KinloreApplication.h"
#include "support/StandInOpener.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Launches the application on a temporary home holding two small packages, builds the library's
// menus from them, and drives the documentation viewer over the result. A test hands the
// documentation menu to the viewer, picks items by index or through the pop-up's signal, and reads
// the outcome from the page's plain text, the beep count and the addresses that were handed out.
// Those addresses go into a shared list instead of a browser. The parameterised tests at the end
// spoil one package after the menu is in place and check what the viewer then shows.
class DocumentationViewer : public test::AppHome {
protected:
    // The order matters: the base sets up the home first, the shared library is fetched once the
    // application has launched, and both packages are on disk before the menus are built, so that
    // each has its item.
    void SetUp() override {
        AppHome::SetUp();
        application = std::make_unique<KinloreApplication>(*defaults);
        application->setAlertPresenter([](const std::string&, const std::string&) {});
        application->setInfoPresenter([](const std::string&, const std::string&) {});
        ASSERT_TRUE(application->launch());
        library = AppController::sharedLibrary();
        // Two documented packages in the user's library.
        const fs::path scripts = root() / "data/Kinlore II/Scripts";
        const fs::path plug = scripts / "Tools.kplug";
        fs::create_directories(plug);
        // The extension names its page in the manifest, relative to its own folder. The format
        // below has no manifest and is found by its English.html alone.
        ASSERT_TRUE(PropertyList::writeFile(Value(Dictionary{{"help", Value("Guide.html")}}), plug / "manifest.plist"));
        std::ofstream(plug / "Guide.html") << "<h1>Tools guide</h1><a href=\"More.html\">more</a> "
                                              "<a href=\"help://Editing/attach.html\">attach</a> "
                                              "<a href=\"http://example.org/x\">web</a>";
        std::ofstream(plug / "More.html") << "<h1>More tools</h1>";
        const fs::path format = root() / "data/Kinlore II/Formats/Plain.kfrmt";
        fs::create_directories(format);
        std::ofstream(format / "English.html") << "<h1>Plain format</h1>";
        library->buildScriptsMenu();
        // The recorder captures this fixture, so it has to be taken out again before the fixture
        // goes.
        AppController::setAddressOpener([this](const std::string& address) { opened.push_back(address); });
        docs = std::make_unique<ExtensionDocs>(*defaults);
    }
    // Undoes the setup backwards: the viewer goes while the application and the defaults it was
    // given still exist, and the base clears its home last.
    void TearDown() override {
        docs.reset();
        AppController::setAddressOpener(nullptr);
        application.reset();
        AppHome::TearDown();
    }
    // Gives the first item whose text contains the title, or -1 when there is none. Other items
    // may be in the menu, so the tests look positions up and do not assume them.
    int indexOf(const std::string& title) const { return docs->docsMenuButton()->findText(QString::fromStdString(title), Qt::MatchContains); }

    std::unique_ptr<KinloreApplication> application;
    LibraryFolder* library = nullptr;
    std::unique_ptr<ExtensionDocs> docs;
    std::vector<std::string> opened;
};

TEST_F(DocumentationViewer, ShowsAnItemFollowsPackageLinksAndKeepsHistoryPerItem) {
    const auto& menu = library->menus().documentationMenu();
    ASSERT_GE(menu.size(), 2u);
    docs->insertMenu(menu);
    const int tools = indexOf("Tools");
    const int plain = indexOf("Plain");
    ASSERT_GE(tools, 0);
    ASSERT_GE(plain, 0);
    docs->loadHelpDoc(tools);
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("Tools guide"));
    EXPECT_FALSE(docs->backButton()->isEnabled());

    docs->linkClicked(QString("More.html"));
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("More tools"));
    EXPECT_TRUE(docs->backButton()->isEnabled());
    docs->backButton()->click();
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("Tools guide"));
    EXPECT_TRUE(docs->forwardButton()->isEnabled());

    // Web and help links leave the viewer through the address opener. The capital in "Editing" has
    // to survive: it stands where a URL has its host, which QUrl would turn to lower case.
    docs->linkClicked(QString("http://example.org/x"));
    docs->linkClicked(QString("help://Editing/attach.html"));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "http://example.org/x");
    EXPECT_TRUE(opened[1].ends_with("/Kinlore_Help/Editing/attach.html")) << opened[1];
    // Secure pages and mail go outside too; the viewer keeps its page.
    docs->linkClicked(QString("https://example.org/secure"));
    docs->linkClicked(QString("mailto:someone@example.org"));
    // The first two entries are compared with themselves, having been checked above; this adds the
    // two new addresses, their order, and that nothing else was opened.
    EXPECT_EQ(opened, (std::vector<std::string>{opened[0], opened[1], "https://example.org/secure",
                                                "mailto:someone@example.org"}));
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("Tools guide"));

    // The pop-up is labelled in the toolbar.
    QStringList labels;
    for (QLabel* label : docs->findChildren<QLabel*>())
        if (label->buddy() == docs->docsMenuButton()) labels << label->text();
    EXPECT_EQ(labels, QStringList{"Pick Extension"});

    // Setting the index from code does not emit activated, so the signal is emitted by hand to
    // stand for the user's choice.
    emit docs->docsMenuButton()->activated(plain);
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("Plain format"));
    EXPECT_FALSE(docs->backButton()->isEnabled()) << "history belongs to one item";
    docs->resize(640, 400);
    docs->show();
    const fs::path shot = fs::path(KL_BINARY_DIR) / "extension-docs.png";
    EXPECT_TRUE(docs->grab().save(QString::fromStdString(shot.string())));
}

// A desktop with no web browser registered: a web link clicked in the
// page is named in an alert, whose address can be copied, and the viewer
// keeps its page.
TEST_F(DocumentationViewer, WithoutABrowserAClickedWebLinkIsNamedInAnAlert) {
    test::StandInOpener opener(0);  // would take anything it is given
    test::DesktopWithoutBrowser desktop(root() / "no-desktop");
    std::vector<std::pair<std::string, std::string>> shown;
    application->setAlertPresenter([&](const std::string& m, const std::string& i) { shown.emplace_back(m, i); });
    DesktopOpener::install();
    docs->insertMenu(library->menus().documentationMenu());
    docs->loadHelpDoc(indexOf("Tools"));
    docs->resize(640, 400);
    docs->show();
    // The click below goes to a place on the screen, which is settled only once the window is laid
    // out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(docs.get()));
    QTextCursor web = docs->docsWeb()->document()->find("web");
    ASSERT_FALSE(web.isNull());
    // Moves the caret one character into the word and drops the selection: a match starting at 24
    // puts it at 25, between "w" and "e". The centre of its rectangle then lies on the link, not
    // at its edge. The rectangle is in viewport coordinates, hence the click on the viewport.
    web.setPosition(web.selectionStart() + 1);
    QTest::mouseClick(docs->docsWeb()->viewport(), Qt::LeftButton, {}, docs->docsWeb()->cursorRect(web).center());
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"The web address could not be opened.", "http://example.org/x"}}));
    EXPECT_TRUE(opener.asked().empty()) << "nothing is handed to the desktop's opener";
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("Tools guide"));
    AppController::setAddressOpener(nullptr);
}

TEST_F(DocumentationViewer, ARebuiltMenuKeepsTheItemShownWhileItIsThere) {
    docs->insertMenu(library->menus().documentationMenu());
    const int plain = indexOf("Plain");
    ASSERT_GE(plain, 0);
    docs->loadHelpDoc(plain);
    const std::string title = docs->docTitle();
    // The same menu again stands for a rebuild; the shown item has to be found in it, with the
    // pop-up and the viewer agreeing on its index.
    docs->insertMenu(library->menus().documentationMenu());
    EXPECT_EQ(docs->docTitle(), title);
    EXPECT_EQ(docs->docsMenuButton()->currentIndex(), docs->docIndex());

    // The item gone: the first one is shown.
    std::vector<LibraryMenuItem> fewer;
    for (const LibraryMenuItem& item : library->menus().documentationMenu())
        if (item.title != title) fewer.push_back(item);
    docs->insertMenu(fewer);
    EXPECT_EQ(docs->docIndex(), 0);

    // An item without documentation beeps and leaves the page shown.
    const QString shown = docs->docsWeb()->toPlainText();
    const int beeps = docs->beeps();
    // The library's menus are not rebuilt, so the item is still offered although its page is gone.
    fs::remove(root() / "data/Kinlore II/Formats/Plain.kfrmt/English.html");
    // The first item, shown since the shorter menu, is still in this one, so putting it in adds no
    // beep; the one counted below comes from loading "Plain".
    docs->insertMenu(library->menus().documentationMenu());
    docs->loadHelpDoc(indexOf("Plain"));
    EXPECT_EQ(docs->beeps(), beeps + 1);
    docs->insertMenu({});
    EXPECT_EQ(docs->beeps(), beeps + 2) << "an empty menu has no first item";
}

// A package's documentation names its page and its pictures; none of them
// is read from outside the package, and a name standing for a device or a
// pipe inside it shows a placeholder instead of holding the viewer.
struct HostileCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    // Runs after the menu is in the viewer and another page is shown, so the spoiled package is
    // met only when its item is chosen.
    std::function<void(const fs::path& plug, const fs::path& format, const fs::path& outside)> make;
    const char* item;  // the pop-up item chosen
    bool shows;        // false: the item beeps and the page shown before stays
};

const HostileCase kHostile[] = {
    {"HelpClimbingOut",
     [](const fs::path& plug, const fs::path&, const fs::path&) {
         // Four steps up from Tools.kplug pass Scripts, Kinlore II and data and reach the root, so
         // this names the secret page that really exists there. A refusal therefore cannot come
         // from a missing file.
         PropertyList::writeFile(Value(Dictionary{{"help", Value("../../../../outside/secret.html")}}), plug / "manifest.plist");
     },
     "Tools", false},
    {"HelpByAbsolutePath",
     [](const fs::path& plug, const fs::path&, const fs::path& outside) {
         PropertyList::writeFile(Value(Dictionary{{"help", Value((outside / "secret.html").string())}}),
                                 plug / "manifest.plist");
     },
     "Tools", false},
    {"HelpLinkedOut",
     [](const fs::path& plug, const fs::path&, const fs::path& outside) {
         // The old page must go first, since a link cannot be created over an existing name. The
         // name itself stays inside the package; only following the link leads out.
         fs::remove(plug / "Guide.html");
         fs::create_symlink(outside / "secret.html", plug / "Guide.html");
     },
     "Tools", false},
    {"HelpNamingAPipe",
     [](const fs::path& plug, const fs::path&, const fs::path&) {
         fs::remove(plug / "Guide.html");
         // Opening a pipe for reading waits for a writer, and none ever comes here, so a viewer
         // that opened it would hang the test.
         ASSERT_EQ(::mkfifo((plug / "Guide.html").c_str(), 0600), 0);
     },
     "Tools", false},
    {"FormatPageLinkedOut",
     [](const fs::path&, const fs::path& format, const fs::path& outside) {
         fs::remove(format / "English.html");
         fs::create_symlink(outside / "secret.html", format / "English.html");
     },
     "Plain", false},
    {"PicturesOfDevicesPipesAndOtherFolders",
     [](const fs::path& plug, const fs::path&, const fs::path&) {
         ASSERT_EQ(::mkfifo((plug / "pipe.png").c_str(), 0600), 0);
         fs::create_symlink("/dev/zero", plug / "zero.png");
         // Replaces the guide with a page that asks for endless, blocking and outside resources by
         // absolute path, link and climbing path, and for a stylesheet too. The page itself is
         // sound, so its text must still appear.
         std::ofstream(plug / "Guide.html") << "<h1>Tools guide</h1><img src=\"/dev/zero\"><img src=\"zero.png\">"
                                               "<img src=\"pipe.png\"><img src=\"../../../../outside/secret.png\">"
                                               "<link rel=\"stylesheet\" href=\"/dev/zero\">";
     },
     "Tools", true},
};

class HostileDocumentation : public DocumentationViewer, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileDocumentation, NothingIsReadFromOutsideOrWithoutEnd) {
    const fs::path plug = root() / "data/Kinlore II/Scripts/Tools.kplug";
    const fs::path format = root() / "data/Kinlore II/Formats/Plain.kfrmt";
    const fs::path outside = root() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "secret.html") << "<p>SECRET of the user</p>";
    std::ofstream(outside / "secret.png") << "not a picture";
    docs->insertMenu(library->menus().documentationMenu());
    // The item not under test is shown first, so that a refused page can be told from one that was
    // replaced.
    const int other = indexOf(GetParam().item == std::string("Tools") ? "Plain" : "Tools");
    ASSERT_GE(other, 0);
    ASSERT_TRUE(docs->loadHelpDoc(other));
    const QString before = docs->docsWeb()->toPlainText();
    GetParam().make(plug, format, outside);
    const int beeps = docs->beeps();

    emit docs->docsMenuButton()->activated(indexOf(GetParam().item));
    EXPECT_FALSE(docs->docsWeb()->toPlainText().contains("SECRET"));
    // A refusal is one beep with the earlier page untouched; the drawing and link checks below
    // need the package's own page on show.
    if (!GetParam().shows) {
        EXPECT_EQ(docs->beeps(), beeps + 1);
        EXPECT_EQ(docs->docsWeb()->toPlainText(), before);
        return;
    }
    EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("Tools guide"));
    // The pictures are asked for as the page is laid out and drawn.
    docs->resize(640, 400);
    docs->show();
    EXPECT_FALSE(docs->grab().isNull());
    // Links to what cannot be read show a placeholder page.
    for (const char* link : {"/dev/zero", "pipe.png", "../../../../outside/secret.html"}) {
        SCOPED_TRACE(link);
        docs->linkClicked(QString(link));
        EXPECT_TRUE(docs->docsWeb()->toPlainText().contains("This page cannot be shown.")) << docs->docsWeb()->toPlainText().toStdString();
        EXPECT_FALSE(docs->docsWeb()->toPlainText().contains("SECRET"));
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, HostileDocumentation, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kl
