#pragma once
// OutsideScripting: the object model that outside scripts address, apart
// from the transport that carries their requests. The application, each
// open document, the records of a document by ID and every other object a
// reply hands out (albums, structures, windows) have a path; a request
// names a path and reads a property, sets one, sends a command or asks
// for an element. Properties and commands go through the same attribute
// tables and command handlers that internal scripts use.
//
// Paths: "/org/kinlore/KinloreII" the application,
// ".../documents/<n>" a document, ".../documents/<n>/records/<ID>" a
// record (the ID without its "@" signs, every character other than a
// letter or digit written "_" and two hex digits), ".../objects/<n>" any
// other object. "/" stands for nothing.
//
// Errors: a refusal (what the program will not do) has the number -1708
// and says why; a request that names no such object or property, a
// property that cannot be set or a value of the wrong kind has its own
// number and a text that names what was wrong. Nothing changes when a
// request is refused.
//
// Ownership: made by the transport over the application object it
// borrows.
// Thread: requests are served on threads of their own, as an internal
// script's commands are, each while its thread holds the main thread
// (foundation/MainThreadHold), so that one request at a time reads or
// changes anything: attributes are read there, and
// whatever touches windows, undo steps or dialogs is handed to the main
// thread and waited for. A long request lets the main thread run between
// slices and then finds its objects again: one whose database was closed
// meanwhile is no object any more. pathOf and documents may also be asked
// on the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/MainThreadHold.h"
#include "foundation/Value.h"
#include "model/ScriptReply.h"
#include "model/StructureRef.h"

namespace kl {

class AlbumChoice;
class ApplicationScripting;
class DocumentsApplication;
class DocumentScripting;
class GEDCOMObject;
class GEDCOMRecord;
class RecordStore;
class RecordsList;

class OutsideScripting {
public:
    static constexpr std::string_view kRoot = "/org/kinlore/KinloreII";
    static constexpr std::string_view kNothing = "/";

    // The numbers of the errors besides -1708.
    static constexpr int kNoSuchObject = ScriptReply::kNoSuchObject;
    static constexpr int kWrongKind = ScriptReply::kWrongKind;
    static constexpr int kNotModifiable = ScriptReply::kNotModifiable;
    // A question the caller waited on that nobody answered: the program
    // took it down (the caller's time was up, the program ends or closed
    // it) before the person answered.
    static constexpr int kNotAnswered = -1712;
    // A client's change that could not begin within its bound, whatever it
    // waited behind (foundation/MainThreadHold): refused, and never made
    // later.
    static constexpr int kBusy = -1711;
    static constexpr const char* kBusyText =
        "Kinlore II is waiting for the user to answer a question, close a panel or store what they are typing; "
        "nothing was changed. Try again once they have.";
    // A change to a database whose saved version a revert is reading: the
    // revert would drop it with the database.
    static constexpr const char* kRevertingText =
        "Kinlore II is reverting the document to its saved version, which is being read and will replace it; "
        "nothing was changed. Try again once the revert is over.";

    // What a command sent to an object does, which says how it waits while
    // the user answers a question or has a panel up: one that only reads
    // is answered at once; the client's own question waits as long as its
    // caller does; a change waits a bounded time.
    enum class Kind { Reads, Asks, Changes };
    static Kind commandKind(std::string_view name);

    OutsideScripting(DocumentsApplication& application, ApplicationScripting& commands);

    // Serves one request on a requests' thread: holds the main thread for
    // it (only to read, when `readOnly`) and forgets what the last request
    // found. false, with nothing run, when the main thread cannot be held:
    // the program is ending, or a client's change was let go of while it
    // waited for the user; `refused` then says why.
    bool serve(const std::function<void()>& request, bool readOnly = false,
               MainThreadHold::Refusal* refused = nullptr);
    // Told before each request is served (on the requests' thread).
    void beginRequest();
    // The refusal of a change to the object at `path` (a document, a
    // record, a line, an album) while a revert reads its database's saved
    // version; nullopt when the change may go on. Requests' thread, while
    // serving.
    std::optional<ScriptReply> refusedWhileReverting(const std::string& path);
    // When the request has held the main thread for a slice, lets it run
    // and takes it again; true when it ran: documents may have closed, so
    // objects found before are looked at again before they are read, and
    // the open documents are asked for anew. `eager`: a test's hook may
    // make it run at this point however quick the request is.
    bool letMainThreadRun(bool eager = false);
    // The client whose request the calling thread serves ("" when
    // unknown); its undo groups are its own. Requests' thread, while
    // serving.
    void setClient(std::string client) { request_.client = std::move(client); }
    // When the client stops waiting for the answer to the request (none:
    // it waits as long as it takes). A question it asks is taken down
    // then, unanswered. Requests' thread, while serving.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
        request_.deadline = deadline;
    }
    // The client has left the bus: the undo groups it opened and did not
    // close are closed, so that later changes (the user's) are steps of
    // their own. Requests' thread, while serving.
    void clientLeft(const std::string& client);
    // Tests only: called on the requests' thread each time a bulk read
    // lets the main thread run, before it takes it again (what the hook
    // posts runs first); while set, a bulk read lets it run after every 256
    // objects however quick it is. Set while no request runs.
    static void setBetweenSlices(std::function<void()> hook);

