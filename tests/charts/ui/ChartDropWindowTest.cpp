// Drag and drop on a tree chart in its window: a person dragged from the
// document's index and dropped on a box becomes a parent (a second one is
// refused, so is another document's record), first parents and a first
// child show without a refresh, a man dropped twice on a woman's
// descendants box gets the duplicate alert, and the empty chart area, and
// the view around a small chart, drag out as a PDF file named after the
// drag counter.
#include <QApplication>
#include <QDrag>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <fstream>

#include "RelativesWindowFixture.h"
#include "charts/ui/TreeChartScrollView.h"
#include "charts/ui/TreeChartView.h"
#include "foundation/UndoManager.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Pim's parents family has a father only; Vera and Tova are women, Rue a
// man, none of them married.
constexpr const char* kPeople =
    "0 @I2@ INDI\n1 NAME Pim /Brisk/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @I3@ INDI\n1 NAME Quin /Brisk/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I4@ INDI\n1 NAME Rue /Lark/\n1 SEX M\n"
    "0 @I6@ INDI\n1 NAME Tova /Fenn/\n1 SEX F\n"
    "0 @I8@ INDI\n1 NAME Vera /Moss/\n1 SEX F\n"
    "0 @F1@ FAM\n1 HUSB @I3@\n1 CHIL @I2@\n";

class ChartDropWindow : public test::RelativesWindowTest {
protected:
    bool opensCharts() const override { return true; }
    void TearDown() override {
        TreeChartView::setDragStarter(nullptr);
        RelativesWindowTest::TearDown();
    }
    // Drops the index window's drag of the record on the box of `on`;
    // answers whether the chart took the drag as it entered.
    bool dropOn(TreeChartView& chart, const std::string& on, const std::string& id, const void* from = nullptr) {
        TreeItem* box = chart.controller().tree().firstNode(on);
        EXPECT_TRUE(box && box->chartBox().shown) << on;
        if (!box) return false;
        return dropOnBox(chart, box, id, from);
    }
    bool dropOnBox(TreeChartView& chart, TreeItem* box, const std::string& id, const void* from = nullptr) {
        QMimeData data;
        data.setData(kRecordIdsMimeType,
                     QByteArray::fromStdString(encodeRecordIdsDrag({documentKeyFor(from ? from : doc.get()), {id}})));
        const QPoint at = chart.widgetRect(box->chartBox().frame).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &dropped);
        settle();
        return true;
    }
    // Whether the record has a box on the chart now, waiting for the
    // chart's deferred rebuild.
    static bool showsBox(RelativesController& tree, const std::string& id) {
        return test::processUntil([&] {
            TreeItem* node = tree.tree().firstNode(id);
            return node && node->chartBox().shown;
        });
    }
    // A press, a move past the drag distance and a release on the widget.
    static void dragFrom(QWidget& widget, QPoint from) {
        const QPoint to = from + QPoint(30, 30);
        QTest::mousePress(&widget, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), widget.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
        settle();
    }
    std::shared_ptr<FAMRecord> family(const std::string& id) {
        return std::dynamic_pointer_cast<FAMRecord>(doc->gedcomModel().recordWithID(id));
    }
    std::shared_ptr<INDIRecord> person(const std::string& id) {
        return std::dynamic_pointer_cast<INDIRecord>(doc->gedcomModel().recordWithID(id));
    }
};

