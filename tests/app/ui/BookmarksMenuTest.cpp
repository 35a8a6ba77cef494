// The Bookmarks menu of every document window: the web location files of
// the library's "Bookmarks" folder, found again after the folder changes,
// each opening its page; damaged files reported by name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <fstream>

#include "DocumentSteps.h"
#include "UiTestSupport.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// The address goes into the XML as it is, so it must not hold '&' or '<'. Missing parent folders
// are created, which is how a test makes a category. The stream closes at the end of its
// statement, so the file is complete on return.
void writeBookmark(const fs::path& file, const std::string& address) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><dict><key>URL</key><string>"
                        << address << "</string></dict></plist>\n";
}

// Separators are written as "-", so a single list comparison checks the titles, their order and
// the dividing line.
QStringList titles(const QMenu& menu) {
    QStringList found;
    for (const QAction* item : menu.actions()) found << (item->isSeparator() ? QString("-") : item->text());
    return found;
}

// Gives the first item whose text matches exactly, or null. Of two items with the same title the
// second cannot be reached this way.
QAction* itemTitled(const QMenu& menu, const QString& title) {
    for (QAction* item : menu.actions())
        if (item->text() == title) return item;
    return nullptr;
}

// The menu is recognised by its object name, not by the title shown; null means that the window
// has none.
QMenu* bookmarksMenu(QMainWindow& window) {
    for (QAction* item : window.menuBar()->actions())
        if (item->menu() && item->menu()->objectName() == "Bookmarks") return item->menu();
    return nullptr;
}

// Opens the menu as a click on its title does.
void openMenu(QMenu& menu) { emit menu.aboutToShow(); }

// Each test runs a launched application whose two ways out are caught: alerts land in alerts and
// opened addresses in opened, in the order they come. A test can thus check what was opened and
// that nothing was reported.
class BookmarksMenu : public test::AppHome {
protected:
    void SetUp() override {
        // The base comes first, since the application is built on its defaults.
        AppHome::SetUp();
        application = std::make_unique<KinloreApplication>(*defaults);
        application->setAlertPresenter([this](const std::string& m, const std::string& i) { alerts.push_back(m + " | " + i); });
        ASSERT_TRUE(application->launch());
        // Launching leaves work in a start queue; the tests begin, and the library is asked for,
        // only when that queue is gone.
        ASSERT_TRUE(test::spinUntil([&] { return !application->appController().startQueue(); }));
        AppController::setAddressOpener([this](const std::string& address) { opened.push_back(address); });
        bookmarks = AppController::sharedLibrary()->libraryFile("Bookmarks");
    }
    void TearDown() override {
        // The opener is set on the class, not on an object, and its lambda holds this fixture, so
        // it must be cleared before the fixture is destroyed.
        AppController::setAddressOpener(nullptr);
        // The application was built on the base's defaults, so it goes before the base clears up.
        application.reset();
        AppHome::TearDown();
    }
    std::unique_ptr<KinloreApplication> application;
    std::vector<std::string> alerts;
    std::vector<std::string> opened;
    fs::path bookmarks;
};

