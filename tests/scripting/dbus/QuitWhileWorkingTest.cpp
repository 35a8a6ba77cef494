// Kinlore II asked to end (SIGTERM, File > Quit) while it works for a bus
// client or asks about unsaved work: a save under way ends and its client
// is answered, a consolidation under way is cancelled as its Cancel does and
// its client is told, and only then does the quit ask about each edited
// database, every one open at the moment it would end (those that arrived
// while it asked too). Cancel keeps the program and every database.
#include "AppOnTheBus.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app/ui/SingleInstance.h"
#include "app/ui/TerminationSignal.h"
#include "document/ConsolidationRun.h"
#include "foundation/ByteSink.h"
#include "foundation/EndRequests.h"
#include "foundation/MainThreadHold.h"
#include "model/OBJERecord.h"
#include "scripting/MultimediaConsolidation.h"
#include "support/ModalWaits.h"
#include "support/ScopedVariable.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::Ran;
using Answer = QMessageBox::StandardButton;

const char* nameOf(Answer answer) {
    switch (answer) {
    case QMessageBox::Save: return "Save";
    case QMessageBox::Discard: return "Discard";
    default: return "Cancel";
    }
}

// The NOTE records of a saved package's GEDCOM file.
int notesOnDisk(const fs::path& package) {
    std::string text;
    for (const auto& entry : fs::directory_iterator(package))
        if (entry.path().extension() == ".ged") {
            std::ifstream in(entry.path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
    int notes = 0;
    for (std::size_t at = text.find("@ NOTE"); at != std::string::npos; at = text.find("@ NOTE", at + 1)) ++notes;
    return notes;
}

// Sends the program SIGTERM from a worker of the operation under way and
// returns once the main thread has taken the request off its descriptor,
// which it does only from an event loop: the operation's own wait.
void endRequestFromWorker() {
    ::raise(SIGTERM);
    const EndRequests requests;
    pollfd waiting{requests.descriptor(), POLLIN, 0};
    for (int wait = 0; ::poll(&waiting, 1, 0) > 0 && wait < test::kGiveUpMilliseconds; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class QuitWhileWorking : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        openSample();
        if (HasFatalFailure()) return;
        sample = root() / "Brennow.gedpkg";
        // The database the quit asks about: a package with a note not saved.
        other = root() / "other" / "Other.gedpkg";
        fs::create_directories(other.parent_path());
        fs::copy(sample, other, fs::copy_options::recursive);
        std::string error;
        ASSERT_NE(test::openedDocument(application->docController(), other, &error), nullptr) << error;
        otherName = nameOf(other);
        const Ran edited = client(busDocument(other) + ".make('noteRecords')\n");
        ASSERT_EQ(edited.exitCode, 0) << edited.err;
        ASSERT_TRUE(openDocumentAt(other) && openDocumentAt(other)->isDocumentEdited());
        notesBefore = notesOnDisk(other);
        ASSERT_EQ(notesOnDisk(sample), notesBefore);
        // As main makes it.
        termination.emplace([this] { application->quit(); });
    }
    void TearDown() override {
        test::cancelModalWaits();
        MultimediaConsolidation::setRunWatcher(nullptr);
        termination.reset();
        // What the quit closed is gone; what it kept is closed unasked.
        const std::vector<GEDCOMDocument*> open = application->docController().documents();
        if (std::find(open.begin(), open.end(), document) == open.end()) document = nullptr;
        for (GEDCOMDocument* left : open)
            if (left != document) {
                left->updateChangeCount(GEDCOMDocument::Change::Cleared);
                test::closed(application->docController(), *left);
            }
        AppOnTheBus::TearDown();
    }

    static QString qt(const std::string& text) { return QString::fromStdString(text); }
    // A Python client with `app` bound to the application.
    static std::string clientCode(const std::string& body) {
        return "import kinlore\napp = kinlore.application()\n" + body;
    }
    Ran client(const std::string& body) { return test::runPython(clientCode(body)); }
    GEDCOMDocument* openDocumentAt(const fs::path& package) {
        return application->docController().documentForPath(package);
    }
    // The open package as a client names it.
    static std::string busDocument(const fs::path& package) {
        return "[d for d in app.documents if d.name.startswith('" + package.stem().string() + "')][0]";
    }
    // The name of the open database, as its window shows it.
    std::string nameOf(const fs::path& package) {
        GEDCOMDocument* open = openDocumentAt(package);
        return open ? application->docController().displayName(*open).toStdString() : std::string();
    }

    // The next questions whether to save, answered in turn; each asked
    // database's name is kept.
    void answerQuestions(std::vector<Answer> answers) {
        if (answers.empty()) return;
        test::whenModal<QMessageBox>([this, answers](QMessageBox& box) {
            asked.push_back(box.text().toStdString());
            std::vector<Answer> rest(answers.begin() + 1, answers.end());
            answerQuestions(rest);
            box.button(answers.front())->click();
        });
    }
    // The quit asks about the edited database (and the worked-on one when
    // the work left it edited), each question answered the same.
    void expectTheQuitsEnd(Answer answer) {
        const auto askedAboutOther = [this] {
            for (const std::string& question : asked)
                if (question.find(otherName) != std::string::npos) return true;
            return false;
        };
        ASSERT_TRUE(test::spinUntil([&] { return !asked.empty(); })) << "the quit asked";
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(asked.size(), 1u);
        } else {
            EXPECT_TRUE(test::spinUntil(askedAboutOther)) << asked.back();
        }
        if (answer == QMessageBox::Cancel) {
            EXPECT_FALSE(application->terminated());
            EXPECT_EQ(application->docController().documents().size(), 2u) << "every database stays open";
            ASSERT_NE(openDocumentAt(other), nullptr);
            EXPECT_TRUE(openDocumentAt(other)->isDocumentEdited());
        } else {
            EXPECT_TRUE(test::spinUntil([&] { return application->terminated(); }));
            EXPECT_TRUE(application->docController().documents().empty());
        }
        EXPECT_EQ(notesOnDisk(other), notesBefore + (answer == QMessageBox::Save ? 1 : 0));
    }

    fs::path sample;
    fs::path other;
    std::string otherName;
    int notesBefore = 0;
    std::vector<std::string> asked;
    std::optional<TerminationSignal> termination;
};

class QuitWhileWorkingAnswered : public QuitWhileWorking, public ::testing::WithParamInterface<Answer> {};

// SIGTERM while a client's save writes: the save ends, the client is told
// it is saved, and the saved package holds its change; then the quit asks
// about the other edited database.
TEST_P(QuitWhileWorkingAnswered, DuringABusSaveTheSaveEndsAndIsAnsweredFirst) {
    std::atomic<bool> signalled{false};
    document->setSinkFactory([&signalled](const fs::path& file) -> std::unique_ptr<ByteSink> {
        if (!signalled.exchange(true)) {
            // The main thread serves its events while this worker lets go.
            MainThreadHold::Pause letGo;
            endRequestFromWorker();
        }
        return std::make_unique<FileSink>(file);
    });
    answerQuestions({GetParam(), GetParam()});
    const Ran saved = client("doc = " + busDocument(sample) + "\n"
                             "doc.make('noteRecords')\n"
                             "doc.save()\n"
                             "print('saved')\n");
    EXPECT_TRUE(signalled);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out, "saved");
    EXPECT_EQ(notesOnDisk(sample), notesBefore + 1) << "the client's change is saved";
    expectTheQuitsEnd(GetParam());
}

