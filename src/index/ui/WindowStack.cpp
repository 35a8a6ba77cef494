#include "index/ui/WindowStack.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace kl {

WindowStack& WindowStack::shared() {
    // Parented to the application so that it goes with it.
    static QPointer<WindowStack> stack;
    if (!stack) stack = new WindowStack;
    return *stack;
}

WindowStack::WindowStack() : QObject(qApp) { qApp->installEventFilter(this); }

void WindowStack::noteActivated(QWidget* window) {
    if (!window) return;
    window = window->window();
    std::erase_if(order_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
    order_.insert(order_.begin(), window);
}

std::vector<QWidget*> WindowStack::frontToBack() {
    std::erase_if(order_, [](const QPointer<QWidget>& w) { return !w; });
    std::vector<QWidget*> windows;
    // The active window stands first only when the stack never saw it come
    // forward (it did before the stack was made): a window just put in front
    // (noteActivated) stays there while the desktop's activation of it is on
    // its way, and the window that was active until then does not take its
    // place back.
    if (QWidget* active = QApplication::activeWindow();
        active && std::find(order_.begin(), order_.end(), active->window()) == order_.end())
        noteActivated(active);
    for (const auto& w : order_)
        if (w->isVisible()) windows.push_back(w);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->isVisible() && std::find(windows.begin(), windows.end(), w) == windows.end())
            windows.push_back(w);
    return windows;
}

bool WindowStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) noteActivated(widget);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kl
