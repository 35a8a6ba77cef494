/*
 * Holds one named item of a format document and decides, from its type and whether it is a
 * plugin's, which names it may take, whether it can be deleted and which file it is written to.
 * The parts depend on each other through the name: what validName accepts is later appended to a
 * folder path by writeToFile, with an extension added where the type needs one. Apart from that,
 * diskText_ keeps a text known to be on disk, which changedOnDisk compares and readAgain renews.
 */
#include "editor/Template.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "document/ImageCost.h"
#include "editor/EditorResources.h"
#include "editor/FormatDocument.h"
#include "editor/ImagePort.h"
#include "foundation/AsciiText.h"
#include "foundation/PropertyList.h"
#include "model/TextEncoding.h"
#include "model/wex.h"

namespace kl {

namespace fs = std::filesystem;

// Without the dot: "a.tar.gz" gives "gz". A name such as "README" or ".txt" gives an empty string,
// since std::filesystem takes a leading dot as part of the stem.
std::string pathExtension(const std::string& name) {
    const std::string ext = fs::path(name).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// The extension includes its dot here, so "Logo.png" loses four bytes, while "Logo.png." loses
// only the final dot.
std::string deletingPathExtension(const std::string& name) {
    const std::string ext = fs::path(name).extension().string();
    return name.substr(0, name.size() - ext.size());
}

// Only the name is lowered, so the extensions passed in must be lower case and without a dot:
// "Page.HTML" matches "html".
bool hasExtensionAmong(const std::string& name, std::initializer_list<std::string_view> extensions) {
    const std::string ext = asciiLower(pathExtension(name));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

namespace {

// Whether a picture is saved as the very file it was read from: always but
// for one decoded from another kind of file than PNG.
bool keepsPictureFile(const FormatPicture& picture) {
    return !picture.image || asciiLower(pathExtension(picture.fileName)) == "png";
}

// fclose stands first in the last test so that the file is closed even after a short write. Its
// result counts because buffered bytes may fail to reach the disk only then. Opening with "wb"
// empties an existing file, so a failure can leave it incomplete.
bool writeBytes(const fs::path& file, std::string_view bytes) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && wrote;
}

// Looks at the entry itself and not through a link, so a link whose target is gone still counts as
// existing.
bool pathExists(const std::string& file) {
    std::error_code error;
    return fs::exists(fs::symlink_status(file, error));
}

bool isOneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

Template::Template(std::string name, Value object, bool plugin)
    : templateObject_(std::move(object)), name_(std::move(name)), isPlugin_(plugin) {}

// A value here means refusal and carries the reason. The zero byte is refused because a path
// passed on as a C string would end at it.
std::optional<std::string> Template::unsafeName(const std::string& name) {
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos || name == "." ||
        name == "..")
        return "Names cannot contain '/' or be '.' or '..'";
    return std::nullopt;
}

// Each case sets its message before its test, and a result left empty turns that message into the
// refusal. Types without a case keep the first message and so cannot be renamed. The answer can
// differ from newName, as it may be rebuilt from its words, so it is the answer that has to be
// stored.
std::optional<std::string> Template::validName(const std::string& newName, std::string* error) const {
    auto refuse = [&](const char* message) -> std::optional<std::string> {
        if (error) *error = message;
        return std::nullopt;
    };
    if (wex::isAllWhite(newName)) return refuse("The name can not be blank");
    const std::vector<std::string> words = wex::notWhiteArgs(newName);
    std::optional<std::string> result;
    const char* message = "The selected type of template can not change its name";
    switch (type_) {
    case RecordEditingType:
        message = "Record templates must be three words ending in 'Record Editing'";
        if (words.size() == 3 && words[1] == "Record" && words[2] == "Editing") result = joined(words);
        break;
    case TagEditingType:
        if (isPlugin_) {
            message = "Extension text files must end in '.txt' or '.tex'";
            // Case matters here, unlike for documentation files: "notes.TXT" is refused while
            // "page.HTML" is accepted.
            if (isOneOf(pathExtension(newName), {"txt", "tex"})) result = newName;
        } else {
            message = "Tag templates must be two words ending in 'Editing'";
            if (words.size() == 2 && words[1] == "Editing") result = joined(words);
        }
        break;
    case SubroutinesType:
        if (isPlugin_) {
            message = "Extension scripts must end in '.py' or '.klscpt'";
            if (isOneOf(pathExtension(newName), {"py", "klscpt"})) result = newName;
        } else {
            message = "Subrountines must be one word that is not 'Editing'";
            if (words.size() == 1 && words[0] != "Editing") result = words[0];
        }
        break;
    case DocumentationType:
        message = "Documentation files must have extension 'html', 'htm', or 'css'";
        if (hasExtensionAmong(newName, {"html", "htm", "css"})) result = newName;
        break;
    case PropertyListType: result = newName; break;
    case ImageType:
        message = "Image names must be a single word";
        if (words.size() == 1) result = words[0];
        break;
    default: break;
    }
    if (!result) return refuse(message);
    // The name becomes a file name inside the package on the next save.
    if (auto unsafe = unsafeName(*result)) {
        if (error) *error = *unsafe;
        return std::nullopt;
    }
    return result;
}

// Also nullopt for an image item whose object is not a FormatPicture; writeToFile names such an
// item itself.
std::optional<std::string> Template::pictureFileName() const {
    const auto picture = type_ == ImageType ? templateObject_.objectAs<FormatPicture>() : nullptr;
    if (!picture) return std::nullopt;
    return pictureFileName(name_, *picture);
}

// A picture named "Logo" and decoded from "Logo.jpg" becomes "Logo.png", because it will be
// written as PNG.
std::string Template::pictureFileName(const std::string& name, const FormatPicture& picture) {
    if (!keepsPictureFile(picture)) return name + ".png";
    // The extension as the reader took it off, so that an unrenamed
    // picture is saved under the very name it came with: "Logo.png." (a
    // copy gone wrong) stays so, and does not land on "Logo.png".
    return name + fs::path(picture.fileName).extension().string();
}

std::string Template::nameForTitle() const {
    if (type_ == WorkspaceScriptType) return name_ + " (" + scriptPath_ + ")";
    return name_;
}

// The answers for scripts and tag templates are kinds that SyntaxColorizer::componentsForKind
// knows. A script's text is examined only when its name ends in neither "py" nor "klscpt", and it
// must hold both phrases to count as AppleScript.
std::string Template::templateExtension() const {
    switch (type_) {
    case RecordEditingType:
    case TagEditingType: return isPlugin_ ? "" : "txt";
    case SubroutinesType:
    case WorkspaceScriptType: {
        const std::string ext = asciiLower(pathExtension(name_));
        if (ext == "py" || ext == "klscpt") return ext;
        const std::string lower = asciiLower(text());
        if (lower.find("tell application") != std::string::npos && lower.find("end tell") != std::string::npos)
            return "applescript";
        return "txt";
    }
    case DocumentationType: return pathExtension(name_);
    default: return "";
    }
}

bool Template::canDelete() const {
    switch (type_) {
    case RecordEditingType: return name_ != "_Unknown_ Record Editing";
    case TagEditingType: return name_ != "_Unknown_ Editing";
    case DocumentationType: return name_ != "helpType.css";
    case EditingColorsType:
    case EditingFontsType:
    case EditingPropertiesType: return false;
    case PropertyListType:
        return !isOneOf(name_, {"English", "FAMEvents", "INDIEvents", "manifest", "main choices", "main choices SD",
                                "other files"});
    default: return true;
    }
}

bool Template::canPreview() const {
    return type_ == DocumentationType && hasExtensionAmong(name_, {"html", "htm"});
}

std::string Template::description() const { return "Template: " + name_ + ", Type: " + std::to_string(type_); }

// A plugin's name already carries its extension: "x.py" stays as it is, while "Name Editing"
// becomes "Name Editing.txt". writeToFile dereferences the answer for these three types, so each
// of them must go on giving a value.
std::optional<std::string> Template::fileName() const {
    switch (type_) {
    case RecordEditingType: return name_ + ".txt";
    case TagEditingType:
    case SubroutinesType: return name_ + (isPlugin_ ? "" : ".txt");
    default: return std::nullopt;
    }
}

// The folder must end in a slash, as names are appended directly and failed cuts off just that
// many bytes to name the file. Types with nothing to write answer true. Without images, an item
// that has to be encoded as PNG fails.
bool Template::writeToFile(const std::string& folder, const ImagePort* images, std::string* why) const {
    // The file a failure names, as the package holds it.
    const auto failed = [&](const std::string& file, const std::string& reason) {
        if (why) *why = "\"" + file.substr(folder.size()) + "\": " + reason;
        return false;
    };
    const auto written = [&](const std::string& file, std::string_view bytes) {
        // errno is read right after the failed write, before another call can change it.
        return writeBytes(file, bytes) || failed(file, std::strerror(errno));
    };
    switch (type_) {
    case RecordEditingType:
    case TagEditingType:
    case SubroutinesType: return written(folder + *fileName(), text());
    case DocumentationType: {
        const EncodeResult bytes = encode(text(), TextEncoding::MacOSRoman);
        return written(folder + name_, bytes.bytes);
    }
    case PropertyListType: {
        // Counts as success although no file is written for this list.
        if (name_ == "other files") return true;
        const std::string file = folder + name_ + ".plist";
        std::string reason;
        return PropertyList::writeFile(templateObject_, file, &reason, false) || failed(file, reason);
    }
    case ImageType: {
        // This pointer has to stay in scope to the end of the case, because picture below is a
        // bare pointer to the same object.
        const auto image = templateObject_.object();
        const auto* picture = dynamic_cast<const FormatPicture*>(image.get());
        const std::string file = folder + "images/" + (picture ? *pictureFileName() : name_ + ".png");
        // The folder is new at every save: what is there already is another
        // picture, or an entry carried from the old folder, that this one
        // would replace (a renamed or imported picture can take its name).
        if (pathExists(file)) return failed(file, "the format holds another file of this name; rename the picture.");
        if (picture) {
            if (!keepsPictureFile(*picture))
                return (images && images->writePNG(*picture->image, file)) || failed(file, "The picture could not be written.");
            // The package's file again, by the reader's rules: another
            // program may have put anything in its place meanwhile.
            std::string reason;
            // Read under the name the picture came with but written to file, which follows the
            // present name, so a renamed picture still finds its bytes.
            const auto bytes = FormatDocument::readPackageBytes(picture->package, "images/" + picture->fileName,
                                                                image_cost::kMaxPictureBytes, &reason);
            if (!bytes) return failed(file, reason);
            return written(file, *bytes);
        }
        return (image && images && images->writePNG(*image, file)) || failed(file, "The picture could not be written.");
    }
    default: return true;
    }
}

// Compares whole texts and not times, so a file saved again with the same content is no change.
bool Template::changedOnDisk(const std::optional<std::string>& onDisk) const {
    return diskText_ && onDisk && *onDisk != *diskText_;
}

// Everything is tested before anything is assigned, so a false answer leaves the item as it was.
// Both members then get the same text, and changedOnDisk is false until the file differs again.
bool Template::readAgain(const std::optional<std::string>& onDisk) {
    if (!onDisk || !isValidUTF8(*onDisk)) return false;
    templateObject_ = Value(*onDisk);
    diskText_ = *onDisk;
    return true;
}

}  // namespace kl
