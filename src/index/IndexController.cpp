/*
 * Keeps one document's record list, its selection, its columns and its source pane in step with
 * the model, and draws through an IndexView. A list is shown by selectRecordTypeIndex and then
 * showList, which styles, lays out, sorts and selects in that order. Model notifications mark the
 * row numbers stale and book one reload for the next turn, while queries settle stale rows before
 * answering. The selection is held twice, as rows and as weakly held records, and the records
 * decide when the rows are stale. Typed source text is committed before a list or selection
 * changes, because a commit can reorder the rows.
 */
#include "index/IndexController.h"

#include <algorithm>
#include <utility>

#include "document/DocumentNotifications.h"
#include "document/GEDCOMDocument.h"
#include "document/IndexStyle.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/DocumentScripting.h"
#include "index/DocumentWindows.h"
#include "index/IndexStyleLibrary.h"
#include "index/IndexView.h"
#include "index/UUIDMerge.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// Every call reaches a view; without a window it is one that shows nothing.
IndexView& nullView() {
    static IndexView none;
    return none;
}

// The notification carries an untyped pointer, so the cast is right only if the sender passed a
// GEDCOMObject pointer, as changeRecordStructures does with its static_cast. A node inside a
// record leads to the record it belongs to.
const GEDCOMRecord* recordOfNode(const void* object) {
    if (!object) return nullptr;
    return static_cast<const GEDCOMObject*>(object)->theRecord();
}

}  // namespace

namespace {

// The index windows of the open documents, for scripts that ask for a
// document. Main thread only.
std::vector<IndexController*>& liveControllers() {
    static std::vector<IndexController*> controllers;
    return controllers;
}

}  // namespace

// A null view becomes the shared empty one, here and in setView, so the methods below call view_
// without a check.
IndexController::IndexController(GEDCOMDocument& doc, IndexStyleLibrary& styles, IndexView* view)
    : doc_(doc), styles_(styles), view_(view ? view : &nullView()) {
    observe();
    liveControllers().push_back(this);
}

// Unhooks what could still reach this object: the list scripts look in, the script document, which
// others may hold longer than the window lives, and the deferred calls booked with this object as
// their target, whose lambdas capture it.
IndexController::~IndexController() {
    std::erase(liveControllers(), this);
    if (scriptDocument_) scriptDocument_->detach();
    Dispatcher::current().cancelDeferred(this);
    // Album undo actions call back into this window.
    doc_.undo().removeAllActionsWithTarget(this);
}

void IndexController::setView(IndexView* view) { view_ = view ? view : &nullView(); }

// A subscription that names the model or the document hears that one sender. Those with nullptr
// hear all senders, other databases included, so their handlers must sort out what concerns this
// window, as handleRecordEdits does with isOwnModel and listOrderChanged by comparing with the
// shown list.
void IndexController::observe() {
    auto& center = NotificationCenter::defaultCenter();
    const void* model = &doc_.gedcomModel();
    auto on = [&](const char* name, const void* object, void (IndexController::*handler)(const Notification&)) {
        observations_.push_back(
            center.addObserver(name, object, [this, handler](const Notification& n) { (this->*handler)(n); }));
    };
    on(notification_names::GEDCOMRecordDeleted, model, &IndexController::oldRecordDeleted);
    on(notification_names::NewRecordCreated, model, &IndexController::newRecordCreated);
    on(notification_names::ListOrderOrTextChanged, nullptr, &IndexController::listOrderChanged);
    on(kIndexStyleChanged, nullptr, &IndexController::indexStyleChanged);
    on(kIndexStyleNeedsReload, nullptr, &IndexController::indexStyleReload);
    on(notification_names::RecordsListNameChanged, static_cast<const ModelDocument*>(&doc_), &IndexController::recordsTableChanged);
    auto edits = [this](const Notification& n) { handleRecordEdits(recordOfNode(n.object)); };
    observations_.push_back(center.addObserver(notification_names::RecordStructuresChanged, nullptr, edits));
    observations_.push_back(center.addObserver(notification_names::RecordStructureContentsChanged, nullptr, edits));
    on(notification_names::RecordAlbumChanged, nullptr, &IndexController::updateCurrentAlbum);
    on(notification_names::ColumnOrderChanged, nullptr, &IndexController::columnOrderChanged);
    on(kSourceFontChanged, nullptr, &IndexController::insertNewSourceFont);
    on(kDateFormatChanged, nullptr, &IndexController::reloadDataNow);
    // What a command run a part at a time changed is caught up on once.
    observations_.push_back(center.addObserver(notification_names::SlicedWorkEnded,
                                               static_cast<const ModelDocument*>(&doc_),
                                               [this](const Notification&) {
                                                   // Makes good the reload that reloadDataIfNeeded put
                                                   // off while the command ran in parts.
                                                   reloadDataIfNeeded();
                                                   view_->reloadLists();
                                               }));
}

// Opens on the album the document names. A name that is not in the index gives -1 and, like row 0,
// falls through to the remembered listRow_, raised to 0 if it is negative.
void IndexController::windowDidLoad() {
    const auto& album = doc_.firstSelectedAlbum();
    const long row = album ? recordsIndex().recordTypeIndex(*album) : -1;
    if (row > 0) {
        view_->selectListRow(row);
        selectRecordTypeIndex(row);
        return;
    }
    selectRecordTypeIndex(std::max(0L, listRow_));
}

// ---- queries

GEDCOMModel& IndexController::gedcomModel() const { return doc_.gedcomModel(); }
RecordsIndices& IndexController::recordsIndex() const { return doc_.gedcomModel().recordsIndex(); }

std::string IndexController::currentType() const { return shown_ ? shown_->recordType() : std::string(); }

bool IndexController::isDisplayingAnAlbum() const { return shown_ && shown_->listType() == ListUserAlbum; }

std::shared_ptr<IndexStyle> IndexController::shownStyle() const { return shown_ ? shown_->indexStyle() : nullptr; }

// Returns the library's own style object unless this database's portrait choice differs from it;
// then a copy with the portrait column switched. editedColumn and shownColumn tell the two cases
// apart by comparing pointers, so a needless copy would make them shift columns that do not
// differ.
std::shared_ptr<IndexStyle> IndexController::styleToShow(const std::string& type) const {
    auto library = styles_.indexStyleForType(type, &doc_);
    const auto& choices = doc_.portraitChoices();
    const auto choice = choices.find(type);
    if (!library || RecordsIndices::userType(type) || choice == choices.end() ||
        choice->second.shown == library->hasPortraitColumn())
        return library;
    // Switched on a copy, because the library's style also serves other databases.
    auto own = library->makeCopy();
    own->addRemovePortraitCol(0);
    // addRemovePortraitColumn stores a width of -1, meaning none chosen yet, and
    // recordsColumnResized puts in a real one. Until then the column keeps the width it was added
    // with.
    if (choice->second.shown && choice->second.width > 0) own->setWidth(choice->second.width, own->portraitColumn());
    return own;
}

