// Opening databases: every public GEDCOM file through detection and the
// read worker, twins in other character sets and line endings, packages
// and their damage, the character-set question, cancel, and what the
// adjustments after reading report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "DocumentTestSupport.h"
#include "support/DeepPropertyList.h"
#include "dates/DateClock.h"
#include "document/GEDCOMEncodeDecode.h"
#include "foundation/PropertyList.h"
#include "foundation/Reclaimer.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/NodePool.h"
#include "model/TextEncoding.h"
#include "model/UnicodeFolding.h"
#include "foundation/Utf8.h"
#include "support/Corpus.h"

namespace kl {
namespace {

using test::DocumentFixture;
using test::ScratchFolder;
namespace fs = std::filesystem;

// The extension is compared in lower case because the public files use both .ged and .GED. The
// lambda takes an unsigned char, since std::tolower is undefined for the negative values a plain
// char can have.
bool isGEDCOMFile(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ged";
}

// Runs while the tests are being registered, before any of them starts. Where no corpus is
// installed the list is empty, and OpenCorpus then has no cases.
std::vector<fs::path> corpusGEDCOMFiles() {
    std::vector<fs::path> files;
    for (const auto& f : test::corpusFiles())
        if (isGEDCOMFile(f)) files.push_back(f);
    return files;
}

std::string caseName(const fs::path& path) {
    std::string name = fs::relative(path, test::corpusFolder()).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// ---- the corpus: open, save as a package, reopen, same text

class OpenCorpus : public testing::TestWithParam<fs::path> {};
// Without this GoogleTest reports a failure for a parameterized suite that ends up with no cases,
// which is what an absent corpus gives.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OpenCorpus);

TEST_P(OpenCorpus, OpensAndSurvivesAPackageRoundTrip) {
    DocumentFixture f;
    std::string error;
    const bool opened = f.import(GetParam(), &error);
    // The one corpus file that must be refused. It is known by its name, so a renamed copy would
    // be expected to open.
    if (GetParam().filename() == "bogus.ged") {
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, "The file does not appear to be a GEDCOM file.");
        return;
    }
    ASSERT_TRUE(opened) << error;
    // An import counts as edited from the start, since its records are not yet in any package. A
    // package opened from disk does not, as the last line of this test checks.
    EXPECT_TRUE(f.document->isDocumentEdited());
    ASSERT_TRUE(f.document->gedcomModel().header());

    ScratchFolder scratch;
    // The name of the package also decides the name of the GEDCOM file within it: Round
    // Trip.gedpkg holds Round Trip.ged.
    const fs::path package = scratch / "Round Trip.gedpkg";
    ASSERT_TRUE(f.document->saveToURL(package, &error)) << error;
    // Taken after the save, so it includes whatever saving does to the records. The trailer is not
    // a record and is therefore added by hand in the comparison below.
    const std::string saved = test::recordsText(*f.document);
    EXPECT_EQ(test::readFile(package / "Round Trip.ged"), saved + "0 TRLR\n");

    // A second fixture reads the package, so nothing still held by the first document can hide
    // something the save left out.
    DocumentFixture again;
    ASSERT_TRUE(again.openPackage(package, &error)) << error;
    EXPECT_EQ(test::recordsText(*again.document), saved);
    EXPECT_FALSE(again.document->isDocumentEdited());
}

KL_CORPUS_PRESENCE_TEST(ReadingCorpus)

INSTANTIATE_TEST_SUITE_P(Files, OpenCorpus, testing::ValuesIn(corpusGEDCOMFiles()),
                         [](const auto& info) { return caseName(info.param); });

// ---- twins: the same records in another character set or line ending

// ANSEL is decoded to base letters followed by combining marks, where the
// UTF-8 twins use precomposed letters; and the ANSEL alif has two readings
// (U+02BC and U+02BE). Twins are compared with both differences taken out.
std::string canonical(std::string_view text) {
    std::string out;
    // The index moves by the number of bytes each character took, as UTF-8 characters differ in
    // length; the loop header therefore has no increment.
    for (size_t i = 0; i < text.size();) {
        size_t count = 1;
        char32_t cp = utf8::decodeAt(text, i, &count);
        i += count;
        // Folds the second reading of the alif onto the first, so that either one compares equal.
        if (cp == 0x02BE) cp = 0x02BC;
        char32_t base = 0;
        std::u32string marks;
        // A letter such as é is written as e followed by the combining acute accent, which is how
        // the ANSEL side already has it. Characters without a decomposition, such as Ł, go through
        // unchanged.
        if (unicode::decompose(cp, &base, &marks)) {
            utf8::append(out, base);
            for (char32_t m : marks) utf8::append(out, m);
        } else {
            utf8::append(out, cp);
        }
    }
    return out;
}

// Both paths are relative to the corpus folder. The file is the one under test, and its twin
// supplies the expected text.
struct Twin {
    const char* file;
    const char* twin;
    // Looked for in the text as read, before canonical() is applied. A letter that ANSEL decodes
    // into base and mark would not be found in its precomposed form, so the ANSEL rows use Ł and
    // Æ, which do not decompose.
    const char* mustContain;  // a character only a right decoding gives
};

const Twin kTwins[] = {
    {"gedcom555/555SAMPLE16BE.GED", "gedcom555/555SAMPLE.GED", "Robert Eugene /Williams/"},
    {"gedcom555/555SAMPLE16LE.GED", "gedcom555/555SAMPLE.GED", "Robert Eugene /Williams/"},
    {"gedcom-parse/ansel.ged", "gedcom-parse/anselutf8.ged", "Ł"},
    {"eichmann/ANSEL.GED", "gedcom-parse/anselutf8.ged", "Æ"},
    {"eichmann/LTERCR.GED", "eichmann/LTERLF.GED", ""},
    {"eichmann/LTERCRLF.GED", "eichmann/LTERLF.GED", ""},
    {"eichmann/LTERLFCR.GED", "eichmann/LTERLF.GED", ""},
    {"eichmann/ULHBOMCL.GED", "eichmann/UHLBOMCL.GED", "Ж"},
    {"eichmann/ULHCL.GED", "eichmann/UHLBOMCL.GED", "Ж"},
    {"gedcom-parse/uhlcl.ged", "eichmann/UHLBOMCL.GED", "Ж"},
    {"gedcom-parse/ulhc.ged", "eichmann/UHLBOMCL.GED", "Ж"},
    {"gedcom-parse/ulhl.ged", "eichmann/UHLBOMCL.GED", "Ж"},
    {"gedcom-parse/ulhlc.ged", "eichmann/UHLBOMCL.GED", "Ж"},
    {"gedcom-parse/ulhcl.ged", "eichmann/UHLBOMCL.GED", "Ж"},
};

class Twins : public testing::TestWithParam<Twin> {};

// The records below the header are compared: headers name their own file
// and encoding. A twin that is UTF-8 yet still declares ANSEL is read as
// the UTF-8 it is.
TEST_P(Twins, ReadTheSameText) {
    const fs::path file = test::corpusFolder() / GetParam().file;
    const fs::path twin = test::corpusFolder() / GetParam().twin;
    // Checked for each row, so a corpus that holds only some of the files still runs the twins it
    // has.
    if (!fs::exists(file) || !fs::exists(twin)) GTEST_SKIP() << "corpus not present";
    // Records a read makes of embedded notes carry their creation time.
    DateClock::setSource([] { return DateClock::LocalTime{2024, 6, 1, 12, 0, 0}; });
    // The clock is shared by the process, and a failing ASSERT leaves the test early. Resetting it
    // in a destructor makes sure the fixed time does not reach the tests that follow.
    struct RestoreClock {
        ~RestoreClock() { DateClock::setSource({}); }
    } restoreClock;
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(file, &error)) << error;
    // The second argument leaves the header out. It is passed for both documents, or the
    // comparison would fail on file names and encodings.
    const std::string text = test::recordsText(*f.document, false);

