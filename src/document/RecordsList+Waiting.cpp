// The changes a list's order takes in when it is next read: removals as
// empty slots, additions and edited records put in place in one pass, and
// finding a record's slot meanwhile without a walk of the list each time.
#include <algorithm>

#include "document/RecordsList.h"
#include "document/RecordsListWaiting.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Where the record stands, or npos. Looked for from both ends at once: a
// few records removed one by one are found in a step or two when they go
// from one end.
std::size_t walkTo(const RecordsList::Records& order, const GEDCOMRecord* record) {
    for (std::size_t front = 0, back = order.size(); front < back;) {
        if (order[front].get() == record) return front;
        if (order[--back].get() == record) return back;
        ++front;
    }
    return npos;
}

}  // namespace

RecordsList::~RecordsList() = default;

RecordsList::Waiting& RecordsList::waiting() const {
    if (!waiting_) {
        waiting_ = std::make_unique<Waiting>();
        // Even look-ups alone: the next read drops what they made.
        unsettled_.store(true, std::memory_order_release);
    }
    return *waiting_;
}

std::size_t RecordsList::count() const {
    if (!waiting_) return order_.size();
    return order_.size() - waiting_->holes + waiting_->additions.size();
}

void RecordsList::setOrder(Records order) {
    settle();
    order_ = std::move(order);
}

bool RecordsList::adding(const GEDCOMRecord* record) const { return waiting_ && waiting_->added.count(record) != 0; }

std::size_t RecordsList::slotOf(const GEDCOMRecord* record) const {
    if (!record) return npos;
    Waiting& w = waiting();
    if (!w.slotsMade && ++w.walks > Waiting::kWalks) {
        w.slots.reserve(order_.size() - w.holes);
        for (std::size_t i = 0; i < order_.size(); ++i)
            if (order_[i]) w.slots.emplace_back(order_[i].get(), static_cast<std::uint32_t>(i));
        std::sort(w.slots.begin(), w.slots.end());
        w.slotsMade = true;
    }
    if (!w.slotsMade) return walkTo(order_, record);
    const auto it = std::lower_bound(w.slots.begin(), w.slots.end(), std::make_pair(record, std::uint32_t{0}));
    // A slot emptied since the table was made no longer holds its record.
    if (it == w.slots.end() || it->first != record || order_[it->second].get() != record) return npos;
    return it->second;
}

bool RecordsList::contains(const GEDCOMRecord* record) const {
    return record && (adding(record) || slotOf(record) != npos);
}

bool RecordsList::holds(const GEDCOMRecord* record) const {
    // A list of a type finds its record by ID.
    if (record && listUsesIdDict() && !record->grecordID().empty())
        return recordWithID(record->grecordID()).get() == record;
    return contains(record);
}

void RecordsList::dropFromOrder(const RecordPtr& record) {
    // An addition waiting, or a record brought back before this one: their
    // places hold only once taken in. Any other record leaves them where
    // they go, so a removal between records brought back (the Undo of a
    // merge, in an album) settles nothing.
    if (waiting_ && !waiting_->additions.empty() &&
        (adding(record.get()) || waiting_->firstBefore.count(record.get()) != 0))
        settle();
    const std::size_t at = slotOf(record.get());
    if (at == npos) return;
    Waiting& w = waiting();
    order_[at].reset();
    ++w.holes;
    if (!w.nextFull.empty()) w.nextFull[at] = static_cast<std::uint32_t>(at + 1);
}

std::optional<std::weak_ptr<GEDCOMRecord>> RecordsList::placeOf(const GEDCOMRecord* record) const {
    // What follows a record among additions in their sorted places, or
    // after a record itself waiting to be added, shows once taken in.
    if (waiting_ && !waiting_->additions.empty() && (!waiting_->broughtBack || adding(record))) settle();
    const std::size_t at = slotOf(record);
    if (at == npos) return std::nullopt;
    Waiting& w = waiting();
    std::size_t next = at + 1;
    if (w.holes > 0) {
        // Slots emptied in any order (an album's records deleted from a list
        // sorted otherwise) are passed over by halving the paths walked, not
        // one by one.
        if (w.nextFull.empty()) {
            w.nextFull.resize(order_.size() + 1);
            for (std::size_t i = 0; i < order_.size(); ++i)
                w.nextFull[i] = static_cast<std::uint32_t>(order_[i] ? i : i + 1);
            w.nextFull[order_.size()] = static_cast<std::uint32_t>(order_.size());
        }
        while (w.nextFull[next] != next) {
            w.nextFull[next] = w.nextFull[w.nextFull[next]];
            next = w.nextFull[next];
        }
    }
    const GEDCOMRecord* following = next < order_.size() ? order_[next].get() : nullptr;
    if (const RecordPtr* brought = firstBroughtBackBefore(following)) return std::weak_ptr<GEDCOMRecord>(*brought);
    if (!following) return std::weak_ptr<GEDCOMRecord>();
    return std::weak_ptr<GEDCOMRecord>(order_[next]);
}

