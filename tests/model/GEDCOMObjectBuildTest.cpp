/*
 * Builds records from loose lines and checks three results together: where each line lands in the
 * tree, which corruption bits it carries, and whether the record writes the same lines back. A
 * table drives the parameterized body, which adds a case's lines in order, writes the record and
 * walks it for the bits. Order counts, since a line finds its parent among those added earlier.
 * The single tests that follow cover lines without a level and structures made outside a record.
 */
#include <gtest/gtest.h>

#include "TreeTestSupport.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

struct Line {
    int level;
    const char* tag;
    const char* contents;
};

struct BuildCase {
    const char* name;
    std::vector<Line> lines;
    const char* written;
    // Corruption bits of each structure in depth-first order.
    std::vector<std::uint32_t> bits;
};

class TreeBuilding : public ::testing::TestWithParam<BuildCase> {};

TEST_P(TreeBuilding, KeepsLevelsMarksDamageAndWritesBack) {
    const BuildCase& c = GetParam();
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    for (const Line& l : c.lines) record->addLevel(l.level, l.tag, l.contents);
    EXPECT_EQ(record->gedcomString(), c.written);
    std::vector<std::uint32_t> bits;
    // The walk also visits the record itself, which no case lists, so it is left out by address.
    record->walk([&](GEDCOMObject& n) {
        if (&n != record.get()) bits.push_back(n.corrupt());
        return GEDCOMObject::WalkStep::Continue;
    });
    // Comparing whole vectors also catches a structure too many or too few.
    EXPECT_EQ(bits, c.bits);
}

// Bit 4 marks a line more than one level below its parent: DATE at 3 under BIRT at 1. PLAC at 2
// after it hangs on BIRT again and stays at 0. Bit 2 marks a tag that is empty or has 32
// characters; 31 is still sound.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeBuilding,
    ::testing::Values(
        BuildCase{"WellFormed",
                  {{1, "BIRT", ""}, {2, "DATE", "1 JAN 1900"}, {2, "PLAC", "Rome"}, {1, "SEX", "M"}},
                  "0 @I1@ INDI\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Rome\n1 SEX M\n",
                  {0, 0, 0, 0}},
        BuildCase{"LevelJumpStaysAtItsLevelWithBit4",
                  {{1, "BIRT", ""}, {3, "DATE", "1 JAN 1900"}, {1, "DEAT", "Y"}},
                  "0 @I1@ INDI\n1 BIRT\n3 DATE 1 JAN 1900\n1 DEAT Y\n",
                  {0, 4, 0}},
        BuildCase{"FirstLineTooDeepHangsOnRecord", {{2, "DATE", "1900"}}, "0 @I1@ INDI\n2 DATE 1900\n", {4}},
        BuildCase{"LineAfterJumpFindsShallowerParent",
                  {{1, "BIRT", ""}, {3, "DATE", "X"}, {2, "PLAC", "P"}},
                  "0 @I1@ INDI\n1 BIRT\n3 DATE X\n2 PLAC P\n",
                  {0, 4, 0}},
        BuildCase{"EmptyAndLongTagsAreMarked",
                  {{1, "", ""}, {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF", "x"}, {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", "y"}},
                  "0 @I1@ INDI\n1\n1 ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF x\n1 ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE y\n",
                  {2, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeBuilding, LineWithoutLevelKeepsItsRawTextAndBit1) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    record->addLevel(1, "NAME", "Ann");
    // What the line parser hands over for "99999999999999999999 NOTE x":
    // a level number too large for an integer is no level at all.
    auto raw = record->addNoLevel("99999999999999999999 NOTE x");
    record->addLevel(1, "SEX", "F");
    EXPECT_EQ(raw->glevel(), -1);
    EXPECT_EQ(raw->corrupt(), CorruptMissingLevel);
    EXPECT_EQ(record->gedcomString(), "0 @I1@ INDI\n1 NAME Ann\n99999999999999999999 NOTE x\n1 SEX F\n");
    EXPECT_FALSE(record->isMarkedInSource()) << "bit 1 is not a record-level mark";
    EXPECT_TRUE(raw->isMarkedInSource());
}

TEST(TreeBuilding, StructureMadeWithNegativeLevelGetsBit1NotBit2) {
    // The empty tag alone would earn bit 2, as in the table; with the level missing too, bit 1
    // stands by itself.
    auto s = GEDCOMStructure::make(nullptr, -1, "", "raw");
    EXPECT_EQ(s->corrupt(), CorruptMissingLevel);
    auto placeholder = GEDCOMStructure::make();
    EXPECT_EQ(placeholder->glevel(), 1);
    EXPECT_EQ(placeholder->gtag(), "@@@@");
    EXPECT_EQ(placeholder->corrupt(), 0u);
}

TEST(TreeBuilding, AddStructureAtLevelPlacesWithoutMarking) {
    auto record = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    record->addLevel(1, "BIRT", "");
    // Two levels below BIRT, a gap that addLevel would mark with bit 4.
    auto date = GEDCOMStructure::make(record.get(), 3, "DATE", "1900");
    record->addStructureAtLevel(date);
    EXPECT_EQ(date->corrupt(), 0u);
    EXPECT_EQ(record->structures()[0]->structures()[0], date);
}

}  // namespace
}  // namespace kl
