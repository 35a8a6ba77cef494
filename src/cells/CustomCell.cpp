/*
 * Keeps a pane cell tied to its GEDCOM structure and writes edited values back into the record.
 * setStructure moves the observers to a new structure, whose changes then arrive through
 * updateStructure and structureWillRemove. A commit runs through editStructure, which sets,
 * removes or creates a line; for the last two it asks locateAfterStructure to search the data
 * cells before this one for a parent and a sibling. storeTypedValue wraps that commit and the
 * pane's follow-up in one undo group. Most look and size operations are empty defaults for
 * subclasses to override.
 */
#include "cells/CustomCell.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "cells/CellPane.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/GroupedRecord.h"
#include "model/ModelNotifications.h"

namespace kl {

namespace {

// The operations every cell has.
constexpr std::array<std::string_view, 7> kBaseSelectors{
    "appendText:",  "appendHelp:",   "changeCellFontName:size:color:", "setMinHeight:",
    "setMaxHeight:", "setMaxWidth:", "addWatchStructures:"};

// A text without font metrics at hand: about half an em per character.
double estimatedWidth(const std::string& text, double fontSize) {
    // Counts UTF-8 lead bytes only, so an accented letter counts once: "Zoë" is 4 bytes but 3
    // characters, which at size 12 gives 3 * 12 * 0.55 = 19.8.
    std::size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
    return static_cast<double>(characters) * fontSize * 0.55;
}

}  // namespace

CustomCell::CustomCell(std::string className) : className_(std::move(className)) {}

CustomCell::~CustomCell() = default;

std::string CustomCell::description() const {
    if (auto shown = structure())
        return className_ + ": structure: " + std::to_string(shown->glevel()) + " " + shown->gtag() + " " +
               std::string(shown->contents());
    return className_ + ": empty: " + std::to_string(editLevel_) + " " + editTag_;
}

void CustomCell::setStructure(const std::shared_ptr<GEDCOMObject>& structure) {
    // The old observers go first, so a cell given nullptr or another structure hears nothing more
    // from the old one. Watches added by addWatchStructures are kept apart and stay.
    contentsObservation_.reset();
    removalObservation_.reset();
    structure_ = structure;
    if (!structure) return;
    const GEDCOMObject* node = structure.get();
    auto& center = NotificationCenter::defaultCenter();
    // The callbacks hold a bare this, so the handles must not outlive the cell; as members they
    // end with it.
    contentsObservation_ = center.addObserver(notification_names::RecordStructureContentsChanged, node,
                                              [this](const Notification&) { updateStructure(); });
    removalObservation_ = center.addObserver(notification_names::RecordStructureWillRemove, node,
                                             [this](const Notification&) { structureWillRemove(); });
}

std::string CustomCell::structureContents() const {
    auto shown = structure();
    return shown ? std::string(shown->contents()) : std::string();
}

namespace {

// The value a new record's text gives the line of this level and tag, its
// CONC and CONT lines joined; a level of 0 stands for the record's own
// value, whose continuation lines open the text.
std::optional<std::string> starterValue(const std::string& text, int level, const std::string& tag) {
    // An unset value means the line has not been found yet; once set, the loop only collects
    // continuation lines. For level 1 and NAME, "1 NAME Male /New/" followed by "1 SEX M" sets
    // "Male /New/" and then returns at the SEX line.
    std::optional<std::string> value;
    if (level == 0) value = std::string();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // A line reads level, tag, value, split at the first two spaces only, so spaces inside the
        // value survive. A line without any space is skipped, and one without a second space has
        // an empty value.
        const std::size_t tagAt = line.find(' ');
        if (tagAt == std::string::npos) continue;
        const std::size_t valueAt = line.find(' ', tagAt + 1);
        const int lineLevel = std::atoi(line.c_str());
        const std::string lineTag =
            line.substr(tagAt + 1, valueAt == std::string::npos ? std::string::npos : valueAt - tagAt - 1);
        const std::string lineValue = valueAt == std::string::npos ? std::string() : line.substr(valueAt + 1);
        if (value) {
            // Continuation lines sit one level below the line they extend. CONC joins directly and
            // CONT starts a new line; anything else ends the value.
            if (lineLevel == level + 1 && lineTag == "CONC") *value += lineValue;
            else if (lineLevel == level + 1 && lineTag == "CONT") *value += "\n" + lineValue;
            else return value;
        } else if (lineLevel == level && lineTag == tag) {
            value = lineValue;
        }
    }
    return value;
}

}  // namespace

