// The start screen of a running Kinlore II, its quick buttons for a list
// of recent documents, and the Help menu: help pages, format help, the
// product's pages and the about panel, checked by the address handed to
// the desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QTest>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fstream>

#include "DocumentSteps.h"
#include "UiTestSupport.h"
#include "app/LibraryFolder.h"
#include "app/RecentDocuments.h"
#include "app/ui/AboutPanel.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/DocController.h"
#include "app/ui/HelpViewer.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/StartScreenController.h"
#include "app/ui/UpdateChecker.h"
#include "document/GEDCOMDocument.h"
#include "foundation/InsidePath.h"
#include "support/StandInOpener.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh application on the preferences of AppHome. Alerts, notes and opened
// addresses are caught in lists instead of reaching the screen or the desktop, and the tests
// compare those lists. The outlets are set before launch(), so whatever comes up at the start is
// caught too.
class RunningApplication : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        // AppHome::SetUp has to come first, since the application is built on its preferences.
        application = std::make_unique<KinloreApplication>(*defaults);
        application->setAlertPresenter([this](const std::string& m, const std::string&) { alerts.push_back(m); });
        // Notes go to the same list as alerts, so an empty list shows that neither was given.
        application->setInfoPresenter([this](const std::string& m, const std::string&) { alerts.push_back(m); });
        // Set on the class and not on this application: it would outlive the test, and it refers
        // to the fixture. TearDown takes it out again.
        AppController::setAddressOpener([this](const std::string& address) { opened.push_back(address); });
    }
    void TearDown() override {
        // The application goes before the preferences it was built on, which AppHome clears up
        // last.
        application.reset();
        AppController::setAddressOpener(nullptr);
        AppHome::TearDown();
    }
    // A launch is complete here once the empty window is visible; helpItem() relies on that
    // window. The start screen may come later, so tests that use it wait for it themselves.
    void launch() {
        ASSERT_TRUE(application->launch());
        ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() && application->emptyWindow()->isVisible(); }));
    }
    // Looks the item up in the empty window's menu bar, so it needs launch() first.
    QAction* helpItem(const QString& title) const { return test::menuItem(*application->emptyWindow(), "&Help", title); }

    std::unique_ptr<KinloreApplication> application;
    std::vector<std::string> alerts;
    std::vector<std::string> opened;
};

TEST_F(RunningApplication, StartScreenOpensTheSampleAndClosesWhenItIsOpen) {
    launch();
    // The start screen is waited for on its own, as launch() promises only the empty window.
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() && application->startScreen()->isVisible(); }));
    StartScreenController* screen = application->startScreen();
    EXPECT_EQ(screen->startAppVersion()->text(), QString::fromStdString(AppController::versionLine(false)));
    // Without recent documents the pop-up is off and the second button has nothing to open.
    EXPECT_FALSE(screen->recentFileMenu()->isEnabled());
    EXPECT_EQ(screen->sampleFileTwo()->text(), "(no recent file)");
    EXPECT_TRUE(screen->showCheckBox()->isChecked());
    const fs::path shot = fs::path(KL_BINARY_DIR) / "start-screen.png";
    EXPECT_TRUE(screen->grab().save(QString::fromStdString(shot.string())));

    // Unchecking stores at once; the screen stays.
    screen->showCheckBox()->click();
    EXPECT_FALSE(defaults->boolForKey("Show Startup Screen"));
    // The box speaks for the next start. The screen that is up now must not go because of it.
    EXPECT_TRUE(screen->isVisible());
    screen->sampleFileTwo()->click();  // "(no recent file)" does nothing
    screen->sampleFileOne()->click();
    ASSERT_TRUE(test::spinUntil([&] { return application->docController().documents().size() == 1; }));
    // The screen closes by itself once a document is open. The application is asked anew each
    // time, since `screen` may no longer point to anything by then.
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() == nullptr; }));
    EXPECT_TRUE(alerts.empty());
}

// A sample database that cannot be read is told about once.
TEST_F(RunningApplication, ASampleThatFailsToOpenIsToldOnce) {
    launch();
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() && application->startScreen()->isVisible(); }));
    // A failure could be told in two ways: by the document controller, caught here, or by the
    // application, caught in `alerts`. Just one of them may speak.
    std::vector<std::string> told;
    DocController::Prompts prompts;
    prompts.alert = [&](const QString& message, const QString&) { told.push_back(message.toStdString()); };
    application->docController().setPrompts(std::move(prompts));
    const fs::path sample = AppController::sharedLibrary()->sampleDatabasePath();
    fs::remove_all(sample);
    application->startScreen()->sampleFileOne()->click();
    // Waits for either of the two, so that a message from the wrong one fails the check below at
    // once instead of running out the wait.
    ASSERT_TRUE(test::spinUntil([&] { return !told.empty() || !alerts.empty(); }));
    // Another turn of the loop, in which a second message would arrive.
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(alerts, std::vector<std::string>{"The selected sample file failed to open."});
    EXPECT_TRUE(application->docController().documents().empty());
}

