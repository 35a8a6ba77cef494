// Reading a property list of one long array, binary beside XML: a binary
// list another program wrote may hold an array of a million references to
// one string (3 MB at most), which must read in time proportional to its
// length and no slower than the XML list of the same items. So must a list
// whose top dictionary holds a million keys (21 MB, within the file limit),
// plain or built so that every key has one hash under the standard
// library's unkeyed function. Emptying a dictionary key by key, in its
// order or scattered; writing a list of many keys, or of one string of
// carriage returns; and Kinlore Editor's reading of an extension whose
// manifest holds many keys, with the check that it could write it again:
// each ten times the input in about ten times the time.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/FormatDocument.h"
#include "foundation/PropertyList.h"
#include "foundation/ResourceFolder.h"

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

// The odd number whose product with `a` is 1, modulo 2^64: each step of
// Newton's doubles the bits that are right.
constexpr std::uint64_t inverseOf(std::uint64_t a) {
    std::uint64_t x = a;
    for (int k = 0; k < 6; ++k) x *= 2 - a * x;
    return x;
}

// Keys of 16 bytes that all have one hash under libstdc++'s std::hash, a
// MurmurHash of fixed seed: each key's first eight bytes count, its last
// eight undo the steps so far to reach the same state. None holds a zero
// byte, which would end a binary list's key.
class CollidingKeys {
public:
    std::string operator()(std::uint32_t i) {
        for (;; ++skip_) {
            char first[9];
            std::snprintf(first, sizeof first, "k%07u", i + skip_);
            std::uint64_t block;
            std::memcpy(&block, first, 8);
            const std::uint64_t state = (kStart ^ mixed(block)) * kMul;
            const std::uint64_t second = unmixed((kTarget * kInverse) ^ state);
            char bytes[8];
            std::memcpy(bytes, &second, 8);
            if (std::memchr(bytes, 0, 8)) continue;
            return std::string(first, 8) + std::string(bytes, 8);
        }
    }

private:
    static constexpr std::uint64_t kMul = (std::uint64_t(0xc6a4a793) << 32) + 0x5bd1e995;
    static constexpr std::uint64_t kInverse = inverseOf(kMul);
    static constexpr std::uint64_t kStart = 0xc70f6907ULL ^ (16 * kMul);
    static constexpr std::uint64_t kTarget = 0x5eed;
    // v ^ (v >> 47) undoes itself.
    static std::uint64_t shiftMix(std::uint64_t v) { return v ^ (v >> 47); }
    static std::uint64_t mixed(std::uint64_t block) { return shiftMix(block * kMul) * kMul; }
    static std::uint64_t unmixed(std::uint64_t data) { return shiftMix(data * kInverse) * kInverse; }
    std::uint32_t skip_ = 0;
};

using KeyOf = std::function<std::string(std::uint32_t)>;

// bplist00 of one dictionary: object 0 it, objects 1 to count its keys,
// the last object the one value every key names, the string or, with
// `flags`, true; offsets and references of four bytes.
std::string binaryDictionary(std::uint32_t count, const KeyOf& keyOf = keyNumber, bool flags = false) {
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
        const std::string key = keyOf(i);
        if (key.size() < 15) {
            out += char(0x50 | key.size());
        } else {
            out += "\x5F\x10";
            out += char(key.size());
        }
        out += key;
    }
    appendBigEndian(table, out.size(), 4);
    if (flags) {
        out += '\x09';
    } else {
        out += char(0x50 | std::string(kItem).size());
        out += kItem;
    }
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

kl::Dictionary dictionaryOf(std::uint32_t count, const KeyOf& keyOf = keyNumber, bool flags = false) {
    kl::Dictionary keys;
    keys.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) keys.set(keyOf(i), flags ? kl::Value(true) : kl::Value(kItem));
    return keys;
}

// Empty when the list would be larger than a list may be.
std::string xmlDictionary(std::uint32_t count, const KeyOf& keyOf = keyNumber, bool flags = false) {
    return kl::PropertyList::writeXML(kl::Value(dictionaryOf(count, keyOf, flags))).value_or(std::string());
}

std::vector<std::string> collidingKeys(std::uint32_t count) {
    CollidingKeys make;
    std::vector<std::string> keys;
    for (std::uint32_t i = 0; i < count; ++i) keys.push_back(make(i));
    return keys;
}

// Whether the keys all have one hash under the unkeyed function.
bool shareAHash(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        if (std::hash<std::string_view>{}(key) != std::hash<std::string_view>{}(keys.front())) return false;
    return true;
}

std::size_t sizeOf(const kl::Value& value) {
    if (const kl::Array* array = value.array()) return array->size();
    if (const kl::Dictionary* dictionary = value.dictionary()) return dictionary->size();
    return 0;
}

