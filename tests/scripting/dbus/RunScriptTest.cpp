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

#include <sys/stat.h>

#include "AppOnTheBus.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "script/Templates.h"
#include "support/ExtensionPackage.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/UiTestSupport.h"
#include "model/ModelAlerts.h"
#include "scripting/ScriptController.h"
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

// A file that does not run is the caller's error, in the words of the
// alert the menu would show; nothing runs.
TEST_F(RunScriptOnTheBus, WhatCannotRunIsTheCallersErrorWithTheReason) {
    const fs::path bare = folder / "Bare.kplug";
    fs::create_directories(bare);
    const fs::path empty = folder / "Empty.kplug";
    fs::create_directories(empty);
    std::ofstream(empty / "manifest.plist") << "<plist version=\"1.0\"><dict><key>main</key><dict/></dict></plist>";
    std::ofstream(folder / "Notes.doc") << "not a script";
    const struct {
        fs::path path;
        const char* error;
    } cases[] = {
        {bare, "The selected extension could not be run. The required manifest information is missing."},
        {empty, "The selected extension could not be run. The manifest does not specify the main script to be run."},
        {folder / "Notes.doc", "The file 'Notes' is not a script type recognized by Kinlore II."},
    };
    // Each refusal was the answer: nothing was set to run.
    for (const auto& c : cases) EXPECT_EQ(runScript(c.path).toStdString(), c.error);
    EXPECT_FALSE(scripts->panel().isVisible()) << "nothing ran";
}

// Alerts the model would show, kept instead.
class KeptAlerts : public ModelAlerts {
public:
    int runAlert(Style, const std::string& message, const std::string& informative,
                 const std::vector<std::string>&) override {
        shown.push_back(message + " / " + informative);
        return 0;
    }
    std::vector<std::string> shown;
};

// A script that is there but does not start (a file that cannot be read as
// a script, another script still running) is the caller's error too, in the
// alert's words, and nobody is shown an alert that waits on them.
TEST_F(RunScriptOnTheBus, AScriptThatDoesNotStartIsTheCallersErrorWithoutAnAlert) {
    auto alerts = std::make_shared<KeptAlerts>();
    ModelAlerts::install(alerts);
    const fs::path pipe = folder / "Pipe.klscpt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path pythonPipe = folder / "Pipe.py";
    ASSERT_EQ(::mkfifo(pythonPipe.c_str(), 0600), 0);
    const fs::path zeros = folder / "Zeros.klscpt";
    fs::create_symlink("/dev/zero", zeros);
    const fs::path large = folder / "Large.klscpt";
    std::ofstream(large) << "write \"big\"\n" << std::string(20 << 20, ' ');
    const fs::path ready = folder / "Ready.klscpt";
    std::ofstream(ready) << "write \"ready\"";
    auto unreadable = [](const fs::path& path, const std::string& why) {
        return "Error opening a script file. The error occured trying to read the '" + path.filename().string() +
               "' script file:\n\"" + path.string() + "\" " + why;
    };
    const std::string notRegular = "is not a regular file (a pipe, a device or a socket).";
    const fs::path readyPython = folder / "Ready.py";
    std::ofstream(readyPython) << "print('ready')\n";
    enum class Running { Nothing, Internal, Python };
    const std::string busy = "Another script is running. Wait for it to end or stop it, then try again.";
    const struct {
        const char* name;
        fs::path path;
        Running first;
        std::string error;
    } cases[] = {
        {"a named pipe", pipe, Running::Nothing, unreadable(pipe, notRegular)},
        {"a Python script that is a named pipe", pythonPipe, Running::Nothing, unreadable(pythonPipe, notRegular)},
        {"a link to /dev/zero", zeros, Running::Nothing, unreadable(zeros, notRegular)},
        {"a 20 MB file", large, Running::Nothing, unreadable(large, "is too large (more than 16 MB).")},
        {"while another script runs", ready, Running::Internal, busy},
        {"a Python script while another script runs", readyPython, Running::Internal, busy},
        {"while a Python script runs", ready, Running::Python, busy},
        {"a Python script while a Python script runs", readyPython, Running::Python, busy},
    };
    AppleScriptActivePanel& panel = scripts->panel();
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's running script says its own words: the panel still
        // showing the last case's is not taken for this one's start.
        const std::string looping = "looping " + std::to_string(++run);
        if (c.first == Running::Internal) {
            ASSERT_TRUE(scripts->controller().interpretScriptText(
                "write \"" + looping + "\"\nrepeat\nsleep 0.01\nendrepeat\n", "Loop", folder));
        } else if (c.first == Running::Python) {
            const fs::path script = folder / ("Looping" + std::to_string(run) + ".py");
            std::ofstream(script) << "import time\nprint('" << looping << "', flush=True)\nwhile True:\n    time.sleep(0.01)\n";
            ASSERT_EQ(runScript(script).toStdString(), "");
        }
        if (c.first != Running::Nothing) {
            ASSERT_TRUE(test::processUntil([&] { return panel.outputText().trimmed().toStdString() == looping; }));
        }
        EXPECT_EQ(runScript(c.path).toStdString(), c.error);
        if (c.first != Running::Nothing) {
            EXPECT_EQ(panel.outputText().trimmed().toStdString(), looping) << "the running script goes on alone";
            EXPECT_TRUE(panel.isRunning()) << "the running script was stopped";
            scripts->panel().abortScript();
            ASSERT_TRUE(test::processUntil([&] { return !scripts->controller().isRunning() && !panel.isRunning(); }));
        }
    }
    EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front();
    EXPECT_EQ(panel.outputText().toStdString().find("ready"), std::string::npos) << "nothing else ran";
    ModelAlerts::install(nullptr);
}

// A relative path is taken from Kinlore II's own folder, for a Python
// script as for an internal one.
TEST_F(RunScriptOnTheBus, ARelativePathRunsThatScript) {
    fs::create_directories(folder / "ex");
    std::ofstream(folder / "ex/Tutorial.py") << "print('tutorial ran')\n";
    std::ofstream(folder / "ex/Tally.klscpt") << "write \"tallied\"";
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const struct {
        const char* path;
        const char* status;
        const char* output;
    } cases[] = {
        {"ex/Tutorial.py", "Script 'Tutorial' is done", "tutorial ran\n"},
        {"ex/Tally.klscpt", "Script 'Tally' is done", "tallied"},
    };
    AppleScriptActivePanel& panel = scripts->panel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(runScript(c.path).toStdString(), "");
        EXPECT_TRUE(test::processUntil([&] { return panel.statusText().toStdString() == c.status && !panel.isRunning(); }))
            << panel.statusText().toStdString();
        EXPECT_EQ(panel.outputText().toStdString(), c.output);
    }
    fs::current_path(before);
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
