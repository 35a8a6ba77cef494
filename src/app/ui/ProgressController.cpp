#include "app/ui/ProgressController.h"

#include <QApplication>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "app/ProgressTiming.h"
#include "app/ui/InputRegion.h"
#include "app/ui/WindowCascade.h"
#include "app/ui/WindowSystemKeys.h"
#include "foundation/EndRequests.h"

namespace kl {

namespace {

constexpr int kPauseStepMilliseconds = 1000 / ProgressTiming::pauseStepsPerSecond;

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// One step of a wait. On the GUI thread the step runs a local event loop
// that leaves user input alone, so workers waiting in postAndWait are
// served, and that the task's end signal ends at once; elsewhere (no
// application) it sleeps, or waits for the end signal.
void serveOneStep(KLProgress& task) {
    QCoreApplication* app = QCoreApplication::instance();
    const auto step = std::chrono::milliseconds(kPauseStepMilliseconds);
    EndSignal* signal = task.endSignal();
    if (!app || QThread::currentThread() != app->thread()) {
        if (signal)
            signal->waitFor(step, [&task] { return !task.stillRunning(); });
        else
            std::this_thread::sleep_for(step);
        return;
    }
    QEventLoop loop;
    EndSignal::Listening listening;
    if (signal) {
        listening = signal->listen([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        // An end told before the listener was in place would be missed.
        if (!task.stillRunning()) return;
    }
    QTimer::singleShot(kPauseStepMilliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The task's wait, for the program's end requests: they wait for it, or
// cancel it when that is what its Cancel is for.
EndRequests::OperationWait operationWait(KLProgress& task) {
    if (!task.cancelledByEndRequest()) return EndRequests::OperationWait();
    return EndRequests::OperationWait([&task] { task.cancelAction(); });
}

// A window the user went to (a click, Alt+Tab) while an application-modal
// panel held it: the click never reached a field, and the window's focus
// field is not where the user meant to type. Once the panel is gone, and the
// window manager hands that window the keyboard, its keys are refused with
// a beep until the user clicks into it, so that none lands in the field the
// window happened to have focused. A click anywhere, or the keyboard back at
// the window the user was at when the panel came up, ends the watch.
class KeysAfterRefusedClick : public QObject {
public:
    KeysAfterRefusedClick(QWindow* userWasAt, QWindow* wentTo) : userWasAt_(userWasAt) {
        // Goes with the application at the latest.
        setParent(qApp);
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &KeysAfterRefusedClick::keyboardAt);
        keyboardAt(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : wentTo);
    }
    // Freed with the application, there is none left to ask.
    ~KeysAfterRefusedClick() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (event->spontaneous()) deleteLater();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!refused_ || !event->spontaneous()) return false;
            QWidget* top = topLevelOf(watched);
            if (!top || top->windowHandle() != refused_) return false;
            // Its focus is the field the user typed in or clicked into there
            // before the panel: the keys go on where they left off.
            QWidget* last = lastUserPlaceIn(*top);
            if (QWidget* focus = top->focusWidget(); focus && last && (focus == last || focus->isAncestorOf(last))) {
                deleteLater();
                return false;
            }
            if (event->type() == QEvent::KeyPress) QApplication::beep();
            return true;
        }
        default: return false;
        }
    }

private:
    void keyboardAt(QWindow* window) {
        if (!window) return;
        if (window == userWasAt_) {
            deleteLater();
            return;
        }
        refused_ = window;
    }

    QPointer<QWindow> userWasAt_;
    QPointer<QWindow> refused_;
};

// The clicks the window system sends to the windows the panel holds, which
// Qt drops before any widget sees them.
class ClicksAtHeldWindows : public QAbstractNativeEventFilter {
public:
    explicit ClicksAtHeldWindows(std::function<void(QWindow*)> clicked) : clicked_(std::move(clicked)) {
        qApp->installNativeEventFilter(this);
    }
    ~ClicksAtHeldWindows() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        unsigned long time = 0;
        const WId at = clickedWindow(type, message, &time);
        // One click told again for another device is refused once.
        if (!at || (at == lastAt_ && time == lastTime_)) return false;
        lastAt_ = at;
        lastTime_ = time;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->internalWinId() == at && top->windowHandle()) clicked_(top->windowHandle());
        return false;
    }

private:
    std::function<void(QWindow*)> clicked_;
    WId lastAt_ = 0;
    unsigned long lastTime_ = 0;
};

}  // namespace

std::unique_ptr<ProgressController> ProgressController::panelFor(KLProgress& task, const std::string& title,
                                                                 const std::string& message, QWidget* parent) {
    auto panel = std::make_unique<ProgressController>(task, parent);
    panel->setStepText(title);
    panel->setNumberTask(message);
    return panel;
}

