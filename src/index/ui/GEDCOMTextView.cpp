#include "index/ui/GEDCOMTextView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMainWindow>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>

#include <algorithm>

#include "app/ui/FocusedText.h"
#include "app/ui/MainLoopRequest.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "foundation/MainThread.h"
#include "index/IndexController.h"
#include "index/ui/IndexWindow.h"
#include "model/GEDCOMRecord.h"

namespace kl {

GEDCOMTextView::GEDCOMTextView(IndexWindow& window, QWidget* parent) : KLSpellCheckField(parent), window_(window) {
    setAcceptDrops(true);
    setReadOnly(true);
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (!filling_ && (removed || added)) textEdited();
    });
    // Its edited text is stored whole when the user leaves the pane: a
    // client's change meanwhile would be undone by it, or refresh the
    // typing away.
    MainLoopRequest::holdClientsWhileTyped(*this, [this] { return isChanged(); });
}

int GEDCOMTextView::sourceChanged() const { return parent_ ? parent_->sourceChanged() : IndexController::SourceNone; }

void GEDCOMTextView::setSourceChanged(int state) {
    if (parent_) parent_->setSourceChanged(state);
}

bool GEDCOMTextView::isChanged() const { return sourceChanged() == IndexController::SourceEdited; }

void GEDCOMTextView::textEdited() {
    if (sourceChanged() != IndexController::SourceNone) setSourceChanged(IndexController::SourceEdited);
}

namespace {

// The line of the old text a place was in, and where in it.
struct LinePlace {
    int line = 0;
    int column = 0;
};

LinePlace linePlace(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    return {block.blockNumber(), position - block.position()};
}

// The line of the new text that is the old text's line `line`: the same
// line where the lines before it, or after it, are all the same; else the
// nearest line of the same text; -1 when there is none (the line went).
int sameLine(const QStringList& before, const QStringList& after, int line) {
    const auto count = [](const QStringList& lines) { return static_cast<int>(lines.size()); };
    int head = 0;
    while (head < count(before) && head < count(after) && before[head] == after[head]) ++head;
    if (line < head) return line;
    int tail = 0;
    while (tail < count(before) - head && tail < count(after) - head &&
           before[count(before) - 1 - tail] == after[count(after) - 1 - tail])
        ++tail;
    if (line >= count(before) - tail) return line - count(before) + count(after);
    for (int distance = 0; distance < std::max(count(before), count(after)); ++distance)
        for (const int at : {line - distance, line + distance})
            if (at >= 0 && at < count(after) && after[at] == before[line]) return at;
    return -1;
}

}  // namespace

void GEDCOMTextView::showText(const std::optional<std::string>& text, bool keepSelection) {
    // Read before the text goes: a cursor follows its document's changes.
    const QTextCursor old = textCursor();
    const int oldStart = old.selectionStart();
    const int oldEnd = old.selectionEnd();
    const QString textBefore = toPlainText();
    const QStringList linesBefore = keepSelection ? textBefore.split(QChar('\n')) : QStringList();
    const LinePlace anchorBefore = linePlace(*document(), old.anchor());
    const LinePlace caretBefore = linePlace(*document(), old.position());
    ++filling_;
    // A fresh text drops the pane's own typing undo with the old one.
    setPlainText(text ? QString::fromStdString(*text) : QString());
    --filling_;
    setReadOnly(!text);
    setTextInteractionFlags(text ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse);
    if (!text || !keepSelection) {
        // Another record's text put under the caret from elsewhere (a
        // client deleted or merged the one shown): the keys typed on were
        // meant for the one that went. The same text shown again (the
        // window catching up with the change on a later turn) leaves that
        // as it was.
        if (toPlainText() != textBefore)
            lineGone_ = text && hasFocus() && Dispatcher::runningHandedOverWork();
        return;
    }
    const int length = document()->characterCount() - 1;
    if (length <= 0) return;
    // The text changed from elsewhere (a line above added or deleted): the
    // caret stays in its line, where the user's next keys are meant to go.
    const QStringList linesAfter = toPlainText().split(QChar('\n'));
    const auto placeNow = [&](const LinePlace& was) {
        const int line = sameLine(linesBefore, linesAfter, was.line);
        if (line < 0) return -1;
        const QTextBlock block = document()->findBlockByNumber(line);
        return block.position() + std::min(was.column, block.length() - 1);
    };
    const int anchor = placeNow(anchorBefore);
    const int caret = placeNow(caretBefore);
    QTextCursor cursor(document());
    if (anchor >= 0 && caret >= 0) {
        cursor.setPosition(anchor);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        return;
    }
    if (linesBefore != linesAfter) lineGone_ = true;
    int start = oldStart;
    int count = oldEnd - start;
    if (start >= length) start = length - 1;
    if (start + count > length) count = std::max(0, length - 1 - start);
    cursor.setPosition(start);
    cursor.setPosition(start + count, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void GEDCOMTextView::markRange(int start, int end, const QColor& colour) {
    const int last = std::max(0, document()->characterCount() - 1);
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    QTextCharFormat mark;
    mark.setForeground(colour);
    ++filling_;
    cursor.mergeCharFormat(mark);
    --filling_;
    setTextCursor(cursor);
    ensureCursorVisible();
}

void GEDCOMTextView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool returnKey = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (returnKey && (event->modifiers() & Qt::ControlModifier)) {
        if (parent_) parent_->openSelectedRecord();
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        window_.beep();
        return;
    }
    const bool edits = !event->text().isEmpty() || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
                       event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut);
    const bool onlyLooks = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll);
    if ((sourceChanged() == IndexController::SourceNone || lineGone_) && edits && !onlyLooks) {
        window_.beep();
        return;
    }
    // A key that moves the caret puts it anew.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
        key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        lineGone_ = false;
    KLSpellCheckField::keyPressEvent(event);
}

