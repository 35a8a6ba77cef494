/*
 * Puts a finished package folder in an old one's place by renaming, and names the hidden siblings
 * used on the way. A free target takes a plain rename; otherwise an atomic exchange is tried, then
 * moving the old package aside, with a rollback.
 */
#include "foundation/PackageSwap.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "foundation/FileReplace.h"

namespace kl {

namespace fs = std::filesystem;

fs::path PackageSwap::packagePath(const fs::path& path) {
    fs::path p = path.lexically_normal();
    // Normalising "/a/b.pkg/" keeps the final slash, which makes the filename empty; the parent
    // path is then the package itself.
    if (p.filename().empty()) p = p.parent_path();
    return p;
}

namespace {

// What a sibling's name adds to the package's: the dots, the kind, the
// process id and the counter, with room to spare.
constexpr std::size_t kSiblingReserve = 64;

}  // namespace

std::string PackageSwap::leftoverPrefix(const fs::path& package) {
    return "." + boundedNameStart(package.filename().string(), kSiblingReserve) + ".";
}

fs::path PackageSwap::siblingOf(const fs::path& package, const std::string& what) {
    static std::atomic<unsigned> counter{0};
    return package.parent_path() /
           (leftoverPrefix(package) + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

PackageSwap::Result PackageSwap::replacePackage(const fs::path& written, const fs::path& target) {
    std::error_code error;
    // The status is taken without following links, so a dangling link at the target counts as
    // present.
    if (!fs::exists(fs::symlink_status(target, error))) {
        fs::rename(written, target, error);
        if (error) return {Failure::NewNotPlaced, error.message()};
        return {};
    }
    if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange, written names the old package. The new one is already in place, so
        // an error here does not fail the swap.
        fs::remove_all(written, error);
        return {};
    }
    const fs::path aside = siblingOf(target, "old");
    fs::rename(target, aside, error);
    if (error) return {Failure::OldNotMovedAside, error.message()};
    fs::rename(written, target, error);
    if (error) {
        // A separate error code, so that moving the old package back does not overwrite the reason
        // reported below.
        std::error_code ignored;
        fs::rename(aside, target, ignored);
        return {Failure::NewNotPlaced, error.message()};
    }
    fs::remove_all(aside, error);
    return {};
}

}  // namespace kl
