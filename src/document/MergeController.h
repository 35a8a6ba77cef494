#pragma once
// MergeController: copies the records of another open database (all of them
// or one album) or of a GEDCOM text into a document. The records become new
// records of the destination: an ID already taken there is replaced by a
// fresh one and every link to it follows. Optionally each merged record
// links to a new note saying where it came from, and all of them join a new
// album, so one "Merge Records" undo takes the whole merge back.
//
// Three stages, while the windows stay live: collect (the source's GEDCOM
// text: written out from its records on the main thread as the merge
// begins, or read from its package's file on the worker), decode (into a
// temporary store of our own, tidied as a merge store, on the worker, with
// the destination's progress panel coming up if it lasts), and add (fresh
// IDs, the installs, the album and the links rewritten), applied to the
// destination on the main thread in one step once the worker has ended, to
// the records as they are then. Nothing of either database is read on the
// worker, and nothing is half merged at any turn of the event loop.
//
// Ownership: made by the destination document for one merge, which it
// keeps until the merge is taken in; owns the temporary store, whose
// document it is. Names both documents by handles that expire with them.
// Thread: start, finishNow and the taking-in on the main thread; the worker
// writes the status, the step and the counts (atomics) and the failure
// (locked); the KLProgress answers on the main thread.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/AlbumChoice.h"
#include "document/KLProgress.h"
#include "document/ModelDocument.h"
#include "foundation/BackgroundWork.h"
#include "foundation/EndSignal.h"
#include "model/HREFLinks.h"

namespace kl {

class GEDCOMDocument;
class GEDCOMModel;
class GEDCOMRecord;
class RecordsList;

// What the merge asks of the index windows; each hook may be empty.
struct MergeWindows {
    // The destination window's album for the merged records; without the
    // hook the album is made in the store alone.
    std::function<std::shared_ptr<RecordsList>(const std::optional<std::string>& name)> createAlbumNamed;
    // View updates of both documents' index windows, off while records pour in.
    std::function<void(bool on)> setViewUpdates;
    // The source as its window names it; the file's name without one.
    std::optional<std::string> sourceDisplayName;
};

// The database a merge sheet names. The sheet stays up while the user may
// close that database in its own window (or a client closes it), so what
// names it keeps no bare pointer: asked at the merge, it answers whether
// the database is still there.
class MergeSource {
public:
    MergeSource() = default;
    // Implicit: an answer names its database as the document itself.
    MergeSource(GEDCOMDocument* document);  // NOLINT(google-explicit-constructor)
    // The database, or nullptr once it is gone (closed, or reverted into a
    // new document).
    GEDCOMDocument* get() const { return document_.lock().get(); }
    bool named() const { return named_; }

private:
    std::weak_ptr<GEDCOMDocument> document_;
    bool named_ = false;
};

// The merge sheet's answer.
struct MergeAnswer {
    MergeSource sourceDoc;
    long albumIndex = 0;                  // 0 all records, else the source's album counted from 1
    std::optional<std::string> linkText;  // present only when the merged records link to a note
    std::string createAlbumName;
    // The album the sheet chose, by the album itself (albumIndex is then
    // not read): the merge takes that album wherever it stands among the
    // source's albums by then, and refuses once it was deleted.
    AlbumChoice album;
};

class MergeController : public ModelDocument, public KLProgress {
public:
    enum Status : int32_t { Running = 0, Failed = 1, Done = 2, Cancelled = 3 };
    enum Step : int32_t { Collecting = 0, Decoding = 1, Adjusting = 2, Adding = 3 };
    // Records installed per hand-off to the main thread.
    static constexpr std::size_t kInstallBatch = 256;

    MergeController();
    ~MergeController() override;
    MergeController(const MergeController&) = delete;
    MergeController& operator=(const MergeController&) = delete;

    // Starts the merge; `ended` is told whether records were added once it
    // is taken in. A given text skips the collect stage. A failure other
    // than a cancel is told to the user with its message.
    void start(std::optional<std::string> text, GEDCOMDocument& destDoc, GEDCOMDocument* sourceDoc, long albumIndex,
               const std::optional<std::string>& linkText, const std::optional<std::string>& copyAlbum,
               const MergeWindows& windows, std::function<void(bool added)> ended);
    // Waits for the worker and takes the merge in now: for a caller that no
    // event loop serves.
    void finishNow();
    // start() and finishNow() in one; true when records were added.
    bool mergeGEDCOMString(std::optional<std::string> text, GEDCOMDocument& destDoc, GEDCOMDocument* sourceDoc,
                           long albumIndex, const std::optional<std::string>& linkText,
                           const std::optional<std::string>& copyAlbum, const MergeWindows& windows = {});