TEST_F(RunningApplication, StartScreenComesBackFromTheHelpMenuForAReturningUser) {
    launch();
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() != nullptr; }));
    application->startScreen()->close();
    // The application drops the screen only some turns after it is closed. Without this wait the
    // menu command could find the old one.
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() == nullptr; }));
    // The setting governs the start of the program. The Help menu shows the screen in spite of it,
    // and the check box then reflects the stored value.
    defaults->setObject(Value(false), "Show Startup Screen");
    helpItem("Show Start Screen")->trigger();
    ASSERT_NE(application->startScreen(), nullptr);
    EXPECT_FALSE(application->startScreen()->newUserType());
    EXPECT_FALSE(application->startScreen()->showCheckBox()->isChecked());
    StartScreenController* first = application->startScreen();
    helpItem("Show Start Screen")->trigger();
    // Asking again while the screen is up brings back the same object, not a second screen.
    EXPECT_EQ(application->startScreen(), first);
}

// The quick buttons for lists of recent documents.
TEST(StartScreenButtons, PickTheTwoMostRecentPackagesElseTheSample) {
    struct Case {
        std::vector<fs::path> recent;
        // The tags expected on the two buttons: an index into `recent`, or one of the two
        // constants. In the last case the packages stand at 0, 2 and 3; the buttons take 0 and 2,
        // skipping the .ged file at 1, and the third package gets none.
        int one, two;
        // Four recent files give 5 entries, the sample being the last. An empty list gives 0, not
        // 1.
        int menuItems;  // the sample's item follows the recent ones
    } cases[] = {
        {{}, StartScreenController::sampleFileTag, StartScreenController::noFileTag, 0},
        {{"/a/Old.ged", "/a/Older.ged"}, StartScreenController::sampleFileTag, StartScreenController::noFileTag, 3},
        {{"/a/Old.ged", "/a/Tree.gedpkg"}, 1, StartScreenController::sampleFileTag, 3},
        {{"/a/One.gedpkg", "/a/Old.ged", "/a/Two.gedpkg", "/a/Three.gedpkg"}, 0, 2, 5},
    };
    // A folder of its own in the build tree keeps the preferences of whoever runs the test out of
    // it.
    UserDefaults defaults("Kinlore II", fs::path(KL_BINARY_DIR) / "start-screen-buttons");
    for (const Case& c : cases) {
        std::vector<fs::path> asked;
        int samples = 0;
        StartScreenController::Commands commands;
        commands.openRecent = [&](const fs::path& path) { asked.push_back(path); };
        commands.openSample = [&] { ++samples; };
        StartScreenController screen(false, c.recent, commands, defaults);
        EXPECT_EQ(screen.sampleFileOne()->property("tag").toInt(), c.one);
        EXPECT_EQ(screen.sampleFileTwo()->property("tag").toInt(), c.two);
        EXPECT_EQ(screen.recentFileMenu()->count(), c.menuItems);
        screen.sampleFileOne()->click();
        screen.sampleFileTwo()->click();
        // Tags from 0 up are recent files, the constants lie below. In the third case the tags are
        // 1 and the sample's, so one path is asked for and the sample is opened once.
        const int packages = (c.one >= 0) + (c.two >= 0);
        EXPECT_EQ(int(asked.size()), packages);
        EXPECT_EQ(samples, (c.one == StartScreenController::sampleFileTag) + (c.two == StartScreenController::sampleFileTag));
        if (c.menuItems > 1) {
            // QComboBox sends this signal only for a choice by the user, so the test sends it.
            // Every list that is not empty has at least two files, so entry 1 is a recent file.
            emit screen.recentFileMenu()->activated(1);
            EXPECT_EQ(asked.back(), c.recent[1]);
        }
    }
}

