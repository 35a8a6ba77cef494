// The layout commands: the pen, tab stops, the size and place of the
// current cell, group boxes and what the window does with the pane.
#include <algorithm>
#include <cmath>

#include "app/EditingPrefs.h"
#include "browser/PaneBuilder.h"
#include "cells/CustomCell.h"
#include "foundation/AsciiText.h"
#include "foundation/Numbers.h"

namespace kl {

void PaneBuilder::sizeChanged(CustomCell& cell) { cell.cellChangedSize(); }

void PaneBuilder::doNewline(GEDCOMTemporary&) {
    // The open cell has to be placed before the pen moves, since finishCell puts it where the pen
    // stands and then may advance the pen. The other pen commands below begin with it for the same
    // reason. Their arguments were evaluated before, while the cell was still open.
    finishCell();
    std::optional<double> dy;
    if (read_.more()) dy = read_.getFloat();
    layout_.newline(variables_, dy);
}

void PaneBuilder::doHskip(GEDCOMTemporary&) {
    finishCell();
    layout_.hskip(read_.getFloat(), variables_);
}

void PaneBuilder::doHmoveto(GEDCOMTemporary&) {
    finishCell();
    layout_.hmoveto(read_.getFloat(), variables_);
}

void PaneBuilder::doVmoveto(GEDCOMTemporary&) {
    finishCell();
    layout_.vmoveto(read_.getFloat(), variables_);
}

void PaneBuilder::doMoveto(GEDCOMTemporary&) {
    finishCell();
    // Read in a statement of its own, so that x is surely the first argument and y the second.
    const double x = read_.getFloat();
    layout_.moveto(x, read_.getFloat(), variables_);
}

// Without an argument the layout gets no number rather than a zero, so it can tell the two apart.
// The group's left edge goes along because the stops are kept apart from the inner layout of a
// group.
void PaneBuilder::doTab(GEDCOMTemporary& frame) {
    finishCell();
    std::optional<int> n;
    if (read_.more()) n = read_.getInt();
    layout_.tab(frame.tabs(), background_.groupLeftEdge(), n, variables_);
}

void PaneBuilder::doSettab(GEDCOMTemporary& frame) {
    // The stops stay sorted: each new one goes in at its place.
    std::vector<double> stops = frame.tabs();
    while (read_.more()) {
        const double stop = read_.getFloat();
        // NaN compares false with everything, so it would have no place in the order that the
        // search below relies on.
        if (std::isnan(stop)) continue;
        const auto at = std::lower_bound(stops.begin(), stops.end(), stop);
        // A stop already present is not added twice: with 50 and 100, a new 75 goes between them
        // and another 100 changes nothing.
        if (at == stops.end() || *at != stop) stops.insert(at, stop);
    }
    frame.setTabs(std::move(stops));
    countTabStops(frame);
}

// Every change of the stops copies the whole list: stops set in a loop
// without end cost their number each turn, as text copied does.
void PaneBuilder::countTabStops(const GEDCOMTemporary& frame) {
    work_.characters += frame.tabs().size() * sizeof(double);
    checkWork();
}

// Without arguments all the stops go; with one, a single stop is removed. Only the first argument
// is read.
void PaneBuilder::doCleartabs(GEDCOMTemporary& frame) {
    std::vector<double> stops = frame.tabs();
    if (!read_.more()) {
        frame.setTabs({});
        return;
    }
    // The search below steps back from the end of the list, which needs at least one stop.
    if (stops.empty()) return;
    const double x = read_.getFloat();
    // The stop nearest x; on a tie the right-hand one.
    auto right = std::lower_bound(stops.begin(), stops.end(), x);
    // With stops 50 and 100, x = 60 is 10 from the left one and 40 from the right, so 50 goes; x =
    // 75 is a tie and 100 goes. An x beyond the last stop takes the last.
    auto nearest = right;
    if (right == stops.end()) nearest = stops.end() - 1;
    else if (*right != x && right != stops.begin() && x - *(right - 1) < *right - x) nearest = right - 1;
    stops.erase(nearest);
    frame.setTabs(std::move(stops));
    countTabStops(frame);
}

// Zero fits the cell to its content, a positive n makes it reach the nth stop from the pen, and a
// negative n does the same but leaves the content's width as the least.
void PaneBuilder::doTabwidth(GEDCOMTemporary& frame) {
    CustomCell& cell = verifyInCell();
    // A width given by the template must last: left set, this flag would let finishCell widen a
    // label to its text.
    fitCellToText_ = false;
    const int n = read_.getInt();
    if (n == 0) {
        if (!cell.respondsTo("sizeToWidth")) causeError("Cell property encountered not allowed for current cell");
        cell.sizeToWidth();
        sizeChanged(cell);
        return;
    }
    const std::size_t i = layout_.nextTabIndex(frame.tabs(), background_.groupLeftEdge());
    // Both signs count from the next stop: 1 and -1 give 0, 2 and -2 give 1.
    const std::size_t k = std::size_t(n > 0 ? n - 1 : -n - 1);
    // Taking off the group's left edge turns a stop into a place in the current layout. When there
    // are not enough stops, the cell reaches to the right margin less the skip.
    const double x = i + k < frame.tabs().size() ? frame.tabs()[i + k] - background_.groupLeftEdge()
                                                  : layout_.layoutRightMargin - varFloatValue("#rightSkip");
    const double w = x - layout_.layoutHPos;
    CellRect rect = cell.viewFrame();
    if (n > 0) {
        cell.setViewFrame({layout_.layoutHPos, layout_.layoutVPos, w, rect.height});
    } else {
        if (!cell.respondsTo("sizeToWidth")) causeError("Cell property encountered not allowed for current cell");
        cell.sizeToWidth();
        rect = cell.viewFrame();
        // The content has just set the width, and the stop may only widen it: a content of 120
        // stays at 120 when the stop allows 90.
        if (w > rect.width) cell.setViewFrame({layout_.layoutHPos, layout_.layoutVPos, w, rect.height});
    }
    sizeChanged(cell);
}

void PaneBuilder::doWidth(GEDCOMTemporary&) {
    CustomCell& cell = verifyInCell();
    fitCellToText_ = false;
    double w = std::trunc(read_.getFloat());
    if (w < 0) {
        // A negative width means what is left of the line. With less than 1 left, the width of a
        // whole line is taken: with margin 400, both skips 10 and the pen at 395, the rest is -5
        // and the cell gets 380.
        w = std::trunc(lineWidthLimit());
        if (w < 1)
            w = std::trunc(layout_.layoutRightMargin - varFloatValue("#rightSkip") - varFloatValue("#leftSkip"));
    }
    CellRect rect = cell.viewFrame();
    rect.width = w;
    cell.setViewFrame(rect);
    sizeChanged(cell);
}

void PaneBuilder::doHeight(GEDCOMTemporary&) {
    CustomCell& cell = verifyInCell();
    const double h = std::trunc(read_.getFloat());
    // Tested after the cut to a whole number, so -0.5 passes as zero.
    if (h < 0) causeError("Height of cell must be positive.");
    CellRect rect = cell.viewFrame();
    rect.height = h;
    cell.setViewFrame(rect);
    sizeChanged(cell);
}

// An argument of zero or more, or none, is passed to the cell as it is. A negative one fits the
// cell to its content and then holds it to what is left of the line.
void PaneBuilder::doSizetofit(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("sizeToFit:");
    fitCellToText_ = false;
    const double w = read_.more() ? read_.getFloat() : 0;
    // The small tolerance keeps a zero that came out of a calculation slightly negative from being
    // taken for the negative form.
    if (w >= -0.001) {
        cell.sizeToFit(w);
        return;
    }
    cell.sizeToFit(0);
    const double limit = lineWidthLimit();
    CellRect rect = cell.viewFrame();
    if (rect.width > limit) {
        rect.width = limit;
        cell.setViewFrame(rect);
    }
    // Cells that know a greatest width are told the limit as well; the others only get the frame
    // cut above.
    if (cell.respondsTo("setMaxWidth:")) cell.setMaxWidth(limit);
}

void PaneBuilder::doMinheight(GEDCOMTemporary&) { verifyValidInCell("setMinHeight:").setMinHeight(read_.getFloat()); }
void PaneBuilder::doMaxheight(GEDCOMTemporary&) { verifyValidInCell("setMaxHeight:").setMaxHeight(read_.getFloat()); }

void PaneBuilder::doMaxwidth(GEDCOMTemporary&) {
    CustomCell& cell = verifyValidInCell("setMaxWidth:");
    fitCellToText_ = false;
    const double w = read_.getFloat();
    // The limit depends on where the pen stands now, so a negative argument is settled when the
    // command runs and not when the cell is finished.
    cell.setMaxWidth(w < 0 ? lineWidthLimit() : w);
}

// Adds to the present place, so two shifts add up. The size stays, hence no sizeChanged here.
void PaneBuilder::doShift(GEDCOMTemporary&) {
    CustomCell& cell = verifyInCell();
    CellRect rect = cell.viewFrame();
    rect.x += read_.getFloat();
    cell.setViewFrame(rect);
}

void PaneBuilder::doOffset(GEDCOMTemporary&) {
    CustomCell& cell = verifyInCell();
    cell.offsetViewFrame(read_.getFloat());
}

void PaneBuilder::doDefaultcellsize(GEDCOMTemporary&) {
    layout_.layoutDefaultWidth = read_.getFloat();
    layout_.layoutDefaultHeight = read_.getFloat();
}

// Inside a group the new margin has no effect on the cells of the group: endGroup hands groupKept_
// to the layout when the group closes.
void PaneBuilder::doDisplaywidth(GEDCOMTemporary&) {
    const double w = read_.getFloat();
    // Inside a group box the width is the one the outer layout gets back.
    if (background_.groupBox()) groupKept_.rightMargin = w;
    else layout_.layoutRightMargin = w;
}

// A leading "<" sets the greatest height, ">" the least, and a plain number both. A text that is
// no number counts as 0, and a negative number is ignored.
void PaneBuilder::doDisplayheight(GEDCOMTemporary&) {
    std::string argument = read_.getString();
    char mark = 0;
    // A mark alone, without a number behind it, is not split off.
    if (argument.size() >= 2 && (argument[0] == '<' || argument[0] == '>')) {
        mark = argument[0];
        argument.erase(0, 1);
    }
    const double h = parseDouble(argument).value_or(0);
    if (h < 0) return;
    // The names are references into heightRange_, so setting them sets the range. buildCustomEdit
    // starts both at -1, which means not set; that is why they are compared only when at least 0.
    // After ">100" the command "<80" is an error.
    auto& [minimum, maximum] = heightRange_;
    if (mark == '<') {
        if (minimum >= 0 && minimum > h) causeError("Maximum display height is less than the minimum.");
        if (h < 22) causeError("The maximum display height is too small.");
        maximum = h;
    } else if (mark == '>') {
        if (maximum >= 0 && h > maximum) causeError("Minimum display height is larger than the maximum.");
        minimum = h;
    } else {
        if (h < 22) causeError("The display height is too small.");
        minimum = maximum = h;
    }
    // Reached only when the checks have passed, so a refused or ignored height does not ask for a
    // new window size.
    resizeWindow_ = true;
}

void PaneBuilder::doResizewindow(GEDCOMTemporary&) {
    if (!read_.more()) {
        resizeWindow_ = true;
        return;
    }
    // Settings are compared in small letters, while the error shows the word as the template
    // spelled it.
    const std::string raw = read_.getString();
    const std::string setting = asciiLower(raw);
    if (setting == "yes" || setting == "true" || setting == "1") resizeWindow_ = true;
    else if (setting == "no" || setting == "false" || setting == "0") resizeWindow_ = false;
    else causeError("Unknown setting for ResizeWindow command: " + raw);
}

void PaneBuilder::doTitle(GEDCOMTemporary&) { customWindowName_ = read_.getString(); }

void PaneBuilder::doEndgroup(GEDCOMTemporary&) {
    // Comes before the test for a group, because a group box still open as the current cell
    // becomes the group only when it is finished. It also lets the last inner cell count for the
    // height of the group.
    finishCell();
    if (!background_.groupBox()) causeError("EndGroup command not preceeded by GroupBox cell.");
    // Only the word "remove", in any case, drops the box; another argument closes the group as
    // usual.
    const bool remove = read_.more() && asciiLower(read_.getString()) == "remove";
    endGroup(remove);
}

void PaneBuilder::doBackground(GEDCOMTemporary&) {
    const std::string name = read_.getString();
    background_.setBackgroundColor(formatColor(name, false));
}

}  // namespace kl
