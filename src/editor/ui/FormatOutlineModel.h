#pragma once
// OutlineModel: the format window's outline of the document's item lists
// and their items, and the renames typed into it (handed to the window once
// the row's editor has closed). Owned by its window. Main thread only.
#include <QAbstractItemModel>
#include <QBrush>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "editor/FormatDocument.h"
#include "editor/ui/FormatWindow.h"

namespace kl {

// The outline: the document's lists at the top level, their items below.
// A list row's internal id is 0; an item row's is its list's row + 1.
class OutlineModel : public QAbstractItemModel {
public:
    OutlineModel(FormatWindow& window, FormatDocument& document) : window_(window), document_(document) {}

    ItemList* listAt(const QModelIndex& index) const {
        if (!index.isValid() || index.internalId() != 0) return nullptr;
        return document_.rootLevel().at(static_cast<std::size_t>(index.row())).get();
    }
    ItemList* parentListOf(const QModelIndex& index) const {
        if (!index.isValid() || index.internalId() == 0) return nullptr;
        return document_.rootLevel().at(index.internalId() - 1).get();
    }
    std::shared_ptr<Template> itemAt(const QModelIndex& index) const {
        ItemList* list = parentListOf(index);
        return list ? list->objectAtIndex(static_cast<std::size_t>(index.row())) : nullptr;
    }
    QModelIndex indexOfList(const ItemList* list) const {
        const auto& lists = document_.rootLevel();
        for (std::size_t i = 0; i < lists.size(); ++i)
            if (lists[i].get() == list) return createIndex(static_cast<int>(i), 0, quintptr(0));
        return {};
    }
    QModelIndex indexOfItem(const std::shared_ptr<Template>& item, const ItemList* list) const {
        const QModelIndex parent = indexOfList(list);
        if (!parent.isValid()) return {};
        const auto& items = list->templates();
        const auto found = std::find(items.begin(), items.end(), item);
        if (found == items.end()) return {};
        return createIndex(static_cast<int>(found - items.begin()), 0, quintptr(parent.row() + 1));
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0 || row < 0) return {};
        if (!parent.isValid()) {
            if (static_cast<std::size_t>(row) >= document_.rootLevel().size()) return {};
            return createIndex(row, 0, quintptr(0));
        }
        const ItemList* list = listAt(parent);
        if (!list || static_cast<std::size_t>(row) >= list->count()) return {};
        return createIndex(row, 0, quintptr(parent.row() + 1));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == 0) return {};
        return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return static_cast<int>(document_.rootLevel().size());
        const ItemList* list = listAt(parent);
        return list ? static_cast<int>(list->count()) : 0;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        // A workspace script with unsaved changes shows in red.
        if (role == Qt::ForegroundRole) {
            const auto item = itemAt(index);
            if (document_.isScriptEditor() && item && !item->scriptSaved()) return QBrush(Qt::red);
            return {};
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        if (const ItemList* list = listAt(index)) return QString::fromStdString(list->name());
        if (const auto item = itemAt(index)) return QString::fromStdString(item->name());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const auto item = itemAt(index);
        // Workspace scripts take their names from their files.
        if (item && item->canDelete() && !document_.isScriptEditor()) flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const auto item = itemAt(index);
        if (role != Qt::EditRole || !item) return false;
        // The rename reloads the outline: let the editor close first.
        const std::string name = value.toString().toStdString();
        std::weak_ptr<Template> weak = item;
        QTimer::singleShot(0, &window_, [this, name, weak] {
            if (const auto target = weak.lock()) window_.changeTemplateName(name, target);
        });
        return false;
    }

private:
    FormatWindow& window_;
    FormatDocument& document_;
};

}  // namespace kl
