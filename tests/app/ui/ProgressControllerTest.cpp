// The progress panel against a task double: the pause that shows no panel
// for quick work and keeps serving workers' hand-offs, the polls (texts,
// counts, bar), Cancel, a click on the panel that reaches the field under
// it, and a real document read cancelled from the panel that comes up
// beside the live windows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ShownPanels.h"
#include "UiTestSupport.h"
#include "app/ProgressTiming.h"
#include "app/ui/FunctionProgress.h"
#include "app/ui/ProgressController.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/WindowSystemKeys.h"
#include "document/GEDCOMDocument.h"
#include "support/Corpus.h"
#include "support/WindowSystemInput.h"

namespace kl {
namespace {

using test::processUntil;
using test::whenModal;
namespace fs = std::filesystem;

// A task whose worker is the test: it runs until told to stop.
class TaskDouble : public KLProgress {
public:
    void progressDidLoad() override { ++loads; }
    double fractionDone() override { return fraction; }
    std::optional<std::string> updateStatusField() override { return status; }
    bool stillRunning() override { return running; }
    void cancelAction() override {
        ++cancels;
        if (stopOnCancel) running = false;
    }

    std::atomic<bool> running{true};
    std::atomic<int> loads{0};
    std::atomic<int> cancels{0};
    std::atomic<double> fraction{0};
    std::optional<std::string> status;  // main thread only
    bool stopOnCancel = false;
};

// A task whose worker tells of its end, as a document's does.
class SignallingTask : public TaskDouble {
public:
    EndSignal* endSignal() override { return &ended; }
    // The worker's last act.
    void finish() {
        running = false;
        ended.notify();
    }
    EndSignal ended;
};

// How a document's road uses the wait and the panel.
bool runLikeADocument(DocumentUI& ui, KLProgress& task, double pause = 1.0) {
    if (!ui.pauseIn(task, pause)) return false;
    ui.runProgress(task, "Working", "Items", 0.05);
    return true;
}

TEST(ProgressPause, AZeroPauseOnlyAsks) {
    TaskDouble task;
    EXPECT_TRUE(ProgressController::pauseIn(task, 0));
    task.running = false;
    EXPECT_FALSE(ProgressController::pauseIn(task, -3));
}

TEST(ProgressPause, ATaskThatEndsWithinThePauseShowsNoPanel) {
    TaskDouble task;
    QtDocumentUI ui;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        task.running = false;
    });
    // A pause of an hour: only the task's end can end it while the test
    // runs, however slowly a loaded machine serves the worker.
    EXPECT_FALSE(runLikeADocument(ui, task, 3600.0));
    worker.join();
    EXPECT_EQ(task.loads, 0);
}

TEST(ProgressPause, ServesAWorkersHandOffsWhileWaiting) {
    QtDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    TaskDouble task;
    std::atomic<bool> handedOff{false};
    std::thread worker([&] {
        // A worker that changes the model through the main thread before it
        // ends: with a sleeping pause it would wait the whole pause, and the
        // panel would appear for work long finished.
        Dispatcher::current().postAndWait([&] { handedOff = true; });
        task.running = false;
    });
    EXPECT_FALSE(ProgressController::pauseIn(task, 3600.0));
    worker.join();
    EXPECT_TRUE(handedOff);
    EXPECT_EQ(task.loads, 0);
}

// A worker that holds the main thread for long slices (an export writing
// its records) stretches each step of the wait: the wait still ends when
// its time is up, not after as many stretched steps as an idle wait takes.
TEST(ProgressPause, EndsWhenItsTimeIsUpHoweverLongItsStepsLast) {
    QtDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    TaskDouble task;
    constexpr auto kSlice = std::chrono::milliseconds(200);
    std::atomic<bool> stop{false}, stopped{false};
    std::atomic<int> served{0};
    std::thread worker([&] {
        while (!stop)
            Dispatcher::current().postAndWait([&] {
                std::this_thread::sleep_for(kSlice);
                ++served;
            });
        stopped = true;
    });
    const double pause = 0.5;
    EXPECT_TRUE(ProgressController::pauseIn(task, pause));
    const int servedInThePause = served;
    stop = true;
    processUntil([&] { return stopped.load(); });
    worker.join();
    // A slice lasts at least its sleep, however loaded the machine: a wait
    // that ends on time serves the slices begun within the pause and the
    // one under way when it ended (three and one here). One that counts
    // steps serves a slice in nearly every one of its checks.
    EXPECT_LE(servedInThePause, 5);
    EXPECT_LT(5, ProgressTiming::pauseChecks(pause) - 1);
}

