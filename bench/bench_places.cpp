// Deleting a place that 10,000 events of the generated 100,000-person tree
// cite: how long until the question shows (finding the citing records),
// and the whole deletion once "Delete" is answered (every citing PLAC taken
// out, the record deleted) with its undo.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BenchCorpus.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "model/ModelAlerts.h"
#include "model/PlaceRecord.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCitations = 10000;
constexpr const char* kPlace = "Ostrel Harbour, Lower Vessmark";

// Stands in for a user interface without any window. Waiting for a task blocks the calling thread
// and looks again about every 200 microseconds, so a task's measured time can be longer by about
// one such pause.
class BenchUI : public kl::DocumentUI {
public:
    bool pauseIn(kl::KLProgress& task, double) override { return task.stillRunning(); }
    void runProgress(kl::KLProgress& task, const std::string&, const std::string&, double) override {
        while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

// Answers "Delete" and notes when the question came.
class DeleteAnswer : public kl::ModelAlerts {
public:
    int runAlert(Style, const std::string&, const std::string&, const std::vector<std::string>&) override {
        // Noted before the answer goes back, so the work that follows the answer is not counted as
        // time to the question.
        asked = Clock::now();
        return 0;
    }
    Clock::time_point asked;
};

// The tree with the place cited by the births of its first 10,000 people.
std::string citedTree() {
    std::string text = bench::treeText();
    const std::string birth = "\n1 BIRT\n";
    const std::string cited = birth + "2 PLAC " + kPlace + "\n";
    int added = 0;
    // Only bare level-1 BIRT lines match. The search goes on behind the inserted text: a match at
    // 100 grows from 8 to 46 bytes, so the next search starts at 146. Lines already below the BIRT
    // stay under it, after the new PLAC.
    for (std::size_t at = text.find(birth); at != std::string::npos && added < kCitations;
         at = text.find(birth, at + cited.size())) {
        text.replace(at, birth.size(), cited);
        ++added;
    }
    const std::size_t trailer = text.rfind("0 TRLR");
    // The record goes in ahead of the trailer, under the id by which the benchmark looks it up.
    if (trailer != std::string::npos) text.insert(trailer, std::string("0 @P1@ _PLC\n1 _PLACE ") + kPlace + "\n");
    return text;
}

// The document is given a pointer to the ui, so the ui is declared first and destroyed last. A
// null document afterwards means that reading failed.
struct Opened {
    BenchUI ui;
    std::unique_ptr<kl::GEDCOMDocument> document;
    Opened() {
        const fs::path path = fs::temp_directory_path() / ("kl-bench-places-" + std::to_string(::getpid()) + ".ged");
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before it is read below.
        std::ofstream(path, std::ios::binary) << citedTree();
        document = std::make_unique<kl::GEDCOMDocument>();
        document->setUI(&ui);
        std::string error;
        if (!document->readFromURL(path, kl::GEDCOMDocument::kGEDCOMType, &error)) document.reset();
        fs::remove(path);
    }
};

void DeleteCitedPlace(benchmark::State& state) {
    static Opened opened;
    if (!opened.document) {
        state.SkipWithError("the generated tree is not there");
        return;
    }
    auto alerts = std::make_shared<DeleteAnswer>();
    kl::ModelAlerts::install(alerts);
    kl::GEDCOMModel& model = opened.document->gedcomModel();
    kl::UndoManager& undo = opened.document->undo();
    double questionSeconds = 0;
    for (auto _ : state) {
        // Looked up anew on each pass, because the pass before deleted the record and brought it
        // back by undo. This happens before the clock for the question starts.
        auto place = std::dynamic_pointer_cast<kl::PlaceRecord>(model.recordWithID("@P1@"));
        if (!place) {
            state.SkipWithError("no place record");
            break;
        }
        const auto start = Clock::now();
        // One group around the question and the deletion makes them a single step, so the one undo
        // below restores the tree for the next pass.
        undo.beginUndoGrouping();
        const auto answer = place->canBeDeleted(1);
        // An answer that tests false is what lets the deletion go on.
        if (!answer) model.deleteRecord(place);
        undo.setActionName("Delete Record");
        undo.endUndoGrouping();
        undo.undo();
        questionSeconds += std::chrono::duration<double>(alerts->asked - start).count();
        benchmark::DoNotOptimize(answer);
    }
    kl::ModelAlerts::install(nullptr);
    // The sum over all passes is divided by their number: 0.2 seconds over 5 passes shows as 40.
    state.counters["question_ms"] =
        benchmark::Counter(questionSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["citations"] = kCitations;
}
BENCHMARK(DeleteCitedPlace)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
