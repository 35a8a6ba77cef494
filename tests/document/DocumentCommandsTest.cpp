// The document's commands driven through a fake window layer: which items
// are enabled and how the family items are titled, the records and families
// they make, home records, the summaries copied and spoken, the date handed
// to Tempolin and the addresses of the outside searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "DocumentTestSupport.h"
#include "RecordKindsTestSupport.h"
#include "dates/DateClock.h"
#include "document/DocumentCommands.h"
#include "document/GEDCOMDocument.h"
#include "foundation/NotificationCenter.h"
#include "model/FAMRecord.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"
#include "support/Corpus.h"

namespace kl {
namespace {

// Stands in for the windows so that the commands run to their end inside one call. The first group
// of fields is what a test sets beforehand, the second is what the commands did to the user. Every
// question and sheet calls its callback at once, so a test can check the outcome on the next line.
// Nothing is cleared between calls; a test that repeats a command resets the fields it reads.
class FakeHost : public DocumentCommandsHost {
public:
    std::shared_ptr<GEDCOMRecord> key;
    std::vector<std::shared_ptr<GEDCOMRecord>> selection;
    std::optional<std::string> browserText;
    // Index of the button that answers every question, counted from 0 in the order shown: with
    // [Yes] [No], 0 is Yes and 1 is No.
    int answerWith = 0;
    bool tempolinStarts = true;
    // Handed to the family sheet's callback: 1 makes the family from the settings, 0 is a
    // cancelled sheet and makes nobody.
    int newFamilyCode = 1;
    Array newFamilySettings;

    std::vector<std::string> log;  // what the user saw, in order
    std::shared_ptr<GEDCOMRecord> selected, opened;
    bool linkFile = false;
    std::string clipboard, spoken, spokenTitle;
    // Holds both the addresses opened directly and the launched searches; the searches carry their
    // tag in front, as in "10002: Kleinort, Nordland", so the two can be told apart.
    std::vector<std::string> tempolin, addresses;
    int beeps = 0;

