#include "scripting/ui/KinloreScriptingDBus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QStringList>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/MainLoopRequest.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"
#include "document/RecordsList.h"
#include "model/GEDCOMObject.h"
#include "model/ISScripting.h"
#include "scripting/ApplicationScripting.h"
#include "scripting/ClientQuestions.h"
#include "scripting/OutsideScripting.h"
#include "scripting/ScriptRunner.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/QtScriptApplication.h"
#include "scripting/ui/ScriptsDesktop.h"
#include "scripting/ui/TaskWrapper.h"

namespace kl {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

ApplicationScripting::Ports applicationPorts(ScriptsDesktop& scripts) {
    ApplicationScripting::Ports ports;
    ports.runScript = [&scripts](const std::filesystem::path& path) {
        std::optional<std::string> refused;
        Dispatcher::current().postAndWait([&] { refused = scripts.runFromOutside(path); });
        return refused;
    };
    ports.installExtension = [&scripts](const std::filesystem::path& path, bool user) {
        scripts.installFromScript(path, user);
    };
    ports.localString = [](const std::string& key) {
        LibraryFolder* library = AppController::sharedLibrary();
        return library ? library->localString(key) : key;
    };
    ports.libraryFile = [](const std::string& relative) {
        LibraryFolder* library = AppController::sharedLibrary();
        return library ? library->libraryFile(relative) : std::filesystem::path();
    };
    ports.rootLibraryFile = [](const std::string& relative) {
        LibraryFolder* library = AppController::sharedLibrary();
        return library ? library->rootLibraryFile(relative) : std::filesystem::path();
    };
    // A request is answered without waiting on anybody: what the alert
    // would say goes to the caller instead.
    ports.openFormat = [](const std::filesystem::path& path) -> std::optional<std::string> {
        LibraryFolder* library = AppController::sharedLibrary();
        if (!library) return std::string("The interface format could not be opened");
        const auto refused = library->openFormatPackageQuietly(path);
        if (!refused) return std::nullopt;
        return ScriptRefusal{refused->first, refused->second}.reason();
    };
    return ports;
}

// ---- values on the bus ----------------------------------------------------------------------

QVariant toBus(const Value& value, OutsideScripting& model) {
    switch (value.type()) {
        case Value::Type::Null:
            return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(OutsideScripting::kNothing.data())));
        case Value::Type::Bool:
            return QVariant(value.toBool());
        case Value::Type::Integer:
            return QVariant(static_cast<qlonglong>(value.toInteger()));
        case Value::Type::Real:
            return QVariant(value.toReal());
        case Value::Type::String:
            return QVariant(qt(*value.string()));
        case Value::Type::Array: {
            QVariantList items;
            items.reserve(static_cast<qsizetype>(value.array()->size()));
            for (const Value& item : *value.array()) items.push_back(toBus(item, model));
            return items;
        }
        case Value::Type::Dictionary: {
            QVariantMap entries;
            const Dictionary& dictionary = *value.dictionary();
            for (std::size_t i = 0; i < dictionary.size(); ++i)
                entries.insert(qt(dictionary.keyAt(i)), toBus(dictionary.valueAt(i), model));
            return entries;
        }
        case Value::Type::Object: {
            auto object = value.object();
            if (auto scripted = std::dynamic_pointer_cast<ISScripting>(object))
                if (auto items = scripted->klis_listItems()) return toBus(Value(std::move(*items)), model);
            return QVariant::fromValue(QDBusObjectPath(qt(model.pathOf(object))));
        }
        default:
            return QVariant(qt(value.toString()));
    }
}

// What came over the bus, with object paths turned into their objects; the
// first thing that could not be read names itself in `error`.
Value fromBus(const QVariant& variant, OutsideScripting& model, std::string& error);

// A whole number the bus carries that a signed 64-bit number holds.
bool isSignedWhole(int type) {
    switch (type) {
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return true;
        default:
            return false;
    }
}

