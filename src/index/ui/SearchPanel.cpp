/*
 * Runs a search over a document's records and shows the hits in a tree, grouped under names. The
 * criterion rows are read into a SearchRun; a timer on the main thread then collects its hits by
 * way of trackSearchProgress and addHits until finishSearch puts the window back to rest. run_ is
 * set from start to finish and tells startSearching whether a click means start or stop.
 * foundRecords_ and the tree mirror each other row for row, so additions, deletions and undone
 * deletions have to change both. Saving to an album and dragging take their records from those
 * rows.
 */
#include "index/ui/SearchPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/AppController.h"
#include "app/HelpTopics.h"
#include "app/ui/AlbumPopUp.h"
#include "app/ui/WindowCascade.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/EditMenu.h"
#include "app/ui/WindowFileMenu.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordIdsDrag.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/AlbumsMenu.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/SearchRun.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The alert for the records a regular expression could not be tested on:
// each named with the reason, the first few of them. When a run of them
// ended the search, the alert says so and names the patterns.
std::pair<std::string, std::string> unsearchedReport(const std::vector<UnsearchedRecord>& records,
                                                     const std::vector<std::string>* endedBy = nullptr) {
    constexpr std::size_t kNamed = 10;
    const std::size_t count = records.size();
    std::string message = "The regular expression could not be tested on " + std::to_string(count) +
                          (count == 1 ? " record." : " records.");
    std::string information = "The search went on without them; they are not among the hits.";
    if (endedBy) {
        std::string named;
        for (const auto& pattern : *endedBy) named += (named.empty() ? "\"" : ", \"") + pattern + "\"";
        message = endedBy->size() == 1 ? "The regular expression " + named + " is too costly; the search was ended."
                                       : "The regular expressions " + named + " are too costly; the search was ended.";
        information = "The search could not finish on " + std::to_string(SearchRun::kMostUnfinished) +
                      " records, so the records after them were not searched. The hits found before are "
                      "kept; these records are not among them:";
    }
    // At most ten records are named: with 13, ten lines are followed by "... and 3 more."
    for (std::size_t i = 0; i < count && i < kNamed; ++i) {
        const auto& [record, outcome] = records[i];
        information += "\n" + record->viewName() + " (" + record->grecordID() + "): " +
                       (outcome == Regex::Outcome::TooDeep ? "the pattern needs too much memory."
                                                           : "the pattern needs too much work.");
    }
    if (count > kNamed) information += "\n... and " + std::to_string(count - kNamed) + " more.";
    return {message, information};
}

// The cast is unchecked, so this is only for notifications whose object is a GEDCOMObject. A null
// object gives a null record.
const GEDCOMRecord* recordOfNode(const void* object) {
    return object ? static_cast<const GEDCOMObject*>(object)->theRecord() : nullptr;
}

// A hit's row: its name, holding the record, and what made it a hit.
QList<QStandardItem*> hitRow(const GEDCOMRecord& record, const std::string& text) {
    auto* name = new QStandardItem(qt(record.viewName()));
    // Only the address is stored, which does not keep the record alive; the shared pointer in the
    // hit's Group does, so row and pointer have to come and go together.
    name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(&record)), SearchHitsModel::kRecordRole);
    return {name, new QStandardItem(qt(text))};
}

// The order of the titles matters: readRow and changeOption use an item's position as its kind or
// comparison.
void fillCombo(QComboBox* combo, const std::vector<std::string>& titles) {
    for (const auto& title : titles) combo->addItem(QObject::tr(title.c_str()));
}

}  // namespace

// ---- one row

