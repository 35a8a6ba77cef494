// File > Print of a record window: a hidden copy of the browser lays the
// record out at the printable page's width and is printed, here to a PDF
// file through the print panel's stand-in; the page margins give way to
// the pane's own while the job runs and come back after it. File > Page
// Setup... sets the margins record windows print with.
#include <gtest/gtest.h>

#include <QMenu>
#include <QDoubleSpinBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QTest>

#include <fstream>
#include <iterator>

#include "BrowserTestSupport.h"
#include "app/EditingPrefs.h"
#include "app/ui/PageLayoutSheet.h"
#include "app/ui/PrintMarginsView.h"
#include "browser/ui/EditBackgroundWidget.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class BrowserPrinting : public BrowserWindows {
protected:
    // The panel is set through a static function, and some tests install a lambda that refers to
    // their local variables, so it must be removed before another test can print.
    void TearDown() override {
        BrowserController::setPrintPanel(nullptr);
        BrowserWindows::TearDown();
    }
    // Uses EXPECT because the ASSERT macros only work in functions that return nothing. After a
    // failed wait the method still goes on, so it returns null when there is no window and callers
    // must check.
    BrowserController* openPerson(IndexWindow& window, const std::string& id) {
        selectRecord(window, id);
        QTest::keyClick(window.recordsTable(), Qt::Key_Return);
        EXPECT_TRUE(test::processUntil([&] { return !browsers(window).empty() && browsers(window)[0]->builds() > 0; }));
        settle();
        return browsers(window).empty() ? nullptr : browsers(window)[0];
    }
    static QAction* printItem(BrowserController& browser) { return fileItem(browser, "Print..."); }
    // The print panel's stand-in: the job goes to `pdf` when it answers OK.
    static void panelPrintsTo(const fs::path& pdf, bool ok) {
        // The path and the answer are captured by value, because this function has returned long
        // before the panel is asked. The output file is set even when the answer is a refusal.
        BrowserController::setPrintPanel([pdf, ok](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return ok;
        });
    }
    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
    // so a comparison of its first bytes fails without throwing.
    static std::string readAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(BrowserPrinting, PrintLaysTheRecordOutForPaperAndWritesThePdf) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    BrowserController* browser = openPerson(*window, "@I1@");
    ASSERT_NE(browser, nullptr);
    // A copy taken before the job, to be compared once the margins should be back.
    const Dictionary settings = doc->browserInfo();
    const EditingPrefs& prefs = AppController::sharedLibrary()->editingPrefs();
    const fs::path pdf = root() / "record.pdf";

    // Stays empty until the panel has been called, which the wait after the trigger uses to tell a
    // job that has ended from one that has not begun.
    std::optional<QMarginsF> margins;
    bool copyPrinting = false;
    bool laidOut = false;
    int paneWidth = 0;
    // Everything is captured by reference, so the panel must run while this test is still waiting.
    // What it sees is stored and checked later, since the copy exists only during the job.
    BrowserController::setPrintPanel([&](QPrinter& printer, QWidget*) {
        margins = printer.pageLayout().margins(QPageLayout::Point);
        // The copy is not listed among the document's browsers, so it is found as a top-level
        // browser other than the one opened above.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* copy = qobject_cast<BrowserController*>(top); copy && copy != browser) {
                copyPrinting = copy->isPrinting();
                laidOut = shows(*copy, "Individual") && shows(*copy, "Events");
                paneWidth = copy->backgroundWidget()->width();
            }
        // The document must already be marked as printing while the panel is open, not only once
        // pages are being written.
        EXPECT_TRUE(doc->printingStatusFlag());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    });
    QAction* print = printItem(*browser);
    ASSERT_NE(print, nullptr);
    print->trigger();
    // Printed once its panel was answered and the printing is over.
    ASSERT_TRUE(test::processUntil([&] { return margins.has_value() && !doc->printingStatusFlag(); }));
    settle();

    ASSERT_TRUE(margins.has_value()) << "the print panel was shown";
    // The page starts from a margin of 72 points and gives up the pane's own skip: with a left
    // skip of 12, for example, the printer should be handed 60, so paper and pane together still
    // make 72.
    EXPECT_DOUBLE_EQ(margins->left(), 72 - prefs.leftSkip());
    EXPECT_DOUBLE_EQ(margins->top(), 72 - prefs.topMargin());
    EXPECT_TRUE(copyPrinting);
    EXPECT_TRUE(laidOut) << "the copy shows the record through its templates";
    // Letter paper, 612 points wide, less the reduced margins.
    EXPECT_NEAR(paneWidth, 612 - (72 - prefs.leftSkip()) - (72 - prefs.rightSkip()), 4);
    // A PDF file begins with these five characters; the size check below rules out a file with
    // little more than a header.
    EXPECT_EQ(readAll(pdf).substr(0, 5), "%PDF-");
    EXPECT_GT(fs::file_size(pdf), 1000u);
    EXPECT_EQ(doc->browserInfo(), settings) << "the margins come back";
    EXPECT_EQ(browsers(*window).size(), 1u) << "the copy is not one of the document's windows";
    // Runs after settle, so that a copy whose deletion was put off to the event loop has had its
    // chance to go.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* other = qobject_cast<BrowserController*>(top)) {
            EXPECT_EQ(other, browser) << "the copy has gone";
        }
    }
}

