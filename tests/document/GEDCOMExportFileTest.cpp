// File > Export > GEDCOM File... below the windows: the options' flags and
// encodings, the post-processing of the written text (left-out logs,
// embedded multimedia and style sheets, places, GEDCOM 5.5 events), the
// alerts, cancelling, what the document is left with afterwards, and the
// corpus exported and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "DocumentTestSupport.h"
#include "document/PackageFolder.h"
#include "document/RecordsList.h"
#include "dates/DateClock.h"
#include "document/ExportOptions.h"
#include "foundation/MainThreadHold.h"
#include "foundation/QueueDispatcher.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/HEADRecord.h"
#include "model/TextEncoding.h"
#include "support/Corpus.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// One call of exportAlert, kept so that its wording can be compared later.
struct Alert {
    std::string message;
    std::string information;
    bool critical = false;
};

// Stands in for the windows: alerts and character-set questions are collected, not shown, and the
// question gets the answer set beforehand. Unless a case changes answerUTF8, the answer is Cancel
// and the export writes no file.
class ExportUI : public test::UIDouble {
public:
    void exportAlert(GEDCOMDocument&, const std::string& message, const std::string& information,
                     bool critical) override {
        alerts.push_back({message, information, critical});
    }
    bool exportInUTF8Instead(GEDCOMDocument&, const ExportLoss& loss) override {
        losses.push_back(loss);
        return answerUTF8;
    }
    std::vector<Alert> alerts;
    std::vector<ExportLoss> losses;
    bool answerUTF8 = false;
};

// Cites the submitter @U1@, which import() adds right after the header. A case must not use that
// identifier for a record of its own.
constexpr const char* kHeader = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n1 SUBM @U1@\n";

// Each case works in a folder of its own: import() writes in.ged and reads it, and exportAs() sets
// the options, exports to out.ged and answers its bytes. The options are static and outlive a
// case, so SetUp puts back set, line ending and style, and a case that changes others must restore
// them itself.
class ExportFileTest : public testing::Test {
protected:
    void SetUp() override {
        ExportOptions::setExportCharacterSet("UTF-8");
        ExportOptions::setCurrentLineEndingByIndex(1, defaults);
        ExportOptions::setExportStyle(3, defaults);
    }
    // Imports the records after a header and a submitter.
    void import(const std::string& records, const std::string& header = kHeader) {
        // The records go between the submitter and the trailer as they stand, so their last line
        // must end in a line feed or "0 TRLR" would run into it.
        test::writeFile(scratch / "in.ged", header + "0 @U1@ SUBM\n1 NAME Clerk\n" + records + "0 TRLR\n");
        reopen(scratch / "in.ged");
    }
    void reopen(const fs::path& path) {
        // A new document replaces the old one, so pointers into the earlier model do not survive
        // this call. The question and the UI are attached before reading, which may need them.
        document = std::make_unique<GEDCOMDocument>();
        document->setCharacterSetQuestion(&question);
        document->setUI(&ui);
        std::string error;
        ASSERT_TRUE(document->readFromURL(path, GEDCOMDocument::kGEDCOMType, &error)) << error;
    }
    // Exports in the style (and set) given and answers the file's bytes.
    std::string exportAs(int style, int characterSet = 2, int lineEnding = 1, bool askAboutLoss = true) {
        // By default the index 2 picks UTF-8 and 1 picks LF, which is why the cases can compare
        // with plain "\n" texts.
        ExportOptions::setExportStyle(style, defaults);
        ExportOptions::setCurrentEncodingByIndex(characterSet, defaults);
        ExportOptions::setCurrentLineEndingByIndex(lineEnding, defaults);
        const fs::path out = scratch / "out.ged";
        // The file of an earlier export goes first, so the bytes answered cannot be old ones if
        // this export fails.
        fs::remove(out);
        EXPECT_TRUE(document->exportFinally(out, askAboutLoss));
        return test::readFile(out);
    }

    ScratchFolder scratch;
    UserDefaults defaults{"Kinlore II Export Test", scratch.path()};
    test::QuestionDouble question;
    ExportUI ui;
    // Declared last and therefore destroyed first: the document holds pointers to ui and question,
    // which must still be there while it goes.
    std::unique_ptr<GEDCOMDocument> document;
};

// A plain search for bytes. A part that ends in "\n" also fixes where the line ends, so "2 VERS
// 5.5\n" is not found in "2 VERS 5.5.1\n".
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- styles

struct StyleCase {
    int style;
    bool customRecords;  // logs, places and books
    bool objectRecords;
    bool version55;
    bool settings;
};

class ExportStyle : public ExportFileTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(ExportStyle, WritesWhatTheStyleKeeps) {
    const StyleCase& c = GetParam();
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n1 BIRT\n2 PLAC Vessland\n1 OBJE @O1@\n1 _LOG @L1@\n2 _NOTE checked\n"
           "1 SEX F\n0 @O1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n0 @L1@ _LOG\n1 TITL Search\n0 @B1@ _BOK\n1 TITL Book\n");
    const std::string text = exportAs(c.style);
    EXPECT_EQ(holds(text, "0 @L1@ _LOG\n"), c.customRecords) << text;
    EXPECT_EQ(holds(text, "1 _LOG @L1@\n2 _NOTE checked\n1 SEX F\n"), c.customRecords) << text;
    // Searched without the rest of the line: where logs are left out, neither the record nor a
    // link to it may remain, while the SEX line that follows the link's note must survive.
    EXPECT_EQ(holds(text, "1 _LOG"), c.customRecords) << "a left-out log's link goes with its lines";
    EXPECT_TRUE(holds(text, "1 SEX F\n"));
    EXPECT_EQ(holds(text, " _PLC\n"), c.customRecords) << text;
    EXPECT_EQ(holds(text, "0 @B1@ _BOK\n"), c.customRecords) << text;
    EXPECT_EQ(holds(text, "0 @O1@ OBJE\n"), c.objectRecords) << text;
    EXPECT_EQ(holds(text, "1 OBJE @O1@\n"), c.objectRecords) << text;
    // Without object records the link becomes the object itself. GEDCOM 5.5 puts FORM beside FILE
    // at level 2, the later form puts it below FILE at level 3.
    if (!c.objectRecords) {
        EXPECT_TRUE(holds(text, c.version55 ? "1 OBJE\n2 FILE a.jpg\n2 FORM jpg\n" : "1 OBJE\n2 FILE a.jpg\n3 FORM jpg\n"))
            << text;
    }
    EXPECT_EQ(holds(text, "2 VERS 5.5\n"), c.version55) << text;
    EXPECT_EQ(holds(text, "_NSDATA Attributes"), c.settings) << text;
    EXPECT_TRUE(holds(text, "1 CHAR UTF-8\n")) << text;
    EXPECT_TRUE(text.ends_with("0 TRLR\n"));
}

// Style 0 drops the custom records but keeps objects linked; 1 and 2 embed the objects too, 2 as
// GEDCOM 5.5. Styles 3 to 5 keep the records, and 4 and 5 add the settings.
INSTANTIATE_TEST_SUITE_P(Styles, ExportStyle,
                         testing::Values(StyleCase{0, false, true, false, false}, StyleCase{1, false, false, false, false},
                                         StyleCase{2, false, false, true, false}, StyleCase{3, true, true, false, false},
                                         StyleCase{4, true, true, false, true}, StyleCase{5, true, true, false, true}));

