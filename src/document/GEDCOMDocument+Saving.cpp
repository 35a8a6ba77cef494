// Saving a package. The worker writes a complete new package in a sibling
// folder and only then puts it in the old one's place, so a save that fails
// part-way (a full disk, a folder that cannot be written) leaves the old
// package as it was; the undo history is cleared only after success.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/PackageFolder.h"
#include "foundation/ByteSink.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "foundation/PackageSwap.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveCanceled = "File save was canceled";
constexpr const char* kReplacesTheirChanges = "Saving now replaces those changes with the records of this window.";
constexpr const char* kNotSaved = "The database could not be saved.";
constexpr const char* kNoPackage = "The database has no package to be saved into.";

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

[[noreturn]] void writeError(const std::string& message) { raise(exception_names::FileWriteError, message); }

void copyFolderIfPresent(const fs::path& from, const fs::path& to, const char* message) {
    std::error_code error;
    if (!fs::is_directory(from, error)) return;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) writeError(message);
}

void replacePackage(const fs::path& written, const fs::path& target) {
    const PackageSwap::Result swapped = PackageSwap::replacePackage(written, target);
    switch (swapped.failure) {
    case PackageSwap::Failure::None: return;
    case PackageSwap::Failure::OldNotMovedAside:
        writeError("The old .gedpkg file could not be replaced: " + swapped.message);
    case PackageSwap::Failure::NewNotPlaced:
        writeError("The .gedpkg file could not be put in place: " + swapped.message);
    }
}

