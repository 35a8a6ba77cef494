/*
 * Shows a PropertyTable in a Qt table view and turns typing, cell clicks and header clicks into
 * changes of it. The PropertyTable holds the rows; the model reads cells straight from it and
 * keeps only the row pointers it last showed, to work out where each row went. A change the table
 * reports comes back through its callback, which refreshes the model first and then tells the
 * owner. Installing new content and adding or deleting a row reset the model instead.
 */
#include "editor/ui/PropertyTableView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include "app/ui/AppAlerts.h"

namespace kl {

namespace {

QColor toQColor(const Color& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)); }

// Null means the row is past the end or has no entry for the column. The pointer leads into the
// row itself, so it holds only as long as that entry does.
const Value* cellValue(const PropertyTable& table, std::size_t row, const std::string& column) {
    if (row >= table.rows().size()) return nullptr;
    const auto found = table.rows()[row]->find(column);
    return found == table.rows()[row]->end() ? nullptr : &found->second;
}

// The pop-up of the variable types.
class TypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->addItems({"Number", "String", "Group"});
        return box;
    }
    // The box is not editable, so a text that is none of its three entries leaves the first one,
    // "Number", chosen.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

}  // namespace

class PropertyTableModel : public QAbstractTableModel {
public:
    PropertyTableModel(PropertyTable& table, QWidget* window) : table_(table), window_(window) {}

