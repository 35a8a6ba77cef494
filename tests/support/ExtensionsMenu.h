#pragma once
// The Extensions menu of a window's menu bar, and an item of a menu by its
// title, as the user finds them.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "scripting/ui/ScriptsDesktop.h"

namespace kl::test {

inline QMenu* extensionsMenuOf(QMainWindow& window) {
    for (QAction* action : window.menuBar()->actions())
        if (action->data().toInt() == ScriptsDesktop::extensionsMenuTag) return action->menu();
    return nullptr;
}

inline QAction* menuItemTitled(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

}  // namespace kl::test
