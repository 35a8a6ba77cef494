#include "index/ui/SelectRecordController.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/AppDrawing.h"
#include "app/ui/HelpTag.h"
#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/RecordsListForPanel.h"
#include "document/TextOrder.h"
#include "foundation/FormatText.h"
#include "index/FindCompletion.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/TableScrolling.h"
#include "model/EVENTRecord.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

enum Choice { Chosen = 1, NoRecord = 2, RecordAction = 3 };

QString optionText(const Dictionary& options, const char* key) {
    const Value* value = options.get(key);
    return value ? QString::fromStdString(value->toString()) : QString();
}

constexpr int kIndexFontRow = 1;  // "Index Window Font"

// The lists that are no record type take the pickers' own styles.
bool isPseudoType(const std::string& type) {
    for (const char* pseudo : {"@EVT", "@DET", "@OPT", "@_REF", "@EXT"})
        if (type == pseudo) return true;
    return false;
}

// Keys that start typing a name rather than move in the list.
bool typesIntoFind(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar c = text.back();
    return c == ' ' || c.isLetterOrNumber() || c.isPunct();
}

}  // namespace

SelectRecordController::SelectRecordController(QWidget* parent, IndexStyleLibrary* styles)
    : KLSheet("SelectRecord", parent), styles_(styles) {
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    find_ = new IndexFindField(this);
    find_->setObjectName("typeToSelect");
    find_->setPlaceholderText(tr("Type to find a record"));
    find_->setFinder([this](IndexFindField& field, const std::string& text, bool ended) {
        findString(field, text, ended);
    });
    table_ = new QTableView(this);
    rows_ = new RecordsTableModel(this);
    table_->setModel(rows_);
    setUpRecordsTable(*table_, QAbstractItemView::SingleSelection);
    QHeaderView* header = table_->horizontalHeader();
    table_->installEventFilter(this);
    find_->installEventFilter(this);
    pedigree_ = new QComboBox(this);
    for (const char* item : {"birth", "adopted", "foster", "sealing"}) pedigree_->addItem(tr(item));
    reverseLink_ = new QCheckBox(tr("Add reverse link"), this);
    help_ = new QPushButton(this);
    help_->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    help_->setToolTip(tr("Help"));
    newRecord_ = new QPushButton(this);
    newRecord_->setAutoDefault(false);
    recordAction_ = new QPushButton(this);
    recordAction_->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    choose_ = new QPushButton(tr("Select"), this);
    choose_->setDefault(true);
    connect(choose_, &QPushButton::clicked, this, [this] { finish(Chosen); });
    connect(newRecord_, &QPushButton::clicked, this, [this] { finish(NoRecord); });
    connect(recordAction_, &QPushButton::clicked, this, [this] { finish(RecordAction); });
    connect(help_, &QPushButton::clicked, this, &KLSheet::contextHelpTopic);
    connect(cancel, &QPushButton::clicked, this, &KLSheet::cancelClick);
    // A double click chooses; nothing is edited in the picker.
    connect(table_, &QAbstractItemView::doubleClicked, this, [this] { finish(Chosen); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!findSelecting_) pickedByHand_ = true;
        updateButtons();
    });
    connect(header, &QHeaderView::sectionClicked, this, &SelectRecordController::headerClicked);
    // The header is still dragging when it reports the move; putting a
    // column back waits until the drag is over.
    connect(header, &QHeaderView::sectionMoved, this,
            [this](int, int oldPlace, int newPlace) { columnMoved(oldPlace, newPlace); }, Qt::QueuedConnection);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { columnResized(section, newSize); });

    auto* extras = new QHBoxLayout;
    extras->addWidget(reverseLink_);
    extras->addStretch();
    // The record-action button stands 4 points right of the new-record
    // button, or in its place when that is hidden; the pedigree pop-up is
    // centred in the room left before Cancel.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    pair->addWidget(newRecord_);
    pair->addWidget(recordAction_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(help_);
    buttons->addLayout(pair);
    buttons->addStretch(1);
    buttons->addWidget(pedigree_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(choose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(find_);
    layout->addWidget(table_);
    layout->addLayout(extras);
    layout->addLayout(buttons);
    setTabOrder(find_, table_);
    setTabOrder(table_, find_);
    resize(560, 380);
}

SelectRecordController::~SelectRecordController() {
    observations_.clear();
}

double SelectRecordController::lineHeight() const {
    const QFontMetricsF metrics(table_->font());
    return std::ceil((metrics.ascent() + metrics.descent()) * 1.2);
}

void SelectRecordController::beep() {
    ++beeps_;
    QApplication::beep();
}

void SelectRecordController::selectRecordFrom(const std::shared_ptr<RecordsListForPanel>& list,
                                              const Dictionary& options, QWidget* window, Answer answer,
                                              bool unasked) {
    if (!list) return;
    observations_.clear();
    list_ = list;
    options_ = options;
    answer_ = std::move(answer);
    mustSelect_ = optionText(options, "mustSelect") == "YES";
    actionMakesRecord_ = optionText(options, "recordactionnew") == "YES";
    const QString message = optionText(options, "message");
    message_->setText(message.isEmpty() ? tr("Select a record for viewing") : message);
    // The index window's records font, as every records table takes it.
    if (const LibraryFolder* library = AppController::sharedLibrary()) {
        table_->setFont(AppDrawing::screenFont(library->systemFont(kIndexFontRow)));
        table_->horizontalHeader()->setFont(AppDrawing::screenFont(library->headerFont(kIndexFontRow)));
    }
    // The picker's columns change its own copy of a record type's style,
    // never the index window's; the pickers of the other lists share theirs.
    const std::string& type = list_->recordType();
    if (isPseudoType(type))
        style_ = styles_ ? styles_->panelStyleForType(type) : IndexStyle::defaultStyleForType(type);
    else
        style_ = styles_ ? styles_->indexStyleForType(type, nullptr)->makeCopy() : IndexStyle::defaultStyleForType(type);
    list_->setIndexStyle(style_);
    buildTable();

    const QString newTitle = optionText(options, "newrecord");
    newRecord_->setText(newTitle);
    newRecord_->setToolTip(optionText(options, "newrecordhelp"));
    newRecord_->setVisible(!newTitle.isEmpty());
    const QString actionTitle = optionText(options, "recordaction");
    recordAction_->setText(actionTitle);
    recordAction_->setToolTip(optionText(options, "recordactionhelp"));
    recordAction_->setVisible(!actionTitle.isEmpty());
    const Value* pedigree = options.get("pedigree");
    pedigree_->setVisible(pedigree != nullptr);
    if (pedigree) pedigree_->setCurrentIndex(int(pedigree->toInteger(0)));
    reverseLink_->setVisible(options.contains("assolink"));
    reverseLink_->setChecked(false);
    const Value* helpTag = options.get("helpTag");
    help_->setVisible(helpTag != nullptr);
    help_tag::set(*help_, helpTag ? std::optional(int(helpTag->toInteger(0))) : std::nullopt);
    find_->setupField();
    find_->clear();

    // An unsorted list is sorted by its first text column while that is
    // quick enough to wait for.
    if (list_->howSorted().empty() && list_->canSort() && list_->count() < kSortOnShowLimit &&
        style_->numberOfColumns() > 0) {
        const int first = style_->portraitColumn() == 0 ? 1 : 0;
        if (first < static_cast<int>(style_->numberOfColumns())) {
            list_->sortColumn(first);
            sortColumn_ = first;
            indicator_ = TableSetupPlan::hiliteSorting(list_->sortOrder());
            rows_->reload();
            applySortIndicator();
        }
    }
    observe();

    findSelecting_ = true;
    table_->clearSelection();
    findSelecting_ = false;
    pickedByHand_ = false;
    const Value* typed = options.get("typeSelect");
    const bool typeSelect = typed && !typed->toString().empty();
    if (!typeSelect) {
        // The record attached last, when the list holds that very record
        // (before anything was attached the document's value is a text).
        int row = list_->count() > 0 ? 0 : -1;
        if (const Value* last = options.get("lastAttached"))
            if (auto record = last->objectAs<GEDCOMRecord>()) {
                const auto& order = list_->order();
                if (auto it = std::find(order.begin(), order.end(), record); it != order.end())
                    row = int(it - order.begin());
            }
        while (row >= 0 && row < int(list_->count()) && notPreselected(list_->recordWithIndex(row))) ++row;
        if (row >= 0 && row < int(list_->count())) selectRow(row, false);
    }
    updateButtons();
    const Action ended = [this](KLSheet&, const Value& code) {
        const int choice = static_cast<int>(code.toInteger(0));
        const auto list = std::move(list_);
        list_.reset();
        observations_.clear();
        // A cancelled picker lets its answer go: what the answer holds
        // (a script's wait for the pick) learns that nothing was picked.
        if (choice == CancelCode || !answer_) {
            answer_ = nullptr;
            return;
        }
        // The record action that makes a record answers none, as the
        // new-record button does.
        const bool makes = choice == NoRecord || (choice == RecordAction && actionMakesRecord_);
        const auto record = makes ? nullptr : selectedRecord(list);
        Dictionary info = options_;
        const std::string typed = find_->userStringValue();
        if (choice == RecordAction) info.set("RecordActionClick", "YES");
        if (makes) info.set("RecordType", Value(list->recordType()));
        if (choice != Chosen && !typed.empty()) info.set("FindText", Value(typed));
        if (choice != NoRecord && options_.contains("assolink"))
            info.set("assolink", Value(reverseLink_->isChecked() ? "YES" : "NO"));
        if (options_.contains("pedigree")) info.set("pedigree", Value(std::max(0, pedigree_->currentIndex())));
        answer_(record, info);
    };
    if (unasked)
        startSheetUnasked(window, ended);
    else
        startSheet(window, ended);
    if (typeSelect) {
        find_->setFocus();
        const std::string text = prefilledFindText(typed->toString());
        find_->setText(QString::fromStdString(text));
        findString(*find_, text, false);
        // The nearest row is no answer to a text given in advance: with no
        // row starting with it, nothing is chosen, and Return cannot take a
        // stranger.
        if (!startsWithFindText(text) || notPreselected(selectedRecord())) {
            findSelecting_ = true;
            table_->clearSelection();
            findSelecting_ = false;
            updateButtons();
        }
    } else {
        table_->setFocus();
    }
}

void SelectRecordController::buildTable() {
    building_ = true;
    plan_ = TableSetupPlan::setupTable(*style_, -1, SortState{list_->howSorted(), list_->sortOrder()},
                                       TableSetupPlan::Kind::Table, lineHeight());
    rows_->setList(list_, plan_, list_->model());
    restoreSectionOrder();
    QHeaderView* header = table_->horizontalHeader();
    header->setMinimumSectionSize(std::max(1, static_cast<int>(std::lround(lineHeight()))));
    for (std::size_t i = 0; i < plan_.columns.size(); ++i)
        header->resizeSection(static_cast<int>(i), static_cast<int>(std::lround(plan_.columns[i].width)));
    table_->verticalHeader()->setDefaultSectionSize(
        std::max(1, static_cast<int>(std::lround(plan_.rowHeight(lineHeight())))));
    sortColumn_ = plan_.highlightedColumn;
    indicator_ = plan_.indicator;
    applySortIndicator();
    building_ = false;
}

void SelectRecordController::applySortIndicator() {
    const int section = indicator_ == SortIndicator::None ? -1 : rows_->sectionOfStyleColumn(sortColumn_);
    table_->horizontalHeader()->setSortIndicator(
        section, indicator_ == SortIndicator::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void SelectRecordController::observe() {
    observations_.clear();
    auto& center = NotificationCenter::defaultCenter();
    const void* shown = static_cast<const RecordsList*>(list_.get());
    observations_.push_back(center.addObserver(notification_names::ListOrderOrTextChanged, shown,
                                               [this](const Notification&) { rows_->reload(); }));
    observations_.push_back(center.addObserver(notification_names::ColumnOrderChanged, nullptr,
                                               [this](const Notification& note) { columnOrderChanged(note); }));
    ignoreMove_ = false;
}

void SelectRecordController::columnOrderChanged(const Notification& note) {
    if (!list_ || !note.object || note.object == static_cast<const RecordsList*>(list_.get())) return;
    const auto* sorted = static_cast<const RecordsList*>(note.object);
    // Lists over the same records have equal ID dictionaries (a picker's
    // copy of a document list); a list that keeps none matches nothing.
    if (sorted->model() != list_->model() || list_->idDict().empty() || sorted->count() != list_->count() ||
        sorted->idDict() != list_->idDict())
        return;
    if (IndexStyle::thisSort(sorted->howSorted(), list_->howSorted()) && sorted->sortOrder() == list_->sortOrder())
        return;
    // Taking the key without the rows would leave the list claiming an
    // order it does not have, and the find field searches by that claim.
    const auto chosen = selectedRecord();
    list_->setOrder(sorted->order());
    list_->setHowSorted(sorted->howSorted(), sorted->sortOrder());
    const auto mark = TableSetupPlan::rehilteSortColumn(*style_, SortState{list_->howSorted(), list_->sortOrder()});
    sortColumn_ = mark ? mark->first : -1;
    indicator_ = mark ? mark->second : SortIndicator::None;
    rows_->reload();
    applySortIndicator();
    if (chosen) {
        const auto& order = list_->order();
        if (auto it = std::find(order.begin(), order.end(), chosen); it != order.end())
            selectRow(int(it - order.begin()), false);
    }
}

bool SelectRecordController::notPreselected(const std::shared_ptr<GEDCOMRecord>& record) const {
    const Value* avoided = options_.get("notPreselected");
    const Array* records = avoided ? avoided->array() : nullptr;
    if (!record || !records) return false;
    return std::any_of(records->begin(), records->end(),
                       [&](const Value& each) { return each.objectAs<GEDCOMRecord>() == record; });
}

void SelectRecordController::selectRow(int row, bool centre) {
    if (row < 0 || row >= rows_->rowCount()) return;
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    findSelecting_ = true;
    if (selected.size() != 1 || selected.front().row() != row) table_->selectRow(row);
    findSelecting_ = false;
    QScrollBar* bar = table_->verticalScrollBar();
    const int before = bar->value();
    table_->scrollTo(rows_->index(row, 0));
    if (!centre || bar->value() == before) return;
    // Brought into view from elsewhere: the row goes to the middle.
    const int middle = table_->rowAt(table_->viewport()->height() / 2);
    if (middle < 0) return;
    table_->scrollTo(rows_->index(static_cast<int>(FindCompletion::centerTarget(row, middle, rows_->rowCount())), 0));
}

std::shared_ptr<GEDCOMRecord> SelectRecordController::selectedRecord() const { return selectedRecord(list_); }

std::shared_ptr<GEDCOMRecord> SelectRecordController::selectedRecord(
    const std::shared_ptr<RecordsListForPanel>& list) const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty() || !list) return nullptr;
    return list->recordWithIndex(rows.front().row());
}

void SelectRecordController::cancelIfInSelection(const GEDCOMRecord* record) {
    if (!list_ || !record) return;
    const auto& order = list_->order();
    if (std::any_of(order.begin(), order.end(), [record](const auto& listed) { return listed.get() == record; }))
        cancelClick();
}

void SelectRecordController::updateButtons() {
    const bool selected = !table_->selectionModel()->selectedRows().isEmpty();
    choose_->setEnabled(selected || !mustSelect_);
    recordAction_->setEnabled(selected || actionMakesRecord_);
}

// ---- sorting and columns

void SelectRecordController::headerClicked(int section) {
    const int column = rows_->styleColumnAt(section);
    const bool image = column >= 0 && column == style_->portraitColumn();
    if (!list_ || !list_->canSort() || image || column < 0 ||
        column >= static_cast<int>(style_->numberOfColumns())) {
        beep();
        applySortIndicator();
        return;
    }
    // The chosen record stays chosen in the new order.
    const auto chosen = selectedRecord();
    list_->sortColumn(column);
    sortColumn_ = column;
    indicator_ = TableSetupPlan::hiliteSorting(list_->sortOrder());
    rows_->reload();
    applySortIndicator();
    if (chosen) {
        const auto& order = list_->order();
        if (auto it = std::find(order.begin(), order.end(), chosen); it != order.end())
            selectRow(int(it - order.begin()), false);
    }
}

bool SelectRecordController::sectionsInTableOrder() const {
    const QHeaderView* header = table_->horizontalHeader();
    for (int place = 0; place < header->count(); ++place)
        if (header->logicalIndex(place) != place) return false;
    return true;
}

void SelectRecordController::restoreSectionOrder() {
    if (sectionsInTableOrder()) return;
    QHeaderView* header = table_->horizontalHeader();
    const QSignalBlocker blocker(header);
    for (int logical = 0; logical < header->count(); ++logical)
        if (header->visualIndex(logical) != logical) header->moveSection(header->visualIndex(logical), logical);
    table_->viewport()->update();
}

void SelectRecordController::columnMoved(int oldPlace, int newPlace) {
    if (ignoreMove_) {
        ignoreMove_ = false;
        return;
    }
    if (!list_ || oldPlace == newPlace) return;
    QHeaderView* header = table_->horizontalHeader();
    const int filler = header->count() - 1;
    // The filler column stays last.
    if (oldPlace == filler) {
        ignoreMove_ = true;
        header->moveSection(newPlace, oldPlace);
        return;
    }
    if (newPlace == filler) {
        ignoreMove_ = true;
        header->moveSection(newPlace, newPlace - 1);
        newPlace -= 1;
        if (newPlace == oldPlace) return;
    }
    style_->moveColumn(oldPlace, newPlace);
    // Rebuilt in the style's new order, each column named by its place.
    const auto chosen = selectedRecord();
    buildTable();
    if (chosen) {
        const auto& order = list_->order();
        if (auto it = std::find(order.begin(), order.end(), chosen); it != order.end())
            selectRow(int(it - order.begin()), false);
    }
}

void SelectRecordController::columnResized(int section, int newSize) {
    if (building_ || !list_) return;
    const int column = rows_->styleColumnAt(section);
    if (column < 0 || !style_->setWidth(newSize, column)) return;
    if (column == style_->portraitColumn()) {
        const int size = std::max(1, static_cast<int>(style_->widthForColumn(column)));
        table_->verticalHeader()->setDefaultSectionSize(size);
        rows_->setImageWidth(size);
    }
}

// ---- type-to-select

int SelectRecordController::findRowForString(const QString& text) const {
    if (!list_ || list_->howSorted().empty() || text.isEmpty()) return -2;
    const long row = list_->findSortedString(text.toStdString(), nullptr);
    return row < 0 ? -1 : static_cast<int>(row);
}

bool SelectRecordController::startsWithFindText(const std::string& text) const {
    if (!list_ || list_->howSorted().empty() || text.empty()) return false;
    std::string match;
    if (list_->findSortedString(text, &match) < 0) return false;
    // A numeric or date column answers no text: its nearest row is the find.
    return match.empty() || hasCaselessPrefix(match, text);
}

std::string SelectRecordController::prefilledFindText(const std::string& text) const {
    if (startsWithFindText(text)) return text;
    // "Surname, " meets a column that shows surnames alone: the surname is
    // what the column can match.
    std::string bare = text;
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == ',')) bare.pop_back();
    return !bare.empty() && startsWithFindText(bare) ? bare : text;
}

