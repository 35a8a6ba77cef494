/*
 * Gives scripts access to one Dictionary through named attributes. Text and object attributes
 * check their built-in names first and then look for an entry of that name, so a built-in name
 * hides an entry. The key lists share one path: a method works out what to compare, and keyList()
 * sorts a copy of the keys and wraps it in a new list. Changing such a list therefore leaves the
 * dictionary as it was.
 */
#include "script/ISDictType.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>

#include "foundation/TextCompare.h"
#include "script/ISListType.h"
#include "script/ScriptValueText.h"

namespace kl {

namespace {

using KeyOrder = std::function<bool(const std::string&, const std::string&)>;

// An empty before keeps the order in which the keys came. The sort is stable, so keys that compare
// equal keep that order too.
std::shared_ptr<ISListType> keyList(std::vector<std::string> keys, const KeyOrder& before) {
    if (before) std::stable_sort(keys.begin(), keys.end(), before);
    auto items = std::make_shared<Array>();
    items->reserve(keys.size());
    for (auto& key : keys) items->push_back(Value(std::move(key)));
    return ISListType::listWithList(items);
}

}  // namespace

Value ISDictType::klis_objectForKey(const std::string& key) const {
    const Value* v = dict_.get(key);
    return v ? *v : Value();
}

std::optional<std::string> ISDictType::klis_getAttribute(const std::string& name, ISInterpreter*) {
    if (name == "count") return std::to_string(dict_.size());
    if (name == "class") return std::string("dictionary");
    const Value* v = dict_.get(name);
    return v ? scriptTextOf(*v) : std::nullopt;
}

bool ISDictType::klis_setAttribute(const std::string& name, const std::string& value,
                                   ISInterpreter*) {
    // klis_getAttribute answers these two names itself, so a text stored under them could not be
    // read back as an attribute.
    if (name == "count" || name == "class") return false;
    // The value is stored as text even if it looks like a number.
    dict_.set(name, Value(value));
    return true;
}

std::shared_ptr<Object> ISDictType::klis_getObjectAttribute(const std::string& name,
                                                            ISInterpreter*) {
    if (name == "allKeys") return keyList(dict_.keys(), nullptr);
    if (name == "sortedKeys")
        return keyList(dict_.keys(), [](const std::string& a, const std::string& b) {
            return compareCaseInsensitive(a, b) < 0;
        });
    if (name == "keysSortedByNumericValues") return keysSortedByNumericValues();
    if (name == "keysSortedByStringValues") return keysSortedByStringValues();
    if (name == "allValues") return ISListType::listWithList(std::make_shared<Array>(dict_.values()));
    const Value* v = dict_.get(name);
    return v ? v->object() : nullptr;
}

std::shared_ptr<ISListType> ISDictType::keysSortedByNumericValues() const {
    // Each value is converted once here instead of at every comparison. The lambda below holds
    // this map by reference, which works because keyList() finishes sorting before it returns.
    std::unordered_map<std::string, std::optional<double>> numbers;
    for (std::size_t i = 0; i < dict_.size(); ++i)
        numbers[dict_.keyAt(i)] = scriptNumberOf(dict_.valueAt(i));
    return keyList(dict_.keys(), [&](const std::string& a, const std::string& b) {
        const auto& x = numbers.at(a);
        const auto& y = numbers.at(b);
        // Two non-numbers compare as equal, which keeps the order consistent for the sort. The
        // values 10, a non-number and 9 come out as the non-number, 9, 10.
        if (!x || !y) return !x && y.has_value();
        return *x < *y;
    });
}

std::shared_ptr<ISListType> ISDictType::keysSortedByStringValues() const {
    std::unordered_map<std::string, std::string> texts;
    for (std::size_t i = 0; i < dict_.size(); ++i)
        texts[dict_.keyAt(i)] = scriptSortTextOf(dict_.valueAt(i));
    return keyList(dict_.keys(), [&](const std::string& a, const std::string& b) {
        return compareLocalized(texts.at(a), texts.at(b)) < 0;
    });
}

// All or nothing: one value that cannot be converted makes the whole result nullopt, so no partial
// dictionary goes out.
std::optional<Value> ISDictType::propertyList() const {
    Dictionary out;
    for (std::size_t i = 0; i < dict_.size(); ++i) {
        const Value& v = dict_.valueAt(i);
        if (v.isString() || v.isNumber()) {
            out.set(dict_.keyAt(i), v);
            continue;
        }
        // Must come before the ISScripting test: a nested dictionary is an ISScripting with a
        // pasteboard form of its own and would otherwise be converted.
        if (v.objectAs<ISListType>() || v.objectAs<ISDictType>()) return std::nullopt;
        auto scripting = v.objectAs<ISScripting>();
        std::optional<Value> converted = scripting ? scripting->pasteboardPropertyList() : std::nullopt;
        if (!converted) return std::nullopt;
        out.set(dict_.keyAt(i), std::move(*converted));
    }
    return Value(std::move(out));
}

}  // namespace kl
