#pragma once
// RecordNumbers: a 32-bit number for each live record, by which its lines
// find it. A large file has a line per record and a half; a number in the
// spare bytes of a line's node costs nothing, where a pointer made every
// line 8 bytes larger.
//
// A number is taken when a record is made and given back when it goes; a
// number given back is handed out again, so a line that outlives its record
// must forget the number first (GEDCOMRecord's destructor does this for the
// lines still held elsewhere). 0 is no record.
//
// Thread: any thread. Looking a number up takes no lock; taking and giving
// back numbers goes through a cache of each thread's own, which trades with
// a shared list under a mutex in batches.
#include <atomic>
#include <cstdint>
#include <vector>

namespace kl {

class GEDCOMRecord;

class RecordNumbers {
public:
    static constexpr std::uint32_t kNone = 0;

    static std::uint32_t take(GEDCOMRecord* record);
    static void giveBack(std::uint32_t number) noexcept;

    static GEDCOMRecord* record(std::uint32_t number) noexcept {
        const Slot* chunk = chunks_[number >> kChunkBits].load(std::memory_order_acquire);
        return chunk ? chunk[number & kChunkMask].load(std::memory_order_acquire) : nullptr;
    }

private:
    using Slot = std::atomic<GEDCOMRecord*>;
    static constexpr unsigned kChunkBits = 16;
    static constexpr std::uint32_t kChunkMask = (1u << kChunkBits) - 1;
    static constexpr std::size_t kChunks = std::size_t{1} << (32 - kChunkBits);

    static Slot& slot(std::uint32_t number) noexcept {
        return chunks_[number >> kChunkBits].load(std::memory_order_acquire)[number & kChunkMask];
    }
    // Fills `out` up to a batch: numbers given back first, then new ones,
    // with their chunks made.
    static void takeBatch(std::vector<std::uint32_t>& out);

    // Chunks are made on first use and kept for the life of the process,
    // so a lookup never meets a chunk being freed.
    static std::atomic<Slot*> chunks_[kChunks];
};

}  // namespace kl
