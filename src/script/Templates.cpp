// Format loading and the template stacks.
#include "script/Templates.h"

#include <algorithm>
#include <system_error>

#include "foundation/Exception.h"
#include "foundation/InsidePath.h"
#include "foundation/Logger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Numbers.h"
#include "foundation/PropertyList.h"
#include "foundation/RegularFile.h"
#include "foundation/ResourceFolder.h"
#include "foundation/TildePath.h"
#include "model/TextEncoding.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr const char* editingList = "Editing.plist";
constexpr const char* versionList = "formatVersion.plist";

// The length is tested first because the subtraction is unsigned and would wrap for a text shorter
// than the tail.
bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Turns text that is not UTF-8 into a failed read with its own reason. When the text is already
// absent, the reason set by the reader is left alone.
bool checkUTF8(std::optional<std::string>& text, std::string& reason) {
    if (text && !isValidUTF8(*text)) {
        reason = "the text is not UTF-8";
        text.reset();
    }
    return text.has_value();
}

// A file of the format: a regular file inside its folder (a link may lead
// only to another of its files) of at most the template limit.
std::optional<std::string> readText(const fs::path& folder, const std::string& name, std::string& reason) {
    auto text = regular_file::readInside(folder, name, Templates::maxTemplateBytes, &reason);
    checkUTF8(text, reason);
    return text;
}

// A list of the format, by the path InsidePath gives; raises with the
// reason when the name leads out of the format.
fs::path insideFormat(const fs::path& folder, const std::string& name) {
    std::string why;
    auto path = InsidePath::resolve(folder, name, &why);
    if (!path) raise(exception_names::FileReadError, "Error reading '" + name + "': " + why);
    return *path;
}

// A language list of the format ("German.plist"), only where its name leads
// to a place inside the format: a list linked to a file elsewhere is not
// taken for the format's strings. An empty path (no list) otherwise.
fs::path languageList(const fs::path& folder, const std::string& language) {
    // A slash would make the name a path into another folder, so such a name counts as having no
    // list.
    if (language.empty() || language.find('/') != std::string::npos) return {};
    auto path = InsidePath::resolve(folder, language + ".plist");
    return path ? *path : fs::path();
}

// The top-level names of the folder, sorted so that a load does not depend
// on the file system's order; nullopt when the folder cannot be listed.
std::optional<std::vector<std::string>> listFolder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : it) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Gives 0 when the list, the key or a readable number is missing, so a format without a version
// still loads. The version may be stored as text or as a number: "2.5" reads as 2.5.
double Templates::readFormatVersion(const fs::path& path) {
    const auto list = PropertyList::readDictionaryFile(path);
    if (!list) return 0;
    const Value* version = list->get("KLFormatVersionID");
    if (!version) return 0;
    if (version->isString()) return parseDouble(version->toString()).value_or(0);
    return version->toReal();
}

Templates::Templates(TemplatesDelegate* library, UserDefaults* defaults) : library_(library), defaults_(defaults) {}

// A null defaults_ means the standard user defaults.
UserDefaults& Templates::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

void Templates::setTemplatesByName(Dictionary templates) {
    templatesByName_ = std::move(templates);
    // The compiled forms belong to the old sources; kept, they would be served for new templates
    // of the same name.
    compiledTemplatesByName_.clear();
}

// Replaces the loaded format in three stages: save the current one, read the new one into locals,
// then take it over and tell the library and the observers. Steps that raise belong before the
// takeover.
void Templates::readFormatAtPath(const std::string& path) {
    if (library_) library_->saveCurrentFormat();
    // Trailing slashes are cut off below because a single one is added again for templateFolder_,
    // and because stem() of a path ending in a slash is empty, which would leave the version
    // notice without a name. The root "/" itself is kept.
    std::string folderText = expandTilde(path);
    while (folderText.size() > 1 && folderText.back() == '/') folderText.pop_back();
    const fs::path folder(folderText);
    const auto names = listFolder(folder);
    if (!names || names->empty()) raise(exception_names::FileReadError, "The format file is missing or empty.");
    if (std::find(names->begin(), names->end(), editingList) == names->end())
        raise(exception_names::FileReadError, "The format file is missing required Editing properties element.");

    // Everything that can fail is read before the loaded format is
    // touched, so a format that fails to open leaves the previous one
    // whole instead of its folder paired with another format's templates.
    FormatFiles files = readTemplateFiles(folder, *names);
    const fs::path editing = insideFormat(folder, editingList);
    const fs::path indiEvents = insideFormat(folder, "INDIEvents.plist");
    const fs::path famEvents = insideFormat(folder, "FAMEvents.plist");
    if (library_) library_->createEditingPreferences(editing);
    // The takeover starts here. Sources and compiled forms change together, since getTemplate
    // looks at the compiled ones first.
    templatesByName_ = std::move(files.templates);
    compiledTemplatesByName_.clear();
    languages_ = std::move(files.languages);
    formatVersion_ = files.version;
    // The folder is passed along because templateFolder_ still names the previous format at this
    // point.
    loadLanguage(folder);
    if (library_) {
        library_->createIndiFamEvents(indiEvents, "INDI");
        library_->createIndiFamEvents(famEvents, "FAM");
    }
    // Must follow the takeover of files.templates, which would wipe out the resource templates if
    // they were set earlier. They replace templates of the same name from the format.
    readResourceTemplates();

    // templateFilePath appends a file name directly, so the slash has to be part of the folder
    // text.
    templateFolder_ = folderText + "/";
    defaults().setObject(Value(abbreviateWithTilde(folderText)), "Path to current editing format");
    if (library_) library_->checkCurrentFormat();
    // Posted after the members are set, so that an observer reading them back finds the new
    // format.
    NotificationCenter::defaultCenter().post("Editing Font Changed Notification", this);

    // A newer format is loaded all the same; the user is just told.
    if (formatVersion_ > applicationFormatVersion && library_)
        library_->infoAlert("The interface format '" + folder.stem().string() +
                                "' was created by a newer version of Kinlore II meaning some features may not work.",
                            "Updating to the latest version of Kinlore II will solve this problem.");
}