void IndexController::refreshShownStyle() {
    if (shown_) shown_->setIndexStyle(styleToShow(shown_->recordType()));
}

// The style a column command has to change: an album's own, or the library's for a record type. A
// change made to the display copy instead would be lost when refreshShownStyle replaces that copy.
std::shared_ptr<IndexStyle> IndexController::editedStyle() const {
    if (!shown_) return nullptr;
    const auto style = shown_->indexStyle();
    return RecordsIndices::userType(shown_->recordType()) ? style
                                                          : styles_.indexStyleForType(shown_->recordType(), &doc_);
}

// Turns a place in the shown table into a place in the edited style, which differ by the portrait
// column at most. With a portrait shown here alone at place 2, 1 stays 1, 2 gives -1 as the
// library has no such column, and 4 gives 3. With the library's portrait at 2 hidden here, 1 stays
// 1 and 2 gives 3.
int IndexController::editedColumn(int column) const {
    const auto shown = shownStyle();
    const auto edited = editedStyle();
    if (!shown || shown == edited || column < 0) return column;
    // Shown here only: the library's columns after it come one earlier.
    if (const int own = shown->portraitColumn(); own >= 0)
        return column == own ? -1 : column > own ? column - 1 : column;
    // Hidden here only: the library's columns after it come one later.
    const int hidden = edited->portraitColumn();
    return column >= hidden ? column + 1 : column;
}

// The way back from editedColumn. With a portrait shown here alone at place 2, the library's 1
// stays 1 and its 2 becomes 3. With the library's portrait at 2 hidden here, 2 gives -1 and 3
// gives 2. Negative input comes back unchanged, so -1 can go on meaning no column.
int IndexController::shownColumn(int column) const {
    const auto shown = shownStyle();
    const auto edited = editedStyle();
    if (!shown || shown == edited || column < 0) return column;
    if (const int own = shown->portraitColumn(); own >= 0) return column >= own ? column + 1 : column;
    const int hidden = edited->portraitColumn();
    if (column == hidden) return -1;
    return column > hidden ? column - 1 : column;
}

// Answers for the topmost selected row, the rows being kept in ascending order, once stale rows
// are put right. If that row lies outside the list, the whole selection is dropped rather than
// read past the end.
IndexController::RecordPtr IndexController::selectedRecord() {
    settleSelection();
    if (!shown_ || selectedRows_.empty()) return nullptr;
    const long row = selectedRows_.front();
    if (row < 0 || static_cast<std::size_t>(row) >= shown_->count()) {
        setSelection({});
        return nullptr;
    }
    return shown_->order()[static_cast<std::size_t>(row)];
}

// The records come in list order. Where it matters which one was picked first, as in a merge,
// selectedRecordsInSelectionOrder is the one to call.
std::vector<IndexController::RecordPtr> IndexController::selectedRecords() {
    settleSelection();
    std::vector<RecordPtr> out;
    if (!shown_) return out;
    for (long row : selectedRows_)
        if (row >= 0 && static_cast<std::size_t>(row) < shown_->count())
            out.push_back(shown_->order()[static_cast<std::size_t>(row)]);
    return out;
}

std::optional<std::string> IndexController::currentRecordID() {
    auto record = selectedRecord();
    return record ? std::optional<std::string>(record->grecordID()) : std::nullopt;
}

// IDs outlast a change of order where rows do not, so callers take them before sorting and hand
// them to selectByRecordIDs afterwards. No value means there was nothing selected, and those
// callers then leave the selection and the pane alone.
std::optional<std::vector<std::string>> IndexController::selectedRecordIDs() const {
    settleSelection();
    if (selectedRows_.empty() || !shown_) return std::nullopt;
    std::vector<std::string> ids;
    for (long row : selectedRows_)
        if (row >= 0 && static_cast<std::size_t>(row) < shown_->count())
            ids.push_back(shown_->order()[static_cast<std::size_t>(row)]->grecordID());
    return ids;
}

std::vector<IndexController::RecordPtr> IndexController::listedRecords() const {
    return shown_ ? shown_->order() : std::vector<RecordPtr>{};
}

const void* IndexController::window() const { return view_->platformWindow(); }

// The bool is not read; it sets this overload, which gives script values, apart from the one that
// gives records.
Array IndexController::listedRecords(bool) {
    Array items;
    for (const auto& record : listedRecords()) items.emplace_back(std::static_pointer_cast<Object>(record));
    return items;
}

std::shared_ptr<DocumentScripting> IndexController::scriptDocument() {
    // Made when first asked for and then kept, so later requests get the same object and the
    // destructor knows what to detach.
    if (!scriptDocument_) scriptDocument_ = std::make_shared<DocumentScripting>(*this);
    return scriptDocument_;
}

IndexController* IndexController::forDocument(const GEDCOMDocument* doc) {
    for (IndexController* controller : liveControllers())
        if (&controller->doc_ == doc) return controller;
    return nullptr;
}

// Walks the shown list comparing addresses, so the cost grows with its length. A null record, no
// list, or a record that is not in the list gives -1. The row holds good until the next change of
// the list.
long IndexController::rowOf(const GEDCOMRecord* record) const {
    if (!shown_ || !record) return -1;
    const auto& order = shown_->order();
    auto it = std::find_if(order.begin(), order.end(), [record](const RecordPtr& r) { return r.get() == record; });
    return it == order.end() ? -1 : static_cast<long>(it - order.begin());
}

bool IndexController::isOwnModel(const GEDCOMRecord* record) const {
    return record && record->model() == static_cast<const RecordStore*>(&doc_.gedcomModel());
}

// Sorts the rows and drops repeats, so {4, 1, 4} becomes {1, 4}; selectedRecord relies on the
// first being the topmost. The rows count as fresh from here, and their records are noted so that
// they can be followed later. The source pane is not touched: a caller that wants it to follow
// calls insertGEDCOMSource next.
void IndexController::setSelection(std::vector<long> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selectedRows_ = std::move(rows);
    selectionStale_ = false;
    noteSelectedRecords();
    view_->showRecordSelection(selectedRows_);
}

