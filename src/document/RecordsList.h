#pragma once
// RecordsList: one ordered list of records: all records of a type, the one
// header or submission, the reports, the damaged records, or a user album.
// It keeps the display order, an ID dictionary for the lists of types 0-3,
// the sort that new records follow, album membership with undo, and its
// stored form, the album dictionary kept in the package attributes.
//
// Ownership: holds its records through shared_ptr (a record stays alive for
// an undo action or a worker after it leaves every list); the model is a
// plain back pointer (the model owns the index that owns the list). Lists
// are made with std::make_shared so that undo actions can hold them weakly.
//
// Records added and removed many at a time (a deletion of thousands of
// records, its Undo and Redo, the Undo of a merge) are not moved into or out
// of the order one by one, which would move the whole list each time: a
// removed record leaves an empty slot, an added one waits, and an edited
// record of a sorted list is only noted; the order takes them all in, in
// one pass, when it is next read. Whatever reads the list sees it settled.
//
// Thread: main thread; a reading worker fills lists while the main thread
// waits, and writers read them the same way (the parts of a writer side by
// side read the order only once it is settled).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/RecordIDTable.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"
#include "model/ISScripting.h"
#include "model/RecordStore.h"

namespace kl {

class ByteSink;
class GEDCOMModel;
class GEDCOMRecord;
class IndexStyle;
class KLExpression;
template <class Owner>
class ScriptAttributeTable;

// Kinds of list, stored as "Album Type ID".
enum ListType : int32_t {
    ListRecordType = 0,
    ListSingleRecord = 1,
    ListUserDefinedType = 2,
    ListReports = 3,
    ListCorrupted = 4,
    ListUserAlbum = 5,
};

class RecordsList : public ISScripting, public std::enable_shared_from_this<RecordsList> {
public:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;
    using Records = std::vector<RecordPtr>;

    // Keys of the album dictionary.
    static constexpr const char* kRecordType = "Album Record Type";
    static constexpr const char* kName = "Album Name";
    static constexpr const char* kSortingArray = "Album Sorting Array";
    static constexpr const char* kTypeID = "Album Type ID";
    static constexpr const char* kRecordIDs = "Album Record IDs";
    static constexpr const char* kSelectedIDs = "Album Selected IDs";
    static constexpr const char* kLegacySorting = "Album Sorting";

    RecordsList(std::string recordType, GEDCOMModel* model);
    RecordsList();  // key "_Unk", no model
    ~RecordsList() override;
    RecordsList(const RecordsList&) = delete;
    RecordsList& operator=(const RecordsList&) = delete;

    static std::shared_ptr<RecordsList> listWithType(std::string recordType, std::string name, GEDCOMModel* model);
    // Starts observing; called once by the makers above (not by the constructor,
    // which cannot hand out weak references yet).
    virtual void registerMethods();
    // For a model that is going: no later notification reaches the list.
    void stopObserving() { observations_.clear(); }

    // ---- stored form
    static std::shared_ptr<RecordsList> listFromDictionary(const Dictionary& album, GEDCOMModel* model);
    Dictionary listDictionary() const;

    // ---- membership
    virtual bool listUsesIdDict() const;
    // Appends; a single-record list that is taken refuses the record and
    // marks it as an extra record instead.
    virtual void addRecord(const RecordPtr& record);
    // Room for `count` records in all, so a large read does not rebuild the
    // ID table over and over as it fills.
    void reserveRecords(std::size_t count);
    // Sorted insertion when the list has a sort; `toIDList` also enters the ID.
    void addRecord(const RecordPtr& record, bool toIDList);
    void removeRecord(const RecordPtr& record);
    void recordWasDeleted(const RecordPtr& record, std::vector<std::shared_ptr<RecordsList>>& theLists);
    virtual void updateRecordIDState(const Notification& note);
    // Every record of a type list (but a single-record one) gets a UUID if
    // it has none; names the undo action when any did.
    void verifyUUIDs(const Notification& note);
    bool contains(const GEDCOMRecord* record) const;
    // The same answer, for a list of a type from its ID dictionary: asked
    // for each record of a large change, it walks nothing.
    bool holds(const GEDCOMRecord* record) const;
    // Where the list holds a record, for bringing it back there: the record
    // after it (expired when it was the last); nullopt when the list does
    // not hold the record.
    std::optional<std::weak_ptr<GEDCOMRecord>> placeOf(const GEDCOMRecord* record) const;
    // Brings a record taken out back where it stood: right before the record
    // that followed it (placeOf), or last when that record is no longer
    // here; a list of a type enters it under its ID too.
    void returnRecord(const RecordPtr& record, const std::weak_ptr<GEDCOMRecord>& before);

