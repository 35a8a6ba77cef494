#pragma once
// ImagePort: how the std-only editor core reads and writes the images of a
// format package. The windowing layer supplies the port (QImage behind it);
// the core keeps the images it reads as opaque objects inside item values.
// Main thread only, like the documents that use it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace kl {

class ImagePort {
public:
    // A picture's size as its header gives it, before any decoding.
    struct Size {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        // Of a pixel once decoded.
        int bitsPerPixel = 32;
    };

    virtual ~ImagePort() = default;
    // The image in the file, nullptr when the file holds no image the port
    // can read.
    virtual std::shared_ptr<Object> readImage(const std::filesystem::path& file) const = 0;
    // The size of the picture in `bytes` (a file's contents), read from its
    // header alone; nullopt when they hold no picture the port knows.
    virtual std::optional<Size> pictureSize(const std::string& bytes) const = 0;
    // The picture in `bytes`, decoded; nullptr when it cannot be.
    virtual std::shared_ptr<Object> decodeImage(const std::string& bytes) const = 0;
    // Writes an image this port read or made as PNG; false on failure.
    virtual bool writePNG(const Object& image, const std::filesystem::path& file) const = 0;
};

// A picture of a format's "images" folder as the package holds it. It is
// saved as the file it was read from, byte for byte, under the item's
// name with the file's extension, unless it was decoded from another kind
// of file than PNG (that is written as PNG from the decoded image). Its
// decoded image is kept only when the decoding cost allowed it; otherwise
// `refusal` says why, and the window shows a placeholder with it.
class FormatPicture : public Object {
public:
    // The package the picture was read from and its file name in
    // "images" (the reader's rules apply again when it is copied).
    std::filesystem::path package;
    std::string fileName;
    // Decoded through the port; nullptr when not decoded.
    std::shared_ptr<Object> image;
    std::string refusal;
    // What the decoded image takes (0 when not decoded).
    std::uint64_t decodedBytes = 0;
};

}  // namespace kl
