#pragma once
// Property lists that nest far deeper than any reader takes, as a hostile
// package holds them: XML arrays within arrays, and binary lists written
// byte by byte (no library writes them), each array referring to the next
// one `width` times.
#include <cstdint>
#include <string>

namespace kl::test {

// How each level opens. A reader that scans the text for tags by itself,
// rather than parse it as XML, miscounts the last two:
// - QuotedEmptyTag: a quoted attribute value holding "/>", which does not
//   close the tag;
// - QuotedInstructionEnd: a processing instruction whose quoted text holds
//   "?>" and a closing tag. As XML the instruction ends at that "?>", each
//   array closes at once, and the closing tags at the end close nothing:
//   the text is refused as XML, at any number of levels;
// - QuotedCloseInInstruction: a processing instruction whose quoted text
//   holds a closing tag, which closes nothing.
enum class DeepForm { Plain, QuotedEmptyTag, QuotedInstructionEnd, QuotedCloseInInstruction };

// What the readers say of the lists below, as every door shows it.
inline constexpr const char* kNestedTooDeeply = "The property list is nested too deeply.";
inline constexpr const char* kMoreThanOneTopValue = "The property list holds more than one value at its top.";

// `levels` arrays, each within the one before, as XML text of one value.
inline std::string deepXMLArrays(int levels, DeepForm form = DeepForm::Plain) {
    const char* open = "<array>";
    switch (form) {
    case DeepForm::Plain: break;
    case DeepForm::QuotedEmptyTag: open = "<array a=\"/>\">"; break;
    case DeepForm::QuotedInstructionEnd: open = "<array><?x \"?></array>\"?>"; break;
    case DeepForm::QuotedCloseInInstruction: open = "<array><?x \"</array>\"?>"; break;
    }
    const std::string opening(open);
    std::string s;
    s.reserve(std::size_t(levels) * (opening.size() + 8));
    for (int i = 0; i < levels; ++i) s += opening;
    for (int i = 0; i < levels; ++i) s += "</array>";
    return s;
}

// A whole list of `body`, XML text of one value.
inline std::string xmlPropertyList(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

inline std::string deepXMLPropertyList(int levels, DeepForm form = DeepForm::Plain) {
    return xmlPropertyList(deepXMLArrays(levels, form));
}

// A dictionary holding `entries` (XML text of keys and values) and, under
// "deep", arrays nested so that the list has `levels` (two or more)
// containers in all.
inline std::string deepXMLDictionary(int levels, DeepForm form = DeepForm::Plain, const std::string& entries = {}) {
    return xmlPropertyList("<dict>" + entries + "<key>deep</key>" + deepXMLArrays(levels - 1, form) + "</dict>");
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
