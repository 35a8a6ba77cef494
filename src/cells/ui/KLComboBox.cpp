#include "cells/ui/KLComboBox.h"

#include <QAbstractListModel>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QWheelEvent>

#include "app/ui/FocusedText.h"
#include "cells/CellPane.h"
#include "cells/EditValueCell.h"
#include "cells/ui/KLTextField.h"
#include "cells/ui/PaneTyping.h"
#include "document/RecordIdsDrag.h"
#include "model/GEDCOMObject.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {

// The names as the index holds them now; the row count is taken when the
// names are read again, and a name asked for past the live list is empty.
class KLComboBox::NamesModel : public QAbstractListModel {
public:
    NamesModel(Names names, QObject* parent) : QAbstractListModel(parent), names_(std::move(names)) { reload(); }
    void reload() {
        beginResetModel();
        const auto* names = names_ ? names_() : nullptr;
        rows_ = names ? int(names->size()) : 0;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const auto* names = names_ ? names_() : nullptr;
        if (!names || index.row() < 0 || std::size_t(index.row()) >= names->size()) return {};
        return QString::fromStdString((*names)[std::size_t(index.row())]);
    }

private:
    Names names_;
    int rows_ = 0;
};

KLComboBox::KLComboBox(EditValueCell* cell, QWidget* parent) : QComboBox(parent), cell_(cell) {
    // Paste, drop, menu and commit as in every value field; the line edit
    // also makes the box editable.
    setLineEdit(new KLTextField(cell));
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(10);
    setAcceptDrops(true);
    lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this] {
        // A Return the field has just committed also activates the item of
        // its text: the commit made the pane one to rebuild, and the box
        // that goes with it has nothing left to store.
        if (!cell_ || (cell_->pane() && cell_->pane()->reloadPending())) return;
        cell_->setChanged(true);
        // After the pop-up has closed and the text is the item's.
        QTimer::singleShot(0, this, [this] {
            if (cell_) cell_->endStructureEditing(true);
        });
    });
}

void KLComboBox::setParentCell(EditValueCell* cell) {
    cell_ = cell;
    if (auto* field = qobject_cast<KLTextField*>(lineEdit())) field->setParentCell(cell);
}

void KLComboBox::setNames(Names names) { namesSource_ = std::move(names); }

void KLComboBox::reloadNames() {
    if (!namesSource_) return;
    // Reading the list must not change what the field shows, nor what is
    // selected in it (the next key typed replaces that).
    const QString shown = currentText();
    const bool changedBefore = cell_ && cell_->changed();
    QLineEdit* line = lineEdit();
    const int selected = line && line->hasSelectedText() ? line->selectionStart() : -1;
    const int selectedLength = line ? int(line->selectedText().size()) : 0;
    const int caret = line ? line->cursorPosition() : 0;
    if (!names_) {
        // Made when first wanted: a pane holds many place fields, and
        // building it is what the user waits for.
        names_ = new NamesModel(namesSource_, this);
        setModel(names_);
        auto* completion = new QCompleter(names_, this);
        completion->setCompletionMode(QCompleter::InlineCompletion);
        completion->setCaseSensitivity(Qt::CaseSensitive);
        setCompleter(completion);
    } else {
        names_->reload();
    }
    setCurrentIndex(-1);
    if (currentText() != shown) setEditText(shown);
    if (line && line->text() == shown) {
        // The caret stays at its end of the selection: at its start after
        // an inline completion, so the next key typed replaces the rest.
        if (selected >= 0 && caret == selected) line->setSelection(selected + selectedLength, -selectedLength);
        else if (selected >= 0) line->setSelection(selected, selectedLength);
        else line->setCursorPosition(caret);
    }
    if (cell_) cell_->setChanged(changedBefore);
}

bool KLComboBox::event(QEvent* event) {
    if (PaneTyping::heldByWindow(*this, *event)) return true;
    return QComboBox::event(event);
}

void KLComboBox::showPopup() {
    // A box about to be rebuilt offers no names: one picked from it would
    // be committed into a pane that is going.
    if (cell_ && cell_->pane() && cell_->pane()->reloadPending()) return;
    reloadNames();
    if (!listTakesFont_) {
        listTakesFont_ = true;
        QEvent fontChanged(QEvent::FontChange);
        QComboBox::changeEvent(&fontChanged);
    }
    QComboBox::showPopup();
}

void KLComboBox::changeEvent(QEvent* event) {
    // Given a font, a combo box makes its pop-up list, a window with a view
    // of its own, only to give the font to it: a pane of thousands of place
    // fields, few of them ever opened, was built at twice the cost, and
    // each list posted the layout request that has Qt look through every
    // event the build had posted. The list is made when it first opens.
    if (event->type() == QEvent::FontChange && !listTakesFont_) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

void KLComboBox::showEvent(QShowEvent* event) {
    // The pane gives the box its size. A combo box first shown asks its
    // parent to lay it out again, to size itself to its contents, and each
    // such ask has Qt look through every event posted before it: square in
    // the place fields of a pane shown whole.
    QWidget::showEvent(event);
}

void KLComboBox::focusInEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason) reloadNames();
    QComboBox::focusInEvent(event);
}

bool KLComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!drag->mimeData()->hasFormat(kRecordIdsMimeType)) break;
            if (event->type() == QEvent::DragEnter) dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            else if (event->type() == QEvent::DragMove) dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            else dropEvent(drag);
            return true;
        }
        default: break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void KLComboBox::commitIfChanged() {
    if (cell_ && cell_->changed()) cell_->endStructureEditing(true);
}

void KLComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (focused_text::userLeft(*event)) commitIfChanged();
}

void KLComboBox::wheelEvent(QWheelEvent* event) {
    // Ignored, so it goes on to the scroller that holds the pane.
    event->ignore();
}

void KLComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    auto shown = cell_ ? cell_->structure() : nullptr;
    // Clear of the pop-up button.
    if (shown && shown->quickComment() && !shown->quickComment()->empty()) drawCommentIcon(*this, 45, 0.8);
}

std::shared_ptr<GEDCOMRecord> KLComboBox::droppedPlace(const QMimeData* data) const {
    if (!data || !lookup_ || !data->hasFormat(kRecordIdsMimeType)) return nullptr;
    const auto drag = decodeRecordIdsDrag(data->data(kRecordIdsMimeType).toStdString());
    if (!drag || drag->ids.size() != 1) return nullptr;
    auto record = lookup_(drag->documentKey, drag->ids.front());
    return record && record->isType("_PLC") ? record : nullptr;
}

void KLComboBox::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedPlace(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasFormat(kRecordIdsMimeType) || event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    QComboBox::dragEnterEvent(event);
}

void KLComboBox::dragMoveEvent(QDragMoveEvent* event) {
    if (droppedPlace(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void KLComboBox::dropEvent(QDropEvent* event) {
    auto place = droppedPlace(event->mimeData());
    if (!place || !cell_) {
        event->ignore();
        return;
    }
    const std::string name = place->viewName();
    if (auto shown = structureRefOf(cell_->structure())) {
        // The structure registers its undo and tells its cells.
        shown->setContents(name);
    } else {
        setEditText(QString::fromStdString(name));
        cell_->setChanged(true);
        cell_->endStructureEditing(false);
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace kl
