// Gathering a database's multimedia files into one folder: where each copy
// goes, what is left alone, and what a complete, a cancelled and a failed
// run do to the records' links and the root folders, undone in one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include "DocumentTestSupport.h"
#include "document/ConsolidationRun.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"

namespace kl::test {
namespace {

// Each test gets a new document with two root folders in a scratch folder, loads records that name
// files there, and runs a consolidation into a third folder. Tests then compare the files on disk,
// the links in the records and the document's roots.
class Consolidating : public ::testing::Test {
protected:
    void SetUp() override {
        document = fixture.make();
        // Roots are written with a trailing slash, and the expected root lists below are built the
        // same way so that they compare equal.
        library = (scratch / "library").string() + "/";
        document->setMultimediaRoot({library, (scratch / "second").string() + "/"});
    }
    void load(const std::vector<std::string>& names) {
        std::string text = "0 HEAD\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            text += "0 @M" + std::to_string(i + 1) + "@ OBJE\n1 FILE " + names[i] + "\n";
            // Each file's content is its own relative name, so a copy shows which source it came
            // from even after being renamed. Web links get no file.
            if (!names[i].starts_with("http")) writeFile(scratch / "library" / names[i], names[i]);
        }
        // Loading is kept off the undo stack. A single undo in a test then takes back the run and
        // not the records, and a run that only copies must leave nothing to undo.
        document->undo().disableUndoRegistration();
        document->gedcomModel().setInputGed(text + "0 TRLR\n");
        document->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        document->undo().enableUndoRegistration();
    }
    std::string link(int n) {
        auto record = document->gedcomModel().recordWithID("@M" + std::to_string(n) + "@");
        return std::dynamic_pointer_cast<OBJERecord>(record)->mmFileName();
    }
    std::unique_ptr<ConsolidationRun> make(bool keep, bool relink) {
        return std::make_unique<ConsolidationRun>(*document, dest.string(), keep, relink);
    }
    std::vector<std::string> oldRoots() { return {library, (scratch / "second").string() + "/"}; }

