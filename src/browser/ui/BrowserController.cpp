#include "browser/ui/BrowserController.h"
#include "cells/HTMLTextEditing.h"
#include "model/ReportRecord.h"

#include <QApplication>
#include <QMenu>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QMenu>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/WindowCascade.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/EditMenu.h"
#include "app/ui/FocusedText.h"
#include "app/ui/WindowSystemKeys.h"
#include "browser/WindowFitting.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "browser/ui/KeysTypedAhead.h"
#include "cells/CustomCell.h"
#include "cells/EditPaneCell.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/LinkViews.h"
#include "cells/NameAndURLCells.h"
#include "cells/TextCell.h"
#include "cells/EditValueCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/QtCellView.h"
#include "app/ui/DocumentMenus.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "foundation/MainThread.h"
#include "index/DocumentWindows.h"
#include "index/IndexView.h"
#include "index/ui/SelectRecordController.h"
#include "index/ui/WindowStack.h"
#include "model/GEDCOMRecord.h"
#include "model/ModelNotifications.h"
#include "script/Templates.h"

namespace kl {

namespace {

BrowserController::EditFormatHandler& editFormatHandler() {
    static BrowserController::EditFormatHandler handler;
    return handler;
}

BrowserController::TempolinHandler& tempolinHandler() {
    static BrowserController::TempolinHandler handler;
    return handler;
}

PaneBuilder::Bounds& paneBounds() {
    static PaneBuilder::Bounds bounds;
    return bounds;
}

std::string documentName(const GEDCOMDocument& doc) {
    if (auto file = doc.fileURL()) return file->stem().string();
    return "Untitled";
}

}  // namespace

// ---- the handle the document's window list holds

BrowserController::Handle::~Handle() { delete browser_; }

void BrowserController::Handle::showWindow() {
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
    // The document's front window from now on, for the next request of the
    // client that showed it too (a print, a read of the front window): the
    // desktop activates it later, or never when it keeps the focus where
    // the user is.
    WindowStack::shared().noteActivated(browser_);
}

void BrowserController::Handle::showBesideTyping() {
    AppAlerts::bringForwardUnasked(*browser_);
    WindowStack::shared().noteActivated(browser_);
}

bool BrowserController::Handle::typedIn() const {
    return browser_->valueBeingTyped() || (browser_->isActiveWindow() && focused_text::typingIn(*browser_));
}

void BrowserController::Handle::close() { browser_->browserClose(); }
BrowserController::RecordPtr BrowserController::Handle::theRecord() const { return browser_->theRecord(); }
std::string BrowserController::Handle::paneID() const { return browser_->paneID(); }
BrowserWindow* BrowserController::Handle::linkedBrowser() const { return browser_->linkedBrowser(); }
bool BrowserController::Handle::isChildBrowser() const { return browser_->isChildWindow(); }
BrowserWindow* BrowserController::Handle::parentBrowser() const {
    return browser_->isChildWindow() ? browser_->linkedBrowser() : nullptr;
}

void BrowserController::Handle::changeRecord(const RecordPtr& record, const std::string& paneID) {
    browser_->changeRecord(record, paneID);
}

void BrowserController::Handle::browserClose() { browser_->browserClose(); }

bool BrowserController::Handle::endEditing() { return browser_->endActiveCell(0) != EditRefused; }
bool BrowserController::Handle::valueBeingTyped() const { return browser_->valueBeingTyped(); }

bool BrowserController::Handle::startLinkMmPanel() {
    browser_->startLinkMmPanel();
    return true;
}

Array BrowserController::Handle::listedRecords(bool forScript) {
    Array items;
    for (const auto& record : browser_->listedRecords(forScript)) items.emplace_back(std::static_pointer_cast<Object>(record));
    return items;
}

void BrowserController::Handle::moveOrCopyMM(std::vector<std::string> queue) { browser_->moveOrCopyMM(std::move(queue)); }

// ---- making the window

std::shared_ptr<BrowserWindow> BrowserController::makeBrowser(GEDCOMDocument& doc, DocumentWindows& windows,
                                                              const RecordPtr& record, BrowserWindow* parent,
                                                              const std::string& paneID) {
    auto* browser = new BrowserController(doc, windows, record, parent, paneID);
    // Each record type keeps its own window frame: a person's window made
    // taller opens taller next time, a family's keeps its own. A child
    // window keeps the frame of its kind, and a printing copy keeps none.
    WindowCascade::setWindowFrameAutosaveNameOrCascade(browser, std::string(kFrameName) + (record ? record->recordType() : ""));
    auto handle = std::make_shared<Handle>(browser);
    browser->setHandle(handle.get());
    return handle;
}

BrowserController::BrowserController(GEDCOMDocument& doc, DocumentWindows& windows, RecordPtr record,
                                     BrowserWindow* parent, std::string paneID, bool printing)
    : doc_(doc), windows_(windows), linkedBrowser_(parent), paneID_(std::move(paneID)), isPrinting_(printing),
      self_(std::make_shared<Object>()) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    split_ = new QSplitter(Qt::Vertical, this);
    scroller_ = new QScrollArea(split_);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    backgroundWidget_ = new EditBackgroundWidget;
    backgroundWidget_->resize(300, 300);
    scroller_->setWidget(backgroundWidget_);
    scroller_->setWidgetResizable(false);
    split_->addWidget(scroller_);
    setUpTextPane();
    setCentralWidget(split_);
    resize(560, 640);
    addFileMenu();
    QMenu* edit = EditMenu::addEditMenu(*this, doc_.undo());
    DocumentMenus::Window hooks;
    hooks.keyRecord = [this] { return record_; };
    hooks.keyRecords = [this] { return record_ ? std::vector<RecordPtr>{record_} : std::vector<RecordPtr>{}; };
    hooks.selectedText = [this] { return selectedText(true); };
    hooks.open = [this](const RecordPtr& record, bool linkFile) {
        windows_.openRecordBrowser(record);
        if (linkFile && !windows_.linkNewMMRecord(record)) QApplication::beep();
    };
    // One Records menu: the multimedia items first, then the document's.
    addRecordsMenu();
    addHTMLItems();
    recordsMenu_->addSeparator();
    documentMenus_ =
        DocumentMenus::addDocumentMenus(*this, doc_, UserDefaults::standard(), edit, recordsMenu_, std::move(hooks));
    addGoMenu();
    addReportsMenu();
    addAlbumsMenu();
    if (!isPrinting_) addApplicationMenus();
    if (!linkedBrowser_ && !isPrinting_) setupToolBar();

