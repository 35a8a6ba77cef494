// Tree windows as charts: the index toolbar opens them in chart mode, the
// toolbar's ToggleView and the Trees menu switch to the outline and back
// with the same branches open, the expand buttons, Ctrl-click zoom and
// double clicks work on the boxes, and the chart exports as PDF; a box's
// person deleted while its command's picker is up is left alone.
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/ui/DocumentSteps.h"
#include "app/ui/AppDrawing.h"
#include "browser/RecordLinking.h"
#include "RelativesWindowFixture.h"
#include "charts/ChartsTestSupport.h"
#include "charts/ui/TreeChartScrollView.h"
#include "charts/ui/TreeChartView.h"
#include "document/RecordIdsDrag.h"
#include "foundation/Logger.h"
#include "foundation/UndoManager.h"
#include "index/ui/IndexPrintView.h"
#include "index/ui/IndexWindow.h"
#include "document/RecordsListForPanel.h"
#include "index/ui/SelectRecordController.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "support/PdfText.h"

namespace kl {
namespace {

// A child with his mother, no father yet, and a man to pick as one.
constexpr const char* kMossFamily =
    "0 @I1@ INDI\n1 NAME Kid /Moss/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @I2@ INDI\n1 NAME Mae /Moss/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Rob /Moss/\n1 SEX M\n"
    "0 @F1@ FAM\n1 WIFE @I2@\n1 CHIL @I1@\n";

class TreeChartWindowTest : public test::RelativesWindowTest {
protected:
    bool opensCharts() const override { return true; }

    // The sample database's index window, with the person who has most
    // ancestors (or descendants) within three generations selected.
    IndexWindow* openSample(DocController& controller, bool ancestors) {
        IndexWindow::installWindowFactory(controller, *defaults);
        std::string error;
        GEDCOMDocument* opened =
            test::openedDocument(controller, shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", &error);
        EXPECT_NE(opened, nullptr) << error;
        if (!opened) return nullptr;
        auto* shown = dynamic_cast<IndexWindow*>(controller.windowForDocument(*opened));
        settle();
        int most = -1;
        for (const auto& record : opened->gedcomModel().recordsOfType("INDI"))
            if (auto individual = std::dynamic_pointer_cast<INDIRecord>(record))
                if (const int count = ancestors ? test::ancestorsOf(*individual, 3) : test::descendantsOf(*individual, 3);
                    count > most) {
                    most = count;
                    person = individual;
                }
        select(*shown, person->grecordID());
        return shown;
    }
    static void save(QWidget& window, const char* name) {
        window.resize(900, 560);
        settle();
        const auto path = std::filesystem::path(KL_BINARY_DIR) / name;
        EXPECT_TRUE(window.grab().save(QString::fromStdString(path.string())));
    }
    static QAction* treesItem(RelativesController& tree, int tag) {
        for (QAction* menu : tree.menuBar()->actions())
            if (menu->menu())
                for (QAction* item : menu->menu()->findChildren<QAction*>())
                    if (item->data().toInt() == tag && !item->menu()) return item;
        return nullptr;
    }
    static std::vector<const TreeItem*> openNodes(RelativesController& tree) {
        std::vector<const TreeItem*> open;
        for (const auto& row : tree.shownRows()) open.push_back(row.item);
        return open;
    }
    static QPoint centreOf(TreeChartView& chart, const ChartRect& r) { return chart.widgetRect(r).center(); }

    std::shared_ptr<INDIRecord> person;
};

TEST_F(TreeChartWindowTest, SampleAncestorsChartTogglesToItsOutlineAndBack) {
    DocController controller(*defaults);
    IndexWindow* shown = openSample(controller, true);
    ASSERT_NE(shown, nullptr);
    click(*shown, "Ancestors");
    RelativesController* tree = treeWindow(*shown, person->grecordID(), "Ancest");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->chartMode());
    ASSERT_NE(tree->chart(), nullptr);
    EXPECT_TRUE(tree->chart()->layout().orientation().horizontal);
    EXPECT_TRUE(tree->chart()->layout().orientation().portraitLeft);
    EXPECT_EQ(tree->chartScrollView()->rulerUnits(), "Generations");
    save(*tree, "ancestors-chart.png");

    const auto chartRows = openNodes(*tree);
    EXPECT_GT(chartRows.size(), 4u);
    QAction* toggle = tree->toolbar()->actionForIdentifier("ToggleView");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    settle();
    EXPECT_FALSE(tree->chartMode());
    EXPECT_EQ(static_cast<QStackedWidget*>(tree->centralWidget())->currentWidget(), tree->relatives());
    EXPECT_EQ(openNodes(*tree), chartRows);

    // Closing a row in the outline closes the branch in the chart.
    const QModelIndex root = tree->outlineModel()->index(0, 0);
    const QModelIndex father = tree->outlineModel()->index(0, 0, root);
    ASSERT_TRUE(tree->relatives()->isExpanded(father));
    tree->relatives()->collapse(father);
    const auto outlineRows = openNodes(*tree);
    toggle->trigger();
    settle();
    EXPECT_TRUE(tree->chartMode());
    EXPECT_EQ(openNodes(*tree), outlineRows);
    EXPECT_FALSE(RelativesOutlineModel::itemOf(father)->expanded());

    // A new window opens in the mode last chosen.
    toggle->trigger();
    click(*shown, "Descendants");
    RelativesController* descendants = treeWindow(*shown, person->grecordID(), "Descend");
    ASSERT_NE(descendants, nullptr);
    EXPECT_FALSE(descendants->chartMode());
    test::closedAll(controller);
    settle();
}

TEST_F(TreeChartWindowTest, SampleDescendantsChartVerticalAndCentred) {
    DocController controller(*defaults);
    IndexWindow* shown = openSample(controller, false);
    ASSERT_NE(shown, nullptr);
    click(*shown, "Descendants");
    RelativesController* tree = treeWindow(*shown, person->grecordID(), "Descend");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->chartMode());
    QAction* vertical = treesItem(*tree, 4604);
    ASSERT_NE(vertical, nullptr);
    vertical->trigger();
    settle();
    const ChartOrientation o = tree->chart()->layout().orientation();
    EXPECT_FALSE(o.horizontal);
    EXPECT_TRUE(o.centered);
    EXPECT_EQ(tree->chartScrollView()->rulerUnits(), "HGenerations");
    // The kind's default follows; the ancestors' stays.
    EXPECT_EQ(ChartOrientation::defaultFor(1).flags(), 1);
    EXPECT_EQ(ChartOrientation::defaultFor(0).flags(), 2);
    // A centred chart puts its person over the middle of the children.
    tree->resize(900, 560);
    settle();
    tree->chart()->scrollCellToVisible(tree->tree().rootItem());
    EXPECT_GT(tree->chartScrollView()->horizontalScrollBar()->value(), 0);
    save(*tree, "descendants-chart.png");

