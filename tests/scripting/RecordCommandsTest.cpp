// Object commands on records and structures of a store read from GEDCOM
// text, run by the interpreter: each change is one undo step.
#include "ScriptTestSupport.h"
#include "document/StoreTestSupport.h"
#include "model/GEDCOMStructure.h"
#include "script/ISListType.h"
#include "support/ExpressionOnlyHost.h"

namespace kl::test {
namespace {

// Stands in for the host that would open record browsers: it only keeps the values it is handed,
// in the order of the calls. The showbrowser test compares these entries, so a call that arrives
// twice or not at all shows in the size of the list.
class BrowserRecordingHost : public ExpressionOnlyHost {
public:
    void openRecordBrowser(const Value& what) override { opened.push_back(what); }
    std::vector<Value> opened;
};

// Each test gets a store, a host and a harness of its own. Within one test every call of run works
// on the same store, so changes add up from script to script until they are undone.
class RecordCommands : public ::testing::Test {
protected:
    // Two linked families. Per (@I5@) is the father of Karl in @F2@, and Karl and Anna have Olof
    // and Eva in @F1@. The tests depend on details here: Olof, born 1862, stands before Eva, born
    // 1860, so that sorting has something to swap; nobody has a SEX line, which the refused spouse
    // links need; and Per is locked, so deleting or merging him must fail.
    void SetUp() override {
        store.read("0 HEAD\n"
                   "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 FAMS @F1@\n1 FAMC @F2@\n"
                   "0 @I2@ INDI\n1 NAME Anna /Vik/\n1 FAMS @F1@\n"
                   "0 @I3@ INDI\n1 NAME Olof /Berg/\n1 BIRT\n2 DATE 1862\n1 FAMC @F1@\n"
                   "0 @I4@ INDI\n1 NAME Eva /Berg/\n1 BIRT\n2 DATE 1860\n1 FAMC @F1@\n"
                   "0 @I5@ INDI\n1 NAME Per /Berg/\n1 RESN locked\n1 FAMS @F2@\n"
                   "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n"
                   "0 @F2@ FAM\n1 HUSB @I5@\n1 CHIL @I1@\n"
                   "0 @N1@ NOTE A note\n"
                   "0 TRLR\n");
        store.model.setScriptHost(&host);
    }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return store.model.recordWithID(id); }
    // Built anew for each run, so the list of people holds the records the store has at that
    // moment. The names are the variables the scripts start with. The list counts from 0: people.3
    // is @I4@.
    Dictionary objects() {
        auto people = std::make_shared<Array>();
        for (const auto& r : store.list("INDI")->order()) people->push_back(Value(r));
        return Dictionary{{"people", Value(ISListType::listWithList(people))},
                          {"karl", Value(record("@I1@"))},
                          {"olof", Value(record("@I3@"))},
                          {"per", Value(record("@I5@"))},
                          {"fam", Value(record("@F1@"))},
                          {"note", Value(record("@N1@"))}};
    }
    ScriptOutcome run(const std::string& script) { return harness.run(script, objects()); }
    // Gives one text for each structure directly under the record, the tag, a blank and the
    // contents. A structure without contents keeps the blank, as in "BIRT ", and lower levels such
    // as the DATE of a birth are not listed. The record must exist, since the result of the lookup
    // is used without a check.
    std::vector<std::string> tagsOf(const std::string& id) {
        std::vector<std::string> tags;
        for (const auto& s : record(id)->structures()) tags.push_back(s->gtag() + " " + std::string(s->contents()));
        return tags;
    }
    UndoManager& undo() { return store.document.undo; }

