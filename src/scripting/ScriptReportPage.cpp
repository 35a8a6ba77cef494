/*
 * Prepares a script's HTML report for use outside the database. One step strips record links by
 * scanning the text for anchors, another finds the style sheet on disk, and the last wraps the
 * fragment into a full page. The page builder takes the sheet's path as an argument and touches no
 * files itself, so the path has to be found first.
 */
#include "scripting/ScriptReportPage.h"

#include "app/LibraryFolder.h"
#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "foundation/Logger.h"
#include "model/NOTERecord.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// The search text must be in lower case, as only the text searched is lowered. Callers use the
// position on the original, which relies on lowering keeping every byte in place.
std::size_t findAnyCase(const std::string& text, std::string_view what, std::size_t from) {
    const std::string lower = asciiLower(text);
    return lower.find(what, from);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string removeRecordLinks(std::string html) {
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = findAnyCase(html, "<a href", pos);
        if (at == std::string::npos) break;
        std::size_t i = at + 7;
        // Moves the scan past this anchor first, so that each "continue" below leaves it unchanged
        // and goes on.
        pos = i;
        const std::size_t equals = html.find('=', i);
        const std::size_t close = html.find('>', i);
        // An "=" beyond the tag's ">" belongs to later text, so this href has no value.
        if (equals == std::string::npos || (close != std::string::npos && close < equals)) continue;
        i = equals + 1;
        while (i < html.size() && isBlank(html[i])) ++i;
        const char quote = i < html.size() && (html[i] == '"' || html[i] == '\'') ? html[i] : 0;
        if (quote) ++i;
        if (html.compare(i, 2, "//") == 0)
            i += 2;
        else if (i < html.size() && html[i] == '/')
            continue;
        if (i >= html.size() || html[i] != '@') continue;
        // The ID must end before the tag does, else the anchor is dead.
        std::size_t idEnd = i;
        while (idEnd < html.size() && html[idEnd] != '>' && (quote ? html[idEnd] != quote : !isBlank(html[idEnd])))
            ++idEnd;
        if (idEnd >= html.size() || html[idEnd] == '>') continue;
        const std::size_t tagEnd = html.find('>', idEnd);
        if (tagEnd == std::string::npos) break;
        const std::size_t end = findAnyCase(html, "</a>", tagEnd);
        if (end == std::string::npos) break;
        const std::string inner = html.substr(tagEnd + 1, end - tagEnd - 1);
        // For <a href="@I1@">Ann</a>, at is 0, tagEnd 14 and end 18, so 22 characters give way to
        // "Ann".
        html.replace(at, end + 4 - at, inner);
        // Scanning resumes where the inner text now starts, so an anchor within it is examined
        // too.
        pos = at;
    }
    return html;
}

std::optional<fs::path> reportStyleSheet(const LibraryFolder* library) {
    const fs::path own = LibraryFolder::bundleSupportFolder() / "Formats/report.css";
    std::error_code error;
    if (!library) return fs::is_regular_file(own, error) ? std::optional<fs::path>(own) : std::nullopt;
    const fs::path sheet = library->rootLibraryFile("Formats/report.css");
    // A sheet already in the library is used as it is and never overwritten.
    if (fs::exists(sheet, error)) return sheet;
    Logger::log("Expected css file at '{}' does not exist", sheet.string());
    if (!fs::is_regular_file(own, error)) {
        Logger::log("report.css file at '{}' not found", own.string());
        return std::nullopt;
    }
    // A failure here is not tested, since the copy then fails as well and its result decides.
    fs::create_directories(sheet.parent_path(), error);
    if (fs::copy_file(own, sheet, error)) return sheet;
    Logger::log("Failed to copy report.css from app to '{}'", sheet.string());
    return own;
}

std::string exportReportPage(const std::string& html, const std::optional<fs::path>& styleSheet) {
    // The page may be opened in any browser: nothing in it may run.
    std::string body = sanitizeHTML(html);
    std::string head = "<head>\n  <title>Kinlore II Report</title>\n"
                       "  <meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>\n";
    if (styleSheet) {
        std::string path = styleSheet->string();
        std::string address;
        // Each character is escaped once, so a "%" added here is not escaped again: "/My
        // Files/50%" becomes "/My%20Files/50%25". A bare apostrophe would end the single-quoted
        // href.
        for (char c : path) {
            if (c == '%')
                address += "%25";
            else if (c == ' ')
                address += "%20";
            else if (c == '\'')
                address += "%27";
            else
                address += c;
        }
        path = std::move(address);
        head += "  <link rel='stylesheet' type='text/css' href='file://" + path + "'>";
    }
    head += "\n";
    NOTERecord::TextRange range;
    // The fragment is already sanitized here, so what moves to the head has been through that too.
    // It follows the sheet's link, so any style rules left in it win over equal ones in the sheet.
    if (auto inner = NOTERecord::findHTMLElement("<head>", "</head>", body, &range)) {
        body.erase(range.location, range.length);
        head += *inner + "\n";
    }
    head += "</head>";
    const std::string warning = styleSheet ? "" : "<b><font color='red'>(Attached CSS file not found)</font></b>";
    return "<!DOCTYPE html>\n<html lang='en'>\n" + head + "\n<body>" + warning + "\n" + body + "\n</body>\n</html>";
}

}  // namespace kl
