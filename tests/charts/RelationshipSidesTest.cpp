// The relationship finder seen from both sides: whichever of two people is
// the subject, the same degrees and removals are listed, each named as seen
// back from the other side, in trees that marry into themselves for many
// generations; the nearest is the one the file's own links give; every
// row's lines are lines of the file; and a search that ends early says so
// and keeps what it found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "ChartsTestSupport.h"
#include "charts/RelationshipSearch.h"
#include "charts/RelativesFinding.h"
#include "charts/RelativesWalk.h"
#include "model/TextEncoding.h"
#include "support/CaseName.h"
#include "support/CollapsedTree.h"
#include "support/HalfAuntLadder.h"
#include "support/Corpus.h"

namespace kl::test {
namespace {

using Degrees = std::set<std::pair<int32_t, int32_t>>;

std::vector<RelationshipRow> rowsBetween(TreeFixture& f, const std::string& to, const std::string& from) {
    RelationshipSearch search(f.doc.gedcomModel(), f.person(to), f.person(from));
    search.start();
    search.wait();
    EXPECT_FALSE(search.cutShort()) << to << " to " << from;
    return search.results();
}

std::vector<std::string> rowNames(const std::vector<RelationshipRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.name);
    return out;
}

// A step-parent has no row seen from the stepchild's side.
Degrees bloodDegreesOf(const std::vector<RelationshipRow>& rows) {
    Degrees out;
    for (const auto& row : rows)
        if (row.cousin != -2) out.emplace(row.cousin, row.removal);
    return out;
}

std::string degreesText(const Degrees& degrees) {
    std::string out;
    for (const auto& [cousin, removal] : degrees)
        out += " (" + std::to_string(cousin) + "," + std::to_string(removal) + ")";
    return out;
}

std::vector<std::shared_ptr<FAMRecord>> ownParentFamilies(const INDIRecord& person) {
    INDIRecord::ParentSteps steps;
    auto parents = person.allParentsStartStep(&steps);
    parents.resize(steps.own);
    return parents;
}

// Generations up from the person to each forebear along the shortest line
// through own parents' families; the person at 0.
std::map<const INDIRecord*, int> forebearDistances(const INDIRecord& person) {
    std::map<const INDIRecord*, int> distance{{&person, 0}};
    std::vector<const INDIRecord*> open{&person};
    for (std::size_t i = 0; i < open.size(); ++i) {
        const int next = distance.at(open[i]) + 1;
        for (const auto& family : ownParentFamilies(*open[i]))
            for (const auto& parent : {family->husbandRecord(), family->wifeRecord()})
                if (parent && distance.emplace(parent.get(), next).second) open.push_back(parent.get());
    }
    return distance;
}

// The nearest degree and removal by the file's links: a spouse, or the
// forebear (either of the two included) nearest both.
std::optional<std::pair<int32_t, int32_t>> nearestByLinks(const INDIRecord& to, const INDIRecord& from) {
    std::optional<std::pair<int32_t, int32_t>> best;
    const auto consider = [&](int a, int d) {
        const std::pair<int32_t, int32_t> degree{std::min(a, d) - 1, std::abs(a - d)};
        if (!best || degree < *best) best = degree;
    };
    for (const auto& family : to.spouseFamsRecs())
        if (family->husbandRecord().get() == &from || family->wifeRecord().get() == &from) consider(0, 0);
    const auto up = forebearDistances(to), upFrom = forebearDistances(from);
    for (const auto& [person, a] : up)
        if (const auto both = upFrom.find(person); both != upFrom.end()) consider(a, both->second);
    return best;
}

bool listsChild(const INDIRecord& child, const FAMRecord& family) {
    const auto children = family.children();
    return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.get() == &child; });
}

bool listsChildIn(const INDIRecord& child, const std::vector<std::shared_ptr<FAMRecord>>& families) {
    return std::any_of(families.begin(), families.end(), [&](const auto& f) { return listsChild(child, *f); });
}

