// The relationship finder on the generated tree of 100,000 people: taking
// the snapshot of the family links when the finder opens, and a whole
// search from a person to one who is not related by blood (the walk that
// must visit everything within reach). Then whole searches as the finder
// runs them: pairs of villages that marry into themselves for forty and
// eighty generations (the slowest pair is reported too), trees that marry
// into themselves as they grow from 25 to 400 generations, a half-aunt
// behind a ladder of 8 to 2,048 brother-sister couples, and 300 pairs of
// the royal92 file. Searches run on a thread of their own: the CPU column
// counts the whole process, which is steadier than the time on a busy
// machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "../tests/support/CollapsedTree.h"
#include "../tests/support/HalfAuntLadder.h"
#include "../tests/support/Village.h"
#include "RelativesBench.h"
#include "charts/RelationshipSearch.h"
#include "charts/RelativesWalk.h"
#include "model/TextEncoding.h"

namespace {

// Counts paths and never stops early.
struct Counter : kl::RelationshipTarget {
    bool foundRelationship(const kl::Relative&, const std::vector<int>&, const std::vector<int>&,
                           const std::vector<int>&) override {
        ++found;
        return true;
    }
    bool stopLooking() override { return false; }
    int32_t hits() override { return found; }
    int32_t found = 0;
};

void BM_RelationshipSnapshot(benchmark::State& state) {
    auto& model = bench::generatedDocument().gedcomModel();
    if (!bench::mostDescendantsOrSkip(state)) return;
    for (auto _ : state) {
        kl::RelativesGraph graph(model);
        benchmark::DoNotOptimize(graph.people().size());
    }
}
BENCHMARK(BM_RelationshipSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RelationshipSearch(benchmark::State& state) {
    auto& model = bench::generatedDocument().gedcomModel();
    const auto top = bench::mostDescendantsOrSkip(state);
    if (!top) return;
    auto graph = std::make_shared<const kl::RelativesGraph>(model);
    // From a child of the most prolific person to someone with no family
    // links at all, so nothing ends the walk early.
    int subject = -1, stranger = -1;
    for (int i = 0; i < static_cast<int>(graph->people().size()); ++i) {
        const auto& p = graph->person(i);
        if (subject < 0 && !p.parents.empty() && p.parents.front() >= 0 &&
            graph->family(p.parents.front()).husband == graph->personIndex(top.get()))
            subject = i;
        if (stranger < 0 && p.parents.empty() && p.families.empty()) stranger = i;
    }
    if (subject < 0) subject = graph->personIndex(top.get());
    if (stranger < 0) stranger = subject == 0 ? 1 : 0;
    for (auto _ : state) {
        kl::RelativesWalk walk(graph, subject, kl::RelativesWalk::kFinderGenerations);
        Counter counter;
        walk.findRelationships(stranger, counter);
        benchmark::DoNotOptimize(counter.found);
    }
}
BENCHMARK(BM_RelationshipSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

std::unique_ptr<kl::GEDCOMDocument> documentOf(const std::string& text) {
    auto doc = std::make_unique<kl::GEDCOMDocument>();
    doc->undo().disableUndoRegistration();
    doc->gedcomModel().setInputGed(text);
    doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    doc->undo().enableUndoRegistration();
    return doc;
}

std::shared_ptr<kl::INDIRecord> individual(kl::GEDCOMDocument& doc, const std::string& id) {
    return std::dynamic_pointer_cast<kl::INDIRecord>(doc.gedcomModel().recordWithID(id));
}

// Runs each search to its end; the counters say the pairs' mean and
// slowest time, the rows found and the searches that ran out of room.
void searchPairs(benchmark::State& state, kl::GEDCOMDocument& doc,
                 const std::vector<std::pair<std::string, std::string>>& pairs) {
    double slowest = 0, rows = 0, cutShort = 0;
    for (auto _ : state) {
        rows = 0;
        cutShort = 0;
        for (const auto& [to, from] : pairs) {
            const auto start = std::chrono::steady_clock::now();
            kl::RelationshipSearch search(doc.gedcomModel(), individual(doc, to), individual(doc, from));
            search.start();
            search.wait();
            rows += static_cast<double>(search.resultCount());
            cutShort += search.cutShort() ? 1 : 0;
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.counters["rows"] = rows;
    state.counters["cut_short"] = cutShort;
    state.counters["slowest_pair_s"] = slowest;
    state.counters["per_pair_s"] =
        benchmark::Counter(static_cast<double>(pairs.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

// Arguments: generations, and whether brothers may marry sisters.
void BM_RelationshipVillagePairs(benchmark::State& state) {
    const auto generations = static_cast<int>(state.range(0));
    const bool siblings = state.range(1) != 0;
    const uint32_t seed = 7000u + static_cast<uint32_t>(generations) + (siblings ? 1u : 0u);
    const kl::test::Village village = kl::test::makeVillage(generations, siblings, seed);
    const auto doc = documentOf("0 HEAD\n1 CHAR UTF-8\n" + village.gedcom() + "0 TRLR\n");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [to, from] : kl::test::villagePairs(village, seed))
        pairs.emplace_back(kl::test::Village::id(to), kl::test::Village::id(from));
    searchPairs(state, *doc, pairs);
}
BENCHMARK(BM_RelationshipVillagePairs)
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({80, 0})
    ->Args({80, 1})
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);

// Argument: generations, of about six people each. Trees that marry into
// themselves, with one-parent and second families: every pair is related
// along many lines of many lengths, and each forebear stands at many depths. The cost grows with the places and
// pairs of places of the two people's forebears as the tree deepens; a walk
// over paths would double with every generation.
void BM_RelationshipCollapsedTrees(benchmark::State& state) {
    const auto generations = static_cast<int>(state.range(0));
    // One seed: each tree is the one before with more generations below.
    const uint32_t seed = 9000;
    const kl::test::CollapsedTree tree = kl::test::makeCollapsedTree(generations, 4, seed);
    const auto doc = documentOf("0 HEAD\n1 CHAR UTF-8\n" + tree.gedcom() + "0 TRLR\n");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [to, from] : kl::test::collapsedPairs(tree, seed, 16))
        pairs.emplace_back(kl::test::CollapsedTree::id(to), kl::test::CollapsedTree::id(from));
    searchPairs(state, *doc, pairs);
    state.counters["people"] = static_cast<double>(tree.people.size());
}
BENCHMARK(BM_RelationshipCollapsedTrees)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(1);

// Argument: the couples of the ladder above the half-aunt, both ways: the
// shape whose paths a walk over them doubles with every rung.
void BM_RelationshipHalfAuntLadder(benchmark::State& state) {
    const auto rungs = static_cast<int>(state.range(0));
    const auto doc = documentOf("0 HEAD\n1 CHAR UTF-8\n" + kl::test::halfAuntLadder(rungs, true, 0) + "0 TRLR\n");
    const std::string other = "@I" + std::to_string(4 + 2 * rungs) + "@";
    searchPairs(state, *doc, {{"@I2@", other}, {other, "@I2@"}});
}
BENCHMARK(BM_RelationshipHalfAuntLadder)
    ->Arg(8)
    ->Arg(32)
    ->Arg(128)
    ->Arg(512)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

void BM_RelationshipRoyalPairs(benchmark::State& state) {
    std::ifstream in(KL_TESTDATA "/gedcom/gedcom-parse/compat-paf2.ged", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        state.SkipWithError("royal92 file missing");
        return;
    }
    const auto doc = documentOf(kl::decode(bytes, kl::TextEncoding::ANSEL).text);
    std::vector<std::string> people;
    for (const auto& record : doc->gedcomModel().recordsOfType("INDI")) people.push_back(record->grecordID());
    // The same 300 pairs at every run.
    std::mt19937 random(92);
    std::vector<std::pair<std::string, std::string>> pairs;
    while (pairs.size() < 300) {
        const auto& to = people[random() % people.size()];
        const auto& from = people[random() % people.size()];
        if (to != from) pairs.emplace_back(to, from);
    }
    searchPairs(state, *doc, pairs);
}
BENCHMARK(BM_RelationshipRoyalPairs)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