    // Members are destroyed in reverse order, so the harness goes first, then the host, and the
    // store that the scripts work on goes last.
    StoreFixture store;
    BrowserRecordingHost host;
    ScriptHarness harness;
};

TEST_F(RecordCommands, AddStructureAtAPositionOrTheEnd) {
    // The optional last argument is either an index or a structure to follow. NOTE goes to index
    // 0, before NAME; OCCU has no position and goes to the end; RESI names the note held in first
    // and lands right behind it, at index 1. The CONT line is added to the note itself and not to
    // the record, so tagsOf does not show it.
    const ScriptOutcome outcome = run(
        "karl.addstructure first, NOTE, \"at the top\", 0\nkarl.addstructure last, OCCU, Smith\n"
        "karl.addstructure after, RESI, Town, first\nfirst.addstructure below, CONT, more\n"
        "write @first.contents, @below.level");
    EXPECT_EQ(outcome.report, "");
    // The note is at level 1 of the record, so the line added below it has level 2.
    EXPECT_EQ(outcome.output, "at the top,2");
    EXPECT_EQ(tagsOf("@I1@"), (std::vector<std::string>{"NOTE at the top", "RESI Town", "NAME Karl /Berg/",
                                                        "FAMS @F1@", "FAMC @F2@", "OCCU Smith"}));
    // Four commands changed the record, so four undos must bring it back exactly. A command that
    // made two steps would leave one of the added structures behind.
    undo().undo();
    undo().undo();
    undo().undo();
    undo().undo();
    EXPECT_EQ(tagsOf("@I1@"), (std::vector<std::string>{"NAME Karl /Berg/", "FAMS @F1@", "FAMC @F2@"}));
}

TEST_F(RecordCommands, MoveAStructure) {
    // The family starts as HUSB, WIFE, CHIL @I3@, CHIL @I4@. Moving the last child to husb puts it
    // in front of HUSB, which shifts WIFE from index 1 to 2. That is why w is fetched only after
    // the first move and from structures.2. A move without an argument then takes WIFE to the end.
    const ScriptOutcome outcome = run("getobject chil fam.structures.3\ngetobject husb fam.structures.0\nchil.move husb\ngetobject w fam.structures.2\nw.move");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(tagsOf("@F1@"),
              (std::vector<std::string>{"CHIL @I4@", "HUSB @I1@", "CHIL @I3@", "WIFE @I2@"}));
}

TEST_F(RecordCommands, Refusals) {
    // Each entry pairs a script with the error it must end in. The entries lean on the records of
    // SetUp: @I9@ is in no record, @N1@ is a note, Olof and Karl already have their places in
    // @F1@, and Per carries the lock. A change to those records can make an entry fail for another
    // reason than the one it is there for.
    expectRefusals([this](const std::string& script) { return run(script); },
                   {
        {"people.addstructure s, NOTE, x", "the target object must be a record or a structure"},
        // A tag is one word: a line break in it would add a record of its own.
        {"karl.addstructure s, \"NOTE\"&return&\"0 @Z9@ INDI\", x",
         "The name of a structure must be one word of letters, digits or '_'"},
        {"karl.addstructure s, \"TWO WORDS\", x", "The name of a structure must be one word of letters, digits or '_'"},
        {"karl.addstructure s, \"\", x", "The name of a structure must be one word of letters, digits or '_'"},
        // Links between a family and its people are attached on both sides,
        // or not at all.
        {"fam.addstructure h, HUSB, \"@I9@\"", "The HUSB link must name an individual of this database, not '@I9@'"},
        {"fam.addstructure h, WIFE, \"@N1@\"", "The WIFE link must name an individual of this database, not '@N1@'"},
        {"karl.addstructure f, FAMC, \"@I2@\"", "The FAMC link must name a family of this database, not '@I2@'"},
        {"fam.addstructure h, HUSB, \"@I3@\"", "The record 'Berg, Olof' is not a male individual."},
        {"fam.addstructure c, CHIL, \"@I3@\"", "The individual "},
        {"fam.addstructure c, CHIL, \"@I1@\"", "The individual "},
        {"karl.addstructure f, FAMS, \"@F2@\"", "The individual has unknown sex and cannot be attached as a spouse."},
        {"karl.addstructure \"#s\", NOTE, x", "First parameter in AddStructure command must be a valid object variable name"},
        {"karl.move", "the target object must be a structure"},
        {"getobject n karl.structures.0\nn.move nosuch", "the first parameter is not a valid object"},
        {"getobject n karl.structures.0\nn.move fam", "the first parameter is not a structure"},
        {"getobject n karl.structures.0\ngetobject h fam.structures.0\nn.move h", "error occurred trying to move a structure in class INDIRecord"},
        {"per.delete", "Error deleting a record - it is locked"},
        {"people.delete", "Object class ISListType cannot be deleted"},
        {"karl.canlink b, FAM", "First parameter to CanLink must evaluate to a variable name starting in '#'."},
        {"people.canlink \"#b\", FAM", "The CanLink command is only supported by GEDCOM records."},
        {"karl.copyfile \"#r\", \"/tmp/x\"", "copyFile command only allowed for multimedia record objects"},
        {"karl.description d", "First parameter to Description must evaluate to a variable name starting in '#'."},
        {"karl.description \"#d\", nosuch", "Second parameter in Description must be valid list."},
        {"people.description \"#d\"", "The Description command is only supported by GEDCOM records."},
        {"karl.detach husband", "The Detach command is only supported by family records."},
        {"fam.detach nobody", "The first parameter to Detach command does not provided a valid spouse or child to detach"},
        {"fam.detach per", "The first parameter to Detach command does not provided a valid spouse or child to detach"},
        {"people.dropon karl", "The DropOn command can only drop GEDCOM Records"},
        {"note.dropon nosuch", "The DropOn target in first parameter must be a valid object name"},
        {"note.dropon people", "The DropOn target in first parameter must be a GEDCOM Record object name"},
        {"karl.mergewith nosuch", "The record to be merged is invalid."},
        {"people.mergewith karl", "The MergeWith command can only merge GEDCOM records."},
        {"karl.mergewith fam", "Records can only be merged with other records of the same type."},
        {"karl.mergewith per", "One (or both) of the records is locked"},
        {"karl.sortdata cousins", "SortData command first parameter has an invalid sort option"},
        {"people.sortdata children", "SortData command only allowed for GEDCOM record objects"},
        {"people.showbrowser", "ShowBrowser only allowed for GEDCOMRecord objects"},
        {"fam.listancestors a", "ListAncestors or ListDescendants commands only allowed for individual record objects"},
        {"karl.listancestors \"#a\"", "First parameter in ListAncestors or ListDescendants must be a valid object variable name"},
        {"karl.listdescendants a, -1", "ListAncestors or ListDescendants generations must not be negative"},
        {"fam.showancestors", "ShowAncestors or ShowDescendants commands only allowed for individual record objects"},
        {"karl.showdescendants -1", "ShowAncestors or ShowDescendants generations must not be negative"},
        {"karl.showancestors 2, tree", "ShowAncestors or ShowDescendants style must be 'chart' or 'outline'"},
        {"karl.showancestors 2, Outline", "The record is not in an open document"},
        {"people.findstructures f, NAME", "class ISListType does not support findStructures command"},
        {"karl.findstructures \"#f\", NAME", "First parameter in findStructures command must be a valid object variable name"},
                   });
    // All the scripts above ran on this one store, so a single check at the end covers them
    // together: a refused command must not leave an undo step behind, not even an empty one.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(RecordCommands, DeleteFromAListOfRecordsAlsoDropsItFromTheList) {
    // The list has five people. Once @I4@ at index 3 is deleted, the list closes up, so the count
    // is 4 and the same index now gives @I5@.
    const ScriptOutcome outcome = run("people.3.delete\nwrite @people.count, @people.3.id");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "4,@I5@");
    EXPECT_EQ(record("@I4@"), nullptr);
    // Deleting a person also takes the CHIL link out of the family, or the family would point at a
    // record that is gone.
    EXPECT_EQ(tagsOf("@F1@"), (std::vector<std::string>{"HUSB @I1@", "WIFE @I2@", "CHIL @I3@"}));
    // One undo has to bring back both sides, the record and its link, with the link in its old
    // place after @I3@.
    undo().undo();
    ASSERT_NE(record("@I4@"), nullptr);
    EXPECT_EQ(tagsOf("@F1@"), (std::vector<std::string>{"HUSB @I1@", "WIFE @I2@", "CHIL @I3@", "CHIL @I4@"}));
}

