/*
 * An application-wide event filter spots Escape pressed in a menu that hangs from a menu bar, lets
 * the menu close by itself, and on a later turn of the event loop sends the bar an Escape of its
 * own.
 */
#include "app/ui/MenuEscape.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace kl::menu_escape {

namespace {

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->menuAction()) return false;
        for (QObject* holder : menu->menuAction()->associatedObjects())
            if (auto* bar = qobject_cast<QMenuBar*>(holder)) {
                // Once the menu has closed and the bar has taken the
                // keyboard, the bar's own Escape hands it back.
                QTimer::singleShot(0, bar, [bar = QPointer<QMenuBar>(bar)] {
                    // By now the bar may be destroyed, or may not have taken the keyboard; a
                    // second Escape would then have nothing to hand back.
                    if (!bar || !bar->hasFocus()) return;
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(bar, &escape);
                });
                break;
            }
        // Not swallowed: the menu itself still needs this key press to close.
        return false;
    }
};

}  // namespace

void install(QObject& owner) { qApp->installEventFilter(new Watcher(&owner)); }

}  // namespace kl::menu_escape
