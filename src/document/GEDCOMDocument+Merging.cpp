// Merging another open database, or records dragged from one, into this
// document: each merge is one undo step.
#include "dates/DateBridge.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/MergeController.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/MainThread.h"

#include <algorithm>
#include <optional>

namespace kl {

// Brings the records of another database, or GEDCOM text, into this document through a
// MergeController. The mergeRecords and mergeGEDCOMString overloads that take a callback both pass
// through runMerge, which keeps the controller in merges_ until its end is told. The overloads
// returning bool start the same path, then drive the newest controller until the callback has
// answered. A MergeSource holds its document weakly and remembers apart whether one was given, so
// a source closed since can be told from none chosen.
MergeSource::MergeSource(GEDCOMDocument* document)
    : document_(document ? document->handle() : std::weak_ptr<GEDCOMDocument>()), named_(document != nullptr) {}

void GEDCOMDocument::mergeRecords(const std::optional<MergeAnswer>& info, const MergeWindows& windows,
                                  std::function<void(bool)> ended) {
    const auto tell = [&ended](bool added) {
        if (ended) ended(added);
    };
    // No answer, or an answer without a source, ends quietly with false; only a source or album
    // that has since gone brings up the alert.
    if (!info || !info->sourceDoc.named()) return tell(false);
    // The sheet leaves the other windows free while it is up: the source
    // may have closed meanwhile, or the album lost; merging something else
    // in their place (all of the source for a lost album) is no answer.
    auto refused = [&](const std::string& why) {
        ui().exportAlert(*this, "The records could not be merged.", why, true);
        tell(false);
    };
    GEDCOMDocument* source = info->sourceDoc.get();
    if (!source) return refused("The database to merge from was closed.");
    long albumIndex = info->albumIndex;
    if (info->album.namesAlbum()) {
        const RecordsIndices& albums = source->gedcomModel().recordsIndex();
        // The number is looked up afresh from the album itself, since the index stored in the
        // answer may no longer fit; 0 means it was not found.
        albumIndex = albums.albumNumber(info->album.albumIn(albums));
        if (albumIndex == 0) return refused(AlbumChoice::deletedText("merge"));
    }
    runMerge(std::nullopt, source, albumIndex, info->linkText, info->createAlbumName, windows, std::move(ended));
}

void GEDCOMDocument::mergeGEDCOMString(std::string text, GEDCOMDocument* sourceDoc, const MergeWindows& windows,
                                       std::function<void(bool)> ended) {
    std::string time;
    const std::string date = todayDateString(&time);
    runMerge(std::move(text), sourceDoc, 0, std::nullopt, "Imported " + date + " " + time, windows, std::move(ended));
}

bool GEDCOMDocument::mergeRecords(const std::optional<MergeAnswer>& info, const MergeWindows& windows) {
    std::optional<bool> added;
    // The callback may run before this call returns, as it does for a refusal; the optional is
    // then set and the loop below is skipped.
    mergeRecords(info, windows, [&added](bool done) { added = done; });
    while (!added && !merges_.empty()) merges_.back()->finishNow();
    return added.value_or(false);
}

bool GEDCOMDocument::mergeGEDCOMString(std::string text, GEDCOMDocument* sourceDoc, const MergeWindows& windows) {
    std::optional<bool> added;
    mergeGEDCOMString(std::move(text), sourceDoc, windows, [&added](bool done) { added = done; });
    while (!added && !merges_.empty()) merges_.back()->finishNow();
    return added.value_or(false);
}

MergeController* GEDCOMDocument::runMerge(std::optional<std::string> text, GEDCOMDocument* sourceDoc, long albumIndex,
                                          const std::optional<std::string>& linkText,
                                          const std::optional<std::string>& album, const MergeWindows& windows,
                                          std::function<void(bool)> ended) {
    ++workBegun_;
    // Stored before start, so that the callback finds the controller in merges_ even if the merge
    // ends at once.
    merges_.push_back(std::make_unique<MergeController>());
    MergeController* merge = merges_.back().get();
    if (mergeStarting_) mergeStarting_(*merge);
    merge->start(std::move(text), *this, sourceDoc, albumIndex, linkText, album, windows,
                 [this, merge, ended = std::move(ended)](bool added) {
                     if (added) undo_.setActionName(kMergeActionName);
                     // The merge is over: it goes once its worker's end is
                     // taken in, not from within it.
                     const auto at = std::find_if(merges_.begin(), merges_.end(),
                                                  [merge](const auto& one) { return one.get() == merge; });
                     if (at != merges_.end()) {
                         // Erasing alone would destroy the controller whose callback is still
                         // running. The deferred closure takes over ownership first, leaving an
                         // empty slot to erase.
                         Dispatcher::current().postDeferred(this, [gone = std::shared_ptr<MergeController>(std::move(*at))] {});
                         merges_.erase(at);
                     }
                     // Called last, when merges_ no longer holds this merge.
                     if (ended) ended(added);
                 });
    // The pointer does not own the controller, and is not to be kept past the merge's end.
    return merge;
}

}  // namespace kl
