// Undo and Redo of a merge of another database, beside the merge itself:
// N people in families of four merged into a database of two people, as
// File > Merge or a drop merges them (one undo step, the merged records in
// a new album), at 8,000, 32,000 and 100,000 people, and the generated tree
// of 100,000 people. Then every record of one kind deleted as the index
// window's Delete does it with all its rows selected (persons, families,
// sources, notes, repositories, multimedia, places, and the people of an
// album shown), with its Undo and its Redo, at 2,000, 8,000 and 32,000
// records, each linked as a user's records are; the window's own catching
// up on the next turn is timed with the step. A cost in proportion to the
// records shows as a ratio near 4 between one size and the next.
#include <benchmark/benchmark.h>

#include "BenchCorpus.h"
#include "DocumentBench.h"
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "document/RecordsIndices.h"
#include "document/IndexStyle.h"
#include "document/RecordsList.h"
#include "foundation/InlineDispatcher.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "index/IndexStyleLibrary.h"
#include "index/IndexView.h"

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
BENCHMARK(BM_MergeFamilies)->Arg(8000)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UndoMergeFamilies)->Arg(8000)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RedoMergeFamilies)->Arg(8000)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The generated tree of 100,000 people merged into a database of two: the
// merge, its Undo and its Redo.
void mergeOfGeneratedTree(benchmark::State& state, Timed timed) {
    if (bench::treeText().empty()) return state.SkipWithError("generated tree not found");
    mergeStep(state, timed, bench::treeText());
}
BENCHMARK_CAPTURE(mergeOfGeneratedTree, Merge, Timed::Merge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(mergeOfGeneratedTree, Undo, Timed::Undo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(mergeOfGeneratedTree, Redo, Timed::Redo)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- every record of a kind deleted from the index window

enum class Kind { Persons, Families, Sources, Notes, Repositories, Multimedia, Places, Album };

// A database of `n` records of the kind, each linked as a user's are: the
// people in families of four (linked from their family and from another
// person), families with their two spouses, sources cited by a person's
// birth, notes and multimedia objects of a person (one object in a
// thousand a style sheet that a note names), repositories of a source,
// places where a person was born. The album holds the people of families.
std::string databaseOf(Kind kind, long n) {
    if (kind == Kind::Persons || kind == Kind::Album) return families(n);
    std::string text = "0 HEAD\n1 CHAR UTF-8\n";
    text.reserve(static_cast<std::size_t>(n) * 160);
    char line[200];
    auto add = [&](const char* format, long a, long b = 0, long c = 0) {
        std::snprintf(line, sizeof line, format, a, b, c);
        text += line;
    };
    for (long i = 1; i <= n; ++i) {
        switch (kind) {
            case Kind::Families:
                add("0 @I%ld@ INDI\n1 NAME Husband%ld /Fam_%ld/\n1 SEX M\n", 2 * i - 1, i, i);
                add("1 FAMS @F%ld@\n0 @I%ld@ INDI\n1 NAME Wife%ld /Fam/\n1 SEX F\n", i, 2 * i, i);
                add("1 FAMS @F%ld@\n0 @F%ld@ FAM\n1 HUSB @I%ld@\n", i, i, 2 * i - 1);
                add("1 WIFE @I%ld@\n1 MARR\n2 DATE %ld\n", 2 * i, 1700 + i % 200);
                break;
            case Kind::Sources:
                add("0 @S%ld@ SOUR\n1 TITL Parish book %ld\n0 @I%ld@ INDI\n", i, i, i);
                add("1 NAME Given%ld /Src_%ld/\n1 BIRT\n2 DATE %ld\n", i, i, 1700 + i % 200);
                add("2 SOUR @S%ld@\n3 PAGE %ld\n", i, i);
                break;
            case Kind::Notes:
                add("0 @N%ld@ NOTE Remembered as kind %ld\n0 @I%ld@ INDI\n", i, i, i);
                add("1 NAME Given%ld /Note_%ld/\n1 NOTE @N%ld@\n", i, i, i);
                break;
            case Kind::Repositories:
                add("0 @R%ld@ REPO\n1 NAME Archive %ld\n0 @S%ld@ SOUR\n", i, i, i);
                add("1 TITL Register %ld\n1 REPO @R%ld@\n", i, i);
                break;
            case Kind::Multimedia:
                if (i % 1000 == 0)
                    add("0 @O%ld@ OBJE\n1 FILE sheet%ld.css\n2 FORM css\n0 @N%ld@ NOTE <p><!--CSS ", i, i, i),
                        add("@O%ld@ -->Styled</p>\n", i);
                else
                    add("0 @O%ld@ OBJE\n1 FILE photo%ld.jpg\n2 FORM jpg\n", i, i);
                add("0 @I%ld@ INDI\n1 NAME Given%ld /Obje_%ld/\n", i, i, i);
                add("1 OBJE @O%ld@\n", i);
                break;
            case Kind::Places:
                add("0 @P%ld@ _PLC\n1 _PLACE Town %ld, Shire %ld\n", i, i, i % 50);
                add("0 @I%ld@ INDI\n1 NAME Given%ld /Plac_%ld/\n", i, i, i);
                add("1 BIRT\n2 PLAC Town %ld, Shire %ld\n", i, i % 50);
                break;
            case Kind::Persons:
            case Kind::Album:
                break;
        }
    }
    return text + "0 TRLR\n";
}

const char* typeOf(Kind kind) {
    switch (kind) {
        case Kind::Persons: return "INDI";
        case Kind::Families: return "FAM";
        case Kind::Sources: return "SOUR";
        case Kind::Notes: return "NOTE";
        case Kind::Repositories: return "REPO";
        case Kind::Multimedia: return "OBJE";
        case Kind::Places: return "_PLC";
        case Kind::Album: return "INDI";
    }
    return "";
}

// A database open in an index window without widgets, the kind's list (or
// the album of every person) shown with all its rows selected.
struct IndexWindowOn {
    kl::InlineDispatcher dispatcher;
    kl::Dispatcher::Scope scope{dispatcher};
    fs::path folder;
    kl::UserDefaults defaults;
    kl::GEDCOMDocument doc;
    kl::IndexStyleLibrary styles{defaults};
    kl::IndexView view;
    std::unique_ptr<kl::IndexController> index;

    IndexWindowOn(const std::string& text, Kind kind)
        : folder(fs::temp_directory_path() / ("kl-bench-delete-" + std::to_string(::getpid()))),
          defaults("Kinlore II", folder) {
        doc.undo().disableUndoRegistration();
        doc.gedcomModel().setInputGed(text);
        doc.gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc.undo().enableUndoRegistration();
        index = std::make_unique<kl::IndexController>(doc, styles, &view);
        index->windowDidLoad();
        std::string shown = typeOf(kind);
        if (kind == Kind::Album) {
            auto& lists = doc.gedcomModel().recordsIndex();
            auto album = kl::RecordsList::listWithType(lists.uniqueAlbumType(), "Everyone", &doc.gedcomModel());
            album->setListType(kl::ListUserAlbum);
            lists.addExistingList(album);
            album->addRecordsToNewAlbum(lists.listForType("INDI")->order());
            shown = album->recordType();
        }
        index->selectRecordType(shown);
        // A list too long to sort on show is in the order read; sorted as
        // a user would by its first column, so that every size is deleted
        // in the same order and each deletion finds the same links left.
        const auto list = index->currentList();
        if (list->howSorted().empty()) list->sortColumn(list->indexStyle()->firstSortColumn());
        dispatcher.drain();
    }
    ~IndexWindowOn() {
        index.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void selectAll() {
        std::vector<long> rows(index->currentList()->count());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<long>(i);
        index->recordSelectionChanged(std::move(rows));
    }
};

enum class Step { Delete, Undo, Redo };

void deleteEveryIn(benchmark::State& state, const std::string& text, Kind kind, Step timed) {
    std::size_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<IndexWindowOn>(text, kind);
        kl::GEDCOMDocument& doc = w->doc;
        const std::size_t records = doc.gedcomModel().recordsIndex().numberOfRecords();
        w->selectAll();
        deleted = w->index->selectedRows().size();
        // Each step with the window's turn after it, as the user waits for.
        auto step = [&](Step which, const std::function<void()>& run) {
            if (which == timed) state.ResumeTiming();
            run();
            w->dispatcher.drain();
            if (which == timed) state.PauseTiming();
        };
        step(Step::Delete, [&] { w->index->deleteRecordCmd(); });
        if (doc.gedcomModel().numberOfType(typeOf(kind)) != 0)
            return state.SkipWithError("not every record was deleted");
        if (timed != Step::Delete) step(Step::Undo, [&] { doc.undo().undo(); });
        if (timed != Step::Delete && doc.gedcomModel().recordsIndex().numberOfRecords() != records)
            return state.SkipWithError("the undo did not bring every record back");
        if (timed == Step::Redo) step(Step::Redo, [&] { doc.undo().redo(); });
        w.reset();
        state.ResumeTiming();
    }
    state.counters["deleted"] = static_cast<double>(deleted);
}

void deleteEvery(benchmark::State& state, Kind kind, Step timed) {
    deleteEveryIn(state, databaseOf(kind, state.range(0)), kind, timed);
}

// Every person of the generated tree, whose families hold many children
// and links only one side of which the file gives.
void deleteEveryPersonOfGeneratedTree(benchmark::State& state, Step timed) {
    if (bench::treeText().empty()) return state.SkipWithError("generated tree not found");
    deleteEveryIn(state, bench::treeText(), Kind::Persons, timed);
}
BENCHMARK_CAPTURE(deleteEveryPersonOfGeneratedTree, Delete, Step::Delete)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(deleteEveryPersonOfGeneratedTree, Undo, Step::Undo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(deleteEveryPersonOfGeneratedTree, Redo, Step::Redo)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Records > Merge Duplicate UUIDs

// With `cited`, every person cites a note, a source and a research log of
// its own, each with its UUID and an HTML link to the person, which the
// merge of the people re-points.
void appendCitedRecords(std::string& text, long person, long offset) {
    char line[640];
    const long id = person + offset;
    std::snprintf(line, sizeof line,
                  "1 NOTE @N%ld@\n1 SOUR @S%ld@\n1 _LOG @L%ld@\n"
                  "0 @N%ld@ NOTE <div>Remembered by <a href='//@I%ld@'>Given%ld</a></div>\n1 _KLID N-%ld\n",
                  id, id, id, id, id, person, person);
    text += line;
    std::snprintf(line, sizeof line,
                  "0 @S%ld@ SOUR\n1 TITL Register %ld\n1 TEXT <div>Entry of <a href=\"@I%ld@\">Given%ld</a></div>\n"
                  "1 _KLID S-%ld\n0 @L%ld@ _LOG\n1 _TTL Search %ld\n1 _INDI @I%ld@\n1 _TASK\n"
                  "2 _GOAL <div>Find the parents of <a href='//@I%ld@'>Given%ld</a></div>\n1 _KLID L-%ld\n",
                  id, person, id, person, person, id, person, id, id, person, person);
    text += line;
}

// N people in families of four, each person and family with a UUID; copy
// 1 holds them again under other IDs with the same UUIDs and names, born a
// year later, as a file merged with a copy of itself does: every pair
// merges, and every merged person keeps both births, so goes to the album
// of conflicts.
std::string uuidFamilies(long people, int firstCopy, int copies, bool cited = false) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n";
    text.reserve(static_cast<std::size_t>(people * copies) * 130);
    char line[200];
    for (int copy = firstCopy; copy < firstCopy + copies; ++copy) {
        const long offset = copy * people;
        const long familyOffset = copy * (people / 4);
        for (long family = 1; family <= people / 4; ++family) {
            const long first = (family - 1) * 4 + 1;
            for (long k = 0; k < 4; ++k) {
                const long person = first + k;
                std::snprintf(line, sizeof line,
                              "0 @I%ld@ INDI\n1 NAME Given%ld /Twin_%ld/\n1 SEX %c\n1 BIRT\n2 DATE %ld\n1 _KLID P-%ld\n",
                              person + offset, person, family, k % 2 == 0 ? 'M' : 'F', 1700 + person % 200 + copy,
                              person);
                text += line;
                std::snprintf(line, sizeof line, k < 2 ? "1 FAMS @F%ld@\n" : "1 FAMC @F%ld@\n", family + familyOffset);
                text += line;
                if (cited) appendCitedRecords(text, person, offset);
            }
            std::snprintf(line, sizeof line,
                          "0 @F%ld@ FAM\n1 HUSB @I%ld@\n1 WIFE @I%ld@\n1 CHIL @I%ld@\n1 CHIL @I%ld@\n1 _KLID F-%ld\n",
                          family + familyOffset, first + offset, first + 1 + offset, first + 2 + offset,
                          first + 3 + offset, family);
            text += line;
        }
    }
    return text + "0 TRLR\n";
}

enum class UUIDStep { Merge, Undo, Redo, MergeAgain, UndoAgain };

// The twins in one file, or the second copy brought in by File > Merge
// beforehand (its records in the album of the merge).
void mergeDuplicateUUIDs(benchmark::State& state, UUIDStep timed, bool fileMerged, bool cited = false) {
    const long people = state.range(0);
    const std::string text = uuidFamilies(people, 0, fileMerged ? 1 : 2, cited);
    const std::string copy = fileMerged ? uuidFamilies(people, 1, 1, cited) : std::string();
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<IndexWindowOn>(text, Kind::Persons);
        kl::GEDCOMDocument& doc = w->doc;
        if (fileMerged && !doc.mergeGEDCOMString(copy, nullptr)) return state.SkipWithError("the copy did not merge");
        w->dispatcher.drain();
        const std::size_t records = doc.gedcomModel().recordsIndex().numberOfRecords();
        auto merge = [&] { w->index->mergeDuplicateUUIDs(); };
        auto undo = [&] { doc.undo().undo(); };
        const std::vector<std::pair<UUIDStep, std::function<void()>>> steps{
            {UUIDStep::Merge, merge},
            {UUIDStep::Undo, undo},
            {UUIDStep::Redo, [&] { doc.undo().redo(); }},
            // Back once more before merging again, as a user checking the
            // merge does.
            {UUIDStep::Undo, undo},
            {UUIDStep::MergeAgain, merge},
            {UUIDStep::UndoAgain, undo},
        };
        // Up to the timed step, each with the window's turn after it.
        for (const auto& [which, run] : steps) {
            if (which == timed) state.ResumeTiming();
            run();
            w->dispatcher.drain();
            if (which == UUIDStep::Merge && doc.gedcomModel().recordsIndex().numberOfRecords() >= records)
                return state.SkipWithError("nothing was merged");
            if (which == timed) break;
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
#define KL_MERGE_UUIDS(step, fileMerged)                                                                              \
    BENCHMARK_CAPTURE(mergeDuplicateUUIDs, step##_##fileMerged, UUIDStep::step, fileMerged)                          \
        ->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2)

KL_MERGE_UUIDS(Merge, false);
KL_MERGE_UUIDS(Undo, false);
KL_MERGE_UUIDS(Redo, false);
KL_MERGE_UUIDS(MergeAgain, false);
KL_MERGE_UUIDS(UndoAgain, false);
KL_MERGE_UUIDS(Merge, true);
KL_MERGE_UUIDS(Undo, true);
KL_MERGE_UUIDS(Redo, true);
KL_MERGE_UUIDS(MergeAgain, true);
KL_MERGE_UUIDS(UndoAgain, true);

// Every person citing its note, source and research log, whose HTML links
// name it. The merge's worker does the work while the main thread waits:
// the CPU column counts both.
#define KL_MERGE_CITED_UUIDS(step, fileMerged)                                                                        \
    BENCHMARK_CAPTURE(mergeDuplicateUUIDs, step##_##fileMerged##_cited, UUIDStep::step, fileMerged, true)             \
        ->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()

KL_MERGE_CITED_UUIDS(Merge, false);
KL_MERGE_CITED_UUIDS(Undo, false);
KL_MERGE_CITED_UUIDS(Redo, false);
KL_MERGE_CITED_UUIDS(Merge, true);
KL_MERGE_CITED_UUIDS(Undo, true);

#define KL_DELETE_EVERY(kind)                                                                                         \
    BENCHMARK_CAPTURE(deleteEvery, kind##_Delete, Kind::kind, Step::Delete)                                           \
        ->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);                             \
    BENCHMARK_CAPTURE(deleteEvery, kind##_Undo, Kind::kind, Step::Undo)                                               \
        ->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);                             \
    BENCHMARK_CAPTURE(deleteEvery, kind##_Redo, Kind::kind, Step::Redo)                                               \
        ->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2)

KL_DELETE_EVERY(Persons);
KL_DELETE_EVERY(Families);
KL_DELETE_EVERY(Sources);
KL_DELETE_EVERY(Notes);
KL_DELETE_EVERY(Repositories);
KL_DELETE_EVERY(Multimedia);
KL_DELETE_EVERY(Places);
KL_DELETE_EVERY(Album);

}  // namespace

BENCHMARK_MAIN();
