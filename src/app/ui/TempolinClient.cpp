#include "app/ui/TempolinClient.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace kl {

namespace {

constexpr const char* kService = "org.kinlore.Tempolin";

bool isRunning(const QDBusConnection& bus) {
    return bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

bool sendDate(QDBusConnection& bus, const QString& date) {
    if (date.isEmpty()) return true;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, "/org/kinlore/Tempolin",
                                                         "org.kinlore.Tempolin.Calculator", "EnterDateText");
    message << QVariantMap{{"DateTxt", date}};
    message.setAutoStartService(false);
    return bus.send(message);
}

// The one Tempolin being started, and the hand-offs waiting for it.
struct Start {
    std::unique_ptr<QDBusServiceWatcher> watcher;
    std::unique_ptr<QTimer> timeout;
    std::vector<std::pair<QString, std::function<void(bool)>>> waiting;
};

// Not destroyed at exit: a start still pending then is left to the
// process, as its watcher and timer cannot go after the application.
Start*& starting() {
    static Start* start = nullptr;
    return start;
}

// Ends the wait: each waiting hand-off sends its date, in order, or hears
// that Tempolin did not come.
void finishStart(bool running) {
    std::unique_ptr<Start> start(std::exchange(starting(), nullptr));
    if (!start) return;
    // Called from the watcher's or the timer's signal: they go once it is
    // over.
    start->watcher.release()->deleteLater();
    start->timeout.release()->deleteLater();
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (auto& [date, done] : start->waiting) {
        const bool sent = running && sendDate(bus, date);
        if (done) done(sent);
    }
}

}  // namespace

QString TempolinClient::defaultProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("tempolin");
}

void TempolinClient::enterDateText(const QString& date, std::function<void(bool)> done, const QString& program,
                                   int startMilliseconds) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto answer = [&done](bool sent) {
        if (done) done(sent);
    };
    if (!bus.isConnected()) return answer(false);
    if (starting()) {
        starting()->waiting.emplace_back(date, std::move(done));
        return;
    }
    if (isRunning(bus)) return answer(sendDate(bus, date));
    if (!QFileInfo(program).isExecutable()) return answer(false);

    auto start = std::make_unique<Start>();
    // Watching before starting, so that a Tempolin quicker than this code
    // is not missed.
    start->watcher = std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(kService), bus,
                                                           QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(start->watcher.get(), &QDBusServiceWatcher::serviceRegistered, [] { finishStart(true); });
    start->timeout = std::make_unique<QTimer>();
    start->timeout->setSingleShot(true);
    QObject::connect(start->timeout.get(), &QTimer::timeout,
                     [] { finishStart(isRunning(QDBusConnection::sessionBus())); });
    start->waiting.emplace_back(date, std::move(done));
    // Starting can fail once while the desktop is busy: then nothing was
    // started, and it is tried once more.
    if (!QProcess::startDetached(program, {}) && !QProcess::startDetached(program, {})) {
        auto failed = std::move(start->waiting);
        for (auto& [text, told] : failed)
            if (told) told(false);
        return;
    }
    start->timeout->start(startMilliseconds);
    starting() = start.release();
    if (isRunning(bus)) finishStart(true);
}

}  // namespace kl