    ScratchFolder scratch;
    std::string twinBytes = test::readFile(twin);
    // Only the declaration is changed, and only when the bytes are valid UTF-8; a twin that really
    // is ANSEL keeps its header. Old and new text are both 12 characters long, and the change goes
    // into a scratch copy, never into the corpus.
    if (const size_t at = twinBytes.find("1 CHAR ANSEL"); at != std::string::npos && isValidUTF8(twinBytes))
        twinBytes.replace(at, 12, "1 CHAR UTF-8");
    test::writeFile(scratch / "twin.ged", twinBytes);
    DocumentFixture t;
    ASSERT_TRUE(t.import(scratch / "twin.ged", &error)) << error;
    // Both sides go through canonical(), since either of them may hold the precomposed or the
    // decomposed form.
    EXPECT_EQ(canonical(text), canonical(test::recordsText(*t.document, false)));
    EXPECT_NE(text.find(GetParam().mustContain), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Twins, testing::ValuesIn(kTwins), [](const auto& info) {
    return test::corpusFolder().empty() ? std::string("x") : caseName(test::corpusFolder() / info.param.file);
});

// ---- the character-set question

struct QuestionCase {
    const char* label;
    const char* charLine;
    // What the question should offer as the name found in the file: the CHAR value without the
    // surrounding blanks and in capitals, so mystery becomes MYSTERY.
    std::optional<std::string> guess;
};

// Only a set the reader does not know is asked about.
const QuestionCase kQuestions[] = {
    {"UnknownName", "1 CHAR KOI8-R\n", "KOI8-R"},
    {"UnknownNameLowerCase", "1   char   mystery\n", "MYSTERY"},
};

class Question : public testing::TestWithParam<QuestionCase> {
protected:
    // The CHAR line is the only part that differs between rows. The surname is the two UTF-8 bytes
    // of é, which shows both whether the suggestion is drawn from the bytes and whether the chosen
    // set was used.
    void SetUp() override {
        test::writeFile(scratch / "asked.ged", std::string("0 HEAD\n") + GetParam().charLine +
                                                   "0 @I1@ INDI\n1 NAME Ann /\xC3\xA9/\n0 TRLR\n");
    }
    ScratchFolder scratch;
};

TEST_P(Question, AsksWithTheFilesValueAsGuess) {
    DocumentFixture f;
    // The double answers at once with set 4, UTF-8, in place of a user.
    f.question = test::QuestionDouble(CharacterSetChoice{4, "UTF-8"});
    std::string error;
    ASSERT_TRUE(f.import(scratch / "asked.ged", &error)) << error;
    // The answer must settle the matter; a read that tried again and asked twice would fail here.
    EXPECT_EQ(f.question.asked, 1);
    // The guess comes from the header and the suggestion below from the bytes, so the two can
    // disagree: here the header names an unknown set while the content is plain UTF-8.
    EXPECT_EQ(f.question.lastGuess, GetParam().guess);
    EXPECT_EQ(f.question.lastSuggested, 4u) << "the file's bytes are UTF-8";
    EXPECT_NE(test::recordsText(*f.document).find("Ann /\xC3\xA9/"), std::string::npos);
}

TEST_P(Question, CancelRefusesTheFile) {
    DocumentFixture f;
    // An answer without a value stands for the Cancel button.
    f.question = test::QuestionDouble(std::nullopt);
    std::string error;
    // The read must not fall back to the set it would have suggested: without an answer the file
    // stays closed.
    EXPECT_FALSE(f.import(scratch / "asked.ged", &error));
    EXPECT_EQ(error, "The character set could not be determined and the user cancelled selection of one.");
}

INSTANTIATE_TEST_SUITE_P(Lines, Question, testing::ValuesIn(kQuestions),
                         [](const auto& info) { return info.param.label; });

// ---- refusals with their exact texts

struct RefusalCase {
    const char* label;
    std::function<void(const fs::path&)> make;  // writes "x" under the folder
    // The type is handed to open() as given and not derived from the path, so a row can present a
    // plain file as a package.
    const char* type;
    const char* message;  // "{x}" stands for the path
};

// Each row sets up one fault and leaves the rest in order, so that the message can only come from
// that fault. Rows about the attribute list therefore also write a readable GEDCOM file.
const RefusalCase kRefusals[] = {
    {"MissingFile", [](const fs::path&) {}, GEDCOMDocument::kGEDCOMType, "Error creating a handle to read the file."},
    {"EmptyFile", [](const fs::path& p) { test::writeFile(p, ""); }, GEDCOMDocument::kGEDCOMType,
     "The file's GEDCOM data could not be read."},
    {"NotGEDCOM", [](const fs::path& p) { test::writeFile(p, "hello\n0 HEAD\n"); }, GEDCOMDocument::kGEDCOMType,
     "The file does not appear to be a GEDCOM file."},
    {"MissingPackage", [](const fs::path&) {}, GEDCOMDocument::kPackageType,
     "The database package '{x}' was not found."},
    {"PackageThatIsAFile", [](const fs::path& p) { test::writeFile(p, "0 HEAD\n0 TRLR\n"); },
     GEDCOMDocument::kPackageType, "'{x}' is not a Kinlore II database package."},
    {"PackageWithoutAttributes",
     [](const fs::path& p) { test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n"); }, GEDCOMDocument::kPackageType,
     "The database package has no file attributes list."},
    {"PackageAttributesNotADictionary",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // A readable property list whose top value is an array; this fault must be told apart
         // from a list that cannot be parsed at all.
         PropertyList::writeFile(Value(Array{Value(1)}), p / "attributes.plist");
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\" does not hold a dictionary."},
    // Lists that would overflow the reading thread's stack (libplist recurses
    // per level) are refused from their bytes.
    {"PackageAttributesNestedMillionsDeep",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // A million levels have to be counted without recursing once per level, because that is
         // exactly what would exhaust the stack.
         test::writeFile(p / "attributes.plist", test::deepXMLPropertyList(1000000));
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\": The property list is nested too deeply."},
    {"PackageAttributesBinaryNestedDeep",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // The binary form has no tags to count, so its depth must be found in another way, yet
         // the user sees the same message.
         test::writeFile(p / "attributes.plist", test::deepBinaryPropertyList(200000));
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\": The property list is nested too deeply."},
    // Tags a scan for '<' and '>' misreads nest as XML has them.
    {"PackageAttributesQuotedEmptyTagsMillionsDeep",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         test::writeFile(p / "attributes.plist", test::deepXMLPropertyList(1000000, test::DeepForm::QuotedEmptyTag));
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\": The property list is nested too deeply."},
    {"PackageAttributesQuotedInstructionEndsMillionsDeep",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // This form is refused for a different reason than its neighbours: the text is found to
         // hold several values at its top, which is not allowed at any depth.
         test::writeFile(p / "attributes.plist",
                         test::deepXMLPropertyList(1000000, test::DeepForm::QuotedInstructionEnd));
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\": The property list holds more than one "
     "value at its top."},
    {"PackageAttributesQuotedEmptyTagsOneBeyondTheBound",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // The smallest depth that is refused. AttributesNestedToTheBoundOpen opens the same form
         // at maxDepth + 1, so the two tests together pin the bound from both sides.
         test::writeFile(p / "attributes.plist",
                         test::deepXMLDictionary(PropertyList::maxDepth + 2, test::DeepForm::QuotedEmptyTag));
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\": The property list is nested too deeply."},
    {"PackageAttributesQuotedCloseInInstructionsOneBeyondTheBound",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // The same edge for the other form, where the closing sequence stands in quotes inside an
         // instruction; AttributesNestedToTheBoundOpen has its counterpart too.
         test::writeFile(p / "attributes.plist",
                         test::deepXMLDictionary(PropertyList::maxDepth + 2, test::DeepForm::QuotedCloseInInstruction));
     },
     GEDCOMDocument::kPackageType,
     "The file attributes dictionary is corrupted. \"{x}/attributes.plist\": The property list is nested too deeply."},
    {"PackageWithoutGEDCOM",
     [](const fs::path& p) {
         // No GEDCOM file is written in this row, so the package folder has to be made before the
         // attribute list can go into it.
         fs::create_directories(p);
         PropertyList::writeFile(Value(Dictionary{{"Version", 1}}), p / "attributes.plist");
     },
     GEDCOMDocument::kPackageType, "The file's GEDCOM data could not be read."},
    {"PackageInUnknownEncoding",
     [](const fs::path& p) {
         test::writeFile(p / "x.ged", "0 HEAD\n0 TRLR\n");
         // The GEDCOM file is present and readable, but the attributes name an encoding number the
         // reader does not have. It must say so instead of trying another set.
         PropertyList::writeFile(Value(Dictionary{{"Encoding", 77}}), p / "attributes.plist");
     },
     GEDCOMDocument::kPackageType, "The file's GEDCOM data could not be read due to encoding error."},
    {"UnknownType", [](const fs::path& p) { test::writeFile(p, "0 HEAD\n0 TRLR\n"); }, "WEXSomethingElse",
     "The file has unrecognized file type."},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

// Builds the row's file or folder at x, opens it under the row's type and compares the whole
// message, since these texts are shown to the user word for word.
TEST_P(Refusal, FailsWithItsMessage) {
    ScratchFolder scratch;
    const fs::path path = scratch / "x";
    GetParam().make(path);
    DocumentFixture f;
    std::string error;
    EXPECT_FALSE(f.open(path, GetParam().type, &error));
    std::string message = GetParam().message;
    // The scratch path is known only at run time, so it is put in here. Each message holds the
    // mark at most once, and one without it is compared as it stands.
    if (const size_t at = message.find("{x}"); at != std::string::npos) message.replace(at, 3, path.string());
    EXPECT_EQ(error, message);
    // The status has to say Failed and not Cancelled, as a caller may treat the two differently.
    EXPECT_EQ(f.document->readWriteStatus(), GEDCOMDocument::Failed);
}

INSTANTIATE_TEST_SUITE_P(Files, Refusal, testing::ValuesIn(kRefusals), [](const auto& info) { return info.param.label; });

// ---- packages

struct PackageFixture : testing::Test {
    ScratchFolder scratch;
    // Built from scratch, so it must stay declared after it: members are initialized in the order
    // of their declaration.
    fs::path package = scratch / "Family.gedpkg";
    // Writes over files of the same name but removes nothing, so a second call in one test leaves
    // earlier files in the package. Passing no settings writes no list; it does not delete one
    // that is already there.
    void writePackage(const Dictionary& attributes, std::optional<Dictionary> settings, const std::string& gedName,
                      const std::string& text) {
        test::writeFile(package / gedName, text);
        PropertyList::writeFile(Value(attributes), package / "attributes.plist");
        if (settings) PropertyList::writeFile(Value(*settings), package / "settings.plist");
    }
};

// Has both a header and a submitter, the two records a read would otherwise add, so a package made
// from it has no cause to open as edited.
const char* kSmallTree =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n0 @I1@ INDI\n1 NAME Ann /Smith/\n1 _UID 1111\n"
    "0 @SUBM@ SUBM\n1 NAME Me\n1 _UID 2222\n0 TRLR\n";

TEST_F(PackageFixture, WithoutSettingsOpensUneditedAndNamesItsFileAfterTheFolder) {
    // The attributes name no GEDCOM file, so the reader has to derive Family.ged from the folder
    // name Family.gedpkg.
    writePackage(Dictionary{{"Version", 3}}, std::nullopt, "Family.ged", kSmallTree);
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.openPackage(package, &error)) << error;
    EXPECT_EQ(f.document->version(), 3);
    EXPECT_EQ(f.document->sourceGEDCOM(), "Family.ged");
    EXPECT_FALSE(f.document->firstSelectedAlbum());
    EXPECT_FALSE(f.document->isDocumentEdited());
    EXPECT_EQ(f.document->gedcomModel().numberOfType("INDI"), 1u);
    // With no stored print settings the document must report the defaults rather than an empty
    // value.
    EXPECT_EQ(f.document->printInfo(), GEDCOMDocument::defaultPrintInfo());
}

// Lists nested as deeply as the reader takes, in either form a scan for
// tags misreads, open.
TEST_F(PackageFixture, AttributesNestedToTheBoundOpen) {
    // Each round writes the same two files again and opens them with a new document, so neither
    // form can profit from the state of the other.
    for (const auto form : {test::DeepForm::QuotedEmptyTag, test::DeepForm::QuotedCloseInInstruction}) {
        test::writeFile(package / "Family.ged", kSmallTree);
        // One level more would be refused, as the rows of kRefusals show. The version entry is
        // placed in the same dictionary to prove that the list was really read and not just passed
        // over.
        test::writeFile(package / "attributes.plist",
                        test::deepXMLDictionary(PropertyList::maxDepth + 1, form, "<key>Version</key><integer>3</integer>"));
        DocumentFixture f;
        std::string error;
        ASSERT_TRUE(f.openPackage(package, &error)) << error;
        EXPECT_EQ(f.document->version(), 3);
        EXPECT_EQ(f.document->gedcomModel().numberOfType("INDI"), 1u);
    }
}

TEST_F(PackageFixture, ReadsTheNamedGEDCOMFileButNeverOutsideThePackage) {
    // The folder name would lead to Family.ged, which does not exist here; only the entry in the
    // attributes leads to Other.ged.
    writePackage(Dictionary{{"GEDCOM File Name", "Other.ged"}}, Dictionary{{"WEXSelectedAlbum", "FAM"}}, "Other.ged",
                 kSmallTree);
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.openPackage(package, &error)) << error;
    EXPECT_EQ(f.document->sourceGEDCOM(), "Other.ged");
    EXPECT_EQ(f.document->firstSelectedAlbum(), "FAM");