namespace {

// The order is by address and means nothing beyond this; it is what binary_search needs.
std::vector<const GEDCOMRecord*> sortedPointers(const std::vector<IndexController::RecordPtr>& records) {
    std::vector<const GEDCOMRecord*> pointers;
    pointers.reserve(records.size());
    for (const auto& record : records) pointers.push_back(record.get());
    std::sort(pointers.begin(), pointers.end());
    return pointers;
}

}  // namespace

// Sorted look-ups throughout: a select-all of a long list must not cost
// the square of its length.
void IndexController::noteSelectedRecords() {
    // Rebuilds selectionRecords_ in the order the records were picked: those held before and still
    // selected keep their places, and new ones are added at the end in row order. If A was held
    // and the rows now give B, A, C, the result is A, B, C.
    std::vector<RecordPtr> now;
    if (shown_)
        for (long row : selectedRows_)
            if (row >= 0 && static_cast<std::size_t>(row) < shown_->count())
                now.push_back(shown_->order()[static_cast<std::size_t>(row)]);
    const auto nowPointers = sortedPointers(now);
    std::vector<std::weak_ptr<GEDCOMRecord>> kept;
    std::vector<RecordPtr> keptRecords;
    for (const auto& held : selectionRecords_) {
        auto record = held.lock();
        if (!record || !std::binary_search(nowPointers.begin(), nowPointers.end(), record.get())) continue;
        kept.push_back(record);
        keptRecords.push_back(std::move(record));
    }
    // What was kept is looked up here, so that a record already in the result is not added twice.
    const auto keptPointers = sortedPointers(keptRecords);
    for (const auto& record : now)
        if (!std::binary_search(keptPointers.begin(), keptPointers.end(), record.get())) kept.push_back(record);
    selectionRecords_ = std::move(kept);
}

// The order comes from selectionRecords_ and the rows act as a filter: a held record is returned
// if it stands on a selected row now and is still alive.
std::vector<IndexController::RecordPtr> IndexController::selectedRecordsInSelectionOrder() const {
    settleSelection();
    std::vector<RecordPtr> listed;
    if (shown_)
        for (long row : selectedRows_)
            if (row >= 0 && static_cast<std::size_t>(row) < shown_->count())
                listed.push_back(shown_->order()[static_cast<std::size_t>(row)]);
    const auto pointers = sortedPointers(listed);
    std::vector<RecordPtr> out;
    for (const auto& held : selectionRecords_)
        if (auto record = held.lock(); record && std::binary_search(pointers.begin(), pointers.end(), record.get()))
            out.push_back(std::move(record));
    return out;
}

// Finds new row numbers for the selected records after the list changed, and tells the view if
// they differ from the old ones. It is const because const queries reach it through
// settleSelection. A destroyed record no longer locks, and one that left the list is not found, so
// both drop out of the rows.
bool IndexController::followSelectedRecords() const {
    selectionStale_ = false;
    if (!shown_ || (selectionRecords_.empty() && selectedRows_.empty())) return false;
    // One pass over the list, however many records are selected.
    std::vector<const GEDCOMRecord*> wanted;
    for (const auto& held : selectionRecords_)
        if (auto record = held.lock()) wanted.push_back(record.get());
    std::sort(wanted.begin(), wanted.end());
    std::vector<long> rows;
    const auto& order = shown_->order();
    // Walking the list from the top yields the rows in ascending order, ready to compare with
    // selectedRows_. The walk ends early once as many rows are found as records are wanted.
    for (std::size_t row = 0; row < order.size() && rows.size() < wanted.size(); ++row)
        if (std::binary_search(wanted.begin(), wanted.end(), order[row].get())) rows.push_back(static_cast<long>(row));
    if (rows == selectedRows_) return false;
    selectedRows_ = std::move(rows);
    view_->showRecordSelection(selectedRows_);
    return true;
}

void IndexController::settleSelection() const {
    if (selectionStale_) followSelectedRecords();
}

// ---- showing lists

void IndexController::listSelectionChanged(long row) {
    // With updates off, as during the merge of duplicate UUIDs, a row change in the view is
    // ignored; enableViewUpdates shows a list afresh at the end.
    if (updateViews_) selectRecordTypeIndex(row);
}

// Takes the rows the user picked in the view. Pending source text belongs to the record shown so
// far, so it is committed before the new rows replace the selection.
void IndexController::recordSelectionChanged(std::vector<long> rows) {
    std::sort(rows.begin(), rows.end());
    if (isSourceChanged() && shown_) {
        // The commit may move records in the sorted list, so the rows
        // clicked are turned into records first and found again after it.
        std::vector<RecordPtr> chosen;
        for (long row : rows)
            if (row >= 0 && static_cast<std::size_t>(row) < shown_->count())
                chosen.push_back(shown_->order()[static_cast<std::size_t>(row)]);
        textDidEndEditing();
        rows.clear();
        for (const auto& record : chosen)
            if (long row = rowOf(record.get()); row >= 0) rows.push_back(row);
        setSelection(std::move(rows));
        if (updateViews_) insertGEDCOMSource(false);
        return;
    }
    // The view already shows these rows, so they are stored directly; setSelection would send them
    // back to it.
    selectedRows_ = std::move(rows);
    selectionStale_ = false;
    noteSelectedRecords();
    if (updateViews_) insertGEDCOMSource(false);
}

// Shows the list at this row of the index; a row outside it is ignored. The commit runs while
// shown_ is still the old list, so that its effects on rows and pane meet the list they belong to.
void IndexController::selectRecordTypeIndex(long row) {
    const auto& lists = recordsIndex().lists();
    if (row < 0 || static_cast<std::size_t>(row) >= lists.size()) return;
    textDidEndEditing();
    listRow_ = row;
    const ListPtr list = lists[static_cast<std::size_t>(row)];
    // The same list needs nothing more than its row number put right. A caller that wants it built
    // again must reset shown_ first, as indexStyleReload and enableViewUpdates do.
    if (list == shown_) return;
    // The list being left remembers its selection by ID, and showList restores it on return.
    // Nothing selected is stored as an empty list, so an older selection does not come back.
    if (shown_) shown_->setSelectedRecords(selectedRecordIDs().value_or(std::vector<std::string>{}));
    showList(row, list);
}

