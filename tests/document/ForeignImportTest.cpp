// Files of other programs after reading: embedded notes, sources and
// objects become linked records that know their citers, event places become
// place records with their coordinates, FONE/ROMN name variants become TRAN,
// and multimedia records take the one shape this program keeps.
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "StoreTestSupport.h"
#include "document/GEDCOMEncodeDecode.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/OBJERecord.h"
#include "model/PlaceRecord.h"

namespace kl {
namespace {

using RecordPtr = std::shared_ptr<GEDCOMRecord>;

// A document that keeps the thumbnails a read hands it.
class ThumbnailDocument : public test::FakeDocument {
public:
    // Stored under the id of the multimedia record; a second thumbnail for the same id replaces
    // the first. Tests read the map after the import.
    void setThumbnail(std::string jpegBytes, const std::string& recordID) override {
        thumbnails[recordID] = std::move(jpegBytes);
    }
    // The tests here leave the list empty, so the document offers no media folder and relative
    // names such as a.jpg stay as written.
    std::vector<std::string> multimediaRoot() const override { return roots; }
    std::map<std::string, std::string> thumbnails;
    std::vector<std::string> roots;
};

// A store that has read the records and tidied them as a GEDCOM import does.
struct ImportFixture {
    // Declared before the model, which takes its address on construction. Members are destroyed in
    // reverse order, so the document also outlives the model.
    ThumbnailDocument document;
    GEDCOMModel model{&document};

    // Takes bare records and adds the header, a submitter and the trailer, so a test lists only
    // what it is about. The steps depend on each other: the text is set, records are made from it,
    // and only then can the tidying turn embedded parts into linked records.
    void import(const std::string& records) {
        // Reading a file is no edit, so nothing done here may be left on the undo stack.
        // Registration is switched on again at the end, because a test that edits afterwards
        // expects its change to be undoable.
        document.undo.disableUndoRegistration();
        model.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @U1@ SUBM\n1 NAME Nobody\n" + records + "0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, true);
        model.runSimplifyGEDCOM(1);
        document.undo.enableUndoRegistration();
    }
    RecordPtr record(const std::string& id) { return model.recordWithID(id); }
    std::size_t count(const std::string& type) { return model.numberOfType(type); }
    // Returns the single record of a type. A wrong count is reported but does not stop the test,
    // since gtest's ASSERT macros cannot be used in a function that returns a value. With no
    // record the result is null, so callers check it before going on.
    RecordPtr only(const std::string& type) {
        auto records = model.recordsOfType(type);
        EXPECT_EQ(records.size(), 1u) << type;
        return records.empty() ? nullptr : records.front();
    }
    // The structure at a path of tags below a record ("BIRT", "NOTE").
    static StructureRef at(const RecordPtr& record, std::initializer_list<const char*> tags) {
        // The walk starts at the record itself, seen through the common base type, so one loop
        // serves records and structures. Each step takes the first child with the tag: {"BIRT",
        // "NOTE"} gives the first NOTE of the first BIRT.
        std::shared_ptr<GEDCOMObject> node = record;
        StructureRef found;
        for (const char* tag : tags) {
            // Once a tag is missing, node stays null and the remaining tags are passed over, so a
            // broken path gives null. Tests that use the result at once rely on the path being
            // there.
            found = node ? node->firstChildWithTag(tag) : nullptr;
            node = found;
        }
        return found;
    }
    // Mind the direction: this is true when id is among the records that point to the given one.
    // cites(note, "@I1@") asks whether @I1@ uses the note, not whether the note mentions @I1@.
    static bool cites(const RecordPtr& record, const std::string& id) {
        const auto& refs = record->crossRefIDs();
        return std::find(refs.begin(), refs.end(), id) != refs.end();
    }
};

// ---- notes and sources

TEST(UnembedTest, NoteWithACitationBecomesALinkedNoteHoldingIt) {
    ImportFixture f;
    // The CONC line has two blanks after its tag. The second belongs to the text, so the joined
    // note reads "sea on" and not "seaon".
    f.import("0 @I1@ INDI\n1 BIRT\n2 NOTE Born at sea\n3 CONC  on a calm day\n3 SOUR @S1@\n4 PAGE 12\n"
             "0 @S1@ SOUR\n1 TITL Ship log\n");
    const RecordPtr note = f.only("NOTE");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(ImportFixture::at(f.record("@I1@"), {"BIRT", "NOTE"})->contents(), note->grecordID());
    // The citation has moved to the note record, so the link in the event is left with nothing
    // below it.
    EXPECT_TRUE(ImportFixture::at(f.record("@I1@"), {"BIRT", "NOTE"})->structures().empty());
    // A note record keeps its text in a CONC child rather than on its own line, and the two pieces
    // of the file are joined there.
    EXPECT_EQ(ImportFixture::at(note, {"CONC"})->contents(), "Born at sea on a calm day");
    auto citation = ImportFixture::at(note, {"SOUR"});
    ASSERT_NE(citation, nullptr);
    // Levels are counted afresh from the new record. The NOTE stood at level 2 and its record is
    // at 0, so everything below drops by two: SOUR from 3 to 1 and PAGE from 4 to 2.
    EXPECT_EQ(citation->glevel(), 1);
    EXPECT_EQ(citation->contents(), "@S1@");
    EXPECT_EQ(ImportFixture::at(note, {"SOUR", "PAGE"})->glevel(), 2);
    EXPECT_TRUE(ImportFixture::cites(note, "@I1@"));
}

// A pointer without a target is treated as if it were the note's text. The new record gets an id
// of its own and holds "@N99@" as its words, so the reader of the file can still see what was
// there.
TEST(UnembedTest, LinkToAMissingNoteKeepsItsTextAsANewNote) {
    ImportFixture f;
    f.import("0 @I1@ INDI\n1 NOTE @N99@\n");
    const RecordPtr note = f.only("NOTE");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->grecordID(), "@N99@");
    EXPECT_EQ(ImportFixture::at(note, {"CONC"})->contents(), "@N99@");
    EXPECT_EQ(ImportFixture::at(f.record("@I1@"), {"NOTE"})->contents(), note->grecordID());
}

