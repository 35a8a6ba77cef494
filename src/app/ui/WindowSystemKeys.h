#pragma once
// WindowSystemKey: a key press or release as the window system sent it, to
// be sent to a window again later; and the time of the user's last key or
// click.
//
// On X11 a key typed at the window behind an alert that is up but not yet
// given the keyboard never reaches a widget: Qt drops it as it comes in,
// for the alert blocks the window. Such a key, typed ahead of the alert, is
// taken from the X server's event as it comes in (a native event filter)
// and sent on to the alert. It then comes as the key the user typed, with
// its own time and modifiers, through everything a typed key goes through
// (shortcuts, compose, the field's own keys). Without X11 nothing is taken
// this way: of() answers nothing.
//
// Thread: main thread.
#include <QByteArray>
#include <QtGui/qwindowdefs.h>

#include <array>
#include <optional>
#include <vector>

class QObject;
class QWidget;
class QWindow;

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

    // Sends each key, in order, to `to` (each to its own window when 0).
    static void send(const std::vector<WindowSystemKey>& keys, WId to = 0);

private:
    std::array<unsigned char, 32> bytes_{};
};

// The widget of the window that the user last clicked or typed in (a key
// typed there reaches its focus), once watchInputTimes() watches; nullptr
// when none, or when it is gone.
QWidget* lastUserPlaceIn(const QWidget& window);

// The window-system window a native event is a click at (a mouse button
// pressed), and the click's time in `time`; 0 for any other event, and
// without X11. One click may come as more than one event (one for each
// device the X Input extension tells of), all with its time.
WId clickedWindow(const QByteArray& type, void* message, unsigned long* time = nullptr);
// The same of the bytes of an X event, given the X Input extension's opcode
// on its display (-1 without it).
WId clickedWindowIn(const void* event, int inputExtensionOpcode, unsigned long* time = nullptr);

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
// Where the keyboard is while no window of the program has it: nullptr with
// another program; else the window of the program it is on its way back
// to; nullopt when nothing says (before the program first had it, or none
// of the windows that had it is up). The window manager hands
// the keyboard, when the window that has it goes, to the one that had it
// before, and that may be another program's: the user went there from a
// window of the program that stayed up. Noted from watchInputTimes() on.
std::optional<QWindow*> keyboardAway();
// Whether the program had the keyboard at some time.
bool keyboardEverHeld();
// Notes the time of every key press and click, and where the keyboard
// goes, from now on. Once per program is enough.
void watchInputTimes();

}  // namespace kl
