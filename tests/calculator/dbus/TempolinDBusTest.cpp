/*
 * Sends commands over a real D-Bus session bus and compares the answers with fixed texts, with the
 * calculator window and with the help page. In the fixture tests the service lives in the test
 * process, so caller and answerer share one thread and waiting must go through spinUntil, which
 * keeps the event loop turning. The plain tests start the built program, or stand in for its
 * running instance, and rely on the service name and the single-instance socket being free. Tests
 * that start the program therefore wait for it to end before they return.
 */
#include <memory>
#include <optional>
#include <signal.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include <regex>

#include "app/ui/SingleInstance.h"
#include "app/ui/TempolinClient.h"
#include "calculator/ui/CalculatorTestSupport.h"
#include "calculator/ui/ShownSpanCases.h"
#include "calculator/ui/TempolinDBus.h"
#include "support/HtmlPre.h"

namespace kl::test {
namespace {

// The limits only guard against a hang (a loaded machine is slow).
constexpr int kGiveUpMilliseconds = 120000;

// Checks the condition before turning the loop, so one that already holds returns at once. The
// condition is evaluated once more after the loop, so it must be repeatable; false means the limit
// passed.
bool spinUntil(const std::function<bool()>& condition, int limitMilliseconds = kGiveUpMilliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < limitMilliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A script's own connection to the bus; its calls are answered while the
// event loop turns.
QString call(const char* method, const QVariantMap& arguments) {
    // Qt hands back the existing connection when the same name is asked for again, so repeated
    // calls share one client, distinct from the sessionBus() connection the window is registered
    // on.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tempolin-script");
    QDBusMessage message = QDBusMessage::createMethodCall(TempolinDBus::kService, TempolinDBus::kPath,
                                                         TempolinDBus::kInterface, method);
    message << arguments;
    // Asynchronous because a blocking call would stop the very event loop that has to run the
    // window's answer in the fixture tests.
    QDBusPendingCall pending = client.asyncCall(message, kGiveUpMilliseconds);
    spinUntil([&pending] { return pending.isFinished(); });
    // A bus failure comes back as text, so a test comparing the answer fails with the cause in its
    // message. A reply without a value gives an empty string.
    if (pending.isError()) return "D-Bus error: " + pending.error().message();
    const QDBusMessage reply = pending.reply();
    return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
}

class TempolinOnTheBus : public CalculatorTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates tempolin_, whose bus object is registered
        // below. A failed assertion here keeps the test body from running.
        CalculatorTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(tempolin_->bus().registerOn(QDBusConnection::sessionBus()));
    }
};

TEST_F(TempolinOnTheBus, EnterDateTextEntersTheDateOrClearsA) {
    call("EnterDateText", {{"DateTxt", "1 mar 1900"}});
    EXPECT_EQ(text(TPModel::kA), "1 MAR 1900");
    EXPECT_EQ(text(TPModel::kB), "1 MAR 1900");
    // An empty argument map clears a but must leave b as the first call filled it.
    call("EnterDateText", {});
    EXPECT_TRUE(text(TPModel::kA).empty());
    EXPECT_EQ(text(TPModel::kB), "1 MAR 1900");
}

struct CommandCase {
    // Becomes part of the test's name, so it must be unique and hold only characters googletest
    // accepts there.
    const char* name;
    const char* method;
    QVariantMap arguments;
    const char* answer;
};

class TempolinCommands : public TempolinOnTheBus, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(TempolinCommands, AnswerWithATextAndLeaveTheWindowAlone) {
    // Puts a known date in a with the main Return key, which is expected to leave b empty. A
    // command that wrote its result or its DateForm into the window would change one of the two
    // texts checked below.
    type("1 MAR 1850");
    QTest::keyClick(a(), Qt::Key_Return);
    EXPECT_EQ(call(GetParam().method, GetParam().arguments).toStdString(), GetParam().answer);
    EXPECT_EQ(text(TPModel::kA), "1 MAR 1850") << "the window's own format is unchanged";
    EXPECT_TRUE(text(TPModel::kB).empty());
}

const QVariantMap kYear{{"FirstDate", "1 MAR 1900"}, {"SecondDate", "1 MAR 1901"}};

// Takes the map by value, so kYear stays as it is. An existing key has its value replaced, which
// is how SpanOfBadDate swaps in its faulty FirstDate.
QVariantMap with(QVariantMap map, const QString& key, const QString& value) {
    map.insert(key, value);
    return map;
}

// The Julian calendar has a leap day in 1700, so 28 FEB plus 1d is 29 FEB and plus 2d is 1 MAR.
// From 1 JAN 1740, 27 Julian years take 27 × 365 + 7 = 9862 days, and the remaining 138 of the
// 10000 lead to 19 MAY 1767. In 1900, 1 MAR lies 12 days ahead of its Julian date, hence 17 FEB.
// 400d in years and days is 365 + 35. Errors are ordinary answer texts, not bus errors.
INSTANTIATE_TEST_SUITE_P(
    Tempolin, TempolinCommands,
    ::testing::Values(
        CommandCase{"SpanInYearsAndDays", "TimeSpanCalc", with(kYear, "TimeForm", "YD"), "1y 0d"},
        CommandCase{"SpanInYearsMonthsDays", "TimeSpanCalc", with(kYear, "TimeForm", "ymd"), "1y 0m 0d"},
        CommandCase{"SpanInDays", "TimeSpanCalc", with(kYear, "TimeForm", "days"), "365d"},
        CommandCase{"SpanOfSpans", "TimeSpanCalc", {{"FirstTime", "10d"}, {"BeforeTime", "FROM 30d"}}, "FROM 20d"},
        CommandCase{"SpanWithoutSecondDate", "TimeSpanCalc", {{"FirstDate", "1 MAR 1900"}},
                    "Error: Missing parameter(s)"},
        CommandCase{"SpanOfBadDate", "TimeSpanCalc", with(kYear, "FirstDate", "1 FOO 1900"),
                    "Error: Initial date format: The date part <FOO> is not allowed in dates."},
        CommandCase{"DateInDefaultFormat", "DateTimeCalc", {{"TimeDiff", "10d"}, {"BeforeDate", "11 MAR 100 B.C."}},
                    "1 MAR 0100 B.C."},
        CommandCase{"DateInItsOwnFormat", "DateTimeCalc",
                    {{"TimeDiff", "10d"}, {"AfterDate", "1 MAR 1900"}, {"DateForm", "%y %M %d"}}, "1900 MAR 11"},
        // A date of another calendar than the Gregorian is answered with
        // its calendar's escape, unless the format writes the calendar.
        CommandCase{"JulianLeapDay", "DateTimeCalc", {{"TimeDiff", "1d"}, {"AfterDate", "@#DJULIAN@ 28 FEB 1700"}},
                    "@#DJULIAN@ 29 FEB 1700"},
        CommandCase{"JulianDays", "DateTimeCalc", {{"TimeDiff", "10000d"}, {"AfterDate", "@#DJULIAN@ 1 JAN 1740"}},
                    "@#DJULIAN@ 19 MAY 1767"},
        CommandCase{"JulianRange", "DateTimeCalc",
                    {{"TimeDiff", "BET 1d AND 2d"}, {"AfterDate", "@#DJULIAN@ 28 FEB 1700"}},
                    "BET @#DJULIAN@ 29 FEB 1700 AND @#DJULIAN@ 1 MAR 1700"},
        CommandCase{"JulianInItsOwnFormat", "DateTimeCalc",
                    {{"TimeDiff", "1d"}, {"AfterDate", "@#DJULIAN@ 28 FEB 1700"}, {"DateForm", "%y %M %d"}},
                    "@#DJULIAN@ 1700 FEB 29"},
        CommandCase{"FormatWritingTheCalendar", "DateTimeCalc",
                    {{"TimeDiff", "1d"}, {"AfterDate", "@#DJULIAN@ 28 FEB 1700"}, {"DateForm", "%d %M %y %E"}},
                    "29 FEB 1700 @#DJULIAN@"},
        CommandCase{"PastTheFrenchCalendar", "DateTimeCalc", {{"TimeDiff", "5y"}, {"AfterDate", "@#DFRENCH R@ 14"}},
                    "The answer gives a date out of range for its calendar or an indeterminate date."},
        CommandCase{"DateWithoutSpan", "DateTimeCalc", {{"AfterDate", "1900"}}, "Error: No time given"},
        CommandCase{"DayOfWeek", "DowCalc", {{"DayDate", "1 JAN 1900"}}, "Monday"},
        CommandCase{"DayOfAMonth", "DowCalc", {{"DayDate", "MAR 1900"}}, "Error: Input date is not an exact date"},
        CommandCase{"ThreeLettersAreNotJulian", "ConvertCalc", {{"ConDate", "1 MAR 1900"}, {"ConTo", "Jul"}},
                    "1 MAR 1900"},
        CommandCase{"JulianWord", "ConvertCalc", {{"ConDate", "1 MAR 1900"}, {"ConTo", "Julian"}},
                    "@#DJULIAN@ 17 FEB 1900"},
        CommandCase{"JulianCode", "ConvertCalc", {{"ConDate", "1 MAR 1900"}, {"ConTo", "JULN"}},
                    "@#DJULIAN@ 17 FEB 1900"},
        CommandCase{"SpanInAStyle", "ConvertCalc", {{"ConTime", "400d"}, {"DateForm", "YD"}}, "1y 35d"},
        CommandCase{"NothingToConvert", "ConvertCalc", {}, "Error: No date or time given for conversion"}),
    [](const auto& info) { return std::string(info.param.name); });

// A script's difference of two dates is the span the window shows in the
// same style, and that text sent back gives the dates and spans the
// window's span gives.
class ScriptSpans : public TempolinOnTheBus,
                    public ::testing::WithParamInterface<std::tuple<SpanStyleChoice, ShownSpanCase>> {
protected:
    // later minus earlier in the window; earlier stays in b.
    void difference(const ShownSpanCase& c) {
        // Keypad Enter moves the later date to b, which frees a for the earlier one; the button
        // then takes a from b.
        enter(c.later);
        type(c.earlier);
        click(window().diffAandB());
    }
    std::string after(QAbstractButton* button) {
        click(button);
        return text(TPModel::kA);
    }
};

TEST_P(ScriptSpans, AreTheWindowsSpansAndGiveItsAnswers) {
    const auto& [choice, c] = GetParam();
    // The window's style must be set before its difference is taken, since its text is compared
    // with the script's answer in the matching TimeForm.
    chooseSpanStyle(choice.style);
    const std::string span =
        call("TimeSpanCalc", {{"FirstDate", c.earlier}, {"SecondDate", c.later}, {"TimeForm", choice.word}})
            .toStdString();
    const QString typed = QString::fromStdString(typedSpan(span, choice.style));
    // Each button press replaces the span in a, so the difference is taken afresh before every
    // use: earlier minus span, earlier plus span, then span plus 1d.
    difference(c);
    EXPECT_EQ(text(TPModel::kA), span);
    EXPECT_EQ(call("DateTimeCalc", {{"TimeDiff", typed}, {"BeforeDate", c.earlier}}).toStdString(),
              after(window().diffAandB()));
    difference(c);
    EXPECT_EQ(call("DateTimeCalc", {{"TimeDiff", typed}, {"AfterDate", c.earlier}}).toStdString(),
              after(window().addAandB()));
    difference(c);
    // Moves the span to b; typing 1d straight away would overwrite it in a.
    keypadEnter();
    type("1d");
    EXPECT_EQ(call("TimeSpanCalc", {{"FirstTime", typed}, {"AfterTime", "1d"}, {"TimeForm", choice.word}}).toStdString(),
              after(window().addAandB()));
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

INSTANTIATE_TEST_SUITE_P(Tempolin, ScriptSpans,
                         ::testing::Combine(::testing::ValuesIn(kSpanStyleChoices), ::testing::ValuesIn(kShownSpanCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).word) + "_" + std::get<1>(info.param).name;
                         });

// The hand-off answers from the event loop; the tests wait for its answer.
std::optional<bool> handOff(const QString& date, const QString& program, int startMilliseconds = 10000) {
    // Shared: an answer that comes after the wait gave up must not write
    // into a frame that is gone.
    auto answer = std::make_shared<std::optional<bool>>();
    TempolinClient::enterDateText(date, [answer](bool sent) { *answer = sent; }, program, startMilliseconds);
    // Waits longer than the start limit given to the client, so the client's own failure answer
    // can arrive first. With no answer the optional stays empty and equals neither true nor false.
    spinUntil([answer] { return answer->has_value(); }, startMilliseconds + kGiveUpMilliseconds);
    return *answer;
}

TEST_F(TempolinOnTheBus, KinloreHandsItsDateToTheRunningTempolin) {
    // The program path cannot be started, so success shows that the date went to the window
    // already on the bus.
    ASSERT_EQ(handOff("ABT 1850", "/nonexistent/tempolin"), true);
    EXPECT_TRUE(spinUntil([this] { return text(TPModel::kB) == "ABT 1850"; }));
    EXPECT_EQ(text(TPModel::kA), "ABT 1850");
}

TEST(TempolinClient, StartsTempolinWhenItIsNotRunningAndTellsWhenItCannot) {
    // Nothing may own the service name yet, or this hand-off would succeed without starting
    // anything.
    EXPECT_EQ(handOff("1 MAR 1900", "/nonexistent/tempolin", 500), false);
    ASSERT_EQ(handOff("1 MAR 1900", KL_TEMPOLIN), true);
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(bus->isServiceRegistered(TempolinDBus::kService).value());
    const uint pid = bus->servicePid(TempolinDBus::kService).value();
    // A pid of 0 would make kill signal the test's own process group.
    ASSERT_GT(pid, 0u);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(spinUntil([bus] { return !bus->isServiceRegistered(TempolinDBus::kService).value(); }));
    // The bus lets the name go as soon as the killed program's connection
    // closes; its single-instance socket may close a moment later, and a
    // start before then hands over to the dying program and ends.
    EXPECT_TRUE(spinUntil([] {
        // A new socket for each probe; a connection that still succeeds means the old program is
        // listening, so the wait goes on.
        QLocalSocket probe;
        probe.connectToServer(SingleInstance::defaultSocketPath("tempolin"));
        return !probe.waitForConnected(kGiveUpMilliseconds);
    }));
}

// The program itself: it offers the calculator on the bus, and a second
// start hands over to the running one and ends.
TEST(TempolinProgram, OffersTheCalculatorOnTheBus) {
    QProcess tempolin;
    tempolin.start(KL_TEMPOLIN, {});
    ASSERT_TRUE(tempolin.waitForStarted());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    EXPECT_TRUE(spinUntil([bus, &tempolin] {
        // Also stops when the program dies, so a failed start is reported at once instead of after
        // the full limit.
        return bus->isServiceRegistered(TempolinDBus::kService).value() || tempolin.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(tempolin.state(), QProcess::Running)
        << "Tempolin ended with " << tempolin.exitCode() << (tempolin.exitStatus() == QProcess::CrashExit ? " (crashed)" : "")
        << ": " << tempolin.readAllStandardError().toStdString() << tempolin.readAllStandardOutput().toStdString();
    EXPECT_EQ(call("DowCalc", {{"DayDate", "8 DEC 2026"}}).toStdString(), "Tuesday");
    tempolin.terminate();
    EXPECT_TRUE(tempolin.waitForFinished(kGiveUpMilliseconds));
}

// The help page's Python example, run as printed by the Python a user
// has: it prints the answer the page shows for the same command.
TEST_F(TempolinOnTheBus, TheHelpPagesPythonExamplePrintsThePagesAnswer) {
    const std::string page = readPageText(std::filesystem::path(KL_SOURCE_DIR) / "resources/TPHelp/index.html");
    std::size_t at = 0;
    const auto code = nextPre(page, "code", at);
    ASSERT_TRUE(code) << "the page has no Python example";
    std::smatch sent;
    // Captures the method name and the braced arguments; the argument text must hold no closing
    // parenthesis. Joined with one space, the two must match a listed example character for
    // character.
    ASSERT_TRUE(std::regex_search(*code, sent, std::regex(R"(tempolin\.(\w+)\((\{[^)]*\})\))"))) << *code;
    // The same command among the page's examples, and its answer.
    const std::string example = sent[1].str() + " " + sent[2].str();
    std::optional<std::string> shown;
    // nextPre moves the position forward, so the search starts again from the top. Each example is
    // paired with the output that follows it.
    at = 0;
    while (const auto listed = nextPre(page, "tempolin", at)) {
        const auto output = nextPre(page, "output", at);
        if (*listed == example) shown = output;
    }
    ASSERT_TRUE(shown) << "no example shows " << example;

    QProcess python;
    python.start("/usr/bin/python3", {"-c", QString::fromStdString(*code)});
    ASSERT_TRUE(python.waitForStarted());
    // The script's call is answered by this process, so waitForFinished would block the window and
    // leave Python waiting.
    ASSERT_TRUE(spinUntil([&python] { return python.state() == QProcess::NotRunning; }));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(), *shown);
}

TEST(TempolinProgram, SecondStartHandsOverAndEnds) {
    SingleInstance running(SingleInstance::defaultSocketPath("tempolin"));
    ASSERT_TRUE(running.listen());
    // Set up before the second program starts, so that its hand-over is counted.
    QSignalSpy handedOver(&running, &SingleInstance::filesReceived);
    QProcess second;
    second.start(KL_TEMPOLIN, {});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(spinUntil([&second] { return second.state() == QProcess::NotRunning; }));
    // Keeps a program that did not end by itself from running on into later tests.
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(spinUntil([&handedOver] { return handedOver.count() == 1; }));
    // The second start must leave without having taken the service name.
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(TempolinDBus::kService).value());
}

}  // namespace
}  // namespace kl::test
