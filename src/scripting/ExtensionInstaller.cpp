/*
 * Installs packages and lone script files into the user or system library and removes the ones the
 * user picks. Each path to install goes through installOne, which takes the category from the
 * manifest, gets the target from destination, settles what happens to a copy already there, and
 * writes the new one beside it before swapping. Removal numbers the entries of the library's
 * menus, shows them as a list and deletes the chosen rows. A run of either that completes rebuilds
 * the menu.
 */
#include "scripting/ExtensionInstaller.h"

#include <system_error>

#include "app/LibraryFolder.h"
#include "foundation/AsciiText.h"
#include "foundation/InsidePath.h"
#include "foundation/Logger.h"
#include "foundation/PackageSwap.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

struct Manifest {
    std::string category;
    std::string menuCommand;
};

// A missing manifest, or a value that is not a string, leaves the field empty; callers read empty
// as "not given", not as an error.
Manifest readManifest(const fs::path& item) {
    Manifest manifest;
    if (auto list = PropertyList::readDictionaryFile(item / "manifest.plist")) {
        if (const Value* category = list->get("category"); category && category->isString())
            manifest.category = *category->string();
        if (const Value* command = list->get("menu command"); command && command->isString())
            manifest.menuCommand = *command->string();
    }
    return manifest;
}

bool isFormat(const fs::path& path) { return asciiLower(path.extension().string()) == ".kfrmt"; }

// canonical fails for a path that does not exist, such as a library folder not made yet; the path
// is then only tidied as text.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? path.lexically_normal() : real;
}

// Paths that cannot be compared, such as a target not there yet, count as different.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// With the folder "/L/Scripts", "/L/Scripts/Dates/Age.x" becomes "Dates/Age". The slash added to
// the prefix keeps "/L/Scripts2" from matching. A path in none of the folders keeps its full
// length and loses just its extension.
std::string relativeName(const fs::path& path, const std::vector<fs::path>& folders) {
    const std::string text = path.string();
    for (const fs::path& folder : folders) {
        const std::string prefix = folder.string() + "/";
        if (text.starts_with(prefix)) return fs::path(text.substr(prefix.size())).replace_extension().string();
    }
    return fs::path(path).replace_extension().string();
}

const char* const kInformative =
    "You can use the \"Documentation...\" command in the \"Extensions\" menu to learn how to use installed "
    "extensions.";

}  // namespace

ExtensionInstaller::ExtensionInstaller(LibraryFolder& library, ExtensionPrompts prompts, fs::path currentFormat)
    : library_(library), prompts_(std::move(prompts)), currentFormat_(std::move(currentFormat)) {}

// Judges the text alone; links on the disk are left to destination. Empty passes and means the
// library folder itself, "Reports/Charts" passes, "/tmp" and "../Formats" do not. Whole parts are
// compared, so a name like "a..b" is accepted.
bool ExtensionInstaller::categoryIsSafe(const std::string& category) {
    if (category.find('\0') != std::string::npos) return false;
    const fs::path path(category);
    if (path.is_absolute()) return false;
    for (const fs::path& part : path)
        if (part == "." || part == "..") return false;
    return true;
}

// For a script package "Age.x" of category "Dates" this is "Dates/Age.x" under Scripts. It gives
// nullopt when the category is refused or when the name does not resolve inside the base.
std::optional<fs::path> ExtensionInstaller::destination(const fs::path& item, Location location,
                                                       const std::string& category) const {
    if (!categoryIsSafe(category)) return std::nullopt;
    const std::string folder = isFormat(item) ? "Formats" : "Scripts";
    const fs::path base =
        resolved(location == UserLibrary ? library_.libraryFile(folder) : library_.rootLibraryFile(folder));
    // A category may name a folder that an earlier extension brought as a
    // link; the package goes where every link on the way stays inside.
    fs::path named = PackageSwap::packagePath(item).filename();
    if (!category.empty()) named = fs::path(category) / named;
    return InsidePath::resolve(base, named);
}

