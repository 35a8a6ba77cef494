#include "foundation/PropertyList.h"

#include <fcntl.h>
#include <locale.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/AsciiText.h"
#include "foundation/FileReplace.h"
#include "foundation/LargeText.h"

namespace kl {

namespace {

constexpr const char* kTooDeep = "The property list is nested too deeply.";

// strtod follows LC_NUMERIC, and the GUI sets the user's locale: a real's
// text is read with the thread switched to "C" for the length of the call.
class CNumericScope {
public:
    CNumericScope() : previous_(uselocale(cLocale())) {}
    ~CNumericScope() { uselocale(previous_); }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    static locale_t cLocale() {
        static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }
    locale_t previous_;
};

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

using LeftOut = PropertyList::LeftOut;

// ---- bytes XML cannot hold ----
//
// A string is bytes, and some are no text XML holds, not even as a
// reference: a file name from an older system in Latin-1, a control
// character a pasted note brings, an imported ID holding U+FFFE. So that
// every string reads back as it was written, each byte of a string that is
// not part of such a character is written as one private-use character of
// plane 16, U+10FF00 plus the byte, and the reader turns each of those
// characters back into its byte. The same characters in a user's own text
// are written byte by byte the same way, so they too read back unchanged.
//
// Lists written before held such bytes as they stood, which the parser
// refuses. They are carried through it in the same form (any byte that is
// not part of a character XML holds becomes its escape character), which
// changes no text the parser would take, so they read back as written.

constexpr std::uint32_t kEscapeBase = 0x10FF00;

// The length of the character at `at` when it is UTF-8 of a character XML
// holds, 0 otherwise; escape characters count as held only when `escapes`
// is set.
std::size_t heldCharacter(std::string_view text, std::size_t at, bool escapes) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    std::size_t length;
    std::uint32_t c, least;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07u, least = 0x10000;
    else return 0;
    if (text.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(k) & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return 0;
    if (c >= kEscapeBase && !escapes) return 0;
    return length;
}

// The escape character of a byte, as UTF-8.
std::array<char, 4> escapeOf(unsigned char b) {
    return {'\xF4', '\x8F', char(0xBC + (b >> 6)), char(0x80 + (b & 0x3F))};
}

void appendEscape(std::string& out, unsigned char b) {
    const std::array<char, 4> escape = escapeOf(b);
    out.append(escape.data(), escape.size());
}

// The text with each byte outside a held character as its escape
// character; nullopt when every byte is held.
std::optional<std::string> escapedText(std::string_view text, bool escapes) {
    std::size_t at = 0;
    std::size_t held;
    while (at < text.size() && (held = heldCharacter(text, at, escapes)) != 0) at += held;
    if (at == text.size()) return std::nullopt;
    std::string out(text.substr(0, at));
    out.reserve(text.size() + 64);
    while (at < text.size()) {
        held = heldCharacter(text, at, escapes);
        if (held) {
            out.append(text, at, held);
            at += held;
        } else {
            appendEscape(out, static_cast<unsigned char>(text[at++]));
        }
    }
    return out;
}

// Each escape character of text read back as its byte.
void unescapeText(std::string& text) {
    std::size_t at = text.find("\xF4\x8F");
    if (at == std::string::npos) return;
    std::string out(text, 0, at);
    while (at < text.size()) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
        if (text.size() - at >= 4 && byte(0) == 0xF4 && byte(1) == 0x8F && byte(2) >= 0xBC && byte(2) <= 0xBF &&
            (byte(3) & 0xC0) == 0x80) {
            out += char(((byte(2) - 0xBC) << 6) | (byte(3) & 0x3F));
            at += 4;
        } else {
            out += text[at++];
        }
    }
    text = std::move(out);
}

// Whether XML text is UTF-8 by its own declaration (naming no encoding, or
// UTF-8). Text that names another encoding is left to the parser as it is.
bool declaredUTF8(std::string_view text) {
    if (!text.starts_with("<?xml")) return true;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos) return true;
    const std::size_t open = declaration.find_first_of("\"'", name);
    if (open == std::string_view::npos) return true;
    const std::size_t close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos) return true;
    const std::string_view named = declaration.substr(open + 1, close - open - 1);
    return ascii::equalsNoCase(named, "utf-8") || ascii::equalsNoCase(named, "utf8");
}

// The list's text with what the parser cannot take carried as escape
// characters; nullopt when there is nothing to carry, or the text is in
// another encoding (UTF-16 holds zero bytes).
std::optional<std::string> carriedText(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || !declaredUTF8(text)) return std::nullopt;
    return escapedText(text, true);
}

// ---- dates ----

// The civil date of year 0000 to 9999 as days from 1970-01-01, in the
// proleptic Gregorian calendar; and back. The divisions floor: the days of
// January and February of year 0 lie in the era before 0000-03-01.
constexpr long long floorDivision(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

long long daysFromCivil(long long year, long long month, long long day) {
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = floorDivision(y, 400);
    const long long yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    long long year, month, day;
};

CivilDate civilFromDays(long long days) {
    const long long z = days + 719468;
    const long long era = floorDivision(z, 146097);
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr long long k2001 = 978307200;  // 2001-01-01 in seconds since 1970

// ---- the XML form ----
//
// What the writer writes, made by the same code whether it is written or
// only measured. A list is read only when its XML form fits the bound, in
// either form, so a list read is never refused when written again, and a
// small binary list that refers to one value many times is measured by
// what it would make before anything is made.
//
// Each value takes one line or more, each begun by a tab for every level
// it sits below the top: a container its opening and closing lines and its
// values' lines between them (a dictionary's keys a line each), data a
// line for each 54 of its bytes besides its tags' two. So a value written
// `depth` levels down takes its bytes at the top plus `depth` for each of
// its lines.

constexpr std::string_view kProlog =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kEpilog = "</plist>\n";
// The most a list's top value may take, written at the top.
constexpr std::uint64_t kMaxWritten = PropertyList::maxFileSize - kProlog.size() - kEpilog.size();
static_assert(PropertyList::maxFileSize == std::uint64_t(64) << 20, "the refusal below names the bound");
constexpr const char* kTooLarge = "The property list would take more than the 64 MB a list may hold.";
// Bytes of data on one line: 72 characters of Base64.
constexpr std::size_t kDataLine = 54;

// A value's XML form written at the top.
struct Extent {
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
};

// Where the writer puts its text: into a string, or only counted.
class TextSink {
public:
    explicit TextSink(std::string& out) : out_(out) {}
    void append(std::string_view text) { out_.append(text); }
    // A new line, `depth` levels down.
    void line(std::size_t depth) { out_.append(depth, '\t'); }
    void base64(const unsigned char* bytes, std::size_t count);

private:
    std::string& out_;
};

class CountingSink {
public:
    void append(std::string_view text) { extent.bytes += text.size(); }
    void line(std::size_t depth) {
        extent.bytes += depth;
        ++extent.lines;
    }
    void base64(const unsigned char*, std::size_t count) { extent.bytes += (std::uint64_t(count) + 2) / 3 * 4; }
    Extent extent;
};

// One line's bytes at most.
void TextSink::base64(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char text[(kDataLine + 2) / 3 * 4];
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; i += 3) {
        const std::size_t here = std::min<std::size_t>(3, count - i);
        std::uint32_t bits = std::uint32_t(bytes[i]) << 16;
        if (here > 1) bits |= std::uint32_t(bytes[i + 1]) << 8;
        if (here > 2) bits |= bytes[i + 2];
        text[length++] = kDigits[bits >> 18];
        text[length++] = kDigits[(bits >> 12) & 0x3F];
        text[length++] = here > 1 ? kDigits[(bits >> 6) & 0x3F] : '=';
        text[length++] = here > 2 ? kDigits[bits & 0x3F] : '=';
    }
    out_.append(text, length);
}

// A string's or key's text: "&", "<" and ">" as XML's references, a
// carriage return as one too (a parser takes a bare one for a line feed),
// and each byte that is no part of a character XML holds (see above) as
// its escape character. One pass, whatever the text holds.
template <class Sink>
void putText(Sink& out, std::string_view text) {
    std::size_t from = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>') || c == '\t' || c == '\n') {
            ++at;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t held = heldCharacter(text, at, false)) {
                at += held;
                continue;
            }
        }
        out.append(text.substr(from, at - from));
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '\r': out.append("&#13;"); break;
        default: {
            const std::array<char, 4> escape = escapeOf(c);
            out.append(std::string_view(escape.data(), escape.size()));
        }
        }
        from = ++at;
    }
    out.append(text.substr(from));
}