bool ProgressController::pauseIn(KLProgress& task, double seconds) {
    const EndRequests::OperationWait waiting = operationWait(task);
    const std::int64_t checks = ProgressTiming::pauseChecks(seconds);
    // A step lasts as long as what the main thread serves in it: a worker
    // that holds the main thread for a long slice stretches each step, and
    // counting steps alone would show the panel long after its time.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> until;
    if (seconds > 0 && seconds < 1e6)
        until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (std::int64_t i = 0; i < checks; ++i) {
        if (!task.stillRunning()) return false;
        if (until && Clock::now() >= *until) break;
        serveOneStep(task);
    }
    return task.stillRunning();
}

void ProgressController::waitWhileRunning(KLProgress& task) {
    const EndRequests::OperationWait waiting = operationWait(task);
    while (task.stillRunning()) serveOneStep(task);
}

bool ProgressController::runTask(KLProgress& task, const std::string& title, const std::string& label, double pause,
                                 double interval, bool cancellable, QWidget* parent) {
    if (!pauseIn(task, pause)) return false;
    auto panel = panelFor(task, title, label, parent);
    if (!cancellable) panel->hideCancel();
    panel->runModalProgress(interval);
    panel->close();
    waitWhileRunning(task);
    return true;
}

namespace {

// The panel of a task that runs while the windows stay live, from the
// moment it is asked for until its handle goes.
class PanelWhileRunning : public QObject {
public:
    PanelWhileRunning(KLProgress& task, std::string title, std::string label, double interval, QWidget* parent,
                      std::function<void(ProgressController&)> follow)
        : task_(task),
          title_(std::move(title)),
          label_(std::move(label)),
          interval_(interval),
          parent_(parent),
          follow_(std::move(follow)) {}
    ~PanelWhileRunning() override {
        if (panel_) panel_->close();
    }
    void showAfter(double pause) {
        QTimer::singleShot(std::max(0, static_cast<int>(std::lround(pause * 1000))), this, [this] { show(); });
    }

private:
    void show() {
        if (!task_.stillRunning()) return;
        panel_ = ProgressController::panelFor(task_, title_, label_, parent_);
        if (follow_) follow_(*panel_);
        // It comes up without taking the keyboard and holds no window:
        // whatever the user does meanwhile goes where they do it.
        panel_->setWindowModality(Qt::NonModal);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->passClicksThrough();
        poll_.setInterval(std::max(1, static_cast<int>(std::lround(interval_ * 1000))));
        QObject::connect(&poll_, &QTimer::timeout, panel_.get(), &ProgressController::checkProgress);
        poll_.start();
        panel_->show();
    }

    KLProgress& task_;
    std::string title_;
    std::string label_;
    double interval_;
    QPointer<QWidget> parent_;
    std::function<void(ProgressController&)> follow_;
    QTimer poll_;
    std::unique_ptr<ProgressController> panel_;
};

}  // namespace

std::shared_ptr<void> ProgressController::showWhileRunning(KLProgress& task, const std::string& title,
                                                           const std::string& label, double pause, double interval,
                                                           QWidget* parent,
                                                           std::function<void(ProgressController&)> follow) {
    if (!QCoreApplication::instance()) return nullptr;
    auto shown = std::make_shared<PanelWhileRunning>(task, title, label, interval, parent, std::move(follow));
    shown->showAfter(pause);
    return shown;
}

ProgressController::ProgressController(KLProgress& task, QWidget* parent)
    : QDialog(parent),
      progressObject_(task),
      progressStep_(new QLabel(this)),
      numTask_(new QLabel(this)),
      numStatus_(new QLabel(this)),
      progressBar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QString::fromLatin1(windowAutosaveName));
    setWindowTitle(QCoreApplication::applicationName());
    progressStep_->setMinimumWidth(360);
    progressBar_->setTextVisible(false);
    auto* counts = new QHBoxLayout;
    counts->addWidget(numTask_);
    counts->addWidget(numStatus_, 1);
    counts->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressStep_);
    layout->addWidget(progressBar_);
    layout->addLayout(counts);
    connect(cancelButton_, &QPushButton::clicked, this, &ProgressController::cancelTask);
    // Keys typed at the panel press nothing: a space or Return meant for a
    // field would otherwise cancel the work. Escape still cancels.
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    cancelButton_->setAutoDefault(false);
}

ProgressController::~ProgressController() = default;

void ProgressController::showEvent(QShowEvent* event) {
    updateInputRegion();
    QDialog::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        windowDidLoad();
    }
}

void ProgressController::passClicksThrough() {
    // It may come up over the field the user goes to next, or a click meant
    // for a field may come just as it comes up there: the click reaches the
    // field, and the keys typed after it go there. A panel clicked would
    // take them instead, and give the keyboard back to the field left
    // behind as it closes, where the rest of them would go. Only its Cancel
    // takes a click, and even that takes the keyboard from nobody.
    passesClicks_ = true;
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // Without the window manager's frame it draws an edge of its own.
    unframed_ = unframedToLetClicksThrough(*this);
    cancelButton_->installEventFilter(this);
    if (isVisible()) updateInputRegion();
}

void ProgressController::updateInputRegion() {
    if (!passesClicks_) return;
    QRegion clickable;
    if (cancelButton_->isVisibleTo(this)) clickable = QRegion(cancelButton_->geometry());
    setInputRegion(*this, clickable);
}

