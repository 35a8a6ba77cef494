// Kinlore II asked to end (SIGTERM, File > Quit) while a dialog, a question
// or a panel runs its own loop: the loop is ended as its Cancel does, the
// client that opened it is answered, and only back in the main loop does
// the quit ask about each edited database (the value still typed in a
// field included), never over another loop; a second SIGTERM is the same
// request. Each answer leaves every package complete, reopenable and
// holding what was answered.
#include "AppOnTheBus.h"
#include "RecordWindowFields.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <iterator>
#include <optional>

#include "app/ui/MainLoopRequest.h"
#include "app/ui/PageLayoutSheet.h"
#include "app/ui/QtCharacterSetQuestion.h"
#include "app/ui/TerminationSignal.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/CustomCell.h"
#include "cells/EditDateCell.h"
#include "cells/EditPlaceCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/QtCellView.h"
#include "charts/ui/RelativesController.h"
#include "foundation/EndRequests.h"
#include "foundation/Reclaimer.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "support/FieldTyping.h"
#include "support/ModalWaits.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::Ran;
using Answer = QMessageBox::StandardButton;

const QString kEndQuestionStart = "Do you want to save the changes made to the document";
constexpr const char* kTypedPlace = "Newtown, Vessland";
constexpr const char* kTypedDate = "31 FEB 1950";

