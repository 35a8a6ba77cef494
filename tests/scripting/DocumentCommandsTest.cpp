// Object commands for documents and albums: scripts make records and
// albums, fill, empty and combine albums, group their changes into one undo
// step, choose the list the index window shows and read what it lists.
#include "support/ScratchPath.h"
#include "ScriptTestSupport.h"
#include "DocumentScriptSupport.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "document/ExportOptions.h"
#include "document/GEDCOMDocument.h"
#include "foundation/UserDefaults.h"
#include "scripting/DocumentsApplication.h"

#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "index/DocumentScripting.h"
#include "index/IndexTestSupport.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

// Three people in a document whose index window shows the individuals;
// scripts get the document as "doc".
struct DocumentScript {
    // Declared first and so destroyed last: the harness and the serving UI end while the document
    // still exists.
    IndexFixture window;
    ScriptHarness harness;  // its queue stands in for the main thread from here on
    // Built from the harness's dispatcher, so it must come after the harness. Requests a document
    // makes of its UI are then served through that queue.
    QueueServingUI serving{harness.dispatcher};
    explicit DocumentScript(std::vector<std::string> names = {"Ann /Apple/", "Bea /Birch/", "Cid /Cedar/"}) {
        window.open(people(names));
        // The selection decides what doc.listedRecords returns. With INDI chosen, the rows are the
        // three people.
        window.index->selectRecordType("INDI");
        window.doc.setUI(&serving);
    }
    // The members are destroyed after this body, with serving going before the window. Without
    // this call the document would keep a pointer to a UI that has ended.
    ~DocumentScript() { window.doc.setUI(nullptr); }
    ScriptOutcome run(const std::string& script) { return harness.run(script, documentObjects(*window.index)); }
    std::vector<std::string> idsOf(const std::string& albumName) { return albumRecordIDs(window.lists(), albumName); }
};

class DocumentCommands : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DocumentCommands, AnswerAsTheirTargetsAllow) {
    // A new document for each case, so ids start afresh. That is why two separate cases can both
    // expect @N1@ for their first note.
    DocumentScript f;
    expectOutcome(f.run(GetParam().script), GetParam());
}