TEST_F(RunningApplication, HelpMenuOpensPagesInTheBrowserOrTheHelpViewer) {
    launch();
    helpItem("Kinlore II Help")->trigger();
    helpItem("Quick Start")->trigger();
    helpItem("Tutorials")->trigger();
    helpItem("Mail to Support")->trigger();
    const std::string help = AppController::fileAddress(shipped() / "Kinlore_Help");
    // Compared as a whole, so order counts and a command that opened two addresses would show.
    EXPECT_EQ(opened, (std::vector<std::string>{help + "/index.html", help + "/Quick.html",
                                                std::string(AppController::productSite) + "/tutorials/index.html",
                                                "mailto:support@kinlore.org?subject=Re:%20Kinlore%20II"}));

    // Changed while the program runs: the command has to read the setting each time it is given.
    defaults->setObject(Value(false), "Open Help in Browser");
    opened.clear();
    helpItem("Kinlore II Help")->trigger();
    // The page must appear in one place only, the help window, and no longer go to the browser as
    // well.
    EXPECT_TRUE(opened.empty());
    ASSERT_NE(application->helpViewer(), nullptr);
    EXPECT_TRUE(application->helpViewer()->isVisible());
    EXPECT_TRUE(application->helpViewer()->browser()->toPlainText().contains("Kinlore II Help"));
    const fs::path shot = fs::path(KL_BINARY_DIR) / "help-viewer.png";
    EXPECT_TRUE(application->helpViewer()->grab().save(QString::fromStdString(shot.string())));
}

// "Open Help in Browser" is on, but no desktop browser takes the page:
// the help window shows it rather than nothing at all.
TEST_F(RunningApplication, HelpPagesNoBrowserOpensShowInTheHelpViewer) {
    std::vector<std::string> refused;
    // This kind of opener reports whether the address was taken. Answering false plays a desktop
    // without a browser, and it stands in for the fixture's own list.
    AppController::setCheckedAddressOpener([&](const std::string& address) {
        refused.push_back(address);
        return false;
    });
    launch();
    ASSERT_TRUE(defaults->boolForKey("Open Help in Browser"));
    // An empty name gives the folder of the format, under which its help page lies.
    const fs::path format = AppController::sharedLibrary()->templates().templateFilePath("");
    struct Case {
        const char* item;
        fs::path page;
    } cases[] = {
        {"Kinlore II Help", shipped() / "Kinlore_Help/index.html"},
        {"Quick Start", shipped() / "Kinlore_Help/Quick.html"},
        {"Format Help", format / "English.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Emptied for each command, so the check below sees exactly one request per command.
        refused.clear();
        helpItem(c.item)->trigger();
        EXPECT_EQ(refused, std::vector<std::string>{AppController::fileAddress(c.page)}) << "the browser is asked first";
        HelpViewer* viewer = application->helpViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isVisible());
        // The viewer is kept from one command to the next, so its being visible is not enough; the
        // page has to change too.
        EXPECT_EQ(viewer->browser()->source(), QUrl::fromLocalFile(QString::fromStdString(c.page.string())))
            << viewer->browser()->source().toString().toStdString();
    }
    EXPECT_TRUE(alerts.empty());
}

