#include "document/GedpkgThumbnails.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#include "document/DocumentNotifications.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/ByteSink.h"
#include "foundation/Exception.h"
#include "foundation/InsidePath.h"
#include "foundation/Logger.h"
#include "foundation/MainThreadHold.h"
#include "foundation/RegularFile.h"
#include "foundation/UserDefaults.h"
#include "model/OBJERecord.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultSize = 192;
constexpr double kDefaultCompression = 0.85;

std::shared_ptr<const ThumbnailImaging>& installedImaging() {
    static std::shared_ptr<const ThumbnailImaging> imaging;
    return imaging;
}
std::mutex& imagingMutex() {
    static std::mutex mutex;
    return mutex;
}

std::atomic<unsigned> gWorkerLimit{0};

int sizeFromDefaults() {
    const Value stored = UserDefaults::standard().objectForKey(GedpkgThumbnails::kSizeKey);
    return stored.isNumber() ? static_cast<int>(std::clamp<std::int64_t>(stored.toInteger(), -1, 1 << 16))
                             : kDefaultSize;
}

double compressionFromDefaults() {
    const Value stored = UserDefaults::standard().objectForKey(GedpkgThumbnails::kCompressionKey);
    return stored.isNumber() ? std::clamp(stored.toReal(), 0.0, 1.0) : kDefaultCompression;
}

}  // namespace

// One multimedia record as the generation's workers see it: read on the
// main thread before they start, so they never touch the records.
struct GedpkgThumbnails::Job {
    std::string recordID;
    std::optional<fs::path> file;  // nullopt: a web link, no file, or not found
};

GedpkgThumbnails::GedpkgThumbnails() = default;

GedpkgThumbnails::~GedpkgThumbnails() { recordDeleted_.reset(); }

void GedpkgThumbnails::initWithDocument(GEDCOMDocument& document) {
    document_ = &document;
    thumbnailSize_ = sizeFromDefaults();
    recordDeleted_ = NotificationCenter::defaultCenter().addObserver(
        notification_names::GEDCOMRecordDeleted, &document.gedcomModel(),
        [this](const Notification& note) { recordDeleted(note); });
}

void GedpkgThumbnails::initializePreferences(Dictionary& defaults) {
    defaults.set(kSizeKey, kDefaultSize);
    defaults.set(kCompressionKey, kDefaultCompression);
}

void GedpkgThumbnails::setImaging(std::shared_ptr<const ThumbnailImaging> imaging) {
    std::lock_guard lock(imagingMutex());
    installedImaging() = std::move(imaging);
}

void GedpkgThumbnails::setWorkerLimit(unsigned limit) { gWorkerLimit = limit; }

std::shared_ptr<const ThumbnailImaging> GedpkgThumbnails::imaging() {
    std::lock_guard lock(imagingMutex());
    return installedImaging();
}

// ---- the cache

std::optional<std::string> GedpkgThumbnails::getThumbnail(const std::string& recordID) const {
    std::lock_guard lock(mutex_);
    loadNotedLocked(recordID);
    auto it = thumbs_.find(recordID);
    if (it == thumbs_.end()) return std::nullopt;
    return it->second;
}

bool GedpkgThumbnails::madeAtOtherCompression(const std::string& recordID) const {
    return madeAtOtherCompression(recordID, compressionFromDefaults());
}

bool GedpkgThumbnails::madeAtOtherCompression(const std::string& recordID, double now) const {
    std::lock_guard lock(mutex_);
    loadNotedLocked(recordID);
    const auto it = madeAt_.find(recordID);
    return thumbs_.contains(recordID) && it != madeAt_.end() && it->second != now;
}

void GedpkgThumbnails::setThumbnail(std::string jpegBytes, const std::string& recordID) {
    // The windows make what they hand in from today's recipe, so it counts
    // as made at today's compression and is not made again.
    const double now = compressionFromDefaults();
    std::lock_guard lock(mutex_);
    noted_.erase(recordID);
    madeAt_[recordID] = now;
    thumbs_[recordID] = std::move(jpegBytes);
}

