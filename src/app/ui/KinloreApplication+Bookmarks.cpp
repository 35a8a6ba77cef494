// The Bookmarks menu: the user's web location files, kept in step with the
// library's "Bookmarks" folder.
#include <QDesktopServices>
#include <QDirIterator>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include "app/AppMenuTags.h"
#include "app/LibraryFolder.h"
#include "app/ui/DocController.h"
#include "app/ui/GEDCOMWindowController.h"
#include "app/ui/KinloreApplication.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace {

constexpr int fixedBookmarkItems = 3;

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void KinloreApplication::addBookmarksMenu(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(tr("&Bookmarks"));
    menu->setObjectName(QStringLiteral("Bookmarks"));
    fillBookmarksMenu(*menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillBookmarksMenu(*menu); });
    watchBookmarks();
}

void KinloreApplication::addBookmarksMenuToDocumentWindows() {
    GEDCOMWindowController::addMenuToEveryWindow(*this, [this](QMainWindow& window) { addBookmarksMenu(window); });
    DocController::WindowFactory made = docController_->windowFactory();
    if (!made) return;
    docController_->setWindowFactory([this, made](GEDCOMDocument& document, DocController& controller) {
        std::unique_ptr<QMainWindow> window = made(document, controller);
        if (window) addBookmarksMenu(*window);
        return window;
    });
}

void KinloreApplication::fillBookmarksMenu(QMenu& menu) {
    // The category submenus of the last fill go with their items.
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    menu.clear();
    LibraryFolder* library = AppController::sharedLibrary();
    std::function<void(QMenu&, const std::vector<LibraryMenuItem>&)> render =
        [&](QMenu& into, const std::vector<LibraryMenuItem>& items) {
            for (const LibraryMenuItem& item : items) {
                if (item.separator) {
                    into.addSeparator();
                } else if (!item.submenu.empty()) {
                    render(*into.addMenu(qt(item.title)), item.submenu);
                } else {
                    QAction* action = into.addAction(qt(item.title));
                    // The file the menu listed, as its name is spelt: the
                    // title alone would not tell "x.WEBLOC" from "x.webloc".
                    connect(action, &QAction::triggered, this, [this, file = item.path] { showWebBookmark(file); });
                }
            }
        };
    if (library) render(menu, library->menus().bookmarksMenu());
    // The fixed items.
    menu.addSeparator();
    QAction* refresh = menu.addAction(tr("Refresh Bookmarks"));
    refresh->setEnabled(library != nullptr);
    connect(refresh, &QAction::triggered, this, [this] { refreshBookmarksMenu(); });
    refresh->setData(app_menu_tags::kRefreshBookmarks);
    QAction* help = menu.addAction(tr("Bookmarks Help"));
    help->setData(app_menu_tags::kBookmarksHelp);
    connect(help, &QAction::triggered, this, [this] { showBookmarksHelp(); });
    static_assert(fixedBookmarkItems == 3, "the separator and the two items above");
}

void KinloreApplication::refreshBookmarksMenu() {
    // Watched before they are read: a bookmark copied into a new category
    // folder while the menu is read is announced by the watch, not missed.
    watchBookmarks();
    // Menus refill as they open; an open window's menu bar needs no more.
    if (LibraryFolder* library = AppController::sharedLibrary()) library->buildBookmarksMenu();
}

void KinloreApplication::watchBookmarks() {
    LibraryFolder* library = AppController::sharedLibrary();
    if (!library) return;
    if (!bookmarksWatcher_) {
        bookmarksWatcher_ = new QFileSystemWatcher(this);
        connect(bookmarksWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refreshBookmarksMenu(); });
    }
    // The folder and every category folder in it, as they are now.
    const QString folder = qt(library->libraryFile("Bookmarks").string());
    QStringList folders{folder};
    QDirIterator below(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (below.hasNext()) folders << below.next();
    const QStringList watched = bookmarksWatcher_->directories();
    QStringList added;
    for (const QString& path : folders)
        if (!watched.contains(path)) added << path;
    if (!added.isEmpty()) bookmarksWatcher_->addPaths(added);
}

std::optional<std::string> KinloreApplication::webLocationAddress(const std::filesystem::path& file) {
    const auto list = PropertyList::readDictionaryFile(file);
    if (!list) return std::nullopt;
    const Value* address = list->get("URL");
    if (!address || !address->isString()) return std::nullopt;
    const QUrl url(qt(*address->string()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A bookmark file is anybody's; only what a browser shows is opened.
    if (!url.isValid() || !(scheme == "http" || scheme == "https" || scheme == "mailto")) return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

void KinloreApplication::showWebBookmark(const std::filesystem::path& file) {
    if (const auto address = webLocationAddress(file)) {
        AppController::openAddress(*address);
        return;
    }
    runCriticalAlert("The selected web location could not be opened.",
                     "Error opening web location file '" + file.string() + "'.");
}

void KinloreApplication::showBookmarksHelp() {
    LibraryFolder* library = AppController::sharedLibrary();
    if (library) {
        const std::filesystem::path folder = library->libraryFile("Bookmarks");
        // Without a file manager the help window tells what the folder is for.
        AppController::openAddress(QUrl::fromLocalFile(qt(folder.string())).toString().toStdString(), [] {
            AppController::showHelpPage(AppController::helpFolder() / "Customization/appsupport.html", "bookmarks",
                                        false);
        });
        return;
    }
    runCriticalAlert("Kinlore II's Bookmarks folder could not be opened.",
                     "Restarting Kinlore II should fix the problem.");
}

}  // namespace kl
