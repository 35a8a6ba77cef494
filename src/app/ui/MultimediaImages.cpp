/*
 * Reads pictures from bytes in memory or from a file, the bytes winning when both are given. Size
 * queries and full reads share open(), which sets up the source and its reader; only a read that
 * will decode is first checked for its cost. readImage asks the decoder for a reduced picture
 * instead of shrinking a full one afterwards. portraitPicture chooses the source from a multimedia
 * record and brings the result to the size of its cell.
 */
#include "app/ui/MultimediaImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <memory>

#include "app/ui/StoppableFile.h"
#include "app/ui/LibraryIcons.h"
#include "document/GEDCOMModel.h"
#include "document/ImageCost.h"
#include "foundation/Logger.h"
#include "foundation/RegularFile.h"
#include "model/OBJERecord.h"

namespace kl::MultimediaImages {

namespace {

// A reader over the bytes (kept alive with it) or over the file.
struct Source {
    // Members are destroyed in reverse order, so the reader goes first, while the buffer or file
    // it reads from still exists. Keep the reader last.
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<StoppableFile> file;
    std::unique_ptr<QImageReader> reader;
};

// A pipe would hold the window until something wrote to it, and a picture
// of too many scans would take minutes to decode (its size alone is read
// from its header).
std::unique_ptr<Source> open(const std::optional<std::string>& data, const std::optional<std::string>& path,
                             bool toDecode, const std::function<bool()>& stopped = {}, std::string* why = nullptr) {
    auto source = std::make_unique<Source>();
    if (data) {
        if (auto costly = toDecode ? image_cost::refusal(*data) : std::nullopt) {
            if (why) *why = *costly;
            return nullptr;
        }
    } else if (path) {
        if (!regular_file::isReadable(*path)) {
            if (why) *why = "the file cannot be read";
            return nullptr;
        }
        if (auto costly = toDecode ? image_cost::refusalOfFile(*path) : std::nullopt) {
            Logger::log("The picture '{}' is not shown: {}", *path, *costly);
            if (why) *why = *costly;
            return nullptr;
        }
    }
    if (data) {
        source->bytes = QByteArray(data->data(), static_cast<qsizetype>(data->size()));
        source->buffer.setData(source->bytes);
        source->buffer.open(QIODevice::ReadOnly);
        source->reader = std::make_unique<QImageReader>(&source->buffer);
    } else if (path) {
        source->file = std::make_unique<StoppableFile>(QString::fromStdString(*path), stopped);
        // Leaves `why` empty; readImage then fills in its general wording.
        if (!source->file->open(QIODevice::ReadOnly)) return nullptr;
        source->reader = std::make_unique<QImageReader>(source->file.get());
    } else {
        return nullptr;
    }
    // read() then turns the picture upright, but size() still answers the dimensions as stored,
    // which is why both callers swap width and height themselves.
    source->reader->setAutoTransform(true);
    return source;
}

}  // namespace

std::optional<QSize> imageSize(const std::optional<std::string>& data, const std::optional<std::string>& path) {
    auto source = open(data, path, false);
    if (!source) return std::nullopt;
    QSize size = source->reader->size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // A rotated photograph is shown upright.
    if (source->reader->transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    return size;
}

QImage readImage(const std::optional<std::string>& data, const std::optional<std::string>& path, QSize atMost,
                 const std::function<bool()>& stopped, std::string* why) {
    if (why) why->clear();
    auto source = open(data, path, true, stopped, why);
    if (!source) {
        if (why && why->empty()) *why = "the file cannot be read";
        return {};
    }
    const QSize full = source->reader->size();
    const bool rotated = source->reader->transformation() & QImageIOHandler::TransformationRotate90;
    if (full.isValid() && !atMost.isEmpty()) {
        // The fit is worked out upright and turned back, because the scaled size applies before
        // the rotation. A rotated 4000 x 3000 file in 200 x 200 counts as 3000 x 4000, fits as 150
        // x 200, is decoded at 200 x 150 and comes out as 150 x 200. A 5000 x 10 strip in 100 x
        // 100 would fit as 100 x 0, so each side is kept at 1 or more.
        QSize fitted = (rotated ? full.transposed() : full).scaled(atMost, Qt::KeepAspectRatio);
        if (rotated) fitted.transpose();
        // Never read larger than the file is.
        if (fitted.width() < full.width()) source->reader->setScaledSize(fitted.expandedTo(QSize(1, 1)));
    }
    QImage image = source->reader->read();
    if (image.isNull() && why) *why = "it could not be read as a picture";
    return image;
}

QImage portraitPicture(GEDCOMModel& model, const std::string& objeID, int side) {
    if (side <= 0 || objeID.empty()) return {};
    QImage image;
    if (const auto obje = std::dynamic_pointer_cast<OBJERecord>(model.recordWithID(objeID))) {
        const OBJERecord::Portrait found = obje->portraitImage(nullptr);
        if (found.thumbnail || found.imagePath)
            image = readImage(found.thumbnail, found.thumbnail ? std::nullopt : found.imagePath, QSize(side, side));
        else if (found.iconName && LibraryIcons::klIcon(*found.iconName).isNull())
            // A found file that is no picture shows what it is: its type's
            // icon. A missing file or an address shows nothing.
            image = LibraryIcons::iconForPortrait(*found.iconName, found.canRead).pixmap(QSize(side, side)).toImage();
    }
    if (image.isNull()) return image;
    // readImage does not enlarge, so a small picture grows here: 40 x 20 with a side of 100
    // becomes 100 x 50.
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace kl::MultimediaImages
