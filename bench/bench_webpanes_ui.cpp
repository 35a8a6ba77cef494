// Record windows whose large pane shows an HTML note as a page in the web
// engine: the first such window after the program starts (which starts
// the engine and makes the shared profile), every later one, and the
// memory that ten open windows with pages take, in this process and in the
// engine's helper processes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BrowserBench.h"
#include "QtBench.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/WebPaneView.h"

namespace {

std::string notesFile() {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Tamsin /Orrell/\n";
    for (int i = 1; i <= 60; ++i)
        text += "0 @N" + std::to_string(i) + "@ NOTE <div><h1>Mill " + std::to_string(i) +
                "</h1><p>The mill at Lower Vale, kept by <a href='//@I1@'>Tamsin</a>.</p>"
                "<table><tr><td>1841</td><td>Miller</td></tr><tr><td>1851</td><td>Miller</td></tr></table></div>\n";
    return text + "0 TRLR\n";
}

struct NotesWindows : bench::BrowserWindow {
    NotesWindows() : BrowserWindow(notesFile()) { defaults->setObject(kl::Value(false), "Reuse Windows"); }
    int next = 1;
    // Opens the next note's window and waits until its page has loaded.
    kl::BrowserController* openNote() {
        auto record = doc.gedcomModel().recordWithID("@N" + std::to_string(next++) + "@");
        auto* handle = static_cast<kl::BrowserController::Handle*>(windows->openRecordBrowser(record));
        kl::BrowserController* shown = handle->controller();
        while (true) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            kl::WebPaneView* page = shown->textPaneScroller()->webPane();
            if (page && page->loadsFinished() > 0) return shown;
        }
    }
};

NotesWindows& windows() { return bench::keptOpen<NotesWindows>(); }

long rssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The process's proportional share of the memory it shares with others, so
// that the helpers' libraries are not counted once per process.
long pssKiB(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind("Pss:", 0) == 0) return std::stol(line.substr(4));
    return rssKiB(pid);
}

// The memory of every process below this one (the engine's zygote,
// renderers and utilities), each counted by its proportional share.
long helpersKiB() {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            char state;
            pid_t parent;
            rest >> state >> parent;
            parents[pid] = parent;
        }
        closedir(proc);
    }
    long total = 0;
    for (const auto& [pid, parent] : parents) {
        for (pid_t up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == getpid()) {
                total += pssKiB(pid);
                break;
            }
        }
    }
    return total;
}

// Runs first: the engine is not started before it.
void BM_FirstWebPaneAfterStart(benchmark::State& state) {
    NotesWindows& w = windows();
    for (auto _ : state) benchmark::DoNotOptimize(w.openNote());
}
BENCHMARK(BM_FirstWebPaneAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LaterWebPaneWindow(benchmark::State& state) {
    NotesWindows& w = windows();
    for (auto _ : state) {
        kl::BrowserController* shown = w.openNote();
        state.PauseTiming();
        shown->close();
        bench::BrowserWindow::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaterWebPaneWindow)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_TenWebPaneWindowsMemory(benchmark::State& state) {
    NotesWindows& w = windows();
    for (auto _ : state) {
        const long before = rssKiB(getpid());
        const long helpersBefore = helpersKiB();
        std::vector<kl::BrowserController*> open;
        for (int i = 0; i < 10; ++i) open.push_back(w.openNote());
        bench::BrowserWindow::settle();
        state.counters["process_MiB"] = double(rssKiB(getpid()) - before) / 1024;
        state.counters["helpers_MiB"] = double(helpersKiB() - helpersBefore) / 1024;
        state.counters["helpers_total_MiB"] = double(helpersKiB()) / 1024;
        state.PauseTiming();
        for (kl::BrowserController* b : open) b->close();
        bench::BrowserWindow::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TenWebPaneWindowsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
