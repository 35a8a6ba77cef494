#pragma once
// LinkHolders: which records hold a line naming an ID, for every line of
// every record whose text is a record ID ("@I12@"), whatever its tag and
// depth, and which name a place (PLAC), a record in a style-sheet comment
// inside a line's text, or a record in a link of a line's HTML text. A
// store removing or re-pointing the links to one record asks here
// for the records to look in, whichever side of a link they are on:
// searching every record instead costs a deletion the whole database, and
// deleting many records (the undo of a large merge, an album's records)
// the square of their number. A store handing out a new ID asks here
// whether a line names it already, one naming a record the file lacked
// included, so that a new record never answers a link it was not given.
//
// Everything is read on the first question: every record the index lists.
// From then on the records keep the answers fresh: a record read here
// tells the store at its first change after, and is read again before the
// next answer, as is every record the store files. An answer may name a
// record that holds no such line any more, or that has left the store (a
// deleted record an undo step keeps names what it named): callers look in
// each record they are given. A line's ID is known by its hash, so an
// answer may also hold a record naming another ID of the same hash.
//
// What is kept: one entry (hash, holder) for each ID a record names, a
// flat sorted list and the few read since, so that a large file's links
// cost a few bytes each.
//
// Thread: that of the store's edits. Records may tell of their changes
// from the threads that tidy a read.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // Asked with this tag, the holders are the records with a line of HTML
    // text holding a record link ("<a href='//@I12@'>") to the record, as
    // a merge re-points them.
    static constexpr std::string_view kHTMLLink = "<a href";

    // The records that held, when last read, a line naming the ID, each once.
    std::vector<RecordPtr> holdersOf(std::string_view recordID, const RecordsIndices& index);
    // The same for what is named otherwise than by a line's whole text: a
    // place's name by a PLAC line (tag "PLAC"), a record's ID by a
    // style-sheet comment (kStyleSheetComment) or by a link of HTML text
    // (kHTMLLink).
    std::vector<RecordPtr> holdersOf(std::string_view named, std::string_view tag, const RecordsIndices& index);
    // Whether a record held such a line when last read: one in the store,
    // or one that an undo step keeps.
    bool isNamed(std::string_view recordID, const RecordsIndices& index);
    // A record whose lines changed, or that the store filed: read again
    // before the next answer.
    void recordChanged(GEDCOMRecord& record);
    // The store reads a database anew: what was known goes with the old one.
    void reset();

private:
    using Holder = std::weak_ptr<GEDCOMRecord>;
    struct Entry {
        std::uint64_t hash;
        Holder holder;
    };
    void update(const RecordsIndices& index);
    void readAll(const RecordsIndices& index);
    void readChanged();
    // Appends one entry per ID the record names.
    static void readLines(GEDCOMRecord& record, std::vector<Entry>& into);
    // The recent entries join the sorted ones once there are many.
    void settle();
    std::vector<RecordPtr> holdersOfHash(std::uint64_t hash, const RecordsIndices& index);
    template <class Visit>
    void forEachHolder(std::uint64_t hash, Visit&& visit) const;

    std::atomic<bool> read_{false};
    std::vector<Entry> settled_;  // by hash, then holder, each pair once, none expired when settled
    std::unordered_map<std::uint64_t, std::vector<Holder>> recent_;
    std::size_t recentCount_ = 0;
    std::mutex changedMutex_;
    std::vector<Holder> changed_;
};

}  // namespace kl
