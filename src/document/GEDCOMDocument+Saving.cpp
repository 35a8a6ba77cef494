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
#include "foundation/MainThreadHold.h"
#include "foundation/PackageSwap.h"
#include "foundation/PropertyList.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveCanceled = "File save was canceled";
constexpr const char* kReplacesTheirChanges = "Saving now replaces those changes with the records of this window.";
constexpr const char* kNotSaved = "The database could not be saved.";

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
    bool adopt = false;
    std::uint64_t changesAtStart = 0;
    long countBefore = 0;
    std::chrono::steady_clock::time_point start;
    bool takenIn = false;
    bool saved = false;
    std::string error;
};

bool GEDCOMDocument::writeToURL(const fs::path& path, const std::string& type,
                                const std::optional<fs::path>& originalContents, std::string* error) {
    return save(path, type, originalContents, false, error);
}

bool GEDCOMDocument::saveToURL(const fs::path& path, std::string* error) {
    return save(path, kPackageType, fileName_, true, error);
}

bool GEDCOMDocument::save(const fs::path& path, const std::string& type,
                          const std::optional<fs::path>& originalContents, bool adopt, std::string* error) {
    // No other worker (a bus client, a script) reads or changes records
    // until the save is over and taken in here; what asked meanwhile, a
    // close of this database too, runs after.
    MainThreadHold::Sole sole;
    stopAutoSaveTimer();
    struct SavingEnds {
        bool& saving;
        bool outer;
        ~SavingEnds() { saving = outer; }
    } savingEnds{saving_, std::exchange(saving_, true)};
    if (type != kPackageType) return false;
    const std::uint64_t savesBefore = savesDone_;
    finishWorkUnderWay();
    // Asked from inside a merge's wait (an autosave's tick), a save would
    // write records half merged, and clear the undo history in the middle
    // of the merge's step: it is left to after the merge, which leaves the
    // database edited.
    if (mergesUnderWay_ > 0) {
        Logger::log("Saving file {} is left to after the merge under way",
                    PackageSwap::packagePath(path).filename().string());
        readWriteStatus_ = Cancelled;
        return fail(error, kSaveCanceled);
    }
    ui().documentWillSave();
    setReadWriteMessage(std::nullopt);
    readWriteStatus_ = Running;
    road_ = ownRoad_ = Road::Saving;
    thumbnailStep_ = false;
    const std::string selected = ui().currentType();
    const fs::path target = PackageSwap::packagePath(path);
    justSaved_.reset();
    std::optional<PackageFolder::Signature> expected;
    const std::uint64_t savesBeforeQuestion = savesDone_;
    if (!mayReplaceOnDisk(target, expected)) {
        readWriteStatus_ = Cancelled;
        return fail(error, kSaveCanceled);
    }
    if (savesDone_ != savesBefore) {
        // A save that ended since this one was asked for wrote this package
        // with every change there is: this one has nothing to add.
        if (lastSave_ && lastSave_->target == target && (lastSave_->adopted || !adopt) &&
            lastSave_->changesAtStart == changesMade_) {
            readWriteStatus_ = Done;
            Logger::log("Saving file {} again is left out: the save just ended wrote every change",
                        target.filename().string());
            return true;
        }
        // The package on disk is that save's now, which the question may
        // not have known.
        if (savesDone_ != savesBeforeQuestion && !mayReplaceOnDisk(target, expected)) {
            readWriteStatus_ = Cancelled;
            return fail(error, kSaveCanceled);
        }
    }
    gedcomModel_->willReadWriteFile(static_cast<int32_t>(gedcomModel_->recordsIndex().numberOfRecords()));
    // What the user stores while the save runs (a field left as its panel
    // comes up) may be missing from what the worker reads: counted from
    // here, it stays a change to save and to undo.
    undo_.endEventGroup();
    // A package is written with LF endings, also when this save was asked
    // for from inside an export's wait, whose ending stays in force until
    // that export is taken in.
    GEDCOMModel::setLineEnding("\n");
    SaveRun run;
    run.target = target;
    run.adopt = adopt;
    run.changesAtStart = changesMade_.load();
    run.countBefore = changeCount_;
    run.start = std::chrono::steady_clock::now();
    struct UnderWay {
        SaveRun*& current;
        SaveRun& run;
        ~UnderWay() {
            if (current == &run) current = nullptr;
        }
    } underWay{saveUnderWay_, run};
    saveUnderWay_ = &run;
    MainThreadHold::Worker worker([this, target, selected, originalContents, expected] {
        runWorker([&] { writeFileThread(target, selected, originalContents, expected); });
    });
    sole.keepFor(worker.id());
    Logger::log("Start saving file {} at {}", target.filename().string(), Logger::timestamp());
    waitForWorker(worker, "Saving File '" + target.filename().string() + "'", "Records Saved", 0.25);
    takeInSave(run);
    return run.saved || fail(error, run.error);
}

void GEDCOMDocument::takeInSave(SaveRun& run) {
    if (run.takenIn) return;
    run.takenIn = true;
    if (saveUnderWay_ == &run) saveUnderWay_ = nullptr;
    Logger::log("...done saving in {} seconds status {}", secondsSince(run.start), readWriteStatus_.load());
    switch (readWriteStatus_.load()) {
    case Done:
        setSourceGEDCOM(run.target.stem().string() + ".ged");
        // The package this document knows is the one just written.
        if (onDisk_ && onDisk_->package == run.target) onDisk_ = justSaved_;
        undo_.endEventGroup();
        changedWhileSaving_ = changeCount_ - run.countBefore;
        undo_.removeAllActions(static_cast<std::size_t>(std::max(0L, changedWhileSaving_)));
        Dispatcher::current().postDeferred(this, [this] { startAutoSaveTimer(); });
        if (run.adopt) {
            onDisk_ = justSaved_;
            fileName_ = run.target;
            fileType_ = kPackageType;
            updateChangeCount(Change::Saved);
        }
        run.saved = true;
        lastSave_ = LastSave{run.target, run.adopt, run.changesAtStart};
        ++savesDone_;
        return;
    case Failed: run.error = readWriteMessage().value_or(""); return;
    default: run.error = kSaveCanceled;
    }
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
    if (location == "no") return true;
    if (location.empty()) {
        if (isDocumentEdited()) ui().saveDocument(*this);
        return !isDocumentEdited();
    }
    // Saved to a path, the database is that package from now on: its
    // window's title, its file and an unedited state say so.
    return ui().saveDocumentTo(*this, location, error);
}

