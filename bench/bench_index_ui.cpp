// The index window on screen over the 100,000-individual generated tree: a
// click on a column header that re-sorts every individual and reloads the
// table (until the next turn of the event loop has drawn nothing yet), and
// the cells of one screenful of rows as the table asks for them while
// scrolling down, through the window's own model. The record picker over
// the same individuals: its opening, a header sort and each keystroke of
// its inline completion.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>

#include "QtBench.h"
#include "BenchCorpus.h"
#include "app/ui/QtDispatcher.h"
#include "document/GEDCOMDocument.h"
#include "document/IndexStyle.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "foundation/Reclaimer.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "index/IndexStyleLibrary.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/RecordsTableModel.h"
#include "index/ui/SelectRecordController.h"

namespace {

// As the program does at its start: the figures are the program's.
const bool allocatorSetUp = (kl::Reclaimer::setUpAllocator(), true);

struct OpenWindow {
    kl::QtDispatcher dispatcher;
    kl::Dispatcher::Scope scope{dispatcher};
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kl-bench-index-ui";
    kl::UserDefaults defaults{"Kinlore II", folder};
    std::shared_ptr<kl::IndexStyleLibrary> styles = std::make_shared<kl::IndexStyleLibrary>(defaults);
    kl::GEDCOMDocument doc;
    std::unique_ptr<kl::IndexWindow> window;

