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

std::string PackageImport::uniqueImageName(const std::string& base,
                                           const std::function<bool(const std::string&)>& taken) {
    std::string name = base;
    for (int n = 1; taken(name); ++n) name = base + "_" + std::to_string(n);
    return name;
}

std::vector<std::string> PackageImport::pictureNames(const std::vector<std::string>& fileNames,
                                                     const std::vector<bool>& shown) {
    // The file that keeps each plain name, by its index.
    std::map<std::string, std::size_t> keeps;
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
    std::set<std::string> taken;
    for (const auto& [plain, file] : keeps) taken.insert(plain);
    std::vector<std::string> names(fileNames.size());
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        const std::string plain = deletingPathExtension(fileNames[i]);
        if (keeps.at(plain) == i) {
            names[i] = plain;
            continue;
        }
        names[i] = uniqueImageName(plain, [&taken](const std::string& name) { return taken.contains(name); });
        taken.insert(names[i]);
    }
    return names;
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
    for (std::size_t at = 0, count = 0; at < text.size(); at += count) {
        if (utf8::decodeAt(text, at, &count) == utf8::ReplacementCharacter && count == 1) {
            if (error) *error = "The file is not UTF-8 text.";
            return std::nullopt;
        }
    }
    return text;
}

}  // namespace kl