    // The preferences set the ancestors' default: this chart keeps its own;
    // then the descendants' default: it follows.
    ChartOrientation::setDefaultFor(0, ChartOrientation::forTag(4602, true));
    ChartOrientation::setOrientationChangeType(0);
    NotificationCenter::defaultCenter().post(RelativesController::kOrientationChanged, nullptr);
    EXPECT_FALSE(tree->chart()->layout().orientation().horizontal);
    ChartOrientation::setDefaultFor(1, {});
    ChartOrientation::setOrientationChangeType(1);
    NotificationCenter::defaultCenter().post(RelativesController::kOrientationChanged, nullptr);
    EXPECT_TRUE(tree->chart()->layout().orientation().horizontal);
    EXPECT_EQ(tree->chartScrollView()->rulerUnits(), "Generations");
    ChartOrientation::setDefaultFor(0, {});
    test::closedAll(controller);
    settle();
}

TEST_F(TreeChartWindowTest, ButtonsOpenBranchesAndDoubleClicksOpenOrRevealRecords) {
    // Emil is Arno's child and Cal's: his second box reveals the first.
    open("0 @I1@ INDI\n1 NAME Arno /Velk/\n1 SEX M\n1 FAMS @F1@\n"
         "0 @I2@ INDI\n1 NAME Bea /Orm/\n1 SEX F\n1 FAMS @F1@\n"
         "0 @I3@ INDI\n1 NAME Cal /Velk/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F3@\n"
         "0 @I6@ INDI\n1 NAME Gia /Tarn/\n1 SEX F\n1 FAMS @F3@\n"
         "0 @I8@ INDI\n1 NAME Ilse /Velk/\n1 SEX F\n1 FAMC @F3@\n"
         "0 @I9@ INDI\n1 NAME Emil /Velk/\n1 SEX M\n1 FAMC @F1@\n1 FAMC @F3@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I9@\n"
         "0 @F3@ FAM\n1 HUSB @I3@\n1 WIFE @I6@\n1 CHIL @I8@\n1 CHIL @I9@\n");
    defaults->setObject(Value(1), RelativesController::kInitialGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    tree->resize(800, 500);
    settle();
    TreeItem* f3 = tree->tree().famMembers().at("@F3@").front();
    ASSERT_TRUE(f3->chartBox().shown);
    ASSERT_FALSE(f3->expanded());
    const int generations = chart.layout().totalGenerations();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centreOf(chart, f3->chartBox().button));
    settle();
    EXPECT_TRUE(f3->expanded());
    EXPECT_EQ(chart.layout().totalGenerations(), generations + 1);
    TreeItem* later = tree->tree().members().at("@I9@").back();
    ASSERT_LT(later->crossRefNum(), 0);
    ASSERT_TRUE(later->chartBox().shown);

    QTest::mouseClick(&chart, Qt::LeftButton, {}, centreOf(chart, later->chartBox().frame));
    EXPECT_EQ(chart.selectedCell(), later);
    EXPECT_EQ(tree->selectedRecord()->grecordID(), "@I9@");
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, centreOf(chart, later->chartBox().frame));
    settle();
    EXPECT_EQ(chart.selectedCell(), tree->tree().firstNode("@I9@"));

    // Shift (for Alt) on a family box's double click opens the family; on a
    // person's box it opens the person, as a plain one does.
    std::vector<std::string> opened;
    window->documentWindows().setPlatform({nullptr, nullptr, nullptr,
                                           [&](const DocumentWindows::RecordPtr& record, BrowserWindow*,
                                               const std::string&) -> std::shared_ptr<BrowserWindow> {
                                               opened.push_back(record->grecordID());
                                               return nullptr;
                                           }});
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::ShiftModifier, centreOf(chart, f3->chartBox().frame));
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, centreOf(chart, f3->chartBox().frame));
    TreeItem* cal = tree->tree().firstNode("@I3@");
    QTest::mouseDClick(&chart, Qt::LeftButton, Qt::ShiftModifier, centreOf(chart, cal->chartBox().frame));
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"@F3@", "@I6@", "@I3@"}));

    // The box's menu: its commands act on the box.
    const auto menu = chart.boxMenu(*later);
    std::vector<std::pair<QString, int>> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) items.emplace_back(action->text(), action->data().toInt());
    EXPECT_EQ(items, (std::vector<std::pair<QString, int>>{{"Open Individual Record", 2},
                                                           {"View Relationship...", 20},
                                                           {"Make New Family with Known Wife", 18},
                                                           {"Make New Family with Unknown Wife", 19},
                                                           {"Detach from Parents", 17},
                                                           {"Show Ancestors", 4001},
                                                           {"Show Descendants", 4002},
                                                           {"Read To Me", 3014}}));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centreOf(chart, later->chartBox().frame));
    tree->performCommand(4001);
    settle();
    EXPECT_NE(treeWindow(*window, "@I9@", "Ancest"), nullptr);

    // A Shift-click closes the branch and everything open in it.
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::ShiftModifier, centreOf(chart, f3->chartBox().button));
    EXPECT_FALSE(f3->expanded());
    EXPECT_FALSE(later->chartBox().shown);
}

TEST_F(TreeChartWindowTest, AChartFollowsEditsAndForgetsASelectedBoxWhoseRecordGoes) {
    open(test::kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Descendants");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    TreeItem* ilse = tree->tree().firstNode("@I8@");
    ASSERT_TRUE(ilse && ilse->chartBox().shown);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, centreOf(chart, ilse->chartBox().frame));
    ASSERT_EQ(chart.selectedCell(), ilse);
    const std::size_t boxes = chart.layout().shownNodes().size();

    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@I8@"));
    settle();
    EXPECT_EQ(chart.selectedCell(), nullptr);
    EXPECT_EQ(chart.layout().shownNodes().size(), boxes - 1);
    EXPECT_FALSE(chart.grab().isNull());

    // A family that loses its other spouse keeps its box.
    doc->gedcomModel().deleteRecord(doc->gedcomModel().recordWithID("@I6@"));
    settle();
    EXPECT_EQ(chart.layout().shownNodes().size(), boxes - 1);
    EXPECT_FALSE(chart.grab().isNull());
}

