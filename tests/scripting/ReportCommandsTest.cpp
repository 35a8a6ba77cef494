// Report builders: scripts lay out plain, monospace and HTML reports and
// write them into a variable or into a new report record of an open
// database, which opens in a record window.
#include "ScriptTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/LibraryFolder.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"

#include "document/GEDCOMModel.h"
#include "index/DocumentScripting.h"
#include "index/DocumentWindows.h"
#include "index/IndexTestSupport.h"
#include "model/ReportRecord.h"

namespace kl::test {
namespace {

// Runs one script in a fresh harness for each case, so no variable or report builder carries over
// from one case to the next.
class ReportCommands : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ReportCommands, LayOutTheReport) {
    ScriptHarness harness;
    expectOutcome(harness.run(GetParam().script), GetParam());
}

// Each script starts with a builder named r of the style and ends by writing
// it into #t and showing #t.
ScriptCase report(const char* name, const char* style, const char* body, const char* output) {
    // The case is given a bare pointer to the script text, so the text has to live until the tests
    // run, long after this function has returned. Each string sits behind a pointer of its own:
    // strings held directly in the vector could move when it grows, and the pointers handed out
    // earlier would then dangle.
    static std::vector<std::unique_ptr<std::string>> scripts;
    // For the plain style and the body "r.out a" the script reads: createscriptoutput r, Test,
    // plain; r.out a; r.write "#t"; write #t, each on its own line. The body must not end in a
    // line break, as one is added here.
    scripts.push_back(std::make_unique<std::string>(std::string("createscriptoutput r, Test, ") + style + "\n" + body +
                                                    "\nr.write \"#t\"\nwrite #t"));
    return ScriptCase{name, scripts.back()->c_str(), output, nullptr};
}

// Columns count from 1. After "ab" a move to column 5 adds two blanks, so x is the fifth
// character. In plain text the first number of moveto starts new lines instead of naming a row: 0
// stays on the line, 1 begins another. A column already passed, such as 3 after "abcdef", also
// begins a new line. The accented letter counts as one column, so monoCol is 3 after two letters.
INSTANTIATE_TEST_SUITE_P(
    Plain, ReportCommands,
    ::testing::Values(
        report("TextsJoinedTrailingWhiteDropped", "plain", "r.out a\nr.out \"b \"\nr.newline 2", "ab"),
        report("NewLineDefaultsToOne", "text", "r.out a\nr.newline\nr.out b", "a\nb"),
        report("NewLineBelowOneAddsNothing", "plain", "r.out a\nr.newline 0\nr.newline -3\nr.out b", "ab"),
        report("MoveToPadsToTheColumn", "plain", "r.out ab\nr.moveto 0, 5\nr.out x\nr.moveto 1, 3\nr.out y",
               "ab  x\n  y"),
        report("MoveToAnEarlierColumnStartsALine", "plain", "r.out abcdef\nr.moveto 0, 3\nr.out z", "abcdef\n  z"),
        report("InsertAtTheStartAndTheEnd", "plain", "r.out b\nr.insertstring a, 0\nr.insertstring c, 2", "abc"),
        ScriptCase{"ColumnAndLengthAttributes", "createscriptoutput r, T, plain\nr.out a\nr.newline\nr.out éb\n"
                                                "write @r.monoCol, @r.length, @r.class, @r.monoRow",
                   "3,3,ScriptOutput,1", nullptr}),
    caseName);

// In out the number after a text is the column where its field ends, not a width: with "ab, 7, c,
// -9" and centering, ab is centred in columns 1 to 7 and c ends at column 9, negative meaning
// right-aligned. Header and footer alignment use the sign the other way: below zero is left, above
// zero right, 0 centred. So "P 1" in ten columns gets (10 - 3) / 2 = 3 blanks. Rows per page
// include header, gap and footer, and a new page size counts from the next page on.
INSTANTIATE_TEST_SUITE_P(
    Monospace, ReportCommands,
    ::testing::Values(
        report("HeaderCentredThenGapThenText", "monospace",
               "r.set rowsPerPage, 6\nr.set colsPerRow, 10\nr.set headerText, \"P [#]\"\nr.out a", "   P 1\n\na"),
        report("HeaderRightAlignedFooterLeft", "monospace",
               "r.set rowsPerPage, 4\nr.set colsPerRow, 10\nr.set headerText, \"[#]\"\nr.set headerAlign, 7\n"
               "r.set footerText, \"end\"\nr.set footerAlign, -2\nr.set textGap, 0\nr.out a",
               "         1\na\n\nend"),
        report("PageSizeChangesAtTheNextPage", "monospace",
               "r.set rowsPerPage, 3\nr.set colsPerRow, 10\nr.set headerText, \"-[#]\"\nr.set headerAlign, -1\n"
               "r.set textGap, 0\nr.out a\nr.set rowsPerPage, 4\nr.newline\nr.out b\nr.newline\nr.out c\n"
               "r.newline\nr.out d\nr.newline\nr.out e",
               "-1\na\nb\n-2\nc\nd\ne"),
        report("PageZeroHasNoHeaderTheNextIsPageOne", "monospace",
               "r.set rowsPerPage, 3\nr.set headerText, \"H[#]\"\nr.set headerAlign, -1\nr.set monoPage, 0\n"
               "r.out a\nr.newline 3\nr.out b",
               "a\n\n\nH1\n\nb"),
        report("LeftAndRightAlignedColumns", "monospace", "r.out Name, 20, Date, -40",
               "Name                                Date"),
        report("TextsWithoutColumnsTakeTheirWidth", "monospace", "r.out a, b, c", "abc"),
        report("ListOfColumns", "monospace", "createlist cols Name 10 Date\nr.out cols", "Name      Date"),
        report("LongTextCutToItsField", "monospace", "r.out abcdef, 3, xy, 8", "abcxy"),
        report("CentredInItsField", "monospace", "r.set centering, 5\nr.out ab, 7, c, -9", "  ab    c"),
        report("SingleTextTooLongForTheRowGoesToANewRow", "monospace",
               "r.set colsPerRow, 10\nr.out abcdefgh\nr.out ijk", "abcdefgh\nijk"),
        report("ColumnBeforeTheCurrentOneStartsANewRow", "monospace", "r.out a, 5, b, 2", "a\nb"),
        report("MoveToRowAndColumn", "monospace",
               "r.set rowsPerPage, 5\nr.out a\nr.moveto 3, 4\nr.out b\nr.moveto 2, 2\nr.out c", "a\n c\n   b"),
        report("MoveIntoTheHeaderIsIgnored", "monospace",
               "r.set headerText, H\nr.set headerAlign, -1\nr.out a\nr.moveto 1, 2\nr.out b", "H\n\nab"),
        report("UnicodeCountsAsCharacters", "monospace", "r.out äöü, 4, x, 5", "äöü x"),
        ScriptCase{"AttributesReadBack",
                   "createscriptoutput r, T, monospace\nr.set rowsPerPage, 30\nr.set monoSize, 10.5\n"
                   "r.set headerAlign, -9\nr.set monoFont, Mono\n"
                   "write @r.rowsPerPage, @r.colsPerRow, @r.monoSize, @r.printSize, @r.headerAlign, @r.monoFont, "
                   "@r.monoRow, @r.monoCol, @r.monoPage, @r.textGap",
                   "30,88,10.500000,9.000000,-1,Mono,1,0,1,1", nullptr},
        ScriptCase{"RowAndColumnAfterWriting",
                   "createscriptoutput r, T, monospace\nr.set headerText, H\nr.out ab, 6\nwrite @r.monoRow, @r.monoCol",
                   "3,6", nullptr},
        ScriptCase{"InsertIntoMonospaceRefused", "createscriptoutput r, T, monospace\nr.insertstring a, 0", "",
                   "insert index for a List or ScriptOutput is out of bounds"}),
    caseName);

TEST(ReportCommandErrors, NameTheCommandAndWhatIsWrong) {
    ScriptHarness harness;
    const std::string html = "createscriptoutput h, T, html\n";
    const std::string mono = "createscriptoutput m, T, monospace\n";
    // Each script is run after a line that makes the list l. The list is a valid object of the
    // wrong kind, so the commands called on it get as far as checking the kind of their target
    // instead of failing on an unknown name.
    expectRefusals([&](const std::string& script) { return harness.run("createlist l a\n" + script); },
                   {
                       {"createscriptoutput 1r, T, html",
                        "First parameter in CreateScriptOutput command must be a valid object variable name"},
                       {"createscriptoutput",
                        "First parameter in CreateScriptOutput command must be a valid object variable name"},
                       {"l.out a", "out command only allowed for script output objects"},
                       {html + "h.out", "out command requires a text argument"},
                       {mono + "m.out", "Command needs more than 0 arguments"},
                       {mono + "createdictionary d\nm.out d", "error adding columns to a monospace report"},
                       {"l.newline", "NewLine command only allowed for script output objects"},
                       {"l.moveto 1, 1", "MoveTo command only allowed for script output objects"},
                       {mono + "m.moveto 1", "MoveTo command requires row and column in two arguments"},
                       {"l.css x", "css command only allowed for script output objects"},
                       {html + "h.css", "css command requires a text argument"},
                       {"l.head x", "head command only allowed for script output objects"},
                       {html + "h.head", "head command requires a text argument"},
                       {html + "h.insertstring x, 3", "insert index for a List or ScriptOutput is out of bounds"},
                       {"l.write \"#t\"", "write command only allowed for script output objects"},
                       {html + "h.write", "write command requires a document object or variable name"},
                       {html + "h.write nosuch",
                        "write command requires a document object or variable name starting in '#'."},
                       {html + "h.write l", "write command requires a document object or variable name starting in '#'."},
                       // Sizes that leave no page, or one too large to hold, are refused.
                       {mono + "m.set rowsPerPage, 0", "class ISScriptOutput cannot set the requested property"},
                       {mono + "m.set colsPerRow, 99999999", "class ISScriptOutput cannot set the requested property"},
                       {mono + "m.set topMargin, -1", "class ISScriptOutput cannot set the requested property"},
                       {mono + "m.set monoRow, 3", "class ISScriptOutput cannot set the requested property"},
                   });
}

// Huge counts from a script must neither exhaust memory nor run for ever.
TEST(ReportCommandLimits, HugeMovesAndCountsStayBounded) {
    ScriptHarness harness;
    // The writes into #p and #m make both reports build their whole text after the huge moves.
    // What the texts hold is not compared: the test passes when the script gets to its last line
    // without an error.
    const ScriptOutcome outcome = harness.run(
        "createscriptoutput p, T, plain\np.newline 99999999999\np.moveto 99999999999, 99999999999\n"
        "createscriptoutput m, T, monospace\nm.newline 99999999999\nm.out x, 99999999999\nm.out y, -99999999999\n"
        "m.moveto -5, -5\np.write \"#p\"\nm.write \"#m\"\nwrite \"done\"");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "done");
}