// The old rows and records are cleared at once, as they would be read against the new list. The
// style must be in place before buildTable, which lays out from it, and the sort must be done
// before the remembered records are looked up, so that the rows found are final.
void IndexController::showList(long row, const ListPtr& list) {
    listRow_ = row;
    shown_ = list;
    selectedRows_.clear();
    selectionRecords_.clear();
    selectionStale_ = false;
    shown_->setIndexStyle(styleToShow(shown_->recordType()));
    buildTable(-1);
    view_->reloadRecords();
    // No highlighted column means that the plan found none to mark as sorted, so the list takes
    // its first sortable column.
    if (highlightedColumn_ < 0) sortOnShow();
    view_->fillAddColumnMenu(addColumnMenu());
    selectByRecordIDs(shown_->selectedRecords());
}

// Lays out the table from the shown style. A sortColumn of -1 names no column to sort by, and the
// header then follows the list's present sort. Reloading the rows is left to the caller, since the
// sort requested by a plan changes the order under the view.
void IndexController::buildTable(int sortColumn) {
    const auto& style = shown_->indexStyle();
    plan_ = TableSetupPlan::setupTable(*style, sortColumn, SortState{shown_->howSorted(), shown_->sortOrder()},
                                       TableSetupPlan::Kind::Table, view_->lineHeight());
    highlightedColumn_ = plan_.highlightedColumn;
    view_->applyTablePlan(plan_, plan_.rowHeight(view_->lineHeight()));
    // Sorted after the plan is applied, so that the mark goes on a header that already exists; the
    // direction is read after the sort, which may have set it.
    if (plan_.sortRequest) {
        shown_->sortColumn(*plan_.sortRequest);
        highlightedColumn_ = *plan_.sortRequest;
        view_->markSortColumn(highlightedColumn_, TableSetupPlan::hiliteSorting(shown_->sortOrder()));
    }
}

void IndexController::sortOnShow() {
    const int first = shown_->indexStyle()->firstSortColumn();
    if (first < 0) return;
    // A list of exactly kSortOnShowLimit records already counts as too long.
    if (shown_->count() >= kSortOnShowLimit) {
        // Too long to sort now: the header says unsorted, yet the column
        // is highlighted, so the column commands work as on a short list.
        highlightedColumn_ = first;
        view_->markSortColumn(first, SortIndicator::None);
        return;
    }
    // The selected records keep their selection in the new order, so the
    // highlighted rows and the source pane show the same record.
    const auto ids = selectedRecordIDs();
    shown_->sortColumn(first);
    highlightedColumn_ = first;
    view_->markSortColumn(first, TableSetupPlan::hiliteSorting(shown_->sortOrder()));
    view_->reloadRecords();
    if (ids) selectByRecordIDs(ids);
}

// Selects the listed records again, wherever they now stand, and fills the pane to match. An ID
// that is not in the shown list is passed over, and with none found the selection stays empty.
void IndexController::selectByRecordIDs(const std::optional<std::vector<std::string>>& ids) {
    textDidEndEditing();
    // Clearing also empties selectionRecords_, so the records found again are noted in row order,
    // not in the order they were first picked.
    setSelection({});
    std::vector<long> rows;
    if (ids && shown_)
        for (const auto& id : *ids)
            if (long row = rowOf(shown_->recordWithIDIncludingAlbums(id).get()); row >= 0) rows.push_back(row);
    if (!rows.empty()) {
        // Read before the vector is moved away. This is the row of the first ID that was found,
        // which need not be the lowest row.
        const long first = rows.front();
        setSelection(std::move(rows));
        view_->scrollToRow(first);
    }
    // With nothing selected the pane empties: it never shows a record of
    // another list.
    insertGEDCOMSource(false);
    view_->focusRecords();
}

// A type without a list, or one already at the shown row, just moves the focus to the records.
void IndexController::selectRecordType(const std::string& type) {
    const long row = recordsIndex().recordTypeIndex(type);
    if (row >= 0 && row != listRow_) {
        view_->selectListRow(row);
        selectRecordTypeIndex(row);
    }
    view_->focusRecords();
}

bool IndexController::wantsNewFileSheet() const {
    return !doc_.createWithInitOnly() && gedcomModel().numberOfType("INDI") == 0;
}

// Any code but 1 leaves the document as it is, and so does makeFirstRecords when it returns false.
void IndexController::newFileSheetEnded(int code, const Array& settings) {
    if (code != 1 || !doc_.makeFirstRecords(settings)) return;
    // The lists moved under the selected row: the people's list is shown
    // whatever row was selected before.
    view_->reloadLists();
    const long row = recordsIndex().recordTypeIndex("INDI");
    view_->selectListRow(row);
    selectRecordTypeIndex(row);
}

bool IndexController::showCorruptedList() {
    const long row = recordsIndex().corruptedIndex();
    if (row < 0) return false;
    view_->selectListRow(row);
    selectRecordTypeIndex(row);
    // If the corrupted list was on screen already, selectRecordTypeIndex returned early without
    // refreshing the pane, so it is done here.
    insertGEDCOMSource(false);
    return true;
}

// Brings up the list of the record's own type and selects the record there. The row is looked up
// after the commit and the change of list, as either can move it. A record missing from that list,
// such as one listed as corrupted, leaves the list's own selection in place.
void IndexController::selectAnyRecord(const RecordPtr& record) {
    if (!record) return;
    textDidEndEditing();
    selectRecordType(record->recordType());
    const long row = rowOf(record.get());
    if (row < 0) return;
    setSelection({row});
    view_->scrollToRow(row);
    insertGEDCOMSource(false);
    view_->focusRecords();
}

// ---- events from the widgets

IndexController::HeaderClick IndexController::didClickTableColumn(int styleColumn) {
    const auto style = shownStyle();
    // The bounds are checked before the column is read, and again below, because the table has a
    // filler column past the style's last one. Pictures have no value to sort by, so a portrait
    // column is refused too.
    const bool image = style && styleColumn >= 0 && static_cast<std::size_t>(styleColumn) < style->numberOfColumns() &&
                       IndexStyle::isPortraitExpression(style->columns()[static_cast<std::size_t>(styleColumn)].expression);
    if (!shown_ || !style || !shown_->canSort() || image || styleColumn < 0 ||
        static_cast<std::size_t>(styleColumn) >= style->numberOfColumns()) {
        view_->beep();
        return HeaderClick{true, false};
    }
    // The selection follows its records through the new order.
    const auto ids = selectedRecordIDs();
    shown_->sortColumn(styleColumn);
    highlightedColumn_ = styleColumn;
    view_->markSortColumn(styleColumn, TableSetupPlan::hiliteSorting(shown_->sortOrder()));
    view_->reloadRecords();
    if (ids) selectByRecordIDs(ids);
    return HeaderClick{false, true};
}

