/*
 * Vets the text a script wants to store, and rewrites it in place where the stored form differs.
 * Each check answers nullopt to accept or the refusal text, and the check of a line's contents
 * picks its rules by the line's tag, level and record type. Changing a place goes further: it
 * applies the change through a callback, then renames or creates a place record to match.
 */
#include "model/ScriptValueChecks.h"

#include <algorithm>
#include <memory>

#include "dates/DateBridge.h"
#include "foundation/AsciiText.h"
#include "foundation/Value.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/PlaceRecord.h"
#include "model/RecordStore.h"
#include "model/TagMatch.h"

namespace kl::script_values {

namespace {

// "@I12@": the whole text is a record ID with its signs (a calendar
// escape such as "@#DJULIAN@" is not one).
bool isLinkText(std::string_view text) {
    // The size test must come first: it keeps front() and back() off an empty text, and turns away
    // "@" and "@@", which hold no ID.
    if (text.size() < 3 || text.front() != '@' || text.back() != '@' || text[1] == '#') return false;
    return text.find_first_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> checkTag(std::string_view tag) {
    if (!isTagWord(tag)) return std::string("The name of a structure must be one word of letters, digits or '_'");
    return std::nullopt;
}

std::optional<std::string> checkNewRecordType(std::string& type) {
    static constexpr std::string_view kStandard[] = {"INDI", "FAM", "NOTE", "SOUR", "REPO", "OBJE", "SUBM", "SUBN"};
    const std::string upper = asciiUpper(type);
    if (std::find(std::begin(kStandard), std::end(kStandard), upper) != std::end(kStandard)) {
        type = upper;
        return std::nullopt;
    }
    // A custom type keeps its case, unlike the standard ones: "indi" becomes "INDI", but "_abc"
    // stays "_abc". A lone "_" is too short.
    if (type.size() >= 2 && type.front() == '_' && !checkTag(type)) return std::nullopt;
    return "'" + type +
           "' is not a record type a script can add: use INDI, FAM, NOTE, SOUR, REPO, OBJE, SUBM, SUBN or a custom "
           "type beginning with '_'";
}

std::optional<std::string> checkDate(std::string& value) {
    if (value.empty()) return std::nullopt;
    bool valid = false;
    // The result goes to a separate string because on failure it is the reason for the refusal,
    // and the caller's value must stay untouched.
    std::string stored = validateDateString(value, valid);
    if (!valid) return std::string(kInvalidDate) + " " + stored;
    value = std::move(stored);
    return std::nullopt;
}

std::optional<std::string> checkOneLine(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) return std::string("The value must be a single line of text.");
    return std::nullopt;
}

std::optional<std::string> checkLineContents(const GEDCOMStructure& line, std::string& value) {
    const std::string& tag = line.gtag();
    // Both texts are tested: the old one so that a link is not overwritten, the new one so that
    // plain text does not become a link.
    if (isLinkText(line.contents()) || isLinkText(value))
        return std::string("A link to a record cannot be changed as text: attach or detach the record instead.");
    const GEDCOMRecord* record = line.theRecord();
    const bool individual = record && record->recordType() == "INDI";
    if (tag == "DATE") return checkDate(value);
    if (tag == "PLAC") return checkOneLine(value);
    if (tag == "NAME") {
        if (auto refused = checkOneLine(value)) return refused;
        // Only a level 1 NAME of an individual is reformatted; other NAME lines keep the text as
        // given, and an empty name stays empty.
        if (individual && line.glevel() == 1 && !value.empty()) value = GEDCOMRecord::formatUserName(value);
        return std::nullopt;
    }
    if (tag == "SEX" && individual && line.glevel() == 1) {
        if (record->firstChildWithTag("FAMS"))
            return std::string("Can't change the sex if individual is spouse in a family record");
        // An empty value becomes '\0' and is refused below, so this cannot clear the sex. "male"
        // is stored as "M".
        const char letter = value.empty() ? '\0' : ascii::upper(value[0]);
        if (letter != 'M' && letter != 'F' && letter != 'U') return std::string("Sex must begin in 'M', 'F', or 'U'");
        value = std::string(1, letter);
    }
    return std::nullopt;
}

std::optional<std::string> changePlaceText(GEDCOMRecord& record, const std::string& oldName,
                                           const std::string& newName,
                                           const std::function<void(const std::string&)>& change) {
    if (auto refused = checkOneLine(newName)) return refused;
    RecordStore* store = record.model();
    // In these cases no place record needs renaming or creating, so the text change alone is
    // enough.
    if (!store || newName.empty() || newName == oldName || store->placeForName(newName)) {
        change(newName);
        return std::nullopt;
    }
    auto oldPlace = oldName.empty() ? nullptr : std::dynamic_pointer_cast<PlaceRecord>(store->placeForName(oldName));
    // Counted before the change, while this event still cites the old name. A count of 1 renames
    // the old place; 3 leaves it to the other two events.
    std::size_t citations = 0;
    if (oldPlace)
        for (const auto& cited : store->placeCitations(oldName)) citations += cited.second.size();
    change(newName);
    if (oldPlace && citations <= 1) {
        // This event was the place's only citation: the place takes the new
        // name, as the place field renames it.
        oldPlace->setPlaceName(newName);
        store->placeRecordRenamed(oldPlace);
    } else {
        // Other events keep the old place; the new name gets its own record.
        store->createNewRecordOfType("_PLC", Value(newName));
    }
    return std::nullopt;
}

}  // namespace kl::script_values
