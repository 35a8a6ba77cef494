/*
 * Runs tables of byte strings and texts through the decoder and encoder and compares the result
 * and the number of characters that could not be carried over. Each table row goes through the
 * plain call and the one that takes over its argument, and encoding rows also through the strict
 * mode. Round trips then lead from text to ANSEL and back, and from single bytes to text and back,
 * passing over bytes that do not decode. Smaller tables cover messages, encoding codes, UTF-8
 * validation and the composing of marks with their letters. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/AnselCodec.h"
#include "model/ComposedText.h"
#include "model/TextEncoding.h"

using namespace kl;

namespace {

// Takes ints so that values above 0x7F and characters can stand in one list without a narrowing
// error. Bytes are appended one by one, so a zero byte stays in the string instead of ending it.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

struct DecodeCase {
    const char* what;
    TextEncoding encoding;
    std::string input;
    std::string text;
    // Counts replacements, not bytes: a UTF-8 sequence cut off after two bytes counts once. The
    // eight-bit sets and ANSEL put "?" in the text, the Unicode forms U+FFFD.
    std::size_t invalid;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTextAndCountsWhatItCouldNotRead) {
    const DecodeCase& c = GetParam();
    DecodeResult r = decode(c.input, c.encoding);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.invalidCount, c.invalid) << c.what;
    // Handing the bytes over changes nothing in what comes out.
    DecodeResult taken = decodeTaking(std::string(c.input), c.encoding);
    EXPECT_EQ(taken.text, c.text) << c.what;
    EXPECT_EQ(taken.invalidCount, c.invalid) << c.what;
    // Compared with the first result rather than with the encoding asked for, so the two calls
    // must agree on what they report.
    EXPECT_EQ(taken.encoding, r.encoding) << c.what;
}

// ANSEL writes marks before their letter and Unicode after it, so E2 'e' becomes e plus U+0301 and
// then é. With E2 F2 'e' the dot below sorts before the acute, which gives U+1EB9 followed by
// U+0301. A mark with no letter after it, at a line end or the end of the data, joins the letter
// before it. Tests are named by index because the labels contain blanks, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    Ansel, DecodeTest,
    ::testing::Values(
        // Letters and marks come out composed, as UTF-8 files have them.
        DecodeCase{"acute e", TextEncoding::ANSEL, bytes({0xE2, 'e'}), "\u00E9", 0},
        DecodeCase{"diaeresis a", TextEncoding::ANSEL, bytes({0xE8, 'a'}), "\u00E4", 0},
        DecodeCase{"AE", TextEncoding::ANSEL, bytes({0xA5}), "Æ", 0},
        DecodeCase{"midline e", TextEncoding::ANSEL, bytes({0xCD}), "e", 0},
        DecodeCase{"empty box", TextEncoding::ANSEL, bytes({0xBE}), "\u25A1", 0},
        DecodeCase{"sharp s", TextEncoding::ANSEL, bytes({0xCF}), "ß", 0},
        DecodeCase{"diacritic slash", TextEncoding::ANSEL, bytes({0xFC, 'o'}), "o\u0336", 0},
        DecodeCase{"later MARC code", TextEncoding::ANSEL, bytes({'a', 0xC7, 'b'}), "a?b", 1},
        DecodeCase{"zero byte", TextEncoding::ANSEL, bytes({'a', 0, 'b'}), "a?b", 1},
        // Marks on a special letter: the letter is read through the table.
        DecodeCase{"acute on AE", TextEncoding::ANSEL, bytes({0xE2, 0xA5}), "\u01FC", 0},
        // Two marks on one letter: composed in canonical order.
        DecodeCase{"two marks", TextEncoding::ANSEL, bytes({0xE2, 0xF2, 'e'}), "\u1EB9\u0301", 0},
        DecodeCase{"mark ends the data", TextEncoding::ANSEL, bytes({'x', 0xE2}), "x\u0301", 0},
        DecodeCase{"mark before line end", TextEncoding::ANSEL, bytes({'x', 0xE2, '\n', 'y'}), "x\u0301\ny", 0},
        DecodeCase{"undefined mark", TextEncoding::ANSEL, bytes({0xFD, 'a'}), "a?", 1},
        DecodeCase{"plain ASCII", TextEncoding::ANSEL, "0 HEAD\r\n", "0 HEAD\r\n", 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The same byte can be valid in one set and not in another: 0x81 is unassigned in Windows-1252 and
// gives "?", while in Latin 1 it is the control character U+0081 and counts as read.
INSTANTIATE_TEST_SUITE_P(
    EightBit, DecodeTest,
    ::testing::Values(
        DecodeCase{"curly quotes", TextEncoding::Windows1252, bytes({0x93, 'A', 0x94}), "“A”", 0},
        DecodeCase{"Z caron", TextEncoding::Windows1252, bytes({0x8E}), "Ž", 0},
        DecodeCase{"euro and Y diaeresis", TextEncoding::Windows1252, bytes({0x80, 0x9F}), "€Ÿ", 0},
        DecodeCase{"unassigned", TextEncoding::Windows1252, bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}), "?????", 5},
        DecodeCase{"zero byte", TextEncoding::Windows1252, bytes({0}), "?", 1},
        DecodeCase{"latin half", TextEncoding::Windows1252, bytes({0xE9, 0xFF}), "éÿ", 0},
        DecodeCase{"Latin 1 controls", TextEncoding::ISOLatin1, bytes({0x81, 0xE9}), "\u0081é", 0},
        DecodeCase{"Latin 2", TextEncoding::ISOLatin2, bytes({0xA1, 0xB3, 0xE6, 0xF9}), "Ąłćů", 0},
        DecodeCase{"Mac OS Roman", TextEncoding::MacOSRoman, bytes({0x8E, 0xA5, 0xD0, 0xDB, 0xF0}), "é•–€\uF8FF", 0},
        DecodeCase{"ASCII high byte", TextEncoding::ASCII, bytes({'a', 0xE9}), "a?", 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A byte order mark is used and dropped. Without one, the place of the zero bytes decides: 00 30
// reads as big-endian, 30 00 as little-endian. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
// U+1F600. A high surrogate with no partner costs only itself, so the "a" after it survives. ED A0
// 80 counts three times, since A0 may not follow ED and each byte is then bad alone.
INSTANTIATE_TEST_SUITE_P(
    Unicode, DecodeTest,
    ::testing::Values(
        DecodeCase{"UTF-8 as it is", TextEncoding::UTF8, "0 NAME Zoë\n", "0 NAME Zoë\n", 0},
        DecodeCase{"UTF-8 mark only", TextEncoding::UTF8, "\xEF\xBB\xBF", "", 0},
        DecodeCase{"UTF-8 with mark", TextEncoding::UTF8, "\xEF\xBB\xBFZoë", "Zoë", 0},
        DecodeCase{"UTF-8 stray byte", TextEncoding::UTF8, bytes({'a', 0xE9, 'b'}), "a\uFFFDb", 1},
        DecodeCase{"UTF-8 truncated", TextEncoding::UTF8, bytes({'a', 0xE2, 0x82}), "a\uFFFD", 1},
        DecodeCase{"UTF-8 surrogate", TextEncoding::UTF8, bytes({0xED, 0xA0, 0x80}), "\uFFFD\uFFFD\uFFFD", 3},
        DecodeCase{"UTF-8 overlong", TextEncoding::UTF8, bytes({0xC0, 0xAF}), "\uFFFD\uFFFD", 2},
        DecodeCase{"BE with mark", TextEncoding::UTF16, bytes({0xFE, 0xFF, 0, '0', 0, 0xE9}), "0é", 0},
        DecodeCase{"LE with mark", TextEncoding::UTF16, bytes({0xFF, 0xFE, '0', 0, 0xE9, 0}), "0é", 0},
        DecodeCase{"BE without mark", TextEncoding::UTF16, bytes({0, '0', 0, ' ', 0, 'H'}), "0 H", 0},
        DecodeCase{"LE without mark", TextEncoding::UTF16, bytes({'0', 0, ' ', 0, 'H', 0}), "0 H", 0},
        DecodeCase{"surrogate pair", TextEncoding::UTF16BigEndian, bytes({0xD8, 0x3D, 0xDE, 0x00}), "😀", 0},
        DecodeCase{"pair little-endian", TextEncoding::UTF16LittleEndian, bytes({0x3D, 0xD8, 0x00, 0xDE}), "😀", 0},
        DecodeCase{"lone high surrogate", TextEncoding::UTF16BigEndian, bytes({0xD8, 0x3D, 0, 'a'}), "\uFFFDa", 1},
        DecodeCase{"lone low surrogate", TextEncoding::UTF16BigEndian, bytes({0xDE, 0x00}), "\uFFFD", 1},
        DecodeCase{"high surrogate at end", TextEncoding::UTF16BigEndian, bytes({0, 'a', 0xD8, 0x3D}), "a\uFFFD", 1},
        DecodeCase{"odd byte at end", TextEncoding::UTF16BigEndian, bytes({0, 'a', 0}), "a\uFFFD", 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct EncodeCase {
    const char* what;
    TextEncoding encoding;
    std::string text;
    std::string output;
    std::size_t lost;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, WritesBytesAndCountsWhatTheSetCannotHold) {
    const EncodeCase& c = GetParam();
    EncodeResult r = encode(c.text, c.encoding);
    EXPECT_EQ(r.bytes, c.output) << c.what;
    EXPECT_EQ(r.lostCount, c.lost) << c.what;
    EncodeResult strict = encode(c.text, c.encoding, {.lossy = false});
    // Strict encoding gives no bytes at all as soon as one character is lost or merely
    // approximated, so rows with a loss expect an empty string.
    EXPECT_EQ(strict.bytes, c.lost ? "" : c.output) << c.what;
    // Handing the text over changes nothing in what comes out.
    EncodeResult taken = encodeTaking(std::string(c.text), c.encoding);
    EXPECT_EQ(taken.bytes, c.output) << c.what;
    EXPECT_EQ(taken.lostCount, c.lost) << c.what;
}

// Composed letters are taken apart and their marks written first, in text order: ế gives
// circumflex, acute, e. A mark at the very start gets a blank to stand on, or it would read back
// on the "a" that follows. NUL rows pass a length of 5, as the literal would otherwise end at the
// zero. The expected "a\x1e" is split from "b" because the hex escape would swallow that letter.
INSTANTIATE_TEST_SUITE_P(
    Ansel, EncodeTest,
    ::testing::Values(
        EncodeCase{"C cedilla", TextEncoding::ANSEL, "Ç", bytes({0xF0, 'C'}), 0},
        EncodeCase{"c cedilla", TextEncoding::ANSEL, "ç", bytes({0xF0, 'c'}), 0},
        EncodeCase{"N tilde", TextEncoding::ANSEL, "Ñ", bytes({0xE4, 'N'}), 0},
        EncodeCase{"half", TextEncoding::ANSEL, "½", "1/2", 1},
        EncodeCase{"decomposed e acute", TextEncoding::ANSEL, "e\u0301", bytes({0xE2, 'e'}), 0},
        EncodeCase{"é then dot below", TextEncoding::ANSEL, "é\u0323", bytes({0xE2, 0xF2, 'e'}), 0},
        // Ð is written as Đ, what ANSEL has: an approximation, counted.
        EncodeCase{"Eth and D stroke", TextEncoding::ANSEL, "ÐĐß©", bytes({0xA3, 0xA3, 0xCF, 0xC3}), 1},
        // ANSEL holds the macron: the letter keeps it.
        EncodeCase{"A macron", TextEncoding::ANSEL, "Ā", bytes({0xE5, 'A'}), 0},
        EncodeCase{"Polish", TextEncoding::ANSEL, "Łódź", bytes({0xA1, 0xE2, 'o', 'd', 0xE2, 'z'}), 0},
        EncodeCase{"Vietnamese two marks", TextEncoding::ANSEL, "ế", bytes({0xE3, 0xE2, 'e'}), 0},
        EncodeCase{"mark at start", TextEncoding::ANSEL, "\u0301a", bytes({0xE2, ' ', 'a'}), 0},
        // A mark on a control character would read back on the next letter.
        EncodeCase{"mark after a control character", TextEncoding::ANSEL, "a\x1e\u0301b", "a\x1e" "b", 1},
        EncodeCase{"no stand-in", TextEncoding::ANSEL, "a中b", "a?b", 1},
        // ANSEL has no NUL: left out unseen, "P<NUL>LAC" would read back as PLAC.
        EncodeCase{"NUL is lost", TextEncoding::ANSEL, std::string("P\0LAC", 5), "P?LAC", 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The one-byte sets compose first, so e plus U+0301 fits Windows-1252 as E9, while q has no
// composed form and loses its mark. The ASCII row counts five losses: Æ, ø, two quotes and the
// ellipsis. Plain UTF-16 writes a mark and little-endian order; the form with a named order writes
// no mark.
INSTANTIATE_TEST_SUITE_P(
    Others, EncodeTest,
    ::testing::Values(
        EncodeCase{"Windows quotes", TextEncoding::Windows1252, "“A” €", bytes({0x93, 'A', 0x94, ' ', 0x80}), 0},
        EncodeCase{"Windows composes", TextEncoding::Windows1252, "e\u0301", bytes({0xE9}), 0},
        EncodeCase{"Windows stand-in", TextEncoding::Windows1252, "Ā", "A", 1},
        EncodeCase{"Windows has no NUL", TextEncoding::Windows1252, std::string("P\0LAC", 5), "P?LAC", 1},
        EncodeCase{"Latin 1 drops stray mark", TextEncoding::ISOLatin1, "q\u0301", "q", 1},
        EncodeCase{"Latin 2", TextEncoding::ISOLatin2, "Łódź", bytes({0xA3, 0xF3, 'd', 0xBC}), 0},
        EncodeCase{"Mac OS Roman", TextEncoding::MacOSRoman, "é–€", bytes({0x8E, 0xD0, 0xDB}), 0},
        EncodeCase{"ASCII lossy", TextEncoding::ASCII, "Ærø “x” …", "AEro \"x\" ...", 5},
        EncodeCase{"UTF-8 repairs", TextEncoding::UTF8, bytes({'a', 0xFF}), "a\uFFFD", 1},
        EncodeCase{"UTF-16 BE", TextEncoding::UTF16BigEndian, "a😀", bytes({0, 'a', 0xD8, 0x3D, 0xDE, 0x00}), 0},
        EncodeCase{"UTF-16 default", TextEncoding::UTF16, "a", bytes({0xFF, 0xFE, 'a', 0}), 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(AnselCodec, EncodedTextReadsBackComposed) {
    struct Case {
        std::string text, composed;
    } cases[] = {
        {"é\u0323", "\u1EB9\u0301"},
        {"Ǣ", "Ǣ"},
        {"Ñandú Łukasz Ørsted þorn", "Ñandú Łukasz Ørsted þorn"},
        {"Nguyễn", "Nguyễn"},
        {"□■♭♯℗ℓ", "□■♭♯℗ℓ"},
    };
    for (const auto& c : cases) {
        EncodeResult bytes = stringToANSEL(c.text);
        EXPECT_EQ(bytes.lostCount, 0u) << c.text;
        DecodeResult back = ANSELToString(bytes.bytes);
        EXPECT_EQ(back.text, c.composed) << c.text;
        // Written again, the composed text reads back to itself.
        EXPECT_EQ(ANSELToString(stringToANSEL(back.text).bytes).text, back.text) << c.text;
    }
}

TEST(AnselCodec, EveryByteSequenceRoundTripsThroughText) {
    // Every defined ANSEL letter and every mark on "a" decode and encode back
    // to the same bytes.
    for (int b = 0xA1; b <= 0xFE; ++b) {
        // From 0xE0 up the byte is a mark and needs a letter to stand on: E2 'a' reads as á and
        // must be written as E2 'a' again.
        std::string in = b >= 0xE0 ? bytes({b, 'a'}) : bytes({b});
        DecodeResult text = ANSELToString(in);
        // Undefined bytes have no text to write back. 0xCD and 0xCE do decode, but to a plain
        // letter that is then written as its ASCII byte, so the original cannot return.
        if (!text.clean() || b == 0xCD || b == 0xCE) continue;  // midline e and o read as plain letters
        EXPECT_EQ(stringToANSEL(text.text).bytes, in) << std::hex << b;
    }
}

TEST(TextEncodingMessages, NameTheSetAndTheCount) {
    // The wording stays plural for a count of 1, and text read without trouble gives an empty
    // message.
    EXPECT_EQ(ANSELToString(bytes({0xC7})).message(), "Decoding ANSEL character set file encountered 1 invalid characters");
    EXPECT_EQ(WindowsToString(bytes({0x81, 0x8D})).message(),
              "Decoding Windows character set file encountered 2 invalid characters");
    EXPECT_EQ(WindowsToString("plain").message(), "");
}

TEST(TextEncodingCodes, MapToEncodings) {
    struct Case {
        // Codes are sparse and reach 65536, which needs more than 16 bits. A number without an
        // encoding, such as 2, must give nullopt and not some default.
        std::uint32_t code;
        std::optional<TextEncoding> encoding;
    } cases[] = {{1, TextEncoding::ASCII},        {4, TextEncoding::UTF8},      {5, TextEncoding::ISOLatin1},
                 {9, TextEncoding::ISOLatin2},    {10, TextEncoding::UTF16},    {12, TextEncoding::Windows1252},
                 {30, TextEncoding::MacOSRoman},  {65536, TextEncoding::ANSEL}, {2, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(encodingFromCode(c.code), c.encoding) << c.code;
}

TEST(Utf8Validation, FindsTheFirstBadByte) {
    struct Case {
        std::string text;
        // Length in bytes of the valid start, not in characters: ten digits and a two-byte é make
        // 12. In the row with the cut-off sequence the fault comes right after eight plain bytes,
        // and those eight still count.
        std::size_t validLength;
    } cases[] = {
        {"", 0},
        {"plain ascii text longer than eight", 34},
        {"0123456789é", 12},
        {"01234567" + bytes({0xE2, 0x82}), 8},
        {"ok" + bytes({0xF4, 0x90, 0x80, 0x80}), 2},  // above U+10FFFF
        {"😀" + bytes({0x80}), 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validUTF8Length(c.text), c.validLength) << c.text;
        // A text is valid exactly when its valid start covers all of it, which also makes the
        // empty text valid.
        EXPECT_EQ(isValidUTF8(c.text), c.validLength == c.text.size()) << c.text;
    }
}

TEST(SingleByteCodecs, EveryDefinedByteRoundTrips) {
    for (TextEncoding e : {TextEncoding::ISOLatin1, TextEncoding::ISOLatin2, TextEncoding::Windows1252,
                           TextEncoding::MacOSRoman, TextEncoding::ASCII}) {
        // Starts at 1 because a zero byte is not readable text in each of these sets; Windows-1252
        // counts it as invalid.
        for (int b = 1; b < 256; ++b) {
            std::string in = bytes({b});
            DecodeResult text = decode(in, e);
            // Passes over bytes the set leaves undefined, such as 0x81 in Windows-1252 and the
            // upper half in ASCII, since their "?" would be written back as a different byte.
            if (!text.clean()) continue;
            EXPECT_EQ(encode(text.text, e).bytes, in) << encodingName(e) << " " << b;
        }
    }
}

}  // namespace

namespace kl {
namespace {

// Composition of decoded text: runs of marks join the letter before them,
// wherever they stand and however long the run of other characters is.
TEST(ComposedText, JoinsMarksToTheirLetters) {
    // Besides joining, the rows fix what must stay as it is: plain ASCII, letters already
    // composed, and a mark at the start with no letter before it. In the Greek row only the first
    // capital has a mark, and the letters after it must come through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"e\u0301", "\u00E9"},
        {"Jose\u0301 Garci\u0301a, Jose\u0301", "Jos\u00E9 Garc\u00EDa, Jos\u00E9"},
        {"\u00E9 stays", "\u00E9 stays"},
        {"0 HEAD\n1 CHAR ANSEL\n", "0 HEAD\n1 CHAR ANSEL\n"},
        // a long run: Greek capitals with a mark after the first
        {"x\u0391\u0301\u0392\u0393\u0394\u0395y", "x\u0386\u0392\u0393\u0394\u0395y"},
        // marks in the wrong canonical order are put right
        {"e\u0301\u0323", "\u1EB9\u0301"},
        {"\u0301 at the start", "\u0301 at the start"},
        {"ends with e\u0308", "ends with \u00EB"},
    };
    for (const auto& [text, composed] : cases) EXPECT_EQ(unicode::composedText(text), composed) << text;
}

}  // namespace
}  // namespace kl
