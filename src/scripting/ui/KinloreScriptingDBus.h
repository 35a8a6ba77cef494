#pragma once
// KinloreScriptingDBus: Kinlore II's scripting interface on the session
// bus (service "org.kinlore.KinloreII"): the application, its documents,
// their records and every object a reply hands out, each at its own object
// path, as resources/dbus/org.kinlore.KinloreII.xml describes. The object
// model itself is OutsideScripting; this side carries its requests and
// replies and turns its refusals into bus errors.
//
// A request that changes anything waits while the user answers a question
// or has a panel up (a save's or an export's worker keeps nothing: it
// writes what was taken before it began), and begins only within the time
// its caller gave (a Command's "timeout"), or MainThreadHold::kClientWait
// from when it came when it gave none, whatever it waited behind: past
// that it is answered Busy and never made. A change to a database whose
// saved version a revert is reading is answered Busy at once: the revert
// would drop it.
// A question of the client's own is not put to the user once the time its
// caller gave is up (NotAnswered). One whose client left the bus is
// dropped. Requests that only read are answered at once. No answer passes
// the bus's limits on one message: one that would is refused instead.
//
// While a Python script runs in the run panel, a refusal of one of its own
// requests also ends it and shows the reason in the panel, so the user sees
// why the script stopped.
//
// Thread: made, registered and destroyed on the main thread. Requests are
// served on threads of their own (as an internal script's commands are),
// each while it holds the main thread (foundation/MainThreadHold), which
// runs what the request hands it (windows, undo steps). One client's
// requests, and the word that it left, are served one at a time in the
// order they arrive; another client's go on meanwhile, so that a request
// that waits long (a consolidation behind its panel) holds up only its
// own client. The scripts desktop is not owned and outlives it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "model/ScriptReply.h"
#include "scripting/OutsideScripting.h"

namespace kl {

class ApplicationScripting;
class ScriptsDesktop;

class KinloreScriptingDBus : public QDBusVirtualObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.kinlore.KinloreII";
    static constexpr const char* kPath = "/org/kinlore/KinloreII";
    static constexpr const char* kInterface = "org.kinlore.KinloreII.Scripting";
    static constexpr const char* kObjectInterface = "org.kinlore.KinloreII.Object";
    static constexpr const char* kApplicationInterface = "org.kinlore.KinloreII.Application";
    static constexpr const char* kDocumentInterface = "org.kinlore.KinloreII.Document";
    static constexpr const char* kStructuresInterface = "org.kinlore.KinloreII.Structures";
    static constexpr const char* kAlbumInterface = "org.kinlore.KinloreII.Album";

    explicit KinloreScriptingDBus(ScriptsDesktop& scripts);
    ~KinloreScriptingDBus() override;

    // Registers the object tree and claims the service name; false when
    // either fails (no bus, or another Kinlore II holds the name).
    bool registerOn(QDBusConnection connection);

    OutsideScripting& model() { return *model_; }

    // The bus error's name for a reply's number.
    static QString errorName(int number);

    // The most one message carries on the bus, by the bus's own rules: a
    // program that sends more is dropped from the bus.
    struct BusLimits {
        qint64 list = qint64{1} << 26;     // bytes of one list's items
        qint64 message = qint64{1} << 27;  // bytes of the whole message, its header too
    };
    // Why the answer would pass the limits, in words for its caller; none
    // when the bus carries it. Any thread.
    static std::optional<QString> pastTheBusLimits(const QDBusMessage& answer);
    // Tests only: the limits from now on (BusLimits{} puts the bus's back).
    static void setBusLimits(BusLimits limits);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private slots:
    // The bus's word that a name changed owner: a client that left.
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    // A request, or (with an empty message) word that the client left the
    // bus, in the order the bus delivered them.
    struct Queued {
        QDBusMessage message;
        QDBusConnection connection{QString()};
        QString client;
        bool left = false;
        // A caller's time to wait counts from here, however long the
        // request waited behind the client's earlier ones.
        std::chrono::steady_clock::time_point received{};
    };
    void serve();
    void serveOne(const Queued& next);
    // Main thread, under queueMutex_: a thread for the queue when none
    // waits for work.
    void addServerIfNeeded();
    void deliver(const QDBusMessage& message, const QDBusMessage& out, QDBusConnection connection);
    QDBusMessage reply(const QDBusMessage& message, std::chrono::steady_clock::time_point received);
    static OutsideScripting::Kind kindOf(const QDBusMessage& message);
    QDBusMessage failed(const QDBusMessage& message, const ScriptReply& reply, const QDBusConnection& connection);

    ScriptsDesktop& scripts_;
    std::unique_ptr<ApplicationScripting> application_;
    std::unique_ptr<OutsideScripting> model_;
    std::optional<QDBusConnection> connection_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Queued> queue_;
    std::vector<QString> serving_;  // the clients whose request a thread serves now
    std::vector<QString> clients_;  // those that sent a request and have not left
    bool stopping_ = false;
    // Made and joined on the main thread; at most one more than the
    // clients served at once.
    std::vector<std::thread> servers_;
    std::atomic<std::size_t> ended_{0};
};

}  // namespace kl