// Waits of an hour: only the task's end signal can end them while a test
// runs, so a wait that missed the wake-up would hang the test.
TEST(ProgressPause, TheTasksEndSignalEndsTheWaitAtOnce) {
    for (bool withApplicationLoop : {true, false}) {
        SCOPED_TRACE(withApplicationLoop ? "event loop" : "plain thread");
        SignallingTask task;
        std::thread worker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            task.finish();
        });
        if (withApplicationLoop) {
            EXPECT_FALSE(ProgressController::pauseIn(task, 3600.0));
        } else {
            std::atomic<bool> stillRunning{true};
            std::thread waiter([&] { stillRunning = ProgressController::pauseIn(task, 3600.0); });
            waiter.join();
            EXPECT_FALSE(stillRunning);
        }
        worker.join();
    }
}

TEST(ProgressPanel, TheTasksEndSignalClosesThePanelBeforeItsNextPoll) {
    SignallingTask task;
    auto panel = ProgressController::panelFor(task, "Reading", "Records Read");
    std::thread worker;
    whenModal<ProgressController>([&](ProgressController&) {
        worker = std::thread([&] { task.finish(); });
    });
    panel->runModalProgress(3600.0);
    worker.join();
    EXPECT_EQ(panel->result(), QDialog::Accepted);
    EXPECT_EQ(task.cancels, 0);
}

TEST(ProgressPanel, ATaskAlreadyFinishedEndsTheRunAtTheFirstPoll) {
    TaskDouble task;
    task.running = false;
    auto panel = ProgressController::panelFor(task, "Saving", "Records Written");
    panel->runModalProgress(0.01);
    EXPECT_EQ(task.loads, 1);
    EXPECT_EQ(panel->progressStep()->text(), "Saving");
    EXPECT_EQ(panel->numTask()->text(), "Records Written:");
    EXPECT_EQ(task.cancels, 0);
}

TEST(ProgressPanel, OnlyTheLastOfTwoStepTextsIsShown) {
    TaskDouble task;
    auto panel = ProgressController::panelFor(task, "Reading File 'a.ged'", "Records Read");
    panel->show();  // loads the window: the pending texts are shown
    EXPECT_EQ(panel->progressStep()->text(), "Reading File 'a.ged'");
    std::thread worker([&] {
        panel->setStepText("Reading Multimedia Thumbnails");
        panel->setStepText("Adjusting GEDCOM Data");
    });
    worker.join();
    std::vector<QString> shown;
    panel->setPollHook([&](ProgressController& p) { shown.push_back(p.progressStep()->text()); });
    panel->checkProgress();
    panel->checkProgress();
    shown.push_back(panel->progressStep()->text());
    EXPECT_EQ(shown, (std::vector<QString>{"Reading File 'a.ged'", "Adjusting GEDCOM Data", "Adjusting GEDCOM Data"}));
}

TEST(ProgressPanel, PollsShowCountsAndTheFractionOfADeterminateBar) {
    TaskDouble task;
    auto panel = ProgressController::panelFor(task, "Exporting", "Records Exported");
    panel->show();
    EXPECT_TRUE(panel->isIndeterminate());
    EXPECT_EQ(panel->numStatus()->text(), "0");
    task.status = "120";
    task.fraction = 0.5;
    panel->checkProgress();
    EXPECT_EQ(panel->numStatus()->text(), "120");
    EXPECT_EQ(panel->progressBar()->maximum(), 0);  // still busy: the fraction is not shown
    panel->setIndeterminate(false);
    task.status.reset();  // keeps the shown count
    panel->checkProgress();
    EXPECT_EQ(panel->numStatus()->text(), "120");
    EXPECT_EQ(panel->progressBar()->value(), ProgressController::barSteps / 2);
    task.fraction = 7.0;  // a task that overshoots fills the bar, no more
    panel->checkProgress();
    EXPECT_EQ(panel->progressBar()->value(), ProgressController::barSteps);
    // A new count label resets the count.
    panel->setNumberTask("Families Exported");
    panel->checkProgress();
    EXPECT_EQ(panel->numTask()->text(), "Families Exported:");
    EXPECT_EQ(panel->numStatus()->text(), "0");
}

