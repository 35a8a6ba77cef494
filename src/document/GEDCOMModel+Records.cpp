// Editing the store: free IDs, new records, install and delete as each
// other's undo.
#include "document/DocumentNotifications.h"
#include "document/GEDCOMModel.h"
#include "document/ModelDocument.h"
#include "document/RecordsListForPanel.h"
#include "foundation/FormatText.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include "model/BookRecord.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMRecord.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"
#include "model/LOGRecord.h"
#include "model/NOTERecord.h"
#include "model/OBJERecord.h"
#include "model/OtherRecord.h"
#include "model/PlaceRecord.h"
#include "model/REPORecord.h"
#include "model/ReportRecord.h"
#include "model/SOURRecord.h"
#include "model/SUBMRecord.h"
#include "model/SUBNRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {

namespace {

template <class Kind>
std::shared_ptr<GEDCOMRecord> makeKind(const std::string& recordID, const std::string& type) {
    return std::make_shared<Kind>(recordID, type);
}

using NewMaker = std::shared_ptr<GEDCOMRecord> (*)(const std::string&, const std::string&);

const std::map<std::string, NewMaker, std::less<>>& newMakers() {
    static const std::map<std::string, NewMaker, std::less<>> makers{
        {"INDI", makeKind<INDIRecord>}, {"FAM", makeKind<FAMRecord>},   {"SOUR", makeKind<SOURRecord>},
        {"REPO", makeKind<REPORecord>}, {"NOTE", makeKind<NOTERecord>}, {"OBJE", makeKind<OBJERecord>},
        {"SUBM", makeKind<SUBMRecord>}, {"SUBN", makeKind<SUBNRecord>}, {"_LOG", makeKind<LOGRecord>},
        {"_BOK", makeKind<BookRecord>}, {"_PLC", makeKind<PlaceRecord>}, {"_RPT", makeKind<ReportRecord>}};
    return makers;
}

std::shared_ptr<GEDCOMRecord> makeNewRecord(const std::string& type, const std::string& recordID) {
    if (type == "HEAD") return std::make_shared<HEADRecord>();
    auto found = newMakers().find(type);
    return found != newMakers().end() ? found->second(recordID, type) : std::make_shared<OtherRecord>(recordID, type);
}

std::string formID(const std::string& prefix, long n) { return prefix + std::to_string(n) + "@"; }

// A record type is the tag of the record's first line: a blank, a control
// character or an "@" would end it there and read the rest as other text.
bool isUsableRecordType(std::string_view type) {
    if (type.empty()) return false;
    for (const char c : type) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '@') return false;
    }
    return true;
}

}  // namespace

// ---- IDs

std::string GEDCOMModel::getUniqueID(const std::string& type) { return getUniqueID(type, nullptr); }

std::string GEDCOMModel::getUniqueID(const std::string& type, const RecordsIndices* mergeIndex) {
    const std::string prefix = RecordsIndices::idStartForType(type);
    auto list = recordsIndex_->listForType(type);
    long n = 1;
    if (list) {
        n = static_cast<long>(list->idNumber()) + 1;
        if (static_cast<long>(list->count()) >= n) n = static_cast<long>(list->count()) + 1;
    }
    // A line naming an ID no record has (a file's dangling link, or a link
    // of a record an undo step keeps) keeps it taken: a new record under it
    // would be that line's record, a child or a spouse it was never given.
    auto taken = [&](const std::string& id) {
        return recordsIndex_->recordWithID(id) || (mergeIndex && mergeIndex->recordWithID(id)) ||
               linkHolders_.isNamed(id, *recordsIndex_);
    };
    std::string id = formID(prefix, n);
    while (taken(id)) id = formID(prefix, ++n);
    if (list) list->setIdNumber(static_cast<int32_t>(n));
    return id;
}

// ---- creating

GEDCOMModel::RecordPtr GEDCOMModel::createNewRecordOfType(const std::string& type, const Value& info) {
    return createNewRecordWithID(type, getUniqueID(type), info);
}

