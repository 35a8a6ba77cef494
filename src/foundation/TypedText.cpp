/*
 * Reads typed text by the type of the value it replaces, trying the narrowest reading first and
 * falling back to plain text.
 */
#include "foundation/TypedText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/AsciiText.h"

namespace kl {

namespace {

// The whole text as a T; the locale plays no part.
template <class T>
std::optional<T> wholeText(std::string_view text) {
    T read{};
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, read);
    // Stopping short of the end counts as failure, so "12kg" is no number.
    if (text.empty() || error != std::errc() || end != last) return std::nullopt;
    return read;
}

}  // namespace

Value typedLike(const Value& was, std::string_view text) {
    if (was.isBool()) {
        const std::string word = asciiLower(text);
        if (word == "1" || word == "yes" || word == "true") return Value(true);
        if (word == "0" || word == "no" || word == "false") return Value(false);
    } else if (was.isInteger() || was.isReal()) {
        if (was.isInteger())
            if (const auto whole = wholeText<std::int64_t>(text)) return Value(*whole);
        // Over an integer, "2.5" or digits too large for 64 bits arrive here and become a real.
        // from_chars also reads "inf" and "nan", which stay text.
        if (const auto number = wholeText<double>(text); number && std::isfinite(*number)) return Value(*number);
    }
    return Value(std::string(text));
}

}  // namespace kl
