// Every kind of thread that reads records besides the main thread, all at
// once: outside scripts' requests (bulk reads and single reads, served as
// the bus serves them), a search and an internal script, while the main
// thread edits, deletes, adds and undoes records and at last closes the
// database. Meant for ThreadSanitizer as much as for the address checks: a
// read beside the main thread's work is a race, one of a freed record a
// use after free. The readers that outlive the close get refusals and end
// normally.
#include "OpenDatabase.h"
#include "ScriptTestSupport.h"

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "document/ExportOptions.h"
#include "document/PackageFolder.h"
#include "foundation/MainThreadHold.h"
#include "foundation/Reclaimer.h"
#include "foundation/UserDefaults.h"
#include "foundation/UndoManager.h"
#include "index/DocumentScripting.h"
#include "index/IndexTestSupport.h"
#include "index/SearchCriteria.h"
#include "index/SearchRun.h"
#include "model/GEDCOMStructure.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/DocumentsApplication.h"
#include "scripting/OutsideScripting.h"

namespace kl::test {
namespace {

using namespace std::chrono_literals;

// Two parents and their children, each born on a day of its own.
std::string family(int children) {
    std::string text = "0 @I1@ INDI\n1 NAME Aldo /Root/\n1 SEX M\n1 FAMS @F1@\n"
                       "0 @I2@ INDI\n1 NAME Berta /Stem/\n1 SEX F\n1 FAMS @F1@\n"
                       "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";
    for (int i = 3; i < 3 + children; ++i) {
        text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Kid" + std::to_string(i) + " /Root/\n1 BIRT\n2 DATE " +
                std::to_string(1 + i % 28) + " MAR " + std::to_string(1800 + i) + "\n1 FAMC @F1@\n";
        text += "0 @N" + std::to_string(i) + "@ NOTE Note N" + std::to_string(i) + "\n";
    }
    return text;
}

std::unique_ptr<SearchRun> startSearch(OpenDatabase& db) {
    CriterionRow row;
    row.kind = SearchCriteria::GEDCOMText;
    row.comparison = SearchCriteria::MatchesRegex;
    row.text = "Kid[0-9]+|N[0-9]+";
    auto criteria = SearchCriteria::readCriteria({row}, db.model().recordsIndex());
    EXPECT_TRUE(criteria && !criteria->validate());
    auto records = criteria->recordsToSearch(db.model().recordsIndex());
    return std::make_unique<SearchRun>(std::move(*criteria), std::move(records), &db.model());
}

TEST(ReadersWhileEditing, EveryReaderSurvivesEditsUndoAndTheClose) {
    ScriptHarness harness;  // its queue is the main thread
    AlertRecording alerts;
    auto db = std::make_unique<OpenDatabase>(family(120));
    bool open = true;  // main thread
    DocumentsApplication application([&] {
        return open ? std::vector<GEDCOMDocument*>{db->doc.get()} : std::vector<GEDCOMDocument*>{};
    });
    ApplicationScripting commands(application, {});
    OutsideScripting outside(application, commands);

    // ---- outside scripts: a bulk read of names, birth dates and fathers
    // and a run of single reads, over and over
    std::atomic<bool> closed{false}, stopBus{false}, busDone{false};
    std::atomic<int> busRounds{0};
    std::thread bus([&] {
        std::string document;
        Array people;
        outside.serve([&] {
            const ScriptReply documents = outside.documents();
            ASSERT_TRUE(documents.value.array() && !documents.value.array()->empty());
            document = outside.pathOf(documents.value.array()->front().object());
            people = *outside.elements(document, "indiRecords").value.array();
        });
        const Dictionary bulk{{"target", Value(people)},
                              {"selector", Value(Array{Value("name"), Value("birth date"), Value("father")})}};
        while (!stopBus) {
            const bool afterClose = closed;
            ScriptReply read, single;
            outside.serve([&] {
                read = outside.command(document, "scriptBulkReaderCommand", bulk);
                // The transport turns objects into paths within the request.
                if (!read.failed())
                    for (const Value& column : *read.value.array())
                        for (const Value& value : *column.array())
                            if (value.object()) outside.pathOf(value.object());
            });
            outside.serve([&] {
                for (int i = 3; i < 23 && !single.failed(); ++i)
                    single = outside.get(document + "/records/I" + std::to_string(i), "name");
            });
            if (afterClose) {
                EXPECT_TRUE(read.failed());
                EXPECT_TRUE(single.failed());
            } else if (!read.failed()) {
                EXPECT_EQ(read.value.array()->size(), 3u);
            }
            ++busRounds;
        }
        busDone = true;
    });

    // ---- an internal script walking the people again and again
    std::atomic<int> passes{0};
    alerts.alerts->onBeep = [&] { ++passes; };
    const int scriptEnds = harness.sink->finished;
    ASSERT_TRUE(harness.controller.interpretScriptText(
        "getobject people doc.individuals\n"
        "repeat\n"
        "repeatwith rec in people\n"
        "#n = @rec.name\n"
        "#b = @rec.birthDate\n"
        "rec.evaluateexpression \"#d\", \"BIRT.DATE\"\n"
        "#f = @rec.father.id\n"
        "endrepeat\n"
        "beep\n"
        "endrepeat\n",
        "readers", std::filesystem::temp_directory_path(),
        {{"doc", Value(std::static_pointer_cast<Object>(db->index->scriptDocument()))}}));

    // ---- the search, started anew whenever it ends
    std::unique_ptr<SearchRun> search = startSearch(*db);
    int searches = 0;
    auto turn = [&] {
        harness.dispatcher.waitForWork(1ms);
        harness.dispatcher.runPending();
        if (!search) return;
        search->takeHits();
        if (!search->running()) {
            search = startSearch(*db);
            ++searches;
        }
    };

    // ---- the main thread's own work
    UndoManager& undo = db->doc->undo();
    auto edit = [&](int step) {
        GEDCOMModel& model = db->model();
        auto person = model.recordWithID("@I" + std::to_string(3 + step % 100) + "@");
        undo.beginUndoGrouping();
        switch (step % 4) {
        case 0:
            if (person)
                if (auto name = person->findStructureWithTag("NAME"))
                    name->setContents("Renamed" + std::to_string(step) + " /Root/");
            break;
        case 1:
            if (person) model.deleteRecord(person);
            break;
        case 2:
            model.createNewRecordOfType("INDI");
            break;
        default:
            break;
        }
        undo.endUndoGrouping();
        if (step % 4 == 3) {
            undo.undo();
            undo.undo();
        }
    };
    int step = 0;
    for (; step < 200 || passes < 2 || busRounds < 2 || searches < 2; ++step) {
        ASSERT_LT(step, 100000) << "a reader made no progress";
        edit(step);
        turn();
    }

    // ---- the close, while all of them go on
    search.reset();
    open = false;
    db->close();
    closed = true;
    const int roundsAtClose = busRounds;
    const int passesAtClose = passes;
    while (busRounds < roundsAtClose + 2 ||
           (passes < passesAtClose + 2 && harness.sink->finished == scriptEnds))
        turn();
    harness.controller.killThread();
    stopBus = true;
    while (!busDone || harness.sink->finished == scriptEnds) turn();
    bus.join();
    db.reset();
    Reclaimer::drain();
}

// A save and an export while a bus client renames every child at once,
// again and again, and at last closes the database. The records are
// written out as the worker starts: the file holds one state of the names,
// the one of that moment. The client's renames go on at once while the
// worker writes, and its close, as Close does, waits until the file is
// written and taken in.
struct WriteCase {
    const char* name;
    // Starts writing the database into the folder, with `onWorker` told on
    // the worker before the file is put in place and `ended` once it is
    // taken in; answers the GEDCOM file.
    std::filesystem::path (*write)(GEDCOMDocument& document, UserDefaults& defaults,
                                   const std::filesystem::path& folder, std::function<void()> onWorker,
                                   std::function<void(bool written)> ended);
};

class WritingWhileABusClientEdits : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritingWhileABusClientEdits, WritesOneStateAndClosesAfter) {
    ScriptHarness harness;
    auto db = std::make_unique<OpenDatabase>(family(600));
    const std::filesystem::path folder = db->scratch.folder / "written";
    std::filesystem::create_directories(folder);
    const auto nameOf = [&](int i) {
        return std::string(db->model().recordWithID("@I" + std::to_string(i) + "@")->findStructureWithTag("NAME")->contents());
    };