TEST_F(RecordCommands, DeleteAStructure) {
    // Index 1 of Olof is his BIRT structure. The DATE below it goes with it, and the undo puts the
    // birth back between NAME and FAMC.
    const ScriptOutcome outcome = run("olof.structures.1.delete");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(tagsOf("@I3@"), (std::vector<std::string>{"NAME Olof /Berg/", "FAMC @F1@"}));
    undo().undo();
    EXPECT_EQ(tagsOf("@I3@"), (std::vector<std::string>{"NAME Olof /Berg/", "BIRT ", "FAMC @F1@"}));
    // A structure already taken out has no parent any more.
    auto detached = GEDCOMStructure::make(nullptr, 1, "NOTE", "loose");
    // Run through the harness directly, because the script needs the variable loose, which
    // objects() does not supply.
    const ScriptOutcome again = harness.run("loose.delete", {{"loose", Value(detached)}});
    EXPECT_TRUE(again.report.starts_with("The structure could not be deleted")) << again.report;
}

TEST_F(RecordCommands, DetachMembersOfAFamily) {
    // The member to detach can be given as a role, as an object variable or as a quoted record ID,
    // and each form is tried on the same complete family.
    const struct {
        const char* argument;
        std::vector<std::string> left;
    } cases[] = {
        {"both", {"CHIL @I3@", "CHIL @I4@"}},
        {"husband", {"WIFE @I2@", "CHIL @I3@", "CHIL @I4@"}},
        {"olof", {"HUSB @I1@", "WIFE @I2@", "CHIL @I4@"}},
        {"karl", {"WIFE @I2@", "CHIL @I3@", "CHIL @I4@"}},
        {"\"@I4@\"", {"HUSB @I1@", "WIFE @I2@", "CHIL @I3@"}},
    };
    for (const auto& c : cases) {
        const ScriptOutcome outcome = run(std::string("fam.detach ") + c.argument);
        EXPECT_EQ(outcome.report, "") << c.argument;
        EXPECT_EQ(tagsOf("@F1@"), c.left) << c.argument;
        // One undo must restore the family, even for "both", which removes two links. The next
        // case counts on it: it starts from all four links again.
        undo().undo();
        EXPECT_EQ(tagsOf("@F1@").size(), 4u) << c.argument;
    }
    // Detaching works on both sides. Karl loses his FAMS link to this family, while FAMC, his link
    // to his parents' family, stays.
    run("fam.detach both");
    EXPECT_EQ(tagsOf("@I1@"), (std::vector<std::string>{"NAME Karl /Berg/", "FAMC @F2@"}));
}

