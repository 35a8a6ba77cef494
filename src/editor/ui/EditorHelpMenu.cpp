#include "editor/ui/EditorHelpMenu.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/AppController.h"
#include "app/ui/AboutPanel.h"
#include "app/ui/HelpViewer.h"
#include "editor/EditorHelp.h"
#include "foundation/UserDefaults.h"

namespace kl {

EditorHelpMenu& EditorHelpMenu::shared() {
    static EditorHelpMenu* menu = new EditorHelpMenu;
    return *menu;
}

EditorHelpMenu::~EditorHelpMenu() = default;

void EditorHelpMenu::addTo(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(tr("&Help"));
    QAction* help = menu->addAction(tr("Kinlore Editor Help"), this, [this] { showHelp(std::nullopt); });
    help->setShortcut(QKeySequence::HelpContents);
    menu->addAction(tr("Writing Scripts"), this, [this] { showHelp(EditorHelp::kScriptingTag); });
    menu->addAction(tr("Formats and Extensions"), this, [this] { showHelp(EditorHelp::kGeneralTag); });
    menu->addSeparator();
    menu->addAction(tr("Python Documentation"), this,
                    [] { AppController::openAddress(EditorHelp::pythonDocsAddress(0)); });
    menu->addAction(tr("AppleScript Language Guide"), this,
                    [] { AppController::openAddress(EditorHelp::pythonDocsAddress(1)); });
    menu->addAction(tr("Ruby Documentation"), this, [] { AppController::openAddress(EditorHelp::rubyDocsAddress()); });
    menu->addSeparator();
    menu->addAction(tr("Kinlore Web Site"), this, [] { AppController::openAddress(AppController::productSite); });
    menu->addAction(tr("Mail to Support"), this, [] {
        AppController::openAddress(std::string("mailto:") + AppController::supportAddress +
                                   "?subject=Re:%20Kinlore%20Editor");
    });
    menu->addSeparator();
    QAction* about = menu->addAction(tr("About Kinlore Editor"), this, [this] { showAboutPanel(); });
    about->setMenuRole(QAction::AboutRole);
}

void EditorHelpMenu::showHelp(std::optional<int> tag) {
    const EditorHelp::Shown shown = EditorHelp::pageForHelp(tag);
    AppController::showHelpPage(shown.file, shown.anchor, EditorHelp::helpInBrowser(UserDefaults::standard()),
                                [this](const std::filesystem::path& page, const std::string& anchor) {
                                    if (!viewer_) {
                                        viewer_ = std::make_unique<HelpViewer>();
                                        viewer_->setWindowTitle(tr("Kinlore Editor Help"));
                                    }
                                    viewer_->showPage(page, anchor);
                                });
}

void EditorHelpMenu::showAboutPanel() {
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
