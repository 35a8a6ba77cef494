// Object commands, @-references and object paths over script values, the
// pasteboard, and records of a store read from GEDCOM text.
#include "ScriptTestSupport.h"
#include "support/ExpressionOnlyHost.h"
#include "document/StoreTestSupport.h"
#include "foundation/PropertyList.h"
#include "support/Corpus.h"
#include "support/DeepPropertyList.h"
#include "script/ISListType.h"
#include "scripting/ScriptApplication.h"

namespace kl::test {
namespace {

// Runs short scripts against lists, dictionaries, the pasteboard and GEDCOM records, and checks
// what they write, how the run reports failure and what is left behind in the objects. The table
// cases share one parameterized test body and need nothing but the script text. The later tests
// hand in objects from outside or look at the clipboard or store after the run, because output
// alone would not show what was really stored. Each run of a test body or table row has its own
// harness, so variables, objects and clipboard contents never carry over from one case to another.
class ObjectCommands : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ObjectCommands, WorkOnTheirTargets) {
    // A new harness for every parameter lets the cases reuse names such as l, d and #x without
    // seeing each other's values.
    ScriptHarness harness;
    expectOutcome(harness.run(GetParam().script), GetParam());
}

// Indexes count from 0, so @l.1 of "a b" is b. An @ expression has to end in a property or a text
// or number item: stopping at the list itself is "incomplete", while stopping at an object inside
// it is "lacking a property". A failing expression makes the write produce "Expression error", and
// the message is checked as well. In the last case #which holds "l", so ^#which.remove 0 acts on
// l, takes out a and leaves b at index 0.
INSTANTIATE_TEST_SUITE_P(
    References, ObjectCommands,
    ::testing::Values(
        ScriptCase{"CountOfEmptyList", "createlist l\nwrite @l.count, @l.length", "0,0", nullptr},
        ScriptCase{"TextItem", "createlist l a b\nwrite @l.1", "b", nullptr},
        ScriptCase{"ClassOfTextItem", "createlist l a\nwrite @l.0.class, @l.class", "string-number,list", nullptr},
        ScriptCase{"NumberItemFromPasteboardRoundTrip",
                   "createdictionary d\nd.setnumberforkey 2.5, n\nwrite @d.n", "2.5", nullptr},
        ScriptCase{"ContainsText", "createlist l a b\nwrite @l.contains.b, @l.contains.z", "true,false", nullptr},
        ScriptCase{"ContainsObject", "createlist inner\ncreatelist l inner\nwrite @l.contains.inner", "true", nullptr},
        ScriptCase{"CommandWordIsNoLocator", "createlist l a\nwrite @l.sort", "Expression error",
                   "list objects must be followed by a valid locator or by list property."},
        ScriptCase{"LocatorPastTheEnd", "createlist l a\nwrite @l.4", "Expression error", "list index is out of bounds."},
        ScriptCase{"IncompleteReference", "createlist l\nwrite @l", "Expression error", "an incomplete @ expression."},
        ScriptCase{"UnknownObject", "write @nosuch.count", "Expression error", "object in @ expression is invalid."},
        ScriptCase{"NamedLocatorPassesAListItem", "createlist inner\ncreatelist l inner\nwrite @l.x", "Expression error",
                   "list objects must be followed by a valid locator or by list property."},
        ScriptCase{"ObjectWithoutProperty", "createlist inner\ncreatelist l inner\nwrite @l.0", "Expression error",
                   "object expression is lacking a property"},
        ScriptCase{"DictionaryEntryObject",
                   "createlist inner x y\ncreatedictionary d\nd.setobjectforkey inner, k\nwrite @d.k.count", "2",
                   nullptr},
        ScriptCase{"VariableNamesTheObject", "createlist l a b\n#which = \"l\"\nwrite @#which.count", "2", nullptr},
        ScriptCase{"VariableNamesTheTarget", "createlist l a b\n#which = \"l\"\n^#which.remove 0\nwrite @l.0", "b",
                   nullptr}),
    caseName);

// A quoted "#x" names a variable that receives text, a bare name receives an object, and popping
// text into a bare name fails. An insert index may equal the count: b grows to b c d, then a b c
// d, and o goes in at 4, giving five items with d at 3. With one item, index 2 is refused. A
// default sort compares texts, so 10 and 100 come before 9. The numeric sort uses the leading
// number, 3 for "3 Mill Lane" and 0 for x, and equal values keep their order, as nan, x, NaN show.
INSTANTIATE_TEST_SUITE_P(
    Lists, ObjectCommands,
    ::testing::Values(
        ScriptCase{"GetItemText", "createlist l a b c\nl.0.get \"#x\"\nwrite #x", "a", nullptr},
        ScriptCase{"GetIndexOutOfBounds", "createlist l a b c\nl.9.get \"#x\"", "",
                   "Command targeting a list has index that is out of bounds."},
        ScriptCase{"HugeIndexSaturatesThenFails", "createlist l a b c\nl.99999999999999999999999.get \"#x\"", "",
                   "Command targeting a list has index that is out of bounds."},
        ScriptCase{"UnknownCommand", "createlist l a\nl.frobnicate", "", "Unrecognized object command"},
        ScriptCase{"EmptyLastPart", "createlist l a\nl.0.", "", "Unrecognized object command"},
        ScriptCase{"GetTheListItself", "createlist l a\nl.get m\nm.addstring b\nwrite @l.count", "2", nullptr},
        ScriptCase{"AddAndInsert",
                   "createlist l b\nl.addstring c, d\nl.insertstring a, 0\ncreatelist o\nl.insertobject o, 4\n"
                   "write @l.count, @l.0, @l.3",
                   "5,a,d", nullptr},
        ScriptCase{"AddListToItself", "createlist l a b\nl.addlist l\nl.join \"#j\"\nwrite #j", "abab", nullptr},
        ScriptCase{"InsertPastTheEnd", "createlist l a\nl.insertstring x, 2", "",
                   "insert index for a List or ScriptOutput is out of bounds"},
        ScriptCase{"RemoveFromEmpty", "createlist l\nl.remove 0", "", "remove index for a list is out of bounds"},
        ScriptCase{"PopText", "createlist l a b\nl.pop \"#x\"\nwrite #x, @l.count", "b,1", nullptr},
        ScriptCase{"PopEmptyIntoObjectGivesNone", "createlist l\nl.pop p\nwrite @p.class", "none", nullptr},
        ScriptCase{"PopTextIntoObjectName", "createlist l a\nl.pop p", "",
                   "Popped element is a string but first parameter is not a valid variable name"},
        ScriptCase{"SortTexts", "createlist l b C a\nl.sort\nl.join \"#j\", \",\"\nwrite #j", "a,b,C", nullptr},
        ScriptCase{"SortNumbersAsTextsByDefault", "createlist l 10 9 100\nl.sort\nl.join \"#j\", \",\"\nwrite #j",
                   "10,100,9", nullptr},
        ScriptCase{"SortPlainItemsNumerically", "createlist l 10 9 100 -2.5\nl.sort NUMERIC\nl.join \"#j\", \",\"\nwrite #j",
                   "-2.5,9,10,100", nullptr},
        ScriptCase{"SortPlainItemsNumericallyAfterAnEmptyKey",
                   "createlist l 10 9 100\nl.sort \"\", numeric\nl.join \"#j\", \",\"\nwrite #j", "9,10,100", nullptr},
        ScriptCase{"SortNumericallyCountsATextAsItsNumber",
                   "createlist l 12 x \"3 Mill Lane\"\nl.sort numeric\nl.join \"#j\", \",\"\nwrite #j", "x,3 Mill Lane,12",
                   nullptr},
        // "nan" begins with no number either, so it counts as 0 too.
        ScriptCase{"SortNumericallyCountsNanAsZero",
                   "createlist l 5 nan -1 x 3 NaN 2\nl.sort numeric\nl.join \"#j\", \",\"\nwrite #j",
                   "-1,nan,x,NaN,2,3,5", nullptr},
        ScriptCase{"SortNeedsDictionaries", "createlist l b a\nl.sort name", "",
                   "list sort error: Error reading objects to be sorted."},
        ScriptCase{"JoinNeedsAVariable", "createlist l a\nl.join x", "",
                   "First parameter to join must evaluate to a variable name starting in '#'"},
        ScriptCase{"SublistFromStart", "createlist l a b c\nl.sublist part 1\nwrite @part.count, @part.0", "2,b",
                   nullptr},
        ScriptCase{"SublistEndPastCountStops", "createlist l a b c\nl.sublist part 1 99\nwrite @part.count", "2",
                   nullptr},
        ScriptCase{"SublistStartPastCount", "createlist l a b c\nl.sublist part 7\nwrite @part.count", "0", nullptr},
        ScriptCase{"SublistNegativeStart", "createlist l a\nl.sublist part -1", "",
                   "Second parameter in subList command must be integer >= 0"},
        ScriptCase{"ListCommandOnDictionary", "createdictionary d\nd.addstring x", "",
                   "class ISDictType does not respond to addString"},
        ScriptCase{"CreatelistPrefersObjects", "createlist inner\ncreatelist l inner text\nwrite @l.0.class, @l.1",
                   "list,text", nullptr},
        ScriptCase{"CreatelistNeedsAName", "createlist 1l", "",
                   "First parameter in CreateList must be a valid object variable name"},
        ScriptCase{"GetobjectAlongAPath", "createlist inner x\ncreatelist l inner\ngetobject g l.0\nwrite @g.0", "x",
                   nullptr},
        ScriptCase{"GetobjectOfNothingIsNone", "getobject g nosuch\nwrite @g.class", "none", nullptr}),
    caseName);

// A missing key has two outcomes: valueforkey removes the receiving variable without an error, so
// a value left from earlier cannot be taken for the answer, while @d.nokey is an expression error
// that names the key. In the removal case the step of -3 from 30 takes out ten keys and key 2 goes
// separately, leaving 19. Setting 30 again makes 20, the count written after the last item.
INSTANTIATE_TEST_SUITE_P(
    Dictionaries, ObjectCommands,
    ::testing::Values(
        ScriptCase{"ValueForKeyText", "createdictionary d\nd.setstringforkey x, k\nd.valueforkey \"#v\", k\nwrite #v",
                   "x", nullptr},
        ScriptCase{"ValueForKeyNumber",
                   "createdictionary d\nd.setnumberforkey 3, k\nd.valueforkey \"#v\", k\nwrite #v", "3", nullptr},
        ScriptCase{"ValueForMissingKeyRemovesTheVariable",
                   "#v = 1\ncreatedictionary d\nd.valueforkey \"#v\", k\nifndef #v\nwrite \"gone\"\nendif", "gone",
                   nullptr},
        ScriptCase{"ValueForKeyObject",
                   "createlist inner a\ncreatedictionary d\nd.setobjectforkey inner, k\nd.valueforkey o, k\n"
                   "write @o.0",
                   "a", nullptr},
        ScriptCase{"RemoveValueForKey",
                   "createdictionary d\nd.setstringforkey x, k\nd.removevalueforkey k\nwrite @d.count", "0", nullptr},
        // Thirty keys, every third removed from the last back, then one
        // more; the one set again goes to the end.
        ScriptCase{"RemovalsKeepTheOthersInOrder",
                   "createdictionary d\nrepeat \"#i\", 1, 30\nd.setnumberforkey #i, #i\nendrepeat\n"
                   "repeat \"#i\", 30, 1, -3\nd.removevalueforkey #i\nendrepeat\nd.removevalueforkey 2\n"
                   "d.setnumberforkey 30, 30\nrepeatwith \"#v\" from d\nwrite (#v & \" \")\nendrepeat\nwrite @d.count",
                   "1 4 5 7 8 10 11 13 14 16 17 19 20 22 23 25 26 28 29 30 20", nullptr},
        ScriptCase{"NumberMustBeNumeric", "createdictionary d\nd.setnumberforkey x, k", "",
                   "First parameter for setNumberForKey must be a numeric expression"},
        ScriptCase{"SetObjectNeedsAnObject", "createdictionary d\nd.setobjectforkey nosuch, k", "",
                   "First parameter to setObjectForKey command must be valid object."},
        ScriptCase{"MissingKeyNamesTheKey", "createdictionary d\nd.setstringforkey x, k\nwrite @d.nokey", "Expression error",
                   "the dictionary has no key or property 'nokey'"},
        ScriptCase{"DictionaryCommandOnList", "createlist l\nl.valueforkey \"#v\", k", "",
                   "class ISListType does not respond to valueForKey"}),
    caseName);

// A bad name does not stop the command at once: nosuch is passed over, o is still added, and
// alsonot is the name reported. The failure then ends the run, so the following write never
// happens and the output stays empty.
TEST(ScriptListCommands, AddObjectGoesOnAfterABadNameAndTheRunEnds) {
    ScriptHarness harness;
    // The list is created here and handed to the script as l, so the test can still look into it
    // after the run has failed.
    auto list = ISListType::listWithList(std::make_shared<Array>());
    const ScriptOutcome outcome = harness.run("createlist o\nl.addobject nosuch, o, alsonot\nwrite \"after\"",
                                              {{"l", Value(list)}});
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.report.starts_with("invalid object 'alsonot' in addObject command")) << outcome.report;
    // The count is asserted rather than expected because the next line reads index 0, which needs
    // an item to be there.
    ASSERT_EQ(list->count(), 1u);
    EXPECT_TRUE(list->objectAtIndex(0).objectAs<ISListType>());
}

