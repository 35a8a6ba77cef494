// A Python client's request that waits on a person (a question, a file
// chooser) or on long work waits as long as it takes: it is answered
// however late the person answers, past the bus library's default time,
// unless the client gives a time of its own. Only the person answers a
// question: one taken down by the program (the caller's time is up, the
// caller has gone, the program closes it) is an error for the caller,
// never an empty answer that reads as the person's.
#include "AppOnTheBus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusPendingCall>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "app/ui/FilePanel.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/UserInputPanel.h"
#include "support/ModalWaits.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::Ran;

// The client's bus library gives up after a fraction of a second unless the
// caller names a time (its 25 seconds, lowered so that the test is quick),
// once the client has found the program at the bus's own time: on a loaded
// machine those first requests may take longer than the lowered one.
const std::string kLoweredDefault =
    "import threading, dbus.connection\n"
    "import kinlore\n"
    "app = kinlore.application()\n"
    "app.documents\n"
    "_call = dbus.connection.Connection.call_blocking\n"
    "def _lowered(self, *arguments, **keywords):\n"
    "    keywords.setdefault('timeout', 0.3)\n"
    // Printed once the request has waited longer than that.
    "    threading.Timer(0.6, lambda: print('past', flush=True)).start()\n"
    "    return _call(self, *arguments, **keywords)\n"
    "dbus.connection.Connection.call_blocking = _lowered\n";

// A client that asks and prints the answer, or the error's number and text.
std::string asking(const std::string& call) {
    return "import kinlore\n"
           "app = kinlore.application()\n"
           "try:\n"
           "    print('answered', repr(" + call + "), flush=True)\n"
           "except kinlore.KinloreError as error:\n"
           "    print(error.number, error, flush=True)\n";
}

// The questions a client may put to the person, each with its dialog.
struct Kind {
    const char* what;
    const char* call;
    bool (*isIt)(QWidget&);
};

template <class T>
bool is(QWidget& widget) {
    return qobject_cast<T*>(&widget) != nullptr;
}

const Kind kAlert{"an alert",
                  "app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', buttons=['OK', "
                  "'Cancel']{timeout})",
                  &is<QMessageBox>};
const Kind kInput{"a text input", "app.command('scriptUserInputCommand', prompt='Name?', initialText='Ann'{timeout})",
                  &is<UserInputPanel>};
const Kind kChoice{"a list choice",
                   "app.command('scriptUserChoiceCommand', prompt='Pick one', listItems=['Ann', 'Bo']{timeout})",
                   &is<UserListPanel>};
const Kind kOpenFile{"a file to open", "app.command('scriptUserOpenFile', prompt='Which file?'{timeout})",
                     &is<FilePanel>};
const Kind kOpenFolder{"a folder to open", "app.command('scriptUserOpenFolder', prompt='Which folder?'{timeout})",
                       &is<FilePanel>};
const Kind kSaveFile{"a file to save", "app.command('scriptUserSaveFile', prompt='Where?'{timeout})",
                     &is<FilePanel>};

std::string callOf(const Kind& kind, const std::string& timeout = {}) {
    std::string call = kind.call;
    call.replace(call.find("{timeout}"), 9, timeout.empty() ? std::string() : ", timeout=" + timeout);
    return call;
}

// Whether a question is on the screen.
bool questionUp() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QDialog*>(widget)) return true;
    return false;
}

// The person's keys and the window's close button, as the window system
// delivers them.
void personPresses(QWidget& dialog, Qt::Key key) {
    QWidget* to = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(to, &event);
    }
}

void personCloses(QWidget& dialog) {
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(&dialog, &event);
}

const char* const kClosedUnanswered =
    "-1712 The question was not answered: it was closed before anybody answered it.";
const char* const kTimeUp = "-1712 The question was not answered in the time its caller gave.";

class WaitingOnAPerson : public test::AppOnTheBus {
protected:
    void TearDown() override {
        test::cancelModalWaits();
        AppOnTheBus::TearDown();
    }