TEST(UnembedTest, NoteCitedByTwoIndividualsKnowsBoth) {
    ImportFixture f;
    // One person links the note directly and the other from inside an event. Both must be entered
    // under the individual's id, whatever the depth of the link.
    f.import("0 @I1@ INDI\n1 NOTE @N1@\n0 @I2@ INDI\n1 BIRT\n2 NOTE @N1@\n0 @N1@ NOTE Shared\n");
    const RecordPtr note = f.record("@N1@");
    // A link that finds its record is left alone, so no second note is made.
    EXPECT_EQ(f.count("NOTE"), 1u);
    EXPECT_TRUE(ImportFixture::cites(note, "@I1@"));
    EXPECT_TRUE(ImportFixture::cites(note, "@I2@"));
}

TEST(UnembedTest, EmbeddedSourcesOfOneTitleShareARecordAndKeepTheirText) {
    ImportFixture f;
    // The same title is embedded three times, twice in one person and once in another, and must
    // end as a single source record.
    f.import("0 @I1@ INDI\n1 BIRT\n2 SOUR Parish book\n3 TEXT Baptised on Sunday\n1 DEAT\n2 SOUR Parish book\n"
             "0 @I2@ INDI\n1 SOUR Parish book\n");
    const RecordPtr source = f.only("SOUR");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(ImportFixture::at(source, {"TITL"})->contents(), "Parish book");
    const RecordPtr person = f.record("@I1@");
    EXPECT_EQ(ImportFixture::at(person, {"BIRT", "SOUR"})->contents(), source->grecordID());
    EXPECT_EQ(ImportFixture::at(person, {"DEAT", "SOUR"})->contents(), source->grecordID());
    // The quoted text belongs to this one citation, so it stays with the event and does not go to
    // the shared source. It moves below a DATA line, which takes it one level deeper: SOUR 2, DATA
    // 3, TEXT 4.
    auto text = ImportFixture::at(person, {"BIRT", "SOUR", "DATA", "TEXT"});
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->contents(), "Baptised on Sunday");
    EXPECT_EQ(text->glevel(), 4);
    EXPECT_TRUE(ImportFixture::cites(source, "@I1@"));
    EXPECT_TRUE(ImportFixture::cites(source, "@I2@"));
}

