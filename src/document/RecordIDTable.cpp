/*
 * A hash table from record IDs to records, with open addressing and linear probing. A slot holds
 * only a record number and a 32-bit hash; the ID text is read from the record itself, so lookups
 * depend on the record's present ID. The capacity is a power of two, so a mask replaces the
 * modulo, and assign() grows the table before it passes three quarters. That leaves a free slot in
 * any allocated table, which is what ends a probe.
 */
#include "document/RecordIDTable.h"

#include <sys/mman.h>

#include <bit>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "foundation/LargeText.h"
#include "foundation/ProbeRun.h"

namespace kl {

namespace {

// A position that means no slot; a free slot is marked by RecordNumbers::kNone in its number
// instead.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Filled to at most three quarters, so that probes stay short.
bool overFull(std::size_t count, std::size_t capacity) { return count * 4 > capacity * 3; }

}  // namespace

std::uint64_t RecordIDTable::hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

std::size_t RecordIDTable::slotOf(std::string_view id, std::uint32_t hash) const {
    if (capacity_ == 0) return kNone;
    const std::size_t mask = capacity_ - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.number == RecordNumbers::kNone) return kNone;
        // The stored hash saves most visits to the record, but two IDs can share it, so the text
        // decides.
        if (slot.hash != hash) continue;
        const GEDCOMRecord* record = RecordNumbers::record(slot.number);
        if (record && record->grecordID() == id) return at;
    }
}

// Matches by number and not by ID text, so it finds an entry even after the record has taken
// another ID.
std::size_t RecordIDTable::slotOfRecord(std::uint32_t hash, std::uint32_t number) const {
    if (capacity_ == 0) return kNone;
    const std::size_t mask = capacity_ - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.number == RecordNumbers::kNone) return kNone;
        if (slot.hash == hash && slot.number == number) return at;
    }
}

GEDCOMRecord* RecordIDTable::find(std::string_view id, std::uint64_t hash) const {
    const std::size_t at = slotOf(id, static_cast<std::uint32_t>(hash));
    return at == kNone ? nullptr : RecordNumbers::record(slots_[at].number);
}

// The caller makes sure that a slot is free and that the ID is not in the table yet; neither is
// checked here.
void RecordIDTable::place(std::uint32_t hash, std::uint32_t number) {
    const std::size_t mask = capacity_ - 1;
    std::size_t at = hash & mask;
    while (slots_[at].number != RecordNumbers::kNone) at = (at + 1) & mask;
    slots_[at] = Slot{number, hash};
    ++size_;
}

RecordIDTable::Slot* RecordIDTable::allocateSlots(std::size_t capacity) {
    const std::size_t bytes = capacity * sizeof(Slot);
    void* memory = nullptr;
    if (bytes >= kHugePageBytes) {
        memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        adviseHugePages(memory, bytes);
    } else {
        memory = ::operator new(bytes, std::align_val_t(alignof(Slot)));
    }
    auto* slots = static_cast<Slot*>(memory);
    std::uninitialized_value_construct_n(slots, capacity);
    return slots;
}

// The capacity must be the one used for the allocation, because the byte size decides between
// munmap and delete.
void RecordIDTable::freeSlots(Slot* slots, std::size_t capacity) noexcept {
    if (!slots) return;
    std::destroy_n(slots, capacity);
    const std::size_t bytes = capacity * sizeof(Slot);
    if (bytes >= kHugePageBytes)
        ::munmap(slots, bytes);
    else
        ::operator delete(slots, std::align_val_t(alignof(Slot)));
}

void RecordIDTable::release() noexcept {
    freeSlots(std::exchange(slots_, nullptr), std::exchange(capacity_, 0));
    size_ = 0;
}

RecordIDTable::~RecordIDTable() { release(); }

RecordIDTable::RecordIDTable(const RecordIDTable& other) { *this = other; }

