// Deleting thousands of records from the index window, and the Edit menu's
// Undo and Redo of it, run a part at a time: the windows are served between
// the parts, a client's request asked for meanwhile (a change or a read)
// begins only once the command is over, and the database ends as a
// deletion made at once leaves it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/ProgressController.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/WindowSystemKeys.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/SlicedWork.h"
#include "foundation/MainThreadHold.h"
#include "foundation/UndoManager.h"
#include "index/IndexController.h"
#include "index/IndexMenuValidation.h"
#include "index/ui/IndexWindowFixture.h"
#include "model/GEDCOMRecord.h"
#include "support/Scene.h"
#include "support/WindowSystemInput.h"

namespace kl {
namespace {

using Tag = IndexMenuValidation::Tag;
namespace ws = test::window_system;

// Families of a father, a mother and a child, each person linked from a
// neighbour too: every deletion leaves lines to take out of those left.
std::string families(long people) {
    std::string text;
    for (long family = 1; family <= people / 3; ++family) {
        const long first = (family - 1) * 3 + 1;
        for (long k = 0; k < 3; ++k) {
            const long person = first + k;
            text += "0 @I" + std::to_string(person) + "@ INDI\n1 NAME Given" + std::to_string(person) + " /Fam" +
                    std::to_string(family) + "/\n1 SEX " + (k == 1 ? "F" : "M") + "\n";
            text += (k < 2 ? "1 FAMS @F" : "1 FAMC @F") + std::to_string(family) + "@\n";
            if (person > 1) text += "1 ASSO @I" + std::to_string(person - 1) + "@\n2 RELA Neighbour\n";
        }
        text += "0 @F" + std::to_string(family) + "@ FAM\n1 HUSB @I" + std::to_string(first) + "@\n1 WIFE @I" +
                std::to_string(first + 1) + "@\n1 CHIL @I" + std::to_string(first + 2) + "@\n";
    }
    return text;
}

class ManyRecordsCommands : public test::IndexWindowFixture {
protected:
    static constexpr long kPeople = 3 * 2000;
    static_assert(kPeople >= static_cast<long>(IndexController::kDeleteInSlicesFrom));

    void SetUp() override {
        IndexWindowFixture::SetUp();
        // Short parts: the windows are served many times in each command.
        SlicedWork::setSliceForTests(std::chrono::milliseconds(1));
        // The panels and waits of the program's windows, under the index
        // window's own.
        doc = std::make_unique<GEDCOMDocument>();
        doc->setUI(&ui);
        doc->undo().disableUndoRegistration();
        doc->gedcomModel().setInputGed("0 HEAD\n1 CHAR UTF-8\n" + families(kPeople) + "0 TRLR\n");
        doc->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        doc->undo().enableUndoRegistration();
        window = std::make_unique<IndexWindow>(*doc, styles, *defaults);
        window->show();
        settle();
        window->controller().selectRecordType("INDI");
        settle();
    }
    void TearDown() override {
        SlicedWork::setSliceForTests(std::nullopt);
        IndexWindowFixture::TearDown();
    }
    std::size_t persons() const { return doc->gedcomModel().numberOfType("INDI"); }
    std::map<std::string, std::string> texts() const {
        std::map<std::string, std::string> all;
        for (const auto& record : doc->gedcomModel().recordsIndex().collectRecords(std::nullopt))
            all[record->grecordID()] = record->gedcomString();
        return all;
    }
    // What two clients saw as their requests began: one asking for a
    // change, one only reading.
    struct ClientsSaw {
        std::optional<std::size_t> changing;
        std::optional<std::size_t> reading;
    };
    // Runs the command while a timer of the windows counts the persons
    // each time it is served, and two clients ask as soon as the command
    // has begun.
    ClientsSaw whileServed(const std::function<void()>& command) {
        seen.clear();
        ClientsSaw saw;
        MainThreadHold::Worker changing;
        MainThreadHold::Worker reading;
        auto ask = [this](MainThreadHold::Use use, std::optional<std::size_t>& count) {
            MainThreadHold hold(use);
            if (hold.take()) count = persons();
            hold.release();
        };
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            seen.push_back(persons());
            if (changing.joinable()) return;
            changing.start([&] { ask(MainThreadHold::Use::Change, saw.changing); });
            reading.start([&] { ask(MainThreadHold::Use::ReadOnly, saw.reading); });
        });
        tick.start();
        command();
        tick.stop();
        changing.join();
        reading.join();
        return saw;
    }
    // Whether the windows were served while the command was half done.
    bool servedHalfWay() const {
        for (const std::size_t count : seen)
            if (count > 0 && count < static_cast<std::size_t>(kPeople)) return true;
        return false;
    }