SearchCriterionView::SearchCriterionView(SearchView& parent, GEDCOMDocument& doc)
    : QWidget(&parent), parent_(parent), doc_(doc) {
    options_ = new QComboBox(this);
    fillCombo(options_, SearchCriteria::mainOptions());
    recordTypes_ = new QComboBox(this);
    fillCombo(recordTypes_, SearchCriteria::recordTypeTitles());
    albums_ = new QComboBox(this);
    expression_ = new QLineEdit(this);
    expression_->setFixedWidth(120);
    expression_->setPlaceholderText(tr("expression"));
    compare_ = new QComboBox(this);
    fillCombo(compare_, SearchCriteria::compareOptions());
    text_ = new QLineEdit(this);
    add_ = new QPushButton("+", this);
    remove_ = new QPushButton("-", this);
    for (QPushButton* button : {add_, remove_}) {
        button->setFixedSize(22, 22);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 6, 1);
    layout->setSpacing(6);
    for (QWidget* w : std::initializer_list<QWidget*>{options_, recordTypes_, albums_, expression_, compare_})
        layout->addWidget(w);
    layout->addWidget(text_, 1);
    layout->addStretch(0);
    layout->addWidget(add_);
    layout->addWidget(remove_);
    // The signals below do not fire for the first option, so the fields it does not use are hidden
    // by hand. The albums pop-up stays empty until changeOption or an album notification fills it.
    recordTypes_->hide();
    albums_->hide();
    expression_->hide();

    // activated reports the user's choices only, not setCurrentIndex, so both handlers may set the
    // index without calling themselves again.
    connect(options_, &QComboBox::activated, this, [this](int index) { changeOption(index); });
    connect(compare_, &QComboBox::activated, this, [this](int index) { changeCompare(index); });
    connect(add_, &QPushButton::clicked, this, [this] { parent_.addCriterion(this); });
    connect(remove_, &QPushButton::clicked, this, [this] { parent_.removeCriterion(this); });
    // Return in a field holding text starts or stops the search; in an
    // empty one it only beeps.
    for (QLineEdit* field : {text_, expression_})
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            if (field->text().isEmpty())
                parent_.beep();
            else
                emit parent_.returnInSearchField();
        });
    auto& center = NotificationCenter::defaultCenter();
    auto refill = [this](const Notification&) { updateAlbumMenu(); };
    observations_.push_back(center.addObserver(notification_names::RecordsListNameChanged, nullptr, refill));
    observations_.push_back(center.addObserver(IndexController::kUserAlbumAddedOrDeleted, nullptr, refill));
}

void SearchCriterionView::changeOption(int kind) {
    if (kind == SearchCriteria::ExpressionIdeas) {
        // The ideas item stands for the expression row itself, and shows
        // the help's sample expressions.
        kind = SearchCriteria::Expression;
        options_->setCurrentIndex(kind);
        AppController::showAnchor(std::string(HelpTopics::kSampleExpressions), "index_");
    } else if (options_->currentIndex() != kind) {
        options_->setCurrentIndex(kind);
    }
    const int state = SearchCriteria::displayStateForKind(kind);
    const bool textShown = compare_->currentIndex() != SearchCriteria::IsAnyText;
    // Each state shows one set of fields: 0 and 4 comparison and text, 1 the record type, 2 the
    // expression with comparison and text, 5 the album. A state without a case leaves the fields
    // as they stand.
    switch (state) {
    case 0:
    case 4:
        recordTypes_->hide();
        albums_->hide();
        expression_->hide();
        compare_->show();
        enableCompareOptions(state == 0);
        // textShown was read before enableCompareOptions, which in state 4 may have moved the
        // comparison to Contains; that state therefore shows the text field regardless.
        text_->setVisible(state == 4 || textShown);
        break;
    case 1:
        compare_->hide();
        text_->hide();
        expression_->hide();
        albums_->hide();
        recordTypes_->show();
        enableCompareOptions(true);
        break;
    case 2:
        recordTypes_->hide();
        albums_->hide();
        expression_->show();
        compare_->show();
        enableCompareOptions(true);
        text_->setVisible(textShown);
        break;
    case 5:
        compare_->hide();
        text_->hide();
        expression_->hide();
        recordTypes_->hide();
        albums_->show();
        updateAlbumMenu();
        enableCompareOptions(true);
        break;
    default: break;
    }
    // Has to be set before the tab loop is rebuilt, because tabFields picks its fields by
    // displayState_.
    displayState_ = state;
    parent_.setTabKeyLoop();
}

void SearchCriterionView::changeCompare(int comparison) {
    if (compare_->currentIndex() != comparison) compare_->setCurrentIndex(comparison);
    const bool show = comparison != SearchCriteria::IsAnyText;
    // isVisibleTo asks whether the field would show along with its row, which holds even while the
    // window itself is closed; isVisible would answer no then.
    if (text_->isVisibleTo(this) == show) return;
    text_->setVisible(show);
    parent_.setTabKeyLoop();
}

