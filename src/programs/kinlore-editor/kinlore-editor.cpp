// Kinlore Editor: hands its files to a running editor when there is one;
// else opens the format and extension packages of its command line, each
// in its document window, answers Kinlore II on the session bus, and runs
// the event loop. Launched with no file it opens no document: its start
// window offers New and Open.
#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "app/AppController.h"
#include "app/ui/BusActivation.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/EditorHandOff.h"
#include "app/ui/PreferencesWriter.h"
#include "app/ui/MainLoopRequest.h"
#include "app/ui/TerminationSignal.h"
#include "app/ui/ThemeWatcher.h"
#include "app/ui/WindowCascade.h"
#include "editor/FormatDocument.h"
#include "editor/ui/EditorApp.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "editor/ui/KinloreEditorDBus.h"
#include "foundation/EndRequests.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Logger.h"
#include "foundation/StandardDescriptors.h"
#include "foundation/UserDefaults.h"

int main(int argc, char** argv) {
    // Started with standard error closed, the log would write into whatever
    // file or connection took its number.
    kl::StandardDescriptors::keepOpen();
    // An end signal never ends the editor by its default action: it quits
    // as File ▸ Quit does once the event loop runs.
    kl::EndRequests endRequests;
    kl::EndRequests::ignoreBrokenPipes();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kinlore Editor");
    QApplication::setApplicationDisplayName("Kinlore Editor");
    // The installed desktop entry: the desktop finds the icon and name there.
    QApplication::setDesktopFileName("org.kinlore.KinloreEditor");
    std::vector<std::filesystem::path> files;
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument.startsWith('-'))
            kl::Logger::log("Unknown option {} ignored", argument.toStdString());
        else
            files.emplace_back(argument.toStdString());
    }
    // One editor per session: Kinlore II's commands go to the one that
    // holds the bus name, so the files must be open there.
    const kl::EditorHandOff::Result handed = kl::EditorHandOff::openInRunningEditor(files, QDBusConnection::sessionBus());
    if (handed.outcome == kl::EditorHandOff::Outcome::Opened) return 0;
    if (handed.outcome == kl::EditorHandOff::Outcome::Refused) {
        kl::Logger::log("The running Kinlore Editor did not open the files: {}", handed.error);
        return 1;
    }

    kl::WindowCascade::keepWindowsOnScreen();
    kl::UserDefaults::configureStandard("Kinlore Editor");
    kl::EditorApp::registerDefaults(kl::UserDefaults::standard());
    kl::Logger::log("Launching Kinlore Editor");
    // Help pages show in the help window when no browser opens them.
    kl::DesktopOpener::install();
    kl::PreferencesWriter preferencesWriter(kl::UserDefaults::standard());

    // Open items take the colours of a new light or dark appearance.
    kl::ThemeWatcher themeWatcher(
        [](bool) { kl::NotificationCenter::defaultCenter().post("KXLightDarkModeChange", nullptr); });
    kl::KXDocController controller;
    QObject::connect(&controller, &kl::KXDocController::quitRequested, &application, &QApplication::quit);
    kl::EditorApp editor(controller, kl::UserDefaults::standard());
    QObject::connect(&editor, &kl::EditorApp::quitRequested, &application, &QApplication::quit);
    // Kinlore II shows a template of the format it opened here.
    kl::KinloreEditorDBus bus(controller);
    bus.setComeForward([&controller, &editor] {
        kl::FormatDocument* front = controller.frontDocument();
        kl::FormatWindow* window = front ? controller.windowForDocument(*front) : nullptr;
        if (!window) {
            editor.showStartWindow();
            return;
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
    if (!bus.registerOn(QDBusConnection::sessionBus())) kl::Logger::log("Could not register on the session bus");
    // Save and Run starts Kinlore II when it is not running.
    kl::BusActivation::installServiceFiles(kl::BusActivation::userServicesFolder(),
                                           QApplication::applicationDirPath().toStdString());
    // A logout, a shutdown or `kill` quits as File ▸ Quit does.
    kl::TerminationSignal termination([&controller] { controller.quit(); });
    int opened = 0;
    for (const std::filesystem::path& file : files)
        if (controller.openDocument(file)) ++opened;
    if (opened == 0) {
        editor.showStartWindow();
        QTimer::singleShot(0, &application, [] { kl::Logger::log("Kinlore Editor is running with no document open"); });
    }
    application.setQuitOnLastWindowClosed(true);
    // The loop an end request is acted on from.
    const int status = kl::MainLoopRequest::exec();
    kl::Logger::log("Kinlore Editor will terminate");
    kl::UserDefaults::standard().synchronize();
    return status;
}
