#include "app/ui/WindowSystemKeys.h"

#include "app/ui/FocusedText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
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

// The widget of each window the user last clicked or typed in.
std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>>& userPlaces() {
    static std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> places;
    return places;
}

void noteUserPlace(QWidget& widget) {
    auto& places = userPlaces();
    std::erase_if(places, [](const auto& place) { return place.first.isNull(); });
    QWidget* window = widget.window();
    for (auto& [at, last] : places)
        if (at == window) {
            last = &widget;
            return;
        }
    places.emplace_back(window, &widget);
}

class InputTimes : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The user's own, from the window system; not keys typed again later.
        if (event->spontaneous() && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)) {
            const auto time = static_cast<QInputEvent*>(event)->timestamp();
            if (time != 0) lastInput() = time;
            if (watched->isWidgetType()) noteUserPlace(*static_cast<QWidget*>(watched));
        }
        return QObject::eventFilter(watched, event);
    }
};

// The response type's high bit marks an event a program sent.
constexpr unsigned kSentBit = 0x80;
// A core button press, with its time and window; the X Input extension's
// button press within the generic event, with its time and window (after
// its device), where a click comes when Qt takes the mouse through it.
constexpr unsigned kCoreButtonPress = 4;
constexpr std::size_t kCoreTimeOffset = 4;
constexpr std::size_t kCoreWindowOffset = 12;
constexpr unsigned kGenericEvent = 35;
constexpr std::size_t kInputEventTypeOffset = 8;
constexpr unsigned kInputButtonPress = 4;
constexpr std::size_t kInputEventTimeOffset = 12;
constexpr std::size_t kInputEventWindowOffset = 24;

#if defined(KL_HAVE_XCB)
// The X Input extension's opcode on the display, asked once; -1 without it.
int inputExtensionOpcode() {
    static const int opcode = [] {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return -1;
        xcb_connection_t* connection = x11->connection();
        static constexpr char name[] = "XInputExtension";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr);
        const int found = reply && reply->present ? reply->major_opcode : -1;
        std::free(reply);
        return found;
    }();
    return opcode;
}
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

QWidget* lastUserPlaceIn(const QWidget& window) {
    for (const auto& [at, last] : userPlaces())
        if (at == &window) return last.data();
    return nullptr;
}

void watchInputTimes() {
    // Goes with the application it watches.
    static QPointer<InputTimes> times;
    if (times || !qApp) return;
    times = new InputTimes;
    times->setParent(qApp);
    qApp->installEventFilter(times);
    focused_text::watchLeavingForAnotherWindow();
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

WId clickedWindow(const QByteArray& type, void* message, unsigned long* time) {
#if defined(KL_HAVE_XCB)
    if (type != "xcb_generic_event_t" || !message) return 0;
    const unsigned kind = static_cast<const xcb_generic_event_t*>(message)->response_type & ~kSentBit;
    // Asked only of the extension's events, so that the server is asked
    // nothing on a press nobody watches.
    return clickedWindowIn(message, kind == XCB_GE_GENERIC ? inputExtensionOpcode() : -1, time);
#else
    (void)type, (void)message, (void)time;
    return 0;
#endif
}

WId clickedWindowIn(const void* event, int inputExtensionOpcode, unsigned long* time) {
    if (!event) return 0;
    const auto* bytes = static_cast<const unsigned char*>(event);
    const auto field = [bytes](std::size_t offset) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    const unsigned kind = bytes[0] & ~kSentBit;
    if (kind == kCoreButtonPress) {
        if (time) *time = field(kCoreTimeOffset);
        return field(kCoreWindowOffset);
    }
    // Where the server has the X Input extension, Qt takes the mouse
    // through it: a click comes as the extension's button press.
    std::uint16_t inputEvent = 0;
    std::memcpy(&inputEvent, bytes + kInputEventTypeOffset, sizeof inputEvent);
    if (kind != kGenericEvent || inputExtensionOpcode < 0 || bytes[1] != inputExtensionOpcode ||
        inputEvent != kInputButtonPress)
        return 0;
    if (time) *time = field(kInputEventTimeOffset);
    return field(kInputEventWindowOffset);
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
