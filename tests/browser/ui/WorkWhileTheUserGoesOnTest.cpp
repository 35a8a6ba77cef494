// The user's keys and clicks given while the program works for itself: a
// save by each of its doors (Ctrl+S, File > Save, the autosave's tick, Save
// As, a client's save), an export (the user's and a client's), a merge of
// another file, a consolidation of multimedia and a large pane's rebuild,
// each held at its slow step until the input is in. The input is queued for
// the window system's windows as a desktop gives it, and acts where it was
// given, in order, as if the program were merely slow: a click takes the
// keys after it to the field, record window or database clicked; a menu
// opened by a right click is chosen by keys; a window's close button closes
// it; a single click stays single; a double click on an index row opens the
// row clicked; a click on the save's panel, come up over the field the user
// goes to, reaches that field. What is typed
// meanwhile is stored at once and stays a change to save; a save's file
// holds the records as they were when it began. A client's show of a record
// while the user types leaves the keys typed on in the field they type in.
// Work begun while a revert reads the saved version keeps the database from
// being reverted, and ends as at any other time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ui/ProgressController.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/ShownPanels.h"
#include "browser/ui/ValueFieldSupport.h"
#include "browser/ui/WorkFixture.h"
#include "cells/ui/KLTextField.h"
#include "document/AutosaveTimer.h"
#include "document/ConsolidationRun.h"
#include "document/ExportOptions.h"
#include "document/MergeController.h"
#include "foundation/MainThreadHold.h"
#include "index/DocumentScripting.h"
#include "model/GEDCOMStructure.h"
#include "support/LargeRecords.h"
#include "support/WindowSystemInput.h"

namespace kl {
// Named, not anonymous: the folder's tests are compiled in batches, and
// the helpers here share names with other files' own.
namespace work_while_the_user_goes_on {

namespace fs = std::filesystem;
namespace ws = test::window_system;

using work_fixture::fileText;
using work_fixture::Gate;
using work_fixture::stored;
using work_fixture::vessland;

class HandTimer : public AutosaveTimer {
public:
    void start(double, double, std::function<void()> action) override { action_ = std::move(action); }
    void stop() override { action_ = nullptr; }
    bool isRunning() const override { return action_ != nullptr; }
    void fire() {
        // A save restarts the timer while its action runs.
        const std::function<void()> action = action_;
        if (action) action();
    }

private:
    std::function<void()> action_;
};

// A click into `field`, Ctrl+A, `text` over what it shows, and Tab (none
// with `leave` false), all queued for its window at once.
void typeOver(QWidget& field, const QString& text, bool leave = true) {
    ws::click(field);
    ws::press(field, Qt::Key_A, Qt::ControlModifier);
    ws::type(field, text);
    if (leave) ws::press(field, Qt::Key_Tab);
}

// The user reads a menu when it shows, and goes down to the item whose
// title begins with `item` by keys, and takes it with Return (Escape when
// there is none), as the window system gives keys to an open menu.
struct MenuReader : QObject {
    explicit MenuReader(QString item) : item(std::move(item)) { qApp->installEventFilter(this); }
    ~MenuReader() override { qApp->removeEventFilter(this); }
    MenuReader(const MenuReader&) = delete;
    MenuReader& operator=(const MenuReader&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::Show) return false;
        int downs = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) continue;
            ++downs;
            if (action->text().startsWith(item)) {
                chosen = action->text();
                for (int i = 0; i < downs; ++i) ws::press(*menu, Qt::Key_Down);
                ws::press(*menu, Qt::Key_Return);
                return false;
            }
        }
        ws::press(*menu, Qt::Key_Escape);
        return false;
    }
    QString item;
    QString chosen;
};

// The doors of the work; each is held at the gate. SaveAs is a client's
// Save As to a path; FileSaveAs the user's, through the panel the fixture's
// prompts answer; CloseSave Ctrl+W in the index window, answered Save.
enum class Door {
    CtrlS,
    FileSave,
    Autosave,
    SaveAs,
    FileSaveAs,
    CloseSave,
    Export,
    Merge,
    Consolidation,
    ClientSave,
    ClientExport
};

class InputDuringWork : public ValueFields {
protected:
    struct Database {
        fs::path package;
        IndexWindow* index = nullptr;
        GEDCOMDocument* doc = nullptr;
        HandTimer* timer = nullptr;
        // The package's GEDCOM file once saved: under the package's name.
        fs::path gedcom() const { return package / (package.stem().string() + ".ged"); }
    };

    void SetUp() override {
        ValueFields::SetUp();
        // Each record in a window of its own.
        defaults->setObject(Value(false), "Reuse Windows");
        UserDefaults::standard().setObject(Value(1), "Autosave minutes");
        UserDefaults::standard().setObject(Value(false), "Autosave prompts");
    }
    void TearDown() override {
        gate.opened = true;
        for (std::thread& client : clients)
            if (client.joinable()) client.join();
        settle();
        sources.clear();
        consolidations.clear();
        ValueFields::TearDown();
    }