TEST_F(BookmarksMenu, EveryDocumentWindowHasItAndAFileAddedShowsAfterARefresh) {
    application->docController().setWindowFactory(
        [](GEDCOMDocument&, DocController&) { return std::make_unique<QMainWindow>(); });
    // Called before any document is open: the window that the factory makes later must still get
    // the menu.
    application->addBookmarksMenuToDocumentWindows();
    const fs::path file = root() / "tree.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
    GEDCOMDocument* document = test::openedDocument(application->docController(), file);
    ASSERT_NE(document, nullptr);
    QMainWindow* window = application->docController().windowForDocument(*document);
    ASSERT_NE(window, nullptr);
    QMenu* menu = bookmarksMenu(*window);
    ASSERT_NE(menu, nullptr);
    openMenu(*menu);
    // With no bookmarks only the fixed part is left, starting with its separator.
    EXPECT_EQ(titles(*menu), (QStringList{"-", "Refresh Bookmarks", "Bookmarks Help"}));

    writeBookmark(bookmarks / "Parish Registers.webloc", "https://registers.example/search?q=brennow");
    // Only the last extension is dropped from the title, so "State Archive.v2.webloc" shows as
    // "State Archive.v2".
    writeBookmark(bookmarks / "Archives" / "State Archive.v2.webloc", "https://archive.example/");
    itemTitled(*menu, "Refresh Bookmarks")->trigger();
    openMenu(*menu);
    // "Archives" would sort before "Parish Registers" by name, so this order shows that bookmarks
    // of the folder itself stand before its categories.
    EXPECT_EQ(titles(*menu), (QStringList{"Parish Registers", "Archives", "-", "Refresh Bookmarks", "Bookmarks Help"}));

    // A bookmark in a category opens the file of its category folder.
    QMenu* archives = itemTitled(*menu, "Archives")->menu();
    ASSERT_NE(archives, nullptr);
    QAction* archive = itemTitled(*archives, "State Archive.v2");
    ASSERT_NE(archive, nullptr);
    archive->trigger();
    itemTitled(*menu, "Parish Registers")->trigger();
    // The addresses stand in the order of the clicks, the one from the category first.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://archive.example/", "https://registers.example/search?q=brennow"}));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(BookmarksMenu, TheStandInWindowsMenuFollowsTheFolderWithoutARefresh) {
    ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() && application->emptyWindow()->isVisible(); }));
    QMenu* menu = bookmarksMenu(*application->emptyWindow());
    ASSERT_NE(menu, nullptr);
    writeBookmark(bookmarks / "Census.webloc", "https://census.example/");
    // The change is noticed through events, so the menu is opened anew on each try until the item
    // is there. "Refresh Bookmarks" is not triggered.
    EXPECT_TRUE(test::spinUntil([&] {
        openMenu(*menu);
        return itemTitled(*menu, "Census") != nullptr;
    }));
}

// Category folders copied into the Bookmarks folder: the copy goes on while
// the menu reads the new folders, so a bookmark lands in a folder the menu
// has just read; the watch on that folder brings it in. Later the user
// makes a folder and saves a bookmark into it.
TEST_F(BookmarksMenu, BookmarksInNewCategoryFoldersShowWithoutARefresh) {
    ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() && application->emptyWindow()->isVisible(); }));
    QMenu* menu = bookmarksMenu(*application->emptyWindow());
    ASSERT_NE(menu, nullptr);
    // The category, its submenu and the bookmark may each be missing while the change is on its
    // way, so every step is checked before the next. The menu is opened anew on each call, and
    // items must not be kept from one call to the next.
    auto shows = [&](const QString& category, const QString& title) {
        openMenu(*menu);
        QAction* folder = itemTitled(*menu, category);
        return folder && folder->menu() && itemTitled(*folder->menu(), title);
    };
    LibraryFolder& library = *AppController::sharedLibrary();
    // A copy of the library's own menus, put back below once the replacement has done its work.
    const LibraryMenus reading = library.menus();
    bool copied = false;
    // The menu asks for the folder after "Archives" once it has read "Archives".
    library.menus() = LibraryMenus(
        [&](const std::string& relative) {
            // Acts out the copy that is still going on: when the menu asks for "Census" it is done
            // with "Archives", and just then a bookmark is written into "Archives". The flag is
            // set first and lets this happen once, so later reads of the folders add nothing.
            if (relative == "Bookmarks/Census" && !copied) {
                copied = true;
                writeBookmark(bookmarks / "Archives" / "State Archive.webloc", "https://archive.example/");
            }
            // Apart from that one write, paths are resolved as the library does it.
            return library.libraryFile(relative);
        },
        [&](const std::string& relative) { return library.libraryFile(relative); });
    // Both folders start empty, so the bookmark can only come from the write above.
    fs::create_directories(bookmarks / "Archives");
    fs::create_directories(bookmarks / "Census");
    EXPECT_TRUE(test::spinUntil([&] { return shows("Archives", "State Archive"); }));
    // Without this check the test could pass although the bookmark never arrived in the middle of
    // a reading.
    EXPECT_TRUE(copied);
    // The replacement refers to local variables of this test, so it must not outlive them.
    library.menus() = reading;

    auto* watcher = application->findChild<QFileSystemWatcher*>();
    ASSERT_NE(watcher, nullptr);
    fs::create_directories(bookmarks / "Parishes");
    const QString parishes = QDir::cleanPath(QString::fromStdString((bookmarks / "Parishes").string()));
    // The bookmark is written only once the new folder is being watched. Written earlier, it could
    // be picked up by the reading that found the folder, and the watch would not be tested. Both
    // paths go through cleanPath, so that a different spelling of the same folder still matches.
    ASSERT_TRUE(test::spinUntil([&] {
        const QStringList watched = watcher->directories();
        return std::any_of(watched.begin(), watched.end(), [&](const QString& path) { return QDir::cleanPath(path) == parishes; });
    }));
    writeBookmark(bookmarks / "Parishes" / "Brennow.webloc", "https://brennow.example/");
    EXPECT_TRUE(test::spinUntil([&] { return shows("Parishes", "Brennow"); }));
}

