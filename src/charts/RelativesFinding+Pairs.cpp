// The relationships with a line down from the linking family: two markers
// climb from the subject and from the sought individual, the one lower in
// the order first; a line may stop at its top while the other climbs on to
// a child of the same family. Pairs of places are taken a generation of
// either line at a time, so the two relationships of one degree and
// removal (a great-aunt and a great-niece) are found in the same round, and
// the same one of them is kept whichever of the two people is the subject.
#include <algorithm>
#include <bit>
#include <climits>

#include "charts/RelativesFinding.h"

namespace kl {

namespace {

// The finalizer of splitmix64: keys of dense place numbers, spread.
uint64_t spreadKey(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr int kUnknown = INT_MIN + 1;

}  // namespace

// A round holds the pairs whose two places lie a given number of
// generations up in all; a pair is met again only within its round, so each
// round has a table of its own, small enough to stay at hand.
struct RelativesFinding::PairIndex {
    static constexpr uint64_t kFree = ~uint64_t{0};
    std::vector<uint64_t> keys = std::vector<uint64_t>(256, kFree);
    std::size_t held = 0;

    static uint64_t keyOf(const Pair& pair) {
        // Places are far fewer than 2^30.
        return static_cast<uint64_t>(pair.s) << 32 | static_cast<uint64_t>(pair.t) << 2 | pair.phase;
    }
    // Whether the key was added (false: held already).
    bool add(uint64_t key) {
        if (2 * (held + 1) > keys.size()) {
            std::vector<uint64_t> old(2 * keys.size(), kFree);
            old.swap(keys);
            held = 0;
            for (const uint64_t k : old)
                if (k != kFree) add(k);
        }
        const std::size_t mask = keys.size() - 1;
        for (std::size_t at = spreadKey(key) & mask;; at = (at + 1) & mask) {
            if (keys[at] == key) return false;
            if (keys[at] == kFree) {
                keys[at] = key;
                ++held;
                return true;
            }
        }
    }
    // Emptied to the size of what it held: a round is much like the one
    // two before it, and a large one is not swept again for every small one.
    void clear() {
        keys.assign(std::max<std::size_t>(256, std::bit_ceil(2 * held + 2)), kFree);
        held = 0;
    }
};

int RelativesFinding::pairAt(const Pair& pair, PairIndex& round) {
    if (!round.add(PairIndex::keyOf(pair))) return -1;
    pairs_.push_back(pair);
    ++held_;
    return static_cast<int>(pairs_.size()) - 1;
}

void RelativesFinding::pairLines() {
    if (!subjectSide_.leads[static_cast<std::size_t>(subject_)] || !soughtSide_.leads[static_cast<std::size_t>(sought_)])
        return;
    lowestChild_.assign(graph_.people().size(), kUnknown);
    lowestParent_.assign(graph_.people().size(), kUnknown);
    int32_t deepest = 0;
    for (const Place& place : soughtSide_.places) deepest = std::max(deepest, place.depth);
    metWidth_ = static_cast<std::size_t>(deepest) + 2;
    met_.assign(metWidth_ * (static_cast<std::size_t>(subjectSide_.places.back().depth) + 2), false);
    PairIndex here, there;
    std::vector<int> layer{pairAt(Pair{0, 0, -1, -1, 0, 0}, here)}, next;
    while (!layer.empty()) {
        std::vector<Found> found;
        // The layer grows while it is read: a line that stops stays in it.
        for (std::size_t k = 0; k < layer.size(); ++k) {
            if (halted()) return;
            if (!roomLeft()) break;
            meet(layer[k], found);
            movePair(layer[k], layer, here, next, there);
        }
        // Out of room. A generation limit leaves the rounds alone: they
        // never reach the places beyond it.
        if (!report(found) || cutShort_) return;
        layer.swap(next);
        next.clear();
        std::swap(here, there);
        there.clear();
    }
}

void RelativesFinding::meet(int k, std::vector<Found>& found) {
    const Pair& pair = pairs_[static_cast<std::size_t>(k)];
    const Place& up = subjectSide_.places[static_cast<std::size_t>(pair.s)];
    const Place& down = soughtSide_.places[static_cast<std::size_t>(pair.t)];
    const int32_t a = up.depth + 1, d = down.depth + 1;
    const std::size_t metAt = static_cast<std::size_t>(a) * metWidth_ + static_cast<std::size_t>(d);
    if (a > maxGen_ || d > maxGen_ || met_[metAt]) return;
    const auto& parents = graph_.person(up.person).parents;
    for (const int family : childOf_[static_cast<std::size_t>(down.person)]) {
        if (!meets_[static_cast<std::size_t>(family)] ||
            std::find(parents.begin(), parents.end(), family) == parents.end())
            continue;
        Found line{a, d, {}, {}, {}, {}};
        for (int at = k; pairs_[static_cast<std::size_t>(at)].parent >= 0;
             at = pairs_[static_cast<std::size_t>(at)].parent) {
            const Pair& step = pairs_[static_cast<std::size_t>(at)];
            if (step.moved == 1) {
                line.climbed.push_back(subjectSide_.places[static_cast<std::size_t>(step.s)].person);
                line.ancest.push_back(step.family);
            } else if (step.moved == 2) {
                // The last step up is the topmost person of the line down.
                line.descend.push_back(soughtSide_.places[static_cast<std::size_t>(step.t)].person);
                line.below.push_back(step.family);
            }
        }
        line.climbed.push_back(subject_);
        std::reverse(line.climbed.begin(), line.climbed.end());
        std::reverse(line.ancest.begin(), line.ancest.end());
        line.ancest.push_back(family);
        if (!walkable(line)) continue;
        met_[metAt] = true;
        found.push_back(std::move(line));
        return;
    }
}

void RelativesFinding::movePair(int k, std::vector<int>& layer, PairIndex& here, std::vector<int>& next,
                                PairIndex& there) {
    const Pair pair = pairs_[static_cast<std::size_t>(k)];
    const int x = subjectSide_.places[static_cast<std::size_t>(pair.s)].person;
    const int y = soughtSide_.places[static_cast<std::size_t>(pair.t)].person;
    const auto order = [this](int person) { return order_[static_cast<std::size_t>(person)]; };
    const auto meetsAny = [this](const std::vector<int>& those) {
        return std::any_of(those.begin(), those.end(), [this](int f) { return meets_[static_cast<std::size_t>(f)]; });
    };
    if (pair.phase == 2 || (pair.phase == 0 && order(x) > order(y))) {
        // A line stopped at y needs x below a parent of a family of y's.
        const int bound = pair.phase == 2 ? lowestParent(y) : INT_MIN;
        for (const auto& [place, family] : subjectSide_.places[static_cast<std::size_t>(pair.s)].up) {
            const int person = subjectSide_.places[static_cast<std::size_t>(place)].person;
            if (!subjectSide_.leads[static_cast<std::size_t>(person)] || person == y || order(person) <= bound) continue;
            if (const int added = pairAt(Pair{place, pair.t, k, family, pair.phase, 1}, there); added >= 0)
                next.push_back(added);
        }
        if (pair.phase == 0 && meetsAny(graph_.person(x).parents))
            if (const int added = pairAt(Pair{pair.s, pair.t, k, -1, 1, 0}, here); added >= 0) layer.push_back(added);
        return;
    }
    // A line stopped at x needs y among the children of x's parents'
    // families, no older than the oldest of them.
    const int bound = pair.phase == 1 ? lowestChild(x) : INT_MIN;
    for (const auto& [place, family] : soughtSide_.places[static_cast<std::size_t>(pair.t)].up) {
        const int person = soughtSide_.places[static_cast<std::size_t>(place)].person;
        if (!soughtSide_.leads[static_cast<std::size_t>(person)] || person == x || order(person) < bound) continue;
        if (const int added = pairAt(Pair{pair.s, place, k, family, pair.phase, 2}, there); added >= 0)
            next.push_back(added);
    }
    if (pair.phase == 0 && meetsAny(childOf_[static_cast<std::size_t>(y)]))
        if (const int added = pairAt(Pair{pair.s, pair.t, k, -1, 2, 0}, here); added >= 0) layer.push_back(added);
}

int RelativesFinding::lowestChild(int person) {
    int& lowest = lowestChild_[static_cast<std::size_t>(person)];
    if (lowest != kUnknown) return lowest;
    lowest = INT_MAX;
    for (const int family : graph_.person(person).parents)
        for (const int child : graph_.family(family).children)
            lowest = std::min(lowest, order_[static_cast<std::size_t>(child)]);
    return lowest;
}

int RelativesFinding::lowestParent(int person) {
    int& lowest = lowestParent_[static_cast<std::size_t>(person)];
    if (lowest != kUnknown) return lowest;
    lowest = INT_MAX;
    for (const int family : childOf_[static_cast<std::size_t>(person)]) {
        const auto& f = graph_.family(family);
        // A linking family without a husband or wife gives no bound: the
        // line up may stop at any child of it.
        if (f.husband < 0 && f.wife < 0) return lowest = INT_MIN;
        for (const int parent : {f.husband, f.wife})
            if (parent >= 0) lowest = std::min(lowest, order_[static_cast<std::size_t>(parent)]);
        for (const int parent : partnersOf_[static_cast<std::size_t>(family)])
            lowest = std::min(lowest, order_[static_cast<std::size_t>(parent)]);
    }
    return lowest;
}

}  // namespace kl