// A case holds its name, the script, the expected output and the start of the expected report,
// nullptr if there is none. Write puts commas between its values and names have commas of their
// own, so "3,0,Birch, Bea" is three values. Separate writes are joined directly: "10" in
// DeleteAnAlbum is a count of 1 before deleting and 0 after, read from a list fetched again.
// Positions count from 0, so p.1 is the second person.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentCommands,
    ::testing::Values(
        ScriptCase{"Attributes", "write @doc.class, @doc.name, @doc.modified", "document,Untitled,false", nullptr},
        ScriptCase{"AnIndividualIsFemaleUnlessMale",
                   "doc.addrecord her, INDI\ndoc.addrecord him, INDI, MALE\nwrite @her.name, \"/\", @him.name",
                   "New, Female,/,New, Male", nullptr},
        ScriptCase{"NewRecordsGetFreshIDs", "doc.addrecord n, NOTE\nwrite @n.id", "@N1@", nullptr},
        ScriptCase{"RecordListsAndLookups",
                   "getobject p doc.individuals\ngetobject f doc.families\nwrite @p.count, @f.count, @p.1.name",
                   "3,0,Birch, Bea", nullptr},
        ScriptCase{"TheIndexWindowsListedRecords",
                   "getobject rows doc.listedRecords\nwrite @rows.count, @rows.0.name", "3,Apple, Ann", nullptr},
        ScriptCase{"DisplayAnAlbumByName",
                   "doc.addalbum a, Friends\ngetobject p doc.individuals\na.addrecord p.2\ndoc.display Friends\n"
                   "getobject rows doc.listedRecords\nwrite @rows.count, @rows.0.name",
                   "1,Cedar, Cid", nullptr},
        ScriptCase{"DisplayNothingKnown", "doc.display Nowhere", "",
                   "The record type or album name could not be found"},
        ScriptCase{"AddAlbumNeedsAnObjectName", "doc.addalbum 1a", "",
                   "First parameter in CreateAlbum command must be a valid object variable name"},
        ScriptCase{"AddAlbumOnlyOnDocuments", "createlist l\nl.addalbum a", "",
                   "The target object for CreateAlbum command must be a document"},
        ScriptCase{"AddRecordNeedsAnObjectName", "doc.addrecord \"\", INDI", "",
                   "First parameter in AddRecord command must be a valid object variable name"},
        ScriptCase{"AddRecordOnAPlainList", "createlist l\nl.addrecord r, INDI", "",
                   "The target object for AddRecord command is not valid"},
        ScriptCase{"AStandardTypeInAnyCase", "doc.addrecord n, note\nwrite @n.id", "@N1@", nullptr},
        // A file has one header, at its start, and one trailer, at its end.
        ScriptCase{"NoSecondHeader", "doc.addrecord h, HEAD\nwrite \"after\"", "",
                   "'HEAD' is not a record type a script can add"},
        ScriptCase{"NoTrailerInTheMiddle", "doc.addrecord t, TRLR", "", "'TRLR' is not a record type a script can add"},
        ScriptCase{"UnknownTypeWithoutUnderscore", "doc.addrecord t, PERSON", "",
                   "'PERSON' is not a record type a script can add"},
        ScriptCase{"UnionOnAList", "createlist l\nl.union l", "", "Union command only allowed for albums."},
        ScriptCase{"IntersectionWithNothing", "doc.addalbum a\na.intersection nosuch", "",
                   "First parameter to Intersection command must be valid object."},
        ScriptCase{"DifferenceWithAList", "doc.addalbum a\ncreatelist l\na.difference l", "",
                   "First parameter to Difference command must be an album."},
        ScriptCase{"RemoveSomethingElse", "doc.addalbum a\na.remove 0", "", "Invalid object variable"},
        ScriptCase{"BeginUndoOnAList", "createlist l\nl.beginundo", "",
                   "BeginUndo command only allowed for document objects"},
        ScriptCase{"EndUndoWithoutAGroupGoesOn", "doc.endundo\nwrite \"after\"", "after", nullptr},
        ScriptCase{"RemovingFromAListStillWorks", "createlist l a b\nl.remove 0\nwrite @l.0", "b", nullptr},
        ScriptCase{"SaveOnlyToAPackage", "doc.save \"/tmp/x.ged\"", "", "save must be to file with extension 'gedpkg'"},
        ScriptCase{"SaveIntoAMissingFolder", "doc.save \"/no-such-folder-kl/x.gedpkg\"", "",
                   "save has folder that does not exist or is inaccessible"},
        ScriptCase{"SaveAnUntitledDocumentNeedsAPath", "doc.save", "",
                   "save needs a path for a document that was never saved"},
        ScriptCase{"SaveOnAList", "createlist l\nl.save", "", "save command only allowed for documents"},
        ScriptCase{"CloseWithSaveOnlyToAPackage", "doc.close \"/tmp/x.txt\"", "",
                   "close with save must be to file with extension 'gedpkg'"},
        ScriptCase{"CloseOnAList", "createlist l\nl.close", "", "close command only allowed for documents or windows"},
        ScriptCase{"ClearContextInfoOfAnUnknownType", "doc.clearcontextinfo _XYZ", "",
                   "class DocumentScripting does not respond to clearContextInfo"},
        ScriptCase{"ExportOnAList", "createlist l\nl.exportgedcom \"/tmp/x.ged\", l", "",
                   "The target object for ExportGEDCOM command must be a document"},
        ScriptCase{"DeleteAnAlbum",
                   "doc.addalbum a, Gone\ngetobject all doc.albums\nwrite @all.count\na.delete\n"
                   "getobject all doc.albums\nwrite @all.count",
                   "10", nullptr},
        ScriptCase{"SetTheHomeRecord", "doc.set homeRecord \"@I2@\"\nwrite @doc.homeRecord", "@I2@", nullptr}),
    caseName);

