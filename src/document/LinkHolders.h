#pragma once
// LinkHolders: the records that hold a line naming another record's ID,
// for the link tags that no back link records (associations, aliases,
// submitters, repositories, home records), for the place names events
// cite, and for the style-sheet comments inside lines' text. A store asked
// to remove or re-point such links to one record looks only in these
// records: searching every record of the types instead costs a deletion
// the whole database, and deleting many records (the undo of a large
// merge, an album's records) the square of their number.
//
// A tag is learned on the first question about it: every record the index
// lists is then read again for the tags learned. From then on the records
// keep the answers fresh: a record read here tells the store at its first
// change after, and is read again before the next answer, as is every
// record the store files. An answer may name a record that holds no such
// line any more, or that has left the store; callers look in each record
// they are given.
//
// Thread: that of the store's edits. Records may tell of their changes
// from the threads that tidy a read.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kl {

class GEDCOMRecord;
class RecordsIndices;

class LinkHolders {
public:
    using RecordPtr = std::shared_ptr<GEDCOMRecord>;
    // Asked with this tag, the holders are the records with a line whose
    // text names the record in a style-sheet comment ("<!--CSS id -->",
    // the first of the line, as a deletion removes it).
    static constexpr std::string_view kStyleSheetComment = "<!--CSS";

    // The records that held, when last read, a line with the tag naming
    // the ID, each once, in the order first met.
    std::vector<RecordPtr> holdersOf(const std::string& recordID, std::string_view tag, const RecordsIndices& index);
    // A record whose lines changed, or that the store filed: read again
    // before the next answer.
    void recordChanged(GEDCOMRecord& record);

private:
    void readAll(const RecordsIndices& index);
    void readLines(GEDCOMRecord& record);
    void readChanged();

    std::vector<std::string> tags_;
    std::unordered_map<std::string, std::vector<std::weak_ptr<GEDCOMRecord>>> holders_;
    std::mutex changedMutex_;
    std::vector<std::weak_ptr<GEDCOMRecord>> changed_;
};

}  // namespace kl
