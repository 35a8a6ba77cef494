#include "browser/ui/KeysTypedAhead.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>

#if defined(KL_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace kl {

namespace {

unsigned long long& lastInput() {
    static unsigned long long time = 0;
    return time;
}

bool isKey(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease ||
           event.type() == QEvent::ShortcutOverride;
}

class InputTimes : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The user's own, from the window system; not keys typed again later.
        if (event->spontaneous() && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
            const auto time = static_cast<QInputEvent*>(event)->timestamp();
            if (time != 0) lastInput() = time;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void KeysTypedAhead::watchInput() {
    // Goes with the application it watches.
    static QPointer<InputTimes> times;
    if (times || !qApp) return;
    times = new InputTimes;
    times->setParent(qApp);
    qApp->installEventFilter(times);
}

KeysTypedAhead::KeysTypedAhead(QWidget& window) : window_(&window), last_(lastInput()) {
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
#if defined(KL_HAVE_XCB)
    if (type != "xcb_generic_event_t" || !message) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const unsigned kind = event->response_type & ~0x80u;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !window_) return false;
    alert_ = modal->window();
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Once the X server sends the alert its keys, Qt gives it them.
    if (key->event == static_cast<xcb_window_t>(alert_->winId())) {
        sendOnToAlert();
        return false;
    }
    // Typed at another window: that window's.
    if (key->event != static_cast<xcb_window_t>(window_->winId())) return false;
    std::array<unsigned char, 32> raw{};
    std::memcpy(raw.data(), event, std::min(raw.size(), sizeof(xcb_key_press_event_t)));
    behind_.push_back(raw);
    return true;
#else
    (void)type, (void)message;
    return false;
#endif
}

void KeysTypedAhead::sendOnToAlert() {
#if defined(KL_HAVE_XCB)
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (behind_.empty() || !x11) return;
    xcb_connection_t* connection = x11->connection();
    for (auto& raw : behind_) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(raw.data());
        if (alert_) {
            key->event = static_cast<xcb_window_t>(alert_->winId());
            key->child = XCB_NONE;
        }
        xcb_send_event(connection, false, key->event, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(raw.data()));
    }
    behind_.clear();
    xcb_flush(connection);
#endif
}

bool KeysTypedAhead::typedHere(QObject* receiver) const {
    if (!window_) return false;
    // A key comes to the window system's window first, then to the widget.
    QWidget* at = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(receiver)) {
        at = widget->window();
    } else if (auto* shown = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == shown) at = top;
    }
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