// Checks the round trip twice: through the script's own reading, where @back.1.1 is the second
// item of the inner list, and through the bytes left on the clipboard.
TEST(ScriptPasteboard, NestedListsComeBackEqual) {
    ScriptHarness harness;
    const ScriptOutcome outcome = harness.run(
        "createlist inner x y\ncreatelist l a inner\nl.putpasteboard\nreadpasteboard back\n"
        "write @back.count, @back.0, @back.1.count, @back.1.1");
    EXPECT_EQ(outcome.output, "2,a,2,y");
    EXPECT_EQ(harness.clipboard->type, KLISObjectPBoardType);
    // Parsing the bytes directly shows that the inner list was stored as a real nested array and
    // not as some text that the script merely reads back alike.
    auto stored = PropertyList::read(std::string_view(harness.clipboard->bytes));
    // Stops the test here if the bytes do not parse, since the next line dereferences the result.
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, Value(Array{Value("a"), Value(Array{Value("x"), Value("y")})}));
}

// The dictionary makes the trip twice, because back is put on the pasteboard again before the
// bytes are checked. Asking for the same contents as text has to leave #text undefined: the write
// stands inside the ifndef, so if any text had been delivered the output would be empty and the
// test would fail.
TEST(ScriptPasteboard, DictionaryComesBackEqual) {
    ScriptHarness harness;
    const ScriptOutcome outcome = harness.run(
        "createdictionary d\nd.setstringforkey Anna, name\nd.setnumberforkey 1850, born\nd.putpasteboard\n"
        "readpasteboard back\nback.putpasteboard\nreadpasteboard \"#text\"\nifndef #text\n"
        "write @back.name, @back.born, @back.count\nendif");
    EXPECT_EQ(outcome.output, "Anna,1850,2");
    auto stored = PropertyList::read(std::string_view(harness.clipboard->bytes));
    ASSERT_TRUE(stored);
    // The year set as 1850 is expected as the floating-point value 1850.0, and the name as text.
    EXPECT_EQ(*stored, Value(Dictionary{{"name", Value("Anna")}, {"born", Value(1850.0)}}));
}