template <class Sink>
void putLine(Sink& out, std::size_t depth, std::string_view text) {
    out.line(depth);
    out.append(text);
    out.append("\n");
}

template <class Sink>
void putElement(Sink& out, std::size_t depth, std::string_view open, std::string_view text, std::string_view close) {
    out.line(depth);
    out.append(open);
    out.append(text);
    out.append(close);
}

template <class Sink>
void putKey(Sink& out, std::string_view key, std::size_t depth) {
    out.line(depth);
    out.append("<key>");
    putText(out, key);
    out.append("</key>\n");
}

template <class Sink>
void putString(Sink& out, std::string_view text, std::size_t depth) {
    out.line(depth);
    out.append("<string>");
    putText(out, text);
    out.append("</string>\n");
}

template <class Sink>
void putBool(Sink& out, bool value, std::size_t depth) {
    putLine(out, depth, value ? "<true/>" : "<false/>");
}

template <class Sink>
void putInteger(Sink& out, std::int64_t value, std::size_t depth) {
    char text[24];
    const auto written = std::to_chars(text, text + sizeof text, value);
    putElement(out, depth, "<integer>", std::string_view(text, std::size_t(written.ptr - text)), "</integer>\n");
}

// Seventeen digits, which read back to the same double; signs and words
// as strtod reads them.
template <class Sink>
void putReal(Sink& out, double value, std::size_t depth) {
    char text[32];
    std::string_view written;
    if (std::isnan(value)) {
        written = "nan";
    } else if (std::isinf(value)) {
        written = value > 0 ? "+infinity" : "-infinity";
    } else if (value == 0) {
        written = std::signbit(value) ? "-0.0" : "0.0";
    } else {
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
        written = std::string_view(text, std::size_t(end.ptr - text));
    }
    putElement(out, depth, "<real>", written, "</real>\n");
}

// "2001-01-01T00:00:01.25Z": to the microsecond, as a date holds it. The
// form holds the years 0 to 9999 alone; the text of a date outside them,
// which only another program's binary list brings, is only measured.
std::string writtenDate(Date d, bool& inYears) {
    const long long seconds = floorDivision(d.microseconds(), 1000000);
    const long long micro = (d.microseconds() % 1000000 + 1000000) % 1000000;
    const long long fromEpoch = seconds + k2001;
    const long long days = floorDivision(fromEpoch, 86400);
    const long long ofDay = fromEpoch - days * 86400;
    const CivilDate civil = civilFromDays(days);
    inYears = civil.year >= 0 && civil.year <= 9999;
    char text[80];
    int length = std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", civil.year,
                               civil.month, civil.day, ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    if (micro > 0) {
        length += std::snprintf(text + length, sizeof text - std::size_t(length), ".%06lld", micro);
        while (text[length - 1] == '0') --length;
    }
    text[length++] = 'Z';
    return std::string(text, std::size_t(length));
}

template <class Sink>
void putDate(Sink& out, Date date, std::size_t depth) {
    bool inYears;
    putElement(out, depth, "<date>", writtenDate(date, inYears), "</date>\n");
}

template <class Sink>
void putData(Sink& out, const unsigned char* bytes, std::size_t count, std::size_t depth) {
    putLine(out, depth, "<data>");
    for (std::size_t at = 0; at < count; at += kDataLine) {
        out.line(depth);
        out.base64(bytes + at, std::min(kDataLine, count - at));
        out.append("\n");
    }
    putLine(out, depth, "</data>");
}

// A container's opening line, or its only line when it is empty.
template <class Sink>
void putOpening(Sink& out, bool dictionary, bool empty, std::size_t depth) {
    putLine(out, depth, dictionary ? (empty ? "<dict/>" : "<dict>") : (empty ? "<array/>" : "<array>"));
}

template <class Sink>
void putClosing(Sink& out, bool dictionary, std::size_t depth) {
    putLine(out, depth, dictionary ? "</dict>" : "</array>");
}

// A container's lines of its own, without its values'.
Extent containerExtent(bool dictionary, bool empty) {
    CountingSink out;
    putOpening(out, dictionary, empty, 0);
    if (!empty) putClosing(out, dictionary, 0);
    return out.extent;
}

// A value that holds no others; the date outside the years that it
// cannot write answers why, and is not written.
template <class Sink>
const char* putLeaf(Sink& out, const Value& v, std::size_t depth) {
    switch (v.type()) {
    case Value::Type::Null: return "A null value cannot be written to a property list";
    case Value::Type::Object: return "An object value cannot be written to a property list";
    case Value::Type::Bool: putBool(out, v.toBool(), depth); break;
    case Value::Type::Integer: putInteger(out, v.toInteger(), depth); break;
    case Value::Type::Real: putReal(out, v.toReal(), depth); break;
    case Value::Type::String: putString(out, *v.string(), depth); break;
    case Value::Type::Data: putData(out, v.data()->data(), v.data()->size(), depth); break;
    case Value::Type::Date: {
        bool inYears;
        const std::string text = writtenDate(*v.date(), inYears);
        if (!inYears) return "A date lies outside the years 0 to 9999 that a property list can store";
        putElement(out, depth, "<date>", text, "</date>\n");
        break;
    }
    case Value::Type::Array:
    case Value::Type::Dictionary: return "A container is no single value";
    }
    return nullptr;
}

Extent leafExtent(const Value& leaf) {
    CountingSink out;
    (void)putLeaf(out, leaf, 0);
    return out.extent;
}

Extent keyExtent(std::string_view key) {
    CountingSink out;
    putKey(out, key, 0);
    return out.extent;
}

// Writes a value and all it holds, recursing once for each level: no more
// than the depth a list may have, past which it refuses.
template <class Sink>
class XMLWriter {
public:
    explicit XMLWriter(Sink& out) : out_(out) {}
    // False when the value cannot be written, with `error` naming where
    // it sits ("albums/2").
    bool write(const Value& value, std::size_t depth);
    std::string error;

private:
    bool fail(const char* what);
    Sink& out_;
    // An array's index, or a dictionary's key (the dictionary's own).
    struct Step {
        std::size_t index;
        const std::string* key;
    };
    std::vector<Step> path_;
};

template <class Sink>
bool XMLWriter<Sink>::fail(const char* what) {
    std::string where;
    for (const Step& step : path_) {
        if (!where.empty()) where += '/';
        where += step.key ? *step.key : std::to_string(step.index);
    }
    error = std::string(what) + (where.empty() ? "" : " at \"" + where + "\"") + ".";
    return false;
}

template <class Sink>
bool XMLWriter<Sink>::write(const Value& value, std::size_t depth) {
    if (path_.size() > std::size_t(PropertyList::maxDepth)) return fail("The value is nested too deeply");
    if (const Array* array = value.array()) {
        putOpening(out_, false, array->empty(), depth);
        if (array->empty()) return true;
        for (std::size_t i = 0; i < array->size(); ++i) {
            path_.push_back({i, nullptr});
            if (!write((*array)[i], depth + 1)) return false;
            path_.pop_back();
        }
        putClosing(out_, false, depth);
        return true;
    }
    if (const Dictionary* dictionary = value.dictionary()) {
        putOpening(out_, true, dictionary->empty(), depth);
        if (dictionary->empty()) return true;
        for (std::size_t i = 0; i < dictionary->size(); ++i) {
            const std::string& key = dictionary->keyAt(i);
            putKey(out_, key, depth + 1);
            path_.push_back({0, &key});
            if (!write(dictionary->valueAt(i), depth + 1)) return false;
            path_.pop_back();
        }
        putClosing(out_, true, depth);
        return true;
    }
    const char* refusal = putLeaf(out_, value, depth);
    return refusal ? fail(refusal) : true;
}

