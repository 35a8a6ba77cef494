#pragma once
// RecordStore: what a record and its structures ask of the store that owns
// the record. The document's record store implements it; tests use a small
// fake. The tree holds it by plain pointer: a store outlives the records it
// lists, and a record taken out of it keeps the pointer so that undoing the
// deletion can put it back.
//
// Thread: the same as the records it serves (the main thread while editing,
// the reading or merging worker while it fills its records). isOpen from
// any thread.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Value.h"
#include "model/StructureRef.h"

namespace kl {

class GEDCOMRecord;
class RecordScriptHost;
class UndoManager;

class RecordStore {
public:
    RecordStore();
    RecordStore(const RecordStore&);
    RecordStore& operator=(const RecordStore&) { return *this; }
    virtual ~RecordStore();

    // Whether the store is still there. Records may outlive their store (a
    // script holds some when their database closes, and the rest are freed
    // on another thread): they ask before they reach it. A store made later
    // at a closed one's address answers for it, wrongly but safely.
    static bool isOpen(const RecordStore* store) noexcept {
        const std::size_t used = usedSlots_.load(std::memory_order_acquire);
        for (std::size_t i = 0; i < used; ++i)
            if (openStores_[i].load(std::memory_order_relaxed) == store) return true;
        return overflowed_.load(std::memory_order_relaxed);
    }

    // The document's undo manager, or nullptr when changes are not undoable.
    virtual UndoManager* undoManager() = 0;
    // The record with that ID (with its "@" signs) and type; an empty type
    // matches any type. nullptr when there is none.
    virtual std::shared_ptr<GEDCOMRecord> recordWithID(std::string_view recordID, const std::string& type) = 0;
    // The singular display name of a record type ("Source" for SOUR).
    virtual std::string singularNameForType(const std::string& type) = 0;

    // Posts a notification on the default centre with the store itself as
    // its object, so that observers can tell one document from another.
    virtual void postNotification(const std::string& name, Dictionary userInfo) = 0;
    // An ID of the type that no record of the store uses.
    virtual std::string getUniqueID(const std::string& type) = 0;
    // Takes a record out of the store with its links, undoably.
    virtual void deleteRecord(const std::shared_ptr<GEDCOMRecord>& record) = 0;
    // Told when a record gave itself a UUID, so the document knows to save.
    virtual void setInsertedSomeUUIDs(bool inserted) = 0;
    // The first record of the type's list, nullptr when the list is empty
    // (what the header links to when an imported file names no submitter).
    virtual std::shared_ptr<GEDCOMRecord> firstRecordOfType(const std::string& type) {
        (void)type;
        return nullptr;
    }
    // The records of the type's list, in list order (empty when none).
    virtual std::vector<std::shared_ptr<GEDCOMRecord>> recordsOfType(const std::string& type) {
        (void)type;
        return {};
    }
    // Every record of the store drops its lines naming the ID, whatever
    // their tag and depth, undoably: nothing names a record once it is
    // gone, whichever side of a link held the line. Records being deleted
    // keep theirs, to come back as they were.
    // A merge left the record holding two lines naming one record that say
    // different things (two pedigrees of one family link): both stay, and
    // the merge under way may report the record.
    virtual void noteMergeConflict(GEDCOMRecord& record) { (void)record; }
    virtual void detachLinksTo(const std::string& recordID) { (void)recordID; }
    // Every line of the store naming the old ID names the new one; a line
    // whose parent names the new one already goes instead, so that a
    // merge keeps each link once.
    virtual void changeLinksTo(const std::string& oldID, const std::string& newID, bool withUndo) {
        (void)oldID;
        (void)newID;
        (void)withUndo;
    }
    // The records of the store holding a line naming the ID, each once.
    virtual std::vector<std::shared_ptr<GEDCOMRecord>> recordsNaming(const std::string& recordID) {
        (void)recordID;
        return {};
    }
    // Told by a record whose lines changed for the first time since the
    // store read its links (GEDCOMRecord::setLinesRead).
    virtual void recordLinesChanged(GEDCOMRecord& record) { (void)record; }
    // The ID of the place record that holds a place name, if any.
    virtual std::optional<std::string> placeRecordIDForName(const std::string& placeName) {
        (void)placeName;
        return std::nullopt;
    }
    // The individuals, then the families, whose level-2 PLAC cites the
    // place name exactly, each with its citing lines in order.
    using PlaceCitation = std::pair<std::shared_ptr<GEDCOMRecord>, std::vector<StructureRef>>;
    virtual std::vector<PlaceCitation> placeCitations(const std::string& placeName) {
        (void)placeName;
        return {};
    }
    // A place record whose name changed is filed under its new name and
    // the events citing the old one follow; nothing when it is filed as
    // named already.
    virtual void placeRecordRenamed(const std::shared_ptr<GEDCOMRecord>& place) { (void)place; }
    // What script commands of the store's records ask of the document;
    // nullptr while no document serves them.
    virtual RecordScriptHost* scriptHost() { return nullptr; }

