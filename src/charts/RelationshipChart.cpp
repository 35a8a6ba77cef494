/*
 * Builds the HTML page for one relationship row by appending text to a shared buffer. chartPage()
 * starts the buffer afresh, has findLinkers() work out the people between the subject and the
 * linking family together with a step-parent flag, then lays the boxes out in one column or two.
 * The cell helpers append to the same buffer, so the order of calls is the order on the page. The
 * two-column layout rests on six table columns: two for the left line, two blank ones between, and
 * two for the right line.
 */
#include "charts/RelationshipChart.h"

#include <algorithm>
#include <cstdio>

#include "charts/ReportController.h"
#include "document/IndexStyle.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "model/OBJERecord.h"
#include "foundation/Numbers.h"

namespace kl {

namespace {

const char* kUnknownParent = "(Unknown Parent)";
// The line is the right border of the first of two cells, so it comes down from the middle of a
// box that spans two columns. kGap must stay just as wide, because either one may fill the same
// place in a row.
const char* kLine = "<td class='line'></td><td></td>";
const char* kGap = "<td></td><td></td>";

std::string text(const std::string& s) { return ReportController::htmlText(s); }

// Where a family stands among a person's parents' families: -1 not there,
// 0 one of the person's own, 1 a father's other family, 2 a mother's.
int stepIn(const INDIRecord& person, const FAMRecord* family) {
    INDIRecord::ParentSteps steps;
    // The list holds the person's own families first, then the father's others, then the mother's,
    // with the counts in `steps`. With own 1 and father 2, index 0 gives 0, indexes 1 and 2 give
    // 1, and index 3 gives 2.
    const auto parents = person.allParentsStartStep(&steps);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (parents[i].get() != family) continue;
        if (i < steps.own) return 0;
        return i < steps.own + steps.father ? 1 : 2;
    }
    return -1;
}

// The step flag of a line that enters `family` from the person: 1 when its
// wife is a stepmother on the line, 2 when its husband is a stepfather, else
// 0. The other family of a couple married twice is the father's and the
// mother's alike: neither of them is a step-parent there.
int stepFlag(const INDIRecord& person, const FAMRecord* family) {
    INDIRecord::ParentSteps steps;
    const auto parents = person.allParentsStartStep(&steps);
    bool father = false, mother = false;
    // Unlike stepIn(), this goes on after a step match, since one family can stand under both the
    // father and the mother. A family that is not in the list leaves both marks false and so gives
    // 0 as well.
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (parents[i].get() != family) continue;
        if (i < steps.own) return 0;
        (i < steps.own + steps.father ? father : mother) = true;
    }
    return father == mother ? 0 : (father ? 1 : 2);
}

std::string component(double value) {
    static const char* hex = "0123456789ABCDEF";
    // The product is truncated, not rounded: 0.5 gives 127.5, then 127, then "7F". The clamp keeps
    // both digit lookups inside the table for a component outside 0 to 1.
    const int v = std::clamp(static_cast<int>(value * 255), 0, 255);
    return {hex[v >> 4], hex[v & 15]};
}

}  // namespace

// Both individuals must be non-null, since title() dereferences them without a check. `style` may
// be null: the boxes then show just the name. `model` is a plain pointer, handed on to the style
// when it reads a column.
RelationshipChart::RelationshipChart(PersonPtr to, PersonPtr from, std::shared_ptr<const IndexStyle> style,
                                     GEDCOMModel* model, Colors colors)
    : to_(std::move(to)), from_(std::move(from)), style_(std::move(style)), model_(model), colors_(std::move(colors)) {}

std::string RelationshipChart::title() const {
    return "Relationship of " + from_->altViewName() + " to " + to_->altViewName();
}

std::string RelationshipChart::translateColor(const Color& color, double* alpha, bool rgba) {
    if (alpha) *alpha = color.alpha;
    if (rgba) {
        // CSS, so the alpha is never written in the locale's form.
        return "rgba(" + std::to_string(static_cast<int>(color.red * 255)) + "," +
               std::to_string(static_cast<int>(color.green * 255)) + "," +
               std::to_string(static_cast<int>(color.blue * 255)) + "," + formatFixed(color.alpha, 3) + ")";
    }
    return "#" + component(color.red) + component(color.green) + component(color.blue);
}

void RelationshipChart::insertVerticalLine() { html_ += kLine; }

void RelationshipChart::gap() { html_ += kGap; }

void RelationshipChart::boxAboveLine(const PersonPtr& person) {
    html_ += "<tr>";
    insertCellFor(person, 2);
    html_ += "</tr>\n<tr>";
    insertVerticalLine();
    html_ += "</tr>\n";
}

