// The relationships with a line down from the linking family: two markers
// climb from the subject and from the sought individual, the one lower in
// the order first; a line may stop at its top while the other climbs on to
// a child of the same family. Pairs of places are taken a generation of
// either line at a time, so the two relationships of one degree and
// removal (a great-aunt and a great-niece) are found in the same round and
// the one linked nearer the subject is kept.
#include <algorithm>
#include <climits>

#include "charts/RelativesFinding.h"

namespace kl {

namespace {

uint64_t pairHash(int s, int t, int phase) {
    // The finalizer of splitmix64: places are dense numbers, spread them.
    uint64_t z = (static_cast<uint64_t>(static_cast<uint32_t>(s)) << 32 | static_cast<uint32_t>(t)) +
                 static_cast<uint64_t>(phase) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr int kUnknown = INT_MIN + 1;

}  // namespace

int RelativesFinding::pairAt(const Pair& pair) {
    if (2 * (pairs_.size() + 1) > pairSlots_.size()) {
        pairSlots_.assign(std::max<std::size_t>(1024, 2 * pairSlots_.size()), -1);
        const std::size_t mask = pairSlots_.size() - 1;
        for (std::size_t k = 0; k < pairs_.size(); ++k) {
            std::size_t at = pairHash(pairs_[k].s, pairs_[k].t, pairs_[k].phase) & mask;
            while (pairSlots_[at] >= 0) at = (at + 1) & mask;
            pairSlots_[at] = static_cast<int>(k);
        }
    }
    const std::size_t mask = pairSlots_.size() - 1;
    std::size_t at = pairHash(pair.s, pair.t, pair.phase) & mask;
    for (; pairSlots_[at] >= 0; at = (at + 1) & mask) {
        const Pair& held = pairs_[static_cast<std::size_t>(pairSlots_[at])];
        if (held.s == pair.s && held.t == pair.t && held.phase == pair.phase) return -1;
    }
    pairSlots_[at] = static_cast<int>(pairs_.size());
    pairs_.push_back(pair);
    ++held_;
    return pairSlots_[at];
}

void RelativesFinding::pairLines() {
    if (!subjectSide_.leads[static_cast<std::size_t>(subject_)] || !soughtSide_.leads[static_cast<std::size_t>(sought_)])
        return;
    lowestChild_.assign(graph_.people().size(), kUnknown);
    lowestParent_.assign(graph_.people().size(), kUnknown);
    std::vector<int> layer{pairAt(Pair{0, 0, -1, -1, 0, 0})}, next;
    while (!layer.empty()) {
        std::vector<Found> found;
        // The layer grows while it is read: a line that stops stays in it.
        for (std::size_t k = 0; k < layer.size(); ++k) {
            if (halted()) return;
            if (!roomLeft()) break;
            meet(layer[k], found);
            movePair(layer[k], layer, next);
        }
        if (!report(found) || cutShort_) return;
        layer.swap(next);
        next.clear();
    }
}

void RelativesFinding::meet(int k, std::vector<Found>& found) {
    const Pair& pair = pairs_[static_cast<std::size_t>(k)];
    const Place& up = subjectSide_.places[static_cast<std::size_t>(pair.s)];
    const Place& down = soughtSide_.places[static_cast<std::size_t>(pair.t)];
    const int32_t a = up.depth + 1, d = down.depth + 1;
    if (a > maxGen_ || d > maxGen_ || met_.contains({a, d})) return;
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
        met_.insert({a, d});
        found.push_back(std::move(line));
        return;
    }
}

void RelativesFinding::movePair(int k, std::vector<int>& layer, std::vector<int>& next) {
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
            if (const int added = pairAt(Pair{place, pair.t, k, family, pair.phase, 1}); added >= 0)
                next.push_back(added);
        }
        if (pair.phase == 0 && meetsAny(graph_.person(x).parents))
            if (const int added = pairAt(Pair{pair.s, pair.t, k, -1, 1, 0}); added >= 0) layer.push_back(added);
        return;
    }
    // A line stopped at x needs y among the children of x's parents'
    // families, no older than the oldest of them.
    const int bound = pair.phase == 1 ? lowestChild(x) : INT_MIN;
    for (const auto& [place, family] : soughtSide_.places[static_cast<std::size_t>(pair.t)].up) {
        const int person = soughtSide_.places[static_cast<std::size_t>(place)].person;
        if (!soughtSide_.leads[static_cast<std::size_t>(person)] || person == x || order(person) < bound) continue;
        if (const int added = pairAt(Pair{pair.s, place, k, family, pair.phase, 2}); added >= 0) next.push_back(added);
    }
    if (pair.phase == 0 && meetsAny(childOf_[static_cast<std::size_t>(y)]))
        if (const int added = pairAt(Pair{pair.s, pair.t, k, -1, 2, 0}); added >= 0) layer.push_back(added);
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
