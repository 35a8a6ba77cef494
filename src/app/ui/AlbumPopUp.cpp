/*
 * Stores an AlbumChoice with each album item under a role of its own, and finds the album again by
 * that value, not by title or position.
 */
#include "app/ui/AlbumPopUp.h"

#include <QComboBox>

#include "document/RecordsIndices.h"
#include "document/RecordsList.h"

Q_DECLARE_METATYPE(kl::AlbumChoice)

namespace kl {

namespace {

// Beside the item data the pop-up's owner reads.
constexpr int kAlbumRole = Qt::UserRole + 1;

}  // namespace

void AlbumPopUp::addAlbums(QComboBox& popUp, const RecordsIndices& index, const QVariant& data) {
    for (const auto& album : index.albums()) {
        popUp.addItem(QString::fromStdString(album->name()), data);
        // addItem appends, so the item just added is the last one.
        popUp.setItemData(popUp.count() - 1, QVariant::fromValue(AlbumChoice(album)), kAlbumRole);
    }
}

AlbumChoice AlbumPopUp::chosen(const QComboBox& popUp) {
    const QVariant named = popUp.currentData(kAlbumRole);
    // A fixed item, or a pop-up with no current item, gives an invalid QVariant here, which ends
    // as the default AlbumChoice.
    return named.canConvert<AlbumChoice>() ? named.value<AlbumChoice>() : AlbumChoice();
}

bool AlbumPopUp::choose(QComboBox& popUp, const AlbumChoice& album) {
    if (!album.namesAlbum()) return false;
    for (int item = 0; item < popUp.count(); ++item) {
        const QVariant named = popUp.itemData(item, kAlbumRole);
        if (named.canConvert<AlbumChoice>() && named.value<AlbumChoice>().sameAs(album)) {
            popUp.setCurrentIndex(item);
            return true;
        }
    }
    return false;
}

}  // namespace kl
