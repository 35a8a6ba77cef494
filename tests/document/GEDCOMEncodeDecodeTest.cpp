// Embedded data lines: piece boundaries, the two reading errors, lenient
// base64, and round trips through the GEDCOM reader.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "document/GEDCOMEncodeDecode.h"
#include "foundation/PropertyList.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "support/CaseName.h"

namespace kl {
namespace {

using Codec = GEDCOMEncodeDecode;

// Gives each line without its feed: "a\nb\n" becomes "a" and "b", with no empty entry after the
// last feed, and an empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "last line without a line feed";
        // A missing feed is reported above, but the rest is still kept as a line. Left at npos,
        // end + 1 would wrap to 0 and the loop would start over without end.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// One text length and the CONC pieces expected from it, in order; the piece lengths add up to
// textLength.
struct PieceCase {
    std::size_t textLength;
    int level;
    std::vector<std::size_t> pieceLengths;
};

class EmbeddedPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(EmbeddedPieces, CutsTheTextInto72CharacterConcLinesOneLevelDown) {
    const PieceCase& c = GetParam();
    std::string text;
    // The ten-letter pattern does not line up with 72, so the second piece starts with "C" (72 %
    // 10 = 2) and a lost or repeated character shows in the joined text.
    for (std::size_t i = 0; i < c.textLength; ++i) text.push_back("ABCDEFGHIJ"[i % 10]);
    const std::string out = Codec::base64ToEmbeddedGedcom(text, c.level, "Settings");