void RelationshipChart::insertCellFor(const PersonPtr& person, int span) {
    const std::string colspan = " colspan='" + std::to_string(span) + "'>";
    // A null person still fills the full span, so the columns of the row stay aligned. The box
    // takes the male colour and has no link, as there is no record to point at.
    if (!person) {
        html_ += "<td class='male'" + colspan + kUnknownParent + "</td>\n";
        return;
    }
    // Any sex other than 'M', an unknown one included, gets the female colour.
    html_ += std::string(person->sexChar() == u'M' ? "<td class='male'" : "<td class='female'") + colspan;
    html_ += "<a href='//" + text(person->grecordID()) + "'>";
    // -1 means that no portrait is wanted, and it can match no column index in the loop further
    // down.
    const int portrait = style_ ? style_->portraitColumn() : -1;
    if (portrait >= 0)
        if (const auto object = std::dynamic_pointer_cast<OBJERecord>(person->portraitImage())) {
            std::string path;
            // Only the path handed back matters here; when it stays empty the box gets no picture.
            object->portraitImage(&path);
            // Blanks, quotes and other bytes of the path are percent-encoded,
            // so the address holds nothing that could end the attribute.
            if (!path.empty())
                html_ += "<img src='" + ReportController::fileAddress(path) +
                         "' align='left' height='64' alt='portrait'>";
        }
    html_ += text(person->altViewName());
    const std::size_t columns = style_ ? style_->numberOfColumns() : 0;
    static const std::string plusMinus = "\u00b1";
    // Column 0 is passed over, and the name written above stands at the head of the box. The first
    // character of a label sets the form: '+' writes label and value even when the value is empty,
    // the plus-minus sign writes the value without its label but keeps a blank line for an empty
    // one, '-' writes a value without its label and drops an empty one, and a plain label is
    // written with its value unless that is empty.
    for (std::size_t c = 1; c < columns; ++c) {
        if (static_cast<int>(c) == portrait) continue;
        const std::string& label = style_->columns()[c].label;
        const std::string value = text(style_->dataForRecord(*person, static_cast<int>(c), model_));
        if (label.starts_with('+'))
            html_ += "<br>" + text(label.substr(1)) + ": " + value;
        else if (label.starts_with(plusMinus))
            html_ += value.empty() ? std::string("<br>&nbsp;") : "<br>" + value;
        else if (label.starts_with('-')) {
            if (!value.empty()) html_ += "<br>" + value;
        } else if (!value.empty())
            html_ += "<br>" + text(label) + ": " + value;
    }
    html_ += "</a></td>\n";
}

// Clears the results of the row before, then fills linkers_ with one entry fewer than there are
// climbed families, because the subject, who stands below the first family, is drawn separately.
void RelationshipChart::findLinkers(const RelationshipRow& row) {
    linkers_.clear();
    step_ = 0;
    const auto& a = row.ancestLine;
    // The search knows whom each family was climbed from: a brother married
    // to his sister is the child of the family above as much as she is.
    if (row.climbedFrom.size() == a.size()) {
        // Entry 0 of climbedFrom is the subject, so the copy starts at entry 1. For three families
        // climbed from the subject, the father and the grandfather, linkers_ becomes father,
        // grandfather.
        for (std::size_t i = 0; i + 1 < a.size(); ++i) linkers_.push_back(row.climbedFrom[i + 1]);
        if (a.size() == 1) step_ = stepFlag(*to_, a.front().get());
        if (a.size() > 1 && linkers_.back()) step_ = stepFlag(*linkers_.back(), a.back().get());
        return;
    }
    // Without the search's record of the climb, each linker is worked out from two neighbouring
    // families: the partner of the lower one who has the upper one among their own parents'
    // families. The husband is tried first, so he is taken when both partners fit.
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        const auto& lower = a[i];
        const auto& upper = a[i + 1];
        const auto husband = lower->husbandRecord(), wife = lower->wifeRecord();
        if (husband && stepIn(*husband, upper.get()) == 0) {
            linkers_.push_back(husband);
            continue;
        }
        if (wife && stepIn(*wife, upper.get()) == 0) {
            linkers_.push_back(wife);
            continue;
        }
        if (i + 2 < a.size()) {
            // Below the top pair a step link is not accepted. The null keeps the list at its full
            // length and is drawn as an unknown parent.
            linkers_.push_back(nullptr);
            continue;
        }
        // The top pair: the line may enter the linking family as a step.
        PersonPtr linker;
        for (const auto& partner : {husband, wife}) {
            if (!partner) continue;
            if (stepIn(*partner, upper.get()) < 0) continue;
            linker = partner;
            step_ = stepFlag(*partner, upper.get());
            break;
        }
        // This may still be null, when neither partner is linked to the upper family at all; step_
        // then stays 0.
        linkers_.push_back(linker);
    }
    if (a.size() == 1) step_ = stepFlag(*to_, a.front().get());
}

