// Paths, set-up and the current format of the library.
#include "app/LibraryFolder.h"

#include <cstdlib>
#include <system_error>

#include "app/AppController.h"
#include "app/LibraryFolderServices.h"
#include "foundation/AsciiText.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/ResourceFolder.h"
#include "foundation/TildePath.h"
#include "model/wex.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* inconsistency = "NSInternalInconsistencyException";

std::string withSlash(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

std::string withoutSlash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

LibraryFolder::LibraryFolder(UserDefaults& defaults, LibraryPrompts prompts)
    : defaults_(defaults),
      prompts_(std::move(prompts)),
      libraryPath_(withSlash(userDataFolder() / libraryName)),
      rootLibraryPath_(libraryPath_ + "System/"),
      menus_([this](const std::string& relative) { return libraryFile(relative); },
             [this](const std::string& relative) { return rootLibraryFile(relative); }) {
    templates_ = std::make_unique<Templates>(this, &defaults_);
    editingPrefs_.setChangeObserver([this] { writeEditingChange(); });
}

LibraryFolder::~LibraryFolder() {
    // The tree goes back to the bare default only if no other folder has
    // published since.
    if (auto mine = published_.lock(); mine && mine == LibraryServices::current()) LibraryServices::setCurrent(nullptr);
}

fs::path LibraryFolder::userDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local/share";
}

fs::path LibraryFolder::bundleSupportFolder() { return ResourceFolder::folder() / supportFolderName; }

// ---- Set-up ---------------------------------------------------------------

void LibraryFolder::setupLibrary() {
    createLibraryFolder("");
    createSystemResources();
    createFormats();
    for (const char* folder : {"Bookmarks", "Scripts", "Modules"}) createLibraryFolder(folder);
    buildScriptsMenu();
    buildBookmarksMenu();
    readMergeKLLibrary();
    readCountryCodes();
}

void LibraryFolder::createLibraryFolder(const std::string& relative) {
    const fs::path path = fs::path(libraryPath_ + relative);
    if (relative.empty()) {
        const fs::path library(withoutSlash(libraryPath_));
        const fs::path older = library.parent_path() / olderLibraryName;
        if (!itemExists(library) && isFolder(older)) {
            std::error_code error;
            fs::rename(older, library, error);
            if (!error) return;
            Logger::log("Could not move the older library '{}': {}", older.string(), error.message());
        }
        createLibraryDirectoryAtPath(library, std::nullopt);
        return;
    }
    if (!itemExists(path)) createLibraryDirectoryAtPath(path, std::nullopt);
}

void LibraryFolder::createRootLibraryFolder(const std::string& relative) {
    const fs::path path(withoutSlash(rootLibraryPath_ + relative));
    if (!itemExists(path)) createLibraryDirectoryAtPath(path, rootLibraryAttributes);
}

void LibraryFolder::createLibraryDirectoryAtPath(const fs::path& path, std::optional<fs::perms> attributes) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (!fs::exists(status)) {
        fs::create_directories(path, error);
        if (error || !isFolder(path)) raise(inconsistency, "Could not create Kinlore library directory '" + path.string() + "'!");
        if (attributes) fs::permissions(path, *attributes, fs::perm_options::replace, error);
        return;
    }
    if (!fs::is_directory(status)) raise(inconsistency, "'" + path.string() + "' already exists and it is not a directory!");
    if (attributes) fs::permissions(path, *attributes, fs::perm_options::replace, error);
}

void LibraryFolder::createSystemResources() {
    if (itemExists(withoutSlash(rootLibraryPath_))) return;
    createRootLibraryFolder("");
    installSystemNow(InstallMode::Silent);
}

std::vector<fs::path> LibraryFolder::getInternalFormats() const {
    return {bundleSupportFolder() / "Formats" / defaultFormatName};
}

void LibraryFolder::createFormats() {
    createLibraryFolder("Formats");
    for (const fs::path& format : getInternalFormats()) {
        const fs::path target = rootLibraryFile("Formats/" + format.filename().string());
        if (isFolder(target)) continue;
        createRootLibraryFolder("Formats");
        Templates::installFormat(format, target, rootLibraryAttributes);
    }
    const fs::path css = rootLibraryFile("Formats/report.css");
    if (!itemExists(css)) {
        std::error_code error;
        fs::copy_file(bundleSupportFolder() / "Formats/report.css", css, error);
    }
    openCurrentFormat(std::nullopt);
}

fs::path LibraryFolder::libraryFile(const std::string& relative) const {
    const std::string path = libraryPath_ + relative;
    if (auto resolved = wex::stringByResolvingSymlinksAndAliases(path)) return fs::path(*resolved);
    return fs::path(path);
}

