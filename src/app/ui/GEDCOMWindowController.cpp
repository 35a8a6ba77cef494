/*
 * Keeps one program-wide list of menu makers and runs it on a window when its subclass calls
 * addApplicationMenus(); a maker registered later does not reach windows already served.
 */
#include "app/ui/GEDCOMWindowController.h"

#include <QPointer>

namespace kl {

namespace {

struct RegisteredMenu {
    QPointer<QObject> owner;
    GEDCOMWindowController::MenuMaker make;
};

std::vector<RegisteredMenu>& registeredMenus() {
    static std::vector<RegisteredMenu> menus;
    return menus;
}

}  // namespace

GEDCOMWindowController::GEDCOMWindowController(QWidget* parent) : QMainWindow(parent) {}

void GEDCOMWindowController::addMenuToEveryWindow(QObject& owner, MenuMaker maker) {
    registeredMenus().push_back({&owner, std::move(maker)});
}

void GEDCOMWindowController::addApplicationMenus() {
    // Tests make and end one application after the other.
    std::erase_if(registeredMenus(), [](const RegisteredMenu& menu) { return !menu.owner; });
    for (const RegisteredMenu& menu : registeredMenus()) menu.make(*this);
}

GEDCOMWindowController::Record GEDCOMWindowController::selectedRecord() {
    const auto records = selectedRecords();
    // No selection (nullopt) and an empty one both answer nullptr; front() needs at least one
    // record.
    if (!records || records->empty()) return nullptr;
    return records->front();
}

}  // namespace kl
