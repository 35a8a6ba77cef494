/*
 * Asks the session bus who owns the editor's service name, sends that owner all the paths in one
 * blocking call and turns the reply into one of three outcomes. openInEditor builds on this: only
 * NotRunning leads on to starting the program, so a file that was handed over is not launched a
 * second time.
 */
#include "app/ui/EditorHandOff.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "foundation/Logger.h"

namespace kl::EditorHandOff {

namespace fs = std::filesystem;

namespace {

// Opening may wait on an alert the editor shows about a damaged package.
constexpr int kOpenTimeout = 120000;

}  // namespace

Result openInRunningEditor(const std::vector<fs::path>& files, QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface()) return {};
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(kService);
    // Comparing the owner with this connection's own bus name keeps a process that holds the
    // service from handing the files to itself.
    if (!owner.isValid() || owner.value().isEmpty() || owner.value() == bus.baseService()) return {};
    QStringList paths;
    for (const fs::path& file : files) {
        std::error_code ignored;
        // The receiver may have another working directory, so a relative path is resolved here; if
        // that fails, the path goes out as given.
        const fs::path absolute = fs::absolute(file, ignored);
        paths << QString::fromStdString((absolute.empty() ? file : absolute).lexically_normal().string());
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "OpenFiles");
    call << paths;
    // With auto-start on, the bus could launch the service itself instead of answering
    // ServiceUnknown, which is read below as NotRunning.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kOpenTimeout);
    if (reply.type() != QDBusMessage::ErrorMessage) return {Outcome::Opened, {}};
    // The editor ended between the question and the call.
    const QDBusError::ErrorType type = QDBusError(reply).type();
    if (type == QDBusError::ServiceUnknown) return {};
    return {Outcome::Refused, reply.errorMessage().toStdString()};
}

bool openInEditor(const fs::path& file, const fs::path& programFolder) {
    const Result handed = openInRunningEditor({file}, QDBusConnection::sessionBus());
    if (handed.outcome == Outcome::Opened) return true;
    if (handed.outcome == Outcome::Refused) {
        // The editor has the file and has told the user what went wrong.
        Logger::log("Kinlore Editor could not open '{}': {}", file.string(), handed.error);
        return true;
    }
    const QString program = QString::fromStdString((programFolder / "kinlore-editor").string());
    // True means only that the program started, not that it has opened the file.
    return QFileInfo(program).isExecutable() && QProcess::startDetached(program, {QString::fromStdString(file.string())});
}

}  // namespace kl::EditorHandOff