const char* answerName(Answer answer) {
    switch (answer) {
    case QMessageBox::Save: return "Save";
    case QMessageBox::Discard: return "Discard";
    default: return "Cancel";
    }
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The GEDCOM text of a package.
std::string packageText(const fs::path& package) {
    for (const auto& entry : fs::directory_iterator(package))
        if (entry.path().extension() == ".ged") return fileText(entry.path());
    return {};
}

std::size_t notesCounted(const std::string& gedcom) {
    std::size_t notes = 0;
    for (std::size_t at = gedcom.find("@ NOTE"); at != std::string::npos; at = gedcom.find("@ NOTE", at + 1)) ++notes;
    return notes;
}

class EndOverALoop;

// When the quit itself asks the loop's question again: committing the
// value still typed, saving over the other program's change.
enum class Again { Never, Always, WhenSaved };

// A loop of the table: how the user or a client opens it, how its window
// is known, and the answer to its question when the quit asks it again.
struct LoopRow {
    const char* name;
    std::function<void(EndOverALoop&)> open;
    std::function<bool(QWidget&)> isUp;
    Again again;
    QString askedAgain;
    bool fileQuit;  // the end comes from File > Quit, not SIGTERM
};

struct EndCase {
    LoopRow loop;
    Answer answer;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.loop.name << ", " << answerName(c.answer); }

class EndOverALoop : public test::AppOnTheBus, public ::testing::WithParamInterface<EndCase> {
public:
    using AppOnTheBus::application;
    using AppOnTheBus::root;

    void SetUp() override {
        // The record windows' and the autosave's settings are the standard
        // ones, as in the program.
        UserDefaults::configureStandard(UserDefaults::defaultDomain, root() / "standard");
        UserDefaults::standard().setObject(Value(true), "Autosave prompts");
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        ModelAlerts::install(std::make_shared<QtModelAlerts>());
        IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
        RelativesController::addTreeStylesToIndexWindows(application->docController(), *defaults);
        application->docController().setCharacterSetQuestion(&characterSets);
        openSample();
        if (HasFatalFailure()) return;
        first = root() / "Brennow.gedpkg";
        second = root() / "second" / "Second.gedpkg";
        fs::create_directories(second.parent_path());
        fs::copy(first, second, fs::copy_options::recursive);
        std::string error;
        ASSERT_NE(test::openedDocument(application->docController(), second, &error), nullptr) << error;
        // Both edited by a client.
        const Ran edited = client(busDocument(first) + ".make('indiRecords', name='Ida /Quitman/')\n" +
                                  busDocument(second) + ".make('noteRecords')\n");
        ASSERT_EQ(edited.exitCode, 0) << edited.err;
        ASSERT_TRUE(documentAt(first)->isDocumentEdited() && documentAt(second)->isDocumentEdited());
        firstBefore = packageText(first);
        secondBefore = packageText(second);
        // As main makes it.
        termination.emplace([this] { application->quit(); });
    }
    void TearDown() override {
        director.stop();
        test::cancelModalWaits();
        termination.reset();
        if (client_ && client_->state() != QProcess::NotRunning) {
            client_->kill();
            client_->waitForFinished();
        }
        const std::vector<GEDCOMDocument*> open = application->docController().documents();
        if (std::find(open.begin(), open.end(), document) == open.end()) document = nullptr;
        for (GEDCOMDocument* left : open)
            if (left != document) {
                left->updateChangeCount(GEDCOMDocument::Change::Cleared);
                test::closed(application->docController(), *left);
            }
        AppOnTheBus::TearDown();
        IndexWindow::installBrowserFactory(nullptr);
        ModelAlerts::install(nullptr);
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        Reclaimer::setProcessEnding(false);
    }

    // ---- what the loops are opened with

    static std::string clientCode(const std::string& body) {
        return "import kinlore\napp = kinlore.application()\n" + body;
    }
    Ran client(const std::string& body) { return test::runPython(clientCode(body)); }
    // A client that waits for its answer while the test goes on.
    void startClient(const std::string& body) {
        client_.emplace();
        ASSERT_TRUE(test::startPython(*client_, clientCode(body)));
    }
    static std::string busDocument(const fs::path& package) {
        return "[d for d in app.documents if d.name.startswith('" + package.stem().string() + "')][0]";
    }
    GEDCOMDocument* documentAt(const fs::path& package) {
        return application->docController().documentForPath(package);
    }
    IndexWindow* windowOf(const fs::path& package) {
        GEDCOMDocument* open = documentAt(package);
        return open ? dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*open)) : nullptr;
    }
    QAction* fileItem(const fs::path& package, const QString& title) {
        IndexWindow* window = windowOf(package);
        return window ? test::menuItem(*window, "&File", title) : nullptr;
    }
    // The record window of the first database's record, active, its pane built.
    BrowserController* recordWindow(const std::string& id) {
        IndexWindow* index = windowOf(first);
        return index ? test::openRecordWindow(*index, *documentAt(first), id) : nullptr;
    }
    static std::optional<std::string> lineOf(GEDCOMDocument& doc, const std::string& id, const std::string& event,
                                             const std::string& tag) {
        auto record = doc.gedcomModel().recordWithID(id);
        auto structure = record ? record->findChild(event, false) : nullptr;
        auto line = structure ? structure->findChild(tag, false) : nullptr;
        if (!line) return std::nullopt;
        return std::string(line->contents());
    }

    // ---- the end request and the answers

    // Whether the main thread has taken every end request sent so far off
    // the descriptor its handler writes to.
    static bool requestsTaken() {
        const EndRequests requests;  // the process's own
        pollfd waiting{requests.descriptor(), POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 0;
    }

    // Acts on whatever modal window is up: first the loop, met with the end
    // request; then each question of the end, answered as the case says;
    // and the loop's own question when the quit asks it again. Two more
    // SIGTERMs come, one once the loop has gone and one while the first
    // question asks; each is taken before anything is answered, so it is
    // met whatever it meets. Every click comes on a turn of its own, so that
    // the director looks on while it runs.
    void direct() {
        if (!requestsTaken()) return;
        QWidget* up = QApplication::activeModalWidget();
        if (!loopSeen) {
            if (!up) up = loopWithoutModality();
            if (!up || !GetParam().loop.isUp(*up)) return;
            loopSeen = true;
            loop_ = up;
            if (GetParam().loop.fileQuit) {
                QAction* quit = fileItem(second, "&Quit");
                ASSERT_NE(quit, nullptr);
                quit->trigger();
            } else {
                ::raise(SIGTERM);
            }
            return;
        }
        if (!secondSent && !(loop_ && loop_->isVisible())) {
            secondSent = true;
            ::raise(SIGTERM);
            return;
        }
        if (!up || up == acting_) return;
        auto* box = qobject_cast<QMessageBox*>(up);
        if (!box || box == loop_) return;
        const auto clickLater = [this, box](QAbstractButton* button) {
            acting_ = box;
            QTimer::singleShot(0, box, [button] { button->click(); });
        };
        if (box->text().startsWith(kEndQuestionStart)) {
            if (box != recorded_) {
                recorded_ = box;
                int others = 0;
                for (QWidget* shown : QApplication::topLevelWidgets())
                    if (shown != box && shown->isVisible() && shown->isModal()) ++others;
                const bool overTheLoop = loop_ && loop_->isVisible();
                asked.push_back({box->text().toStdString(), QThread::currentThread()->loopLevel(), others, overTheLoop});
                // Kept on by Cancel, a loop the end left up would wait for ever.
                if (overTheLoop && GetParam().answer == QMessageBox::Cancel)
                    QTimer::singleShot(0, loop_, [loop = loop_] {
                        if (auto* dialog = qobject_cast<QDialog*>(loop.data())) dialog->reject();
                    });
                if (asked.size() == 1) {
                    ::raise(SIGTERM);
                    return;
                }
            }
            clickLater(box->button(GetParam().answer));
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (!GetParam().loop.askedAgain.isEmpty() && button->text() == GetParam().loop.askedAgain) {
                askedAgain.push_back(box->text().toStdString());
                clickLater(button);
                return;
            }
    }

    // A window up with a loop of its own that holds no modality (one that
    // came up while the user typed elsewhere), or nullptr.
    static QWidget* loopWithoutModality() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->property(MainLoopRequest::kLoopWithoutModality).toBool()) return window;
        return nullptr;
    }

    // The review is over: ended, or kept on by Cancel with nothing left up.
    bool reviewOver() {
        if (application->terminated()) return true;
        return GetParam().answer == QMessageBox::Cancel && !asked.empty() && !QApplication::activeModalWidget() &&
               !application->quitting() && (!client_ || client_->state() == QProcess::NotRunning);
    }

    struct Asked {
        std::string text;
        int loopLevel;
        int otherModalWindows;
        bool overTheLoop;
    };

    QtCharacterSetQuestion characterSets;
    fs::path first, second;
    std::string firstBefore, secondBefore;
    std::optional<TerminationSignal> termination;
    std::optional<QProcess> client_;
    QTimer director;
    bool loopSeen = false;
    bool secondSent = false;
    QPointer<QWidget> loop_;
    QPointer<QWidget> acting_;
    QPointer<QMessageBox> recorded_;
    std::vector<Asked> asked;
    std::vector<std::string> askedAgain;
};

