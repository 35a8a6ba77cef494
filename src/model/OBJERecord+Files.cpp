// The object's file on disk: finding it, copying it (never over another
// file), attaching a new one, filling an object from a dropped image, and
// following the document's root folders when they change.
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "dates/DateBridge.h"
#include "foundation/FormatText.h"
#include "foundation/RegularFile.h"
#include "foundation/TildePath.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/ImageMetadata.h"
#include "model/LibraryServices.h"
#include "model/OBJERecord.h"
#include "model/RecordStore.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// The two notification names and the defaults key are matched as text, so a changed letter here
// would leave the observers without calls and the date setting unread, with no error shown.
constexpr const char* kRootWillBeRemoved = "Multimedia Root Folder Will be Removed";
constexpr const char* kRootsChanged = "Multimedia Root Folders Changed";
constexpr const char* kAssumeDayFirst = "Assume dd/mm/yy if Ambiguous";
// Seconds from 1 January 1970 to 1 January 2001, the reference date of
// dropped-image dates.
constexpr std::int64_t kReferenceDateOffset = 978307200;

std::string localized(const char* key) { return LibraryServices::current()->localString(key); }

// A path that can't be examined counts as absent, because the error code overload answers false
// where the plain one would throw.
bool existsAt(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string lastComponent(const std::string& path) {
    auto components = OBJERecord::pathComponents(path);
    return components.empty() ? std::string() : components.back();
}

// "12 Mar 2010" or "Mar 12 2010": what the date engine reads in either
// order of its day-first setting.
std::string englishDate(std::int64_t secondsSinceReference, bool dayFirst) {
    // Month names stay English and fixed, whatever the user's language, because the text is parsed
    // again by validateDateString.
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The shift turns the reference date count into Unix time: 0 becomes 978307200, midnight UTC
    // on 1 January 2001. The day is then taken in local time, so west of Greenwich the same 0
    // reads 31 Dec 2000.
    const std::time_t when = static_cast<std::time_t>(secondsSinceReference + kReferenceDateOffset);
    std::tm local{};
    // An empty text marks a time that can't be broken down; addImageProperties then leaves the
    // date alone.
    if (!localtime_r(&when, &local)) return {};
    const std::string day = std::to_string(local.tm_mday);
    const std::string month = kMonths[local.tm_mon];
    const std::string year = std::to_string(local.tm_year + 1900);
    return dayFirst ? day + " " + month + " " + year : month + " " + day + " " + year;
}

// "file:///a%20b.jpg" -> "/a b.jpg"; nullopt for any other address.
std::optional<std::string> filePathOfURL(const std::string& address) {
    constexpr std::string_view scheme = "file://";
    if (!address.starts_with(scheme)) return std::nullopt;
    std::string_view rest = std::string_view(address).substr(scheme.size());
    // Nine characters go, not ten, so the slash after the host stays as the start of the absolute
    // path: "localhost/a.jpg" becomes "/a.jpg".
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Both digits are checked first, since stoi throws on text that isn't a number. "%20"
        // gives 32, a space, while the "%" in "100%.jpg" is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path.push_back(static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return path;
}

}  // namespace

// ---- finding the file

std::optional<OBJERecord::Resolved> OBJERecord::resolveStored() const {
    // A web address and an empty link both give nullopt, so a caller that must tell them apart has
    // to ask mmFileName for the flag. Without a model the lookup still runs, with empty roots and
    // no document location.
    bool isURL = false;
    const std::string stored = mmFileName(&isURL);
    if (isURL || stored.empty()) return std::nullopt;
    return multimediaFile(stored, model() ? model()->multimediaRoot() : Roots{},
                          model() ? model()->fileURL() : std::nullopt);
}

std::optional<std::string> OBJERecord::mmFileFullPathOrURL(bool* isURL) const {
    // The flag is set before the lookup, so it is valid even when nullopt comes back.
    // cpMmFileToPath and copyMmFileIntoFolder use it to choose between the URL message and the
    // message for a file that wasn't found.
    bool url = false;
    mmFileName(&url);
    if (isURL) *isURL = url;
    auto found = resolveStored();
    if (!found) return std::nullopt;
    return found->fullPath();
}

std::string OBJERecord::readFullPath() const {
    bool isURL = false;
    const std::string stored = mmFileName(&isURL);
    if (isURL) return stored;
    return mmFileFullPathOrURL().value_or(std::string());
}

