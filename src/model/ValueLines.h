#pragma once
// ValueLines: the lines of a value of several lines, as a file holds them.
// A line feed, a carriage return on its own and a carriage return before a
// line feed each end a line: written raw, any of them would start a new line
// in the file.
#include <cstring>
#include <string_view>

namespace kl {

inline bool hasLineBreak(std::string_view text) {
    return std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size());
}

// Calls line(text) for each piece between line breaks, the first and last
// included (empty where the text starts or ends with a break).
template <class Line>
void forEachValueLine(std::string_view text, Line&& line) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

}  // namespace kl
