/*
 * Turns an item's content into shared rows, edits those rows undoably and packs them into content
 * again. installDictionary unpacks archived colours and fonts into cell objects and ends with a
 * click on the default column, so the rows start out sorted; makeDictionary archives them back and
 * relies on useArrays_ as the load left it. Typed edits enter through setObjectValue, colours and
 * fonts through their own setters. Each change registers its inverse with the undo manager before
 * touching the rows, then calls didChange. sortKey_ and sortOrder_ decide where an added or
 * altered row goes.
 */
#include "editor/PropertyTable.h"

#include <algorithm>
#include <charconv>

#include "app/AppController.h"
#include "foundation/TypedText.h"

namespace kl {

namespace {

// The elements after the first of an array value, kept in the row (under a
// key no column has) so that they are written back as they were.
constexpr const char* kTail = "\x01tail";

// The order of the variables columns is also the order of the fields in a stored entry:
// installDictionary reads them by index 0 to 4 and makeDictionary writes them by walking this
// list, so both must change together. Colors tables share the two columns of a property list.
const std::vector<std::string>& columnsOf(PropertyTable::Kind kind) {
    static const std::vector<std::string> properties{"key", "value"};
    static const std::vector<std::string> variables{"key", "variable", "type", "value", "order"};
    static const std::vector<std::string> fonts{"key", "value", "color", "underline"};
    switch (kind) {
    case PropertyTable::Kind::Variables: return variables;
    case PropertyTable::Kind::Fonts: return fonts;
    default: return properties;
    }
}

// Folds A to Z only and leaves other bytes alone, so UTF-8 text stays valid and the sort order
// does not depend on the locale.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Order cells may hold text or a number. Text is read after leading blanks as far as it forms a
// number, so " 12b" gives 12; text that starts with no number, or with one too large for 64 bits,
// gives 0.
std::int64_t wholeNumber(const Value& value) {
    if (const std::string* text = value.string()) {
        std::int64_t number = 0;
        const char* begin = text->data();
        while (begin < text->data() + text->size() && *begin == ' ') ++begin;
        std::from_chars(begin, text->data() + text->size(), number);
        return number;
    }
    return value.toInteger();
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Nullptr for a column the row lacks, which callers replace with a default. The lookup does not
// add the column, as operator[] would.
const Value* cell(const PropertyTable::Row& row, const std::string& column) {
    const auto found = row.find(column);
    return found == row.end() ? nullptr : &found->second;
}

std::string text(const PropertyTable::Row& row, const std::string& column) {
    const Value* value = cell(row, column);
    return value ? value->toString() : std::string();
}

// The fallback also covers a cell that holds something other than a ColorCell.
Color colorIn(const Value* value, Color fallback) {
    if (value)
        if (const auto held = value->objectAs<ColorCell>()) return held->color;
    return fallback;
}

Font systemFont() { return Font{"Sans Serif", 12, 0}; }

std::optional<Data> dataOf(const Value* value) {
    if (value && value->data()) return *value->data();
    return std::nullopt;
}

// Colour and font cells are compared by what they hold, because setColor and setFont put a new
// cell object in the row; equal colours in two objects count as the same value. Everything else
// falls to Value's own comparison.
bool sameValue(const Value& a, const Value& b) {
    const auto colorA = a.objectAs<ColorCell>();
    const auto colorB = b.objectAs<ColorCell>();
    if (colorA && colorB) return colorA->color == colorB->color;
    const auto fontA = a.objectAs<FontCell>();
    const auto fontB = b.objectAs<FontCell>();
    if (fontA && fontB) return fontA->font == fontB->font;
    return a == b;
}

}  // namespace

// Six significant digits with trailing zeros dropped: size 12 of "Sans Serif" gives "Sans Serif,
// 12 pt", and size 10.5 ends in "10.5 pt". std::to_chars ignores the locale, so the decimal sign
// is a point.
std::string fontDescription(const Font& font) {
    char size[32];
    const auto end = std::to_chars(size, size + sizeof size, font.size, std::chars_format::general, 6).ptr;
    return font.family + ", " + std::string(size, end) + " pt";
}

PropertyTable::PropertyTable(Kind kind, UndoManager& undo, std::function<void()> changed)
    : kind_(kind), undo_(undo), changed_(std::move(changed)) {}

// The undo actions capture a bare this, so they must leave the manager before the table is gone;
// one run later would call into a destroyed object.
PropertyTable::~PropertyTable() { undo_.removeAllActionsWithTarget(this); }

const std::vector<std::string>& PropertyTable::columns() const { return columnsOf(kind_); }

// Finds the row by pointer, not by content, so two rows with equal cells are still told apart.
std::optional<std::size_t> PropertyTable::indexOf(const RowPtr& row) const {
    const auto found = std::find(records_.begin(), records_.end(), row);
    if (found == records_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - records_.begin());
}

// Content of the wrong type for the kind leaves the table empty.
void PropertyTable::installDictionary(const Value& content) {
    records_.clear();
    useArrays_ = false;
    switch (kind_) {
    case Kind::Properties:
        if (const Dictionary* dictionary = content.dictionary()) {
            for (std::size_t i = 0; i < dictionary->size(); ++i) {
                auto row = std::make_shared<Row>();
                (*row)["key"] = dictionary->keyAt(i);
                const Value& value = dictionary->valueAt(i);
                // An array shows its first element and keeps the others under kTail: {"a", "b",
                // "c"} gives the value "a" and the tail {"b", "c"}. One such value sets useArrays_
                // for the whole table. An empty array shows as "".
                if (const Array* array = value.array()) {
                    useArrays_ = true;
                    (*row)["value"] = array->empty() ? Value("") : array->front();
                    if (array->size() > 1) (*row)[kTail] = Array(array->begin() + 1, array->end());
                } else {
                    (*row)["value"] = value;
                }
                records_.push_back(row);
            }
        }
        break;
    case Kind::Variables:
        if (const Array* entries = content.array()) {
            for (const Value& entry : *entries) {
                // Entries that are no array, or an empty one, are passed over; short ones are
                // filled with defaults. The default order number counts the rows loaded so far, so
                // a third row lacking one gets "3"; it has to be taken before push_back.
                const Array* fields = entry.array();
                if (!fields || fields->empty()) continue;
                auto row = std::make_shared<Row>();
                auto field = [&](std::size_t i, Value fallback) { return i < fields->size() ? (*fields)[i] : fallback; };
                (*row)["key"] = field(0, "");
                (*row)["variable"] = field(1, "#varName");
                (*row)["type"] = field(2, "Number");
                (*row)["value"] = field(3, "0");
                (*row)["order"] = field(4, nextOrderNumber());
                records_.push_back(row);
            }
        }
        break;
    case Kind::Colors:
        if (const Dictionary* dictionary = content.dictionary()) {
            for (std::size_t i = 0; i < dictionary->size(); ++i) {
                auto row = std::make_shared<Row>();
                (*row)["key"] = dictionary->keyAt(i);
                const Color color = AppController::unarchive(dataOf(&dictionary->valueAt(i)), Color::gray());
                (*row)["value"] = Value(std::make_shared<ColorCell>(color));
                records_.push_back(row);
            }
        }
        break;
    case Kind::Fonts:
        if (const Dictionary* dictionary = content.dictionary()) {
            for (std::size_t i = 0; i < dictionary->size(); ++i) {
                auto row = std::make_shared<Row>();
                (*row)["key"] = dictionary->keyAt(i);
                // The parts are font, colour and underline, in the order makeDictionary writes
                // them. When the value is no array, part gives nullptr for every index, so the row
                // still gets all three cells.
                const Array* parts = dictionary->valueAt(i).array();
                auto part = [&](std::size_t n) -> const Value* { return parts && n < parts->size() ? &(*parts)[n] : nullptr; };
                (*row)["value"] = Value(std::make_shared<FontCell>(AppController::unarchive(dataOf(part(0)), systemFont())));
                (*row)["color"] = Value(std::make_shared<ColorCell>(AppController::unarchive(dataOf(part(1)), Color::black())));
                (*row)["underline"] = part(2) ? *part(2) : Value(0);
                records_.push_back(row);
            }
        }
        break;
    }
    // Forgetting the sort column makes the click below take its first-click path, which sorts
    // ascending. With "key" still set from an earlier load, the click would flip the order and
    // merely reverse the unsorted rows.
    sortKey_.reset();
    sortOrder_ = -1;
    // Loading is not an edit: the renumbering the sort may bring is not
    // undoable, though it marks the item as changed.
    undo_.disableUndoRegistration();
    clickColumn(kind_ == Kind::Variables ? "order" : "key");
    undo_.enableUndoRegistration();
}

Value PropertyTable::makeDictionary() const {
    if (kind_ == Kind::Variables) {
        Array entries;
        // Entries are written in the order the rows stand in now, so sorting the table also
        // reorders the stored array. A missing cell is written as "" to keep the later fields at
        // their index.
        for (const RowPtr& row : records_) {
            Array fields;
            for (const std::string& column : columns()) fields.push_back(cell(*row, column) ? *cell(*row, column) : Value(""));
            entries.push_back(std::move(fields));
        }
        return entries;
    }
    Dictionary dictionary;
    for (const RowPtr& row : records_) {
        const std::string key = text(*row, "key");
        switch (kind_) {
        case Kind::Properties: {
            const Value value = cell(*row, "value") ? *cell(*row, "value") : Value("");
            // The edited value goes back in front of the tail: a row loaded from {"a", "b", "c"}
            // and changed to "x" is written as {"x", "b", "c"}. With useArrays_ set, a row without
            // a tail becomes an array of one.
            if (useArrays_) {
                Array array{value};
                if (const Value* tail = cell(*row, kTail))
                    if (const Array* rest = tail->array()) array.insert(array.end(), rest->begin(), rest->end());
                dictionary.set(key, std::move(array));
            } else {
                dictionary.set(key, value);
            }
            break;
        }
        case Kind::Colors:
            dictionary.set(key, AppController::archive(colorIn(cell(*row, "value"), Color::black())));
            break;
        case Kind::Fonts: {
            const auto font = cell(*row, "value") ? cell(*row, "value")->objectAs<FontCell>() : nullptr;
            dictionary.set(key, Array{AppController::archive(font ? font->font : systemFont()),
                                      AppController::archive(colorIn(cell(*row, "color"), Color::black())),
                                      cell(*row, "underline") ? *cell(*row, "underline") : Value(0)});
            break;
        }
        default: break;
        }
    }
    return dictionary;
}

std::string PropertyTable::displayText(std::size_t index, const std::string& column) const {
    if (index >= records_.size()) return {};
    const Row& row = *records_[index];
    const Value* value = cell(row, column);
    if (!value) return {};
    if (const auto font = value->objectAs<FontCell>()) return fontDescription(font->font);
    // Remaining objects, such as colours, have no text form here.
    if (value->isObject()) return {};
    return value->toString();
}

bool PropertyTable::canEditInPlace(std::size_t index, const std::string& column) const {
    if (index >= records_.size()) return false;
    const Row& row = *records_[index];
    switch (kind_) {
    case Kind::Variables:
        if (column == "variable") {
            // Tested against the name the cell holds now, and only for this column; the other
            // cells of such a row remain editable. All four names end in '$', which
            // validateVariableName refuses, so none can be typed into another row.
            static const char* const kProtected[] = {"#topMargin$", "#bottomMargin$", "#cellWidth$", "#cellHeight$"};
            const std::string variable = text(row, "variable");
            for (const char* name : kProtected)
                if (variable == name) return false;
        }
        return true;
    case Kind::Colors:
    case Kind::Fonts: return column == "key";
    // A key is locked only in the "other files" table of a plugin; in other property lists both
    // columns are editable.
    case Kind::Properties: return !(isPlugin_ && templateName_ == "other files" && column == "key");
    }
    return true;
}

// The first test that fails gives the reason: "total$" is told about the '$', not about the
// missing '#'. "#" alone and "#a1" pass, "#1a" does not. Whether the name is taken is left to
// validateChange.
std::optional<std::string> PropertyTable::validateVariableName(const std::string& name) {
    if (name.empty()) return "Variables names cannot be empty";
    if (name.back() == '$') return "Besides built-in read only variables, no other variable name can end in '$'";
    if (name.front() != '#') return "Variable names must begin with '#'";
    if (name.size() == 1) return std::nullopt;
    if (!isLetter(name[1])) return "First character after the '#' must be a letter";
    for (std::size_t i = 2; i < name.size(); ++i) {
        const char c = name[i];
        if (!isLetter(c) && !(c >= '0' && c <= '9'))
            return "Variable name cannot contain a '" + std::string(1, c) + "' character";
    }
    return std::nullopt;
}

std::optional<PropertyTable::Refusal> PropertyTable::validateChange(const RowPtr& row, const Value& value,
                                                                    const std::string& column) const {
    const Value* present = cell(*row, column);
    // An unchanged value comes back as the silent refusal, so it leaves no undo action and no text
    // to show.
    if (present && sameValue(*present, value)) return Refusal{};
    if (column == "key") {
        // The row itself needs no exception here, since keeping its own key was answered above.
        // The comparison is case-sensitive, although sorting ignores case: "Title" and "title" can
        // both exist.
        for (const RowPtr& other : records_)
            if (text(*other, "key") == value.toString())
                return Refusal{"All key names for properties must be different", "The previous setting will be restored"};
        return std::nullopt;
    }
    if (column == "variable" && kind_ == Kind::Variables) {
        const std::string name = value.toString();
        // A Group row may only have an empty name. This is settled before the checks below, which
        // refuse an empty name and would find several groups sharing one.
        if (text(*row, "type") == "Group") {
            if (name.empty()) return std::nullopt;
            return Refusal{"Editing properties of type 'Group' cannot have a variable name",
                           "The previous setting will be restored"};
        }
        if (const auto why = validateVariableName(name))
            return Refusal{"Invalid variable name was entered; the previous setting will be restored.", *why};
        for (const RowPtr& other : records_)
            if (other != row && text(*other, "variable") == name)
                return Refusal{"The variable name " + name + " is already used by another property",
                               "The previous variable name will be restored"};
    }
    return std::nullopt;
}

std::optional<PropertyTable::Refusal> PropertyTable::setObjectValue(std::size_t index, const std::string& column,
                                                                   Value value) {
    if (index >= records_.size()) return Refusal{};
    // Each tab, return or line feed becomes one blank, so a return and line feed pair leaves two.
    if (const std::string* typed = value.string()) {
        std::string blanked = *typed;
        std::replace_if(blanked.begin(), blanked.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        value = Value(std::move(blanked));
    }
    // The row is held by pointer because change may move it to another index.
    const RowPtr row = records_[index];
    // The file's number stays a number when retyped, and retyping it as it
    // was changes nothing.
    if (const std::string* typed = value.string(); typed && cell(*row, column))
        value = typedLike(*cell(*row, column), *typed);
    // Underline skips validateChange: what was typed is read as true or false and stored as 1 or
    // 0.
    if (kind_ == Kind::Fonts && column == "underline") {
        changeUnderline(row, value.toBool());
        return std::nullopt;
    }
    if (auto refusal = validateChange(row, value, column)) return refusal;
    change(row, value, column);
    return std::nullopt;
}

// Called last in each change, when the rows are in their final state, because changed_ may read
// them. Undo and redo run the same methods and so come through here too, as does the renumbering
// of a load.
void PropertyTable::didChange(const std::string& actionName) {
    // While loading, registration is off: the top group is not ours to name.
    if (undo_.isUndoRegistrationEnabled()) undo_.setActionName(actionName);
    if (changed_) changed_();
}

// Puts the row before the first one it should precede, so it lands behind rows with an equal cell:
// "d" added to ascending "a", "c", "e" goes to index 2. Without a sort column it is appended. Undo
// is deleteProperty, which in turn registers addProperty, and that pair gives redo as well.
std::size_t PropertyTable::addProperty(const RowPtr& row) {
    undo_.registerUndo(this, [this, row] { deleteProperty(row); });
    std::size_t at = records_.size();
    if (sortKey_) {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (precedes(*row, *records_[i], *sortKey_)) {
                at = i;
                break;
            }
        }
    }
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), row);
    didChange("Add Property");
    return at;
}

