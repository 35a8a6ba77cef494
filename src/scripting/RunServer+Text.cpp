// Plain commands that compute texts into script variables (lines and
// words, search and replace, TeX- and HTML-safe text, names, dates, day
// numbers, map boxes) and that work with files and folders.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "cells/HTMLTextEditing.h"
#include "foundation/AsciiText.h"
#include "foundation/FileReplace.h"
#include "foundation/HTMLText.h"
#include "foundation/Numbers.h"
#include "foundation/RegularFile.h"
#include "foundation/TextCase.h"
#include "foundation/TildePath.h"
#include "foundation/Utf8.h"
#include "dates/DateBridge.h"
#include "model/GEDCOMRecord.h"
#include "model/PlaceRecord.h"
#include "model/wex.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"
#include "script/ISDictType.h"
#include "script/ISListType.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptApplication.h"
#include "scripting/ScriptHTMLText.h"
#include "scripting/ScriptNames.h"
#include "scripting/TaskCommand.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGenericVariableError = "First parameter to this command must evaluate to a variable starting in '#'";
// Used by DateStyle when the format is left out or empty.
constexpr const char* kDefaultDateFormat = "%d %M %y %b";
// What `import` reads into one variable.
constexpr std::size_t kMaxImportBytes = std::size_t{64} << 20;

// Turns UTF-8 into one entry per character, so that positions count characters and not bytes: "é"
// takes two bytes but one entry. The step is at least 1, because a count of 0 would keep the loop
// on the same byte forever.
std::u32string codePoints(std::string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t count = 1;
        points.push_back(utf8::decodeAt(text, i, &count));
        i += std::max<std::size_t>(count, 1);
    }
    return points;
}

// Each character is lowered to exactly one character. The result has the length of the input, and
// a position found in it also holds for the original text, which offsetOf relies on.
std::u32string folded(std::string_view text) {
    std::u32string points = codePoints(text);
    for (char32_t& c : points) c = textcase::lowerChar(c);
    return points;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t count = 1;
        const char32_t c = utf8::decodeAt(text, i, &count);
        // The decoder's replacement character alone proves nothing, since a text may properly
        // contain U+FFFD. Only when the bytes at this place are not its own encoding, EF BF BD,
        // did the character come from malformed input.
        if (c == utf8::ReplacementCharacter && text.substr(i, 3) != "\xEF\xBF\xBD") return false;
        i += std::max<std::size_t>(count, 1);
    }
    return true;
}

// The words of `words`: at every separator (empty items kept), or at
// blanks with the empty items dropped.
std::vector<std::string> splitWords(const std::string& text, const std::optional<std::string>& separator) {
    std::vector<std::string> items;
    // An empty separator counts as none. Searching for it would match at the start position every
    // time and the loop would never move on. With "," the text "a,,b" gives "a", "" and "b", and
    // an empty text gives one empty item.
    if (separator && !separator->empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = text.find(*separator, start);
            // When no separator is left, at is npos and the length becomes very large. substr cuts
            // it at the end of the text, so this same line also takes the last item.
            items.push_back(text.substr(start, at - start));
            if (at == std::string::npos) return items;
            start = at + separator->size();
        }
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t at = text.find(' ', start);
        if (at == std::string::npos) at = text.size();
        // Two blanks in a row, or one at either end, leave at equal to start and add nothing: " a
        // b " gives "a" and "b". A text of blanks gives an empty list.
        if (at > start) items.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return items;
}

// Replacement pairs of safetex: a character and what it becomes.
struct TexPair {
    char32_t from;
    std::string to;
};

bool isTexCloser(char32_t c) {
    // strchr also finds the terminating zero of its list, so a zero character has to be excluded
    // separately. The limit of 0x80 keeps larger code points from being cut down to a char that
    // happens to match.
    return c == ' ' || c == 0x00A0 || (c < 0x80 && std::strchr(".,;:)]?}!", static_cast<char>(c)) && c != 0);
}