    std::vector<std::size_t> seen;
    // The program's own: the steps run on the main thread, between its
    // events.
    QtDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    QtDocumentUI ui;
};

TEST_F(ManyRecordsCommands, DeletionUndoAndRedoServeTheWindowsAndHoldClientsUntilDone) {
    const auto before = texts();
    window->recordsTable()->selectAll();
    settle();
    ASSERT_EQ(window->controller().selectedRecords().size(), static_cast<std::size_t>(kPeople));

    struct Step {
        const char* name;
        std::function<void()> command;
        std::size_t after;
    };
    const std::vector<Step> steps{
        {"delete", [&] { window->performCommand(Tag::DeleteRecords); }, 0},
        {"undo", [&] { pickEditItem(QKeySequence(Qt::CTRL | Qt::Key_Z)); }, static_cast<std::size_t>(kPeople)},
        {"redo", [&] { pickEditItem(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const ClientsSaw saw = whileServed(step.command);
        EXPECT_EQ(persons(), step.after);
        EXPECT_TRUE(servedHalfWay());
        // The clients' requests began only once the command was whole.
        EXPECT_EQ(saw.changing, std::optional<std::size_t>(step.after));
        EXPECT_EQ(saw.reading, std::optional<std::size_t>(step.after));
        settle();
    }
    pickEditItem(QKeySequence(Qt::CTRL | Qt::Key_Z));
    settle();
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(doc->undo().undoActionName(), "");
}

// While the deletion's panel holds the windows, the user goes to another
// window and types there, and types on once the panel is gone. A click
// into its date that the panel refused leaves its focus in its name, which
// the user never clicked: no key, during the deletion or after it, lands
// there. Where the user had typed in its date before the deletion, and
// went back to the window by its title bar, the keys after the panel go on
// in the date.
struct KeysCase {
    const char* name;
    bool typedInTheDateBefore;
    const char* nameAfter;
    const char* dateAfter;
};

class KeysAfterThePanel : public ManyRecordsCommands, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(KeysAfterThePanel, LandOnlyWhereTheUserTyped) {
    const KeysCase& c = GetParam();
    QWidget other;
    auto* name = new QLineEdit("Wren /Ashby/", &other);
    auto* date = new QLineEdit("1950", &other);
    date->move(0, 40);
    other.resize(300, 100);
    other.show();
    settle();
    // Where the user clicks and types is watched from the program's start.
    watchInputTimes();
    if (c.typedInTheDateBefore) {
        ws::activate(other);
        ASSERT_TRUE(test::processUntil([&] { return other.isActiveWindow(); }));
        ws::click(*date);
        ASSERT_TRUE(test::processUntil([&] { return date->hasFocus(); }));
        ws::pressAt(nullptr, Qt::Key_A, Qt::ControlModifier);
        ws::typeAt(nullptr, "5 MAY 19");
        ASSERT_TRUE(test::processUntil([&] { return date->text() == "5 MAY 19"; }));
    } else {
        name->setFocus();
    }
    window->activateWindow();
    window->recordsTable()->selectAll();
    settle();
    const auto panelUp = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<ProgressController*>(top) && top->isVisible()) return true;
        return false;
    };
    test::Scene scene;
    scene.then([&] { window->performCommand(Tag::DeleteRecords); })
        .then(
            [&] {
                // A click into the date, or on the title bar: a desktop gives
                // the window clicked the keyboard.
                if (!c.typedInTheDateBefore) ws::click(*date);
                ws::activate(other);
                ws::typeAt(nullptr, c.typedInTheDateBefore ? "cd" : "5 MAY 19");
            },
            panelUp)
        .then([&] { ws::typeAt(nullptr, "60"); },
              [&] { return persons() == 0 && !panelUp() && QWindowSystemInterface::windowSystemEventsQueued() == 0; })
        .then(
            [&] {
                EXPECT_EQ(name->text().toStdString(), c.nameAfter);
                EXPECT_EQ(date->text().toStdString(), c.dateAfter);
            },
            [] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
    ASSERT_TRUE(scene.play());
}

INSTANTIATE_TEST_SUITE_P(
    ManyRecordsCommands, KeysAfterThePanel,
    ::testing::Values(KeysCase{"AClickIntoTheDateRefused", false, "Wren /Ashby/", "1950"},
                      KeysCase{"BackByTheTitleBarToTheDateTypedInBefore", true, "Wren /Ashby/", "5 MAY 1960"}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kl
