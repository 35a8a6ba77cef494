#pragma once
// A village that marries into itself generation after generation, made from
// a seed, and the relationships between two of its people worked out
// straight from its links, for checking the relationship finder against.
//
// Every generation has a few couples; each couple has two to four children,
// and the couples of the next generation are made of those children at
// random (brother and sister only when allowed). Everyone is thus exactly
// one generation below their parents, which the referee relies on: the
// counts of any line between two people follow from their generations.
//
// The referee takes the definition itself: the sought individual is related
// at (a, d) when a family a generations above the subject and d above the
// sought individual has two lines down from it, one to each, that share no
// one; one row per cousin degree and removal. Whether such a pair of lines
// exists is a flow of two through people who each carry one line.
//
// Standard library only: the benchmarks use it too.
#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GeneratedTreeText.h"

namespace kl::test {

struct Village {
    struct Person {
        bool male = false;
        int generation = 0;
        int parents = -1;  // the family born into
        int family = -1;   // the family married into
    };
    struct Family {
        int husband = -1;
        int wife = -1;
        int generation = 0;
        std::vector<int> children;
    };
    std::vector<Person> people;
    std::vector<Family> families;

    // The person's record ID: person 0 is "@I1@".
    static std::string id(int person) { return tree_text::personID(person); }

    std::string gedcom() const {
        std::string text;
        for (std::size_t p = 0; p < people.size(); ++p) {
            const Person& person = people[p];
            const std::vector<int> own = person.family >= 0 ? std::vector<int>{person.family} : std::vector<int>{};
            text += tree_text::person(static_cast<int>(p), person.male, person.generation, person.parents, own);
        }
        for (std::size_t f = 0; f < families.size(); ++f)
            text += tree_text::family(static_cast<int>(f), families[f].husband, families[f].wife, families[f].children);
        return text;
    }

    // (cousin value, removal) of every relationship of `sought` to `subject`,
    // as the finder's rows count them.
    std::set<std::pair<int32_t, int32_t>> relationships(int subject, int sought) const {
        std::set<std::pair<int32_t, int32_t>> rows;
        if (subject == sought) return rows;
        const auto row = [&](int a, int d) { rows.emplace(std::min(a, d) - 1, a > d ? a - d : d - a); };
        if (people[subject].family >= 0 && people[subject].family == people[sought].family) row(0, 0);
        const std::vector<bool> aboveSubject = ancestorsOf(subject), aboveSought = ancestorsOf(sought);
        const int gs = people[subject].generation, gt = people[sought].generation;
        // One's own descendant or ancestor: a single line.
        if (aboveSubject[sought]) row(gs - gt, 0);
        if (aboveSought[subject]) row(0, gt - gs);
        const Lines lines(*this, subject, sought, aboveSubject, aboveSought);
        std::set<int> levelsFound;
        for (const Family& family : families) {
            const int level = family.generation;
            if (level >= std::min(gs, gt) || levelsFound.contains(level)) continue;
            if (!bornAbove(family, aboveSubject) || !bornAbove(family, aboveSought)) continue;
            if (lines.twoFrom(family)) {
                levelsFound.insert(level);
                row(gs - level, gt - level);
            }
        }
        return rows;
    }

private:
    // Everyone the person descends from, and the person.
    std::vector<bool> ancestorsOf(int person) const {
        std::vector<bool> above(people.size(), false);
        std::vector<int> open{person};
        above[person] = true;
        while (!open.empty()) {
            const int p = open.back();
            open.pop_back();
            if (people[p].parents < 0) continue;
            for (const int parent : {families[people[p].parents].husband, families[people[p].parents].wife})
                if (!above[parent]) {
                    above[parent] = true;
                    open.push_back(parent);
                }
        }
        return above;
    }

    static bool bornAbove(const Family& family, const std::vector<bool>& above) {
        return std::any_of(family.children.begin(), family.children.end(), [&](int c) { return above[c]; });
    }