TEST(UnembedTest, ARecordReReadWhileEditingMakesItsNoteUndoably) {
    ImportFixture f;
    f.import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    const RecordPtr person = f.record("@I1@");
    // The source editor re-reads with registration off; the note it makes
    // is still undone with the edit.
    f.document.undo.disableUndoRegistration();
    // The text holds only the lines below the record's own first line. The embedded NOTE in it
    // goes through the same change into a linked record as during an import.
    ASSERT_TRUE(f.model.reparseRecord(person, "1 NAME Ada /Lark/\n1 NOTE Typed in place\n"));
    f.document.undo.enableUndoRegistration();
    // Checked before the undo, because a count of zero afterwards would prove nothing if no note
    // had been made.
    ASSERT_EQ(f.count("NOTE"), 1u);
    EXPECT_TRUE(f.document.undo.canUndo());
    f.document.undo.undo();
    EXPECT_EQ(f.count("NOTE"), 0u);
}

// ---- places

TEST(UnembedTest, EventPlacesBecomePlaceRecordsWithTheirDetails) {
    ImportFixture f;
    // Three events name one place and each adds what it has: the birth a form, a _GPS value, a
    // name variant and a note, the death a MAP, the marriage the name alone. All of it has to
    // gather in a single place record.
    f.import("0 @I1@ INDI\n1 BIRT\n2 PLAC Vessland\n3 FORM Town, Region\n3 _GPS 7.5E, 45.25N\n3 ROMN Vesland\n"
             "3 NOTE Near the river\n"
             "1 DEAT\n2 PLAC Vessland\n3 MAP\n4 LATI N45.5\n4 LONG W7.25\n"
             "0 @F1@ FAM\n1 MARR\n2 PLAC Vessland\n");
    const RecordPtr place = f.only("_PLC");
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(f.model.placeForName("Vessland"), place);
    // Details of the name go below _PLACE. The ROMN variant becomes a TRAN there, and its _TLIT
    // keeps the old tag in brackets, as it had no type to convert.
    EXPECT_EQ(ImportFixture::at(place, {"_PLACE", "FORM"})->contents(), "Town, Region");
    EXPECT_EQ(ImportFixture::at(place, {"_PLACE", "TRAN"})->contents(), "Vesland");
    EXPECT_EQ(ImportFixture::at(place, {"_PLACE", "TRAN", "_TLIT"})->contents(), "(ROMN)");
    // Pairs each box's name with its bounds, so that one comparison covers number, order and
    // contents.
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& box : place->findChildren("_BOX", false))
        boxes.emplace_back(box->contents(), box->firstChildWithTag("_BNDS")->contents());
    // The _GPS value gives an unnamed box and is turned round, latitude first: "7.5E, 45.25N"
    // becomes "(45.25N, 7.5E)". The MAP gives a named one, written with six decimals, the letter
    // moved behind the number and ",1k" added.
    EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{
                         {"", "(45.25N, 7.5E)"}, {"Import Coordinates", "(45.500000 N,7.250000 W),1k"}}));
    EXPECT_NE(ImportFixture::at(place, {"NOTE"}), nullptr) << "other details move to the place";
    auto plac = ImportFixture::at(f.record("@I1@"), {"BIRT", "PLAC"});
    EXPECT_EQ(plac->contents(), "Vessland");
    // The event keeps the place name as its way to the record, and its details are not held twice.
    EXPECT_TRUE(plac->structures().empty());
}

