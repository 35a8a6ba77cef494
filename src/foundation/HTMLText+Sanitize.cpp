// The sanitizer of HTMLText.h: reads a user's HTML as a browser's
// tokenizer does and writes back only what cannot run.
#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/HTMLText.h"
#include "foundation/AsciiText.h"

namespace kl {

namespace {

bool isTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void appendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) code = 0xfffd;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// An attribute value with the character references a page commonly uses
// decoded. Any other "&" stays as it is and is escaped again on the way
// out, so a browser reads the same characters that were checked.
std::string decodeAttribute(std::string_view value) {
    static const std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"}, {"nbsp;", "\xc2\xa0"}};
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        const std::string_view rest = value.substr(i + 1);
        if (!rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            std::size_t at = hex ? 2 : 1;
            unsigned long code = 0;
            const std::size_t digitsStart = at;
            while (at < rest.size() && at - digitsStart < 8 &&
                   (ascii::isDigit(rest[at]) || (hex && ascii::isHexDigit(rest[at])))) {
                const char d = ascii::lower(rest[at]);
                code = code * (hex ? 16 : 10) + static_cast<unsigned long>(ascii::isDigit(d) ? d - '0' : d - 'a' + 10);
                ++at;
            }
            if (at > digitsStart) {
                if (at < rest.size() && rest[at] == ';') ++at;
                appendUtf8(out, code);
                i += at;
                continue;
            }
        }
        bool decoded = false;
        for (const auto& [name, text] : kNamed) {
            if (rest.substr(0, name.size()) == name) {
                out += text;
                i += name.size();
                decoded = true;
                break;
            }
        }
        if (!decoded) out += '&';
    }
    return out;
}

// Elements dropped with everything up to their end tag: their content is
// script, a nested document, or text a browser would not parse as markup.
constexpr std::string_view kDroppedWithContent[] = {"script",  "iframe",   "noscript", "noembed", "noframes",
                                                    "xmp",     "template", "object",   "applet",  "svg",
                                                    "math",    "title",    "textarea", "frameset"};
// Elements dropped alone: they load, submit or redirect. (A meta element
// stays without its http-equiv; a link element keeps only a safe address.)
constexpr std::string_view kDroppedTags[] = {"base",  "form",   "frame",  "embed",
                                             "param", "button", "portal", "plaintext"};
// Attributes that hold an address.
constexpr std::string_view kAddressAttributes[] = {"href",      "src",      "action",  "formaction",
                                                   "background", "poster",  "cite",    "longdesc",
                                                   "lowsrc",    "dynsrc",   "data",    "codebase",
                                                   "xlink:href", "manifest", "usemap", "icon"};
// Attributes that load or run whatever they hold, or many addresses at once.
constexpr std::string_view kDroppedAttributes[] = {"srcdoc", "srcset", "ping", "imagesrcset", "http-equiv"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::string_view (&list)[N]) {
    for (std::string_view item : list)
        if (item == name) return true;
    return false;
}

bool isPlainName(std::string_view name) {
    if (name.empty() || !ascii::isLetter(name[0])) return false;
    for (char c : name)
        if (!ascii::isLetter(c) && !ascii::isDigit(c) && c != '-' && c != '_' && c != ':' && c != '.') return false;
    return true;
}

struct Attribute {
    std::string name;
    std::string value;
    bool hasValue = false;
};

struct Tag {
    std::string name;
    std::vector<Attribute> attributes;
    bool complete = false;  // its ">" was found
    std::size_t end = 0;    // just past the ">"
};