// ---- the save worker

void GEDCOMDocument::writeFileThread(const fs::path& target, const std::string& selectedType,
                                     const std::optional<fs::path>& previous,
                                     const std::optional<PackageFolder::Signature>& expected) {
    // The records are read as the main thread's own, a slice at a time
    // (writeToURL keeps every other worker away meanwhile).
    MainThreadHold hold;
    if (!hold.take()) writeError(std::string(kNotSaved) + " The program is ending.");
    // Only a package (or an empty folder) is ever replaced: the swap below
    // deletes what was there, and a user's own folder is not ours to delete.
    if (auto refusal = PackageFolder::refusalToReplace(target)) writeError(std::string(kNotSaved) + " " + *refusal);
    const std::string gedcomName = target.stem().string() + ".ged";
    std::error_code error;
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::create_directories(parent, error);
    const fs::path package = target.parent_path().empty() ? fs::path(".") / target : target;
    PackageFolder::removeLeftovers(package);
    const fs::path folder = PackageSwap::siblingOf(package, "saving");
    if (error || !fs::create_directory(folder, error) || error)
        writeError("The .gedpkg file directory could not be created: " + error.message());
    // The last step touches no record but may be slow (a flush waits for the
    // disk, a swap on a network share for the server): the windows go on
    // meanwhile, and a client's change waiting behind the save is told at
    // its bound rather than when the save ends. The records stay kept.
    const std::optional<std::string> knownGEDCOM =
        onDisk_ ? std::optional<std::string>(onDisk_->gedcomName) : std::nullopt;
    try {
        writePackageContents(folder, gedcomName, target, selectedType, previous);
        MainThreadHold::Pause letGo;
        // A power cut after the swap must find the new package whole: its
        // files and its folder's entries reach the disk first, and the
        // parent's entry for the swapped names after.
        for (const fs::path& file : {folder / "attributes.plist", folder / "settings.plist", folder})
            if (!flushToDisk(file)) writeError("Error flushing '" + file.filename().string() + "' to the disk");
        // Another program that saved the package while this save wrote
        // keeps its package: the user decides after seeing the question.
        if (expected && knownGEDCOM && PackageFolder::signatureOf(target, *knownGEDCOM) != expected)
            writeError("The database package '" + target.filename().string() +
                       "' was changed by another program while it was being saved; it was left as that program "
                       "saved it.");
        replacePackage(folder, target);
        // The new package is in place; a parent folder that cannot be
        // flushed leaves it there, so the save still counts.
        if (!flushToDisk(parent))
            Logger::log("The folder of {} could not be flushed to the disk", target.string());
        justSaved_ = onDiskNow(target, gedcomName);
    } catch (const NamedException& e) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        raise(e.name(), namingThePackage(e.message(), folder, target));
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
    // Taken in on the main thread once the worker has ended: the hold may
    // not come back when the program is ending.
    int32_t running = Running;
    readWriteStatus_.compare_exchange_strong(running, Done);
}

bool GEDCOMDocument::flushToDisk(const fs::path& path) const {
    return pathSync_ ? pathSync_(path) : PackageFolder::synchronize(path);
}

void GEDCOMDocument::writePackageContents(const fs::path& folder, const std::string& gedcomName,
                                          const fs::path& finalPath, const std::string& selectedType,
                                          const std::optional<fs::path>& previous) {
    writeGEDCOMFile(folder / gedcomName, finalPath);
    std::string why;
    if (!PropertyList::writeFile(Value(dictionaryOfAttributes(gedcomName)), folder / "attributes.plist", &why,
                                 false))
        writeError("Error writing the file attributes information: " + why);
    if (!PropertyList::writeFile(Value(dictionaryOfSettings(std::optional<std::string>(selectedType))),
                                 folder / "settings.plist", &why, false))
        writeError("Error writing the file settings information: " + why);
    thumbnailStep_ = true;
    bool wroteThumbs = false;
    {
        // Copying pictures reads no records: the windows go on meanwhile.
        MainThreadHold::Pause letGo;
        wroteThumbs = imageThumbs_.writeThumbnailsTo(folder / "thumbs", saveThumbnailsInFile_);
    }
    thumbnailStep_ = false;
    if (!previous) return;
    const fs::path old = PackageSwap::packagePath(*previous);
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
void GEDCOMDocument::writeGEDCOMFile(const fs::path& file, const fs::path& finalPath) {
    auto sink = makeSink(file);
    if (!gedcomModel_->writeToGedpkgFile(*sink, 0, finalPath.string())) {
        sink.reset();
        gedcomModel_->setEncoding(GEDCOMModel::kDefaultEncoding);
        sink = makeSink(file);
        gedcomModel_->writeToGedpkgFile(*sink, 0, finalPath.string());
    }
    sink->synchronize();
    if (auto* fileSink = dynamic_cast<FileSink*>(sink.get())) fileSink->close();
}

}  // namespace kl
