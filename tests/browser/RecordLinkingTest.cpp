// What the record window's Attach commands and record drops do to a small
// family: which items are offered and how they read, the data each change
// leaves, its undo name, and the refusals that leave the data as it was.
#include <gtest/gtest.h>

#include "app/LibraryFolder.h"
#include "browser/RecordLinking.h"
#include "document/RecordsListForPanel.h"
#include "document/StoreTestSupport.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

// Each family covers one state of the parent places: F1 has both, F2 a wife, F3 a husband, and F4
// a wife plus a husband line for @I9@, who is not in the data. Tom has two FAMS lines and Ann one,
// which decides whether families can be sorted. Eve has no FAMS line, though F2 and F4 name her as
// wife.
constexpr const char* kPeople =
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F3@\n"
    "0 @I3@ INDI\n1 NAME Kim /Ash/\n1 SEX M\n"
    "0 @I4@ INDI\n1 NAME Eve /Ash/\n1 SEX F\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n"
    "0 @F2@ FAM\n1 WIFE @I4@\n"
    "0 @F3@ FAM\n1 HUSB @I2@\n"
    "0 @F4@ FAM\n1 HUSB @I9@\n1 WIFE @I4@\n"
    "0 @S1@ SOUR\n1 TITL Parish book\n"
    "0 @N1@ NOTE A short note\n";

class RecordLinkingTest : public ::testing::Test, protected test::PeopleStoreFixture {
protected:
    // Loaded afresh for each test, so links made in one do not show up in the next.
    void SetUp() override { load(kPeople); }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return model.recordWithID(id); }
    // Gives null both for an unknown ID and for a record of another type.
    template <class T>
    std::shared_ptr<T> as(const std::string& id) {
        return std::dynamic_pointer_cast<T>(record(id));
    }
    // The name of the latest undo step, which tells whether a change was recorded and under which
    // title.
    std::string lastUndo() const { return document.undo.undoActionName(); }
};

TEST_F(RecordLinkingTest, AttachItemsAreOfferedAndTitledForTheShownRecord) {
    struct Case {
        const char* id;
        int tag;
        // The record types the shown pane accepts; the link items depend on them.
        std::vector<std::string> dropTypes;
        bool enabled;
        const char* title;  // nullptr: not checked
    };
    // An empty place gives "Husband..." or "Wife...", and a filled one gives the partner title as
    // long as the other place is free; F1, with both filled, has the items disabled. For an
    // individual the sex decides, so Tom can be a husband but not a wife. Linking a note needs
    // NOTE among the accepted types. Sorting needs something to sort: Tom's two families qualify,
    // Ann's one doesn't, and F1 has no children.
    const Case cases[] = {
        {"@F1@", RecordLinking::kAttachHusbandTag, {}, false, "Husband..."},
        {"@F1@", RecordLinking::kAttachWifeTag, {}, false, "Wife..."},
        {"@F3@", RecordLinking::kAttachHusbandTag, {}, true, "Male Partner..."},
        {"@F3@", RecordLinking::kAttachWifeTag, {}, true, "Wife..."},
        {"@F2@", RecordLinking::kAttachWifeTag, {}, true, "Female Partner..."},
        {"@F2@", RecordLinking::kAttachChildTag, {}, true, "Child..."},
        // The file's husband line names nobody it holds: the place is free.
        {"@F4@", RecordLinking::kAttachHusbandTag, {}, true, "Husband..."},
        {"@F4@", RecordLinking::kAttachWifeTag, {}, true, "Female Partner..."},
        {"@I2@", RecordLinking::kAttachHusbandTag, {}, true, "As Husband in New Family"},
        {"@I2@", RecordLinking::kAttachWifeTag, {}, false, "As Wife in New Family"},
        {"@I1@", RecordLinking::kAttachChildTag, {}, true, "As Child in New Family"},
        {"@S1@", RecordLinking::kAttachHusbandTag, {}, true, "Link From Individual..."},
        {"@S1@", RecordLinking::kAttachWifeTag, {}, true, "Link From Family..."},
        {"@S1@", RecordLinking::kAttachChildTag, {}, false, nullptr},
        {"@I1@", RecordLinking::kLinkNotesTag, {"SOUR"}, false, nullptr},
        {"@I1@", RecordLinking::kLinkNotesTag, {"NOTE"}, true, nullptr},
        {"@I1@", RecordLinking::kLinkLogTag, {"_LOG"}, true, nullptr},
        {"@I1@", RecordLinking::kAttachEventTag, {}, true, nullptr},
        {"@S1@", RecordLinking::kAttachEventTag, {}, false, nullptr},
        {"@I1@", RecordLinking::kOptionalDataTag, {}, false, nullptr},
        {"@I2@", SortSpouseFamilies, {}, true, nullptr},
        {"@I1@", SortSpouseFamilies, {}, false, nullptr},
        {"@S1@", SortEvents, {}, false, nullptr},
        {"@F1@", SortChildren, {}, false, nullptr},
    };
    for (const Case& c : cases) {
        // Facts holds bare pointers. The shared pointer returned by the lookup is gone after the
        // next statement, so the record has to stay alive through the model.
        RecordLinking::Facts facts;
        facts.record = record(c.id).get();
        facts.dropTypes = &c.dropTypes;
        const auto answer = RecordLinking::validateTag(c.tag, facts);
        // No answer at all is different from a disabled item, so it is checked before the answer
        // is read.
        ASSERT_TRUE(answer) << c.id << " " << c.tag;
        EXPECT_EQ(answer->enabled, c.enabled) << c.id << " " << c.tag;
        if (c.title) {
            EXPECT_EQ(answer->title.value_or(""), c.title) << c.id << " " << c.tag;
        }
    }
    RecordLinking::Facts none;
    // With no record and this tag the result is empty, not an item that is switched off.
    EXPECT_FALSE(RecordLinking::validateTag(4301, none));
}

