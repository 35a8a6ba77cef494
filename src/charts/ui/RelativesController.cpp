/*
 * Shows a person's ancestors or descendants in one window, as an outline or as a chart over the
 * same tree of nodes. The set expanded_ holds the outline's open nodes; it survives model resets
 * and is carried to and from the chart when the mode changes. Menus and toolbar send tags to
 * performCommand, which passes what it does not know to the box commands. Column and style changes
 * travel between windows as notifications, so a window that posts one either names itself as
 * sender, having done the work already, or posts none and is refreshed by its own observer. The
 * chart points into the tree's nodes and must be dropped before the tree is replaced.
 */
#include "charts/ui/RelativesController.h"

#include "app/HelpTopics.h"
#include "app/ui/Localized.h"
#include "app/ui/WindowFileMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QPointer>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <cmath>
#include <functional>

#include "app/AppController.h"
#include "app/ProgressTiming.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/ProgressController.h"
#include "app/ui/WindowCascade.h"
#include "charts/FamilyTreeReport.h"
#include "charts/RelativesToolbar.h"
#include "charts/ui/ReportsMenu.h"
#include "charts/ui/RelativesOutlineModel.h"
#include "charts/ui/TreeChartScrollView.h"
#include "charts/ui/TreeChartView.h"
#include "document/DocumentCommands.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/ModelDocument.h"
#include "app/ui/DocumentMenus.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "index/AlbumsMenu.h"
#include "index/ui/SendToAlbumMenu.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexStyleLibrary.h"
#include "charts/TreeStyles.h"
#include "index/ColumnEditing.h"
#include "index/ui/ColumnSheet.h"
#include "index/ui/IndexPrintView.h"
#include "index/ui/AddColumnToolButton.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindow.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace {

