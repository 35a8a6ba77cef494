#include "foundation/Value.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "foundation/LargeText.h"
#include "foundation/Numbers.h"

namespace kl {

Dictionary::Dictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    for (const auto& [k, v] : entries) set(k, v);
}

Dictionary::Dictionary(const Dictionary& other)
    : keys_(other.keys_),
      values_(other.values_),
      slots_(other.slots_ ? std::make_unique<std::vector<std::uint64_t>>(*other.slots_) : nullptr) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) *this = Dictionary(other);
    return *this;
}

namespace {

constexpr std::uint64_t kPosition = 0xFFFFFFFFu;

std::uint64_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::uint64_t slotEntry(std::uint64_t hash, std::size_t position) {
    return (hash & ~kPosition) | (std::uint64_t(position) + 1);
}

// A million keys take some 100 MB of fresh memory, whose faults page by
// page would cost several times the reading itself.
template <class T>
void adviseLarge(std::vector<T>& room) {
    const std::size_t bytes = room.capacity() * sizeof(T);
    if (bytes >= std::size_t{4} << 20) adviseHugePages(room.data(), bytes);
}

}  // namespace

long Dictionary::find(std::string_view key) const {
    if (slots_) {
        const std::uint64_t entry = (*slots_)[slotFor(key, hashOf(key))];
        return entry == 0 ? -1 : static_cast<long>((entry & kPosition) - 1);
    }
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return static_cast<long>(i);
    return -1;
}

std::size_t Dictionary::slotFor(std::string_view key, std::uint64_t hash) const {
    const std::vector<std::uint64_t>& slots = *slots_;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots[slot];
        if (entry == 0) return slot;
        if ((entry & ~kPosition) == (hash & ~kPosition) && keys_[(entry & kPosition) - 1] == key) return slot;
    }
}

void Dictionary::reindex(std::size_t room) {
    const std::size_t count = std::max(keys_.size(), room);
    if (count < kIndexedFrom) {
        slots_.reset();
        return;
    }
    // A position takes the low half of a slot.
    if (count >= kPosition) throw std::length_error("A dictionary cannot hold so many keys.");
    std::size_t capacity = 2 * kIndexedFrom;
    while (capacity < 2 * count) capacity *= 2;
    if (!slots_ || capacity > slots_->capacity()) {
        slots_ = std::make_unique<std::vector<std::uint64_t>>();
        slots_->reserve(capacity);
        adviseLarge(*slots_);
    }
    slots_->assign(capacity, 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const std::uint64_t hash = hashOf(keys_[i]);
        (*slots_)[slotFor(keys_[i], hash)] = slotEntry(hash, i);
    }
}

void Dictionary::reserve(std::size_t keys) {
    if (keys > keys_.capacity()) {
        keys_.reserve(keys);
        values_.reserve(keys);
        adviseLarge(keys_);
        adviseLarge(values_);
    }
    if (2 * keys > (slots_ ? slots_->size() : 0)) reindex(keys);
}

const Value* Dictionary::get(std::string_view key) const {
    long i = find(key);
    return i < 0 ? nullptr : &values_[static_cast<std::size_t>(i)];
}

Value* Dictionary::get(std::string_view key) {
    long i = find(key);
    return i < 0 ? nullptr : &values_[static_cast<std::size_t>(i)];
}

void Dictionary::set(std::string key, Value value) {
    if (!slots_) {
        const long i = find(key);
        if (i >= 0) {
            values_[static_cast<std::size_t>(i)] = std::move(value);
            return;
        }
        keys_.push_back(std::move(key));
        values_.push_back(std::move(value));
        if (keys_.size() >= kIndexedFrom) reindex();
        return;
    }
    const std::uint64_t hash = hashOf(key);
    const std::size_t slot = slotFor(key, hash);
    std::vector<std::uint64_t>& slots = *slots_;
    if (slots[slot] != 0) {
        values_[(slots[slot] & kPosition) - 1] = std::move(value);
        return;
    }
    keys_.push_back(std::move(key));
    values_.push_back(std::move(value));
    if (2 * keys_.size() > slots.size()) reindex();
    else slots[slot] = slotEntry(hash, keys_.size() - 1);
}

bool Dictionary::remove(std::string_view key) {
    long i = find(key);
    if (i < 0) return false;
    keys_.erase(keys_.begin() + i);
    values_.erase(values_.begin() + i);
    // The keys after it moved down one place.
    reindex();
    return true;
}

void Dictionary::clear() {
    keys_.clear();
    values_.clear();
    slots_.reset();
}

bool Dictionary::operator==(const Dictionary& other) const {
    return keys_ == other.keys_ && values_ == other.values_;
}

std::optional<Date> Date::nearestTo(double seconds) {
    // 9e12 seconds in microseconds still fit 63 bits.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9e12) return std::nullopt;
    const double whole = std::floor(seconds);
    // The fraction of a double is itself a double, taken exactly.
    return fromSeconds(static_cast<std::int64_t>(whole), std::llround((seconds - whole) * 1e6));
}

bool Value::toBool(bool fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_);
    case Type::Integer: return std::get<std::int64_t>(v_) != 0;
    case Type::Real: return std::get<double>(v_) != 0;
    case Type::String: {
        // Property lists written by hand say "YES"/"true"/"1".
        const auto& s = std::get<std::string>(v_);
        if (s.empty()) return fallback;
        char c = s[0];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return fallback;
    }
}

std::int64_t Value::toInteger(std::int64_t fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(v_);
    case Type::Real: return saturatingInteger(std::get<double>(v_));
    case Type::String: {
        auto d = parseDouble(std::get<std::string>(v_));
        return d ? saturatingInteger(*d) : fallback;
    }
    default: return fallback;
    }
}

double Value::toReal(double fallback) const {
    switch (type()) {
    case Type::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real: return std::get<double>(v_);
    case Type::String: {
        auto d = parseDouble(std::get<std::string>(v_));
        return d ? *d : fallback;
    }
    default: return fallback;
    }
}

std::string Value::toString(std::string fallback) const {
    switch (type()) {
    case Type::String: return std::get<std::string>(v_);
    case Type::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Type::Integer: return std::to_string(std::get<std::int64_t>(v_));
    case Type::Real: return formatNumber(std::get<double>(v_));
    default: return fallback;
    }
}

std::shared_ptr<Object> Value::object() const {
    if (auto p = std::get_if<std::shared_ptr<Object>>(&v_)) return *p;
    return nullptr;
}

bool Value::operator==(const Value& other) const { return v_ == other.v_; }

}  // namespace kl
