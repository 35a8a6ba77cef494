#pragma once
// A binary preferences list as another program leaves it, made with the
// format library itself: "Font Size" 17, "Checked" (a date of any 64-bit
// float of seconds from 2001, NaN included, which the library cannot be
// asked to make), "Recent" ["a.gedpkg"] and "Zoom" 1.5, in that order.
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kl::test {

inline std::string binaryPreferences(double checkedSeconds) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Font Size", plist_new_uint(17));
    plist_dict_set_item(root, "Checked", plist_new_date(0, 0));
    plist_t recent = plist_new_array();
    plist_array_append_item(recent, plist_new_string("a.gedpkg"));
    plist_dict_set_item(root, "Recent", recent);
    plist_dict_set_item(root, "Zoom", plist_new_real(1.5));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    std::string list(bytes, length);
    plist_to_bin_free(bytes);
    // The date's marker and its float of 0.0, written whole.
    const std::size_t marker = list.find(std::string("\x33\0\0\0\0\0\0\0\0", 9), 8);
    if (marker == std::string::npos) std::abort();
    std::uint64_t bits;
    std::memcpy(&bits, &checkedSeconds, sizeof bits);
    for (int k = 0; k < 8; ++k) list[marker + 1 + std::size_t(k)] = char(bits >> (56 - 8 * k));
    return list;
}

}  // namespace kl::test
