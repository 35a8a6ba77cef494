// The report run: storing, the progress panel, cancelling, failures, the
// record sets, the HTML writers, and storing a report as a record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "charts/GenRelativesReport.h"
#include "charts/ReportCommands.h"
#include "charts/ReportController.h"
#include "charts/ReportsTestSupport.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/Exception.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

using test::ReportFixture;

// A report whose compile the test steers.
class ProbeReport : public ReportController {
public:
    using ReportController::ReportController;
    // Runs before the compile. The heading set here opens the div that compileReport closes, and a
    // false result stops the run before the compile starts.
    bool reportPreparation() override {
        setTheTitle("Probe");
        setReport("Probe heading");
        return prepare;
    }
    // Runs on the worker. It never looks at the cancel state, so a cancel cannot cut it short, and
    // finished stays false when failure throws.
    void compileReport() override {
        started = true;
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (failure) failure();
        reportText() += "body</div>";
        finished = true;
    }
    void reportCompletion() override { ++completions; }

    bool prepare = true;
    // Atomic because the test thread and the worker both use them while the compile runs. The
    // other members are plain, so prepare and failure are set before beginReport.
    std::atomic<bool> hold{false}, started{false}, finished{false};
    std::function<void()> failure;
    int completions = 0;
};

// Each test gets its own document and host, so stored reports, alerts and the panel count start
// fresh.
class ReportRun : public ::testing::Test, public ReportFixture {};

TEST_F(ReportRun, AQuickReportIsStoredWithoutThePanel) {
    // The counter is static and gives the number in the stored name, here "Probe (12)".
    ReportRecord::setReportCounter([] { return 12; });
    auto report = make<ProbeReport>();
    report->beginReport();
    EXPECT_EQ(report->status(), ReportController::Done);
    // The compile ends before the panel's pause is over, so no panel is shown.
    EXPECT_EQ(host.panel.panels, 0);
    ASSERT_EQ(host.stored.size(), 1u);
    EXPECT_EQ(host.stored.front()->viewName(), "Probe (12)");
    EXPECT_EQ(host.body(), "<div>\n<h1>Probe heading</h1>\n\nbody</div>");
    EXPECT_EQ(report->completions, 1);
    // Put back because the counter would otherwise stay set for later tests.
    ReportRecord::setReportCounter(nullptr);
}

TEST_F(ReportRun, APreparationThatSaysNoRunsNothing) {
    auto report = make<ProbeReport>();
    report->prepare = false;
    report->beginReport();
    EXPECT_FALSE(report->started);
    EXPECT_EQ(report->completions, 0);
    EXPECT_TRUE(host.stored.empty());
}

TEST_F(ReportRun, CancelDuringACompileThatIgnoresItStoresNothingThoughTheWorkerFinishes) {
    auto report = make<ProbeReport>();
    report->hold = true;
    // With no pause the panel comes at once, while hold still keeps the worker in its loop.
    host.panel.pause = 0;
    host.panel.onPanel = [&report](KLProgress& task) {
        // Cancel first, then release: the other way round the worker could finish before the
        // cancel, and the run would count as done and be stored.
        task.cancelAction();
        report->hold = false;
    };
    report->beginReport();
    EXPECT_EQ(host.panel.panels, 1) << "the panel comes once the pause is over";
    EXPECT_TRUE(report->finished) << "the run returns once its worker has ended";
    EXPECT_EQ(report->status(), ReportController::Cancelled) << "the worker's end does not overwrite the cancel";
    EXPECT_TRUE(host.stored.empty());
    EXPECT_TRUE(host.alerts.empty());
    // The completion step runs after a cancel as well as after success or failure; only a run that
    // never started skips it.
    EXPECT_EQ(report->completions, 1);
}

TEST_F(ReportRun, AThrowingCompileStoresNothingAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        ReportController::Status status;
        bool alerted;
    } cases[] = {
        {"Failure", [] { throw std::runtime_error("The disk went away."); }, ReportController::Failed, true},
        {"NamedFailure", [] { raise("KLFileReadError", "The disk went away."); }, ReportController::Failed, true},
        {"Cancel", [] { raise(exception_names::ReportCancel, "stop"); }, ReportController::Cancelled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is shared by the three cases, so an alert of the case before must not be
        // counted again.
        host.alerts.clear();
        auto report = make<ProbeReport>();
        report->failure = c.failure;
        report->beginReport();
        EXPECT_EQ(report->status(), c.status);
        EXPECT_TRUE(host.stored.empty());
        // Asserted rather than expected, since front() below needs an entry.
        ASSERT_EQ(host.alerts.size(), c.alerted ? 1u : 0u);
        if (c.alerted) {
            EXPECT_EQ(host.alerts.front().first, "The report could not be completed.");
            EXPECT_EQ(host.alerts.front().second, "The disk went away.");
        }
        EXPECT_EQ(report->completions, 1);
    }
}

