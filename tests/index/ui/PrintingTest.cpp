// File > Print... of an index window: the shown list prints as on screen,
// in whole rows per page, one page wide (in strips when Page Setup asks for
// them), with the portrait column's pictures; the panel offers the file
// printed to last; a cancelled panel prints nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <iterator>

#include "IndexWindowFixture.h"
#include "app/AppController.h"
#include "app/ui/PageLayoutSheet.h"
#include "app/ui/QtPrintOperation.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "index/IndexPrintLayout.h"
#include "index/ui/IndexPrintView.h"
#include "index/ui/RecordsTableModel.h"
#include "support/Corpus.h"
#include "support/PdfText.h"

namespace kl {
namespace {

class PrintingTest : public test::IndexWindowFixture {
protected:
    void TearDown() override {
        IndexPrintView::setPrintPanel(nullptr);
        IndexWindowFixture::TearDown();
    }
    // Opens a list of `people` individuals and chooses File > Print... with
    // the panel answering `accept`, printing into a PDF; answers its pages.
    int printPages(bool accept) {
        const auto pdf = root() / "list.pdf";
        std::filesystem::remove(pdf);
        IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return accept;
        });
        QAction* print = test::menuItem(*window, "&File", "Print...");
        EXPECT_NE(print, nullptr);
        if (!print) return -1;
        EXPECT_EQ(print->shortcut(), QKeySequence(QKeySequence::Print));
        print->trigger();
        if (!std::filesystem::exists(pdf)) return 0;
        const std::string bytes = printed();
        int pages = 0;
        for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
            if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
        return pages;
    }
    std::string printed() const {
        std::ifstream in(root() / "list.pdf", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The pictures the last printed file holds.
    int printedPictures() const {
        const std::string bytes = printed();
        int pictures = 0;
        for (std::size_t at = bytes.find("/Subtype /Image"); at != std::string::npos;
             at = bytes.find("/Subtype /Image", at + 1))
            ++pictures;
        return pictures;
    }
    // Opens a GEDCOM file as File > Open does.
    void openFile(const std::filesystem::path& path) {
        doc = std::make_unique<GEDCOMDocument>();
        std::string error;
        ASSERT_TRUE(doc->readFromURL(path, GEDCOMDocument::kGEDCOMType, &error)) << error;
        window = std::make_unique<IndexWindow>(*doc, styles, *defaults);
        window->show();
        settle();
    }
};

std::string people(int count) {
    std::string records;
    for (int i = 1; i <= count; ++i)
        records += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Person" + std::to_string(i) + " /Sample/\n";
    return records;
}

TEST_F(PrintingTest, AListPrintsInWholeRowsAndInStripsWhenWide) {
    open(people(150));
    window->controller().selectRecordType("INDI");
    settle();
    const int narrow = printPages(true);
    EXPECT_GE(narrow, 2) << "150 rows do not fit one page";
    EXPECT_FALSE(doc->printingStatusFlag());

    // The list's one column, made wider than the page, is narrowed to it
    // rather than cut.
    ASSERT_EQ(IndexPrintView::ofTable(*window->recordsTable(), true).titles.size(), 1u);
    window->recordsTable()->setColumnWidth(0, 1200);
    EXPECT_EQ(printPages(true), narrow);

    EXPECT_EQ(printPages(false), 0) << "a cancelled panel prints nothing";
}

TEST_F(PrintingTest, AFileThatCannotBeWrittenIsToldNotPrinted) {
    open(people(3));
    window->controller().selectRecordType("INDI");
    settle();
    const auto pdf = root() / "missing" / "list.pdf";
    IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    });
    QAction* print = test::menuItem(*window, "&File", "Print...");
    ASSERT_NE(print, nullptr);
    print->trigger();
    settle();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    const auto boxes = window->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->text(), "The document could not be printed.");
    EXPECT_EQ(boxes.front()->informativeText().toStdString(), "The file \"" + pdf.string() + "\" could not be written.");
    boxes.front()->close();
    EXPECT_FALSE(doc->printingStatusFlag());
}

// What the printed pages show: every row's text once, on pages that are
// full but for the last, at a size one can read and without overlapping.
TEST_F(PrintingTest, EveryRowIsPrintedOnceAtAReadableSize) {
    if (!test::hasTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    constexpr int kRows = 400;
    open(people(kRows));
    window->controller().selectRecordType("INDI");
    settle();
    const int pages = printPages(true);
    const auto pdf = root() / "list.pdf";
    const auto text = test::readPdfText(pdf);
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->pages, pages);
    std::map<std::string, int> seen;
    std::map<int, int> rowsOnPage;
    for (const test::PdfWord& word : text->words) {
        if (!word.text.starts_with("Person")) continue;
        ++seen[word.text];
        ++rowsOnPage[word.page];
        EXPECT_GE(word.height(), 6) << word.text;
        EXPECT_LE(word.height(), 14) << word.text;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kRows));
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
    // Rows follow each other down the page without overlapping.
    std::vector<const test::PdfWord*> first = text->onPage(1);
    std::erase_if(first, [](const test::PdfWord* w) { return !w->text.starts_with("Person"); });
    std::sort(first.begin(), first.end(), [](auto* a, auto* b) { return a->yMin < b->yMin; });
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_GE(first[i]->yMin, first[i - 1]->yMax - 0.5) << first[i]->text << " over " << first[i - 1]->text;
    // The first page also holds the list's title lines.
    const int perPage = rowsOnPage[2];
    ASSERT_GT(perPage, 20);
    ASSERT_LE(rowsOnPage[1], perPage);
    EXPECT_EQ(pages, 1 + (kRows - rowsOnPage[1] + perPage - 1) / perPage) << perPage << " rows a page";
    const auto png = std::filesystem::path(KL_BINARY_DIR) / "printed-list-page1.png";
    EXPECT_TRUE(test::renderPdfPage(pdf, 1, png) || !test::hasTool("pdftoppm"));
}