// A desktop whose opener has no browser to start answers with an error;
// every help command then shows its page in the help window.
TEST_F(RunningApplication, EveryHelpCommandShowsTheHelpWindowWhenTheDesktopOpenerFails) {
    // Takes the place of the desktop's opener, fails every request and keeps the addresses it was
    // asked for.
    test::StandInOpener failing(3);
    // Replaces the list the fixture set as opener, so these addresses are found in `failing` and
    // `opened` stays out of it.
    DesktopOpener::install();
    launch();
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() && application->startScreen()->isVisible(); }));
    // A guarded pointer, because the button belongs to the start screen: if that goes, the case
    // below fails cleanly instead of clicking a deleted button.
    QPointer<QPushButton> gettingStarted;
    for (QPushButton* button : application->startScreen()->findChildren<QPushButton*>())
        if (button->text() == "Getting Started") gettingStarted = button;
    ASSERT_NE(gettingStarted, nullptr);
    QMenu* bookmarks = nullptr;
    for (QAction* item : application->emptyWindow()->menuBar()->actions())
        if (item->menu() && item->menu()->objectName() == "Bookmarks") bookmarks = item->menu();
    ASSERT_NE(bookmarks, nullptr);
    // Qt sends this signal just before a menu opens. The menu is not opened here, so the test
    // sends it and looks for the item only afterwards.
    emit bookmarks->aboutToShow();
    QAction* bookmarksHelp = nullptr;
    for (QAction* item : bookmarks->actions())
        if (item->text() == "Bookmarks Help") bookmarksHelp = item;
    ASSERT_NE(bookmarksHelp, nullptr);

    const fs::path format = AppController::sharedLibrary()->templates().templateFilePath("");
    const fs::path help = shipped() / "Kinlore_Help";
    const fs::path bookmarksFolder = AppController::sharedLibrary()->libraryFile("Bookmarks");
    struct Case {
        const char* command;
        std::function<void()> give;
        // The page the help window has to end up on.
        fs::path page;
        // The address the desktop is expected to be asked for when it is not the page itself;
        // otherwise left out. Bookmarks Help asks for the Bookmarks folder and falls back on a
        // page about it.
        std::string asked;
    } const cases[] = {
        // First, while the start screen is up.
        {"Getting Started", [&] { ASSERT_TRUE(gettingStarted); gettingStarted->click(); }, help / "index.html", {}},
        {"Kinlore II Help", [&] { helpItem("Kinlore II Help")->trigger(); }, help / "index.html", {}},
        {"Quick Start", [&] { helpItem("Quick Start")->trigger(); }, help / "Quick.html", {}},
        {"Format Help", [&] { helpItem("Format Help")->trigger(); }, format / "English.html", {}},
        {"Bookmarks Help", [&] { bookmarksHelp->trigger(); }, help / "Customization/appsupport.html",
         QUrl::fromLocalFile(QString::fromStdString(bookmarksFolder.string())).toString().toStdString()},
    };
    EXPECT_EQ(helpItem("Kinlore II Help")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    std::size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Hidden first, so that a visible window proves this command showed it and not the one
        // before.
        if (application->helpViewer()) application->helpViewer()->hide();
        c.give();
        // The opener's failure is learned only after it has run, so the window comes up in a later
        // turn. The page is part of the condition, because the viewer may still hold the previous
        // one.
        ASSERT_TRUE(test::spinUntil([&] {
            HelpViewer* viewer = application->helpViewer();
            return viewer && viewer->isVisible() &&
                   viewer->browser()->source() == QUrl::fromLocalFile(QString::fromStdString(c.page.string()));
        }));
        const std::vector<std::string> addresses = failing.asked();
        // The opener's list grows over the whole test: 1 address after the first command, 5 after
        // the last. A command that skipped the desktop or asked it twice breaks the count.
        ASSERT_EQ(addresses.size(), ++asked) << "the desktop is asked first";
        EXPECT_EQ(addresses.back(), c.asked.empty() ? AppController::fileAddress(c.page) : c.asked);
    }
    EXPECT_TRUE(alerts.empty());
}

// A desktop with no web browser registered: help shows in the program's
// own window as soon as it is asked for (the desktop's opener would hand
// the page to an editor and take seconds to fail), and a web page of the
// Help menu that cannot be opened is named in an alert, whose address can
// be copied.
TEST_F(RunningApplication, WithoutABrowserHelpShowsAtOnceAndWebAddressesInAnAlert) {
    test::StandInOpener opener(0);  // would take anything it is given
    test::DesktopWithoutBrowser desktop(root() / "no-desktop");
    // Message and further text as pairs. The fixture keeps only the message, but the address
    // looked for here stands in the further text.
    std::vector<std::pair<std::string, std::string>> shown;
    application->setAlertPresenter([&](const std::string& m, const std::string& i) { shown.emplace_back(m, i); });
    DesktopOpener::install();
    launch();
    ASSERT_TRUE(defaults->boolForKey("Open Help in Browser"));
    const fs::path format = AppController::sharedLibrary()->templates().templateFilePath("");
    const fs::path help = shipped() / "Kinlore_Help";
    const struct {
        const char* item;
        fs::path page;
    } pages[] = {{"Kinlore II Help", help / "index.html"},
                 {"Quick Start", help / "Quick.html"},
                 {"Format Help", format / "English.html"}};
    for (const auto& c : pages) {
        SCOPED_TRACE(c.item);
        // Hidden so that the check below speaks for this command alone.
        if (application->helpViewer()) application->helpViewer()->hide();
        helpItem(c.item)->trigger();
        // Shown by the command itself, before any event is handled.
        HelpViewer* viewer = application->helpViewer();
        // Not waited for, unlike in the test before: with no browser known there is no opener
        // whose failure would have to be awaited.
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->browser()->source(), QUrl::fromLocalFile(QString::fromStdString(c.page.string())));
    }

    helpItem("Kinlore Web Site")->trigger();
    helpItem("Interface Formats Web Site")->trigger();
    const std::string site = AppController::productSite;
    // Compared as a whole: two web pages give two alerts, and the three help pages shown before
    // gave none.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"The web address could not be opened.", site + "/"},
                         {"The web address could not be opened.", site + "/interfaces/index.html"}}));
    EXPECT_TRUE(opener.asked().empty()) << "nothing is handed to the desktop's opener";
    AppController::setAddressOpener(nullptr);
}

