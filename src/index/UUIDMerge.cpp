#include "index/UUIDMerge.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "model/GEDCOMRecord.h"
#include "model/LibraryServices.h"

namespace kl {

const std::vector<std::string>& UUIDMerge::typeOrder() {
    static const std::vector<std::string> types{"REPO", "SOUR", "NOTE", "OBJE", "_LOG",
                                                "SUBM", "_PLC", "INDI", "FAM",  "_BOK"};
    return types;
}

UUIDMerge::UUIDMerge(GEDCOMModel& model, PairMerge mergePair)
    : model_(model),
      mergePair_(std::move(mergePair)),
      total_(static_cast<std::int64_t>(model.recordsIndex().numberOfRecords()) - 1) {}

UUIDMerge::~UUIDMerge() {
    cancelAction();
    join();
}

void UUIDMerge::start() {
    // The worker reads the records in one state from its first type to the
    // last, and the merges change them: no other worker (a bus client, a
    // script) reads or changes them, or closes the database, until the run
    // is over and taken in (join). Between two pairs the records are half
    // merged, no state to be read.
    sole_.emplace(MainThreadHold::Sole::Keeps::Everything);
    running_ = true;
    worker_.start([this] { run(); });
    sole_->keepFor(worker_.id());
}

void UUIDMerge::join() {
    // A cancelled worker's takes are refused (cancelAction); the wait
    // serves what it hands over until it has ended.
    worker_.join();
    sole_.reset();
}

double UUIDMerge::fractionDone() {
    // A store of one record or none has nothing to count.
    if (total_ <= 0) return 1.0;
    const std::int64_t done = processed_;
    return done > total_ ? 1.0 : static_cast<double>(done) / static_cast<double>(total_);
}

std::optional<std::string> UUIDMerge::updateStatusField() {
    return std::to_string(merged_.load()) + " / " + std::to_string(conflicts_.load());
}

std::string UUIDMerge::stepText() const {
    std::lock_guard lock(stepMutex_);
    return stepText_;
}

void UUIDMerge::setStepText(std::string text) {
    std::lock_guard lock(stepMutex_);
    stepText_ = std::move(text);
}

std::string UUIDMerge::failure() const {
    std::lock_guard lock(failureMutex_);
    return failure_;
}

void UUIDMerge::run() {
    try {
        // The records are read as the main thread's own, a slice at a time;
        // the merges are handed to it (postAndWait).
        struct Release {
            MainThreadHold& hold;
            ~Release() { hold.release(); }
        } release{hold_};
        if (!hold_.take()) throw std::runtime_error("The program is ending");
        for (const auto& type : typeOrder()) {
            if (!running_ || !hold_.held()) break;
            mergeType(type);
        }
        setStepText(LibraryServices::localized("Removing duplicate record links"));
        if (running_ && hold_.held()) removeDuplicateLinks();
        // Each step leaves its walk at once when stopped, so still running
        // and held here means every step walked to its end.
        walkedAll_ = running_ && hold_.held();
    } catch (const std::exception& e) {
        std::lock_guard lock(failureMutex_);
        failure_ = e.what();
    } catch (...) {
        std::lock_guard lock(failureMutex_);
        failure_ = "Unexpected error";
    }
    running_ = false;
    ended_.notify();
}

void UUIDMerge::mergeType(const std::string& type) {
    std::vector<RecordPtr> order;
    bool listed = false;
    Dispatcher::current().postAndWait([&] {
        auto list = model_.recordsIndex().listForType(type);
        listed = list != nullptr;
        if (list) order = list->order();
    });
    if (!listed) return;
    const std::string step = LibraryServices::localized("Merging %@ records with duplicate UUIDs");
    const std::size_t at = step.find("%@");
    setStepText(at == std::string::npos ? step : std::string(step).replace(at, 2, type));
    std::unordered_map<std::string, RecordPtr> byUUID;
    byUUID.reserve(order.size());
    for (const auto& record : order) {
        if (!running_ || !MainThreadHold::breatheIfHeld()) return;
        ++processed_;
        const std::string uuid = record->recordUUID();
        if (uuid.empty()) continue;
        auto [entry, first] = byUUID.emplace(uuid, record);
        if (first) continue;
        const RecordPtr earlier = entry->second;
        Dispatcher::current().postAndWait([&] { mergePair(record, earlier); });
        // The survivor stands for the UUID from now on: a third record with
        // it merges with the record that is still there, never with the
        // one just deleted.
        entry->second = record;
    }
}

void UUIDMerge::mergePair(const RecordPtr& kept, const RecordPtr& other) {
    std::int64_t joined = 0;
    std::vector<RecordPtr> apart;
    if (!mergePair_(kept, other, joined, apart)) return;
    ++merged_;
    // What the other still had to resolve is now the kept record's.
    bool keptApart = false;
    if (inConflict_.erase(other.get()) > 0) {
        joined += other->contextInfo().toInteger(0);
        --conflicts_;
        keptApart = apart_.erase(other.get()) > 0;
    }
    if (joined > 0 || keptApart) addConflict(kept, joined, keptApart);
    for (const auto& record : apart)
        if (record != other && model_.holdsRecord(*record)) addConflict(record, 0, true);
}

void UUIDMerge::addConflict(const RecordPtr& record, std::int64_t joined, bool apart) {
    if (apart) apart_.insert(record.get());
    if (inConflict_.contains(record.get())) {
        record->setContextInfo(Value(record->contextInfo().toInteger(0) + joined));
        return;
    }
    record->setContextInfo(Value(joined));
    // A record listed once and resolved since keeps its first place.
    if (listed_.insert(record.get()).second) conflictRecords_.push_back(record);
    inConflict_.insert(record.get());
    ++conflicts_;
}

std::vector<UUIDMerge::RecordPtr> UUIDMerge::conflictRecords() const {
    std::vector<RecordPtr> still;
    for (const auto& record : conflictRecords_)
        if (inConflict_.contains(record.get())) still.push_back(record);
    return still;
}

void UUIDMerge::removeDuplicateLinks() {
    std::vector<RecordPtr> pending;
    Dispatcher::current().postAndWait([&] { pending = conflictRecords(); });
    for (const auto& record : pending) {
        if (!running_ || !MainThreadHold::breatheIfHeld()) return;
        // The clean-up edits the record, so it runs where every edit does.
        Dispatcher::current().postAndWait([&] {
            if (!record->removeDuplicateLinksAfterMerge() || apart_.contains(record.get())) return;
            inConflict_.erase(record.get());
            --conflicts_;
        });
    }
}

}  // namespace kl
