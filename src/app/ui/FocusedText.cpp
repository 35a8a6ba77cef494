/*
 * Reads and edits the text of the line field or pane that has a window's focus. editorIn() finds
 * that widget; the functions that take it handle QLineEdit first and treat the rest as a pane,
 * translating between shown positions and stored ones, which leave out soft breaks. The later part
 * filters the application's events: a left press in an editable place sends a focus-out to editors
 * being typed in in other windows, with a flag raised for as long as each handles it.
 */
#include "app/ui/FocusedText.h"

#include "app/ui/SoftBreaks.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <utility>
#include <vector>

namespace kl::focused_text {

namespace {

// The editor must be a pane: what is not a QTextEdit is cast to QPlainTextEdit unchecked, so
// callers deal with line fields first.
QTextCursor cursorOf(QWidget& editor) {
    if (auto* rich = qobject_cast<QTextEdit*>(&editor)) return rich->textCursor();
    return static_cast<QPlainTextEdit&>(editor).textCursor();
}

// textCursor() hands out a copy, so a moved cursor shows in the editor only once it is set back
// here.
void setCursorOf(QWidget& editor, const QTextCursor& cursor) {
    if (auto* rich = qobject_cast<QTextEdit*>(&editor)) rich->setTextCursor(cursor);
    else static_cast<QPlainTextEdit&>(editor).setTextCursor(cursor);
}

bool isPane(QWidget& editor) { return qobject_cast<QTextEdit*>(&editor) || qobject_cast<QPlainTextEdit*>(&editor); }

// QTextCursor::selectedText() separates paragraphs with U+2029, not with a newline.
std::string fromPane(QString text) { return text.replace(QChar::ParagraphSeparator, '\n').toStdString(); }

}  // namespace

QWidget* editorIn(const QWidget& window) {
    // This is the focus the window remembers, even while another window is active; the event
    // filter below relies on that.
    QWidget* focus = window.focusWidget();
    if (!focus) return nullptr;
    if (auto* box = qobject_cast<QComboBox*>(focus); box && box->lineEdit()) focus = box->lineEdit();
    if (qobject_cast<QLineEdit*>(focus) || isPane(*focus)) return focus;
    return nullptr;
}

bool typingIn(const QWidget& window) {
    QWidget* editor = editorIn(window);
    // qobject_cast passes nullptr through, so a window without a focused editor falls to the final
    // false.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return !line->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) return !rich->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) return !plain->isReadOnly();
    return false;
}

// A pane may show a long paragraph in pieces: its soft breaks are no text.
std::string selectedText(QWidget& editor) {
    if (auto* line = qobject_cast<QLineEdit*>(&editor)) return line->selectedText().toStdString();
    const QTextCursor cursor = cursorOf(editor);
    const QTextDocument& document = *cursor.document();
    if (!soft_breaks::any(document)) return fromPane(cursor.selectedText());
    // The cursor counts shown characters, soft breaks included, so both ends are translated before
    // cutting from the stored text: stored ends 4 and 9 give mid(4, 5).
    const int from = soft_breaks::storedPosition(document, cursor.selectionStart());
    const int to = soft_breaks::storedPosition(document, cursor.selectionEnd());
    return soft_breaks::plainText(document).mid(from, to - from).toStdString();
}

std::string wholeText(QWidget& editor) {
    if (auto* line = qobject_cast<QLineEdit*>(&editor)) return line->text().toStdString();
    return soft_breaks::plainText(*cursorOf(editor).document()).toStdString();
}

bool replaceSelection(QWidget& editor, const std::string& text) {
    const QString typed = QString::fromStdString(text);
    if (auto* line = qobject_cast<QLineEdit*>(&editor)) {
        if (line->isReadOnly()) return false;
        line->insert(typed);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(&editor); rich && rich->isReadOnly()) return false;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(&editor); plain && plain->isReadOnly()) return false;
    QTextCursor cursor = cursorOf(editor);
    // The edit block makes removal and insertion a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    soft_breaks::insertText(cursor, typed);
    cursor.endEditBlock();
    setCursorOf(editor, cursor);
    return true;
}

std::array<long, 3> selection(QWidget& editor) {
    if (auto* line = qobject_cast<QLineEdit*>(&editor)) {
        // selectionStart() is -1 without a selection, so the caret stands in: "Smith" with the
        // caret after "Sm" gives {2, 0, 5}.
        const long start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return {start, static_cast<long>(line->selectedText().size()), static_cast<long>(line->text().size())};
    }
    const QTextCursor cursor = cursorOf(editor);
    const QTextDocument& document = *cursor.document();
    const int start = soft_breaks::storedPosition(document, cursor.selectionStart());
    const int end = soft_breaks::storedPosition(document, cursor.selectionEnd());
    // characterCount() includes the closing paragraph separator: "abc" counts 4, and its last
    // position is 3.
    return {start, end - start, static_cast<long>(soft_breaks::storedPosition(document, document.characterCount() - 1))};
}

