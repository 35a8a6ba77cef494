/*
 * Builds and runs a document's main window: lists on the left, records above the GEDCOM source
 * pane on the right, with toolbar and menus. Widget signals go to the controller, which calls back
 * to fill the tables. Reload requests are gathered and served together by flushReloads. While the
 * code itself changes selections or columns, quiet_ and applyingPlan_ keep the resulting signals
 * from passing for the user's. The window lends the document a script host and a UI, and takes
 * them back in its destructor while the controller they use still exists.
 */
#include "index/ui/IndexWindow.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScreen>
#include <QItemSelection>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QCloseEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/AppController.h"
#include "app/EditingPrefs.h"
#include "app/HelpTopics.h"
#include "app/LibraryFolder.h"
#include "app/ui/AppDrawing.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"
#include "app/ui/DocumentMenus.h"
#include "app/ui/NewFileOptions.h"
#include "app/ui/WindowCascade.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "document/RecordsIndices.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexScriptHost.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/AddColumnToolButton.h"
#include "index/ui/ColumnSheet.h"
#include "index/ui/GEDCOMTextView.h"
#include "index/ui/ImagePasteboard.h"
#include "index/ui/IndexFindField.h"
#include "index/FindCompletion.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/ListsTableModel.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/TableScrolling.h"
#include "index/ui/SearchPanel.h"
#include "index/ui/WindowStack.h"
#include "model/GEDCOMRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

// The library's application rows this window shows.
constexpr int kSourceFontRow = 0;       // "Source Editor Font"
// The font rows are passed to systemFont and headerFont of the library in resetFonts.
constexpr int kIndexFontRow = 1;        // "Index Window Font"
// Counts in a different table from the font rows: it goes to themeColor, so its 0 and the 0 of
// kSourceFontRow do not clash.
constexpr int kSourceErrorColorRow = 0; // "GEDCOM Source Error Color"


using Tag = IndexMenuValidation::Tag;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One factory for the whole program, empty until installBrowserFactory sets it. Being a static
// inside a function, it is made at the first call, whatever the order in which other statics are
// set up.
IndexWindow::BrowserFactory& browserFactory() {
    static IndexWindow::BrowserFactory factory;
    return factory;
}

// What only the desktop knows, for the document's window bookkeeping.
DocumentWindows::Platform desktopPlatform(IndexWindow* window) {
    // Windows are told apart by address, as pointers to void. The addresses must all be those of
    // the QWidget part, or the same window would not compare equal to itself; Controller::window
    // casts for that reason.
    DocumentWindows::Platform platform;
    platform.windowsFrontToBack = [] {
        std::vector<const void*> windows;
        for (QWidget* window : WindowStack::shared().frontToBack()) windows.push_back(window);
        return windows;
    };
    platform.keyWindow = []() -> const void* { return QApplication::activeWindow(); };
    // Alt stands for the Option key: held, a record opens in a new window.
    platform.newWindowModifierHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0; };
    // Without a browser factory (a program without record windows) opening
    // a record opens nothing.
    platform.makeBrowser = [window](const DocumentWindows::RecordPtr& record, BrowserWindow* parent,
                                    const std::string& paneID) -> std::shared_ptr<BrowserWindow> {
        // The factory is looked up when a record is opened, not when the window is made, so it may
        // be installed after the first window.
        if (!browserFactory()) return nullptr;
        return browserFactory()(window->document(), window->documentWindows(), record, parent, paneID);
    };
    return platform;
}

// The pane's share of the split height, kept for the whole run each time a
// pane is hidden.
double& sourceShare() {
    // Shared by the index windows of the program: a pane hidden in one sets the height at which
    // the next is shown in another. Until a pane has been hidden it is 0.3, which gives 180 of a
    // split 600 high.
    static double share = 0.3;
    return share;
}

// Stands before a document's own UI so that a save commits the source pane
// first; everything else goes on to the UI it stands before.
class SavingUI : public DocumentUI {
public:
    SavingUI(DocumentUI& inner, IndexController& index) : inner_(inner), index_(index) {}
    bool pauseIn(KLProgress& task, double seconds) override { return inner_.pauseIn(task, seconds); }
    void runProgress(KLProgress& task, const std::string& title, const std::string& label, double interval) override {
        inner_.runProgress(task, title, label, interval);
    }
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                       double interval) override {
        return inner_.showProgress(task, title, label, interval);
    }
    std::string currentType() override { return inner_.currentType(); }
    bool endEditingBeforeSave() override {
        // The source pane is asked first. If it refuses, the inner UI is not asked at all and the
        // answer is false.
        return index_.endEditingBeforeSave() && inner_.endEditingBeforeSave();
    }
    bool valueBeingTyped() override { return index_.valueBeingTyped() || inner_.valueBeingTyped(); }
    void documentWillSave() override {
        // The controller is told true for an ordinary save and false while autosaveDocument below
        // is running; that flag is how typed text is left alone by an autosave.
        index_.documentWillSave(!autosaving_);
        inner_.documentWillSave();
    }
    void doneReading(GEDCOMDocument& doc) override { inner_.doneReading(doc); }
    void changeCountChanged(GEDCOMDocument& doc) override { inner_.changeCountChanged(doc); }
    void showReadAlert(const std::vector<std::string>& lines) override { inner_.showReadAlert(lines); }
    bool confirmAutosave() override { return inner_.confirmAutosave(); }
    bool confirmSaveOverChanges(GEDCOMDocument& doc, const std::string& message,
                                const std::string& informative) override {
        return inner_.confirmSaveOverChanges(doc, message, informative);
    }
    void saveDocument(GEDCOMDocument& doc, SaveEnded ended) override { inner_.saveDocument(doc, std::move(ended)); }
    // An autosave saves what is stored: text typed into the source pane
    // stays typed there.
    void autosaveDocument(GEDCOMDocument& doc) override {
        // The former value is put back instead of plain false, so an autosave started inside
        // another does not end the outer one's state: the inner call finds true and leaves true.
        const bool outer = std::exchange(autosaving_, true);
        inner_.autosaveDocument(doc);
        autosaving_ = outer;
    }
    std::shared_ptr<void> keepTypingAsItIs() override { return inner_.keepTypingAsItIs(); }
    void saveDocumentTo(GEDCOMDocument& doc, const std::filesystem::path& path, SaveEnded ended) override {
        inner_.saveDocumentTo(doc, path, std::move(ended));
    }
    // An export's alerts and its question reach the window too: left to the
    // base class they only went to the log.
    void exportAlert(GEDCOMDocument& doc, const std::string& message, const std::string& information,
                     bool critical) override {
        inner_.exportAlert(doc, message, information, critical);
    }
    bool exportInUTF8Instead(GEDCOMDocument& doc, const ExportLoss& loss) override {
        return inner_.exportInUTF8Instead(doc, loss);
    }
    // Lets the window's destructor hand the document its former UI again.
    DocumentUI& inner() const { return inner_; }

private:
    // Both are borrowed. The document must stop using this object before the controller goes,
    // which the window's destructor sees to.
    DocumentUI& inner_;
    IndexController& index_;
    bool autosaving_ = false;
};

}  // namespace

