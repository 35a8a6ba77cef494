#pragma once
// KeysTypedAhead: the keys a user had already typed on when an alert came
// up over their typing. Leaving a field may raise a question (a new place
// name, a date that is none), and a change from elsewhere to the value being
// typed is told in an alert: either shows while the user's fingers are still
// on their way, and the keys that follow would answer it (a space presses
// its button, a Tab moves to another) and be gone. While one of these lives,
// a key typed at the window or at the alert that comes within a moment of
// the key before it (of the user's last key or click when it is the first)
// was typed before the user could have read the alert: it is kept, in
// order, for the window to type once the alert is answered. The first key
// after a pause answers as usual, and from then on the alert takes every
// key. A key typed at any other window is that window's, and is left alone.
//
// On X11 the alert is up before the X server has given it the keyboard, and
// a key typed at the window in between goes to it, which takes none while
// the alert is up: such a key is sent on to the alert once it has the
// keyboard, to be kept with the others in the order of its time.
//
// The times compared are the keys' own, as the window system stamped them
// when the user pressed them, so a program slow to get to its keys does not
// change which are kept. A key without a time (made up by a program) is
// taken as an answer.
//
// Thread: main thread.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "app/ui/WindowSystemKeys.h"

class QKeyEvent;

namespace kl {

class KeysTypedAhead : public QObject, public QAbstractNativeEventFilter {
public:
    // How close a key follows the one before it, in milliseconds, to have
    // been typed without a look at what just came up.
    static constexpr long long kMoment = 1000;

    // Keeps the keys typed ahead at `window` from now until it goes: put it
    // around the run of an alert over that window.
    explicit KeysTypedAhead(QWidget& window);
    ~KeysTypedAhead() override;
    // The keys kept, in the order they came (presses and releases).
    std::vector<std::unique_ptr<QKeyEvent>> take();
    // Types a key kept for `window` into its focused field, or acts on the
    // window's shortcut when the key is one that no field takes as typing;
    // true when it acted as a shortcut (whose action may come on a later
    // turn: the keys after it wait for that turn).
    static bool typeKey(QWidget& window, QKeyEvent& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    // The X11 keys held back from the window behind the alert, as sent.
    void sendOnToAlert();
    // Whether a key sent to `receiver` was typed at the window or its alert.
    bool typedHere(QObject* receiver) const;

    QPointer<QWidget> window_;
    unsigned long long last_ = 0;
    bool keeping_ = true;
    std::vector<std::unique_ptr<QKeyEvent>> kept_;
    std::vector<WindowSystemKey> behind_;
    QPointer<QWidget> alert_;
};

}  // namespace kl
