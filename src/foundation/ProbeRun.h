#pragma once
// Taking an entry out of an open-addressing table with linear probing and a
// power-of-two size: the entries after the emptied slot that probed past it
// move back (backward-shift deletion), so that no lookup stops early and no
// marker of a removed entry stays behind.
//
// Thread: as the table.
#include <cstddef>
#include <utility>

namespace kl {

// Empties `slots[hole]` and closes the gap. `isEmpty(slot)` tells an empty
// slot; `homeOf(slot)` is the slot's hash, of which `mask` keeps the index.
template <class Slot, class IsEmpty, class HomeOf>
void closeProbeGap(Slot* slots, std::size_t mask, std::size_t hole, IsEmpty isEmpty, HomeOf homeOf) {
    slots[hole] = Slot{};
    for (std::size_t next = (hole + 1) & mask; !isEmpty(slots[next]); next = (next + 1) & mask) {
        const std::size_t home = homeOf(slots[next]) & mask;
        // Moves back when its home is not in the (cyclic) range (hole, next].
        const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (stays) continue;
        slots[hole] = std::move(slots[next]);
        slots[next] = Slot{};
        hole = next;
    }
}

}  // namespace kl