// Giving putpasteboard a separator changes what is stored: the items are joined to one text, a+b,
// under the plain text type, and can then be read into a # variable.
TEST(ScriptPasteboard, JoinedListIsPlainText) {
    ScriptHarness harness;
    const ScriptOutcome outcome = harness.run("createlist l a b\nl.putpasteboard \"+\"\nreadpasteboard \"#t\"\nwrite #t");
    EXPECT_EQ(outcome.output, "a+b");
    EXPECT_EQ(harness.clipboard->type, "text/plain");
}

// A dictionary can be put on the pasteboard by itself, but not as an item of a list. The whole
// command is refused, and no part of the list reaches the clipboard.
TEST(ScriptPasteboard, ListHoldingADictionaryIsRefused) {
    ScriptHarness harness;
    const ScriptOutcome outcome = harness.run("createdictionary d\ncreatelist l d\nl.putpasteboard");
    EXPECT_TRUE(outcome.report.starts_with("The list or dictionary could not be converted to pasteboard property list"))
        << outcome.report;
    // The type of the new harness's clipboard is still empty, so the conversion failed before
    // anything was placed there.
    EXPECT_EQ(harness.clipboard->type, "");
}

// Any program may put a list on the pasteboard under the object type: one
// that does not read ends the run with the reason; one nested as deeply as
// the reader takes comes back whole.
TEST(ScriptPasteboard, AListThatDoesNotReadIsRefusedWithTheReason) {
    // The depth limit is tested from both sides: maxDepth + 1 levels of the generated text still
    // read, and maxDepth + 2 do not. The million-level rows lie far beyond it, where a reader
    // recursing once per level without a bound would exhaust its stack. The reason depends on the
    // form too: the quoted instruction ends fail for having more than one top value, not for their
    // depth.
    const struct {
        const char* name;
        std::string list;
        std::string reason;  // empty: the list reads
    } cases[] = {
        {"quoted empty tags, a million levels", deepXMLPropertyList(1000000, DeepForm::QuotedEmptyTag), kNestedTooDeeply},
        {"quoted instruction ends, a million levels", deepXMLPropertyList(1000000, DeepForm::QuotedInstructionEnd),
         kMoreThanOneTopValue},
        {"quoted empty tags at the bound", deepXMLPropertyList(PropertyList::maxDepth + 1, DeepForm::QuotedEmptyTag),
         ""},
        {"quoted empty tags one beyond", deepXMLPropertyList(PropertyList::maxDepth + 2, DeepForm::QuotedEmptyTag),
         kNestedTooDeeply},
        {"quoted closing tags in instructions at the bound",
         deepXMLPropertyList(PropertyList::maxDepth + 1, DeepForm::QuotedCloseInInstruction), ""},
        {"quoted closing tags in instructions one beyond",
         deepXMLPropertyList(PropertyList::maxDepth + 2, DeepForm::QuotedCloseInInstruction), kNestedTooDeeply},
    };
    // The row's name is attached to each check, since all rows run in one test and a failure would
    // otherwise not tell which list caused it.
    for (const auto& c : cases) {
        ScriptHarness harness;
        // The bytes go straight onto the clipboard under the object type, as another program would
        // put them there. Using putpasteboard instead could not produce the malformed lists.
        harness.clipboard->setData(KLISObjectPBoardType, c.list);
        const ScriptOutcome outcome = harness.run("readpasteboard back\nwrite @back.count");
        // An empty reason marks a list that must read. However deep it goes, its outermost level
        // holds a single item, hence the count of 1.
        if (c.reason.empty()) {
            EXPECT_EQ(outcome.output, "1") << c.name;
            EXPECT_EQ(outcome.report, "") << c.name;
            continue;
        }
        // The failed read ends the run before the write, so there is no output at all, not even an
        // expression error.
        EXPECT_EQ(outcome.output, "") << c.name;
        // The report must give the general sentence followed directly by the row's own reason, so
        // a refusal for the wrong cause fails the test.
        EXPECT_TRUE(outcome.report.starts_with("The list or dictionary on the pasteboard could not be read. " + c.reason))
            << c.name << ": " << outcome.report;
    }
}

