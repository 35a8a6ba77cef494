// Tempolin: hands over to a running Tempolin when there is one, else shows
// the calculator, offers it on the session bus and runs the event loop.
#include <QApplication>
#include <QDBusConnection>

#include "app/ui/BusActivation.h"
#include "app/ui/DesktopOpener.h"
#include "app/ui/PreferencesWriter.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/MainLoopRequest.h"
#include "app/ui/TerminationSignal.h"
#include "app/ui/WindowCascade.h"
#include "calculator/ui/AppController.h"
#include "calculator/ui/TPController.h"
#include "calculator/ui/TempolinDBus.h"
#include "foundation/EndRequests.h"
#include "foundation/Logger.h"
#include "foundation/StandardDescriptors.h"
#include "foundation/UserDefaults.h"

int main(int argc, char** argv) {
    // Started with standard error closed, the log would write into whatever
    // file or connection took its number.
    kl::StandardDescriptors::keepOpen();
    // An end signal never ends Tempolin by its default action: it quits as
    // Quit Tempolin does once the event loop runs.
    kl::EndRequests endRequests;
    kl::EndRequests::ignoreBrokenPipes();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tempolin");
    QApplication::setApplicationDisplayName("Tempolin");
    // The installed desktop entry: the desktop finds the icon and name there.
    QApplication::setDesktopFileName("org.kinlore.Tempolin");
    kl::WindowCascade::keepWindowsOnScreen();

    kl::SingleInstance instance(kl::SingleInstance::defaultSocketPath("tempolin"));
    if (instance.handOff({})) return 0;
    if (!instance.listen()) kl::Logger::log("Could not listen for later starts");

    kl::UserDefaults::configureStandard("Tempolin");
    kl::PreferencesWriter preferencesWriter(kl::UserDefaults::standard());
    // Help shows in Tempolin's help window when no browser opens it.
    kl::DesktopOpener::install();
    kl::tempolin::AppController tempolin;
    QObject::connect(&instance, &kl::SingleInstance::filesReceived, &tempolin,
                     [&tempolin](const QStringList&) { tempolin.bringForward(); });
    if (!tempolin.bus().registerOn(QDBusConnection::sessionBus()))
        kl::Logger::log("Tempolin is not offered on the session bus");
    kl::BusActivation::installServiceFiles(kl::BusActivation::userServicesFolder(),
                                           QApplication::applicationDirPath().toStdString());
    tempolin.mainController().show();
    // A logout, a shutdown or `kill` quits as Quit Tempolin does.
    kl::TerminationSignal termination([&tempolin] { tempolin.terminate(); });
    // The loop an end request is acted on from.
    return kl::MainLoopRequest::exec();
}