void SelectRecordController::findString(IndexFindField& field, const std::string& typed, bool ended) {
    if (!list_) return;
    // Return in an empty field (the arrows emptied it, or nothing was
    // typed) has nothing to find: it picks the highlighted row, as Return
    // in the list does.
    if (ended && typed.empty()) {
        finish(Chosen);
        return;
    }
    // A pasted name of several lines is searched as one.
    if (typed.find_first_of("\r\n") != std::string::npos) {
        std::string text = typed;
        std::replace(text.begin(), text.end(), '\r', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        field.setText(QString::fromStdString(text));
        findString(field, text, ended);
        return;
    }
    if (list_->howSorted().empty()) {
        field.clear();
        field.fieldUseAlert();
        return;
    }
    if (typed.empty()) return;
    std::string match;
    const long found = list_->findSortedString(typed, &match);
    if (found < 0) {
        if (list_->count() > 0) beep();
        return;
    }
    selectRow(static_cast<int>(found), true);
    // The find's row, not the user's: a row picked by hand keeps its status
    // through a sort or a column move, which select it again.
    pickedByHand_ = false;
    if (ended) {
        finish(Chosen);
        return;
    }
    field.completeString(match.empty() ? std::nullopt : std::optional<std::string>(match));
}

bool SelectRecordController::startTypeToSelect(QKeyEvent* key) {
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        find_->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The key goes on after the typed text, as if typed in the field: it
    // takes the place of a completion shown there.
    find_->setFocus(Qt::OtherFocusReason);
    const bool completing = find_->hasSelectedText() && find_->selectionEnd() == find_->text().size();
    if (!completing) find_->end(false);
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QApplication::sendEvent(find_, &typed);
    return true;
}

bool SelectRecordController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == find_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                           key->key() == Qt::Key_PageDown;
        if (moves && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The arrows in the find field move the list, as in a combo
            // box; the row they reach is the choice, so the typed text
            // that pointed elsewhere goes.
            QKeyEvent moved(QEvent::KeyPress, key->key(), key->modifiers());
            QApplication::sendEvent(table_, &moved);
            find_->clear();
            find_->setupField();
            return true;
        }
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && (key->key() == Qt::Key_Tab || typesIntoFind(key->text()))) return startTypeToSelect(key);
    }
    return KLSheet::eventFilter(watched, event);
}

