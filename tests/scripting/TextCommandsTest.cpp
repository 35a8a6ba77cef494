// Plain commands on texts, names, dates and files, run by the interpreter.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/ScratchPath.h"
#include "ScriptTestSupport.h"

namespace kl::test {
namespace {

namespace fs = std::filesystem;

// Runs short scripts through the interpreter and compares what they write, or the report they stop
// with, to the expected text. The table suites share one test body: a row holds a script with
// either its output and a null report, or an empty output and a report. Most scripts let a command
// store into a variable and then write that variable, since the commands themselves print nothing.
// The file tests work on real files in a scratch folder that is emptied before each test and
// removed after it.
class TextCommands : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TextCommands, ComputeTheirVariables) {
    // A new harness for each row keeps the variables of one script out of the next, so rows can
    // reuse names such as #l and #d.
    ScriptHarness harness;
    expectOutcome(harness.run(GetParam().script), GetParam());
}

// Entry 0 of the result holds the count and the items start at 1. Positions of 0 or less count
// back from the last item: 0 is the last and -1 the one before, so -1 to 0 of a, b, c gives b and
// c. Positions outside the text are brought to its ends, so 2 to 9 of two lines gives one line.
// Without a separator a run of blanks parts words once, while "a,,b" at a comma has three words,
// the second empty.
INSTANTIATE_TEST_SUITE_P(
    LinesAndWords, TextCommands,
    ::testing::Values(
        ScriptCase{"AllLines", "lines \"#l\", 1, 0, \"a\"&return&\"b\"&return&\"c\"\nwrite #l[0], #l[1], #l[3]",
                   "3,a,c", nullptr},
        ScriptCase{"LastTwoLines", "lines \"#l\", -1, 0, \"a\"&return&\"b\"&return&\"c\"\nwrite #l[0], #l[1], #l[2]",
                   "2,b,c", nullptr},
        ScriptCase{"ToBeforeFromStoresNoItems", "lines \"#l\", 3, 2, \"a\"&return&\"b\"&return&\"c\"\nwrite #l[0]",
                   "0", nullptr},
        ScriptCase{"ToPastTheEndStops", "lines \"#l\", 2, 9, \"a\"&return&\"b\"\nwrite #l[0], #l[1]", "1,b", nullptr},
        ScriptCase{"FromFarBeforeTheStartIsOne", "lines \"#l\", -9, 1, \"a\"&return&\"b\"\nwrite #l[0], #l[1]", "1,a",
                   nullptr},
        ScriptCase{"WordsSkipDoubleBlanks", "words \"#w\", 2, 3, \"a  b c\"\nwrite #w[0], #w[1], #w[2]", "2,b,c",
                   nullptr},
        ScriptCase{"WordsAtASeparatorKeepEmpties", "words \"#w\", 1, 0, \"a,,b\", \",\"\nwrite #w[0], \"[\"&#w[2]&\"]\"",
                   "3,[]", nullptr},
        ScriptCase{"LinesNeedFourArguments", "lines \"#l\", 1, 0", "", "Lines command needs at least four arguments."},
        ScriptCase{"WordsNeedAPlainBase", "words \"#w[1]\", 1, 0, \"a\"", "",
                   "First parameter in Words command must evaluate to a non-array variable name"}),
    caseName);

// Offsets count characters from 1, and 0 means not found: x in "äöx" is at 3, though it is the
// fifth byte. A later start doesn't shift the result, so a from 2 in "abca" is still 4. A negative
// start leaves that many characters off the end and finds the last match before them: -1 on
// "abcaa" searches "abca" and gives 4. replace heeds case, offset doesn't.
INSTANTIATE_TEST_SUITE_P(
    SearchAndReplace, TextCommands,
    ::testing::Values(
        ScriptCase{"ReplaceEvery", "replace \"#r\", \"o\", \"0\", \"foo boo\"\nwrite #r", "f00 b00", nullptr},
        ScriptCase{"ReplaceIsCaseSensitive", "replace \"#r\", \"O\", \"0\", \"foo\"\nwrite #r", "foo", nullptr},
        ScriptCase{"OffsetForward", "offset \"#o\", \"x\", 1, \"abcx\"\nwrite #o", "4", nullptr},
        ScriptCase{"OffsetIgnoresCase", "offset \"#o\", \"X\", 1, \"abcx\"\nwrite #o", "4", nullptr},
        ScriptCase{"OffsetStartPastTheEnd", "offset \"#o\", \"x\", 9, \"abcx\"\nwrite #o", "0", nullptr},
        ScriptCase{"OffsetFromTheStartPosition", "offset \"#o\", \"a\", 2, \"abca\"\nwrite #o", "4", nullptr},
        ScriptCase{"OffsetBackwardWithinTheFirstPart", "offset \"#o\", \"a\", -1, \"abcaa\"\nwrite #o", "4", nullptr},
        ScriptCase{"OffsetBackwardPastTheStartFindsNothing", "offset \"#o\", \"a\", -9, \"abc\"\nwrite #o", "0",
                   nullptr},
        ScriptCase{"OffsetCountsCharacters", "offset \"#o\", \"x\", 1, \"äöx\"\nwrite #o", "3", nullptr},
        ScriptCase{"OffsetStartThatIsNoNumberIsOne", "offset \"#o\", \"b\", \"z\", \"ab\"\nwrite #o", "2", nullptr},
        ScriptCase{"NeedsAVariable", "replace r, a, b, c", "",
                   "First parameter to this command must evaluate to a variable starting in '#'"},
        ScriptCase{"MissingTextIsReported", "replace \"#r\", a, b", "", "Command needs more than 3 arguments"}),
    caseName);

// A blank after an escaped percent sign becomes a control space, as TeX would otherwise swallow it
// after some commands. The caller's pairs work together with the built-in ones: é becomes E by the
// list, and the no-break space after it still becomes ~. With all, each line gets its own p
// element; interior leaves off the outermost tags so that the script can write them. The literal
// "\xA0" "b" is split because b is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    TeXAndHTML, TextCommands,
    ::testing::Values(
        ScriptCase{"PercentKeepsTheControlSpace", "safetex \"#t\", \"50% off\"\nwrite #t", "50\\%\\ off", nullptr},
        ScriptCase{"Quotes", "safetex \"#t\", quote&\"Hi\"&quote&\".\"\nwrite #t", "``Hi''.", nullptr},
        ScriptCase{"QuoteAtTheEnd", "safetex \"#t\", \"a \"&quote&\"b\"&quote\nwrite #t", "a ``b''", nullptr},
        ScriptCase{"VerbatimAndMath", "safetex \"#t\", \"~a<b\"\nwrite #t", "\\verb|~|a$<$b", nullptr},
        ScriptCase{"NoBreakSpace", "safetex \"#t\", \"a\xC2\xA0" "b\"\nwrite #t", "a~b", nullptr},
        ScriptCase{"OwnPairsFirst",
                   "createlist from \"é\" 5\ncreatelist to E x\ncreatelist pairs from to\n"
                   "safetex \"#t\", \"é\xC2\xA0\", pairs\nwrite #t",
                   "E~", nullptr},
        ScriptCase{"PairsOfUnequalLength", "createlist a x y\ncreatelist b z\ncreatelist p a b\nsafetex \"#t\", x, p",
                   "", "Optional third parameter to SafeTex must be list containing exactly two other lists of the same length"},
        ScriptCase{"PairsNeedTwoLists", "createlist a x\ncreatelist p a\nsafetex \"#t\", x, p", "",
                   "Optional third parameter to SafeTex must be list containing exactly two other lists"},
        ScriptCase{"PairsMustBeAList", "safetex \"#t\", x, nosuch", "",
                   "Optional third parameter to SafeTex must be a list"},
        ScriptCase{"HtmlEscapes", "safehtml \"#h\", \"a<b & \"&quote\nwrite #h", "a&lt;b &amp; &quot;", nullptr},
        ScriptCase{"HtmlAll", "safehtml \"#h\", \"a\"&return&\"b\", ALL\nwrite #h", "<p>a</p>\n<p>b</p>\n", nullptr},
        ScriptCase{"HtmlInterior", "safehtml \"#h\", \"a\"&return&\"b\", interior\nwrite #h", "a</p>\n<p>b",
                   nullptr},
        ScriptCase{"HtmlLinksNeedADocument", "createdictionary d\nsafehtml \"#h\", x, all, d", "",
                   "To reformat links, SafeHTML must target a document"}),
    caseName);

