#pragma once
// ImageCost: whether a picture of the user's may be decoded at all. A
// progressive JPEG is decoded scan by scan, each scan a pass over the whole
// picture, and nothing bounds the number of scans: a 2 MB file of thousands
// of repeated scans took a minute to decode, holding the window (or the
// thumbnail panel's Cancel) that waited for it. The scans are counted from
// the file's markers, which costs a read of the file and no decoding, and a
// picture over the limits is refused with the reason.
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

}  // namespace kl::image_cost