    // ---- albums (do nothing unless this is a user album)
    void addRecordToAlbum(const RecordPtr& record);
    // Records that join an album made in the same undo step (a merge's):
    // undoing that step takes the album away with them, so they register
    // nothing of their own, and none of them can be in the album yet.
    void addRecordsToNewAlbum(const Records& records);
    void removeRecordFromAlbum(const RecordPtr& record);
    // Brings a record taken out of the album back where it stood
    // (returnRecord). No undo of its own (the undo that calls it has its
    // redo); posts "Record Album Changed". False when the album holds the
    // record already.
    bool returnRecordToAlbum(const RecordPtr& record, const std::weak_ptr<GEDCOMRecord>& before);
    void addRecordToAlbumsWithRecord(const RecordPtr& record, const RecordPtr& other);
    // mode 0 intersection, 1 union, -1 difference
    void ISFilterAlbum(const RecordsList& other, int mode);
    // Undoable; posts "Records List Name Changed".
    void setName(std::string name);
    void initName(std::string name) { name_ = std::move(name); }

    // ---- lookups
    RecordPtr recordWithID(std::string_view recordID) const {
        return recordWithID(recordID, RecordIDTable::hashOf(recordID));
    }
    // The same with the ID's RecordIDTable::hashOf, for a caller that asks
    // every list.
    RecordPtr recordWithID(std::string_view recordID, std::uint64_t hash) const {
        GEDCOMRecord* found = idDict_.find(recordID, hash);
        return found ? found->weakRecord().lock() : nullptr;
    }
    RecordPtr recordWithIDIncludingAlbums(const std::string& recordID) const;
    RecordPtr recordWithViewName(const std::string& name) const;
    RecordPtr recordWithIndex(long index) const;
    RecordPtr recordMatchingTags(const Dictionary& tags) const;
    Records recordsWithTag(const std::string& tag, const std::string& content, bool matchCase) const;
    // The other records of the list that could merge with `record`.
    Records mergeableWith(const RecordPtr& record) const;
    RecordPtr stepRecord(int step, const RecordPtr& from) const;
    bool validateStepRecord(int step, const RecordPtr& from) const;
    std::vector<std::string> recordIDArray() const;
    Dictionary recordIDDictionary() const;
    std::string readAlbumID() const;
    std::string grecordID() const;
    std::string viewName() const override { return name_; }
    // The individuals of the list whose sex is the letter.
    Records singleSexINDIs(char16_t sex) const;

    // ---- scripting (RecordsList+Scripting.cpp): an album as scripts see
    // it: "id", "name" (which may be set), "class", "count" and its
    // "records". Read on the main thread while the script waits.
    static const ScriptAttributeTable<RecordsList>& scriptAttributes();
    std::optional<std::string> klis_getAttribute(const std::string& name, ISInterpreter* sender) override;
    bool klis_setAttribute(const std::string& name, const std::string& value, ISInterpreter* sender) override;
    std::shared_ptr<Object> klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) override;

    // ---- upkeep
    void simplifyGEDCOMInList(int mode);
    // Each multimedia record's file lines tidied and its embedded
    // thumbnail taken out.
    void scanMultimediaFiles(int mode);
    void convert_REFToArray();

    // ---- writing (RecordsList+Writing.cpp)
    // Each record in the stored form, counted; the buffer goes to the sink
    // through the model whenever it passes the flush threshold. Only lists
    // of record types and the stored reports write.
    void writeGEDCOM(std::string& buffer, ByteSink& sink, std::atomic<int32_t>& recs) const;

    // ---- sorting
    // Where a record belongs in the order; the count when it goes last.
    std::size_t insertLocationForRecord(const GEDCOMRecord& record) const;
    std::size_t insertLocationForString(const std::string& value, const KLExpression& sort, bool numeric,
                                        const std::optional<std::string>& altValue, const KLExpression* altSort,
                                        bool altNumeric) const;
    // Position of the last record with a non-blank value, -1 when none.
    long lastNonBlank(const KLExpression& sort, const KLExpression* altSort) const;
    // Type-ahead: the position of the record nearest the text's place whose
    // sort value starts with the text (case-insensitive), or of the record
    // the text would stand before; -1 when the list is unsorted or empty.
    long findSortedString(const std::string& typed, std::string* match) const;
    // Re-places one edited record; posts "List Order or Text Changed Notification".
    void updateRecordState(const Notification& note);
    // Sorts by a column of the list's style; a second sort by the same
    // column reverses the order. Posts "Column Order Changed".
    void sortColumn(int column);

    // ---- writers (lists of types 0 to 2; `recs` counts the records written)
    // The export form when `forExport`, else the stored form; stops when the
    // model's delegate no longer reports status 0.
    void exportGEDCOM(std::string& text, bool allowCache, std::atomic<int32_t>& recs, bool forExport) const;
    // The export form of each record, each followed by its thumbnail when
    // asked; stops like exportGEDCOM.
    void exportOBJEGEDCOM(std::string& text, bool allowCache, std::atomic<int32_t>& recs, bool thumbnails) const;

