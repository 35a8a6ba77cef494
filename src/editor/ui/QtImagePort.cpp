#include "editor/ui/QtImagePort.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

#include "app/ui/MultimediaImages.h"

namespace kl {

namespace {

// A reader over bytes that stay alive as long as it does.
struct BytesReader {
    explicit BytesReader(const std::string& bytes)
        : data(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))), buffer(&data), reader(&buffer) {
        buffer.open(QIODevice::ReadOnly);
    }
    QByteArray data;
    QBuffer buffer;
    QImageReader reader;
};

std::shared_ptr<Object> madeImage(QImage image) {
    if (image.isNull()) return nullptr;
    return std::make_shared<QtImage>(std::move(image));
}

}  // namespace

// Pictures are decoded as Kinlore II's windows decode them, their stored
// orientation applied: one the editor writes as PNG must look as Kinlore II
// showed it, and PNG keeps no orientation.
std::shared_ptr<Object> QtImagePort::readImage(const std::filesystem::path& file) const {
    return madeImage(MultimediaImages::readImage(std::nullopt, file.string(), QSize()));
}

std::optional<ImagePort::Size> QtImagePort::pictureSize(const std::string& bytes) const {
    BytesReader read(bytes);
    if (!read.reader.canRead()) return std::nullopt;
    const QSize size = read.reader.size();
    if (!size.isValid()) return std::nullopt;
    // The format the decoder will make; an unknown one is taken at four
    // bytes a pixel, what most decoders make.
    const QImage::Format format = read.reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : std::max(int(QImage::toPixelFormat(format).bitsPerPixel()), 32);
    return Size{std::uint64_t(size.width()), std::uint64_t(size.height()), int(bits)};
}

std::shared_ptr<Object> QtImagePort::decodeImage(const std::string& bytes) const {
    return madeImage(MultimediaImages::readImage(bytes, std::nullopt, QSize()));
}

bool QtImagePort::writePNG(const Object& image, const std::filesystem::path& file) const {
    const auto* qtImage = dynamic_cast<const QtImage*>(&image);
    return qtImage && qtImage->image.save(QString::fromStdString(file.string()), "PNG");
}

const QtImage* QtImagePort::shownImage(const Value& value) {
    const std::shared_ptr<Object> object = value.object();
    if (const auto* picture = dynamic_cast<const FormatPicture*>(object.get()))
        return dynamic_cast<const QtImage*>(picture->image.get());
    return dynamic_cast<const QtImage*>(object.get());
}

}  // namespace kl
