// Families read from GEDCOM text into a store: spouse slots, child placement
// with pedigrees, the not-married mark, and links that stay two-sided after
// every change and after undo.
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

// Joins gtest's test base with the store fixture that supplies load(), text(), fam(), indi() and
// document. The two table tests build a fresh StoreFixture for each row and leave this inherited
// store alone; the others load their family into it.
class FamilyFixture : public testing::Test, public test::PeopleStoreFixture {
protected:
    // Undoes one grouped change and checks every record reads as before.
    template <typename Change>
    void changeThenUndo(const std::vector<std::string>& ids, Change change) {
        // The texts are taken before the group opens, because that is the state a single undo has
        // to bring back.
        std::vector<std::string> before;
        for (const auto& id : ids) before.push_back(text(id));
        // One change edits the family and one or more individuals. Grouping lets the single undo()
        // below take back all of those edits; without it the comparison could meet a half-reverted
        // pair of links.
        document.undo.beginUndoGrouping();
        change();
        document.undo.endUndoGrouping();
        document.undo.undo();
        for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(text(ids[i]), before[i]) << ids[i];
    }
};

// None of the four holds a FAMS, so tests add the back links they need. @I4@ already points to
// @F9@, a family that is not in the text, which lets the child tests show that an earlier FAMC
// survives and stays first.
constexpr const char* kPeople =
    "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n"
    "0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n"
    "0 @I3@ INDI\n1 NAME Otto /Kern/\n1 SEX M\n"
    "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 FAMC @F9@\n";

// One row: family holds the lines below "0 @F1@ FAM" before the change, individual is the person
// attached, and tag is the slot asked for, which need not be the slot the person ends up in.
struct SpouseCase {
    const char* family;
    const char* individual;
    const char* tag;
    const char* familyAfter;
    const char* displacedAfter;  // text of @I1@ afterwards
};