TEST(ExportOptionsTest, StylesSetTheirFlagsAndAnAlbumNeverEmbedsSettings) {
    ScratchFolder scratch;
    UserDefaults defaults{"Kinlore II Export Test", scratch.path()};
    // Indexed by style. Style 0 gives 1 + 16 + 32 + 256 = 305, style 1 adds 2 and style 2 adds 8
    // to that, style 3 sets nothing, and style 6 gives the same flags as style 0.
    const std::uint32_t expected[] = {1 | 16 | 32 | 256, 1 | 2 | 16 | 32 | 256, 1 | 8 | 16 | 32 | 256, 0, 64 | 128, 64,
                                      1 | 16 | 32 | 256};
    for (int style = 0; style <= 6; ++style) {
        ExportOptions::setExportStyle(style, defaults);
        EXPECT_EQ(ExportOptions::exportFlags(), expected[style]) << style;
        EXPECT_EQ(ExportOptions::choiceFor(2, 1, style, false, 0).exportFlags(), expected[style])
            << style << ": a choice made without the settings";
    }
    // The loop ended with style 6, so that is the number the defaults must hold.
    EXPECT_EQ(defaults.integerForKey(ExportOptions::kStyleKey), 6);
    ExportOptions::setExportStyle(4, defaults);
    ExportChoice album = ExportOptions::currentChoice();
    EXPECT_EQ(album.exportFlags(), 64u | 128u);
    // The same choice, now limited to an album's records, loses the 64 and keeps the 128: 192
    // becomes 128. The flags are worked out from the choice when asked for, so setting the records
    // afterwards is enough.
    album.records = AlbumChoice(RecordsList::listWithType("User Album 1", "Kin", nullptr));
    EXPECT_EQ(album.exportFlags(), 128u);
}

TEST(ExportOptionsTest, StoredNamesPickTheirMenuItemsAndEncodings) {
    ScratchFolder scratch;
    UserDefaults defaults{"Kinlore II Export Test", scratch.path()};
    struct Case {
        const char* stored;
        int index;
        int encoding;
    };
    // Two stored names lead to index 3, and a name that is not known falls back to index 0 with
    // the same encoding as ASCII.
    for (const Case& c : {Case{"UTF-16", 3, 10}, Case{"UNICODE", 3, 10}, Case{"ANSEL", 1, 65536}, Case{"Windows", 4, 12},
                          Case{"UTF-8", 2, 4}, Case{"ASCII", 0, 30}, Case{"Klingon", 0, 30}}) {
        ExportOptions::setExportCharacterSet(std::string(c.stored));
        EXPECT_EQ(ExportOptions::exportEncodingIndex(), c.index) << c.stored;
        EXPECT_EQ(ExportOptions::exportEncoding(), c.encoding) << c.stored;
    }
    ExportOptions::setExportCharacterSet(std::nullopt);
    // No stored name is different from an unknown one: it answers encoding 0, on which an export
    // refuses to start.
    EXPECT_EQ(ExportOptions::exportEncoding(), 0);
    ExportOptions::setCurrentEncodingByIndex(3, defaults);
    // Choosing index 3 stores "UNICODE", not "UTF-16", though both names are understood when read.
    EXPECT_EQ(defaults.stringForKey(ExportOptions::kCharacterSetKey), "UNICODE");
    for (const auto& [stored, index] : std::vector<std::pair<std::string, int>>{{"\r", 0}, {"\n", 1}, {"\r\n", 2}}) {
        ExportOptions::setCurrentLineEndingByIndex(index, defaults);
        EXPECT_EQ(ExportOptions::currentLineEnding(), stored);
        EXPECT_EQ(ExportOptions::lineEndingIndex(), index);
    }
    // The loop left CRLF behind, so the "\n" expected here is the fallback for an index out of
    // range and not the last value kept.
    ExportOptions::setCurrentLineEndingByIndex(7, defaults);
    EXPECT_EQ(ExportOptions::currentLineEnding(), "\n");
    // A length below the minimum is raised, 12 to 40, and the raised value is what is answered,
    // stored and handed to the line writer.
    EXPECT_EQ(ExportOptions::setMaximumLineLength(12, defaults), 40);
    EXPECT_EQ(defaults.integerForKey(ExportOptions::kMaximumLineKey), 40);
    EXPECT_EQ(GEDCOMStructure::maximumGEDCOMLineLength(), 40);
    // The length is static, so a longer one is set before leaving; otherwise later cases would
    // have their lines cut at 40.
    ExportOptions::setMaximumLineLength(240, defaults);
}

// ---- character sets

struct CharsetCase {
    int index;
    const char* charLine;
    TextEncoding encoding;
};

class ExportCharacterSet : public ExportFileTest, public testing::WithParamInterface<CharsetCase> {};

TEST_P(ExportCharacterSet, NamesItsSetAndEncodesWithIt) {
    import("0 @I1@ INDI\n1 NAME Zoë /Brandt/\n");
    // Not asked: ASCII writes the letter as it can.
    const std::string bytes = exportAs(3, GetParam().index, 1, false);
    // The mark is checked on the raw bytes, before decoding: FF FE is the little-endian order.
    if (GetParam().encoding == TextEncoding::UTF16) {
        ASSERT_TRUE(bytes.starts_with("\xFF\xFE")) << "UTF-16 is written little-endian with its mark";
    }
    const std::string text = decode(bytes, GetParam().encoding).text;
    EXPECT_TRUE(holds(text, GetParam().charLine)) << text;
    // ASCII has no such letter, and for ANSEL its exact form after decoding is not compared; these
    // two are judged by their CHAR line alone.
    const bool holdsTheLetter = GetParam().encoding != TextEncoding::ASCII && GetParam().encoding != TextEncoding::ANSEL;
    if (holdsTheLetter) {
        EXPECT_TRUE(holds(text, "1 NAME Zoë /Brandt/")) << text;
    }
    // The CHAR line of the chosen set belongs to the file. The header in memory must read as
    // before, or the next save would name a set the document does not use.
    auto header = std::dynamic_pointer_cast<HEADRecord>(document->gedcomModel().header());
    EXPECT_EQ(header->findStructureWithTag("CHAR")->contents(), "UTF-8") << "the document stays UTF-8";
}

INSTANTIATE_TEST_SUITE_P(Sets, ExportCharacterSet,
                         testing::Values(CharsetCase{0, "1 CHAR ASCII\n", TextEncoding::ASCII},
                                         CharsetCase{1, "1 CHAR ANSEL\n", TextEncoding::ANSEL},
                                         CharsetCase{2, "1 CHAR UTF-8\n", TextEncoding::UTF8},
                                         CharsetCase{3, "1 CHAR UNICODE\n", TextEncoding::UTF16},
                                         CharsetCase{4, "1 CHAR WINDOWS\n", TextEncoding::Windows1252}));

// The set cannot hold some characters: the user is asked before anything is
// written, and chooses UTF-8 or no file.
TEST_F(ExportFileTest, CharactersTheSetCannotHoldAreAskedAboutBeforeWriting) {
    import("0 @I1@ INDI\n1 NAME Зоркий /Лесовик/\n0 @I2@ INDI\n1 NAME Ada /Lark/\n0 @N1@ NOTE Ελλάδα\n");
    const fs::path out = scratch / "out.ged";
    ExportOptions::setCurrentEncodingByIndex(4, defaults);
    ui.answerUTF8 = false;
    EXPECT_FALSE(document->exportFinally(out));
    EXPECT_FALSE(fs::exists(out)) << "Cancel writes nothing";
    ASSERT_EQ(ui.losses.size(), 1u);
    // Characters are counted, not bytes: 6 and 7 in the Cyrillic name and 6 in the Greek note make
    // 19. @I2@ has only letters the set can hold and is therefore not among the records named.
    EXPECT_EQ(ui.losses[0].characters, 19u);
    EXPECT_EQ(ui.losses[0].question(), "19 characters cannot be written in the Windows character set.");
    EXPECT_EQ(ui.losses[0].whereFound(), "They are in @I1@ INDI and @N1@ NOTE.");
    EXPECT_EQ(ui.losses[0].records, (std::vector<std::string>{"@I1@ INDI", "@N1@ NOTE"}));
    // Cancel at the question is the user's decision and not a failure, so no alert follows.
    EXPECT_TRUE(ui.alerts.empty());

    ui.answerUTF8 = true;
    EXPECT_TRUE(document->exportFinally(out));
    const std::string text = test::readFile(out);
    EXPECT_TRUE(holds(text, "1 CHAR UTF-8\n")) << text;
    EXPECT_TRUE(holds(text, "1 NAME Зоркий /Лесовик/\n")) << text;
    // UTF-8 was taken for this one file; the next export must start from the set the user picked.
    EXPECT_EQ(ExportOptions::exportCharacterSet(), "Windows") << "the user's choice of set stays";

    // A script is not asked: the characters are replaced and it is told.
    ui.losses.clear();
    // The UTF-8 file of the step before must not be mistaken for the one written next.
    fs::remove(out);
    EXPECT_TRUE(document->exportFinally(out, false));
    EXPECT_TRUE(ui.losses.empty());
    EXPECT_TRUE(holds(decode(test::readFile(out), TextEncoding::Windows1252).text, "1 CHAR WINDOWS\n"));
    EXPECT_EQ(document->lastExportLoss().report(),
              "19 characters could not be written in the Windows character set and were replaced. "
              "They are in @I1@ INDI and @N1@ NOTE.");
}