// Every alert's text can be selected and copied (a path, an address).
TEST(AlertText, CanBeSelectedAndCopied) {
    QWidget window;
    window.show();
    // Returns while the alert is still up, which is why the box can be looked for among the
    // window's children in the next line.
    AppAlerts::criticalAlert("The web address could not be opened.", std::string("https://www.kinlore.org/"), &window);
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    // The names Qt gives the two labels of a QMessageBox, the text and the informative text.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto* label = box->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << name;
    }
    box->close();
}

TEST_F(RunningApplication, EscapeOrCtrlWClosesTheHelpWindow) {
    // With a browser that refuses, the Help command brings up the window this test is about.
    AppController::setCheckedAddressOpener([](const std::string&) { return false; });
    launch();
    // The window is opened anew for each key, since the one before has closed it.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        helpItem("Kinlore II Help")->trigger();
        HelpViewer* viewer = application->helpViewer();
        ASSERT_TRUE(viewer && viewer->isVisible());
        // A shortcut works only in the active window, and a test run may leave another one active.
        QApplication::setActiveWindow(viewer);
        QTest::keySequence(viewer, keys);
        EXPECT_TRUE(test::spinUntil([&] { return !viewer->isVisible(); }));
    }
    // Shared by the whole program, so the refusing opener is taken out again for the tests that
    // follow.
    AppController::setCheckedAddressOpener(nullptr);
}

// A database opened while the start screen stays: shown again, its Recent
// pop-up lists the database and can be used.
TEST_F(RunningApplication, TheStartScreensRecentMenuFollowsTheDocumentsOpened) {
    launch();
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() && application->startScreen()->isVisible(); }));
    StartScreenController* screen = application->startScreen();
    // Fatal, because the test means something only if the pop-up starts out empty and off.
    ASSERT_FALSE(screen->recentFileMenu()->isEnabled());
    const fs::path file = root() / "recent.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
    std::string error;
    GEDCOMDocument* opened = test::openedDocument(application->docController(), file, &error);
    ASSERT_NE(opened, nullptr) << error;
    // Given while the first screen may still be up. The pointer is fetched again below, as the
    // command is free to put another screen in its place.
    helpItem("Show Start Screen")->trigger();
    screen = application->startScreen();
    ASSERT_TRUE(screen && screen->isVisible());
    EXPECT_TRUE(screen->recentFileMenu()->isEnabled());
    ASSERT_GE(screen->recentFileMenu()->count(), 1);
    // The entry shows the file's name without its folder.
    EXPECT_EQ(screen->recentFileMenu()->itemText(0).toStdString(), "recent.ged");
}

// Recent files left by an earlier run: the pop-up is on at launch and its
// title is drawn as a button's text, not in the grey of a switched-off one.
TEST_F(RunningApplication, TheRecentPopUpIsOnAndLooksOnWhenRecentFilesExist) {
    const fs::path file = root() / "earlier.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
    // Written into the preferences before the launch, so the program meets it as something an
    // earlier run left.
    RecentDocuments(*defaults).noteNewRecentDocumentURL(file);
    launch();
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() && application->startScreen()->isVisible(); }));
    QComboBox* recent = application->startScreen()->recentFileMenu();
    EXPECT_TRUE(recent->isEnabled());
    ASSERT_GE(recent->count(), 1);
    EXPECT_EQ(recent->itemText(0).toStdString(), "earlier.ged");
    // QComboBox draws its title in the placeholder colour while no entry is chosen. Unless that is
    // set to the colour of button text, an enabled pop-up looks switched off.
    const QPalette& colours = recent->palette();
    EXPECT_EQ(colours.color(QPalette::Active, QPalette::PlaceholderText),
              colours.color(QPalette::Active, QPalette::ButtonText));
}