    std::shared_ptr<GEDCOMRecord> keyWindowRecord() override { return key; }
    std::vector<std::shared_ptr<GEDCOMRecord>> keyWindowRecords() override { return selection; }
    std::optional<std::string> selectedBrowserText() override { return browserText; }
    void selectRecord(const std::shared_ptr<GEDCOMRecord>& record) override { selected = record; }
    // Opens nothing, it only notes the request. The file flag is kept because a new multimedia
    // record is the one kind that must ask for it.
    void openRecordLater(const std::shared_ptr<GEDCOMRecord>& record, bool file) override {
        opened = record;
        linkFile = file;
    }
    void beep() override { ++beeps; }
    void informationalAlert(const std::string& message, const std::string& information) override {
        log.push_back("info: " + message + " | " + information);
    }
    void criticalAlert(const std::string& message, const std::string& information) override {
        log.push_back("critical: " + message + " | " + information);
    }
    // Logs the question before answering it, so that whatever the answer sets off comes later in
    // the log. The text is built as "ask: message | information | [Yes] [No]", with "ask critical:
    // " in front for a critical one, and tests compare the whole string.
    void askQuestion(const std::string& message, const std::string& information,
                     const std::vector<std::string>& buttons, bool critical, Answer answer) override {
        std::string shown = std::string(critical ? "ask critical: " : "ask: ") + message + " | " + information + " |";
        for (const auto& b : buttons) shown += " [" + b + "]";
        log.push_back(shown);
        answer(answerWith);
    }
    void showNewFamilySheet(std::function<void(int, const Array&)> ended) override {
        log.push_back("new family sheet");
        ended(newFamilyCode, newFamilySettings);
    }
    // Accepts the proposed terms unchanged and ends with code 1, which leads to the family tree
    // search. The log therefore shows what the command took from the record, and the opened
    // address what it made of it.
    void showSearchTermsSheet(const Terms& terms, std::function<void(int, const Terms&)> ended) override {
        std::string shown = "terms:";
        for (const auto& t : terms) shown += " [" + t + "]";
        log.push_back(shown);
        ended(1, terms);
    }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    // The volume is checked here rather than in a test, so each command that speaks is held to a
    // minimum of 0.5.
    void speak(const std::string& text, double minVolume, const std::string& title) override {
        EXPECT_EQ(minVolume, 0.5);
        spoken = text;
        spokenTitle = title;
    }
    void sendDateToTempolin(const std::string& date, std::function<void(bool)> done) override {
        tempolin.push_back(date);
        done(tempolinStarts);
    }
    void openAddress(const std::string& address) override { addresses.push_back(address); }
    void launchSearch(const std::string& words, int tag) override {
        addresses.push_back(std::to_string(tag) + ": " + words);
    }
};

// The cast for the tests, where the gaps matter: only @I1@ has a date and a place, @I5@ has no
// sex, @F1@ has a husband but no wife, @F2@ has nobody, and @N1@ is neither person nor family.
// Adding a line here can change which menu items are enabled and which dates are sent.
constexpr const char* kPeople =
    "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 BIRT\n2 DATE 1 MAR 1820\n2 PLAC Kleinort, Nordland\n"
    "0 @I2@ INDI\n1 NAME Anton /Roth/\n1 SEX M\n"
    "0 @I3@ INDI\n1 NAME Eva /Kern/\n1 SEX F\n"
    "0 @I4@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n"
    "0 @I5@ INDI\n1 NAME Sam /Ohne/\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n"
    "0 @F2@ FAM\n"
    "0 @N1@ NOTE A note\n";

class DocumentCommandsTest : public test::RecordKindsFixture {
protected:
    // The base fixture is set up first, since the people are loaded into the model it provides.
    void SetUp() override {
        RecordKindsFixture::SetUp();
        load(kPeople);
    }
    // Keeps the order of the IDs, which decides who becomes husband or wife and how children are
    // listed.
    std::vector<std::shared_ptr<GEDCOMRecord>> records(std::initializer_list<const char*> ids) {
        std::vector<std::shared_ptr<GEDCOMRecord>> out;
        for (const char* id : ids) out.push_back(get(id));
        return out;
    }
    // Contents of the first child with this tag. A missing link and an empty one both give "", so
    // the tables write "" for no husband or no wife.
    std::string link(const std::shared_ptr<GEDCOMRecord>& record, const char* tag) {
        auto found = record->findChild(tag, false);
        return found ? std::string(found->contents()) : std::string();
    }
    std::vector<std::string> links(const std::shared_ptr<GEDCOMRecord>& record, const char* tag) {
        std::vector<std::string> out;
        for (const auto& s : record->findChildren(tag, false)) out.push_back(std::string(s->contents()));
        return out;
    }
    // Must be declared before the commands, because members are built in this order and the
    // commands are given the host. They keep using this same object, so a test may change its
    // fields between calls.
    FakeHost host;
    DocumentCommands commands{model, document.undo, host};
};

// Runs each selection through the menu check and then, if enabled, through the command itself, so
// that the title promised and the family made cannot drift apart. For spouses the first man and
// the first woman count: from @I1@, @I2@, @I3@ the husband is @I1@, the second man is passed over
// and the wife is @I3@. Families in the selection are skipped. For children everyone selected is
// linked, whatever the sex, and the title turns plural from two.
TEST_F(DocumentCommandsTest, FamilyItemsAreTitledAfterTheSelectionAndMakeThatFamily) {
    struct Case {
        int tag;
        // The arrays behind these lists live as long as the table they are written in; a list kept
        // beyond the test would dangle.
        std::initializer_list<const char*> selection;
        bool enabled;
        const char* title;
        const char* husband;
        const char* wife;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {4120, {"@I1@", "@I2@", "@I3@"}, true, "Family with Spouses", "@I1@", "@I3@", {}},
        {4120, {"@I3@", "@I4@"}, true, "Family with Wife", "", "@I3@", {}},
        {4120, {"@I2@"}, true, "Family with Husband", "@I2@", "", {}},
        {4120, {"@F1@", "@I4@", "@I1@"}, true, "Family with Spouses", "@I1@", "@I4@", {}},
        // a first person of unknown sex decides nothing
        {4120, {"@I5@"}, false, nullptr, "", "", {}},
        {4120, {"@F1@"}, false, nullptr, "", "", {}},
        {4120, {}, false, nullptr, "", "", {}},
        {4121, {"@I4@", "@F1@"}, true, "Family with Child", "", "", {"@I4@"}},
        {4121, {"@I3@", "@I5@"}, true, "Family with Children", "", "", {"@I3@", "@I5@"}},
        {4121, {"@N1@"}, false, nullptr, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " with " + std::to_string(c.selection.size()));
        host.selection = records(c.selection);
        const auto answer = DocumentCommands::validateMenuTag(c.tag, commands.facts());
        EXPECT_EQ(answer.enabled, c.enabled);
        // A dash stands for no title on both sides, so an item that keeps its own title differs
        // from one titled with an empty string.
        EXPECT_EQ(answer.title.value_or("-"), c.title ? c.title : "-");
        if (!c.enabled) continue;
        const auto family = commands.makeNewRecord(c.tag);
        ASSERT_TRUE(family);
        EXPECT_EQ(family->recordType(), "FAM");
        EXPECT_EQ(link(family, "HUSB"), c.husband);
        EXPECT_EQ(link(family, "WIFE"), c.wife);
        EXPECT_EQ(links(family, "CHIL"), c.children);
        EXPECT_EQ(host.selected, family);
        EXPECT_EQ(host.opened, family);
        EXPECT_EQ(document.undo.undoActionName(), "New Record");
    }
}

// Each row gives a tag, the key record, the number of open documents and the expected answer. Tag
// 1011 needs a second document, 2010 and 3014 need a key record of some kind, and 4001 needs a
// person. Tag 4002 takes a person or a family with somebody in it, so @F1@ passes and the empty
// @F2@ does not.
TEST_F(DocumentCommandsTest, DocumentAndRecordItemsFollowTheKeyRecord) {
    struct Case {
        int tag;
        const char* key;
        std::size_t documents;
        bool enabled;
    };
    const Case cases[] = {
        {1011, nullptr, 1, false}, {1011, nullptr, 2, true},  {2010, nullptr, 1, false}, {2010, "@N1@", 1, true},
        {3014, nullptr, 1, false}, {3014, "@F2@", 1, true},   {3013, "@F1@", 1, false},  {3013, "@I1@", 1, true},
        {4001, "@F1@", 1, false},  {4001, "@I1@", 1, true},   {4002, "@F1@", 1, true},   {4002, "@F2@", 1, false},
        {4002, "@I3@", 1, true},   {4002, "@N1@", 1, false},  {4101, nullptr, 1, true},  {4111, nullptr, 1, true},
        {3405, nullptr, 1, true},  {10001, nullptr, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " " + (c.key ? c.key : "none"));
        host.key = c.key ? get(c.key) : nullptr;
        const auto answer = DocumentCommands::validateMenuTag(c.tag, commands.facts(c.documents));
        EXPECT_EQ(answer.enabled, c.enabled);
        EXPECT_FALSE(answer.title);
    }
    // A document has one submission record at most: the item is enabled until the first is made
    // and disabled from then on.
    EXPECT_TRUE(DocumentCommands::validateMenuTag(4109, commands.facts()).enabled);
    ASSERT_TRUE(commands.makeNewRecord(4109));
    EXPECT_FALSE(DocumentCommands::validateMenuTag(4109, commands.facts()).enabled);
}

// Tag 4103 is absent from the table because it makes its family through a sheet, which has its own
// test. The records pile up in one model from row to row.
TEST_F(DocumentCommandsTest, NewRecordsOfEveryKindAndTheirLinks) {
    struct Case {
        int tag;
        const char* type;
        const char* sex;  // of a new individual
    };
    const Case cases[] = {{4101, "INDI", "M"}, {4102, "INDI", "F"},  {4104, "_PLC", ""}, {4105, "SOUR", ""},
                          {4106, "OBJE", ""},  {4107, "REPO", ""},  {4108, "SUBM", ""}, {4109, "SUBN", ""},
                          {4110, "NOTE", ""},  {4112, "_LOG", ""},  {4113, "_BOK", ""}, {4114, "_RPT", ""},
                          {4115, "FAM", ""}};
    // The note between the two people is there for the book, tag 4113, which must link the people
    // in their order and leave the note out.
    host.selection = records({"@I1@", "@N1@", "@I3@"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto record = commands.makeNewRecord(c.tag);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->recordType(), c.type);
        EXPECT_EQ(host.selected, record);
        EXPECT_EQ(host.linkFile, c.tag == 4106);
        EXPECT_EQ(document.undo.undoActionName(), "New Record");
        if (auto person = std::dynamic_pointer_cast<INDIRecord>(record)) { EXPECT_EQ(person->sex(), c.sex); }
        // Making the submission record also links it from the header, so the two IDs must agree.
        if (c.tag == 4109) { EXPECT_EQ(link(model.header(), "SUBN"), record->grecordID()); }
        if (c.tag == 4113) { EXPECT_EQ(links(record, "_INDI"), (std::vector<std::string>{"@I1@", "@I3@"})); }
    }
    // The header type makes nothing.
    host.selected = nullptr;
    EXPECT_FALSE(commands.makeNewRecord(4111));
    // The unusable tag is refused with a single beep, and nothing is selected. The count can be
    // exact because none of the kinds above beeped.
    EXPECT_EQ(host.beeps, 1);
    EXPECT_FALSE(host.selected);
}

// The sheet returns four values for each person: name, sex code, birth date and death date, the
// second person starting at index 4. The codes are 1 for male, 2 for female and 3 for unknown. A
// person with an empty name is not made, even with a sex chosen. One of unknown sex takes the
// place the other leaves free: in the second row the woman becomes the wife, so the other is the
// husband. Alone, such a person gets neither place, yet the family is still made.
TEST_F(DocumentCommandsTest, NewFamilyFromTheSheet) {
    struct Case {
        Array settings;
        int code;
        const char* husband;  // view names, "" for none
        const char* wife;
        const char* husbandSex;
        const char* wifeSex;
    };
    const Case cases[] = {
        {{Value("Adam /Neu/"), Value(1), Value(""), Value(""), Value(""), Value(1), Value(""), Value("")}, 1,
         "Neu, Adam", "", "M", ""},
        {{Value("Bea /Neu/"), Value(2), Value("31 FEB 1850x"), Value(""), Value("Carl /Alt/"), Value(3), Value(""),
          Value("")},
         1, "Alt, Carl", "Neu, Bea", "U", "F"},
        {{Value("Dora /Neu/"), Value(3), Value(""), Value(""), Value(""), Value(0), Value(""), Value("")}, 1, "", "",
         "", ""},
        {{Value("Emil /Neu/"), Value(1)}, 0, nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings[0].toString());
        host.newFamilyCode = c.code;
        host.newFamilySettings = c.settings;
        // Cleared so that the family of the row before cannot pass for this one's. The new family
        // is read from here and not from the return value, because it is made in the sheet's
        // callback.
        host.selected = nullptr;
        const std::size_t people = model.numberOfType("INDI");
        commands.makeNewRecord(4103);
        // A null husband marks the cancelled row, while "" means a family without one. Cancelling
        // must leave the number of people as it was.
        if (!c.husband) {
            EXPECT_FALSE(host.selected);
            EXPECT_EQ(model.numberOfType("INDI"), people);
            continue;
        }
        auto family = std::dynamic_pointer_cast<FAMRecord>(host.selected);
        ASSERT_TRUE(family);
        EXPECT_EQ(document.undo.undoActionName(), "New Family Record");
        auto husband = family->husbandRecord();
        auto wife = family->wifeRecord();
        EXPECT_EQ(husband ? husband->viewName() : "", c.husband);
        EXPECT_EQ(wife ? wife->viewName() : "", c.wife);
        if (husband) { EXPECT_EQ(husband->sex(), c.husbandSex); }
        if (wife) { EXPECT_EQ(wife->sex(), c.wifeSex); }
    }
    // An unknown-sex person is made from the female template; a date that
    // does not read is dropped without a word.
    int sex = 0;
    auto person = DocumentCommands::makeFirstIndividual(
        model, {Value("Fritz /Neu/"), Value(3), Value("no date at all"), Value("abt 1900")}, 0, sex);
    ASSERT_TRUE(person);
    EXPECT_EQ(sex, 3);
    EXPECT_EQ(person->sex(), "U");
    // Holds whether the birth event is missing altogether or is there without a date; both are
    // acceptable for a date that does not read.
    EXPECT_FALSE(person->findChild("BIRT", false) && person->findChild("BIRT", false)->findChild("DATE", false));
    auto death = person->findChild("DEAT", false);
    ASSERT_TRUE(death && death->findChild("DATE", false));
    EXPECT_EQ(death->findChild("DATE", false)->contents(), "ABT 1900");
}

// The return value tells the browser whether the record is gone. The header is refused and stays,
// since a document needs it.
TEST_F(DocumentCommandsTest, DeletingOnABrowsersRequest) {
    EXPECT_TRUE(commands.deleteRecordHere(get("@N1@")));
    EXPECT_FALSE(model.recordWithID("@N1@", ""));
    EXPECT_EQ(document.undo.undoActionName(), "Delete Record");
    EXPECT_FALSE(commands.deleteRecordHere(model.header()));
    EXPECT_TRUE(model.header());
}

TEST_F(DocumentCommandsTest, HomeRecords) {
    auto header = std::dynamic_pointer_cast<HEADRecord>(model.header());
    ASSERT_TRUE(header);
    // Registration is off during the preparation, so the undo stack holds only what the command
    // under test does. The order of the drops sets the positions: @I3@ becomes home record 0 and
    // @F1@ home record 1.
    document.undo.disableUndoRegistration();
    header->drop(get("@I3@"));
    header->drop(get("@F1@"));
    document.undo.enableUndoRegistration();
    struct Case {
        int tag;
        const char* opened;
    };
    // Tags from 3400 up count the home records from 0, so 3401 opens @F1@. Tag 3109 opens the
    // first one too.
    for (const Case c : {Case{3400, "@I3@"}, Case{3401, "@F1@"}, Case{3109, "@I3@"}}) {
        SCOPED_TRACE(c.tag);
        commands.doHomeRecordCommand(c.tag);
        ASSERT_TRUE(host.opened);
        EXPECT_EQ(host.opened->grecordID(), c.opened);
    }
    // Opening an existing home record asks nothing, which also lets the next step expect exactly
    // one entry in the log.
    EXPECT_TRUE(host.log.empty());

    // Missing, with nothing selected: how to set one.
    host.opened = nullptr;
    commands.doHomeRecordCommand(3402);
    EXPECT_FALSE(host.opened);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log.back(),
              "info: This document does not have the requested Home record | To set a home record, open or select any "
              "record and choose this command again; or drag any record to the Header.");