// A row no longer in the table is ignored before anything is registered, so no undo action without
// effect is left behind. The registered action shares the row and keeps its cells; undoing puts it
// back by sort position, not at its former index.
void PropertyTable::deleteProperty(const RowPtr& row) {
    const auto index = indexOf(row);
    if (!index) return;
    undo_.registerUndo(this, [this, row] { addProperty(row); });
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(*index));
    didChange("Delete Property");
}

// Makes the edit without checking it; validateChange comes before, in setObjectValue. Undo calls
// change again with the old value, which also moves the row back into sorted place. A cell that
// was missing comes back as "".
void PropertyTable::change(const RowPtr& row, const Value& value, const std::string& column) {
    const Value old = cell(*row, column) ? *cell(*row, column) : Value("");
    undo_.registerUndo(this, [this, row, old, column] { change(row, old, column); });
    (*row)[column] = value;
    sortRecord(row, column);
    didChange("Change Property");
}

// Unlike change, this does not move the row: renumber calls it while walking records_ by index,
// and a move would make that walk skip or repeat rows.
void PropertyTable::changeOrder(const RowPtr& row, const Value& value) {
    const Value old = cell(*row, "order") ? *cell(*row, "order") : Value("");
    undo_.registerUndo(this, [this, row, old] { changeOrder(row, old); });
    (*row)["order"] = value;
    didChange("Change Order Numbering");
}

