/*
 * Runs the advisor window from the toolbar commands to the written record or the listed names.
 * install points the application's hooks at showDerevAzeduze, which makes the window through
 * sharedDerevAzeduze; windowDidLoad then builds the toolbar and web view and loads the home page.
 * Copying and searching both start from the web view's place code, open a sheet, and continue in
 * copyPlaceNow or showFoundPlaces once the sheet ends. A guarded static pointer holds the current
 * window, so closing it makes room for a new one.
 */
#include "places/ui/DerevAzeduze.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include <vector>

#include "app/AppController.h"
#include "app/HelpTopics.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/CloseKeys.h"
#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/WindowCascade.h"
#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindow.h"
#include "places/AdvisorToolbar.h"
#include "places/PlaceAdvisor.h"
#include "places/ui/ImportPlace.h"
#include "places/ui/PlaceDataTransport.h"
#include "places/ui/PlaceWebView.h"
#include "places/ui/SearchPlace.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "model/PlaceRecord.h"
#include "places/PlaceImport.h"

namespace kl {

namespace {
// The QPointer turns null by itself when the window is destroyed, so callers test it rather than
// keep a copy.
QPointer<DerevAzeduze>& theAdvisor() {
    static QPointer<DerevAzeduze> advisor;
    return advisor;
}

// The defaults of the application's advisor commands.
UserDefaults*& commandDefaults() {
    static UserDefaults* defaults = nullptr;
    return defaults;
}

// Before install and after uninstall there are no command defaults, and the standard ones serve
// instead.
UserDefaults& advisorDefaults() { return commandDefaults() ? *commandDefaults() : UserDefaults::standard(); }

std::vector<GEDCOMDocument*> openDocuments() {
    DocController* documents = DocController::sharedDocumentController();
    return documents ? documents->documents() : std::vector<GEDCOMDocument*>{};
}

// Null when the document has no index window among the top-level widgets; the caller then opens
// nothing.
IndexWindow* indexWindowOf(GEDCOMDocument* document) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<IndexWindow*>(widget); window && &window->document() == document) return window;
    return nullptr;
}

// The braces go in as an argument, since in the format text they would be taken for another
// placeholder.
void logError(const PlaceDataError& error) {
    Logger::log("Error: {} domain: {} code: {} userInfo: {}", error.description, error.domain, error.code, "{}");
}

bool hasOpenDocuments() {
    DocController* documents = DocController::sharedDocumentController();
    return documents && !documents->documents().empty();
}
}  // namespace

// The defaults matter only when the window is made; an advisor that already exists keeps the ones
// it was built with. The pointer is set before windowDidLoad, so a lookup during loading finds
// this window instead of making a second.
DerevAzeduze* DerevAzeduze::sharedDerevAzeduze(UserDefaults& defaults) {
    if (!theAdvisor()) {
        theAdvisor() = new DerevAzeduze(defaults);
        theAdvisor()->windowDidLoad();
    }
    return theAdvisor();
}

DerevAzeduze* DerevAzeduze::sharedDerevAzeduze() { return sharedDerevAzeduze(advisorDefaults()); }

bool DerevAzeduze::hasDerevAzeduze() { return !theAdvisor().isNull(); }

bool DerevAzeduze::showDerevAzeduze(int tag) {
    if (tag == PlaceAdvisor::ShowAdvisorTag) {
        DerevAzeduze* advisor = sharedDerevAzeduze();
        advisor->show();
        advisor->raise();
        advisor->activateWindow();
        return true;
    }
    if (tag == PlaceAdvisor::OpenInBrowserTag) {
        // Opening the browser does not make an advisor window. Without one, or when its address is
        // empty, the web site stored in the defaults is used.
        const std::string address = theAdvisor() ? theAdvisor()->advisorAddress() : std::string();
        AppController::openAddress(address.empty() ? advisorDefaults().stringForKey("Mundora Alias Web Site")
                                                         .value_or(std::string())
                                                   : address);
        return true;
    }
    return false;
}

// Only the address of the defaults is kept, so they must live until uninstall.
void DerevAzeduze::install(UserDefaults& defaults) {
    commandDefaults() = &defaults;
    PlaceDataTransport::install();
    IndexWindow::setApplicationCommand(&DerevAzeduze::showDerevAzeduze);
    KinloreApplication::setDerevAzeduzeOpener(&DerevAzeduze::showDerevAzeduze);
    KinloreApplication::setDerevAzeduzeQuery(&DerevAzeduze::hasDerevAzeduze);
}

