// A bus client changes, closes or merges what a user's question or panel
// stands over while it is up: a record window's new-place and invalid-date
// questions and Revert to Saved. The client's request waits until the
// question is answered, whatever the answer; then it is served and the
// client has its reply. Nothing the question's code goes on with goes from under it, and
// the program neither crashes nor loses the user's answer.
#include "AppOnTheBus.h"
#include "RecordWindowFields.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <optional>
#include <ostream>

#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/CustomCell.h"
#include "cells/EditDateCell.h"
#include "cells/EditPlaceCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/QtCellView.h"
#include "foundation/MainThreadHold.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "support/FieldTyping.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

class ClientUnderAQuestion;

// How the user brings the question or panel up, and the event its record
// window types in (none for the index window's).
struct Opener {
    const char* name;
    std::function<void(ClientUnderAQuestion&)> open;
    const char* event;
};

// What the client asks for, as Python run against the document `d`;
// `{event}` and `{other}` stand for the indexes of I1's line typed in and
// of another of its lines.
struct Change {
    const char* name;
    const char* code;
};

struct UnderCase {
    Opener opener;
    Change change;
    int answer;  // which button of the question, or (a panel) 0 Cancel, 1 choose
};

void PrintTo(const UnderCase& c, std::ostream* out) {
    *out << c.opener.name << ", " << c.change.name << ", answer " << c.answer;
}

class ClientUnderAQuestion : public test::RecordWindowsOnTheBus, public ::testing::WithParamInterface<UnderCase> {
public:
    void SetUp() override {
        RecordWindowsOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        // Edited by a client, so that Revert to Saved has something to revert.
        const test::Ran edited = python("d.make('indiRecords', name='Ida /Quitman/')\n");
        ASSERT_EQ(edited.exitCode, 0) << edited.err;
    }
    void TearDown() override {
        test::cancelModalWaits();
        answerTheRest();
        if (!application) {
            RecordWindowsOnTheBus::TearDown();
            return;
        }
        if (client && client->state() != QProcess::NotRunning) {
            client->kill();
            client->waitForFinished();
        }
        const auto open = application->docController().documents();
        if (std::find(open.begin(), open.end(), document) == open.end()) document = nullptr;
        for (GEDCOMDocument* left : open)
            if (left != document) {
                left->updateChangeCount(GEDCOMDocument::Change::Cleared);
                application->docController().closeDocument(*left);
            }
        RecordWindowsOnTheBus::TearDown();
        questions.stop();
    }

    static std::string code(const std::string& body) {
        return "import kinlore\napp = kinlore.application()\n"
               "d = [d for d in app.documents if d.name.startswith('Brennow')][0]\n" +
               body;
    }
    test::Ran python(const std::string& body) { return test::runPython(code(body)); }

    BrowserController* recordWindow(const std::string& id) {
        IndexWindow* index = indexWindow();
        return index ? test::openRecordWindow(*index, *document, id) : nullptr;
    }
    // The index of I1's child line with the tag, as the bus counts them.
    int indexOf(const std::string& tag) {
        auto person = document->gedcomModel().recordWithID("@I1@");
        if (!person) return -1;
        int index = 0;
        for (const auto& child : person->structures()) {
            if (child->gtag() == tag) return index;
            ++index;
        }
        return -1;
    }
    // What I1 holds now, line by line.
    std::string personText() {
        auto person = document ? document->gedcomModel().recordWithID("@I1@") : nullptr;
        return person ? person->gedcomString() : std::string("(none)");
    }

    // From now on every question that comes (one the answer raises, the
    // typing asked about again as the database closes) is answered by what
    // goes on: Create, Revert, Discard, else its default.
    void answerTheRest() {
        questions.start([](QMessageBox& box, QAbstractButton& button) {
            return button.text() == "Create" || button.text() == EditDateCell::kRevert ||
                   box.buttonRole(&button) == QMessageBox::DestructiveRole;
        });
    }

    std::optional<QProcess> client;
    test::QuestionsAnsweredAsTheyCome questions;
};

void typeInRecordWindow(ClientUnderAQuestion& t, bool place) {
    BrowserController* person = t.recordWindow("@I1@");
    ASSERT_NE(person, nullptr);
    QLineEdit* field = place ? test::lineUnder<EditPlaceCell>(*person, "BIRT")
                             : test::lineUnder<EditDateCell>(*person, "DEAT");
    ASSERT_NE(field, nullptr);
    test::typeOverAndLeave(field, place ? "Newtown, Vessland" : "31 FEB 1950");
}

const Opener kOpeners[] = {
    {"NewPlace", [](ClientUnderAQuestion& t) { typeInRecordWindow(t, true); }, "BIRT"},
    {"InvalidDate", [](ClientUnderAQuestion& t) { typeInRecordWindow(t, false); }, "DEAT"},
    {"RevertToSaved",
     [](ClientUnderAQuestion& t) {
         QAction* item = t.menuItem("&File", [](QAction& a) { return a.text() == "Re&vert to Saved"; });
         ASSERT_NE(item, nullptr);
         item->trigger();
     },
     nullptr},
};

