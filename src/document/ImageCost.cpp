/*
 * Judges what a picture costs to decode from its headers and sizes, without decoding it. A state
 * machine takes a JPEG byte by byte, counts its scans and notes the frame's size; its verdict is
 * asked after each scan header and again at the end. Bytes in memory are fed to it whole and a
 * file in chunks, with the same answer, because the walk keeps its state between feeds. Apart from
 * that, a decoded size is computed without wrapping, and a budget admits or refuses pictures by
 * that number.
 */
#include "document/ImageCost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kl::image_cost {

namespace {

// Walks a JPEG's markers, counting the scans and reading the frame's size.
// Fed in pieces, so that a file is read in chunks and the walk can stop as
// soon as the limit is passed.
class JPEGWalk {
public:
    // False once the data is no JPEG or the answer is known.
    bool feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (!step(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
    // Scans are limited by number and, from two scans up, by scans times pixels. With 50 million
    // pixels, 16 scans make exactly 800 million and pass, while 17 are refused. Width and height
    // are 16-bit values, so the product stays well within 64 bits.
    std::optional<std::string> verdict() const {
        if (!isJPEG_) return std::nullopt;
        if (scans_ > kMaxScans)
            return "the JPEG picture has more than " + std::to_string(kMaxScans) + " scans, too many to decode";
        const std::uint64_t pixels = std::uint64_t(width_) * height_;
        if (scans_ > 1 && pixels * std::uint64_t(scans_) > kMaxPixelScans)
            return "the JPEG picture's " + std::to_string(scans_) + " scans of " + std::to_string(width_) + " x " +
                   std::to_string(height_) + " pixels cost too much to decode";
        return std::nullopt;
    }

private:
    enum class State { Start, StartMarker, Marker, LengthHigh, LengthLow, Segment, Entropy, EntropyMarker };

    bool step(unsigned char c) {
        switch (state_) {
        case State::Start:
            if (c != 0xFF) return false;
            state_ = State::StartMarker;
            return true;
        case State::StartMarker:
            if (c != 0xD8) return false;
            isJPEG_ = true;
            state_ = State::Marker;
            return true;
        case State::Marker:
            if (c == 0xFF) {
                sawFF_ = true;
                return true;
            }
            if (!sawFF_) return false;  // damaged: the decoder reports it
            sawFF_ = false;
            marker_ = c;
            if (c == 0xD9) return false;                          // end of image
            if ((c >= 0xD0 && c <= 0xD7) || c == 0x01) return true;  // no length
            state_ = State::LengthHigh;
            return true;
        case State::LengthHigh:
            length_ = std::size_t(c) << 8;
            state_ = State::LengthLow;
            return true;
        case State::LengthLow:
            length_ |= c;
            // The length counts its own two bytes, so a smaller value is damage, and the
            // subtraction below would wrap.
            if (length_ < 2) return false;
            length_ -= 2;
            at_ = 0;
            header_.clear();
            state_ = length_ == 0 ? afterSegment() : State::Segment;
            return state_ != State::Start;
        case State::Segment:
            // The frame's size lies in the first five bytes; the rest of a segment is only
            // counted, not stored.
            if (header_.size() < 8) header_.push_back(c);
            if (++at_ < length_) return true;
            state_ = afterSegment();
            return state_ != State::Start;
        case State::Entropy:
            if (c == 0xFF) state_ = State::EntropyMarker;
            return true;
        case State::EntropyMarker:
            // In scan data FF 00 stands for a plain FF byte and D0 to D7 are restart markers, so
            // neither ends the scan.
            if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
                state_ = State::Entropy;
            } else if (c == 0xFF) {
                // fill bytes before a marker
            } else {
                // The FF before this byte is already consumed. Without the flag the marker state
                // would take the byte for damage and end the walk.
                sawFF_ = true;
                state_ = State::Marker;
                return step(c);
            }
            return true;
        }
        return false;
    }

    // What follows the segment just read; State::Start ends the walk.
    State afterSegment() {
        // C4, C8 and CC lie in the range of the frame markers but start no frame. In a frame, byte
        // 0 is the sample precision and the height comes before the width: 0F A0 gives 15 * 256 +
        // 160 = 4000.
        const bool frame = marker_ >= 0xC0 && marker_ <= 0xCF && marker_ != 0xC4 && marker_ != 0xC8 && marker_ != 0xCC;
        if (frame && header_.size() >= 5) {
            height_ = (unsigned(header_[1]) << 8) | header_[2];
            width_ = (unsigned(header_[3]) << 8) | header_[4];
        }
        if (marker_ != 0xDA) return State::Marker;
        // Counting comes before the verdict, so a scan that passes a limit ends the walk at its
        // header, before its data is read.
        ++scans_;
        return verdict() ? State::Start : State::Entropy;
    }

    State state_ = State::Start;
    bool isJPEG_ = false;
    bool sawFF_ = false;
    unsigned char marker_ = 0;
    std::size_t length_ = 0;
    std::size_t at_ = 0;
    std::vector<unsigned char> header_;
    unsigned width_ = 0;
    unsigned height_ = 0;
    int scans_ = 0;
};

}  // namespace

std::optional<std::string> refusal(std::string_view bytes) {
    JPEGWalk walk;
    walk.feed(bytes);
    return walk.verdict();
}

std::optional<std::string> refusalOfFile(const std::filesystem::path& file) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the regular-file check
    // below then turns such a file away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    JPEGWalk walk;
    std::vector<char> chunk(64 * 1024);
    while (true) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the loop as the end of the file does, and the verdict covers what was
        // read until then.
        if (n <= 0) break;
        if (!walk.feed(std::string_view(chunk.data(), std::size_t(n)))) break;
    }
    return walk.verdict();
}

std::uint64_t decodedBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel) {
    // Rows are padded to whole 32-bit words, as decoders lay them out; the
    // sizes come from a file's header, so no product may wrap.
    const std::uint64_t bits = bitsPerPixel > 0 ? std::uint64_t(bitsPerPixel) : 32;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 62;
    if (width == 0 || height == 0) return 0;
    // Dividing the limit tests the product without forming it. Past the test, 10 pixels of 24 bits
    // give (240 + 31) / 32 * 4 = 32 bytes a row. A row is at least 4 bytes, so the division by it
    // below is defined.
    if (width > kLimit / bits) return kLimit;
    const std::uint64_t row = (width * bits + 31) / 32 * 4;
    return height > kLimit / row ? kLimit : row * height;
}

std::string megabytesText(std::uint64_t bytes) {
    // Rounds up, so a size one byte over 64 MB reads "65 MB" and not the same as the limit it
    // exceeds.
    const std::uint64_t mega = std::uint64_t{1} << 20;
    return std::to_string((bytes + mega - 1) / mega) + " MB";
}

std::optional<std::string> PictureBudget::admit(std::uint64_t bytes) {
    if (bytes > perPicture_)
        return "the picture would take " + megabytesText(bytes) + " once decoded, more than the " +
               megabytesText(perPicture_) + " one picture may take";
    // held_ never exceeds total_, so this difference cannot wrap, whereas held_ + bytes could.
    // With the default bounds four pictures of 64 MB fit and a fifth is refused. A refused picture
    // is not counted.
    if (bytes > total_ - held_)
        return "the pictures would take more than " + megabytesText(total_) +
               " together once decoded; this one is not decoded";
    held_ += bytes;
    return std::nullopt;
}

}  // namespace kl::image_cost
