// The index window at the size it opens with: the whole toolbar shows
// without its overflow button in each toolbar style, and the records
// table's name and ID columns show their texts whole when the table has
// room, without the column style taking the wider widths, also when the
// longest text is far down a long list.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QToolButton>

#include <string>

#include "app/ToolbarStyle.h"
#include "app/ui/AppToolbars.h"
#include "document/IndexStyle.h"
#include "index/IndexController.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindowFixture.h"
#include "index/ui/RecordsTableModel.h"

namespace kl {
namespace {

class IndexWindowFit : public test::IndexWindowFixture {
protected:
    // The toolbar's overflow button shows when items did not fit.
    bool toolbarOverflows() const {
        for (QToolButton* button : window->toolbar()->findChildren<QToolButton*>())
            if (button->objectName() == "qt_toolbar_ext_button") return button->isVisible();
        return false;
    }
};

TEST_F(IndexWindowFit, TheToolbarFitsTheWindowItOpensWith) {
    for (int style : {int(ToolbarStyle::Expanded), int(ToolbarStyle::Preference), int(ToolbarStyle::UnifiedCompact)}) {
        SCOPED_TRACE(style);
        window.reset();
        doc.reset();
        defaults->setObject(Value(style), ToolbarStyle::defaultsKey);
        // As the document controller shows a new window: styled, then shown.
        doc = std::make_unique<GEDCOMDocument>();
        doc->gedcomModel().setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n");
        doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        window = std::make_unique<IndexWindow>(*doc, styles, *defaults);
        AppToolbars::setToolbarStyleForWindow(window.get(), *defaults);
        window->show();
        settle();
        // Wide enough for the whole toolbar, as far as the screen goes.
        const int needed = window->toolbar()->sizeHint().width();
        const QRect free = window->screen()->availableGeometry();
        if (needed + 16 <= free.width())
            EXPECT_FALSE(toolbarOverflows()) << "toolbar " << needed << " in a window of " << window->width();
        else
            EXPECT_GE(window->frameGeometry().width(), free.width() - 16) << "the window takes the screen's width";
    }
}

TEST_F(IndexWindowFit, CutColumnsWidenIntoTheRoomTheTableHas) {
    // The name, then the ID as the bundled columns show it: 60 wide.
    auto shown = styles->indexStyleForType("INDI", nullptr);
    shown->addColumn(Dictionary{{"Label", "ID"}, {"Expression", "id"}, {"Width", "60"}, {"Justification", "Right"}});
    std::string records;
    for (int n = 2140; n < 2150; ++n)
        records += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME Maximilian Alexander Frederick /Hohenzollern-" +
                   std::to_string(n) + "/\n";
    open(records);
    window->controller().selectRecordType("INDI");
    settle();
    QHeaderView* header = window->recordsTable()->horizontalHeader();
    const auto style = window->controller().shownStyle();
    ASSERT_TRUE(style);
    const QFontMetrics metrics(window->recordsTable()->font());
    int checked = 0;
    for (int section = 0; section + 1 < header->count(); ++section) {
        const QString sample = window->recordsModel()->index(0, section).data().toString();
        if (sample.isEmpty()) continue;
        ++checked;
        EXPECT_GE(header->sectionSize(section), metrics.horizontalAdvance(sample))
            << "column " << section << " cuts " << sample.toStdString();
        EXPECT_EQ(style->widthForColumn(section), static_cast<int>(window->recordsModel()->plan().columns[section].width))
            << "the style keeps its width";
    }
    EXPECT_GE(checked, 2);
}

TEST_F(IndexWindowFit, AColumnWidensForItsLongestTextFarDownTheList) {
    // Short names, and one long one that sorts last, far below the rows in view.
    std::string records;
    for (int n = 1; n <= 700; ++n) records += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME Al /Lee/\n";
    records += "0 @I999@ INDI\n1 NAME Maximilian Alexander Frederick Wilhelm /Zollern-Hohenstaufen-Sigmaringen/\n";
    open(records);
    window->resize(1400, 600);
    settle();
    window->controller().selectRecordType("INDI");
    settle();
    const RecordsTableModel& model = *window->recordsModel();
    ASSERT_EQ(model.rowCount(), 701);
    const QString longest = model.index(700, 0).data().toString();
    ASSERT_TRUE(longest.contains("Sigmaringen")) << longest.toStdString() << ": the long name sorts last";
    QTableView* table = window->recordsTable();
    ASSERT_LT(table->rowAt(table->viewport()->height() - 1) + 200, 700) << "far below the rows in view";
    const int needed = QFontMetrics(table->font()).horizontalAdvance(longest);
    ASSERT_LT(needed, table->viewport()->width() * 3 / 4) << "the table has the room";
    EXPECT_GE(table->horizontalHeader()->sectionSize(0), needed);
}

}  // namespace
}  // namespace kl
