// A family's marriage data, names and search texts, the check of a
// candidate child's dates against its parents (warnings at 181 and 481
// days after a parent's death and at 43800 days before it), and the drops
// that attach children and spouses.
#include <gtest/gtest.h>

#include <cstring>

#include "StoreTestSupport.h"
#include "dates/DateBridge.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

// "D MON YYYY" of a day number.
std::string dayText(SDN sdn) {
    // The array counts from 0 and the month from 1, hence month - 1 below. The day number has to
    // convert to a month from 1 to 12.
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    int year = 0, month = 0, day = 0;
    sdnToGregorianDate(sdn, year, month, day);
    return std::to_string(day) + " " + months[month - 1] + " " + std::to_string(year);
}

// Day 0 for the offsets in the child cases. Offset 180 becomes 30 JUN 1850, 181 becomes 1 JUL 1850
// and 481 becomes 27 APR 1851.
const SDN kBase = earliestSdnForDate("1 JAN 1850");

// Without an offset the event is left out altogether, not written without a date. Offset 0 is a
// real date, 1 JAN 1850, which is why the parameter is optional instead of using 0 for none.
std::string dated(const char* event, std::optional<SDN> offset) {
    if (!offset) return "";
    return std::string("1 ") + event + "\n2 DATE " + dayText(kBase + *offset) + "\n";
}

class FamilyEvents : public testing::Test, public test::PeopleStoreFixture {};

// The dates are day offsets from kBase, and the mother's pair stands before the father's. Swapping
// them would still compile and would test the wrong parent.
struct ChildCase {
    const char* label;
    std::optional<SDN> childBirth, childDeath, motherBirth, motherDeath, fatherBirth, fatherDeath;
    const char* warning;  // "" for none; %c child birth, %d child death, %M/%F parent dates filled below
};

