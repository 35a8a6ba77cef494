// The index window's merge commands: two records of a kind into one, as
// one undo step, and every pair of records that share a UUID, on a worker,
// also as one undo step.
#include <algorithm>
#include <cctype>
#include <utility>

#include "dates/DateBridge.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/FormatText.h"
#include "foundation/MainThread.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexView.h"
#include "index/UUIDMerge.h"
#include "model/GEDCOMRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

std::string localized(const std::string& key) { return LibraryServices::localized(key); }

constexpr double kUUIDMergePoll = 0.25;

// The number of a record ID ("@I12@" is 12), and its letters before it.
std::pair<std::string, long> idParts(const std::string& recordID) {
    std::string id = recordID;
    if (!id.empty() && id.front() == '@') id.erase(0, 1);
    if (!id.empty() && id.back() == '@') id.pop_back();
    std::size_t digits = id.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1]))) --digits;
    if (digits == id.size() || id.size() - digits > 9) return {id, -1};
    return {id.substr(0, digits), std::stol(id.substr(digits))};
}

// Whether `first` was in the database before `second`: new records take
// the next free number, so of two IDs with the same letters the lower one
// is the older record.
bool madeBefore(const GEDCOMRecord& first, const GEDCOMRecord& second) {
    const auto a = idParts(first.grecordID());
    const auto b = idParts(second.grecordID());
    return a.second >= 0 && b.second >= 0 && a.first == b.first && a.second < b.second;
}

// What the duplicate-UUID merge did, for its report; `merged` above 0.
std::string mergedPairsSentence(std::int64_t merged, bool cancelled) {
    if (cancelled)
        return merged == 1 ? localized("The merge was cancelled after one pair of records with duplicate UUIDs was "
                                       "merged.")
                           : formatText(localized("The merge was cancelled after %ld record pairs with duplicate "
                                                  "UUIDs were merged."),
                                        {std::to_string(merged)});
    return merged == 1 ? localized("Only one set of records with duplicate UUIDs was found and those two were merged.")
                       : formatText(localized("The merge found %ld record pairs with duplicate UUIDs and merged them."),
                                    {std::to_string(merged)});
}

}  // namespace

// ---- two records

void IndexController::mergeTwoRecords() {
    // The record selected first stays, whatever rows the two are on.
    const std::vector<RecordPtr> records = selectedRecordsInSelectionOrder();
    if (records.size() == 1) {
        offerMergeFor(records.front(), *view_);
        return;
    }
    if (records.size() != 2) {
        view_->beep();
        return;
    }
    const RecordPtr& first = records[0];
    const RecordPtr& second = records[1];
    if (first->recordType() != second->recordType() || !second->canMergeWith(*first)) {
        view_->beep();
        view_->criticalAlert(localized("The two selected records cannot merge with each other."),
                             second->mergeRequirement(), {});
        return;
    }
    const RecordPtr kept = chooseKeptRecord(first, second, *view_);
    if (!kept) return;
    mergeForUser(kept == first ? second : first, Dictionary{{"mergeRecord", Value(kept)}, {"noBrowser", Value("YES")}});
}

// A merge deletes one of the two records, its ID and its UUID with it: the
// user sees which one stays, and may keep the other instead. The default
// keeps the original, so a duplicate just typed never takes its place.
IndexController::RecordPtr IndexController::chooseKeptRecord(const RecordPtr& proposed, const RecordPtr& second,
                                                             IndexView& view) {
    const bool swap = madeBefore(*second, *proposed) && !second->isLocked() && second->canMergeWith(*proposed);
    const RecordPtr& kept = swap ? second : proposed;
    const RecordPtr& other = swap ? proposed : second;
    auto named = [](const RecordPtr& record) { return record->viewName() + " (" + record->grecordID() + ")"; };
    const int answer = view.criticalAlert(
        formatText(localized("Merge %@ into %@?"), {named(other), named(kept)}),
        formatText(localized("The record %@ stays, keeping its ID and UUID, and takes the data of %@, which is then "
                             "deleted."),
                   {kept->grecordID(), other->grecordID()}),
        {formatText(localized("Keep %@"), {kept->grecordID()}), formatText(localized("Keep %@"), {other->grecordID()}),
         localized("Cancel")});
    if (answer == 0) return kept;
    if (answer != 1) return nullptr;
    // Kept the other way round, the merge must still be allowed that way.
    if (kept->isLocked() || !kept->canMergeWith(*other)) {
        view.beep();
        view.criticalAlert(localized("The two selected records cannot merge with each other."), kept->mergeRequirement(),
                           {});
        return nullptr;
    }
    return other;
}

