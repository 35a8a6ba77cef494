/*
 * Keeps the cells of one pane in a single ordered list and answers lookups by walking it. Adding a
 * cell gives it a pointer back to this pane, and removal or destruction clears that pointer. The
 * order matters: the first match wins, and some searches stop at a given cell or at the next
 * structure of the same level. A host, when set, is told of new views, a full clearing, the color
 * and height changes.
 */
#include "browser/EditBackgroundView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cells/GroupBox.h"
#include "cells/StructuresLink.h"
#include "model/GroupedRecord.h"
#include "foundation/NotificationCenter.h"

namespace kl {

EditBackgroundView::~EditBackgroundView() {
    // Cells are shared and may outlive the pane, so none may keep a pointer to it.
    for (const auto& cell : cells_) cell->setPane(nullptr);
}

void EditBackgroundView::addCustomCell(const std::shared_ptr<CustomCell>& cell) {
    if (!cell) return;
    cells_.push_back(cell);
    cell->setPane(this);
    // The view goes to the group box open at this moment, so the box must be set before its
    // contents are added. A host set later is not told of cells already listed.
    if (host_ && cell->hasView()) host_->addCellView(*cell, groupBox_);
}

// The host hears nothing of this cell, but lookups, locking and retiling still reach it.
void EditBackgroundView::addSplitCell(const std::shared_ptr<CustomCell>& cell) {
    if (!cell) return;
    cells_.push_back(cell);
    cell->setPane(this);
}

void EditBackgroundView::removeCustomCell(const CustomCell* cell) {
    // The cell removed while a pane is built (a section's placeholder, a
    // group box) is one of the last made: sought from the end, a pane of
    // many sections is not square in their count.
    auto it = std::find_if(cells_.rbegin(), cells_.rend(), [&](const auto& c) { return c.get() == cell; });
    if (it == cells_.rend()) return;
    (*it)->setPane(nullptr);
    // A reverse iterator's base() lies one past its element, hence the step first: for the last of
    // three cells, next(it).base() is index 2, the cell itself.
    cells_.erase(std::next(it).base());
}

void EditBackgroundView::removeCustomCells(bool notify) {
    // Posted while the cells are still listed and attached.
    if (notify) NotificationCenter::defaultCenter().post(BrowserWindowWillReload, window_);
    // Borrowed pointer into the list, dropped before the cells are released.
    groupBox_ = nullptr;
    while (!cells_.empty()) {
        cells_.back()->setPane(nullptr);
        cells_.back()->stopObserving();
        cells_.pop_back();
    }
    if (host_) host_->removeAllCellViews();
}

void EditBackgroundView::setRestricted(bool locked) {
    for (const auto& cell : cells_) cell->setLocked(locked);
}

// The content of a group box lies inside its margins and title.
double EditBackgroundView::groupLeftEdge() const {
    // With no box open the edge is 0. A box at x 10 with contentLeft 8 gives 18; a cell of another
    // class counts with its frame alone.
    if (!groupBox_) return 0;
    auto* box = dynamic_cast<const GroupBox*>(groupBox_);
    return groupBox_->viewFrame().x + (box ? box->contentLeft() : 0);
}

double EditBackgroundView::groupTopEdge() const {
    if (!groupBox_) return 0;
    auto* box = dynamic_cast<const GroupBox*>(groupBox_);
    return groupBox_->viewFrame().y + (box ? box->contentTop() : 0);
}

void EditBackgroundView::setBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    if (host_) host_->setBackgroundColor(backgroundColor_);
}

// List order is kept. The pointers are borrowed and hold only while the cells stay listed.
std::vector<CustomCell*> EditBackgroundView::respondingCells() const {
    std::vector<CustomCell*> responding;
    for (const auto& cell : cells_)
        if (cell->respondingCell()) responding.push_back(cell.get());
    return responding;
}

CustomCell* EditBackgroundView::setEditTabKeyLoop() const {
    auto responding = respondingCells();
    return responding.empty() ? nullptr : responding.front();
}