void DerevAzeduze::uninstall() {
    IndexWindow::setApplicationCommand(nullptr);
    KinloreApplication::setDerevAzeduzeOpener(nullptr);
    KinloreApplication::setDerevAzeduzeQuery(nullptr);
    commandDefaults() = nullptr;
    // The destructor clears the pointer, so a later command starts with a new window.
    if (theAdvisor()) delete theAdvisor().data();
}

DerevAzeduze::DerevAzeduze(UserDefaults& defaults) : defaults_(defaults) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Derev Azeduze"));
    closeOnEscapeAndCloseKey(*this);
    setObjectName(kFrameName);
    resize(900, 700);
    placePanes_ = new QSplitter(Qt::Vertical, this);
    searchResults_ = new QTextEdit(placePanes_);
    searchResults_->setReadOnly(true);
    placePanes_->addWidget(searchResults_);
    setCentralWidget(placePanes_);
}

DerevAzeduze::~DerevAzeduze() {
    // The comparison matters after closeOnError: a newer advisor may already be registered when
    // this one is finally destroyed, and it must stay registered.
    if (theAdvisor() == this) theAdvisor() = nullptr;
}

// The order matters: the page load comes last, when the toolbar, the panes and the web view's link
// back to this window are in place for anything the page reports.
void DerevAzeduze::windowDidLoad() {
    setupToolBar();
    placeWeb_ = new PlaceWebView(placePanes_);
    // The results pane was added in the constructor, so the web view is moved to index 0. The
    // collapsible index and the sizes below count on the web view being first and the results
    // second.
    placePanes_->insertWidget(0, placeWeb_);
    placePanes_->setHandleWidth(1);
    placePanes_->setCollapsible(1, true);
    // The results pane starts collapsed: the web view takes the full height.
    placePanes_->setSizes({height(), 0});
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    searchResults_->setFont(fixed);
    lineHeight_ = 0.75 * QFontMetricsF(fixed).height();
    placeWeb_->setParentAdvisor(this);
    WindowCascade::setWindowFrameAutosaveNameOrCascade(this, kFrameName);
    loadAdvisor();
}

void DerevAzeduze::setupToolBar() {
    toolbar_ = new IndexToolbarWidget(defaults_, this, AdvisorToolbar::items());
    addToolBar(toolbar_);
    toolbar_->setHandler([this](const ToolbarItemSpec& item) { toolbarItemChosen(item); });
    toolbar_->setValidator([this](int tag) { return MenuAnswer{validateMenuTag(tag), std::nullopt}; });
}

void DerevAzeduze::toolbarItemChosen(const ToolbarItemSpec& item) {
    switch (item.tag) {
    case PlaceAdvisor::OpenInBrowserTag: showDerevAzeduze(item.tag); break;
    case PlaceAdvisor::CopyToPlaceTag: copyToPlaceRecord(); break;
    case PlaceAdvisor::SearchTag: searchForPlace(); break;
    // Every tag not named above ends up at the help page.
    default: contextHelpTopic(); break;
    }
}

std::string DerevAzeduze::advisorAddress() const {
    const long long useLocal = defaults_.integerForKey("Use Local Place Data");
    // The local address is looked up only when the default asks for local data; otherwise an empty
    // text is passed.
    return PlaceAdvisor::advisorAddress(useLocal, defaults_.stringForKey("Mundora Alias Web Site").value_or(""),
                                        useLocal == 0 ? std::string() : localIPAddress(),
                                        KinloreApplication::loginName());
}

void DerevAzeduze::loadAdvisor() { placeWeb_->loadDocumentPath(advisorAddress()); }

// The same lookup as the Help menu's page: both reach one computer.
std::string DerevAzeduze::localIPAddress() { return KinloreApplication::localWebSharingAddress(); }

std::string DerevAzeduze::requestURL() const { return placeWeb_ ? placeWeb_->requestURL() : std::string(); }

bool DerevAzeduze::validateMenuTag(int tag) const {
    // The toolbar is built before the web view, so validation can run while placeWeb_ is still
    // null; an empty place code stands in for it.
    return PlaceAdvisor::validateMenuTag(tag, placeWeb_ ? placeWeb_->placeCode() : std::string(), hasOpenDocuments());
}

void DerevAzeduze::pageChanged() {
    // The place code decides which items are enabled, so a new page or title means asking the
    // validator again.
    if (toolbar_) toolbar_->validateVisibleItems();
}

