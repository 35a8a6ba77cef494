/*
 * Carries the everyday state of an open database: its change count, step text and messages, root
 * folders, thumbnails, and the cancelling and progress of a read, save or export. Edits to the
 * root folders register their own reverse with the undo manager, whose change observer leads to
 * tellChange(), which informs the UI and posts a notification on the owner thread. Changes outside
 * that history raise a counter instead, and the two together decide whether the document counts as
 * edited. Worker and main thread meet in an atomic status, atomic flags and two strings behind one
 * mutex. Long commands go through runInSlices().
 */
#include "document/GEDCOMDocument.h"

#include "document/DocumentNotifications.h"
#include "foundation/NotificationCenter.h"

#include "document/AutosaveTimer.h"
#include "document/DocumentUI.h"
#include "document/IndexStyle.h"
#include "document/SlicedWork.h"
#include "foundation/Exception.h"
#include "foundation/MainThread.h"
#include "model/LibraryServices.h"
#include "model/OBJERecord.h"

namespace kl {

GEDCOMDocument::GEDCOMDocument()
    : gedcomModel_(std::make_unique<GEDCOMModel>(this)),
      lastAttached_{{"NOTE", ""}, {"SOUR", ""}, {"OBJE", ""}, {"_LOG", ""}} {
    imageThumbs_.initWithDocument(*this);
    resetTimersObservation_ = NotificationCenter::defaultCenter().addObserver(
        kResetAutoSaveTimers, nullptr, [this](const Notification&) { startAutoSaveTimer(); });
    // The history's position is the state: each of its moves is told.
    undo_.setChangeObserver([this](UndoManager::Change) { tellChange(); });
    // A long undo or redo runs through the document's own slicing, with `counted` left false, so
    // its panel gets no "Done" label.
    undo_.setSlicer([this](std::size_t steps, const std::string& title, const std::function<bool()>& step) {
        runInSlices(steps, title, step);
    });
}

void GEDCOMDocument::runInSlices(std::size_t steps, const std::string& title, const std::function<bool()>& step,
                                 bool counted) {
    // Nothing to wait for in a moment's work: the panel comes only after.
    constexpr double kPanelAfter = 0.25;
    constexpr double kPoll = 0.1;
    {
        // A count rather than a flag, so a run inside another leaves runningInSlices() true until
        // the outer one ends. The destructor lowers it even when the block is left by an
        // exception. The block closes before the notification below is posted, so observers of an
        // outermost run already find runningInSlices() false.
        struct Slicing {
            int& count;
            explicit Slicing(int& c) : count(c) { ++count; }
            ~Slicing() { --count; }
        } slicing{slicing_};
        SlicedWork run(steps, title, step, counted);
        run.start();
        const std::string label = counted ? LibraryServices::localized("Done") : std::string();
        if (ui().pauseIn(run, kPanelAfter)) ui().runProgress(run, title, label, kPoll);
        run.join();
    }
    NotificationCenter::defaultCenter().post(notification_names::SlicedWorkEnded, static_cast<const ModelDocument*>(this));
}

std::unique_ptr<GEDCOMDocument> GEDCOMDocument::makeUntitled(bool askFirstPeople) {
    auto document = std::make_unique<GEDCOMDocument>();
    // Set before the starting data is read, so the choice already stands during that read.
    document->createWithInitOnly_ = !askFirstPeople;
    document->readNewFileData();
    return document;
}

GEDCOMDocument::~GEDCOMDocument() {
    // A worker still under way uses the document: a read stops, a save or
    // an export goes to its end, and either is waited for here.
    if (operation_) {
        int32_t running = Running;
        // The exchange succeeds only from Running, so a read that has already ended keeps its Done
        // or Failed status and the parser is not told to stop.
        if (ownRoad_ == Road::Reading && readWriteStatus_.compare_exchange_strong(running, Cancelled))
            gedcomModel_->stopParsing();
        // Dropped while the other members still exist, since the worker may use them up to its
        // last step.
        operation_.reset();
    }
    waitingOperations_.clear();
    // From here handle() holders find the document gone, before the rest of it is taken apart.
    self_.reset();
    resetTimersObservation_.reset();
    if (autoSaveTimer_) autoSaveTimer_->stop();
    Dispatcher::current().cancelDeferred(this);
    // Detached before the history is emptied; otherwise a move of the history could call
    // tellChange() on a document half destroyed.
    undo_.setChangeObserver(nullptr);
    undo_.removeAllActions();
}

DocumentUI& GEDCOMDocument::ui() const { return ui_ ? *ui_ : DocumentUI::headless(); }

void GEDCOMDocument::setAutosaveTimer(std::unique_ptr<AutosaveTimer> timer) {
    if (autoSaveTimer_) autoSaveTimer_->stop();
    autoSaveTimer_ = std::move(timer);
}

std::optional<std::string> GEDCOMDocument::readWriteMessage() const {
    std::lock_guard lock(messageMutex_);
    return readWriteMessage_;
}

void GEDCOMDocument::setReadWriteMessage(std::optional<std::string> message) {
    std::lock_guard lock(messageMutex_);
    readWriteMessage_ = std::move(message);
}

void GEDCOMDocument::appendReadWriteMessage(const std::string& item) {
    std::lock_guard lock(messageMutex_);
    // The prefix is added only to a missing or empty message. Text already put there by
    // setReadWriteMessage() is kept and extended: "x" followed by the item "a" gives "x, a".
    if (!readWriteMessage_ || readWriteMessage_->empty())
        readWriteMessage_ = "Changes: " + item;
    else
        readWriteMessage_->append(", ").append(item);
}

std::string GEDCOMDocument::stepText() const {
    std::lock_guard lock(messageMutex_);
    return stepText_;
}

void GEDCOMDocument::setStep(std::string text, bool indeterminate) {
    {
        std::lock_guard lock(messageMutex_);
        stepText_ = std::move(text);
    }
    // Set outside the lock, being atomic: a reader can briefly see the new text with the old bar
    // style.
    indeterminate_ = indeterminate;
}

// Starting from outside 0, position 0 as the saved state, Done makes outside 1, and the document
// stays edited through every undo and redo until Cleared stores {1, position} as saved.
void GEDCOMDocument::updateChangeCount(Change change) {
    switch (change) {
    case Change::Done:
        // No undo or redo leads back to a state before it.
        ++outside_;
        break;
    case Change::Cleared: savedState_ = state(); break;
    }
    tellChange();
}

void GEDCOMDocument::tellChange() {
    // A worker may raise the counter during a read, but the UI and the observers are called on the
    // owner thread alone, so its change goes untold here.
    if (std::this_thread::get_id() != ownerThread_) return;
    ui().changeCountChanged(*this);
    NotificationCenter::defaultCenter().post(notification_names::DocumentChangeCountChanged,
                                             static_cast<const void*>(this));
}

Dictionary GEDCOMDocument::defaultPrintInfo() {
    return Dictionary{{"LeftMargin", 72}, {"RightMargin", 72}, {"TopMargin", 72}, {"BottomMargin", 72}};
}

// ---- multimedia root folders

void GEDCOMDocument::postRootsChanged() {
    NotificationCenter::defaultCenter().post(kRootsChanged, gedcomModel_.get(), {});
}

void GEDCOMDocument::postRootWillBeRemoved(const std::string& folder) {
    NotificationCenter::defaultCenter().post(kRootsWillBeRemoved, gedcomModel_.get(), Dictionary{{"folder", folder}});
}

void GEDCOMDocument::addMultimediaRoot(const std::string& path, int32_t index) {
    const auto count = static_cast<int32_t>(multimediaRoot_.size());
    // With two folders, -1 and 5 both become 2. This must come before the undo is registered,
    // because the lambda keeps the index and removeMultimediaRootAtIndex() ignores one out of
    // range.
    if (index < 0 || index > count) index = count;
    undo_.registerUndo(this, [this, index] { removeMultimediaRootAtIndex(index); });
    multimediaRoot_.insert(multimediaRoot_.begin() + index, path);
    postRootsChanged();
}

void GEDCOMDocument::removeMultimediaRootAtIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(multimediaRoot_.size())) return;
    // Copied because the erase below destroys the entry, while the undo still has to put the same
    // text back at the same index.
    const std::string path = multimediaRoot_[static_cast<size_t>(index)];
    // Posted ahead of the erase, so observers can still find the folder in the list.
    postRootWillBeRemoved(path);
    undo_.registerUndo(this, [this, path, index] { addMultimediaRoot(path, index); });
    multimediaRoot_.erase(multimediaRoot_.begin() + index);
    postRootsChanged();
}