QColor qtColor(const Color& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

// Opens, or brings forward, the window of a kind for a person.
bool openTree(GEDCOMDocument& doc, DocumentWindows& windows, std::shared_ptr<IndexStyleLibrary> styles,
              UserDefaults& defaults, const QString& documentName, const std::shared_ptr<GEDCOMRecord>& selected,
              int tag) {
    // A family stands for its husband, or for its wife when it has no husband; with neither,
    // nothing opens and the caller gets false.
    auto person = std::dynamic_pointer_cast<INDIRecord>(selected);
    if (auto* family = dynamic_cast<FAMRecord*>(selected.get())) {
        person = family->husbandRecord();
        if (!person) person = family->wifeRecord();
    }
    if (!person) return false;
    // 4001 asks for ancestors; another tag gives descendants.
    const bool ancestors = tag == 4001;
    // One window is kept for each person and kind, so asking again brings the open one forward.
    if (RelativesWindow* open = windows.findRecordTree(person, ancestors ? "Ancest" : "Descend")) {
        open->showWindow();
        return true;
    }
    RelativesController* window =
        ancestors ? static_cast<RelativesController*>(
                        new AncestorController(doc, windows, std::move(styles), defaults, documentName))
                  : new DescendantController(doc, windows, std::move(styles), defaults, documentName);
    // The tree is filled before the window is shown. The new window is not held here: it enters
    // itself in the document's list and deletes itself on close.
    window->initForRecord(person, static_cast<int>(defaults.integerForKey(RelativesController::kInitialGenerations)));
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace

// The window as one of its document's windows. The list owns this entry;
// the entry deletes the window when the list lets it go first.
class RelativesController::Entry : public RelativesWindow {
public:
    explicit Entry(RelativesController& window) : window_(&window) {}
    ~Entry() override {
        if (!window_) return;
        // The window's link to this entry is cleared before the delete; otherwise its destructor
        // would try to take the entry out of the list a second time.
        window_->entry_ = nullptr;
        delete window_;
    }
    void showWindow() override {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    void close() override { window_->close(); }
    // Converted to QWidget first, because with several base classes the address of that part can
    // differ from the object's own, and callers compare plain addresses.
    const void* window() const override { return static_cast<const QWidget*>(window_); }
    bool answersSelectedRecord() const override { return true; }
    RecordPtr selectedRecord() override { return window_->selectedRecord(); }
    Array listedRecords(bool forScript) override { return window_->listedRows(forScript); }
    RecordPtr rootRecord() const override { return window_->rootRecord(); }
    std::string viewStyle() const override { return window_->viewStyle(); }
    std::string windowType() const override {
        return window_->viewStyle() == "Ancest" ? "AncestorController" : "DescendantController";
    }
    // Null once the window has been destroyed first; the destructor above then has nothing to
    // delete.
    RelativesController* window_;
};

// The stored settings are copied before index windows get the opener, so the first tree already
// follows them.
void RelativesController::install(UserDefaults& defaults) {
    copyTreeSettings(defaults);
    IndexWindow::setTreeOpener(&RelativesController::openAncestorsOrDescendants);
}

void RelativesController::copyTreeSettings(UserDefaults& defaults) {
    const auto limit = defaults.integerForKey(kMaximumGenerations);
    // Zero or a negative stored limit means none was set, and 100 generations are used instead.
    TreeItem::setMaxGenerations(limit > 0 ? static_cast<int>(limit) : 100);
    chartModeFirst_ = defaults.boolForKey(kChartModeFirst);
    ChartOrientation::loadDefaults(defaults);
}

bool RelativesController::openAncestorsOrDescendants(IndexWindow& index, int tag) {
    return openTreeFor(index, index.controller().selectedRecord(), tag);
}

bool RelativesController::openTreeFor(IndexWindow& index, const std::shared_ptr<GEDCOMRecord>& record, int tag) {
    QString name = index.windowTitle();
    // Qt puts its modified mark where "[*]" stands in a title, so it is taken out before the text
    // serves as a document name.
    name.remove("[*]");
    return openTree(index.document(), index.documentWindows(), index.styleLibrary(), index.userDefaults(), name,
                    record, tag);
}

RelativesController::RelativesController(RelativesTree::Kind kind, GEDCOMDocument& doc, DocumentWindows& windows,
                                         std::shared_ptr<IndexStyleLibrary> styles, UserDefaults& defaults,
                                         const QString& documentName)
    : doc_(doc), windows_(windows), styles_(std::move(styles)), defaults_(defaults), documentName_(documentName),
      documentFile_(doc.myFileName()) {
    // Closing deletes the window, which is why answers that come later hold it through a QPointer
    // or use it as a timer's context.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(kind == RelativesTree::Kind::Ancestors ? "AncestorsWindow" : "DescendantsWindow");
    // The tree comes first because the model reads it, and it reports changes to this window as
    // its view.
    tree_ = std::make_unique<RelativesTree>(kind, doc.gedcomModel(),
                                            styles_->indexStyleForType(kind == RelativesTree::Kind::Ancestors
                                                                           ? RelativesTree::kAncestStyle
                                                                           : RelativesTree::kDescendStyle,
                                                                       nullptr),
                                            this);
    model_ = new RelativesOutlineModel(*tree_, static_cast<const ModelDocument*>(&doc_), this);
    outline_ = new QTreeView(this);
    outline_->setModel(model_);
    // With equal row heights Qt measures one row instead of each, which matters for large trees.
    outline_->setUniformRowHeights(true);
    outline_->setSelectionMode(QAbstractItemView::SingleSelection);
    outline_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline_->setDragEnabled(true);
    outline_->setDragDropMode(QAbstractItemView::DragOnly);
    outline_->header()->setSectionsMovable(true);
    // Widths are the style's, spread over a wider window (applyColumnWidths).
    outline_->header()->setStretchLastSection(false);
    // The viewport's resize events reach eventFilter, which fits the columns to the new width.
    outline_->viewport()->installEventFilter(this);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(outline_);
    setCentralWidget(stack_);
    chartMode_ = chartModeFirst_;
    // The open rows are remembered by node, since a model reset makes the view forget them.
    connect(outline_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        expanded_.insert(RelativesOutlineModel::itemOf(index));
    });
    connect(outline_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // Collapse signals that arrive while reloadOutline restores the rows are not the user's
        // and must not change the set.
        if (!restoring_) expanded_.erase(RelativesOutlineModel::itemOf(index));
    });
    connect(outline_, &QTreeView::activated, this, &RelativesController::openItem);
    // The header is still in its drag when it reports the move.
    connect(outline_->header(), &QHeaderView::sectionMoved, this,
            [this](int, int oldPlace, int newPlace) { treeColumnMoved(oldPlace, newPlace); }, Qt::QueuedConnection);
    outline_->header()->setSectionsClickable(true);
    connect(outline_->header(), &QHeaderView::sectionClicked, this, &RelativesController::highlightColumn);
    connect(outline_->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { treeColumnResized(column, width); });

    observeSettings();

    auto entry = std::make_shared<Entry>(*this);
    // The list holds the shared pointer; this plain one only serves to take the entry out again
    // when the window goes.
    entry_ = entry.get();
    windows_.addWindowController(entry);

    // The toolbar comes first and creates the tree styles menu that buildMenus then adds to Trees.
    // validateItems needs both in place.
    buildToolbar();
    buildMenus();
    addApplicationMenus();
    validateItems();
    applyFontAndColors();
    WindowCascade::setWindowFrameAutosaveNameOrCascade(this, kFrameName);
}

RelativesController::~RelativesController() {
    // The observers capture this window, so they go first, before a note can reach a
    // half-destroyed one.
    settingNotes_.clear();
    // The chart's boxes refer to the tree's nodes, so the chart has to go while the tree still
    // exists.
    dropChart();
    // The tree stops observing and forgets this view before the outline goes.
    tree_->setView(nullptr);
    // Keeps late resize events of the viewport from reaching eventFilter during the teardown.
    outline_->viewport()->removeEventFilter(this);
    outline_->setModel(nullptr);
    if (Entry* entry = entry_) {
        entry_ = nullptr;
        // Both links are cut before the entry leaves the list, so its destructor finds no window
        // and does not delete this one again.
        entry->window_ = nullptr;
        windows_.removeWindowController(entry);
    }
}

void RelativesController::initForRecord(const std::shared_ptr<INDIRecord>& person, int generations) {
    // The chart's boxes are the old tree's: it goes with it.
    dropChart();
    // The set holds addresses of the old nodes, which are about to be freed.
    expanded_.clear();
    // Resets the model while the old nodes still exist, so the view lets go of its indexes into
    // them.
    model_->reset();
    // The nodes of the old tree leave before the model shows the new one.
    tree_->setRootItemRecord(person);
    model_->reset();
    tree_->observeEdits();
    // The widths set here are the window's own work; with the flag up they are not stored in the
    // style as if the user had dragged them.
    ignoreSizeChanges_ = true;
    applyColumnWidths();
    expandListToLevel(generations);
    ignoreSizeChanges_ = false;
    retitle();
    // dropChart removed the chart above, so a window in chart mode builds a new one from the new
    // tree.
    if (chartMode_) setChartMode(true);
    updateModeItems();
}

// ---- chart mode

void RelativesController::makeChart() {
    chartScroll_ = new TreeChartScrollView(stack_);
    chart_ = new TreeChartView(*this, defaults_, 0, chartScroll_);
    // The page size comes from the document's chart settings, which are kept apart from those for
    // printing the outline.
    chart_->setPage(ChartPage::fromPrintInfo(doc_.chartInfo()));
    chartScroll_->setTreeChart(chart_);
    stack_->addWidget(chartScroll_);
}

void RelativesController::dropChart() {
    if (!chartScroll_) return;
    stack_->removeWidget(chartScroll_);
    // Deleting the scroll view deletes the chart inside it. Both pointers are cleared because the
    // rest of the class tests them to see whether a chart exists.
    delete chartScroll_;
    chartScroll_ = nullptr;
    chart_ = nullptr;
}

void RelativesController::setChartMode(bool chart) {
    if (chart) {
        if (!chart_) makeChart();
        // The outline's open rows become the chart's open branches.
        std::vector<TreeItem*> stack{tree_->rootItem()};
        // Walks the nodes with a stack of its own instead of recursion, starting at the root; a
        // null root is skipped, which leaves an empty tree alone.
        while (!stack.empty()) {
            TreeItem* node = stack.back();
            stack.pop_back();
            if (!node) continue;
            // A node missing from the set is marked closed, so states left from an earlier chart
            // do not come back.
            node->setExpanded(expanded_.count(node) > 0);
            for (auto& child : node->builtLevel()) stack.push_back(child.get());
        }
        // Called after the walk, since it shows the branches by the flags just set.
        chart_->layout().showExpandedBranches();
        stack_->setCurrentWidget(chartScroll_);
        chart_->setAcceptDrops(true);
    } else {
        // chartMode_ still holds the old mode here, so this runs only on a real change from chart
        // to outline, and shownRows below still reads the chart.
        if (chart_ && chartMode_) {
            // The chart's open branches become the outline's open rows.
            expanded_.clear();
            for (const auto& row : shownRows())
                if (row.item->expanded() && tree_->isItemExpandable(row.item)) expanded_.insert(row.item);
            // Opens the outline rows that are now in expanded_.
            reloadOutline();
        }
        if (chart_) chart_->setAcceptDrops(false);
        stack_->setCurrentWidget(outline_);
    }
    // Changed last, because the steps above depend on the mode that is being left.
    chartMode_ = chart;
    updateModeItems();
}

// Shared by the windows of both kinds; it is loaded from the defaults and changed when a window is
// switched.
bool RelativesController::chartModeFirst_ = true;

void RelativesController::toggleDisplayMode() {
    setChartMode(!chartMode_);
    // A new window opens as this one was last switched.
    chartModeFirst_ = chartMode_;
}

void RelativesController::updateModeItems() { validateItems(); }

bool RelativesController::validateTag(int tag) const {
    const auto& style = tree_->indexStyle();
    switch (tag) {
    case ColumnEditing::kEditColumnTag:
    case 3303:
        // The column commands work in the outline on a highlighted column other than the first or
        // the portrait. With 5 columns and the portrait at 2, columns 1, 3 and 4 qualify.
        return !chartMode_ && style && highlighted_ > 0 && highlighted_ < static_cast<int>(style->numberOfColumns()) &&
               highlighted_ != style->portraitColumn();
    case 4601:
    case 4602:
    case 4603:
    case 4604:
    case 4606:
    // The orientation commands need the chart on screen; a chart kept behind the outline does not
    // count.
    case 4607: return chartMode_ && chart_;
    case 9004:
    case 9007: return false;
    // Help waits for its window.
    case 3015: return false;
    default: return true;
    }
}

// An empty answer means the item keeps the title it has; only tags whose wording follows the
// window's state are listed.
QString RelativesController::titleForTag(int tag) const {
    switch (tag) {
    case kExportTag: return chartMode_ ? localized("Tree Chart...") : localized("Tree Data...");
    case RelativesToolbar::kToggleViewTag: return chartMode_ ? localized("Outline Mode") : localized("Chart Mode");
    case 3304: {
        const auto& style = tree_->indexStyle();
        return style && style->hasPortraitColumn() ? localized("Hide Portrait Column")
                                                   : localized("Show Portrait Column");
    }
    default: return {};
    }
}

void RelativesController::validateItems() {
    // Toolbar items keep their own labels; menu items take the titles.
    if (toolbar_) toolbar_->validateVisibleItems();
    for (QAction* menu : menuBar()->actions()) {
        if (!menu->menu()) continue;
        // The search also reaches actions inside submenus, so nested items are enabled and
        // retitled in the same pass.
        for (QAction* item : menu->menu()->findChildren<QAction*>()) {
            // Items without a tag, such as Print, and the entries that open a submenu keep their
            // state.
            if (!item->data().isValid() || item->menu()) continue;
            const int tag = item->data().toInt();
            item->setEnabled(validateTag(tag));
            if (const QString title = titleForTag(tag); !title.isEmpty()) item->setText(title);
        }
    }
}

void RelativesController::highlightColumn(int column) {
    const auto& style = tree_->indexStyle();
    if (!style || column < 0 || column >= static_cast<int>(style->numberOfColumns())) return;
    // The portrait column cannot be picked for a command: the click beeps and the earlier
    // highlight stays.
    if (column == style->portraitColumn()) {
        beep();
        return;
    }
    highlighted_ = column;
    // A new highlight may enable Modify Column and Remove Column.
    validateItems();
}

void RelativesController::columnCommand(int tag) {
    const auto style = tree_->indexStyle();
    if (!style) return;
    // Posted without a sender, so this window's own observer rebuilds its columns along with the
    // other windows of the type.
    const auto announce = [type = tree_->viewStyle()] {
        NotificationCenter::defaultCenter().post(kTreeStyleChanged, nullptr, Dictionary{{"TreeType", Value(type)}});
    };
    if (tag == 3304) {
        style->addRemovePortraitCol(1);
        announce();
        return;
    }
    if (tag == 3303) {
        // The index is within range because performCommand has put the tag through validateTag
        // before calling this.
        const std::string title = style->columns()[static_cast<std::size_t>(highlighted_)].label;
        QPointer<RelativesController> alive(this);
        // The column number is copied, as the user may highlight another one before the question
        // is answered.
        const int column = highlighted_;
        ColumnCommands::confirmDeleteColumn(this, title, [alive, style, column, announce] {
            if (!alive) return;
            style->deleteColumn(column);
            // The column under the highlight is gone; -1 turns the column commands off until a new
            // one is picked.
            alive->highlighted_ = -1;
            announce();
        });
        return;
    }
    // The sheet is made at first use and kept; it gets the highlighted column and works on the
    // shared style.
    if (!columnSheet_) columnSheet_ = new ColumnSheet(this);
    columnSheet_->startSheet(tag, style, highlighted_, ColumnEditing::TreeTable, nullptr, this);
}

// Gives a tree expansion a way to wait with a progress display over this window. The function
// captures this, so it must not outlive the window.
TreeItem::ExpansionWait RelativesController::branchWait() {
    return [this](TreeItem& task) {
        using Task = ProgressTiming::Task;
        ProgressController::runTask(task, localized("Expanding and Verifying Tree Branch").toStdString(),
                                    localized("Tree Members").toStdString(),
                                    ProgressTiming::pauseBefore(Task::TreeExpansion),
                                    ProgressTiming::pollInterval(Task::TreeExpansion), true, this);
    };
}

bool RelativesController::chartExpandItem(TreeItem& item, bool wholeBranch) {
    if (!chart_) return false;
    // The layout does the expanding, because the boxes have to be placed again as well as the
    // nodes opened.
    return chart_->layout().expandItem(item, wholeBranch, branchWait());
}

void RelativesController::openChartItem(TreeItem& item, bool family) {
    // The family record is opened only when it is still in the database; otherwise the code falls
    // through to the individual.
    if (family && item.spouseRecord()) {
        auto record = item.itemRecord();
        if (record && doc_.gedcomModel().recordWithID(record->grecordID())) {
            QTimer::singleShot(0, this, [this, record] { windows_.openRecordBrowser(record); });
            return;
        }
    }
    auto person = item.individual();
    // A negative number marks a person already shown elsewhere in the tree: the first place is
    // revealed instead of opening the record, which is the fallback when that fails.
    if (item.crossRefNum() < 0 && person && chart_ && chart_->revealItem(tree_->firstNode(person->grecordID()), true))
        return;
    // Beeps for a box without a person and for one whose record has left the database while the
    // box was still shown.
    if (!person || !doc_.gedcomModel().recordWithID(person->grecordID())) {
        beep();
        return;
    }
    // Runs after the click has been handled. The lambda holds the record alive, and the call is
    // dropped if the window closes first.
    QTimer::singleShot(0, this, [this, person] { windows_.openRecordBrowser(person); });
}

bool RelativesController::exportChartTo(const std::string& path) {
    if (!chart_) return false;
    return chart_->exportPDF(QString::fromStdString(path));
}

void RelativesController::expandListToLevel(int levels) {
    // Levels are counted from the top row at 0. With levels at 2, the top row and its children are
    // opened, so three rows deep are seen; 0 opens nothing.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        if (level >= levels) return;
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const QModelIndex index = model_->index(row, 0, parent);
            // Rows that cannot be opened are passed over, and nothing below them is asked for.
            if (!tree_->isItemExpandable(RelativesOutlineModel::itemOf(index))) continue;
            outline_->expand(index);
            walk(index, level + 1);
        }
    };
    walk({}, 0);
}