    // Which keys an alert over the typing keeps is measured from the user's
    // last key or click.
    watchInputTimes();
    background_.setHost(backgroundWidget_);
    background_.setBrowser(self_, static_cast<const QWidget*>(this));
    background_.setBrowserSteps([this](int mode) { return endActiveCell(mode); },
                                [this] { reloadRecord(nullptr); });
    background_.setReloadPending([this] { return needsReload_; });
    background_.setLinkHost(this);
    installLinkDesktop();
    // A child window's commits look for their parents in its parent's pane.
    if (auto* parentHandle = dynamic_cast<Handle*>(parent))
        background_.setParentPane(&parentHandle->controller()->backgroundView());
    EditBackgroundView::DocumentSteps steps;
    steps.openQuickComment = [this](CustomCell& cell) { openQuickComment(cell); };
    steps.needsMemoPopup = [this] { needsMemoPopup_ = true; };
    steps.familySearch = [this] { documentMenus_->commands().tryFamilySearch(); };
    steps.tempolin = [this](const std::string& date) {
        if (tempolinHandler()) tempolinHandler()(date);
        else documentMenus_->commands().openTempolin(date);
    };
    steps.failedToSaveHTML = [this](const std::string& error) { failedToSaveHTML(error); };
    steps.changedWhileTyped = [this](const CustomCell&, const std::string& stored) {
        tellChangedWhileTyped(stored);
    };
    steps.typingStored = [this](const CustomCell& cell, const std::string& typed) { noteTypingStored(cell, typed); };
    steps.askOverTyping = [this](const std::function<int()>& alert) { return askLeavingField(alert); };
    steps.typedAheadRefused = [this] { typedAheadRefused(); };
    background_.setDocumentSteps(std::move(steps));
    backgroundWidget_->setDragData([this]() -> QMimeData* {
        if (!record_) return nullptr;
        auto* data = new QMimeData;
        const std::string encoded = encodeRecordIdsDrag({documentKeyFor(&doc_), {record_->grecordID()}});
        data->setData(kRecordIdsMimeType, QByteArray::fromStdString(encoded));
        data->setText(QString::fromStdString(record_->viewName()));
        return data;
    });