    // The outside file is a valid tree, so it is its place and not its content that gets it
    // refused.
    test::writeFile(scratch / "outside.ged", kSmallTree);
    // Other.ged is still in the package, but the reader must not fall back to it: a name that
    // leads out of the package ends the open.
    writePackage(Dictionary{{"GEDCOM File Name", "../outside.ged"}}, std::nullopt, "Other.ged", kSmallTree);
    EXPECT_FALSE(f.openPackage(package, &error));
    EXPECT_EQ(error, "The file's GEDCOM data could not be read.");
}

// A package's files may be links, but a list that never ends and a GEDCOM
// file outside the package are refused rather than read.
TEST_F(PackageFixture, LinksToDevicesAndOutsideFilesAreNotRead) {
    test::writeFile(scratch / "outside.ged", kSmallTree);
    // The attributes name Other.ged while the records are written to Inside.ged, so the link made
    // next is the only thing that can stand under the expected name.
    writePackage(Dictionary{{"GEDCOM File Name", "Other.ged"}}, std::nullopt, "Inside.ged", kSmallTree);
    fs::create_symlink(scratch / "outside.ged", package / "Other.ged");
    DocumentFixture f;
    std::string error;
    EXPECT_FALSE(f.openPackage(package, &error));
    EXPECT_EQ(error, "The file's GEDCOM data could not be read.");

    fs::remove(package / "Other.ged");
    // A relative link is resolved from the folder it lies in, so this one ends inside the package
    // and is followed, unlike the one before it.
    fs::create_symlink("Inside.ged", package / "Other.ged");
    ASSERT_TRUE(f.openPackage(package, &error)) << error;
    EXPECT_EQ(f.document->gedcomModel().numberOfType("INDI"), 1u);

    // An endless settings list is passed over like a damaged one; an
    // endless attribute list is the package's fault, named.
    fs::create_symlink("/dev/zero", package / "settings.plist");
    // The package is otherwise the one that just opened, so the endless settings list is the only
    // thing that is new.
    DocumentFixture g;
    ASSERT_TRUE(g.openPackage(package, &error)) << error;
    fs::remove(package / "attributes.plist");
    // The device never reaches an end, so it has to be recognised by its kind before reading
    // starts; a limit by file size would not help, as it reports none.
    fs::create_symlink("/dev/zero", package / "attributes.plist");
    DocumentFixture h;
    EXPECT_FALSE(h.openPackage(package, &error));
    // Only the end of the message is compared, because the text before it holds the scratch path.
    EXPECT_NE(error.find("attributes.plist\" is not a regular file"), std::string::npos) << error;
}

// A settings list of a few kilobytes that would make one string, long,
// short or empty, millions of times over is passed over as a damaged one is: the package
// opens with its records and the settings' defaults, and the list stays as
// it was. One that makes its string fewer times is read whole.
TEST_F(PackageFixture, SettingsMakingMoreThanTheLargestListHoldsArePassedOver) {
    // This entry sits in each shared list beside the repeated strings. If the list is read, FAM
    // becomes the selected album; if it is passed over, no album is selected.
    const std::pair<std::string, std::string> album{"WEXSelectedAlbum", "FAM"};
    // The rows reach the limits by different ways. The first makes 4,000,000 strings and 200 GB of
    // text; the third makes as many strings but only 64 MB; the fourth makes 8,381,025 values with
    // no text at all. The last makes 10,000 strings of 1,000 bytes, 10 MB together, and is read.
    const struct {
        const char* name;
        std::string list;
        std::optional<std::string> album;
    } cases[] = {
        {"2,000 x 2,000 x 50,000 bytes", test::sharedBinaryPropertyList("Shared", 2000, 2000, 50000, album), {}},
        {"1,000 x 1,000 x 1,000 bytes", test::sharedBinaryPropertyList("Shared", 1000, 1000, 1000, album), {}},
        {"2,000 x 2,000 x 16 bytes", test::sharedBinaryPropertyList("Shared", 2000, 2000, 16, album), {}},
        {"2,895 x 2,895 empty strings at the top", test::eightMillionValuesList(), {}},
        {"100 x 100 x 1,000 bytes", test::sharedBinaryPropertyList("Shared", 100, 100, 1000, album), "FAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without settings, so the list written next is the only one in the package,
        // replacing that of the round before.
        writePackage(Dictionary{{"Version", 3}}, std::nullopt, "Family.ged", kSmallTree);
        test::writeFile(package / "settings.plist", c.list);
        DocumentFixture f;
        std::string error;
        ASSERT_TRUE(f.openPackage(package, &error)) << error;
        EXPECT_EQ(f.document->firstSelectedAlbum(), c.album);
        EXPECT_EQ(f.document->version(), 3);
        EXPECT_EQ(f.document->gedcomModel().numberOfType("INDI"), 1u);
        // Opening must not repair or replace the list on disk; the bytes are compared to make sure
        // it was only read.
        EXPECT_EQ(test::readFile(package / "settings.plist"), c.list);
    }
}

TEST_F(PackageFixture, WrongTypedEntriesKeepTheirDefaults) {
    // Nearly all of these values have the wrong type for their key. The data under Browser
    // PrintInfo has the right type, but its two bytes do not hold print settings. Each entry must
    // fall back alone, without refusing the package.
    writePackage(Dictionary{{"Version", "seven"},
                            {"Multimedia Root Folders", "/not/an/array/"},
                            {"Save Thumbnails", "YES"},
                            {"Encoding", "30"},
                            {"Record Album Listings", Dictionary{}},
                            {"Index Column Settings", Array{}},
                            {"Index PrintInfo", "not data"},
                            {"Browser PrintInfo", Data{'x', 'y'}}},
                 Dictionary{{"WEXSelectedAlbum", 12}}, "Family.ged", kSmallTree);
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.openPackage(package, &error)) << error;
    EXPECT_EQ(f.document->version(), 0);
    EXPECT_TRUE(f.document->multimediaRoot().empty());
    EXPECT_FALSE(f.document->saveThumbnailsInFile());
    // The text 30 is not turned into the number 30; the encoding stays at 4, the number that
    // stands for UTF-8 in the question tests.
    EXPECT_EQ(f.document->gedcomModel().encoding(), 4);
    EXPECT_FALSE(f.document->firstSelectedAlbum());
    EXPECT_EQ(f.document->printInfo(), GEDCOMDocument::defaultPrintInfo());
    EXPECT_EQ(f.document->browserInfo(), GEDCOMDocument::defaultPrintInfo());
}

TEST_F(PackageFixture, ReadsThumbnailsAsStoredBytes) {
    writePackage(Dictionary{{"Save Thumbnails", true}}, std::nullopt, "Family.ged", kSmallTree);
    // The file name is the record ID with both its at signs. The content starts with bytes that
    // are not valid UTF-8, so it would be altered if it were ever treated as text.
    test::writeFile(package / "thumbs" / "@O1@.jpg", "\xFF\xD8jpeg");
    DocumentFixture f;
    ASSERT_TRUE(f.openPackage(package));
    EXPECT_EQ(f.document->getThumbnail("@O1@"), "\xFF\xD8jpeg");
    // The count shows that the thumbnail was taken into the document, not merely found on disk
    // when asked for.
    EXPECT_EQ(f.document->thumbnailCount(), 1u);
    EXPECT_TRUE(f.document->saveThumbnailsInFile());
}

// ---- cancel and the adjustments

TEST(DocumentReading, CancelEndsWithTheCancelledText) {
    // The Cancel comes as soon as the wait begins, but a read that has
    // already finished rightly stands; tens of thousands of records keep
    // this one running well past that moment, even in a warm process.
    ScratchFolder scratch;
    std::string text = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= 40000; ++i)
        text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Ann /Lind/\n1 BIRT\n2 DATE 1 MAR 1850\n";
    text += "0 TRLR\n";
    test::writeFile(scratch / "a.ged", text);
    DocumentFixture f;
    f.ui.cancel = true;
    std::string error;
    EXPECT_FALSE(f.import(scratch / "a.ged", &error));
    EXPECT_EQ(error, "File read cancelled");
    // A cancelled read has a status of its own, so that callers can tell the user's choice from a
    // damaged file.
    EXPECT_EQ(f.document->readWriteStatus(), GEDCOMDocument::Cancelled);
}

