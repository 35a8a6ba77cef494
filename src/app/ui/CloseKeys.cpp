/*
 * Gives the window one shortcut per closing key, each owned by the window and calling its close().
 */
#include "app/ui/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace kl {

void closeOnEscapeAndCloseKey(QWidget& window) {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        // A platform may define no Close key.
        if (keys.isEmpty()) continue;
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, [&window] { window.close(); });
    }
}

}  // namespace kl
