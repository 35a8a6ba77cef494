#include "document/ConsolidationRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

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

// The copy goes to a part file beside the target and is renamed when whole:
// a run killed mid-way leaves no cut-off file under the target's name (a
// second run would take it for the copy), and the next run copying the
// same file removes the part. Answers why it failed, the part removed.
std::optional<std::string> copyWhole(const fs::path& from, const fs::path& target) {
    std::error_code error;
    const fs::file_status status = fs::status(from, error);
    if (error) return error.message();
    if (!fs::is_regular_file(status)) return std::string("it is not a regular file");
    const fs::path part = ConsolidationRun::partPath(target);
    removeLeftoverFile(part);
    if (!fs::copy_file(from, part, fs::copy_options::none, error)) {
        // A copy cut short (a full disk) leaves no half file behind.
        removeLeftoverFile(part);
        return error.message();
    }
    if (const int failed = renameNoReplace(part, target)) {
        removeLeftoverFile(part);
        return std::error_code(failed, std::generic_category()).message();
    }
    return std::nullopt;
}

}  // namespace

// A multimedia record as read on the main thread.
struct ConsolidationRun::Source {
    std::shared_ptr<OBJERecord> record;
    std::string name;                 // as the record stores it
    std::optional<std::string> path;  // where the root folders find it; nullopt: skipped
};

struct ConsolidationRun::Relink {
    std::shared_ptr<OBJERecord> record;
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
        bool isURL = false;
        if (source.record) source.name = source.record->mmFileName(&isURL);
        if (!isURL && !source.name.empty()) source.path = document.multimediaFilePath(source.name);
        sources_.push_back(std::move(source));
    }
    total_ = static_cast<int>(sources_.size());
}

ConsolidationRun::~ConsolidationRun() {
    cancelled_ = true;
    if (worker_.joinable()) worker_.join();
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

void ConsolidationRun::start() {
    // The records were read when the run was made and are relinked when it
    // is finished: no other worker (a bus client, a script) changes them,
    // or closes the database, in between.
    sole_.emplace();
    consolidating_ = true;
    worker_ = std::thread([this] { consolidateMMThread(); });
    sole_->keepFor(worker_.get_id());
}

void ConsolidationRun::run(double pause) {
    start();
    DocumentUI& ui = document_.ui();
    if (ui.pauseIn(*this, pause)) ui.runProgress(*this, "Consolidating all multimedia objects", "Objects Done", 1.0 / 3);
    finish();
}

void ConsolidationRun::consolidateMMThread() {
    try {
        for (const Source& source : sources_) {
            if (cancelled_.load()) break;
            if (source.path) copyOne(source);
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

void ConsolidationRun::copyOne(const Source& source) {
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
            if (from.starts_with(dest_) && from.substr(dest_.size()) == source.name) return;
            copy = false;
        } else {
            target = unusedPathFor(target, false);
        }
    }
    if (copy) {
        if (auto why = copyWhole(from, target))
            raise("KLFileError", "File error copying file name '" + fs::path(from).filename().string() + "' to '" +
                                     target + "': " + *why);
    }
    if (copy) ++copied_;
    if (relink_) relinks_.push_back({source.record, target.substr(dest_.size())});
}

void ConsolidationRun::finish() {
    if (worker_.joinable()) worker_.join();
    // What waited for the run comes in once it is taken in.
    struct Unkeep {
        std::optional<MainThreadHold::Sole>& sole;
        ~Unkeep() { sole.reset(); }
    } unkeep{sole_};
    if (relinks_.empty()) return;
    UndoManager& undo = document_.undo();
    undo.beginUndoGrouping();
    for (const auto& [record, link] : relinks_) {
        if (!record) continue;
        record->setFileLink(link);
        ++changedLinks_;
    }
    // The list is replaced whole, without telling the records: each one's
    // link was just set as it must stay.
    const std::string root = withSlash(abbreviateWithTilde(dest_.substr(0, dest_.size() - 1)));
    std::vector<std::string> roots{root};
    const bool complete = !cancelled_.load() && !errorText();
    if (!complete)
        for (const std::string& old : document_.multimediaRoot())
            if (old != root) roots.push_back(old);
    document_.replaceAllRootFolders(std::move(roots));
    undo.setActionName(kActionName);
    undo.endUndoGrouping();
    relinks_.clear();
}

}  // namespace kl