// Name parts keep the blanks beside the slashes, so the first is "Karl Johan " with its last
// blank. Missing date parts are 0: JAN 1910 gives 0, 1, 1910. A year's range runs from its first
// to its last day, so 1850, with 365 days, has a difference of 364. For the bounds, entries 2 and
// 3 are the differences 25 - 20 = 5 and 12 - 10 = 2, with list entries counted from 0; text that
// can't be read gives a list of one entry instead.
INSTANTIATE_TEST_SUITE_P(
    NamesDatesAndBoxes, TextCommands,
    ::testing::Values(
        ScriptCase{"NameParts", "nameparts \"#n\", \"Karl Johan /Berg/ Jr.\"\nwrite #n[0], #n[1], #n[2], #n[3]",
                   "3,Karl Johan ,Berg, Jr.", nullptr},
        ScriptCase{"NamePartsWithoutSurname", "nameparts \"#n\", \"Karl\"\nwrite #n[0], \"[\"&#n[1]&\"]\", #n[2]",
                   "3,[],Karl", nullptr},
        ScriptCase{"FormatNameUpperSurname", "formatname \"#n\", \"Karl /Berg/\", UpperSurname\nwrite #n",
                   "Karl /BERG/", nullptr},
        ScriptCase{"DateNumbers", "datenumbers \"#d\", \"12 MAR 1850\"\nwrite #d[0], #d[1], #d[2], #d[3]",
                   "3,12,3,1850", nullptr},
        ScriptCase{"DateNumbersOfNoDate", "datenumbers \"#d\", \"nonsense\"\nwrite #d[0]", "0", nullptr},
        // A day and a month alone: the number is the day, and there is no
        // year (not 2010 by the assumed century of typed two-digit years).
        ScriptCase{"DateNumbersOfDayAndMonth",
                   "datenumbers \"#d\", \"10 JAN\"\ndatenumbers \"#e\", \"Jan 10\"\n"
                   "write #d[0], #d[1], #d[2], #d[3], #e[1], #e[2], #e[3]",
                   "3,10,1,0,10,1,0", nullptr},
        ScriptCase{"DateNumbersOfMonthAndLaterYear", "datenumbers \"#d\", \"JAN 1910\"\nwrite #d[1], #d[2], #d[3]",
                   "0,1,1910", nullptr},
        ScriptCase{"DateParts", "dateparts \"#d\", \"BET 1850 AND 1860\"\nwrite #d[0], #d[2], #d[4]", "5,1850,1860",
                   nullptr},
        ScriptCase{"DateStyleFormat", "datestyle \"#d\", \"12 MAR 1850\", \"%y\"\nwrite #d", "1850", nullptr},
        ScriptCase{"SdnRange", "sdnrange \"#r\", \"1850\"\nwrite #r[0], #r[2]-#r[1]", "2,364", nullptr},
        ScriptCase{"SdnRangeOfNoDate", "sdnrange \"#r\", \"nonsense\"\nwrite #r[1], #r[2]", "0,0", nullptr},
        ScriptCase{"DayNumberBackToADate",
                   "sdnrange \"#r\", \"1 JAN 1850\"\ndatetext \"#d\", #r[1]+0.7, \"%y\"\nwrite #d", "1850",
                   nullptr},
        ScriptCase{"LonLatBounds", "lonlatbounds box, \"(10, 20), (12, 25)\"\nwrite @box.count, @box.2, @box.3",
                   "4,5,2", nullptr},
        ScriptCase{"LonLatBoundsError", "lonlatbounds box, \"nonsense\"\nwrite @box.count", "1", nullptr},
        ScriptCase{"LonLatBoundsNeedsAnObjectName", "lonlatbounds \"#b\", x", "",
                   "First parameter in LonLatBounds must be a valid object variable name"}),
    caseName);

