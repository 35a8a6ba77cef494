#pragma once
// RelativesWalk: the walk over the family graph that the relationship
// finder and the all-relatives report share. From the subject it climbs
// through the parents' families generation by generation and, from every
// family reached, descends through the children, counting for each person
// met how far above and below the linking family it lies (Relative).
//
// Listing mode gathers every relative within the generation limit, each
// once at its closest. Finding mode looks for one sought individual and
// reports each path to it to a target, with the families climbed through
// (ancestLine) and the people walked down through (descendLine). A path
// never climbs through the sought individual nor comes back down through
// the subject, and a family met again while the walk is inside it, above
// or below, is skipped. The walk goes down only through people the sought
// individual descends from (or is), and climbs only from people above whom
// such a family lies; families below which nothing was found are dead
// ends that later paths pass by; a family walked before, below or above,
// is walked again only when it may still give a relationship the target
// has not kept (a path it gave before may have been refused on that way),
// and, past a number of families walked in proportion to the database, not
// at all. A family is climbed into once for each level and child it is
// climbed from, and walked below once, so a graph that collapses on itself
// costs its size times its depth, never 2^generations.
//
// A family passed by for want of walks is still known to lead to the
// sought individual at some levels. When the walk had to pass families by,
// each linking family it met is asked once more, for each such level whose
// relationship the target has not kept, for a pair of lines down from it,
// one to the subject and one to the sought individual, that share no one:
// two paths through people who each carry one, found as a flow over the
// two's forebears. That pass spends at most what the walk may.
//
// Thread: any, one thread per walk; it reads only its RelativesGraph.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "charts/Relative.h"
#include "charts/RelativesGraph.h"

namespace kl {

// What a finding walk reports to.
class RelationshipTarget {
public:
    virtual ~RelationshipTarget() = default;
    // `descendLine`: people below the linking family on the way down, the
    // topmost first; `ancestLine`: families climbed through, the subject's
    // parents' family first, the linking family last; `climbedFrom`: for
    // each of those families, the person the line climbed into it from (the
    // subject first). Answers whether a relationship of that degree and
    // removal now stands among the results (kept now or before), false when
    // the path is none.
    virtual bool foundRelationship(const Relative& relative, const std::vector<int>& descendLine,
                                   const std::vector<int>& ancestLine, const std::vector<int>& climbedFrom) = 0;
    virtual bool stopLooking() = 0;
    virtual int32_t hits() = 0;
};

class RelativesWalk {
public:
    static constexpr int32_t kFinderGenerations = 1000;

    RelativesWalk(std::shared_ptr<const RelativesGraph> graph, int subject, int32_t maxGen);

    // Finding mode: every path from the subject to `sought`.
    void findRelationships(int sought, RelationshipTarget& target);
    // Listing mode: the subject (0, 0) first, then every relative met.
    std::vector<Relative> listRelatives();

    const std::vector<int>& descendLine() const { return descendLine_; }
    const std::vector<int>& ancestLine() const { return ancestLine_; }
    // Families met again while the walk was inside them, in the order met.
    const std::vector<int>& loopedFamilies() const { return looped_; }
    // Called for each relative listed (the report's count of tasks done).
    void setOnListed(std::function<void()> listed) { onListed_ = std::move(listed); }

private:
    // Finding: a family below the linking family. `reached` is the count of
    // relationships reached on entry while the walk is inside it;
    // afterwards the family is a dead end or done, with the levels below it
    // at which the sought individual lies (1 for a child).
    struct Below {
        enum State { Inside, DeadEnd, Done } state = Inside;
        int64_t reached = 0;
        std::vector<int32_t> levels;
    };
    using Pairs = std::set<std::pair<int32_t, int32_t>>;

