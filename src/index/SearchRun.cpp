#include "index/SearchRun.h"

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

void SearchRun::search() {
    std::string lastType;
    const RecordHook hook = beforeRecord();
    auto keepGoing = [this] { return keepSearching_.load(); };
    int unfinished = 0;
    for (std::size_t index = 0; index < records_.size(); ++index) {
        if (hook) hook(index);
        if (!keepSearching_) break;
        const auto& record = records_[index];
        Regex::Allowance allowance(recordUnits_, keepGoing);
        auto text = criteria_.testRecord(*record, model_, allowance);
        const auto why = allowance.interruption();
        if (!text && why && *why != Regex::Outcome::Stopped) {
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
        const std::string& type = record->recordType();
        if (type != lastType) {
            hit.opensGroup = true;
            hit.groupName = RecordsIndices::pluralNameForRecordType(type, record.get());
            lastType = type;
        }
        {
            std::lock_guard lock(mutex_);
            buffer_.push_back(std::move(hit));
        }
        ++hits_;
    }
    keepSearching_ = false;
}

}  // namespace kl
