// A Python client's request that waits on a person (a question, a file
// chooser) or on long work waits as long as it takes: it is answered
// however late the person answers, past the bus library's default time,
// unless the client gives a time of its own.
#include "AppOnTheBus.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "support/ModalWaits.h"

namespace kl {
namespace {

using test::Ran;

// The client's bus library gives up after a fraction of a second unless the
// caller names a time (its 25 seconds, lowered so that the test is quick).
const std::string kLoweredDefault =
    "import threading, dbus.proxies\n"
    "_call = dbus.proxies._ProxyMethod.__call__\n"
    "def _lowered(self, *arguments, **keywords):\n"
    "    keywords.setdefault('timeout', 0.3)\n"
    "    return _call(self, *arguments, **keywords)\n"
    "dbus.proxies._ProxyMethod.__call__ = _lowered\n"
    "import kinlore\n"
    "app = kinlore.application()\n"
    "app.documents\n"
    // Printed once the request below has waited longer than that.
    "threading.Timer(0.6, lambda: print('past', flush=True)).start()\n";

class WaitingOnAPerson : public test::AppOnTheBus {
protected:
    void TearDown() override {
        test::cancelModalWaits();
        AppOnTheBus::TearDown();
    }
};

// The person answers the script's question only after the client's default
// time is over: the client gets the answer. A client that says how long it
// waits gives up then, while the question is still up.
TEST_F(WaitingOnAPerson, AQuestionAnsweredAfterTheBusDefaultAnswersTheClient) {
    const struct {
        const char* what;
        const char* call;
        const char* before;  // printed before the answer is given
        const char* after;   // printed once it is
    } cases[] = {
        {"waiting as long as it takes",
         "print(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', buttons=['Yes', 'No']))\n",
         "past", "Yes"},
        {"waiting as long as the caller says",
         "try:\n"
         "    app.command('scriptUserOptionScriptCommand', timeout=0.3, title='Tidy', message='Go on?',\n"
         "                buttons=['Yes', 'No'])\n"
         "except kinlore.KinloreError as error:\n"
         "    print('gave up', flush=True)\n",
         "gave up", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess client;
        ASSERT_TRUE(test::startPython(client, kLoweredDefault + c.call));
        std::string out;
        bool shown = false;
        test::whenModal<QMessageBox>([&](QMessageBox& question) {
            shown = question.text().contains("Go on?") || question.informativeText().contains("Go on?");
            EXPECT_TRUE(test::spinUntil([&] {
                out += client.readAllStandardOutput().toStdString();
                return out.find(c.before) != std::string::npos;
            })) << out;
            for (QAbstractButton* button : question.buttons())
                if (button->text() == "Yes") button->click();
        });
        const Ran ran = test::finished(client);
        EXPECT_TRUE(shown);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_NE(out.find(c.before), std::string::npos) << out;
        EXPECT_EQ(ran.out.find("past") == 0 ? ran.out.substr(4) : ran.out, c.after) << ran.out;
    }
}

}  // namespace
}  // namespace kl
