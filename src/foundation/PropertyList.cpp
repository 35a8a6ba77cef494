#include "foundation/PropertyList.h"

#include <fcntl.h>
#include <locale.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/AsciiText.h"
#include "foundation/FileReplace.h"

namespace kl {

namespace {

constexpr const char* kTooDeep = "The property list is nested too deeply.";

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct CFree {
    void operator()(void* p) const { std::free(p); }
};

// libplist parses and prints reals with strtod/snprintf, which follow
// LC_NUMERIC. The GUI sets the user's locale, so every call into the library
// runs with the thread switched to "C" for its length.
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

// ---- reading ----

// Each escape character of a string back as its byte (defined with the
// escaping below): the writer's one rule, whichever form the list has.
void unescapeText(std::string& text);

using LeftOut = PropertyList::LeftOut;

struct Reader {
    std::string error;
    // Set: an entry of the top dictionary whose value does not read is
    // left out and named here, rather than failing the whole list.
    std::vector<LeftOut>* leftOut = nullptr;

    std::optional<Value> convert(plist_t node, int depth);

private:
    std::optional<Value> array(plist_t node, int depth);
    std::optional<Value> dictionary(plist_t node, int depth);
    std::optional<Value> date(plist_t node);
    // Where the value being read sits ("albums/2"), as the writer names it.
    std::vector<std::string> path_;
};

Value readString(plist_t node) {
    std::uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    std::string text = p ? std::string(p, length) : std::string();
    unescapeText(text);
    return Value(std::move(text));
}

std::string keyText(const char* key) {
    std::string text = key ? key : "";
    unescapeText(text);
    return text;
}

Value readKey(plist_t node) {
    char* key = nullptr;
    plist_get_key_val(node, &key);
    std::unique_ptr<char, CFree> owned(key);
    return Value(keyText(key));
}

Value readData(plist_t node) {
    std::uint64_t length = 0;
    const char* p = plist_get_data_ptr(node, &length);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
    return p ? Value(Data(bytes, bytes + length)) : Value(Data());
}

// A binary list holds a date as a 64-bit float of seconds from 2001, which
// the library keeps whole but answers only as 32-bit seconds (1932 to
// 2069). Its own binary writer puts the float out whole: the date node
// written alone is the 8-byte header, the date's marker and the float.
std::optional<double> binaryDateSeconds(plist_t node) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    if (!bytes) return std::nullopt;
    std::unique_ptr<char, CFree> owned(bytes);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (length < 17 || b[8] != 0x33) return std::nullopt;
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[9 + k];
    double seconds;
    static_assert(sizeof seconds == sizeof bits);
    std::memcpy(&seconds, &bits, sizeof seconds);
    return seconds;
}

Value readInteger(plist_t node) {
    std::uint64_t v = 0;
    plist_get_uint_val(node, &v);
    // libplist keeps signed integers in two's complement.
    return Value(static_cast<long long>(v));
}

Value readUID(plist_t node) {
    std::uint64_t v = 0;
    plist_get_uid_val(node, &v);
    return Value(static_cast<long long>(v));
}

Value readBool(plist_t node) {
    std::uint8_t v = 0;
    plist_get_bool_val(node, &v);
    return Value(v != 0);
}

Value readReal(plist_t node) {
    double v = 0;
    plist_get_real_val(node, &v);
    return Value(v);
}

std::optional<Value> Reader::date(plist_t node) {
    const std::optional<double> seconds = binaryDateSeconds(node);
    const std::optional<Date> date = seconds ? Date::nearestTo(*seconds) : std::nullopt;
    if (date) return Value(*date);
    std::string where;
    for (const auto& part : path_) where += (where.empty() ? "" : "/") + part;
    error = "The property list holds a date that cannot be read exactly" +
            (where.empty() ? std::string() : " at \"" + where + "\"") + ".";
    return std::nullopt;
}

std::optional<Value> Reader::convert(plist_t node, int depth) {
    if (depth > PropertyList::maxDepth) {
        error = kTooDeep;
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: return readBool(node);
    case PLIST_UINT: return readInteger(node);
    case PLIST_REAL: return readReal(node);
    case PLIST_STRING: return readString(node);
    case PLIST_KEY: return readKey(node);
    case PLIST_DATA: return readData(node);
    case PLIST_DATE: return date(node);
    case PLIST_UID: return readUID(node);
    case PLIST_ARRAY: return array(node, depth);
    case PLIST_DICT: return dictionary(node, depth);
    default: break;
    }
    error = "The property list holds a value of unknown type.";
    return std::nullopt;
}

// The library finds an array's item by index from the array's start, so
// the array is walked once with its iterator instead.
std::optional<Value> Reader::array(plist_t node, int depth) {
    Array out;
    out.reserve(plist_array_get_size(node));
    plist_array_iter it = nullptr;
    plist_array_new_iter(node, &it);
    std::unique_ptr<void, CFree> ownedIter(it);
    for (std::size_t i = 0;; ++i) {
        plist_t child = nullptr;
        plist_array_next_item(node, it, &child);
        if (!child) break;
        path_.push_back(std::to_string(i));
        auto item = convert(child, depth + 1);
        if (!item) return std::nullopt;
        path_.pop_back();
        out.push_back(std::move(*item));
    }
    return Value(std::move(out));
}

std::optional<Value> Reader::dictionary(plist_t node, int depth) {
    Dictionary out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    std::unique_ptr<void, CFree> ownedIter(it);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        std::unique_ptr<char, CFree> ownedKey(key);
        if (!item) break;
        std::string text = keyText(key);
        const std::size_t around = path_.size();
        path_.push_back(text);
        auto v = convert(item, depth + 1);
        if (!v && leftOut && depth == 0) {
            leftOut->push_back({std::move(text), std::exchange(error, {})});
            path_.resize(around);
            continue;
        }
        if (!v) return std::nullopt;
        path_.pop_back();
        out.set(std::move(text), std::move(*v));
    }
    return Value(std::move(out));
}