// The command's tag picks the line written in the new family: HUSB, WIFE or CHIL. Creating the
// family and linking the person must form a single undo step, or one undo would leave an empty
// family behind.
TEST_F(RecordLinkingTest, AnIndividualGoesIntoANewFamilyInItsRole) {
    struct Case {
        const char* id;
        int tag;
        const char* line;
        const char* undo;
    };
    const Case cases[] = {
        {"@I3@", RecordLinking::kAttachHusbandTag, "HUSB", "Attach Husband in New Family"},
        {"@I4@", RecordLinking::kAttachWifeTag, "WIFE", "Attach Wife in New Family"},
        {"@I3@", RecordLinking::kAttachChildTag, "CHIL", "Attach Child in New Family"},
    };
    for (const Case& c : cases) {
        // Counted anew for each case; the undo at the end of the loop brings the number back to
        // this.
        const std::size_t families = countOf("FAM");
        auto family = RecordLinking::attachInNewFamily(as<INDIRecord>(c.id), c.tag, model);
        ASSERT_TRUE(family) << c.line;
        EXPECT_EQ(countOf("FAM"), families + 1);
        EXPECT_TRUE(family->hasLink(c.line, c.id)) << c.line;
        EXPECT_EQ(lastUndo(), c.undo);
        document.undo.undo();
        EXPECT_EQ(countOf("FAM"), families) << "one undo step takes the family away";
    }
}

TEST_F(RecordLinkingTest, ANewSpouseOrChildHasItsSexAndTheTypedName) {
    // The surname comes before the comma. The name may also be empty, as for the daughter, who
    // still gets her sex from the flag.
    auto son = FamilyPlaces::newIndividual(model, true, "Ash, Ray");
    auto daughter = FamilyPlaces::newIndividual(model, false, "");
    ASSERT_TRUE(son && daughter);
    EXPECT_EQ(son->sex(), "M");
    EXPECT_EQ(son->surname(), "Ash");
    EXPECT_EQ(daughter->sex(), "F");
    auto family = as<FAMRecord>("@F2@");
    // The son exists already, so attaching him is a separate change with an undo name of its own.
    RecordLinking::attachChild(model, *family, {son, true, ""}, FAMRecord::PedigreeAdopted);
    EXPECT_EQ(lastUndo(), "Attach Child");
    EXPECT_TRUE(family->hasLink("CHIL", son->grecordID()));
    // F2 has a wife and no husband, so this fills an empty place without touching Eve.
    RecordLinking::attachSpouse(model, *family, "HUSB", {as<INDIRecord>("@I3@"), true, ""});
    EXPECT_EQ(lastUndo(), "Attach Husband");
    EXPECT_EQ(family->husbandID(), "@I3@");
    // The husband line of the file names a person it lacks: the new husband
    // takes that place, and the wife keeps hers.
    auto other = as<FAMRecord>("@F4@");
    // Kim became the husband in F2 just above; that does not keep him out of a second family.
    RecordLinking::attachSpouse(model, *other, "HUSB", {as<INDIRecord>("@I3@"), true, ""});
    EXPECT_EQ(other->husbandID(), "@I3@");
    EXPECT_EQ(other->wifeID(), "@I4@");
    // The line for the absent person is replaced, not joined by a second HUSB line.
    EXPECT_FALSE(other->hasLink("HUSB", "@I9@"));
}

