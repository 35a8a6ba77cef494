// A list two writers write: what one changed since it read the list goes
// over the list as the other left it, value by value, rows of a table by
// their names; and writers that update one file at once lose none of each
// other's entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ListChanges.h"
#include "foundation/PropertyList.h"
#include "foundation/ValuePrinter.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// A table of named rows: [name, value].
Value row(const char* name, int value) { return Value(Array{Value(name), Value(value)}); }

// Gives the name by which rows of the three lists are paired: row("x", 1) gives "x". An element
// that is no array, is empty or does not start with a string has no name, as with those of "font",
// which are matched by place instead. The empty check has to come before the first element is
// read.
std::optional<std::string> rowName(const Value& element) {
    const Array* row = element.array();
    if (!row || row->empty() || !(*row)[0].string()) return std::nullopt;
    return *(*row)[0].string();
}

// Each case edits two copies of one base, as two writers that read the same list would, and
// compares the merge with a third copy that carries the expected outcome.
TEST(ListChanges, WhatOneWriterChangedGoesOverWhatTheOtherLeft) {
    // Holds one of each shape the merge treats differently: plain entries, a nested dictionary, an
    // array of named rows and an array whose elements have no names.
    const Dictionary base{{"a", 1}, {"b", 2}, {"colours", Value(Dictionary{{"red", 1}, {"blue", 2}})},
                          {"rows", Value(Array{row("x", 1), row("y", 2), row("z", 3)})},
                          {"font", Value(Array{Value("Serif"), Value(12), Value(0)})}};
    // Edits are functions so that a case states only what changes. Those that reach into
    // "colours", "rows" or "font" rely on base holding these with the right type, since they use
    // the pointers unchecked.
    struct Case {
        const char* name;
        std::function<void(Dictionary&)> mine, theirs;
        std::function<void(Dictionary&)> expected;  // applied to base
    } const cases[] = {
        {"nothing changed here: the file as it is", [](Dictionary&) {}, [](Dictionary& d) { d.set("a", 9); },
         [](Dictionary& d) { d.set("a", 9); }},
        {"different entries", [](Dictionary& d) { d.set("a", 5); }, [](Dictionary& d) { d.set("b", 7); },
         [](Dictionary& d) {
             d.set("a", 5);
             d.set("b", 7);
         }},
        {"one entry both changed: this writer's, the later", [](Dictionary& d) { d.set("a", 5); },
         [](Dictionary& d) { d.set("a", 7); }, [](Dictionary& d) { d.set("a", 5); }},
        {"entries added and removed on each side",
         [](Dictionary& d) {
             d.set("new here", 1);
             d.remove("b");
         },
         [](Dictionary& d) {
             d.set("new there", 2);
             d.remove("a");
         },
         [](Dictionary& d) {
             // Both removals hold and both additions stay: "b" goes by this writer, "a" by the
             // other, and neither side's new entry displaces the other's.
             d.remove("a");
             d.remove("b");
             d.set("new there", 2);
             d.set("new here", 1);
         }},
        {"a changed entry the other removed comes back", [](Dictionary& d) { d.set("a", 5); },
         [](Dictionary& d) { d.remove("a"); },
         [](Dictionary& d) {
             // Taking "a" out first makes it an entry added anew to what the other left, rather
             // than one changed in place.
             d.remove("a");
             d.set("a", 5);
         }},
        {"nested entries one by one",
         [](Dictionary& d) { d.get("colours")->dictionary()->set("red", 8); },
         [](Dictionary& d) { d.get("colours")->dictionary()->set("blue", 9); },
         [](Dictionary& d) { d.set("colours", Value(Dictionary{{"red", 8}, {"blue", 9}})); }},
        {"an array of one length: element by element",
         [](Dictionary& d) { (*d.get("font")->array())[2] = Value(1); },
         [](Dictionary& d) { (*d.get("font")->array())[0] = Value("Sans"); },
         [](Dictionary& d) { d.set("font", Value(Array{Value("Sans"), Value(12), Value(1)})); }},
        {"rows by name, though the other moved them",
         [](Dictionary& d) { (*d.get("rows")->array())[0] = row("x", 10); },
         [](Dictionary& d) { d.set("rows", Value(Array{row("z", 30), row("y", 2), row("x", 1)})); },
         [](Dictionary& d) { d.set("rows", Value(Array{row("z", 30), row("y", 2), row("x", 10)})); }},
        {"a row added here follows its row; one removed here goes; one added there stays",
         [](Dictionary& d) { d.set("rows", Value(Array{row("x", 1), row("w", 4), row("z", 3)})); },
         [](Dictionary& d) { d.set("rows", Value(Array{row("x", 1), row("y", 2), row("z", 3), row("v", 5)})); },
         [](Dictionary& d) { d.set("rows", Value(Array{row("x", 1), row("w", 4), row("z", 3), row("v", 5)})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from base, so that the edits of one case do not pile up in the next.
        Dictionary mine = base, theirs = base, expected = base;
        c.mine(mine);
        c.theirs(theirs);
        c.expected(expected);
        // The order of the lists matters: what both read, then this writer's, then the other's.
        // With rows x, y, z in base, x, w, z here and x, y, z, v there, y counts as removed here
        // and w as added after x, while v is kept from the other, which gives x, w, z, v.
        EXPECT_EQ(list_changes::merged(Value(base), Value(mine), Value(theirs), rowName), Value(expected));
    }
}

// Where both writers changed one value to different values the later
// writer's goes over the other's: that is what a writer asks about first.
TEST(ListChanges, AClashIsOneValueBothWritersChangedDifferently) {
    const Dictionary base{{"a", 1}, {"b", 2}, {"rows", Value(Array{row("x", 1), row("y", 2)})},
                          {"font", Value(Array{Value("Serif"), Value(12), Value(0)})}};
    struct Case {
        const char* name;
        std::function<void(Dictionary&)> mine, theirs;
        // True only when both sides changed the same value and ended up apart: "a" set to 5 and 5
        // is no clash, 5 and 7 is one. A removal counts as a change. "font" grown to four elements
        // here and cut to two there can no longer be matched by place, so the whole array clashes.
        bool clash;
    } const cases[] = {
        {"nothing changed here", [](Dictionary&) {}, [](Dictionary& d) { d.set("a", 9); }, false},
        {"different entries", [](Dictionary& d) { d.set("a", 5); }, [](Dictionary& d) { d.set("b", 7); }, false},
        {"one entry changed alike", [](Dictionary& d) { d.set("a", 5); }, [](Dictionary& d) { d.set("a", 5); }, false},
        {"one entry changed differently", [](Dictionary& d) { d.set("a", 5); }, [](Dictionary& d) { d.set("a", 7); },
         true},
        {"changed here, removed there", [](Dictionary& d) { d.set("a", 5); }, [](Dictionary& d) { d.remove("a"); },
         true},
        {"added on both sides differently", [](Dictionary& d) { d.set("c", 1); }, [](Dictionary& d) { d.set("c", 2); },
         true},
        {"other rows, though the other moved them",
         [](Dictionary& d) { (*d.get("rows")->array())[0] = row("x", 10); },
         [](Dictionary& d) { d.set("rows", Value(Array{row("y", 20), row("x", 1)})); }, false},
        {"one row changed differently", [](Dictionary& d) { (*d.get("rows")->array())[0] = row("x", 10); },
         [](Dictionary& d) { (*d.get("rows")->array())[0] = row("x", 20); }, true},
        {"other elements of an array", [](Dictionary& d) { (*d.get("font")->array())[2] = Value(1); },
         [](Dictionary& d) { (*d.get("font")->array())[0] = Value("Sans"); }, false},
        {"an array that changed length on both sides",
         [](Dictionary& d) { d.get("font")->array()->push_back(Value(1)); },
         [](Dictionary& d) { d.get("font")->array()->pop_back(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dictionary mine = base, theirs = base;
        c.mine(mine);
        c.theirs(theirs);
        // Takes the same lists in the same order as merged, so a writer can ask first and then
        // merge with the same values.
        EXPECT_EQ(list_changes::clash(Value(base), Value(mine), Value(theirs), rowName), c.clash);
    }
}

// Gives each test an empty folder of its own, which lets a test count the entries to find files
// left behind.
class ListChangesFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = test::scratchPath("kl-list-changes");
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Both writers start from width 110 and height 64. The other saves height 200, this one then saves
// width 150, and the file must end with 150 and 200.
TEST_F(ListChangesFiles, AWriterPutsItsChangesOverTheFileAsItIsNow) {
    const fs::path path = folder_ / "Editing.plist";
    // Stays unchanged as what this writer last saw; writeOver finds this writer's changes by
    // comparing the new list with it.
    const Dictionary read{{"width", 110}, {"height", 64}};
    ASSERT_TRUE(PropertyList::writeFile(Value(read), path));
    // The other program saved its change since this one read the file.
    ASSERT_TRUE(PropertyList::writeFile(Value(Dictionary{{"width", 110}, {"height", 200}}), path));
    std::string error;
    ASSERT_TRUE(list_changes::writeOver(path, read, Dictionary{{"width", 150}, {"height", 64}}, {}, &error)) << error;
    // Writing this writer's list whole would have put the height back to 64.
    EXPECT_EQ(PropertyList::readDictionaryFile(path), (Dictionary{{"width", 150}, {"height", 200}}));

    // With nothing changed here the file is not written at all.
    struct stat before {}, after {};
    // Equal contents would not tell a skipped write from one that wrote the same list again. The
    // inode does: a new file exists beside the old one until it is renamed, so it has another
    // number.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(list_changes::writeOver(path, read, read));
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a write renames a new file over it";
    EXPECT_EQ(PropertyList::readDictionaryFile(path), (Dictionary{{"width", 150}, {"height", 200}}));

    // A file that holds no list (gone, or damaged) gets this writer's whole.
    for (const char* bytes : {"", "not a list"}) {
        fs::remove(path);
        // Text without characters creates no file, so that round runs with the path gone; other
        // text leaves a file that cannot be read as a list.
        if (*bytes) std::ofstream(path) << bytes;
        ASSERT_TRUE(list_changes::writeOver(path, read, Dictionary{{"width", 150}}));
        EXPECT_EQ(PropertyList::readDictionaryFile(path), (Dictionary{{"width", 150}}));
    }
    // Counts the folder's entries after all the writes above: the list itself must be the only
    // one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "no temporary left";
}

// Each writer reads the file in its turn: an entry another added between a
// writer's read and its write would otherwise be lost.
TEST_F(ListChangesFiles, WritersUpdatingOneFileAtOnceLoseNoneOfEachOthersEntries) {
    // No file is there at first, so whichever writer comes first is handed no list and starts from
    // an empty one.
    const fs::path path = folder_ / "shared.plist";
    constexpr int kWriters = 4, kRounds = 25;
    // Atomic because all the writers count in it; the check itself waits until they have ended.
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    // Each thread takes its own copy of w, which the loop goes on changing. The rest is shared by
    // reference and outlives the threads, as they are joined below.
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round) {
                // The new list is built inside the callback from the one handed to it. A list read
                // before the call could be out of date by the writer's turn and would wipe out
                // what others added meanwhile.
                const bool written = PropertyList::updateDictionaryFile(path, [&](std::optional<Dictionary> now) {
                    Dictionary list = now.value_or(Dictionary{});
                    // The key is unique to writer and round, from w0r0 to w3r24, so a lost update
                    // shows as a missing entry and not as one value over another.
                    list.set("w" + std::to_string(w) + "r" + std::to_string(round), round);
                    return std::optional<Dictionary>(std::move(list));
                });
                if (!written) ++failed;
            }
        });
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed, 0);
    const auto back = PropertyList::readDictionaryFile(path);
    ASSERT_TRUE(back);
    // 4 writers of 25 rounds make 100 different keys; any update lost to another writer leaves
    // fewer.
    EXPECT_EQ(back->size(), std::size_t(kWriters * kRounds));
}

}  // namespace
}  // namespace kl
