/*
 * Compares the keys found in a format's items with its language dictionaries, and carries those
 * dictionaries through a tab-separated table. Synchronizing takes two steps: collectFormatKeys
 * scans the items with findStrings, then synchronizeLanguages checks its result against each
 * language. On import, readLanguageTable decodes, splits and checks the bytes, and
 * importLanguageColumn then applies one of the table's languageColumns to one dictionary. The
 * dictionaries passed in are never altered; changes come back as new ones, with nullopt where a
 * language stays as it was, and the caller has to store them.
 */
#include "editor/LanguageStrings.h"

#include <algorithm>
#include <unordered_map>

#include "editor/ItemList.h"
#include "editor/Template.h"
#include "foundation/AsciiText.h"
#include "model/SingleByteCodec.h"
#include "model/TextEncoding.h"

namespace kl {

namespace {

const std::string kHyphens(83, '-');

std::string trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Ends a line at LF, CR or CR LF, the pair counting as one break. A final break adds no empty last
// line, but blank lines in between are kept: "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// Gives one field more than there are tabs, so even an empty line yields one empty field. The
// table functions rely on this when they take front() without a check.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Trailing spaces are passed over first, so "Text Dark " gives "Dark". A text without spaces is
// its own last word, and a blank one gives an empty string.
std::string lastWord(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos) return {};
    const std::size_t space = text.find_last_of(' ', end);
    return text.substr(space == std::string::npos ? 0 : space + 1, end - (space == std::string::npos ? 0 : space + 1) + 1);
}

// The titles bring a line break at both ends, which puts the two rows of hyphens on lines of their
// own.
void section(std::string& report, const char* title) {
    if (!report.empty()) report += "\n\n";
    report += kHyphens + title + kHyphens;
}

}  // namespace