TEST_F(RecordCommands, SortChildrenInAnyCase) {
    // The capital letter is deliberate, since the option must be found in any case. Only the
    // children change places, Eva of 1860 before Olof of 1862; HUSB and WIFE stay in front.
    const ScriptOutcome outcome = run("fam.sortdata Children");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(tagsOf("@F1@"), (std::vector<std::string>{"HUSB @I1@", "WIFE @I2@", "CHIL @I4@", "CHIL @I3@"}));
}

TEST_F(RecordCommands, QueriesOnTheScriptThread) {
    // Traced for the output below: a family can link to an individual, a note cannot. Karl has one
    // FAMS, and one of the two CHIL links holds @I4@. His descendants are Olof and Eva, without
    // himself. Olof's ancestors are Karl, Anna and Per, so 3, but only the two parents within one
    // generation. Per, a generation further back, is last, at index 2.
    const ScriptOutcome outcome = run(
        "fam.canlink \"#a\", INDI\nnote.canlink \"#b\", INDI\nkarl.findstructures f, FAMS\n"
        "fam.findstructures c, CHIL, \"@I4@\"\nkarl.listdescendants d\nolof.listancestors a\n"
        "olof.listancestors one, 1\nwrite #a, #b, @f.count, @c.count, @d.count, @a.count, @one.count, @a.2.id");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "true,false,1,1,2,3,2,@I5@");
}

TEST_F(RecordCommands, DescriptionAndBrowser) {
    const ScriptOutcome outcome = run("karl.description \"#d\"\nkarl.showbrowser\nolof.showbrowser Events\nwrite #d");
    EXPECT_EQ(outcome.report, "");
    EXPECT_NE(outcome.output, "");
    ASSERT_EQ(host.opened.size(), 2u);
    // Without an argument the host gets the record itself. With one it gets an array whose second
    // item is the argument, here "Events".
    EXPECT_EQ(host.opened[0].objectAs<GEDCOMRecord>(), record("@I1@"));
    ASSERT_TRUE(host.opened[1].array());
    EXPECT_EQ((*host.opened[1].array())[1].toString(), "Events");
}

TEST_F(RecordCommands, DropANoteOnARecord) {
    // Dropping a note leaves the note where it is and adds a link to it at the end of Karl's
    // structures. The other way round, a family dropped on a note, has no meaning and must be
    // refused with both record types named.
    const ScriptOutcome outcome = run("note.dropon karl");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(tagsOf("@I1@").back(), "NOTE @N1@");
    const ScriptOutcome refused = run("fam.dropon note");
    EXPECT_TRUE(refused.report.starts_with("Can't move or copy a FAM record to a NOTE record.")) << refused.report;
}

}  // namespace
}  // namespace kl::test
