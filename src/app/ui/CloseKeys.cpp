#include "app/ui/CloseKeys.h"

#include <QKeySequence>
#include <QList>
#include <QShortcut>
#include <QWidget>

namespace kl {

void closeOnEscapeAndCloseKey(QWidget& window) {
    // Every binding of Close the desktop has (Ctrl+F4 comes first on some),
    // and Ctrl+W whatever it says.
    QList<QKeySequence> all{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close))
        if (!all.contains(keys)) all.append(keys);
    for (const QKeySequence& keys : all) {
        if (keys.isEmpty()) continue;
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, [&window] { window.close(); });
    }
}

}  // namespace kl