// The index window's controller as a window of the document: it brings this
// window forward, closes it (which closes the document) and names it.
class IndexWindow::Controller : public IndexController {
public:
    // The window passes itself as the view while its own constructor is still running, so the
    // tables, their models and the source pane have to exist before the controller is made.
    Controller(IndexWindow& window, GEDCOMDocument& doc, IndexStyleLibrary& styles)
        : IndexController(doc, styles, &window), window_(&window) {}
    void showWindow() override {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void close() override { window_->close(); }
    // The cast makes the address match those from WindowStack and QApplication::activeWindow,
    // which are QWidget pointers. The address of a derived object need not equal that of its base
    // part.
    const void* window() const override { return static_cast<const QWidget*>(window_); }
    bool showSourceForRecord(const RecordPtr& record, const GEDCOMObject* structure) override {
        window_->showSourceForRecord(record, structure);
        return true;
    }

private:
    IndexWindow* window_;
};

// The order of the stages matters: widgets and models first, because the controller draws into
// them; then the controller and what refers to it; then the signals, toolbar and menus, which call
// the controller; and windowDidLoad when all of these stand. `defaults` and `doc` are kept by
// reference and must outlive the window, while the style library is shared.
IndexWindow::IndexWindow(GEDCOMDocument& doc, std::shared_ptr<IndexStyleLibrary> styles, UserDefaults& defaults,
                         QWidget* parent)
    : QMainWindow(parent), doc_(doc), styles_(std::move(styles)), defaults_(defaults) {
    verticalSplit_ = new QSplitter(Qt::Horizontal, this);
    // Dragging a divider cannot squeeze a pane to nothing. The source pane is put away by hiding
    // it, which is the state that sourceShown reads.
    verticalSplit_->setChildrenCollapsible(false);

    listsTable_ = new QTableView(verticalSplit_);
    listsModel_ = new ListsTableModel(doc_.gedcomModel().recordsIndex(), this);
    listsTable_->setModel(listsModel_);
    listsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    listsTable_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::SelectedClicked);
    listsTable_->verticalHeader()->hide();
    listsTable_->horizontalHeader()->setStretchLastSection(true);
    listsTable_->setShowGrid(false);
    listsTable_->setWordWrap(false);

    recordsSplit_ = new QSplitter(Qt::Vertical, verticalSplit_);
    recordsTable_ = new QTableView(recordsSplit_);
    recordsModel_ = new RecordsTableModel(this);
    recordsTable_->setModel(recordsModel_);
    // The key tells rows of this document from those of another: dropRecords compares the key in a
    // drag with this document's, and merges when they differ.
    recordsModel_->setDocumentKey(documentKeyFor(&doc_));
    recordsTable_->setDragEnabled(true);
    recordsTable_->setDragDropMode(QAbstractItemView::DragDrop);
    // No drop mark is drawn because the place does not matter here: dropOnRecords is not even told
    // the row.
    recordsTable_->setDropIndicatorShown(false);
    setUpRecordsTable(*recordsTable_, QAbstractItemView::ExtendedSelection);
    QHeaderView* header = recordsTable_->horizontalHeader();

    source_ = new GEDCOMTextView(*this, recordsSplit_);
    source_->setLineWrapMode(QPlainTextEdit::NoWrap);

    // When the window grows, the extra width goes to the right side and the extra height to the
    // records table; the lists and the source pane keep their size.
    verticalSplit_->setStretchFactor(0, 0);
    verticalSplit_->setStretchFactor(1, 1);
    recordsSplit_->setStretchFactor(0, 1);
    recordsSplit_->setStretchFactor(1, 0);
    // The starting sizes add up to the 900 by 600 set below: 180 + 720 across and 420 + 180 down.
    // A stored divider position replaces them in restoreDividers.
    verticalSplit_->setSizes({180, 720});
    recordsSplit_->setSizes({420, 180});
    setCentralWidget(verticalSplit_);
    resize(900, 600);

    resetFonts();

    // The stacking order is learnt from activations, so it is watched from
    // the first window on.
    WindowStack::shared();
    // The document's windows come before the controller because it is given them on the next
    // lines, and they in turn take the controller in makeWindowControllers.
    windows_ = std::make_unique<DocumentWindows>(defaults_, desktopPlatform(this));
    controller_ = std::make_shared<Controller>(*this, doc_, *styles_);
    controller_->setWindows(windows_.get());
    if (LibraryFolder* library = AppController::sharedLibrary())
        if (const Value* defined = library->klDictionary("DefinedColumns")) controller_->setDefinedColumns(defined->dictionary());
    windows_->makeWindowControllers(controller_);
    listsTable_->setDragEnabled(true);
    listsTable_->setAcceptDrops(true);
    listsTable_->setDropIndicatorShown(true);
    listsTable_->setDragDropMode(QAbstractItemView::DragDrop);
    listsModel_->setDocumentKey(documentKeyFor(&doc_));
    listsModel_->setDropHandler([this](const QMimeData* data, int row, bool perform) {
        return dropOnLists(data, row, perform);
    });
    recordsModel_->setDropHandler([this](const QMimeData* data, bool perform) {
        return dropOnRecords(data, perform);
    });
    // This is the pane's own setParent, which takes the controller, not the one of QWidget: the
    // pane stays a child of the splitter.
    source_->setParent(controller_.get());
    // Scripts reach this document's windows through its host.
    scriptHost_ = std::make_unique<IndexScriptHost>(*controller_, *windows_);
    doc_.gedcomModel().setScriptHost(scriptHost_.get());
    // Wraps whatever UI the document has at this moment, and needs the controller to exist. The
    // destructor takes the wrapper off again.
    savingUI_ = std::make_unique<SavingUI>(doc_.ui(), *controller_);
    doc_.setUI(savingUI_.get());

