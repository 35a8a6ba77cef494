// The browser's navigation rules without a window: which choices are made
// at once, on a picker or fail; steps through a list; which navigation
// items are enabled and how the relationship items are titled; and the
// window's help topic.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/BrowserNavigation.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "document/RecordsListForPanel.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

// Exercises the navigation rules as plain functions on a small parsed model. A test loads a
// record's links into the fixture's one set of link lists, then either passes a single list to
// selectRecordFromArray or wraps record, lists and model in Facts for validateMenuTag. Loading
// another record replaces what the lists held, so the questions about one record must be finished
// before the next is loaded. Stepping and help topics work from record lists and record types
// instead and need no link lists.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        // @I3@ has two families as a child: two fathers to choose from.
        // @F2@ has a woman in its husband slot and is unmarried.
        model.setInputGed(
            "0 HEAD\n1 CHAR UTF-8\n"
            "0 @I1@ INDI\n1 NAME Tobin /Marl/\n1 SEX M\n1 FAMS @F1@\n"
            "0 @I2@ INDI\n1 NAME Wenna /Croft/\n1 SEX F\n1 FAMS @F2@\n"
            "0 @I3@ INDI\n1 NAME Pell /Marl/\n1 SEX M\n1 FAMC @F1@\n1 FAMC @F2@\n1 SOUR @S1@\n"
            "0 @I4@ INDI\n1 NAME Ysolde /Marl/\n1 SEX F\n1 FAMC @F2@\n"
            "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I3@\n"
            "0 @F2@ FAM\n1 HUSB @I2@\n1 _UMR Y\n1 CHIL @I3@\n1 CHIL @I4@\n"
            "0 @S1@ SOUR\n1 TITL Parish book\n"
            "0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, false);
    }
    // The id must exist in the model, since the record is used without a check. The result points
    // at the shared lists, so a second call changes what an earlier Facts sees. Whether the window
    // can go back, step or show an album is left at its defaults for the test to set.
    BrowserNavigation::Facts facts(const std::string& id) {
        BrowserNavigation::Facts f;
        f.record = model.recordWithID(id);
        f.record->setUpLinkLists(lists);
        f.lists = &lists;
        f.model = &model;
        return f;
    }
    GEDCOMModel model;
    RecordLinkLists lists;
};

TEST_F(Navigation, FamilyCommandsShowOneRelativeAtOnceAndPickAmongSeveral) {
    auto person = model.recordWithID("@I4@");
    person->setUpLinkLists(lists);
    const auto* father = BrowserNavigation::linkCommand(kFatherTag);
    ASSERT_NE(father, nullptr);
    // No options means that the number of entries decides: one is shown directly, several go to a
    // picker.
    EXPECT_EQ(BrowserNavigation::optionsFor(*father, *person), std::nullopt);
    // @I4@ is a child of @F2@ only, whose husband slot holds @I2@, so the list has a single entry.
    auto one = BrowserNavigation::selectRecordFromArray(lists.fatherOrHusband, "View Father", std::nullopt, model);
    EXPECT_EQ(one.kind, BrowserNavigation::Selection::Direct);
    EXPECT_EQ(one.record, model.recordWithID("@I2@"));

    // @I3@ is a child of both @F1@ and @F2@, which gives two fathers, @I1@ and @I2@, and therefore
    // a sheet with two rows.
    model.recordWithID("@I3@")->setUpLinkLists(lists);
    const std::string message = BrowserNavigation::message(father->message, *model.recordWithID("@I3@"));
    auto two = BrowserNavigation::selectRecordFromArray(lists.fatherOrHusband, message, std::nullopt, model);
    ASSERT_EQ(two.kind, BrowserNavigation::Selection::Sheet);
    EXPECT_EQ(two.list->count(), 2u);
    EXPECT_EQ(two.options.get("message")->toString(), message);
    EXPECT_NE(message.find("Pell"), std::string::npos) << message;

    // A single entry would be shown directly, but this id is not in the model, so the choice fails
    // with a reason instead of giving a null record.
    auto gone = BrowserNavigation::selectRecordFromArray({"@I99@"}, message, std::nullopt, model);
    EXPECT_EQ(gone.kind, BrowserNavigation::Selection::Failed);
    EXPECT_EQ(gone.failure, BrowserNavigation::kRecordNotFound);
}

