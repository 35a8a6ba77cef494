// Saving packages: what the files hold, the fixed record order, encodings
// that cannot hold the text, and saves that fail part-way leaving the old
// package untouched with the undo history kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <map>
#include <sys/stat.h>

#include <stdexcept>

#include "DocumentTestSupport.h"
#include "document/IndexStyle.h"
#include "foundation/ByteSink.h"
#include "foundation/Exception.h"
#include "foundation/PropertyList.h"
#include "model/ReportRecord.h"
#include "model/TextEncoding.h"
#include "support/ListDates.h"

namespace kl {
namespace {

using test::DocumentFixture;
using test::ScratchFolder;
namespace fs = std::filesystem;

// The records stand in another order than the one a save writes, so a save that merely copied them
// through would fail the order test. @I1@ is given twice: Ann keeps her place among the people,
// while Twin is written after the _XYZ record, just before the trailer.
const char* kFamily =
    "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n"
    "0 @N1@ NOTE A note\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n"
    "0 @X1@ _XYZ odd\n"
    "0 @R1@ _RPT\n1 TITL A stored report\n"
    "0 @I1@ INDI\n1 NAME Ann /Smith/\n1 FAMS @F1@\n"
    "0 @I1@ INDI\n1 NAME Twin /Smith/\n"
    "0 @S1@ SOUR\n1 TITL Census\n"
    "0 @U1@ SUBM\n1 NAME Me\n"
    "0 TRLR\n";

// Each test starts from a document imported from kFamily and not yet saved, so the package path
// names nothing until the test saves there. Members are destroyed in reverse order, so the
// document goes before the scratch folder it was imported from.
struct SaveFixture : testing::Test {
    ScratchFolder scratch;
    DocumentFixture f;
    fs::path package = scratch / "Family.gedpkg";

    void SetUp() override {
        test::writeFile(scratch / "family.ged", kFamily);
        std::string error;
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // document that failed to import.
        ASSERT_TRUE(f.import(scratch / "family.ged", &error)) << error;
    }
    // The text inside a package takes its name from the package, so this holds for Family.gedpkg
    // but not for the tests that save elsewhere.
    std::string savedText() { return test::readFile(package / "Family.ged"); }
    // A list that cannot be read comes back as an empty dictionary, the same as a list with no
    // keys. Tests that must tell the two apart read the file themselves and assert on the result.
    Dictionary attributes() { return PropertyList::readDictionaryFile(package / "attributes.plist").value_or(Dictionary{}); }
};

TEST_F(SaveFixture, WritesTypesInFixedOrderWithTheStoredReports) {
    ASSERT_TRUE(f.document->saveToURL(package));
    const std::string text = savedText();
    std::vector<size_t> at;
    // Both people share the line "0 @I1@ INDI", and find returns the first match, so their needles
    // include the NAME line to tell Ann from Twin.
    for (const char* line : {"0 HEAD", "0 @U1@ SUBM", "0 @I1@ INDI\n1 NAME Ann", "0 @F1@ FAM", "0 @S1@ SOUR",
                             "0 @N1@ NOTE", "0 @R1@ _RPT", "0 @X1@ _XYZ", "0 @I1@ INDI\n1 NAME Twin", "0 TRLR\n"})
        at.push_back(text.find(line));
    // This has to come before the order check: npos is the largest size_t, so a missing last line
    // would still count as sorted.
    for (size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos) << i << "\n" << text;
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text;
    EXPECT_TRUE(text.ends_with("0 TRLR\n"));
    // The header's FILE line names the package, while sourceGEDCOM names the text file inside it.
    EXPECT_NE(text.find("1 FILE Family.gedpkg"), std::string::npos);
    EXPECT_EQ(f.document->sourceGEDCOM(), "Family.ged");
    EXPECT_EQ(f.document->myFileName(), package);
    EXPECT_FALSE(f.document->isDocumentEdited());
}

// A report is made and deleted without an undo step, yet each marks the
// document edited; the package keeps the reports across a reopening, an
// HTML report still known as one.
TEST_F(SaveFixture, MakingOrDeletingAReportMarksTheDocumentEditedAndThePackageKeepsIt) {
    // Saving first clears both the edited mark and the undo history, so what the later checks see
    // comes from the report alone.
    ASSERT_TRUE(f.document->saveToURL(package));
    ASSERT_FALSE(f.document->isDocumentEdited());
    GEDCOMModel& model = f.document->gedcomModel();
    auto report = std::dynamic_pointer_cast<ReportRecord>(model.createNewRecordOfType("_RPT"));
    ASSERT_TRUE(report);
    report->setViewName("Check");
    // The body spans several lines, so it also shows that line breaks survive being written as
    // GEDCOM text and read back.
    report->setBody("<div>\n<p>All</p>\n<p>well</p></div>");
    EXPECT_TRUE(f.document->isDocumentEdited());
    EXPECT_FALSE(f.document->undo().canUndo());
    ASSERT_TRUE(f.document->saveToURL(package));

    DocumentFixture again;
    std::string error;
    ASSERT_TRUE(again.openPackage(package, &error)) << error;
    // Opening must not count as an edit, or the check after the deletion below would prove
    // nothing.
    EXPECT_FALSE(again.document->isDocumentEdited());
    auto read = std::dynamic_pointer_cast<ReportRecord>(
        again.document->gedcomModel().recordWithID(report->grecordID(), "_RPT"));
    ASSERT_TRUE(read) << report->grecordID() << "\n" << savedText();
    EXPECT_EQ(read->body(), report->body());
    EXPECT_TRUE(read->isHtmlReport());
    // Two reports: the one imported from kFamily and the one made here.
    EXPECT_EQ(again.document->gedcomModel().recordsIndex().listForType("_RPT")->count(), 2u);

    again.document->gedcomModel().deleteRecord(read);
    EXPECT_TRUE(again.document->isDocumentEdited());
    EXPECT_FALSE(again.document->undo().canUndo());
}

// A package whose name is the longest the file system takes (255 bytes)
// is saved, saved over and opened again: the folders written beside it on
// the way have names within the same bound.
TEST_F(SaveFixture, APackageWithTheLongestNameTheFileSystemTakesIsSavedAndSavedOver) {
    // 248 letters and the 7 characters of ".gedpkg" make 255 bytes. Any suffix added to this name
    // for a folder beside the package would pass the bound, so such a name has to be shortened.
    const std::string name = std::string(248, 'b') + ".gedpkg";
    ASSERT_EQ(name.size(), 255u);
    const fs::path longPackage = scratch / name;
    ASSERT_TRUE(f.document->saveToURL(longPackage));
    // The extra note lets the reopened package show that the second save replaced the first: one
    // note from kFamily and this one give the count of 2.
    f.document->gedcomModel().createNewRecordOfType("NOTE");
    ASSERT_TRUE(f.document->saveToURL(longPackage));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared. Any working folder left beside the package would appear here as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{name, "family.ged"}));