    connect(listsTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (quiet_) return;
        const QModelIndexList rows = listsTable_->selectionModel()->selectedRows();
        // An empty selection, such as a model reset leaves, is not passed on, so the controller
        // keeps its current list.
        if (rows.size() == 1) controller_->listSelectionChanged(rows.front().row());
    });
    // The toolbar follows every change of selection, the window's own too
    // (the find field's, a reload's); the controller hears of the user's only.
    connect(recordsTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!quiet_) {
            std::vector<long> rows;
            for (const QModelIndex& index : recordsTable_->selectionModel()->selectedRows()) rows.push_back(index.row());
            controller_->recordSelectionChanged(std::move(rows));
        }
        validateToolbar();
    });
    // Return, Enter and a double click open the row's record.
    connect(recordsTable_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { controller_->shouldEditRecordRow(index.row()); });
    connect(header, &QHeaderView::sectionClicked, this, &IndexWindow::headerClicked);
    // The header is still in the middle of its drag when it reports the
    // move; the controller's answer may rebuild the columns, so it is asked
    // once the drag is over.
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int oldPlace, int newPlace) { columnMoved(oldPlace, newPlace); }, Qt::QueuedConnection);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { columnResized(section, newSize); });
    connect(verticalSplit_, &QSplitter::splitterMoved, this, &IndexWindow::saveDividers);
    connect(recordsSplit_, &QSplitter::splitterMoved, this, &IndexWindow::saveDividers);

    toolbar_ = new IndexToolbarWidget(defaults_, this);
    addToolBar(toolbar_);
    toolbar_->setHandler([this](const ToolbarItemSpec& item) { toolbarItemChosen(item); });
    toolbar_->setValidator([this](int tag) { return validateMenuTag(tag); });
    // A customised toolbar makes its add-column button anew.
    connect(toolbar_, &IndexToolbarWidget::addColumnButtonMade, this, &IndexWindow::wireAddColumnButton);
    // This button was made with the toolbar, before the signal above was connected, so it has to
    // be wired by hand. The toolbar may hold none; a null button is accepted.
    wireAddColumnButton(toolbar_->addColumnButton());
    findField_ = new IndexFindField;
    findField_->setMinimumWidth(180);
    // Called by the field with the text and whether the entry has ended. An answer that asks for
    // the alert clears the field first and goes no further.
    findField_->setFinder([this](IndexFindField& field, const std::string& text, bool ended) {
        const auto answer = controller_->findString(text, ended);
        if (answer.fieldUseAlert) {
            field.clear();
            field.fieldUseAlert();
            return;
        }
        // The match is completed only during typing; once the entry has ended, the text stays as
        // it was entered. A negative row means that nothing was found.
        if (!ended && answer.row >= 0) field.completeString(answer.match);
    });
    toolbar_->setFindView(findField_);
    connect(this, &IndexWindow::addColumnMenuChanged, this, [this] {
        // The button is looked up at each change, not captured once, because a rebuild of the
        // toolbar replaces it.
        if (AddColumnToolButton* button = toolbar_->addColumnButton()) button->updateAddColumnMenu(addColumnItems_);
    });

    buildMenus();
    restoreDividers();
    // A frame the user left last time is theirs; otherwise the window
    // opens as wide as its toolbar needs (see showEvent).
    fitToolbarOnShow_ = !WindowCascade::savedFrame(kFrameName, UserDefaults::standard());
    WindowCascade::setWindowFrameAutosaveNameOrCascade(this, kFrameName);
    // Comes after restoreDividers, so that the stored preference has the last word on whether the
    // pane shows. The controller is told the same value, because it keeps a state of its own.
    const bool showSource = defaults_.boolForKey(kShowSourceEditor);
    source_->setVisible(showSource);
    controller_->setSourceShown(showSource);

    controller_->windowDidLoad();
    // The first contents are there when the window first shows.
    flushReloads();

    const AppController* app = AppController::myApp();
    // The facts are gathered now, but the alerts are queued, so that they start when the
    // constructor has returned and the event loop runs. The new-file sheet below is queued after
    // them.
    if (auto warnings = OpeningWarnings::decide(OpeningWarnings::factsOf(doc_, app ? app->openingError() : 0)))
        QMetaObject::invokeMethod(
            this, [this, warnings = std::move(*warnings)] { corruptedWarning(warnings); }, Qt::QueuedConnection);
    if (controller_->wantsNewFileSheet())
        QMetaObject::invokeMethod(this, &IndexWindow::startNewFileSheet, Qt::QueuedConnection);
}

namespace {
// Four program-wide hooks follow, each empty until its setter is called. A missing tree opener or
// relationship finder makes its command beep; a missing validate starter does nothing; a missing
// application command counts as a tag not served.
IndexWindow::TreeOpener& treeOpener() {
    static IndexWindow::TreeOpener opener;
    return opener;
}
IndexWindow::RelationshipFinder& relationshipFinder() {
    static IndexWindow::RelationshipFinder finder;
    return finder;
}
IndexWindow::ValidateStarter& validateStarter() {
    static IndexWindow::ValidateStarter starter;
    return starter;
}
IndexWindow::ApplicationCommand& applicationCommand() {
    static IndexWindow::ApplicationCommand command;
    return command;
}
}  // namespace

void IndexWindow::startNewFileSheet() {
    // A child of the window: it goes with the window at the latest.
    auto* sheet = new NewFileOptions(&doc_, NewFileSettings::NewFile, this);
    // The settings are handed over whatever the ending code says; it is the controller that gets
    // both and decides. They are read before deleteLater gives the sheet up.
    sheet->startSheet(this, [this](KLSheet& ended, const Value& code) {
        controller_->newFileSheetEnded(static_cast<int>(code.toInteger(KLSheet::CancelCode)),
                                       static_cast<NewFileOptions&>(ended).fileSettings());
        ended.deleteLater();
    });
}

// Puts together up to three alerts in a fixed order: the corrupted list, the reader's message and
// the question whether to validate. Each has its own condition, so a file with a message and
// nothing else shows one alert. The last is the only one whose answer leads to an action.
void IndexWindow::corruptedWarning(const OpeningWarnings& warnings) {
    auto local = [](const char* key) { return LibraryServices::current()->localString(key); };
    std::vector<Alert> alerts;
    const AlertButtons ok(std::nullopt, std::nullopt, std::nullopt);
    if (controller_->showCorruptedList())
        alerts.push_back({local(OpeningWarnings::kCorruptedMessage), local(OpeningWarnings::kCorruptedInformation), ok});
    if (warnings.message) alerts.push_back({local(OpeningWarnings::kReadMessage), *warnings.message, ok});
    if (warnings.pkgName)
        alerts.push_back({local(OpeningWarnings::kValidateQuestion), local(OpeningWarnings::kValidateInformation),
                          AlertButtons(local(OpeningWarnings::kValidateNow), local(OpeningWarnings::kValidateLater),
                                       std::nullopt),
                          [self = QPointer<IndexWindow>(this)](int response) {
                              // The answer may come after the window has closed, hence the
                              // QPointer. Validation starts for the first button alone, and only
                              // if the program has set a starter.
                              if (self && response == AlertButtons::firstButtonResponse && validateStarter())
                                  validateStarter()(*self);
                          }});
    showAlerts(std::move(alerts));
}

// Each alert waits for the one before it to be answered, so the sheets
// never stack on the window.
void IndexWindow::showAlerts(std::vector<Alert> alerts) {
    if (alerts.empty()) return;
    const Alert first = std::move(alerts.front());
    alerts.erase(alerts.begin());
    AppAlerts::beginAlertSheet(this, AlertButtons::Informational, first.message, first.information, first.buttons,
                               [self = QPointer<IndexWindow>(this), rest = std::move(alerts),
                                answered = first.answered](int response) mutable {
                                   // The alert's own action runs before the next one is shown. It
                                   // may close the window, so `self` is tested after it, not
                                   // before; the remaining alerts are then dropped.
                                   if (answered) answered(response);
                                   if (self) self->showAlerts(std::move(rest));
                               });
}