// ---- Files and folders --------------------------------------------------------------------

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::scratchPath("kl-filecommands");
        // A run that ended early may have left files here, and some tests count what the folder
        // holds, so it is emptied first.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Full path of a name in the scratch folder, for scripts that are run without a folder of
    // their own.
    std::string at(const std::string& name) const { return (folder / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a script reads it. The parent folder must exist already, as a stream creates none and
    // fails silently.
    void write(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }
    // Gives an empty string for a file that isn't there, so a comparison with a text fails rather
    // than throws.
    std::string read(const std::string& name) const {
        std::ifstream in(folder / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    ScriptHarness harness;
};

TEST_F(FileCommands, ImportReadsAFileBesideTheScript) {
    write("notes.txt", "ä line\nnext");
    // The third argument is the script's folder, against which the bare name notes.txt is
    // resolved.
    const ScriptOutcome outcome = harness.run("import \"#t\", \"notes.txt\"\nwrite #t", {}, folder);
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "ä line\nnext");
}

TEST_F(FileCommands, ImportFailures) {
    // The byte E9 opens a three-byte UTF-8 sequence that never follows, which makes the file
    // invalid.
    write("latin1.txt", "caf\xE9");
    // Files that would never end are refused at once.
    ASSERT_EQ(::mkfifo(at("pipe.txt").c_str(), 0600), 0);
    // The type that counts is that of the link's target: a link to a device is refused like the
    // pipe itself.
    fs::create_symlink("/dev/zero", folder / "zero.txt");
    expectRefusals([this](const std::string& script) { return harness.run(script, {}, folder); },
                   {
        {"import \"#t\", \"\"", "File name not provided for Import command."},
        {"import \"#t\", \"pipe.txt\"", "Error reading file: \"" + at("pipe.txt") + "\" is not a regular file"},
        {"import \"#t\", \"zero.txt\"", "Error reading file: \"" + at("zero.txt") + "\" is not a regular file"},
        {"import \"#t\", \"missing.txt\"", "Error reading file: No such file or directory"},
        {"import \"#t\", \"latin1.txt\"", "Error reading file: the file is not UTF-8 text"},
        {"import t, \"x\"", "First parameter to Import must evaluate to a variable name starting in '#'"},
                   });
}

TEST_F(FileCommands, ExportReplacesTheFileWhole) {
    // The old text is longer than the new one, so any rest of it left behind would show in the
    // comparison.
    write("out.txt", "old text that is longer");
    const ScriptOutcome outcome = harness.run("export \"new\", \"" + at("out.txt") + "\"");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(read("out.txt"), "new");
    // Exactly one entry proves that no temporary or backup file stays beside the exported one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(FileCommands, ExportIntoAMissingFolderIsReported) {
    const ScriptOutcome outcome = harness.run("export \"new\", \"" + at("no/such/out.txt") + "\"");
    // Only the start is compared, which leaves the reason after it open.
    EXPECT_TRUE(outcome.report.starts_with("Error writing file: ")) << outcome.report;
}

TEST_F(FileCommands, DeleteFilesSkipsEmptyAndMissingPaths) {
    write("a.txt", "a");
    fs::create_directories(folder / "sub" / "deeper");
    write("sub/deeper/b.txt", "b");
    // An empty path and one that doesn't exist are passed over without a report, and the paths
    // after them are still deleted; sub goes with everything in it.
    const ScriptOutcome outcome =
        harness.run("deletefiles \"\", \"" + at("a.txt") + "\", \"" + at("gone") + "\", \"" + at("sub") + "\"");
    EXPECT_EQ(outcome.report, "");
    // Also shows that the folder holding the deleted items is itself left in place.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FileCommands, MakeFolderAndUniqueFile) {
    write("report.html", "x");
    write("report 1.html", "x");
    write("plain", "x");
    const ScriptOutcome outcome = harness.run(
        "makefolder \"#a\", \"" + at("new/inner") + "\"\nmakefolder \"#b\", \"" + at("new") + "\"\n" +
        "makefolder \"#c\", \"" + at("plain") + "\"\nuniquefile \"#u\", \"" + at("report.html") + "\"\n" +
        "uniquefile \"#v\", \"" + at("fresh.html") + "\"\nuniquefile \"#w\", \"" + at("plain") + "\"\n" +
        "write #a, #b, #c, #u, #v, #w");
    EXPECT_EQ(outcome.report, "");
    // makefolder creates missing parents and answers true for a folder that exists already, but
    // false where a plain file has the name. uniquefile returns a free name as it is and otherwise
    // puts the first free number before the extension: report.html and report 1.html are taken, so
    // report 2.html comes back; plain has no extension and becomes plain 1.
    EXPECT_EQ(outcome.output, "true,true,false," + at("report 2.html") + "," + at("fresh.html") + "," + at("plain 1"));
    EXPECT_TRUE(fs::is_directory(folder / "new" / "inner"));
}

TEST_F(FileCommands, CompressZipsTheFolderBesideIt) {
    if (!fs::exists("/usr/bin/zip")) GTEST_SKIP() << "no zip program";
    fs::create_directories(folder / "album");
    write("album/a.txt", "a");
    // Takes the first choice of archive name, so the result must be numbered: album 1.zip. The
    // slash at the end of the script's path must not get into that name.
    write("album.zip", "taken");
    const ScriptOutcome outcome = harness.run("compress \"#z\", \"" + at("album") + "/\"\nwrite #z");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, at("album 1.zip"));
    EXPECT_GT(fs::file_size(folder / "album 1.zip"), 0u);
}

TEST_F(FileCommands, CompressRefusals) {
    write("plain", "x");
    // The second row names something that exists but is no folder, so existence alone isn't
    // enough. In the third both arguments are unusable, and the report shows that the variable
    // name is checked before the folder.
    expectRefusals([this](const std::string& script) { return harness.run(script); },
                   {
        {"compress \"#z\", \"\"", "Second parameter in Compress must not be empty folder path"},
        {"compress \"#z\", \"" + at("plain") + "\"", "First parameter in Compress must be an existing folder"},
        {"compress z, x", "First parameter to Compress must evaluate to a variable starting in '#'."},
                   });
}

}  // namespace
}  // namespace kl::test
