// Nodes keep their tags as interned numbers and their rare fields in a side
// block; whatever the storage, every field must read back as it was set.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/UndoManager.h"
#include "model/CompactText.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/NodePool.h"
#include "model/TagTable.h"

namespace kl {
namespace {

TEST(TagTable, OneNumberPerSpellingAndLongTagsStayOut) {
    const TagTable::Id birt = TagTable::idFor("BIRT");
    EXPECT_EQ(TagTable::idFor(std::string("BI") + "RT"), birt);
    EXPECT_NE(TagTable::idFor("birt"), birt);
    EXPECT_EQ(TagTable::text(birt), "BIRT");
    EXPECT_EQ(TagTable::text(TagTable::idFor("")), "");
    EXPECT_NE(TagTable::idFor(std::string(TagTable::kLongestInterned, 'X')), TagTable::kNotInterned);
    EXPECT_EQ(TagTable::idFor(std::string(TagTable::kLongestInterned + 1, 'X')), TagTable::kNotInterned);
}

// Threads interning overlapping sets must agree on every number.
TEST(TagTable, ThreadsAgreeOnNumbers) {
    constexpr int kThreads = 4;
    constexpr int kTags = 300;
    std::vector<std::vector<TagTable::Id>> seen(kThreads, std::vector<TagTable::Id>(kTags));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kTags; ++i) {
                const int n = (i * 7 + t * 13) % kTags;
                seen[t][n] = TagTable::idFor("_THR" + std::to_string(n));
            }
        });
    for (auto& th : threads) th.join();
    std::set<TagTable::Id> distinct;
    for (int i = 0; i < kTags; ++i) {
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]);
        EXPECT_EQ(TagTable::text(seen[0][i]), "_THR" + std::to_string(i));
        distinct.insert(seen[0][i]);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kTags));
}

// Many short tags compete for the few numbers a thread remembers: each keeps
// its own number, whatever was looked up before, on this thread and others.
TEST(TagTable, ShortTagsKeepTheirNumbersWhateverWasLookedUpBefore) {
    std::vector<std::string> tags;
    for (int i = 0; i < 600; ++i) {
        // "_A", "_B", ..., "_BA", ... padded with Z to 2 to 7 bytes.
        std::string tag = "_";
        for (int n = i;; n /= 26) {
            tag += static_cast<char>('A' + n % 26);
            if (n < 26) break;
        }
        tag.resize(std::max<std::size_t>(tag.size(), 2 + i % 6), 'Z');
        tags.push_back(tag);
    }
    tags.push_back("A");
    tags.push_back("ABCDEFG");
    tags.push_back("ABCDEFGH");
    std::vector<TagTable::Id> first;
    for (const std::string& tag : tags) first.push_back(TagTable::idFor(tag));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        ASSERT_NE(first[i], TagTable::kNotInterned) << tags[i];
        EXPECT_EQ(TagTable::text(first[i]), tags[i]);
    }
    auto again = [&tags] {
        std::vector<TagTable::Id> ids(tags.size());
        for (std::size_t i = tags.size(); i-- > 0;) ids[i] = TagTable::idFor(tags[i]);
        for (std::size_t i = 0; i < tags.size(); i += 3) ids[i] = TagTable::idFor(std::string(tags[i]));
        return ids;
    };
    EXPECT_EQ(again(), first);
    std::vector<TagTable::Id> elsewhere;
    std::thread([&] { elsewhere = again(); }).join();
    EXPECT_EQ(elsewhere, first);
    // Equal texts are one number, different texts (even one byte apart)
    // are two.
    EXPECT_EQ(TagTable::idFor("DATE"), TagTable::idFor(std::string("DA") + "TE"));
    EXPECT_NE(TagTable::idFor("DATE"), TagTable::idFor("DATF"));
    EXPECT_NE(TagTable::idFor("DAT"), TagTable::idFor(std::string_view("DAT\0", 4)));
}

struct TagCase {
    const char* name;
    std::string first;
    std::string second;
};