    setTheRecord(std::move(record));
    auto& center = NotificationCenter::defaultCenter();
    deletionObservation_ = center.addObserver(notification_names::GEDCOMRecordDeleted,
                                              static_cast<const void*>(&doc_.gedcomModel()),
                                              [this](const Notification& note) { recordDeleted(note); });
    fontObservation_ = center.addObserver("Editing Font Changed Notification", nullptr,
                                          [this](const Notification&) { reloadRecord(nullptr); });
    dateObservation_ = center.addObserver("Date Format Changed Notification", nullptr,
                                          [this](const Notification&) { reloadRecord(nullptr); });
    // A save posts this too, and Save As gives the document the name the
    // title begins with.
    editedObservation_ = center.addObserver(notification_names::DocumentChangeCountChanged,
                                            static_cast<const void*>(&doc_),
                                            [this](const Notification&) { refreshTitle(); });
    // A name typed into a field changes a line's contents, which rebuilds
    // no pane; the title shows the record's name all the same.
    contentsObservation_ = center.addObserver(notification_names::RecordStructureContentsChanged, nullptr,
                                              [this](const Notification& note) {
                                                  const auto* node = static_cast<const GEDCOMObject*>(note.object);
                                                  if (node && record_ && node->theRecord() == record_.get()) {
                                                      refreshTitle();
                                                      staticTextsOutOfDate();
                                                      // A restriction changed in place (locked to
                                                      // confidential and back) adds no line to
                                                      // rebuild the pane, yet its cells follow it.
                                                      if (node->gtag() == "RESN" &&
                                                          record_->isLocked() != builder_.locked())
                                                          reloadRecord(nullptr);
                                                  }
                                              });
    // A multimedia record linked to a file elsewhere (its own window, a
    // drop) gives this pane's picture of it a new file to show.
    imagesObservation_ = center.addObserver(notification_names::RecordStructuresChanged, nullptr,
                                            [this](const Notification& note) {
                                                if (note.object && builder_.showsImageOf(note.object))
                                                    reloadRecord(nullptr);
                                            });
    if (linkedBrowser_) {
        // A browser opened from another goes when that one reloads or closes.
        const void* parentWindow = linkedBrowser_->window();
        auto parentGoes = [this](const Notification&) {
            endActiveCell(2);
            closeSoon();
        };
        parentReloadObservation_ =
            center.addObserver(EditBackgroundView::BrowserWindowWillReload, parentWindow, parentGoes);
        parentCloseObservation_ = center.addObserver(kBrowserWindowWillClose, parentWindow, parentGoes);
    }
    // A value the user stored into their line that a client or a script
    // deletes is theirs still; one their own command or Undo deletes is not.
    storedRemovalObservation_ = center.addObserver(
        notification_names::RecordStructureWillRemove, nullptr, [this](const Notification& note) {
            if (storedInLine_.empty()) return;
            const bool elsewhere = Dispatcher::runningHandedOverWork();
            for (StoredTyping& stored : storedInLine_)
                if (const auto node = stored.structure.lock(); node && node.get() == note.object)
                    stored.takenFromElsewhere = elsewhere;
        });
    // Which line the user is in follows the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now) focusCameTo(*now);
    });
    refreshTitle();
    // The window is on screen before its pane is built.
    Dispatcher::current().postDeferred(this, [this] { firstBuild(); });
}

BrowserController::~BrowserController() {
    stopEverything();
    background_.setHost(nullptr);
}

void BrowserController::stopEverything() {
    Dispatcher::current().cancelDeferred(this);
    recordObservation_.reset();
    deletionObservation_.reset();
    fontObservation_.reset();
    dateObservation_.reset();
    editedObservation_.reset();
    contentsObservation_.reset();
    imagesObservation_.reset();
    parentReloadObservation_.reset();
    parentCloseObservation_.reset();
    if (memo_) delete memo_.data();
    heldInput_.clear();
    background_.removeCustomCells(false);
    if (!closeAnnounced_) {
        closeAnnounced_ = true;
        NotificationCenter::defaultCenter().post(kBrowserWindowWillClose, static_cast<const QWidget*>(this));
    }
}

void BrowserController::setTheRecord(RecordPtr record) {
    // The same record again is a change of pane only.
    if (record && record == record_) history_.updateCurrentItem(*record);
    else if (record) history_.addRecordToStack(*record);
    record_ = std::move(record);
    background_.setRecord(record_);
    observeRecord();
    if (recordsMenu_) validateRecordsMenu();
}

void BrowserController::observeRecord() {
    recordObservation_.reset();
    if (!record_) return;
    recordObservation_ =
        NotificationCenter::defaultCenter().addObserver(notification_names::RecordStructuresChanged,
                                                        static_cast<const GEDCOMObject*>(record_.get()),
                                                        [this](const Notification& note) {
                                                            // The window's own edits rebuild no pane.
                                                            refreshTitle();
                                                            reloadRecord(&note);
                                                        });
}

std::string BrowserController::windowTitleForDocumentDisplayName() const {
    if (auto custom = builder_.customWindowName()) return *custom;
    return documentName(doc_) + " - " + (record_ ? record_->altViewName() : std::string());
}

void BrowserController::refreshTitle() {
    // The edited mark of the document shows in each of its windows.
    setWindowTitle(QString::fromStdString(windowTitleForDocumentDisplayName()) + "[*]");
    setWindowModified(doc_.isDocumentEdited());
}

