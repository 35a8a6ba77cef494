// What an import keeps: bare event and flag lines, the text of level-0
// lines, records of a custom tag without an ID, lines hanging below folded
// continuation lines, a note that starts with a break, and tabs in values.
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "document/RecordsList.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "support/Corpus.h"

#include <cctype>
#include <set>

namespace kl {
namespace {

using test::DocumentFixture;
using test::ScratchFolder;

// Imports `records` between a header and a trailer; the fixture holds the
// opened document.
void importRecords(DocumentFixture& f, const std::string& records) {
    ScratchFolder scratch;
    // The submitter @U1@ comes along with every call, so the document holds one record more than
    // the caller passed; the identifier test below counts on it. The text in `records` has to end
    // with a line break, or the trailer would be glued to its last line and stop being a line of
    // its own.
    test::writeFile(scratch / "in.ged", "0 HEAD\n1 CHAR UTF-8\n0 @U1@ SUBM\n1 NAME Nobody\n" + records + "0 TRLR\n");
    std::string error;
    // A fatal assertion needs a void function and leaves only this helper: the failure is
    // recorded, but the calling test goes on with its next line.
    ASSERT_TRUE(f.import(scratch / "in.ged", &error)) << error;
}

// One import and the piece of saved text that shows what was kept. `name` becomes the suffix of
// the test's name, so it has to be unique in the suite and a valid part of an identifier.
// `written` may be just an extract of the record.
struct KeptCase {
    const char* name;
    const char* records;
    const char* written;  // must appear in the saved text as it stands
};

class KeptOnImport : public testing::TestWithParam<KeptCase> {};

// Looks for `written` as one unbroken run of text, so the order of the lines counts as much as
// their content. In BareMarriageBetweenChildren a MARR moved behind the second CHIL fails the test
// although no line is gone.
TEST_P(KeptOnImport, IsWrittenBackAsRead) {
    DocumentFixture f;
    importRecords(f, GetParam().records);
    const std::string saved = test::recordsText(*f.document);
    EXPECT_NE(saved.find(GetParam().written), std::string::npos) << saved;
    // The text search alone would still pass if the import had also filed something under the
    // corrupted type. The index is expected to have no such list, which shows as null and not as
    // an empty list.
    EXPECT_EQ(f.document->gedcomModel().recordsIndex().listForType(RecordsIndices::kCorrupted), nullptr);
}

// Where `written` differs from `records`, it shows the form a save gives the lines. The text of a
// note record moves from its level-0 line to a CONC line, folded pieces are joined (a and b give
// ab), and a tab or several blanks between level, tag and value become one blank, while a tab
// inside the value stays. A citation below a folded line rises to the line that was folded: 2 SOUR
// becomes 1 SOUR. Below an embedded note, 3 SOUR also ends at level 1, because the note becomes a
// record of its own.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeptOnImport,
    testing::Values(
        KeptCase{"BareMarriageBetweenChildren",
                 "0 @I1@ INDI\n1 FAMC @F1@\n0 @I2@ INDI\n1 FAMC @F1@\n"
                 "0 @F1@ FAM\n1 CHIL @I1@\n1 MARR\n1 CHIL @I2@\n",
                 "0 @F1@ FAM\n1 CHIL @I1@\n1 MARR\n1 CHIL @I2@\n"},
        KeptCase{"BareBirthDeathAndFlag", "0 @I1@ INDI\n1 BIRT\n1 DEAT\n1 _PRIVATE\n",
                 "0 @I1@ INDI\n1 BIRT\n1 DEAT\n1 _PRIVATE\n"},
        KeptCase{"TextAfterACustomType", "0 @T1@ _TEXT A B C\n1 _X y\n", "0 @T1@ _TEXT A B C\n1 _X y\n"},
        KeptCase{"TextAfterAnIDlessCustomTag", "0 _MYOWNTAG This is a non-standard tag\n",
                 "0 _MYOWNTAG This is a non-standard tag\n"},
        KeptCase{"IDlessCustomTagAfterTwoBlanks", "0  _PLAC_DEFN\n1 PLAC Somewhere\n",
                 "0 _PLAC_DEFN\n1 PLAC Somewhere\n"},
        KeptCase{"TabInsideAValue", "0 @I1@ INDI\n1 TITL a\tb\n1\tOCCU\tweaver\n",
                 "1 TITL a\tb\n1 OCCU weaver\n"},
        KeptCase{"CitationUnderAFoldedNoteLine", "0 @S6@ SOUR\n0 @N1@ NOTE first\n1 CONC  second\n1 CONC \n2 SOUR @S6@\n",
                 "0 @N1@ NOTE\n1 CONC first second\n1 SOUR @S6@\n"},
        KeptCase{"CitationUnderAFoldedStructureLine", "0 @S6@ SOUR\n0 @I1@ INDI\n1 NOTE a\n2 CONC b\n3 SOUR @S6@\n",
                 "1 SOUR @S6@\n"},
        KeptCase{"ContinuationUnderAFoldedLine", "0 @N1@ NOTE a\n1 CONC b\n2 CONT c\n1 CONT d\n",
                 "0 @N1@ NOTE\n1 CONC ab\n1 CONT c\n1 CONT d\n"},
        KeptCase{"NoteStartingWithABreak", "0 @N1@ NOTE\n1 CONT first\n1 CONT second\n",
                 "0 @N1@ NOTE\n1 CONC\n1 CONT first\n1 CONT second\n"},
        KeptCase{"WindowsPathFoundNowhere", "0 @O1@ OBJE\n1 FILE C:\\Pictures\\Ann\\portrait.jpg\n",
                 "1 FILE C:\\Pictures\\Ann\\portrait.jpg\n"},
        KeptCase{"WindowsFolderPath", "0 @O1@ OBJE\n1 FILE C:\\Pictures\\\n", "1 FILE C:\\Pictures\\\n"},
        KeptCase{"ColonPathFoundNowhere", "0 @O1@ OBJE\n1 FILE Disk:Pictures:a.jpg\n",
                 "1 FILE Disk:Pictures:a.jpg\n"},
        KeptCase{"SecondTitleOfAnEmbeddedFile",
                 "0 @I1@ INDI\n1 OBJE\n2 FILE a.jpg\n3 TITL First\n0 @I2@ INDI\n1 OBJE\n2 FILE a.jpg\n3 TITL Second\n",
                 "1 FILE a.jpg\n2 TITL First\n2 TITL Second\n"},
        KeptCase{"SecondTitleOfAnEmbeddedFileOfGEDCOM55",
                 "0 @I1@ INDI\n1 OBJE\n2 FILE a.jpg\n2 TITL First\n0 @I2@ INDI\n1 OBJE\n2 FILE a.jpg\n2 TITL Second\n",
                 "2 TITL Second\n"},
        KeptCase{"LinesBesideTheCitationOfAnEmbeddedNote",
                 "0 @S1@ SOUR\n0 @I1@ INDI\n1 NOTE Met in town\n2 SOUR @S1@\n2 DATE 1900\n2 PLAC Boston\n",
                 "1 SOUR @S1@\n1 DATE 1900\n1 PLAC Boston\n"}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// With no ID, these records share all but their text and their place in the file. The list under
// their tag must therefore hold three entries, not one that replaced the others, and keep them in
// file order.
TEST(ImportKeeps, IDlessCustomRecordsAreListedUnderTheirTagInFileOrder) {
    DocumentFixture f;
    importRecords(f, "0 _EVENT_DEFN Census record\n1 _X 1\n0 _EVENT_DEFN Probate\n0 _EVENT_DEFN Will\n");
    const auto& index = f.document->gedcomModel().recordsIndex();
    auto list = index.listForType("_EVENT_DEFN");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3u);
    std::vector<std::string> texts;
    // The record's text is what follows the tag on the level-0 line, so the first entry is "Census
    // record" without the tag.
    for (const auto& record : list->order()) texts.push_back(std::string(record->recordText()));
    EXPECT_EQ(texts, (std::vector<std::string>{"Census record", "Probate", "Will"}));
    EXPECT_EQ(index.listForType(RecordsIndices::kCorrupted), nullptr);
    EXPECT_NE(test::recordsText(*f.document).find(
                  "0 _EVENT_DEFN Census record\n1 _X 1\n0 _EVENT_DEFN Probate\n0 _EVENT_DEFN Will\n"),
              std::string::npos);
}

// Identifiers added by a read: one random one per record, last, in the
// upper-case 8-4-4-4-12 form, nothing to undo, and the read says so.
TEST(ImportKeeps, EveryRecordGetsItsOwnIdentifier) {
    // The switch is static and outlives this test, so its old value is put back right after the
    // import. A failed import leaves only the helper, so the line that restores it is still
    // reached.
    const bool before = GEDCOMRecord::insertingUUIDs();
    GEDCOMRecord::setInsertingUUIDs(true);
    DocumentFixture f;
    importRecords(f, "0 @I1@ INDI\n1 NAME A\n0 @I2@ INDI\n0 @F1@ FAM\n1 CHIL @I1@\n");
    GEDCOMRecord::setInsertingUUIDs(before);
    std::set<std::string> seen;
    // @U1@ is not in the records passed above; importRecords adds it.
    for (const char* id : {"@I1@", "@I2@", "@F1@", "@U1@"}) {
        auto record = f.document->gedcomModel().recordWithID(id);
        ASSERT_TRUE(record) << id;
        // Calling back() on an empty container is undefined. @I2@ has no lines below it in the
        // input, so without an added identifier this is where the test would stop.
        ASSERT_FALSE(record->structures().empty());
        const auto& last = record->structures().back();
        EXPECT_EQ(last->gtag(), "_KLID") << id;
        EXPECT_EQ(last->glevel(), 1);
        const std::string uuid(last->contents());
        ASSERT_EQ(uuid.size(), 36u) << uuid;
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23, which makes 32
        // digits and 4 dashes, the 36 characters asserted above.
        for (size_t i = 0; i < uuid.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            // islower runs only after isxdigit has accepted the character, so it is never given a
            // negative char.
            EXPECT_TRUE(dash ? uuid[i] == '-' : std::isxdigit(static_cast<unsigned char>(uuid[i])) && !std::islower(uuid[i]))
                << uuid;
        }
        // Index 14 is the first digit of the third group, where a UUID carries its version; 4
        // marks the random kind.
        EXPECT_EQ(uuid[14], '4') << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so four entries mean that no two records share an identifier.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    EXPECT_NE(f.document->readWriteMessage().value_or("").find("inserted UUIDs as needed"), std::string::npos);
}

// Two files from the corpus repeat what made-up cases above check: a citation that must end up
// directly below its note, at level 1, and a note text that begins with a line break.
TEST(ImportKeeps, TheFilesOfOtherProgramsKeepTheirCitationAndLeadingBreak) {
    KL_SKIP_WITHOUT_CORPUS();
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(test::corpusFolder() / "gedcom-parse" / "compat-easytree-2.ged", &error)) << error;
    auto note = f.document->gedcomModel().recordWithID("@N42@");
    ASSERT_TRUE(note);
    auto citation = note->firstChildWithTag("SOUR");
    ASSERT_TRUE(citation);
    EXPECT_EQ(citation->contents(), "@S6@");
    EXPECT_EQ(citation->glevel(), 1);

    // The second import goes through the same fixture, so the document is asked for again and not
    // kept from the first import.
    ASSERT_TRUE(f.import(test::corpusFolder() / "gedcom-parse" / "compat-ftree.ged", &error)) << error;
    auto ftree = std::dynamic_pointer_cast<NOTERecord>(f.document->gedcomModel().recordWithID("@N0001@"));
    ASSERT_TRUE(ftree);
    // The leading break belongs to the text as an empty first line; the saved form of such a note
    // is checked in NoteStartingWithABreak.
    EXPECT_EQ(ftree->notesText(), "\nTook surname Mountbatten in March 1947\nKnown as \"Phil the Greek\"");
}

}  // namespace
}  // namespace kl
