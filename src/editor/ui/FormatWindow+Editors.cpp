// The format window's item editors: showing the selected item in the text
// view, its table or the image view, taking edits back into the item, and
// the text view's own undo steps.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "app/ui/AppAlerts.h"
#include "editor/SyntaxColorizer.h"
#include "editor/ui/FormatOutlineModel.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/PropertyTableView.h"
#include "editor/ui/QtImagePort.h"
#include "editor/ui/WXColoredTextView.h"

namespace kl {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Kinds of text shown without wrapping: program texts, whose lines matter.
bool unwrappedKind(const std::string& kind) {
    // An empty kind counts as program text too, so an item without an extension is shown
    // unwrapped; other kinds wrap at the width of the view.
    return kind == "py" || kind == "applescript" || kind == "txt" || kind == "klscpt" || kind == "css" || kind.empty();
}

std::string plainText(const QPlainTextEdit& view) { return view.toPlainText().toStdString(); }

}  // namespace

QWidget* FormatWindow::currentEditor() const { return editors_->currentWidget(); }

// Only the first selected row counts, and the result is null when no row is selected.
FormatWindow::TemplatePtr FormatWindow::selectedTemplate() const {
    const QModelIndexList rows = outline_->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->itemAt(rows.first());
}

// Takes pending edits from the editor back into the current item. It does nothing unless the
// document's changed flag is up, and it lowers that flag, so a second call before the next edit
// has no effect. The type values are ordered: text items run up to WorkspaceScriptType, table
// items follow below ImageType, and from ImageType on there is nothing to take back.
void FormatWindow::saveCurrentTemplate() {
    const auto current = document_.currentTemplate();
    if (!current || !document_.templateChanged()) return;
    if (current->type() <= WorkspaceScriptType) {
        current->setTemplateObject(Value(plainText(*textView_)));
        // The range is kept as start and length, so the direction of the selection is lost: one
        // dragged from 12 back to 5 is stored as 5 with length 7.
        const QTextCursor cursor = textView_->textCursor();
        current->setSelectedRange({static_cast<std::size_t>(cursor.selectionStart()),
                                   static_cast<std::size_t>(cursor.selectionEnd() - cursor.selectionStart())});
    } else if (current->type() < ImageType) {
        if (PropertyTableView* table = shownTable()) current->setTemplateObject(table->table().makeDictionary());
    }
    document_.setTemplateChanged(false);
    document_.updateChangeCount(true);
    emit documentChanged();
}

// Shows the item selected in the outline. The order matters: the outgoing item is saved while the
// editors still hold its content, then the new one is loaded, and only then does it become the
// document's current template.
void FormatWindow::updateDisplay() {
    const TemplatePtr item = selectedTemplate();
    if (!item) return;
    saveCurrentTemplate();
    // The selection is remembered even if the text was not edited, because saveCurrentTemplate
    // returns early in that case.
    if (const auto current = document_.currentTemplate()) {
        const QTextCursor cursor = textView_->textCursor();
        current->setSelectedRange({static_cast<std::size_t>(cursor.selectionStart()),
                                   static_cast<std::size_t>(cursor.selectionEnd() - cursor.selectionStart())});
    }
    // While this is up, a table that reports a change only sets tableChangedWhileLoading_, so
    // filling the editors does not count as an edit of the outgoing item.
    loading_ = true;
    tableChangedWhileLoading_ = false;
    if (item->type() <= WorkspaceScriptType) {
        showText(*item);
    } else {
        textView_->setPlainText({});
        if (item->type() < ImageType) {
            showTable(*item);
        } else {
            showImage(*item);
            editors_->setCurrentWidget(imageView_);
        }
    }
    textView_->setReadOnly(!item->canSaveChanges());
    loading_ = false;
    // The editors' undo steps belong to the previous content and would otherwise be replayed on
    // the new item.
    dropEditorUndo();
    document_.setCurrentTemplate(item);
    // Loading variables renumbers their order: a change, though not undoable.
    if (tableChangedWhileLoading_) document_.setTemplateChanged(true);
    validateCommands();
    if (item->type() <= WorkspaceScriptType) {
        const QModelIndexList rows = outline_->selectionModel()->selectedRows();
        // The same item can be reached from its own list or from the search results; the parent of
        // the selected row tells which. From the results the found text is selected, otherwise the
        // range stored in the item.
        const bool fromSearch = !rows.isEmpty() && model_->parentListOf(rows.first()) == searchResults();
        if (fromSearch) {
            textView_->setFocus();
            // A zero timer runs the call once control is back in the event loop, after this update
            // has finished.
            QTimer::singleShot(0, this, [this] { findSearchText(); });
        } else {
            QTimer::singleShot(0, this, [this] { selectPriorRange(); });
        }
    }
}

