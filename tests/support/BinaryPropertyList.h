#pragma once
// A value as a binary list, written byte by byte as another program writes
// one: text as ASCII where it can be and as UTF-16 otherwise, a byte that
// is no part of a UTF-8 character (and each byte of one of the escape
// characters U+10FF00 to U+10FFFF, and a key's zero byte) as the escape
// character the XML writer uses for it, dates as seconds from 2001 in a
// double. With `share`, an object met again (a string, a whole array or
// dictionary) is written once and referred to at every place.
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Value.h"

namespace kl::test {

class BinaryListWriter {
public:
    explicit BinaryListWriter(bool share) : share_(share) {}

    // nullopt for a date no double holds to the microsecond.
    std::optional<std::string> write(const Value& root) {
        objects_.clear();
        known_.clear();
        exact_ = true;
        const std::uint64_t top = add(root, false);
        if (!exact_) return std::nullopt;
        std::string out = "bplist00";
        std::string table;
        for (const std::string& object : objects_) {
            bigEndian(table, out.size(), 8);
            out += object;
        }
        const std::uint64_t tableAt = out.size();
        out += table;
        out.append(6, '\0');
        out += char(8);  // offset size
        out += char(4);  // reference size
        bigEndian(out, objects_.size(), 8);
        bigEndian(out, top, 8);
        bigEndian(out, tableAt, 8);
        return out;
    }

private:
    static void bigEndian(std::string& out, std::uint64_t v, int width) {
        for (int k = width - 1; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
    }
    // A marker and its count, the count after it as an integer from 15 on.
    static std::string marker(unsigned kind, std::uint64_t count) {
        std::string out;
        if (count < 15) {
            out += char(kind | count);
        } else {
            out += char(kind | 0x0F);
            out += '\x13';
            bigEndian(out, count, 8);
        }
        return out;
    }
    static void appendUnit(std::vector<std::uint16_t>& units, std::uint32_t c) {
        if (c < 0x10000) {
            units.push_back(std::uint16_t(c));
        } else {
            units.push_back(std::uint16_t(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(std::uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    // The UTF-8 character at `at` and its length; 0 when there is none.
    static std::size_t character(std::string_view s, std::size_t at, std::uint32_t& c) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
        std::size_t length;
        std::uint32_t least;
        if (byte(0) < 0x80) return c = byte(0), 1;
        if (byte(0) >= 0xC2 && byte(0) <= 0xDF) length = 2, c = byte(0) & 0x1Fu, least = 0x80;
        else if (byte(0) >= 0xE0 && byte(0) <= 0xEF) length = 3, c = byte(0) & 0x0Fu, least = 0x800;
        else if (byte(0) >= 0xF0 && byte(0) <= 0xF4) length = 4, c = byte(0) & 0x07u, least = 0x10000;
        else return 0;
        if (s.size() - at < length) return 0;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(k) & 0xC0) != 0x80) return 0;
            c = (c << 6) | (byte(k) & 0x3Fu);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        return length;
    }
    static std::string text(std::string_view s, bool key) {
        bool plain = true;
        for (const char c : s) plain = plain && c > 0;
        if (plain) return marker(0x50, s.size()) + std::string(s);
        std::vector<std::uint16_t> units;
        for (std::size_t at = 0; at < s.size();) {
            std::uint32_t c = 0;
            const std::size_t length = character(s, at, c);
            if (length != 0 && c < 0x10FF00 && !(key && c == 0)) {
                appendUnit(units, c);
                at += length;
                continue;
            }
            for (std::size_t k = 0; k < (length ? length : 1); ++k)
                appendUnit(units, 0x10FF00 + static_cast<unsigned char>(s[at + k]));
            at += length ? length : 1;
        }
        bool ascii = true;
        for (const std::uint16_t unit : units) ascii = ascii && unit != 0 && unit < 0x80;
        if (ascii) {
            std::string out = marker(0x50, units.size());
            for (const std::uint16_t unit : units) out += char(unit);
            return out;
        }
        std::string out = marker(0x60, units.size());
        for (const std::uint16_t unit : units) bigEndian(out, unit, 2);
        return out;
    }
    std::uint64_t add(const Value& v, bool key) {
        std::string object;
        switch (v.type()) {
        case Value::Type::Bool: object = v.toBool() ? "\x09" : "\x08"; break;
        case Value::Type::Integer:
            object = "\x13";
            bigEndian(object, std::uint64_t(v.toInteger()), 8);
            break;
        case Value::Type::Real:
            object = "\x23";
            bigEndian(object, std::bit_cast<std::uint64_t>(v.toReal()), 8);
            break;
        case Value::Type::Date: {
            const double seconds = double(v.date()->microseconds()) / 1e6;
            exact_ = exact_ && Date::nearestTo(seconds) == *v.date();
            object = "\x33";
            bigEndian(object, std::bit_cast<std::uint64_t>(seconds), 8);
            break;
        }
        case Value::Type::Data:
            object = marker(0x40, v.data()->size());
            object.append(v.data()->begin(), v.data()->end());
            break;
        case Value::Type::String: object = text(*v.string(), key); break;
        case Value::Type::Array: {
            std::vector<std::uint64_t> refs;
            for (const Value& item : *v.array()) refs.push_back(add(item, false));
            object = marker(0xA0, refs.size());
            for (const std::uint64_t ref : refs) bigEndian(object, ref, 4);
            break;
        }
        case Value::Type::Dictionary: {
            const Dictionary& d = *v.dictionary();
            std::vector<std::uint64_t> keys, values;
            for (std::size_t i = 0; i < d.size(); ++i) keys.push_back(add(Value(d.keyAt(i)), true));
            for (std::size_t i = 0; i < d.size(); ++i) values.push_back(add(d.valueAt(i), false));
            object = marker(0xD0, d.size());
            for (const std::uint64_t ref : keys) bigEndian(object, ref, 4);
            for (const std::uint64_t ref : values) bigEndian(object, ref, 4);
            break;
        }
        default: break;
        }
        if (share_) {
            const auto [at, added] = known_.emplace(object, objects_.size());
            if (!added) return at->second;
        }
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }

    bool share_;
    bool exact_ = true;
    std::vector<std::string> objects_;
    std::map<std::string, std::uint64_t> known_;
};

}  // namespace kl::test
