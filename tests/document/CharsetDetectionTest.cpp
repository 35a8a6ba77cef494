// How the first bytes of a plain GEDCOM file decide its character set.
#include <gtest/gtest.h>

#include "document/CharsetDetection.h"
#include "model/TextEncoding.h"
#include "support/TurkishLocale.h"

namespace kl {
namespace {

using Outcome = CharsetGuess::Outcome;

struct DetectCase {
    const char* label;
    std::string bytes;
    Outcome outcome;
    uint32_t encoding;
    // The name as reported back: in capitals, with UTF8 written as UTF-8, and empty when no CHAR
    // line was found.
    std::string name;
    // Set only when the outcome is Ask, where it holds the unknown name as the file gives it.
    std::optional<std::string> guess;
};

// The length is passed because these samples contain zero bytes, at which a string built from the
// pointer alone would end.
std::string s(const char* text, size_t n) { return std::string(text, n); }

// Byte-order marks and the position of zero bytes settle the UTF-16 samples before any line could
// be read. The others depend on a level 1 CHAR line, with loose blanks and letter case allowed,
// and fall back to encoding 1 without one. Some literals are split so that an escape does not take
// in the digit after it: "\0" followed by "0" would otherwise be a single octal escape.
const DetectCase kCases[] = {
    {"BigEndianMark", s("\xFE\xFF\0" "0", 4), Outcome::Found, 10, "UNICODE", {}},
    {"LittleEndianMark", s("\xFF\xFE" "0\0", 4), Outcome::Found, 10, "UNICODE", {}},
    {"BigEndianNoMark", s("\0" "0\0 ", 4), Outcome::Found, encodingCode(TextEncoding::UTF16BigEndian), "UNICODE", {}},
    {"LittleEndianNoMark", s("0\0 \0", 4), Outcome::Found, encodingCode(TextEncoding::UTF16LittleEndian), "UNICODE",
     {}},
    {"UTF8Mark", "\xEF\xBB\xBF" "0 HEAD\n", Outcome::Found, 4, "UTF-8", {}},
    // ASCII, and no CHAR line at all, are read by their bytes.
    {"Ascii", "0 HEAD\n1 CHAR ASCII\n", Outcome::Found, 1, "ASCII", {}},
    {"NoCharLine", "  \r\n0 HEAD\n1 SOUR X\n", Outcome::Found, 1, "", {}},
    {"MacRoman", "0 HEAD\n1 CHAR MACINTOSH\r\n", Outcome::Found, 30, "MACINTOSH", {}},
    {"MacRomanOneWord", "0 HEAD\n1 CHAR MacRoman\n", Outcome::Found, 30, "MACROMAN", {}},
    {"Ansel", "0 HEAD\r\n1 CHAR ANSEL\r\n", Outcome::Found, 0x10000, "ANSEL", {}},
    {"Utf8WithoutHyphen", "0 HEAD\n1 CHAR UTF8\n", Outcome::Found, 4, "UTF-8", {}},
    {"LowerCaseValue", "0 HEAD\n1 CHAR utf-8\n", Outcome::Found, 4, "UTF-8", {}},
    {"Windows", "0 HEAD\n1 CHAR Windows-1252\n", Outcome::Found, 12, "WINDOWS-1252", {}},
    {"Latin1Number", "0 HEAD\n1 CHAR ISO-8859-1\n", Outcome::Found, 12, "ISO-8859-1", {}},
    {"Unicode", "0 HEAD\n1 CHAR UNICODE\n", Outcome::Found, 10, "UNICODE", {}},
    {"Ansi", "0 HEAD\n1 CHAR ANSI\n", Outcome::Found, 12, "ANSI", {}},
    {"WindowsAlone", "0 HEAD\n1 CHAR WINDOWS\n", Outcome::Found, 12, "WINDOWS", {}},
    {"IbmWindows", "0 HEAD\n1 CHAR IBM WINDOWS\n", Outcome::Found, 12, "IBM WINDOWS", {}},
    {"Cp1252", "0 HEAD\n1 CHAR cp1252\n", Outcome::Found, 12, "CP1252", {}},
    {"IbmPc", "0 HEAD\n1 CHAR IBMPC\n", Outcome::Found, 0x80000400, "IBMPC", {}},
    {"IbmPcHyphen", "0 HEAD\n1 CHAR IBM-PC\n", Outcome::Found, 0x80000400, "IBM-PC", {}},
    {"MsDos", "0 HEAD\n1 CHAR MSDOS\n", Outcome::Found, 0x80000400, "MSDOS", {}},
    {"Dos", "0 HEAD\n1 CHAR dos\n", Outcome::Found, 0x80000400, "DOS", {}},
    {"Cp437", "0 HEAD\n1 CHAR CP437\n", Outcome::Found, 0x80000400, "CP437", {}},
    {"Utf8LowerCase", "0 HEAD\n1 CHAR utf8\n", Outcome::Found, 4, "UTF-8", {}},
    {"LowerCaseTag", "0 HEAD\n1 char ANSEL\n", Outcome::Found, 0x10000, "ANSEL", {}},
    {"ExtraBlanksAndTabs", "0 HEAD\n 1   CHAR \t ANSEL  \r\n", Outcome::Found, 0x10000, "ANSEL", {}},
    {"CharBelowAnotherTagIsNoDeclaration", "0 HEAD\n2 CHAR ANSEL\n", Outcome::Found, 1, "", {}},
    {"UnknownNameAsksWithGuess", "0 HEAD\n1 CHAR KOI8-R\n", Outcome::Ask, 0, "", "KOI8-R"},
    {"NotGEDCOM", "## Makefile\n0 HEAD\n", Outcome::NotGEDCOM, 0, "", {}},
    {"OnlyBlanks", " \r\n\t ", Outcome::NotGEDCOM, 0, "", {}},
};

class Detect : public testing::TestWithParam<DetectCase> {};

TEST_P(Detect, FindsTheSetOrAsks) {
    const DetectCase& c = GetParam();
    const CharsetGuess g = CharsetDetection::detect(c.bytes);
    EXPECT_EQ(g.outcome, c.outcome);
    EXPECT_EQ(g.guess, c.guess);
    // Encoding and name are compared only for a set that was found; in the other rows they are
    // just fillers.
    if (c.outcome != Outcome::Found) return;
    EXPECT_EQ(g.encoding, c.encoding);
    EXPECT_EQ(g.name, c.name);
}

// The label becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Samples, Detect, testing::ValuesIn(kCases), [](const auto& info) { return info.param.label; });

// Names of character sets are ASCII whatever the locale: under a Turkish
// one "Windows-1252" read as "WiNDOWS-1252" and was not known.
TEST(CharsetDetection, ReadsTheSameUnderATurkishLocale) {
    test::TurkishLocale turkish;
    // The locale may not be installed on the machine, in which case the test is skipped rather
    // than failed.
    if (!turkish.made()) GTEST_SKIP() << test::TurkishLocale::missing;
    for (const DetectCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const CharsetGuess g = CharsetDetection::detect(c.bytes);
        EXPECT_EQ(g.outcome, c.outcome);
        if (c.outcome == Outcome::Found) {
            EXPECT_EQ(g.name, c.name);
        }
    }
}

TEST(CharsetDetection, LooksOnlyAtTheFirst3000Bytes) {
    // The first line takes 7 bytes, and with 3000 blanks and a line break the CHAR line starts at
    // offset 3008, beyond the part that is examined. The result must equal that of a file without
    // the line.
    const std::string late = "0 HEAD\n" + std::string(3000, ' ') + "\n1 CHAR UTF-8\n";
    EXPECT_EQ(CharsetDetection::detect(late).encoding, 1u);
    EXPECT_EQ(CharsetDetection::detect(late).name, "");
}

TEST(CharsetDetection, HeaderSourceIsTheHeadersOwnSourLine) {
    // The source counts only as a level 1 line under 0 HEAD and before the next level 0 line.
    // Blanks around the value are trimmed, and an empty string means that none was found.
    const struct {
        const char* bytes;
        const char* source;
    } cases[] = {
        {"0 HEAD\n1 SOUR Kinlore II\n2 VERS 2.0\n1 CHAR ANSEL\n", "Kinlore II"},
        {"\n0 HEAD\r\n1   SOUR   PAF  \r\n", "PAF"},
        {"0 HEAD\n1 CHAR ANSEL\n0 @S1@ SOUR\n1 SOUR Kinlore II\n", ""},  // a citation, not the header
        {"0 HEAD\n2 SOUR Kinlore II\n", ""},
        {"1 SOUR Kinlore II\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CharsetDetection::headerSource(c.bytes), c.source) << c.bytes;
}

TEST(CharsetDetection, BytesSuggestUTF8OrWindows) {
    // C3 A9 is a well-formed UTF-8 sequence for an accented e. A lone E9 before a line break is
    // not valid UTF-8, so the next sample suggests Windows.
    EXPECT_EQ(CharsetDetection::suggestedEncoding("0 HEAD\n1 NAME Ren\xC3\xA9\n"), 4u);
    EXPECT_EQ(CharsetDetection::suggestedEncoding("0 HEAD\n1 NAME Ren\xE9\n"), 12u);
}

// A little-endian file without a mark must not be read big-endian: every
// character would come out as a CJK ideograph.
TEST(CharsetDetection, LittleEndianWithoutMarkDecodesLittleEndian) {
    // Seven characters of two bytes each make 14, counting the final zero byte, which the explicit
    // length keeps in the string.
    const std::string bytes("0\0 \0H\0E\0A\0D\0\n\0", 14);
    const CharsetGuess g = CharsetDetection::detect(bytes);
    const auto encoding = encodingFromCode(g.encoding);
    // The code may have no matching encoding, so this must stop the test before the value is
    // dereferenced.
    ASSERT_TRUE(encoding);
    EXPECT_EQ(decode(bytes, *encoding).text, "0 HEAD\n");
}

}  // namespace
}  // namespace kl
