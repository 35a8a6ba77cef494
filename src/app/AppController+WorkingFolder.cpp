// The per-process scratch folder. Each process has its own folder under the
// cache folder, named by its host and process id ("<host>-<id>"), so an
// instance that quits never removes the page and chart files of another one
// still running; it is made and removed through std::filesystem only, never
// through a shell. The folders that killed or crashed processes left are
// removed at the next making of one, for this host only: a home folder
// shared between machines holds the folders of live instances elsewhere,
// whose process ids mean nothing here.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "app/AppController.h"
#include "foundation/Logger.h"
#include "foundation/UUID.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCacheFolderName = "Kinlore II";

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& folderPath() {
    static std::optional<std::string> path;
    return path;
}

bool makeOwnFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::exists(folder, error)) fs::remove_all(folder, error);  // left by a dead process with our id
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) return false;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return true;
}

// Whether the process of that id is gone. A process that exists but
// may not be signalled (another user's) is not.
bool processIsGone(const std::string& id) {
    if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) return false;
    const long pid = std::stol(id);
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// This machine's name as working folders carry it: never empty, and no
// '/' that would make it a path.
std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    std::string host = name;
    for (char& c : host)
        if (c == '/') c = '_';
    return host;
}

// A process killed or crashed never removed its working folder; the next
// start does. Only folders named by this host and a process id that is gone
// here are removed ("<host>-<id>", for the temporary fallback
// "Kinlore II-<host>-<id>-<uuid>"); those of other hosts, and folders named
// by an id alone, whose host is not known, stay. The whole rest of the name
// is matched, so host "a" never takes the folders of host "a-5".
void removeDeadWorkingFolders(const fs::path& parent, const std::string& prefix, bool withUUID) {
    constexpr std::size_t kUUIDLength = 36;
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        const std::string id = rest.substr(0, rest.find('-'));
        if (rest.size() != (withUUID ? id.size() + 1 + kUUIDLength : id.size())) continue;
        if (!processIsGone(id)) continue;
        std::error_code removal;
        fs::remove_all(it->path(), removal);
        if (removal) Logger::log("The working folder {} of a process that is gone stays: {}", it->path().string(),
                                 removal.message());
    }
}

std::string withSlash(const fs::path& folder) {
    std::string text = folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

}  // namespace

std::optional<std::string> AppController::workingDirectory() {
    std::lock_guard lock(folderMutex());
    return folderPath();
}

void AppController::createWorkingDirectory() {
    std::lock_guard lock(folderMutex());
    folderPath().reset();
    const std::string host = hostName();
    const std::string process = host + "-" + std::to_string(::getpid());
    if (const fs::path cache = AppController::cachesFolder(); !cache.empty()) {
        removeDeadWorkingFolders(cache / kCacheFolderName, host + "-", false);
        const fs::path folder = cache / kCacheFolderName / process;
        if (makeOwnFolder(folder)) {
            folderPath() = withSlash(folder);
            return;
        }
    }
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error) return;
    removeDeadWorkingFolders(temporary, std::string(kCacheFolderName) + "-" + host + "-", true);
    const fs::path folder = temporary / (std::string(kCacheFolderName) + "-" + process + "-" + newUUIDString());
    if (makeOwnFolder(folder))
        folderPath() = withSlash(folder);
    else
        Logger::log("Could not make a working folder under {}", temporary.string());
}

void AppController::destroyWorkingDirectory() {
    std::lock_guard lock(folderMutex());
    const std::optional<std::string> path = folderPath();
    folderPath().reset();
    if (!path || path->size() < 4) return;
    const fs::path folder = fs::path(*path).parent_path();  // drops the trailing "/"
    std::error_code error;
    fs::remove_all(folder, error);
    // The shared parent goes only when empty: remove() refuses a folder
    // that still holds another process's working folder.
    if (folder.parent_path().filename() == kCacheFolderName) fs::remove(folder.parent_path(), error);
}

fs::path AppController::cachesFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return fs::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home) / ".cache";
    return {};
}

}  // namespace kl
