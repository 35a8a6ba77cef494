/*
 * Copies a multimedia file in two steps: into a temporary file in the destination's own folder,
 * then under the final name. To keep an existing file the copy is placed by a hard link where
 * possible; to replace one it is renamed over it. The undo functions build on that copy: removing
 * a moved original registers the step that copies it back, and a successful copy back registers
 * the removal again. The record search compares files by identity, not by path text.
 */
#include "browser/MultimediaCopy.h"

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include <unistd.h>

#include "foundation/FileReplace.h"
#include "foundation/UndoManager.h"
#include "model/OBJERecord.h"
#include "model/RecordStore.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// The process ID and the shared counter keep the names of simultaneous copies apart. The 9 in the
// last line is the length of ".kl-copy-", as start.size() is for the longer prefix.
fs::path copyBeside(const fs::path& destination) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    std::error_code error;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string start = ".kl-copy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-";
        fs::path candidate = folder / (start + boundedNameStart(destination.filename().string(), start.size()));
        if (!fs::exists(candidate, error)) return candidate;
    }
    return folder / (".kl-copy-" + boundedNameStart(destination.filename().string(), 9));
}

// symlink_status does not follow a link, so a link whose target is gone still counts as something
// there.
bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Puts the finished copy at the destination only where nothing is: a
// hard link fails when a file is there, however late it came. A file
// system without hard links is looked at first instead.
MultimediaCopyResult placeWithoutReplacing(const fs::path& temporary, const fs::path& destination) {
    std::error_code ignored;
    if (::link(temporary.c_str(), destination.c_str()) == 0) {
        // Both names now stand for one file, so removing the temporary name leaves the bytes at
        // the destination.
        fs::remove(temporary, ignored);
        return MultimediaCopyResult::Copied;
    }
    // Saved at once, since somethingAt makes system calls that may change errno.
    const int failure = errno;
    if (failure == EEXIST || somethingAt(destination)) {
        fs::remove(temporary, ignored);
        return MultimediaCopyResult::DestinationExists;
    }
    // The errors listed here mean that this hard link cannot be made, so a rename is tried; after
    // other errors the copy ends.
    if (failure != EPERM && failure != ENOTSUP && failure != EOPNOTSUPP && failure != EXDEV && failure != EMLINK) {
        fs::remove(temporary, ignored);
        return MultimediaCopyResult::CopyFailed;
    }
    std::error_code error;
    fs::rename(temporary, destination, error);
    if (error) {
        fs::remove(temporary, ignored);
        return MultimediaCopyResult::CopyFailed;
    }
    return MultimediaCopyResult::Copied;
}

}  // namespace

bool copyWouldReplace(const fs::path& source, const fs::path& destination) {
    if (!somethingAt(destination)) return false;
    std::error_code error;
    return !fs::equivalent(source, destination, error);
}

MultimediaCopyResult copyMultimediaFile(const fs::path& source, const fs::path& destination,
                                        ExistingDestination existing) {
    std::error_code error;
    if (!fs::is_regular_file(source, error)) return MultimediaCopyResult::CopyFailed;
    // Copying a file onto itself leaves it as it is.
    if (fs::exists(destination, error) && fs::equivalent(source, destination, error))
        return MultimediaCopyResult::Copied;
    if (fs::is_directory(destination, error)) return MultimediaCopyResult::CouldNotReplace;
    if (existing == ExistingDestination::Keep && somethingAt(destination))
        return MultimediaCopyResult::DestinationExists;
    // The same folder normally means the same file system, which both link and rename need.
    const fs::path temporary = copyBeside(destination);
    if (!fs::copy_file(source, temporary, fs::copy_options::none, error)) {
        fs::remove(temporary, error);
        return MultimediaCopyResult::CopyFailed;
    }
    if (existing == ExistingDestination::Keep) return placeWithoutReplacing(temporary, destination);
    fs::rename(temporary, destination, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return MultimediaCopyResult::CouldNotReplace;
    }
    return MultimediaCopyResult::Copied;
}

namespace {

void putMovedOriginalBack(UndoManager& undo, const void* target, const fs::path& original, const fs::path& moved) {
    // Keep leaves alone a file that took the original's place meanwhile. No step is registered
    // then, so Redo does not remove that file.
    if (copyMultimediaFile(moved, original, ExistingDestination::Keep) != MultimediaCopyResult::Copied) return;
    undo.registerUndo(target, [&undo, target, original, moved] {
        std::error_code error;
        if (fs::exists(moved, error)) removeMovedOriginal(undo, target, original, moved);
    });
}

}  // namespace

bool removeMovedOriginal(UndoManager& undo, const void* target, const fs::path& original, const fs::path& moved) {
    std::error_code error;
    // remove gives false for a file already gone. No undo step is registered then, so Undo brings
    // back only what this call took away.
    if (!fs::remove(original, error) || error) return false;
    undo.registerUndo(target,
                      [&undo, target, original, moved] { putMovedOriginalBack(undo, target, original, moved); });
    return true;
}

std::vector<std::shared_ptr<OBJERecord>> recordsLinkingFile(RecordStore& records, const fs::path& path,
                                                            const GEDCOMRecord* except) {
    std::vector<std::shared_ptr<OBJERecord>> linking;
    for (const auto& record : records.recordsOfType("OBJE")) {
        auto object = std::dynamic_pointer_cast<OBJERecord>(record);
        if (!object || object.get() == except) continue;
        bool isURL = false;
        const auto file = object->mmFileFullPathOrURL(&isURL);
        std::error_code error;
        // Two spellings of a path, or a link, match when they reach the same file. A missing file
        // matches nothing, so ask while `path` still exists.
        if (file && !isURL && fs::equivalent(*file, path, error)) linking.push_back(std::move(object));
    }
    return linking;
}

}  // namespace kl