// Tries a current thumbnail first and returns it without touching the disk; otherwise it resolves
// the link and tests the file. The path stays unset when a thumbnail is returned, so callers that
// need the path must pass false.
OBJERecord::ImageState OBJERecord::getMMImageInFile(bool allowThumb) const {
    ImageState state;
    // A thumbnail made at another compression than today's is made again
    // from its file; without the file it still shows.
    std::optional<std::string> older;
    if (allowThumb && model()) {
        if (auto thumb = model()->getThumbnail(grecordID())) {
            if (model()->thumbnailOutOfDate(grecordID())) {
                older = std::move(thumb);
            } else {
                state.thumbnail = std::move(thumb);
                state.gotThumb = true;
                state.canRead = true;
                return state;
            }
        }
    }
    // Gives the outdated thumbnail if there is one, in a fresh state without path or URL flag, and
    // otherwise the state passed in. It moves the thumbnail out, so it can serve just one return.
    const auto keepOlder = [&older](ImageState kept) {
        if (!older) return kept;
        ImageState shown;
        shown.thumbnail = std::move(older);
        shown.gotThumb = true;
        shown.canRead = true;
        return shown;
    };
    mmFileName(&state.isURL);
    // A URL has no path on disk and so also ends with found set to false. Readers of the state
    // must therefore look at isURL before found, as portraitImage does.
    auto full = state.isURL ? std::nullopt : mmFileFullPathOrURL();
    if (!full) {
        state.found = false;
        return keepOlder(std::move(state));
    }
    state.fullPath = *full;
    state.isImage = ImageMetadata::isImageFile(*full);
    state.canRead = state.isImage || regular_file::isReadable(*full);
    // No thumbnail is made here: decoding a photograph (a minute for some)
    // is the windows' work, done off the main thread. An outdated
    // thumbnail still stands in for a file that shows no picture.
    if (older && !state.isImage) return keepOlder(std::move(state));
    return state;
}

OBJERecord::Portrait OBJERecord::portraitImage(std::string* fullPath) const {
    // Asking for the path rules out the thumbnail, because that shortcut returns before the path
    // is resolved.
    const ImageState state = getMMImageInFile(fullPath == nullptr);
    Portrait portrait;
    portrait.canRead = state.canRead;
    // The order of these tests matters: a URL also counts as not found, so testing found first
    // would give it the icon of a missing file.
    if (state.gotThumb) {
        portrait.thumbnail = state.thumbnail;
    } else if (state.isURL) {
        portrait.iconName = "URLIcon";
    } else if (!state.found) {
        portrait.iconName = "FileNotFoundIcon";
    } else if (state.isImage) {
        portrait.imagePath = state.fullPath;
    } else {
        // The library picks the icon by format word and readability.
        portrait.iconName = mmFormat();
    }
    if (fullPath && state.fullPath) *fullPath = *state.fullPath;
    return portrait;
}

// ---- copying

std::optional<std::string> OBJERecord::cpMmFileToPath(const std::string& destination, bool isCall) const {
    // Returns nullopt on success and the reason on failure. With isCall the reason is one of two
    // fixed words, otherwise a localized sentence for the user.
    bool isURL = false;
    auto source = mmFileFullPathOrURL(&isURL);
    if (!source) {
        if (isCall) return std::string("cannotCopy");
        return localized(isURL ? "Cannot copy a URL to a file"
                               : "The file for this multimedia object could not be found");
    }
    const std::string target = expandTilde(destination);
    // An empty or already existing target skips the copy and falls through to the failure text, so
    // an existing file keeps its contents.
    if (!target.empty() && !existsAt(target)) {
        std::error_code error;
        // Without overwrite options the copy refuses a file that appeared
        // meanwhile instead of replacing it.
        if (fs::copy_file(*source, target, fs::copy_options::none, error)) return std::nullopt;
        // A copy that breaks off, on a full disk for instance, can leave part of a file behind,
        // which is removed. With file_exists the target belongs to someone else and must stay.
        if (error != std::errc::file_exists && fs::is_regular_file(target)) fs::remove(target, error);
    }
    if (isCall) return std::string("copyFailed");
    return formatText(localized("File Manager error copying file '%@' to file '%@'"),
                      {lastComponent(*source), lastComponent(target)});
}

std::optional<std::string> OBJERecord::scriptCopyFileToPath(const Dictionary& arguments) const {
    // A missing argument, a null and an empty text are all refused here, before expandTilde and
    // the copy see them.
    const Value* destination = arguments.get("destPath");
    if (!destination || destination->isNull() || destination->toString().empty())
        return std::string("The copy file command needs a destination path");
    return cpMmFileToPath(destination->toString(), false);
}

std::optional<std::string> OBJERecord::copyMmFileIntoFolder(const std::string& folder, std::string* error) const {
    bool isURL = false;
    auto source = mmFileFullPathOrURL(&isURL);
    if (!source) {
        if (error)
            *error = localized(isURL ? "Cannot copy a URL to a file"
                                     : "The file for this multimedia object could not be found");
        return std::nullopt;
    }
    // The name goes through uniqueFileName first because cpMmFileToPath refuses a target that
    // exists. The caller gets the full target path back, which may differ from the source's name.
    const std::string target = uniqueFileName(standardizedPath(folder) + "/" + lastComponent(*source));
    if (auto failed = cpMmFileToPath(target, false)) {
        if (error) *error = *failed;
        return std::nullopt;
    }
    return target;
}