    OpenWindow() {
        doc.undo().disableUndoRegistration();
        doc.gedcomModel().setInputGed(bench::treeText());
        doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc.undo().enableUndoRegistration();
        styles->indexStyleForType("INDI", &doc)->addColumn(
            kl::Dictionary{{"Label", "Born"}, {"Expression", "BIRT.DATE"}, {"Width", 90}});
        window = std::make_unique<kl::IndexWindow>(doc, styles, defaults);
        window->resize(1000, 700);
        window->show();
        window->controller().selectRecordType("INDI");
        settle();
    }
    ~OpenWindow() {
        window.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

OpenWindow& shown() { return bench::keptOpen<OpenWindow>(); }

// What a header click's sort of every individual leaves in memory: the
// resident size before the click, once the table has been reloaded and
// painted, and after the allocator has handed back every free page it
// could. It runs before the other clicks, so that its first round is the
// first sort after the open (first_sort_kept_MB), which also fills what the
// records keep once read; sort_kept_MB is the largest of the later rounds.
// A sort keeps nothing of its own: both stay small beside the tree
// (open_MB).
double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

void BM_HeaderClickMemory(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    auto& w = shown();
    QHeaderView* header = w.window->recordsTable()->horizontalHeader();
    double before = 0, sorted = 0, trimmed = 0, first = -1, firstTrimmed = 0, kept = 0, keptTrimmed = 0;
    int section = 0;
    for (auto _ : state) {
        section = 1 - section;
        kl::Reclaimer::returnFreePages();
        before = residentBytes();
        emit header->sectionClicked(section);
        w.window->flushReloads();
        w.window->recordsTable()->viewport()->repaint();
        OpenWindow::settle();
        sorted = residentBytes();
        ::malloc_trim(0);
        trimmed = residentBytes();
        if (first < 0) {
            first = sorted - before;
            firstTrimmed = trimmed - before;
        } else {
            kept = std::max(kept, sorted - before);
            keptTrimmed = std::max(keptTrimmed, trimmed - before);
        }
    }
    state.counters["open_MB"] = before / 1e6;
    state.counters["sorted_MB"] = sorted / 1e6;
    state.counters["first_sort_kept_MB"] = first / 1e6;
    state.counters["first_sort_kept_after_trim_MB"] = firstTrimmed / 1e6;
    state.counters["sort_kept_MB"] = kept / 1e6;
    state.counters["sort_kept_after_trim_MB"] = keptTrimmed / 1e6;
}
BENCHMARK(BM_HeaderClickMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// The click as the header reports it, then the turn of the event loop that
// reloads the table and paints the first screenful. The clicks alternate
// between the name and the birth-date columns, so each one sorts every
// record anew rather than reversing the last order.
void BM_HeaderClickResort(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    auto& w = shown();
    QHeaderView* header = w.window->recordsTable()->horizontalHeader();
    int section = 0;
    for (auto _ : state) {
        section = 1 - section;
        emit header->sectionClicked(section);
        w.window->flushReloads();
        w.window->recordsTable()->viewport()->repaint();
    }
    state.counters["records"] = static_cast<double>(w.window->recordsModel()->rowCount());
}
BENCHMARK(BM_HeaderClickResort)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same alternating clicks straight to the controller: the sort alone,
// without the table's reload and paint.
void BM_ResortWithoutTable(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    auto& w = shown();
    int column = 0;
    for (auto _ : state) {
        column = 1 - column;
        benchmark::DoNotOptimize(w.window->controller().didClickTableColumn(column));
    }
    w.window->flushReloads();
}
BENCHMARK(BM_ResortWithoutTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// One page down: the model's cells for the rows that come into view, as the
// table asks for them when it paints.
void BM_ScrollOnePage(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    auto& w = shown();
    QTableView* table = w.window->recordsTable();
    QScrollBar* bar = table->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        table->viewport()->repaint();
    }
    state.counters["rowsPerPage"] = bar->pageStep();
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

// The same screenful read straight from the model: the cost the table pays
// per page without the painting.
void BM_ScreenfulOfData(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    auto& w = shown();
    kl::RecordsTableModel* model = w.window->recordsModel();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    int first = 0;
    for (auto _ : state) {
        for (int row = first; row < first + 50; ++row)
            for (int column = 0; column < columns; ++column)
                benchmark::DoNotOptimize(model->data(model->index(row, column)));
        first = (first + 50) % (rows - 50);
    }
}
BENCHMARK(BM_ScreenfulOfData)->Unit(benchmark::kMicrosecond);

// ---- the record picker

// The picker of the shown window over a snapshot of every individual, as
// Find Relationship opens it.
kl::SelectRecordController& picker() {
    auto& w = shown();
    static kl::SelectRecordController* made = nullptr;
    if (!made) made = new kl::SelectRecordController(w.window.get(), w.styles.get());
    return *made;
}

void openPicker() {
    auto& w = shown();
    picker().selectRecordFrom(kl::RecordsListForPanel::listOfType(w.doc.gedcomModel(), "INDI"),
                              kl::Dictionary{{"mustSelect", "YES"}}, w.window.get(), nullptr);
    OpenWindow::settle();
}

// From the command to the first screenful painted: the snapshot of the
// list, the table built in the type's columns and the sheet shown.
void BM_PickerOpen(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    for (auto _ : state) {
        openPicker();
        picker().table()->viewport()->repaint();
        state.PauseTiming();
        picker().reject();
        OpenWindow::settle();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(shown().doc.gedcomModel().numberOfType("INDI"));
}
BENCHMARK(BM_PickerOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click on the header alternating between the names and the birth
// dates, each re-sorting every individual, with the table's repaint.
void BM_PickerHeaderSort(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    openPicker();
    QHeaderView* header = picker().table()->horizontalHeader();
    int section = 0;
    for (auto _ : state) {
        section = 1 - section;
        emit header->sectionClicked(section);
        picker().table()->viewport()->repaint();
    }
    picker().reject();
    OpenWindow::settle();
}
BENCHMARK(BM_PickerHeaderSort)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same click on one column only (0 the names, 1 the birth dates),
// each from the order the other column left, which is sorted outside the
// timing.
void BM_PickerHeaderSortOneColumn(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    openPicker();
    QHeaderView* header = picker().table()->horizontalHeader();
    const int section = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        emit header->sectionClicked(1 - section);
        state.ResumeTiming();
        emit header->sectionClicked(section);
        picker().table()->viewport()->repaint();
    }
    picker().reject();
    OpenWindow::settle();
}
BENCHMARK(BM_PickerHeaderSortOneColumn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key typed into the find field over the list sorted by name: the
// search, the selection scrolled into view and the completion shown. The
// field is emptied after each name, outside the timing.
void BM_PickerCompletionKeystroke(benchmark::State& state) {
    if (bench::treeText().empty()) {
        state.SkipWithError("generated tree missing");
        return;
    }
    openPicker();
    emit picker().table()->horizontalHeader()->sectionClicked(0);
    kl::IndexFindField* field = picker().findField();
    field->setFocus();
    const QString typed = "Surname_4217";
    int at = 0;
    for (auto _ : state) {
        const QChar c = typed[at];
        QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &key);
        if (++at == typed.size()) {
            state.PauseTiming();
            at = 0;
            field->clear();
            state.ResumeTiming();
        }
    }
    picker().reject();
    OpenWindow::settle();
}
BENCHMARK(BM_PickerCompletionKeystroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
