#pragma once
// WindowSystemKey: a key press or release as the window system sent it, to
// be sent to a window again later; PointerInput: a press, release or drag
// of a mouse button at a point of a window, to be given to the window again
// later; and the time of the user's last key or click.
//
// On X11 a key typed at a window that a modal window blocks never reaches a
// widget: Qt drops it as it comes in. A key that must not be lost so is
// taken from the X server's event as it comes in (a native event filter)
// and sent to its window again once the window may take it. It then comes
// as the key the user typed, with its own time and modifiers, through
// everything a typed key goes through (shortcuts, compose, the field's own
// keys). Without X11 nothing is taken this way: of() answers nothing.
//
// Thread: main thread.
#include <QByteArray>
#include <QEvent>
#include <QPointF>
#include <QtGui/qwindowdefs.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QObject;
class QWidget;

namespace kl {

class WindowSystemKey {
public:
    // The key press or release that a native event is; nullopt for any
    // other event.
    static std::optional<WindowSystemKey> of(const QByteArray& type, void* message);

    // The window the key was typed at.
    WId window() const;
    // When the user pressed or let go of it, in the window system's
    // milliseconds.
    unsigned long long time() const;
    bool press() const;
    // Sent by a program (this one, sending a key again) rather than typed.
    bool sentAgain() const;
    // Whether `other` is this key, sent again to `to` (its own window when 0).
    bool sentAs(const WindowSystemKey& other, WId to = 0) const;

    // Sends each key, in order, to `to` (each to its own window when 0).
    static void send(const std::vector<WindowSystemKey>& keys, WId to = 0);

private:
    std::array<unsigned char, 32> bytes_{};
};

// A press, release or drag of a mouse button as the user gave it to a
// top-level window. Given to the window again it goes the way the window
// system's own does: to the widget under its point then (which takes the
// focus when it takes clicks), with its own time, so that two presses make
// a double click as they would have.
struct PointerInput {
    QEvent::Type type = QEvent::MouseButtonPress;  // or MouseButtonRelease, MouseMove
    Qt::MouseButton button = Qt::NoButton;         // NoButton for a move
    Qt::MouseButtons buttons;                      // held once it is done
    QPointF local;                                 // in the window, in its own pixels
    QPointF global;
    Qt::KeyboardModifiers modifiers;
    unsigned long long time = 0;

    // What `event`, given to the window system's window a top-level
    // widget shows in, is; nullopt for a move with no button held, a
    // double click (the presses make it again) and any other event.
    static std::optional<PointerInput> of(const QEvent& event);
    // The pointer input a native event is, and the window it was given at;
    // nullopt for any other event, a wheel's and one outside the program's
    // top-level windows. Without X11 nothing is.
    static std::optional<std::pair<QWidget*, PointerInput>> ofNative(const QByteArray& type, void* message);
    // Whether the event is a pointer input, or one that a pointer input
    // makes and goes with it (a double click, a menu asked for by the
    // mouse): what is held with the input it goes with. A move with no
    // button held is none.
    static bool mayBe(const QEvent& event);
    // Whether it goes on a press held before it (`last`, the last input
    // held for its window): a release or a drag whose press went through
    // is not held, for it would be given again to a window that no longer
    // waits for it.
    bool goesOn(const PointerInput* last) const {
        return type == QEvent::MouseButtonPress || (last && last->type != QEvent::MouseButtonRelease);
    }
    bool sameAs(const PointerInput& other) const {
        return type == other.type && button == other.button && time == other.time && local == other.local;
    }
    // Gives it to `window` now.
    void sendTo(QWidget& window) const;
};

// The top-level widget of a widget, or of the window system's window a
// top-level widget shows in (where the window system's input comes first);
// nullptr for anything else.
QWidget* topLevelOf(QObject* receiver);

// The top-level widget whose window-system window `receiver` is; nullptr
// for any other object. Found by identity alone: an application-wide
// filter sees objects of libraries built without type information (the
// web engine's), where even asking an object what it is may not be done.
QWidget* topLevelShownIn(const QObject* receiver);

// The time of the user's last key press or click, as the window system
// stamped it; 0 before the first, or before watchInputTimes().
unsigned long long lastInputTime();
// Notes the time of every key press and click from now on. Once per
// program is enough.
void watchInputTimes();

}  // namespace kl
