/*
 * Shows one script run at a time: its title, a busy bar, a Stop button and the output. A run
 * begins with initForScript or restart, which reset the state and collapse the panel; it ends in
 * processFinished, processFailedToLaunch or doneTitle. The task reports back through the process
 * callbacks, while a live run server, when set, takes over errors and stopping. Text is queued in
 * pending_ and reaches the text box in slices from the event loop. isRunning_ guards the whole:
 * while it is set the panel refuses to close, and once it is cleared late progress and messages
 * are ignored.
 */
#include "scripting/ui/AppleScriptActivePanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <sstream>

#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"
#include "app/ui/AppAlerts.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptStatusTexts.h"
#include "scripting/ui/TaskWrapper.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AppleScriptActivePanel::AppleScriptActivePanel(UserDefaults& defaults)
    : QDialog(nullptr, Qt::Tool), defaults_(defaults), myTask_(std::make_unique<TaskWrapper>(*this)) {
    setWindowTitle(tr("Script"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    // The panel is sized by hand (collapsed and expanded); the layout only
    // places its parts.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    scriptName_ = new QLabel(this);
    scriptName_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(scriptName_);
    auto* row = new QHBoxLayout;
    scriptActive_ = new QProgressBar(this);
    // An empty range makes the bar a busy indicator without a value.
    scriptActive_->setRange(0, 0);
    scriptActive_->setTextVisible(false);
    scriptActive_->setMaximumHeight(14);
    row->addWidget(scriptActive_, 1);
    abortButton_ = new QPushButton(tr("Stop"), this);
    // Otherwise Return in the dialog could press Stop.
    abortButton_->setAutoDefault(false);
    row->addWidget(abortButton_);
    layout->addLayout(row);
    scriptResult_ = new QPlainTextEdit(this);
    scriptResult_->setReadOnly(true);
    scriptResult_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    scriptResult_->hide();
    layout->addWidget(scriptResult_, 1);
    connect(abortButton_, &QPushButton::clicked, this, [this] { abortScript(); });
    setMinimumSize(260, collapsedHeight);
    resize(420, collapsedHeight);
    // Comes last, so a saved frame overrides the default size and can be held to the minimum width
    // set above.
    restoreFrame();
}

AppleScriptActivePanel::~AppleScriptActivePanel() = default;

// ---- a run begins

void AppleScriptActivePanel::initForScript(const std::string& title) {
    holdName_ = title;
    runServe_.reset();
    windowDidLoad();
}

void AppleScriptActivePanel::restart(const std::string& title) {
    holdName_ = title;
    // Unlike initForScript, this first ends the child of an earlier run, before the flags and text
    // are reset for the new one.
    myTask_->stopProcess(true);
    windowDidLoad();
    runServe_.reset();
}

void AppleScriptActivePanel::windowDidLoad() {
    // Taken before the collapse at the end of this method, so the box later reopens at the height
    // the user gave it. A collapsed panel yields smallestExpandedHeight if that is larger.
    resultHeight_ = std::max(smallestExpandedHeight, height());
    isRunning_ = true;
    hasOutput_ = false;
    stopped_ = false;
    failed_ = false;
    scriptName_->setText(qt(ScriptStatusTexts::runningMessage(holdName_, -1)));
    // Drops text of the previous run still waiting to be shown; a flush already queued then finds
    // nothing and returns.
    pending_.clear();
    endsAtLineStart_ = true;
    scriptResult_->clear();
    scriptResult_->hide();
    scriptActive_->setRange(0, 0);
    scriptActive_->show();
    // Stays hidden until processStarted reports a child.
    abortButton_->hide();
    setHeightKeepingTop(collapsedHeight);
}

void AppleScriptActivePanel::showWindow() {
    if (isVisible()) {
        raise();
        return;
    }
    // A run a client started, or the end of one, comes up beside the user's
    // typing, not into it.
    AppAlerts::showUnasked(*this, AppAlerts::keyboardElsewhere(this));
}

// Held weakly: the panel does not keep the server alive, and once it is gone errors and Stop go to
// the panel and the child directly.
void AppleScriptActivePanel::setRunServe(std::shared_ptr<RunServer> server) { runServe_ = server; }

void AppleScriptActivePanel::runCommand(std::vector<std::string> arguments,
                                        const std::optional<TaskCommand::Environment>& environment,
                                        const std::optional<std::filesystem::path>& folder) {
    myTask_->setArguments(std::move(arguments));
    myTask_->startProcess(folder, environment);
}

void AppleScriptActivePanel::processStarted() {
    taskStartTime_ = std::chrono::steady_clock::now();
    hasOutput_ = false;
    abortButton_->show();
}

// ---- while it runs

void AppleScriptActivePanel::showFractionDone(double fraction) {
    // Progress that arrives after the end must not overwrite the closing title.
    if (isRunning_) scriptName_->setText(qt(ScriptStatusTexts::runningMessage(holdName_, fraction)));
}

void AppleScriptActivePanel::showScriptMessage(const std::string& text) {
    // Leaves hasOutput_ alone: only appended output, not messages, keeps the panel open after a
    // sound run.
    if (!isRunning_ || text.empty()) return;
    showResultsBox();
    appendText(qt(shownMessage(text)));
}

// A null text only empties the box. Waiting text is dropped too, or it would appear after the
// clearing.
void AppleScriptActivePanel::clearScriptMessage(const std::string* text) {
    if (!isRunning_) return;
    showResultsBox();
    pending_.clear();
    endsAtLineStart_ = true;
    scriptResult_->clear();
    if (text) appendText(qt(*text) + '\n');
}

void AppleScriptActivePanel::appendOutput(const std::string& text) {
    hasOutput_ = true;
    showResultsBox();
    appendText(qt(text));
}

void AppleScriptActivePanel::appendError(const std::string& text) {
    // With a live server the error text goes there and hasOutput_ is not touched here.
    if (auto server = runServe_.lock()) {
        server->outputError(text, nullptr);
        return;
    }
    appendOutput(text);
}

void AppleScriptActivePanel::abortScript() {
    // Set before anything is stopped, so that processFinished reports a stop whatever status the
    // child ends with.
    stopped_ = true;
    if (auto server = runServe_.lock()) {
        server->setControl(RunServer::Killed);
        return;
    }
    myTask_->stopProcess(true);
}

void AppleScriptActivePanel::failScript(const std::string& reason) {
    // The reason is passed on before the child is stopped; failed_ then makes processFinished show
    // the error title without consulting the exit status.
    appendError(reason);
    failed_ = true;
    myTask_->stopProcess(true);
}

bool AppleScriptActivePanel::runsAProcess() const { return myTask_->findRunning(); }

bool AppleScriptActivePanel::isTaskScript() const {
    return myTask_->findRunning() || !runServe_.expired();
}

// ---- the end of a run

void AppleScriptActivePanel::processFinished(int status) {
    // Empty when no start was reported, and then no time is logged.
    if (taskStartTime_) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - *taskStartTime_;
        std::ostringstream seconds;
        seconds << took.count();
        Logger::log("Script '{}' run in {} seconds", holdName_, seconds.str());
    }
    taskStartTime_.reset();
    runServe_.reset();
    abortButton_->hide();
    // A run that already said how it ended (an internal script's failure)
    // keeps that word.
    if (!isRunning_) return;
    // A run the user stopped did not finish: the panel says so, output or
    // not, rather than that it is done or failed.
    if (stopped_) {
        doneTitle("", stoppedCode);
        return;
    }
    // The reason was already given by failScript, so only the title changes.
    if (failed_) {
        doneTitle("", 2);
        return;
    }
    // A failing child is told apart from a sound one, silent or not.
    if (status != 0) {
        // Status 3 reads "exit status 3"; a negative one, such as -9, reads "ended by a signal".
        doneTitle(status > 0 ? "exit status " + std::to_string(status) : std::string("ended by a signal"), 2);
        return;
    }
    // A sound run that printed nothing just closes the panel, without a closing title. isRunning_
    // is cleared before hiding, as doneTitle is not reached.
    if (!hasOutput_) {
        isRunning_ = false;
        hide();
        return;
    }
    doneTitle("", 1);
}

void AppleScriptActivePanel::processFailedToLaunch(const std::string& reason) {
    taskStartTime_.reset();
    abortButton_->hide();
    doneTitle(reason, 2);
}

// Code 1 means done and stoppedCode means stopped; every other code shows the error title.
void AppleScriptActivePanel::doneTitle(const std::string& text, int code) {
    if (!isVisible()) showWindow();
    scriptName_->setText(qt(code == 1             ? ScriptStatusTexts::doneMessage(holdName_)
                            : code == stoppedCode ? ScriptStatusTexts::stoppedMessage(holdName_)
                                                  : ScriptStatusTexts::errorMessage(holdName_)));
    // A real range ends the busy animation; windowDidLoad sets the empty one again.
    scriptActive_->setRange(0, 1);
    scriptActive_->hide();
    showResultsBox();
    if (!text.empty()) {
        // The closing text starts a line of its own.
        if (!endsAtLineStart_) appendText(QStringLiteral("\n"));
        appendText(qt(text));
        hasOutput_ = true;
    }
    isRunning_ = false;
    saveFrame();
}

// ---- layout

void AppleScriptActivePanel::setHeightKeepingTop(int height) {
    if (this->height() == height) return;
    // A top-level window's resize keeps its top-left corner.
    resize(width(), height);
}

void AppleScriptActivePanel::showResultsBox() {
    // Asks for the box's own hidden flag, because isVisible would also be false while the whole
    // panel is hidden.
    if (!scriptResult_->isHidden()) return;
    scriptResult_->show();
    setHeightKeepingTop(resultHeight_);
}

void AppleScriptActivePanel::appendText(const QString& text) {
    if (text.isEmpty()) return;
    pending_ += text;
    // Describes the end of all text appended so far, including what is still waiting in pending_.
    endsAtLineStart_ = text.endsWith('\n');
    queueFlush();
}

void AppleScriptActivePanel::queueFlush() {
    // One timer serves a whole burst of appends. Naming the panel as its context cancels the call
    // if the panel is destroyed first.
    if (flushQueued_) return;
    flushQueued_ = true;
    QTimer::singleShot(0, this, [this] { flushOutput(flushLimit); });
}

// One turn of the event loop shows at most `limit` characters, so a flood
// of output never holds up the rest of the application for long.
void AppleScriptActivePanel::flushOutput(qsizetype limit) {
    // Cleared first, so that queueFlush below can arm the next turn.
    flushQueued_ = false;
    if (pending_.isEmpty()) return;
    // A cursor of its own appends at the end without moving the user's cursor in the box.
    QTextCursor cursor(scriptResult_->document());
    cursor.movePosition(QTextCursor::End);
    if (pending_.size() <= limit) {
        cursor.insertText(pending_);
        pending_.clear();
    } else {
        // With a limit of 4 and a high surrogate at index 3, the cut becomes 3 and the whole pair
        // goes into the next turn.
        qsizetype cut = limit;
        // Never split a surrogate pair.
        if (pending_.at(cut - 1).isHighSurrogate()) --cut;
        cursor.insertText(pending_.left(cut));
        pending_.remove(0, cut);
        queueFlush();
    }
    scriptResult_->verticalScrollBar()->setValue(scriptResult_->verticalScrollBar()->maximum());
}

QString AppleScriptActivePanel::statusText() const { return scriptName_->text(); }

QString AppleScriptActivePanel::outputText() {
    // Everything waiting is shown first, in one slice, so the caller gets the complete text.
    flushOutput(pending_.size());
    return scriptResult_->toPlainText();
}

bool AppleScriptActivePanel::outputShown() const { return !scriptResult_->isHidden(); }
bool AppleScriptActivePanel::stopShown() const { return !abortButton_->isHidden(); }

// ---- closing

void AppleScriptActivePanel::closeEvent(QCloseEvent* event) {
    if (isRunning_) {
        QApplication::beep();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AppleScriptActivePanel::reject() {
    // Escape reaches a dialog here and not through closeEvent, so the same guard is needed in
    // both.
    if (isRunning_) {
        QApplication::beep();
        return;
    }
    QDialog::reject();
}

void AppleScriptActivePanel::hideEvent(QHideEvent* event) {
    // Also covers the hiding after a silent run, which does not pass through doneTitle.
    saveFrame();
    QDialog::hideEvent(event);
}

void AppleScriptActivePanel::saveFrame() {
    const QRect frame = geometry();
    // Four numbers separated by spaces, x y width height, in the order restoreFrame reads them:
    // "100 80 420 300".
    defaults_.setObject(Value(std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                              std::to_string(frame.width()) + " " + std::to_string(frame.height())),
                        frameKey);
}

void AppleScriptActivePanel::restoreFrame() {
    const auto frame = defaults_.stringForKey(frameKey);
    if (!frame) return;
    std::istringstream in(*frame);
    int x = 0, y = 0, w = 0, h = 0;
    // Text with too few numbers or a size that is not positive leaves the default frame in place.
    if (!(in >> x >> y >> w >> h) || w <= 0 || h <= 0) return;
    // Sizes below the minimum are raised: a stored width of 200 becomes 260.
    setGeometry(x, y, std::max(w, minimumWidth()), std::max(h, collapsedHeight));
}

}  // namespace kl
