/*
 * Builds a list from its stored dictionary and back, and carries out what is asked of it: adding
 * and removing records, album changes with their undo, and look-ups. Changes go two ways: a plain
 * append writes to the order at once, while the other additions and the removals are left waiting,
 * and the ID dictionary is updated in the same call. Look-ups go through order(), which first
 * takes in what waits, or through the dictionary. Album changes register their undo first, then
 * change the list, then post a notification, and undo actions come back through the same album
 * methods.
 */
#include "document/RecordsList.h"

#include <algorithm>

#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsListWaiting.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"
#include "document/TextOrder.h"
#include <unordered_set>

namespace kl {

namespace {

// A null value or one that is no array gives an empty result. Elements that are not strings are
// passed over, so the result can be shorter than the array.
std::vector<std::string> stringsOf(const Value* value) {
    std::vector<std::string> out;
    if (!value || !value->array()) return out;
    for (const Value& v : *value->array())
        if (v.string()) out.push_back(*v.string());
    return out;
}

Array arrayOf(const std::vector<std::string>& texts) {
    Array out;
    out.reserve(texts.size());
    for (const auto& t : texts) out.emplace_back(t);
    return out;
}

}  // namespace

RecordsList::RecordsList(std::string recordType, GEDCOMModel* model)
    : recordType_(std::move(recordType)), model_(model), store_(model) {}

// Both pointers change together: model() asks storeClosed() about store_ and then hands out
// model_, so one left behind would answer for the wrong database.
void RecordsList::setModel(GEDCOMModel* model) {
    model_ = model;
    store_ = model;
}

RecordsList::RecordsList() : RecordsList("_Unk", nullptr) {}

std::shared_ptr<RecordsList> RecordsList::listWithType(std::string recordType, std::string name,
                                                       GEDCOMModel* model) {
    // The order matters: registerMethods() takes weak_from_this(), which works only once a
    // shared_ptr owns the list. The name goes in through initName(), since setName() would
    // register an undo and post a change for a list just being made.
    auto list = std::make_shared<RecordsList>(std::move(recordType), model);
    list->initName(std::move(name));
    list->registerMethods();
    return list;
}

// Clearing first means that a second call replaces the observers instead of doubling them. The
// callbacks hold the list weakly, so observing does not keep it alive. Changed record IDs are
// observed for the model set at this moment; a list without one gets no such observer.
void RecordsList::registerMethods() {
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<RecordsList> weak = weak_from_this();
    observations_.clear();
    observations_.push_back(center.addObserver(notification_names::RecordMayNeedSorting, nullptr,
                                               [weak](const Notification& note) {
                                                   if (auto self = weak.lock()) self->updateRecordState(note);
                                               }));
    observations_.push_back(center.addObserver(notification_names::VerifyUUIDs, nullptr,
                                               [weak](const Notification& note) {
                                                   if (auto self = weak.lock()) self->verifyUUIDs(note);
                                               }));
    if (model_)
        observations_.push_back(center.addObserver(notification_names::RecordIDChanged, model_,
                                                   [weak](const Notification& note) {
                                                       if (auto self = weak.lock()) self->updateRecordIDState(note);
                                                   }));
}

// ---- stored form

std::shared_ptr<RecordsList> RecordsList::listFromDictionary(const Dictionary& album, GEDCOMModel* model) {
    // A missing type becomes "_Unk" and a missing name an empty one. For an album the record IDs
    // go to readOrder_ only; the list comes back without records, and those IDs have to be matched
    // to records afterwards.
    const Value* type = album.get(kRecordType);
    const Value* name = album.get(kName);
    auto list = listWithType(type ? type->toString() : "_Unk", name ? name->toString() : "", model);
    if (const Value* t = album.get(kTypeID)) list->listType_ = static_cast<int32_t>(t->toInteger());
    if (const Value* sorting = album.get(kSortingArray); sorting && sorting->array() && !sorting->array()->empty()) {
        const Array& a = *sorting->array();
        std::vector<std::string> exprs;
        // The first element is the direction, the sort expressions follow, and at most two strings
        // are kept: [1, "A", "B", "C"] gives the sorts "A" and "B" with order 1. A first element
        // that is not above 0 gives order -1.
        for (size_t i = 1; i < a.size() && exprs.size() < 2; ++i)
            if (a[i].string()) exprs.push_back(*a[i].string());
        list->setHowSorted(std::move(exprs), a[0].toInteger(-1) > 0 ? 1 : -1);
    } else if (const Value* legacy = album.get(kLegacySorting); legacy && legacy->string() &&
                                                              !legacy->string()->empty()) {
        // The older form is one string, read when the array is missing or empty: a sign, then the
        // expression. Its sign runs the other way from the array's: "+A" gives the sort "A" with
        // order -1, any other first character gives order 1.
        const std::string& text = *legacy->string();
        list->setHowSorted({text.substr(1)}, text[0] == '+' ? -1 : 1);
    }
    if (list->listType_ == ListUserAlbum) list->readOrder_ = stringsOf(album.get(kRecordIDs));
    list->selectedRecords_ = stringsOf(album.get(kSelectedIDs));
    return list;
}

// Writes the layout listFromDictionary() reads, the direction ahead of the expressions. An
// unsorted list or one without a selection leaves those keys out, while an album writes its record
// IDs even when it has none. Collecting them settles the order.
Dictionary RecordsList::listDictionary() const {
    Dictionary album;
    album.set(kRecordType, recordType_);
    album.set(kName, name_);
    if (!howSorted_.empty()) {
        Array sorting{Value(sortOrder_)};
        for (const auto& e : howSorted_) sorting.emplace_back(e);
        album.set(kSortingArray, std::move(sorting));
    }
    album.set(kTypeID, listType_);
    if (isAlbum()) album.set(kRecordIDs, arrayOf(recordIDArray()));
    if (!selectedRecords_.empty()) album.set(kSelectedIDs, arrayOf(selectedRecords_));
    return album;
}

// ---- membership

bool RecordsList::listUsesIdDict() const { return listType_ >= ListRecordType && listType_ <= ListReports; }

// count() includes additions still waiting, so a second record is refused even when the first has
// not yet been taken into the order. The refused record is marked here; callers just return.
bool RecordsList::refusesExtraRecord(const RecordPtr& record) {
    if (listType_ != ListSingleRecord || count() == 0) return false;
    record->setCorruptBit(CorruptExtraRecord);
    return true;
}

void RecordsList::addRecord(const RecordPtr& record) {
    if (!record || refusesExtraRecord(record)) return;
    // Settling comes first because the tables kept for waiting changes refer to slots of the order
    // as it stands, and because additions made earlier must stand before this record. The append
    // ignores the list's sort.
    settle();
    order_.push_back(record);
    if (listUsesIdDict() && !record->grecordID().empty()) idDict_.assign(record);
}

void RecordsList::reserveRecords(std::size_t count) {
    // Taking in waiting changes can replace the whole vector, which would lose room reserved
    // before it.
    settle();
    order_.reserve(count);
    if (listUsesIdDict()) idDict_.reserve(count);
}

// The ID is entered now though the place in the order waits, so the record can be found by ID
// before the list is next read.
void RecordsList::addRecord(const RecordPtr& record, bool toIDList) {
    if (!record || refusesExtraRecord(record)) return;
    addWhenRead(record);
    if (toIDList && !record->grecordID().empty()) idDict_.assign(record);
}

void RecordsList::returnRecord(const RecordPtr& record, const std::weak_ptr<GEDCOMRecord>& before) {
    if (!record || refusesExtraRecord(record)) return;
    // The local pointer keeps the following record alive while its raw pointer is looked up. An
    // expired one gives null, which puts the record last.
    const RecordPtr next = before.lock();
    addBeforeWhenRead(record, next.get());
    if (listUsesIdDict() && !record->grecordID().empty()) idDict_.assign(record);
}

// The order keeps an empty slot until it is next read, but the ID goes at once. A record that
// stands nowhere in the order leaves it as it is.
void RecordsList::removeRecord(const RecordPtr& record) {
    if (!record) return;
    dropFromOrder(record);
    if (listUsesIdDict()) idDict_.erase(record->grecordID(), record.get());
}

void RecordsList::recordWasDeleted(const RecordPtr& record, std::vector<std::shared_ptr<RecordsList>>& theLists) {
    if (!record) return;
    if (listUsesIdDict()) {
        // A duplicate or an extra record never entered its type's list.
        if (record->recordType() != recordType_ || record->isCorrupt(CorruptDuplicateID | CorruptExtraRecord))
            return;
        removeRecord(record);
    } else {
        removeRecord(record);
    }
    theLists.push_back(shared_from_this());
}

// Only the dictionary is touched: the order points to records, not to IDs, so a new ID moves
// nothing there. A notification lacking the old ID or the record is ignored.
void RecordsList::updateRecordIDState(const Notification& note) {
    const Value* oldID = note.userInfo.get(user_info_keys::OldRecordID);
    const Value* theRecord = note.userInfo.get(user_info_keys::TheRecord);
    if (!oldID || !theRecord) return;
    auto record = theRecord->objectAs<GEDCOMRecord>();
    if (record) idDict_.rekey(oldID->toString(), record);
}

void RecordsList::verifyUUIDs(const Notification&) {
    if (!listUsesIdDict() || listType_ == ListSingleRecord) return;
    bool inserted = false;
    // insertUUID() stands left of the || so that it runs for each record; the other way round, the
    // first success would skip all the rest. The loop walks a copy, which stays valid if the order
    // changes meanwhile.
    for (const auto& r : Records(order())) inserted = r->insertUUID() || inserted;
    GEDCOMModel* model = this->model();
    if (!inserted || !model) return;
    if (UndoManager* um = model->undoManager()) um->setActionName("Insert UUIDs");
}

void RecordsList::simplifyGEDCOMInList(int mode) {
    // A copy again, so that work on a record which changes this list cannot disturb the loop.
    for (const auto& r : Records(order())) {
        r->simplifyGEDCOMInMode(mode);
        if (model_) model_->incrementSimplified();
    }
}

void RecordsList::scanMultimediaFiles(int mode) {
    // A record's further files may become new records of this list; they
    // are in their final shape already.
    for (const auto& r : Records(order()))
        if (auto object = std::dynamic_pointer_cast<OBJERecord>(r)) {
            object->simplifyMultimediaLinks(mode);
            object->unembedThumbnail();
        }
}

void RecordsList::convert_REFToArray() {
    for (const auto& r : order()) r->convert_REFToArray();
}

// ---- albums

void RecordsList::postAlbumChanged() const {
    NotificationCenter::defaultCenter().post(notification_names::RecordAlbumChanged, this);
}

// The optional tells three cases apart: nullopt means the undo takes the record out, a live
// neighbour means it goes back before that one, and an expired neighbour means it goes last. The
// action holds the record strongly, so a removed one survives, but the list weakly.
void RecordsList::registerAlbumUndo(const RecordPtr& record, std::optional<std::weak_ptr<GEDCOMRecord>> returnBefore) {
    GEDCOMModel* model = this->model();
    UndoManager* um = model ? model->undoManager() : nullptr;
    if (!um || !um->isUndoRegistrationEnabled()) return;
    std::weak_ptr<RecordsList> weak = weak_from_this();
    um->registerUndo(this, [weak, record, returnBefore = std::move(returnBefore)] {
        auto self = weak.lock();
        if (!self) return;
        // removeRecordFromAlbum() registers its own reverse, returnRecordToAlbum() does not, so
        // the redo is registered here, and only when the record really came back. With A, B, C,
        // removing B notes C; undo puts B before C and registers a removal, which notes C again
        // when redone.
        if (!returnBefore)
            self->removeRecordFromAlbum(record);
        else if (self->returnRecordToAlbum(record, *returnBefore))
            self->registerAlbumUndo(record, std::nullopt);
    });
}

void RecordsList::addRecordToAlbum(const RecordPtr& record) {
    if (!isAlbum() || !record || contains(record.get())) return;
    registerAlbumUndo(record, std::nullopt);
    addRecord(record, false);
    postAlbumChanged();
}

void RecordsList::addRecordsToNewAlbum(const Records& records) {
    if (!isAlbum() || records.empty()) return;
    // Posts once for the whole batch, not per record. Nothing checks for duplicates here, so the
    // caller must not pass a record twice.
    for (const RecordPtr& record : records)
        if (record) addRecord(record, false);
    postAlbumChanged();
}

void RecordsList::removeRecordFromAlbum(const RecordPtr& record) {
    if (!isAlbum() || !record) return;
    // The place must be asked for before the removal, which empties the slot it is found by. No
    // place means the album does not hold the record, and then neither undo nor notification
    // follows.
    auto place = placeOf(record.get());
    if (!place) return;
    registerAlbumUndo(record, std::move(place));
    removeRecord(record);
    postAlbumChanged();
}

bool RecordsList::returnRecordToAlbum(const RecordPtr& record, const std::weak_ptr<GEDCOMRecord>& before) {
    if (!isAlbum() || !record || contains(record.get())) return false;
    returnRecord(record, before);
    postAlbumChanged();
    return true;
}

// `record` must not be null, as it is dereferenced for the comparison. The record itself is left
// out by pointer, not by ID.
RecordsList::Records RecordsList::mergeableWith(const RecordPtr& record) const {
    Records found;
    for (const auto& other : order())
        if (other != record && other->canMergeWith(*record)) found.push_back(other);
    return found;
}

void RecordsList::addRecordToAlbumsWithRecord(const RecordPtr& record, const RecordPtr& other) {
    if (isAlbum() && other && contains(other.get())) addRecordToAlbum(record);
}

// Records are matched by ID, not by pointer. With 1, 2, 3 here and 2, 3, 4 in the other, mode 0
// leaves 2 and 3, mode 1 gives all four, and mode -1 leaves 1. Each record added or removed
// registers its own undo and posts its own change.
void RecordsList::ISFilterAlbum(const RecordsList& other, int mode) {
    if (!isAlbum()) return;
    auto idsOf = [](const Records& records) {
        std::unordered_set<std::string> ids;
        for (const auto& r : records) ids.insert(r->grecordID());
        return ids;
    };
    if (mode == 1) {
        const auto mine = idsOf(order());
        for (const RecordPtr& r : Records(other.order()))
            if (!mine.count(r->grecordID())) addRecordToAlbum(r);
        return;
    }
    // The IDs are gathered before the first removal, so the list may be filtered by itself: mode 0
    // keeps everything, -1 empties it. A record goes when being shared differs from keepShared: in
    // mode 0 an unshared one, otherwise a shared one.
    const auto theirs = idsOf(other.order());
    const bool keepShared = mode == 0;
    for (const RecordPtr& r : Records(order()))
        if ((theirs.count(r->grecordID()) != 0) != keepShared) removeRecordFromAlbum(r);
}

// Undo calls setName() with the old name, which registers the new one in turn, and that makes the
// redo. The list must be owned by a shared_ptr, since the notification carries it. Once the
// database has closed, the name still changes and is posted, but without undo.
void RecordsList::setName(std::string name) {
    GEDCOMModel* model = this->model();
    if (UndoManager* um = model ? model->undoManager() : nullptr; um && um->isUndoRegistrationEnabled()) {
        std::weak_ptr<RecordsList> weak = weak_from_this();
        um->registerUndo(this, [weak, old = name_] {
            if (auto self = weak.lock()) self->setName(old);
        });
    }
    name_ = std::move(name);
    Dictionary info{{user_info_keys::TheList, Value(shared_from_this())}};
    NotificationCenter::defaultCenter().post(notification_names::RecordsListNameChanged,
                                             model ? static_cast<const void*>(model->document()) : nullptr,
                                             std::move(info));
}

// ---- lookups

RecordsList::RecordPtr RecordsList::recordWithIDIncludingAlbums(const std::string& recordID) const {
    // Lists with a dictionary answer from it; the others are walked, and the first record with the
    // ID wins.
    if (listUsesIdDict()) return recordWithID(recordID);
    for (const auto& r : order())
        if (r->grecordID() == recordID) return r;
    return nullptr;
}

RecordsList::RecordPtr RecordsList::recordWithViewName(const std::string& name) const {
    for (const auto& r : order())
        if (r->viewName() == name) return r;
    return nullptr;
}

RecordsList::RecordPtr RecordsList::recordWithIndex(long index) const {
    const Records& records = order();
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return nullptr;
    return records[static_cast<size_t>(index)];
}

// The tags must all be found in the same record, and the first such record is returned. An empty
// dictionary asks for nothing, so the list's first record matches.
RecordsList::RecordPtr RecordsList::recordMatchingTags(const Dictionary& tags) const {
    for (const auto& r : order()) {
        bool all = true;
        for (size_t i = 0; i < tags.size() && all; ++i)
            all = r->findStructureWithTag(tags.keyAt(i), tags.valueAt(i).toString(), 1) != nullptr;
        if (all) return r;
    }
    return nullptr;
}

RecordsList::Records RecordsList::recordsWithTag(const std::string& tag, const std::string& content,
                                                 bool matchCase) const {
    Records out;
    for (const auto& r : order()) {
        // One structure per record is looked at, the one this call returns; others with the same
        // tag do not count.
        auto s = r->findStructureWithTag(tag);
        if (!s) continue;
        if (matchCase ? s->contents() == content : compareCaseless(s->contents(), content) == 0) out.push_back(r);
    }
    return out;
}

// Steps of 2 or more either way jump to an end without looking for `from`. A step of 1 past an end
// stays put: with A, B, C, going on from C returns C. For steps between, a `from` outside the list
// gives nullptr.
RecordsList::RecordPtr RecordsList::stepRecord(int step, const RecordPtr& from) const {
    const Records& records = order();
    if (records.empty()) return nullptr;
    if (step <= -2) return records.front();
    if (step >= 2) return records.back();
    auto it = std::find(records.begin(), records.end(), from);
    if (it == records.end()) return nullptr;
    if (step == -1 && it != records.begin()) return *(it - 1);
    if (step == 1 && it + 1 != records.end()) return *(it + 1);
    return from;
}

// Stricter than stepRecord(): a step of 0, or of 1 past an end, is not valid though stepRecord()
// would return `from`. A jump to an end is valid in any list that has records, even when already
// there.
bool RecordsList::validateStepRecord(int step, const RecordPtr& from) const {
    const Records& records = order();
    if (step == 0 || records.empty()) return false;
    if (step >= 2 || step <= -2) return true;
    auto it = std::find(records.begin(), records.end(), from);
    if (it == records.end()) return false;
    return step < 0 ? it != records.begin() : it + 1 != records.end();
}

// One entry per record in display order, so an empty or repeated ID keeps its position.
std::vector<std::string> RecordsList::recordIDArray() const {
    std::vector<std::string> ids;
    const Records& records = order();
    ids.reserve(records.size());
    for (const auto& r : records) ids.push_back(r->grecordID());
    return ids;
}

Dictionary RecordsList::recordIDDictionary() const {
    Dictionary ids;
    for (const auto& r : order()) ids.set(r->grecordID(), 0);
    return ids;
}

// Takes what follows the last space: "X 12" gives "12", a type without a space is returned whole,
// and one ending in a space gives an empty ID.
std::string RecordsList::readAlbumID() const {
    const size_t space = recordType_.rfind(' ');
    return space == std::string::npos ? recordType_ : recordType_.substr(space + 1);
}

std::string RecordsList::grecordID() const { return "@" + readAlbumID() + "@"; }

}  // namespace kl
