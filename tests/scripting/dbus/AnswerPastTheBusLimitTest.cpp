// An answer larger than the bus carries in one message would have the bus
// drop Kinlore II for good, every later call failing with ServiceUnknown.
// Such an answer is refused instead, whatever the method, with an error
// that names the limit, and the next call is answered. The limits the
// answers are held to are the bus's own: a message of exactly that size
// passes the bus, and one byte more has its sender dropped.
#include "AppOnTheBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scripting/ui/KinloreScriptingDBus.h"

namespace kl {
namespace {

constexpr const char* kLimitClient = "past-the-limit-client";
constexpr int kLimitWaitMilliseconds = 25000;

QDBusMessage answerOn(const QDBusConnection& connection, const QDBusMessage& message) {
    QDBusPendingCall pending = connection.asyncCall(message, kLimitWaitMilliseconds);
    EXPECT_TRUE(test::spinUntil([&] { return pending.isFinished(); }));
    return pending.reply();
}

QDBusMessage askTheProgram(const QString& path, const char* interface, const char* member,
                           const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, path,
                                                          QString::fromLatin1(interface), QString::fromLatin1(member));
    message.setArguments(arguments);
    return answerOn(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kLimitClient), message);
}

class AnswerPastTheLimit : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        openSample();
    }
    void TearDown() override {
        KinloreScriptingDBus::setBusLimits({});
        QDBusConnection::disconnectFromBus(kLimitClient);
        AppOnTheBus::TearDown();
    }

    QString documentPath() {
        const QDBusMessage reply = askTheProgram(KinloreScriptingDBus::kPath,
                                                 KinloreScriptingDBus::kApplicationInterface, "DocumentAt",
                                                 {qlonglong(0)});
        return reply.arguments().isEmpty() ? QString() : reply.arguments().front().value<QDBusObjectPath>().path();
    }
};

// A request whose answer is larger than the lowered limit.
struct LargeAnswer {
    const char* name;
    KinloreScriptingDBus::BusLimits limits;
    const char* limitInWords;
    std::function<QDBusMessage(const QString& document, const QVariantList& people)> ask;
};

void PrintTo(const LargeAnswer& c, std::ostream* out) { *out << c.name; }

class EachLargeAnswer : public AnswerPastTheLimit, public ::testing::WithParamInterface<LargeAnswer> {};

const LargeAnswer kLargeAnswers[] = {
    // Paths of the 41 people: some 2 KiB.
    {"Elements", {1024, KinloreScriptingDBus::BusLimits{}.message}, "1024 bytes in one list",
     [](const QString& document, const QVariantList&) {
         return askTheProgram(document, KinloreScriptingDBus::kDocumentInterface, "Elements", {QString("indiRecords")});
     }},
    // Every person's GEDCOM text, read in one request.
    {"BulkRead", {1024, KinloreScriptingDBus::BusLimits{}.message}, "1024 bytes in one list",
     [](const QString& document, const QVariantList& people) {
         const QVariantMap arguments{{"target", QVariant::fromValue(QDBusVariant(people))},
                                     {"selector", QVariant::fromValue(QDBusVariant(QStringList{"gedcom"}))}};
         return askTheProgram(document, KinloreScriptingDBus::kObjectInterface, "Command",
                              {QString("scriptBulkReaderCommand"), QVariant::fromValue(arguments)});
     }},
    // One text of 40,000 characters: no list, the whole message.
    {"Get", {KinloreScriptingDBus::BusLimits{}.list, 32768}, "32768 bytes in all",
     [](const QString&, const QVariantList&) {
         const QDBusMessage set =
             askTheProgram(KinloreScriptingDBus::kPath, KinloreScriptingDBus::kObjectInterface, "Set",
                           {QString("scriptMessage"),
                            QVariant::fromValue(QDBusVariant(QString(40000, QLatin1Char('x'))))});
         EXPECT_EQ(set.type(), QDBusMessage::ReplyMessage) << set.errorMessage().toStdString();
         return askTheProgram(KinloreScriptingDBus::kPath, KinloreScriptingDBus::kObjectInterface, "Get",
                              {QString("scriptMessage")});
     }},
};