RecordIDTable& RecordIDTable::operator=(const RecordIDTable& other) {
    if (this == &other) return *this;
    release();
    if (other.size_ == 0) return *this;
    slots_ = allocateSlots(other.capacity_);
    capacity_ = other.capacity_;
    // Slots can be copied position by position because the capacity, and with it the mask, is the
    // same.
    for (std::size_t at = 0; at < other.capacity_; ++at) slots_[at] = other.slots_[at];
    size_ = other.size_;
    return *this;
}

RecordIDTable::RecordIDTable(RecordIDTable&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

RecordIDTable& RecordIDTable::operator=(RecordIDTable&& other) noexcept {
    if (this == &other) return *this;
    release();
    slots_ = std::exchange(other.slots_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

void RecordIDTable::grow(std::size_t capacity) {
    // The new slots are allocated before anything changes, so a failed allocation leaves the table
    // as it was.
    Slot* old = std::exchange(slots_, allocateSlots(capacity));
    const std::size_t oldCapacity = std::exchange(capacity_, capacity);
    // place() counts each entry again. It uses the stored hashes, so no record is read while
    // growing.
    size_ = 0;
    for (std::size_t at = 0; at < oldCapacity; ++at)
        if (old[at].number != RecordNumbers::kNone) place(old[at].hash, old[at].number);
    freeSlots(old, oldCapacity);
}

void RecordIDTable::reserve(std::size_t count) {
    // For 100 records the first capacity is 128, but 400 > 384 is over the limit, so it becomes
    // 256. For 96 records 128 is enough. The table never shrinks here.
    std::size_t capacity = std::bit_ceil(std::max<std::size_t>(count, 8));
    while (overFull(count, capacity)) capacity *= 2;
    if (capacity > capacity_) grow(capacity);
}

void RecordIDTable::assign(const RecordPtr& record) {
    const std::string& id = record->grecordID();
    const auto hash = static_cast<std::uint32_t>(hashOf(id));
    // An ID already present passes to the new record in the same slot, and the size stays the
    // same.
    if (const std::size_t at = slotOf(id, hash); at != kNone) {
        slots_[at].number = record->recordNumber();
        return;
    }
    if (capacity_ == 0 || overFull(size_ + 1, capacity_)) grow(capacity_ == 0 ? 8 : capacity_ * 2);
    place(hash, record->recordNumber());
}

void RecordIDTable::removeSlot(std::size_t at) {
    // Just freeing the slot could hide entries behind it, since a probe stops at the first free
    // one. With 8 slots, hashes 3 and 11 both start at 3, so the second sits at 4 and would be
    // lost if 3 were only emptied. Positions found earlier may no longer hold afterwards.
    closeProbeGap(
        slots_, capacity_ - 1, at, [](const Slot& slot) { return slot.number == RecordNumbers::kNone; },
        [](const Slot& slot) { return slot.hash; });
    --size_;
}

void RecordIDTable::erase(std::string_view id, const GEDCOMRecord* record) {
    const std::size_t at = slotOf(id, static_cast<std::uint32_t>(hashOf(id)));
    // If another record has taken over the ID, its entry stays.
    if (at != kNone && record && slots_[at].number == record->recordNumber()) removeSlot(at);
}

// Call it once the record already carries its new ID, which assign() reads. A record not filed
// under the old ID is not added.
void RecordIDTable::rekey(std::string_view oldID, const RecordPtr& record) {
    const std::size_t at = slotOfRecord(static_cast<std::uint32_t>(hashOf(oldID)), record->recordNumber());
    if (at == kNone) return;
    removeSlot(at);
    assign(record);
}

void RecordIDTable::clear() { release(); }

// Entries are compared by hash and number, not by position, so tables with different capacities
// can be equal.
bool RecordIDTable::operator==(const RecordIDTable& other) const {
    if (size_ != other.size_) return false;
    for (std::size_t at = 0; at < capacity_; ++at)
        if (slots_[at].number != RecordNumbers::kNone &&
            other.slotOfRecord(slots_[at].hash, slots_[at].number) == kNone)
            return false;
    return true;
}

}  // namespace kl