TEST_F(FamilyFixture, SpouseSlotsAndFAMSPlacement) {
    // The slots are filled by what is free, not by sex: in the third row @I3@ is male and asks for
    // HUSB, but @I1@ holds it, so he is written as WIFE.
    const SpouseCase cases[] = {
        {"1 MARR\n", "@I1@", "HUSB", "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n", "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"},
        {"1 HUSB @I1@\n", "@I2@", "WIFE", "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n",
         "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"},
        // the asked slot taken, the other free: the other slot is used
        {"1 HUSB @I1@\n", "@I3@", "HUSB", "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n",
         "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"},
        // both taken: the present husband leaves, the new one comes first
        {"1 HUSB @I1@\n1 WIFE @I2@\n", "@I3@", "HUSB", "0 @F1@ FAM\n1 HUSB @I3@\n1 WIFE @I2@\n",
         "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n"},
        // a line naming a person the file lacks holds no place: the one
        // attached replaces it, in the place asked, or in the other place
        // when the asked one is held by someone there
        {"1 HUSB @I99@\n", "@I3@", "HUSB", "0 @F1@ FAM\n1 HUSB @I3@\n", "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n"},
        {"1 WIFE @I99@\n1 MARR\n", "@I2@", "WIFE", "0 @F1@ FAM\n1 WIFE @I2@\n1 MARR\n",
         "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n"},
        {"1 HUSB @I1@\n1 WIFE @I99@\n", "@I3@", "HUSB", "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n",
         "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + c.individual);
        // attachSpouse changes the family and the people, so each row starts from a newly read
        // store and no link from one row reaches the next.
        StoreFixture fresh;
        std::string people = kPeople;
        // the individuals already in the family hold their FAMS
        fresh.read("0 HEAD\n" + people + "0 @F1@ FAM\n" + c.family + "0 TRLR\n");
        auto family = std::dynamic_pointer_cast<FAMRecord>(fresh.model.recordWithID("@F1@", "FAM"));
        // Only @I1@ and @I2@ are looked at, as no row starts with another existing person in the
        // family.
        for (const char* id : {"@I1@", "@I2@"})
            if (family->hasLink("HUSB", id) || family->hasLink("WIFE", id)) {
                auto person = fresh.model.recordWithID(id, "INDI");
                // This back link gives the displaced case its meaning: in the fourth row @I1@
                // starts with FAMS @F1@ and must end without it. Had it never been added, that
                // expectation would hold even if attachSpouse forgot the old husband's side.
                person->addLevel(1, "FAMS", "@F1@");
            }
        family->attachSpouse(std::dynamic_pointer_cast<INDIRecord>(fresh.model.recordWithID(c.individual, "INDI")),
                             c.tag);
        EXPECT_EQ(family->gedcomString(), c.familyAfter);
        EXPECT_EQ(fresh.model.recordWithID("@I1@", "INDI")->gedcomString(), c.displacedAfter);
        // displacedAfter covers only @I1@, so the back link of the person just attached is checked
        // here for every row.
        EXPECT_TRUE(fresh.model.recordWithID(c.individual, "INDI")->hasLink("FAMS", "@F1@"));
    }
}

// One row: the family's lines before the change, the pedigree number passed in, and the full text
// of both records afterwards, so a misplaced line on either side fails.
struct ChildCase {
    const char* family;
    int pedigree;
    const char* familyAfter;
    const char* childAfter;
};

TEST_F(FamilyFixture, ChildIsLastAndCarriesItsPedigree) {
    // The new CHIL goes after the last child if there is one, ahead of the NOTE in the first row.
    // With no child it follows the spouse, or the first MARR: the second row puts it between the
    // two MARR lines.
    const ChildCase cases[] = {
        {"1 HUSB @I1@\n1 CHIL @I3@\n1 NOTE n\n", 0, "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n1 CHIL @I4@\n1 NOTE n\n",
         "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 FAMC @F9@\n1 FAMC @F1@\n"},
        {"1 HUSB @I1@\n1 MARR\n1 MARR\n", 1, "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n1 CHIL @I4@\n1 MARR\n",
         "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 FAMC @F9@\n1 FAMC @F1@\n2 PEDI Adopted\n"},
        {"1 NOTE n\n1 WIFE @I2@\n", 2, "0 @F1@ FAM\n1 NOTE n\n1 WIFE @I2@\n1 CHIL @I4@\n",
         "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 FAMC @F9@\n1 FAMC @F1@\n2 PEDI Foster\n"},
        {"", 3, "0 @F1@ FAM\n1 CHIL @I4@\n",
         "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 FAMC @F9@\n1 FAMC @F1@\n2 PEDI Sealing\n"},
        {"", 7, "0 @F1@ FAM\n1 CHIL @I4@\n", "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 FAMC @F9@\n1 FAMC @F1@\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + std::to_string(c.pedigree));
        StoreFixture fresh;
        fresh.read(std::string("0 HEAD\n") + kPeople + "0 @F1@ FAM\n" + c.family + "0 TRLR\n");
        auto family = std::dynamic_pointer_cast<FAMRecord>(fresh.model.recordWithID("@F1@", "FAM"));
        // Pedigrees 1, 2 and 3 write a PEDI line of Adopted, Foster and Sealing below the new
        // FAMC. 0 and the unlisted 7 write the FAMC alone, so an unknown number still links the
        // child.
        family->attachChild(std::dynamic_pointer_cast<INDIRecord>(fresh.model.recordWithID("@I4@", "INDI")),
                            c.pedigree);
        EXPECT_EQ(family->gedcomString(), c.familyAfter);
        EXPECT_EQ(fresh.model.recordWithID("@I4@", "INDI")->gedcomString(), c.childAfter);
    }
}

TEST_F(FamilyFixture, NotMarriedRemovesOnlyTheFirstMarriageAndDoesNotBringItBack) {
    // Two dated marriages make it visible which one is removed, and that its DATE goes with it.
    load(std::string(kPeople) + "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1900\n1 MARR\n2 DATE 1910\n");
    auto family = fam("@F1@");
    family->toggleMaritalStatus();
    // The family counts as unmarried although the 1910 MARR is still there: the _UMR mark
    // outweighs a remaining marriage.
    EXPECT_TRUE(family->isUnmarried());
    EXPECT_EQ(text("@F1@"), "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 _UMR Y\n1 MARR\n2 DATE 1910\n");
    // Toggling back only takes the mark away. It is no undo, so the marriage of 1900 stays lost
    // and the text is one event shorter than at the start.
    family->toggleMaritalStatus();
    EXPECT_FALSE(family->isUnmarried());
    EXPECT_EQ(text("@F1@"), "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1910\n");
}

TEST_F(FamilyFixture, EveryChangeUndoesOnBothSides) {
    load(std::string(kPeople) + "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 MARR\n");
    // The loaded text links from the family side only. The back links are added before the first
    // snapshot, so each undo has to restore them too.
    indi("@I1@")->addLevel(1, "FAMS", "@F1@");
    indi("@I2@")->addLevel(1, "FAMS", "@F1@");
    indi("@I3@")->addLevel(1, "FAMC", "@F1@");
    // @I4@ is listed although outside the family, because the first two changes give that record a
    // FAMS or a FAMC that must vanish again.
    const std::vector<std::string> all{"@F1@", "@I1@", "@I2@", "@I3@", "@I4@"};
    // Both slots are taken, so this touches three records: the family, the new @I4@ and @I2@, who
    // gives up the place. Each later change starts from the state this undo restored.
    changeThenUndo(all, [&] { fam("@F1@")->attachSpouse(indi("@I4@"), "WIFE"); });
    changeThenUndo(all, [&] { fam("@F1@")->attachChild(indi("@I4@"), 1); });
    changeThenUndo(all, [&] { fam("@F1@")->detachChild(indi("@I3@")); });
    changeThenUndo(all, [&] { fam("@F1@")->detachSpouse("HUSB"); });
    changeThenUndo(all, [&] { fam("@F1@")->toggleMaritalStatus(); });
    changeThenUndo(all, [&] { fam("@F1@")->removeAllLinks(); });
}

TEST_F(FamilyFixture, RemovingTheFamilyLeavesNoLinkToItInAnyTarget) {
    // The log record points at the family through _FAM, which shows that the clean-up reaches
    // beyond individuals.
    load(std::string(kPeople) + "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 _LOG @L1@\n"
                                "0 @L1@ _LOG\n1 _FAM @F1@\n");
    indi("@I1@")->addLevel(1, "FAMS", "@F1@");
    indi("@I2@")->addLevel(1, "FAMS", "@F1@");
    indi("@I3@")->addLevel(1, "FAMC", "@F1@");
    fam("@F1@")->removeAllLinks();
    for (const char* id : {"@I1@", "@I2@", "@I3@", "@L1@"}) EXPECT_EQ(text(id).find("@F1@"), std::string::npos) << id;
    // Only the links are cut; the people themselves remain in the store.
    EXPECT_TRUE(indi("@I1@"));
}

TEST_F(FamilyFixture, RenumberingRepointsSpousesChildrenAndLogs) {
    load(std::string(kPeople) + "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n1 _LOG @L1@\n0 @L1@ _LOG\n1 _FAM @F1@\n");
    indi("@I1@")->addLevel(1, "FAMS", "@F1@");
    indi("@I3@")->addLevel(1, "FAMC", "@F1@");
    // The family is still found under its old id here, and the call rewrites the pointers held by
    // the records it links to. The loop then looks for the new id in a spouse, a child and a log.
    fam("@F1@")->changeAllLinksFromID("@F1@", "@F7@", true);
    for (const char* id : {"@I1@", "@I3@", "@L1@"}) EXPECT_NE(text(id).find("@F7@"), std::string::npos) << id;
}

TEST_F(FamilyFixture, ConnectedNeedsTwoPeople) {
    load(std::string(kPeople) + "0 @F1@ FAM\n1 WIFE @I2@\n1 CHIL @I3@\n0 @F2@ FAM\n1 HUSB @I1@\n");
    // A wife and a child are enough, so two spouses are not required: @F1@ has no husband and is
    // connected, while @F2@, with a husband alone, is not.
    EXPECT_TRUE(fam("@F1@")->isConnected());
    EXPECT_FALSE(fam("@F2@")->isConnected());
    EXPECT_EQ(fam("@F1@")->children().size(), 1u);
    EXPECT_EQ(fam("@F1@")->spouseIDFor("@I2@"), "");
}

}  // namespace
}  // namespace kl
