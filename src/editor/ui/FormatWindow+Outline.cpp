// The format window's outline: which item is selected, reloading the rows
// around a change, and the list an item belongs to.
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

#include "editor/ui/FormatWindow.h"
#include "editor/ui/FormatOutlineModel.h"

namespace kl {

// Returns false if the item has no row under that list. The list is needed because an item may
// have a row in the search results as well as in its own list. The parent is expanded first so
// that the row can be seen and scrolled to.
bool FormatWindow::selectTemplate(const TemplatePtr& item, const ItemList* list) {
    const QModelIndex index = model_->indexOfItem(item, list);
    if (!index.isValid()) return false;
    outline_->expand(index.parent());
    outline_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outline_->setCurrentIndex(index);
    outline_->scrollTo(index);
    return true;
}

void FormatWindow::initialSelect() {
    if (document_.isScriptEditor()) return;
    ItemList* list = document_.listForName("Record Editing");
    if (!list) return;
    TemplatePtr item = list->objectNamed("INDI Record Editing");
    // Without an item of that name the first one of the list is selected.
    if (!item) item = list->objectAtIndex(0);
    if (item) selectTemplate(item, list);
}

// Gives the item together with the list its row is under, so that reloadOutline can find the same
// row again; both are null without a selection.
FormatWindow::Selection FormatWindow::outlineSelection() const {
    const QModelIndexList rows = outline_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return {model_->itemAt(rows.first()), model_->parentListOf(rows.first())};
}

// Rebuilds the rows, then restores the expanded lists and the given selection. It does not refresh
// the editors itself; callers go on to updateDisplay or select an item.
void FormatWindow::reloadOutline(const Selection& keep) {
    std::vector<const ItemList*> expanded;
    // Read before the reload and kept as list pointers, since model indexes need not stay valid
    // across it.
    for (const auto& list : document_.rootLevel())
        if (outline_->isExpanded(model_->indexOfList(list.get()))) expanded.push_back(list.get());
    const TemplatePtr& selected = keep.first;
    const ItemList* selectedList = keep.second;
    loading_ = true;
    model_->reload();
    for (const ItemList* list : expanded) outline_->expand(model_->indexOfList(list));
    const QModelIndex index = selected ? model_->indexOfItem(selected, selectedList) : QModelIndex();
    if (index.isValid()) {
        outline_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // A removed item leaves no row selected, so nothing else is shown.
        outline_->selectionModel()->clear();
    }
    loading_ = false;
}

// Finds the list that owns the item, comparing pointers and not names. The search results only
// repeat items of other lists, so they are skipped.
ItemList* FormatWindow::listOf(const TemplatePtr& item) const {
    for (const auto& list : document_.rootLevel()) {
        if (list->type() == SearchResultsType) continue;
        const auto& items = list->templates();
        if (std::find(items.begin(), items.end(), item) != items.end()) return list.get();
    }
    return nullptr;
}

ItemList* FormatWindow::searchResults() const {
    for (const auto& list : document_.rootLevel())
        if (list->type() == SearchResultsType) return list.get();
    return nullptr;
}

}  // namespace kl
