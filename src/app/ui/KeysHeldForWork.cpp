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

// The top-level window of the widget or window system window a key is
// sent to.
QWidget* topLevelOf(QObject* receiver) {
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window();
    if (auto* shown = qobject_cast<QWindow*>(receiver))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == shown) return top;
    return nullptr;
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

void KeysHeldForWork::typeKey(QWidget& window, QKeyEvent& key) {
    const QPointer<QWidget> into(window.focusWidget() ? window.focusWidget() : &window);
    if (key.type() == QEvent::KeyPress)
        if (QAction* shortcut = shortcutFor(window, *into, key)) {
            shortcut->trigger();
            return;
        }
    // Asked about the key, the field may have gone.
    if (into) QApplication::sendEvent(into, &key);
}

void KeysHeldForWork::begin() {
    if (depth_++ > 0) return;
    // The window the user was typing at: keys typed on at the panel are
    // its own.
    origin_ = QApplication::activeWindow();
    if (origin_ && qobject_cast<ProgressController*>(origin_.data())) origin_ = nullptr;
    last_ = lastInputTime();
    panelTakes_ = false;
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

bool KeysHeldForWork::typedOnAtPanel(unsigned long long before, unsigned long long time) {
    // The first key after a pause, and every one after it, is the panel's:
    // the user has seen it.
    if (!panelTakes_ && time != 0 && before != 0 && static_cast<long long>(time - before) < kMoment) return true;
    panelTakes_ = true;
    return false;
}

QWidget* KeysHeldForWork::heldFor(QWidget* window, unsigned long long time, bool sentByUser) {
    if (!window) return nullptr;
    const unsigned long long before = last_;
    if (time != 0 && (last_ == 0 || static_cast<long long>(time - last_) > 0)) last_ = time;
    // After the wait only what the user types waits behind the keys held:
    // the keys a window types itself are those keys.
    if (depth_ == 0) return sentByUser && holds(*window) ? window : nullptr;
    // A list that pops up from a field (a place's completions) takes the
    // keys typed at the field's window.
    if (window->windowType() == Qt::Popup && window->parentWidget()) window = window->parentWidget()->window();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() == window) {
        const bool panel = qobject_cast<ProgressController*>(modal) != nullptr;
        if (!panel || !origin_ || !typedOnAtPanel(before, time)) return nullptr;
        return origin_;
    }
    return window;
}

bool KeysHeldForWork::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !held_.empty()) releaseSoon();
    if (typing_ || !isKey(*event)) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* window = heldFor(topLevelOf(watched), key->timestamp(), event->spontaneous());
    if (!window) return QObject::eventFilter(watched, event);
    // Taken as typing, so that no shortcut acts on it now: the press that
    // follows is held, and asks again when it is typed.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    held_.push_back(Held{window, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(key->clone())), std::nullopt});
    return true;
}

bool KeysHeldForWork::nativeEventFilter(const QByteArray& type, void* message, qintptr* result) {
    (void)result;
    const std::optional<WindowSystemKey> key = WindowSystemKey::of(type, message);
    if (!key) return false;
    if (key->sentAgain()) {
        const auto sent = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const InFlight& one) {
            return one.window && one.key.sentAs(*key, one.window->internalWinId());
        });
        if (sent != inFlight_.end()) {
            QPointer<QWidget> window = sent->window;
            inFlight_.erase(sent);
            if (inFlight_.empty() && !held_.empty()) releaseSoon();
            // Qt gives a key to the window that has the keyboard now: one
            // that came after another window took it waits for its own.
            if (window && QGuiApplication::focusWindow() == window->windowHandle()) return false;
            const auto next =
                std::find_if(held_.begin(), held_.end(), [&](const Held& one) { return one.window == window; });
            held_.insert(next, Held{window, nullptr, *key});
            return true;
        }
    }
    QWidget* window = heldFor(topLevelWithId(key->window()), key->time(), !key->sentAgain());
    if (!window) return false;
    held_.push_back(Held{window, nullptr, *key});
    return true;
}

void KeysHeldForWork::releaseSoon() {
    if (releasePosted_) return;
    releasePosted_ = true;
    QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
}

void KeysHeldForWork::release() {
    releasePosted_ = false;
    // Another wait: the keys go on waiting. (A question over their window
    // is the active window meanwhile: they come once the user is back.)
    if (depth_ > 0) return;
    std::erase_if(inFlight_, [](const InFlight& one) { return !one.window; });
    if (std::erase_if(held_, [](const Held& one) { return !one.window; }) > 0) QApplication::beep();
    QWidget* at = QApplication::activeWindow();
    if (at && !held_.empty()) {
        std::vector<std::unique_ptr<QKeyEvent>> keys;
        std::vector<WindowSystemKey> sent;
        for (auto it = held_.begin(); it != held_.end();) {
            if (it->window != at) {
                ++it;
                continue;
            }
            if (it->key) keys.push_back(std::move(it->key));
            if (it->sent) sent.push_back(*it->sent);
            it = held_.erase(it);
        }
        // Sent to the window that has the keyboard, they come back as the
        // keys typed there, in order.
        for (const WindowSystemKey& key : sent) inFlight_.push_back(InFlight{at, key});
        WindowSystemKey::send(sent, at->internalWinId());
        if (!keys.empty()) {
            if (auto* typist = dynamic_cast<Typist*>(at))
                typist->typeHeldKeys(std::move(keys));
            else
                typeInto(*at, keys);
        }
    }
    if (held_.empty() && inFlight_.empty()) watch(depth_ > 0);
}

void KeysHeldForWork::typeInto(QWidget& window, std::vector<std::unique_ptr<QKeyEvent>>& keys) {
    QPointer<QWidget> alive(&window);
    auto next = keys.begin();
    for (; next != keys.end(); ++next) {
        // A key's question, or a move to another window, comes first; the
        // keys after it wait again.
        if (!alive || !alive->isActiveWindow()) break;
        typing_ = true;
        typeKey(*alive, **next);
        typing_ = false;
    }
    if (!alive) {
        if (next != keys.end()) QApplication::beep();
        return;
    }
    for (auto rest = keys.rbegin(); rest.base() != next; ++rest)
        held_.push_front(Held{alive, std::move(*rest), std::nullopt});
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