class NodeTags : public ::testing::TestWithParam<TagCase> {};

// A tag too long to intern is kept by the node, through a change to an
// interned one and back.
TEST_P(NodeTags, ReadBackThroughChanges) {
    const TagCase& c = GetParam();
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto line = record->addLevel(1, c.first, "x");
    EXPECT_EQ(line->gtag(), c.first);
    line->setGtag(c.second);
    EXPECT_EQ(line->gtag(), c.second);
    line->setGtag(c.first);
    EXPECT_EQ(line->gtag(), c.first);
    EXPECT_EQ(record->findStructureWithTag(c.first, 1), line);
    EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 " + c.first + " x\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeTags,
                         ::testing::Values(TagCase{"ShortToShort", "NOTE", "TEXT"},
                                           TagCase{"LongToShort", std::string(40, 'L'), "NOTE"},
                                           TagCase{"ShortToLong", "NOTE", std::string(200, 'M')},
                                           TagCase{"LongToLong", std::string(33, 'A'), std::string(34, 'B')}),
                         [](const auto& info) { return info.param.name; });

TEST(CompactNode, DamageBitsBeyondTheCommonOnesSurvive) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto line = record->addLevel(1, "NOTE", "x");
    const std::uint32_t high = 1u << 20;
    line->setCorrupt(high | CorruptInvalidTag);
    EXPECT_EQ(line->corrupt(), high | CorruptInvalidTag);
    line->setCorruptBit(CorruptMissingLevel);
    EXPECT_EQ(line->corrupt(), high | CorruptInvalidTag | CorruptMissingLevel);
    line->setCorrupt(CorruptMisorderedLevels);
    EXPECT_EQ(line->corrupt(), static_cast<std::uint32_t>(CorruptMisorderedLevels));
    EXPECT_TRUE(line->isCorrupt(CorruptMisorderedLevels));
    EXPECT_FALSE(line->isCorrupt(high));
}

// Levels a damaged file can hold, in and out of the node's own byte, read
// back and written as they were, and changed back and forth.
TEST(CompactNode, EveryLevelReadsBack) {
    for (const int level : {-1, 0, 1, 99, 127, 128, -127, -128, -129, 1000, std::numeric_limits<int>::max()}) {
        auto line = GEDCOMStructure::make(nullptr, level, "NOTE", "x");
        EXPECT_EQ(line->glevel(), level);
        line->setGlevel(2);
        EXPECT_EQ(line->glevel(), 2);
        line->setGlevel(level);
        EXPECT_EQ(line->glevel(), level);
    }
}

// A line that an undo action still holds when its record goes forgets the
// record: it never answers the record made after it with the same number.
TEST(CompactNode, ALineHeldPastItsRecordForgetsIt) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto birth = record->addLevel(1, "BIRT", "");
    auto date = record->addLevel(2, "DATE", "1800");
    auto death = record->addLevel(1, "DEAT", "");
    EXPECT_EQ(date->theRecord(), record.get());
    record.reset();
    EXPECT_EQ(birth->theRecord(), nullptr);
    EXPECT_EQ(date->theRecord(), nullptr);
    EXPECT_EQ(death->theRecord(), nullptr);
    auto next = std::make_shared<GEDCOMRecord>("@I2@", "INDI");
    EXPECT_EQ(date->theRecord(), nullptr);
    EXPECT_EQ(next->addLevel(1, "NAME", "A /B/")->theRecord(), next.get());
}

