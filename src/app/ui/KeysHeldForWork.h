#pragma once
// KeysHeldForWork: the keys a user types while the main thread waits for a
// worker (a save by any door, an autosave, an export, a read, a merge, a
// consolidation). The first moment of such a wait leaves the user's input
// queued, and the progress panel that follows is modal: a key typed at a
// window behind it would be dropped without a word. Instead every key typed
// at a window during the wait is held for that window and typed there, in
// the order the keys came, once no worker is waited for, nothing modal is
// up and the user is at that window again: into the field that has the
// keyboard, as if typed then. A value so stored is a change like any other.
//
// Keys typed at the progress panel itself while the user is still typing on
// (each within a moment of the key before it, the first within a moment of
// the user's last key or click) were meant for the window the user was
// typing at when the wait began: they are held for it too. The first key
// after a pause is the panel's (Escape cancels), and so is every key after
// it. Keys typed at a question or a menu that comes up during the wait are
// theirs.
//
// While a window has keys held, a key the user types at it waits behind
// them. A window that goes with keys held for it takes them with it, and
// the user hears a beep.
//
// On X11 a key typed at a window behind the panel is held as the X server
// sent it (WindowSystemKey) and sent to its window again when its turn
// comes, once that window has the keyboard again; one that arrives after
// another window took the keyboard is held again.
//
// Thread: main thread.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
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

    // A window that types the keys held for it itself, in its own turn (a
    // record window, whose pane may be rebuilt first).
    class Typist {
    public:
        virtual ~Typist() = default;
        virtual void typeHeldKeys(std::vector<std::unique_ptr<QKeyEvent>> keys) = 0;
    };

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
    // window's shortcut when the key is one that no field takes as typing.
    static void typeKey(QWidget& window, QKeyEvent& key);

    ~KeysHeldForWork() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    struct Held {
        QPointer<QWidget> window;
        std::unique_ptr<QKeyEvent> key;       // as the program got it
        std::optional<WindowSystemKey> sent;  // as the window system sent it
    };
    struct InFlight {
        QPointer<QWidget> window;
        WindowSystemKey key;
    };

    KeysHeldForWork() = default;
    static KeysHeldForWork& shared();
    void begin();
    void end();
    // The window a key typed at `window` (a top level) at `time` is held
    // for; nullptr when it is to be taken now. `sentByUser`: the window
    // system's, not a key the program sends.
    QWidget* heldFor(QWidget* window, unsigned long long time, bool sentByUser);
    bool holds(const QWidget& window) const;
    // Whether a key at the panel at `time`, the key before it at `before`,
    // was typed on without a look at the panel.
    bool typedOnAtPanel(unsigned long long before, unsigned long long time);
    void releaseSoon();
    void release();
    void typeInto(QWidget& window, std::vector<std::unique_ptr<QKeyEvent>>& keys);
    void watch(bool on);

    int depth_ = 0;
    bool watching_ = false;
    bool releasePosted_ = false;
    bool typing_ = false;
    QPointer<QWidget> origin_;
    unsigned long long last_ = 0;
    bool panelTakes_ = false;
    std::deque<Held> held_;
    std::deque<InFlight> inFlight_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> afterWaiting_;
};

}  // namespace kl
