/*
 * Keeps a document's record lists in two forms that have to agree: lists_, a vector whose order
 * matters, and listKeys_, a map from type to list. Lookups by type use the map, while counts,
 * searches without a type and whole-document walks follow the vector. Adding a record makes the
 * list for its type when there is none. After a read, simplifyGEDCOM() first prepares the records
 * on several threads and then tidies list by list.
 */
#include "document/RecordsIndices.h"

#include <algorithm>

#include "document/GEDCOMModel.h"
#include "foundation/RunInParts.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/ReportRecord.h"

namespace kl {

namespace {

std::string nameForNewList(const std::string& key, int32_t listType) {
    switch (listType) {
        case ListUserDefinedType: return "User Defined (" + key + ")";
        case ListReports: return "Reports";
        case ListCorrupted: return "Corrupted Records";
        case ListUserAlbum: return "New Album";
        default: return RecordsIndices::pluralNameForRecordType(key, nullptr);
    }
}

}  // namespace

// No array means a new set with individuals and families; an empty array gives a set without
// lists.
RecordsIndices::RecordsIndices(GEDCOMModel* model, const Array* albums) : model_(model) {
    if (albums) {
        buildFromAlbums(*albums);
        return;
    }
    addList("INDI", nullptr);
    addList("FAM", nullptr);
}

// Both containers are emptied first, so only lists described in the array remain. Entries that are
// not dictionaries are passed over.
void RecordsIndices::buildFromAlbums(const Array& albums) {
    lists_.clear();
    listKeys_.clear();
    for (const Value& v : albums)
        if (const Dictionary* album = v.dictionary()) addExistingList(RecordsList::listFromDictionary(*album, model_));
}

// Without an array the present lists stay as they are.
void RecordsIndices::resetAlbums(const Array* albums) {
    if (albums) buildFromAlbums(*albums);
}

// Does not look for a list already under the key: a second one would take over the map entry while
// both stayed in lists_. The callers that add records therefore ask listForType() first.
RecordsIndices::ListPtr RecordsIndices::addList(const std::string& key, ListPtr list) {
    const int32_t type = listTypeForKey(key);
    if (!list) list = RecordsList::listWithType(key, nameForNewList(key, type), model_);
    list->setListType(type);
    lists_.push_back(list);
    listKeys_[key] = list;
    return list;
}

void RecordsIndices::insertList(const ListPtr& list, long row) {
    if (!list || listForType(list->recordType())) return;
    // A row below 0 inserts at the front and one past the end appends.
    const long at = std::clamp(row, 0L, static_cast<long>(lists_.size()));
    lists_.insert(lists_.begin() + at, list);
    listKeys_[list->recordType()] = list;
}

void RecordsIndices::removeList(const ListPtr& list) {
    auto it = std::find(lists_.begin(), lists_.end(), list);
    if (it == lists_.end()) return;
    lists_.erase(it);
    auto key = listKeys_.find(list->recordType());
    // The map entry goes only when it names this very list; another list of the same type may have
    // taken the key.
    if (key != listKeys_.end() && key->second == list) listKeys_.erase(key);
}

void RecordsIndices::removeListForType(const std::string& key) {
    if (auto list = listForType(key)) removeList(list);
}

// When two lists share a type, the later one in lists_ gets the key.
void RecordsIndices::reloadKeys() {
    listKeys_.clear();
    for (const auto& list : lists_) listKeys_[list->recordType()] = list;
}

void RecordsIndices::trimEmptyLists() {
    std::vector<ListPtr> kept;
    for (const auto& list : lists_) {
        // A list can know its members only by the IDs it was read with. They are looked up across
        // all the lists, so the records must be in place before this runs; IDs that find nothing
        // are dropped.
        if (list->count() == 0 && !list->readOrder().empty()) {
            for (const auto& id : list->readOrder())
                if (auto record = recordWithID(id)) list->addRecord(record);
            // Cleared so that a list emptied later is not filled again from the old IDs.
            list->setReadOrder({});
        }
        // A user album is the user's own, however empty: only the user
        // deletes it.
        if (list->count() > 0 || list->listType() == ListUserAlbum) kept.push_back(list);
    }
    lists_ = std::move(kept);
    // Without this the map would still find the dropped lists and keep them alive.
    reloadKeys();
}

// `to` is the gap to move into, counted before the row is taken out. In A B C D, moving 0 to 3
// gives B C A D.
void RecordsIndices::moveRowFrom(long from, long to) {
    const long n = static_cast<long>(lists_.size());
    if (from < 0 || from >= n || to < 0) return;
    if (UndoManager* um = model_ ? model_->undoManager() : nullptr; um && um->isUndoRegistrationEnabled()) {
        // The inverse in the same gap counting. After moving 0 to 3 the row stands at 2, so undo
        // moves 2 to 0; after moving 2 to 0 it stands at 0, and undo moves 0 to 3.
        const long undoFrom = from < to ? to - 1 : to;
        const long undoTo = from < to ? from : from + 1;
        um->registerUndo(this, [this, undoFrom, undoTo] { moveRowFrom(undoFrom, undoTo); });
    }
    // A copy of the pointer keeps the list at hand while the insertion shifts the vector.
    ListPtr moving = lists_[static_cast<size_t>(from)];
    lists_.insert(lists_.begin() + std::min(to, n), moving);
    // An insertion before the old place pushes the old entry one further on, so that is where it
    // is erased.
    lists_.erase(lists_.begin() + (to < from ? from + 1 : from));
}

// The factor multiplies the present count: 200 records with factor 2 reserve room for 400. Empty
// lists are skipped.
void RecordsIndices::reserveRecords(std::size_t factor) {
    for (const auto& list : lists_)
        if (isRecordList(*list) && list->count() > 0) list->reserveRecords(list->count() * factor);
}

void RecordsIndices::prepareAfterRead() {
    UndoManager* um = model_ ? model_->undoManager() : nullptr;
    // This also returns when there is no model, which is why model_ is used below without a test.
    if (!um || um->isUndoRegistrationEnabled()) return;
    std::vector<GEDCOMRecord*> records;
    for (const auto& list : lists_)
        if (isRecordList(*list))
            for (const auto& record : list->order()) records.push_back(record.get());
    // There are no more threads than records, so no part is empty unless there are no records at
    // all; then a single part loops over nothing.
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(GEDCOMModel::tidyingThreads(records.size())), records.size());
    // Each thread takes a run of records of its own; records are independent
    // until the store's pass links them.
    std::vector<char> placed(std::max<std::size_t>(threads, 1), 0);
    // The bounds divide the records without gaps or overlap: 10 records in 3 parts give 0-3, 3-6
    // and 6-10, the end not included. Each part writes only its own char in placed, so the threads
    // need no lock.
    runInParts(placed.size(), [&](std::size_t part) {
        const std::size_t from = records.size() * part / placed.size();
        const std::size_t to = records.size() * (part + 1) / placed.size();
        bool any = false;
        // The call stands before `|| any` so that it runs for each record; the other way round,
        // the first true would skip the rest.
        for (std::size_t i = from; i < to; ++i) any = records[i]->prepareAfterRead() || any;
        placed[part] = any;
    });
    // Records tidied while the read installed them are skipped above; what
    // they got counts too.
    const bool whileReading = model_->takeUUIDsFromReading();
    // Sets the flag when either source reports something, and otherwise leaves it as it was.
    if (whileReading || std::find(placed.begin(), placed.end(), 1) != placed.end()) model_->setInsertedSomeUUIDs(true);
}

