#include "document/ConsolidationRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/Exception.h"
#include "foundation/FileReplace.h"
#include "foundation/Logger.h"
#include "foundation/TildePath.h"
#include "foundation/UndoManager.h"
#include "model/OBJERecord.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool isRelative(const std::string& name) { return !name.empty() && name[0] != '/' && name[0] != '~'; }

// Puts `to` in place under a name the user never sees until it is whole,
// and never over a file that appeared meanwhile.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a link fails as well on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

fs::path ConsolidationRun::partPath(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + kPartSuffix);
}

namespace {

// Small enough that Cancel is seen within a fraction of a second even on a
// slow disk, whatever the file's size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Closes now: a failing close (a full disk on a network share) is the
    // copy's failure, not lost.
    int close() {
        const int failed = ::close(std::exchange(fd, -1)) == 0 ? 0 : errno;
        return failed == EINTR ? 0 : failed;
    }
};

std::string reason(int error) { return std::error_code(error, std::generic_category()).message(); }

// Copies the rest of `in` onto `out` a piece at a time, asking before each
// piece whether to stop. The kernel copies while it can (no bytes through
// this process; a clone on file systems that share blocks); plain reads
// and writes take over where it cannot.
struct PieceCopy {
    int in;
    int out;
    const std::atomic<bool>& cancelled;
    const std::function<void(std::uint64_t)>& pieceCopied;
    std::uint64_t done = 0;
    bool kernel = true;
    std::vector<char> buffer;

    // 0 at the end of the file, -1 when cancelled, else the errno.
    int run() {
        for (;;) {
            if (cancelled.load()) return -1;
            ssize_t n = kernel ? ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0) : readWrite();
            if (n < 0) {
                const int error = errno;
                if (error == EINTR) continue;
                if (kernel && (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP)) {
                    kernel = false;
                    continue;
                }
                return error;
            }
            if (n == 0) return 0;
            done += static_cast<std::uint64_t>(n);
            if (pieceCopied) pieceCopied(done);
        }
    }

    // One piece by read and write; -1 with errno set on failure.
    ssize_t readWrite() {
        buffer.resize(kPiece);
        ssize_t got;
        do got = ::read(in, buffer.data(), buffer.size());
        while (got < 0 && errno == EINTR);
        if (got <= 0) return got;
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) {
                errno = EIO;
                return -1;
            }
            written += n;
        }
        return got;
    }
};

}  // namespace

// The copy goes to a part file beside the target and is renamed when whole:
// a run killed mid-way leaves no cut-off file under the target's name (a
// second run would take it for the copy), and the next run copying the
// same file removes the part. A copy that fails or is cancelled takes its
// part with it.
ConsolidationRun::CopyEnd ConsolidationRun::copyWhole(const fs::path& from, const fs::path& target,
                                                      std::string& why) {
    Descriptor in{::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) {
        why = reason(errno);
        return CopyEnd::Failed;
    }
    // The kind is the open file's: a file swapped for a pipe or a device
    // meanwhile is not read for ever.
    struct stat info {};
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        return CopyEnd::Failed;
    }
    const fs::path part = partPath(target);
    removeLeftoverFile(part);
    Descriptor out{::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (out.fd < 0) {
        why = reason(errno);
        return CopyEnd::Failed;
    }
    PieceCopy copy{in.fd, out.fd, cancelled_, bytesCopied_, 0, true, {}};
    int failed = copy.run();
    if (failed == 0 && ::fchmod(out.fd, info.st_mode & 07777) != 0) failed = errno;
    if (const int closing = out.close(); failed == 0) failed = closing;
    if (failed == 0) failed = renameNoReplace(part, target);
    if (failed == 0) return CopyEnd::Whole;
    removeLeftoverFile(part);
    if (failed < 0) return CopyEnd::Cancelled;
    why = reason(failed);
    return CopyEnd::Failed;
}

