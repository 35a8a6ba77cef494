// Labels and static texts read whole in the windows that show them: a text
// the template gives no width is as wide as its text in its own font (a
// new format's templates, the report window's title line), one it gives a
// width keeps it, and the place window's labels fit their column.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QWidget>

#include <fstream>
#include <iterator>

#include "browser/ui/BrowserTestSupport.h"
#include "cells/CustomCell.h"
#include "cells/TextCell.h"
#include "cells/ui/QtCellView.h"
#include "charts/ReportCommands.h"
#include "document/GEDCOMModel.h"
#include "model/GEDCOMRecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StaticTexts : public BrowserWindows {
protected:
    BrowserController* show(const std::shared_ptr<GEDCOMRecord>& record) {
        if (!record) return nullptr;
        for (BrowserController* b : browsers(*index)) b->close();
        settle();
        index->documentWindows().openRecordBrowser(record);
        BrowserController* shown = nullptr;
        test::processUntil([&] {
            for (BrowserController* b : browsers(*index))
                if (b->theRecord() == record && b->builds() > 0) shown = b;
            return shown != nullptr;
        });
        settle();
        return shown;
    }
    BrowserController* showRecord(const std::string& id) {
        if (!index) index = openSample();
        return index ? show(doc->gedcomModel().recordWithID(id)) : nullptr;
    }
    // The label or static text cell showing the text, nullptr for none.
    static LabelTextCell* labelShowing(BrowserController& browser, const std::string& text) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* label = dynamic_cast<LabelTextCell*>(cell.get()); label && label->text() == text) return label;
        return nullptr;
    }
    static QWidget* widgetOf(const CustomCell& cell) {
        auto* view = dynamic_cast<QtCellView*>(cell.view());
        return view ? view->widget() : nullptr;
    }
    // The text's width in the widget's own font, whatever fonts the desktop has.
    static double textWidth(const QWidget& widget, const std::string& text) {
        return QFontMetricsF(widget.font()).horizontalAdvance(QString::fromStdString(text));
    }
    // Whether the widget shows all of its text.
    static void expectWhole(BrowserController& browser, const std::string& text) {
        SCOPED_TRACE(text);
        LabelTextCell* label = labelShowing(browser, text);
        ASSERT_NE(label, nullptr);
        QWidget* widget = widgetOf(*label);
        ASSERT_NE(widget, nullptr);
        EXPECT_GE(widget->contentsRect().width(), textWidth(*widget, text));
    }

    IndexWindow* index = nullptr;
};

// A format just made in Kinlore Editor has statics without a width; they
// were cut at the default cell width.
TEST_F(StaticTexts, ANewFormatsTextsWithoutAWidthReadWhole) {
    useTemplate("INDI Record Editing.txt",
                "Cell static \"B-TRIAL FORM\"\nCell static \"Parish of Radavizu, Lower Vessmark\"\nNewline\n"
                "Cell label \"Baptised at the font of Saint Anne\"\nNewline\n"
                "Cell static \"Kept narrow\"\nWidth 20\nNewline\nCell static \"Ok\"\n");
    BrowserController* browser = showRecord("@I1@");
    ASSERT_NE(browser, nullptr);
    for (const char* text : {"B-TRIAL FORM", "Parish of Radavizu, Lower Vessmark", "Baptised at the font of Saint Anne"})
        expectWhole(*browser, text);
    // A width the template gives is the template's choice; a short text
    // keeps the default width.
    LabelTextCell* narrow = labelShowing(*browser, "Kept narrow");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->viewFrame().width, 20);
    LabelTextCell* shortText = labelShowing(*browser, "Ok");
    ASSERT_NE(shortText, nullptr);
    EXPECT_EQ(shortText->viewFrame().width, 72) << "the format's default cell width";
}

// The report window's title line is laid out by the format's template for
// unknown tags, in a new format a static text without a width.
TEST_F(StaticTexts, TheReportWindowsTopPaneOfANewFormatReadsWhole) {
    const fs::path empty = shipped() / "KinloreEditor" / "Empty Format.kfrmt";
    const std::string unknown = readAll(empty / "_Unknown_ Editing.txt");
    ASSERT_NE(unknown.find("Cell static"), std::string::npos);
    useTemplate("_Unknown_ Editing.txt", unknown);
    index = openSample();
    ASSERT_NE(index, nullptr);
    auto report = ReportCommands::addReport(doc->gedcomModel(), "<div><p>Households</p></div>", "Census",
                                            std::nullopt, 12);
    BrowserController* browser = show(report);
    ASSERT_NE(browser, nullptr);
    expectWhole(*browser, "This tag has no template in this format yet.");
}

// The point of interest's coordinates in the place window: its label fits
// the label column of the Default Format.
TEST_F(StaticTexts, ThePlaceWindowsLabelsFitTheirColumn) {
    BrowserController* browser = showRecord("@P1@");
    ASSERT_NE(browser, nullptr);
    int labels = 0;
    for (const auto& cell : browser->backgroundView().customCells()) {
        auto* label = dynamic_cast<LabelTextCell*>(cell.get());
        if (!label || label->style() != 1 || label->text().empty()) continue;
        ++labels;
        SCOPED_TRACE(label->text());
        QWidget* widget = widgetOf(*label);
        ASSERT_NE(widget, nullptr);
        EXPECT_GE(widget->contentsRect().width(), textWidth(*widget, label->text()));
    }
    EXPECT_GT(labels, 4);
    EXPECT_NE(labelShowing(*browser, "Coordinates"), nullptr);
}

}  // namespace
}  // namespace kl