// ---- binary lists: bounds checked before the library parses ----
//
// libplist builds its tree and frees it by recursion, once per level, and
// a binary list's object that is referred to twice is built twice. A list
// nested a few hundred thousand levels deep overflows the reading thread's
// stack before the converter above can count, and a binary list whose
// arrays share their children grows without end. So the bytes are measured
// first: how deep they nest and how many values the tree would hold, and
// lists past the bounds are refused unparsed.

constexpr const char* kUnreadable = "The data is not a readable property list.";
// A binary list's tree may hold this many values: as many as an XML list of
// the 64 MB limit can write out ("<true/>" takes 7 bytes).
constexpr std::uint64_t kMaxValues = std::uint64_t(1) << 23;

// Binary: the objects that the offset table places, walked from the root
// without recursion. Answers nullptr when the bounds hold, the refusal
// otherwise. Bytes this walk cannot follow are refused here, as the library
// refuses them too.
const char* binaryRefusal(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    constexpr std::size_t kHeader = 8, kTrailer = 32;
    if (n < kHeader + kTrailer) return kUnreadable;
    const auto bigEndian = [&](std::size_t at, unsigned width) {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < width; ++k) v = (v << 8) | b[at + k];
        return v;
    };
    const std::size_t trailer = n - kTrailer;
    const unsigned offsetSize = b[trailer + 6];
    const unsigned refSize = b[trailer + 7];
    const std::uint64_t objects = bigEndian(trailer + 8, 8);
    const std::uint64_t root = bigEndian(trailer + 16, 8);
    const std::uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return kUnreadable;
    if (objects == 0 || root >= objects || table < kHeader || table > trailer ||
        objects > (trailer - table) / offsetSize)
        return kUnreadable;
    if (objects > kMaxValues) return "The property list holds too many values.";

    // The children of object `index`: where its references begin and how
    // many there are (0 for a value that holds none).
    struct Children {
        std::size_t refs = 0;
        std::uint64_t count = 0;
    };
    const auto childrenOf = [&](std::uint64_t index, Children& out) {
        const std::uint64_t at = bigEndian(table + index * offsetSize, offsetSize);
        if (at < kHeader || at >= table) return false;
        const unsigned marker = b[at];
        const unsigned kind = marker & 0xF0;
        out = {};
        if (kind != 0xA0 && kind != 0xC0 && kind != 0xD0) return true;  // array, set, dictionary
        std::uint64_t count = marker & 0x0F;
        std::uint64_t refs = at + 1;
        if (count == 0x0F) {
            if (refs >= table || (b[refs] & 0xF0) != 0x10) return false;
            const unsigned width = 1u << (b[refs] & 0x0F);
            if (width > 8 || refs + 1 + width > table) return false;
            count = bigEndian(refs + 1, width);
            refs += 1 + width;
        }
        if (kind == 0xD0) {
            if (count > (table - refs) / 2) return false;
            count *= 2;  // the keys' references, then the values'
        }
        if (count > (table - refs) / refSize) return false;
        out.refs = refs;
        out.count = count;
        return true;
    };

    enum : std::uint8_t { kUnseen, kOpen, kDone };
    std::vector<std::uint8_t> state(objects, kUnseen);
    std::vector<std::uint16_t> height(objects, 0);    // levels below and including the object
    std::vector<std::uint32_t> values(objects, 0);    // values in its tree, at most kMaxValues + 1
    struct Frame {
        std::uint64_t index;
        Children children;
        std::uint64_t next;
    };
    std::vector<Frame> stack;
    const std::size_t limit = std::size_t(PropertyList::maxDepth) + 1;
    const auto open = [&](std::uint64_t index) {
        Children c;
        if (!childrenOf(index, c)) return false;
        state[index] = kOpen;
        height[index] = 1;
        values[index] = 1;
        stack.push_back({index, c, 0});
        return true;
    };
    if (!open(root)) return kUnreadable;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.count) {
            state[top.index] = kDone;
            const std::uint64_t done = top.index;
            stack.pop_back();
            if (!stack.empty()) {
                const std::uint64_t parent = stack.back().index;
                height[parent] = std::max<std::uint16_t>(height[parent], std::uint16_t(height[done] + 1));
                values[parent] = std::uint32_t(
                    std::min<std::uint64_t>(std::uint64_t(values[parent]) + values[done], kMaxValues + 1));
                if (values[parent] > kMaxValues) return "The property list holds too many values.";
            }
            continue;
        }
        const std::uint64_t child = bigEndian(top.children.refs + top.next * refSize, refSize);
        ++top.next;
        if (child >= objects) return kUnreadable;
        if (state[child] == kOpen) return "The property list refers to itself.";
        if (state[child] == kDone) {
            // Met before: its tree is built again here.
            if (stack.size() + height[child] > limit) return kTooDeep;
            const std::uint64_t parent = top.index;
            height[parent] = std::max<std::uint16_t>(height[parent], std::uint16_t(height[child] + 1));
            values[parent] =
                std::uint32_t(std::min<std::uint64_t>(std::uint64_t(values[parent]) + values[child], kMaxValues + 1));
            if (values[parent] > kMaxValues) return "The property list holds too many values.";
            continue;
        }
        if (stack.size() + 1 > limit) return kTooDeep;
        if (!open(child)) return kUnreadable;
    }
    return nullptr;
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
    if (const char* refusal = binaryRefusal(bytes)) {
        setError(error, refusal);
        return std::nullopt;
    }
    plist_t root = nullptr;
    {
        CNumericScope cLocale;
        plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    }
    PlistPtr owned(root);
    if (!root) {
        setError(error, kUnreadable);
        return std::nullopt;
    }
    Reader reader;
    reader.leftOut = leftOut;
    auto value = reader.convert(root, 0);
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