// ---- attaching a file

void OBJERecord::attachMultimedia(const std::string& path, const std::optional<std::string>& title,
                                  const std::optional<std::string>& format, const std::optional<std::string>& type) {
    std::optional<std::string> newTitle = title, newFormat = format, newType = type;
    // What the caller left out is read from the old FILE line before that line is removed. An
    // empty title counts as given, so it replaces the old one instead of being filled in.
    if (auto old = fileStructure()) {
        if (!newTitle)
            if (auto titl = old->firstChildWithTag("TITL")) newTitle = titl->contents();
        // The old media type is taken over only together with the old format. A caller that passes
        // "jpeg" and no type gets no MEDI line, since the old type described the old format.
        if (!newFormat)
            if (auto form = old->firstChildWithTag("FORM")) {
                newFormat = form->contents();
                if (!newType || newType->empty())
                    if (auto medi = form->firstChildWithTag("MEDI")) newType = medi->contents();
            }
        removeStructure(old, this, nullptr);
    }
    // The lines are added from the top down, FILE, then FORM, then MEDI, because each one needs
    // its parent as the place to go.
    auto file = line(1, OBJEFileTag(), path);
    addStructure(file, this, nullptr, false);
    // A file named without a format gets the one its name (or, for a
    // picture, its contents) tells; "?" only when nothing does.
    if (!newFormat || newFormat->empty() || *newFormat == kUnknownFormat)
        newFormat = path.find("://") != std::string::npos ? std::string(kWebFormat) : getMmFileFormat(path, std::nullopt);
    auto form = line(2, "FORM", *newFormat);
    addStructure(form, file.get(), nullptr, false);
    if (newType && !newType->empty() && *newType != "(unknown)")
        addStructure(line(3, "MEDI", *newType), form.get(), nullptr, false);
    if (newTitle) addStructure(line(2, "TITL", *newTitle), file.get(), nullptr, false);
    dropThumbnail();
    setChangeDate();
}

// ---- dropped images

std::optional<Dictionary> OBJERecord::getFileProperties(const std::string& path) {
    std::error_code error;
    // A folder or a missing file gives nullopt here, before the metadata readers are asked to open
    // it.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    Dictionary properties;
    const auto keywords = ImageMetadata::iptcKeywords(path);
    if (!keywords.empty()) {
        Array words;
        for (const auto& word : keywords) words.emplace_back(word);
        properties.set("iptcKeywords", Value(std::move(words)));
    }
    if (auto position = ImageMetadata::gpsPosition(path))
        properties.set("GPSinPhoto", Value(ImageMetadata::formatPosition(*position)));
    // An image without keywords and position gives nullopt too, so a dictionary that does come
    // back has at least one entry.
    if (properties.empty()) return std::nullopt;
    return properties;
}

Dictionary OBJERecord::droppedImageInfo(const std::string& address, const std::optional<std::string>& title) {
    Dictionary info;
    if (!title) {
        info.set("ImagePath", Value(address));
    } else if (auto path = filePathOfURL(address)) {
        info.set("ImagePath", Value(*path));
        info.set("Caption", Value(*title));
    } else {
        info.set("ImagePath", Value(address));
        info.set("Caption", Value(*title));
        info.set("isWebURL", Value(true));
    }
    const Value* path = info.get("ImagePath");
    // Only local files are opened for metadata. Their entries join the same dictionary, where
    // addImageProperties later finds GPSinPhoto.
    if (path && !info.get("isWebURL"))
        if (auto properties = getFileProperties(path->toString()))
            for (std::size_t i = 0; i < properties->size(); ++i) info.set(properties->keyAt(i), properties->valueAt(i));
    return info;
}