// Sorts a toolbar click by the item's target. Help is known by its identifier and is handled
// before the targets are looked at.
void IndexWindow::toolbarItemChosen(const ToolbarItemSpec& item) {
    if (item.identifier == "WindowHelp") {
        AppController::showAnchor(std::string(HelpTopics::kIndexWindow), "index");
        return;
    }
    // The application's items reach the windows that serve them; Ancestors
    // and Descendants open the relatives windows, the other document items
    // run the document's commands.
    if (item.target == ToolbarItemSpec::Target::Application) {
        if (!runApplicationCommand(item.tag)) beep();
        return;
    }
    // A window item with tag 0 has no command here. Window items run on to the next test, which
    // ends the method for them.
    if (item.target == ToolbarItemSpec::Target::Window && item.tag != 0) performCommand(item.tag);
    if (item.target != ToolbarItemSpec::Target::Document) return;
    // 4001 and 4002 are the tags that the Trees menu gives to Show Ancestors and Show Descendants,
    // so the toolbar and the menu open the same windows.
    if (item.tag == 4001 || item.tag == 4002)
        openAncestorsOrDescendants(item.tag);
    else if (documentMenus_)
        documentMenus_->performCommand(item.tag);
}

void IndexWindow::setTreeOpener(TreeOpener opener) { treeOpener() = std::move(opener); }

void IndexWindow::setValidateStarter(ValidateStarter starter) { validateStarter() = std::move(starter); }

void IndexWindow::setRelationshipFinder(RelationshipFinder finder) { relationshipFinder() = std::move(finder); }

void IndexWindow::setApplicationCommand(ApplicationCommand command) { applicationCommand() = std::move(command); }

// False covers two cases, no command installed and a tag that the command does not serve; the
// toolbar beeps for both.
bool IndexWindow::runApplicationCommand(int tag) { return applicationCommand() && applicationCommand()(tag); }

void IndexWindow::findRelationship() {
    if (!relationshipFinder() || !relationshipFinder()(*this)) beep();
}

void IndexWindow::openAncestorsOrDescendants(int tag) {
    if (!treeOpener() || !treeOpener()(*this, tag)) beep();
}

// A button made anew has neither the handler nor the menu of the one before it, so it gets both
// here. The menu comes from addColumnItems_, which keeps the last items the controller gave.
void IndexWindow::wireAddColumnButton(AddColumnToolButton* button) {
    if (!button) return;
    button->setChooseHandler([this](const AddColumnItem& item) { choosePredefinedColumn(item); });
    button->updateAddColumnMenu(addColumnItems_);
}

void IndexWindow::validateToolbar() {
    // The guard is for calls that arrive before the constructor has made the toolbar.
    if (toolbar_) toolbar_->validateVisibleItems();
}

// Takes the window apart in the reverse sense of its making. The dividers are stored first, while
// the splitters still have their sizes; then whatever was lent to the document or could still call
// in is cut off; the controller goes last. The widgets themselves are left to Qt, which deletes
// them after this body.
IndexWindow::~IndexWindow() {
    saveDividers();
    // The pane loses its focus while Qt takes the window down, after the
    // controller went.
    source_->setParent(static_cast<IndexController*>(nullptr));
    // Taken back only if it is still this window's own: a host set by somebody else in the
    // meantime stays. The same test guards the UI on the next line.
    if (doc_.gedcomModel().scriptHost() == scriptHost_.get()) doc_.gedcomModel().setScriptHost(nullptr);
    if (&doc_.ui() == savingUI_.get()) doc_.setUI(&static_cast<SavingUI&>(*savingUI_).inner());
    // The tables and splitters report to this window until Qt deletes them,
    // after it has stopped being one.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    // The search window is one of the document's windows: it leaves them
    // while they still exist.
    delete searchPanel_;
    // The controller stops observing before the widgets it draws into go.
    windows_.reset();
    controller_.reset();
}

IndexController& IndexWindow::controller() const { return *controller_; }

void IndexWindow::installBrowserFactory(BrowserFactory factory) { browserFactory() = std::move(factory); }

// The windows that the factory makes share one style library, which the captured pointer keeps
// alive. `defaults` is captured by reference and is used again at quitting, so it must live until
// then. There the styles are saved before synchronize, so that they are part of what is written
// out.
void IndexWindow::installWindowFactory(DocController& controller, UserDefaults& defaults) {
    auto styles = std::make_shared<IndexStyleLibrary>(defaults);
    controller.setWindowFactory([styles, &defaults](GEDCOMDocument& doc, DocController&) {
        return std::make_unique<IndexWindow>(doc, styles, defaults);
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &controller, [styles, &defaults] {
        styles->saveStyles();
        defaults.synchronize();
    });
}

// ---- menus and commands

void IndexWindow::buildMenus() {
    // One entry of a menu table. A tag of 0 stands for a separator, whose title is nullptr and is
    // not read.
    struct Item {
        const char* title;
        int tag;
    };
    auto addMenu = [this](const QString& title, std::initializer_list<Item> items) {
        QMenu* menu = menuBar()->addMenu(title);
        for (const Item& item : items) {
            if (item.tag == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(tr(item.title));
            action->setData(item.tag);
            const int tag = item.tag;
            connect(action, &QAction::triggered, this, [this, tag] { performCommand(tag); });
            commandActions_.push_back(action);
        }
        // The menu's actions are read when it opens, so items that buildRecordCommandMenus adds to
        // Albums later are validated here too. The submenu there has no data and is skipped.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && action->data().isValid()) validateAction(action, true);
        });
        return menu;
    };
    addMenu(tr("&View"), {{"Show Source Editor", Tag::ShowHideSource}});
    addMenu(tr("&Trees"), {{"Show Ancestors", 4001}, {"Show Descendants", 4002}, {nullptr, 0},
                           {"Find Relationship...", 3013}});
    QMenu* albums = addMenu(tr("&Albums"), {{"Add Album", Tag::CreateAlbum}, {"Delete Album", Tag::DeleteAlbum}});
    // Called before Columns is made, while Albums is the last menu of the window's own.
    buildRecordCommandMenus(albums);
    QMenu* columns = addMenu(tr("&Columns"), {{"Add Column...", Tag::AddColumn},
                             {"Edit Column...", Tag::EditColumn},
                             {"Delete Column", Tag::DeleteColumn},
                             {nullptr, 0},
                             {"Show Portrait Column", Tag::PortraitColumn}});
    // Reverting has no tag of its own: it is always there.
    columns->addSeparator();
    columns->addAction(tr("Revert to Default Columns"), this, &IndexWindow::revertToDefaultColumns);
}

// The common entry for menu items and for the toolbar's window items. The window's own tags are
// served here and the rest go on to performRecordCommand. True means that some stage knew the tag.
bool IndexWindow::performCommand(int tag) {
    switch (tag) {
    case Tag::AddColumn:
    case Tag::EditColumn: editIndexColumn(tag); return true;
    // -1 stands for the highlighted column; deleteIndexColumn looks it up.
    case Tag::DeleteColumn: deleteIndexColumn(-1); return true;
    case Tag::PortraitColumn: controller_->addRemovePortraitColumn(); return true;
    case Tag::ShowHideSource: showGEDCOMEditor(!sourceShown()); return true;
    case Tag::CreateAlbum: controller_->createAlbum(); return true;
    case Tag::DeleteAlbum: controller_->removeAlbum(); return true;
    case 4001:
    case 4002: openAncestorsOrDescendants(tag); return true;
    case 3013: findRelationship(); return true;
    default: return performRecordCommand(tag);
    }
}

