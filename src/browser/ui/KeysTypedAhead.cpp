#include "browser/ui/KeysTypedAhead.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace kl {

namespace {

bool isKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease ||
           event.type() == QEvent::ShortcutOverride;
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

bool KeysTypedAhead::typeKey(QWidget& window, QKeyEvent& key) {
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

KeysTypedAhead::KeysTypedAhead(QWidget& window) : window_(&window), last_(lastInputTime()) {
    if (!qApp) return;
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
}

KeysTypedAhead::~KeysTypedAhead() {
    if (!qApp) return;
    qApp->removeNativeEventFilter(this);
    qApp->removeEventFilter(this);
    // The alert went before it had the keyboard: the keys go where they
    // were typed, now that nothing is in front of it.
    alert_ = nullptr;
    sendOnToAlert();
}

std::vector<std::unique_ptr<QKeyEvent>> KeysTypedAhead::take() {
    keeping_ = false;
    // Keys sent on from behind the alert came after later ones: the order
    // is that of their times.
    if (std::all_of(kept_.begin(), kept_.end(), [](const auto& key) { return key->timestamp() != 0; }))
        std::stable_sort(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return static_cast<long long>(a->timestamp() - b->timestamp()) < 0;
        });
    return std::move(kept_);
}

bool KeysTypedAhead::nativeEventFilter(const QByteArray& type, void* message, qintptr* result) {
    (void)result;
    const std::optional<WindowSystemKey> key = WindowSystemKey::of(type, message);
    if (!key) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !window_) return false;
    alert_ = modal->window();
    // Once the X server sends the alert its keys, Qt gives it them.
    if (key->window() == alert_->winId()) {
        sendOnToAlert();
        return false;
    }
    // Typed at another window: that window's. A key this program sends the
    // window again (one held while a worker ran) is held by its sender
    // until the alert has gone: it was typed before the alert came.
    if (key->window() != window_->winId() || key->sentAgain()) return false;
    behind_.push_back(*key);
    return true;
}

void KeysTypedAhead::sendOnToAlert() {
    if (behind_.empty()) return;
    WindowSystemKey::send(behind_, alert_ ? alert_->winId() : 0);
    behind_.clear();
}

bool KeysTypedAhead::typedHere(QObject* receiver) const {
    if (!window_) return false;
    // A key comes to the window system's window first, then to the widget.
    QWidget* at = topLevelOf(receiver);
    if (!at) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return at == window_.data() || (modal && at == modal->window());
}

bool KeysTypedAhead::eventFilter(QObject* watched, QEvent* event) {
    // The alert has the keyboard now: what was typed at the window behind
    // it comes on to it.
    if (event->type() == QEvent::WindowActivate && alert_ && watched == alert_.data()) sendOnToAlert();
    if (!keeping_ || !isKey(*event) || !typedHere(watched)) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const unsigned long long time = key->timestamp();
    if (time == 0 || last_ == 0 || static_cast<long long>(time - last_) >= kMoment) {
        // The user has seen what came up: this key, and every one after
        // it, is theirs to answer with.
        keeping_ = false;
        return QObject::eventFilter(watched, event);
    }
    // A key sent on from behind the alert is older than the ones before it.
    if (static_cast<long long>(time - last_) > 0) last_ = time;
    // Taken here, so that no shortcut acts on it either; the press follows
    // to be kept.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    kept_.emplace_back(static_cast<QKeyEvent*>(key->clone()));
    return true;
}

}  // namespace kl
