#include "app/ui/KeysHeldForWork.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "app/ui/ProgressController.h"

namespace kl {

namespace {

bool isKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease ||
           event.type() == QEvent::ShortcutOverride;
}

// Keys are held only where there are windows to type them into.
bool onMainThread() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QThread::currentThread() == qApp->thread();
}

// Whether a modal window (a question that came up over `window`, which
// takes the keyboard as it shows, before the window system says so) keeps
// the user's keys from `window` now.
bool blockedByModal(const QWidget& window) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &window || !top->isVisible() || !top->isModal()) continue;
        if (top->windowModality() == Qt::ApplicationModal) return true;
        for (QWidget* over = top->parentWidget(); over; over = over->parentWidget())
            if (over == &window) return true;
    }
    return false;
}

QWidget* topLevelWithId(WId id) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->internalWinId() == id) return top;
    return nullptr;
}

// The window's shortcut for a key that no field takes as typing; nullptr
// when none.
QAction* shortcutFor(QWidget& window, QWidget& into, const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == 0 || key.key() == Qt::Key_unknown || key.key() == Qt::Key_Shift ||
        key.key() == Qt::Key_Control || key.key() == Qt::Key_Alt || key.key() == Qt::Key_Meta)
        return nullptr;
    const QKeySequence typed(QKeyCombination(held, Qt::Key(key.key())));
    QAction* found = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut &&
            action->shortcuts().contains(typed)) {
            found = action;
            break;
        }
    if (!found) return nullptr;
    // As the window system asks first: a field that edits with the key
    // (a line's Select All) takes it as typing.
    QKeyEvent asked(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
    asked.setTimestamp(key.timestamp());
    asked.ignore();
    QApplication::sendEvent(&into, &asked);
    return asked.isAccepted() ? nullptr : found;
}

}  // namespace

KeysHeldForWork& KeysHeldForWork::shared() {
    // Goes with the application, whose filters it is among.
    static QPointer<KeysHeldForWork> keys;
    if (!keys) {
        keys = new KeysHeldForWork;
        keys->setParent(qApp);
    }
    return *keys;
}

KeysHeldForWork::~KeysHeldForWork() { watch(false); }

KeysHeldForWork::Waiting::Waiting() {
    if (onMainThread()) shared().begin();
}

KeysHeldForWork::Waiting::~Waiting() {
    if (onMainThread()) shared().end();
}

bool KeysHeldForWork::waiting() { return onMainThread() && shared().depth_ > 0; }

void KeysHeldForWork::afterWaiting(QObject& context, std::function<void()> then) {
    if (!waiting()) {
        then();
        return;
    }
    shared().afterWaiting_.emplace_back(&context, std::move(then));
}

bool KeysHeldForWork::typeKey(QWidget& window, QKeyEvent& key) {
    const QPointer<QWidget> into(window.focusWidget() ? window.focusWidget() : &window);
    if (key.type() == QEvent::KeyPress)
        if (QAction* shortcut = shortcutFor(window, *into, key)) {
            shortcut->trigger();
            return true;
        }
    // Asked about the key, the field may have gone.
    if (into) QApplication::sendEvent(into, &key);
    return false;
}

void KeysHeldForWork::begin() {
    if (depth_++ > 0) return;
    // The window the user was typing at: keys typed on at the panel are
    // its own.
    origin_ = QApplication::activeWindow();
    if (origin_ && qobject_cast<ProgressController*>(origin_.data())) origin_ = nullptr;
    last_ = lastInputTime();
    beforeLast_ = 0;
    pressedAtPanel_.clear();
    watch(true);
}

void KeysHeldForWork::end() {
    if (--depth_ > 0) return;
    origin_ = nullptr;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waited;
    waited.swap(afterWaiting_);
    for (auto& [context, then] : waited)
        if (context) then();
    releaseSoon();
}

bool KeysHeldForWork::holds(const QWidget& window) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Held& one) { return one.window == &window; }) ||
           std::any_of(inFlight_.begin(), inFlight_.end(), [&](const InFlight& one) { return one.window == &window; });
}

bool KeysHeldForWork::panelsOwn(const QKeyEvent& key, unsigned long long before) {
    // A release goes where its press went.
    if (key.type() == QEvent::KeyRelease) {
        const auto pressed = pressedAtPanel_.find(key.key());
        return pressed != pressedAtPanel_.end() && pressed->second;
    }
    const unsigned long long time = key.timestamp();
    const bool typedOn = time != 0 && before != 0 && static_cast<long long>(time - before) < kMoment;
    const bool own = !typedOn && key.key() == Qt::Key_Escape;
    if (key.type() == QEvent::KeyPress) pressedAtPanel_[key.key()] = own;
    return own;
}