PaneBuilder::Environment BrowserController::environment() const {
    PaneBuilder::Environment environment;
    if (LibraryFolder* library = AppController::sharedLibrary()) {
        environment.templates = &library->templates();
        environment.prefs = &library->editingPrefs();
        environment.library = library;
    }
    environment.model = &doc_.gedcomModel();
    if (!paneID_.empty()) environment.paneID = paneID_;
    environment.printing = isPrinting_;
    environment.bounds = paneBounds();
    environment.systemFontExists = [](const std::string& family) {
        return QFontDatabase::families().contains(QString::fromStdString(family));
    };
    environment.makeView = [this](CustomCell& cell) -> std::unique_ptr<CellView> {
        // The large text pane shows in the window's own scroller.
        if (auto* pane = dynamic_cast<EditPaneCell*>(&cell)) return textPane_->bind(*pane);
        auto view = QtCellView::make(cell);
        // A place field takes place records dragged from its own document.
        if (auto* shown = dynamic_cast<QtCellView*>(view.get()))
            if (auto* box = qobject_cast<KLComboBox*>(shown->widget()))
                box->setRecordLookup([this](const std::string& key, const std::string& id) -> RecordPtr {
                    return key == documentKeyFor(&doc_) ? doc_.gedcomModel().recordWithID(id) : nullptr;
                });
        return view;
    };
    return environment;
}

// ---- building

bool BrowserController::buildCustomEditNow(bool firstLoad) {
    const int width = std::max(100, scroller_->viewport()->width());
    backgroundWidget_->resize(width, backgroundWidget_->height());
    if (firstLoad) background_.setCurrentHtmlSourceMode(htmlSourceMode_);
    // Every build shows the pane whole once it is done, whatever asked for
    // it: an edit, an Undo, a client's change, a resize, another record.
    std::optional<EditBackgroundWidget::ShownWhole> shownWhole(std::in_place, *backgroundWidget_);
    const bool built =
        builder_.buildCustomEdit(windowRecord(), firstLoad, environment(), width, std::max(0, split_->height() - 15));
    shownWhole.reset();
    placeTextPane(firstLoad);
    ++builds_;
    staticsStale_ = false;
    // A pane built from a group commits into the window's real record.
    if (windowRecord() != record_) background_.setRecord(record_);
    if (record_) record_->setUpLinkLists(lists_);
    else lists_ = RecordLinkLists{};
    maintainMenus();
    backgroundWidget_->resize(width, int(std::ceil(std::max(background_.height(), 1.0))));
    firstCell_ = builder_.firstCell();
    refreshTitle();
    if (!built) {
        const std::string message = builder_.failure().value_or(std::string());
        Dispatcher::current().postDeferred(this, [this, message] { displayFailed(message); });
    }
    return built;
}

void BrowserController::firstBuild() {
    if (!buildCustomEditNow(true)) return;
    if (isPrinting_)
        Dispatcher::current().postDeferred(this, [this] { printHidden(); });
    else
        Dispatcher::current().postDeferred(this, [this] { resizeWindow(); });
}

void BrowserController::displayFailed(const std::string& message) {
    std::string title = kFailedMessage;
    title.replace(title.find("%@"), 2, record_ ? record_->viewName() : std::string());
    Templates* templates = AppController::sharedLibrary() ? &AppController::sharedLibrary()->templates() : nullptr;
    const std::optional<std::string> current = templates ? templates->currentTemplate() : std::nullopt;
    const int answer = AppAlerts::runCriticalAlert(title, message, std::string("OK"),
                                                   current ? std::optional<std::string>("Edit Template") : std::nullopt);
    if (answer == 1001 && current) {
        std::string name = *current;
        if (auto dot = name.rfind(".txt"); dot != std::string::npos && dot + 4 == name.size()) name.erase(dot);
        const std::string suffix = " Record Editing";
        const bool record = name.size() >= 15 && name.ends_with(suffix);
        editFormat(std::nullopt, name, record ? "Record Editing" : "Tag Editing");
    }
    closeSoon();
}