// ---- Records of a store ----------------------------------------------------------------

// A document as scripts see it, with attributes of none of the names
// asked for here.
class BareScriptDocument : public ScriptApplication {};

// Gives each test a small store that has already been read, along with the objects its scripts
// refer to by name. GoogleTest builds a new fixture for every test, so a record renamed in one is
// unchanged in the next.
class ScriptOnRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // Two spouses joined by a family. @I1@ has a birth date but no DEAT line, which gives the
        // path test both a structure that is there and one that is missing.
        store.read("0 HEAD\n"
                   "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 BIRT\n2 DATE 1820\n1 FAMS @F1@\n"
                   "0 @I12@ INDI\n1 NAME Anna /Vik/\n1 FAMS @F1@\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I12@\n"
                   "0 TRLR\n");
        store.model.setScriptHost(&host);
    }
    // Builds the names the scripts use: people is a list of the individuals in the store's order,
    // so people.1 is @I12@, rec is @I1@, and doc is a document without the attributes asked for.
    // The records come from the store itself, so a change made through rec shows up there. It
    // relies on SetUp having read the store.
    Dictionary objects() {
        auto people = std::make_shared<Array>();
        for (const auto& record : store.list("INDI")->order()) people->push_back(Value(record));
        return Dictionary{{"people", Value(ISListType::listWithList(people))},
                          {"rec", Value(store.model.recordWithID("@I1@"))},
                          {"doc", Value(std::make_shared<BareScriptDocument>())}};
    }

    StoreFixture store;
    ExpressionOnlyHost host;
    ScriptHarness harness;
};