QWidget* KeysHeldForWork::heldFor(QWidget* window, const QKeyEvent* key, unsigned long long time, bool press,
                                  bool userTyped) {
    if (!window) return nullptr;
    // A key climbs from the widget that did not take it to its parents, and
    // is seen again: it is judged as it was the first time.
    const unsigned long long before = time != 0 && time == last_ ? beforeLast_ : last_;
    const auto note = [&] {
        if (press && time != 0 && (last_ == 0 || static_cast<long long>(time - last_) > 0)) {
            beforeLast_ = last_;
            last_ = time;
        }
    };
    // After the wait only what the user types waits behind the keys held:
    // the keys a window types itself are those keys.
    if (depth_ == 0) {
        note();
        return userTyped && holds(*window) ? window : nullptr;
    }
    // A list that pops up from a field (a place's completions) takes the
    // keys typed at the field's window.
    if (window->windowType() == Qt::Popup && window->parentWidget()) window = window->parentWidget()->window();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() == window) {
        // Judged once the program has it, and timed then.
        if (!key) return nullptr;
        note();
        if (!qobject_cast<ProgressController*>(modal) || !origin_ || panelsOwn(*key, before)) return nullptr;
        return origin_;
    }
    note();
    return window;
}

QWidget* KeysHeldForWork::pointerHeldFor(QWidget* window, bool userGave) {
    if (!window) return nullptr;
    // After the wait only what the user gives waits behind the input held:
    // what a window is given again is that input.
    if (depth_ == 0) return userGave && holds(*window) ? window : nullptr;
    // A menu, a question or the panel that is up takes its own clicks.
    if (window->windowType() == Qt::Popup) return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() == window) return nullptr;
    return window;
}

const PointerInput* KeysHeldForWork::lastPointer(const QWidget& window) const {
    for (auto one = held_.rbegin(); one != held_.rend(); ++one)
        if (one->pointer && one->window == &window) return &*one->pointer;
    return nullptr;
}

bool KeysHeldForWork::holdAtPanel(const WindowSystemKey& key) {
    QWidget* modal = QApplication::activeModalWidget();
    if (depth_ == 0 || !origin_ || !qobject_cast<ProgressController*>(modal) || key.sentAgain() ||
        modal->window()->internalWinId() != key.window())
        return false;
    Held held{origin_, nullptr, key, std::nullopt};
    held.atPanel = true;
    held_.push_back(std::move(held));
    return true;
}

bool KeysHeldForWork::judgedAtPanel(const QKeyEvent& key, bool panels) {
    if (key.type() != QEvent::KeyPress && key.type() != QEvent::KeyRelease) return false;
    const auto at = std::find_if(held_.begin(), held_.end(), [&](const Held& one) {
        return one.atPanel && one.sent->time() == key.timestamp() &&
               one.sent->press() == (key.type() == QEvent::KeyPress);
    });
    if (at == held_.end()) return false;
    if (panels)
        held_.erase(at);
    else
        at->atPanel = false;
    return true;
}

bool KeysHeldForWork::eventFilter(QObject* watched, QEvent* event) {
    // The user is back at a window, or a question over it has gone.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowUnblocked) && !held_.empty())
        releaseSoon();
    if (typing_) return QObject::eventFilter(watched, event);
    if (!isKey(*event)) {
        // Taken as the window system gives it to the window, before the
        // window gives a widget the focus for it.
        if (!PointerInput::mayBe(*event)) return QObject::eventFilter(watched, event);
        QWidget* top = topLevelShownIn(watched);
        QWidget* window = top ? pointerHeldFor(top, event->spontaneous()) : nullptr;
        if (!window) return QObject::eventFilter(watched, event);
        // A double click or a menu the presses held make again when given.
        const std::optional<PointerInput> input = PointerInput::of(*event);
        if (!input) return true;
        if (!input->goesOn(lastPointer(*window))) return QObject::eventFilter(watched, event);
        held_.push_back(Held{window, nullptr, std::nullopt, *input});
        return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key sent again, as the program has it now (and as it climbs
    // to the widgets that take it): its turn has come.
    if (std::find(passing_.begin(), passing_.end(), key->timestamp()) != passing_.end())
        return QObject::eventFilter(watched, event);
    QWidget* window = heldFor(topLevelOf(watched), key, key->timestamp(), event->type() == QEvent::KeyPress,
                              event->spontaneous());
    // Typed at the panel, and already held as the window system sent it.
    if (judgedAtPanel(*key, window == nullptr)) return window != nullptr;
    if (!window) return QObject::eventFilter(watched, event);
    // Taken as typing, so that no shortcut acts on it now: the press that
    // follows is held, and asks again when it is typed.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    held_.push_back(
        Held{window, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(key->clone())), std::nullopt, std::nullopt});
    return true;
}