void GEDCOMDocument::changeMultimediaRoot(const std::string& path, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(multimediaRoot_.size())) return;
    std::string& slot = multimediaRoot_[static_cast<size_t>(index)];
    postRootWillBeRemoved(slot);
    // `old` copies the text before the slot is overwritten. Undoing calls this method again, which
    // registers the opposite change, and that serves as the redo.
    undo_.registerUndo(this, [this, old = slot, index] { changeMultimediaRoot(old, index); });
    slot = path;
    postRootsChanged();
}

std::optional<std::string> GEDCOMDocument::multimediaFilePath(const std::string& stored) const {
    return OBJERecord::multimediaFilePath(stored, multimediaRoot_, fileName_);
}

void GEDCOMDocument::replaceAllRootFolders(std::vector<std::string> roots) {
    undo_.registerUndo(this, [this, old = multimediaRoot_] { replaceAllRootFolders(old); });
    multimediaRoot_ = std::move(roots);
    NotificationCenter::defaultCenter().post(kRootsReplaced, gedcomModel_.get(), {});
}

// ---- album styles and thumbnails

std::shared_ptr<IndexStyle> GEDCOMDocument::albumStyle(const std::string& albumKey) {
    // The lookup inserts an empty entry for an unknown key, filled at once with the default style.
    // Merely asking for a style therefore makes hasAlbumStyle() true for that album.
    auto& style = albumColumns_[albumKey];
    if (!style) style = IndexStyle::defaultStyleForUserAlbum(albumKey);
    return style;
}

