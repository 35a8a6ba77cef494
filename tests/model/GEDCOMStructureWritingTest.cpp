/*
 * Checks how a record's structures become GEDCOM lines of limited length and that reading those
 * lines gives the same values again. The fixture sets the maximum length, the tests build a record
 * line by line in file order, write it with gedcomString and compare the text or its separate
 * lines. Contents and quick comments are split by the same kinds of continuation line, but one
 * level apart. The maximum and the line ending are static settings, so a test that changes one
 * must leave the default behind.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TreeTestSupport.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "foundation/Utf8.h"

namespace kl {
namespace {

// A final line break gives no extra empty entry, so "a\nb\n" answers two lines. Entry 0 is the
// record's own line and entry 1 the first structure's.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Runs with a chosen maximum line length and puts the default back.
class StructureWriting : public ::testing::Test {
protected:
    // Counted in characters, not bytes. The case tables stand outside the class, cannot reach this
    // constant and repeat 240, so both must change together.
    static constexpr int M = 240;
    void SetUp() override { GEDCOMStructure::setMaximumGEDCOMLineLength(M); }
    // Also undoes a maximum set inside a test, as TinyMaximumStillEndsAndKeepsText does, even when
    // an assertion has ended that test early.
    void TearDown() override { GEDCOMStructure::setMaximumGEDCOMLineLength(240); }

    std::shared_ptr<GEDCOMRecord> record = std::make_shared<GEDCOMRecord>("@N1@", "NOTE");

    // The level alone decides the parent, so lines have to be added in the order in which they
    // should be written.
    StructureRef add(int level, std::string tag, std::string contents) {
        return record->addLevel(level, std::move(tag), std::move(contents));
    }
    // Writes the record, reads it back and answers the first structure.
    StructureRef roundTrip() {
        // Only this local holds the record read back, so callers should ask the returned structure
        // for nothing but its own text.
        auto back = test::readRecord(record->gedcomString());
        return back->structures().at(0);
    }
};

// The length is in bytes and the last word is cut to fit: words(12) gives "genealogy ge". With a
// multibyte word the length must be a multiple of its size, or the cut leaves half a character. An
// empty word would loop forever.
std::string words(std::size_t length, const std::string& word = "genealogy ") {
    std::string s;
    while (s.size() < length) s += word;
    s.resize(length);
    return s;
}

TEST_F(StructureWriting, LongNoteIsCutBeforeBlanksAndReadsBackIdentical) {
    const std::string note = words(1000);
    add(1, "NOTE", note);
    const auto lines = linesOf(record->gedcomString());
    // Ensures that the loop below has lines to check. The NOTE line takes at most 226 characters
    // of the text and a CONC line at most 233, so 1000 characters need five lines besides the
    // record's.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_LE(utf8::countCharacters(lines[1]), std::size_t(M - 7));
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("2 CONC ", 0), 0u) << lines[i];
        EXPECT_LE(utf8::countCharacters(lines[i]), std::size_t(M));
        // Index 7 is the first character after "2 CONC ". With the blank at the start of a line,
        // no line ends in a blank that a reader might drop.
        EXPECT_EQ(lines[i][7], ' ') << "each cut falls just before a blank";
    }
    EXPECT_EQ(roundTrip()->contents(), note);
}

struct LengthCase {
    const char* name;
    std::string contents;  // of a level-1 NOTE
    // The NOTE line and its continuations, without the record's line.
    std::size_t expectedLines;
};

class LineLengthWriting : public StructureWriting, public ::testing::WithParamInterface<LengthCase> {};

// The limit counts characters: 233 two-byte characters are 466 bytes and still fit on one line of
// 240. In the last case the only blank comes right after the tag. Cutting there would leave 401
// characters for CONC lines holding 233 each, three lines in all instead of the two expected.
TEST_P(LineLengthWriting, SplitsOnlyLinesLongerThanTheMaximum) {
    add(1, "NOTE", GetParam().contents);
    const auto lines = linesOf(record->gedcomString());
    EXPECT_EQ(lines.size() - 1, GetParam().expectedLines);
    for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_LE(utf8::countCharacters(lines[i]), std::size_t(M));
    EXPECT_EQ(roundTrip()->contents(), GetParam().contents);
}

// "1 NOTE " is 7 characters, so a value of M - 7 makes a line of exactly M.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineLengthWriting,
    ::testing::Values(LengthCase{"ExactlyMaximumStaysWhole", std::string(240 - 7, 'x'), 1},
                      LengthCase{"OneMoreIsSplit", std::string(240 - 6, 'x'), 2},
                      LengthCase{"ExactlyMaximumInTwoByteCharacters", words(2 * (240 - 7), "\xc3\xa9"), 1},
                      LengthCase{"OneMoreInTwoByteCharacters", words(2 * (240 - 6), "\xc3\xa9"), 2},
                      LengthCase{"EmptyLineInTheMiddle", "first\n\nthird", 3},
                      LengthCase{"EndsWithLineBreak", "first\n", 2},
                      LengthCase{"StartsWithBlank", " leading and trailing ", 1},
                      LengthCase{"BlankRightAfterTheTagIsNoCutPoint", " " + std::string(400, 'y'), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StructureWriting, ContinuationLinesHaveNoTrailingBlankWhenEmpty) {
    add(1, "NOTE", "first\n\nthird\n");
    // Three line breaks give three CONT lines. The last one is empty and keeps the break that ends
    // the value.
    EXPECT_EQ(record->gedcomString(), "0 @N1@ NOTE\n1 NOTE first\n2 CONT\n2 CONT third\n2 CONT\n");
}

TEST_F(StructureWriting, ConcAtLevelOneContinuesAtLevelOne) {
    // This line is itself a continuation, so its remainder goes on a sibling at level 1 and not on
    // a child at level 2.
    add(1, "CONC", std::string(300, 'z'));
    const auto lines = linesOf(record->gedcomString());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].rfind("1 CONC ", 0), 0u);
}

struct Utf8Case {
    const char* name;
    std::string unit;  // repeated to fill the value
};

class Utf8Cuts : public StructureWriting, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(Utf8Cuts, NeverSplitASequence) {
    // Grows by whole units, so the value itself has no broken sequence and any found later comes
    // from a cut.
    std::string value;
    while (utf8::countCharacters(value) < 1000) value += GetParam().unit;
    add(1, "NOTE", value);
    // The same text as a quick comment sends it through the _MEMO line and its level-3
    // continuations as well.
    std::string memoValue = value;
    record->structures()[0]->setQuickComment(memoValue);
    for (const auto& line : linesOf(record->gedcomString())) {
        ASSERT_FALSE(line.empty());
        // The last byte must end a complete sequence: decode the tail.
        std::size_t start = line.size() - 1;
        while (start > 0 && utf8::isContinuation(static_cast<unsigned char>(line[start]))) --start;
        // The lead byte tells how long the sequence should be. A line ending in C3 A9 steps back
        // to C3, needs 2 bytes and has 2; cut after C3, it would have only 1.
        unsigned char lead = static_cast<unsigned char>(line[start]);
        std::size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        EXPECT_EQ(line.size() - start, need) << "cut inside a sequence";
        EXPECT_LE(utf8::countCharacters(line), std::size_t(M));
    }
    auto back = roundTrip();
    EXPECT_EQ(back->contents(), value);
    EXPECT_EQ(back->quickComment(), memoValue);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Cuts,
                         ::testing::Values(Utf8Case{"TwoByte", "\xc3\xa9"}, Utf8Case{"ThreeByte", "\xe6\x97\xa5"},
                                           Utf8Case{"FourByte", "\xf0\x9f\x8c\xb3"},
                                           Utf8Case{"MixedWithBlanks", "a\xc3\xa9\xe6\x97\xa5 \xf0\x9f\x8c\xb3"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MemoCase {
    const char* name;
    std::size_t length;
    std::size_t memoLines;
};

class QuickCommentWriting : public StructureWriting, public ::testing::WithParamInterface<MemoCase> {};

// "2 _MEMO " takes 8 characters, so 232 more fill a line of 240 and 233 need a CONC. For 1000
// characters four lines hold at most 232 + 3 * 233 = 931, hence five.
TEST_P(QuickCommentWriting, StaysOnMemoLineUpToItsLimit) {
    auto s = add(1, "NOTE", "");
    const std::string memo(GetParam().length, 'q');
    s->setQuickComment(memo);
    const auto lines = linesOf(record->gedcomString());
    ASSERT_EQ(lines.size(), 2 + GetParam().memoLines);
    EXPECT_EQ(lines[1], "1 NOTE");
    EXPECT_EQ(lines[2].rfind("2 _MEMO ", 0), 0u);
    for (std::size_t i = 3; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("3 CONC ", 0), 0u);
        EXPECT_LE(lines[i].size(), std::size_t(M));
    }
    EXPECT_EQ(roundTrip()->quickComment(), memo);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickCommentWriting,
                         ::testing::Values(MemoCase{"MaximumMinus8StaysWhole", 240 - 8, 1},
                                           MemoCase{"MaximumMinus7GetsConc", 240 - 7, 2},
                                           MemoCase{"Long", 1000, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StructureWriting, LineBreaksInsideQuickCommentBecomeContinuationLines) {
    auto s = add(1, "NOTE", "x");
    // A newline, a carriage return and the pair of both each count as one break, and all read back
    // as a newline. The text that looks like a record stays behind "3 CONT " and so remains part
    // of the comment.
    s->setQuickComment("one\n0 @X1@ INDI\r\nthree\rfour");
    EXPECT_EQ(record->gedcomString(),
              "0 @N1@ NOTE\n1 NOTE x\n2 _MEMO one\n3 CONT 0 @X1@ INDI\n3 CONT three\n3 CONT four\n");
    EXPECT_EQ(roundTrip()->quickComment(), "one\n0 @X1@ INDI\nthree\nfour");
}

TEST_F(StructureWriting, CarriageReturnInContentsCannotStartARecord) {
    add(1, "NOTE", "a\r0 @X@ INDI");
    EXPECT_EQ(record->gedcomString(), "0 @N1@ NOTE\n1 NOTE a\n2 CONT 0 @X@ INDI\n");
}

TEST_F(StructureWriting, TinyMaximumStillEndsAndKeepsText) {
    // Shorter than "1 NOTE " itself, so the prefix alone exceeds the limit. The writer still has
    // to move forward on each line and lose no text.
    GEDCOMStructure::setMaximumGEDCOMLineLength(3);
    add(1, "NOTE", "abc def");
    auto s = record->structures()[0];
    s->setQuickComment("memo text");
    EXPECT_EQ(roundTrip()->contents(), "abc def");
    EXPECT_EQ(roundTrip()->quickComment(), "memo text");
}

// Lines deeper than the writer's stack frames and their siblings on the
// way back up come out in file order, each once.
TEST_F(StructureWriting, DeepBranchThenSiblingsKeepFileOrder) {
    std::string expected = "0 @N1@ NOTE\n";
    for (int level = 1; level <= 40; ++level) {
        add(level, "STEP", std::to_string(level));
        expected += std::to_string(level) + " STEP " + std::to_string(level) + "\n";
    }
    // Each of these lines leaves the deep branch and becomes a sibling of the STEP with its level,
    // so it must be written after everything below that STEP.
    for (int level : {39, 25, 24, 23, 2, 1}) {
        add(level, "BACK", std::to_string(level));
        expected += std::to_string(level) + " BACK " + std::to_string(level) + "\n";
    }
    EXPECT_EQ(record->gedcomString(), expected);
}

TEST_F(StructureWriting, LineEndingIsUsedForEveryLine) {
    add(1, "NOTE", "a\nb");
    // TearDown does not restore this setting. The text is therefore taken first and the default
    // put back before the check.
    GEDCOMObject::setLineEnding("\r\n");
    const std::string text = record->gedcomString();
    GEDCOMObject::setLineEnding("\n");
    EXPECT_EQ(text, "0 @N1@ NOTE\r\n1 NOTE a\r\n2 CONT b\r\n");
}

}  // namespace
}  // namespace kl