void SearchCriterionView::enableCompareOptions(bool all) {
    // A combo box has no call to disable one item, but its default model is a QStandardItemModel,
    // whose items can be disabled. With another kind of model all stay enabled.
    auto* model = qobject_cast<QStandardItemModel*>(compare_->model());
    for (int i = 0; i < compare_->count(); ++i)
        if (QStandardItem* item = model ? model->item(i) : nullptr)
            item->setEnabled(all || SearchCriteria::isTextSearchComparison(i));
    // A disabled item stays current if it was, so a comparison that no longer fits is replaced by
    // Contains.
    if (!all && !SearchCriteria::isTextSearchComparison(compare_->currentIndex())) changeCompare(SearchCriteria::Contains);
}

void SearchCriterionView::updateAlbumMenu() {
    // The album chosen stays chosen wherever the change put it; once it is
    // deleted the row names no album rather than the one in its place.
    const AlbumChoice chosen = AlbumPopUp::chosen(*albums_);
    // A lost choice has to last over refills. When the chosen album is deleted, choose fails and
    // the index becomes -1; at the next refill nothing is chosen, but lost is true and keeps it at
    // -1. At the first fill the pop-up is empty, lost is false, and the first item is taken.
    const bool lost = albums_->count() > 0 && albums_->currentIndex() < 0;
    albums_->clear();
    AlbumPopUp::addAlbums(*albums_, doc_.gedcomModel().recordsIndex());
    if (albums_->count() == 0) albums_->addItem(tr("(no albums available)"), 0);
    if (!AlbumPopUp::choose(*albums_, chosen)) albums_->setCurrentIndex(lost || chosen.namesAlbum() ? -1 : 0);
}

// Hidden fields are read too and keep their old contents, so whoever takes the row must go by its
// kind.
CriterionRow SearchCriterionView::readRow() const {
    CriterionRow row;
    row.kind = options_->currentIndex();
    row.comparison = compare_->currentIndex();
    row.text = text_->text().toStdString();
    row.expression = expression_->text().toStdString();
    row.recordTypeTitle = recordTypes_->currentText().toStdString();
    row.album = AlbumPopUp::chosen(*albums_);
    return row;
}

std::vector<QWidget*> SearchCriterionView::tabFields() const {
    std::vector<QWidget*> fields;
    if (displayState_ == 2) fields.push_back(expression_);
    if ((displayState_ == 0 || displayState_ == 2 || displayState_ == 4) && text_->isVisibleTo(this))
        fields.push_back(text_);
    return fields;
}

// ---- the rows

SearchView::SearchView(GEDCOMDocument& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    // The layout must exist by now, as addCriterion inserts into it. Null matches no row, so the
    // first one is appended.
    addCriterion(nullptr);
}

void SearchView::addCriterion(SearchCriterionView* after) {
    auto* row = new SearchCriterionView(*this, doc_);
    auto it = std::find(rows_.begin(), rows_.end(), after);
    // With rows A and B, adding after A gives place 1 and the order A, new, B; a null or unknown
    // row gives place 2, the end. The layout holds nothing but these rows, so the same place
    // serves it.
    const auto at = it == rows_.end() ? rows_.size() : static_cast<std::size_t>(it - rows_.begin()) + 1;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), row);
    static_cast<QVBoxLayout*>(layout())->insertWidget(static_cast<int>(at), row);
    setTabKeyLoop();
}

void SearchView::beep() {
    ++beeps_;
    QApplication::beep();
}

void SearchView::removeCriterion(SearchCriterionView* row) {
    if (rows_.size() <= 1) {
        beep();
        return;
    }
    auto it = std::find(rows_.begin(), rows_.end(), row);
    if (it == rows_.end()) return;
    rows_.erase(it);
    layout()->removeWidget(row);
    row->hide();
    // The call comes from a click on this row's own button, so deleting the row at once would
    // destroy the sender in the middle of its signal.
    row->deleteLater();
    setTabKeyLoop();
}

std::vector<CriterionRow> SearchView::readRows() const {
    std::vector<CriterionRow> out;
    for (const auto* row : rows_) out.push_back(row->readRow());
    return out;
}

