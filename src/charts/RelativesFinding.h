#pragma once
// RelativesFinding: the relationship finder's search between two people of
// a family graph. It reports each degree and removal at which the sought
// individual is related to the subject once, with one path that shows it.
//
// A relationship is a line up from the subject through its own parents'
// families to a linking family (a parents' family of the line's top person:
// its own, or a parent's other family) and a line down from that family
// through children to the sought individual, the two sharing no one: a line
// that climbs through a person and comes back down through the same one
// shows a nearer relationship again. The sought individual may also stand
// at the top as a partner of the linking family (an ancestor, a step-parent)
// or below the subject on a line down (a descendant), or be its spouse.
//
// Paths are never walked one by one: their number doubles with every
// generation of a tree that marries into itself. The search works on
// places, a person at a number of generations above the subject or above
// the sought individual, each reached once. A pair of lines is found by
// moving two markers up from the two people, one step at a time, always the
// one that comes later in an order of the graph that puts everyone after
// their parents: two lines that share a person would have both markers on
// that person at once, which is never allowed, so every pair of lines the
// markers trace shares no one, and every such pair is traced. A pair of
// places is met once. The cost is the number of pairs of places where the
// two lines can still meet: at most the square of the places of the two
// people's forebears, however many paths run through them.
//
// A loop in the links (a family among its own descendants) has no such
// order; the step that closes it is left out, its family logged once, and a
// path found there that would meet a family twice is not reported.
//
// The search holds at most `room()` places and pairs; a search that needs
// more stops, keeps what it reported, and says so (`cutShort`), as does one
// told to stop. One whose people have forebears beyond the generations it
// looks at says so too, but reports everything within them.
//
// Thread: any, one thread per search; it reads only its graph and calls its
// target on that thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "charts/RelationshipTarget.h"
#include "charts/RelativesGraph.h"

namespace kl {

class RelativesFinding {
public:
    // Far beyond what real databases ask: pairs of people of the royal92
    // file need a few hundred thousand.
    static constexpr std::size_t kRoom = std::size_t{1} << 22;
    // Process-wide: what a search is given unless told otherwise.
    static void setRoom(std::size_t room);
    static std::size_t room();

    RelativesFinding(const RelativesGraph& graph, int subject, int sought, int32_t maxGen,
                     RelationshipTarget& target, std::size_t room = RelativesFinding::room());

    void run();
    // Whether the search ended before it had looked at every place and
    // pair (out of room, told to stop, forebears beyond its generations):
    // relationships may be missing.
    bool cutShort() const { return cutShort_ || beyondLimit_; }
    // Families among their own descendants, in the order met.
    const std::vector<int>& loopedFamilies() const { return looped_; }

private:
    // A person `depth` generations above the subject (climbing through own
    // parents' families to their partners) or above the sought individual
    // (through the families whose children list the person, to the people
    // who list those families as their own), with the place it was first
    // reached from and each place one step further up, with the family
    // between.
    struct Place {
        int person;
        int32_t depth;
        int from;
        int family;
        std::vector<std::pair<int, int>> up;
    };
    struct Side {
        std::vector<Place> places;
        std::unordered_map<int64_t, int> index;  // (person, depth)
        // Whether a line up from the person can still meet a line of the
        // other side at a linking family.
        std::vector<bool> leads;
    };
    // A relationship found, with the lines that show it and, to check that
    // they walk no family twice, the families the line down passes below
    // the linking family.
    struct Found {
        int32_t a = 0, d = 0;
        std::vector<int> descend, ancest, climbed, below;
    };
    // A pair of places of the search of two lines (RelativesFinding+Pairs),
    // and the pairs of one round of it.
    struct PairIndex;
    struct Pair {
        int s, t;
        int parent;
        int family;
        uint8_t phase;  // 0 both lines move; 1 the subject's stays; 2 the sought's
        uint8_t moved;  // 0 none, 1 the subject's line, 2 the sought's
    };

    void orderPeople();
    bool climb(Side& side, bool fromSubject);
    // Whether the people a step up from the person, on that side, have
    // forebears of their own.
    bool hasForebears(int person, bool fromSubject) const;
    int placeAt(Side& side, int person, int32_t depth, int from, int family);
    void looped(int family);
    bool halted();
    bool roomLeft();
    // The spouse, descendants, ancestors and step-parents.
    bool reportSingleLines();
    void markMeetings();
    // Reports in order of degree and removal, one relationship of each.
    bool report(std::vector<Found>& found);
    bool walkable(const Found& found) const;
    // Places chained back to their side's start, that start first; with
    // the families between.
    static void chain(const Side& side, int place, std::vector<int>& people, std::vector<int>& families);
    // Whether `family` stands among the person's parents' families as a
    // parent's other family (it may stand there as the person's own too).
    bool otherFamily(int person, int family) const;

    // RelativesFinding+Pairs.cpp: the relationships with a line down.
    void pairLines();
    // The new pair's number, or -1 when the round holds it already.
    int pairAt(const Pair& pair, PairIndex& round);
    void meet(int pair, std::vector<Found>& found);
    void movePair(int pair, std::vector<int>& layer, PairIndex& here, std::vector<int>& next, PairIndex& there);
    // The lowest order among the children of the person's parents'
    // families, and among the parents of the families that list the person
    // as a child (the lowest of all when one has none).
    int lowestChild(int person);
    int lowestParent(int person);

    const RelativesGraph& graph_;
    int subject_;
    int sought_;
    int32_t maxGen_;
    RelationshipTarget& target_;
    std::size_t room_;
    std::size_t held_ = 0;
    bool stopped_ = false;
    // Out of room or told to stop: nothing more is looked at.
    bool cutShort_ = false;
    // Forebears beyond the generations looked at: everything within them is.
    bool beyondLimit_ = false;
    std::vector<int> looped_;
    std::vector<bool> logged_;
    // For each person, the families whose children list them; for each
    // family, the people who list it among their own.
    std::vector<std::vector<int>> childOf_;
    std::vector<std::vector<int>> partnersOf_;
    // Everyone after their parents, along every link a line takes.
    std::vector<int> order_;
    Side subjectSide_;
    Side soughtSide_;
    // Families at which a line up from the subject can meet one from the
    // sought individual.
    std::vector<bool> meets_;
    std::set<int64_t> reported_;
    // Whether (a, d) was met, by a * metWidth_ + d.
    std::vector<bool> met_;
    std::size_t metWidth_ = 0;
    // Never moved as it grows: a search may hold millions.
    std::deque<Pair> pairs_;
    std::vector<int> lowestChild_, lowestParent_;
};

}  // namespace kl
