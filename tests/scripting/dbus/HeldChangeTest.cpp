// A client's change that comes while the user has a question or panel of
// Kinlore II's up, or behind another client's question or dialog, or an
// export's question about its character set, begins only while its caller
// still waits: answered within the bound, the change is made once and the
// caller told so; still up past it, the caller is refused (Busy) and the
// change is never made, then or after everything closes; a caller that
// leaves meanwhile has nothing made. Reads are answered at once; a question of the
// client's own waits as long as the user does, and one whose caller has
// gone is never put to the user. Kinlore Editor's Save and Run meets the
// same refusal and says nothing was run. Long work keeps nothing from the
// clients: a change that comes while a consolidation copies, or while a
// save writes, is made at once.
#include "AppOnTheBus.h"
#include "RecordWindowFields.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ui/DocumentSteps.h"
#include "app/ui/ExportOptionsDialog.h"
#include "app/ui/ProgressController.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/EditPlaceCell.h"
#include "cells/ui/HTMLTextView.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/PaneScroller.h"
#include "cells/ui/QtCellView.h"
#include "document/ConsolidationRun.h"
#include "document/GEDCOMModel.h"
#include "document/ExportOptions.h"
#include "document/PackageFolder.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/MainThreadHold.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/GEDCOMTextView.h"
#include "index/ui/RecordsTableModel.h"
#include "model/GEDCOMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "model/NOTERecord.h"
#include "model/OBJERecord.h"
#include "scripting/ClientQuestions.h"
#include "scripting/MultimediaConsolidation.h"
#include "scripting/OutsideScripting.h"
#include "scripting/ScriptController.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "support/FieldTyping.h"
#include "support/TypedKeys.h"
#include "support/WindowManagerFocus.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBusyName = "org.kinlore.KinloreII.Error.Busy";
constexpr int kRawTimeoutMilliseconds = 25000;
constexpr const char* kRawConnection = "held-change-raw-client";

class HeldForTheUser;

// The two moments of the client's change: `send` sends it (`up` is what
// stands when it is sent) and sees it wait; `meanwhile` runs in the loop it
// waits in, `up` being what stands over it there.
struct ChangeSteps {
    std::function<void(QWidget& up)> send;
    std::function<void(QWidget& up)> meanwhile;
};

// What the client's change comes behind: `stand` brings it up as the user
// (or another client) does, takes the change's steps at their moments, and
// then ends what stands the way that changes nothing. A question or panel
// of the user's `keeps` the change waiting; long work (a consolidation
// copying) keeps nothing: its worker copies files, and the records stay
// the windows' and the clients'.
struct UserPanel {
    const char* name;
    std::function<void(HeldForTheUser&, const ChangeSteps&)> stand;
    bool keeps = true;
};
// What the client changes: as Python against the database `d` through the
// module, and as the bus call a raw client makes; `{target}` is the ID of
// a person the panel's code does not use. `made` counts what came of it.
struct ClientChange {
    const char* name;
    const char* module;
    std::function<QDBusMessage(HeldForTheUser&, const std::string& target)> raw;
    std::function<int(HeldForTheUser&, const std::string& target)> made;
};

enum class HowCalled { Module, Raw };
enum class HeldOutcome { Answered, NotAnswered, Leaves };

struct HeldCase {
    UserPanel panel;
    ClientChange change;
    HowCalled caller;
    HeldOutcome outcome;
};

void PrintTo(const HeldCase& c, std::ostream* out) {
    *out << c.panel.name << ", " << c.change.name << (c.caller == HowCalled::Module ? ", module" : ", raw");
}

// What the client was answered: "ok", else the error's name and text (and
// number, as the module tells it).
struct ClientAnswer {
    bool done = false;
    std::string error;
    std::string number;
    std::string text;
};

void openSaveAs(HeldForTheUser& t);

class HeldForTheUser : public test::RecordWindowsOnTheBus {
public:
    void SetUp() override {
        RecordWindowsOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        script = root() / "AddANote.klscpt";
        std::ofstream(script) << "getobject doc klapp.frontDocument\ndoc.addrecord n, NOTE\n";
        notesBefore = count("NOTE");
    }
    void TearDown() override {
        MainThreadHold::setClientWait(MainThreadHold::kClientWait);
        test::cancelModalWaits();
        answerTheRest();
        copyMayGoOn = true;
        for (auto* process : {&client, &first})
            if (*process && (*process)->state() != QProcess::NotRunning) {
                (*process)->kill();
                (*process)->waitForFinished();
            }
        MultimediaConsolidation::setRunWatcher(nullptr);
        QDBusConnection::disconnectFromBus(kRawConnection);
        test::spinUntil([this] { return !scripts || !scripts->controller().isRunning(); });
        RecordWindowsOnTheBus::TearDown();
        questions.stop();
    }

    // ---- what the database holds

    std::size_t count(const std::string& type) {
        auto list = document->gedcomModel().recordsIndex().listForType(type);
        return list ? list->count() : 0;
    }
    std::shared_ptr<GEDCOMRecord> person(const std::string& id) {
        return document->gedcomModel().recordWithID(id);
    }
    int peopleNamed(const std::string& name) {
        int found = 0;
        auto list = document->gedcomModel().recordsIndex().listForType("INDI");
        if (!list) return 0;
        for (const auto& record : list->order())
            if (record->gedcomString().find("1 NAME " + name + "\n") != std::string::npos) ++found;
        return found;
    }

    // ---- the clients

    std::string busDocumentPath() {
        QDBusConnection raw = rawConnection();
        QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                          KinloreScriptingDBus::kApplicationInterface, "DocumentAt");
        call << qlonglong(0);
        QDBusPendingCall pending = raw.asyncCall(call, kRawTimeoutMilliseconds);
        test::spinUntil([&] { return pending.isFinished(); });
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusObjectPath>().path().toStdString();
    }
    std::string busRecordPath(const std::string& id) {
        return busDocumentPath() + "/records/" + OutsideScripting::escapeID(id);
    }
    static QDBusConnection rawConnection() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, kRawConnection);
    }

    static std::string moduleCode(const std::string& body) {
        return "import kinlore\napp = kinlore.application()\n"
               "d = [d for d in app.documents if d.name.startswith('Brennow')][0]\n"
               "try:\n    " +
               body +
               "\n    print('ok')\n"
               "except kinlore.KinloreError as error:\n"
               "    print('%s|%d|%s' % (error.name, error.number, error.text))\n";
    }
    void start(HowCalled caller, const ClientChange& change, const std::string& target) {
        if (caller == HowCalled::Module) {
            std::string body = change.module;
            for (const auto& [key, by] : {std::pair<std::string, std::string>{"{target}", target},
                                          {"{script}", script.string()},
                                          {"{root}", root().string()}})
                if (const auto at = body.find(key); at != std::string::npos) body.replace(at, key.size(), by);
            client.emplace();
            ASSERT_TRUE(test::startPython(*client, moduleCode(body)));
            return;
        }
        pending.emplace(rawConnection().asyncCall(change.raw(*this, target), kRawTimeoutMilliseconds));
    }
    // The raw call's answer when there is one, else the module's.
    bool answered() const {
        return pending ? pending->isFinished() : client && client->state() == QProcess::NotRunning;
    }
    ClientAnswer answer() {
        ClientAnswer got;
        if (!test::spinUntil([this] { return answered(); })) return got;
        got.done = true;
        if (!pending) {
            std::string out = client->readAllStandardOutput().trimmed().toStdString();
            // What a question's answer printed before "ok".
            if (const auto last = out.rfind('\n'); last != std::string::npos) out = out.substr(last + 1);
            if (out == "ok") return got;
            const auto bar = out.find('|');
            const auto second = out.find('|', bar + 1);
            got.error = out.substr(0, bar);
            if (bar != std::string::npos && second != std::string::npos) {
                got.number = out.substr(bar + 1, second - bar - 1);
                got.text = out.substr(second + 1);
            } else {
                got.text = out + client->readAllStandardError().toStdString();
            }
            return got;
        }
        if (pending->isError()) {
            got.error = pending->error().name().toStdString();
            got.text = pending->error().message().toStdString();
        }
        return got;
    }
    void leave() {
        if (client) {
            client->kill();
            client->waitForFinished();
        } else {
            QDBusConnection::disconnectFromBus(kRawConnection);
        }
    }

    // From now on every question that comes next (one the answer raises)
    // is answered by what goes on: Create, else its default.
    void answerTheRest() {
        questions.start([](QMessageBox&, QAbstractButton& button) {
            return button.text() == "Create";
        });
    }
    // The user's answer that changes nothing: the panel's Cancel, the
    // question's Escape.
    void dismiss(QWidget& up) {
        answerTheRest();
        if (auto* box = qobject_cast<QMessageBox*>(&up)) {
            questions.answeredByTheTest(box);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &escape);
            if (box->isVisible()) box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(&up)) {
            dialog->reject();
        }
    }

    // Another client, whose question, dialog or long work the change
    // meets.
    void startFirst(const std::string& body) {
        first.emplace();
        ASSERT_TRUE(test::startPython(*first, moduleCode(body)));
    }

    // A consolidation that copies a file of gigabytes (no room on the disk
    // until copied) and stops in it, the records kept, until copyMayGoOn.
    void consolidationStopsInItsCopy() {
        const fs::path media = root() / "media";
        fs::create_directories(media);
        document->setMultimediaRoot({media.string() + "/"});
        const fs::path huge = media / "huge.mov";
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(std::uint64_t{6} << 30)), 0);
        ::close(fd);
        std::vector<std::string> added;
        ASSERT_NE(document->gedcomModel().addMultimediaRecord(huge.string(), std::nullopt, added), nullptr);
        MultimediaConsolidation::setRunWatcher([this](ConsolidationRun& run) {
            run.setBytesCopied([this](std::uint64_t bytes) {
                if (bytes < (std::uint64_t{4} << 20) || copying.exchange(true)) return;
                // Bounded, so that a test that fails cannot hang here.
                for (int wait = 0; !copyMayGoOn && wait < test::kGiveUpMilliseconds / 10; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        });
    }

    fs::path script;
    std::size_t notesBefore = 0;
    std::optional<QProcess> client;
    std::optional<QProcess> first;
    std::optional<QDBusPendingCall> pending;
    test::QuestionsAnsweredAsTheyCome questions;
    std::atomic<bool> copying{false};
    std::atomic<bool> copyMayGoOn{false};
};

class HeldChange : public HeldForTheUser, public ::testing::WithParamInterface<HeldCase> {};

void openSaveAs(HeldForTheUser& t) {
    QAction* item = t.menuItem("&File", [](QAction& a) { return a.text() == "Save &As…"; });
    ASSERT_NE(item, nullptr);
    item->trigger();
}

// A person neither the record window nor the merge question stands over.
std::string targetBeside(QWidget& up) {
    const QString says = qobject_cast<QMessageBox*>(&up) ? qobject_cast<QMessageBox*>(&up)->text() : QString();
    for (const char* id : {"@I5@", "@I6@", "@I10@", "@I7@"})
        if (!says.contains(QString::fromLatin1(id))) return id;
    return "@I4@";
}

// Runs `action` on the active modal widget as soon as one that `is` knows
// is up.
void whenModalThat(std::function<bool(QWidget&)> is, std::function<void(QWidget&)> action) {
    test::whenModal<QWidget>([is = std::move(is), action = std::move(action)](QWidget& up) {
        if (is(up))
            action(up);
        else
            whenModalThat(is, action);
    });
}

// The user's own panel or question, the first that comes up once `open`
// ran: the change is sent and waits under it.
std::function<void(HeldForTheUser&, const ChangeSteps&)> underTheFirstModal(
    std::function<void(HeldForTheUser&)> open) {
    return [open = std::move(open)](HeldForTheUser& t, const ChangeSteps& steps) {
        test::whenModal<QWidget>([&t, steps](QWidget& up) {
            steps.send(up);
            steps.meanwhile(up);
            t.dismiss(up);
        });
        open(t);
    };
}

// Another client's request, held with the change under the user's Save
// As, comes first when the panel closes and runs a loop of its own: the
// change waits in it. `isItsLoop` knows that loop's window, `end` closes
// it as its Cancel does.
std::function<void(HeldForTheUser&, const ChangeSteps&)> releasedWithAClientsLoop(
    const char* firstsRequest, std::function<bool(QWidget&)> isItsLoop, std::function<void(QWidget&)> end) {
    return [=](HeldForTheUser& t, const ChangeSteps& steps) {
        test::whenModal<QWidget>([=, &t](QWidget& saveAs) {
            t.startFirst(firstsRequest);
            ASSERT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 1; }))
                << "the first client's request waits for the user";
            steps.send(saveAs);
            whenModalThat(isItsLoop, [=](QWidget& up) {
                steps.meanwhile(up);
                end(up);
            });
            qobject_cast<QDialog*>(&saveAs)->reject();
        });
        openSaveAs(t);
    };
}

