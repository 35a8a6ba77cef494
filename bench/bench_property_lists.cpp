// Reading a property list of one long array, binary beside XML: a binary
// list another program wrote may hold an array of a million references to
// one string (3 MB at most), which must read in time proportional to its
// length and no slower than the XML list of the same items. So must a list
// whose top dictionary holds a million keys (21 MB, within the file limit).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "foundation/PropertyList.h"

namespace {

constexpr const char* kItem = "Kinlore";

void appendBigEndian(std::string& out, std::uint64_t value, unsigned width) {
    for (unsigned k = width; k-- > 0;) out += char((value >> (8 * k)) & 0xFF);
}

// bplist00 as other writers leave such a list: object 0 the array, its
// count as a 4-byte integer, every reference one byte naming object 1, the
// string.
std::string binaryList(std::uint32_t count) {
    std::string out = "bplist00";
    const std::uint64_t arrayAt = out.size();
    out += '\xAF';
    out += '\x12';
    appendBigEndian(out, count, 4);
    out.append(count, '\x01');
    const std::uint64_t stringAt = out.size();
    const std::string item = kItem;
    out += char(0x50 | item.size());
    out += item;
    const std::uint64_t table = out.size();
    appendBigEndian(out, arrayAt, 4);
    appendBigEndian(out, stringAt, 4);
    out.append(6, '\0');
    out += '\x04';  // offset size
    out += '\x01';  // reference size
    appendBigEndian(out, 2, 8);  // objects
    appendBigEndian(out, 0, 8);  // root
    appendBigEndian(out, table, 8);
    return out;
}

std::string xmlList(std::uint32_t count) {
    return *kl::PropertyList::writeXML(kl::Value(kl::Array(count, kl::Value(kItem))));
}

std::string keyNumber(std::uint32_t i) { return "key " + std::to_string(i); }

// bplist00 of one dictionary: object 0 it, objects 1 to count its keys,
// the last object the one string every key names; offsets and references
// of four bytes.
std::string binaryDictionary(std::uint32_t count) {
    std::string out = "bplist00";
    std::string table;
    appendBigEndian(table, out.size(), 4);
    out += '\xDF';
    out += '\x12';
    appendBigEndian(out, count, 4);
    for (std::uint32_t i = 0; i < count; ++i) appendBigEndian(out, 1 + i, 4);
    for (std::uint32_t i = 0; i < count; ++i) appendBigEndian(out, 1 + std::uint64_t(count), 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        appendBigEndian(table, out.size(), 4);
        const std::string key = keyNumber(i);
        out += char(0x50 | key.size());
        out += key;
    }
    appendBigEndian(table, out.size(), 4);
    out += char(0x50 | std::string(kItem).size());
    out += kItem;
    const std::uint64_t tableAt = out.size();
    out += table;
    out.append(6, '\0');
    out += '\x04';  // offset size
    out += '\x04';  // reference size
    appendBigEndian(out, std::uint64_t(count) + 2, 8);  // objects
    appendBigEndian(out, 0, 8);                          // root
    appendBigEndian(out, tableAt, 8);
    return out;
}

std::string xmlDictionary(std::uint32_t count) {
    kl::Dictionary keys;
    for (std::uint32_t i = 0; i < count; ++i) keys.set(keyNumber(i), kl::Value(kItem));
    return *kl::PropertyList::writeXML(kl::Value(std::move(keys)));
}

std::size_t sizeOf(const kl::Value& value) {
    if (const kl::Array* array = value.array()) return array->size();
    if (const kl::Dictionary* dictionary = value.dictionary()) return dictionary->size();
    return 0;
}

void readBench(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        auto value = kl::PropertyList::read(bytes);
        if (!value || sizeOf(*value) != std::size_t(state.range(0))) state.SkipWithError("not read");
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadBinaryList(benchmark::State& state) { readBench(state, binaryList(std::uint32_t(state.range(0)))); }

void BM_ReadXMLList(benchmark::State& state) { readBench(state, xmlList(std::uint32_t(state.range(0)))); }

void BM_ReadBinaryDictionary(benchmark::State& state) {
    readBench(state, binaryDictionary(std::uint32_t(state.range(0))));
}

void BM_ReadXMLDictionary(benchmark::State& state) { readBench(state, xmlDictionary(std::uint32_t(state.range(0)))); }

// Ten times the length must take at most about twelve times as long.
void lengths(benchmark::internal::Benchmark* bench) {
    bench->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity();
}

}  // namespace

BENCHMARK(BM_ReadBinaryList)->Apply(lengths);
BENCHMARK(BM_ReadXMLList)->Apply(lengths);
BENCHMARK(BM_ReadBinaryDictionary)->Apply(lengths);
BENCHMARK(BM_ReadXMLDictionary)->Apply(lengths);
BENCHMARK_MAIN();