// These commands do have options, and those force the picker whatever the count: @I3@ cites one
// source and still gets a sheet with one row, where a father command would go straight to the
// record.
TEST_F(Navigation, ListCommandsAlwaysOpenThePickerEvenEmpty) {
    struct Case {
        const char* id;
        int tag;
        std::size_t rows;
        const char* type;
    };
    // @I3@ comes before @I4@ on purpose of the count: the 0 rows for @I4@ also show that its lists
    // do not keep the source of @I3@.
    for (const Case& c : {Case{"@I3@", kSourcesTag, 1, "SOUR"}, Case{"@I4@", kSourcesTag, 0, "SOUR"},
                          Case{"@I4@", kMultimediaTag, 0, "OBJE"}, Case{"@I4@", kPlacesTag, 0, "_PLC"}}) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.tag));
        auto record = model.recordWithID(c.id);
        record->setUpLinkLists(lists);
        const auto* command = BrowserNavigation::linkCommand(c.tag);
        auto options = BrowserNavigation::optionsFor(*command, *record);
        ASSERT_TRUE(options);
        // The command stores a pointer to a member of RecordLinkLists, so it picks its own list
        // out of whichever record was loaded last.
        auto selection = BrowserNavigation::selectRecordFromArray(lists.*(command->list), std::nullopt, options, model);
        ASSERT_EQ(selection.kind, BrowserNavigation::Selection::Sheet);
        EXPECT_EQ(selection.list->count(), c.rows);
        EXPECT_EQ(selection.list->recordType(), c.type);
        EXPECT_EQ(selection.options.get("mustSelect")->toString(), "YES");
    }
    auto options = BrowserNavigation::optionsFor(*BrowserNavigation::linkCommand(kMultimediaTag), *model.recordWithID("@I4@"));
    EXPECT_EQ(options->get("newrecord")->toString(), "Set No Portrait");
    EXPECT_EQ(options->get("recordaction")->toString(), "Set As Portrait");
}

TEST_F(Navigation, StepsKeepToTheListAndAnswerNothingAtItsEnds) {
    auto list = model.recordsIndex().listForType("INDI");
    ASSERT_NE(list, nullptr);
    const auto& order = list->order();
    // Positions 0 to 2 are used below, so a shorter list must stop the test here. The records are
    // taken by position, which keeps the test independent of how the index sorts them.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(BrowserNavigation::moveRecord(list.get(), -1, order.front()), nullptr);
    EXPECT_EQ(BrowserNavigation::moveRecord(list.get(), +1, order.back()), nullptr);
    EXPECT_EQ(BrowserNavigation::moveRecord(list.get(), +1, order.front()), order[1]);

    // An album without the shown record starts from its selection, else its first record.
    auto album = RecordsListForPanel::listWithType("INDI", &model);
    album->addRecord(order[1]);
    album->addRecord(order[2]);
    const auto outsider = order[0];
    // From a record outside the album the step lands on the selection itself, not on the one after
    // it.
    EXPECT_EQ(BrowserNavigation::moveRecordInAlbum(album.get(), +1, outsider, order[2]), order[2]);
    EXPECT_EQ(BrowserNavigation::moveRecordInAlbum(album.get(), +1, outsider, nullptr), order[1]);
    // This record is in the album and is its last, so the step ends there; it does not start over
    // from the first record.
    EXPECT_EQ(BrowserNavigation::moveRecordInAlbum(album.get(), +1, order[2], nullptr), nullptr);
    auto empty = RecordsListForPanel::listWithType("INDI", &model);
    EXPECT_EQ(BrowserNavigation::moveRecordInAlbum(empty.get(), +1, outsider, nullptr), nullptr);
}

