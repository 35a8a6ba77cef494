/*
 * Measures pictures and turns them into JPEG bytes of a requested size. Measuring and converting
 * both go through uprightSize, which also tells the reader to apply the orientation, so sizes and
 * pixels agree on which side is up. The conversion refuses empty, unreadable, cut-off or too
 * costly input before it decodes, then scales, flattens transparency and encodes in memory.
 */
#include "app/ui/QtThumbnailImaging.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <memory>

#include "document/GedpkgThumbnails.h"
#include "app/ui/StoppableFile.h"
#include "document/ImageCost.h"

namespace kl {

namespace {

std::optional<PixelSize> uprightSize(QImageReader& reader) {
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) return std::nullopt;
    // The reader reports the size as stored: 4000 by 3000 with a quarter turn becomes 3000 by
    // 4000. The 270 degree value contains the 90 degree bit, so this test catches both quarter
    // turns.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    return PixelSize{size.width(), size.height()};
}

// libjpeg fills a cut-off file with grey and reports success; a complete
// JPEG ends with its end-of-image marker, which the entropy-coded data
// cannot hold (a 0xFF there is always followed by 0x00).
bool jpegIsComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Searches the last 4096 bytes, or the whole of a smaller file, so a few bytes after the
    // marker do no harm.
    const qint64 tail = std::min<qint64>(file.size(), 4096);
    file.seek(file.size() - tail);
    return file.read(tail).contains(QByteArray("\xFF\xD9", 2));
}

}  // namespace

std::optional<PixelSize> QtThumbnailImaging::imageSize(const std::filesystem::path& file) const {
    QImageReader reader(QString::fromStdString(file.string()));
    return uprightSize(reader);
}

std::optional<PixelSize> QtThumbnailImaging::imageSizeOfData(const std::string& bytes) const {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return uprightSize(reader);
}

std::optional<std::string> QtThumbnailImaging::jpegOfImage(const std::filesystem::path& file, PixelSize size,
                                                           double compression, std::string* error,
                                                           const std::function<bool()>& stopped) const {
    auto fail = [error](const QString& why) -> std::optional<std::string> {
        if (error) *error = why.toStdString();
        return std::nullopt;
    };
    if (size.width < 1 || size.height < 1) return fail(QStringLiteral("the image has no pixels"));
    const QString path = QString::fromStdString(file.string());
    StoppableFile source(path, stopped);
    if (!source.open(QIODevice::ReadOnly)) return fail(source.errorString());
    QImageReader reader(&source);
    const auto upright = uprightSize(reader);
    if (!upright) return fail(reader.errorString());
    if (reader.format() == "jpeg" && !jpegIsComplete(path)) return fail(QStringLiteral("the JPEG file is cut off"));
    // Asked before read(), which is where the pixels get decoded.
    if (auto costly = image_cost::refusalOfFile(file)) return fail(QString::fromStdString(*costly));
    const QSize wanted(size.width, size.height);
    if (!(*upright == size)) {
        // The reader scales before it turns the picture upright.
        const bool rotated = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // For a quarter-turned picture wanted at 150 by 200, the reader is asked for 200 by 150
        // and its turn then gives 150 by 200.
        reader.setScaledSize(rotated ? wanted.transposed() : wanted);
    }
    QImage image = reader.read();
    // Tested before the null image, so a stopped read is reported as stopped and not as a decoding
    // error.
    if (stopped && stopped()) return fail(QStringLiteral("the reading was stopped"));
    if (image.isNull()) return fail(reader.errorString());
    if (image.size() != wanted) image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG holds no transparency: a transparent picture is shown on white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        flat.setDevicePixelRatio(image.devicePixelRatio());
        // The painter is a temporary that ends with this statement, so painting is finished before
        // flat is assigned.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Rounds to the nearest whole quality: 0.756 gives 76, and 1.5 is clamped to 100.
    writer.setQuality(static_cast<int>(std::clamp(compression, 0.0, 1.0) * 100.0 + 0.5));
    if (!writer.write(image)) return fail(writer.errorString());
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

void QtThumbnailImaging::install() { GedpkgThumbnails::setImaging(std::make_shared<QtThumbnailImaging>()); }

}  // namespace kl