void RelativesController::restartTheTree() {
    // Builds the tree anew for the same person, which also forgets the open rows and returns to
    // the preferred number of generations.
    initForRecord(tree_->rootRecord(), static_cast<int>(defaults_.integerForKey(kInitialGenerations)));
}

bool RelativesController::expandBranch(const QModelIndex& index) {
    // In chart mode the selected box decides and the index is ignored; without a selected box the
    // answer is false.
    if (chartMode_ && chart_) {
        TreeItem* selected = chart_->selectedCell();
        return selected && tree_->isItemExpandable(selected) && chartExpandItem(*selected, true);
    }
    TreeItem* item = RelativesOutlineModel::itemOf(index);
    if (!item) return false;
    // The nodes are built first, with progress shown. If that is not finished, the outline opens
    // no rows for it and the caller gets false.
    const bool finished = item->recursiveExpand(branchWait());
    if (finished) outline_->expandRecursively(index);
    return finished;
}

std::vector<OutlineRow> RelativesController::shownRows() const {
    // In the chart, a node's own flag says whether its branch is open; in the outline the view is
    // asked. Export, albums and the Family Tree report work from these rows.
    if (chartMode_ && chart_)
        return tree_->rowsWhere([this](TreeItem& item) { return item.expanded() && tree_->isItemExpandable(&item); });
    return tree_->rowsWhere([this](TreeItem& item) { return outline_->isExpanded(model_->indexOf(&item)); });
}