void BrowserController::editFormat(const std::optional<std::string>& format, const std::string& name,
                                   const std::string& list) {
    if (editFormatHandler()) {
        editFormatHandler()(format, name, list);
        return;
    }
    LibraryFolder* library = AppController::sharedLibrary();
    if (!library) return;
    const auto path = library->templates().templateFilePath(name + ".txt");
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

void BrowserController::setEditFormatHandler(EditFormatHandler handler) { editFormatHandler() = std::move(handler); }

void BrowserController::setTempolinHandler(TempolinHandler handler) { tempolinHandler() = std::move(handler); }

void BrowserController::setPaneBounds(const PaneBuilder::Bounds& bounds) { paneBounds() = bounds; }

// ---- quick comments

void BrowserController::openQuickComment(CustomCell& cell) {
    auto structure = structureRefOf(cell.structure());
    auto* view = dynamic_cast<QtCellView*>(cell.view());
    if (!structure || !view || !view->widget()) {
        QApplication::beep();
        return;
    }
    if (memo_) memo_->finish();
    QWidget* field = view->widget();
    const QFont font = field->font();
    const QFontMetricsF metrics(font);
    const int high = int(std::ceil((metrics.ascent() + metrics.descent()) * 1.1 + 10));
    // Below the field, a little narrower; never below the pane's bottom.
    const QPoint at = field->mapTo(backgroundWidget_, QPoint(0, 0));
    QRect frame(at.x() + 6, at.y() + field->height(), std::max(40, field->width() - 12), high);
    if (dynamic_cast<TextFieldCell*>(&cell)) {
        // Over a text of several lines the editor sits above it.
        frame.moveTop(std::max(1, at.y() - high));
    } else if (const int excess = frame.bottom() + 1 - backgroundWidget_->height(); excess > 0) {
        frame.moveTop(std::max(0, frame.top() - excess));
    }
    auto* editor = new KLPopupEditView(frame, font, backgroundWidget_);
    editor->setSourceCell(&cell);
    editor->setStructure(structure);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    memo_ = editor;
}

// ---- rebuilding

void BrowserController::reloadRecord(const Notification* note) {
    std::shared_ptr<GEDCOMObject> select;
    if (note) {
        if (const Value* removing = note->userInfo.get("removing"); removing && removing->object() == self_) return;
        const Value* scroll = note->userInfo.get("scrollToView");
        if (const Value* structure = note->userInfo.get("structure"); structure && scroll && scroll->toBool())
            select = structure->objectAs<GEDCOMObject>();
    }
    if (needsReload_) return;
    needsReload_ = true;
    reloadDue_ = true;
    reloadSelect_ = select;
    Dispatcher::current().postDeferred(this, [this] { rebuildDue(); });
}

void BrowserController::rebuildDue() {
    if (std::exchange(reloadDue_, false)) reloadRecordNow(std::exchange(reloadSelect_, nullptr));
    if (placeDue_) {
        // The rebuilt cells are laid out before the focus and the scroll
        // go back to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const SavedPlace place = std::move(*placeDue_);
        placeDue_.reset();
        selectCell(place);
    }
    if (std::exchange(resizeDue_, false)) resizeWindow();
}

bool BrowserController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == inputWindow_) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            // Input the window system gave the window before its close was
            // taken in goes nowhere: the user typed it for a window closed.
            if (!isVisible() || closing_) return true;
            if (reloadDue_ || placeDue_ || resizeDue_) rebuildDue();
            break;
        default: break;
        }
    }
    return GEDCOMWindowController::eventFilter(watched, event);
}

void BrowserController::staticTextsOutOfDate() {
    if (isPrinting_ || closing_ || builds_ == 0) return;
    // Any static text may have been made from the record's values.
    const auto& cells = background_.customCells();
    if (std::none_of(cells.begin(), cells.end(), [](const auto& cell) {
            const auto* label = dynamic_cast<const LabelTextCell*>(cell.get());
            return label && label->style() == 0;
        }))
        return;
    staticsStale_ = true;
    if (staticRefreshDue_) return;
    staticRefreshDue_ = true;
    // Never on this turn: the field that committed is still on the stack.
    const int level = QThread::currentThread()->loopLevel();
    Dispatcher::current().postDeferred(this, [this, level] { refreshStaticTexts(level); });
}

void BrowserController::refreshStaticTexts(int loopLevel) {
    staticRefreshDue_ = false;
    if (!staticsStale_ || closing_ || !isVisible()) return;
    // A rebuild already on its way shows the new values.
    if (needsReload_) {
        staticsStale_ = false;
        return;
    }
    // An alert or menu opened by the commit holds the cell that opened it
    // on the stack below its own loop, and an alert of this window (a
    // refused entry) still speaks for its cell: the refresh waits until it
    // is gone. Another window's alert does not hold this pane.
    const auto ownAlertUp = [this] {
        for (QWidget* up = QApplication::activeModalWidget(); up; up = up->parentWidget())
            if (up == this) return true;
        return false;
    };
    if (QThread::currentThread()->loopLevel() > loopLevel || QApplication::activePopupWidget() || ownAlertUp()) {
        staticRefreshDue_ = true;
        QTimer::singleShot(50, this, [this, loopLevel] { refreshStaticTexts(loopLevel); });
        return;
    }
    // What is being typed stays, in a field or an open quick comment; its
    // own commit brings the next refresh.
    if (valueBeingTyped() || memo_) return;
    staticsStale_ = false;
    needsReload_ = true;
    reloadRecordNow(nullptr);
}

CustomCell* BrowserController::focusedCell() const {
    // Any cell: an address made editable by the user is not one the
    // keyboard reaches, but what is typed into it must be committed too.
    for (const auto& cell : background_.customCells())
        if (cell->view() && cell->view()->hasFocus()) return cell.get();
    // While another window (an alert) is active, the field the user typed
    // in keeps its place as the window's focus widget.
    if (isActiveWindow()) return nullptr;
    const QWidget* kept = focusWidget();
    if (!kept) return nullptr;
    for (const auto& cell : background_.customCells()) {
        if (auto* shown = dynamic_cast<QtCellView*>(cell->view()))
            if (QWidget* widget = shown->widget(); widget && (widget == kept || widget->isAncestorOf(kept)))
                return cell.get();
        if (textPane_ && cell.get() == textPane_->cell() && kept == textPane_->textPane()) return cell.get();
    }
    return nullptr;
}

