/*
 * Each worker here turns a script's argument dictionary into a modal dialog, runs it and passes
 * the outcome both to its caller and, when there is one, to the target. A ForClient is made first
 * in each worker: it takes the question of the client that is asking, decides whether the dialog
 * may go up, and must be told right before the dialog's loop starts and right after it ends. A
 * dialog that may not go up is never run, yet the target still gets an answer, so the waiting
 * script can go on. PersonsCancel supplies what the file panels cannot tell by themselves, namely
 * who closed them.
 */
#include "scripting/ui/ScriptDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>

#include "app/AlertButtons.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/MainLoopRequest.h"
#include "foundation/Logger.h"
#include "foundation/PlainFileName.h"
#include "model/ISScripting.h"
#include "scripting/ClientQuestions.h"
#include "scripting/ScriptDialogArguments.h"
#include "scripting/ui/UserInputPanel.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

void answer(ISInterpreter* target, Value value) {
    if (target) target->setReturnValue(std::move(value));
}

// A missing key and a value that is not a string both give nullopt, so callers can fall back with
// value_or. An empty string counts as given and is passed on.
std::optional<std::string> text(const Dictionary& arguments, const char* key) {
    const Value* value = arguments.get(key);
    if (!value || !value->isString()) return std::nullopt;
    return *value->string();
}

// Extensions "txt" and "ged" give "*.txt *.ged". No extensions give an empty string, on which the
// callers set no filter at all.
QString nameFilter(const std::vector<std::string>& extensions) {
    if (extensions.empty()) return {};
    QStringList patterns;
    for (const std::string& extension : extensions) patterns << QStringLiteral("*.") + qt(extension);
    return patterns.join(' ');
}

// The document window in front: a main window other than the dialog's.
QWidget* frontDocumentWindow(const QWidget& dialog) {
    // An active dialog or no active window at all makes the cast fail, and the search below takes
    // over. Qt promises no stacking order for topLevelWidgets, so that fallback is simply a
    // visible main window.
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow())) return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &dialog && widget->isVisible() && qobject_cast<QMainWindow*>(widget)) return widget;
    return nullptr;
}

// The question a client's request asks, while its dialog is up: taken
// down when the caller's time is up or the caller leaves, and answered
// only when the person answered it. Nothing for an internal script's.
class ForClient {
public:
    // The pointer is null when no client waits. Each method below then steps aside: mayAsk allows
    // the dialog, and up and down do nothing.
    ForClient() : question_(ClientQuestions::take()) {}

    // False when the question must not go up at all.
    bool mayAsk() { return !question_ || ClientQuestions::mayAsk(*question_); }
    // Just before the dialog's loop runs.
    void up(QDialog& dialog) {
        if (!question_) return;
        // Only the person answers it: the program ending closes it with no
        // button pressed, whatever its buttons.
        dialog.setProperty(MainLoopRequest::kClosesUnanswered, true);
        // A withdrawal rejects the dialog, which ends its loop and lets the worker go on to
        // down(). The QPointer turns the call into nothing once the dialog has been destroyed.
        shown_.emplace(*question_, [dialog = QPointer<QDialog>(&dialog)] {
            if (dialog) dialog->reject();
        });
        if (question_->deadline) {
            // Rounded up so that the timer does not fire before the deadline: 0.4 ms left becomes
            // 1 ms, not 0. A deadline already past is clamped to 0 and fires as soon as the
            // dialog's loop runs; a very distant one is capped at what an int of milliseconds
            // holds.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*question_->deadline -
                                                                           ClientQuestions::Clock::now());
            timer_ = std::make_unique<QTimer>();
            timer_->setSingleShot(true);
            QObject::connect(timer_.get(), &QTimer::timeout, [this] { shown_->withdraw(ClientQuestions::kTimeUp); });
            timer_->start(static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
        }
        Logger::log("A question waits for its answer, asked by {}", question_->client);
    }
    // Once the dialog's loop is over.
    void down(bool byPerson) {
        // The timer goes before shown_, because its handler dereferences shown_ and must not fire
        // once that is empty.
        timer_.reset();
        if (shown_) shown_->close(byPerson);
        shown_.reset();
    }

private:
    ClientQuestions::Question* question_;
    std::optional<ClientQuestions::Shown> shown_;
    std::unique_ptr<QTimer> timer_;
};

