#include "app/ui/SingleInstance.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>

#include <memory>
#include <string>

#include "app/DisplayName.h"

namespace kl {

namespace {

// Paths go as their bytes separated by NUL, the one byte no path holds.
constexpr char kSeparator = '\0';
// A message longer than this is no second start of ours.
constexpr qint64 kMaximumMessage = 1 << 20;

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), socketPath_(std::move(socketPath)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() { server_.close(); }

QString SingleInstance::defaultSocketPath() { return defaultSocketPath("kinlore-ii"); }

QString SingleInstance::busID() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().toString();
}

QString SingleInstance::sessionKey() {
    // What tells two sessions of one user apart: the session bus when there
    // is one, and also the display and the login session, which a session
    // without a bus has as well. The display by what it names, not how it
    // is written: a start with ":1.0" belongs with the program on ":1".
    const QByteArray parts[] = {busID().toUtf8(), qgetenv("WAYLAND_DISPLAY"),
                                QByteArray::fromStdString(sameDisplayName(qgetenv("DISPLAY").toStdString())),
                                qgetenv("XDG_SESSION_ID")};
    QByteArray joined;
    bool any = false;
    for (const QByteArray& part : parts) {
        any = any || !part.isEmpty();
        joined.append(part).append('\n');
    }
    if (!any) return {};
    // Any bytes make a short name of letters and digits.
    return QString::fromLatin1(QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex().left(16));
}

QString SingleInstance::defaultSocketPath(const QString& program) {
    // Another session of the same user (another display, another session
    // bus) may share the runtime folder: its start must not hand its files
    // to a program on the other screen.
    const QString session = sessionKey();
    const QString name = session.isEmpty() ? program : program + "-" + session;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime) + "/" + name + ".socket";
    return QDir::tempPath() + "/" + name + "-" + QString::number(::getuid());
}

bool SingleInstance::handOff(const std::vector<std::filesystem::path>& files, int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    QByteArray message;
    for (const auto& file : files) message.append(QByteArray::fromStdString(file.string())).append(kSeparator);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMilliseconds) && socket.bytesToWrite() > 0) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool SingleInstance::listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(socketPath_)) return true;
    // Nobody answered handOff(), so a socket still there is a dead one's.
    QLocalServer::removeServer(socketPath_);
    return server_.listen(socketPath_);
}

void SingleInstance::takeInWaiting(int timeoutMilliseconds) {
    // The loop's own notifiers accept and read them: a connection accepted
    // here instead would leave the server's notifier to find none, and
    // close the server. The user's input waits meanwhile.
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (handOffWaiting() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

bool SingleInstance::handOffWaiting() const {
    for (const QLocalSocket* socket : server_.findChildren<QLocalSocket*>())
        if (socket->state() != QLocalSocket::UnconnectedState) return true;
    if (!server_.isListening()) return false;
    pollfd listening{static_cast<int>(server_.socketDescriptor()), POLLIN, 0};
    return ::poll(&listening, 1, 0) > 0;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaximumMessage) socket->abort();
        });
        auto finish = [this, socket, buffer] {
            buffer->append(socket->readAll());
            QStringList files;
            QByteArrayList paths;
            if (buffer->size() <= kMaximumMessage)
                for (const QByteArray& part : buffer->split(kSeparator))
                    if (!part.isEmpty()) {
                        files << QString::fromUtf8(part);
                        paths << part;
                    }
            socket->deleteLater();
            emit pathsReceived(paths);
            emit filesReceived(files);
        };
        // A short message may have arrived whole, and its sender gone,
        // before the connection was taken.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
        else
            connect(socket, &QLocalSocket::disconnected, this, finish, Qt::SingleShotConnection);
    }
}

}  // namespace kl