// Returns how many paths installOne accepted, which includes an item that already sits at its
// target.
int ExtensionInstaller::installPlugIns(const std::vector<fs::path>& paths, Location location, int method) {
    int installed = 0;
    // failures_ adds up over the installer's life, so this batch's failures show just as a rise
    // above the starting count.
    const int failedBefore = failures_;
    Manifest last;
    for (const fs::path& path : paths) {
        if (installOne(path, location, method)) {
            ++installed;
            last = readManifest(path);
        }
    }
    library_.buildScriptsMenu();
    // A failure is never followed by word of success when nothing installed.
    if (method != askAndReport || (installed == 0 && failures_ > failedBefore)) return installed;
    std::string message = "The installed extensions are now available in the \"Extensions\" menu.";
    // The place can be named for a single item alone, and last is then that item's manifest:
    // category "Dates" with command "Age" reads "Dates/Age".
    if (installed == 1) {
        if (!last.category.empty() && !last.menuCommand.empty())
            message = "The installed extension is now available at " + last.category + "/" + last.menuCommand +
                      " in the \"Extensions\" menu.";
        else if (!last.category.empty())
            message = "The installed extension is now in the \"" + last.category +
                      "\" submenu in the \"Extensions\" menu.";
        else if (!last.menuCommand.empty())
            message = "The installed extension is now available at \"" + last.menuCommand +
                      "\" in the \"Extensions\" menu.";
        else
            message = "The installed extension is now available in the \"Extensions\" menu.";
    }
    if (prompts_.infoAlert) prompts_.infoAlert(message, kInformative);
    return installed;
}

// True means the item is in place; false covers both a skip and a failure, and what goes through
// critical is counted as a failure.
bool ExtensionInstaller::installOne(const fs::path& given, Location location, int method) {
    const fs::path item = PackageSwap::packagePath(given);
    const std::string name = item.filename().string();
    const Manifest manifest = readManifest(item);
    // Counts before it looks for the prompt, so a failure is known to installPlugIns even when no
    // alert can be shown.
    auto critical = [&](const std::string& message, const std::string& informative) {
        ++failures_;
        if (prompts_.criticalAlert) prompts_.criticalAlert(message, informative);
    };
    const std::optional<fs::path> place = destination(item, location, manifest.category);
    if (!place) {
        critical("The extension '" + name + "' could not be installed at its requested location",
                 "The extension's category must be a folder name inside the library");
        return false;
    }
    const fs::path& target = *place;
    // The item is its own target, so there is nothing to copy or overwrite.
    if (sameFile(item, target)) return true;

    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // installed item.
    const bool present = fs::exists(fs::symlink_status(target, error));
    if (present) {
        if (method == keepInstalled) return false;
        // Without an askOverwrite prompt the answer is taken as no. A method other than these two
        // goes on to replace the old copy unasked.
        if (method == askAndReport &&
            !(prompts_.askOverwrite &&
              prompts_.askOverwrite("The extension '" + name + "' is already installed",
                                    "Would you like to overwrite the previous version or skip this installation?")))
            return false;
    }
    // The category's folder, or a library's own Scripts or Formats folder
    // that was never made, is made now.
    {
        const fs::path folder = target.parent_path();
        // Here links are followed, so a category folder that is a link to a directory is accepted
        // as a directory.
        const fs::file_status status = fs::status(folder, error);
        if (fs::exists(status) && !fs::is_directory(status)) {
            critical("The extension '" + name + "' could not be installed at its requested location",
                     "A non-directory file conflicts with this extension's category");
            return false;
        }
        if (!fs::exists(status)) {
            try {
                LibraryFolder::createLibraryDirectoryAtPath(folder, LibraryFolder::rootLibraryAttributes);
            } catch (const std::exception& e) {
                critical("Error creating folder for extension's '" + name + "' cateogry", e.what());
                return false;
            }
        }
    }
    // The new copy is complete before it takes the old one's place.
    // Links inside the package are not installed as links: a later
    // extension's category could otherwise lead through one out of the
    // library.
    const fs::path written = PackageSwap::siblingOf(target, "installing");
    std::string why;
    PackageSwap::Result placed;
    // A lone script file is installed as it is; only a package is a folder.
    const fs::file_status kind = fs::symlink_status(item, error);
    bool copied = false;
    if (fs::is_regular_file(kind)) {
        // Without options copy_file refuses to overwrite, so a file already at the temporary name
        // makes this fail.
        copied = fs::copy_file(item, written, error) && !error;
        if (!copied) why = error.message();
    } else {
        copied = InsidePath::copyContents(item, written, &why);
    }
    if (copied) placed = PackageSwap::replacePackage(written, target);
    // Whatever was written under the temporary name is cleared away, and an error in doing so is
    // ignored so that the first cause is the one told. Methods other than askAndReport learn of it
    // just from the false result.
    if (!copied || !placed) {
        std::error_code ignored;
        fs::remove_all(written, ignored);
        if (method == askAndReport)
            critical("File error copying extension '" + name + "' to it's requested location",
                     copied ? placed.message : why);
        return false;
    }
    return true;
}

