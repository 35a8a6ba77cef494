#pragma once
// Shell's sort of an array through a delegate that gives each element's sort
// key once and compares two keys, or by the elements' precomputed ranks.
// Record lists and script lists sort with it; the keys are computed before
// any element moves, so a delegate that evaluates expressions never sees a
// half-sorted array. Not stable, but every form leaves equal elements in
// the same places.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "foundation/Exception.h"

namespace kl {

// The delegate of WXArrayShellSort.
template <class Element, class Key>
class WXShellSorter {
public:
    virtual ~WXShellSorter() = default;
    virtual Key getShellSortObjectFor(const Element& element) = 0;
    // True when key a must come after key b.
    virtual bool checkShellObj1(const Key& a, const Key& b) = 0;
};

namespace detail {
inline std::vector<std::size_t> shellSortIndexTable(std::size_t count) {
    try {
        std::vector<std::size_t> table(count);
        for (std::size_t i = 0; i < count; ++i) table[i] = i;
        return table;
    } catch (const std::bad_alloc&) {
        raise(exception_names::ArrayShellSortError,
              "Failed when allocating memory needed to sort the data");
    }
}
// Tokuda's gaps (h = 2.25 h + 1, rounded up) below the count, smallest
// first. Halving the count each pass costs far more comparisons on long
// lists; a hundred thousand records sort several times faster this way.
inline std::vector<std::size_t> shellSortGaps(std::size_t count) {
    std::vector<std::size_t> gaps;
    double h = 1;
    for (;;) {
        const auto gap = static_cast<std::size_t>(std::ceil(h));
        if (gap >= count) break;
        gaps.push_back(gap);
        h = 2.25 * h + 1;
    }
    if (gaps.empty()) gaps.push_back(1);
    return gaps;
}

// The gap passes themselves, over slots that each stand for one element;
// `after(a, b)` tells whether slot a must come after slot b.
template <class Slot, class After>
void shellSortSlots(std::vector<Slot>& slots, After&& after) {
    const std::size_t count = slots.size();
    const std::vector<std::size_t> gaps = shellSortGaps(count);
    for (auto g = gaps.rbegin(); g != gaps.rend(); ++g) {
        const std::size_t gap = *g;
        for (std::size_t i = gap; i < count; ++i) {
            Slot moving = slots[i];
            std::size_t j = i;
            while (j >= gap && after(slots[j - gap], moving)) {
                slots[j] = slots[j - gap];
                j -= gap;
            }
            slots[j] = moving;
        }
    }
}

// With checkReversed: elements 0 to lastLine (clamped to the array) that
// are all in reverse or equal order are reversed, and that is the sort.
template <class Element, class After>
bool reversedInPlace(std::vector<Element>& array, After&& after, long lastLine) {
    if (lastLine >= static_cast<long>(array.size())) lastLine = static_cast<long>(array.size()) - 1;
    for (long i = 1; i <= lastLine; ++i)
        if (after(static_cast<std::size_t>(i), static_cast<std::size_t>(i - 1))) return false;
    for (long i = 0, j = lastLine; i < j; ++i, --j) std::swap(array[i], array[j]);
    return true;
}

template <class Element, class Slot, class IndexOf>
void placeInOrder(std::vector<Element>& array, const std::vector<Slot>& slots, IndexOf indexOf) {
    std::vector<Element> sorted;
    sorted.reserve(array.size());
    for (const Slot& slot : slots) sorted.push_back(std::move(array[indexOf(slot)]));
    array = std::move(sorted);
}
}  // namespace detail

// Sorts the array in place; `after(i, j)` tells whether the element first
// at position i must come after the one first at position j. With
// checkReversed, elements 0 to lastLine that are all in reverse (or equal)
// order are just reversed, which makes a second click on a sorted column
// cheap; elements after lastLine stay where they are. Equal elements end
// wherever the gaps leave them, so two sorts give the same order exactly
// when their comparisons answer alike.
template <class Element, class After>
void shellSortByPosition(std::vector<Element>& array, After&& after, bool checkReversed, long lastLine) {
    if (array.size() < 2) return;
    if (checkReversed && detail::reversedInPlace(array, after, lastLine)) return;
    std::vector<std::size_t> order = detail::shellSortIndexTable(array.size());
    detail::shellSortSlots(order, after);
    detail::placeInOrder(array, order, [](std::size_t i) { return i; });
}

// The same where each element has a rank, a higher rank going later: the
// ranks travel with the positions, so each step compares two numbers side
// by side in memory.
template <class Element>
void shellSortByRank(std::vector<Element>& array, const std::vector<uint32_t>& ranks, bool checkReversed,
                     long lastLine) {
    if (array.size() < 2) return;
    auto after = [&ranks](std::size_t a, std::size_t b) { return ranks[a] > ranks[b]; };
    if (checkReversed && detail::reversedInPlace(array, after, lastLine)) return;
    struct Slot {
        uint32_t rank;
        std::size_t index;
    };
    std::vector<Slot> slots;
    try {
        slots.resize(array.size());
    } catch (const std::bad_alloc&) {
        raise(exception_names::ArrayShellSortError, "Failed when allocating memory needed to sort the data");
    }
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = Slot{ranks[i], i};
    detail::shellSortSlots(slots, [](const Slot& a, const Slot& b) { return a.rank > b.rank; });
    detail::placeInOrder(array, slots, [](const Slot& slot) { return slot.index; });
}

// The same through a delegate, whose key for each element is asked for
// once, before anything moves.
template <class Element, class Key>
void shellSortUsingDelegate(std::vector<Element>& array, WXShellSorter<Element, Key>& delegate,
                            bool checkReversed, long lastLine) {
    if (array.size() < 2) return;
    std::vector<Key> keys;
    keys.reserve(array.size());
    for (const Element& e : array) keys.push_back(delegate.getShellSortObjectFor(e));
    shellSortByPosition(
        array, [&](std::size_t a, std::size_t b) { return delegate.checkShellObj1(keys[a], keys[b]); },
        checkReversed, lastLine);
}

}  // namespace kl
