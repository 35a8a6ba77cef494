#include "index/SearchRun.h"

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

SearchRun::RecordHook& beforeRecord() {
    static SearchRun::RecordHook hook;
    return hook;
}

std::int64_t& recordUnits() {
    static std::int64_t units = 0;
    return units;
}

}  // namespace

void SearchRun::setBeforeRecord(RecordHook hook) { beforeRecord() = std::move(hook); }

void SearchRun::setRecordUnits(std::int64_t units) { recordUnits() = units; }

SearchRun::SearchRun(SearchCriteria criteria, std::vector<std::shared_ptr<GEDCOMRecord>> records, GEDCOMModel* model)
    : criteria_(std::move(criteria)),
      records_(std::move(records)),
      model_(model),
      recordUnits_(recordUnits() > 0 ? recordUnits() : Regex::kDefaultUnits) {
    worker_ = std::thread([this] { search(); });
}

SearchRun::~SearchRun() {
    stop();
    wait();
}

void SearchRun::wait() {
    if (worker_.joinable()) worker_.join();
}

std::vector<SearchHit> SearchRun::takeHits() {
    std::lock_guard lock(mutex_);
    return std::exchange(buffer_, {});
}

std::vector<UnsearchedRecord> SearchRun::takeUnsearched() {
    std::lock_guard lock(mutex_);
    return std::exchange(unsearched_, {});
}

void SearchRun::stop() {
    keepSearching_ = false;
    // A worker waiting for the main thread must not keep it waiting in turn.
    hold_.cancel();
}

void SearchRun::search() {
    const RecordHook hook = beforeRecord();
    auto keepGoing = [this] { return keepSearching_.load(); };
    // The records are read in batches while the worker holds the main
    // thread, and tested after it let go: a regular expression may take a
    // second on one record, and the windows go on meanwhile. A test's hook
    // sees each record apart, with every earlier one tested.
    const std::size_t batchSize = hook ? 1 : 256;
    struct Read {
        std::shared_ptr<GEDCOMRecord> record;
        SearchCriteria::Reading reading;
        std::string type;
        std::string groupName;
    };
    std::vector<Read> batch;
    std::string readType, readGroup;
    std::string lastType;
    int unfinished = 0;
    for (std::size_t index = 0; index < records_.size();) {
        if (hook) hook(index);
        if (!keepSearching_ || !hold_.take()) break;
        batch.clear();
        do {
            const auto& shared = records_[index++];
            GEDCOMRecord& record = *shared;
            // The list was taken when the search began: a record deleted
            // since is no longer the database's, and never a hit.
            if (model_ && !model_->holdsRecord(record)) continue;
            Read read{shared, criteria_.read(record, model_), record.recordType(), {}};
            if (read.type != readType || readGroup.empty()) {
                readType = read.type;
                readGroup = RecordsIndices::pluralNameForRecordType(readType, &record);
            }
            read.groupName = readGroup;
            batch.push_back(std::move(read));
        } while (batch.size() < batchSize && index < records_.size() && !hold_.due() && keepSearching_);
        hold_.release();

        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!keepSearching_) break;
            const auto& record = batch[i].record;
            Regex::Allowance allowance(recordUnits_, keepGoing);
            auto text = SearchCriteria::finish(batch[i].reading, allowance);
            const auto why = allowance.interruption();
            const bool isUnfinished = !text && why && *why != Regex::Outcome::Stopped;
            if (isUnfinished) {
                ++unfinished;
                std::lock_guard lock(mutex_);
                unsearched_.push_back(UnsearchedRecord{record, *why});
            }
            if (unfinished >= kMostUnfinished) {
                tooCostly_ = true;
                break;
            }
            if (!text) continue;
            SearchHit hit;
            hit.record = record;
            hit.text = std::move(*text);
            if (batch[i].type != lastType) {
                hit.opensGroup = true;
                hit.groupName = batch[i].groupName;
                lastType = batch[i].type;
            }
            {
                std::lock_guard lock(mutex_);
                buffer_.push_back(std::move(hit));
            }
            ++hits_;
        }
        if (tooCostly_) break;
    }
    keepSearching_ = false;
}

}  // namespace kl
