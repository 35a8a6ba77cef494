// A stored report written to a file outside the program: its title and
// save panel by kind, the text each kind writes, and what happens to a
// file already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <unistd.h>

#include "support/ScratchPath.h"
#include "browser/ReportExport.h"
#include "document/GEDCOMModel.h"
#include "model/ReportRecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Checks the export of stored reports against a real model and a real scratch folder. The fixture
// parses a three-line GEDCOM text, and make() asks that model for _RPT records, whose body and
// font decide which kind of report a test gets. The first test asks only for titles, panels, file
// names and the way of printing; the others call exportReport, compare the outcome and look at
// what is on disk. The folder and the model must be ready before a record is made, which SetUp
// sees to.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::scratchPath("kl-report");
        fs::create_directories(folder);
        model.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, false);
    }
    void TearDown() override { fs::remove_all(folder); }
    const fs::path& root() const { return folder; }
    // Binary mode gives the bytes as they lie on disk, so the comparisons are exact. A file that
    // cannot be opened reads as an empty string.
    static std::string readAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::shared_ptr<ReportRecord> make(const std::string& body, bool font = false) {
        auto made = std::dynamic_pointer_cast<ReportRecord>(model.createNewRecordOfType("_RPT"));
        if (font) made->setBody(body, ReportRecord::Font{"Courier", 12});
        else made->setBody(body);
        return made;
    }
    // Kept by the model for the length of the test.
    const ReportRecord& report(const std::string& body, bool font = false) { return *make(body, font); }
    fs::path folder;
    GEDCOMModel model;
};

TEST_F(ReportFile, EachKindGetsItsTitlePanelAndWayOfPrinting) {
    const ReportRecord& html = report("<div><p>Census of Radavizu</p></div>");
    const ReportRecord& text = report("Census of Radavizu\n");
    const ReportRecord& typed = report("Census of Radavizu\n", true);
    ASSERT_TRUE(html.isHtmlReport());
    EXPECT_EQ(ReportExport::menuTitle(html), "Report to HTML File");
    EXPECT_EQ(ReportExport::menuTitle(text), "Report to Text File");
    // The order counts: withFileType adds the first type of such a list, html, to a name that has
    // neither.
    EXPECT_EQ(ReportExport::savePanelFor(html).fileTypes, (std::vector<std::string>{"html", "htm"}));
    EXPECT_EQ(ReportExport::savePanelFor(html).message, "Export Report to an HTML File");
    EXPECT_EQ(ReportExport::savePanelFor(text).fileTypes, (std::vector<std::string>{"txt"}));
    EXPECT_EQ(ReportExport::savePanelFor(text).message, "Export Report to a Text File");
    // The panel's type is added unless the name has one of its types.
    EXPECT_EQ(ReportExport::withFileType("/tmp/census", {"html", "htm"}), "/tmp/census.html");
    // Case does not matter in the match, and the name keeps its own spelling.
    EXPECT_EQ(ReportExport::withFileType("/tmp/census.HTM", {"html", "htm"}), "/tmp/census.HTM");
    EXPECT_EQ(ReportExport::withFileType("/tmp/census.2026", {"txt"}), "/tmp/census.2026.txt");
    EXPECT_TRUE(ReportExport::printsAsPage(&html));
    EXPECT_TRUE(ReportExport::printsAsPage(&text));
    EXPECT_FALSE(ReportExport::printsAsPage(&typed)) << "a report with a font is printed as a pane";
}

TEST_F(ReportFile, ATextReportWritesItsBodyOverAFileThatIsThere) {
    const fs::path file = root() / "census.txt";
    // The old text has 51 characters and the new body 36, so writing over its start without
    // truncating would leave a tail that the comparison catches.
    std::ofstream(file) << "an older and much longer text that must not survive";
    const auto result = ReportExport::exportReport(report("Census of Radavizu\nthree households\n"), file);
    EXPECT_EQ(result.outcome, ReportExport::Result::Written);
    EXPECT_EQ(readAll(file), "Census of Radavizu\nthree households\n");
}

TEST_F(ReportFile, AnHTMLReportWritesAStandalonePageWithRecordLinksMadeText) {
    const fs::path file = root() / "census.html";
    const auto result =
        ReportExport::exportReport(report("<div><p>Head: <a href='@I1@'>Tobin Marl</a></p></div>"), file);
    ASSERT_EQ(result.outcome, ReportExport::Result::Written);
    const std::string page = readAll(file);
    // The stored body is only a div, so the doctype and the charset must come from the export.
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page;
    EXPECT_NE(page.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(page.find("Head: Tobin Marl"), std::string::npos) << page;
    EXPECT_EQ(page.find("@I1@"), std::string::npos) << "no link into the database leaves it";

    // The page the pane shows is what the file gets, when there is one.
    const fs::path shown = root() / "shown.html";
    // This page differs from the record's body, which shows which of the two was written. Its link
    // has slashes before the id, unlike the one above, and must lose its anchor too while its
    // words stay.
    std::ofstream(shown) << "<html><body>as shown <a href='//@I1@'>Tobin Marl</a></body></html>";
    ASSERT_EQ(ReportExport::exportReport(report("<div>body</div>"), file, shown).outcome,
              ReportExport::Result::Written);
    EXPECT_EQ(readAll(file), "<html><body>as shown Tobin Marl</body></html>");
}

TEST_F(ReportFile, AFileThatCannotBeReplacedOrWrittenIsReported) {
    // A folder in the way cannot be removed as a file can.
    const fs::path folder = root() / "taken.txt";
    // A plain, non-recursive remove could take an empty folder; the one inside makes it fail, and
    // its survival shows that nothing was deleted recursively.
    fs::create_directories(folder / "inside");
    EXPECT_EQ(ReportExport::exportReport(report("text"), folder).outcome, ReportExport::Result::ReplaceFailed);
    EXPECT_TRUE(fs::exists(folder / "inside"));

    // Nothing stands in the way here, but the parent folder is missing, so it is the write that
    // fails.
    const auto result = ReportExport::exportReport(report("text"), root() / "no such folder" / "r.txt");
    EXPECT_EQ(result.outcome, ReportExport::Result::WriteFailed);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace kl