// Goes through the text once and never looks at its own output again, so inserted backslashes and
// dollar signs are not escaped a second time. The characters with special meaning in TeX are
// handled first and the pairs only in the last branch, so a pair from the script cannot change how
// "%" or "<" is written.
std::string safeTeX(std::string_view text, const std::vector<TexPair>& pairs) {
    const std::u32string points = codePoints(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        const char32_t next = i + 1 < points.size() ? points[i + 1] : 0;
        if (c < 0x80 && c != 0 && std::strchr("$%&_{}#", static_cast<char>(c))) {
            out += '\\';
            out += static_cast<char>(c);
            // A blank after a control symbol would be eaten: keep it a control space.
            if (next == ' ') out += '\\';
        } else if (c == '~' || c == '^' || c == '\\') {
            // A backslash in front would not print these three: "\~" and "\^" set accents and "\\"
            // breaks the line. They are printed verbatim instead.
            out += "\\verb|";
            out += static_cast<char>(c);
            out += '|';
        } else if (c == '<' || c == '|' || c == '>') {
            // Set in math mode, because TeX's classic text fonts show other signs in these three
            // places.
            out += '$';
            out += static_cast<char>(c);
            out += '$';
        } else if (c == '"') {
            // Picks the direction of a straight quote from its neighbours. At the end of the text
            // it closes; at the start or after a blank it opens; elsewhere it closes only if a
            // blank or closing punctuation follows. In 'say "hi".' the first quote follows a blank
            // and opens, and the second stands before a full stop and closes.
            bool opening;
            if (i + 1 == points.size())
                opening = false;
            else if (i == 0 || points[i - 1] == ' ')
                opening = true;
            else
                opening = !isTexCloser(next);
            out += opening ? "``" : "''";
        } else {
            const auto pair = std::find_if(pairs.begin(), pairs.end(), [c](const TexPair& p) { return p.from == c; });
            if (pair != pairs.end())
                out += pair->to;
            else
                utf8::append(out, c);
        }
    }
    return out;
}

// Applied to every SafeTeX text after the script's own pairs. A no-break space becomes a TeX tie,
// curly quotes become their TeX spelling, the line separator becomes a line feed, the white bullet
// becomes the ordinary one, and the two direction marks are dropped.
const std::vector<TexPair>& builtInTexPairs() {
    static const std::vector<TexPair> pairs{
        {0x00A0, "~"}, {0x201C, "``"}, {0x201D, "''"}, {0x2028, "\n"},
        {0x25E6, "\xE2\x80\xA2"}, {0x200E, ""}, {0x200F, ""},
    };
    return pairs;
}

std::string systemDescription(int error) { return std::strerror(error); }

}  // namespace

// ---- Shared steps -------------------------------------------------------------------

std::optional<std::string> RunServer::variableArgument(const std::string& message) {
    // Reads the next argument as the name of the variable that will take the result. Callers
    // return at once on nullopt and report nothing more, because a bad name has already been
    // reported here with their message.
    auto name = getString();
    if (!name) return std::nullopt;
    if (!Expression::validVarname(*name)) {
        outputError(message, &origCmd_);
        return std::nullopt;
    }
    return name;
}

// Works like variableArgument, but checks the name by the rules for object names.
std::optional<std::string> RunServer::objectNameArgument(const std::string& message) {
    auto name = getString();
    if (!name) return std::nullopt;
    if (!validObjectName(*name)) {
        outputError(message, &origCmd_);
        return std::nullopt;
    }
    return name;
}

// Lists are stored as separate variables counted from 1, with the number of items under index 0.
// For base "#w", the items "a" and "b" give #w[1], #w[2] and "2" in #w[0]. Entries of an earlier,
// longer list are not removed, so a script has to go by [0] to know where the list ends.
void RunServer::storeListVariable(const std::string& base, const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) variables_.insert_or_assign(base + "[" + std::to_string(i + 1) + "]", items[i]);
    variables_.insert_or_assign(base + "[0]", std::to_string(items.size()));
}

// ---- Lines and words ---------------------------------------------------------------

void RunServer::doLines() { linesOrWords(false); }