// The window-free waits of a read and a save, given an hour: the worker's
// end must end them, or the test hangs.
TEST(DocumentReading, TheWorkersEndEndsTheWaitOfAReadAndASave) {
    // Both overrides ignore the duration they are given and pass an hour to the base class, so the
    // waiting code under test is that of DocumentUI itself.
    class HourLongWaits : public DocumentUI {
    public:
        bool pauseIn(KLProgress& task, double) override { return DocumentUI::pauseIn(task, 3600.0); }
        void runProgress(KLProgress& task, const std::string& title, const std::string& label, double) override {
            DocumentUI::runProgress(task, title, label, 3600.0);
        }
    } ui;
    ScratchFolder scratch;
    test::writeFile(scratch / "a.ged", kSmallTree);
    // Declared after ui and so destroyed before it; the document keeps a pointer to the interface
    // and must not outlive it.
    GEDCOMDocument document;
    document.setUI(&ui);
    std::string error;
    ASSERT_TRUE(document.readFromURL(scratch / "a.ged", GEDCOMDocument::kGEDCOMType, &error)) << error;
    // The save waits through the same interface, so it would hang just as the read would if its
    // worker failed to end the wait.
    EXPECT_TRUE(document.saveToURL(scratch / "a.gedpkg", &error)) << error;
    EXPECT_EQ(document.readWriteStatus(), GEDCOMDocument::Done);
}