void RecordsIndices::simplifyGEDCOM(int mode) {
    // A document's read prepares its records on several threads; the pass
    // below then follows right away, before anything else sees them.
    if (mode == 1 || mode == 2) prepareAfterRead();
    // Walks a copy, so a list added or removed during the pass cannot invalidate the loop.
    for (const auto& list : std::vector<ListPtr>(lists_))
        if (isRecordList(*list)) list->simplifyGEDCOMInList(mode);
    // A stored report read back from its package joins its continuation
    // lines into its title and body again; nothing else of it is tidied.
    if (ListPtr reports = listForType("_RPT"))
        for (const auto& record : reports->order())
            if (auto* report = dynamic_cast<ReportRecord*>(record.get())) report->joinReadLines();
    for (const char* type : {"NOTE", "SOUR", "OBJE"}) convert_REFDictionaries(type);
    if (ListPtr objects = listForType("OBJE")) objects->scanMultimediaFiles(mode);
}

void RecordsIndices::convert_REFDictionaries(const std::string& type) {
    if (ListPtr list = listForType(type)) list->convert_REFToArray();
}

// ---- records

bool RecordsIndices::addRecord(const RecordPtr& record, bool sorted) {
    if (!record) return false;
    ListPtr list = listForType(record->recordType());
    // The result tells the caller that a new list appeared, not that the record was added; a null
    // record gives false too.
    const bool created = !list;
    if (created) list = addList(record->recordType(), nullptr);
    if (sorted)
        list->addRecord(record, true);
    else
        list->addRecord(record);
    record->setModel(model_);
    return created;
}

