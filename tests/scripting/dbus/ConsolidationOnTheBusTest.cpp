// A consolidation asked for by a bus client: Cancel stops the copy of a
// file of any size with nothing of it left behind, the client is told what
// happened (cancelled or not, what was copied and relinked, which files
// were not found), and other clients are answered while it copies.
#include "AppOnTheBus.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/ui/ProgressController.h"
#include "document/ConsolidationRun.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"
#include "scripting/MultimediaConsolidation.h"
#include "scripting/OutsideScripting.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::Ran;

// A file of gigabytes that takes no room on the disk until it is copied.
constexpr std::uint64_t kHugeBytes = std::uint64_t{6} << 30;

class ConsolidationOnTheBus : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        openSample();
        if (HasFatalFailure()) return;
        const Ran listed = test::runTool("gdbus", {"call", "--session", "--dest", KinloreScriptingDBus::kService,
                                                   "--object-path", KinloreScriptingDBus::kPath, "--method",
                                                   "org.kinlore.KinloreII.Application.Documents"});
        const auto at = listed.out.find("/org/kinlore/KinloreII/documents/");
        ASSERT_NE(at, std::string::npos) << listed.out << listed.err;
        documentPath = listed.out.substr(at, listed.out.find('\'', at) - at);
        // The sample's own picture is looked for in the media folder.
        fs::create_directories(media);
        document->setMultimediaRoot({media.string() + "/"});
    }
    void TearDown() override {
        MultimediaConsolidation::setRunWatcher(nullptr);
        AppOnTheBus::TearDown();
    }

    // A picture of a few bytes in the media folder, with its record.
    std::shared_ptr<OBJERecord> addPicture(const std::string& name) {
        std::ofstream(media / name) << "picture " << name;
        return addRecord(name);
    }
    std::shared_ptr<OBJERecord> addRecord(const std::string& name) {
        std::vector<std::string> added;
        auto record = document->gedcomModel().addMultimediaRecord((media / name).string(), std::nullopt, added);
        EXPECT_NE(record, nullptr) << name;
        return record;
    }
    // The records in the order a run takes them.
    std::vector<std::shared_ptr<OBJERecord>> pictures() {
        std::vector<std::shared_ptr<OBJERecord>> all;
        if (auto list = document->gedcomModel().recordsIndex().listForType("OBJE"))
            for (const auto& record : list->order())
                if (auto picture = std::dynamic_pointer_cast<OBJERecord>(record)) all.push_back(picture);
        return all;
    }

    // A Python client's consolidation into `gathered`, its answer printed
    // one line for the run and one for each file not found.
    std::string consolidate(QProcess& client) {
        QProcessEnvironment environment = test::pythonEnvironment();
        environment.insert("KINLORE_DOCUMENT", QString::fromStdString(documentPath));
        EXPECT_TRUE(test::startPython(
            client,
            "import kinlore\n"
            "a = kinlore.document().command('handleConsolidateMMScriptCommand', destFolder='" +
                gathered.string() +
                "', preservePaths=False)\n"
                "print('cancelled=%s copied=%d relinked=%d' % (a['cancelled'], a['copied'], a['relinked']))\n"
                "for item in a['notCopied']:\n"
                "    print('%s|%s|%s' % (item['record'].path.rsplit('/', 1)[1], item['file'], item['reason']))\n"
                "for item in a['notRelinked']:\n"
                "    print('left %s|%s|%s' % (item['record'].path.rsplit('/', 1)[1], item['file'], item['reason']))\n",
            environment));
        const Ran ran = test::finished(client);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        return ran.out;
    }
    static std::string notFound(const OBJERecord& record) {
        return "\n" + OutsideScripting::escapeID(record.grecordID()) + "|" + record.mmFileName() +
               "|The file was not found.";
    }
    std::vector<std::string> gatheredFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(gathered)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Makes a run stop in the copy of the huge file, once some of it is
    // copied, until its panel shows and Cancel is pressed there;
    // `whileCopying` runs on the copying thread at that point.
    void cancelInTheHugeCopy(std::function<void()> whileCopying) {
        MultimediaConsolidation::setRunWatcher([this, whileCopying](ConsolidationRun& run) {
            run.setBytesCopied([this, whileCopying](std::uint64_t bytes) {
                if (bytes < (std::uint64_t{4} << 20) || underWay.exchange(true)) return;
                if (whileCopying) whileCopying();
                // Bounded, so that a panel that never comes fails the
                // test instead of hanging it.
                for (int wait = 0; !cancelPressed && wait < test::kGiveUpMilliseconds / 10; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        });
        QObject::connect(&watch, &QTimer::timeout, [this] {
            // The panel comes up beside the windows, holding none of them.
            ProgressController* panel = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<ProgressController*>(window); shown && shown->isVisible()) panel = shown;
            if (!panel || !underWay || cancelPressed) return;
            panel->cancelButton()->click();
            cancelPressed = true;
        });
        watch.start(20);
    }
    void makeHugeFile(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kHugeBytes)), 0);
        ::close(fd);
    }

    std::string documentPath;
    fs::path media = root() / "media";
    fs::path gathered = root() / "Gathered";
    std::atomic<bool> underWay{false};
    std::atomic<bool> cancelPressed{false};
    QTimer watch;
};