// A package named in Latin-1, as an older system or a backup leaves it:
// opened, changed and saved in one run, it is the first recent document on
// the start screen of the next run, with the preferences of the first, and
// opens again from there.
TEST_F(RunningApplication, APackageNamedInLatin1IsRecentAfterARestartAndOpensAgain) {
    launch();
    const fs::path file = root() / "in.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
    // Two single bytes E9, which are not valid UTF-8. A step that took the path through UTF-8 text
    // would change them and then miss the package.
    const fs::path package = root() / "Famille_\xE9t\xE9.gedpkg";
    std::string error;
    GEDCOMDocument* imported = test::openedDocument(application->docController(), file, &error);
    ASSERT_NE(imported, nullptr) << error;
    ASSERT_TRUE(imported->saveToURL(package));
    // The imported document is closed first, so that the package is read back from disk as a
    // document of its own.
    ASSERT_TRUE(test::closed(application->docController(), *imported));
    GEDCOMDocument* opened = test::openedDocument(application->docController(), package, &error);
    ASSERT_NE(opened, nullptr) << error;
    // A second person beside the one from the file. The count of 2 at the end shows that the
    // change was saved into the package.
    opened->gedcomModel().createNewRecordOfType("INDI");
    ASSERT_TRUE(opened->saveToURL(package));
    // An ordinary setting beside the odd path. It has to survive as well, since a path that
    // spoiled the stored preferences would take the others with it.
    ASSERT_TRUE(defaults->setObject(Value(17), "Autosave minutes"));

    // Quit, and start again on the preferences the first run left.
    application.reset();
    // The preferences go after the application that uses them and before new ones are read, so
    // what follows comes from disk and not from memory.
    defaults.reset();
    alerts.clear();
    defaults = std::make_unique<UserDefaults>("Kinlore II", root() / "config");
    EXPECT_EQ(defaults->integerForKey("Autosave minutes"), 17);
    // A new application has none of the presenters given in SetUp, so they are set again. The
    // address opener belongs to the class and is still in place.
    application = std::make_unique<KinloreApplication>(*defaults);
    application->setAlertPresenter([this](const std::string& m, const std::string&) { alerts.push_back(m); });
    application->setInfoPresenter([this](const std::string& m, const std::string&) { alerts.push_back(m); });
    launch();
    ASSERT_TRUE(test::spinUntil([&] { return application->startScreen() && application->startScreen()->isVisible(); }));
    QPushButton* recent = application->startScreen()->sampleFileOne();
    // Only the plain part of the name is compared; how the two odd bytes are shown is left open.
    EXPECT_TRUE(recent->text().contains("Famille_")) << recent->text().toStdString();
    recent->click();
    ASSERT_TRUE(test::spinUntil([&] { return application->docController().documents().size() == 1; }));
    GEDCOMDocument* again = application->docController().documents().front();
    // Compares the path itself, byte for byte, and so catches what the shown name may hide.
    EXPECT_EQ(again->myFileName(), package);
    EXPECT_EQ(again->gedcomModel().recordsIndex().listForType("INDI")->count(), 2u);
    // The streamed part is evaluated only when the check fails, that is, when there is a first
    // alert to name.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(RunningApplication, SearchHelpListsThePagesThatHoldTheWordsAndShowsOne) {
    launch();
    // The help window searches even while pages open in the browser.
    helpItem("Search Help...")->trigger();
    HelpViewer* viewer = application->helpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // The preference for the browser holds for pages, not for the search, so no address may have
    // been handed out.
    EXPECT_TRUE(opened.empty());
    // Capitals and word order differ from the page's title, so the search must ignore case and
    // look for the words one by one.
    QTest::keyClicks(viewer->searchField(), "MERGE duplicate");
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    ASSERT_TRUE(viewer->results()->isVisible());
    ASSERT_GE(viewer->results()->count(), 1);
    QStringList titles;
    for (int i = 0; i < viewer->results()->count(); ++i) titles << viewer->results()->item(i)->text();
    EXPECT_EQ(titles.front(), "Merging Records") << titles.join(", ").toStdString();
    EXPECT_FALSE(titles.contains("Tempolin")) << "a page without every word is not listed";
    QListWidgetItem* first = viewer->results()->item(0);
    // The rectangle of an item is given in coordinates of the list's viewport, so the click is
    // sent there and not to the list.
    QTest::mouseClick(viewer->results()->viewport(), Qt::LeftButton, {},
                      viewer->results()->visualItemRect(first).center());
    EXPECT_TRUE(viewer->browser()->source().toString().endsWith("Kinlore_Help/Editing/mergerecords.html"))
        << viewer->browser()->source().toString().toStdString();
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Merge Duplicate UUIDs"));
    viewer->resize(760, 620);
    const fs::path shot = fs::path(KL_BINARY_DIR) / "help-search.png";
    EXPECT_TRUE(viewer->grab().save(QString::fromStdString(shot.string())));

    // setText replaces the earlier words; typing would have added to them.
    viewer->searchField()->setText("zzqx nowhere");
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);
    // A search without a hit leaves one row with a message. It looks like a result, so clicking it
    // is tried below and must leave the page as it was.
    ASSERT_EQ(viewer->results()->count(), 1);
    EXPECT_TRUE(viewer->results()->item(0)->text().startsWith("No help page mentions"));
    QTest::mouseClick(viewer->results()->viewport(), Qt::LeftButton, {},
                      viewer->results()->visualItemRect(viewer->results()->item(0)).center());
    EXPECT_TRUE(viewer->browser()->source().toString().endsWith("mergerecords.html")) << "the message opens nothing";
}