// An item of a record list can be picked by record ID as well as by index, and contains accepts
// the name of an object. The expected text holds four values: the commas followed by a space
// belong to the names, where "Karl /Berg/" is shown as "Berg, Karl".
TEST_F(ScriptOnRecords, ReadNamesAndIDs) {
    const ScriptOutcome outcome =
        harness.run("write @rec.name, @people.@I12@.name, @people.1.id, @people.contains.rec", objects());
    EXPECT_EQ(outcome.output, "Berg, Karl,Vik, Anna,@I12@,true");
    EXPECT_EQ(outcome.report, "");
}

// The name is assigned in GEDCOM form, with the surname between slashes, and read back in display
// form, surname first.
TEST_F(ScriptOnRecords, SettingAnAttributeChangesTheRecordOnTheMainThread) {
    const ScriptOutcome outcome = harness.run("@rec.name = \"Karl /Strand/\"\nwrite @rec.name", objects());
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "Strand, Karl");
    // Looks the record up again in the model, so the test fails if the script changed only
    // something of its own.
    EXPECT_EQ(store.model.recordWithID("@I1@")->viewName(), "Strand, Karl");
}

TEST_F(ScriptOnRecords, RefusedAttributeIsReported) {
    const ScriptOutcome outcome = harness.run("@rec.nosuch = 1", objects());
    EXPECT_TRUE(outcome.report.starts_with("class INDIRecord cannot set the requested property or value not valid"))
        << outcome.report;
}