TEST_F(TreeChartWindowTest, CtrlClicksZoomAndBeepAtEitherEnd) {
    open(test::kThreeGenerations);
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    tree->resize(900, 600);
    settle();
    TreeChartScrollView& scroll = *tree->chartScrollView();
    TreeChartView& chart = *tree->chart();
    const auto ctrlClick = [&](Qt::KeyboardModifiers extra) {
        QTest::mouseClick(&chart, Qt::LeftButton, Qt::ControlModifier | extra, QPoint(5, 5));
        settle();
    };
    scroll.showZoomCursor(Qt::ControlModifier);
    EXPECT_EQ(scroll.zoomCursorName(), "ZoomPlus");
    EXPECT_EQ(chart.cursor().hotSpot(), QPoint(6, 6));
    scroll.showZoomCursor(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(scroll.zoomCursorName(), "ZoomMinus");
    for (int i = 0; i < 2; ++i) ctrlClick({});
    EXPECT_DOUBLE_EQ(scroll.scaleFactor(), 2.0);
    scroll.showZoomCursor(Qt::ControlModifier);
    EXPECT_EQ(scroll.zoomCursorName(), "ZoomNo");
    scroll.showZoomCursor(Qt::NoModifier);
    EXPECT_EQ(scroll.zoomCursorName(), "");
    EXPECT_EQ(scroll.zoomButton()->currentIndex(), 6);
    int beeps = tree->beeps();
    ctrlClick({});
    EXPECT_EQ(tree->beeps(), beeps + 1);
    EXPECT_DOUBLE_EQ(scroll.scaleFactor(), 2.0);
    for (int i = 0; i < 6; ++i) ctrlClick(Qt::AltModifier);
    EXPECT_DOUBLE_EQ(scroll.scaleFactor(), 0.1);
    beeps = tree->beeps();
    ctrlClick(Qt::ShiftModifier);
    EXPECT_EQ(tree->beeps(), beeps + 1);
    EXPECT_DOUBLE_EQ(scroll.scaleFactor(), 0.1);

    // A one-box chart fits the window above 200 %: Ctrl-click beeps.
    scroll.zoomButton()->setCurrentIndex(ChartZoom::kFitWindow);
    emit scroll.zoomButton()->activated(ChartZoom::kFitWindow);
    EXPECT_GT(scroll.scaleFactor(), 2.0);
    EXPECT_EQ(scroll.zoomButton()->currentIndex(), ChartZoom::kFitWindow);
    beeps = tree->beeps();
    ctrlClick({});
    EXPECT_EQ(tree->beeps(), beeps + 1);
}

TEST_F(TreeChartWindowTest, PdfExportShowsNoSelectionAndKeepsIt) {
    open(test::kThreeGenerations);
    RelativesController* tree = showRelatives("@I8@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    TreeItem* rootNode = tree->tree().rootItem();
    chart.selectCell(rootNode);
    const auto path = root() / "chart.pdf";
    ASSERT_TRUE(tree->exportChartTo(path.string()));
    EXPECT_EQ(chart.selectedCell(), rootNode);
    std::ifstream pdf(path, std::ios::binary);
    std::string head(4, '\0');
    pdf.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");

    // What the PDF draws: no ring round the selected box, no buttons. Each
    // printed drawing is held against a screen drawing of the same chart, so
    // the box texts, in whatever font the desktop has, are alike on both.
    chart.setShowPageLines(false);
    const QSizeF size = chart.chartSize();
    const auto draw = [&](bool toScreen) {
        QImage image(size.toSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.renderChart(painter, QRectF(QPointF(0, 0), size), toScreen);
        return image;
    };
    // The pixels where two drawings differ.
    const auto differences = [](const QImage& a, const QImage& b) {
        QRegion where;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) where += QRect(x, y, 1, 1);
        return where;
    };
    // Around a rectangle of the chart, with a pixel's margin for smoothing.
    const auto around = [](const ChartRect& r, double by) {
        return QRectF(r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by).toAlignedRect().adjusted(-1, -1, 1, 1);
    };
    // A box fits its height to its text at its first screen drawing.
    draw(true);
    settle();
    const QImage printedSelected = draw(false), screenSelected = draw(true);
    chart.deselectCell(rootNode);
    const QImage printed = draw(false), screen = draw(true);
    EXPECT_TRUE(printedSelected == printed);
    // On screen the selection rings its box, and only there.
    const QRegion ring = differences(screenSelected, screen);
    EXPECT_FALSE(ring.isEmpty());
    EXPECT_TRUE(ring.subtracted(QRegion(around(rootNode->chartBox().frame, 4))).isEmpty());
    // On screen the expand buttons are drawn, and nothing else is.
    QRegion buttons;
    for (TreeItem* item : chart.layout().shownNodes())
        if (item->chartBox().hasButton) buttons += around(item->chartBox().button, 0);
    const QRegion screenOnly = differences(printed, screen);
    EXPECT_FALSE(screenOnly.isEmpty());
    EXPECT_TRUE(screenOnly.subtracted(buttons).isEmpty());
    EXPECT_TRUE(rootNode->chartBox().hasButton);
}

TEST_F(TreeChartWindowTest, AChartPdfThatCannotBeWrittenAlertsAndLeavesNoFile) {
    open(test::kThreeGenerations);
    RelativesController* tree = showRelatives("@I8@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    const auto notAFolder = root() / "plain";
    std::ofstream(notAFolder) << "x";
    const auto target = notAFolder / "chart.pdf";
    QString title, told;
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        title = alert.text();
        told = alert.informativeText();
        alert.accept();
    });
    EXPECT_FALSE(tree->exportChartTo(target.string()));
    EXPECT_TRUE(test::processUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(title, "File Error");
    EXPECT_TRUE(told.startsWith(QString::fromStdString("When saving file '" + target.string() + "': ")))
        << told.toStdString();
    EXPECT_GT(told.size(), static_cast<qsizetype>(target.string().size() + 20));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(TreeChartWindowTest, ABoxOfUnknownSexIsFilledMaleToFemaleAndWrittenInTheMaleColour) {
    open("0 @I1@ INDI\n1 NAME Sasha /Oun/\n");
    defaults->setObject(Value(AppController::archive(Color{1, 0, 0, 1})), "Male Tree Chart Text Color");
    defaults->setObject(Value(AppController::archive(Color{0, 1, 0, 1})), "Female Tree Chart Text Color");
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    chart.getFontFeatures();
    const QSizeF size = chart.chartSize();
    QImage image(size.toSize(), QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        chart.renderChart(painter, QRectF(QPointF(0, 0), size), false);
    }
    const ChartRect f = tree->tree().rootItem()->chartBox().frame;
    const int middle = static_cast<int>(f.y + f.height - 3);
    // The gradient's ends: near the two cell colours.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    };
    EXPECT_TRUE(near(image.pixelColor(static_cast<int>(f.x + 3), middle), chart.colors().maleCell));
    EXPECT_TRUE(near(image.pixelColor(static_cast<int>(f.right() - 3), middle), chart.colors().femaleCell));
    int red = 0, green = 0;
    for (int y = static_cast<int>(f.y); y < static_cast<int>(f.bottom()); ++y)
        for (int x = static_cast<int>(f.x); x < static_cast<int>(f.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            green += c.green() > 200 && c.red() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(green, 0);
}

// The box's own menu, opened by a right click, with one of its items chosen
// by the keyboard as a user would.
QAction* chooseFromBoxMenu(TreeChartView& chart, const TreeItem& item, const QString& title) {
    QAction* chosen = nullptr;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (action->text() == title) chosen = action;
        if (chosen) {
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    const QPoint at = chart.widgetRect(item.chartBox().frame).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart.mapToGlobal(at));
    QApplication::sendEvent(&chart, &event);
    return chosen;
}

// How many pixels of the box are the portrait's own blue.
int bluePixels(TreeChartView& chart, const ChartRect& f) {
    const QSizeF size = chart.chartSize();
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        chart.renderChart(painter, QRectF(QPointF(0, 0), size), false);
    }
    int blue = 0;
    for (int y = static_cast<int>(f.y); y < static_cast<int>(f.bottom()); ++y)
        for (int x = static_cast<int>(f.x); x < static_cast<int>(f.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 40 && c.green() < 40;
        }
    return blue;
}

TEST_F(TreeChartWindowTest, ABoxShowsItsPortraitUntilSetNoPortraitAndReadsItsPerson) {
    const auto picture = root() / "portrait.png";
    QImage blue(60, 80, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(QString::fromStdString(picture.string())));
    open("0 @I1@ INDI\n1 NAME Pia /Bildt/\n1 SEX F\n1 OBJE @O1@\n"
         "0 @O1@ OBJE\n1 FILE " + picture.string() + "\n2 FORM png\n");
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    QAction* portraits = treesItem(*tree, 3304);
    ASSERT_NE(portraits, nullptr);
    portraits->trigger();
    settle();
    TreeChartView& chart = *tree->chart();
    TreeItem& root = *tree->tree().rootItem();
    // The portrait is read off the main thread and drawn once it arrives.
    EXPECT_TRUE(test::spinUntil([&] { return bluePixels(chart, root.chartBox().frame) > 48 * 30; }));
    settle();
    EXPECT_GE(root.chartBox().frame.height, 55.6 - 0.01) << "a box grows to hold its portrait";
    save(*tree, "chart-portrait.png");

    // Read To Me speaks the box's person (no engine here: a beep and the log).
    std::vector<std::string> logged;
    const Logger::Sink saved = Logger::setSink([&](const std::string& line) { logged.push_back(line); });
    EXPECT_NE(chooseFromBoxMenu(chart, root, "Read To Me"), nullptr);
    settle();
    Logger::setSink(saved);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("Bildt"), std::string::npos) << logged.front();

    ASSERT_NE(chooseFromBoxMenu(chart, root, "Set No Portrait"), nullptr);
    settle();
    EXPECT_EQ(doc->undo().undoActionName(), "Set No Portrait");
    EXPECT_EQ(bluePixels(chart, root.chartBox().frame), 0);
    EXPECT_EQ(chooseFromBoxMenu(chart, root, "Set No Portrait"), nullptr) << "only while a portrait is shown";
    doc->undo().undo();
    settle();
    EXPECT_TRUE(test::spinUntil([&] { return bluePixels(chart, root.chartBox().frame) > 48 * 30; }));
}

// A box's edit commands, chosen from its menu: a picked father joins the
// mother's family, detaching both parents takes the person out of it, and
// View Relationship... asks for the second person.
TEST_F(TreeChartWindowTest, ABoxMenuAttachesAndDetachesParentsAndFindsRelationships) {
    open(kMossFamily);
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    auto kid = std::dynamic_pointer_cast<INDIRecord>(doc->gedcomModel().recordWithID("@I1@"));

    EXPECT_EQ(chooseFromBoxMenu(chart, *tree->tree().rootItem(), "Detach Father"), nullptr) << "there is none";
    ASSERT_NE(chooseFromBoxMenu(chart, *tree->tree().rootItem(), "Attach Father"), nullptr);
    settle();
    auto* picker = tree->findChild<SelectRecordController*>();
    ASSERT_TRUE(picker && picker->isVisible());
    EXPECT_EQ(picker->message()->text(), "Select male to attach as a father");
    auto* rows = picker->table()->model();
    ASSERT_EQ(rows->rowCount(), 2) << "the men";
    for (int row = 0; row < rows->rowCount(); ++row)
        for (int column = 0; column < rows->columnCount(); ++column)
            if (rows->index(row, column).data().toString() == "@I3@") picker->table()->selectRow(row);
    picker->chooseButton()->click();
    settle();
    ASSERT_TRUE(kid->parentsFAM());
    EXPECT_EQ(kid->parentsFAM()->husbandRecord()->grecordID(), "@I3@");
    EXPECT_NE(tree->tree().firstNode("@I3@"), nullptr) << "the chart shows the new father";
    save(*tree, "chart-box-commands.png");

    ASSERT_NE(chooseFromBoxMenu(chart, *tree->tree().rootItem(), "Detach Both Parents"), nullptr);
    settle();
    EXPECT_EQ(kid->parentsFAM(), nullptr);
    EXPECT_EQ(tree->tree().firstNode("@I2@"), nullptr);
    doc->undo().undo();
    settle();
    EXPECT_NE(kid->parentsFAM(), nullptr) << "one undo step";

    ASSERT_NE(chooseFromBoxMenu(chart, *tree->tree().rootItem(), "View Relationship..."), nullptr);
    settle();
    SelectRecordController* finder = window->recordPicker();
    ASSERT_TRUE(finder && finder->isVisible());
    EXPECT_EQ(finder->message()->text(), "Find relationship of Kid Moss to");
    finder->reject();
}

// A box's command asks for a record in a picker, which leaves the other
// windows and the clients free: the box's person is deleted meanwhile
// (both end in the store's delete). The pick changes nothing and the user
// is told who went; no family is made around the deleted person.
TEST_F(TreeChartWindowTest, ABoxsPersonDeletedWhileItsPickerIsUpIsLeftAlone) {
    open(kMossFamily);
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    TreeItem* mae = tree->tree().firstNode("@I2@");
    ASSERT_NE(mae, nullptr);
    ASSERT_NE(chooseFromBoxMenu(*tree->chart(), *mae, "Make New Family with Father"), nullptr);
    settle();
    auto* picker = tree->findChild<SelectRecordController*>();
    ASSERT_TRUE(picker && picker->isVisible());

    GEDCOMModel& model = doc->gedcomModel();
    doc->undo().beginUndoGrouping();
    model.deleteRecord(model.recordWithID("@I2@"));
    doc->undo().endUndoGrouping();
    settle();
    auto* rows = picker->table()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        for (int column = 0; column < rows->columnCount(); ++column)
            if (rows->index(row, column).data().toString() == "@I3@") picker->table()->selectRow(row);
    picker->chooseButton()->click();
    std::vector<std::string> told;
    ASSERT_TRUE(test::processUntil([&] {
        told.clear();
        for (QMessageBox* box : tree->findChildren<QMessageBox*>())
            if (box->isVisible()) told.push_back((box->text() + " / " + box->informativeText()).toStdString());
        return !told.empty();
    }));
    EXPECT_EQ(told, std::vector<std::string>{"Moss, Mae (@I2@) is no longer in the database. / Nothing was changed."});
    auto rob = std::dynamic_pointer_cast<INDIRecord>(model.recordWithID("@I3@"));
    ASSERT_TRUE(rob);
    EXPECT_TRUE(rob->spouseFamsRecs().empty()) << "a family was made around the deleted person";
    EXPECT_EQ(model.numberOfType("FAM"), 1u);
    for (QMessageBox* box : tree->findChildren<QMessageBox*>()) box->close();
    settle();
}

// Ben and Ada with their daughter Cleo; Dan is no one's child.
constexpr const char* kBelcourt =
    "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Cleo /Belcourt/\n1 SEX F\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Dan /Dorn/\n1 SEX M\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n";

// A box's attach commands link through the family's own check: a child the
// family has, its father as a child, or a man's own marriage as his
// parents' family is refused with the record window's words and nothing is
// linked. The picker starts on none of them.
TEST_F(TreeChartWindowTest, ABoxMenuRefusesWhatTheFamilyRefusesAndDoesNotStartOnIt) {
    struct Case {
        const char* chart;
        const char* box;  // the family box of F1, or a person's box
        const char* item;
        const char* pick;  // a text of the picked row
        const char* told;
    };
    const Case cases[] = {
        {"Descendants", "@F1@", "Attach Child", "@I3@", "The individual Cleo Belcourt is already attached to this family."},
        {"Descendants", "@F1@", "Attach Child", "@I2@",
         "The individual Ben Belcourt is the father in this family and therefore cannot also be a child."},
        {"Ancestors", "@I2@", "Attach an Existing Family", "Belcourt, Ben",
         "The individual Ben Belcourt is the father in this family and therefore cannot also be a child."},
    };
    const std::vector<std::string> family{"@I1@", "@I2@", "@I3@", "@F1@"};
    open(kBelcourt);
    GEDCOMModel& model = doc->gedcomModel();
    std::vector<std::string> before;
    for (const char* id : {"@I1@", "@I2@", "@I3@", "@I4@", "@F1@"}) before.push_back(model.recordWithID(id)->gedcomString());
    const std::size_t steps = doc->undo().undoCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.pick);
        RelativesController* tree = showRelatives("@I2@", c.chart);
        ASSERT_NE(tree, nullptr);
        TreeItem* box = c.box[1] == 'F' ? nullptr : tree->tree().firstNode(c.box);
        for (const auto& row : tree->shownRows())
            if (row.item->spouseRecord() && row.item->itemRecord() && row.item->itemRecord()->grecordID() == c.box)
                box = row.item;
        ASSERT_TRUE(box && box->chartBox().shown);
        ASSERT_NE(chooseFromBoxMenu(*tree->chart(), *box, c.item), nullptr);
        settle();
        auto* picker = tree->findChild<SelectRecordController*>();
        ASSERT_TRUE(picker && picker->isVisible());
        auto* rows = picker->table()->model();
        for (const QModelIndex& start : picker->table()->selectionModel()->selectedRows()) {
            const auto starts = picker->selectRecords()->order()[static_cast<std::size_t>(start.row())];
            EXPECT_EQ(std::count(family.begin(), family.end(), starts->grecordID()), 0)
                << "the picker starts on " << starts->grecordID();
        }
        // A family's row shows its husband, not its ID.
        for (int row = 0; row < rows->rowCount(); ++row)
            for (int column = 0; column < rows->columnCount(); ++column)
                if (rows->index(row, column).data().toString() == c.pick) picker->table()->selectRow(row);
        picker->chooseButton()->click();
        std::vector<std::string> told;
        ASSERT_TRUE(test::processUntil([&] {
            told.clear();
            for (QMessageBox* alert : tree->findChildren<QMessageBox*>())
                if (alert->isVisible()) told.push_back(alert->text().toStdString());
            return !told.empty();
        }));
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        for (QMessageBox* alert : tree->findChildren<QMessageBox*>()) alert->close();
        settle();
        std::size_t at = 0;
        for (const char* id : {"@I1@", "@I2@", "@I3@", "@I4@", "@F1@"})
            EXPECT_EQ(model.recordWithID(id)->gedcomString(), before[at++]) << "nothing linked";
        EXPECT_EQ(doc->undo().undoCount(), steps);
    }
}

// The box of the chart's person, or of a family (a family box shows it
// with one of its spouses).
TreeItem* shownBox(RelativesController& tree, const std::string& id) {
    TreeItem* box = id[1] == 'F' ? nullptr : tree.tree().firstNode(id);
    for (const auto& row : tree.shownRows())
        if (row.item->spouseRecord() && row.item->itemRecord() && row.item->itemRecord()->grecordID() == id)
            box = row.item;
    return box && box->chartBox().shown ? box : nullptr;
}

// Types into the picker's find field, as the user picks a row by its name
// or names a new person.
void typeIntoPicker(SelectRecordController& picker, const char* text) {
    picker.findField()->setFocus();
    picker.findField()->selectAll();
    QTest::keyClicks(picker.findField(), text);
}

// The alerts the window shows once the work is done, closed once read.
std::vector<std::string> alertsOver(QWidget& window) {
    std::vector<std::string> told;
    EXPECT_TRUE(test::processUntil([&] {
        told.clear();
        for (QMessageBox* alert : window.findChildren<QMessageBox*>())
            if (alert->isVisible()) told.push_back(alert->text().toStdString());
        return !told.empty();
    }));
    for (QMessageBox* alert : window.findChildren<QMessageBox*>()) alert->close();
    return told;
}

// Cleo's parents' family has only her mother and Finn's only his father;
// Hal has no parents. Ben, Dan, Eve and Ida are single.
constexpr const char* kHalfFamilies =
    "0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Ben /Belcourt/\n1 SEX M\n"
    "0 @I3@ INDI\n1 NAME Cleo /Belcourt/\n1 SEX F\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Dan /Dorn/\n1 SEX M\n"
    "0 @I5@ INDI\n1 NAME Eve /Eske/\n1 SEX F\n"
    "0 @I6@ INDI\n1 NAME Finn /Gale/\n1 SEX M\n1 FAMC @F2@\n"
    "0 @I7@ INDI\n1 NAME Gus /Gale/\n1 SEX M\n1 FAMS @F2@\n"
    "0 @I8@ INDI\n1 NAME Hal /Holt/\n1 SEX M\n"
    "0 @I9@ INDI\n1 NAME Ida /Inge/\n1 SEX F\n"
    "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I7@\n1 CHIL @I6@\n";

// A box's picker for a parent or spouse leaves the other windows free, and
// the place it asks for is filled in the family's own window meanwhile
// (Records > Attach > Husband... or Wife..., or a person's Attach > Child
// in a new family, then its husband). Answered later, the picker finds the
// place taken: whoever took it stays, the pick is refused in words, and
// neither the pick nor a new person named in the picker is linked or made.
TEST_F(TreeChartWindowTest, APickerAnsweredAfterItsPlaceWasFilledElsewhereLeavesWhoFilledIt) {
    struct Case {
        const char* chart;
        const char* person;  // whose chart
        const char* box;     // a person's box, or a family's box
        const char* item;
        const char* family;  // where the place is filled; "" for a new parents' family of the box's person
        const char* role;
        const char* filler;
        const char* typed;     // into the find field
        bool newRecord;        // the new-record button, else Choose
        const char* told;
    };
    const char* husbandBen = "The family has a husband already: Ben Belcourt. No one else was attached.";
    const char* wifeEve = "The family has a wife already: Eve Eske. No one else was attached.";
    const Case cases[] = {
        {"Ancestors", "@I3@", "@I3@", "Attach Father", "@F1@", "HUSB", "@I2@", "Dorn, Dan", false, husbandBen},
        {"Ancestors", "@I3@", "@I3@", "Attach Father", "@F1@", "HUSB", "@I2@", "Al /Dorn/", true, husbandBen},
        {"Ancestors", "@I6@", "@I6@", "Attach Mother", "@F2@", "WIFE", "@I5@", "Inge, Ida", false, wifeEve},
        {"Ancestors", "@I8@", "@I8@", "Make New Family with Father", "", "HUSB", "@I2@", "Dorn, Dan", false,
         husbandBen},
        {"Descendants", "@I7@", "@F2@", "Attach Wife", "@F2@", "WIFE", "@I5@", "Inge, Ida", false, wifeEve},
        {"Descendants", "@I7@", "@F2@", "Attach Wife", "@F2@", "WIFE", "@I5@", "Una /Inge/", true, wifeEve},
    };
    open(kHalfFamilies);
    GEDCOMModel& model = doc->gedcomModel();
    const auto texts = [&] {
        std::vector<std::string> all;
        for (const char* type : {"INDI", "FAM"})
            for (const auto& each : model.recordsOfType(type)) all.push_back(each->gedcomString());
        return all;
    };
    const auto individual = [&](const char* id) { return std::dynamic_pointer_cast<INDIRecord>(model.recordWithID(id)); };
    const auto before = texts();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " answered with " + c.typed);
        RelativesController* tree = showRelatives(c.person, c.chart);
        ASSERT_NE(tree, nullptr);
        TreeItem* box = shownBox(*tree, c.box);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(chooseFromBoxMenu(*tree->chart(), *box, c.item), nullptr);
        settle();
        auto* picker = tree->findChild<SelectRecordController*>();
        ASSERT_TRUE(picker && picker->isVisible());

        doc->undo().beginUndoGrouping();
        auto family = std::dynamic_pointer_cast<FAMRecord>(model.recordWithID(c.family));
        if (!family) family = RecordLinking::attachInNewFamily(individual(c.person), RecordLinking::kAttachChildTag, model);
        ASSERT_TRUE(family);
        EXPECT_EQ(RecordLinking::attachSpouse(model, *family, c.role, {individual(c.filler), c.role[0] == 'H', ""}),
                  std::nullopt);
        doc->undo().endUndoGrouping();
        settle();
        const auto filled = texts();
        const std::size_t steps = doc->undo().undoCount();

        typeIntoPicker(*picker, c.typed);
        (c.newRecord ? picker->newRecordButton() : picker->chooseButton())->click();
        EXPECT_EQ(alertsOver(*tree), std::vector<std::string>{c.told});
        EXPECT_EQ(texts(), filled) << "no one detached, linked or made";
        EXPECT_EQ(doc->undo().undoCount(), steps);
        EXPECT_FALSE(picker->isVisible());

        doc->undo().undo();
        settle();
        ASSERT_EQ(texts(), before);
    }
}