GEDCOMModel::RecordPtr GEDCOMModel::createNoteWhenMergingFrom(const GEDCOMModel& other,
                                                              const std::optional<std::string>& recordID) {
    return createNewRecordWithID("NOTE", recordID ? *recordID : getUniqueID("NOTE", &other.recordsIndex()), {});
}

// nullptr for a type that cannot be a record line's tag.
GEDCOMModel::RecordPtr GEDCOMModel::createNewRecordWithID(const std::string& type, const std::string& id,
                                                          const Value& info) {
    if (!isUsableRecordType(type)) return nullptr;
    RecordPtr record = makeNewRecord(type, id);
    record->setModel(this);
    std::string text;
    std::optional<std::string> placeName;
    if (type == "_PLC") {
        placeName = info.string() ? *info.string() : places_->uniquePlaceName("Place ");
        text = "1 _PLACE\n" + GEDCOMRecord::createdText();
    } else {
        text = record->textForNewRecord(type == "INDI" && info.toBool(false));
    }
    const UndoManager::Quiet pause(undoManager(), isUndoFreeType(type));
    {
        // The template is the record's first text, not an edit.
        const UndoManager::Quiet quiet(undoManager());
        record->reparse(record->structureLine() + text);
        // The name is a value, never record text: its line breaks stay in
        // it as a typed name's do, and are written as CONT lines.
        if (placeName)
            if (auto line = record->firstChildWithTag("_PLACE")) line->setContents(GEDCOMRecord::removeReturns(*placeName));
    }
    installRecord(record);
    if (isUndoFreeType(type) && document_) document_->storedReportsChanged();
    return record;
}

std::shared_ptr<OBJERecord> GEDCOMModel::addMultimediaRecord(const std::string& path,
                                                             const std::optional<std::string>& title,
                                                             std::vector<std::string>& addedIDs) {
    const auto found = OBJERecord::multimediaFile(path, multimediaRoot(), fileURL());
    if (!found) return nullptr;
    Dictionary file;
    file.set(OBJERecord::OBJEFileTag(), Value(found->stored));
    if (auto known = std::dynamic_pointer_cast<OBJERecord>(recordType("OBJE", file))) return known;
    auto object = std::dynamic_pointer_cast<OBJERecord>(createNewRecordOfType("OBJE"));
    if (!object) return nullptr;
    const std::string name = title ? *title : std::filesystem::path(found->stored).filename().string();
    object->attachMultimedia(found->stored, name, OBJERecord::getMmFileFormat(found->stored, found->root),
                             std::string());
    addedIDs.push_back(object->grecordID());
    return object;
}

std::shared_ptr<OBJERecord> GEDCOMModel::addMultimediaURL(const std::string& url,
                                                          const std::optional<std::string>& title,
                                                          std::vector<std::string>& addedIDs) {
    Dictionary file;
    file.set(OBJERecord::OBJEFileTag(), Value(url));
    if (auto known = std::dynamic_pointer_cast<OBJERecord>(recordType("OBJE", file))) return known;
    auto object = std::dynamic_pointer_cast<OBJERecord>(createNewRecordOfType("OBJE"));
    if (!object) return nullptr;
    object->attachMultimedia(url, title.value_or(url), std::string("url"), std::string());
    addedIDs.push_back(object->grecordID());
    return object;
}

GEDCOMModel::RecordPtr GEDCOMModel::addNoteRecord(const std::string& text, bool& newRecord) {
    Dictionary line;
    line.set("CONC", Value(text));
    if (RecordPtr known = recordType("NOTE", line)) {
        newRecord = false;
        return known;
    }
    RecordPtr note = createNewRecordOfType("NOTE");
    newRecord = note != nullptr;
    if (note) note->insertNewUserText(text);
    return note;
}