// Closing frees the records on the reclaimer's thread; what an undo or a
// clipboard still holds stays alive there too.
TEST(DocumentReading, AClosedDocumentsRecordsAreFreedLaterUnlessHeld) {
    ScratchFolder scratch;
    test::writeFile(scratch / "a.ged", kSmallTree);
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "a.ged"));
    // A reference into the document, valid only until the reset below, so both records are fetched
    // through it beforehand.
    const GEDCOMModel& model = f.document->gedcomModel();
    std::shared_ptr<GEDCOMRecord> held = model.recordWithID("@I1@");
    // A weak pointer watches the submitter without keeping it alive, while held is a real owner,
    // as an undo step would be.
    std::weak_ptr<GEDCOMRecord> dropped = model.recordWithID("@SUBM@");
    // Both records must exist before the close, or the later check that one of them has expired
    // would pass for the wrong reason.
    ASSERT_TRUE(held && !dropped.expired());
    f.document.reset();
    // Waits until the reclaimer's thread has done its work; without it the next check would race
    // with the freeing.
    Reclaimer::drain();
    EXPECT_TRUE(dropped.expired());
    // The record must still have its structures: freeing the rest of the tree may not take apart a
    // record that somebody holds.
    ASSERT_TRUE(held->findStructureWithTag("NAME"));
}

