#pragma once
// A family tree that marries into itself, made from a seed, as a royal
// house does over centuries: a few founders, then generation after
// generation of families whose partners come from the last three
// generations, so cousins marry cousins, uncles marry nieces, now and then
// a brother his sister, and one ancestor stands above everyone through
// many lines of different lengths. Some families have one parent only, and
// some are a person's second family (half-siblings, step-parents).
//
// Everyone is born into one family at most, and every family lies below
// its partners, so the tree has no loop.
//
// Standard library only: the benchmarks use it too.
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "GeneratedTreeText.h"

namespace kl::test {

struct CollapsedTree {
    struct Person {
        bool male = false;
        int generation = 0;
        int parents = -1;           // the family born into
        std::vector<int> families;  // as husband or wife, in order
    };
    struct Family {
        int husband = -1;
        int wife = -1;
        std::vector<int> children;
    };
    std::vector<Person> people;
    std::vector<Family> families;

    // The person's record ID: person 0 is "@I1@".
    static std::string id(int person) { return tree_text::personID(person); }

    std::string gedcom() const {
        std::string text;
        for (std::size_t p = 0; p < people.size(); ++p)
            text += tree_text::person(static_cast<int>(p), people[p].male, people[p].generation, people[p].parents,
                                      people[p].families);
        for (std::size_t f = 0; f < families.size(); ++f)
            text += tree_text::family(static_cast<int>(f), families[f].husband, families[f].wife, families[f].children);
        return text;
    }

    // The people of the last `generations` generations.
    std::vector<int> youngest(int generations) const {
        std::vector<int> out;
        const int last = people.empty() ? 0 : people.back().generation;
        for (int p = 0; p < static_cast<int>(people.size()); ++p)
            if (people[p].generation + generations > last) out.push_back(p);
        return out;
    }
};

// About `perGeneration` children in each of `generations` generations.
inline CollapsedTree makeCollapsedTree(int generations, int perGeneration, uint32_t seed) {
    CollapsedTree t;
    std::mt19937 random(seed);
    const auto below = [&](std::size_t n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const auto chance = [&](int percent) { return below(100) < percent; };
    const auto person = [&](bool male, int generation, int parents) {
        t.people.push_back({male, generation, parents, {}});
        return static_cast<int>(t.people.size()) - 1;
    };
    const auto family = [&](int husband, int wife) {
        const int f = static_cast<int>(t.families.size());
        t.families.push_back({husband, wife, {}});
        for (const int partner : {husband, wife})
            if (partner >= 0) t.people[static_cast<std::size_t>(partner)].families.push_back(f);
        return f;
    };
    for (int i = 0; i < perGeneration; ++i) person(i % 2 == 0, 0, -1);
    for (int g = 1; g < generations; ++g) {
        // Partners come from the last three generations.
        std::vector<int> men, women;
        for (int p = 0; p < static_cast<int>(t.people.size()); ++p)
            if (t.people[p].generation >= g - 3 && t.people[p].generation < g)
                (t.people[p].male ? men : women).push_back(p);
        const auto any = [&](const std::vector<int>& from, bool male) {
            // Now and then someone from outside, with no parents here.
            if (from.empty() || chance(8)) return person(male, g - 1, -1);
            return from[static_cast<std::size_t>(below(from.size()))];
        };
        int born = 0;
        while (born < perGeneration) {
            int husband = -1, wife = -1;
            const int kind = below(100);
            if (kind < 10) {
                // One parent only.
                if (chance(50))
                    husband = any(men, true);
                else
                    wife = any(women, false);
            } else if (kind < 22) {
                // Brother and sister, when the generations hold a pair.
                husband = any(men, true);
                wife = any(women, false);
                const int parents = t.people[static_cast<std::size_t>(husband)].parents;
                if (parents >= 0)
                    for (const int child : t.families[static_cast<std::size_t>(parents)].children)
                        if (!t.people[static_cast<std::size_t>(child)].male) wife = child;
            } else {
                // Often someone married before: a second family.
                husband = any(men, true);
                wife = any(women, false);
            }
            const int f = family(husband, wife);
            for (int c = 1 + below(3); c > 0; --c, ++born)
                t.families[static_cast<std::size_t>(f)].children.push_back(person(chance(50), g, f));
        }
    }
    return t;
}

// `count` pairs to look at: young people at random, and as many half-aunts,
// a young person and a child of another family of one of its forebears far
// up.
inline std::vector<std::pair<int, int>> collapsedPairs(const CollapsedTree& t, uint32_t seed, int count) {
    std::mt19937 random(seed);
    const auto young = t.youngest(8);
    const auto any = [&] { return young[random() % young.size()]; };
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < count / 2; ++i) pairs.emplace_back(any(), any());
    for (int tries = 0; tries < 400 && static_cast<int>(pairs.size()) < count; ++tries) {
        const int start = any();
        int at = start, came = -1;
        for (int climb = 3 + static_cast<int>(random() % 20); climb > 0; --climb) {
            const int parents = t.people[static_cast<std::size_t>(at)].parents;
            if (parents < 0) break;
            const auto& family = t.families[static_cast<std::size_t>(parents)];
            const int next = random() % 2 ? family.husband : family.wife;
            if (next < 0) break;
            came = parents;
            at = next;
        }
        for (const int other : t.people[static_cast<std::size_t>(at)].families)
            if (other != came && !t.families[static_cast<std::size_t>(other)].children.empty()) {
                pairs.emplace_back(start, t.families[static_cast<std::size_t>(other)].children.front());
                break;
            }
    }
    std::erase_if(pairs, [](const auto& pair) { return pair.first == pair.second; });
    return pairs;
}

}  // namespace kl::test