    DocumentFixture again;
    std::string error;
    ASSERT_TRUE(again.openPackage(longPackage, &error)) << error;
    EXPECT_EQ(again.document->gedcomModel().recordsIndex().listForType("NOTE")->count(), 2u);
}

TEST_F(SaveFixture, AttributesAndSettingsHoldTheirKeys) {
    // With no root folders the key is left out of the attributes altogether, not written as an
    // empty array.
    f.document->setMultimediaRoot({});
    // A selected report list is not what the settings record: the selected album is written as
    // INDI, checked at the end. A selection of FAM, in the reopening test, is kept as it is.
    f.ui.type = "_RPT";
    ASSERT_TRUE(f.document->saveToURL(package));
    const Dictionary a = attributes();
    // The dictionary keeps its keys in order, so this also fixes which key the file begins with.
    EXPECT_EQ(a.keys().front(), "Class");
    EXPECT_EQ(a.get("Class")->toString(), "GEDCOMDocument");
    EXPECT_EQ(a.get("Version")->toInteger(), 1);
    EXPECT_EQ(a.get("GEDCOM File Name")->toString(), "Family.ged");
    EXPECT_FALSE(a.contains("Multimedia Root Folders"));
    EXPECT_FALSE(a.contains("Index Column Settings"));
    // 4 is the code for UTF-8, the same one the encoding tests expect when a save falls back to
    // it.
    EXPECT_EQ(a.get("Encoding")->toInteger(), 4);
    ASSERT_TRUE(a.get("Record Album Listings") && a.get("Record Album Listings")->array());
    for (const char* key : {"Index PrintInfo", "Browser PrintInfo", "Chart PrintInfo"})
        EXPECT_TRUE(a.get(key) && a.get(key)->data()) << key;
    // The lists are written in the XML form, though the binary form is read as well.
    EXPECT_TRUE(test::readFile(package / "attributes.plist").starts_with("<?xml"));
    const auto settings = PropertyList::readDictionaryFile(package / "settings.plist");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->get("WEXSelectedAlbum")->toString(), "INDI");
}