// Closing the last database gives the node pool's memory back to the
// system; while another is open the pool keeps it for the next tree. In a
// process of its own, where no other test's tree is alive.
class DocumentClosing : public ::testing::Test {
protected:
    // In this style GoogleTest starts the test program again for the death test instead of only
    // forking, which gives the body a fresh process free of the threads and trees of earlier
    // tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DocumentClosing, TheLastCloseGivesTheNodePoolBack) {
    KL_SKIP_WITHOUT_CORPUS();
    // Runs in the child process, where a failed EXPECT would not reach the parent. Each check
    // therefore ends the process with a number of its own, and the exit code tells which step went
    // wrong.
    const auto body = [] {
        const fs::path royal = test::corpusFolder() / "gedcom-parse/compat-paf2.ged";
        const auto check = [](bool ok, int code) {
            // Leaves at once without running destructors or exit handlers, so the code reported is
            // the one given here.
            if (!ok) std::_Exit(code);
        };
        DocumentFixture first, second;
        check(first.import(royal) && second.import(royal), 10);
        // Measured with both trees loaded, as the amount the pool must still hold after the first
        // of them is closed.
        const std::size_t reserved = NodePool::reservedBytes();
        check(reserved > 0 && NodePool::liveBlocks() > 0, 11);
        first.document.reset();
        Reclaimer::drain();
        // The amount must be exactly the same, not just above zero: while the second database is
        // open, nothing goes back to the system.
        check(NodePool::reservedBytes() == reserved, 12);
        second.document.reset();
        Reclaimer::drain();
        // First no block may be in use, then no memory may be reserved. The separate codes 13 and
        // 14 tell a record that was kept alive from a pool that did not let go.
        check(NodePool::liveBlocks() == 0, 13);
        check(NodePool::reservedBytes() == 0, 14);
        // And a database opened after it reads as before.
        check(first.import(royal) && first.document->gedcomModel().numberOfType("INDI") > 3000, 15);
        std::_Exit(0);
    };
    // Any of the codes 10 to 15 fails here, as only a body that reached its last line exits with
    // 0.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

// The worker has finished when the user's Cancel arrives (the panel had not
// closed yet): the finished read stands and the document opens.
TEST(DocumentReading, ACancelAfterTheReadFinishedLeavesItDone) {
    ScratchFolder scratch;
    test::writeFile(scratch / "a.ged", kSmallTree);
    DocumentFixture f;
    // The double lets the worker finish first and cancels only then, unlike cancel, which strikes
    // as soon as the wait begins.
    f.ui.cancelLate = true;
    std::string error;
    EXPECT_TRUE(f.import(scratch / "a.ged", &error)) << error;
    EXPECT_EQ(f.document->readWriteStatus(), GEDCOMDocument::Done);
    // The import keeps its path until importFileName() is called, and that call is not made here.
    EXPECT_EQ(f.document->myFileName(), scratch / "a.ged");
    EXPECT_GT(f.document->gedcomModel().numberOfType("INDI"), 0u);
    // A failed read stays failed too.
    test::writeFile(scratch / "bad.gedpkg" / "attributes.plist", "not a list");
    // The late Cancel is still switched on, so this shows that it cannot turn a failure into a
    // cancelled read either.
    EXPECT_FALSE(f.openPackage(scratch / "bad.gedpkg", &error));
    EXPECT_EQ(f.document->readWriteStatus(), GEDCOMDocument::Failed);
    EXPECT_TRUE(error.starts_with("The file attributes dictionary is corrupted. ")) << error;
}

// The worker's own change (an import is edited) is not news on its thread;
// the window reads the edited state when it is made.
TEST(DocumentReading, AnImportIsEditedWithoutNewsFromTheWorker) {
    ScratchFolder scratch;
    test::writeFile(scratch / "a.ged", kSmallTree);
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "a.ged"));
    EXPECT_TRUE(f.document->isDocumentEdited());
    // Counts what the interface heard on a thread other than its own. The edited mark above is set
    // all the same, so it has to be read from the document once the import is over.
    EXPECT_EQ(f.ui.offThread, 0);
}

TEST(DocumentReading, AddsMissingSubmitterAndHeaderInThatOrder) {
    ScratchFolder scratch;
    // The file begins directly with a person, so the header and the submitter both have to be made
    // by the read.
    test::writeFile(scratch / "bare.ged", "0 @I1@ INDI\n1 NAME Ann /Smith/\n0 TRLR\n");
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(scratch / "bare.ged", &error)) << error;
    const std::string message = f.document->readWriteMessage().value_or("");
    // Only the beginning is compared, since other adjustments may add their own messages after
    // these two.
    EXPECT_TRUE(message.starts_with("Changes: added Submitter, added Header")) << message;
    EXPECT_EQ(f.document->gedcomModel().numberOfType("SUBM"), 1u);
    EXPECT_TRUE(f.document->gedcomModel().header());
    // Built from the name of the imported file without its extension, so bare.ged gives the name
    // in brackets.
    EXPECT_EQ(f.document->importFileName(), "Untitled (from bare)");
    // After that call the document has no file of its own any more, so the imported GEDCOM file is
    // not taken for its place on disk.
    EXPECT_FALSE(f.document->myFileName());
    // The name is handed out once. A later caller gets none, while importedName() goes on
    // returning it.
    EXPECT_FALSE(f.document->importFileName());
    EXPECT_EQ(f.document->importedName(), "Untitled (from bare)") << "the first answer is kept";
}

