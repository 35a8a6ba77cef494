/*
 * Wraps a shared array of values as a script list that is edited, joined, sorted and exported in
 * place. klis_sort() picks one of three ways: by text, by number, or by one or two dictionary
 * keys. For the last it stores the keys in the object and passes itself as the delegate of the
 * shell sort; getShellSortObjectFor() then builds an item's keys and checkShellObj1() compares two
 * such sets. These stored keys are shared state, so one list must not run two keyed sorts at once.
 */
#include "script/ISListType.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/AsciiText.h"
#include "foundation/Exception.h"
#include "foundation/TextCompare.h"
#include "script/ISDictType.h"
#include "script/ScriptValueText.h"

namespace kl {

namespace {

// Includes the bounds check, so callers may ask about words that were not given.
bool isNumericWord(const std::vector<std::string>& words, std::size_t i) {
    return i < words.size() && asciiLower(words[i]) == "numeric";
}

// One key of two sort objects: true when a sorts after b, nullopt when
// equal. Empty texts sort after every other text.
std::optional<bool> keyAfter(const Value& a, const Value& b, bool textKey) {
    if (!textKey) {
        const double x = a.toReal(), y = b.toReal();
        if (x == y) return std::nullopt;
        return x > y;
    }
    const std::string& x = *a.string();
    const std::string& y = *b.string();
    if (x.empty() || y.empty()) {
        // At least one text is empty here, so equal flags mean that both are.
        if (x.empty() == y.empty()) return std::nullopt;
        return x.empty();
    }
    const int c = compareLocalized(x, y);
    if (c == 0) return std::nullopt;
    return c > 0;
}

// A numeric key's value: the number a text is or begins with, 0 for one
// that begins with none, "nan" included (a NaN would compare neither below
// nor above anything and leave the sort's order undefined).
Value sortValue(const Value& stored, bool textKey) {
    if (!textKey) {
        const double number = scriptNumberOf(stored).value_or(stored.toReal());
        return Value(std::isnan(number) ? 0.0 : number);
    }
    return Value(scriptSortTextOf(stored));
}

}  // namespace

// The array is shared with the caller, not copied. A null one is replaced by a new empty array, so
// the methods below can use list_ without checking it.
ISListType::ISListType(std::shared_ptr<Array> list)
    : list_(list ? std::move(list) : std::make_shared<Array>()) {}

// The new list gets its own array, so adding or removing items does not affect the source. Null
// gives an empty list.
std::shared_ptr<ISListType> ISListType::initWithCopiedList(const Array* items) {
    return std::make_shared<ISListType>(items ? std::make_shared<Array>(*items) : nullptr);
}

// Keeps the given array itself: edits through the list show up for other holders of it. The
// overload taking a reference copies instead.
std::shared_ptr<ISListType> ISListType::listWithList(std::shared_ptr<Array> list) {
    return std::make_shared<ISListType>(std::move(list));
}

std::shared_ptr<ISListType> ISListType::listWithList(const Array& items) {
    return initWithCopiedList(&items);
}

// Reading commands work on any list; the editing ones are refused when the value is a plain array
// rather than a list object. The word may be in any letter case.
bool ISListType::supportsCommand(std::string_view word, const Value& listObject) {
    static const char* const editing[] = {"addobject", "addstring", "insertobject", "insertstring",
                                          "sort", "join", "remove", "addlist", "pop",
                                          "putpasteboard"};
    const std::string w = asciiLower(word);
    if (w == "sublist" || w == "get") return true;
    if (listObject.isArray()) return false;
    return std::find(std::begin(editing), std::end(editing), w) != std::end(editing);
}

void ISListType::klis_addObject(Value item) { list_->push_back(std::move(item)); }

bool ISListType::klis_insertObject(Value item, long index) {
    // An index equal to the size is allowed and appends the item; klis_removeObjectAtIndex refuses
    // it, as no item is there.
    if (index < 0 || index > static_cast<long>(list_->size())) return false;
    list_->insert(list_->begin() + index, std::move(item));
    return true;
}

bool ISListType::klis_removeObjectAtIndex(long index) {
    if (index < 0 || index >= static_cast<long>(list_->size())) return false;
    list_->erase(list_->begin() + index);
    return true;
}

Value ISListType::getRemoveLastObject() {
    // An empty list gives a null Value, not an error.
    if (list_->empty()) return Value();
    Value last = std::move(list_->back());
    list_->pop_back();
    return last;
}

std::string ISListType::klis_join(std::string_view separator) const {
    std::string out;
    for (std::size_t i = 0; i < list_->size(); ++i) {
        // Puts the separator between items only: "a" and "b" with ", " give "a, b", and a single
        // item has none.
        if (i > 0) out += separator;
        out += scriptSortTextOf((*list_)[i]);
    }
    return out;
}

// The words are read by position: first key, its type, second key, its type. "age", "numeric",
// "name" sorts by age as a number and then by name as text. A type word other than "numeric" means
// text, so a text first key still needs a second word before the second key.
void ISListType::klis_sort(const std::vector<std::string>& words) {
    // With fewer than two items the keys are not looked at, so a missing key raises no error here.
    if (list_->size() < 2) return;
    if (words.empty()) {
        std::stable_sort(list_->begin(), list_->end(), [](const Value& a, const Value& b) {
            return compareCaseInsensitive(scriptSortTextOf(a), scriptSortTextOf(b)) < 0;
        });
        return;
    }
    // A list without dictionaries has no keys to name: a first word
    // "numeric" (or an empty key followed by "numeric") sorts the items
    // themselves as numbers, so 9, 10, 100 do not come out as 10, 100, 9.
    const bool plainItems = std::none_of(list_->begin(), list_->end(),
                                         [](const Value& item) { return item.objectAs<ISDictType>() != nullptr; });
    // words[0] can be read because the empty case has returned above.
    if (plainItems && (isNumericWord(words, 0) || (words[0].empty() && isNumericWord(words, 1)))) {
        std::stable_sort(list_->begin(), list_->end(), [](const Value& a, const Value& b) {
            return sortValue(a, false).toReal() < sortValue(b, false).toReal();
        });
        return;
    }
    // All four fields are set before the sort starts, because the delegate methods read them.
    // Setting each one every time keeps a second key from an earlier sort from carrying over.
    key1_ = words[0];
    type1_ = isNumericWord(words, 1) ? 0 : 1;
    key2_ = words.size() > 2 ? std::optional<std::string>(words[2]) : std::nullopt;
    type2_ = isNumericWord(words, 3) ? 0 : 1;
    shellSortUsingDelegate(*list_, *this, false, static_cast<long>(list_->size()) - 1);
}

// Returns one or two comparable values, the primary key first. Any item that is not a dictionary,
// or lacks a requested key, ends the sort with an exception instead of being placed somewhere
// arbitrary.
Array ISListType::getShellSortObjectFor(const Value& item) {
    auto dict = item.objectAs<ISDictType>();
    if (!dict)
        raise(exception_names::ArrayShellSortError,
              "Error reading objects to be sorted. Probably an item in the list is not a dictionary");
    // Both a missing key and a stored null arrive as a null Value and are treated alike.
    Value primary = dict->klis_objectForKey(key1_);
    if (primary.isNull())
        raise(exception_names::ArrayShellSortError,
              "A dictionary in the list is missing a value for primary key being sorted");
    Array keys{sortValue(primary, type1_ == 1)};
    if (key2_) {
        Value secondary = dict->klis_objectForKey(*key2_);
        if (secondary.isNull())
            raise(exception_names::ArrayShellSortError,
                  "A dictionary in the list is missing a value for secondary key being sorted");
        keys.push_back(sortValue(secondary, type2_ == 1));
    }
    return keys;
}

// True when a belongs after b. The second key counts only if the first ties: 30, "Bob" goes after
// 30, "Ann", but 29, "Bob" does not. Full ties give false.
bool ISListType::checkShellObj1(const Array& a, const Array& b) {
    if (auto after = keyAfter(a[0], b[0], type1_ == 1)) return *after;
    // Without a second key the arrays hold one value, and a tie on it is final.
    if (a.size() < 2 || b.size() < 2) return false;
    return keyAfter(a[1], b[1], type2_ == 1).value_or(false);
}

std::optional<Value> ISListType::propertyList() const {
    Array out;
    out.reserve(list_->size());
    for (const Value& item : *list_) {
        if (item.isString() || item.isNumber()) {
            out.push_back(item);
            continue;
        }
        std::optional<Value> converted;
        // The specific types are tested before the general ISScripting. A nested list is converted
        // recursively, while a dictionary inside a list is refused even though it has a pasteboard
        // form of its own.
        if (auto nested = item.objectAs<ISListType>())
            converted = nested->propertyList();
        else if (auto dict = item.objectAs<ISDictType>())
            converted = std::nullopt;
        else if (auto scripting = item.objectAs<ISScripting>())
            converted = scripting->pasteboardPropertyList();
        // A single item that cannot be converted drops the whole result, so a shortened list is
        // not handed out.
        if (!converted) return std::nullopt;
        out.push_back(std::move(*converted));
    }
    return Value(std::move(out));
}

std::optional<std::string> ISListType::klis_getAttribute(const std::string& name, ISInterpreter*) {
    if (name == "count" || name == "length") return std::to_string(list_->size());
    if (name == "class") return std::string("list");
    // Raises an error where other unknown names just give nullopt.
    if (name == "contains") raise(exception_names::BadAttribute, "contains");
    return std::nullopt;
}

bool ISListType::klis_setAttribute(const std::string&, const std::string&, ISInterpreter*) {
    return false;
}

std::shared_ptr<Object> ISListType::klis_getObjectAttribute(const std::string&, ISInterpreter*) {
    return nullptr;
}

}  // namespace kl