    // ---- any object
    // A property: text, a number or boolean (application), an object or a
    // list of objects.
    ScriptReply get(const std::string& path, const std::string& key);
    ScriptReply set(const std::string& path, const std::string& key, const Value& value);
    // A command of the object (a record's, a document's) or of the
    // application, which every object hands on.
    ScriptReply command(const std::string& path, const std::string& name, const Dictionary& arguments);

    // ---- the application's documents, front first
    ScriptReply documents();
    ScriptReply documentAt(std::int64_t index);
    ScriptReply documentNamed(const std::string& name);
    ScriptReply makeDocument();
    ScriptReply deleteDocument(const std::string& path);

    // ---- a document's elements by element key ("indiRecords",
    // "gedcomRecords", "userAlbumsRecords", ...)
    ScriptReply elements(const std::string& path, const std::string& key);
    ScriptReply elementAt(const std::string& path, const std::string& key, std::int64_t index);
    ScriptReply elementNamed(const std::string& path, const std::string& key, const std::string& name);
    ScriptReply elementWithID(const std::string& path, const std::string& key, const std::string& id);
    // A new album (its "name" among the properties) or a new record of the
    // key's type (an individual's "sex", a place's "name").
    ScriptReply make(const std::string& path, const std::string& key, const Dictionary& properties);
    ScriptReply deleteAt(const std::string& path, const std::string& key, std::int64_t index);
    // Records into an album of the document, or dropped onto a record
    // (a note onto an individual links it there), as one undo step. Moving
    // and copying do the same: a record stays where it is and is added or
    // linked.
    ScriptReply move(const std::string& path, const Array& objects, const std::string& target);

    // ---- a record's or structure's child structures, each change one undo
    // step of the document
    // A new child: "name" (its tag, one word) and "contents" among the
    // properties; at the index, the end when the index is negative or past
    // the end.
    ScriptReply makeStructure(const std::string& path, const Dictionary& properties, std::int64_t index);
    // Puts a new child, as makeStructure describes it, in the place of the
    // child at the index (with everything below it); an index at or past
    // the end adds it last.
    ScriptReply replaceStructureAt(const std::string& path, const Dictionary& properties, std::int64_t index);
    // Removes the child at the index; an index outside does nothing.
    ScriptReply deleteStructureAt(const std::string& path, std::int64_t index);
    // Removes the structure, or deletes the record, at the path.
    ScriptReply deleteObject(const std::string& path);
    // Moves a structure of the same document, or puts a copy of it, among
    // the children of the path's node: before `before` (one of those
    // children), or at the end for "/". A copy answers the new structure.
    ScriptReply moveStructure(const std::string& path, const std::string& structure, const std::string& before);
    ScriptReply copyStructure(const std::string& path, const std::string& structure, const std::string& before);

    // ---- an album's records: by index (from 0), name or ID; records of
    // the album's document added; the record at an index taken out (an
    // index outside does nothing). Each change is one undo step.
    ScriptReply albumRecordAt(const std::string& path, std::int64_t index);
    ScriptReply albumRecordNamed(const std::string& path, const std::string& name);
    ScriptReply albumRecordWithID(const std::string& path, const std::string& id);
    ScriptReply albumAdd(const std::string& path, const Array& records);
    ScriptReply albumDeleteAt(const std::string& path, std::int64_t index);

    // ---- a family's spouses as records ("husbandRec", "wifeRec"): read as
    // the record or "" and set to an individual of the right sex
    static bool isSpouseProperty(const std::string& key);

    // ---- paths
    std::string pathOf(const std::shared_ptr<Object>& object);
    // Tests: how many table entries pathOf has looked through, all told,
    // to forget objects that have gone.
    std::size_t forgettingVisits() {
        std::lock_guard lock(mutex_);
        return forgettingVisits_;
    }
    // The object at the path; nullptr when the path names none (the
    // application has no Object of its own and answers nullptr too).
    std::shared_ptr<Object> objectAt(const std::string& path);
    // A record ID as a path element ("@I1@" is "I1") and back; "" for
    // what no escaping made.
    static std::string escapeID(std::string_view recordID);
    static std::string unescapeID(std::string_view escaped);

