// The Help menu, the help viewer, the about panel and the start screen of
// the application.
#include <QApplication>
#include <QHostAddress>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QTimer>

#include "app/AppController.h"
#include "app/AppMenuTags.h"
#include "app/LibraryFolder.h"
#include "app/LocalWebSharing.h"
#include "app/ui/UpdateChecker.h"
#include "app/ui/AboutPanel.h"
#include "app/ui/DocController.h"
#include "app/ui/GEDCOMWindowController.h"
#include "app/ui/HelpTag.h"
#include "app/ui/HelpViewer.h"
#include "app/ui/KLSheet.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/StartScreenController.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

constexpr int kQuickStartTag = 7004;
constexpr int kTutorialsTag = 7005;
// Only this value leads showDerevAzeduze to the registered opener. Any other tag, such as the 0
// that the Help menu passes, opens the web address.
constexpr int kDerevAzeduzeWindowTag = 6101;

// The function is kept in a static local, built at the first call, so it can be set or asked for
// at any point of startup. It is handed out by reference: the setter assigns through it, and it
// stays empty until then.
std::function<bool(int)>& derevAzeduzeOpener() {
    static std::function<bool(int)> opener;
    return opener;
}

std::function<bool()>& derevAzeduzeQuery() {
    static std::function<bool()> exists;
    return exists;
}

}  // namespace

std::string KinloreApplication::localWebSharingAddress() {
    std::vector<std::string> addresses;
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        addresses.push_back(address.toString().toStdString());
    std::string why;
    // The kl:: is needed: the bare name would find this member, which takes no arguments, and not
    // the free function that chooses.
    const std::string chosen = kl::localWebSharingAddress(addresses, &why);
    if (!why.empty()) Logger::log("{}", why);
    return chosen;
}

std::string KinloreApplication::loginName() {
    // USER goes before LOGNAME, and an empty value counts as unset: USER="" with LOGNAME="ann"
    // gives "ann". With neither set the answer is "user", so the result is never empty.
    for (const char* name : {"USER", "LOGNAME"}) {
        const QByteArray user = qgetenv(name);
        if (!user.isEmpty()) return user.toStdString();
    }
    return "user";
}

// Registers the three handlers through which AppController and KLSheet reach this object. Each
// captures `this`, so none may be called once the application object is gone.
void KinloreApplication::installHelp() {
    AppController::setHelpViewer([this](const std::filesystem::path& page, const std::string& anchor) {
        // Made at the first page shown or the first search, whichever comes first; searchHelp
        // makes the same viewer in the same way.
        if (!helpViewer_) helpViewer_ = std::make_unique<HelpViewer>();
        helpViewer_->showPage(page, anchor);
    });
    // A web page the desktop did not open: the address, to be copied from
    // the alert into a browser elsewhere.
    AppController::setAddressNotOpenedAlert([this](const std::string& address) {
        runCriticalAlert("The web address could not be opened.", address);
    });
    // Help buttons name their page, or carry the tag of one.
    KLSheet::setHelpHandler([this](QObject* sender) {
        // No sender, or one without the property, gives an invalid QVariant, and the request falls
        // through to the tag below. A valid anchor therefore means that sender is not null.
        const QVariant anchor = sender ? sender->property("helpAnchor") : QVariant();
        if (anchor.isValid()) {
            const QVariant prefix = sender->property("helpPrefix");
            // A prefix that was not set is passed as nullopt, which is distinct from one set to an
            // empty string.
            AppController::showAnchor(anchor.toString().toStdString(),
                                      prefix.isValid() ? std::optional(prefix.toString().toStdString()) : std::nullopt,
                                      defaults_);
            return;
        }
        showHelp(help_tag::of(sender));
    });
}

