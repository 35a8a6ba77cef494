// Writing format and extension packages. A save writes the whole package
// into a hidden sibling folder and swaps it in only when every file is
// written, so a failed save leaves the old package as it was.
#include "editor/FormatDocument.h"

#include "app/EditingPrefs.h"
#include "editor/ImagePort.h"
#include "foundation/InsidePath.h"
#include "foundation/Logger.h"
#include "foundation/PackageSwap.h"
#include "foundation/PropertyList.h"
#include "script/Templates.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

bool entryExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool copyEntry(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

std::string folderText(const fs::path& folder) { return folder.string() + "/"; }

}  // namespace

bool FormatDocument::saveVCFiles(const std::string& name, const fs::path& from, const fs::path& to,
                                 const std::string& newName) {
    if (!entryExists(from / name)) return true;
    return copyEntry(from / name, to / newName);
}

std::optional<std::string> FormatDocument::writeContentsToPkg(const fs::path& folder,
                                                              const std::optional<fs::path>& fromPath) const {
    std::error_code error;
    if (!fs::create_directory(folder, error) || error) return "Could not create new file";
    if (list(4).count() > 0 && (!fs::create_directory(folder / "images", error) || error))
        return "Could not create images directory";
    const Dictionary version{{"KLFormatVersionID", Templates::applicationFormatVersion}};
    std::string reason;
    if (!PropertyList::writeFile(Value(version), folder / "formatVersion.plist", &reason, false))
        return "Could not write the format version information: " + reason;
    // What the layout does not read survives the save, as an extension's
    // other files do. It is there before the items are written, so that
    // an item is never written over it, nor it over an item.
    const std::optional<fs::path> from =
        fromPath ? std::optional<fs::path>(PackageSwap::packagePath(*fromPath)) : std::nullopt;
    if (from)
        for (const std::string& name : carriedFormatFiles_)
            if (entryExists(*from / name)) copyEntry(*from / name, folder / name);
    std::string why;
    for (const ListPtr& list : rootLevel_)
        if (!list->writeToFile(folderText(folder), images_, &why)) return "Could not save a template " + why;
    if (!from) return std::nullopt;
    if (editingLeftOnDisk_ && entryExists(*from / EditingPrefs::fileName)) {
        fs::copy_file(*from / EditingPrefs::fileName, folder / EditingPrefs::fileName,
                      fs::copy_options::overwrite_existing, error);
        if (error) return "Could not keep \"" + std::string(EditingPrefs::fileName) + "\": " + error.message();
    }
    for (const char* name : {".svn", "CVS", "images/.svn", "images/CVS"})
        if (!saveVCFiles(name, *from, folder, name)) return "Error copying version control files";
    return std::nullopt;
}

std::optional<std::string> FormatDocument::writeContentsToPlugin(const fs::path& folder,
                                                                 const std::optional<fs::path>& fromPath) const {
    std::error_code error;
    if (!fs::create_directory(folder, error) || error) return "Could not create new file";
    std::string why;
    for (const ListPtr& list : rootLevel_)
        if (!list->writeToFile(folderText(folder), images_, &why)) return "Could not save an extension item " + why;
    if (!fromPath) return std::nullopt;
    const ItemList* properties = listForType(PropertyListType);
    const Value* others = properties ? properties->templateNamed("other files") : nullptr;
    if (!others || !others->dictionary()) return std::nullopt;
    const fs::path from = PackageSwap::packagePath(*fromPath);
    const Dictionary& names = *others->dictionary();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names.keyAt(i);
        const std::string newName = names.valueAt(i).toString();
        // The table's names come from the package and from typing: each is
        // found inside the old package and written inside the new one, never
        // beside them. A new name that would leave keeps the file's own.
        std::string why;
        const std::optional<fs::path> source = InsidePath::resolve(from, name, &why);
        if (!source) {
            Logger::log("An other file of the extension is passed over: {}", why);
            continue;
        }
        std::optional<fs::path> target = newName.empty() ? std::nullopt : InsidePath::resolve(folder, newName, &why);
        if (!target) {
            if (!newName.empty()) Logger::log("An other file of the extension keeps its name: {}", why);
            target = InsidePath::resolve(folder, name, &why);
        }
        // Names that no longer exist, and copies that fail, are passed over.
        if (target && entryExists(*source) && !entryExists(*target)) copyEntry(*source, *target);
    }
    return std::nullopt;
}

bool FormatDocument::writeToURL(const fs::path& path, const std::string& type,
                                const std::optional<fs::path>& originalContents, std::string* error) {
    if (type != formatType && type != pluginType) return false;
    replaceHelpType(virtualOption_ ? "helpAS" : "helpType");
    const fs::path target = PackageSwap::packagePath(path);
    const fs::path written = PackageSwap::siblingOf(target, "saving");
    std::optional<std::string> failure = type == formatType ? writeContentsToPkg(written, originalContents)
                                                            : writeContentsToPlugin(written, originalContents);
    if (!failure && !PackageSwap::replacePackage(written, target)) failure = "Could not create new file";
    if (failure) {
        std::error_code ignored;
        fs::remove_all(written, ignored);
        if (error) *error = *failure;
        return false;
    }
    undoManager().removeAllActions();
    return true;
}

// The pictures are now the files of the saved package. Each gets a new
// object: another document may share the old one.
void FormatDocument::notePictureFiles(const fs::path& package) {
    ItemList* images = fileType_ == formatType ? listForType(ImageType) : nullptr;
    if (!images) return;
    for (const auto& item : images->templates()) {
        const auto picture = item->templateObject().objectAs<FormatPicture>();
        const auto file = item->pictureFileName();
        if (!picture || !file) continue;
        auto saved = std::make_shared<FormatPicture>(*picture);
        saved->package = package;
        saved->fileName = *file;
        item->setTemplateObject(Value(std::static_pointer_cast<Object>(std::move(saved))));
    }
}

bool FormatDocument::saveToURL(const fs::path& path, std::string* error) {
    if (!writeToURL(path, fileType_, fileURL_, error)) return false;
    fileURL_ = PackageSwap::packagePath(path);
    noteDiskTexts(*fileURL_);
    notePictureFiles(*fileURL_);
    updateChangeCount(false);
    return true;
}

}  // namespace kl
