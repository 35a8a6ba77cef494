/*
 * Keeps script files open as items of a workspace's "Scripts" list and moves their text between
 * item and disk. Such an item carries the path of its file, a saved flag and the text last known
 * to be on disk, which opening and saving set together. The path identifies an open script, so
 * opening or creating the same path again gives the same item.
 */
#include "editor/ScriptEditingDocument.h"

#include "editor/EditorResources.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "model/TextEncoding.h"

namespace kl {

namespace fs = std::filesystem;

ScriptEditingDocument::ScriptEditingDocument() {
    setFileType(workspaceType);
    rootLevel_.push_back(ItemList::listWithName("Scripts", WorkspaceScriptType));
    rootLevel_.push_back(ItemList::listWithName("Search Results", SearchResultsType));
}

// A file already open is returned without reading the disk again, so unsaved edits survive. When
// the file cannot be read or is not UTF-8, nothing is added. added and error may both be null.
ScriptEditingDocument::TemplatePtr ScriptEditingDocument::openScriptAtPath(const fs::path& path, bool* added,
                                                                        std::string* error) {
    Logger::log("read script:{}", path.filename().string());
    if (added) *added = false;
    if (TemplatePtr open = scripts().templateAtPath(path.string())) return open;
    const std::optional<std::string> bytes = readFileBytes(path);
    if (!bytes || !isValidUTF8(*bytes)) {
        if (error)
            *error = bytes ? "The file \u201c" + path.filename().string() + "\u201d is not UTF-8 text."
                           : "The file \u201c" + path.filename().string() + "\u201d could not be read.";
        return nullptr;
    }
    TemplatePtr item = scripts().addTemplate(Value(*bytes), path.filename().string());
    item->setScriptPath(path.string());
    item->setScriptSaved(true);
    item->setDiskText(*bytes);
    if (added) *added = true;
    return item;
}

// Writes no file; the item is only marked unsaved. If the path is already open, its item is reused
// with the default content and *added is false. added must not be null here, and it stays unset
// when nullptr is returned.
ScriptEditingDocument::TemplatePtr ScriptEditingDocument::createScript(const fs::path& path, bool* added) {
    ItemList& list = scripts();
    const std::string name = path.filename().string();
    if (TemplatePtr open = list.templateAtPath(path.string())) {
        open->setTemplateObject(list.defaultTemplate(open->name()));
        open->setScriptSaved(false);
        *added = false;
        return open;
    }
    TemplatePtr item = list.createTemplate(std::nullopt, name);
    if (!item) return nullptr;
    item->setScriptPath(path.string());
    item->setScriptSaved(false);
    *added = true;
    return item;
}

// The item is touched only after the write succeeded, so on failure it keeps its former path and
// saved flag.
std::optional<std::string> ScriptEditingDocument::saveScriptToFile(const TemplatePtr& item, const fs::path& path) {
    std::string error;
    if (!PropertyList::writeBytesAtomically(item->text(), path, &error)) return error;
    item->setScriptPath(path.string());
    item->setScriptSaved(true);
    item->setDiskText(item->text());
    return std::nullopt;
}

// An item without a path has no file to compare with and counts as unchanged.
bool ScriptEditingDocument::changedOnDisk(const TemplatePtr& item) const {
    return !item->scriptPath().empty() && item->changedOnDisk(readFileBytes(item->scriptPath()));
}

// When readAgain returns false, the saved flag stays as it was.
bool ScriptEditingDocument::reloadScript(const TemplatePtr& item) {
    if (!item->readAgain(readFileBytes(item->scriptPath()))) return false;
    item->setScriptSaved(true);
    return true;
}

// Stops at the first failure: files before it are already written, those after it are not.
std::optional<std::pair<std::string, std::string>> ScriptEditingDocument::writeUnsavedScripts() const {
    for (const TemplatePtr& item : scripts().templates()) {
        if (item->scriptSaved()) continue;
        std::string error;
        if (!PropertyList::writeBytesAtomically(item->text(), item->scriptPath(), &error))
            return std::make_pair(item->name(), error);
    }
    return std::nullopt;
}

// Changes the name in the list only; the path stays as it is.
bool ScriptEditingDocument::renameScript(const TemplatePtr& item, const std::string& name) {
    if (item->name() == name) return false;
    item->setName(name);
    scripts().sortTemplate(item);
    return true;
}

// Returns only the items this call added; a script already open is left out but still gets its
// selection. Entries without a usable path, and files that do not open, are passed over.
std::vector<ScriptEditingDocument::TemplatePtr> ScriptEditingDocument::loadScriptWorkSpace(const Array& remembered) {
    std::vector<TemplatePtr> opened;
    for (const Value& entry : remembered) {
        const Dictionary* settings = entry.dictionary();
        const Value* path = settings ? settings->get("scriptPath") : nullptr;
        if (!path || !path->isString() || path->string()->empty()) continue;
        bool added = false;
        const TemplatePtr item = openScriptAtPath(*path->string(), &added);
        if (!item) continue;
        // Missing and negative numbers become 0, since casting -1 to std::size_t would give a huge
        // position.
        const auto number = [settings](const char* key) {
            const Value* value = settings->get(key);
            const long long n = value ? value->toInteger() : 0;
            return n > 0 ? static_cast<std::size_t>(n) : std::size_t{0};
        };
        item->setSelectedRange({number("location"), number("length")});
        if (added) opened.push_back(item);
    }
    return opened;
}

}  // namespace kl