// A header whose own lines run past the first 3000 bytes, and whose CHAR
// line the file lost: the declaration the export adds must still be where
// a reader looks, or "£" comes back as "¹" and "ë" as "èe".
TEST_F(ExportFileTest, ALongHeaderDoesNotHideTheCharacterSetFromTheReader) {
    // Each of the 21 note lines takes 208 bytes with its tag and feed, 4368 in all, so a CHAR line
    // added after them would lie well past the first 3000.
    std::string note = "1 NOTE " + std::string(200, 'n') + "\n";
    for (int i = 0; i < 20; ++i) note += "2 CONT " + std::string(200, 'c') + "\n";
    import("0 @I1@ INDI\n1 NAME Zoë /Brandt/\n1 NOTE land and house 8£ 10s, Belgiën\n",
           "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHn UTF-8\n" + note);
    const std::string before = test::recordsText(*document, false);
    // ASCII, index 0, is left out because it cannot hold "ë" or "£". Each round exports what the
    // round before read back, so a damaged round would also spoil those after it.
    for (const int set : {1, 2, 3, 4}) {
        SCOPED_TRACE(set);
        exportAs(3, set, 1, false);
        // A replaced character would make the comparison fail for a different reason than a CHAR
        // line the reader did not find.
        ASSERT_EQ(document->lostInLastExport(), 0u);
        reopen(scratch / "out.ged");
        EXPECT_EQ(test::recordsText(*document, false), before);
    }
}

// "♯£" is C4 B9 in ANSEL, which is also "Ĺ" in UTF-8: a file whose only
// signs are such pairs passes for UTF-8, and files of other programs that
// say ANSEL and hold UTF-8 are read as UTF-8. Ours are what they say.
TEST_F(ExportFileTest, AnANSELExportWhoseBytesPassForUTF8ReadsBackAsANSEL) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n1 NOTE ♯£ and ©£\n");
    const std::string before = test::recordsText(*document, false);
    const std::string bytes = exportAs(3, 1, 1, false);
    ASSERT_EQ(document->lostInLastExport(), 0u);
    // The second pair helps as well: "©£" is C3 B9, which is "ù" in UTF-8. Without bytes valid in
    // both readings the case would prove nothing.
    ASSERT_TRUE(isValidUTF8(bytes)) << "the case needs bytes that pass for UTF-8";
    reopen(scratch / "out.ged");
    EXPECT_EQ(test::recordsText(*document, false), before);

    // The same bytes from another program are taken for UTF-8 as before.
    std::string foreign = bytes;
    // Only the header's SOUR value is exchanged, 17 bytes, and everything else stays. What changes
    // between the two readings can therefore come only from the program named there.
    const std::size_t sour = foreign.find("1 SOUR Kinlore II");
    ASSERT_NE(sour, std::string::npos);
    foreign.replace(sour, 17, "1 SOUR OTHERPROG");
    test::writeFile(scratch / "foreign.ged", foreign);
    reopen(scratch / "foreign.ged");
    EXPECT_TRUE(holds(test::recordsText(*document, false), "Ĺ")) << test::recordsText(*document, false);
}

// ---- what other programs read

TEST_F(ExportFileTest, TheHeaderIsDatedWhenTheExportIsMade) {
    // A fixed clock makes the written date predictable. The single-digit parts show the form: the
    // day stays "4" while the time is filled up to "09:05:07".
    DateClock::setSource([] { return DateClock::LocalTime{2026, 3, 4, 9, 5, 7}; });
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n",
           std::string(kHeader) + "1 DATE 1 JAN 1992\n2 TIME 10:00:00\n1 FILE royal.ged\n");
    for (int style : {0, 3}) {
        const std::string text = exportAs(style);
        EXPECT_TRUE(holds(text, "1 DATE 4 MAR 2026\n2 TIME 09:05:07\n")) << text;
        // The imported date and time must be gone, not merely joined by new ones, so both are
        // looked for in the whole text.
        EXPECT_FALSE(holds(text, "1992")) << text;
        EXPECT_FALSE(holds(text, "10:00:00")) << text;
    }
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    EXPECT_TRUE(holds(exportAs(0), "1 DATE 4 MAR 2026\n2 TIME 09:05:07\n"))
        << "a header without a date gets one";
    // The source is static and would otherwise date the exports of later cases too.
    DateClock::setSource({});
}

TEST_F(ExportFileTest, RecordUUIDsStayOnlyInTheProgramsOwnStylesUnlessKept) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n1 _KLID 6F1C2D3E-0000-4000-8000-000000000001\n");
    struct Case {
        int style;
        bool keep;
        bool written;
    };
    // Styles 0 to 2 leave the identifier out unless it is to be kept; 3 and 5 write it even when
    // keeping is switched off.
    for (const Case c : {Case{0, false, false}, Case{1, false, false}, Case{2, false, false}, Case{0, true, true},
                         Case{2, true, true}, Case{3, false, true}, Case{5, false, true}}) {
        ExportOptions::setKeepUUIDs(c.keep, defaults);
        const std::string text = exportAs(c.style);
        EXPECT_EQ(holds(text, "1 _KLID 6F1C2D3E-0000-4000-8000-000000000001\n"), c.written)
            << "style " << c.style << (c.keep ? " kept" : "") << "\n"
            << text;
        EXPECT_TRUE(holds(text, "1 NAME Ada /Lark/\n"));
    }
    // The setting outlives the case, as the style's reset in SetUp does not touch it.
    ExportOptions::setKeepUUIDs(false, defaults);
}