TEST_F(SaveFixture, PackageSettingsComeBackOnReopening) {
    f.document->addMultimediaRoot("/pictures/", -1);
    Dictionary print = GEDCOMDocument::defaultPrintInfo();
    // The value differs from the default print info, so a reader that dropped the stored one and
    // fell back to the default would be caught.
    print.set("Orientation", "Landscape");
    f.document->setChartInfo(print);
    f.document->setSaveThumbnailsInFile(true);
    // These bytes are not valid UTF-8, so a thumbnail passed through any text conversion would not
    // come back equal.
    f.document->setThumbnail("\xFF\xD8 bytes", "@O1@");
    // A fixed key: the process-wide album counter belongs to the album tests.
    auto album = f.document->gedcomModel().recordsIndex().addList("User Album 901", nullptr);
    // The result is dropped on purpose: asking for the style is what gives the album one to save.
    // Where no style was asked for, the attributes have no "Index Column Settings" key.
    f.document->albumStyle(album->recordType());
    f.ui.type = "FAM";
    ASSERT_TRUE(f.document->saveToURL(package));
    EXPECT_EQ(test::readFile(package / "thumbs" / "@O1@.jpg"), "\xFF\xD8 bytes");
    EXPECT_TRUE(attributes().get("Index Column Settings")->dictionary()->contains(album->recordType()));

    DocumentFixture again;
    std::string error;
    ASSERT_TRUE(again.openPackage(package, &error)) << error;
    GEDCOMDocument& d = *again.document;
    EXPECT_EQ(d.multimediaRoot(), f.document->multimediaRoot());
    EXPECT_EQ(d.chartInfo(), print);
    EXPECT_EQ(d.getThumbnail("@O1@"), "\xFF\xD8 bytes");
    EXPECT_TRUE(d.hasAlbumStyle(album->recordType()));
    EXPECT_EQ(d.firstSelectedAlbum(), "FAM");
    // The records are compared with the live document's and not with kFamily, since a save changes
    // the header, such as its FILE line.
    EXPECT_EQ(test::recordsText(d), test::recordsText(*f.document));
}

TEST_F(SaveFixture, CarriesVersionControlFoldersAndRenamesTheGEDCOMFile) {
    ASSERT_TRUE(f.document->saveToURL(package));
    // These files are put into the package by hand and the document is never told of them, so a
    // save that wrote just its own files into a fresh folder would lose them.
    test::writeFile(package / ".svn" / "entries", "svn");
    test::writeFile(package / "CVS" / "Root", "cvs");
    fs::rename(package / "Family.ged", package / "Old name.ged");
    // The document is told the new name too, so the save finds the text it is to replace under
    // "Old name.ged" and still writes it under the package's name.
    f.document->setSourceGEDCOM("Old name.ged");
    // The GEDCOM file renamed behind the document's back is a change it asks about.
    f.ui.answerSaveOver = true;
    ASSERT_TRUE(f.document->saveToURL(package));
    // One question for the whole save, not one for each thing found changed.
    EXPECT_EQ(f.ui.saveOverAsked.size(), 1u);
    EXPECT_EQ(test::readFile(package / ".svn" / "entries"), "svn");
    EXPECT_EQ(test::readFile(package / "CVS" / "Root"), "cvs");
    EXPECT_TRUE(fs::exists(package / "Family.ged"));
    EXPECT_FALSE(fs::exists(package / "Old name.ged"));
}

TEST_F(SaveFixture, SaveAndCloseWritesToAPathWithSpaces) {
    // The folder "with some spaces" does not exist yet, so the save has to make it as well as the
    // package.
    const fs::path other = scratch / "with some spaces" / "Copy of Family.gedpkg";
    std::string error;
    ASSERT_TRUE(f.document->saveAndCloseDocument(other.string(), &error)) << error;
    EXPECT_TRUE(fs::exists(other / "Copy of Family.ged"));
    // The word "no" in place of a path also returns true, so a caller cannot take the result as
    // proof that a package was written.
    EXPECT_TRUE(f.document->saveAndCloseDocument("no"));
}

// File names are bytes: a package named in Latin-1, as an older system or
// a backup leaves it, or one holding U+FFFE; and an album of a person whose
// ID holds U+FFFE, imported as the file had it. Each is saved, opened,
// changed, saved in place (the GEDCOM file renamed after the package), and
// opened again.
TEST(PackageNames, ThatAreNotTextAreSavedInPlaceAndOpenAgain) {
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the 1 would become part of \xBE.
    const std::string id = "@I\xEF\xBF\xBE" "1@";
    // The first name is not valid UTF-8 at all. The second is valid UTF-8 but holds U+FFFE, a
    // character XML does not allow, so neither can go into an XML list as a plain string.
    for (const std::string name : {"Famille_\xE9t\xE9", "Tree\xEF\xBF\xBE"}) {
        SCOPED_TRACE(name);
        ScratchFolder scratch;
        test::writeFile(scratch / "in.ged", "0 HEAD\n1 CHAR UTF-8\n0 " + id + " INDI\n1 NAME Ann /Lee/\n0 TRLR\n");
        DocumentFixture first;
        std::string error;
        ASSERT_TRUE(first.import(scratch / "in.ged", &error)) << error;
        GEDCOMModel& model = first.document->gedcomModel();
        ASSERT_TRUE(model.recordWithID(id));
        auto album = model.recordsIndex().addList("User Album 902", nullptr);
        // The album name holds both troublesome forms at once, U+FFFE and a lone Latin-1 byte.
        album->initName("Kin \xEF\xBF\xBE \xE9");
        album->addRecordToAlbum(model.recordWithID(id));
        const fs::path package = scratch / (name + ".gedpkg");
        ASSERT_TRUE(first.document->saveToURL(package));

        DocumentFixture second;
        ASSERT_TRUE(second.openPackage(package, &error)) << error;
        // The new person makes the second save differ from the first, so the third document can
        // match the second only if the save in place really wrote.
        second.document->gedcomModel().createNewRecordOfType("INDI");
        ASSERT_TRUE(second.document->saveToURL(package));

        DocumentFixture third;
        ASSERT_TRUE(third.openPackage(package, &error)) << error;
        EXPECT_EQ(test::recordsText(*third.document), test::recordsText(*second.document));
        // The file's own name keeps its raw bytes, but its header repeats the package name inside
        // UTF-8 text, where a lone \xE9 would make the whole file invalid.
        EXPECT_TRUE(isValidUTF8(test::readFile(package / (name + ".ged")))) << "the header names the file as text";
        const auto attributes = PropertyList::readDictionaryFile(package / "attributes.plist", &error);
        ASSERT_TRUE(attributes) << error;
        // The attributes must give back the exact bytes of the name, since a converted name would
        // not match the file on disk.
        EXPECT_EQ(attributes->get("GEDCOM File Name")->toString(), name + ".ged");
        const auto kept = third.document->gedcomModel().recordsIndex().listForType("User Album 902");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->name(), "Kin \xEF\xBF\xBE \xE9");
        ASSERT_EQ(kept->count(), 1u);
        EXPECT_EQ(kept->order().front()->grecordID(), id);
    }
}