// A library whose report style sheet lies in a folder with a blank in its
// name; scripts run with it.
class HTMLReport : public ::testing::Test {
protected:
    // The environment is changed before the defaults and the library are made, so that they find
    // the folder set up here and not the user's own. The folder is emptied first, in case an
    // earlier run with the same process number left something in it.
    void SetUp() override {
        // A variable that is not set and one set to an empty text are kept apart: only the first
        // leaves savedData without a value.
        if (const char* saved = std::getenv("XDG_DATA_HOME")) savedData = saved;
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Kinlore II/System/Formats");
        std::ofstream(root / "Kinlore II/System/Formats/report.css") << "p {}\n";
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        defaults = std::make_unique<UserDefaults>("Kinlore II", root / "config");
        library = std::make_unique<LibraryFolder>(*defaults);
        harness = std::make_unique<ScriptHarness>(library.get());
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the harness was given the library's pointer
        // and the library was made from the defaults, so each goes before what it was built on.
        // The folder is deleted last, when nothing made from it is left.
        harness.reset();
        library.reset();
        defaults.reset();
        // Puts the variable back as it was, which for one that was not set means removing it.
        // Later tests in this process would otherwise look into a folder that no longer exists.
        if (savedData)
            setenv("XDG_DATA_HOME", savedData->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(root);
    }
    // The line a page must contain for the library's sheet. Blanks are the only characters it
    // encodes, which is enough for the folder names used here, so a root with other special
    // characters would need more.
    std::string sheetLink() const {
        std::string path = library->rootLibraryFile("Formats/report.css").string();
        // The search goes on from the place just replaced. It now holds "%20", which has no blank,
        // so the loop moves forward and ends: "Kinlore II" becomes "Kinlore%20II".
        for (std::size_t at = path.find(' '); at != std::string::npos; at = path.find(' ', at))
            path.replace(at, 1, "%20");
        return "  <link rel='stylesheet' type='text/css' href='file://" + path + "'>\n";
    }

    // The process number keeps test programs that run side by side out of each other's folders,
    // and the blanks in the name give sheetLink more to encode.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kl report " + std::to_string(::getpid()));
    std::optional<std::string> savedData;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LibraryFolder> library;
    std::unique_ptr<ScriptHarness> harness;
};

TEST_F(HTMLReport, WithoutStyleOrHeadItHasNoHeadElement) {
    // Neither css nor head is used, so the only head element is the one of the page, with nothing
    // between the sheet link and its end tag, and the div starts directly with the text.
    const ScriptOutcome outcome =
        harness->run("createscriptoutput r, T, html\nr.out \"<p>x</p>\"\nr.write \"#t\"\nwrite #t");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "<!DOCTYPE html>\n<html lang='en'>\n<head>\n  <title>Kinlore II Report</title>\n"
                              "  <meta http-equiv='Content-Type' content='text/html; charset=UTF-8'>\n" +
                                  sheetLink() + "</head>\n<body>\n<div>\n<p>x</p>\n</div>\n</body>\n</html>");
}

