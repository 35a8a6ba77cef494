#pragma once
// What the user sees of the field or text pane they type in: its text, its
// selection and caret, and whether it is its window's focus.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <ostream>

namespace kl::test {

struct Typing {
    QWidget* focus = nullptr;  // its window's focus widget
    QString text;
    int anchor = 0;
    int caret = 0;
    bool operator==(const Typing&) const = default;
};

inline void PrintTo(const Typing& typing, std::ostream* out) {
    *out << "\"" << typing.text.toStdString() << "\" anchor " << typing.anchor << " caret " << typing.caret
         << (typing.focus ? "" : " without the focus");
}

// The editor as its window holds it, whichever window has the keyboard.
inline Typing typingIn(QWidget* editor) {
    Typing now;
    if (!editor) return now;
    now.focus = editor->window()->focusWidget();
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (auto* box = qobject_cast<QComboBox*>(editor)) line = box->lineEdit();
    if (line) {
        now.text = line->text();
        now.caret = line->cursorPosition();
        now.anchor = !line->hasSelectedText()              ? now.caret
                     : line->selectionStart() == now.caret ? line->selectionEnd()
                                                           : line->selectionStart();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        now.text = text->toPlainText();
        now.caret = text->textCursor().position();
        now.anchor = text->textCursor().anchor();
    }
    return now;
}

}  // namespace kl::test