// royal92's people in their five columns are wider than a page: they print
// one page across, every page holding every column (before, Death and ID
// printed alone on every second page), unless Page Setup turns fitting off.
TEST_F(PrintingTest, AWideListPrintsOnePageAcrossUnlessPageSetupAsksForStrips) {
    KL_SKIP_WITHOUT_CORPUS();
    // The program's own columns for people, as a new user has them.
    AppController::initialize(*defaults);
    styles = std::make_shared<IndexStyleLibrary>(*defaults);
    openFile(test::corpusFolder() / "gedcom-parse/compat-paf2.ged");
    window->controller().selectRecordType("INDI");
    settle();
    const int rows = window->recordsModel()->rowCount();
    ASSERT_GT(rows, 3000);
    const auto columns = IndexPrintView::ofTable(*window->recordsTable(), true).titles.size();
    ASSERT_GE(columns, 3u);

    const int pages = printPages(true);
    const IndexPrintLayout* layout = IndexPrintView::lastLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->columns().size(), columns);
    ASSERT_LT(layout->scale(), 1) << "the columns are wider than the page on screen";
    EXPECT_EQ(layout->pagesForWidth(), 1);
    for (const auto& column : layout->columns())
        EXPECT_LE(2 + column.x + column.width, layout->pageWidth() + 1e-6) << column.title << " runs off the page";
    EXPECT_EQ(pages, layout->pageCount());
    // Every page full of rows but the first (the header band) and the last.
    const int perPage = layout->rowsPerPage();
    const int bandRows = static_cast<int>(std::lround(layout->headerSize() / layout->rowPitch()));
    const int filled = (rows + bandRows + perPage - 1) / perPage;
    EXPECT_GE(pages, filled) << perPage << " rows a page";
    EXPECT_LE(pages, filled + 1) << perPage << " rows a page";

    QAction* setup = test::menuItem(*window, "&File", "Page Setup...");
    ASSERT_NE(setup, nullptr);
    setup->trigger();
    settle();
    auto* sheet = window->findChild<PageLayoutSheet*>();
    ASSERT_TRUE(sheet && sheet->fitToWidthBox());
    EXPECT_TRUE(sheet->fitToWidthBox()->isChecked());
    sheet->fitToWidthBox()->setChecked(false);
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    settle();
    EXPECT_FALSE(PageLayoutSheet::fitsToPageWidth(doc->printInfo()));

    const int stripped = printPages(true);
    layout = IndexPrintView::lastLayout();
    EXPECT_DOUBLE_EQ(layout->scale(), 1.0);
    EXPECT_GE(layout->pagesForWidth(), 2);
    EXPECT_EQ(stripped, layout->pageCount());
    EXPECT_GT(stripped, pages);
}

TEST_F(PrintingTest, ThePortraitColumnPrintsItsPictures) {
    const auto file = root() / "face.png";
    {
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    }
    open("0 @I1@ INDI\n1 NAME Ann /Sample/\n1 OBJE @O1@\n0 @I2@ INDI\n1 NAME Bob /Sample/\n"
         "0 @O1@ OBJE\n1 FILE " + file.string() + "\n");
    window->controller().selectRecordType("INDI");
    settle();
    ASSERT_GT(printPages(true), 0);
    EXPECT_EQ(printedPictures(), 0) << "no portrait column, no pictures";

    QAction* portraits = test::menuItem(*window, "&Columns", "Show Portrait Column");
    ASSERT_NE(portraits, nullptr);
    portraits->trigger();
    settle();
    const int side = window->recordsTable()->verticalHeader()->defaultSectionSize();
    ASSERT_GE(side, 30);
    ASSERT_GT(printPages(true), 0);
    EXPECT_GE(printedPictures(), 1) << "Ann's portrait";
    // Rows are as high as on screen, so the pictures keep their size.
    EXPECT_GE(IndexPrintView::lastLayout()->rowPitch() * IndexPrintView::lastLayout()->scale(), side - 2);
}

// The file chosen in the print panel is offered the next time, also to a
// window opened later (the settings are read again from their folder).
TEST_F(PrintingTest, ThePrintPanelOffersTheFileChosenBefore) {
    open(people(3));
    window->controller().selectRecordType("INDI");
    settle();
    const auto chosen = root() / "chosen.pdf";
    std::vector<QString> offered;
    IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
        offered.push_back(printer.outputFileName());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(chosen.string()));
        return true;
    });
    QAction* print = test::menuItem(*window, "&File", "Print...");
    ASSERT_NE(print, nullptr);
    print->trigger();
    print->trigger();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_TRUE(offered[0].isEmpty());
    EXPECT_EQ(offered[1].toStdString(), chosen.string());
    EXPECT_TRUE(std::filesystem::exists(chosen));

    // A cancelled panel changes nothing.
    IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
        printer.setOutputFileName(QString::fromStdString((root() / "other.pdf").string()));
        return false;
    });
    print->trigger();
    ASSERT_TRUE(defaults->synchronize());
    UserDefaults reread("Kinlore II", root() / "config");
    EXPECT_EQ(reread.stringForKey(QtPrintOperation::kPrintOutputFile), chosen.string());

    // The panel itself shows it.
    IndexPrintView::setPrintPanel(nullptr);
    QString shown;
    test::whenModal<QPrintDialog>([&](QPrintDialog& panel) {
        if (auto* field = panel.findChild<QLineEdit*>("filename")) shown = field->text();
        panel.reject();
    });
    print->trigger();
    EXPECT_EQ(shown.toStdString(), chosen.string());
}

}  // namespace
}  // namespace kl