void select(QWidget& editor, long location, long length) {
    if (auto* line = qobject_cast<QLineEdit*>(&editor)) {
        line->setSelection(static_cast<int>(location), static_cast<int>(length));
        return;
    }
    QTextCursor cursor = cursorOf(editor);
    const QTextDocument& document = *cursor.document();
    // Both ends are translated separately, because soft breaks inside the range make its shown
    // length greater than `length`. The first call drops the old anchor, the second keeps the new
    // one.
    cursor.setPosition(soft_breaks::shownPosition(document, static_cast<int>(location)));
    cursor.setPosition(soft_breaks::shownPosition(document, static_cast<int>(location + length)),
                       QTextCursor::KeepAnchor);
    setCursorOf(editor, cursor);
}

std::string currentLine(QWidget& editor) {
    if (!isPane(editor)) return {};
    return cursorOf(editor).block().text().toStdString();
}

bool windowLeft(const QFocusEvent& event) { return event.reason() == Qt::ActiveWindowFocusReason; }

// Every reason not excluded here counts as leaving, including the OtherFocusReason that the event
// filter below sends.
bool userLeft(const QFocusEvent& event) {
    if (event.reason() == Qt::PopupFocusReason || event.reason() == Qt::MenuBarFocusReason) return false;
    return !windowLeft(event);
}

namespace {

bool& leaving() {
    static bool now = false;
    return now;
}

// The editor taking typing that a click at `target` lands in (a pane's
// viewport counts as its pane); nullptr elsewhere.
QWidget* typingPlaceAt(QWidget* target) {
    // The climb ends at the window, so a click in a dialog never counts for an editor that is its
    // parent. The nearest editor decides, even when it is read-only.
    for (QWidget* at = target; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(at)) return line->isReadOnly() ? nullptr : line;
        if (auto* rich = qobject_cast<QTextEdit*>(at)) return rich->isReadOnly() ? nullptr : rich;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(at)) return plain->isReadOnly() ? nullptr : plain;
    }
    return nullptr;
}

class LeavingForAnotherWindow : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // These tests must come before the press is remembered: Qt shows it to the QWindow first,
        // and the widget's turn could then pass for a repeat.
        if (event->type() != QEvent::MouseButtonPress || !event->spontaneous() || !watched->isWidgetType() ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // A press a widget passes on to its parent comes again.
        const auto* press = static_cast<QMouseEvent*>(event);
        // Time and global position stay the same as a press climbs to the parents; only the local
        // position changes.
        if (press->timestamp() == seenAt_ && press->globalPosition() == seenWhere_) return false;
        seenAt_ = press->timestamp();
        seenWhere_ = press->globalPosition();
        QWidget* place = typingPlaceAt(static_cast<QWidget*>(watched));
        if (!place) return false;
        const QPointer<QWidget> goneTo = place->window();
        // Told one after another: what one store brings about (a window
        // rebuilt, closed) is looked at afresh for the next.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets()) windows.emplace_back(window);
        for (const QPointer<QWidget>& window : windows) {
            // The clicked window handles its own focus change. typingIn() also ensures that
            // editorIn() below is not null.
            if (!window || window == goneTo || !window->isVisible() || !typingIn(*window)) continue;
            QFocusEvent left(QEvent::FocusOut, Qt::OtherFocusReason);
            // The former value is put back, not false, so a nested round leaves the flag raised
            // for the outer one.
            const bool outer = std::exchange(leaving(), true);
            // sendEvent() returns once the event is handled, so the flag covers that work; a
            // posted event would arrive after it was lowered.
            QCoreApplication::sendEvent(editorIn(*window), &left);
            leaving() = outer;
        }
        return false;
    }

private:
    quint64 seenAt_ = 0;
    QPointF seenWhere_;
};

}  // namespace

bool leavingForAnotherWindow() { return leaving(); }

// Repeated calls do nothing while a watch lives. The QPointer clears when the application deletes
// its child, so a later application gets its own.
void watchLeavingForAnotherWindow() {
    // Goes with the application it watches.
    static QPointer<LeavingForAnotherWindow> watch;
    if (watch || !qApp) return;
    watch = new LeavingForAnotherWindow;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace kl::focused_text
