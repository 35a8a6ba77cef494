// The long workers that run behind a progress panel while a bus client
// renames and deletes the records they read and then closes the database.
//
// Merging another database and gathering the multimedia work while the
// windows stay live: the worker reads no live record, so the client's
// changes are made at once while it runs, and what it made is applied in
// one step at its end, to the records as they are then; the database is
// closed after that. The others (merging duplicate UUIDs, generating
// thumbnails, a report, the building of a tree branch) read the records
// themselves: once under way, such a worker lets the panel serve the main
// thread for a while (or until the client has closed the database), and
// the client's requests come in only once the run is over and taken in.
// Either way nothing reads a record beside an edit (a race under
// ThreadSanitizer), nothing reads a freed record or document (a use after
// free under the address checks), and each run finishes whole.
#include "OpenDatabase.h"
#include "ScriptTestSupport.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "charts/RelativesTree.h"
#include "charts/ReportCommands.h"
#include "charts/ReportHost.h"
#include "charts/TreeItem.h"
#include "document/ConsolidationRun.h"
#include "document/GedpkgThumbnails.h"
#include "document/IndexStyle.h"
#include "document/MergeController.h"
#include "foundation/MainThreadHold.h"
#include "foundation/Reclaimer.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "index/IndexTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/LibraryServices.h"

