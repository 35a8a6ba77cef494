// A dictionary that keeps its size while one key is removed and another
// set, over and over (a script's renames, a list of recent items): each
// pair must cost about the same at a power of two of keys, where the
// index is just half full, as at any other count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "foundation/Value.h"

namespace {

std::string keyNumber(std::int64_t i) { return "key " + std::to_string(i); }

void BM_RemoveOneSetAnother(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    kl::Dictionary keys;
    for (std::int64_t i = 0; i < count; ++i) keys.set(keyNumber(i), kl::Value(i));
    // The oldest key goes and a new one comes, so the keys held stay as
    // many and every turn meets a removed place of the turns before.
    std::int64_t oldest = 0;
    for (auto _ : state) {
        keys.remove(keyNumber(oldest));
        keys.set(keyNumber(oldest + count), kl::Value(oldest));
        ++oldest;
    }
    if (std::int64_t(keys.size()) != count) state.SkipWithError("the count changed");
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RemoveOneSetAnother)->Arg(65'000)->Arg(1 << 16)->Arg(100'000)->Arg(1 << 17)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