// A path that leads to nothing still sets its variable, to empty text. There is no DEAT in @I1@,
// yet ifdef #d holds and the brackets come out with nothing between them. This differs from
// valueforkey and get, which remove the variable when they find nothing.
TEST_F(ScriptOnRecords, EvaluateRecordPaths) {
    const ScriptOutcome outcome = harness.run(
        "rec.evaluateexpression \"#b\", \"BIRT.DATE\"\nrec.evaluateexpression \"#d\", \"DEAT.DATE\"\n"
        "ifdef #d\nwrite #b, \"[\"&#d&\"]\"\nendif",
        objects());
    EXPECT_EQ(outcome.output, "1820,[]");
    EXPECT_EQ(outcome.report, "");
}

// Reading through a missing attribute is no error: the run continues without a report, and #x,
// which held 1 beforehand, is removed.
TEST_F(ScriptOnRecords, MissingAttributeOnTheWayToGet) {
    const ScriptOutcome outcome =
        harness.run("#x = 1\nrec.nosuch.get \"#x\"\nifndef #x\nwrite \"removed\"\nendif", objects());
    EXPECT_EQ(outcome.output, "removed");
    EXPECT_EQ(outcome.report, "");
}

// Setting through a missing attribute, unlike getting, ends the run with a report, because there
// is no object to receive the value.
TEST_F(ScriptOnRecords, MissingAttributeOnTheWayToSet) {
    const ScriptOutcome outcome = harness.run("rec.nosuch.set a b", objects());
    EXPECT_TRUE(outcome.report.starts_with("Command targeting an invalid cascade of objects and attributes."))
        << outcome.report;
}

