/*
 * Refills a submenu from the records index at each opening, so it lists the albums of that moment,
 * and hands the chosen action's tag to the callback.
 */
#include "index/ui/SendToAlbumMenu.h"

#include <QMenu>

#include "index/AlbumsMenu.h"

namespace kl {

QMenu* addSendToAlbumMenu(QMenu* albums, const QString& title, const RecordsIndices& index,
                          std::function<void(int)> send) {
    QMenu* menu = albums->addMenu(title);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &index] {
        // Without this the entries of the previous opening would stay and be listed twice.
        menu->clear();
        menu->addAction(QObject::tr("New Album"))->setData(AlbumsMenu::kNewAlbumTag);
        menu->addSeparator();
        for (const auto& item : AlbumsMenu::loadAlbumsMenu({}, 0, index))
            menu->addAction(QString::fromStdString(item.title))->setData(item.tag);
    });
    QObject::connect(menu, &QMenu::triggered, menu,
                     [send = std::move(send)](QAction* action) { send(action->data().toInt()); });
    return menu;
}

}  // namespace kl
