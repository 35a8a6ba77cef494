// The record window of a person of many cited events rebuilt, with the
// pointer resting over its pane, through each door that rebuilds a pane: a
// value typed and left with Tab, Undo and Redo, a client's change, a link
// added, the window made smaller and the record's text stored from the
// index window. The work a rebuild does grows as the pane's cells do, not
// as their square: Qt looks for the widget under the pointer through all
// the pane's widgets each time a widget is shown into a pane already on
// screen, so cells shown there one by one cost the square of their number.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

#include "browser/ui/BrowserTestSupport.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "foundation/UndoManager.h"
#include "index/ui/GEDCOMTextView.h"
#include "model/GEDCOMStructure.h"
#include "support/FieldTyping.h"
#include "support/LargeRecords.h"

namespace kl {
namespace {

// A second source, for a citation added to the record.
std::string personOfCitedEvents(int events) {
    return test::personOfCitedEvents(events) + "0 @S2@ SOUR\n1 TITL Burial register\n0 TRLR\n";
}

// While it lives: each widget of a cell shown into the pane while the pane
// is on screen, and the pane shown into its window, weighed by the widgets
// Qt then looks through for the one under the pointer (the pane's own).
// Widgets shown with their parent, as part of its show, cost no look.
class ShownIntoPaneOnScreen : public QObject {
public:
    explicit ShownIntoPaneOnScreen(QWidget& pane) : pane_(pane) { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownIntoPaneOnScreen() override { QCoreApplication::instance()->removeEventFilter(this); }
    ShownIntoPaneOnScreen(const ShownIntoPaneOnScreen&) = delete;
    ShownIntoPaneOnScreen& operator=(const ShownIntoPaneOnScreen&) = delete;
    double work() const { return work_; }

    bool eventFilter(QObject* object, QEvent* event) override {
        // Sent at the end of a widget's own show, not of one with its parent.
        if (event->type() != QEvent::ShowToParent || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (widget->isVisible() && (widget == &pane_ || widget->parentWidget() == &pane_))
            work_ += double(pane_.children().size());
        return false;
    }

private:
    QWidget& pane_;
    double work_ = 0;
};

QLineEdit* firstPageField(BrowserController& browser) {
    for (const auto& cell : browser.backgroundView().customCells())
        if (auto* value = dynamic_cast<EditValueCell*>(cell.get()); value && value->editTag() == "PAGE")
            if (auto* view = dynamic_cast<QtCellView*>(value->view())) return qobject_cast<QLineEdit*>(view->widget());
    return nullptr;
}

void addLine(BrowserController& browser, const char* tag, const char* contents) {
    const auto person = browser.theRecord();
    person->addStructure(GEDCOMStructure::make(person.get(), 1, tag, contents), person.get(), nullptr, false);
}

class LargePaneRebuilds : public BrowserWindows {
protected:
    struct Door {
        const char* name;
        std::function<void(BrowserController&, GEDCOMDocument&, IndexWindow&)> open;
    };
    static const std::vector<Door>& doors() {
        static const std::vector<Door> all{
            {"a value typed and left with Tab",
             [](BrowserController& browser, GEDCOMDocument&, IndexWindow&) {
                 test::typeOverAndLeave(firstPageField(browser), "p. EDITED");
             }},
            {"Undo", [](BrowserController&, GEDCOMDocument& doc, IndexWindow&) { doc.undo().undo(); }},
            {"Redo", [](BrowserController&, GEDCOMDocument& doc, IndexWindow&) { doc.undo().redo(); }},
            {"a client's new note",
             [](BrowserController& browser, GEDCOMDocument&, IndexWindow&) { addLine(browser, "NOTE", "From a client"); }},
            {"a source linked",
             [](BrowserController& browser, GEDCOMDocument&, IndexWindow&) { addLine(browser, "SOUR", "@S2@"); }},
            {"the window made smaller",
             [](BrowserController& browser, GEDCOMDocument&, IndexWindow&) {
                 browser.resize(browser.width() - 60, browser.height());
             }},
            {"a line stored from the index window's source pane",
             [](BrowserController& browser, GEDCOMDocument&, IndexWindow& index) {
                 QAction* source = recordsItem(browser, BrowserController::kShowSourceTag);
                 ASSERT_NE(source, nullptr);
                 source->trigger();
                 ASSERT_TRUE(QTest::qWaitForWindowActive(&index));
                 QTest::keyClick(index.sourcePane(), Qt::Key_End, Qt::ControlModifier);
                 QTest::keyClick(index.sourcePane(), Qt::Key_Return);
                 QTest::keyClicks(index.sourcePane(), "1 NOTE Stored from the source");
                 // Leaving the pane stores its text.
                 browser.activateWindow();
                 EXPECT_TRUE(QTest::qWaitForWindowActive(&browser));
             }},
        };
        return all;
    }
    struct Measured {
        double cells = 0;
        std::vector<double> work;
    };

    Measured rebuildThroughEachDoor(int events) {
        Measured measured;
        // A pane of one field per citation's page and a static text, which
        // an edit brings up to date by a rebuild.
        useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nShowall RESI\nHideexcess\n");
        useTemplate("RESI Editing.txt", "Show SOUR\nHideexcess\n");
        useTemplate("SOUR Editing.txt", "Show PAGE\nHideexcess\n");
        useTemplate("PAGE Editing.txt", "Cell editvalue\nNewline\n");
        IndexWindow* window = nullptr;
        BrowserController* browser = openRecordOf(window, "person" + std::to_string(events) + ".ged",
                                                  personOfCitedEvents(events).c_str(), "@I1@");
        EXPECT_NE(browser, nullptr);
        if (!browser) return measured;
        // The only window on the screen where the pointer goes.
        browser->move(0, 0);
        settle();
        measured.cells = double(browser->backgroundView().customCells().size());
        for (const Door& door : doors()) {
            SCOPED_TRACE(door.name);
            // The pointer rests over the pane's first citation, where the
            // user clicks to type.
            QLineEdit* field = firstPageField(*browser);
            EXPECT_NE(field, nullptr);
            if (!field) return measured;
            // The index window leaves the place of the pane to the browser.
            for (QWidget* other : QApplication::topLevelWidgets())
                if (other != browser && other->isVisible()) other->move(-4000, 0);
            QCursor::setPos(browser->frameGeometry().bottomRight() + QPoint(20, 20));
            settle();
            QCursor::setPos(field->mapToGlobal(field->rect().center()));
            settle();
            EXPECT_TRUE(field->underMouse());
            const int builds = browser->builds();
            {
                const ShownIntoPaneOnScreen shown(*browser->backgroundWidget());
                door.open(*browser, *doc, *window);
                EXPECT_TRUE(test::processUntil([&] { return browser->builds() > builds && !browser->needsReload(); }));
                measured.work.push_back(shown.work());
            }
            settle();
            EXPECT_TRUE(browser->isVisible());
        }
        return measured;
    }
};

TEST_F(LargePaneRebuilds, CostWorkLinearInTheCellsWhereverThePointerRests) {
    const Measured small = rebuildThroughEachDoor(500);
    const Measured large = rebuildThroughEachDoor(2000);
    ASSERT_GT(small.cells, 0);
    ASSERT_GT(large.cells, 3 * small.cells);
    ASSERT_EQ(small.work.size(), doors().size());
    ASSERT_EQ(large.work.size(), doors().size());
    for (std::size_t i = 0; i < doors().size(); ++i) {
        SCOPED_TRACE(doors()[i].name);
        // Work in proportion to the cells, with room for what a pane of
        // any size does once.
        EXPECT_LE(large.work[i] / large.cells, 1.5 * small.work[i] / small.cells + 1)
            << "work " << small.work[i] << " for " << small.cells << " cells, " << large.work[i] << " for "
            << large.cells;
    }
}

}  // namespace
}  // namespace kl