    EXPECT_EQ(out.find('\r'), std::string::npos);
    const auto lines = splitLines(out);
    // One line more than there are pieces, for the _NSDATA line. It has to hold before the loop
    // below may index lines[i + 1].
    ASSERT_EQ(lines.size(), c.pieceLengths.size() + 1);
    EXPECT_EQ(lines[0], std::to_string(c.level) + " _NSDATA Settings = ");
    std::string joined;
    const std::string prefix = std::to_string(c.level + 1) + " CONC ";
    for (std::size_t i = 0; i < c.pieceLengths.size(); ++i) {
        // rfind with position 0 can match only at the start of the line. The subtraction and the
        // substr after it rely on the prefix being there.
        ASSERT_EQ(lines[i + 1].rfind(prefix, 0), 0u) << lines[i + 1];
        EXPECT_EQ(lines[i + 1].size() - prefix.size(), c.pieceLengths[i]) << "piece " << i;
        joined += lines[i + 1].substr(prefix.size());
    }
    EXPECT_EQ(joined, text);
}

INSTANTIATE_TEST_SUITE_P(Lengths, EmbeddedPieces,
                         testing::Values(PieceCase{0, 1, {}},           // first line alone
                                         PieceCase{1, 1, {1}},          //
                                         PieceCase{72, 1, {72}},        // no empty second piece
                                         PieceCase{73, 1, {72, 1}},     //
                                         PieceCase{144, 1, {72, 72}},   // no empty third piece
                                         PieceCase{145, 0, {72, 72, 1}},
                                         PieceCase{144, 3, {72, 72}}), ::kl::test::CaseName());

// The reader ends the name at " =", so a name holding that pair would come back cut short, and a
// line feed would break the line itself. An equals sign without a blank before it, as in "A=B",
// does no harm.
TEST(EmbeddedName, NamesThatCannotComeBackWriteNothing) {
    for (const char* name : {"", "Set =tings", "Set\ntings", "a ="}) {
        EXPECT_EQ(Codec::dataToEmbeddedGedcom(Data{1, 2, 3}, 1, name), "") << name;
        std::string error;
        EXPECT_FALSE(Codec::EncodeData(Value(Dictionary{{"a", 1}}), 1, name, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_NE(Codec::dataToEmbeddedGedcom(Data{1}, 1, "A=B"), "");
}

TEST(EmbeddedEncode, PropertyListThatCannotBeWrittenAnswersTheWritersError) {
    std::string error;
    // The name is a good one here, so the refusal can come only from the list's null.
    Value list(Array{Value(1), Value()});  // a null cannot be written
    EXPECT_FALSE(Codec::EncodeData(list, 1, "Attributes", &error));
    EXPECT_FALSE(error.empty());
}

// What DecodeData must leave in its two outputs after failing; nullopt means the output is
// emptied, not left as it was.
struct DecodeFailure {
    const char* contents;
    std::optional<std::string> name;
    std::optional<std::string> error;
};

class EmbeddedDecodeFailures : public testing::TestWithParam<DecodeFailure> {};

TEST_P(EmbeddedDecodeFailures, AnswerNothingWithTheNameAndErrorFound) {
    const DecodeFailure& c = GetParam();
    // Filled beforehand, so that a path which forgets to set or clear an output is noticed.
    std::optional<std::string> name = "stale";
    std::optional<std::string> error = "stale";
    EXPECT_FALSE(Codec::DecodeData(c.contents, &name, &error));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(error, c.error);
}

// The name is known once " =" is found, so failures after that point still answer it. A lone "Q"
// carries six bits, too few for a byte, and "QUJD" decodes to "ABC", which is no property list.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedDecodeFailures,
    testing::Values(DecodeFailure{"Settings", std::nullopt, Codec::kNoEqualsSign},
                    DecodeFailure{"Settings=QUJD", std::nullopt, Codec::kNoEqualsSign},
                    DecodeFailure{"", std::nullopt, Codec::kNoEqualsSign},
                    DecodeFailure{"Settings =", "Settings", Codec::kNoData},
                    DecodeFailure{"Settings =  \n\r\t \n", "Settings", Codec::kNoData},
                    // base64 that does not decode: no error text
                    DecodeFailure{"Settings = Q", "Settings", std::nullopt},
                    DecodeFailure{"Settings = QQ==QQ==", "Settings", std::nullopt},
                    DecodeFailure{"Settings = QUJD===", "Settings", std::nullopt},
                    // decodes, but is no property list
                    DecodeFailure{"Settings = QUJD", "Settings", std::nullopt}), ::kl::test::CaseName());

// No bytes means the text is refused; an empty string means it decodes to nothing, which is a
// success.
struct Base64Case {
    const char* text;
    std::optional<std::string> bytes;
};

class LenientBase64 : public testing::TestWithParam<Base64Case> {};

TEST_P(LenientBase64, IgnoresCharactersOutsideTheAlphabet) {
    const Base64Case& c = GetParam();
    const auto data = Codec::base64Decode(c.text);
    if (!c.bytes) {
        EXPECT_FALSE(data);
        return;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), *c.bytes);
}

// Padding may be left out altogether, so "QQ" gives "A", but once begun it must be complete and at
// the end: "QQ=" and "=QQ" are refused.
INSTANTIATE_TEST_SUITE_P(Cases, LenientBase64,
                         testing::Values(Base64Case{"", ""}, Base64Case{"QUJD", "ABC"},
                                         Base64Case{"QU\nJ D\r\n", "ABC"}, Base64Case{"QQ==", "A"},
                                         Base64Case{"QUI=", "AB"}, Base64Case{"QQ", "A"},
                                         Base64Case{"Q U\tI", "AB"}, Base64Case{"*QQ==*", "A"},
                                         Base64Case{"Q", std::nullopt}, Base64Case{"QQ=", std::nullopt},
                                         Base64Case{"=QQ", std::nullopt}), ::kl::test::CaseName());

// Reads embedded lines as the record reader does: parsed below a record,
// CONC lines folded into the `_NSDATA` contents.
std::string joinedContents(const std::string& lines) {
    auto record = std::make_shared<GEDCOMRecord>("@O1@", "OBJE");
    EXPECT_TRUE(record->reparse("0 @O1@ OBJE\n" + lines));
    auto data = record->findChild("_NSDATA", false);
    if (!data) {
        ADD_FAILURE() << "no _NSDATA line in\n" << lines;
        return {};
    }
    // The child holds only its first line's text until its CONC lines are folded in, so this comes
    // before contents() is read.
    data->appendCONTandCONC();
    return std::string(data->contents());
}

TEST(EmbeddedRoundTrip, RandomBytesComeBackThroughTheReader) {
    std::mt19937 random(20240305);
    // Three bytes make four characters, so 54 bytes fill one 72-character piece and 55 start a
    // second; 107 to 109 do the same around two pieces. Sizes 1 to 3 end with two, one and no
    // padding signs.
    for (std::size_t size : {1u, 2u, 3u, 53u, 54u, 55u, 107u, 108u, 109u, 1000u}) {
        Data bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::string lines = Codec::dataToEmbeddedGedcom(bytes, 1, "Thumbnail");
        std::optional<std::string> name, error;
        const auto back = Codec::decodeEmbedded(joinedContents(lines), &name, &error);
        ASSERT_TRUE(back) << size;
        EXPECT_EQ(*back, bytes) << size;
        EXPECT_EQ(name, "Thumbnail");
        EXPECT_FALSE(error);
    }
}

TEST(EmbeddedRoundTrip, StrayBlanksAndLineBreaksBetweenPiecesAreIgnored) {
    Data bytes(200);
    // The product wraps at 256 (37 * 7 = 259 is stored as 3). As 7 is odd, no value repeats within
    // the 200 bytes, so swapped pieces would be noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = Codec::base64Encode(bytes);
    std::string contents = "Thumbnail =  \n";
    for (std::size_t at = 0; at < text.size(); at += 72) contents += text.substr(at, 72) + " \r\n ";
    const auto back = Codec::decodeEmbedded(contents, nullptr, nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
}

TEST(EmbeddedRoundTrip, PropertyListComesBackEqual) {
    // The blob holds a zero, a line feed and a carriage return, and the text holds signs that XML
    // markup reserves: values that suffer first if a layer writes them raw.
    Dictionary settings{{"Record Album Listings", Array{Value(Dictionary{{"name", "Ancestors"}})}},
                        {"Multimedia Root Folders", Array{Value("~/Pictures/")}},
                        {"Zoom", 1.5},
                        {"Blob", Data{0, 255, 10, 13}},
                        {"Text", "Müller & <Söhne>"}};
    std::string error;
    const auto lines = Codec::EncodeData(Value(settings), 1, "Settings", &error);
    ASSERT_TRUE(lines) << error;
    std::optional<std::string> name, decodeError;
    const auto back = Codec::DecodeData(joinedContents(*lines), &name, &decodeError);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Value(settings));
    EXPECT_EQ(name, "Settings");
}

}  // namespace
}  // namespace kl