    // Missing, with a person selected: the offer; "No" changes nothing,
    // "Yes" makes the person the next home record.
    host.key = get("@I2@");
    host.answerWith = 1;
    commands.doHomeRecordCommand(3405);
    EXPECT_EQ(host.log.back(),
              "ask: This document does not have the requested Home record | Would you like to make the record "
              "'Roth, Anton' (which is from the front window) a home record? | [Yes] [No]");
    // The tag asked for position 5, but a new home record goes into the next free one. With two
    // set already that is position 2, so this is the one to watch.
    EXPECT_EQ(header->homeRecordAtIndex(2), "");
    host.answerWith = 0;
    commands.doHomeRecordCommand(3405);
    EXPECT_EQ(header->homeRecordAtIndex(2), "@I2@");
    EXPECT_EQ(document.undo.undoActionName(), "Set Home Record");
    document.undo.undo();
    EXPECT_EQ(header->homeRecordAtIndex(2), "");
}

// The last person made the home record, then deleted: the header keeps no
// link to him, so after a save and a reopen the next person made (who gets
// his ID) is no home record. Undo of the delete brings the home record back,
// Redo takes it away again.
TEST(HomeRecordOfADeletedRecord, GoesWithTheRecordAndComesBackWithItsUndo) {
    test::ScratchFolder scratch;
    test::writeFile(scratch / "tree.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Arnsby/\n"
                                          "0 @I2@ INDI\n1 NAME Eve /Arnsby/\n0 @F1@ FAM\n1 HUSB @I1@\n0 TRLR\n");
    test::DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(scratch / "tree.ged", &error)) << error;
    GEDCOMModel& model = f.document->gedcomModel();
    FakeHost host;
    DocumentCommands commands(model, f.document->undo(), host);
    // Reads positions until the first empty one, which marks the end of the list. The model is a
    // parameter because the same check is made on the original document and on the reopened one; a
    // model without a header gives an empty list.
    auto homes = [&](GEDCOMModel& of) {
        auto header = std::dynamic_pointer_cast<HEADRecord>(of.header());
        std::vector<std::string> ids;
        for (int i = 0; header && !header->homeRecordAtIndex(i).empty(); ++i) ids.push_back(header->homeRecordAtIndex(i));
        return ids;
    };
    // Records > Home Records offers the front record; Yes makes it one.
    host.key = model.recordWithID("@F1@", "");
    commands.doHomeRecordCommand(3400);
    host.key = model.recordWithID("@I2@", "");
    commands.doHomeRecordCommand(3401);
    ASSERT_EQ(homes(model), (std::vector<std::string>{"@F1@", "@I2@"}));