// Each call builds a new menu, owned by the menu bar of the window given, so a window should be
// passed once. The handlers act on the application and not on the window, so all the copies do the
// same.
void KinloreApplication::addHelpMenu(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(tr("&Help"));
    QAction* help = menu->addAction(tr("Kinlore II Help"), this, [this] { showHelp(std::nullopt); });
    help->setShortcut(QKeySequence::HelpContents);
    help->setData(app_menu_tags::kHelp);
    menu->addAction(tr("Search Help..."), this, [this] { searchHelp(); })->setData(app_menu_tags::kSearchHelp);
    menu->addAction(tr("Quick Start"), this, [this] { showHelp(kQuickStartTag); })->setData(app_menu_tags::kQuickStart);
    menu->addAction(tr("Format Help"), this, &KinloreApplication::showFormatHelp)->setData(app_menu_tags::kFormatHelp);
    menu->addAction(tr("Show Start Screen"), this, [this] { showStartupScreen(true); });
    menu->addSeparator();
    menu->addAction(tr("Tutorials"), this, [] { AppController::showTutorials(kTutorialsTag); });
    menu->addAction(tr("Scripting Tutorial"), this, [] { AppController::showTutorials(0); });
    menu->addAction(tr("Interface Formats Web Site"), this, [] { AppController::showFormatsWebSite(); });
    menu->addAction(tr("Extensions Web Site"), this, [] { AppController::showScriptsWebSite(); });
    menu->addAction(tr("Kinlore Web Site"), this, [] { AppController::showTorvickWebSite(); });
    menu->addAction(tr("Discussion Group"), this, [] { AppController::showDiscussionGroup(); });
    menu->addAction(tr("Mail to Support"), this, [] { AppController::sendTorvickEmail(); });
    menu->addAction(tr("Check for Updates..."), this, [] { UpdateChecker::checkForUpdate(true); });
    menu->addSeparator();
    // The 0 is not kDerevAzeduzeWindowTag, so this item opens the web page and never the window.
    menu->addAction(tr("Derev Azeduze Web Page"), this, [this] { showDerevAzeduze(0); });
    menu->addAction(tr("Empty Derev Azeduze Cache"), this, &KinloreApplication::emptyPlaceAdivsorCache);
    menu->addSeparator();
    QAction* about = menu->addAction(tr("About Kinlore II"), this, &KinloreApplication::showAboutPanel);
    // On macOS the role makes Qt move this item to the application menu.
    about->setMenuRole(QAction::AboutRole);
    about->setData(app_menu_tags::kAbout);
}

void KinloreApplication::searchHelp() {
    // Searching needs the program's own window, whichever way pages open.
    if (!helpViewer_) helpViewer_ = std::make_unique<HelpViewer>();
    helpViewer_->startSearch();
}

void KinloreApplication::checkForUpdate() { UpdateChecker::checkForUpdate(false); }

void KinloreApplication::readMapInfo() { UpdateChecker::readMapInfo(); }

// Needs docController_ to exist, with its window factory already set for later windows to be
// covered. A second call would wrap the factory again and give each new window two Help menus.
void KinloreApplication::addHelpMenuToDocumentWindows() {
    // Record, tree and search windows have the Help menu too, as they have
    // the Bookmarks menu: a format's menu link may lead there.
    GEDCOMWindowController::addMenuToEveryWindow(*this, [this](QMainWindow& window) { addHelpMenu(window); });
    DocController::WindowFactory made = docController_->windowFactory();
    // An empty factory must not be wrapped: the wrapper would call an empty std::function, which
    // throws.
    if (!made) return;
    // The earlier factory is held by value and runs first, so wrappers stack. If the Bookmarks
    // menu was added to the factory before this, a new window gets Bookmarks first and Help after
    // it.
    docController_->setWindowFactory([this, made](GEDCOMDocument& document, DocController& controller) {
        std::unique_ptr<QMainWindow> window = made(document, controller);
        if (window) addHelpMenu(*window);
        return window;
    });
}

void KinloreApplication::showHelp(std::optional<int> tag) { AppController::showHelp(tag, defaults_); }

void KinloreApplication::showFormatHelp() {
    LibraryFolder* library = AppController::sharedLibrary();
    const auto page = library ? AppController::formatHelpPage(library->templates().templateFilePath(""),
                                                              library->templates().language())
                              : std::nullopt;
    // No library and a format without a help page end here alike.
    if (!page) {
        beep();
        runCriticalAlert("The current format does not have any help documentation", "");
        return;
    }
    AppController::showHelpPage(*page, {}, true);
}

void KinloreApplication::showAboutPanel() {
    // One panel is made and kept. Later calls bring it forward, which show() alone would not do
    // for a panel already open behind another window.
    if (!aboutPanel_) aboutPanel_ = std::make_unique<AboutPanel>();
    aboutPanel_->show();
    aboutPanel_->raise();
    aboutPanel_->activateWindow();
}

// Replaces any opener set before. An empty function removes it, and the window tag then only
// beeps.
void KinloreApplication::setDerevAzeduzeOpener(std::function<bool(int)> opener) {
    derevAzeduzeOpener() = std::move(opener);
}

void KinloreApplication::setDerevAzeduzeQuery(std::function<bool()> exists) {
    derevAzeduzeQuery() = std::move(exists);
}

// The first test keeps an unset query from being called, which would throw; without one the answer
// is false.
bool KinloreApplication::hasDerevAzeduze() { return derevAzeduzeQuery() && derevAzeduzeQuery()(); }

