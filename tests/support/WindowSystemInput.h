#pragma once
// The user's keys and clicks as the window system gives them: queued for
// the window-system window of the widget's top-level window, and taken by
// the program's event loop in their turn, in order, the way a desktop hands
// them over. Nothing is sent to a widget: which widget a key or a click
// reaches is the program's own choice when its turn comes. A click also
// activates its window, as a window manager's click-to-focus does, unless
// the window takes no keyboard. A click at a point of the screen goes to
// the front window there that takes it: a window may let clicks through.
//
// `now()` turns the loop once, as a program busy for a moment would; the
// tests spin it until what they wait for holds.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <QRegion>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

#include "app/ui/InputRegion.h"
#include "support/WindowManagerFocus.h"

namespace kl::test::window_system {

// One clock for the whole run, so that no input seems to come before an
// earlier test's, and two clicks are never a double click unless meant.
inline unsigned long& clock() {
    static unsigned long now = 5000000;
    return now;
}

inline QWindow* windowOf(QWidget& widget) {
    QWidget* top = widget.window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

inline Qt::Key keyOf(QChar c) {
    if (c.isLetter()) return Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'));
    return Qt::Key(c.unicode());
}

// A key pressed and let go at `window`; at none it goes to the window that
// has the keyboard when the event loop takes it (an alert come up in front
// of the typing takes it).
inline void pressAt(QWindow* window, Qt::Key key, Qt::KeyboardModifiers held = {}, const QString& text = {}) {
    const unsigned long time = clock() += 40;
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, time, QEvent::KeyPress, key, held, text);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, time + 8, QEvent::KeyRelease, key, held, text);
}

// Each character as its key, one after the other.
inline void typeAt(QWindow* window, const QString& text) {
    for (QChar c : text) pressAt(window, keyOf(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
}

// A key pressed and let go at the window `at` shows in.
inline void press(QWidget& at, Qt::Key key, Qt::KeyboardModifiers held = {}, const QString& text = {}) {
    pressAt(windowOf(at), key, held, text);
}

inline void type(QWidget& at, const QString& text) { typeAt(windowOf(at), text); }

// A press and release of `button` given to `window` at `local` of it.
inline void clickWindow(QWindow* window, QPointF local, QPointF global, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers held = {}) {
    // The window manager gives the keyboard to the window clicked, unless
    // the window says it takes none.
    if (!(window->flags() & Qt::WindowDoesNotAcceptFocus))
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
            window, Qt::ActiveWindowFocusReason);
    const unsigned long time = clock() += 40;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, time, local, global, button, button, QEvent::MouseButtonPress, held);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, time + 8, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease, held);
}

// A press and release of `button` at `point` of `widget` (its middle when
// none), given to its window there. A second click within the double-click
// time at the same place is a double click, as the user's is.
inline void click(QWidget& widget, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> point = {},
                  Qt::KeyboardModifiers held = {}) {
    QWindow* window = windowOf(widget);
    QWidget* top = widget.window();
    const QPointF local = widget.mapTo(top, QPointF(point ? QPointF(*point) : QRectF(widget.rect()).center()));
    clickWindow(window, local, top->mapToGlobal(local), button, held);
}

// Whether the window takes a click at `local` of it: a window may let
// clicks through, on the whole of it or outside the region it keeps.
inline bool takesClickAt(QWindow& window, QPoint local) {
    if (window.flags() & Qt::WindowTransparentForInput) return false;
    const QVariant region = window.property(inputRegionProperty);
    return !region.isValid() || region.value<QRegion>().contains(local);
}

// A click at `global`, a point of the screen where `frontToBack` are the
// top-level windows stacked, the front one first: the first of them there
// that takes a click at that point gets it. Answers the one clicked, or
// nullptr when none took it (the desktop did).
inline QWidget* clickAt(QPoint global, std::initializer_list<QWidget*> frontToBack) {
    for (QWidget* top : frontToBack) {
        if (!top || !top->isVisible() || !top->geometry().contains(global)) continue;
        QWindow* window = windowOf(*top);
        const QPoint local = top->mapFromGlobal(global);
        if (!takesClickAt(*window, local)) continue;
        clickWindow(window, local, global);
        return top;
    }
    return nullptr;
}

// The user goes to another program: no window of this one has the
// keyboard, and the keys typed there reach none of them.
inline void toAnotherProgram() {
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
        nullptr, Qt::ActiveWindowFocusReason);
}

// The second click of a double click, right after a click at the same place.
inline void doubleClick(QWidget& widget, std::optional<QPoint> point = {}) {
    click(widget, Qt::LeftButton, point);
    clock() -= 30;
    click(widget, Qt::LeftButton, point);
}

// The window's close button in its frame, as the window manager tells it.
inline void closeButton(QWidget& window) {
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(windowOf(window));
}

// The user goes to another window (Alt+Tab): the window manager activates it.
inline void activate(QWidget& window) {
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
        windowOf(window), Qt::ActiveWindowFocusReason);
}

// The user stops, long enough for no click to make a double click.
inline void pause() { clock() += 3000; }

// For the length of a scope, the desktop's part of a window the program
// shows without activating it: the window comes up and the keyboard stays
// with the window that has it.
using ShowsWithoutActivating = WindowManagerFocus;

}  // namespace kl::test::window_system