bool BrowserController::valueBeingTyped() const {
    CustomCell* cell = focusedCell();
    if (auto* value = dynamic_cast<EditValueCell*>(cell)) return value->changed();
    if (auto* text = dynamic_cast<EditTextCell*>(cell)) return text->changed();
    if (auto* pane = dynamic_cast<EditPaneCell*>(cell)) return pane->changed();
    return false;
}

void BrowserController::focusCell(CustomCell* cell) {
    if (!cell || !cell->view()) return;
    if (auto* address = dynamic_cast<EditURLCell*>(cell)) {
        // A long address shows as a link again; a short one is still being
        // typed and gets the insertion point after its last character.
        if (!address->canEditNew()) return;
        address->view()->takeFocus();
        if (auto* shown = dynamic_cast<QtCellView*>(address->view()))
            if (auto* line = qobject_cast<QLineEdit*>(shown->widget())) line->end(false);
        return;
    }
    cell->view()->takeFocus();
}

void BrowserController::reloadRecordNow(const std::shared_ptr<GEDCOMObject>& select) {
    if (!needsReload_) return;
    SavedPlace place;
    if (CustomCell* focused = focusedCell()) {
        place.hadFocus = true;
        place.inTextPane = dynamic_cast<EditPaneCell*>(focused) != nullptr;
        place.structure = focused->structure();
        place.index = background_.indexOfRespondingCell(focused);
        if (QWidget* editor = focused_text::editorIn(*this)) {
            const auto selection = focused_text::selection(*editor);
            place.selectionStart = selection[0];
            place.selectionLength = selection[1];
            // A change from elsewhere rebuilds the pane under the user's
            // typing: it goes into the rebuilt field, still to be committed.
            if (valueBeingTyped()) {
                place.typed = focused_text::wholeText(*editor);
                if (auto* value = dynamic_cast<EditValueCell*>(focused))
                    place.typedOverDeletion = value->typedOverDeletion();
                else if (auto* text = dynamic_cast<EditTextCell*>(focused))
                    place.typedOverDeletion = text->typedOverDeletion();
            }
        }
        // Where the field stood, for the rebuilt one that stands for it.
        place.typedHadStructure = focused->structure() != nullptr;
        place.typedAnchor = anchorOf(*focused);
        place.typedTag = focused->editTag();
        place.typedLevel = focused->editLevel();
        place.typedUnder = lineTagAbove(*focused);
    }
    // A client or a script deleted what the user had stored into the line
    // they are in: it goes back into its field, to be stored with their
    // typing, as they had not seen it go. Deleted by their own command or
    // Undo, it stays gone.
    place.firstNewlyOwed = owed_.size();
    for (StoredTyping& gone : takeStoredTypingGone())
        if (gone.takenFromElsewhere) owed_.push_back(std::move(gone));
    owedLine_.clear();
    place.hScroll = scroller_->horizontalScrollBar()->value();
    place.vScroll = scroller_->verticalScrollBar()->value();
    place.newStructure = select;
    const std::string childLink = childLinkLocation();
    // An open quick comment goes with the cells; it opens again over the
    // rebuilt pane as the user left it.
    if (memo_ && !memo_->finished()) {
        place.memoOpen = true;
        place.memoStructure = GEDCOMObjectWeak(memo_->structure().get());
        if (memo_->changed()) place.memoTyped = memo_->toPlainText().toStdString();
        const QTextCursor cursor = memo_->textCursor();
        place.memoAnchor = cursor.anchor();
        place.memoCaret = cursor.position();
    }
    if (memo_) delete memo_.data();
    background_.removeCustomCells(false);
    if (!buildCustomEditNow(false)) return;
    restoreChildWindow(childLink, select);
    placeDue_ = place;
    Dispatcher::current().postDeferred(this, [this] { rebuildDue(); });
}