bool isQuestionSaying(QWidget& up, const char* text) {
    auto* box = qobject_cast<QMessageBox*>(&up);
    return box && (box->text() + box->informativeText()).contains(QString::fromUtf8(text));
}

const LoopRow kLoopRows[] = {
    {"PrintDialog",
     [](EndOverALoop& t) {
         QAction* print = t.fileItem(t.first, "Print...");
         ASSERT_NE(print, nullptr);
         print->trigger();
     },
     [](QWidget& up) { return qobject_cast<QPrintDialog*>(&up) != nullptr; }, Again::Never, {}, false},
    {"PrintDialogOfAClient", [](EndOverALoop& t) { t.startClient(t.busDocument(t.first) + ".print_window(True)\n"); },
     [](QWidget& up) { return qobject_cast<QPrintDialog*>(&up) != nullptr; }, Again::Never, {}, false},
    {"TreeStyleName",
     [](EndOverALoop& t) {
         IndexWindow* window = t.windowOf(t.first);
         ASSERT_NE(window, nullptr);
         auto* styles = window->menuBar()->findChild<QMenu*>("TreeStyles");
         ASSERT_NE(styles, nullptr);
         emit styles->aboutToShow();
         for (QAction* item : styles->actions())
             if (item->text() == "Save Tree Style...") {
                 item->trigger();
                 return;
             }
         ADD_FAILURE() << "no Save Tree Style...";
     },
     [](QWidget& up) { return qobject_cast<QInputDialog*>(&up) != nullptr; }, Again::Never, {}, false},
    {"NewPlace",
     [](EndOverALoop& t) {
         BrowserController* record = t.recordWindow("@I1@");
         ASSERT_NE(record, nullptr);
         auto* box = qobject_cast<KLComboBox*>(test::fieldUnder<EditPlaceCell>(*record, "BIRT"));
         ASSERT_NE(box, nullptr);
         test::typeOverAndLeave(box->lineEdit(), kTypedPlace);
     },
     [](QWidget& up) { return isQuestionSaying(up, "is a new place name"); }, Again::Always, "Create", false},
    {"InvalidDate",
     [](EndOverALoop& t) {
         BrowserController* record = t.recordWindow("@I1@");
         ASSERT_NE(record, nullptr);
         test::typeOverAndLeave(qobject_cast<QLineEdit*>(test::fieldUnder<EditDateCell>(*record, "DEAT")),
                                    kTypedDate);
     },
     [](QWidget& up) { return isQuestionSaying(up, EditDateCell::kInvalidDate); }, Again::Always,
     EditDateCell::kRevert, false},
    {"ChangedOnDiskAtAClientsSave",
     [](EndOverALoop& t) {
         for (const auto& entry : fs::directory_iterator(t.first))
             if (entry.path().extension() == ".ged")
                 fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) + std::chrono::hours(1));
         t.startClient(t.busDocument(t.first) + ".save()\n");
     },
     [](QWidget& up) { return isQuestionSaying(up, "was changed by another program"); }, Again::WhenSaved,
     "Save Anyway", false},
    {"CharacterSet",
     [](EndOverALoop& t) {
         const fs::path file = t.root() / "koi8.ged";
         std::ofstream(file) << "0 HEAD\n1 CHAR KOI8-R\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
         // As a second start hands it over.
         t.application->openFiles({file});
     },
     [](QWidget& up) { return up.objectName() == "CharacterSetDialog"; }, Again::Never, {}, false},
    {"Autosave", [](EndOverALoop& t) { t.documentAt(t.first)->doAutoSave(); },
     [](QWidget& up) { return isQuestionSaying(up, "Would you like to save your recent changes now?"); }, Again::Never,
     {}, false},
    {"SaveAsPanel",
     [](EndOverALoop& t) {
         QAction* saveAs = t.fileItem(t.first, "Save &As…");
         ASSERT_NE(saveAs, nullptr);
         saveAs->trigger();
     },
     [](QWidget& up) { return qobject_cast<QFileDialog*>(&up) != nullptr; }, Again::Never, {}, false},
    {"OpenPanel",
     [](EndOverALoop& t) {
         QAction* open = t.fileItem(t.first, "&Open…");
         ASSERT_NE(open, nullptr);
         open->trigger();
     },
     [](QWidget& up) { return qobject_cast<QFileDialog*>(&up) != nullptr; }, Again::Never, {}, false},
    // A client's question, whatever its buttons: the end closes it
    // unanswered, and its caller hears so (no button counts as pressed).
    {"QuestionOfAClient",
     [](EndOverALoop& t) {
         t.startClient("print(repr(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', "
                       "buttons=['Yes', 'No'])))\n");
     },
     [](QWidget& up) { return isQuestionSaying(up, "Go on?"); }, Again::Never, {}, false},
    {"QuestionOfAClientWithOneButton",
     [](EndOverALoop& t) {
         t.startClient("print(repr(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', "
                       "buttons=['OK'])))\n");
     },
     [](QWidget& up) { return isQuestionSaying(up, "Go on?"); }, Again::Never, {}, false},
    {"QuestionOfAClientWithACancel",
     [](EndOverALoop& t) {
         t.startClient("print(repr(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', "
                       "buttons=['Go on', 'Cancel'])))\n");
     },
     [](QWidget& up) { return isQuestionSaying(up, "Go on?"); }, Again::Never, {}, false},
    {"QuestionOfAClientWithThreeButtons",
     [](EndOverALoop& t) {
         t.startClient("print(repr(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', "
                       "buttons=['Keep', 'Drop', 'Cancel'])))\n");
     },
     [](QWidget& up) { return isQuestionSaying(up, "Go on?"); }, Again::Never, {}, false},
    // One that came up while the user typed a date in a record window:
    // it holds no modality, and the end closes it all the same.
    {"QuestionOfAClientOverTyping",
     [](EndOverALoop& t) {
         BrowserController* record = t.recordWindow("@I1@");
         ASSERT_NE(record, nullptr);
         QLineEdit* date = test::lineUnder<EditDateCell>(*record, "BIRT");
         ASSERT_NE(date, nullptr);
         QTest::mouseClick(date, Qt::LeftButton);
         QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(date, "5 MAY 19");
         t.startClient("print(repr(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', "
                       "buttons=['Yes', 'No'])))\n");
     },
     [](QWidget& up) { return isQuestionSaying(up, "Go on?"); }, Again::Never, {}, false},
    {"InputOfAClient",
     [](EndOverALoop& t) { t.startClient("print(repr(app.command('scriptUserInputCommand', prompt='Which name?')))\n"); },
     [](QWidget& up) { return up.inherits("kl::UserInputPanel"); }, Again::Never, {}, false},
    {"FileChooserOfAClient",
     [](EndOverALoop& t) { t.startClient("print(repr(app.command('scriptUserOpenFile', title='Pick one')))\n"); },
     [](QWidget& up) { return qobject_cast<QFileDialog*>(&up) != nullptr; }, Again::Never, {}, false},
    {"PageSetupSheet",
     [](EndOverALoop& t) {
         QAction* setup = t.fileItem(t.first, "Page Setup...");
         ASSERT_NE(setup, nullptr);
         setup->trigger();
     },
     [](QWidget& up) { return qobject_cast<PageLayoutSheet*>(&up) != nullptr; }, Again::Never, {}, false},
    {"PageSetupSheetThenFileQuit",
     [](EndOverALoop& t) {
         QAction* setup = t.fileItem(t.first, "Page Setup...");
         ASSERT_NE(setup, nullptr);
         setup->trigger();
     },
     [](QWidget& up) { return qobject_cast<PageLayoutSheet*>(&up) != nullptr; }, Again::Never, {}, true},
};

