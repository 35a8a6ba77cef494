// A chart box's open and edit commands: which items each kind of box
// offers, the changes made at once, and the changes made once the user has
// picked or named a record, each one undo step.
#include <gtest/gtest.h>

#include "charts/ChartBoxCommands.h"
#include "charts/ReportsTestSupport.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

using T = ChartBoxCommands;

// Kid's parents' family has only a mother. Dad and Eve have a son; Dad has
// no parents. Hal's family has no wife and no children.
const char* kHousehold =
    "0 @I1@ INDI\n1 NAME Kid /Moss/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @I2@ INDI\n1 NAME Mae /Moss/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Dad /Lund/\n1 SEX M\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Eve /Kerr/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Son /Lund/\n1 SEX M\n1 FAMC @F2@\n"
    "0 @I6@ INDI\n1 NAME Hal /Varn/\n1 SEX M\n1 FAMS @F3@\n"
    "0 @F1@ FAM\n1 WIFE @I2@\n1 CHIL @I1@\n"
    "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 CHIL @I5@\n"
    "0 @F3@ FAM\n1 HUSB @I6@\n";

// Each test starts from a fresh copy of the household. The helpers fill in a BoxRecords by hand,
// so no chart is built. A test passes that box and the document's model to ChartBoxCommands, then
// reads the outcome back from the records and the undo stack.
class ChartBox : public ::testing::Test, public test::ReportFixture {
protected:
    ChartBox() : ReportFixture(kHousehold) {}
    // The cast gives null for a record of another type, and the tests use the result without
    // checking, so an id passed here has to name an individual in kHousehold.
    std::shared_ptr<INDIRecord> person(const std::string& id) { return std::dynamic_pointer_cast<INDIRecord>(record(id)); }
    std::shared_ptr<FAMRecord> family(const std::string& id) { return std::dynamic_pointer_cast<FAMRecord>(record(id)); }
    // The box carries no family, so a command that touches the parents must reach them through the
    // person.
    BoxRecords ancestor(const std::string& id) {
        BoxRecords box;
        box.kind = BoxRecords::Kind::Ancestor;
        box.individual = box.person = person(id);
        return box;
    }
    // A family box of a descendants chart, showing `spouse` (none: the
    // family itself stands in).
    BoxRecords familyBox(const std::string& id, const std::string& spouse) {
        BoxRecords box;
        box.kind = BoxRecords::Kind::Family;
        box.family = family(id);
        box.person = spouse.empty() ? nullptr : person(spouse);
        // The box still stands for a record when no spouse is shown: familyBox("@F3@", "") has a
        // null person and F3 itself as its individual.
        box.individual = box.person ? std::shared_ptr<GEDCOMRecord>(box.person) : record(id);
        return box;
    }
    // Leaves the kind at its default. The parent family is the node above in the chart and need
    // not be the person's birth family: Dad is placed below F1 although he has no parents. An
    // empty string means a box with no node above it.
    BoxRecords personBox(const std::string& id, const std::string& parentFamily) {
        BoxRecords box;
        box.individual = box.person = person(id);
        box.hasParentNode = !parentFamily.empty();
        if (box.hasParentNode) box.parentNodeRecord = record(parentFamily);
        return box;
    }
    std::size_t count(const char* type) { return doc.gedcomModel().recordsOfType(type).size(); }
    // The text of every individual and family.
    std::vector<std::string> everything() {
        // Comparing whole record texts catches a link added on either side, a changed line and an
        // added or removed record. Types other than INDI and FAM are outside the comparison.
        std::vector<std::string> texts;
        for (const char* type : {"INDI", "FAM"})
            for (const auto& each : doc.gedcomModel().recordsOfType(type)) texts.push_back(each->gedcomString());
        return texts;
    }
};