void GedpkgThumbnails::removeThumbnail(const std::string& recordID) {
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        removed = (thumbs_.erase(recordID) + noted_.erase(recordID)) != 0;
        madeAt_.erase(recordID);
    }
    if (removed) markDocumentChanged();
}

std::size_t GedpkgThumbnails::count() const {
    std::lock_guard lock(mutex_);
    loadAllNotedLocked();
    return thumbs_.size();
}

void GedpkgThumbnails::clear() {
    std::lock_guard lock(mutex_);
    thumbs_.clear();
    noted_.clear();
    madeAt_.clear();
}

std::map<std::string, std::string> GedpkgThumbnails::thumbnails() const {
    std::lock_guard lock(mutex_);
    loadAllNotedLocked();
    return thumbs_;
}

void GedpkgThumbnails::markDocumentChanged() {
    if (document_ && document_->saveThumbnailsInFile()) document_->updateChangeCount(GEDCOMDocument::Change::Done);
}

void GedpkgThumbnails::recordDeleted(const Notification& note) {
    const Value* held = note.userInfo.get(user_info_keys::TheRecord);
    if (!held || !held->isObject()) return;
    if (auto object = std::dynamic_pointer_cast<OBJERecord>(held->object())) removeThumbnail(object->grecordID());
}

// ---- making thumbnails

std::optional<PixelSize> GedpkgThumbnails::thumbnailPixelSize(PixelSize image, int maxSize) {
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    const int longer = image.longerSide();
    if (maxSize < 1 || longer <= maxSize) return image;
    // Whole-number arithmetic: the longer side comes out at the size
    // exactly, where a rounded scale factor could leave it a pixel short.
    auto scaled = [&](int side) {
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(side) * maxSize / longer);
    };
    return PixelSize{static_cast<int>(scaled(image.width)), static_cast<int>(scaled(image.height))};
}

bool GedpkgThumbnails::isCurrent(PixelSize thumbnail, int size) {
    const int longer = thumbnail.longerSide();
    return longer >= size - 1 && longer <= size + 1;
}

std::optional<std::string> GedpkgThumbnails::thumbnailOfFile(const fs::path& file, ThumbnailRecipe recipe,
                                                             const std::function<bool()>& stopped) {
    const auto imaging = GedpkgThumbnails::imaging();
    if (!imaging || recipe.size < 1) return std::nullopt;
    // A pipe would hold the worker (and the panel waiting for it) until
    // something wrote to it; a device never ends.
    if (!regular_file::isReadable(file)) {
        Logger::log("No thumbnail of '{}': it is not a regular file that can be read", file.string());
        return std::nullopt;
    }
    const auto own = imaging->imageSize(file);
    if (!own) {
        Logger::log("No thumbnail of '{}': the file holds no image that can be read", file.string());
        return std::nullopt;
    }
    const auto target = thumbnailPixelSize(*own, recipe.size);
    if (!target) {
        Logger::log("Input image has zero width or height: {}", file.string());
        return std::nullopt;
    }
    std::string error;
    auto jpeg = imaging->jpegOfImage(file, *target, recipe.compression, &error, stopped);
    if (!jpeg && !(stopped && stopped()))
        Logger::log("No thumbnail of '{}': {}", file.string(), error.empty() ? std::string("it could not be read") : error);
    return jpeg;
}

std::optional<ThumbnailRecipe> GedpkgThumbnails::recipe() const {
    if (thumbnailSize() < 1 || !imaging()) return std::nullopt;
    return ThumbnailRecipe{thumbnailSize(), compressionFromDefaults()};
}

bool GedpkgThumbnails::makeAndCache(const fs::path& file, const std::string& recordID, ThumbnailRecipe recipe,
                                    const std::function<bool()>& stopped) {
    auto jpeg = thumbnailOfFile(file, recipe, stopped);
    if (!jpeg) return false;
    std::lock_guard lock(mutex_);
    noted_.erase(recordID);
    thumbs_[recordID] = std::move(*jpeg);
    madeAt_[recordID] = recipe.compression;
    return true;
}

