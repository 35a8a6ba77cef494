/*
 * Sorts link addresses into what the pane should do with them, and prepares pages so that their
 * record links survive until they are clicked. decide tries the cheapest and most specific answers
 * first: the page itself, then a record, then an address the desktop may open, and asking comes
 * last. The file test reads the disk and walks the multimedia records, so it runs only for file
 * addresses that matched nothing earlier. openOutside applies the same web and mail rule to
 * addresses from elsewhere, with one asker shared by the whole program.
 */
#include "cells/WebPaneLinks.h"

#include <filesystem>
#include <string_view>

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "model/GEDCOMRecord.h"
#include "model/OBJERecord.h"

namespace kl {

namespace {

// The scheme of an address ("" when it has none); letters, digits, "+",
// "-" and "." before the first ":".
std::string_view schemeOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        // The first character must be a letter, so "12:30" has no scheme.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') ||
                                                                                    c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    return address.substr(0, colon);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view withoutFragment(std::string_view address) {
    const std::size_t hash = address.find('#');
    return hash == std::string_view::npos ? address : address.substr(0, hash);
}

}  // namespace

std::string WebPaneLinks::localFilePath(std::string_view address) {
    if (urlScheme(address) != "file") return {};
    std::string_view rest = address.substr(address.find(':') + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return {};
        const std::string host = asciiLower(std::string(rest.substr(0, slash)));
        if (!host.empty() && host != "localhost") return {};
        rest.remove_prefix(slash);
    }
    // Cut before decoding, so an escaped "%23" or "%3F" stays part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.starts_with('/')) return {};
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A "%" without two hex digits after it is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // A NUL would cut the path short of what was checked.
    return path.find('\0') == std::string::npos ? path : std::string();
}

std::string WebPaneLinks::target(std::string_view address) {
    const std::string_view scheme = schemeOf(address);
    std::string rest(scheme.empty() ? address : address.substr(scheme.size() + 1));
    // A "kinlore" address returns here with its "%40" and slashes untouched; schemeRecordLinks
    // writes the bare ID after the scheme.
    if (asciiLower(std::string(scheme)) == "kinlore") return rest;
    for (std::size_t at = rest.find("%40"); at != std::string::npos; at = rest.find("%40", at + 1))
        rest.replace(at, 3, "@");
    // A lone "//" is kept, since dropping it would leave an empty target.
    if (rest.size() >= 3 && rest.starts_with("//")) rest.erase(0, 2);
    return rest;
}

WebPaneLinks::Decision WebPaneLinks::decide(std::string_view address, std::string_view basePath,
                                            const GEDCOMModel* model) {
    // A place inside the page, or the page itself again.
    if (address.starts_with('#')) return {Action::Stay, nullptr};
    std::string_view path = withoutFragment(address);
    if (asciiLower(std::string(schemeOf(path))) == "file") {
        path.remove_prefix(5);
        if (path.starts_with("//")) path.remove_prefix(2);
    }
    if (!basePath.empty() && path == basePath) return {Action::Stay, nullptr};
    const std::string id = target(address);
    // An ID needs at least one character between its two "@".
    const bool recordID = id.size() >= 3 && id.front() == '@' && id.back() == '@';
    // The record is looked up before the scheme is judged, so a web address whose target is an
    // existing ID opens that record. Without a model no record is found, and an ID ends as
    // MissingRecord unless its scheme is web or mail.
    if (id.size() >= 3 && model) {
        std::shared_ptr<GEDCOMRecord> record;
        if (recordID) record = model->recordWithID(id);
        else if (asciiLower(id) == "head") record = model->header();
        if (record) return {Action::OpenRecord, std::move(record)};
    }
    const std::string scheme = urlScheme(address);
    if (opensUnasked(address)) return {Action::Desktop, nullptr};
    if (scheme == "file" && isMediaFile(address, model)) return {Action::Desktop, nullptr};
    // The program's own links, and record IDs, mean nothing to the desktop.
    if (recordID || scheme == "kinlore") return {Action::MissingRecord, nullptr};
    return {Action::Ask, nullptr};
}

namespace {

WebPaneLinks::Asker& installedAsker() {
    // Built on first use, so an asker can be installed even while other static objects are still
    // being set up.
    static WebPaneLinks::Asker asker;
    return asker;
}

}  // namespace

bool WebPaneLinks::opensUnasked(std::string_view address) {
    const std::string scheme = urlScheme(address);
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

void WebPaneLinks::setAsker(Asker asker) { installedAsker() = std::move(asker); }

void WebPaneLinks::openOutside(const std::string& address, std::function<void()> open) {
    if (!open) return;
    if (opensUnasked(address)) return open();
    // With no asker installed the call ends here and `open` is dropped. Otherwise the asker takes
    // it over and may call it after this function has returned.
    if (installedAsker()) installedAsker()(address, std::move(open));
}

std::string WebPaneLinks::askDetails(std::string_view address) {
    return "The link leads to “" + std::string(address) +
           "”, which is not a web page, a mail address or a file of this database. Opening it may start a program.";
}

bool WebPaneLinks::isMediaFile(std::string_view address, const GEDCOMModel* model) {
    if (!model) return false;
    const std::string path = localFilePath(address);
    if (path.empty()) return false;
    std::error_code error;
    // Both sides are made canonical, so links and dot segments don't hide a match:
    // "/db/x/../a.jpg" equals "/db/a.jpg" when x is a plain directory. A missing file or a
    // directory fails the next test.
    const auto wanted = std::filesystem::weakly_canonical(path, error);
    if (error || !std::filesystem::is_regular_file(wanted, error)) return false;
    const auto objects = model->recordsIndex().listForType("OBJE");
    if (!objects) return false;
    for (const auto& record : objects->order()) {
        const auto* object = dynamic_cast<const OBJERecord*>(record.get());
        bool isURL = false;
        const auto file = object ? object->mmFileFullPathOrURL(&isURL) : std::nullopt;
        // Records without a file and those naming a web address are passed over.
        if (!file || isURL) continue;
        const auto own = std::filesystem::weakly_canonical(*file, error);
        // A path that can't be resolved skips only its own record; the next call sets `error`
        // afresh.
        if (!error && own == wanted) return true;
    }
    return false;
}

std::string WebPaneLinks::schemeRecordLinks(std::string page) {
    // Written into a new text in one pass: replaced in place, each link
    // would move the rest of the page, and a report of a large database
    // (a link for each of its hundreds of thousands of records) would hold
    // the window for minutes.
    constexpr std::string_view kLink = "href=", kRecord = "//@", kScheme = "kinlore:";
    std::string linked;
    std::size_t copied = 0;
    // Only a quoted lower-case href whose value starts with "//@" is changed: href="//@I3@"
    // becomes href="kinlore:@I3@".
    for (std::size_t at = page.find(kLink); at != std::string::npos; at = page.find(kLink, at + 1)) {
        const std::size_t quote = at + kLink.size();
        if (quote >= page.size() || (page[quote] != '\'' && page[quote] != '"')) continue;
        if (page.compare(quote + 1, kRecord.size(), kRecord) != 0) continue;
        // Each link adds six characters, eight for the scheme less the two slashes, so an eighth
        // of the page is spare room for many links.
        if (linked.empty()) linked.reserve(page.size() + page.size() / 8);
        // The piece copied runs through the opening quote, so the scheme lands directly behind it.
        linked.append(page, copied, quote + 1 - copied).append(kScheme);
        copied = quote + 3;  // past the quote and the "//"
    }
    // A link found leaves `copied` above zero, so zero means the page can go back unchanged.
    if (copied == 0) return page;
    linked.append(page, copied, std::string::npos);
    return linked;
}

}  // namespace kl