// Has to be called whenever a row comes or goes or a field shows or hides. Neighbours are linked
// in pairs from the top row down: fields a, b, c give a to b and b to c.
void SearchView::setTabKeyLoop() {
    std::vector<QWidget*> chain;
    for (const auto* row : rows_)
        for (QWidget* field : row->tabFields()) chain.push_back(field);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    if (chain.empty()) return;
    // Focus inside the rows but on nothing in the chain, such as a field just hidden or a pop-up
    // just used, moves to the first field. Focus elsewhere in the window is left alone, and with
    // no field in any row the method has already returned.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && std::find(chain.begin(), chain.end(), focused) == chain.end())
        chain.front()->setFocus(Qt::TabFocusReason);
}

// ---- the hits

QStringList SearchHitsModel::mimeTypes() const { return {kRecordIdsMimeType}; }

Qt::ItemFlags SearchHitsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
    return index.isValid() && index.parent().isValid() ? f | Qt::ItemIsDragEnabled : f & ~Qt::ItemIsDragEnabled;
}

QMimeData* SearchHitsModel::mimeData(const QModelIndexList& indexes) const {
    RecordIdsDrag drag{documentKeyFor(document_), {}};
    for (const QModelIndex& index : indexes) {
        // A selected row brings an index for both columns; only the name in column 0 holds the
        // record, so the other is passed over.
        if (index.column() != 0 || !index.parent().isValid()) continue;
        const auto* record = reinterpret_cast<const GEDCOMRecord*>(index.data(kRecordRole).value<quintptr>());
        if (record) drag.ids.push_back(record->grecordID());
    }
    // Groups alone carry nothing.
    if (drag.ids.empty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(kRecordIdsMimeType, QByteArray::fromStdString(encodeRecordIdsDrag(drag)));
    return data;
}

// The search window as one of the document's windows.
class SearchPanel::Controller : public DocumentWindowController {
public:
    explicit Controller(SearchPanel& panel) : panel_(panel) {}
    void showWindow() override { panel_.showSearch(); }
    void close() override { panel_.close(); }
    const void* window() const override { return static_cast<const QWidget*>(&panel_); }
    std::string windowType() const override { return "SearchPanel"; }
    bool answersSelectedRecord() const override { return true; }
    RecordPtr selectedRecord() override { return panel_.selectedRecord(); }
    std::vector<RecordPtr> selectedRecords() override { return panel_.selectedRecords().value_or(Records{}); }
    Array listedRecords(bool forScript) override {
        Array items;
        for (const auto& record : panel_.listedRecords(forScript)) items.emplace_back(std::static_pointer_cast<Object>(record));
        return items;
    }

private:
    SearchPanel& panel_;
};

SearchPanel::SearchPanel(GEDCOMDocument& doc, IndexController& index, DocumentWindows& windows, QWidget* parent)
    : GEDCOMWindowController(parent), doc_(doc), index_(index), windows_(windows) {
    setWindowFlag(Qt::Window);
    setObjectName("SearchPanel");
    controller_ = std::make_shared<Controller>(*this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    searchOptions_ = new SearchView(doc_, central);
    layout->addWidget(searchOptions_);

    auto* bar = new QHBoxLayout;
    searchButton_ = new QPushButton(tr("Search"), central);
    searchButton_->setDefault(true);
    statusWheel_ = new QProgressBar(central);
    statusWheel_->setRange(0, 1);
    statusWheel_->setTextVisible(false);
    statusWheel_->setFixedWidth(80);
    statusWheel_->hide();  // shown, spinning, while a search runs
    noResults_ = new QLabel(central);
    noResults_->hide();
    albumMenu_ = new QComboBox(central);
    // The title item and the separator answer tag 0, which the handler takes as no choice.
    // reloadAlbumMenu keeps the first kSaveMenuFixedItems entries, so that number has to match the
    // ones added here.
    albumMenu_->addItem(tr("Save Hits to Album"), 0);
    albumMenu_->addItem(tr("New Album"), AlbumsMenu::kNewAlbumTag);
    albumMenu_->insertSeparator(2);
    helpButton_ = new QPushButton(QStringLiteral("?"), central);
    helpButton_->setObjectName("searchHelpButton");
    helpButton_->setAutoDefault(false);
    connect(helpButton_, &QPushButton::clicked, this,
            [] { AppController::showAnchor(std::string(HelpTopics::kSearching), "index_"); });
    bar->addWidget(helpButton_);
    bar->addWidget(searchButton_);
    bar->addWidget(statusWheel_);
    bar->addWidget(noResults_);
    bar->addStretch(1);
    bar->addWidget(albumMenu_);
    layout->addLayout(bar);

    results_ = new QTreeView(central);
    hits_ = new SearchHitsModel(static_cast<const ModelDocument*>(&doc_), this);
    hits_->setHorizontalHeaderLabels({tr("Record"), tr("Found Text")});
    results_->setModel(hits_);
    results_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setDragEnabled(true);
    results_->setDragDropMode(QAbstractItemView::DragOnly);
    results_->header()->resizeSection(0, 260);
    layout->addWidget(results_, 1);
    setCentralWidget(central);
    resize(720, 520);
    // Where the user last left the search window, whichever database.
    WindowCascade& frames = WindowCascade::shared();
    frames.setFrameUsingName(this, "SearchPanel");
    frames.setFrameAutosaveName(this, "SearchPanel");

    timer_ = new QTimer(this);
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &SearchPanel::trackSearchProgress);
    connect(searchButton_, &QPushButton::clicked, this, &SearchPanel::startSearching);
    connect(searchOptions_, &SearchView::returnInSearchField, this, &SearchPanel::startSearching);
    connect(results_, &QAbstractItemView::activated, this, &SearchPanel::openHit);
    connect(results_, &QAbstractItemView::doubleClicked, this, &SearchPanel::openHit);
    connect(albumMenu_, &QComboBox::activated, this, [this](int item) {
        const int tag = albumMenu_->itemData(item).toInt();
        albumMenu_->setCurrentIndex(0);
        if (tag != 0) saveToAlbum(tag, true);
    });
    reloadAlbumMenu();
    QMenu* file = menuBar()->addMenu(tr("&File"));
    WindowFileMenu::addSaveItems(*file, *this, doc_);
    WindowFileMenu::addCloseAndQuit(*file, *this);
    EditMenu::addEditMenu(*this, doc_.undo());
    QMenu* send = menuBar()->addMenu(tr("&Albums"))->addMenu(tr("Send Selected to Album"));
    // Built afresh at each opening, so this menu needs no notifications to stay current, unlike
    // albumMenu_.
    connect(send, &QMenu::aboutToShow, this, [this, send] {
        send->clear();
        send->addAction(tr("New Album"))->setData(AlbumsMenu::kNewAlbumTag);
        send->addSeparator();
        for (const auto& item : AlbumsMenu::loadAlbumsMenu({}, 0, doc_.gedcomModel().recordsIndex()))
            send->addAction(qt(item.title))->setData(item.tag);
    });
    connect(send, &QMenu::triggered, this, [this](QAction* item) {
        if (const int tag = item->data().toInt(); tag != 0) saveToAlbum(tag, false);
    });
    addApplicationMenus();

    auto& center = NotificationCenter::defaultCenter();
    const void* document = static_cast<const ModelDocument*>(&doc_);
    observations_.push_back(center.addObserver(notification_names::RecordsListNameChanged, document,
                                               [this](const Notification&) { reloadAlbumMenu(); }));
    observations_.push_back(center.addObserver(IndexController::kUserAlbumAddedOrDeleted, document,
                                               [this](const Notification&) { reloadAlbumMenu(); }));
    observations_.push_back(center.addObserver(notification_names::GEDCOMRecordDeleted, &doc_.gedcomModel(),
                                               [this](const Notification& n) { recordDeleted(n); }));
    observations_.push_back(center.addObserver(notification_names::NewRecordCreated, &doc_.gedcomModel(),
                                               [this](const Notification& n) { recordCreated(n); }));
    // Every save posts this, Save As among them, which renames the document.
    observations_.push_back(center.addObserver(notification_names::DocumentChangeCountChanged,
                                               static_cast<const void*>(&doc_),
                                               [this](const Notification&) { retitle(); }));
    // These notifications name the edited node as their object, so the panel cannot register for
    // its document alone. It listens to all of them and compares the model of the node's record
    // with its own.
    auto edits = [this](const Notification& n) {
        const GEDCOMRecord* record = recordOfNode(n.object);
        if (record && record->model() == static_cast<const RecordStore*>(&doc_.gedcomModel())) refreshFoundTexts();
    };
    observations_.push_back(center.addObserver(notification_names::RecordStructuresChanged, nullptr, edits));
    observations_.push_back(center.addObserver(notification_names::RecordStructureContentsChanged, nullptr, edits));
}

SearchPanel::~SearchPanel() {
    // The observers go first, so that no notification reaches a panel that is half taken apart.
    observations_.clear();
    run_.reset();
    windows_.removeWindowController(controller_.get());
}

void SearchPanel::showSearch() {
    const auto& windows = windows_.windowControllers();
    // closeEvent takes the controller off the list, so it is put back when the window reopens, and
    // only then: showing an open window again must not list it twice.
    if (std::find(windows.begin(), windows.end(), controller_) == windows.end()) windows_.addWindowController(controller_);
    retitle();
    show();
    raise();
    activateWindow();
    searchOptions_->setTabKeyLoop();
}

void SearchPanel::retitle() {
    if (const auto& file = doc_.myFileName())
        setWindowTitle(tr("%1 Search").arg(qt(file->stem().string())));
    else
        setWindowTitle(tr("Search"));
}

void SearchPanel::closeEvent(QCloseEvent* event) {
    // The controller and its hits stay for the next search command.
    windows_.removeWindowController(controller_.get());
    GEDCOMWindowController::closeEvent(event);
}

void SearchPanel::beep() {
    ++beeps_;
    QApplication::beep();
}

void SearchPanel::alert(const std::string& message, const std::string& information) {
    beep();
    AppAlerts::criticalAlert(message, information, this);
}

bool SearchPanel::isSearching() const { return run_ && timer_->isActive(); }

// One button, three cases. A running search is told to stop and stays on screen until the timer
// finishes it; one that has ended but is still held in run_ is left to the next tick; with no run_
// a new search begins.
void SearchPanel::startSearching() {
    if (run_ && run_->running()) {
        run_->stop();
        return;
    }
    if (run_) return;  // stopped; the timer is ending it on screen
    auto criteria = SearchCriteria::readCriteria(searchOptions_->readRows(), doc_.gedcomModel().recordsIndex());
    // This refusal and the next come before anything is cleared, so a faulty criterion leaves the
    // earlier hits in place.
    if (!criteria) {
        alert("Required search text is empty.", "At least one search criterion needs some text to make sense.");
        return;
    }
    if (auto failure = criteria->validate()) {
        alert(failure->message, failure->information);
        return;
    }
    noResults_->hide();
    // The groups point at items that hits_ owns, so they go before removeRows deletes those. The
    // remembered deletions go too, since their places count within the old groups.
    foundRecords_.clear();
    deletedHits_.clear();
    hits_->removeRows(0, hits_->rowCount());
    searchHits_ = lastHits_ = 0;
    // The records have to be worked out before the next line, which moves the criteria away.
    auto records = criteria->recordsToSearch(doc_.gedcomModel().recordsIndex());
    run_ = std::make_unique<SearchRun>(std::move(*criteria), std::move(records), &doc_.gedcomModel());
    searchButton_->setText(tr("Stop Searching"));
    statusWheel_->setRange(0, 0);
    statusWheel_->show();
    timer_->start();
}

void SearchPanel::trackSearchProgress() {
    if (!run_) {
        timer_->stop();
        return;
    }
    if (!run_->running()) {
        finishSearch();
        return;
    }
    if (run_->hitCount() != lastHits_) {
        // The count is noted before the hits are taken. A hit that comes in between is taken with
        // these, and the next tick merely finds a changed count with little or nothing to add.
        lastHits_ = run_->hitCount();
        addHits();
        expandGroups();
    }
}

void SearchPanel::finishSearch() {
    // The worker has seen its last record, or stops before the next one;
    // what it found up to then all stays.
    run_->stop();
    // Waiting comes before the last takeHits, else a hit the worker was still adding could be left
    // behind. Everything wanted from run_ is fetched before its reset, which frees startSearching
    // for a new search.
    run_->wait();
    addHits();
    const auto unsearched = run_->takeUnsearched();
    const std::optional<std::vector<std::string>> endedBy =
        run_->endedTooCostly() ? std::optional(run_->criteria().regexPatterns()) : std::nullopt;
    run_.reset();
    timer_->stop();
    statusWheel_->setRange(0, 1);
    statusWheel_->hide();
    searchButton_->setText(tr("Search"));
    expandGroups();
    lastHits_ = searchHits_;
    showMatchCount();
    noResults_->show();
    if (!unsearched.empty()) {
        const auto [message, information] = unsearchedReport(unsearched, endedBy ? &*endedBy : nullptr);
        AppAlerts::infoAlert(message, information, this);
    }
}

void SearchPanel::showMatchCount() {
    // Groups stay after their last hit is deleted, so this then reads 0 Matches; No Results is for
    // a search that opened no group.
    noResults_->setText(foundRecords_.empty() ? tr("No Results") : tr("%1 Matches").arg(searchHits_));
}

bool SearchPanel::isCurrent(const GEDCOMRecord& record) const { return doc_.gedcomModel().holdsRecord(record); }

void SearchPanel::addHits() {
    for (auto& hit : run_->takeHits()) {
        // Deleted after the worker read it: its deletion has been told
        // already, so it is left out here.
        if (!isCurrent(*hit.record)) continue;
        // The first hit kept opens a group even if it is not marked to, so back() below has one to
        // return.
        if (hit.opensGroup || foundRecords_.empty()) {
            auto* group = new QStandardItem(qt(hit.groupName));
            group->setBackground(palette().highlight().color().lighter(170));
            hits_->appendRow({group, new QStandardItem()});
            foundRecords_.push_back(Group{hit.groupName, {}, group});
        }
        Group& group = foundRecords_.back();
        // Written here, on the main thread, which alone reads it.
        hit.record->setFoundText(hit.text);
        // The row is made before the record is moved into the group. Its child number equals its
        // place in group.records, which recordDeleted and refreshFoundTexts count on.
        group.item->appendRow(hitRow(*hit.record, hit.text));
        group.records.push_back(std::move(hit.record));
        ++searchHits_;
    }
}

// Walks back from the newest group and stops at the first one open. With A closed by the user, B
// open and C new, C is opened, B ends the walk, and A stays closed.
void SearchPanel::expandGroups() {
    for (auto it = foundRecords_.rbegin(); it != foundRecords_.rend(); ++it) {
        const QModelIndex index = hits_->indexFromItem(it->item);
        if (results_->isExpanded(index)) break;
        results_->expand(index);
    }
}

// The address in the row is only compared, not followed, and the shared pointer found with it is
// what gets returned. Either column will do, as the address is fetched from column 0. Groups have
// no parent and give null.
SearchPanel::Record SearchPanel::recordOf(const QModelIndex& index) const {
    if (!index.isValid() || !index.parent().isValid()) return nullptr;
    const auto* raw = reinterpret_cast<const GEDCOMRecord*>(
        hits_->index(index.row(), 0, index.parent()).data(SearchHitsModel::kRecordRole).value<quintptr>());
    for (const auto& group : foundRecords_)
        for (const auto& record : group.records)
            if (record.get() == raw) return record;
    return nullptr;
}

void SearchPanel::openHit(const QModelIndex& index) {
    Record record = recordOf(index);
    if (!record || !isCurrent(*record)) return;
    // Opened once the tree has finished handling the click. The captured pointer keeps the record
    // alive until then, but it may have been deleted from the database meanwhile, hence the second
    // test.
    QTimer::singleShot(0, this, [this, record] {
        if (isCurrent(*record)) windows_.openRecordBrowser(record);
    });
}

SearchPanel::Record SearchPanel::selectedRecord() {
    const auto records = selectedRecords();
    return records && !records->empty() ? records->front() : nullptr;
}

std::optional<SearchPanel::Records> SearchPanel::selectedRecords() {
    QModelIndexList rows = results_->selectionModel()->selectedRows();
    // nullopt means no row is selected; a selection of groups alone gives an empty list instead.
    if (rows.isEmpty()) return std::nullopt;
    // Sorted by height on screen, as the selection model promises no order.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return results_->visualRect(a).top() < results_->visualRect(b).top();
    });
    Records out;
    for (const QModelIndex& row : rows)
        if (auto record = recordOf(row)) out.push_back(record);
    return out;
}

