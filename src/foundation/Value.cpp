#include "foundation/Value.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "foundation/LargeText.h"
#include "foundation/Numbers.h"

namespace kl {

Dictionary::Dictionary(std::initializer_list<std::pair<std::string, Value>> entries) {
    for (const auto& [k, v] : entries) set(k, v);
}

Dictionary::Dictionary(const Dictionary& other) {
    if (!other.index_ || other.index_->removed == 0) {
        keys_ = other.keys_;
        values_ = other.values_;
        if (other.index_) {
            index_ = std::make_unique<Index>();
            index_->table = other.index_->table;
        }
        return;
    }
    // Only the keys held, closed up.
    keys_.reserve(other.size());
    values_.reserve(other.size());
    for (std::size_t place = 0; place < other.keys_.size(); ++place) {
        if (other.index_->gone[place]) continue;
        keys_.push_back(other.keys_[place]);
        values_.push_back(other.values_[place]);
    }
    reindex();
}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) *this = Dictionary(other);
    return *this;
}

namespace {

constexpr std::uint64_t kPosition = 0xFFFFFFFFu;
// The slot of a removed key, which a search passes over: no key's place
// plus one is all ones.
constexpr std::uint64_t kRemovedSlot = kPosition;

// SipHash-2-4 keyed once per run with bytes the system makes at random:
// the keys of a file cannot be chosen to share a slot, as they can under a
// hash whose seed is fixed and whose steps can be undone.
const unsigned char* hashKey() {
    static const std::array<unsigned char, crypto_shorthash_KEYBYTES> key = [] {
        // It fails only where the system gives no random bytes at all, and
        // then no key could be made.
        if (sodium_init() < 0) std::abort();
        std::array<unsigned char, crypto_shorthash_KEYBYTES> made{};
        randombytes_buf(made.data(), made.size());
        return made;
    }();
    return key.data();
}

std::uint64_t hashOf(std::string_view key) {
    static_assert(crypto_shorthash_BYTES == sizeof(std::uint64_t));
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, reinterpret_cast<const unsigned char*>(key.data()), key.size(), hashKey());
    std::uint64_t hash;
    std::memcpy(&hash, out, sizeof hash);
    return hash;
}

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

// Room for one more in a large dictionary, doubled when there is none: an
// XML list, read without its count, grows so to millions of keys, whose
// room is fresh memory each time.
template <class T>
void makeRoom(std::vector<T>& items) {
    if (items.size() < items.capacity() || items.size() < 4096) return;
    items.reserve(2 * items.size());
    adviseLarge(items);
}

// The Fenwick tree of held places: entry i (from 1) counts those of the
// places i - lowest(i) to i - 1.
std::size_t lowest(std::size_t i) { return i & (~i + 1); }

}  // namespace

long Dictionary::find(std::string_view key) const {
    if (index_) {
        const std::uint64_t entry = index_->table[slotFor(key, hashOf(key))];
        return entry == 0 ? -1 : static_cast<long>((entry & kPosition) - 1);
    }
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return static_cast<long>(i);
    return -1;
}

std::size_t Dictionary::slotFor(std::string_view key, std::uint64_t hash) const {
    const std::vector<std::uint64_t>& table = index_->table;
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = table[slot];
        if (entry == 0) return slot;
        if ((entry & kPosition) == kRemovedSlot) continue;
        if ((entry & ~kPosition) == (hash & ~kPosition) && keys_[(entry & kPosition) - 1] == key) return slot;
    }
}

std::size_t Dictionary::heldPlace(std::size_t i) const {
    const std::vector<std::uint32_t>& held = index_->held;
    // The longest run of places from the first that holds no more than i
    // keys; the place after it is the i-th.
    std::size_t run = 0;
    std::uint64_t rest = std::uint64_t(i) + 1;
    for (std::size_t step = std::bit_floor(held.size() - 1); step != 0; step >>= 1) {
        if (run + step < held.size() && held[run + step] < rest) {
            run += step;
            rest -= held[run];
        }
    }
    return run;
}

void Dictionary::markRemoved(std::size_t place) {
    Index& index = *index_;
    if (index.removed == 0) {
        index.gone.assign(keys_.size(), false);
        index.held.resize(keys_.size() + 1);
        index.held[0] = 0;
        for (std::size_t i = 1; i < index.held.size(); ++i) index.held[i] = std::uint32_t(lowest(i));
    }
    index.gone[place] = true;
    for (std::size_t i = place + 1; i < index.held.size(); i += lowest(i)) --index.held[i];
    ++index.removed;
    // What the key and value held is given back now, not at the closing up.
    keys_[place] = std::string();
    values_[place] = Value();
}