bool RecordsIndices::returnRecord(const RecordPtr& record, const std::weak_ptr<GEDCOMRecord>& before) {
    if (!record) return false;
    ListPtr list = listForType(record->recordType());
    const bool created = !list;
    if (created) list = addList(record->recordType(), nullptr);
    // A sort, which may have changed since, places it; the place it held
    // counts only in a list without one.
    if (list->howSorted().empty())
        list->returnRecord(record, before);
    else
        list->addRecord(record, true);
    record->setModel(model_);
    return created;
}

// Files the record under kCorrupted whatever its own type is. True means that the list for
// corrupted records was made just now.
bool RecordsIndices::addCorruptedRecord(const RecordPtr& record, bool sorted) {
    if (!record) return false;
    ListPtr list = listForType(kCorrupted);
    const bool created = !list;
    if (created) list = addList(kCorrupted, nullptr);
    if (sorted)
        list->addRecord(record, false);
    else
        list->addRecord(record);
    return created;
}

bool RecordsIndices::removeCorruptedRecord(const RecordPtr& record) {
    ListPtr list = listForType(kCorrupted);
    if (!list) return false;
    list->removeRecord(record);
    // True tells the caller that the list is now empty; the list itself is not removed here.
    return list->count() == 0;
}

void RecordsIndices::stopObserving() {
    for (const auto& list : lists_) list->stopObserving();
}

// ---- lookups

RecordsIndices::RecordPtr RecordsIndices::recordWithID(std::string_view recordID) const {
    // The hash is computed once and reused for each list. The search takes in user albums and
    // corrupted records as well, and the first list that answers wins.
    const std::uint64_t hash = RecordIDTable::hashOf(recordID);
    for (const auto& list : lists_)
        if (auto r = list->recordWithID(recordID, hash)) return r;
    return nullptr;
}

RecordsIndices::RecordPtr RecordsIndices::recordWithID(std::string_view recordID, const std::string& type) const {
    if (type.empty()) return recordWithID(recordID);
    // Trees resolve every link they show through here: the list is looked
    // at in place rather than shared for the call.
    const auto found = listKeys_.find(type);
    // A type without a list answers null; there is no fallback to a search of all lists.
    return found == listKeys_.end() || !found->second ? nullptr : found->second->recordWithID(recordID);
}

// Counts through the record lists as if they were joined. With 5 individuals followed by 3
// families, index 6 passes the first list and becomes index 1 of the families.
RecordsIndices::RecordPtr RecordsIndices::recordAtIndex(long index) const {
    if (index < 0) return nullptr;
    for (const auto& list : lists_) {
        if (!isRecordList(*list)) continue;
        if (index < static_cast<long>(list->count())) return list->recordWithIndex(index);
        index -= static_cast<long>(list->count());
    }
    return nullptr;
}

RecordsIndices::RecordPtr RecordsIndices::recordWithViewName(const std::string& name) const {
    for (const auto& list : lists_)
        if (isRecordList(*list))
            if (auto r = list->recordWithViewName(name)) return r;
    return nullptr;
}

RecordsIndices::RecordPtr RecordsIndices::recordType(const std::string& type, const Dictionary& matchingTags) const {
    ListPtr list = listForType(type);
    return list ? list->recordMatchingTags(matchingTags) : nullptr;
}

RecordsIndices::ListPtr RecordsIndices::listForType(const std::string& key) const {
    auto found = listKeys_.find(key);
    return found == listKeys_.end() ? nullptr : found->second;
}

