#include "app/ui/WindowSystemKeys.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(KL_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace kl {

namespace {

unsigned long long& lastInput() {
    static unsigned long long time = 0;
    return time;
}

// Who had the keyboard, the latest first: windows of the program, and
// another program (a null window) where the user went from one that
// stayed up.
struct KeyboardHolder {
    QPointer<QWindow> window;
    bool another = false;
};

struct KeyboardHolders {
    std::vector<KeyboardHolder> latestFirst;
    bool ever = false;
};

KeyboardHolders& keyboardHolders() {
    static KeyboardHolders holders;
    return holders;
}

void noteKeyboardAt(QWindow* now) {
    KeyboardHolders& holders = keyboardHolders();
    auto& order = holders.latestFirst;
    if (!now) {
        // Gone with its window (closed, hidden), the keyboard is on its way
        // to whoever had it before; from a window still up, the user took
        // it to another program.
        if (!holders.ever || order.empty() || order.front().another || !order.front().window ||
            !order.front().window->isVisible())
            return;
    }
    std::erase_if(order, [now](const KeyboardHolder& holder) {
        return now ? holder.window == now || (!holder.another && holder.window.isNull()) : holder.another;
    });
    order.insert(order.begin(), KeyboardHolder{now, now == nullptr});
    if (now) holders.ever = true;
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

#if defined(KL_HAVE_XCB)
// The response type's high bit marks an event a program sent.
constexpr unsigned kSentBit = 0x80;
#endif

}  // namespace

unsigned long long lastInputTime() { return lastInput(); }

std::optional<QWindow*> keyboardAway() {
    const KeyboardHolders& holders = keyboardHolders();
    if (!holders.ever) return std::nullopt;
    for (const KeyboardHolder& holder : holders.latestFirst) {
        if (holder.another) return nullptr;
        if (holder.window && holder.window->isVisible()) return holder.window.data();
    }
    return std::nullopt;
}

bool keyboardEverHeld() { return keyboardHolders().ever; }

void watchInputTimes() {
    // Goes with the application it watches.
    static QPointer<InputTimes> times;
    if (times || !qApp) return;
    times = new InputTimes;
    times->setParent(qApp);
    qApp->installEventFilter(times);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, times, &noteKeyboardAt);
}

std::optional<WindowSystemKey> WindowSystemKey::of(const QByteArray& type, void* message) {
#if defined(KL_HAVE_XCB)
    if (type != "xcb_generic_event_t" || !message) return std::nullopt;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const unsigned kind = event->response_type & ~kSentBit;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return std::nullopt;
    WindowSystemKey key;
    std::memcpy(key.bytes_.data(), event, std::min(key.bytes_.size(), sizeof(xcb_key_press_event_t)));
    return key;
#else
    (void)type, (void)message;
    return std::nullopt;
#endif
}

WId clickedWindow(const QByteArray& type, void* message) {
#if defined(KL_HAVE_XCB)
    if (type != "xcb_generic_event_t" || !message) return 0;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~kSentBit) != XCB_BUTTON_PRESS) return 0;
    return static_cast<xcb_button_press_event_t*>(message)->event;
#else
    (void)type, (void)message;
    return 0;
#endif
}

#if defined(KL_HAVE_XCB)

namespace {

const xcb_key_press_event_t& keyEvent(const std::array<unsigned char, 32>& bytes) {
    return *reinterpret_cast<const xcb_key_press_event_t*>(bytes.data());
}

}  // namespace

WId WindowSystemKey::window() const { return keyEvent(bytes_).event; }

unsigned long long WindowSystemKey::time() const { return keyEvent(bytes_).time; }

bool WindowSystemKey::press() const { return (keyEvent(bytes_).response_type & ~kSentBit) == XCB_KEY_PRESS; }

bool WindowSystemKey::sentAgain() const { return (keyEvent(bytes_).response_type & kSentBit) != 0; }

void WindowSystemKey::send(const std::vector<WindowSystemKey>& keys, WId to) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (keys.empty() || !x11) return;
    xcb_connection_t* connection = x11->connection();
    for (const WindowSystemKey& key : keys) {
        std::array<unsigned char, 32> bytes = key.bytes_;
        auto* sent = reinterpret_cast<xcb_key_press_event_t*>(bytes.data());
        sent->response_type &= ~kSentBit;
        if (to) {
            sent->event = static_cast<xcb_window_t>(to);
            sent->child = XCB_NONE;
        }
        xcb_send_event(connection, false, sent->event, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(bytes.data()));
    }
    xcb_flush(connection);
}

#endif

QWidget* topLevelOf(QObject* receiver) {
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window();
    return topLevelShownIn(receiver);
}

QWidget* topLevelShownIn(const QObject* receiver) {
    if (!receiver) return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QWindow* handle = top->windowHandle();
        if (handle && static_cast<const QObject*>(handle) == receiver) return top;
    }
    return nullptr;
}

#if !defined(KL_HAVE_XCB)

WId WindowSystemKey::window() const { return 0; }
unsigned long long WindowSystemKey::time() const { return 0; }
bool WindowSystemKey::press() const { return false; }
bool WindowSystemKey::sentAgain() const { return false; }
void WindowSystemKey::send(const std::vector<WindowSystemKey>&, WId) {}

#endif

}  // namespace kl
