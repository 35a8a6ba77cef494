/*
 * Does the document side of script commands: it checks paths for new packages, closes windows,
 * fills albums and lets the user pick a record. Work that needs the windows of a document handed
 * in as DocumentScripting runs inside onMain and brings its result back through captured locals.
 * Refusals travel as text, with nullopt meaning that the command may go on. A picked record is not
 * returned here: it is reported later through pickEnded, under the number that pickStarted gave.
 */
#include "scripting/ScriptDocumentCommands.h"

#include <filesystem>
#include <system_error>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "index/AlbumsMenu.h"
#include "index/BrowserWindow.h"
#include "index/DocumentScripting.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexView.h"
#include "foundation/TildePath.h"
#include "model/GEDCOMRecord.h"
#include "scripting/ScriptApplication.h"

namespace kl::script_documents {

namespace fs = std::filesystem;

namespace {

// The document's window in front: a record browser, relatives or search
// window, else its index window.
DocumentWindowController& frontOf(IndexController& index) {
    // Without a windows object or a front window the index itself is returned, so callers compare
    // the address with the index to tell the two cases apart.
    DocumentWindowController* front = index.windows() ? index.windows()->frontGEDCOMcontroller() : nullptr;
    return front ? *front : index;
}

// A path as the file system finds it, without a trailing separator.
fs::path comparable(const std::string& path) {
    std::error_code error;
    // Links are resolved in the part of the path that exists, so two spellings of one file compare
    // equal; if that fails, only the text is tidied.
    fs::path normal = fs::weakly_canonical(fs::path(expandTilde(path)), error);
    if (error) normal = fs::path(expandTilde(path)).lexically_normal();
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> newPackageRefusal(const std::string& path, const std::string& command) {
    // A package is a folder: named with a trailing slash it is the same one.
    std::string named = expandTilde(path);
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    const fs::path target(named);
    if (!target.string().ends_with("gedpkg")) return command + " must be to file with extension 'gedpkg'";
    std::error_code error;
    // The link itself is examined, not its target, so a link that leads nowhere still counts as
    // something in the way.
    if (fs::exists(fs::symlink_status(target, error))) return command + " cannot overwrite an existing file";
    // A bare name such as x.gedpkg has an empty parent, which would fail the folder test; it is
    // checked against the current folder instead.
    const fs::path folder = target.parent_path().empty() ? "." : target.parent_path();
    if (!fs::is_directory(folder, error)) return command + " has folder that does not exist or is inaccessible";
    return std::nullopt;
}

std::string needsAPathRefusal(const std::string& command) {
    return command + " needs a path for a document that was never saved: give a path to save it to";
}

bool isOwnFile(DocumentScripting& document, const std::string& path) {
    // A document that was never saved has no path and so matches nothing.
    const std::optional<std::string> own = document.filePath();
    return own && !path.empty() && comparable(*own) == comparable(path);
}

std::string closeFrontChild(DocumentScripting& document, ScriptApplication& application, bool behindIndex) {
    std::string title;
    // The title is captured by reference and read right after, which relies on onMain returning
    // only once the work is done. It stays empty when there is no window to close.
    document.onMain([&](IndexController& index) {
        DocumentWindowController* front = &frontOf(index);
        // The index window is the document itself: it stays.
        if (front == &index) front = behindIndex && index.windows() ? index.windows()->frontChildController() : nullptr;
        if (!front || front == &index) return;
        // Read before the close, while the controller can still be asked for its window.
        title = application.windowTitle(front->window());
        index.windows()->closeWindow(front);
    });
    return title;
}

void populateAlbum(IndexController& index, const std::shared_ptr<RecordsList>& album) {
    // An album no longer in the store gets a new one, as the menu's "New
    // Album" item would.
    int tag = AlbumsMenu::kNewAlbumTag;
    // Album numbers count from 1 and tags from kFirstAlbumTag, so album 3 gets that tag plus 2; a
    // number of 0 means not in the store and keeps the new album tag.
    if (const long number = index.recordsIndex().albumNumber(album))
        tag = AlbumsMenu::kFirstAlbumTag + static_cast<int>(number - 1);
    DocumentWindowController& front = frontOf(index);
    if (&front == &index) {
        index.populateAlbum(tag);
        return;
    }
    // Other windows take an album rather than a tag, so the index turns the tag into one first; if
    // it has none to give, nothing is filled.
    if (auto into = index.albumForItemTag(tag)) front.populateAlbum(*into);
}

std::optional<std::string> chooseOneRecord(DocumentScripting& document, const std::string& type, const Array& items,
                                           const std::string& givenPrompt) {
    const std::string prompt = givenPrompt.empty() ? std::string("Select one record") : givenPrompt;
    // No failure means only that the pick was begun or already ended as cancelled, not that a
    // record was chosen.
    std::optional<std::string> failure;
    const bool open = document.onMain([&](IndexController& index) {
        std::shared_ptr<RecordsListForPanel> list;
        if (!type.empty()) {
            auto records = index.recordsIndex().listForType(type);
            if (!records) {
                failure = "The command must specify valid 'by type' or 'from list' argument";
                return;
            }
            list = RecordsListForPanel::listWithList(*records);
        } else {
            // The first item decides how the whole list is read: after a string only strings are
            // kept, otherwise only records, so a string, a record and a string leave the two
            // strings.
            const bool hasIDs = !items.empty() && items.front().isString();
            Array usable;
            for (const Value& item : items)
                if (hasIDs ? item.isString() : item.objectAs<GEDCOMRecord>() != nullptr) usable.push_back(item);
            if (usable.empty()) {
                failure = "The provided list does not have any records";
                return;
            }
            list = GEDCOMModel::getListFromArray(usable, hasIDs, nullptr, &index.gedcomModel());
            if (!list) {
                failure = "The provided list does not have any records or the records are missing or corrupted";
                return;
            }
        }
        // Taken only once the list is ready, so a refused argument leaves no pick open. From here
        // on each way out has to end this pick, as the missing view below does at once.
        const std::uint64_t pick = DocumentScripting::pickStarted();
        IndexView* view = index.view();
        if (!view) {
            DocumentScripting::pickEnded(nullptr, pick);
            return;
        }
        Dictionary options;
        options.set("message", Value(prompt));
        options.set("mustSelect", Value("YES"));
        // A picker that lets its answer go unanswered (Cancel, or closed)
        // leaves the pick cancelled rather than shown for ever.
        struct Unanswered {
            std::uint64_t pick = 0;
            bool answered = false;
            ~Unanswered() {
                if (!answered) DocumentScripting::pickEnded(nullptr, pick);
            }
        };
        // Shared because the callback can be copied: the destructor must run when the last copy
        // goes, not with the first.
        auto unanswered = std::make_shared<Unanswered>();
        unanswered->pick = pick;
        view->runRecordPickerUnasked(list, options,
                              [unanswered](const std::shared_ptr<GEDCOMRecord>& picked, const Dictionary&) {
                                  // Set before the answer is passed on, so that the destructor
                                  // does not end the same pick again as cancelled.
                                  unanswered->answered = true;
                                  DocumentScripting::pickEnded(picked, unanswered->pick);
                              });
    });
    // A reason found inside the work is kept; this one is used only when onMain answers false.
    if (!open && !failure) failure = "The document is no longer open";
    return failure;
}

}  // namespace kl::script_documents
