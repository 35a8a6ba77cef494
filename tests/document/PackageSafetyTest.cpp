// Saves and reads that must not lose a user's data: a save never replaces
// anything but a package, a package cut short or holding something other
// than a file says so, saved text reads back to the same bytes, killed
// saves leave nothing behind for good, and a save's files reach the disk
// before the swap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DocumentTestSupport.h"
#include "foundation/ByteSink.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "foundation/PropertyList.h"

namespace kl {
namespace {

using test::DocumentFixture;
using test::ScratchFolder;
namespace fs = std::filesystem;

// Drives whole documents through saves and reads in a scratch folder and checks the files that
// remain, the error texts and the document's own state. Most tests start from this tree, either
// imported or written straight to disk as a package. Where timing matters, a path-sync hook or a
// sink factory is installed before the save, so the test can watch, fail or interfere at a fixed
// point of it. Tests of failed saves also check that the package on disk keeps its content.
const char* kTree =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Elm/\n"
    "0 @I2@ INDI\n1 NAME Ben /Elm/\n"
    "0 @I3@ INDI\n1 NAME Cy /Elm/\n"
    "0 @U1@ SUBM\n1 NAME Me\n"
    "0 TRLR\n";

// Writes the smallest folder these tests use as a package: a GEDCOM file named after the package's
// stem, Family.gedpkg giving Family.ged, and the attributes file. The GEDCOM file goes first
// because writing it also creates the folder.
void writePackage(const fs::path& package, const std::string& text) {
    test::writeFile(package / (package.stem().string() + ".ged"), text);
    PropertyList::writeFile(Value(Dictionary{{"Version", 1}}), package / "attributes.plist");
}

// The document starts out imported, so it has content and counts as edited but has not been saved
// as a package. Nothing exists at target until a test puts something there.
struct Saved : testing::Test {
    ScratchFolder scratch;
    DocumentFixture f;
    fs::path target = scratch / "Family.gedpkg";

