#include <string_view>

#include "app/AppController.h"
#include "app/EditingPrefs.h"
#include "foundation/ListChanges.h"
#include "foundation/PropertyList.h"

namespace kl {

Dictionary EditingPrefs::dictionary() const {
    Dictionary fonts;
    for (const auto& [name, font] : fonts_) {
        auto color = fontColors_.find(name);
        auto underline = fontUnderlines_.find(name);
        fonts.set(name, Value(Array{Value(AppController::archive(font)),
                                    Value(AppController::archive(color != fontColors_.end() ? color->second
                                                                                            : Color::black())),
                                    Value(underline != fontUnderlines_.end() ? underline->second : 0)}));
    }
    Dictionary colors;
    for (const auto& [name, color] : colors_) colors.set(name, Value(AppController::archive(color)));

    // The margin and default-size groups are written without a header: their
    // entries find their groups again by variable name when read.
    Array variables;
    for (std::size_t g = 0; g < formatVariables_.size(); ++g) {
        const VariablesList& group = *formatVariables_[g];
        if (g >= 2)
            variables.push_back(Value(Array{Value(group.listName()), Value(""), Value("Group"), Value(""),
                                            Value(static_cast<long long>(variables.size() + 1))}));
        group.getVariables(variables);
    }
    return Dictionary{{"Variables", Value(std::move(variables))},
                      {"Fonts", Value(std::move(fonts))},
                      {"Colors", Value(std::move(colors))}};
}

bool EditingPrefs::readFormat(const std::filesystem::path& formatFolder, std::string* error) {
    auto plist = PropertyList::readDictionaryFile(formatFolder / fileName, error);
    if (!plist) return false;
    auto folder = formatFolder;
    if (!folder.has_filename()) folder = folder.parent_path();
    readSettings(*plist, folder.stem().string());
    return true;
}

namespace {

// No variable name starts with a line break.
constexpr std::string_view groupKeyPrefix = "\nGroup\n";

// A variable row is [label, name, type, value, order]; a group row has the
// type "Group", no name and its title as its label.
std::optional<std::string> variableRowKey(const Value& element) {
    const Array* row = element.array();
    if (!row || row->size() < 3) return std::nullopt;
    const std::string* type = (*row)[2].string();
    if (type && *type == "Group") return std::string(groupKeyPrefix) + (*row)[0].toString();
    const std::string* name = (*row)[1].string();
    if (!name || name->empty()) return std::nullopt;
    return *name;
}

}  // namespace

Dictionary EditingPrefs::mergedList(const Dictionary& base, const Dictionary& mine, const Dictionary& now) {
    Value merged = list_changes::merged(Value(base), Value(mine), Value(now), variableRowKey);
    Dictionary* entries = merged.dictionary();
    return entries ? std::move(*entries) : mine;
}

bool EditingPrefs::holdsSettings(const Dictionary& list) {
    // An empty list is what a writer cut short leaves as readily as an
    // emptied file, and a group row sets nothing: neither counts.
    const Value* variables = list.get("Variables");
    if (const Array* rows = variables ? variables->array() : nullptr)
        for (const Value& row : *rows)
            if (auto key = variableRowKey(row); key && !key->starts_with(groupKeyPrefix)) return true;
    for (const char* named : {"Colors", "Fonts"}) {
        const Value* entries = list.get(named);
        if (const Dictionary* settings = entries ? entries->dictionary() : nullptr; settings && !settings->empty())
            return true;
    }
    return false;
}

bool EditingPrefs::bothChangedOneSetting(const Dictionary& base, const Dictionary& mine, const Dictionary& now) {
    return list_changes::clash(Value(base), Value(mine), Value(now), variableRowKey);
}

bool EditingPrefs::writeFormat(const std::filesystem::path& formatFolder, std::string* error) {
    Dictionary mine = dictionary();
    if (!list_changes::writeOver(formatFolder / fileName, asRead_, mine, variableRowKey, error, holdsSettings))
        return false;
    asRead_ = std::move(mine);
    changed_ = false;
    return true;
}

}  // namespace kl
