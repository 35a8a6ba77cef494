/*
 * Keeps multi-line text cells within their height limits and carries typed text between the view
 * and the structure. Sizing sets a frame from the laid-out text and then lets cellChangedSize
 * clamp it. In an editable cell changed_ marks typing not yet stored: endStructureEditing clears
 * it and stores, while updateStructure and structureWillRemove consult it before replacing what
 * the user sees. Menu scripts collect in menuScripts_ as properties arrive and are later run by
 * their index there.
 */
#include "cells/TextFieldCell.h"

#include <algorithm>
#include <array>

#include "app/EditingPrefs.h"
#include "cells/CellPane.h"
#include "foundation/AsciiText.h"
#include "model/GEDCOMObject.h"

namespace kl {

namespace {

constexpr std::array<std::string_view, 4> kEditTextSelectors{"setScriptLink:", "setScriptLinkType:",
                                                             "setScriptMessage:", "setLocked:"};

}  // namespace

// ---- the growing text

TextFieldCell::TextFieldCell(const CellSeed& seed, std::string className) : TextCell(std::move(className)) {
    // Only the position comes from the seed; its width and height are ignored, so the cell starts
    // at 161 by 44.
    setViewFrame({seed.frame.x, seed.frame.y, kDefaultWidth, kLeastHeight});
    setEditTag(seed.tag);
    setEditLevel(seed.level);
}

void TextFieldCell::cellChangedSize() {
    CellRect frame = viewFrame();
    // The least height is tested first, so it wins if the limits ever cross.
    if (frame.height < minHeight_) frame.height = minHeight_;
    else if (frame.height > maxHeight_) frame.height = maxHeight_;
    if (!(frame == viewFrame())) setViewFrame(frame);
}

void TextFieldCell::sizeToFit(double extra) {
    CellRect frame = viewFrame();
    // The height depends on the width, since the view wraps the text to it; set the width before
    // calling this. Without a view the plain measured height stands in. A block 20 high with no
    // extra gives 21, which the clamp raises to 44.
    const double textHigh = view() ? view()->textBlockHeight(text(), frame.width) : measureHeight();
    frame.height = textHigh + extra + 1;
    setViewFrame(frame);
    cellChangedSize();
}

bool TextFieldCell::scrolls() const {
    const double textHigh = view() ? view()->textBlockHeight(text(), viewFrame().width) : measureHeight();
    return textHigh > viewFrame().height;
}

bool TextFieldCell::cellBordered(const std::string& word) {
    const std::string lower = asciiLower(word);
    // These words set border_, not the look's border width and corner radius as in TextCell, and
    // "square" and "rounded" pick bezel and groove here.
    if (lower == "line" || lower == "yes") border_ = 1;
    else if (lower == "bezel" || lower == "square") border_ = 2;
    else if (lower == "groove" || lower == "rounded") border_ = 3;
    else if (lower == "none" || lower == "no") border_ = 0;
    else return false;
    refresh();
    cellChangedSize();
    return true;
}

bool TextFieldCell::cellAlignment(const std::string& word) {
    static const std::array<std::string_view, 4> words{"left", "right", "center", "justify"};
    const std::string lower = asciiLower(word);
    const auto at = std::find(words.begin(), words.end(), lower);
    if (at == words.end()) return false;
    look().alignment = int(at - words.begin());
    refresh();
    return true;
}

// ---- editable

EditTextCell::EditTextCell(const CellSeed& seed) : TextFieldCell(seed, "EditTextCell") {
    setTextStyle(2, seed.prefs);
    if (seed.prefs)
        if (auto fill = seed.prefs->colorNamed(EditValueCell::kEditingBackground)) look().backgroundColor = *fill;
    setStructure(seed.structure);
    setText(seed.structure ? std::string(seed.structure->contents()) : std::string());
}

bool EditTextCell::respondsTo(std::string_view selector) const {
    return TextFieldCell::respondsTo(selector) ||
           std::find(kEditTextSelectors.begin(), kEditTextSelectors.end(), selector) != kEditTextSelectors.end();
}

bool EditTextCell::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    // A property without values is taken as an empty string, so front() is never called on an
    // empty list.
    const std::string value = values.empty() ? std::string() : values.front();
    if (selector == "setScriptLink:") {
        menuScripts_.push_back({value, 0, std::nullopt});
        return true;
    }
    if (selector == "setScriptLinkType:") return EditValueCell::processScriptLinkType(value, menuScripts_);
    if (selector == "setScriptMessage:") return EditValueCell::processScriptMessage(value, menuScripts_);
    return TextFieldCell::takeProperty(selector, values);
}

