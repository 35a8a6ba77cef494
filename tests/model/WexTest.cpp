/*
 * Pins down the text, argument, line, date and path helpers of wex by fixed inputs and exact
 * results. One-argument text functions run through a parameterized table; the others have tests of
 * their own, many of which loop over local case tables and print the input when a row fails.
 * Positions are byte offsets into UTF-8 text, so an accented letter or an arrow counts for more
 * than one. The path tests share a fixture that builds a real folder with files and links on disk
 * for each test and deletes it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <unistd.h>

#include "support/ScratchPath.h"
#include "model/wex.h"
#include "support/CaseName.h"

namespace fs = std::filesystem;
using namespace kl;

namespace {

// One row of the table. The op is a std::function so that plain functions and the flag-binding
// lambdas below fit the same field. The name also goes into the test's name, so it must hold
// letters, digits and underscores only.
struct TextCase {
    const char* name;
    std::function<std::string(std::string_view)> op;
    std::string input;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name << "(\"" << c.input << "\")"; }

class WexTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(WexTextTest, GivesExpectedText) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.op(c.input), c.expected) << c.name << " of \"" << c.input << "\"";
}

// These fix the second argument, because the table's op takes just the text. With true,
// nonWhiteString also escapes blanks, and deleteComment spares the ! of a != operator.
auto trimmed = [](std::string_view s) { return wex::nonWhiteString(s, false); };
auto escaped = [](std::string_view s) { return wex::nonWhiteString(s, true); };
auto uncomment = [](std::string_view s) { return wex::deleteComment(s, false); };
auto uncommentNotEqual = [](std::string_view s) { return wex::deleteComment(s, true); };

// Some neighbouring functions differ on purpose for blank input: removeWhiteTail gives two blanks
// back unchanged, while nonWhiteString gives an empty text. Many rows share a name, so the
// generator at the end appends the row's index; GoogleTest refuses duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P(
    Words, WexTextTest,
    ::testing::Values(
        TextCase{"removeWhiteTail", wex::removeWhiteTail, "ab \t\n", "ab"},
        TextCase{"removeWhiteTail", wex::removeWhiteTail, "  ", "  "},
        TextCase{"removeWhiteTail", wex::removeWhiteTail, " a b ", " a b"},
        // Only the four ASCII white characters count: NBSP and form feed stay.
        TextCase{"removeWhiteTail", wex::removeWhiteTail, "a\f", "a\f"},
        TextCase{"removeWhiteTail", wex::removeWhiteTail, "a\xC2\xA0", "a\xC2\xA0"},
        TextCase{"nonWhiteString", trimmed, "  ", ""},
        TextCase{"nonWhiteString", trimmed, "\r\n x y\t", "x y"},
        TextCase{"nonWhiteString", escaped, " my file\\ name ", "my\\ file\\ name"},
        TextCase{"getFirstWord", wex::getFirstWord, "  one two", "one"},
        TextCase{"getFirstWord", wex::getFirstWord, " \t ", ""},
        TextCase{"getLastWord", wex::getLastWord, "one two  ", "two"},
        TextCase{"getLastWord", wex::getLastWord, "", ""},
        TextCase{"deleteFirstWord", wex::deleteFirstWord, "one", ""},
        TextCase{"deleteFirstWord", wex::deleteFirstWord, " one  two three ", "two three "},
        TextCase{"deleteLastWord", wex::deleteLastWord, "one  two", "one"},
        TextCase{"deleteLastWord", wex::deleteLastWord, "  two ", ""},
        TextCase{"deleteLastWord", wex::deleteLastWord, " a b c", " a b"},
        TextCase{"unquote", wex::unquote, "  'x'  ", "x"},
        TextCase{"unquote", wex::unquote, "\"'y'\"", "y"},
        TextCase{"unquote", wex::unquote, "\"z'", "\"z'"},
        TextCase{"unquote", wex::unquote, "\"", "\""},
        TextCase{"unquote", wex::unquote, "   ", ""},
        TextCase{"makeArg", wex::makeArg, "plain", "plain"},
        TextCase{"makeArg", wex::makeArg, "a b", "\"a b\""},
        TextCase{"makeArg", wex::makeArg, "say \"hi\"", "'say \"hi\"'"},
        TextCase{"makeArg", wex::makeArg, "it's \"x\"", "\"it's 'x'\""},
        TextCase{"deleteComment", uncomment, "x = 1 ! note", "x = 1 "},
        TextCase{"deleteComment", uncomment, "say \"hi!\" now", "say \"hi!\" now"},
        TextCase{"deleteComment", uncomment, "say 'hi! there", "say 'hi! there"},
        TextCase{"deleteComment", uncomment, "if a != b", "if a "},
        TextCase{"deleteComment", uncommentNotEqual, "if a != b", "if a != b"},
        TextCase{"deleteComment", uncommentNotEqual, "if a != b ! why", "if a != b "},
        TextCase{"macPathToUnix", wex::macPathToUnix, "HD:Users:x.ged", "/Volumes/HD/Users/x.ged"},
        TextCase{"macPathToUnix", wex::macPathToUnix, ":a:b", "a/b"},
        TextCase{"macPathToUnix", wex::macPathToUnix, "/usr/local", "/usr/local"},
        TextCase{"standardizePath", wex::standardizePath, "/a/./b/../c//", "/a/c"},
        TextCase{"standardizePath", wex::standardizePath, "/", "/"}),
    [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

// Texts that must come back as one argument, unchanged, whatever they hold.
class MakeArgRoundTripTest : public ::testing::TestWithParam<std::string> {};

// Ties three functions together: what makeArg quotes, notWhiteArgs must read back as one argument,
// and deleteComment must not cut. For wow! the quotes are needed because a bare ! would start a
// comment; for the empty text they are needed for there to be an argument at all.
TEST_P(MakeArgRoundTripTest, ReadsBackAsOneArgument) {
    const std::string& text = GetParam();
    auto args = wex::notWhiteArgs("cmd " + wex::makeArg(text) + " tail");
    // An ASSERT rather than an EXPECT, since the next line indexes args[1] and a wrong split could
    // leave too few entries.
    ASSERT_EQ(args.size(), 3u) << wex::makeArg(text);
    EXPECT_EQ(args[1], text);
    EXPECT_EQ(wex::deleteComment("cmd " + wex::makeArg(text), false), "cmd " + wex::makeArg(text));
}

// No text here holds both kinds of quote. makeArg turns inner double quotes into single ones in
// that case, as the table above shows for it's "x", so such a text could not come back unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, MakeArgRoundTripTest,
                         ::testing::Values("a b", "a,b", "a\tb", "wow!", "it's", "say \"hi\"", "", "Zoë Ångström",
                                           "x, 'y'"), ::kl::test::CaseName());

// White space around a comma belongs to that one separator, so "a , b" gives two arguments, but
// two commas in a row enclose an empty one. A comma at the very end adds nothing. A quote that is
// never closed is kept as text and takes the rest of the line with it, blanks and comma included.
TEST(WexArgs, SplitsCommandLines) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"set \"a b\",'c,d' e", {"set", "a b", "c,d", "e"}},
        {"a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a\t b", {"a", "b"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {"a,", {"a"}},
        {"", {}},
        {"   ", {}},
        {"x \"open quote, never closed", {"x", "\"open quote, never closed"}},
        {"é,ü ñ", {"é", "ü", "ñ"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wex::notWhiteArgs(c.line), c.args) << c.line;
}

// A given set replaces the default one: with ";" the blank in "e f" no longer splits, though
// blanks beside a separator are still trimmed. The arrow takes three bytes, so separators have to
// be matched as whole characters, not byte by byte.
TEST(WexArgs, SplitsOnGivenSeparators) {
    EXPECT_EQ(wex::notWhiteArgs("a;b ; 'c;d';e f", ";"), (std::vector<std::string>{"a", "b", "c;d", "e f"}));
    EXPECT_EQ(wex::notWhiteArgs("a→b → c", "→ "), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(WexArgs, SeparatorScansReportTheCharacter) {
    char32_t c = 0;
    EXPECT_EQ(wex::argSeparatorFrom("ab,c", 0, &c), 2);
    EXPECT_EQ(c, U',');
    EXPECT_EQ(wex::argSeparatorFrom("'a b' c", 0, &c), 5);
    EXPECT_EQ(c, U' ');
    EXPECT_EQ(wex::argSeparatorFrom("abc", 1, &c), 3);
    EXPECT_EQ(c, U'?');
    // Unlike the white-space scans, notSpaceFrom passes over blanks alone and stops at the tab.
    EXPECT_EQ(wex::notSpaceFrom("  \tx", 0, &c), 2);
    EXPECT_EQ(c, U'\t');
    EXPECT_EQ(wex::notSpaceFrom("a  é", 1, &c), 3);
    EXPECT_EQ(c, U'é');
    EXPECT_EQ(wex::notSpaceFrom("a  ", 1, &c), 3);
    EXPECT_EQ(c, U' ');
}

// The text is six bytes long with letters at 1, 2 and 4. A forward scan that finds nothing answers
// the length, 6, and a backward one answers -1. A start outside the text comes back as it was
// given, 9 or -3, so callers must compare with the bounds and not with one fixed value.
TEST(WexWhite, ScansAnswerEndsWhenNothingFound) {
    const std::string_view t = " ab c ";
    struct Case {
        const char* what;
        wex::Index got, expected;
    } cases[] = {
        {"notWhiteFrom 0", wex::notWhiteFrom(t, 0), 1},
        {"notWhiteFrom 5", wex::notWhiteFrom(t, 5), 6},
        {"notWhiteFrom past end", wex::notWhiteFrom(t, 9), 9},
        {"whiteFrom 1", wex::whiteFrom(t, 1), 3},
        {"whiteFrom in c", wex::whiteFrom("abc", 1), 3},
        {"notWhiteBefore 5", wex::notWhiteBefore(t, 5), 4},
        {"notWhiteBefore 0", wex::notWhiteBefore(t, 0), -1},
        {"notWhiteBefore negative", wex::notWhiteBefore(t, -3), -3},
        {"whiteBefore 2", wex::whiteBefore(t, 2), 0},
        {"whiteBefore none", wex::whiteBefore("abc", 2), -1},
        {"firstNotWhite", wex::firstNotWhite(t), 1},
        {"lastNotWhite", wex::lastNotWhite(t), 4},
        {"lastNotWhite empty", wex::lastNotWhite(""), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // A range is a location and a length: 1 and 4 cover "ab c", inner blank included. Text of
    // white space alone has no location, hence NotFound with length 0.
    EXPECT_EQ(wex::notWhiteRange(t), (wex::Range{1, 4}));
    EXPECT_EQ(wex::notWhiteRange(" \r\n"), (wex::Range{wex::NotFound, 0}));
    EXPECT_TRUE(wex::isAllWhite(""));
    EXPECT_TRUE(wex::isAllWhite(" \t\r\n"));
    EXPECT_FALSE(wex::isAllWhite(" \f"));
}

TEST(WexText, RepeatsReplacesAndFormatsNumbers) {
    EXPECT_EQ(wex::whiteString(3), "   ");
    EXPECT_EQ(wex::whiteString(-1), "");
    EXPECT_EQ(wex::repeatString("ab", 3), "ababab");
    EXPECT_EQ(wex::repeatString("ab", 0), "");
    // Matches are taken from the left without overlap, so in "aaa" the first two letters become b
    // and the last one stays. An empty search text must change nothing, since it would otherwise
    // match at every position.
    EXPECT_EQ(wex::replaceOccurrencesOfString("aXbXX", "X", "--"), "a--b----");
    EXPECT_EQ(wex::replaceOccurrencesOfString("aaa", "aa", "b"), "ba");
    EXPECT_EQ(wex::replaceOccurrencesOfString("abc", "", "z"), "abc");
    EXPECT_EQ(wex::DbleToString(0.1), "0.1");
    // Numbers are written with eight significant digits, so 1234567890 is rounded to
    // 1.2345679e+09.
    EXPECT_EQ(wex::DbleToString(1234567890.0), "1.2345679e+09");
    EXPECT_EQ(wex::DbleToString(-2.5), "-2.5");
    EXPECT_EQ(wex::DbleToString(100), "100");
    // The sign of a NaN is dropped, while that of an infinity is kept.
    EXPECT_EQ(wex::DbleToString(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(wex::DbleToString(-std::numeric_limits<double>::infinity()), "-inf");
}

// CR LF counts as one line end but LF CR as two, which puts an empty line between a and b. A line
// end at the close of the text opens no further line. The literals are split after the escapes
// because b, c and d are hex digits and would otherwise be read into them.
TEST(WexLines, SplitsOnEveryStandardLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d", {"a", "b", "c", "d"}},
        {"\xC3\xA2\xE2\x82\xAC", {"\xC3\xA2\xE2\x82\xAC"}},  // lead bytes of line ends inside other characters
    };
    for (const auto& c : cases) EXPECT_EQ(wex::linesToArray(c.text), c.lines) << c.text;
}

// The flag tells whether text follows the first line, so a closing line end alone gives false.
// isOneLine agrees with this and accepts "one" with its line end.
TEST(WexLines, FirstLineAndOneLine) {
    bool more = true;
    EXPECT_EQ(wex::getFirstLine("one\r\ntwo", &more), "one");
    EXPECT_TRUE(more);
    EXPECT_EQ(wex::getFirstLine("one\r\n", &more), "one");
    EXPECT_FALSE(more);
    EXPECT_EQ(wex::getFirstLine("", &more), "");
    EXPECT_FALSE(more);
    EXPECT_TRUE(wex::isOneLine("one\n"));
    EXPECT_TRUE(wex::isOneLine(""));
    EXPECT_FALSE(wex::isOneLine("one\ntwo"));
}

// The three results are where the line begins, where the next one begins, and where the contents
// stop before the line end. The rules are narrower than those of linesToArray: a lone CR and the
// paragraph separator do not end a line here. In "ab CR LF cd" the contents end at 3, so the CR
// counts as contents.
TEST(WexLines, LineBoundsIgnoreLoneCarriageReturns) {
    struct Case {
        std::string text;
        wex::Range range;
        wex::Index start, end, contentsEnd;
    } cases[] = {
        {"ab\ncd", {0, 0}, 0, 3, 2},
        {"ab\ncd", {4, 0}, 3, 5, 5},
        {"ab\r\ncd", {1, 0}, 0, 4, 3},    // CR LF: contents end on the LF
        {"ab\rcd\nef", {4, 0}, 0, 6, 5},  // a lone CR continues the line
        {"ab\rcd\nef", {0, 1}, 0, 6, 5},
        {"a\xE2\x80\xA9" "b\ncd", {0, 0}, 0, 6, 5},  // paragraph separator continues
        {"a\xE2\x80\xA8" "b\ncd", {0, 0}, 0, 4, 1},  // line separator ends
        {"ab\ncd\nef", {1, 4}, 0, 6, 5},             // range over two lines
    };
    for (const auto& c : cases) {
        // No row expects -9, so a result that getLineStart fails to write shows up as a mismatch.
        wex::Index start = -9, end = -9, contentsEnd = -9;
        wex::getLineStart(c.text, &start, &end, &contentsEnd, c.range);
        EXPECT_EQ(start, c.start) << c.text << " @" << c.range.location;
        EXPECT_EQ(end, c.end) << c.text << " @" << c.range.location;
        EXPECT_EQ(contentsEnd, c.contentsEnd) << c.text << " @" << c.range.location;
    }
    wex::getLineStart("x", nullptr, nullptr, nullptr, {0, 0});  // every out is optional
}

// In std::tm the month counts from 0 and the year from 1900, so these fields mean 5 March 2024.
// The weekday is filled in by hand, as nothing here derives it from the date; 2 is Tuesday. In
// patterns a doubled letter pads to two digits and quoted text is copied literally.
TEST(WexDates, EnglishNamesWhateverTheLocale) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 4;
    t.tm_sec = 9;
    t.tm_wday = 2;
    EXPECT_EQ(wex::formatEnglishDate(t, "d MMM yyyy"), "5 Mar 2024");
    EXPECT_EQ(wex::formatEnglishDate(t, "MMM d yyyy"), "Mar 5 2024");
    EXPECT_EQ(wex::formatEnglishDate(t, "HH:mm:ss"), "07:04:09");
    EXPECT_EQ(wex::formatEnglishDate(t, "EEEE, MMMM dd 'at' h a"), "Tuesday, March 05 at 7 AM");
    EXPECT_EQ(wex::formatEnglishDate(t, "yy-MM-dd"), "24-03-05");
    // These two read the clock, so only their lengths can be checked; a time as HH:mm:ss has 8
    // characters.
    EXPECT_EQ(wex::todayString().size() >= 10, true);
    EXPECT_EQ(wex::nowTimeString().size(), 8u);
}

// A scratch folder of files and links, removed afterwards.
class WexPathsTest : public ::testing::Test {
protected:
    // Leftovers of an interrupted run are removed first, or creating the links would fail. The
    // root is resolved last: the temporary folder may itself lie behind a link, and expected paths
    // built from an unresolved root would not match. It must exist by then, because a missing path
    // resolves to nothing and the optional is dereferenced unchecked.
    void SetUp() override {
        root = test::scratchPath("kl-wex");
        fs::remove_all(root);
        fs::create_directories(root / "real" / "sub");
        std::ofstream(root / "real" / "sub" / "file.ged") << "0 HEAD\n";
        root = fs::path(*wex::stringByResolvingSymlinksAndAliases(root.string()));
    }
    // remove_all deletes links themselves and does not follow them, so the dangling and cyclic
    // ones are no obstacle.
    void TearDown() override { fs::remove_all(root); }
    std::string at(const std::string& rel) const { return (root / rel).string(); }
    fs::path root;
};

// Relative targets count from the folder that holds the link: filelink lies in real, so
// sub/file.ged means real/sub/file.ged. The chain passes through both other links, first dirlink
// to real, then filelink to the file.
TEST_F(WexPathsTest, ResolvesEveryLinkAlongThePath) {
    fs::create_directory_symlink("real", root / "dirlink");
    fs::create_symlink("sub/file.ged", root / "real" / "filelink");
    fs::create_symlink(at("dirlink/filelink"), root / "chain");
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases(at("dirlink/sub/file.ged")), at("real/sub/file.ged"));
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases(at("chain")), at("real/sub/file.ged"));
    // Here the link is followed before the two dots are applied: dirlink/sub is real/sub, its
    // parent is real, and filelink there leads to the file.
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases(at("dirlink/sub/../filelink")), at("real/sub/file.ged"));
    EXPECT_EQ(wex::stringByIterativelyResolvingSymlinkOrAlias(at("real/filelink")), at("real/sub/file.ged"));
    EXPECT_EQ(wex::stringByIterativelyResolvingSymlinkOrAlias(at("real")), at("real"));
    EXPECT_EQ(wex::stringByConditionallyResolvingSymlink(at("real/filelink")), at("real/sub/file.ged"));
    // The conditional form answers nothing for a path that is no link; the plain form in the next
    // check hands the path back.
    EXPECT_EQ(wex::stringByConditionallyResolvingSymlink(at("real/sub/file.ged")), std::nullopt);
    EXPECT_EQ(wex::stringByResolvingSymlink(at("real/sub/file.ged")), at("real/sub/file.ged"));
    EXPECT_EQ(wex::stringByConditionallyResolvingAlias(at("chain")), at("real/sub/file.ged"));
    EXPECT_EQ(wex::stringByResolvingAlias(at("real")), at("real"));
}

// loop1 and loop2 point at each other, so a resolver without a stop would never return. Relative
// paths are refused, not completed from the working folder, and the bare root resolves to itself.
TEST_F(WexPathsTest, FailsOnRelativeMissingDanglingAndCyclicPaths) {
    fs::create_symlink("nowhere", root / "dangling");
    fs::create_symlink("loop2", root / "loop1");
    fs::create_symlink("loop1", root / "loop2");
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases("relative/path"), std::nullopt);
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases("/"), "/");
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases(at("real/missing")), std::nullopt);
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases(at("dangling")), std::nullopt);
    EXPECT_EQ(wex::stringByResolvingSymlinksAndAliases(at("loop1")), std::nullopt);
    EXPECT_EQ(wex::stringByIterativelyResolvingSymlinkOrAlias(at("loop1")), std::nullopt);
    EXPECT_EQ(wex::stringByIterativelyResolvingSymlinkOrAlias(at("dangling")), std::nullopt);
    // stringByConditionallyResolvingSymlink reads the link without asking whether its target
    // exists, so it names the missing path. The alias form does ask, and answers nothing.
    EXPECT_EQ(wex::stringByConditionallyResolvingSymlink(at("dangling")), at("nowhere"));
    EXPECT_EQ(wex::stringByConditionallyResolvingAlias(at("dangling")), std::nullopt);
}

}  // namespace
