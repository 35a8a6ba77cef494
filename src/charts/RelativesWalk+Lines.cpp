// The finding walk's last pass, after it had to pass families by for want
// of walks: for each linking family it met and each level below it at which
// the sought individual lies, whose relationship is not kept yet, a pair of
// lines down from the family, one to the subject and one to the sought
// individual, that share no one.
//
// The lines are looked for as a flow of two from the family through its
// descendants, a generation at a time: each (person, generations below the
// family) carries one line, the subject is met at the level climbed and the
// sought individual at the level sought. A person reached at two different
// depths could still stand on both lines; such a pair is not reported.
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

}  // namespace

void RelativesWalk::reportPassedBy() {
    for (const auto& [family, a, d] : links_) {
        if (kept(a, d)) continue;
        if (target_->stopLooking()) return;
        reportLinesFrom(family, a, d);
    }
}

bool RelativesWalk::reportLinesFrom(int top, int32_t a, int32_t d) {
    const int32_t depth = std::max(a, d);
    // The places below the family, generation by generation, each with the
    // steps down from it; then those from which the subject (at a) or the
    // sought individual (at d) can still be reached.
    std::vector<std::vector<int>> layers(static_cast<std::size_t>(depth) + 1);
    std::vector<std::unordered_map<int, std::vector<std::pair<int, int>>>> down(static_cast<std::size_t>(depth) + 1);
    const auto stepsFrom = [&](int family, std::vector<std::pair<int, int>>& steps) {
        for (const int child : graph_->family(family).children)
            if (leadsToSought_[static_cast<std::size_t>(child)] || climbReaches_[static_cast<std::size_t>(child)] ||
                child == subject_)
                steps.emplace_back(child, family);
    };
    std::vector<std::pair<int, int>> first;
    stepsFrom(top, first);
    for (const auto& [child, family] : first) layers[1].push_back(child);
    for (int32_t k = 1; k < depth; ++k) {
        std::sort(layers[static_cast<std::size_t>(k)].begin(), layers[static_cast<std::size_t>(k)].end());
        auto& layer = layers[static_cast<std::size_t>(k)];
        layer.erase(std::unique(layer.begin(), layer.end()), layer.end());
        for (const int person : layer) {
            auto& steps = down[static_cast<std::size_t>(k)][person];
            for (const int family : graph_->person(person).families) stepsFrom(family, steps);
            for (const auto& [child, family] : steps) layers[static_cast<std::size_t>(k) + 1].push_back(child);
        }
    }
    auto& last = layers[static_cast<std::size_t>(depth)];
    std::sort(last.begin(), last.end());
    last.erase(std::unique(last.begin(), last.end()), last.end());
    std::vector<std::unordered_map<int, bool>> useful(static_cast<std::size_t>(depth) + 1);
    for (int32_t k = depth; k >= 1; --k)
        for (const int person : layers[static_cast<std::size_t>(k)]) {
            bool leads = (person == subject_ && k == a) || (person == sought_ && k == d);
            if (!leads && k < depth)
                for (const auto& [child, family] : down[static_cast<std::size_t>(k)][person])
                    leads = leads || useful[static_cast<std::size_t>(k) + 1][child];
            useful[static_cast<std::size_t>(k)][person] = leads;
        }
    const auto isUseful = [&](int person, int32_t k) {
        const auto found = useful[static_cast<std::size_t>(k)].find(person);
        return found != useful[static_cast<std::size_t>(k)].end() && found->second;
    };

    LinesFlow flow;
    const int source = flow.node(), sink = flow.node();
    std::vector<std::unordered_map<int, int>> entry(static_cast<std::size_t>(depth) + 1);
    const auto place = [&](int person, int32_t k) {
        auto [at, added] = entry[static_cast<std::size_t>(k)].try_emplace(person, -1);
        if (added) {
            at->second = flow.node();
            flow.link(at->second, flow.node(), -1);
        }
        return at->second;
    };
    for (const auto& [child, family] : first)
        if (isUseful(child, 1)) flow.link(source, place(child, 1), family);
    for (int32_t k = 1; k <= depth; ++k)
        for (const int person : layers[static_cast<std::size_t>(k)]) {
            if (!isUseful(person, k)) continue;
            const int exit = place(person, k) + 1;
            if ((person == subject_ && k == a) || (person == sought_ && k == d)) flow.link(exit, sink, -1);
            if (k == depth) continue;
            for (const auto& [child, family] : down[static_cast<std::size_t>(k)][person])
                if (isUseful(child, k + 1)) flow.link(exit, place(child, k + 1), family);
        }
    if (!flow.augment(source, sink) || !flow.augment(source, sink)) return false;

    // The two lines: each a run of (person, family stepped through) from
    // the top down.
    std::vector<std::vector<std::pair<int, int>>> lines;
    std::vector<int> personAt(flow.out.size(), -1);
    for (int32_t k = 1; k <= depth; ++k)
        for (const auto& [person, at] : entry[static_cast<std::size_t>(k)]) personAt[static_cast<std::size_t>(at)] = person;
    for (int unit = 0; unit < 2; ++unit) {
        std::vector<std::pair<int, int>> line;
        for (int at = source; at != sink;) {
            int next = -1;
            for (const int e : flow.out[static_cast<std::size_t>(at)]) {
                auto& edge = flow.edges[static_cast<std::size_t>(e)];
                // A forward edge that carries flow has lent its capacity
                // to its reverse.
                if (e % 2 == 0 && edge.capacity == 0 && flow.edges[static_cast<std::size_t>(e ^ 1)].capacity > 0) {
                    --flow.edges[static_cast<std::size_t>(e ^ 1)].capacity;
                    if (personAt[static_cast<std::size_t>(edge.to)] >= 0)
                        line.emplace_back(personAt[static_cast<std::size_t>(edge.to)], edge.family);
                    next = edge.to;
                    break;
                }
            }
            if (next < 0) return false;
            at = next;
        }
        lines.push_back(std::move(line));
    }
    if (lines[0].empty() || lines[0].back().first != subject_) std::swap(lines[0], lines[1]);
    const auto& up = lines[0];
    const auto& toSought = lines[1];
    if (up.size() != static_cast<std::size_t>(a) || toSought.size() != static_cast<std::size_t>(d) ||
        up.back().first != subject_ || toSought.back().first != sought_)
        return false;
    // Met at two depths, a person would stand on both lines or twice on one.
    std::vector<int> everyone;
    for (const auto& line : lines)
        for (const auto& [person, family] : line) everyone.push_back(person);
    std::sort(everyone.begin(), everyone.end());
    if (std::adjacent_find(everyone.begin(), everyone.end()) != everyone.end()) return false;

    std::vector<int> descend, ancest, climbed;
    for (std::size_t i = 0; i + 1 < toSought.size(); ++i) descend.push_back(toSought[i].first);
    // Climbed from the subject up: each family entered from its child, who
    // must count it among its own parents' families.
    for (std::size_t i = up.size(); i-- > 0;) {
        const int person = up[i].first, family = up[i].second;
        const auto& p = graph_->person(person);
        const auto own = p.parents.begin() + static_cast<std::ptrdiff_t>(p.own);
        if (std::find(p.parents.begin(), own, family) == own) return false;
        ancest.push_back(family);
        climbed.push_back(person);
    }
    report(sought_, a, d, descend, ancest, climbed);
    return kept(a, d);
}

}  // namespace kl
