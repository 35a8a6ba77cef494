#include "model/CompactText.h"

#include <bit>
#include <stdexcept>

#include "model/NodePool.h"

namespace kl {

static_assert(sizeof(CompactText) == 16);
static_assert(std::endian::native == std::endian::little, "the length shares a word with the tag byte");

void CompactText::store(std::string_view text) {
    if (text.size() <= kInline) {
        if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
        bytes_[kTagByte] = static_cast<unsigned char>(text.size());
        return;
    }
    if (text.size() >= (std::uint64_t{1} << 56)) throw std::length_error("CompactText");
    char* data = static_cast<char*>(NodePool::allocate(text.size(), 1, NodePool::Kind::Part));
    std::memcpy(data, text.data(), text.size());
    const std::uint64_t size = text.size();
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + 8, &size, 7);
    bytes_[kTagByte] = kHeap;
}

void CompactText::release() noexcept {
    if (!onHeap()) return;
    NodePool::deallocate(const_cast<char*>(heapData()), heapSize(), 1, NodePool::Kind::Part);
    bytes_[kTagByte] = 0;
}

}  // namespace kl