    // ---- accessors
    const std::string& recordType() const { return recordType_; }
    void setRecordType(std::string type) { recordType_ = std::move(type); }
    const std::string& name() const { return name_; }
    const Records& order() const {
        settle();
        return order_;
    }
    Records& mutableOrder() {
        settle();
        return order_;
    }
    void setOrder(Records order);
    const std::vector<std::string>& readOrder() const { return readOrder_; }
    void setReadOrder(std::vector<std::string> ids) { readOrder_ = std::move(ids); }
    // Without settling: a count asked after each of many changes costs
    // nothing.
    std::size_t count() const;
    int32_t listType() const { return listType_; }
    void setListType(int32_t type) { listType_ = type; }
    const std::shared_ptr<IndexStyle>& indexStyle() const { return indexStyle_; }
    void setIndexStyle(std::shared_ptr<IndexStyle> style) { indexStyle_ = std::move(style); }
    const std::vector<std::string>& howSorted() const { return howSorted_; }
    void setHowSorted(std::vector<std::string> sort, int32_t order) {
        howSorted_ = std::move(sort);
        sortOrder_ = order;
    }
    int32_t sortOrder() const { return sortOrder_; }
    void setSortOrder(int32_t order) { sortOrder_ = order; }
    bool canSort() const { return canSort_; }
    void setCanSort(bool can) { canSort_ = can; }
    // The store; nullptr once its database has closed: an album a script
    // still holds outlives the store and must not reach it.
    GEDCOMModel* model() const { return storeClosed() ? nullptr : model_; }
    void setModel(GEDCOMModel* model);
    // Whether the list belonged to a database that has closed since.
    bool storeClosed() const { return store_ && !RecordStore::isOpen(store_); }
    const std::vector<std::string>& selectedRecords() const { return selectedRecords_; }
    void setSelectedRecords(std::vector<std::string> ids) { selectedRecords_ = std::move(ids); }
    int32_t idNumber() const { return idNumber_; }
    void setIdNumber(int32_t n) { idNumber_ = n; }
    const RecordIDTable& idDict() const { return idDict_; }
    const Records& albumRecords() const { return order(); }

protected:
    std::shared_ptr<RecordsList> sharedList() { return shared_from_this(); }
    std::vector<Observation> observations_;
    RecordIDTable idDict_;

private:
    // The record whose two sort texts are the given first text and start
    // with the second; -1 when none is.
    long findSortedTwoKeys(const std::string& primary, const std::string& secondary, std::string* match) const;
    long lastNonBlankIn(const KLExpression& sort, const KLExpression* altSort) const;
    std::size_t insertLocationIn(const std::string& value, const KLExpression& sort, bool numeric,
                                 const std::optional<std::string>& altValue, const KLExpression* altSort,
                                 bool altNumeric, long lastNonBlank) const;

    // ---- changes waiting for the next read (RecordsList+Waiting.cpp)
    struct Waiting;
    Waiting& waiting() const;
    // Takes in what waits; every read of the order comes through here.
    void settle() const;
    // The slot of the order holding the record; npos when none does.
    std::size_t slotOf(const GEDCOMRecord* record) const;
    // Empties the record's slot.
    void dropFromOrder(const RecordPtr& record);
    // Adds the record when the order is next read: in its sorted place
    // (last in a list without a sort), or, with `before`, right before
    // that record (last when it is null).
    void addWhenRead(const RecordPtr& record);
    void addBeforeWhenRead(const RecordPtr& record, const GEDCOMRecord* before);
    // The edited record goes to its sorted place when the order is next
    // read, if it no longer stands there.
    void placeWhenRead(const GEDCOMRecord* record);
    bool adding(const GEDCOMRecord* record) const;
    // The record brought back that will stand first right before `record`
    // (null: at the end) once the additions are taken in; nullptr when none.
    const RecordPtr* firstBroughtBackBefore(const GEDCOMRecord* record) const;
    // For settle: the out-of-place records among those noted as edited,
    // taken out of the order; then the additions and those put in place.
    Records takeOutOfPlace(const Waiting& waiting) const;
    void placeSorted(Records records) const;
    void placeBefore(const Waiting& waiting) const;

    friend class RecordSorter;
    bool isAlbum() const { return listType_ == ListUserAlbum; }
    void postAlbumChanged() const;
    // The undo of an album change: with a place, bringing the record back
    // there; without, taking it out.
    void registerAlbumUndo(const RecordPtr& record, std::optional<std::weak_ptr<GEDCOMRecord>> returnBefore);
    bool refusesExtraRecord(const RecordPtr& record);

    std::string recordType_;
    // The order; while changes wait, removed records' slots are empty.
    mutable Records order_;
    mutable std::unique_ptr<Waiting> waiting_;
    mutable std::atomic<bool> unsettled_{false};
    mutable std::mutex settling_;
    std::vector<std::string> readOrder_;
    std::string name_;
    std::vector<std::string> howSorted_;
    std::vector<std::string> selectedRecords_;
    int32_t sortOrder_ = -1;
    int32_t listType_ = ListRecordType;
    int32_t idNumber_ = 0;
    bool canSort_ = true;
    GEDCOMModel* model_ = nullptr;
    // The same store as the closed-store table knows it, kept from the time
    // it was alive: a freed model is never converted.
    const RecordStore* store_ = nullptr;
    std::shared_ptr<IndexStyle> indexStyle_;
};

}  // namespace kl