    // The document path of the open document that shows this store;
    // "" when none.
    std::string documentPathOfStore(const RecordStore* store);

private:
    struct Open {
        std::shared_ptr<DocumentScripting> document;
        RecordStore* store = nullptr;
        std::string name;
        bool reverting = false;
    };
    std::vector<Open> openDocuments();
    std::string documentPath(const std::shared_ptr<DocumentScripting>& document);
    std::shared_ptr<DocumentScripting> documentAtPath(const std::string& path, RecordStore** store);
    ScriptReply noObject(const std::string& path) const;
    // Whether the store is that of an open document (compared, never read).
    bool isOpenStore(const RecordStore* store);
    // The record a node is, or is in; nullptr when it is in none.
    static std::shared_ptr<GEDCOMRecord> recordOf(const std::shared_ptr<Object>& object);
    // Where a document's elements of a key come from: a record type's
    // list, every record or the albums; the refusal when there is none.
    struct ElementSource;
    std::optional<ScriptReply> elementSource(const std::string& path, const std::string& key, ElementSource& source);
    // The one element of the key's source that the lookup of its kind
    // finds; `missing` is the refusal when it finds none.
    struct ElementLookup;
    ScriptReply element(const std::string& path, const std::string& key, const ElementLookup& lookup,
                        const std::string& missing);
    ScriptReply bulkRead(const Dictionary& arguments);
    ScriptReply applicationCommand(const std::string& name, const Dictionary& arguments);
    ScriptReply documentCommand(DocumentScripting& document, RecordStore* store, const std::string& name,
                                const Dictionary& arguments);
    // The export of the document, or of its n-th user album.
    ScriptReply exportCommand(DocumentScripting& document, const Dictionary& arguments, const AlbumChoice& records);
    ScriptReply printCommand(DocumentScripting& document, const Dictionary& arguments);
    // A record, or a structure in a record; nullptr for anything else.
    std::shared_ptr<GEDCOMObject> nodeAt(const std::string& path);
    ScriptReply noStructures(const std::string& path);
    ScriptReply notAnAlbum(const std::string& path);
    // The record of the album at the path that `find` picks, read on the
    // main thread; `which` names it in the refusal when there is none.
    using AlbumLookup = std::function<std::shared_ptr<GEDCOMRecord>(const RecordsList& album)>;
    ScriptReply albumRecord(const std::string& path, const AlbumLookup& find, const std::string& which);
    ScriptReply placeStructure(const std::string& path, const std::string& structure, const std::string& before,
                               bool copy);

    DocumentsApplication& application_;
    ApplicationScripting& commands_;
    // The request a thread serves: its client, and the open documents as
    // it found them. Each requests' thread has its own: a request that
    // lets go of the main thread (a long wait) lets another client's be
    // served meanwhile.
    struct Request {
        bool serving = false;  // within serve()
        std::string client;
        std::optional<std::chrono::steady_clock::time_point> deadline;
        std::optional<std::vector<Open>> open;
    };
    static thread_local Request request_;
    // While serving only: the undo groups each client opened and has not
    // closed, one entry per group.
    std::unordered_map<std::string, std::vector<std::weak_ptr<DocumentScripting>>> undoGroups_;
    // Documents and other objects keep their number for as long as they
    // live.
    std::mutex mutex_;  // the numbers below; never held while waiting on another thread
    std::uint64_t nextNumber_ = 1;
    std::unordered_map<std::uint64_t, std::weak_ptr<DocumentScripting>> documents_;
    std::unordered_map<std::uint64_t, std::weak_ptr<Object>> objects_;
    // A structure travels as a new shared_ptr each time, whose control
    // block ends with the reply; its number holds the line itself, so that
    // the path stays good while the line is in its record.
    std::unordered_map<std::uint64_t, StructureRef> structures_;
    // The record of each line in structures_, kept with it: a closed
    // database's records are freed on another thread, which would
    // otherwise change a line held here while a request reads it.
    std::unordered_map<std::uint64_t, std::shared_ptr<GEDCOMRecord>> structureRecords_;
    std::unordered_map<const void*, std::uint64_t> numbers_;
    // The sizes at which the tables above are next looked through for what
    // has gone.
    static constexpr std::size_t kFirstSweep = 4096;
    std::size_t structuresSweepAt_ = kFirstSweep;
    std::size_t objectsSweepAt_ = kFirstSweep;
    std::size_t forgettingVisits_ = 0;
};

}  // namespace kl
