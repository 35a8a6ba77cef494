/*
 * Keeps a document's window controllers in one ordered list and answers from it. The front entry
 * counts as the index window, so that window has to go in before the others. A request to show a
 * record first looks for a browser already showing it, then may turn a reusable one to it, and
 * last has a new one made, added and shown. Finders that go by stacking order map the platform's
 * window pointers back to controllers through findWindowController. Closing runs through
 * closeWindow, at once or deferred to the dispatcher.
 */
#include "index/DocumentWindows.h"

#include <algorithm>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "foundation/MainThread.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMRecord.h"
#include "model/ISScripting.h"
#include "model/OBJERecord.h"

namespace kl {

namespace {

// Reports stay out of window reuse both ways: a report is not put into a reused browser, and a
// browser showing one is not taken over. A null record counts as no report.
bool isReport(const GEDCOMRecord* record) { return record && record->isType("_RPT"); }

// A main browser: a record browser that is not a child browser.
BrowserWindow* mainBrowser(DocumentWindowController* controller) {
    // The cast of a null controller gives null, so callers may pass a failed lookup straight in.
    auto* browser = dynamic_cast<BrowserWindow*>(controller);
    return browser && !browser->isChildBrowser() ? browser : nullptr;
}

// A file found by its own path, in none of the document's library folders.
bool outsideLibrary(const OBJERecord& object, const GEDCOMModel& model) {
    bool isURL = false;
    const std::string stored = object.mmFileName(&isURL);
    if (stored.empty() || isURL) return false;
    auto found = OBJERecord::multimediaFile(stored, model.multimediaRoot(), model.fileURL());
    // A file that cannot be found at all does not count as outside; one found without a root
    // folder does.
    return found && !(found->root && OBJERecord::inRealMMLibrary(*found->root, model.multimediaRoot(), model.fileURL()));
}

}  // namespace

DocumentWindows::DocumentWindows(UserDefaults& defaults, Platform platform)
    : defaults_(defaults), platform_(std::move(platform)) {}

DocumentWindows::~DocumentWindows() {
    // A window that goes may ask for more closing: a browser opened from
    // another hears that one go and asks to close on the next turn. The
    // windows go first, the newest first and each while the list still
    // holds the rest, and only then are the requests withdrawn, so that
    // none of them outlives this list.
    while (!controllers_.empty()) {
        // Held in a local, the controller is let go after pop_back, so calls made back into the
        // list while it is destroyed no longer find it there.
        const ControllerPtr last = std::move(controllers_.back());
        controllers_.pop_back();
    }
    Dispatcher::current().cancelDeferred(this);
}

void DocumentWindows::makeWindowControllers(ControllerPtr indexController) {
    // Works only on an empty list: a second call, or one after another window was added, changes
    // nothing.
    if (!indexController || !controllers_.empty()) return;
    controllers_.push_back(std::move(indexController));
}

DocumentWindowController* DocumentWindows::indexController() const {
    return controllers_.empty() ? nullptr : controllers_.front().get();
}

void DocumentWindows::addWindowController(ControllerPtr controller) {
    if (controller && !contains(controller.get())) controllers_.push_back(std::move(controller));
}

void DocumentWindows::removeWindowController(const DocumentWindowController* controller) {
    std::erase_if(controllers_, [&](const ControllerPtr& c) { return c.get() == controller; });
}

bool DocumentWindows::contains(const DocumentWindowController* controller) const {
    return std::any_of(controllers_.begin(), controllers_.end(),
                       [&](const ControllerPtr& c) { return c.get() == controller; });
}

BrowserWindow* DocumentWindows::addBrowser(std::shared_ptr<BrowserWindow> browser, bool aside) {
    if (!browser) return nullptr;
    // Taken before the move empties the shared pointer; the list's own reference keeps it valid
    // afterwards.
    BrowserWindow* raw = browser.get();
    addWindowController(std::move(browser));
    if (aside) raw->showBesideTyping();
    else raw->showWindow();
    return raw;
}

BrowserWindow* DocumentWindows::openRecordBrowser(const RecordPtr& record, std::optional<std::string> paneID,
                                                  ISInterpreter* server, bool allowReuse) {
    return showRecordBrowser(record, std::move(paneID), server, allowReuse, false);
}

BrowserWindow* DocumentWindows::showRecordBrowserAside(const RecordPtr& record, std::optional<std::string> paneID) {
    return showRecordBrowser(record, std::move(paneID), nullptr, true, true);
}

BrowserWindow* DocumentWindows::showRecordBrowser(const RecordPtr& record, std::optional<std::string> paneID,
                                                  ISInterpreter* server, bool allowReuse, bool aside) {
    if (!record) return nullptr;
    const std::string pane = paneID.value_or(RecordsIndices::paneIDForRecordType(record->recordType()));
    // The null parent restricts the match to browsers not linked to another, so a linked browser
    // showing the same record does not stop a separate window from opening.
    if (BrowserWindow* shown = findRecordWindow(record, nullptr)) {
        if (aside) shown->showBesideTyping();
        else shown->showWindow();
        // Rebuilt on another pane, the window would take away the field
        // the user types in.
        if (shown->paneID() != pane && !(aside && shown->typedIn())) shown->changeRecord(record, pane);
        return shown;
    }
    // The hook may be unset, and calling an empty std::function throws, hence the test before the
    // call.
    const bool newWindowAsked = platform_.newWindowModifierHeld && platform_.newWindowModifierHeld();
    if (allowReuse && defaults_.boolForKey(kReuseWindows) && !newWindowAsked && !isReport(record.get()))
        if (BrowserWindow* reusable = reusableBrowser(aside)) {
            if (aside) reusable->showBesideTyping();
            else reusable->showWindow();
            reusable->changeRecord(record, pane);
            return reusable;
        }
    if (!platform_.makeBrowser) return nullptr;  // no record browser in this program
    std::shared_ptr<BrowserWindow> made = platform_.makeBrowser(record, nullptr, pane);
    BrowserWindow* browser = addBrowser(made, aside);
    // The script receives a window only when one was made here; the returns above for a shown or
    // reused browser leave its return value untouched.
    if (browser && server) server->setReturnValue(Value(made));
    return browser;
}

BrowserWindow* DocumentWindows::openAssociatedRecordBrowser(const RecordPtr& record, BrowserWindow* parent,
                                                            std::optional<std::string> paneID) {
    if (!record) return nullptr;
    // The parent is part of the match, so one record may have a browser under each of several
    // parents.
    if (BrowserWindow* shown = findRecordWindow(record, parent)) {
        shown->showWindow();
        return shown;
    }
    if (!platform_.makeBrowser) return nullptr;
    return addBrowser(platform_.makeBrowser(record, parent, paneID.value_or(std::string())));
}

bool DocumentWindows::linkNewMMRecord(const RecordPtr& record) const {
    // The record is tested first because findRecordWindow answers a null one with a reusable
    // browser, and the link panel would then start in a window showing something else.
    BrowserWindow* browser = record ? findRecordWindow(record, nullptr) : nullptr;
    return browser && browser->startLinkMmPanel();
}

BrowserWindow* DocumentWindows::findRecordWindow(const RecordPtr& record, BrowserWindow* parent) const {
    if (record) {
        for (const auto& c : controllers_)
            if (BrowserWindow* b = mainBrowser(c.get()); b && b->theRecord() == record && b->linkedBrowser() == parent)
                return b;
        return nullptr;
    }
    return reusableBrowser(false);
}

BrowserWindow* DocumentWindows::reusableBrowser(bool aside) const {
    if (!platform_.windowsFrontToBack) return nullptr;
    // The platform lists windows of the whole application; those without a controller here come
    // back as null and are passed over.
    for (const void* window : platform_.windowsFrontToBack()) {
        BrowserWindow* b = mainBrowser(findWindowController(window));
        if (b && !b->linkedBrowser() && !isReport(b->theRecord().get()) && !(aside && b->typedIn())) return b;
    }
    return nullptr;
}

RelativesWindow* DocumentWindows::findRecordTree(const RecordPtr& record, const std::string& type) const {
    for (const auto& c : controllers_)
        if (auto* r = dynamic_cast<RelativesWindow*>(c.get()); r && r->rootRecord() == record && r->viewStyle() == type)
            return r;
    return nullptr;
}

BrowserWindow* DocumentWindows::findWindowWithParent(const BrowserWindow* browser) const {
    for (const auto& c : controllers_)
        if (auto* b = dynamic_cast<BrowserWindow*>(c.get()); b && b->isChildBrowser() && b->parentBrowser() == browser)
            return b;
    return nullptr;
}

DocumentWindowController* DocumentWindows::findWindowController(const void* window) const {
    // Controllers answer nullptr until their window exists, so a null argument would otherwise
    // match one of those.
    if (!window) return nullptr;
    for (const auto& c : controllers_)
        if (c->window() == window) return c.get();
    return nullptr;
}

DocumentWindowController* DocumentWindows::frontGEDCOMcontroller() const {
    // The index window is also the answer when the order is known but none of the listed windows
    // belongs to this document.
    if (platform_.windowsFrontToBack)
        for (const void* window : platform_.windowsFrontToBack())
            if (DocumentWindowController* controller = findWindowController(window)) return controller;
    return indexController();
}

DocumentWindowController* DocumentWindows::frontChildController() const {
    const DocumentWindowController* index = indexController();
    if (platform_.windowsFrontToBack)
        for (const void* window : platform_.windowsFrontToBack())
            if (DocumentWindowController* controller = findWindowController(window); controller && controller != index)
                return controller;
    // Newest first: with the index window, A and B added in that order, B is the answer.
    for (auto it = controllers_.rbegin(); it != controllers_.rend(); ++it)
        if (it->get() != index) return it->get();
    return nullptr;
}

DocumentWindowController* DocumentWindows::keyWindowController() const {
    return platform_.keyWindow ? findWindowController(platform_.keyWindow()) : nullptr;
}

DocumentWindows::RecordPtr DocumentWindows::keyWindowRecord() const {
    DocumentWindowController* key = keyWindowController();
    return key && key->answersSelectedRecord() ? key->selectedRecord() : nullptr;
}

std::vector<DocumentWindows::RecordPtr> DocumentWindows::keyWindowRecords() const {
    DocumentWindowController* key = keyWindowController();
    return key && key->answersSelectedRecord() ? key->selectedRecords() : std::vector<RecordPtr>{};
}

void DocumentWindows::closeAllBrowsers() {
    // Closing a window may take it out of the list (or not): walk a copy and
    // make sure each closed controller has left.
    const std::vector<ControllerPtr> snapshot = controllers_;
    const DocumentWindowController* index = indexController();
    // The snapshot keeps the controllers alive through the loop, and closeWindow ignores one that
    // an earlier closing has already taken out of the list.
    for (const auto& c : snapshot)
        if (c.get() != index) closeWindow(c.get());
}

void DocumentWindows::closeMe(DocumentWindowController* controller) {
    // Only the raw pointer is kept until the next turn; closeWindow looks it up in the list before
    // using it, so a controller removed meanwhile is not touched. Posting under this object lets
    // the destructor withdraw the request.
    Dispatcher::current().postDeferred(this, [this, controller] { closeWindow(controller); });
}

void DocumentWindows::closeWindow(DocumentWindowController* controller) {
    if (!contains(controller)) return;
    // The window lives on until it has closed, whatever its closing takes
    // out of the list meanwhile.
    ControllerPtr keep;
    // The caller passes a raw pointer, so the matching entry is copied to share ownership until
    // this method returns.
    for (const auto& c : controllers_)
        if (c.get() == controller) keep = c;
    if (auto* b = dynamic_cast<BrowserWindow*>(controller)) b->browserClose();
    else controller->close();
    // Does nothing when the closing has already removed the entry.
    removeWindowController(controller);
}

void DocumentWindows::bulkCopyMultimediaObjects(const GEDCOMModel& model, std::vector<std::string> ids) {
    while (!ids.empty()) {
        // The ID leaves the list before it is examined, so what is handed on holds only those
        // still to do. With A, B and C, where A is in the library and B outside, B's browser
        // receives just C.
        const std::string id = ids.front();
        ids.erase(ids.begin());
        auto object = std::dynamic_pointer_cast<OBJERecord>(model.recordWithID(id));
        if (!object || !outsideLibrary(*object, model)) continue;
        if (BrowserWindow* browser = openNewRecordBrowser(object)) browser->moveOrCopyMM(std::move(ids));
        return;
    }
}

}  // namespace kl
