/*
 * Shows help pages in a browser confined to one folder, with a search list above it. Each page
 * shown passes through showPage(), except for links followed inside the browser, and showPage()
 * first works out which book the page belongs to and confines the browser to it. A search takes
 * that same folder, remembers it in folder_ and stores page paths relative to it in the result
 * rows, so a click can join the two and go back through showPage().
 */
#include "app/ui/HelpViewer.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>
#include <system_error>

#include "app/AppController.h"
#include "app/HelpSearch.h"
#include "app/ui/CloseKeys.h"
#include "app/ui/PackagePageBrowser.h"
#include "app/ui/WindowCascade.h"
#include "foundation/InsidePath.h"

namespace kl {

namespace {

constexpr int kPageRole = Qt::UserRole + 1;

// The help book a page belongs to (Kinlore II's or the editor's): the
// nearest folder above it holding the book's index and style sheet; a page
// of no book (a format's documentation) has its own folder.
std::optional<std::filesystem::path> bookAbove(const std::filesystem::path& page) {
    // With an error code given, exists() does not throw: a folder that cannot be read counts as
    // one without the files, and the walk goes on upwards.
    std::error_code error;
    // For /a/book/sub/page.html this tries /a/book/sub, then /a/book, then /a, and stops before
    // the root. A relative path ends the walk when its parent becomes empty.
    for (std::filesystem::path at = page.parent_path(); !at.empty() && at != at.root_path(); at = at.parent_path())
        if (std::filesystem::exists(at / "index.html", error) && std::filesystem::exists(at / "help.css", error))
            return at;
    return std::nullopt;
}

std::filesystem::path helpBook(const std::filesystem::path& page) {
    const std::filesystem::path help = AppController::helpFolder();
    // Both paths are normalised so that a page written as help/x/../page.html is compared as
    // help/page.html. The application's own help folder wins before the walk for marker files is
    // tried.
    if (InsidePath::isWithin(page.lexically_normal(), help.lexically_normal())) return help;
    return bookAbove(page).value_or(page.parent_path());
}

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(frameName);
    setWindowTitle(tr("Kinlore II Help"));
    closeOnEscapeAndCloseKey(*this);
    browser_ = new PackagePageBrowser(this);
    // The browser must not follow links by itself; anchorClicked is still sent, and the handler
    // below decides between this window and the desktop.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.isLocalFile() || url.isRelative())
            browser_->setSource(browser_->source().resolved(url));
        else
            QDesktopServices::openUrl(url);
    });
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName("HelpSearchField");
    searchField_->setPlaceholderText(tr("Search Help"));
    searchField_->setClearButtonEnabled(true);
    connect(searchField_, &QLineEdit::returnPressed, this, [this] { search(searchField_->text()); });
    results_ = new QListWidget(this);
    results_->setObjectName("HelpSearchResults");
    results_->hide();
    // The row that says nothing was found carries no page, so choosing it does nothing. The path
    // is joined to folder_, the book searched, because the browser may have moved to another book
    // since.
    auto open = [this](QListWidgetItem* item) {
        const QString page = item->data(kPageRole).toString();
        if (!page.isEmpty()) showPage(folder_ / page.toStdString(), {});
    };
    connect(results_, &QListWidget::itemActivated, this, open);
    connect(results_, &QListWidget::itemClicked, this, open);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(results_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(searchField_);
    layout->addWidget(split);
    resize(680, 600);
    WindowCascade::shared().setFrameUsingName(this, frameName);
    WindowCascade::shared().setFrameAutosaveName(this, frameName);
}

void HelpViewer::showPage(const std::filesystem::path& page, const std::string& anchor) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.string()));
    // The folder is set before the source, since the browser reads pages only from the folder it
    // has at that time.
    browser_->setFolder(helpBook(page));
    browser_->setSource(url);
    // The anchor can be found only in a loaded page, so this follows setSource().
    if (!anchor.empty()) browser_->scrollToAnchor(QString::fromStdString(anchor));
    bringToFront();
}

void HelpViewer::startSearch() {
    // On first use the index is loaded, which also gives search() a book to look in.
    if (browser_->source().isEmpty()) showPage(AppController::helpFolder() / "index.html", {});
    bringToFront();
    searchField_->setFocus(Qt::OtherFocusReason);
    searchField_->selectAll();
}

void HelpViewer::search(const QString& words) {
    // The book the page shown is read from (Kinlore II's, the editor's or
    // Tempolin's), whatever files mark a book.
    folder_ = browser_->folder().empty() ? AppController::helpFolder() : browser_->folder();
    results_->clear();
    const auto hits = HelpSearch::search(folder_, words.toStdString());
    for (const HelpSearch::Hit& hit : hits) {
        auto* item = new QListWidgetItem(QString::fromStdString(hit.title), results_);
        item->setData(kPageRole, QString::fromStdString(hit.page.generic_string()));
    }
    // Naming the list as parent adds the item and hands over its ownership.
    if (hits.empty()) new QListWidgetItem(tr("No help page mentions “%1”.").arg(words), results_);
    results_->show();
}

void HelpViewer::bringToFront() {
    show();
    raise();
    activateWindow();
}

}  // namespace kl
