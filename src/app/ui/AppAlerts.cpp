#include "app/ui/AppAlerts.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QVariant>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

#include "app/ui/FocusedText.h"
#include "app/ui/MainLoopRequest.h"
#include "app/ui/WindowSystemKeys.h"

namespace kl {

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The window system's hint on a window that is to map without the keyboard.
constexpr const char* kShownWithoutActivating = "_q_showWithoutActivating";

}  // namespace

// A sheet over `window`, by the rule of what comes up unasked. Qt's X11
// platform asks for the keyboard for every modal window it maps, hint or
// not: a sheet that comes up while the user is elsewhere (typing in
// another window of the program, answering its question, or in another
// program) holds no modality, and waits over its window, marked, for the
// user to go to it.
void AppAlerts::openSheetUnasked(QDialog& box, const QWidget& window) {
    const bool elsewhere = keyboardElsewhere(window.window());
    box.setWindowModality(elsewhere ? Qt::NonModal : Qt::WindowModal);
    showUnasked(box, elsewhere, [&box, elsewhere] {
        if (elsewhere)
            box.show();
        else
            box.open();
    });
}

void AppAlerts::bringForwardUnasked(QWidget& window) {
    showUnasked(window, keyboardElsewhere(&window), [&window] {
        window.show();
        window.raise();
    });
}

QMessageBox* AppAlerts::makeBox(AlertButtons::Style style, const std::string& message, const Title& informative,
                                QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(style == AlertButtons::Critical ? QMessageBox::Critical : QMessageBox::Information);
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setText(qtext(message));
    if (informative) box->setInformativeText(qtext(*informative));
    // What an alert says (a path, an address, a reason to look up) can be
    // selected and copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->objectName() == QLatin1String("qt_msgbox_informativelabel"))
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return box;
}

bool AppAlerts::keyboardElsewhere(const QWidget* own) {
    if (QApplication::activePopupWidget()) return true;
    // The window system's own word on where the keyboard is: its window,
    // and the widget there that has it.
    QWidget* active = QApplication::activeWindow();
    if (!active) {
        // Between windows (a question answered, a panel or a record window
        // closed) the keyboard is on its way to the window that had it
        // before, and that is where the user is: another program's too,
        // where the user went from a window of this one.
        if (const auto away = keyboardAway()) {
            if (!*away) return true;
            active = topLevelShownIn(*away);
            if (!active) return false;
        } else if (keyboardEverHeld()) {
            return false;
        } else {
            // Before any, unless nothing of this one is up yet (the files of
            // its start are read).
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog))
                    return true;
            return false;
        }
    }
    if (own && active == own->window()) return false;
    // A question being answered, or a field that takes what the user
    // types (after a paste, a Select All or a word deleted with Ctrl as
    // much as after a letter), not a list or a button that merely holds
    // the focus.
    if (QApplication::activeModalWidget()) return true;
    return focused_text::typingIn(*active);
}

void AppAlerts::showUnasked(QWidget& window, bool elsewhere, const std::function<void()>& show) {
    const auto shown = [&] {
        if (show)
            show();
        else
            window.show();
    };
    if (!elsewhere) {
        shown();
        window.raise();
        window.activateWindow();
        return;
    }
    // The window system leaves the keyboard where it is (a window shown
    // so gets no input time, and no window manager focuses it); the hint is
    // taken as the window maps, and a later show is the user's own.
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    // A window made already took the hint as it was made; it is given again.
    if (QWindow* handle = window.windowHandle()) handle->setProperty(kShownWithoutActivating, true);
    shown();
    if (QWindow* handle = window.windowHandle()) handle->setProperty(kShownWithoutActivating, QVariant());
    window.setAttribute(Qt::WA_ShowWithoutActivating, false);
    QApplication::alert(&window);
}

int AppAlerts::execUnasked(QDialog& dialog) {
    if (!keyboardElsewhere(nullptr)) return dialog.exec();
    const QPointer<QDialog> alive(&dialog);
    dialog.setWindowModality(Qt::NonModal);
    dialog.setResult(0);
    dialog.setProperty(MainLoopRequest::kLoopWithoutModality, true);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    showUnasked(dialog, true);
    if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
    if (!alive) return QDialog::Rejected;
    dialog.setProperty(MainLoopRequest::kLoopWithoutModality, QVariant());
    return dialog.result();
}

void AppAlerts::simpleOKAlert(const std::string& message, const Title& informative, QWidget* window,
                              AlertButtons::Style style) {
    if (!window) {
        runAlert(style, message, informative, AlertButtons(std::nullopt, std::nullopt, std::nullopt));
        return;
    }
    QMessageBox* box = makeBox(style, message, informative, window->window());
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    openSheetUnasked(*box, *window);
}

bool& AppAlerts::askingOverTyping() {
    static bool asking = false;
    return asking;
}

AppAlerts::OverTyping::OverTyping() : outer_(std::exchange(askingOverTyping(), true)) {
    window_ = QApplication::activeWindow();
    if (!window_) return;
    QWidget* editor = focused_text::editorIn(*window_);
    if (!editor) return;
    field_ = editor;
    selection_ = focused_text::selection(*editor);
    text_ = focused_text::wholeText(*editor);
}

