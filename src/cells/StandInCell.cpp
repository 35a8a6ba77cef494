/*
 * Stands for a cell of any kind by name: the kind string decides its answers and its text style,
 * while properties are recorded instead of acted on. The text shown has an order of precedence:
 * appended text, once there is any, blocks both the structure's contents and a link's expression
 * from replacing it.
 */
#include "cells/StandInCell.h"

#include <algorithm>
#include <array>

#include "model/GEDCOMObject.h"

namespace kl {

namespace {

constexpr std::array<std::string_view, 10> kDataChanging{
    "editvalue", "editname",     "editdate",      "editfile",        "editurl",
    "editfield", "editpane",     "checkboxedit",  "popupmenuedit",   "createlinkbutton"};

}  // namespace

bool StandInCell::kindChangesData(std::string_view kind) {
    return std::find(kDataChanging.begin(), kDataChanging.end(), kind) != kDataChanging.end();
}

// A structures link holds data without changing it, hence the wider test.
bool StandInCell::kindHoldsData(std::string_view kind) { return kindChangesData(kind) || kind == "structureslink"; }

StandInCell::StandInCell(std::string kind, const std::shared_ptr<GEDCOMObject>& structure, std::string tag,
                         int level, const CellRect& frame, const EditingPrefs* prefs)
    : TextCell("StandInCell"), kind_(std::move(kind)) {
    setEditTag(std::move(tag));
    setEditLevel(level);
    setViewFrame(frame);
    setTextStyle(kindChangesData(kind_) ? 2 : 0, prefs);
    setStructure(structure);
    // These kinds draw or arrange rather than show a value, so they start without text.
    if (structure && kind_ != "palette" && kind_ != "groupbox" && kind_ != "panebar")
        setText(std::string(structure->contents()));
}

void StandInCell::appendText(const std::string& text) {
    // Text given by the template names the cell better than its contents.
    if (!appended_) setText(std::string());
    // Only the first append clears the contents shown so far; later ones add to it.
    appended_ = true;
    TextCell::appendText(text);
}

bool StandInCell::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    // Repeated calls of one property add further value lists, so none overwrites an earlier one.
    properties_[std::string(selector)].push_back(values);
    // What a link's expression reached names it better than an ID.
    if (selector == "cellExpression:" && !appended_ && !values.empty() && !values.front().empty())
        setText(values.front());
    return true;
}

void StandInCell::cellImageSize(double width, double height) {
    // A size is kept only if an image was set before.
    if (!image_) return;
    image_->width = width;
    image_->height = height;
}

void StandInCell::updateStructure() {
    if (!appended_) setText(structureContents());
}

}  // namespace kl