bool CustomCell::showsStarterText() const {
    // Takes the record from the structure, not from the pane. Empty contents never count as
    // starter text, even where the new record's value would be empty too.
    auto shown = structure();
    GEDCOMRecord* record = shown ? shown->theRecord() : nullptr;
    if (!record || shown->contents().empty()) return false;
    // A person is made male or female, each with a name of its own.
    for (bool choice : {false, true})
        if (starterValue(record->textForNewRecord(choice), shown->glevel(), shown->gtag()) == shown->contents())
            return true;
    return false;
}

void CustomCell::setView(std::unique_ptr<CellView> view) {
    view_ = std::move(view);
    if (view_) {
        // The view gets its frame before it first draws the cell. A null view just drops the old
        // one, and the frame stays in frame_ for the next.
        view_->setFrame(frame_);
        view_->refresh(*this);
    }
}

void CustomCell::setViewFrame(const CellRect& frame) {
    frame_ = frame;
    if (view_) view_->setFrame(frame_);
}

void CustomCell::offsetViewFrame(double dy) {
    CellRect moved = frame_;
    moved.y += dy;
    // Goes through the virtual setter, so a subclass that overrides it also learns of moves made
    // here and by retileShift.
    setViewFrame(moved);
}

void CustomCell::retileShift(double shift, double limit) {
    // With shift 20 and limit 100, a cell at 100 stays and one at 101 moves to 121.
    if (frame_.y > limit) offsetViewFrame(shift);
}

void CustomCell::refresh() {
    if (view_) view_->refresh(*this);
}

void CustomCell::setText(std::string text) {
    text_ = std::move(text);
    refresh();
}

bool CustomCell::respondsTo(std::string_view selector) const {
    // A subclass adds its own names and falls back to this, as CreateLinkButton does for
    // "addOptionalTag:".
    return std::find(kBaseSelectors.begin(), kBaseSelectors.end(), selector) != kBaseSelectors.end();
}

// Listed in kBaseSelectors although it does nothing here, so a template may use it on a cell that
// shows no text without causing an error.
void CustomCell::appendText(const std::string&) {}

void CustomCell::appendHelp(const std::string& text) {
    look_.help += text;
    refresh();
}

void CustomCell::changeCellFontName(const std::optional<Font>&, const std::optional<Color>&, double,
                                    const std::optional<Color>&) {}

// The operations from here to takeProperty are not in kBaseSelectors. A subclass that overrides
// one must also name it in respondsTo, or the pane builder treats it as missing.
void CustomCell::setFont(const Font&) {}
void CustomCell::sizeToFit(double) {}
void CustomCell::sizeToWidth() {}
bool CustomCell::cellAlignment(const std::string&) { return false; }
bool CustomCell::cellBordered(const std::string&) { return false; }
void CustomCell::cellBorderColor(const std::optional<Color>&) {}
void CustomCell::cellBorderWidth(double) {}
void CustomCell::cellBackgroundColor(const std::optional<Color>&) {}
void CustomCell::cellImageSize(double, double) {}
bool CustomCell::takeProperty(std::string_view, const std::vector<std::string>&) { return false; }

void CustomCell::addWatchStructures(const std::vector<std::shared_ptr<GEDCOMObject>>& structures) {
    auto& center = NotificationCenter::defaultCenter();
    for (const auto& watched : structures) {
        if (!watched) continue;
        const GEDCOMObject* node = watched.get();
        auto update = [this](const Notification&) { updateStructure(); };
        // A watched record reports changes among its structures, while a single structure reports
        // its contents and its removal. Each leads to updateStructure, so the removal of a watched
        // structure does not detach the cell from its own.
        if (dynamic_cast<const GEDCOMRecord*>(node)) {
            watches_.push_back(center.addObserver(notification_names::RecordStructuresChanged, node, update));
        } else {
            watches_.push_back(center.addObserver(notification_names::RecordStructureContentsChanged, node, update));
            watches_.push_back(center.addObserver(notification_names::RecordStructureWillRemove, node, update));
        }
    }
}

