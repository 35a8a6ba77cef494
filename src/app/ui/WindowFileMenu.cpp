/*
 * Fills a window's File menu with its save, close and quit actions. Saving and quitting are put
 * off to a later turn of the event loop and go through the shared document controller, doing
 * nothing when there is none; closing acts directly on the window.
 */
#include "app/ui/WindowFileMenu.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "app/AppMenuTags.h"
#include "app/ui/DocController.h"
#include "app/ui/StandardKeys.h"

namespace kl::WindowFileMenu {

void addSaveItems(QMenu& file, QWidget& window, GEDCOMDocument& document) {
    const auto onDocument = [&window, &document](void (DocController::*command)(GEDCOMDocument&, DocController::Then)) {
        return [target = &window, doc = &document, command] {
            // The window is the timer's context: if it is destroyed before the timer fires, the
            // command is dropped.
            QTimer::singleShot(0, target, [doc, command] {
                DocController* controller = DocController::sharedDocumentController();
                if (!controller) return;
                const auto open = controller->documents();
                // The document may have closed since the click, so its address is only compared
                // with the open ones before it is dereferenced.
                if (std::find(open.begin(), open.end(), doc) != open.end()) (controller->*command)(*doc, {});
            });
        };
    };
    file.addAction(QObject::tr("&Save"), QKeySequence::Save, &window, onDocument(&DocController::saveDocument))
        ->setData(app_menu_tags::kSave);
    file.addAction(QObject::tr("Save &As…"), QKeySequence::SaveAs, &window, onDocument(&DocController::saveDocumentAs))
        ->setData(app_menu_tags::kSaveAs);
}

void addCloseAndQuit(QMenu& file, QWidget& window) {
    if (!file.actions().isEmpty()) file.addSeparator();
    QWidget* target = &window;
    file.addAction(QObject::tr("&Close Window"), QKeySequence::Close, target,
                   // At once: the keys typed after it are for the window the
                   // user goes to, never for this one.
                   [target] { target->close(); })
        ->setData(app_menu_tags::kCloseWindow);
    // Timed on the controller, not the window, so the request still goes out if this window has
    // gone by then.
    QAction* quit = file.addAction(QObject::tr("&Quit"), quitKeys(), target, [] {
        if (DocController* controller = DocController::sharedDocumentController())
            QTimer::singleShot(0, controller, [controller] { emit controller->quitRequested(); });
    });
    quit->setMenuRole(QAction::QuitRole);
}

}  // namespace kl::WindowFileMenu