TEST_F(RunningApplication, FormatHelpShowsTheFormatsPageOrSaysThereIsNone) {
    launch();
    LibraryFolder* library = AppController::sharedLibrary();
    const fs::path format = library->templates().templateFilePath("");
    helpItem("Format Help")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], AppController::fileAddress(format / "English.html"));
    EXPECT_TRUE(fs::exists(format / "helpType.css"));

    // Without this page the format has no help, while the rest of the format stays in place.
    fs::remove(format / "English.html");
    // The beeps are a running total, so the count before the command is noted and exactly one more
    // is expected.
    const int beeps = application->beeps();
    helpItem("Format Help")->trigger();
    EXPECT_EQ(application->beeps(), beeps + 1);
    EXPECT_EQ(alerts, std::vector<std::string>{"The current format does not have any help documentation"});
    // Still the one address from the first command: a page that is not there is not handed to the
    // browser.
    EXPECT_EQ(opened.size(), 1u);
}

// A format's help page is a page of the format: pictures that name a
// device, a pipe or a file outside it show a placeholder in the help
// window, and so do the pages its links lead to there.
TEST_F(RunningApplication, FormatHelpReadsNothingEndlessOrOutsideTheFormat) {
    // A browser that refuses makes the page open in the help window, the place that has to watch
    // what it reads.
    AppController::setCheckedAddressOpener([](const std::string&) { return false; });
    launch();
    const fs::path format = AppController::sharedLibrary()->templates().templateFilePath("");
    // Fatal and placed before the first write: if the format lay outside the test's home, the
    // lines below would overwrite files that are not the test's own.
    ASSERT_TRUE(InsidePath::isWithin(format, root())) << "the test writes into the library's copy only";
    // An ordinary, readable file one could show, kept outside the format's folder. Its place alone
    // has to rule it out.
    std::ofstream(root() / "secret.html") << "<p>SECRET of the user</p>";
    // A pipe inside the format, with nobody writing to it. Opening it the plain way would wait for
    // a writer that never comes, so being in the right folder is not enough.
    ASSERT_EQ(::mkfifo((format / "pipe.png").c_str(), 0600), 0);
    std::ofstream(format / "English.html") << "<h1>Format guide</h1><img src=\"/dev/zero\"><img src=\"pipe.png\">"
                                              "<a href=\"/dev/zero\">zero</a>";
    helpItem("Format Help")->trigger();
    HelpViewer* viewer = application->helpViewer();
    ASSERT_TRUE(viewer && viewer->isVisible());
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Format guide"));
    // Drawing the page makes the browser load its pictures. /dev/zero has no end and the pipe no
    // writer, so reading either would hang the test here.
    EXPECT_FALSE(viewer->grab().isNull()) << "the pictures are asked for as the page is drawn";
    // One case for each reason to refuse: a device, a pipe inside the format, and a normal file
    // outside it.
    for (const fs::path& page : {fs::path("/dev/zero"), format / "pipe.png", root() / "secret.html"}) {
        SCOPED_TRACE(page.string());
        // Sets the page directly, as following a link on it would.
        viewer->browser()->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
        EXPECT_TRUE(viewer->browser()->toPlainText().contains("This page cannot be shown."));
        EXPECT_FALSE(viewer->browser()->toPlainText().contains("SECRET"));
    }
    // Removed so that nothing that later walks the folder comes upon the pipe.
    fs::remove(format / "pipe.png");
    AppController::setCheckedAddressOpener(nullptr);
}

TEST_F(RunningApplication, AboutPanelShowsTheVersionAndLinks) {
    launch();
    helpItem("About Kinlore II")->trigger();
    AboutPanel* about = application->aboutPanel();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    // The panel shows the other form of the version line than the start screen, which asks for it
    // with false.
    EXPECT_EQ(about->appVersion()->text(), QString::fromStdString(AppController::versionLine(true)));
    EXPECT_TRUE(about->webSiteButton()->font().underline());
    about->webSiteButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{std::string(AppController::productSite) + "/"});
    const fs::path shot = fs::path(KL_BINARY_DIR) / "about-panel.png";
    EXPECT_TRUE(about->grab().save(QString::fromStdString(shot.string())));
    helpItem("About Kinlore II")->trigger();
    // A second call brings back the same panel instead of adding one.
    EXPECT_EQ(application->aboutPanel(), about);
}

