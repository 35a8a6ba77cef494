/*
 * Runs the tree searches of records and structures against one small record whose SOUR lines
 * repeat at several depths, so that a search that goes too deep, or not deep enough, gives a
 * different line. Searches with a single result are table cases, compared as text through lineOf;
 * those that remove, count or list have tests of their own. Each test parses its own tree, because
 * some of them take children out. The last part checks the day numbers an event derives from its
 * date line, again as a table.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TreeTestSupport.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "dates/Calendars.h"
#include "model/LibraryServices.h"

namespace kl {
namespace {

// SOUR stands here five times: @S1@ at level 2, @S9@ nested inside it at level 3, and three times
// at level 1, where the middle one holds plain text instead of a link. The counts and indexes
// expected below all rest on this layout.
const char* kFamilyMember =
    "0 @I1@ INDI\n"
    "1 NAME Ann /Smith/\n"
    "1 SEX F\n"
    "1 BIRT\n"
    "2 DATE 1 JAN 1900\n"
    "2 SOUR @S1@\n"
    "3 PAGE 12\n"
    "3 SOUR @S9@\n"
    "1 SOUR @S2@\n"
    "1 SOUR not a link\n"
    "1 SOUR @S3@\n"
    "1 NOTE @N1@\n"
    "1 FAMS @F1@\n";

// The record has to stay declared before birt, since members are initialized in that order and
// birt is looked up in the record.
struct Tree {
    std::shared_ptr<GEDCOMRecord> record = test::readRecord(kFamilyMember);
    StructureRef birt = record->findStructureWithTag("BIRT");
};

// Describes a search result by its line, "nil" for none.
std::string lineOf(const std::shared_ptr<GEDCOMObject>& node) {
    if (!node) return "nil";
    // Searches may answer the record itself, for instance as a parent; level 0 tells it from a
    // structure.
    if (node->glevel() == 0) return "the record";
    // The description keeps the space after the tag even when the contents are empty, hence the
    // expected "1 BIRT ".
    return node->description();
}

struct SearchCase {
    const char* name;
    // The base type lets a case answer either a structure or the record.
    std::function<std::shared_ptr<GEDCOMObject>(Tree&)> search;
    const char* expected;
};

class TreeSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TreeSearch, FindsTheExpectedLine) {
    Tree t;
    EXPECT_EQ(lineOf(GetParam().search(t)), GetParam().expected);
}

// Without a level the search looks only below the receiver and goes depth first, so @S1@ under
// BIRT comes before @S2@. With a level, a structure at that level may answer itself, but the
// record never does. Child indexes count matches from 1, and zero or less means the first: of the
// three level-1 SOUR lines, 3 gives @S3@ and 4 gives nothing. The line that is not a link takes up
// index 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeSearch,
    ::testing::Values(
        SearchCase{"DepthFirstFindsNestedBeforeLaterSibling",
                   [](Tree& t) { return t.record->findStructureWithTag("SOUR"); }, "2 SOUR @S1@"},
        SearchCase{"ByTagDoesNotTestReceiver", [](Tree& t) { return t.birt->findStructureWithTag("BIRT"); }, "nil"},
        SearchCase{"ByLevelSkipsDeeperMatches", [](Tree& t) { return t.record->findStructureWithTag("SOUR", 1); },
                   "1 SOUR @S2@"},
        SearchCase{"ByLevelAnswersReceiverAtThatLevel", [](Tree& t) { return t.birt->findStructureWithTag("BIRT", 1); },
                   "1 BIRT "},
        SearchCase{"ByLevelAboveRequestedIsNil", [](Tree& t) { return t.birt->findStructureWithTag("DATE", 0); },
                   "nil"},
        SearchCase{"ByLevelNeverMatchesRecordItself", [](Tree& t) { return t.record->findStructureWithTag("INDI", 0); },
                   "nil"},
        SearchCase{"ByContents", [](Tree& t) { return t.record->findStructureWithTag("SOUR", "@S3@", 1); },
                   "1 SOUR @S3@"},
        SearchCase{"HasLink", [](Tree& t) { return t.record->hasLink("FAMS", "@F1@"); }, "1 FAMS @F1@"},
        SearchCase{"HasLinkOnlyAmongChildren", [](Tree& t) { return t.record->hasLink("SOUR", "@S1@"); }, "nil"},
        SearchCase{"AfterStructureFirstTagFound",
                   [](Tree& t) {
                       // RESN has no line, so SEX as the next tag in the list is answered,
                       // although NAME stands earlier in the record.
                       return t.record->findAfterStructure({"RESN", "SEX", "NAME"});
                   },
                   "1 SEX F"},
        SearchCase{"AfterStructureElseLastChild", [](Tree& t) { return t.record->findAfterStructure({"RESN"}); },
                   "1 FAMS @F1@"},
        SearchCase{"ChildIndexZeroIsFirst", [](Tree& t) { return t.record->findChild("SOUR", false, 0); },
                   "1 SOUR @S2@"},
        SearchCase{"ChildIndexNegativeIsFirst", [](Tree& t) { return t.record->findChild("SOUR", false, -5); },
                   "1 SOUR @S2@"},
        SearchCase{"ChildIndexThird", [](Tree& t) { return t.record->findChild("SOUR", false, 3); }, "1 SOUR @S3@"},
        SearchCase{"ChildIndexBeyondMatches", [](Tree& t) { return t.record->findChild("SOUR", false, 4); }, "nil"},
        SearchCase{"ChildAtIndexOutOfRange", [](Tree& t) { return t.record->findChildAtIndex(99, true); }, "nil"},
        SearchCase{
            "ParentByLevel",
            [](Tree& t) { return t.record->findParentOfStructure(t.record->findStructureWithTag("PAGE").get()); },
            "2 SOUR @S1@"},
        SearchCase{"ParentByLevelOfStranger",
                   [](Tree& t) {
                       // Level, tag and contents equal those of the DATE line in the tree, so nil
                       // shows that the search goes by the object and not by its text.
                       auto stranger = GEDCOMStructure::make(nullptr, 2, "DATE", "1 JAN 1900");
                       return t.record->findParentOfStructure(stranger.get());
                   },
                   "nil"},
        SearchCase{"ParentByIdentity",
                   [](Tree& t) { return t.record->parentOfStructure(t.record->findStructureWithTag("DATE").get()); },
                   "1 BIRT "},
        SearchCase{"ParentStructureOfLevelOneIsRecord", [](Tree& t) { return t.birt->parentStructure(); },
                   "the record"},
        SearchCase{"NextSibling", [](Tree& t) { return t.birt->nextStructure(); }, "1 SOUR @S2@"},
        SearchCase{"PrevSibling", [](Tree& t) { return t.birt->prevStructure(); }, "1 SEX F"},
        SearchCase{"NoNextAtEnd", [](Tree& t) { return t.record->lastStructure()->nextStructure(); }, "nil"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeSearch, RemovingFindsHandTheChildOverAndTakeItOut) {
    Tree t;
    // With true as second argument the child leaves the tree, and the returned pointer keeps it
    // alive.
    auto sex = t.record->findChild("SEX", true);
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(t.record->findChild("SEX", false), nullptr);
    auto sources = t.record->findChildren("SOUR", true);
    // The SOUR line with plain text counts too, since the search goes by tag alone.
    EXPECT_EQ(sources.size(), 3u);
    EXPECT_EQ(t.record->findChild("SOUR", false), nullptr);
    EXPECT_NE(t.record->findStructureWithTag("SOUR"), nullptr) << "nested citations stay";
    // The second argument differs between these two calls, yet both take out the one matching
    // child.
    t.record->removeChild("NOTE", true);
    t.record->removeChild("NAME", false);
    EXPECT_EQ(t.record->gedcomString(),
              "0 @I1@ INDI\n1 BIRT\n2 DATE 1 JAN 1900\n2 SOUR @S1@\n3 PAGE 12\n3 SOUR @S9@\n1 FAMS @F1@\n");
}

// A match is counted but not searched further: below BIRT, @S1@ counts and @S9@ inside it does
// not, which gives 1. From the record the three level-1 lines are added to that, which gives 4.
TEST(TreeSearch, CountAllChildrenStopsAtAMatch) {
    Tree t;
    EXPECT_EQ(t.birt->countAllChildren("SOUR"), 1u);
    EXPECT_EQ(t.record->countAllChildren("SOUR"), 4u);
    EXPECT_EQ(t.record->countChildren("SOUR"), 3u);
}

// findAllChildren on @S1@ lists the receiver and @S9@, so 2, while findAllStructuresWithTag leaves
// the receiver out and finds 1. The record is not listed under INDI, even though gtag answers INDI
// for it in the next test.
TEST(TreeSearch, ReceiverIsListedOnlyWhenItsOwnTagFieldMatches) {
    Tree t;
    auto source = t.record->findStructureWithTag("SOUR");
    EXPECT_EQ(source->findAllChildren("SOUR").size(), 2u);
    EXPECT_TRUE(source->findAllStructuresWithTag("SOUR", std::nullopt).size() == 1u);
    EXPECT_TRUE(t.record->findAllChildren("INDI").empty());
}

TEST(TreeSearch, AllStructuresComeWithTheirParentsDepthFirst) {
    Tree t;
    // nullopt accepts any contents; a string, as in the last check, keeps only structures whose
    // contents equal it.
    auto found = t.record->findAllStructuresWithTag("SOUR", std::nullopt);
    std::vector<std::string> seen;
    for (const auto& f : found) seen.push_back(std::string(f.structure->contents()) + " in " + f.parent->gtag());
    EXPECT_EQ(seen, (std::vector<std::string>{"@S1@ in BIRT", "@S9@ in SOUR", "@S2@ in INDI",
                                              "not a link in INDI", "@S3@ in INDI"}));
    EXPECT_EQ(t.record->findAllStructuresWithTag("SOUR", std::string("@S3@")).size(), 1u);
}

// Only lines directly below the record are read, so @S1@ and @S9@ are missing, and the plain text
// among the level-1 SOUR lines is dropped.
TEST(TreeSearch, LinkedIDsKeepOnlyRecordIDs) {
    Tree t;
    EXPECT_EQ(t.record->sourceIDs(), (std::vector<std::string>{"@S2@", "@S3@"}));
    EXPECT_EQ(t.record->notesIDs(), (std::vector<std::string>{"@N1@"}));
    EXPECT_TRUE(t.record->multimediaIDs().empty());
}

TEST(TreeSearch, EventShortcutsReadTheLinesRightBelow) {
    Tree t;
    EXPECT_EQ(t.birt->eventDate(), "1 JAN 1900");
    EXPECT_EQ(t.birt->eventPlace(), "");
    EXPECT_EQ(t.record->findContentsWithTag("NAME", 1), "Ann /Smith/");
    // PAGE exists, but at level 3; a search at level 1 answers with empty text, just as for a tag
    // that is absent.
    EXPECT_EQ(t.record->findContentsWithTag("PAGE", 1), "");
}

// Tag lists come from the library folder; without one a name is a tag.
struct EventLists : LibraryServices {
    std::shared_ptr<const TagList> tagList(std::string_view name) const override {
        // For other names the null answer makes the caller take the name as a plain tag, which the
        // SEX count below relies on.
        if (name != "INDIEvents") return nullptr;
        return std::make_shared<TagList>(TagList{"BIRT", "DEAT", "FAMS"});
    }
};

TEST(TreeSearch, CountChildrenUsesTagListsOfTheLibrary) {
    Tree t;
    // No services are set yet, so the name is taken as a tag, and no line has it.
    EXPECT_EQ(t.record->countChildren("INDIEvents"), 0u);
    LibraryServices::setCurrent(std::make_shared<EventLists>());
    // BIRT and FAMS each match one line and DEAT matches none.
    EXPECT_EQ(t.record->countChildren("INDIEvents"), 2u);
    EXPECT_EQ(t.record->countChildren("SEX"), 1u);
    // The services are shared by the whole process; left in place, the list would reach tests that
    // run later.
    LibraryServices::setCurrent(nullptr);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

struct DayNumberCase {
    const char* name;
    const char* lines;  // below a level-1 event
    std::int64_t earliest;
    std::int64_t latest;
};

class EventDayNumbers : public ::testing::TestWithParam<DayNumberCase> {};

// The lines of a case are appended below BIRT, so they have to start at level 2 to belong to the
// event.
TEST_P(EventDayNumbers, ComeFromTheDateRightBelowTheEvent) {
    auto record = test::readRecord(std::string("0 @I1@ INDI\n1 BIRT\n") + GetParam().lines);
    // at throws when the event was not read, where plain indexing would be undefined.
    auto event = record->structures().at(0);
    EXPECT_EQ(event->eventSDN(), GetParam().earliest);
    EXPECT_EQ(event->eventSDNMax(), GetParam().latest);
    EXPECT_EQ(event->eventSDNLong(), Value(static_cast<long long>(GetParam().earliest)));
}

// A range gives its outermost days: BET 1900 AND 1910 runs from 1 January 1900 to 31 December
// 1910. Zero stands for a missing date as well as for one that cannot be read. In the last case
// the date belongs to the source at level 2, so the event has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventDayNumbers,
    ::testing::Values(DayNumberCase{"OneDay", "2 DATE 1 JAN 1900\n", gregorianDateToSdn(1900, 1, 1),
                                    gregorianDateToSdn(1900, 1, 1)},
                      DayNumberCase{"Range", "2 DATE BET 1900 AND 1910\n", gregorianDateToSdn(1900, 1, 1),
                                    gregorianDateToSdn(1910, 12, 31)},
                      DayNumberCase{"NoDate", "2 PLAC Rome\n", 0, 0},
                      DayNumberCase{"Invalid", "2 DATE sometime\n", 0, 0},
                      DayNumberCase{"DateTooDeep", "2 SOUR @S1@\n3 DATE 1 JAN 1900\n", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
