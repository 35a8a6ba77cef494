/*
 * Turns the rows that a tree window shows into HTML, as nested ordered lists or as one indented
 * table. reportPreparation copies the rows out of the outline and sets the titles; compileReport
 * then walks that copy, compares each row's level with the level before it, and lets writeRow add
 * the text. Preparation has to succeed first, because compileReport reads nothing but the copied
 * rows, the flags and the generation limit. A spouse row is written into the list item of the row
 * before it, so the order of the rows matters.
 */
#include "charts/FamilyTreeReport.h"

#include <stack>

#include "charts/AhnentafelReport.h"
#include "charts/TreeItem.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/ReportOptions.h"

namespace kl {

void FamilyTreeReport::registerReport() {
    // The maker only constructs the report. The subject has to be set with setRecord before
    // reportPreparation, which returns false without one.
    RelativesReportRegistry::registerMaker(RelativesReportRegistry::kFamilyTree,
                                           [](GEDCOMDocument& document, ReportHost& host) {
                                               return std::make_shared<FamilyTreeReport>(document, host);
                                           });
}

// Outline rows without an item are dropped. The copied rows share ownership of their records, so
// they stay valid when the outline changes later.
std::vector<FamilyTreeReport::Row> FamilyTreeReport::rowsOf(const std::vector<OutlineRow>& rows) {
    std::vector<Row> copied;
    copied.reserve(rows.size());
    for (const OutlineRow& row : rows)
        if (row.item)
            copied.push_back(Row{row.level, row.item->individual(), row.item->spouseRecord(), row.item->crossRefNum()});
    return copied;
}

bool FamilyTreeReport::reportPreparation() {
    // A shared_ptr<void> carries no type, so the pointer goes back to Object before the checked
    // cast can test it. As record_ is replaced by the root person below, a second preparation of
    // the same report stops here with false.
    auto subject = std::dynamic_pointer_cast<FamilyTreeSubject>(std::static_pointer_cast<Object>(record_));
    if (!subject || !subject->rootRecord()) return false;
    // From here on the subject is the tree's person.
    record_ = subject->rootRecord();
    reportType_ = subject->viewStyle() == RelativesTree::kAncestStyle ? "Ancestors" : "Descendants";
    rows_ = rowsOf(subject->shownRows());
    const std::string title = reportType_ + " Family Tree Report for " + subject->rootRecord()->altViewName();
    setTheTitle(title);
    setReport(title);
    return true;
}

void FamilyTreeReport::erase(const std::string& text) {
    std::string& html = reportText();
    if (html.ends_with(text)) html.erase(html.size() - text.size());
}

void FamilyTreeReport::compileReport() {
    std::string& html = reportText();
    // Only the second style bit on its own gives a table: 0x20000 does, while 0x30000 or no style
    // bit gives lists.
    const bool table = (flags_ & (kStyleColumn1 | kStyleColumn2)) == kStyleColumn2;
    std::string blankCells;
    if (table) {
        // A row without details still has to fill the table's width, so one empty cell is made for
        // each detail heading. Two headings give "<td></td><td></td>"; the Name column is not
        // among them.
        const std::string headings = relativesDetailHeadings(flags_);
        for (std::size_t at = headings.find("<th>"); at != std::string::npos; at = headings.find("<th>", at + 4))
            blankCells += "<td></td>";
        html += "<table>\n<thead><tr><th>Name</th>\n" + headings + "</tr></thead>\n<tbody>\n";
    } else {
        html += "<ol class='treelistroot'>\n";
    }
    std::stack<long> counters;
    long rowCounter = 0;
    currentGeneration_ = 0;
    for (const Row& row : rows_) {
        breathe();
        const int level = row.level;
        // Skipping comes before the level is compared, so a row that is too deep leaves the
        // nesting and the counters alone. With a limit of 2, levels 1, 2, 3, 2 are treated like 1,
        // 2, 2.
        if (level > maxGen_) continue;
        // One list or counter is opened here however large the step, while the loop below closes
        // one per level. The rows are therefore expected to go down one level at a time.
        if (level > currentGeneration_) {
            if (table) {
                counters.push(rowCounter);
                rowCounter = 0;
            } else {
                html += "<ol class='treelist'>\n";
            }
            currentGeneration_ = level;
        }
        // Going back up restores the number where the outer level stopped. After rows 1 and 2 with
        // three children under row 2, the next outer row becomes 3.
        while (currentGeneration_ > level) {
            if (table) {
                if (!counters.empty()) {
                    rowCounter = counters.top();
                    counters.pop();
                }
            } else {
                html += "</ol>\n";
            }
            --currentGeneration_;
        }
        writeRow(row, table, blankCells, rowCounter);
    }
    html += table ? "</tbody>\n</table>\n</div>" : "</ol></div>";
}

void FamilyTreeReport::writeRow(const Row& row, bool table, const std::string& blankCells, long& rowCounter) {
    std::string& html = reportText();
    std::string indent;
    for (int i = 0; i < row.level; ++i) indent += "&nbsp;&nbsp;&nbsp;";
    // A row without an individual writes nothing and uses up no number.
    if (!row.individual) return;
    if (std::dynamic_pointer_cast<FAMRecord>(row.individual)) {
        // A family node whose other spouse is not known.
        if (table) {
            html += "<tr><td>" + indent + "+.&nbsp;&lt;unknown&gt;</td>\n" + blankCells + "</tr>\n";
        } else {
            // The spouse belongs inside the list item of the row above, so that item's closing tag
            // is taken back and written again after the div.
            erase("</li>\n");
            html += "\n<div class='spouse'>+.&nbsp;&nbsp;&lt;unknown&gt;</div></li>\n";
        }
        return;
    }
    // The sign chooses the form: 5 writes the anchor x5 and " [#5]", -5 writes a link to #x5 and
    // no details, and 0 writes neither.
    const int k = row.crossRefNum;
    const std::string anchor = k > 0 ? " id='x" + std::to_string(k) + "'" : "";
    if (table) {
        html += "<tr><td" + anchor + ">" + indent;
        // Spouse rows take a plus sign and leave the counter alone, so the numbers count only the
        // other rows of a level.
        if (row.spouse)
            html += "+.&nbsp;";
        else
            html += std::to_string(++rowCounter) + ".&nbsp;";
    } else if (row.spouse) {
        erase("</li>\n");
        html += "\n<div class='spouse'" + anchor + ">+.&nbsp;&nbsp;";
    } else {
        html += "<li" + anchor + ">";
    }
    addLink(html, *row.individual);
    if (k < 0) {
        html += " (see <a href='#x" + std::to_string(-k) + "'>#" + std::to_string(-k) + "</a>)";
        if (table) {
            html += "</td>\n" + blankCells + "</tr>\n";
            return;
        }
    } else {
        if (k > 0) html += " [#" + std::to_string(k) + "]";
        // The style bits go along with the detail bits. The result is read as an array for the two
        // column styles and as plain text otherwise.
        const Value description =
            row.individual->reportDescription(static_cast<uint32_t>(flags_ | ReportLinks | ReportPron));
        if (table) {
            html += "</td>\n";
            if (const Array* cells = description.array(); cells && !cells->empty()) {
                std::vector<std::string> texts;
                for (const Value& cell : *cells) texts.push_back(cell.toString());
                addRow(html, texts);
            }
            html += "</tr>\n";
            return;
        }
        if (flags_ & kStyleColumn1) {
            if (const Array* items = description.array(); items && !items->empty()) {
                std::vector<std::string> lines;
                for (const Value& item : *items) lines.push_back(item.toString());
                html += "\n";
                addList(html, "ul", lines, "subahnen");
            }
        } else if (const std::string text = description.toString(); !text.empty()) {
            html += ": " + text;
        }
    }
    if (row.spouse) html += "</div>";
    html += "</li>\n";
}

}  // namespace kl
