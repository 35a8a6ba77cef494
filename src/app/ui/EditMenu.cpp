/*
 * Adds Undo and Redo to a window's menu bar and groups the changes of one event loop turn into a
 * single undo step. The undo manager is borrowed by raw pointer, so each delayed or menu-driven
 * use first checks its lifetime token and does nothing once it has expired. Titles and enabled
 * states are brought up to date only when the menu opens.
 */
#include "app/ui/EditMenu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/AppMenuTags.h"
#include "foundation/UndoManager.h"

namespace kl {

namespace {

// Runs on every pass of whichever loop is running; a nested loop (a modal
// alert inside a command) is not the end of the command's turn, so the
// close waits until the loop that opened the group runs again.
void closeWhenBackAt(int loopLevel, std::weak_ptr<const void> alive, UndoManager* undo) {
    // Example: a group opened at loop level 1 runs a command that shows a modal alert, raising the
    // level to 2. The timer fires there, sees 2 > 1 and tries again after 50 ms, which avoids
    // spinning while the alert is up. Once the level is back at 1 the group is closed.
    QTimer::singleShot(0, qApp, [loopLevel, alive, undo] {
        if (alive.expired()) return;
        if (QThread::currentThread()->loopLevel() > loopLevel) {
            QTimer::singleShot(50, qApp, [loopLevel, alive, undo] { closeWhenBackAt(loopLevel, alive, undo); });
            return;
        }
        undo->endEventGroup();
    });
}

// An action named "Typing" gives "Undo Typing"; an empty name gives the bare verb with no trailing
// space.
QString titled(const char* verb, const std::string& name) {
    const QString word = QCoreApplication::translate("EditMenu", verb);
    return name.empty() ? word : word + ' ' + QString::fromStdString(name);
}

}  // namespace

void EditMenu::groupByEventLoopTurn(UndoManager& undo) {
    // Several windows may share one undo manager; only the first call installs the handler.
    if (undo.groupsByEvent()) return;
    UndoManager* manager = &undo;
    undo.setGroupsByEvent([manager] {
        // The level is read when the handler runs, not when it is installed, because a group may
        // be opened inside a nested loop.
        closeWhenBackAt(QThread::currentThread()->loopLevel(), manager->lifetime(), manager);
    });
}

QString EditMenu::undoTitle(const UndoManager& undo) { return titled("Undo", undo.undoActionName()); }

QString EditMenu::redoTitle(const UndoManager& undo) { return titled("Redo", undo.redoActionName()); }

QMenu* EditMenu::addEditMenu(QMainWindow& window, UndoManager& undo) {
    groupByEventLoopTurn(undo);
    QMenu* menu = window.menuBar()->addMenu(QCoreApplication::translate("EditMenu", "&Edit"));
    QAction* undoItem = menu->addAction(QCoreApplication::translate("EditMenu", "Undo"));
    undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redoItem = menu->addAction(QCoreApplication::translate("EditMenu", "Redo"));
    redoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    undoItem->setData(app_menu_tags::kUndo);
    redoItem->setData(app_menu_tags::kRedo);
    // The shortcuts must reach the window while its menu is closed.
    undoItem->setShortcutContext(Qt::WindowShortcut);
    redoItem->setShortcutContext(Qt::WindowShortcut);
    menu->addSeparator();
    UndoManager* manager = &undo;
    std::weak_ptr<const void> alive = undo.lifetime();
    // Builds the handler for either item from a test and an action. The test is repeated at the
    // time of use because the items stay enabled while the menu is closed, so a shortcut can
    // arrive with nothing to undo; it then beeps.
    auto step = [manager, alive](bool (UndoManager::*can)() const, void (UndoManager::*run)()) {
        return [manager, alive, can, run] {
            if (alive.expired()) return;
            if ((manager->*can)())
                (manager->*run)();
            else
                QApplication::beep();
        };
    };
    QObject::connect(undoItem, &QAction::triggered, menu, step(&UndoManager::canUndo, &UndoManager::undoForUser));
    QObject::connect(redoItem, &QAction::triggered, menu, step(&UndoManager::canRedo, &UndoManager::redoForUser));
    // Using the menu as context ends the connection with it, which also protects the captured
    // items, since the menu owns them.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [manager, alive, undoItem, redoItem] {
        if (alive.expired()) return;
        undoItem->setText(undoTitle(*manager));
        undoItem->setEnabled(manager->canUndo());
        redoItem->setText(redoTitle(*manager));
        redoItem->setEnabled(manager->canRedo());
    });
    // Disabled items would swallow their shortcuts once the menu is closed.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [undoItem, redoItem] {
        undoItem->setEnabled(true);
        redoItem->setEnabled(true);
    });
    return menu;
}

}  // namespace kl
