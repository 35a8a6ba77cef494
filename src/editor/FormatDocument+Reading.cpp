// Reading format and extension packages into the document's item lists.
#include <algorithm>
#include <utility>

#include "editor/EditorResources.h"
#include "editor/FormatDocument.h"
#include "document/ImageCost.h"
#include "editor/ImagePort.h"
#include "editor/PackageImport.h"
#include "editor/Template.h"
#include "foundation/AsciiText.h"
#include "foundation/Exception.h"
#include "foundation/InsidePath.h"
#include "foundation/PropertyList.h"
#include "foundation/RegularFile.h"
#include "foundation/ResourceFolder.h"
#include "model/SingleByteCodec.h"
#include "model/wex.h"
#include "script/Templates.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemplateError = "Error reading a template in a format file.";
constexpr const char* kFormatListError = "Error reading a property list in a format file.";
constexpr const char* kDocumentationError = "Error reading a documentation file in a format file.";
constexpr const char* kImageError = "Error reading an image in a format file.";
constexpr const char* kPluginTextError = "Error reading a script or text file in an extension.";
constexpr const char* kPluginListError = "Error reading a property list in an extension file.";

[[noreturn]] void readError(const char* reason) { raise(exception_names::FileReadError, reason); }
[[noreturn]] void readError(const char* reason, const std::string& why) {
    raise(exception_names::FileReadError, std::string(reason) + " " + why);
}

// The names of a folder's entries, sorted so that a read does not depend
// on the file system's order; nullopt when the folder cannot be listed.
std::optional<std::vector<std::string>> entriesOf(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return std::nullopt;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

// A button of Kinlore II shows "images/<name>.png", else ".tiff", for
// "Image <name>", of any name: a dot-named file so named may be a picture.
bool mayBeShownDotPicture(const std::string& name) {
    for (const std::string_view extension : {".png", ".tiff"})
        if (name.size() > extension.size() && name.ends_with(extension)) return true;
    return false;
}

bool samePlace(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// Puts every entry of the empty package that the package lacks into it,
// so that a package made by hand gains what the layout expects.
void copyMissingEntries(const fs::path& empty, const fs::path& package) {
    if (samePlace(empty, package)) return;
    const auto names = entriesOf(empty);
    if (!names) return;
    for (const std::string& name : *names) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(package / name, error))) continue;
        fs::copy(empty / name, package / name, fs::copy_options::recursive, error);
    }
}

// The package's entries; raises the reason when there are none to read.
std::vector<std::string> listPackage(const fs::path& package, const fs::path& empty, const char* reason) {
    const auto before = entriesOf(package);
    if (!before || before->empty()) readError(reason);
    copyMissingEntries(empty, package);
    const auto names = entriesOf(package);
    if (!names) readError(reason);
    return *names;
}

// The folder a package's links may lead within, and the name as seen from
// it: the package itself, or for the program's own empty packages (which
// share files of the resources through links) the resource folder.
std::pair<fs::path, fs::path> withinBoundary(const fs::path& folder, const std::string& name) {
    std::error_code error;
    const fs::path resources = fs::weakly_canonical(ResourceFolder::folder(), error);
    const fs::path real = fs::weakly_canonical(folder, error);
    if (!error && !resources.empty() && InsidePath::isWithin(real, resources))
        return {resources, real.lexically_relative(resources) / name};
    return {folder, name};
}

// A package is anybody's: its files are read only as regular files inside
// it (a template linked to a file of the user's would be saved into the
// package, one linked to /dev/zero never ends), up to the template limit.
std::string readPackageFile(const fs::path& folder, const std::string& name, const char* reason) {
    std::string why;
    auto bytes = FormatDocument::readPackageBytes(folder, name, &why);
    if (!bytes) readError(reason, why);
    return std::move(*bytes);
}

std::string readUTF8File(const fs::path& folder, const std::string& name, const char* reason) {
    std::string bytes = readPackageFile(folder, name, reason);
    if (!isValidUTF8(bytes)) readError(reason, "\"" + (folder / name).string() + "\" is not UTF-8 text.");
    return bytes;
}

std::string readMacRomanFile(const fs::path& folder, const std::string& name, const char* reason) {
    return SingleByteCodec::forEncoding(TextEncoding::MacOSRoman)->decode(readPackageFile(folder, name, reason)).text;
}

Dictionary readDictionary(const fs::path& folder, const std::string& name, const char* reason) {
    std::string why;
    const auto [boundary, named] = withinBoundary(folder, name);
    auto file = InsidePath::resolve(boundary, named, &why);
    if (!file) readError(reason, why);
    auto list = PropertyList::readDictionaryFile(*file, &why);
    if (!list) readError(reason, why);
    // Every list is written again at each save: one that holds a value no
    // list can hold (a date another program wrote beyond the year 9999)
    // is named now, rather than by a save that cannot keep it. Measured,
    // not written: it costs no more than the read.
    Value read(std::move(*list));
    if (!PropertyList::writable(read, &why)) readError(reason, "\"" + file->string() + "\": " + why);
    return std::move(*read.dictionary());
}

bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The list of a format template by the last words of its name.
std::int32_t templateTypeOf(const std::string& name) {
    if (wex::getLastWord(name) != "Editing") return SubroutinesType;
    return wex::getLastWord(wex::deleteLastWord(name)) == "Record" ? RecordEditingType : TagEditingType;
}

bool isVersionControl(const std::string& name) { return name == ".svn" || name == "CVS"; }

// A manifest's choices: a dictionary, or a lone script name made into the
// one-entry dictionary Kinlore II runs without asking.
Value choicesOf(const Value* main) {
    if (!main) return Value(Dictionary{});
    if (const std::string* script = main->string()) return Value(Dictionary{{*script, *script}});
    return *main;
}

}  // namespace

std::optional<std::string> FormatDocument::readPackageBytes(const fs::path& folder, const std::string& name,
                                                            std::string* why) {
    return readPackageBytes(folder, name, Templates::maxTemplateBytes, why);
}

std::optional<std::string> FormatDocument::readPackageBytes(const fs::path& folder, const std::string& name,
                                                            std::size_t maxBytes, std::string* why) {
    const auto [boundary, named] = withinBoundary(folder, name);
    return regular_file::readInside(boundary, named, maxBytes, why);
}

// ---- formats

void FormatDocument::readFormatAtPath(const fs::path& path) {
    const std::vector<std::string> names =
        listPackage(path, emptyPackageFolder(formatType), "The format file is missing or empty.");
    makeLists(false);
    carriedFormatFiles_.clear();
    double version = 0;
    for (const std::string& name : names) readFormatEntry(path, name, version);
    readFormatImages(path);
    if (static_cast<float>(version) < convertedFormatVersion || names.empty()) list(3).updateArchivedDictionaries();
    for (const ListPtr& list : rootLevel_) list->sortTemplates();
    noteDiskTexts(path);
}

void FormatDocument::readFormatEntry(const fs::path& folder, const std::string& name, double& version) {
    const fs::path file = folder / name;
    if (name == "images" || isVersionControl(name) || name == ".DS_Store") return;
    if (isDirectory(file)) {
        carriedFormatFiles_.push_back(name);
    } else if (endsWith(name, ".txt")) {
        std::string text = readUTF8File(folder, name, kTemplateError);
        const std::string stem = name.substr(0, name.size() - 4);
        const std::int32_t type = templateTypeOf(stem);
        list(static_cast<std::size_t>(type)).addTemplate(Value(std::move(text)), stem);
    } else if (name == "Editing.plist") {
        const Dictionary editing = readDictionary(folder, name, kFormatListError);
        ItemList& properties = list(3);
        const Value* colors = editing.get("Colors");
        const Value* fonts = editing.get("Fonts");
        const Value* variables = editing.get("Variables");
        properties.addTemplate(colors ? *colors : Value(Dictionary{}), "Editing Colors", EditingColorsType);
        properties.addTemplate(fonts ? *fonts : Value(Dictionary{}), "Editing Fonts", EditingFontsType);
        properties.addTemplate(variables ? *variables : Value(), "Editing Properties", EditingPropertiesType);
    } else if (name == "formatVersion.plist") {
        if (auto inside = InsidePath::resolve(folder, name)) version = Templates::readFormatVersion(*inside);
    } else if (endsWith(name, ".plist")) {
        list(3).addTemplate(Value(readDictionary(folder, name, kFormatListError)), name.substr(0, name.size() - 6));
    } else if (hasExtensionAmong(name, {"html", "htm", "css"})) {
        list(5).addTemplate(Value(readMacRomanFile(folder, name, kDocumentationError)), name);
    } else {
        // Kinlore II passes over what it does not read; a save keeps it.
        carriedFormatFiles_.push_back(name);
    }
}

