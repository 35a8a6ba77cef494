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
// Thread: requests are served one at a time on a thread of their own, as an
// internal script's commands are: attributes are read there, and whatever
// touches windows, undo steps or dialogs is handed to the main thread and
// waited for. pathOf and documents may also be asked on the main thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Value.h"
#include "model/ScriptReply.h"

namespace kl {

class ApplicationScripting;
class DocumentsApplication;
class DocumentScripting;
class GEDCOMRecord;
class RecordStore;

class OutsideScripting {
public:
    static constexpr std::string_view kRoot = "/org/kinlore/KinloreII";
    static constexpr std::string_view kNothing = "/";

    // The numbers of the errors besides -1708.
    static constexpr int kNoSuchObject = ScriptReply::kNoSuchObject;
    static constexpr int kWrongKind = ScriptReply::kWrongKind;
    static constexpr int kNotModifiable = ScriptReply::kNotModifiable;

    OutsideScripting(DocumentsApplication& application, ApplicationScripting& commands);

    // Told before each request is served (on the requests' thread).
    void beginRequest();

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
    // Records (paths) into an album (a path).
    ScriptReply move(const std::string& path, const Array& objects, const std::string& target);

    // ---- paths
    std::string pathOf(const std::shared_ptr<Object>& object);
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
    };
    std::vector<Open> openDocuments();
    std::string documentPath(const std::shared_ptr<DocumentScripting>& document);
    std::shared_ptr<DocumentScripting> documentAtPath(const std::string& path, RecordStore** store);
    ScriptReply noObject(const std::string& path) const;
    // Where a document's elements of a key come from: a record type's
    // list, every record or the albums; the refusal when there is none.
    struct ElementSource;
    std::optional<ScriptReply> elementSource(const std::string& path, const std::string& key, ElementSource& source);
    ScriptReply bulkRead(const Dictionary& arguments);
    ScriptReply applicationCommand(const std::string& name, const Dictionary& arguments);
    ScriptReply documentCommand(DocumentScripting& document, RecordStore* store, const std::string& name,
                                const Dictionary& arguments);

    DocumentsApplication& application_;
    ApplicationScripting& commands_;
    // Documents and other objects keep their number for as long as they
    // live.
    // The open documents as the request under way found them; only the
    // requests' thread uses it.
    std::optional<std::vector<Open>> openDuringRequest_;
    std::mutex mutex_;  // the numbers below; never held while waiting on another thread
    std::uint64_t nextNumber_ = 1;
    std::unordered_map<std::uint64_t, std::weak_ptr<DocumentScripting>> documents_;
    std::unordered_map<std::uint64_t, std::weak_ptr<Object>> objects_;
    std::unordered_map<const void*, std::uint64_t> numbers_;
};

}  // namespace kl