namespace kl::test {
namespace {

constexpr int kChildren = 300;

// Two parents and their children, each born on a day of its own and with a
// family of a few children of its own; every two children share a UUID, and
// each has a picture in `media` (when given).
std::string family(const std::filesystem::path& media) {
    std::string text = "0 @I1@ INDI\n1 NAME Aldo /Root/\n1 SEX M\n1 FAMS @F1@\n"
                       "0 @I2@ INDI\n1 NAME Berta /Stem/\n1 SEX F\n1 FAMS @F1@\n";
    std::string children;
    for (int i = 3; i < 3 + kChildren; ++i) {
        const std::string n = std::to_string(i);
        text += "0 @I" + n + "@ INDI\n1 NAME Kid" + n + " /Root/\n1 BIRT\n2 DATE " + std::to_string(1 + i % 28) +
                " MAR " + std::to_string(1800 + i) + "\n1 RESI\n2 DATE " + std::to_string(1830 + i) + "\n1 FAMC @F1@\n1 FAMS @F" + n + "@\n1 _KLID uuid-" +
                std::to_string(i / 2) + "\n";
        children += "1 CHIL @I" + n + "@\n";
        text += "0 @F" + n + "@ FAM\n1 HUSB @I" + n + "@\n";
        for (int g = 0; g < 4; ++g) {
            const std::string id = "@G" + n + "x" + std::to_string(g) + "@";
            text += "1 CHIL " + id + "\n0 " + id + " INDI\n1 NAME Grandchild /Root/\n1 FAMC @F" + n + "@\n";
        }
        if (media.empty()) continue;
        text += "0 @M" + n + "@ OBJE\n1 FILE pictures/m" + n + ".txt\n";
        std::filesystem::create_directories(media / "pictures");
        std::ofstream(media / "pictures" / ("m" + n + ".txt")) << "picture " << n;
    }
    return text + "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n" + children;
}

// The family, with its pictures in the scratch folder's library when asked.
struct OpenFamily : OpenDatabase {
    explicit OpenFamily(bool withMedia) {
        doc->setMultimediaRoot({(scratch.folder / "library").string() + "/"});
        open(family(withMedia ? scratch.folder / "library" : std::filesystem::path()));
    }
};

// Tells the test when a worker asks for a text: the first time on a worker.
struct TellingLibrary : LibraryServices {
    std::string localString(std::string_view key) const override {
        if (!Dispatcher::current().isMainThread() && !told.exchange(true)) onWorker();
        return std::string(key);
    }
    std::function<void()> onWorker;
    mutable std::atomic<bool> told{false};
};

struct ReportsHere : ReportHost {
    ReportsHere(GEDCOMDocument& document, DocumentUI& panel) : doc(document), panel(panel) {}
    DocumentUI& ui() override { return panel; }
    std::string displayName() override { return "Family"; }
    std::vector<RecordPtr> selectedRecords() override { return {}; }
    void alert(const std::string& message, const std::string&) override { ADD_FAILURE() << message; }
    void addOpenReport(const std::string& body, const std::string& title) override {
        ReportCommands::addReport(doc.gedcomModel(), body, title);
        ++stored;
    }
    GEDCOMDocument& doc;
    DocumentUI& panel;
    int stored = 0;
};

// Pictures that are small text files: every one makes a thumbnail, the
// first one made tells the test.
struct TellingImaging : ThumbnailImaging {
    std::optional<PixelSize> imageSize(const std::filesystem::path&) const override { return PixelSize{40, 30}; }
    std::optional<PixelSize> imageSizeOfData(const std::string& bytes) const override {
        if (!bytes.starts_with("thumb")) return std::nullopt;
        return PixelSize{40, 30};
    }
    std::optional<std::string> jpegOfImage(const std::filesystem::path&, PixelSize, double, std::string*,
                                           const std::function<bool()>&) const override {
        if (!told.exchange(true)) onFirst();
        return std::string("thumb");
    }
    std::function<void()> onFirst;
    mutable std::atomic<bool> told{false};
};

// What one case runs; the main thread is in it while the worker works.
struct Workplace {
    OpenDatabase& db;
    OpenDatabase& other;  // a second open database, the source of a merge
    QueueServingUI& ui;
    std::unique_ptr<RelativesTree>& tree;
    // Called on the worker once it is under way: lets go of the main thread
    // and lets the panel serve it, until the client has closed the
    // database or the panel has had its turns (the client still waits).
    std::function<void()> letTheClientTry;
};

struct WorkerCase {
    const char* name;
    // Runs the worker the way its command does and checks what it made.
    void (*run)(Workplace& place);
};

std::size_t people(OpenDatabase& db) { return db.model().numberOfType("INDI"); }

class WorkersWhileEditing : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkersWhileEditing, AClientsEditsAndCloseWaitForTheRun) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    const std::filesystem::path resources = ResourceFolder::folder();
    ResourceFolder::setFolder(std::filesystem::path(KL_SOURCE_DIR) / "resources");
    std::atomic<bool> asked{false}, closed{false};
    // The wait behind the progress panel serves the main thread once the
    // bus client has asked for it.
    QueueServingUI ui(dispatcher, &asked);
    auto letTheClientTry = [&] {
        MainThreadHold::Pause letGo;
        const int from = ui.turns;
        while (!closed && ui.turns < from + 20) std::this_thread::yield();
    };
    auto library = std::make_shared<TellingLibrary>();
    library->onWorker = letTheClientTry;
    LibraryServices::setCurrent(library);
    auto db = std::make_unique<OpenFamily>(true);
    auto other = std::make_unique<OpenFamily>(false);
    db->doc->setUI(&ui);
    other->doc->setUI(&ui);
    std::unique_ptr<RelativesTree> tree;

    // The bus client: renames every child and deletes some in both
    // databases, as Set and DeleteAt would; then closes them.
    auto editNow = [&](int round) {
        for (OpenDatabase* each : {db.get(), other.get()}) {
            GEDCOMModel& model = each->model();
            for (int i = 3; i < 3 + kChildren; ++i) {
                auto kid = model.recordWithID("@I" + std::to_string(i) + "@");
                if (!kid) continue;
                if ((i + round) % 9 == 0) {
                    model.deleteRecord(kid);
                } else if (auto name = kid->findStructureWithTag("NAME")) {
                    name->setContents("Round" + std::to_string(round) + " /Root/");
                }
            }
        }
    };
    std::thread client([&] {
        asked = true;
        {
            MainThreadHold hold;
            ASSERT_TRUE(hold.take());
            Dispatcher::current().postAndWait([&] { editNow(1); });
        }
        MainThreadHold hold;
        ASSERT_TRUE(hold.take());
        Dispatcher::current().postAndWait([&] {
            tree.reset();
            db->close();
            other->close();
        });
        closed = true;
    });

