#pragma once
// SendToAlbumMenu: the "Send … to Album" submenu of record and tree windows:
// New Album, then the database's albums as they are when the menu opens.
// The chosen tag (AlbumsMenu::kNewAlbumTag or an album's) goes to `send`.
//
// Ownership: the submenu belongs to `albums`; `index` must outlive it.
// Thread: main thread.
#include <functional>

#include <QString>

class QMenu;

namespace kl {

class RecordsIndices;

QMenu* addSendToAlbumMenu(QMenu* albums, const QString& title, const RecordsIndices& index,
                          std::function<void(int)> send);

}  // namespace kl