TEST_F(ChartDropWindow, APersonDroppedOnAnAncestorBoxBecomesTheMissingParent) {
    open(kPeople);
    RelativesController* tree = showRelatives("@I2@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    const std::size_t steps = doc->undo().undoCount();
    int other = 0;
    EXPECT_FALSE(dropOn(chart, "@I2@", "@I6@", &other)) << "another document's record";
    EXPECT_EQ(family("@F1@")->wifeRecord(), nullptr);

    EXPECT_TRUE(dropOn(chart, "@I2@", "@I6@"));
    EXPECT_EQ(family("@F1@")->wifeRecord(), person("@I6@"));
    EXPECT_EQ(doc->undo().undoCount(), steps + 1);
    // The chart shows her now; a second woman changes nothing.
    ASSERT_TRUE(test::processUntil([&] {
        TreeItem* mother = tree->tree().firstNode("@I6@");
        return mother && mother->chartBox().shown;
    }));
    EXPECT_TRUE(dropOn(chart, "@I2@", "@I8@"));
    EXPECT_EQ(family("@F1@")->wifeRecord(), person("@I6@"));
    EXPECT_EQ(doc->undo().undoCount(), steps + 1);
}

TEST_F(ChartDropWindow, AManDroppedTwiceOnAWomansDescendantBoxIsRefusedTheSecondTime) {
    open(kPeople);
    RelativesController* tree = showRelatives("@I6@", "Descendants");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    ASSERT_TRUE(dropOn(chart, "@I6@", "@I4@"));
    ASSERT_EQ(person("@I6@")->spouseRecs().size(), 1u);
    QString told;
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        told = alert.informativeText();
        alert.accept();
    });
    ASSERT_TRUE(dropOn(chart, "@I6@", "@I4@"));
    EXPECT_TRUE(test::processUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told.toStdString(),
              person("@I4@")->viewName() + " is already a spouse to " + person("@I6@")->viewName());
    EXPECT_EQ(person("@I6@")->spouseRecs().size(), 1u);
}

// A drop links through the family's own check too: Pim's sister dropped on
// his box as the missing mother is refused in the family's words, and
// nothing is linked.
TEST_F(ChartDropWindow, APersonsSisterDroppedAsHisMotherIsRefusedInTheFamilysWords) {
    // kPeople ends with Pim's parents' family, which takes Una as its child.
    open(std::string(kPeople) + "1 CHIL @I9@\n0 @I9@ INDI\n1 NAME Una /Brisk/\n1 SEX F\n1 FAMC @F1@\n");
    RelativesController* tree = showRelatives("@I2@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    const std::string parents = family("@F1@")->gedcomString();
    const std::string una = person("@I9@")->gedcomString();
    const std::size_t steps = doc->undo().undoCount();
    QString title, told;
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        title = alert.text();
        told = alert.informativeText();
        alert.accept();
    });
    ASSERT_TRUE(dropOn(*tree->chart(), "@I2@", "@I9@"));
    EXPECT_TRUE(test::processUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(title.toStdString(), "The individual cannot be attached as a new spouse.");
    EXPECT_EQ(told.toStdString(),
              "The individual Una Brisk is a child in this family and therefore cannot also be a parent.");
    EXPECT_EQ(family("@F1@")->gedcomString(), parents);
    EXPECT_EQ(person("@I9@")->gedcomString(), una);
    EXPECT_EQ(doc->undo().undoCount(), steps);
}

