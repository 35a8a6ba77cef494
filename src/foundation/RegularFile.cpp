/*
 * Opens a path once and takes the kind, the size and the bytes from that one descriptor.
 * isReadable and read both go through openedRegular, which turns away whatever is not a regular
 * file before a byte is read; read then checks the size limit and fills a buffer. readInside first
 * has the name resolved against its folder and then reads the resolved path.
 */
#include "foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/InsidePath.h"

namespace kl::regular_file {

namespace fs = std::filesystem;

namespace {

// Returns nullopt so that a caller can set the message and leave in one statement; `why` may be
// null.
std::nullopt_t refuse(std::string* why, std::string message) {
    if (why) *why = std::move(message);
    return std::nullopt;
}

// Owns the descriptor and closes it on every way out; a copy would close the same number twice.
class OpenFile {
public:
    // O_NONBLOCK lets the open of a pipe return without a writer, and O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    explicit OpenFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Whether the open file is a regular one; *why names the file when not.
bool openedRegular(const OpenFile& file, const std::string& shown, std::string* why, struct stat& st) {
    if (file.fd() < 0) {
        refuse(why, "Could not open " + shown + ": " + std::strerror(errno) + ".");
        return false;
    }
    if (::fstat(file.fd(), &st) != 0) {
        refuse(why, "Could not read " + shown + ": " + std::strerror(errno) + ".");
        return false;
    }
    // A folder opens for reading without an error, so it has to be caught here.
    if (S_ISDIR(st.st_mode)) {
        refuse(why, shown + " is a folder, not a file.");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse(why, shown + " is not a regular file (a pipe, a device or a socket).");
        return false;
    }
    return true;
}

}  // namespace

// Rounds down to whole units: 1536 bytes give "1 KB", 1023 stay "1023 bytes".
std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (std::size_t{1} << 10)) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool isReadable(const fs::path& path, std::string* why) {
    OpenFile file(path);
    struct stat st {};
    return openedRegular(file, "\"" + path.string() + "\"", why, st);
}

std::optional<std::string> read(const fs::path& path, std::size_t maxBytes, std::string* why) {
    const std::string shown = "\"" + path.string() + "\"";
    OpenFile file(path);
    struct stat st {};
    if (!openedRegular(file, shown, why, st)) return std::nullopt;
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return refuse(why, shown + " is too large (more than " + sizeText(maxBytes) + ").");
    // The size is fixed here, so a file that grows meanwhile cannot pass maxBytes.
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    // One call may deliver less than asked. An empty file skips the loop and answers an empty
    // string, not nullopt.
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(why, "Could not read " + shown + ": " + std::strerror(errno) + ".");
        if (n == 0) break;  // cut short while we read: what is there
        done += static_cast<std::size_t>(n);
    }
    // Drops the unfilled zeros: 10 bytes expected and 6 read leave 6.
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> readInside(const fs::path& folder, const fs::path& named, std::size_t maxBytes,
                                      std::string* why) {
    const auto inside = InsidePath::resolve(folder, named, why);
    if (!inside) return std::nullopt;
    return read(*inside, maxBytes, why);
}

}  // namespace kl::regular_file
