#include "app/DisplayName.h"

#include <cstddef>

namespace kl {

namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The number without the zeros in front ("007" is display 7).
std::string_view number(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

}  // namespace

std::string sameDisplayName(std::string_view display) {
    std::string_view rest = display;
    // "unix/host:1" names the protocol; only the local socket's is ours.
    if (rest.starts_with("unix/")) rest.remove_prefix(5);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::string(display);
    const std::string_view host = rest.substr(0, colon);
    if (!host.empty() && host != "unix") return std::string(display);
    std::string_view after = rest.substr(colon + 1);
    std::string_view screen = "0";
    if (const std::size_t dot = after.find('.'); dot != std::string_view::npos) {
        screen = after.substr(dot + 1);
        after = after.substr(0, dot);
    }
    // "::1" (DECnet), a path or anything else unusual stays as it is.
    if (!allDigits(after) || !allDigits(screen)) return std::string(display);
    return ":" + std::string(number(after)) + "." + std::string(number(screen));
}

}  // namespace kl