// Files copied from other systems often spell the extension in capitals:
// the menu lists them, so each opens its own page, also beside a file whose
// name differs only in the extension's case.
TEST_F(BookmarksMenu, ABookmarkWhoseExtensionIsNotLowerCaseOpens) {
    // The rows stand in the order in which the items are triggered below, because the expected
    // addresses are taken from them in turn. Moving a row changes what the test expects.
    struct Case {
        const char* file;
        const char* title;
        const char* address;
    } const cases[] = {
        {"Upper site.WEBLOC", "Upper site", "https://upper.example/"},
        {"Mixed site.WebLoc", "Mixed site", "https://mixed.example/"},
        {"Archives/County.Webloc", "County", "https://county.example/"},
        {"Archives/County.webloc", "County", "https://county-lower.example/"},
    };
    for (const Case& c : cases) writeBookmark(bookmarks / c.file, c.address);
    application->refreshBookmarksMenu();
    QMainWindow window;
    application->addBookmarksMenu(window);
    QMenu* menu = bookmarksMenu(window);
    ASSERT_NE(menu, nullptr);
    QMenu* archives = itemTitled(*menu, "Archives")->menu();
    ASSERT_NE(archives, nullptr);
    // Both files show as "County", and itemTitled would find only the first, so the items are
    // collected here.
    std::vector<QAction*> countyItems;
    for (QAction* item : archives->actions())
        if (item->text() == "County") countyItems.push_back(item);
    ASSERT_EQ(countyItems.size(), 2u);
    itemTitled(*menu, "Upper site")->trigger();
    itemTitled(*menu, "Mixed site")->trigger();
    for (QAction* item : countyItems) item->trigger();
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.address);
    // In the menu's order: the file names sorted, "County.Webloc" first.
    EXPECT_EQ(opened, expected);
    // The message is put together only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// Three ways to fail: XML that breaks off, a sound file without an address, and a sound file whose
// address names a program on this machine. Each still has its item in the menu; triggering it
// gives one alert with the file's full path and opens nothing.
TEST_F(BookmarksMenu, ADamagedOrUnsafeBookmarkIsReportedByNameAndOpensNothing) {
    struct Case {
        const char* name;
        std::string contents;
    } const cases[] = {
        {"Broken", "<plist><dict><key>URL</key>"},
        {"No Address", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>"},
        {"Program", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>URL</key>"
                    "<string>file:///usr/bin/xterm</string></dict></plist>"},
    };
    // Unlike writeBookmark, the stream below does not create the folder.
    fs::create_directories(bookmarks);
    for (const Case& c : cases) std::ofstream(bookmarks / (std::string(c.name) + ".webloc")) << c.contents;
    application->refreshBookmarksMenu();
    QMainWindow window;
    application->addBookmarksMenu(window);
    QMenu* menu = bookmarksMenu(window);
    ASSERT_NE(menu, nullptr);
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one below belongs to this file alone.
        alerts.clear();
        QAction* item = itemTitled(*menu, c.name);
        ASSERT_NE(item, nullptr) << c.name;
        item->trigger();
        // An assertion that ends the test, since the next line reads alerts[0].
        ASSERT_EQ(alerts.size(), 1u) << c.name;
        EXPECT_NE(alerts[0].find((bookmarks / (std::string(c.name) + ".webloc")).string()), std::string::npos) << alerts[0];
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(BookmarksMenu, HelpOpensTheBookmarksFolder) {
    QMainWindow window;
    application->addBookmarksMenu(window);
    itemTitled(*bookmarksMenu(window), "Bookmarks Help")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + bookmarks.string());
}

}  // namespace
}  // namespace kl