std::optional<std::string> GEDCOMDocument::getThumbnail(const std::string& recordID) {
    return imageThumbs_.getThumbnail(recordID);
}

void GEDCOMDocument::setThumbnail(std::string jpegBytes, const std::string& recordID) {
    imageThumbs_.setThumbnail(std::move(jpegBytes), recordID);
}

void GEDCOMDocument::removeThumbnail(const std::string& recordID) { imageThumbs_.removeThumbnail(recordID); }

// ---- cancel and progress

void GEDCOMDocument::checkCanceled() const {
    if (readWriteStatus_ == Cancelled) raise(exception_names::FileCancel, "cancel");
}

void GEDCOMDocument::parceGEDCOMStep() { indeterminate_ = false; }

std::optional<std::string> GEDCOMDocument::updateStatusField() {
    const int32_t done = gedcomModel_->recordsDone();
    // No text until at least one record is done, so the panel is not given a "0".
    if (done <= 0) return std::nullopt;
    return std::to_string(done);
}

// Only a running task can be cancelled: a Cancel that arrives after the
// worker has finished (the panel had not closed yet) leaves the finished
// result, failed or done, as it is.
void GEDCOMDocument::cancelAction() {
    if (!cancellable()) return;
    int32_t running = Running;
    // Running (0) becomes Cancelled (3) in one atomic step, so a worker finishing at the same
    // moment cannot have its result overwritten. The parser is stopped only when this exchange
    // wins.
    if (!readWriteStatus_.compare_exchange_strong(running, Cancelled)) return;
    gedcomModel_->stopParsing();
}

void GEDCOMDocument::progressDidLoad() {
    // Chooses the step shown from the kind of operation and how far it has come. Reading and
    // exporting change the text only while the status is Running, so an ended or cancelled
    // operation keeps its last step.
    switch (ownRoad_) {
    case Road::Reading:
        if (gedcomModel_->parsingRecords())
            indeterminate_ = false;
        else if (readWriteStatus_ == Running)
            thumbnailStep_ ? setStep("Reading Multimedia Thumbnails", true) : setStep("Adjusting GEDCOM Data", false);
        break;
    case Road::Saving:
        if (thumbnailStep_)
            setStep("Writing Multimedia Thumbnails", true);
        else
            indeterminate_ = false;
        break;
    case Road::Exporting:
        // Compared with a value just under 1, so a fraction that rounding leaves slightly short of
        // whole still counts as complete. At 0.5 the bar shows progress; at 1.0 the final step's
        // text appears and the bar keeps its current style.
        if (gedcomModel_->fractionDone() < 0.9999)
            indeterminate_ = false;
        else if (readWriteStatus_ == Running)
            setStep("Final preparations for GEDCOM export", indeterminate_);
        break;
    }
}

}  // namespace kl