// The size of the list writeXML writes of the value, its prolog and
// epilog included; nullopt with the reason when it writes none.
std::optional<std::uint64_t> writtenSize(const Value& value, std::string* error) {
    CountingSink counted;
    XMLWriter<CountingSink> writer(counted);
    if (!writer.write(value, 0)) {
        setError(error, writer.error);
        return std::nullopt;
    }
    if (counted.extent.bytes > kMaxWritten) {
        setError(error, kTooLarge);
        return std::nullopt;
    }
    return kProlog.size() + counted.extent.bytes + kEpilog.size();
}

// ---- binary lists ----
//
// Read from the bytes straight into values. A library's tree of the list
// holds a node for every reference, so a list of a million references to
// one string takes a hundred megabytes of fresh memory before the first
// value is made, and the library frees that tree by recursion, one call
// per level. The objects are read by the rules libplist read them by
// before, so a list reads to the values it did and damage it refused is
// refused.
//
// Two passes: a walk from the root without recursion measures how deep
// the list nests and what its values would take written as XML (an object
// referred to twice counts twice, as it is made twice), and finds damage;
// lists past the bounds are refused unread. Then the values are made,
// recursing no deeper than the walk allowed.

constexpr const char* kUnreadable = "The data is not a readable property list.";
// A binary list may hold this many objects, so that the walk's tables of
// them stay small: no more than an XML list of the 64 MB limit can write
// out ("<true/>" and its line's end take 8 bytes). An object no value
// refers to is counted too.
constexpr std::uint64_t kMaxValues = std::uint64_t(1) << 23;
// An array's room is advised huge pages from this size on; below it the
// few faults saved are not worth a system call.
constexpr std::size_t kLargeArrayBytes = std::size_t{4} << 20;

namespace binary {

// The high half of an object's marker.
constexpr unsigned kSimple = 0x00, kInteger = 0x10, kReal = 0x20, kDate = 0x30, kData = 0x40, kAscii = 0x50,
                   kUtf16 = 0x60, kUid = 0x80, kArray = 0xA0, kSet = 0xC0, kDictionary = 0xD0;
// The low half of a simple object's.
constexpr unsigned kFalse = 0x08, kTrue = 0x09;
constexpr std::size_t kHeader = 8, kTrailer = 32;

bool isContainer(unsigned kind) { return kind == kArray || kind == kSet || kind == kDictionary; }

}  // namespace binary

// An object as its marker lays it out: its contents begin at `at` and hold
// `count` (bytes of a number, data or ASCII text, characters of UTF-16
// text, references of an array, entries of a dictionary). A value the
// library refused to read (an integer of 32 bytes, text running into the
// offset table, an empty UTF-16 text) is not whole: as the library refused
// it only after the bounds were measured, it is refused after them too.
struct BinaryObject {
    unsigned kind = 0;
    unsigned low = 0;
    std::size_t at = 0;
    std::uint64_t count = 0;
    bool whole = true;
};

// The bytes of a binary list as its trailer lays them out. Every read stays
// before the offset table or within it.
class BinaryList {
public:
    // nullopt when the trailer places the table or the root outside the bytes.
    static std::optional<BinaryList> of(std::string_view bytes);

    std::uint64_t objects() const { return objects_; }
    std::uint64_t root() const { return root_; }
    // nullopt when the offset table places the object outside the objects,
    // or a container's references run past them.
    std::optional<BinaryObject> object(std::uint64_t index) const;
    std::uint64_t reference(const BinaryObject& container, std::uint64_t i) const {
        return bigEndian(container.at + i * refSize_, refSize_);
    }
    // A dictionary's key must be text of either kind.
    bool holdsText(std::uint64_t index) const;
    // An unsigned number of `width` bytes; of a wider one the library
    // keeps the last eight.
    std::uint64_t number(std::size_t at, std::uint64_t width) const {
        const std::uint64_t skipped = width > 8 ? width - 8 : 0;
        return bigEndian(at + skipped, unsigned(width - skipped));
    }
    double real(const BinaryObject& o) const;
    std::string text(const BinaryObject& o, bool key) const;
    Data data(const BinaryObject& o) const { return Data(b_ + o.at, b_ + o.at + o.count); }
    // The XML form of what an object that holds no others is read to, as a
    // value or as a dictionary's key; of one that does not read, any.
    Extent leafExtent(const BinaryObject& o, bool key) const;

private:
    std::uint64_t bigEndian(std::size_t at, unsigned width) const {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < width; ++k) v = (v << 8) | b_[at + k];
        return v;
    }
    std::uint64_t offset(std::uint64_t index) const { return bigEndian(table_ + index * offsetSize_, offsetSize_); }
    // The count of a marker whose low half is 0xF follows it as an integer
    // object; false when it does not fit before the table.
    bool readLongCount(BinaryObject& o) const;

    const unsigned char* b_ = nullptr;
    std::size_t table_ = 0;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t root_ = 0;
};

std::optional<BinaryList> BinaryList::of(std::string_view bytes) {
    using namespace binary;
    BinaryList list;
    list.b_ = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n < kHeader + kTrailer) return std::nullopt;
    const std::size_t trailer = n - kTrailer;
    list.offsetSize_ = list.b_[trailer + 6];
    list.refSize_ = list.b_[trailer + 7];
    list.objects_ = list.bigEndian(trailer + 8, 8);
    list.root_ = list.bigEndian(trailer + 16, 8);
    const std::uint64_t table = list.bigEndian(trailer + 24, 8);
    if (list.offsetSize_ < 1 || list.offsetSize_ > 8 || list.refSize_ < 1 || list.refSize_ > 8) return std::nullopt;
    if (list.objects_ == 0 || list.root_ >= list.objects_ || table < kHeader || table > trailer ||
        list.objects_ > (trailer - table) / list.offsetSize_)
        return std::nullopt;
    list.table_ = std::size_t(table);
    return list;
}

bool BinaryList::readLongCount(BinaryObject& o) const {
    if (o.at >= table_ || (b_[o.at] & 0xF0) != binary::kInteger) return false;
    const std::uint64_t width = std::uint64_t(1) << (b_[o.at] & 0x0F);
    // The walk never followed a container counted wider than 8 bytes.
    if (width > table_ - o.at - 1 || (binary::isContainer(o.kind) && width > 8)) return false;
    o.count = number(o.at + 1, width);
    o.at += 1 + std::size_t(width);
    return true;
}

std::optional<BinaryObject> BinaryList::object(std::uint64_t index) const {
    using namespace binary;
    if (index >= objects_) return std::nullopt;
    const std::uint64_t at = offset(index);
    if (at < kHeader || at >= table_) return std::nullopt;
    BinaryObject o{b_[at] & 0xF0u, b_[at] & 0x0Fu, std::size_t(at) + 1, b_[at] & 0x0Fu, true};
    const auto fits = [&](std::uint64_t count, std::uint64_t unit) { return count <= (table_ - o.at) / unit; };
    bool whole = false;
    switch (o.kind) {
    case kSimple: whole = o.low == kFalse || o.low == kTrue; break;
    case kInteger:
    case kReal:
    case kDate:
        o.count = std::uint64_t(1) << o.low;
        whole = fits(o.count, 1) && (o.kind == kInteger ? o.low <= 4 : o.kind == kReal ? o.low == 2 || o.low == 3
                                                                                        : o.low == 3);
        break;
    case kUid:
        o.count = o.low + 1;
        whole = fits(o.count, 1) && number(o.at, o.count) <= std::numeric_limits<std::uint32_t>::max();
        break;
    case kData:
    case kAscii:
        whole = (o.low != 0x0F || readLongCount(o)) && fits(o.count, 1);
        break;
    case kUtf16:
        whole = (o.low != 0x0F || readLongCount(o)) && fits(o.count, 2) && o.count > 0;
        break;
    case kArray:
    case kSet:
    case kDictionary:
        if (o.low == 0x0F && !readLongCount(o)) return std::nullopt;
        if (!fits(o.count, (o.kind == kDictionary ? 2 : 1) * std::uint64_t(refSize_))) return std::nullopt;
        return o;
    default: break;
    }
    o.whole = whole;
    return o;
}