TEST_F(ReportRun, RecordSetsComeFromTheSelectionOrAnAlbum) {
    read("0 @I1@ INDI\n1 NAME A\n0 @I2@ INDI\n1 NAME B\n0 @I3@ INDI\n1 NAME C\n");
    auto& index = doc.gedcomModel().recordsIndex();
    auto album = index.addList("User Album 7", nullptr);
    // Added in the reverse of their order in the file, so the later check shows that the set keeps
    // the album's order.
    album->addRecordToAlbum(record("@I3@"));
    album->addRecordToAlbum(record("@I1@"));
    host.selection = {record("@I2@")};
    auto report = make<ProbeReport>();
    // Dereferences the result, so it may be called only when a set was chosen; a null result,
    // meaning every record, is checked directly below.
    auto ids = [&report] {
        std::vector<std::string> out;
        const auto chosen = report->getWhichRecords();
        for (const auto& r : *chosen) out.push_back(r->grecordID());
        return out;
    };
    EXPECT_FALSE(report->getWhichRecords()) << "every record";
    report->setWhichRecords(ReportController::kSelectedRecords);
    EXPECT_EQ(ids(), (std::vector<std::string>{"@I2@"}));
    report->setWhichRecords(ReportController::kAlbum);
    report->setAlbum(AlbumChoice(album));
    EXPECT_EQ(ids(), (std::vector<std::string>{"@I3@", "@I1@"}));
    // An album in front of it and the album gone: the report is of no
    // other album, and refused with a word before anything is read.
    index.addList("User Album 8", nullptr);
    // Moves the new album to row 0, which shifts album 7 to another row. The choice must follow
    // the list itself and not its row number.
    index.moveRowFrom(index.recordTypeIndex("User Album 8"), 0);
    EXPECT_EQ(ids(), (std::vector<std::string>{"@I3@", "@I1@"})) << "wherever it stands";
    index.removeList(album);
    // The set is empty and not null, because null would turn a deleted album into a report on
    // every record.
    EXPECT_TRUE(ids().empty()) << "an album that no longer exists";
    // Refused before the compile, so there is an alert but neither a start nor a completion.
    report->beginReport();
    EXPECT_FALSE(report->started) << "nothing was read";
    EXPECT_EQ(report->completions, 0);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts.front().first, "The album to check was deleted.");
    EXPECT_EQ(host.alerts.front().second, "Nothing was checked.");
    EXPECT_TRUE(host.stored.empty());
}

// ---- HTML writers

TEST(ReportHTML, WritersWriteTheSharedPieces) {
    std::string html;
    // The first row is always the head; with nothing after it the body is still written, but
    // empty.
    ReportController::addTable(html, {{"File Property", "Value"}});
    EXPECT_EQ(html,
              "<table>\n<thead><tr>\n<th>File Property</th>\n<th>Value</th>\n</tr></thead>\n<tbody>\n"
              "</tbody>\n</table>\n");
    html.clear();
    ReportController::addTable(html, {{"A"}, {"1"}, {"2"}});
    EXPECT_NE(html.find("<tbody>\n<tr>\n<td>1</td>\n</tr>\n<tr>\n<td>2</td>\n</tr>\n</tbody>"), std::string::npos);
    html.clear();
    ReportController::addList(html, "ol", {});
    EXPECT_EQ(html, "<ol>\n</ol>\n");
    html.clear();
    ReportController::addList(html, "ul", {"x"}, "warn");
    EXPECT_EQ(html, "<ul class='warn'>\n<li>x</li>\n</ul>\n");
    html.clear();
    // Titles and anchors are paired by position: "One" links to #a and "Two" to #b.
    ReportController::addContents(html, {"One", "Two"}, {"a", "b"});
    EXPECT_EQ(html,
              "<div class='contents'>\n<ul>\n  <li><a href='#a'>One</a></li>\n  <li><a href='#b'>Two</a></li>\n"
              "</ul>\n</div>\n");
    html.clear();
    // The third argument becomes the anchor that a contents entry can link to; without it the
    // heading has none.
    ReportController::addSection(html, "Libraries", "libs");
    ReportController::addSection(html, "Plain");
    EXPECT_EQ(html, "<h2><a name='libs'></a>Libraries</h2>\n<h2>Plain</h2>\n");
    // Slashes and dots stay, while space, quote and hash are percent-encoded. A bare hash would
    // start a fragment, and a bare quote would end a single-quoted attribute like those written
    // above.
    EXPECT_EQ(ReportController::fileAddress("/home/a b/it's#1.png"), "file:///home/a%20b/it%27s%231.png");
}

