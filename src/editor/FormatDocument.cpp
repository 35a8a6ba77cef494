/*
 * Fills the item lists from a format or extension package and tracks how the package and the
 * document drift apart afterwards. readFromURL() sets the file type, has the lists filled and then
 * records the folder in fileURL_; initWithType() runs the same read on an empty package and
 * forgets the folder. noteDiskTexts() stores baselines, which the later queries compare with the
 * files as they are now. The editing settings keep two baselines, the file's bytes and a listed
 * Dictionary, and writing or taking the settings renews both together.
 */
#include "editor/FormatDocument.h"

#include "app/EditingPrefs.h"
#include "editor/EditorResources.h"
#include "foundation/Exception.h"
#include "foundation/PropertyList.h"
#include "foundation/Logger.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

struct ListSpec {
    const char* name;
    std::int32_t type;
};

// A row's position is the index formatListIndex() returns for its type, so the table and the
// switch must change together.
constexpr ListSpec kFormatLists[] = {{"Record Editing", RecordEditingType}, {"Tag Editing", TagEditingType},
                                     {"Subroutines", SubroutinesType},      {"Properties", PropertyListType},
                                     {"Images", ImageType},                 {"Documentation", DocumentationType},
                                     {"Search Results", SearchResultsType}};
// An extension reuses type codes for other contents: its scripts are SubroutinesType and its text
// files TagEditingType. pluginListIndex() depends on this order.
constexpr ListSpec kPluginLists[] = {{"Scripts", SubroutinesType},
                                     {"Text Files", TagEditingType},
                                     {"Properties", PropertyListType},
                                     {"Documentation", DocumentationType},
                                     {"Search Results", SearchResultsType}};

// The index into rootLevel of the list holding a type code, -1 for none.
int formatListIndex(std::int32_t type) {
    // The three editing types share index 3 with the property lists, because ItemList looks up the
    // editing items by name in that one list.
    switch (type) {
    case RecordEditingType: return 0;
    case TagEditingType: return 1;
    case SubroutinesType: return 2;
    case DocumentationType: return 5;
    case EditingColorsType:
    case EditingFontsType:
    case EditingPropertiesType:
    case PropertyListType: return 3;
    case ImageType: return 4;
    case SearchResultsType: return 6;
    default: return -1;
    }
}

// Positions in kPluginLists. Record editing, images and the three editing types have no list in an
// extension and give -1.
int pluginListIndex(std::int32_t type) {
    switch (type) {
    case TagEditingType: return 1;
    case SubroutinesType: return 0;
    case DocumentationType: return 3;
    case PropertyListType: return 2;
    case SearchResultsType: return 4;
    default: return -1;
    }
}

int workspaceListIndex(std::int32_t type) {
    if (type == WorkspaceScriptType) return 0;
    if (type == SearchResultsType) return 1;
    return -1;
}

}  // namespace

void FormatDocument::makeLists(bool plugin) {
    rootLevel_.clear();
    if (plugin) {
        for (const ListSpec& spec : kPluginLists) {
            auto list = ItemList::listWithName(spec.name, spec.type);
            // The flag is handed to items added later and decides the suffixes and extensions of
            // new names. Search results stay unflagged.
            list->setIsPlugin(spec.type != SearchResultsType);
            rootLevel_.push_back(std::move(list));
        }
    } else {
        for (const ListSpec& spec : kFormatLists) rootLevel_.push_back(ItemList::listWithName(spec.name, spec.type));
    }
}

ItemList* FormatDocument::listForType(std::int32_t type) const {
    const int index = isScriptEditor()         ? workspaceListIndex(type)
                      : fileType_ == pluginType ? pluginListIndex(type)
                                                : formatListIndex(type);
    // rootLevel_ can be empty, as after a failed read, so an index from the tables may still lie
    // beyond the lists.
    if (index < 0 || static_cast<std::size_t>(index) >= rootLevel_.size()) return nullptr;
    return rootLevel_[static_cast<std::size_t>(index)].get();
}

ItemList* FormatDocument::listForName(const std::string& name) const {
    for (const ListPtr& list : rootLevel_)
        if (list->name() == name) return list.get();
    return nullptr;
}

fs::path FormatDocument::emptyPackageFolder(const std::string& type) {
    return EditorResources::folder() / (type == pluginType ? "Empty File.kplug" : "Empty Format.kfrmt");
}

bool FormatDocument::initWithType(const std::string& type, std::string* error) {
    if (isScriptEditor()) return true;
    virtualOption_ = false;
    if (!readFromURL(emptyPackageFolder(type), type, error)) return false;
    // The read left fileURL_ at the editor's own empty package. Without the reset,
    // replaceHelpType() and writeEditingOverDisk() would write into that folder.
    fileURL_.reset();
    return true;
}

