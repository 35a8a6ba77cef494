// A quit or a close that meets a value still typed in a record window (a
// new place name, an invalid date) first stores it, its question answered,
// and only then asks about the databases edited: one that the answer
// changed is asked about and saved with it, one that it left as it was is
// closed unasked, and Try Again keeps the program, the database and the
// typing. Ctrl+Q at the record window or at the index window, Ctrl+W at the
// index window and SIGTERM all do so, on a database edited before and not.
#include "AppOnTheBus.h"
#include "RecordWindowFields.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

#include "app/ui/TerminationSignal.h"
#include "browser/ui/BrowserController.h"
#include "browser/ui/QtModelAlerts.h"
#include "cells/CustomCell.h"
#include "cells/EditDateCell.h"
#include "cells/EditPlaceCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/QtCellView.h"
#include "foundation/Reclaimer.h"
#include "foundation/UserDefaults.h"
#include "index/DocumentWindows.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::Ran;

const QString kEndQuestionStart = "Do you want to save the changes made to the document";
constexpr const char* kTypedPlace = "Newtown, Vessland";
constexpr const char* kTypedDate = "31 FEB 1950";
constexpr const char* kStoredDeath = "@#DJULIAN@ 22 NOV 1791";

enum class Door { CtrlQAtRecordWindow, CtrlQAtIndexWindow, CtrlWAtIndexWindow, Sigterm };
enum class Typed { Place, Date };

const char* doorName(Door door) {
    switch (door) {
    case Door::CtrlQAtRecordWindow: return "CtrlQAtRecordWindow";
    case Door::CtrlQAtIndexWindow: return "CtrlQAtIndexWindow";
    case Door::CtrlWAtIndexWindow: return "CtrlWAtIndexWindow";
    default: return "Sigterm";
    }
}

struct QuitCase {
    Door door;
    Typed typed;
    bool editedBefore;
    const char* answer;  // to the typing's question
    // What the answer leaves: the typed value stored, the typing kept in
    // the field (Try Again), or the old value back.
    enum { Stored, Kept, Reverted } outcome;
    QMessageBox::StandardButton saveAnswer;
};

void PrintTo(const QuitCase& c, std::ostream* out) {
    *out << doorName(c.door) << (c.typed == Typed::Place ? " place " : " date ") << (c.editedBefore ? "edited " : "")
         << c.answer;
}

std::string packageText(const fs::path& package) {
    for (const auto& entry : fs::directory_iterator(package))
        if (entry.path().extension() == ".ged") {
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    return {};
}

class QuitOverTyping : public test::AppOnTheBus, public ::testing::WithParamInterface<QuitCase> {
protected:
    void SetUp() override {
        UserDefaults::configureStandard(UserDefaults::defaultDomain, root() / "standard");
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        ModelAlerts::install(std::make_shared<QtModelAlerts>());
        IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
        openSample();
        if (HasFatalFailure()) return;
        package = root() / "Brennow.gedpkg";
        if (GetParam().editedBefore) {
            const Ran edited = test::runPython(
                "import kinlore\napp = kinlore.application()\n"
                "[d for d in app.documents if d.name.startswith('Brennow')][0].make('indiRecords', name='Ida "
                "/Quitman/')\n");
            ASSERT_EQ(edited.exitCode, 0) << edited.err;
            ASSERT_TRUE(document->isDocumentEdited());
        }
        before = packageText(package);
        director.setInterval(5);
        QObject::connect(&director, &QTimer::timeout, [this] { direct(); });
        termination.emplace([this] { application->quit(); });
    }
    void TearDown() override {
        termination.reset();
        if (!application) {
            AppOnTheBus::TearDown();
            return;
        }
        const std::vector<GEDCOMDocument*> open = application->docController().documents();
        if (std::find(open.begin(), open.end(), document) == open.end()) document = nullptr;
        // A field kept by Try Again asks again as the database closes: its
        // typing goes.
        leaving = true;
        if (!director.isActive()) director.start();
        AppOnTheBus::TearDown();
        director.stop();
        IndexWindow::installBrowserFactory(nullptr);
        ModelAlerts::install(nullptr);
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        Reclaimer::setProcessEnding(false);
    }

    IndexWindow* indexWindow() {
        return document ? dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document))
                        : nullptr;
    }
    BrowserController* recordWindow(const std::string& id) {
        IndexWindow* index = indexWindow();
        return index ? test::openRecordWindow(*index, *document, id) : nullptr;
    }
    std::optional<std::string> lineOf(const std::string& event, const std::string& tag) {
        auto record = document->gedcomModel().recordWithID("@I1@");
        auto structure = record ? record->findChild(event, false) : nullptr;
        auto line = structure ? structure->findChild(tag, false) : nullptr;
        if (!line) return std::nullopt;
        return std::string(line->contents());
    }

    // Answers the typing's question as the case says, and the end's
    // question about saving, each on a turn of its own.
    void direct() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == acting_) return;
        const auto clickLater = [this, box](QAbstractButton* button) {
            acting_ = box;
            QTimer::singleShot(0, box, [button] { button->click(); });
        };
        if (leaving) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == EditDateCell::kRevert || button->text() == "Create") {
                    clickLater(button);
                    return;
                }
        }
        if (box->text().startsWith(kEndQuestionStart)) {
            asked.push_back(box->text().toStdString());
            clickLater(box->button(GetParam().saveAnswer));
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == GetParam().answer) {
                typingAsked = true;
                clickLater(button);
                return;
            }
    }

    fs::path package;
    std::string before;
    std::optional<TerminationSignal> termination;
    QTimer director;
    QPointer<QWidget> acting_;
    bool typingAsked = false;
    bool leaving = false;
    std::vector<std::string> asked;
};