TEST_P(EachLargeAnswer, IsRefusedNamingTheLimitAndTheNextCallIsAnswered) {
    const LargeAnswer& c = GetParam();
    const QString document = documentPath();
    ASSERT_FALSE(document.isEmpty());
    QVariantList people;
    const QDBusMessage elements =
        askTheProgram(document, KinloreScriptingDBus::kDocumentInterface, "Elements", {QString("indiRecords")});
    for (const QDBusObjectPath& person : qdbus_cast<QList<QDBusObjectPath>>(elements.arguments().value(0)))
        people.push_back(QVariant::fromValue(person));
    ASSERT_EQ(people.size(), 41);
    KinloreScriptingDBus::setBusLimits(c.limits);
    const QDBusMessage refused = c.ask(document, people);
    ASSERT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), KinloreScriptingDBus::errorName(ScriptReply::kErrorNumber));
    EXPECT_TRUE(refused.errorMessage().contains(QString::fromLatin1(c.limitInWords)))
        << refused.errorMessage().toStdString();
    EXPECT_TRUE(refused.errorMessage().contains("ElementAt")) << "says how to ask for less";

    // Still on the bus: the next call, a small one, is answered.
    const QDBusMessage next = askTheProgram(document, KinloreScriptingDBus::kDocumentInterface, "ElementAt",
                                            {QString("indiRecords"), qlonglong(0)});
    EXPECT_EQ(next.type(), QDBusMessage::ReplyMessage) << next.errorMessage().toStdString();
    // Within the bus's own limits the same request is answered.
    KinloreScriptingDBus::setBusLimits({});
    const QDBusMessage answered = c.ask(document, people);
    EXPECT_EQ(answered.type(), QDBusMessage::ReplyMessage) << answered.errorMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachMethod, EachLargeAnswer, ::testing::ValuesIn(kLargeAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// A list whose items take exactly `bytes` on the bus, made of one shared
// text, so that 64 MiB of answer costs a few kilobytes here. Each item of
// a shape takes `over` bytes more than its text's characters (its length,
// its NUL, a variant's signature), and all but the last item are padded to
// 4 bytes: the last takes its own length.
struct ListShape {
    const char* name;
    qint64 over;
    std::function<QVariant(const QString& text, const QString& last, qint64 items)> make;
};

void PrintTo(const ListShape& shape, std::ostream* out) { *out << shape.name; }

const ListShape kListShapes[] = {
    {"Texts", 4 + 1,
     [](const QString& text, const QString& last, qint64 items) {
         QStringList list(items, text);
         list.push_back(last);
         return QVariant(list);
     }},
    {"ObjectPaths", 4 + 1,
     [](const QString& text, const QString& last, qint64 items) {
         QList<QDBusObjectPath> list(items, QDBusObjectPath(QLatin1Char('/') + text.mid(1)));
         list.push_back(QDBusObjectPath(QLatin1Char('/') + last.mid(1)));
         return QVariant::fromValue(list);
     }},
    // Each a variant: its signature "s" (3 bytes) and a byte of padding.
    {"Variants", 3 + 1 + 4 + 1,
     [](const QString& text, const QString& last, qint64 items) {
         QVariantList list(items, QVariant(text));
         list.push_back(QVariant(last));
         return QVariant(list);
     }},
};

QVariant listTaking(const ListShape& shape, qint64 bytes) {
    constexpr qint64 each = 4096;
    qint64 last = bytes % each;
    if (last < shape.over + 1) last += each;
    return shape.make(QString(each - shape.over, QLatin1Char('k')), QString(last - shape.over, QLatin1Char('k')),
                      (bytes - last) / each);
}

// Sent to the bus itself, which reads every message whole before it
// answers: whether the connection is still on the bus afterwards.
bool staysOnTheBus(const char* name, const QVariant& carrying) {
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(name));
    EXPECT_TRUE(connection.isConnected());
    const auto getId = [] {
        return QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "GetId");
    };
    QDBusMessage message = getId();
    message << carrying;
    answerOn(connection, message);
    const bool stays = answerOn(connection, getId()).type() == QDBusMessage::ReplyMessage;
    QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    return stays;
}

class TheBusLimits : public ::testing::TestWithParam<ListShape> {};

TEST_P(TheBusLimits, AreTheBussOwn) {
    const ListShape& shape = GetParam();
    const KinloreScriptingDBus::BusLimits bus;
    QDBusMessage atTheLimit =
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/", "org.freedesktop.DBus", "GetId");
    atTheLimit << listTaking(shape, bus.list);
    const auto fits = KinloreScriptingDBus::pastTheBusLimits(atTheLimit);
    EXPECT_FALSE(fits) << fits.value_or(QString()).toStdString();
    EXPECT_TRUE(staysOnTheBus("limit-probe-at", atTheLimit.arguments().front()));

    QDBusMessage past = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/", "org.freedesktop.DBus", "GetId");
    past << listTaking(shape, bus.list + 1);
    const auto refused = KinloreScriptingDBus::pastTheBusLimits(past);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains("64 MiB in one list")) << refused->toStdString();
    EXPECT_FALSE(staysOnTheBus("limit-probe-past", past.arguments().front())) << "the bus carries more than the limit";
}

INSTANTIATE_TEST_SUITE_P(EachShapeOfList, TheBusLimits, ::testing::ValuesIn(kListShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
