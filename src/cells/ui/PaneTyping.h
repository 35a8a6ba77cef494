#pragma once
// PaneTyping: what a record window does with the keys typed into its pane.
//
// While the pane is about to be rebuilt its fields do not take the keys
// (what they showed would go with them): the window keeps them, in order,
// and types them into the field that has the focus once the pane is back,
// so that nothing typed right after a commit is lost however fast the user
// types. Tab and Backtab go through the pane's text fields in reading order,
// the window's large text pane included, and past the last to the first.
//
// The text widgets of a pane (one-line fields, place boxes, text views, the
// large text pane) hand every key to their window first; in a window that
// is not a PaneTyping (a text view elsewhere) nothing changes. A key that
// reaches the window itself meanwhile (its field gone with the old pane) is
// kept the same way, Tab too, so every key is typed in the order it came,
// each into the field the one before it left the focus in. A key that
// would act at once (Next Record, Close Window) waits its turn the same
// way, and acts when the keys before it have been typed. A press, drag or
// release of a mouse button given in the window meanwhile waits its turn
// too: given once the keys before it are typed, it moves the focus where
// the user clicked, and the keys after it go there, never into the field
// the rebuild gave the focus back to.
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
    // window, while the pane is to be rebuilt or keys held before it still
    // wait; false when it is to be handled now. A shortcut's key asked
    // about meanwhile (ShortcutOverride) is taken as typing, so that it
    // waits its turn with the keys before it rather than acting at once.
    virtual bool holdTyping(QWidget& receiver, QKeyEvent& key) = 0;
    // Takes a mouse event given at the window system's window this window
    // shows in on the same terms: false when it is to be handled now.
    virtual bool holdPointer(QEvent& event) = 0;
    // Moves the focus from the field `from` (or the one holding it) to the
    // next or previous text field of the pane; false when `from` is none of
    // them or there is no other.
    virtual bool tabToField(QWidget& from, bool forward) = 0;

    // What a pane's text widget calls on each event: true when its window
    // took the key.
    static bool heldByWindow(QWidget& receiver, QEvent& event);
    // Offers every mouse event given in a PaneTyping window to the window
    // first, wherever in it the pointer is. Once per program is enough.
    static void watchPointer();
    // The window's next text field after Tab (or Backtab) in `from`; false
    // outside a PaneTyping window, or where it has no other.
    static bool tabInWindow(QWidget& from, bool forward);
    // Alt with a letter or digit opens the menu of that letter or does
    // nothing: it never types the character.
    static bool isMenuLetter(const QKeyEvent& key);
};

}  // namespace kl