TEST(ProgressPanel, AWorkerSwitchesTheBarThroughTheEventLoop) {
    TaskDouble task;
    auto panel = ProgressController::panelFor(task, "Thumbnails", "Images");
    panel->show();
    std::thread worker([&] { panel->setIndeterminateInThread(false); });
    worker.join();
    EXPECT_TRUE(processUntil([&] { return !panel->isIndeterminate(); }));
    EXPECT_EQ(panel->progressBar()->maximum(), ProgressController::barSteps);
}

TEST(ProgressPanel, CancelTellsTheTaskOnceAndEndsTheRunAtOnce) {
    TaskDouble task;  // its worker is slow to stop: cancel does not end it
    auto panel = ProgressController::panelFor(task, "Merging", "Records Merged");
    whenModal<ProgressController>([](ProgressController& shown) {
        shown.cancelButton()->click();
        shown.cancelButton()->click();
    });
    panel->runModalProgress(0.02);
    EXPECT_EQ(task.cancels, 1);
    EXPECT_TRUE(task.running);
}

// The task ends between two polls and the user's Cancel arrives before the
// next poll would close the panel: the finished task is not told, and the
// run ends as the poll would have ended it.
TEST(ProgressPanel, ACancelArrivingAfterTheTaskFinishedLeavesItsResult) {
    TaskDouble task;
    auto panel = ProgressController::panelFor(task, "Reading File 'a.ged'", "Records Read");
    whenModal<ProgressController>([&](ProgressController& shown) {
        task.running = false;  // the worker has just finished
        shown.cancelButton()->click();
    });
    panel->runModalProgress(600.0);  // no poll comes before the click
    EXPECT_EQ(task.cancels, 0);
    EXPECT_EQ(panel->result(), QDialog::Accepted);
}

TEST(ProgressPanel, CancelCanBeHiddenOrRetitled) {
    TaskDouble task;
    auto panel = ProgressController::panelFor(task, "Saving", "Records Written");
    panel->setCancelTitle("Stop");
    EXPECT_EQ(panel->cancelButton()->text(), "Stop");
    panel->hideCancel();
    panel->show();
    EXPECT_FALSE(panel->cancelButton()->isVisible());
    panel->reject();  // Escape does nothing for work that cannot stop
    EXPECT_EQ(task.cancels, 0);
    EXPECT_TRUE(panel->isVisible());
}

