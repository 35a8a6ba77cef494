// Keys the user types while the program waits for a worker: in the wait's
// first moment (before any panel), at a window behind the progress panel,
// and at the panel itself while still typing on. None reaches a field or a
// shortcut while the worker runs; once it has ended, each is typed into the
// field of the window it was typed at, in the order typed, and a key typed
// after the wait waits behind them. The panel's own key is an Escape
// typed after a pause: it cancels the work. A click given meanwhile takes
// effect in its turn, where it was given: the keys after it go there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "app/ui/FunctionProgress.h"
#include "app/ui/KeysHeldForWork.h"
#include "app/ui/ProgressController.h"
#include "app/ui/WindowSystemKeys.h"
#include "support/TypedKeys.h"

namespace kl {
namespace {

using test::spinUntil;

// A window with two fields, and a shortcut of its own (F5) that acts on the
// next turn, as a menu's command does, and notes the first field's text
// then; its Count button, which takes no focus, does the same.
class FieldWindow : public QMainWindow {
public:
    explicit FieldWindow(const QString& title) {
        setWindowTitle(title);
        auto* fields = new QWidget(this);
        auto* layout = new QVBoxLayout(fields);
        field = new QLineEdit(fields);
        second = new QLineEdit(fields);
        auto* count = new QPushButton("Count", fields);
        count->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(field);
        layout->addWidget(second);
        layout->addWidget(count);
        setCentralWidget(fields);
        auto* action = new QAction("Count", this);
        action->setShortcut(QKeySequence(Qt::Key_F5));
        addAction(action);
        connect(action, &QAction::triggered, this, [this] {
            QTimer::singleShot(0, this, [this] {
                ++shortcuts;
                textAtShortcut = field->text();
            });
        });
        connect(count, &QPushButton::clicked, action, &QAction::trigger);
        button = count;
        // F6 asks a question on the next turn, as leaving a date that is
        // none does, and notes the field's text while it is up.
        auto* ask = new QAction("Ask", this);
        ask->setShortcut(QKeySequence(Qt::Key_F6));
        addAction(ask);
        connect(ask, &QAction::triggered, this, [this] {
            QTimer::singleShot(0, this, [this] {
                QMessageBox question(QMessageBox::Question, "Ask", "Go on?", QMessageBox::Ok, this);
                test::whenModal<QMessageBox>([this](QMessageBox& shown) {
                    // The turns a key typed after the question would take.
                    test::spinUntil([] { return false; }, 100);
                    textWhileAsked = field->text();
                    shown.accept();
                });
                question.exec();
                ++asked;
            });
        });
        resize(300, 120);
    }
    QLineEdit* field;
    QLineEdit* second;
    QPushButton* button;
    int shortcuts = 0;
    QString textAtShortcut;
    int asked = 0;
    QString textWhileAsked;
};

// The work the program waits for: running until the test ends it.
struct Work {
    std::atomic<bool> running{true};
    std::atomic<int> cancels{0};
    FunctionProgress progress;
    Work() {
        progress.running = [this] { return running.load(); };
        progress.cancel = [this] {
            ++cancels;
            running = false;
        };
    }
};

bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

class KeysHeldForWorkTest : public ::testing::Test {
public:
    void SetUp() override {
        watchInputTimes();
        window = std::make_unique<FieldWindow>("Typing");
        window->show();
        ASSERT_TRUE(activate(*window));
        window->field->setFocus();
        keys.type("4 APR 17");
        ASSERT_EQ(window->field->text(), "4 APR 17");
    }
    // The wait for `work`: its first moment only, or the panel at once;
    // `meanwhile` runs in the wait (in the panel's, when it shows).
    void waitFor(Work& work, bool panel, std::function<void()> meanwhile) {
        if (panel) {
            test::whenModal<ProgressController>([meanwhile](ProgressController&) { meanwhile(); });
        } else {
            QTimer::singleShot(0, [meanwhile] { meanwhile(); });
        }
        // A pause of an hour: only the test's end of the work ends it.
        ProgressController::runTask(work.progress, "Saving", "Records", panel ? 0 : 3600, 0.05);
    }
    std::unique_ptr<FieldWindow> window;
    test::TypedKeys keys;
};

// Each moment of a wait and where the user's keys go then: typed at the
// window, they wait for the work's end whenever they come; typed at the
// panel they are the window's while the user types on.
TEST_F(KeysHeldForWorkTest, KeysTypedWhileAWorkerRunsReachTheirFieldInOrderOnceItEnds) {
    struct Moment {
        const char* name;
        bool panel;
        std::function<void(KeysHeldForWorkTest&)> type;
    };
    const Moment moments[] = {
        {"in the wait's first moment", false, [](KeysHeldForWorkTest& t) { t.keys.type("77"); }},
        {"at the window behind the panel", true,
         [](KeysHeldForWorkTest& t) { t.keys.typeAt(*t.window, "77"); }},
        {"at the panel, typing on", true,
         [](KeysHeldForWorkTest& t) { t.keys.typeAt(*QApplication::activeModalWidget(), "77"); }},
        {"at the window, then on at the panel", true,
         [](KeysHeldForWorkTest& t) {
             t.keys.typeAt(*t.window, "7");
             t.keys.typeAt(*QApplication::activeModalWidget(), "7");
         }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        window->field->setText("4 APR 17");
        window->field->setFocus();
        keys.type(" ");
        keys.press(Qt::Key_Backspace);
        Work work;
        std::string duringTheWork;
        waitFor(work, moment.panel, [&] {
            moment.type(*this);
            duringTheWork = window->field->text().toStdString();
            work.running = false;
        });
        EXPECT_EQ(duringTheWork, "4 APR 17") << "typed while the worker ran";
        // The window system gives the window back its keyboard.
        ASSERT_TRUE(activate(*window));
        EXPECT_TRUE(spinUntil([&] { return window->field->text() == "4 APR 1777"; }))
            << window->field->text().toStdString();
        EXPECT_EQ(work.cancels, 0);
    }
}

// A shortcut typed during the work acts once it has ended, not under it,
// and before the keys typed after it; a key typed after the wait, before
// the window has its keys back, comes after them.
TEST_F(KeysHeldForWorkTest, AShortcutActsAfterTheWorkAndLaterKeysComeAfterTheHeldOnes) {
    FieldWindow other("Other");
    other.show();
    Work work;
    int shortcutsDuring = -1;
    waitFor(work, true, [&] {
        keys.typeAt(*window, "7");
        keys.pressAt(*window, Qt::Key_F5);
        keys.typeAt(*window, "7");
        shortcutsDuring = window->shortcuts;
        work.running = false;
    });
    EXPECT_EQ(shortcutsDuring, 0) << "a shortcut acted under the work";
    // The user is at another window first: nothing of this one goes there.
    ASSERT_TRUE(activate(other));
    keys.typeAt(*window, "0");
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(window->field->text(), "4 APR 17");
    EXPECT_EQ(other.field->text(), "");
    ASSERT_TRUE(activate(*window));
    EXPECT_TRUE(spinUntil([&] { return window->field->text() == "4 APR 17770"; }))
        << window->field->text().toStdString();
    EXPECT_EQ(window->shortcuts, 1);
    EXPECT_EQ(window->textAtShortcut, "4 APR 177") << "the keys after the shortcut came before it";
    EXPECT_EQ(other.field->text(), "");
}

// A held key that brings up a question is answered first: the keys typed
// after it wait for the answer, never go into the field behind the
// question, and the window takes the user's keys again afterwards.
TEST_F(KeysHeldForWorkTest, KeysAfterOneThatAsksAQuestionWaitForItsAnswer) {
    Work work;
    waitFor(work, true, [&] {
        keys.typeAt(*window, "7");
        // The next key is down before F6 is let go.
        keys.downAt(*window, Qt::Key_F6);
        keys.typeAt(*window, "7");
        keys.upAt(*window, Qt::Key_F6);
        work.running = false;
    });
    ASSERT_TRUE(activate(*window));
    ASSERT_TRUE(spinUntil([&] { return window->asked == 1; }));
    EXPECT_EQ(window->textWhileAsked, "4 APR 177") << "a key typed after the question went in under it";
    ASSERT_TRUE(activate(*window));
    EXPECT_TRUE(spinUntil([&] { return window->field->text() == "4 APR 1777"; }))
        << window->field->text().toStdString();
    keys.type("0");
    EXPECT_TRUE(spinUntil([&] { return window->field->text() == "4 APR 17770"; }))
        << "the user's keys are held after the question: " << window->field->text().toStdString();
}

// The panel has no use for typing: a key typed at it after a pause is still
// the window's. Only an Escape after a pause is the panel's, and cancels.
TEST_F(KeysHeldForWorkTest, AtThePanelOnlyAnEscapeAfterAPauseIsThePanels) {
    Work work;
    waitFor(work, true, [&] {
        QWidget* panel = QApplication::activeModalWidget();
        keys.pause();
        keys.typeAt(*panel, "9");
        keys.pause();
        keys.pressAt(*panel, Qt::Key_Escape);
    });
    EXPECT_EQ(work.cancels, 1);
    ASSERT_TRUE(activate(*window));
    EXPECT_TRUE(spinUntil([&] { return window->field->text() == "4 APR 179"; })) << window->field->text().toStdString();
}

// A click given while the work runs takes effect once it has ended, in its
// turn: the keys typed before it go where they were typed, the click takes
// the user to the field, button or window clicked, and the keys after it go
// there, never into the field the user left.
TEST_F(KeysHeldForWorkTest, AClickWhileAWorkerRunsTakesTheKeysAfterItWhereItWasGiven) {
    FieldWindow other("Other");
    other.show();
    enum class Where { AnotherField, AButton, AnotherWindow };
    struct Case {
        const char* name;
        bool panel;
        Where where;
    };
    const Case cases[] = {
        {"another field, in the wait's first moment", false, Where::AnotherField},
        {"another field, behind the panel", true, Where::AnotherField},
        {"a button, behind the panel", true, Where::AButton},
        {"another window's field, in the wait's first moment", false, Where::AnotherWindow},
        {"another window's field, behind the panel", true, Where::AnotherWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(activate(*window));
        window->field->setText("4 APR 17");
        window->second->setText("1950");
        other.field->clear();
        other.second->setText("1960");
        window->shortcuts = 0;
        window->field->setFocus();
        keys.type(" ");
        keys.press(Qt::Key_Backspace);
        QWidget& typedAfter = c.where == Where::AnotherWindow ? static_cast<QWidget&>(other) : *window;
        Work work;
        waitFor(work, c.panel, [&] {
            keys.typeAt(*window, "7");
            switch (c.where) {
            case Where::AnotherField: keys.clickAt(*window->second); break;
            case Where::AButton: keys.clickAt(*window->button); break;
            case Where::AnotherWindow: keys.clickAt(*other.second); break;
            }
            keys.pressAt(typedAfter, Qt::Key_A, Qt::ControlModifier);
            keys.typeAt(typedAfter, "5 MAY");
            work.running = false;
        });
        EXPECT_EQ(window->field->text(), "4 APR 17") << "typed while the worker ran";
        // The window system gives the user back the window they were at.
        ASSERT_TRUE(activate(*window));
        switch (c.where) {
        case Where::AnotherField:
            EXPECT_TRUE(spinUntil([&] { return window->second->text() == "5 MAY"; }))
                << window->second->text().toStdString();
            EXPECT_EQ(window->field->text(), "4 APR 177");
            break;
        case Where::AButton:
            // The button takes no focus: the keys go on into the field.
            EXPECT_TRUE(spinUntil([&] { return window->field->text() == "5 MAY"; }))
                << window->field->text().toStdString();
            EXPECT_EQ(window->shortcuts, 1);
            EXPECT_EQ(window->textAtShortcut, "4 APR 177") << "the button acted out of turn";
            break;
        case Where::AnotherWindow:
            EXPECT_TRUE(spinUntil([&] { return other.second->text() == "5 MAY"; }))
                << other.second->text().toStdString();
            EXPECT_TRUE(other.isActiveWindow()) << "the click took the user to the other window";
            EXPECT_EQ(window->field->text(), "4 APR 177");
            EXPECT_EQ(window->second->text(), "1950");
            EXPECT_EQ(other.field->text(), "");
            break;
        }
        EXPECT_EQ(work.cancels, 0);
        EXPECT_TRUE(spinUntil([] { return !KeysHeldForWork::waiting(); }));
    }
}

// A window that goes while keys wait for it takes them with it: none is
// typed into another window.
TEST_F(KeysHeldForWorkTest, KeysForAWindowThatWentGoNowhereElse) {
    FieldWindow other("Other");
    other.show();
    Work work;
    waitFor(work, true, [&] {
        keys.typeAt(*window, "77");
        work.running = false;
    });
    window.reset();
    ASSERT_TRUE(activate(other));
    other.field->setFocus();
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(other.field->text(), "");
    EXPECT_FALSE(KeysHeldForWork::waiting());
}

}  // namespace
}  // namespace kl