// Cancel pressed while a file of gigabytes is being copied: the run ends
// there, the copy and its part file are gone, and that record keeps its
// link; the file copied before it stays, and the client is told.
TEST_F(ConsolidationOnTheBus, CancelStopsTheCopyUnderWayAndTheClientIsTold) {
    auto before = addPicture("before.png");
    makeHugeFile(media / "huge.mov");
    auto huge = addRecord("huge.mov");
    auto after = addPicture("after.png");
    const std::string hugeLink = huge->mmFileName();
    const std::string afterLink = after->mmFileName();
    cancelInTheHugeCopy(nullptr);

    QProcess client;
    const std::string answer = consolidate(client);
    EXPECT_TRUE(cancelPressed) << "the panel with Cancel showed";
    // The sample's own picture comes first, and is nowhere.
    EXPECT_EQ(answer, "cancelled=True copied=1 relinked=1" + notFound(*pictures().front())) << answer;
    EXPECT_EQ(gatheredFiles(), std::vector<std::string>{"before.png"}) << "no copy, whole or in part, of huge.mov";
    EXPECT_EQ(before->mmFileName(), "before.png");
    EXPECT_EQ(huge->mmFileName(), hugeLink);
    EXPECT_EQ(after->mmFileName(), afterLink);
}

// While one client's consolidation copies, another client's request is
// answered.
TEST_F(ConsolidationOnTheBus, AnotherClientIsAnsweredWhileItCopies) {
    makeHugeFile(media / "huge.mov");
    addRecord("huge.mov");
    std::string secondAnswer;
    int secondStatus = -1;
    cancelInTheHugeCopy([&] {
        // The second client asks from here, where the copy waits: it is
        // answered during the run, or not before it ends.
        FILE* second = ::popen("gdbus call --session --dest org.kinlore.KinloreII --object-path "
                               "/org/kinlore/KinloreII --method org.kinlore.KinloreII.Object.Get "
                               "appVersionNumber 2>&1",
                               "r");
        if (!second) return;
        char line[256];
        while (std::fgets(line, sizeof line, second)) secondAnswer += line;
        secondStatus = ::pclose(second);
    });

    QProcess client;
    const std::string answer = consolidate(client);
    EXPECT_TRUE(underWay);
    EXPECT_EQ(secondStatus, 0) << secondAnswer;
    EXPECT_TRUE(secondAnswer.starts_with("(<")) << secondAnswer;
    EXPECT_TRUE(answer.starts_with("cancelled=True copied=0 relinked=0")) << answer;
}

