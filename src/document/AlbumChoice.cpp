/*
 * Finds a choice's album among an index's current ones and compares two choices.
 */
#include "document/AlbumChoice.h"

#include "document/RecordsIndices.h"
#include "document/RecordsList.h"

namespace kl {

std::shared_ptr<RecordsList> AlbumChoice::albumIn(const RecordsIndices& index) const {
    if (!named_) return nullptr;
    auto album = album_.lock();
    return index.albumNumber(album) > 0 ? album : nullptr;
}

bool AlbumChoice::sameAs(const AlbumChoice& other) const {
    if (named_ != other.named_) return false;
    // Compares ownership, not locked pointers: two different deleted albums would both lock to
    // null and seem the same.
    return !named_ || (!album_.owner_before(other.album_) && !other.album_.owner_before(album_));
}

}  // namespace kl