TEST(AlbumCommands, AnAlbumAnswersItsAttributesAndTakesANewName) {
    DocumentScript f;
    // The records go in as p.2 and then p.0, which makes r.1 Ann although she is first in the
    // document. The album is renamed through the object a while all.0 names the same album through
    // the document's list.
    const ScriptOutcome outcome = f.run(
        "doc.addalbum a, Friends\ngetobject p doc.individuals\na.addrecord p.2\na.addrecord p.0\n"
        "getobject all doc.albums\ngetobject r all.0.records\n"
        "write @all.0.class, @all.0.name, @all.0.count, @r.1.name, @all.0.id\n"
        "@a.name = \"Pals\"\nwrite \"/\", @a.name");
    // Looking the album up by its new name shows that the change reached the document. The
    // assertion guards the use of its id below.
    auto album = f.window.lists().userAlbumNamed("Pals");
    ASSERT_TRUE(album);
    EXPECT_EQ(outcome.report, "");
    // The album's sort (by record type) holds the two equal: they stand in
    // the order added.
    EXPECT_EQ(outcome.output, "album,Friends,2,Apple, Ann," + album->grecordID() + "/,Pals");
}

TEST(AlbumCommands, UnionAddsOnceDifferenceAndIntersectionTakeAway) {
    DocumentScript f;
    // Union starts with I1, gains I2 from a and I3 from b, and loses I3 again through remove. Both
    // keeps what {I1, I2} shares with {I2, I3}, which is I2, and Only keeps what b lacks, which is
    // I1. The last album is taken from itself, the case where the list being read is also the one
    // being emptied.
    const ScriptOutcome outcome = f.run(
        "getobject p doc.individuals\n"
        "doc.addalbum a, First\na.addrecord p.0, p.1\n"
        "doc.addalbum b, Second\nb.addrecord p.1, p.2\n"
        "doc.addalbum u, Union\nu.addrecord p.0\nu.union a\nu.union b\n"
        "doc.addalbum i, Both\ni.addrecord p.0, p.1\ni.intersection b\n"
        "doc.addalbum d, Only\nd.addrecord p.0, p.1\nd.difference b\n"
        "doc.addalbum e, Empty\ne.addrecord p\ne.difference e\n"
        "u.remove p.2\n");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(f.idsOf("First"), (std::vector<std::string>{"@I1@", "@I2@"}));
    EXPECT_EQ(f.idsOf("Union"), (std::vector<std::string>{"@I1@", "@I2@"})) << "each once, the removed one gone";
    EXPECT_EQ(f.idsOf("Both"), (std::vector<std::string>{"@I2@"}));
    EXPECT_EQ(f.idsOf("Only"), (std::vector<std::string>{"@I1@"}));
    EXPECT_TRUE(f.idsOf("Empty").empty()) << "an album minus itself";
}