// Each picture is decoded only when the picture cost rule allows it beside
// the others already decoded: a few small files can decode to gigabytes.
// One it does not, and one that does not decode whatever is wrong with it
// (empty, cut short, damaged, no picture at all), is kept undecoded with
// the reason, and is saved as it came.
void FormatDocument::readFormatImages(const fs::path& folder) {
    const fs::path imagesFolder = folder / "images";
    if (!isDirectory(imagesFolder)) return;
    const auto names = entriesOf(imagesFolder);
    if (!names) readError(kImageError);
    image_cost::PictureBudget budget;
    std::vector<std::string> files;
    std::vector<bool> shown;
    std::vector<std::shared_ptr<FormatPicture>> pictures;
    std::vector<std::string> others;
    for (const std::string& name : *names) {
        // Folders of version control, and the notes desktops leave behind
        // (".DS_Store", ".directory", "._Logo.png"), are no images of the
        // format; a dot-named picture Kinlore II would show (".hidden.png"
        // for "Image .hidden") is, found below by the size that reads.
        const bool dotNamed = name.starts_with(".");
        if (isVersionControl(name) || (dotNamed && !mayBeShownDotPicture(name))) {
            others.push_back(name);
            continue;
        }
        // Nor is what is no file (a folder, a link to none): Kinlore II's
        // buttons pass it over, and a save keeps it as it is.
        std::error_code error;
        if (!fs::is_regular_file(imagesFolder / name, error)) {
            others.push_back(name);
            carriedFormatFiles_.push_back("images/" + name);
            continue;
        }
        // An image is read only as a regular file inside the package: a
        // pipe would hold the reader for ever.
        std::string why;
        const auto bytes = readPackageBytes(folder, "images/" + name, image_cost::kMaxPictureBytes, &why);
        if (!bytes && dotNamed) {
            others.push_back(name);
            continue;
        }
        if (!bytes) readError(kImageError, why);
        const auto size = images_ ? images_->pictureSize(*bytes) : std::nullopt;
        if (dotNamed && !size) {
            others.push_back(name);
            continue;
        }
        auto picture = std::make_shared<FormatPicture>();
        picture->package = folder;
        picture->fileName = name;
        std::optional<std::string> refusal;
        if (bytes->empty())
            refusal = "the file is empty";
        else if (!size)
            refusal = "the file holds no picture whose size can be read: it is damaged, cut short or not a picture";
        else
            refusal = image_cost::refusal(*bytes);
        const std::uint64_t cost = size ? image_cost::decodedBytes(size->width, size->height, size->bitsPerPixel) : 0;
        if (!refusal) refusal = budget.admit(cost);
        if (!refusal) {
            picture->image = images_->decodeImage(*bytes);
            picture->decodedBytes = cost;
            if (!picture->image) refusal = "the picture is damaged or cut short and could not be decoded";
        }
        if (refusal) {
            picture->refusal = *refusal;
            picture->decodedBytes = 0;
        }
        files.push_back(name);
        shown.push_back(size.has_value());
        pictures.push_back(std::move(picture));
    }
    const std::vector<std::string> itemNames =
        PackageImport::pictureNames(files, shown, others, [&pictures](std::size_t i, const std::string& name) {
            return Template::pictureFileName(name, *pictures[i]);
        });
    for (std::size_t i = 0; i < pictures.size(); ++i)
        list(4).addTemplate(Value(std::static_pointer_cast<Object>(std::move(pictures[i]))), itemNames[i]);
}

// ---- extensions

void FormatDocument::readPluginAtPath(const fs::path& path) {
    const std::vector<std::string> names =
        listPackage(path, emptyPackageFolder(pluginType), "The plug in file is missing or empty.");
    makeLists(true);
    carriedFormatFiles_.clear();
    Dictionary otherFiles;
    for (const std::string& name : names) readPluginEntry(path, name, otherFiles);
    list(2).addTemplate(Value(std::move(otherFiles)), "other files");
    for (const ListPtr& list : rootLevel_) list->sortTemplates();
    noteDiskTexts(path);
}

void FormatDocument::readPluginEntry(const fs::path& folder, const std::string& name, Dictionary& otherFiles) {
    const fs::path file = folder / name;
    if (name == ".DS_Store") return;
    const bool script = hasExtensionAmong(name, {"py", "klscpt"});
    // A list named like the table of other files is carried as one of them:
    // the table is what the folder holds, never what a file says it holds.
    if (isDirectory(file) || name == "other files.plist") {
        otherFiles.set(name, Value(""));
    } else if (script || hasExtensionAmong(name, {"txt", "tex"})) {
        list(script ? 0 : 1).addTemplate(Value(readUTF8File(folder, name, kPluginTextError)), name);
    } else if (name == "manifest.plist") {
        Dictionary manifest = readDictionary(folder, name, kPluginListError);
        ItemList& properties = list(2);
        properties.addTemplate(choicesOf(manifest.get("main")), "main choices");
        properties.addTemplate(choicesOf(manifest.get("main SD")), "main choices SD");
        manifest.remove("main");
        manifest.remove("main SD");
        properties.addTemplate(Value(std::move(manifest)), "manifest");
    } else if (hasExtensionAmong(name, {"plist"})) {
        list(2).addTemplate(Value(readDictionary(folder, name, kPluginListError)), deletingPathExtension(name));
    } else if (hasExtensionAmong(name, {"html", "htm", "css"})) {
        list(3).addTemplate(Value(readMacRomanFile(folder, name, kDocumentationError)), name);
    } else {
        otherFiles.set(name, Value(""));
    }
}

}  // namespace kl