// Whole lists are compared, so the order and the separators count as well as the titles. The
// number beside each title is the command's tag, the same value that perform and selection take.
TEST_F(ChartBox, EachKindOfBoxOffersItsOpenAndEditItems) {
    struct Case {
        const char* name;
        BoxRecords box;
        std::vector<BoxMenuItem> items;
    };
    // The hint about clicking on the spouse also has tag -1, so it takes the empty title to tell a
    // separator from a line that is just text.
    const BoxMenuItem sep{"", -1};
    // The items follow from what the family lacks. F1 has a mother and no father, so Kid's box
    // offers to attach one and detach the other. F2 is complete, so no spouse can be attached. F3
    // has no wife and no children, so Attach Wife appears and Detach Child does not; with no
    // person shown, the individual and relationship items go too.
    const Case cases[] = {
        {"ancestor with a mother only", ancestor("@I1@"),
         {{"Open Individual Record", 2}, {"Open Parent's Family Record", 3}, {"View Relationship...", 20}, sep,
          {"Attach Father", 10}, {"Detach Mother", 11}, sep}},
        {"ancestor without parents", ancestor("@I3@"),
         {{"Open Individual Record", 2}, {"View Relationship...", 20}, sep, {"Attach an Existing Family", 6},
          {"Make New Family with Father", 5}, {"Make New Family with Mother", 4},
          {"Make New Family with New Spouses", 21}, sep}},
        {"family showing a wife, with a child", familyBox("@F2@", "@I4@"),
         {{"Open Individual Record", 2}, {"Open Family Record", 0}, {"View Relationship...", 20}, sep,
          {"Attach Child", 15}, {"Detach Child", 16}, {"Detach this Wife but Keep the Children", 14},
          {"Detach this Wife and the Children", 12}, sep}},
        {"family without its spouse or children", familyBox("@F3@", ""),
         {{"Open Family Record", 0}, sep, {"Attach Child", 15}, {"Attach Wife", 13}, {"Detach this Family", 12}, sep}},
        {"a married man below a family", personBox("@I3@", "@F1@"),
         {{"Open Individual Record", 2}, {"View Relationship...", 20}, sep, {"Make New Family with Known Wife", 18},
          {"Make New Family with Unknown Wife", 19}, {"Detach from Parents", 17},
          {"Click on Spouse for Detach Options", -1}, sep}},
    };
    for (const Case& c : cases) EXPECT_EQ(T::menuItems(c.box), c.items) << c.name;
}

// Kid's link is what gets cut, not the family: F1 has to survive with Mae in it even though she is
// its one remaining member.
TEST_F(ChartBox, DetachingTheOnlyParentTakesThePersonOutOfTheFamily) {
    ASSERT_TRUE(T::perform(T::DetachFromParentsFamily, ancestor("@I1@"), doc.gedcomModel()));
    EXPECT_EQ(person("@I1@")->parentsFAM(), nullptr);
    EXPECT_EQ(family("@F1@")->wifeRecord(), person("@I2@")) << "the mother keeps her family";
    // A single undo call is the check itself. If the command had registered its changes as
    // separate steps, Kid's link to F1 might still be missing afterwards.
    doc.undo().undo();
    EXPECT_EQ(person("@I1@")->parentsFAM(), family("@F1@")) << "one undo step";
}

TEST_F(ChartBox, AFamilyBoxDetachesTheTreePersonOrTheShownSpouse) {
    // Eve is shown as Dad's wife: 12 takes Dad out, 14 takes Eve out.
    ASSERT_TRUE(T::perform(T::DetachTreePerson, familyBox("@F2@", "@I4@"), doc.gedcomModel()));
    EXPECT_EQ(family("@F2@")->husbandRecord(), nullptr);
    EXPECT_EQ(family("@F2@")->wifeRecord(), person("@I4@"));
    // Puts Dad back, so the second command starts from the complete family. Without this the
    // husband check below would fail, whatever tag 14 did.
    doc.undo().undo();
    ASSERT_TRUE(T::perform(T::DetachShownSpouse, familyBox("@F2@", "@I4@"), doc.gedcomModel()));
    EXPECT_EQ(family("@F2@")->husbandRecord(), person("@I3@"));
    EXPECT_EQ(family("@F2@")->wifeRecord(), nullptr);
    // Son stays in F2, which is what sets this command apart from the one that detaches the wife
    // and the children.
    EXPECT_EQ(family("@F2@")->children().size(), 1u);
}