Value fromArgument(const QDBusArgument& argument, OutsideScripting& model, std::string& error) {
    switch (argument.currentType()) {
        case QDBusArgument::BasicType:
            return fromBus(argument.asVariant(), model, error);
        case QDBusArgument::VariantType: {
            QDBusVariant inner;
            argument >> inner;
            return fromBus(inner.variant(), model, error);
        }
        case QDBusArgument::ArrayType: {
            Array items;
            argument.beginArray();
            while (!argument.atEnd()) items.push_back(fromArgument(argument, model, error));
            argument.endArray();
            return Value(std::move(items));
        }
        case QDBusArgument::StructureType: {
            Array items;
            argument.beginStructure();
            while (!argument.atEnd()) items.push_back(fromArgument(argument, model, error));
            argument.endStructure();
            return Value(std::move(items));
        }
        case QDBusArgument::MapType: {
            Dictionary entries;
            argument.beginMap();
            while (!argument.atEnd()) {
                argument.beginMapEntry();
                const Value key = fromArgument(argument, model, error);
                Value entry = fromArgument(argument, model, error);
                argument.endMapEntry();
                entries.set(key.toString(), std::move(entry));
            }
            argument.endMap();
            return Value(std::move(entries));
        }
        default:
            if (error.empty()) error = "A value of an unknown kind was given";
            return Value();
    }
}

Value fromBus(const QVariant& variant, OutsideScripting& model, std::string& error) {
    const int type = variant.userType();
    if (type == qMetaTypeId<QDBusVariant>()) return fromBus(variant.value<QDBusVariant>().variant(), model, error);
    if (type == qMetaTypeId<QDBusArgument>()) return fromArgument(variant.value<QDBusArgument>(), model, error);
    if (type == qMetaTypeId<QDBusObjectPath>()) {
        const std::string path = variant.value<QDBusObjectPath>().path().toStdString();
        if (path == OutsideScripting::kNothing) return Value();
        // A list of many objects lets the main thread run now and then.
        model.letMainThreadRun();
        auto object = model.objectAt(path);
        if (!object && error.empty()) error = "There is no object at '" + path + "'";
        return object ? Value(object) : Value();
    }
    if (type == qMetaTypeId<QDBusSignature>()) return Value(variant.value<QDBusSignature>().signature().toStdString());
    if (isSignedWhole(type)) return Value(static_cast<std::int64_t>(variant.toLongLong()));
    switch (type) {
        case QMetaType::Bool:
            return Value(variant.toBool());
        case QMetaType::ULongLong:
            return Value(static_cast<std::int64_t>(std::min<qulonglong>(variant.toULongLong(), INT64_MAX)));
        case QMetaType::Double:
            return Value(variant.toDouble());
        case QMetaType::QString:
            return Value(variant.toString().toStdString());
        case QMetaType::QByteArray: {
            const QByteArray bytes = variant.toByteArray();
            return Value(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        case QMetaType::QStringList: {
            Array items;
            for (const QString& text : variant.toStringList()) items.emplace_back(text.toStdString());
            return Value(std::move(items));
        }
        default:
            if (error.empty()) error = "A value of an unknown kind was given";
            return Value();
    }
}

QVariant pathVariant(const std::string& path) { return QVariant::fromValue(QDBusObjectPath(qt(path))); }

// The time the caller of a Command gives of its own ("timeout", in seconds
// from when the request came): `given` when it gave one, `until` when it
// stops waiting then (none for a year or more: as long as it takes).
// `wrong` when the time is not a number of seconds, 0 or more; nothing is
// given then. Read from the message as it came, before anything is
// served: no object is looked up.
struct CallersTime {
    bool given = false;
    std::optional<std::chrono::steady_clock::time_point> until;
};

CallersTime callersTime(const QDBusMessage& message, std::chrono::steady_clock::time_point received, bool& wrong) {
    wrong = false;
    if (message.member() != QLatin1String("Command")) return {};
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2) return {};
    // Read from a copy of the argument: the request reads it again.
    const QVariantMap given = qdbus_cast<QVariantMap>(arguments.at(1));
    const auto found = given.constFind(QStringLiteral("timeout"));
    if (found == given.constEnd()) return {};
    QVariant time = *found;
    if (time.userType() == qMetaTypeId<QDBusVariant>()) time = time.value<QDBusVariant>().variant();
    const int type = time.userType();
    const bool number = isSignedWhole(type) || type == QMetaType::ULongLong || type == QMetaType::Double;
    const double seconds = number ? time.toDouble() : -1;
    if (!(seconds >= 0)) {
        wrong = true;
        return {};
    }
    if (seconds >= 366.0 * 24 * 3600) return {true, std::nullopt};
    return {true, received + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(seconds))};
}