const UserPanel kUserPanels[] = {
    {"SaveAs", underTheFirstModal(openSaveAs)},
    {"NewPlaceQuestion", underTheFirstModal([](HeldForTheUser& t) {
         IndexWindow* index = t.indexWindow();
         ASSERT_NE(index, nullptr);
         BrowserController* person = test::openRecordWindow(*index, *t.document, "@I1@");
         ASSERT_NE(person, nullptr);
         QLineEdit* field = test::lineUnder<EditPlaceCell>(*person, "BIRT");
         ASSERT_NE(field, nullptr);
         test::typeOverAndLeave(field, "Newtown, Vessland");
     })},
    {"MergeTwoRecordsQuestion", underTheFirstModal([](HeldForTheUser& t) {
         // Two people who may merge: the same name and sex, made by a
         // client that stays (one that left would have its leaving wait
         // for the question too).
         for (int twin = 0; twin < 2; ++twin) {
             QDBusMessage make = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService,
                                                               QString::fromStdString(t.busDocumentPath()),
                                                               KinloreScriptingDBus::kDocumentInterface, "Make");
             make << QString("indiRecords")
                  << QVariant::fromValue(QVariantMap{{"name", QVariant::fromValue(QDBusVariant(QString("Twin /Held/")))}});
             QDBusPendingCall made = HeldForTheUser::rawConnection().asyncCall(make, kRawTimeoutMilliseconds);
             ASSERT_TRUE(test::spinUntil([&made] { return made.isFinished(); }));
             ASSERT_FALSE(made.isError()) << made.error().message().toStdString();
         }
         IndexWindow* index = t.indexWindow();
         ASSERT_NE(index, nullptr);
         index->controller().selectRecordType("INDI");
         std::vector<int> rows;
         test::spinUntil([&] {
             rows.clear();
             const auto& shown = index->recordsModel()->list();
             if (!shown || static_cast<int>(shown->count()) != index->recordsModel()->rowCount()) return false;
             const auto people = shown->order();
             for (std::size_t row = 0; row < people.size(); ++row)
                 if (people[row]->gedcomString().find("1 NAME Twin /Held/\n") != std::string::npos)
                     rows.push_back(static_cast<int>(row));
             return rows.size() == 2;
         });
         ASSERT_EQ(rows.size(), 2u);
         QItemSelection pair;
         for (int row : rows) pair.select(index->recordsModel()->index(row, 0), index->recordsModel()->index(row, 0));
         index->recordsTable()->selectionModel()->select(pair, QItemSelectionModel::ClearAndSelect |
                                                                    QItemSelectionModel::Rows);
         QAction* merge = t.menuItem("&Records", [](QAction& a) {
             return a.data().isValid() && a.data().toInt() == IndexMenuValidation::MergeTwoRecords;
         });
         ASSERT_NE(merge, nullptr);
         ASSERT_TRUE(merge->isEnabled());
         merge->trigger();
     })},
    {"ClientsQuestion",
     releasedWithAClientsLoop(
         "print(app.command('scriptUserOptionScriptCommand', title='Tidy', message='Go on?', buttons=['Yes', 'No']))",
         [](QWidget& up) {
             auto* box = qobject_cast<QMessageBox*>(&up);
             return box && (box->text() + box->informativeText()).contains("Go on?");
         },
         [](QWidget& up) {
             for (QAbstractButton* button : qobject_cast<QMessageBox*>(&up)->buttons())
                 if (button->text() == "No") button->click();
         })},
    {"ClientsPrintDialog",
     releasedWithAClientsLoop(
         "d.print_window(True)", [](QWidget& up) { return qobject_cast<QPrintDialog*>(&up) != nullptr; },
         [](QWidget& up) { qobject_cast<QDialog*>(&up)->reject(); })},
    {"ExportCharacterSetQuestion",
     [](HeldForTheUser& t, const ChangeSteps& steps) {
         // A name the ASCII character set cannot hold.
         auto person = t.person("@I1@");
         ASSERT_NE(person, nullptr);
         person->firstChildWithTag("NAME")->setContents("Åsa /Øster/");
         IndexWindow* index = t.indexWindow();
         ASSERT_NE(index, nullptr);
         // File > Export > GEDCOM File..., once the window has its Export menu.
         QAction* exportGEDCOM = nullptr;
         ASSERT_TRUE(test::spinUntil([&] {
             t.menuItem("&File", [&exportGEDCOM](QAction& item) {
                 if (item.menu() && item.menu()->title() == "Export")
                     for (QAction* sub : item.menu()->actions())
                         if (sub->text() == "GEDCOM File...") exportGEDCOM = sub;
                 return false;
             });
             return exportGEDCOM != nullptr;
         }));
         exportGEDCOM->trigger();
         ExportOptionsDialog* sheet = nullptr;
         ASSERT_TRUE(test::spinUntil([&] {
             const auto sheets = index->findChildren<ExportOptionsDialog*>();
             sheet = sheets.isEmpty() ? nullptr : sheets.front();
             return sheet && sheet->isVisible();
         }));
         sheet->charSetMenu()->setCurrentIndex(sheet->charSetMenu()->findText("ASCII"));
         sheet->okButton()->click();
         QFileDialog* panel = nullptr;
         ASSERT_TRUE(test::spinUntil([&] {
             const auto panels = index->findChildren<QFileDialog*>();
             panel = panels.isEmpty() ? nullptr : panels.front();
             return panel && panel->isVisible();
         }));
         panel->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString((t.root() / "Brennow.ged").string()));
         // The export keeps the records while it asks.
         test::whenModal<QMessageBox>([&t, steps](QMessageBox& question) {
             EXPECT_TRUE(question.text().endsWith("cannot be written in the ASCII character set."))
                 << question.text().toStdString();
             steps.send(question);
             steps.meanwhile(question);
             t.dismiss(question);
         });
         static_cast<QDialog*>(panel)->accept();
     }},
    {"ClientsConsolidation",
     [](HeldForTheUser& t, const ChangeSteps& steps) {
         t.consolidationStopsInItsCopy();
         t.startFirst("print(d.command('handleConsolidateMMScriptCommand', destFolder='" +
                      (t.root() / "Gathered").string() + "', preservePaths=False)['cancelled'])");
         // Its panel comes up beside the windows, holding none of them.
         ProgressController* panel = nullptr;
         ASSERT_TRUE(test::spinUntil([&] {
             for (QWidget* window : QApplication::topLevelWidgets())
                 if (auto* shown = qobject_cast<ProgressController*>(window); shown && shown->isVisible())
                     panel = shown;
             return panel && t.copying.load();
         })) << "the copy is under way, its panel up";
         EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
         steps.send(*panel);
         steps.meanwhile(*panel);
         t.copyMayGoOn = true;
         panel->cancelButton()->click();
     },
     false},
};