// A multimedia record as read on the main thread.
struct ConsolidationRun::Source {
    std::shared_ptr<OBJERecord> record;
    std::string name;                 // as the record stores it
    bool isURL = false;
    std::optional<std::string> path;  // where the root folders find it; nullopt: skipped
};

struct ConsolidationRun::Relink {
    std::shared_ptr<OBJERecord> record;
    std::string copied;  // the record's link when the run was made
    std::string link;
};

ConsolidationRun::ConsolidationRun(GEDCOMDocument& document, const std::string& destination, bool keepSubfolders,
                                   bool relink)
    : document_(document), dest_(withSlash(destination)), keepSubfolders_(keepSubfolders), relink_(relink) {
    auto list = document.gedcomModel().recordsIndex().listForType("OBJE");
    if (!list) return;
    for (const auto& record : list->order()) {
        Source source;
        source.record = std::dynamic_pointer_cast<OBJERecord>(record);
        if (source.record) source.name = source.record->mmFileName(&source.isURL);
        if (!source.isURL && !source.name.empty()) source.path = document.multimediaFilePath(source.name);
        sources_.push_back(std::move(source));
    }
    total_ = static_cast<int>(sources_.size());
}

ConsolidationRun::~ConsolidationRun() {
    // What was copied whole stays linked; the rest is left as it was.
    if (work_ && !finished_) {
        whenTakenIn_ = nullptr;
        cancelled_ = true;
        finishNow();
    }
}

std::optional<std::string> ConsolidationRun::errorText() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

double ConsolidationRun::fractionDone() { return total_ > 0 ? static_cast<double>(handled_.load()) / total_ : 0.0; }

std::optional<std::string> ConsolidationRun::makeDestination(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return std::nullopt;
    if (path.empty()) return std::string("no folder was given");
    // Made as asked or not at all: a file in the way must not send the
    // copies to a renamed folder the user does not know of.
    fs::create_directories(path, error);
    if (fs::is_directory(path)) return std::nullopt;
    return error ? error.message() : std::string("a file is in the way");
}

std::string ConsolidationRun::unusedPathFor(const std::string& path, bool folder) {
    std::string base = path;
    std::string suffix;
    if (!folder) {
        const fs::path file(path);
        if (file.has_extension() && file.stem() != "") {
            suffix = file.extension().string();
            base = path.substr(0, path.size() - suffix.size());
        }
    }
    std::error_code error;
    for (int n = 1;; ++n) {
        std::string candidate = base + "_" + std::to_string(n) + suffix;
        if (!fs::exists(candidate, error) || (folder && fs::is_directory(candidate, error))) return candidate;
    }
}

std::string ConsolidationRun::createFoldersFrom(const std::string& start, const std::string& relative) {
    std::string folder = withSlash(start);
    for (const auto& part : fs::path(relative)) {
        const std::string component = part.string();
        if (component.empty() || component == "/") continue;
        // ".." would climb out of the destination.
        if (component == "." || component == "..") continue;
        folder += component;
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            if (fs::exists(folder, error)) folder = unusedPathFor(folder, true);
            fs::create_directories(folder, error);
            if (!fs::is_directory(folder, error))
                raise("KLFolderCreateError", "The folder at subfolder '" + component + "' could not be created.");
        }
        folder += '/';
    }
    return folder;
}

void ConsolidationRun::start(std::function<void()> ended) {
    whenTakenIn_ = std::move(ended);
    // The records were read when the run was made and are relinked as they
    // are when it is taken in; the database stays open until then.
    keptOpen_ = std::make_unique<GEDCOMDocument::KeptOpen>(document_);
    endWaits_ = std::make_unique<EndRequests::Operation>([this] { cancelAction(); });
    consolidating_ = true;
    work_ = std::make_unique<BackgroundWork>([this] { consolidateMMThread(); }, [this] {
        panel_.reset();
        finish();
        finished_ = true;
        keptOpen_.reset();
        endWaits_.reset();
        // Told last: whoever is told may let the run go.
        if (const std::function<void()> told = std::move(whenTakenIn_)) told();
    });
    panel_ = document_.ui().showProgress(*this, "Consolidating all multimedia objects", "Objects Done", 1.0 / 3);
}