// The interface blocks of the shipped description, by name.
QString interfaceXml(const QString& name) {
    static const QString description = [] {
        QFile file(QStringLiteral(":/dbus/org.kinlore.KinloreII.xml"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    const QString opening = QStringLiteral("<interface name=\"%1\">").arg(name);
    const qsizetype start = description.indexOf(opening);
    if (start < 0) return {};
    const QString closing = QStringLiteral("</interface>");
    const qsizetype end = description.indexOf(closing, start);
    if (end < 0) return {};
    return description.mid(start, end + closing.size() - start) + QLatin1Char('\n');
}

// ---- how large an answer is on the bus

// Room for a message's header: a handful of fields, each a name of at most
// 255 bytes or a number, whatever the answer carries.
constexpr qint64 kHeaderRoom = 4096;

std::atomic<qint64> gListLimit{KinloreScriptingDBus::BusLimits{}.list};
std::atomic<qint64> gMessageLimit{KinloreScriptingDBus::BusLimits{}.message};

qint64 utf8Length(QStringView text) {
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;  // a lone surrogate goes as the replacement character
        }
    }
    return bytes;
}

// A message's body as the bus writes it: each value aligned to its own
// size from the body's start; a text as its length, its UTF-8 bytes and a
// NUL; a list as its length in bytes and, aligned to its items, the items;
// a variant as its signature and its value. Keeps the longest list.
class BodySize {
public:
    void add(const QVariant& argument) { value(argument); }
    qint64 bytes() const { return at_; }
    qint64 longestList() const { return longest_; }

private:
    void align(qint64 to) { at_ = (at_ + to - 1) / to * to; }
    void fixed(qint64 size) {
        align(size);
        at_ += size;
    }
    void text(QStringView text) {
        align(4);
        at_ += 4 + utf8Length(text) + 1;
    }
    void signature(qint64 length) { at_ += 1 + length + 1; }
    template <class Items>
    void list(qint64 itemAlignment, Items&& items) {
        align(4);
        at_ += 4;
        align(itemAlignment);
        const qint64 start = at_;
        items();
        longest_ = std::max(longest_, at_ - start);
    }
    void variant(const QVariant& inner) {
        const char* itsSignature = QDBusMetaType::typeToSignature(inner.metaType());
        signature(itsSignature ? static_cast<qint64>(std::strlen(itsSignature)) : 1);
        value(inner);
    }
    void value(const QVariant& value) {
        const int type = value.userType();
        if (type == qMetaTypeId<QDBusVariant>()) return variant(value.value<QDBusVariant>().variant());
        if (type == qMetaTypeId<QDBusObjectPath>()) return text(value.value<QDBusObjectPath>().path());
        if (type == qMetaTypeId<QDBusSignature>())
            return signature(value.value<QDBusSignature>().signature().toUtf8().size());
        if (type == qMetaTypeId<QList<QDBusObjectPath>>())
            return list(4, [&] {
                for (const QDBusObjectPath& path : value.value<QList<QDBusObjectPath>>()) text(path.path());
            });
        switch (type) {
            case QMetaType::QVariantList:
                return list(1, [&] {
                    for (const QVariant& item : value.toList()) variant(item);
                });
            case QMetaType::QVariantMap:
                return list(8, [&] {
                    const QVariantMap entries = value.toMap();
                    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
                        align(8);
                        text(it.key());
                        variant(it.value());
                    }
                });
            case QMetaType::QStringList:
                return list(4, [&] {
                    for (const QString& item : value.toStringList()) text(item);
                });
            case QMetaType::QByteArray:
                return list(1, [&] { at_ += value.toByteArray().size(); });
            case QMetaType::UChar:
                return fixed(1);
            case QMetaType::Short:
            case QMetaType::UShort:
                return fixed(2);
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
                return fixed(4);
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                return fixed(8);
            default:
                // Texts, and anything the answers do not hold, as text.
                return text(value.toString());
        }
    }

    qint64 at_ = 0;
    qint64 longest_ = 0;
};