const ClientChange kClientChanges[] = {
    {"Make", "d.make('indiRecords', name='Client /Held/')",
     [](HeldForTheUser& t, const std::string&) {
         QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService,
                                                           QString::fromStdString(t.busDocumentPath()),
                                                           KinloreScriptingDBus::kDocumentInterface, "Make");
         call << QString("indiRecords")
              << QVariant::fromValue(QVariantMap{{"name", QVariant::fromValue(QDBusVariant(QString("Client /Held/")))}});
         return call;
     },
     [](HeldForTheUser& t, const std::string&) { return t.peopleNamed("Client /Held/"); }},
    {"Delete", "d.record('{target}').delete()",
     [](HeldForTheUser& t, const std::string& target) {
         return QDBusMessage::createMethodCall(KinloreScriptingDBus::kService,
                                               QString::fromStdString(t.busRecordPath(target)),
                                               KinloreScriptingDBus::kStructuresInterface, "Delete");
     },
     [](HeldForTheUser& t, const std::string& target) { return t.person(target) ? 0 : 1; }},
    {"Rename", "d.record('{target}').set('name', 'Renamed /Held/')",
     [](HeldForTheUser& t, const std::string& target) {
         QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService,
                                                           QString::fromStdString(t.busRecordPath(target)),
                                                           KinloreScriptingDBus::kObjectInterface, "Set");
         call << QString("name") << QVariant::fromValue(QDBusVariant(QString("Renamed /Held/")));
         return call;
     },
     [](HeldForTheUser& t, const std::string&) { return t.peopleNamed("Renamed /Held/"); }},
    {"RunScript", "app.run_script('{script}')",
     [](HeldForTheUser& t, const std::string&) {
         QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                           KinloreScriptingDBus::kInterface, "RunScript");
         call << QString::fromStdString(t.script.string());
         return call;
     },
     [](HeldForTheUser& t, const std::string&) { return static_cast<int>(t.count("NOTE") - t.notesBefore); }},
};

TEST_P(HeldChange, MadeOnceWhenAnsweredInTimeElseRefusedAndNeverMade) {
    const HeldCase& c = GetParam();
    std::string target;
    ClientAnswer got;
    bool met = false;
    // Everything while it stands happens inside the loop the change waits
    // in: the user answers, or the bound passes, or the client leaves.
    ChangeSteps steps;
    steps.send = [&](QWidget& up) {
        target = targetBeside(up);
        const std::size_t waitingBefore = MainThreadHold::clientsWaitingCount();
        start(c.caller, c.change, target);
        if (!c.panel.keeps) return;
        ASSERT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() > waitingBefore; }))
            << "the request reached the program and waits";
    };
    steps.meanwhile = [&](QWidget& up) {
        met = true;
        if (!c.panel.keeps) {
            // Nothing waits for the work: the change is made at once, and
            // its caller told while the work goes on.
            got = answer();
            EXPECT_TRUE(up.isVisible()) << "told only once the work was over";
            EXPECT_TRUE(test::spinUntil([&] { return c.change.made(*this, target) == 1; }))
                << "not made while the work goes on";
            return;
        }
        EXPECT_EQ(c.change.made(*this, target), 0) << "nothing changed under it";
        switch (c.outcome) {
            case HeldOutcome::Answered:
                break;
            case HeldOutcome::NotAnswered:
                // The bound passes while it stands.
                MainThreadHold::setClientWait(std::chrono::milliseconds(0));
                got = answer();
                EXPECT_TRUE(up.isVisible());
                EXPECT_EQ(c.change.made(*this, target), 0);
                break;
            case HeldOutcome::Leaves: {
                // Counted among the requests whose callers may stop waiting,
                // not among all that wait for the user: the word that the
                // client left is a change too, and comes to wait for the
                // user as soon as its change is let go of.
                const std::size_t waiting = MainThreadHold::clientsWaitingCount();
                leave();
                EXPECT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() == waiting - 1; }))
                    << "let go of while it stands";
                EXPECT_TRUE(up.isVisible());
                break;
            }
        }
    };
    c.panel.stand(*this, steps);
    ASSERT_TRUE(test::spinUntil([&] { return met && !QApplication::activeModalWidget(); })) << "it came up";

    switch (c.outcome) {
        case HeldOutcome::Answered:
            if (!got.done) got = answer();
            ASSERT_TRUE(got.done);
            EXPECT_EQ(got.error, "") << got.text;
            EXPECT_TRUE(test::spinUntil([&] { return c.change.made(*this, target) == 1; }));
            break;
        case HeldOutcome::NotAnswered:
            ASSERT_TRUE(got.done);
            EXPECT_EQ(got.error, kBusyName) << got.text;
            if (c.caller == HowCalled::Module) {
                EXPECT_EQ(got.number, "-1711");
            }
            EXPECT_EQ(got.text, OutsideScripting::kBusyText);
            break;
        case HeldOutcome::Leaves:
            break;
    }
    // Whatever waited has been served (the word that a client left, which
    // closes its undo groups, is a change too), and a later client's
    // request is answered.
    if (first) {
        EXPECT_EQ(test::finished(*first).exitCode, 0);
    }
    EXPECT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 0; }));
    EXPECT_FALSE(busDocumentPath().empty());
    if (c.outcome != HeldOutcome::Answered) {
        EXPECT_EQ(c.change.made(*this, target), 0) << "made after the panel closed";
        EXPECT_FALSE(scripts->controller().isRunning());
        EXPECT_EQ(scripts->panel().outputText().toStdString(), "");
    } else {
        EXPECT_TRUE(test::spinUntil([&] { return !scripts->controller().isRunning(); }));
        EXPECT_EQ(c.change.made(*this, target), 1) << "made once";
    }
}

std::vector<HeldCase> everyPanelChangeAndCaller() {
    std::vector<HeldCase> cases;
    // Behind work that keeps nothing, the change is answered at once: no
    // bound passes and no caller leaves while it waits.
    for (const UserPanel& panel : kUserPanels)
        for (const ClientChange& change : kClientChanges)
            for (HowCalled caller : {HowCalled::Module, HowCalled::Raw})
                for (HeldOutcome outcome : {HeldOutcome::Answered, HeldOutcome::NotAnswered})
                    if (panel.keeps || outcome == HeldOutcome::Answered)
                        cases.push_back({panel, change, caller, outcome});
    // A client that leaves while its change waits.
    for (const UserPanel& panel : kUserPanels)
        for (HowCalled caller : {HowCalled::Module, HowCalled::Raw})
            if (panel.keeps) cases.push_back({panel, kClientChanges[0], caller, HeldOutcome::Leaves});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachPanel, HeldChange, ::testing::ValuesIn(everyPanelChangeAndCaller()),
                         [](const auto& info) {
                             const HeldCase& c = info.param;
                             const char* outcome = c.outcome == HeldOutcome::Answered      ? "Answered"
                                                   : c.outcome == HeldOutcome::NotAnswered ? "NotAnswered"
                                                                                       : "ClientLeaves";
                             return std::string(c.panel.name) + c.change.name +
                                    (c.caller == HowCalled::Module ? "Module" : "Raw") + outcome;
                         });

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// A request that only reads, as Python through the module, and what its
// answer shows.
struct ClientRead {
    const char* name;
    const char* code;
    const char* shows;
};

struct ReadCase {
    UserPanel panel;
    ClientRead read;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.panel.name << ", " << c.read.name; }

class ReadUnderAPanel : public HeldForTheUser, public ::testing::WithParamInterface<ReadCase> {};

const ClientRead kClientReads[] = {
    {"BulkReader", "print(d.bulk_read([d.record('@I5@')], ['name']))", "Tamsin"},
    {"AProperty", "print(d.record('@I5@').name)", "Tamsin"},
    {"ADateCommand", "print(app.command('scriptUserDate', datetext='1 JAN 1900'))", "1900"},
    {"ASoundexCode", "print(app.command('scriptSoundexCodeCommand', forText='Brennow'))", "B65"},
};

// Answered while the panel stays up, however long it has been up: a read
// is never held for the user, nor refused.
TEST_P(ReadUnderAPanel, IsAnsweredAtOnce) {
    const ReadCase& c = GetParam();
    bool met = false;
    test::Ran ran;
    ChangeSteps steps;
    steps.send = [](QWidget&) {};
    steps.meanwhile = [&](QWidget& up) {
        met = true;
        MainThreadHold::setClientWait(std::chrono::milliseconds(0));
        client.emplace();
        ASSERT_TRUE(test::startPython(*client, moduleCode(c.read.code)));
        ran = test::finished(*client);
        EXPECT_TRUE(up.isVisible()) << "answered while the panel is up";
    };
    c.panel.stand(*this, steps);
    ASSERT_TRUE(test::spinUntil([&] { return met && !QApplication::activeModalWidget(); })) << "the panel came up";
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_NE(ran.out.find(c.read.shows), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("Busy"), std::string::npos) << ran.out;
}

std::vector<ReadCase> everyPanelAndRead() {
    std::vector<ReadCase> cases;
    for (const UserPanel& panel : kUserPanels)
        for (const ClientRead& read : kClientReads) cases.push_back({panel, read});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachPanel, ReadUnderAPanel, ::testing::ValuesIn(everyPanelAndRead()),
                         [](const auto& info) { return std::string(info.param.panel.name) + info.param.read.name; });

// A question of a client's whose caller has gone while it waited, behind
// the user's Save As or in the loop of another client's question released
// with it: its time given passed (the caller is told NotAnswered then,
// while the panel or question still stands) or its caller left the bus.
// It is never put to the user.
enum class Gone { TimeUp, Leaves };

struct GoneCase {
    const char* panel;  // of kUserPanels
    Gone gone;
    HowCalled caller;
};

void PrintTo(const GoneCase& c, std::ostream* out) {
    *out << c.panel << (c.gone == Gone::TimeUp ? ", time up" : ", leaves")
         << (c.caller == HowCalled::Module ? ", module" : ", raw");
}