// The generations of the row's lines above and below the linking family.
std::pair<int32_t, int32_t> generationsOf(const RelationshipRow& row, const INDIRecord& from) {
    const auto& ancest = row.ancestLine;
    const auto a = static_cast<int32_t>(ancest.size());
    if (!row.descendLine.empty()) return {a, static_cast<int32_t>(row.descendLine.size()) + 1};
    // An ancestor or step-parent stands at the top; a spouse has no lines.
    if (!ancest.empty() &&
        (ancest.back()->husbandRecord().get() == &from || ancest.back()->wifeRecord().get() == &from))
        return {a, row.cousin == -2 ? -1 : 0};
    if (ancest.empty() && row.cousin == -1 && row.removal == 0) return {0, 0};
    return {a, 1};
}

// Why the row's lines are no line of the file from `to` to `from`, or "".
std::string lineFault(const RelationshipRow& row, const INDIRecord& to, const INDIRecord& from) {
    const auto& ancest = row.ancestLine;
    const auto& climbed = row.climbedFrom;
    if (climbed.size() != ancest.size()) return "a climber for each family";
    if (!climbed.empty() && climbed.front().get() != &to) return "the line starts at the subject";
    for (std::size_t k = 0; k + 1 < ancest.size(); ++k) {
        const auto own = ownParentFamilies(*climbed[k]);
        if (std::find(own.begin(), own.end(), ancest[k]) == own.end()) return "climbed into an own family";
        if (ancest[k]->husbandRecord() != climbed[k + 1] && ancest[k]->wifeRecord() != climbed[k + 1])
            return "climbed from a partner";
    }
    if (!ancest.empty()) {
        const auto all = climbed.back()->allParents();
        if (std::find(all.begin(), all.end(), ancest.back()) == all.end()) return "the top is a parents' family";
    }
    const auto [a, d] = generationsOf(row, from);
    std::vector<const INDIRecord*> people;
    for (const auto& person : climbed) people.push_back(person.get());
    for (const auto& person : row.descendLine) people.push_back(person.get());
    people.push_back(&from);
    std::sort(people.begin(), people.end());
    if (std::adjacent_find(people.begin(), people.end()) != people.end()) return "the lines share someone";
    if (d > 0) {
        // Down from the top family, or from the subject's own families.
        std::vector<std::shared_ptr<FAMRecord>> above =
            ancest.empty() ? to.spouseFamsRecs() : std::vector<std::shared_ptr<FAMRecord>>{ancest.back()};
        for (const auto& person : row.descendLine) {
            if (!listsChildIn(*person, above)) return "each one down is a child of the one above";
            above = person->spouseFamsRecs();
        }
        if (!listsChildIn(from, above)) return "the sought individual ends the line";
    }
    if (row.cousin != std::min(a, d) - 1 || row.removal != std::abs(a - d)) return "the degree of the lines";
    return "";
}

// Where the rows of one way and the other name a relationship otherwise
// than from the other side (an aunt must be a niece seen back), or "".
std::string mirrorFault(const std::vector<RelationshipRow>& rows, const INDIRecord& to,
                        const std::vector<RelationshipRow>& back, const INDIRecord& from) {
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> seenBack;
    for (const auto& row : back) seenBack[{row.cousin, row.removal}] = generationsOf(row, to);
    for (const auto& row : rows) {
        if (row.cousin == -2) continue;
        const auto [a, d] = generationsOf(row, from);
        const auto other = seenBack.find({row.cousin, row.removal});
        if (other != seenBack.end() && other->second != std::pair(d, a)) return row.name + " is not named back";
    }
    return "";
}

// ---- a half-aunt behind a collapsed ancestry

