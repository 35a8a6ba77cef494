// Thumbnails read and written through Qt's image readers: real JPEG and
// PNG files measured and scaled to the store's size, a transparent picture
// flattened, the compression honoured, and files that are cut off, empty or
// no image at all refused with a reason rather than turned into a grey or
// half picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>

#include "CostlyJpeg.h"
#include "app/ui/MultimediaImages.h"
#include "app/ui/QtThumbnailImaging.h"
#include "document/ImageCost.h"
#include "document/GedpkgThumbnails.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class ThumbnailImagingTest : public ::testing::Test {
protected:
    fs::path file(const std::string& name) const { return fs::path(dir.path().toStdString()) / name; }
    fs::path picture(const std::string& name, int width, int height, const char* format,
                     QImage::Format pixels = QImage::Format_RGB32) const {
        QImage image(width, height, pixels);
        image.fill(pixels == QImage::Format_ARGB32 ? QColor(255, 0, 0, 0) : QColor(Qt::blue));
        EXPECT_TRUE(image.save(QString::fromStdString(file(name).string()), format));
        return file(name);
    }
    static QImage decoded(const std::string& jpeg) {
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()), static_cast<int>(jpeg.size()), "JPEG");
        return image;
    }
    // The store's size rule and the imaging together, as a generation runs.
    std::optional<std::string> thumbnail(const fs::path& path, int size, double compression = 0.85) {
        const auto own = imaging.imageSize(path);
        if (!own) return std::nullopt;
        const auto target = GedpkgThumbnails::thumbnailPixelSize(*own, size);
        if (!target) return std::nullopt;
        return imaging.jpegOfImage(path, *target, compression, &error, {});
    }

    QTemporaryDir dir;
    QtThumbnailImaging imaging;
    std::string error;
};

TEST_F(ThumbnailImagingTest, PicturesComeDownToTheSizeAsJPEG) {
    const auto wide = thumbnail(picture("wide.png", 1000, 10, "PNG"), 192);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(decoded(*wide).size(), QSize(192, 1));
    const auto photo = thumbnail(picture("photo.jpg", 3000, 2000, "JPEG"), 192);
    ASSERT_TRUE(photo) << error;
    EXPECT_EQ(decoded(*photo).size(), QSize(192, 128));
    EXPECT_EQ(imaging.imageSizeOfData(*photo), (PixelSize{192, 128}));
    const auto small = thumbnail(picture("small.jpg", 100, 80, "JPEG"), 192);
    ASSERT_TRUE(small);
    EXPECT_EQ(decoded(*small).size(), QSize(100, 80)) << "never enlarged";
}

