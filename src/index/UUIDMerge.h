#pragma once
// UUIDMerge: one run of the duplicate-UUID merge. A worker walks the record
// types in a fixed order and, for each record whose UUID (`_KLID`) an
// earlier record of its type carries, hands the pair to the main thread,
// where the later record takes in the earlier one; the worker waits for
// each pair. Merges that joined texts, or left a record two lines naming
// one record that say different things, are kept as conflicts, and at the
// end each is asked to drop the links and events the merge doubled. The
// progress panel polls the counters.
//
// The worker reads the records while it holds the main thread
// (foundation/MainThreadHold), and the run keeps them to itself (Sole) from
// start() to join(): a bus client or a script waits until it is over.
//
// Ownership: made by the index window's controller for one run; borrows
// the store, which outlives it, and shares the records it holds. The
// destructor waits for the worker.
// Thread: the counters are atomics read from the main thread; the record
// table and the conflict list belong to the main thread's hand-offs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "document/KLProgress.h"
#include "foundation/MainThreadHold.h"

namespace kl {

class GEDCOMModel;
class GEDCOMRecord;

class UUIDMerge : public KLProgress {
public:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;
    // Merges `other` into `kept` on the main thread; false when the merge
    // was refused and nothing changed. `apart` gets the records left
    // holding two lines naming one record that say different things.
    using PairMerge = std::function<bool(const RecordPtr& kept, const RecordPtr& other, std::int64_t& joined,
                                         std::vector<RecordPtr>& apart)>;

    // The types, in the order their records are merged.
    static const std::vector<std::string>& typeOrder();

    UUIDMerge(GEDCOMModel& model, PairMerge mergePair);
    ~UUIDMerge() override;
    UUIDMerge(const UUIDMerge&) = delete;
    UUIDMerge& operator=(const UUIDMerge&) = delete;

    void start();
    // Waits for the worker (after the panel has seen it stop).
    void join();

    // ---- KLProgress
    double fractionDone() override;
    std::optional<std::string> updateStatusField() override;
    bool stillRunning() override { return running_; }
    void cancelAction() override {
        running_ = false;
        worker_.cancel();
    }
    EndSignal* endSignal() override { return &ended_; }
    // "Merging INDI records with duplicate UUIDs" while a type is walked,
    // "Removing duplicate record links" at the end.
    std::string stepText() const override;

    std::int64_t merged() const { return merged_; }
    std::int64_t conflicts() const { return conflicts_; }
    // The records still holding merged texts or lines that say different
    // things, in the order first met; read after join().
    std::vector<RecordPtr> conflictRecords() const;
    // Whether the worker ended before it had walked every type and the
    // link clean-up (Cancel, or the program ending); read after join().
    bool stoppedEarly() const { return !walkedAll_; }
    // What an unexpected failure of the worker said; empty when none.
    std::string failure() const;

private:
    void run();
    void mergeType(const std::string& type);
    void mergePair(const RecordPtr& kept, const RecordPtr& other);
    void addConflict(const RecordPtr& record, std::int64_t joined, bool apart);
    void removeDuplicateLinks();
    void setStepText(std::string text);

    GEDCOMModel& model_;
    PairMerge mergePair_;
    std::optional<MainThreadHold::Sole> sole_;  // from start() to join()
    MainThreadHold hold_;                       // the worker's
    MainThreadHold::Worker worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> walkedAll_{false};
    std::atomic<std::int64_t> processed_{0};
    std::int64_t total_ = 0;
    std::atomic<std::int64_t> merged_{0};
    std::atomic<std::int64_t> conflicts_{0};
    // Every record ever in conflict, in the order met; those still in
    // conflict are in `inConflict_`, so that each pair costs the same
    // however many conflicts came before.
    std::vector<RecordPtr> conflictRecords_;
    std::unordered_set<const GEDCOMRecord*> inConflict_;
    std::unordered_set<const GEDCOMRecord*> listed_;
    // Those holding lines that say different things: no clean-up resolves
    // them.
    std::unordered_set<const GEDCOMRecord*> apart_;
    mutable std::mutex failureMutex_;
    std::string failure_;
    mutable std::mutex stepMutex_;
    std::string stepText_;
    EndSignal ended_;
};

}  // namespace kl