    // Whether lines down from a family reach the subject and the sought
    // individual without sharing anyone. People are split into an entry
    // and an exit joined by a capacity of one; a line goes from a parent's
    // exit to a child's entry; only ancestors of either end are used. The
    // links are made once for the pair; each family starts from its own
    // children with every capacity whole again.
    class Lines {
    public:
        Lines(const Village& v, int subject, int sought, const std::vector<bool>& aboveSubject,
              const std::vector<bool>& aboveSought)
            : entry_(v.people.size(), -1) {
            for (std::size_t p = 0; p < v.people.size(); ++p)
                if (aboveSubject[p] || aboveSought[p]) entry_[p] = static_cast<int>(2 * nodes_++);
            sink_ = static_cast<int>(2 * nodes_);
            out_.resize(2 * nodes_ + 1);
            for (std::size_t p = 0; p < v.people.size(); ++p) {
                if (entry_[p] < 0) continue;
                link(entry_[p], entry_[p] + 1);
                if (v.people[p].family >= 0)
                    for (const int child : v.families[v.people[p].family].children)
                        if (entry_[child] >= 0) link(entry_[p] + 1, entry_[child]);
            }
            link(entry_[subject] + 1, sink_);
            link(entry_[sought] + 1, sink_);
            capacity_.resize(edges_.size());
            via_.resize(out_.size());
        }

        bool twoFrom(const Family& top) const {
            std::vector<int> starts;
            for (const int child : top.children)
                if (entry_[child] >= 0) starts.push_back(entry_[child]);
            for (std::size_t e = 0; e < edges_.size(); ++e) capacity_[e] = e % 2 == 0 ? 1 : 0;
            auto& capacity = capacity_;
            std::vector<bool> started(starts.size(), false);
            for (int flow = 0; flow < 2; ++flow) {
                auto& via = via_;
                std::fill(via.begin(), via.end(), -1);
                auto& queue = queue_;
                queue.clear();
                for (std::size_t s = 0; s < starts.size(); ++s)
                    if (!started[s] && via[starts[s]] == -1) {
                        via[starts[s]] = -2 - static_cast<int>(s);
                        queue.push_back(starts[s]);
                    }
                for (std::size_t i = 0; i < queue.size() && via[sink_] == -1; ++i)
                    for (const int e : out_[queue[i]])
                        if (capacity[e] > 0 && via[edges_[e]] == -1) {
                            via[edges_[e]] = e;
                            queue.push_back(edges_[e]);
                        }
                if (via[sink_] == -1) return false;
                int at = sink_;
                for (; via[at] >= 0; at = edges_[via[at] ^ 1]) {
                    --capacity[via[at]];
                    ++capacity[via[at] ^ 1];
                }
                started[static_cast<std::size_t>(-2 - via[at])] = true;
            }
            return true;
        }

    private:
        void link(int from, int to) {
            out_[from].push_back(static_cast<int>(edges_.size()));
            edges_.push_back(to);
            out_[to].push_back(static_cast<int>(edges_.size()));
            edges_.push_back(from);
        }

