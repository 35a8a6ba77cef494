// Undo and Redo of a merge of another database, beside the merge itself:
// N people in families of four merged into a database of two people, as
// File > Merge or a drop merges them (one undo step, the merged records in
// a new album). Then the deletion of many linked records (every person of a
// large album, as Delete does with the album's rows selected) and its Undo.
// Each at N and 4N: a cost in proportion to the records shows as a ratio
// near 4 between the two. Last, the Undo of a merge of the generated tree of
// 100,000 people.
#include <benchmark/benchmark.h>

#include "BenchCorpus.h"
#include "DocumentBench.h"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"

namespace {

namespace fs = std::filesystem;

using bench::BenchUI;

constexpr const char* kTwoPeople =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Dest/\n0 @I2@ INDI\n1 NAME Ben /Dest/\n0 TRLR\n";

// N people in families of four, parents and two children, each person
// associated with the one before: every person is linked from a family and
// from another person.
std::string families(long people) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n";
    text.reserve(static_cast<std::size_t>(people) * 110);
    char line[160];
    for (long family = 1; family <= people / 4; ++family) {
        const long first = (family - 1) * 4 + 1;
        for (long k = 0; k < 4; ++k) {
            const long person = first + k;
            std::snprintf(line, sizeof line, "0 @I%ld@ INDI\n1 NAME Given%ld /Src_%ld/\n1 SEX %c\n1 BIRT\n2 DATE %ld\n",
                          person, person, family, k % 2 == 0 ? 'M' : 'F', 1700 + person % 200);
            text += line;
            std::snprintf(line, sizeof line, k < 2 ? "1 FAMS @F%ld@\n" : "1 FAMC @F%ld@\n", family);
            text += line;
            if (person > 1) {
                std::snprintf(line, sizeof line, "1 ASSO @I%ld@\n2 RELA Neighbour\n", person - 1);
                text += line;
            }
        }
        std::snprintf(line, sizeof line, "0 @F%ld@ FAM\n1 HUSB @I%ld@\n1 WIFE @I%ld@\n1 CHIL @I%ld@\n1 CHIL @I%ld@\n",
                      family, first, first + 1, first + 2, first + 3);
        text += line;
    }
    return text + "0 TRLR\n";
}

class Folder {
public:
    Folder() : path_(fs::temp_directory_path() / ("kl-bench-merge-undo-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path file(const std::string& name, const std::string& text) const {
        const fs::path path = path_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    fs::path path_;
};

enum class Timed { Merge, Undo, Redo };

void mergeStep(benchmark::State& state, Timed timed, const std::string& sourceText) {
    Folder folder;
    const fs::path destFile = folder.file("dest.ged", kTwoPeople);
    const fs::path sourceFile = folder.file("source.ged", sourceText);
    BenchUI ui;
    for (auto _ : state) {
        state.PauseTiming();
        auto dest = bench::openPlain(ui, destFile);
        auto source = bench::openPlain(ui, sourceFile);
        if (!dest || !source) return state.SkipWithError("could not open the databases");
        const std::size_t before = dest->gedcomModel().recordsIndex().numberOfRecords();
        if (timed == Timed::Merge) state.ResumeTiming();
        if (!dest->mergeGEDCOMString(sourceText, source.get())) return state.SkipWithError("nothing merged");
        if (timed == Timed::Undo) state.ResumeTiming();
        if (timed != Timed::Merge) dest->undo().undo();
        if (timed == Timed::Redo) {
            if (dest->gedcomModel().recordsIndex().numberOfRecords() != before)
                return state.SkipWithError("the undo left merged records");
            state.ResumeTiming();
            dest->undo().redo();
        }
        state.PauseTiming();
        state.counters["records"] = static_cast<double>(dest->gedcomModel().recordsIndex().numberOfRecords());
        dest.reset();
        source.reset();
        state.ResumeTiming();
    }
}

void BM_MergeFamilies(benchmark::State& state) { mergeStep(state, Timed::Merge, families(state.range(0))); }
void BM_UndoMergeFamilies(benchmark::State& state) { mergeStep(state, Timed::Undo, families(state.range(0))); }
void BM_RedoMergeFamilies(benchmark::State& state) { mergeStep(state, Timed::Redo, families(state.range(0))); }
BENCHMARK(BM_MergeFamilies)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoMergeFamilies)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedoMergeFamilies)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every person of a database of families, gathered in an album, deleted as
// one step (family and association links removed with each); then its Undo.
void deleteAlbum(benchmark::State& state, bool timeUndo) {
    Folder folder;
    const fs::path file = folder.file("families.ged", families(state.range(0)));
    BenchUI ui;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = bench::openPlain(ui, file);
        if (!document) return state.SkipWithError("could not open the database");
        auto& index = document->gedcomModel().recordsIndex();
        const std::vector<std::shared_ptr<kl::GEDCOMRecord>> people = index.listForType("INDI")->order();
        auto album = kl::RecordsList::listWithType(index.uniqueAlbumType(), "Everyone", &document->gedcomModel());
        album->setListType(kl::ListUserAlbum);
        index.addExistingList(album);
        album->addRecordsToNewAlbum(people);
        kl::UndoManager& undo = document->undo();
        if (!timeUndo) state.ResumeTiming();
        undo.beginUndoGrouping();
        for (const auto& person : people) document->gedcomModel().deleteRecord(person);
        undo.endUndoGrouping();
        if (timeUndo) {
            state.ResumeTiming();
            undo.undo();
        }
        state.PauseTiming();
        state.counters["records"] = static_cast<double>(index.numberOfRecords());
        document.reset();
        state.ResumeTiming();
    }
}

void BM_DeleteLinkedPeople(benchmark::State& state) { deleteAlbum(state, false); }
void BM_UndoDeleteLinkedPeople(benchmark::State& state) { deleteAlbum(state, true); }
BENCHMARK(BM_DeleteLinkedPeople)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoDeleteLinkedPeople)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The generated tree of 100,000 people merged into a database of two, the
// merge's Undo timed.
void BM_UndoMergeOfGeneratedTree(benchmark::State& state) {
    if (bench::treeText().empty()) return state.SkipWithError("generated tree not found");
    mergeStep(state, Timed::Undo, bench::treeText());
}
BENCHMARK(BM_UndoMergeOfGeneratedTree)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
