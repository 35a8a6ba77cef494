#pragma once
// KinloreApplication: the desktop half of the application object. It owns
// the AppController (launch, start queue, activations, shut-down) and the
// document controller, answers the controller's AppDesktop questions with
// Qt, turns the application's activation and quit into the controller's
// steps, and shows a small stand-in window with the File menu whenever no
// database is open, until the start screen exists.
//
// Ownership: made once by main() (or a test) after the QApplication and
// destroyed before it. Thread: main thread.
#include <QMainWindow>
#include <QObject>
#include <QPointer>

class QFileSystemWatcher;
class QMenu;

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/AppDesktop.h"
#include "app/ui/ScriptsHost.h"
#include "app/ui/StartScreenController.h"

namespace kl {

class AboutPanel;
class DocController;
class HelpViewer;
class MainLoopRequest;
class PreferencesController;

class GEDCOMDocument;

class KinloreApplication : public QObject, public AppDesktop {
    Q_OBJECT
public:
    using AlertPresenter = std::function<void(const std::string& message, const std::string& information)>;

    explicit KinloreApplication(UserDefaults& defaults = UserDefaults::standard(), QObject* parent = nullptr);
    ~KinloreApplication() override;

    // Registers the defaults and runs the launch steps. False when a step
    // failed: the alert was shown and the application should end.
    bool launch();
    AppController& appController() { return *app_; }
    DocController& docController() { return *docController_; }
    // Opens the files (those of the command line, or handed over by a later
    // start); an activation that comes while they are read waits for them.
    void openFiles(const std::vector<std::filesystem::path>& files);
    // File ▸ Quit: reviews the open documents, then ends the event loop;
    // false when the user kept one open. A database the user saves in the
    // review closes once its save is over, and the review goes on then:
    // true meanwhile (and false from then on if the save failed). Asked for
    // from a nested loop (a dialog, a question) or while an operation is
    // under way, it ends those loops first and comes back from the main
    // loop once the operation is over (MainLoopRequest): false for now.
    bool quit();
    // The stand-in window's "Open Sample Database": the sample of the
    // installed library.
    void openSampleDatabase();
    // Shut-down without the review (the event loop is ending); runs once.
    void terminateApplication();
    bool terminated() const { return terminated_; }
    // From the moment Quit's review starts until it is cancelled.
    bool quitting() const { return quitting_; }
    // Tests replace the critical and informational alerts.
    void setAlertPresenter(AlertPresenter presenter) { alertPresenter_ = std::move(presenter); }
    void setInfoPresenter(AlertPresenter presenter) { infoPresenter_ = std::move(presenter); }
    // The stand-in window shown while no database is open.
    QMainWindow* emptyWindow() const { return emptyWindow_.data(); }
    // The scripts side (interpreter, run panel, Extensions menu); set before
    // launch. Without one the program runs no scripts.
    void setScriptsHost(std::shared_ptr<ScriptsHost> host) { scripts_ = std::move(host); }
    ScriptsHost* scriptsHost() const { return scripts_.get(); }

    // File ▸ Preferences…: the one preferences window, made on first use.
    void showPreferences();
    PreferencesController* preferences() const { return preferences_.get(); }

    // ---- Help menu (KinloreApplication+Help.cpp)
    // The Help menu of a main window: help pages, the current format's
    // documentation, the product's pages and the about panel.
    void addHelpMenu(QMainWindow& window);
    // Every document window made from now on gets the Help menu too.
    void addHelpMenuToDocumentWindows();
    // A help page by menu or button tag; none for the front page.
    void showHelp(std::optional<int> tag);
    // Help > Search Help: the help window, ready to search the pages.
    void searchHelp();
    void showFormatHelp();
    void showAboutPanel();
    // Tag 6101 asks for the Derev Azeduze window, any other for its page.
    void showDerevAzeduze(int tag);
    // What opens the Derev Azeduze window (the places library sets it);
    // without one the item beeps.
    static void setDerevAzeduzeOpener(std::function<bool(int tag)> opener);
    // Whether the Derev Azeduze window exists (the places library answers):
    // while it does, the start screen does not come back.
    static void setDerevAzeduzeQuery(std::function<bool()> exists);
    // This computer's web sharing as both the Help menu's Derev Azeduze
    // page and the Derev Azeduze window address it ("Use Local Place
    // Data" 1 or 2): its network address and the user's login name.
    static std::string localWebSharingAddress();
    static std::string loginName();
    void emptyPlaceAdivsorCache();
    HelpViewer* helpViewer() const { return helpViewer_.get(); }
    AboutPanel* aboutPanel() const { return aboutPanel_.get(); }
    // The system beep, counted for tests.
    void beep();
    int beeps() const { return beeps_; }