// Tells the person's own way out of a file panel (its Cancel, Escape, the
// window's close button) from the program closing it, which rejects the
// panel the same way: Escape and the close button finish the panel while
// their event is delivered.
class PersonsCancel : public QObject {
public:
    // Must be made once the panel has its button boxes, as only those present now are connected.
    // The box covers the Cancel button; the two flags set in eventFilter cover Escape and the
    // close button.
    explicit PersonsCancel(QDialog& dialog) : dialog_(dialog) {
        for (QDialogButtonBox* buttons : dialog.findChildren<QDialogButtonBox*>())
            connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelled_ = true; });
        // The dialog finishes inside the delivery of the key or close event, so a flag still set
        // here means the person did it. A reject() from a timer or a withdrawal arrives with both
        // flags false.
        connect(&dialog, &QDialog::finished, this, [this] {
            if (escaping_ || closing_) cancelled_ = true;
        });
        // The filter sits on the application since a key press goes to whichever child has the
        // focus, not to the dialog itself.
        qApp->installEventFilter(this);
    }
    ~PersonsCancel() override { qApp->removeEventFilter(this); }
    bool cancelled() const { return cancelled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only events from the window system are spontaneous. A close() made by the program sends
        // one that is not, and so is not taken for the person's.
        if (!event->spontaneous()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (widget != &dialog_ && !dialog_.isAncestorOf(widget))) return false;
        // The filter runs before the widget gets the event, so the flag is up by the time Escape
        // rejects the dialog. Another key or a release takes it down again.
        if (event->type() == QEvent::KeyPress)
            escaping_ = static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel);
        else if (event->type() == QEvent::KeyRelease)
            escaping_ = false;
        else if (event->type() == QEvent::Close)
            closing_ = widget == &dialog_;
        // The filter only watches; returning true would swallow the event and the panel would not
        // react.
        return false;
    }

private:
    QDialog& dialog_;
    bool escaping_ = false;
    bool closing_ = false;
    bool cancelled_ = false;
};

// Runs a file panel for a script: whether the person chose or cancelled it.
bool runForPerson(FilePanel& dialog, ForClient& client) {
    // Has to live through the whole loop below, as it learns of the cancel while the panel runs.
    const PersonsCancel person(dialog);
    client.up(dialog);
    const bool accepted = AppAlerts::execUnasked(dialog) == QDialog::Accepted;
    // A cancel by the person is an answer too. Only a panel closed by the program or by the
    // deadline is reported as not answered.
    client.down(accepted || person.cancelled());
    return accepted;
}

// Runs an input or a list panel for a script: its answer, none when it may
// not go up.
Array runForPerson(UserInputPanel& panel, ForClient& client) {
    // A refusal returns before up(), so there is nothing for down() to close.
    if (!client.mayAsk()) return {};
    client.up(panel);
    Array result = panel.runModalUserInput();
    client.down(panel.answered());
    return result;
}

}  // namespace

std::string ScriptDialogs::doUserOptionCommand(const Dictionary& arguments, ISInterpreter* target) {
    const ScriptDialogArguments::Alert alert = ScriptDialogArguments::alert(arguments);
    // Titles past the end are nullopt: with two buttons, title(2) gives the alert no third one.
    auto title = [&](std::size_t n) -> AppAlerts::Title {
        return n < alert.buttons.size() ? AppAlerts::Title(alert.buttons[n]) : std::nullopt;
    };
    ForClient client;
    std::optional<int> response;
    if (client.mayAsk()) {
        // The box exists only inside runAlertOrClose, so up() is handed in as a callback. No value
        // comes back when the alert closes without a button, and that, like a refusal, is passed
        // on below as 0.
        response = AppAlerts::runAlertOrClose(AlertButtons::Style::Critical, alert.message, alert.informative,
                                              AlertButtons(title(0), title(1), title(2)),
                                              [&client](QDialog& box) { client.up(box); });
        client.down(response.has_value());
    }
    std::string result = ScriptDialogArguments::alertAnswer(alert, response.value_or(0));
    answer(target, Value(result));
    return result;
}

