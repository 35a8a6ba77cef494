// Kinlore II as it runs for an outside client: the application with its
// scripts, windows and progress panels, and its service on the session bus.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "index/ui/IndexWindow.h"
#include "scripting/ui/KinloreScriptingDBus.h"
#include "scripting/ui/ScriptsDesktop.h"
#include "support/AppWithScripts.h"

namespace kl::test {

// What a helper program or Python client did: its exit code and what it
// printed, trimmed.
struct Ran {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Where Kinlore II puts the kinlore Python module.
inline std::filesystem::path pythonModules() {
    return std::filesystem::path(KL_SOURCE_DIR) / "resources/KinloreIIAppSupport/Modules";
}

// The environment a Python client runs in: the module on its path.
inline QProcessEnvironment pythonEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PYTHONPATH", QString::fromStdString(pythonModules().string()));
    return environment;
}

// Waits for a started program to end, the event loop serving the bus
// meanwhile.
inline Ran finished(QProcess& process) {
    EXPECT_TRUE(spinUntil([&] { return process.state() == QProcess::NotRunning; }));
    Ran ran;
    ran.exitCode = process.exitCode();
    ran.out = process.readAllStandardOutput().trimmed().toStdString();
    ran.err = process.readAllStandardError().trimmed().toStdString();
    return ran;
}

// Starts the Python script as its own process, as a user runs one.
inline bool startPython(QProcess& process, const std::string& code,
                        const QProcessEnvironment& environment = pythonEnvironment()) {
    process.setProcessEnvironment(environment);
    process.start("/usr/bin/python3", {"-c", QString::fromStdString(code)});
    return process.waitForStarted();
}

// Runs a helper program to its end while the event loop serves the bus.
inline Ran runTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                   const QString& workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        Ran ran;
        ran.err = "could not start " + program.toStdString();
        return ran;
    }
    return finished(process);
}

// In the home folder the environment names (the test's own), as a user
// runs a script from theirs: a file it writes by a bare name lands there,
// never in the folder the tests were started from.
inline Ran runPython(const std::string& code, const QProcessEnvironment& environment = pythonEnvironment()) {
    return runTool("/usr/bin/python3", {"-c", QString::fromStdString(code)}, environment, environment.value("HOME"));
}

class AppOnTheBus : public AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        makeAppWithScripts(*defaults, application, scripts, nullptr);
        ASSERT_TRUE(application->launch());
        // Saving and exporting wait behind the progress panel, as in the program.
        application->docController().setProgressUI(&documentUI);
        IndexWindow::installWindowFactory(application->docController(), *defaults);
        scripts->addMenusToDocumentWindows(application->docController());
        bus = std::make_unique<KinloreScriptingDBus>(*scripts);
        ASSERT_TRUE(bus->registerOn(QDBusConnection::sessionBus()));
    }
    void TearDown() override {
        bus.reset();
        closeDocument();
        scripts.reset();
        application.reset();
        AppHome::TearDown();
    }

    // The sample database, copied so that saving cannot touch the shipped one.
    void openSample() {
        const std::filesystem::path sample = root() / "Brennow.gedpkg";
        std::filesystem::copy(shipped() / "KinloreIIAppSupport/Radavizu/Brennow.gedpkg", sample,
                              std::filesystem::copy_options::recursive);
        std::string error;
        document = test::openedDocument(application->docController(), sample, &error);
        ASSERT_NE(document, nullptr) << error;
    }
    // As the user closes it, with nothing of a test's changes asked about.
    void closeDocument() {
        if (!document) return;
        document->updateChangeCount(GEDCOMDocument::Change::Cleared);
        test::closed(application->docController(), *std::exchange(document, nullptr));
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope mainThread{dispatcher};
    QtDocumentUI documentUI;
    std::unique_ptr<KinloreApplication> application;
    std::shared_ptr<ScriptsDesktop> scripts;
    std::unique_ptr<KinloreScriptingDBus> bus;
    GEDCOMDocument* document = nullptr;
};

}  // namespace kl::test
