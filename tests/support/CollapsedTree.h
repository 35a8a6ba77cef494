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
    static std::string id(int person) { return "@I" + std::to_string(person + 1) + "@"; }

    std::string gedcom() const {
        std::string text;
        for (std::size_t p = 0; p < people.size(); ++p) {
            const Person& person = people[p];
            text += "0 " + id(static_cast<int>(p)) + " INDI\n1 NAME P" + std::to_string(p + 1) + " /Gen" +
                    std::to_string(person.generation) + "/\n1 SEX " + (person.male ? "M" : "F") + "\n";
            if (person.parents >= 0) text += "1 FAMC @F" + std::to_string(person.parents + 1) + "@\n";
            for (const int family : person.families) text += "1 FAMS @F" + std::to_string(family + 1) + "@\n";
        }
        for (std::size_t f = 0; f < families.size(); ++f) {
            const Family& family = families[f];
            text += "0 @F" + std::to_string(f + 1) + "@ FAM\n";
            if (family.husband >= 0) text += "1 HUSB " + id(family.husband) + "\n";
            if (family.wife >= 0) text += "1 WIFE " + id(family.wife) + "\n";
            for (const int child : family.children) text += "1 CHIL " + id(child) + "\n";
        }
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

}  // namespace kl::test