    Workplace place{*db, *other, ui, tree, letTheClientTry};
    GetParam().run(place);
    EXPECT_FALSE(closed) << "the database closed while the worker ran";
    while (!closed) {
        dispatcher.waitForWork(std::chrono::milliseconds(10));
        dispatcher.runPending();
    }
    client.join();
    db.reset();
    other.reset();
    Reclaimer::drain();
    LibraryServices::setCurrent(nullptr);
    ResourceFolder::setFolder(resources);
}

INSTANTIATE_TEST_SUITE_P(
    BehindThePanel, WorkersWhileEditing,
    ::testing::Values(
        WorkerCase{"MergeDuplicateUUIDs",
                   [](Workplace& place) {
                       std::set<int> uuids;
                       for (int i = 3; i < 3 + kChildren; ++i) uuids.insert(i / 2);
                       place.db.index->mergeDuplicateUUIDs();
                       EXPECT_EQ(people(place.db), 2u + uuids.size() + 4 * kChildren);
                   }},
        WorkerCase{"GenerateThumbnails",
                   [](Workplace& place) {
                       auto imaging = std::make_shared<TellingImaging>();
                       imaging->onFirst = place.letTheClientTry;
                       GedpkgThumbnails::setImaging(imaging);
                       place.db.doc->imageThumbs().generateAllThumbnails();
                       GedpkgThumbnails::setImaging(nullptr);
                       for (int i = 3; i < 3 + kChildren; ++i)
                           EXPECT_TRUE(place.db.doc->imageThumbs().getThumbnail("@M" + std::to_string(i) + "@"));
                   }},
        WorkerCase{"CheckDatesReport",
                   [](Workplace& place) {
                       ReportsHere host(*place.db.doc, place.ui);
                       ReportCommands(*place.db.doc, host).checkFileDates(Value(Dictionary{}));
                       EXPECT_EQ(host.stored, 1);
                   }},
        WorkerCase{"ExpandTreeBranch",
                   [](Workplace& place) {
                       place.tree = std::make_unique<RelativesTree>(
                           RelativesTree::Kind::Descendants, place.db.model(),
                           IndexStyle::defaultStyleForType(RelativesTree::kDescendStyle));
                       place.tree->setRootItemRecord(
                           std::dynamic_pointer_cast<INDIRecord>(place.db.model().recordWithID("@I1@")));
                       place.tree->observeEdits();
                       EXPECT_TRUE(place.tree->rootItem()->recursiveExpand(
                           [&place](TreeItem& task) { place.ui.pauseIn(task, 3600); }));
                       EXPECT_GT(TreeItem::visitedCount(), kChildren);
                   }}),
    [](const ::testing::TestParamInfo<WorkerCase>& info) { return std::string(info.param.name); });