TEST_F(RunningApplication, DerevAzeduzePageFollowsTheLocalPlaceDataSetting) {
    launch();
    // The value is set after the launch, so the address has to be put together when the command is
    // given. With 2 it names port 8080 and a folder after the tilde.
    defaults->setObject(Value(2), "Use Local Place Data");
    helpItem("Derev Azeduze Web Page")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find(":8080/~"), std::string::npos) << opened[0];
    EXPECT_TRUE(opened[0].ends_with("/Kinlore%20II/Mundora.html"));
}

// Help > Check for Updates... reads the version list of a site on this
// machine and tells every outcome; its buttons open the product's pages.
TEST_F(RunningApplication, CheckForUpdatesTellsWhatTheVersionListSays) {
    // The server reads this anew for each request, so the test changes the answer by assigning to
    // it. Empty means the list is missing and is answered with 404.
    QByteArray versionList;
    QTcpServer server;
    // Listens on this machine only, on a free port chosen by the system, so no test run depends on
    // the network or on a fixed port.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            const bool found = socket->readAll().startsWith("GET /downlds/KLIIVersion.plist ") && !versionList.isEmpty();
            const QByteArray body = found ? versionList : QByteArray("missing");
            socket->write((found ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n") +
                          QByteArray("Content-Length: ") + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes once the answer is written out. The closing leads to `disconnected`, on which
            // the socket deletes itself.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.serverPort());
    // Set before any check is made, so that no request goes to the real site.
    UpdateChecker::setSite(site);
    launch();

    // Answers the alert with the button of that title, noting what it said.
    struct Told {
        // Text and further text in one string, joined by a bar.
        std::string text;
        QStringList buttons;
    };
    // Gives the menu command and answers the alert that follows. The answer comes from a timer,
    // because an alert that runs its own event loop would keep the command from returning, while
    // the timer goes on ticking inside that loop.
    auto check = [&](const QString& press) {
        Told told;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No alert yet, or another kind of window: the next tick tries again.
            if (!box) return;
            told.text = (box->text() + "|" + box->informativeText()).toStdString();
            // All titles are noted before any button is pressed, since the press ends the alert.
            for (QAbstractButton* button : box->buttons()) told.buttons << button->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press) button->click();
        });
        answer.start(20);
        helpItem("Check for Updates...")->trigger();
        test::spinUntil([&] { return !told.text.empty(); });
        // Waits until the alert is gone, so that the next check cannot take it for its own.
        test::spinUntil([] { return QApplication::activeModalWidget() == nullptr; });
        return told;
    };

    // The list is still empty here, so the site answers 404 and the failure has to be told rather
    // than passed over.
    Told told = check("OK");
    EXPECT_EQ(told.text, "The latest version information could not be read from the web.|Either the version "
                         "information file is missing or you are not connected to the web.");

    versionList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>Official</key><array><string>9.1</string><string>3 March 2026</string>"
                  "<string>9.1</string><string>4</string></array></dict></plist>";
    // Emptied so that the comparison below sees only what the Release Notes button opens.
    opened.clear();
    told = check("Release Notes");
    // Only the part before the bar is compared. Version, date and build come from the first,
    // second and fourth entry of the list.
    EXPECT_EQ(told.text.substr(0, told.text.find('|')),
              "A newer version of Kinlore II (9.1 build 4) posted 3 March 2026 is available for downloading.");
    EXPECT_EQ(told.buttons, (QStringList{"Get Later", "Release Notes", "Download"}));
    // The place on the page is made of the version without its dot and the build: 9.1 and 4 give
    // v914.
    EXPECT_EQ(opened, std::vector<std::string>{site + "/downlds/KLRelease.html#v914"});

    // The same list grown past any version list's size is not read.
    const QByteArray padded = versionList;
    // Puts 2 << 20, that is 2,097,152, spaces in front of the first key. Blanks between elements
    // leave the XML well formed, so only its size can be the reason to refuse it.
    versionList = padded.left(padded.indexOf("<key>")) + QByteArray(2 << 20, ' ') + padded.mid(padded.indexOf("<key>"));
    told = check("OK");
    // The same words as for a missing list: the version read a moment ago must not be offered
    // again.
    EXPECT_EQ(told.text, "The latest version information could not be read from the web.|Either the version "
                         "information file is missing or you are not connected to the web.");
}

}  // namespace
}  // namespace kl