TEST_F(RecordLinkingTest, ThePickersOfferTheRightPeople) {
    std::vector<std::string> men;
    const auto list = RecordLinking::individualsOfSex(model, 'M');
    for (const auto& person : list->order()) men.push_back(person->grecordID());
    // Tom comes before Kim, as in the data; by surname Ash would come before Lee.
    EXPECT_EQ(men, (std::vector<std::string>{"@I2@", "@I3@"}));
    EXPECT_EQ(RecordLinking::childTypeSelect(*as<FAMRecord>("@F1@")), "Lee, ");
    // F2 has no husband, so the wife's surname starts the child's name. With neither parent, as in
    // F9, the text is empty. The trailing comma and space leave room for the given name.
    EXPECT_EQ(RecordLinking::childTypeSelect(*as<FAMRecord>("@F2@")), "Ash, ");
    load("0 @F9@ FAM\n");
    EXPECT_EQ(RecordLinking::childTypeSelect(*as<FAMRecord>("@F9@")), "");
}

TEST_F(RecordLinkingTest, RecordDropsGoThroughTheAcceptedTypesOnly) {
    auto ann = record("@I1@");
    // Three records of which only the source is of an accepted type.
    const std::vector<std::string> dropTypes{"SOUR"};
    const std::vector<std::string> three{"@I3@", "@S1@", "@N1@"};
    // One acceptable record among the three is enough for the drag to be taken.
    EXPECT_EQ(RecordLinking::dragOperation(three, false, dropTypes, model), 1);
    const auto dropped = RecordLinking::dropRecords(*ann, three, dropTypes, false, model, RecordLinking::kDroppedFormat);
    // Records of other types are passed over without counting as a failure, so the result is 1
    // attached and no refusal.
    EXPECT_EQ(dropped.attached, 1);
    EXPECT_FALSE(dropped.failure);
    EXPECT_TRUE(ann->hasLink("SOUR", "@S1@"));
    EXPECT_FALSE(ann->hasLink("NOTE", "@N1@"));
    EXPECT_EQ(lastUndo(), "Dropped Record(s)");

    // A link-only drag carries one record of a "Ctrl" type.
    const std::vector<std::string> ctrlOnly{"INDICtrl"};
    // Link-only drags take exactly one record here: two give 0. The same single record gives 0 as
    // well when the drag is not link-only, since "INDICtrl" does not stand for plain "INDI".
    EXPECT_EQ(RecordLinking::dragOperation({"@I3@", "@I4@"}, true, ctrlOnly, model), 0);
    EXPECT_EQ(RecordLinking::dragOperation({"@I3@"}, true, ctrlOnly, model), 2);
    EXPECT_EQ(RecordLinking::dragOperation({"@I3@"}, false, ctrlOnly, model), 0);
    EXPECT_EQ(RecordLinking::dragOperation({}, false, dropTypes, model), 0);
    // ... but its handler is looked up for plain types only.
    auto family = record("@F2@");
    const auto ctrl = RecordLinking::dropRecords(*family, {"@I3@"}, ctrlOnly, true, model, RecordLinking::kDroppedFormat);
    EXPECT_EQ(ctrl.attached, 0);
    // The husband place was free beforehand, so an empty ID shows that the drop changed nothing,
    // although the drag with the same types was accepted.
    EXPECT_EQ(as<FAMRecord>("@F2@")->husbandID(), "");
}

// The order of the three IDs carries the test: Kim is attached, Eve is refused, and the source
// after her is not tried. What was attached before the refusal stays.
TEST_F(RecordLinkingTest, AFailedDropStopsAfterWhatWasAttached) {
    auto family = record("@F2@");
    // Eve is the wife already: the family's handler refuses her as a child.
    const auto dropped = RecordLinking::dropRecords(*family, {"@I3@", "@I4@", "@S1@"}, {"INDI", "SOUR"}, false, model,
                                                    RecordLinking::kDroppedFormat);
    EXPECT_EQ(dropped.attached, 1);
    ASSERT_TRUE(dropped.failure);
    EXPECT_FALSE(family->hasLink("SOUR", "@S1@")) << "the drop stopped at the refusal";
    // The drop gets its common undo name when it runs to the end, so a drop that stops midway must
    // not show it.
    EXPECT_NE(lastUndo(), "Dropped Record(s)");
}

