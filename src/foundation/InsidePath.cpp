/*
 * Resolves names given from outside to real paths within one folder, and copies a folder tree
 * under the same rule. A name is first checked as text, then walked part by part on disk so that
 * each link is followed and compared with the folder's real path. The copy sends every link it
 * meets through that same walk. Refusals put their reason in `why` when the caller gave one.
 */
#include "foundation/InsidePath.h"

#include <algorithm>
#include <system_error>

namespace kl {

namespace fs = std::filesystem;

namespace {

// Answers nullopt so that a caller returning an optional can refuse in one statement; the copy
// uses it only to set the message.
std::nullopt_t refuse(std::string* why, std::string message) {
    if (why) *why = std::move(message);
    return std::nullopt;
}

// Links in the folder's own path are resolved too, since link targets come back as real paths and
// would not match otherwise. A folder that does not exist yet is accepted.
fs::path realFolder(const fs::path& folder) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(folder, error);
    return error ? folder.lexically_normal() : real;
}

bool isEmptyPart(const fs::path& part) { return part.empty() || part == "."; }

// A link met on the way is followed only when it ends in something that
// exists: a dangling link would be written through to wherever it names.
std::optional<fs::path> followLink(const fs::path& link, const fs::path& folder, const std::string& shown,
                                   std::string* why) {
    std::error_code error;
    const fs::path target = fs::canonical(link, error);
    if (error) return refuse(why, "\"" + shown + "\" goes through a link that leads nowhere.");
    if (!InsidePath::isWithin(target, folder))
        return refuse(why, "\"" + shown + "\" goes through a link that leads out of \"" + folder.string() + "\".");
    return target;
}

}  // namespace

// Compares whole parts, so "/a/bc" is not within "/a/b", though it starts with the same
// characters. A folder counts as within itself. The disk is not consulted, so links must be
// resolved beforehand.
bool InsidePath::isWithin(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (isEmptyPart(*f) && std::next(f) == folder.end()) return true;  // "a/b/" ends with an empty part
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

std::optional<fs::path> InsidePath::resolve(const fs::path& folder, const fs::path& named, std::string* why) {
    const std::string shown = named.string();
    // System calls end a path at the first NUL, so the file opened would differ from the name
    // checked.
    if (shown.find('\0') != std::string::npos) return refuse(why, "A file name holds a NUL character.");
    if (named.has_root_name() || named.has_root_directory())
        return refuse(why, "\"" + shown + "\" is an absolute path, not a name inside \"" + folder.string() + "\".");
    const fs::path normal = named.lexically_normal();
    if (normal.empty() || normal == ".")
        return refuse(why, "\"" + shown + "\" names no file inside \"" + folder.string() + "\".");
    // After normalising, a relative path can hold ".." only at its front, so the first part
    // decides: "a/../../x" becomes "../x" and is refused, while "a/../x" becomes "x".
    if (*normal.begin() == "..")
        return refuse(why, "\"" + shown + "\" leads out of \"" + folder.string() + "\".");

    const fs::path base = realFolder(folder);
    fs::path current = base;
    bool onDisk = true;
    for (const fs::path& part : normal) {
        if (isEmptyPart(part)) continue;
        const fs::path next = current / part;
        if (!onDisk) {
            current = next;
            continue;
        }
        std::error_code error;
        // Reports on the link itself, not on what it points to, so that a dangling link is not
        // mistaken for a missing part.
        const fs::file_status status = fs::symlink_status(next, error);
        if (!fs::exists(status)) {
            // Nothing below a missing part can be a link yet.
            onDisk = false;
            current = next;
        } else if (fs::is_symlink(status)) {
            auto target = followLink(next, base, shown, why);
            if (!target) return std::nullopt;
            // The walk goes on from the link's real target, so the parts after it are looked up
            // where the system would find them.
            current = *target;
        } else {
            current = next;
        }
    }
    // Reached when a link inside the folder points back to the folder itself.
    if (current == base) return refuse(why, "\"" + shown + "\" names no file inside \"" + folder.string() + "\".");
    return current;
}

namespace {

// `relative` is the path walked so far below `root`. It is kept apart so that links deep in the
// tree are checked against the whole root, not just their own subfolder.
bool copyFolder(const fs::path& root, const fs::path& relative, const fs::path& to, std::string* why) {
    std::error_code error;
    // create_directory answers false without an error when the folder is already there, so an
    // existing destination is refused, not merged into.
    if (!fs::create_directory(to, error) || error) {
        refuse(why, "Could not create \"" + to.string() + "\": " + (error ? error.message() : "it exists") + ".");
        return false;
    }
    const fs::path from = root / relative;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        const fs::path target = to / name;
        std::error_code entryError;
        const fs::file_status status = it->symlink_status(entryError);
        fs::path source = it->path();
        if (fs::is_symlink(status)) {
            const auto inside = InsidePath::resolve(root, relative / name, nullptr);
            // Links that lead outside, dangle or point to a folder are skipped without failing the
            // copy. A link to a file inside is copied as that file's contents under the link's
            // name.
            if (!inside || !fs::is_regular_file(*inside, entryError)) continue;
            source = *inside;
        } else if (fs::is_directory(status)) {
            if (!copyFolder(root, relative / name, target, why)) return false;
            continue;
        } else if (!fs::is_regular_file(status)) {
            // A pipe or a device has no contents to copy; one that a
            // package brings is refused rather than read.
            refuse(why, "\"" + it->path().string() + "\" is neither a file nor a folder.");
            return false;
        }
        if (!fs::copy_file(source, target, entryError) || entryError) {
            refuse(why, "Could not copy \"" + it->path().string() + "\": " + entryError.message() + ".");
            return false;
        }
    }
    // An error while listing also ends the loop, and only this check tells it from a finished
    // folder.
    if (error) {
        refuse(why, "Could not list \"" + from.string() + "\": " + error.message() + ".");
        return false;
    }
    return true;
}

}  // namespace

bool InsidePath::copyContents(const fs::path& from, const fs::path& to, std::string* why) {
    return copyFolder(realFolder(from), fs::path(), to, why);
}

}  // namespace kl
