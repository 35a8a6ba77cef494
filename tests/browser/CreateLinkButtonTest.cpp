// Create-link buttons built by templates where a link is missing: the
// picker's and the instant link's options by tag, the drag types each
// button lets the window take, what a click asks of the browser, and the
// optional data a template gives a button.
#include <gtest/gtest.h>

#include <algorithm>

#include "LinkPaneSupport.h"
#include "cells/CreateLinkButton.h"
#include "model/EVENTRecord.h"

namespace kl {
namespace {

using test::LinkPaneTest;

// Checks create-link buttons on two levels. The option tests call the static makers of
// CreateLinkButton directly and read the returned dictionary key by key as text. The CreateLinks
// tests read kRecords, build a pane from a small template for one tag, take the button out of it
// and compare the lines that a click leaves in host.log. The host outlives each build and click
// within a test, so its log is cleared between the build and the click.
constexpr const char* kRecords =
    "0 @I1@ INDI\n1 NAME Tamsin /Orrell/\n1 SEX F\n1 BIRT\n2 DATE 1801\n"
    "0 @S1@ SOUR\n1 TITL Parish book of Hollin Cross\n";

// An absent key reads as "(none)" and a key with an empty value as "", so that an expectation can
// tell the two apart; lastAttached depends on this.
std::string textOf(const Dictionary& options, const char* key) {
    const Value* value = options.get(key);
    return value ? value->toString() : "(none)";
}

// One row of the picker table. In the text columns "(none)" means that the key must be absent; the
// two flags say only whether a key is there, not what it holds.
struct OptionsCase {
    const char* tag;
    const char* recordTag;
    const char* linkTag;
    const char* backTag;
    const char* newRecord;
    bool lastAttached;
    bool createLinkCell;
};

class PickerOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(PickerOptions, NameTheListTheLinkAndTheBackLink) {
    const OptionsCase& c = GetParam();
    Dictionary last;
    // Only SOUR has a remembered record, yet the NOTE, OBJE and _LOG rows expect lastAttached as
    // well: whether the key is there depends on the tag, not on an entry in this dictionary.
    last.set("SOUR", Value("@S9@"));
    // A real button is passed for every row, so a row with createLinkCell false shows that the tag
    // leaves the entry out although a cell was given.
    const auto cell = std::make_shared<CreateLinkButton>(CellRect{}, nullptr, c.tag, 2);
    const auto options = CreateLinkButton::createLinkOptions(c.tag, 1, cell, &last);
    // Has to stop the test here, because the lines below dereference the options.
    ASSERT_TRUE(options) << c.tag;
    EXPECT_EQ(textOf(*options, "mustSelect"), "YES");
    EXPECT_EQ(textOf(*options, "target"), "1");
    EXPECT_EQ(textOf(*options, "recordTag"), c.recordTag);
    EXPECT_EQ(textOf(*options, "linkTag"), c.linkTag);
    EXPECT_EQ(textOf(*options, "backTag"), c.backTag);
    EXPECT_EQ(textOf(*options, "newrecord"), c.newRecord);
    EXPECT_EQ(options->get("lastAttached") != nullptr, c.lastAttached);
    EXPECT_EQ(options->get("createLinkCell") != nullptr, c.createLinkCell);
}

// recordTag is the kind of record to pick, and linkTag is there only where it differs: SOUR picks
// SOUR and has no linkTag, while FAMC picks a FAM and keeps FAMC as linkTag. The last three rows
// name _LOG as the back link and offer no new record.
INSTANTIATE_TEST_SUITE_P(
    CreateLinkButton, PickerOptions,
    ::testing::Values(OptionsCase{"NOTE", "NOTE", "(none)", "(none)", "New Notes", true, true},
                      OptionsCase{"SOUR", "SOUR", "(none)", "(none)", "New Source", true, true},
                      OptionsCase{"OBJE", "OBJE", "(none)", "(none)", "New Multimedia Object", true, true},
                      OptionsCase{"_LOG", "_LOG", "(none)", "(none)", "New Research Log", true, true},
                      OptionsCase{"REPO", "REPO", "(none)", "(none)", "New Repository", false, false},
                      OptionsCase{"FAMC", "FAM", "FAMC", "(none)", "New Family", false, true},
                      OptionsCase{"ALIA", "INDI", "ALIA", "(none)", "New Individual", false, false},
                      OptionsCase{"SUBM", "SUBM", "(none)", "(none)", "New Submitter", false, false},
                      OptionsCase{"ANCI", "SUBM", "ANCI", "(none)", "New Submitter", false, false},
                      OptionsCase{"DESI", "SUBM", "DESI", "(none)", "New Submitter", false, false},
                      OptionsCase{"_INDI", "INDI", "_INDI", "_LOG", "(none)", false, false},
                      OptionsCase{"_FAM", "FAM", "_FAM", "_LOG", "(none)", false, false},
                      OptionsCase{"__PLC", "_PLC", "__PLC", "_LOG", "(none)", false, false}));

TEST(CreateLinkOptions, RememberTheLastAttachedRecordAndRefuseOtherTags) {
    Dictionary last;
    last.set("SOUR", Value("@S9@"));
    // The remembered id is looked up by the link's own tag: SOUR finds @S9@, while NOTE below
    // finds nothing in the same dictionary.
    EXPECT_EQ(textOf(*CreateLinkButton::createLinkOptions("SOUR", 6, nullptr, &last), "lastAttached"), "@S9@");
    // Before anything was attached the picker gets an empty text: it
    // selects its first row.
    EXPECT_EQ(textOf(*CreateLinkButton::createLinkOptions("NOTE", 6, nullptr, &last), "lastAttached"), "");
    // No dictionary at all counts the same as one without the tag: the key is still there, with an
    // empty text.
    EXPECT_EQ(textOf(*CreateLinkButton::createLinkOptions("NOTE", 6, nullptr, nullptr), "lastAttached"), "");
    for (const char* tag : {"ASSO", "OCCU", "HUSB", ""})
        EXPECT_FALSE(CreateLinkButton::createLinkOptions(tag, 6, nullptr, &last)) << tag;
    // ASSO has no picker options but still counts as a supported tag, since its click takes a
    // request of its own ("asso 6" in the click test). OCCU is neither.
    EXPECT_TRUE(CreateLinkButton::supportedCreateTag("ASSO"));
    EXPECT_FALSE(CreateLinkButton::supportedCreateTag("OCCU"));
}

TEST(CreateLinkOptions, InstantLinksAreForNotesSourcesMultimediaLogsAndFamilies) {
    // For these four the link tag and the record's tag are the same, so RecordType and recordTag
    // both repeat the tag that was passed in.
    for (const char* tag : {"NOTE", "SOUR", "OBJE", "_LOG"}) {
        const auto options = CreateLinkButton::createInstantLinkOptions(tag, 4, nullptr);
        ASSERT_TRUE(options) << tag;
        EXPECT_EQ(textOf(*options, "RecordType"), tag);
        EXPECT_EQ(textOf(*options, "recordTag"), tag);
        EXPECT_EQ(textOf(*options, "target"), "4");
    }
    // FAMC is the instant link whose tag is not a record type: the new record is a FAM, and FAMC
    // survives only as linkTag.
    const auto family = CreateLinkButton::createInstantLinkOptions("FAMC", 6, nullptr);
    ASSERT_TRUE(family);
    EXPECT_EQ(textOf(*family, "RecordType"), "FAM");
    EXPECT_EQ(textOf(*family, "linkTag"), "FAMC");
    EXPECT_EQ(textOf(*family, "newrecord"), "New Family");
    // REPO, ALIA and SUBM do have picker options, so an empty result here means "no instant link",
    // not "unknown tag".
    for (const char* tag : {"REPO", "ALIA", "ASSO", "SUBM"})
        EXPECT_FALSE(CreateLinkButton::createInstantLinkOptions(tag, 4, nullptr)) << tag;
}

// The individual in kRecords has NAME, SEX and BIRT but no link, so a button for a link tag stands
// at a missing structure, which this cell type requires.
class CreateLinks : public LinkPaneTest {
protected:
    void SetUp() override {
        LinkPaneTest::SetUp();
        readRecords(kRecords);
    }
    // The individual's pane with a button where the tag's link is missing.
    CreateLinkButton* buildButton(const std::string& tag, const std::string& more = "") {
        // The record's template only shows the tag, and the tag's own template holds the button.
        // For SOUR these are "Show SOUR" and a createlinkbutton line, followed by whatever lines
        // are passed in more.
        if (!build("Show " + tag + "\n", {{tag, "Cell createlinkbutton \"Attach...\"\n" + more}})) {
            // ADD_FAILURE stands in for an ASSERT, which cannot be used in a function that returns
            // a value. The caller gets null and has to stop by itself.
            ADD_FAILURE() << failure();
            return nullptr;
        }
        auto all = cellsOf<CreateLinkButton>();
        // Null also when the pane has no button or several, so callers check the pointer before
        // they use it.
        return all.size() == 1 ? all.front() : nullptr;
    }
    std::vector<std::string> dropTypes() const { return builder.dropTypes(); }
};

TEST_F(CreateLinks, EachButtonLetsTheWindowTakeItsDraggedRecords) {
    struct Case {
        const char* tag;
        std::vector<std::string> types;
    };
    // The dragged type is often not the link's tag: FAMC takes FAM and ALIA takes INDICtrl. The
    // lists are compared whole and in order, so a type left over from the button built in the pass
    // before would fail the row.
    for (const Case& c : {Case{"SOUR", {"SOUR"}}, Case{"FAMC", {"FAM"}}, Case{"ALIA", {"INDICtrl"}},
                          Case{"ASSO", {"INDI", "FAM"}}, Case{"ANCI", {"SUBM"}}, Case{"_LOG", {"_LOG"}}}) {
        CreateLinkButton* button = buildButton(c.tag);
        ASSERT_NE(button, nullptr) << c.tag;
        EXPECT_EQ(dropTypes(), c.types) << c.tag;
        EXPECT_EQ(button->editTag(), c.tag);
        EXPECT_EQ(button->editLevel(), 1);
        EXPECT_EQ(button->text(), "Attach...");
        // Nothing opens after linking unless the template says where.
        EXPECT_EQ(button->windowTarget(), TargetNone);
    }
}

TEST_F(CreateLinks, AButtonWhereTheLinkExistsIsATemplateError) {
    // BIRT is in kRecords, so the structure exists and the build itself must fail, before there is
    // a button to click.
    EXPECT_FALSE(build("Show BIRT\n", {{"BIRT", "Cell createlinkbutton \"Attach...\"\n"}}));
    EXPECT_NE(failure().find("CreateLink cell type can only be for structure that does not exist"), std::string::npos)
        << failure();
}

TEST_F(CreateLinks, AClickAsksTheBrowserForWhatTheTagNeeds) {
    struct Case {
        const char* tag;
        bool alt;
        bool locked;
        const char* request;
    };
    // Each request is a whole log line. Rows whose options carry createLinkCell end in "cell"; the
    // REPO line has no such entry and ends in a blank, which the comparison includes.
    const Case cases[] = {
        {"NOTE", false, false, "picker recordTag=NOTE target=6 message=Link to existing or new notes cell"},
        {"NOTE", true, false, "instant recordTag=NOTE RecordType=NOTE target=6 cell"},
        // A repository has no instant link: Alt shows the picker.
        {"REPO", true, false, "picker recordTag=REPO target=6 message=Link to existing or new repository "},
        {"FAMC", true, false, "instant recordTag=FAM RecordType=FAM linkTag=FAMC target=6 cell"},
        {"ASSO", false, false, "asso 6"},
        {"NOTE", false, true, "beep"},
        {"OCCU", false, false, "alert Link action could not be completed. / There is no support for creating 'OCCU' links"},
    };
    for (const Case& c : cases) {
        // The OCCU button is built like the others: an unsupported tag is refused by an alert at
        // the click, not as a template error.
        CreateLinkButton* button = buildButton(c.tag);
        ASSERT_NE(button, nullptr) << c.tag;
        host.log.clear();
        // Set in every pass, so that the lock of the beep row does not carry over to the click of
        // the next one.
        host.locked = c.locked;
        button->buttonClick(c.alt);
        EXPECT_EQ(host.log, std::vector<std::string>{c.request}) << c.tag << (c.alt ? " with Alt" : "");
    }
}

TEST_F(CreateLinks, OptionalDataOfAButtonIsNumberedWithinTheButton) {
    // The window's own list holds two entries first; a link tag never goes
    // to the button.
    const std::string recordTemplate = "Optionaltag REFN Reference \"\"\nOptionaltag RESI Residence Y\nShow OCCU\n";
    const std::string button =
        "Cell createlinkbutton \"Attach...\"\nOptionaltag PLAC Place \"\"\nOptionaltag NOTE Notes\n"
        "Optionaltag DATE Date \"\"\n";
    ASSERT_TRUE(build(recordTemplate, {{"OCCU", button}})) << failure();
    auto all = cellsOf<CreateLinkButton>();
    ASSERT_EQ(all.size(), 1u);
    CreateLinkButton& cell = *all.front();
    ASSERT_TRUE(cell.optionalTags());
    std::vector<std::string> ids;
    for (const auto& entry : cell.optionalTags()->order()) ids.push_back(entry->grecordID());
    // PLAC and DATE are numbered from 1 although the window's list has already used the same ids
    // for REFN and RESI: the two lists count separately.
    EXPECT_EQ(ids, (std::vector<std::string>{"@OPT1@", "@OPT2@"}));
    ASSERT_EQ(builder.optionalTags().size(), 3u);
    // The NOTE line of the button's template became the third entry of the window's list, after
    // REFN and RESI, and NOTE joined the drag types as well.
    EXPECT_EQ(builder.optionalTags().back()->grecordID(), "@OPT3@");
    const auto types = dropTypes();
    EXPECT_NE(std::find(types.begin(), types.end(), "NOTE"), types.end());
    host.log.clear();
    cell.buttonClick(false);
    // With optional data the click offers a choice among the button's own entries, even for OCCU,
    // which ends in an alert when the button has none.
    EXPECT_EQ(host.log, std::vector<std::string>{"optional @OPT1@ @OPT2@ message=Select optional data to attach cell"});
}

}  // namespace
}  // namespace kl
