#pragma once
// NodePool: fixed-size blocks for the many small objects of GEDCOM trees (a
// large file makes a million nodes). Blocks come in size classes of 8 bytes
// up to kLargest, cut in runs from slabs that all threads share, so a node
// costs exactly its size: no allocator header and no rounding up to 16.
// Larger or over-aligned requests go to operator new.
//
// Nodes and the parts that hang off them (child lists, long texts) take
// their blocks from separate classes, so that a tree read after a dropped
// one still takes the dropped nodes' blocks in its reading order.
//
// Ownership: a freed block is kept for the next block of its class, by any
// thread; a thread gets its freed blocks back last-in first-out
// (GEDCOMObject frees a tree in the order it was built, so the next tree
// is built in one run through memory). Slabs go back to the system only
// all at once, by releaseUnused when no block is in use any more: closing
// the last database gives its memory back, closing one of two keeps it
// for the next tree.
//
// Thread: any thread. Each thread allocates from and frees to its own cache
// without locking; caches trade blocks with a shared list per class in
// batches under a mutex, and a thread that ends hands its cache back. A
// release waits for the threads inside the pool to leave it and holds off
// those that come, so it may run on any thread at any time.
#include <cstddef>
#include <cstdint>

namespace kl {

class NodePool {
public:
    static constexpr std::size_t kGranule = 8;
    static constexpr std::size_t kLargest = 512;

    enum class Kind { Node, Part };

    static void* allocate(std::size_t bytes, std::size_t alignment, Kind kind = Kind::Node);
    // `bytes`, `alignment` and `kind` as given to allocate.
    static void deallocate(void* block, std::size_t bytes, std::size_t alignment, Kind kind = Kind::Node) noexcept;

    // Bytes taken from the system for slabs, and not given back.
    static std::size_t reservedBytes();
    // Blocks handed out and not yet freed, by all threads.
    static std::int64_t liveBlocks();
    // When no block is in use, gives every slab back to the system and
    // answers true; otherwise changes nothing.
    static bool releaseUnused();
};

}  // namespace kl
