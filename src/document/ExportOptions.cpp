/*
 * Holds one process-wide set of export settings and turns it, or a set of menu items, into the
 * character set, line ending and flag bits an export carries. A style number is first expanded
 * into what it keeps and embeds; flagsOf then folds that, the style and the UUID choice into bits.
 * setupExportPreferences fills the settings from the user defaults, and the setters that take a
 * UserDefaults write to both places. An ExportChoice holds copies, so later changes to the
 * settings do not reach it.
 */
#include "document/ExportOptions.h"

#include <algorithm>
#include <cmath>

#include "document/GEDCOMModel.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"

namespace kl {

namespace {

// What a style keeps and embeds.
struct StyleKeeps {
    bool keepLogs = false, keepPlaces = false, keepBooks = false;
    bool embedSettings = false, embedThumbnails = false;
    // 0 embeds no multimedia; 1 and 2 select one of two flags in flagsOf, so both are never set
    // together.
    int embedMM = 0;
};

StyleKeeps keepsOfStyle(int style) {
    StyleKeeps s;
    switch (style) {
    case 1: s.embedMM = 1; break;
    case 2: s.embedMM = 2; break;
    case 3: s.keepLogs = s.keepPlaces = s.keepBooks = true; break;
    case 4:
        s.keepLogs = s.keepPlaces = s.keepBooks = true;
        s.embedSettings = s.embedThumbnails = true;
        break;
    case 5:
        s.keepLogs = s.keepPlaces = s.keepBooks = true;
        s.embedSettings = true;
        break;
    // Styles 0, negative or above 5 keep and embed nothing.
    default: break;
    }
    return s;
}

// The omit bits are set for what is not kept, the embed bits for what is. Style 2 without UUIDs
// gives kEmbedMultimedia55 with all four omit bits; style 4 gives only kEmbedSettings and
// kThumbnails, whatever keepUUIDs says.
std::uint32_t flagsOf(const StyleKeeps& keeps, int style, bool keepUUIDs) {
    using enum GEDCOMModel::ExportFlag;
    std::uint32_t flags = 0;
    if (!keeps.keepLogs) flags |= kOmitLogs;
    if (keeps.embedMM == 1) flags |= kEmbedMultimedia;
    if (keeps.embedMM == 2) flags |= kEmbedMultimedia55;
    if (!keeps.keepPlaces) flags |= kOmitPlaces;
    if (!keeps.keepBooks) flags |= kOmitBooks;
    if (keeps.embedSettings) flags |= kEmbedSettings;
    if (keeps.embedThumbnails) flags |= kThumbnails;
    // The standard styles are read by other programs, which make a fact of
    // every line they do not know.
    if ((style < 3 || style > 5) && !keepUUIDs) flags |= kOmitUUIDs;
    return flags;
}

int encodingOfSet(const std::optional<std::string>& name) {
    if (!name) return 0;
    if (*name == "UTF-8") return 4;
    // Both names mean the same encoding: the menu stores "UNICODE", but a stored "UTF-16" is
    // accepted too.
    if (*name == "UTF-16" || *name == "UNICODE") return 10;
    if (*name == "Windows") return 12;
    if (*name == "ANSEL") return GEDCOMModel::kANSELEncoding;
    return 30;
}

struct Settings {
    std::optional<std::string> characterSet;
    std::string lineEnding = "\n";
    int style = 0;
    // Derived only when a style is set.
    StyleKeeps keeps;
    bool keepUUIDs = false;
};

Settings& settings() {
    static Settings shared;
    return shared;
}

// The position is the menu item's index, and exportEncodingIndex repeats these numbers by hand, so
// a change of order must be made in both.
constexpr const char* kCharacterSets[] = {"ASCII", "ANSEL", "UTF-8", "UNICODE", "Windows"};
constexpr const char* kLineEndings[] = {"\r", "\n", "\r\n"};

std::string lineEndingOfItem(int index) {
    return index >= 0 && index <= 2 ? kLineEndings[index] : ExportOptions::defaultLineEnding();
}

}  // namespace

void ExportOptions::setupExportPreferences(const UserDefaults& defaults) {
    Settings& s = settings();
    // A missing character set stays nullopt, which encodes as 0, whereas a missing line ending
    // becomes LF.
    s.characterSet = defaults.stringForKey(kCharacterSetKey);
    s.lineEnding = defaults.stringForKey(kLineEndingKey).value_or(defaultLineEnding());
    const std::int64_t length = defaults.integerForKey(kMaximumLineKey);
    // A length of zero or less leaves the line writer's own length alone; a stored 10 is raised to
    // 40.
    if (length > 0) GEDCOMStructure::setMaximumGEDCOMLineLength(static_cast<int>(std::max<std::int64_t>(length, kShortestLine)));
    s.style = static_cast<int>(defaults.integerForKey(kStyleKey));
    s.keepUUIDs = defaults.boolForKey(kKeepUUIDsKey);
}

int ExportChoice::encoding() const { return encodingOfSet(characterSet); }

std::uint32_t ExportChoice::exportFlags() const {
    // Only the settings bit is cleared for an album, so style 4 still embeds thumbnails. The cast
    // makes the complement a 32-bit unsigned mask.
    return records.namesAlbum() ? styleFlags & ~std::uint32_t(GEDCOMModel::kEmbedSettings) : styleFlags;
}

ExportChoice ExportOptions::currentChoice() {
    ExportChoice choice;
    choice.characterSet = settings().characterSet;
    choice.lineEnding = settings().lineEnding;
    choice.styleFlags = exportFlags();
    return choice;
}

ExportChoice ExportOptions::choiceFor(int encodingIndex, int lineEndingIndex, int style, bool keepUUIDs,
                                      int maximumLineLength) {
    ExportChoice choice;
    // Items out of range fall back to ASCII here and to LF on the next line. The line length is
    // passed on as given, without the clamping of setMaximumLineLength.
    choice.characterSet = characterSetForIndex(encodingIndex);
    choice.lineEnding = lineEndingOfItem(lineEndingIndex);
    choice.styleFlags = flagsOf(keepsOfStyle(style), style, keepUUIDs);
    choice.maximumLineLength = maximumLineLength;
    return choice;
}

std::string ExportOptions::currentLineEnding() { return settings().lineEnding; }

void ExportOptions::setCurrentLineEndingByIndex(int index, UserDefaults& defaults) {
    settings().lineEnding = lineEndingOfItem(index);
    defaults.setObject(Value(settings().lineEnding), kLineEndingKey);
}

int ExportOptions::lineEndingIndex() {
    const std::string& ending = settings().lineEnding;
    for (int i = 0; i < 3; ++i)
        if (ending == kLineEndings[i]) return i;
    // An ending that matches no menu item is shown as LF, while the setting itself keeps its text.
    return 1;
}

std::optional<std::string> ExportOptions::exportCharacterSet() { return settings().characterSet; }
// Changes the setting in memory only; the next setupExportPreferences replaces it with the stored
// name.
void ExportOptions::setExportCharacterSet(std::optional<std::string> name) { settings().characterSet = std::move(name); }

int ExportOptions::exportEncoding() { return encodingOfSet(settings().characterSet); }

int ExportOptions::exportEncodingIndex() {
    const std::string name = settings().characterSet.value_or("");
    if (name == "UTF-8") return 2;
    if (name == "UTF-16" || name == "UNICODE") return 3;
    if (name == "Windows") return 4;
    if (name == "ANSEL") return 1;
    // ASCII, an unknown name and no set at all share item 0, so this index cannot tell them apart;
    // exportEncoding returns 0 only for no set.
    return 0;
}

std::string ExportOptions::characterSetForIndex(int index) {
    return index >= 0 && index <= 4 ? kCharacterSets[index] : kCharacterSets[0];
}

void ExportOptions::setCurrentEncodingByIndex(int index, UserDefaults& defaults) {
    settings().characterSet = characterSetForIndex(index);
    defaults.setObject(Value(*settings().characterSet), kCharacterSetKey);
}

int ExportOptions::exportStyle() { return settings().style; }

void ExportOptions::setExportStyle(int style, UserDefaults& defaults) {
    Settings& s = settings();
    // The number is kept and stored as given: style 7 stays 7, though its flags equal those of
    // style 0.
    s.style = style;
    defaults.setObject(Value(static_cast<std::int64_t>(style)), kStyleKey);
    s.keeps = keepsOfStyle(style);
}

bool ExportOptions::omitLogs() { return !settings().keeps.keepLogs; }
bool ExportOptions::omitPlaces() { return !settings().keeps.keepPlaces; }
bool ExportOptions::omitBooks() { return !settings().keeps.keepBooks; }
int ExportOptions::embedMM() { return settings().keeps.embedMM; }
bool ExportOptions::embedSettings() { return settings().keeps.embedSettings; }
bool ExportOptions::embedThumbnails() { return settings().keeps.embedThumbnails; }

bool ExportOptions::keepUUIDs() { return settings().keepUUIDs; }

void ExportOptions::setKeepUUIDs(bool keep, UserDefaults& defaults) {
    settings().keepUUIDs = keep;
    defaults.setObject(Value(keep), kKeepUUIDsKey);
}

std::uint32_t ExportOptions::exportFlags() { return flagsOf(settings().keeps, settings().style, settings().keepUUIDs); }

int ExportOptions::setMaximumLineLength(double length, UserDefaults& defaults) {
    // NaN and infinity are caught first, because clamping does not stop NaN and converting it to
    // int is undefined. Otherwise the fraction is dropped after clamping: 12.5 gives 40, 80.9
    // gives 80, and two million gives 1000000.
    const int kept = std::isfinite(length) ? static_cast<int>(std::clamp(length, double(kShortestLine), 1.0e6))
                                           : kShortestLine;
    GEDCOMStructure::setMaximumGEDCOMLineLength(kept);
    // The corrected length is stored, not the one passed in, so the next start hands the line
    // writer the same value; the caller gets it back too.
    defaults.setObject(Value(static_cast<std::int64_t>(kept)), kMaximumLineKey);
    return kept;
}

}  // namespace kl
