#pragma once
// RelativesWalk: the walk over the family graph that the relationship
// finder and the all-relatives report share. From the subject it climbs
// through the parents' families generation by generation and, from every
// family reached, descends through the children, counting for each person
// met how far above and below the linking family it lies (Relative).
//
// Listing mode gathers every relative within the generation limit, each
// once at its closest. Finding mode reports to a target every degree and
// removal at which one sought individual is related, each with the lines
// that show it (RelativesFinding: it looks at places and pairs of places,
// never at paths one by one, so a tree that marries into itself costs what
// its forebears are, not 2^generations).
//
// Thread: any, one thread per walk; it reads only its RelativesGraph.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "charts/Relative.h"
#include "charts/RelationshipTarget.h"
#include "charts/RelativesGraph.h"

namespace kl {

class RelativesWalk {
public:
    static constexpr int32_t kFinderGenerations = 1000;

    RelativesWalk(std::shared_ptr<const RelativesGraph> graph, int subject, int32_t maxGen);

    // Finding mode: every relationship of `sought` to the subject.
    void findRelationships(int sought, RelationshipTarget& target);
    // Listing mode: the subject (0, 0) first, then every relative met.
    std::vector<Relative> listRelatives();

    // Families among their own descendants that the finding walk met, in
    // the order met.
    const std::vector<int>& loopedFamilies() const { return looped_; }
    // Whether the finding walk ended before it had looked at everything
    // (out of room, told to stop, forebears beyond its generations):
    // relationships may be missing.
    bool cutShort() const { return cutShort_; }
    // The places and pairs of places a finding walk may hold; the
    // process-wide room when the walk was made, unless set.
    void setRoom(std::size_t room) { room_ = room; }
    // Called for each relative listed (the report's count of tasks done).
    void setOnListed(std::function<void()> listed) { onListed_ = std::move(listed); }

private:
    Relative relative(int person, int32_t a, int32_t d) const;
    // Listing: the partner's slot, answering whether it may be climbed from.
    bool listPartner(int partner, int32_t a, int32_t descend);
    // Listing: the walk from the subject, on a stack of its own (a line of
    // any number of generations may be asked for).
    void listAll();

    std::shared_ptr<const RelativesGraph> graph_;
    int subject_;
    int32_t maxGen_;
    std::vector<int> looped_;
    bool cutShort_ = false;
    std::size_t room_;
    // Listing: each person's place in the list.
    std::unordered_map<int, std::size_t> slots_;
    std::vector<Relative> list_;
    std::function<void()> onListed_;
};

}  // namespace kl
