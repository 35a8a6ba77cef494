/*
 * Hands out record numbers and keeps the two-level table that turns a number back into its record.
 * take draws on the thread's cache, which takeBatch refills from the shared free list and then
 * from a counter. giveBack clears the slot and returns the number to the cache, which passes its
 * surplus to the shared list.
 */
#include "model/RecordNumbers.h"

#include <mutex>
#include <stdexcept>

namespace kl {

std::atomic<RecordNumbers::Slot*> RecordNumbers::chunks_[RecordNumbers::kChunks];

namespace {

// A thread takes and gives back this many numbers at a time.
constexpr std::size_t kBatch = 64;

// Never destroyed: records may go in static destructors at exit.
struct Shared {
    std::mutex mutex;
    std::vector<std::uint32_t> free;
    std::uint32_t next = 1;  // 0 is no record
};

Shared& shared() {
    static Shared* const instance = new Shared;
    return *instance;
}

void giveBatch(std::vector<std::uint32_t>& numbers, std::size_t count) {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    for (std::size_t i = 0; i < count && !numbers.empty(); ++i) {
        s.free.push_back(numbers.back());
        numbers.pop_back();
    }
}

// A thread's own numbers, handed back when the thread ends.
struct Cache {
    std::vector<std::uint32_t> numbers;
    ~Cache();
};

// A plain bool has no destructor, so it stays readable after the cache is destroyed, when records
// freed late in thread exit must bypass it.
thread_local bool cacheGone = false;
thread_local Cache cache;

Cache::~Cache() {
    giveBatch(numbers, numbers.size());
    cacheGone = true;
}

}  // namespace

void RecordNumbers::takeBatch(std::vector<std::uint32_t>& out) {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    while (out.size() < kBatch && !s.free.empty()) {
        out.push_back(s.free.back());
        s.free.pop_back();
    }
    while (out.size() < kBatch) {
        // Counting past 4294967295 wraps to 0, which marks the numbers as used up: a partly filled
        // batch still serves, and only an empty one throws.
        if (s.next == 0) {
            if (!out.empty()) return;
            throw std::length_error("more than four thousand million records");
        }
        const std::uint32_t number = s.next++;
        std::atomic<Slot*>& chunk = chunks_[number >> kChunkBits];
        if (!chunk.load(std::memory_order_relaxed)) {
            auto* fresh = new Slot[kChunkMask + 1];
            for (std::uint32_t i = 0; i <= kChunkMask; ++i) fresh[i].store(nullptr, std::memory_order_relaxed);
            chunk.store(fresh, std::memory_order_release);
        }
        out.push_back(number);
    }
}

std::uint32_t RecordNumbers::take(GEDCOMRecord* record) {
    std::uint32_t number;
    if (cacheGone) {
        std::vector<std::uint32_t> one;
        takeBatch(one);
        number = one.back();
        one.pop_back();
        giveBatch(one, one.size());
    } else {
        if (cache.numbers.empty()) takeBatch(cache.numbers);
        number = cache.numbers.back();
        cache.numbers.pop_back();
    }
    slot(number).store(record, std::memory_order_release);
    return number;
}

void RecordNumbers::giveBack(std::uint32_t number) noexcept {
    if (number == kNone) return;
    // Cleared while the number is still ours: once it is on the shared list another thread may
    // take it, and a late null would wipe out that record.
    slot(number).store(nullptr, std::memory_order_release);
    try {
        if (cacheGone) {
            std::vector<std::uint32_t> one{number};
            giveBatch(one, 1);
            return;
        }
        cache.numbers.push_back(number);
        // At 256 numbers, 128 go back and 128 stay, so the next takes and returns need no lock.
        if (cache.numbers.size() >= 4 * kBatch) giveBatch(cache.numbers, 2 * kBatch);
    } catch (...) {
        // Out of memory for the list: the number is lost, not handed out twice.
    }
}

}  // namespace kl