RecordsIndices::RecordPtr RecordsIndices::header() const {
    ListPtr list = listForType("HEAD");
    return list ? list->recordWithIndex(0) : nullptr;
}

RecordsIndices::RecordPtr RecordsIndices::submission() const {
    ListPtr list = listForType("SUBN");
    return list ? list->recordWithIndex(0) : nullptr;
}

// The position counts all lists, albums included, and changes when lists are moved, added or
// removed.
long RecordsIndices::recordTypeIndex(const std::string& key) const {
    for (size_t i = 0; i < lists_.size(); ++i)
        if (lists_[i]->recordType() == key) return static_cast<long>(i);
    return -1;
}

// Albums come in the order of lists_, which is what album indices and numbers rest on.
std::vector<RecordsIndices::ListPtr> RecordsIndices::albums() const {
    std::vector<ListPtr> out;
    for (const auto& list : lists_)
        if (list->listType() == ListUserAlbum) out.push_back(list);
    return out;
}

RecordsIndices::ListPtr RecordsIndices::userAlbumNamed(const std::string& name) const {
    for (const auto& list : albums())
        if (list->name() == name) return list;
    return nullptr;
}

RecordsIndices::ListPtr RecordsIndices::userAlbumWithId(const std::string& albumID) const {
    for (const auto& list : albums())
        if (list->readAlbumID() == albumID) return list;
    return nullptr;
}

RecordsIndices::ListPtr RecordsIndices::userAlbumAtIndex(long index) const {
    const auto all = albums();
    if (index < 0 || index >= static_cast<long>(all.size())) return nullptr;
    return all[static_cast<size_t>(index)];
}

// Numbers start at 1 so that 0 can mean "not an album here"; userAlbumAtIndex() starts at 0, so
// album number 1 is index 0 there.
long RecordsIndices::albumNumber(const ListPtr& album) const {
    if (!album) return 0;
    const auto all = albums();
    const auto at = std::find(all.begin(), all.end(), album);
    return at == all.end() ? 0 : static_cast<long>(at - all.begin()) + 1;
}

// Gives one dictionary per list in the order of lists_, the form buildFromAlbums() takes.
Array RecordsIndices::albumOrder() const {
    Array out;
    out.reserve(lists_.size());
    for (const auto& list : lists_) out.emplace_back(list->listDictionary());
    return out;
}

std::size_t RecordsIndices::numberOfRecords() const {
    std::size_t n = 0;
    for (const auto& list : lists_)
        if (isRecordList(*list)) n += list->count();
    return n;
}

std::size_t RecordsIndices::countOf(const std::string& key) const {
    ListPtr list = listForType(key);
    return list ? list->count() : 0;
}

std::size_t RecordsIndices::numberOfLogRecords() const { return countOf("_LOG"); }
std::size_t RecordsIndices::numberOfObjeRecords() const { return countOf("OBJE"); }

// No key collects all the record lists. The two special words are tested before the types, so a
// list filed under one of them would not be reached by its key.
std::vector<RecordsIndices::RecordPtr> RecordsIndices::collectRecords(const std::optional<std::string>& key) const {
    std::vector<RecordPtr> out;
    auto append = [&out](const ListPtr& list) { out.insert(out.end(), list->order().begin(), list->order().end()); };
    if (!key) {
        for (const auto& list : lists_)
            if (isRecordList(*list)) append(list);
    } else if (*key == "Unknown") {
        for (const auto& list : lists_)
            if (list->listType() == ListUserDefinedType) append(list);
    } else if (*key == "Unused Place") {
        // Detached places come from the model, so without one the result is empty.
        if (model_)
            for (const auto& [name, places] : model_->places().findDetachedPlaces())
                out.insert(out.end(), places.begin(), places.end());
    } else if (ListPtr list = listForType(*key)) {
        append(list);
    }
    return out;
}

std::unordered_map<std::string, RecordsIndices::RecordPtr> RecordsIndices::collectIDs() const {
    std::unordered_map<std::string, RecordPtr> ids;
    // Headers are left out. When two records share an ID, emplace keeps the first one met in list
    // order.
    for (const auto& list : lists_)
        if (isRecordList(*list) && list->recordType() != "HEAD")
            for (const auto& r : list->order()) ids.emplace(r->grecordID(), r);
    return ids;
}

}  // namespace kl
