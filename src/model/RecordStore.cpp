/*
 * Keeps a process-wide table of open stores, so that isOpen can tell whether a pointer still leads
 * to one. Construction enters the store's address and closeStore takes it out, both under one
 * mutex. isOpen reads the table without that lock.
 */
#include "model/RecordStore.h"

#include <mutex>

namespace kl {

std::atomic<const RecordStore*> RecordStore::openStores_[RecordStore::kSlots];
std::atomic<std::size_t> RecordStore::usedSlots_{0};
std::atomic<bool> RecordStore::overflowed_{false};

namespace {

// Stores are made and closed on the main thread, but tests and the reading
// workers make small ones elsewhere too.
std::mutex& slotsMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

RecordStore::RecordStore() {
    std::lock_guard lock(slotsMutex());
    const std::size_t used = usedSlots_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < used; ++i)
        if (!openStores_[i].load(std::memory_order_relaxed)) {
            openStores_[i].store(this, std::memory_order_release);
            registered_ = true;
            return;
        }
    if (used == kSlots) {
        // Never reset: from here on isOpen answers true for any pointer.
        overflowed_ = true;
        return;
    }
    openStores_[used].store(this, std::memory_order_release);
    usedSlots_.store(used + 1, std::memory_order_release);
    registered_ = true;
}

// A copy has its own address, so it registers itself and takes nothing from the source.
RecordStore::RecordStore(const RecordStore&) : RecordStore() {}

RecordStore::~RecordStore() { closeStore(); }

void RecordStore::closeStore() noexcept {
    // Lets the destructor run harmlessly after an earlier closeStore.
    if (!registered_) return;
    std::lock_guard lock(slotsMutex());
    registered_ = false;
    const std::size_t used = usedSlots_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < used; ++i)
        if (openStores_[i].load(std::memory_order_relaxed) == this) {
            openStores_[i].store(nullptr, std::memory_order_release);
            break;
        }
}

}  // namespace kl