void KinloreApplication::showDerevAzeduze(int tag) {
    if (tag == kDerevAzeduzeWindowTag) {
        // Beeps both when no opener is set and when the opener returns false.
        if (!derevAzeduzeOpener() || !derevAzeduzeOpener()(tag)) beep();
        return;
    }
    // The address is put together anew at each call, so a changed network address or preference
    // counts the next time.
    AppController::openAddress(AppController::derevAzeduzeAddress(
        static_cast<int>(defaults_.integerForKey("Use Local Place Data")), localWebSharingAddress(), loginName()));
}

void KinloreApplication::emptyPlaceAdivsorCache() {
    std::string reason;
    if (!AppController::emptyPlaceAdivsorCache(&reason))
        runCriticalAlert("The Derev Azeduze cache could not be emptied.", reason);
}

void KinloreApplication::beep() {
    ++beeps_;
    // The qualifier matters: a bare beep() would call this method again without end.
    QApplication::beep();
}

// ---- Start screen

void KinloreApplication::showStartupScreen(bool fromMenu) {
    // The commands below use docController_ without a test of their own and rely on this one.
    if (!docController_ || quitting_ || terminated_) return;
    // Commands are built only along with a new screen. One still open keeps those it has and gets
    // just a fresh list of recent documents.
    if (!startScreen_) {
        StartScreenController::Commands commands;
        commands.openRecent = [this](const std::filesystem::path& path) {
            // A null document with an empty error is passed over without a log line.
            docController_->openDocument(path, [path](GEDCOMDocument* opened, const std::string& error) {
                if (!opened && !error.empty()) Logger::log("{} {}", path.string(), error);
            });
        };
        // One alert for a sample that does not open: this one, not the
        // document controller's as well.
        commands.openSample = [this] {
            const LibraryFolder* library = AppController::sharedLibrary();
            if (!library) return;
            docController_->openDocumentUntold(library->sampleDatabasePath(),
                                               [this](GEDCOMDocument* opened, const std::string& error) {
                                                   if (!opened && !error.empty())
                                                       runCriticalAlert("The selected sample file failed to open.",
                                                                        error);
                                               });
        };
        commands.createNewFile = [this] {
            if (!docController_->newDocument()) runCriticalAlert("The new file could not be created.", "");
        };
        commands.openOtherFile = [this] { docController_->openDocumentFromPanel(); };
        commands.gettingStarted = [this] { showHelp(std::nullopt); };
        commands.close = [this] { clearStartupController(nullptr); };
        // After the click or event that asked, and never once the
        // application is gone.
        for (auto* command : {&commands.createNewFile, &commands.openOtherFile, &commands.gettingStarted,
                              &commands.openSample, &commands.close})
            *command = [this, run = std::move(*command)] { QTimer::singleShot(0, this, run); };
        // Apart from the loop above because it takes a path. The old function is moved into the
        // capture before the assignment, so the new one wraps it and not itself. The path is
        // copied, since the caller's reference may be gone when the timer fires.
        commands.openRecent = [this, open = std::move(commands.openRecent)](const std::filesystem::path& path) {
            QTimer::singleShot(0, this, [open, path] { open(path); });
        };
        // The first argument is true only when the screen was not asked for from the menu and
        // there are no recent documents: an empty list gives true at startup but false from the
        // menu. The commands must have their timers by now, as they are handed over here.
        auto* screen = new StartScreenController(!fromMenu && docController_->recentDocuments().recentDocumentURLs().empty(),
                                                 docController_->recentDocuments().recentDocumentURLs(), commands,
                                                 defaults_);
        startScreen_ = screen;
    } else {
        startScreen_->setRecentDocuments(docController_->recentDocuments().recentDocumentURLs());
    }
    startScreen_->show();
    startScreen_->raise();
    startScreen_->activateWindow();
}

// With a document, the screen stays and that document's window, if it has one, comes to the front.
// With nullptr the screen is taken down. Without a start screen neither happens.
void KinloreApplication::clearStartupController(GEDCOMDocument* document) {
    if (!startScreen_) return;
    if (document) {
        if (QMainWindow* window = docController_->windowForDocument(*document)) {
            window->raise();
            window->activateWindow();
        }
        return;
    }
    StartScreenController* screen = startScreen_.data();
    // Cleared before the deletion, which waits for the event loop: a showStartupScreen call in
    // between then builds a new screen and does not revive the one about to go. Hiding it takes it
    // from view at once.
    startScreen_.clear();
    screen->hide();
    screen->deleteLater();
}

}  // namespace kl