TEST(RelationshipSides, AHalfAuntBehindACollapsedAncestryIsFoundFromBothSides) {
    struct Case {
        const char* name;
        int rungs;
        bool grandson;
        int strangers;
        const char* fromOther;   // Person 2 seen from the other person
        const char* fromPerson2;  // the other person seen from Person 2
    } cases[] = {
        {"the reported file", 8, true, 0, "Aunt", "Nephew"},
        {"a short ladder", 4, true, 0, "Aunt", "Nephew"},
        {"a long ladder", 24, true, 0, "Aunt", "Nephew"},
        {"strangers beside it", 8, true, 16, "Aunt", "Nephew"},
        {"a half-brother", 8, false, 0, "Sister", "Brother"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f(halfAuntLadder(c.rungs, c.grandson, c.strangers));
        const std::string other = "@I" + std::to_string(4 + 2 * c.rungs) + "@";
        EXPECT_EQ(rowNames(rowsBetween(f, other, "@I2@")), std::vector<std::string>{c.fromOther});
        EXPECT_EQ(rowNames(rowsBetween(f, "@I2@", other)), std::vector<std::string>{c.fromPerson2});
    }
}

TEST(RelationshipSides, AGrandchildAdoptedByItsGrandparentsIsSisterAndNieceFromBothSides) {
    // Tess is a child of her mother Mona's family F2 and, listed first, of
    // Mona's parents' family F1, where Ada is Mona's sister.
    TreeFixture f("0 @I1@ INDI\n1 NAME Gil /Orr/\n1 SEX M\n1 FAMS @F1@\n"
                  "0 @I2@ INDI\n1 NAME Mona /Orr/\n1 SEX F\n1 FAMC @F1@\n1 FAMS @F2@\n"
                  "0 @I3@ INDI\n1 NAME Ada /Orr/\n1 SEX F\n1 FAMC @F1@\n"
                  "0 @I4@ INDI\n1 NAME Tess /Orr/\n1 SEX F\n1 FAMC @F1@\n1 FAMC @F2@\n"
                  "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I4@\n1 CHIL @I2@\n1 CHIL @I3@\n"
                  "0 @F2@ FAM\n1 WIFE @I2@\n1 CHIL @I4@\n");
    EXPECT_EQ(rowNames(rowsBetween(f, "@I3@", "@I4@")), (std::vector<std::string>{"Sister", "Niece"}));
    EXPECT_EQ(rowNames(rowsBetween(f, "@I4@", "@I3@")), (std::vector<std::string>{"Sister", "Aunt"}));
}

// The reported case in a real file: a daughter added, in a new family
// without a wife, to a man far up the line of the person with the longest
// line of forebears.
TEST(RelationshipSides, ADaughterAddedFarUpARoyalLineIsRelatedAlikeFromBothSides) {
    const auto path = corpusFolder() / "gedcom-parse" / "compat-paf2.ged";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no test data at " << path;
    const std::string bytes = readCorpusBytes(path);
    std::string text = decode(bytes, guessCorpusEncoding(bytes)).text;
    std::string deepest, ancestor;
    {
        TreeFixture f(text);
        // The longest line up through fathers (a line a user could follow).
        std::map<const INDIRecord*, int> length;
        const std::function<int(const INDIRecord&)> up = [&](const INDIRecord& person) {
            if (const auto known = length.find(&person); known != length.end()) return known->second;
            length[&person] = 0;
            const auto father = person.fatherRecord();
            return length[&person] = father ? 1 + up(*father) : 0;
        };
        std::shared_ptr<INDIRecord> best;
        for (const auto& record : f.doc.gedcomModel().recordsOfType("INDI"))
            if (auto person = std::dynamic_pointer_cast<INDIRecord>(record); !best || up(*person) > up(*best))
                best = person;
        ASSERT_GE(up(*best), 24);
        auto top = best;
        for (int g = 0; g < 24; ++g) top = top->fatherRecord();
        deepest = best->grecordID();
        ancestor = top->grecordID();
    }
    const std::string head = "0 " + ancestor + " INDI\n";
    const auto at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + head.size(), "1 FAMS @F9999@\n");
    const auto end = text.rfind("0 TRLR");
    text.insert(end == std::string::npos ? text.size() : end,
                "0 @I9999@ INDI\n1 NAME New /Daughter/\n1 SEX F\n1 FAMC @F9999@\n"
                "0 @F9999@ FAM\n1 HUSB " + ancestor + "\n1 CHIL @I9999@\n");
    TreeFixture f(text);
    const auto down = rowsBetween(f, deepest, "@I9999@");
    const auto up = rowsBetween(f, "@I9999@", deepest);
    EXPECT_EQ(bloodDegreesOf(down), bloodDegreesOf(up));
    EXPECT_EQ(mirrorFault(down, *f.person(deepest), up, *f.person("@I9999@")), "");
    ASSERT_FALSE(down.empty());
    ASSERT_FALSE(up.empty());
    // She is the half-sister of an ancestor 23 generations up, whom the
    // line may reach sooner through other lines: the nearest row is a
    // great-aunt's, seen from her a great-niece's or great-nephew's.
    const auto nearest = nearestByLinks(*f.person(deepest), *f.person("@I9999@"));
    ASSERT_TRUE(nearest);
    EXPECT_EQ(std::pair(down.front().cousin, down.front().removal), *nearest);
    EXPECT_TRUE(down.front().name.starts_with("Great(") && down.front().name.ends_with(" Aunt")) << down.front().name;
    EXPECT_TRUE(up.front().name.ends_with(" Nephew") || up.front().name.ends_with(" Niece")) << up.front().name;
    for (const auto& row : down) EXPECT_EQ(lineFault(row, *f.person(deepest), *f.person("@I9999@")), "") << row.name;
    for (const auto& row : up) EXPECT_EQ(lineFault(row, *f.person("@I9999@"), *f.person(deepest)), "") << row.name;
}

