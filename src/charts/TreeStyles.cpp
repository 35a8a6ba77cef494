/*
 * Keeps named chart styles as entries of one dictionary in the user defaults, each with two column
 * arrays and a settings dictionary. Saving gathers these from the style library and the defaults;
 * applying goes through preset, which checks the entry's shape, and then writes the parts back to
 * the same two places. The list is not cached: each edit reads the whole dictionary, changes a
 * copy and stores it again. The keys from chartKeys decide which defaults a style may hold and
 * which it may set.
 */
#include "charts/TreeStyles.h"

#include <algorithm>
#include <exception>

#include "app/AppController.h"
#include "document/IndexStyle.h"
#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"
#include "index/IndexStyleLibrary.h"

namespace kl {

namespace {

constexpr const char* kAncest = "Ancest";
constexpr const char* kDescend = "Descend";
constexpr const char* kSettings = "Settings";

// The chart keys, in the order the defaults register them.
std::vector<std::string> chartKeys() {
    // Filling a scratch dictionary yields the key list, so a setting added to
    // defaultTreePreferences becomes part of styles without a second list to maintain.
    Dictionary registered;
    AppController::defaultTreePreferences(registered);
    return registered.keys();
}

// apply dereferences all three parts without testing them, so preset must turn away any stored
// entry that fails here.
bool readable(const Dictionary& preset) {
    const Value* ancest = preset.get(kAncest);
    const Value* descend = preset.get(kDescend);
    const Value* settings = preset.get(kSettings);
    return ancest && ancest->array() && descend && descend->array() && settings && settings->dictionary();
}

}  // namespace

Dictionary TreeStyles::stored() const { return defaults_.dictionaryForKey(kTreeStylesKey).value_or(Dictionary{}); }

std::vector<std::string> TreeStyles::names() const {
    std::vector<std::string> out{kDefaultStyle};
    for (const std::string& name : removableNames()) out.push_back(name);
    return out;
}

std::vector<std::string> TreeStyles::removableNames() const {
    std::vector<std::string> out;
    const Dictionary all = stored();
    // An entry stored under the built-in name is passed over, which keeps names() from listing it
    // twice.
    for (const std::string& name : all.keys())
        if (name != kDefaultStyle) out.push_back(name);
    return out;
}

std::string TreeStyles::trimmedName(const std::string& name) {
    const char* blanks = " \t\r\n";
    const auto first = name.find_first_not_of(blanks);
    // A name of blanks alone ends here, since substr would throw when given npos as its start.
    if (first == std::string::npos) return {};
    // For " My Style " the first kept index is 1 and the last is 8, giving a length of 8.
    return name.substr(first, name.find_last_not_of(blanks) - first + 1);
}

TreeStyles::SaveCheck TreeStyles::checkName(const std::string& name) const {
    const std::string trimmed = trimmedName(name);
    // The comparison is exact and follows trimming, so "Default Style" with spaces around it is
    // refused, while a different capitalisation is accepted.
    if (trimmed.empty() || trimmed == kDefaultStyle) return SaveCheck::InvalidName;
    return stored().contains(trimmed) ? SaveCheck::Exists : SaveCheck::Fine;
}

Dictionary TreeStyles::currentSettings() const {
    Dictionary settings;
    for (const std::string& key : chartKeys()) {
        Value value = defaults_.objectForKey(key);
        // A key without a value is left out of the style, so applying that style later leaves the
        // key alone.
        if (!value.isNull()) settings.set(key, std::move(value));
    }
    return settings;
}

bool TreeStyles::save(const std::string& name) {
    const std::string trimmed = trimmedName(name);
    // Only an invalid name is refused. Exists passes and the old style is replaced, so a caller
    // that wants to ask first must use checkName itself.
    if (checkName(trimmed) == SaveCheck::InvalidName) return false;
    Dictionary preset{{kAncest, Value(styles_.indexStyleForType(kAncest, nullptr)->styleArray())},
                      {kDescend, Value(styles_.indexStyleForType(kDescend, nullptr)->styleArray())},
                      {kSettings, Value(currentSettings())}};
    Dictionary all = stored();
    all.set(trimmed, Value(std::move(preset)));
    defaults_.setObject(Value(std::move(all)), kTreeStylesKey);
    defaults_.synchronize();
    return true;
}

void TreeStyles::remove(const std::vector<std::string>& names) {
    Dictionary all = stored();
    // Names are matched as given, without trimming, so pass them as removableNames returns them.
    for (const std::string& name : names) all.remove(name);
    defaults_.setObject(Value(std::move(all)), kTreeStylesKey);
    defaults_.synchronize();
}

Dictionary TreeStyles::defaultPreset() const {
    Dictionary shipped;
    try {
        shipped = AppController::readBundleDictionary("Index");
    } catch (const std::exception&) {
        // Without the shipped list the outlines take their default columns.
    }
    // The fallback is chosen per outline: if the shipped list has an array for one type only, the
    // other still gets its default columns.
    auto columns = [&shipped](const char* type) {
        const Value* stored = shipped.get(type);
        return stored && stored->array() ? *stored->array() : IndexStyle::defaultStyleForType(type)->styleArray();
    };
    Dictionary settings;
    AppController::defaultTreePreferences(settings);
    return Dictionary{{kAncest, Value(columns(kAncest))},
                      {kDescend, Value(columns(kDescend))},
                      {kSettings, Value(std::move(settings))}};
}

std::optional<Dictionary> TreeStyles::preset(const std::string& name) const {
    // The built-in name is answered before the stored list is looked at, so a stored entry cannot
    // take its place.
    if (name == kDefaultStyle) return defaultPreset();
    const Dictionary all = stored();
    const Value* found = all.get(name);
    // An unknown name is an ordinary miss and is not logged, unlike an entry of the wrong shape
    // below.
    if (!found) return std::nullopt;
    if (!found->dictionary() || !readable(*found->dictionary())) {
        Logger::log("Failed to read selected tree style");
        return std::nullopt;
    }
    return *found->dictionary();
}

bool TreeStyles::apply(const std::string& name) {
    // The style is read and checked in full before the first write, which is why a failure leaves
    // columns and settings untouched.
    const auto chosen = preset(name);
    if (!chosen) return false;
    styles_.replaceIndexPreference(*chosen->get(kAncest)->array(), kAncest);
    styles_.replaceIndexPreference(*chosen->get(kDescend)->array(), kDescend);
    // Only chart keys are taken: a stored style cannot set anything else.
    const Dictionary& settings = *chosen->get(kSettings)->dictionary();
    const auto keys = chartKeys();
    // The loop runs over the style's own keys, so a chart key that the style lacks keeps its
    // present value.
    for (std::size_t i = 0; i < settings.size(); ++i)
        if (std::find(keys.begin(), keys.end(), settings.keyAt(i)) != keys.end())
            defaults_.setObject(settings.valueAt(i), settings.keyAt(i));
    return true;
}

}  // namespace kl