void readBench(benchmark::State& state, const std::string& bytes) {
    if (bytes.empty()) state.SkipWithError("larger than a list may be");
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

// Most of their bytes are no UTF-8 and are written escaped, four bytes
// each: with a string for each, a million of them would take more than a
// list may, so each names true.
void BM_ReadBinaryDictionaryOfCollidingKeys(benchmark::State& state) {
    const std::vector<std::string> keys = collidingKeys(std::uint32_t(state.range(0)));
    if (!shareAHash(keys)) state.SkipWithError("the keys do not share a hash");
    readBench(state, binaryDictionary(std::uint32_t(keys.size()), [&](std::uint32_t i) { return keys[i]; }, true));
}

void BM_ReadXMLDictionaryOfCollidingKeys(benchmark::State& state) {
    const std::vector<std::string> keys = collidingKeys(std::uint32_t(state.range(0)));
    if (!shareAHash(keys)) state.SkipWithError("the keys do not share a hash");
    readBench(state, xmlDictionary(std::uint32_t(keys.size()), [&](std::uint32_t i) { return keys[i]; }, true));
}

// Every key removed one by one, the `nth` removed n-th.
void emptyBench(benchmark::State& state, const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& nth) {
    const auto count = std::uint32_t(state.range(0));
    std::vector<std::string> order;
    for (std::uint32_t n = 0; n < count; ++n) order.push_back(keyNumber(nth(n, count)));
    for (auto _ : state) {
        state.PauseTiming();
        kl::Dictionary keys = dictionaryOf(count);
        state.ResumeTiming();
        for (const std::string& key : order) keys.remove(key);
        if (!keys.empty()) state.SkipWithError("keys left");
        benchmark::DoNotOptimize(keys);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EmptyDictionaryInItsOrder(benchmark::State& state) {
    emptyBench(state, [](std::uint32_t n, std::uint32_t) { return n; });
}

void BM_EmptyDictionaryScattered(benchmark::State& state) {
    // 7919 is a prime no count here is a multiple of.
    emptyBench(state, [](std::uint32_t n, std::uint32_t count) { return std::uint32_t(std::uint64_t(n) * 7919 % count); });
}

void writeBench(benchmark::State& state, const kl::Value& value) {
    for (auto _ : state) {
        auto xml = kl::PropertyList::writeXML(value);
        if (!xml) state.SkipWithError("not written");
        benchmark::DoNotOptimize(xml);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteDictionary(benchmark::State& state) {
    writeBench(state, kl::Value(dictionaryOf(std::uint32_t(state.range(0)))));
}

void BM_WriteDictionaryOfCollidingKeys(benchmark::State& state) {
    const std::vector<std::string> keys = collidingKeys(std::uint32_t(state.range(0)));
    writeBench(state,
               kl::Value(dictionaryOf(std::uint32_t(keys.size()), [&](std::uint32_t i) { return keys[i]; }, true)));
}

void BM_WriteCarriageReturns(benchmark::State& state) {
    writeBench(state, kl::Value(kl::Dictionary{{"text", kl::Value(std::string(std::size_t(state.range(0)), '\r'))}}));
}

// The repository, found from this file: the editor reads its empty
// packages from the resources.
std::filesystem::path sourceRoot() {
    std::filesystem::path file = __FILE__;
    if (file.is_relative()) file = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / file;
    return std::filesystem::weakly_canonical(file).parent_path().parent_path();
}

// An extension whose manifest holds `count` keys, read as Kinlore Editor
// opens it: every list read and checked that it could be written again.
void BM_EditorReadsManifest(benchmark::State& state) {
    kl::ResourceFolder::setFolder(sourceRoot() / "resources");
    char folder[] = "/tmp/kl-bench-manifest-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path package = std::filesystem::path(folder) / "Keys.kplug";
    std::filesystem::create_directories(package);
    std::ofstream(package / "manifest.plist", std::ios::binary) << xmlDictionary(std::uint32_t(state.range(0)));
    std::ofstream(package / "run.py") << "print('x')\n";
    for (auto _ : state) {
        kl::FormatDocument document;
        std::string error;
        if (!document.readFromURL(package, kl::FormatDocument::pluginType, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(document);
    }
    std::filesystem::remove_all(folder);
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Ten times the length must take at most about twelve times as long.
void lengths(benchmark::internal::Benchmark* bench) {
    bench->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity();
}

}  // namespace

BENCHMARK(BM_ReadBinaryList)->Apply(lengths);
BENCHMARK(BM_ReadXMLList)->Apply(lengths);
BENCHMARK(BM_ReadBinaryDictionary)->Apply(lengths);
BENCHMARK(BM_ReadXMLDictionary)->Apply(lengths);
BENCHMARK(BM_ReadBinaryDictionaryOfCollidingKeys)->Apply(lengths);
BENCHMARK(BM_ReadXMLDictionaryOfCollidingKeys)->Apply(lengths);
BENCHMARK(BM_EmptyDictionaryInItsOrder)->Apply(lengths);
BENCHMARK(BM_EmptyDictionaryScattered)->Apply(lengths);
BENCHMARK(BM_WriteDictionary)->Apply(lengths);
BENCHMARK(BM_WriteDictionaryOfCollidingKeys)->Apply(lengths);
BENCHMARK(BM_WriteCarriageReturns)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_EditorReadsManifest)->Apply(lengths);
BENCHMARK_MAIN();
