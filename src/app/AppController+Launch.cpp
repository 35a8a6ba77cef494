// The application object's life: launch steps, first run of a newer build,
// the start queue, activations and shut-down.
#include <sys/utsname.h>

#include <cmath>

#include "app/AppController.h"
#include "app/AppDesktop.h"
#include "app/LibraryFolder.h"
#include "app/Preferences.h"
#include "dates/DateBridge.h"
#include "foundation/Exception.h"
#include "foundation/Logger.h"
#include "model/GEDCOMRecord.h"

namespace kl {

namespace {

// Neither pointer owns its object: the library belongs to the controller's library_, and both stay
// null until the launch sets them.
AppController* theApp = nullptr;
LibraryFolder* theLibrary = nullptr;

constexpr const char* kCheckSystem = "check system";
constexpr const char* kWelcome = "welcome";
constexpr const char* kLaunchFailed = "Application failed to initialize";
// The display format the default date preferences build.

std::string systemName() {
    struct utsname name {};
    // uname reports failure with a nonzero result, and the launch log then gets a placeholder
    // text.
    if (::uname(&name) != 0) return "an unknown system";
    return std::string(name.sysname) + " " + name.release;
}

}  // namespace

AppController::AppController(AppDesktop& desktop, UserDefaults& defaults) : desktop_(desktop), defaults_(defaults) {}

AppController::~AppController() {
    // Each pointer is cleared only if it is still this controller's. This happens before the
    // members are destroyed, so sharedLibrary does not hand out a library that is already gone.
    if (theApp == this) theApp = nullptr;
    if (theLibrary == library_.get()) theLibrary = nullptr;
}

AppController* AppController::myApp() { return theApp; }

LibraryFolder* AppController::sharedLibrary() { return theLibrary; }

std::int64_t AppController::versionStamp(float versionNumber, int buildNumber) {
    int beta = 0;
    const double version = decodeVersionNumber(versionNumber, &beta);
    // Version 2.5, build 3 and beta 1 give 2500 + 30 + 1 = 2531. The 0.1 keeps floor from dropping
    // a whole unit when the product lands just below an integer.
    return static_cast<std::int64_t>(std::floor(version * 1000.0 + 0.1)) + std::int64_t{buildNumber} * 10 + beta;
}

// ---- Launch

bool AppController::applicationWillFinishLaunching() {
    // Set before the steps, so code they call can already reach the controller through myApp.
    theApp = this;
    startQueue_ = std::vector<std::string>{kCheckSystem, kWelcome};
    Logger::log("Launching Kinlore II");
    try {
        launchSteps();
    } catch (const NamedException& e) {
        failLaunch(e.message());
        return false;
    } catch (const std::exception& e) {
        failLaunch(e.what());
        return false;
    }
    // Reached only when every step succeeded; the later launch and activation handlers return
    // early without it.
    launched_ = true;
    return true;
}

void AppController::launchSteps() {
    Logger::log("...in {}", systemName());
    // Comes first because the library and the date settings below work from the same defaults.
    updateUserPreferences();
    desktop_.createDocController();
    library_ = std::make_unique<LibraryFolder>(defaults_, desktop_.libraryPrompts());
    // Published before setupLibrary runs, so sharedLibrary already answers during the setup.
    theLibrary = library_.get();
    library_->setupLibrary();
    library_->readFontsAndColors();
    library_->setInDarkMode(desktop_.isDarkMode());
    configureDatesAndRecords();
    createWorkingDirectory();
    // Distributions dropped the unversioned python name; a stored default
    // that still names it would start nothing.
    if (defaults_.stringForKey("Path to python") == std::optional<std::string>("/usr/bin/python"))
        defaults_.setObject(Value("/usr/bin/python3"), "Path to python");
    desktop_.observeMenus();
}

void AppController::configureDatesAndRecords() {
    initDateDisplaySettings(Preferences::currentDateFormatString(defaults_), defaults_.boolForKey("Assume dd/mm/yy if Ambiguous"),
                            static_cast<int>(defaults_.integerForKey("Assume Century if Needed")),
                            static_cast<int>(defaults_.integerForKey("GEDCOM Date Words Format")) - 1,
                            defaults_.boolForKey("Ignore User Date Format"));
    desktop_.copyTreeSettings();
    desktop_.setupExportPreferences();
    GEDCOMRecord::setTrackingChangeDates(defaults_.boolForKey("Tracked Record Changed Dates"));
    GEDCOMRecord::setInsertingUUIDs(defaults_.boolForKey("Insert UUIDs"));
    GEDCOMRecord::setCachingWhenSave(defaults_.boolForKey("Allow Fast Saves"));
}

void AppController::failLaunch(const std::string& reason) {
    // Logged before the alert, so the reason is on record while the alert waits for the user.
    Logger::log("{}: {}", kLaunchFailed, reason);
    desktop_.runCriticalAlert(kLaunchFailed, reason);
    desktop_.terminate();
}

void AppController::updateUserPreferences() {
    const double stored = defaults_.doubleForKey("Preferences Version Number");
    const double running = appVersionNumber;
    // An equal or newer stored number ends it here, so an older build leaves the settings of a
    // newer one alone.
    if (stored >= running) return;
    // Stored panel columns from before 1.1 are replaced, including any changes the user made to
    // them.
    if (stored < 1.1) defaults_.setObject(Value(readBundleDictionary("PanelIndex")), "Panel Column Settings");
    defaults_.setObject(Value(running), "Preferences Version Number");
}

void AppController::applicationDidFinishLaunching() {
    if (!launched_) return;
    const std::int64_t stamp = versionStamp(appVersionNumber, bundleVersion);
    // A build with the same or a lower stamp skips the first-run steps. The new stamp is stored
    // before they run, so they are not repeated at the next launch if one of them fails.
    if (stamp <= defaults_.integerForKey("Last Version Run")) return;
    defaults_.setObject(Value(stamp), "Last Version Run");
    defaults_.setObject(Value(true), "Show Startup Screen");
    // The launch is over and a format is loaded: a System format that
    // cannot be opened is told by the library, which keeps the loaded one.
    library_->switchToDefaultFormat();
    if (desktop_.runFirstRunScript(library_->rootLibraryFile(firstRunScript), "Cleaning up system scripts folder"))
        desktop_.refreshScriptsMenu();
}

// ---- Activation and the start queue

void AppController::applicationDidBecomeActive() {
    if (!launched_) return;
    desktop_.initScripts();
    if (startQueue_) {
        // A second activation may post this again before the first call runs; runStartQueue then
        // finds the queue empty and returns. The posted call holds a bare this, so the controller
        // must outlive it.
        desktop_.performLater([this] { runStartQueue(); });
        return;
    }
    if (!desktop_.hasOpenDatabases() && !desktop_.hasDerevAzeduze() && defaults_.boolForKey("Show Startup Screen"))
        desktop_.showStartupScreen(false);
}

void AppController::runStartQueue() {
    if (!startQueue_) return;
    // Emptied before the steps run: an alert or sheet during a step that
    // activates the application again must not start them a second time.
    const std::vector<std::string> steps = std::move(*startQueue_);
    startQueue_.reset();
    for (const std::string& step : steps) runStep(step);
    // Map data and the update check follow the queued steps, so they come once per launch and not
    // on each activation.
    desktop_.readMapInfo();
    if (defaults_.boolForKey("Check for Updates")) desktop_.checkForUpdate();
}

void AppController::runStep(const std::string& step) {
    if (step == kCheckSystem) {
        // The library is tested because the queue is filled before launchSteps creates it.
        if (library_) library_->installSystemResources(true);
    } else if (step == kWelcome) {
        // Asked when the step runs and not when it was queued, so a database opened in between
        // keeps the startup screen away.
        if (!desktop_.hasOpenDatabases() && !desktop_.hasDerevAzeduze() && defaults_.boolForKey("Show Startup Screen"))
            desktop_.showStartupScreen(false);
    }
}

// ---- Shut-down

bool AppController::applicationShouldTerminate() {
    desktop_.prefTerminate();
    return true;
}

void AppController::updatePreferences() { desktop_.updatePreferences(); }

void AppController::applicationWillTerminate() {
    // There is no library if the launch failed before creating it, and termination still comes
    // through here.
    if (library_) library_->libTerminate();
    destroyWorkingDirectory();
    // Comes last so that a default changed by the two calls above is still included.
    defaults_.synchronize();
}

}  // namespace kl