// Returns false for all rows, so cells are not edited in place; for a row in the list, the attempt
// opens the record's browser on the next turn instead.
bool IndexController::shouldEditRecordRow(long row) {
    if (!shown_ || row < 0 || static_cast<std::size_t>(row) >= shown_->count()) return false;
    RecordPtr record = shown_->order()[static_cast<std::size_t>(row)];
    Dispatcher::current().postDeferred(this, [this, record] {
        if (windows_) windows_->openRecordBrowser(record);
    });
    return false;
}

// ---- store notifications

void IndexController::handleRecordEdits(const GEDCOMRecord* record) {
    // Edits in other open databases arrive here too and are dropped.
    if (!updateViews_ || !isOwnModel(record)) return;
    const bool shownInSource = record == sourceRecord_.lock().get();
    // Read before the post below, which can itself mark the rows stale. Read later, a single edit
    // would look like part of a bulk change and the pane would lag a turn behind.
    const bool wasStale = selectionStale_;
    // The record at the top of the selection stays in view if the edit
    // moves it: known before the edit's record is put in its place.
    if (!topBeforeChange_ && !selectionStale_ && shown_ && !selectedRows_.empty() &&
        static_cast<std::size_t>(selectedRows_.front()) < shown_->count() && shown_->holds(record))
        topBeforeChange_ = std::make_pair(std::weak_ptr<GEDCOMRecord>(
                                              shown_->order()[static_cast<std::size_t>(selectedRows_.front())]),
                                          selectedRows_.front());
    // A list holding the record puts it back in its place when next read
    // and tells the shown list's change (listOrderChanged), after which the
    // selection follows its records on the next turn.
    NotificationCenter::defaultCenter().post(notification_names::RecordMayNeedSorting,
                                             static_cast<const GEDCOMObject*>(record));
    // Not the shown list's record: nothing will be followed.
    if (!tableNeedsUpdate_) topBeforeChange_.reset();
    if (!shownInSource) return;
    // Shown at once for one edit; in a change of many records, whose every
    // edit leaves the rows stale, once on the next turn.
    if (wasStale)
        shownListChanged(true);
    else
        insertGEDCOMSource(true);
}

void IndexController::shownListChanged(std::optional<bool> sourceKeepingSelection) {
    // Row numbers go stale now; the queries put them right as they answer.
    selectionStale_ = true;
    // No value asks nothing of the pane. Among several requests in one turn a false wins: true
    // then false gives false, and false then true stays false, so one change that cannot keep the
    // text selection decides for all.
    if (sourceKeepingSelection)
        sourceNeedsUpdate_ = sourceNeedsUpdate_ ? std::optional<bool>(*sourceNeedsUpdate_ && *sourceKeepingSelection)
                                                : sourceKeepingSelection;
    // A call already booked covers this change as well, so a thousand edits in one turn cost one
    // reload.
    if (tableNeedsUpdate_) return;
    tableNeedsUpdate_ = true;
    Dispatcher::current().postDeferred(this, [this] { reloadDataIfNeeded(); });
}

// Works from the lists that the notification names as having lost the record. The shown rows and
// the pane come first, then emptied lists leave the index, and last the window settles on a list
// that still exists.
void IndexController::oldRecordDeleted(const Notification& note) {
    std::vector<ListPtr> changed;
    if (const Value* lists = note.userInfo.get(user_info_keys::ChangedLists); lists && lists->array())
        for (const Value& v : *lists->array())
            if (auto list = v.objectAs<RecordsList>()) changed.push_back(list);
    const bool shownChanged = std::find(changed.begin(), changed.end(), shown_) != changed.end();
    if (updateViews_) {
        if (shownChanged) {
            // The rows below a deleted record moved up: the selection stays
            // with its records, and a deleted one leaves it. Followed on the
            // next turn, once for a deletion of any number of records; but
            // the source pane never goes on showing a deleted record.
            const Value* deleted = note.userInfo.get(user_info_keys::TheRecord);
            const auto record = deleted ? deleted->objectAs<GEDCOMRecord>() : nullptr;
            const bool shownInSource = record && record == sourceRecord_.lock();
            shownListChanged(false);
            if (shownInSource) insertGEDCOMSource(false);
        }
        view_->reloadLists();
    }
    // A type whose last record went leaves the index; a user album stays
    // until the user deletes it, however empty.
    bool removedShown = false;
    for (const auto& list : changed) {
        if (list->count() != 0 || list->listType() == ListUserAlbum) continue;
        // The row is taken before the removal, because undo puts the list back at that place.
        const long row = recordsIndex().recordTypeIndex(list->recordType());
        recordsIndex().removeList(list);
        // Undo brings the same list back where it stood, with its sort, its
        // columns and its numbering, before its records come back into it;
        // a list made anew would come last, unsorted.
        if (UndoManager& undo = doc_.undo(); undo.isUndoRegistrationEnabled())
            undo.registerUndo(&recordsIndex(), [index = &recordsIndex(), list, row] { index->insertList(list, row); });
        removedShown = removedShown || list == shown_;
    }
    // The index was tidied above even with updates off; it is just the window that waits for
    // enableViewUpdates.
    if (!updateViews_) return;
    view_->reloadLists();
    // If the shown list itself went, the first list takes its place. Otherwise a removed list
    // above it may have shifted it, so its row is looked up again.
    if (removedShown) {
        view_->selectListRow(0);
        selectRecordTypeIndex(0);
    } else if (shown_) {
        listRow_ = recordsIndex().recordTypeIndex(shown_->recordType());
    }
}

void IndexController::newRecordCreated(const Notification& note) {
    if (!updateViews_) return;
    const Value* made = note.userInfo.get(user_info_keys::NewRecord);
    auto record = made ? made->objectAs<GEDCOMRecord>() : nullptr;
    view_->reloadLists();
    if (!record || !shown_) return;
    // A record with a duplicate ID, or an extra one, is listed as corrupted and not under its
    // type, so that is the list whose rows may have moved.
    const bool corrupt = record->isCorrupt(CorruptDuplicateID | CorruptExtraRecord);
    const std::string key = corrupt ? std::string(RecordsIndices::kCorrupted) : record->recordType();
    // A record made above the selection pushes its rows down.
    if (recordsIndex().listForType(key) == shown_) shownListChanged();
    // The first record of a type can bring a new list into the index and shift the shown one.
    listRow_ = recordsIndex().recordTypeIndex(shown_->recordType());
}