    ScratchFolder scratch;
    // Initialised from scratch, so it has to be declared after it. The folder itself is not
    // created here; tests do that when they need it.
    fs::path dest = scratch / "gathered";
    std::string library;
    DocumentFixture fixture;
    std::unique_ptr<GEDCOMDocument> document;
};

TEST_F(Consolidating, SubfoldersAreKeptOrLeftOutAsAsked) {
    load({"Photos/Smith/a.jpg", "b.png", "https://example.org/c.jpg"});
    fs::create_directories(dest);
    auto kept = make(true, true);
    kept->run();
    EXPECT_EQ(readFile(dest / "Photos/Smith/a.jpg"), "Photos/Smith/a.jpg");
    EXPECT_EQ(link(1), "Photos/Smith/a.jpg");
    EXPECT_EQ(link(3), "https://example.org/c.jpg") << "web links stay";
    EXPECT_EQ(kept->numCopied(), 2);
    // Both copied files count as changed links, although keeping subfolders leaves their text the
    // same. The total of 3 also includes the web link, which was neither copied nor changed.
    EXPECT_EQ(kept->changedLinks(), 2);
    EXPECT_EQ(kept->numConsolidated(), 3);

    // Restores the old links and roots, so that the second run starts again from the library. The
    // copies must be removed by hand because undo leaves them on disk.
    document->undo().undo();
    fs::remove_all(dest);
    fs::create_directories(dest);
    make(false, true)->run();
    EXPECT_EQ(readFile(dest / "a.jpg"), "Photos/Smith/a.jpg");
    EXPECT_EQ(link(1), "a.jpg");
    EXPECT_FALSE(fs::exists(dest / "Photos"));
}

TEST_F(Consolidating, SameNamesAtTheTopGetNumbers) {
    // All three would land on the same name once their folders are left out. The first keeps it
    // and later ones are numbered in record order, with the number before the extension.
    load({"one/a.jpg", "two/a.jpg", "three/a.jpg"});
    fs::create_directories(dest);
    make(false, true)->run();
    EXPECT_EQ(link(1), "a.jpg");
    EXPECT_EQ(link(2), "a_1.jpg");
    EXPECT_EQ(link(3), "a_2.jpg");
    EXPECT_EQ(readFile(dest / "a_2.jpg"), "three/a.jpg");
}

TEST_F(Consolidating, AFileAlreadyInPlaceIsNeitherCopiedNorRelinked) {
    load({"Photos/a.jpg"});
    fs::create_directories(dest);
    make(true, true)->run();
    ASSERT_EQ(document->multimediaRoot(), std::vector<std::string>{dest.string() + "/"});
    // Made after the first run changed the root, so the link now leads to the copy in the
    // destination. Without recognising that, the run would copy the file onto itself or beside
    // itself as a_1.jpg.
    auto again = make(true, true);
    again->run();
    EXPECT_EQ(again->numCopied(), 0);
    EXPECT_EQ(again->changedLinks(), 0);
    EXPECT_FALSE(fs::exists(dest / "Photos/a_1.jpg"));
}

TEST_F(Consolidating, AFileInTheWayOfASubfolderMakesItNumbered) {
    load({"Photos/Smith/a.jpg"});
    // A plain file holds the name that the subfolder needs. The number goes on the blocked folder
    // and not on the image, the link follows it, and the file in the way must survive untouched.
    writeFile(dest / "Photos", "a file where a folder would go");
    make(true, true)->run();
    EXPECT_EQ(readFile(dest / "Photos_1/Smith/a.jpg"), "Photos/Smith/a.jpg");
    EXPECT_EQ(link(1), "Photos_1/Smith/a.jpg");
    EXPECT_EQ(readFile(dest / "Photos"), "a file where a folder would go");
}

TEST_F(Consolidating, ACompleteRunLeavesOnlyTheDestinationAsRootAndOneUndoTakesItAllBack) {
    load({"Photos/a.jpg", "b.png"});
    fs::create_directories(dest);
    make(true, true)->run();
    EXPECT_EQ(document->multimediaRoot(), std::vector<std::string>{dest.string() + "/"});
    EXPECT_EQ(document->undo().undoActionName(), "Consolidate Multimedia");
    // The link text is the same before and after the run, so only the resolved path shows that the
    // new root is in use.
    EXPECT_EQ(document->multimediaFilePath(link(1)), (dest / "Photos/a.jpg").string());
    document->undo().undo();
    EXPECT_EQ(document->multimediaRoot(), oldRoots());
    EXPECT_EQ(link(1), "Photos/a.jpg");
    EXPECT_EQ(document->multimediaFilePath(link(2)), (scratch / "library/b.png").string());
    EXPECT_TRUE(fs::exists(dest / "b.png")) << "undo keeps the copies";
    // Redo can find the files again because undo did not delete the copies.
    document->undo().redo();
    EXPECT_EQ(document->multimediaRoot(), std::vector<std::string>{dest.string() + "/"});
}

TEST_F(Consolidating, ACancelledRunPutsTheDestinationFirstAndKeepsTheOldRoots) {
    load({"a.jpg", "b.jpg", "c.jpg"});
    fs::create_directories(dest);
    auto run = make(false, true);
    // Called after a record has been dealt with, so cancelling at 1 leaves exactly one copy and
    // the second file untouched. The lambda refers to the local pointer, which has to outlive the
    // run.
    run->setRecordHandled([&run](int handled) {
        if (handled == 1) run->cancelAction();
    });
    run->run();
    EXPECT_TRUE(run->cancelled());
    EXPECT_EQ(run->numCopied(), 1);
    EXPECT_FALSE(fs::exists(dest / "b.jpg"));
    // The destination comes first so that a.jpg, present in both places, resolves to its copy. The
    // old roots must follow, or the records not yet reached would lose their files.
    std::vector<std::string> expected{dest.string() + "/"};
    for (const auto& root : oldRoots()) expected.push_back(root);
    EXPECT_EQ(document->multimediaRoot(), expected);
    EXPECT_EQ(document->multimediaFilePath(link(1)), (dest / "a.jpg").string());
    document->undo().undo();
    EXPECT_EQ(document->multimediaRoot(), oldRoots());
}

TEST_F(Consolidating, AVanishedFileStopsTheRunKeepingWhatWasDoneAndFindable) {
    load({"a.jpg", "gone.jpg", "c.jpg"});
    fs::create_directories(dest);
    auto run = make(false, true);
    // Files are looked up when the run is made, so removing one here makes the copy itself fail
    // rather than having the record passed over beforehand.
    fs::remove(scratch / "library/gone.jpg");  // after the run found it
    run->run();
    ASSERT_TRUE(run->errorText());
    EXPECT_NE(run->errorText()->find("gone.jpg"), std::string::npos) << *run->errorText();
    // The expected reason is taken from the system's own message for a missing file, so the test
    // does not depend on its wording.
    EXPECT_NE(run->errorText()->find(std::generic_category().message(ENOENT)), std::string::npos)
        << "the system's reason: " << *run->errorText();
    EXPECT_TRUE(fs::exists(dest / "a.jpg"));
    EXPECT_FALSE(fs::exists(dest / "gone.jpg")) << "no half copy";
    EXPECT_FALSE(fs::exists(dest / "c.jpg")) << "the run stops at the error";
    EXPECT_EQ(link(1), "a.jpg");
    EXPECT_EQ(document->multimediaFilePath(link(1)), (dest / "a.jpg").string())
        << "a relinked record still finds its file";
    EXPECT_EQ(link(3), "c.jpg");
    document->undo().undo();
    EXPECT_EQ(document->multimediaRoot(), oldRoots());
}

// A run killed mid-way left cut-off copies under the files' own names, which
// the next run took for copies of other files (and numbered the real ones
// past them). Copies are made under a part name and renamed when whole; the
// next run removes the parts a killed run left.
TEST_F(Consolidating, ACopyIsWrittenUnderAPartNameAndAKilledRunsPartIsReplaced) {
    load({"a.jpg", "Photos/b.jpg"});
    fs::create_directories(dest / "Photos");
    // The leftover holds only the first three characters of the five in a.jpg, so a part mistaken
    // for a finished copy would show up in the content check.
    writeFile(ConsolidationRun::partPath(dest / "a.jpg"), "a.j");  // what a kill left
    auto run = make(true, true);
    std::vector<std::vector<std::string>> seen;
    // Lists the destination after each record and not just at the end, to show that a part is
    // already gone when its record is reported.
    run->setRecordHandled([&](int) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dest))
            if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dest).string());
        std::sort(names.begin(), names.end());
        seen.push_back(names);
    });
    run->run();
    ASSERT_FALSE(run->errorText()) << *run->errorText();
    // Capitals sort before small letters, which puts Photos/b.jpg ahead of a.jpg in the second
    // list.
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a.jpg"}, {"Photos/b.jpg", "a.jpg"}}))
        << "no part file is left beside a whole copy";
    EXPECT_EQ(readFile(dest / "a.jpg"), "a.jpg");
    EXPECT_EQ(link(1), "a.jpg");
}

