#pragma once
// Property lists that nest far deeper than any reader takes, as a hostile
// package holds them: XML arrays within arrays, and binary lists written
// byte by byte (no library writes them), each array referring to the next
// one `width` times; and a small binary list that refers to one long
// string millions of times over.
#include <cstdint>
#include <string>
#include <utility>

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
inline constexpr const char* kTooMuchMade = "The property list would take more than the 64 MB a list may hold.";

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

// An array of `outer` references to one array of `inner` references to
// one string of `bytes` "x"s, each object written once: as the list's top
// value when `key` is null, else as the entry `key` of a dictionary with,
// when `also` names a key, that entry of one string after it. Reading it
// makes `outer` times `inner` strings.
inline std::string sharedBinaryList(const std::string* key, std::uint32_t outer, std::uint32_t inner,
                                    std::uint32_t bytes, const std::pair<std::string, std::string>& also = {}) {
    const auto bigEndian = [](std::string& out, std::uint64_t v, int width) {
        for (int k = width - 1; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
    };
    // A marker whose count follows it as a four-byte integer.
    const auto marker = [&](std::string& out, unsigned kind, std::uint64_t count) {
        out += char(kind | 0x0F);
        out += '\x12';
        bigEndian(out, count, 4);
    };
    const bool two = key && !also.first.empty();
    // The dictionary and its key come first, when there is one.
    const std::uint8_t first = key ? 2 : 0;
    std::string out = "bplist00";
    std::string table;
    const auto object = [&] { bigEndian(table, out.size(), 4); };
    if (key) {
        object();  // 0: the dictionary, its keys 1 (and 5), their values 2 (and 6)
        out += two ? "\xD2\x01\x05\x02\x06" : "\xD1\x01\x02";
        object();  // 1: its key
        marker(out, 0x50, key->size());
        out += *key;
    }
    object();  // the outer array
    marker(out, 0xA0, outer);
    out.append(outer, char(first + 1));
    object();  // the inner one
    marker(out, 0xA0, inner);
    out.append(inner, char(first + 2));
    object();  // the string
    marker(out, 0x50, bytes);
    out.append(bytes, 'x');
    for (const std::string* text : {&also.first, &also.second}) {
        if (!two) break;
        object();  // 5 and 6: the other entry
        marker(out, 0x50, text->size());
        out += *text;
    }
    const std::uint64_t tableAt = out.size();
    out += table;
    out += std::string(6, '\0');
    out += char(4);  // offset size
    out += char(1);  // reference size
    bigEndian(out, two ? 7 : first + 3, 8);
    bigEndian(out, 0, 8);
    bigEndian(out, tableAt, 8);
    return out;
}

inline std::string sharedBinaryPropertyList(const std::string& key, std::uint32_t outer, std::uint32_t inner,
                                            std::uint32_t bytes,
                                            const std::pair<std::string, std::string>& also = {}) {
    return sharedBinaryList(&key, outer, inner, bytes, also);
}

// The lists of a few kilobytes that would make gigabytes, each as its
// kind of list:
// {"Shared": [2,000 x [2,000 x one 16-byte string]]}, 64,000,000 bytes of
// strings, and [2,895 x [2,895 x ""]], 8,383,921 values.
inline std::string fourMillionStringsList() { return sharedBinaryPropertyList("Shared", 2000, 2000, 16); }
inline std::string eightMillionValuesList() { return sharedBinaryList(nullptr, 2895, 2895, 0); }

}  // namespace kl::test
