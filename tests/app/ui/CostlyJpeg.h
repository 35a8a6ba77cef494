#pragma once
// Pictures for the tests of decoding's cost limit: a small progressive JPEG,
// and the same with its first scan repeated, which every decoder takes (with
// a warning), each scan a pass over the picture.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <string>

namespace kl::test {

// A 64 x 48 progressive JPEG; empty when the writer fails.
inline std::string progressiveJpeg() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image)) return {};
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The JPEG with its first scan `repeats` times more; empty when it has none.
inline std::string withRepeatedScan(const std::string& jpeg, int repeats) {
    const std::size_t start = jpeg.find("\xFF\xDA");
    if (start == std::string::npos) return {};
    std::size_t end = start + 2 + ((std::size_t(static_cast<unsigned char>(jpeg[start + 2])) << 8) |
                                   static_cast<unsigned char>(jpeg[start + 3]));
    while (end + 1 < jpeg.size()) {
        const auto next = static_cast<unsigned char>(jpeg[end + 1]);
        if (jpeg[end] == '\xFF' && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
        ++end;
    }
    std::string out = jpeg.substr(0, end);
    for (int i = 0; i < repeats; ++i) out += jpeg.substr(start, end - start);
    return out + jpeg.substr(end);
}

}  // namespace kl::test