QString sizeInWords(qint64 bytes) {
    constexpr qint64 mebibyte = qint64{1} << 20;
    return bytes % mebibyte == 0 ? QStringLiteral("%1 MiB").arg(bytes / mebibyte)
                                 : QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

std::optional<QString> KinloreScriptingDBus::pastTheBusLimits(const QDBusMessage& answer) {
    BodySize size;
    for (const QVariant& argument : answer.arguments()) size.add(argument);
    const auto refused = [](const QString& limit) {
        return QStringLiteral("Kinlore II's answer is larger than the session bus carries in one message (%1), so it "
                              "was not sent. Ask for less at a time, such as the elements one by one with ElementAt "
                              "and their index.")
            .arg(limit);
    };
    if (const qint64 list = gListLimit.load(); size.longestList() > list)
        return refused(sizeInWords(list) + QStringLiteral(" in one list"));
    if (const qint64 message = gMessageLimit.load(); size.bytes() + kHeaderRoom > message)
        return refused(sizeInWords(message) + QStringLiteral(" in all"));
    return std::nullopt;
}

void KinloreScriptingDBus::setBusLimits(BusLimits limits) {
    gListLimit = limits.list;
    gMessageLimit = limits.message;
}

KinloreScriptingDBus::KinloreScriptingDBus(ScriptsDesktop& scripts)
    : scripts_(scripts),
      application_(std::make_unique<ApplicationScripting>(scripts.application(), applicationPorts(scripts))),
      model_(std::make_unique<OutsideScripting>(scripts.application(), *application_)) {
    MainLoopRequest::holdClientsWhileTheUserAnswers();
}

KinloreScriptingDBus::~KinloreScriptingDBus() {
    scripts_.setFrontDocumentPath({});
    if (connection_) {
        connection_->disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                                SLOT(nameOwnerChanged(QString, QString, QString)));
        connection_->unregisterService(kService);
        connection_->unregisterObject(kPath, QDBusConnection::UnregisterTree);
    }
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    // A request under way may be waiting for the main thread; one waiting
    // for the user's answer is not served any more.
    while (ended_ < servers_.size()) {
        MainThreadHold::dropHeldForUser();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (std::thread& server : servers_) server.join();
}

bool KinloreScriptingDBus::registerOn(QDBusConnection connection) {
    if (connection_ || !connection.isConnected()) return false;
    if (!connection.registerVirtualObject(kPath, this, QDBusConnection::SubPath)) return false;
    if (!connection.registerService(kService)) {
        connection.unregisterObject(kPath, QDBusConnection::UnregisterTree);
        return false;
    }
    connection_ = connection;
    // A client that leaves with an undo group open must not leave it open
    // for every later change.
    connection.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                       SLOT(nameOwnerChanged(QString, QString, QString)));
    scripts_.setFrontDocumentPath([this]() -> std::string {
        const ScriptReply open = model_->documents();
        const Array* documents = open.value.array();
        return documents && !documents->empty() ? model_->pathOf(documents->front().object()) : std::string();
    });
    return true;
}

QString KinloreScriptingDBus::errorName(int number) {
    switch (number) {
        case OutsideScripting::kNoSuchObject:
            return QStringLiteral("org.kinlore.KinloreII.Error.NoSuchObject");
        case OutsideScripting::kWrongKind:
            return QStringLiteral("org.kinlore.KinloreII.Error.WrongKind");
        case OutsideScripting::kNotModifiable:
            return QStringLiteral("org.kinlore.KinloreII.Error.NotModifiable");
        case OutsideScripting::kNotAnswered:
            return QStringLiteral("org.kinlore.KinloreII.Error.NotAnswered");
        case OutsideScripting::kBusy:
            return QStringLiteral("org.kinlore.KinloreII.Error.Busy");
        default:
            return QStringLiteral("org.kinlore.KinloreII.Error.NotHandled");
    }
}

QString KinloreScriptingDBus::introspect(const QString& path) const {
    QString xml = interfaceXml(kObjectInterface);
    if (path == kPath) {
        xml += interfaceXml(kApplicationInterface);
        xml += interfaceXml(kInterface);
    } else if (path.startsWith(QString::fromLatin1(kPath) + "/documents/") && !path.contains("/records/")) {
        xml += interfaceXml(kDocumentInterface);
    } else if (MainThreadHold hold; !hold.take()) {
        return xml;
    } else if (auto object = model_->objectAt(path.toStdString())) {
        if (std::dynamic_pointer_cast<GEDCOMObject>(object)) xml += interfaceXml(kStructuresInterface);
        if (std::dynamic_pointer_cast<RecordsList>(object)) xml += interfaceXml(kAlbumInterface);
    }
    return xml;
}

bool KinloreScriptingDBus::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_) return false;
        const QString client = message.service();
        if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
        queue_.push_back({message, connection, client, false, std::chrono::steady_clock::now()});
        addServerIfNeeded();
    }
    queueChanged_.notify_all();
    return true;
}

void KinloreScriptingDBus::nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
    if (!name.startsWith(QLatin1Char(':')) || oldOwner.isEmpty() || !newOwner.isEmpty()) return;
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_) return;
        // Every program that leaves the session bus is told of; only one
        // that sent requests may have left undo groups open.
        const auto client = std::find(clients_.begin(), clients_.end(), name);
        if (client == clients_.end()) return;
        clients_.erase(client);
        queue_.push_back({QDBusMessage(), QDBusConnection(QString()), name, true});
        addServerIfNeeded();
    }
    queueChanged_.notify_all();
    // Nobody reads the answer to its question any more.
    ClientQuestions::clientLeft(name.toStdString());
}