// value is the text after _GPS as another program might write it; bounds is the exact _BNDS text
// expected, which for an unreadable value includes the explanation.
struct GPSCase {
    const char* value;
    const char* bounds;
};

class GPSValue : public testing::TestWithParam<GPSCase> {};

// A value that cannot be read still gives a box. Its text is kept with the reason in brackets, so
// the import loses nothing and the user can correct it.
TEST_P(GPSValue, GivesBoundsOrTheReason) {
    ImportFixture f;
    f.import(std::string("0 @I1@ INDI\n1 BIRT\n2 PLAC Radavizu\n3 _GPS ") + GetParam().value + "\n");
    const RecordPtr place = f.only("_PLC");
    ASSERT_NE(place, nullptr);
    auto bounds = ImportFixture::at(place, {"_BOX", "_BNDS"});
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->contents(), GetParam().bounds);
}

// A lone number fails as a whole. With two items the reason stands behind the one at fault: "9q"
// carries it, while " 7.5" follows unchanged with its own blank, hence the two spaces. Signs
// become letters, so -33.5 in first place reads 33.5S and 18.25 in second place 18.25E.
INSTANTIATE_TEST_SUITE_P(
    Values, GPSValue,
    testing::Values(GPSCase{"45.5", "45.5 (Not comma-delimited list of two items)"},
                    GPSCase{"45.5N, 7x", "45.5N, 7x (Invalid character ('x' with code 120) in the coordinate)"},
                    GPSCase{"9q, 7.5",
                            "9q (Invalid character ('q' with code 113) in the coordinate),  7.5"},
                    GPSCase{"-33.5, 18.25", "(33.5S, 18.25E)"}));

TEST(UnembedTest, AnEmptyPlaceMakesNoPlaceRecord) {
    ImportFixture f;
    // Two events with an empty PLAC also guard against both being gathered under one nameless
    // place.
    f.import("0 @I1@ INDI\n1 BIRT\n2 PLAC\n1 DEAT\n2 PLAC\n");
    EXPECT_EQ(f.count("_PLC"), 0u);
}

// The PLAC here belongs to the event a source recorded, not to an event of the person. It stays
// where it is, text and all, and makes no place record.
TEST(UnembedTest, APlaceBelowACitationIsNoEventPlace) {
    ImportFixture f;
    f.import("0 @I1@ INDI\n1 SOUR @S1@\n2 EVEN BIRT\n3 PLAC Vessland\n0 @S1@ SOUR\n1 TITL Ledger\n");
    EXPECT_EQ(f.count("_PLC"), 0u);
    EXPECT_EQ(ImportFixture::at(f.record("@I1@"), {"SOUR", "EVEN", "PLAC"})->contents(), "Vessland");
}

// ---- name variants

TEST(NameVariantTest, TypesConvertBothWays) {
    // phonetic is true for FONE and false for ROMN. type is the old TYPE value, lang and tlit are
    // the LANG and _TLIT it turns into, and back is the type the return trip must give.
    struct Case {
        bool phonetic;
        const char* type;
        const char* lang;
        const char* tlit;
        const char* back;
    };
    // A type that has its own script code converts without a mark: "hangul" gives ko and hang.
    // Where the result would not tell which tag it came from, that tag is kept in brackets, as in
    // "hira (FONE)". The return trip gives lower case, so "Kana" comes back as "kana".
    const Case cases[] = {
        {true, "hangul", "ko", "hang", "hangul"},     {true, "Kana", "ja", "hrkt", "kana"},
        {false, "pinyin", "und", "Latn-pinyin", "pinyin"}, {false, "wadegiles", "zh", "Latn-wadegile", "wadegiles"},
        {true, "ja-hira", "ja", "hira (FONE)", "ja-hira"}, {true, "Japanese", "japanese", "(FONE)", "japanese"},
        {false, "", "", "(ROMN)", ""},
    };
    for (const Case& c : cases) {
        const auto converted = INDIRecord::convertFONE(c.phonetic, c.type);
        EXPECT_EQ(converted[0], c.lang) << c.type;
        EXPECT_EQ(converted[1], c.tlit) << c.type;
        // Starts as the wrong answer on purpose. convertTRAN reports the kind through this
        // variable, and a call that left it untouched would otherwise go unnoticed.
        bool phonetic = !c.phonetic;
        EXPECT_EQ(INDIRecord::convertTRAN(phonetic, converted[0], converted[1]), c.back) << c.type;
        EXPECT_EQ(phonetic, c.phonetic) << c.type;
    }
}

