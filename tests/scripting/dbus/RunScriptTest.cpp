// Kinlore Editor's Save and Run reaching Kinlore II over the session bus:
// RunScript runs an internal script or an extension package under the run
// panel as the Extensions menu does, answering the caller first.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QApplication>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QMessageBox>
#include <QTimer>

#include <fstream>

#include "AppOnTheBus.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "script/Templates.h"
#include "support/ExtensionPackage.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/UiTestSupport.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/KinloreScriptingDBus.h"
#include "scripting/ui/ScriptsDesktop.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// The editor's own connection to the bus; "" when the call succeeded,
// else the error's text.
QString runScript(const fs::path& path) {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kinlore-editor");
    QDBusMessage message = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                         KinloreScriptingDBus::kInterface, "RunScript");
    message << QString::fromStdString(path.string());
    QDBusPendingCall pending = client.asyncCall(message, test::kGiveUpMilliseconds);
    test::spinUntil([&pending] { return pending.isFinished(); });
    return pending.isError() ? pending.error().message() : QString();
}

class RunScriptOnTheBus : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        folder = root() / "scripts";
        fs::create_directories(folder);
    }
    fs::path folder;
};

TEST_F(RunScriptOnTheBus, RunsAScriptFileOrAnExtensionUnderThePanel) {
    std::ofstream(folder / "Tally.klscpt") << "write \"tallied\"";
    const fs::path package = folder / "Tool.kplug";
    test::writeExtension(package, "Packed Tool", "write \"packed\"");
    const struct {
        fs::path path;
        const char* status;
        const char* output;
    } cases[] = {
        {folder / "Tally.klscpt", "Script 'Tally' is done", "tallied"},
        {package, "Script 'Packed Tool' is done", "packed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(runScript(c.path).toStdString(), "");
        AppleScriptActivePanel& panel = scripts->panel();
        ASSERT_TRUE(test::processUntil([&] { return panel.statusText().toStdString() == c.status; }))
            << panel.statusText().toStdString();
        EXPECT_EQ(panel.outputText().toStdString(), c.output);
    }
}

// Save and Run on a format package: the format becomes the current one.
TEST_F(RunScriptOnTheBus, AFormatPackageBecomesTheCurrentFormat) {
    const fs::path format = folder / "Plain.kfrmt";
    fs::copy(shipped() / "KinloreIIAppSupport/Formats/Default Format.kfrmt", format, fs::copy_options::recursive);
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(runScript(format).toStdString(), "");
    EXPECT_TRUE(test::processUntil([&] { return library->templates().templateFolder() == format.string() + "/"; }))
        << library->templates().templateFolder();
    EXPECT_FALSE(scripts->panel().isVisible()) << "nothing ran as a script";
}

// A Kinlore Editor on the bus that answers ShowTemplate only when the test
// lets it.
class SlowEditor : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("ShowTemplate")) return false;
        message.setDelayedReply(true);
        asked.push_back(message.arguments().value(0).toString().toStdString());
        waiting.emplace_back(message, connection);
        return true;
    }
    void answer(const QString& error) {
        for (auto& [message, connection] : waiting)
            connection.send(error.isEmpty() ? message.createReply()
                                            : message.createErrorReply("org.kinlore.KinloreEditor.Error1708", error));
        waiting.clear();
    }
    std::vector<std::string> asked;
    std::vector<std::pair<QDBusMessage, QDBusConnection>> waiting;
};

// Alt on a format asks Kinlore Editor to show a template without waiting
// for it: the windows go on until it answers, and a failure is told then.
TEST_F(RunScriptOnTheBus, AskingTheEditorForATemplateDoesNotWaitForIt) {
    QDBusConnection editorSide = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "slow-editor");
    SlowEditor editor;
    ASSERT_TRUE(editorSide.registerVirtualObject("/org/kinlore/KinloreEditor", &editor));
    ASSERT_TRUE(editorSide.registerService("org.kinlore.KinloreEditor"));
    std::vector<std::string> opened;
    scripts->setEditorLauncher([&](const fs::path& file) {
        opened.push_back(file.string());
        return true;
    });
    std::vector<std::string> alerts;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            alerts.push_back(box->text().toStdString() + " / " + box->informativeText().toStdString());
            box->done(0);
        }
    });
    watch.start(20);
    const fs::path format = folder / "Plain.kfrmt";
    scripts->editFormat(format, "INDI Record Editing", "Record Editing");
    // Nothing has been asked yet: the command returned first.
    EXPECT_EQ(opened, std::vector<std::string>{format.string()});
    EXPECT_TRUE(editor.asked.empty());
    ASSERT_TRUE(test::processUntil([&] { return !editor.waiting.empty(); }));
    EXPECT_EQ(editor.asked, std::vector<std::string>{"INDI Record Editing"});
    EXPECT_TRUE(alerts.empty());
    editor.answer("The template could not be found");
    ASSERT_TRUE(test::processUntil([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts.front(),
              "The script to open a template in the Kinlore Editor failed. / The template could not be found");
    editorSide.unregisterService("org.kinlore.KinloreEditor");
    editorSide.unregisterObject("/org/kinlore/KinloreEditor");
    QDBusConnection::disconnectFromBus("slow-editor");
}

}  // namespace
}  // namespace kl