TEST_P(QuitOverTyping, TheTypingIsStoredBeforeTheEditedDatabasesAreCounted) {
    const QuitCase& c = GetParam();
    BrowserController* person = recordWindow("@I1@");
    ASSERT_NE(person, nullptr);
    QLineEdit* field = c.typed == Typed::Place ? test::lineUnder<EditPlaceCell>(*person, "BIRT")
                                               : test::lineUnder<EditDateCell>(*person, "DEAT");
    ASSERT_NE(field, nullptr);
    const QString typed = c.typed == Typed::Place ? kTypedPlace : kTypedDate;
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);

    director.start();
    switch (c.door) {
    case Door::CtrlQAtRecordWindow:
        QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
        break;
    case Door::CtrlQAtIndexWindow:
    case Door::CtrlWAtIndexWindow: {
        // A click into the index window, then the key there.
        IndexWindow* index = indexWindow();
        ASSERT_NE(index, nullptr);
        index->activateWindow();
        ASSERT_TRUE(test::spinUntil([&] { return index->isActiveWindow(); }));
        QWidget* at = QApplication::focusWidget() && QApplication::focusWidget()->window() == index
                          ? QApplication::focusWidget()
                          : index->recordsTable();
        QTest::mouseClick(at, Qt::LeftButton, {}, QPoint(2, 2));
        if (c.door == Door::CtrlQAtIndexWindow) {
            QTest::keyClick(at, Qt::Key_Q, Qt::ControlModifier);
            break;
        }
        // File > Close, the item Ctrl+W stands for.
        QAction* close = nullptr;
        for (QAction* top : index->menuBar()->actions())
            if (top->menu() && top->menu()->title() == "&File")
                for (QAction* item : top->menu()->actions())
                    if (item->shortcut() == QKeySequence(QKeySequence::Close)) close = item;
        ASSERT_NE(close, nullptr);
        close->trigger();
        break;
    }
    case Door::Sigterm:
        ::raise(SIGTERM);
        break;
    }
    const bool quits = c.door != Door::CtrlWAtIndexWindow;
    const auto open = [this] {
        const auto all = application->docController().documents();
        return std::find(all.begin(), all.end(), document) != all.end();
    };
    // Over when the program ended, the database closed, or (Try Again)
    // the question was answered and nothing more is asked.
    ASSERT_TRUE(test::spinUntil([&] {
        if (quits ? application->terminated() : !open()) return true;
        return typingAsked && !QApplication::activeModalWidget() && !application->quitting() &&
               c.outcome == QuitCase::Kept;
    }));
    director.stop();
    EXPECT_TRUE(typingAsked);

    const bool unsaved = c.editedBefore || c.outcome == QuitCase::Stored;
    if (c.outcome == QuitCase::Kept) {
        // Nothing asked, nothing closed, the typing still there to go on with.
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(application->terminated());
        ASSERT_TRUE(open());
        // A date stays as typed; a place's Try Again shows the stored
        // place again to choose another.
        if (c.typed == Typed::Date) {
            EXPECT_EQ(field->text(), typed);
        } else {
            EXPECT_NE(lineOf("BIRT", "PLAC"), kTypedPlace);
        }
        EXPECT_EQ(packageText(package), before);
        return;
    }
    ASSERT_EQ(asked.size(), unsaved ? 1u : 0u) << "asked exactly when something is unsaved";
    if (quits) {
        EXPECT_TRUE(application->terminated());
    }
    EXPECT_FALSE(open());
    document = nullptr;
    if (!unsaved || c.saveAnswer == QMessageBox::Discard) {
        EXPECT_EQ(packageText(package), before);
        return;
    }
    std::string error;
    document = test::openedDocument(application->docController(), package, &error);
    ASSERT_NE(document, nullptr) << error;
    if (c.typed == Typed::Place) {
        EXPECT_EQ(lineOf("BIRT", "PLAC"), c.outcome == QuitCase::Stored ? kTypedPlace : lineOf("BIRT", "PLAC"));
    } else {
        EXPECT_EQ(lineOf("DEAT", "DATE"), kStoredDeath);
    }
    if (c.editedBefore) {
        EXPECT_NE(packageText(package).find("Quitman"), std::string::npos) << "the earlier change was saved too";
    }
}

std::vector<QuitCase> everyDoorAndAnswer() {
    std::vector<QuitCase> cases;
    for (Door door : {Door::CtrlQAtRecordWindow, Door::CtrlQAtIndexWindow, Door::CtrlWAtIndexWindow, Door::Sigterm})
        for (bool edited : {false, true}) {
            cases.push_back({door, Typed::Place, edited, "Create", QuitCase::Stored, QMessageBox::Save});
            cases.push_back({door, Typed::Place, edited, "Change", QuitCase::Stored, QMessageBox::Discard});
            cases.push_back({door, Typed::Place, edited, "Try Again", QuitCase::Kept, QMessageBox::Save});
            cases.push_back({door, Typed::Date, edited, EditDateCell::kRevert, QuitCase::Reverted, QMessageBox::Save});
            cases.push_back({door, Typed::Date, edited, EditDateCell::kTryAgain, QuitCase::Kept, QMessageBox::Save});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachDoor, QuitOverTyping, ::testing::ValuesIn(everyDoorAndAnswer()), [](const auto& info) {
    const QuitCase& c = info.param;
    std::string name = std::string(doorName(c.door)) + (c.typed == Typed::Place ? "Place" : "Date") +
                       (c.editedBefore ? "Edited" : "Fresh");
    for (const char* at = c.answer; *at; ++at)
        if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
    return name;
});

}  // namespace
}  // namespace kl