// References to the same lines copied and dropped on several threads, weak
// ones locked meanwhile, while the record that holds the lines goes: each
// line is freed once, by whichever thread lets go of it last, and a weak
// reference answers a whole line or nothing.
TEST(CompactNode, LinesHeldOnManyThreadsAreFreedOnce) {
    constexpr int kThreads = 4;
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    std::vector<StructureRef> lines;
    for (int i = 0; i < 200; ++i) lines.push_back(record->addLevel(1, "NOTE", "line " + std::to_string(i)));
    const std::vector<StructureWeak> weak(lines.begin(), lines.end());
    std::vector<std::vector<StructureRef>> held(kThreads, lines);
    lines.clear();
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t, mine = std::move(held[t])]() mutable {
            start.arrive_and_wait();
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < mine.size(); ++i) {
                    const StructureRef copy = mine[i];
                    if (const StructureRef locked = weak[(i + t) % weak.size()].lock()) {
                        EXPECT_TRUE(locked->contents().starts_with("line "));
                    }
                    EXPECT_EQ(copy->gtag(), "NOTE");
                }
            // Each thread lets go in another order.
            if (t % 2) std::reverse(mine.begin(), mine.end());
            mine.clear();
        });
    start.arrive_and_wait();
    record.reset();
    for (auto& thread : threads) thread.join();
    for (const auto& line : weak) EXPECT_TRUE(line.expired());
}

// Records made and dropped on several threads each keep a number of their
// own, which their lines find them by.
TEST(CompactNode, RecordsOnManyThreadsFindTheirLines) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            std::vector<std::shared_ptr<GEDCOMRecord>> kept;
            for (int i = 0; i < 2000; ++i) {
                auto record = std::make_shared<GEDCOMRecord>("@I" + std::to_string(i) + "@", "INDI");
                if (record->addLevel(1, "NAME", "x")->theRecord() != record.get()) ++wrong;
                if (i % 3 == 0) kept.push_back(std::move(record));
            }
            for (const auto& record : kept)
                if (record->structures().front()->theRecord() != record.get()) ++wrong;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CompactNode, RareFieldsStartEmptyAndKeepWhatIsSet) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto line = record->addLevel(1, "NOTE", "x");
    EXPECT_TRUE(line->returnValue().isNull());
    EXPECT_FALSE(line->quickComment().has_value());
    line->setReturnValue(Value("done"));
    line->setQuickComment("remember");
    EXPECT_EQ(line->returnValue(), Value("done"));
    EXPECT_EQ(line->quickComment(), std::optional<std::string>("remember"));
    EXPECT_EQ(line->gtag(), "NOTE");
    EXPECT_EQ(line->corrupt(), 0u);
    line->setQuickComment(std::nullopt);
    EXPECT_FALSE(line->quickComment().has_value());
    EXPECT_EQ(line->returnValue(), Value("done"));
}

// Only nodes with children hold a list; a caller's view of a node's
// children keeps tracking the node through removals and additions.
TEST(CompactNode, AViewOfTheChildrenFollowsTheNode) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto birth = record->addLevel(1, "BIRT", "");
    EXPECT_TRUE(birth->structures().empty());
    EXPECT_TRUE(birth->empty());
    record->addLevel(2, "DATE", "1800");
    const auto& list = birth->structures();
    EXPECT_EQ(list.size(), 1u);
    birth->removeChildren();
    EXPECT_TRUE(list.empty());
    record->addLevel(2, "PLAC", "Here");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->gtag(), "PLAC");
    EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 BIRT\n2 PLAC Here\n");
}

// Side fields set on a node without children, then children added and
// taken away: neither disturbs the other.
TEST(CompactNode, SideFieldsAndChildrenLiveSideBySide) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto note = record->addLevel(1, std::string(40, 'T'), "x");
    note->setQuickComment("memo");
    note->setCorrupt(1u << 18);
    record->addLevel(2, "CONT", "more");
    EXPECT_EQ(note->structures().size(), 1u);
    EXPECT_EQ(note->gtag(), std::string(40, 'T'));
    EXPECT_EQ(note->quickComment(), std::optional<std::string>("memo"));
    EXPECT_EQ(note->corrupt(), 1u << 18);
    note->setStructures({});
    EXPECT_TRUE(note->structures().empty());
    EXPECT_EQ(note->quickComment(), std::optional<std::string>("memo"));
}