// Only the records that hold such a line are asked, so that a deletion
// costs the links it removes, not the database.
void GEDCOMModel::detachLinksTo(const std::string& recordID) {
    for (const auto& r : linkHolders_.holdersOf(recordID, *recordsIndex_))
        if (holdsRecord(*r) && !beingDeleted(*r)) r->detachLinesNaming(recordID);
}

void GEDCOMModel::changeLinksTo(const std::string& oldID, const std::string& newID, bool withUndo) {
    for (const auto& r : linkHolders_.holdersOf(oldID, *recordsIndex_))
        if (holdsRecord(*r)) r->changeLinesNaming(oldID, newID, withUndo);
}

void GEDCOMModel::noteMergeConflict(GEDCOMRecord& record) {
    if (!collectingConflicts_ || !conflictsNoted_.insert(&record).second) return;
    mergeConflicts_.push_back(std::static_pointer_cast<GEDCOMRecord>(record.shared_from_this()));
}

void GEDCOMModel::collectMergeConflicts(bool collecting) {
    collectingConflicts_ = collecting;
    mergeConflicts_.clear();
    conflictsNoted_.clear();
}

std::vector<GEDCOMModel::RecordPtr> GEDCOMModel::takeMergeConflicts() {
    conflictsNoted_.clear();
    return std::exchange(mergeConflicts_, {});
}

std::vector<GEDCOMModel::RecordPtr> GEDCOMModel::recordsNaming(const std::string& recordID) {
    std::vector<RecordPtr> naming;
    for (auto& r : linkHolders_.holdersOf(recordID, *recordsIndex_))
        if (holdsRecord(*r) && r->namesRecord(recordID)) naming.push_back(std::move(r));
    return naming;
}

// ---- picker lists

std::shared_ptr<RecordsListForPanel> GEDCOMModel::getListFromArray(const Array& items, bool hasIDs,
                                                                   const Dictionary* options, GEDCOMModel* model) {
    std::shared_ptr<RecordsListForPanel> list;
    if (options) {
        const Value* type = options->get("recordType");
        list = RecordsListForPanel::listWithType(type ? type->toString("INDI") : "INDI", model);
        if (const Value* sort = options->get("howSorted"); sort && sort->array()) {
            std::vector<std::string> exprs;
            for (const Value& e : *sort->array())
                if (e.string()) exprs.push_back(*e.string());
            const Value* order = options->get("sortOrder");
            list->setHowSorted(std::move(exprs), static_cast<int32_t>(order ? order->toInteger(-1) : -1));
        }
    }
    for (const Value& item : items) {
        RecordPtr record = hasIDs ? (model ? model->recordWithID(item.toString()) : nullptr)
                                  : item.objectAs<GEDCOMRecord>();
        if (!record) continue;
        if (!list) list = RecordsListForPanel::listWithType(record->recordType(), model);
        list->addRecord(record);
    }
    return list && list->count() > 0 ? list : nullptr;
}

// ---- install and delete

bool GEDCOMModel::holdsRecord(const GEDCOMRecord& record) const {
    // Only the header goes without an ID, and it is never deleted.
    if (record.grecordID().empty()) return record.model() == this;
    return recordsIndex_->recordWithID(record.grecordID(), record.recordType()).get() == &record;
}

std::optional<std::string> goneText(const GEDCOMModel* model, const GEDCOMRecord& record) {
    if (model && model->holdsRecord(record)) return std::nullopt;
    return formatText("%@ (%@) is no longer in the database.", {record.viewName(), record.grecordID()});
}

void GEDCOMModel::insertRecordUUID(GEDCOMRecord& record) {
    if (!record.isType("HEAD") && !record.isType("SUBN")) record.insertUUID();
}

void GEDCOMModel::installRecord(const RecordPtr& record) { installRecord(record, std::nullopt); }

