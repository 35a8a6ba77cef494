/*
 * Merges one writer's changes into a property list that another writer may have changed since, by
 * comparing three copies: the one read (base), this writer's (mine) and the file's (now). merged()
 * and clash() walk the copies together, into dictionaries by key and into arrays by row key or
 * index, and go no deeper where one side equals the base. Both pair values the same way, so a
 * change to the pairing in one belongs in the other too. writeOver() runs the merge inside the
 * file's update and leaves the file alone when the merge changes nothing in it.
 */
#include "foundation/ListChanges.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/PropertyList.h"

namespace kl::list_changes {

namespace {

// Each row's key, in order; nullopt when a row has none or two rows share
// one, as the rows cannot then be told apart.
std::optional<std::vector<std::string>> keysOf(const Array& rows, const RowKey& rowKey) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const Value& row : rows) {
        std::optional<std::string> key = rowKey(row);
        // The search through the keys so far makes this quadratic in the number of rows. One
        // repeated key, as in a, b, a, gives up the whole array, and the callers then match by
        // index.
        if (!key || std::find(keys.begin(), keys.end(), *key) != keys.end()) return std::nullopt;
        keys.push_back(std::move(*key));
    }
    return keys;
}

std::unordered_map<std::string, std::size_t> placesOf(const std::vector<std::string>& keys) {
    std::unordered_map<std::string, std::size_t> places;
    for (std::size_t i = 0; i < keys.size(); ++i) places.emplace(keys[i], i);
    return places;
}

// Starts from the file's entries, so what only the other writer added or changed stays. With base
// {a:1, b:2}, mine {a:5} and now {a:1, b:3, c:4}, a becomes 5, b goes although the other writer
// changed it, and c stays: {a:5, c:4}.
Dictionary mergedEntries(const Dictionary& base, const Dictionary& mine, const Dictionary& now, const RowKey& rowKey) {
    Dictionary result = now;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const std::string& key = mine.keyAt(i);
        const Value* was = base.get(key);
        // Untouched here: the file's value stands, and an entry the other writer removed stays
        // removed.
        if (was && *was == mine.valueAt(i)) continue;
        const Value* there = now.get(key);
        // Added here, or changed here after the other writer removed it:
        // this writer's value.
        result.set(key, was && there ? merged(*was, mine.valueAt(i), *there, rowKey) : mine.valueAt(i));
    }
    for (std::size_t i = 0; i < base.size(); ++i)
        if (!mine.contains(base.keyAt(i))) result.remove(base.keyAt(i));
    return result;
}

// Rows in the order the file has them now; a row this writer added (or
// changed after the other removed it) goes after the row it follows here.
Array mergedRows(const Array& base, const Array& mine, const Array& now, const std::vector<std::string>& baseKeys,
                 const std::vector<std::string>& mineKeys, const std::vector<std::string>& nowKeys,
                 const RowKey& rowKey) {
    const auto inBase = placesOf(baseKeys);
    const auto inMine = placesOf(mineKeys);
    const auto inNow = placesOf(nowKeys);
    Array result;
    // Grows in step with result, so a key's place here is also its row's place there.
    std::vector<std::string> resultKeys;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const auto was = inBase.find(nowKeys[i]);
        const auto here = inMine.find(nowKeys[i]);
        if (here == inMine.end()) {
            if (was != inBase.end()) continue;  // removed here
            result.push_back(now[i]);
        } else if (was != inBase.end()) {
            result.push_back(merged(base[was->second], mine[here->second], now[i], rowKey));
        } else {
            result.push_back(mine[here->second]);  // added by both: this writer's
        }
        resultKeys.push_back(nowKeys[i]);
    }
    for (std::size_t j = 0; j < mine.size(); ++j) {
        if (inNow.contains(mineKeys[j])) continue;
        const auto was = inBase.find(mineKeys[j]);
        if (was != inBase.end() && base[was->second] == mine[j]) continue;  // removed there, untouched here
        auto at = resultKeys.begin();
        // Looks back for the nearest earlier row of this writer's that is in the result; with
        // none, the row goes to the front. Rows added side by side keep their order: with mine a,
        // x, y, b and now a, b, x lands after a, then y finds x.
        for (std::size_t k = j; k-- > 0;) {
            const auto found = std::find(resultKeys.begin(), resultKeys.end(), mineKeys[k]);
            if (found != resultKeys.end()) {
                at = found + 1;
                break;
            }
        }
        const auto offset = at - resultKeys.begin();
        result.insert(result.begin() + offset, mine[j]);
        resultKeys.insert(resultKeys.begin() + offset, mineKeys[j]);
    }
    return result;
}

}  // namespace