void BrowserController::selectCell(const SavedPlace& place) {
    CustomCell* target = nullptr;
    if (place.inTextPane) {
        // The large text pane again, unless it now shows a page.
        if (builder_.splitCell() && textPane_->viewType() == 1) target = builder_.splitCell().get();
    } else if (place.hadFocus) {
        const auto saved = place.structure.lock();
        target = background_.cellForStructure(saved.get(), place.index);
        // An address the user had made editable is outside the keyboard's loop.
        if (saved && (!target || target->structure() != saved))
            if (auto* address = dynamic_cast<EditURLCell*>(background_.cellForStructure(saved.get()))) target = address;
    }
    int vScroll = place.vScroll;
    long start = place.selectionStart;
    long length = place.selectionLength;
    CustomCell* typedInto = place.typed ? typedFieldAgain(place) : nullptr;
    // The field the user was at, in the line that stands for theirs when a
    // deletion took from it what they had stored there.
    CustomCell* standing = typedInto;
    if (!standing && !owed_.empty() && place.hadFocus && !place.inTextPane) standing = typedFieldAgain(place);
    if (standing) target = standing;
    if (auto wanted = place.newStructure.lock(); wanted && !standing)
        if (CustomCell* cell = background_.respondingCellForStructure(wanted.get())) {
            if (cell->respondingCell()) {
                // A structure just made or scrolled to comes with its whole
                // text selected.
                target = cell;
                start = 0;
                length = -1;
            }
            const int visible = scroller_->viewport()->height();
            vScroll = std::clamp(int(cell->viewFrame().y) - visible / 2, 0,
                                 std::max(0, backgroundWidget_->height() - visible));
        }
    if (target) firstCell_ = target;
    needsReload_ = false;
    // Before the focus comes back, which is no leaving of the line.
    const OwedNews owed = showOwed(standing, typedInto, place.firstNewlyOwed);
    focusCell(target);
    bool typedBack = false;
    if (typedInto)
        if (QWidget* editor = focused_text::editorIn(*this)) {
            const std::string stored = focused_text::wholeText(*editor);
            focused_text::select(*editor, 0, focused_text::selection(*editor)[2]);
            // A field that takes no typing now (its record was locked
            // meanwhile) takes none of it back either.
            if ((typedBack = focused_text::replaceSelection(*editor, *place.typed))) {
                if (auto* value = dynamic_cast<EditValueCell*>(typedInto)) value->setChanged(true);
                else if (auto* text = dynamic_cast<EditTextCell*>(typedInto)) text->setChanged(true);
                else if (auto* pane = dynamic_cast<EditPaneCell*>(typedInto)) pane->setChanged(true);
                // The field now stands for a value set from elsewhere
                // meanwhile (a line its typing would have made), or for
                // one deleted meanwhile.
                if (!place.typedHadStructure && typedInto->structure() && stored != *place.typed)
                    tellChangedWhileTyped(typedInto->structureContents(), owed);
                else if (place.typedOverDeletion)
                    tellChangedWhileTyped(std::string(), owed);
                else
                    tellStoredBack(owed);
            }
        }
    if (!typedInto && standing) tellStoredBack(owed);
    // The line typed in went, and no field of the pane stands for it, or
    // the field that does takes no typing now: the keys typed on for it go
    // with it, not into the field now focused. So is typing into a field
    // without a line (an empty one) whose line the change took, or that the
    // rebuilt pane shows no more.
    const bool typedOrphaned = place.typed && !typedBack;
    if (typedOrphaned || !owed.lost.empty()) {
        heldInput_.clear();
        tellTypingOrphaned(typedOrphaned ? place.typed : std::nullopt, owed.lost);
    }
    // The field comes back as the user left it: what was selected is
    // selected, the caret where it was. An address keeps the caret that
    // focusCell gave it.
    if (target && start >= 0 && !dynamic_cast<EditURLCell*>(target))
        if (QWidget* editor = focused_text::editorIn(*this)) {
            const long whole = focused_text::selection(*editor)[2];
            if (length < 0 || start + length > whole) {
                start = 0;
                length = whole;
            }
            focused_text::select(*editor, start, length);
        }
    if (place.memoOpen) reopenQuickComment(place);
    if (needsMemoPopup_) {
        needsMemoPopup_ = false;
        if (target) openQuickComment(*target);
    }
    scroller_->horizontalScrollBar()->setValue(place.hScroll);
    scroller_->verticalScrollBar()->setValue(vScroll);
    releaseHeldTyping();
}

void BrowserController::changeRecord(const RecordPtr& record, const std::string& paneID) {
    if (!record) return;
    paneID_ = paneID;
    if (linkedBrowser_) {
        // A browser opened from another shows its own record only.
        Dispatcher::current().postDeferred(this, [this, record] { windows_.openRecordBrowser(record, paneID_); });
        return;
    }
    if (endActiveCell(1) == EditRefused) return;
    // What was typed into the record shown before is no line of this one.
    storedInLine_.clear();
    lineAtFocus_.reset();
    owed_.clear();
    owedLine_.clear();
    const bool sameType = record_ && record_->recordType() == record->recordType();
    // The window's frame is now kept for the type it shows.
    if (!sameType && !isPrinting_)
        WindowCascade::shared().setFrameAutosaveName(this, std::string(kFrameName) + record->recordType());
    needsReload_ = true;
    setTheRecord(record);
    showNewContents(sameType);
}

void BrowserController::showNewContents(bool firstLoad) {
    // The cells go, and with them any alert's hold on the window size.
    cancelResize_ = false;
    background_.removeCustomCells(true);
    if (buildCustomEditNow(firstLoad)) {
        resizeDue_ = true;
        Dispatcher::current().postDeferred(this, [this] { rebuildDue(); });
    }
}