    // The sample package with Vessland's records as `name`, every save and
    // export of it held at the gate.
    Database openPackage(const std::string& name) {
        Database db;
        db.package = root() / (name + ".gedpkg");
        fs::copy(shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", db.package,
                 fs::copy_options::recursive);
        std::ofstream(db.package / "Brennow.ged", std::ios::trunc) << vessland();
        fs::create_directories(root() / "library" / "pictures");
        std::ofstream(root() / "library" / "pictures" / "portrait.txt") << "a portrait";
        db.index = open(db.package);
        if (!db.index) return db;
        db.doc = doc;
        readOpeningNotes();
        auto owned = std::make_unique<HandTimer>();
        db.timer = owned.get();
        db.doc->setAutosaveTimer(std::move(owned));
        db.doc->startAutoSaveTimer();
        db.doc->setMultimediaRoot({(root() / "library").string() + "/"});
        db.doc->setPathSync([this](const fs::path&) {
            gate.hold();
            return true;
        });
        db.doc->setExportPlacing([this] { gate.hold(); });
        return db;
    }
    BrowserController* recordWindow(Database& db, const std::string& id) {
        return recordWindowOf(*db.index, *db.doc, id);
    }
    // The input queued is all taken, and what it set off is done.
    static void taken() {
        test::processUntil([] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
        settle();
    }

    // One run of a door: told 1 done, 2 failed (with `why`); the file it
    // writes, none for a merge or a consolidation.
    struct Run {
        std::atomic<int> told{0};
        std::string why;
        fs::path file;
        fs::path gathered;
        void tell(bool done, const std::string& error) {
            why = error;
            told = done ? 1 : 2;
        }
    };
    void start(Door door, Database& db, BrowserController& window, Run& run, int round) {
        const std::string n = std::to_string(round);
        auto tell = [&run](bool done, const std::string& why) { run.tell(done, why); };
        switch (door) {
        case Door::CtrlS:
            run.file = db.gedcom();
            ws::press(window, Qt::Key_S, Qt::ControlModifier);
            break;
        case Door::FileSave: {
            run.file = db.gedcom();
            QAction* save = fileItem(window, "&Save");
            ASSERT_NE(save, nullptr);
            save->trigger();
            break;
        }
        case Door::Autosave:
            run.file = db.gedcom();
            db.timer->fire();
            break;
        case Door::SaveAs:
            run.file = root() / ("Saved As " + n + ".gedpkg") / ("Saved As " + n + ".ged");
            application->docController().saveDocumentTo(*db.doc, run.file.parent_path(), tell);
            break;
        case Door::FileSaveAs: {
            run.file = root() / ("Saved As " + n + ".gedpkg") / ("Saved As " + n + ".ged");
            chosenPackage = run.file.parent_path();
            QAction* saveAs = fileItem(window, "Save &As…");
            ASSERT_NE(saveAs, nullptr);
            saveAs->trigger();
            break;
        }
        case Door::CloseSave: {
            // Ctrl+W on a desktop: the keys the platform closes with.
            run.file = db.gedcom();
            const QKeyCombination close = QKeySequence::keyBindings(QKeySequence::Close).front()[0];
            ws::activate(*db.index);
            ws::press(*db.index, close.key(), close.keyboardModifiers());
            break;
        }
        case Door::Export:
            run.file = root() / ("Exported " + n + ".ged");
            db.doc->startExport(run.file, ExportOptions::currentChoice(), true, tell, true);
            break;
        case Door::Merge: {
            // File > Merge's answer: every record of another database.
            const fs::path text = root() / ("Merged " + n + ".ged");
            std::ofstream(text) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Merged" + n + " /Kin/\n0 TRLR\n";
            auto& source = sources.emplace_back(std::make_unique<GEDCOMDocument>());
            ASSERT_TRUE(source->readFromURL(text, GEDCOMDocument::kGEDCOMType));
            // Held in its worker's stage; the records are added on the main
            // thread after it.
            db.doc->setMergeStarting([this](MergeController& merge) {
                merge.setStageStarted([this](MergeController&, int32_t step) {
                    if (step == MergeController::Collecting) gate.hold();
                });
            });
            db.index->mergeRecords(MergeAnswer{source.get(), 0, std::nullopt, "Imported " + n, {}},
                                   [&run](bool added) { run.tell(added, ""); });
            break;
        }
        case Door::Consolidation: {
            run.gathered = root() / ("Gathered " + n);
            fs::create_directories(run.gathered);
            auto& consolidation =
                consolidations.emplace_back(std::make_unique<ConsolidationRun>(*db.doc, run.gathered.string(), true, true));
            consolidation->setRecordHandled([this](int) { gate.hold(); });
            consolidation->start([&run] { run.tell(true, ""); });
            break;
        }
        case Door::ClientSave:
        case Door::ClientExport: {
            // A bus client's request, answered once the work is taken in.
            std::shared_ptr<DocumentScripting> scripting = db.index->controller().scriptDocument();
            const bool save = door == Door::ClientSave;
            run.file = save ? db.gedcom() : root() / ("Client export " + n + ".ged");
            clients.emplace_back([scripting, save, &run] {
                if (save) {
                    const auto failure = scripting->saveForScript("");
                    run.tell(!failure, failure.value_or(""));
                } else {
                    std::string loss, failure;
                    const bool written = scripting->exportFinally(run.file.string(), ExportOptions::currentChoice(),
                                                                  &loss, &failure);
                    run.tell(written, failure);
                }
            });
            break;
        }
        }
    }
    // Whether the run is over and taken in.
    bool over(Door door, Database& db, const Run& run) const {
        switch (door) {
        case Door::CtrlS:
        case Door::FileSave:
        case Door::Autosave:
        case Door::FileSaveAs:
            return gate.reached && !db.doc->workUnderWay();
        case Door::CloseSave: {
            // Over once the database is closed.
            const std::vector<GEDCOMDocument*> open = application->docController().documents();
            return gate.reached && std::find(open.begin(), open.end(), db.doc) == open.end();
        }
        default:
            return run.told != 0 && !db.doc->workUnderWay();
        }
    }
    void joinClients() {
        for (std::thread& client : clients)
            if (client.joinable()) client.join();
        clients.clear();
    }

    Gate gate;
    std::vector<std::thread> clients;
    // The databases merged from.
    std::vector<std::unique_ptr<GEDCOMDocument>> sources;
    // Where the Save As panel is answered to save.
    fs::path chosenPackage;
    std::vector<std::unique_ptr<ConsolidationRun>> consolidations;
};

struct DoorCase {
    const char* name;
    Door door;
};

void PrintTo(const DoorCase& door, std::ostream* out) { *out << door.name; }

class InputDuringEachDoor : public InputDuringWork, public ::testing::WithParamInterface<DoorCase> {};

// Wren's birth typed and stored, then the door's work, held at its slow
// step; meanwhile the user's input, given as the window system gives it:
// - a click into a death date (Wren's own, in Ada's window, in Ada's
//   window of another database), Ctrl+A, a date, Tab: the date is stored
//   there while the work runs, and nowhere else;
// - a right click on Wren's birth date and its menu read and chosen by keys
//   (Down to "Convert to Julian", Return): the birth is stored converted,
//   no key typed into the field;
// - the close button of Ada's window, then a click into Wren's death date
//   and keys: her window closes, the keys go into his death, none into her.
// The database given the input stays a change to save, and a file the
// work writes holds Wren's birth as it was when the work began.
TEST_P(InputDuringEachDoor, InputGivenWhileItRunsActsWhereItWasGiven) {
    const Door door = GetParam().door;
    Database first = openPackage("Vessland");
    ASSERT_NE(first.doc, nullptr);
    Database second = openPackage("Vessland copy");
    ASSERT_NE(second.doc, nullptr);
    BrowserController* wren = recordWindow(first, "@I1@");
    BrowserController* ada = recordWindow(first, "@I2@");
    BrowserController* otherAda = recordWindow(second, "@I2@");
    ASSERT_TRUE(wren && ada && otherAda);

    enum class Input { SameWindow, OtherWindow, OtherDatabase, RightClickMenu, CloseButton };
    struct Case {
        const char* name;
        Input input;
    } cases[] = {{"a click into another field of the same record window, then keys", Input::SameWindow},
                 {"a click into another record window, then keys", Input::OtherWindow},
                 {"a click into another database's record window, then keys", Input::OtherDatabase},
                 {"a right click on the birth date, its menu chosen by keys", Input::RightClickMenu},
                 // Last: Ada's window is gone after it.
                 {"the close button of Ada's window, then a click into Wren's and keys", Input::CloseButton}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const std::string born = std::to_string(round) + " MAR 1777";
        QLineEdit* birth = dateField(*wren, "BIRT");
        ASSERT_NE(birth, nullptr);
        typeOver(*birth, QString::fromStdString(born));
        ASSERT_TRUE(test::processUntil([&] { return stored(*first.doc, "@I1@", {"BIRT", "DATE"}) == born; }));
        taken();
        ASSERT_TRUE(first.doc->isDocumentEdited());

        // Where the keys go: a death date, unless the menu is chosen.
        const bool typesADeath = c.input != Input::RightClickMenu;
        Database& there = c.input == Input::OtherDatabase ? second : first;
        BrowserController* window = c.input == Input::OtherWindow     ? ada
                                    : c.input == Input::OtherDatabase ? otherAda
                                                                      : wren;
        const std::string id = window == wren ? "@I1@" : "@I2@";
        struct Death {
            GEDCOMDocument* doc;
            const char* id;
            std::string date;
        } deaths[] = {{first.doc, "@I1@", stored(*first.doc, "@I1@", {"DEAT", "DATE"})},
                      {first.doc, "@I2@", stored(*first.doc, "@I2@", {"DEAT", "DATE"})},
                      {second.doc, "@I2@", stored(*second.doc, "@I2@", {"DEAT", "DATE"})}};
        const std::string adasName = stored(*first.doc, "@I2@", {"NAME"});
        const std::string died = std::to_string(round) + " MAY 1960";
        QPointer<BrowserController> closing(ada);
        MenuReader reader("Convert to Julian");

        gate.reset();
        Run run;
        start(door, first, *wren, run, round);
        ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); })) << "the work never came to its slow step";
        switch (c.input) {
        case Input::RightClickMenu:
            ws::click(*dateField(*wren, "BIRT"), Qt::RightButton);
            EXPECT_TRUE(test::processUntil([&] { return stored(*first.doc, "@I1@", {"BIRT", "DATE"}) != born; }))
                << "nothing was chosen while the work ran";
            break;
        case Input::CloseButton:
            ws::closeButton(*ada);
            typeOver(*dateField(*wren, "DEAT"), QString::fromStdString(died));
            EXPECT_TRUE(test::processUntil([&] { return closing.isNull() || !closing->isVisible(); }))
                << "the window stayed while the work ran";
            break;
        default:
            typeOver(*dateField(*window, "DEAT"), QString::fromStdString(died));
            break;
        }
        if (typesADeath) {
            EXPECT_TRUE(test::processUntil([&] { return stored(*there.doc, id, {"DEAT", "DATE"}) == died; }))
                << "stored while the work runs: " << stored(*there.doc, id, {"DEAT", "DATE"});
        }
        taken();
        const std::string birthNow = stored(*first.doc, "@I1@", {"BIRT", "DATE"});
        if (c.input == Input::RightClickMenu) {
            EXPECT_TRUE(reader.chosen.startsWith("Convert to Julian")) << reader.chosen.toStdString();
            EXPECT_NE(birthNow.find("JULIAN"), std::string::npos) << birthNow;
            EXPECT_NE(birthNow.find("1777"), std::string::npos) << birthNow;
        } else {
            EXPECT_EQ(birthNow, born) << "the keys went into the field left";
        }
        gate.opened = true;
        ASSERT_TRUE(test::processUntil([&] { return over(door, first, run); })) << "the work never ended";
        joinClients();
        settle();

        EXPECT_NE(run.told, 2) << run.why;
        EXPECT_EQ(stored(*first.doc, "@I1@", {"BIRT", "DATE"}), birthNow);
        if (typesADeath) {
            EXPECT_EQ(stored(*there.doc, id, {"DEAT", "DATE"}), died);
        }
        for (const Death& d : deaths)
            if (!typesADeath || d.doc != there.doc || d.id != id) {
                EXPECT_EQ(stored(*d.doc, d.id, {"DEAT", "DATE"}), d.date) << d.id;
            }
        EXPECT_EQ(stored(*first.doc, "@I2@", {"NAME"}), adasName);
        if (c.input == Input::CloseButton) {
            EXPECT_TRUE(closing.isNull() || !closing->isVisible());
        }
        EXPECT_TRUE(there.doc->isDocumentEdited()) << "the input given during the work is a change to save";
        if (!run.file.empty()) {
            const std::string written = fileText(run.file);
            EXPECT_NE(written.find("2 DATE " + born + "\n"), std::string::npos) << run.file << "\n" << written;
            EXPECT_EQ(written.find("2 DATE " + died), std::string::npos) << run.file << "\n" << written;
        }
        if (door == Door::Merge) {
            bool merged = false;
            for (const auto& person : first.doc->gedcomModel().recordsOfType("INDI"))
                if (stored(*first.doc, person->grecordID(), {"NAME"}) == "Merged" + std::to_string(round) + " /Kin/")
                    merged = true;
            EXPECT_TRUE(merged) << "the merge's records were not added";
        }
        if (door == Door::Consolidation) {
            bool copied = false;
            for (const auto& entry : fs::recursive_directory_iterator(run.gathered))
                if (entry.path().filename() == "portrait.txt") copied = true;
            EXPECT_TRUE(copied) << "the picture was not gathered";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Doors, InputDuringEachDoor,
    ::testing::Values(DoorCase{"CtrlS", Door::CtrlS},
                      DoorCase{"FileSave", Door::FileSave},
                      DoorCase{"AutosaveTick", Door::Autosave},
                      DoorCase{"SaveAs", Door::SaveAs},
                      DoorCase{"Export", Door::Export},
                      DoorCase{"Merge", Door::Merge},
                      DoorCase{"Consolidation", Door::Consolidation},
                      DoorCase{"ClientSave", Door::ClientSave},
                      DoorCase{"ClientExport", Door::ClientExport}),
    [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

// Wren's birth and death dates as a written GEDCOM file holds them.
struct Dates {
    std::string birth;
    std::string death;
    bool operator==(const Dates&) const = default;
};

void PrintTo(const Dates& dates, std::ostream* out) { *out << "born " << dates.birth << ", died " << dates.death; }

Dates wrensDates(const std::string& text) {
    const std::size_t at = text.find("@I1@ INDI");
    if (at == std::string::npos) return {"(no record)", "(no record)"};
    const std::size_t end = text.find("\n0 ", at);
    const std::string record = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const auto date = [&record](const std::string& event) {
        const std::size_t line = record.find("\n1 " + event + "\n");
        if (line == std::string::npos) return std::string("(none)");
        const std::size_t next = record.find("\n1 ", line + 1);
        const std::size_t found = record.find("\n2 DATE ", line);
        if (found == std::string::npos || found > next) return std::string("(none)");
        const std::size_t from = found + 8;
        return record.substr(from, record.find('\n', from) - from);
    };
    return {date("BIRT"), date("DEAT")};
}

class WhileADoorWrites : public InputDuringWork, public ::testing::WithParamInterface<DoorCase> {};

// Wren's birth typed and stored, then the door's work, held while it
// writes; meanwhile the user edits his death date, undoes the birth the
// snapshot holds (and then edits, or redoes it), saves again with Ctrl+S,
// or saves the database as another package. Afterwards the door's file
// holds the snapshot, the database every change made meanwhile, its file
// is the package it was last saved as, and it is marked changed (in its
// window's title too) exactly when its records differ from that file's.
TEST_P(WhileADoorWrites, TheDatabaseIsMarkedSavedOnlyWhenItHoldsWhatItsFileHolds) {
    const Door door = GetParam().door;
    Database db = openPackage("Vessland");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    ASSERT_NE(wren, nullptr);
    fs::path databaseFile = db.package;

    enum class Meanwhile { Edit, Undo, UndoThenEdit, UndoAndRedo, SecondSave, SaveAs };
    struct Case {
        const char* name;
        Meanwhile meanwhile;
    } cases[] = {{"an edit", Meanwhile::Edit},
                 {"an Undo of the birth the snapshot holds", Meanwhile::Undo},
                 {"that Undo, then an edit", Meanwhile::UndoThenEdit},
                 {"that Undo, then Redo", Meanwhile::UndoAndRedo},
                 {"an edit, then a second Ctrl+S", Meanwhile::SecondSave},
                 // Last: the database is another package after it.
                 {"an edit, then Save As", Meanwhile::SaveAs}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const std::string n = std::to_string(round);
        const Dates before{stored(*db.doc, "@I1@", {"BIRT", "DATE"}), stored(*db.doc, "@I1@", {"DEAT", "DATE"})};
        const std::string born = n + " MAR 1777";
        const std::string died = n + " MAY 1960";
        typeOver(*dateField(*wren, "BIRT"), QString::fromStdString(born));
        ASSERT_TRUE(test::processUntil([&] { return stored(*db.doc, "@I1@", {"BIRT", "DATE"}) == born; }));
        taken();

        gate.reset();
        Run run;
        start(door, db, *wren, run, round);
        ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); })) << "the work never came to its slow step";
        const auto birthIs = [&](const std::string& date) {
            return test::processUntil([&] { return stored(*db.doc, "@I1@", {"BIRT", "DATE"}) == date; });
        };
        const auto undo = [&] {
            ws::press(*wren, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(birthIs(before.birth)) << "not undone while the work ran";
        };
        const auto typeDeath = [&] {
            typeOver(*dateField(*wren, "DEAT"), QString::fromStdString(died));
            EXPECT_TRUE(test::processUntil([&] { return stored(*db.doc, "@I1@", {"DEAT", "DATE"}) == died; }))
                << "not stored while the work ran";
        };
        Run savedAs;
        switch (c.meanwhile) {
        case Meanwhile::Edit: typeDeath(); break;
        case Meanwhile::Undo: undo(); break;
        case Meanwhile::UndoThenEdit:
            undo();
            typeDeath();
            break;
        case Meanwhile::UndoAndRedo:
            undo();
            ws::press(*wren, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_TRUE(birthIs(born)) << "not redone while the work ran";
            break;
        case Meanwhile::SecondSave:
            typeDeath();
            ws::press(*wren, Qt::Key_S, Qt::ControlModifier);
            break;
        case Meanwhile::SaveAs:
            typeDeath();
            savedAs.file = root() / ("Meanwhile " + n + ".gedpkg");
            application->docController().saveDocumentTo(
                *db.doc, savedAs.file, [&savedAs](bool done, const std::string& why) { savedAs.tell(done, why); });
            break;
        }
        taken();
        gate.opened = true;
        ASSERT_TRUE(test::processUntil([&] {
            return over(door, db, run) && (savedAs.file.empty() || savedAs.told != 0) && !db.doc->workUnderWay();
        })) << "the work never ended";
        joinClients();
        settle();

        EXPECT_NE(run.told, 2) << run.why;
        EXPECT_NE(savedAs.told, 2) << savedAs.why;
        // A second save writes the package the door's save wrote (a Save
        // As's, once it ran) again, with the edit.
        const bool writtenAgain = c.meanwhile == Meanwhile::SecondSave && door != Door::Export;
        EXPECT_EQ(wrensDates(fileText(run.file)), (Dates{born, writtenAgain ? died : before.death}))
            << "the snapshot";
        const bool undone = c.meanwhile == Meanwhile::Undo || c.meanwhile == Meanwhile::UndoThenEdit;
        const bool typed = c.meanwhile != Meanwhile::Undo && c.meanwhile != Meanwhile::UndoAndRedo;
        const Dates now{stored(*db.doc, "@I1@", {"BIRT", "DATE"}), stored(*db.doc, "@I1@", {"DEAT", "DATE"})};
        EXPECT_EQ(now, (Dates{undone ? before.birth : born, typed ? died : before.death}));

        if (door == Door::SaveAs) databaseFile = run.file.parent_path();
        if (!savedAs.file.empty()) databaseFile = savedAs.file;
        ASSERT_TRUE(db.doc->myFileName());
        EXPECT_EQ(*db.doc->myFileName(), databaseFile);
        const Dates inItsFile = wrensDates(fileText(databaseFile / (databaseFile.stem().string() + ".ged")));
        EXPECT_EQ(db.doc->isDocumentEdited(), now != inItsFile) << "its file holds " << testing::PrintToString(inItsFile);
        EXPECT_EQ(db.index->isWindowModified(), now != inItsFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, WhileADoorWrites,
                         ::testing::Values(DoorCase{"CtrlS", Door::CtrlS},
                                           DoorCase{"AutosaveTick", Door::Autosave},
                                           DoorCase{"SaveAs", Door::SaveAs},
                                           DoorCase{"ClientSave", Door::ClientSave},
                                           DoorCase{"Export", Door::Export}),
                         [](const ::testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

struct RevertCase {
    const char* name;
    Door door;
    // The work saves the database: it is then what its file holds.
    bool saves;
};

void PrintTo(const RevertCase& revert, std::ostream* out) { *out << revert.name; }

class WhileARevertReads : public InputDuringWork, public ::testing::WithParamInterface<RevertCase> {
protected:
    void SetUp() override {
        InputDuringWork::SetUp();
        DocController::Prompts prompts;
        prompts.confirmRevert = [](const QString&) { return true; };
        prompts.askSaveChanges = [this](const QString& name) {
            asked.push_back(name.toStdString());
            return answer;
        };
        prompts.savePath = [this](const QString&) { return std::optional<fs::path>(chosenPackage); };
        prompts.alert = [this](const QString& message, const QString& information) {
            alerts.push_back((message + " | " + information).toStdString());
        };
        application->docController().setPrompts(std::move(prompts));
    }
    // From now on the reads of a package (a revert's) are held until
    // `reading` opens, never a read of the file merged from.
    void holdPackageReads() {
        GEDCOMDocument::setReadStarting([this](const fs::path& path) {
            if (path.extension() == ".gedpkg") reading.hold();
        });
    }
    void TearDown() override {
        reading.opened = true;
        GEDCOMDocument::setReadStarting(nullptr);
        InputDuringWork::TearDown();
    }
    Gate reading;
    DocController::SaveAnswer answer = DocController::SaveAnswer::Save;
    std::vector<std::string> asked;
    std::vector<std::string> alerts;
};

// Wren's birth typed and stored, not saved; File > Revert to Saved, its
// read of the package held; meanwhile the door's work begins, and lasts
// past the read's end. The database is not reverted, and the user is told
// so; the work's end is taken in as at any other time: its file holds the
// birth typed, a save leaves the database saved on the package it wrote
// (closed, after a close's Save), a merge's records stay. Quit asks about
// the database exactly when it differs from its file.
TEST_P(WhileARevertReads, TheDatabaseIsKeptAndTheWorkEndsAsAtAnyOtherTime) {
    const RevertCase& c = GetParam();
    Database db = openPackage("Vessland");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    ASSERT_NE(wren, nullptr);
    const fs::path package = db.package;
    const std::string born = "3 MAR 1777";
    typeOver(*dateField(*wren, "BIRT"), QString::fromStdString(born));
    ASSERT_TRUE(test::processUntil([&] { return stored(*db.doc, "@I1@", {"BIRT", "DATE"}) == born; }));
    taken();
    ASSERT_TRUE(db.doc->isDocumentEdited());
    alerts.clear();

    holdPackageReads();
    QAction* revert = test::menuItem(*db.index, "&File", "Re&vert to Saved");
    ASSERT_NE(revert, nullptr);
    revert->trigger();
    ASSERT_TRUE(test::processUntil([&] { return reading.reached.load(); })) << "the revert never read";
    gate.reset();
    Run run;
    start(c.door, db, *wren, run, 1);
    ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); })) << "the work never came to its slow step";
    reading.opened = true;
    ASSERT_TRUE(test::processUntil([&] { return !application->docController().opening(); }))
        << "the revert never ended";
    settle();

    ASSERT_EQ(application->docController().documents(), std::vector<GEDCOMDocument*>{db.doc}) << "reverted";
    EXPECT_EQ(stored(*db.doc, "@I1@", {"BIRT", "DATE"}), born);
    EXPECT_EQ(alerts, std::vector<std::string>{"The document \u201CVessland\u201D was not reverted. | A save, an "
                                               "export, a merge or a consolidation of it ran while its saved version "
                                               "was read; it is kept as it is now."});

    gate.opened = true;
    ASSERT_TRUE(test::processUntil([&] { return over(c.door, db, run); })) << "the work never ended";
    joinClients();
    settle();
    EXPECT_NE(run.told, 2) << run.why;
    if (!run.file.empty()) {
        EXPECT_EQ(wrensDates(fileText(run.file)).birth, born) << run.file;
    }
    if (c.door == Door::CloseSave) {
        EXPECT_TRUE(application->docController().documents().empty()) << "the close's Save did not close it";
    } else {
        // Its file: the package a Save As wrote, else the one it was opened from.
        const bool savedAs = c.door == Door::SaveAs || c.door == Door::FileSaveAs;
        const fs::path file = savedAs ? run.file.parent_path() : package;
        ASSERT_TRUE(db.doc->myFileName());
        EXPECT_EQ(*db.doc->myFileName(), file);
        EXPECT_EQ(db.doc->isDocumentEdited(), !c.saves);
        EXPECT_EQ(db.index->isWindowModified(), !c.saves);
        EXPECT_EQ(stored(*db.doc, "@I1@", {"BIRT", "DATE"}), born);
    }
    if (c.door == Door::Merge) {
        bool merged = false;
        for (const auto& person : db.doc->gedcomModel().recordsOfType("INDI"))
            if (stored(*db.doc, person->grecordID(), {"NAME"}) == "Merged1 /Kin/") merged = true;
        EXPECT_TRUE(merged) << "the merge's records were dropped";
    }
    if (c.door == Door::Consolidation) {
        bool copied = false;
        for (const auto& entry : fs::recursive_directory_iterator(run.gathered))
            if (entry.path().filename() == "portrait.txt") copied = true;
        EXPECT_TRUE(copied) << "the picture was not gathered";
    }

    // Quit's question, answered Cancel.
    asked.clear();
    answer = DocController::SaveAnswer::Cancel;
    EXPECT_EQ(test::closedAll(application->docController()), c.saves);
    EXPECT_EQ(asked, c.saves ? std::vector<std::string>{} : std::vector<std::string>{"Vessland"});
}