        std::vector<int> entry_;  // a person's entry node, -1 when unused
        std::size_t nodes_ = 0;
        int sink_ = 0;
        std::vector<int> edges_;  // the node each edge leads to; an edge's reverse is its index ^ 1
        std::vector<std::vector<int>> out_;
        // Room for each family's flow, used again for the next.
        mutable std::vector<int> capacity_, via_, queue_;
    };
};

// `couples` couples for each of `generations` generations.
inline Village makeVillage(int generations, bool siblingMarriages, uint32_t seed, int couples = 6) {
    Village v;
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const auto person = [&](bool male, int generation, int parents) {
        v.people.push_back({male, generation, parents, -1});
        return static_cast<int>(v.people.size()) - 1;
    };
    std::vector<int> men, women;
    for (int i = 0; i < couples; ++i) {
        men.push_back(person(true, 0, -1));
        women.push_back(person(false, 0, -1));
    }
    for (int g = 0; g < generations; ++g) {
        // Each man in turn takes a woman at random among those left whom
        // he may marry.
        for (int i = static_cast<int>(men.size()) - 1; i > 0; --i) std::swap(men[i], men[below(i + 1)]);
        for (int i = static_cast<int>(women.size()) - 1; i > 0; --i) std::swap(women[i], women[below(i + 1)]);
        std::vector<std::pair<int, int>> married;
        for (const int man : men) {
            if (static_cast<int>(married.size()) == couples) break;
            for (std::size_t w = 0; w < women.size(); ++w) {
                const int woman = women[w];
                if (!siblingMarriages && v.people[man].parents >= 0 &&
                    v.people[man].parents == v.people[woman].parents)
                    continue;
                married.emplace_back(man, woman);
                women.erase(women.begin() + static_cast<std::ptrdiff_t>(w));
                break;
            }
        }
        // Whoever is left unmarried for want of a partner of the village
        // marries someone from outside, so every generation has its couples.
        for (const int man : men) {
            if (static_cast<int>(married.size()) == couples) break;
            if (std::none_of(married.begin(), married.end(), [&](const auto& m) { return m.first == man; }))
                married.emplace_back(man, person(false, g, -1));
        }
        for (const int woman : women) {
            if (static_cast<int>(married.size()) == couples) break;
            married.emplace_back(person(true, g, -1), woman);
        }
        while (static_cast<int>(married.size()) < couples) married.emplace_back(person(true, g, -1), person(false, g, -1));
        men.clear();
        women.clear();
        for (const auto& [husband, wife] : married) {
            const int f = static_cast<int>(v.families.size());
            v.families.push_back({husband, wife, g, {}});
            v.people[husband].family = v.people[wife].family = f;
            if (g + 1 == generations) continue;
            for (int c = 2 + below(3); c > 0; --c) {
                const bool male = below(2) == 0;
                const int child = person(male, g + 1, f);
                v.families[f].children.push_back(child);
                (male ? men : women).push_back(child);
            }
        }
    }
    return v;
}

// Pairs among the youngest generations, where most lines meet: a person and
// their mother, their spouse and their spouse's close kin, and pairs at
// random; of those, the ones related along most lines and a few others.
inline std::vector<std::pair<int, int>> villagePairs(const Village& v, uint32_t seed) {
    std::mt19937 random(seed);
    const int youngest = v.people.back().generation;
    std::vector<int> young;
    for (int p = 0; p < static_cast<int>(v.people.size()); ++p)
        if (v.people[p].generation + 6 >= youngest) young.push_back(p);
    const auto any = [&] { return young[random() % young.size()]; };
    std::vector<std::pair<int, int>> candidates;
    for (int i = 0; i < 8; ++i) {
        const int p = any();
        const auto& born = v.people[p].parents;
        if (born >= 0) candidates.emplace_back(p, v.families[born].wife);
        if (const int f = v.people[p].family; f >= 0) {
            const int spouse = v.families[f].husband == p ? v.families[f].wife : v.families[f].husband;
            candidates.emplace_back(p, spouse);
            if (const int theirs = v.people[spouse].parents; theirs >= 0)
                for (const int sibling : v.families[theirs].children)
                    if (sibling != spouse && v.people[sibling].family >= 0)
                        for (const int child : v.families[v.people[sibling].family].children)
                            candidates.emplace_back(p, child);
        }
    }
    for (int i = 0; i < 24; ++i) candidates.emplace_back(any(), any());
    std::erase_if(candidates, [](const auto& pair) { return pair.first == pair.second; });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    std::vector<std::pair<std::size_t, std::pair<int, int>>> counted;
    for (const auto& pair : candidates) counted.emplace_back(v.relationships(pair.first, pair.second).size(), pair);
    std::stable_sort(counted.begin(), counted.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<std::pair<int, int>> chosen;
    for (std::size_t i = 0; i < counted.size() && chosen.size() < 20; ++i)
        if (i < 16 || i % 5 == 0) chosen.push_back(counted[i].second);
    return chosen;
}

}  // namespace kl::test
