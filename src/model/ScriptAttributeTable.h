#pragma once
// ScriptAttributeTable: the script attributes of one kind of object as data,
// one row per key: how to read it as text, how to set it, how to read it as
// an object. The internal interpreter reads the rows through the kind's
// klis_ methods; an outside interface can publish the same rows by key.
//
// Object getters answer interpreter-free values: a record (or any object),
// an Array (a list), or null for "nothing there" (the script's None value).
// Setters run on the main thread and answer nullopt when done, else the
// error text that the script receives.
//
// Thread: the rows are constant once built; getters run on the calling
// script thread and only read.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/MainThread.h"
#include "foundation/Value.h"
#include "model/ISScripting.h"

namespace kl {

template <class Owner>
struct ScriptAttribute {
    using TextGetter = std::string (*)(const Owner&);
    using Setter = std::optional<std::string> (*)(Owner&, const std::string&);
    using ObjectGetter = Value (*)(const Owner&);

    std::string_view key;
    TextGetter text = nullptr;
    Setter set = nullptr;
    ObjectGetter object = nullptr;
};

template <class Owner>
class ScriptAttributeTable {
public:
    using Row = ScriptAttribute<Owner>;

    template <std::size_t N>
    explicit ScriptAttributeTable(const Row (&rows)[N]) {
        byKey_.reserve(N);
        for (const Row& row : rows) byKey_.emplace(row.key, row);
    }

    // Every key, sorted.
    std::vector<std::string_view> keys() const {
        std::vector<std::string_view> all;
        all.reserve(byKey_.size());
        for (const auto& [key, row] : byKey_) all.push_back(key);
        std::sort(all.begin(), all.end());
        return all;
    }
    // nullptr when the key is not one of the table's.
    const Row* find(std::string_view key) const {
        auto it = byKey_.find(key);
        return it == byKey_.end() ? nullptr : &it->second;
    }
    std::optional<std::string> text(const Owner& owner, std::string_view key) const {
        const Row* row = find(key);
        if (!row || !row->text) return std::nullopt;
        return row->text(owner);
    }
    bool canSet(std::string_view key) const {
        const Row* row = find(key);
        return row && row->set;
    }
    bool hasObject(std::string_view key) const {
        const Row* row = find(key);
        return row && row->object;
    }
    // The object as the interpreter holds it: lists in its own list type,
    // nothing as its None value.
    std::shared_ptr<Object> object(const Owner& owner, std::string_view key, ISInterpreter* sender) const {
        const Row* row = find(key);
        if (!row || !row->object) return nullptr;
        return toScript(row->object(owner), sender);
    }

    static std::shared_ptr<Object> toScript(Value value, ISInterpreter* sender) {
        if (!sender) return value.object();
        if (Array* items = value.array()) return sender->makeList(std::move(*items));
        if (auto object = value.object()) return object;
        return sender->scriptObject("None");
    }

    const std::unordered_map<std::string_view, Row>& rows() const { return byKey_; }

private:
    std::unordered_map<std::string_view, Row> byKey_;
};

// Performs the row's setter on the main thread while the script's thread
// waits; a refusal reaches the script through its error path. False when
// the row has no setter (the key cannot be set).
template <class Owner>
bool performScriptSetter(const ScriptAttribute<Owner>& row, const std::shared_ptr<Owner>& owner,
                         const std::string& value, ISInterpreter* sender) {
    if (!row.set || !owner) return false;
    std::optional<std::string> refusal;
    Dispatcher::current().postAndWait([&] { refusal = row.set(*owner, value); });
    if (refusal && sender) sender->returnError(*refusal);
    return true;
}

// The records as a list value.
template <class Records>
Value recordsValue(const Records& records) {
    Array items;
    items.reserve(records.size());
    for (const auto& record : records)
        if (record) items.emplace_back(std::static_pointer_cast<Object>(record));
    return Value(std::move(items));
}

// The record, or null for none.
template <class Record>
Value recordValue(const std::shared_ptr<Record>& record) {
    return record ? Value(std::static_pointer_cast<Object>(record)) : Value();
}

}  // namespace kl