INSTANTIATE_TEST_SUITE_P(
    Doors, WhileARevertReads,
    ::testing::Values(RevertCase{"CtrlS", Door::CtrlS, true},
                      RevertCase{"FileSave", Door::FileSave, true},
                      RevertCase{"ClientSave", Door::ClientSave, true},
                      RevertCase{"ClientSaveAs", Door::SaveAs, true},
                      RevertCase{"FileSaveAs", Door::FileSaveAs, true},
                      RevertCase{"CtrlWAnsweredSave", Door::CloseSave, true},
                      RevertCase{"FileMerge", Door::Merge, false},
                      RevertCase{"Consolidation", Door::Consolidation, false},
                      RevertCase{"Export", Door::Export, false},
                      RevertCase{"ClientExport", Door::ClientExport, false}),
    [](const ::testing::TestParamInfo<RevertCase>& info) { return std::string(info.param.name); });

// A bus client's change of Ada's death date while the work writes (the
// user's export, another client's export, Ctrl+S, Save As): the work keeps
// no records, since it writes what it took as it began, so the change is
// made at once, well within the time its caller gave, and the file holds
// the records as they were before it.
TEST_F(InputDuringWork, AClientsChangeWhileTheWorkWritesIsMadeAtOnce) {
    Database db = openPackage("Clients");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    ASSERT_NE(wren, nullptr);
    struct Change {
        std::atomic<bool> answered{false};
        bool made = false;
        MainThreadHold::Refusal refusal = MainThreadHold::Refusal::Ending;
    };
    int round = 0;
    for (const Door door : {Door::Export, Door::ClientExport, Door::CtrlS, Door::SaveAs}) {
        SCOPED_TRACE(static_cast<int>(door));
        ++round;
        const std::string died = std::to_string(round) + " JUN 1971";
        gate.reset();
        Run run;
        start(door, db, *wren, run, round);
        ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); })) << "the work never came to its slow step";
        auto change = std::make_shared<Change>();
        GEDCOMDocument* doc = db.doc;
        clients.emplace_back([change, doc, died] {
            const auto now = std::chrono::steady_clock::now();
            const MainThreadHold::ForClient client(MainThreadHold::Caller{now, now + std::chrono::seconds(20), {}});
            MainThreadHold hold;
            change->made = hold.take();
            if (change->made)
                doc->gedcomModel().recordWithID("@I2@")->firstChildWithTag("DEAT")->firstChildWithTag("DATE")->setContents(
                    died);
            else
                change->refusal = hold.refusal();
            change->answered = true;
        });
        EXPECT_TRUE(test::processUntil([&] { return change->answered.load(); })) << "the change waited for the work";
        EXPECT_FALSE(gate.opened) << "the work is still held";
        EXPECT_TRUE(change->made) << static_cast<int>(change->refusal);
        gate.opened = true;
        ASSERT_TRUE(test::processUntil([&] { return over(door, db, run); })) << "the work never ended";
        joinClients();
        settle();
        EXPECT_NE(run.told, 2) << run.why;
        EXPECT_EQ(stored(*db.doc, "@I2@", {"DEAT", "DATE"}), died);
        EXPECT_EQ(fileText(run.file).find(died), std::string::npos) << run.file;
        EXPECT_TRUE(db.doc->isDocumentEdited());
    }
}

