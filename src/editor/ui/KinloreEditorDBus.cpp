/*
 * Turns calls arriving on the session bus into calls on the document controller and its windows.
 * Both slots can also be called from within the program, so an error reply is sent only when
 * calledFromDBus() says a bus caller is waiting. A slot that sends no error lets Qt answer the
 * call with an empty reply.
 */
#include "editor/ui/KinloreEditorDBus.h"

#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"

namespace kl {

KinloreEditorDBus::KinloreEditorDBus(KXDocController& controller) : controller_(controller) {}

bool KinloreEditorDBus::registerOn(QDBusConnection connection) {
    return busObject_.registerOn(connection, kService, kPath, this);
}

void KinloreEditorDBus::OpenFiles(const QStringList& paths) {
    if (paths.isEmpty()) {
        if (comeForward_) comeForward_();
        return;
    }
    QStringList failures;
    // The caller (Kinlore II, or a second start) hears of a failure at
    // once; the user is told here after the answer has gone.
    controller_.setAlertsDeferred(true);
    // One bad path does not stop the others: each failure adds a line "path: reason", and a single
    // error reply carries them all.
    for (const QString& path : paths) {
        std::string error;
        if (!controller_.openDocument(std::filesystem::path(path.toStdString()), &error))
            failures << path + ": " + QString::fromStdString(error);
    }
    controller_.setAlertsDeferred(false);
    if (!failures.isEmpty() && calledFromDBus()) sendErrorReply(kCannotOpenError, failures.join('\n'));
}

void KinloreEditorDBus::ShowTemplate(const QString& named, const QString& typed) {
    FormatDocument* document = controller_.frontDocument();
    FormatWindow* window = document ? controller_.windowForDocument(*document) : nullptr;
    if (!window) {
        if (calledFromDBus()) sendErrorReply(kNoSuchObjectError, QStringLiteral("No format document is open."));
        return;
    }
    const auto failure = window->showTemplateScriptCommand(named.toStdString(), typed.toStdString());
    if (failure && calledFromDBus()) sendErrorReply(kNoSuchObjectError, QString::fromStdString(failure->text));
    // Only a template that was found brings the window forward.
    if (!failure) {
        window->raise();
        window->activateWindow();
    }
}

}  // namespace kl
