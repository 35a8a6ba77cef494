#include "document/MergeController.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "dates/DateBridge.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/Exception.h"
#include "foundation/InsidePath.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelNotifications.h"
#include "model/OBJERecord.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr double kPanelInterval = 1.0 / 3.0;

// The package's own GEDCOM file, and only while it is a regular file of the
// package: what lies there now may not be what the source document read.
std::optional<std::string> readPackageText(const fs::path& package, const std::string& name) {
    const std::optional<fs::path> path = InsidePath::resolve(package, name);
    std::error_code error;
    if (!path || !fs::is_regular_file(*path, error)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::string sourceName(const std::optional<fs::path>& file, const MergeWindows& windows) {
    if (windows.sourceDisplayName) return *windows.sourceDisplayName;
    if (file) return file->stem().string();
    return "Untitled";
}

// A record the add stage puts into the destination.
bool linksToMergeNote(const GEDCOMRecord& record) {
    return !record.isType("NOTE") && !record.isType("SUBM") && !record.isType("SUBN");
}

// The album of a merge without an index window, in and out with undo and redo.
void removeAlbum(UndoManager& undo, RecordsIndices& index, const std::shared_ptr<RecordsList>& album);

void addAlbum(UndoManager& undo, RecordsIndices& index, const std::shared_ptr<RecordsList>& album) {
    index.addExistingList(album);
    undo.registerUndo(&index, [&undo, &index, album] { removeAlbum(undo, index, album); });
}

void removeAlbum(UndoManager& undo, RecordsIndices& index, const std::shared_ptr<RecordsList>& album) {
    index.removeList(album);
    undo.registerUndo(&index, [&undo, &index, album] { addAlbum(undo, index, album); });
}

bool isLinkText(std::string_view contents) {
    return contents.size() > 2 && contents.front() == '@' && contents.back() == '@';
}

// Every record ID that a line of the record (or line) or below it links to.
template <class Lines>
void gatherLinkedIDs(const Lines& line, HREFIDSet& into) {
    for (const auto& child : line.structures()) {
        if (isLinkText(child->contents())) into.emplace(child->contents());
        gatherLinkedIDs(*child, into);
    }
}

// "@I" of "@I12@": the ID without its number and closing "@".
std::string idPrefixOf(const std::string& id) {
    std::size_t end = id.size() - 1;
    while (end > 1 && id[end - 1] >= '0' && id[end - 1] <= '9') --end;
    return id.substr(0, end);
}

// IDs the merge hands out that nothing the merge sees uses: neither a
// record nor a link of either store, nor an ID handed out before. Counts
// up per prefix, so that many fresh IDs cost one pass.
class FreshIDs {
public:
    FreshIDs(const GEDCOMModel& dest, const RecordsIndices& temporary, HREFIDSet linked)
        : dest_(dest), temporary_(temporary), linked_(std::move(linked)) {}

    bool taken(const std::string& id) const {
        return linked_.count(id) || given_.count(id) || dest_.recordWithID(id) || temporary_.recordWithID(id);
    }
    // A free ID with the prefix of `like`.
    std::string like(const std::string& like) {
        const std::string prefix = idPrefixOf(like);
        long& n = next_[prefix];
        std::string id;
        do id = prefix + std::to_string(++n) + "@";
        while (taken(id));
        given_.insert(id);
        return id;
    }
    void give(const std::string& id) { given_.insert(id); }

private:
    const GEDCOMModel& dest_;
    const RecordsIndices& temporary_;
    HREFIDSet linked_;  // the IDs that links of the destination and of the merged records name
    HREFIDSet given_;
    std::unordered_map<std::string, long> next_;
};

}  // namespace

MergeController::MergeController() : gedcomModel_(std::make_unique<GEDCOMModel>(this)) {}

MergeController::~MergeController() {
    // A worker still under way decodes into the store that goes with this.
    int32_t running = Running;
    if (readWriteStatus_.compare_exchange_strong(running, Cancelled)) gedcomModel_->stopParsing();
    work_.reset();
}

std::string MergeController::failure() const {
    std::lock_guard lock(failureMutex_);
    return failure_;
}

std::vector<std::string> MergeController::multimediaRoot() const { return sourceRoots_; }

std::optional<fs::path> MergeController::fileURL() const { return sourceFile_; }

void MergeController::checkCanceled() const {
    if (readWriteStatus_ == Cancelled) raise(exception_names::FileCancel, "cancel");
}

// ---- running a merge

bool MergeController::mergeGEDCOMString(std::optional<std::string> text, GEDCOMDocument& destDoc,
                                        GEDCOMDocument* sourceDoc, long albumIndex,
                                        const std::optional<std::string>& linkText,
                                        const std::optional<std::string>& copyAlbum, const MergeWindows& windows) {
    std::optional<bool> added;
    start(std::move(text), destDoc, sourceDoc, albumIndex, linkText, copyAlbum, windows,
          [&added](bool done) { added = done; });
    if (!added) finishNow();
    return added.value_or(false);
}

void MergeController::start(std::optional<std::string> text, GEDCOMDocument& destDoc, GEDCOMDocument* sourceDoc,
                            long albumIndex, const std::optional<std::string>& linkText,
                            const std::optional<std::string>& copyAlbum, const MergeWindows& windows,
                            std::function<void(bool)> ended) {
    destDoc_ = destDoc.handle();
    sourceDoc_ = sourceDoc ? sourceDoc->handle() : std::weak_ptr<GEDCOMDocument>();
    albumIndex_ = albumIndex;
    linkText_ = linkText;
    copyAlbum_ = copyAlbum;
    windows_ = windows;
    ended_ = std::move(ended);
    mergeStep_ = Collecting;
    readWriteStatus_ = Running;
    // What the merged store asks of its source's document (the folders its
    // pictures are found in) is taken now: the worker reads no database.
    fromDocument_ = sourceDoc != nullptr;
    if (sourceDoc) {
        sourceRoots_ = sourceDoc->multimediaRoot();
        sourceFile_ = sourceDoc->fileURL();
    }
    if (text) {
        gedcom_ = std::move(*text);
    } else if (!sourceDoc) {
        readWriteStatus_ = Failed;
        takeIn();
        return;
    } else if (albumIndex == 0 && !sourceDoc->isDocumentEdited() && sourceDoc->fileURL() &&
               !sourceDoc->sourceGEDCOM().empty()) {
        // The package holds every record as they are: its file is read on
        // the worker rather than the records written out here.
        package_ = *sourceDoc->fileURL();
        packageGEDCOM_ = sourceDoc->sourceGEDCOM();
    } else {
        try {
            GEDCOMModel& source = sourceDoc->gedcomModel();
            ModelDocument* delegate = source.delegate();
            source.setDelegate(this);
            gedcom_ = source.getGEDCOMStringForExport(0, albumIndex, "");
            source.setDelegate(delegate);
        } catch (const NamedException& e) {
            readWriteStatus_ = Failed;
            std::lock_guard lock(failureMutex_);
            failure_ = e.message();
        }
        if (readWriteStatus_ != Running || gedcom_.empty()) {
            if (readWriteStatus_ == Running) readWriteStatus_ = Failed;
            takeIn();
            return;
        }
    }
    runWorker();
    panel_ = destDoc.ui().showProgress(*this, "Collecting records from '" + sourceName(sourceFile_, windows_) + "'",
                                       "Records Decoded", kPanelInterval);
}

void MergeController::runWorker() {
    readWriteStatus_ = Running;
    work_ = std::make_unique<BackgroundWork>(
        [this] {
            runStage([this] { workerBody(); });
            workerEnded_.notify();
        },
        [this] { takeIn(); });
}

void MergeController::finishNow() {
    while (work_ && !work_->finished()) work_->finishNow();
}

void MergeController::workerBody() {
    if (package_) {
        std::optional<std::string> text = readPackageText(*package_, packageGEDCOM_);
        package_.reset();
        if (!text) {
            // Taken from its records instead, on the main thread.
            packageUnread_ = true;
            return;
        }
        gedcom_ = std::move(*text);
    }
    decodeMergeGEDCOMThread();
}

void MergeController::takeIn() {
    panel_.reset();
    const std::function<void(bool)> ended = std::move(ended_);
    const auto tell = [&ended](bool added) {
        if (ended) ended(added);
    };
    GEDCOMDocument* destDoc = destDoc_.lock().get();
    if (packageUnread_.exchange(false) && readWriteStatus_ == Done) {
        GEDCOMDocument* source = sourceDoc_.lock().get();
        if (!source) {
            readWriteStatus_ = Failed;
            std::lock_guard lock(failureMutex_);
            failure_ = "The database to merge from was closed.";
        } else {
            ended_ = ended;
            GEDCOMModel& model = source->gedcomModel();
            ModelDocument* delegate = model.delegate();
            model.setDelegate(this);
            gedcom_ = model.getGEDCOMStringForExport(0, albumIndex_, "");
            model.setDelegate(delegate);
            runWorker();
            return;
        }
    }
    if (readWriteStatus_ != Done || !destDoc) {
        if (readWriteStatus_ == Failed && destDoc)
            destDoc->ui().exportAlert(*destDoc, "The records could not be merged.", failure(), true);
        return tell(false);
    }
    // Everything the add step does is one undo step, the album with it.
    UndoManager& undo = destDoc->undo();
    undo.beginUndoGrouping();
    if (copyAlbum_) {
        if (windows_.createAlbumNamed) {
            copyToAlbum_ = windows_.createAlbumNamed(copyAlbum_);
        } else {
            RecordsIndices& index = destDoc->gedcomModel().recordsIndex();
            const std::string name = copyAlbum_->empty() ? std::string("New Album") : *copyAlbum_;
            copyToAlbum_ = RecordsList::listWithType(index.uniqueAlbumType(), name, &destDoc->gedcomModel());
            copyToAlbum_->setListType(ListUserAlbum);
            addAlbum(undo, index, copyToAlbum_);
        }
    }
    if (windows_.setViewUpdates) windows_.setViewUpdates(false);
    mergeStep_ = Adding;
    runStage([&] { addMergeRecords(*destDoc); });
    if (windows_.setViewUpdates) windows_.setViewUpdates(true);
    undo.endUndoGrouping();
    if (readWriteStatus_ != Done) {
        if (readWriteStatus_ == Failed)
            destDoc->ui().exportAlert(*destDoc, "The records could not be merged.", failure(), true);
        return tell(false);
    }
    tell(true);
}

void MergeController::runStage(const std::function<void()>& body) {
    try {
        if (stageStarted_) stageStarted_(*this, mergeStep_);
        body();
        finishStage(Done);
    } catch (const NamedException& e) {
        finishStage(e.name() == exception_names::FileCancel ? Cancelled : Failed);
        if (readWriteStatus_ == Failed) {
            std::lock_guard lock(failureMutex_);
            failure_ = e.message();
        }
    } catch (const std::exception& e) {
        finishStage(Failed);
        std::lock_guard lock(failureMutex_);
        failure_ = e.what();
    }
}

void MergeController::finishStage(int32_t status) {
    int32_t running = Running;
    // A cancel from the panel has already set its status: it stands.
    readWriteStatus_.compare_exchange_strong(running, status);
}

// ---- the stages

void MergeController::decodeMergeGEDCOMThread() {
    mergeStep_ = Decoding;
    checkCanceled();
    gedcomModel_->setInputGed(std::move(gedcom_));
    gedcom_.clear();
    try {
        gedcomModel_->setRecordsFromStringVerifyIDs(true, false);
    } catch (const NamedException&) {
        // A stopped parser answers as a failed one.
        checkCanceled();
        throw;
    }
    checkCanceled();
    mergeStep_ = Adjusting;
    gedcomModel_->runSimplifyGEDCOM(4);
    checkCanceled();
}

void MergeController::addMergeRecords(GEDCOMDocument& destDoc) {
    GEDCOMModel& dest = destDoc.gedcomModel();

    RecordsIndices& temporary = gedcomModel_->recordsIndex();
    // A snapshot: renumbering re-files records under their new IDs.
    const auto byID = temporary.collectIDs();
    std::vector<RecordPtr> records;
    records.reserve(byID.size());
    for (const auto& entry : byID) records.push_back(entry.second);
    totalToMerge_ = static_cast<int32_t>(std::max<std::size_t>(records.size(), 1));

    // Fresh IDs first, while every link still points into the temporary
    // store, so that renumbering rewrites them there and nowhere else.
    // An ID that a destination link names, even one naming no record, is
    // as taken as a record's: a merged record under it would answer that
    // link, and undoing the merge would cut the destination's line.
    HREFIDSet destLinked;
    for (const RecordPtr& record : dest.recordsIndex().collectRecords(std::nullopt)) gatherLinkedIDs(*record, destLinked);
    HREFIDSet mergedLinked;
    for (const RecordPtr& record : records) gatherLinkedIDs(*record, mergedLinked);
    auto takenInDest = [&](const std::string& id) { return dest.recordWithID(id) || destLinked.count(id); };
    HREFIDSet linked = destLinked;
    linked.insert(mergedLinked.begin(), mergedLinked.end());
    FreshIDs fresh(dest, temporary, std::move(linked));

    RecordPtr note;
    if (linkText_) {
        const std::string text = linkText_->empty() ? "Merged " + todayDateString() : *linkText_;
        std::string noteID = dest.getUniqueID("NOTE", &temporary);
        if (fresh.taken(noteID))
            noteID = fresh.like(noteID);
        else
            fresh.give(noteID);
        note = dest.createNoteWhenMergingFrom(*gedcomModel_, noteID);
        note->insertNewUserText(text);
    }

    HREFIDMap renumbered;
    const bool destHasSubmission = dest.recordsIndex().submission() != nullptr;
    for (const RecordPtr& record : records) {
        const std::string& oldID = record->grecordID();
        if (!takenInDest(oldID)) continue;
        std::string newID = dest.getUniqueID(record->recordType(), &temporary);
        // Types that share an ID prefix count on their own, and the store
        // knows nothing of links.
        if (fresh.taken(newID))
            newID = fresh.like(newID);
        else
            fresh.give(newID);
        renumbered[oldID] = std::move(newID);
    }
    // A link naming no merged record stays dangling: under its own ID it
    // would name whatever destination record has that ID.
    std::vector<std::string> dangling;
    for (const std::string& id : mergedLinked)
        if (!byID.count(id) && !renumbered.count(id)) dangling.push_back(id);
    std::sort(dangling.begin(), dangling.end());
    for (const std::string& id : dangling) renumbered[id] = fresh.like(id);
    renumberRecords(records, renumbered);

    std::vector<RecordPtr> toInstall;
    toInstall.reserve(records.size());
    for (const RecordPtr& record : records) {
        if (record->isType("SUBN") && destHasSubmission) continue;
        // The other database's stored reports describe that database.
        if (GEDCOMModel::isUndoFreeType(record->recordType())) continue;
        if (auto media = std::dynamic_pointer_cast<OBJERecord>(record)) {
            bool isURL = false;
            const std::string stored = media->mmFileName(&isURL);
            // Found as the source found it when the merge began, also once
            // the source has closed.
            if (!stored.empty() && !isURL && fromDocument_)
                if (auto full = OBJERecord::multimediaFilePath(stored, sourceRoots_, sourceFile_))
                    media->setFileFullPath(*full);
        }
        toInstall.push_back(record);
    }

    std::vector<RecordPtr> batch;
    for (const RecordPtr& record : toInstall) {
        batch.push_back(record);
        if (batch.size() >= kInstallBatch) installBatch(dest, batch, note);
    }
    if (!batch.empty()) installBatch(dest, batch, note);

    // Style-sheet comments and HTML links inside the merged records follow
    // the renumbering (the style sheets' new IDs were gathered as they were
    // renumbered); links to records outside the merge are left as they are.
    dest.setCssRecords(gedcomModel_->cssRecords());
    std::unordered_map<std::string, RecordPtr> mergedByID;
    mergedByID.reserve(toInstall.size());
    for (const RecordPtr& record : toInstall) mergedByID.emplace(record->grecordID(), record);
    dest.checkCSSandHREFLinksFor(mergedByID, renumbered);
}

void MergeController::renumberRecords(const std::vector<RecordPtr>& records, const HREFIDMap& renumbered) {
    if (renumbered.empty()) return;
    // One walk over every line: renumbering record by record would search
    // whole record lists for each record, which a large merge cannot afford.
    // The new IDs are free in both stores, so no link is rewritten twice.
    std::function<void(GEDCOMStructure&)> rewrite = [&](GEDCOMStructure& line) {
        const std::string contents(line.contents());
        if (contents.size() > 2 && contents.front() == '@' && contents.back() == '@')
            if (auto found = renumbered.find(contents); found != renumbered.end()) line.setContents(found->second);
        for (const auto& child : line.structures()) rewrite(*child);
    };
    for (const RecordPtr& record : records) {
        for (const auto& child : record->structures()) rewrite(*child);
        if (!record->hasCrossRefs()) continue;
        const std::vector<std::string> backLinks = record->crossRefIDs();
        for (const auto& id : backLinks)
            if (auto found = renumbered.find(id); found != renumbered.end()) record->changeCrossRefTo(id, found->second);
    }
    for (const RecordPtr& record : records) {
        auto found = renumbered.find(record->grecordID());
        if (found == renumbered.end()) continue;
        const std::string oldID = record->grecordID();
        record->setGrecordID(found->second);
        if (auto media = std::dynamic_pointer_cast<OBJERecord>(record);
            media && media->mmFormat() == OBJERecord::kStyleSheetFormat)
            gedcomModel_->addCSSDictionaryObject(found->second, oldID);
        // The temporary store's lists file the record under its new ID.
        gedcomModel_->postNotification(notification_names::RecordIDChanged,
                                       Dictionary{{user_info_keys::OldRecordID, Value(oldID)}, {user_info_keys::TheRecord, Value(record)}});
    }
}

void MergeController::installBatch(GEDCOMModel& dest, std::vector<RecordPtr>& batch, const RecordPtr& note) {
    for (const RecordPtr& record : batch) {
        if (note && linksToMergeNote(*record)) record->attachRefedLink(note, "NOTE");
        dest.installRecord(record);
        if (auto media = std::dynamic_pointer_cast<OBJERecord>(record)) media->changedRootFolder();
        ++numberMerged_;
    }
    if (copyToAlbum_) copyToAlbum_->addRecordsToNewAlbum(batch);
    batch.clear();
}

// ---- the progress panel

void MergeController::progressDidLoad() {}

std::string MergeController::stepText() const {
    switch (mergeStep_.load()) {
    case Decoding: return "Decoding merge data into new records";
    case Adjusting: return "Adjusting records to be merged";
    case Adding: return "Adding merged records to the file";
    default: return "";
    }
}

std::string MergeController::countLabel() const {
    switch (mergeStep_.load()) {
    case Collecting: return "Records Collected";
    case Adding: return "Records Merged";
    default: return "Records Decoded";
    }
}

double MergeController::fractionDone() {
    if (mergeStep_ >= Adjusting) {
        const int32_t total = totalToMerge_;
        return total > 0 ? static_cast<double>(numberMerged_) / total : 1.0;
    }
    return gedcomModel_->fractionDone();
}

std::optional<std::string> MergeController::updateStatusField() {
    if (mergeStep_ >= Adjusting) return std::to_string(numberMerged_.load());
    const int32_t read = gedcomModel_->recordsDone();
    if (read == 0) return std::nullopt;
    return std::to_string(read);
}

void MergeController::cancelAction() {
    if (mergeStep_ == Adding) return;
    int32_t running = Running;
    if (!readWriteStatus_.compare_exchange_strong(running, Cancelled)) return;
    gedcomModel_->stopParsing();
}

}  // namespace kl