// SIGTERM while a client's consolidation copies a large file: the copy is
// cancelled as Cancel does (no part file, the record's link as it was), the
// client is told, and then the quit asks.
TEST_P(QuitWhileWorkingAnswered, DuringABusConsolidationItIsCancelledAndAnsweredFirst) {
    const fs::path media = root() / "media";
    const fs::path gathered = root() / "Gathered";
    fs::create_directories(media);
    document->setMultimediaRoot({media.string() + "/"});
    {
        // Gigabytes that take no room on the disk until copied.
        const int fd = ::open((media / "huge.mov").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(std::uint64_t{6} << 30)), 0);
        ::close(fd);
    }
    std::vector<std::string> added;
    auto huge = document->gedcomModel().addMultimediaRecord((media / "huge.mov").string(), std::nullopt, added);
    ASSERT_NE(huge, nullptr);
    const std::string link = huge->mmFileName();
    std::atomic<bool> signalled{false};
    MultimediaConsolidation::setRunWatcher([&signalled](ConsolidationRun& run) {
        run.setBytesCopied([&signalled](std::uint64_t bytes) {
            if (bytes >= (std::uint64_t{4} << 20) && !signalled.exchange(true)) endRequestFromWorker();
        });
    });
    answerQuestions({GetParam(), GetParam()});
    const Ran consolidated = client("a = " + busDocument(sample) + ".command('handleConsolidateMMScriptCommand', destFolder='" +
                                    gathered.string() + "', preservePaths=False)\n"
                                    "print('cancelled=%s copied=%d' % (a['cancelled'], a['copied']))\n");
    EXPECT_TRUE(signalled);
    EXPECT_EQ(consolidated.exitCode, 0) << consolidated.err;
    EXPECT_EQ(consolidated.out, "cancelled=True copied=0");
    EXPECT_TRUE(fs::is_empty(gathered)) << "no copy, whole or in part, is left";
    EXPECT_EQ(huge->mmFileName(), link);
    expectTheQuitsEnd(GetParam());
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, QuitWhileWorkingAnswered,
                         ::testing::Values(QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// While the quit asks about one database, another arrives: a file a second
// `kinlore FILE` hands over. Its read is taken in once the question is
// answered, never under it; the quit then waits for it and asks about it in
// its turn (edited as it opens); Cancel there keeps it with its change. The
// same from File > Quit as from the signal, and for a file handed over as
// the question is answered, before the loop has read it: its sender was
// told it opens. (A bus client's new database waits for the answer, as
// every change of a client does while the user answers.)
TEST_F(QuitWhileWorking, ADatabaseThatArrivesWhileItAsksIsAskedAbout) {
    closeDocument();
    const fs::path handed = root() / "handed" / "Handed.gedpkg";
    fs::create_directories(handed.parent_path());
    fs::copy(sample, handed, fs::copy_options::recursive);
    // A runtime folder of the test's own, where a second start finds this
    // instance as main sets it up.
    fs::create_directories(root() / "run");
    ::chmod((root() / "run").c_str(), 0700);
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", (root() / "run").string());
    SingleInstance instance;
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &SingleInstance::pathsReceived, application.get(), [this](const QByteArrayList& files) {
        std::vector<fs::path> paths;
        for (const QByteArray& file : files) paths.emplace_back(file.toStdString());
        application->openFiles(paths);
    });
    // As main sets it; the test's instance goes before the application.
    application->docController().setArrivals([listening = QPointer<SingleInstance>(&instance)] {
        if (listening) listening->takeInWaiting();
    });

    const struct {
        const char* arrival;
        const char* door;
        std::string arrive;  // a client's code, else the second start
        const char* name;    // in the question
        bool asAnswered;     // no turn of the loop between the arrival and the answer
    } cases[] = {
        {"handed over by a second start", "SIGTERM", "", "Handed", false},
        {"handed over by a second start", "File > Quit", "", "Handed", false},
        {"handed over as the question is answered", "File > Quit", "", "Handed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arrival) + ", " + c.door);
        asked.clear();
        if (!openDocumentAt(other)) {
            std::string error;
            ASSERT_NE(test::openedDocument(application->docController(), other, &error), nullptr) << error;
            openDocumentAt(other)->updateChangeCount(GEDCOMDocument::Change::Done);
        }
        const std::size_t before = application->docController().documents().size();
        GEDCOMDocument* arrived = nullptr;
        // Edited the moment it opens, before the review can reach it.
        const QMetaObject::Connection watching =
            QObject::connect(&application->docController(), &DocController::documentsChanged, [&] {
                GEDCOMDocument* came = openDocumentAt(handed);
                if (!came || came == arrived) return;
                arrived = came;
                came->updateChangeCount(GEDCOMDocument::Change::Done);
            });
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            asked.push_back(box.text().toStdString());
            if (c.arrive.empty()) {
                // What a second `kinlore FILE` of this session does.
                EXPECT_TRUE(SingleInstance(SingleInstance::defaultSocketPath()).handOff({handed}));
                // The read goes on meanwhile; its database opens once the
                // question is answered.
                if (!c.asAnswered) {
                    EXPECT_FALSE(test::spinUntil([&] { return openDocumentAt(handed) != nullptr; }, 500))
                        << "opened under the question";
                }
            } else {
                const Ran made = client(c.arrive);
                EXPECT_EQ(made.exitCode, 0) << made.err;
            }
            EXPECT_EQ(application->docController().documents().size(), before);
            answerQuestions({QMessageBox::Cancel});
            box.button(QMessageBox::Discard)->click();
        });
        if (std::string(c.door) == "SIGTERM") {
            ::kill(::getpid(), SIGTERM);
        } else {
            QAction* quit =
                test::menuItem(*application->docController().windowForDocument(*openDocumentAt(other)), "&File", "&Quit");
            ASSERT_NE(quit, nullptr);
            quit->trigger();
        }
        ASSERT_TRUE(test::spinUntil([&] { return asked.size() == 2 || application->terminated(); }));
        ASSERT_EQ(asked.size(), 2u) << "the database that arrived was not asked about";
        EXPECT_NE(asked[1].find(c.name), std::string::npos) << asked[1];
        EXPECT_FALSE(application->terminated());
        ASSERT_NE(arrived, nullptr);
        const std::vector<GEDCOMDocument*> open = application->docController().documents();
        ASSERT_NE(std::find(open.begin(), open.end(), arrived), open.end()) << "Cancel kept it";
        EXPECT_TRUE(arrived->isDocumentEdited());
        EXPECT_EQ(openDocumentAt(other), nullptr) << "the first one was discarded";
        QObject::disconnect(watching);
        arrived->updateChangeCount(GEDCOMDocument::Change::Cleared);
        test::closed(application->docController(), *arrived);
    }
}

}  // namespace
}  // namespace kl
