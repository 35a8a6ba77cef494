#pragma once
// Value: the one dynamic value type of the non-GUI code. Property lists, user
// defaults, notification user info and script values all speak it. Model
// objects ride along as shared Objects so that a value never outlives what
// it names.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kl {

// Base of everything a Value may hold by reference (records, structures,
// lists, documents).
class Object {
public:
    virtual ~Object() = default;
};

class Value;
using Data = std::vector<std::uint8_t>;

// A point in time as whole microseconds since 2001-01-01 00:00:00 UTC, the
// epoch of property-list dates. The count is exact: a double of seconds is
// some 30 microseconds coarse near the year 9999, so a date kept in one
// would not be written back as it was read.
class Date {
public:
    constexpr Date() = default;
    static constexpr Date fromMicroseconds(std::int64_t microseconds) { return Date(microseconds); }
    static constexpr Date fromSeconds(std::int64_t seconds, std::int64_t microseconds = 0) {
        return Date(seconds * 1000000 + microseconds);
    }
    // The nearest microsecond; nullopt for a value that is no point in time
    // (not a number, infinite) or lies beyond what the count holds (some
    // 290,000 years either way).
    static std::optional<Date> nearestTo(double seconds);

    constexpr std::int64_t microseconds() const { return microseconds_; }
    // Seconds as a double, for callers that reckon in them (to the
    // microsecond within some 285 years of 2001, coarser beyond).
    constexpr double seconds() const { return double(microseconds_) / 1e6; }

    bool operator==(const Date&) const = default;

private:
    constexpr explicit Date(std::int64_t microseconds) : microseconds_(microseconds) {}
    std::int64_t microseconds_ = 0;
};

// A dictionary that keeps its keys in insertion order, as stored lists of
// albums and column styles must come back in the order they were written.
// A large one finds its keys through a hash index of their positions, so
// that building one of a million keys takes no longer than reading them;
// the index hashes with a key made at random for each run, so that no file
// can choose keys that all land on one slot. A key removed from a large
// one leaves its place empty until as many are empty as are held, then
// the held ones close up in order: emptying one key by key costs time in
// proportion to its keys, in whatever order they go.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<std::string, Value>> entries);
    Dictionary(const Dictionary& other);
    Dictionary& operator=(const Dictionary& other);
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(Dictionary&&) noexcept = default;
    ~Dictionary() = default;

    std::size_t size() const { return keys_.size() - (index_ ? index_->removed : 0); }
    bool empty() const { return size() == 0; }
    bool contains(std::string_view key) const { return find(key) >= 0; }

    // nullptr when absent. Stays where it is until the dictionary changes.
    const Value* get(std::string_view key) const;
    Value* get(std::string_view key);
    // Inserts at the end when new, replaces in place when present.
    void set(std::string key, Value value);
    // Room for this many keys in all, made at once.
    void reserve(std::size_t keys);
    bool remove(std::string_view key);
    void clear();

    // Copies, in order.
    std::vector<std::string> keys() const;
    std::vector<Value> values() const;
    // The i-th in order: at once, or after removals not yet closed up, in
    // steps as many as the bits of the size.
    const std::string& keyAt(std::size_t i) const { return keys_[placeOf(i)]; }
    // Defined below, once Value is complete.
    const Value& valueAt(std::size_t i) const;

    bool operator==(const Dictionary& other) const;

private:
    // Below this many keys a search through them is as quick as the index.
    static constexpr std::size_t kIndexedFrom = 16;
    struct Index {
        // Open addressing over a power of two of slots, at most half full
        // (counting those of removed keys): each holds a key's place plus
        // one in its low half (0 when empty, all ones when its key was
        // removed) and the high half of the key's hash in its high half,
        // so that a search reads a key only when its hash matches. Places
        // rather than pointers, so a copy or a move of the dictionary keeps
        // it right.
        std::vector<std::uint64_t> table;
        // Places whose keys were removed and are not yet closed up; while
        // there are any, which places they are, and a Fenwick tree of the
        // places still held, to find the i-th.
        std::size_t removed = 0;
        std::vector<bool> gone;
        std::vector<std::uint32_t> held;
    };
    long find(std::string_view key) const;
    // The place of the i-th key in order.
    std::size_t placeOf(std::size_t i) const {
        return index_ && index_->removed != 0 ? heldPlace(i) : i;
    }
    std::size_t heldPlace(std::size_t i) const;
    // The slot where `key` (of that hash) sits in the index, or the empty
    // one where it would go.
    std::size_t slotFor(std::string_view key, std::uint64_t hash) const;
    // The removed places closed up, and the index made again from the keys
    // with room for `room` of them, or dropped when they are few.
    void reindex(std::size_t room = 0);
    void markRemoved(std::size_t place);
    std::vector<std::string> keys_;
    std::vector<Value> values_;
    // Null when the keys are few; held by pointer, so that every Value
    // grows by no more than one pointer.
    std::unique_ptr<Index> index_;
};

using Array = std::vector<Value>;

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t(i)) {}
    Value(long i) : v_(std::int64_t(i)) {}
    Value(long long i) : v_(std::int64_t(i)) {}
    Value(unsigned i) : v_(std::int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(kl::Data d) : v_(std::move(d)) {}
    Value(kl::Date d) : v_(d) {}
    Value(kl::Array a) : v_(std::move(a)) {}
    Value(kl::Dictionary d) : v_(std::move(d)) {}
    Value(std::shared_ptr<Object> o) : v_(std::move(o)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(std::shared_ptr<T> o) : v_(std::shared_ptr<Object>(std::move(o))) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Typed reads that never throw: a wrong type answers the fallback.
    bool toBool(bool fallback = false) const;
    std::int64_t toInteger(std::int64_t fallback = 0) const;
    double toReal(double fallback = 0) const;
    std::string toString(std::string fallback = {}) const;

    // Direct access; nullptr when the value has another type.
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const kl::Data* data() const { return std::get_if<kl::Data>(&v_); }
    const kl::Date* date() const { return std::get_if<kl::Date>(&v_); }
    const kl::Array* array() const { return std::get_if<kl::Array>(&v_); }
    kl::Array* array() { return std::get_if<kl::Array>(&v_); }
    const kl::Dictionary* dictionary() const { return std::get_if<kl::Dictionary>(&v_); }
    kl::Dictionary* dictionary() { return std::get_if<kl::Dictionary>(&v_); }
    std::shared_ptr<Object> object() const;
    template <class T>
    std::shared_ptr<T> objectAs() const { return std::dynamic_pointer_cast<T>(object()); }

    bool operator==(const Value& other) const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, kl::Data, kl::Date,
                 kl::Array, kl::Dictionary, std::shared_ptr<Object>>
        v_;
};

inline const Value& Dictionary::valueAt(std::size_t i) const { return values_[placeOf(i)]; }

}  // namespace kl
