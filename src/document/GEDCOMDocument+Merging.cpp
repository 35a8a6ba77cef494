// Merging another open database, or records dragged from one, into this
// document: each merge is one undo step.
#include "dates/DateBridge.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/MergeController.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"

namespace kl {

MergeSource::MergeSource(GEDCOMDocument* document)
    : document_(document ? document->handle() : std::weak_ptr<GEDCOMDocument>()), named_(document != nullptr) {}

bool GEDCOMDocument::mergeRecords(const std::optional<MergeAnswer>& info, const MergeWindows& windows) {
    if (!info || !info->sourceDoc.named()) return false;
    // The sheet leaves the other windows free while it is up: the source
    // may have closed meanwhile, or the album lost; merging something else
    // in their place (all of the source for a lost album) is no answer.
    auto refused = [this](const std::string& why) {
        ui().exportAlert(*this, "The records could not be merged.", why, true);
        return false;
    };
    GEDCOMDocument* source = info->sourceDoc.get();
    if (!source) return refused("The database to merge from was closed.");
    long albumIndex = info->albumIndex;
    if (info->album.namesAlbum()) {
        const RecordsIndices& albums = source->gedcomModel().recordsIndex();
        albumIndex = albums.albumNumber(info->album.albumIn(albums));
        if (albumIndex == 0) return refused(AlbumChoice::deletedText("merge"));
    }
    return runMerge(std::nullopt, source, albumIndex, info->linkText, info->createAlbumName, windows);
}

bool GEDCOMDocument::mergeGEDCOMString(std::string text, GEDCOMDocument* sourceDoc, const MergeWindows& windows) {
    std::string time;
    const std::string date = todayDateString(&time);
    return runMerge(std::move(text), sourceDoc, 0, std::nullopt, "Imported " + date + " " + time, windows);
}

bool GEDCOMDocument::runMerge(std::optional<std::string> text, GEDCOMDocument* sourceDoc, long albumIndex,
                              const std::optional<std::string>& linkText, const std::optional<std::string>& album,
                              const MergeWindows& windows) {
    auto merge = std::make_unique<MergeController>();
    struct Merging {
        int& count;
        explicit Merging(int& merges) : count(++merges) {}
        ~Merging() { --count; }
    } merging{mergesUnderWay_};
    const bool added = merge->mergeGEDCOMString(std::move(text), *this, sourceDoc, albumIndex, linkText, album, windows);
    if (added) undo_.setActionName(kMergeActionName);
    return added;
}

}  // namespace kl
