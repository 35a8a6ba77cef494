// Individuals and families dropped on the boxes of tree charts: parents,
// spouses and children made from a drop, the drops refused, the duplicate
// alerts, the spouse-or-child question, and one undo step per drop.
#include <gtest/gtest.h>

#include "ChartsTestSupport.h"
#include "charts/ChartDrop.h"
#include "foundation/UndoManager.h"

namespace kl {
namespace {

using Box = ChartDrop::Box;
using Answer = ChartDrop::Answer;

// Ola, Tova and Uli have no parents; Pim's parents family has only a
// father; Rue is a man with no family of his own; Sal has one without a
// husband, Wim one without a wife.
constexpr const char* kPeople =
    "0 @I1@ INDI\n1 NAME Ola /Brisk/\n1 SEX F\n"
    "0 @I2@ INDI\n1 NAME Pim /Brisk/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @I3@ INDI\n1 NAME Quin /Brisk/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Rue /Lark/\n1 SEX M\n"
    "0 @I5@ INDI\n1 NAME Sal /Fenn/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @I6@ INDI\n1 NAME Tova /Fenn/\n1 SEX F\n"
    "0 @I7@ INDI\n1 NAME Uli /Moss/\n1 SEX U\n"
    "0 @I8@ INDI\n1 NAME Vera /Moss/\n1 SEX F\n"
    "0 @I9@ INDI\n1 NAME Wim /Oake/\n1 SEX M\n1 FAMS @F3@\n"
    "0 @F1@ FAM\n1 HUSB @I3@\n1 CHIL @I2@\n"
    "0 @F2@ FAM\n1 WIFE @I5@\n"
    "0 @F3@ FAM\n1 HUSB @I9@\n";

class ChartDrops : public ::testing::Test {
protected:
    test::TreeFixture fixture{kPeople};
    std::vector<std::string> said;
    Answer answer = Answer::Cancel;
    ChartDrop::Asking asking{[this](const std::string& m, const std::string& i) { said.push_back(m + " / " + i); },
                             [this](const std::string& q) {
                                 said.push_back(q);
                                 return answer;
                             }};

