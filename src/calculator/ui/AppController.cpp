/*
 * Puts Tempolin together and ends it in order. The constructor registers the defaults, makes the
 * calculator window and the bus service that works on it, then adds its menus to that window's
 * bar. Closing the window and quitting both lead to applicationWillTerminate, which writes the
 * settings out. The preferences and help windows are made when first needed and then reused.
 */
#include "calculator/ui/AppController.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

#include "app/AppController.h"
#include "app/ui/HelpViewer.h"
#include "app/ui/StandardKeys.h"
#include "calculator/TPPreferences.h"
#include "calculator/ui/PreferencesController.h"
#include "calculator/ui/TPController.h"
#include "calculator/ui/TempolinDBus.h"
#include "foundation/ResourceFolder.h"
#include "foundation/UserDefaults.h"

namespace kl::tempolin {

void AppController::registerDefaults() { UserDefaults::standard().registerDefaults(registeredDefaults()); }

AppController::AppController() {
    // This comes first so that a setting read while the window is being built already has its
    // default.
    registerDefaults();
    mainController_ = std::make_unique<TPController>();
    bus_ = std::make_unique<TempolinDBus>(*mainController_);

    QMenuBar* bar = mainController_->menuBar();
    QMenu* app = new QMenu(tr("&Tempolin"), bar);
    // On an empty bar value(0) is null and insertMenu appends, so the menu comes first either way.
    bar->insertMenu(bar->actions().value(0), app);
    QAction* preferences = app->addAction(tr("Preferences..."), this, &AppController::showPreferencePanel);
    preferences->setShortcut(preferencesKeys());
    preferences->setMenuRole(QAction::PreferencesRole);
    app->addSeparator();
    QAction* quit = app->addAction(tr("Quit Tempolin"), this, &AppController::terminate);
    quit->setShortcut(quitKeys());
    QMenu* help = mainController_->menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("Tempolin Help"), this, &AppController::showHelp)->setShortcut(QKeySequence::HelpContents);
    help->addAction(tr("Kinlore Web Site"), mainController_.get(), &TPController::visitKinlorePage);
    help->addAction(tr("Tempolin Web Page"), mainController_.get(), &TPController::visitTempolinPage);
    servicesMenu_ = insertServicesMenu(bar);

    connect(mainController_.get(), &TPController::closing, this, &AppController::applicationWillTerminate);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppController::applicationWillTerminate);
}

// Defined here because the unique_ptr members need the complete types to delete them. Members go
// in reverse order of declaration, so the bus service is gone before the window it refers to.
AppController::~AppController() = default;

QMenu* AppController::insertServicesMenu(QMenuBar* bar) {
    const QList<QAction*> menus = bar->actions();
    QMenu* first = menus.isEmpty() ? nullptr : menus.front()->menu();
    if (!first) return nullptr;
    for (QAction* item : first->actions())
        if (item->text() == tr("Services")) return item->menu();
    auto* services = new QMenu(tr("Services"), first);
    const QList<QAction*> items = first->actions();
    // A null position means the end. The Tempolin menu holds three items by now (preferences,
    // separator, quit), so value(3) is null and Services follows Quit.
    first->insertMenu(items.value(3), services);
    return services;
}

QString AppController::helpPath() {
    return QString::fromStdString((ResourceFolder::folder() / "TPHelp" / "index.html").string());
}

// The leading ::kl:: reaches the main application's class; plain AppController would mean this
// one.
void AppController::showHelp() {
    ::kl::AppController::showHelpPage(helpPath().toStdString(), {}, true,
                                      [this](const std::filesystem::path& page, const std::string& anchor) {
                                          if (!helpViewer_) {
                                              helpViewer_ = std::make_unique<HelpViewer>();
                                              helpViewer_->setWindowTitle(tr("Tempolin Help"));
                                          }
                                          helpViewer_->showPage(page, anchor);
                                      });
}

void AppController::showPreferencePanel() {
    if (!preferencesController_)
        preferencesController_ = std::make_unique<PreferencesController>(UserDefaults::standard());
    preferencesController_->show();
    preferencesController_->raise();
    preferencesController_->activateWindow();
}

// One quit can run this twice, from terminate and again from aboutToQuit, so its steps must bear
// repeating. The preferences window goes first, so that what it still hands over is included when
// the defaults are written.
void AppController::applicationWillTerminate() {
    if (preferencesController_) preferencesController_->windowDidResignKey(true);
    UserDefaults::standard().synchronize();
}

void AppController::terminate() {
    applicationWillTerminate();
    QCoreApplication::quit();
}

void AppController::bringForward() {
    mainController_->show();
    mainController_->raise();
    mainController_->activateWindow();
}

}  // namespace kl::tempolin
