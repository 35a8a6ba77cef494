#pragma once
// SingleInstance: one Kinlore II per user session. A second start hands its
// files to the running instance over a local socket named per user and
// session (its session bus, display and login session), and ends; the
// running one listens and reports what it received (an empty list when the
// second start named no file: it should come forward). A start in another
// session (another session bus, or another display when neither has a bus)
// runs a program of its own.
//
// Thread: main thread; the server answers on the event loop.
#include <QLocalServer>
#include <QObject>
#include <QByteArrayList>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace kl {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/kinlore-ii-<session key>.socket, else
    // kinlore-ii-<session key>-<uid> in the temporary folder; the key is
    // made of the session bus's ID, the display (by what it names:
    // ":1", ":1.0" and "unix:1" are one) and the login session, and left
    // out when there is none of them.
    static QString defaultSocketPath();
    // The same for another of the suite's programs ("tempolin"), so that
    // each program hands over to its own running instance.
    static QString defaultSocketPath(const QString& program);

    // True when a running instance accepted the files: this process ends.
    bool handOff(const std::vector<std::filesystem::path>& files, int timeoutMilliseconds = 3000);
    // Starts serving later starts; a socket left by a dead instance is
    // replaced. False when the socket cannot be made.
    bool listen();
    bool isListening() const { return server_.isListening(); }
    // Takes in now what later starts have handed over and the event loop
    // has not read yet, and reports it: their senders have ended, told
    // that the files open. A sender still writing is waited for up to
    // `timeoutMilliseconds`.
    void takeInWaiting(int timeoutMilliseconds = 3000);

signals:
    void filesReceived(const QStringList& files);
    // The same files as the bytes that were sent: a name that is not UTF-8
    // stays the name of its file.
    void pathsReceived(const QByteArrayList& files);

private:
    // The ID of the session bus this process is on; "" without one.
    static QString busID();
    // What tells this session from another of the same user, as letters and
    // digits; "" when nothing does.
    static QString sessionKey();
    void acceptConnection();
    // Whether a later start is connecting or still sending.
    bool handOffWaiting() const;

    QString socketPath_;
    QLocalServer server_;
};

}  // namespace kl