// An argument runs to the first closing parenthesis outside quotes. An odd quote count means the
// scan is inside a literal, so in local("a) & b") neither the inner parenthesis nor the ampersand
// counts. A call that is never closed ends the search; keys found before it are kept.
void findStrings(std::string_view opening, std::string_view text, KeyCollection& keys, KeyCollection& ignored) {
    std::size_t from = 0;
    while (true) {
        const std::size_t found = text.find(opening, from);
        if (found == std::string_view::npos) return;
        const std::size_t start = found + opening.size();
        int quotes = 0;
        bool ampersand = false;
        std::size_t close = std::string_view::npos;
        for (std::size_t i = start; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') ++quotes;
            else if (c == '&' && quotes % 2 == 0) ampersand = true;
            else if (c == ')' && quotes % 2 == 0) {
                close = i;
                break;
            }
        }
        if (close == std::string_view::npos) return;
        std::string argument(text.substr(start, close - start));
        // Exactly two quotes, one at each end, mean a single literal, which is stored bare. An
        // expression such as "a" & "b" has four and is stored as written.
        if (quotes == 2 && argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
            argument = argument.substr(1, argument.size() - 2);
        // The test sees the argument after its quotes are gone, so a quoted "@x" is ignored as
        // well. An ampersand outside quotes makes @x & "y" a key, stored whole.
        if (!argument.empty() && (argument.front() == '@' || argument.front() == '#') && !ampersand)
            ignored.add(argument);
        else
            keys.add(argument);
        from = close + 1;
    }
}

// Languages are told apart by exclusion: a property list that is not one of the two event lists
// counts as one. Another kind of property list would have to be excluded here too.
std::vector<std::shared_ptr<Template>> languagesOf(const ItemList& properties) {
    std::vector<std::shared_ptr<Template>> languages;
    for (const auto& item : properties.templates())
        if (item->type() == PropertyListType && item->name() != "INDIEvents" && item->name() != "FAMEvents")
            languages.push_back(item);
    return languages;
}

// Null lists are skipped. Within one list the "local(" calls of all items come before the
// "string(" calls, and this order carries over to the keys added and reported later.
CollectedKeys collectFormatKeys(const ItemList* recordEditing, const ItemList* tagEditing, const ItemList* subroutines,
                                const ItemList* properties) {
    CollectedKeys collected;
    for (const ItemList* list : {recordEditing, tagEditing, subroutines}) {
        if (!list) continue;
        for (const char* opening : {"local(", "string("})
            for (const auto& item : list->templates())
                if (const std::string* text = item->templateObject().string())
                    findStrings(opening, *text, collected.keys, collected.ignored);
    }
    if (!properties) return collected;
    for (const auto& item : properties->templates()) {
        const Value& content = item->templateObject();
        if (item->type() == EditingColorsType || item->type() == EditingFontsType) {
            if (const Dictionary* names = content.dictionary())
                for (const std::string& key : names->keys())
                    if (lastWord(key) != "Dark") collected.keys.add(key);
        } else if (item->name() == "INDIEvents" || item->name() == "FAMEvents") {
            if (const Dictionary* events = content.dictionary())
                for (const Value& entry : events->values())
                    if (const Array* fields = entry.array(); fields && !fields->empty())
                        collected.keys.add(fields->front().toString());
        }
    }
    return collected;
}

// Each language is worked on as a copy and gets one entry in `changed`, so indexes match the
// input. Added and unknown keys are gathered over all languages first and joined into the report
// at the end.
SynchronizeResult synchronizeLanguages(const std::vector<Language>& languages, const CollectedKeys& collected,
                                       const std::unordered_set<std::string>& gedcomTags) {
    SynchronizeResult result;
    std::vector<std::string> added;
    std::string notFound;
    bool anyNotFound = false;
    for (const Language& language : languages) {
        Dictionary strings = language.strings;
        bool changed = false;
        for (const std::string& key : collected.keys.keys()) {
            if (strings.contains(key)) continue;
            // A missing key becomes its own text: "Born" is added with the text "Born".
            strings.set(key, Value(key));
            added.push_back("Added '" + key + "' to '" + language.name + "'");
            changed = true;
        }
        // This entry gets no note, so a language can be changed while the report stays empty. The
        // report therefore cannot tell whether there is something to store.
        if (!strings.contains("<LANG>")) {
            strings.set("<LANG>", Value(language.name));
            changed = true;
        }
        result.changed.push_back(changed ? std::optional<Dictionary>(strings) : std::nullopt);
        bool headed = false;
        // This runs over the copy with its additions; those keys come from collected.keys, so they
        // are not reported as not found.
        for (const std::string& key : strings.keys()) {
            // The language's own name is no template's key; GEDCOM tags are
            // keys Kinlore II asks for by itself. Neither is worth a report.
            if (collected.keys.contains(key) || key == "<LANG>" || gedcomTags.count(key)) continue;
            anyNotFound = true;
            if (!headed) {
                notFound += "\n\n***** " + language.name + " Language *****";
                headed = true;
            }
            notFound += "\n" + key;
        }
    }
    if (collected.ignored.empty() && !anyNotFound && added.empty()) return result;
    std::string& report = result.report;
    if (!collected.ignored.empty()) {
        section(report, "\nThe following language keys were ignored when synchronizing the strings\n");
        report += "\n";
        for (const std::string& key : collected.ignored.keys()) report += "\n" + key;
    }
    if (anyNotFound) {
        section(report, "\nThe following existing keys were not found in any template and are not GEDCOM tags\n");
        report += notFound;
    }
    if (!added.empty()) {
        section(report, "\nThe following keys were added to languages\n");
        for (const std::string& note : added) report += "\n" + note;
    }
    return result;
}

std::string exportLanguageTable(const std::vector<Language>& languages) {
    std::vector<std::string> header{"Key"};
    std::vector<std::vector<std::string>> rows;
    // Holds row indexes, which stay valid when `rows` grows and moves its elements.
    std::unordered_map<std::string, std::size_t> rowOf;
    for (std::size_t column = 0; column < languages.size(); ++column) {
        header.push_back(languages[column].name);
        const Dictionary& strings = languages[column].strings;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            const std::string& key = strings.keyAt(i);
            auto [at, fresh] = rowOf.emplace(key, rows.size());
            if (fresh) rows.push_back({key});
            // Cell 0 is the key, so the text of language `column` belongs in cell column + 1. A
            // key first met in the third language starts as {key} and gets two empty cells before
            // its text. Rows are not filled up after their last text; the import skips columns a
            // row does not reach.
            std::vector<std::string>& row = rows[at->second];
            while (row.size() < column + 1) row.emplace_back();
            row.push_back(strings.valueAt(i).toString());
        }
    }
    auto join = [](const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
        return line + "\n";
    };
    std::string text = join(header);
    for (const auto& row : rows) text += join(row);
    return text;
}

