#include "foundation/LargeText.h"

#include <sys/mman.h>

#include <cstdint>

namespace kl {

namespace {

// Below this the few faults saved are not worth a system call.
constexpr std::size_t kLargeBytes = std::size_t{4} << 20;

}  // namespace

void adviseHugePages([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = kHugePageBytes;
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (from + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (from + bytes) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

void reserveLargeText(std::string& text, std::size_t bytes) {
    const bool fresh = bytes > text.capacity();
    text.reserve(bytes);
    if (!fresh || bytes < kLargeBytes) return;
    // The pages already written (what the string held) stay as they are.
    adviseHugePages(text.data() + text.size(), text.capacity() - text.size());
}

}  // namespace kl