void IndexController::listOrderChanged(const Notification& note) {
    if (!updateViews_ || !shown_ || note.object != shown_.get()) return;
    // Following the records on every change of a bulk edit would walk the
    // list each time; the selection catches up when it is next asked for.
    shownListChanged();
}

// The booked half of shownListChanged. When held back during a command run in parts, it leaves its
// flags set, so the call at the end of the command still has its work to do.
void IndexController::reloadDataIfNeeded() {
    // Between the parts of a long command the rows would be caught up on,
    // each time walking every record of the list: once at its end.
    if (!tableNeedsUpdate_ || doc_.runningInSlices()) return;
    // This flag and the two requests are taken and cleared before they are acted on. Filling the
    // pane can commit text, and the changes that causes must be able to book a reload of their
    // own.
    tableNeedsUpdate_ = false;
    const auto top = std::exchange(topBeforeChange_, std::nullopt);
    settleSelection();
    view_->reloadRecords();
    // The record at the top of the selection stays in view when the change
    // moved it.
    if (const RecordPtr record = top ? top->first.lock() : nullptr)
        if (const long row = rowOf(record.get()); row >= 0 && row != top->second) view_->scrollToRow(row);
    if (const auto source = std::exchange(sourceNeedsUpdate_, std::nullopt)) insertGEDCOMSource(*source);
}

// When a rename is undone or redone, the renamed list is brought up so that the user sees what
// changed. A rename made directly just refreshes the names.
void IndexController::recordsTableChanged(const Notification& note) {
    const UndoManager& undo = doc_.undo();
    if (undo.isUndoing() || undo.isRedoing()) {
        const Value* list = note.userInfo.get(user_info_keys::TheList);
        if (auto renamed = list ? list->objectAs<RecordsList>() : nullptr) {
            const long row = recordsIndex().recordTypeIndex(renamed->recordType());
            if (row >= 0) {
                view_->selectListRow(row);
                selectRecordTypeIndex(row);
            }
        }
    }
    view_->reloadLists();
}

void IndexController::updateCurrentAlbum(const Notification& note) {
    if (!updateViews_) return;
    if (shown_ && note.object == shown_.get()) shownListChanged(false);
    view_->reloadLists();
}

// Takes over a sort made in another copy of the shown list, rows and sort key together, and finds
// the selected records again by ID. A notification without a sender, or from the shown list
// itself, is ignored.
void IndexController::columnOrderChanged(const Notification& note) {
    if (!shown_ || !note.object || note.object == shown_.get()) return;
    const auto* sorted = static_cast<const RecordsList*>(note.object);
    // A picker's own sort is the picker's: the window behind it keeps its
    // order (and its selection's rows).
    if (dynamic_cast<const RecordsListForPanel*>(sorted)) return;
    // A list's ID dictionary is copied, not shared, by the lists made from
    // it, so "the same records" is the same model and equal dictionaries;
    // lists that keep none (albums) never match.
    if (sorted->model() != shown_->model() || shown_->idDict().empty() || sorted->count() != shown_->count() ||
        sorted->idDict() != shown_->idDict())
        return;
    // The rows are compared as well as the key and direction, since two lists can claim the same
    // sort while their rows stand differently.
    if (sorted->howSorted() == shown_->howSorted() && sorted->sortOrder() == shown_->sortOrder() &&
        sorted->order() == shown_->order())
        return;
    // The copy sorted its own rows; taking only its key would leave the
    // shown list claiming an order it does not have, and type-ahead find
    // searches by that claim.
    const auto ids = selectedRecordIDs();
    shown_->setOrder(sorted->order());
    shown_->setHowSorted(sorted->howSorted(), sorted->sortOrder());
    const auto mark = TableSetupPlan::rehilteSortColumn(*shown_->indexStyle(),
                                                        SortState{shown_->howSorted(), shown_->sortOrder()});
    // Without a column of that key the highlight stays, without its arrow.
    if (mark) highlightedColumn_ = mark->first;
    view_->markSortColumn(highlightedColumn_, mark ? mark->second : SortIndicator::None);
    view_->reloadRecords();
    view_->reloadLists();
    if (ids) selectByRecordIDs(ids);
}

void IndexController::insertNewSourceFont(const Notification&) {
    insertGEDCOMSource(true);
    view_->resetFonts();
    view_->reloadLists();
    if (shown_) view_->reloadRecords();
}

// The reload happens here, so one already booked finds its flag cleared and returns.
void IndexController::reloadDataNow(const Notification&) {
    tableNeedsUpdate_ = false;
    topBeforeChange_.reset();
    view_->reloadRecordsNow();
}

// ---- albums

IndexController::ListPtr IndexController::createAlbum() {
    ListPtr album = createAlbumNamed(std::nullopt);
    // Named here rather than in createAlbumNamed, because the UUID merge also makes an album and
    // gives the whole group its own action name.
    doc_.undo().setActionName("Create Album");
    return album;
}

// A missing or empty name gives "New Album". The index finds an album by its unique type and not
// by its title, so two albums may share a title.
IndexController::ListPtr IndexController::createAlbumNamed(const std::optional<std::string>& name) {
    const std::string title = name && !name->empty() ? *name : std::string("New Album");
    auto album = RecordsList::listWithType(recordsIndex().uniqueAlbumType(), title, &gedcomModel());
    album->setListType(ListUserAlbum);
    installAlbum(album);
    return album;
}

// Mirrors deleteAlbum: each registers the other as its undo, so undo and redo pass the same album
// back and forth. The action holds the album by shared pointer, which keeps it and its records
// alive while it is out of the index.
void IndexController::installAlbum(ListPtr album) {
    if (!album) return;
    doc_.undo().registerUndo(this, [this, album] { deleteAlbum(album); });
    recordsIndex().addExistingList(album);
    view_->reloadLists();
    // The flag works once: it spares a single album from being shown and is cleared at that
    // moment. The window stays on its list, whose row is looked up again.
    if (suppressAlbumSelection()) {
        suppressAlbumSelection() = false;
        if (shown_) listRow_ = recordsIndex().recordTypeIndex(shown_->recordType());
    } else {
        // Relies on addExistingList putting the album at the end of the index.
        const long last = static_cast<long>(recordsIndex().count()) - 1;
        view_->selectListRow(last);
        selectRecordTypeIndex(last);
    }
    NotificationCenter::defaultCenter().post(kUserAlbumAddedOrDeleted, static_cast<const ModelDocument*>(&doc_),
                                             Dictionary{{user_info_keys::TheList, Value(album)}});
}