void IndexController::mergeTwoRecords(const RecordPtr& record, IndexView& sender) {
    if (!record) {
        sender.beep();
        return;
    }
    offerMergeFor(record, sender);
}

void IndexController::offerMergeFor(const RecordPtr& record, IndexView& view) {
    if (record->isLocked()) {
        view.beep();
        view.criticalAlert(localized("The selected record is locked and therefore cannot merge with another record."),
                           "", {});
        return;
    }
    const ListPtr list = recordsIndex().listForType(record->recordType());
    const RecordsList::Records mergeable = list ? list->mergeableWith(record) : RecordsList::Records{};
    if (mergeable.empty()) {
        view.beep();
        view.criticalAlert(localized("No mergeable and unlocked records were found."), record->mergeRequirement(),
                           {});
        return;
    }
    Dictionary options{{"message", Value(formatText(localized("Merge %@ with"), {record->altViewName()}))},
                       {"mustSelect", Value("YES")},
                       {"recordType", Value(record->recordType())},
                       {"sortOrder", Value(static_cast<std::int64_t>(list->sortOrder()))},
                       {"mergeRecord", Value(record)},
                       {"helpTag", Value(std::int64_t{7513})}};
    if (!list->howSorted().empty())
        options.set("howSorted", Value(Array(list->howSorted().begin(), list->howSorted().end())));
    Array candidates;
    for (const auto& other : mergeable) candidates.emplace_back(other);
    auto pickerList = GEDCOMModel::getListFromArray(candidates, false, &options, &gedcomModel());
    if (!pickerList) return;
    view.runRecordPicker(pickerList, options, [this, record, &view](const RecordPtr& picked, const Dictionary& info) {
        if (!picked) return;
        const RecordPtr kept = chooseKeptRecord(record, picked, view);
        if (!kept) return;
        Dictionary merging = info;
        merging.set("mergeRecord", Value(kept));
        mergeForUser(kept == record ? picked : record, merging);
    });
}

std::optional<std::string> IndexController::mergeRecordsNow(const RecordPtr& other, const Dictionary& info) {
    const Value* keptValue = info.get("mergeRecord");
    const RecordPtr kept = keptValue ? keptValue->objectAs<GEDCOMRecord>() : nullptr;
    if (!kept || !other || kept == other) return localized("Records cannot merge with themselves.");
    // A picker, a question or a client's reference may have outlived
    // either record, deleted meanwhile by a client or another window:
    // merged then, the one still here would be deleted into a record
    // outside the database.
    for (const RecordPtr& record : {kept, other})
        if (!gedcomModel().holdsRecord(*record))
            return formatText(localized("%@ (%@) is no longer in the database and cannot be merged."),
                              {record->viewName(), record->grecordID()});
    UndoManager& undo = doc_.undo();
    const std::string otherID = other->grecordID();
    undo.beginUndoGrouping();
    std::int64_t joined = 0;
    const auto refused = mergeInto(kept, other, false, joined);
    if (!refused) undo.setActionName("Merge Two Records");
    undo.endUndoGrouping();
    if (refused) return refused;
    selectOnlyKept(kept, otherID);
    if (info.contains("noBrowser")) return std::nullopt;
    Dispatcher::current().postDeferred(this, [this, kept] {
        if (windows_) windows_->openRecordBrowser(kept);
    });
    return std::nullopt;
}

void IndexController::mergeForUser(const RecordPtr& other, const Dictionary& info) {
    if (const auto refused = mergeRecordsNow(other, info)) {
        view_->beep();
        view_->criticalAlert(*refused, localized("Nothing was merged."), {});
    }
}

