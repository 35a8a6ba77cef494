/*
 * Keeps a string in twelve bytes: short text lies in the object itself, longer text in a NodePool
 * block it points to. The tag byte holds the inline length or marks a heap block. store overwrites
 * these bytes without freeing anything, so an old block has to go through release first.
 */
#include "model/CompactText.h"

#include <bit>
#include <cstdint>
#include <stdexcept>

#include "model/NodePool.h"

namespace kl {

static_assert(sizeof(CompactText) == 12);
static_assert(std::endian::native == std::endian::little, "the length shares a word with the tag byte");

void CompactText::store(std::string_view text) {
    if (text.size() <= kInline) {
        if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
        bytes_[kTagByte] = static_cast<unsigned char>(text.size());
        return;
    }
    const bool long_ = text.size() >= kLongSize;
    const std::size_t prefix = long_ ? sizeof(std::size_t) : 0;
    if (text.size() > SIZE_MAX - prefix) throw std::length_error("CompactText");
    char* block = static_cast<char*>(NodePool::allocate(prefix + text.size(), 1, NodePool::Kind::Part));
    const std::size_t size = text.size();
    if (long_) std::memcpy(block, &size, sizeof size);
    std::memcpy(block + prefix, text.data(), text.size());
    const std::uint32_t shortSize = long_ ? kLongSize : static_cast<std::uint32_t>(size);
    std::memcpy(bytes_, &block, sizeof block);
    // Copies the three low bytes, which come first only in little-endian order. kLongSize here
    // means the real size stands at the block's start.
    std::memcpy(bytes_ + 8, &shortSize, 3);
    bytes_[kTagByte] = kHeap;
}

void CompactText::release() noexcept {
    if (!onHeap()) return;
    const std::size_t prefix = shortSize() == kLongSize ? sizeof(std::size_t) : 0;
    NodePool::deallocate(const_cast<char*>(heapBlock()), prefix + heapSize(), 1, NodePool::Kind::Part);
    // Leaves an empty inline string, so a second release does nothing.
    bytes_[kTagByte] = 0;
}

}  // namespace kl
