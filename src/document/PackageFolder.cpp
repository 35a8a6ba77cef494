/*
 * Answers questions about a package path from what the file system holds at that moment, and keeps
 * nothing between calls. The GEDCOM file's name, taken from the attributes or made from the
 * folder's own name, is what the replacement check looks for to recognise a package. Cleaning up
 * parses a process ID out of each hidden sibling's name and deletes only folders whose process has
 * ended. A signature gathers one entry per path, so that comparing two of them shows a change on
 * disk.
 */
#include "document/PackageFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "foundation/PackageSwap.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLeftoverKinds[] = {"saving", "old"};

PackageFolder::Signature::Entry entryOf(const fs::path& path) {
    PackageFolder::Signature::Entry entry;
    struct stat st {};
    // The links a package may hold are its own business: the entry itself
    // is what a save replaces.
    if (::lstat(path.c_str(), &st) != 0) return entry;
    // A path that cannot be examined leaves by the return above with every field zero, so two
    // missing files compare equal.
    entry.present = true;
    entry.device = static_cast<std::uint64_t>(st.st_dev);
    entry.inode = static_cast<std::uint64_t>(st.st_ino);
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    entry.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return entry;
}

// Signal 0 delivers nothing and only tests that the process exists. EPERM means that it exists but
// may not be signalled by us, so it counts as running.
bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The process ID in "<what>-<pid>-<count>", or 0 when the rest is not of
// that form.
pid_t pidOfLeftover(std::string_view rest) {
    for (const char* kind : kLeftoverKinds) {
        const std::string_view prefix(kind);
        if (!rest.starts_with(prefix) || rest.size() <= prefix.size() || rest[prefix.size()] != '-') continue;
        // For "saving-4711-2" this leaves "4711-2"; the number parsed is 4711 and stops at the
        // second dash. "saving-4711" has no dash after the number and gives 0. The test for the
        // end comes before the character is read, since the view has no terminator to rely on.
        rest.remove_prefix(prefix.size() + 1);
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (error != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-') return 0;
        return pid;
    }
    return 0;
}

}  // namespace

bool PackageFolder::isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string PackageFolder::gedcomFileName(const fs::path& package, const Dictionary* attributes) {
    if (attributes)
        if (const Value* stored = attributes->get("GEDCOM File Name"); stored && stored->string() &&
                                                                       isPlainFileName(*stored->string()))
            return *stored->string();
    // Without a usable stored name, a folder "Smith.pkg" gives "Smith.ged".
    return package.stem().string() + ".ged";
}

std::optional<std::string> PackageFolder::refusalToReplace(const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (!fs::exists(status)) return std::nullopt;
    if (!fs::is_directory(status)) return "'" + target.string() + "' is a file that is not a Kinlore II database.";
    // A folder that cannot be listed is not taken for empty: it goes on to the package checks and
    // is refused unless they succeed.
    if (fs::is_empty(target, error) && !error) return std::nullopt;
    if (fs::is_regular_file(target / "attributes.plist", error)) {
        const auto attributes = PropertyList::readDictionaryFile(target / "attributes.plist");
        if (fs::is_regular_file(target / gedcomFileName(target, attributes ? &*attributes : nullptr), error))
            return std::nullopt;
        // A GEDCOM file renamed by hand still makes the folder a package.
        for (fs::directory_iterator it(target, error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == ".ged" && it->is_regular_file(error)) return std::nullopt;
    }
    return "'" + target.string() + "' is a folder that is not a Kinlore II database.";
}

int PackageFolder::removeLeftovers(const fs::path& package) {
    const fs::path parent = package.parent_path().empty() ? fs::path(".") : package.parent_path();
    const std::string prefix = PackageSwap::leftoverPrefix(package);
    // Collected first and deleted afterwards, so the folder is not changed while it is being
    // iterated.
    std::vector<fs::path> leftovers;
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const pid_t pid = pidOfLeftover(std::string_view(name).substr(prefix.size()));
        if (pid == 0 || pid == ::getpid() || isRunning(pid)) continue;
        // The link itself is examined, so a symbolic link to a folder is left alone.
        if (it->symlink_status(error).type() == fs::file_type::directory) leftovers.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& leftover : leftovers) {
        std::error_code ignored;
        if (fs::remove_all(leftover, ignored) != static_cast<std::uintmax_t>(-1) && !ignored) ++removed;
    }
    return removed;
}

bool PackageFolder::synchronize(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    // The close stands first so that the descriptor is released even when the flush failed.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

std::optional<PackageFolder::Signature> PackageFolder::signatureOf(const fs::path& package,
                                                                  const std::string& gedcomName) {
    Signature signature;
    signature.folder = entryOf(package);
    if (!signature.folder.present) return std::nullopt;
    // A file added beside the database's own (a version-control folder)
    // changes no record: of the folder only its identity counts.
    signature.folder.size = 0;
    signature.folder.modifiedSeconds = signature.folder.modifiedNanoseconds = 0;
    signature.attributes = entryOf(package / "attributes.plist");
    // With an empty name the entry stays absent; otherwise the path would be the package folder
    // itself.
    if (!gedcomName.empty()) signature.gedcom = entryOf(package / gedcomName);
    return signature;
}

}  // namespace kl
