#include "cells/ui/PaneTyping.h"

#include "app/ui/WindowSystemKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace kl {

namespace {

class PanePointer : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Taken as the window system gives it to the window, before the
        // window gives a widget the focus for it.
        if (!PointerInput::mayBe(*event)) return QObject::eventFilter(watched, event);
        auto* window = dynamic_cast<PaneTyping*>(topLevelShownIn(watched));
        return (window && window->holdPointer(*event)) || QObject::eventFilter(watched, event);
    }
};

}  // namespace

void PaneTyping::watchPointer() {
    // Goes with the application it watches.
    static QPointer<PanePointer> watcher;
    if (watcher || !qApp) return;
    watcher = new PanePointer;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

bool PaneTyping::heldByWindow(QWidget& receiver, QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease &&
        event.type() != QEvent::ShortcutOverride)
        return false;
    auto* window = dynamic_cast<PaneTyping*>(receiver.window());
    return window && window->holdTyping(receiver, static_cast<QKeyEvent&>(event));
}

bool PaneTyping::tabInWindow(QWidget& from, bool forward) {
    auto* window = dynamic_cast<PaneTyping*>(from.window());
    return window && window->tabToField(from, forward);
}

bool PaneTyping::isMenuLetter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers();
    if (!(held & Qt::AltModifier) || (held & (Qt::ControlModifier | Qt::MetaModifier))) return false;
    if ((key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) || (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9))
        return true;
    const QString typed = key.text();
    return typed.size() == 1 && typed[0].isLetterOrNumber();
}

}  // namespace kl