class QuestionWhoseCallerHasGone : public HeldForTheUser, public ::testing::WithParamInterface<GoneCase> {};

// Notes every question saying "Late?" that is shown, however briefly.
class LateQuestionShown : public QObject {
public:
    LateQuestionShown() { qApp->installEventFilter(this); }
    ~LateQuestionShown() override { qApp->removeEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                if ((box->text() + box->informativeText()).contains("Late?")) shown = true;
        return false;
    }
};

TEST_P(QuestionWhoseCallerHasGone, IsNeverPutToTheUser) {
    const GoneCase& c = GetParam();
    // The time given, in seconds: the caller waits it out on the bus
    // while the panel stands.
    const char* timeout = c.gone == Gone::TimeUp ? ", timeout=1" : "";
    const std::string code =
        std::string("app.command('scriptUserOptionScriptCommand', title='Late', message='Late?'") + timeout + ")";
    const ClientChange question{"LateQuestion", code.c_str(),
                                [&c](HeldForTheUser&, const std::string&) {
                                    QDBusMessage call = QDBusMessage::createMethodCall(
                                        KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                        KinloreScriptingDBus::kObjectInterface, "Command");
                                    QVariantMap arguments{
                                        {"title", QVariant::fromValue(QDBusVariant(QString("Late")))},
                                        {"message", QVariant::fromValue(QDBusVariant(QString("Late?")))}};
                                    if (c.gone == Gone::TimeUp)
                                        arguments.insert("timeout", QVariant::fromValue(QDBusVariant(1.0)));
                                    call << QString("scriptUserOptionScriptCommand") << arguments;
                                    return call;
                                },
                                [](HeldForTheUser&, const std::string&) { return 0; }};
    const LateQuestionShown late;
    ClientAnswer got;
    bool met = false;
    ChangeSteps steps;
    steps.send = [&](QWidget&) {
        const std::size_t waitingBefore = MainThreadHold::clientsWaitingCount();
        start(c.caller, question, "");
        ASSERT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() > waitingBefore; }))
            << "the question reached the program and waits";
    };
    steps.meanwhile = [&](QWidget& up) {
        met = true;
        if (c.gone == Gone::TimeUp) {
            got = answer();
        } else {
            const std::size_t waiting = MainThreadHold::clientsWaitingCount();
            leave();
            EXPECT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() == waiting - 1; }))
                << "let go of while the user's question stands";
        }
        EXPECT_TRUE(up.isVisible());
    };
    const auto panel = std::find_if(std::begin(kUserPanels), std::end(kUserPanels),
                                    [&c](const UserPanel& one) { return std::string(one.name) == c.panel; });
    ASSERT_NE(panel, std::end(kUserPanels));
    panel->stand(*this, steps);
    ASSERT_TRUE(test::spinUntil([&] { return met && !QApplication::activeModalWidget(); })) << "it came up";
    if (first) {
        EXPECT_EQ(test::finished(*first).exitCode, 0);
    }
    EXPECT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 0; }));
    EXPECT_FALSE(busDocumentPath().empty());
    EXPECT_FALSE(late.shown) << "put to the user";
    if (c.gone == Gone::TimeUp) {
        ASSERT_TRUE(got.done);
        EXPECT_EQ(got.error, "org.kinlore.KinloreII.Error.NotAnswered") << got.text;
        if (c.caller == HowCalled::Module) {
            EXPECT_EQ(got.number, "-1712");
        }
        EXPECT_EQ(got.text, ClientQuestions::kTimeUp);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BehindTheUserOrAnotherQuestion, QuestionWhoseCallerHasGone,
    ::testing::ValuesIn(std::vector<GoneCase>{
        {"SaveAs", Gone::TimeUp, HowCalled::Module},
        {"SaveAs", Gone::TimeUp, HowCalled::Raw},
        {"SaveAs", Gone::Leaves, HowCalled::Module},
        {"SaveAs", Gone::Leaves, HowCalled::Raw},
        {"ClientsQuestion", Gone::TimeUp, HowCalled::Module},
        {"ClientsQuestion", Gone::TimeUp, HowCalled::Raw},
        {"ClientsQuestion", Gone::Leaves, HowCalled::Module},
        {"ClientsQuestion", Gone::Leaves, HowCalled::Raw},
    }),
    [](const auto& info) {
        const GoneCase& c = info.param;
        return std::string(c.panel) + (c.gone == Gone::TimeUp ? "TimeUp" : "CallerLeaves") +
               (c.caller == HowCalled::Module ? "Module" : "Raw");
    });

// A question the client puts to the user is no change: it waits for the
// user's panel as long as the user keeps it up, past the bound that
// refuses a change meanwhile, and is then asked.
TEST_F(HeldForTheUser, AClientsQuestionWaitsAsLongAsTheUsersPanel) {
    bool met = false;
    ClientAnswer change;
    test::whenModal<QWidget>([&](QWidget& up) {
        met = true;
        MainThreadHold::setClientWait(std::chrono::milliseconds(0));
        client.emplace();
        ASSERT_TRUE(test::startPython(*client, moduleCode("print(app.command('scriptUserOptionScriptCommand', "
                                                          "title='Tidy', message='Go on?', buttons=['Yes', 'No']))")));
        ASSERT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 1; }));
        // A change that comes after it is refused: the bound has passed
        // over both.
        start(HowCalled::Raw, kClientChanges[0], "");
        change = answer();
        EXPECT_EQ(change.error, kBusyName) << change.text;
        EXPECT_EQ(MainThreadHold::heldForUserCount(), 1u) << "the question still waits";
        EXPECT_EQ(client->state(), QProcess::Running);
        test::whenModal<QMessageBox>([](QMessageBox& box) {
            EXPECT_TRUE((box.text() + " " + box.informativeText()).contains("Go on?")) << box.text().toStdString();
            for (QAbstractButton* button : box.buttons())
                if (button->text() == "Yes") button->click();
        });
        dismiss(up);
    });
    openSaveAs(*this);
    ASSERT_TRUE(test::spinUntil([&] { return met && !QApplication::activeModalWidget(); })) << "the panel came up";
    const test::Ran ran = test::finished(*client);
    EXPECT_EQ(ran.out, "Yes\nok") << ran.err;
    EXPECT_EQ(peopleNamed("Client /Held/"), 0);
}

// Kinlore Editor's Save and Run while Kinlore II's user has Save As up,
// or behind another client's question released with it: past the bound
// the editor's alert says why and that nothing was run, and the script
// does not run once everything closes.
class SaveAndRunHeld : public HeldForTheUser, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveAndRunHeld, SaysNothingWasRun) {
    UserDefaults::configureStandard("Kinlore Editor", root() / "editor-config");
    std::vector<std::string> alerts;
    KXDocController editor;
    KXDocController::Prompts prompts;
    prompts.alert = [&alerts](const QString& message, const QString& information) {
        alerts.push_back((message + " / " + information).toStdString());
    };
    prompts.askSaveChanges = [](const QString&) { return KXDocController::SaveAnswer::DontSave; };
    const fs::path package = root() / "Noted.kplug";
    prompts.savePath = [&package](const QString&) { return std::optional<fs::path>(package); };
    // The editor is a program of its own on the bus.
    prompts.runScriptInKinlore = [&editor](const fs::path& path, ScriptWorkspace::Prompts::RunDone done) {
        KXDocController::runInKinlore(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "held-editor"), path,
                                      &editor, std::move(done));
    };
    editor.setPrompts(prompts);
    FormatDocument* made = editor.openNewEditorDocument(1);
    ASSERT_NE(made, nullptr);
    FormatWindow* window = editor.windowForDocument(*made);
    FormatWindow::Prompts windowPrompts;
    windowPrompts.askName = [](const QString&) { return std::optional<QString>("note.klscpt"); };
    windowPrompts.beep = [] {};
    window->setPrompts(windowPrompts);
    const auto choose = [window](const QString& menuTitle, const QString& text) {
        for (QAction* top : window->menuBar()->actions()) {
            if (top->text().remove('&') != menuTitle || !top->menu()) continue;
            emit top->menu()->aboutToShow();
            for (QAction* action : top->menu()->actions())
                if (action->text() == text) {
                    action->trigger();
                    return true;
                }
        }
        return false;
    };
    ASSERT_TRUE(choose("Templates", "New Script..."));
    window->textView()->setPlainText("write \"ran\"\ngetobject doc klapp.frontDocument\ndoc.addrecord n, NOTE\n");
    ASSERT_TRUE(choose("File", "Save As..."));
    ASSERT_TRUE(fs::exists(package / "note.klscpt"));

    bool met = false;
    ChangeSteps steps;
    steps.send = [&](QWidget&) {
        const std::size_t waitingBefore = MainThreadHold::clientsWaitingCount();
        ASSERT_TRUE(choose("File", "Save and Run"));
        ASSERT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() > waitingBefore; }));
    };
    steps.meanwhile = [&](QWidget& up) {
        met = true;
        MainThreadHold::setClientWait(std::chrono::milliseconds(0));
        EXPECT_TRUE(test::spinUntil([&] { return !alerts.empty(); }));
        EXPECT_TRUE(up.isVisible());
    };
    const auto panel = std::find_if(std::begin(kUserPanels), std::end(kUserPanels),
                                    [this](const UserPanel& one) { return std::string(one.name) == GetParam(); });
    ASSERT_NE(panel, std::end(kUserPanels));
    panel->stand(*this, steps);
    ASSERT_TRUE(test::spinUntil([&] { return met && !QApplication::activeModalWidget(); })) << "it came up";
    if (first) {
        EXPECT_EQ(test::finished(*first).exitCode, 0);
    }
    EXPECT_EQ(alerts, std::vector<std::string>{"The script to run the selected script in Kinlore II failed. / Kinlore "
                                               "II is waiting for the user to answer a question, close a panel or "
                                               "store what they are typing; nothing was run. Try again once they "
                                               "have."});
    EXPECT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 0; }));
    EXPECT_FALSE(busDocumentPath().empty());
    EXPECT_FALSE(scripts->controller().isRunning());
    EXPECT_EQ(scripts->panel().outputText().toStdString(), "");
    EXPECT_EQ(count("NOTE"), notesBefore) << "the script ran after the panel closed";
    editor.closeAllDocuments();
    QDBusConnection::disconnectFromBus("held-editor");
}