void RelativesController::exportWindowData() {
    // Fixed when the panel opens, so the kind written matches the suffix the panel offered even if
    // the user switches the mode meanwhile.
    const bool pdf = chartMode_ && chart_;
    auto* panel = new FilePanel(this, pdf ? tr("Export Tree Chart") : tr("Export Tree Data"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setDefaultSuffix(pdf ? "pdf" : "txt");
    panel->setNameFilter(pdf ? tr("PDF (*.pdf)") : tr("Text (*.txt)"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this, pdf](const QString& file) {
        if (pdf)
            exportChartTo(file.toStdString());
        else
            exportWindowDataTo(file.toStdString());
    });
    panel->open();
}

bool RelativesController::exportWindowDataTo(const std::string& path) {
    const std::string text = tree_->exportTreeColumns(shownRows(), IndexController::fileNameAndDates(doc_));
    // Written beside the target and renamed over it: a failed write leaves
    // no partial file.
    QSaveFile file(QString::fromStdString(path));
    // Each step runs only if the one before succeeded, and a short write counts as a failure.
    // Without the commit, QSaveFile leaves the target as it was.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                         file.commit();
    if (!written) {
        AppAlerts::criticalAlert(localized("The tree cannot be exported to a text file.").toStdString(),
                                 file.errorString().toStdString(), this);
        return false;
    }
    return true;
}

void RelativesController::populateAlbum(int tag) {
    UndoManager& undo = doc_.undo();
    // Making the album and filling it form one undo step. The group is closed below even when
    // there is no album, so later edits do not fall into it.
    undo.beginUndoGrouping();
    std::shared_ptr<RecordsList> album;
    // A new album needs the document's index controller; when the window list gives none, album
    // stays null and nothing is added.
    if (tag == AlbumsMenu::kNewAlbumTag) {
        if (auto* index = dynamic_cast<IndexController*>(windows_.indexController())) album = index->createAlbum();
    } else {
        album = AlbumsMenu::albumForDocument(doc_.gedcomModel().recordsIndex(), tag);
    }
    // Only the rows now open go into the album, so a closed branch keeps its people out.
    if (album) tree_->populateAlbum(shownRows(), *album);
    undo.setActionName(localized("Move Records to an Album").toStdString());
    undo.endUndoGrouping();
}

bool RelativesController::revealItem(TreeItem* item, bool select) {
    if (!item) return false;
    // The chart looks after its own closed branches; the rest of the method is for the outline.
    if (chartMode_ && chart_) return chart_->revealItem(item, select);
    std::vector<TreeItem*> above;
    // Gathers the parents from the item upwards; the loop below opens them in reverse, from the
    // top down, until the item's own row can be shown.
    for (TreeItem* parent = item->parentCell(); parent; parent = parent->parentCell()) above.push_back(parent);
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        if (tree_->isItemExpandable(*it)) outline_->expand(model_->indexOf(*it));
    const QModelIndex index = model_->indexOf(item);
    // An item with no row in the model is reported as not revealed, which lets openItem go on to
    // open the record.
    if (!index.isValid()) return false;
    outline_->scrollTo(index);
    if (select) outline_->setCurrentIndex(index);
    return true;
}

void RelativesController::openItem(const QModelIndex& index) {
    TreeItem* item = RelativesOutlineModel::itemOf(index);
    if (!item) return;
    auto person = item->individual();
    // A repeated person is shown at the first place in the tree; the record opens only when that
    // place cannot be revealed.
    if (item->crossRefNum() < 0 && person && revealItem(tree_->firstNode(person->grecordID()), true)) return;
    if (!person || !doc_.gedcomModel().recordWithID(person->grecordID())) {
        beep();
        return;
    }
    QTimer::singleShot(0, this, [this, person] { windows_.openRecordBrowser(person); });
}

GEDCOMWindowController::Record RelativesController::selectedRecord() {
    // The mode decides which selection counts; the hidden view may still have another one.
    TreeItem* item = chartMode_ && chart_ ? chart_->selectedCell() : RelativesOutlineModel::itemOf(outline_->currentIndex());
    return item ? item->individual() : nullptr;
}

std::optional<GEDCOMWindowController::Records> RelativesController::selectedRecords() {
    if (auto record = selectedRecord()) return Records{record};
    return std::nullopt;
}

bool RelativesController::performCommand(int tag) {
    switch (tag) {
    case 4001:
    case 4002:
        // With nothing selected, or a record that leads to no person, openTree returns false and
        // the user hears a beep.
        if (!openTree(doc_, windows_, styles_, defaults_, documentName_, selectedRecord(), tag)) beep();
        return true;
    case RelativesToolbar::kRefreshTag: restartTheTree(); return true;
    case kExportTag: exportWindowData(); return true;
    case RelativesToolbar::kToggleViewTag: toggleDisplayMode(); return true;
    case ColumnEditing::kAddColumnTag:
    case ColumnEditing::kEditColumnTag:
    case 3303:
    case 3304:
        // Checked again here, because a command can arrive without its item having been validated
        // and columnCommand relies on a valid highlight.
        if (!validateTag(tag)) {
            beep();
            return true;
        }
        columnCommand(tag);
        return true;
    case 4601:
    case 4602:
    case 4603:
    case 4604:
    case 4606:
    case 4607:
        // Handled but without effect while the outline is shown.
        if (!chart_ || !chartMode_) return true;
        // 4601 to 4604 turn the whole chart, while 4606 and 4607 place the portraits.
        if (tag <= 4604)
            chart_->layout().changeOrientation(tag);
        else
            chart_->layout().changePortraitOrientation(tag);
        // The ruler follows the new layout, so it is updated after the change.
        chartScroll_->updateRuler();
        return true;
    case kPageLinesTag:
        // The switch is stored in the defaults and announced, so this window and the other open
        // ones redraw through the same observer.
        defaults_.setObject(Value(!defaults_.boolForKey(TreeChartView::kPageLinesKey)), TreeChartView::kPageLinesKey);
        NotificationCenter::defaultCenter().post(DocumentCommands::kTreePageLinesChanged, nullptr);
        return true;
    // A box's own menu: nothing for a box without an individual.
    case kReadToMeTag:
        if (selectedRecord()) documentMenus_->performCommand(tag);
        return true;
    case 1: setNoPortrait(); return true;
    // A tag not handled above may belong to a box's menu; boxCommand returns false for one it does
    // not know either.
    default: return boxCommand(tag);
    }
}

QMenu* RelativesController::treeStylesMenu() {
    // One menu serves both the toolbar button and the Trees menu, so it is built by whichever asks
    // first.
    if (treeStylesMenu_) return treeStylesMenu_;
    treeStylesMenu_ = makeTreeStylesMenu(*this, menuBar(), defaults_, styles_);
    return treeStylesMenu_;
}

void RelativesController::buildToolbar() {
    toolbar_ = new IndexToolbarWidget(defaults_, this, RelativesToolbar::items());
    // The tree styles item opens the Trees menu's list of styles at a click.
    toolbar_->setViewFactory([this](const ToolbarItemSpec& item) -> QWidget* {
        // Only the tree styles item gets a widget of its own here; null is the answer for the
        // others.
        if (item.identifier != RelativesToolbar::kTreeStyles) return nullptr;
        auto* button = new QToolButton;
        button->setObjectName(QString::fromStdString(item.identifier));
        button->setText(localized(item.label.c_str()));
        button->setIcon(IndexToolbarWidget::imageNamed(item.image));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(treeStylesMenu());
        // A widget placed in the toolbar by hand has to take over its style at the start and then
        // follow each change.
        button->setToolButtonStyle(toolbar_->toolButtonStyle());
        connect(toolbar_, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
        return button;
    });
    // The button is made again at each rebuild of the toolbar.
    connect(toolbar_, &IndexToolbarWidget::addColumnButtonMade, this,
            [](AddColumnToolButton* button) { button->setMenuTitle("Add Tree Column"); });
    // Comes after the factory and the connection above, so the first build already uses them.
    toolbar_->rebuild();
    addToolBar(toolbar_);
    toolbar_->setHandler([this](const ToolbarItemSpec& item) {
        if (item.identifier == "WindowHelp") {
            AppController::showAnchor(std::string(HelpTopics::kFamilyTrees), "index_");
            return;
        }
        // The application's items (Derev Azeduze) go where the index window's go.
        if (item.target == ToolbarItemSpec::Target::Application) {
            if (!IndexWindow::runApplicationCommand(item.tag)) QApplication::beep();
            return;
        }
        // Items with tag 0 carry no command.
        if (item.tag != 0) performCommand(item.tag);
    });
    // The toolbar asks the same validateTag as the menus, so both enable a command under the same
    // conditions.
    toolbar_->setValidator([this](int tag) { return MenuAnswer{validateTag(tag), std::nullopt}; });
}

int RelativesController::printWithDialog(bool showPanel, const std::optional<Dictionary>& settings,
                                         std::string* failure) {
    // The flag is up from before the settings are read until the printing is over; there is no
    // return in between that would leave it set.
    doc_.setPrintingStatusFlag(true);
    Dictionary info = chartMode_ && chart_ ? doc_.chartInfo() : doc_.printInfo();
    // Given settings replace the document's own key by key in this copy; keys not given keep the
    // document's values.
    if (settings)
        for (std::size_t i = 0; i < settings->size(); ++i) info.set(settings->keyAt(i), settings->valueAt(i));
    int pages = 0;
    if (chartMode_ && chart_) {
        // The chart paints itself on the printer through the callback.
        pages = IndexPrintView::printWithPanel(
            info, showPanel, this, &defaults_, [this](QPrinter& printer) { return chart_->printChart(printer); },
            failure);
    } else {
        // The content is made from the outline widget, with its heading lines added below.
        IndexPrintView::Content content = IndexPrintView::ofOutline(*outline_);
        const auto person = tree_->rootRecord();
        const char* title = tree_->kind() == RelativesTree::Kind::Ancestors ? "Ancestors of" : "Descendants of";
        // The heading begins with the kind and the root person's name, followed by the file lines
        // and the time of printing; without a root the name is left out.
        content.headerLines.push_back(localized(title).toStdString() + " " + (person ? person->altViewName() : ""));
        for (const std::string& line : IndexController::fileNameAndDates(doc_)) content.headerLines.push_back(line);
        content.headerLines.push_back(localized("Printed").toStdString() + ": " +
                                      QDateTime::currentDateTime().toString().toStdString());
        pages = IndexPrintView::printWithPanel(info, content, outline_->font(), showPanel, this, &defaults_, failure);
    }
    doc_.setPrintingStatusFlag(false);
    return pages;
}

void RelativesController::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QMenu* exports = file->addMenu(tr("Export"));
    exportItem_ = exports->addAction(localized("Tree Data..."));
    exportItem_->setData(kExportTag);
    connect(exportItem_, &QAction::triggered, this, [this] { exportWindowData(); });
    file->addSeparator();
    file->addAction(tr("Page Setup..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this, [this] {
        // Passes 2 for the chart's page layout and 0 for the outline's, by the mode at the moment
        // of the click.
        if (documentMenus_) documentMenus_->runPageLayout(chartMode_ ? 2 : 0);
    });
    file->addAction(tr("Print..."), QKeySequence::Print, this, [this] { printWithDialog(true); });
    file->addSeparator();
    WindowFileMenu::addSaveItems(*file, *this, doc_);
    WindowFileMenu::addCloseAndQuit(*file, *this);

    QMenu* trees = menuBar()->addMenu(tr("&Trees"));
    for (auto [title, tag] : {std::pair{"Show Ancestors", 4001}, std::pair{"Show Descendants", 4002},
                              std::pair{"Refresh Tree", RelativesToolbar::kRefreshTag}}) {
        QAction* action = trees->addAction(tr(title));
        // The tag serves twice: validateItems enables and names the item by it, and the click
        // sends it to performCommand.
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag = tag] { performCommand(tag); });
    }
    trees->addMenu(treeStylesMenu());
    // Carries no tag, so validateItems leaves it enabled and expandBranch decides whether there is
    // something to open.
    QAction* branch = trees->addAction(tr("Expand Branch"));
    connect(branch, &QAction::triggered, this, [this] { expandBranch(outline_->currentIndex()); });
    trees->addSeparator();
    modeItem_ = trees->addAction(tr("Chart Mode"));
    modeItem_->setObjectName("ChartMode");
    modeItem_->setData(RelativesToolbar::kToggleViewTag);
    connect(modeItem_, &QAction::triggered, this, [this] { performCommand(RelativesToolbar::kToggleViewTag); });
    QMenu* orientation = trees->addMenu(tr("Orientation"));
    orientation->setObjectName("Orientation");
    // A null title stands for a separator in this table.
    const std::pair<const char*, int> orientations[] = {
        {"Horizontal", 4601},       {"Horizontal Centered", 4602}, {"Vertical", 4603},
        {"Vertical Centered", 4604}, {nullptr, 0},                  {"Show Page Lines", kPageLinesTag},
        {nullptr, 0},               {"Portrait Left", 4606},       {"Portrait Above", 4607}};
    for (auto [title, tag] : orientations) {
        if (!title) {
            orientation->addSeparator();
            continue;
        }
        QAction* action = orientation->addAction(tr(title));
        action->setData(tag);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, tag = tag] { performCommand(tag); });
    }
    // Marks and enables the items for the chart shown.
    connect(orientation, &QMenu::aboutToShow, this, [this, orientation] {
        // A click switches a checkable item's own mark, so the marks are set again from the chart
        // and the defaults each time the menu opens.
        for (QAction* action : orientation->actions()) {
            const int tag = action->data().toInt();
            if (action->isSeparator()) continue;
            action->setEnabled(chart_ && chartMode_);
            // Without a chart there is no layout to ask, and a plain ChartOrientation stands in to
            // set the marks.
            const ChartOrientation current = chart_ ? chart_->layout().orientation() : ChartOrientation{};
            action->setChecked(tag == kPageLinesTag ? defaults_.boolForKey(TreeChartView::kPageLinesKey)
                               : ChartOrientation::isOrientationTag(tag) ? current.hasOrientationTag(tag)
                                                                         : current.hasPortraitTag(tag));
        }
    });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* customize = view->addAction(tr("Customize Toolbar..."));
    customize->setObjectName("CustomizeToolbar");
    connect(customize, &QAction::triggered, this, [this] { toolbar_->runCustomizationPalette(); });

    QMenu* columns = menuBar()->addMenu(tr("&Columns"));
    for (auto [title, tag] : {std::pair{"Add Column...", ColumnEditing::kAddColumnTag},
                              std::pair{"Modify Column...", ColumnEditing::kEditColumnTag},
                              std::pair{"Remove Column", 3303}, std::pair{"Show Portrait Column", 3304}}) {
        QAction* action = columns->addAction(tr(title));
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag = tag] { performCommand(tag); });
    }
    columns->addSeparator();
    columns->addAction(tr("Revert to Default Columns"), this, &RelativesController::revertToDefaultColumns);
    // Reaches the menus added so far. Reports and Albums come after this loop, so their opening
    // does not run validateItems.
    for (QAction* menu : menuBar()->actions())
        if (menu->menu()) connect(menu->menu(), &QMenu::aboutToShow, this, &RelativesController::validateItems);

    // The report items keep their tags apart from the command tags, which
    // the window's validation enables and retitles.
    QMenu* reports = menuBar()->addMenu(tr("Re&ports"));
    for (auto [title, tag] : {std::pair{"Ahnentafel Report...", int(ReportsMenu::AhnentafelTag)},
                              std::pair{"All Relatives Report...", int(ReportsMenu::AllRelativesTag)},
                              std::pair{"Family Tree Report...", int(ReportsMenu::FamilyTreeTag)}}) {
        QAction* action = reports->addAction(tr(title));
        // Kept in a property instead of the action's data, because validateItems takes the data
        // for a command tag.
        action->setProperty("reportTag", tag);
        connect(action, &QAction::triggered, this, [this, tag = tag] { relativesReport(tag); });
    }
    connect(reports, &QMenu::aboutToShow, this, [this, reports] {
        for (QAction* action : reports->actions()) {
            const int tag = action->property("reportTag").toInt();
            // The Family Tree report works on the whole tree and needs no selection; the other two
            // need a selected person.
            action->setEnabled(ReportsMenu::hasRelativesReport(tag) &&
                               (tag == ReportsMenu::FamilyTreeTag || selectedRecord() != nullptr));
        }
    });

    QMenu* albums = menuBar()->addMenu(tr("&Albums"));
    addSendToAlbumMenu(albums, tr("Send Tree Members to Album"), doc_.gedcomModel().recordsIndex(),
                       [this](int tag) { populateAlbum(tag); });

    // The document's menu commands reach the window through these hooks: its selected record, its
    // way to open one and its beep.
    DocumentMenus::Window hooks;
    hooks.keyRecord = [this] { return selectedRecord(); };
    // No selection becomes an empty list.
    hooks.keyRecords = [this] { return selectedRecords().value_or(Records{}); };
    hooks.open = [this](const Record& record, bool) { windows_.openRecordBrowser(record); };
    hooks.beep = [this] { beep(); };
    documentMenus_ = DocumentMenus::addDocumentMenus(*this, doc_, defaults_, nullptr, nullptr, std::move(hooks));
}

