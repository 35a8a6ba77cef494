/*
 * Turns untrusted text into a form that fits one place in a page, and tells stored HTML blocks
 * from plain text. Element text and attributes share one escaper, script strings and JSON another,
 * differing only in how they treat the apostrophe. Addresses are judged by their scheme first and
 * escaped afterwards. A recognised HTML block passes through safeHTMLText with its markup
 * unescaped, so that function does not sanitize.
 */
#include "foundation/HTMLText.h"


#include "foundation/AsciiText.h"

namespace kl {

namespace {

constexpr std::string_view kWhite = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kWhite);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhite) - first + 1);
}

// The apostrophe is left alone here; escapeHTML handles it before calling, because its result may
// also sit in a single-quoted attribute.
void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
    }
}

void appendHex4(std::string& out, unsigned value) {
    static const char* hex = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(value >> shift) & 15];
}

// Escapes shared by script strings and JSON: nothing that could end the
// literal, the script element (a "<" or ">" of "</script>", "<!--") or an
// attribute around it survives as itself; U+2028 and U+2029 end a line
// in older script engines.
std::string scriptEscaped(std::string_view text, bool singleQuote) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Inside this switch "continue" moves on to the next byte, while "break" falls through to
        // the control character and line separator checks below.
        switch (c) {
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\'':
            if (singleQuote) {
                out += "\\'";
                continue;
            }
            appendHex4(out, c);
            continue;
        case '<':
        case '>':
        case '&': appendHex4(out, c); continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            appendHex4(out, c);
        } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            // U+2028 is e2 80 a8 in UTF-8: 0x2000 + 0xa8 - 0x80 = 0x2028. The other two bytes are
            // skipped below; other multi-byte sequences are copied unchanged.
            appendHex4(out, 0x2000 + static_cast<unsigned char>(text[i + 2]) - 0x80);
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::size_t isHTMLText(std::string_view text) {
    const auto start = text.find_first_not_of(kWhite);
    if (start == std::string_view::npos) return 0;
    const std::string_view body = trimmed(text);
    // The length test also keeps the size() - 6 below from wrapping around.
    if (body.size() < 6 || !ascii::equalsNoCase(body.substr(0, 4), "<div")) return 0;
    if (!ascii::equalsNoCase(body.substr(body.size() - 6), "</div>")) return 0;
    // Searched in the untrimmed text, so the answer is an offset into what the caller passed: two
    // blanks before "<div>" put the ">" at 6 and the answer is 7.
    const auto close = text.find_first_of(">\r\n", start + 4);
    if (close == std::string_view::npos || text[close] != '>') return 0;
    return close + 1;
}

std::string safeHTMLText(std::string_view text, bool enclose, bool newLines, bool* isHTML) {
    if (isHTML) *isHTML = false;
    if (isHTMLText(text) > 0) {
        if (isHTML) *isHTML = true;
        return std::string(trimmed(text));
    }
    // With both options set, "a", CR LF, "b" becomes "<p>a</p>", a line end, "<p>b</p>" and a
    // final line end.
    std::string out = enclose ? "<p>" : "";
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one line end, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += newLines ? "</p>\n<p>" : "\n";
        } else {
            appendEscaped(out, c);
        }
    }
    if (enclose) out += "</p>\n";
    return out;
}

std::string escapeHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\'')
            out += "&#39;";
        else
            appendEscaped(out, c);
    }
    return out;
}

// Blanks and control characters are skipped only at the start, tabs and line ends anywhere, so
// "Java", a tab and "Script:x" gives "javascript". The scan stops at the first character that
// cannot belong to a scheme: "a/b:c" has none, because the slash comes before the colon.
std::string urlScheme(std::string_view address) {
    std::size_t start = 0;
    while (start < address.size() && static_cast<unsigned char>(address[start]) <= 0x20) ++start;
    std::string scheme;
    for (std::size_t i = start; i < address.size(); ++i) {
        const char c = address[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':') return scheme.empty() ? std::string() : scheme;
        const bool fits = scheme.empty() ? ascii::isLetter(c)
                                         : ascii::isLetter(c) || ascii::isDigit(c) || c == '+' || c == '-' || c == '.';
        if (!fits) return {};
        scheme += ascii::lower(c);
    }
    return {};
}

std::string htmlURL(std::string_view address, std::initializer_list<std::string_view> schemes, bool relative) {
    const std::string scheme = urlScheme(address);
    // An address without a scheme depends on `relative` alone; the loop below can only allow one
    // that has a scheme.
    bool allowed = scheme.empty() ? relative : false;
    for (std::string_view name : schemes)
        if (!scheme.empty() && scheme == name) allowed = true;
    // An empty address is the page itself: never a link worth writing.
    if (!allowed || address.find_first_not_of(kWhite) == std::string_view::npos) return {};
    return escapeHTML(address);
}

std::string scriptString(std::string_view text) { return scriptEscaped(text, true); }

std::string jsonString(std::string_view text) { return "\"" + scriptEscaped(text, false) + "\""; }

}  // namespace kl