std::vector<EndCase> everyLoopAndAnswer() {
    std::vector<EndCase> cases;
    for (const LoopRow& loop : kLoopRows)
        for (Answer answer : {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel}) cases.push_back({loop, answer});
    return cases;
}

TEST_P(EndOverALoop, TheLoopEndsAsItsCancelDoesAndTheQuitAsksFromTheMainLoop) {
    const Answer answer = GetParam().answer;
    director.setInterval(5);
    QObject::connect(&director, &QTimer::timeout, [this] { direct(); });
    director.start();
    GetParam().loop.open(*this);
    ASSERT_TRUE(test::spinUntil([this] { return reviewOver(); })) << "the loop was met: " << loopSeen;
    EXPECT_TRUE(loopSeen);

    // Each database asked about once, from the main loop, over no other window.
    const std::size_t databases = answer == QMessageBox::Cancel ? 1 : 2;
    ASSERT_EQ(asked.size(), databases);
    EXPECT_NE(asked[0].text.find("Brennow"), std::string::npos) << asked[0].text;
    if (databases == 2) {
        EXPECT_NE(asked[1].text.find("Second"), std::string::npos) << asked[1].text;
    }
    for (const Asked& question : asked) {
        EXPECT_FALSE(question.overTheLoop) << question.text;
        EXPECT_EQ(question.loopLevel, 1) << "asked over another loop: " << question.text;
        EXPECT_EQ(question.otherModalWindows, 0) << question.text;
    }
    const Again again = GetParam().loop.again;
    const bool askedItAgain = again == Again::Always || (again == Again::WhenSaved && answer == QMessageBox::Save);
    EXPECT_EQ(askedAgain.size(), askedItAgain ? 1u : 0u);

    // The client that opened the loop has its answer.
    if (client_) {
        const Ran answered = test::finished(*client_);
        EXPECT_EQ(answered.err.find("NoReply"), std::string::npos) << answered.err;
        if (std::string(GetParam().loop.name).starts_with("QuestionOfAClient")) {
            EXPECT_NE(answered.err.find("The question was not answered"), std::string::npos)
                << "told an answer nobody gave: " << answered.out << answered.err;
        }
    }

    if (answer == QMessageBox::Cancel) {
        EXPECT_FALSE(application->terminated());
        ASSERT_NE(documentAt(first), nullptr);
        ASSERT_NE(documentAt(second), nullptr);
        EXPECT_TRUE(documentAt(first)->isDocumentEdited());
        EXPECT_TRUE(documentAt(second)->isDocumentEdited());
        EXPECT_EQ(packageText(first), firstBefore);
        EXPECT_EQ(packageText(second), secondBefore);
        // The typed place, kept by the end, was stored when the quit asked.
        if (std::string(GetParam().loop.name) == "NewPlace") {
            EXPECT_EQ(lineOf(*documentAt(first), "@I1@", "BIRT", "PLAC"), kTypedPlace);
        }
        return;
    }
    EXPECT_TRUE(application->docController().documents().empty());
    if (answer == QMessageBox::Discard) {
        EXPECT_EQ(packageText(first), firstBefore);
        EXPECT_EQ(packageText(second), secondBefore);
        return;
    }
    // Saved whole: each package opens again with its change.
    for (const fs::path& package : {first, second}) {
        EXPECT_TRUE(packageText(package).ends_with("\n0 TRLR\n")) << package;
        std::string error;
        ASSERT_NE(test::openedDocument(application->docController(), package, &error), nullptr) << package << ": " << error;
    }
    GEDCOMDocument& saved = *documentAt(first);
    bool made = false;
    for (const auto& person : saved.gedcomModel().recordsOfType("INDI"))
        if (person->viewName().find("Quitman") != std::string::npos) made = true;
    EXPECT_TRUE(made) << "the client's person was saved";
    EXPECT_EQ(documentAt(second)->gedcomModel().recordsOfType("NOTE").size(), notesCounted(secondBefore) + 1);
    const std::string loop = GetParam().loop.name;
    if (loop == "NewPlace") {
        EXPECT_EQ(lineOf(saved, "@I1@", "BIRT", "PLAC"), kTypedPlace);
    }
    if (loop == "InvalidDate") {
        EXPECT_EQ(lineOf(saved, "@I1@", "DEAT", "DATE"), "@#DJULIAN@ 22 NOV 1791");
    }
}

INSTANTIATE_TEST_SUITE_P(EachLoopAndAnswer, EndOverALoop, ::testing::ValuesIn(everyLoopAndAnswer()), [](const auto& info) {
    return std::string(info.param.loop.name) + answerName(info.param.answer);
});

}  // namespace
}  // namespace kl