void CustomCell::watchRecordView(const std::string& word) {
    // The tags are resolved once, to the first child of each. A child added to the record later is
    // not watched until this runs again.
    const auto record = std::dynamic_pointer_cast<GEDCOMRecord>(structure());
    if (!record || (word != "view" && word != "altview")) return;
    const auto tags = word == "view" ? record->viewTags() : record->altViewTags();
    if (!tags) return;
    std::vector<std::shared_ptr<GEDCOMObject>> watched;
    for (const std::string& tag : *tags)
        if (auto child = record->firstChildWithTag(tag)) watched.push_back(child);
    addWatchStructures(watched);
}

double CustomCell::measureText(const std::string& text) const {
    if (view_) return view_->textWidth(text);
    return estimatedWidth(text, look_.font ? look_.font->size : 12);
}

double CustomCell::measureHeight() const {
    if (view_) return view_->textHeight();
    // Without a view or a font the size is taken as 12, which gives a line height of 15.
    return (look_.font ? look_.font->size : 12) * 1.25;
}

void CustomCell::beep() {
    if (view_) view_->beep();
}

std::shared_ptr<GEDCOMRecord> CustomCell::theRecord() const { return pane_ ? pane_->paneRecord() : nullptr; }

// ---- the commit

int CustomCell::editStructure(const std::string& text, const std::optional<std::string>& undoMessage) {
    // The text is not compared with the old contents here: an unchanged one would still set the
    // change date and name an undo action, so callers compare first.
    std::shared_ptr<GEDCOMRecord> record = theRecord();
    if (!record) return EditSet;
    UndoManager* undo = record->undoManager();
    // Puts the edit and the change date into one undo step. No path below returns early; a new
    // return before endUndoGrouping would leave the group open.
    if (undo) undo->beginUndoGrouping();
    int result = EditSet;
    bool changed = true;
    std::shared_ptr<GEDCOMObject> shown = structure();
    auto shownStructure = structureRefOf(shown);
    const std::vector<CustomCell*> dataCells = pane_ ? pane_->dataCellsToCell(this) : std::vector<CustomCell*>{};

    // Only a line without children is removed when its text is emptied. One with children takes
    // the next branch and stays as an empty line that holds them.
    if (shownStructure && text.empty() && shownStructure->structures().empty()) {
        Location found = locateAfterStructure(dataCells, shownStructure, editLevel_, pane_);
        auto removed = structureRefOf(found.removeFrom);
        // A level-1 structure's parent is the record itself, found or not.
        if (!found.parent && removed && removed->glevel() == 1) found.parent = record;
        if (found.parent && removed) {
            // The node removed may be an ancestor of the cell's own structure, when the removal
            // would leave that ancestor empty.
            record->removeStructure(removed, found.parent.get(), pane_ ? pane_->mainBrowser() : nullptr);
            result = EditRemoved;
        } else {
            changed = false;
        }
    } else if (shownStructure) {
        shownStructure->setContents(text);
        if (text.empty() && shownStructure->quickComment()) shownStructure->setQuickComment(std::nullopt);
    } else if (!shown && !text.empty()) {
        Location found = locateAfterStructure(dataCells, nullptr, editLevel_, pane_);
        // Each missing parent lifts the insertion point one level. For a level 3 cell with
        // missingTags {"PLAC", "BIRT"}, n is 2 and topLevel is 1, so the record itself can serve
        // as parent.
        const int n = static_cast<int>(found.missingTags.size());
        const int topLevel = editLevel_ - n;
        if (!found.parent && topLevel == 1) found.parent = record;
        if (found.parent) {
            StructureRef top;
            if (n == 0) {
                top = GEDCOMStructure::make(record.get(), editLevel_, editTag_, text);
                // The cell edits what it made from now on: a second commit
                // before the pane is rebuilt (a place box reports its
                // chosen name once more) changes it instead of adding
                // another line of the tag.
                structure_ = top;
            } else {
                // The tags are listed nearest first, so the highest parent is the last one. In the
                // example BIRT is made at level 1, the loop runs for k = 0 and adds PLAC at 3 - 0
                // - 1 = 2, and the leaf follows at level 3.
                top = GEDCOMStructure::make(record.get(), topLevel, found.missingTags[n - 1], "");
                StructureRef below = top;
                for (int k = n - 2; k >= 0; --k) below = below->addLevel(editLevel_ - k - 1, found.missingTags[k], "");
                auto leaf = GEDCOMStructure::make(record.get(), editLevel_, editTag_, text);
                structure_ = leaf;
                top->addStructureAtLevel(leaf);
            }
            // The branch is complete before it enters the record, so missing parents and value
            // arrive in a single addition.
            record->addStructure(top, found.parent.get(), found.after.get(), false);
            result = EditCreated;
        } else {
            changed = false;
        }
    }
    if (changed) {
        record->setChangeDate();
        if (undo) undo->setActionName(undoMessage.value_or("Data entry changed"));
    }
    if (undo) undo->endUndoGrouping();
    // A value with nowhere to go is not stored; the user hears so.
    if (!changed) beep();
    return result;
}

