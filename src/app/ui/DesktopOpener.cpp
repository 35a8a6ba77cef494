#include "app/ui/DesktopOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include "app/AppController.h"
#include "app/DesktopBrowser.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

QString openerProgram() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

}  // namespace

bool DesktopOpener::hasOpener() { return !openerProgram().isEmpty(); }

void DesktopOpener::open(const std::string& address, std::function<void()> notOpened) {
    auto failed = [address, notOpened = std::move(notOpened)](const std::string& why) {
        Logger::log("The desktop did not open {}: {}", address, why);
        if (notOpened) notOpened();
    };
    const QString program = openerProgram();
    if (program.isEmpty()) {
        failed("no xdg-open");
        return;
    }
    // Without a browser the opener hands a page to an editor, or to
    // nothing: the caller's other way is taken at once instead.
    if (DesktopBrowser::wantsBrowser(address) && !DesktopBrowser::isRegistered()) {
        failed("no web browser is registered");
        return;
    }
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

void DesktopOpener::install() {
    AppController::setWatchedAddressOpener(&DesktopOpener::open, [](const std::string& address) {
        if (!hasOpener() || (DesktopBrowser::wantsBrowser(address) && !DesktopBrowser::isRegistered())) return false;
        open(address, nullptr);
        return true;
    });
}

}  // namespace kl
