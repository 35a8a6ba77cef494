/*
 * Adds the Help menu to editor windows and answers its commands from one shared object. Each
 * window gets its own menu and actions, but all of them lead to the same help viewer and about
 * panel, which are created on first use and then kept. Web commands go through AppController,
 * which reports an address it could not open to the handler installed by the constructor. That
 * handler puts its alert on the window remembered from the latest web command.
 */
#include "editor/ui/EditorHelpMenu.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/AppController.h"
#include "app/ui/AboutPanel.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/HelpViewer.h"
#include "editor/EditorHelp.h"
#include "foundation/UserDefaults.h"

namespace kl {

EditorHelpMenu& EditorHelpMenu::shared() {
    // The object is never deleted, so static destruction at exit cannot destroy its widgets after
    // QApplication has gone.
    static EditorHelpMenu* menu = new EditorHelpMenu;
    return *menu;
}

EditorHelpMenu::EditorHelpMenu() {
    // The handler keeps this for the rest of the run, which the undeleted shared instance allows.
    // If the remembered window has been destroyed, the QPointer yields null and the alert has no
    // parent.
    AppController::setAddressNotOpenedAlert([this](const std::string& address) {
        AppAlerts::criticalAlert("The web address could not be opened.", address, alertWindow_.data());
    });
}

EditorHelpMenu::~EditorHelpMenu() = default;

// Call once per window, since each call adds another Help menu.
void EditorHelpMenu::addTo(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(tr("&Help"));
    QAction* help = menu->addAction(tr("Kinlore Editor Help"), this, [this] { showHelp(std::nullopt); });
    help->setShortcut(QKeySequence::HelpContents);
    menu->addAction(tr("Writing Scripts"), this, [this] { showHelp(EditorHelp::kScriptingTag); });
    menu->addAction(tr("Formats and Extensions"), this, [this] { showHelp(EditorHelp::kGeneralTag); });
    menu->addSeparator();
    // Web pages: one the desktop does not open (no browser) is named in an
    // alert on the window whose menu asked, to be copied elsewhere.
    const QPointer<QMainWindow> asking(&window);
    // The address parameter is a function, so the address is worked out when the item is chosen.
    // The inner lambda copies it and the window pointer, because both locals are gone by then.
    auto web = [this, menu, asking](const QString& title, auto address) {
        menu->addAction(title, this, [this, asking, address] {
            // Must come before the open call, whose failure handler reads this member.
            alertWindow_ = asking;
            AppController::openWebAddress(address());
        });
    };
    web(tr("Python Documentation"), [] { return EditorHelp::pythonDocsAddress(0); });
    web(tr("AppleScript Language Guide"), [] { return EditorHelp::pythonDocsAddress(1); });
    web(tr("Ruby Documentation"), [] { return EditorHelp::rubyDocsAddress(); });
    menu->addSeparator();
    web(tr("Kinlore Web Site"), [] { return std::string(AppController::productSite); });
    web(tr("Mail to Support"), [] {
        // A mailto query needs its spaces percent-encoded; the subject reads "Re: Kinlore Editor".
        return std::string("mailto:") + AppController::supportAddress + "?subject=Re:%20Kinlore%20Editor";
    });
    menu->addSeparator();
    QAction* about = menu->addAction(tr("About Kinlore Editor"), this, [this] { showAboutPanel(); });
    // On macOS this role moves the item into the application menu.
    about->setMenuRole(QAction::AboutRole);
}

void EditorHelpMenu::showHelp(std::optional<int> tag) {
    const EditorHelp::Shown shown = EditorHelp::pageForHelp(tag);
    // The browser setting is read on each request, so a change applies to the next page without a
    // restart.
    AppController::showHelpPage(shown.file, shown.anchor, EditorHelp::helpInBrowser(UserDefaults::standard()),
                                [this](const std::filesystem::path& page, const std::string& anchor) {
                                    // The viewer is made only if this callback runs, so a session
                                    // whose pages all open in the browser never creates one.
                                    if (!viewer_) {
                                        viewer_ = std::make_unique<HelpViewer>();
                                        viewer_->setWindowTitle(tr("Kinlore Editor Help"));
                                    }
                                    viewer_->showPage(page, anchor);
                                });
}

void EditorHelpMenu::showAboutPanel() {
    // The version line is composed just once, with the panel; later calls show the same panel
    // again and bring it to the front.
    if (!about_) {
        about_ = std::make_unique<AboutPanel>(AboutPanel::Product{
            tr("Kinlore Editor"),
            QString::fromStdString(EditorHelp::versionLine(AppController::shortVersionString(),
                                                           std::to_string(AppController::bundleVersion))),
            tr("Formats, extensions and scripts for Kinlore II")});
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

}  // namespace kl