const RecordsList::RecordPtr* RecordsList::firstBroughtBackBefore(const GEDCOMRecord* record) const {
    if (!waiting_ || !waiting_->broughtBack) return nullptr;
    auto& firstBefore = waiting_->firstBefore;
    const auto& additions = waiting_->additions;
    auto found = firstBefore.find(record);
    if (found == firstBefore.end()) return nullptr;
    // Down to the record brought back that nothing is brought back before,
    // each step pointed past the next (halving the path) on the way.
    for (;;) {
        const auto after = firstBefore.find(additions[found->second].record.get());
        if (after == firstBefore.end()) return &additions[found->second].record;
        const auto further = firstBefore.find(additions[after->second].record.get());
        if (further != firstBefore.end()) after->second = further->second;
        found = after;
    }
}

void RecordsList::addWhenRead(const RecordPtr& record) {
    if (waiting_ && waiting_->broughtBack && !waiting_->additions.empty()) settle();
    Waiting& w = waiting();
    w.additions.push_back({record, nullptr});
    w.added.insert(record.get());
}

void RecordsList::addBeforeWhenRead(const RecordPtr& record, const GEDCOMRecord* before) {
    if (waiting_ && !waiting_->broughtBack && !waiting_->additions.empty()) settle();
    // A record that is no longer here marks no place: the record goes last.
    if (before && !contains(before)) before = nullptr;
    Waiting& w = waiting();
    w.broughtBack = true;
    w.firstBefore.emplace(before, w.additions.size());
    w.additions.push_back({record, before});
    w.added.insert(record.get());
}

void RecordsList::placeWhenRead(const GEDCOMRecord* record) { waiting().edited.insert(record); }

void RecordsList::settle() const {
    if (!unsettled_.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(settling_);
    if (!unsettled_.load(std::memory_order_relaxed)) return;
    const std::unique_ptr<Waiting> w = std::move(waiting_);
    if (w->holes > 0) std::erase_if(order_, [](const RecordPtr& record) { return !record; });
    Records moved;
    if (!w->edited.empty() && !howSorted_.empty()) moved = takeOutOfPlace(*w);
    if (w->broughtBack) {
        placeSorted(std::move(moved));
        placeBefore(*w);
    } else {
        for (const auto& addition : w->additions) moved.push_back(addition.record);
        if (!moved.empty()) placeSorted(std::move(moved));
    }
    unsettled_.store(false, std::memory_order_release);
}

void RecordsList::placeBefore(const Waiting& w) const {
    // Each record brought back goes right before its record, after those
    // brought back before the same one earlier, as one at a time would.
    std::unordered_map<const GEDCOMRecord*, std::vector<std::size_t>> before;
    std::vector<std::size_t> last;
    for (std::size_t i = 0; i < w.additions.size(); ++i)
        (w.additions[i].before ? before[w.additions[i].before] : last).push_back(i);
    Records placed;
    placed.reserve(order_.size() + w.additions.size());
    std::vector<bool> done(w.additions.size());
    // Depth first, without recursion: a run of records each brought back
    // before the next is as deep as it is long.
    std::vector<std::pair<const RecordPtr*, std::size_t>> stack;
    auto place = [&](const RecordPtr& root) {
        stack.emplace_back(&root, 0);
        while (!stack.empty()) {
            auto& [record, next] = stack.back();
            const auto found = before.find(record->get());
            if (found != before.end() && next < found->second.size()) {
                const std::size_t i = found->second[next++];
                done[i] = true;
                stack.emplace_back(&w.additions[i].record, 0);
                continue;
            }
            placed.push_back(*record);
            stack.pop_back();
        }
    };
    for (const RecordPtr& record : order_) place(record);
    for (const std::size_t i : last) {
        done[i] = true;
        place(w.additions[i].record);
    }
    // Its record was removed once it came back, which takes the additions in
    // first; left over all the same, a record is never lost.
    for (std::size_t i = 0; i < done.size(); ++i)
        if (!done[i]) placed.push_back(w.additions[i].record);
    order_ = std::move(placed);
}

}  // namespace kl