void Dictionary::reindex(std::size_t room) {
    if (index_ && index_->removed != 0) {
        std::size_t to = 0;
        for (std::size_t from = 0; from < keys_.size(); ++from) {
            if (index_->gone[from]) continue;
            if (to != from) {
                keys_[to] = std::move(keys_[from]);
                values_[to] = std::move(values_[from]);
            }
            ++to;
        }
        keys_.resize(to);
        values_.resize(to);
        index_->removed = 0;
        std::vector<bool>().swap(index_->gone);
        std::vector<std::uint32_t>().swap(index_->held);
    }
    const std::size_t count = std::max(keys_.size(), room);
    if (count < kIndexedFrom) {
        index_.reset();
        return;
    }
    // A place plus one takes the low half of a slot, short of all ones.
    if (count >= kPosition - 1) throw std::length_error("A dictionary cannot hold so many keys.");
    std::size_t capacity = 2 * kIndexedFrom;
    while (capacity < 2 * count) capacity *= 2;
    if (!index_) index_ = std::make_unique<Index>();
    std::vector<std::uint64_t>& table = index_->table;
    if (capacity > table.capacity()) {
        std::vector<std::uint64_t> room;
        room.reserve(capacity);
        adviseLarge(room);
        table = std::move(room);
    }
    table.assign(capacity, 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const std::uint64_t hash = hashOf(keys_[i]);
        table[slotFor(keys_[i], hash)] = slotEntry(hash, i);
    }
}

void Dictionary::reserve(std::size_t keys) {
    if (keys > keys_.capacity()) {
        keys_.reserve(keys);
        values_.reserve(keys);
        adviseLarge(keys_);
        adviseLarge(values_);
    }
    if (2 * keys > (index_ ? index_->table.size() : 0)) reindex(keys);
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
    if (!index_) {
        const long i = find(key);
        if (i >= 0) {
            values_[static_cast<std::size_t>(i)] = std::move(value);
            return;
        }
        makeRoom(keys_);
        makeRoom(values_);
        keys_.push_back(std::move(key));
        values_.push_back(std::move(value));
        if (keys_.size() >= kIndexedFrom) reindex();
        return;
    }
    const std::uint64_t hash = hashOf(key);
    const std::size_t slot = slotFor(key, hash);
    Index& index = *index_;
    if (index.table[slot] != 0) {
        values_[(index.table[slot] & kPosition) - 1] = std::move(value);
        return;
    }
    makeRoom(keys_);
    makeRoom(values_);
    keys_.push_back(std::move(key));
    values_.push_back(std::move(value));
    if (index.removed != 0) {
        // The new place is held: its tree entry counts the places it spans.
        index.gone.push_back(false);
        const std::size_t i = index.held.size();
        std::uint32_t held = 1;
        for (std::size_t k = 1; k < lowest(i); k <<= 1) held += index.held[i - k];
        index.held.push_back(held);
    }
    // The slots of removed keys count towards the half. The index made
    // again leaves them behind and has room for half as many again as are
    // held, so that as many more sets or removals come before the next:
    // made at the same size, a table just half full would be made again at
    // the next set after every removal.
    if (2 * keys_.size() > index.table.size()) reindex(size() + size() / 2);
    else index.table[slot] = slotEntry(hash, keys_.size() - 1);
}

bool Dictionary::remove(std::string_view key) {
    if (!index_) {
        const long i = find(key);
        if (i < 0) return false;
        keys_.erase(keys_.begin() + i);
        values_.erase(values_.begin() + i);
        return true;
    }
    const std::size_t slot = slotFor(key, hashOf(key));
    const std::uint64_t entry = index_->table[slot];
    if (entry == 0) return false;
    index_->table[slot] = kRemovedSlot;
    markRemoved(static_cast<std::size_t>((entry & kPosition) - 1));
    // Closing up costs as much as the keys held, no more than the removals
    // since the last time.
    if (index_->removed >= size()) reindex();
    return true;
}

void Dictionary::clear() {
    keys_.clear();
    values_.clear();
    index_.reset();
}

std::vector<std::string> Dictionary::keys() const {
    if (!index_ || index_->removed == 0) return keys_;
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t place = 0; place < keys_.size(); ++place)
        if (!index_->gone[place]) out.push_back(keys_[place]);
    return out;
}

std::vector<Value> Dictionary::values() const {
    if (!index_ || index_->removed == 0) return values_;
    std::vector<Value> out;
    out.reserve(size());
    for (std::size_t place = 0; place < values_.size(); ++place)
        if (!index_->gone[place]) out.push_back(values_[place]);
    return out;
}

bool Dictionary::operator==(const Dictionary& other) const {
    if (size() != other.size()) return false;
    const auto next = [](const Dictionary& d, std::size_t place) {
        if (d.index_ && d.index_->removed != 0)
            while (d.index_->gone[place]) ++place;
        return place;
    };
    for (std::size_t i = 0, a = 0, b = 0; i < size(); ++i, ++a, ++b) {
        a = next(*this, a);
        b = next(other, b);
        if (keys_[a] != other.keys_[b] || values_[a] != other.values_[b]) return false;
    }
    return true;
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