// The panel of work that runs while the windows stay live comes up over
// the field the user goes to, without taking the keyboard. A click on it
// but on its Cancel reaches that field, and the keys typed next go there
// and press nothing on the panel (a Return would cancel the work); a
// click on its Cancel cancels the work once and takes the keyboard from
// nobody. Work that cannot be stopped shows no Cancel, and the panel lets
// every click through.
TEST(ProgressPanel, AClickOnThePanelWhileTheWorkRunsReachesTheFieldUnderIt) {
    namespace ws = test::window_system;
    const struct Case {
        const char* name;
        bool cancellable;
    } cases[] = {{"work with a Cancel", true}, {"work that cannot be stopped", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* field = new QLineEdit(&window);
        field->setGeometry(20, 120, 360, 30);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(processUntil([&] { return window.isActiveWindow(); }));
        const ws::ShowsWithoutActivating desktop;
        class Task : public TaskDouble {
        public:
            explicit Task(bool stoppable) : stoppable_(stoppable) {}
            bool cancellable() const override { return stoppable_; }

        private:
            bool stoppable_;
        } task(c.cancellable);
        const std::shared_ptr<void> shown = ProgressController::showWhileRunning(task, "Exporting", "Records", 0, 0.05);
        ProgressController* panel = nullptr;
        ASSERT_TRUE(processUntil([&] { return (panel = test::shownTopLevel<ProgressController>()) != nullptr; }));
        const auto taken = [] {
            return processUntil([] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
        };
        ASSERT_TRUE(taken());
        EXPECT_TRUE(window.isActiveWindow()) << "the panel took the keyboard as it came up";
        EXPECT_EQ(panel->cancelButton()->isHidden(), !c.cancellable);
        // Its middle over the field; the user clicks there, the field's left.
        const QPoint spot = field->mapToGlobal(QPoint(4, field->height() / 2));
        panel->move(spot - QPoint(panel->width() / 2, panel->height() / 2));
        ASSERT_TRUE(panel->geometry().contains(spot));
        ASSERT_FALSE(panel->cancelButton()->geometry().contains(panel->mapFromGlobal(spot)));
        ws::pause();
        EXPECT_EQ(ws::clickAt(spot, {panel, &window}), &window) << "the panel took the click";
        ws::typeAt(nullptr, "5 MAY 1960");
        ws::pressAt(nullptr, Qt::Key_Return);
        ASSERT_TRUE(taken());
        EXPECT_FALSE(panel->isActiveWindow());
        EXPECT_EQ(field->text(), "5 MAY 1960");
        EXPECT_EQ(task.cancels, 0);
        if (c.cancellable) {
            const QPoint cancel = panel->cancelButton()->mapToGlobal(panel->cancelButton()->rect().center());
            EXPECT_EQ(ws::clickAt(cancel, {panel, &window}), panel);
            EXPECT_TRUE(processUntil([&] { return task.cancels == 1; }));
            ASSERT_TRUE(taken());
            EXPECT_TRUE(window.isActiveWindow()) << "the click on Cancel took the keyboard";
        }
        task.running = false;
    }
}

// The clicks at windows a panel holds are told by the X events Qt drops:
// core button presses, and the X Input extension's, which is how Qt takes
// the mouse wherever the server has it (a click told only that way used to
// pass unrefused, and the keys after it went into the window's focused
// field). Nothing else is a click.
TEST(ClicksAtHeldWindows, AreReadFromCoreAndInputExtensionPresses) {
    constexpr int kOpcode = 131;
    const auto put = [](std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
        std::memcpy(bytes.data() + at, &value, size);
    };
    // type, the extension's opcode and event (generic events only), time and window
    const auto core = [&](unsigned type, std::uint32_t time, std::uint32_t window) {
        std::vector<unsigned char> bytes(32, 0);
        bytes[0] = static_cast<unsigned char>(type);
        put(bytes, 4, time, 4);
        put(bytes, 12, window, 4);
        return bytes;
    };
    const auto input = [&](int opcode, std::uint16_t event, std::uint32_t time, std::uint32_t window) {
        std::vector<unsigned char> bytes(80, 0);
        bytes[0] = 35;
        bytes[1] = static_cast<unsigned char>(opcode);
        put(bytes, 8, event, 2);
        put(bytes, 10, 2, 2);  // the master pointer
        put(bytes, 12, time, 4);
        put(bytes, 16, 1, 4);  // the left button
        put(bytes, 20, 0x1e5, 4);
        put(bytes, 24, window, 4);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<unsigned char> event;
        int opcode;
        WId window;
        unsigned long time;
    } cases[] = {
        {"a core button press", core(4, 7001, 0x3a00017), kOpcode, 0x3a00017, 7001},
        {"a core button press a program sent", core(4 | 0x80, 7002, 0x3a00017), kOpcode, 0x3a00017, 7002},
        {"the input extension's button press", input(kOpcode, 4, 7003, 0x3a00021), kOpcode, 0x3a00021, 7003},
        {"a core button release", core(5, 7004, 0x3a00017), kOpcode, 0, 0},
        {"a key press", core(2, 7005, 0x3a00017), kOpcode, 0, 0},
        {"the input extension's release", input(kOpcode, 5, 7006, 0x3a00021), kOpcode, 0, 0},
        {"the input extension's motion", input(kOpcode, 6, 7007, 0x3a00021), kOpcode, 0, 0},
        {"another extension's generic event", input(kOpcode + 1, 4, 7008, 0x3a00021), kOpcode, 0, 0},
        {"a generic event on a display without the extension", input(kOpcode, 4, 7009, 0x3a00021), -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long time = 0;
        EXPECT_EQ(clickedWindowIn(c.event.data(), c.opcode, &time), c.window);
        EXPECT_EQ(time, c.time);
    }
}

TEST(QtDocumentUITest, RunProgressReturnsOnlyOnceTheTaskHasStopped) {
    TaskDouble task;
    QtDocumentUI ui;
    std::thread worker;
    whenModal<ProgressController>([&](ProgressController& shown) {
        shown.cancelButton()->click();
        worker = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            task.running = false;  // the worker noticed the flag at its next check
        });
    });
    EXPECT_TRUE(runLikeADocument(ui, task, 0.05));
    EXPECT_FALSE(task.running);
    worker.join();
    EXPECT_EQ(task.cancels, 1);
}

TEST(ProgressTask, AnInstallWithoutCancelIsWatchedToItsEnd) {
    std::atomic<bool> running{true};
    std::atomic<int> polls{0};
    FunctionProgress install;
    install.running = [&] { return running.load(); };
    install.status = [&]() -> std::optional<std::string> {
        if (++polls == 3) running = false;  // the worker ends after a few polls
        return std::to_string(polls.load());
    };
    bool cancelShown = true;
    whenModal<ProgressController>([&](ProgressController& panel) { cancelShown = !panel.cancelButton()->isHidden(); });
    EXPECT_TRUE(ProgressController::runTask(install, "Installing System Resources", "Files", 0, 0.01, false));
    EXPECT_FALSE(cancelShown);
    EXPECT_FALSE(running);
    FunctionProgress nothing;  // answers "done" to everything
    EXPECT_FALSE(ProgressController::runTask(nothing, "Nothing", "Items", 1.0, 0.1));
}

// ---- a real document

fs::path writeGeneratedTree(const fs::path& folder) {
    const std::string bytes =
        test::readCorpusBytes(test::corpusFolder() / "generated" / "gen100k_seed20240601.ged.gz");
    if (bytes.empty()) return {};
    const fs::path file = folder / "gen100k.ged";
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

TEST(DocumentProgress, CancelInThePanelStopsTheReadAndTheDocumentIsNotOpened) {
    const fs::path folder = fs::temp_directory_path() / ("kl-progress-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = writeGeneratedTree(folder);
    if (file.empty()) {
        fs::remove_all(folder);
        GTEST_SKIP() << "generated tree not available";
    }
    // The panel comes up on the event loop's next turn instead of after
    // the usual second: an optimised build reads the whole file within that
    // second, and there would be no panel to cancel. A hundred thousand
    // records keep the read going long past the panel's first poll.
    class PanelAtOnce : public QtDocumentUI {
    public:
        std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                           double interval) override {
            return ProgressController::showWhileRunning(
                task, title, label, 0, interval, window(),
                [&task](ProgressController& panel) { followDocumentSteps(panel, dynamic_cast<GEDCOMDocument&>(task)); });
        }
    } ui;
    GEDCOMDocument document;
    document.setUI(&ui);
    QString stepShown;
    bool modal = true;
    test::whenShown<ProgressController>([&](ProgressController& panel) {
        stepShown = panel.progressStep()->text();
        modal = panel.isModal() || QApplication::activeModalWidget() != nullptr;
        panel.cancelButton()->click();
    });
    std::optional<std::pair<bool, std::string>> outcome;
    document.startRead(file, GEDCOMDocument::kGEDCOMType,
                       [&outcome](bool done, const std::string& why) { outcome.emplace(done, why); });
    EXPECT_FALSE(outcome) << "the read goes on while the event loop turns";
    ASSERT_TRUE(processUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->first);
    EXPECT_EQ(outcome->second, "File read cancelled");
    EXPECT_EQ(document.readWriteStatus(), GEDCOMDocument::Cancelled);
    EXPECT_FALSE(document.myFileName());
    EXPECT_EQ(stepShown, "Reading File 'gen100k.ged'");
    EXPECT_FALSE(modal) << "the panel holds no window";
    EXPECT_EQ(test::shownTopLevel<ProgressController>(), nullptr) << "the panel went with the read";
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kl
