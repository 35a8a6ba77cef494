#pragma once
// ThumbnailImaging: how the std-only thumbnail store reads image files and
// writes JPEG thumbnails. The windowing layer installs the one the program
// uses (Qt's image readers behind it); tests install their own. Without
// one, no thumbnail is made and the windows read the full files as before.
//
// Thread: any. Thumbnail generation calls it from several workers at once,
// so an implementation keeps no shared mutable state.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kl {

struct PixelSize {
    int width = 0;
    int height = 0;
    int longerSide() const { return width > height ? width : height; }
    bool operator==(const PixelSize&) const = default;
};

// What a thumbnail is made to: its longer side and its JPEG quality (0
// smallest to 1 best).
struct ThumbnailRecipe {
    int size = 0;
    double compression = 0;
};

class ThumbnailImaging {
public:
    virtual ~ThumbnailImaging() = default;
    // The upright size in pixels of the image in the file; nullopt when the
    // file holds no image that can be read. A size of 0 is answered as is.
    virtual std::optional<PixelSize> imageSize(const std::filesystem::path& file) const = 0;
    // The same for an image held in memory (a stored thumbnail).
    virtual std::optional<PixelSize> imageSizeOfData(const std::string& bytes) const = 0;
    // The file's image drawn upright at exactly `size` and written as JPEG
    // at `compression` (0 smallest to 1 best); nullopt when the image cannot
    // be read whole or written, with `error` telling why. `stopped`, when
    // given, is asked as the file is read; once it answers true the reading
    // ends early and nullopt comes back.
    virtual std::optional<std::string> jpegOfImage(const std::filesystem::path& file, PixelSize size,
                                                   double compression, std::string* error,
                                                   const std::function<bool()>& stopped) const = 0;
};

}  // namespace kl