// While Ctrl+S's save runs, a date typed into Ada's death date and not
// left, then a click on her window's close button: the window closes at
// once and stores the date, as Close does; the click into Wren's death date
// and the keys after it go there, none into Ada's record. The save's file
// holds neither.
TEST_F(InputDuringWork, AWindowsCloseButtonDuringASaveStoresWhatWasTypedThereAndClosesIt) {
    Database db = openPackage("Closing");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    BrowserController* ada = recordWindow(db, "@I2@");
    ASSERT_TRUE(wren && ada);
    QPointer<BrowserController> alive(ada);
    const std::string name = stored(*db.doc, "@I2@", {"NAME"});
    typeOver(*dateField(*wren, "BIRT"), "1 MAR 1777");
    ASSERT_TRUE(test::processUntil([&] { return stored(*db.doc, "@I1@", {"BIRT", "DATE"}) == "1 MAR 1777"; }));
    taken();

    gate.reset();
    Run run;
    start(Door::CtrlS, db, *wren, run, 1);
    ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); }));
    typeOver(*dateField(*ada, "DEAT"), "2 JUN 1961", false);
    ws::closeButton(*ada);
    typeOver(*dateField(*wren, "DEAT"), "5 MAY 1960");
    EXPECT_TRUE(test::processUntil([&] { return alive.isNull() || !alive->isVisible(); }))
        << "the window stayed while the save ran";
    EXPECT_TRUE(test::processUntil([&] { return stored(*db.doc, "@I1@", {"DEAT", "DATE"}) == "5 MAY 1960"; }))
        << stored(*db.doc, "@I1@", {"DEAT", "DATE"});
    taken();
    EXPECT_EQ(stored(*db.doc, "@I2@", {"DEAT", "DATE"}), "2 JUN 1961");
    gate.opened = true;
    ASSERT_TRUE(test::processUntil([&] { return over(Door::CtrlS, db, run); }));
    settle();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(stored(*db.doc, "@I2@", {"NAME"}), name);
    EXPECT_EQ(stored(*db.doc, "@I2@", {"DEAT", "DATE"}), "2 JUN 1961");
    EXPECT_EQ(stored(*db.doc, "@I1@", {"BIRT", "DATE"}), "1 MAR 1777");
    EXPECT_TRUE(db.doc->isDocumentEdited());
    const std::string written = fileText(run.file);
    EXPECT_NE(written.find("2 DATE 1 MAR 1777\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("2 JUN 1961"), std::string::npos) << written;
    EXPECT_EQ(written.find("5 MAY 1960"), std::string::npos) << written;
}

// A double click on Ada's row of the index window while a save runs and a
// client adds a person whose row comes before hers: the record window that
// opens is Ada's.
TEST_F(InputDuringWork, ADoubleClickOnAnIndexRowWhileAClientAddsARecordOpensTheRowClicked) {
    Database db = openPackage("Rows");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    ASSERT_NE(wren, nullptr);
    typeOver(*dateField(*wren, "DEAT"), "3 MAR 1751");
    ASSERT_TRUE(test::processUntil([&] { return stored(*db.doc, "@I1@", {"DEAT", "DATE"}) == "3 MAR 1751"; }));
    taken();
    const auto rowOf = [&](const std::string& id) {
        const auto listed = db.index->controller().listedRecords();
        for (std::size_t row = 0; row < listed.size(); ++row)
            if (listed[row]->grecordID() == id) return int(row);
        return -1;
    };
    const int row = rowOf("@I2@");
    ASSERT_GE(row, 0);
    QTableView* table = db.index->recordsTable();
    const QRect rect = table->visualRect(db.index->recordsModel()->index(row, 0));
    ASSERT_TRUE(rect.isValid());

    gate.reset();
    Run run;
    start(Door::FileSave, db, *wren, run, 1);
    ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); }));
    ws::pause();
    ws::doubleClick(*table->viewport(), rect.center());
    std::shared_ptr<DocumentScripting> scripting = db.index->controller().scriptDocument();
    std::atomic<bool> added{false};
    clients.emplace_back([scripting, &added] {
        scripting->createRecordInIS("INDI", "M", std::string("Aaron /Aabel/"));
        added = true;
    });
    const auto opened = [&] {
        std::vector<std::string> ids;
        for (BrowserController* b : browsers(*db.index))
            if (b != wren && b->builds() > 0) ids.push_back(b->theRecord()->grecordID());
        return ids;
    };
    EXPECT_TRUE(test::processUntil([&] { return added && !opened().empty(); }));
    taken();
    joinClients();
    EXPECT_EQ(opened(), std::vector<std::string>{"@I2@"});
    EXPECT_NE(rowOf("@I2@"), row) << "the client's record left the rows where they were: no case";
    gate.opened = true;
    ASSERT_TRUE(test::processUntil([&] { return over(Door::FileSave, db, run); }));
    settle();
}