// A child list grown past the pool's largest block, then changed at both
// ends and in the middle: every line is kept once, in order, and a side
// field made while the list is walked leaves the walk's view intact.
TEST(CompactNode, ALongChildListKeepsItsLinesThroughEdits) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto event = record->addLevel(1, "EVEN", "");
    for (int i = 0; i < 70; ++i) record->addLevel(2, i % 10 == 0 ? "NOTE" : "_X", std::to_string(i));
    ASSERT_EQ(event->structures().size(), 70u);
    std::vector<std::string> seen;
    for (const auto& child : event->structures()) {
        if (seen.empty()) event->setQuickComment("walked");
        seen.emplace_back(child->contents());
    }
    ASSERT_EQ(seen.size(), 70u);
    EXPECT_EQ(seen.back(), "69");

    const auto first = event->structures().front();
    event->moveStructure(first, nullptr);  // to the end
    event->insertChild(GEDCOMStructure::make(record.get(), 2, "_Y", "new"), event->structures()[9].get());
    event->removeChild("NOTE", true);
    std::vector<std::string> contents;
    for (const auto& child : event->structures()) contents.emplace_back(child->contents());
    ASSERT_EQ(contents.size(), 64u);
    EXPECT_EQ(contents.front(), "1");
    EXPECT_EQ(contents[8], "9");
    EXPECT_EQ(contents[9], "new");
    EXPECT_EQ(contents[10], "11");
    EXPECT_EQ(contents.back(), "69");
    EXPECT_EQ(event->quickComment(), std::optional<std::string>("walked"));

    GEDCOMObject::StructureList copy(event->structures());
    event->setStructures(std::move(copy));
    EXPECT_EQ(event->structures().size(), 64u);
    EXPECT_THROW((void)event->structures().at(64), std::out_of_range);
}

// A record three levels deep, with the lines the pointer tests look for.
struct EventTree {
    std::shared_ptr<GEDCOMRecord> record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    StructureRef birth = record->addLevel(1, "BIRT", "");
    StructureRef date = record->addLevel(2, "DATE", "1800");
    StructureRef source = record->addLevel(2, "SOUR", "@S1@");
    StructureRef page = record->addLevel(3, "PAGE", "12");
    StructureRef death = record->addLevel(1, "DEAT", "");
    StructureRef deathDate = record->addLevel(2, "DATE", "1850");
};

// A line's own pointer is the one its record's tree holds, at any depth, and
// holds the line as the tree's does; a record answers its own.
TEST(CompactNode, OwnPointerIsTheOneTheTreeHolds) {
    const EventTree tree;
    const auto& [record, birth, date, source, page, death, deathDate] = tree;
    EXPECT_EQ(record->shared_from_this(), std::static_pointer_cast<GEDCOMObject>(record));
    EXPECT_EQ(record->weakRecord().lock(), record);
    for (const auto& line : {birth, date, source, page}) {
        EXPECT_EQ(line->shared_from_this().get(), line.get()) << line->gtag();
        const GEDCOMStructure& constant = *line;
        EXPECT_EQ(constant.shared_from_this().get(), line.get());
    }
    // Taking a pointer adds an owner, like the standard form.
    const long owners = page.use_count();
    {
        auto held = page->shared_from_this();
        EXPECT_EQ(page.use_count(), owners + 1);
    }
    EXPECT_EQ(page.use_count(), owners);
}

// Outside any record's tree a line still answers its own pointer, which
// keeps it alive after every other owner is gone; a weak reference answers
// it for exactly as long.
TEST(CompactNode, StructureOutsideATreeIsHeldByItsOwnPointer) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    auto birth = record->addLevel(1, "BIRT", "");
    record->addLevel(2, "DATE", "1800");
    record->removeChildren();
    // Each case hands over the only reference there is.
    auto check = [](StructureRef line, std::size_t children) {
        const StructureWeak weak(line);
        const GEDCOMObjectWeak weakNode(line);
        std::shared_ptr<GEDCOMObject> held = line->shared_from_this();
        ASSERT_EQ(held.get(), line.get());
        line.reset();
        EXPECT_EQ(weak.lock().get(), held.get());
        EXPECT_EQ(weakNode.lock(), held);
        EXPECT_EQ(held->structures().size(), children);  // a removed line keeps its own lines
        held.reset();
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(weakNode.expired());
    };
    check(std::move(birth), 1);
    check(GEDCOMStructure::make(), 0);
}