std::optional<std::string> GedpkgThumbnails::makeThumbnail(const fs::path& file, const std::string& recordID,
                                                           bool& gotThumb) {
    gotThumb = false;
    const int size = thumbnailSize();
    if (size < 1 || !makeAndCache(file, recordID, {size, compressionFromDefaults()}, {})) return std::nullopt;
    gotThumb = true;
    // Made to show a picture: showing is no edit. The thumbnail goes into
    // the package with the next save all the same.
    return getThumbnail(recordID);
}

void GedpkgThumbnails::deleteAllThumbnails() {
    clear();
    thumbnailSize_ = sizeFromDefaults();
    markDocumentChanged();
}

void GedpkgThumbnails::setThumbnailSize(int size) {
    thumbnailSize_ = size;
    UserDefaults::standard().setObject(Value(static_cast<std::int64_t>(size)), kSizeKey);
}

void GedpkgThumbnails::generateAllThumbnails() {
    if (!document_ || workers_.load() > 0) return;
    const auto list = document_->gedcomModel().recordsIndex().listForType("OBJE");
    if (!list || list->order().empty()) return;
    if (thumbnailSize() < 1) return;
    if (!imaging()) {
        Logger::log("No thumbnails are made: no image reader is installed");
        return;
    }
    // The workers read only files, but the store, the jobs and the document
    // stand under this call: no other worker (a bus client, a script)
    // changes the records or closes the database until it is over.
    MainThreadHold::Sole sole;
    std::vector<Job> jobs;
    jobs.reserve(list->order().size());
    for (const auto& record : list->order()) {
        Job job{record->grecordID(), std::nullopt};
        if (auto object = std::dynamic_pointer_cast<OBJERecord>(record)) {
            bool isURL = false;
            const std::string name = object->mmFileName(&isURL);
            if (!isURL && !name.empty()) {
                if (auto path = document_->multimediaFilePath(name))
                    job.file = fs::path(*path);
                else
                    Logger::log("No thumbnail of record {}: its file '{}' was not found", job.recordID, name);
            }
        }
        jobs.push_back(std::move(job));
    }

    generating_ = true;
    thumbnailsDone_ = 0;
    thumbnailsToDo_ = static_cast<int>(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> made{0};
    const double compression = compressionFromDefaults();
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (const unsigned limit = gWorkerLimit.load(); limit > 0) cores = std::min(cores, limit);
    const std::size_t count = std::min<std::size_t>(cores, jobs.size());
    std::vector<std::thread> threads;
    workers_ = static_cast<int>(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back([this, &jobs, &next, &made, compression] {
                generateThumbnailThread(jobs, next, made, compression);
            });
        } catch (const std::system_error& e) {
            // Fewer workers do the same work; none at all ends the run.
            Logger::log("Exception while generating thumbnails: {}", e.what());
            if (--workers_ == 0) ended_.notify();
        }
    }
    if (!threads.empty())
        document_->ui().runProgress(*this, "Generating Multimedia Thumbnails", "Thumbnails Done", 0.25);
    for (auto& thread : threads) thread.join();
    generating_ = false;
    if (made.load() > 0) markDocumentChanged();
}

void GedpkgThumbnails::generateThumbnailThread(const std::vector<Job>& jobs, std::atomic<std::size_t>& next,
                                               std::atomic<int>& made, double compression) {
    const int size = thumbnailSize();
    const auto imaging = GedpkgThumbnails::imaging();
    try {
        while (generating_.load()) {
            const std::size_t i = next++;
            if (i >= jobs.size()) break;
            const Job& job = jobs[i];
            if (job.file) {
                std::optional<PixelSize> cached;
                if (auto bytes = getThumbnail(job.recordID); bytes && imaging) cached = imaging->imageSizeOfData(*bytes);
                if (!cached || !isCurrent(*cached, size) || madeAtOtherCompression(job.recordID, compression))
                    // Cancel stops the picture being read, not only the next.
                    if (makeAndCache(*job.file, job.recordID, {size, compression},
                                     [this] { return !generating_.load(); }))
                        ++made;
            }
            ++thumbnailsDone_;
        }
    } catch (const std::exception& e) {
        Logger::log("Exception while generating thumbnails: {}", e.what());
        generating_ = false;
    }
    if (--workers_ == 0) ended_.notify();
}

