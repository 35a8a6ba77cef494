/*
 * Joins a Qt line edit to the completion logic, which works on a plain Field of UTF-8 text and a
 * selection counted in characters. Each edit or accepting key takes the state out with field(),
 * lets completion_ change it and puts it back with setField(). The finder callback is called after
 * that, and may answer through completeString().
 */
#include "index/ui/IndexFindField.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/ui/AppAlerts.h"
#include "foundation/Logger.h"
#include "foundation/Utf8.h"

namespace kl {

namespace {

// Between the field's characters and Qt's UTF-16 positions.
int qtPosition(const std::string& text, std::size_t characters) {
    // The UTF-8 prefix is cut first and then converted, so that size() counts UTF-16 units, which
    // are what QLineEdit positions are.
    return static_cast<int>(QString::fromStdString(text.substr(0, utf8::advance(text, 0, characters))).size());
}

std::size_t characterPosition(const QString& text, int position) {
    return utf8::countCharacters(text.left(position).toStdString());
}

}  // namespace

IndexFindField::IndexFindField(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
    // Qt sends textEdited for the user's typing but not for setText(), so writing a completion
    // does not start another find.
    connect(this, &QLineEdit::textEdited, this, [this] { textWasEdited(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { editingEnded(); });
    setupField();
}

void IndexFindField::setupField() { completion_.setupField(); }

std::string IndexFindField::userStringValue() const { return completion_.userStringValue(text().toStdString()); }

FindCompletion::Field IndexFindField::field() const {
    const QString shown = text();
    FindCompletion::Field f;
    f.text = shown.toStdString();
    // Without a selection both ends are the cursor, which gives an empty range.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    f.selectionStart = characterPosition(shown, start);
    f.selectionEnd = characterPosition(shown, end);
    return f;
}

void IndexFindField::setField(const FindCompletion::Field& f) {
    // While quiet_ is above zero textWasEdited() returns at once; as a counter it also stands
    // nested calls.
    ++quiet_;
    const QString shown = QString::fromStdString(f.text);
    // setText() moves the cursor and drops the undo history, so equal text is left alone.
    if (shown != text()) setText(shown);
    const int start = qtPosition(f.text, f.selectionStart);
    const int end = qtPosition(f.text, f.selectionEnd);
    if (end > start)
        setSelection(start, end - start);
    else
        setCursorPosition(start);
    --quiet_;
}

void IndexFindField::completeString(const std::optional<std::string>& match) {
    FindCompletion::Field f = field();
    // Read before setFocus() below, so completion_ learns whether the field had the focus when the
    // answer came.
    const bool active = hasFocus();
    if (!active && match) {
        Logger::log("...Has no responder");
        setFocus(Qt::OtherFocusReason);
    }
    completion_.completeString(match, f, active);
    setField(f);
}

void IndexFindField::fieldUseAlert() {
    QApplication::beep();
    AppAlerts::infoAlert("To find entries using this field, you have choose which column to search.",
                         std::string("Click in the header cell of one of the columns to select it."), window());
}

void IndexFindField::textWasEdited() {
    if (quiet_) return;
    // The field is written back before the finder runs, because the finder may call
    // completeString(), which reads the widget again.
    FindCompletion::Field f = field();
    completion_.controlTextDidChange(f);
    setField(f);
    if (finder_) finder_(*this, f.text, completion_.recentEndEditing());
}

void IndexFindField::editingEnded() {
    // Set before the callback, so a finder asking recentEndEditing() already sees true. The next
    // focus in clears it.
    completion_.setRecentEndEditing(true);
    if (finder_) finder_(*this, text().toStdString(), true);
}

// False means the completion had no use for the key; the widget is then left as it was and the
// caller passes the key on to QLineEdit.
bool IndexFindField::doCommand(FindCompletion::Command command) {
    FindCompletion::Field f = field();
    if (!completion_.doCommandBySelector(command, f)) return false;
    setField(f);
    return true;
}

bool IndexFindField::event(QEvent* e) {
    // Tab reaches the field before focus moves on only through event().
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab &&
        doCommand(FindCompletion::Command::InsertTab))
        return true;
    return QLineEdit::event(e);
}

void IndexFindField::keyPressEvent(QKeyEvent* e) {
    // With Shift or Control held the key keeps its usual selecting or word-moving effect.
    if (e->key() == Qt::Key_Right && e->modifiers() == Qt::NoModifier && doCommand(FindCompletion::Command::MoveRight))
        return;
    QLineEdit::keyPressEvent(e);
    // Return ends the find, which answers it (a picker chooses or asks):
    // the dialog around the field must not press its default button as
    // well and ask a second time.
    if (finder_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) e->accept();
}

void IndexFindField::focusInEvent(QFocusEvent* e) {
    completion_.setRecentEndEditing(false);
    QLineEdit::focusInEvent(e);
}

}  // namespace kl
