// A record's item in the GEDCOM validation report.
#include "foundation/HTMLText.h"
#include "model/GEDCOMRecord.h"
#include "model/ValidationReport.h"

namespace kl {

// The kl:: qualifier is needed: without it the name would find this member again and recurse
// without end.
std::string ValidationReport::escapeHTML(std::string_view text) { return kl::escapeHTML(text); }

void ValidationReport::addLink(std::string& html, const GEDCOMRecord& record) {
    html.append("<a href='//").append(escapeHTML(record.grecordID())).append("'>");
    html.append(escapeHTML(record.viewName())).append("</a>");
}

// The kind is an element name and goes in unescaped, so pass a fixed word such as ul; only the
// items are escaped.
void ValidationReport::addList(std::string& html, std::string_view kind, const std::vector<std::string>& items) {
    html.append("<").append(kind).append(">");
    for (const auto& item : items) html.append("<li>").append(escapeHTML(item)).append("</li>");
    html.append("</").append(kind).append(">");
}

// Adds at most one list item to the report and counts the record as bad once, however many
// problems it has. A record without problems adds nothing.
void GEDCOMRecord::checkGEDCOMOfRecord(std::string& html, const Dictionary& grammar, int flags,
                                       ValidationReport& report) {
    // Damage is tested first, because the grammar check walks the record's lines and needs their
    // structure to be sound.
    if (corrupt() != 0) {
        report.incrementBadRecords();
        html += "<li>";
        ValidationReport::addLink(html, *this);
        html += ": The basic GEDCOM structure of this record is corrupted for the reasons listed below.";
        html += " The data in the record will not be checked until these problems are fixed.";
        ValidationReport::addList(html, "ul", allCorruptions().value_or(std::vector<std::string>{}));
        html += "</li>\n";
        return;
    }
    // The top level of the grammar is looked up by record type, so a type without an entry has no
    // rules to check against and is reported as such.
    const Value* typeGrammar = grammar.get(recordType());
    if (!typeGrammar) {
        report.incrementBadRecords();
        html += "<li>";
        ValidationReport::addLink(html, *this);
        html += "\n<ul><li>Unrecognized custom record of type " + ValidationReport::escapeHTML(recordType()) +
                "</li></ul>\n</li>";
        return;
    }
    std::vector<std::string> messages;
    std::vector<std::string> tags{recordType()};
    // The messages are gathered before any markup is written, so that an empty list can leave the
    // report untouched.
    report.checkStructures(*this, messages, tags, grammar, typeGrammar, flags);
    if (messages.empty()) return;
    report.incrementBadRecords();
    html += "<li>";
    ValidationReport::addLink(html, *this);
    html += "\n<ul>\n";
    // Messages quote the record's own values; they must not become markup.
    for (const auto& message : messages) html += "<li>" + ValidationReport::escapeHTML(message) + "</li>\n";
    html += "\n</ul>\n</li>\n";
}

}  // namespace kl
