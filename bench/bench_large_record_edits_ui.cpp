// Editing in the record window of a large record, laid out by the shipped
// Default Format, with the pointer resting over the pane as a user's does
// after clicking into a field: the window opened (from the request to its
// first paint), one value typed into a field and left with Tab (to the
// paint of the pane rebuilt after it), and Edit > Undo of that value
// (likewise). People of 500, 2,000 and 5,000 cited events and a family of
// 1,000 children.
// Counters: each step's best time over the rounds in milliseconds (open_ms,
// edit_ms, undo_ms), the pane's cells, and for the larger people each
// step's time over the person of 500's (ratio_open, ratio_edit, ratio_undo;
// with four times the cells, a pane rebuilt in time linear in them keeps
// the person of 2,000's near 4).
#include <benchmark/benchmark.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "BrowserBench.h"
#include "../tests/support/LargeRecords.h"
#include "QtBench.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"

namespace {

struct Times {
    double open = 0, edit = 0, undo = 0;
};

// The person of 500 events' times, for the ratios of the larger ones.
std::map<std::string, Times>& measured() {
    static std::map<std::string, Times> times;
    return times;
}

double milliseconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// Until the pane has been built again since `builds`, then painted; false
// when no rebuild came within the bound.
bool waitForRebuild(kl::BrowserController& browser, int builds) {
    QElapsedTimer waited;
    waited.start();
    while (browser.builds() == builds || browser.needsReload()) {
        if (waited.elapsed() > 30 * 60 * 1000) return false;
        QCoreApplication::processEvents();
    }
    browser.repaint();
    return true;
}

// The first value field over a structure of this tag, or under none when
// `empty` (a field that makes its line when typed into).
QLineEdit* fieldOf(kl::BrowserController& browser, const std::string& tag, bool empty) {
    for (const auto& cell : browser.backgroundView().customCells()) {
        auto* value = dynamic_cast<kl::EditValueCell*>(cell.get());
        if (!value || value->editTag() != tag || (value->structure() == nullptr) != empty) continue;
        if (auto* view = dynamic_cast<kl::QtCellView*>(value->view()))
            if (auto* line = qobject_cast<QLineEdit*>(view->widget()); line && !line->isReadOnly()) return line;
    }
    return nullptr;
}

void send(QWidget* to, QEvent::Type type, int key, const QString& text = {},
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(to, &event);
}

void press(QWidget* to, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    send(to, QEvent::KeyPress, key, text, modifiers);
    send(to, QEvent::KeyRelease, key, text, modifiers);
}

// A click into the field, its text selected and typed over.
void typeOver(QLineEdit* line, const QString& text) {
    line->setFocus(Qt::MouseFocusReason);
    press(line, Qt::Key_A, {}, Qt::ControlModifier);
    for (QChar c : text) press(line, c.toUpper().unicode(), QString(c));
}

struct Edit {
    std::string tag;
    bool empty;  // the field shows no line yet
    QString typed;
};

void editAndUndo(benchmark::State& state, const std::string& name, const std::string& gedcom,
                 const std::string& recordID, const Edit& edit) {
    bench::BrowserWindow w(gedcom + "0 @I999999@ INDI\n1 NAME Small /Window/\n0 TRLR\n", "@I999999@");
    const auto record = w.doc.gedcomModel().recordWithID(recordID);
    if (!record) {
        state.SkipWithError("no such record");
        return;
    }
    // The best of the rounds: what the machine's other work adds is noise.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    Times times{kNone, kNone, kNone};
    std::size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.windows->closeAllBrowsers();
        bench::BrowserWindow::settle();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        auto* handle = static_cast<kl::BrowserController::Handle*>(w.windows->openRecordBrowser(record));
        kl::BrowserController* browser = handle ? handle->controller() : nullptr;
        if (!browser || !waitForRebuild(*browser, 0)) {
            state.SkipWithError("the record's pane was not built");
            return;
        }
        times.open = std::min(times.open, milliseconds(clock));
        cells = browser->backgroundView().customCells().size();

        state.PauseTiming();
        QLineEdit* line = fieldOf(*browser, edit.tag, edit.empty);
        if (!line) {
            state.SkipWithError("no field to type into");
            return;
        }
        // The pointer rests over the field clicked into.
        QCursor::setPos(line->mapToGlobal(line->rect().center()));
        bench::BrowserWindow::settle();
        typeOver(line, edit.typed);
        state.ResumeTiming();
        clock.restart();
        int builds = browser->builds();
        press(line, Qt::Key_Tab);
        if (!waitForRebuild(*browser, builds)) {
            state.SkipWithError("the edit rebuilt no pane");
            return;
        }
        times.edit = std::min(times.edit, milliseconds(clock));

        state.PauseTiming();
        QCoreApplication::processEvents();  // the turn's undo group closes
        state.ResumeTiming();
        clock.restart();
        builds = browser->builds();
        w.doc.undo().undo();
        if (!waitForRebuild(*browser, builds)) {
            state.SkipWithError("the undo rebuilt no pane");
            return;
        }
        times.undo = std::min(times.undo, milliseconds(clock));
    }
    state.counters["cells"] = double(cells);
    state.counters["open_ms"] = times.open;
    state.counters["edit_ms"] = times.edit;
    state.counters["undo_ms"] = times.undo;
    measured()[name] = times;
    if (const auto small = measured().find("person500");
        small != measured().end() && name != small->first && name.starts_with("person")) {
        state.counters["ratio_open"] = times.open / small->second.open;
        state.counters["ratio_edit"] = times.edit / small->second.edit;
        state.counters["ratio_undo"] = times.undo / small->second.undo;
    }
}

// The first citation's page typed over.
void BM_EditPersonOfCitedEvents(benchmark::State& state) {
    const int events = int(state.range(0));
    editAndUndo(state, "person" + std::to_string(events), kl::test::personOfCitedEvents(events), "@I1@",
                Edit{"PAGE", false, "p. EDITED"});
}
BENCHMARK(BM_EditPersonOfCitedEvents)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditPersonOfCitedEvents)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A marriage date typed into the empty field.
void BM_EditFamilyOf1000Children(benchmark::State& state) {
    editAndUndo(state, "family1000", kl::test::familyOfChildren(1000), "@F1@", Edit{"DATE", true, "5 MAY 1790"});
}
BENCHMARK(BM_EditFamilyOf1000Children)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return bench::runQtBenchmarks(argc, argv); }