// A missing cell counts as black, as it does in makeDictionary, and setting the colour it already
// has registers nothing. The row need not be sorted again, since clickColumn refuses the colour
// columns.
void PropertyTable::setColor(const RowPtr& row, const Color& color, const std::string& column) {
    const Color old = colorIn(cell(*row, column), Color::black());
    if (old == color) return;
    undo_.registerUndo(this, [this, row, old, column] { setColor(row, old, column); });
    (*row)[column] = Value(std::make_shared<ColorCell>(color));
    didChange("Change Color");
}

// Follows setColor, with the system font standing for a missing cell just as it does when the row
// is written.
void PropertyTable::setFont(const RowPtr& row, const Font& font) {
    const auto held = cell(*row, "value") ? cell(*row, "value")->objectAs<FontCell>() : nullptr;
    const Font old = held ? held->font : systemFont();
    if (old == font) return;
    undo_.registerUndo(this, [this, row, old] { setFont(row, old); });
    (*row)["value"] = Value(std::make_shared<FontCell>(font));
    didChange("Change Font");
}

// Any stored number other than 0 counts as underlined.
void PropertyTable::changeUnderline(const RowPtr& row, bool underline) {
    const bool old = cell(*row, "underline") && cell(*row, "underline")->toInteger() != 0;
    undo_.registerUndo(this, [this, row, old] { changeUnderline(row, old); });
    (*row)["underline"] = Value(underline ? 1 : 0);
    didChange("Change Underline");
}

