#pragma once
// Keys as the window system hands them to the program, a key every 12
// milliseconds as a fast typist or a typing tool sends them: each goes to
// the widget that has the keyboard focus when it comes (an alert in front
// takes it), is first offered to the shortcuts, and carries the time the
// user pressed it. Clicks come the same way, on the same clock, to the
// widget clicked. The times are the keys' own: nothing here waits, so the
// program may take as long as it likes to get to a key; a pause is a gap in
// the times.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kl::test {

class TypedKeys {
public:
    static constexpr unsigned long kApart = 12;

    // Presses and releases one key, the modifiers held.
    void press(Qt::Key key, Qt::KeyboardModifiers held = {}, const QString& text = {}) {
        const unsigned long at = clock() += kApart;
        send(true, key, held, text, at);
        send(false, key, held, text, at + 4);
    }
    // Each character as its key.
    void type(const QString& text) {
        for (QChar c : text) press(keyOf(c), {}, QString(c));
    }
    // The same typed at `widget`, whatever has the keyboard in the program:
    // as the window system hands a key typed at a window that a window in
    // front of it has not taken the keyboard from yet.
    void pressAt(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers held = {}, const QString& text = {}) {
        const unsigned long at = clock() += kApart;
        send(true, key, held, text, at, &widget);
        send(false, key, held, text, at + 4, &widget);
    }
    void typeAt(QWidget& widget, const QString& text) {
        for (QChar c : text) pressAt(widget, keyOf(c), {}, QString(c));
    }
    // Holds a key down at `widget`, and lets it go: the keys typed between
    // roll over it, as a fast typist's do.
    void downAt(QWidget& widget, Qt::Key key, const QString& text = {}) {
        send(true, key, {}, text, clock() += kApart, &widget);
    }
    void upAt(QWidget& widget, Qt::Key key, const QString& text = {}) {
        send(false, key, {}, text, clock() += kApart, &widget);
    }
    // A click of the left button in the middle of `widget`, as the window
    // system hands it to the program whatever window is in front: to the
    // window the widget shows in, at its point there.
    void clickAt(QWidget& widget) {
        QWidget* top = widget.window();
        const QPointF at = widget.mapTo(top, QRectF(widget.rect()).center());
        const unsigned long time = clock() += kApart;
        sendClick(*top, QEvent::MouseButtonPress, at, Qt::LeftButton, time);
        sendClick(*top, QEvent::MouseButtonRelease, at, Qt::NoButton, time + 4);
    }
    // The user stops, long enough to read what came up.
    void pause(unsigned long milliseconds = 3000) { clock() += milliseconds; }

private:
    static Qt::Key keyOf(QChar c) {
        if (c.isLetter()) return Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'));
        return Qt::Key(c.unicode());
    }
    static void send(bool press, Qt::Key key, Qt::KeyboardModifiers held, const QString& text, unsigned long at,
                     QWidget* typedAt = nullptr) {
        QWidget* to = typedAt;
        if (!to) to = QApplication::activePopupWidget();
        if (to && to->focusWidget()) to = to->focusWidget();
        if (!to) to = QApplication::focusWidget();
        if (!to) to = QApplication::activeWindow();
        if (!to) return;
        if (press && qt_sendShortcutOverrideEvent(to, at, key, held, text, false, 1)) return;
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, held, text);
        event.setTimestamp(at);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(to, &event);
    }
    static void sendClick(QWidget& top, QEvent::Type type, QPointF at, Qt::MouseButtons held, unsigned long time) {
        QWindow* shown = top.windowHandle();
        if (!shown) return;
        QMouseEvent event(type, at, top.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        event.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(shown, &event);
    }
    // One clock for the whole run, so that no key seems to come before an
    // earlier test's.
    static unsigned long& clock() {
        static unsigned long now = 1000000;
        return now;
    }
};

}  // namespace kl::test
