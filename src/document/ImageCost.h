#pragma once
// ImageCost: whether a picture of the user's may be decoded at all. A
// progressive JPEG is decoded scan by scan, each scan a pass over the whole
// picture, and nothing bounds the number of scans: a 2 MB file of thousands
// of repeated scans took a minute to decode, holding the window (or the
// thumbnail panel's Cancel) that waited for it. The scans are counted from
// the file's markers, which costs a read of the file and no decoding, and a
// picture over the limits is refused with the reason.
//
// A picture kept decoded takes its width times its height times the bytes
// of a pixel, however small its file: a 300 KB PNG can take 130 MB. A
// PictureBudget bounds what one picture and all the pictures of one holder
// (a format's images) may take decoded; a picture over either bound is not
// decoded, and the budget says why.
//
// Ownership: free functions over values. Thread: any.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kl::image_cost {

// More scans than any encoder writes (a full progression of three colour
// components is well under a hundred), fewer than a decoder can take in a
// moment.
inline constexpr int kMaxScans = 100;
// Scans times pixels: a 50-megapixel picture of ten scans passes.
inline constexpr std::uint64_t kMaxPixelScans = std::uint64_t{800} * 1000 * 1000;

// Why the image in `bytes` costs too much to decode; nullopt when it does
// not (or is no JPEG: other formats are decoded in one pass).
std::optional<std::string> refusal(std::string_view bytes);
// The same for a file; a file that cannot be read is no refusal here (the
// reader reports it).
std::optional<std::string> refusalOfFile(const std::filesystem::path& file);

// What one picture may take decoded: 4,096 x 4,096 pixels of four bytes,
// beyond any interface picture or screen.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{64} << 20;
// What all the pictures of one holder may take decoded together.
inline constexpr std::uint64_t kMaxHeldBytes = std::uint64_t{256} << 20;

// The bytes a picture of this size takes decoded.
std::uint64_t decodedBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel);

// "130 MB": a size as a reason shows it.
std::string megabytesText(std::uint64_t bytes);

class PictureBudget {
public:
    explicit PictureBudget(std::uint64_t total = kMaxHeldBytes, std::uint64_t perPicture = kMaxPictureBytes)
        : total_(total), perPicture_(perPicture) {}
    // Why a picture that takes `bytes` decoded may not be decoded beside
    // those admitted so far; nullopt when it may, and it is counted.
    std::optional<std::string> admit(std::uint64_t bytes);
    std::uint64_t held() const { return held_; }

private:
    std::uint64_t total_;
    std::uint64_t perPicture_;
    std::uint64_t held_ = 0;
};

}  // namespace kl::image_cost
