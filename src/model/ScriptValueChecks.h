#pragma once
// ScriptValueChecks: what a value that a script stores in a record must
// pass. The record windows check what a person types (a date must read as
// a date, a name or place is one line, a sex is a letter, a link is made by
// attaching a record rather than by typing its ID); internal scripts,
// outside scripts and the Python module store through these same checks,
// so that no way in leaves data behind that a person could not have typed.
// A refusal is the text the script receives as its error.
//
// A changed place text follows the record window's place field, but never
// asks: a name that no place record carries renames the old place record
// when this event was its only citation, and otherwise gets a new place
// record of its own, so that no event is cut off from its place and no
// other event's place changes behind the script's back.
//
// Thread: the main thread, where records change.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

class GEDCOMRecord;
class GEDCOMStructure;

namespace script_values {

// The opening of every date refusal; the engine's reason follows.
inline constexpr const char* kInvalidDate = "Invalid date was entered.";

// A date: on success `value` holds its stored form (an empty text stays
// empty, which clears the date).
std::optional<std::string> checkDate(std::string& value);
// The text of a one-line field (names, places): no line breaks.
std::optional<std::string> checkOneLine(const std::string& value);
// A structure's tag: one word of ASCII letters, digits or "_" (at most 31
// characters). A blank or line break in it would write a line that reads
// back as something else.
std::optional<std::string> checkTag(std::string_view tag);
// The type of a record a script adds: one of the standard GEDCOM records
// (in any case; `type` then holds its upper-case form) or a custom type
// beginning with "_" that is a tag as above. Never a header or trailer,
// which a file holds once, at its ends.
std::optional<std::string> checkNewRecordType(std::string& type);
// A line's new contents, by what the line holds: a DATE a date, a
// personal NAME its GEDCOM form, a PLAC one line, an individual's SEX its
// letter, and a link (or a text shaped as one) not at all.
std::optional<std::string> checkLineContents(const GEDCOMStructure& line, std::string& value);
// Changes the place text of one event of the record from `oldName` by
// calling `change` with the new text, and keeps the place records in step
// (see above).
std::optional<std::string> changePlaceText(GEDCOMRecord& record, const std::string& oldName,
                                           const std::string& newName,
                                           const std::function<void(const std::string&)>& change);

}  // namespace script_values
}  // namespace kl