fs::path LibraryFolder::rootLibraryFile(const std::string& relative) const { return fs::path(rootLibraryPath_ + relative); }

Dictionary LibraryFolder::libraryDictionary(const std::string& relative) const {
    if (auto list = PropertyList::readDictionaryFile(libraryFile(relative))) return *list;
    const std::string name = fs::path(relative).stem().string();
    if (auto list = PropertyList::readDictionaryFile(AppController::resourcesFolder() / (name + ".plist")))
        return *list;
    raise(inconsistency, "Could not read library dictionary file named '" + name + ".plist'");
}

// ---- Current format -----------------------------------------------------

fs::path LibraryFolder::systemDefaultFormat() const { return rootLibraryFile(std::string("Formats/") + defaultFormatName); }

std::string LibraryFolder::currentFormatPath() const {
    return defaults_.stringForKey(currentFormatKey).value_or(std::string());
}

void LibraryFolder::openCurrentFormat(const std::optional<std::string>& previous) {
    const std::string stored = currentFormatPath();
    const std::string expanded = withoutSlash(expandTilde(stored));
    if (!stored.empty() && isFolder(expanded) && (!previous || withoutSlash(expandTilde(*previous)) != expanded)) {
        try {
            openFormat(previous ? expanded : stored);
            return;
        } catch (const NamedException& e) {
            // A user format that fails keeps the format already loaded; with
            // none loaded yet the panes would have nothing to build from,
            // so the System format is opened instead.
            Logger::log("The format '{}' could not be opened: {}", stored, e.message());
            if (!templates_->templateFolder().empty()) return keepLoadedFormat();
        }
    }
    openSystemFormat();
}

void LibraryFolder::openSystemFormat() {
    const fs::path format = systemDefaultFormat();
    const std::string name = format.filename().string();
    for (;;) {
        std::string reason;
        if (!isFolder(format)) {
            reason = "File error opening initial editing format or reopening previous format";
        } else {
            defaults_.setObject(Value(abbreviateWithTilde(format.string())), currentFormatKey);
            try {
                openFormat(format.string());
                return;
            } catch (const NamedException& e) {
                reason = e.message();
            }
        }
        Logger::log("The system level format '{}' could not be opened: {}", format.string(), reason);
        const std::string message = "The system level '" + name + "' could not be opened and Kinlore II now cannot continue.";
        const std::string information = reason + "\n\nYou may need to reinstall Kinlore II.";
        // The user may mend the format (or put it back) and try again.
        if (!prompts_.quitOrTryAgain) {
            criticalAlert(message, information);
            break;
        }
        if (prompts_.quitOrTryAgain(message, information)) continue;
        // Quitting here would lose every edited database: the program quits
        // the ordinary way once this command is over, and goes on meanwhile
        // (or for good, when the user cancels the quit).
        if (prompts_.quit) prompts_.quit();
        break;
    }
    if (!templates_->templateFolder().empty()) {
        keepLoadedFormat();
        return;
    }
    // Nothing loaded yet: the copy the program carries stands in, and the
    // next start tries the System format again. When that fails too there
    // is nothing to build windows from, and the caller (the launch) ends.
    openFormat((bundleSupportFolder() / "Formats" / defaultFormatName).string());
    defaults_.setObject(Value(abbreviateWithTilde(format.string())), currentFormatKey);
}

void LibraryFolder::keepLoadedFormat() {
    defaults_.setObject(Value(abbreviateWithTilde(withoutSlash(templates_->templateFolder()))), currentFormatKey);
    checkCurrentFormat();
}

void LibraryFolder::openFormat(const std::string& path) {
    templates_->readFormatAtPath(path);
    // Whatever loaded it (the menu, a file opened, Save and Run in Kinlore
    // Editor, a client on the bus), the format loaded is the current one:
    // the next start opens it, the menu marks it and it is the one that
    // cannot be removed.
    defaults_.setObject(Value(abbreviateWithTilde(withoutSlash(templates_->templateFolder()))), currentFormatKey);
    checkCurrentFormat();
    if (prompts_.formatChanged) prompts_.formatChanged();
}

bool LibraryFolder::isFormatPackage(const fs::path& path) {
    const fs::path named = path.has_filename() ? path : path.parent_path();
    return asciiLower(named.extension().string()) == ".kfrmt";
}

bool LibraryFolder::openFormatPackage(const fs::path& package) {
    const auto refused = openFormatPackageQuietly(package);
    if (refused) criticalAlert(refused->first, refused->second);
    return !refused;
}

