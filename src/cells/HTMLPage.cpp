#include "cells/HTMLPage.h"

#include <fstream>
#include <map>
#include <system_error>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "cells/WebPaneLinks.h"
#include "document/GEDCOMModel.h"
#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "foundation/Logger.h"
#include "foundation/RegularFile.h"
#include "foundation/UserDefaults.h"
#include "model/NOTERecord.h"
#include "model/OBJERecord.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

std::function<void(HTMLPage::Setting&)>& mapInfoSource() {
    static std::function<void(HTMLPage::Setting&)> source;
    return source;
}

std::string replaceAll(std::string text, std::string_view mark, const std::string& by) {
    if (mark.empty()) return text;
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

bool readableFile(const fs::path& path) { return regular_file::isReadable(path); }

bool copyFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return !error;
}

// The chosen style sheet: its path (none when there is no sheet) and
// whether it is the library's (reused once copied) or a record's.
struct StyleSheet {
    std::optional<fs::path> path;
    bool library = true;
};

StyleSheet reportSheet(const HTMLPage::Setting& setting) {
    std::error_code error;
    if (fs::exists(setting.libraryCSS, error)) return {setting.libraryCSS, true};
    Logger::log("Expected css file at '{}' does not exist", setting.libraryCSS.string());
    if (fs::exists(setting.programCSS, error)) {
        if (copyFile(setting.programCSS, setting.libraryCSS)) return {setting.libraryCSS, true};
        Logger::log("Failed to copy report.css from app to '{}'", setting.libraryCSS.string());
        return {setting.programCSS, true};
    }
    Logger::log("report.css file at '{}' not found", setting.programCSS.string());
    return {std::nullopt, true};
}

StyleSheet chooseSheet(const std::string& html, const HTMLPage::Request& request, const HTMLPage::Setting& setting) {
    if (request.isReport) return reportSheet(setting);
    const auto id = NOTERecord::findHTMLComment("<!--CSS", html, nullptr);
    if (!id) return {setting.libraryCSS, true};
    const auto record = request.model ? request.model->recordWithID(*id) : nullptr;
    const auto* object = dynamic_cast<const OBJERecord*>(record.get());
    if (!object) return {std::nullopt, false};
    bool isURL = false;
    const auto file = object->mmFileFullPathOrURL(&isURL);
    if (!file || isURL) return {std::nullopt, false};
    return {fs::path(*file), false};
}

// Where a shown page links the sheet: a copy in the working folder, the
// sheet itself when it cannot be copied.
fs::path placeSheet(const StyleSheet& sheet, const HTMLPage::Setting& setting) {
    const fs::path& path = *sheet.path;
    if (!readableFile(path) || !setting.workingFolder) return path;
    const fs::path copy = fs::path(*setting.workingFolder) / path.filename();
    std::error_code error;
    if (sheet.library && fs::exists(copy, error)) return copy;
    return copyFile(path, copy) ? copy : path;
}

// Blanks as "%20" (the record pane reads the sheet back by this form); a
// quote would end the attribute.
std::string fileAddress(const fs::path& path) {
    return "file://" + replaceAll(replaceAll(replaceAll(path.string(), "%", "%25"), " ", "%20"), "'", "%27");
}

// An exported page goes where the user puts it, away from this machine's
// library: it carries its sheet in its own head instead of an address of
// a file here. A "</" in the sheet would end the element, so its slash is
// escaped the way style sheets escape (the same character to CSS).
constexpr std::size_t kMaxExportedSheet = 4u << 20;

std::optional<std::string> sheetElement(const fs::path& path) {
    std::string why;
    auto css = regular_file::read(path, kMaxExportedSheet, &why);
    if (!css) {
        Logger::log("The report's style sheet is left out of the exported page: {}", why);
        return std::nullopt;
    }
    return "  <style>\n" + replaceAll(std::move(*css), "</", "<\\/") + "\n  </style>";
}

std::string assemble(std::string body, const std::string& link, bool warn) {
    std::string head = "<head>\n  <title>Kinlore II Report</title>\n"
                       "  <meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>\n" +
                       link + "\n";
    NOTERecord::TextRange element;
    if (auto inner = NOTERecord::findHTMLElement("<head>", "</head>", body, &element)) {
        body.erase(element.location, element.length);
        head += *inner + "\n";
    }
    head += "</head>";
    return "<!DOCTYPE html>\n<html lang='en'>\n" + head + "\n<body>" + (warn ? HTMLPage::kCSSWarning : "") + "\n" +
           body + "\n</body>\n</html>";
}

// The copies already in a working folder, by the file they copy and its
// size and time: a page shown again uses them instead of copying anew.
std::map<std::string, fs::path>& madeCopies() {
    static std::map<std::string, fs::path> copies;
    return copies;
}