// ---- generated trees

struct TreeCase {
    const char* name;
    int generations;
    int perGeneration;
    uint32_t seed;
    int pairs;  // each way
};

// The deepest, related along hundreds of lines, with fewer pairs for the
// sanitizers' sake.
const TreeCase kTrees[] = {
    {"thirty_generations", 30, 8, 301, 40},
    {"thirty_generations_crowded", 30, 14, 302, 40},
    {"fifty_generations", 50, 5, 501, 16},
};

class GeneratedTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(GeneratedTrees, BothSidesListTheSameDegreesAndTheNearestIsTheLinksOwn) {
    const TreeCase& c = GetParam();
    const CollapsedTree tree = makeCollapsedTree(c.generations, c.perGeneration, c.seed);
    TreeFixture f(tree.gedcom());
    std::size_t most = 0;
    for (const auto& [x, y] : collapsedPairs(tree, c.seed, c.pairs)) {
        const std::string to = CollapsedTree::id(x), from = CollapsedTree::id(y);
        SCOPED_TRACE(to + " and " + from);
        const auto rows = rowsBetween(f, to, from);
        const auto back = rowsBetween(f, from, to);
        most = std::max(most, rows.size());
        const Degrees one = bloodDegreesOf(rows), other = bloodDegreesOf(back);
        EXPECT_EQ(one, other) << "one way" << degreesText(one) << "; the other" << degreesText(other);
        const auto nearest = nearestByLinks(*f.person(to), *f.person(from));
        std::optional<std::pair<int32_t, int32_t>> first;
        if (!one.empty()) first = *one.begin();
        EXPECT_EQ(first, nearest);
        EXPECT_EQ(mirrorFault(rows, *f.person(to), back, *f.person(from)), "");
        for (const auto& row : rows) EXPECT_EQ(lineFault(row, *f.person(to), *f.person(from)), "") << row.name;
        for (const auto& row : back) EXPECT_EQ(lineFault(row, *f.person(from), *f.person(to)), "") << row.name;
    }
    // Some pairs are related along many lines.
    EXPECT_GE(most, static_cast<std::size_t>(c.generations / 6));
}

