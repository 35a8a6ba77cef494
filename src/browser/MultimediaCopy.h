#pragma once
// Copying a multimedia file into a folder of the document's multimedia
// library. The copy is written to a temporary file beside the destination
// and then put in its place, so a copy that fails half-way leaves the file
// that was there (and the source) as they were. A file already at the
// destination is replaced only when the caller says so (the user was
// asked); otherwise it is kept, even one that appeared while the copy was
// written.
//
// Thread: any; touches only the two files and the temporary one.
#include <filesystem>
#include <memory>
#include <vector>

namespace kl {

class GEDCOMRecord;
class OBJERecord;
class RecordStore;
class UndoManager;

enum class MultimediaCopyResult {
    Copied,
    // The destination could not be replaced; it is as it was.
    CouldNotReplace,
    // The source could not be read or the copy not written.
    CopyFailed,
    // A file is at the destination and was not to be replaced: nothing
    // was written.
    DestinationExists,
};

enum class ExistingDestination { Keep, Replace };

MultimediaCopyResult copyMultimediaFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                        ExistingDestination existing);

// Whether a copy to `destination` would put its bytes over a file that is
// there (the source itself excepted: copying a file onto itself changes
// nothing).
bool copyWouldReplace(const std::filesystem::path& source, const std::filesystem::path& destination);

// Removes the original of a move within the undo step that links the
// record to the moved file (`target` is that record), so that the step's
// Undo gives the record back a file that is there: it puts a copy of the
// moved file back (the moved one stays, as other records may show it by
// then, and a file that came there meanwhile is kept); Redo removes the
// original again while the moved file is there to hold its bytes. False
// when it could not be removed.
bool removeMovedOriginal(UndoManager& undo, const void* target, const std::filesystem::path& original,
                         const std::filesystem::path& moved);

// The multimedia records of `records`, other than `except`, whose file is
// the one at `path`: replacing that file replaces their picture, moving it
// takes it from them. Looks at every multimedia record once (nothing files
// records by path).
std::vector<std::shared_ptr<OBJERecord>> recordsLinkingFile(RecordStore& records, const std::filesystem::path& path,
                                                            const GEDCOMRecord* except);

}  // namespace kl