CustomCell* EditBackgroundView::cellForStructure(const GEDCOMObject* structure) const {
    // Cells may have no structure, so a null argument must not match them.
    if (!structure) return nullptr;
    for (const auto& cell : cells_)
        if (cell->structure().get() == structure) return cell.get();
    return nullptr;
}

CustomCell* EditBackgroundView::cellForStructure(const GEDCOMObject* structure, std::size_t index) const {
    auto responding = respondingCells();
    if (responding.empty()) return nullptr;
    if (structure)
        for (CustomCell* cell : responding)
            if (cell->structure().get() == structure) return cell;
    // The index serves when no responding cell shows the structure. Past the end it falls back to
    // the first: index 5 among three cells gives cell 0.
    return index < responding.size() ? responding[index] : responding.front();
}

CustomCell* EditBackgroundView::respondingCellForStructure(const GEDCOMObject* structure) const {
    auto shown = std::find_if(cells_.begin(), cells_.end(),
                              [&](const auto& c) { return structure && c->structure().get() == structure; });
    if (shown == cells_.end()) return nullptr;
    CustomCell* first = shown->get();
    if (first->respondingCell()) return first;
    for (auto it = shown + 1; it != cells_.end(); ++it) {
        CustomCell* cell = it->get();
        // A tagged cell at the same or a higher level starts another structure. From a level 1
        // cell, level 2 cells are searched and the next tagged level 1 cell ends it; untagged
        // cells never do.
        if (!cell->editTag().empty() && cell->editLevel() <= first->editLevel()) break;
        if (cell->respondingCell()) return cell;
    }
    // Nothing below responds, so the caller still gets the cell showing the structure; nullptr
    // means it is not shown.
    return first;
}

std::size_t EditBackgroundView::indexOfRespondingCell(const CustomCell* cell) const {
    auto responding = respondingCells();
    auto it = std::find(responding.begin(), responding.end(), cell);
    // An unlisted cell also gives 0, the same as the first one.
    return it == responding.end() ? 0 : std::size_t(it - responding.begin());
}

std::vector<CustomCell*> EditBackgroundView::dataCellsToCell(const CustomCell* cell) const {
    std::vector<CustomCell*> data;
    for (const auto& c : cells_) {
        // The cell itself is left out. A null or unlisted cell never stops the walk, so the whole
        // pane's data cells are returned.
        if (c.get() == cell) break;
        if (c->holdsDataCell()) data.push_back(c.get());
    }
    return data;
}

std::vector<CustomCell*> EditBackgroundView::dataCellsToGroupWith(const GEDCOMRecord* group) const {
    // A child pane asks its parent's pane, where the group's link stands.
    if (!parentPane_) return {};
    // Without the link (the parent is being rebuilt) the whole pane is the
    // best guess; with it, the search must not run into structures laid out
    // after the group.
    return parentPane_->dataCellsToCell(parentPane_->linkOfGroup(group));
}

StructuresLink* EditBackgroundView::cellWithTagLocation(const std::string& location) const {
    for (const auto& c : cells_)
        if (auto* link = dynamic_cast<StructuresLink*>(c.get()); link && link->tagLocation() == location) return link;
    return nullptr;
}

StructuresLink* EditBackgroundView::linkOfGroup(const GEDCOMRecord* group) const {
    if (!group) return nullptr;
    for (const auto& c : cells_)
        if (auto* link = dynamic_cast<StructuresLink*>(c.get()); link && link->groupRecord().get() == group)
            return link;
    return nullptr;
}

void EditBackgroundView::retileCells(CustomCell& cell, double change) {
    // Shifts under one unit either way are dropped, not saved up for the next call.
    if (std::fabs(change) < 1) return;
    // The changed cell adjusts first, since the others need its limit to shift.
    const double limit = cell.adjustSizeOnRetile(change);
    for (const auto& c : cells_)
        if (c.get() != &cell) c->retileShift(change, limit);
    height_ += change;
    if (host_) host_->heightChanged(height_);
}

}  // namespace kl