    ASSERT_TRUE(commands.deleteRecordHere(model.recordWithID("@I2@", "")));
    EXPECT_EQ(homes(model), std::vector<std::string>{"@F1@"});
    f.document->undo().undo();
    EXPECT_EQ(homes(model), (std::vector<std::string>{"@F1@", "@I2@"}));
    f.document->undo().redo();
    EXPECT_EQ(homes(model), std::vector<std::string>{"@F1@"});

    const std::filesystem::path package = scratch / "Tree.gedpkg";
    ASSERT_TRUE(f.document->saveToURL(package));
    // A second fixture, so that what is checked from here on was read from the package and not
    // left over in memory.
    test::DocumentFixture again;
    ASSERT_TRUE(again.openPackage(package, &error)) << error;
    GEDCOMModel& reopened = again.document->gedcomModel();
    FakeHost reopenedHost;
    DocumentCommands reopenedCommands(reopened, again.document->undo(), reopenedHost);
    const auto newcomer = reopenedCommands.makeNewRecord(kNewMaleTag);
    ASSERT_TRUE(newcomer);
    // The rest depends on this: only if the newcomer really gets the deleted person's ID would a
    // leftover link in the header point to the wrong person.
    EXPECT_EQ(newcomer->grecordID(), "@I2@") << "a new person takes the free ID";
    EXPECT_EQ(homes(reopened), std::vector<std::string>{"@F1@"});
    const auto titles = std::dynamic_pointer_cast<HEADRecord>(reopened.header())->homeRecordsMenuTitles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), newcomer->viewName()), 0);
}

