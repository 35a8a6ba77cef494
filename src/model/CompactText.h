#pragma once
// CompactText: the text of one GEDCOM line in 16 bytes, half of a
// std::string. A large file has a node per line, and most lines' texts are
// short: up to 15 bytes sit inline, a longer text in a NodePool block of its
// exact size (no allocator header, no rounding to 16).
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
    static constexpr std::size_t kInline = 15;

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
    // Byte 15 is the inline length (0 to 15), or kHeap: then bytes 0-7 hold
    // the block's address and bytes 8-14 the length.
    static constexpr std::size_t kTagByte = 15;
    static constexpr unsigned char kHeap = 0xFF;

    bool onHeap() const noexcept { return bytes_[kTagByte] == kHeap; }
    const char* heapData() const noexcept {
        const char* data;
        std::memcpy(&data, bytes_, sizeof data);
        return data;
    }
    std::size_t heapSize() const noexcept {
        std::uint64_t size = 0;
        std::memcpy(&size, bytes_ + 8, 7);
        return static_cast<std::size_t>(size);
    }
    void store(std::string_view text);
    void release() noexcept;

    alignas(8) unsigned char bytes_[16];
};

}  // namespace kl
