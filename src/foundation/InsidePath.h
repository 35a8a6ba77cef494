#pragma once
// InsidePath: where a path that a package's own data names (a file of an
// extension's list, a manifest's category, a GEDCOM file name) lies inside
// the package or library folder it belongs to. Such names are hostile: an
// absolute path, a ".." that climbs out, or a symbolic link met on the way
// that leads elsewhere would let a package read or write any file of the
// user's. Those are refused with the reason; everything else answers the
// path inside the folder, with the links on the way (all leading inside)
// resolved.
//
// The answer holds when it is given: a folder that changes afterwards is
// the caller's to guard against, so writers resolve right before writing.
//
// Ownership: static functions only. Thread: any.
#include <filesystem>
#include <optional>
#include <string>

namespace kl {

class InsidePath {
public:
    // The path that `named` (relative to `folder`) stands for, or nullopt
    // with *why saying why it is refused. Parts that do not exist yet are
    // taken as written, so a file still to be made can be resolved too; the
    // folder itself is no answer.
    static std::optional<std::filesystem::path> resolve(const std::filesystem::path& folder,
                                                        const std::filesystem::path& named,
                                                        std::string* why = nullptr);

    // Whether `path` is `folder` or lies below it, comparing whole parts of
    // the paths as they are written.
    static bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

    // Copies a package folder's folders and regular files into `to` (which
    // must not exist). A link is never copied as a link: one that names a
    // regular file inside `from` is copied as that file, every other link is
    // left out. Answers false with *why when a folder or file could not be
    // made, or the package holds a device or a pipe.
    static bool copyContents(const std::filesystem::path& from, const std::filesystem::path& to,
                             std::string* why = nullptr);
};

}  // namespace kl