// A record merged into another, or given another ID, takes its home
// record along.
TEST_F(DocumentCommandsTest, AHomeRecordFollowsItsRecordToANewID) {
    auto header = std::dynamic_pointer_cast<HEADRecord>(model.header());
    ASSERT_TRUE(header);
    document.undo.disableUndoRegistration();
    header->drop(get("@I3@"));
    header->drop(get("@I4@"));
    document.undo.enableUndoRegistration();
    get("@I3@")->changeRecordIDToID("@I30@");
    EXPECT_EQ(header->homeRecordAtIndex(0), "@I30@");
    // Merged into a record that is a home record already: listed once.
    get("@I4@")->changeAllLinksFromID("@I4@", "@I30@", true);
    EXPECT_EQ(header->homeRecordAtIndex(0), "@I30@");
    // Position 1 held @I4@. Rewriting it to @I30@ would repeat position 0, so the entry is dropped
    // and not kept twice.
    EXPECT_EQ(header->homeRecordAtIndex(1), "");
}

TEST_F(DocumentCommandsTest, SummariesForTheClipboardAndForSpeech) {
    host.selection = records({"@I1@", "@I3@"});
    commands.copySpecialCommand();
    const std::string first = DocumentCommands::copySpecialText(records({"@I1@"}));
    const std::string second = DocumentCommands::copySpecialText(records({"@I3@"}));
    // The clipboard gets the summaries joined in the order of the selection, with nothing added
    // between them, as each brings its own empty line.
    EXPECT_EQ(host.clipboard, first + second);
    // Each summary in list form, then an empty line.
    EXPECT_NE(first.find("Karl"), std::string::npos);
    EXPECT_NE(first.find("1820"), std::string::npos);  // the birth date bit
    EXPECT_EQ(first.substr(first.size() - 2), "\n\n");
    EXPECT_NE(second.find("Eva"), std::string::npos);

    // With nothing selected the command beeps and leaves the clipboard alone, so the user does not
    // lose what was copied before.
    host.selection.clear();
    host.clipboard = "kept";
    commands.copySpecialCommand();
    EXPECT_EQ(host.clipboard, "kept");
    EXPECT_EQ(host.beeps, 1);

    // Reading aloud goes by the key record, unlike copying, which goes by the selection; that is
    // empty at this point.
    host.key = get("@I1@");
    commands.readRecordCommand();
    EXPECT_NE(host.spoken.find("Karl"), std::string::npos);
    EXPECT_EQ(host.spokenTitle, "Reading record Berg, Karl");
    ASSERT_TRUE(commands.makeNewRecord(4109));
    EXPECT_EQ(DocumentCommands::readRecordText(*host.selected),
              "This is the submission record for the file. It is used by members of the LDS Church for Temple Ready "
              "submissions of genealogy records.");
}