bool ProgressController::eventFilter(QObject* watched, QEvent* event) {
    // Wherever the layout puts Cancel, that is where the panel takes clicks.
    if (watched == cancelButton_)
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent: updateInputRegion(); break;
        default: break;
        }
    return QDialog::eventFilter(watched, event);
}

void ProgressController::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!unframed_) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ProgressController::windowDidLoad() {
    WindowCascade& frames = WindowCascade::shared();
    frames.setFrameUsingName(this, windowAutosaveName);
    frames.setFrameAutosaveName(this, windowAutosaveName);
    numTask_->clear();
    numStatus_->clear();
    progressBar_->setValue(0);
    setIndeterminate(true);
    checkStepText();
    checkNumberTask();
    progressObject_.progressDidLoad();
    if (!progressObject_.cancellable()) hideCancel();
}

void ProgressController::runModalProgress(double interval) {
    cancelled_ = false;
    QTimer poll;
    poll.setInterval(std::max(1, static_cast<int>(std::lround(interval * 1000))));
    connect(&poll, &QTimer::timeout, this, &ProgressController::checkProgress);
    poll.start();
    // The worker's end is shown at once, not at the next poll.
    EndSignal::Listening listening;
    if (EndSignal* signal = progressObject_.endSignal())
        listening = signal->listen([this] { QMetaObject::invokeMethod(this, &ProgressController::checkProgress, Qt::QueuedConnection); });
    if (!progressObject_.stillRunning())
        QMetaObject::invokeMethod(this, &ProgressController::checkProgress, Qt::QueuedConnection);
    setWindowModality(Qt::ApplicationModal);
    std::optional<EndRequests::OperationWait> waiting;
    if (progressObject_.cancelledByEndRequest())
        waiting.emplace([this] { QMetaObject::invokeMethod(this, &ProgressController::cancelTask, Qt::QueuedConnection); });
    else
        waiting.emplace();
    // The panel holds every window: one the user goes to meanwhile (a click
    // the panel refuses) is told so at once.
    const QPointer<QWindow> userWasAt = QGuiApplication::focusWindow();
    QPointer<QWindow> wentTo;
    const auto refused = [this, &wentTo](QWindow* at) {
        // A question the work asks over the panel is no window it holds.
        if (!at || at == windowHandle() || at->modality() != Qt::NonModal || at->type() == Qt::Popup ||
            at->type() == Qt::ToolTip)
            return;
        wentTo = at;
        QApplication::beep();
        QApplication::alert(this);
    };
    const QMetaObject::Connection going = connect(qApp, &QGuiApplication::focusWindowChanged, this, refused);
    {
        const ClicksAtHeldWindows clicks(refused);
        exec();
    }
    disconnect(going);
    poll.stop();
    if (wentTo && wentTo != userWasAt) new KeysAfterRefusedClick(userWasAt, wentTo);
}

void ProgressController::checkProgress() {
    if (!progressObject_.stillRunning()) {
        done(QDialog::Accepted);
        return;
    }
    if (pollHook_) pollHook_(*this);
    if (!progressObject_.cancellable()) hideCancel();
    checkStepText();
    checkNumberTask();
    if (auto status = progressObject_.updateStatusField()) numStatus_->setText(qtext(*status));
    if (!indeterminate_) {
        const double fraction = progressObject_.fractionDone();
        const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
        progressBar_->setValue(static_cast<int>(std::lround(clamped * barSteps)));
    }
    progressBar_->update();
}

void ProgressController::cancelTask() {
    // A second click before the run has ended must not cancel twice; work
    // that cannot be stopped is not told.
    if (cancelled_ || !progressObject_.cancellable()) return;
    cancelled_ = true;
    // The task may have finished after the last poll, with the click already
    // on its way: the run ends as the poll would have ended it, and the
    // finished result stands.
    if (!progressObject_.stillRunning()) {
        done(QDialog::Accepted);
        return;
    }
    progressObject_.cancelAction();
    done(QDialog::Rejected);
}

void ProgressController::reject() {
    if (!cancelButton_->isHidden()) cancelTask();
}

void ProgressController::setIndeterminate(bool indeterminate) {
    indeterminate_ = indeterminate;
    // A range of 0 to 0 is Qt's busy (animated) bar.
    progressBar_->setRange(0, indeterminate ? 0 : barSteps);
}

void ProgressController::setIndeterminateInThread(bool indeterminate) {
    QMetaObject::invokeMethod(this, [this, indeterminate] { setIndeterminate(indeterminate); }, Qt::QueuedConnection);
}

void ProgressController::hideCancel() { cancelButton_->hide(); }

void ProgressController::setCancelTitle(const std::string& title) { cancelButton_->setText(qtext(title)); }

void ProgressController::checkStepText() {
    if (auto text = nextStepText_.take()) progressStep_->setText(qtext(*text));
}

void ProgressController::checkNumberTask() {
    if (auto text = nextNumberTask_.take()) {
        numTask_->setText(qtext(*text + ":"));
        numStatus_->setText(QStringLiteral("0"));
    }
}

}  // namespace kl
