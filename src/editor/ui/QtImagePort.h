#pragma once
// QtImagePort: the editor core's images as QImage, read in any format the
// Qt image plugins know, by Kinlore II's own reader (MultimediaImages), and
// written as PNG. Main thread only.
#include <QImage>

#include "editor/ImagePort.h"

namespace kl {

// An image of a format item.
class QtImage : public Object {
public:
    explicit QtImage(QImage image) : image(std::move(image)) {}
    QImage image;
};

class QtImagePort : public ImagePort {
public:
    std::shared_ptr<Object> readImage(const std::filesystem::path& file) const override;
    std::optional<Size> pictureSize(const std::string& bytes) const override;
    std::shared_ptr<Object> decodeImage(const std::string& bytes) const override;
    bool writePNG(const Object& image, const std::filesystem::path& file) const override;

    // The image an item's value shows: an imported one, or a picture of the
    // package that was decoded; nullptr for none.
    static const QtImage* shownImage(const Value& value);
};

}  // namespace kl