void BrowserController::resizeWindow() {
    if (builder_.resizeWindow()) {
        WindowFitting fitting;
        fitting.windowHeight = height();
        fitting.chromeHeight = height() - scroller_->viewport()->height();
        fitting.backgroundHeight = background_.height();
        fitting.cellScrollerHeight = scroller_->viewport()->height();
        fitting.heightRange = builder_.heightRange();
        const int wanted = int(std::lround(fitting.fittedHeight()));
        if (wanted != height()) {
            // The top edge stays where it is; the window grows downwards.
            const QPoint top = pos();
            resize(width(), wanted);
            move(top);
        }
    }
    needsReload_ = false;
    focusCell(firstCell_);
    selectStarterText(firstCell_);
    releaseHeldTyping();
}

int BrowserController::endActiveCell(int mode) {
    if (needsReload_) return EditSet;
    // An open quick comment is saved like a typed value.
    if (memo_) memo_->finish();
    if (mode == 1 || mode == 2) stopObservingRecord();
    CustomCell* cell = focusedCell();
    int result = EditSet;
    if (cell) result = cell->endStructureEditing(mode != 2);
    // What a deletion took from the user's line and waits in its fields is
    // their typing too. (Stored with what they typed, it is done.)
    if (result == EditSet && !owed_.empty()) result = storeOwed();
    if (mode == 1 && result == EditRefused) observeRecord();
    return result;
}

// ---- closing

void BrowserController::recordDeleted(const Notification& note) {
    const Value* deleted = note.userInfo.get(user_info_keys::TheRecord);
    if (deleted && record_ && deleted->object() == std::static_pointer_cast<Object>(record_)) {
        recordGone();
        return;
    }
    if (picker_ && deleted)
        if (auto record = deleted->objectAs<GEDCOMRecord>()) picker_->cancelIfInSelection(record.get());
    // The history may have lost the records its buttons lead to. Looked at
    // once the turn is over: a deletion of thousands of records would look
    // through the list for each.
    if (toolbarValidationDue_) return;
    toolbarValidationDue_ = true;
    Dispatcher::current().postDeferred(this, [this] {
        toolbarValidationDue_ = false;
        validateToolbar();
    });
}

void BrowserController::closeSoon() {
    Dispatcher::current().cancelDeferred(this);
    staticRefreshDue_ = false;
    toolbarValidationDue_ = false;
    recordObservation_.reset();
    if (handle_) {
        windows_.closeMe(handle_);
    } else if (isPrinting_) {
        // A printing copy whose parent went prints nothing, but the job
        // must still end: scripts wait on the flag and on its word (let go
        // of unsaid, it tells them nothing was printed), and the margins
        // it reduced come back.
        isPrinting_ = false;
        doc_.setPrintingStatusFlag(false);
        doc_.setBrowserInfo(std::move(settingsBefore_));
        printEnded_ = nullptr;
        browserClose();
        deleteLater();
    } else {
        hide();
    }
}

void BrowserController::browserClose() {
    if (closing_) return;
    closing_ = true;
    stopEverything();
    QMainWindow::close();
}

void BrowserController::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // The window goes whatever the cell answers: an entry it cannot store
    // goes back to the stored value.
    endActiveCell(2);
    event->accept();
    closeSoon();
}

void BrowserController::resizeEvent(QResizeEvent* event) {
    GEDCOMWindowController::resizeEvent(event);
    if (keptSize_ && event->size() == *keptSize_) {
        keptSize_.reset();
        return;
    }
    if (builds_ == 0 || needsReload_ || closing_) return;
    const QSize old = event->oldSize();
    const bool resized = old.isValid() && old != event->size();
    // A refused entry, or a cell still showing its alert, keeps the size
    // the window had; the size goes back on the next turn, once the
    // window system is done with this one.
    auto keepSize = [this, old] {
        keptSize_ = old;
        Dispatcher::current().postDeferred(this, [this] {
            if (keptSize_ && size() != *keptSize_) resize(*keptSize_);
            else keptSize_.reset();
        });
    };
    if (resized && cancelResize_) {
        keepSize();
        return;
    }
    if (scroller_->viewport()->width() == backgroundWidget_->width()) return;
    if (endActiveCell(0) == EditRefused || cancelResize_) {
        if (resized) keepSize();
        return;
    }
    reloadRecord(nullptr);
}

// ---- front-window queries

GEDCOMWindowController::Record BrowserController::selectedRecord() {
    return record_ && !record_->isType("_RPT") ? record_ : nullptr;
}

std::optional<GEDCOMWindowController::Records> BrowserController::selectedRecords() {
    if (!record_ || record_->isType("_RPT")) return std::nullopt;
    return Records{record_};
}

GEDCOMWindowController::Records BrowserController::listedRecords(bool) {
    // A report lists the records its page links to.
    if (auto report = std::dynamic_pointer_cast<ReportRecord>(record_))
        return HTMLTextEditing::collectLinks(report->body(), doc_.gedcomModel());
    return record_ ? Records{record_} : Records{};
}

}  // namespace kl