// A package saved under a Latin-1 name, with an album named with control
// characters, whose two lists another program read and dumped again in the
// binary form, no value changed (python3's plistlib, see the lists' folder):
// it opens with its GEDCOM file, album and records, and its next save
// writes the lists with the values the package was saved with.
TEST(PackageNames, ListsDumpedBinaryByAnotherProgramOpenWithTheSameValues) {
    ScratchFolder scratch;
    test::writeFile(scratch / "in.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n");
    DocumentFixture first;
    std::string error;
    ASSERT_TRUE(first.import(scratch / "in.ged", &error)) << error;
    GEDCOMModel& model = first.document->gedcomModel();
    auto album = model.recordsIndex().addList("User Album 902", nullptr);
    // Neither t nor l is a hex digit, so each escape ends where it seems to and the name has five
    // characters.
    album->initName("c\x01t\x1Bl");
    album->addRecordToAlbum(model.recordWithID("@I1@"));
    // The lists hold nothing of this run's scratch folder.
    while (!first.document->multimediaRoot().empty()) first.document->removeMultimediaRootAtIndex(0);
    const fs::path package = scratch / "Famille_\xE9t\xE9.gedpkg";
    ASSERT_TRUE(first.document->saveToURL(package));
    std::map<std::string, Dictionary> saved;
    for (const char* list : {"attributes.plist", "settings.plist"}) {
        // The values are read before the file is overwritten below; they are what the last save is
        // measured against.
        saved[list] = PropertyList::readDictionaryFile(package / list).value_or(Dictionary{});
        // Without overwrite_existing, copy_file would fail here, since the save has just written a
        // list of that name.
        fs::copy_file(test::binaryListsFolder() / list, package / list, fs::copy_options::overwrite_existing);
        // This confirms that the binary form is in place, so the opening that follows cannot pass
        // by reading the XML list the save wrote.
        ASSERT_TRUE(test::readFile(package / list).starts_with("bplist00")) << list;
    }

    DocumentFixture second;
    ASSERT_TRUE(second.openPackage(package, &error)) << error;
    EXPECT_EQ(test::recordsText(*second.document), test::recordsText(*first.document));
    const auto kept = second.document->gedcomModel().recordsIndex().listForType("User Album 902");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), "c\x01t\x1Bl");
    ASSERT_EQ(kept->count(), 1u);
    EXPECT_EQ(kept->order().front()->grecordID(), "@I1@");
    // Marks the document changed without altering any value, so the lists written next should
    // equal the saved ones.
    second.document->updateChangeCount(GEDCOMDocument::Change::Done);
    ASSERT_TRUE(second.document->saveToURL(package, &error)) << error;
    // Values are compared and not bytes, so the form in which a list is written does not matter
    // here.
    for (const char* list : {"attributes.plist", "settings.plist"})
        EXPECT_EQ(PropertyList::readDictionaryFile(package / list).value_or(Dictionary{}), saved[list]) << list;
}

// ---- encodings

struct EncodingCase {
    const char* label;
    int32_t encoding;
    const char* name;  // written in the tree
    int32_t savedEncoding;
};