INSTANTIATE_TEST_SUITE_P(UnderAPanelOrAQuestion, SaveAndRunHeld, ::testing::Values("SaveAs", "ClientsQuestion"),
                         [](const auto& info) { return std::string(info.param); });

// The calls on long work, made with the time their caller gives (the
// module's timeout=, a raw Command's "timeout" argument) while the user has
// Save As up: that time, not the bound of a caller that gives none, says
// until when the change may begin. Past it the caller is told Busy while
// the panel still stands, and nothing is made once it closes; within it
// the change is made once, however long the bound of a caller that gives
// none has passed.
struct TimedCall {
    const char* name;
    const char* module;  // {timeout}, {root} and {script} stand for theirs
    const char* command;
    bool ofTheDocument;  // else the application's
    std::function<QVariantMap(HeldForTheUser&)> arguments;
    std::function<int(HeldForTheUser&)> made;
};

int fileThere(const fs::path& path) { return fs::exists(path) ? 1 : 0; }

const TimedCall kTimedCalls[] = {
    {"RunScript", "app.run_script('{script}', timeout={timeout})", "scriptRunScriptCommand", false,
     [](HeldForTheUser& t) { return QVariantMap{{"scriptPath", QString::fromStdString(t.script.string())}}; },
     [](HeldForTheUser& t) { return static_cast<int>(t.count("NOTE") - t.notesBefore); }},
    {"ExportGEDCOM", "d.export_gedcom('{root}/Exported.ged', timeout={timeout})",
     "handleExportGEDCOMFileScriptCommand", true,
     [](HeldForTheUser& t) {
         return QVariantMap{{"gedFileName", QString::fromStdString((t.root() / "Exported.ged").string())}};
     },
     [](HeldForTheUser& t) { return fileThere(t.root() / "Exported.ged"); }},
    {"Save", "d.save('{root}/Saved.gedpkg', timeout={timeout})", "handleSaveScriptCommand", true,
     [](HeldForTheUser& t) {
         return QVariantMap{{"in", QString::fromStdString((t.root() / "Saved.gedpkg").string())}};
     },
     [](HeldForTheUser& t) { return fileThere(t.root() / "Saved.gedpkg"); }},
    {"PrintWindow",
     "d.print_window(False, {'NSJobDisposition': 'NSPrintSaveJob', 'NSJobSavingURL': '{root}/Printed.pdf'}, "
     "timeout={timeout})",
     "handlePrintScriptCommand", true,
     [](HeldForTheUser& t) {
         return QVariantMap{
             {"ShowPrintDialog", false},
             {"PrintSettings",
              QVariantMap{{"NSJobDisposition", QString("NSPrintSaveJob")},
                          {"NSJobSavingURL", QString::fromStdString((t.root() / "Printed.pdf").string())}}}};
     },
     [](HeldForTheUser& t) { return fileThere(t.root() / "Printed.pdf"); }},
};

struct TimedCase {
    TimedCall call;
    HowCalled caller;
    bool inTime;  // the panel closes within the time given
};

void PrintTo(const TimedCase& c, std::ostream* out) {
    *out << c.call.name << (c.caller == HowCalled::Module ? ", module" : ", raw")
         << (c.inTime ? ", in time" : ", time up");
}

class ChangeWithItsCallersTime : public HeldForTheUser, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(ChangeWithItsCallersTime, BeginsOnlyWithinIt) {
    const TimedCase& c = GetParam();
    // Seconds: one that passes while the panel stands, one that does not.
    const char* seconds = c.inTime ? "600" : "1";
    std::string code = c.call.module;
    for (const auto& [key, by] : {std::pair<std::string, std::string>{"{timeout}", seconds},
                                  {"{root}", root().string()},
                                  {"{script}", script.string()}})
        if (const auto at = code.find(key); at != std::string::npos) code.replace(at, key.size(), by);
    const ClientChange change{
        c.call.name, code.c_str(),
        [&c, seconds](HeldForTheUser& t, const std::string&) {
            const QString path = c.call.ofTheDocument ? QString::fromStdString(t.busDocumentPath())
                                                      : QString::fromLatin1(KinloreScriptingDBus::kPath);
            QDBusMessage call = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, path,
                                                              KinloreScriptingDBus::kObjectInterface, "Command");
            QVariantMap arguments;
            const QVariantMap given = c.call.arguments(t);
            for (auto it = given.constBegin(); it != given.constEnd(); ++it)
                arguments.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value())));
            arguments.insert("timeout", QVariant::fromValue(QDBusVariant(std::stod(seconds))));
            call << QString::fromLatin1(c.call.command) << arguments;
            return call;
        },
        [&c](HeldForTheUser& t, const std::string&) { return c.call.made(t); }};
    ClientAnswer got;
    bool met = false;
    ChangeSteps steps;
    steps.send = [&](QWidget&) {
        const std::size_t waitingBefore = MainThreadHold::clientsWaitingCount();
        if (c.caller == HowCalled::Module) {
            start(c.caller, change, "");
        } else {
            // As the module does: the caller waits a moment longer than
            // the time it gives, for the word that its time was up.
            const int waits = (std::stoi(seconds) + 2) * 1000;
            pending.emplace(rawConnection().asyncCall(change.raw(*this, ""), waits));
        }
        ASSERT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() > waitingBefore; }))
            << "the call reached the program and waits";
    };
    steps.meanwhile = [&](QWidget& up) {
        met = true;
        if (c.inTime) {
            // The bound of a caller that gives no time is not this one's.
            MainThreadHold::setClientWait(std::chrono::milliseconds(0));
        } else {
            got = answer();
            EXPECT_TRUE(up.isVisible()) << "told while the panel stands";
        }
        EXPECT_EQ(c.call.made(*this), 0) << "nothing changed under the panel";
    };
    kUserPanels[0].stand(*this, steps);
    ASSERT_TRUE(test::spinUntil([&] { return met && !QApplication::activeModalWidget(); })) << "Save As came up";
    if (c.inTime) got = answer();
    ASSERT_TRUE(got.done);
    EXPECT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 0; }));
    EXPECT_FALSE(busDocumentPath().empty()) << "a later call is answered";
    EXPECT_TRUE(test::spinUntil([&] { return !scripts->controller().isRunning(); }));
    if (c.inTime) {
        EXPECT_EQ(got.error, "") << got.text;
        EXPECT_EQ(c.call.made(*this), 1) << "made once";
    } else {
        EXPECT_EQ(got.error, kBusyName) << got.text;
        if (c.caller == HowCalled::Module) {
            EXPECT_EQ(got.number, "-1711");
        }
        EXPECT_EQ(got.text, OutsideScripting::kBusyText);
        EXPECT_EQ(c.call.made(*this), 0) << "made after the panel closed";
        EXPECT_EQ(scripts->panel().outputText().toStdString(), "");
    }
}

std::vector<TimedCase> everyTimedCall() {
    std::vector<TimedCase> cases;
    for (const TimedCall& call : kTimedCalls)
        for (HowCalled caller : {HowCalled::Module, HowCalled::Raw})
            for (bool inTime : {false, true}) cases.push_back({call, caller, inTime});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(UnderSaveAs, ChangeWithItsCallersTime, ::testing::ValuesIn(everyTimedCall()),
                         [](const auto& info) {
                             const TimedCase& c = info.param;
                             return std::string(c.call.name) + (c.caller == HowCalled::Module ? "Module" : "Raw") +
                                    (c.inTime ? "InTime" : "TimeUp");
                         });

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// ---- typing the user has not stored

// An editor the user types in: `open` brings it up with the caret where
// they type (again, once a request made before a key may have taken the
// keyboard); they type `first`, then `rest`, and `store` stores it as they
// do. `value` reads what the database holds for it: `before` until it is
// stored, `whole` after; `written` is how it reads in a file written after.
// A record window's field `holds` no request: a change is made under it
// (its typing kept in the field), and a save or export writes the records
// as stored, the typing left in its field. An editor that goes once it is
// stored (the quick comment) holds from the moment it is open, before a
// key: closed by the request, the keys typed next would go nowhere.
struct TypingEditor {
    const char* name;
    bool holds;
    std::function<void(HeldForTheUser&)> open;
    const char* first;
    const char* rest;
    std::function<void(HeldForTheUser&, test::TypedKeys&)> store;
    std::function<std::string(HeldForTheUser&)> value;
    std::string before;
    std::string whole;
    std::string written;
    bool holdsOpen = false;
};

BrowserController* recordWindow(HeldForTheUser& t, const std::string& id) {
    IndexWindow* index = t.indexWindow();
    return index ? test::openRecordWindow(*index, *t.document, id) : nullptr;
}

// The widget of the first responding cell with this tag and level.
QWidget* fieldOf(BrowserController& browser, const std::string& tag, int level, CustomCell** cell = nullptr) {
    for (const auto& each : browser.backgroundView().customCells())
        if (each->respondingCell() && each->editTag() == tag && each->editLevel() == level)
            if (auto* view = dynamic_cast<QtCellView*>(each->view())) {
                if (cell) *cell = each.get();
                return view->widget();
            }
    return nullptr;
}

// A click into the field, and its text selected as the user selects it
// to type over, or the caret put after its last character.
void clickIntoField(BrowserController* browser, const std::string& tag, int level, bool atTheEnd) {
    ASSERT_NE(browser, nullptr);
    QWidget* field = fieldOf(*browser, tag, level);
    ASSERT_NE(field, nullptr) << tag;
    if (auto* box = qobject_cast<QComboBox*>(field)) field = box->lineEdit();
    QWidget* clicked = field;
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) clicked = text->viewport();
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(field->hasFocus());
    test::TypedKeys keys;
    if (atTheEnd)
        keys.press(Qt::Key_End, Qt::ControlModifier);
    else
        keys.press(Qt::Key_A, Qt::ControlModifier);
}

