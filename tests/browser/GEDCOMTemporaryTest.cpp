// Template frames: made for present and missing structures, children taken
// out without touching the record, tab stops kept per run, and record paths
// evaluated on a frame.
#include <gtest/gtest.h>

#include "browser/GEDCOMTemporary.h"
#include "document/GEDCOMModel.h"
#include "document/KLExpression.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// Makes frames for a structure that exists and for one that does not, and checks how they can be
// searched, emptied and used as the start of a path. A frame refers to the same child nodes as the
// record but keeps its own list of them, so taking a child out changes only the frame. frameFor
// makes the frame of a present structure. eval runs a path on a frame and then stores in it the
// last structure and parent reached, which the last test reads back.
class Frames : public testing::Test {
protected:
    void SetUp() override {
        model.setInputGed(
            "0 HEAD\n"
            "0 @I1@ INDI\n"
            "1 NAME Ada /Byron/\n"
            "1 BIRT\n"
            "2 DATE 10 DEC 1815\n"
            "2 PLAC London\n"
            "2 SOUR @S1@\n"
            "3 PAGE 12\n"
            "0 @S1@ SOUR\n"
            "1 TITL Parish book\n"
            "0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, false);
        person = model.recordWithID("@I1@");
        birth = person->findChild("BIRT", false);
        // The BIRT line has no value of its own; this text and the quick comment give the
        // "contents" and "_MEMO" paths something to find.
        birth->changeContents("Y");
        birth->setQuickComment("at home");
    }
    // Tag, level and contents are passed beside the structure because a frame can also be made
    // with no structure to take them from.
    std::shared_ptr<GEDCOMTemporary> frameFor(const StructureRef& s) {
        return GEDCOMTemporary::makeWithTag(s->gtag(), s->glevel(), std::string(s->contents()), s);
    }
    std::string eval(const std::shared_ptr<GEDCOMTemporary>& frame, const std::string& path) {
        KLExpression e(path);
        std::string value = e.valueInRecord(*frame, *person, &model);
        // Has to follow valueInRecord, which is what finds the last structure and parent.
        frame->setLastStructure(e.lastStructure(), e.lastParent());
        return value;
    }

    GEDCOMModel model;
    std::shared_ptr<GEDCOMRecord> person;
    StructureRef birth;
};

TEST_F(Frames, FrameTakesTheShapeOfItsStructure) {
    auto frame = frameFor(birth);
    EXPECT_EQ(frame->structure(), birth);
    EXPECT_EQ(frame->recordType(), "BIRT");
    // A frame gives the contents of its structure as its record id, here the "Y" from the set-up.
    EXPECT_EQ(frame->grecordID(), "Y");
    EXPECT_EQ(frame->glevel(), 1);
    EXPECT_EQ(GEDCOMObject::StructureList(frame->structures()), GEDCOMObject::StructureList(birth->structures()));
    EXPECT_EQ(frame->quickComment(), std::optional<std::string>("at home"));
    EXPECT_FALSE(frame->defaultCellLocked());
    EXPECT_FALSE(frame->hideExcess());
    EXPECT_EQ(frame->description(), "Temporary Record/Structure: 1 BIRT Y");
}

TEST_F(Frames, FrameForAMissingStructureIsEmpty) {
    // Without a structure the frame has just the tag and level it was given.
    auto frame = GEDCOMTemporary::makeWithTag("DEAT", 1, "", nullptr);
    EXPECT_EQ(frame->structure(), nullptr);
    EXPECT_TRUE(frame->structures().empty());
    EXPECT_EQ(frame->quickComment(), std::nullopt);
    EXPECT_EQ(frame->gtag(), "DEAT");
    EXPECT_EQ(frame->glevel(), 1);
}

TEST_F(Frames, TakingChildrenOutLeavesTheRecordWhole) {
    const std::string before = person->gedcomString();
    auto frame = frameFor(birth);
    // With true the child is taken out of the frame's list. After DATE and SOUR are gone only PLAC
    // is left there, while the birth still has all three.
    auto date = frame->findChild("DATE", true);
    ASSERT_TRUE(date);
    EXPECT_EQ(frame->findChildren("SOUR", true).size(), 1u);
    EXPECT_EQ(frame->structures().size(), 1u);
    EXPECT_EQ(birth->structures().size(), 3u);
    EXPECT_EQ(birth->findChild("DATE", false), date);
    EXPECT_EQ(person->gedcomString(), before);
    frame.reset();  // the record's nodes outlive the frame
    EXPECT_EQ(person->gedcomString(), before);
}

TEST_F(Frames, ChildTemplateTabStopsStayItsOwn) {
    auto parent = frameFor(birth);
    parent->setTabs({40, 120});
    auto child = GEDCOMTemporary::makeWithTag("DATE", 2, "", nullptr);
    child->copyTabs(parent->tabs());
    // The stops were copied from the parent, so a third one set here must not show up in the
    // parent's two.
    child->setTabs({40, 120, 200});
    EXPECT_EQ(parent->tabs(), (std::vector<double>{40, 120}));
}

struct FramePath {
    const char* path;
    const char* expected;
};

TEST_F(Frames, RecordPathsEvaluateOnFrames) {
    auto frame = frameFor(birth);
    // SOUR.TITL follows the pointer into the source record, while SOUR.s gives the pointer's own
    // text. "rec" and "id" answer for the individual around the frame, not for the frame, and a
    // missing child gives an empty text.
    const FramePath present[] = {
        {"DATE", "10 DEC 1815"},
        {"DATE.year", "1815"},
        {"PLAC", "London"},
        {"SOUR.TITL", "Parish book"},
        {"SOUR.s", "@S1@"},
        {"_MEMO", "at home"},
        {"contents", "Y"},
        {"tag", "BIRT"},
        {"level", "1"},
        {"rec", "INDI"},
        {"id", "@I1@"},
        {"parent", "@I1@"},
        {"parent.NAME", "Ada /Byron/"},
        {"count.SOUR", "1"},
        {"NOTE", ""},
    };
    for (const auto& c : present) EXPECT_EQ(eval(frame, c.path), c.expected) << c.path;

    // What a structure command took out is no longer found through the frame.
    frame->findChild("PLAC", true);
    EXPECT_EQ(eval(frame, "PLAC"), "");

    auto missing = GEDCOMTemporary::makeWithTag("DEAT", 1, "", nullptr);
    // A frame without a structure has no parent, even though the individual is passed along, and
    // NAME is not looked up in that individual instead.
    const FramePath absent[] = {{"DATE", ""}, {"parent", ""}, {"_MEMO", ""}, {"tag", "DEAT"}, {"NAME", ""}};
    for (const auto& c : absent) EXPECT_EQ(eval(missing, c.path), c.expected) << c.path;
}

TEST_F(Frames, FrameKeepsWhatTheLastExpressionReached) {
    auto frame = frameFor(birth);
    eval(frame, "DATE");
    EXPECT_EQ(frame->lastPathStructure(), birth->findChild("DATE", false));
    // DATE was found directly in the frame, so the parent is the frame itself and not the birth it
    // was made from.
    EXPECT_EQ(frame->lastPathParent().get(), frame.get());
    eval(frame, "parent");
    // The path ended at the record, which has no parent of its own.
    EXPECT_EQ(frame->lastPathStructure(), person);
    EXPECT_EQ(frame->lastPathParent(), nullptr);
    eval(frame, "NOTE");
    // A path that finds nothing leaves no structure but still names the frame as the parent in
    // which NOTE is missing.
    EXPECT_EQ(frame->lastPathStructure(), nullptr);
    EXPECT_EQ(frame->lastPathParent().get(), frame.get());
}

}  // namespace
}  // namespace kl