// Where the two codes agree the encoding can hold the name; where they differ the save falls back
// to 4. MacRoman has é, so 30 stays 30, but it lacks the Ł of the Polish name, so 30 becomes 4.
// Ann would fit almost any encoding, yet 99 still becomes 4, because an unknown code falls back
// whatever the text is.
const EncodingCase kEncodings[] = {
    {"MacRomanHoldsIt", 30, "Ren\xC3\xA9", 30},
    {"MacRomanCannotHoldPolish", 30, "\xC5\x81ukasz", 4},
    {"AsciiCannotHoldAccents", 1, "Ren\xC3\xA9", 4},
    {"AnselHoldsPolish", 0x10000, "\xC5\x81ukasz", 0x10000},
    {"Utf16", 10, "\xC5\x81ukasz", 10},
    {"UnknownCode", 99, "Ann", 4},
};

class SaveEncoding : public testing::TestWithParam<EncodingCase> {};

// A package whose encoding cannot hold its text is written in UTF-8 and
// says so, rather than losing characters to "?".
TEST_P(SaveEncoding, NeverWritesLossily) {
    ScratchFolder scratch;
    test::writeFile(scratch / "a.ged", std::string("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME ") + GetParam().name + " /X/\n0 TRLR\n");
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "a.ged"));
    // Set after the import, because the file itself is in UTF-8 and says so in its header.
    f.document->gedcomModel().setEncoding(GetParam().encoding);
    const fs::path package = scratch / "E.gedpkg";
    std::string error;
    ASSERT_TRUE(f.document->saveToURL(package, &error)) << error;
    const auto attributes = PropertyList::readDictionaryFile(package / "attributes.plist");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->get("Encoding")->toInteger(), GetParam().savedEncoding);
    DocumentFixture again;
    ASSERT_TRUE(again.openPackage(package, &error)) << error;
    // The name is searched for as UTF-8 bytes: whatever the package was written in, the opened
    // document gives its text in UTF-8.
    EXPECT_NE(test::recordsText(*again.document).find(GetParam().name), std::string::npos);
    EXPECT_EQ(test::recordsText(*again.document), test::recordsText(*f.document));
}

INSTANTIATE_TEST_SUITE_P(Codes, SaveEncoding, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return info.param.label; });

// ---- streaming

class RecordingSink : public ByteSink {
public:
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::vector<std::string> writes;
};

TEST(PackageWriting, FlushesABigTextInSeveralWritesThatAddUp) {
    std::string text = "0 HEAD\n";
    const std::string note(900, 'n');
    // 5000 notes of 900 letters are 4.5 million bytes before the tags and line breaks are added,
    // enough to pass the flush threshold asserted below.
    for (int i = 1; i <= 5000; ++i) text += "0 @I" + std::to_string(i) + "@ INDI\n1 NOTE " + note + "\n";
    text += "0 TRLR\n";
    ScratchFolder scratch;
    test::writeFile(scratch / "big.ged", "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n");
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "big.ged"));
    // The text goes straight into the model in place of the small imported file; the next call
    // turns it into records.
    f.document->gedcomModel().setInputGed(text);
    f.document->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
    RecordingSink sink;
    // The bytes go to the sink, so the path serves as a name and no such folder has to exist.
    ASSERT_TRUE(f.document->gedcomModel().writeToGedpkgFile(sink, 0, "/x/Big.gedpkg"));
    ASSERT_GE(sink.writes.size(), 2u);
    std::string joined;
    for (const auto& w : sink.writes) joined += w;
    // Shows that the text really was over the threshold, so the several writes were called for.
    EXPECT_GT(joined.size(), GEDCOMModel::kFlushThreshold);
    // recordsText stops before the trailer, so it is added here. Full equality means no byte was
    // lost or written twice where one flush ends and the next begins.
    EXPECT_EQ(joined, test::recordsText(*f.document) + "0 TRLR\n");
}

// ---- saves that fail part-way

class FailingSink : public ByteSink {
public:
    explicit FailingSink(size_t allowed, bool unexpected) : allowed_(allowed), unexpected_(unexpected) {}
    void write(std::string_view bytes) override {
        // A write that does not fit is refused whole. With 40 allowed, a write of 30 leaves 10,
        // and a next one of 11 throws. The check also keeps the subtraction below from wrapping
        // round.
        if (bytes.size() > allowed_) {
            if (unexpected_) throw std::runtime_error("device vanished");
            raise(exception_names::FileWriteError, "No space left on device");
        }
        allowed_ -= bytes.size();
    }

private:
    size_t allowed_;
    bool unexpected_;
};

struct FailureCase {
    const char* label;
    // Runs after a good save and just before the one that must fail. It gets the folder that holds
    // the package, not the package itself.
    std::function<void(GEDCOMDocument&, const fs::path& folder)> arrange;
    // The error has to begin with this; what follows may vary with the system.
    const char* messageStart;
};

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.label; }