// Ben and Ada's box's child picker shows the pedigree pop-up: the child
// picked, or the son or daughter its buttons make, is stored with the
// pedigree chosen there, as the family's own window stores it.
TEST_F(TreeChartWindowTest, AChildPickerStoresThePedigreeChosenInIt) {
    struct Case {
        const char* typed;  // into the find field
        const char* button;
        int downs;          // presses of Down on the pedigree pop-up
        const char* stored;  // the child's link to the family
    };
    const Case cases[] = {
        {"Dorn, Dan", "Select", 1, "1 FAMC @F1@\n2 PEDI Adopted\n"},
        {"Dorn, Dan", "Select", 0, "1 FAMC @F1@\n"},
        {"Eli /Belcourt/", "Create Son", 2, "1 FAMC @F1@\n2 PEDI Foster\n"},
        {"Fay /Belcourt/", "Daughter", 3, "1 FAMC @F1@\n2 PEDI Sealing\n"},
    };
    open(kBelcourt);
    GEDCOMModel& model = doc->gedcomModel();
    auto f1 = std::dynamic_pointer_cast<FAMRecord>(model.recordWithID("@F1@"));
    RelativesController* tree = showRelatives("@I2@", "Descendants");
    ASSERT_NE(tree, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + ", " + c.button + ", " + c.stored);
        TreeItem* box = shownBox(*tree, "@F1@");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(chooseFromBoxMenu(*tree->chart(), *box, "Attach Child"), nullptr);
        settle();
        auto* picker = tree->findChild<SelectRecordController*>();
        ASSERT_TRUE(picker && picker->isVisible());
        ASSERT_TRUE(picker->selectPedigree()->isVisible());
        typeIntoPicker(*picker, c.typed);
        for (int i = 0; i < c.downs; ++i) QTest::keyClick(picker->selectPedigree(), Qt::Key_Down);
        QPushButton* button = nullptr;
        for (QPushButton* each : {picker->chooseButton(), picker->newRecordButton(), picker->recordActionButton()})
            if (each->text() == c.button) button = each;
        ASSERT_NE(button, nullptr);
        button->click();
        settle();
        const auto children = f1->children();
        ASSERT_EQ(children.size(), 2u);
        const std::string child = children.back()->gedcomString();
        const auto at = child.find(c.stored);
        ASSERT_NE(at, std::string::npos) << child;
        EXPECT_NE(child.compare(at + std::strlen(c.stored), 6, "2 PEDI"), 0) << "a second pedigree: " << child;
        doc->undo().undo();
        settle();
        ASSERT_EQ(f1->children().size(), 1u);
    }
}