INSTANTIATE_TEST_SUITE_P(Trees, GeneratedTrees, ::testing::ValuesIn(kTrees), CaseName());

// ---- out of room

struct Room {
    explicit Room(std::size_t room) { RelativesFinding::setRoom(room); }
    ~Room() { RelativesFinding::setRoom(RelativesFinding::kRoom); }
};

TEST(RelationshipSides, ASearchOutOfRoomSaysSoAndKeepsOnlyRealRows) {
    const CollapsedTree tree = makeCollapsedTree(30, 8, 303);
    TreeFixture f(tree.gedcom());
    // The pair of the youngest related along most lines.
    std::pair<int, int> pair;
    std::vector<RelationshipRow> all;
    for (const auto& [x, y] : collapsedPairs(tree, 303, 40))
        if (auto rows = rowsBetween(f, CollapsedTree::id(x), CollapsedTree::id(y)); rows.size() > all.size()) {
            all = std::move(rows);
            pair = {x, y};
        }
    ASSERT_GE(all.size(), 5u);
    std::set<std::string> allNames;
    for (const auto& row : all) allNames.insert(row.name);
    bool some = false;
    for (std::size_t room = 1;; room *= 2) {
        SCOPED_TRACE(room);
        Room limited(room);
        RelationshipSearch search(f.doc.gedcomModel(), f.person(CollapsedTree::id(pair.first)),
                                  f.person(CollapsedTree::id(pair.second)));
        search.start();
        search.wait();
        const auto rows = search.results();
        for (const auto& row : rows) EXPECT_TRUE(allNames.contains(row.name)) << row.name;
        if (!search.cutShort()) {
            EXPECT_EQ(rowNames(rows), rowNames(all));
            break;
        }
        some = some || !rows.empty();
    }
    EXPECT_TRUE(some) << "a search cut short keeps the rows it found";
}

// A line of fathers and sons, `generations` deep: @I1@ the oldest.
std::string lineOfFathers(int generations) {
    std::string text;
    for (int p = 0; p < generations; ++p)
        text += tree_text::person(p, true, p, p - 1, p + 1 < generations ? std::vector<int>{p} : std::vector<int>{});
    for (int f = 0; f + 1 < generations; ++f) text += tree_text::family(f, f, -1, {f + 1});
    return text;
}

// A search that ends before it has looked at everything says so, whatever
// ended it; a whole one does not.
TEST(RelationshipSides, ASearchEndedEarlySaysSo) {
    struct Target : RelationshipTarget {
        int asks = 0, stopAt;
        std::size_t found = 0;
        explicit Target(int stopAt) : stopAt(stopAt) {}
        bool foundRelationship(const Relative&, const std::vector<int>&, const std::vector<int>&,
                               const std::vector<int>&) override {
            ++found;
            return true;
        }
        bool stopLooking() override { return ++asks == stopAt; }
        int32_t hits() override { return static_cast<int32_t>(found); }
    };
    struct Case {
        const char* name;
        int32_t generations;
        int stopAt;  // 0: never
        bool cutShort;
        std::size_t found;
    };
    const Case cases[] = {
        {"whole", 10, 0, false, 1},
        {"forebears beyond the generations looked at", 3, 0, true, 0},
        // The oldest at the limit: his family is looked at, nothing lies beyond.
        {"forebears up to the limit", 6, 0, false, 1},
        {"told to stop", 10, 1, true, 0},
    };
    TreeFixture f(lineOfFathers(7));
    auto graph = std::make_shared<RelativesGraph>(f.doc.gedcomModel());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelativesWalk walk(graph, graph->personIndex(f.person("@I7@").get()), c.generations);
        Target target(c.stopAt);
        walk.findRelationships(graph->personIndex(f.person("@I1@").get()), target);
        EXPECT_EQ(walk.cutShort(), c.cutShort);
        EXPECT_EQ(target.found, c.found);
    }
}

}  // namespace
}  // namespace kl::test