std::string lineOf(HeldForTheUser& t, const char* id, const char* tag) {
    auto record = t.document->gedcomModel().recordWithID(id);
    auto line = record ? record->findChild(tag, false) : nullptr;
    return line ? std::string(line->contents()) : std::string("(none)");
}

const TypingEditor kTypingEditors[] = {
    {"OneLineField", false, [](HeldForTheUser& t) { clickIntoField(recordWindow(t, "@I1@"), "OCCU", 1, false); }, "Mill",
     "wright", [](HeldForTheUser&, test::TypedKeys& keys) { keys.press(Qt::Key_Tab); },
     [](HeldForTheUser& t) { return lineOf(t, "@I1@", "OCCU"); }, "Miller", "Millwright", "1 OCCU Millwright"},
    {"EmptyField", false, [](HeldForTheUser& t) { clickIntoField(recordWindow(t, "@SR1@"), "ABBR", 1, false); }, "Par",
     "ish reg.", [](HeldForTheUser&, test::TypedKeys& keys) { keys.press(Qt::Key_Tab); },
     [](HeldForTheUser& t) { return lineOf(t, "@SR1@", "ABBR"); }, "(none)", "Parish reg.", "1 ABBR Parish reg."},
    {"SeveralLineField", false, [](HeldForTheUser& t) { clickIntoField(recordWindow(t, "@SR1@"), "TITL", 1, true); },
     " (cop", "y)", [](HeldForTheUser&, test::TypedKeys& keys) { keys.press(Qt::Key_Tab); },
     [](HeldForTheUser& t) { return lineOf(t, "@SR1@", "TITL"); },
     "Parish register of Radavizu: baptisms, marriages and burials 1720-1830",
     "Parish register of Radavizu: baptisms, marriages and burials 1720-1830 (copy)", "1720-1830 (copy)"},
    {"QuickComment", true,
     [](HeldForTheUser& t) {
         BrowserController* browser = recordWindow(t, "@I1@");
         ASSERT_NE(browser, nullptr);
         if (browser->memoEditor() && browser->memoEditor()->isVisible()) {
             browser->memoEditor()->setFocus();
             return;
         }
         // On the birth's date.
         std::string under;
         for (const auto& cell : browser->backgroundView().customCells()) {
             if (cell->editLevel() == 1 && cell->holdsDataCell()) under = cell->editTag();
             if (under == "BIRT" && cell->editTag() == "DATE" && cell->respondingCell()) {
                 browser->openQuickComment(*cell);
                 break;
             }
         }
         ASSERT_TRUE(test::spinUntil([browser] { return browser->memoEditor() && browser->memoEditor()->hasFocus(); }));
     },
     "Seen in the ", "book", [](HeldForTheUser&, test::TypedKeys& keys) { keys.press(Qt::Key_Return); },
     [](HeldForTheUser& t) {
         auto birth = t.document->gedcomModel().recordWithID("@I1@")->findChild("BIRT", false);
         auto date = birth ? birth->findChild("DATE", false) : nullptr;
         return date ? date->quickComment().value_or("(none)") : std::string("(none)");
     },
     "(none)", "Seen in the book", "_MEMO Seen in the book", true},
    {"SourcePane", true,
     [](HeldForTheUser& t) {
         IndexWindow* index = t.indexWindow();
         ASSERT_NE(index, nullptr);
         index->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(index));
         index->showSourceForRecord(t.document->gedcomModel().recordWithID("@I1@"), nullptr);
         ASSERT_TRUE(test::spinUntil([index] { return index->sourcePane() && index->sourcePane()->hasFocus(); }));
         GEDCOMTextView* pane = index->sourcePane();
         const int at = pane->toPlainText().indexOf("1 OCCU Miller");
         ASSERT_GE(at, 0);
         QTextCursor cursor = pane->textCursor();
         cursor.setPosition(at + 7);
         cursor.setPosition(at + 13, QTextCursor::KeepAnchor);
         pane->setTextCursor(cursor);
     },
     "Mill", "wright",
     [](HeldForTheUser& t, test::TypedKeys&) {
         // Leaving the text for the records list stores it.
         auto* table = t.indexWindow()->findChild<QTableView*>();
         ASSERT_NE(table, nullptr);
         QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
     },
     [](HeldForTheUser& t) { return lineOf(t, "@I1@", "OCCU"); }, "Miller", "Millwright", "1 OCCU Millwright"},
    {"NoteText", true,
     [](HeldForTheUser& t) {
         BrowserController* browser = recordWindow(t, "@N1@");
         ASSERT_NE(browser, nullptr);
         HTMLTextView* text = browser->textPaneScroller()->textPane();
         ASSERT_NE(text, nullptr);
         QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
         ASSERT_TRUE(text->hasFocus());
         test::TypedKeys keys;
         keys.press(Qt::Key_End, Qt::ControlModifier);
     },
     " Rebu", "ilt.", [](HeldForTheUser&, test::TypedKeys& keys) { keys.press(Qt::Key_Tab); },
     [](HeldForTheUser& t) {
         auto note = std::dynamic_pointer_cast<NOTERecord>(t.document->gedcomModel().recordWithID("@N1@"));
         return note ? note->notesText() : std::string("(none)");
     },
     "Aldric ran the water mill below Brennow Hall for forty years.\nThe mill wheel he rebuilt in 1770 is drawn in "
     "the sketch attached to his record.",
     "Aldric ran the water mill below Brennow Hall for forty years.\nThe mill wheel he rebuilt in 1770 is drawn in "
     "the sketch attached to his record. Rebuilt.",
     "his record. Rebuilt."},
};

// A client's request, as the module sends it and as a raw client does;
// `made` counts what came of it, `file` is what it writes, if anything.
// One that `storesTyping` first stores what a record window's field holds,
// as the user's own Save does.
struct TypingRequest {
    ClientChange change;
    std::function<std::optional<fs::path>(HeldForTheUser&)> file;
    bool storesTyping = false;
};

QDBusMessage documentCommand(HeldForTheUser& t, const char* name, const QVariantMap& given,
                             const std::string& object = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        KinloreScriptingDBus::kService, QString::fromStdString(object.empty() ? t.busDocumentPath() : object),
        KinloreScriptingDBus::kObjectInterface, "Command");
    QVariantMap arguments;
    for (auto it = given.constBegin(); it != given.constEnd(); ++it)
        arguments.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value())));
    call << QString::fromLatin1(name) << arguments;
    return call;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path packageText(HeldForTheUser& t) { return t.root() / "Brennow.gedpkg" / "Brennow.ged"; }

// What the sample's package held when the test began.
std::string& packageAtStart() {
    static std::string text;
    return text;
}

const TypingRequest kTypingRequests[] = {
    {kClientChanges[2], [](HeldForTheUser&) { return std::optional<fs::path>(); }},
    {kClientChanges[1], [](HeldForTheUser&) { return std::optional<fs::path>(); }},
    {{"Merge",
      "d.record('@I10@').command('handleMergeRecordsScriptCommand', otherRecord=d.record('@I7@'), forceit=True)",
      [](HeldForTheUser& t, const std::string&) {
          return documentCommand(
              t, "handleMergeRecordsScriptCommand",
              {{"otherRecord", QVariant::fromValue(QDBusObjectPath(QString::fromStdString(t.busRecordPath("@I7@"))))},
               {"forceit", true}},
              t.busRecordPath("@I10@"));
      },
      [](HeldForTheUser& t, const std::string&) { return t.person("@I7@") ? 0 : 1; }},
     [](HeldForTheUser&) { return std::optional<fs::path>(); }},
    // A client's script run is no leaving of the field: the typing stays
    // in it, half-typed, and the script sees the records as stored.
    {kClientChanges[3], [](HeldForTheUser&) { return std::optional<fs::path>(); }},
    {{"Save", "d.save()",
      [](HeldForTheUser& t, const std::string&) { return documentCommand(t, "handleSaveScriptCommand", {}); },
      [](HeldForTheUser& t, const std::string&) { return readText(packageText(t)) == packageAtStart() ? 0 : 1; }},
     [](HeldForTheUser& t) { return std::optional<fs::path>(packageText(t)); }, true},
    {{"SaveToAnotherPackage", "d.save('{root}/Copy.gedpkg')",
      [](HeldForTheUser& t, const std::string&) {
          return documentCommand(t, "handleSaveScriptCommand",
                                 {{"in", QString::fromStdString((t.root() / "Copy.gedpkg").string())}});
      },
      [](HeldForTheUser& t, const std::string&) { return fileThere(t.root() / "Copy.gedpkg"); }},
     [](HeldForTheUser& t) { return std::optional<fs::path>(t.root() / "Copy.gedpkg" / "Copy.ged"); }},
    {{"Export", "d.export_gedcom('{root}/Exported.ged')",
      [](HeldForTheUser& t, const std::string&) {
          return documentCommand(t, "handleExportGEDCOMFileScriptCommand",
                                 {{"gedFileName", QString::fromStdString((t.root() / "Exported.ged").string())}});
      },
      [](HeldForTheUser& t, const std::string&) { return fileThere(t.root() / "Exported.ged"); }},
     [](HeldForTheUser& t) { return std::optional<fs::path>(t.root() / "Exported.ged"); }},
    {{"PrintToAFile",
      "d.print_window(False, {'NSJobDisposition': 'NSPrintSaveJob', 'NSJobSavingURL': '{root}/Printed.pdf'})",
      [](HeldForTheUser& t, const std::string&) {
          return documentCommand(
              t, "handlePrintScriptCommand",
              {{"ShowPrintDialog", false},
               {"PrintSettings",
                QVariantMap{{"NSJobDisposition", QString("NSPrintSaveJob")},
                            {"NSJobSavingURL", QString::fromStdString((t.root() / "Printed.pdf").string())}}}});
      },
      [](HeldForTheUser& t, const std::string&) { return fileThere(t.root() / "Printed.pdf"); }},
     [](HeldForTheUser&) { return std::optional<fs::path>(); }},
};