// File > Print... prints the chart in chart mode and the outline's open
// rows in outline mode.
TEST_F(TreeChartWindowTest, PrintPrintsTheChartOrTheOutline) {
    open("0 @I1@ INDI\n1 NAME Ola /Print/\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Per /Print/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n");
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    const auto pdf = root() / "tree.pdf";
    int asked = 0;
    IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    });
    QAction* print = test::menuItem(*tree, "&File", "Print...");
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(tree->chartMode());
    print->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    tree->toolbar()->actionForIdentifier("ToggleView")->trigger();
    settle();
    ASSERT_FALSE(tree->chartMode());
    std::filesystem::remove(pdf);
    print->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    EXPECT_FALSE(doc->printingStatusFlag());
    IndexPrintView::setPrintPanel(nullptr);
}

// The outline's portrait column shows pictures, on screen and on paper.
TEST_F(TreeChartWindowTest, APrintedOutlineShowsThePortraitColumnsPictures) {
    const auto face = root() / "face.png";
    {
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(QString::fromStdString(face.string()), "PNG"));
    }
    open("0 @I1@ INDI\n1 NAME Ola /Print/\n1 OBJE @O1@\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Per /Print/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n0 @O1@ OBJE\n1 FILE " + face.string() + "\n");
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    if (tree->chartMode()) tree->toolbar()->actionForIdentifier("ToggleView")->trigger();
    settle();
    ASSERT_FALSE(tree->chartMode());
    const auto pdf = root() / "outline.pdf";
    IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    });
    const auto printedPictures = [&] {
        std::filesystem::remove(pdf);
        if (QAction* print = test::menuItem(*tree, "&File", "Print...")) print->trigger();
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int pictures = 0;
        for (auto at = bytes.find("/Subtype /Image"); at != std::string::npos; at = bytes.find("/Subtype /Image", at + 1))
            ++pictures;
        return pictures;
    };
    EXPECT_EQ(printedPictures(), 0);

    tree->toolbar()->actionForIdentifier("PortraitColumn")->trigger();
    settle();
    const auto& style = tree->tree().indexStyle();
    ASSERT_TRUE(style && style->hasPortraitColumn());
    const QModelIndex ola = tree->relatives()->model()->index(0, style->portraitColumn());
    EXPECT_FALSE(ola.data(Qt::DisplayRole).isValid()) << "a picture, not the record's ID";
    EXPECT_FALSE(ola.data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_GE(printedPictures(), 1);
    IndexPrintView::setPrintPanel(nullptr);
}

