/*
 * Binds one structure's text to the window's large pane and keeps the split and script settings
 * the template gives it. Settings arrive through takeProperty and the hint through appendText;
 * setPane then calls loadText, which picks text or rendered page and clears the changed mark. From
 * there changed_ decides what happens: endStructureEditing commits only when it is set, and
 * updateStructure lets it protect typing from outside changes.
 */
#include "cells/EditPaneCell.h"

#include <algorithm>
#include <array>

#include "cells/CellPane.h"
#include "cells/ExpressionCell.h"
#include "cells/HTMLPage.h"
#include "cells/HTMLTextEditing.h"
#include "cells/TextFieldCell.h"
#include "foundation/AsciiText.h"
#include "foundation/HTMLText.h"
#include "foundation/Numbers.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {

namespace {

// Keep in step with the branches of takeProperty: respondsTo announces these names, and a name
// without a branch falls through to TextCell.
constexpr std::array<std::string_view, 6> kPaneSelectors{"setPanePosition:", "setFraction:",       "setEditable:",
                                                         "setScriptLink:",   "setScriptLinkType:", "setScriptMessage:"};

}  // namespace

EditPaneCell::EditPaneCell(const CellSeed& seed) : TextCell("EditPaneCell") {
    setEditTag(seed.tag);
    setEditLevel(seed.level);
    setTextStyle(2, seed.prefs);
    std::shared_ptr<GEDCOMObject> shown = seed.structure;
    // A record answers its ID as its contents; its own text (a note's) is
    // its first "CONC" line, made by the first commit when missing.
    if (std::dynamic_pointer_cast<GEDCOMRecord>(shown)) {
        setEditTag(kRecordTextTag);
        setEditLevel(1);
        shown = shown->firstChildWithTag(kRecordTextTag);
    }
    // May be null when a record has no text line yet; the pane then shows the hint.
    setStructure(shown);
}

bool EditPaneCell::respondsTo(std::string_view selector) const {
    return TextCell::respondsTo(selector) ||
           std::find(kPaneSelectors.begin(), kPaneSelectors.end(), selector) != kPaneSelectors.end();
}

bool EditPaneCell::takeProperty(std::string_view selector, const std::vector<std::string>& values) {
    const std::string value = values.empty() ? std::string() : values.front();
    if (selector == "setPanePosition:") {
        const std::string word = asciiLower(value);
        // Any word but left, right or top, an empty one included, means the bottom.
        orient_ = word == "left" ? Left : word == "right" ? Right : word == "top" ? Top : Bottom;
        return true;
    }
    if (selector == "setFraction:") {
        const double share = parseDouble(value).value_or(0);
        // Text that is no number counts as 0, and shares below 0.1 become an even split: "0.05"
        // gives 0.5, "0.3" stays 0.3.
        fraction_ = share < 0.1 ? 0.5 : share;
        return true;
    }
    if (selector == "setEditable:") {
        editable_ = asciiLower(value) == "yes";
        refresh();
        return true;
    }
    if (selector == "setScriptLink:") {
        menuScripts_.push_back({value, 0, std::nullopt});
        return true;
    }
    if (selector == "setScriptLinkType:") return EditValueCell::processScriptLinkType(value, menuScripts_);
    if (selector == "setScriptMessage:") return EditValueCell::processScriptMessage(value, menuScripts_);
    return TextCell::takeProperty(selector, values);
}

void EditPaneCell::appendText(const std::string& text) {
    // Only the first call counts, even if its text is empty.
    if (hintTaken_) return;
    hintTaken_ = true;
    hint_ = text;
}

void EditPaneCell::setLocked(bool locked) {
    // Kept apart from editable_, so unlocking does not open a pane the template made read-only.
    locked_ = locked;
    refresh();
}

void EditPaneCell::setPane(CellPane* pane) {
    TextCell::setPane(pane);
    // loadText uses pane() without a test, so it runs only once a pane is set.
    if (pane) loadText();
}

void EditPaneCell::loadText() {
    const std::string contents = structureContents();
    std::string shown = contents.empty() ? hint_ : contents;
    const bool html = isHTMLText(shown) > 0;
    viewType_ = html && pane()->currentHtmlSourceMode() == PaneShowsPage ? PaneShowsPage : PaneShowsText;
    // Written back because the cell may have settled on plain text although the window asked for a
    // page.
    pane()->setCurrentHtmlSourceMode(viewType_);
    // Emptied first, so that a text view or a failed page does not keep the previous file's path.
    pageFile_.clear();
    if (viewType_ == PaneShowsPage) {
        const auto record = pane()->paneRecord();
        HTMLPage::Request request;
        request.isReport = record && record->isType("_RPT");
        request.model = OtherRecordWatch::paneModel(pane());
        request.url = true;
        request.addMap = true;
        std::string error;
        pageFile_ = HTMLPage::prepare(contents, request, &error).value_or(std::string());
        if (pageFile_.empty()) pane()->failedToSaveHTML(error);
    }
    changed_ = false;
    setText(std::move(shown));
}

int EditPaneCell::endStructureEditing(bool) {
    // With no structure the pane holds the hint; this test keeps an untouched hint from being
    // stored as data.
    if (!changed_) return EditSet;
    changed_ = false;
    const std::string typed = EditTextCell::normalised(typedText());
    const auto shown = structure();
    // Compared after normalising, so differences that normalising removes make no undo step.
    // Without a structure, empty text counts as unchanged.
    if (shown ? shown->contents() == typed : typed.empty()) return EditSet;
    setText(typed);
    return editStructure(typed, std::string(kUndoName));
}

bool EditPaneCell::attachCSS(const std::string& recordID) {
    // The marker is set in a copy, so a refusal leaves the pane's text as it was.
    std::string typed = typedText();
    if (!HTMLTextEditing::attachCSSComment(typed, recordID)) {
        // Plain text has no block to mark; the same sheet again is no fault.
        if (isHTMLText(typed) == 0) beep();
        return false;
    }
    setText(std::move(typed));
    // Nothing is stored here; the mark makes the next endStructureEditing commit the new text.
    changed_ = true;
    return true;
}

void EditPaneCell::updateStructure() {
    const std::string contents = structureContents();
    // Changed from elsewhere while the user types here: the typing stays.
    if (contents != typedText() && changed_ && pane()) pane()->changedWhileTyped(*this, contents);
    else if (contents != typedText()) setText(contents);
    // A rendered page does not follow setText, so the pane is reloaded to show the new contents.
    if (viewType_ == PaneShowsPage && pane()) pane()->reloadPane();
}

void EditPaneCell::structureWillRemove() {
    TextCell::structureWillRemove();
    setText(std::string());
}

}  // namespace kl