TEST_F(DocumentCommandsTest, AnEmptySpokenTextIsReplaced) {
    // A custom record kind whose report says nothing.
    struct Quiet : GEDCOMRecord {
        Quiet() : GEDCOMRecord("@X1@", "_CUSTOM") {}
        Value reportDescription(std::uint32_t) const override { return Value(""); }
    };
    Quiet quiet;
    EXPECT_EQ(DocumentCommands::readRecordText(quiet), "I don't know anything about this type of custom record.");
}

// Follows the order in which a date is looked for. A text passed in comes first, and if it does
// not read, today's date is sent. Without one, the text selected in the browser is tried, and if
// that does not read either, the key record's own date is used. Dates go out in normal form, so
// "bef 1900" becomes "BEF 1900". The clock is fixed to make today 1 JUN 2024.
TEST_F(DocumentCommandsTest, TheDateHandedToTempolin) {
    DateClock::setSource([] { return DateClock::LocalTime{2024, 6, 1, 12, 0, 0}; });
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> browserText;
        const char* key;
        const char* sent;
    };
    const Case cases[] = {
        {"abt 5 mar 1850", std::nullopt, nullptr, "ABT 5 MAR 1850"},
        {"no date here", std::nullopt, nullptr, "1 JUN 2024"},
        {std::nullopt, "bef 1900", "@I1@", "BEF 1900"},
        {std::nullopt, "not a date", "@I1@", "1 MAR 1820"},
        {std::nullopt, std::nullopt, "@I1@", "1 MAR 1820"},
        // no text and a record without dates: Tempolin only starts
        {std::nullopt, std::nullopt, "@I2@", ""},
        {std::nullopt, std::nullopt, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("-") + " / " + c.browserText.value_or("-"));
        host.tempolin.clear();
        host.browserText = c.browserText;
        host.key = c.key ? get(c.key) : nullptr;
        commands.openTempolin(c.text);
        // Exactly one handover per call, even when there is no date: the empty string is still
        // sent, because it starts the application.
        EXPECT_EQ(host.tempolin, std::vector<std::string>{c.sent});
    }
    // The clock source is shared by the whole program, so the fixed time must not outlast this
    // test.
    DateClock::setSource({});
    EXPECT_TRUE(host.log.empty());

    // Not to be started: handed over once (a second try could start a
    // second Tempolin), then the alert; "Download..." opens the configured
    // page.
    host.tempolinStarts = false;
    host.answerWith = 1;
    host.tempolin.clear();
    commands.openTempolin(std::string("1850"));
    EXPECT_EQ(host.tempolin, (std::vector<std::string>{"1850"}));
    EXPECT_EQ(host.log.back(),
              "ask critical: The Tempolin application could not be found. | Click Download to get and install the Tempolin "
              "application | [OK] [Download...]");
    EXPECT_TRUE(host.addresses.empty());  // no download page configured
    commands.setTempolinDownloadAddress("https://downloads.example/tempolin");
    commands.openTempolin(std::string("1850"));
    EXPECT_EQ(host.addresses, std::vector<std::string>{"https://downloads.example/tempolin"});
}