// The hidden folder a save writes into is ours alone; what went wrong is
// told of the package the user knows.
std::string namingThePackage(std::string message, const fs::path& folder, const fs::path& package) {
    const std::string hidden = folder.string(), shown = package.string();
    for (std::size_t at = message.find(hidden); at != std::string::npos; at = message.find(hidden, at + shown.size()))
        message.replace(at, hidden.size(), shown);
    return message;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// ---- the main thread's side

struct GEDCOMDocument::SaveRun {
    fs::path target;
    // Into the document's file as it is when the save begins.
    bool inPlace = false;
    bool adopt = false;
    std::optional<fs::path> previous;
    Ended ended;
    // Asked for while another operation of the database was under way.
    bool waited = false;
    std::uint64_t savesBefore = 0;
    // What the records and the package's lists were as the save began.
    std::string gedcomName;
    std::string gedcom;
    Dictionary attributes;
    Dictionary settings;
    std::optional<PackageFolder::Signature> expected;
    std::optional<std::string> knownGEDCOM;
    bool thumbnails = false;
    // The records' state as the save wrote them out, and the history then.
    State state;
    UndoManager::Mark mark;
    std::chrono::steady_clock::time_point start;
};

bool GEDCOMDocument::writeToURL(const fs::path& path, const std::string& type,
                                const std::optional<fs::path>& originalContents, std::string* error) {
    if (type != kPackageType) return false;
    const auto [saved, why] =
        runToItsEnd([&](Ended ended) { startSave(path, false, originalContents, std::move(ended)); });
    return saved || fail(error, why);
}

bool GEDCOMDocument::saveToURL(const fs::path& path, std::string* error) {
    const auto [saved, why] = runToItsEnd([&](Ended ended) { startSave(path, true, fileName_, std::move(ended)); });
    return saved || fail(error, why);
}

void GEDCOMDocument::startSave(const fs::path& path, bool adopt, const std::optional<fs::path>& originalContents,
                               Ended ended) {
    auto run = std::make_shared<SaveRun>();
    run->target = PackageSwap::packagePath(path);
    run->adopt = adopt;
    run->previous = originalContents;
    run->ended = std::move(ended);
    queueSave(run);
}

void GEDCOMDocument::startSaveInPlace(Ended ended) {
    auto run = std::make_shared<SaveRun>();
    run->inPlace = true;
    run->adopt = true;
    run->ended = std::move(ended);
    queueSave(run);
}

void GEDCOMDocument::queueSave(const std::shared_ptr<SaveRun>& run) {
    run->waited = operationUnderWay();
    run->savesBefore = savesDone_;
    stopAutoSaveTimer();
    whenNoOperation([this, run] { beginSave(run); });
}

void GEDCOMDocument::beginSave(const std::shared_ptr<SaveRun>& run) {
    const Starting starting(*this);
    const auto refuse = [&](const std::string& why) {
        if (run->ended) run->ended(false, why);
    };
    // The database's file now: a Save As that ran before this save made
    // another package the database's.
    if (run->inPlace) {
        if (!fileName_ || fileType_ != kPackageType) return refuse(kNoPackage);
        run->target = PackageSwap::packagePath(*fileName_);
        run->previous = fileName_;
    }
    // A save that ended since this one was asked for wrote this package
    // with every change there is: this one has nothing to add.
    if (run->waited && savesDone_ != run->savesBefore && lastSave_ && lastSave_->target == run->target &&
        (lastSave_->adopted || !run->adopt) && lastSave_->state == state()) {
        Logger::log("Saving file {} again is left out: the save just ended wrote every change",
                    run->target.filename().string());
        if (run->ended) run->ended(true, "");
        return;
    }
    ui().documentWillSave();
    setReadWriteMessage(std::nullopt);
    if (!mayReplaceOnDisk(run->target, run->expected)) {
        readWriteStatus_ = Cancelled;
        return refuse(kSaveCanceled);
    }
    // The question ran the event loop: the records are written out as they
    // are now, in this turn, and what the user changes from here on is a
    // change after the save, to save and to undo.
    undo_.endEventGroup();
    run->start = std::chrono::steady_clock::now();
    run->state = state();
    run->mark = undo_.mark();
    run->gedcomName = run->target.stem().string() + ".ged";
    run->knownGEDCOM = onDisk_ ? std::optional<std::string>(onDisk_->gedcomName) : std::nullopt;
    gedcomModel_->willReadWriteFile(static_cast<int32_t>(gedcomModel_->recordsIndex().numberOfRecords()));
    run->gedcom = packageText(run->target);
    run->attributes = dictionaryOfAttributes(run->gedcomName);
    run->settings = dictionaryOfSettings(std::optional<std::string>(ui().currentType()));
    run->thumbnails = saveThumbnailsInFile_;
    Logger::log("Start saving file {} at {} ({} seconds to write the records out)", run->target.filename().string(),
                Logger::timestamp(), secondsSince(run->start));
    justSaved_.reset();
    runOperation(
        Road::Saving, [this, run] { writeFileThread(*run); }, [this, run] { takeInSave(*run); },
        "Saving File '" + run->target.filename().string() + "'", "Records Saved", 0.25);
}

void GEDCOMDocument::takeInSave(SaveRun& run) {
    Logger::log("...done saving in {} seconds status {}", secondsSince(run.start), readWriteStatus_.load());
    bool saved = false;
    std::string error;
    switch (readWriteStatus_.load()) {
    case Done:
        setSourceGEDCOM(run.gedcomName);
        // The package this document knows is the one just written.
        if (onDisk_ && onDisk_->package == run.target) onDisk_ = justSaved_;
        undo_.endEventGroup();
        // What was done, undone or redone while the worker wrote is not in
        // the package: it stays to undo or redo, and the records are saved
        // only when they are, or come back to, the state it wrote.
        undo_.removeAllActionsBefore(run.mark);
        Dispatcher::current().postDeferred(this, [this] { startAutoSaveTimer(); });
        if (run.adopt) {
            onDisk_ = justSaved_;
            fileName_ = run.target;
            fileType_ = kPackageType;
            savedState_ = run.state;
            tellChange();
        }
        saved = true;
        lastSave_ = LastSave{run.target, run.adopt, run.state};
        ++savesDone_;
        break;
    case Failed: error = readWriteMessage().value_or(""); break;
    default: error = kSaveCanceled;
    }
    // The written text is not kept beyond the save.
    run.gedcom = std::string();
    if (run.ended) run.ended(saved, error);
}

bool GEDCOMDocument::mayReplaceOnDisk(const fs::path& target, std::optional<PackageFolder::Signature>& expected) {
    if (!onDisk_ || onDisk_->package != target) return true;
    expected = PackageFolder::signatureOf(target, onDisk_->gedcomName);
    // A package gone from its place holds nobody's changes.
    if (!expected || *expected == onDisk_->signature) return true;
    return ui().confirmSaveOverChanges(*this,
                                       "The database package '" + target.filename().string() +
                                           "' was changed by another program since it was opened or saved.",
                                       kReplacesTheirChanges);
}

std::optional<GEDCOMDocument::OnDisk> GEDCOMDocument::onDiskNow(const fs::path& package, const std::string& gedcomName) {
    const auto signature = PackageFolder::signatureOf(package, gedcomName);
    if (!signature) return std::nullopt;
    return OnDisk{package, gedcomName, *signature};
}

bool GEDCOMDocument::saveAndCloseDocument(const std::string& location, std::string* error) {
    const auto [saved, why] = runToItsEnd([&](Ended ended) { saveAndCloseDocument(location, std::move(ended)); });
    return saved || fail(error, why);
}

void GEDCOMDocument::saveAndCloseDocument(const std::string& location, Ended ended) {
    if (location == "no") {
        if (ended) ended(true, "");
        return;
    }
    if (location.empty()) {
        if (!isDocumentEdited()) {
            if (ended) ended(true, "");
            return;
        }
        // A change made while the save ran is a change to save, not a
        // failure of this save.
        ui().saveDocument(*this, [ended = std::move(ended)](bool done, const std::string& error) {
            if (ended) ended(done, error);
        });
        return;
    }
    // Saved to a path, the database is that package from now on: its
    // window's title, its file and an unedited state say so.
    ui().saveDocumentTo(*this, location, std::move(ended));
}

// ---- the save worker

void GEDCOMDocument::writeFileThread(const SaveRun& run) {
    const fs::path& target = run.target;
    // Only a package (or an empty folder) is ever replaced: the swap below
    // deletes what was there, and a user's own folder is not ours to delete.
    if (auto refusal = PackageFolder::refusalToReplace(target)) writeError(std::string(kNotSaved) + " " + *refusal);
    std::error_code error;
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::create_directories(parent, error);
    const fs::path package = target.parent_path().empty() ? fs::path(".") / target : target;
    PackageFolder::removeLeftovers(package);
    const fs::path folder = PackageSwap::siblingOf(package, "saving");
    if (error || !fs::create_directory(folder, error) || error)
        writeError("The .gedpkg file directory could not be created: " + error.message());
    try {
        writePackageContents(folder, run);
        // A power cut after the swap must find the new package whole: its
        // files and its folder's entries reach the disk first, and the
        // parent's entry for the swapped names after.
        for (const fs::path& file : {folder / "attributes.plist", folder / "settings.plist", folder})
            if (!flushToDisk(file)) writeError("Error flushing '" + file.filename().string() + "' to the disk");
        // Another program that saved the package while this save wrote
        // keeps its package: the user decides after seeing the question.
        if (run.expected && run.knownGEDCOM && PackageFolder::signatureOf(target, *run.knownGEDCOM) != run.expected)
            writeError("The database package '" + target.filename().string() +
                       "' was changed by another program while it was being saved; it was left as that program "
                       "saved it.");
        replacePackage(folder, target);
        // The new package is in place; a parent folder that cannot be
        // flushed leaves it there, so the save still counts.
        if (!flushToDisk(parent))
            Logger::log("The folder of {} could not be flushed to the disk", target.string());
        justSaved_ = onDiskNow(target, run.gedcomName);
    } catch (const NamedException& e) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        raise(e.name(), namingThePackage(e.message(), folder, target));
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
    int32_t running = Running;
    readWriteStatus_.compare_exchange_strong(running, Done);
}

bool GEDCOMDocument::flushToDisk(const fs::path& path) const {
    return pathSync_ ? pathSync_(path) : PackageFolder::synchronize(path);
}

void GEDCOMDocument::writePackageContents(const fs::path& folder, const SaveRun& run) {
    writeGEDCOMFile(folder / run.gedcomName, run.gedcom);
    std::string why;
    if (!PropertyList::writeFile(Value(run.attributes), folder / "attributes.plist", &why, false))
        writeError("Error writing the file attributes information: " + why);
    if (!PropertyList::writeFile(Value(run.settings), folder / "settings.plist", &why, false))
        writeError("Error writing the file settings information: " + why);
    thumbnailStep_ = true;
    const bool wroteThumbs = imageThumbs_.writeThumbnailsTo(folder / "thumbs", run.thumbnails);
    thumbnailStep_ = false;
    if (!run.previous) return;
    const fs::path old = PackageSwap::packagePath(*run.previous);
    copyFolderIfPresent(old / ".svn", folder / ".svn", "Error copying the main files's .svn directory");
    copyFolderIfPresent(old / "CVS", folder / "CVS", "Error copying the main files's CVS directory");
    if (!wroteThumbs) return;
    copyFolderIfPresent(old / "thumbs" / ".svn", folder / "thumbs" / ".svn",
                        "Error copying the thumbnail folders's .svn directory");
    copyFolderIfPresent(old / "thumbs" / "CVS", folder / "thumbs" / "CVS",
                        "Error copying the thumbnail folders's CVS directory");
}

std::unique_ptr<ByteSink> GEDCOMDocument::makeSink(const fs::path& file) const {
    try {
        if (sinkFactory_) return sinkFactory_(file);
        return std::make_unique<FileSink>(file);
    } catch (const NamedException&) {
        writeError("Error creating the file for writing GEDCOM data");
    }
}

// A package encoding that cannot hold every character of the text gives
// way to UTF-8 (and the attributes then say 4) rather than losing any.
std::string GEDCOMDocument::packageText(const fs::path& finalPath) {
    // A package is written with LF endings whatever an export left.
    GEDCOMModel::setLineEnding("\n");
    StringSink text;
    if (!gedcomModel_->writeToGedpkgFile(text, 0, finalPath.string())) {
        gedcomModel_->setEncoding(GEDCOMModel::kDefaultEncoding);
        StringSink again;
        gedcomModel_->writeToGedpkgFile(again, 0, finalPath.string());
        return again.bytes();
    }
    return text.bytes();
}

void GEDCOMDocument::writeGEDCOMFile(const fs::path& file, const std::string& bytes) {
    auto sink = makeSink(file);
    sink->write(bytes);
    sink->synchronize();
    if (auto* fileSink = dynamic_cast<FileSink*>(sink.get())) fileSink->close();
}

}  // namespace kl