// Each row writes a family in which only the listed dates exist and asks verifyChild about @I3@,
// attaching nothing. The family has no CHIL line on purpose: a child it already names gets a
// different answer, and a fatal one.
TEST_F(FamilyEvents, ChildDatesAgainstTheParents) {
    const std::nullopt_t none = std::nullopt;
    // The rows stand in pairs on both sides of a limit: 180 days is silent and 181 warns, 480 and
    // 481 for the father, 43800 and 43801 for a parent known only by a death date. Equal birth
    // days are silent too, so that comparison is strict. With both parents dead on day 0 and a
    // birth on day 500, both limits are passed but only the mother's warning comes back.
    const ChildCase cases[] = {
        {"born 180 days after the mother died", 180, none, none, 0, none, none, ""},
        {"born 181 days after the mother died", 181, none, none, 0, none, none,
         "Kid Berg's birth date (%c) may be after mother (Eva Roth, d:%Md) died."},
        {"born 480 days after the father died", 480, none, none, none, none, 0, ""},
        {"born 481 days after the father died", 481, none, none, none, none, 0,
         "Kid Berg's birth date (%c) may be well after father (Karl Berg, d:%Fd) died."},
        {"born before the mother", 0, none, 1, none, none, none,
         "Kid Berg's birth date (%c) may be before mother (Eva Roth, b:%Mb) was born."},
        {"born the day the mother was", 0, none, 0, none, none, none, ""},
        {"born before the father", 0, none, none, none, 1, none,
         "Kid Berg's birth date (%c) may be before father (Karl Berg, b:%Fb) was born."},
        {"died before the mother was born", none, 0, 1, none, none, none,
         "Kid Berg's death date (%d) may be before mother (Eva Roth, b:%Mb) was born."},
        {"died before the father was born", none, 0, none, none, 1, none,
         "Kid Berg's death date (%d) may be before father (Karl Berg, b:%Fb) was born."},
        // a parent without a birth date lived at most 43800 days
        {"died 43801 days before the mother", none, 0, none, 43801, none, none,
         "Kid Berg's death date (%d) may be before mother (Eva Roth, d:%Md) was born."},
        {"died 43800 days before the mother", none, 0, none, 43800, none, none, ""},
        {"died 43801 days before the father", none, 0, none, none, none, 43801,
         "Kid Berg's death date (%d) may be before father (Karl Berg, d:%Fd) was born."},
        {"the mother's test comes first", 500, none, none, 0, none, 0,
         "Kid Berg's birth date (%c) may be after mother (Eva Roth, d:%Md) died."},
        {"no dates at all", none, none, 1, 2, 3, 4, ""},
        {"no parent dates", 0, 10, none, none, none, none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        load("0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n" + dated("BIRT", c.fatherBirth) +
             dated("DEAT", c.fatherDeath) + "0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n1 FAMS @F1@\n" +
             dated("BIRT", c.motherBirth) + dated("DEAT", c.motherDeath) + "0 @I3@ INDI\n1 NAME Kid /Berg/\n" +
             dated("BIRT", c.childBirth) + dated("DEAT", c.childDeath) +
             "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n");
        std::string expected = c.warning;
        // The warnings quote dates as the records return them, so the holes are filled from
        // birthDate() and deathDate() and not from dayText. No hole is contained in another (%d
        // does not occur in %Md), so the order of replacement does not matter.
        const std::pair<const char*, std::string> holes[] = {
            {"%c", indi("@I3@")->birthDate()}, {"%d", indi("@I3@")->deathDate()},
            {"%Mb", indi("@I2@")->birthDate()}, {"%Md", indi("@I2@")->deathDate()},
            {"%Fb", indi("@I1@")->birthDate()}, {"%Fd", indi("@I1@")->deathDate()}};
        // One replacement per hole is enough, since no warning uses the same hole twice. An empty
        // expectation has no holes and stays empty.
        for (const auto& [hole, value] : holes)
            if (auto at = expected.find(hole); at != std::string::npos) expected.replace(at, std::strlen(hole), value);
        // Starts as true so that a warning has to clear it. Its value is checked only when a
        // message is expected.
        bool fatal = true;
        auto message = fam("@F1@")->verifyChild(indi("@I3@"), fatal);
        EXPECT_EQ(message.value_or(""), expected);
        if (!expected.empty()) {
            EXPECT_FALSE(fatal);
        }
    }
}

// Nobody here has a date, so the messages can come only from the candidate's place in the family.
// The persons have no FAMS or FAMC lines either: the family's own HUSB, WIFE and CHIL lines are
// enough for a refusal. The flag starts as false, so a refusal has to set it.
TEST_F(FamilyEvents, ChildrenThatCannotBeAttachedAreRefusedOutright) {
    load("0 @I1@ INDI\n1 NAME Karl /Berg/\n0 @I2@ INDI\n1 NAME Eva /Roth/\n0 @I3@ INDI\n1 NAME Kid /Berg/\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n0 @F2@ FAM\n");
    const struct {
        std::shared_ptr<INDIRecord> candidate;
        const char* message;
    } cases[] = {
        {nullptr, "No child was selected."},
        {indi("@I3@"), "The individual Kid Berg is already attached to this family."},
        {indi("@I1@"), "The individual Karl Berg is the father in this family and therefore cannot also be a child."},
        {indi("@I2@"), "The individual Eva Roth is the mother in this family and therefore cannot also be a child."},
    };
    for (const auto& c : cases) {
        bool fatal = false;
        EXPECT_EQ(fam("@F1@")->verifyChild(c.candidate, fatal), std::optional<std::string>(c.message));
        EXPECT_TRUE(fatal);
    }
    bool fatal = false;
    // Kid is already a child in @F1@, which does not keep him from being a candidate for another
    // family.
    EXPECT_EQ(fam("@F2@")->verifyChild(indi("@I3@"), fatal), std::nullopt);  // no parents to compare with
}

// Whoever holds a place in the family is refused another by the link
// itself, in the words of the child check, whichever way the link comes;
// nothing of the family, the person or the undo stack changes.
TEST_F(FamilyEvents, APlaceHeldInTheFamilyIsRefusedToEveryLink) {
    // Karl is the husband in both families and @F2@ has no wife. Linking him there as WIFE
    // therefore shows that an open slot does not help someone who holds another place in the same
    // family.
    load("0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n1 FAMS @F1@\n"
         "0 @I3@ INDI\n1 NAME Kid /Berg/\n1 SEX M\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Ann /Berg/\n1 SEX F\n1 FAMC @F2@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n0 @F2@ FAM\n1 HUSB @I1@\n1 CHIL @I4@\n");
    const std::string again = "The individual %@ is already attached to this family.";
    const std::string parentAsChild = "The individual %@ is the father in this family and therefore cannot also be a child.";
    const std::string motherAsChild = "The individual %@ is the mother in this family and therefore cannot also be a child.";
    const std::string childAsParent = "The individual %@ is a child in this family and therefore cannot also be a parent.";
    const struct {
        const char* family;
        const char* person;
        // CHIL, HUSB or WIFE; "drop" / "drop spouse" for the record window's
        // drops; "husbandRec" for a script's or a client's setter
        const char* link;
        const std::string& message;
    } cases[] = {
        {"@F1@", "@I3@", "CHIL", again},           {"@F1@", "@I1@", "CHIL", parentAsChild},
        {"@F1@", "@I2@", "CHIL", motherAsChild},   {"@F1@", "@I3@", "HUSB", childAsParent},
        {"@F2@", "@I4@", "WIFE", childAsParent},   {"@F1@", "@I1@", "HUSB", again},
        {"@F1@", "@I1@", "WIFE", again},           {"@F2@", "@I1@", "WIFE", again},
        {"@F1@", "@I3@", "drop", again},           {"@F2@", "@I4@", "drop spouse", childAsParent},
        {"@F2@", "@I1@", "drop spouse", again},    {"@F1@", "@I3@", "husbandRec", childAsParent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.person + " " + c.link);
        const std::vector<std::string> ids{"@I1@", "@I2@", "@I3@", "@I4@", "@F1@", "@F2@"};
        // The texts of all six records are kept, not just those of the two being linked, so that a
        // stray change to a partner or to the other family would show as well.
        std::vector<std::string> before;
        for (const auto& id : ids) before.push_back(text(id));
        const std::size_t steps = document.undo.undoCount();
        auto family = fam(c.family);
        auto person = indi(c.person);
        const std::string link = c.link;
        std::optional<std::string> refusal;
        // The attempt runs inside an undo group of its own. Since the count must be the same
        // afterwards, a group in which nothing was changed may not leave a step behind.
        document.undo.beginUndoGrouping();
        // The routes differ in who picks the place: attachChild and attachSpouse are told it, drop
        // takes the person as a child unless its second argument is true, and setHusbandRec
        // receives the person wrapped in a Value.
        if (link == "CHIL") refusal = family->attachChild(person, FAMRecord::PedigreeBirth);
        else if (link == "drop") refusal = family->drop(person);
        else if (link == "drop spouse") refusal = family->drop(person, true);
        else if (link == "husbandRec") refusal = family->setHusbandRec(Value(person));
        else refusal = family->attachSpouse(person, link);
        document.undo.endUndoGrouping();
        std::string expected = c.message;
        // The message has to contain %@, because replace throws when find comes back with npos.
        // The name goes in with the given name first, as in Karl Berg.
        expected.replace(expected.find("%@"), 2, person->altViewName());
        EXPECT_EQ(refusal, std::optional<std::string>(expected));
        for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(text(ids[i]), before[i]) << ids[i];
        EXPECT_EQ(document.undo.undoCount(), steps) << "no step for a refused link";
    }
    // The child check answers in the same words.
    bool fatal = false;
    EXPECT_EQ(fam("@F1@")->verifyChild(indi("@I1@"), fatal),
              std::optional<std::string>("The individual Karl Berg is the father in this family and therefore cannot "
                                         "also be a child."));
    // Someone new to the family still joins it.
    EXPECT_EQ(fam("@F2@")->attachSpouse(indi("@I2@"), "WIFE"), std::nullopt);
    EXPECT_EQ(fam("@F2@")->wifeID(), "@I2@");
    // Kid keeps his place as a child in @F1@, as Eva keeps hers as the wife there: only places
    // within one family exclude each other. Ann was already a child in @F2@, so he is the second.
    EXPECT_EQ(fam("@F2@")->attachChild(indi("@I3@"), FAMRecord::PedigreeBirth), std::nullopt);
    EXPECT_EQ(fam("@F2@")->children().size(), 2u);
}

// A file may hold one side of a link only: a person's FAMC or FAMS whose
// family does not name him. That line gives him his place as well: another
// kind of place is refused, and the same place completes the link, his own
// line staying the one.
TEST_F(FamilyEvents, APlaceOnlyThePersonsOwnLineGivesIsKeptOrCompleted) {
    const struct {
        const char* person;
        const char* link;
        const char* refusal;  // nullptr: the link is completed
        // The tag that the family must have gained once the link is completed. Refused rows leave
        // it empty, since the loop goes on to the next case before reading it.
        const char* familyLine;
    } cases[] = {
        {"@I5@", "HUSB", "The individual Kid Berg is a child in this family and therefore cannot also be a parent.", ""},
        {"@I6@", "CHIL", "The individual Karl Berg is the father in this family and therefore cannot also be a child.",
         ""},
        {"@I5@", "CHIL", nullptr, "CHIL"},
        {"@I6@", "HUSB", nullptr, "HUSB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.person) + " " + c.link);
        // Read again for each case, because a completed link changes the records. @F3@ holds only
        // a MARR line and names nobody, so any place comes from the FAMC or FAMS line of the
        // person.
        load("0 @I5@ INDI\n1 NAME Kid /Berg/\n1 SEX M\n1 FAMC @F3@\n2 PEDI adopted\n"
             "0 @I6@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F3@\n0 @F3@ FAM\n1 MARR\n");
        const std::string personBefore = text(c.person);
        const std::string familyBefore = text("@F3@");
        auto family = fam("@F3@");
        auto person = indi(c.person);
        document.undo.beginUndoGrouping();
        const auto refusal = std::string(c.link) == "CHIL" ? family->attachChild(person, FAMRecord::PedigreeBirth)
                                                           : family->attachSpouse(person, c.link);
        document.undo.endUndoGrouping();
        if (c.refusal) {
            EXPECT_EQ(refusal, std::optional<std::string>(c.refusal));
            EXPECT_EQ(text(c.person), personBefore);
            EXPECT_EQ(text("@F3@"), familyBefore);
            continue;
        }
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_TRUE(family->hasLink(c.familyLine, c.person));
        const char* own = std::string(c.link) == "CHIL" ? "FAMC" : "FAMS";
        // A count of one shows that the link used the line already there: attaching must add the
        // family's side without writing a second FAMC or FAMS.
        EXPECT_EQ(person->findChildren(own, false).size(), 1u) << text(c.person);
        // Kid is attached with PedigreeBirth although his line already has a PEDI below it, so a
        // second PEDI would make the count 2. Karl's FAMS line has none and must not gain one,
        // hence 0.
        EXPECT_EQ(person->findAllStructuresWithTag("PEDI", std::nullopt).size(), std::string(own) == "FAMC" ? 1u : 0u)
            << "the pedigree read stays";
    }
}

// The steps build on each other. Max joins with the first drop, which is why the second one is
// refused and why he is still the only child after Kid is turned away.
TEST_F(FamilyEvents, DroppedIndividualsBecomeChildrenOrSpouses) {
    load("0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 DEAT\n2 DATE 1 JAN 1850\n"
         "0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n"
         "0 @I3@ INDI\n1 NAME Kid /Berg/\n1 BIRT\n2 DATE 1 JAN 1860\n"
         "0 @I4@ INDI\n1 NAME Max /Berg/\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 FAMS @F1@\n");
    auto family = fam("@F1@");
    EXPECT_EQ(family->drop(indi("@I4@")), std::nullopt);
    EXPECT_EQ(indi("@I4@")->parentsFAM(), family);
    EXPECT_EQ(family->drop(indi("@I4@")), "The individual Max Berg is already attached to this family.");
    // From 1 JAN 1850 to 1 JAN 1860 is 3652 days, far beyond the limit of 481. verifyChild reports
    // such a date as a warning that is not fatal, but a drop treats it as a refusal and adds the
    // hint about the menu command.
    EXPECT_EQ(family->drop(indi("@I3@")),
              "Kid Berg's birth date (1 JAN 1860) may be well after father (Karl Berg, d:1 JAN 1850) died. Use "
              "Attach->Child... menu command if you still want to attach.");
    EXPECT_EQ(family->children().size(), 1u);

    // Max is also a child in this family, yet the answer is about his sex, so that test comes
    // before the one for a place already held. A spouse drop names no slot; Eva's SEX F puts her
    // into WIFE below.
    EXPECT_EQ(family->drop(indi("@I4@"), true),
              "The selected individual has unknown sex and cannot be attached as a spouse.");
    EXPECT_EQ(family->drop(indi("@I2@"), true), std::nullopt);
    EXPECT_EQ(family->wifeID(), "@I2@");
    // The family's WIFE line is only one half of the link. The person must have gained the
    // matching FAMS line as well.
    EXPECT_TRUE(indi("@I2@")->hasLink("FAMS", "@F1@"));
}

TEST_F(FamilyEvents, HusbandSetterTakesOnlyMen) {
    load("0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n0 @F1@ FAM\n");
    auto family = fam("@F1@");
    // The call gives no message to check, so the refusal shows only in the husband's ID staying
    // empty.
    family->setHusbandRecord(indi("@I2@"));
    EXPECT_EQ(family->husbandID(), "");
    family->setHusbandRecord(indi("@I1@"));
    EXPECT_EQ(family->husbandID(), "@I1@");
    EXPECT_TRUE(indi("@I1@")->hasLink("FAMS", "@F1@"));
    // Null takes the husband out, and it has to clear both sides: the family's HUSB line and the
    // FAMS line of the man who was there.
    family->setHusbandRecord(nullptr);
    EXPECT_EQ(family->husbandID(), "");
    EXPECT_FALSE(indi("@I1@")->hasLink("FAMS", "@F1@"));
}

struct FamilyNameCase {
    const char* lines;
    const char* view;
    const char* alt;
    const char* ipn;
    const char* married;    // wife slot, husband slot
    const char* unmarried;
};

TEST_F(FamilyEvents, NamesOfTheFamilyAndItsSpouseSlots) {
    // An empty slot is named after the slot itself, a filled one after the sex of the person in
    // it. Ida has no SEX line, so even as WIFE she gives Husband and Father. @I9@ is not among the
    // records read, and such a link counts as an unknown husband. In the short name, ABT 1850
    // becomes c1850, and missing surnames or years leave the slash and the brackets standing.
    const FamilyNameCase cases[] = {
        {"1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE ABT 1850\n", "Berg, Karl-Roth, Eva Family",
         "Karl Berg and Eva Roth Family", "Berg/Roth (c1850)", "Wife Husband", "Mother Father"},
        {"1 WIFE @I2@\n", "(unknown husband)-Roth, Eva Family", "(unknown husband) and Eva Roth Family", "/Roth ()",
         "Wife Husband", "Mother Father"},
        {"1 HUSB @I9@\n1 WIFE @I3@\n", "(unknown husband)-Berg, Ida Family", "(unknown husband) and Ida Berg Family",
         "/Berg ()", "Husband Husband", "Father Father"},  // Ida's sex is unknown
        {"", "(unknown husband)-(unknown wife) Family", "(unknown husband) and (unknown wife) Family", "/ ()",
         "Wife Husband", "Mother Father"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        load("0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n"
             "0 @I3@ INDI\n1 NAME Ida /Berg/\n0 @F1@ FAM\n" +
             std::string(c.lines));
        auto family = fam("@F1@");
        EXPECT_EQ(family->viewName(), c.view);
        EXPECT_EQ(family->altViewName(), c.alt);
        EXPECT_EQ(family->ipnName(), c.ipn);
        EXPECT_EQ(family->marriedName("WIFE") + " " + family->marriedName("HUSB"), c.married);
        EXPECT_EQ(family->unmarriedName("WIFE") + " " + family->unmarriedName("HUSB"), c.unmarried);
    }
}

TEST_F(FamilyEvents, MarriageDataSettersAndAnniversary) {
    // The anniversaries count completed years, so the test needs a fixed today. On 5 MAR 2024 a
    // marriage of 6 MAR 1990 is one day short of 34 years and gives 33; one of 1 JUN 1900 gives
    // 123.
    test::FixedToday today(2024, 3, 5);
    load("0 @F1@ FAM\n1 HUSB @I1@\n0 @F2@ FAM\n1 MARR\n2 DATE 6 MAR 1990\n2 PLAC Salem\n2 ADDR Church St\n");
    auto bare = fam("@F1@");
    EXPECT_EQ(bare->marriageDate(), "");
    // A family without a marriage date answers 0 for the day number but -1 for the years.
    EXPECT_EQ(bare->marriageSDN(), 0);
    EXPECT_EQ(bare->anniversaryInYears(), -1);
    EXPECT_EQ(bare->marriagePlaceWithAddress(), "");
    // The first setter has to create the MARR line and the second has to reuse it, so PLAC stands
    // before DATE in the order of the calls. Grouped together they make one step, and a single
    // undo takes away both values and the MARR line with them.
    document.undo.beginUndoGrouping();
    bare->setMarriagePlace("Lynn");
    bare->setMarriageDate("1 JUN 1900");
    document.undo.endUndoGrouping();
    EXPECT_EQ(text("@F1@"), "0 @F1@ FAM\n1 HUSB @I1@\n1 MARR\n2 PLAC Lynn\n2 DATE 1 JUN 1900\n");
    EXPECT_EQ(bare->anniversaryInYears(), 123);
    document.undo.undo();
    EXPECT_EQ(text("@F1@"), "0 @F1@ FAM\n1 HUSB @I1@\n");

    auto married = fam("@F2@");
    EXPECT_EQ(married->marriagePlace(), "Salem");
    EXPECT_EQ(married->marriagePlaceWithAddress(), "Salem at Church St");
    // An exact date begins and ends on the same day, so the latest day number can be compared with
    // the earliest one.
    EXPECT_EQ(married->marriageSDNMax(), earliestSdnForDate("6 MAR 1990"));
    EXPECT_EQ(married->marriageDateUser(), userDisplayDate("6 MAR 1990"));
    EXPECT_EQ(married->anniversaryInYears(), 33);
}

struct FamilyTermsCase {
    const char* lines;
    // Given name, surname, place and year, in that order. No value at all is expected when the
    // family has neither husband nor wife.
    std::optional<std::array<const char*, 4>> terms;
    const char* words;
};

TEST_F(FamilyEvents, SearchTextsStartFromTheHusbandAndPreferTheMarriage) {
    // Without a marriage the gaps are filled from the spouses: Karl's death in Lynn, Essex gives
    // only Essex, and Eva's BEF 1825 gives 1825. With a marriage, its place is used whole and its
    // year wins. The words take place and date from the marriage alone and keep the date as
    // written, ABT included. When both are missing their separators remain, hence the two blanks
    // at the end.
    const FamilyTermsCase cases[] = {
        {"1 HUSB @I1@\n1 WIFE @I2@\n", std::array<const char*, 4>{"Karl", "Berg", "Essex", "1825"},
         "Karl Berg Eva Roth  "},  // his place and her year
        {"1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE ABT 1850\n2 PLAC Salem, Essex\n",
         std::array<const char*, 4>{"Karl", "Berg", "Salem, Essex", "1850"}, "Karl Berg Eva Roth Salem, Essex ABT 1850"},
        {"1 WIFE @I2@\n", std::array<const char*, 4>{"Eva", "Roth", "", "1825"}, "(unknown husband) Eva Roth  "},
        {"1 CHIL @I1@\n", std::nullopt, "(unknown husband) (unknown wife)  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        load("0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 DEAT\n2 PLAC Lynn, Essex\n"
             "0 @I2@ INDI\n1 NAME Eva /Roth/\n1 SEX F\n1 BIRT\n2 DATE BEF 1825\n0 @F1@ FAM\n" +
             std::string(c.lines));
        auto terms = fam("@F1@")->familySearchTerms();
        // Compared before the block below, which is skipped when either side is empty and would
        // let a missing answer pass unnoticed.
        EXPECT_EQ(terms.has_value(), c.terms.has_value());
        if (terms && c.terms) {
            // Has to be an assertion that stops the test, since the loop reads four elements
            // through the array pointer.
            ASSERT_TRUE(terms->array() && terms->array()->size() == 4);
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(*(*terms->array())[i].string(), (*c.terms)[i]) << i;
        }
        EXPECT_EQ(fam("@F1@")->googleWords(), c.words);
    }
}

}  // namespace
}  // namespace kl