TEST_F(ChartBox, AnUnknownWifeMakesAFamilyWithTheManAlone) {
    const std::size_t families = count("FAM");
    ASSERT_TRUE(T::perform(T::NewFamilyWithUnknownSpouse, personBox("@I6@", ""), doc.gedcomModel()));
    // This count is what proves that a family was made. Hal's existing F3 also has him as husband
    // and no wife, so the two checks below would pass on it as well.
    ASSERT_EQ(count("FAM"), families + 1);
    const auto made = person("@I6@")->spouseFamsRecs().back();
    EXPECT_EQ(made->husbandRecord(), person("@I6@"));
    EXPECT_EQ(made->wifeRecord(), nullptr);
    // A command that needs a picked record is turned down by perform; it has to go through
    // selection and then finishSelection, as in the tests below.
    EXPECT_FALSE(T::perform(T::AttachChild, personBox("@I6@", ""), doc.gedcomModel())) << "needs a pick first";
}

// Picking takes two calls: selection returns the candidates and the picker's options, and
// finishSelection applies the answer. Here no row is picked, so the text typed in the find field
// has to supply the person.
TEST_F(ChartBox, ANewMotherNamedInTheFindFieldGetsANewParentsFamily) {
    const auto ask = T::selection(T::NewFamilyWithMother, ancestor("@I3@"), doc.gedcomModel());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->options.get("message")->toString(), "Select female to attach as a mother");
    EXPECT_EQ(ask->options.get("newrecord")->toString(), "New Female");
    for (const auto& candidate : ask->candidates) EXPECT_EQ(std::dynamic_pointer_cast<INDIRecord>(candidate)->sexChar(), u'F');
    // Mae and Eve. Eve is Dad's own wife and is still offered, so the list is filtered by sex and
    // not by kinship.
    EXPECT_EQ(ask->candidates.size(), 2u);

    // Starting from the options the command returned keeps its own keys in place, as a picker
    // would, and adds just the user's input.
    Dictionary info = ask->options;
    info.set("FindText", Value("Ula /Pine/"));
    T::finishSelection(T::NewFamilyWithMother, ancestor("@I3@"), doc.gedcomModel(), nullptr, info);
    const auto parents = person("@I3@")->parentsFAM();
    ASSERT_TRUE(parents);
    ASSERT_TRUE(parents->wifeRecord());
    EXPECT_EQ(parents->wifeRecord()->viewName(), "Pine, Ula");
    // The typed name says nothing about sex, so F has to come from the command.
    EXPECT_EQ(parents->wifeRecord()->sexChar(), u'F');
    doc.undo().undo();
    EXPECT_EQ(person("@I3@")->parentsFAM(), nullptr) << "one undo step";
}

// The box shows Eve Kerr, yet the search starts at Dad's surname, written as in an index, with the
// comma and space ready for a given name.
TEST_F(ChartBox, TheChildPickStartsAtTheHusbandsSurnameAndItsSecondButtonMakesADaughter) {
    const auto ask = T::selection(T::AttachChild, familyBox("@F2@", "@I4@"), doc.gedcomModel());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->options.get("typeSelect")->toString(), "Lund, ");
    EXPECT_EQ(ask->options.get("recordaction")->toString(), "Daughter");
    Dictionary info = ask->options;
    info.set("RecordActionClick", Value("YES"));
    // The picker hands back its selected row too; the daughter button makes a new one.
    T::finishSelection(T::AttachChild, familyBox("@F2@", "@I4@"), doc.gedcomModel(), record("@I6@"), info);
    const auto children = family("@F2@")->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.back()->sexChar(), u'F');
    EXPECT_NE(children.back(), person("@I6@"));

    // Detaching works on the picked record alone, so empty options will do. Son leaves and the new
    // daughter remains, taking the family from two children to one.
    T::finishSelection(T::DetachChild, familyBox("@F2@", "@I4@"), doc.gedcomModel(), record("@I5@"), {});
    EXPECT_EQ(family("@F2@")->children().size(), 1u);
}