void GEDCOMTextView::mousePressEvent(QMouseEvent* event) {
    lineGone_ = false;
    KLSpellCheckField::mousePressEvent(event);
}

void GEDCOMTextView::focusInEvent(QFocusEvent* event) {
    // Come to anew (a Tab, a click), not back from an alert or a menu.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::MenuBarFocusReason)
        lineGone_ = false;
    KLSpellCheckField::focusInEvent(event);
}

void GEDCOMTextView::focusOutEvent(QFocusEvent* event) {
    KLSpellCheckField::focusOutEvent(event);
    // Its text is stored whole, over its record: left typed while the user
    // changes the record in another of the program's windows, it would
    // undo that change when stored. The store keeps the text and caret.
    const bool toAnotherWindow = event->reason() == Qt::ActiveWindowFocusReason &&
                                 qobject_cast<QMainWindow*>(QApplication::activeWindow());
    if (parent_ && (focused_text::userLeft(*event) || toAnotherWindow)) parent_->textDidEndEditing();
}

std::shared_ptr<GEDCOMRecord> GEDCOMTextView::draggedRecord(const QMimeData* data) const {
    if (!data || !data->hasFormat(kRecordIdsMimeType)) return nullptr;
    const QByteArray bytes = data->data(kRecordIdsMimeType);
    const auto drag = decodeRecordIdsDrag(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    GEDCOMDocument& doc = window_.document();
    // Another document's IDs name other records, or none.
    if (!drag || drag->ids.empty() || drag->documentKey != documentKeyFor(&doc)) return nullptr;
    auto record = doc.gedcomModel().recordWithID(drag->ids.front());
    return record && !record->isType("_RPT") ? record : nullptr;
}

bool GEDCOMTextView::acceptsRecordDrag(const QMimeData* data) const { return draggedRecord(data) != nullptr; }

bool GEDCOMTextView::answerRecordDrag(QDragMoveEvent* event) const {
    if (!event->mimeData()->hasFormat(kRecordIdsMimeType)) return false;
    if (acceptsRecordDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return true;
}

void GEDCOMTextView::dragEnterEvent(QDragEnterEvent* event) {
    if (!answerRecordDrag(event)) KLSpellCheckField::dragEnterEvent(event);
}

void GEDCOMTextView::dragMoveEvent(QDragMoveEvent* event) {
    if (!answerRecordDrag(event)) KLSpellCheckField::dragMoveEvent(event);
}

void GEDCOMTextView::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data->hasFormat(kRecordIdsMimeType)) return KLSpellCheckField::dropEvent(event);
    auto record = draggedRecord(data);
    if (!record) {
        window_.beep();
        event->ignore();
        return;
    }
    window_.showSourceForRecord(record, nullptr);
    event->acceptProposedAction();
}

void GEDCOMTextView::insertFromMimeData(const QMimeData* source) {
    if (sourceChanged() == IndexController::SourceNone) {
        window_.beep();
        return;
    }
    KLSpellCheckField::insertFromMimeData(source);
}

}  // namespace kl