// The menu list holds the user's extensions first, then the system's. With 3 user extensions in a
// list of 5, the user library gives entries 0 to 2 and the system library 3 and 4. The min keeps
// the user range inside a list shorter than that count.
std::vector<ExtensionInstaller::Candidate> ExtensionInstaller::removalCandidates(Location location) const {
    const LibraryMenus& menus = library_.menus();
    const auto& list = menus.pluginList();
    const std::size_t users = static_cast<std::size_t>(menus.numUserExtensions());
    const std::size_t from = location == UserLibrary ? 0 : users;
    const std::size_t to = location == UserLibrary ? std::min(users, list.size()) : list.size();
    std::vector<Candidate> candidates;
    for (std::size_t n = from; n < to; ++n) {
        const fs::path& path = list[n];
        const bool format = isFormat(path);
        // The format in use is not offered for removal; the match is on the exact path.
        if (format && !currentFormat_.empty() && path == currentFormat_) continue;
        std::string name;
        if (fs::exists(path / "manifest.plist")) {
            const Manifest manifest = readManifest(path);
            // The menu command is preferred to the file name, and a category goes before it, as in
            // "Dates - Age".
            name = manifest.menuCommand.empty() ? path.stem().string() : manifest.menuCommand;
            if (!manifest.category.empty()) name = manifest.category + " - " + name;
        } else {
            const std::string folder = format ? "Formats" : "Scripts";
            name = relativeName(path, {library_.rootLibraryFile(folder), library_.libraryFile(folder)});
        }
        if (format) {
            // The folder's own prefix is cut before the label is added, so "Browser Styles/Plain"
            // becomes "Browser Styles - Plain" rather than naming it twice.
            if (name.starts_with("Browser Styles/")) name = name.substr(std::string("Browser Styles/").size());
            name = "Browser Styles - " + name;
        }
        candidates.push_back({path, name});
    }
    return candidates;
}

void ExtensionInstaller::removePlugins(Location location) {
    const std::vector<Candidate> candidates = removalCandidates(location);
    if (candidates.empty()) {
        if (prompts_.beep) prompts_.beep();
        return;
    }
    if (!prompts_.choose) return;
    Array names;
    // The names must stay in the order of candidates, because the answer comes back as row
    // numbers.
    for (const Candidate& candidate : candidates) names.emplace_back(candidate.name);
    Dictionary arguments;
    arguments.set("title", Value("Plugin Removal"));
    arguments.set("prompt", Value("Select one or more plug ins to remove"));
    arguments.set("listItems", Value(std::move(names)));
    arguments.set("buttons", Value(Array{Value("Remove"), Value("Cancel")}));
    arguments.set("multiple", Value(true));
    const Array answer = prompts_.choose(arguments);
    // The first element is the button and the third the list of chosen rows; a shorter answer,
    // another button or no list removes nothing.
    if (answer.size() < 3 || answer[0].toString() != "Remove" || !answer[2].isArray()) return;
    for (const Value& row : *answer[2].array()) {
        // Rows count from 1, so row 1 is candidates[0]; a 0 or a row past the end is skipped.
        const std::int64_t index = row.toInteger() - 1;
        if (index < 0 || index >= static_cast<std::int64_t>(candidates.size())) continue;
        const fs::path& path = candidates[static_cast<std::size_t>(index)].path;
        std::error_code error;
        // An extension gone since the list was made is logged and passed over, and the remaining
        // rows still go on. A link with no target is still found here, and remove_all deletes the
        // link, not what it points to.
        if (!fs::exists(fs::symlink_status(path, error))) {
            Logger::log("Extension {} not found and could not be deleted", path.string());
            continue;
        }
        fs::remove_all(path, error);
        if (error) {
            if (prompts_.criticalAlert) prompts_.criticalAlert("File error removing a selected plug in.", error.message());
            return;
        }
    }
    library_.buildScriptsMenu();
}

}  // namespace kl
