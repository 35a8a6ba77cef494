#pragma once
// QtThumbnailImaging: the thumbnail store's image reading and JPEG writing
// through Qt's image readers, which decode a large JPEG straight at a
// fraction of its size. Photographs turned by their EXIF orientation are
// measured and drawn upright.
//
// Thread: any; every call makes its own reader and writer.
#include "document/ThumbnailImaging.h"

namespace kl {

class QtThumbnailImaging : public ThumbnailImaging {
public:
    std::optional<PixelSize> imageSize(const std::filesystem::path& file) const override;
    std::optional<PixelSize> imageSizeOfData(const std::string& bytes) const override;
    std::optional<std::string> jpegOfImage(const std::filesystem::path& file, PixelSize size, double compression,
                                           std::string* error, const std::function<bool()>& stopped) const override;

    // Makes it the store's imaging for the rest of the run.
    static void install();
};

}  // namespace kl
