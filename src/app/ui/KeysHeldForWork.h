#pragma once
// KeysHeldForWork: what a user types and clicks while the main thread waits
// for a worker (a save by any door, an autosave, an export, a read, a
// merge, a consolidation). The first moment of such a wait leaves the
// user's input queued, and the progress panel that follows is modal: a key
// typed or a click given at a window behind it would be dropped without a
// word. Instead every key typed and every press, drag and release of a
// mouse button given at a window during the wait is held for that window,
// and given to it again, in the order they came, once no worker is waited
// for: as if the program had merely been slow. A click moves the caret or
// the focus where it was given, to another field, window or database, and
// the keys after it go there; a click on a button acts in its turn. A value
// so stored is a change like any other.
//
// Keys go to a window only while it has the keyboard: keys held for a window
// the user is not at wait until they are back. A click held takes the user
// to its window, as it did when given: what was held before it goes first,
// each to its own window, and what came after it waits for it.
//
// The progress panel has no use for typing: a key typed at it is meant for
// the window the user was typing at when the wait began, and is held for
// that window too. Only an Escape that comes after a pause (a moment after
// the key before it, or the first a moment after the user's last key or
// click) is the panel's: the user has seen it, and cancels. Keys typed at a
// question or a menu that comes up during the wait are theirs, and so are
// the panel's own clicks.
//
// The held keys are typed one at a time, each once what the one before it
// set going has run: a shortcut that acts on a later turn (Close Window,
// Save) acts before the keys typed after it. While a window has input held,
// a key or click the user gives it waits behind them. A window that goes
// with input held for it takes it with it, and the user hears a beep.
//
// On X11 a key typed at any window during the wait, the panel's included,
// is held as the X server sent it (WindowSystemKey) and sent to its window
// again when its turn comes, once that window has the keyboard again, so
// that it goes through the input method as typed keys do (a dead key and a
// compose sequence give their letter); one that arrives after another
// window took the keyboard is held again. A click is held as the position
// and buttons it had (PointerInput).
//
// Thread: main thread.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/ui/WindowSystemKeys.h"

class QKeyEvent;
class QWidget;

namespace kl {

class KeysHeldForWork : public QObject, public QAbstractNativeEventFilter {
public:
    // How close a key follows the one before it, in milliseconds, to have
    // been typed without a look at what just came up.
    static constexpr long long kMoment = 1000;

    // For the length of a wait for a worker; waits within it are one.
    class Waiting {
    public:
        Waiting();
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    };

    // Whether the main thread waits for a worker now.
    static bool waiting();
    // Calls `then` once no worker is waited for (at once when none is),
    // unless `context` went first.
    static void afterWaiting(QObject& context, std::function<void()> then);
    // Types a key held for `window` into its focused field, or acts on the
    // window's shortcut when the key is one that no field takes as typing;
    // true when it acted as a shortcut (whose action may come on a later
    // turn: the keys after it wait for that turn).
    static bool typeKey(QWidget& window, QKeyEvent& key);

    ~KeysHeldForWork() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    struct Held {
        QPointer<QWidget> window;
        std::unique_ptr<QKeyEvent> key;       // as the program got it
        std::optional<WindowSystemKey> sent;  // as the window system sent it
        std::optional<PointerInput> pointer;  // a button pressed, dragged or let go
        // A key typed at the panel, held as the window system sent it until
        // the program has it and tells whether it is the panel's own.
        bool atPanel = false;
        bool click() const { return pointer && pointer->type == QEvent::MouseButtonPress; }
    };
    struct InFlight {
        QPointer<QWidget> window;
        WindowSystemKey key;
    };

    KeysHeldForWork() = default;
    static KeysHeldForWork& shared();
    void begin();
    void end();
    // The window a key typed at `window` (a top level) is held for; nullptr
    // when it is to be taken now. `key` is nullptr for a key as the window
    // system sent it, which the panel's own keys are not: those are judged
    // once the program has them. `time` is the key's; `userTyped`: the
    // window system's, not a key the program sends.
    QWidget* heldFor(QWidget* window, const QKeyEvent* key, unsigned long long time, bool press, bool userTyped);
    // The window a pointer input given at `window` is held for; nullptr
    // when it is to be taken now.
    QWidget* pointerHeldFor(QWidget* window, bool userGave);
    // The last pointer input held for `window`; nullptr when none.
    const PointerInput* lastPointer(const QWidget& window) const;
    // A key typed at the panel that the window system sent: held for the
    // window the user was typing at until the program judges it.
    bool holdAtPanel(const WindowSystemKey& key);
    // Judges the key held at the panel that `key` is: true when it stays
    // held (the program's key is then dropped).
    bool judgedAtPanel(const QKeyEvent& key, bool panels);
    // Whether a key typed at the progress panel is the panel's own.
    bool panelsOwn(const QKeyEvent& key, unsigned long long before);
    bool holds(const QWidget& window) const;
    // Posts release() to come `turns` turns of the event loop from now.
    void releaseSoon(int turns = 1);
    void afterTurns(int turns);
    // Types the next key held for the active window.
    void release();
    void watch(bool on);

    int depth_ = 0;
    bool watching_ = false;
    bool releasePosted_ = false;
    bool typing_ = false;
    QPointer<QWidget> origin_;
    // The window a held click took the user to, or one asked to come
    // forward for the input held for it; and the user's last input then.
    QPointer<QWidget> raised_;
    unsigned long long raisedAfter_ = 0;
    unsigned long long last_ = 0;
    unsigned long long beforeLast_ = 0;  // last_ before the last key noted
    // Whether the last press of each key at the panel was the panel's.
    std::map<int, bool> pressedAtPanel_;
    std::deque<Held> held_;
    std::deque<InFlight> inFlight_;
    // The times of keys sent again that came back and go through now.
    static constexpr std::size_t kPassingKept = 16;
    std::vector<unsigned long long> passing_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> afterWaiting_;
};

}  // namespace kl