// A record added outside an undo group is a step of its own, named as the
// New menu's; an individual is a woman unless the script says "male".
TEST(DocumentObject, AnAddedRecordIsOneNewRecordStep) {
    DocumentScript f;
    GEDCOMModel& model = f.window.doc.gedcomModel();
    const ScriptOutcome outcome =
        f.run("doc.addrecord w, INDI\ndoc.addrecord m, INDI, MALE\nwrite @w.id, @m.id");
    EXPECT_EQ(outcome.report, "");
    // One write gives both ids with a comma between them, and an id holds no comma, so the first
    // one splits the text.
    const auto bar = outcome.output.find(',');
    ASSERT_NE(bar, std::string::npos) << outcome.output;
    auto woman = model.recordWithID(outcome.output.substr(0, bar));
    auto man = model.recordWithID(outcome.output.substr(bar + 1));
    ASSERT_TRUE(woman && man) << outcome.output;
    // Both SEX lines must exist before their contents are read. The script gave a sex for the man
    // only, and the woman's F comes from the command.
    ASSERT_TRUE(woman->firstChildWithTag("SEX") && man->firstChildWithTag("SEX"));
    EXPECT_EQ(woman->firstChildWithTag("SEX")->contents(), "F");
    EXPECT_EQ(man->firstChildWithTag("SEX")->contents(), "M");
    UndoManager& undo = f.window.doc.undo();
    EXPECT_EQ(undo.undoActionName(), "New Record");
    undo.undo();
    // The latest step is the second addrecord, so one undo removes the man and leaves the woman.
    EXPECT_EQ(model.recordWithID(man->grecordID()), nullptr);
    EXPECT_NE(model.recordWithID(woman->grecordID()), nullptr) << "each record its own step";
}

TEST(AlbumCommands, ChangesBetweenBeginAndEndUndoAreOneNamedStep) {
    DocumentScript f;
    // Counted beforehand so that the test compares differences and does not depend on the notes a
    // new document starts with.
    const std::size_t before = f.window.doc.gedcomModel().recordsOfType("NOTE").size();
    const ScriptOutcome outcome =
        f.run("doc.beginundo\ndoc.addrecord n, NOTE\ndoc.addrecord m, NOTE\ndoc.endundo \"Script Notes\"");
    EXPECT_EQ(outcome.report, "");
    UndoManager& undo = f.window.doc.undo();
    // Level 0 means that endundo closed the group beginundo had opened. A group left open would
    // take in later changes as well.
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(f.window.doc.gedcomModel().recordsOfType("NOTE").size(), before + 2);
    // The name comes from the argument of endundo and replaces the "New Record" that a lone
    // addrecord would show.
    EXPECT_EQ(undo.undoActionName(), "Script Notes");
    undo.undo();
    EXPECT_EQ(f.window.doc.gedcomModel().recordsOfType("NOTE").size(), before) << "both notes in one step";
}

// A new record's text is built from the script's words: a place's name
// with a line break is refused as the name field refuses it, and a record
// type that would break its line makes no record.
TEST(DocumentObject, ANewPlacesNameAndARecordTypeAddNoLinesOfTheirOwn) {
    DocumentScript f;
    GEDCOMModel& model = f.window.doc.gedcomModel();
    const std::size_t notes = model.recordsOfType("NOTE").size();
    // The constant return puts real line breaks into the name. Pasted into the record's text as it
    // is, it would add a NOTE line to the place and a separate record @N9@, so both are looked for
    // below.
    ScriptOutcome outcome = f.run(
        "doc.addrecord p, _PLC, \"Kyiv\"&return&\"1 NOTE injected\"&return&\"0 @N9@ NOTE\"\nwrite @p.id");
    EXPECT_EQ(outcome.output, "");
    EXPECT_TRUE(outcome.report.starts_with("The value must be a single line of text.")) << outcome.report;
    EXPECT_TRUE(model.recordsOfType("_PLC").empty());
    EXPECT_EQ(model.recordWithID("@N9@"), nullptr);

    // A type that starts with an underscore may be a custom one, so the underscore alone is not
    // enough to accept it. The break after _CUSTOM would end the record's first line early, and
    // the whole text is quoted in the refusal.
    outcome = f.run("doc.addrecord r, \"_CUSTOM\"&return&\"1 NOTE injected\"\nwrite \"after\"");
    EXPECT_TRUE(outcome.report.starts_with("'_CUSTOM\n1 NOTE injected' is not a record type a script can add"))
        << outcome.report;
    // A space inside the type is refused as well, since a GEDCOM line uses it to separate its
    // parts.
    outcome = f.run("doc.addrecord r, \"_ODD TYPE\"");
    EXPECT_TRUE(outcome.report.starts_with("'_ODD TYPE' is not a record type a script can add")) << outcome.report;
    EXPECT_EQ(model.recordsOfType("NOTE").size(), notes);
    EXPECT_TRUE(model.recordsOfType("_CUSTOM").empty());
    // The refused commands leave the document unmarked, so closing it would not ask about changes
    // the user never got.
    EXPECT_FALSE(f.window.doc.isDocumentEdited());
}

