// What scripts see of a record: its attribute texts and setters, the context
// slot that a script thread may set, the properties only a new record may
// change, and the record commands with their errors.
#include <gtest/gtest.h>

#include <thread>

#include "RecordTestSupport.h"
#include "ScriptingTestSupport.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "support/CaseName.h"

namespace kl::test {
namespace {

// A record kind whose report prose is its option bits, and that takes
// source links, so the commands' own work can be seen.
class EchoRecord : public GEDCOMRecord {
public:
    using GEDCOMRecord::GEDCOMRecord;
    // The bits go out as a number, so a test can read back with toInteger exactly what the command
    // made of the option names.
    Value reportDescription(std::uint32_t options) const override { return Value(static_cast<long long>(options)); }
    // Source records are the one type taken, so a drop of a person is refused and a question
    // without a type gets false.
    bool canLinkTo(std::string_view type) const override { return type == "SOUR"; }
};

// Fixture with four linked records in a store whose document host logs what it is asked to do.
// Members are destroyed in reverse order, so env is built before the store and the records and
// puts the clock and switches back after they are gone.
class ScriptedRecords : public ::testing::Test {
protected:
    // Built with its defaults: change-date tracking, UUID insertion and save caching are off.
    RecordEnvironment env;
    // Hands out its HostDouble while serving is true. Tests read the host's logs to see what a
    // record asked of the document.
    ScriptStore store;
    TestInterpreter script;
    std::shared_ptr<GEDCOMRecord> person;
    std::shared_ptr<GEDCOMRecord> twin;
    std::shared_ptr<GEDCOMRecord> family;
    std::shared_ptr<GEDCOMRecord> source;

