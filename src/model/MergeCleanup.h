#pragma once
// What the record kinds tidy after a merge has put two records' lines into
// one: links and events that now appear twice. Also where two lines naming
// one record are compared and made one, for every merge and every line that
// a merge re-points: a line that says the same as another goes, a line that
// says more completes the other, and of two that say different things
// neither loses a word. Removals and additions go through the record, so
// they are undoable with the merge. Main thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/StructureRef.h"

namespace kl {

class GEDCOMObject;
class GEDCOMRecord;
class GEDCOMStructure;

namespace merge_cleanup {

// Removes the later level-1 links with the tag that name the same record as
// an earlier one and say nothing the earlier one does not hold (it takes in
// what the later one says more); answers how many were removed.
std::int64_t removeDuplicateLinks(GEDCOMRecord& record, const std::string& tag);
// Removes each level-1 event with the tag that says the same as an earlier
// one (case aside, see GEDCOMStructure::matches).
std::int64_t removeDuplicateEvents(GEDCOMRecord& record, const std::string& tag);
// A personal name as GEDCOM reads it, for comparing two spellings: blanks
// around the slashes and at the ends mean nothing ("Ann/Lee/" and
// "Ann /Lee/ " are one name), and case does not count either.
std::string nameKey(std::string_view name);

// Whether a line's value names a record ("@I12@").
bool namesRecord(std::string_view value);
// Whether two lines say the same: tag, value and quick comment (case
// aside), and sub-lines that say the same, in any order. Dates count as
// written: "ABT 1822" and "1822" differ.
bool sayTheSame(const GEDCOMStructure& a, const GEDCOMStructure& b);

enum class LineFold {
    None,   // no line of `among` names the record with the tag
    Same,   // one says all `line` says: `line` is not needed
    Taken,  // one took in what `line` says more: `line` is not needed
    Apart,  // each that names it holds a value `line` holds otherwise: both stay
};
// Of the lines `among` at `line`'s level with its tag that name `target`
// (other than `line` itself), one that says the same, or else the first
// that can hold all `line` says without a value it holds once given twice
// (a pedigree, a relation, a page), takes it in. `line`'s own value is not
// compared: a line re-pointed to `target` may still name the record merged
// away.
LineFold foldLink(GEDCOMRecord& record, const std::vector<StructureRef>& among, const GEDCOMStructure& line,
                  std::string_view target);

// After lines below `changed` (lines of the record) came to name another
// record: each of those lines, and each line holding them up to the
// record, that now says the same as a sibling goes (two events citing two
// sources merged into one are one event).
void dropLinesMadeTwice(GEDCOMRecord& record, const std::vector<GEDCOMObject*>& changed);

}  // namespace merge_cleanup

}  // namespace kl