// A script that outlives the document's window finds a closed document:
// no answers and no changes, never freed memory.
TEST(DocumentObject, ClearContextInfoForgetsItForEveryRecordOfTheType) {
    DocumentScript f;
    // The first and the third record carry the info, so clearing just the first one found would
    // fail the test.
    for (const char* id : {"@I1@", "@I3@"}) f.window.record(id)->setContextInfo(Value(7));
    const ScriptOutcome outcome = f.run("doc.clearcontextinfo INDI");
    EXPECT_EQ(outcome.report, "");
    for (const char* id : {"@I1@", "@I3@"}) EXPECT_TRUE(f.window.record(id)->contextInfo().isNull()) << id;
}

// A script closes the document it holds through the application.
TEST(DocumentObject, CloseDropsUnsavedChangesWithoutAsking) {
    IndexFixture window;
    window.open(people({"Ann /Apple/"}));
    // The application asks this function for its open documents, so the list is made when needed.
    // The document stays owned by the window fixture.
    auto application = std::make_shared<DocumentsApplication>([&] { return std::vector<GEDCOMDocument*>{&window.doc}; });
    std::vector<GEDCOMDocument*> closed;
    // The closer just notes the document and leaves it alive, which lets the last check still read
    // it.
    application->setCloser([&](GEDCOMDocument& doc) { closed.push_back(&doc); });
    ScriptHarness harness(nullptr, application);
    // Marks the document as changed, the state in which closing could lead to a question.
    window.doc.updateChangeCount(GEDCOMDocument::Change::Done);
    const ScriptOutcome outcome =
        harness.run("doc.close", {{"doc", Value(std::static_pointer_cast<Object>(window.index->scriptDocument()))}});
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(closed, std::vector<GEDCOMDocument*>{&window.doc});
    // The closer does not touch the change mark, so it was the close command that cleared it.
    EXPECT_FALSE(window.doc.isDocumentEdited());
}