const Change kChanges[] = {
    {"CloseTheFrontWindow", "d.command('scriptCloseFrontChild')\n"},
    {"DeleteTheRecord", "d.record('@I1@').delete()\n"},
    {"DeleteTheLineTyped", "d.record('@I1@').delete_structure({event})\n"},
    {"DeleteAnotherLine", "d.record('@I1@').delete_structure({other})\n"},
    {"AddALine", "d.record('@I1@').make_structure('OCCU', 'Weaver')\n"},
    {"Rename", "d.record('@I1@').set('name', 'Zed /Renamed/')\n"},
    {"ScriptClosesTheDatabase", "app.run_script({script})\n"},
    {"MergeItIntoAnother", "d.record('@I2@').command('handleMergeRecordsScriptCommand', otherRecord='@I1@', "
                           "forceit=True)\n"},
    {"MergeAnotherIntoIt", "d.record('@I1@').command('handleMergeRecordsScriptCommand', otherRecord='@I2@', "
                           "forceit=True)\n"},
};

std::string replaced(std::string text, const std::string& key, const std::string& by) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + by.size()))
        text.replace(at, key.size(), by);
    return text;
}

TEST_P(ClientUnderAQuestion, TheClientsChangeWaitsUntilTheQuestionIsAnswered) {
    const UnderCase& c = GetParam();
    const fs::path script = root() / "Close.klscpt";
    std::ofstream(script) << "getobject doc klapp.frontDocument\ndoc.close no\n";

    const std::string event = c.opener.event ? c.opener.event : "BIRT";
    std::string body = replaced(c.change.code, "{event}", std::to_string(indexOf(event)));
    body = replaced(body, "{other}", std::to_string(indexOf(event == "BIRT" ? "DEAT" : "BIRT")));
    body = replaced(body, "{script}", "'" + script.string() + "'");
    const std::string before = personText();

    // Everything while the question is up happens inside its loop: the
    // client's request comes, waits, and the user answers.
    bool answered = false;
    test::whenModal<QWidget>([&](QWidget& up) {
        client.emplace();
        ASSERT_TRUE(test::startPython(*client, code(body)));
        ASSERT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() > 0; }))
            << "the request reached the program and waits for the user";
        EXPECT_TRUE(up.isVisible());
        EXPECT_EQ(personText(), before) << "nothing changed under the question";
        EXPECT_EQ(client->state(), QProcess::Running) << "the client waits for its answer";
        answered = true;
        answerTheRest();
        if (auto* box = qobject_cast<QMessageBox*>(&up)) {
            const auto buttons = box->buttons();
            ASSERT_FALSE(buttons.isEmpty());
            buttons.at(c.answer % buttons.size())->click();
        } else if (auto* panel = qobject_cast<QFileDialog*>(&up)) {
            if (c.answer % 2 == 0) {
                panel->reject();
            } else {
                panel->selectFile(QString::fromStdString((root() / "sa1.gedpkg").string()));
                static_cast<QDialog*>(panel)->accept();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(&up)) {
            dialog->reject();
        }
    });
    c.opener.open(*this);
    ASSERT_TRUE(test::spinUntil([&] { return answered; })) << "the question came up";
    ASSERT_TRUE(client.has_value());
    const test::Ran ran = test::finished(*client);
    EXPECT_EQ(ran.err.find("NoReply"), std::string::npos) << ran.err;
    // What the client left (its word that it left the bus) waits only for
    // what the answer raised next.
    EXPECT_TRUE(test::spinUntil([] { return MainThreadHold::heldForUserCount() == 0; }));
    // The program goes on, and a client is served at once again.
    const test::Ran after = test::runPython("import kinlore\nprint(len(kinlore.application().documents))\n");
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

// With no question up a client's merge or deletion acts at once; a value
// still typed in the window of the record that goes is quoted to the user,
// not dropped without a word.
TEST_F(ClientUnderAQuestion, TypingInARecordAClientMergesAwayOrDeletesIsTold) {
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        // Not his wife: a merge of two people holding places in one family
        // is refused.
        {"merged into another", "d.record('@I10@').command('handleMergeRecordsScriptCommand', otherRecord='@I1@', "
                                "forceit=True)\n"},
        {"deleted", "d.record('@I1@').delete()\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* person = recordWindow("@I1@");
        ASSERT_NE(person, nullptr);
        QLineEdit* field = test::lineUnder<EditPlaceCell>(*person, "BIRT");
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "Holloway, Vessland");
        std::string told;
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            told = (box.text() + " " + box.informativeText()).toStdString();
            box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok)->click() : box.buttons().front()->click();
        });
        const test::Ran ran = python(c.code);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        ASSERT_TRUE(test::spinUntil([&] { return !told.empty(); })) << "the typing went without a word";
        EXPECT_NE(told.find("\u201CHolloway, Vessland\u201D"), std::string::npos) << told;
        test::cancelModalWaits();
        // The next case starts from the database as it was.
        while (document->undoManager()->canUndo()) document->undoManager()->undo();
        // The record window rebuilds what the undo brought back first.
        ASSERT_TRUE(test::spinUntil([&] {
            for (const auto& shown : indexWindow()->documentWindows().windowControllers())
                if (auto* handle = dynamic_cast<BrowserController::Handle*>(shown.get());
                    handle && handle->controller()->needsReload())
                    return false;
            return true;
        }));
    }
}

std::vector<UnderCase> everyOpenerAndChange() {
    std::vector<UnderCase> cases;
    for (const Opener& opener : kOpeners) {
        int answer = 0;
        for (const Change& change : kChanges) cases.push_back({opener, change, answer++});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachQuestion, ClientUnderAQuestion, ::testing::ValuesIn(everyOpenerAndChange()),
                         [](const auto& info) {
                             return std::string(info.param.opener.name) + info.param.change.name;
                         });

}  // namespace
}  // namespace kl