// Whatever was selected beside the two records, the merge leaves the one
// that stays selected alone: a neighbour left highlighted would be offered
// to the next merge.
void IndexController::selectOnlyKept(const RecordPtr& kept, const std::string& otherID) {
    const std::string keptID = kept->grecordID();
    for (const auto& list : recordsIndex().lists()) {
        if (list == shown_) continue;
        const auto& remembered = list->selectedRecords();
        const bool held = std::any_of(remembered.begin(), remembered.end(),
                                      [&](const std::string& id) { return id == keptID || id == otherID; });
        if (held) list->setSelectedRecords(list->recordWithIDIncludingAlbums(keptID) ? std::vector<std::string>{keptID}
                                                                                   : std::vector<std::string>{});
    }
    if (!updateViews_ || !shown_) return;
    const long row = rowOf(kept.get());
    if (row < 0) return;
    setSelection({row});
    view_->scrollToRow(row);
    insertGEDCOMSource(false);
}

// Every merge comes here, so that none makes what the records refuse.
std::optional<std::string> IndexController::mergeInto(const RecordPtr& kept, const RecordPtr& other, bool force,
                                                      std::int64_t& joined) {
    if (auto refused = kept->mergeRefusal(*other)) return refused;
    joined = kept->mergeWith(*other, force);
    if (joined < 0) return localized("The records could not be merged.");
    moveLinksAndDelete(kept, other);
    return std::nullopt;
}

void IndexController::moveLinksAndDelete(const RecordPtr& kept, const RecordPtr& other) {
    const std::string oldID = other->grecordID();
    other->changeAllLinksFromID(oldID, kept->grecordID(), true);
    gedcomModel().checkCSS(true, HREFIDMap{{oldID, kept->grecordID()}});
    addRecordToAlbumsWithRecord(kept, other);
    other->setLinksChanged(true);
    gedcomModel().deleteRecord(other);
}

void IndexController::addRecordToAlbumsWithRecord(const RecordPtr& record, const RecordPtr& other) {
    if (!albumJoins_) {
        for (const auto& album : recordsIndex().albums()) album->addRecordToAlbumsWithRecord(record, other);
        return;
    }
    AlbumJoins& waiting = *albumJoins_;
    std::vector<ListPtr> albums;
    for (const auto& album : recordsIndex().albums())
        if (album->listType() == ListUserAlbum && album->contains(other.get())) albums.push_back(album);
    if (const auto theirs = waiting.byRecord.find(other.get()); theirs != waiting.byRecord.end()) {
        auto& taken = waiting.joins[theirs->second].second;
        albums.insert(albums.end(), taken.begin(), taken.end());
        taken.clear();
        waiting.byRecord.erase(theirs);
    }
    if (albums.empty()) return;
    const auto [mine, fresh] = waiting.byRecord.emplace(record.get(), waiting.joins.size());
    if (fresh) waiting.joins.emplace_back(record, std::vector<ListPtr>{});
    auto& joining = waiting.joins[mine->second].second;
    for (auto& album : albums)
        if (std::find(joining.begin(), joining.end(), album) == joining.end()) joining.push_back(std::move(album));
}

void IndexController::joinAlbumsWaiting() {
    const std::unique_ptr<AlbumJoins> waiting = std::move(albumJoins_);
    if (!waiting) return;
    for (const auto& [record, albums] : waiting->joins) {
        // A record merged away since handed on what it was to join; one
        // gone otherwise joins nothing, as a record deleted from an album
        // must not come back into it.
        if (albums.empty() || !gedcomModel().holdsRecord(*record)) continue;
        for (const auto& album : albums) album->addRecordToAlbum(record);
    }
}

// ---- records sharing a UUID

// A pair that would break the database (a person holding two places in a
// family) stays as it is, and the report says so.
bool IndexController::mergeUUIDPair(const RecordPtr& kept, const RecordPtr& other, std::int64_t& joined,
                                    std::vector<RecordPtr>& apart) {
    gedcomModel().collectMergeConflicts(true);
    const auto refused = mergeInto(kept, other, true, joined);
    apart = gedcomModel().takeMergeConflicts();
    gedcomModel().collectMergeConflicts(false);
    if (!refused) return true;
    if (uuidPairsRefused_++ == 0) uuidRefusal_ = *refused;
    return false;
}