std::string ScriptDialogs::argsOpenFile(const Dictionary& arguments, ISInterpreter* target) {
    ForClient client;
    // Only the key's presence counts; its value is not looked at.
    const bool files = arguments.get("ForFile") != nullptr;
    const bool multiple = ScriptDialogArguments::openAllowsMultiple(arguments);
    FilePanel dialog(nullptr, {});
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowTitle(qt(text(arguments, "title").value_or(files ? "Open a file" : "Choose a folder")));
    if (auto prompt = text(arguments, "prompt")) dialog.setLabelText(QFileDialog::Accept, qt(*prompt));
    if (files) {
        dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        const QString filter = nameFilter(ScriptDialogArguments::extensions(arguments));
        if (!filter.isEmpty()) dialog.setNameFilter(filter);
    } else {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    if (const auto start = ScriptDialogArguments::openStart(arguments); start.folder)
        dialog.startAt(qt(start.folder->string()));
    // The order matters: the panel runs only if the question may go up, and an accepted panel
    // without any file counts as a cancel.
    const bool chosen = client.mayAsk() && runForPerson(dialog, client) && !dialog.chosenFiles().isEmpty();
    const QStringList paths = chosen ? dialog.chosenFiles() : QStringList();
    std::string result = chosen ? paths.front().toStdString() : std::string();
    // Choosing /a and /b hands the target both paths while the caller gets "/a". After a cancel
    // the target gets an empty list, not an empty string.
    if (multiple) {
        Array list;
        for (const QString& path : paths) list.emplace_back(path.toStdString());
        answer(target, Value(std::move(list)));
    } else {
        answer(target, Value(result));
    }
    return result;
}

std::string ScriptDialogs::argsUserSaveFile(const Dictionary& arguments, ISInterpreter* target) {
    ForClient client;
    FilePanel dialog(nullptr, {});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which a save needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (auto title = text(arguments, "title")) dialog.setWindowTitle(qt(*title));
    if (auto prompt = text(arguments, "prompt")) dialog.setLabelText(QFileDialog::Accept, qt(*prompt));
    const QString filter = nameFilter(ScriptDialogArguments::extensions(arguments));
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    const auto start = ScriptDialogArguments::saveStart(arguments);
    if (start.folder) dialog.startAt(qt(start.folder->string()));
    if (!start.name.empty()) dialog.selectFile(qt(plainFileName(start.name)));
    const bool chosen = client.mayAsk() && runForPerson(dialog, client) && !dialog.chosenFiles().isEmpty();
    std::string result = chosen ? dialog.chosenFiles().front().toStdString() : std::string();
    answer(target, Value(result));
    return result;
}

// When the question may not go up, both the caller and the target get an empty array without a
// clicked title, so readers must check its size first.
Array ScriptDialogs::doUserInputCommand(const Dictionary& arguments, ISInterpreter* target) {
    ForClient client;
    UserInputPanel panel(ScriptDialogArguments::input(arguments));
    Array result = runForPerson(panel, client);
    answer(target, Value(result));
    return result;
}

Array ScriptDialogs::userChoiceCommand(const Dictionary& arguments, ISInterpreter* target) {
    ForClient client;
    UserListPanel panel(ScriptDialogArguments::list(arguments));
    Array result = runForPerson(panel, client);
    answer(target, Value(result));
    return result;
}

void ScriptDialogs::positionWindow(QWidget& dialog) {
    QWidget* window = frontDocumentWindow(dialog);
    if (!window) return;
    // Frame sizes include the title bar and borders, so the centring is right to the eye. A window
    // at x 100, y 50 and 1000 wide puts a 400 wide dialog at x 400, y 130; a dialog wider than the
    // window sticks out equally on both sides.
    const QRect frame = window->frameGeometry();
    dialog.move(frame.x() + (frame.width() - dialog.frameGeometry().width()) / 2, frame.y() + 80);
}

}  // namespace kl