class NameVariantExport : public testing::Test {
protected:
    // The export flags are static and shared by all records, so they are cleared here to keep one
    // test's style out of the next one's output.
    void TearDown() override { GEDCOMRecord::setExportFlags(0); }
    // The flags must be set before the text is written, as the export reads them from the class
    // and not from an argument. They stay in force until the next call or TearDown.
    std::string exported(const RecordPtr& record, std::uint32_t flags) {
        GEDCOMRecord::setExportFlags(flags);
        std::string text;
        record->appendGEDCOMRecordExport(text, false);
        return text;
    }
    ImportFixture f;
};

TEST_F(NameVariantExport, VariantsReadAsTRANAndGoBackForStandardStyles) {
    f.import("0 @I1@ INDI\n1 NAME Kim /Lee/\n2 _LANG ko\n2 FONE Kim\n3 TYPE hangul\n2 ROMN Wang\n");
    const RecordPtr person = f.record("@I1@");
    auto name = ImportFixture::at(person, {"NAME"});
    // Asserted, because the lines below index the list. The order of the file is kept: language,
    // then FONE, then ROMN.
    ASSERT_EQ(name->structures().size(), 3u);
    EXPECT_EQ(name->structures()[0]->gtag(), "LANG");
    const auto& fone = name->structures()[1];
    EXPECT_EQ(fone->gtag(), "TRAN");
    EXPECT_EQ(fone->firstChildWithTag("LANG")->contents(), "ko");
    EXPECT_EQ(fone->firstChildWithTag("_TLIT")->contents(), "hang");
    const auto& romn = name->structures()[2];
    // The ROMN line has no TYPE, so its language is the undetermined "und", and only the bracketed
    // tag in _TLIT records where it came from.
    EXPECT_EQ(romn->firstChildWithTag("LANG")->contents(), "und");
    EXPECT_EQ(romn->firstChildWithTag("_TLIT")->contents(), "(ROMN)");

    // Both variants return to their old tags here. The ROMN line gains "TYPE und", which the file
    // did not have, because the language filled in on reading is written back as its type.
    const std::string style0 = exported(person, 1 | 16 | 32);
    EXPECT_NE(style0.find("1 NAME Kim /Lee/\n2 _LANG ko\n2 FONE Kim\n3 TYPE hangul\n2 ROMN Wang\n3 TYPE und\n"),
              std::string::npos)
        << style0;
    // With 8 added to the same flags the name and its language are still written, but both
    // variants are left out.
    const std::string style2 = exported(person, 1 | 8 | 16 | 32);
    EXPECT_NE(style2.find("1 NAME Kim /Lee/\n2 _LANG ko\n"), std::string::npos) << style2;
    EXPECT_EQ(style2.find("FONE"), std::string::npos) << style2;
    EXPECT_EQ(style2.find("ROMN"), std::string::npos) << style2;
    // Without flags the record is written in the form the store holds, TRAN with LANG and _TLIT.
    const std::string style3 = exported(person, 0);
    EXPECT_NE(style3.find("2 TRAN Kim\n3 LANG ko\n3 _TLIT hang\n"), std::string::npos) << style3;
}

TEST_F(NameVariantExport, ADamagedRecordKeepsItsVariants) {
    // The level jumps from 2 to 4, so the record cannot be read as a proper tree and is filed as
    // damaged.
    f.import("0 @I1@ INDI\n1 NAME Kim /Lee/\n2 FONE Kim\n4 TYPE hangul\n");
    // Looked up in the list of damaged records, since it is not kept among the individuals. Its
    // FONE line must still be there under the old tag: such a record is left as read.
    const RecordPtr person = f.model.recordsIndex().listForType(RecordsIndices::kCorrupted)->recordWithIndex(0);
    ASSERT_NE(person, nullptr);
    EXPECT_NE(ImportFixture::at(person, {"NAME", "FONE"}), nullptr);
}

