#pragma once
// PaneTyping: what a record window does with the keys typed into its pane.
//
// A pane rebuilt after a commit is rebuilt, and its focus given back,
// before the user's next key or click reaches the window: the window system
// keeps that input meanwhile and gives it to the rebuilt pane, where the
// user gave it. Keys the user typed on over an alert that came up over their
// typing are the window's to keep until the alert is answered: the pane's
// text widgets (one-line fields, place boxes, text views, the large text
// pane) hand every key to their window first, and the window takes it while
// such keys wait, so that each is typed in the order it came. In a window
// that is not a PaneTyping (a text view elsewhere) nothing changes. Tab and
// Backtab go through the pane's text fields in reading order, the window's
// large text pane included, and past the last to the first.
//
// Thread: main thread.
class QEvent;
class QKeyEvent;
class QWidget;

namespace kl {

class PaneTyping {
public:
    virtual ~PaneTyping() = default;
    // Takes a key press or release typed into `receiver`, a widget of this
    // window, while keys typed on over an alert still wait; false when it
    // is to be handled now. A shortcut's key asked about meanwhile
    // (ShortcutOverride) is taken as typing, so that it waits its turn with
    // the keys before it rather than acting at once.
    virtual bool holdTyping(QWidget& receiver, QKeyEvent& key) = 0;
    // Moves the focus from the field `from` (or the one holding it) to the
    // next or previous text field of the pane; false when `from` is none of
    // them or there is no other.
    virtual bool tabToField(QWidget& from, bool forward) = 0;

    // What a pane's text widget calls on each event: true when its window
    // took the key.
    static bool heldByWindow(QWidget& receiver, QEvent& event);
    // The window's next text field after Tab (or Backtab) in `from`; false
    // outside a PaneTyping window, or where it has no other.
    static bool tabInWindow(QWidget& from, bool forward);
    // Alt with a letter or digit opens the menu of that letter or does
    // nothing: it never types the character.
    static bool isMenuLetter(const QKeyEvent& key);
};

}  // namespace kl