bool KeysHeldForWork::nativeEventFilter(const QByteArray& type, void* message, qintptr* result) {
    (void)result;
    if (const auto pointer = PointerInput::ofNative(type, message)) {
        QWidget* window = pointerHeldFor(pointer->first, true);
        const PointerInput* last = window ? lastPointer(*window) : nullptr;
        if (!window || !pointer->second.goesOn(last)) return false;
        // The X server sends a click once for each device it came through:
        // held twice, it would be a double click.
        if (std::any_of(held_.rbegin(), held_.rend(), [&](const Held& one) {
                return one.window == window && one.pointer && one.pointer->sameAs(pointer->second);
            }))
            return true;
        held_.push_back(Held{window, nullptr, std::nullopt, pointer->second});
        return true;
    }
    const std::optional<WindowSystemKey> key = WindowSystemKey::of(type, message);
    if (!key) return false;
    if (key->sentAgain()) {
        const auto sent = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const InFlight& one) {
            return one.window && one.key.sentAs(*key, one.window->internalWinId());
        });
        if (sent != inFlight_.end()) {
            QPointer<QWidget> window = sent->window;
            inFlight_.erase(sent);
            // Qt gives a key to the window that has the keyboard now: one
            // that came after another window or a question over it took
            // the keyboard waits for its own.
            if (window && QGuiApplication::focusWindow() == window->windowHandle() && !blockedByModal(*window)) {
                // The times of the few keys last sent are enough to know them.
                if (passing_.size() >= kPassingKept) passing_.erase(passing_.begin());
                passing_.push_back(key->time());
                // The next once what this one sets going (a shortcut's
                // action on a later turn) has run.
                releaseSoon(2);
                return false;
            }
            const auto next =
                std::find_if(held_.begin(), held_.end(), [&](const Held& one) { return one.window == window; });
            held_.insert(next, Held{window, nullptr, *key, std::nullopt});
            return true;
        }
    }
    // The panel's own keys are told once the program has them; the rest go
    // through the input method when typed again, as they do when typed.
    if (holdAtPanel(*key)) return false;
    QWidget* window = heldFor(topLevelWithId(key->window()), nullptr, key->time(), key->press(), !key->sentAgain());
    if (!window) return false;
    held_.push_back(Held{window, nullptr, *key, std::nullopt});
    return true;
}

void KeysHeldForWork::releaseSoon(int turns) {
    if (releasePosted_) return;
    releasePosted_ = true;
    afterTurns(turns);
}

void KeysHeldForWork::afterTurns(int turns) {
    QMetaObject::invokeMethod(
        this,
        [this, turns] {
            if (turns > 1)
                afterTurns(turns - 1);
            else
                release();
        },
        Qt::QueuedConnection);
}

void KeysHeldForWork::release() {
    releasePosted_ = false;
    // Another wait: the input goes on waiting. (A question over its window
    // is the active window meanwhile: it comes once the user is back.)
    if (depth_ > 0) return;
    std::erase_if(inFlight_, [](const InFlight& one) { return !one.window; });
    if (std::erase_if(held_, [](const Held& one) { return !one.window; }) > 0) QApplication::beep();
    // One at a time: the next goes once the one sent has come back.
    if (!inFlight_.empty()) return;
    QWidget* at = QApplication::activeWindow();
    // A key that set a question going (a Tab that leaves a date that is
    // none) is answered first: the keys typed after it come once the
    // question has gone, not into the field behind it.
    if (at && blockedByModal(*at)) return;
    // What came before the first click held goes first, each to its own
    // window; what came after it waits for it.
    const auto click = std::find_if(held_.begin(), held_.end(), [](const Held& one) { return one.click(); });
    auto next = std::find_if(held_.begin(), click, [&](const Held& one) { return at && one.window == at; });
    if (next == click) {
        if (held_.empty()) {
            raised_ = nullptr;
            watch(false);
            return;
        }
        // Input held for a window the user is not at waits for them to
        // come back, unless a click took them there: the click held next,
        // once they had given the rest to their own window, or the last
        // one given. Each window comes forward in its turn, and again when
        // the window system hands the keyboard elsewhere by itself (as it
        // does when the panel goes), but a user who has gone elsewhere
        // since, with a key or a click, is not pulled back.
        QWidget* to = held_.front().window;
        if (click == held_.end() && to != raised_) return;
        if (to != at) {
            if (raised_ != to || lastInputTime() == raisedAfter_) {
                raised_ = to;
                raisedAfter_ = lastInputTime();
                to->raise();
                to->activateWindow();
            }
            return;
        }
    }
    Held one = std::move(*next);
    held_.erase(next);
    if (one.click()) {
        raised_ = at;
        raisedAfter_ = lastInputTime();
    }
    if (one.pointer) {
        // What it sets going may run a loop of its own (a drag, a menu
        // that pops up): the input after it comes from within that loop,
        // as it came while the user gave it.
        releaseSoon();
        const bool typing = std::exchange(typing_, true);
        one.pointer->sendTo(*at);
        typing_ = typing;
        return;
    }
    if (one.sent) {
        // Sent to the window that has the keyboard, it comes back as the
        // key typed there.
        inFlight_.push_back(InFlight{at, *one.sent});
        WindowSystemKey::send({*one.sent}, at->internalWinId());
        return;
    }
    typing_ = true;
    typeKey(*at, *one.key);
    typing_ = false;
    // What the key set going runs before the next.
    releaseSoon();
}

void KeysHeldForWork::watch(bool on) {
    if (on == watching_ || !qApp) return;
    watching_ = on;
    if (on) {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    } else {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }
}

}  // namespace kl