// Reads a tag the way a browser's tokenizer does, from just after "<" or
// "</": a quoted value may hold ">".
Tag readTag(std::string_view html, std::size_t at) {
    Tag tag;
    const std::size_t n = html.size();
    while (at < n && !isTagSpace(html[at]) && html[at] != '/' && html[at] != '>') tag.name += ascii::lower(html[at++]);
    while (at < n) {
        while (at < n && (isTagSpace(html[at]) || html[at] == '/')) ++at;
        if (at >= n) break;
        if (html[at] == '>') {
            tag.complete = true;
            tag.end = at + 1;
            return tag;
        }
        Attribute attribute;
        // A name may begin with "=": it is then part of the name.
        attribute.name += ascii::lower(html[at++]);
        while (at < n && !isTagSpace(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=')
            attribute.name += ascii::lower(html[at++]);
        std::size_t look = at;
        while (look < n && isTagSpace(html[look])) ++look;
        if (look < n && html[look] == '=') {
            at = look + 1;
            while (at < n && isTagSpace(html[at])) ++at;
            attribute.hasValue = true;
            if (at < n && (html[at] == '"' || html[at] == '\'')) {
                const char quote = html[at++];
                const std::size_t close = html.find(quote, at);
                if (close == std::string_view::npos) {
                    at = n;
                    break;
                }
                attribute.value = decodeAttribute(html.substr(at, close - at));
                at = close + 1;
            } else {
                const std::size_t start = at;
                while (at < n && !isTagSpace(html[at]) && html[at] != '>') ++at;
                attribute.value = decodeAttribute(html.substr(start, at - start));
            }
        }
        tag.attributes.push_back(std::move(attribute));
    }
    tag.end = n;
    return tag;
}

bool allowedAddress(const std::string& tagName, const Attribute& attribute) {
    const std::string scheme = urlScheme(attribute.value);
    if (scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto") return true;
    // The program's own record links ("kinlore:@I1@", as its editing
    // commands write them) only ever open a record of the document.
    if (scheme == "kinlore") return true;
    // Local images are the database's pictures and local style sheets the
    // library's; nothing can run from either.
    return scheme == "file" && ((attribute.name == "src" && tagName == "img") ||
                                (attribute.name == "href" && tagName == "link"));
}

void writeTag(std::string& out, const Tag& tag) {
    out += '<';
    out += tag.name;
    for (const Attribute& attribute : tag.attributes) {
        if (!isPlainName(attribute.name) || attribute.name.compare(0, 2, "on") == 0 ||
            isOneOf(attribute.name, kDroppedAttributes))
            continue;
        if (isOneOf(attribute.name, kAddressAttributes) && !allowedAddress(tag.name, attribute)) continue;
        out += ' ';
        out += attribute.name;
        if (attribute.hasValue) {
            out += "=\"";
            out += escapeHTML(attribute.value);
            out += '"';
        }
    }
    out += '>';
}

// Where the end tag "</name" of a raw element starts, or the text's end.
std::size_t findEndTag(std::string_view html, const std::string& lower, std::size_t from, const std::string& name) {
    const std::size_t at = lower.find("</" + name, from);
    return at == std::string::npos ? html.size() : at;
}

// Past the end tag that starts at `at`.
std::size_t skipEndTag(std::string_view html, std::size_t at) {
    if (at >= html.size()) return at;
    return readTag(html, at + 2).end;
}

}  // namespace

std::string sanitizeHTML(std::string_view html) {
    const std::string lower = asciiLower(html);
    std::string out;
    out.reserve(html.size());
    std::size_t i = 0;
    const std::size_t n = html.size();
    while (i < n) {
        const char c = html[i];
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        if (lower.compare(i, 4, "<!--") == 0) {
            // Ends at the first place a browser could end it ("<!-->" and
            // "<!--->" at once), and is written back with nothing inside
            // that could end it elsewhere.
            const std::size_t close = std::min(lower.find("-->", i + 2), n);
            // "--!>" is looked for only before the "-->": a text of many
            // comments is read once, not once per comment.
            const std::string_view before(lower.data() + i + 2, std::min(close + 3, n) - (i + 2));
            const std::size_t bang = before.find("--!>");
            const std::size_t end = bang == std::string_view::npos ? close : std::min(close, i + 2 + bang);
            std::string inside(end > i + 4 ? html.substr(i + 4, end - i - 4) : std::string_view());
            for (char& s : inside)
                if (s == '-' || s == '<' || s == '>' || s == '!') s = ' ';
            out += "<!--" + inside + "-->";
            i = end >= n ? n : end + (lower.compare(end, 3, "-->") == 0 ? 3 : 4);
            continue;
        }
        if (i + 1 < n && (html[i + 1] == '!' || html[i + 1] == '?')) {
            const std::size_t end = html.find('>', i);
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == '/';
        const std::size_t nameAt = i + (closing ? 2 : 1);
        if (nameAt >= n || !ascii::isLetter(html[nameAt])) {
            if (closing) {
                // "</>" and "</ x>" are nothing to a browser.
                const std::size_t end = html.find('>', i);
                i = end == std::string_view::npos ? n : end + 1;
            } else {
                out += "&lt;";
                ++i;
            }
            continue;
        }
        Tag tag = readTag(html, nameAt);
        // A tag cut off by the end of the text is dropped by a browser too.
        if (!tag.complete) break;
        i = tag.end;
        if (isOneOf(tag.name, kDroppedWithContent)) {
            if (!closing) i = skipEndTag(html, findEndTag(html, lower, i, tag.name));
            continue;
        }
        if (tag.name == "plaintext") break;
        if (!isPlainName(tag.name) || isOneOf(tag.name, kDroppedTags)) continue;
        if (closing) {
            out += "</" + tag.name + ">";
            continue;
        }
        writeTag(out, tag);
        if (tag.name == "style") {
            // Style text is not markup to a browser: copied up to its end
            // tag, with "<" in the style sheet's own escape so that nothing
            // reading the page as markup can take it for a tag.
            const std::size_t end = findEndTag(html, lower, i, "style");
            for (char s : html.substr(i, end - i)) {
                if (s == '<')
                    out += "\\3c ";
                else
                    out += s;
            }
            out += "</style>";
            i = skipEndTag(html, end);
        }
    }
    return out;
}

}  // namespace kl