// ---- multimedia records

TEST(MultimediaImportTest, OlderRecordLevelFormAndTitleMoveBelowTheFile) {
    ImportFixture f;
    // Five shapes in one file: form and title beside the file, the _FILE tag with TYPE, an
    // absolute path, a web address, and an object with no file at all.
    f.import("0 @O1@ OBJE\n1 FORM jpg\n1 TITL Beach\n1 FILE D:\\Photos\\beach.jpg\n"
             "0 @O2@ OBJE\n1 _FILE holiday.png\n2 FORM png\n3 TYPE photo\n"
             "0 @O3@ OBJE\n1 FILE /media/disk/x.jpg\n"
             "0 @O4@ OBJE\n1 FORM jpg\n1 FILE http://host/x.jpg\n"
             "0 @O5@ OBJE\n1 NOTE no file\n");
    auto file = ImportFixture::at(f.record("@O1@"), {"FILE"});
    EXPECT_EQ(file->contents(), "D:\\Photos\\beach.jpg") << "found nowhere, kept as written";
    // The title comes first and the form second, the reverse of the file, so the order below FILE
    // does not depend on how the lines were written.
    ASSERT_EQ(file->structures().size(), 2u);
    EXPECT_EQ(file->structures()[0]->gtag(), "TITL");
    EXPECT_EQ(file->structures()[1]->gtag(), "FORM");
    EXPECT_EQ(f.record("@O1@")->findChildren("FORM", false).size(), 0u);
    // Two tags change on the way: _FILE becomes FILE, and the TYPE below FORM becomes MEDI.
    EXPECT_EQ(ImportFixture::at(f.record("@O2@"), {"FILE", "FORM", "MEDI"})->contents(), "photo");
    EXPECT_EQ(ImportFixture::at(f.record("@O3@"), {"FILE"})->contents(), "/media/disk/x.jpg");
    EXPECT_EQ(ImportFixture::at(f.record("@O4@"), {"FILE"})->contents(), "http://host/x.jpg");
    // An object without a file gets an entry reading "(unknown)" placed ahead of its note, so the
    // record's first structure is never just the note.
    EXPECT_EQ(f.record("@O5@")->structures().front()->contents(), "(unknown)");
}

TEST(MultimediaImportTest, AWebAddressStaysWhateverItsFormat) {
    ImportFixture f;
    // Both values contain a colon, one inside a web address and one between disk and folder names.
    // Neither is split or rewritten.
    f.import("0 @O1@ OBJE\n1 FILE https://host/a:b.jpg\n2 FORM jpg\n0 @O2@ OBJE\n1 FILE Disk:Photos:a.jpg\n");
    EXPECT_EQ(ImportFixture::at(f.record("@O1@"), {"FILE"})->contents(), "https://host/a:b.jpg");
    EXPECT_EQ(ImportFixture::at(f.record("@O2@"), {"FILE"})->contents(), "Disk:Photos:a.jpg");
}

TEST(MultimediaImportTest, AnotherDisksNameIsDroppedOnlyWhenTheRestIsFound) {
    test::ScratchFolder scratch;
    test::writeFile(scratch / "a.jpg", "jpeg");
    ImportFixture f;
    // The scratch path is absolute, so this builds a name such as /Other Disk/tmp/x/a.jpg. Taking
    // away the first part leaves the path of a file that really exists.
    const std::string onDisk = "/Other Disk" + (scratch / "a.jpg").string();
    f.import("0 @O1@ OBJE\n1 FILE " + onDisk + "\n0 @O2@ OBJE\n1 FILE /Other Disk/nowhere/b.jpg\n");
    EXPECT_EQ(ImportFixture::at(f.record("@O1@"), {"FILE"})->contents(), (scratch / "a.jpg").string());
    // Nothing is found at /nowhere/b.jpg, so the disk name stays; shortening the path would lose
    // the only hint of where the file was.
    EXPECT_EQ(ImportFixture::at(f.record("@O2@"), {"FILE"})->contents(), "/Other Disk/nowhere/b.jpg");
}

