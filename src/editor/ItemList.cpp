/*
 * Keeps the items of one list, gives new ones fitting names and starting texts, and writes them to
 * a package. createTemplate() checks and completes a name, makes it unique where needed, and only
 * then asks defaultTemplate() for a text, because that text can contain the name. The type code
 * and the plugin flag steer names, defaults and writing alike. writeToFile() saves ordinary items
 * one by one and then gathers the settings items into "Editing.plist" or "manifest.plist";
 * editingList() and setEditingList() convert between the editing items and their settings form.
 */
#include "editor/ItemList.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/AppController.h"
#include "editor/EditorResources.h"
#include "editor/ImagePort.h"
#include "foundation/AsciiText.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "model/wex.h"
#include "foundation/Numbers.h"

namespace kl {

namespace {

// NSString-style "%@" arguments, in order; "%%" is a percent sign.
std::string formatWithTexts(const std::string& pattern, std::initializer_list<std::string> args) {
    // The pattern "%@ 100%% %@" with the texts a and b gives "a 100% b". A "%@" beyond the last
    // argument disappears, and any other percent sign is copied as it is.
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '@') {
                if (next != args.end()) out += *next++;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string blanksToUnderscores(std::string name) {
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return name;
}

// The order number of an editing-variables row, a number or its text.
std::int64_t orderOf(const Value& row) {
    const Array* cells = row.array();
    // The order number is the fifth cell. A row that is no array or is too short counts as 0, as
    // does text that is no number, and so sorts ahead of positive numbers.
    if (!cells || cells->size() < 5) return 0;
    const Value& order = (*cells)[4];
    if (order.isString()) {
        return saturatingInteger(parseDouble(*order.string()).value_or(0));
    }
    return order.toInteger();
}

// A missing element and one of another kind both give nullopt, so the callers use their default
// for either.
std::optional<Data> dataAt(const Array& items, std::size_t i) {
    if (i >= items.size() || !items[i].data()) return std::nullopt;
    return *items[i].data();
}

// The font archive of an old entry, element 0, or the default after the
// fallback log lines.
Data convertedFont(const std::optional<Data>& data) {
    if (data) {
        if (auto font = AppController::readFontArchive(*data)) return AppController::archive(*font);
        AppController::unarchive(data, Font{});  // logs why the archive was not ours
        Logger::log("NSUnarchiver error too!");
    }
    return AppController::archive(Font{});
}

// Works like convertedFont(), but the caller chooses the default: black inside a font entry, gray
// in the colour table. Missing data gives the default without a log line.
Data convertedColor(const std::optional<Data>& data, const Color& useDefault) {
    if (data) {
        if (auto color = AppController::readColorArchive(*data)) return AppController::archive(*color);
        AppController::unarchive(data, useDefault);
        Logger::log("NSUnarchiver error too!");
    }
    return AppController::archive(useDefault);
}

}  // namespace

// Appends at the end, without sorting and without a check for duplicate names; createTemplate()
// does that check before it calls this.
ItemList::TemplatePtr ItemList::addTemplate(Value object, std::string name, std::int32_t type) {
    auto item = std::make_shared<Template>(std::move(name), std::move(object), isPlugin_);
    item->setType(type);
    templates_.push_back(item);
    return item;
}

// Record and tag items carry their kind as a suffix, so the tag "b" of a format is kept as "b
// Editing". In an extension TagEditingType means text files, whose names get no suffix.
std::string ItemList::fullName(const std::string& name) const {
    if (type_ == RecordEditingType) return name + " Record Editing";
    if (type_ == TagEditingType && !isPlugin_) return name + " Editing";
    return name;
}

// The counter goes before the suffix or extension, so that both survive: the tag "b" becomes "b_1
// Editing", and an extension's script "run.PY" becomes "run_1.py". The name passed in must not
// have its suffix yet.
std::string ItemList::candidateName(const std::string& name, int n) const {
    const std::string counter = std::to_string(n);
    if (type_ == RecordEditingType) return name + "_" + counter + " Record Editing";
    if (!isPlugin_ && type_ == TagEditingType) return name + "_" + counter + " Editing";
    if (type_ == DocumentationType || (isPlugin_ && (type_ == TagEditingType || type_ == SubroutinesType)))
        return deletingPathExtension(name) + "_" + counter + "." + asciiLower(pathExtension(name));
    return name + "_" + counter;
}

ItemList::TemplatePtr ItemList::createTemplate(const std::optional<Value>& object, const std::string& baseName,
                                               std::string* error) {
    // The name is checked as given, before anything is added to it. A refusal returns nullptr and
    // leaves the list unchanged.
    if (auto unsafe = Template::unsafeName(baseName)) {
        if (error) *error = *unsafe;
        return nullptr;
    }
    const bool documentation = type_ == DocumentationType;
    std::string name = baseName;
    // In an extension the extension rules below still apply to the fallback, so an empty script
    // name ends as "New.py" and an empty text file name as "New.txt".
    if (name.empty()) {
        name = documentation ? "New.html" : "New";
    } else if (documentation) {
        if (!hasExtensionAmong(name, {"html", "htm", "css"})) name += ".html";
    } else if (!isPlugin_ && type_ != WorkspaceScriptType) {
        // Names in a format become one word, "my sub" turning into "my_sub". Documentation files,
        // extension files and workspace scripts keep their blanks.
        name = blanksToUnderscores(name);
    }
    // An extension that is not listed is kept and the expected one added, so "run.sh" becomes
    // "run.sh.py".
    if (isPlugin_ && type_ == SubroutinesType && !hasExtensionAmong(name, {"py", "klscpt"})) name += ".py";
    if (isPlugin_ && type_ == TagEditingType && !hasExtensionAmong(name, {"txt", "tex"})) name += ".txt";

    std::string full = fullName(name);
    // Each try starts from name and not from the last candidate, so counters do not pile up: "b
    // Editing", "b_1 Editing", "b_2 Editing". Workspace scripts may share a name; templateAtPath()
    // tells them apart by path.
    if (type_ != WorkspaceScriptType)
        for (int n = 1; !uniqueName(full); ++n) full = candidateName(name, n);
    // A value that was passed in is used even when it is empty; the default is built only for
    // nullopt.
    Value content = object ? *object : defaultTemplate(full);
    return addTemplate(std::move(content), full);
}

Value ItemList::defaultTemplate(const std::string& fullName) const {
    if (type_ == SubroutinesType && !isPlugin_) return Value("sub " + fullName + "\n\nendSub");
    if (type_ == DocumentationType) return Value(EditorResources::readMacRoman("blank", "html").value_or(""));
    if ((type_ == SubroutinesType && isPlugin_) || type_ == WorkspaceScriptType) {
        const std::string ext = asciiLower(pathExtension(fullName));
        // The file extension selects the starting text. Any extension but these two, or a resource
        // that cannot be read, gives an empty script.
        const char* resource = ext == "py" ? "PythonTemplate" : ext == "klscpt" ? "InternalScript" : nullptr;
        if (!resource) return Value("");
        auto pattern = EditorResources::readMacRoman(resource, "txt");
        if (!pattern) return Value("");
        const std::string bare = deletingPathExtension(fullName);
        const std::string now = wex::formatEnglishDate(std::chrono::system_clock::now(), "d MMM yyyy HH:mm:ss");
        // The texts fill the pattern's "%@" marks strictly in order: name, time, name again. An
        // edited resource has to keep that order.
        return Value(formatWithTexts(*pattern, {bare, now, bare}));
    }
    return Value("");
}

std::string ItemList::promptForType(std::int32_t type, bool plugin) {
    switch (type) {
    case RecordEditingType: return "Enter tag for Record Editing template";
    case TagEditingType: return plugin ? "Enter text file name (.txt file)" : "Enter tag for Tag Editing template";
    case SubroutinesType: return plugin ? "Enter script name (.py or .klscpt file)" : "Enter one-word Subroutine name";
    case DocumentationType: return "Enter documentation file name (.html, .htm, or .css file)";
    case PropertyListType: return "Enter one-word Language name";
    default: return "Unknown new template option";
    }
}

bool ItemList::uniqueName(const std::string& name) const { return objectNamed(name) == nullptr; }

// Moves one item directly behind the last item that compares lower, which gives a sorted list only
// if the others are sorted already. An item that is not in the list is ignored.
void ItemList::sortTemplate(const TemplatePtr& item) {
    const auto present = std::find(templates_.begin(), templates_.end(), item);
    if (present == templates_.end()) return;
    const std::size_t from = static_cast<std::size_t>(present - templates_.begin());
    std::size_t target = 0;
    for (std::size_t i = templates_.size(); i-- > 0;) {
        if (templates_[i] != item && templates_[i]->compare(*item) < 0) {
            target = i + 1;
            break;
        }
    }
    if (target == from) return;
    templates_.erase(present);
    // target was counted with the item still in the list. In a, d, b, c with d moving from 1, the
    // scan stops at c and gives 4; once d is erased the right place is 3, for a, b, c, d.
    if (from < target) --target;
    templates_.insert(templates_.begin() + static_cast<std::ptrdiff_t>(target), item);
}

void ItemList::sortTemplates() {
    // A stable sort, so items that compare equal keep their present order.
    std::stable_sort(templates_.begin(), templates_.end(),
                     [](const TemplatePtr& a, const TemplatePtr& b) { return a->compare(*b) < 0; });
}

void ItemList::deleteTemplate(const TemplatePtr& item) {
    // Compares pointers and not names, so another item of the same name stays.
    const auto found = std::find(templates_.begin(), templates_.end(), item);
    if (found != templates_.end()) templates_.erase(found);
}

// With option set the case of letters counts; otherwise both sides go through asciiLower() first.
// Hits are appended to saveIn, which is not cleared here, and an empty text matches each item that
// holds a string.
bool ItemList::searchFor(const std::string& text, bool option, ItemList& saveIn) const {
    bool found = false;
    const std::string wanted = option ? text : asciiLower(text);
    for (const TemplatePtr& item : templates_) {
        if (!item->templateObject().isString()) continue;
        const std::string content = option ? item->text() : asciiLower(item->text());
        if (content.find(wanted) == std::string::npos) continue;
        saveIn.addTemplate(item);
        found = true;
    }
    return found;
}

ItemList::TemplatePtr ItemList::objectAtIndex(std::size_t index) const {
    return index < templates_.size() ? templates_[index] : nullptr;
}

// The first match wins, so a later item of the same name cannot be reached this way. uniqueName(),
// the editing settings and the manifest all rely on this lookup.
ItemList::TemplatePtr ItemList::objectNamed(const std::string& name) const {
    for (const TemplatePtr& item : templates_)
        if (item->name() == name) return item;
    return nullptr;
}

ItemList::TemplatePtr ItemList::templateAtPath(const std::string& path) const {
    for (const TemplatePtr& item : templates_)
        if (item->scriptPath() == path) return item;
    return nullptr;
}

// The pointer leads into the item itself, so it must not be kept after the item is gone.
const Value* ItemList::templateAtIndex(std::size_t index) const {
    return index < templates_.size() ? &templates_[index]->templateObject() : nullptr;
}

const Value* ItemList::templateNamed(const std::string& name) const {
    const TemplatePtr item = objectNamed(name);
    return item ? &item->templateObject() : nullptr;
}

std::string ItemList::nameAtIndex(std::size_t index) const {
    return index < templates_.size() ? templates_[index]->name() : std::string();
}

// An empty list counts as saved.
bool ItemList::allScriptsSaved() const {
    return std::all_of(templates_.begin(), templates_.end(), [](const TemplatePtr& item) { return item->scriptSaved(); });
}

Array ItemList::scriptWorkSpace() const {
    Array out;
    for (const TemplatePtr& item : templates_)
        out.push_back(Value(Dictionary{{"scriptPath", item->scriptPath()},
                                       {"location", static_cast<long long>(item->selectedRange().location)},
                                       {"length", static_cast<long long>(item->selectedRange().length)}}));
    return out;
}

// ---- writing

bool ItemList::writeToFile(const std::string& folder, const ImagePort* images, std::string* why) const {
    // Search results repeat items of other lists, which write them.
    if (type_ == SearchResultsType) return true;
    for (const TemplatePtr& item : templates_) {
        const std::int32_t type = item->type();
        // writeEditingList() puts these three into one file at the end, so they get none of their
        // own.
        if (type == EditingColorsType || type == EditingFontsType || type == EditingPropertiesType) continue;
        const std::string& name = item->name();
        // In an extension these three are combined by writeManifest() instead.
        if (type == PropertyListType && isPlugin_ &&
            (name == "main choices" || name == "main choices SD" || name == "manifest"))
            continue;
        // The first failure ends the writing. Files written before it stay in the folder, so after
        // false the folder must not be taken for a complete package.
        if (!item->writeToFile(folder, images, why)) return false;
    }
    if (type_ != PropertyListType) return true;
    return isPlugin_ ? writeManifest(folder, why) : writeEditingList(folder, why);
}

namespace {

// folder must end with a slash, since the file name is simply appended. A failure text starts with
// the quoted file name, followed by the reason.
bool writeList(const Value& list, const std::string& folder, const std::string& name, std::string* why) {
    std::string reason;
    if (PropertyList::writeFile(list, folder + name, &reason, false)) return true;
    if (why) *why = "\"" + name + "\": " + reason;
    return false;
}

}  // namespace

bool ItemList::writeEditingList(const std::string& folder, std::string* why) const {
    return writeList(Value(editingList()), folder, "Editing.plist", why);
}

// Changes no item. FormatDocument compares these listings to detect changes, so equal settings
// have to give equal results.
Dictionary ItemList::editingList() const {
    Dictionary editing;
    if (const TemplatePtr variables = objectNamed("Editing Properties"); variables && variables->templateObject().array()) {
        Array rows = *variables->templateObject().array();
        // Sorts a copy by number, even where the number is stored as text: "10" and 9 come out as
        // 9, "10". Rows with equal numbers keep their order in the table.
        std::stable_sort(rows.begin(), rows.end(), [](const Value& a, const Value& b) { return orderOf(a) < orderOf(b); });
        // An empty table is no table: the key is left out as for a
        // format that never had one.
        if (!rows.empty()) editing.set("Variables", Value(std::move(rows)));
    }
    // Only a missing item or a null value leaves the key out; an empty dictionary is still listed.
    for (const char* key : {"Colors", "Fonts"}) {
        const TemplatePtr item = objectNamed(std::string("Editing ") + key);
        if (item && !item->templateObject().isNull()) editing.set(key, item->templateObject());
    }
    return editing;
}

void ItemList::setEditingList(const Dictionary& editing) {
    // A key the list lacks gives what reading such a file gives.
    const std::pair<const char*, const char*> items[] = {
        {"Colors", "Editing Colors"}, {"Fonts", "Editing Fonts"}, {"Variables", "Editing Properties"}};
    for (const auto& [key, name] : items) {
        const TemplatePtr item = objectNamed(name);
        if (!item) continue;
        const Value* value = editing.get(key);
        // Missing variables become null, which editingList() leaves out again. Missing colours or
        // fonts become an empty dictionary, which it does list.
        item->setTemplateObject(value                               ? *value
                                : std::string_view(key) == "Variables" ? Value()
                                                                       : Value(Dictionary{}));
    }
}

// Starts from the "manifest" item so that its other keys survive, then sets "main" and "main SD"
// from their own items, which win over values the manifest already had. Without any of the three
// an empty dictionary is written.
bool ItemList::writeManifest(const std::string& folder, std::string* why) const {
    Dictionary manifest;
    if (const Value* main = templateNamed("manifest"); main && main->dictionary()) manifest = *main->dictionary();
    if (const Value* main = templateNamed("main choices")) manifest.set("main", *main);
    if (const Value* mainSD = templateNamed("main choices SD")) manifest.set("main SD", *mainSD);
    return writeList(Value(std::move(manifest)), folder, "manifest.plist", why);
}

// Builds a complete new dictionary for the fonts and for the colours before replacing the old
// value. Keys are kept, and an entry that cannot be read gets a default instead of being dropped.
void ItemList::updateArchivedDictionaries() {
    for (const TemplatePtr& item : templates_) {
        const Dictionary* entries = item->templateObject().dictionary();
        if (!entries) continue;
        if (item->type() == EditingFontsType) {
            Dictionary converted;
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const Array* old = entries->valueAt(i).array();
                const Array none;
                const Array& parts = old ? *old : none;
                // An entry is a font, a colour and perhaps a third value, which is taken over
                // unchanged. One that is no array becomes the default font in black.
                Array entry{Value(convertedFont(dataAt(parts, 0))),
                            Value(convertedColor(dataAt(parts, 1), Color::black()))};
                if (parts.size() > 2) entry.push_back(parts[2]);
                converted.set(entries->keyAt(i), Value(std::move(entry)));
            }
            // entries points into the value replaced here, so it must not be read after this.
            item->setTemplateObject(Value(std::move(converted)));
            Logger::log("updated fonts to keyed archive");
        } else if (item->type() == EditingColorsType) {
            Dictionary converted;
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const Value& old = entries->valueAt(i);
                // A value that holds no data counts as a missing archive and turns gray.
                const std::optional<Data> data = old.data() ? std::optional<Data>(*old.data()) : std::nullopt;
                converted.set(entries->keyAt(i), Value(convertedColor(data, Color::gray())));
            }
            item->setTemplateObject(Value(std::move(converted)));
            Logger::log("updated colors to keyed archiving");
        }
    }
}

}  // namespace kl