void KinloreScriptingDBus::addServerIfNeeded() {
    if (servers_.size() > serving_.size()) return;
    servers_.emplace_back([this] { serve(); });
}

void KinloreScriptingDBus::serve() {
    // The first request waiting whose client has none served now.
    auto next = [this] {
        return std::find_if(queue_.begin(), queue_.end(), [this](const Queued& queued) {
            return std::find(serving_.begin(), serving_.end(), queued.client) == serving_.end();
        });
    };
    for (;;) {
        Queued taken;
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, [&] { return stopping_ || next() != queue_.end(); });
            if (stopping_) break;
            const auto it = next();
            taken = std::move(*it);
            queue_.erase(it);
            serving_.push_back(taken.client);
        }
        serveOne(taken);
        {
            std::lock_guard lock(queueMutex_);
            serving_.erase(std::find(serving_.begin(), serving_.end(), taken.client));
        }
        // The client's next request, if it sent one meanwhile.
        queueChanged_.notify_all();
    }
    ++ended_;
}

void KinloreScriptingDBus::serveOne(const Queued& next) {
    // A client's change waits while the user answers a question: it would
    // close or change what the question's code goes on with.
    if (next.left) {
        const std::string client = next.client.toStdString();
        try {
            const MainThreadHold::ForClient forClient;
            model_->serve([&] { model_->clientLeft(client); });
        } catch (const std::exception& error) {
            Logger::log("The undo groups of a client that left could not be closed: {}", error.what());
        }
        // Its requests are all served: no question of it is still to come.
        QMetaObject::invokeMethod(this, [client] { ClientQuestions::forget(client); }, Qt::QueuedConnection);
        return;
    }
    const QDBusMessage& message = next.message;
    const OutsideScripting::Kind kind = kindOf(message);
    // Its caller waits for the answer: a change or a question begins only
    // within the time its caller gave of its own; a change whose caller
    // gave none only so long that the caller still hears whether it was
    // made, a question as long as the user takes. Neither begins once
    // nobody can hear the answer.
    MainThreadHold::Caller caller;
    bool wrongTime = false;  // refused with its reason once served
    const CallersTime given = callersTime(message, next.received, wrongTime);
    if (kind != OutsideScripting::Kind::Reads) caller.until = given.until;
    if (kind == OutsideScripting::Kind::Changes && !given.given) caller.since = next.received;
    caller.gone = [this, client = next.client, connection = next.connection] {
        if (!connection.isConnected()) return true;
        std::lock_guard lock(queueMutex_);
        return std::find(clients_.begin(), clients_.end(), client) == clients_.end();
    };
    const MainThreadHold::ForClient forClient(std::move(caller));
    QDBusMessage out;
    try {
        // The request reads live records: it holds the main thread,
        // which meanwhile runs only what the request hands it.
        auto refused = MainThreadHold::Refusal::Ending;
        if (!model_->serve(
                [&] {
                    model_->setClient(message.service().toStdString());
                    // Made now, it would be dropped with the database the
                    // revert replaces, after the client was told done.
                    if (kind == OutsideScripting::Kind::Changes)
                        if (auto refused = model_->refusedWhileReverting(message.path().toStdString())) {
                            out = failed(message, *refused, next.connection);
                            return;
                        }
                    out = reply(message, next.received);
                },
                kind == OutsideScripting::Kind::Reads, &refused)) {
            switch (refused) {
                case MainThreadHold::Refusal::CallerGone:
                    return;
                case MainThreadHold::Refusal::UserBusy:
                    out = failed(message, ScriptReply::failure(OutsideScripting::kBusyText, OutsideScripting::kBusy),
                                 next.connection);
                    break;
                case MainThreadHold::Refusal::TimeUp:
                    // Its question was never put to the user; its change
                    // was never begun.
                    out = kind == OutsideScripting::Kind::Asks
                              ? failed(message,
                                       ScriptReply::failure(ClientQuestions::kTimeUp, OutsideScripting::kNotAnswered),
                                       next.connection)
                              : failed(message,
                                       ScriptReply::failure(OutsideScripting::kBusyText, OutsideScripting::kBusy),
                                       next.connection);
                    break;
                case MainThreadHold::Refusal::Ending:
                    throw std::runtime_error("Kinlore II is ending");
            }
        }
    } catch (const std::exception& error) {
        // The model refuses bad requests itself; anything that still
        // throws is answered as refused rather than ending the program.
        Logger::log("Scripting request {} failed: {}", message.member().toStdString(), error.what());
        out = message.createErrorReply(errorName(ScriptReply::kErrorNumber), qt(error.what()));
    }
    // An answer the bus cannot carry would have the bus drop the program
    // for good: the caller is refused instead, told the limit.
    if (auto past = pastTheBusLimits(out))
        out = message.createErrorReply(errorName(ScriptReply::kErrorNumber), *past);
    // An answer goes out from here at once (the bus connection may be
    // used from any thread), also while the main thread is held for long
    // (a save's last step): a change refused at its bound is told then.
    // Only a refusal that ends the running Python script it came from,
    // and shows in its panel, goes by the main thread.
    if (out.type() != QDBusMessage::ErrorMessage || out.errorName() != errorName(ScriptReply::kErrorNumber)) {
        if (message.isReplyRequired()) next.connection.send(out);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message, out, connection = next.connection] { deliver(message, out, connection); },
        Qt::QueuedConnection);
}