std::optional<fs::path> copyOnce(const fs::path& file, const HTMLPage::Setting& setting) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    const auto time = fs::last_write_time(file, error).time_since_epoch().count();
    if (error) return std::nullopt;
    const std::string key =
        *setting.workingFolder + "\n" + file.string() + "\n" + std::to_string(size) + "\n" + std::to_string(time);
    if (auto it = madeCopies().find(key); it != madeCopies().end()) {
        if (fs::is_regular_file(fs::symlink_status(it->second, error))) return it->second;
        madeCopies().erase(it);
    }
    const std::int64_t index = setting.nextIndex ? setting.nextIndex() : 0;
    const fs::path copy = fs::path(*setting.workingFolder + "i" + std::to_string(index) + "-" + file.filename().string());
    if (!copyFile(file, copy)) return std::nullopt;
    madeCopies()[key] = copy;
    return copy;
}

// The page's images that are the database's own multimedia files are
// copied into the working folder, the only folder a web pane may read;
// no other file is read or copied.
std::string copyImages(std::string page, const HTMLPage::Request& request, const HTMLPage::Setting& setting) {
    if (!setting.workingFolder) return page;
    std::size_t from = 0;
    while (true) {
        const std::size_t mark = asciiLower(page).find("<img src=", from);
        if (mark == std::string::npos) return page;
        const std::size_t quoteAt = mark + 9;
        if (quoteAt >= page.size()) return page;
        const char quote = page[quoteAt];
        const std::size_t end = page.find(quote, quoteAt + 1);
        if (end == std::string::npos) return page;
        const std::string source = page.substr(quoteAt + 1, end - quoteAt - 1);
        from = end;
        if (source.size() < 8 || source.compare(0, 7, "file://") != 0) continue;
        // A note is anybody's text: an image address in it may name any
        // file of the user's.
        if (!WebPaneLinks::isMediaFile(source, request.model)) {
            Logger::log("A page shows no image of '{}': it is none of the database's multimedia files", source);
            continue;
        }
        std::error_code error;
        const fs::path file = fs::canonical(WebPaneLinks::localFilePath(source), error);
        if (error || !regular_file::isReadable(file)) continue;
        const auto copy = copyOnce(file, setting);
        if (!copy) continue;
        const std::string address = "file://" + copy->string();
        page.replace(quoteAt + 1, source.size(), address);
        from = quoteAt + 1 + address.size();
    }
}

std::optional<fs::path> writePage(const std::string& page, const HTMLPage::Setting& setting, std::string* error) {
    if (!setting.workingFolder) return std::nullopt;
    const auto index = setting.nextIndex ? setting.nextIndex() : 0;
    const fs::path file = *setting.workingFolder + "web-" + std::to_string(index) + ".html";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(page.data(), std::streamsize(page.size()));
    out.close();
    if (out) return file;
    if (error) *error = "The file “" + file.filename().string() + "” couldn’t be saved in the folder “" +
                        fs::path(*setting.workingFolder).parent_path().string() + "”.";
    return std::nullopt;
}

}  // namespace

void HTMLPage::setMapInfoSource(std::function<void(Setting&)> source) { mapInfoSource() = std::move(source); }

HTMLPage::Setting HTMLPage::Setting::current() {
    Setting setting;
    if (auto* library = AppController::sharedLibrary())
        setting.libraryCSS = library->rootLibraryFile("Formats/report.css");
    setting.programCSS = LibraryFolder::bundleSupportFolder() / "Formats/report.css";
    if (!AppController::workingDirectory()) AppController::createWorkingDirectory();
    setting.workingFolder = AppController::workingDirectory();
    setting.nextIndex = [] { return AppController::dragIndex(); };
    setting.remakeWorkingFolder = [] {
        AppController::createWorkingDirectory();
        return AppController::workingDirectory();
    };
    setting.mappingAPI = int(UserDefaults::standard().integerForKey("Select Mapping API"));
    if (mapInfoSource()) mapInfoSource()(setting);
    return setting;
}

std::optional<std::string> HTMLPage::prepare(const std::string& html, const Request& request, std::string* error,
                                             const Setting& setting) {
    StyleSheet sheet = chooseSheet(html, request, setting);
    std::string link;
    if (sheet.path && request.forExport) {
        if (auto element = sheetElement(*sheet.path)) link = std::move(*element);
        else sheet.path.reset();
    } else if (sheet.path) {
        link = "  <link rel='stylesheet' type='text/css' href='" + fileAddress(placeSheet(sheet, setting)) +
               "'>";
    }
    // Stored pages come from files: what could run is taken out of every
    // one, and the program's own reports hold no script to lose.
    std::string page = assemble(sanitizeHTML(html), link, !sheet.path);
    if (request.addMap) {
        // Filled in after the check: the values go in as text only.
        page = setting.mappingAPI != 0 ? replaceAll(page, "$OPENLAYERS$", escapeHTML(setting.openLayers))
                                       : replaceAll(page, "YOUR_API_KEY", escapeHTML(setting.mapKey));
    }
    if (!request.url) return page;
    if (!request.forExport) page = copyImages(std::move(page), request, setting);
    if (auto file = writePage(page, setting, nullptr)) return file->string();
    // The folder may have been removed under us (a cleaner of the cache).
    Setting again = setting;
    if (setting.remakeWorkingFolder) again.workingFolder = setting.remakeWorkingFolder();
    if (auto file = writePage(page, again, error)) return file->string();
    if (error && error->empty()) *error = "The working folder could not be made.";
    return std::nullopt;
}

}  // namespace kl