void IndexWindow::updateFirstResponder() {
    const QWidget* focused = focusWidget();
    // A table or editor often has the focus in a child, such as a cell's editor, so descendants
    // count as well as the two widgets themselves. Focus in the lists, the find field or nowhere
    // gives false.
    const bool records = focused && (focused == recordsTable_ || focused == source_ ||
                                     recordsTable_->isAncestorOf(focused) || source_->isAncestorOf(focused));
    controller_->setFirstResponderIsRecords(records);
}

// The focus is passed to the controller before anything is asked, because menus and toolbar are
// validated without any notice of a focus change. The document's menus answer first; they give no
// value for a tag that is not theirs, and the controller then decides.
MenuAnswer IndexWindow::validateMenuTag(int tag) {
    updateFirstResponder();
    if (documentMenus_)
        if (const auto answer = documentMenus_->validateMenuTag(tag)) return {answer->enabled, answer->title};
    return controller_->validateMenuTag(tag);
}

// `retitle` lets the answer replace the text, as an item that shows or hides something needs.
// Without it only the enabled state changes.
void IndexWindow::validateAction(QAction* action, bool retitle) {
    if (!action) return;
    const MenuAnswer answer = validateMenuTag(action->data().toInt());
    action->setEnabled(answer.enabled);
    if (retitle && answer.title) action->setText(qt(*answer.title));
}

// The controller decides what the chosen item means, and only two of its answers leave work for
// the window: opening the sheet and deleting a column. After AppendColumn there is nothing more to
// do here.
void IndexWindow::choosePredefinedColumn(const AddColumnItem& item) {
    const auto choice = controller_->addPredefinedColumn(item);
    switch (choice.action) {
    case AddColumnMenu::Choice::Action::OpenSheet: editIndexColumn(Tag::AddColumn); break;
    case AddColumnMenu::Choice::Action::DeleteColumn: deleteIndexColumn(choice.column); break;
    case AddColumnMenu::Choice::Action::AppendColumn: break;
    }
}

void IndexWindow::editIndexColumn(int tag) {
    // Editing needs a highlighted column, and a negative number means there is none. Adding passes
    // this test without one.
    if (tag == Tag::EditColumn && controller_->highlightedColumn() < 0) return;
    if (!sheet_) sheet_ = new ColumnSheet(this);
    sheet_->startSheet(tag, *controller_, this);
}

void IndexWindow::deleteIndexColumn(int styleColumn) {
    // A column from 0 up is taken as given, such as one the add-column menu names; a negative one
    // is replaced by the highlighted column.
    ColumnCommands::deleteIndexColumn(this, *controller_, styleColumn >= 0 ? styleColumn : controller_->highlightedColumn());
}

void IndexWindow::revertToDefaultColumns() { ColumnCommands::revertToDefaultColumns(this, *controller_); }

// isHidden and not isVisible: before the window is shown, a pane that is meant to be seen is not
// visible yet but is not hidden either.
bool IndexWindow::sourceShown() const { return !source_->isHidden(); }

// `fromUser` decides whether the choice is stored as the preference; showSourceForRecord passes
// false, so opening the pane to point at something does not change it. Typing is ended first, even
// when the pane already is as asked, so that the text is not left behind in a hidden pane.
void IndexWindow::showGEDCOMEditor(bool show, bool fromUser) {
    controller_->textDidEndEditing();
    if (show == sourceShown()) return;
    const int total = recordsSplit_->height() - recordsSplit_->handleWidth();
    if (!show) {
        // Measured before hiding, while the pane still has its height: 180 of 600 gives 0.3. A
        // split that has no height yet leaves the share as it was.
        if (total > 0) sourceShare() = static_cast<double>(source_->height()) / total;
        source_->setVisible(false);
    } else {
        source_->setVisible(true);
        // The pane is made visible first because a splitter reports 0 for a hidden child. With
        // sizes adding up to 600 and a share of 0.3, the pane gets 180 and the table 420.
        const int whole = std::max(1, recordsSplit_->sizes().value(0) + recordsSplit_->sizes().value(1));
        const int pane = static_cast<int>(std::lround(whole * sourceShare()));
        recordsSplit_->setSizes({whole - pane, pane});
    }
    controller_->setSourceShown(show);
    if (fromUser) defaults_.setObject(show, kShowSourceEditor);
    // Asked last, when the controller already knows whether the pane is shown.
    controller_->insertGEDCOMSource(false);
}

// Brings a record's source into view and, when a structure is given, marks its text. The record is
// selected before the pane opens, and the cursor goes to the start, which drops any earlier
// selection.
void IndexWindow::showSourceForRecord(const std::shared_ptr<GEDCOMRecord>& record, const GEDCOMObject* structure) {
    if (!record) return;
    controller_->selectAnyRecord(record);
    if (!sourceShown()) showGEDCOMEditor(true, false);
    raise();
    activateWindow();
    source_->setFocus(Qt::OtherFocusReason);
    QTextCursor cursor(source_->document());
    source_->setTextCursor(cursor);
    // If the pane holds another record, the offsets worked out below would mark unrelated text, so
    // the method stops here.
    if (!structure || controller_->sourceRecord() != record) return;
    std::string before;
    record->appendGEDCOMUntil(before, structure);
    std::string own;
    structure->appendGEDCOM(own);
    // The start is the length of the record's text before the structure. Both lengths are taken
    // after conversion to QString because the editor counts in UTF-16 units: "é" is two bytes in
    // the string but one place in the pane. With 40 units before and 12 of its own, the mark runs
    // from 40 to 52.
    const int start = QString::fromStdString(before).size();
    const int length = QString::fromStdString(own).size();
    QColor colour = palette().color(QPalette::Highlight);
    // The application's "GEDCOM Source Error Color" of the appearance shown.
    if (LibraryFolder* library = AppController::sharedLibrary()) {
        const Color theme = library->themeColor(kSourceErrorColorRow);
        colour = QColor::fromRgbF(float(theme.red), float(theme.green), float(theme.blue), float(theme.alpha));
    }
    source_->markRange(start, start + length, colour);
}

// Serves both the hovering and the drop: with `perform` false it tells whether the drop would be
// taken and changes nothing. A dragged list is looked for first, then records, then images, so
// data offered in several forms is used in the first that fits.
bool IndexWindow::dropOnLists(const QMimeData* data, int row, bool perform) {
    if (data->hasFormat(ListsTableModel::kRecordListMimeType)) {
        const auto from = listsModel_->draggedListRow(data);
        if (!from || !controller_->canMoveList(*from, row)) return false;
        return !perform || controller_->moveList(*from, row);
    }
    if (data->hasFormat(kRecordIdsMimeType)) return dropRecords(data, row, perform);
    if (!ImagePasteboard::containsImagePboard(data) || !controller_->canDropMultimediaOnList(row)) return false;
    return !perform || controller_->dropMultimedia(ImagePasteboard::decodeImagePboard(data), false);
}