// A copy that cannot be written says which file and why.
TEST_F(Consolidating, ACopyThatCannotBeWrittenNamesTheFileAndTheReason) {
    load({"a.jpg"});
    // A folder at that path cannot be opened for writing as a file, which forces the failure
    // without relying on permissions.
    fs::create_directories(ConsolidationRun::partPath(dest / "a.jpg"));  // a folder in the part's place
    auto run = make(false, true);
    run->run();
    ASSERT_TRUE(run->errorText());
    EXPECT_NE(run->errorText()->find("'a.jpg'"), std::string::npos) << *run->errorText();
    EXPECT_NE(run->errorText()->find((dest / "a.jpg").string()), std::string::npos) << *run->errorText();
    EXPECT_FALSE(fs::exists(dest / "a.jpg"));
}

// While the files are copied the windows stay live: the user types another
// file into one record's File field, a client replaces another's FILE line,
// a third record is deleted. The end relinks only the records that still
// name the file copied; the changed links stay and are named, the old roots
// stay behind the destination for them, and one undo takes back the relinks
// alone.
TEST_F(Consolidating, ALinkChangedWhileItsFileIsCopiedIsLeftAndNamed) {
    load({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    writeFile(scratch / "library/typed.jpg", "typed");
    fs::create_directories(dest);
    auto run = make(false, true);
    // The two flags hold the copying still while the test edits: the callback sets held and waits
    // for edited, and the test does the reverse. They are atomic because the callback and the test
    // run on different threads.
    std::atomic<bool> held{false}, edited{false};
    // One deadline shared by both waits, so that a missed signal ends in a failed check rather
    // than a test that hangs.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto waitFor = [&patience](const std::atomic<bool>& flag) {
        while (!flag && std::chrono::steady_clock::now() < patience) std::this_thread::yield();
        return flag.load();
    };
    run->setRecordHandled([&](int handled) {
        // Only the first record pauses. By then the run has already taken note of the links that
        // are about to be edited.
        if (handled != 1) return;
        held = true;
        waitFor(edited);
    });
    run->start();
    // Edits may begin only once the copying is known to be paused, otherwise they could come
    // before or after the moment being tested.
    ASSERT_TRUE(waitFor(held));
    GEDCOMModel& model = document->gedcomModel();
    auto record = [&](int n) { return std::dynamic_pointer_cast<OBJERecord>(model.recordWithID("@M" + std::to_string(n) + "@")); };
    // The user's File field: the line's text, a step of its own.
    document->undo().beginUndoGrouping();
    // Each edit is wrapped in its own undo group, so that undoing the run later cannot take it
    // along.
    record(2)->findStructureWithTag("FILE")->setContents("typed.jpg");
    document->undo().endUndoGrouping();
    // The client's Structures.ReplaceAt: a new FILE line in the old one's place.
    document->undo().beginUndoGrouping();
    // Index 0 is the FILE line because the loaded records have no other. A false result is taken
    // to mean that the replacement went through.
    ASSERT_FALSE(record(3)->replaceObjectInKlStructuresAtIndex(0, GEDCOMStructure::make(nullptr, 1, "FILE", "other.jpg")));
    document->undo().endUndoGrouping();
    // Replaced by a line naming the same file: still the file copied.
    document->undo().beginUndoGrouping();
    // The line is a new object with the same name, so the run must compare what the link says and
    // not which line object holds it.
    ASSERT_FALSE(record(5)->replaceObjectInKlStructuresAtIndex(0, GEDCOMStructure::make(nullptr, 1, "FILE", "e.jpg")));
    document->undo().endUndoGrouping();
    model.deleteRecord(record(4));
    // Set after the last edit, since it lets the copying continue.
    edited = true;
    // Brings the run to its end before its results are read, including the relinking that compares
    // each record with the file copied.
    run->finishNow();

    ASSERT_FALSE(run->errorText()) << *run->errorText();
    EXPECT_EQ(run->numCopied(), 5) << "every file is copied";
    // Records 1 and 5 still name their files. Records 2 and 3 were changed and 4 was deleted, so
    // those three are not relinked, although all five files were copied.
    EXPECT_EQ(run->changedLinks(), 2);
    std::vector<std::string> left;
    for (const auto& each : run->leftAsChanged()) left.push_back(each.record->grecordID() + " " + each.name);
    // The name given is that of the file copied, not the new text of the link. The deleted record
    // is missing because it has no link left to report.
    EXPECT_EQ(left, (std::vector<std::string>{"@M2@ b.jpg", "@M3@ c.jpg"}));
    EXPECT_EQ(link(1), "a.jpg");
    EXPECT_EQ(link(2), "typed.jpg");
    EXPECT_EQ(link(3), "other.jpg");
    EXPECT_EQ(link(5), "e.jpg");
    std::vector<std::string> roots{dest.string() + "/"};
    for (const auto& root : oldRoots()) roots.push_back(root);
    EXPECT_EQ(document->multimediaRoot(), roots) << "the old roots stay for the links left";
    EXPECT_EQ(document->multimediaFilePath(link(1)), (dest / "a.jpg").string());
    // typed.jpg was never copied, so it can be found only through the old root kept behind the
    // destination.
    EXPECT_EQ(document->multimediaFilePath(link(2)), (scratch / "library/typed.jpg").string());

    // The relinking is the latest step on the undo stack, above the edits made while it was
    // copying.
    EXPECT_EQ(document->undo().undoActionName(), ConsolidationRun::kActionName);
    document->undo().undo();
    EXPECT_EQ(document->multimediaRoot(), oldRoots());
    EXPECT_EQ(document->multimediaFilePath(link(1)), (scratch / "library/a.jpg").string());
    EXPECT_EQ(document->multimediaFilePath(link(5)), (scratch / "library/e.jpg").string());
    EXPECT_EQ(link(2), "typed.jpg") << "the user's edit is a step of its own";
    EXPECT_EQ(link(3), "other.jpg");
}

TEST_F(Consolidating, OnlyCopyingChangesNoLinkAndNoRoot) {
    load({"a.jpg"});
    fs::create_directories(dest);
    auto run = make(true, false);
    run->run();
    EXPECT_EQ(run->numCopied(), 1);
    EXPECT_EQ(document->multimediaRoot(), oldRoots());
    // Holds only because loading registers nothing, so any step found here would come from the
    // run.
    EXPECT_FALSE(document->undo().canUndo());
}

TEST(ConsolidationDestination, IsMadeOrRefusedWithItsReason) {
    ScratchFolder scratch;
    // An empty optional means success, and missing parent folders are created on the way.
    EXPECT_EQ(ConsolidationRun::makeDestination((scratch / "new/deeper").string()), std::nullopt);
    EXPECT_TRUE(fs::is_directory(scratch / "new/deeper"));
    writeFile(scratch / "plain", "x");
    // A folder cannot be made beneath a plain file, and a plain file is no destination either.
    // Both return a reason.
    EXPECT_TRUE(ConsolidationRun::makeDestination((scratch / "plain/inside").string()));
    EXPECT_TRUE(ConsolidationRun::makeDestination((scratch / "plain").string()));
    // A blocked destination is refused, unlike a blocked subfolder within a run, which gets a
    // number instead.
    EXPECT_FALSE(fs::exists(scratch / "plain_1"));
}

}  // namespace
}  // namespace kl::test