std::optional<std::pair<std::string, std::string>> LibraryFolder::openFormatPackageQuietly(const fs::path& package) {
    // A folder path may end in a slash, which would leave it no name.
    const fs::path path = package.has_filename() ? package : package.parent_path();
    try {
        openFormat(path.string());
        return std::nullopt;
    } catch (const NamedException& e) {
        openCurrentFormat(path.string());
        return std::pair<std::string, std::string>(
            "The format file '" + path.filename().string() + "' could not be opened",
            e.message() + " (The previous format or the 'Default Format' will try to reopen instead).");
    }
}

void LibraryFolder::switchToDefaultFormat() {
    if (withoutSlash(expandTilde(currentFormatPath())) == systemDefaultFormat().string()) return;
    openSystemFormat();
}

void LibraryFolder::saveCurrentFormat() {
    // The settings go back to the format they were read from. The stored
    // path may already name the next format (the System fallback stores it
    // before opening), and writing there would give that format the
    // settings of the one being left.
    if (!editingPrefs_.changed() || templates_->templateFolder().empty()) return;
    const fs::path folder(withoutSlash(templates_->templateFolder()));
    std::string error;
    if (editingPrefs_.writeFormat(folder, &error)) return;
    criticalAlert("The changes you made to the previous format's preferences were not saved because you do not "
                  "have sufficient file priviledges.",
                  "To save changes, copy the '" + folder.filename().string() + "' file and move it to the '" +
                      abbreviateWithTilde(libraryPath_ + "Formats") + "' folder.");
}

// Kinlore Editor saves the same file. A change kept here until the next
// format or quit would then go over whatever the editor saved meanwhile,
// the later change: so each is written as it is made, and once written it
// is not written again unless it changes again. A write that fails leaves
// the change to saveCurrentFormat(), which tells the user.
void LibraryFolder::writeEditingChange() {
    if (templates_->templateFolder().empty()) return;
    const fs::path folder(withoutSlash(templates_->templateFolder()));
    std::string error;
    if (!editingPrefs_.writeFormat(folder, &error))
        Logger::log("The changed settings of the format '{}' are kept to be written later: {}", folder.string(), error);
}

void LibraryFolder::createEditingPreferences(const fs::path& editingList) {
    const auto list = PropertyList::readDictionaryFile(editingList);
    if (!list) raise(exception_names::FileReadError, "The format file is missing editing preferences.");
    editingPrefs_.readSettings(*list, editingList.parent_path().stem().string());
}

namespace {

// The application's own strings, which ship beside it whatever format is
// current: the texts of its toolbar items' palette labels and tips, whose
// keys end in (Pal) and (tip).
Dictionary applicationStrings() {
    auto strings = PropertyList::readDictionaryFile(AppController::resourcesFolder() / "Localizable.plist");
    return strings ? std::move(*strings) : Dictionary();
}

}  // namespace

bool LibraryFolder::createEditingStrings(const fs::path& languageList) {
    auto list = PropertyList::readDictionaryFile(languageList);
    // The application's own texts (palette labels and tips of its toolbar
    // items) under the format's, which may say them differently.
    Dictionary strings = applicationStrings();
    if (list)
        for (std::size_t i = 0; i < list->size(); ++i) strings.set(list->keyAt(i), list->valueAt(i));
    localStrings_ = std::move(strings);
    publishServices();
    return list.has_value();
}


void LibraryFolder::publishServices() {
    auto services = std::make_shared<const LibraryFolderServices>(*this);
    published_ = services;
    LibraryServices::setCurrent(std::move(services));
}

std::string LibraryFolder::localString(const std::string& key) const {
    const Value* text = localStrings_.get(key);
    return text && text->isString() ? *text->string() : key;
}

void LibraryFolder::checkCurrentFormat() { menus_.checkCurrentFormat(withoutSlash(expandTilde(currentFormatPath()))); }

void LibraryFolder::infoAlert(const std::string& message, const std::string& information) {
    if (prompts_.infoAlert)
        prompts_.infoAlert(message, information);
    else
        Logger::log("{} {}", message, information);
}

void LibraryFolder::criticalAlert(const std::string& message, const std::string& information) const {
    if (prompts_.criticalAlert)
        prompts_.criticalAlert(message, information);
    else
        Logger::log("{} {}", message, information);
}

void LibraryFolder::buildScriptsMenu() {
    menus_.buildScriptsMenu(templates_->language(), withoutSlash(expandTilde(currentFormatPath())));
}

void LibraryFolder::buildBookmarksMenu() { menus_.buildBookmarksMenu(); }

void LibraryFolder::libTerminate() { saveCurrentFormat(); }

}  // namespace kl