bool IndexWindow::dropOnRecords(const QMimeData* data, bool perform) {
    // Records are refused here even if the same drag also carries an image, so dragging rows about
    // within the table does not import anything.
    if (data->hasFormat(kRecordIdsMimeType) || !ImagePasteboard::containsImagePboard(data)) return false;
    if (controller_->currentType() != "OBJE") return false;
    return !perform || controller_->dropMultimedia(ImagePasteboard::decodeImagePboard(data), true);
}

// Takes records from this document or from another open one. Within the document the controller
// puts them into the list at `row`; from another document they are merged in as GEDCOM text. As in
// dropOnLists, nothing changes while `perform` is false.
bool IndexWindow::dropRecords(const QMimeData* data, int row, bool perform) {
    if (!data->hasFormat(kRecordIdsMimeType)) return false;
    const QByteArray bytes = data->data(kRecordIdsMimeType);
    const auto drag = decodeRecordIdsDrag(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!drag || drag->ids.empty()) return false;
    // Rows of another window name their list: its type, and which one.
    int sourceType = ListRecordType;
    const RecordsList* source = nullptr;
    if (data->hasFormat(RecordsTableModel::kSourceListMimeType)) {
        const std::string text = data->data(RecordsTableModel::kSourceListMimeType).toStdString();
        const auto cut = text.find('\n');
        // The text is the list type, a line feed and the list's key: "2" and "abc" on two lines
        // give type 2 and key "abc". Without a line feed the whole text is read as the type and
        // the key is empty. `source` stays null unless a list of this document has that key.
        sourceType = std::atoi(text.substr(0, cut).c_str());
        const std::string key = cut == std::string::npos ? std::string() : text.substr(cut + 1);
        for (const auto& list : doc_.gedcomModel().recordsIndex().lists())
            if (documentKeyFor(list.get()) == key) source = list.get();
    }
    if (drag->documentKey != documentKeyFor(&doc_)) {
        // Another database's records are merged, whichever row they land on.
        GEDCOMDocument* other = openDocumentWithKey(drag->documentKey);
        if (!other) return false;
        if (!perform) return true;
        std::vector<std::shared_ptr<GEDCOMRecord>> records;
        // Records that the other document no longer has are skipped; if none is left the drop is
        // refused.
        for (const auto& id : drag->ids)
            if (auto record = other->gedcomModel().recordWithID(id)) records.push_back(std::move(record));
        std::string text;
        if (records.empty() || !other->gedcomModel().getSubset(records, text, 0, false)) return false;
        // TRLR is the record that closes a GEDCOM file; with it the subset reads as a complete
        // one.
        text.append("0 TRLR\n");
        // Merged while the windows stay live: the drop is taken at once.
        doc_.mergeGEDCOMString(std::move(text), other, mergeWindows(other), {});
        return true;
    }
    if (!controller_->canDropRecords(row, true, sourceType, source)) return false;
    return !perform || controller_->dropRecordsOnList(row, drag->ids);
}

void IndexWindow::closeEvent(QCloseEvent* event) {
    // Text being typed is ended before the base class handles the closing. The controller may
    // already be gone when the event comes late.
    if (controller_) controller_->textDidEndEditing();
    QMainWindow::closeEvent(event);
}

// ---- reloads, once per turn of the event loop

void IndexWindow::scheduleFlush() {
    // One flush is queued at most: ten reload requests in a turn lead to one pass, which finds
    // their flags set.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(this, &IndexWindow::flushReloads, Qt::QueuedConnection);
}

void IndexWindow::flushReloads() {
    // Between the parts of a long command the rows and the toolbar wait:
    // each catch-up walks every selected record. Its end asks for one.
    if (doc_.runningInSlices()) {
        // The pending flags are left standing, so the flush requested at the end of the command
        // still knows what to reload.
        flushScheduled_ = false;
        return;
    }
    // A reload the controller deferred to this turn joins this one.
    controller_->reloadDataIfNeeded();
    // Cleared after the controller's deferred reload and not before: requests made by that reload
    // then set their flags without queuing a second flush, and are served just below.
    flushScheduled_ = false;
    // Model resets and the selections put back below raise selection signals; while quiet_ is
    // above 0 they do not reach the controller. It is a counter because applySelection raises it
    // again inside.
    ++quiet_;
    if (listsReloadPending_) {
        listsReloadPending_ = false;
        listsModel_->reload();
        ++listReloads_;
        const long row = controller_->selectedListRow();
        // The controller's row may not be in the table, for instance when no list is selected, and
        // then no row is made current.
        if (row >= 0 && row < listsModel_->rowCount())
            listsTable_->selectionModel()->setCurrentIndex(listsModel_->index(static_cast<int>(row), 0),
                                                           QItemSelectionModel::ClearAndSelect);
    }
    if (recordsReloadPending_) {
        recordsReloadPending_ = false;
        recordsModel_->reload();
        ++recordReloads_;
        // Reloading loses the table's selection, so it is put back from the controller, which
        // holds the true one.
        applySelection();
    }
    --quiet_;
    // A scroll asked for while the rows were stale is done now, when its row number fits the
    // table.
    if (pendingScroll_) {
        recordsTable_->scrollTo(recordsModel_->index(static_cast<int>(*pendingScroll_), 0));
        pendingScroll_.reset();
    }
    validateToolbar();
}

void IndexWindow::reloadLists() {
    listsReloadPending_ = true;
    scheduleFlush();
}

void IndexWindow::reloadRecords() {
    recordsReloadPending_ = true;
    scheduleFlush();
}

// For callers that need the rows at once. A flush already queued still comes and finds these flags
// cleared. While the document runs in slices the reload waits like any other.
void IndexWindow::reloadRecordsNow() {
    recordsReloadPending_ = true;
    flushReloads();
}

void IndexWindow::resetFonts() {
    // The library's index-window font for both tables (headers at most 12
    // points) and its source-editor font for the pane; the desktop's fonts
    // without a library.
    QFont font = QApplication::font(listsTable_);
    QFont header = QApplication::font(listsTable_->horizontalHeader());
    QFont sourceFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (const LibraryFolder* library = AppController::sharedLibrary()) {
        font = AppDrawing::screenFont(library->systemFont(kIndexFontRow));
        header = AppDrawing::screenFont(library->headerFont(kIndexFontRow));
        sourceFont = AppDrawing::screenFont(library->systemFont(kSourceFontRow));
        // Asks Qt for a typewriter face should the named font be missing, so that the source keeps
        // its fixed width.
        sourceFont.setStyleHint(QFont::TypeWriter);
    }
    listsTable_->setFont(font);
    listsTable_->horizontalHeader()->setFont(header);
    recordsTable_->setFont(font);
    recordsTable_->horizontalHeader()->setFont(header);
    source_->setFont(sourceFont);
    // The line is the font's ascent and descent plus a fifth, rounded up: 11 + 3 = 14, times 1.2
    // is 16.8, so 17 pixels.
    const int listsLine = static_cast<int>(std::ceil((QFontMetricsF(font).ascent() + QFontMetricsF(font).descent()) * 1.2));
    listsTable_->verticalHeader()->setDefaultSectionSize(std::max(1, listsLine));
    // lineHeight measures the font of the records table, so that font has to be set before this
    // line and the next.
    recordsTable_->horizontalHeader()->setMinimumSectionSize(std::max(1, static_cast<int>(std::lround(lineHeight()))));
    recordsTable_->verticalHeader()->setDefaultSectionSize(
        std::max(1, static_cast<int>(std::lround(recordsModel_->plan().rowHeight(lineHeight())))));
}