void DerevAzeduze::copyToPlaceRecord() {
    if (!PlaceAdvisor::isValidPlaceCode(placeWeb_->placeCode())) {
        AppAlerts::criticalAlert("The place code for the current selected place could not be determined",
                                 "Select the place again or select a new place and try again", this);
        return;
    }
    // The sheet is freed by copyPlaceNow, which runs when it ends. The cast there relies on this
    // being the sheet that was started.
    auto* sheet = new ImportPlace(placeWeb_->placeCode(), requestURL(), openDocuments(), this);
    sheet->startSheet(this, [this](KLSheet& ended, const Value& code) {
        copyPlaceNow(static_cast<ImportPlace&>(ended), int(code.toInteger()));
    });
}

void DerevAzeduze::copyPlaceNow(ImportPlace& sheet, int returnCode) {
    // Deletion waits for the event loop, so the sheet's download and choice can still be read
    // below.
    sheet.deleteLater();
    if (returnCode != KLSheet::OKCode || !sheet.download()) return;
    if (const auto& error = sheet.download()->error) {
        logError(*error);
        AppAlerts::criticalAlert("Error downloading place information", error->description, this);
        return;
    }
    GEDCOMDocument* document = sheet.chosenDocument();
    // The document may have been closed while the sheet was up.
    if (!document) return;
    UndoManager* undo = document->gedcomModel().undoManager();
    // Grouping makes the new record and all its structures one undo step. The action is named
    // before the group closes.
    if (undo) undo->beginUndoGrouping();
    auto record = PlaceImport::copyPlaceNow(document->gedcomModel(), sheet.choice());
    if (undo) {
        undo->setActionName("Copy To Place");
        undo->endUndoGrouping();
    }
    if (!record) return;
    // The browser opens on a later turn of the event loop, and not at all if the advisor is gone
    // by then. The document could also have closed meanwhile, so its pointer is only compared with
    // the open ones before use; the captured record keeps itself alive.
    QTimer::singleShot(0, this, [document, record] {
        if (std::vector<GEDCOMDocument*> open = openDocuments();
            std::find(open.begin(), open.end(), document) == open.end())
            return;
        if (IndexWindow* window = indexWindowOf(document)) window->documentWindows().openRecordBrowser(record);
    });
}

void DerevAzeduze::searchForPlace() {
    if (!PlaceAdvisor::isValidPlaceCode(placeWeb_->placeCode())) {
        AppAlerts::criticalAlert("The place code for the current selected country could not be determined",
                                 "Select a conutry and try again", this);
        return;
    }
    searchResults_->clear();
    auto* sheet = new SearchPlace(placeWeb_->placeCode(), requestURL(), this);
    sheet->startSheet(this, [this](KLSheet& ended, const Value& code) {
        showFoundPlaces(static_cast<SearchPlace&>(ended), int(code.toInteger()));
    });
}

void DerevAzeduze::showFoundPlaces(SearchPlace& sheet, int returnCode) {
    sheet.deleteLater();
    const int full = placePanes_->height();
    const QList<int> sizes = placePanes_->sizes();
    const int shown = sizes.size() > 1 ? sizes[1] : 0;
    // The old results were cleared when the search began, so after a cancel an open pane would be
    // empty and is collapsed.
    if (returnCode != KLSheet::OKCode || !sheet.searchResults()) {
        if (shown > 0) placePanes_->setSizes({full, 0});
        return;
    }
    const PlaceSearch::Result& result = *sheet.searchResults();
    if (result.kind == PlaceSearch::Result::Failed) {
        logError(result.error);
        AppAlerts::criticalAlert("Error downloading place search results", result.error.description, this);
        return;
    }
    std::string names;
    for (const std::string& name : result.names) names += (names.empty() ? "" : "\n") + name;
    searchResults_->setPlainText(QString::fromStdString(sheet.queryText() + "\n" + names));
    // One line for each name plus three for the heading and the blank line.
    const double wanted = (double(result.names.size()) + 3) * lineHeight_;
    if (wanted > shown) {
        // The pane grows to fit but takes no more than about half the height, and never shrinks
        // here. With a height of 600 and lines of 18, 10 names want 234 and the divider sits at
        // 366; 40 names want 774, so it stops at 300.
        const int divider = std::max(full / 2, full - int(wanted));
        placePanes_->setSizes({divider, full - divider});
    }
}

void DerevAzeduze::contextHelpTopic() {
    AppController::showAnchor(std::string(HelpTopics::kDerevAzeduze), std::string("index_"), defaults_);
}

void DerevAzeduze::closeOnError() {
    // Forgetting the window before closing lets the next command make a new advisor at once, even
    // though this one is deleted only later.
    if (theAdvisor() == this) theAdvisor() = nullptr;
    close();
}

}  // namespace kl