// A client's print to a file of a record window whose field holds a date
// being typed (half-typed, or one the record does not take): the record is
// printed as stored, nothing is asked, the client is told ok once the page
// is written, and the typing stays in its field as typed, to be stored
// when the user leaves the field. Stored under the print, "5 MAY 19" would
// be read as 2019.
TEST_F(HeldForTheUser, AClientsPrintLeavesTheTypingInItsFieldAndPrintsTheRecordAsStored) {
    const struct {
        const char* name;
        const char* typed;
    } cases[] = {{"half-typed", "5 MAY 19"}, {"none the record takes", "31 FEB 1951"}};
    const auto storedBirth = [this] {
        auto birth = document->gedcomModel().recordWithID("@I1@")->findChild("BIRT", false);
        auto date = birth ? birth->findChild("DATE", false) : nullptr;
        return date ? std::string(date->contents()) : std::string("(none)");
    };
    const std::string stored = storedBirth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = root() / (std::string(c.name) + ".pdf");
        clickIntoField(recordWindow(*this, "@I1@"), "DATE", 2, false);
        if (HasFatalFailure()) return;
        test::TypedKeys keys;
        keys.type(c.typed);
        const QPointer<QWidget> field = QApplication::focusWidget();
        // A question that comes up is noted and closed, so that the print
        // goes on either way.
        struct Asked : QObject {
            std::string text;
            Asked() { qApp->installEventFilter(this); }
            ~Asked() override { qApp->removeEventFilter(this); }
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Show)
                    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                        text = box->text().toStdString();
                        QTimer::singleShot(0, box, &QMessageBox::reject);
                    }
                return false;
            }
        } asked;
        pending.emplace(rawConnection().asyncCall(
            documentCommand(*this, "handlePrintScriptCommand",
                            {{"ShowPrintDialog", false},
                             {"PrintSettings", QVariantMap{{"NSJobDisposition", QString("NSPrintSaveJob")},
                                                           {"NSJobSavingURL", QString::fromStdString(pdf.string())}}}}),
            kRawTimeoutMilliseconds));
        const ClientAnswer got = answer();
        ASSERT_TRUE(got.done);
        EXPECT_EQ(got.error, "") << got.text;
        EXPECT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "printed by the time the client is told";
        EXPECT_EQ(asked.text, "") << "asked about the typing";
        EXPECT_EQ(storedBirth(), stored) << "the typing was stored under the print";
        // A value stored rebuilds the pane, and the field with it.
        auto* line = qobject_cast<QLineEdit*>(field.data());
        ASSERT_NE(line, nullptr) << "the field went with the pane";
        EXPECT_EQ(line->text(), c.typed);
        // Back as it was for the next case.
        keys.press(Qt::Key_A, Qt::ControlModifier);
        keys.type(QString::fromStdString(stored));
        keys.press(Qt::Key_Tab);
        pending.reset();
    }
}

// A save or an export whose last step (the written package flushed and
// moved into place, the exported file put in its place) is slow, the
// user's or a client's: a client's change sent while that step goes on is
// made at once and its caller told while the step still goes on. The file
// holds the records as they were when the work began; the change stays in
// the database, a change still to save, and Undo takes it back. A client
// that asked for the work is answered only once it is over.
TEST_F(HeldForTheUser, AChangeDuringTheLastStepOfASaveOrAnExportIsMadeAtOnceAndStaysAChangeToSave) {
    const struct {
        const char* name;
        bool byAClient;
        bool exports;
    } cases[] = {{"the user's save", false, false},
                 {"a client's save", true, false},
                 {"the user's export", false, true},
                 {"a client's export", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A change made before, so that a save in place has something to write.
        document->updateChangeCount(GEDCOMDocument::Change::Done);
        const fs::path exported = root() / "Last step.ged";
        const fs::path written = c.exports ? exported : packageText(*this);
        const QDBusMessage make = kClientChanges[0].raw(*this, "");
        // Another client's: one client's requests are served one at a time.
        constexpr const char* kWorking = "held-change-working-client";
        std::optional<QDBusPendingCall> work;
        if (c.byAClient)
            work.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kWorking)
                             .asyncCall(c.exports ? documentCommand(*this, "handleExportGEDCOMFileScriptCommand",
                                                                    {{"gedFileName", QString::fromStdString(exported.string())}})
                                                  : documentCommand(*this, "handleSaveScriptCommand", {}),
                                        kRawTimeoutMilliseconds));
        std::atomic<int> steps{0};
        std::atomic<bool> changeToldInTheStep{false};
        std::atomic<bool> workToldInTheStep{false};
        std::optional<QDBusPendingCall> change;
        const auto lastStep = [&] {
            if (steps++ != 0) return;
            // The step goes on until the change's caller is told (or the
            // test gives up).
            change.emplace(rawConnection().asyncCall(make, kRawTimeoutMilliseconds));
            for (int wait = 0; !change->isFinished() && wait < test::kGiveUpMilliseconds / 10; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            changeToldInTheStep = change->isFinished();
            workToldInTheStep = work && work->isFinished();
        };
        document->setPathSync([&](const fs::path& path) {
            lastStep();
            return PackageFolder::synchronize(path);
        });
        document->setExportPlacing(lastStep);
        if (c.byAClient) {
            ASSERT_TRUE(test::spinUntil([&] { return work->isFinished(); }));
            EXPECT_FALSE(work->isError()) << work->error().message().toStdString();
        } else if (c.exports) {
            std::optional<bool> done;
            document->startExport(exported, ExportOptions::currentChoice(), true,
                                  [&done](bool ok, const std::string&) { done = ok; });
            ASSERT_TRUE(test::spinUntil([&] { return done.has_value(); }));
            EXPECT_TRUE(*done);
        } else {
            EXPECT_TRUE(test::saved(application->docController(), *document));
        }
        // The hooks' locals go with this round.
        EXPECT_TRUE(test::spinUntil([&] { return !document->workUnderWay(); }));
        document->setPathSync(nullptr);
        document->setExportPlacing(nullptr);
        EXPECT_GT(steps.load(), 0) << "nothing was written";
        EXPECT_TRUE(changeToldInTheStep) << "the change waited for the work";
        EXPECT_FALSE(workToldInTheStep) << "the client told of its work before it was over";
        ASSERT_TRUE(change.has_value());
        EXPECT_FALSE(change->isError()) << change->error().message().toStdString();
        EXPECT_EQ(peopleNamed("Client /Held/"), 1) << "made once";
        const std::string text = readText(written);
        EXPECT_NE(text.find("0 TRLR"), std::string::npos) << "nothing written to " << written;
        EXPECT_EQ(text.find("Client /Held/"), std::string::npos) << "the file holds a change made after the work began";
        EXPECT_TRUE(document->isDocumentEdited()) << "the change made meanwhile is no change to save";
        document->undoManager()->undo();
        EXPECT_EQ(peopleNamed("Client /Held/"), 0) << "Undo did not take the change back";
        work.reset();
        QDBusConnection::disconnectFromBus(kWorking);
    }
}

enum class TypingMoment { BeforeAKey, MidValue, AtTheLastKey };

struct TypingCase {
    TypingEditor editor;
    TypingRequest request;
    TypingMoment moment;
    HowCalled caller;
    bool inTime;  // the user stores the typing before the caller's time is up
};

void PrintTo(const TypingCase& c, std::ostream* out) {
    *out << c.editor.name << ", " << c.request.change.name;
}

class HeldForTyping : public HeldForTheUser, public ::testing::WithParamInterface<TypingCase> {};