// A person of many cited residences: a citation's page typed and left with
// Tab (its pane rebuilt), and at once, before the rebuild, a single click at
// the end of the name, "X" and Tab. The click is one click: the caret at the
// end of the name, no word selected and replaced.
TEST_F(InputDuringWork, ASingleClickDuringALargePanesRebuildStaysSingle) {
    useTemplate("INDI Record Editing.txt", "Show NAME\nNewline\nShowall RESI\nHideexcess\n");
    useTemplate("RESI Editing.txt", "Show SOUR\nHideexcess\n");
    useTemplate("SOUR Editing.txt", "Show PAGE\nHideexcess\n");
    useTemplate("PAGE Editing.txt", "Cell editvalue\nNewline\n");
    IndexWindow* window = nullptr;
    const std::string text = test::personOfCitedEvents(500) + "0 TRLR\n";
    BrowserController* browser = openRecordOf(window, "person500.ged", text.c_str(), "@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* page = nullptr;
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* value = dynamic_cast<EditValueCell*>(cell.get()); value && value->editTag() == "PAGE" && !page)
            if (auto* view = dynamic_cast<QtCellView*>(value->view())) page = qobject_cast<QLineEdit*>(view->widget());
    QLineEdit* name = field(*browser, "NAME", 1);
    ASSERT_TRUE(page && name);
    ASSERT_EQ(name->text(), "Wren Ashby");
    const int builds = browser->builds();

    ws::pause();
    typeOver(*page, "p. EDITED");
    ws::click(*name, Qt::LeftButton, QPoint(name->width() - 3, name->height() / 2));
    ws::type(*name, "X");
    ws::press(*name, Qt::Key_Tab);
    EXPECT_TRUE(test::processUntil([&] { return stored(*doc, "@I1@", {"NAME"}) != "Wren /Ashby/"; }));
    taken();
    EXPECT_GT(browser->builds(), builds);
    EXPECT_EQ(stored(*doc, "@I1@", {"NAME"}), "Wren /AshbyX/");
    EXPECT_EQ(stored(*doc, "@I1@", {"RESI", "SOUR", "PAGE"}), "p. EDITED");
}

