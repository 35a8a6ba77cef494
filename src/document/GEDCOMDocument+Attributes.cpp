// The two property lists of a package. Values read from a file are taken
// only when they have the type they are written with; anything else keeps
// its default, and nothing read is ever turned into an object beyond plain
// values.
#include <algorithm>
#include <cstdlib>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/IndexStyle.h"
#include "document/RecordsList.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// Converts a document's state to and from two dictionaries: the attributes, which hold version,
// multimedia folders, thumbnail choice, column styles and print settings, and the settings, which
// hold the selected album and the portrait columns. Each writer has a matching reader that uses
// the same keys, so a key changed on one side must change on the other. The model adds and reads
// its own entries in the attributes dictionary between the document's own steps. An import has no
// dictionaries to read, so the same fields are set to starting values instead.
constexpr const char* kClass = "Class";
constexpr const char* kVersion = "Version";
constexpr const char* kGEDCOMFileName = "GEDCOM File Name";
constexpr const char* kRoots = "Multimedia Root Folders";
constexpr const char* kSaveThumbnails = "Save Thumbnails";
constexpr const char* kAlbumListings = "Record Album Listings";
constexpr const char* kColumnSettings = "Index Column Settings";
constexpr const char* kSelectedAlbum = "WEXSelectedAlbum";
// Record type -> {"Shown": boolean, "Width": integer, only once resized}.
constexpr const char* kPortraitColumns = "Portrait Columns";

// Pairs a key with a pointer to a member, so one loop can archive the three print dictionaries of
// whichever document it runs on.
struct PrintSlot {
    const char* key;
    Dictionary GEDCOMDocument::*field;
};

// Our print settings travel as an XML property list inside the data entry.
std::optional<Data> archive(const Dictionary& info) {
    // If the dictionary cannot be written as XML, the result is empty and the caller leaves the
    // key out; the next read then finds no entry and uses the defaults.
    auto xml = PropertyList::writeXML(Value(info));
    if (!xml) return std::nullopt;
    return Data(xml->begin(), xml->end());
}

// Print settings another program archived (a keyed archive of its own
// objects) are not ours to rebuild: fresh settings serve instead.
std::optional<Dictionary> unarchive(const Value* entry) {
    if (!entry || !entry->data()) return std::nullopt;
    std::string error;
    auto value = PropertyList::read(*entry->data(), &error);
    // The "$archiver" key marks a keyed archive. Such an entry, or one that is no dictionary,
    // gives no result, and a message is logged only if the reader reported an error.
    if (!value || !value->dictionary() || value->dictionary()->contains("$archiver")) {
        if (!error.empty()) Logger::log("Print settings could not be read: '{}'", error);
        return std::nullopt;
    }
    return *value->dictionary();
}

// Elements that are not strings are dropped and the rest keep their order: {"a", 5, "b"} gives
// {"a", "b"}.
std::vector<std::string> stringsOf(const Array& array) {
    std::vector<std::string> strings;
    for (const Value& v : array)
        if (const std::string* s = v.string()) strings.push_back(*s);
    return strings;
}

}  // namespace

Dictionary GEDCOMDocument::dictionaryOfAttributes(const std::optional<std::string>& gedcomFileName) const {
    Dictionary attributes;
    attributes.set(kClass, kClassName);
    attributes.set(kVersion, version_);
    if (gedcomFileName) attributes.set(kGEDCOMFileName, *gedcomFileName);
    if (!multimediaRoot_.empty()) {
        Array roots;
        for (const auto& root : multimediaRoot_) roots.emplace_back(root);
        attributes.set(kRoots, std::move(roots));
    }
    attributes.set(kSaveThumbnails, saveThumbnailsInFile_);
    // This must come before the column settings: the dictionary began empty, so the album listings
    // they look up can only have been added by this call.
    gedcomModel_->addAttributesToDictionary(attributes);
    addColumnSettings(attributes);
    addPrintSettings(attributes);
    return attributes;
}

// Writes styles only for record types that appear in the album listings; a style held for any
// other type is left out. Two albums of one type share a key, so the style is stored once.
void GEDCOMDocument::addColumnSettings(Dictionary& attributes) const {
    const Value* listings = attributes.get(kAlbumListings);
    if (!listings || !listings->array()) return;
    Dictionary columns;
    for (const Value& album : *listings->array()) {
        const Dictionary* a = album.dictionary();
        const Value* type = a ? a->get(RecordsList::kRecordType) : nullptr;
        if (!type || !type->string()) continue;
        auto style = albumColumns_.find(*type->string());
        if (style != albumColumns_.end() && style->second) columns.set(*type->string(), style->second->styleArray());
    }
    if (!columns.empty()) attributes.set(kColumnSettings, std::move(columns));
}

void GEDCOMDocument::addPrintSettings(Dictionary& attributes) const {
    // These three keys are spelled out again in readPrintInfo and must stay identical there.
    static const PrintSlot slots[] = {{"Index PrintInfo", &GEDCOMDocument::printInfo_},
                                      {"Browser PrintInfo", &GEDCOMDocument::browserInfo_},
                                      {"Chart PrintInfo", &GEDCOMDocument::chartInfo_}};
    for (const auto& slot : slots)
        if (auto data = archive(this->*slot.field)) attributes.set(slot.key, std::move(*data));
}