// Applies date, comment and position independently, so a date that is refused doesn't stop the
// others. The answer tells whether the record was changed.
bool OBJERecord::addImageProperties(const Dictionary& info) {
    bool changed = false;
    if (const Value* seconds = info.get("DateAsTimerInterval"); seconds && !seconds->isNull()) {
        const bool dayFirst = UserDefaults::standard().boolForKey(kAssumeDayFirst);
        // The text is written in the order the user's setting expects, so that validateDateString
        // reads it back under the same rule.
        const std::string text = englishDate(seconds->toInteger(0), dayFirst);
        bool valid = false;
        const std::string normal = text.empty() ? text : validateDateString(text, valid);
        if (valid) {
            if (auto date = firstChildWithTag("_DATE")) {
                // The comparison uses the normalized text, so dropping the same image again
                // changes nothing here.
                if (date->contents() != normal) {
                    date->setContents(normal);
                    changed = true;
                }
            } else {
                setDataWithTag("_DATE", normal);
                changed = true;
            }
        }
    }
    if (const Value* comment = info.get("Comment"); comment && !comment->toString().empty() && model()) {
        bool isNew = false;
        auto note = model()->addNoteRecord(comment->toString(), isNew);
        // addNoteRecord can answer with a note that already exists. Such a note is linked only if
        // this record doesn't link to it yet, which keeps a repeated drop from doubling the link.
        if (note && (isNew || !hasLink("NOTE", note->grecordID()))) {
            dropNOTERecord(note);
            changed = true;
        }
    }
    const Value* gps = info.get("GPSinPhoto");
    if (!gps) return changed;
    if (auto place = firstChildWithTag("_LOC")) {
        if (auto position = place->firstChildWithTag("_GPS"))
            position->setContents(gps->toString());
        else
            addStructure(line(2, "_GPS", gps->toString()), place.get(), place->lastStructure().get(), false);
    } else {
        // The _GPS line is put under the new _LOC before the place joins the record, so the record
        // receives the finished pair in a single addStructure.
        auto newPlace = line(1, "_LOC", "");
        newPlace->GEDCOMObject::addStructure(line(2, "_GPS", gps->toString()));
        addStructure(newPlace, this, lastStructure().get(), false);
    }
    return true;
}

// ---- root folders

void OBJERecord::removeRootFolder(const std::string& folder) {
    // Only a link that resolves through exactly this folder is rewritten. It becomes the full path
    // while the root is still known; the bare remainder could no longer be resolved through that
    // root afterwards.
    auto found = resolveStored();
    if (!found || !found->root || *found->root != folder) return;
    setFileLink(*found->root + found->stored);
}

void OBJERecord::changedRootFolder() {
    auto found = resolveStored();
    if (!found) return;
    // Root and stored part are joined without a separator, as in removeRootFolder, so one of the
    // two must bring the slash. The full path is then looked up afresh against the present roots.
    const std::string full = found->root ? *found->root + found->stored : found->stored;
    auto again = multimediaFile(full, model()->multimediaRoot(), model()->fileURL());
    // The link is written only if its stored form differs, so records that the change doesn't
    // touch stay unmodified. A file that isn't found keeps its link.
    if (again && again->stored != mmFileName()) setFileLink(again->stored);
}

void OBJERecord::registerRecordNotifications() {
    // Dropping the old observers first lets the method run again without double calls, and leaves
    // none behind when the record has no model.
    rootWillBeRemoved_.reset();
    rootsChanged_.reset();
    GEDCOMRecord::registerRecordNotifications();
    if (!model()) return;
    auto& center = NotificationCenter::defaultCenter();
    const void* sender = model()->notificationObject();
    // The callback holds a bare pointer to this record, so the registration must end before the
    // record does; that is why it is kept in a member.
    rootWillBeRemoved_ = center.addObserver(kRootWillBeRemoved, sender, [this](const Notification& note) {
        if (const Value* folder = note.userInfo.get("folder")) removeRootFolder(folder->toString());
    });
    rootsChanged_ = center.addObserver(kRootsChanged, sender, [this](const Notification&) { changedRootFolder(); });
}

// ---- structure changes

void OBJERecord::dropThumbnail() const {
    if (model()) model()->removeThumbnail(grecordID());
}

// Both addStructure overloads need the same check, since callers may reach either. Only a FILE
// line drops the thumbnail; a new title or format leaves the picture as it was.
void OBJERecord::addStructure(const StructureRef& structure, GEDCOMObject* inParent, const GEDCOMObject* afterStructure,
                              bool scroll) {
    if (structure && structure->gtag() == OBJEFileTag()) dropThumbnail();
    GEDCOMRecord::addStructure(structure, inParent, afterStructure, scroll);
}

void OBJERecord::addStructure(const StructureRef& structure, GEDCOMObject* inParent,
                              const GEDCOMObject* afterStructure) {
    if (structure && structure->gtag() == OBJEFileTag()) dropThumbnail();
    GEDCOMRecord::addStructure(structure, inParent, afterStructure);
}

void OBJERecord::removeStructure(const StructureRef& structure, GEDCOMObject* inParent,
                                 std::shared_ptr<Object> fromBrowser) {
    // The thumbnail goes before the line does. It was made from the file named there and would
    // otherwise outlive the link.
    if (structure && structure->gtag() == OBJEFileTag()) dropThumbnail();
    GEDCOMRecord::removeStructure(structure, inParent, std::move(fromBrowser));
}

}  // namespace kl