// A file or web address dropped on a record whose file kept a link to a
// multimedia record no longer there: the new record takes an ID of its
// own, so Ann's old link keeps naming nothing and the drop links the new
// one; Tom's drop of the same address links the record made for Ann.
class MultimediaDrops : public ::testing::Test, protected test::PeopleStoreFixture {
protected:
    // Ann's OBJE line names @M1@, but no such record is loaded. Tom has no multimedia link.
    void SetUp() override { load("0 @I1@ INDI\n1 NAME Ann /Lee/\n1 OBJE @M1@\n0 @I2@ INDI\n1 NAME Tom /Lee/\n"); }
};

TEST_F(MultimediaDrops, ADroppedAddressNeverTakesTheIDADanglingLinkNames) {
    auto ann = model.recordWithID("@I1@");
    auto tom = model.recordWithID("@I2@");
    ASSERT_TRUE(ann && tom);
    // Makes sure of the starting point: going by the records alone, @M1@ looks free, and a new
    // record given that ID would be picked up by Ann's old link.
    ASSERT_EQ(model.numberOfType("OBJE"), 0u);
    // Filled by the drop with the ID of the record it linked.
    std::vector<std::string> outside;
    std::optional<std::string> refusal;
    const std::vector<Dictionary> items{
        Dictionary{{"ImagePath", Value("https://example.org/mill.png")}, {"isWebURL", Value(true)}}};
    EXPECT_EQ(RecordLinking::dropMultimediaItems(*ann, items, model, outside, &refusal), 1);
    EXPECT_FALSE(refusal);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_NE(outside.front(), "@M1@");
    EXPECT_FALSE(model.recordWithID("@M1@")) << "the old link still names nothing";
    // Both links must be there: the old one is left in place and the new one is added beside it.
    EXPECT_TRUE(ann->hasLink("OBJE", "@M1@"));
    EXPECT_TRUE(ann->hasLink("OBJE", outside.front()));

    // The same list is passed again; its first entry is still the record made for Ann, which is
    // what Tom must be linked to.
    EXPECT_EQ(RecordLinking::dropMultimediaItems(*tom, items, model, outside, &refusal), 1);
    EXPECT_FALSE(refusal);
    // Still one record: the second drop found the address in use and made no copy.
    EXPECT_EQ(model.numberOfType("OBJE"), 1u);
    EXPECT_TRUE(tom->hasLink("OBJE", outside.front()));
}

TEST_F(RecordLinkingTest, GenericLinksLinkChosenOrNewRecords) {
    auto ann = record("@I1@");
    // Remembers the last choice for each record type. It starts with an empty text for NOTE and is
    // updated by the calls below.
    Dictionary last{{"NOTE", Value("")}};
    const std::vector<std::string> dropTypes{"NOTE", "SOUR"};
    auto options = RecordLinking::genericOptions(RecordLinking::kLinkNotesTag, last);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get("recordTag")->toString(), "NOTE");
    // A tag that is no generic link item gives no options, so callers must check before using
    // them.
    EXPECT_FALSE(RecordLinking::genericOptions(4210, last));

    // A chosen note: linked, shown nowhere, remembered as the last one.
    auto chosen = RecordLinking::attachGenericLinkNow(*ann, record("@N1@"), *options, model, dropTypes, last);
    ASSERT_EQ(chosen.record, record("@N1@"));
    EXPECT_EQ(chosen.target, 6);
    EXPECT_TRUE(ann->hasLink("NOTE", "@N1@"));
    EXPECT_EQ(lastUndo(), "Attached Notes");
    // The record itself is stored under its type, not its ID.
    EXPECT_EQ(last.get("NOTE")->objectAs<GEDCOMRecord>(), record("@N1@"));

    // The new-record button: a new note with the typed text, opened.
    Dictionary info = *options;
    // Set on a copy, so that the typed text does not leak into the options used for the chosen
    // note.
    info.set("FindText", Value("Typed words"));
    const std::size_t notes = countOf("NOTE");
    // Passing null instead of a record is what asks for a new one; its type comes from
    // "recordTag".
    auto made = RecordLinking::attachGenericLinkNow(*ann, nullptr, info, model, dropTypes, last);
    ASSERT_TRUE(made.record);
    EXPECT_TRUE(made.isNew);
    EXPECT_EQ(made.target, 4);
    EXPECT_EQ(countOf("NOTE"), notes + 1);
    EXPECT_TRUE(ann->hasLink("NOTE", made.record->grecordID()));

    // A link tag of its own checks for doubles and for the record itself.
    Dictionary alias{{"recordTag", Value("INDI")}, {"linkTag", Value("ALIA")}};
    EXPECT_TRUE(RecordLinking::attachGenericLinkNow(*ann, record("@I4@"), alias, model, dropTypes, last).record);
    // The first link succeeded, so the same pair now comes back with a refusal text and no second
    // line.
    const auto twice = RecordLinking::attachGenericLinkNow(*ann, record("@I4@"), alias, model, dropTypes, last);
    EXPECT_EQ(twice.refusal.value_or(""), RecordLinking::kAlreadyLinked);
    const auto self = RecordLinking::attachGenericLinkNow(*ann, ann, alias, model, dropTypes, last);
    EXPECT_EQ(self.refusal.value_or(""), RecordLinking::kLinkToSelf);
    // One line after three attempts: both refusals happened before anything was written.
    EXPECT_EQ(ann->findAllStructuresWithTag("ALIA", std::nullopt).size(), 1u);
}