Dictionary GEDCOMDocument::dictionaryOfSettings(const std::optional<std::string>& selectedType) const {
    std::string selected = selectedType ? *selectedType : ui().currentType();
    // "_RPT" is never stored as the selection; "INDI" takes its place.
    if (selected == "_RPT") selected = "INDI";
    Dictionary settings{{kSelectedAlbum, selected}};
    // With no choices the key is left out, and the reader, which clears its map first, ends up
    // with an empty map again.
    if (!portraitChoices_.empty()) {
        Dictionary choices;
        for (const auto& [type, choice] : portraitChoices_) {
            Dictionary one{{"Shown", choice.shown}};
            // Zero and negative widths mean the column was not resized, so only "Shown" is written
            // and the reader puts back -1.
            if (choice.width > 0) one.set("Width", choice.width);
            choices.set(type, std::move(one));
        }
        settings.set(kPortraitColumns, std::move(choices));
    }
    return settings;
}

void GEDCOMDocument::readPackageAttributes(const Dictionary& attributes) {
    const Value* v = attributes.get(kVersion);
    // A missing version, or one that is not a number, becomes 0, which differs from the 1 given to
    // an import.
    version_ = v && (v->isInteger() || v->isReal()) ? static_cast<int32_t>(v->toInteger()) : 0;
    const Value* roots = attributes.get(kRoots);
    // A missing or mistyped list still calls the setter with an empty list, so folders from an
    // earlier state do not linger.
    setMultimediaRoot(roots && roots->array() ? stringsOf(*roots->array()) : std::vector<std::string>{});
    const Value* thumbs = attributes.get(kSaveThumbnails);
    saveThumbnailsInFile_ = thumbs && thumbs->isNumber() && thumbs->toBool();
    gedcomModel_->readAttributes(attributes);
    readAttributesColumns(attributes);
    readPrintInfo(&attributes);
}

void GEDCOMDocument::readAttributesColumns(const Dictionary& attributes) {
    const Value* columns = attributes.get(kColumnSettings);
    if (!columns || !columns->dictionary()) return;
    const Dictionary& styles = *columns->dictionary();
    // The record type is both the map key and an argument for building the style; entries that are
    // not arrays are skipped.
    for (size_t i = 0; i < styles.size(); ++i)
        if (const Array* stored = styles.valueAt(i).array())
            albumColumns_[styles.keyAt(i)] = IndexStyle::indexStyleWith(*stored, styles.keyAt(i));
}

void GEDCOMDocument::readPackageSettings(const Dictionary& settings) {
    const Value* selected = settings.get(kSelectedAlbum);
    if (selected && selected->string()) firstSelectedAlbum_ = *selected->string();
    // Clearing comes before the early return, so settings without portrait columns also remove
    // earlier choices.
    portraitChoices_.clear();
    const Value* portraits = settings.get(kPortraitColumns);
    if (!portraits || !portraits->dictionary()) return;
    const Dictionary& choices = *portraits->dictionary();
    for (size_t i = 0; i < choices.size(); ++i) {
        const Dictionary* one = choices.valueAt(i).dictionary();
        const Value* shown = one ? one->get("Shown") : nullptr;
        // "Shown" is required: without a numeric value the whole entry is dropped, even if it has
        // a width.
        if (!shown || !shown->isNumber()) continue;
        PortraitChoice choice{shown->toBool(), -1};
        if (const Value* width = one->get("Width"); width && (width->isInteger() || width->isReal()))
            choice.width = static_cast<int32_t>(std::clamp<long long>(width->toInteger(), -1, 10000));
        portraitChoices_[choices.keyAt(i)] = choice;
    }
}

// Each of the three falls back to the defaults on its own, so one unreadable entry does not affect
// the others. A null dictionary gives defaults for all three.
void GEDCOMDocument::readPrintInfo(const Dictionary* attributes) {
    const Value* none = nullptr;
    printInfo_ = unarchive(attributes ? attributes->get("Index PrintInfo") : none).value_or(defaultPrintInfo());
    browserInfo_ = unarchive(attributes ? attributes->get("Browser PrintInfo") : none).value_or(defaultPrintInfo());
    chartInfo_ = unarchive(attributes ? attributes->get("Chart PrintInfo") : none).value_or(defaultPrintInfo());
}

// Gives the file's folder with a closing slash, and with "~" for the home folder. With HOME set to
// /home/u/, the file /home/u/tree/a.ged gives "~/tree/", a file directly in /home/u gives "~/",
// and /home/u2/a.ged stays "/home/u2/" because the prefix compared includes the slash.
std::string GEDCOMDocument::rootFolderFor(const fs::path& file) {
    std::error_code error;
    fs::path folder = fs::absolute(file, error).parent_path().lexically_normal();
    std::string text = folder.string();
    if (const char* home = std::getenv("HOME"); home && *home) {
        // Normalizing keeps a trailing slash, which would defeat both comparisons below, so it is
        // stripped; a lone "/" is kept.
        std::string h = fs::path(home).lexically_normal().string();
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        if (text == h)
            text = "~";
        else if (text.starts_with(h + "/"))
            text = "~" + text.substr(h.size());
    }
    if (text.empty() || text.back() != '/') text.push_back('/');
    return text;
}

// Gives the document its starting attributes. The imported file's folder becomes the only
// multimedia root, or there is none without a file, and the null passed at the end selects default
// print settings.
void GEDCOMDocument::setImportedAttributes(const std::optional<fs::path>& importedFile) {
    version_ = 1;
    multimediaRoot_.clear();
    if (importedFile) multimediaRoot_.push_back(rootFolderFor(*importedFile));
    saveThumbnailsInFile_ = false;
    gedcomModel_->makeAttributes();
    firstSelectedAlbum_.reset();
    portraitChoices_.clear();
    readPrintInfo(nullptr);
}

}  // namespace kl