    // The records differ on purpose. The person has a restriction and a source link; the twin
    // shares only the name, so the two can merge; the family names no members, so the person
    // belongs to no family.
    void SetUp() override {
        person = store.add<INDIRecord>("@I1@", "INDI", "1 NAME Karl /Berg/\n1 RESN privacy\n1 SOUR @S1@\n");
        twin = store.add<INDIRecord>("@I2@", "INDI", "1 NAME Karl /Berg/\n");
        family = store.add<FAMRecord>("@F1@", "FAM", "1 MARR\n");
        source = store.add("@S1@", "SOUR", "1 TITL Book\n");
    }
};

struct RecordGetterCase {
    const char* key;
    // No value means the key is not answered at all, which differs from an answer that is empty:
    // contextInfo gives an empty text, while contents gives none.
    std::optional<std::string> expected;
};

class RecordGetters : public ScriptedRecords, public ::testing::WithParamInterface<RecordGetterCase> {};

TEST_P(RecordGetters, AnswerTheirText) {
    EXPECT_EQ(person->klis_getAttribute(GetParam().key, &script), GetParam().expected) << GetParam().key;
}

// The person counts as not connected even though it has a SOUR link of its own. The first line is
// given with its line feed.
INSTANTIATE_TEST_SUITE_P(Keys, RecordGetters,
                         ::testing::Values(RecordGetterCase{"id", "@I1@"},
                                           RecordGetterCase{"recordType", "INDI"},
                                           RecordGetterCase{"tag", "INDI"},
                                           RecordGetterCase{"level", "0"},
                                           RecordGetterCase{"class", "INDIRecord"},
                                           RecordGetterCase{"firstLine", "0 @I1@ INDI\n"},
                                           RecordGetterCase{"restriction", "privacy"},
                                           RecordGetterCase{"connected", "false"},  // no family yet
                                           RecordGetterCase{"contextInfo", ""},
                                           RecordGetterCase{"contents", std::nullopt},
                                           RecordGetterCase{"eventDate", std::nullopt},
                                           RecordGetterCase{"noSuchKey", std::nullopt}), ::kl::test::CaseName());

// The name keys are compared with the record's own methods instead of fixed texts, so a change in
// how names are shown does not break this test, but a key wired to the wrong method does. The
// source counts as connected because the person's SOUR line points to it.
TEST_F(ScriptedRecords, NamesAndTextFollowTheRecord) {
    EXPECT_EQ(person->klis_getAttribute("name", &script), person->viewName());
    EXPECT_EQ(person->klis_getAttribute("alternateName", &script), person->altViewName());
    EXPECT_EQ(person->klis_getAttribute("ipnName", &script), person->ipnName());
    EXPECT_EQ(person->klis_getAttribute("ipnSearch", &script), person->ipnSearch());
    EXPECT_EQ(person->klis_getAttribute("gedcom", &script), person->gedcomString());
    EXPECT_EQ(source->klis_getAttribute("class", &script), "GEDCOMRecord");
    EXPECT_EQ(source->klis_getAttribute("connected", &script), "true");
}

struct RecordSetterCase {
    const char* key;
    const char* value;
    // The setter's return value. It says that the key and value were accepted for handling, not
    // that the change went through: the one-line GEDCOM text below is refused and still gives
    // true.
    bool handled;
    int waited;  // hand-offs to the main thread
};

class RecordSetters : public ScriptedRecords, public ::testing::WithParamInterface<RecordSetterCase> {};

// The scope puts the counting dispatcher in place while the setter runs. It runs tasks inline and
// counts only postAndWait, so a change sent by a plain post would leave the count at 0 and fail
// the cases that expect 1. Both script objects are registered in each case, so the name "missing"
// is the one that finds nothing.
TEST_P(RecordSetters, HandOffTreeChangesOnly) {
    const RecordSetterCase& c = GetParam();
    CountingDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    script.objects["words"] = std::make_shared<TestList>(Array{Value("farm"), Value("mill")});
    script.objects["notAList"] = std::make_shared<NoneObject>();
    EXPECT_EQ(person->klis_setAttribute(c.key, c.value, &script), c.handled);
    EXPECT_EQ(dispatcher.waited, c.waited);
}

// For keywords the value is the name of a script object, not the keyword itself. "words" finds a
// list and is handed off once; "notAList" finds an object without list items and "missing" finds
// none, and both are turned down before any hand-off. contextInfo is handled with no hand-off, as
// the script thread stores it itself.
INSTANTIATE_TEST_SUITE_P(Keys, RecordSetters,
                         ::testing::Values(RecordSetterCase{"contextInfo", "seen", true, 0},
                                           RecordSetterCase{"name", "Otto /Berg/", true, 1},
                                           RecordSetterCase{"gedcom", "0 @X@ INDI\n1 SEX M\n", true, 1},
                                           // Refused: the script receives the reason as its error.
                                           RecordSetterCase{"gedcom", "1 SEX M", true, 1},
                                           RecordSetterCase{"keywords", "words", true, 1},
                                           RecordSetterCase{"keywords", "notAList", false, 0},
                                           RecordSetterCase{"keywords", "missing", false, 0},
                                           RecordSetterCase{"id", "@I9@", false, 0},
                                           RecordSetterCase{"contents", "x", false, 0}), ::kl::test::CaseName());

TEST_F(ScriptedRecords, SettersReachTheRecord) {
    ASSERT_TRUE(person->klis_setAttribute("name", "Otto /Berg/", &script));
    EXPECT_EQ(person->firstChildWithTag("NAME")->contents(), "Otto /Berg/");
    script.objects["words"] = std::make_shared<TestList>(Array{Value("farm"), Value("mill")});
    ASSERT_TRUE(person->klis_setAttribute("keywords", "words", &script));
    EXPECT_EQ(person->keywords(), (std::vector<std::string>{"farm", "mill"}));
    // The list comes back as a script object made by the interpreter. The items helper gives an
    // empty array for anything that is not a TestList, so a wrong type shows up as a failed
    // comparison, not as a null access.
    EXPECT_EQ(TestInterpreter::items(person->klis_getObjectAttribute("keywords", &script)),
              (Array{Value("farm"), Value("mill")}));
}

// The context slot is the one value a script thread stores itself, while
// the main thread keeps reading it.
TEST_F(ScriptedRecords, ContextInfoIsSetFromTheScriptThread) {
    // Captures by reference, which holds because the thread is joined before the test's locals and
    // the fixture go away.
    std::thread scriptThread([&] {
        for (int i = 0; i < 200; ++i) person->klis_setAttribute("contextInfo", "step " + std::to_string(i), &script);
    });
    // Reads while the other thread writes. Which step a read sees depends on timing, so the value
    // is dropped and only the overlap matters.
    for (int i = 0; i < 200; ++i) (void)person->asContextInfo();
    // The join must come before the check: after it the last write, "step 199", is certain to be
    // finished and visible here.
    scriptThread.join();
    EXPECT_EQ(person->klis_getAttribute("contextInfo", &script), "step 199");
    // The slot belongs to one record. The twin was never given a context and answers with an empty
    // text.
    EXPECT_EQ(twin->asContextInfo().toString(), "");

    // Storing an empty text clears the slot, so contextInfo is null afterwards and does not hold
    // an empty string.
    person->setAsContextInfo(Value(""));
    EXPECT_TRUE(person->contextInfo().isNull());
    // The slot takes objects as well as text, and the same object comes back, not a copy.
    person->setAsContextInfo(Value(std::static_pointer_cast<Object>(source)));
    EXPECT_EQ(person->asContextInfo().object(), source);
}

// A context that outlived its record would keep what it holds alive and
// show up on a record made later at the same address.
TEST_F(ScriptedRecords, ContextDiesWithItsRecord) {
    // Made outside the store, so this pointer is the sole owner and the reset below really
    // destroys the record.
    auto loose = std::make_shared<GEDCOMRecord>("@Z1@", "INDI");
    auto held = std::make_shared<NoneObject>();
    std::weak_ptr<NoneObject> watch = held;
    loose->setAsContextInfo(Value(std::static_pointer_cast<Object>(held)));
    // From here on the context slot alone keeps the object alive. The first check proves that the
    // slot owns it, the second that it lets go when the record dies.
    held.reset();
    EXPECT_FALSE(watch.expired());
    loose.reset();
    EXPECT_TRUE(watch.expired());
}

// ---- properties of new records

TEST_F(ScriptedRecords, IdAndTypeChangeOnlyBeforeTheRecordIsStored) {
    // These setters return the error text, and no value on success. The fixture's person is
    // already in the store, so both ID setters and the type setter refuse and leave the old values
    // in place.
    EXPECT_EQ(person->setReadRecordID("@I9@"),
              "You can only set a record ID using 'with properties' when making a new record");
    EXPECT_EQ(person->setReadRecordKLID("@I9@"),
              "You can only set a record ID using 'with properties' when making a new record");
    EXPECT_EQ(person->readRecordID(), "@I1@");
    EXPECT_EQ(person->setReadRecordType("FAM"),
              "You can only set record type using 'with properties' when making a new record");
    EXPECT_EQ(person->readRecordType(), "INDI");

    // Never added to the store, so ID and type may still change. The ID is set through one
    // property and read through the other, which shows that both stand for the same ID.
    auto fresh = std::make_shared<GEDCOMRecord>("@X1@", "UNKNOWN");
    EXPECT_EQ(fresh->setReadRecordID("@N5@"), std::nullopt);
    EXPECT_EQ(fresh->setReadRecordType("NOTE"), std::nullopt);
    EXPECT_EQ(fresh->readRecordKLID(), "@N5@");
    EXPECT_EQ(fresh->readRecordType(), "NOTE");
}

// A null container means that the record is addressed from the top level, by its kind and its
// unique ID. The fallback "?" keeps the test from reading an empty optional if the record has no
// script type.
TEST_F(ScriptedRecords, RecordIsSpecifiedByIdAndKind) {
    auto specifier = person->objectSpecifier();
    ASSERT_TRUE(specifier);
    EXPECT_EQ(specifier->container, nullptr);
    EXPECT_EQ(specifier->key, person->scriptRecordType().value_or("?"));
    EXPECT_EQ(specifier->uniqueID, "@I1@");
}

// ---- replacing the data

struct GedcomCase {
    // Becomes the test's name suffix, so it may hold only characters that GoogleTest allows in a
    // name.
    const char* name;
    std::string text;
    std::optional<std::string> error;
    std::string sent;  // what the document is asked to read
};

class SetGedcomString : public ScriptedRecords, public ::testing::WithParamInterface<GedcomCase> {};

// A good text goes from the record to the host, which logs it and then has the record reparse it.
// A refused text must not reach the host at all, so its log stays empty. The last check runs after
// the reparse and shows that the ID survived a text that named another one.
TEST_P(SetGedcomString, KeepsTheRecordsOwnFirstLine) {
    const GedcomCase& c = GetParam();
    EXPECT_EQ(person->setGedcomString(c.text), c.error);
    if (c.error) {
        EXPECT_TRUE(store.host.dataChanges.empty());
        return;
    }
    // Stops the test here if nothing was logged, since the lines below read the first entry.
    ASSERT_EQ(store.host.dataChanges.size(), 1u);
    EXPECT_EQ(store.host.dataChanges[0].gedcom, c.sent);
    EXPECT_FALSE(store.host.dataChanges[0].verify);
    EXPECT_EQ(person->grecordID(), "@I1@");
}

// In OtherIdAndType the line "0 @F7@ FAM" is replaced by "0 @I1@ INDI" and the rest is kept. In
// CarriageReturns the rebuilt first line ends in a plain line feed, while the second line keeps
// its "\r\n". A line feed at the end does not count as a second line, and NotLevelZero has two
// lines so that it passes that check and fails on the '0'.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetGedcomString,
    ::testing::Values(
        GedcomCase{"OneLine", "0 @I1@ INDI", "The GEDCOM data for a record has only a single line", ""},
        GedcomCase{"OneLineWithEnd", "0 @I1@ INDI\n", "The GEDCOM data for a record has only a single line", ""},
        GedcomCase{"NotLevelZero", "1 NAME A\n1 SEX M", "The GEDCOM data for a record does not begin in '0'", ""},
        GedcomCase{"OtherIdAndType", "0 @F7@ FAM\n1 SEX M\n", std::nullopt, "0 @I1@ INDI\n1 SEX M\n"},
        GedcomCase{"CarriageReturns", "0 @I1@ INDI\r\n1 SEX F\r\n", std::nullopt, "0 @I1@ INDI\n1 SEX F\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// For a record not yet in a store the call succeeds but is only queued, which the count of 1
// pending setter shows. A stored record needs a host at once, and with serving off the store
// returns none, so the call gives an error.
TEST_F(ScriptedRecords, GedcomWaitsForAStoreAndNeedsADocument) {
    auto fresh = std::make_shared<INDIRecord>("@I5@");
    EXPECT_EQ(fresh->setGedcomString("0 @I5@ INDI\n1 SEX M\n"), std::nullopt);
    EXPECT_EQ(fresh->pendingSetterCount(), 1u);
    store.serving = false;
    EXPECT_EQ(person->setGedcomString("0 @I1@ INDI\n1 SEX M\n"),
              "The record's data cannot be changed outside an open document");
}

// ---- commands

struct SortCase {
    const char* code;
    const char* expectedOrder;
};

class SortCommand : public ScriptedRecords, public ::testing::WithParamInterface<SortCase> {};

// The children are filed as @I8@, born 1830, then @I9@, born 1825. A sort by birth must therefore
// swap them, and an unchanged order shows that no sort took place. The reply must not fail for any
// of the codes, known or not.
TEST_P(SortCommand, SortsChildrenByCodeEitherWayRound) {
    store.add<INDIRecord>("@I8@", "INDI", "1 BIRT\n2 DATE 1830\n");
    store.add<INDIRecord>("@I9@", "INDI", "1 BIRT\n2 DATE 1825\n");
    auto parents = store.add<FAMRecord>("@F2@", "FAM", "1 CHIL @I8@\n1 CHIL @I9@\n");
    ScriptReply reply = parents->handleScriptCommand("handleSortRecordDataScriptCommand",
                                                     {{"targetData", GetParam().code}});
    EXPECT_FALSE(reply.failed());
    std::string order;
    // Joins the children's IDs with single spaces, for example "@I9@ @I8@", so that the order can
    // be compared as one text.
    for (const auto& s : parents->structures()) order += (order.empty() ? "" : " ") + std::string(s->contents());
    EXPECT_EQ(order, GetParam().expectedOrder);
}

// "HCks" is "skCH" with its four characters in reverse, and both sort the children. The other
// codes, the empty one included, leave the children as filed and are not errors.
INSTANTIATE_TEST_SUITE_P(Codes, SortCommand,
                         ::testing::Values(SortCase{"skCH", "@I9@ @I8@"}, SortCase{"HCks", "@I9@ @I8@"},
                                           SortCase{"skSP", "@I8@ @I9@"}, SortCase{"skXX", "@I8@ @I9@"},
                                           SortCase{"", "@I8@ @I9@"}), ::kl::test::CaseName());

struct OptionCase {
    const char* name;
    Array options;
    std::optional<std::string> error;
    // Compared only when no error is expected; the error cases carry 0 here as a filler.
    std::int64_t bits;
};

class ReportOptions : public ScriptedRecords, public ::testing::WithParamInterface<OptionCase> {};

// An empty option list is left out of the arguments, so the case None covers a command without the
// parameter, not one with an empty list.
TEST_P(ReportOptions, NamesBecomeBits) {
    const OptionCase& c = GetParam();
    auto record = store.add<EchoRecord>("@E1@", "_ECHO");
    Dictionary arguments;
    if (!c.options.empty()) arguments.set("outputOptions", Value(c.options));
    ScriptReply reply = record->handleScriptCommand("handleReportDescriptionScriptCommand", arguments);
    EXPECT_EQ(reply.error, c.error);
    if (c.error) {
        EXPECT_EQ(reply.errorNumber, -1708);
    } else {
        // The fallback of -1 equals no case's bits, so a reply that is not a number cannot pass as
        // "no options".
        EXPECT_EQ(reply.value.toInteger(-1), c.bits);
    }
}

// Bits are combined with OR, so BD given twice stays 1 and does not become 2. All sixteen names
// together give 0x1FDFF, the lowest seventeen bits without 0x200. One bad name fails the whole
// command, even after a good one as in LowerCase, and Unknown shows that the first bad name, XX,
// is the one reported. Names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Names, ReportOptions,
    ::testing::Values(
        OptionCase{"None", {}, std::nullopt, 0}, OptionCase{"Birth", {Value("BD")}, std::nullopt, 1},
        OptionCase{"BirthTwice", {Value("BD"), Value("BD")}, std::nullopt, 1},
        OptionCase{"Several", {Value("LINKS"), Value("HTML"), Value("LIST"), Value("PRON")}, std::nullopt,
                   0x100 | 0x8000 | 0x10000 | 0x400},
        OptionCase{"All",
                   {Value("BD"), Value("BP"), Value("DD"), Value("DP"), Value("SN"), Value("CN"), Value("MD"),
                    Value("MP"), Value("LINKS"), Value("LIST"), Value("PRON"), Value("SEX"), Value("MAINLINK"),
                    Value("FM"), Value("SAY"), Value("HTML")},
                   std::nullopt, 0x1FDFF},
        OptionCase{"LowerCase", {Value("BD"), Value("bd")}, "Invalid option 'bd' was used for an individual's description", 0},
        OptionCase{"Unknown", {Value("XX"), Value("YY")}, "Invalid option 'XX' was used for an individual's description", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The base class builds its sentence from the tag and the ID, and the command works without any
// arguments.
TEST_F(ScriptedRecords, ReportDescriptionOfTheBaseRecord) {
    ScriptReply reply = source->handleScriptCommand("handleReportDescriptionScriptCommand", {});
    EXPECT_EQ(reply.value.toString(), "This custom record has tag SOUR and record ID @S1@");
}

// Leaving out the record type gives the answer false, not an error.
TEST_F(ScriptedRecords, CanLinkToAnswersABoolean) {
    auto echo = store.add<EchoRecord>("@E1@", "_ECHO");
    EXPECT_EQ(echo->handleScriptCommand("handleCanLinkToScriptCommand", {{"recordType", "SOUR"}}).value, Value(true));
    EXPECT_EQ(echo->handleScriptCommand("handleCanLinkToScriptCommand", {}).value, Value(false));
}

// With a pane ID the host receives an array whose second item is that ID. Without one, the pane
// command falls back to passing the record alone, just as the plain browser command does.
TEST_F(ScriptedRecords, BrowsersOpenThroughTheDocument) {
    person->handleScriptCommand("scriptShowBrowser", {});
    person->handleScriptCommand("scriptShowBrowserPane", {{"withID", "Events"}});
    person->handleScriptCommand("scriptShowBrowserPane", {});
    ASSERT_EQ(store.host.browsers.size(), 3u);
    EXPECT_EQ(store.host.browsers[0].object(), person);
    ASSERT_TRUE(store.host.browsers[1].array());
    EXPECT_EQ(store.host.browsers[1].array()->at(1).toString(), "Events");
    EXPECT_EQ(store.host.browsers[2].object(), person);
}

// ---- merging by script

struct MergeCase {
    const char* name;
    // A function, not a value, because the cases are built before any fixture exists. It runs
    // inside the test, when SetUp has already made the records.
    std::function<Value(ScriptedRecords&)> other;
    bool force;
    bool lockOther;
    std::optional<std::string> error;
};

// The case functions are not members and cannot reach the fixture's protected records, so these
// public accessors hand them out. The casts to MergeCommand in the cases hold because the test
// passes itself.
class MergeCommand : public ScriptedRecords, public ::testing::WithParamInterface<MergeCase> {
public:
    std::shared_ptr<GEDCOMRecord> personOf() { return person; }
    std::shared_ptr<GEDCOMRecord> twinOf() { return twin; }
    std::shared_ptr<GEDCOMRecord> familyOf() { return family; }
};

TEST_P(MergeCommand, RefusesOrHandsTheMergeToTheIndexWindow) {
    const MergeCase& c = GetParam();
    // Clears the person's own restriction, so that a lock can come only from the twin, and only in
    // the case that asks for it.
    person->setResn(RestrictionNone);
    if (c.lockOther) twin->setResn(RestrictionLocked);
    Dictionary arguments{{"otherRecord", c.other(*this)}};
    if (c.force) arguments.set("forceit", Value(true));
    ScriptReply reply = person->handleScriptCommand("handleMergeRecordsScriptCommand", arguments);
    EXPECT_EQ(reply.error, c.error);
    if (c.error) {
        EXPECT_EQ(reply.errorNumber, -1708);
        EXPECT_TRUE(store.host.merges.empty());
        return;
    }
    ASSERT_EQ(store.host.merges.size(), 1u);
    // The roles matter: the record given as argument arrives as the other record, and the one that
    // received the command travels in the info under "mergeRecord".
    EXPECT_EQ(store.host.merges[0].other, twin);
    EXPECT_EQ(store.host.merges[0].info.get("mergeRecord")->object(), person);
    EXPECT_EQ(store.host.merges[0].info.get("noBrowser")->toString(), "NO");
}

Value recordValue(std::shared_ptr<GEDCOMRecord> record) { return Value(std::move(record)); }

// An ID is looked up within the same type, so "@F1@" exists but gives the same error as the
// unknown "@I99@". A family passed as a record gets the message about types instead, and so does
// an empty value. Itself, ItselfById and Locked set the force flag to show that it does not
// override those refusals.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCommand,
    ::testing::Values(
        MergeCase{"ById", [](ScriptedRecords&) { return Value("@I2@"); }, false, false, std::nullopt},
        MergeCase{"ByRecord", [](ScriptedRecords& t) { return recordValue(static_cast<MergeCommand&>(t).twinOf()); },
                  false, false, std::nullopt},
        MergeCase{"UnknownId", [](ScriptedRecords&) { return Value("@I99@"); }, false, false,
                  "Could not find the other record of the same type using the provided id."},
        MergeCase{"IdOfAnotherType", [](ScriptedRecords&) { return Value("@F1@"); }, false, false,
                  "Could not find the other record of the same type using the provided id."},
        MergeCase{"Itself", [](ScriptedRecords& t) { return recordValue(static_cast<MergeCommand&>(t).personOf()); },
                  true, false, "Records cannot merge with themselves."},
        MergeCase{"ItselfById", [](ScriptedRecords&) { return Value("@I1@"); }, true, false,
                  "Records cannot merge with themselves."},
        MergeCase{"OtherClass",
                  [](ScriptedRecords& t) { return recordValue(static_cast<MergeCommand&>(t).familyOf()); }, false,
                  false, "Records can only be merged with other records of the same type."},
        MergeCase{"NoRecord", [](ScriptedRecords&) { return Value(); }, false, false,
                  "Records can only be merged with other records of the same type."},
        MergeCase{"Locked", [](ScriptedRecords&) { return Value("@I2@"); }, true, true,
                  "One (or both) of the records is locked and therefore they cannot be merged."}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind's merge rules decide unless the script forces the merge.
TEST_F(ScriptedRecords, ConflictingRecordsMergeOnlyWhenForced) {
    // Another name than the person's, which makes the merge rules object; the twin, with the same
    // name, merges without force. The person keeps its privacy restriction here, and that does not
    // stop the forced merge.
    auto other = store.add<INDIRecord>("@I3@", "INDI", "1 NAME Anna /Vik/\n");
    ScriptReply refused = person->handleScriptCommand("handleMergeRecordsScriptCommand", {{"otherRecord", "@I3@"}});
    EXPECT_EQ(refused.error,
              "The target record cannot merge with suggested record because of certain conflicting data.");
    // Must be empty before the forced call, so that the single merge counted later can only come
    // from that call.
    EXPECT_TRUE(store.host.merges.empty());
    ScriptReply forced = person->handleScriptCommand("handleMergeRecordsScriptCommand",
                                                     {{"otherRecord", "@I3@"}, {"forceit", true}});
    EXPECT_FALSE(forced.failed());
    ASSERT_EQ(store.host.merges.size(), 1u);
    EXPECT_EQ(store.host.merges[0].other, other);
}

// ---- drops and report text

TEST_F(ScriptedRecords, DropOnlyWhereTheTargetTakesTheType) {
    // The method is called on the dragged record with the target as its argument, and the target's
    // canLinkTo decides. On success it returns no error and the target gains the link; on refusal
    // the text names both record types. A plain custom record takes no source, while a family
    // does.
    auto echo = store.add<EchoRecord>("@E1@", "_ECHO");
    EXPECT_EQ(source->finishMoveToTarget(echo), std::nullopt);
    EXPECT_TRUE(echo->hasLink("SOUR", "@S1@"));
    EXPECT_EQ(person->finishMoveToTarget(echo), "Can't move or copy a INDI record to a _ECHO record.");
    auto custom = store.add("@X1@", "_X");
    EXPECT_EQ(source->finishMoveToTarget(custom), "Can't move or copy a SOUR record to a _X record.");
    EXPECT_EQ(source->finishMoveToTarget(family), std::nullopt);
    EXPECT_TRUE(family->hasLink("SOUR", "@S1@"));
}

struct ReportTextCase {
    const char* text;
    // Turns on the escaping of HTML characters. Lines are joined with "; " either way.
    bool html;
    const char* expected;
};

class FormatForReport : public ::testing::TestWithParam<ReportTextCase> {};

TEST_P(FormatForReport, JoinsLinesAndEscapes) {
    EXPECT_EQ(GEDCOMRecord::formatForReport(GetParam().text, GetParam().html), GetParam().expected);
}

// A "\r\n" pair counts as one line end, so "second\r\nthird" becomes "second; third" with a single
// separator. Both kinds of quotes are escaped too, as &quot; and &#39;.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormatForReport,
    ::testing::Values(ReportTextCase{"", true, ""}, ReportTextCase{"one line", false, "one line"},
                      ReportTextCase{"first\nsecond\r\nthird", false, "first; second; third"},
                      ReportTextCase{"a < b & \"c\"", true, "a &lt; b &amp; &quot;c&quot;"},
                      ReportTextCase{"a < b\nc > d", true, "a &lt; b; c &gt; d"},
                      // Record data shaped like a stored HTML block is still only text.
                      ReportTextCase{"<DIV class='x'><b>bold</b></div>", true,
                                     "&lt;DIV class=&#39;x&#39;&gt;&lt;b&gt;bold&lt;/b&gt;&lt;/div&gt;"},
                      ReportTextCase{"<div", true, "&lt;div"}), ::kl::test::CaseName());

struct ReturnsCase {
    const char* text;
    const char* expected;
};

class RemoveReturns : public ::testing::TestWithParam<ReturnsCase> {};

// Each carriage return is replaced on its own, without regard to what follows. So "a\r\nb" keeps
// its four characters and ends up with two line feeds, unlike formatForReport, which treats the
// pair as one line end.
TEST_P(RemoveReturns, EveryCarriageReturnBecomesALineFeed) {
    EXPECT_EQ(GEDCOMRecord::removeReturns(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, RemoveReturns,
                         ::testing::Values(ReturnsCase{"plain", "plain"}, ReturnsCase{"a\rb", "a\nb"},
                                           ReturnsCase{"a\r\nb", "a\n\nb"}, ReturnsCase{"a\nb", "a\nb"}), ::kl::test::CaseName());

}  // namespace
}  // namespace kl::test