// What a printed chart shows: a page for each part with a box or a line on
// it, none blank; every box's lines on the page that holds the
// box, inside it, at a size one can read.
TEST_F(TreeChartWindowTest, APrintedChartShowsEveryBoxsTextOnItsPage) {
    if (!test::hasTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    DocController controller(*defaults);
    IndexWindow* shown = openSample(controller, true);
    ASSERT_NE(shown, nullptr);
    click(*shown, "Ancestors");
    RelativesController* tree = treeWindow(*shown, person->grecordID(), "Ancest");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->chartMode());
    const auto pdf = std::filesystem::path(KL_BINARY_DIR) / "printed-chart.pdf";
    std::filesystem::remove(pdf);
    QRectF marked;
    // Prints through the File menu, on paper of the size given (the
    // printer's own when none), into the PDF.
    const auto printOn = [&](std::optional<QPageSize> paper) {
        std::filesystem::remove(pdf);
        IndexPrintView::setPrintPanel([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            if (paper) printer.setPageSize(*paper);
            // What the chart is cut into: the paper it can mark, as it prints.
            printer.setFullPage(true);
            marked = printer.pageLayout().paintRect(QPageLayout::Point);
            return true;
        });
        QAction* print = test::menuItem(*tree, "&File", "Print...");
        ASSERT_NE(print, nullptr);
        print->trigger();
        IndexPrintView::setPrintPanel(nullptr);
    };
    const QSizeF size(tree->chart()->layout().chartFrame().width, tree->chart()->layout().chartFrame().height);
    // The parts of the chart, row by row, that hold a box or a line: each is
    // printed on a page of its own; the others would be blank sheets.
    int across = 1, down = 1;
    const auto inkedParts = [&] {
        across = std::max(1, static_cast<int>(std::ceil(size.width() / marked.width())));
        down = std::max(1, static_cast<int>(std::ceil(size.height() / marked.height())));
        std::vector<std::pair<int, int>> parts;
        for (int row = 0; row < down; ++row)
            for (int column = 0; column < across; ++column) {
                const QRectF part(column * marked.width(), row * marked.height(), marked.width(), marked.height());
                bool inked = false;
                for (const TreeItem* node : openNodes(*tree)) {
                    const ChartRect f = node->chartBox().frame;
                    inked = inked || (node->chartBox().shown && part.intersects(QRectF(f.x, f.y, f.width, f.height)));
                }
                for (const ChartSegment& s : tree->chart()->layout().connectors())
                    inked = inked || part.intersects(QRectF(QPointF(std::min(s.x1, s.x2), std::min(s.y1, s.y2)),
                                                            QPointF(std::max(s.x1, s.x2), std::max(s.y1, s.y2)))
                                                         .adjusted(-1, -1, 1, 1));
                if (inked) parts.emplace_back(column, row);
            }
        return parts;
    };

    // On small cards the chart's empty corners are left out.
    printOn(QPageSize(QSizeF(144, 144), QPageSize::Point));
    const auto cards = test::readPdfText(pdf);
    ASSERT_TRUE(cards.has_value());
    ASSERT_GT(marked.width(), 0);
    const auto inkedCards = inkedParts();
    EXPECT_LT(static_cast<int>(inkedCards.size()), across * down);
    EXPECT_EQ(cards->pages, static_cast<int>(inkedCards.size()));

    printOn(std::nullopt);
    const auto text = test::readPdfText(pdf);
    ASSERT_TRUE(text.has_value());
    ASSERT_GT(marked.width(), 0);
    const auto printed = inkedParts();
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(text->pages, static_cast<int>(printed.size()));
    int boxes = 0;
    for (const TreeItem* node : openNodes(*tree)) {
        auto* item = const_cast<TreeItem*>(node);
        const ChartRect f = item->chartBox().frame;
        if (!item->chartBox().shown) continue;
        // A box that crosses a page's edge is cut there: its text may be on
        // either page.
        const auto onPageOfBox = [&](const test::PdfWord& word) {
            if (word.page < 1 || word.page > static_cast<int>(printed.size())) return false;
            const auto [column, row] = printed[static_cast<std::size_t>(word.page - 1)];
            const QRectF box(marked.left() + f.x - column * marked.width(),
                             marked.top() + f.y - row * marked.height(), f.width, f.height);
            return word.xMin >= box.left() - 1 && word.xMax <= box.right() + 1 && word.yMin >= box.top() - 1 &&
                   word.yMax <= box.bottom() + 1;
        };
        for (const ChartBoxLine& line : tree->tree().chartBoxLines(*item, 2)) {
            const std::string first = line.text.substr(0, line.text.find(' '));
            if (first.size() < 3) continue;
            bool found = false;
            for (const test::PdfWord& word : text->words) {
                if (word.text != first || !onPageOfBox(word)) continue;
                found = true;
                EXPECT_GE(word.height(), 6) << first;
                EXPECT_LE(word.height(), 14) << first;
                break;
            }
            EXPECT_TRUE(found) << "\"" << first << "\" of " << line.text << " in its box";
        }
        ++boxes;
    }
    EXPECT_GT(boxes, 4);
    const auto png = std::filesystem::path(KL_BINARY_DIR) / "printed-chart-page1.png";
    EXPECT_TRUE(test::renderPdfPage(pdf, 1, png) || !test::hasTool("pdftoppm"));
    test::closedAll(controller);
    settle();
}