void KinloreScriptingDBus::deliver(const QDBusMessage& message, const QDBusMessage& out, QDBusConnection connection) {
    // A running Python script whose own request was refused ends, and the
    // panel says why.
    AppleScriptActivePanel& panel = scripts_.panel();
    const qint64 running = panel.task().processId();
    if (running != 0 && connection.interface()) {
        const auto caller = connection.interface()->servicePid(message.service());
        if (caller.isValid() && static_cast<qint64>(caller.value()) == running) {
            panel.failScript(out.errorMessage().toStdString() + "\n");
        }
    }
    if (message.isReplyRequired()) connection.send(out);
}

OutsideScripting::Kind KinloreScriptingDBus::kindOf(const QDBusMessage& message) {
    // A request that only reads is served beside a long run that keeps the
    // records unchanged (a save, a consolidation) and while the user has a
    // question or panel up: the client that asks for a property is
    // answered at once. A command is what its name says it is.
    static const QStringList reads{"Get",         "Introspect",    "Documents",   "DocumentAt",
                                   "DocumentNamed", "Elements",    "ElementAt",   "ElementNamed",
                                   "ElementWithID", "RecordAt",    "RecordNamed", "RecordWithID"};
    if (reads.contains(message.member())) return OutsideScripting::Kind::Reads;
    if (message.member() == QLatin1String("Command") && !message.arguments().isEmpty())
        return OutsideScripting::commandKind(message.arguments().front().toString().toStdString());
    return OutsideScripting::Kind::Changes;
}

QDBusMessage KinloreScriptingDBus::failed(const QDBusMessage& message, const ScriptReply& reply,
                                          const QDBusConnection&) {
    // The number is in the error's name: clients read an error's body as
    // its text alone.
    return message.createErrorReply(errorName(reply.errorNumber), qt(*reply.error));
}