// Plain ASCII already passes the first test. Mac OS Roman is taken only if every byte decodes,
// while the Latin-1 result is used whatever its invalid count.
std::string decodeImportedText(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    const DecodeResult roman = SingleByteCodec::forEncoding(TextEncoding::MacOSRoman)->decode(bytes);
    if (roman.invalidCount == 0) return roman.text;
    return SingleByteCodec::forEncoding(TextEncoding::ISOLatin1)->decode(bytes).text;
}

std::variant<LanguageTable, std::string> readLanguageTable(std::string_view bytes) {
    const std::vector<std::string> lines = splitLines(decodeImportedText(bytes));
    if (lines.size() < 2) return std::string("The selected file does not have any content.");
    LanguageTable table;
    for (const std::string& line : lines) table.lines.push_back(splitTabs(line));
    const std::vector<std::string>& header = table.lines.front();
    if (header.size() < 2) return std::string("The selected file does not have enough columns for strings.");
    // Blanks and case around the label do not matter, so " KEY " passes.
    std::string first = trimmed(header.front());
    first = asciiLower(first);
    if (first != "key") return std::string("The file may not have strings because the first column is not labeled 'Key'.");
    // Columns keep their index in the line: Key, Context, French gives the single entry 2,
    // "French". That index, not the position in languageColumns, is what importLanguageColumn
    // expects.
    for (std::size_t i = 1; i < header.size(); ++i) {
        const std::string title = trimmed(header[i]);
        if (title != "Context") table.languageColumns.emplace_back(i, title);
    }
    return table;
}

// The count covers every line after the header, with or without text.
std::string describeLanguageTable(const LanguageTable& table) {
    std::string names;
    for (const auto& [index, title] : table.languageColumns) names += (names.empty() ? "<" : ", <") + title + ">";
    return "The selected file has " + std::to_string(table.stringCount()) +
           " strings to import for the following languages: " + names;
}

// With A = "1" in the language and a row giving A = "2", Replace and Merge both set "2", while Add
// keeps "1" and answers nullopt if nothing else is new. Replace also drops the keys the column has
// no text for.
std::optional<Dictionary> importLanguageColumn(const Dictionary& language, const LanguageTable& table,
                                               std::size_t column, ImportStyle style) {
    Dictionary strings = style == ImportStyle::Replace ? Dictionary{} : language;
    // Replace always answers a dictionary, even an empty one.
    bool changed = style == ImportStyle::Replace;
    for (std::size_t n = 1; n < table.lines.size(); ++n) {
        const std::vector<std::string>& fields = table.lines[n];
        if (column >= fields.size()) continue;
        const std::string key = trimmed(fields.front());
        // The check is against the growing result, so for a key repeated in the table Add keeps
        // the first text, while the other styles keep the last.
        if (style == ImportStyle::Add && strings.contains(key)) continue;
        const std::string text = trimmed(fields[column]);
        // An empty cell means no translation; it never erases a text that Merge or Add started
        // with.
        if (text.empty()) continue;
        strings.set(key, Value(text));
        changed = true;
    }
    if (!changed) return std::nullopt;
    return strings;
}

}  // namespace kl
