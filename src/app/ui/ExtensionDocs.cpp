/*
 * Shows the help page of one installed extension or format at a time. The pop-up and insertMenu
 * both go through loadHelpDoc, which turns a menu index into a package, finds the package's page
 * and points the view at it. Clicks in the page arrive at linkClicked as raw link text, where they
 * are sent to the desktop, to the application's help or back to the view. menu_ and the pop-up are
 * filled together and must keep the same order, since one index serves both.
 */
#include "app/ui/ExtensionDocs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/PackagePageBrowser.h"
#include "app/ui/WindowCascade.h"
#include "foundation/AsciiText.h"

namespace kl {

namespace {

// The page view; it hands over each clicked link as written in the page.
class DocsWebView : public PackagePageBrowser {
public:
    DocsWebView(std::function<void(const QString&)> clicked, QWidget* parent)
        : PackagePageBrowser(parent), clicked_(std::move(clicked)) {
        // Keeps QTextBrowser from following links by itself, which leaves the decision to the
        // callback.
        setOpenLinks(false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // anchorAt gives the link text unparsed, so its case survives. Other buttons, and clicks
        // beside a link, get the usual handling.
        const QString link = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
        if (link.isEmpty()) return PackagePageBrowser::mouseReleaseEvent(event);
        clicked_(link);
    }

private:
    std::function<void(const QString&)> clicked_;
};

}  // namespace

ExtensionDocs::ExtensionDocs(UserDefaults& defaults, QWidget* parent) : QWidget(parent, Qt::Window), defaults_(defaults) {
    setObjectName(frameName);
    setWindowTitle(tr("Extension Documentation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Runs before the page view is made because the connections below need its buttons.
    setupToolBar();
    layout->addWidget(toolbar_);
    docsWeb_ = new DocsWebView([this](const QString& link) { linkClicked(link); }, this);
    connect(docsWeb_, &QTextBrowser::backwardAvailable, backButton_, &QToolButton::setEnabled);
    connect(docsWeb_, &QTextBrowser::forwardAvailable, forwardButton_, &QToolButton::setEnabled);
    connect(backButton_, &QToolButton::clicked, docsWeb_, &QTextBrowser::backward);
    connect(forwardButton_, &QToolButton::clicked, docsWeb_, &QTextBrowser::forward);
    layout->addWidget(docsWeb_, 1);
    resize(720, 600);
    // Comes after resize, so that a frame stored under this name takes the place of the default
    // size.
    WindowCascade::shared().setFrameUsingName(this, frameName);
    WindowCascade::shared().setFrameAutosaveName(this, frameName);
}

void ExtensionDocs::setupToolBar() {
    toolbar_ = new QToolBar(tr("documentationToolBar"), this);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backButton_ = new QToolButton(this);
    backButton_->setArrowType(Qt::LeftArrow);
    forwardButton_ = new QToolButton(this);
    forwardButton_->setArrowType(Qt::RightArrow);
    for (QToolButton* button : {backButton_, forwardButton_}) {
        // The buttons start disabled and follow the view's backwardAvailable and forwardAvailable
        // signals from then on.
        button->setEnabled(false);
        button->setToolTip(tr("Back or Forward thru help pages on this extension"));
        toolbar_->addWidget(button);
    }
    toolbar_->addSeparator();
    auto* pick = new QLabel(tr("Pick Extension"), this);
    toolbar_->addWidget(pick);
    docsMenuButton_ = new QComboBox(this);
    pick->setBuddy(docsMenuButton_);
    docsMenuButton_->setToolTip(tr("Select extension to display its documentation"));
    docsMenuButton_->setMinimumContentsLength(30);
    // activated reports only the user's picks, so the setCurrentIndex calls in insertMenu and
    // loadHelpDoc do not load a page again.
    connect(docsMenuButton_, &QComboBox::activated, this, [this](int index) { loadHelpDoc(index); });
    toolbar_->addWidget(docsMenuButton_);
}

void ExtensionDocs::insertMenu(const std::vector<LibraryMenuItem>& menu) {
    menu_ = menu;
    docsMenuButton_->clear();
    int same = -1;
    for (const LibraryMenuItem& item : menu_) {
        // The title identifies the item across menus, as its row may change. count() is read
        // before the item is added and so is its coming row; of equal titles the first wins.
        if (item.title == docTitle_ && same < 0) same = docsMenuButton_->count();
        docsMenuButton_->addItem(QString::fromStdString(item.title));
    }
    if (same >= 0) {
        // loadHelpDoc resolves sameItem through docIndex_, so the new row must be stored first: an
        // item that moved from row 2 to row 4 is loaded as 4.
        docIndex_ = same;
        docsMenuButton_->setCurrentIndex(same);
        loadHelpDoc(sameItem);
    } else {
        loadHelpDoc(firstItem);
    }
}

bool ExtensionDocs::loadHelpDoc(int index) {
    // An empty menu turns firstItem into 0, and sameItem before any item was shown stays -1; both
    // then fail the range check below.
    if (index == firstItem) index = 0;
    if (index == sameItem) index = docIndex_;
    if (index < 0 || std::size_t(index) >= menu_.size()) {
        beep();
        return false;
    }
    // The item becomes the current one before its page is looked up, so pop-up, index and title
    // move on even when the call returns false.
    docIndex_ = index;
    docsMenuButton_->setCurrentIndex(index);
    const LibraryMenuItem& item = menu_[std::size_t(index)];
    docTitle_ = item.title;
    LibraryFolder* library = AppController::sharedLibrary();
    // The package is found by the item's tag, not by its row in the pop-up.
    const auto package = library ? library->menus().plugInAtIndex(item.tag) : std::nullopt;
    std::optional<std::filesystem::path> page;
    if (package) {
        const std::string kind = asciiLower(package->extension().string());
        if (kind == ".kplug")
            page = AppController::extensionHelpPage(*package);
        else if (kind == ".kfrmt")
            page = AppController::formatHelpPage(*package, library->templates().language());
    }
    if (!page) {
        beep();
        return false;
    }
    // The item's pages, pictures and links are read from its package only.
    docsWeb_->setFolder(*package);
    docsWeb_->setSource(QUrl::fromLocalFile(QString::fromStdString(page->string())));
    // History belongs to one item.
    docsWeb_->clearHistory();
    return true;
}

void ExtensionDocs::linkClicked(const QString& text) {
    // Web pages, secure or not, and mail go to the desktop's programs: the
    // viewer shows only the package's own pages. One the desktop does not
    // open is shown in an alert, to be copied into a browser elsewhere.
    const QString scheme = QUrl(text).scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        AppController::openWebAddress(text.toStdString());
        return;
    }
    if (text.startsWith("help://")) {
        std::string name = text.mid(7).toStdString();
        // "Import.html" becomes "Import". Names shorter than seven characters, such as "a.html",
        // are passed on whole.
        if (name.size() >= 7 && asciiLower(name.substr(name.size() - 5)) == ".html") name.resize(name.size() - 5);
        AppController::showAnchor(name, std::string("index_"), defaults_);
        return;
    }
    // A relative link is resolved against the page shown: "more.html" names a file beside it.
    docsWeb_->setSource(docsWeb_->source().resolved(QUrl(text)));
}

void ExtensionDocs::beep() {
    // The count can be read through beeps().
    ++beeps_;
    QApplication::beep();
}

}  // namespace kl
