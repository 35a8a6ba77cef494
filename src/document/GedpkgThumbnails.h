#pragma once
// GedpkgThumbnails: the thumbnail store of one document: a small JPEG image
// per multimedia record ID, so that portraits, multimedia cells and charts
// show a cached picture instead of decoding a photograph each time. Read
// from and written to the package's "thumbs" folder as "<record ID>.jpg"
// (written only when the document saves thumbnails in its file). Images are
// read and written through the installed ThumbnailImaging.
//
// Ownership: owned by its document; borrows it. Thread: main thread, but
// the map of thumbnails is locked, because the reading and saving workers
// and the generation's workers fill or write it while the main thread waits
// behind a panel. Only the main thread marks the document changed.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "document/KLProgress.h"
#include "document/ThumbnailImaging.h"
#include "foundation/EndSignal.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"

namespace kl {

class GEDCOMDocument;

class GedpkgThumbnails : public KLProgress {
public:
    static constexpr const char* kSizeKey = "Thumbnail Size";
    static constexpr const char* kCompressionKey = "Thumbnail Compression";

    GedpkgThumbnails();
    ~GedpkgThumbnails() override;
    GedpkgThumbnails(const GedpkgThumbnails&) = delete;
    GedpkgThumbnails& operator=(const GedpkgThumbnails&) = delete;

    // Follows the document's deleted records; the size comes from the
    // user defaults.
    void initWithDocument(GEDCOMDocument& document);
    // The two user defaults, for the start-up registration.
    static void initializePreferences(Dictionary& defaults);

    // The process-wide image reader and writer; nullptr makes no thumbnails.
    static void setImaging(std::shared_ptr<const ThumbnailImaging> imaging);
    static std::shared_ptr<const ThumbnailImaging> imaging();
    // How many workers a generation runs at most; 0 (the default): one per
    // core. For measuring.
    static void setWorkerLimit(unsigned limit);

    std::optional<std::string> getThumbnail(const std::string& recordID) const;
    // Whether the cached thumbnail was made at a compression other than
    // today's "Thumbnail Compression": it is made again from its file when
    // next shown or generated. One read from the package counts as made at
    // the compression in force when the package was read; one cached as
    // given bytes, as current.
    bool madeAtOtherCompression(const std::string& recordID) const;
    // Caches the bytes unchanged (read from a package or an import).
    void setThumbnail(std::string jpegBytes, const std::string& recordID);
    // Drops a cached thumbnail; the document, when it saves thumbnails,
    // counts that as a change.
    void removeThumbnail(const std::string& recordID);
    std::size_t count() const;
    void clear();
    std::map<std::string, std::string> thumbnails() const;

    // ---- making thumbnails
    // The size of the thumbnail of an image: the longer side brought down
    // to maxSize, each side at least one pixel; an image that fits keeps
    // its own size (never enlarged). nullopt for an image without pixels.
    static std::optional<PixelSize> thumbnailPixelSize(PixelSize image, int maxSize);
    // The thumbnail of the image file, cached under the record ID; showing
    // is no edit (never a change to save). With a size below 1 nothing is
    // made: nullopt with gotThumb false, and the caller uses the full
    // image. nullopt too when the image cannot be read.
    std::optional<std::string> makeThumbnail(const std::filesystem::path& file, const std::string& recordID,
                                              bool& gotThumb);
    // The thumbnail (JPEG bytes) of the image file, cached nowhere; nullopt,
    // and logged, when the file is no regular file holding an image that
    // can be read, or `stopped` (when given) answered true while it was
    // read. Thread: any (the installed imaging's).
    static std::optional<std::string> thumbnailOfFile(const std::filesystem::path& file, ThumbnailRecipe recipe,
                                                      const std::function<bool()>& stopped = {});
    // The size and quality thumbnails are made to now; nullopt when none
    // are made (a size below 1, or no imaging installed). Main thread: the
    // quality is a user default.
    std::optional<ThumbnailRecipe> recipe() const;
    // Empties the cache and takes the size from the user defaults again.
    void deleteAllThumbnails();
    // Makes the thumbnails of every multimedia record that has none of
    // the current size, on worker threads behind the document's progress
    // panel; returns when they are done or cancelled. Web links and files
    // that are not found or hold no image are skipped (and logged).
    void generateAllThumbnails();
    int thumbnailSize() const { return thumbnailSize_.load(); }
    // Sets the size and stores it as the user default.
    void setThumbnailSize(int size);
    // A cached thumbnail counts as current while its longer side is within
    // one pixel of the size, so a small change of size does not remake all.
    static bool isCurrent(PixelSize thumbnail, int size);

    // ---- the package folder
    // The largest thumbnail file read from a package; a larger one is no
    // thumbnail this program wrote and is passed over.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;
    // Notes the files of the package's "thumbs" folder, keyed by their
    // names without extension; each is read only when its thumbnail is
    // first asked for (or the thumbnails are saved), and kept only when it
    // is a regular file inside the package of at most kMaxFileBytes that
    // holds an image (when an imaging is installed). A missing folder, or
    // one that is a link leading out of the package, reads nothing.
    void readThumbnailsFrom(const std::filesystem::path& package);
    // Answers whether it wrote: only with thumbnails held and `enabled`. A
    // folder that cannot be made raises "KLFileWriteError" (the save
    // fails, keeping the old package); a single file that cannot be written
    // is logged and left out (a thumbnail is a cache: it never stops a save).
    bool writeThumbnailsTo(const std::filesystem::path& folder, bool enabled) const;
    // A record ID that can name a file inside the folder.
    static bool isStorableID(const std::string& recordID);

    // ---- KLProgress of the generation
    void progressDidLoad() override {}
    bool showsFraction() const override { return true; }
    double fractionDone() override;
    std::optional<std::string> updateStatusField() override;
    bool stillRunning() override { return workers_.load() > 0; }
    void cancelAction() override { generating_ = false; }
    EndSignal* endSignal() override { return &ended_; }
    int thumbnailsDone() const { return thumbnailsDone_.load(); }
    int thumbnailsToDo() const { return thumbnailsToDo_.load(); }
    bool generating() const { return generating_.load(); }

private:
    struct Job;
    // Thread-safe: reads the file and caches its thumbnail; false when none
    // could be made.
    bool makeAndCache(const std::filesystem::path& file, const std::string& recordID, ThumbnailRecipe recipe,
                      const std::function<bool()>& stopped);
    void generateThumbnailThread(const std::vector<Job>& jobs, std::atomic<std::size_t>& next, std::atomic<int>& made,
                                 double compression);
    void recordDeleted(const Notification& note);
    // Thread-safe: against a compression read before the workers started.
    bool madeAtOtherCompression(const std::string& recordID, double now) const;
    // With mutex_ held: reads the noted file of the record into thumbs_.
    void loadNotedLocked(const std::string& recordID) const;
    void loadAllNotedLocked() const;
    void markDocumentChanged();

    GEDCOMDocument* document_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::string> thumbs_;
    // The compression each thumbnail was made (or read) at, when known.
    mutable std::map<std::string, double> madeAt_;
    double notedCompression_ = 0;
    // Files of the package's thumbs folder not read yet: record ID -> name.
    mutable std::map<std::string, std::string> noted_;
    std::filesystem::path notedFolder_;
    std::atomic<int> thumbnailSize_{192};
    std::atomic<bool> generating_{false};
    std::atomic<int> workers_{0};
    std::atomic<int> thumbnailsDone_{0};
    std::atomic<int> thumbnailsToDo_{0};
    EndSignal ended_;
    Observation recordDeleted_;
};

}  // namespace kl