bool BinaryList::holdsText(std::uint64_t index) const {
    if (index >= objects_) return false;
    const std::uint64_t at = offset(index);
    if (at < binary::kHeader || at >= table_) return false;
    const unsigned kind = b_[at] & 0xF0u;
    return kind == binary::kAscii || kind == binary::kUtf16;
}

double BinaryList::real(const BinaryObject& o) const {
    const std::uint64_t bits = bigEndian(o.at, unsigned(o.count));
    if (o.count == 4) {
        const auto narrow = std::uint32_t(bits);
        float f;
        std::memcpy(&f, &narrow, sizeof f);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The characters of UTF-16 text as the library turned them: a surrogate
// without its partner is dropped, and a lead surrogate waits for a trail
// one across the characters between them.
template <class Put>
void eachUtf16Character(const unsigned char* p, std::uint64_t count, Put put) {
    bool lead = false;
    std::uint32_t pending = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t c = std::uint32_t(p[2 * i]) << 8 | p[2 * i + 1];
        if (c >= 0xD800 && c <= 0xDBFF) {
            pending = 0x10000 + ((c & 0x3FF) << 10);
            lead = !lead;
            continue;
        }
        std::uint32_t code = c;
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (!lead) continue;
            lead = false;
            code = pending | (c & 0x3FF);
        }
        put(code);
    }
}

// UTF-16 as UTF-8, as the library turned it.
void appendUtf16(std::string& out, const unsigned char* p, std::uint64_t count) {
    out.reserve(std::size_t(count) * 3);
    eachUtf16Character(p, count, [&out](std::uint32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    });
}

// ASCII text ends at its first NUL, as the library kept it as a C string;
// a key ends there in either kind, as the library answered keys as C
// strings. The writer's escapes are bytes again.
std::string BinaryList::text(const BinaryObject& o, bool key) const {
    std::string out;
    if (o.kind == binary::kUtf16) appendUtf16(out, b_ + o.at, o.count);
    else out.assign(reinterpret_cast<const char*>(b_ + o.at), std::size_t(o.count));
    if (key || o.kind == binary::kAscii) out.resize(std::min(out.size(), out.find('\0')));
    unescapeText(out);
    return out;
}

Extent BinaryList::leafExtent(const BinaryObject& o, bool key) const {
    using namespace binary;
    const bool isText = o.kind == kAscii || o.kind == kUtf16;
    if (!o.whole || (key && !isText)) return {1, 1};
    CountingSink out;
    if (key) {
        putKey(out, text(o, true), 0);
        return out.extent;
    }
    switch (o.kind) {
    case kSimple: putBool(out, o.low == kTrue, 0); break;
    case kInteger:
    case kUid: putInteger(out, static_cast<std::int64_t>(number(o.at, o.count)), 0); break;
    case kReal: putReal(out, real(o), 0); break;
    // One that is no point in time is refused when it is read.
    case kDate: putDate(out, Date::nearestTo(real(o)).value_or(Date()), 0); break;
    case kData: putData(out, b_ + o.at, std::size_t(o.count), 0); break;
    default: putString(out, text(o, false), 0); break;
    }
    return out.extent;
}

// The walk: answers nullptr when the list reads within the bounds, the
// refusal otherwise. Damage found on the way is told only once the bounds
// hold, as the library that read the list after them told it. Marks in
// `shared` the objects referred to more than once.
const char* binaryRefusal(const BinaryList& list, std::vector<bool>& shared) {
    if (list.objects() > kMaxValues) return "The property list holds too many values.";

    // The children of an open container: where its references begin and
    // how many there are, of which the first `keys` name a dictionary's
    // keys.
    struct Children {
        std::size_t refs = 0;
        std::uint64_t count = 0;
        std::uint64_t keys = 0;
    };
    enum : std::uint8_t { kUnseen, kOpen, kDone };
    const std::uint64_t objects = list.objects();
    std::vector<std::uint8_t> state(objects, kUnseen);
    std::vector<std::uint16_t> height(objects, 0);  // levels below and including the object
    // Each object's XML form at the top, its tree's included: bytes (at
    // most kMaxWritten + 1, 0 until measured) and lines; and a text's form
    // as a key, which takes one line.
    std::vector<std::uint32_t> bytes(objects, 0);
    std::vector<std::uint32_t> lines(objects, 0);
    std::vector<std::uint32_t> keyBytes(objects, 0);
    shared.assign(objects, false);
    struct Frame {
        std::uint64_t index;
        BinaryObject object;
        Children children;
        std::uint64_t next;
        bool key;  // met as a dictionary's key
    };
    std::vector<Frame> stack;
    bool damaged = false;
    const std::size_t limit = std::size_t(PropertyList::maxDepth) + 1;
    const auto bounded = [](std::uint64_t n) { return std::uint32_t(std::min(n, kMaxWritten + 1)); };
    // A leaf's form, measured once for each way it is met.
    const auto measureLeaf = [&](std::uint64_t index, const BinaryObject& o, bool key) {
        std::vector<std::uint32_t>& measured = key ? keyBytes : bytes;
        if (measured[index] != 0) return;
        const Extent extent = list.leafExtent(o, key);
        measured[index] = bounded(extent.bytes);
        if (!key) lines[index] = bounded(extent.lines);
    };
    const auto open = [&](std::uint64_t index, bool key) {
        const std::optional<BinaryObject> o = list.object(index);
        if (!o) return false;
        damaged = damaged || !o->whole;
        Children c;
        if (binary::isContainer(o->kind)) {
            const bool dictionary = o->kind == binary::kDictionary;
            c = {o->at, dictionary ? 2 * o->count : o->count, dictionary ? o->count : 0};
            const Extent own = containerExtent(dictionary, o->count == 0);
            bytes[index] = bounded(own.bytes);
            lines[index] = bounded(own.lines);
        } else {
            measureLeaf(index, *o, key);
        }
        state[index] = kOpen;
        height[index] = 1;
        stack.push_back({index, *o, c, 0, key});
        return true;
    };
    // A child's tree made (again) one level below its parent, as a key or
    // a value; the refusal when the parent's is then past a bound.
    const auto within = [&](std::uint64_t parent, std::uint64_t child, bool key) -> const char* {
        height[parent] = std::max<std::uint16_t>(height[parent], std::uint16_t(height[child] + 1));
        const std::uint64_t childLines = key ? 1 : lines[child];
        const std::uint64_t childBytes = (key ? keyBytes[child] : bytes[child]) + childLines;
        bytes[parent] = bounded(std::uint64_t(bytes[parent]) + childBytes);
        lines[parent] = bounded(std::uint64_t(lines[parent]) + childLines);
        return bytes[parent] > kMaxWritten ? kTooLarge : nullptr;
    };
    if (!open(list.root(), false)) return kUnreadable;
    if (bytes[list.root()] > kMaxWritten) return kTooLarge;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.count) {
            state[top.index] = kDone;
            const std::uint64_t done = top.index;
            const bool key = top.key;
            stack.pop_back();
            if (!stack.empty())
                if (const char* refusal = within(stack.back().index, done, key)) return refusal;
            continue;
        }
        const std::uint64_t child = list.reference(top.object, top.next);
        const bool isKey = top.next < top.children.keys;
        ++top.next;
        if (child >= objects) return kUnreadable;
        if (state[child] == kOpen) return "The property list refers to itself.";
        damaged = damaged || (isKey && !list.holdsText(child));
        if (state[child] == kDone) {
            // Met before: its tree is made again here.
            shared[child] = true;
            if (stack.size() + height[child] > limit) return kTooDeep;
            // A leaf is looked up again only the first time it is met the
            // other way (as a key, or as a value): millions of references
            // to one leaf cost no more than the references.
            if ((isKey ? keyBytes : bytes)[child] == 0) {
                const std::optional<BinaryObject> o = list.object(child);
                if (o && !binary::isContainer(o->kind)) measureLeaf(child, *o, isKey);
            }
            if (const char* refusal = within(top.index, child, isKey)) return refusal;
            continue;
        }
        if (stack.size() + 1 > limit) return kTooDeep;
        if (!open(child, isKey)) return kUnreadable;
        const std::uint32_t measured = isKey ? keyBytes[child] : bytes[child];
        if (measured > kMaxWritten) return kTooLarge;
    }
    return damaged ? kUnreadable : nullptr;
}

