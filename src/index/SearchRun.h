#pragma once
// SearchRun: one search of a database on a worker thread. The worker tests
// the records in search order against the criteria and appends each hit to
// a buffer under a lock; the search window drains the buffer on its timer.
// Hits of one record type in a row form one group, named by the type's
// plural name. A record whose regular expression search could not finish
// (too much work or memory for one record) is set aside and the search goes
// on, unless so many records of the search could not be finished that the
// pattern itself is at fault: then the search ends there, as too costly.
// Stop also ends a match in progress.
//
// Ownership: owns its criteria and the list of records to search (the
// records stay alive while it runs); borrows the model, which must outlive
// it. Destroying a run stops its worker and waits for it.
// Thread: made, stopped and drained on the main thread. The worker reads
// the records in batches while it holds the main thread
// (foundation/MainThreadHold) and compares after it let go; stopping
// calls off a hold it waits for, so the main thread may then wait for it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MainThreadHold.h"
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
    // Each record that runs out costs up to about a second of work
    // (Regex::kDefaultUnits); a few long notes may do so, but twenty means
    // that the pattern backtracks on ordinary records, and the rest of the
    // database would take as long each. Ending then spends about twenty
    // seconds instead of minutes or hours. They are counted over the whole
    // search: counted in a row, a cheap record between costly ones started
    // the count again, and the search went on for hours.
    static constexpr int kMostUnfinished = 20;

    SearchRun(SearchCriteria criteria, std::vector<std::shared_ptr<GEDCOMRecord>> records, GEDCOMModel* model);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // The worker stops before its next record.
    void stop();
    // Returns once the worker has ended (after its last record, or the one
    // it was testing when stopped).
    void wait();
    bool running() const { return keepSearching_; }
    int hitCount() const { return hits_; }
    // The hits found since the last call, in search order.
    std::vector<SearchHit> takeHits();
    // The records set aside since the last call, in search order.
    std::vector<UnsearchedRecord> takeUnsearched();
    // The worker ended the search after kMostUnfinished records were set
    // aside; the records after them were not searched. Read once
    // the worker has ended.
    bool endedTooCostly() const { return tooCostly_; }
    // Read once the worker has ended.
    const SearchCriteria& criteria() const { return criteria_; }

    // Tests only: called on the worker before each record with its index
    // in search order (a test holds the worker there); empty for none.
    // Set while no search runs.
    using RecordHook = std::function<void(std::size_t index)>;
    static void setBeforeRecord(RecordHook hook);
    // Tests only: the work each record may spend, in Regex units; 0 for
    // the default. Read when a run is made.
    static void setRecordUnits(std::int64_t units);

private:
    void search();

    SearchCriteria criteria_;
    std::vector<std::shared_ptr<GEDCOMRecord>> records_;
    GEDCOMModel* model_;
    std::int64_t recordUnits_;
    MainThreadHold hold_;  // the worker's, while it reads records
    std::atomic<bool> keepSearching_{true};
    std::atomic<bool> tooCostly_{false};
    std::atomic<int> hits_{0};
    std::mutex mutex_;
    std::vector<SearchHit> buffer_;
    std::vector<UnsearchedRecord> unsearched_;
    std::thread worker_;
};

}  // namespace kl