TEST_F(ChartDropWindow, TheEmptyChartDragsOutAsAPdfFileOnlyWithNoBoxSelected) {
    open(kPeople);
    RelativesController* tree = showRelatives("@I2@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    TreeChartView& chart = *tree->chart();
    std::vector<QList<QUrl>> dragged;
    TreeChartView::setDragStarter([&](QDrag& drag) { dragged.push_back(drag.mimeData()->urls()); });
    const QPoint empty(3, 3);
    ASSERT_EQ(chart.itemAt(empty), nullptr);
    const auto dragFrom = [&](QPoint from) {
        QTest::mousePress(&chart, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(30, 30)), chart.mapToGlobal(QPointF(from + QPoint(30, 30))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, from + QPoint(30, 30));
        settle();
    };
    // With a box selected, the press only deselects it.
    chart.selectCell(tree->tree().rootItem());
    dragFrom(empty);
    EXPECT_TRUE(dragged.empty());
    EXPECT_EQ(chart.selectedCell(), nullptr);

    dragFrom(empty);
    ASSERT_EQ(dragged.size(), 1u);
    ASSERT_EQ(dragged[0].size(), 1);
    const fs::path file = dragged[0][0].toLocalFile().toStdString();
    EXPECT_EQ(file.parent_path().string() + "/", AppController::workingDirectory().value_or("?"));
    EXPECT_EQ(file.filename().string().rfind("tree-", 0), 0u) << file;
    EXPECT_EQ(file.extension(), ".pdf");
    std::ifstream pdf(file, std::ios::binary);
    std::string head(4, '\0');
    pdf.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    // The counter moves on: the next drag writes another file.
    dragFrom(empty);
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_NE(dragged[1][0], dragged[0][0]);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Each of three parentless people gets parents by a drop on his box: a
// woman without a family of her own (a new family), a man with one (his
// family), a family itself. The parent shows at once, leaves on Undo and
// comes back on Redo.
TEST_F(ChartDropWindow, FirstParentsDroppedOnABoxShowWithoutARefresh) {
    open(kPeople);
    struct Case {
        const char* on;
        const char* dropped;
        const char* parent;
    };
    for (const Case& c : {Case{"@I4@", "@I8@", "@I8@"}, Case{"@I6@", "@F1@", "@I3@"}, Case{"@I8@", "@I3@", "@I3@"}}) {
        SCOPED_TRACE(std::string(c.dropped) + " on " + c.on);
        RelativesController* tree = showRelatives(c.on, "Ancestors");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->tree().firstNode(c.parent), nullptr);
        ASSERT_TRUE(dropOn(*tree->chart(), c.on, c.dropped));
        EXPECT_TRUE(showsBox(*tree, c.parent));
        doc->undo().undo();
        EXPECT_TRUE(test::processUntil([&] { return !tree->tree().firstNode(c.parent); }));
        doc->undo().redo();
        EXPECT_TRUE(showsBox(*tree, c.parent));
    }
}

TEST_F(ChartDropWindow, AChildDroppedOnAChildlessFamilyShowsWithoutARefresh) {
    open("0 @I4@ INDI\n1 NAME Rue /Lark/\n1 SEX M\n1 FAMS @F2@\n"
         "0 @I6@ INDI\n1 NAME Tova /Fenn/\n1 SEX F\n1 FAMS @F2@\n"
         "0 @I8@ INDI\n1 NAME Vera /Moss/\n1 SEX F\n"
         "0 @F2@ FAM\n1 HUSB @I4@\n1 WIFE @I6@\n");
    RelativesController* tree = showRelatives("@I6@", "Descendants");
    ASSERT_NE(tree, nullptr);
    const auto& families = tree->tree().famMembers();
    ASSERT_TRUE(families.count("@F2@"));
    TreeItem* familyBox = families.at("@F2@").front();
    ASSERT_TRUE(familyBox->chartBox().shown);
    ASSERT_TRUE(dropOnBox(*tree->chart(), familyBox, "@I8@"));
    ASSERT_EQ(family("@F2@")->children().size(), 1u);
    EXPECT_TRUE(showsBox(*tree, "@I8@"));
}

// Around a chart smaller than its window the view is the chart's empty
// area: a press there deselects the box, a drag from there drags the
// chart out as a PDF file.
TEST_F(ChartDropWindow, TheViewBesideASmallChartDragsItOutAsItsEmptyAreaDoes) {
    open(kPeople);
    RelativesController* tree = showRelatives("@I4@", "Ancestors");
    ASSERT_NE(tree, nullptr);
    tree->resize(900, 600);
    settle();
    TreeChartView& chart = *tree->chart();
    QWidget& view = *tree->chartScrollView()->viewport();
    const QPoint beside = chart.geometry().bottomRight() + QPoint(20, 20);
    ASSERT_TRUE(view.rect().contains(beside + QPoint(30, 30))) << "the chart fills the view";
    std::vector<QList<QUrl>> dragged;
    TreeChartView::setDragStarter([&](QDrag& drag) { dragged.push_back(drag.mimeData()->urls()); });

    chart.selectCell(tree->tree().rootItem());
    dragFrom(view, beside);
    EXPECT_TRUE(dragged.empty());
    EXPECT_EQ(chart.selectedCell(), nullptr);
    dragFrom(view, beside);
    ASSERT_EQ(dragged.size(), 1u);
    ASSERT_EQ(dragged[0].size(), 1);
    std::ifstream pdf(dragged[0][0].toLocalFile().toStdString(), std::ios::binary);
    std::string head(4, '\0');
    pdf.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

}  // namespace
}  // namespace kl
