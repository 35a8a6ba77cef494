#pragma once
// SearchRun: one search of a database on a worker thread. The worker tests
// the records in search order against the criteria and appends each hit to
// a buffer under a lock; the search window drains the buffer on its timer.
// Hits of one record type in a row form one group, named by the type's
// plural name. A record whose regular expression search could not finish
// (too much work or memory for one record) is set aside and the search goes
// on; Stop also ends a match in progress.
//
// Ownership: owns its criteria and the list of records to search (the
// records stay alive while it runs); borrows the model, which must outlive
// it. Destroying a run stops its worker and waits for it.
// Thread: made, stopped and drained on the main thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/SearchCriteria.h"

namespace kl {

class GEDCOMModel;
class GEDCOMRecord;

struct SearchHit {
    std::string groupName;  // set when the hit opens a new group
    bool opensGroup = false;
    std::shared_ptr<GEDCOMRecord> record;
    std::string text;  // what made it a hit
};

// A record the search could not decide on, and why.
struct UnsearchedRecord {
    std::shared_ptr<GEDCOMRecord> record;
    Regex::Outcome outcome = Regex::Outcome::TooLong;
};

class SearchRun {
public:
    SearchRun(SearchCriteria criteria, std::vector<std::shared_ptr<GEDCOMRecord>> records, GEDCOMModel* model);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // The worker stops before its next record.
    void stop() { keepSearching_ = false; }
    // Returns once the worker has ended (after its last record, or the one
    // it was testing when stopped).
    void wait();
    bool running() const { return keepSearching_; }
    int hitCount() const { return hits_; }
    // The hits found since the last call, in search order.
    std::vector<SearchHit> takeHits();
    // The records set aside since the last call, in search order.
    std::vector<UnsearchedRecord> takeUnsearched();

    // Tests only: called on the worker before each record with its index
    // in search order (a test holds the worker there); empty for none.
    // Set while no search runs.
    using RecordHook = std::function<void(std::size_t index)>;
    static void setBeforeRecord(RecordHook hook);

private:
    void search();

    SearchCriteria criteria_;
    std::vector<std::shared_ptr<GEDCOMRecord>> records_;
    GEDCOMModel* model_;
    std::atomic<bool> keepSearching_{true};
    std::atomic<int> hits_{0};
    std::mutex mutex_;
    std::vector<SearchHit> buffer_;
    std::vector<UnsearchedRecord> unsearched_;
    std::thread worker_;
};

}  // namespace kl