    // The progress panel, which comes up as the worker starts: notes the
    // names the records were written out with.
    struct Watching : QueueServingUI {
        using QueueServingUI::QueueServingUI;
        std::shared_ptr<void> showProgress(KLProgress&, const std::string&, const std::string&, double) override {
            if (onShow) onShow();
            working = true;
            return nullptr;
        }
        std::function<void()> onShow;
        std::atomic<bool> working{false};
    } ui{harness.dispatcher};
    std::string namesWritten;
    ui.onShow = [&] { namesWritten = "1 NAME " + nameOf(3); };
    db->doc->setUI(&ui);

    auto renameAllNow = [&](int round) {
        for (int i = 3; i < 603; ++i)
            if (auto kid = db->model().recordWithID("@I" + std::to_string(i) + "@"))
                if (auto name = kid->findStructureWithTag("NAME"))
                    name->setContents("Round" + std::to_string(round) + " /Root/");
    };
    renameAllNow(0);
    std::atomic<bool> renamedWhileWritten{false}, closed{false};
    int lastRound = 0;
    std::thread client([&] {
        auto renameAll = [&](int round) {
            MainThreadHold hold;
            ASSERT_TRUE(hold.take());
            Dispatcher::current().postAndWait([&] { renameAllNow(round); });
        };
        int round = 0;
        while (!ui.working) renameAll(++round);
        renameAll(++round);
        lastRound = round;
        renamedWhileWritten = true;
        // The close, asked again until the database has no work under way.
        while (!closed) {
            {
                MainThreadHold hold;
                ASSERT_TRUE(hold.take());
                Dispatcher::current().postAndWait([&] {
                    if (db->doc->workUnderWay()) return;
                    db->doc->setUI(nullptr);
                    db->close();
                    closed = true;
                });
            }
            if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    std::optional<bool> written;
    bool closedBeforeTakenIn = false;
    const std::filesystem::path file = GetParam().write(
        *db->doc, *db->scratch.defaults, folder,
        [&] {
            while (!renamedWhileWritten) std::this_thread::yield();
        },
        [&](bool done) {
            written = done;
            closedBeforeTakenIn = closed;
        });
    while (!closed) {
        harness.dispatcher.waitForWork(std::chrono::milliseconds(10));
        harness.dispatcher.runPending();
    }
    client.join();
    EXPECT_EQ(written, std::optional<bool>(true));
    EXPECT_FALSE(closedBeforeTakenIn) << "the database closed while it was written";

    std::ifstream in(file);
    std::set<std::string> rounds;
    int kids = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.ends_with(" /Root/") || !line.starts_with("1 NAME ")) continue;
        if (line.starts_with("1 NAME Aldo")) continue;
        ++kids;
        rounds.insert(line);
    }
    EXPECT_EQ(kids, 600);
    EXPECT_EQ(rounds, std::set<std::string>{namesWritten}) << "the file holds the names as the worker started";
    EXPECT_NE(namesWritten, "1 NAME Round" + std::to_string(lastRound) + " /Root/")
        << "the last rename was made while the worker wrote";
    db.reset();
    Reclaimer::drain();
}

INSTANTIATE_TEST_SUITE_P(
    ReadersWhileEditing, WritingWhileABusClientEdits,
    ::testing::Values(WriteCase{"Save",
                                [](GEDCOMDocument& document, UserDefaults&, const std::filesystem::path& folder,
                                   std::function<void()> onWorker, std::function<void(bool)> ended) {
                                    document.setPathSync([onWorker](const std::filesystem::path& path) {
                                        onWorker();
                                        return PackageFolder::synchronize(path);
                                    });
                                    document.startSave(folder / "kept.gedpkg", true, document.myFileName(),
                                                       [ended](bool done, const std::string& error) {
                                                           EXPECT_TRUE(done) << error;
                                                           ended(done);
                                                       });
                                    return folder / "kept.gedpkg" / "kept.ged";
                                }},
                      WriteCase{"Export",
                                [](GEDCOMDocument& document, UserDefaults& defaults,
                                   const std::filesystem::path& folder, std::function<void()> onWorker,
                                   std::function<void(bool)> ended) {
                                    ExportOptions::setExportStyle(0, defaults);
                                    ExportOptions::setCurrentEncodingByIndex(2, defaults);
                                    ExportOptions::setCurrentLineEndingByIndex(1, defaults);
                                    document.setExportPlacing(onWorker);
                                    document.startExport(folder / "kept.ged", ExportOptions::currentChoice(), false,
                                                         [ended](bool done, const std::string& failure) {
                                                             EXPECT_TRUE(done) << failure;
                                                             ended(done);
                                                         });
                                    return folder / "kept.ged";
                                }}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// What an internal script does with an album and a record it got before
// their database closed under it (the close comes while the script waits
// for its "beep"): each use is refused with the same error, and nothing of
// the closed database is read or changed.
class ScriptObjectsAfterTheClose : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptObjectsAfterTheClose, AreRefused) {
    ScriptHarness harness;
    AlertRecording alerts;
    auto db = std::make_unique<OpenDatabase>(family(3));
    alerts.alerts->onBeep = [&] { db->close(); };
    const std::string script = std::string("doc.addalbum a, Kept\n"
                                           "getobject p doc.individuals\n"
                                           "a.addrecord p.0, p.1\n"
                                           "getobject r p.0\n"
                                           "write @a.count\n"
                                           "beep\n") +
                               GetParam().script;
    const ScriptOutcome outcome =
        harness.run(script, {{"doc", Value(std::static_pointer_cast<Object>(db->index->scriptDocument()))}});
    EXPECT_EQ(outcome.output, GetParam().output);
    EXPECT_TRUE(outcome.report.starts_with(GetParam().report)) << GetParam().script << "\nreported: " << outcome.report;
    db.reset();
    Reclaimer::drain();
}

INSTANTIATE_TEST_SUITE_P(
    ReadersWhileEditing, ScriptObjectsAfterTheClose,
    ::testing::Values(
        ScriptCase{"AlbumCount", "write @a.count", "2Expression error", "The document of this object was closed"},
        ScriptCase{"AlbumRecords", "getobject rs a.records\nwrite @rs.count", "2",
                   "The document of this object was closed"},
        ScriptCase{"AlbumRenamed", "a.set name, Other", "2", "The document of this object was closed"},
        ScriptCase{"AlbumAssigned", "@a.name = Other", "2", "The document of this object was closed"},
        ScriptCase{"AlbumGetsARecord", "a.addrecord r", "2", "The document of this object was closed"},
        ScriptCase{"AlbumLosesARecord", "a.remove r", "2", "The document of this object was closed"},
        ScriptCase{"AlbumPopulated", "a.populate", "2", "The document of this object was closed"},
        ScriptCase{"AlbumCombined", "a.union a", "2", "The document of this object was closed"},
        ScriptCase{"RecordName", "write @r.name", "2Expression error", "The document of this object was closed"},
        ScriptCase{"RecordFather", "write @r.father.id", "2Expression error", "The document of this object was closed"},
        ScriptCase{"RecordExpression", "r.evaluateexpression \"#d\", \"NAME\"\nwrite #d", "2",
                   "The document of this object was closed"},
        ScriptCase{"RecordChanged", "r.set name, \"Other /Name/\"", "2",
                   "The document of this object was closed"},
        ScriptCase{"ListedRecordRead", "write @p.1.name", "2Expression error", "The document of this object was closed"}),
    caseName);

}  // namespace
}  // namespace kl::test