void RunServer::doWords() { linesOrWords(true); }

// Splits the text, picks the items from one position to another and stores them as a list
// variable. The arguments are the base name, from, to and the text; Words also takes an optional
// separator.
void RunServer::linesOrWords(bool words) {
    const std::string kind = words ? "Words" : "Lines";
    if (nextCmd_.size() < 5) {
        outputError(kind + " command needs at least four arguments.", &origCmd_);
        return;
    }
    const std::string base = *getString();
    // An empty text names no variable: its items would go under "[1]".
    if (base.empty() || !Expression::validVarbase(base)) {
        outputError("First parameter in " + kind + " command must evaluate to a non-array variable name", &origCmd_);
        return;
    }
    long from = 0;
    long to = 0;
    getIntarg(from);
    getIntarg(to);
    const std::string text = *getString();
    std::optional<std::string> separator;
    if (words && more()) separator = *getString();
    const std::vector<std::string> items = words ? splitWords(text, separator) : wex::linesToArray(text);

    const long count = static_cast<long>(items.size());
    // Positions below 1 count back from the end, with 0 as the last item. With 5 items, from -1
    // and to 0 become 4 and 5, the last two. A start before the first item is raised to 1, so from
    // -9 also begins there.
    if (from < 1) from = std::max(1L, count + from);
    // An end that still falls before the start is not corrected. The choice then stays empty and
    // the list is stored with a count of 0. An end past the last item is capped in the loop.
    if (to < 1) to = count + to;
    std::vector<std::string> chosen;
    if (to >= from)
        for (long i = from; i <= std::min(to, count); ++i) chosen.push_back(items[static_cast<std::size_t>(i - 1)]);
    storeListVariable(base, chosen);
}

// ---- Texts, names and dates into one variable ----------------------------------------

void RunServer::doReplace() { genericReturn(7); }
void RunServer::doOffset() { genericReturn(8); }
void RunServer::doFormatname() { genericReturn(0); }
void RunServer::doNameparts() { genericReturn(1); }
void RunServer::doDatenumbers() { genericReturn(2); }
void RunServer::doDateparts() { genericReturn(3); }
void RunServer::doDatestyle() { genericReturn(4); }
void RunServer::doDatetext() { genericReturn(5); }
void RunServer::doSdnrange() { genericReturn(6); }

// Shared body of the one-line commands above, each of which passes its own code. The variable name
// and the first argument are read alike for all of them, and each case then reads what else it
// needs. A new command needs a case here as well, because an unknown code ends without storing
// anything or reporting an error.
void RunServer::genericReturn(int code) {
    auto name = variableArgument(kGenericVariableError);
    if (!name) return;
    auto first = getString();
    if (!first) return;
    auto optionalText = [this]() -> std::optional<std::string> {
        if (!more()) return std::nullopt;
        return getString();
    };
    switch (code) {
        case 0:
            variables_.insert_or_assign(*name, ScriptApplication::scriptFormatName(*first, optionalText()));
            return;
        case 1: {
            const auto parts = GEDCOMRecord::splitNameParts(*first);
            // Always stores three entries, so [0] is "3" whatever the name looks like.
            storeListVariable(*name, {parts[0], parts[1], parts[2]});
            return;
        }
        case 2: {
            std::vector<std::string> numbers;
            for (int number : extractDateNumbers(*first)) numbers.push_back(std::to_string(number));
            storeListVariable(*name, numbers);
            return;
        }
        case 3:
            storeListVariable(*name, datePartsArray(*first));
            return;
        case 4: {
            // A missing format and an empty one are treated alike, so a script can pass an empty
            // variable to get the default.
            const std::string format = optionalText().value_or("");
            variables_.insert_or_assign(*name, formatDateWithFormat(*first, format.empty() ? kDefaultDateFormat : format));
            return;
        }
        case 5: {
            // The day number is read as a real number and cut toward zero, so "2450000.9" gives
            // day 2450000. Text that is no number gives day 0.
            const SDN day = static_cast<SDN>(saturatingInteger(std::trunc(parseDouble(*first).value_or(0))));
            const std::string format = optionalText().value_or("");
            variables_.insert_or_assign(*name, format.empty() ? dateFromSdn(day) : dateFromSdnWithFormat(day, format));
            return;
        }
        case 6: {
            SDN earliest = 0;
            SDN latest = 0;
            // A true result means that no range was found. Both ends are then set to 0, so that a
            // partly filled pair is not stored.
            if (sdnRangeForDate(*first, earliest, latest)) earliest = latest = 0;
            storeListVariable(*name, {std::to_string(earliest), std::to_string(latest)});
            return;
        }
        case 7: {
            auto replacement = getString();
            if (!replacement) return;
            auto text = getString();
            if (!text) return;
            // The order is variable, search text, replacement, text. An empty search text has no
            // place to match, so the text is stored unchanged.
            variables_.insert_or_assign(*name, first->empty() ? *text
                                                              : wex::replaceOccurrencesOfString(*text, *first, *replacement));
            return;
        }
        case 8: {
            auto startText = getString();
            if (!startText) return;
            auto text = getString();
            if (!text) return;
            const auto start = parseInteger(*startText);
            // A start that is no integer counts as 1, which searches forward from the first
            // character.
            variables_.insert_or_assign(*name, std::to_string(offsetOf(*first, start.value_or(1), *text)));
            return;
        }
        default:
            return;
    }
}