void appendEscape(std::string& out, unsigned char b) {
    out += '\xF4';
    out += '\x8F';
    out += char(0xBC + (b >> 6));
    out += char(0x80 + (b & 0x3F));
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
    bool unreadableLeaf();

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
};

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
        if (empty) return place(std::move(container.value));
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
            open_.back().key = std::move(text_);
            return true;
        }
        return place(Value(std::move(text_)));
    case Leaf::String:
        unescapeText(text_);
        return place(Value(std::move(text_)));
    case Leaf::True: return place(Value(true));
    case Leaf::False: return place(Value(false));
    case Leaf::Integer: {
        const auto v = integerText(text_);
        return v ? place(Value(*v)) : unreadableLeaf();
    }
    case Leaf::Real: {
        const auto v = realText(text_);
        return v ? place(Value(*v)) : unreadableLeaf();
    }
    case Leaf::Date: {
        const auto v = dateText(text_);
        return v ? place(Value(*v)) : unreadableLeaf();
    }
    case Leaf::Data: {
        auto v = dataText(text_);
        return v ? place(Value(std::move(*v))) : unreadableLeaf();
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
        return place(std::move(done.value));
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

// ---- writing ----

struct Writer {
    std::string error;
    std::vector<std::string> path;
    // The text of each date, in the order the library writes them.
    std::vector<std::string> dates;

    PlistPtr convert(const Value& v);

private:
    PlistPtr fail(const char* what);
    PlistPtr array(const Array& a);
    PlistPtr dictionary(const Dictionary& d);
    PlistPtr date(Date d);
};

PlistPtr Writer::fail(const char* what) {
    std::string where;
    for (const auto& part : path) where += (where.empty() ? "" : "/") + part;
    error = std::string(what) + (where.empty() ? "" : " at \"" + where + "\"") + ".";
    return nullptr;
}

PlistPtr Writer::array(const Array& a) {
    PlistPtr out(plist_new_array());
    for (std::size_t i = 0; i < a.size(); ++i) {
        path.push_back(std::to_string(i));
        PlistPtr item = convert(a[i]);
        if (!item) return nullptr;
        path.pop_back();
        plist_array_append_item(out.get(), item.release());
    }
    return out;
}

PlistPtr Writer::dictionary(const Dictionary& d) {
    PlistPtr out(plist_new_dict());
    for (std::size_t i = 0; i < d.size(); ++i) {
        path.push_back(d.keyAt(i));
        PlistPtr item = convert(d.valueAt(i));
        if (!item) return nullptr;
        path.pop_back();
        const std::optional<std::string> key = escapedText(d.keyAt(i), false);
        plist_dict_set_item(out.get(), key ? key->c_str() : d.keyAt(i).c_str(), item.release());
    }
    return out;
}

// libplist keeps a date in 32-bit seconds (1932 to 2069), where the
// reader takes years 0 to 9999. So the library writes a stand-in for each
// date and writeXML puts the text made here in its place.
PlistPtr Writer::date(Date d) {
    const long long seconds = floorDivision(d.microseconds(), 1000000);
    const long long micro = (d.microseconds() % 1000000 + 1000000) % 1000000;
    const long long fromEpoch = seconds + k2001;
    const long long days = floorDivision(fromEpoch, 86400);
    const long long ofDay = fromEpoch - days * 86400;
    const CivilDate civil = civilFromDays(days);
    if (civil.year < 0 || civil.year > 9999)
        return fail("A date lies outside the years 0 to 9999 that a property list can store");
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", civil.year, civil.month, civil.day,
                  ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    std::string written = text;
    if (micro > 0) {
        std::snprintf(text, sizeof text, ".%06lld", micro);
        std::string fraction = text;
        while (fraction.back() == '0') fraction.pop_back();
        written += fraction;
    }
    dates.push_back(written + "Z");
    return PlistPtr(plist_new_date(0, 0));
}

PlistPtr Writer::convert(const Value& v) {
    if (path.size() > std::size_t(PropertyList::maxDepth)) return fail("The value is nested too deeply");
    switch (v.type()) {
    case Value::Type::Null: return fail("A null value cannot be written to a property list");
    case Value::Type::Object: return fail("An object value cannot be written to a property list");
    case Value::Type::Bool: return PlistPtr(plist_new_bool(v.toBool() ? 1 : 0));
    case Value::Type::Integer: return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(v.toInteger())));
    case Value::Type::Real: return PlistPtr(plist_new_real(v.toReal()));
    case Value::Type::String: {
        const std::optional<std::string> text = escapedText(*v.string(), false);
        return PlistPtr(plist_new_string(text ? text->c_str() : v.string()->c_str()));
    }
    case Value::Type::Data: {
        const Data& data = *v.data();
        return PlistPtr(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case Value::Type::Date: return date(*v.date());
    case Value::Type::Array: return array(*v.array());
    case Value::Type::Dictionary: return dictionary(*v.dictionary());
    }
    return fail("A value of unknown type cannot be written");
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

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    std::string pattern = temporaryBeside(path, ".XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        setError(error, "Could not write \"" + path.string() + "\": " + std::strerror(errno) + ".");
        return false;
    }
    adoptMode(fd, path);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int saved = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(pattern.c_str(), path.c_str()) == 0) return true;
    const int reason = ok ? errno : saved;
    ::unlink(pattern.c_str());
    setError(error, "Could not write \"" + path.string() + "\": " + std::strerror(reason) + ".");
    return false;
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
    Writer writer;
    PlistPtr root = writer.convert(value);
    if (!root) {
        setError(error, writer.error);
        return std::nullopt;
    }
    char* xml = nullptr;
    std::uint32_t length = 0;
    {
        CNumericScope cLocale;
        plist_to_xml(root.get(), &xml, &length);
    }
    if (!xml) {
        setError(error, "The property list could not be written.");
        return std::nullopt;
    }
    std::string out(xml, length);
    plist_to_xml_free(xml);
    // libplist writes a carriage return in a string as it stands, which an
    // XML reader takes for the end of a line (a line feed); as a reference
    // it reads back as written. The library puts none in its markup.
    for (std::size_t at = 0; (at = out.find('\r', at)) != std::string::npos; at += 5) out.replace(at, 1, "&#13;");
    // The dates in order: a string's "<" is written as "&lt;", so each
    // "<date>" is one of them.
    std::size_t at = 0;
    for (const std::string& date : writer.dates) {
        const std::size_t open = out.find("<date>", at);
        const std::size_t close = open == std::string::npos ? open : out.find("</date>", open);
        if (close == std::string::npos) {
            setError(error, "The property list could not be written.");
            return std::nullopt;
        }
        out.replace(open + 6, close - open - 6, date);
        at = open + 6 + date.size() + 7;
    }
    // What readFile would refuse is not written.
    if (out.size() > maxFileSize) {
        setError(error, "The property list would take more than the " + std::to_string(maxFileSize >> 20) +
                            " MB a list may hold.");
        return std::nullopt;
    }
    return out;
}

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

}  // namespace kl