void IndexWindow::selectListRow(long row) {
    // A pending reload selects the controller's row when it is done.
    if (listsReloadPending_) return;
    // A row outside the table means that the model lags behind the index. The reload brings it up
    // to date and selects the controller's row itself.
    if (row < 0 || row >= listsModel_->rowCount()) {
        reloadLists();
        return;
    }
    ++quiet_;
    listsTable_->selectionModel()->setCurrentIndex(listsModel_->index(static_cast<int>(row), 0),
                                                   QItemSelectionModel::ClearAndSelect);
    --quiet_;
}

// ---- the records table

void IndexWindow::applyTablePlan(const TableSetupPlan& plan, double rowHeight) {
    // Two guards are needed: applyingPlan_ keeps the column widths set below from being stored as
    // the user's, and quiet_ keeps the selection changes from the controller.
    applyingPlan_ = true;
    ++quiet_;
    recordsModel_->setList(controller_->currentList(), plan, &doc_.gedcomModel());
    // The model has just been given the current list, so a reload still waiting would do the same
    // work again.
    recordsReloadPending_ = false;
    restoreSectionOrder();
    QHeaderView* header = recordsTable_->horizontalHeader();
    header->setMinimumSectionSize(std::max(1, static_cast<int>(std::lround(lineHeight()))));
    for (std::size_t i = 0; i < plan.columns.size(); ++i)
        header->resizeSection(static_cast<int>(i), static_cast<int>(std::lround(plan.columns[i].width)));
    recordsTable_->verticalHeader()->setDefaultSectionSize(std::max(1, static_cast<int>(std::lround(rowHeight))));
    sortColumn_ = plan.highlightedColumn;
    indicator_ = plan.indicator;
    applySortIndicator();
    applySelection();
    widenCutColumns();
    --quiet_;
    applyingPlan_ = false;
    validateToolbar();
}

void IndexWindow::showEvent(QShowEvent* event) {
    // The toolbar's style (labels under the icons or not) is set between
    // the making of the window and its showing, so its width is known only
    // now. Wider than the screen's free area it cannot be; the window is
    // fitted into that area as it shows.
    if (fitToolbarOnShow_ && toolbar_) {
        // Done at the first showing only; hiding the window and showing it again keeps the size
        // the user gave it.
        fitToolbarOnShow_ = false;
        // With a size hint of 1000 and a left margin of 4, this asks for 1000 + 8 + 16 = 1024
        // pixels. A narrower window is widened to that, or to 1000 if the screen has no more; a
        // window wide enough is left as it is.
        const int needed = toolbar_->sizeHint().width() + 2 * toolbar_->contentsMargins().left() + 16;
        const QScreen* screen = this->screen();
        const int room = screen ? screen->availableGeometry().width() : needed;
        if (width() < needed) resize(std::min(needed, room), height());
    }
    QMainWindow::showEvent(event);
    // The table's width is known only once the window is laid out.
    QMetaObject::invokeMethod(this, &IndexWindow::widenCutColumns, Qt::QueuedConnection);
}

// Hands the free width of the table to columns whose text is cut, from left to right until it is
// used up. With 100 pixels free, a first column lacking 60 gets them all, and a second lacking 70
// gets the 40 left. No column is made narrower, and image and hidden columns are passed over.
void IndexWindow::widenCutColumns() {
    if (!isVisible()) return;
    QHeaderView* header = recordsTable_->horizontalHeader();
    const auto& columns = recordsModel_->plan().columns;
    const int shown = std::min(header->count() - 1, static_cast<int>(columns.size()));  // less the filler
    // The last section is the filler, so it is left out of the sum: the room it takes up is the
    // room to give away. A negative result means that the columns already overflow and nothing
    // grows.
    int spare = recordsTable_->viewport()->width();
    for (int section = 0; section < header->count() - 1; ++section) spare -= header->sectionSize(section);
    // A resize from here is not the user's: it must not reach the style.
    const bool applying = applyingPlan_;
    applyingPlan_ = true;
    for (int section = 0; section < shown && spare > 0; ++section) {
        if (columns[static_cast<std::size_t>(section)].imageCell || header->isSectionHidden(section)) continue;
        const int wanted = std::max(widestCell(section), header->sectionSizeHint(section));
        const int grow = std::min(wanted - header->sectionSize(section), spare);
        if (grow <= 0) continue;
        header->resizeSection(section, header->sectionSize(section) + grow);
        spare -= grow;
    }
    applyingPlan_ = applying;
}

int IndexWindow::widestCell(int section) const {
    // The table measures the rows in view and 200 more, so a long value
    // further down a long list is found by its length in characters first;
    // only the few longest are measured, as the table measures a cell.
    constexpr std::size_t kMeasuredRows = 16;
    constexpr int kReadRows = 20000;
    // Public on the view class only.
    int widest = static_cast<const QAbstractItemView*>(recordsTable_)->sizeHintForColumn(section);
    // The longest text in characters need not be the widest in pixels, so several candidates are
    // measured and the widest wins.
    for (int row : recordsModel_->longestRows(section, kMeasuredRows, kReadRows))
        widest = std::max(widest, recordsTable_->sizeHintForIndex(recordsModel_->index(row, section)).width());
    return widest;
}

// QHeaderView::sectionsMoved() stays true once a section has moved, even
// after it moved back.
bool IndexWindow::sectionsInTableOrder() const {
    const QHeaderView* header = recordsTable_->horizontalHeader();
    for (int place = 0; place < header->count(); ++place)
        if (header->logicalIndex(place) != place) return false;
    return true;
}

void IndexWindow::restoreSectionOrder() {
    QHeaderView* header = recordsTable_->horizontalHeader();
    if (sectionsInTableOrder()) return;
    // The moves made here must not be reported as the user's. The table does not hear of them
    // either, which is why its viewport is repainted by hand below.
    const QSignalBlocker blocker(header);
    // Sections are settled from the left, and a later move does not disturb those already in
    // place. From the order 2, 0, 1, section 0 moves to the front, giving 0, 2, 1; then section 1
    // moves to place 1, giving 0, 1, 2.
    for (int logical = 0; logical < header->count(); ++logical)
        if (header->visualIndex(logical) != logical) header->moveSection(header->visualIndex(logical), logical);
    recordsTable_->viewport()->update();
}