TEST_F(RecordLinkingTest, ASourceCitesBackAndAFamilyLinkMakesAChild) {
    auto kim = record("@I3@");
    // Writes the SOUR line in Kim's record and also lists Kim among the source's cross references,
    // so the source knows who cites it.
    RecordLinking::finalDropOperation(*kim, "SOUR", record("@S1@"), RecordLinking::kAttachedFormat, model);
    EXPECT_TRUE(kim->hasLink("SOUR", "@S1@"));
    const auto& back = record("@S1@")->crossRefIDs();
    EXPECT_NE(std::find(back.begin(), back.end(), "@I3@"), back.end());

    // FAMC is handled as joining a family: F2 receives a CHIL line, and the undo name says so even
    // though the same name format is passed as for the source.
    RecordLinking::finalDropOperation(*kim, "FAMC", record("@F2@"), RecordLinking::kAttachedFormat, model);
    EXPECT_EQ(lastUndo(), "Attach as Child");
    EXPECT_TRUE(record("@F2@")->hasLink("CHIL", "@I3@"));

    // The arguments run the other way round from above: the source comes first, and the line is
    // written in the second record, Eve's.
    RecordLinking::attachCiteFrom(*record("@S1@"), record("@I4@"));
    EXPECT_EQ(lastUndo(), "Attach Link from Record");
    EXPECT_TRUE(record("@I4@")->hasLink("SOUR", "@S1@"));
}

TEST_F(RecordLinkingTest, AssociationsRefuseDoublesAndTheRecordItself) {
    auto ann = record("@I1@");
    auto kim = record("@I3@");
    // An empty result means success; otherwise the second part of the pair holds the message. The
    // last argument asks for a link back from the other record.
    EXPECT_FALSE(RecordLinking::attachAssociation(*ann, kim, true));
    EXPECT_TRUE(ann->hasLink("ASSO", "@I3@"));
    EXPECT_TRUE(kim->hasLink("ASSO", "@I1@")) << "linked back as asked";
    const auto twice = RecordLinking::attachAssociation(*ann, kim, false);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->second, RecordLinking::kAlreadyAssociated);
    const auto self = RecordLinking::attachAssociation(*ann, ann, false);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->second, RecordLinking::kAssoSelf);
    // The count is unchanged by the two refused calls, which wrote nothing.
    EXPECT_EQ(ann->findAllStructuresWithTag("ASSO", std::nullopt).size(), 1u);
}

TEST_F(RecordLinkingTest, EventsAndOptionalDataAreCopiedIn) {
    const std::vector<EventDefinition> events{{"b", "BIRT", "Birth", "Birth"}, {"o", "OCCU", "Occupation", "Occupation"}};
    // One entry for each definition, in the given order, so index 1 below is the occupation.
    auto list = RecordLinking::eventList(events, model);
    ASSERT_EQ(list->count(), 2u);
    auto kim = record("@I3@");
    auto occupation = list->order()[1];
    EXPECT_EQ(RecordLinking::entryTag(*occupation), "OCCU");
    // The entry's structure is put into Kim's record, and the caller supplies the undo name.
    RecordLinking::attachLastStructure(*kim, *occupation, "Attach Event or Attribute");
    EXPECT_TRUE(kim->firstChildWithTag("OCCU"));
    EXPECT_EQ(lastUndo(), "Attach Event or Attribute");
    // No definitions give an empty list, not a null one.
    EXPECT_EQ(RecordLinking::eventList({}, model)->count(), 0u);
}

}  // namespace
}  // namespace kl