bool FormatDocument::readFromURL(const fs::path& path, const std::string& type, std::string* error) {
    if (type != formatType && type != pluginType) return false;
    // Set before the lists are used, since listForType() picks its table by it: SubroutinesType is
    // index 2 in a format but 0 in an extension.
    fileType_ = type;
    try {
        if (type == formatType)
            readFormatAtPath(path);
        else
            readPluginAtPath(path);
    } catch (const NamedException& e) {
        // Only a read error becomes a false result; other exceptions pass to the caller. The lists
        // are dropped because the read may have stopped halfway.
        if (e.name() != exception_names::FileReadError) throw;
        rootLevel_.clear();
        if (error) *error = e.message();
        return false;
    }
    fileURL_ = path;
    return true;
}

// A style sheet held as an item is changed in memory and marks the document changed. Without such
// an item the file in the package is replaced at once, which needs a saved location.
void FormatDocument::replaceHelpType(const std::string& resourceName) {
    const auto sheet = EditorResources::readUTF8(resourceName, "css");
    if (!sheet || rootLevel_.size() < 2) return;
    // Documentation is second from last in both layouts, index 5 of 7 in a format and 3 of 5 in an
    // extension. A list added at the end would break this.
    ItemList& documentation = *rootLevel_[rootLevel_.size() - 2];
    if (const auto item = documentation.objectNamed("helpType.css")) {
        if (item->text() != *sheet) {
            item->setTemplateObject(Value(*sheet));
            updateChangeCount(true);
        }
        return;
    }
    if (!fileURL_) return;
    const fs::path file = *fileURL_ / "helpType.css";
    std::error_code error;
    if (fs::exists(file, error)) {
        if (readFileBytes(file) == sheet) {
            Logger::log("file is the same");
            return;
        }
        // copy_file() without options refuses an existing target, so the old sheet has to go
        // first.
        if (!fs::remove(file, error)) Logger::log("Error rejoving previous helpType.css file");
    }
    fs::copy_file(EditorResources::folder() / (resourceName + ".css"), file, error);
    if (error) Logger::log("Error copying helpType.css file to extension or browser style documentation files");
    Logger::log("wrote new file");
}

// ---- texts changed by other programs

std::optional<std::filesystem::path> FormatDocument::fileOf(const Template& item,
                                                          const std::filesystem::path& package) const {
    if (fileType_ != pluginType && fileType_ != formatType) return std::nullopt;
    const std::optional<std::string> name = item.fileName();
    if (!name) return std::nullopt;
    // Only builds the path; diskBytesOf() is what reads the file under the package reader's rules.
    return package / *name;
}

std::optional<std::string> FormatDocument::diskBytesOf(const Template& item, const fs::path& package) const {
    if (fileType_ != pluginType && fileType_ != formatType) return std::nullopt;
    const std::optional<std::string> name = item.fileName();
    if (!name) return std::nullopt;
    return readPackageBytes(package, *name);
}

// Another program may have put anything in a file's place since it was
// read: a pipe, a link to a file outside the package, gigabytes. The file
// is looked at only as the package reader would read it; what the reader
// would refuse is no text of the item's and is saved over.
void FormatDocument::noteDiskTexts(const std::filesystem::path& package) {
    for (const ListPtr& list : rootLevel_) {
        if (list->type() == SearchResultsType) continue;
        // fileOf() serves as the test for a text item here. An unreadable file is noted as
        // nullopt, and changedOnDisk() then passes over the item.
        for (const auto& item : list->templates())
            if (fileOf(*item, package)) item->setDiskText(diskBytesOf(*item, package));
    }
    // While a damaged file is left in place both old baselines stay, so the file and the settings
    // here keep showing as changed.
    if (editingLeftOnDisk_) return;
    const ItemList* editing = editingItems();
    editingOnDisk_ = editing ? readPackageBytes(package, EditingPrefs::fileName) : std::nullopt;
    editingAsSaved_ = editing ? editing->editingList() : Dictionary{};
}

std::vector<std::shared_ptr<Template>> FormatDocument::changedOnDisk() const {
    std::vector<std::shared_ptr<Template>> changed;
    if (!fileURL_) return changed;
    for (const ListPtr& list : rootLevel_) {
        // Search hits come from the other lists and would be reported a second time.
        if (list->type() == SearchResultsType) continue;
        for (const auto& item : list->templates())
            if (item->diskText() && item->changedOnDisk(diskBytesOf(*item, *fileURL_))) changed.push_back(item);
    }
    return changed;
}

