/*
 * Builds menu trees from the extensions and bookmarks found in the user and System library
 * folders. fillLibraryMenu() chooses the libraries and fillFromFolder() reads one folder; they
 * call each other to descend into subfolders. Each extension found is appended to pluginList_ and
 * its index there becomes the item's tag, which plugInAtIndex() turns back into a path. The
 * documentation menu is derived from that list, so it must be filled after the scripts menu, and a
 * rebuild makes tags handed out earlier stale.
 */
#include "app/LibraryMenus.h"

#include <algorithm>
#include <system_error>

#include "foundation/AsciiText.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr int userExtensionsTag = 8003;
constexpr int anyExtensionsTag = 8005;

// Nullopt means that the folder could not be opened even through its canonical path; an empty
// vector means that it opened and holds nothing.
std::optional<std::vector<fs::directory_entry>> listFolder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        const fs::path resolved = fs::canonical(folder, error);
        if (error) return std::nullopt;
        it = fs::directory_iterator(resolved, error);
        if (error) return std::nullopt;
    }
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : it) entries.push_back(entry);
    // Directory iteration has no defined order, so sorting keeps menu positions and tags the same
    // between builds of unchanged folders. Names compare by character code: "Zeta" comes before
    // "alpha".
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

// The extension in lower case without its dot: "Report.KPLUG" gives "kplug", and a name without an
// extension gives an empty string.
std::string kindOf(const fs::path& name) {
    const std::string extension = name.extension().string();
    return extension.empty() ? std::string() : asciiLower(extension.substr(1));
}

bool isFolder(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_directory(error);
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

LibraryMenuItem heading(std::string title) { return LibraryMenuItem(std::move(title)); }

void uncheck(std::vector<LibraryMenuItem>& menu) {
    for (auto& item : menu) {
        item.checked = false;
        uncheck(item.submenu);
    }
}

void checkFormat(std::vector<LibraryMenuItem>& menu, const fs::path& format) {
    for (auto& item : menu) {
        // The paths are compared as written, without resolving links, so the current format must
        // be spelled the way the menu built it: library folder plus package name.
        if (!item.path.empty() && kindOf(item.path) == "kfrmt" && item.path == format) item.checked = true;
        checkFormat(item.submenu, format);
    }
}

}  // namespace

LibraryMenus::LibraryMenus(FolderOf userFolder, FolderOf systemFolder)
    : userFolder_(std::move(userFolder)), systemFolder_(std::move(systemFolder)) {}

const std::vector<std::string>& LibraryMenus::extensionKinds() {
    static const std::vector<std::string> kinds{"scpt", "applescript", "py", "kplug", "kfrmt", "klscpt"};
    return kinds;
}

void LibraryMenus::buildScriptsMenu(const std::string& language, const std::string& currentFormat) {
    pluginList_.clear();
    numUserExtensions_ = 0;
    scriptsMenu_.clear();
    fillLibraryMenu(scriptsMenu_, {"Formats", "Scripts"}, BothLibraries, extensionKinds());
    fillDocumentationMenu(language);
    checkCurrentFormat(currentFormat);
}

// Bookmarks never enter pluginList_, and a request for the user library alone returns before
// numUserExtensions_ is set, so this can run at any time without disturbing the tags of the
// scripts menu.
void LibraryMenus::buildBookmarksMenu() {
    bookmarksMenu_.clear();
    fillLibraryMenu(bookmarksMenu_, {"Bookmarks"}, UserLibrary, {"webloc"});
}

int LibraryMenus::fillLibraryMenu(std::vector<LibraryMenuItem>& menu, const std::vector<std::string>& paths,
                                  Which which, const std::vector<std::string>& extensions) {
    int at = 0;
    if (which != SystemLibrary) {
        for (const std::string& path : paths)
            fillFromFolder(menu, at, userFolder_(path), path, which, UserLibrary, extensions);
        if (which == UserLibrary) return at;
        // Only user extensions are listed at this point, so the count marks the border: with 3 of
        // them, indexes 0 to 2 are the user's and System extensions start at 3.
        numUserExtensions_ = static_cast<int>(pluginList_.size());
    }
    const std::size_t base = menu.size();
    for (const std::string& path : paths) {
        const fs::path folder = systemFolder_(path);
        // The size still equals base only until the heading goes in, so it is inserted once,
        // before the first System folder that has entries. With no such folder the menu gets no
        // separator or heading.
        if (which == BothLibraries && menu.size() == base) {
            auto entries = listFolder(folder);
            if (!entries || entries->empty()) continue;
            LibraryMenuItem separator;
            separator.separator = true;
            menu.insert(menu.begin() + at, {separator, heading("--- System Extensions ---")});
            at += 2;
        }
        fillFromFolder(menu, at, folder, path, which, SystemLibrary, extensions);
    }
    return at;
}