// Dragging the selected box hands its individual's record ID to the drop,
// with the individual's name as the drag image, hanging from the pointer.
TEST_F(TreeChartWindowTest, TheSelectedBoxDragsItsRecordID) {
    open("0 @I1@ INDI\n1 NAME Ola /Drag/\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Per /Drag/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n");
    RelativesController* tree = showRelatives("@I1@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    tree->resize(700, 400);
    settle();
    TreeChartView& chart = *tree->chart();
    const TreeItem& father = *tree->tree().firstNode("@I2@");
    const QPoint from = chart.widgetRect(father.chartBox().frame).center();
    std::optional<RecordIdsDrag> dragged;
    QImage image;
    QPoint hotSpot;
    QTimer::singleShot(0, [&] {
        if (auto* drag = chart.findChild<QDrag*>()) {
            const QByteArray bytes = drag->mimeData()->data(kRecordIdsMimeType);
            dragged = decodeRecordIdsDrag(bytes.toStdString());
            image = drag->pixmap().toImage();
            hotSpot = drag->hotSpot();
        }
        QTest::keyClick(&chart, Qt::Key_Escape);
    });
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(&chart, from + QPoint(30, 0));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, from + QPoint(30, 0));
    settle();
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->ids, std::vector<std::string>{"@I2@"});
    EXPECT_EQ(dragged->documentKey, documentKeyFor(doc.get()));
    const QImage name = QPixmap::fromImage(AppDrawing::imageWithString(
                                               doc->gedcomModel().recordWithID("@I2@")->viewName()))
                            .toImage();
    ASSERT_FALSE(name.isNull());
    EXPECT_EQ(image, name) << "the box's person's name";
    EXPECT_EQ(hotSpot, QPoint(qRound(name.deviceIndependentSize().width() / 2), 0));
}

TEST(TreeChartFont, AFontThatIsNotInstalledFallsBackToAnInstalledSansFont) {
    const QFont font = TreeChartView::resolveChartFont("No Such Chart Font", 10);
    EXPECT_TRUE(QFontDatabase::hasFamily(font.family())) << font.family().toStdString();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10);
}

}  // namespace
}  // namespace kl