TEST_F(ThumbnailImagingTest, TransparencyIsFlattenedAndCompressionHonoured) {
    const auto clear = thumbnail(picture("clear.png", 400, 300, "PNG", QImage::Format_ARGB32), 192);
    ASSERT_TRUE(clear) << error;
    EXPECT_EQ(decoded(*clear).pixelColor(10, 10), QColor(Qt::white));

    QImage noise(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    ASSERT_TRUE(noise.save(QString::fromStdString(file("noise.png").string()), "PNG"));
    const auto rough = thumbnail(file("noise.png"), 300, 0.1);
    const auto fine = thumbnail(file("noise.png"), 300, 0.95);
    ASSERT_TRUE(rough && fine);
    EXPECT_LT(rough->size(), fine->size());
}

TEST_F(ThumbnailImagingTest, CutOffEmptyAndForeignFilesMakeNoThumbnail) {
    const fs::path whole = picture("whole.jpg", 800, 600, "JPEG");
    const auto size = fs::file_size(whole);
    std::string bytes(size, '\0');
    std::ifstream(whole, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    std::ofstream(file("cut.jpg"), std::ios::binary) << bytes.substr(0, size / 2);
    std::ofstream(file("empty.jpg"), std::ios::binary);
    std::ofstream(file("words.jpg")) << "not a picture at all";

    EXPECT_FALSE(thumbnail(file("cut.jpg"), 192));
    EXPECT_NE(error.find("cut off"), std::string::npos) << error;
    EXPECT_EQ(imaging.imageSize(file("empty.jpg")), std::nullopt);
    EXPECT_EQ(imaging.imageSize(file("words.jpg")), std::nullopt);
    EXPECT_EQ(imaging.imageSize(file("gone.jpg")), std::nullopt);
    EXPECT_EQ(imaging.imageSizeOfData(""), std::nullopt);
}


// A 2 MB picture of thousands of scans took a minute to decode, in the
// window that showed it and behind the thumbnail panel's Cancel. A picture
// of more scans than any encoder writes is refused before decoding, saying
// why; an ordinary progressive one is shown.
TEST_F(ThumbnailImagingTest, APictureOfTooManyScansIsRefusedBeforeDecoding) {
    const std::string progressive = test::progressiveJpeg();
    ASSERT_FALSE(progressive.empty());
    const std::string costly = test::withRepeatedScan(progressive, image_cost::kMaxScans);
    ASSERT_FALSE(costly.empty());
    for (const auto& [name, content] : {std::pair{"plain.jpg", progressive}, std::pair{"costly.jpg", costly}})
        std::ofstream(file(name), std::ios::binary) << content;

    EXPECT_TRUE(thumbnail(file("plain.jpg"), 32)) << error;
    EXPECT_FALSE(MultimediaImages::readImage(std::nullopt, file("plain.jpg").string(), QSize(32, 32)).isNull());
    EXPECT_FALSE(MultimediaImages::readImage(progressive, std::nullopt, QSize(32, 32)).isNull());

    EXPECT_FALSE(thumbnail(file("costly.jpg"), 32));
    EXPECT_NE(error.find("scans"), std::string::npos) << error;
    EXPECT_TRUE(MultimediaImages::readImage(std::nullopt, file("costly.jpg").string(), QSize(32, 32)).isNull());
    EXPECT_TRUE(MultimediaImages::readImage(costly, std::nullopt, QSize(32, 32)).isNull());
    EXPECT_EQ(MultimediaImages::imageSize(std::nullopt, file("costly.jpg").string()), QSize(64, 48))
        << "its size is read from the header alone";
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// A decode nobody waits for any more (its window closed, Cancel pressed)
// ends at its next read of the file instead of reading it to the end.
TEST(StoppedPictureReads, EndAtTheNextReadOfTheFile) {
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / "noise.jpg";
    // Noise does not compress: a file of many reads.
    QImage noise(1200, 900, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    QImageWriter writer(QString::fromStdString(path.string()), "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(95);
    ASSERT_TRUE(writer.write(noise));
    ASSERT_GT(fs::file_size(path), 40u * 16384) << "the file takes many reads";

    struct Case {
        const char* name;
        std::function<bool(const std::function<bool()>&)> read;  // true: a picture came back
    } const cases[] = {
        {"thumbnail", [&](const std::function<bool()>& stopped) {
             std::string error;
             return QtThumbnailImaging().jpegOfImage(path, {192, 144}, 0.8, &error, stopped).has_value();
         }},
        {"shown picture", [&](const std::function<bool()>& stopped) {
             return !MultimediaImages::readImage(std::nullopt, path.string(), QSize(), stopped).isNull();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        EXPECT_TRUE(c.read([&] { return ++asked < 0; })) << "read whole when never stopped";
        const int whole = asked;
        EXPECT_GT(whole, 20);
        asked = 0;
        const bool read = c.read([&] { return ++asked > 3; });
        EXPECT_LE(asked, 6) << "the reading ended once stopped; a whole read asks " << whole << " times";
        if (std::string(c.name) == "thumbnail") {
            EXPECT_FALSE(read) << "a stopped thumbnail is none";
        }
    }
}

}  // namespace
}  // namespace kl