void RelativesController::setNoPortrait() {
    const Record person = selectedRecord();
    if (!person) return;
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    // The step is named only when setPortraitOBJE reports success, but the group is closed in
    // either case.
    if (person->setPortraitOBJE(nullptr)) undo.setActionName("Set No Portrait");
    undo.endUndoGrouping();
    // The boxes are repainted at once, since the picture may be drawn in them.
    if (chart_) chart_->update();
}

void RelativesController::relativesReport(int tag) {
    ReportsMenu* reports = ReportsMenu::forDocument(doc_);
    if (!reports || !ReportsMenu::hasRelativesReport(tag)) {
        beep();
        return;
    }
    // The other reports are about the selected person; the Family Tree report is about the tree's
    // root and the rows now open.
    if (tag != ReportsMenu::FamilyTreeTag) {
        if (const auto subject = selectedRecord())
            reports->relativesReport(tag, subject, *this);
        else
            beep();
        return;
    }
    // The report reads the rows when it starts, if the window is still open.
    QPointer<RelativesController> window(this);
    // The rows are fetched by a function, so the report sees the branches open when it starts; a
    // closed window gives an empty list.
    auto subject = std::make_shared<FamilyTreeSubject>(rootRecord(), viewStyle(), [window] {
        return window ? window->shownRows() : std::vector<OutlineRow>{};
    });
    // The last argument is true for a descendants window.
    reports->relativesReport(tag, subject, *this, viewStyle() != RelativesTree::kAncestStyle);
}

