// A dictionary's keys are found, in their order, after any run of sets,
// removals, copies and moves, small or large (a large one finds its keys
// through an index the others do without).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Value.h"

namespace kl {
namespace {

// The dictionary as a plain list of pairs, searched from the front.
using DictionaryModel = std::vector<std::pair<std::string, int>>;

void expectDictionaryHolds(const Dictionary& d, const DictionaryModel& model, int keys, const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(d.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(d.keyAt(i), model[i].first);
        ASSERT_EQ(d.valueAt(i), Value(model[i].second));
    }
    for (int k = 0; k < keys; ++k) {
        const std::string key = "k" + std::to_string(k);
        const Value* found = d.get(key);
        const auto in = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == key; });
        ASSERT_EQ(found != nullptr, in != model.end()) << key;
        if (found) {
            ASSERT_EQ(*found, Value(in->second)) << key;
        }
        ASSERT_EQ(d.contains(key), in != model.end()) << key;
    }
}

TEST(Dictionary, KeysAreFoundAfterEverySetRemovalCopyAndMove) {
    constexpr int kKeys = 120;
    Dictionary d;
    DictionaryModel model;
    const auto set = [&](int k, int v) {
        const std::string key = "k" + std::to_string(k);
        d.set(key, Value(v));
        const auto in = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == key; });
        if (in != model.end()) in->second = v;
        else model.emplace_back(key, v);
    };
    const auto remove = [&](int k) {
        const std::string key = "k" + std::to_string(k);
        const auto in = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == key; });
        EXPECT_EQ(d.remove(key), in != model.end()) << key;
        if (in != model.end()) model.erase(in);
    };
    // Grown past the index in a scattered order, some keys set twice.
    for (int i = 0; i < 100; ++i) set(i * 37 % kKeys, i);
    for (int i = 0; i < 100; i += 7) set(i * 37 % kKeys, -i);
    expectDictionaryHolds(d, model, kKeys, "grown");
    // Removed from the front, the middle and the back, then set again.
    for (int k : {0, 37, 74, 111, 28, 65, 1000}) remove(k);
    set(37, 7);
    expectDictionaryHolds(d, model, kKeys, "some removed");

    Dictionary copy = d;
    copy.set("k500", Value(500));
    expectDictionaryHolds(d, model, kKeys, "copied from");
    DictionaryModel copied = model;
    copied.emplace_back("k500", 500);
    expectDictionaryHolds(copy, copied, 501, "a copy changed");
    Dictionary moved = std::move(copy);
    moved.remove("k500");
    expectDictionaryHolds(moved, model, kKeys, "moved");
    copy = moved;
    expectDictionaryHolds(copy, model, kKeys, "assigned again");

    // Down to a few keys and up again.
    while (model.size() > 3) remove(std::stoi(model[model.size() / 2].first.substr(1)));
    expectDictionaryHolds(d, model, kKeys, "few left");
    for (int k = 0; k < kKeys; ++k) set(k, k);
    expectDictionaryHolds(d, model, kKeys, "grown again");
    d.clear();
    model.clear();
    set(3, 3);
    expectDictionaryHolds(d, model, kKeys, "cleared");
}

// Keys removed one by one, in any order, among sets, reads by place,
// copies and comparisons: the dictionary holds what the plain list of
// pairs holds, in its order, and a key set again after its removal goes to
// the end.
TEST(Dictionary, KeysRemovedInAnyOrderLeaveTheOthersInTheirOrder) {
    constexpr int kKeys = 300;
    const struct {
        const char* name;
        int (*nth)(int);  // the key removed n-th
    } orders[] = {
        {"first to last", [](int n) { return n; }},
        {"last to first", [](int n) { return kKeys - 1 - n; }},
        {"scattered", [](int n) { return n * 7919 % kKeys; }},
        {"from the middle out", [](int n) { return n % 2 ? kKeys / 2 + (n - 1) / 2 : kKeys / 2 - 1 - n / 2; }},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        Dictionary d;
        DictionaryModel model;
        for (int k = 0; k < kKeys; ++k) {
            d.set("k" + std::to_string(k), Value(k));
            model.emplace_back("k" + std::to_string(k), k);
        }
        for (int n = 0; n < kKeys; ++n) {
            const std::string key = "k" + std::to_string(order.nth(n));
            ASSERT_TRUE(d.remove(key)) << key;
            EXPECT_FALSE(d.remove(key)) << key;
            model.erase(std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == key; }));
            if (n % 37 == 5) {
                // One removed earlier comes back, at the end.
                const std::string again = "k" + std::to_string(order.nth(n - 5));
                d.set(again, Value(-n));
                model.emplace_back(again, -n);
            }
            if (n % 41 == 3) d.set(model.front().first, Value(model.front().second = n));
            if (n % 29 != 0) continue;
            expectDictionaryHolds(d, model, kKeys, "after " + std::to_string(n + 1) + " removed");
            std::vector<std::string> keys;
            std::vector<Value> values;
            for (const auto& [k, v] : model) {
                keys.push_back(k);
                values.push_back(Value(v));
            }
            ASSERT_EQ(d.keys(), keys);
            ASSERT_EQ(d.values(), values);
            const Dictionary copy = d;
            expectDictionaryHolds(copy, model, kKeys, "a copy");
            ASSERT_TRUE(copy == d);
            Dictionary other;
            for (const auto& [k, v] : model) other.set(k, Value(v));
            ASSERT_TRUE(other == d);
            ASSERT_TRUE(d == other);
            if (!model.empty()) {
                other.set(model.back().first, Value(12345));
                ASSERT_FALSE(other == d);
            }
        }
        expectDictionaryHolds(d, model, kKeys, "all removed");
    }
}

// The oldest key removed and a new one set, over and over, at a power of
// two of keys (where the index is just half full) and beside one: the
// index, made again as the removed places fill it, still finds every key
// held and none gone, in their order.
TEST(Dictionary, KeysRemovedAndSetInTurnStayFoundAtEverySize) {
    for (const int count : {64, 65, 1023, 1024}) {
        SCOPED_TRACE(count);
        Dictionary d;
        DictionaryModel model;
        for (int k = 0; k < count; ++k) {
            d.set("k" + std::to_string(k), Value(k));
            model.emplace_back("k" + std::to_string(k), k);
        }
        const int turns = 3 * count;
        for (int n = 0; n < turns; ++n) {
            ASSERT_TRUE(d.remove(model.front().first)) << model.front().first;
            model.erase(model.begin());
            const int k = count + n;
            d.set("k" + std::to_string(k), Value(k));
            model.emplace_back("k" + std::to_string(k), k);
            if (n % (count / 4) == 0 || n == turns - 1)
                expectDictionaryHolds(d, model, count + turns, "after " + std::to_string(n + 1) + " turns");
        }
    }
}

}  // namespace
}  // namespace kl