void ConsolidationRun::finishNow() {
    if (work_) work_->finishNow();
}

void ConsolidationRun::run() {
    start();
    finishNow();
}

void ConsolidationRun::consolidateMMThread() {
    try {
        for (const Source& source : sources_) {
            if (cancelled_.load()) break;
            if (source.path) {
                // A copy cut short by Cancel leaves its record as it was.
                if (!copyOne(source)) break;
            } else if (source.record && !source.isURL && !source.name.empty()) {
                notFound_.push_back({source.record, source.name});
            }
            const int handled = ++handled_;
            if (recordHandled_) recordHandled_(handled);
        }
    } catch (const NamedException& e) {
        std::lock_guard lock(errorMutex_);
        error_ = e.message();
    } catch (const std::exception& e) {
        std::lock_guard lock(errorMutex_);
        error_ = e.what();
    }
    consolidating_ = false;
    ended_.notify();
}

bool ConsolidationRun::copyOne(const Source& source) {
    const fs::path name(source.name);
    const std::string& from = *source.path;
    std::string target;
    if (keepSubfolders_ && isRelative(source.name))
        target = createFoldersFrom(dest_, name.parent_path().string()) + name.filename().string();
    else
        target = dest_ + fs::path(from).filename().string();
    std::error_code error;
    bool copy = true;
    if (fs::exists(target, error)) {
        if (fs::equivalent(target, from, error)) {
            // Already in place under its own name: nothing to do.
            if (from.starts_with(dest_) && from.substr(dest_.size()) == source.name) return true;
            copy = false;
        } else {
            target = unusedPathFor(target, false);
        }
    }
    if (copy) {
        std::string why;
        switch (copyWhole(from, target, why)) {
            case CopyEnd::Cancelled:
                return false;
            case CopyEnd::Failed:
                raise("KLFileError", "File error copying file name '" + fs::path(from).filename().string() +
                                         "' to '" + target + "': " + why);
            case CopyEnd::Whole:
                ++copied_;
                break;
        }
    }
    if (relink_) relinks_.push_back({source.record, source.name, target.substr(dest_.size())});
    return true;
}

void ConsolidationRun::finish() {
    const std::vector<Relink> relinks = std::exchange(relinks_, {});
    std::vector<const Relink*> standing;
    for (const Relink& relink : relinks) {
        // A record deleted while its file was copied stays as it went.
        if (!relink.record || !document_.gedcomModel().holdsRecord(*relink.record)) continue;
        // A link changed meanwhile names a file chosen after the copy
        // began: the copy of the old one must not replace it.
        bool isURL = false;
        if (relink.record->mmFileName(&isURL) != relink.copied || isURL) {
            leftAsChanged_.push_back({relink.record, relink.copied});
            continue;
        }
        standing.push_back(&relink);
    }
    if (standing.empty()) return;
    UndoManager& undo = document_.undo();
    undo.beginUndoGrouping();
    for (const Relink* relink : standing) {
        relink->record->setFileLink(relink->link);
        ++changedLinks_;
    }
    // The list is replaced whole, without telling the records: each one's
    // link was just set as it must stay. A link left as changed may be
    // found through the old folders only, which then stay behind.
    const std::string root = withSlash(abbreviateWithTilde(dest_.substr(0, dest_.size() - 1)));
    std::vector<std::string> roots{root};
    const bool complete = !cancelled_.load() && !errorText() && leftAsChanged_.empty();
    if (!complete)
        for (const std::string& old : document_.multimediaRoot())
            if (old != root) roots.push_back(old);
    document_.replaceAllRootFolders(std::move(roots));
    undo.setActionName(kActionName);
    undo.endUndoGrouping();
}

}  // namespace kl