// Takes the lowest free number: with "New Property 1" and "New Property 3" in the table the key is
// "New Property 2". The row is only built here; addProperty inserts it.
PropertyTable::RowPtr PropertyTable::newProperty() const {
    auto row = std::make_shared<Row>();
    std::string key;
    for (int n = 1;; ++n) {
        key = "New Property " + std::to_string(n);
        const bool used = std::any_of(records_.begin(), records_.end(),
                                      [&](const RowPtr& other) { return text(*other, "key") == key; });
        if (!used) break;
    }
    (*row)["key"] = key;
    switch (kind_) {
    case Kind::Properties: (*row)["value"] = ""; break;
    // The order is the row count plus one: in a table numbered 1 to 4 and sorted by it, the row
    // gets "5", so addProperty places it last when ascending and first when descending.
    case Kind::Variables:
        (*row)["variable"] = "#varName";
        (*row)["type"] = "Number";
        (*row)["value"] = "0";
        (*row)["order"] = nextOrderNumber();
        break;
    case Kind::Colors: (*row)["value"] = Value(std::make_shared<ColorCell>(Color::black())); break;
    case Kind::Fonts:
        (*row)["value"] = Value(std::make_shared<FontCell>(Font{"Lucida Grande", 12, 0}));
        (*row)["color"] = Value(std::make_shared<ColorCell>(Color::black()));
        (*row)["underline"] = Value(0);
        break;
    }
    return row;
}