// Searches hand back the tree's own pointers, and a parent's pointer that
// is the receiver's when the receiver itself is the parent.
TEST(CompactNode, SearchResultsAreTheTreesPointers) {
    const EventTree tree;
    const auto& [record, birth, date, source, page, death, deathDate] = tree;
    EXPECT_EQ(record->findStructureWithTag("DATE"), date);
    EXPECT_EQ(record->findStructureWithTag("DATE", "1850", 2), deathDate);
    EXPECT_EQ(birth->findStructureWithTag("BIRT", 1), birth);
    EXPECT_EQ(birth->findStructureWithTag("DEAT", 1), nullptr);
    const auto all = record->findAllChildren("DATE");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], date);
    EXPECT_EQ(all[1], deathDate);
    EXPECT_EQ(death->findAllChildren("DEAT").front(), death);
    const auto pairs = record->findAllStructuresWithTag("DATE", std::nullopt);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].structure, date);
    EXPECT_EQ(pairs[0].parent, birth);
    EXPECT_EQ(pairs[1].parent, death);
    const auto own = death->findAllStructuresWithTag("DATE", std::nullopt);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].parent, death);
}

// A line's text sits inline up to 15 bytes and in a pool block beyond; every
// length must read back whole, through a change and its undo, bytes and all.
TEST(CompactText, EveryLengthReadsBackThroughAChangeAndItsUndo) {
    const std::string nul("a\0b", 3);
    const std::string texts[] = {"",
                                 "x",
                                 std::string(CompactText::kInline, 'i'),
                                 std::string(CompactText::kInline + 1, 'h'),
                                 "Tr\xC3\xB8ndelag, \xC3\x85sen",
                                 nul + std::string(20, '\0') + nul,
                                 std::string(NodePool::kLargest, 'p'),
                                 std::string(NodePool::kLargest + 1, 'q'),
                                 std::string(70000, 'n')};
    UndoManager undo;
    auto record = std::make_shared<GEDCOMRecord>("@N1@", "NOTE");
    record->setUndoManager(&undo);
    auto line = GEDCOMStructure::make(record.get(), 1, "NOTE", "start");
    record->addStructure(line);
    std::string before = "start";
    for (const std::string& text : texts) {
        const std::size_t size = text.size();
        auto fresh = GEDCOMStructure::make(record.get(), 1, "NOTE", text);
        EXPECT_EQ(fresh->contents(), text) << size;
        line->setContents(text);
        EXPECT_EQ(line->contents(), text) << size;
        EXPECT_EQ(line->contents().size(), size);
        undo.undo();
        EXPECT_EQ(line->contents(), before) << "undone, " << size;
        undo.redo();
        EXPECT_EQ(line->contents(), text) << "redone, " << size;
        before = text;
    }
}

// Setting a text from a view of the text it replaces must copy before it
// frees; moves hand the bytes over and leave the source empty.
TEST(CompactText, AssigningItsOwnViewAndMovingKeepTheBytes) {
    for (const std::size_t size : {std::size_t{10}, std::size_t{40}}) {
        std::string text(size, 'a');
        text.back() = 'z';
        CompactText compact(text);
        compact = compact.view().substr(1);
        EXPECT_EQ(compact.view(), text.substr(1)) << size;
        CompactText moved(std::move(compact));
        EXPECT_EQ(moved.view(), text.substr(1));
        EXPECT_TRUE(compact.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
        CompactText copy(moved);
        moved = std::move(copy);
        EXPECT_EQ(moved.view(), text.substr(1));
        const CompactText& same = moved;
        moved = same;
        EXPECT_EQ(moved.view(), text.substr(1)) << "self-assignment, " << size;
    }
}

}  // namespace
}  // namespace kl
