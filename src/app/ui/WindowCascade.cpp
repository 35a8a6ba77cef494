#include "app/ui/WindowCascade.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <sstream>

#include "app/CascadePoints.h"
#include "foundation/UserDefaults.h"

namespace kl {

WindowCascade& WindowCascade::shared() {
    static WindowCascade cascade;
    return cascade;
}

std::optional<QRect> WindowCascade::savedFrame(const std::string& name, UserDefaults& defaults) {
    const auto text = defaults.stringForKey(defaultsKey(name));
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    int x, y, width, height;
    if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    return QRect(x, y, width, height);
}

void WindowCascade::saveFrame(const std::string& name, const QRect& frame, UserDefaults& defaults) {
    std::ostringstream out;
    out << frame.x() << ' ' << frame.y() << ' ' << frame.width() << ' ' << frame.height();
    defaults.setObject(out.str(), defaultsKey(name));
}

bool WindowCascade::setFrameUsingName(QWidget* window, const std::string& name) {
    const auto frame = savedFrame(name, UserDefaults::standard());
    if (!frame) return false;
    window->setGeometry(*frame);
    return true;
}

bool WindowCascade::setFrameAutosaveName(QWidget* window, const std::string& name) {
    // A window keeps its frame under one name: the one it had before (a
    // record window now showing another type of record) is let go, so that
    // its frame no longer follows this window.
    std::erase_if(owners_, [&](const auto& held) { return held.second == window && held.first != name; });
    QPointer<QWidget>& owner = owners_[name];
    if (owner && owner != window) return false;
    owner = window;
    window->installEventFilter(this);
    return true;
}

bool WindowCascade::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Close) {
        for (auto& [name, owner] : owners_)
            if (owner == watched) saveFrame(name, owner->geometry(), UserDefaults::standard());
    }
    return QObject::eventFilter(watched, event);
}

namespace {

WindowCascade::FrameReader& frameReader() {
    static WindowCascade::FrameReader reader;
    return reader;
}

QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (!handle) return {};
    return frameReader() ? frameReader()(*handle) : handle->frameMargins();
}

QRect freeArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

CascadeRect rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The whole frame, title bar and borders included, inside the free area.
void fitIntoScreen(QWidget* window) {
    const QRect free = freeArea(window);
    const QMargins frame = frameOf(window);
    if (free.isEmpty() || free.contains(window->geometry().marginsAdded(frame))) return;
    const QRect inside = free.marginsRemoved(frame);
    const CascadeRect placed = CascadePoints::fitted(rectOf(window->geometry()), rectOf(inside));
    QWindow* handle = window->windowHandle();
    if (!handle || QGuiApplication::platformName() != QLatin1String("xcb")) {
        window->setGeometry(placed.x, placed.y, placed.width, placed.height);
        return;
    }
    // On X11 placed by the frame's corner, as every other placement: a
    // window placed by its inside asks the window manager to keep its inside
    // where it is asked to, and a later move of it (by a desktop tool) then
    // puts its title bar off the screen.
    window->resize(placed.width, placed.height);
    handle->setFramePosition(QPoint(placed.x - frame.left(), placed.y - frame.top()));
}

// A window manager that frames a window only once it is mapped (X11) has
// added no title bar or borders yet when the window shows, so the fit at
// Show leaves room for none. The frame is there by the time the window is
// first exposed: then the window is fitted again with it.
class LateFrameFitter : public QObject {
public:
    static constexpr const char* kName = "lateFrameFitter";
    LateFrameFitter(QWidget* window, QWindow* handle) : QObject(handle), window_(window) {
        setObjectName(kName);
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = static_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !handle->isExposed()) return false;
        handle->removeEventFilter(this);
        deleteLater();
        // Moved after the exposure is handled, not from inside it.
        if (window_)
            QMetaObject::invokeMethod(window_.data(), [window = window_] {
                if (window && window->isVisible()) fitIntoScreen(window);
            }, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> window_;
};

void fitAsItShows(QWidget* window) {
    fitIntoScreen(window);
    QWindow* handle = window->windowHandle();
    if (handle && frameOf(window).isNull() &&
        !handle->findChild<QObject*>(LateFrameFitter::kName, Qt::FindDirectChildrenOnly))
        new LateFrameFitter(window, handle);
}

// A document window is fitted as it shows, with the size it then has.
class FrameFitter : public QObject {
public:
    explicit FrameFitter(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* window = static_cast<QWidget*>(watched);
        window->removeEventFilter(this);
        deleteLater();
        fitAsItShows(window);
        return false;
    }
};

// Fits every top-level window as it shows, whoever made it.
class ScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        switch (window->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop: return false;
        default: break;
        }
        fitAsItShows(window);
        return false;
    }
};

}  // namespace

void WindowCascade::setFrameReader(FrameReader reader) { frameReader() = std::move(reader); }

void WindowCascade::keepWindowsOnScreen() {
    static QPointer<ScreenKeeper> keeper;
    if (keeper || !QCoreApplication::instance()) return;
    keeper = new ScreenKeeper(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(keeper);
}

void WindowCascade::setWindowFrameAutosaveNameOrCascade(QWidget* window, const std::string& name) {
    WindowCascade& cascade = shared();
    cascade.setFrameUsingName(window, name);
    const bool took = cascade.setFrameAutosaveName(window, name);
    // Whatever size was stored or the last window had, the window opens
    // on the screen's free area, cascading inside it.
    const CascadeRect placed =
        CascadePoints::shared().placeInside(name, rectOf(window->geometry()), took, rectOf(freeArea(window)));
    // Moved as before: by the frame's corner.
    window->resize(placed.width, placed.height);
    window->move(placed.x, placed.y);
    new FrameFitter(window);
}

}  // namespace kl