// Finds the search text without regard to case and returns its position in characters, counted
// from 1, or 0 if it is not there. A start of 1 or more searches forward from that character; 0 or
// less searches backward. In "banana", "a" is found at 2 with start 1, at 6 with start 0 and at 4
// with start -1.
long RunServer::offsetOf(const std::string& search, long long start, const std::string& text) {
    const std::u32string haystack = folded(text);
    const std::u32string needle = folded(search);
    const long long length = static_cast<long long>(haystack.size());
    // A start past the end cannot match. An empty search text is ruled out because find would
    // report it as found at the start position.
    if (start > length || needle.empty()) return 0;
    std::size_t found = std::u32string::npos;
    if (start >= 1) {
        found = haystack.find(needle, static_cast<std::size_t>(start - 1));
    } else {
        // Backward within the first length + start characters; nothing
        // when that range is empty.
        const long long end = length + start;
        if (end <= 0) return 0;
        // The text is cut before the search, so a match has to lie wholly inside the range.
        // Passing a position to rfind would only limit where a match begins. With start -1,
        // "banana" is searched as "banan".
        const std::u32string range = haystack.substr(0, static_cast<std::size_t>(end));
        found = range.rfind(needle);
    }
    return found == std::u32string::npos ? 0 : static_cast<long>(found) + 1;
}

// ---- TeX and HTML ---------------------------------------------------------------------

void RunServer::doSafetex() {
    auto name = variableArgument("First parameter to SafeTeX must evaluate to a variable name starting in '#'.");
    if (!name) return;
    auto text = getString();
    if (!text) return;
    std::vector<TexPair> pairs;
    if (more()) {
        const std::string listName = *getString();
        // The third argument names a list of two lists: the characters, and at the same positions
        // their replacements.
        auto list = scriptListOf(findExistingObject(listName));
        if (!list) {
            outputError("Optional third parameter to SafeTex must be a list", &origCmd_);
            return;
        }
        // The inner lists are fetched only if there are exactly two entries. A wrong count and an
        // entry that is no list both end as null, so one check below covers them.
        auto characters = list->count() == 2 ? scriptListOf(list->objectAtIndex(0)) : nullptr;
        auto replacements = list->count() == 2 ? scriptListOf(list->objectAtIndex(1)) : nullptr;
        if (!characters || !replacements) {
            outputError("Optional third parameter to SafeTex must be list containing exactly two other lists",
                        &origCmd_);
            return;
        }
        if (characters->count() != replacements->count()) {
            outputError(
                "Optional third parameter to SafeTex must be list containing exactly two other lists of the same "
                "length",
                &origCmd_);
            return;
        }
        for (std::size_t i = 0; i < characters->count(); ++i) {
            const Value& from = characters->objectAtIndex(i);
            const Value& to = replacements->objectAtIndex(i);
            // Entries that are no texts, or empty, name no character.
            if (!from.isString() || from.string()->empty() || !(to.isString() || to.isNumber())) continue;
            std::size_t count = 1;
            // Only the first character of an entry is used; the rest of a longer text is ignored.
            // A number is accepted as a replacement and written as text.
            pairs.push_back({utf8::decodeAt(*from.string(), 0, &count), to.toString()});
        }
    }
    const auto& builtIn = builtInTexPairs();
    // The built-in pairs come last and safeTeX takes the first match. A script can therefore
    // override them, for instance by giving the no-break space another replacement.
    pairs.insert(pairs.end(), builtIn.begin(), builtIn.end());
    variables_.insert_or_assign(*name, safeTeX(*text, pairs));
}