int CustomCell::storeTypedValue(const std::string& text, const std::string& undoMessage, const std::string& typed) {
    const std::shared_ptr<GEDCOMRecord> record = theRecord();
    UndoManager* undo = record ? record->undoManager() : nullptr;
    // An outer group around the one editStructure opens, so that what the pane adds in
    // typingStored is undone together with the value.
    if (undo) undo->beginUndoGrouping();
    const int result = editStructure(text, undoMessage);
    // After a creation that found no parent there is still no structure, so the pane is not told
    // of a value that was not stored.
    if (pane_ && structure() && !text.empty()) pane_->typingStored(*this, typed);
    if (undo) undo->endUndoGrouping();
    return result;
}

CustomCell::Location CustomCell::locateAfterStructure(const std::vector<CustomCell*>& dataCells,
                                                      const std::shared_ptr<GEDCOMObject>& structure, int level,
                                                      const CellPane* pane) {
    Location location;
    const bool removing = structure != nullptr;
    location.removeFrom = structure;
    // A copy, because the search replaces the list when it moves on to a parent pane.
    std::vector<CustomCell*> cells = dataCells;
    // A group window nested in a template of its own kind would lead back to
    // a pane already searched; seeing a group twice ends the search.
    std::vector<const GroupedRecord*> groupsSeen;
    // The level of the node to be placed or removed; its parent is sought at L - 1. It drops by
    // one for each missing parent passed or each emptied parent taken along.
    int L = level;
    while (true) {
        bool switched = false;
        // Runs backwards from the cell nearest to the edited one, so the first match at a level is
        // the closest sibling or parent.
        for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
            CustomCell* cell = *it;
            std::shared_ptr<GEDCOMObject> x = cell->structure();
            if (!x) {
                // A cell without a structure one level up stands for a parent that has to be made.
                // In a removal such cells mean nothing and are passed over.
                if (!removing && cell->editLevel() == L - 1) {
                    location.missingTags.push_back(cell->editTag());
                    L -= 1;
                }
                continue;
            }
            if (!location.after && x->glevel() == L) location.after = x;
            if (x->glevel() != L - 1) continue;
            if (auto* group = dynamic_cast<const GroupedRecord*>(x.get())) {
                // The record of a child browser: go on in the parent's pane.
                if (std::find(groupsSeen.begin(), groupsSeen.end(), group) != groupsSeen.end()) return location;
                groupsSeen.push_back(group);
                // L stays as it is: the search goes on for the same parent level among the cells
                // of the other pane.
                cells = pane ? pane->dataCellsToGroupWith(group) : std::vector<CustomCell*>{};
                if (cells.empty()) return location;
                switched = true;
                // The list was just replaced, which invalidates the iterators of this loop, so it
                // must be left before the next step.
                break;
            }
            // A removal climbs only past a parent that has no text and no child besides the one
            // going. Removing the sole "2 DATE" under an empty "1 BIRT" makes BIRT the node to
            // remove and L 1. If no level 0 cell follows, parent stays null and editStructure puts
            // the record in its place.
            if (!removing || !x->contents().empty() || x->structures().size() > 1 || x->glevel() == 0) {
                location.parent = x;
                return location;
            }
            location.removeFrom = x;
            // The sibling found so far belonged to the level below and says nothing about the
            // place of x.
            location.after = nullptr;
            L -= 1;
        }
        // The cells ran out without a parent; the caller decides whether the record can take that
        // role.
        if (!switched) return location;
    }
}

}  // namespace kl