// While the files are copied the user types another file into one record's
// link and a second client replaces another's FILE line (answered done):
// both new links stay, the other records are relinked, the client that
// asked for the run is told which it left, and one undo takes back the
// relinks alone.
TEST_F(ConsolidationOnTheBus, ALinkChangedWhileItCopiesIsLeftAndTheClientIsToldWhich) {
    std::ofstream(media / "Brennow Hall.png") << "the sample's picture";
    auto one = addPicture("one.png");
    auto two = addPicture("two.png");
    auto three = addPicture("three.png");
    std::ofstream(media / "typed.png") << "typed";
    std::ofstream(media / "replaced.png") << "replaced";
    const std::string oneWas = one->mmFileName(), twoWas = two->mmFileName(), threeWas = three->mmFileName();
    const std::string typed = (media / "typed.png").string(), replaced = (media / "replaced.png").string();
    std::size_t fileLine = 0;
    while (fileLine < three->structures().size() && three->structures()[fileLine]->gtag() != "FILE") ++fileLine;
    ASSERT_LT(fileLine, three->structures().size());

    QProcessEnvironment environment = test::pythonEnvironment();
    environment.insert("KINLORE_DOCUMENT", QString::fromStdString(documentPath));
    QProcess second;
    std::atomic<bool> edited{false};
    QObject::connect(&second, &QProcess::finished, [&] { edited = true; });
    MultimediaConsolidation::setRunWatcher([&](ConsolidationRun& run) {
        run.setRecordHandled([&](int handled) {
            if (handled != 1) return;
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    // The user's File field.
                    document->undo().beginUndoGrouping();
                    two->findStructureWithTag("FILE")->setContents(typed);
                    document->undo().endUndoGrouping();
                    EXPECT_TRUE(test::startPython(second,
                                                  "import kinlore\n"
                                                  "kinlore.document().record('" +
                                                      OutsideScripting::escapeID(three->grecordID()) +
                                                      "').replace_structure(" + std::to_string(fileLine) +
                                                      ", 'FILE', '" + replaced + "')\nprint('done')\n",
                                                  environment));
                },
                Qt::QueuedConnection);
            // Bounded, so that a client that never ends fails the test
            // instead of hanging it.
            for (int wait = 0; !edited && wait < test::kGiveUpMilliseconds / 10; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    });

    QProcess client;
    const std::string answer = consolidate(client);
    ASSERT_TRUE(edited);
    EXPECT_EQ(second.readAllStandardOutput().trimmed().toStdString(), "done")
        << second.readAllStandardError().toStdString();
    const std::string reason = "|The file link was changed while the file was copied.";
    EXPECT_EQ(answer, "cancelled=False copied=4 relinked=2\nleft " + OutsideScripting::escapeID(two->grecordID()) + "|" +
                          twoWas + reason + "\nleft " + OutsideScripting::escapeID(three->grecordID()) + "|" +
                          threeWas + reason);
    EXPECT_EQ(two->mmFileName(), typed);
    EXPECT_EQ(three->mmFileName(), replaced);
    EXPECT_EQ(document->multimediaFilePath(one->mmFileName()), (gathered / "one.png").string());
    EXPECT_EQ(document->undo().undoActionName(), ConsolidationRun::kActionName);
    document->undo().undo();
    EXPECT_EQ(one->mmFileName(), oneWas);
    EXPECT_EQ(two->mmFileName(), typed);
    EXPECT_EQ(three->mmFileName(), replaced);
}

// A run to its end, and one that finds none of its files: the client is
// told what was copied and relinked, and which records' files are nowhere.
TEST_F(ConsolidationOnTheBus, TheClientIsToldWhatWasCopiedAndWhatWasNotFound) {
    std::ofstream(media / "Brennow Hall.png") << "the sample's picture";
    addPicture("one.png");
    addPicture("two.png");
    const std::vector<std::string> everyFile{"Brennow Hall.png", "one.png", "two.png"};
    const struct {
        const char* name;
        bool filesThere;
    } cases[] = {{"every file there", true}, {"every file missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(gathered);
        std::string expected;
        if (c.filesThere) {
            expected = "cancelled=False copied=3 relinked=3";
        } else {
            for (const std::string& file : everyFile) fs::remove(media / file);
            expected = "cancelled=False copied=0 relinked=0";
            for (const auto& picture : pictures()) expected += notFound(*picture);
        }
        QProcess client;
        EXPECT_EQ(consolidate(client), expected);
        EXPECT_EQ(gatheredFiles(), c.filesThere ? everyFile : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kl
