#include "app/ui/WindowSystemKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(KL_HAVE_XCB)
#include <xcb/xcb.h>
#endif

// Qt's own way in for a mouse event at a window, the one the window system's
// take (its test library gives its clicks this way too).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace kl {

namespace {

unsigned long long& lastInput() {
    static unsigned long long time = 0;
    return time;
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

void watchInputTimes() {
    // Goes with the application it watches.
    static QPointer<InputTimes> times;
    if (times || !qApp) return;
    times = new InputTimes;
    times->setParent(qApp);
    qApp->installEventFilter(times);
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

bool WindowSystemKey::sentAs(const WindowSystemKey& other, WId to) const {
    const auto& mine = keyEvent(bytes_);
    const auto& theirs = keyEvent(other.bytes_);
    return press() == other.press() && mine.detail == theirs.detail && mine.time == theirs.time &&
           mine.state == theirs.state && theirs.event == (to ? static_cast<xcb_window_t>(to) : mine.event);
}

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

std::optional<PointerInput> PointerInput::of(const QEvent& event) {
    const QEvent::Type type = event.type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return std::nullopt;
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    // A pointer only passing over a window does nothing there.
    if (type == QEvent::MouseMove && mouse.buttons() == Qt::NoButton) return std::nullopt;
    PointerInput input;
    input.type = type;
    input.button = mouse.button();
    input.buttons = mouse.buttons();
    input.local = mouse.position();
    input.global = mouse.globalPosition();
    input.modifiers = mouse.modifiers();
    input.time = mouse.timestamp();
    return input;
}

bool PointerInput::mayBe(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    case QEvent::ContextMenu:
        return static_cast<const QContextMenuEvent&>(event).reason() == QContextMenuEvent::Mouse;
    default:
        return false;
    }
}

void PointerInput::sendTo(QWidget& window) const {
    QWindow* shown = window.windowHandle();
    if (!shown) return;
    // The window system's times fit in 32 bits, as Qt takes them here.
    qt_handleMouseEvent(shown, local, global, buttons, button, type, modifiers,
                        static_cast<int>(static_cast<unsigned>(time)));
}

#if defined(KL_HAVE_XCB)

namespace {

// An XInput 2 pointer event as libxcb hands it over: the sequence's full
// value sits after the first 32 bytes, then the wire's fields go on.
struct XIPointerEvent {
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t device;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
    std::uint32_t child;
    std::uint32_t fullSequence;
    std::int32_t rootX, rootY, eventX, eventY;  // 16.16 fixed point
    std::uint16_t buttonsLength;                // in 4-byte units, after the header
    std::uint16_t valuatorsLength;
    std::uint16_t source;
    std::uint16_t pad;
    std::uint32_t flags;
    std::uint32_t modsBase, modsLatched, modsLocked, modsEffective;
    std::uint8_t groups[4];
};
static_assert(sizeof(XIPointerEvent) == 84);

constexpr std::uint16_t kXIButtonPress = 4;
constexpr std::uint16_t kXIButtonRelease = 5;
constexpr std::uint16_t kXIMotion = 6;
constexpr std::uint8_t kGenericEvent = 35;

// The XInput extension's opcode on the program's connection; 0 without it.
int xinputOpcode(xcb_connection_t* connection) {
    static int opcode = -1;
    if (opcode >= 0) return opcode;
    opcode = 0;
    static constexpr char kName[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
    if (reply && reply->present) opcode = reply->major_opcode;
    std::free(reply);
    return opcode;
}

Qt::MouseButton buttonOf(std::uint32_t number) {
    switch (number) {
    case 1: return Qt::LeftButton;
    case 2: return Qt::MiddleButton;
    case 3: return Qt::RightButton;
    case 8: return Qt::BackButton;
    case 9: return Qt::ForwardButton;
    default: return Qt::NoButton;  // 4 to 7 turn a wheel
    }
}

Qt::KeyboardModifiers modifiersOf(std::uint32_t state) {
    Qt::KeyboardModifiers held;
    if (state & XCB_MOD_MASK_SHIFT) held |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL) held |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1) held |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4) held |= Qt::MetaModifier;
    return held;
}

Qt::MouseButtons buttonsOfState(std::uint32_t state) {
    Qt::MouseButtons held;
    if (state & XCB_BUTTON_MASK_1) held |= Qt::LeftButton;
    if (state & XCB_BUTTON_MASK_2) held |= Qt::MiddleButton;
    if (state & XCB_BUTTON_MASK_3) held |= Qt::RightButton;
    return held;
}

}  // namespace