// Terms come as given name, surname, place and date, but the query lists date, place, given name
// and surname, leaving out the empty ones. Everything that could end a value is escaped: & becomes
// %26, = becomes %3D, + becomes %2B and # becomes %23. Letters outside ASCII are escaped byte by
// byte from UTF-8, so one letter gives two escapes.
TEST_F(DocumentCommandsTest, GenealogySearchQuery) {
    struct Case {
        DocumentCommandsHost::Terms terms;
        const char* query;
    };
    const Case cases[] = {
        {{"", "Berg", "", ""}, "q.surname=Berg"},
        {{"Karl", "Berg", "New Kleinort", "1820"},
         "q.anyDate.from=1820&q.anyPlace=New%20Kleinort&q.givenName=Karl&q.surname=Berg"},
        // a term cannot add or cut a key
        {{"A&q.surname=X", "B+C#D", "", ""}, "q.givenName=A%26q.surname%3DX&q.surname=B%2BC%23D"},
        {{"J\xC3\xBCrgen", "", "", ""}, "q.givenName=J%C3%BCrgen"},
        {{"", "", "", ""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DocumentCommands::familySearchQuery(c.terms), c.query) << c.query;
    // The code that ended the sheet picks the page: 1 searches the family trees, 2 all
    // collections. The query is the same for both.
    EXPECT_EQ(DocumentCommands::familySearchAddress("https://search.example", 1, {"", "Berg", "", ""}),
              "https://search.example/search/tree/results?q.surname=Berg");
    EXPECT_EQ(DocumentCommands::familySearchAddress("https://search.example", 2, {"", "Berg", "", ""}),
              "https://search.example/search/all-collections/results?q.surname=Berg");
}

TEST_F(DocumentCommandsTest, OutsideSearchesFromTheKeyRecord) {
    commands.setGenealogySearchAddress("https://search.example");
    host.key = get("@I1@");
    commands.tryFamilySearch();
    // The terms are cut down from the record: "Kleinort, Nordland" gives only its last part, and 1
    // MAR 1820 only the year.
    EXPECT_EQ(host.log.back(), "terms: [Karl] [Berg] [Nordland] [1820]");
    ASSERT_EQ(host.addresses.size(), 1u);
    EXPECT_EQ(host.addresses.back(),
              "https://search.example/search/tree/results?q.anyDate.from=1820&q.anyPlace=Nordland&q.givenName=Karl&"
              "q.surname=Berg");

    // The map search, in contrast, uses the whole place and not just its last part.
    commands.tryGoogleSearch(10002);
    EXPECT_EQ(host.addresses.back(), "10002: Kleinort, Nordland");
    commands.tryGoogleSearch(10001);
    EXPECT_EQ(host.addresses.back(), "10001: " + host.key->googleWords());
    host.key = get("@I2@");  // no place: the map searches the search words
    commands.tryGoogleSearch(10002);
    EXPECT_EQ(host.addresses.back(), "10002: " + host.key->googleWords());

    // A note has no terms to offer, so the command beeps and explains. The sheet is not the last
    // thing shown, the alert is.
    host.key = get("@N1@");
    commands.tryFamilySearch();
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.log.back(),
              "critical: The currently selected record does not have family search information | Select an "
              "individual or family record and try again");
    host.key = nullptr;
    commands.tryGoogleSearch(10001);
    EXPECT_EQ(host.beeps, 2);
}

// The first argument is the code the dialog ended with, 0 for cancelled. The second is the kind of
// window, 1 for a browser and 2 for a chart, or none. The result says whether margins are to be
// copied.
TEST_F(DocumentCommandsTest, PageLayoutEnded) {
    // Must exist before the first call, as it counts only what is posted while it listens.
    test::NotificationLog posted({DocumentCommands::kTreePageLinesChanged});
    EXPECT_FALSE(commands.pageLayoutDidEnd(0, 2));
    EXPECT_FALSE(commands.pageLayoutDidEnd(0, 1)) << "cancelled: no margins copied";
    EXPECT_TRUE(commands.pageLayoutDidEnd(1, 1)) << "a browser's layout takes its margins";
    EXPECT_TRUE(commands.pageLayoutDidEnd(1, std::nullopt));
    // Checked after the first four calls: neither a browser's layout nor a cancelled chart layout
    // may have the page lines redrawn.
    EXPECT_EQ(posted.count(DocumentCommands::kTreePageLinesChanged), 0u);
    EXPECT_FALSE(commands.pageLayoutDidEnd(1, 2)) << "a chart's layout has no margins accessory";
    EXPECT_EQ(posted.count(DocumentCommands::kTreePageLinesChanged), 1u);
}

// Goes through a real file to reach combinations the small cast lacks. It is skipped where the
// sample files are not installed.
TEST(DocumentCommandsData, EveryRecordOfASampleFileHasASummary) {
    KL_SKIP_WITHOUT_CORPUS();
    test::DocumentFixture fixture;
    ASSERT_TRUE(fixture.import(std::string(KL_TESTDATA) + "/gedcom/eichmann/ALLGED.GED"));
    GEDCOMModel& model = fixture.document->gedcomModel();
    std::size_t people = 0, records = 0;
    for (const char* type : {"HEAD", "INDI", "FAM", "SOUR", "NOTE", "OBJE", "REPO", "SUBM", "SUBN", "_PLC"}) {
        const auto list = model.recordsIndex().listForType(type);
        // A kind the file does not contain may have no list at all.
        if (!list) continue;
        for (const auto& record : list->order()) {
            SCOPED_TRACE(record->grecordID());
            ++records;
            EXPECT_FALSE(DocumentCommands::readRecordText(*record).empty());
            if (record->recordType() != "INDI") continue;
            ++people;
            // Each summary ends in two newlines, so a size above 2 means that it has some text of
            // its own.
            EXPECT_GT(DocumentCommands::copySpecialText({record}).size(), 2u);
        }
    }
    EXPECT_GT(people, 0u);
    // Guards against an empty pass: people were found, and at least one record of another kind as
    // well.
    EXPECT_GT(records, people);
}

}  // namespace
}  // namespace kl