void RelativesController::applyFontAndColors() {
    // The value given second is used when no font is stored. QFont takes whole points here, so
    // 12.5 would become 12.
    const Font font = AppController::unarchive(defaults_.dataForKey("Tree Outline Font"), Font{"Lucida Grande", 12, 0});
    QFont qfont(QString::fromStdString(font.family), static_cast<int>(font.size));
    model_->setTreeFont(qfont);
    // Light and dark mode have separate stored colours and separate fallbacks, so changing one
    // leaves the other alone.
    const bool dark = AppAlerts::isDarkMode();
    const Color male = AppController::unarchive(
        defaults_.dataForKey(dark ? "Male Tree Outline Text Color Dark" : "Male Tree Outline Text Color"),
        dark ? Color{0.52, 0.78, 1.0, 1} : Color{0, 0, 0.66, 1});
    const Color female = AppController::unarchive(
        defaults_.dataForKey(dark ? "Female Tree Outline Text Color Dark" : "Female Tree Outline Text Color"),
        dark ? Color{1.0, 0.59, 1.0, 1} : Color{0.73, 0, 0, 1});
    model_->setTextColors(qtColor(male), qtColor(female));
}

void RelativesController::revertToDefaultColumns() {
    QPointer<RelativesController> alive(this);
    const std::string kind = localized(tree_->viewStyle() == RelativesTree::kAncestStyle ? "Ancestors" : "Descendants")
                                 .toStdString();
    std::string message = localized("Are you sure you want to revert to the default columns for %@ family trees?")
                              .toStdString();
    // The kind is put in after localizing, as the translation decides where %@ stands.
    if (const auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, kind);
    AppAlerts::beginAlertSheet(
        this, AlertButtons::Critical, message, localized("Reverting to default columns cannot be undone").toStdString(),
        AlertButtons(localized("OK").toStdString(), localized("Cancel").toStdString(), std::nullopt),
        [alive](int response) {
            // The sheet answers later: the window may be gone, and an answer other than OK changes
            // nothing.
            if (!alive || response != AlertButtons::firstButtonResponse) return;
            alive->revertStyle();
        });
}