const FailureCase kFailures[] = {
    {"SinkFailsHalfWay",
     [](GEDCOMDocument& d, const fs::path&) {
         // The text saved from kFamily is far longer than 40 bytes, so the allowance runs out
         // whether it arrives in one write or in several.
         d.setSinkFactory([](const fs::path&) { return std::make_unique<FailingSink>(40, false); });
     },
     "No space left on device"},
    {"DiskFull",
     [](GEDCOMDocument& d, const fs::path&) {
         // On Linux, /dev/full opens normally and fails each write with "no space left", so the
         // real FileSink meets a real system error.
         d.setSinkFactory([](const fs::path&) { return std::make_unique<FileSink>("/dev/full"); });
     },
     ""},
    {"UnexpectedFailure",
     [](GEDCOMDocument& d, const fs::path&) {
         // With nothing allowed, the first write that holds any bytes throws. The exception is not
         // the program's own type, so the save must catch that kind too, and it puts "Unexpected
         // error: " before the reason.
         d.setSinkFactory([](const fs::path&) { return std::make_unique<FailingSink>(0, true); });
     },
     "Unexpected error: device vanished"},
    {"SinkCannotBeMade",
     [](GEDCOMDocument& d, const fs::path&) {
         // The return type is spelled out because the body returns nothing from which it could be
         // deduced.
         d.setSinkFactory([](const fs::path&) -> std::unique_ptr<ByteSink> {
             raise(exception_names::FileWriteError, "cannot open");
         });
     },
     "Error creating the file for writing GEDCOM data"},
    {"ThumbnailFolderBlocked",
     [](GEDCOMDocument& d, const fs::path&) {
         d.setSaveThumbnailsInFile(true);
         d.setThumbnail("jpeg", "@O1@");
         // The blocking file can be planted no earlier, since the folder being filled exists only
         // once the save is under way. The sink returned is a real one, so the GEDCOM text is
         // written and the failure comes later, at the thumbnails.
         d.setSinkFactory([](const fs::path& file) {
             test::writeFile(file.parent_path() / "thumbs", "a file where the folder goes");
             return std::make_unique<FileSink>(file);
         });
     },
     "Error creating the thumbnails folder"},
    {"UnwritableFolder",
     [](GEDCOMDocument&, const fs::path& folder) { ::chmod(folder.c_str(), 0555); },
     "The .gedpkg file directory could not be created"},
    {"AttributesOverTheListBound",
     [](GEDCOMDocument& d, const fs::path&) {
         // This one root is as long as the largest list allowed, plus two slashes, so the
         // attributes cannot fit whatever else they hold.
         d.addMultimediaRoot("/" + std::string(PropertyList::maxFileSize, 'r') + "/", -1);
     },
     "Error writing the file attributes information: The property list would take more than the 64 MB a list may "
     "hold."},
};

class FailedSave : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedSave, LeavesTheOldPackageAndTheUndoHistory) {
    ScratchFolder scratch;
    // The package has a folder to itself, so the listing at the end shows just what the saves
    // left, and taking away write permission does not touch the imported file.
    const fs::path folder = scratch / "db";
    const fs::path package = folder / "Family.gedpkg";
    test::writeFile(scratch / "family.ged", kFamily);
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(scratch / "family.ged", &error)) << error;
    ASSERT_TRUE(f.document->saveToURL(package, &error)) << error;
    // Taken before the new edit and the fault are set up, so it describes the package of the one
    // good save.
    const auto before = test::snapshot(package);

    // The good save cleared the undo history, so a fresh edit is needed for the failed save to
    // have something to lose.
    f.document->addMultimediaRoot("/new/", -1);
    f.document->updateChangeCount(GEDCOMDocument::Change::Done);
    GetParam().arrange(*f.document, folder);
    // The permission change does not hold back a user such as root. If the folder is still
    // writable after it, the save would succeed and the case would prove nothing.
    if (std::string(GetParam().label) == "UnwritableFolder" && ::access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "permissions do not bind this user";
    EXPECT_FALSE(f.document->saveToURL(package, &error));
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(error.starts_with(GetParam().messageStart)) << error;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(f.document->readWriteStatus(), GEDCOMDocument::Failed);
    // The old package must be the same after the failure, which rules out writing into it in place
    // before the new contents are complete.
    EXPECT_EQ(test::snapshot(package), before);
    EXPECT_TRUE(f.document->undo().canUndo());
    EXPECT_TRUE(f.document->isDocumentEdited());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    // The half-written working folder must be gone too, with nothing but the package left.
    EXPECT_EQ(left, std::vector<std::string>{"Family.gedpkg"});
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave, testing::ValuesIn(kFailures),
                         [](const auto& info) { return info.param.label; });

TEST_F(SaveFixture, SuccessClearsTheUndoHistory) {
    f.document->addMultimediaRoot("/new/", -1);
    // Makes sure there is a history to clear, so the last check cannot pass on an empty one.
    ASSERT_TRUE(f.document->undo().canUndo());
    ASSERT_TRUE(f.document->saveToURL(package));
    EXPECT_FALSE(f.document->undo().canUndo());
}