// A variable gets a whole page: the report's head inside the page's head,
// record links reduced to their text, other links kept.
TEST_F(HTMLReport, WrittenIntoAVariableIsAStandalonePageWithoutRecordLinks) {
    // Both spellings of a record link are tried, with and without the slashes and with tags in
    // capitals, beside an ordinary web link. The second argument of write is extra markup to go
    // into the page.
    const ScriptOutcome outcome = harness->run(
        "createscriptoutput r, T, html\nr.css \"p { color: red }\"\nr.head \"<meta name='k'>\"\n"
        "r.out \"<p><a href='@I1@'>Ann</a> and <A HREF='//@I2@'>Bo</a>, <a href='https://example.org'>site</a>"
        "</p>\"\nr.write \"#t\", \"<!-- extra -->\"\nwrite #t");
    EXPECT_EQ(outcome.report, "");
    const std::string& page = outcome.output;
    // The report's own markup comes back in the checked form: attributes in
    // double quotes.
    EXPECT_NE(page.find(sheetLink() + "<style>\np { color: red }</style>\n<meta name=\"k\">\n</head>\n<body>\n"),
              std::string::npos)
        << page;
    // The extra markup stands inside the div in front of the report's text. Both record links have
    // shrunk to "Ann" and "Bo", while the web link is still a link.
    EXPECT_NE(page.find("<div>\n\n<!-- extra --><p>Ann and Bo, <a href=\"https://example.org\">site</a></p>\n</div>"),
              std::string::npos)
        << page;
}

