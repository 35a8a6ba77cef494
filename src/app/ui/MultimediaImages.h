#pragma once
// MultimediaImages: how the windows read the pictures of multimedia
// records: a stored thumbnail's bytes, or an image file read at the size it
// is shown (a photograph read whole for a small cell would cost its full
// size on every reload). The index window's portrait column and the record
// panes' multimedia cells read through it. Only regular files are read, and
// a picture that costs too much to decode (image_cost) reads as none.
//
// Thread: any; the windows read pictures on PictureWorker's threads, never
// on the main thread (a costly picture takes seconds to decode).
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>
#include <string>

namespace kl {
class GEDCOMModel;
}

namespace kl::MultimediaImages {

// The image's own size in pixels; nullopt when it cannot be read.
std::optional<QSize> imageSize(const std::optional<std::string>& data, const std::optional<std::string>& path);
// The image fitted into `atMost` keeping its proportions (its own size
// when atMost is empty); a null image when it cannot be read. `stopped`,
// when given, is asked as the file is read: once it answers true the
// reading ends at once (with whatever it has, for the caller to drop).
// `why`, when given, says why a picture was not read ("" when it was).
QImage readImage(const std::optional<std::string>& data, const std::optional<std::string>& path, QSize atMost,
                 const std::function<bool()>& stopped = {}, std::string* why = nullptr);
// The picture a portrait column shows for the multimedia record `objeID`
// of `model`, fitted into a square of `side`: its stored thumbnail, else
// its image file, else for a found file that is no picture its type's
// icon; a null image for a missing file, an address or no such record.
// Read here and now: for a printed page, which cannot wait.
QImage portraitPicture(GEDCOMModel& model, const std::string& objeID, int side);

}  // namespace kl::MultimediaImages