    // ---- what multimedia records ask of the document behind the store
    // The object under which the store posts its notifications (and the
    // document its root-folder notifications), for observers to match.
    virtual const void* notificationObject() const { return this; }
    // The multimedia root folders, in order, each ending in "/".
    virtual std::vector<std::string> multimediaRoot() const { return {}; }
    // The document's own file; nullopt for an untitled document.
    virtual std::optional<std::filesystem::path> fileURL() const { return std::nullopt; }
    // The cached thumbnail (JPEG bytes) of a multimedia record, if any.
    virtual std::optional<std::string> getThumbnail(const std::string& recordID) {
        (void)recordID;
        return std::nullopt;
    }
    virtual void removeThumbnail(const std::string& recordID) { (void)recordID; }
    // Whether that thumbnail was made at another compression than today's,
    // so it is made again from its file when the file is there.
    virtual bool thumbnailOutOfDate(const std::string& recordID) {
        (void)recordID;
        return false;
    }
    // The note record holding exactly the text, made when there is none
    // (`newRecord` then true); nullptr when the store makes no notes.
    virtual std::shared_ptr<GEDCOMRecord> addNoteRecord(const std::string& text, bool& newRecord) {
        (void)text;
        newRecord = false;
        return nullptr;
    }
    // ---- what the tidying after a read asks of the store
    // A new record of the type from the store's factory, installed (undoably
    // when registration is on); info as the factory reads it (the place name
    // of a _PLC). nullptr when the store makes no records.
    virtual std::shared_ptr<GEDCOMRecord> createNewRecordOfType(const std::string& type, const Value& info = {}) {
        (void)type;
        (void)info;
        return nullptr;
    }
    // The first record of the type whose level-1 lines hold each tag with
    // its text; nullptr when none does.
    virtual std::shared_ptr<GEDCOMRecord> recordType(const std::string& type, const Dictionary& matchingTags) const {
        (void)type;
        (void)matchingTags;
        return nullptr;
    }
    // The place record filed under the name, nullptr when none.
    virtual std::shared_ptr<GEDCOMRecord> placeForName(const std::string& name) const {
        (void)name;
        return nullptr;
    }
    // An embedded `_NSDATA` thumbnail's joined text for a multimedia record:
    // kept as its thumbnail when it holds an image; false when it did not.
    virtual bool setEmbeddedThumbnail(const std::string& recordID, const std::string& contents, std::string* error) {
        (void)recordID;
        (void)contents;
        if (error) *error = "no thumbnail store";
        return false;
    }
    // Style-sheet references ("<!--CSS" comments) to a multimedia record.
    virtual void detachAllCSSLinksTo(const std::string& recordID) { (void)recordID; }
    virtual void addCSSDictionaryObject(const std::string& newID, const std::string& oldID) {
        (void)newID;
        (void)oldID;
    }

protected:
    // The store is going: from now on its records no longer reach it. A
    // store whose records are freed on another thread calls this first.
    void closeStore() noexcept;

private:
    // The open stores, in slots taken and given back on the main thread;
    // few are open at once.
    static constexpr std::size_t kSlots = 1024;
    static std::atomic<const RecordStore*> openStores_[kSlots];
    static std::atomic<std::size_t> usedSlots_;
    static std::atomic<bool> overflowed_;  // more than kSlots were open: every store answers open
    bool registered_ = false;
};

}  // namespace kl