// "which" is the whole request and "pass" the library being read now. "at" is the insertion point
// shared with the caller; it must advance with each item inserted, or later items would land in
// front of earlier ones.
int LibraryMenus::fillFromFolder(std::vector<LibraryMenuItem>& menu, int& at, const fs::path& folder,
                                 const std::string& path, Which which, Which pass,
                                 const std::vector<std::string>& extensions) {
    // A library folder is anybody's to fill: a link back to a folder being
    // read (two links to "." made the walk double at every step) is no
    // category, and categories end at a depth no menu needs.
    if (static_cast<int>(std::count(path.begin(), path.end(), '/')) >= kMaxCategoryDepth) return at;
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) return at;
    if (std::find(walking_.begin(), walking_.end(), real) != walking_.end()) return at;
    walking_.push_back(real);
    // Pops the folder on every return path. walking_ therefore holds only the folders now being
    // descended through, and a folder reached again from a sibling category is still read.
    struct Leave {
        std::vector<fs::path>& walking;
        ~Leave() { walking.pop_back(); }
    } leave{walking_};
    auto entries = listFolder(folder);
    if (!entries || entries->empty()) return at;
    // Since "at" moves past 0 here, a second user folder adds no second heading. Submenus get none
    // either, because the recursion passes a single library as "which".
    if (pass == UserLibrary && which == BothLibraries && at == 0) menu.insert(menu.begin() + at++, heading("--- User Extensions ---"));
    const bool styles = path == "Formats";
    std::vector<LibraryMenuItem> stylesMenu;
    auto add = [&](LibraryMenuItem item) {
        if (styles)
            stylesMenu.push_back(std::move(item));
        else
            menu.insert(menu.begin() + at++, std::move(item));
    };
    std::vector<std::string> categories;
    for (const auto& entry : *entries) {
        const std::string name = entry.path().filename().string();
        const std::string kind = kindOf(name);
        if (std::find(extensions.begin(), extensions.end(), kind) != extensions.end()) {
            // getItemTitle() also appends the extension to pluginList_, so it must run before the
            // tag is taken: the third extension leaves a size of 3 and gets tag 2. Testing the
            // extension before isFolder() keeps a package that is a folder from being opened as a
            // category.
            LibraryMenuItem item(getItemTitle(name, folder, kind));
            if (kind != "webloc") item.tag = static_cast<int>(pluginList_.size()) - 1;
            item.path = folder / name;
            add(std::move(item));
        } else if (isFolder(entry)) {
            categories.push_back(name);
        }
    }
    // Categories wait until the folder's own items are in, so they follow them in the menu. A
    // category whose submenu stays empty is dropped.
    for (const std::string& category : categories) {
        LibraryMenuItem item(category);
        fillLibraryMenu(item.submenu, {path + "/" + category}, pass, extensions);
        if (!item.submenu.empty()) add(std::move(item));
    }
    if (!stylesMenu.empty()) {
        LibraryMenuItem item("Browser Styles");
        item.submenu = std::move(stylesMenu);
        menu.insert(menu.begin() + at++, std::move(item));
    }
    return at;
}

std::string LibraryMenus::getItemTitle(const std::string& name, const fs::path& folder, const std::string& kind) {
    // The entry is made even when the manifest turns out to be unreadable, so the item's tag still
    // leads to its package.
    if (kind != "webloc") pluginList_.push_back(folder / name);
    if (kind == "kplug") {
        const fs::path manifestFile = folder / name / "manifest.plist";
        std::string why;
        if (auto manifest = PropertyList::readDictionaryFile(manifestFile, &why)) {
            if (const Value* command = manifest->get("menu command"); command && command->isString())
                return *command->string();
        } else if (std::error_code ignored; fs::exists(manifestFile, ignored)) {
            // The item stays, titled by its name; whoever wonders why it
            // will not run learns here which list was refused.
            Logger::log("The manifest of the extension \"{}\" is left out: {}", (folder / name).string(), why);
        }
    }
    return fs::path(name).stem().string();
}

void LibraryMenus::fillDocumentationMenu(const std::string& language) {
    documentationMenu_.clear();
    for (std::size_t n = 0; n < pluginList_.size(); ++n) {
        const fs::path& package = pluginList_[n];
        const std::string kind = kindOf(package);
        std::string title;
        fs::path help;
        if (kind == "kplug") {
            auto manifest = PropertyList::readDictionaryFile(package / "manifest.plist");
            const Value* file = manifest ? manifest->get("help") : nullptr;
            // An extension without an existing help file gets no entry. Passing this test also
            // proves that the manifest was read, which the lines below rely on.
            if (!file || !file->isString() || !isFile(package / *file->string())) continue;
            help = package / *file->string();
            const Value* command = manifest->get("menu command");
            title = command && command->isString() ? *command->string() : package.stem().string();
            if (const Value* category = manifest->get("category"); category && category->isString())
                title = *category->string() + " - " + title;
        } else if (kind == "kfrmt") {
            // Help in the current language comes first, then English; a format with neither is
            // skipped.
            help = package / (language + ".html");
            if (!isFile(help)) help = package / "English.html";
            if (!isFile(help)) continue;
            title = "Browser Style - " + package.stem().string();
        } else {
            continue;
        }
        // The prefix goes on last: category "Reports" and command "List" in a user extension give
        // "User: Reports - List".
        if (static_cast<int>(n) < numUserExtensions_) title = "User: " + title;
        LibraryMenuItem item(title);
        // The tag is the index of the package in pluginList_, while the path is that of the help
        // file.
        item.tag = static_cast<int>(n);
        item.path = help;
        documentationMenu_.push_back(std::move(item));
    }
}

void LibraryMenus::checkCurrentFormat(const std::string& currentFormat) {
    // Old marks are cleared first, so this can also be called after a format switch without
    // rebuilding the menu.
    uncheck(scriptsMenu_);
    checkFormat(scriptsMenu_, fs::path(currentFormat));
}

std::optional<fs::path> LibraryMenus::plugInAtIndex(int tag) const {
    if (tag < 0 || tag >= static_cast<int>(pluginList_.size())) return std::nullopt;
    return pluginList_[static_cast<std::size_t>(tag)];
}

bool LibraryMenus::validateMenuTag(int tag) const {
    // Just these two tags depend on what the last build found; any other tag is valid, even one
    // that plugInAtIndex() would answer with nullopt.
    if (tag == anyExtensionsTag) return !pluginList_.empty();
    if (tag == userExtensionsTag) return numUserExtensions_ != 0;
    return true;
}

}  // namespace kl
