#pragma once
// CompactText: the text of one GEDCOM line in 12 bytes, where a std::string
// takes 32. A large file has a node per line, and most lines' texts are
// short: up to 11 bytes (a date, a given name, a reference) sit inline, a
// longer text in a NodePool block of its exact size (no allocator header,
// no rounding to 16).
//
// Ownership: owns its bytes; moving hands them over, copying copies them.
//
// Thread: as the node that holds it.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kl {

class CompactText {
public:
    static constexpr std::size_t kInline = 11;

    CompactText() noexcept { bytes_[kTagByte] = 0; }
    explicit CompactText(std::string_view text) { store(text); }
    CompactText(const CompactText& other) { store(other.view()); }
    CompactText(CompactText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kTagByte] = 0;
    }
    CompactText& operator=(const CompactText& other) { return *this = other.view(); }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kTagByte] = 0;
        }
        return *this;
    }
    // Copies first, then frees: `text` may view this very text.
    CompactText& operator=(std::string_view text) {
        CompactText copy(text);
        return *this = std::move(copy);
    }
    ~CompactText() { release(); }

    std::string_view view() const noexcept {
        if (onHeap()) return {heapData(), heapSize()};
        return {reinterpret_cast<const char*>(bytes_), bytes_[kTagByte]};
    }
    bool empty() const noexcept { return bytes_[kTagByte] == 0; }

private:
    // Byte 11 is the inline length (0 to 11), or kHeap: then bytes 0-7 hold
    // the block's address and bytes 8-10 the length; a text of kLongSize
    // bytes or more keeps its length in the block's first 8 bytes instead.
    static constexpr std::size_t kTagByte = 11;
    static constexpr unsigned char kHeap = 0xFF;
    static constexpr std::size_t kLongSize = 0xFFFFFF;

    bool onHeap() const noexcept { return bytes_[kTagByte] == kHeap; }
    const char* heapBlock() const noexcept {
        const char* data;
        std::memcpy(&data, bytes_, sizeof data);
        return data;
    }
    std::size_t shortSize() const noexcept {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes_ + 8, 3);
        return size;
    }
    std::size_t heapSize() const noexcept {
        std::size_t size = shortSize();
        if (size == kLongSize) std::memcpy(&size, heapBlock(), sizeof size);
        return size;
    }
    const char* heapData() const noexcept { return heapBlock() + (shortSize() == kLongSize ? sizeof(std::size_t) : 0); }
    void store(std::string_view text);
    void release() noexcept;

    alignas(4) unsigned char bytes_[12];
};

}  // namespace kl
