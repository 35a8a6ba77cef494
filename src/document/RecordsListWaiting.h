#pragma once
// What a RecordsList's order has still to take in (RecordsList.h): the
// empty slots of removed records, the records to add, the edited records
// of a sorted list, and the look-ups that find a record's slot meanwhile.
// Made by the first change or look-up after a read, dropped by the next
// read once taken in.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/RecordsList.h"

namespace kl {

struct RecordsList::Waiting {
    // Slots of the order emptied since it was last read.
    std::size_t holes = 0;

    // Records to add, in the order they came. Either all go to their
    // sorted place, or all are records brought back by Undo, each right
    // before a record (none: last); a change of kind takes the first in.
    struct Addition {
        RecordPtr record;
        const GEDCOMRecord* before = nullptr;
    };
    std::vector<Addition> additions;
    bool broughtBack = false;
    std::unordered_set<const GEDCOMRecord*> added;
    // Records brought back: for each record that one goes right before
    // (null: last), the first that does, by its place in `additions`. That
    // one stands before everything else brought back there, so following
    // these from a record finds what will stand in its place once the
    // additions are taken in; the walk shortens the paths it follows, as
    // the first brought back before a record never changes.
    std::unordered_map<const GEDCOMRecord*, std::size_t> firstBefore;

    // Records of a sorted list edited meanwhile.
    std::unordered_set<const GEDCOMRecord*> edited;

    // Each record's slot, by address, once looking along the order for one
    // would add up (after kWalks look-ups); slots never move while changes
    // wait, so it holds until the next read.
    static constexpr std::size_t kWalks = 8;
    std::size_t walks = 0;
    bool slotsMade = false;
    std::vector<std::pair<const GEDCOMRecord*, std::uint32_t>> slots;
    // For the record after a slot: the first slot at or after each one that
    // may still hold a record (a slot emptied points past itself), made on
    // the first such question.
    std::vector<std::uint32_t> nextFull;
};

}  // namespace kl
