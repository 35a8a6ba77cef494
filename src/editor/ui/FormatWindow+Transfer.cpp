// The document window's commands that move files in and out of its package
// and answer Kinlore II's request to show one template.
#include <QApplication>
#include <QStandardPaths>

#include <system_error>

#include "app/ui/AppAlerts.h"
#include "editor/ImagePort.h"
#include "editor/PackageImport.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/PropertyTableView.h"
#include "foundation/InsidePath.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// Both failures of showTemplateScriptCommand carry this number, so a caller can tell them apart
// only by their text.
constexpr int kNoSuchObject = -1708;

}  // namespace

// The constructor fills in no beep prompt, so the application's own sounds unless setPrompts has
// supplied another.
void FormatWindow::beep() const {
    if (prompts_.beep)
        prompts_.beep();
    else
        QApplication::beep();
}

// The command is validated again here, since the state may have changed after the menu was last
// brought up to date. An empty answer from the prompt means the panel was cancelled.
void FormatWindow::importImage() {
    const CommandValidation validation = validateCommandTag(ImportTag, commandState());
    if (!validation.enabled || !prompts_.importFiles) return;
    // The title is read without a test, so validateCommandTag has to supply one whenever it
    // enables ImportTag.
    const std::vector<fs::path> files = prompts_.importFiles(QString::fromStdString(*validation.title));
    if (files.empty()) return;
    if (document_.fileType() == FormatDocument::pluginType)
        importOtherFiles(files);
    else
        importImages(files);
}

// Takes the files in order and stops at the first unreadable one, keeping the images before it:
// with a.png, a bad b.png and c.png, only a.png comes in.
void FormatWindow::importImages(const std::vector<fs::path>& files) {
    ItemList* images = document_.listForName("Images");
    if (!images) return;
    UndoManager& undo = document_.undoManager();
    // One group makes the whole call a single undo. From here on the loop may leave by break but
    // not by return, or the group would stay open.
    undo.beginUndoGrouping();
    bool imported = false;
    for (const fs::path& file : files) {
        const std::string fileName = file.filename().string();
        std::shared_ptr<Object> image = document_.imagePort() ? document_.imagePort()->readImage(file) : nullptr;
        if (!image) {
            criticalSheet("A selected file could not be imported",
                          "The file '" + fileName + "' does not contain a readable image");
            break;
        }
        // Each image is installed before the next is named, so imageName sees the earlier ones of
        // the same import in the list.
        auto item = std::make_shared<Template>(PackageImport::imageName(fileName, *images), Value(std::move(image)),
                                               false);
        item->setType(ImageType);
        // The step shares ownership of the item, which therefore outlives its removal, but holds
        // the list as a plain pointer: the list must live as long as the step.
        undo.registerUndo(&document_, [this, item, images] { removeTemplate(item, images); });
        installTemplate(item, images, true);
        imported = true;
    }
    if (imported) {
        undo.setActionName(tr("Import Images").toStdString());
        document_.updateChangeCount(true);
        emit documentChanged();
    }
    undo.endUndoGrouping();
}

// Goes through the root lists in order and returns the first item of that name, passing over the
// search results.
FormatWindow::TemplatePtr FormatWindow::otherFilesItem() const {
    if (document_.fileType() != FormatDocument::pluginType) return nullptr;
    for (const auto& list : document_.rootLevel()) {
        if (list->type() == SearchResultsType) continue;
        if (TemplatePtr item = list->objectNamed("other files")) return item;
    }
    return nullptr;
}

// Copies a file into the package folder under the given name, replacing what is there. The
// document must have a file URL. Failures are only logged, so the caller has to act on false.
bool FormatWindow::carryFile(const fs::path& file, const std::string& name) {
    const fs::path target = *document_.fileURL() / name;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and is removed instead of being copied through.
    if (fs::exists(fs::symlink_status(target, error))) {
        if (!fs::remove(target, error) || error) {
            Logger::log("Error copying file at path '{}' to replace file in extension at '{}': {}", file.string(),
                        target.string(), error.message());
            return false;
        }
    }
    if (!fs::copy_file(file, target, error)) {
        Logger::log("Error copying file at path '{}' to the extension at '{}': {}", file.string(), target.string(),
                    error.message());
        return false;
    }
    return true;
}

// A name is taken if the folder holds it already, or if it is "manifest.plist" or a property list
// item's name plus ".plist", even when that file is not on disk yet. Needs a file URL.
bool FormatWindow::isPackageFile(const std::string& name) const {
    // A carried file must not take the place of the package's own files:
    // it would replace them on disk at once, and lose to them at the save.
    std::error_code error;
    if (fs::exists(fs::symlink_status(*document_.fileURL() / name, error))) return true;
    if (!name.ends_with(".plist")) return false;
    // ".plist" has 6 characters, so "manifest.plist" with its 14 gives the first 8, "manifest".
    const std::string item = name.substr(0, name.size() - 6);
    if (item == "manifest") return true;
    for (const auto& list : document_.rootLevel())
        if (list->type() == PropertyListType && list->objectNamed(item)) return true;
    return false;
}