TEST(MultimediaImportTest, EachFurtherFileBecomesARecordCitedByEveryCiter) {
    ImportFixture f;
    // @O1@ names three files. The first stays, b.jpg has no record yet, and c.jpg is already the
    // file of @O9@, which covers both ways of moving a further file out.
    f.import("0 @I1@ INDI\n1 OBJE @O1@\n0 @I2@ INDI\n1 OBJE @O1@\n"
             "0 @O1@ OBJE\n1 FILE a.jpg\n2 TITL Album\n1 FILE b.jpg\n1 FILE c.jpg\n"
             "0 @O9@ OBJE\n1 FILE c.jpg\n");
    const RecordPtr first = f.record("@O1@");
    EXPECT_EQ(first->findChildren("FILE", false).size(), 1u);
    EXPECT_EQ(f.count("OBJE"), 3u) << "b.jpg gets a record, c.jpg joins @O9@";
    // The import chose the id of the new record, so it has to be found by its file name.
    RecordPtr second;
    for (const auto& object : f.model.recordsOfType("OBJE"))
        if (ImportFixture::at(object, {"FILE"})->contents() == "b.jpg") second = object;
    ASSERT_NE(second, nullptr);
    // The title belonged to the first file. The copy says so in its text, which keeps the two
    // records apart in a list.
    EXPECT_EQ(ImportFixture::at(second, {"FILE", "TITL"})->contents(), "Album (title copied on import)");
    for (const char* person : {"@I1@", "@I2@"}) {
        std::vector<std::string> links;
        for (const auto& link : f.record(person)->findChildren("OBJE", false)) links.push_back(std::string(link->contents()));
        // The links follow the order of the files in the old record, with the original link first.
        // Both people must receive them, and the records must know both in return.
        EXPECT_EQ(links, (std::vector<std::string>{"@O1@", second->grecordID(), "@O9@"})) << person;
        EXPECT_TRUE(ImportFixture::cites(second, person));
        EXPECT_TRUE(ImportFixture::cites(f.record("@O9@"), person));
    }
}

TEST(MultimediaImportTest, EmbeddedObjectsLinkTheRecordOfTheirFile) {
    ImportFixture f;
    // The first person embeds a file that already has a record, the second one that has none, so
    // only one record is added and the count ends at two.
    f.import("0 @O1@ OBJE\n1 FILE a.jpg\n"
             "0 @I1@ INDI\n1 OBJE\n2 FILE a.jpg\n2 TITL Portrait\n"
             "0 @I2@ INDI\n1 OBJE\n2 FORM png\n2 TITL Sketch\n2 FILE sketch.png\n2 _DATE 1901\n");
    EXPECT_EQ(f.count("OBJE"), 2u);
    EXPECT_EQ(ImportFixture::at(f.record("@I1@"), {"OBJE"})->contents(), "@O1@");
    EXPECT_TRUE(ImportFixture::cites(f.record("@O1@"), "@I1@"));
    // The new record is reached through the link the import wrote, which checks the link and the
    // record together.
    const RecordPtr sketch = f.model.recordWithID(ImportFixture::at(f.record("@I2@"), {"OBJE"})->contents());
    ASSERT_NE(sketch, nullptr);
    auto file = ImportFixture::at(sketch, {"FILE"});
    EXPECT_EQ(file->contents(), "sketch.png");
    // Form and title stood beside FILE in the embedded object and move below it, as for older
    // records. The date describes the object as a whole and stays at record level.
    EXPECT_EQ(ImportFixture::at(sketch, {"FILE", "FORM"})->contents(), "png");
    EXPECT_EQ(ImportFixture::at(sketch, {"FILE", "TITL"})->contents(), "Sketch");
    EXPECT_EQ(ImportFixture::at(sketch, {"_DATE"})->contents(), "1901");
}

