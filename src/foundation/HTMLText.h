#pragma once
// Recognising the HTML blocks that notes and HTML panes store, and making
// record data safe for the place it lands in a page: element text, a quoted
// attribute, an address in an attribute, a script string or JSON. Pure
// functions; safe on any thread.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kl {

// A stored HTML block: after leading white space it opens with "<div" (any
// case) whose ">" comes before the first line end, and without trailing
// white space it ends with "</div>" (any case). Answers the offset just past
// that ">" (where the content starts), 0 for any other text.
std::size_t isHTMLText(std::string_view text);

// An HTML block is only trimmed of white space and line ends at both ends
// (and `isHTML`, when given, is set). Any other text has "&", "<", ">" and
// the double quote escaped; each line end (CR, LF or CR LF) becomes "\n",
// or "</p>\n<p>" with `newLines`; `enclose` wraps the result in "<p>" and
// "</p>\n".
std::string safeHTMLText(std::string_view text, bool enclose, bool newLines, bool* isHTML = nullptr);

// Text for an element's content or a quoted attribute value (either
// quote): "&", "<", ">" and both quotes escaped. Nothing in it is ever
// taken as markup, whatever it looks like.
std::string escapeHTML(std::string_view text);

// The scheme of an address as a browser reads it: leading blanks and
// control characters skipped, tabs and line ends dropped, lower case. ""
// for an address without one (a relative address).
std::string urlScheme(std::string_view address);

// The address escaped for an href or src attribute when its scheme is one
// of `schemes` (lower case), or it has none and `relative` is set; "" when
// it may not be a link.
std::string htmlURL(std::string_view address, std::initializer_list<std::string_view> schemes,
                    bool relative = false);

// Text inside a JavaScript string literal of either quote. It cannot end
// the literal, the script element or an HTML attribute around it.
std::string scriptString(std::string_view text);

// The text as a JSON string literal, quotes included, safe inside a script
// element.
std::string jsonString(std::string_view text);

// A user's own HTML (a note meant as a page, a stored report) with all that
// could run taken out: script, frame, object, embed, form and head-linking
// elements, event-handler attributes, and addresses other than http,
// https, mailto and relative ones (file: only as an image's source).
// Comments go too. What stays is written back in one canonical form, so
// that a browser reads it exactly as it was checked here.
std::string sanitizeHTML(std::string_view html);

}  // namespace kl
