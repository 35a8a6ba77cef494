#pragma once
// RecordIDTable: a record list's records by ID, for the lookups that links,
// merges and every read's duplicate-ID check make.
//
// One flat array of 8-byte (record number, hash of the ID) slots with
// linear probing: a lookup touches one slot for an ID that is not there,
// where a node-based map touched a bucket and a node, and an entry costs no
// allocation of its own and no copy of the ID. The ID is the record's own: a
// slot matches when its hash and its record's current ID match. A record
// whose ID changes is moved with rekey(), which finds it by the hash of the
// ID it had.
//
// Ownership: holds no record; its list holds them. A slot names its record
// by number (see RecordNumbers), so an entry left behind by a record that
// went answers nothing rather than freed memory.
// Thread: as a standard container; lookups may run on several threads while
// nothing changes the table.
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/GEDCOMRecord.h"

namespace kl {

class RecordIDTable {
public:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;

    RecordIDTable() = default;
    RecordIDTable(const RecordIDTable& other);
    RecordIDTable& operator=(const RecordIDTable& other);
    RecordIDTable(RecordIDTable&& other) noexcept;
    RecordIDTable& operator=(RecordIDTable&& other) noexcept;
    ~RecordIDTable();

    static std::uint64_t hashOf(std::string_view id);

    // The record filed under `id`, nullptr when none; `hash` is hashOf(id).
    GEDCOMRecord* find(std::string_view id, std::uint64_t hash) const;
    GEDCOMRecord* find(std::string_view id) const { return find(id, hashOf(id)); }
    // Files the record under its ID, in place of one filed there before.
    void assign(const RecordPtr& record);
    // Takes out the record filed under `id` when it is `record`.
    void erase(std::string_view id, const GEDCOMRecord* record);
    // Files `record`, found under the ID it had, under its current one.
    void rekey(std::string_view oldID, const RecordPtr& record);
    void reserve(std::size_t count);
    void clear();
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The same records under the same IDs.
    bool operator==(const RecordIDTable& other) const;

private:
    // Only the low half of a hash is kept: a table never has more slots.
    struct Slot {
        std::uint32_t number = RecordNumbers::kNone;
        std::uint32_t hash = 0;
    };
    std::size_t slotOf(std::string_view id, std::uint32_t hash) const;
    std::size_t slotOfRecord(std::uint32_t hash, std::uint32_t number) const;
    void place(std::uint32_t hash, std::uint32_t number);
    void removeSlot(std::size_t at);
    void grow(std::size_t capacity);
    void release() noexcept;
    static Slot* allocateSlots(std::size_t capacity);
    static void freeSlots(Slot* slots, std::size_t capacity) noexcept;

    // A power of two long, or none. A large table's storage is mapped on
    // its own and backed by huge pages: a read's table of 100,000 records
    // otherwise cost more in page faults than all its lookups.
    Slot* slots_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace kl
