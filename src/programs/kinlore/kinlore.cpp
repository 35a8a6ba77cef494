// Kinlore II: hands its files to a running instance when there is one, else
// launches, opens the files of its command line and runs the event loop.
#include <QApplication>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/AppController.h"
#include "app/LaunchArguments.h"
#include "app/Preferences.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/BusActivation.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/DocController.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/PulseMixer.h"
#include "app/ui/QtCharacterSetQuestion.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/QtThumbnailImaging.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/MainLoopRequest.h"
#include "app/ui/TerminationSignal.h"
#include "app/ui/WindowCascade.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/ui/WebPageRules.h"
#include "foundation/EndRequests.h"
#include "foundation/Logger.h"
#include "foundation/Reclaimer.h"
#include "foundation/StandardDescriptors.h"
#include "foundation/UserDefaults.h"
#include "index/ui/IndexWindow.h"
#ifdef KL_HAS_CHARTS_UI
#include "charts/TreeChartSettings.h"
#include "charts/ui/RelativesController.h"
#include "charts/ui/RelationshipPanel.h"
#include "charts/ui/ReportsMenu.h"
#endif
#ifdef KL_HAS_PLACES_UI
#include "places/ui/PlacesDesktop.h"
#endif
#include "scripting/ui/KinloreScriptingDBus.h"
#include "scripting/ui/ScriptsDesktop.h"

int main(int argc, char** argv) {
    // Before anything opens a file: started with standard error closed, the
    // log would write into whatever took its number.
    kl::StandardDescriptors::keepOpen();
    // From here on an end signal is a request that waits for the program to
    // ask about unsaved work, never the end by its default action.
    kl::EndRequests endRequests;
    // Before anything can write to the log: a log into a closed pipe would
    // end the program at its next line, unsaved work and all.
    kl::EndRequests::ignoreBrokenPipes();
    kl::Reclaimer::setUpAllocator();
    // Before the engine can start: as root it would end the program at the
    // first web view, unsaved work and all.
    kl::WebPageRules::turnSandboxOffForRoot(::geteuid() == 0);
#ifdef KL_HAS_PLACES_UI
    // The web views of maps and the place advisor share the GUI's GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName("Kinlore II");
    QApplication::setApplicationDisplayName("Kinlore II");
    // The installed desktop entry: the desktop finds the icon and name there.
    QApplication::setDesktopFileName("org.kinlore.KinloreII");
    kl::WindowCascade::keepWindowsOnScreen();

    // The bytes the system gave, not Qt's decoded texts, which would turn a
    // name that is not UTF-8 into one that names no file. QApplication has
    // taken its own options out of argv.
    std::error_code error;
    const kl::LaunchArguments launch(argc, argv, std::filesystem::current_path(error));
    for (const std::string& option : launch.unknownOptions()) kl::Logger::log("Unknown option {} ignored", option);

    kl::SingleInstance instance;
    if (!launch.separateInstance()) {
        if (instance.handOff(launch.files())) return 0;
        if (!instance.listen()) kl::Logger::log("Could not listen for later starts");
    }

    // Workers hand their main-thread work to the Qt event loop; reading
    // waits behind the progress panel and asks for an unknown character set.
    kl::QtDispatcher dispatcher;
    kl::Dispatcher::Scope mainThread(dispatcher);
    kl::QtDocumentUI documentUI;
    kl::QtCharacterSetQuestion characterSetQuestion;
    kl::QtThumbnailImaging::install();

    kl::KinloreApplication kinlore;
    kinlore.setAlertPresenter([](const std::string& message, const std::string& information) {
        kl::AppAlerts::criticalAlert(message, information, nullptr);
    });
    kinlore.setInfoPresenter([](const std::string& message, const std::string& information) {
        kl::AppAlerts::infoAlert(message, information, nullptr);
    });
    // The model's questions reach the user as the program's alerts.
    kl::ModelAlerts::install(std::make_shared<kl::QtModelAlerts>());
    // Internal scripts run from the Extensions menu of every main window.
    auto scripts = std::make_shared<kl::ScriptsDesktop>(kl::UserDefaults::standard());
    kinlore.setScriptsHost(scripts);
    if (!kinlore.launch()) return 1;
    // A logout, a shutdown, a closed terminal or `kill` quits as File ▸ Quit
    // does, asking to save each edited database: from the first turn of an
    // event loop after the launch, before any database is read or a bus
    // client is served (an earlier request is acted on then).
    kl::TerminationSignal termination([&kinlore] { kinlore.quit(); });
    kinlore.docController().setProgressUI(&documentUI);
    kinlore.docController().setCharacterSetQuestion(&characterSetQuestion);
    // Each document shows in its index window; the column styles are read
    // now that the launch has registered their defaults.
    kl::IndexWindow::installWindowFactory(kinlore.docController(), kl::UserDefaults::standard());
    kl::IndexWindow::installBrowserFactory(&kl::BrowserController::makeBrowser);
#ifdef KL_HAS_CHARTS_UI
    kl::RelativesController::install(kl::UserDefaults::standard());
    // The preferences reach the chart classes through their defaults.
    kl::Preferences::setChartHooks({[] { kl::RelativesController::install(kl::UserDefaults::standard()); },
                                    [](int kind) { kl::ChartOrientation::setOrientationChangeType(kind); }});
    kl::ReportsMenu::addToIndexWindows(kinlore.docController());
    kl::RelativesController::addTreeStylesToIndexWindows(kinlore.docController(), kl::UserDefaults::standard());
    kl::RelationshipPanel::install();
#endif
#ifdef KL_HAS_PLACES_UI
    // After the Reports menu, which the place events report joins.
    kl::PlacesDesktop::install(kinlore.docController(), kl::UserDefaults::standard());
#endif
    scripts->addMenusToDocumentWindows(kinlore.docController());
    // Outside scripts, and Kinlore Editor's Save and Run, reach the program
    // over the bus.
    kl::KinloreScriptingDBus scriptingBus(*scripts);
    if (!scriptingBus.registerOn(QDBusConnection::sessionBus())) kl::Logger::log("Could not register on the session bus");
    kinlore.addBookmarksMenuToDocumentWindows();
    // A request to a program of the suite that is not running starts it.
    kl::BusActivation::installServiceFiles(kl::BusActivation::userServicesFolder(),
                                           QApplication::applicationDirPath().toStdString());
    kinlore.addHelpMenuToDocumentWindows();
    // Web and map searches open in the desktop's browser; help pages show
    // in the help window when no browser opens them.
    kl::DesktopOpener::install();
    // Scripts' volume and Read to Me go through the desktop's mixer.
    kl::PulseMixer::install();
    QObject::connect(&instance, &kl::SingleInstance::pathsReceived, &kinlore, [&kinlore](const QByteArrayList& files) {
        std::vector<std::filesystem::path> paths;
        for (const QByteArray& file : files) paths.emplace_back(file.toStdString());
        kinlore.openFiles(paths);
    });
    // A quit's review reads what was handed over meanwhile before it ends.
    kinlore.docController().setArrivals([&instance] { instance.takeInWaiting(); });
    if (!launch.files().empty()) kinlore.openFiles(launch.files());
    // A quit that ended in a question shown while the files were read.
    if (kinlore.terminated()) return 0;
    // The loop an end request is acted on from.
    return kl::MainLoopRequest::exec();
}