// Merging duplicate UUIDs changes the records pair by pair: a client that
// only reads, asking once the run is under way, waits as well, and reads
// the merge whole.
TEST(MergeDuplicateUUIDsBehindThePanel, AClientsReadWaitsForTheWholeMerge) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    const std::filesystem::path resources = ResourceFolder::folder();
    ResourceFolder::setFolder(std::filesystem::path(KL_SOURCE_DIR) / "resources");
    QueueServingUI ui(dispatcher);
    auto db = std::make_unique<OpenFamily>(false);
    db->doc->setUI(&ui);
    const std::size_t before = people(*db);
    std::atomic<bool> answered{false};
    std::optional<std::size_t> read;
    std::thread client;
    auto library = std::make_shared<TellingLibrary>();
    library->onWorker = [&] {
        client = std::thread([&] {
            MainThreadHold hold(MainThreadHold::Use::ReadOnly);
            if (hold.take()) read = people(*db);
            hold.release();
            answered = true;
        });
        // The panel serves the main thread until the read is answered or
        // has had its turns.
        MainThreadHold::Pause letGo;
        const int from = ui.turns;
        while (!answered && ui.turns < from + 20) std::this_thread::yield();
    };
    LibraryServices::setCurrent(library);
    db->index->mergeDuplicateUUIDs();
    const std::size_t after = people(*db);
    EXPECT_LT(after, before);
    ASSERT_TRUE(client.joinable()) << "the run asked for no text on its worker";
    while (!answered) {
        dispatcher.waitForWork(std::chrono::milliseconds(10));
        dispatcher.runPending();
    }
    client.join();
    EXPECT_EQ(read, std::optional<std::size_t>(after));
    db.reset();
    Reclaimer::drain();
    LibraryServices::setCurrent(nullptr);
    ResourceFolder::setFolder(resources);
}

// ---- workers that keep nothing while they run

// Deletes a child of nine and renames the others in both databases, as a
// client's Set and DeleteAt would; in `db` also a picture record of ten.
void editWhileTheWorkerRuns(OpenDatabase& db, OpenDatabase& other) {
    for (OpenDatabase* each : {&db, &other}) {
        GEDCOMModel& model = each->model();
        for (int i = 3; i < 3 + kChildren; ++i) {
            auto kid = model.recordWithID("@I" + std::to_string(i) + "@");
            if (i % 9 == 0)
                model.deleteRecord(kid);
            else if (auto name = kid->findStructureWithTag("NAME"))
                name->setContents("Renamed /Root/");
            if (each == &db && i % 10 == 0)
                if (auto picture = model.recordWithID("@M" + std::to_string(i) + "@")) model.deleteRecord(picture);
        }
    }
}

int deletedOfEvery(int n) {
    int deleted = 0;
    for (int i = 3; i < 3 + kChildren; ++i) deleted += i % n == 0;
    return deleted;
}

std::size_t peopleNamed(OpenDatabase& db, const std::string& start) {
    std::size_t named = 0;
    for (const auto& person : db.model().recordsOfType("INDI"))
        if (auto name = person->findStructureWithTag("NAME"); name && name->contents().starts_with(start)) ++named;
    return named;
}

struct LiveWorkplace {
    OpenDatabase& db;
    OpenDatabase& other;  // the source of a merge
    // Called on the worker once it is under way: returns once the client's
    // change was made, which the main thread does meanwhile.
    std::function<void()> waitForTheClient;
    // Called on the main thread as the run's end is taken in.
    std::function<void()> takenIn;
};

struct LiveWorkerCase {
    const char* name;
    // Starts the run the way its command does; answers what checks, once
    // it is taken in, what it made (and keeps the run until then).
    std::function<void()> (*start)(LiveWorkplace& place);
};

class LiveWorkersWhileEditing : public ::testing::TestWithParam<LiveWorkerCase> {};