// A value too long for a line is cut into CONC lines only below the tags
// whose grammar lets it run on; any other value is written whole.
TEST_F(ExportFileTest, LongValuesAreContinuedOnlyWhereTheGrammarAllows) {
    const std::string longName = "Ada Augusta Maria Theodora Wilhelmina Konstanze Friederike Luise /Lark-Lovelace-"
                                 "Byron-Wentworth-Milbanke-King-Noel/";
    const std::string longText(50, 'w');
    // Three runs of 50 letters with blanks between, 152 characters, far past the limit of 80 set
    // below.
    const std::string words = longText + " " + longText + " " + longText;
    import("0 @I1@ INDI\n1 NAME " + longName + "\n2 SURN " + words + "\n1 BIRT\n2 PLAC " + words +
           "\n2 SOUR @S1@\n3 PAGE " + words + "\n1 NOTE " + words + "\n1 _CUSTOM " + words +
           "\n0 @S1@ SOUR\n1 TITL " + words + "\n1 AUTH " + words + "\n");
    ExportOptions::setMaximumLineLength(80, defaults);
    const std::string text = exportAs(0);
    // Put back right after the export and before the checks, so that nothing later runs with the
    // short limit.
    ExportOptions::setMaximumLineLength(255, defaults);
    struct Case {
        std::string line;
        bool cut;
    };
    // The note under the person has become a record of its own on import, which is why its line is
    // looked for as "0 @N1@ NOTE".
    for (const Case& c : {Case{"1 NAME " + longName, false}, Case{"2 SURN " + words, false},
                          Case{"2 PLAC " + words, false}, Case{"3 PAGE " + words, false},
                          Case{"0 @N1@ NOTE " + words, true}, Case{"1 _CUSTOM " + words, true},
                          Case{"1 TITL " + words, true}, Case{"1 AUTH " + words, true}}) {
        EXPECT_EQ(holds(text, c.line + "\n"), !c.cut) << c.line.substr(0, 10) << "\n" << text;
        // The whole line being absent could also mean that it was dropped. Its first 11 characters
        // must still be there, which shows it was cut.
        if (c.cut) {
            EXPECT_TRUE(holds(text, c.line.substr(0, 11)));
        }
    }
    // Walks over the CONC lines and looks at the line above each: lineStart is the feed before the
    // CONC line and previous the feed before that. Another CONC is accepted too, since a long
    // value runs over several and the first of them is checked against its tag.
    for (std::size_t at = text.find("CONC"); at != std::string::npos; at = text.find("CONC", at + 1)) {
        const std::size_t lineStart = text.rfind('\n', at);
        const std::size_t previous = text.rfind('\n', lineStart - 1);
        const std::string above = text.substr(previous + 1, lineStart - previous - 1);
        EXPECT_TRUE(above.find(" NOTE") != std::string::npos || above.find(" _CUSTOM ") != std::string::npos ||
                    above.find(" TITL ") != std::string::npos || above.find(" AUTH ") != std::string::npos ||
                    above.find(" CONC ") != std::string::npos)
            << "a CONC below: " << above;
    }
}

// A bare NOTE or SOUR line says there is one without saying what: it stays
// a bare line where it stands, never an empty record.
TEST_F(ExportFileTest, BareNotesAndSourcesStayBareLines) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n1 BIRT\n2 NOTE\n2 SOUR\n3 PAGE 12\n1 NOTE\n1 SOUR\n");
    // A type without records may have no list, which counts as none.
    auto count = [this](const char* type) {
        auto list = document->gedcomModel().recordsIndex().listForType(type);
        return list ? list->count() : 0;
    };
    EXPECT_EQ(count("NOTE"), 0u);
    EXPECT_EQ(count("SOUR"), 0u);
    const std::string text = exportAs(0);
    EXPECT_TRUE(holds(text, "1 BIRT\n2 NOTE\n2 SOUR\n3 PAGE 12\n1 NOTE\n1 SOUR\n")) << text;
    reopen(scratch / "out.ged");
    EXPECT_EQ(count("NOTE"), 0u) << "read back, still no empty note";
    EXPECT_EQ(count("SOUR"), 0u);
}

// Each event's citation of its place goes back to that event alone.
TEST_F(ExportFileTest, APlacesCitationsStayWithTheirOwnEvents) {
    import("0 @I1@ INDI\n1 BIRT\n2 PLAC Honolulu, O'ahu\n3 SOUR @S1@\n4 PAGE p. 1\n1 DEAT\n2 PLAC Honolulu, O'ahu\n"
           "3 SOUR @S2@\n3 MAP\n4 LATI N21.3\n4 LONG W157.8\n0 @I2@ INDI\n1 BURI\n2 PLAC Honolulu, O'ahu\n"
           "0 @S1@ SOUR\n1 TITL Register\n0 @S2@ SOUR\n1 TITL Gazette\n");
    const std::string text = exportAs(0);
    // The three events share one place but only two cite a source. Three or more citations would
    // mean that they were handed to the place's other events, fewer that one was lost.
    const std::size_t citations = [&] {
        std::size_t n = 0;
        for (std::size_t at = text.find(" SOUR @S"); at != std::string::npos; at = text.find(" SOUR @S", at + 1)) ++n;
        return n;
    }();
    EXPECT_EQ(citations, 2u) << text;
    EXPECT_TRUE(holds(text, "1 BIRT\n2 PLAC Honolulu, O'ahu\n"));
    EXPECT_TRUE(holds(text, "3 SOUR @S1@\n4 PAGE p. 1\n1 DEAT\n2 PLAC Honolulu, O'ahu\n")) << text;
    // The coordinates were given under the death only. They describe the place, so the burial of
    // another person shows them as well, unlike the citations.
    EXPECT_TRUE(holds(text, "1 BURI\n2 PLAC Honolulu, O'ahu\n3 MAP\n")) << "the place's data goes everywhere" << text;
    reopen(scratch / "out.ged");
    const std::string again = exportAs(0);
    // Compared from the submitter on, because the header before it carries the time of the export.
    EXPECT_EQ(again.substr(again.find("0 @U1@")), text.substr(text.find("0 @U1@"))) << "read back, the same file";
}

// ---- post-processing

TEST_F(ExportFileTest, LinkedObjectsAreEmbeddedWhereTheyAreCited) {
    import("0 @I1@ INDI\n1 BIRT\n2 OBJE @O1@\n1 OBJE @O1@\n0 @O1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n3 MEDI photo\n");
    // A link whose record went missing behind the model's back.
    document->gedcomModel().recordWithID("@I1@")->findChildren("OBJE", false).back()->changeContents("@O7@");
    const std::string text = exportAs(1);
    // The record's lines move down by the level of the link: cited at level 2, its FILE goes from
    // 1 to 3, FORM from 2 to 4 and MEDI from 3 to 5.
    EXPECT_TRUE(holds(text, "1 BIRT\n2 OBJE\n3 FILE a.jpg\n4 FORM jpg\n5 MEDI photo\n")) << text;
    EXPECT_TRUE(holds(text, "1 OBJE @O7@\n")) << "a link to a missing record stays" << text;
}

// A line ending's menu index and the characters it writes.
struct EndingCase {
    int index;
    const char* ending;
};

class StyleSheetPlacement : public ExportFileTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(StyleSheetPlacement, ASheetCitedTwiceIsEmbeddedOnceAtTheSubmittersEnd) {
    import("0 @N1@ NOTE <style><!--CSS @O2@--></style>\n0 @N2@ NOTE again <!--css @O2@ -->\n"
           "0 @O2@ OBJE\n1 FILE look.css\n2 FORM css\n2 TITL Look\n");
    const std::string le = GetParam().ending;
    const std::string text = exportAs(1, 2, GetParam().index);
    // The sheet's title carries the record's identifier at its end, so the "@O2@" in the notes
    // still has something to refer to once the record is gone.
    const std::string embedded = "1 OBJE" + le + "2 FILE look.css" + le + "3 FORM css" + le + "2 TITL Look @O2@" + le;
    const std::size_t at = text.find(embedded);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(embedded, at + 1), std::string::npos) << "embedded once";
    const std::size_t submitter = text.find("0 @U1@ SUBM" + le);
    ASSERT_NE(submitter, std::string::npos);
    EXPECT_LT(submitter, at);
    // The next level-0 line after the submitter must begin right where the embedded lines end. The
    // search finds the ending that closes the last of them, hence the step back by le.size().
    EXPECT_EQ(text.find(le + "0 ", submitter), at + embedded.size() - le.size()) << "the submitter's last lines";
}

INSTANTIATE_TEST_SUITE_P(Endings, StyleSheetPlacement,
                         testing::Values(EndingCase{0, "\r"}, EndingCase{1, "\n"}, EndingCase{2, "\r\n"}));