    void SetUp() override {
        test::writeFile(scratch / "tree.ged", kTree);
        std::string error;
        ASSERT_TRUE(f.import(scratch / "tree.ged", &error)) << error;
    }
};

// ---- what a save may replace

struct OccupiedCase {
    const char* label;
    // Gets the path the save will aim at, where nothing exists yet, and puts the obstacle there.
    std::function<void(const fs::path&)> make;
    const char* reason;  // after "'<path>' is "
};

// A folder passes as a package only with both the attributes file and a GEDCOM file, so two of the
// cases leave out exactly one of them.
const OccupiedCase kOccupied[] = {
    {"FolderOfPhotos",
     [](const fs::path& p) {
         test::writeFile(p / "photo.jpg", "jpeg");
         test::writeFile(p / "letters" / "1901.txt", "dear");
     },
     "a folder that is not a Kinlore II database."},
    {"FolderWithAttributesButNoGEDCOM",
     [](const fs::path& p) {
         fs::create_directories(p);
         PropertyList::writeFile(Value(Dictionary{{"Version", 1}}), p / "attributes.plist");
     },
     "a folder that is not a Kinlore II database."},
    {"FolderWithGEDCOMButNoAttributes", [](const fs::path& p) { test::writeFile(p / "Family.ged", kTree); },
     "a folder that is not a Kinlore II database."},
    {"OrdinaryFile", [](const fs::path& p) { test::writeFile(p, "my notes"); },
     "a file that is not a Kinlore II database."},
};

class SavingOnto : public Saved, public testing::WithParamInterface<OccupiedCase> {};

TEST_P(SavingOnto, IsRefusedAndLeavesEverythingAsItWas) {
    GetParam().make(target);
    // A plain file is wrapped as a map with one entry, so files and folders can be compared with
    // the same code.
    const auto before = fs::is_directory(target) ? test::snapshot(target)
                                                 : std::map<std::string, std::string>{{"", test::readFile(target)}};
    // Both ways to save must refuse. The second runs against what the first left behind, and the
    // target is compared after each.
    for (const bool saveAs : {true, false}) {
        std::string error;
        const bool saved = saveAs ? f.document->saveToURL(target, &error)
                                  : f.document->saveAndCloseDocument(target.string(), &error);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, "The database could not be saved. '" + target.string() + "' is " + GetParam().reason);
        const auto after = fs::is_directory(target) ? test::snapshot(target)
                                                    : std::map<std::string, std::string>{{"", test::readFile(target)}};
        EXPECT_EQ(after, before);
    }
    // A refused save must leave the document unsaved in its own eyes too: still edited, and
    // without the refused path as its file name.
    EXPECT_TRUE(f.document->isDocumentEdited());
    EXPECT_NE(f.document->myFileName(), target);
    // The two entries are the imported tree.ged and the obstacle itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 2)
        << "no saving folder is left beside it";
}

INSTANTIATE_TEST_SUITE_P(Cases, SavingOnto, testing::ValuesIn(kOccupied),
                         [](const auto& info) { return std::string(info.param.label); });

// An empty folder holds nothing to lose, so it may be replaced although it is no package. The
// second save goes over an existing package, and the header's FILE line must then carry the new
// package's name.
TEST_F(Saved, ReplacesAnEmptyFolderAndAnOlderPackage) {
    fs::create_directories(target);
    std::string error;
    ASSERT_TRUE(f.document->saveToURL(target, &error)) << error;
    EXPECT_TRUE(fs::is_regular_file(target / "Family.ged"));
    writePackage(scratch / "Other.gedpkg", kTree);
    ASSERT_TRUE(f.document->saveAndCloseDocument((scratch / "Other.gedpkg").string(), &error)) << error;
    EXPECT_NE(test::readFile(scratch / "Other.gedpkg" / "Other.ged").find("1 FILE Other.gedpkg"), std::string::npos);
}

// ---- leftovers of killed saves

// A process ID no process can have (above the kernel's largest).
constexpr const char* kDeadProcess = "4194305";

TEST_F(Saved, ASaveAndAnOpenRemoveFoldersOfKilledSaves) {
    ASSERT_TRUE(f.document->saveToURL(target));
    // A save's working folders are named after the package, the purpose, the process ID and a
    // number. Only the first two may go, since their process cannot be alive. The other three must
    // stay: the parent process is still running, one folder belongs to another package, and the
    // last name has no process ID in it.
    const fs::path killed = scratch / (std::string(".Family.gedpkg.saving-") + kDeadProcess + "-1");
    const fs::path aside = scratch / (std::string(".Family.gedpkg.old-") + kDeadProcess + "-2");
    const fs::path running = scratch / (".Family.gedpkg.saving-" + std::to_string(::getppid()) + "-1");
    const fs::path otherPackage = scratch / (std::string(".Other.gedpkg.saving-") + kDeadProcess + "-1");
    const fs::path userFolder = scratch / ".Family.gedpkg.saving-notes";
    // Each folder gets a file inside, so removing it takes more than deleting an empty folder.
    // Planting is repeated before the open because the save has already removed two of them.
    auto plant = [&] {
        for (const fs::path& p : {killed, aside, running, otherPackage, userFolder}) test::writeFile(p / "x", "x");
    };
    plant();
    ASSERT_TRUE(f.document->saveToURL(target));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(aside));
    for (const fs::path& kept : {running, otherPackage, userFolder}) EXPECT_TRUE(fs::exists(kept)) << kept;

    plant();
    // A second document does the opening, so the cleanup cannot depend on anything the saving
    // document remembers.
    DocumentFixture reader;
    ASSERT_TRUE(reader.openPackage(target));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(aside));
    for (const fs::path& kept : {running, otherPackage, userFolder}) EXPECT_TRUE(fs::exists(kept)) << kept;
}

// ---- durability

TEST_F(Saved, FilesAndFolderReachTheDiskBeforeTheSwapAndTheParentAfter) {
    std::vector<std::pair<std::string, bool>> synced;  // name, whether the package existed then
    // This is the first save to target, so the path comes into being with the swap. Whether it
    // exists therefore tells on which side of the swap a flush happened.
    f.document->setPathSync([&](const fs::path& p) {
        synced.emplace_back(p.filename().string(), fs::exists(target));
        return true;
    });
    ASSERT_TRUE(f.document->saveToURL(target));
    // The order is the point: both property lists, then the folder holding them, then the swap,
    // then the parent. The parent comes last because the rename is an entry in that folder and is
    // not on the disk until it is flushed.
    ASSERT_EQ(synced.size(), 4u);
    EXPECT_EQ(synced[0], std::make_pair(std::string("attributes.plist"), false));
    EXPECT_EQ(synced[1], std::make_pair(std::string("settings.plist"), false));
    EXPECT_TRUE(synced[2].first.starts_with(".Family.gedpkg.saving-")) << synced[2].first;
    EXPECT_FALSE(synced[2].second);
    EXPECT_EQ(synced[3], std::make_pair(scratch.path().filename().string(), true));
}