// Deleting with no selection, or with one past the end, does nothing.
std::optional<std::size_t> PropertyTable::addDeleteRow(bool add, std::optional<std::size_t> selected) {
    if (add) return addProperty(newProperty());
    if (selected && *selected < records_.size()) deleteProperty(records_[*selected]);
    return std::nullopt;
}

// sortOrder_ below 0 means ascending. Order cells compare as numbers, so 9 comes before 10; other
// columns compare as lower-case text, where "10" comes before "9". Of two equal cells neither
// precedes the other, which std::stable_sort requires and by which addProperty and sortRecord
// place a row behind its equals.
bool PropertyTable::precedes(const Row& a, const Row& b, const std::string& column) const {
    if (column == "order") {
        const std::int64_t x = wholeNumber(cell(a, column) ? *cell(a, column) : Value(0));
        const std::int64_t y = wholeNumber(cell(b, column) ? *cell(b, column) : Value(0));
        return sortOrder_ < 0 ? x < y : x > y;
    }
    const std::string x = lower(text(a, column));
    const std::string y = lower(text(b, column));
    return sortOrder_ < 0 ? x < y : x > y;
}

// Moves the one altered row instead of sorting again, which is enough while the others are in
// order. The row must be in the table, as indexOf is used without a check.
void PropertyTable::sortRecord(const RowPtr& row, const std::string& column) {
    if (!sortKey_ || *sortKey_ != column) return;
    const std::size_t from = *indexOf(row);
    // target is counted with the row still in place. If "a" in "a", "c", "e" becomes "d", from is
    // 0 and target 2; erasing shifts "e" to index 1, so target drops to 1 and the result is "c",
    // "d", "e". A target of from + 1 means the row already stands right.
    std::size_t target = records_.size();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i] != row && precedes(*row, *records_[i], column)) {
            target = i;
            break;
        }
    }
    if (target == from + 1) return;
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(from));
    if (target > from) --target;
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(target), row);
}