// Four forms: a description is put before an existing TYPE ("Fair, Market"), becomes a new TYPE in
// front of the date, or is absent and changes nothing. EVENT is another tag, which only starts
// with the same letters, and keeps its value.
TEST_F(ExportFileTest, GEDCOM55EventsCarryTheirDescriptionInTheType) {
    import("0 @I1@ INDI\n1 EVEN Fair\n2 TYPE Market\n2 DATE 1901\n1 EVEN Feast\n2 DATE 1902\n1 EVEN\n2 TYPE Plain\n"
           "1 EVENT x\n");
    const std::string text = exportAs(2);
    EXPECT_TRUE(holds(text, "1 EVEN\n2 TYPE Fair, Market\n2 DATE 1901\n1 EVEN\n2 TYPE Feast\n2 DATE 1902\n"
                            "1 EVEN\n2 TYPE Plain\n1 EVENT x\n"))
        << text;
}

TEST_F(ExportFileTest, PlacesLeftOutAreFoldedUnderTheirEvents) {
    import("0 @I1@ INDI\n1 BIRT\n2 PLAC Vessland\n3 FORM Town\n3 MAP\n4 LATI N45.5\n4 LONG W7.25\n"
           "1 DEAT\n2 PLAC Lower Vessmark\n");
    const std::string text = exportAs(0);
    // The place's data comes back from its record and not from the imported lines, so the order is
    // the writer's, LONG before LATI, and W7.25 is written with six decimals.
    EXPECT_TRUE(holds(text, "2 PLAC Vessland\n3 FORM Town\n3 MAP\n4 LONG W7.250000\n4 LATI N45.500000\n")) << text;
    EXPECT_TRUE(holds(text, "2 PLAC Lower Vessmark\n")) << text;
    EXPECT_FALSE(holds(text, "_PLC")) << text;
}

// An older record's own title joins its file's title on import; GEDCOM
// 5.5.1 gives a FILE one title, and validators refused the export. The
// first stays the file's title, the other becomes a note of the record.
TEST_F(ExportFileTest, AFileWithTwoTitlesIsWrittenWithOneAndANote) {
    import("0 @O1@ OBJE\n1 TITL Record title\n1 FILE a.jpg\n2 FORM jpg\n2 TITL File title\n"
           "0 @O2@ OBJE\n1 FILE b.jpg\n2 FORM jpg\n2 TITL Only title\n");
    const std::string text = exportAs(3);
    const std::size_t record = text.find("0 @O1@ OBJE\n");
    ASSERT_NE(record, std::string::npos) << text;
    // Cuts the record out, from its first line up to and including the feed before the next
    // level-0 line, so that the titles of @O2@ are not counted.
    const std::string written = text.substr(record, text.find("\n0 ", record + 1) + 1 - record);
    int titles = 0;
    for (std::size_t at = written.find("\n2 TITL "); at != std::string::npos; at = written.find("\n2 TITL ", at + 1))
        ++titles;
    EXPECT_EQ(titles, 1) << written;
    EXPECT_TRUE(holds(written, "\n1 NOTE Title: ")) << written;
    // Both wordings must survive, one as the title and one in the note.
    EXPECT_TRUE(holds(written, "Record title")) << written;
    EXPECT_TRUE(holds(written, "File title")) << written;
    EXPECT_TRUE(holds(text, "0 @O2@ OBJE\n1 FILE b.jpg\n2 FORM jpg\n2 TITL Only title\n")) << "one title: as it is";
}

TEST_F(ExportFileTest, FilePathsAreWrittenInStandardSpacing) {
    import("0 @O1@ OBJE\n1 FILE   missing/a.jpg\n");
    // The three blanks after FILE shrink to one. The picture does not exist, and the path is
    // written all the same.
    EXPECT_TRUE(holds(exportAs(3), "1 FILE missing/a.jpg\n"));
}

// ---- failures, cancelling and what stays

TEST_F(ExportFileTest, WithoutAStoredSetNothingIsWritten) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    ExportOptions::setExportCharacterSet(std::nullopt);
    // Refused before a file is opened: no out.ged appears, and the alert names the character set
    // as the reason.
    EXPECT_FALSE(document->exportFinally(scratch / "out.ged"));
    EXPECT_FALSE(fs::exists(scratch / "out.ged"));
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].message, "The data cannot be exported to a GEDCOM file.");
    EXPECT_EQ(ui.alerts[0].information, "An unsupported character set was encountered.");
}

TEST_F(ExportFileTest, AnUnwritablePathIsAnErrorThatSaysWhy) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    // The folder is missing, so the file cannot be created. The alert ends with the system's own
    // reason, and the status is Failed, which a cancelled export does not give.
    EXPECT_FALSE(document->exportFinally(scratch / "missing" / "out.ged"));
    ASSERT_EQ(ui.alerts.size(), 1u);
    EXPECT_EQ(ui.alerts[0].message, "Error exporting GEDCOM data.");
    EXPECT_EQ(ui.alerts[0].information, "The data could not be exported to a GEDCOM file. No such file or directory.");
    EXPECT_TRUE(ui.alerts[0].critical);
    EXPECT_EQ(document->readWriteStatus(), GEDCOMDocument::Failed);
}

// The temporary is made afresh beside the target: a link planted under its
// name is not written through, and what a killed export left is removed
// by the next export or by opening the file.
TEST_F(ExportFileTest, TheTemporaryIsNeverALinkAndNeverLeftBehind) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    const fs::path out = scratch / "out.ged";
    // The temporary's name follows from the target, which lets the case put a link there before
    // the export runs.
    const fs::path temporary = GEDCOMDocument::exportTemporary(out);
    test::writeFile(scratch / "victim.txt", "precious");
    fs::create_symlink(scratch / "victim.txt", temporary);
    exportAs(0);
    EXPECT_EQ(test::readFile(scratch / "victim.txt"), "precious");
    EXPECT_TRUE(holds(test::readFile(out), "1 NAME Ada /Lark/\n"));
    // symlink_status looks at the name itself. Following the link, as fs::exists(path) does, would
    // ask about victim.txt instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    // Had the link been moved into place, out.ged would now be a link to the victim file.
    EXPECT_EQ(fs::symlink_status(out).type(), fs::file_type::regular);

    test::writeFile(temporary, "0 HEAD\n1 CHAR UTF-8\n");
    reopen(out);
    EXPECT_FALSE(fs::exists(temporary)) << "opening the file removes what a killed export left";
}

// Every name the file system takes (255 bytes on ext4) can be exported to:
// the temporary beside it is named within the same bound, and goes.
TEST_F(ExportFileTest, TheLongestNamesTheFileSystemTakesCanBeExportedTo) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    std::string accented;
    for (int i = 0; i < 125; ++i) accented += "\xC3\xA9";  // é, two bytes each
    // Both names are 255 bytes long: 251 + 4, and 125 letters of two bytes + 5. In the second, a
    // name shortened by bytes may be cut in the middle of a letter.
    for (const std::string& name : {std::string(251, 'a') + ".ged", accented + "a.ged"}) {
        ASSERT_EQ(name.size(), 255u);
        const fs::path out = scratch / name;
        ASSERT_TRUE(document->exportFinally(out)) << (ui.alerts.empty() ? "" : ui.alerts.back().information);
        EXPECT_TRUE(holds(test::readFile(out), "1 NAME Ada /Lark/\n"));
        // The second export finds its target already there, so it has to replace a file and not
        // just create one.
        ASSERT_TRUE(document->exportFinally(out)) << "over the file it wrote";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename());
        std::vector<std::string> expected{name, "in.ged"};
        // A directory is listed in no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        // Removed so that the next name finds only in.ged beside its own file.
        fs::remove(out);
    }
}