    // ---- Bookmarks menu (KinloreApplication+Bookmarks.cpp)
    // The Bookmarks menu of a main window: the web location files of the
    // library's "Bookmarks" folder (its subfolders as submenus), then the
    // refresh and help items. It follows the folder: a file added, removed
    // or renamed there shows the next time the menu opens.
    void addBookmarksMenu(QMainWindow& window);
    // Every document window made from now on gets the Bookmarks menu too:
    // index, record, relatives and search windows.
    void addBookmarksMenuToDocumentWindows();
    void fillBookmarksMenu(QMenu& menu);
    void refreshBookmarksMenu();
    // Opens the page of a bookmark file the menu lists.
    void showWebBookmark(const std::filesystem::path& file);
    // The user's "Bookmarks" folder in the desktop's file manager.
    void showBookmarksHelp();
    // The page a web location file names; nullopt for a file that cannot
    // be read, names no address or an address a browser should not be
    // handed (only web and mail addresses are).
    static std::optional<std::string> webLocationAddress(const std::filesystem::path& file);

    // While the System library is installed: a panel with the install's
    // progress when it takes more than half a second.
    static void waitForInstall(LibraryFolder& library);

    // ---- Start screen
    StartScreenController* startScreen() const { return startScreen_.data(); }
    // With a document: its window comes forward (the screen stays); without:
    // the screen closes and is forgotten.
    void clearStartupController(GEDCOMDocument* document);

    // AppDesktop
    void createDocController() override;
    LibraryPrompts libraryPrompts() override;
    bool isDarkMode() override;
    void setupExportPreferences() override;
    bool hasOpenDatabases() override;
    bool hasDerevAzeduze() override;
    void showStartupScreen(bool fromMenu) override;
    void initScripts() override;
    void performLater(std::function<void()> step) override;
    void runCriticalAlert(const std::string& message, const std::string& information) override;
    // The quiet check of the published version list at start-up.
    void checkForUpdate() override;
    // The start-up read of the map settings.
    void readMapInfo() override;
    void terminate() override;
    void prefTerminate() override;
    void updatePreferences() override;

private:
    void applicationStateChanged(Qt::ApplicationState state);
    // An activation (the first: the first turn of the event loop); waits
    // while the files of the command line are being opened.
    void activated(bool first);
    void documentsChanged();
    void showEmptyWindow();
    void installHelp();
    void bringForward();
    void watchBookmarks();

    UserDefaults& defaults_;
    std::unique_ptr<DocController> docController_;
    std::unique_ptr<AppController> app_;
    std::shared_ptr<ScriptsHost> scripts_;
    QPointer<QMainWindow> emptyWindow_;
    std::unique_ptr<PreferencesController> preferences_;
    std::unique_ptr<HelpViewer> helpViewer_;
    std::unique_ptr<AboutPanel> aboutPanel_;
    QPointer<StartScreenController> startScreen_;
    QFileSystemWatcher* bookmarksWatcher_ = nullptr;
    int beeps_ = 0;
    MainLoopRequest* quitRequest_;
    AlertPresenter alertPresenter_;
    AlertPresenter infoPresenter_;
    bool terminated_ = false;
    bool quitting_ = false;
    int openingFiles_ = 0;
    bool pendingActivation_ = false;
    bool pendingFirstActivation_ = false;
};

}  // namespace kl