// The document's progress panels as the program shows them, at once
// rather than a second into the work.
class PanelsShown : public InputDuringWork {
protected:
    void SetUp() override {
        InputDuringWork::SetUp();
        application->docController().setProgressUI(&panels);
    }
    class PanelAtOnce : public QtDocumentUI {
    public:
        std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title, const std::string& label,
                                           double interval) override {
            return ProgressController::showWhileRunning(task, title, label, 0, interval, window());
        }
    } panels;
};

// A birth date typed into Wren's window and not left; Ctrl+S stores it and
// saves, and the save's panel comes up over Ada's birth date as the user
// goes there: their click reaches her birth date through the panel, and the
// Ctrl+A and date they type next go there, while the save runs and after
// its panel has gone; the panel never has the keyboard, and nothing typed
// reaches Wren's window.
TEST_F(PanelsShown, AClickOnTheSavesPanelReachesTheFieldUnderIt) {
    Database db = openPackage("Panel");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    BrowserController* ada = recordWindow(db, "@I2@");
    ASSERT_TRUE(wren && ada);
    const ws::ShowsWithoutActivating desktop;
    typeOver(*dateField(*wren, "BIRT"), "3 MAR 1777", false);
    taken();

    gate.reset();
    Run run;
    start(Door::CtrlS, db, *wren, run, 1);
    QPointer<ProgressController> panel;
    ASSERT_TRUE(test::processUntil([&] { return (panel = test::shownTopLevel<ProgressController>()) != nullptr; }))
        << "no panel came up";
    taken();
    ASSERT_EQ(stored(*db.doc, "@I1@", {"BIRT", "DATE"}), "3 MAR 1777");
    // The pane rebuilt by that store has the keyboard back in the date.
    QPointer<QLineEdit> wrensBirth = dateField(*wren, "BIRT");
    QPointer<QLineEdit> adasBirth = dateField(*ada, "BIRT");
    ASSERT_TRUE(wrensBirth && adasBirth);
    ASSERT_EQ(QApplication::focusWidget(), wrensBirth.data()) << "no case: the keyboard left Wren's date";
    // In the middle of the screen, over Ada's window and her birth date.
    const QPoint spot = adasBirth->mapToGlobal(adasBirth->rect().center());
    panel->move(spot - panel->rect().center());
    ASSERT_TRUE(panel->geometry().contains(spot));
    ws::pause();
    EXPECT_EQ(ws::clickAt(spot, {panel, ada, wren}), ada) << "the click landed on the panel";
    ws::pressAt(nullptr, Qt::Key_A, Qt::ControlModifier);
    ws::typeAt(nullptr, "5 MAY");
    taken();
    ASSERT_FALSE(panel.isNull()) << "no case: the save ended before the keys were typed";
    EXPECT_FALSE(panel->isActiveWindow()) << "the panel took the keyboard";
    EXPECT_EQ(QApplication::activeWindow(), ada);

    // The save ends; the user types on.
    gate.opened = true;
    ASSERT_TRUE(test::processUntil([&] { return over(Door::CtrlS, db, run); })) << "the save never ended";
    ASSERT_TRUE(test::processUntil([&] { return panel.isNull() || !panel->isVisible(); }));
    ws::typeAt(nullptr, " 1960");
    ws::pressAt(nullptr, Qt::Key_Tab);
    taken();
    EXPECT_NE(run.told, 2) << run.why;
    EXPECT_EQ(stored(*db.doc, "@I2@", {"BIRT", "DATE"}), "5 MAY 1960");
    EXPECT_EQ(stored(*db.doc, "@I1@", {"BIRT", "DATE"}), "3 MAR 1777");
    wrensBirth = dateField(*wren, "BIRT");
    ASSERT_NE(wrensBirth, nullptr);
    EXPECT_EQ(wrensBirth->text(), "3 MAR 1777") << "the keys went into the field left";
}

