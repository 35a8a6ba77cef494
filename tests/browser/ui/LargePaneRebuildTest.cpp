// The record window of a person of many cited events rebuilt, with the
// pointer resting over its pane, after a value typed and left with Tab, its
// Undo and a client's change. The work a rebuild does grows as
// the pane's cells do, not as their square: Qt looks for the widget under
// the pointer through all the pane's widgets each time a widget is shown
// into a pane already on screen, so cells shown there one by one cost the
// square of their number.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEvent>
#include <QLineEdit>

#include <array>
#include <functional>
#include <string>

#include "browser/ui/BrowserTestSupport.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"
#include "support/FieldTyping.h"

namespace kl {
namespace {

std::string personOfCitedEvents(int events) {
    std::string text = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Wren /Ashby/\n1 SEX F\n";
    for (int i = 1; i <= events; ++i)
        text += "1 RESI\n2 DATE 1 MAR " + std::to_string(1700 + i % 300) + "\n2 PLAC Town" + std::to_string(i % 50) +
                "\n2 SOUR @S1@\n3 PAGE p. " + std::to_string(i) + "\n";
    return text + "0 @S1@ SOUR\n1 TITL Parish register\n0 TRLR\n";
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

struct Door {
    const char* name;
    std::function<void(BrowserController&, GEDCOMDocument&)> open;
};

QLineEdit* firstPageField(BrowserController& browser) {
    for (const auto& cell : browser.backgroundView().customCells())
        if (auto* value = dynamic_cast<EditValueCell*>(cell.get()); value && value->editTag() == "PAGE")
            if (auto* view = dynamic_cast<QtCellView*>(value->view())) return qobject_cast<QLineEdit*>(view->widget());
    return nullptr;
}

const std::array<Door, 3> kDoors{{
    {"a value typed and left with Tab",
     [](BrowserController& browser, GEDCOMDocument&) { test::typeOverAndLeave(firstPageField(browser), "p. EDITED"); }},
    {"Undo", [](BrowserController&, GEDCOMDocument& doc) { doc.undo().undo(); }},
    {"a client's new note",
     [](BrowserController& browser, GEDCOMDocument&) {
         const auto person = browser.theRecord();
         person->addStructure(GEDCOMStructure::make(person.get(), 1, "NOTE", "Told by a client"), person.get(),
                              nullptr, false);
     }},
}};

class LargePaneRebuilds : public BrowserWindows {
protected:
    struct Measured {
        double cells = 0;
        std::array<double, kDoors.size()> work{};
    };

    Measured rebuildThroughEachDoor(int events) {
        Measured measured;
        IndexWindow* window = nullptr;
        BrowserController* browser = openRecordOf(window, "person" + std::to_string(events) + ".ged",
                                                  personOfCitedEvents(events).c_str(), "@I1@");
        EXPECT_NE(browser, nullptr);
        if (!browser) return measured;
        // The only window where the pointer goes, on the screen.
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != browser && other->isVisible()) other->move(-4000, 0);
        browser->move(0, 0);
        settle();
        measured.cells = double(browser->backgroundView().customCells().size());
        for (std::size_t i = 0; i < kDoors.size(); ++i) {
            SCOPED_TRACE(kDoors[i].name);
            // The pointer rests over the pane's first citation, where the
            // user clicks to type.
            QLineEdit* field = firstPageField(*browser);
            EXPECT_NE(field, nullptr);
            if (!field) return measured;
            QCursor::setPos(browser->frameGeometry().bottomRight() + QPoint(20, 20));
            settle();
            QCursor::setPos(field->mapToGlobal(field->rect().center()));
            settle();
            EXPECT_TRUE(field->underMouse());
            const int builds = browser->builds();
            {
                const ShownIntoPaneOnScreen shown(*browser->backgroundWidget());
                kDoors[i].open(*browser, *doc);
                EXPECT_TRUE(test::processUntil([&] { return browser->builds() > builds && !browser->needsReload(); }));
                measured.work[i] = shown.work();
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
    for (std::size_t i = 0; i < kDoors.size(); ++i) {
        SCOPED_TRACE(kDoors[i].name);
        // Work in proportion to the cells, with room for what a pane of
        // any size does once.
        EXPECT_LE(large.work[i] / large.cells, 1.5 * small.work[i] / small.cells + 1)
            << "work " << small.work[i] << " for " << small.cells << " cells, " << large.work[i] << " for "
            << large.cells;
    }
}

}  // namespace
}  // namespace kl
