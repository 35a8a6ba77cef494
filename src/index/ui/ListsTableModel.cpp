/*
 * Shows the store's record lists as a one-column table and passes renames and drops on to the
 * store's lists and an installed handler. Names and icons are read from the store on request, but
 * the row count is a copy taken at construction and in reload(), so lists added or removed reach
 * the views only after a reload. A drag out carries one row and the document key, which
 * draggedListRow() checks on the way back. A drop becomes a single target row, about which the
 * handler is first asked and then told to perform.
 */
#include "index/ui/ListsTableModel.h"

#include <QMimeData>

#include <cstdint>
#include <cstring>

#include "app/ui/LibraryIcons.h"
#include "document/RecordIdsDrag.h"

#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"

namespace kl {

ListsTableModel::ListsTableModel(RecordsIndices& index, QObject* parent)
    : QAbstractTableModel(parent), index_(index), rows_(static_cast<int>(index.count())) {}

// The count changes between the two reset calls because views must not see it move outside them. A
// reset also clears a view's selection, so the caller has to restore it.
void ListsTableModel::reload() {
    beginResetModel();
    rows_ = static_cast<int>(index_.count());
    endResetModel();
}

int ListsTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ListsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole && role != Qt::DecorationRole)
        return {};
    const auto& lists = index_.lists();
    const auto row = static_cast<std::size_t>(index.row());
    // Between a change in the store and the next reload the row may lie past the end of the lists;
    // it then answers empty.
    if (row >= lists.size() || !lists[row]) return {};
    if (role == Qt::DecorationRole) return LibraryIcons::listIcon(*lists[row]);
    return QString::fromStdString(lists[row]->name());
}

QVariant ListsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return tr("Records");
    return {};
}

Qt::ItemFlags ListsTableModel::flags(const QModelIndex& index) const {
    // Past the last row takes drops too (multimedia files, lists moved to
    // the end); the handler says which.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const auto& lists = index_.lists();
    const auto row = static_cast<std::size_t>(index.row());
    if (row < lists.size() && lists[row] && lists[row]->listType() == ListUserAlbum) flags |= Qt::ItemIsEditable;
    return flags;
}

bool ListsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags test also turns away invalid indexes, rows past the end and null lists, so the
    // lookup below needs no checks of its own.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const auto list = index_.lists()[static_cast<std::size_t>(index.row())];
    const std::string name = value.toString().trimmed().toStdString();
    if (name.empty() || name == list->name()) return false;
    // The store knows the edited row only while setName() runs; every path that sets it must put
    // it back to -1.
    index_.setEditRowIndex(index.row());
    list->setName(name);
    if (UndoManager* undo = list->model() ? list->model()->undoManager() : nullptr)
        undo->setActionName("Records Album Name Change");
    index_.setEditRowIndex(-1);
    emit dataChanged(index, index);
    return true;
}

QStringList ListsTableModel::mimeTypes() const {
    return {kRecordIdsMimeType, kRecordListMimeType, "text/uri-list", "text/x-moz-url", "image/png", "image/jpeg"};
}

QMimeData* ListsTableModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.front().isValid()) return nullptr;
    const std::int32_t row = indexes.front().row();
    auto* data = new QMimeData;
    // Only the first index travels, as the raw bytes of the integer.
    data->setData(kRecordListMimeType, QByteArray(reinterpret_cast<const char*>(&row), sizeof row));
    data->setData(kRecordListDocumentMimeType, QByteArray::fromStdString(documentKey_));
    return data;
}

std::optional<int> ListsTableModel::draggedListRow(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRecordListMimeType)) return std::nullopt;
    if (data->data(kRecordListDocumentMimeType).toStdString() != documentKey_) return std::nullopt;
    const QByteArray bytes = data->data(kRecordListMimeType);
    // The size is checked before the copy, and memcpy is used because the bytes need not be
    // aligned for an integer. The row is not compared with the current count here.
    if (bytes.size() != sizeof(std::int32_t)) return std::nullopt;
    std::int32_t row = 0;
    std::memcpy(&row, bytes.constData(), sizeof row);
    return row;
}

namespace {

// On a row is that row; between rows, the row below; elsewhere past the
// last row.
int dropRow(int row, const QModelIndex& parent, int rows) {
    // With 5 rows, a drop on row 2 gives 2, one between rows 1 and 2 gives 2 as well, and one on
    // the empty area (row -1, no parent) gives 5.
    if (parent.isValid()) return parent.row();
    return row >= 0 ? row : rows;
}

}  // namespace

bool ListsTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                      const QModelIndex& parent) const {
    return dropHandler_ && data && dropHandler_(data, dropRow(row, parent, rows_), false);
}

bool ListsTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) {
    // Asks the handler once more before performing, which also covers a missing handler or null
    // data.
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    return dropHandler_(data, dropRow(row, parent, rows_), true);
}

}  // namespace kl
