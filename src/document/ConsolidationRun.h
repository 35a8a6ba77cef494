#pragma once
// ConsolidationRun: one gathering of a database's multimedia files into a
// destination folder, keeping the records' relative subfolders or not, and
// optionally relinking the records to the copies. The multimedia options
// window runs it behind a progress panel; a script runs it without one.
//
// The records are read on the main thread when the run is made; the worker
// only copies files. Relinking and the new root folders are applied on the
// main thread afterwards as one undo step "Consolidate Multimedia", so an
// undo takes back every changed link and the old root folders together
// (the copies stay). After a complete run the destination is the only root
// folder; after a cancelled one, or one stopped by a file error, it is put
// in front of the old ones, so that the records already relinked still
// find their files.
//
// Each copy is written under a part name beside its target and renamed when
// whole, never over a file; an error names the file and the system's
// reason. A file is copied a piece at a time, Cancel asked between pieces:
// a cancelled copy is removed and its record keeps its link, however large
// the file.
//
// The worker runs while the windows stay live, with the document's panel
// coming up if it lasts; the records may change meanwhile. Its end is taken
// in on the main thread in one step: a record deleted meanwhile is not
// relinked, and neither is one whose file link the user or a client changed
// meanwhile (it no longer names the file copied): its new link stays, and
// the run names it among those it left. Such a link may be found through
// the old root folders, so they stay behind the destination then, as after
// a cancelled run. The database stays open until then.
//
// Ownership: borrows the document, which it keeps open until the run is
// taken in (or the run goes, which stops it and takes in what it copied).
// Thread: made, started, taken in and read on the main thread; the worker
// writes the counters (atomics) and the error text (locked).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/GEDCOMDocument.h"
#include "document/KLProgress.h"
#include "foundation/BackgroundWork.h"
#include "foundation/EndRequests.h"
#include "foundation/EndSignal.h"

namespace kl {

class OBJERecord;

class ConsolidationRun : public KLProgress {
public:
    static constexpr const char* kActionName = "Consolidate Multimedia";

    // `destination`: an existing folder.
    ConsolidationRun(GEDCOMDocument& document, const std::string& destination, bool keepSubfolders, bool relink);
    ~ConsolidationRun() override;
    ConsolidationRun(const ConsolidationRun&) = delete;
    ConsolidationRun& operator=(const ConsolidationRun&) = delete;

    // Starts the worker and returns; its end is taken in from the main
    // thread's event loop (the records relinked, the root folders set),
    // and `ended` told then.
    void start(std::function<void()> ended = {});
    // Waits for the worker and takes it in now, unless it was: for a
    // caller that no event loop serves.
    void finishNow();
    // start() and finishNow() in one.
    void run();
    bool finished() const { return finished_; }

    // The destination made when missing (with its intermediate folders);
    // nullopt when it is a folder now, else the reason it is not.
    static std::optional<std::string> makeDestination(const std::string& path);
    // Makes each folder of `relative` below `start`, a file in the way
    // giving way to a free folder name; answers the deepest folder with a
    // final "/". Raises "KLFolderCreateError" when one cannot be made.
    static std::string createFoldersFrom(const std::string& start, const std::string& relative);
    // The path with "_1", "_2", ... put before its extension (after the
    // whole path for a folder): the first that names nothing, or for a
    // folder also the first that is a folder already.
    static std::string unusedPathFor(const std::string& path, bool folder);

    // Where a copy is written until it is whole: ".<name>.kl-part" beside
    // the target. A run killed mid-way leaves only such files; the next run
    // that copies the same file removes it.
    static constexpr const char* kPartSuffix = ".kl-part";
    static std::filesystem::path partPath(const std::filesystem::path& target);

    int totalToConsolidate() const { return total_; }
    int numConsolidated() const { return handled_.load(); }
    int numCopied() const { return copied_.load(); }
    int changedLinks() const { return changedLinks_; }
    bool cancelled() const { return cancelled_.load(); }
    // Why the run stopped early: a file or folder error; nullopt otherwise.
    std::optional<std::string> errorText() const;
    // The records the run came to whose file the root folders do not find
    // (web links and records without a file name aside). Read after
    // finish().
    struct NotFound {
        std::shared_ptr<OBJERecord> record;
        std::string name;  // as the record stores it
    };
    const std::vector<NotFound>& notFound() const { return notFound_; }
    // The records whose file was copied but whose link was changed before
    // the run was taken in: left linking what they link now. Read after
    // finish().
    struct Left {
        std::shared_ptr<OBJERecord> record;
        std::string name;  // the file copied, as the record stored it then
    };
    const std::vector<Left>& leftAsChanged() const { return leftAsChanged_; }

    // Told on the worker after each record is handled, with the count so
    // far (tests press Cancel there).
    void setRecordHandled(std::function<void(int)> watcher) { recordHandled_ = std::move(watcher); }
    // Told on the worker after each piece of a file is copied, with the
    // bytes of that file copied so far.
    void setBytesCopied(std::function<void(std::uint64_t)> watcher) { bytesCopied_ = std::move(watcher); }

    // ---- KLProgress
    void progressDidLoad() override {}
    bool showsFraction() const override { return true; }
    double fractionDone() override;
    std::optional<std::string> updateStatusField() override { return std::to_string(handled_.load()); }
    bool stillRunning() override { return consolidating_.load(); }
    void cancelAction() override { cancelled_ = true; }
    // A run stopped part-way leaves no part file and relinks only what it
    // copied whole: nothing is lost when the program ends instead.
    bool cancelledByEndRequest() const override { return true; }
    EndSignal* endSignal() override { return &ended_; }

private:
    struct Source;
    struct Relink;
    enum class CopyEnd { Whole, Cancelled, Failed };
    void consolidateMMThread();
    // Relinks and sets the root folders.
    void finish();
    // false when Cancel stopped the copy under way.
    bool copyOne(const Source& source);
    // `why` tells why a copy failed.
    CopyEnd copyWhole(const std::filesystem::path& from, const std::filesystem::path& target, std::string& why);

    GEDCOMDocument& document_;
    std::string dest_;  // ends with "/"
    bool keepSubfolders_;
    bool relink_;
    std::vector<Source> sources_;
    std::vector<Relink> relinks_;  // the worker's until it ends
    std::vector<NotFound> notFound_;  // the worker's until it ends
    std::vector<Left> leftAsChanged_;
    int total_ = 0;
    int changedLinks_ = 0;
    std::atomic<int> handled_{0};
    std::atomic<int> copied_{0};
    std::atomic<bool> consolidating_{false};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex errorMutex_;
    std::optional<std::string> error_;
    EndSignal ended_;
    std::function<void(int)> recordHandled_;
    std::function<void(std::uint64_t)> bytesCopied_;
    std::function<void()> whenTakenIn_;
    bool finished_ = false;
    // From start() until the run is taken in.
    std::unique_ptr<GEDCOMDocument::KeptOpen> keptOpen_;
    std::unique_ptr<EndRequests::Operation> endWaits_;
    std::shared_ptr<void> panel_;
    std::unique_ptr<BackgroundWork> work_;
};

}  // namespace kl
