#include "app/ui/MainLoopRequest.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/EndRequests.h"
#include "foundation/MainThreadHold.h"

namespace kl {

namespace {

int& mainLoopLevel() {
    static int level = 0;
    return level;
}

// The editors of a whole text and whether each holds typing not stored.
std::vector<std::pair<QPointer<QObject>, std::function<bool()>>>& typedEditors() {
    static std::vector<std::pair<QPointer<QObject>, std::function<bool()>>> editors;
    return editors;
}

bool typingUnstored() {
    auto& editors = typedEditors();
    std::erase_if(editors, [](const auto& editor) { return editor.first.isNull(); });
    return std::any_of(editors.begin(), editors.end(), [](const auto& editor) { return editor.second(); });
}

int& actsUnderWay() {
    static int acts = 0;
    return acts;
}

// A nested loop with nothing to end (a network fetch's wait) is looked at
// again after this long rather than at every turn of it.
constexpr int kLookAgainMilliseconds = 20;


// A question an end closes: by the button its Escape stands for, else
// without an answer.
void closeQuestion(QMessageBox& box) {
    if (box.property(MainLoopRequest::kClosesUnanswered).toBool()) {
        box.done(QDialog::Rejected);
        return;
    }
    // The message box's own choice: the button it gave Escape (Cancel, the
    // only button, the one rejecting or saying No).
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &escape);
    // None of its buttons stands for Escape: no answer at all, which every
    // asker takes as the choice that changes nothing.
    if (box.isVisible()) box.done(QDialog::Rejected);
}

// Ends every nested loop that can be ended as its Cancel does.
void endNestedLoops() {
    QDrag::cancel();
    std::vector<QPointer<QWidget>> tried;
    const auto triedBefore = [&tried](QWidget* widget) {
        return std::any_of(tried.begin(), tried.end(), [widget](const QPointer<QWidget>& one) { return one == widget; });
    };
    // Innermost first: a menu, then the modal windows from the newest. One
    // that stays up (its Cancel refused) is tried again at the next turn.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (triedBefore(popup)) break;
        tried.emplace_back(popup);
        popup->close();
    }
    const auto end = [](QWidget& up) {
        if (auto* box = qobject_cast<QMessageBox*>(&up))
            closeQuestion(*box);
        else if (auto* dialog = qobject_cast<QDialog*>(&up))
            dialog->reject();
        else
            up.close();
    };
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (triedBefore(modal)) break;
        tried.emplace_back(modal);
        end(*modal);
    }
    // Then those that hold no modality but have code waiting under their loop.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->property(MainLoopRequest::kLoopWithoutModality).toBool() &&
            !triedBefore(window)) {
            tried.emplace_back(window);
            end(*window);
        }
}

}  // namespace

MainLoopRequest::MainLoopRequest(std::function<void()> again, QObject* parent)
    : QObject(parent), again_(std::move(again)) {}

MainLoopRequest::~MainLoopRequest() = default;

int MainLoopRequest::exec() {
    const int outer = std::exchange(mainLoopLevel(), QThread::currentThread()->loopLevel() + 1);
    const int status = QApplication::exec();
    mainLoopLevel() = outer;
    return status;
}

bool MainLoopRequest::inMainLoop() { return QThread::currentThread()->loopLevel() <= mainLoopLevel(); }

void MainLoopRequest::whenInMainLoop(QObject& context, std::function<void()> step) {
    if (inMainLoop()) {
        step();
        return;
    }
    QTimer::singleShot(kLookAgainMilliseconds, &context, [context = QPointer<QObject>(&context), step = std::move(step)] {
        if (context) whenInMainLoop(*context, step);
    });
}

void MainLoopRequest::holdClientsWhileTheUserAnswers() {
    static QPointer<QTimer> watcher;
    MainThreadHold::setUserAnswering(
        [] {
            // A question, a dialog, a panel or a menu that runs its own
            // loop has code waiting under it; so does a question over the
            // whole program. A sheet left on a window without a loop of its
            // own (a notice after opening a file) holds nobody up.
            if (!QCoreApplication::instance()) return false;
            const QWidget* modal = QApplication::activeModalWidget();
            return !MainLoopRequest::inMainLoop() || (modal && modal->windowModality() == Qt::ApplicationModal) ||
                   EndRequests::operationWaits() || typingUnstored();
        },
        [] {
            if (!watcher) {
                if (!QCoreApplication::instance()) return;
                watcher = new QTimer(QCoreApplication::instance());
                watcher->setInterval(kLookAgainMilliseconds);
                // Served from a call of its own, not from the tick: a
                // request served may run a loop of its own (a client's
                // question), and a timer does not tick inside its own
                // handler, so the ones still waiting would not be looked
                // at while that loop runs.
                QObject::connect(watcher, &QTimer::timeout, watcher, [] {
                    QMetaObject::invokeMethod(
                        watcher,
                        [] {
                            if (!MainThreadHold::serveHeldForUser() && watcher) watcher->stop();
                        },
                        Qt::QueuedConnection);
                });
            }
            if (!watcher->isActive()) watcher->start();
        });
}

void MainLoopRequest::holdClientsWhileTyped(QObject& editor, std::function<bool()> unstored) {
    typedEditors().emplace_back(&editor, std::move(unstored));
}

MainLoopRequest::Acting::Acting() { ++actsUnderWay(); }

MainLoopRequest::Acting::~Acting() { --actsUnderWay(); }

bool MainLoopRequest::mayActNow() {
    if (pending_) return false;
    const bool nested = !MainLoopRequest::inMainLoop();
    const bool up = QApplication::activePopupWidget() || QApplication::activeModalWidget();
    // Asked again while the quit asks or saves: its own questions and
    // panels stay, and its answer stands.
    if (actsUnderWay() > 0 && (nested || up || EndRequests::operationWaits())) return false;
    // A save runs to its end, a consolidation is cancelled: either way the
    // request comes back once the operation's wait is over.
    if (EndRequests::holdWhileOperationsWait([self = QPointer<MainLoopRequest>(this)] {
            if (self) self->comeBack(false);
        })) {
        pending_ = true;
        settling_ = true;
        return false;
    }
    if (!nested && !up) {
        if (!settling_) return true;
        settling_ = false;
        comeBack(false);
        return false;
    }
    settling_ = true;
    // On its way before anything ends: what a loop's end opens (a sheet's
    // answer that asks again) meets the request in its own loop.
    comeBack(nested && !up);
    endNestedLoops();
    return false;
}

void MainLoopRequest::comeBack(bool later) {
    pending_ = true;
    const auto back = [this] {
        pending_ = false;
        if (again_) again_();
    };
    if (later)
        QTimer::singleShot(kLookAgainMilliseconds, this, back);
    else
        QMetaObject::invokeMethod(this, back, Qt::QueuedConnection);
}

}  // namespace kl
