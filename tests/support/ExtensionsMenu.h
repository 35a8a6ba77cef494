#pragma once
// The Extensions menu of a window's menu bar, an item of a menu by its
// title, as the user finds them, and an install through that menu.
#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/UiTestSupport.h"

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

// Install Extensions… of the menu, as the user goes through it: `picked`
// chosen in the file panel (`inPanel` sees the panel first), the User
// Library chosen as the place, and the closing message answered; what that
// message said, "" when the menu has no such item.
inline std::string installThroughTheMenu(QMenu& menu, const std::filesystem::path& picked,
                                         const std::function<void(QFileDialog&)>& inPanel = {}) {
    emit menu.aboutToShow();
    QAction* install = menuItemTitled(menu, "Install Extensions…");
    if (!install) return {};
    std::string reported;
    whenModal<QFileDialog>([&](QFileDialog& dialog) {
        if (inPanel) inPanel(dialog);
        whenModal<QMessageBox>([&](QMessageBox& where) {
            whenModal<QMessageBox>([&](QMessageBox& done) {
                reported = done.text().toStdString();
                done.buttons().front()->click();
            });
            for (QAbstractButton* button : where.buttons())
                if (button->text() == "User Library") button->click();
        });
        dialog.selectFile(QString::fromStdString(picked.string()));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    install->trigger();
    return reported;
}

}  // namespace kl::test
