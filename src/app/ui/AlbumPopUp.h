#pragma once
// AlbumPopUp: the albums of a pop-up that offers them, listed after its own
// fixed items, one item per user album of the database in album order.
// Each album's item names the album itself: what the pop-up answers is the
// album the user saw chosen, wherever it stands among the albums by the time
// the choice is acted on (AlbumChoice), and a pop-up filled again after the
// albums changed shows the same album chosen, never the one that took its
// place.
//
// Functions only. Thread: main thread.
#include <QVariant>

#include "document/AlbumChoice.h"

class QComboBox;

namespace kl {

class RecordsIndices;

class AlbumPopUp {
public:
    // Appends an item per user album of `index`, each with `data` as its
    // item data (a fixed item's data is its own).
    static void addAlbums(QComboBox& popUp, const RecordsIndices& index, const QVariant& data = {});
    // The current item's album; every record for any other item.
    static AlbumChoice chosen(const QComboBox& popUp);
    // Makes the item of the album named current; false, with nothing
    // changed, when `album` names none of the pop-up's albums.
    static bool choose(QComboBox& popUp, const AlbumChoice& album);
};

}  // namespace kl