// One undo step, as the other merges are.
void IndexController::mergeDuplicateUUIDs() {
    if (uuidMerge_) return;
    const int answer = view_->criticalAlert(
        localized("Are you sure you want to merge all records with duplicate UUIDs?"),
        localized("This process might change many records. Undo takes the whole merge back."),
        {localized("Merge"), localized("Cancel")});
    if (answer != 0) return;
    std::string time;
    const std::string date = todayDateString(&time);
    const std::string albumName = formatText(localized("Potential Conflicts %@ %@"), {date, time});

    if (windows_) windows_->closeAllBrowsers();
    UndoManager& undo = doc_.undo();
    undo.beginUndoGrouping();
    disableViewUpdates();
    uuidPairsRefused_ = 0;
    uuidRefusal_.clear();

    uuidMerge_ = std::make_unique<UUIDMerge>(
        gedcomModel(), [this](const RecordPtr& kept, const RecordPtr& other, std::int64_t& joined,
                              std::vector<RecordPtr>& apart) { return mergeUUIDPair(kept, other, joined, apart); });
    UUIDMerge& run = *uuidMerge_;
    albumJoins_ = std::make_unique<AlbumJoins>();
    run.start();
    if (doc_.ui().pauseIn(run, 0))
        doc_.ui().runProgress(run, localized("Merging records with duplicate UUIDs"), localized("Merged / Changed"),
                              kUUIDMergePoll);
    // The panel may close on Cancel before the worker has seen it.
    run.cancelAction();
    run.join();
    joinAlbumsWaiting();
    enableViewUpdates();

    if (!run.conflictRecords().empty()) {
        const ListPtr album = createAlbumNamed(albumName);
        for (const auto& record : run.conflictRecords()) album->addRecordToAlbum(record);
    }
    if (run.merged() > 0) undo.setActionName("Merge Duplicate UUIDs");
    undo.endUndoGrouping();
    reportUUIDMerge(run);
    uuidMerge_.reset();
}

void IndexController::reportUUIDMerge(const UUIDMerge& run) {
    const std::int64_t merged = run.merged();
    const std::int64_t conflicts = run.conflicts();
    // A run stopped part-way says so: its count is no count of the pairs
    // the database held, and what it merged stays until undone.
    const bool cancelled = run.stoppedEarly() && run.failure().empty();
    std::string message;
    std::string information;
    if (cancelled && merged == 0) {
        message = localized("The merge was cancelled before any records with duplicate UUIDs were merged.");
    } else if (merged == 0 && uuidPairsRefused_ > 0) {
        message = localized("No records with duplicate UUIDs could be merged.");
    } else if (merged == 0) {
        message = localized("No records with duplicate UUIDs were found and thereore no records could be merged.");
    } else {
        const std::string pairs = mergedPairsSentence(merged, cancelled);
        if (conflicts == 0)
            message = formatText(localized("%@ No merging conflicts occurred."), {pairs});
        else if (conflicts == 1)
            message = formatText(localized("%@ One merged record has unresolved conflicts."), {pairs});
        else
            message = formatText(localized("%@ %ld of the merged records have unresolved conflicts."),
                                 {pairs, std::to_string(conflicts)});
        if (cancelled)
            information = localized("Undo takes back what was merged; Merge Duplicate UUIDs again merges the pairs "
                                    "left.");
        if (conflicts != 0)
            information += (information.empty() ? "" : "\n") +
                           localized("You should open and resolve the conflicts for the records added to the new "
                                     "'Potential Conflicts' folder.");
    }
    if (uuidPairsRefused_ > 0) {
        const std::string left =
            uuidPairsRefused_ == 1
                ? formatText(localized("1 pair of records with duplicate UUIDs was left unmerged: %@"), {uuidRefusal_})
                : formatText(localized("%ld pairs of records with duplicate UUIDs were left unmerged, the first: %@"),
                             {std::to_string(uuidPairsRefused_), uuidRefusal_});
        information += (information.empty() ? "" : "\n") + left;
    }
    if (const std::string failure = run.failure(); !failure.empty())
        information += (information.empty() ? "" : "\n") + localized("The merge stopped early:") + " " + failure;
    view_->criticalAlert(message, information, {});
}

}  // namespace kl