class Reader {
public:
    // `shared` as the walk marked it. With leftOut, an entry of the top
    // dictionary whose value does not read is left out and named there,
    // rather than failing the whole list.
    Reader(const BinaryList& list, const std::vector<bool>& shared, std::vector<LeftOut>* leftOut)
        : list_(list), shared_(shared), leftOut_(leftOut) {}

    std::optional<Value> convert(std::uint64_t index, int depth);
    std::string error;

private:
    std::optional<Value> fail(const char* why);
    std::optional<Value> leaf(const BinaryObject& o);
    std::optional<Value> array(const BinaryObject& o, int depth);
    std::optional<Value> dictionary(const BinaryObject& o, int depth);
    std::optional<Value> date(const BinaryObject& o);

    const BinaryList& list_;
    const std::vector<bool>& shared_;
    std::vector<LeftOut>* leftOut_;
    // Leaves referred to more than once, each read once while it stays in
    // its slot: a list of a million references to one text makes the text
    // once and copies it.
    struct Kept {
        std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
        Value value;
    };
    std::array<Kept, 64> kept_;
    // Where the value being read sits ("albums/2"), as the writer names it:
    // an array's index, or a dictionary's key (owned by the caller while
    // its value is read).
    struct Step {
        std::uint64_t index;
        const std::string* key;
    };
    std::string where() const;
    std::vector<Step> path_;
};

std::optional<Value> Reader::fail(const char* why) {
    error = why;
    return std::nullopt;
}

std::string Reader::where() const {
    std::string out;
    for (const Step& step : path_) {
        if (!out.empty()) out += '/';
        out += step.key ? *step.key : std::to_string(step.index);
    }
    return out;
}

std::optional<Value> Reader::date(const BinaryObject& o) {
    if (const std::optional<Date> date = Date::nearestTo(list_.real(o))) return Value(*date);
    const std::string at = where();
    error = "The property list holds a date that cannot be read exactly" +
            (at.empty() ? std::string() : " at \"" + at + "\"") + ".";
    return std::nullopt;
}

std::optional<Value> Reader::convert(std::uint64_t index, int depth) {
    using namespace binary;
    if (depth > PropertyList::maxDepth) return fail(kTooDeep);
    const bool isShared = index < shared_.size() && shared_[index];
    Kept& kept = kept_[index % kept_.size()];
    if (isShared && kept.index == index) return kept.value;
    const std::optional<BinaryObject> o = list_.object(index);
    if (!o || !o->whole) return fail(kUnreadable);
    if (o->kind == kArray || o->kind == kSet) return array(*o, depth);
    if (o->kind == kDictionary) return dictionary(*o, depth);
    if (!isShared) return leaf(*o);
    std::optional<Value> value = leaf(*o);
    // A date that does not read is read again where it is met next, so the
    // refusal names that place.
    if (value) kept = {index, *value};
    return value;
}

std::optional<Value> Reader::leaf(const BinaryObject& o) {
    using namespace binary;
    switch (o.kind) {
    case kSimple: return Value(o.low == kTrue);
    // Kept in two's complement, so the writer's negative integers read back.
    case kInteger:
    case kUid: return Value(static_cast<long long>(list_.number(o.at, o.count)));
    case kReal: return Value(list_.real(o));
    case kDate: return date(o);
    case kData: return Value(list_.data(o));
    case kAscii:
    case kUtf16: return Value(list_.text(o, false));
    default: break;
    }
    return fail(kUnreadable);
}

std::optional<Value> Reader::array(const BinaryObject& o, int depth) {
    Array out;
    out.reserve(std::size_t(o.count));
    // A million values take 64 MB of fresh memory, whose faults page by
    // page cost several times the reading itself.
    const std::size_t bytes = std::size_t(o.count) * sizeof(Value);
    if (bytes >= kLargeArrayBytes) adviseHugePages(out.data(), bytes);
    for (std::uint64_t i = 0; i < o.count; ++i) {
        path_.push_back({i, nullptr});
        auto item = convert(list_.reference(o, i), depth + 1);
        if (!item) return std::nullopt;
        path_.pop_back();
        out.push_back(std::move(*item));
    }
    return Value(std::move(out));
}

std::optional<Value> Reader::dictionary(const BinaryObject& o, int depth) {
    Dictionary out;
    out.reserve(std::size_t(o.count));
    for (std::uint64_t i = 0; i < o.count; ++i) {
        const std::optional<BinaryObject> key = list_.object(list_.reference(o, i));
        if (!key || !key->whole || (key->kind != binary::kAscii && key->kind != binary::kUtf16))
            return fail(kUnreadable);
        std::string text = list_.text(*key, true);
        const std::size_t around = path_.size();
        path_.push_back({0, &text});
        auto v = convert(list_.reference(o, o.count + i), depth + 1);
        if (!v && leftOut_ && depth == 0) {
            leftOut_->push_back({std::move(text), std::exchange(error, {})});
            path_.resize(around);
            continue;
        }
        if (!v) return std::nullopt;
        path_.pop_back();
        out.set(std::move(text), std::move(*v));
    }
    return Value(std::move(out));
}

// The XML text from its first "<", after a UTF-8 byte order mark and white
// space (which XML would not take before its declaration); empty when the
// bytes do not begin as XML does.
std::string_view xmlText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const auto start = std::find_if_not(bytes.begin(), bytes.end(), ascii::isSpace);
    if (start == bytes.end() || *start != '<') return {};
    return bytes.substr(std::size_t(start - bytes.begin()));
}

std::optional<Value> readBinary(std::string_view bytes, std::vector<LeftOut>* leftOut, std::string* error) {
    const std::optional<BinaryList> list = BinaryList::of(bytes);
    std::vector<bool> shared;
    if (const char* refusal = list ? binaryRefusal(*list, shared) : kUnreadable) {
        setError(error, refusal);
        return std::nullopt;
    }
    Reader reader(*list, shared, leftOut);
    auto value = reader.convert(list->root(), 0);
    if (!value) setError(error, reader.error);
    return value;
}

// ---- XML lists ----
//
// Read by libxml2's streaming reader, a conforming XML parser, and built
// into values here, one element at a time with a stack of the containers
// still open: nothing recurses per level, and no container deeper than the
// bound is ever made. Any scanner of our own in front of another parser
// would read some text differently from it (quoted attribute values,
// processing instructions) and let depth past unseen.
//
// Hostile text: no DTD or external entity is loaded and nothing goes to the
// network; entities are not substituted (a reference to one is refused),
// and libxml2's own bounds on entity expansion stay on (XML_PARSE_HUGE,
// which lifts them, is set only for a list that declares no entity; see
// readXML).

// The leaf element being read, and the text gathered for it.
enum class Leaf { None, String, Key, Integer, Real, Date, Data, True, False };

Leaf leafNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Leaf> kLeaves[] = {
        {"string", Leaf::String}, {"key", Leaf::Key},   {"integer", Leaf::Integer}, {"real", Leaf::Real},
        {"date", Leaf::Date},     {"data", Leaf::Data}, {"true", Leaf::True},       {"false", Leaf::False}};
    for (const auto& [n, leaf] : kLeaves)
        if (n == name) return leaf;
    return Leaf::None;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && ascii::isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && ascii::isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal, or hexadecimal after "0x", with a sign; a value past the signed