TEST(MultimediaImportTest, AStyleSheetKeyInTheTitleIsLearnedAndDropped) {
    ImportFixture f;
    // The title carries the key that the note's comment uses to name its style sheet. The object
    // is embedded in that same note, so the key has to be learned before the comment can be
    // rewritten.
    f.import("0 @N1@ NOTE <!--CSS @old3@-->\n1 OBJE\n2 FILE look.css\n3 FORM css\n3 TITL Look @old3@\n");
    const RecordPtr sheet = f.only("OBJE");
    ASSERT_NE(sheet, nullptr);
    // The key is cut out together with the blank before it.
    EXPECT_EQ(ImportFixture::at(sheet, {"FILE", "TITL"})->contents(), "Look");
    // The learned key is spent at the end of the read: the note's comment
    // now names the style sheet's record.
    EXPECT_EQ(f.record("@N1@")->firstChildWithTag("CONC")->contents(), "<!--CSS " + sheet->grecordID() + " -->");
    // The table of learned keys is emptied once the comments are rewritten, so a key from one file
    // cannot be applied to another.
    EXPECT_EQ(f.model.cssRecords().size(), 0u);
}

TEST(MultimediaImportTest, AnEmbeddedThumbnailJoinsTheDocument) {
    const Data jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    // Built with the program's own encoder, so the test covers the round trip from bytes to GEDCOM
    // lines and back.
    const std::string embedded = GEDCOMEncodeDecode::dataToEmbeddedGedcom(jpeg, 1, "Thumbnail");
    ImportFixture f;
    // The second _NSDATA has another name. It must not replace the thumbnail just read, yet it is
    // removed from the record as well.
    f.import("0 @O1@ OBJE\n1 FILE a.jpg\n" + embedded + "1 _NSDATA Other =AAAA\n" +
             "0 @O2@ OBJE\n1 FILE b.jpg\n1 _NSDATA Thumbnail =bm90IGFuIGltYWdl\n");
    EXPECT_EQ(f.document.thumbnails.count("@O1@"), 1u);
    EXPECT_EQ(f.document.thumbnails["@O1@"], std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(f.document.thumbnails.count("@O2@"), 0u) << "text that is no image is dropped";
    // Both records lose their data lines, whether or not a picture came out of them.
    for (const char* id : {"@O1@", "@O2@"}) EXPECT_EQ(f.record(id)->findChildren("_NSDATA", false).size(), 0u);
}

TEST(MultimediaImportTest, EmbeddedFormFollowsTheExportFlags) {
    ImportFixture f;
    f.import("0 @O1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n3 MEDI photo\n2 TITL Beach\n1 _LOC Shore\n"
             "1 _LOC Nowhere\n1 SOUR @S1@\n1 NOTE @N1@\n0 @N1@ NOTE Sunny\n0 @S1@ SOUR\n1 TITL Almanac\n");
    auto object = std::dynamic_pointer_cast<OBJERecord>(f.record("@O1@"));
    // At level 1 with flag 2, FORM stands below FILE with its MEDI, while TITL moves up beside
    // FILE. The note link is kept; the source link and both _LOC lines are left out.
    EXPECT_EQ(object->embeddedGedcomString(1, 2),
              "1 OBJE\n2 FILE a.jpg\n3 FORM jpg\n4 MEDI photo\n2 TITL Beach\n2 NOTE @N1@\n");
    // With flag 8 the form also stands beside the file and MEDI is dropped. Starting at level 2
    // moves each line one deeper than in the call above.
    EXPECT_EQ(object->embeddedGedcomString(2, 8), "2 OBJE\n3 FILE a.jpg\n3 FORM jpg\n3 TITL Beach\n3 NOTE @N1@\n");
}

}  // namespace
}  // namespace kl