    // Finding: answers false when the walk must end at every level.
    bool findFromFams(const std::vector<int>* fams, int32_t a, int32_t d, int skip, int step);
    bool climbFrom(int person, int32_t a);
    // Whether every relationship of these counts is kept by the target.
    bool allKept(const Pairs& pairs) const;
    // Counts a relationship reached without asking the target again.
    void reachedAgain(const Pairs& pairs);
    bool mayWalkAgain();
    // After a walk that passed families by: reports, through the linking
    // families met, the relationships they lead to that are not kept.
    void reportPassedBy();
    // Reports the relationship (a, d) along two lines down from the family
    // that share no one, when there are such.
    // `subjectSide` and `soughtSide` hold, for each generation above each of
    // the two, the people it descends from there; `budget` is what the pass
    // may still spend.
    void reportLinesFrom(int family, int32_t a, int32_t d, const std::vector<std::vector<int>>& subjectSide,
                         const std::vector<std::vector<int>>& soughtSide, int64_t& budget);
    // For each generation up to `generations` above the person, the people
    // it descends from there; `ownOnly` climbs only through the families
    // each counts as its own parents'.
    std::vector<std::vector<int>> forebears(int person, int32_t generations, bool ownOnly, int64_t& budget);
    // Whether the target said stop, asking it until it has.
    bool halted();
    // The families a finding walk may walk, in proportion to the database.
    int64_t walkBudget() const;
    bool kept(int32_t a, int32_t d) const { return kept_.contains(degreeKey(a, d)); }
    Relative relative(int person, int32_t a, int32_t d) const;
    // Reports the relationship along the walk's lines, or along those given.
    void report(int person, int32_t a, int32_t d);
    void report(int person, int32_t a, int32_t d, const std::vector<int>& descend, const std::vector<int>& ancest,
                const std::vector<int>& climbed);
    static int64_t degreeKey(int32_t a, int32_t d);
    // Listing: the partner's slot, answering whether it may be climbed from.
    bool listPartner(int partner, int32_t a, int32_t descend);

    std::shared_ptr<const RelativesGraph> graph_;
    int subject_;
    int32_t maxGen_;
    int sought_ = -1;
    RelationshipTarget* target_ = nullptr;
    std::vector<int> descendLine_;
    std::vector<int> ancestLine_;
    std::vector<int> climbedFrom_;
    std::vector<int> looped_;
    // Finding: whether the sought individual is this person or lies below
    // them; a child who does not leads nowhere and is not walked down.
    std::vector<bool> leadsToSought_;
    // Finding: whether a climb from this person can reach a family with a
    // line down to the sought individual (or the sought as a partner); a
    // climb that cannot is not made.
    std::vector<bool> climbReaches_;
    void markLinesToSought();
    // Finding: for each person, the families whose children list them; for
    // each family, the people who list it among their own.
    std::vector<std::vector<int>> childOf_;
    std::vector<std::vector<int>> partnersOf_;
    // Finding: the families below linking families met so far.
    std::unordered_map<int, Below> marks_;
    // Finding: the families being climbed through now; each (family, level,
    // child climbed from) climbed into, with the counts of what it reached;
    // the counts reached within each climb under way, innermost last.
    std::unordered_set<int> climbing_;
    std::map<std::array<int, 3>, Pairs> climbed_;
    std::vector<Pairs> climbs_;
    // Finding: the degrees and removals the target keeps; relationships
    // reached, for the dead-end marks; families walked.
    std::unordered_set<int64_t> kept_;
    int64_t reached_ = 0;
    int64_t visits_ = 0;
    // Finding: whether a family was passed by for want of walks, and each
    // linking family climbed into with the level it was climbed to and a
    // level below it at which the sought individual lies.
    bool passedBy_ = false;
    bool stopped_ = false;
    std::set<std::array<int32_t, 3>> links_;
    // Listing: each person's place in the list.
    std::unordered_map<int, std::size_t> slots_;
    std::vector<Relative> list_;
    std::function<void()> onListed_;

    // Listing: the walk from the subject, on a stack of its own (a line of
    // any number of generations may be asked for).
    void listAll();
};

}  // namespace kl
