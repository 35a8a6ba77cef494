/*
 * Two text fields that store something other than what they plainly show or let the user do. The
 * name field converts both ways: structure contents pass through shownName on the way to the
 * screen, and typed text is turned back into GEDCOM form when editing ends, before it is compared
 * and stored. The address field turns on one flag, editing_, which fieldEditable consults: a mouse
 * press or the menu sets it, a click that selects nothing opens the address while it is clear, and
 * leaving the field posts a deferred call that clears it again.
 */
#include "cells/NameAndURLCells.h"

#include "app/AppController.h"
#include "cells/CellPane.h"
#include "cells/WebPaneLinks.h"
#include "foundation/MainThread.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é", two bytes long,
// counts once against the length limits.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

// ---- names

std::string EditNameCell::shownName(const std::string& name) {
    return GEDCOMRecord::formatName(name, 3).value_or(name);
}

EditNameCell::EditNameCell(const CellSeed& seed) : EditValueCell(seed, "EditNameCell") {
    showText(shownName(structureContents()));
}

void EditNameCell::showStructureText(const std::string& contents) {
    // The comparison is with the raw contents, so a field showing "John Smith" for "John /Smith/"
    // is set again.
    if (fieldText() != contents) showText(shownName(contents));
}

int EditNameCell::endStructureEditing(bool) {
    if (!changed()) return EditSet;
    setChanged(false);
    const std::string typed = fieldText();
    const std::string gedcom = typed.empty() ? typed : GEDCOMRecord::formatUserName(typed);
    auto stored = structure();
    // Without a structure, only empty text counts as unchanged. The field is still rewritten,
    // since the typed form may differ from the shown one.
    if (stored ? stored->contents() == gedcom : gedcom.empty()) {
        showText(shownName(gedcom));
        return EditSet;
    }
    showText(shownName(gedcom));
    return storeTyping(gedcom, kUndoName);
}

std::vector<EditValueCell::MenuItem> EditNameCell::menuItems() const {
    std::vector<MenuItem> items{{"FamilySearch", kFamilySearchTag}};
    for (auto& item : EditValueCell::menuItems()) items.push_back(std::move(item));
    return items;
}

void EditNameCell::cellMenuAction(int tag, const std::string& title) {
    if (tag == kFamilySearchTag) {
        if (pane()) pane()->tryFamilySearch();
        return;
    }
    EditValueCell::cellMenuAction(tag, title);
}

// ---- addresses

EditURLCell::EditURLCell(const CellSeed& seed) : EditValueCell(seed, "EditURLCell") { editing_ = isShort(); }

// The deferred relock captures this, so it must not outlive the cell.
EditURLCell::~EditURLCell() { Dispatcher::current().cancelDeferred(this); }

bool EditURLCell::isShort() const { return !structure() || characters(structureContents()) <= kShortAddress; }

bool EditURLCell::respondingCell() const { return isShort(); }

bool EditURLCell::canEditNew() {
    if (!isShort()) return false;
    setEditing(true);
    return true;
}

void EditURLCell::setEditing(bool editing) {
    if (editing_ == editing) return;
    editing_ = editing;
    refresh();
}

std::vector<EditValueCell::MenuItem> EditURLCell::menuItems() const {
    std::vector<MenuItem> items{{"Edit Hyperlink (or option click)", kEditHyperlinkTag}};
    for (auto& item : EditValueCell::menuItems()) items.push_back(std::move(item));
    return items;
}

void EditURLCell::cellMenuAction(int tag, const std::string& title) {
    if (tag == kEditHyperlinkTag) {
        setEditing(true);
        if (view()) view()->takeFocus();
        return;
    }
    EditValueCell::cellMenuAction(tag, title);
}

void EditURLCell::beginMouseDown(bool altHeld) {
    inMouseDown_ = true;
    // Ten characters become editable on a plain press; eleven need Alt.
    if (!editing_ && (altHeld || characters(fieldText()) <= kShortAddress)) setEditing(true);
}

void EditURLCell::endMouseDown(bool selectedNothing) {
    inMouseDown_ = false;
    if (editing_ || !selectedNothing) return;
    const std::string address = fieldText();
    if (characters(address) >= kShortestOpened)
        WebPaneLinks::openOutside(address, [address] { AppController::openAddress(address); });
}

bool EditURLCell::shouldLock() const { return editing_ && characters(fieldText()) > kShortAddress; }

void EditURLCell::aboutToResignFirstResponder() {
    // Focus lost during a press in this field does not lock it; otherwise the lock waits until the
    // focus change is over.
    if (inMouseDown_ || !shouldLock()) return;
    Dispatcher::current().postDeferred(this, [this] { relockField(); });
}

void EditURLCell::relockField() {
    if (!structure()) {
        setEditing(true);
        return;
    }
    // An emptied field stays editable so that a new address can be typed.
    if (!fieldText().empty()) setEditing(false);
}

}  // namespace kl
