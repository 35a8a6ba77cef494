// The finding walk's last pass, after it had to pass families by for want
// of walks: for each linking family it met and each level below it at which
// the sought individual lies, whose relationship is not kept yet, a pair of
// lines down from the family, one to the subject and one to the sought
// individual, that share no one.
//
// First the subject's and the sought individual's forebears are gathered
// generation by generation, once for the pass: only they can stand on such
// lines, at the depth their generation gives, so a tree that folds on
// itself is looked at through its few lines and never through all that lies
// below a family. The lines are then looked for as a flow of two from the
// family through those places, each (person, generations below the family)
// carrying one line. A person met at two different depths could still stand
// on both lines; such a pair is not reported.
//
// The pass spends at most what the walk itself may (places and steps
// counted), and the search's stop is heeded between generations.
#include <algorithm>
#include <unordered_map>

#include "charts/RelativesWalk.h"

namespace kl {

namespace {

// Unit capacities over (person, depth) places, each split into an entry and
// an exit; a step down names the family it goes through.
struct LinesFlow {
    struct Edge {
        int to;
        int capacity;
        int family;
    };
    std::vector<Edge> edges;
    std::vector<std::vector<int>> out;

    int node() {
        out.emplace_back();
        return static_cast<int>(out.size()) - 1;
    }
    void link(int from, int to, int family) {
        out[static_cast<std::size_t>(from)].push_back(static_cast<int>(edges.size()));
        edges.push_back({to, 1, family});
        out[static_cast<std::size_t>(to)].push_back(static_cast<int>(edges.size()));
        edges.push_back({from, 0, family});
    }
    // One more unit from source to sink along a shortest free way.
    bool augment(int source, int sink) {
        std::vector<int> via(out.size(), -1);
        std::vector<int> queue{source};
        via[static_cast<std::size_t>(source)] = -2;
        for (std::size_t i = 0; i < queue.size() && via[static_cast<std::size_t>(sink)] == -1; ++i)
            for (const int e : out[static_cast<std::size_t>(queue[i])]) {
                const Edge& edge = edges[static_cast<std::size_t>(e)];
                if (edge.capacity > 0 && via[static_cast<std::size_t>(edge.to)] == -1) {
                    via[static_cast<std::size_t>(edge.to)] = e;
                    queue.push_back(edge.to);
                }
            }
        if (via[static_cast<std::size_t>(sink)] == -1) return false;
        for (int at = sink; at != source;) {
            const int e = via[static_cast<std::size_t>(at)];
            --edges[static_cast<std::size_t>(e)].capacity;
            ++edges[static_cast<std::size_t>(e ^ 1)].capacity;
            at = edges[static_cast<std::size_t>(e ^ 1)].to;
        }
        return true;
    }
};

bool holds(const std::vector<std::vector<int>>& generations, int person, int32_t generation) {
    if (generation < 0 || static_cast<std::size_t>(generation) >= generations.size()) return false;
    const auto& those = generations[static_cast<std::size_t>(generation)];
    return std::binary_search(those.begin(), those.end(), person);
}

}  // namespace

// A person of a generation is one a step down from whom (through one of
// their families to a child it lists) leads to someone of the generation
// below. Each generation is sorted.
std::vector<std::vector<int>> RelativesWalk::forebears(int person, int32_t generations, bool ownOnly,
                                                     int64_t& budget) {
    std::vector<std::vector<int>> result{{person}};
    for (int32_t g = 0; g < generations && budget > 0 && !result.back().empty(); ++g) {
        if (halted()) break;
        std::vector<int> above;
        for (const int child : result.back())
            // The families whose children list the child; for a climbed
            // line, only those the child also counts as its own.
            for (const int family : childOf_[static_cast<std::size_t>(child)])
                if (!ownOnly || graph_->bornInto(child, family)) {
                    const auto& partners = partnersOf_[static_cast<std::size_t>(family)];
                    above.insert(above.end(), partners.begin(), partners.end());
                }
        std::sort(above.begin(), above.end());
        above.erase(std::unique(above.begin(), above.end()), above.end());
        budget -= static_cast<int64_t>(above.size()) + 1;
        result.push_back(std::move(above));
    }
    return result;
}

bool RelativesWalk::halted() {
    // Once told to stop, the target is not asked again.
    stopped_ = stopped_ || target_->stopLooking();
    return stopped_;
}

void RelativesWalk::reportPassedBy() {
    int64_t budget = walkBudget();
    int32_t highest = 0, deepest = 0;
    for (const auto& [family, a, d] : links_) {
        highest = std::max(highest, a);
        deepest = std::max(deepest, d);
    }
    const auto subjectSide = forebears(subject_, highest, true, budget);
    const auto soughtSide = forebears(sought_, deepest, false, budget);
    for (const auto& [family, a, d] : links_) {
        if (kept(a, d)) continue;
        if (budget <= 0 || halted()) return;
        reportLinesFrom(family, a, d, subjectSide, soughtSide, budget);
    }
}

void RelativesWalk::reportLinesFrom(int top, int32_t a, int32_t d, const std::vector<std::vector<int>>& subjectSide,
                                    const std::vector<std::vector<int>>& soughtSide, int64_t& budget) {
    const int32_t depth = std::max(a, d);
    // Whether a step down through `family` to `child`, who then stands k
    // generations below the top, can lie on one of the two lines.
    const auto onALine = [&](int child, int family, int32_t k) {
        if (holds(soughtSide, child, d - k)) return true;
        return holds(subjectSide, child, a - k) && graph_->bornInto(child, family);
    };

    LinesFlow flow;
    const int source = flow.node(), sink = flow.node();
    std::unordered_map<int, int> entry;  // for one generation below the top
    std::unordered_map<int, int> next;
    std::vector<std::pair<int, int>> personAt;  // (node, person) for each place
    const auto place = [&](std::unordered_map<int, int>& layer, int person) {
        auto [at, added] = layer.try_emplace(person, -1);
        if (added) {
            at->second = flow.node();
            flow.link(at->second, flow.node(), -1);
            personAt.emplace_back(at->second, person);
        }
        return at->second;
    };
    for (const int child : graph_->family(top).children)
        if (onALine(child, top, 1)) flow.link(source, place(entry, child), top);
    for (int32_t k = 1; k <= depth && !entry.empty(); ++k) {
        if (budget <= 0 || halted()) return;
        budget -= static_cast<int64_t>(entry.size()) + 1;
        next.clear();
        for (const auto& [person, at] : entry) {
            const int exit = at + 1;
            if ((person == subject_ && k == a) || (person == sought_ && k == d)) flow.link(exit, sink, -1);
            if (k == depth) continue;
            for (const int family : graph_->person(person).families)
                for (const int child : graph_->family(family).children)
                    if (onALine(child, family, k + 1)) {
                        --budget;
                        flow.link(exit, place(next, child), family);
                    }
        }
        std::swap(entry, next);
    }
    if (!flow.augment(source, sink) || !flow.augment(source, sink)) return;

    // The two lines: each a run of (person, family stepped through) from
    // the top down.
    std::vector<int> personOf(flow.out.size(), -1);
    for (const auto& [at, person] : personAt) personOf[static_cast<std::size_t>(at)] = person;
    std::vector<std::vector<std::pair<int, int>>> lines;
    for (int unit = 0; unit < 2; ++unit) {
        std::vector<std::pair<int, int>> line;
        for (int at = source; at != sink;) {
            int further = -1;
            for (const int e : flow.out[static_cast<std::size_t>(at)]) {
                auto& edge = flow.edges[static_cast<std::size_t>(e)];
                // A forward edge that carries flow has lent its capacity
                // to its reverse.
                if (e % 2 == 0 && edge.capacity == 0 && flow.edges[static_cast<std::size_t>(e ^ 1)].capacity > 0) {
                    --flow.edges[static_cast<std::size_t>(e ^ 1)].capacity;
                    if (personOf[static_cast<std::size_t>(edge.to)] >= 0)
                        line.emplace_back(personOf[static_cast<std::size_t>(edge.to)], edge.family);
                    further = edge.to;
                    break;
                }
            }
            if (further < 0) return;
            at = further;
        }
        lines.push_back(std::move(line));
    }
    // Each line ends where its unit left for the sink: at the subject a
    // generations down, or at the sought individual d down.
    if (lines[0].back().first != subject_) std::swap(lines[0], lines[1]);
    const auto& up = lines[0];
    const auto& toSought = lines[1];
    // Met at two depths, a person would stand on both lines or twice on one.
    std::vector<int> everyone;
    for (const auto& line : lines)
        for (const auto& [person, family] : line) everyone.push_back(person);
    std::sort(everyone.begin(), everyone.end());
    if (std::adjacent_find(everyone.begin(), everyone.end()) != everyone.end()) return;

    std::vector<int> descend, ancest, climbed;
    for (std::size_t i = 0; i + 1 < toSought.size(); ++i) descend.push_back(toSought[i].first);
    // Climbed from the subject up: each family entered from its child, who
    // must count it among its own parents' families.
    for (std::size_t i = up.size(); i-- > 0;) {
        const int person = up[i].first, family = up[i].second;
        if (!graph_->bornInto(person, family)) return;
        ancest.push_back(family);
        climbed.push_back(person);
    }
    report(sought_, a, d, descend, ancest, climbed);
}

}  // namespace kl