Value merged(const Value& base, const Value& mine, const Value& now, const RowKey& rowKey) {
    // Where one side changed nothing, the other's value is taken whole, even if its type or an
    // array's length changed.
    if (mine == base) return now;
    if (now == base) return mine;
    const Dictionary *baseEntries = base.dictionary(), *mineEntries = mine.dictionary(), *nowEntries = now.dictionary();
    if (baseEntries && mineEntries && nowEntries) return Value(mergedEntries(*baseEntries, *mineEntries, *nowEntries, rowKey));
    const Array *baseRows = base.array(), *mineRows = mine.array(), *nowRows = now.array();
    if (!baseRows || !mineRows || !nowRows) return mine;
    if (rowKey) {
        auto baseKeys = keysOf(*baseRows, rowKey), mineKeys = keysOf(*mineRows, rowKey), nowKeys = keysOf(*nowRows, rowKey);
        if (baseKeys && mineKeys && nowKeys)
            return Value(mergedRows(*baseRows, *mineRows, *nowRows, *baseKeys, *mineKeys, *nowKeys, rowKey));
    }
    // Without keys, a changed length leaves no way to pair elements, so this writer's array
    // replaces the file's whole. At equal lengths, base 1, 2, 3 with mine 1, 9, 3 and now 7, 2, 3
    // gives 7, 9, 3.
    if (baseRows->size() != mineRows->size() || nowRows->size() != mineRows->size()) return mine;
    Array result;
    result.reserve(mineRows->size());
    for (std::size_t i = 0; i < mineRows->size(); ++i)
        result.push_back(merged((*baseRows)[i], (*mineRows)[i], (*nowRows)[i], rowKey));
    return Value(std::move(result));
}

bool clash(const Value& base, const Value& mine, const Value& now, const RowKey& rowKey) {
    if (mine == base || now == base || mine == now) return false;
    // An absent entry compares as an empty Value, so a removal on one side can clash with a change
    // on the other.
    const auto entryOf = [](const Dictionary& entries, const std::string& key) {
        const Value* value = entries.get(key);
        return value ? *value : Value();
    };
    const Dictionary *baseEntries = base.dictionary(), *mineEntries = mine.dictionary(), *nowEntries = now.dictionary();
    if (baseEntries && mineEntries && nowEntries) {
        // The base's own keys need no walk: one found in neither list was removed by both, which
        // is no clash.
        for (const Dictionary* side : {mineEntries, nowEntries})
            for (std::size_t i = 0; i < side->size(); ++i) {
                const std::string& key = side->keyAt(i);
                if (clash(entryOf(*baseEntries, key), entryOf(*mineEntries, key), entryOf(*nowEntries, key), rowKey))
                    return true;
            }
        return false;
    }
    const Array *baseRows = base.array(), *mineRows = mine.array(), *nowRows = now.array();
    if (!baseRows || !mineRows || !nowRows) return true;
    if (rowKey) {
        const auto baseKeys = keysOf(*baseRows, rowKey), mineKeys = keysOf(*mineRows, rowKey),
                   nowKeys = keysOf(*nowRows, rowKey);
        if (baseKeys && mineKeys && nowKeys) {
            const auto inBase = placesOf(*baseKeys), inMine = placesOf(*mineKeys), inNow = placesOf(*nowKeys);
            const auto rowOf = [](const Array& rows, const auto& places, const std::string& key) {
                const auto found = places.find(key);
                return found != places.end() ? rows[found->second] : Value();
            };
            for (const std::vector<std::string>* keys : {&*mineKeys, &*nowKeys})
                for (const std::string& key : *keys)
                    if (clash(rowOf(*baseRows, inBase, key), rowOf(*mineRows, inMine, key), rowOf(*nowRows, inNow, key),
                              rowKey))
                        return true;
            return false;
        }
    }
    // merged() takes this writer's array whole in this case, over the other writer's change.
    if (baseRows->size() != mineRows->size() || nowRows->size() != mineRows->size()) return true;
    for (std::size_t i = 0; i < mineRows->size(); ++i)
        if (clash((*baseRows)[i], (*mineRows)[i], (*nowRows)[i], rowKey)) return true;
    return false;
}

bool writeOver(const std::filesystem::path& path, const Dictionary& base, const Dictionary& mine, const RowKey& rowKey,
               std::string* error, const std::function<bool(const Dictionary&)>& holdsList) {
    return PropertyList::updateDictionaryFile(
        path,
        [&](std::optional<Dictionary> now) -> std::optional<Dictionary> {
            if (!now || (holdsList && !holdsList(*now))) return mine;
            // Given *now without moving from it, as the test below still compares the result with
            // it.
            Value result = merged(Value(base), Value(mine), Value(*now), rowKey);
            // Nothing of this writer's is missing there: the file stays.
            if (const Dictionary* entries = result.dictionary(); entries && *entries == *now) return std::nullopt;
            if (Dictionary* entries = result.dictionary()) return std::move(*entries);
            return mine;
        },
        error);
}

}  // namespace kl::list_changes