double GedpkgThumbnails::fractionDone() {
    const int toDo = thumbnailsToDo_.load();
    return toDo > 0 ? static_cast<double>(thumbnailsDone_.load()) / toDo : 0.0;
}

std::optional<std::string> GedpkgThumbnails::updateStatusField() { return std::to_string(thumbnailsDone_.load()); }

// ---- the package folder

// A file name taken from a record ID must stay inside the folder.
bool GedpkgThumbnails::isStorableID(const std::string& recordID) {
    return !recordID.empty() && recordID != "." && recordID != ".." &&
           recordID.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

void GedpkgThumbnails::readThumbnailsFrom(const fs::path& package) {
    // A package is anybody's: a "thumbs" that links to the user's own
    // pictures would carry them into the next package saved.
    std::string why;
    const auto folder = InsidePath::resolve(package, "thumbs", &why);
    std::error_code error;
    if (!folder) {
        Logger::log("The package's thumbnails are not read: {}", why);
        return;
    }
    if (!fs::is_directory(fs::symlink_status(*folder, error))) return;
    std::map<std::string, std::string> noted;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error))
        noted[it->path().stem().string()] = it->path().filename().string();
    const double compression = compressionFromDefaults();
    std::lock_guard lock(mutex_);
    notedFolder_ = *folder;
    notedCompression_ = compression;
    for (auto& [id, name] : noted)
        if (!thumbs_.contains(id)) noted_[id] = std::move(name);
}

void GedpkgThumbnails::loadNotedLocked(const std::string& recordID) const {
    const auto it = noted_.find(recordID);
    if (it == noted_.end()) return;
    const std::string name = std::move(it->second);
    noted_.erase(it);
    std::string why;
    auto bytes = regular_file::readInside(notedFolder_, name, kMaxFileBytes, &why);
    if (!bytes) {
        Logger::log("A package thumbnail is passed over: {}", why);
        return;
    }
    // A stray file (a note, a truncated image) is no thumbnail.
    if (const auto imaging = GedpkgThumbnails::imaging(); imaging && !imaging->imageSizeOfData(*bytes)) return;
    thumbs_[recordID] = std::move(*bytes);
    madeAt_[recordID] = notedCompression_;
}

void GedpkgThumbnails::loadAllNotedLocked() const {
    while (!noted_.empty()) {
        const std::string id = noted_.begin()->first;  // the entry goes while it is read
        loadNotedLocked(id);
    }
}

bool GedpkgThumbnails::writeThumbnailsTo(const fs::path& folder, bool enabled) const {
    std::map<std::string, std::string> thumbs;
    {
        // A save's worker writes them while the windows go on asking for
        // them: the files are written from a copy, without the lock.
        std::lock_guard lock(mutex_);
        // Read before the new package takes the old one's place.
        loadAllNotedLocked();
        if (!enabled || thumbs_.empty()) return false;
        thumbs = thumbs_;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    // The folder is made inside the new package: when even that fails the
    // disk is in trouble, and the save stops with the old package kept.
    if (!fs::is_directory(folder)) {
        Logger::log("Failed to create directory for thumbnails so they were not written to the gedpkg file");
        raise(exception_names::FileWriteError, "Error creating the thumbnails folder: " +
                                                   (error ? error.message() : std::string("a file is in the way")));
    }
    for (const auto& [id, bytes] : thumbs) {
        if (!isStorableID(id)) continue;
        const fs::path file = folder / (id + ".jpg");
        try {
            FileSink sink(file);
            sink.write(bytes);
            sink.close();
        } catch (const NamedException&) {
            Logger::log("Failed to write jpg thumbnail for record ID {}", id);
            // Never a half-written thumbnail; whatever else stood there stays.
            if (fs::is_regular_file(fs::symlink_status(file, error))) fs::remove(file, error);
        }
    }
    return true;
}

}  // namespace kl