// Without the library's sheet the program's own is copied there; without
// either the page says so at the top of its body.
TEST_F(HTMLReport, AMissingLibrarySheetIsRestoredOrTheBodyWarns) {
    // The resource folder is one setting for the whole process, so it is remembered here and put
    // back before the last check. Otherwise the tests that follow would look for their resources
    // in a folder that does not exist.
    const std::filesystem::path saved = ResourceFolder::folder();
    const std::filesystem::path sheet = library->rootLibraryFile("Formats/report.css");
    std::filesystem::remove(sheet);
    ResourceFolder::setFolder(std::filesystem::path(KL_SOURCE_DIR) / "resources");
    EXPECT_EQ(harness->run("createscriptoutput r, T, html\nr.write \"#t\"").report, "");
    EXPECT_TRUE(std::filesystem::exists(sheet));

    // The first run has just put the sheet back, so it must be removed again, or the second run
    // would find it in the library and never come to the warning.
    std::filesystem::remove(sheet);
    // SetUp creates nothing of this name, so there is no sheet to copy from either.
    ResourceFolder::setFolder(root / "no resources");
    const ScriptOutcome outcome = harness->run("createscriptoutput r, T, html\nr.write \"#t\"\nwrite #t");
    ResourceFolder::setFolder(saved);
    // The sheet link is missing from the head as well: an empty line stands where it would be, and
    // the warning comes before the div of the report.
    EXPECT_NE(outcome.output.find("charset=UTF-8'>\n\n</head>\n<body><b><font color='red'>(Attached CSS file not "
                                  "found)</font></b>\n<div>"),
              std::string::npos)
        << outcome.output;
}

// Three people in a database whose document windows make browser doubles;
// the newest one is in front. Scripts get the document as "doc".
struct ReportDocument {
    // Declared before the windows, which are made from its defaults.
    IndexFixture window;
    // frontIsNewest runs while this member is still being built. That works because the function
    // it hands over looks at the windows only when it is called later.
    DocumentWindows windows{*window.scratch.defaults, frontIsNewest()};
    ScriptHarness harness;
    // The index is given the address of a member, and the platform's function holds this, so a
    // ReportDocument has to stay where it was made and must not be copied or moved.
    ReportDocument() {
        window.open(people({"Ann /Apple/", "Bea /Birch/"}));
        window.index->setWindows(&windows);
    }
    DocumentWindows::Platform frontIsNewest() {
        DocumentWindows::Platform platform = browserDoublePlatform();
        platform.windowsFrontToBack = [this] {
            std::vector<const void*> order;
            // Putting each window at the beginning reverses the order: controllers A, B, C give C,
            // B, A, with the one added last in front.
            for (const auto& controller : windows.windowControllers())
                order.insert(order.begin(), controller->window());
            return order;
        };
        return platform;
    }
    ScriptOutcome run(const std::string& script) {
        return harness.run(script, {{"doc", Value(std::static_pointer_cast<Object>(window.index->scriptDocument()))}});
    }
    // Collects the records of the type _RPT that really are of the class ReportRecord; a record of
    // another class would be left out without a word. The tests read the result in the order in
    // which the reports were written.
    std::vector<std::shared_ptr<ReportRecord>> reports() {
        std::vector<std::shared_ptr<ReportRecord>> found;
        for (const auto& record : window.doc.gedcomModel().recordsOfType("_RPT"))
            if (auto report = std::dynamic_pointer_cast<ReportRecord>(record)) found.push_back(report);
        return found;
    }
};

