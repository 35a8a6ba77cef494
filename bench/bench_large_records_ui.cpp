// Opening the record window of a record far larger than most, laid out by
// the shipped Default Format with its widgets: a person of 5,000 events,
// each with a date, a place and a citation; a family of 1,000 children; a
// source cited 20,000 times (by 2,000 people); a notes record of 60 MB.
// Each opening is timed from the window's request to its first paint
// (about 6.5 s, 0.25 s, 20 ms and 3 s on the machine it was written on:
// the person's 65,000 cells keep 370 MB; the note's 590,000 lines are
// placeholders without widgets).
// Counters: the pane's cells and the memory the open window keeps
// (window_MB: resident after the opening, less before it, once the
// allocator has given back what it could) and the most it took on the way
// (peak_MB, the peak resident size above that before).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "BrowserBench.h"
#include "../tests/support/LargeRecords.h"
#include "QtBench.h"
#include "browser/ui/BrowserController.h"
#include "foundation/Reclaimer.h"
#include "index/DocumentWindows.h"

namespace {

std::string sourceCitedOften(int citations, int people) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @S1@ SOUR\n1 TITL Census of Vessland\n1 AUTH Parish clerk\n";
    for (int p = 0; p < people; ++p) {
        text += "0 @I" + std::to_string(p + 1) + "@ INDI\n1 NAME Person" + std::to_string(p) + " /Ashby/\n";
        for (int c = 0; c < citations / people; ++c)
            text += "1 RESI\n2 DATE " + std::to_string(1800 + c) + "\n2 SOUR @S1@\n3 PAGE p. " + std::to_string(c) + "\n";
    }
    return text;
}

// Lines of about 100 characters, as a text typed in paragraphs is kept.
std::string notesOfMegabytes(int megabytes) {
    const std::string line = "The mill wheel turned through the winter of the great frost, and the village waited "
                             "for the spring.";
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @N1@ NOTE " + line + "\n";
    const std::size_t size = std::size_t(megabytes) << 20;
    while (text.size() < size) text += "1 CONT " + line + "\n";
    return text + "0 @I1@ INDI\n1 NAME Wren /Ashby/\n1 NOTE @N1@\n";
}

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double peakBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

// The peak from now on (VmHWM counts from here).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The window of the record, closed and opened again each round, in a
// program that has shown a small record's window first.
void openRecord(benchmark::State& state, const std::string& gedcom, const std::string& recordID) {
    bench::BrowserWindow w(gedcom + "0 @I999999@ INDI\n1 NAME Small /Window/\n0 TRLR\n", "@I999999@");
    const auto record = w.doc.gedcomModel().recordWithID(recordID);
    if (!record) {
        state.SkipWithError("no such record");
        return;
    }
    double kept = 0, peak = 0, before = 0;
    std::size_t cells = 0;
    bool built = true;
    for (auto _ : state) {
        state.PauseTiming();
        w.windows->closeAllBrowsers();
        bench::BrowserWindow::settle();
        kl::Reclaimer::returnFreePages();
        before = residentBytes();
        resetPeak();
        state.ResumeTiming();
        auto* handle = static_cast<kl::BrowserController::Handle*>(w.windows->openRecordBrowser(record));
        kl::BrowserController* browser = handle ? handle->controller() : nullptr;
        while (browser && (browser->builds() == 0 || browser->needsReload())) QCoreApplication::processEvents();
        if (browser) browser->repaint();
        state.PauseTiming();
        built = browser && browser->builds() > 0 && !browser->backgroundView().customCells().empty();
        cells = browser ? browser->backgroundView().customCells().size() : 0;
        peak = peakBytes() - before;
        kl::Reclaimer::returnFreePages();
        kept = residentBytes() - before;
        state.ResumeTiming();
    }
    if (!built) state.SkipWithError("the record's pane was not built");
    state.counters["cells"] = double(cells);
    state.counters["window_MB"] = kept / (1 << 20);
    state.counters["peak_MB"] = peak / (1 << 20);
}

void BM_OpenPersonOf5000CitedEvents(benchmark::State& state) {
    openRecord(state, kl::test::personOfCitedEvents(5000), "@I1@");
}
BENCHMARK(BM_OpenPersonOf5000CitedEvents)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenFamilyOf1000Children(benchmark::State& state) { openRecord(state, kl::test::familyOfChildren(1000), "@F1@"); }
BENCHMARK(BM_OpenFamilyOf1000Children)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenSourceCited20000Times(benchmark::State& state) {
    openRecord(state, sourceCitedOften(20000, 2000), "@S1@");
}
BENCHMARK(BM_OpenSourceCited20000Times)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenNotesOf60MB(benchmark::State& state) { openRecord(state, notesOfMegabytes(60), "@N1@"); }
BENCHMARK(BM_OpenNotesOf60MB)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
