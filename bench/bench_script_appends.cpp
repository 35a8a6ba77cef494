// A report built line by line in an internal script: 10,000 and 100,000
// appends of a 40-character line onto one variable, written the ways a
// script may write it ("#r = #r & ...", "#r &= ..." and, through a variable
// holding its name as a subroutine given its caller's variable does,
// "*#p &= ..."). The time is given per append: it stays flat when an
// append costs what it adds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "script/ISDictType.h"
#include "scripting/RunServer.h"

namespace {

void runAppends(benchmark::State& state, const std::string& append) {
    const long count = state.range(0);
    const std::string script = "#line = \"0123456789012345678901234567890123456789\"\n#r = \"\"\n#p = \"#r\"\n"
                               "repeat \"#i\", 1, " + std::to_string(count) + "\n" + append + "\nendrepeat\n"
                               "result.setstringforkey #r, text\n";
    for (auto _ : state) {
        auto result = kl::ISDictType::initDict();
        auto server = std::make_shared<kl::RunServer>(nullptr);
        server->interpretThread(script, kl::Array{kl::Value(".klscpt"), kl::Value("/tmp")},
                                kl::Dictionary{{"result", kl::Value(result)}});
        if (auto error = server->scriptError()) {
            state.SkipWithError(error->c_str());
            return;
        }
        if (result->klis_objectForKey("text").toString().size() != static_cast<std::size_t>(40 * count)) {
            state.SkipWithError("the text is not every line joined");
            return;
        }
    }
    state.counters["per_append"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_ScriptJoinsOntoItself(benchmark::State& state) { runAppends(state, "#r = #r & #line"); }
BENCHMARK(BM_ScriptJoinsOntoItself)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptAppends(benchmark::State& state) { runAppends(state, "#r &= #line"); }
BENCHMARK(BM_ScriptAppends)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScriptAppendsThroughName(benchmark::State& state) { runAppends(state, "*#p &= #line"); }
BENCHMARK(BM_ScriptAppendsThroughName)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
