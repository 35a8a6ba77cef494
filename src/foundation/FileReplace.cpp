/*
 * Writes the new contents to a temporary in the target's own folder, flushes them to disk and
 * renames the temporary over the target, which changes only at that last step. The first errno met
 * skips the remaining steps and becomes the answer. The temporary's name depends only on the
 * target's name and the suffix, so a later run finds the same one and clears it.
 */
#include "foundation/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Utf8.h"

namespace kl {

std::string boundedNameStart(const std::string& name, std::size_t reserve) {
    if (name.size() + reserve <= kMaxNameBytes) return name;
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
    char tail[18];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    // The tail takes 17 bytes, "~" and 16 hex digits. A 300-byte name with a 4-byte suffix keeps
    // at most 234 bytes: 234 + 17 + 4 = 255.
    const std::size_t room = kMaxNameBytes > reserve + 17 ? kMaxNameBytes - reserve - 17 : 0;
    std::size_t keep = std::min(room, name.size());
    while (keep > 0 && utf8::isContinuation(static_cast<unsigned char>(name[keep]))) --keep;
    return name.substr(0, keep) + tail;
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target, std::string_view suffix) {
    return target.parent_path() / (boundedNameStart(target.filename().string(), suffix.size()) + std::string(suffix));
}

void removeLeftoverFile(const std::filesystem::path& temporary) {
    struct stat info {};
    if (::lstat(temporary.c_str(), &info) != 0) return;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) ::unlink(temporary.c_str());
}

int replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                        const std::filesystem::path& temporary, const std::function<bool()>& place) {
    removeLeftoverFile(temporary);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int failure = 0;
    while (!bytes.empty() && failure == 0) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            failure = n < 0 ? errno : EIO;
        else
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // Flushed before the rename, so that a crash does not leave the target's name on data that
    // never reached the disk.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && place && !place()) failure = ECANCELED;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) ::unlink(temporary.c_str());
    return failure;
}

}  // namespace kl