// A file for which listForFile names a list becomes a text item there; the others are copied into
// the package folder and entered in the "other files" table. An unreadable file is reported and
// skipped, and the rest go on.
void FormatWindow::importOtherFiles(const std::vector<fs::path>& files) {
    const TemplatePtr others = otherFilesItem();
    if (!others || !document_.fileURL()) return;
    // If "other files" is on screen, its pending edits must be taken in before the table is copied
    // below, or replaceObject would put back the content without them.
    saveCurrentTemplate();
    const Dictionary* current = others->templateObject().dictionary();
    Dictionary table = current ? *current : Dictionary{};
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    bool copied = false;
    bool changed = false;
    for (const fs::path& file : files) {
        const std::string fileName = file.filename().string();
        if (const std::optional<std::string> listName = PackageImport::listForFile(fileName)) {
            ItemList* list = document_.listForName(*listName);
            if (!list) continue;
            std::string reason;
            const std::optional<std::string> text = PackageImport::readText(file, &reason);
            if (!text) {
                criticalSheet("A selected file could not be imported",
                              "The contents of file '" + fileName + "' could not be read (" + reason + ")");
                continue;
            }
            const TemplatePtr item = list->createTemplate(Value(*text), fileName, &reason);
            if (!item) continue;
            undo.registerUndo(&document_, [this, item, list] { removeTemplate(item, list); });
            // Nothing is appended here because the item comes from the list's own createTemplate;
            // importImages makes its items itself and passes true.
            installTemplate(item, list, false);
            changed = true;
            continue;
        }
        // The package reads any property list in it as one of its own: one
        // that does not read would make the whole extension unreadable.
        if (hasExtensionAmong(fileName, {"plist"}) && !PropertyList::readDictionaryFile(file)) {
            criticalSheet("A selected file could not be imported",
                          "The contents of file '" + fileName +
                              "' could not be read (The file is not a property list of keys and values.)");
            continue;
        }
        // The working table gains each name as its file is copied, so of two files called
        // notes.txt chosen from different folders, the second finds the name taken.
        const std::string name = PackageImport::carriedName(
            fileName, [&](const std::string& candidate) { return table.contains(candidate) || isPackageFile(candidate); });
        // The copy comes before the entry, so a failed copy leaves no name in the table.
        if (!carryFile(file, name)) continue;
        table.set(name, Value(""));
        copied = true;
    }
    // The table is put back once, after the loop, so a batch of ten files is one change of
    // content.
    if (copied) replaceObject(Value(std::move(table)), others);
    if (copied || changed) {
        undo.setActionName(tr("Import Files").toStdString());
        document_.updateChangeCount(true);
        emit documentChanged();
    }
    undo.endUndoGrouping();
}

// Works only while the "other files" item is current and a row of its table is selected; the text
// in that row's "key" cell is the file's name in the package.
void FormatWindow::exportFile() {
    const TemplatePtr current = document_.currentTemplate();
    PropertyTableView* table = shownTable();
    const std::optional<std::size_t> row = table ? table->selectedRow() : std::nullopt;
    std::string key;
    if (current && current == otherFilesItem() && row && *row < table->table().rows().size()) {
        const auto& cells = *table->table().rows()[*row];
        const auto found = cells.find("key");
        if (found != cells.end() && found->second.isString()) key = *found->second.string();
    }
    if (key.empty() || !document_.fileURL()) {
        beep();
        return;
    }
    if (!prompts_.exportPath) return;
    QString folder;
    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!support.isEmpty()) folder = support + "/Kinlore II/Scripts";
    const std::optional<fs::path> destination = prompts_.exportPath(QString::fromStdString(key), folder);
    if (!destination) return;
    // The key is text from a table, so it is resolved against the package folder and not simply
    // joined to it. No result ends the export with a beep.
    const std::optional<fs::path> inside = InsidePath::resolve(*document_.fileURL(), key);
    if (!inside) {
        beep();
        return;
    }
    const fs::path& source = *inside;
    Logger::log("copy '{}' to '{}'", source.string(), destination->string());
    std::error_code error;
    // Replacing the file with itself would remove it first.
    if (fs::equivalent(source, *destination, error)) {
        Logger::log("Error copying file at path '{}' to path '{}': {}", source.string(), destination->string(),
                    "it is the same file");
        beep();
        return;
    }
    // copy_file without options fails when the destination exists, so an old file has to go first.
    if (fs::exists(fs::symlink_status(*destination, error))) {
        if (!fs::remove(*destination, error) || error) {
            Logger::log("Error copying file at path '{}' to replace file at path '{}': {}", source.string(),
                        destination->string(), error.message());
            beep();
            return;
        }
    }
    if (!fs::copy_file(source, *destination, error)) {
        Logger::log("Error copying file at path '{}' to path '{}': {}", source.string(), destination->string(),
                    error.message());
        beep();
    }
}

// Finds the list by name, then the item in it. The search results are refused like an unknown
// list. nullopt means success.
std::optional<FormatWindow::CommandError> FormatWindow::showTemplateScriptCommand(const std::string& named,
                                                                                 const std::string& typed) {
    ItemList* list = document_.listForName(typed);
    if (!list || list->type() == SearchResultsType)
        return CommandError{kNoSuchObject, "The template list named '" + typed + "' is not a valid type of template list."};
    const TemplatePtr item = list->objectNamed(named);
    if (!item)
        return CommandError{kNoSuchObject,
                            "The template named '" + named + "' in not in the '" + typed + "' template list."};
    selectTemplate(item, list);
    return std::nullopt;
}

}  // namespace kl