TEST_F(Saved, AFlushThatFailsFailsTheSaveAndKeepsTheOldPackage) {
    ASSERT_TRUE(f.document->saveToURL(target));
    const auto before = test::snapshot(target);
    // The new record makes the document differ from the saved package, so equal snapshots show
    // that the failed save was not swapped in.
    f.document->gedcomModel().createNewRecordOfType("INDI");
    // Only one file's flush fails, and the error must name that file.
    f.document->setPathSync([](const fs::path& p) { return p.filename() != "settings.plist"; });
    std::string error;
    EXPECT_FALSE(f.document->saveToURL(target, &error));
    EXPECT_EQ(error, "Error flushing 'settings.plist' to the disk");
    EXPECT_EQ(test::snapshot(target), before);
}

// ---- reading damaged packages

TEST(DamagedPackage, CutShortOpensWithItsMessageAndAsksForANewName) {
    ScratchFolder scratch;
    const fs::path package = scratch / "Family.gedpkg";
    const std::string text = kTree;
    // The cut falls exactly between two records, so each remaining line is well formed and the
    // missing trailer is the sign of loss. The last record left is @I1@, the one the message
    // names.
    writePackage(package, text.substr(0, text.find("0 @I2@")));
    const auto before = test::snapshot(package);
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.openPackage(package, &error)) << error;
    EXPECT_EQ(f.document->readWriteMessage(),
              "The database's GEDCOM file ends early: records after '@I1@' may be missing.");
    EXPECT_EQ(f.document->gedcomModel().numberOfType("INDI"), 1u);
    // Without a file name a plain save cannot overwrite the package with the shortened data, and
    // the edited mark keeps the document from looking saved.
    EXPECT_FALSE(f.document->myFileName()) << "a plain save must ask where to go";
    EXPECT_TRUE(f.document->isDocumentEdited());
    // Opening alone must not write to the damaged package either.
    EXPECT_EQ(test::snapshot(package), before);

    // The same document then opens the complete text at the same path, so the message and the
    // missing file name must not carry over from the earlier open.
    writePackage(package, kTree);
    ASSERT_TRUE(f.openPackage(package, &error)) << error;
    EXPECT_FALSE(f.document->readWriteMessage());
    EXPECT_EQ(f.document->myFileName(), package);
}

struct NotAFileCase {
    const char* label;
    std::function<bool(const fs::path&)> make;  // false: not possible here
};