void GEDCOMModel::installRecord(const RecordPtr& record, const std::optional<std::weak_ptr<GEDCOMRecord>>& place) {
    if (!record) return;
    // A record already filed stays as it is. Undoing a merge deletes its
    // note twice (once with the last record linking to it, once by the
    // undo of its own install), so the redo installs it twice.
    if (!record->grecordID().empty() && holdsRecord(*record)) return;
    if (place)
        recordsIndex_->returnRecord(record, *place);
    else
        recordsIndex_->addRecord(record, true);
    linkHolders_.recordChanged(*record);
    if (record->isType("_PLC")) {
        auto place = record->findStructureWithTag("_PLACE");
        places_->addPlace(place ? std::string(place->contents()) : record->viewName(), record);
    }
    if (record->corrupt() != 0) recordsIndex_->addCorruptedRecord(record, true);
    insertRecordUUID(*record);
    NotificationCenter::defaultCenter().post(notification_names::NewRecordCreated, this,
                                             Dictionary{{user_info_keys::NewRecord, Value(record)}});
    if (UndoManager* um = undoManager(); um && um->isUndoRegistrationEnabled())
        um->registerUndo(this, [this, record] { deleteRecord(record); });
}

void GEDCOMModel::deleteRecord(const RecordPtr& record) {
    if (!record) return;
    RecordPtr keep = record;  // the lists may hold the last reference
    const UndoManager::Quiet pause(undoManager(), isUndoFreeType(record->recordType()));
    deleteAndRegister(keep);
    if (isUndoFreeType(record->recordType()) && document_) document_->storedReportsChanged();
}

bool GEDCOMModel::beingDeleted(const GEDCOMRecord& record) const {
    return std::find(deleting_.begin(), deleting_.end(), &record) != deleting_.end();
}

void GEDCOMModel::deleteAndRegister(const RecordPtr& record) {
    if (!isUndoFreeType(record->recordType()) && !record->linksChanged()) {
        deleting_.push_back(record.get());
        struct Done {
            std::vector<const GEDCOMRecord*>& deleting;
            ~Done() { deleting.pop_back(); }
        } done{deleting_};
        record->removeAllLinks();
    }
    if (record->isType("OBJE") && document_) document_->removeThumbnail(record->grecordID());
    // Filed under the name the index knows, which a rename may have left behind.
    if (auto place = std::dynamic_pointer_cast<PlaceRecord>(record)) places_->deletePlace(record, place->currentName());

    // Undo brings it back where it stood, in its type's list (an undone
    // deletion of many records would otherwise come back in reverse order
    // in a list without a sort) and in the albums that held it, so an
    // undone delete loses nothing.
    std::optional<std::weak_ptr<GEDCOMRecord>> place;
    if (auto list = recordsIndex_->listForType(record->recordType())) place = list->placeOf(record.get());
    std::vector<std::pair<std::weak_ptr<RecordsList>, std::weak_ptr<GEDCOMRecord>>> heldIn;
    for (const auto& album : recordsIndex_->albums())
        if (auto held = album->placeOf(record.get())) heldIn.emplace_back(album, std::move(*held));

    std::vector<std::shared_ptr<RecordsList>> changed;
    for (const auto& list : std::vector<std::shared_ptr<RecordsList>>(recordsIndex_->lists()))
        list->recordWasDeleted(record, changed);

    // Registered before the observers hear of it: what they undo of their
    // own (a list the deletion emptied, taken out of the index) comes back
    // first.
    if (UndoManager* um = undoManager(); um && um->isUndoRegistrationEnabled())
        um->registerUndo(this, [this, record, place, heldIn] {
            installRecord(record, place);
            for (const auto& [weak, before] : heldIn)
                if (auto album = weak.lock()) album->returnRecordToAlbum(record, before);
        });
    Array changedLists;
    for (const auto& list : changed) changedLists.emplace_back(list);
    NotificationCenter::defaultCenter().post(
        notification_names::GEDCOMRecordDeleted, this,
        Dictionary{{user_info_keys::ChangedLists, Value(std::move(changedLists))},
                   {user_info_keys::TheRecord, Value(record)}});
}

}  // namespace kl
