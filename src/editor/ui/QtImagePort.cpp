#include "editor/ui/QtImagePort.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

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

}  // namespace

std::shared_ptr<Object> QtImagePort::readImage(const std::filesystem::path& file) const {
    QImageReader reader(QString::fromStdString(file.string()));
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    return std::make_shared<QtImage>(std::move(image));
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
    BytesReader read(bytes);
    QImage image = read.reader.read();
    if (image.isNull()) return nullptr;
    return std::make_shared<QtImage>(std::move(image));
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