SearchPanel::Records SearchPanel::listedRecords(bool) {
    Records out;
    for (const auto& group : foundRecords_) out.insert(out.end(), group.records.begin(), group.records.end());
    return out;
}

void SearchPanel::saveToAlbum(int tag, bool allHits) {
    if (foundRecords_.empty()) {
        alert("No search hits available for saving to an album.", "");
        return;
    }
    Records records = allHits ? listedRecords(false) : selectedRecords().value_or(Records{});
    // Records no longer in the database are dropped first, and an empty rest ends the method
    // before an undo group is opened.
    std::erase_if(records, [this](const Record& record) { return !isCurrent(*record); });
    if (records.empty()) {
        alert("No search hits selected for saving to an album.", "");
        return;
    }
    UndoManager& undo = doc_.undo();
    // All additions form one undo step, together with whatever albumForItemTag registers. Without
    // an album nothing is added, but the group is closed all the same, as begin and end must pair.
    undo.beginUndoGrouping();
    if (auto album = index_.albumForItemTag(tag))
        for (const auto& record : records) album->addRecordToAlbum(record);
    undo.setActionName("Move Records to an Album");
    undo.endUndoGrouping();
}

void SearchPanel::recordDeleted(const Notification& note) {
    const Value* value = note.userInfo.get(user_info_keys::TheRecord);
    const auto record = value ? value->objectAs<GEDCOMRecord>() : nullptr;
    if (!record) return;
    for (std::size_t g = 0; g < foundRecords_.size(); ++g) {
        Group& group = foundRecords_[g];
        auto it = std::find(group.records.begin(), group.records.end(), record);
        if (it == group.records.end()) continue;
        const auto row = static_cast<std::size_t>(it - group.records.begin());
        group.item->removeRow(static_cast<int>(row));
        group.records.erase(it);
        // The place is remembered for an undo. An emptied group is kept, because removing it would
        // shift the group numbers held here.
        deletedHits_.push_back({record, g, row});
        --searchHits_;
        showMatchCount();
        return;
    }
}

