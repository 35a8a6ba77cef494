#pragma once
// DocumentsApplication: the application object ("klapp") as scripts see it
// in Kinlore II, where databases are open: its "documents" (a script list)
// and its "frontDocument" (the first of them, or the script's None), its
// "windows" (the documents' window controllers), with
// everything else the application answers.
//
// Ownership: shared by the script controller and the runs that read it.
// Thread: asked from a script's thread; the open documents are read on the
// main thread while the script waits.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/ScriptApplication.h"

namespace kl {

class DocumentScripting;
class DocumentWindowController;
class DocumentWindows;
class GEDCOMDocument;
class RecordStore;

class DocumentsApplication : public ScriptApplication {
public:
    // The open documents, front first; called on the main thread.
    using Documents = std::function<std::vector<GEDCOMDocument*>()>;

    // Closes an open document without asking; main thread.
    using Closer = std::function<void(GEDCOMDocument&)>;

    explicit DocumentsApplication(Documents documents = {}) : documents_(std::move(documents)) {}
    void setDocuments(Documents documents) { documents_ = std::move(documents); }
    void setCloser(Closer closer) { closer_ = std::move(closer); }
    // Tells the user a script's close of the document was refused because
    // they type in it; main thread, returning at once.
    using CloseRefused = std::function<void(GEDCOMDocument&)>;
    void setCloseRefused(CloseRefused told) { closeRefused_ = std::move(told); }
    // Closes the open document a script holds, dropping its unsaved
    // changes; false when it is not open here or nothing can close it, or
    // when the user is typing a value in it (`refusal` then says so).
    // Called from a script's thread.
    bool closeDocument(const DocumentScripting& document, std::string* refusal = nullptr);
    std::shared_ptr<Object> klis_getObjectAttribute(const std::string& name, ISInterpreter* sender) override;
    // The open documents front first, each with its record store and the
    // name scripts know it by; a document no index window shows yet is
    // left out. Main thread.
    struct OpenDocument {
        std::shared_ptr<DocumentScripting> scripting;
        RecordStore* store = nullptr;
        std::string name;
        // A revert reads its saved version, which is to replace it.
        bool reverting = false;
    };
    std::vector<OpenDocument> openDocumentsNow();
    // The window controllers of the open documents ("windows"), each
    // document's front window first. Called from a script's thread.
    Array orderedWindows();
    // The window list of the open document the controller still belongs
    // to (a script may hold one after its window closed); nullptr when
    // none. Main thread.
    DocumentWindows* windowListOf(const DocumentWindowController* window);
    bool isOpenWindow(const DocumentWindowController* window) { return windowListOf(window) != nullptr; }

private:
    Documents documents_;
    Closer closer_;
    CloseRefused closeRefused_;
};

}  // namespace kl