// After a real save (which clears the undo history) an edit makes the
// document edited, its undo returns to the saved state and its redo leaves
// it again.
TEST_F(SaveFixture, AfterASaveUndoReturnsToTheSavedStateAndRedoLeavesIt) {
    ASSERT_TRUE(f.document->saveToURL(package));
    EXPECT_FALSE(f.document->isDocumentEdited());
    f.document->gedcomModel().createNewRecordOfType("NOTE");
    EXPECT_TRUE(f.document->isDocumentEdited());
    while (f.document->undo().canUndo()) f.document->undo().undo();
    EXPECT_FALSE(f.document->isDocumentEdited());
    f.document->undo().redo();
    EXPECT_TRUE(f.document->isDocumentEdited());
    // The interface has to be told as well: the last edited state it was sent must agree with the
    // document's own.
    EXPECT_EQ(f.ui.edited.back(), true);
}

// A save held while its worker writes, and what is done to the database
// meanwhile: the package holds what the save wrote out as it began, the
// database keeps every change made since, its file is the package it was
// last saved as, and it is edited exactly when its state is not the one
// its file holds. A root folder stands for an edit: it is written into
// the package's attributes.
struct WhileASaveWrites : SaveFixture {
    // The worker stops at its first flush until the test opens the way.
    std::mutex mutex;
    // One condition serves both directions: the worker announces that it has arrived, the test
    // that the way is open. So each side waits with its own predicate and wakes with notify_all.
    std::condition_variable changed;
    // Read and written under the mutex, as is opened, since the worker and the test run on
    // different threads.
    bool reached = false;
    bool opened = false;
    // Bounds both waits, so a save that never arrives or a gate never opened ends in a failure and
    // not in a hang.
    static constexpr std::chrono::seconds kGiveUp{20};