// range up to 2^64 - 1 is kept in two's complement, as the binary form does.
std::optional<long long> integerText(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return std::nullopt;
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
        magnitude = magnitude * base + digit;
    }
    if (negative) {
        if (magnitude > std::uint64_t(1) << 63) return std::nullopt;
        return static_cast<long long>(~magnitude + 1);
    }
    return static_cast<long long>(magnitude);
}

std::optional<double> realText(std::string_view text) {
    const std::string owned(trimmed(text));
    if (owned.empty()) return std::nullopt;
    CNumericScope cLocale;
    char* end = nullptr;
    const double v = std::strtod(owned.c_str(), &end);
    if (end != owned.c_str() + owned.size()) return std::nullopt;
    return v;
}

// "2001-01-01T00:00:00Z", seconds with an optional fraction, kept to the
// microsecond (a seventh digit and on are beneath what a date holds).
std::optional<Date> dateText(std::string_view text) {
    text = trimmed(text);
    std::size_t at = 0;
    const auto number = [&](std::size_t digits, long long& out) {
        if (at + digits > text.size()) return false;
        out = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            const char c = text[at + k];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        at += digits;
        return true;
    };
    const auto literal = [&](char c) { return at < text.size() && text[at] == c ? (++at, true) : false; };
    long long year, month, day, hour, minute, second;
    if (!number(4, year) || !literal('-') || !number(2, month) || !literal('-') || !number(2, day) ||
        !literal('T') || !number(2, hour) || !literal(':') || !number(2, minute) || !literal(':') ||
        !number(2, second))
        return std::nullopt;
    long long micro = 0;
    if (literal('.')) {
        const std::size_t first = at;
        long long scale = 100000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            micro += (text[at++] - '0') * scale;
            scale /= 10;
        }
        if (at == first) return std::nullopt;
    }
    if (!literal('Z') || at != text.size()) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const long long days = daysFromCivil(year, month, day);
    return Date::fromSeconds(days * 86400 + hour * 3600 + minute * 60 + second - k2001, micro);
}

// Base64, white space passed over.
std::optional<Data> dataText(std::string_view text) {
    Data out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0, padding = 0;
    for (const char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') { ++padding; continue; }
        else if (ascii::isSpace(c)) continue;
        else return std::nullopt;
        if (padding) return std::nullopt;  // text after the padding
        bits = (bits << 6) | std::uint32_t(v);
        if (++held == 4) {
            out.push_back(std::uint8_t(bits >> 16));
            out.push_back(std::uint8_t(bits >> 8));
            out.push_back(std::uint8_t(bits));
            bits = 0;
            held = 0;
        }
    }
    if (held == 1 || padding > 2) return std::nullopt;
    if (held == 2) out.push_back(std::uint8_t(bits >> 4));
    if (held == 3) {
        out.push_back(std::uint8_t(bits >> 10));
        out.push_back(std::uint8_t(bits >> 2));
    }
    return out;
}

struct ReaderFree {
    void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};

class XMLListReader {
public:
    // `huge` lifts libxml2's bound on the length of one text. With
    // `leftOut`, an entry of the top dictionary whose value does not read
    // is left out and named there rather than failing the whole list.
    std::optional<Value> read(std::string_view text, bool huge, std::vector<LeftOut>* leftOut, std::string* error);
    // Whether the list was refused only for a text longer than libxml2
    // takes by default, in a list that declares no entities.
    bool refusedForLongText() const { return longText_ && sawElement_ && !declaresEntities_; }

private:
    // A container still open; `key` is the dictionary's key awaiting its value.
    struct Open {
        Value value;
        std::optional<std::string> key;
    };

