/*
 * Keeps two maps from type to column style, one for index windows and one for pickers, filled from
 * the user defaults at construction. Lookups add a default style for a type not yet present and
 * hand out the shared object itself, so a change made through one holder is seen by the others and
 * is written by the next save. Album styles are fetched from outside these maps.
 */
#include "index/IndexStyleLibrary.h"

#include "document/GEDCOMDocument.h"
#include "document/IndexStyle.h"
#include "app/AppController.h"
#include "document/RecordsIndices.h"
#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"

namespace kl {

IndexStyleLibrary::IndexStyleLibrary(UserDefaults& defaults)
    : defaults_(defaults),
      indexStyles_(read(defaults, kIndexColumnSettings)),
      panelStyles_(readPanelStyles(defaults)) {}

IndexStyleLibrary::Styles IndexStyleLibrary::readPanelStyles(const UserDefaults& defaults) {
    // Every picker list has its style stored; a table with only a few left
    // was damaged, and the shipped ones take its place.
    const auto stored = defaults.dictionaryForKey(kPanelColumnSettings);
    if (stored && stored->size() >= kPanelStylesKept) return read(*stored);
    // A missing table takes the same path as a short one, so both log this message.
    Logger::log("Restoring potentially corrupted preferences for panel columns");
    try {
        return read(AppController::readBundleDictionary("PanelIndex"));
    } catch (const std::exception&) {
        // Without the shipped list what is left is better than nothing.
        return stored ? read(*stored) : Styles{};
    }
}

IndexStyleLibrary::Styles IndexStyleLibrary::read(const UserDefaults& defaults, const char* key) {
    const auto stored = defaults.dictionaryForKey(key);
    return stored ? read(*stored) : Styles{};
}

IndexStyleLibrary::Styles IndexStyleLibrary::read(const Dictionary& stored) {
    Styles styles;
    // Entries that are not arrays are skipped, so such a type gets its default style on first
    // request.
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (const Array* columns = stored.valueAt(i).array())
            styles[stored.keyAt(i)] = IndexStyle::indexStyleWith(*columns, stored.keyAt(i));
    return styles;
}

std::shared_ptr<IndexStyle> IndexStyleLibrary::cached(Styles& styles, const std::string& type) {
    // Indexing inserts an empty pointer for an unknown type, which the next line fills. Saving
    // dereferences every entry, so none may stay null.
    auto& style = styles[type];
    if (!style) style = IndexStyle::defaultStyleForType(type);
    return style;
}

std::shared_ptr<IndexStyle> IndexStyleLibrary::indexStyleForType(const std::string& type, GEDCOMDocument* doc) {
    // Albums are answered before the cache is reached; caching them here would write one
    // document's style into the application's preferences.
    if (RecordsIndices::userType(type))
        return doc ? doc->albumStyle(type) : IndexStyle::defaultStyleForUserAlbum(type);
    return cached(indexStyles_, type);
}

std::shared_ptr<IndexStyle> IndexStyleLibrary::panelStyleForType(const std::string& type) {
    return cached(panelStyles_, type);
}

void IndexStyleLibrary::replaceIndexPreference(const std::optional<Array>& stored, const std::string& type) {
    // The map gets a new object; a window still holding the old style keeps that one until it asks
    // again.
    if (stored) indexStyles_[type] = IndexStyle::indexStyleWith(*stored, type);
    else indexStyles_.erase(type);
}

void IndexStyleLibrary::saveStyles() {
    auto write = [this](const Styles& styles, const char* key) {
        Dictionary out;
        // Defaults made on request are in the maps too, so they are stored along with the
        // customised styles.
        for (const auto& [type, style] : styles) out.set(type, Value(style->styleArray()));
        defaults_.setObject(Value(std::move(out)), key);
    };
    write(indexStyles_, kIndexColumnSettings);
    write(panelStyles_, kPanelColumnSettings);
}

}  // namespace kl