std::optional<std::pair<QWidget*, PointerInput>> PointerInput::ofNative(const QByteArray& type, void* message) {
    if (type != "xcb_generic_event_t" || !message || !qApp) return std::nullopt;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const unsigned kind = event->response_type & ~kSentBit;
    PointerInput input;
    std::uint32_t window = 0;
    std::uint32_t number = 0;
    Qt::MouseButtons before;
    double localX = 0, localY = 0, globalX = 0, globalY = 0;
    if (kind == kGenericEvent) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        const auto* pointer = reinterpret_cast<const XIPointerEvent*>(event);
        if (!x11 || pointer->extension != xinputOpcode(x11->connection())) return std::nullopt;
        if (pointer->eventType == kXIButtonPress) input.type = QEvent::MouseButtonPress;
        else if (pointer->eventType == kXIButtonRelease) input.type = QEvent::MouseButtonRelease;
        else if (pointer->eventType == kXIMotion) input.type = QEvent::MouseMove;
        else return std::nullopt;
        // The buttons held before it, a bit for each from button 0 on.
        const auto* mask = reinterpret_cast<const std::uint8_t*>(pointer + 1);
        const std::size_t bits = std::size_t(pointer->buttonsLength) * 32;
        for (std::uint32_t b = 1; b < std::min<std::size_t>(bits, 10); ++b)
            if (mask[b / 8] & (1u << (b % 8))) before |= buttonOf(b);
        window = pointer->event;
        number = pointer->detail;
        input.time = pointer->time;
        input.modifiers = modifiersOf(pointer->modsEffective);
        localX = pointer->eventX / 65536.0;
        localY = pointer->eventY / 65536.0;
        globalX = pointer->rootX / 65536.0;
        globalY = pointer->rootY / 65536.0;
    } else if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE || kind == XCB_MOTION_NOTIFY) {
        // Where the server has no XInput 2, the core protocol's.
        const auto* pointer = reinterpret_cast<const xcb_button_press_event_t*>(event);
        input.type = kind == XCB_BUTTON_PRESS     ? QEvent::MouseButtonPress
                     : kind == XCB_BUTTON_RELEASE ? QEvent::MouseButtonRelease
                                                  : QEvent::MouseMove;
        window = pointer->event;
        number = pointer->detail;
        before = buttonsOfState(pointer->state);
        input.time = pointer->time;
        input.modifiers = modifiersOf(pointer->state);
        localX = pointer->event_x;
        localY = pointer->event_y;
        globalX = pointer->root_x;
        globalY = pointer->root_y;
    } else {
        return std::nullopt;
    }
    if (input.type != QEvent::MouseMove) {
        input.button = buttonOf(number);
        if (input.button == Qt::NoButton) return std::nullopt;
    }
    input.buttons = before;
    if (input.type == QEvent::MouseButtonPress) input.buttons |= input.button;
    if (input.type == QEvent::MouseButtonRelease) input.buttons &= ~input.button;
    if (input.type == QEvent::MouseMove && input.buttons == Qt::NoButton) return std::nullopt;
    QWidget* top = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->internalWinId() == window) top = candidate;
    if (!top) return std::nullopt;
    // The window system counts the screen's pixels.
    const double ratio = top->devicePixelRatioF() > 0 ? top->devicePixelRatioF() : 1.0;
    input.local = QPointF(localX / ratio, localY / ratio);
    input.global = QPointF(globalX / ratio, globalY / ratio);
    return std::make_pair(top, input);
}

#else

std::optional<std::pair<QWidget*, PointerInput>> PointerInput::ofNative(const QByteArray&, void*) {
    return std::nullopt;
}

WId WindowSystemKey::window() const { return 0; }
unsigned long long WindowSystemKey::time() const { return 0; }
bool WindowSystemKey::press() const { return false; }
bool WindowSystemKey::sentAgain() const { return false; }
bool WindowSystemKey::sentAs(const WindowSystemKey&, WId) const { return false; }
void WindowSystemKey::send(const std::vector<WindowSystemKey>&, WId) {}

#endif

}  // namespace kl