// The plain command has no document, so it can make a text safe for HTML but refuses the link
// formats, which need one.
void RunServer::doSafehtml() { safeHtml(nullptr); }

void RunServer::safeHtml(const std::shared_ptr<DocumentScripting>& document) {
    auto name = variableArgument("First parameter to SafeHTML must evaluate to a variable name starting in '#'.");
    if (!name) return;
    auto text = getString();
    if (!text) return;
    // The option comes before the link formats, so a script that wants to reformat links has to
    // give an option too.
    const std::string option = more() ? *getString() : std::string();
    std::optional<HTMLTextEditing::LinkFormats> links;
    if (more()) {
        if (!document) {
            outputError("To reformat links, SafeHTML must target a document", &origCmd_);
            return;
        }
        auto formats = findExistingObject(*getString()).objectAs<ISDictType>();
        if (!formats) {
            outputError("Reformat links parameter in SafeHTML is not a dictionary object.", &origCmd_);
            return;
        }
        // Created even if the dictionary turns out to be empty, so an empty set of formats stays
        // distinct from none given. Values that are not texts are skipped.
        links.emplace();
        const Dictionary& entries = formats->dictionary();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (const std::string* format = entries.valueAt(i).string()) (*links)[entries.keyAt(i)] = *format;
    }
    variables_.insert_or_assign(*name, scriptHTMLSafeText(*text, option, links, document));
}

// ---- Map boxes -----------------------------------------------------------------------------

void RunServer::doLonlatbounds() {
    auto name = objectNameArgument("First parameter in LonLatBounds must be a valid object variable name");
    if (!name) return;
    auto box = getString();
    if (!box) return;
    std::string error;
    // A box that cannot be read is reported through the error text and not as a script error. The
    // script tells the cases apart by the length of the list: one item is the message, four are x,
    // y, width and height.
    const PlaceRecord::Rect rect = PlaceRecord::boundsToRect(*box, &error);
    Array items;
    if (!error.empty()) {
        items.emplace_back(error);
    } else {
        for (double number : {rect.x, rect.y, rect.width, rect.height}) items.emplace_back(formatGeneral(number, 6));
    }
    scriptObjects_.set(*name, Value(ISListType::listWithList(std::make_shared<Array>(std::move(items)))));
}

// ---- Files and folders ---------------------------------------------------------------------

void RunServer::doImport() {
    auto name = variableArgument("First parameter to Import must evaluate to a variable name starting in '#'");
    if (!name) return;
    auto file = getString();
    if (!file) return;
    if (file->empty()) {
        outputError("File name not provided for Import command.", &origCmd_);
        return;
    }
    // Only a leading slash makes the path absolute; any other name is looked up in the extension's
    // folder.
    const std::string path = file->starts_with("/") ? *file : extensionFolder_ + "/" + *file;
    // A pipe or a device would hold the script for good; a regular file of
    // a bounded size is read at once.
    std::string why;
    auto text = regular_file::read(path, kMaxImportBytes, &why);
    if (!text) {
        // Asked only after the read has failed, to find the better explanation. If the system
        // cannot reach the path, its own message is shown; otherwise the reason given by the
        // reader is used.
        std::error_code missing;
        (void)fs::status(path, missing);
        outputError("Error reading file: " + (missing ? missing.message() : why), &origCmd_);
        return;
    }
    // Checked before the assignment, so a file in another encoding leaves the variable with its
    // old value.
    if (!isValidUtf8(*text)) {
        outputError("Error reading file: the file is not UTF-8 text", &origCmd_);
        return;
    }
    variables_.insert_or_assign(*name, std::move(*text));
}

