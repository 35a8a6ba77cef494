// File > Print... of an index window: the shown list prints as on screen,
// in whole rows per page, a column no wider than the page; a cancelled
// panel prints nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QTableView>

#include <algorithm>
#include <fstream>
#include <map>
#include <iterator>

#include "IndexWindowFixture.h"
#include "index/IndexController.h"
#include "index/ui/IndexPrintView.h"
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
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int pages = 0;
        for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
            if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
        return pages;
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

}  // namespace
}  // namespace kl
