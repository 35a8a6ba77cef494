// Reading the generated trees, measured fairly:
// each read runs in a child process forked from this small one, so neither a
// cached copy of the text nor a heap left warm by an earlier read counts. The
// file is unpacked to a temporary file once; each child reads it from disk,
// scans it and builds it once, and hands back its peak resident size
// (VmHWM), its resident size before reading (the baseline) and the time the
// read took. Counters: peak_MB, read_MB (peak minus baseline), and both as
// multiples of the file size.
#include <benchmark/benchmark.h>

#include "BenchCorpus.h"
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <type_traits>

#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/IndexStyle.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/Reclaimer.h"
#include "model/GEDCOMParser.h"
#include "model/GEDCOMRecord.h"
#include "model/NodePool.h"

namespace {

namespace fs = std::filesystem;

// As the program does at its start.
const bool allocatorSetUp = (kl::Reclaimer::setUpAllocator(), true);

// The unpacked file, removed when the process ends.
struct UnpackedFile {
    fs::path path;
    std::uintmax_t size = 0;
    explicit UnpackedFile(const std::string& stem)
        : path(fs::temp_directory_path() / ("kl-bench-memory-" + std::to_string(::getpid()) + "-" + stem + ".ged")) {
        gzFile in = gzopen((KL_TESTDATA "/gedcom/generated/" + stem + "_seed20240601.ged.gz").c_str(), "rb");
        if (!in) return;
        std::ofstream out(path, std::ios::binary);
        char buffer[1 << 16];
        for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;) out.write(buffer, got);
        gzclose(in);
        out.close();
        size = out ? fs::file_size(path) : 0;
        // Written back now, so that the first read does not pay for flushing
        // a freshly written file: a user opens a file that is already on disk.
        if (int fd = ::open(path.c_str(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    ~UnpackedFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove_all(fs::path(path).replace_extension(".gedpkg"), ignored);  // when one was saved
    }
};

const UnpackedFile& unpacked() {
    static const UnpackedFile file("gen100k");
    return file;
}

const UnpackedFile& unpackedMillion() {
    static const UnpackedFile file("gen1m");
    return file;
}

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); 0 when absent.
double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(prefix)) return std::stod(line.substr(prefix.size())) * 1024.0;
    return 0.0;
}

struct Measure {
    double seconds = 0;
    double baselineBytes = 0;
    double peakBytes = 0;
    double records = 0;
    double poolBytes = 0;  // of the peak, what the node pool took from the system
    double heapBytes = 0;  // and what malloc hands out at the end of the read
    bool ok = false;
};