TEST_F(ExportFileTest, CancelLeavesNoFile) {
    // The Cancel comes as soon as the wait begins, but an export that has
    // already finished rightly stands: an optimised build wrote a few
    // thousand records before a loaded machine served the main thread, so
    // tens of thousands keep the worker busy well past that moment.
    std::string people;
    for (int i = 1; i <= 40000; ++i)
        people += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Lark/\n1 BIRT\n2 DATE 1900\n";
    import(people);
    ui.cancel = true;
    EXPECT_FALSE(document->exportFinally(scratch / "out.ged"));
    EXPECT_EQ(document->readWriteStatus(), GEDCOMDocument::Cancelled);
    // Matches by the start of the name, so a temporary named after the target would be noticed as
    // well as the file itself.
    for (const auto& entry : fs::directory_iterator(scratch.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("out.ged")) << entry.path();
    EXPECT_TRUE(ui.alerts.empty());
}

// The progress panel's place: runs the case's moment as it comes up.
class ServingUI : public ExportUI {
public:
    explicit ServingUI(test::ServingPanel& panel) : panel_(panel) {}
    std::shared_ptr<void> showProgress(KLProgress& task, const std::string&, const std::string&, double) override {
        panel_.shown(task);
        return nullptr;
    }

private:
    test::ServingPanel& panel_;
};

// Cancel wherever the export is (as its worker starts, as the file would
// take its place, once it took it, at its character-set question) while a
// bus client reads and changes the database: the worker keeps nothing, so
// the read is answered and the change made at once while it runs; the file
// is the old one or a whole new one of the records as they were when the
// export began, nothing else is left beside it, and the database is
// exported and saved afterwards.
TEST_F(ExportFileTest, ACancelWhereverTheExportIsLeavesTheProgramAnsweringAndTheFileWhole) {
    std::string people;
    for (int i = 1; i <= 20000; ++i)
        people += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Lark/\n1 BIRT\n2 DATE 1900\n";
    import(people + "0 @I0@ INDI\n1 NAME Åsa /Øster/\n");
    // For this case the test's own thread plays the main thread: work posted to it waits until the
    // panel serves it. That makes the order of cancel, client and worker something the case can
    // steer.
    QueueDispatcher mainThread;
    Dispatcher::Scope scope(mainThread);
    test::ServingPanel panel{mainThread, {}};
    ServingUI serving(panel);
    document->setUI(&serving);
    const fs::path out = scratch / "out.ged";
    // Counts level-0 NOTE records in a file's text. From "\n0 @N1@ NOTE" it skips four characters
    // to the identifier, finds the closing sign and compares the five characters after it with "
    // NOTE"; the comparison adds 1 or 0.
    const auto notesIn = [](const std::string& text) {
        std::size_t notes = 0;
        for (std::size_t at = text.find("\n0 @"); at != std::string::npos; at = text.find("\n0 @", at + 1))
            notes += text.compare(text.find('@', at + 4) + 1, 5, " NOTE") == 0;
        return notes;
    };
    enum class Cancel { AsItStarts, AsTheFileWouldTakeItsPlace, OnceItTookIt, AtTheQuestion };
    const struct {
        const char* where;
        Cancel cancel;
        int characterSet;  // 0 ASCII, which cannot hold every name: asks
        bool written;
    } cases[] = {
        {"as its worker starts", Cancel::AsItStarts, 2, false},
        {"as the file would take its place", Cancel::AsTheFileWouldTakeItsPlace, 2, false},
        {"once the file took its place: too late", Cancel::OnceItTookIt, 2, true},
        {"at its question", Cancel::AtTheQuestion, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // With an old file in place, the case can tell a target left untouched from one that was
        // removed or half written.
        test::writeFile(out, "the old file\n");
        ExportOptions::setCurrentEncodingByIndex(c.characterSet, defaults);
        // Taken afresh in each round, since the note a client adds stays in the database for the
        // rounds that follow.
        const std::size_t notesBefore = document->gedcomModel().numberOfType("NOTE");
        test::ClientRequests client;
        panel.atPanel = [&](KLProgress& task) {
            // A client's read and change come as the worker starts.
            client.start(document->gedcomModel());
            if (c.cancel == Cancel::AsItStarts) task.cancelAction();
        };
        // On the worker, before the file takes its place: the client was
        // answered meanwhile, and the panel's Cancel may come now.
        document->setExportPlacing([&] {
            while (!client.bothAnswered()) std::this_thread::yield();
            // postAndWait holds the worker until the main thread has handled the Cancel, so it
            // certainly comes before the file takes its place.
            if (c.cancel == Cancel::AsTheFileWouldTakeItsPlace)
                mainThread.postAndWait([&] { document->cancelAction(); });
        });
        serving.answerUTF8 = false;  // the question's Cancel
        // Empty until the export reports its end, which tells "not finished" from "finished
        // without a file".
        std::optional<bool> written;
        document->startExport(out, ExportOptions::currentChoice(), true,
                              [&written](bool done, const std::string&) { written = done; });
        // The panel's action is used up when it runs, so an empty one shows that it ran inside
        // startExport.
        EXPECT_FALSE(panel.atPanel) << "the panel came up as the worker started";
        // Also stops when the export no longer runs but has not yet reported. A Cancel sent in
        // that gap comes too late, and the file must stand.
        panel.serveUntil([&] { return written || !document->stillRunning(); });
        if (c.cancel == Cancel::OnceItTookIt) document->cancelAction();
        // From here only the report is awaited. The case's references, among them written, must
        // stay alive until it has come.
        panel.serveUntil([&] { return written.has_value(); });
        client.finish(panel);
        ASSERT_TRUE(written.has_value());
        document->setExportPlacing(nullptr);
        EXPECT_EQ(*written, c.written);
        if (!c.written) {
            EXPECT_EQ(document->readWriteStatus(), GEDCOMDocument::Cancelled);
        }
        EXPECT_EQ(client.read, std::optional<bool>(true)) << "the read was answered";
        EXPECT_EQ(client.changed, std::optional<bool>(true)) << "the change was made";
        EXPECT_EQ(document->gedcomModel().numberOfType("NOTE"), notesBefore + 1) << "made once";
        const std::string left = test::readFile(out);
        if (c.written) {
            EXPECT_TRUE(left.ends_with("0 TRLR\n")) << left.substr(0, 80);
            // The model has one note more by now and the file does not: the records were fixed
            // before the client's change was made.
            EXPECT_EQ(notesIn(left), notesBefore) << "the client's note came after the records were written out";
        } else {
            EXPECT_EQ(left, "the old file\n");
        }
        EXPECT_FALSE(fs::exists(GEDCOMDocument::exportTemporary(out)));
        EXPECT_TRUE(serving.alerts.empty());
        // The database goes on: exported whole, and saved.
        ExportOptions::setCurrentEncodingByIndex(2, defaults);
        // A cancelled or completed run must leave nothing behind that blocks the next one, neither
        // for an export nor for a save.
        EXPECT_TRUE(document->exportFinally(out));
        EXPECT_TRUE(test::readFile(out).ends_with("0 TRLR\n"));
        std::string error;
        EXPECT_TRUE(document->saveToURL(scratch / "Saved.gedpkg", &error)) << error;
    }
    // The serving UI is local to this case while the document lives on in the fixture, so the
    // pointer is put back before it dangles.
    document->setUI(&ui);
}

// The user stores a value while the database is exported, saved in place
// or saved to another package (the records written out, the worker writing
// them): it is a change like any other, one step to undo, and the database
// is one to save (asked about at quit) until a save writes it. The file
// holds the records as they were when it began.
TEST_F(ExportFileTest, AValueStoredWhileTheDatabaseIsWrittenIsAChangeToSaveAndUndo) {
    import("0 @I1@ INDI\n1 NAME Ann /Lark/\n");
    QueueDispatcher mainThread;
    Dispatcher::Scope scope(mainThread);
    std::string error;
    // Saved first, so that the document has a package to save in place and counts as unedited. Any
    // edited state seen later comes from the stored value.
    ASSERT_TRUE(document->saveToURL(scratch / "Lark.gedpkg", &error)) << error;
    ASSERT_FALSE(document->isDocumentEdited());
    const auto name = [this] {
        return std::string(document->gedcomModel().recordWithID("@I1@")->firstChildWithTag("NAME")->contents());
    };
    // Asked by the worker as it writes: the main thread, which goes on
    // with the windows, stores the value meanwhile.
    std::atomic<bool> stored{false};
    // To be called on the worker only: it posts the change and waits for it, and the main thread
    // would wait for itself. Later calls within a round return at once, so the value is stored a
    // single time.
    const auto storeWhileWritten = [&] {
        if (stored) return;
        mainThread.post([&] {
            document->gedcomModel().recordWithID("@I1@")->firstChildWithTag("NAME")->setContents("Ann /Stored/");
            stored = true;
        });
        while (!stored) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The main thread's loop, until the operation is told.
    const auto runToItsEnd = [&](const std::function<void(GEDCOMDocument::Ended)>& start) {
        std::optional<bool> done;
        start([&done](bool ok, const std::string&) { done = ok; });
        while (!done) {
            mainThread.waitForWork(std::chrono::milliseconds(5));
            mainThread.runPending();
        }
        return *done;
    };
    enum class Writes { Export, Save, SaveToAnotherPackage };
    const struct {
        const char* name;
        Writes writes;
    } cases[] = {
        {"an export", Writes::Export},
        {"a save in place", Writes::Save},
        {"a save to another package", Writes::SaveToAnotherPackage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(name(), "Ann /Lark/");
        // Without this reset the hook would return at once in the second and third round, and
        // nothing would be stored while writing.
        stored = false;
        fs::path written;
        if (c.writes == Writes::Export) {
            written = scratch / "out.ged";
            document->setExportPlacing(storeWhileWritten);
            ASSERT_TRUE(runToItsEnd([&](GEDCOMDocument::Ended ended) { document->startExport(written, ExportOptions::currentChoice(), true, ended); }));
            document->setExportPlacing(nullptr);
        } else {
            // The records lie in a .ged file named after the package, so Lark.gedpkg holds
            // Lark.ged.
            const fs::path package = scratch / (c.writes == Writes::Save ? "Lark.gedpkg" : "Other.gedpkg");
            written = package / (package.stem().string() + ".ged");
            // The sync step is borrowed as the moment to store the value, and the real
            // synchronizing is still done, so the save runs its full course.
            document->setPathSync([&](const fs::path& path) {
                storeWhileWritten();
                return PackageFolder::synchronize(path);
            });
            ASSERT_TRUE(runToItsEnd([&](GEDCOMDocument::Ended ended) {
                document->startSave(package, true, document->myFileName(), ended);
            }));
            document->setPathSync(nullptr);
        }
        EXPECT_NE(test::readFile(written).find("1 NAME Ann /Lark/"), std::string::npos)
            << "the file holds the records as they were when it began";
        EXPECT_EQ(name(), "Ann /Stored/");
        EXPECT_TRUE(document->isDocumentEdited()) << "stored, and left out of what a quit asks about";
        ASSERT_TRUE(document->undo().canUndo()) << "stored, and not to be undone";
        // A single undo must bring the old name back; were the change joined with others or split,
        // the name would differ.
        document->undo().undo();
        EXPECT_EQ(name(), "Ann /Lark/");
        // Done again so that the following save has the new value to write.
        document->undo().redo();
        // The next save writes it, and then nothing is left to save.
        ASSERT_TRUE(document->saveToURL(*document->myFileName(), &error)) << error;
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_NE(test::readFile(*document->myFileName() / (document->myFileName()->stem().string() + ".ged"))
                      .find("1 NAME Ann /Stored/"),
                  std::string::npos);
        // Puts the first name back and saves it, because each round begins by asserting "Ann
        // /Lark/" in a database without changes.
        document->gedcomModel().recordWithID("@I1@")->firstChildWithTag("NAME")->setContents("Ann /Lark/");
        ASSERT_TRUE(document->saveToURL(*document->myFileName(), &error)) << error;
    }
    document->setUI(&ui);
}

// A large list is written in runs side by side and joined: the file must be
// the one a single writer makes, in every style and line ending, whether the
// records' stored text is being made (first export with LF) or reused.
TEST_F(ExportFileTest, RecordsWrittenSideBySideGiveTheSameFile) {
    // The header carries the time of the export, so a running clock could make two equal exports
    // differ.
    DateClock::setSource([] { return DateClock::LocalTime{2024, 6, 1, 12, 0, 0}; });
    std::string records;
    // Seven persons do not divide evenly among 2, 3 or 5 writers, and the types with a few records
    // give runs of other sizes. The long notes bring line cutting into it.
    for (int i = 1; i <= 7; ++i)
        records += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Kim" + std::to_string(i) +
                   " /Lark/\n2 FONE Kim\n3 TYPE hangul\n1 BIRT\n2 DATE " + std::to_string(1900 + i) +
                   "\n2 PLAC Here, There\n1 NOTE A note long enough to be cut into pieces by the writer when " +
                   "the line length is short, with words\n2 CONT and a second line\n";
    for (int i = 1; i <= 3; ++i)
        records += "0 @F" + std::to_string(i) + "@ FAM\n1 HUSB @I" + std::to_string(i) + "@\n1 MARR\n";
    records += "0 @S1@ SOUR\n1 TITL Parish book\n0 @N1@ NOTE Plain note\n0 _EVENT_DEFN Census\n"
               "0 _EVENT_DEFN Probate\n";
    import(records);
    struct Case {
        int style;
        int lineEnding;
    };
    // Style 3 with LF comes twice: the second time the records have already been written in other
    // styles and line endings, and none of that may show.
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{2, 2}, Case{5, 0}, Case{3, 1}}) {
        // One thread gives the text that the side-by-side runs are measured against.
        GEDCOMModel::setReaderThreads(1);
        const std::string alone = exportAs(c.style, 2, c.lineEnding);
        for (int threads : {2, 3, 5}) {
            GEDCOMModel::setReaderThreads(threads);
            EXPECT_EQ(exportAs(c.style, 2, c.lineEnding), alone)
                << "style " << c.style << ", line ending " << c.lineEnding << ", " << threads << " threads";
        }
    }
    // The number of threads is static, so it is put back for the cases that follow.
    GEDCOMModel::setReaderThreads(0);
    DateClock::setSource({});
}

TEST_F(ExportFileTest, CancelWhileWritingSideBySideLeavesNoFile) {
    std::string people;
    for (int i = 1; i <= 300; ++i) people += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person /Lark/\n";
    import(people);
    // With four threads the Cancel has to stop several writers, and no joined file may appear
    // after it.
    GEDCOMModel::setReaderThreads(4);
    ui.cancel = true;
    EXPECT_FALSE(document->exportFinally(scratch / "out.ged"));
    GEDCOMModel::setReaderThreads(0);
    EXPECT_EQ(document->readWriteStatus(), GEDCOMDocument::Cancelled);
    EXPECT_FALSE(fs::exists(scratch / "out.ged"));
}

TEST_F(ExportFileTest, AfterwardsTheDocumentIsUTF8WithLFAndEditsUndo) {
    import("0 @I1@ INDI\n1 NAME Ada /Lark/\n");
    // Style 1, ANSEL and CRLF: the three settings that differ from what the document must be left
    // with.
    exportAs(1, 1, 2);
    auto header = std::dynamic_pointer_cast<HEADRecord>(document->gedcomModel().header());
    EXPECT_EQ(header->findStructureWithTag("CHAR")->contents(), "UTF-8");
    EXPECT_EQ(GEDCOMModel::lineEnding(), "\n");
    EXPECT_EQ(GEDCOMModel::exportFlags(), 0u);
    // Clears whatever import and export may have left, so that canUndo below speaks for this one
    // edit.
    document->undo().removeAllActions();
    auto name = document->gedcomModel().recordWithID("@I1@")->firstChildWithTag("NAME");
    name->setContents("Ada /Wren/");
    EXPECT_TRUE(document->undo().canUndo());
}

// ---- the corpus, exported and read back

std::map<std::string, std::size_t> recordsPerType(GEDCOMDocument& document) {
    std::map<std::string, std::size_t> counts;
    // User lists only show records that belong to a type's own list and would count them twice;
    // corrupted records are left out as well.
    for (const auto& list : document.gedcomModel().recordsIndex().lists())
        if (list->listType() != ListUserDefinedType && list->recordType() != RecordsIndices::kCorrupted)
            counts[list->recordType()] = list->count();
    return counts;
}

// Every level-1 link of every record, by record.
std::map<std::string, std::vector<std::string>> linksOf(GEDCOMDocument& document) {
    std::map<std::string, std::vector<std::string>> links;
    for (const auto& list : document.gedcomModel().recordsIndex().lists()) {
        if (list->listType() == ListUserDefinedType) continue;
        // A link is a value between two @ signs with something in between, so "@@" is none. The
        // links keep the order of the record's lines, and a changed order is a difference.
        for (const auto& record : list->order())
            for (const auto& line : record->structures())
                if (line->contents().size() > 2 && line->contents().front() == '@' && line->contents().back() == '@')
                    links[record->grecordID()].push_back(line->gtag() + " " + std::string(line->contents()));
    }
    return links;
}

std::vector<fs::path> corpusGEDCOMFiles() {
    std::vector<fs::path> files;
    for (const auto& f : test::corpusFiles()) {
        std::string ext = f.extension().string();
        // Lower-cased first, so that .GED files count too. The cast to unsigned char is needed
        // because tolower is not defined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".ged") files.push_back(f);
    }
    return files;
}

class ExportedCorpus : public ExportFileTest, public testing::WithParamInterface<fs::path> {};
// Without a corpus the list of files is empty, and GoogleTest would report a suite without cases
// as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ExportedCorpus);

TEST_P(ExportedCorpus, ReadsBackWithTheSameRecordsAndLinks) {
    document = std::make_unique<GEDCOMDocument>();
    document->setCharacterSetQuestion(&question);
    document->setUI(&ui);
    std::string error;
    // Read here and not through reopen(), which would fail the case: a file that cannot be read is
    // skipped, as there is nothing to compare.
    if (!document->readFromURL(GetParam(), GEDCOMDocument::kGEDCOMType, &error))
        GTEST_SKIP() << "not readable: " << error;
    const auto counts = recordsPerType(*document);
    const auto links = linksOf(*document);
    // Style 3 keeps the custom records and links, so no difference between the counts before and
    // after is to be expected.
    exportAs(3);
    reopen(scratch / "out.ged");
    EXPECT_EQ(recordsPerType(*document), counts);
    EXPECT_EQ(linksOf(*document), links);
}

INSTANTIATE_TEST_SUITE_P(Files, ExportedCorpus, testing::ValuesIn(corpusGEDCOMFiles()), [](const auto& info) {
    // GoogleTest takes only letters, digits and underscores in these names. The path relative to
    // the corpus keeps files of the same name in different folders apart.
    std::string name = fs::relative(info.param, test::corpusFolder()).string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// ---- the default export of real files, read back

struct Tally {
    std::map<std::string, std::size_t> records;      // by type
    std::map<std::string, std::size_t> facts;        // level-1 lines of people and families, by tag
    std::size_t citations = 0;                       // SOUR lines anywhere outside place records
    std::size_t notes = 0;                           // NOTE lines anywhere outside place records
    std::vector<std::string> emptyRecords;           // notes without text, sources with nothing
    // Compares the members one after the other, so a tally added later takes part without further
    // work.
    bool operator==(const Tally&) const = default;
};

// Counts the lines below the node at whatever depth, but not the node itself: a NOTE record adds
// nothing for its own line, only for notes within it.
void countLines(const GEDCOMObject& node, Tally& tally) {
    for (const auto& line : node.structures()) {
        if (line->gtag() == "SOUR") ++tally.citations;
        if (line->gtag() == "NOTE") ++tally.notes;
        countLines(*line, tally);
    }
}

Tally tally(GEDCOMDocument& document) {
    Tally t;
    for (const auto& list : document.gedcomModel().recordsIndex().lists()) {
        if (list->listType() == ListUserDefinedType || list->recordType() == RecordsIndices::kCorrupted) continue;
        const std::string& type = list->recordType();
        // The default style writes no place records but folds them under the events, so they are
        // kept out of the comparison.
        if (type == "_PLC") continue;
        t.records[type] = list->count();
        for (const auto& record : list->order()) {
            countLines(*record, t);
            if (type == "INDI" || type == "FAM")
                for (const auto& line : record->structures())
                    if (line->gtag() != "_KLID") ++t.facts[line->gtag()];
            // Identifier, change date and _REF do not count as content; a record with nothing else
            // is what a bare NOTE or SOUR line must not turn into.
            bool holdsSomething = false;
            for (const auto& line : record->structures())
                if (line->gtag() != "_KLID" && line->gtag() != "CHAN" && line->gtag() != "_REF" &&
                    (!line->contents().empty() || !line->structures().empty()))
                    holdsSomething = true;
            if ((type == "NOTE" || type == "SOUR") && !holdsSomething) t.emptyRecords.push_back(record->grecordID());
        }
    }
    return t;
}

// Lets a failed comparison print both tallies, with the types and tags spelled out.
std::ostream& operator<<(std::ostream& out, const Tally& t) {
    for (const auto& [type, n] : t.records) out << type << " " << n << ", ";
    out << "citations " << t.citations << ", notes " << t.notes << ", empty records " << t.emptyRecords.size();
    for (const auto& [tag, n] : t.facts) out << ", " << tag << " " << n;
    return out;
}

class DefaultExportOfRealFiles : public ExportFileTest, public testing::WithParamInterface<const char*> {};

TEST_P(DefaultExportOfRealFiles, ReadsBackWithTheSamePeopleFactsCitationsAndNotes) {
    if (!test::corpusPresent()) GTEST_SKIP() << "no corpus";
    reopen(test::corpusFolder() / GetParam());
    const Tally before = tally(*document);
    // Checked before exporting too, so that an empty record made while reading is not blamed on
    // the export.
    EXPECT_TRUE(before.emptyRecords.empty()) << "read: " << before;
    ExportOptions::setMaximumLineLength(255, defaults);
    // UTF-8 first, then ANSEL, which exports the document just read back. Both rounds are measured
    // against the original file's tally.
    for (int characterSet : {2, 1}) {
        // If a set cannot hold a character, the file is written in UTF-8 and the round goes on;
        // Cancel would leave no file to read.
        ui.answerUTF8 = true;
        exportAs(0, characterSet);
        reopen(scratch / "out.ged");
        const Tally after = tally(*document);
        EXPECT_EQ(after, before) << "set " << characterSet << "\nbefore: " << before << "\nafter:  " << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DefaultExportOfRealFiles,
                         testing::Values("gedcom-parse/compat-paf2.ged", "gedcom555/555SAMPLE.GED", "eichmann/ALLGED.GED"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(ExportFileTest, AnANSELFileExportedInANSELReadsBackIdentical) {
    if (!test::corpusPresent()) GTEST_SKIP() << "no corpus";
    reopen(test::corpusFolder() / "eichmann" / "ANSEL.GED");
    const std::string before = test::recordsText(*document, false);
    // The question would be answered with Cancel here and exportAs would fail, so the export
    // succeeds only if ANSEL holds the whole text.
    exportAs(3, 1);
    reopen(scratch / "out.ged");
    EXPECT_EQ(test::recordsText(*document, false), before);
}

}  // namespace
}  // namespace kl