QDBusMessage KinloreScriptingDBus::reply(const QDBusMessage& message, std::chrono::steady_clock::time_point received) {
    const QString member = message.member();
    const QString interface = message.interface();
    const std::string path = message.path().toStdString();
    const QString signature = message.signature();
    const QList<QVariant> arguments = message.arguments();
    OutsideScripting& model = *model_;
    const bool atRoot = message.path() == kPath;
    const bool atDocument = !atRoot && message.path().startsWith(QString::fromLatin1(kPath) + "/documents/") &&
                            !message.path().contains("/records/");

    auto is = [&](const char* itsInterface, const char* name) {
        return member == QLatin1String(name) && (interface.isEmpty() || interface == QLatin1String(itsInterface));
    };
    auto wrongArguments = [&](const char* expected) {
        return message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
            QStringLiteral("%1 takes (%2), not (%3)").arg(member, QLatin1String(expected), signature));
    };
    auto text = [&](int i) { return arguments.at(i).toString().toStdString(); };
    auto finish = [&](const ScriptReply& reply, auto&& shape) -> QDBusMessage {
        if (reply.failed()) return failed(message, reply, QDBusConnection::sessionBus());
        return shape(reply.value);
    };
    auto asVariant = [&](const Value& value) {
        return message.createReply(QVariant::fromValue(QDBusVariant(toBus(value, model))));
    };
    auto asPath = [&](const Value& value) {
        return message.createReply(pathVariant(model.pathOf(value.object())));
    };
    auto asPaths = [&](const Value& value) {
        QList<QDBusObjectPath> paths;
        if (const Array* items = value.array())
            for (const Value& item : *items) paths.push_back(QDBusObjectPath(qt(model.pathOf(item.object()))));
        return message.createReply(QVariant::fromValue(paths));
    };
    auto nothing = [&](const Value&) { return message.createReply(); };
    auto index = [&](int i) -> std::int64_t { return arguments.at(i).toLongLong(); };
    auto isIndex = [&](QChar c) { return c == 'x' || c == 'i' || c == 't' || c == 'u'; };
    // Reads a{sv}; the refusal when a value names no object.
    auto dictionary = [&](int i, Dictionary& out) -> std::optional<ScriptReply> {
        std::string error;
        Value value = fromBus(arguments.at(i), model, error);
        if (!error.empty()) return ScriptReply::failure(error, OutsideScripting::kNoSuchObject);
        if (const Dictionary* given = value.dictionary()) out = *given;
        return std::nullopt;
    };

    // Tools ask what an object offers; the bus leaves that to the tree.
    if (member == QLatin1String("Introspect") &&
        (interface.isEmpty() || interface == QLatin1String("org.freedesktop.DBus.Introspectable"))) {
        return message.createReply(
            QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                           "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
                           "<interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                           "<method name=\"Introspect\"><arg name=\"data\" type=\"s\" direction=\"out\"/></method>\n"
                           "</interface>\n") +
            introspect(message.path()) + QStringLiteral("</node>\n"));
    }
    if (!atRoot && !model.objectAt(path))
        return failed(message,
                      ScriptReply::failure("There is no object at '" + path + "'", OutsideScripting::kNoSuchObject),
                      QDBusConnection::sessionBus());

    // ---- every object
    if (is(kObjectInterface, "Get")) {
        if (signature != "s") return wrongArguments("s");
        return finish(model.get(path, text(0)), asVariant);
    }
    if (is(kObjectInterface, "Set")) {
        if (signature != "sv") return wrongArguments("sv");
        std::string error;
        const Value value = fromBus(arguments.at(1), model, error);
        if (!error.empty())
            return failed(message, ScriptReply::failure(error, OutsideScripting::kWrongKind),
                          QDBusConnection::sessionBus());
        return finish(model.set(path, text(0), value), nothing);
    }
    if (is(kObjectInterface, "Command")) {
        if (signature != "sa{sv}") return wrongArguments("sa{sv}");
        Dictionary given;
        if (auto refused = dictionary(1, given)) return failed(message, *refused, QDBusConnection::sessionBus());
        // How long the caller waits for the answer: its question is taken
        // down then, not left up for nobody.
        bool wrongTime = false;
        model.setDeadline(callersTime(message, received, wrongTime).until);
        if (wrongTime)
            return failed(message,
                          ScriptReply::failure("The argument 'timeout' must be a number of seconds, 0 or more",
                                               OutsideScripting::kWrongKind),
                          QDBusConnection::sessionBus());
        given.remove("timeout");
        return finish(model.command(path, text(0), given), asVariant);
    }

    // ---- the application
    if (atRoot) {
        if (is(kInterface, "RunScript")) {
            if (signature != "s") return wrongArguments("s");
            // The same run as a script's own run script command.
            return finish(application_->command("scriptRunScriptCommand", Dictionary{{"scriptPath", Value(text(0))}}),
                          nothing);
        }
        if (is(kApplicationInterface, "Documents")) return finish(model.documents(), asPaths);
        if (is(kApplicationInterface, "DocumentAt")) {
            if (signature.size() != 1 || !isIndex(signature.at(0))) return wrongArguments("x");
            return finish(model.documentAt(index(0)), asPath);
        }
        if (is(kApplicationInterface, "DocumentNamed")) {
            if (signature != "s") return wrongArguments("s");
            return finish(model.documentNamed(text(0)), asPath);
        }
        if (is(kApplicationInterface, "MakeDocument")) return finish(model.makeDocument(), asPath);
        if (is(kApplicationInterface, "DeleteDocument")) return finish(model.deleteDocument(path), nothing);
    }

    // ---- a document's elements
    if (atDocument) {
        if (is(kDocumentInterface, "Elements")) {
            if (signature != "s") return wrongArguments("s");
            return finish(model.elements(path, text(0)), asPaths);
        }
        if (is(kDocumentInterface, "ElementAt") || is(kDocumentInterface, "DeleteAt")) {
            if (signature.size() != 2 || signature.at(0) != 's' || !isIndex(signature.at(1)))
                return wrongArguments("sx");
            if (member == QLatin1String("DeleteAt")) return finish(model.deleteAt(path, text(0), index(1)), nothing);
            return finish(model.elementAt(path, text(0), index(1)), asPath);
        }
        if (is(kDocumentInterface, "ElementNamed")) {
            if (signature != "ss") return wrongArguments("ss");
            return finish(model.elementNamed(path, text(0), text(1)), asPath);
        }
        if (is(kDocumentInterface, "ElementWithID")) {
            if (signature != "ss") return wrongArguments("ss");
            return finish(model.elementWithID(path, text(0), text(1)), asPath);
        }
        if (is(kDocumentInterface, "Make")) {
            if (signature != "sa{sv}") return wrongArguments("sa{sv}");
            Dictionary properties;
            if (auto refused = dictionary(1, properties)) return failed(message, *refused, QDBusConnection::sessionBus());
            return finish(model.make(path, text(0), properties), asPath);
        }
        if (is(kDocumentInterface, "Move") || is(kDocumentInterface, "Copy")) {
            if (signature != "aoo") return wrongArguments("aoo");
            std::string error;
            const Value records = fromBus(arguments.at(0), model, error);
            if (!error.empty())
                return failed(message, ScriptReply::failure(error, OutsideScripting::kNoSuchObject),
                              QDBusConnection::sessionBus());
            const std::string target = arguments.at(1).value<QDBusObjectPath>().path().toStdString();
            return finish(model.move(path, records.array() ? *records.array() : Array{}, target), nothing);
        }
    }
    // ---- an album's records
    if (!atRoot && !atDocument) {
        if (is(kAlbumInterface, "RecordAt")) {
            if (signature.size() != 1 || !isIndex(signature.at(0))) return wrongArguments("x");
            return finish(model.albumRecordAt(path, index(0)), asPath);
        }
        if (is(kAlbumInterface, "RecordNamed")) {
            if (signature != "s") return wrongArguments("s");
            return finish(model.albumRecordNamed(path, text(0)), asPath);
        }
        if (is(kAlbumInterface, "RecordWithID")) {
            if (signature != "s") return wrongArguments("s");
            return finish(model.albumRecordWithID(path, text(0)), asPath);
        }
        if (is(kAlbumInterface, "Add")) {
            if (signature != "ao") return wrongArguments("ao");
            std::string error;
            const Value records = fromBus(arguments.at(0), model, error);
            if (!error.empty())
                return failed(message, ScriptReply::failure(error, OutsideScripting::kNoSuchObject),
                              QDBusConnection::sessionBus());
            return finish(model.albumAdd(path, records.array() ? *records.array() : Array{}), nothing);
        }
        if (is(kAlbumInterface, "RemoveAt")) {
            if (signature.size() != 1 || !isIndex(signature.at(0))) return wrongArguments("x");
            return finish(model.albumDeleteAt(path, index(0)), nothing);
        }
    }

    // ---- a record's or structure's child structures
    if (!atRoot && !atDocument) {
        auto objectPath = [&](int i) { return arguments.at(i).value<QDBusObjectPath>().path().toStdString(); };
        if (is(kStructuresInterface, "Make") || is(kStructuresInterface, "ReplaceAt")) {
            if (signature.size() != 6 || !signature.startsWith(QLatin1String("a{sv}")) || !isIndex(signature.at(5)))
                return wrongArguments("a{sv}x");
            Dictionary properties;
            if (auto refused = dictionary(0, properties))
                return failed(message, *refused, QDBusConnection::sessionBus());
            if (member == QLatin1String("ReplaceAt"))
                return finish(model.replaceStructureAt(path, properties, index(1)), asPath);
            return finish(model.makeStructure(path, properties, index(1)), asPath);
        }
        if (is(kStructuresInterface, "DeleteAt")) {
            if (signature.size() != 1 || !isIndex(signature.at(0))) return wrongArguments("x");
            return finish(model.deleteStructureAt(path, index(0)), nothing);
        }
        if (is(kStructuresInterface, "Delete")) {
            if (!signature.isEmpty()) return wrongArguments("");
            return finish(model.deleteObject(path), nothing);
        }
        if (is(kStructuresInterface, "Move")) {
            if (signature != "oo") return wrongArguments("oo");
            return finish(model.moveStructure(path, objectPath(0), objectPath(1)), nothing);
        }
        if (is(kStructuresInterface, "Copy")) {
            if (signature != "oo") return wrongArguments("oo");
            return finish(model.copyStructure(path, objectPath(0), objectPath(1)), asPath);
        }
    }
    return message.createErrorReply(
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("There is no method '%1' of '%2' at '%3'").arg(member, interface, message.path()));
}

}  // namespace kl