// Loads the document's current template into its editor again, whatever the outline has selected.
// Pending edits are saved first, since loading would overwrite them. Images are left as they are.
void FormatWindow::reloadDisplay() {
    const TemplatePtr current = document_.currentTemplate();
    if (!current) return;
    saveCurrentTemplate();
    const QTextCursor cursor = textView_->textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    loading_ = true;
    if (current->type() <= WorkspaceScriptType) {
        showText(*current);
        QTextCursor restored = textView_->textCursor();
        // The character count includes the closing paragraph separator, so the last valid position
        // is one less: the text "abc" counts 4 and gives 3.
        const int size = textView_->document()->characterCount() - 1;
        // The first call moves anchor and position together, the second moves only the position,
        // which restores the direction of the selection. Both are cut to the size in case the text
        // is now shorter.
        restored.setPosition(std::min(anchor, size));
        restored.setPosition(std::min(position, size), QTextCursor::KeepAnchor);
        textView_->setTextCursor(restored);
    } else if (current->type() < ImageType) {
        showTable(*current);
    }
    loading_ = false;
    dropEditorUndo();
}

// A picture the decoding cost kept from being decoded shows as a
// placeholder that says why.
void FormatWindow::showImage(const Template& item) {
    if (const QtImage* image = QtImagePort::shownImage(item.templateObject())) {
        imageView_->setPixmap(QPixmap::fromImage(image->image));
        return;
    }
    const auto picture = item.templateObject().objectAs<FormatPicture>();
    // With no refusal to report, an empty pixmap removes whatever the label showed before.
    if (!picture || picture->refusal.empty()) {
        imageView_->setPixmap(QPixmap());
        return;
    }
    imageView_->setWordWrap(true);
    imageView_->setText(tr("The picture \u201c%1\u201d is not shown: %2.")
                            .arg(QString::fromStdString(picture->fileName), QString::fromStdString(picture->refusal)));
}

// The kind of the item decides both the colours and the wrapping. Callers raise loading_ around
// this and call dropEditorUndo afterwards.
void FormatWindow::showText(const Template& item) {
    const std::string kind = item.templateExtension();
    textView_->setColorComponents(SyntaxColorizer::componentsForKind(kind, AppAlerts::isDarkMode()));
    textView_->setLineWrapMode(unwrappedKind(kind) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    textView_->setString(qs(item.text()));
    editors_->setCurrentWidget(textView_);
}

// Empties the editors with loading_ up, so it is not taken for an edit. It leaves the document's
// current template alone; removeTemplate and replaceObject set that to null first.
void FormatWindow::clearEditors() {
    loading_ = true;
    textView_->setPlainText({});
    textView_->setReadOnly(true);
    for (PropertyTableView* table : tables_) table->installDictionary(Value(), {}, false);
    imageView_->clear();
    loading_ = false;
    dropEditorUndo();
}

// Removes only the steps registered on the text view and on the tables. Those of the item commands
// are registered on the document and stay.
void FormatWindow::dropEditorUndo() {
    document_.undoManager().removeAllActionsWithTarget(textView_);
    for (PropertyTableView* table : tables_) document_.undoManager().removeAllActionsWithTarget(&table->table());
}

// Puts one step of the text view's own history on the document's undo manager. Running the step
// registers its opposite: a step made with redo false undoes the typing, then registers one with
// redo true, and so on back and forth.
void FormatWindow::registerTextUndo(bool redo) {
    // The guarded pointer becomes null when the view is destroyed, so a step that outlives it does
    // nothing.
    QPointer<WXColoredTextView> view = textView_;
    document_.undoManager().registerUndo(textView_, [this, view, redo] {
        if (!view) return;
        loading_ = true;
        if (redo)
            view->redo();
        else
            view->undo();
        loading_ = false;
        // Marked by hand, so that the next save takes the restored text into the item.
        document_.setTemplateChanged(true);
        registerTextUndo(!redo);
    });
    document_.undoManager().setActionName(tr("Typing").toStdString());
}

}  // namespace kl
