// The document's menu commands over the generated 100,000-person tree:
// validating every document menu tag for a selection, and making a new
// individual that is installed and listed in the sorted list of people.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BenchCorpus.h"
#include "document/DocumentCommands.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the windows: it reports the selection it is given and shows nothing. Questions and
// sheets drop their callbacks uncalled, so a command that depends on an answer gets none; only the
// date sender calls back, at once and with success.
class QuietHost : public kl::DocumentCommandsHost {
public:
    std::vector<std::shared_ptr<kl::GEDCOMRecord>> selection;
    // The first selected record counts as the key window's; an empty selection gives null.
    std::shared_ptr<kl::GEDCOMRecord> keyWindowRecord() override {
        return selection.empty() ? nullptr : selection.front();
    }
    std::vector<std::shared_ptr<kl::GEDCOMRecord>> keyWindowRecords() override { return selection; }
    void selectRecord(const std::shared_ptr<kl::GEDCOMRecord>&) override {}
    void openRecordLater(const std::shared_ptr<kl::GEDCOMRecord>&, bool) override {}
    void beep() override {}
    void informationalAlert(const std::string&, const std::string&) override {}
    void criticalAlert(const std::string&, const std::string&) override {}
    void askQuestion(const std::string&, const std::string&, const std::vector<std::string>&, bool, Answer) override {}
    void showNewFamilySheet(std::function<void(int, const kl::Array&)>) override {}
    void showSearchTermsSheet(const Terms&, std::function<void(int, const Terms&)>) override {}
    void setClipboardText(const std::string&) override {}
    void speak(const std::string&, double, const std::string&) override {}
    std::optional<std::string> selectedBrowserText() override { return std::nullopt; }
    void sendDateToTempolin(const std::string&, std::function<void(bool)> done) override { done(true); }
    void openAddress(const std::string&) override {}
    void launchSearch(const std::string&, int) override {}
};

// Waits for the worker in steps of 200 microseconds, so opening the tree ends soon after the
// worker does.
class BenchUI : public kl::DocumentUI {
public:
    bool pauseIn(kl::KLProgress& task, double) override { return task.stillRunning(); }
    void runProgress(kl::KLProgress& task, const std::string&, const std::string&, double) override {
        while (task.stillRunning()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

// The member order matters. The document keeps a pointer to ui, and commands is built on the host
// and on the document's model and undo manager. Members are destroyed in reverse, so each goes
// before what it was built on.
struct Opened {
    BenchUI ui;
    QuietHost host;
    std::unique_ptr<kl::GEDCOMDocument> document;
    std::unique_ptr<kl::DocumentCommands> commands;
    Opened() {
        const fs::path path = fs::temp_directory_path() / ("kl-bench-commands-" + std::to_string(::getpid()) + ".ged");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is read. The process number in its name keeps simultaneous runs apart.
        std::ofstream(path, std::ios::binary) << bench::treeText();
        document = std::make_unique<kl::GEDCOMDocument>();
        document->setUI(&ui);
        std::string error;
        // A failed read leaves document null, which is what the benchmarks test before they touch
        // commands, null as well in that case.
        if (!document->readFromURL(path, kl::GEDCOMDocument::kGEDCOMType, &error)) document.reset();
        fs::remove(path);
        if (!document) return;
        commands = std::make_unique<kl::DocumentCommands>(document->gedcomModel(), document->undo(), host);
        auto people = document->gedcomModel().recordsIndex().listForType("INDI");
        // A man, a woman and a family: every family item has work to do.
        for (const auto& record : people->order()) {
            if (host.selection.size() == 2) break;
            host.selection.push_back(record);
        }
        // Sorted here, outside the timing, so that the new individuals arrive in a list that
        // already has its order.
        people->sortColumn(0);
    }
};

// Opened on the first call and shared by both benchmarks, so the tree is read once and whatever
// one of them changes stays for the next.
Opened& opened() {
    static Opened o;
    return o;
}

void BM_ValidateAllDocumentTags(benchmark::State& state) {
    Opened& o = opened();
    if (!o.document) return state.SkipWithError("generated tree not found");
    // These 8 tags with the 11 and 21 of the two ranges below make 40 validated per iteration.
    std::vector<int> tags = {1011, 2010, 3013, 3014, 4001, 4002, 10001, 10002};
    for (int tag = 3400; tag <= 3410; ++tag) tags.push_back(tag);
    for (int tag = 4101; tag <= 4121; ++tag) tags.push_back(tag);
    for (auto _ : state) {
        // The facts are gathered once per iteration and serve all the tags, so the time covers one
        // gathering and 40 checks.
        const kl::DocumentMenuFacts facts = o.commands->facts();
        int enabled = 0;
        for (int tag : tags) enabled += kl::DocumentCommands::validateMenuTag(tag, facts).enabled;
        benchmark::DoNotOptimize(enabled);
    }
    state.counters["tags"] = static_cast<double>(tags.size());
}
BENCHMARK(BM_ValidateAllDocumentTags)->Unit(benchmark::kMicrosecond);

void BM_NewIndividualInstalledAndListed(benchmark::State& state) {
    Opened& o = opened();
    if (!o.document) return state.SkipWithError("generated tree not found");
    // Undo would keep every made record alive; the command is timed alone.
    o.document->undo().disableUndoRegistration();
    for (auto _ : state) benchmark::DoNotOptimize(o.commands->makeNewRecord(kl::kNewMaleTag));
    // Balances the call above, since the document outlives this benchmark.
    o.document->undo().enableUndoRegistration();
    // Counts everyone made so far, including in earlier runs of this function, so it exceeds the
    // size of the generated tree.
    state.counters["people"] = static_cast<double>(o.document->gedcomModel().numberOfType("INDI"));
}
BENCHMARK(BM_NewIndividualInstalledAndListed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