    // at() throws for a place outside the columns, so the index must be one the model has.
    const std::string& column(int index) const { return table_.columns().at(static_cast<std::size_t>(index)); }
    void reload() {
        beginResetModel();
        shown_ = table_.rows();
        endResetModel();
    }
    // The same rows in a new order, or with new values: the cells keep
    // their editors. A reset while a typed value is being committed (the
    // table re-sorts on every change) would close the editor under the
    // commit, and the cell that Tab moves to would lose what is typed next.
    // False when the rows were reset instead.
    bool refresh() {
        const auto& now = table_.rows();
        if (now.size() != shown_.size()) {
            reload();
            return false;
        }
        // The selection model turns its ranges into persistent indexes on this signal, so it has
        // to go out before the list is read; otherwise the selection would not move with its row.
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        // Rows are matched by pointer, not by place. If A, B, C became B, C, A, an editor on A
        // goes from row 0 to row 2. A row no longer in the table gets an invalid index.
        for (const QModelIndex& index : before) {
            const auto row = static_cast<std::size_t>(index.row());
            const auto moved = row < shown_.size() ? table_.indexOf(shown_[row]) : std::nullopt;
            after << (moved ? createIndex(static_cast<int>(*moved), index.column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        shown_ = now;
        emit layoutChanged();
        // The layout signal tells only of moved places, so new values need this one. Without rows
        // the last index would be row -1, hence the test.
        if (!shown_.empty())
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
        return true;
    }
    // The row shown at a place before the table last changed.
    PropertyTable::RowPtr shownRow(std::optional<std::size_t> place) const {
        // Answers from the old order, so it must be asked before refresh() replaces shown_.
        return place && *place < shown_.size() ? shown_[*place] : nullptr;
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.rows().size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.columns().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return QString::fromStdString(column(section));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto row = static_cast<std::size_t>(index.row());
        const std::string& name = column(index.column());
        const Value* value = cellValue(table_, row, name);
        if (!value) return {};
        // A color cell is painted as its background and has no text.
        if (const auto color = value->objectAs<ColorCell>()) {
            if (role == Qt::BackgroundRole) return toQColor(color->color);
            return {};
        }
        if (table_.kind() == PropertyTable::Kind::Fonts && name == "underline") {
            if (role == Qt::CheckStateRole) return value->toInteger() != 0 ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QString::fromStdString(table_.displayText(row, name));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const std::string& name = column(index.column());
        // The underline cell is a check box only: it is toggled through CheckStateRole and never
        // opens a text editor.
        if (table_.kind() == PropertyTable::Kind::Fonts && name == "underline") return flags | Qt::ItemIsUserCheckable;
        if (table_.canEditInPlace(static_cast<std::size_t>(index.row()), name)) flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const auto row = static_cast<std::size_t>(index.row());
        const std::string& name = column(index.column());
        if (role == Qt::CheckStateRole) {
            table_.setObjectValue(row, name, Value(value.toInt() == Qt::Checked ? 1 : 0));
            return true;
        }
        if (role != Qt::EditRole) return false;
        if (const auto refusal = table_.setObjectValue(row, name, Value(value.toString().toStdString()))) {
            // A silent refusal shows no message, but the edit is turned down all the same.
            if (!refusal->silent())
                AppAlerts::simpleOKAlert(refusal->message, refusal->information, window_, AlertButtons::Informational);
            return false;
        }
        // No dataChanged is sent here: the table's callback leads to refresh(), which sends it for
        // the whole table.
        return true;
    }

private:
    PropertyTable& table_;
    QWidget* window_;
    std::vector<PropertyTable::RowPtr> shown_;
};

// The callback uses model_, which is made after the table, so the table must not report a change
// before the constructor has set it.
PropertyTableView::PropertyTableView(PropertyTable::Kind kind, UndoManager& undo, std::function<void()> changed,
                                     QWidget* parent)
    : QTableView(parent) {
    // The table tells of each change after the rows moved: show them again
    // before the owner hears of it.
    table_ = std::make_unique<PropertyTable>(kind, undo, [this, changed] {
        reload();
        if (changed) changed();
    });
    model_ = new PropertyTableModel(*table_, this);
    model_->setParent(this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A single click opens no editor, which leaves it free for clickCell().
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    // The delegate is bound by place, so the type has to stay the third column. The view does not
    // take ownership of a delegate; its parent does.
    if (kind == PropertyTable::Kind::Variables) setItemDelegateForColumn(2, new TypeDelegate(this));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { clickColumn(model_->column(section)); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        clickCell(static_cast<std::size_t>(index.row()), model_->column(index.column()));
    });
    prompts_.chooseColor = [this](const Color& present) -> std::optional<Color> {
        const QColor chosen = QColorDialog::getColor(toQColor(present), this);
        // A cancelled dialog gives an invalid color; nullopt then makes clickCell() leave the cell
        // alone.
        if (!chosen.isValid()) return std::nullopt;
        return Color{chosen.redF(), chosen.greenF(), chosen.blueF(), chosen.alphaF()};
    };
    prompts_.chooseFont = [this](const Font& present) -> std::optional<Font> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, QFont(QString::fromStdString(present.family), int(present.size)), this);
        if (!ok) return std::nullopt;
        return Font{chosen.family().toStdString(), chosen.pointSizeF(),
                    (chosen.italic() ? Font::Italic : 0) | (chosen.bold() ? Font::Bold : 0)};
    };
}

PropertyTableView::~PropertyTableView() = default;

// All rows are replaced, so the model is reset, and the selection and any open editor go with the
// old rows.
void PropertyTableView::installDictionary(const Value& content, const std::string& name, bool plugin) {
    table_->getTemplateInfo(name, plugin);
    table_->installDictionary(content);
    model_->reload();
}

void PropertyTableView::reload() {
    // The selection follows its row to its new place.
    const PropertyTable::RowPtr row = model_->shownRow(selectedRow());
    // After a reorder the persistent indexes have already carried the selection along. Only a
    // reset loses it, and then the remembered row is looked up again; one that was deleted leaves
    // nothing selected.
    if (model_->refresh()) return;
    if (row)
        if (const auto index = table_->indexOf(row)) selectRow(*index);
}

std::optional<std::size_t> PropertyTableView::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return static_cast<std::size_t>(rows.first().row());
}

void PropertyTableView::selectRow(std::size_t row) { QTableView::selectRow(static_cast<int>(row)); }

// The selected row is read before the table changes. Selecting and editing the row answered must
// follow the reset, which would otherwise close the new editor.
void PropertyTableView::addDeleteRow(bool add) {
    const auto at = table_->addDeleteRow(add, selectedRow());
    model_->reload();
    if (at) {
        selectRow(*at);
        edit(model_->index(static_cast<int>(*at), 0));
    }
}

void PropertyTableView::clickCell(std::size_t row, const std::string& column) {
    if (row >= table_->rows().size()) {
        QApplication::beep();
        return;
    }
    // The row is kept by pointer because the dialogs below run their own event loop, in which the
    // rows may move; a row number could then mean another row.
    const PropertyTable::RowPtr record = table_->rows()[row];
    const Value* value = cellValue(*table_, row, column);
    if (value)
        if (const auto color = value->objectAs<ColorCell>()) {
            if (prompts_.chooseColor)
                if (const auto chosen = prompts_.chooseColor(color->color)) table_->setColor(record, *chosen, column);
            return;
        }
    if (value)
        if (const auto font = value->objectAs<FontCell>()) {
            if (prompts_.chooseFont)
                if (const auto chosen = prompts_.chooseFont(font->font)) table_->setFont(record, *chosen);
            return;
        }
    // A key that cannot be edited in place is handed to openOtherFile; without that prompt the
    // click does nothing.
    if (table_->kind() == PropertyTable::Kind::Properties && column == "key" &&
        !table_->canEditInPlace(row, column) && prompts_.openOtherFile) {
        prompts_.openOtherFile(table_->displayText(row, column));
        return;
    }
    if (table_->kind() == PropertyTable::Kind::Variables && column == "variable" && !table_->canEditInPlace(row, column))
        QApplication::beep();
}

void PropertyTableView::clickColumn(const std::string& column) {
    if (!table_->clickColumn(column)) {
        QApplication::beep();
        return;
    }
    reload();
    const auto& columns = table_->columns();
    const int section = static_cast<int>(std::find(columns.begin(), columns.end(), column) - columns.begin());
    horizontalHeader()->setSortIndicatorShown(true);
    // A sortOrder() of -1 shows the ascending mark, 0 or 1 the descending one.
    horizontalHeader()->setSortIndicator(section, table_->sortOrder() < 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace kl
