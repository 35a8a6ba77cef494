/*
 * Keeps the recent list entirely in the user defaults. Adding a path filters it, reads the stored
 * list, rebuilds it with the new path in front and writes the whole array back, so the object
 * itself caches nothing. Reading does not apply that filter again.
 */
#include "app/RecentDocuments.h"

#include <algorithm>

#include "app/LibraryFolder.h"
#include "foundation/AsciiText.h"
#include "foundation/Value.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSampleDatabase = LibraryFolder::sampleDatabase;

// A package path may be given with its trailing "/".
std::string withoutSlash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

bool RecentDocuments::isListable(const fs::path& path) {
    // The slash has to go first: "Plain.kfrmt/" ends in an empty file name, so its extension would
    // be empty and the package would pass.
    const std::string text = withoutSlash(path.string());
    const std::string extension = asciiLower(fs::path(text).extension().string());
    if (extension == ".kfrmt" || extension == ".kplug") return false;
    return !(text.size() > kSampleDatabase.size() && text.ends_with(kSampleDatabase));
}

bool RecentDocuments::noteNewRecentDocumentURL(const fs::path& path) {
    if (!isListable(path)) return false;
    const std::string text = withoutSlash(path.string());
    // Starting with the new path and skipping its equal moves a known path to the front instead of
    // listing it twice. With ten others stored, the last one falls out.
    Array list{Value(text)};
    for (const fs::path& known : recentDocumentURLs())
        if (known.string() != text && list.size() < maximumCount) list.push_back(Value(known.string()));
    defaults_.setObject(Value(std::move(list)), defaultsKey);
    return true;
}

std::vector<fs::path> RecentDocuments::recentDocumentURLs() const {
    std::vector<fs::path> paths;
    if (auto list = defaults_.arrayForKey(defaultsKey))
        for (const Value& item : *list)
            if (auto text = item.string(); text && !text->empty()) paths.emplace_back(*text);
    return paths;
}

void RecentDocuments::clearRecentDocuments() { defaults_.removeObjectForKey(defaultsKey); }

}  // namespace kl