void RelativesController::revertStyle() {
    const std::string type = tree_->viewStyle();
    Dictionary bundled;
    // A missing or unreadable list is no reason to stop: the dictionary stays empty and the lookup
    // below finds nothing.
    try {
        bundled = AppController::readBundleDictionary("Index");
    } catch (const std::exception&) {
        // Without the bundled list the type takes the default style.
    }
    const Value* columns = bundled.get(type);
    // Passing no array asks for the default style of the type.
    styles_->replaceIndexPreference(columns && columns->array() ? std::optional<Array>(*columns->array()) : std::nullopt,
                                    type);
    // This window takes the new style through its own observer, like the others of the type.
    NotificationCenter::defaultCenter().post(kTreeStyleNeedsReload, nullptr, Dictionary{{"TreeType", Value(type)}});
}

void RelativesController::retitle() {
    setWindowTitle(QString::fromStdString(tree_->windowTitleForDocumentDisplayName(documentName_.toStdString())));
}

void RelativesController::observeSettings() {
    auto& center = NotificationCenter::defaultCenter();
    // Every save posts this; Save As also gives the document another file,
    // whose name the document's windows go by from then on.
    settingNotes_.push_back(center.addObserver(
        notification_names::DocumentChangeCountChanged, static_cast<const void*>(&doc_), [this](const Notification&) {
            const auto& file = doc_.myFileName();
            // A plain save keeps the file name and ends here; only a new name goes on to change
            // the title.
            if (!file || file == documentFile_) return;
            documentFile_ = file;
            // The name without folder and extension is used, so "Smith.ged" gives "Smith".
            documentName_ = QString::fromStdString(file->stem().string());
            retitle();
        }));
    // Another window of the kind changed the shared style.
    settingNotes_.push_back(center.addObserver(kTreeStyleChanged, nullptr, [this](const Notification& note) {
        const Value* type = note.userInfo.get("TreeType");
        // A window that posted the change itself has already updated; notes without a type or for
        // the other kind are dropped.
        if (note.object == this || !type || type->toString() != tree_->viewStyle()) return;
        rebuildColumns();
        if (chart_) chart_->layout().changeCellContent();
    }));
    // The library's style was replaced (reverted): take it again.
    settingNotes_.push_back(center.addObserver(kTreeStyleNeedsReload, nullptr, [this](const Notification& note) {
        const Value* type = note.userInfo.get("TreeType");
        if (!type || type->toString() != tree_->viewStyle()) return;
        // The library may now hold another style object, so the tree has to fetch it instead of
        // keeping the old one.
        tree_->setIndexStyle(styles_->indexStyleForType(tree_->viewStyle(), nullptr));
        // The column set may be a different one, so the model is reset before the columns are
        // built again.
        model_->reset();
        rebuildColumns();
        if (chart_) chart_->layout().changeCellContent();
    }));
    // Texts in new colours, fonts or date formats.
    for (const char* name : {"Tree Font Changed Notification", "Tree Color Changed Notification",
                             IndexController::kDateFormatChanged})
        settingNotes_.push_back(center.addObserver(name, nullptr, [this](const Notification&) {
            // The model gets the new font and colours before the outline is loaded again with
            // them.
            applyFontAndColors();
            reloadOutline();
            if (chart_) chart_->update();
        }));
    // New chart sizes, font or colours from the preferences.
    for (const char* name : {"Tree Dimension Changed Notification", "Tree Chart Font Changed Notification",
                             "Tree Color Changed Notification"})
        settingNotes_.push_back(center.addObserver(name, nullptr, [this](const Notification&) {
            if (chart_) chart_->getFontFeatures();
        }));
    // The preferences changed a kind's default orientation.
    settingNotes_.push_back(center.addObserver(kOrientationChanged, nullptr, [this](const Notification&) {
        // 0 stands for ancestors and 1 for descendants, the same numbers that applyTreeStyle
        // announces.
        const int kind = tree_->kind() == RelativesTree::Kind::Ancestors ? 0 : 1;
        if (!chart_ || ChartOrientation::orientationChangeType() != kind) return;
        chart_->layout().defaultOrientation();
        chartScroll_->updateRuler();
    }));
    // A new page layout or the page-line switch: the chart redraws.
    settingNotes_.push_back(
        center.addObserver(DocumentCommands::kTreePageLinesChanged, nullptr, [this](const Notification&) {
            if (!chart_) return;
            // Both the page size and the page-line switch are read again, since either may have
            // caused the note.
            chart_->setPage(ChartPage::fromPrintInfo(doc_.chartInfo()));
            chart_->setShowPageLines(defaults_.boolForKey(TreeChartView::kPageLinesKey));
        }));
}

