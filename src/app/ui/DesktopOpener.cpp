#include "app/ui/DesktopOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <optional>
#include <string>

#include "app/AppController.h"
#include "app/DesktopBrowser.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

QString openerProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

using Failed = std::function<void(const std::string& why)>;

// Why the desktop is not asked to open the address at all; nullopt when
// the opener program is there to take it. Asked once per address: whether
// a browser is registered may read every desktop entry.
std::optional<std::string> notAsked(const QString& program, const std::string& address) {
    if (program.isEmpty()) return "no xdg-open";
    // Without a browser the opener hands a page to an editor, or to
    // nothing: the caller's other way is taken at once instead.
    if (DesktopBrowser::wantsBrowser(address) && !DesktopBrowser::isRegistered())
        return "no web browser is registered";
    return std::nullopt;
}

// Starts the opener on the address and watches it to its end.
void startOpener(const QString& program, const std::string& address, Failed failed) {
    // Owned by the application: it outlives the window that asked.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({QString::fromStdString(address)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        // A crash or an exit also ends in finished(), which tells it.
        if (error != QProcess::FailedToStart) return;
        failed(process->errorString().toStdString());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             failed("the opener crashed");
                         else if (exitCode != 0)
                             failed("the opener exited with " + std::to_string(exitCode));
                         process->deleteLater();
                     });
    process->start();
}

Failed failedWith(const std::string& address, std::function<void()> notOpened) {
    return [address, notOpened = std::move(notOpened)](const std::string& why) {
        Logger::log("The desktop did not open {}: {}", address, why);
        if (notOpened) notOpened();
    };
}

}  // namespace

bool DesktopOpener::hasOpener() { return !openerProgram().isEmpty(); }

void DesktopOpener::open(const std::string& address, std::function<void()> notOpened) {
    Failed failed = failedWith(address, std::move(notOpened));
    const QString program = openerProgram();
    if (auto why = notAsked(program, address)) {
        failed(*why);
        return;
    }
    startOpener(program, address, std::move(failed));
}

void DesktopOpener::install() {
    AppController::setWatchedAddressOpener(&DesktopOpener::open, [](const std::string& address) {
        const QString program = openerProgram();
        if (notAsked(program, address)) return false;
        startOpener(program, address, failedWith(address, nullptr));
        return true;
    });
}

}  // namespace kl