// Takes the text first and the file second, and stores no variable. A failure shows only as a
// script error.
void RunServer::doExport() {
    auto text = getString();
    if (!text) return;
    auto file = getString();
    if (!file) return;
    // Written beside the file and moved over it, so a failed write leaves
    // the old file whole.
    const fs::path target(*file);
    const fs::path temporary = temporaryBeside(target, ".kl-export-tmp");
    // The result is a system error number, with 0 for success, which is why it can serve as the
    // condition and then be turned into a message.
    if (const int failure = replaceFileContents(target, *text, temporary))
        outputError("Error writing file: " + systemDescription(failure), &origCmd_);
}

void RunServer::doDeletefiles() {
    while (more()) {
        const std::string given = *getString();
        // An empty argument is passed over, so an unset path among several does not stop the rest.
        if (given.empty()) continue;
        const std::string path = expandTilde(given);
        std::error_code error;
        // The link itself is examined, not what it points to, so a link whose target is gone still
        // counts as present and is removed. A path that does not exist is no error.
        if (fs::symlink_status(path, error).type() == fs::file_type::not_found) continue;
        // Removes a folder with everything in it; for a symbolic link only the link goes. The
        // first failure ends the command, and paths deleted before it stay deleted.
        fs::remove_all(path, error);
        if (error) {
            outputError("Error deleting file at " + path + ".", &origCmd_);
            return;
        }
    }
}

void RunServer::doMakefolder() {
    auto name = variableArgument("First parameter to MakeFolder must evaluate to a variable starting in '#'");
    if (!name) return;
    auto path = getString();
    if (!path) return;
    // Failure is no script error here: the script has to test the variable for "true" or "false".
    variables_.insert_or_assign(*name, ScriptApplication::makeFolder(*path) ? "true" : "false");
}

void RunServer::doUniquefile() {
    auto name = variableArgument("First parameter to UniqueFile must evaluate to a variable name starting in '#'.");
    if (!name) return;
    auto path = getString();
    if (!path) return;
    variables_.insert_or_assign(*name, ScriptApplication::uniqueFileName(*path));
}

void RunServer::doCompress() {
    auto name = variableArgument("First parameter to Compress must evaluate to a variable starting in '#'.");
    if (!name) return;
    auto given = getString();
    if (!given) return;
    if (given->empty()) {
        outputError("Second parameter in Compress must not be empty folder path", &origCmd_);
        return;
    }
    std::string folder = expandTilde(*given);
    // "folder/" must not give "folder/.zip" inside the folder.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code error;
    // A missing path, a plain file and a path that cannot be examined all give false and end in
    // the same message.
    if (!fs::is_directory(folder, error)) {
        outputError("First parameter in Compress must be an existing folder", &origCmd_);
        return;
    }
    // The archive goes beside the folder and not into it, so it does not become part of what is
    // being packed: "/a/b" leads to a name based on "/a/b.zip".
    const std::string zipPath = ScriptApplication::uniqueFileName(folder + ".zip");
    TaskCommand zip;
    zip.setArguments({"/usr/bin/zip", "-r", "-q", zipPath, ".", "-i", "*"});
    // Run with the folder as working directory and "." as the source, so the archive holds paths
    // relative to the folder. A file "/a/b/c.txt" is stored as "c.txt", without the outer folders.
    zip.runAndGetTaskData(fs::path(folder), std::nullopt);
    variables_.insert_or_assign(*name, zipPath);
}

}  // namespace kl
