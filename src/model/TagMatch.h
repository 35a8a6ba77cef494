#pragma once
// Matching a node's tag against a four-letter literal in the passes that
// look at every line of a read: a size check and one word compare, not a
// call into the string library.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/AsciiText.h"

namespace kl {

inline bool isTag(const std::string& tag, const char (&literal)[5]) {
    return tag.size() == 4 && std::memcmp(tag.data(), literal, 4) == 0;
}

// The longest tag a line may carry (and so a custom record type).
inline constexpr std::size_t kLongestTag = 31;

// A tag as it stands in a GEDCOM line: one word of letters, digits and "_".
// Anything else (a blank, a line break) would write a line that reads back
// as something else.
inline bool isTagWord(std::string_view tag) {
    if (tag.empty() || tag.size() > kLongestTag) return false;
    return std::all_of(tag.begin(), tag.end(), [](char c) { return ascii::isLetterOrDigit(c) || c == '_'; });
}

}  // namespace kl