void SearchPanel::recordCreated(const Notification& note) {
    const Value* value = note.userInfo.get(user_info_keys::NewRecord);
    const auto record = value ? value->objectAs<GEDCOMRecord>() : nullptr;
    if (!record) return;
    // Undone deletes come back in the reverse order of the deletes, so the
    // rows they left are free again when each returns.
    auto it = std::find_if(deletedHits_.rbegin(), deletedHits_.rend(),
                           [&record](const DeletedHit& hit) { return hit.record == record; });
    // A record not among the deleted hits is not tested against the criteria, so the tree stays as
    // it is.
    if (it == deletedHits_.rend()) return;
    const DeletedHit hit = *it;
    // erase needs a forward iterator, and base() of a reverse one points a step past its element;
    // stepping on first makes it the element itself.
    deletedHits_.erase(std::next(it).base());
    if (hit.group >= foundRecords_.size()) return;
    Group& group = foundRecords_[hit.group];
    // From a, b, c, deleting b and then c notes row 1 for both. Undoing brings c back to row 1,
    // then b to row 1, which restores a, b, c. The minimum guards against a place beyond the end
    // when records return in another order.
    const std::size_t row = std::min(hit.row, group.records.size());
    // The found text was left on the record by addHits, so the second column can be filled again
    // without a search.
    group.item->insertRow(static_cast<int>(row), hitRow(*record, record->foundText()));
    group.records.insert(group.records.begin() + static_cast<std::ptrdiff_t>(row), record);
    ++searchHits_;
    showMatchCount();
}

// The names of all hits are set anew, whichever record was edited; the found text column keeps
// what the search put there.
void SearchPanel::refreshFoundTexts() {
    for (const auto& group : foundRecords_)
        for (std::size_t i = 0; i < group.records.size(); ++i)
            if (QStandardItem* name = group.item->child(static_cast<int>(i), 0))
                name->setText(qt(group.records[i]->viewName()));
}

void SearchPanel::reloadAlbumMenu() {
    std::vector<AlbumMenuItem> items;
    for (int i = 0; i < albumMenu_->count(); ++i)
        items.push_back({albumMenu_->itemText(i).toStdString(), albumMenu_->itemData(i).toInt()});
    items = AlbumsMenu::loadAlbumsMenu(std::move(items), kSaveMenuFixedItems, doc_.gedcomModel().recordsIndex());
    while (albumMenu_->count() > kSaveMenuFixedItems) albumMenu_->removeItem(albumMenu_->count() - 1);
    // Starts behind the fixed items, which are still in the pop-up; adding from 0 would double
    // them.
    for (std::size_t i = kSaveMenuFixedItems; i < items.size(); ++i)
        albumMenu_->addItem(qt(items[i].title), items[i].tag);
}

}  // namespace kl