void IndexController::deleteAlbum(ListPtr album) {
    const long row = album ? recordsIndex().recordTypeIndex(album->recordType()) : -1;
    if (row < 0) return;
    doc_.undo().registerUndo(this, [this, album] { installAlbum(album); });
    // The row above stays where it is; an album at row 0 leaves row 1 to
    // become row 0.
    const long above = row == 0 ? 1 : row - 1;
    // The window leaves the album before it is removed, so that pending text is committed and the
    // selection saved while the album is still in the index.
    view_->selectListRow(above);
    selectRecordTypeIndex(above);
    recordsIndex().removeList(album);
    view_->reloadLists();
    if (shown_) {
        // Removing row 5 leaves the list shown at row 4 where it was. Removing row 0 turns the
        // shown row 1 into row 0, so the row is read again and the view is told.
        listRow_ = recordsIndex().recordTypeIndex(shown_->recordType());
        view_->selectListRow(listRow_);
    }
    NotificationCenter::defaultCenter().post(kUserAlbumAddedOrDeleted, static_cast<const ModelDocument*>(&doc_));
}

void IndexController::removeAlbum() {
    if (!isDisplayingAnAlbum()) return;
    // The album is passed by value because deleteAlbum changes shown_ midway; a reference to
    // shown_ would then name another list.
    deleteAlbum(shown_);
    doc_.undo().setActionName("Delete Album");
}

// ---- column commands

std::vector<AddColumnItem> IndexController::addColumnMenu() const {
    const auto style = shownStyle();
    return style ? AddColumnMenu::updateAddColumnMenu(definedColumns_, *style, true) : std::vector<AddColumnItem>{};
}

// The object says who made the change. With this window as the object, its table already shows the
// change and indexStyleChanged refreshes just its menu; with nullptr the windows showing this type
// rebuild, this one included. A list must be shown, as its style supplies the type.
void IndexController::postStyleChanged(const void* object, std::optional<int> sortColumnIndex) {
    Dictionary info{{"RecordType", shownStyle()->recordType()}};
    if (sortColumnIndex) info.set("sortColumnIndex", *sortColumnIndex);
    NotificationCenter::defaultCenter().post(kIndexStyleChanged, object, std::move(info));
}

AddColumnMenu::Choice IndexController::addPredefinedColumn(const AddColumnItem& item) {
    const auto style = shownStyle();
    if (!style) return AddColumnMenu::Choice{AddColumnMenu::Choice::Action::OpenSheet, -1, {}};
    // AppendColumn is carried out here; any other action goes back for the caller to carry out,
    // and with no list shown the answer is to open the sheet.
    auto choice = AddColumnMenu::addPredefinedColumn(item, *style);
    if (choice.action == AddColumnMenu::Choice::Action::AppendColumn) {
        editedStyle()->addColumn(choice.added);
        refreshShownStyle();
        postStyleChanged(nullptr);
    }
    return choice;
}

void IndexController::deleteIndexColumn(int styleColumn) {
    const auto style = shownStyle();
    if (!style || styleColumn < 0 || static_cast<std::size_t>(styleColumn) >= style->numberOfColumns()) return;
    // Read now, because the rebuild set off by the post below works out the highlighted column
    // anew.
    const bool wasSorted = styleColumn == highlightedColumn_;
    if (const int edited = editedColumn(styleColumn); edited >= 0) {
        editedStyle()->deleteColumn(edited);
    } else {
        // The portrait column only this database shows: deleting it hides it.
        doc_.portraitChoices().erase(style->recordType());
    }
    refreshShownStyle();
    // The key is dropped before the post, so the rebuild does not look for a column that is gone.
    // sortOnShow then sorts by the first sortable column that is left.
    if (wasSorted) shown_->setHowSorted({}, -1);
    postStyleChanged(nullptr);
    if (wasSorted) sortOnShow();
}

void IndexController::addRemovePortraitColumn() {
    auto style = shownStyle();
    if (!style) return;
    const std::string type = style->recordType();
    if (RecordsIndices::userType(type)) {
        style->addRemovePortraitCol(0);
    } else {
        // Pictures shown or hidden in one database leave the others as
        // they were: the choice is this database's, over the library's
        // columns.
        const bool show = !style->hasPortraitColumn();
        // A choice that agrees with the library is erased, not stored. If the library hides
        // pictures and they are shown here, switching them off matches the library again and the
        // entry goes; switching them on stores true with a width of -1.
        if (show == editedStyle()->hasPortraitColumn())
            doc_.portraitChoices().erase(type);
        else
            doc_.portraitChoices()[type] = GEDCOMDocument::PortraitChoice{show, -1};
        refreshShownStyle();
    }
    postStyleChanged(nullptr);
}

void IndexController::revertToDefaultColumns(const Dictionary& defaultColumns) {
    const auto style = shownStyle();
    if (!style) return;
    const std::string type = style->recordType();
    if (RecordsIndices::userType(type)) {
        doc_.removeAlbumStyle(type);
    } else {
        doc_.portraitChoices().erase(type);
        const Value* bundled = defaultColumns.get(type);
        // A type without a bundled array passes no value, which leaves the outcome to the style
        // library.
        styles_.replaceIndexPreference(bundled && bundled->array() ? std::optional<Array>(*bundled->array())
                                                                   : std::nullopt,
                                       type);
    }
    // The style object itself may have been replaced, so windows showing this type must fetch it
    // again through indexStyleReload instead of just rebuilding their columns.
    NotificationCenter::defaultCenter().post(kIndexStyleNeedsReload, nullptr, Dictionary{{"RecordType", type}});
}

