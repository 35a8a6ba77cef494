// Villages that marry into themselves for forty and eighty generations, with
// and without brothers married to sisters: for pairs of their people, many
// related along dozens of lines, the relationship finder lists exactly the
// degrees and removals the village's links give, none missing and none
// invented.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "ChartsTestSupport.h"
#include "charts/RelationshipSearch.h"
#include "support/CaseName.h"
#include "support/Village.h"

namespace kl::test {
namespace {

using Rows = std::set<std::pair<int32_t, int32_t>>;

struct VillageCase {
    const char* name;
    int generations;
    bool siblingMarriages;
    uint32_t seed;
};

const VillageCase kVillages[] = {
    {"forty_generations", 40, false, 1731},
    {"forty_generations_siblings_marry", 40, true, 1732},
    {"eighty_generations", 80, false, 1801},
    {"eighty_generations_siblings_marry", 80, true, 1802},
};

// Three couples a generation: as tangled as six, at a size the sanitizers
// walk in reasonable time.
constexpr int kCouples = 3;

std::string describe(const Rows& rows) {
    std::ostringstream out;
    for (const auto& [cousin, removal] : rows) out << " (" << cousin << "," << removal << ")";
    return out.str();
}

class VillageRelationships : public ::testing::TestWithParam<VillageCase> {};

TEST_P(VillageRelationships, FinderListsEveryLineOfTheVillageOnce) {
    const VillageCase& c = GetParam();
    const Village village = makeVillage(c.generations, c.siblingMarriages, c.seed, kCouples);
    TreeFixture f(village.gedcom());
    std::size_t many = 0;
    for (const auto& [to, from] : villagePairs(village, c.seed)) {
        const Rows expected = village.relationships(to, from);
        many = std::max(many, expected.size());
        RelationshipSearch search(f.doc.gedcomModel(), f.person(Village::id(to)), f.person(Village::id(from)));
        search.start();
        search.wait();
        Rows found;
        for (const auto& row : search.results())
            EXPECT_TRUE(found.emplace(row.cousin, row.removal).second) << row.name << " listed twice";
        Rows missing, invented;
        std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                            std::inserter(missing, missing.end()));
        std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                            std::inserter(invented, invented.end()));
        EXPECT_TRUE(missing.empty() && invented.empty())
            << Village::id(to) << " to " << Village::id(from) << ": " << expected.size() << " rows, missing"
            << describe(missing) << "; invented" << describe(invented);
    }
    // The pairs include some related along many lines.
    EXPECT_GE(many, static_cast<std::size_t>(c.generations / 4));
}

INSTANTIATE_TEST_SUITE_P(Villages, VillageRelationships, ::testing::ValuesIn(kVillages), CaseName());

}  // namespace
}  // namespace kl::test