// Rows with equal cells keep the order they had before.
void PropertyTable::sortBy(const std::string& column) {
    std::stable_sort(records_.begin(), records_.end(),
                     [&](const RowPtr& a, const RowPtr& b) { return precedes(*a, *b, column); });
}

// Numbers follow the positions: 1 to count when ascending, count down to 1 when descending, so
// flipping a numbered table changes nothing. Rows numbered 10, 20, 30 become 1, 2, 3. Rows that
// already match are left alone, and each other row gets its own action through changeOrder.
void PropertyTable::renumber() {
    const std::size_t count = records_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string expected = std::to_string(sortOrder_ < 0 ? i + 1 : count - i);
        if (text(*records_[i], "order") == expected) continue;
        const Value* was = cell(*records_[i], "order");
        changeOrder(records_[i], was ? typedLike(*was, expected) : Value(expected));
    }
}

bool PropertyTable::clickColumn(const std::string& column) {
    // Colour and font cells are objects without text to compare, so their columns are refused, as
    // is underline.
    if (kind_ == Kind::Colors && column == "value") return false;
    if (kind_ == Kind::Fonts && column != "key") return false;
    if (sortKey_ && *sortKey_ == column) {
        // Rows already sorted need only be turned round; this reverses rows with equal cells too.
        sortOrder_ = -sortOrder_;
        std::reverse(records_.begin(), records_.end());
    } else {
        // The direction has to be set before sortBy, because precedes reads it.
        sortOrder_ = -1;
        sortKey_ = column;
        sortBy(column);
    }
    // Comes after sorting or flipping, since the numbers are taken from the positions.
    if (column == "order") renumber();
    return true;
}

}  // namespace kl