// Windows-1252 has five unassigned bytes; a file declaring it that holds
// one is read, and the read says how many characters were lost.
TEST(DocumentReading, ReportsCharactersTheDeclaredSetCouldNotDecode) {
    ScratchFolder scratch;
    // The byte E9 is é in Windows-1252 and 81 is one of the unassigned ones. The file thus holds
    // one good and one bad character above ASCII, and the count in the message must be 1.
    test::writeFile(scratch / "w.ged", "0 HEAD\n1 CHAR WINDOWS\n0 @I1@ INDI\n1 NAME Ren\xE9 /X\x81/\n0 TRLR\n");
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(scratch / "w.ged", &error)) << error;
    EXPECT_NE(f.document->readWriteMessage().value_or("").find("encountered 1 invalid characters"), std::string::npos)
        << f.document->readWriteMessage().value_or("");
    // The lost character may not spoil the rest: é still has to be decoded by the declared set.
    EXPECT_NE(test::recordsText(*f.document).find("René"), std::string::npos);
}

TEST(DocumentReading, UTF8ThatIsNotFallsBackWithTheReadAlert) {
    ScratchFolder scratch;
    // E9 opens a three-byte sequence in UTF-8, but a blank follows it, so the declared set cannot
    // be right. In ISO Latin 1 the same byte is é, which is what the last check looks for.
    test::writeFile(scratch / "l.ged", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ren\xE9 /X/\n0 TRLR\n");
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "l.ged"));
    // Exactly one alert: the user is told of the change of character set once, not for each bad
    // character.
    ASSERT_EQ(f.ui.alerts.size(), 1u);
    EXPECT_EQ(f.ui.alerts[0][0],
              "The character set in the file (UTF-8) did not work so it was read by guessing ISO Latin 1 characters "
              "instead.");
    EXPECT_NE(test::recordsText(*f.document).find("René"), std::string::npos);
}

TEST(DocumentReading, ImportedHeaderSaysUTF8AndRootIsTheFilesFolder) {
    ScratchFolder scratch;
    // The file goes into a subfolder with a known name, so the root folder can be checked by its
    // ending although the scratch path varies.
    test::writeFile(scratch / "sub" / "a.ged", "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n");
    DocumentFixture f;
    ASSERT_TRUE(f.import(scratch / "sub" / "a.ged"));
    // The header declared ANSEL, but the records are now held as UTF-8. Keeping the old
    // declaration would make an export claim a set it is not written in.
    EXPECT_NE(f.document->gedcomModel().header()->gedcomString().find("1 CHAR UTF-8"), std::string::npos);
    ASSERT_EQ(f.document->multimediaRoot().size(), 1u);
    EXPECT_EQ(f.document->multimediaRoot()[0],
              GEDCOMDocument::rootFolderFor(scratch / "sub" / "a.ged"));
    // Root folders end with a slash, as the other lists of roots in these tests do.
    EXPECT_TRUE(f.document->multimediaRoot()[0].ends_with("/sub/"));
}

TEST(DocumentReading, RootFolderUsesTildeForHome) {
    const char* home = std::getenv("HOME");
    // Without a home folder there is nothing to shorten, so the test is skipped instead of failing
    // on such a machine.
    if (!home || !*home) GTEST_SKIP();
    // Only the part that is the home folder is replaced, and the file name is dropped; a path
    // elsewhere keeps its full form, as the next line shows.
    EXPECT_EQ(GEDCOMDocument::rootFolderFor(fs::path(home) / "Genealogy" / "a.ged"), "~/Genealogy/");
    EXPECT_EQ(GEDCOMDocument::rootFolderFor("/elsewhere/a.ged"), "/elsewhere/");
}

// An export with settings embedded carries the package attributes in its
// header; importing it brings back the albums and root folders, and the
// import's own folder is kept after them.
TEST(DocumentReading, EmbeddedAttributesRestoreAlbumsAndRootFolders) {
    // The album names its record by ID. The read has to resolve @I2@ against the records that come
    // later in the same file, so this can be done only once they have all been read.
    Dictionary album{{"Album Record Type", "User Album 900"},
                     {"Album Name", "Cousins"},
                     {"Album Type ID", 5},
                     {"Album Record IDs", Array{Value("@I2@")}}};
    // The listing also holds the album of all individuals, so the user album is not the only entry
    // and has to be told from a standard one.
    Dictionary indi{{"Album Record Type", "INDI"}, {"Album Name", "Individuals"}, {"Album Type ID", 0}};
    Dictionary attributes{{"Multimedia Root Folders", Array{Value("/pictures/")}},
                          {"Record Album Listings", Array{Value(indi), Value(album)}}};
    // Gives the attributes as GEDCOM lines that can be placed directly beneath the header; there
    // is no value if the encoding fails, hence the assertion below.
    const auto embedded = GEDCOMEncodeDecode::EncodeData(Value(attributes), 1, "Attributes");
    const auto settings = GEDCOMEncodeDecode::EncodeData(Value(Dictionary{{"WEXSelectedAlbum", "FAM"}}), 1, "Settings");
    ASSERT_TRUE(embedded && settings);
    ScratchFolder scratch;
    test::writeFile(scratch / "e.ged", "0 HEAD\n1 CHAR UTF-8\n" + *embedded + *settings +
                                           "0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n0 TRLR\n");
    DocumentFixture f;
    std::string error;
    ASSERT_TRUE(f.import(scratch / "e.ged", &error)) << error;
    const auto roots = f.document->multimediaRoot();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], "/pictures/");
    // The order matters: the embedded folder comes first and the folder of the imported file is
    // added at the end.
    EXPECT_EQ(roots[1], GEDCOMDocument::rootFolderFor(scratch / "e.ged"));
    auto cousins = f.document->gedcomModel().recordsIndex().userAlbumNamed("Cousins");
    ASSERT_TRUE(cousins);
    ASSERT_EQ(cousins->count(), 1u);
    EXPECT_EQ(cousins->order()[0]->grecordID(), "@I2@");
    EXPECT_EQ(f.document->firstSelectedAlbum(), "FAM");
    // Once they are taken over, the embedded data is removed from the header. Left there, it would
    // travel on with the records although the document now holds these settings itself.
    EXPECT_EQ(f.document->gedcomModel().header()->gedcomString().find("_NSDATA"), std::string::npos);
}

