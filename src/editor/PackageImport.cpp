/*
 * Finds free names for files brought into a package, chooses a list for them by extension, and
 * reads their text. The single-name functions start from the wanted name and count up until a
 * `taken` test answers false. pictureNames plans a whole batch instead, since each name depends on
 * those given to the others. Names are not reserved here: a caller must record one before asking
 * for the next, or it can get the same name twice.
 */
#include "editor/PackageImport.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "editor/ItemList.h"
#include "foundation/AsciiText.h"
#include "foundation/Utf8.h"
#include "model/wex.h"

namespace kl {

// The extension is dropped and the words are joined with underscores; a name that leaves no words
// becomes "image".
std::string PackageImport::imageName(const std::string& fileName, const ItemList& images) {
    std::string base;
    for (const std::string& word : wex::notWhiteArgs(deletingPathExtension(fileName))) {
        if (word.empty()) continue;
        if (!base.empty()) base += "_";
        base += word;
    }
    if (base.empty()) base = "image";
    return uniqueImageName(base, images);
}

std::string PackageImport::uniqueImageName(const std::string& base, const ItemList& images) {
    return uniqueImageName(base, [&images](const std::string& name) { return !images.uniqueName(name); });
}

// Tries base, then base_1, base_2 and so on. The loop ends only when `taken` answers false, so the
// test must leave some count free.
std::string PackageImport::uniqueImageName(const std::string& base,
                                           const std::function<bool(const std::string&)>& taken) {
    std::string name = base;
    for (int n = 1; taken(name); ++n) name = base + "_" + std::to_string(n);
    return name;
}

// Picks one file to keep each plain name, then counts up for the rest: with a.png and a.jpg both
// shown, a.png keeps "a" and a.jpg becomes "a_1" if that is free. `shown` needs an entry for each
// file name, and the result follows the order of fileNames. savedAs must give a different file as
// the count rises, or the search for a free one may not end.
std::vector<std::string> PackageImport::pictureNames(
    const std::vector<std::string>& fileNames, const std::vector<bool>& shown, const std::vector<std::string>& others,
    const std::function<std::string(std::size_t, const std::string&)>& savedAs) {
    // The file that keeps each plain name, by its index.
    std::map<std::string, std::size_t> keeps;
    // Lower wins: a shown .png, then a shown .tiff, then all others. Equal ranks fall back to the
    // smaller file name, so the choice does not hang on the order of the input.
    const auto rank = [&](std::size_t i, const std::string& plain) {
        if (!shown[i]) return 2;
        if (fileNames[i] == plain + ".png") return 0;
        if (fileNames[i] == plain + ".tiff") return 1;
        return 2;
    };
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        const std::string plain = deletingPathExtension(fileNames[i]);
        const auto [kept, added] = keeps.emplace(plain, i);
        if (added) continue;
        const std::size_t other = kept->second;
        const int mine = rank(i, plain), theirs = rank(other, plain);
        if (mine < theirs || (mine == theirs && fileNames[i] < fileNames[other])) kept->second = i;
    }
    const std::set<std::string> carried(others.begin(), others.end());
    std::set<std::string> entries(fileNames.begin(), fileNames.end());
    entries.insert(others.begin(), others.end());
    std::set<std::string> taken;
    // Plain names are reserved before any counting, so a counted "a_1" cannot take the name of a
    // file that is itself called a_1.
    for (const auto& [plain, file] : keeps) taken.insert(plain);
    // The files the pictures are saved as.
    std::set<std::string> saved;
    std::vector<std::optional<std::string>> names(fileNames.size());
    for (const auto& [plain, i] : keeps) {
        // Only `others` and files already saved are checked, not `entries`: that set holds the
        // picture's own file name, and a.png saved as a.png would clash with itself.
        const std::string file = savedAs(i, plain);
        if (!carried.contains(file) && saved.insert(file).second) names[i] = plain;
    }
    // The count of a plain name goes on from where its last one stopped:
    // what is taken only grows, so no count is tried twice, however many
    // files share the name.
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        if (names[i]) continue;
        const std::string plain = deletingPathExtension(fileNames[i]);
        int& count = counts[plain];
        std::string name, file;
        do {
            name = plain + "_" + std::to_string(++count);
            file = savedAs(i, name);
        } while (taken.contains(name) || entries.contains(file) || saved.contains(file));
        taken.insert(name);
        saved.insert(file);
        names[i] = std::move(name);
    }
    std::vector<std::string> result;
    result.reserve(names.size());
    // Each name is set by now, by one of the two loops above.
    for (std::optional<std::string>& name : names) result.push_back(std::move(*name));
    return result;
}

std::optional<std::string> PackageImport::listForFile(const std::string& fileName) {
    if (hasExtensionAmong(fileName, {"py", "klscpt"})) return "Scripts";
    if (hasExtensionAmong(fileName, {"txt", "tex"})) return "Text Files";
    if (hasExtensionAmong(fileName, {"html", "htm", "css"})) return "Documentation";
    return std::nullopt;
}

std::string PackageImport::carriedName(const std::string& fileName, const Dictionary& otherFiles) {
    return carriedName(fileName, [&otherFiles](const std::string& name) { return otherFiles.contains(name); });
}

// The count goes before the extension, after a space: "notes.txt" becomes "notes 1.txt", then
// "notes 2.txt".
std::string PackageImport::carriedName(const std::string& fileName, const std::function<bool(const std::string&)>& taken) {
    const std::string extension = pathExtension(fileName);
    const std::string base = deletingPathExtension(fileName);
    std::string name = fileName;
    // A name without extension takes no trailing full stop.
    for (int n = 1; taken(name); ++n)
        name = base + " " + std::to_string(n) + (extension.empty() ? "" : "." + extension);
    return name;
}

std::optional<std::string> PackageImport::readText(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = "The file could not be read.";
        return std::nullopt;
    }
    // A replacement character really present in the text takes three bytes in UTF-8, so only one
    // that used up a single byte marks malformed input. An empty file passes and gives an empty
    // text, not nullopt.
    for (std::size_t at = 0, count = 0; at < text.size(); at += count) {
        if (utf8::decodeAt(text, at, &count) == utf8::ReplacementCharacter && count == 1) {
            if (error) *error = "The file is not UTF-8 text.";
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace kl
