// A script gathers a database's multimedia files into one folder: with or
// without the records' subfolders, relinking the records (one undo step)
// or only copying, and telling what stopped it.
#include "support/ScratchPath.h"
#include "ScriptTestSupport.h"
#include "DocumentScriptSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/UndoManager.h"
#include "index/IndexTestSupport.h"
#include "model/OBJERecord.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

// Three pictures under a library root (two of them named a.jpg), one web
// link, and an empty destination beside them.
struct Pictures {
    // The next two paths are built from this one, so it has to stay first among the members.
    fs::path folder = test::scratchPath("kl-consolidate");
    fs::path library = folder / "library";
    fs::path dest = folder / "gathered";
    IndexFixture window;
    ScriptHarness harness;

    Pictures() {
        // A run that was cut short may have left its files behind. Old copies in the destination
        // would change which names are free and so the numbers the tests expect.
        fs::remove_all(folder);
        for (const char* file : {"Photos/Smith/a.jpg", "Other/a.jpg", "b.png"}) {
            // Each file's content is its own path below the library. A copy can then be traced to
            // its source, even when two sources share the name a.jpg.
            fs::create_directories((library / file).parent_path());
            std::ofstream(library / file) << file;
        }
        window.open("0 @O1@ OBJE\n1 FILE Photos/Smith/a.jpg\n"
                    "0 @O2@ OBJE\n1 FILE Other/a.jpg\n"
                    "0 @O3@ OBJE\n1 FILE b.png\n"
                    "0 @O4@ OBJE\n1 FILE https://example.org/c.jpg\n");
        // The root is set after opening, so the relative FILE values resolve below the library. It
        // ends in a slash, the form in which the roots are compared later.
        window.doc.setMultimediaRoot({library.string() + "/"});
    }
    ~Pictures() {
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    ScriptOutcome run(const std::string& arguments) {
        return harness.run("doc.consolidatemultimedia " + arguments, documentObjects(*window.index));
    }
    std::string link(const char* id) {
        // The cast gives null for a record of another type and the result is used unchecked, so
        // the id must belong to an OBJE record.
        return std::dynamic_pointer_cast<OBJERecord>(window.record(id))->mmFileName();
    }
    std::string read(const fs::path& file) {
        // A file that does not exist reads as an empty string, so a missing copy shows up as a
        // failed comparison.
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(Consolidation, KeepsSubfoldersRelinksAndMakesTheDestinationTheOnlyRoot) {
    Pictures f;
    // Given just the destination, the command keeps subfolders and changes links. The links look
    // the same afterwards because their paths are relative: what moves is the root they are
    // resolved against.
    const ScriptOutcome outcome = f.run("\"" + f.dest.string() + "\"");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.read(f.dest / "Photos/Smith/a.jpg"), "Photos/Smith/a.jpg");
    EXPECT_EQ(f.read(f.dest / "Other/a.jpg"), "Other/a.jpg");
    EXPECT_EQ(f.link("@O1@"), "Photos/Smith/a.jpg");
    EXPECT_EQ(f.link("@O4@"), "https://example.org/c.jpg") << "web links stay";
    EXPECT_EQ(f.window.doc.multimediaRoot(), std::vector<std::string>{f.dest.string() + "/"});

    // Run again into the same place: everything is there under its name.
    const ScriptOutcome again = f.run("\"" + f.dest.string() + "\", true, TRUE");
    EXPECT_EQ(again.report, "");
    // By the second run the destination is itself the root, so source and target are the same
    // place. A numbered copy would mean that the command had not recognised its own files.
    EXPECT_FALSE(fs::exists(f.dest / "Photos/Smith/a_1.jpg"));

    // One undo leads back past both runs to the library root. It covers the document and not the
    // disk, so the copied files remain.
    f.window.doc.undo().undo();
    EXPECT_EQ(f.window.doc.multimediaRoot(), std::vector<std::string>{f.library.string() + "/"});
    EXPECT_EQ(f.link("@O3@"), "b.png");
    EXPECT_TRUE(fs::exists(f.dest / "b.png")) << "undo keeps the copies";
}

TEST(Consolidation, WithoutSubfoldersSameNamesGetNumbers) {
    Pictures f;
    // With the folders gone, both a.jpg files want one name. The first record keeps it and the
    // second gets _1 before the extension, and its link is changed to match.
    const ScriptOutcome outcome = f.run("\"" + f.dest.string() + "\", false");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.link("@O1@"), "a.jpg");
    EXPECT_EQ(f.link("@O2@"), "a_1.jpg");
    EXPECT_EQ(f.read(f.dest / "a_1.jpg"), "Other/a.jpg");
    EXPECT_EQ(f.link("@O3@"), "b.png");
}

TEST(Consolidation, OnlyCopyingLeavesLinksAndRootsAlone) {
    Pictures f;
    fs::create_directories(f.dest);
    // The name Photos is already taken by a plain file, so the folder cannot be made under it. The
    // number goes to that folder and the path below it stays: Photos/Smith/a.jpg is copied to
    // Photos_1/Smith/a.jpg.
    std::ofstream(f.dest / "Photos") << "a file where a folder would go";
    const ScriptOutcome outcome = f.run("\"" + f.dest.string() + "\", true, false");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.read(f.dest / "Photos_1/Smith/a.jpg"), "Photos/Smith/a.jpg");
    EXPECT_EQ(f.link("@O1@"), "Photos/Smith/a.jpg");
    EXPECT_EQ(f.window.doc.multimediaRoot(), std::vector<std::string>{f.library.string() + "/"});
}

TEST(Consolidation, RefusesWhatItCannotDo) {
    Pictures f;
    // A path below a plain file cannot be made into a folder, which gives a destination that fails
    // without touching permissions.
    std::ofstream(f.folder / "plain") << "x";
    expectRefusals([&](const std::string& arguments) { return f.run(arguments); },
                   {{"\"" + f.dest.string() + "\", maybe", "Preserve paths option for consolidateMultmedia command must be true or false"},
                    {"\"" + f.dest.string() + "\", true, 1", "Change links option for consolidateMultmedia command must be true or false"},
                    {"\"" + (f.folder / "plain" / "inside").string() + "\"",
                     "The destination folder does not exist and could not be created"}});
    const ScriptOutcome list = f.harness.run("createlist l\nl.consolidatemultimedia x");
    EXPECT_TRUE(list.report.starts_with("The target object for consolidateMultmedia command must be a document"));
    // The options are checked before anything is created, so the refused runs leave no destination
    // folder behind.
    EXPECT_FALSE(fs::exists(f.dest));
    // Numbering is for names inside the destination. The destination itself is what the script
    // asked for, so it is not replaced by another folder.
    EXPECT_FALSE(fs::exists(f.folder / "plain_1")) << "no folder under another name";
}

}  // namespace
}  // namespace kl::test