// The user types "5 MAY" into Wren's death date, or into another program
// with Wren's window left behind; a client shows Ada (in the same
// database, with "Reuse Windows" on and off, or in another database); the
// user types on " 1960" and Tab. Her window comes up without taking the
// keyboard and is the database's front window; a window typed in still
// shows its record, the keys typed on reach the field typed in (in the
// other program: no window of this one), and nothing of them is stored
// into Ada, nor into Wren unless typed there. Where the user then goes to
// Ada's window, it takes the keyboard.
TEST_F(InputDuringWork, AClientsShowOfARecordLeavesTheTypingWhereItIs) {
    Database first = openPackage("Typed");
    ASSERT_NE(first.doc, nullptr);
    Database second = openPackage("Shown");
    ASSERT_NE(second.doc, nullptr);
    const struct Case {
        const char* name;
        bool reuseWindows;
        bool anotherDatabase;
        bool anotherProgram;
    } cases[] = {{"the same database, Reuse Windows on", true, false, false},
                 {"the same database, Reuse Windows off", false, false, false},
                 {"another database", true, true, false},
                 {"typing in another program, the same database, Reuse Windows on", true, false, true},
                 {"typing in another program, the same database, Reuse Windows off", false, false, true},
                 {"typing in another program, another database", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Database* db : {&first, &second}) db->index->documentWindows().closeAllBrowsers();
        settle();
        defaults->setObject(Value(c.reuseWindows), "Reuse Windows");
        Database& there = c.anotherDatabase ? second : first;
        BrowserController* wren = recordWindow(first, "@I1@");
        ASSERT_NE(wren, nullptr);
        ASSERT_TRUE(test::processUntil([&] { return wren->isActiveWindow(); }));
        QPointer<QLineEdit> death = dateField(*wren, "DEAT");
        ASSERT_NE(death, nullptr);
        const std::string wrenDied = stored(*first.doc, "@I1@", {"DEAT", "DATE"});
        const std::string adaDied = stored(*there.doc, "@I2@", {"DEAT", "DATE"});
        const ws::ShowsWithoutActivating desktop;
        if (c.anotherProgram) {
            ws::toAnotherProgram();
            ws::typeAt(nullptr, "5 MAY");
            taken();
            ASSERT_EQ(QApplication::activeWindow(), nullptr);
        } else {
            typeOver(*death, "5 MAY", false);
            taken();
            ASSERT_EQ(death->text(), "5 MAY");
        }

        const std::shared_ptr<GEDCOMRecord> ada = there.doc->gedcomModel().recordWithID("@I2@");
        ASSERT_NE(ada, nullptr);
        const ScriptReply shown = ada->handleScriptCommand("scriptShowBrowser", Dictionary{});
        ASSERT_FALSE(shown.failed()) << shown.error.value_or("");
        DocumentWindowController* front = there.index->documentWindows().frontGEDCOMcontroller();
        ASSERT_NE(front, nullptr);
        ASSERT_NE(front->selectedRecord(), nullptr);
        EXPECT_EQ(front->selectedRecord()->grecordID(), "@I2@") << "the window shown is not in front";
        ws::typeAt(nullptr, " 1960");
        ws::pressAt(nullptr, Qt::Key_Tab);
        if (!c.anotherProgram) {
            EXPECT_TRUE(
                test::processUntil([&] { return stored(*first.doc, "@I1@", {"DEAT", "DATE"}) == "5 MAY 1960"; }))
                << stored(*first.doc, "@I1@", {"DEAT", "DATE"});
        }
        taken();
        if (c.anotherProgram) {
            EXPECT_EQ(QApplication::activeWindow(), nullptr)
                << "the window shown took the keyboard from the other program";
            EXPECT_EQ(stored(*first.doc, "@I1@", {"DEAT", "DATE"}), wrenDied);
        } else {
            EXPECT_EQ(wren->theRecord()->grecordID(), "@I1@") << "the window typed in turned to another record";
            EXPECT_EQ(QApplication::activeWindow(), wren) << "the window shown took the keyboard";
        }
        EXPECT_EQ(stored(*there.doc, "@I2@", {"DEAT", "DATE"}), adaDied);
        EXPECT_EQ(stored(*there.doc, "@I2@", {"NAME"}), "Ada /Lovel/");
        BrowserController* adas = nullptr;
        for (BrowserController* b : browsers(*there.index))
            if (b->isVisible() && b->theRecord()->grecordID() == "@I2@" && (b != wren || c.anotherProgram)) adas = b;
        ASSERT_NE(adas, nullptr) << "Ada's window did not come up";
        ws::activate(*adas);
        taken();
        EXPECT_TRUE(adas->isActiveWindow());
    }
}

}  // namespace work_while_the_user_goes_on
}  // namespace kl