// A folder of its own for what a test writes, and user defaults kept there.
struct ScratchFolder {
    fs::path path = test::scratchPath("kl-script-files");
    ScratchFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
        // Moves the standard user defaults into the scratch folder, so options a test sets or a
        // command stores stay out of the user's own settings.
        UserDefaults::configureStandard(UserDefaults::defaultDomain, path / "defaults");
    }
    ~ScratchFolder() {
        // Changes still pending would be written later and make the folder again.
        UserDefaults::configureStandard(UserDefaults::defaultDomain, path / "defaults");
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string read(const fs::path& file) const {
        // Binary mode keeps line ends as they were written, which the export test needs to tell CR
        // from LF.
        std::ifstream in(path / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(DocumentFiles, SaveToANewPathMakesTheDocumentThatPackage) {
    // Declared before the document so that it is destroyed after it. The folder and the defaults
    // in it then last as long as the document that may use them.
    ScratchFolder scratch;
    DocumentScript f;
    const std::string copy = (scratch.path / "copy.gedpkg").string();
    const ScriptOutcome outcome = f.run("doc.save \"" + copy + "\"\nwrite @doc.name, @doc.modified");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "copy.gedpkg,false") << "the document is the package it was saved to";
    // The package is a folder, and the text inside takes the package's name: copy.gedpkg holds
    // copy.ged.
    const std::string gedcom = scratch.read("copy.gedpkg/copy.ged");
    for (const char* name : {"Ann /Apple/", "Bea /Birch/", "Cid /Cedar/"})
        EXPECT_NE(gedcom.find(name), std::string::npos) << name;
    // The path is refused even though it is now the document's own package. A path given to save
    // must be new.
    EXPECT_TRUE(f.run("doc.save \"" + copy + "\"").report.starts_with("save cannot overwrite an existing file"));
}

// The lines of one record of a GEDCOM text, from its first line to the next
// record's.
std::string recordText(const std::string& gedcom, const std::string& firstLine) {
    // The line break is part of the search, so a first line is matched to its end and not as the
    // beginning of a longer one.
    const auto start = gedcom.find(firstLine + "\n");
    if (start == std::string::npos) return {};
    const auto end = gedcom.find("\n0 ", start);
    // The search finds the break before the next level 0 line, and the added 1 keeps that break in
    // the result. For "0 @F1@ FAM\n1 CHIL @I3@\n0 TRLR\n" the break is at 22 and 23 characters are
    // returned, so the last line can still be found with its line end. Without a following record
    // the rest of the text is returned.
    return gedcom.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// A script makes a couple and a child with the link tags: each link is
// attached on both sides as the Attach commands do, one undo step each, and
// the saved file holds both sides.
TEST(DocumentFiles, LinksAScriptAddsReachBothSidesOfTheFamily) {
    ScratchFolder scratch;
    DocumentScript f;
    const std::string saved = (scratch.path / "family.gedpkg").string();
    // The new people become I4 and I5 after the three already there. The links are made from both
    // directions: HUSB and CHIL on the family, FAMS on the mother, whose link must appear as WIFE
    // in the family. The child is given as I3 and stored as @I3@.
    const ScriptOutcome outcome = f.run(
        "doc.addrecord dad, INDI, male\n@dad.name = \"Karl /Berg/\"\n"
        "doc.addrecord mum, INDI\n@mum.name = \"Anna /Vik/\"\n"
        "doc.addrecord fam, FAM\n"
        "fam.addstructure h, HUSB, @dad.id\n"
        "mum.addstructure w, FAMS, @fam.id\n"
        "fam.addstructure c, CHIL, I3\n"
        "write @h.contents, @w.contents, @c.contents");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "@I4@,@F1@,@I3@");

    // Undoing the child's link takes it from both records.
    UndoManager& undo = f.window.doc.undo();
    EXPECT_EQ(undo.undoActionName(), "Add Structure");
    // Only the latest link is undone, and on both records at once. The mother's link, made one
    // step earlier, has to remain.
    undo.undo();
    EXPECT_EQ(f.window.record("@I3@")->firstChildWithTag("FAMC"), nullptr);
    EXPECT_EQ(f.window.record("@F1@")->firstChildWithTag("CHIL"), nullptr);
    EXPECT_NE(f.window.record("@F1@")->firstChildWithTag("WIFE"), nullptr);
    // Puts the child's link back, because the saved text is checked for CHIL and FAMC below.
    undo.redo();

    EXPECT_EQ(f.run("doc.save \"" + saved + "\"").report, "");
    const std::string gedcom = scratch.read("family.gedpkg/family.ged");
    const std::string family = recordText(gedcom, "0 @F1@ FAM");
    for (const char* line : {"1 HUSB @I4@\n", "1 WIFE @I5@\n", "1 CHIL @I3@\n"})
        EXPECT_NE(family.find(line), std::string::npos) << line << family;
    EXPECT_NE(recordText(gedcom, "0 @I4@ INDI").find("1 FAMS @F1@\n"), std::string::npos) << gedcom;
    EXPECT_NE(recordText(gedcom, "0 @I5@ INDI").find("1 FAMS @F1@\n"), std::string::npos) << gedcom;
    EXPECT_NE(recordText(gedcom, "0 @I3@ INDI").find("1 FAMC @F1@\n"), std::string::npos) << gedcom;
}

TEST(DocumentFiles, ExportUsesTheScriptsOptionsAndLeavesTheUsersAsTheyWere) {
    ScratchFolder scratch;
    UserDefaults& defaults = UserDefaults::standard();
    // The user's choices are set to values other than the first ones, so that an export that
    // changed them, or put defaults in their place, would be noticed at the end.
    ExportOptions::setCurrentEncodingByIndex(2, defaults);
    ExportOptions::setCurrentLineEndingByIndex(2, defaults);
    ExportOptions::setExportStyle(3, defaults);
    DocumentScript f;
    const std::string file = (scratch.path / "out.ged").string();
    const ScriptOutcome outcome =
        f.run("createlist opts CHAR_ANSEL lines_cr other\ndoc.exportgedcom \"" + file + "\", opts");
    EXPECT_EQ(outcome.report, "");
    const std::string text = scratch.read("out.ged");
    EXPECT_NE(text.find("1 CHAR ANSEL\r"), std::string::npos) << text.substr(0, 200);
    // With CR as the line end, a single LF in the file would mean that some part was written with
    // another setting.
    EXPECT_EQ(text.find('\n'), std::string::npos) << "CR line ends only";
    EXPECT_NE(text.find("Ann /Apple/"), std::string::npos);
    EXPECT_EQ(ExportOptions::exportEncodingIndex(), 2);
    EXPECT_EQ(ExportOptions::lineEndingIndex(), 2);
    EXPECT_EQ(ExportOptions::exportStyle(), 3);
}

// A script is not asked about characters its set cannot hold: they are
// replaced, and the command's result says how many and where.
TEST(DocumentFiles, ExportTellsTheScriptWhatItsSetCouldNotHold) {
    ScratchFolder scratch;
    // The second name has 3 and 6 Greek letters, which ANSEL has no codes for. Together they make
    // the 9 in the command's result, and the record is I2.
    DocumentScript f({"Ann /Apple/", "Ζωή /Ελλάδα/"});
    const std::string file = (scratch.path / "out.ged").string();
    // The result is read from #returnValue$ because the export itself succeeds: replaced
    // characters are no error, and the report stays empty.
    ScriptOutcome outcome =
        f.run("createlist opts CHAR_ANSEL\ndoc.exportgedcom \"" + file + "\", opts\nwrite #returnValue$");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output,
              "9 characters could not be written in the ANSEL character set and were replaced. They are in @I2@ INDI.")
        << outcome.output;
    // One question mark takes the place of one letter, so the name keeps its length and the
    // slashes around the surname survive.
    EXPECT_NE(scratch.read("out.ged").find("1 NAME " + std::string(3, '?') + " /" + std::string(6, '?') + "/"), std::string::npos);
    // The same file is written again without complaint, where doc.save refuses an existing path.
    // UTF-8 can hold the name, so the result is empty.
    outcome = f.run("createlist opts CHAR_UTF8\ndoc.exportgedcom \"" + file + "\", opts\nwrite #returnValue$");
    EXPECT_EQ(outcome.output, "");
    EXPECT_NE(scratch.read("out.ged").find("1 NAME Ζωή /Ελλάδα/"), std::string::npos);
}

TEST(DocumentObject, AnswersNothingOnceItsWindowHasGone) {
    DocumentScript f;
    // This pointer keeps the script's document object alive after the index that gave it has gone,
    // as a running script would.
    auto doc = f.window.index->scriptDocument();
    f.window.index.reset();
    // Uses the harness directly because run() would reach through window.index, which has just
    // been reset.
    const ScriptOutcome outcome = f.harness.run("write @doc.class\ndoc.addrecord r, INDI",
                                                {{"doc", Value(std::static_pointer_cast<Object>(doc))}});
    // The class name can be told without the window, so that line still answers. Adding a record
    // needs the document behind it and is refused in the report.
    EXPECT_EQ(outcome.output, "document");
    EXPECT_TRUE(outcome.report.starts_with("The target object for AddRecord command is not valid")) << outcome.report;
}

}  // namespace
}  // namespace kl::test