// Sorts the folder's files by name into a fresh FormatFiles and leaves the members alone, so an
// error raised here costs the loaded format nothing.
Templates::FormatFiles Templates::readTemplateFiles(const fs::path& folder, const std::vector<std::string>& names) {
    FormatFiles files;
    for (const std::string& name : names) {
        if (endsWith(name, ".txt")) {
            std::string reason;
            auto text = readText(folder, name, reason);
            // One unreadable template refuses the whole format, as the exception ends the load.
            if (!text) raise(exception_names::FileReadError, "Error reading template '" + name + "': " + reason);
            files.templates.set(name, Value(std::move(*text)));
        } else if (name == versionList) {
            // The lists with a fixed name are tested before the general ".plist" case, which would
            // take them for languages.
            files.version = readFormatVersion(insideFormat(folder, name));
        } else if (name == editingList || name == "INDIEvents.plist" || name == "FAMEvents.plist") {
            continue;
        } else if (endsWith(name, ".plist")) {
            // Cuts the six characters of ".plist": "German.plist" gives the language "German".
            files.languages.push_back(name.substr(0, name.size() - 6));
        }
    }
    return files;
}

// Tries the preferred language first and falls back on English when its list has no usable path or
// the library refuses it. Without a library no strings are loaded and language_ just keeps the
// preference.
void Templates::loadLanguage(const fs::path& folder) {
    language_ = defaults().stringForKey("Preferred format language").value_or("English");
    if (!library_) return;
    if (const fs::path strings = languageList(folder, language_);
        !strings.empty() && library_->createEditingStrings(strings))
        return;
    library_->createEditingStrings(languageList(folder, "English"));
    language_ = "English";
}

void Templates::readResourceTemplates() {
    for (const char* name : {reportTemplate, reportBodyTemplate}) {
        const auto path = ResourceFolder::pathForResource(name, "");
        // This reason stands when the resource has no path; a failed read or the UTF-8 check puts
        // its own in its place.
        std::string reason = "not found";
        std::optional<std::string> text;
        if (path) {
            text = regular_file::read(*path, maxTemplateBytes, &reason);
            checkUTF8(text, reason);
        }
        if (!text) {
            // Unlike a bad file of the format, a missing resource template is logged and skipped,
            // so the format stays usable.
            Logger::log("Error reading required template '{}' : {}", std::string(name), reason);
            continue;
        }
        templatesByName_.set(name, Value(std::move(*text)));
    }
}

// Looks in templateFolder_, so a format must have been loaded before. The notification goes out
// after language_ is set, whether or not the wanted list was loaded.
void Templates::changeLanguage(const std::string& language) {
    const fs::path strings = languageList(fs::path(templateFolder_), language);
    const bool loaded = library_ && !strings.empty() && library_->createEditingStrings(strings);
    language_ = loaded ? language : "English";
    NotificationCenter::defaultCenter().post("Editing Font Changed Notification", this);
}

fs::path Templates::templateFilePath(const std::string& name) const { return fs::path(templateFolder_ + name); }

// Replaces whatever stands at toPath. The old contents go first, so a copy that fails leaves no
// format there, neither the old one nor half of the new one.
void Templates::installFormat(const fs::path& source, const fs::path& toPath, std::optional<fs::perms> perms) {
    std::error_code error;
    fs::remove_all(toPath, error);
    std::string why;
    if (!InsidePath::copyContents(source, toPath, &why)) {
        fs::remove_all(toPath, error);
        raise(exception_names::FileReadError, "Could not install format in Application Support folder. " + why);
    }
    // The error code keeps a failed change of permissions from throwing; the copied format stays
    // installed.
    if (perms) fs::permissions(toPath, *perms, fs::perm_options::replace, error);
}

// ---- Stacks -------------------------------------------------------------

void Templates::startStack() {
    templateStack_.clear();
    tagStack_.clear();
}

// withContents must be what getTemplate was given for this template, or the tag stack falls out of
// step with the template stack. Empty stacks are left as they are.
void Templates::removeLastTemplate(bool withContents) {
    if (!templateStack_.empty()) templateStack_.pop_back();
    if (withContents && !tagStack_.empty()) tagStack_.pop_back();
}

std::optional<std::string> Templates::currentTemplate() const {
    if (templateStack_.empty()) return std::nullopt;
    return templateStack_.back();
}

// Joins the tags from the outermost inwards: "INDI", "BIRT" and "DATE" give "INDI BIRT DATE".
std::string Templates::currentTagPath() const {
    std::string path;
    for (const std::string& tag : tagStack_) {
        if (!path.empty()) path += ' ';
        path += tag;
    }
    return path;
}

// The top of the stack is the current tag, so its parent lies one below: with "INDI" and "BIRT"
// stacked the answer is "INDI". The size test also keeps the unsigned index from wrapping.
std::string Templates::parentTag() const {
    return tagStack_.size() < 2 ? std::string() : tagStack_[tagStack_.size() - 2];
}

}  // namespace kl
