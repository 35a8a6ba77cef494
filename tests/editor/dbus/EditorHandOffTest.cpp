// Kinlore Editor as Kinlore II finds it: the real program running on the
// session bus. A format handed to it, by Kinlore II or by a second start
// of the program, is open and in front when the call returns, so the
// "show template" sent next shows a template of that very format; a list
// that does not exist is the -1708 error with its text.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include "app/ui/EditorHandOff.h"
#include "app/ui/UiTestSupport.h"
#include "editor/EditorTestSupport.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::kGiveUpMilliseconds;
using test::spinUntil;

// Kinlore II's "show template named ... typed ...": the error's name and
// text, both "" when the template was shown.
std::pair<std::string, std::string> showTemplateByName(const std::string& named, const std::string& typed) {
    QDBusMessage call = QDBusMessage::createMethodCall(EditorHandOff::kService, EditorHandOff::kPath,
                                                      EditorHandOff::kInterface, "ShowTemplate");
    call << QString::fromStdString(named) << QString::fromStdString(typed);
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kGiveUpMilliseconds);
    if (reply.type() != QDBusMessage::ErrorMessage) return {};
    return {reply.errorName().toStdString(), reply.errorMessage().toStdString()};
}

class RunningEditor : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        bus_ = QDBusConnection::sessionBus().interface();
        ASSERT_FALSE(bus_->isServiceRegistered(EditorHandOff::kService).value()) << "no editor runs yet";
    }
    void TearDown() override {
        for (QProcess* program : {&editor_, &secondStart_}) {
            if (program->state() == QProcess::NotRunning) continue;
            program->terminate();
            EXPECT_TRUE(program->waitForFinished(kGiveUpMilliseconds)) << "the program did not end";
        }
        EXPECT_TRUE(spinUntil([this] { return !bus_->isServiceRegistered(EditorHandOff::kService).value(); }));
        EditorTest::TearDown();
    }

    void start(QProcess& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(scratch("config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(scratch("data").string()));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // SIGTERM waits for the program's handler however early it comes.
        sigset_t term, saved;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &term, &saved);
        program.start(KL_KINLORE_EDITOR, arguments);
        const bool started = program.waitForStarted(kGiveUpMilliseconds);
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        ASSERT_TRUE(started) << program.errorString().toStdString();
    }

    // A copy of the shipped format with one template of its own.
    fs::path format(const std::string& name, const std::string& ownTemplate) {
        const fs::path package = scratch(name + ".kfrmt");
        fs::copy(test::shippedDefaultFormat(), package, fs::copy_options::recursive);
        test::writeFile(package / (ownTemplate + ".txt"), "Cell static \"" + name + "\"\n");
        return package;
    }

    QDBusConnectionInterface* bus_ = nullptr;
    QProcess editor_;
    QProcess secondStart_;
};

TEST_F(RunningEditor, ShowsTheTemplateOfTheFormatJustHandedToIt) {
    // Started with no file, the editor waits on the bus with no document.
    start(editor_, {});
    ASSERT_TRUE(spinUntil([this] { return bus_->isServiceRegistered(EditorHandOff::kService).value(); }));
    EXPECT_EQ(showTemplateByName("INDI Record Editing", "Record Editing").second, "No format document is open.");

    // Kinlore II's road: the running editor is handed the format and has
    // it in front when the call returns.
    const fs::path first = format("First", "ZZZA Editing");
    ASSERT_TRUE(EditorHandOff::openInEditor(first, fs::path(KL_KINLORE_EDITOR).parent_path()));
    const struct {
        const char* named;
        const char* typed;
        const char* errorName;
        const char* text;
    } cases[] = {
        {"INDI Record Editing", "Record Editing", "", ""},
        {"ZZZA Editing", "Tag Editing", "", ""},
        {"INDI Record Editing", "Records", EditorHandOff::kNoSuchObjectError,
         "The template list named 'Records' is not a valid type of template list."},
        {"ZZZB Editing", "Tag Editing", EditorHandOff::kNoSuchObjectError,
         "The template named 'ZZZB Editing' in not in the 'Tag Editing' template list."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named) + " / " + c.typed);
        EXPECT_EQ(showTemplateByName(c.named, c.typed), std::make_pair(std::string(c.errorName), std::string(c.text)));
    }

    // A second format goes to the same editor and comes in front at once.
    const fs::path second = format("Second", "ZZZB Editing");
    ASSERT_TRUE(EditorHandOff::openInEditor(second, fs::path(KL_KINLORE_EDITOR).parent_path()));
    EXPECT_EQ(showTemplateByName("ZZZB Editing", "Tag Editing").second, "");
    EXPECT_EQ(showTemplateByName("ZZZA Editing", "Tag Editing").first, EditorHandOff::kNoSuchObjectError);

    // Opening the first again brings it back in front.
    ASSERT_TRUE(EditorHandOff::openInEditor(first, fs::path(KL_KINLORE_EDITOR).parent_path()));
    EXPECT_EQ(showTemplateByName("ZZZA Editing", "Tag Editing").second, "");
    EXPECT_EQ(editor_.state(), QProcess::Running);
}

TEST_F(RunningEditor, ASecondStartHandsItsFileToTheRunningEditorAndEnds) {
    const fs::path first = format("First", "ZZZA Editing");
    start(editor_, {QString::fromStdString(first.string())});
    ASSERT_TRUE(spinUntil([this] { return bus_->isServiceRegistered(EditorHandOff::kService).value(); }));
    EXPECT_EQ(showTemplateByName("ZZZA Editing", "Tag Editing").second, "");

    // A relative path names the file from where the second start was made.
    const fs::path third = format("Third", "ZZZC Editing");
    secondStart_.setWorkingDirectory(QString::fromStdString(scratch_.string()));
    start(secondStart_, {"Third.kfrmt"});
    ASSERT_TRUE(secondStart_.waitForFinished(kGiveUpMilliseconds));
    EXPECT_EQ(secondStart_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondStart_.exitCode(), 0);
    EXPECT_EQ(showTemplateByName("ZZZC Editing", "Tag Editing").second, "") << "open in the running editor, in front";
    EXPECT_EQ(editor_.state(), QProcess::Running);

    // A package the editor cannot read: the second start hears so at once
    // and ends with a failure (the running editor tells the user), and the
    // format in front stays there.
    const fs::path broken = format("Broken", "ZZZD Editing");
    test::writeFile(broken / "English.plist", "not a property list");
    const EditorHandOff::Result refused = EditorHandOff::openInRunningEditor({broken}, QDBusConnection::sessionBus());
    EXPECT_EQ(refused.outcome, EditorHandOff::Outcome::Refused);
    EXPECT_NE(refused.error.find("Broken.kfrmt: Error reading a property list"), std::string::npos) << refused.error;
    start(secondStart_, {QString::fromStdString(broken.string())});
    ASSERT_TRUE(secondStart_.waitForFinished(kGiveUpMilliseconds));
    EXPECT_EQ(secondStart_.exitCode(), 1);
    EXPECT_EQ(showTemplateByName("ZZZC Editing", "Tag Editing").second, "");

    // A start with no file only brings the running editor forward.
    start(secondStart_, {});
    ASSERT_TRUE(secondStart_.waitForFinished(kGiveUpMilliseconds));
    EXPECT_EQ(secondStart_.exitCode(), 0);
    EXPECT_EQ(showTemplateByName("ZZZC Editing", "Tag Editing").second, "");
}

}  // namespace
}  // namespace kl