void RelativesController::treeColumnMoved(int oldPlace, int newPlace) {
    // The window's own move back reports itself too.
    if (ignoreMove_) {
        // The flag covers exactly one report. Dragging column 1 to place 3 calls moveSection(3, 1)
        // below, and the queued report of that move clears the flag here.
        ignoreMove_ = false;
        return;
    }
    if (oldPlace == newPlace) return;
    // The model's columns stay the style's; only the style changes order.
    ignoreMove_ = true;
    // Puts the section back where it was, so the header's order stays equal to the model's; the
    // rebuilt columns then show the new order.
    outline_->header()->moveSection(newPlace, oldPlace);
    const auto& style = tree_->indexStyle();
    // The first column stays first: a move from or to place 0 is undone on screen and not stored.
    if (oldPlace == 0 || newPlace == 0 || !style) return;
    style->moveColumn(oldPlace, newPlace);
    rebuildColumns();
    // Names this window as the sender, so its own observer skips the note; the columns were
    // rebuilt just above.
    NotificationCenter::defaultCenter().post(kTreeStyleChanged, this,
                                             Dictionary{{"TreeType", Value(tree_->viewStyle())}});
}

void RelativesController::rebuildColumns() {
    const auto& style = tree_->indexStyle();
    // The style may have fewer columns now, and a highlight beyond the last one would be used as
    // an index later.
    if (style && highlighted_ >= static_cast<int>(style->numberOfColumns())) highlighted_ = -1;
    // Loading and sizing the columns raises resize signals that are not the user's, so they are
    // kept out of the style.
    ignoreSizeChanges_ = true;
    reloadOutline();
    applyColumnWidths();
    ignoreSizeChanges_ = false;
}

void RelativesController::applyColumnWidths() {
    const auto& style = tree_->indexStyle();
    if (!style) return;
    const int count = static_cast<int>(style->numberOfColumns());
    const int portrait = style->portraitColumn();
    // The portrait keeps its width: it is the rows' height too.
    int fixed = 0;
    int spread = 0;
    // Adds up the style's widths in two sums, one for the portrait and one for the columns that
    // may be stretched.
    for (int c = 0; c < count; ++c) (c == portrait ? fixed : spread) += style->widthForColumn(c);
    const int available = outline_->viewport()->width() - fixed;
    // Columns are stretched but not shrunk. With a portrait of 50, three columns of 100 and a
    // viewport of 550, 500 is available for 300, a scale of 1.667; in a narrow window the scale is
    // 1.
    widthScale_ = spread > 0 && available > spread ? static_cast<double>(available) / spread : 1.0;
    // The old value is put back at the end, so a caller that has the flag raised keeps it raised.
    const bool wasIgnoring = ignoreSizeChanges_;
    ignoreSizeChanges_ = true;
    // Stays -1 when the portrait is the only column, and then no column takes the rest.
    int lastSpread = -1;
    for (int c = 0; c < count; ++c)
        if (c != portrait) lastSpread = c;
    int used = 0;
    appliedWidths_.assign(static_cast<std::size_t>(count), 0);
    for (int c = 0; c < count; ++c) {
        int width = style->widthForColumn(c);
        if (c != portrait) {
            // The last one takes what rounding left, so the columns fill
            // the width exactly.
            width = c == lastSpread && widthScale_ > 1.0 ? available - used
                                                          : static_cast<int>(std::lround(width * widthScale_));
            used += width;
        }
        outline_->setColumnWidth(c, width);
        // Remembered so that treeColumnResized can tell this width from one the user has set.
        appliedWidths_[static_cast<std::size_t>(c)] = width;
    }
    ignoreSizeChanges_ = wasIgnoring;
}

bool RelativesController::eventFilter(QObject* watched, QEvent* event) {
    // Only the columns are adjusted; the event then goes on to the base class and to the viewport.
    if (outline_ && watched == outline_->viewport() && event->type() == QEvent::Resize) applyColumnWidths();
    return GEDCOMWindowController::eventFilter(watched, event);
}

void RelativesController::treeColumnResized(int column, int width) {
    const auto& style = tree_->indexStyle();
    if (ignoreSizeChanges_ || !style || column < 0) return;
    // The width it was given here is no change; another is stored as it
    // would be in a window just wide enough.
    if (static_cast<std::size_t>(column) < appliedWidths_.size() && appliedWidths_[static_cast<std::size_t>(column)] == width)
        return;
    // The width is divided by the scale before it is stored: dragged to 180 at a scale of 1.5, a
    // column is kept as 120. The portrait was not scaled and is stored as it is.
    const double stored =
        column == style->portraitColumn() ? width : std::round(static_cast<double>(width) / widthScale_);
    // Other windows hear of it only when the style reports a change. Naming this window as sender
    // keeps it from rebuilding its columns during the drag.
    if (style->setWidth(stored, column))
        NotificationCenter::defaultCenter().post(kTreeStyleChanged, this,
                                                 Dictionary{{"TreeType", Value(tree_->viewStyle())}});
}

void RelativesController::beep() {
    // Counted as well as sounded, so that a refused command can be seen in the window's state.
    ++beeps_;
    QApplication::beep();
}

// ---- RelativesView

void RelativesController::reloadOutline() {
    // The chart is brought in line with the tree even when the outline is in front, so switching
    // back does not show old boxes.
    if (chart_) chart_->reloadFromTree();
    model_->reset();
    // Up while rows are opened again, so that collapse signals do not remove nodes from the set
    // being restored.
    restoring_ = true;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const QModelIndex index = model_->index(row, 0, parent);
            // Only open rows are entered. A node still in the set below a closed row stays there
            // but is not opened now.
            if (!expanded_.count(RelativesOutlineModel::itemOf(index))) continue;
            outline_->expand(index);
            walk(index);
        }
    };
    walk({});
    restoring_ = false;
}

void RelativesController::reloadRowsOf(const GEDCOMRecord&) {
    // Which record changed is not used: the shown rows and the chart are repainted as a whole, and
    // they read the new values then.
    outline_->viewport()->update();
    if (chart_) chart_->update();
}

// A node that can no longer be opened leaves the set, so the next reload does not try to open it.
void RelativesController::collapseIfNotExpandable(TreeItem& item) { expanded_.erase(&item); }

void RelativesController::nodeLeaving(const TreeItem& item) {
    // The set compares addresses. A freed node left in it could match a new node at the same
    // address, which would then appear open.
    expanded_.erase(&item);
    if (chart_) chart_->nodeLeaving(item);
}

// Closing also deletes the window, by the attribute set in the constructor, so nothing may use it
// once this has taken effect.
void RelativesController::closeWindow() { close(); }

void RelativesController::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
}

}  // namespace kl