// Reading the device would never reach an end, and opening a pipe for reading waits for a writer
// that never comes. A reader has to look at the kind of file first, or these cases would hang
// instead of fail.
const NotAFileCase kNotFiles[] = {
    {"LinkToEndlessDevice", [](const fs::path& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
    {"Pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"Folder", [](const fs::path& p) { return fs::create_directory(p); }},
};

class PackageGEDCOMThatIs : public testing::TestWithParam<NotAFileCase> {};

TEST_P(PackageGEDCOMThatIs, RefusedAtOnce) {
    ScratchFolder scratch;
    const fs::path package = scratch / "Family.gedpkg";
    writePackage(package, kTree);
    // Only the GEDCOM file is swapped for something else; the attributes file stays, so the folder
    // still looks like a package.
    fs::remove(package / "Family.ged");
    // Links and pipes depend on the file system, so a case that cannot be set up is skipped and
    // not counted as a failure.
    if (!GetParam().make(package / "Family.ged")) GTEST_SKIP() << "cannot make it here";
    DocumentFixture f;
    std::string error;
    EXPECT_FALSE(f.openPackage(package, &error));
    EXPECT_EQ(error, "The file's GEDCOM data could not be read.");
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageGEDCOMThatIs, testing::ValuesIn(kNotFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- saved text is a fixed point

struct FixedPointCase {
    const char* label;
    const char* records;  // between the header and the trailer
};

// Blank continuation lines and a CONC with lines below it are easily joined or split differently
// on the next read. In the last case the SOUR comes before the CONC, so the CONC is not part of
// the note's text.
const FixedPointCase kFixedPoints[] = {
    {"ConcWithBlankContinuationInAPerson", "0 @I1@ INDI\n1 NAME Ann /Elm/\n1 CONC odd\n2 CONT\n2 CONT more\n"},
    {"NoteTextWithBlankLines", "0 @N1@ NOTE first\n1 CONT\n1 CONT third\n"},
    {"NoteWhoseConcIsNotItsText", "0 @N1@ NOTE\n1 SOUR @S1@\n1 CONC odd\n2 CONT\n2 CONT end\n"},
};

class SaveReadSave : public testing::TestWithParam<FixedPointCase> {};

TEST_P(SaveReadSave, GivesTheSameBytes) {
    ScratchFolder scratch;
    test::writeFile(scratch / "in.ged",
                    std::string("0 HEAD\n1 CHAR UTF-8\n") + GetParam().records + "0 @U1@ SUBM\n1 NAME Me\n0 TRLR\n");
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "in.ged"));
    const fs::path package = scratch / "Tree.gedpkg";
    ASSERT_TRUE(f.document->saveToURL(package));
    // The first save is the yardstick, not the imported file, because the import may already
    // rearrange lines. From here on, save and read must change nothing.
    const std::string first = test::readFile(package / "Tree.ged");
    ASSERT_TRUE(f.openPackage(package));
    // Taken after the first reopening and compared after the second, so the records in memory have
    // to be stable as well as the bytes on disk.
    const std::string records = test::recordsText(*f.document, false);
    ASSERT_TRUE(f.document->saveToURL(package));
    EXPECT_EQ(test::readFile(package / "Tree.ged"), first);
    ASSERT_TRUE(f.openPackage(package));
    EXPECT_EQ(test::recordsText(*f.document, false), records);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveReadSave, testing::ValuesIn(kFixedPoints),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the header an import writes

TEST(ImportedHeader, WithoutCharacterSetGetsUTF8InTheSavedFile) {
    // One text has a header that names no character set, the other has no header at all; both must
    // end up with the same line.
    for (const char* text : {"0 HEAD\n1 SOUR Other\n0 @I1@ INDI\n1 NAME Ann /Elm/\n0 TRLR\n",
                             "0 @I1@ INDI\n1 NAME Ann /Elm/\n0 TRLR\n"}) {
        ScratchFolder scratch;
        test::writeFile(scratch / "in.ged", text);
        DocumentFixture f;
        ASSERT_TRUE(f.import(scratch / "in.ged"));
        ASSERT_TRUE(f.document->saveToURL(scratch / "Out.gedpkg"));
        const std::string saved = test::readFile(scratch / "Out.gedpkg" / "Out.ged");
        // The header is cut just before the line feed in front of the next record. Since the
        // search text ends in a line feed, it is found only if another header line follows the
        // CHAR line.
        const std::string header = saved.substr(0, saved.find("\n0 ", 1));
        EXPECT_NE(header.find("\n1 CHAR UTF-8\n"), std::string::npos) << header;
    }
}

// ---- two writers of one package

// Each document stands for a program of its own: both read the package,
// and the second to save must not silently replace the first one's save.
struct TwoWriters : testing::Test {
    ScratchFolder scratch;
    fs::path package = scratch / "Family.gedpkg";
    DocumentFixture first, second;

    // Both documents open the package before either saves, so both start from the same state on
    // disk.
    void SetUp() override {
        writePackage(package, kTree);
        std::string error;
        ASSERT_TRUE(first.openPackage(package, &error)) << error;
        ASSERT_TRUE(second.openPackage(package, &error)) << error;
    }
    // The record and its NAME line must exist, as neither lookup is checked. The change is
    // reported by hand so that the document counts as edited.
    static void rename(DocumentFixture& f, const std::string& id, const std::string& name) {
        f.document->gedcomModel().recordWithID(id)->findStructureWithTag("NAME")->setContents(name);
        f.document->updateChangeCount(GEDCOMDocument::Change::Done);
    }
    std::string savedText() { return test::readFile(package / "Family.ged"); }
};

TEST_F(TwoWriters, TheSecondSaveAsksAndKeepsTheFirstUnlessToldToReplaceIt) {
    rename(first, "@I1@", "Ann /First/");
    std::string error;
    ASSERT_TRUE(first.document->saveToURL(package, &error)) << error;
    // Nothing touched the package since it was opened, so the first save goes through without a
    // question.
    EXPECT_TRUE(first.ui.saveOverAsked.empty());

    rename(second, "@I2@", "Ben /Second/");
    // The question is answered no unless a test sets answerSaveOver, so the save ends as canceled,
    // the first program's text stays and the second document keeps its changes as unsaved.
    EXPECT_FALSE(second.document->saveToURL(package, &error));
    EXPECT_EQ(error, "File save was canceled");
    EXPECT_EQ(second.document->readWriteStatus(), GEDCOMDocument::Cancelled);
    ASSERT_EQ(second.ui.saveOverAsked, std::vector<std::string>{"The database package 'Family.gedpkg' was changed by "
                                                                "another program since it was opened or saved."});
    EXPECT_NE(savedText().find("Ann /First/"), std::string::npos);
    EXPECT_TRUE(second.document->isDocumentEdited());

    second.ui.answerSaveOver = true;
    ASSERT_TRUE(second.document->saveToURL(package, &error)) << error;
    EXPECT_NE(savedText().find("Ben /Second/"), std::string::npos);
    // Its own save is no change by another program.
    rename(second, "@I3@", "Cy /Again/");
    ASSERT_TRUE(second.document->saveToURL(package, &error)) << error;
    // One question was declined and one accepted; the save after that added none, because a
    // document's own save renews what it compares with.
    EXPECT_EQ(second.ui.saveOverAsked.size(), 2u);
    // The first program now meets the second's save.
    rename(first, "@I3@", "Cy /First/");
    EXPECT_FALSE(first.document->saveToURL(package, &error));
    EXPECT_EQ(first.ui.saveOverAsked.size(), 1u);
}

TEST_F(TwoWriters, AGEDCOMFileEditedInPlaceIsAChangeToo) {
    std::string text = savedText();
    // The new record goes in before the trailer, so the file stays complete. The package folder is
    // the same one as before and only the file inside has changed, which must be enough to be
    // noticed.
    text.insert(text.rfind("0 TRLR"), "0 @I9@ INDI\n1 NAME Added /ByHand/\n");
    test::writeFile(package / "Family.ged", text);
    rename(first, "@I1@", "Ann /First/");
    std::string error;
    EXPECT_FALSE(first.document->saveToURL(package, &error));
    EXPECT_EQ(first.ui.saveOverAsked.size(), 1u);
    EXPECT_NE(savedText().find("Added /ByHand/"), std::string::npos);
}

// The other program's save lands while this one writes: the swap is
// refused and the other program's package stays.
TEST_F(TwoWriters, ASaveLandingWhileThisOneWritesIsNotReplaced) {
    // Another program's save, as it looks on disk: a new folder swapped in.
    first.document->setSinkFactory([this](const fs::path& file) {
        const fs::path theirs = scratch / "theirs.gedpkg", aside = scratch / "aside";
        writePackage(theirs, "0 HEAD\n1 CHAR UTF-8\n0 @I2@ INDI\n1 NAME Ben /Second/\n0 TRLR\n");
        // writePackage names the file after the folder, so it is renamed to fit the package it
        // will become.
        fs::rename(theirs / "theirs.ged", theirs / "Family.ged");
        fs::rename(package, aside);
        fs::rename(theirs, package);
        fs::remove_all(aside);
        // This save then gets an ordinary sink and writes to its end; what stops it is the changed
        // package, not a failed write.
        return std::make_unique<FileSink>(file);
    });
    rename(first, "@I1@", "Ann /First/");
    std::string error;
    EXPECT_FALSE(first.document->saveToURL(package, &error));
    EXPECT_EQ(error, "The database package 'Family.gedpkg' was changed by another program while it was being saved; "
                     "it was left as that program saved it.");
    EXPECT_NE(savedText().find("Ben /Second/"), std::string::npos);
    EXPECT_EQ(savedText().find("Ann /First/"), std::string::npos);
    // The refused save has to clear away its own working folder; the planted folders were already
    // moved or removed above.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Family.gedpkg"});
}

// A full disk is told of the package being saved, never of the hidden
// folder the save writes into.
TEST_F(TwoWriters, AFullDiskIsToldOfThePackage) {
    // On Linux each write to this device fails as if the disk were full. The link puts it where
    // the save expects its own file, so the real sink produces the real error.
    first.document->setSinkFactory([](const fs::path& file) {
        fs::create_symlink("/dev/full", file);
        return std::make_unique<FileSink>(file);
    });
    rename(first, "@I1@", "Ann /First/");
    std::string error;
    EXPECT_FALSE(first.document->saveToURL(package, &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    // The message must quote the path the file would have inside the package, although the write
    // failed at another path.
    EXPECT_NE(error.find("\"" + (package / "Family.ged").string() + "\""), std::string::npos) << error;
    EXPECT_EQ(error.find(".Family.gedpkg."), std::string::npos) << error;
}

}  // namespace
}  // namespace kl