    GEDCOMModel& gedcomModel() { return *gedcomModel_; }
    int32_t readWriteStatus() override { return readWriteStatus_.load(); }
    void setReadWriteStatus(int32_t status) { readWriteStatus_ = status; }
    int32_t mergeStep() const { return mergeStep_.load(); }
    int32_t numberMerged() const { return numberMerged_.load(); }
    int32_t totalToMerge() const { return totalToMerge_.load(); }
    const std::shared_ptr<RecordsList>& copyToAlbum() const { return copyToAlbum_; }
    // The failure that ended the last stage, empty when none did.
    std::string failure() const;
    // Told once a stage's worker has started; tests cancel from here.
    void setStageStarted(std::function<void(MergeController&, int32_t step)> hook) { stageStarted_ = std::move(hook); }

    // ---- the temporary store's document answers
    UndoManager* undoManager() override { return nullptr; }
    std::vector<std::string> multimediaRoot() const override;
    std::optional<std::filesystem::path> fileURL() const override;
    // Raises "KLFileCancel" ("cancel") once the merge was cancelled.
    void checkCanceled() const;
    void parceGEDCOMStep() override {}

    // ---- KLProgress
    bool stillRunning() override { return readWriteStatus_ == Running; }
    void progressDidLoad() override;
    double fractionDone() override;
    std::optional<std::string> updateStatusField() override;
    void cancelAction() override;
    // What the panel shows for the current step.
    std::string stepText() const override;
    std::string countLabel() const;
    bool indeterminate() const { return mergeStep_ == Adjusting; }
    // The add step is no worker's: nothing is left to stop once it runs.
    bool cancellable() const override { return mergeStep_ != Adding; }
    EndSignal* endSignal() override { return &workerEnded_; }

private:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;
    // Reads the package's text when one was named (falling back on its
    // records when it cannot be read), then decodes.
    void workerBody();
    void decodeMergeGEDCOMThread();
    // The worker's end, on the main thread: another worker for the text of
    // a package that could not be read, else the add step, then `ended_`.
    void takeIn();
    // The add step: the merged records get fresh IDs where theirs are
    // taken and join the destination, with their album and note.
    void addMergeRecords(GEDCOMDocument& destDoc);
    void runWorker();
    // Runs a stage's body: a cancel becomes Cancelled, any other failure
    // Failed with its message; success Done. A cancel asked for while the
    // stage ran wins over its success.
    void runStage(const std::function<void()>& body);
    void finishStage(int32_t status);
    // Gives the records their new IDs and rewrites every link among them.
    void renumberRecords(const std::vector<RecordPtr>& records, const HREFIDMap& renumbered);
    void installBatch(GEDCOMModel& dest, std::vector<RecordPtr>& batch, const RecordPtr& note);

    std::unique_ptr<GEDCOMModel> gedcomModel_;
    std::atomic<int32_t> readWriteStatus_{Done};
    std::atomic<int32_t> mergeStep_{Collecting};
    std::atomic<int32_t> numberMerged_{0};
    std::atomic<int32_t> totalToMerge_{1};
    std::string gedcom_;
    std::shared_ptr<RecordsList> copyToAlbum_;
    // What the merge names, and what it took of the source as it began.
    std::weak_ptr<GEDCOMDocument> destDoc_;
    std::weak_ptr<GEDCOMDocument> sourceDoc_;
    long albumIndex_ = 0;
    bool fromDocument_ = false;
    std::vector<std::string> sourceRoots_;
    std::optional<std::filesystem::path> sourceFile_;
    std::optional<std::filesystem::path> package_;  // the source's package, read on the worker
    std::string packageGEDCOM_;
    std::atomic<bool> packageUnread_{false};
    std::optional<std::string> linkText_;
    std::optional<std::string> copyAlbum_;
    MergeWindows windows_;
    std::function<void(bool)> ended_;
    EndSignal workerEnded_;
    std::shared_ptr<void> panel_;
    std::unique_ptr<BackgroundWork> work_;
    mutable std::mutex failureMutex_;
    std::string failure_;
    std::function<void(MergeController&, int32_t)> stageStarted_;
};

}  // namespace kl