TEST_F(BrowserPrinting, AScriptsJobSettingsLastForThatJobAndACancelledPanelPrintsNothing) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    BrowserController* browser = openPerson(*window, "@I1@");
    ASSERT_NE(browser, nullptr);
    const Dictionary settings = doc->browserInfo();
    const fs::path pdf = root() / "script.pdf";
    // Printing without the dialog takes its destination from the dictionary passed here, so the
    // test installs no panel for this job.
    ASSERT_NE(browser->printWithDialog(false, Dictionary{{"NSJobDisposition", "NSPrintSaveJob"},
                                                         {"NSJobSavingURL", "file://" + pdf.string()}}),
              nullptr);
    ASSERT_TRUE(test::processUntil([&] { return !doc->printingStatusFlag(); }));
    EXPECT_EQ(readAll(pdf).substr(0, 5), "%PDF-");
    // The job's own settings must not be left behind in the document's dictionary.
    EXPECT_EQ(doc->browserInfo(), settings);

    const fs::path cancelled = root() / "cancelled.pdf";
    // This panel names an output file and still answers no, so the missing file shows that the
    // answer was obeyed and not merely that no destination was given.
    panelPrintsTo(cancelled, false);
    browser->printWithDialog(true);
    ASSERT_TRUE(test::processUntil([&] { return !doc->printingStatusFlag(); }));
    EXPECT_FALSE(fs::exists(cancelled));
    EXPECT_EQ(doc->browserInfo(), settings);
}

// The job runs in a copy that goes as soon as it ends: a file that cannot
// be written is told in the window the user printed from.
TEST_F(BrowserPrinting, AFileThatCannotBeWrittenIsToldInTheRecordWindow) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    BrowserController* browser = openPerson(*window, "@I1@");
    ASSERT_NE(browser, nullptr);
    const Dictionary settings = doc->browserInfo();
    // The folder "missing" is not created in this test, so the panel's yes leads to a path where
    // no file can be opened.
    const fs::path pdf = root() / "missing" / "record.pdf";
    panelPrintsTo(pdf, true);
    QAction* print = printItem(*browser);
    ASSERT_NE(print, nullptr);
    print->trigger();
    ASSERT_TRUE(test::processUntil([&] { return !doc->printingStatusFlag(); }));
    settle();
    EXPECT_FALSE(fs::exists(pdf));
    // Searched under the browser the user printed from, and exactly one box is allowed, so neither
    // a box on the copy nor a repeated message would pass.
    const auto boxes = browser->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->text(), "The document could not be printed.");
    EXPECT_EQ(boxes.front()->informativeText().toStdString(), "The file \"" + pdf.string() + "\" could not be written.");
    boxes.front()->close();
    EXPECT_EQ(doc->browserInfo(), settings) << "the margins come back";
}

TEST_F(BrowserPrinting, PageSetupOfARecordWindowSetsTheMarginsItsPrintsStartFrom) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    BrowserController* browser = openPerson(*window, "@I1@");
    ASSERT_NE(browser, nullptr);
    QAction* pageSetup = fileItem(*browser, "Page Setup...");
    ASSERT_NE(pageSetup, nullptr);
    pageSetup->trigger();
    auto* sheet = browser->findChild<PageLayoutSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->marginsView(), nullptr);
    // Any value other than the 72 checked below for the lists would do; it has to differ to show
    // which dictionary the sheet wrote to.
    sheet->marginsView()->leftMgnFld()->setValue(90);
    sheet->okClick();
    settle();
    EXPECT_EQ(doc->browserInfo().get("LeftMargin")->toReal(0), 90);
    EXPECT_EQ(doc->printInfo().get("LeftMargin")->toReal(0), 72) << "the lists keep their own settings";

    std::optional<double> left;
    BrowserController::setPrintPanel([&](QPrinter& printer, QWidget*) {
        left = printer.pageLayout().margins(QPageLayout::Point).left();
        // Refusing the job is enough here, since only the margins handed to the panel matter and
        // no file is needed.
        return false;
    });
    printItem(*browser)->trigger();
    ASSERT_TRUE(test::processUntil([&] { return !doc->printingStatusFlag(); }));
    ASSERT_TRUE(left.has_value());
    // The new margin replaces 72 as the starting point and the skip is still taken off: a left
    // skip of 12 would give 78.
    EXPECT_DOUBLE_EQ(*left, 90 - AppController::sharedLibrary()->editingPrefs().leftSkip());
}

}  // namespace
}  // namespace kl