bool SelectRecordController::confirmTypedText() {
    const auto record = selectedRecord();
    const std::string typed = find_->userStringValue();
    if (typed.empty() || !record || find_->matchesRecord()) return true;
    QApplication::beep();
    const std::string shown = record->viewName();
    // Filled in one pass each: a name or typed text holding "%@" is shown
    // as it is.
    // A row the user picked by hand is kept by Return (OK first, the
    // default); a row the find only came near is not taken by Return
    // (Cancel first), so no stranger is attached.
    const bool keep = pickedByHand_;
    const int answer = AppAlerts::runCriticalAlert(
        formatText("You selected %@ and clicked 'OK' to use it, but also typed '%@' meaning you might want to "
                   "create a new record?",
                   {shown, typed}),
        formatText("Click 'OK' to use %@ or click 'Cancel' to return to record selector and click a button to "
                   "create a new record instead.",
                   {shown}),
        std::string(keep ? "OK" : "Cancel"), std::string(keep ? "Cancel" : "OK"));
    return answer == AlertButtons::responseForIndex(keep ? 0 : 1);
}

void SelectRecordController::finish(int choice) {
    if (!list_) return;
    const bool makes = choice == NoRecord || (choice == RecordAction && actionMakesRecord_);
    const auto record = makes ? nullptr : selectedRecord();
    if (!makes && !record) {
        beep();
        return;
    }
    // The list was made when the picker came up: a record a client or
    // another window deleted since is still listed, and no answer. Its
    // caller would link or merge the record that is left into it. (An
    // entry made for the list, a link offered for detaching, is in no
    // store.)
    if (record && !isPseudoType(list_->recordType()) && !dynamic_cast<const EVENTRecord*>(record.get())) {
        if (const auto gone = goneText(list_->model(), *record)) {
            beep();
            const QPointer<QWidget> over = parentWidget();
            cancelClick();
            AppAlerts::criticalAlert(*gone, std::string("Nothing was chosen."), over);
            return;
        }
    }
    if (choice == Chosen && !confirmTypedText()) return;
    endWithCode(choice);
}

}  // namespace kl