    void SetUp() override {
        SaveFixture::SetUp();
        // The first save has to come before the hook is set, or it would stop at a gate that
        // nobody opens yet.
        ASSERT_TRUE(f.document->saveToURL(package));
        f.document->setPathSync([this](const fs::path&) {
            std::unique_lock lock(mutex);
            reached = true;
            changed.notify_all();
            // Waiting gives up the lock, which is what lets the test thread call open. Once opened
            // is true, later calls pass straight through, so a second save queued behind the first
            // is not held again.
            changed.wait_for(lock, kGiveUp, [this] { return opened; });
            return true;
        });
    }
    void TearDown() override {
        // The gate is opened before the wait for the worker, since a test that stopped at a failed
        // assertion may have left it held. The worker must be done before this object's mutex is
        // destroyed, because the hook uses it.
        open();
        f.document->finishOperations();
    }
    bool waitUntilReached() {
        std::unique_lock lock(mutex);
        // False means the time ran out before the worker arrived.
        return changed.wait_for(lock, kGiveUp, [this] { return reached; });
    }
    void open() {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    // Shuts the gate again for another save. It must be called while no save is running and before
    // the next one starts, or the old reached would let waitUntilReached return at once.
    void close() {
        const std::lock_guard lock(mutex);
        reached = false;
        opened = false;
    }
    static std::vector<std::string> rootsIn(const fs::path& saved) {
        const Dictionary attributes =
            PropertyList::readDictionaryFile(saved / "attributes.plist").value_or(Dictionary{});
        std::vector<std::string> roots;
        // A missing key gives an empty list, which matches a document with no roots, since that
        // key is then not written.
        if (const Value* list = attributes.get("Multimedia Root Folders"); list && list->array())
            for (const Value& root : *list->array()) roots.push_back(root.toString());
        return roots;
    }
};

TEST_F(WhileASaveWrites, TheDatabaseIsSavedOnlyInTheStateItsFileHolds) {
    enum class Meanwhile { Edit, Undo, UndoThenEdit, UndoAndRedo, SecondSave, SaveAs };
    struct Case {
        const char* name;
        bool saveAs;  // the door: Save As, else a save in place
        Meanwhile meanwhile;
    } cases[] = {
        {"in place, an edit", false, Meanwhile::Edit},
        {"in place, an Undo of what it writes", false, Meanwhile::Undo},
        {"in place, that Undo and an edit", false, Meanwhile::UndoThenEdit},
        {"in place, that Undo and Redo", false, Meanwhile::UndoAndRedo},
        {"in place, an edit and a second save", false, Meanwhile::SecondSave},
        {"in place, an edit and Save As", false, Meanwhile::SaveAs},
        {"Save As, an edit", true, Meanwhile::Edit},
        {"Save As, an Undo of what it writes", true, Meanwhile::Undo},
        {"Save As, that Undo and an edit", true, Meanwhile::UndoThenEdit},
        {"Save As, that Undo and Redo", true, Meanwhile::UndoAndRedo},
        {"Save As, an edit and a save in place", true, Meanwhile::SecondSave},
        {"Save As, an edit and another Save As", true, Meanwhile::SaveAs},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number makes each round's roots and package names its own, so leftovers of an
        // earlier round cannot be taken for this one's.
        const std::string n = std::to_string(++round);
        GEDCOMDocument& d = *f.document;
        // Gives the held save something new to write, and gives the Undo cases the step they take
        // back.
        d.addMultimediaRoot("/saved " + n + "/", -1);
        const std::vector<std::string> snapshot = d.multimediaRoot();
        const fs::path door = c.saveAs ? scratch / ("Door " + n + ".gedpkg") : *d.myFileName();
        // Copied before the save starts, because a Save As changes the document's file name.
        const fs::path untouched = *d.myFileName();
        const auto untouchedRoots = rootsIn(untouched);

        // Needed each round, since the round before left the gate open.
        close();
        // An empty optional means the callback never ran, which is a different failure from a save
        // that ran and reported an error.
        std::optional<std::pair<bool, std::string>> told, toldAfter;
        // The callback keeps a reference to the outcome, so finishOperations has to run before the
        // round ends and the outcomes go out of scope.
        const auto tell = [](auto& outcome) {
            return [&outcome](bool done, const std::string& why) { outcome.emplace(done, why); };
        };
        if (c.saveAs)
            d.startSave(door, true, d.myFileName(), tell(told));
        else
            d.startSaveInPlace(tell(told));
        // From here the save has written out its snapshot and is held, so whatever the switch does
        // comes too late to be part of it.
        ASSERT_TRUE(waitUntilReached()) << "the save never wrote";

        fs::path lastSavedAs = c.saveAs ? door : untouched;
        const std::string edit = "/meanwhile " + n + "/";
        switch (c.meanwhile) {
        case Meanwhile::Edit: d.addMultimediaRoot(edit, -1); break;
        // Takes back the "/saved" root of this round, which the held save is writing, so the file
        // ends up with one root more than the document.
        case Meanwhile::Undo: d.undo().undo(); break;
        case Meanwhile::UndoThenEdit:
            d.undo().undo();
            d.addMultimediaRoot(edit, -1);
            break;
        case Meanwhile::UndoAndRedo:
            // The roots end up as the save wrote them, so the document must count as unedited
            // although its history moved twice.
            d.undo().undo();
            d.undo().redo();
            break;
        case Meanwhile::SecondSave:
            d.addMultimediaRoot(edit, -1);
            // Asked for while the first save is still held. It has to wait its turn and then write
            // the later state, and it reports to toldAfter.
            d.startSaveInPlace(tell(toldAfter));
            break;
        case Meanwhile::SaveAs:
            d.addMultimediaRoot(edit, -1);
            lastSavedAs = scratch / ("Meanwhile " + n + ".gedpkg");
            d.startSave(lastSavedAs, true, d.myFileName(), tell(toldAfter));
            break;
        }
        // Taken while the worker is still held, so the later comparison shows whether finishing
        // the save changed the document.
        const std::vector<std::string> now = d.multimediaRoot();
        open();
        d.finishOperations();

        ASSERT_TRUE(told && told->first) << (told ? told->second : "never told");
        if (c.meanwhile == Meanwhile::SecondSave || c.meanwhile == Meanwhile::SaveAs) {
            ASSERT_TRUE(toldAfter && toldAfter->first) << (toldAfter ? toldAfter->second : "never told");
        }
        // A second save in place goes to the document's current file, which after a Save As is the
        // door, so the door then holds the later roots. In the other cases it keeps the snapshot,
        // even when another Save As follows.
        EXPECT_EQ(rootsIn(door), c.meanwhile == Meanwhile::SecondSave ? now : snapshot) << "the door's package";
        if (c.saveAs) {
            EXPECT_EQ(rootsIn(untouched), untouchedRoots) << "the package saved away from is not written again";
        }
        EXPECT_EQ(d.multimediaRoot(), now);
        ASSERT_TRUE(d.myFileName());
        EXPECT_EQ(*d.myFileName(), lastSavedAs);
        // In round 1 the file's roots end with "/saved 1/" while the document also has "/meanwhile
        // 1/", so the two differ and it is edited.
        EXPECT_EQ(d.isDocumentEdited(), rootsIn(lastSavedAs) != now);
        // States the expected answer case by case, so the test does not rest just on comparing the
        // document with its own file.
        EXPECT_EQ(d.isDocumentEdited(), c.meanwhile != Meanwhile::UndoAndRedo && c.meanwhile != Meanwhile::SecondSave &&
                                            c.meanwhile != Meanwhile::SaveAs);
        if (c.meanwhile == Meanwhile::Edit) {
            // The edit made after the snapshot stays to undo, and its undo
            // comes back to what the file holds.
            d.undo().undo();
            EXPECT_EQ(d.multimediaRoot(), snapshot);
            EXPECT_FALSE(d.isDocumentEdited());
        }
    }
}

TEST_F(SaveFixture, OtherTypesAreNotWritten) {
    std::string error;
    // A type this writer does not handle is refused with false and no message, so a caller cannot
    // count on an error text whenever a write returns false.
    EXPECT_FALSE(f.document->writeToURL(package, "WEXGEDCOMFile", std::nullopt, &error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(fs::exists(package));
}

}  // namespace
}  // namespace kl
