#pragma once
// Scrolling a table so that a row shows in the middle of its view, as the
// index window and the list dialogs of scripts do; and the one look of a
// records table (the index window's and the record picker's). GUI thread.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

namespace kl {

inline void centerScroll(QAbstractItemView& view, int row) {
    if (!view.model() || row < 0 || row >= view.model()->rowCount()) return;
    view.scrollTo(view.model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

// Whole rows of one fixed height, so scrolling a long list never measures
// rows; columns moved and clicked (to sort) in the header; measuring a
// column for widening reads at most 200 rows, not the list.
inline void setUpRecordsTable(QTableView& table, QAbstractItemView::SelectionMode selection) {
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(selection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSortingEnabled(false);
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.setAlternatingRowColors(true);
    table.verticalHeader()->hide();
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = table.horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    header->setResizeContentsPrecision(200);
}

}  // namespace kl