// A client's change, script run, save, export or print to a file that comes
// while the user has typing not stored in an editor that holds requests
// waits for it, as under a question: stored within the caller's time, the
// typing is stored whole and the request made once after it, and what it
// writes holds the typing; past that time the caller is refused (Busy) and
// nothing is made, then or once the typing is stored. Before a key (but in
// an open quick comment, which waits for the keys to come), or under a
// record window's field, nothing waits: the request is made at once, the
// typing stays in its field as typed (a panel that comes up stores none of
// it), and what the user then stores is a change still to save.
TEST_P(HeldForTyping, TheRequestIsMadeOnceAfterTheTypingIsStoredOrRefusedAtItsBound) {
    const TypingCase& c = GetParam();
    const TypingEditor& editor = c.editor;
    const ClientChange& change = c.request.change;
    packageAtStart() = readText(packageText(*this));
    // A change made before, so that a save in place has something to write.
    document->updateChangeCount(GEDCOMDocument::Change::Done);
    const std::string target = change.name == std::string("Delete") ? "@I6@" : "@I5@";
    ASSERT_EQ(editor.value(*this), editor.before);
    editor.open(*this);
    if (HasFatalFailure()) return;
    // A script run's panel comes up beside the typing, as a desktop shows
    // a window that asks for no keyboard: the keys typed on stay the field's.
    std::optional<test::WindowManagerFocus> desktop;
    if (change.name == std::string("RunScript")) desktop.emplace();
    test::TypedKeys keys;
    const auto send = [&] {
        const std::size_t waitingBefore = MainThreadHold::clientsWaitingCount();
        start(c.caller, change, target);
        if (editor.holds && (c.moment != TypingMoment::BeforeAKey || editor.holdsOpen)) {
            ASSERT_TRUE(test::spinUntil([&] { return MainThreadHold::clientsWaitingCount() > waitingBefore; }))
                << "the request reached the program and waits";
        }
    };
    ClientAnswer got;
    if (c.moment == TypingMoment::BeforeAKey && !editor.holdsOpen) {
        send();
        got = answer();
        ASSERT_TRUE(got.done);
        EXPECT_EQ(got.error, "") << got.text;
        EXPECT_TRUE(test::spinUntil([&] { return change.made(*this, target) == 1; })) << "made at once";
        editor.open(*this);
        keys.type(QString(editor.first) + editor.rest);
        editor.store(*this, keys);
        ASSERT_TRUE(test::spinUntil([&] { return editor.value(*this) == editor.whole; })) << editor.value(*this);
        if (const auto file = c.request.file(*this)) {
            EXPECT_EQ(readText(*file).find(editor.written), std::string::npos) << "written before the typing";
            EXPECT_TRUE(document->isDocumentEdited()) << "the typing stored is a change to save";
        }
    } else if (!editor.holds) {
        keys.type(editor.first);
        if (c.moment == TypingMoment::AtTheLastKey) keys.type(editor.rest);
        send();
        got = answer();
        ASSERT_TRUE(got.done);
        EXPECT_EQ(got.error, "") << got.text;
        EXPECT_TRUE(test::spinUntil([&] { return change.made(*this, target) == 1; })) << "made at once";
        const bool storedFirst = c.request.storesTyping;
        if (storedFirst)
            EXPECT_TRUE(test::spinUntil([&] { return editor.value(*this) != editor.before; })) << "not stored first";
        else
            EXPECT_EQ(editor.value(*this), editor.before) << "stored under the request";
        if (c.moment == TypingMoment::MidValue) keys.type(editor.rest);
        editor.store(*this, keys);
        ASSERT_TRUE(test::spinUntil([&] { return editor.value(*this) == editor.whole; })) << editor.value(*this);
        if (const auto file = c.request.file(*this)) {
            const bool writtenWhole = storedFirst && c.moment == TypingMoment::AtTheLastKey;
            EXPECT_EQ(readText(*file).find(editor.written) != std::string::npos, writtenWhole);
            EXPECT_EQ(document->isDocumentEdited(), !writtenWhole) << "the typing stored after is a change to save";
        }
    } else {
        if (c.moment != TypingMoment::BeforeAKey) keys.type(editor.first);
        if (c.moment == TypingMoment::AtTheLastKey) keys.type(editor.rest);
        send();
        if (HasFatalFailure()) return;
        EXPECT_EQ(change.made(*this, target), 0) << "made under the typing";
        EXPECT_EQ(editor.value(*this), editor.before) << "stored half-typed";
        if (!c.inTime) {
            MainThreadHold::setClientWait(std::chrono::milliseconds(0));
            got = answer();
            ASSERT_TRUE(got.done);
            EXPECT_EQ(got.error, kBusyName) << got.text;
            EXPECT_EQ(got.text, OutsideScripting::kBusyText);
        }
        if (c.moment == TypingMoment::MidValue) keys.type(editor.rest);
        if (c.moment == TypingMoment::BeforeAKey) keys.type(QString(editor.first) + editor.rest);
        EXPECT_EQ(change.made(*this, target), 0) << "made under the typing";
        EXPECT_EQ(editor.value(*this), editor.before) << "stored half-typed";
        editor.store(*this, keys);
        if (c.inTime) {
            got = answer();
            ASSERT_TRUE(got.done);
            EXPECT_EQ(got.error, "") << got.text;
            EXPECT_TRUE(test::spinUntil([&] { return change.made(*this, target) == 1; })) << "made after the typing";
            if (const auto file = c.request.file(*this)) {
                EXPECT_NE(readText(*file).find(editor.written), std::string::npos) << "written without the typing";
            }
        }
        EXPECT_TRUE(test::spinUntil([&] { return editor.value(*this) == editor.whole; })) << editor.value(*this);
    }
    EXPECT_TRUE(test::spinUntil([] { return MainThreadHold::clientsWaitingCount() == 0; }));
    EXPECT_TRUE(test::spinUntil([&] { return !scripts->controller().isRunning(); }));
    EXPECT_EQ(change.made(*this, target), c.inTime ? 1 : 0) << (c.inTime ? "made more than once" : "made after all");
    EXPECT_EQ(editor.value(*this), editor.whole);
}

std::vector<TypingCase> everyEditorAndRequest() {
    std::vector<TypingCase> cases;
    for (const TypingEditor& editor : kTypingEditors)
        for (const TypingRequest& request : kTypingRequests) {
            cases.push_back({editor, request, TypingMoment::BeforeAKey, HowCalled::Module, true});
            cases.push_back({editor, request, TypingMoment::MidValue, HowCalled::Raw, true});
            cases.push_back({editor, request, TypingMoment::AtTheLastKey, HowCalled::Module, true});
            if (!editor.holds) continue;
            cases.push_back({editor, request, TypingMoment::MidValue, HowCalled::Module, false});
            cases.push_back({editor, request, TypingMoment::AtTheLastKey, HowCalled::Raw, false});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachEditor, HeldForTyping, ::testing::ValuesIn(everyEditorAndRequest()),
                         [](const auto& info) {
                             const TypingCase& c = info.param;
                             const char* moment = c.moment == TypingMoment::BeforeAKey ? "BeforeAKey"
                                                  : c.moment == TypingMoment::MidValue ? "MidValue"
                                                                                       : "AtTheLastKey";
                             return std::string(c.editor.name) + c.request.change.name + moment +
                                    (c.caller == HowCalled::Module ? "Module" : "Raw") +
                                    (c.inTime ? "Stored" : "TimeUp");
                         });

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Two clients ask for a script to run while the user types, one through the
// module, one raw; both wait. Once the typing is stored, the first is told
// its script runs, and it runs once to its end; the second, which would meet
// it running (or, for a Python script, restart the panel and stop it before
// it began), is told so with the reason, and nobody is shown an alert.
struct TwoRunsCase {
    const char* name;
    const char* file;
    // The script's text, which may write into `log`.
    std::function<std::string(const fs::path& log)> text;
    QString method;
    std::function<QList<QVariant>(const fs::path& script)> arguments;
    // What came of the runs, and what one whole run leaves.
    std::function<std::string(HeldForTheUser&, const fs::path& log)> ran;
    const char* once;
};

void PrintTo(const TwoRunsCase& c, std::ostream* os) { *os << c.name; }

std::string ranLog(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const TwoRunsCase kTwoRunsCases[] = {
    {"Internal", "Slow.klscpt",
     [](const fs::path&) { return std::string("getobject doc klapp.frontDocument\ndoc.addrecord n, NOTE\nsleep 0.3\n"); },
     "Command",
     [](const fs::path& script) {
         return QList<QVariant>{QString("scriptRunScriptCommand"),
                                QVariantMap{{"scriptPath", QVariant::fromValue(QDBusVariant(
                                                               QString::fromStdString(script.string())))}}};
     },
     [](HeldForTheUser& t, const fs::path&) { return std::to_string(t.count("NOTE") - t.notesBefore) + " notes"; },
     "1 notes"},
    {"Python", "Slow.py",
     [](const fs::path& log) {
         std::ostringstream text;
         text << "import time\nopen(" << std::quoted(log.string()) << ", 'a').write('began')\n"
              << "time.sleep(0.5)\nopen(" << std::quoted(log.string()) << ", 'a').write('ended')\n";
         return text.str();
     },
     "RunScript", [](const fs::path& script) { return QList<QVariant>{QString::fromStdString(script.string())}; },
     [](HeldForTheUser&, const fs::path& log) { return ranLog(log); }, "beganended"},
};

class TwoScriptRuns : public HeldForTheUser, public ::testing::WithParamInterface<TwoRunsCase> {};

TEST_P(TwoScriptRuns, BehindTypingAreEachToldWhatBecameOfThem) {
    const TwoRunsCase& c = GetParam();
    const TypingEditor& editor = kTypingEditors[3];
    ASSERT_STREQ(editor.name, "QuickComment");
    const fs::path log = root() / "ran.txt";
    script = root() / c.file;
    std::ofstream(script) << c.text(log);
    editor.open(*this);
    if (HasFatalFailure()) return;
    test::TypedKeys keys;
    keys.type(editor.first);
    start(HowCalled::Module, kClientChanges[3], "");
    ASSERT_TRUE(test::spinUntil([] { return MainThreadHold::clientsWaitingCount() == 1; }));
    QDBusMessage raw = QDBusMessage::createMethodCall(
        KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
        c.method == "Command" ? KinloreScriptingDBus::kObjectInterface : KinloreScriptingDBus::kInterface, c.method);
    raw.setArguments(c.arguments(script));
    QDBusPendingCall second = rawConnection().asyncCall(raw, kRawTimeoutMilliseconds);
    ASSERT_TRUE(test::spinUntil([] { return MainThreadHold::clientsWaitingCount() == 2; }));
    keys.type(editor.rest);
    editor.store(*this, keys);
    ASSERT_TRUE(test::spinUntil([&] { return second.isFinished(); }));
    EXPECT_TRUE(second.isError());
    EXPECT_EQ(second.error().message().toStdString(),
              "Another script is running. Wait for it to end or stop it, then try again.");
    const test::Ran first = test::finished(*client);
    EXPECT_EQ(first.out, "ok") << first.err;
    // The run begins on a later turn: its panel names it once it has, and
    // tells its end.
    EXPECT_TRUE(test::spinUntil([&] {
        return scripts->panel().statusText().startsWith("Script 'Slow'") && !scripts->controller().isRunning() &&
               !scripts->panel().isRunning();
    })) << scripts->panel().statusText().toStdString();
    EXPECT_EQ(c.ran(*this, log), c.once) << "the script ran once, to its end";
    EXPECT_EQ(editor.value(*this), editor.whole);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            EXPECT_FALSE(box->isVisible()) << box->text().toStdString();
        }
}

INSTANTIATE_TEST_SUITE_P(EachKind, TwoScriptRuns, ::testing::ValuesIn(kTwoRunsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