    bool refuse(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    bool startElement(std::string_view name, bool empty);
    bool endElement();
    bool endLeaf();
    bool place(Value value);
    // A value that holds no others, counted and placed.
    bool placeLeaf(Value value);
    bool unreadableLeaf();
    // Adds what a value takes written at the top, its lines one level
    // below each open container; false, refusing the list, once what the
    // list would take written is past the bound.
    bool counted(const Extent& extent);

    static void onError(void* self, xmlErrorPtr e);

    std::vector<Open> open_;
    bool inPlist_ = false;
    Leaf leaf_ = Leaf::None;
    std::string leafName_;
    std::string text_;
    std::optional<Value> root_;
    std::string error_;
    bool longText_ = false;
    bool sawElement_ = false;
    bool declaresEntities_ = false;
    std::vector<LeftOut>* leftOut_ = nullptr;
    // Why the entry of the top dictionary being read is left out, once a
    // value inside it has not read.
    std::optional<std::string> spoiled_;
    // What the values read so far take written, where they sit. A key
    // given twice is counted twice, as each is read.
    std::uint64_t written_ = 0;
};

bool XMLListReader::counted(const Extent& extent) {
    written_ += extent.bytes + open_.size() * extent.lines;
    return written_ <= kMaxWritten || refuse(kTooLarge);
}

bool XMLListReader::placeLeaf(Value value) { return counted(leafExtent(value)) && place(std::move(value)); }

void XMLListReader::onError(void* self, xmlErrorPtr e) {
    if (!e || e->level < XML_ERR_ERROR) return;
    auto* reader = static_cast<XMLListReader*>(self);
    std::string message = e->message ? e->message : "";
    while (!message.empty() && ascii::isSpace(message.back())) message.pop_back();
    // Past the parser's own depth bound, which lies beyond this one.
    if (message.starts_with("Excessive depth in document")) {
        reader->refuse(kTooDeep);
        return;
    }
    if (reader->error_.empty() && message.ends_with("huge text node")) reader->longText_ = true;
    reader->refuse("The property list is not readable XML: " + message + " (line " + std::to_string(e->line) + ").");
}

bool XMLListReader::place(Value value) {
    if (open_.empty()) {
        if (root_) return refuse("The property list holds more than one value at its top.");
        root_ = std::move(value);
        return true;
    }
    Open& parent = open_.back();
    if (spoiled_ && open_.size() == 1 && parent.key) {
        leftOut_->push_back({std::move(*parent.key), std::move(*spoiled_)});
        parent.key.reset();
        spoiled_.reset();
        return true;
    }
    if (Array* array = parent.value.array()) {
        // Its room doubled with the hint a large array's takes, as a
        // binary list's array takes it at once.
        if (array->size() == array->capacity() && array->size() * sizeof(Value) >= kLargeArrayBytes / 2) {
            array->reserve(2 * array->size());
            adviseHugePages(array->data(), array->capacity() * sizeof(Value));
        }
        array->push_back(std::move(value));
        return true;
    }
    if (!parent.key) return refuse("A dictionary in the property list holds a value without a key.");
    parent.value.dictionary()->set(std::move(*parent.key), std::move(value));
    parent.key.reset();
    return true;
}

bool XMLListReader::startElement(std::string_view name, bool empty) {
    if (leaf_ != Leaf::None)
        return refuse("The property list holds an element <" + std::string(name) + "> inside <" + leafName_ + ">.");
    if (name == "plist" && !inPlist_ && open_.empty() && !root_) {
        inPlist_ = !empty;
        return true;
    }
    // The depth of the new value: the containers around it.
    if (open_.size() > std::size_t(PropertyList::maxDepth)) return refuse(kTooDeep);
    if (name == "array" || name == "dict") {
        Open container{name == "array" ? Value(Array()) : Value(Dictionary()), std::nullopt};
        if (empty) return counted(containerExtent(name == "dict", true)) && place(std::move(container.value));
        open_.push_back(std::move(container));
        return true;
    }
    leaf_ = leafNamed(name);
    if (leaf_ == Leaf::None) return refuse("The property list holds an unknown element <" + std::string(name) + ">.");
    leafName_ = name;
    text_.clear();
    return empty ? endLeaf() : true;
}

// Inside an entry of the top dictionary, when entries may be left out,
// the entry is read to its end (its elements still have to be well formed)
// and dropped there; anywhere else the list is refused.
bool XMLListReader::unreadableLeaf() {
    std::string why = "The property list holds <" + leafName_ + "> text that does not read: \"" +
                      std::string(trimmed(text_).substr(0, 40)) + "\".";
    const bool inTopEntry = leftOut_ && !open_.empty() && open_.front().value.dictionary() && open_.front().key;
    if (!inTopEntry) return refuse(std::move(why));
    if (!spoiled_) spoiled_ = std::move(why);
    return place(Value());
}

bool XMLListReader::endLeaf() {
    const Leaf leaf = std::exchange(leaf_, Leaf::None);
    switch (leaf) {
    case Leaf::Key:
        unescapeText(text_);
        if (!open_.empty() && open_.back().value.dictionary()) {
            if (open_.back().key) return refuse("A dictionary in the property list holds a key without a value.");
            if (!counted(keyExtent(text_))) return false;
            open_.back().key = std::move(text_);
            return true;
        }
        return placeLeaf(Value(std::move(text_)));
    case Leaf::String:
        unescapeText(text_);
        return placeLeaf(Value(std::move(text_)));
    case Leaf::True: return placeLeaf(Value(true));
    case Leaf::False: return placeLeaf(Value(false));
    case Leaf::Integer: {
        const auto v = integerText(text_);
        return v ? placeLeaf(Value(*v)) : unreadableLeaf();
    }
    case Leaf::Real: {
        const auto v = realText(text_);
        return v ? placeLeaf(Value(*v)) : unreadableLeaf();
    }
    case Leaf::Date: {
        const auto v = dateText(text_);
        return v ? placeLeaf(Value(*v)) : unreadableLeaf();
    }
    case Leaf::Data: {
        auto v = dataText(text_);
        return v ? placeLeaf(Value(std::move(*v))) : unreadableLeaf();
    }
    case Leaf::None: break;
    }
    return true;
}

bool XMLListReader::endElement() {
    if (leaf_ != Leaf::None) return endLeaf();
    if (!open_.empty()) {
        Open done = std::move(open_.back());
        open_.pop_back();
        if (done.key) return refuse("A dictionary in the property list holds a key without a value.");
        const Dictionary* dictionary = done.value.dictionary();
        const bool empty = dictionary ? dictionary->empty() : done.value.array()->empty();
        return counted(containerExtent(dictionary != nullptr, empty)) && place(std::move(done.value));
    }
    inPlist_ = false;  // </plist>
    return true;
}

std::optional<Value> XMLListReader::read(std::string_view text, bool huge, std::vector<LeftOut>* leftOut,
                                         std::string* error) {
    leftOut_ = leftOut;
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The parser refuses documents nested past 256 elements unless its
        // other limits are lifted too; this reader keeps its own, deeper
        // bound, so the parser's is moved beyond it.
        xmlParserMaxDepth = std::max<unsigned>(xmlParserMaxDepth, unsigned(PropertyList::maxDepth) * 2);
    });
    if (text.size() > std::size_t(std::numeric_limits<int>::max())) {
        setError(error, "The property list is too large.");
        return std::nullopt;
    }
    std::unique_ptr<xmlTextReader, ReaderFree> reader(xmlReaderForMemory(
        text.data(), int(text.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOCDATA | (huge ? XML_PARSE_HUGE : 0)));
    if (!reader) {
        setError(error, kUnreadable);
        return std::nullopt;
    }
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &XMLListReader::onError, this);
    bool going = true;
    int status = 0;
    while (going && (status = xmlTextReaderRead(reader.get())) == 1) {
        switch (xmlTextReaderNodeType(reader.get())) {
        case XML_READER_TYPE_ELEMENT: {
            if (!sawElement_) {
                // The document type, whole by now, declares the entities.
                sawElement_ = true;
                const xmlNodePtr node = xmlTextReaderCurrentNode(reader.get());
                const xmlDtdPtr dtd = node && node->doc ? node->doc->intSubset : nullptr;
                declaresEntities_ = dtd && (dtd->entities || dtd->pentities);
            }
            const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
            going = startElement(name ? name : "", xmlTextReaderIsEmptyElement(reader.get()) == 1);
            break;
        }
        case XML_READER_TYPE_END_ELEMENT: going = endElement(); break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA:
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            // Text between the elements of a container is passed over.
            if (leaf_ != Leaf::None) {
                if (const xmlChar* value = xmlTextReaderConstValue(reader.get()))
                    text_ += reinterpret_cast<const char*>(value);
            }
            break;
        case XML_READER_TYPE_ENTITY_REFERENCE:
            going = refuse("The property list refers to an entity, which is not read.");
            break;
        default: break;  // comments, processing instructions, the document type
        }
    }
    if (error_.empty() && going && status != 0) error_ = kUnreadable;
    if (error_.empty() && (!open_.empty() || leaf_ != Leaf::None)) error_ = kUnreadable;
    if (error_.empty() && !root_) error_ = kUnreadable;
    if (!error_.empty()) {
        setError(error, error_);
        return std::nullopt;
    }
    return std::move(root_);
}

// libxml2 refuses a text of more than 10 MB unless XML_PARSE_HUGE is set,
// yet a string may be longer (the writer bounds only the whole list, as
// readFile does). That flag also lifts the parser's bounds on entity
// expansion, so a list is read with it only after a first reading without
// it has found the document type to declare no entities at all.
std::optional<Value> readXML(std::string_view bytes, std::vector<LeftOut>* leftOut, std::string* error) {
    const std::optional<std::string> carried = carriedText(bytes);
    const std::string_view text = carried ? std::string_view(*carried) : bytes;
    XMLListReader strict;
    std::string why;
    std::vector<LeftOut> dropped;
    std::vector<LeftOut>* keep = leftOut ? &dropped : nullptr;
    std::optional<Value> value = strict.read(text, false, keep, &why);
    if (!value && strict.refusedForLongText()) {
        dropped.clear();
        value = XMLListReader().read(text, true, keep, &why);
    }
    if (value && leftOut) std::move(dropped.begin(), dropped.end(), std::back_inserter(*leftOut));
    if (!value) setError(error, why);
    return value;
}

// ---- files ----

// Only a regular file of bounded size is read: a link to a device or a pipe
// has no size and may never end, and a list larger than the limit would be
// held twice over while it is parsed. The open does not wait for a pipe's
// writer, and the size is taken from the open file, not from the path.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, "Could not open \"" + path.string() + "\": " + std::strerror(errno) + ".");
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        setError(error, "Could not read \"" + path.string() + "\": " + std::strerror(errno) + ".");
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        setError(error, "\"" + path.string() + "\" is a folder, not a property list.");
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, "\"" + path.string() + "\" is not a regular file, not a property list.");
        return std::nullopt;
    }
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > PropertyList::maxFileSize) {
        setError(error, "\"" + path.string() + "\" is too large for a property list (more than " +
                            std::to_string(PropertyList::maxFileSize >> 20) + " MB).");
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setError(error, "Could not read \"" + path.string() + "\": " + std::strerror(errno) + ".");
            return std::nullopt;
        }
        if (n == 0) break;  // cut short while we read: what is there
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeDirect(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        setError(error, "Could not write \"" + path.string() + "\": " + std::strerror(errno) + ".");
        return false;
    }
    const bool ok = writeAll(fd, bytes);
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        setError(error, "Could not write \"" + path.string() + "\": " + std::strerror(ok ? errno : saved) + ".");
        return false;
    }
    return true;
}

// The temporary file takes the target's permissions when it replaces one,
// as mkstemp's 0600 would otherwise hide a shared package file from others.
void adoptMode(int fd, const std::filesystem::path& target) {
    struct stat st {};
    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    (void)::fchmod(fd, mode);
}

std::atomic<PropertyList::WriteFault> writeFault{nullptr};