    GEDCOMModel& model() { return fixture.doc.gedcomModel(); }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return model().recordWithID(id); }
    std::shared_ptr<INDIRecord> person(const std::string& id) { return std::dynamic_pointer_cast<INDIRecord>(record(id)); }
    std::shared_ptr<FAMRecord> family(const std::string& id) { return std::dynamic_pointer_cast<FAMRecord>(record(id)); }
    bool drop(Box box, const std::string& on, const std::string& dropped) {
        return ChartDrop::drop(box, record(on), record(dropped), model(), asking);
    }
    std::size_t steps() { return fixture.doc.undo().undoCount(); }
};

TEST_F(ChartDrops, AWomanOnAFatherlessParentsBoxBecomesTheMotherAndASecondIsRefused) {
    const auto before = steps();
    EXPECT_TRUE(drop(Box::Ancestor, "@I2@", "@I6@"));
    EXPECT_EQ(family("@F1@")->wifeRecord(), person("@I6@"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(drop(Box::Ancestor, "@I2@", "@I8@"));
    EXPECT_EQ(family("@F1@")->wifeRecord(), person("@I6@"));
    // Nor a second father, a family, or a person of unknown sex.
    EXPECT_FALSE(drop(Box::Ancestor, "@I2@", "@I4@"));
    EXPECT_FALSE(drop(Box::Ancestor, "@I2@", "@F2@"));
    EXPECT_FALSE(drop(Box::Ancestor, "@I2@", "@I7@"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(said.empty());
}

TEST_F(ChartDrops, OnAPersonWithoutParentsTheDropMakesTheParentsFamily) {
    // A woman with a family of her own: that family.
    EXPECT_TRUE(drop(Box::Ancestor, "@I1@", "@I5@"));
    EXPECT_EQ(person("@I1@")->parentsFAM(), family("@F2@"));
    // A man without one: a new family with him as its only parent.
    const std::size_t families = model().numberOfType("FAM");
    EXPECT_TRUE(drop(Box::Ancestor, "@I6@", "@I4@"));
    EXPECT_EQ(model().numberOfType("FAM"), families + 1);
    const auto parents = person("@I6@")->parentsFAM();
    ASSERT_TRUE(parents);
    EXPECT_EQ(parents->husbandRecord(), person("@I4@"));
    EXPECT_EQ(parents->wifeRecord(), nullptr);
    // One undo step takes the new family's links away again.
    fixture.doc.undo().undo();
    EXPECT_EQ(person("@I6@")->parentsFAM(), nullptr);
    // A dropped family takes the person as its child.
    EXPECT_TRUE(drop(Box::Ancestor, "@I7@", "@F3@"));
    EXPECT_EQ(person("@I7@")->parentsFAM(), family("@F3@"));
    // Never a child of the person's own marriage: not Wim in his family,
    // nor from the drop of his wife, nor his own parent.
    EXPECT_FALSE(drop(Box::Ancestor, "@I9@", "@F3@"));
    answer = Answer::Spouse;
    ASSERT_TRUE(drop(Box::DescendantFamily, "@F3@", "@I8@"));
    EXPECT_FALSE(drop(Box::Ancestor, "@I9@", "@I8@"));
    EXPECT_FALSE(drop(Box::Ancestor, "@I9@", "@I9@"));
    EXPECT_FALSE(drop(Box::DescendantFamily, "@F3@", "@I9@"));
    EXPECT_EQ(person("@I9@")->parentsFAM(), nullptr);
    EXPECT_EQ(family("@F3@")->children(), std::vector<std::shared_ptr<INDIRecord>>{person("@I7@")});
}

TEST_F(ChartDrops, AManOnAWomansDescendantBoxMakesTheirFamilyOnce) {
    const std::size_t families = model().numberOfType("FAM");
    EXPECT_TRUE(drop(Box::DescendantPerson, "@I6@", "@I4@"));
    EXPECT_EQ(model().numberOfType("FAM"), families + 1);
    const auto spouses = person("@I6@")->spouseRecs();
    ASSERT_EQ(spouses.size(), 1u);
    EXPECT_EQ(spouses.front(), person("@I4@"));
    EXPECT_FALSE(drop(Box::DescendantPerson, "@I6@", "@I4@"));
    EXPECT_EQ(said, std::vector<std::string>{"The individual cannot be attached as a new spouse. / " +
                                             person("@I4@")->viewName() + " is already a spouse to " +
                                             person("@I6@")->viewName()});
    EXPECT_EQ(model().numberOfType("FAM"), families + 1);
    // The same sex, a family that has that spouse already, or unknown sex.
    EXPECT_FALSE(drop(Box::DescendantPerson, "@I6@", "@I8@"));
    EXPECT_FALSE(drop(Box::DescendantPerson, "@I6@", "@I7@"));
    EXPECT_FALSE(drop(Box::DescendantPerson, "@I6@", "@F2@"));
    // A family without a husband takes a man.
    EXPECT_TRUE(drop(Box::DescendantPerson, "@I3@", "@F2@"));
    EXPECT_EQ(family("@F2@")->husbandRecord(), person("@I3@"));
}

TEST_F(ChartDrops, OnAFamilyBoxTheMissingSpouseIsAskedAboutAndAnyoneElseIsAChild) {
    // F3 has a husband only: a woman may be his wife or a child.
    answer = Answer::Cancel;
    EXPECT_FALSE(drop(Box::DescendantFamily, "@F3@", "@I6@"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Would you like to attach " + person("@I6@")->viewName() + " as a spouse or a child in the family?");
    answer = Answer::Spouse;
    EXPECT_TRUE(drop(Box::DescendantFamily, "@F3@", "@I6@"));
    EXPECT_EQ(family("@F3@")->wifeRecord(), person("@I6@"));
    // A man on a family with a husband is a child at once.
    said.clear();
    EXPECT_TRUE(drop(Box::DescendantFamily, "@F1@", "@I4@"));
    EXPECT_TRUE(said.empty());
    // ... and not twice.
    EXPECT_FALSE(drop(Box::DescendantFamily, "@F1@", "@I4@"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("The individual cannot be attached as a new child. / ", 0), 0u) << said[0];
    // "Child" to the question goes on to the child.
    answer = Answer::Child;
    EXPECT_TRUE(drop(Box::DescendantFamily, "@F2@", "@I4@"));
    EXPECT_EQ(family("@F2@")->children().back(), person("@I4@"));
    EXPECT_FALSE(drop(Box::DescendantFamily, "@F2@", "@F1@"));
}

}  // namespace
}  // namespace kl