// The table has one column more than the style, a filler that must stay last. The result is a
// further move, from and to, that the view makes to put the filler back; no value means none is
// needed. With five table columns the filler is 4: dragging it to 1 gives (1, 4) and leaves the
// style alone, while dragging 2 to 4 gives (4, 3) and moves 2 to 3 in the style.
std::optional<std::pair<int, int>> IndexController::recordsColumnMoved(int oldPlace, int newPlace,
                                                                      int tableColumns) {
    // Putting the filler back is itself reported as a move; this flag swallows that one report.
    if (ignoreMove_) {
        ignoreMove_ = false;
        return std::nullopt;
    }
    const auto style = shownStyle();
    const int filler = tableColumns - 1;
    if (!style || oldPlace == newPlace) return std::nullopt;
    if (oldPlace == filler) {
        ignoreMove_ = true;
        return std::make_pair(newPlace, oldPlace);
    }
    std::optional<std::pair<int, int>> back;
    if (newPlace == filler) {
        ignoreMove_ = true;
        back = std::make_pair(newPlace, newPlace - 1);
        newPlace -= 1;
        // The last real column was dropped behind the filler: the filler goes back and the style
        // has nothing to change.
        if (newPlace == oldPlace) return back;
    }
    const int editedFrom = editedColumn(oldPlace);
    const int editedTo = editedColumn(newPlace);
    if (editedFrom < 0 || editedTo < 0) {
        // The portrait column only this database shows, or a column put in
        // its place, moves here alone: the library has no such column.
        style->moveColumn(oldPlace, newPlace);
    } else {
        editedStyle()->moveColumn(editedFrom, editedTo);
        refreshShownStyle();
    }
    // The plan and the highlighted column go by place, and places have just changed, so both are
    // worked out again.
    buildTable(-1);
    postStyleChanged(this);
    return back;
}

// Sets the width on the shown style and then where it must outlast a display copy: in the library,
// or in this database's portrait choice for a column that exists here alone. A width comes back
// for the portrait column alone, as the style holds it after the change, which may differ from the
// one asked for.
std::optional<double> IndexController::recordsColumnResized(int styleColumn, double width) {
    const auto style = shownStyle();
    if (!style || styleColumn < 0 || !style->setWidth(width, styleColumn)) return std::nullopt;
    if (const int edited = editedColumn(styleColumn); edited >= 0) {
        // When the shown style is the edited one, the width is already set.
        if (const auto library = editedStyle(); library != style) library->setWidth(width, edited);
    } else {
        auto& choices = doc_.portraitChoices();
        if (auto choice = choices.find(style->recordType()); choice != choices.end())
            choice->second.width = style->widthForColumn(styleColumn);
    }
    postStyleChanged(this);
    if (styleColumn == style->portraitColumn()) return static_cast<double>(style->widthForColumn(styleColumn));
    return std::nullopt;
}

void IndexController::indexStyleChanged(const Notification& note) {
    const auto style = shownStyle();
    const Value* type = note.userInfo.get("RecordType");
    if (!style || !type || type->toString() != style->recordType()) return;
    // This window has already updated its table, but the menu depends on the columns and still
    // needs filling.
    if (note.object == this) {
        view_->fillAddColumnMenu(addColumnMenu());
        return;
    }
    // The library's columns as they are now, under this database's
    // portrait choice; the sheet names its column among the library's.
    refreshShownStyle();
    view_->fillAddColumnMenu(addColumnMenu());
    const auto ids = selectedRecordIDs();
    const Value* sortIndex = note.userInfo.get("sortColumnIndex");
    // The index in the notification counts the library's columns and is turned into a shown place.
    // Without one, or for a column hidden here, the result is -1 and the present sort stays.
    buildTable(sortIndex ? shownColumn(static_cast<int>(sortIndex->toInteger(-1))) : -1);
    view_->reloadRecords();
    if (ids) selectByRecordIDs(ids);
}

void IndexController::indexStyleReload(const Notification& note) {
    const auto style = shownStyle();
    const Value* type = note.userInfo.get("RecordType");
    if (!style || !type || type->toString() != style->recordType()) return;
    shown_->setSelectedRecords(selectedRecordIDs().value_or(std::vector<std::string>{}));
    // With shown_ empty, selectRecordTypeIndex goes through showList and fetches the style anew;
    // with the same list still set it would return early. The selection is stored just before,
    // since that method saves it only from a list being shown.
    shown_.reset();
    selectRecordTypeIndex(listRow_);
}

// ---- menus and bulk work

IndexMenuState IndexController::menuState() {
    IndexMenuState s;
    // Settled first, so that the count of selected rows leaves out records that have gone since.
    settleSelection();
    if (shown_) {
        s.listType = shown_->listType();
        s.listCount = shown_->count();
    }
    s.selectedRows = selectedRows_.size();
    if (auto record = selectedRecord()) s.selected = SelectedRecordFacts::of(*record);
    s.recordsFocused = recordsFocused_;
    s.columnHighlighted = highlightedColumn_ >= 0;
    s.sourceShown = sourceShown_;
    const auto style = shownStyle();
    s.styleHasPortrait = style && style->hasPortraitColumn();
    return s;
}

// With updates off, the handlers let changes pass without following them, so rows and list may
// both be out of date. The window therefore starts again at the first list, and emptying shown_
// makes it build that list from scratch even if it was the one on screen.
void IndexController::enableViewUpdates() {
    if (updateViews_) return;
    updateViews_ = true;
    view_->reloadLists();
    view_->selectListRow(0);
    shown_.reset();
    selectRecordTypeIndex(0);
}

// Commits the source pane, then the open browsers, starting with the key window. The first browser
// that refuses stops the round, and false tells the caller that typing is still unfinished;
// browsers after it are not asked.
bool IndexController::endEditingBeforeSave() {
    textDidEndEditing();
    if (!windows_) return true;
    auto* key = dynamic_cast<BrowserWindow*>(windows_->keyWindowController());
    std::vector<BrowserWindow*> browsers;
    if (key) browsers.push_back(key);
    for (const auto& controller : windows_->windowControllers())
        if (auto* browser = dynamic_cast<BrowserWindow*>(controller.get()); browser && browser != key)
            browsers.push_back(browser);
    for (BrowserWindow* browser : browsers)
        if (!browser->endEditing()) return false;
    return true;
}

// Asks without committing, unlike endEditingBeforeSave, so it can be called while the user is
// typing.
bool IndexController::valueBeingTyped() const {
    if (isSourceChanged()) return true;
    if (!windows_) return false;
    for (const auto& controller : windows_->windowControllers())
        if (auto* browser = dynamic_cast<BrowserWindow*>(controller.get()); browser && browser->valueBeingTyped())
            return true;
    return false;
}

// Stores the selection on the shown list by ID, which otherwise happens when the list is left.
// With endTyping false, unfinished text stays in the pane uncommitted.
void IndexController::documentWillSave(bool endTyping) {
    if (endTyping) textDidEndEditing();
    if (shown_) shown_->setSelectedRecords(selectedRecordIDs().value_or(std::vector<std::string>{}));
}

}  // namespace kl