int injectedFault(PropertyList::WriteStep step) {
    const PropertyList::WriteFault fault = writeFault.load();
    return fault ? fault(step) : 0;
}

// Takes the writer's turn on the temporary: writers of one target wait on
// a lock of it, held until it is renamed over the target. Answers false
// with errno set when another writer holds it past a few seconds.
bool lockInTurn(int fd) {
    for (int tries = 0;; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        // A file system that keeps no locks: the writer goes alone.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return true;
        if (errno != EWOULDBLOCK || tries >= 500) return false;
        ::usleep(10000);
    }
}

// Opens the target's temporary, made when absent and taken over when a
// killed writer left it, as its own locked file: nullopt with errno set
// when it cannot be.
std::optional<int> takeTemporary(const std::string& temporary) {
    for (int tries = 0; tries < 100; ++tries) {
        if (const int fault = injectedFault(PropertyList::WriteStep::Create)) {
            errno = fault;
            return std::nullopt;
        }
        // Never through a link, nor held up by a pipe that no one reads.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat named {};
        if (fd < 0) {
            // What is in its place and no file (a link, a pipe) is no one's
            // temporary: it goes, and the next try makes one.
            const int reason = errno;
            if ((reason == ELOOP || reason == ENXIO) && ::lstat(temporary.c_str(), &named) == 0 &&
                !S_ISDIR(named.st_mode) && ::unlink(temporary.c_str()) == 0)
                continue;
            errno = reason;
            return std::nullopt;
        }
        if (!lockInTurn(fd)) {
            const int reason = errno;
            ::close(fd);
            errno = reason;
            return std::nullopt;
        }
        // The file locked must still be the one of that name: a writer
        // whose turn came first renamed it over the target, or removed it.
        struct stat held {};
        const bool same = ::fstat(fd, &held) == 0 && ::lstat(temporary.c_str(), &named) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (same && S_ISREG(held.st_mode)) return fd;
        if (same) ::unlink(temporary.c_str());
        ::close(fd);
    }
    errno = EAGAIN;
    return std::nullopt;
}

// A writer's turn on a target: the temporary beside it, of one name, locked
// until it is renamed over the target or removed. One a killed writer left
// is taken over by the next write and ends renamed over the target, rather
// than lying beside it for ever.
struct WriteTurn {
    std::filesystem::path target;
    std::string temporary;
    int fd = -1;

    bool fail(int reason, std::string* error) const {
        setError(error, "Could not write \"" + target.string() + "\": " + std::strerror(reason) + ".");
        return false;
    }
    // Still the locked one's name: no other writer has it. Closed last, as
    // that ends the turn.
    void abandon() const {
        ::unlink(temporary.c_str());
        ::close(fd);
    }
    bool finish(std::string_view bytes, std::string* error) const {
        adoptMode(fd, target);
        int reason = 0;
        if (::ftruncate(fd, 0) != 0) reason = errno;
        if (reason == 0) reason = injectedFault(PropertyList::WriteStep::Write);
        if (reason == 0) {
            errno = 0;
            if (!writeAll(fd, bytes)) reason = errno ? errno : EIO;
        }
        if (reason == 0 && ::fsync(fd) != 0) reason = errno;
        if (reason == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) reason = errno;
        if (reason != 0) {
            abandon();
            return fail(reason, error);
        }
        // The bytes are on the disk by now, so a close that fails loses
        // nothing.
        ::close(fd);
        return true;
    }
};

std::optional<WriteTurn> takeTurn(const std::filesystem::path& path, std::string* error) {
    WriteTurn turn{path, temporaryBeside(path, ".kl-saving").string()};
    const std::optional<int> fd = takeTemporary(turn.temporary);
    if (!fd) {
        turn.fail(errno, error);
        return std::nullopt;
    }
    turn.fd = *fd;
    return turn;
}

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    const std::optional<WriteTurn> turn = takeTurn(path, error);
    return turn && turn->finish(bytes, error);
}

std::optional<Value> readAny(std::string_view bytes, std::vector<LeftOut>* leftOut, std::string* error) {
    if (bytes.empty()) {
        setError(error, "The property list is empty.");
        return std::nullopt;
    }
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        setError(error, "The property list is too large.");
        return std::nullopt;
    }
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "bplist00") return readBinary(bytes, leftOut, error);
    // libplist's other text forms (JSON, OpenStep, nested as deeply as they
    // like) are not read at all.
    const std::string_view xml = xmlText(bytes);
    if (xml.empty()) {
        setError(error, kUnreadable);
        return std::nullopt;
    }
    return readXML(xml, leftOut, error);
}

std::optional<Dictionary> readDictionaryFileOf(const std::filesystem::path& path, std::vector<LeftOut>* leftOut,
                                               std::string* error) {
    auto bytes = readWholeFile(path, error);
    if (!bytes) return std::nullopt;
    std::string why;
    auto value = readAny(*bytes, leftOut, &why);
    if (!value) {
        setError(error, "\"" + path.string() + "\": " + why);
        return std::nullopt;
    }
    if (auto* d = value->dictionary()) return std::move(*d);
    setError(error, "\"" + path.string() + "\" does not hold a dictionary.");
    return std::nullopt;
}

}  // namespace

std::optional<Value> PropertyList::read(std::string_view bytes, std::string* error) {
    return readAny(bytes, nullptr, error);
}

std::optional<Value> PropertyList::read(const Data& bytes, std::string* error) {
    return read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<Value> PropertyList::readFile(const std::filesystem::path& path, std::string* error) {
    auto bytes = readWholeFile(path, error);
    if (!bytes) return std::nullopt;
    std::string why;
    auto value = read(*bytes, &why);
    if (!value) setError(error, "\"" + path.string() + "\": " + why);
    return value;
}

std::optional<Dictionary> PropertyList::readDictionaryFile(const std::filesystem::path& path,
                                                           std::string* error) {
    return readDictionaryFileOf(path, nullptr, error);
}

std::optional<Dictionary> PropertyList::readDictionaryFile(const std::filesystem::path& path,
                                                           std::vector<LeftOut>& leftOut, std::string* error) {
    leftOut.clear();
    return readDictionaryFileOf(path, &leftOut, error);
}

std::optional<std::string> PropertyList::writeXML(const Value& value, std::string* error) {
    // Measured first: what cannot be written is refused before any of it
    // is, and the text takes its room once.
    const std::optional<std::uint64_t> size = writtenSize(value, error);
    if (!size) return std::nullopt;
    std::string out;
    reserveLargeText(out, std::size_t(*size));
    out.append(kProlog);
    TextSink sink(out);
    XMLWriter<TextSink>(sink).write(value, 0);
    out.append(kEpilog);
    return out;
}

bool PropertyList::writable(const Value& value, std::string* error) { return writtenSize(value, error).has_value(); }

void PropertyList::setWriteFaultForTesting(WriteFault fault) { writeFault.store(fault); }

bool PropertyList::writeFile(const Value& value, const std::filesystem::path& path, std::string* error,
                             bool atomically) {
    auto xml = writeXML(value, error);
    if (!xml) return false;
    return atomically ? writeAtomically(path, *xml, error) : writeDirect(path, *xml, error);
}

bool PropertyList::writeBytesAtomically(std::string_view bytes, const std::filesystem::path& path,
                                        std::string* error) {
    return writeAtomically(path, bytes, error);
}

bool PropertyList::updateDictionaryFile(const std::filesystem::path& path, const DictionaryUpdate& update,
                                        std::string* error) {
    const std::optional<WriteTurn> turn = takeTurn(path, error);
    if (!turn) return false;
    std::optional<Dictionary> now;
    std::error_code missing;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, missing))) now = readDictionaryFile(path);
    std::optional<std::string> xml;
    if (std::optional<Dictionary> written = update(std::move(now))) {
        xml = writeXML(Value(std::move(*written)), error);
        if (!xml) {
            turn->abandon();
            return false;
        }
    }
    if (!xml) {
        turn->abandon();
        return true;
    }
    return turn->finish(*xml, error);
}

}  // namespace kl

