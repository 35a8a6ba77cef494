#pragma once
// Property lists that nest far deeper than any reader takes, as a hostile
// package holds them: XML arrays within arrays, and binary lists written
// byte by byte (no library writes them), each array referring to the next
// one `width` times.
#include <cstdint>
#include <string>

namespace kl::test {

inline std::string deepXMLPropertyList(int levels) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    s.reserve(s.size() + std::size_t(levels) * 15 + 8);
    for (int i = 0; i < levels; ++i) s += "<array>";
    for (int i = 0; i < levels; ++i) s += "</array>";
    return s + "</plist>\n";
}

// Objects 0 .. levels - 1; object i is an array of `width` (under 15)
// references to object i + 1, the last an empty array; the root is object 0.
inline std::string deepBinaryPropertyList(int levels, int width = 1) {
    const auto bigEndian = [](std::string& out, std::uint64_t v, int bytes) {
        for (int k = bytes - 1; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
    };
    std::string out = "bplist00";
    std::string table;
    for (int i = 0; i < levels; ++i) {
        bigEndian(table, out.size(), 4);
        const bool last = i + 1 == levels;
        out += char(0xA0 | (last ? 0 : width));
        if (!last)
            for (int k = 0; k < width; ++k) bigEndian(out, std::uint64_t(i + 1), 4);
    }
    const std::uint64_t tableAt = out.size();
    out += table;
    out += std::string(6, '\0');
    out += char(4);  // offset size
    out += char(4);  // reference size
    bigEndian(out, std::uint64_t(levels), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, tableAt, 8);
    return out;
}

}  // namespace kl::test