TEST(ReportToDocument, MonospaceReportOpensInANewRecordWindowWithItsFonts) {
    ReportDocument f;
    // Only the print size is set, so the checks below cover a value from the script, 8, beside the
    // defaults for the font and the screen size. The last line shows that the script goes on after
    // the report has been stored.
    const ScriptOutcome outcome =
        f.run("createscriptoutput r, Names, monospace\nr.set printSize, 8\nr.out Ann, 5, Bea\nr.write doc\n"
              "write \"written\"");
    EXPECT_EQ(outcome.report, "");
    EXPECT_EQ(outcome.output, "written");
    const auto reports = f.reports();
    ASSERT_EQ(reports.size(), 1u);
    const auto& report = reports.front();
    EXPECT_EQ(report->body(), "Ann  Bea");
    // Only the start of the name is compared: the title given in the script and an opening
    // bracket. What follows the bracket is left open.
    EXPECT_TRUE(report->viewName().starts_with("Names (")) << report->viewName();
    EXPECT_FALSE(report->isHtmlReport());
    EXPECT_EQ(report->dataWithTag("_FONT"), "Courier");
    EXPECT_EQ(report->dataWithTag("_SIZE"), "12.000000");
    EXPECT_EQ(report->dataWithTag("_PSIZE"), "8.000000");
    ASSERT_EQ(f.windows.windowControllers().size(), 1u);
    // The window is one of the test doubles, which remembers the record it shows. This ties the
    // window to the very record found in the database and not just to one with the same text.
    auto* browser = dynamic_cast<BrowserDouble*>(f.windows.windowControllers().front().get());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->record, report);
}

TEST(ReportToDocument, HTMLReportKeepsItsLinksAndHasNoFont) {
    ReportDocument f;
    // The second builder writes to the same document, to show that a report makes a new record and
    // does not replace the one before.
    const ScriptOutcome outcome = f.run(
        "createscriptoutput r, Links, html\nr.css \"b {}\"\nr.out \"<a href='@I1@'>Ann</a>\"\nr.write doc\n"
        "createscriptoutput s, Second, plain\ns.out x\ns.write doc");
    EXPECT_EQ(outcome.report, "");
    const auto reports = f.reports();
    ASSERT_EQ(reports.size(), 2u);
    // In contrast to a report written into a variable, the record holds no whole page: the head
    // with the style stays inside the div, and the record link is kept with its single quotes, so
    // that it can still lead to the person.
    EXPECT_EQ(reports[0]->body(), "<div>\n<head>\n<style>\nb {}</style>\n</head>\n<a href='@I1@'>Ann</a>\n</div>");
    EXPECT_TRUE(reports[0]->isHtmlReport());
    // Font and print size belong to text reports, so an HTML report answers both with an empty
    // text.
    EXPECT_EQ(reports[0]->dataWithTag("_FONT"), "");
    EXPECT_EQ(reports[0]->dataWithTag("_PSIZE"), "");
    EXPECT_EQ(reports[1]->body(), "x");
    EXPECT_EQ(f.windows.windowControllers().size(), 2u) << "each report in a window of its own";
}

TEST(ReportToDocument, AClosedDocumentIsReportedNotIgnored) {
    ReportDocument f;
    auto doc = f.window.index->scriptDocument();
    // Cuts the script's document object off from its database, while the pointer held here keeps
    // the object itself alive. The script thus gets a proper object with nothing behind it.
    doc->detach();
    // Uses the harness directly: f.run would ask the index for its script document again instead
    // of passing on the detached one.
    const ScriptOutcome outcome = f.harness.run("createscriptoutput r, T, plain\nr.out x\nr.write doc",
                                                {{"doc", Value(std::static_pointer_cast<Object>(doc))}});
    EXPECT_TRUE(outcome.report.starts_with("write command cannot store the report: its document is closed"))
        << outcome.report;
}

}  // namespace
}  // namespace kl::test