// The path breaks at nosuch, so x is never looked up and only one warning appears. It goes into
// the script's output, not the report, and g becomes none, which lets the script carry on to its
// write.
TEST_F(ScriptOnRecords, InvalidPathPartWarnsOnceAndGoesOn) {
    const ScriptOutcome outcome = harness.run("getobject g doc.nosuch.x\nwrite @g.class", objects());
    EXPECT_EQ(outcome.output,
              "WARNING: 'nosuch' in 'doc.nosuch.x' is not valid attribute for BareScriptDocument objects\nnone");
    EXPECT_EQ(outcome.report, "");
}

// The command belongs to records and structures. A list refuses it even when all of its items are
// records.
TEST_F(ScriptOnRecords, EvaluateExpressionNeedsARecordOrStructure) {
    const ScriptOutcome outcome = harness.run("people.evaluateexpression \"#b\", \"BIRT.DATE\"", objects());
    EXPECT_TRUE(outcome.report.starts_with("class ISListType does not respond to evaulateExpression"))
        << outcome.report;
}

// Repeats in C++ what the script does, walking the same ordered list, so the expected text follows
// from the data file and needs no fixed copy here.
TEST(ScriptOnCorpus, JoinsTheIDsOfEveryIndividualInOrder) {
    const std::filesystem::path file = corpusFolder() / "gedcom-parse" / "compat-paf2.ged";
    // The corpus may not be present on every machine. The skip also leaves the test body, so the
    // file is not read below.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
    StoreFixture store;
    store.read(readCorpusBytes(file));
    auto people = std::make_shared<Array>();
    std::string expected;
    for (const auto& record : store.list("INDI")->order()) {
        people->push_back(Value(record));
        // Puts the comma in front of every ID but the first, matching join, which adds no
        // separator at either end.
        expected += (expected.empty() ? "" : ",") + record->grecordID();
    }
    // Guards against an empty or badly read file: with no individuals both sides would be empty
    // texts and the comparison would pass without testing anything.
    ASSERT_GT(people->size(), 100u);
    ScriptHarness harness;
    // Inside the loop rec stands for the current record, and @rec.id is evaluated anew on every
    // pass before addstring stores it as text.
    const ScriptOutcome outcome = harness.run(
        "createlist ids\nrepeatwith rec in people\nids.addstring @rec.id\nendrepeat\nids.join \"#all\", \",\"\n"
        "write #all",
        {{"people", Value(ISListType::listWithList(people))}});
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, expected);
}

}  // namespace
}  // namespace kl::test