void EditTextCell::setLocked(bool locked) {
    locked_ = locked;
    refresh();
}

std::string EditTextCell::normalised(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') out += '\n';
        else if (c == '\t') out += "    ";
        else out += c;
    }
    return out;
}

int EditTextCell::endStructureEditing(bool) {
    if (!changed_) return EditSet;
    // Cleared before the store, so that an updateStructure arriving during it doesn't take the
    // text for unsaved typing.
    changed_ = false;
    const std::string typed = normalised(typedText());
    auto shown = structure();
    // The comparison uses the normalised text, so typing that differs from the contents only by
    // tabs for four spaces stores nothing. An empty field with no structure also stops here, and
    // no empty value is stored for it.
    if (shown ? shown->contents() == typed : typed.empty()) return EditSet;
    setText(typed);
    return storeTypedValue(typed, kUndoName, typed);
}

std::vector<EditValueCell::MenuItem> EditTextCell::menuItems() const {
    std::vector<EditValueCell::MenuItem> items{{"Attach/Edit Memo", EditValueCell::kAttachMemoTag}};
    for (std::size_t i = 0; i < menuScripts_.size(); ++i)
        items.push_back({EditValueCell::scriptTitle(menuScripts_[i]), int(i), true});
    return items;
}

bool EditTextCell::canAttachQuickComment() const { return !typedText().empty() && editable(); }

void EditTextCell::cellMenuAction(int tag) {
    if (tag == EditValueCell::kAttachMemoTag) EditValueCell::handOffQuickComment(*this, canAttachQuickComment());
}

void EditTextCell::cellMenuScript(int index) { EditValueCell::runMenuScript(*this, menuScripts_, index); }

std::string EditTextCell::toolTip() const { return EditValueCell::commentOrHelp(structure().get(), look().help); }

void EditTextCell::updateStructure() {
    const std::string contents = structureContents();
    // Changed from elsewhere while the user types here: the typing stays.
    // Text left in a field the user has gone on from gives way.
    if (changed() && !(view() && view()->keepsKeyboard())) setChanged(false);
    // With unsaved typing "Par" and new contents "Paris", the pane is told and "Par" stays on
    // screen. Without typing, or without a pane to tell, the contents replace the text. Equal
    // texts are left alone, and setText isn't called.
    if (contents != typedText() && changed() && pane()) pane()->changedWhileTyped(*this, contents);
    else if (contents != typedText()) setText(contents);
    if (view()) view()->setToolTip(toolTip());
}

void EditTextCell::structureWillRemove() {
    // Deleted from elsewhere while the user types here: as in a one-line
    // field, what they typed stays, for the rebuilt pane's field that
    // stands for it.
    const bool typing = changed() && view() && view()->keepsKeyboard();
    // The typing state is read before the base class handles the removal, so the decision rests on
    // how things stood when the deletion came.
    TextFieldCell::structureWillRemove();
    if (typing) {
        // changed_ stays true on this path, so the typing still counts as unsaved.
        typedOverDeletion_ = true;
        return;
    }
    if (!typedText().empty()) setText(std::string());
    if (view()) view()->setToolTip(look().help);
}

// ---- read-only

StaticFieldCell::StaticFieldCell(const CellSeed& seed, std::string className)
    : TextFieldCell(seed, std::move(className)) {
    setTextStyle(0, seed.prefs);
    // Unlike EditTextCell, this constructor makes no setText call of its own; the inherited
    // appendText still works here and can fill the cell.
    setStructure(seed.structure);
}

}  // namespace kl
