#pragma once
// The keyboard as a desktop's window manager hands it over when the program
// shows a window. The offscreen platform gives the keyboard to every window
// the moment it shows, whatever the program asked for; a window manager
// leaves it where it is for a window shown without activation (under X11
// one mapped with no input time, as Qt maps a window that has
// Qt::WA_ShowWithoutActivating). While one of these lives, the platform's
// hand-over of the keyboard to such a window as it shows is dropped, as
// that window manager drops it; a later activation (the program's own
// request, the user's click or Alt+Tab) is given as usual. A modal window
// is the exception: Qt's X11 platform asks for the keyboard for every modal
// window it maps, hint or not, and the window manager grants it.
// When the window that has the keyboard goes, the window manager gives the
// keyboard to the window that had it last before, whichever that is: another
// program's too, where the user went from a window of the program that
// stayed up.
#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <algorithm>
#include <vector>

namespace kl::test {

class WindowManagerFocus : public QObject, public QWindowSystemEventHandler {
public:
    WindowManagerFocus() {
        if (QWindow* now = QGuiApplication::focusWindow()) focusOrder_.push_back({now, false});
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            if (!focused) {
                // From a window still up, the keyboard went to another program.
                if (focusOrder_.empty() || focusOrder_.front().another || !focusOrder_.front().window ||
                    !focusOrder_.front().window->isVisible())
                    return;
                std::erase_if(focusOrder_, [](const Holder& h) { return h.another; });
                focusOrder_.insert(focusOrder_.begin(), {nullptr, true});
                return;
            }
            std::erase_if(focusOrder_,
                          [focused](const Holder& h) { return !h.another && (h.window.isNull() || h.window == focused); });
            focusOrder_.insert(focusOrder_.begin(), {focused, false});
        });
        qApp->installEventFilter(this);
        QWindowSystemInterfacePrivate::installWindowSystemEventHandler(this);
    }
    ~WindowManagerFocus() override {
        QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(this);
        qApp->removeEventFilter(this);
    }
    WindowManagerFocus(const WindowManagerFocus&) = delete;
    WindowManagerFocus& operator=(const WindowManagerFocus&) = delete;

    // The windows shown without the keyboard so far.
    int shownWithout() const { return shownWithout_; }

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
        if (event->type == QWindowSystemInterfacePrivate::ActivatedWindow) {
            auto* activated = static_cast<QWindowSystemInterfacePrivate::ActivatedWindowEvent*>(event);
            std::erase_if(mapping_, [](const QPointer<QWindow>& window) { return window.isNull(); });
            const auto at = std::find(mapping_.begin(), mapping_.end(), activated->activated);
            if (at != mapping_.end()) {
                mapping_.erase(at);
                return true;
            }
        }
        return QWindowSystemEventHandler::sendEvent(event);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType()) {
            fallBackFrom(*static_cast<QWidget*>(watched));
            return false;
        }
        // A widget tells it shows right before its window maps, and the
        // platform hands the keyboard over as it maps.
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowHandle() && widget->testAttribute(Qt::WA_ShowWithoutActivating) &&
            widget->windowModality() == Qt::NonModal) {
            mapping_.emplace_back(widget->windowHandle());
            ++shownWithout_;
        }
        return false;
    }

private:
    // The keyboard's window goes: the one that had it last before gets it,
    // once the going is taken in.
    void fallBackFrom(QWidget& widget) {
        QWindow* gone = widget.isWindow() ? widget.windowHandle() : nullptr;
        if (!gone || gone != QGuiApplication::focusWindow() || widget.windowType() == Qt::Popup) return;
        for (const Holder& holder : focusOrder_) {
            QWindow* window = holder.window;
            if (!holder.another &&
                (!window || window == gone || !window->isVisible() || (window->flags() & Qt::WindowDoesNotAcceptFocus)))
                continue;
            QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
                window, Qt::ActiveWindowFocusReason);
            return;
        }
    }

    // A window of the program, or another program.
    struct Holder {
        QPointer<QWindow> window;
        bool another = false;
    };
    std::vector<Holder> focusOrder_;
    std::vector<QPointer<QWindow>> mapping_;
    int shownWithout_ = 0;
};

}  // namespace kl::test