TEST(DocumentReading, NewDatabaseComesFromTheResource) {
    // The resource folder is a setting of the whole process, so it is pointed at the source tree
    // only while the document is made and put back before any check can end the test.
    ResourceFolder::setFolder(fs::path(KL_SOURCE_DIR) / "resources");
    auto document = GEDCOMDocument::makeUntitled();
    ResourceFolder::setFolder({});
    // False here means the records came from the resource and the document was not merely
    // constructed empty.
    EXPECT_FALSE(document->createWithInitOnly());
    EXPECT_EQ(document->version(), 1);
    EXPECT_EQ(document->gedcomModel().numberOfType("SUBM"), 1u);
    ASSERT_TRUE(document->gedcomModel().header());
    EXPECT_NE(document->gedcomModel().header()->gedcomString().find("1 SUBM @SUBM@"), std::string::npos);
    // The records of the resource are the starting state, so a new database that nobody has
    // touched does not count as edited.
    EXPECT_FALSE(document->isDocumentEdited());
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// The new-file sheet's answer made into the first records of a new file.
struct FirstRecordsCase {
    const char* name;
    // One flat array as the sheet gives it: name, a number for the sex, birth date and death date
    // for the first person, the same four for the second, and a ninth entry only when the two are
    // to be linked.
    Array settings;
    std::vector<std::string> firstLists;  // the index's first rows after
    std::string husband, wife;            // names of the family's spouses; "" none
    // The whole set of new records must be undoable under this one name, which also tells whether
    // a family was made.
    const char* undoName;
};

class FirstRecords : public testing::TestWithParam<FirstRecordsCase> {};

TEST_P(FirstRecords, PeopleFirstThenTheirFamily) {
    const FirstRecordsCase& c = GetParam();
    ResourceFolder::setFolder(fs::path(KL_SOURCE_DIR) / "resources");
    auto document = GEDCOMDocument::makeUntitled();
    ResourceFolder::setFolder({});
    auto& model = document->gedcomModel();
    ASSERT_TRUE(document->makeFirstRecords(c.settings));
    const auto& lists = model.recordsIndex().lists();
    // Asserted so that the loop below cannot index past the end. The index may hold more lists
    // than the row names; only the first ones are compared.
    ASSERT_GE(lists.size(), c.firstLists.size());
    for (std::size_t i = 0; i < c.firstLists.size(); ++i) EXPECT_EQ(lists[i]->recordType(), c.firstLists[i]) << i;
    EXPECT_EQ(document->undo().undoActionName(), c.undoName);
    // Gives an empty name at each step that can fail: no ID, no such record, or a record without a
    // NAME. A spouse who is absent is thus compared like any other value.
    auto nameOf = [&](const std::string& id) {
        auto person = id.empty() ? nullptr : model.recordWithID(id);
        auto name = person ? person->findStructureWithTag("NAME") : nullptr;
        return name ? name->contents() : std::string();
    };
    // In the NotLinked row no family exists, so the list may be missing or empty, and both cases
    // must be handled before its first entry is used.
    const auto families = model.recordsIndex().listForType("FAM");
    auto family = families && families->count() ? std::dynamic_pointer_cast<FAMRecord>(families->order()[0]) : nullptr;
    EXPECT_EQ(family ? nameOf(family->husbandID()) : "", c.husband);
    EXPECT_EQ(family ? nameOf(family->wifeID()) : "", c.wife);
}

// In WifeNamedFirst both people carry the number 2, yet Eva, who is listed first, becomes the wife
// and Jan takes the place that is left. NotLinked has no ninth entry, so its two people get no
// family and the undo name changes with it.
INSTANTIATE_TEST_SUITE_P(
    GEDCOMDocument, FirstRecords,
    testing::Values(
        FirstRecordsCase{"Couple", Array{"Jan /Novak/", 1, "12 MAR 1901", "", "Eva /Novak/", 2, "", "", "family"},
                         {"INDI", "FAM"}, "Jan /Novak/", "Eva /Novak/", "Created Individuals and Family"},
        FirstRecordsCase{"WifeNamedFirst", Array{"Eva /Novak/", 2, "", "", "Jan /Novak/", 2, "", "", "family"},
                         {"INDI", "FAM"}, "Jan /Novak/", "Eva /Novak/", "Created Individuals and Family"},
        FirstRecordsCase{"OnlyTheSecondPerson", Array{"", 1, "", "", "Eva /Novak/", 2, "", "", "family"},
                         {"INDI", "FAM"}, "", "Eva /Novak/", "Created Individuals and Family"},
        FirstRecordsCase{"NotLinked", Array{"Jan /Novak/", 1, "", "", "Eva /Novak/", 2, "", ""}, {"INDI"}, "", "",
                         "Created Individuals"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstRecordsOfANewFile, DatesThatReadAreKeptAndNoNameMakesNobody) {
    ResourceFolder::setFolder(fs::path(KL_SOURCE_DIR) / "resources");
    auto document = GEDCOMDocument::makeUntitled();
    ResourceFolder::setFolder({});
    // Nobody is named, so the request for a family alone may not create one; the call reports that
    // nothing was made.
    EXPECT_FALSE(document->makeFirstRecords(Array{"", 1, "", "", "", 2, "", "", "family"}));
    EXPECT_EQ(document->gedcomModel().numberOfType("INDI"), 0u);
    EXPECT_EQ(document->gedcomModel().numberOfType("FAM"), 0u);
    // The same document is used again, which also shows that the refused call left nothing behind
    // that would disturb this one.
    ASSERT_TRUE(document->makeFirstRecords(Array{"Jan /Novak/", 1, "12 MAR 1901", "not a date", "", 2, "", ""}));
    const auto people = document->gedcomModel().recordsIndex().listForType("INDI");
    // The second person has no name and is not created, so exactly one individual may be in the
    // list.
    ASSERT_TRUE(people && people->count() == 1);
    auto jan = std::dynamic_pointer_cast<INDIRecord>(people->order()[0]);
    ASSERT_TRUE(jan);
    EXPECT_EQ(jan->birthDate(), "12 MAR 1901");
    // A text that does not read as a date is left out, and the person is still made with the birth
    // date that did read.
    EXPECT_EQ(jan->deathDate(), "");
    EXPECT_EQ(jan->sex(), "M") << "from the male template";
}

}  // namespace
}  // namespace kl