TEST_P(LiveWorkersWhileEditing, AClientsEditsAreMadeAtOnceAndTheRunAppliesToTheRecordsAsTheyAre) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    auto db = std::make_unique<OpenFamily>(true);
    auto other = std::make_unique<OpenFamily>(false);
    QueueServingUI ui(dispatcher);
    db->doc->setUI(&ui);
    other->doc->setUI(&ui);
    std::atomic<bool> workerWaits{false}, edited{false}, runDropped{false}, closed{false};
    bool takenIn = false, editedBeforeTakenIn = false;
    LiveWorkplace place{*db, *other,
                        [&] {
                            workerWaits = true;
                            while (!edited) std::this_thread::yield();
                        },
                        [&] {
                            takenIn = true;
                            editedBeforeTakenIn = edited;
                        }};

    // The bus client: edits both databases while the worker runs, then
    // closes them once the run is over.
    std::thread client([&] {
        while (!workerWaits) std::this_thread::yield();
        {
            MainThreadHold hold;
            ASSERT_TRUE(hold.take());
            Dispatcher::current().postAndWait([&] { editWhileTheWorkerRuns(*db, *other); });
            edited = true;
        }
        while (!runDropped) std::this_thread::yield();
        MainThreadHold hold;
        ASSERT_TRUE(hold.take());
        Dispatcher::current().postAndWait([&] {
            db->close();
            other->close();
        });
        closed = true;
    });

    std::function<void()> check = GetParam().start(place);
    const auto serveUntil = [&dispatcher](const auto& done) {
        while (!done()) {
            dispatcher.waitForWork(std::chrono::milliseconds(10));
            dispatcher.runPending();
        }
    };
    serveUntil([&] { return takenIn; });
    EXPECT_TRUE(editedBeforeTakenIn) << "the client's change waited for the run";
    check();
    check = nullptr;
    runDropped = true;
    serveUntil([&] { return closed.load(); });
    client.join();
    db.reset();
    other.reset();
    Reclaimer::drain();
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheWindowsStayLive, LiveWorkersWhileEditing,
    ::testing::Values(
        // The source is written out as the merge begins: the records merged
        // are the source's as they were then, beside the destination's as
        // the client left them.
        LiveWorkerCase{"MergeAnotherDatabase",
                       [](LiveWorkplace& place) -> std::function<void()> {
                           const std::size_t own = people(place.db), merged = people(place.other);
                           auto merge = std::make_shared<MergeController>();
                           merge->setStageStarted([&place](MergeController&, int32_t step) {
                               if (step != MergeController::Adding) place.waitForTheClient();
                           });
                           auto added = std::make_shared<std::optional<bool>>();
                           merge->start(std::nullopt, *place.db.doc, place.other.doc.get(), 0, std::nullopt,
                                        std::nullopt, {}, [&place, added](bool done) {
                                            *added = done;
                                            place.takenIn();
                                        });
                           return [&place, merge, added, own, merged] {
                               EXPECT_EQ(*added, std::optional<bool>(true));
                               EXPECT_EQ(people(place.db), own - deletedOfEvery(9) + merged);
                               EXPECT_EQ(peopleNamed(place.db, "Kid"), std::size_t(kChildren))
                                   << "the merged children have their names of before the change";
                               EXPECT_EQ(peopleNamed(place.db, "Renamed"), std::size_t(kChildren - deletedOfEvery(9)));
                           };
                       }},
        // Every file is copied; the pictures deleted meanwhile are not
        // relinked, the others are.
        LiveWorkerCase{"ConsolidateMultimedia",
                       [](LiveWorkplace& place) -> std::function<void()> {
                           const std::filesystem::path gathered = place.db.scratch.folder / "gathered";
                           std::filesystem::create_directories(gathered);
                           auto run = std::make_shared<ConsolidationRun>(*place.db.doc, gathered.string(), true, true);
                           run->setRecordHandled([&place](int handled) {
                               if (handled == 1) place.waitForTheClient();
                           });
                           run->start([&place] { place.takenIn(); });
                           return [&place, run, gathered] {
                               EXPECT_EQ(run->numCopied(), kChildren);
                               EXPECT_EQ(run->changedLinks(), kChildren - deletedOfEvery(10));
                               EXPECT_EQ(place.db.model().numberOfType("OBJE"),
                                         std::size_t(kChildren - deletedOfEvery(10)));
                               EXPECT_EQ(place.db.doc->multimediaRoot().front(), gathered.string() + "/")
                                   << "the folder gathered into comes first";
                           };
                       }}),
    [](const ::testing::TestParamInfo<LiveWorkerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl::test