// Every command that links the picked person into a family, offered the
// same person, a child the family has, a parent of it or the person's own
// family: refused in the family's own words, as the record window's
// Attach > Child refuses, with nothing linked, made or put on the undo stack.
TEST_F(ChartBox, ALinkToAPlaceHeldInTheFamilyIsRefusedAndChangesNothing) {
    const std::string again = "The individual %@ is already attached to this family.";
    const std::string fatherAsChild = "The individual %@ is the father in this family and therefore cannot also be a child.";
    const std::string motherAsChild = "The individual %@ is the mother in this family and therefore cannot also be a child.";
    const std::string childAsParent = "The individual %@ is a child in this family and therefore cannot also be a parent.";
    struct Case {
        const char* name;
        int tag;
        BoxRecords box;
        const char* picked;
        // A reference, so the message strings have to be declared before the cases and outlive
        // them.
        const std::string& message;
        const char* named;  // the person the message names
    };
    // The wording depends on the place already held. Kid is a child in F1, so picking him as
    // father says a child cannot also be a parent. Dad is the husband in F2, so choosing F2 as his
    // parents' family says a father cannot also be a child.
    const Case cases[] = {
        {"a child the family has", T::AttachChild, familyBox("@F2@", "@I4@"), "@I5@", again, "@I5@"},
        {"the father as a child", T::AttachChild, familyBox("@F2@", "@I4@"), "@I3@", fatherAsChild, "@I3@"},
        {"the mother as a child", T::AttachChild, familyBox("@F2@", "@I3@"), "@I4@", motherAsChild, "@I4@"},
        {"the box's own family as his parents'", T::AttachExistingFamily, ancestor("@I3@"), "@F2@", fatherAsChild,
         "@I3@"},
        {"her own family as her parents'", T::AttachExistingFamily, ancestor("@I4@"), "@F2@", motherAsChild, "@I4@"},
        {"the person as his own father", T::AttachFather, ancestor("@I1@"), "@I1@", childAsParent, "@I1@"},
        {"the person as his own mother", T::AttachMother, ancestor("@I5@"), "@I5@", childAsParent, "@I5@"},
        {"the person as father of a new parents' family", T::NewFamilyWithFather, ancestor("@I3@"), "@I3@",
         fatherAsChild, "@I3@"},
        {"the family's child as its missing husband", T::AttachMissingSpouse, familyBox("@F1@", ""), "@I1@",
         childAsParent, "@I1@"},
        {"the person as his own spouse", T::NewFamilyWithKnownSpouse, personBox("@I6@", ""), "@I6@", again, "@I6@"},
    };
    GEDCOMModel& model = doc.gedcomModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so a change left by one case is not reported again by those
        // after it.
        const std::vector<std::string> before = everything();
        const std::size_t steps = doc.undo().undoCount();
        const auto ask = T::selection(c.tag, c.box, model);
        // The question must still be asked; the refusal comes once the pick is handed back.
        ASSERT_TRUE(ask);
        std::string expected = c.message;
        // Fills the two-character placeholder. The person named can differ from the record picked:
        // in the F2 cases a family is picked and Dad or Eve is named.
        expected.replace(expected.find("%@"), 2, record(c.named)->altViewName());
        EXPECT_EQ(T::finishSelection(c.tag, c.box, model, record(c.picked), ask->options),
                  std::optional<std::string>(expected));
        EXPECT_EQ(everything(), before) << "nothing linked or made";
        EXPECT_EQ(doc.undo().undoCount(), steps);
    }
}

TEST_F(ChartBox, ANewFamilyWithNewSpousesNeedsAtLeastOnePerson) {
    const std::size_t families = count("FAM");
    // An empty list must fail before anything is made, so no family without members is left
    // behind.
    EXPECT_FALSE(T::newFamilyWithNewSpouses(ancestor("@I3@"), doc.gedcomModel(), Array{}));
    EXPECT_EQ(count("FAM"), families);
    // A flat list with four values to a person, starting with the name. Abe's second value is 1
    // and he becomes the husband; Ida's is 2 and she becomes the wife.
    const Array settings{Value("Abe /Lund/"), Value(1), Value(""), Value(""),
                         Value("Ida /Roe/"),  Value(2), Value(""), Value("")};
    ASSERT_TRUE(T::newFamilyWithNewSpouses(ancestor("@I3@"), doc.gedcomModel(), settings));
    const auto parents = person("@I3@")->parentsFAM();
    ASSERT_TRUE(parents);
    EXPECT_EQ(parents->husbandRecord()->viewName(), "Lund, Abe");
    EXPECT_EQ(parents->wifeRecord()->viewName(), "Roe, Ida");
    // Two people, a family and its links are made, and the name on top of the undo stack is the
    // family's.
    EXPECT_EQ(doc.undo().undoActionName(), "New Family Record");
}

}  // namespace
}  // namespace kl