    // Runs the client; `act` is done to the question once it is up (none:
    // nothing is done to it). What the client printed.
    Ran ask(const std::string& code, const Kind* kind, const std::function<void(QDialog&)>& act) {
        QProcess client;
        EXPECT_TRUE(test::startPython(client, code));
        bool shown = false;
        if (act)
            test::whenModal<QDialog>([&](QDialog& question) {
                shown = kind->isIt(question);
                act(question);
            });
        const Ran ran = test::finished(client);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        if (act) {
            EXPECT_TRUE(shown) << "the question was not " << kind->what;
        }
        // Whatever became of the question, it is no longer up.
        EXPECT_TRUE(test::spinUntil([] { return !questionUp(); }));
        return ran;
    }
};

// The person answers the script's question only after the client's default
// time is over: the client gets the answer.
TEST_F(WaitingOnAPerson, AQuestionAnsweredAfterTheBusDefaultAnswersTheClient) {
    QProcess client;
    ASSERT_TRUE(test::startPython(
        client, kLoweredDefault + "print(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', "
                                  "buttons=['Yes', 'No']))\n"));
    std::string out;
    bool shown = false;
    test::whenModal<QMessageBox>([&](QMessageBox& question) {
        shown = question.text().contains("Go on?") || question.informativeText().contains("Go on?");
        EXPECT_TRUE(test::spinUntil([&] {
            out += client.readAllStandardOutput().toStdString();
            return out.find("past") != std::string::npos;
        })) << out;
        for (QAbstractButton* button : question.buttons())
            if (button->text() == "Yes") button->click();
    });
    const Ran ran = test::finished(client);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(out + ran.out, "past\nYes");
}

// Closed by the program (as the end of the program or anything else closes
// a dialog: rejected, or closed), each kind of question is an error for the
// client that asked, and for a script Kinlore II runs. The person's own way
// out (Escape, the window's close button, a Cancel button) still answers as
// a Cancel does.
TEST_F(WaitingOnAPerson, AQuestionClosedUnansweredIsAnErrorAndThePersonsCancelAnAnswer) {
    const auto rejected = [](QDialog& question) { question.reject(); };
    const auto closed = [](QDialog& question) { question.close(); };
    const auto escape = [](QDialog& question) { personPresses(question, Qt::Key_Escape); };
    const auto closeButton = [](QDialog& question) { personCloses(question); };
    const auto cancelButton = [](QDialog& question) {
        for (QDialogButtonBox* buttons : question.findChildren<QDialogButtonBox*>())
            if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) cancel->click();
    };
    const struct {
        const Kind& kind;
        const char* how;
        std::function<void(QDialog&)> act;
        const char* printed;
    } cases[] = {
        {kAlert, "rejected", rejected, kClosedUnanswered},
        {kAlert, "closed", closed, kClosedUnanswered},
        {kInput, "rejected", rejected, kClosedUnanswered},
        {kInput, "closed", closed, kClosedUnanswered},
        {kChoice, "rejected", rejected, kClosedUnanswered},
        {kOpenFile, "rejected", rejected, kClosedUnanswered},
        {kOpenFile, "closed", closed, kClosedUnanswered},
        {kOpenFolder, "rejected", rejected, kClosedUnanswered},
        {kSaveFile, "closed", closed, kClosedUnanswered},
        {kAlert, "Escape", escape, "answered 'Cancel'"},
        {kAlert, "the close button", closeButton, "answered 'Cancel'"},
        {kInput, "Escape", escape, "answered ['Cancel', 'Ann']"},
        {kInput, "the close button", closeButton, "answered ['Cancel', 'Ann']"},
        {kChoice, "Escape", escape, "answered ['Cancel', ['Ann'], [1]]"},
        {kOpenFile, "Escape", escape, "answered ''"},
        {kOpenFile, "the close button", closeButton, "answered ''"},
        {kSaveFile, "its Cancel", cancelButton, "answered ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.what) + ", " + c.how);
        EXPECT_EQ(ask(asking(callOf(c.kind)), &c.kind, c.act).out, c.printed);
    }

    // A script Kinlore II runs for RunScript hears the same.
    const fs::path script = root() / "Ask.py";
    std::ofstream(script) << asking(callOf(kAlert));
    test::whenModal<QMessageBox>([](QMessageBox& question) { question.reject(); });
    QDBusConnection editor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "run-script-client");
    QDBusMessage run = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                     KinloreScriptingDBus::kInterface, "RunScript");
    run << QString::fromStdString(script.string());
    QDBusPendingCall started = editor.asyncCall(run, test::kGiveUpMilliseconds);
    ASSERT_TRUE(test::spinUntil([&] { return started.isFinished(); }));
    EXPECT_FALSE(started.isError()) << started.error().message().toStdString();
    QDBusConnection::disconnectFromBus("run-script-client");
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return panel.isVisible() && !panel.isRunning(); }));
    EXPECT_EQ(panel.outputText().toStdString(), std::string(kClosedUnanswered) + "\n");
}