// A title and the enabled state are separate answers. @F2@ has a woman as husband and no wife, so
// for @I4@ the father item is enabled and reads "Mother", while the mother item has nobody to show
// and is disabled under the same title.
TEST_F(Navigation, ValidationEnablesByTheListsAndTitlesTheParentItems) {
    auto person = facts("@I4@");  // one parent family, headed by a woman
    EXPECT_TRUE(BrowserNavigation::validateMenuTag(kFatherTag, person)->enabled);
    EXPECT_EQ(BrowserNavigation::validateMenuTag(kFatherTag, person)->title, "Mother");
    EXPECT_FALSE(BrowserNavigation::validateMenuTag(kMotherTag, person)->enabled);
    EXPECT_EQ(BrowserNavigation::validateMenuTag(kMotherTag, person)->title, "Mother");
    // @I3@ is the sibling, the other child of @F2@.
    EXPECT_TRUE(BrowserNavigation::validateMenuTag(kSiblingsTag, person)->enabled);
    EXPECT_FALSE(BrowserNavigation::validateMenuTag(kChildrenTag, person)->enabled);
    EXPECT_FALSE(BrowserNavigation::validateMenuTag(kSourcesTag, person)->enabled);
    // A tag these rules do not handle gives no answer at all, which differs from a disabled item.
    EXPECT_EQ(BrowserNavigation::validateMenuTag(4201, person), std::nullopt);

    struct Case {
        const char* family;
        const char* husband;
        const char* wife;
    };
    for (const Case& c : {Case{"@F1@", "Husband", "Wife"}, Case{"@F2@", "Mother", "Mother"}}) {
        SCOPED_TRACE(c.family);
        // This refills the shared lists, so the Facts of the person above must not be asked again
        // after this point.
        auto family = facts(c.family);
        EXPECT_EQ(BrowserNavigation::validateMenuTag(kFatherTag, family)->title, c.husband);
        EXPECT_EQ(BrowserNavigation::validateMenuTag(kMotherTag, family)->title, c.wife);
    }

    auto moves = facts("@I1@");
    moves.canGoBack = true;
    // The step's sign reaches this function: it allows only forward steps, so the next item is
    // enabled and the previous one is not.
    moves.canStepRecord = [](int step) { return step > 0; };
    EXPECT_TRUE(BrowserNavigation::validateMenuTag(kGoBackTag, moves)->enabled);
    EXPECT_FALSE(BrowserNavigation::validateMenuTag(kGoForwardTag, moves)->enabled);
    EXPECT_FALSE(BrowserNavigation::validateMenuTag(kPreviousRecordTag, moves)->enabled);
    EXPECT_TRUE(BrowserNavigation::validateMenuTag(kNextRecordTag, moves)->enabled);
    EXPECT_FALSE(BrowserNavigation::validateMenuTag(kAlbumNextTag, moves)->enabled);
    moves.displayingAlbum = true;
    // Enabled although canStepRecord refuses backward steps: the album items depend on the album
    // being shown, not on that function.
    EXPECT_TRUE(BrowserNavigation::validateMenuTag(kAlbumPreviousTag, moves)->enabled);
}

TEST_F(Navigation, HelpTopicFollowsTheRecordType) {
    EXPECT_EQ(BrowserNavigation::contextHelpTopic(nullptr, &model), "Editing/browser");
    EXPECT_EQ(BrowserNavigation::contextHelpTopic(model.recordWithID("@I1@").get(), &model), "Editing/individual");
    EXPECT_EQ(BrowserNavigation::contextHelpTopic(model.recordWithID("@S1@").get(), &model), "Editing/source");
    // These two records are built on their own and never added to the model; their type alone
    // decides the topic.
    GEDCOMRecord place("@P1@", "_PLC");
    EXPECT_EQ(BrowserNavigation::contextHelpTopic(&place, &model), "Editing/places");
    // A type of the file's own has no page: the general one answers.
    GEDCOMRecord own("@X1@", "_XYZ");
    EXPECT_EQ(BrowserNavigation::contextHelpTopic(&own, &model), "Editing/browser");
}

}  // namespace
}  // namespace kl
