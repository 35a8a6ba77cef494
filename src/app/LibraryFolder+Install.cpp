// Keeping the System library in step with the program's resources: the
// version check and the merging and clean install workers.
#include <algorithm>
#include <system_error>
#include <thread>

#include "app/LibraryFolder.h"
#include "foundation/AsciiText.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/TildePath.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* removeError = "Error removing prior application resources from user library";
constexpr const char* copyError = "Error copying required application resources to user library";

// Gives the extension without its dot, so "Tree.KFRMT" yields "kfrmt". A name such as ".plist" has
// no extension and yields an empty string.
std::string lowerExtension(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension.empty() ? std::string() : asciiLower(extension.substr(1));
}

// Looks at the link itself, so a dangling link in the library is seen and removed before a copy
// takes its place.
bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// rootLibraryPath_ ends in a slash, while the folder itself has to be named without one. A lone
// "/" is kept.
std::string withoutTrailingSlash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Directory order is unspecified, so the names are sorted to make installs run in a fixed order. A
// folder that cannot be read gives the names found so far, perhaps none, and no error.
std::vector<std::string> listNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Reads the first element of the version array, given either as a number or as text. An unreadable
// file, an empty array or text that is no number or overflows gives no version, which callers take
// as unknown.
std::optional<std::int64_t> LibraryFolder::systemVersion(const fs::path& versionList) {
    const auto list = PropertyList::readDictionaryFile(versionList);
    if (!list) return std::nullopt;
    const Value* versions = list->get("System Version ID");
    if (!versions || !versions->array() || versions->array()->empty()) return std::nullopt;
    const Value& first = versions->array()->front();
    if (first.isString()) {
        try {
            return std::stoll(*first.string());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return first.isNumber() ? std::optional<std::int64_t>(first.toInteger()) : std::nullopt;
}

void LibraryFolder::installSystemResources(bool checkVersions) {
    createRootLibraryFolder("");
    if (!checkVersions) return installSystemNow(InstallMode::Restore);
    const auto installed = systemVersion(rootLibraryFile("version.plist"));
    if (!installed) return installSystemNow(InstallMode::Update);
    // An unreadable bundled version becomes -1, which normally differs from the installed one and
    // so starts an update. The test is for difference, not for newer: installed 5 and bundled 4
    // also installs.
    const std::int64_t bundled = systemVersion(bundleSupportFolder() / "version.plist").value_or(-1);
    if (bundled != *installed) installSystemNow(InstallMode::Update);
}

void LibraryFolder::installSystemNow(InstallMode mode) {
    // The answer is 0 to cancel, 1 to merge and 2 for a clean install. Silent mode, or having no
    // prompt set, merges.
    int answer = 1;
    if (mode != InstallMode::Silent && prompts_.askInstall) answer = prompts_.askInstall(mode == InstallMode::Restore);
    if (answer == 0) return;
    // Set before the worker starts: with 0 of 1 items done and no error, stillRunning is true from
    // the first poll, even if the thread has not begun.
    installItemCount_ = 1;
    installItemsDone_ = 0;
    {
        std::lock_guard lock(installErrorMutex_);
        installErrorMessage_.reset();
    }
    // The worker has a thread of its own so that a progress panel can poll
    // the status meanwhile.
    std::thread worker([this, clean = answer == 2] {
        if (clean)
            cleanInstallResourceThread();
        else
            installResourceThread();
    });
    if (prompts_.waitForInstall) prompts_.waitForInstall(*this);
    // Joining comes before the error is read, so the result is final even when no progress prompt
    // is set or it returned early.
    worker.join();

    const auto error = installErrorMessage();
    if (!error) {
        // A silent install runs inside setupLibrary, which builds the menus and opens the format
        // itself afterwards.
        if (mode != InstallMode::Silent) finishRestore();
        return;
    }
    // After launch the program goes on with the System library it has: a
    // failed update is reported like a failed restore, never thrown through
    // the event loop.
    if (mode != InstallMode::Silent) {
        criticalAlert("An unexpected file error occurred while installing resources",
                      *error + ": '" + installErrorFile().string() + "'. You should delete the folder '" +
                          abbreviateWithTilde(withoutTrailingSlash(rootLibraryPath_)) + "' and try again");
        return;
    }
    raise("KLInitializeError", *error);
}

// Merges the bundled support folder into the System library, one top-level name at a time, and
// counts progress by those names. It runs on the worker, so failures are recorded with
// setInstallError; an exception leaving the thread function would end the program.
void LibraryFolder::installResourceThread() {
    const fs::path bundle = bundleSupportFolder();
    std::error_code error;
    if (!fs::is_directory(bundle, error)) return setInstallError(copyError, bundle);
    const std::vector<std::string> names = listNames(bundle);
    installItemCount_ = static_cast<int>(names.size());
    try {
        createRootLibraryFolder("");
    } catch (const NamedException&) {
        return setInstallError(copyError, withoutTrailingSlash(rootLibraryPath_));
    }
    installItemsDone_ = 0;
    for (const std::string& name : names) {
        // Stops at the first failure and leaves the items already installed in place.
        if (installErrorMessage()) break;
        if (lowerExtension(name) == "plist") {
            const fs::path target = rootLibraryFile(name);
            if (itemExists(target) && !removeItem(target))
                setInstallError(removeError, target);
            else if (!copyItem(bundle / name, target))
                setInstallError(copyError, target);
        } else {
            installSystemFileOrFolderName(name, bundle);
        }
        ++installItemsDone_;
    }
}

// Installs one item, named relative to both the source and the System library. Plain folders
// recurse with a longer name, "Formats" leading to "Formats/report.css", while kfrmt and gedpkg
// folders are packages and handled like single files.
void LibraryFolder::installSystemFileOrFolderName(const std::string& relative, const fs::path& source) {
    const fs::path from = source / relative;
    if (!itemExists(from)) return;
    const fs::path target = rootLibraryFile(relative);
    const std::string kind = lowerExtension(from);
    std::error_code error;
    if (fs::is_directory(from, error) && kind != "kfrmt" && kind != "gedpkg") {
        // A plain folder is merged item by item, so files the user added
        // to it stay.
        try {
            createRootLibraryFolder(relative);
        } catch (const NamedException&) {
            return setInstallError(copyError, target);
        }
        for (const std::string& name : listNames(from)) {
            installSystemFileOrFolderName(relative + "/" + name, source);
            // Each level checks again, so an error deep in the tree unwinds the whole recursion.
            if (installErrorMessage()) return;
        }
        return;
    }
    // Files and packages are replaced whole.
    if (itemExists(target) && !removeItem(target)) return setInstallError(removeError, target);
    if (!copyItem(from, target)) setInstallError(copyError, target);
}

// Deletes the System folder, with anything the user added to it, and copies the bundled one in its
// place. The two counted steps are the removal and the copy.
void LibraryFolder::cleanInstallResourceThread() {
    installItemCount_ = 2;
    const fs::path system(withoutTrailingSlash(rootLibraryPath_));
    if (itemExists(system) && !removeItem(system)) return setInstallError(removeError, system);
    installItemsDone_ = 1;
    if (!copyItem(bundleSupportFolder(), system)) return setInstallError(copyError, system);
    std::error_code error;
    // The copy creates the folder, so its permissions are set afterwards. A failure here is
    // ignored and does not fail the install.
    fs::permissions(system, rootLibraryAttributes, fs::perm_options::replace, error);
    installItemsDone_ = 2;
}

// The current format is reopened only when it lies inside the System library's Formats folder,
// whose files were just replaced. A format elsewhere was not touched by the install and stays
// loaded.
void LibraryFolder::finishRestore() {
    buildScriptsMenu();
    const std::string current = expandTilde(defaults_.stringForKey(currentFormatKey).value_or(std::string()));
    const std::string formats = rootLibraryPath_ + "Formats/";
    if (current.size() > formats.size() && current.starts_with(formats)) openCurrentFormat(std::nullopt);
}

// No overwrite option is given, so a file already at the target makes the copy fail; callers
// remove the old item first.
bool LibraryFolder::copyItem(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive, error);
    if (error) Logger::log("{}", error.message());
    return !error;
}

// A path that does not exist counts as removed, since remove_all reports no error for it.
bool LibraryFolder::removeItem(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) Logger::log("{}", error.message());
    return !error;
}

void LibraryFolder::setInstallError(const char* message, const fs::path& file) {
    std::lock_guard lock(installErrorMutex_);
    // The first error is kept, because it is the one the user is told about. Message and file
    // change under one lock, as the progress panel may read them while the worker writes.
    if (installErrorMessage_) return;
    installErrorMessage_ = message;
    installErrorFile_ = file;
    Logger::log("{}: {}", message, file.string());
}

fs::path LibraryFolder::installErrorFile() const {
    std::lock_guard lock(installErrorMutex_);
    return installErrorFile_;
}

std::optional<std::string> LibraryFolder::installErrorMessage() const {
    std::lock_guard lock(installErrorMutex_);
    return installErrorMessage_;
}

double LibraryFolder::fractionDone() const {
    const int count = installItemCount_;
    // The item in progress counts as done: with 4 items and 1 finished the result is 0.5. A count
    // of zero, from an empty bundle folder, gives 0 instead of a division by zero.
    return count > 0 ? static_cast<double>(installItemsDone_ + 1) / count : 0;
}

// An error ends the run at once, since after a failure the done count may never reach the total.
bool LibraryFolder::stillRunning() const { return !installErrorMessage() && installItemsDone_ < installItemCount_; }

}  // namespace kl