TEST_F(ReportRun, RecordDataNeverBecomesMarkup) {
    read("0 @I1@ INDI\n1 NAME <script>x</script> /B&C/\n");
    std::string html;
    ReportController::addLink(html, *record("@I1@"));
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos) << html;
    auto report = make<ProbeReport>();
    report->setReport("first");
    // The second call replaces the first heading instead of adding to it, and the text is escaped.
    report->setReport("Report for <b>");
    EXPECT_EQ(report->report(), "<div>\n<h1>Report for &lt;b&gt;</h1>\n\n");
}

// ---- storing

TEST_F(ReportRun, StoredReportsAreNumberedByTheCounter) {
    std::int64_t next = 12;
    // Returns the value before counting up, so the two reports get 12 and 13.
    ReportRecord::setReportCounter([&next] { return next++; });
    auto first = ReportCommands::addReport(doc.gedcomModel(), "<div>x</div>", "T");
    auto second = ReportCommands::addReport(doc.gedcomModel(), "<div>y</div>", "T");
    EXPECT_EQ(first->viewName(), "T (12)");
    EXPECT_EQ(second->viewName(), "T (13)");
    EXPECT_TRUE(first->isHtmlReport());
    EXPECT_FALSE(first->firstChildWithTag("_PSIZE")) << "no print size without a font";
    // A font and size mark a plain text report; the size is stored as text with six decimals.
    auto plain = ReportCommands::addReport(doc.gedcomModel(), "text", "P", std::string("Courier"), 9);
    ASSERT_TRUE(plain->firstChildWithTag("_PSIZE"));
    EXPECT_EQ(plain->firstChildWithTag("_PSIZE")->contents(), "9.000000");
    EXPECT_EQ(doc.gedcomModel().recordsIndex().listForType("_RPT")->count(), 3u);
    // The counter refers to the local variable next, so it must be cleared before this test
    // returns.
    ReportRecord::setReportCounter(nullptr);
}

TEST(ReportOptions, SheetChoicesBecomeFlags) {
    EXPECT_EQ(ReportCommands::flagsForCustomChoice(0), 0);
    EXPECT_EQ(ReportCommands::flagsForCustomChoice(1), 1);
    // The third choice sets both low bits, 1 and 2, not the value 2.
    EXPECT_EQ(ReportCommands::flagsForCustomChoice(2), 3);
    const bool all[8] = {true, true, true, true, true, true, true, true};
    // The eight boxes fill the low byte, box 0 in the lowest bit, and the second argument is
    // shifted up by 16 bits: 2 becomes 0x20000.
    EXPECT_EQ(GenRelativesReport::outputFlags(all, 2), 0xFF | 0x20000);
    const bool some[8] = {true, false, true, false, false, false, false, true};
    // Boxes 0, 2 and 7 give 1 + 4 + 128 = 0x85.
    EXPECT_EQ(GenRelativesReport::outputFlags(some, 1), 0x85 | 0x10000);
    EXPECT_EQ(GenRelativesReport::outputFlags(some, 0), 0x85);
}

TEST_F(ReportRun, RelativesReportsRunOnlyWhenTheirMakerIsRegistered) {
    read("0 @I1@ INDI\n1 NAME A\n");
    ReportCommands commands(doc, host);
    const Value options(Dictionary{
        {"outputFlags", Value(0x20005)}, {"maxGenerations", Value(4)}, {"theRecord", Value(record("@I1@"))}});
    // Valid options alone are not enough: without a registered maker the command reports false.
    EXPECT_FALSE(commands.ahnentafel(options));
    std::shared_ptr<GenRelativesReport> made;
    RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAhnentafel,
                                           [&made](GEDCOMDocument& d, ReportHost& h) {
                                               made = std::make_shared<GenRelativesReport>(d, h);
                                               return made;
                                           });
    // An empty value stands for a sheet the user cancelled, so the command declines even with a
    // maker present.
    EXPECT_FALSE(commands.ahnentafel(Value())) << "a cancelled sheet";
    EXPECT_TRUE(commands.ahnentafel(options));
    ASSERT_TRUE(made);
    // The flags arrive unchanged: boxes 0 and 2 in the low byte, and 2 in the upper part.
    EXPECT_EQ(made->flags(), 0x20005);
    EXPECT_EQ(made->maxGen(), 4);
    EXPECT_EQ(made->record(), std::shared_ptr<void>(record("@I1@")));
    EXPECT_TRUE(made->isIndeterminate());
    // The registry outlives this test and the maker writes to the local variable made, so it is
    // taken out again before made goes away.
    RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAhnentafel, nullptr);
}

}  // namespace
}  // namespace kl