// A client that stops waiting has its question taken down, whatever the
// kind: four in a row leave none up, and none is answered for nobody. So
// does a client that goes while its question is up.
TEST_F(WaitingOnAPerson, AQuestionWhoseCallerStopsWaitingIsTakenDown) {
    std::string code = "import kinlore\napp = kinlore.application()\n";
    for (const Kind* kind : {&kAlert, &kInput, &kChoice, &kOpenFile})
        code += "try:\n"
                "    print('answered', repr(" + callOf(*kind, "0.3") + "), flush=True)\n"
                "except kinlore.KinloreError as error:\n"
                "    print(error.number, error, flush=True)\n";
    const Ran ran = ask(code, nullptr, nullptr);
    EXPECT_EQ(ran.out, std::string(kTimeUp) + "\n" + kTimeUp + "\n" + kTimeUp + "\n" + kTimeUp);

    QProcess client;
    ASSERT_TRUE(test::startPython(client, asking(callOf(kInput))));
    bool shown = false;
    test::whenModal<UserInputPanel>([&](UserInputPanel&) {
        shown = true;
        client.kill();
    });
    EXPECT_TRUE(test::spinUntil([&] { return shown && client.state() == QProcess::NotRunning && !questionUp(); }));
}

// timeout= is a number of seconds, 0 or more: anything else is the caller's
// error and asks nobody; one longer than the bus can carry waits as long as
// it takes. A client that names its time on the bus itself is held to the
// same.
TEST_F(WaitingOnAPerson, TimeoutIsANumberOfSecondsAndTheLongestIsAsLongAsItTakes) {
    const std::function<void(QDialog&)> yes = [](QDialog& question) {
        for (QAbstractButton* button : static_cast<QMessageBox&>(question).buttons())
            if (button->text() == "OK") button->click();
    };
    const struct {
        const char* timeout;
        bool asks;
        const char* printed;
    } cases[] = {
        {"-1", false, "-1703 timeout= takes a number of seconds, 0 or more, not -1"},
        {"float('nan')", false, "-1703 timeout= takes a number of seconds, 0 or more, not nan"},
        {"'5'", false, "-1703 timeout= takes a number of seconds, not '5'"},
        {"1e7", true, "answered 'OK'"},
        {"float('inf')", true, "answered 'OK'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout);
        EXPECT_EQ(ask(asking(callOf(kAlert, c.timeout)), &kAlert, c.asks ? yes : std::function<void(QDialog&)>()).out, c.printed);
    }

    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "timeout-client");
    QDBusMessage message = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                         KinloreScriptingDBus::kObjectInterface, "Command");
    message << QString("scriptUserOptionScriptCommand")
            << QVariant::fromValue(QVariantMap{{"message", QString("Go on?")}, {"timeout", -1.0}});
    QDBusPendingCall pending = other.asyncCall(message, test::kGiveUpMilliseconds);
    ASSERT_TRUE(test::spinUntil([&] { return pending.isFinished(); }));
    EXPECT_EQ(pending.error().name().toStdString(), "org.kinlore.KinloreII.Error.WrongKind");
    EXPECT_EQ(pending.error().message().toStdString(), "The argument 'timeout' must be a number of seconds, 0 or more");
    EXPECT_FALSE(questionUp());
    QDBusConnection::disconnectFromBus("timeout-client");
}

}  // namespace
}  // namespace kl
