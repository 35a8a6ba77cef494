#pragma once
// AlbumChoice: the records a sheet chose: the whole database, or one of its
// user albums named by the album itself. Between the choice and the act
// (the sheet's OK, a file panel, a question) the albums may be reordered,
// renamed or deleted, by the user in another window or by a client: the
// choice finds its album wherever it stands by then, and once the album is
// deleted it names nothing, so that the act refuses rather than take
// another album, or every record, in its place.
//
// Held weakly: a choice kept for later keeps no deleted album alive.
// Values only. Thread: main thread.
#include <memory>
#include <string>

namespace kl {

class RecordsIndices;
class RecordsList;

class AlbumChoice {
public:
    // Every record.
    AlbumChoice() = default;
    // That album; one already gone (an empty pointer too) names an album
    // deleted.
    explicit AlbumChoice(std::weak_ptr<RecordsList> album) : album_(std::move(album)), named_(true) {}

    bool namesAlbum() const { return named_; }
    // The album named, wherever it is; nullptr once nothing holds it.
    std::shared_ptr<RecordsList> album() const { return album_.lock(); }
    // The album as `index` holds it now; nullptr when the choice names
    // none, or when its album is no longer one of the index's user albums.
    std::shared_ptr<RecordsList> albumIn(const RecordsIndices& index) const;
    // Whether both name the same album, or both every record.
    bool sameAs(const AlbumChoice& other) const;

    // What an act on the chosen album says when the album was deleted:
    // "The album to <act> was deleted."
    static std::string deletedText(const std::string& act) { return "The album to " + act + " was deleted."; }

private:
    std::weak_ptr<RecordsList> album_;
    bool named_ = false;
};

}  // namespace kl