AppAlerts::OverTyping::~OverTyping() {
    askingOverTyping() = outer_;
    // A question still up (or one that came up meanwhile) keeps the keyboard.
    if (!field_ || !window_ || !window_->isVisible() || field_->window() != window_ ||
        QApplication::activeModalWidget())
        return;
    // Whatever came up gave the keyboard to another window, or none, when
    // it went: the user goes on typing where they were.
    if (window_->focusWidget() != field_ && field_->isVisible()) field_->setFocus(Qt::ActiveWindowFocusReason);
    if (!window_->isActiveWindow()) {
        window_->raise();
        window_->activateWindow();
    }
    // Typed on meanwhile (the alert came up without the keyboard), the
    // field's caret is where those keys left it.
    if (selection_ && focused_text::wholeText(*field_) == text_ && focused_text::selection(*field_) != *selection_)
        focused_text::select(*field_, (*selection_)[0], (*selection_)[1]);
}

void AppAlerts::criticalAlert(const std::string& message, const Title& informative, QWidget* window) {
    simpleOKAlert(message, informative, window, AlertButtons::Critical);
}

void AppAlerts::infoAlert(const std::string& message, const Title& informative, QWidget* window) {
    simpleOKAlert(message, informative, window, AlertButtons::Informational);
}

int AppAlerts::runCriticalAlert(const std::string& message, const Title& informative, const Title& def,
                                const Title& alt, const Title& other) {
    return runAlert(AlertButtons::Critical, message, informative, AlertButtons(def, alt, other));
}

int AppAlerts::runInfoAlert(const std::string& message, const Title& informative, const Title& def,
                            const Title& alt, const Title& other) {
    return runAlert(AlertButtons::Informational, message, informative, AlertButtons(def, alt, other));
}

std::vector<QPushButton*> AppAlerts::addButtons(QMessageBox& box, const AlertButtons& buttons) {
    std::vector<QPushButton*> added;
    for (const auto& title : buttons.titles()) {
        // One role for all keeps the buttons in the order they were added.
        added.push_back(buttons.ownOK() ? box.addButton(QMessageBox::Ok)
                                        : box.addButton(qtext(title), QMessageBox::ActionRole));
    }
    box.setDefaultButton(added.front());
    if (const auto escape = buttons.escapeIndex()) box.setEscapeButton(added[*escape]);
    return added;
}

int AppAlerts::response(QMessageBox& box, const std::vector<QPushButton*>& added, const AlertButtons& buttons) {
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i]) return AlertButtons::responseForIndex(i);
    return buttons.responseWithoutButton();
}

int AppAlerts::runAlert(AlertButtons::Style style, const std::string& message, const Title& informative,
                        const AlertButtons& buttons) {
    std::unique_ptr<QMessageBox> box(makeBox(style, message, informative, nullptr));
    const auto added = addButtons(*box, buttons);
    box->exec();
    return response(*box, added, buttons);
}

namespace {

// Whether the person closed the window (its close button, the window
// manager): the alert then answers with its Cancel. A close by the program
// comes the same way but is no answer.
class ClosedByPerson : public QObject {
public:
    explicit ClosedByPerson(QWidget& window) { window.installEventFilter(this); }
    bool closed() const { return closed_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && event->spontaneous()) closed_ = true;
        return false;
    }

private:
    bool closed_ = false;
};

}  // namespace

std::optional<int> AppAlerts::runAlertOrClose(AlertButtons::Style style, const std::string& message,
                                              const Title& informative, const AlertButtons& buttons,
                                              const std::function<void(QDialog&)>& up) {
    std::unique_ptr<QMessageBox> box(makeBox(style, message, informative, nullptr));
    const auto added = addButtons(*box, buttons);
    // The box names its Cancel as clicked when it is merely closed, by
    // anyone: only a button's own click, or the person's close, answers.
    QAbstractButton* pressed = nullptr;
    for (QPushButton* button : added)
        QObject::connect(button, &QAbstractButton::clicked, box.get(), [&pressed, button] { pressed = button; });
    const ClosedByPerson person(*box);
    if (up) up(*box);
    execUnasked(*box);
    if (!pressed && person.closed()) pressed = box->clickedButton();
    for (std::size_t i = 0; i < added.size(); ++i)
        if (pressed == added[i]) return AlertButtons::responseForIndex(i);
    return std::nullopt;
}

void AppAlerts::beginAlertSheet(QWidget* window, AlertButtons::Style style, const std::string& message,
                                const Title& informative, const AlertButtons& buttons,
                                std::function<void(int response)> done) {
    if (!window) {
        const int answer = runAlert(style, message, informative, buttons);
        if (done) done(answer);
        return;
    }
    QMessageBox* box = makeBox(style, message, informative, window->window());
    const auto added = addButtons(*box, buttons);
    QObject::connect(box, &QDialog::finished, box, [box, added, buttons, done = std::move(done)] {
        box->deleteLater();
        if (done) done(response(*box, added, buttons));
    });
    openSheetUnasked(*box, *window);
}

bool AppAlerts::isDarkMode() {
    const QPalette palette = QApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

}  // namespace kl