std::string RelationshipChart::chartPage(const RelationshipRow& row) {
    // Assigning here, not appending, lets one chart object draw several rows one after another.
    html_ = "<div>\n<head>\n  <style>\n";
    html_ += "    table { border: none; }\n";
    html_ += "    table tbody td { border: none; }\n";
    html_ += "    .male { border: solid 1px #000;\n      background-color: " + colors_.male + ";\n";
    html_ += "    text-align: center; }\n";
    html_ += "    .female { border: solid 1px #000;\n      background-color: " + colors_.female + ";\n";
    html_ += "    text-align: center; }\n";
    html_ += "    .line { border-right: solid 2px #000;}\n";
    html_ += "    .lline { border-left: solid 2px #000;}\n";
    html_ += "    img { padding:0 6px 0 0;}\n";
    html_ += "    a { color:black;}\n";
    html_ += "    a:hover { color:black;}\n";
    html_ += "  </style>\n</head>\n";
    html_ += "<h1>" + text(title()) + "</h1>\n";
    html_ += "<p>Relationship: " + text(row.name) + "</p>\n";
    // This has to run before the layout below, which reads linkers_ and step_.
    findLinkers(row);
    html_ += "<table>\n";

    const auto& d = row.descendLine;
    const auto& a = row.ancestLine;
    // The last climbed family is the linking one, where the two lines meet.
    const auto top = a.empty() ? nullptr : a.back();
    const auto topHusband = top ? top->husbandRecord() : nullptr;
    const auto topWife = top ? top->wifeRecord() : nullptr;

    if (a.empty()) {
        // Nothing was climbed, so the line runs straight down from the subject through the people
        // of descendLine to the sought individual.
        boxAboveLine(to_);
        for (const auto& person : d) boxAboveLine(person);
        html_ += "<tr>";
        insertCellFor(from_, 2);
        html_ += "</tr>\n";
    } else if (d.empty() && (topHusband == from_ || topWife == from_)) {
        boxAboveLine(from_);
        // The sought individual is a partner in the top family, so one column is enough. linkers_
        // runs from the bottom up and is therefore read backwards: for a grandfather the boxes are
        // grandfather, father, subject.
        for (auto linker = linkers_.rbegin(); linker != linkers_.rend(); ++linker) boxAboveLine(*linker);
        html_ += "<tr>";
        insertCellFor(to_, 2);
        html_ += "</tr>\n";
    } else {
        // Each top box spans the middle four of the six columns. When neither partner is known no
        // box is drawn, and the page begins with the two lines.
        if (topHusband) {
            html_ += "<tr><td></td>";
            insertCellFor(topHusband, 4);
            html_ += "<td></td></tr>\n";
            if (topWife) {
                html_ += "<tr><td></td><td></td>";
                insertVerticalLine();
                html_ += "<td></td><td></td></tr>";
                html_ += "<tr><td></td>";
                insertCellFor(topWife, 4);
                html_ += "<td></td><td></td></tr>\n";
            }
        } else if (topWife) {
            html_ += "<tr><td></td>";
            insertCellFor(topWife, 4);
            html_ += "<td></td><td></td></tr>\n";
        }
        html_ += "<tr>";
        if (step_ == 2)
            html_ += "<td class='line'>Stepfather</td><td></td>";
        else if (step_ == 1)
            html_ += "<td class='line'>Stepmother</td><td></td>";
        else
            insertVerticalLine();
        gap();
        // The right line enters the top family through its topmost person, which is the sought
        // individual when nobody stands between, as with siblings. That person must not be null,
        // as stepFlag() takes a reference.
        const auto& first = d.empty() ? from_ : d.front();
        const int rightStep = stepFlag(*first, top.get());
        if (rightStep == 1)
            html_ += "<td class='lline'>Stepmother</td><td></td>";
        else if (rightStep == 2)
            html_ += "<td class='lline'>Stepfather</td><td></td>";
        else
            insertVerticalLine();
        html_ += "</tr>";

        const std::size_t linkers = linkers_.size();
        // The longer side sets the number of rows. With one linker and three people in
        // descendLine, the rows are linker and first, subject and second, blank and third; the
        // sought individual then comes in the closing row.
        const std::size_t n = std::max(linkers, d.size());
        bool leftDone = false, rightDone = false;
        for (std::size_t i = 0; i < n; ++i) {
            html_ += "<tr>";
            if (i < linkers)
                insertCellFor(linkers_[linkers - 1 - i], 2);
            else if (!leftDone) {
                insertCellFor(to_, 2);
                leftDone = true;
            } else
                gap();
            gap();
            if (i < d.size())
                insertCellFor(d[i], 2);
            else if (!rightDone) {
                insertCellFor(from_, 2);
                rightDone = true;
            } else
                gap();
            html_ += "</tr>\n<tr>";
            // A side whose end person has been placed gets blanks from here on, so no line hangs
            // below the last box.
            leftDone ? gap() : insertVerticalLine();
            gap();
            rightDone ? gap() : insertVerticalLine();
            html_ += "</tr>\n";
        }
        html_ += "<tr>";
        // At most one side can be done by now, because the longer side has had a person of its own
        // in each row. The closing row therefore places at least one end person, and both when the
        // sides are equally long.
        if (leftDone) {
            gap();
            gap();
        } else {
            insertCellFor(to_, 2);
            gap();
        }
        if (rightDone)
            gap();
        else
            insertCellFor(from_, 2);
        html_ += "</tr>\n";
    }
    html_ += "</table>\n</div>";
    // Moving spares a copy of the page; html_ holds nothing to rely on until the next call assigns
    // it again.
    return std::move(html_);
}

}  // namespace kl