void IndexWindow::markSortColumn(int styleColumn, SortIndicator indicator) {
    // Both values are kept, not just shown, because headerClicked has to put the arrow back after
    // Qt has changed it.
    sortColumn_ = styleColumn;
    indicator_ = indicator;
    applySortIndicator();
}

void IndexWindow::applySortIndicator() {
    // A highlight without its arrow (its key was lost) shows no arrow.
    const int section = indicator_ == SortIndicator::None ? -1 : recordsModel_->sectionOfStyleColumn(sortColumn_);
    recordsTable_->horizontalHeader()->setSortIndicator(
        section, indicator_ == SortIndicator::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void IndexWindow::showRecordSelection(const std::vector<long>&) {
    // A pending reload puts the selection back when it is done.
    if (!recordsReloadPending_) applySelection();
}

void IndexWindow::applySelection() {
    QItemSelection selection;
    const int rows = recordsModel_->rowCount();
    const int last = std::max(0, recordsModel_->columnCount() - 1);
    const auto& selected = controller_->selectedRows();  // ascending
    // Neighbouring rows are joined into one range, which is far cheaper for Qt than a range for
    // each row. Rows 2, 3, 4 and 7 become 2 to 4 and 7 alone. This relies on the ascending order.
    for (std::size_t i = 0; i < selected.size();) {
        std::size_t j = i;
        while (j + 1 < selected.size() && selected[j + 1] == selected[j] + 1) ++j;
        // A run that starts beyond the table is dropped, and one that only ends beyond it is cut
        // at the last row: with 10 rows, 8 to 12 becomes 8 to 9.
        if (selected[i] >= 0 && selected[i] < rows)
            selection.select(recordsModel_->index(static_cast<int>(selected[i]), 0),
                             recordsModel_->index(static_cast<int>(std::min<long>(selected[j], rows - 1)), last));
        i = j + 1;
    }
    ++quiet_;
    QItemSelectionModel* model = recordsTable_->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Puts the keyboard's starting point on the first selected row; NoUpdate leaves the selection
    // itself alone.
    if (!selection.isEmpty()) model->setCurrentIndex(selection.front().topLeft(), QItemSelectionModel::NoUpdate);
    --quiet_;
}

void IndexWindow::scrollToRow(long row) {
    // Until the reload is done the row number may not fit the table, so it is remembered for
    // flushReloads. A later request replaces an earlier one.
    if (recordsReloadPending_) {
        pendingScroll_ = row;
        return;
    }
    recordsTable_->scrollTo(recordsModel_->index(static_cast<int>(row), 0));
}

void IndexWindow::centerScrollToRow(long row) {
    if (recordsReloadPending_ || row < 0 || row >= recordsModel_->rowCount()) {
        scrollToRow(row);
        return;
    }
    QScrollBar* bar = recordsTable_->verticalScrollBar();
    const int before = bar->value();
    recordsTable_->scrollTo(recordsModel_->index(static_cast<int>(row), 0));
    // An unmoved scroll bar means that the row was already in view, and the table is then left
    // still instead of being centred.
    if (bar->value() == before) return;
    // After the first scroll the row is in view but usually at an edge. The row now in the middle
    // lets centerTarget work out which row to scroll to next. A table too short to reach its
    // middle gives -1, and the first scroll stands.
    const int middle = recordsTable_->rowAt(recordsTable_->viewport()->height() / 2);
    if (middle < 0) return;
    const long target = FindCompletion::centerTarget(row, middle, recordsModel_->rowCount());
    recordsTable_->scrollTo(recordsModel_->index(static_cast<int>(target), 0));
}

void IndexWindow::showSourceText(const std::optional<std::string>& text, bool keepSelection) {
    source_->showText(text, keepSelection);
}

std::string IndexWindow::sourceText() const { return source_->toPlainText().toStdString(); }

void IndexWindow::focusRecords() { recordsTable_->setFocus(Qt::OtherFocusReason); }

void IndexWindow::fillAddColumnMenu(const std::vector<AddColumnItem>& items) {
    // Kept so that an add-column button made later can be filled without asking the controller
    // again.
    addColumnItems_ = items;
    emit addColumnMenuChanged();
}

void IndexWindow::beep() {
    ++beeps_;
    QApplication::beep();
}

// The height of a text line in the records table, by the rule resetFonts uses for the lists. The
// window's own font stands in while there is no table.
double IndexWindow::lineHeight() const {
    const QFontMetricsF metrics(recordsTable_ ? recordsTable_->font() : font());
    return std::ceil((metrics.ascent() + metrics.descent()) * 1.2);
}

void IndexWindow::headerClicked(int section) {
    // The header counts sections and the controller counts the columns of the style, so the number
    // is translated first.
    controller_->didClickTableColumn(recordsModel_->styleColumnAt(section));
    // The header turns its arrow on every click; the controller decides.
    applySortIndicator();
    validateToolbar();
}

// No value from the controller means that the new order stands. A pair is the move that undoes it,
// and the controller has to hear of that move too: through the header's signal if the header still
// shows the new order, or directly if a rebuild has already restored it.
void IndexWindow::columnMoved(int oldPlace, int newPlace) {
    const int places = recordsModel_->columnCount();
    const auto back = controller_->recordsColumnMoved(oldPlace, newPlace, places);
    if (!back) return;
    QHeaderView* header = recordsTable_->horizontalHeader();
    if (!sectionsInTableOrder())
        header->moveSection(back->first, back->second);  // reported back, and ignored there
    else
        controller_->recordsColumnMoved(back->first, back->second, places);  // the rebuild put it back already
}

void IndexWindow::columnResized(int section, int newSize) {
    // Widths set by applyTablePlan and widenCutColumns stop here, so they do not reach the style.
    if (applyingPlan_) return;
    if (const auto height = controller_->recordsColumnResized(recordsModel_->styleColumnAt(section), newSize)) {
        // The controller gives a height only when the resize affects the rows. The rows and the
        // image width then get the same whole number, at least 1: a height of 47.6 makes both 48.
        const int size = std::max(1, static_cast<int>(std::lround(*height)));
        recordsTable_->verticalHeader()->setDefaultSectionSize(size);
        recordsModel_->setImageWidth(size);
    }
}

// ---- split positions

void IndexWindow::saveDividers() {
    auto store = [this](QSplitter* split, const char* name) {
        // The state is Qt's own packed form and is stored as bytes, one entry for each divider. It
        // is written at each drag of a divider and once more when the window goes.
        const QByteArray state = split->saveState();
        defaults_.setObject(Value(Data(state.begin(), state.end())), dividerKey(name));
    };
    store(verticalSplit_, kVertDivider);
    store(recordsSplit_, kHorizDivider);
}

void IndexWindow::restoreDividers() {
    auto restore = [this](QSplitter* split, const char* name) {
        // With nothing stored, or an empty value, the splitter keeps the sizes the constructor
        // gave it.
        if (const auto data = defaults_.dataForKey(dividerKey(name)); data && !data->empty())
            split->restoreState(QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size())));
    };
    restore(verticalSplit_, kVertDivider);
    restore(recordsSplit_, kHorizDivider);
}

}  // namespace kl
