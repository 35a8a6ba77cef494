/*
 * Answers whether pages can be handed to a browser by reading the environment and the desktop's
 * own files. isRegistered asks the cheapest source first: the BROWSER variable, then the
 * association lists, whose entries must be installed, and last the desktop entries in the
 * applications folders. The first hit ends the search. Files that cannot be read count as naming
 * nothing, and no result is kept, so a later call looks again. wantsBrowser is separate and judges
 * only the text of an address.
 */
#include "app/DesktopBrowser.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/AsciiText.h"
#include "foundation/RegularFile.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// A list or desktop entry larger than this is no one's real list.
constexpr std::size_t kMaxListBytes = std::size_t(1) << 20;
// Applications folders are looked through up to this many entries each.
constexpr int kMaxEntries = 5000;

constexpr std::string_view kWebTypes[] = {"x-scheme-handler/http", "x-scheme-handler/https"};

// Empty parts are dropped, so "a;;b;" gives a and b. At the last part end is text.size(), so start
// passes it and the loop stops.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Strips \r as well, so lines of a file with CRLF ends still match the group names and keys
// compared below.
std::string trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(start, end - start + 1));
}

struct Folders {
    std::vector<fs::path> config;        // mimeapps.list here
    std::vector<fs::path> applications;  // mimeapps.list, mimeinfo.cache and desktop entries here
    std::vector<std::string> desktops;   // lower-cased names of XDG_CURRENT_DESKTOP
};

// An absolute folder from the variable, else the fallback.
std::vector<fs::path> folders(const DesktopBrowser::Environment& environment, const char* listName,
                              const std::string& fallback) {
    // An unset and an empty variable both take the fallback. Relative parts are dropped, and a
    // variable with nothing but relative parts gives no folder here.
    const std::string list = environment(listName).value_or("");
    std::vector<fs::path> out;
    for (const std::string& part : split(list.empty() ? fallback : list, ':'))
        if (!part.empty() && part.front() == '/') out.emplace_back(part);
    return out;
}

Folders foldersOf(const DesktopBrowser::Environment& environment) {
    Folders f;
    const std::string home = environment("HOME").value_or("");
    // The fallback is passed empty so that an empty result means the variable gave no absolute
    // folder; only then is the one below HOME used.
    const auto homeFolder = [&](const char* name, const char* below) {
        auto own = folders(environment, name, {});
        if (own.empty() && !home.empty() && home.front() == '/') own.push_back(fs::path(home) / below);
        return own;
    };
    f.config = homeFolder("XDG_CONFIG_HOME", ".config");
    for (fs::path& folder : folders(environment, "XDG_CONFIG_DIRS", "/etc/xdg")) f.config.push_back(std::move(folder));
    std::vector<fs::path> data = homeFolder("XDG_DATA_HOME", ".local/share");
    for (fs::path& folder : folders(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        data.push_back(std::move(folder));
    for (const fs::path& folder : data) f.applications.push_back(folder / "applications");
    // Lower-cased because the names become file name prefixes: "GNOME" leads to
    // gnome-mimeapps.list.
    for (const std::string& name : split(environment("XDG_CURRENT_DESKTOP").value_or(""), ':'))
        f.desktops.push_back(asciiLower(name));
    return f;
}

bool isWebType(std::string_view type) {
    for (std::string_view web : kWebTypes)
        if (type == web) return true;
    return false;
}

// The desktop entries a list (mimeapps.list, mimeinfo.cache) names for web
// addresses, in any group but the removed associations.
std::vector<std::string> entriesListed(const fs::path& list) {
    std::vector<std::string> named;
    const auto text = regular_file::read(list, kMaxListBytes);
    if (!text) return named;
    bool removed = false;
    for (const std::string& raw : split(*text, '\n')) {
        const std::string line = trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Holds until the next group header, so removals may stand before or after the other
            // groups.
            removed = line == "[Removed Associations]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (removed || equals == std::string::npos || !isWebType(trimmed(line.substr(0, equals)))) continue;
        for (const std::string& entry : split(line.substr(equals + 1), ';'))
            if (!trimmed(entry).empty()) named.push_back(trimmed(entry));
    }
    return named;
}

// Whether a desktop entry of that id is installed: "a-b.desktop" may also
// stand for "a/b.desktop".
bool isInstalled(const std::string& id, const std::vector<fs::path>& applications) {
    // The id is joined to a folder as a file name, so one that brings its own slash or names a
    // folder is refused.
    if (id.find('/') != std::string::npos || id == "." || id == "..") return false;
    for (const fs::path& folder : applications) {
        if (regular_file::isReadable(folder / id)) return true;
        std::string nested = id;
        // Dashes turn into slashes from the left and stay turned: "a-b-c.desktop" is tried as
        // "a/b-c.desktop", then as "a/b/c.desktop".
        for (std::size_t dash = nested.find('-'); dash != std::string::npos; dash = nested.find('-', dash + 1)) {
            nested[dash] = '/';
            if (regular_file::isReadable(folder / nested)) return true;
        }
    }
    return false;
}

// Whether a desktop entry says it takes web addresses and is not hidden.
bool entryTakesWebAddresses(const fs::path& entry) {
    const auto text = regular_file::read(entry, kMaxListBytes);
    if (!text) return false;
    // takes is kept rather than returned at once, since a Hidden=true line may follow the MimeType
    // line.
    bool inEntry = false, takes = false;
    for (const std::string& raw : split(*text, '\n')) {
        const std::string line = trimmed(raw);
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        if (line == "Hidden=true") return false;
        if (line.starts_with("MimeType="))
            for (const std::string& type : split(line.substr(9), ';'))
                if (isWebType(trimmed(type))) takes = true;
    }
    return takes;
}

}  // namespace

bool DesktopBrowser::isRegistered(const Environment& environment) {
    if (!environment("BROWSER").value_or("").empty()) return true;
    const Folders f = foldersOf(environment);
    // The order of the lists does not affect the answer, since one list that names an installed
    // entry is enough.
    std::vector<fs::path> lists;
    for (const fs::path& folder : f.config) {
        for (const std::string& desktop : f.desktops) lists.push_back(folder / (desktop + "-mimeapps.list"));
        lists.push_back(folder / "mimeapps.list");
    }
    for (const fs::path& folder : f.applications) {
        for (const std::string& desktop : f.desktops) lists.push_back(folder / (desktop + "-mimeapps.list"));
        lists.push_back(folder / "mimeapps.list");
        lists.push_back(folder / "mimeinfo.cache");
    }
    for (const fs::path& list : lists)
        for (const std::string& id : entriesListed(list))
            if (isInstalled(id, f.applications)) return true;
    // Reached when no list names an installed entry. The error_code forms keep a missing folder
    // from throwing, so it is passed over. seen counts every entry of the folder, not just desktop
    // entries, and starts again for the next folder.
    for (const fs::path& folder : f.applications) {
        std::error_code error;
        int seen = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end && seen < kMaxEntries;
             it.increment(error), ++seen)
            if (it->path().extension() == ".desktop" && entryTakesWebAddresses(it->path())) return true;
    }
    return false;
}

bool DesktopBrowser::isRegistered() {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    return isRegistered([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

bool DesktopBrowser::wantsBrowser(const std::string& address) {
    const std::string lower = asciiLower(address);
    if (lower.starts_with("http:") || lower.starts_with("https:")) return true;
    if (!lower.starts_with("file:")) return false;
    const std::string path = lower.substr(0, lower.find_first_of("?#"));
    return path.ends_with(".html") || path.ends_with(".htm");
}

}  // namespace kl
