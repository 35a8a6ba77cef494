// Tempolin Help on a desktop whose opener fails: the page shows in
// Tempolin's own help window.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QMetaMethod>
#include <QTextBrowser>

#include "CalculatorTestSupport.h"
#include "app/AppController.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/HelpViewer.h"
#include "calculator/ui/TempolinDBus.h"
#include "support/StandInOpener.h"
#include "support/WindowSystemInput.h"

namespace kl::test {
namespace {

using TempolinHelp = CalculatorTest;

TEST_F(TempolinHelp, WhenTheDesktopOpenerFailsTheHelpWindowShowsThePage) {
    StandInOpener failing(3);
    DesktopOpener::install();
    QAction* command = nullptr;
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == "Tempolin Help") command = action;
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shortcut(), QKeySequence(QKeySequence::HelpContents));
    command->trigger();
    const QString page = tempolin::AppController::helpPath();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        HelpViewer* viewer = tempolin_->helpViewer();
        return viewer && viewer->isVisible() && viewer->browser()->source() == QUrl::fromLocalFile(page);
    }));
    EXPECT_EQ(failing.asked(), std::vector<std::string>{::kl::AppController::fileAddress(page.toStdString())});
    EXPECT_EQ(tempolin_->helpViewer()->windowTitle(), "Tempolin Help");
    EXPECT_TRUE(tempolin_->helpViewer()->browser()->toPlainText().contains("ABT 1800 + 40y 3m"));
    ::kl::AppController::setAddressOpener(nullptr);
}

// No opener program at all: the help window shows the page straight away.
TEST_F(TempolinHelp, WithoutAnOpenerTheHelpWindowShowsThePage) {
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    DesktopOpener::install();
    EXPECT_FALSE(DesktopOpener::hasOpener());
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == "Tempolin Help") action->trigger();
    qputenv("PATH", path);
    ::kl::AppController::setAddressOpener(nullptr);
    ASSERT_NE(tempolin_->helpViewer(), nullptr);
    EXPECT_TRUE(tempolin_->helpViewer()->isVisible());
    EXPECT_EQ(tempolin_->helpViewer()->browser()->source(), QUrl::fromLocalFile(tempolin::AppController::helpPath()));
}

// The help window's search looks through the book of the page it shows,
// Tempolin's own, which holds no style sheet of its own: "Roll" is found
// on Tempolin's page, not looked for in Kinlore II's help.
TEST_F(TempolinHelp, SearchLooksThroughTempolinsOwnPages) {
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    DesktopOpener::install();
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == "Tempolin Help") action->trigger();
    qputenv("PATH", path);
    ::kl::AppController::setAddressOpener(nullptr);
    HelpViewer* viewer = tempolin_->helpViewer();
    ASSERT_TRUE(viewer && viewer->isVisible());
    window_system::click(*viewer->searchField());
    window_system::type(*viewer->searchField(), "Roll");
    window_system::press(*viewer->searchField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->results()->isVisible() && viewer->results()->count() > 0; }));
    QStringList titles;
    for (int i = 0; i < viewer->results()->count(); ++i) titles << viewer->results()->item(i)->text();
    EXPECT_EQ(titles, QStringList{"Tempolin Help"});
}

// Every command Tempolin offers on the bus has its entry in the help.
TEST(TempolinHelpPage, NamesEveryBusCommand) {
    QFile page(QString(KL_SOURCE_DIR) + "/resources/TPHelp/index.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QMetaObject& bus = TempolinDBus::staticMetaObject;
    int commands = 0;
    for (int i = bus.methodOffset(); i < bus.methodCount(); ++i) {
        const QMetaMethod method = bus.method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public) continue;
        ++commands;
        EXPECT_TRUE(text.contains("<code class=\"entry\">" + QString::fromLatin1(method.name()) + "</code>"))
            << method.name().toStdString();
    }
    EXPECT_EQ(commands, 5);
}

}  // namespace
}  // namespace kl::test