bool FormatDocument::readAgain(const std::shared_ptr<Template>& item) {
    return fileURL_ && item->readAgain(diskBytesOf(*item, *fileURL_));
}

// ---- the editing settings Kinlore II writes too

ItemList* FormatDocument::editingItems() const {
    // Null in an extension or a script editor, or while there are no lists; callers take that as
    // having no editing settings.
    return fileType_ == formatType && !isScriptEditor() ? listForType(PropertyListType) : nullptr;
}

bool FormatDocument::editingChangedOnDisk() const {
    if (!fileURL_ || !editingOnDisk_ || !editingItems()) return false;
    const auto onDisk = readPackageBytes(*fileURL_, EditingPrefs::fileName);
    // Bytes are compared, so the same settings written in another layout count as a change too. A
    // file unreadable now or at the last baseline gives false.
    return onDisk && *onDisk != *editingOnDisk_;
}

bool FormatDocument::editingChangedHere() const {
    const ItemList* editing = editingItems();
    return editing && editing->editingList() != editingAsSaved_;
}

namespace {

// "Editing.plist" as a list of settings; nullopt for a file that does not
// read as one, or holds none of the settings (which no writer means as
// every setting removed).
std::optional<Dictionary> settingsIn(const std::optional<std::string>& bytes) {
    auto read = bytes ? PropertyList::read(*bytes) : std::nullopt;
    Dictionary* list = read ? read->dictionary() : nullptr;
    if (!list || !EditingPrefs::holdsSettings(*list)) return std::nullopt;
    // list points into read, which ends with this function, so its contents can be moved out.
    return std::move(*list);
}

}  // namespace

bool FormatDocument::editingOnDiskReads() const {
    return fileURL_ && settingsIn(readPackageBytes(*fileURL_, EditingPrefs::fileName));
}

bool FormatDocument::writeEditingOverDisk(std::string* why) {
    ItemList* editing = editingItems();
    if (!fileURL_ || !editing) return false;
    // writeEditingList() joins folder and file name as plain text, hence the slash.
    if (!editing->writeEditingList(fileURL_->string() + "/", why)) return false;
    // Read back from disk, so that the next comparison starts from the bytes the package reader
    // sees.
    editingOnDisk_ = readPackageBytes(*fileURL_, EditingPrefs::fileName);
    editingAsSaved_ = editing->editingList();
    return true;
}

std::optional<std::pair<std::string, Dictionary>> FormatDocument::editingOnDiskListed() {
    ItemList* editing = editingItems();
    if (!fileURL_ || !editing) return std::nullopt;
    auto bytes = readPackageBytes(*fileURL_, EditingPrefs::fileName);
    const std::optional<Dictionary> now = settingsIn(bytes);
    if (!now) return std::nullopt;
    // Through the items themselves, which are then given back their own
    // contents untouched.
    std::vector<std::pair<std::shared_ptr<Template>, Value>> kept;
    for (const char* name : {"Editing Colors", "Editing Fonts", "Editing Properties"})
        if (auto item = editing->objectNamed(name)) kept.emplace_back(item, item->templateObject());
    // Setting and then listing brings the file's settings into the form the document's own listing
    // has, so the two can be compared. Variable rows numbered 3, 1 come out as 1, 3, and missing
    // "Fonts" are listed as an empty dictionary when the fonts item exists.
    editing->setEditingList(*now);
    Dictionary listed = editing->editingList();
    for (auto& [item, content] : kept) item->setTemplateObject(std::move(content));
    return std::pair(std::move(*bytes), std::move(listed));
}

bool FormatDocument::editingChangedOnBothSides() {
    const ItemList* editing = editingItems();
    const auto theirs = editing ? editingOnDiskListed() : std::nullopt;
    // Needs three listings: as last saved, as here and as in the file. A colour saved as red, now
    // blue here and green in the file, was changed on both sides.
    return theirs && EditingPrefs::bothChangedOneSetting(editingAsSaved_, editing->editingList(), theirs->second);
}

bool FormatDocument::takeEditingOnDisk(bool keepChangesHere) {
    ItemList* editing = editingItems();
    auto theirs = editing ? editingOnDiskListed() : std::nullopt;
    if (!theirs) return false;
    // Has to run before the baselines are replaced, since the merge needs the settings as last
    // saved to tell which ones were changed here.
    editing->setEditingList(keepChangesHere
                                ? EditingPrefs::mergedList(editingAsSaved_, editing->editingList(), theirs->second)
                                : theirs->second);
    editingOnDisk_ = std::move(theirs->first);
    // The file's listing becomes the baseline, not the merged result, so changes kept here still
    // show in editingChangedHere().
    editingAsSaved_ = std::move(theirs->second);
    return true;
}

}  // namespace kl
