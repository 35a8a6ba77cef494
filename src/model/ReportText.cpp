/*
 * Builds the strings that report descriptions are assembled from, leaving each caller to escape
 * record data before it goes into a link or a pattern.
 */
#include "model/ReportText.h"

#include "foundation/FormatText.h"
#include "foundation/HTMLText.h"
#include "model/ReportOptions.h"

namespace kl::report {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    return formatText(pattern, arguments, Unfilled::drop);
}

std::string fill(std::string_view pattern, const std::vector<std::string>& arguments) {
    return formatText(pattern, arguments, Unfilled::drop);
}

std::string link(std::string_view recordID, std::string_view inner) {
    return "<a href='//" + escapeHTML(recordID) + "'>" + std::string(inner) + "</a>";
}

// One matching bit is enough: ReportLinks alone turns "A & B" into escaped text, while ReportList
// alone leaves it unchanged.
std::string text(std::string_view value, std::uint32_t options) {
    if (!(options & kReportEscapesText)) return std::string(value);
    return escapeHTML(value);
}

std::string place(std::string placeText, std::uint32_t options) { return text(placeText, options); }

std::string joinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is tested first, so two names get " and " with no comma.
        if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
        joined += names[i];
    }
    return joined;
}

}  // namespace kl::report