// Reads the whole file into one string of its exact size.
std::string readWhole(const fs::path& path) {
    std::string text(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// File to text, text through the scanner into a Reader: the tree alone
// (records' structure trees, the scanned text released as the record store
// does), or with the NullReader the bare scan, the yardstick of the same run.
template <class Reader>
Measure scanInto(const fs::path& path) {
    Measure m;
    std::string text = readWhole(path);
    const auto start = std::chrono::steady_clock::now();
    Reader reader;
    kl::GEDCOMParser parser(std::move(text));
    parser.setDelegate(&reader);
    constexpr bool building = std::is_same_v<Reader, bench::TreeReader>;
    parser.setReleaseScannedText(building);
    m.ok = parser.parse();
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if constexpr (building) m.records = static_cast<double>(reader.records.size());
    m.peakBytes = statusBytes("VmHWM");
    return m;
}

// The record store's own read: decoding, parsing, records, lists and the
// place index.
Measure readDocument(const fs::path& path) {
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    bench::QuietDocument document;
    document.undo.disableUndoRegistration();
    kl::GEDCOMModel model(&document);
    model.setGedcomFromFile(path.string());
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.records = static_cast<double>(model.recordsIndex().numberOfRecords());
    m.peakBytes = statusBytes("VmHWM");
    m.ok = true;
    return m;
}

// Runs `read` in a forked child and collects what it measured. With
// KL_BENCH_NO_FORK set it runs in this process instead, so that a heap
// profiler or `perf stat` started on this program sees the read itself.
std::optional<Measure> inChild(Measure (*read)(const fs::path&), const fs::path& path) {
    if (std::getenv("KL_BENCH_NO_FORK")) {
        const double baseline = statusBytes("VmRSS");
        Measure m = read(path);
        m.baselineBytes = baseline;
        if (!m.ok) return std::nullopt;
        return m;
    }
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The child starts with its parent's pages; its high-water mark
        // starts from there too, and is reset here where the kernel allows.
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const double baseline = statusBytes("VmRSS");
        Measure m;
        try {
            m = read(path);
        } catch (...) {
            m.ok = false;
        }
        m.baselineBytes = baseline;
        m.poolBytes = static_cast<double>(kl::NodePool::reservedBytes());
        m.heapBytes = static_cast<double>(::mallinfo2().uordblks);
        const bool written = ::write(fds[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    Measure m;
    const bool got = child > 0 && ::read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    ::close(fds[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    if (!got || !m.ok) return std::nullopt;
    return m;
}

// The whole open a user waits for: File > Open through the document
// (detection, decoding, records, the adjustments, the wait for the worker)
// with the window-free UI.
Measure openAs(const fs::path& path, const std::string& type) {
    Measure m;
    const auto start = std::chrono::steady_clock::now();
    kl::GEDCOMDocument document;
    m.ok = document.readFromURL(path, type);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.records = static_cast<double>(document.gedcomModel().recordsIndex().numberOfRecords());
    m.peakBytes = statusBytes("VmHWM");
    return m;
}

Measure importDocument(const fs::path& plain) { return openAs(plain, kl::GEDCOMDocument::kGEDCOMType); }

// The package a plain file saves as, beside it; made once, in a child.
fs::path packageOf(const fs::path& plain) {
    const fs::path package = fs::path(plain).replace_extension(".gedpkg");
    if (fs::exists(package)) return package;
    const pid_t child = ::fork();
    if (child == 0) {
        kl::GEDCOMDocument document;
        const bool ok = document.readFromURL(plain, kl::GEDCOMDocument::kGEDCOMType) && document.saveToURL(package);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    return package;
}

Measure reopenPackage(const fs::path& plain) {
    return openAs(fs::path(plain).replace_extension(".gedpkg"), kl::GEDCOMDocument::kPackageType);
}

// Closing an open database: the time until the document is gone, which is
// what the window's close waits for (the freeing runs on afterwards).
Measure closeDocument(const fs::path& plain) {
    Measure m;
    auto document = std::make_unique<kl::GEDCOMDocument>();
    m.ok = document->readFromURL(plain, kl::GEDCOMDocument::kGEDCOMType);
    m.records = static_cast<double>(document->gedcomModel().recordsIndex().numberOfRecords());
    const auto start = std::chrono::steady_clock::now();
    document.reset();
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakBytes = statusBytes("VmHWM");
    kl::Reclaimer::drain();  // the freeing still ends inside the child
    return m;
}

void freshRead(benchmark::State& state, Measure (*read)(const fs::path&), const UnpackedFile& file) {
    if (file.size == 0) return state.SkipWithError("generated tree not found");
    Measure worst;
    for (auto _ : state) {
        auto m = inChild(read, file.path);
        if (!m) return state.SkipWithError("the read failed in the child");
        state.SetIterationTime(m->seconds);
        if (m->peakBytes > worst.peakBytes) worst = *m;
    }
    const double size = static_cast<double>(file.size);
    const double readBytes = worst.peakBytes - worst.baselineBytes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
    state.counters["records"] = worst.records;
    state.counters["file_MB"] = size / 1e6;
    state.counters["baseline_MB"] = worst.baselineBytes / 1e6;
    state.counters["peak_MB"] = worst.peakBytes / 1e6;
    state.counters["read_MB"] = readBytes / 1e6;
    state.counters["pool_MB"] = worst.poolBytes / 1e6;
    state.counters["heap_MB"] = worst.heapBytes / 1e6;
    state.counters["peak_x_file"] = worst.peakBytes / size;
    state.counters["read_x_file"] = readBytes / size;
}

void freshRead(benchmark::State& state, Measure (*read)(const fs::path&)) { freshRead(state, read, unpacked()); }

void BM_FreshBareScan(benchmark::State& state) { freshRead(state, scanInto<bench::NullReader>); }
BENCHMARK(BM_FreshBareScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreshReadTree(benchmark::State& state) { freshRead(state, scanInto<bench::TreeReader>); }
BENCHMARK(BM_FreshReadTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreshReadDocument(benchmark::State& state) { freshRead(state, readDocument); }
BENCHMARK(BM_FreshReadDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Targets: import of the 100,000-person tree under 0.25 s, its package
// reopened under 0.2 s, the 1,000,000-person tree under 2.5 s, each at most
// 6 times the file's size at its peak; a close under 0.1 s.
void BM_FreshImport100k(benchmark::State& state) { freshRead(state, importDocument); }
BENCHMARK(BM_FreshImport100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same import without the _KLID identifiers the read adds by default:
// they may cost at most 10% more than this.
Measure importWithoutIdentifiers(const fs::path& plain) {
    const bool before = kl::GEDCOMRecord::insertingUUIDs();
    kl::GEDCOMRecord::setInsertingUUIDs(false);
    Measure m = importDocument(plain);
    kl::GEDCOMRecord::setInsertingUUIDs(before);  // for the reads after it in an unforked run
    return m;
}
void BM_FreshImport100kNoIdentifiers(benchmark::State& state) { freshRead(state, importWithoutIdentifiers); }
BENCHMARK(BM_FreshImport100kNoIdentifiers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreshPackageReopen100k(benchmark::State& state) {
    if (unpacked().size) packageOf(unpacked().path);
    freshRead(state, reopenPackage);
}
BENCHMARK(BM_FreshPackageReopen100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreshImport1m(benchmark::State& state) { freshRead(state, importDocument, unpackedMillion()); }
BENCHMARK(BM_FreshImport1m)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FreshClose1m(benchmark::State& state) { freshRead(state, closeDocument, unpackedMillion()); }
BENCHMARK(BM_FreshClose1m)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- memory given back

// The resident size now, from /proc/self/statm (pages in use).
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

struct Footprint {
    double idle = 0, opened = 0, sorted = 0, closed = 0;
    double records = 0;
    bool ok = false;
};

// Opens a file, sorts its individuals by their first two columns as header
// clicks sort them, and answers the document.
std::unique_ptr<kl::GEDCOMDocument> openAndSort(const fs::path& plain, Footprint& f) {
    auto document = std::make_unique<kl::GEDCOMDocument>();
    f.ok = document->readFromURL(plain, kl::GEDCOMDocument::kGEDCOMType);
    f.records = static_cast<double>(document->gedcomModel().recordsIndex().numberOfRecords());
    f.opened = residentBytes();
    if (auto people = document->gedcomModel().recordsIndex().listForType("INDI")) {
        people->setIndexStyle(kl::IndexStyle::defaultStyleForType("INDI"));
        people->sortColumn(0);
        people->sortColumn(1);
    }
    f.sorted = residentBytes();
    return document;
}

// A user's round in a fresh child: the 100,000-person tree opened, its
// individuals sorted, the database closed and its freeing awaited. A small
// tree goes the same way first, so that the size before the open is that
// of a program that has run, as the user's is (its code, the allocator's
// arenas and the Unicode tables in memory), not that of a fresh fork.
Footprint openSortClose(const fs::path& plain) {
    Footprint warm;
    openAndSort(KL_TESTDATA "/gedcom/gedcom-parse/compat-paf2.ged", warm).reset();
    kl::Reclaimer::drain();
    Footprint f;
    f.idle = residentBytes();
    auto document = openAndSort(plain, f);
    document.reset();
    kl::Reclaimer::drain();
    f.closed = residentBytes();
    return f;
}

// Targets: after the sort the tree holds at most 20% more than when it was
// opened (a sort keeps nothing of its own), and once the database is closed
// the process is back within 10% of its size before the open. This child
// idles at a few MB where the program idles at well over a hundred:
// closed_over_idle_MB, what the closed database leaves behind, is the
// figure to hold against a tenth of the program's size.
void BM_MemoryGivenBack100k(benchmark::State& state) {
    if (unpacked().size == 0) return state.SkipWithError("generated tree not found");
    Footprint f;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) return state.SkipWithError("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            Footprint measured;
            try {
                measured = openSortClose(unpacked().path);
            } catch (...) {
                measured.ok = false;
            }
            const bool written = ::write(fds[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
            ::_exit(written ? 0 : 1);
        }
        ::close(fds[1]);
        const bool got = child > 0 && ::read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        ::close(fds[0]);
        int status = 0;
        if (child > 0) ::waitpid(child, &status, 0);
        if (!got || !f.ok) return state.SkipWithError("the round failed in the child");
    }
    state.counters["records"] = f.records;
    state.counters["idle_MB"] = f.idle / 1e6;
    state.counters["open_MB"] = f.opened / 1e6;
    state.counters["sorted_MB"] = f.sorted / 1e6;
    state.counters["closed_MB"] = f.closed / 1e6;
    state.counters["sort_kept_MB"] = (f.sorted - f.opened) / 1e6;
    state.counters["closed_over_idle_MB"] = (f.closed - f.idle) / 1e6;
    state.counters["closed_over_idle_pct"] = f.idle > 0 ? (f.closed - f.idle) / f.idle * 100.0 : 0.0;
}
BENCHMARK(BM_MemoryGivenBack100k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
