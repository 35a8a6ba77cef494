// What the program shows by itself at the end of work the user started
// earlier (a database read by File > Open or handed over by a second start,
// a revert, a merge, a consolidation's report, an export's or a read's
// failure) while
// the user has gone on typing a date into another record window, of the
// same database or of another: it comes up without the keyboard, so every
// key goes on into the field typed in and the date is stored whole, and
// the window of the ended work is there for the user to go to. The window
// system hands the keyboard over as a desktop's window manager does.
//
// A revert that closes the record window the user is at gives the keyboard
// to the database's new window, not to another database's window.
//
// Also: the close button of an edited database's index window clicked twice
// while its save runs asks its question once; Ctrl+Q in a record window
// brings the quit's question up with the keyboard, and Return answers it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/MultimediaOptions.h"
#include "browser/ui/ValueFieldSupport.h"
#include "browser/ui/WorkFixture.h"
#include "document/ExportOptions.h"
#include "document/MergeController.h"
#include "support/WindowManagerFocus.h"
#include "support/WindowSystemInput.h"

namespace kl {
// Named, not anonymous: the folder's tests are compiled in batches.
namespace work_ending_while_typing {

namespace fs = std::filesystem;
namespace ws = test::window_system;

using work_fixture::fileText;
using work_fixture::Gate;
using work_fixture::stored;
using work_fixture::vessland;

// The keys typed from now on go to the window that has the keyboard when
// the program takes them, as a desktop gives them.
void typeOn(const QString& text) { ws::typeAt(nullptr, text); }
void pressOn(Qt::Key key, Qt::KeyboardModifiers held = {}) { ws::pressAt(nullptr, key, held); }

class WorkEnding : public ValueFields {
protected:
    struct Database {
        fs::path package;
        IndexWindow* index = nullptr;
        GEDCOMDocument* doc = nullptr;
    };

    void SetUp() override {
        ValueFields::SetUp();
        // Each record in a window of its own.
        defaults->setObject(Value(false), "Reuse Windows");
        UserDefaults::standard().setObject(Value(false), "Autosave prompts");
        DocController::Prompts prompts;
        prompts.openPaths = [this] { return std::vector<fs::path>{toOpen}; };
        prompts.confirmRevert = [](const QString&) { return true; };
        application->docController().setPrompts(std::move(prompts));
    }
    void TearDown() override {
        gate.opened = true;
        settle();
        merges.clear();
        windowManager.reset();
        ValueFields::TearDown();
    }

    // A package holding Vessland's records as `name`, its saves held at the
    // gate when asked.
    fs::path package(const std::string& name) {
        const fs::path made = root() / (name + ".gedpkg");
        fs::copy(shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", made, fs::copy_options::recursive);
        std::ofstream(made / "Brennow.ged", std::ios::trunc) << vessland();
        fs::create_directories(root() / "library" / "pictures");
        std::ofstream(root() / "library" / "pictures" / "portrait.txt") << "a portrait";
        return made;
    }
    Database openPackage(const std::string& name) {
        Database db;
        db.package = package(name);
        db.index = open(db.package);
        if (!db.index) return db;
        db.doc = doc;
        readOpeningNotes();
        db.doc->setMultimediaRoot({(root() / "library").string() + "/"});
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
    // A visible message box of the program with that text, or nullptr.
    static QMessageBox* shownBox(const QString& begins) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text().startsWith(begins))
                return box;
        for (QWidget* window : QApplication::topLevelWidgets())
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                if (box->isVisible() && box->text().startsWith(begins)) return box;
        return nullptr;
    }

    Gate gate;
    fs::path toOpen;
    std::vector<std::unique_ptr<MergeController>> merges;
    std::unique_ptr<test::WindowManagerFocus> windowManager;
};

enum class Work { FileOpen, SecondStart, Revert, Merge, Consolidation, Export, ReadFailure };
enum class Where { OtherRecordWindow, OtherDatabase };

struct EndCase {
    const char* name;
    Work work;
    Where where;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class WorkEndingWhileTyping : public WorkEnding, public ::testing::WithParamInterface<EndCase> {};

// Two databases open, a record window of each. The user starts the work on
// the first (or opens a third), then clicks into Ada's death date (in the
// first database's window, or in the second's), types "5 MAY 19"; the work
// ends and shows what it shows; the user types on "60" and Tab.
TEST_P(WorkEndingWhileTyping, EveryKeyLandsInTheFieldTypedInAndTheDateIsStoredWhole) {
    const EndCase c = GetParam();
    Database first = openPackage("Vessland");
    ASSERT_NE(first.doc, nullptr);
    Database second = openPackage("Vessland copy");
    ASSERT_NE(second.doc, nullptr);
    Database& typedIn = c.where == Where::OtherDatabase ? second : first;
    BrowserController* window = recordWindow(typedIn, "@I2@");
    ASSERT_NE(window, nullptr);
    QPointer<MultimediaOptions> options;
    if (c.work == Work::Consolidation) {
        first.index->activateWindow();
        QAction* optionsItem = test::menuItem(*first.index, "&Records", "Multimedia Options...");
        ASSERT_NE(optionsItem, nullptr);
        optionsItem->trigger();
        settle();
        options = MultimediaOptions::forDocument(*first.doc);
        ASSERT_NE(options, nullptr);
        fs::create_directories(root() / "gathered");
        auto* destination = options->findChild<QLineEdit*>("destination");
        ASSERT_NE(destination, nullptr);
        destination->setText(QString::fromStdString((root() / "gathered").string()));
    }
    toOpen = package("Third");
    if (c.work == Work::ReadFailure) {
        toOpen = root() / "Notes.ged";
        std::ofstream(toOpen) << "Shopping list\n";
    }
    const fs::path exported = root() / "Exported.ged";
    windowManager = std::make_unique<test::WindowManagerFocus>();
    const std::size_t open = application->docController().documents().size();

    // The work is started; the slow ones are held at their slow step.
    std::atomic<int> told{0};
    switch (c.work) {
    case Work::Merge: {
        auto& merge = merges.emplace_back(std::make_unique<MergeController>());
        merge->setStageStarted([this](MergeController&, int32_t step) {
            if (step == MergeController::Collecting) gate.hold();
        });
        merge->start("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Merged /Kin/\n0 TRLR\n", *first.doc, nullptr, 0,
                     std::nullopt, "Imported", {}, [&told](bool added) { told = added ? 1 : 2; });
        ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); }));
        break;
    }
    case Work::Export:
        first.doc->startExport(exported, ExportOptions::currentChoice(), true,
                               [&told](bool done, const std::string&) { told = done ? 1 : 2; }, true);
        ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); }));
        break;
    default: break;
    }

    QLineEdit* death = dateField(*window, "DEAT");
    ASSERT_NE(death, nullptr);
    ws::click(*death);
    pressOn(Qt::Key_A, Qt::ControlModifier);
    typeOn("5 MAY 19");
    taken();
    ASSERT_EQ(death->text(), "5 MAY 19");
    ASSERT_EQ(QApplication::activeWindow(), window);

    // The work ends, and shows what it shows.
    QPointer<QWidget> shown;
    const auto newWindow = [&]() -> QWidget* {
        for (GEDCOMDocument* d : application->docController().documents())
            if (d != first.doc && d != second.doc)
                if (QWidget* w = application->docController().windowForDocument(*d); w && w->isVisible()) return w;
        return nullptr;
    };
    switch (c.work) {
    case Work::FileOpen:
    case Work::ReadFailure: {
        QAction* openItem = test::menuItem(*first.index, "&File", QString::fromUtf8("&Open…"));
        ASSERT_NE(openItem, nullptr);
        openItem->trigger();
        if (c.work == Work::ReadFailure) {
            ASSERT_TRUE(test::processUntil([&] { return shownBox("The document") != nullptr; }));
            shown = shownBox("The document");
            EXPECT_EQ(application->docController().documents().size(), open);
            break;
        }
        ASSERT_TRUE(test::processUntil([&] { return application->docController().documents().size() == open + 1 && newWindow(); }));
        shown = newWindow();
        break;
    }
    case Work::SecondStart:
        application->openFiles({toOpen});
        ASSERT_TRUE(test::processUntil([&] { return application->docController().documents().size() == open + 1 && newWindow(); }));
        shown = newWindow();
        break;
    case Work::Revert:
        application->docController().revertDocument(*first.doc);
        ASSERT_TRUE(test::processUntil([&] { return newWindow() != nullptr; }));
        shown = newWindow();
        break;
    case Work::Merge:
        gate.opened = true;
        ASSERT_TRUE(test::processUntil([&] { return told != 0 && !first.doc->workUnderWay(); }));
        EXPECT_EQ(told, 1);
        break;
    case Work::Consolidation: {
        auto* consolidate = options->findChild<QPushButton*>("consolidate");
        ASSERT_NE(consolidate, nullptr);
        consolidate->click();
        ASSERT_TRUE(test::processUntil([&] { return shownBox("The consolidation copied") != nullptr; }));
        shown = shownBox("The consolidation copied");
        break;
    }
    case Work::Export:
        // The place of the file is taken by a folder meanwhile: the export fails and says so.
        fs::create_directories(exported / "taken");
        gate.opened = true;
        ASSERT_TRUE(test::processUntil([&] { return told != 0 && shownBox("") != nullptr; }));
        EXPECT_EQ(told, 2);
        shown = shownBox("");
        break;
    }
    // The notes of a database just opened come up too.
    settle();

    typeOn("60");
    pressOn(Qt::Key_Tab);
    taken();
    EXPECT_EQ(stored(*typedIn.doc, "@I2@", {"DEAT", "DATE"}), "5 MAY 1960");
    EXPECT_EQ(QApplication::activeWindow(), window) << "the keyboard stays where the user types";
    if (c.work != Work::Merge) {
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(shown->isVisible()) << "what the work shows is there to go to";
        EXPECT_FALSE(shown->isActiveWindow());
    }
    // Where the user goes to it, it takes the keyboard.
    if (shown) {
        ws::activate(*shown);
        taken();
        EXPECT_TRUE(shown->isActiveWindow() || (QApplication::activeModalWidget() &&
                                                QApplication::activeModalWidget()->isActiveWindow()));
    }
    windowManager.reset();
    readOpeningNotes();
    for (QWidget* up : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(up); box && box->isVisible()) box->close();
    if (options) options->close();
    settle();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WorkEndingWhileTyping,
    ::testing::Values(EndCase{"FileOpenTypingInAnotherDatabase", Work::FileOpen, Where::OtherRecordWindow},
                      EndCase{"FileOpenTypingInASecondDatabase", Work::FileOpen, Where::OtherDatabase},
                      EndCase{"SecondStartTypingInAnotherDatabase", Work::SecondStart, Where::OtherRecordWindow},
                      EndCase{"SecondStartTypingInASecondDatabase", Work::SecondStart, Where::OtherDatabase},
                      EndCase{"RevertTypingInAnotherDatabase", Work::Revert, Where::OtherDatabase},
                      EndCase{"MergeTypingInAnotherRecordWindow", Work::Merge, Where::OtherRecordWindow},
                      EndCase{"MergeTypingInAnotherDatabase", Work::Merge, Where::OtherDatabase},
                      EndCase{"ConsolidationTypingInAnotherRecordWindow", Work::Consolidation,
                              Where::OtherRecordWindow},
                      EndCase{"ConsolidationTypingInAnotherDatabase", Work::Consolidation, Where::OtherDatabase},
                      EndCase{"ExportTypingInAnotherRecordWindow", Work::Export, Where::OtherRecordWindow},
                      EndCase{"ExportTypingInAnotherDatabase", Work::Export, Where::OtherDatabase},
                      EndCase{"ReadFailureTypingInAnotherRecordWindow", Work::ReadFailure, Where::OtherRecordWindow},
                      EndCase{"ReadFailureTypingInAnotherDatabase", Work::ReadFailure, Where::OtherDatabase}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Two databases, a record window of Wren in each; the user was at the
// name in the second's, then reverts the first from its index window and,
// while its saved version is read, clicks into its Wren's death date to
// type once it is over. The revert closes that window with the rest of the
// first database's: the new index window that takes their place takes the
// keyboard, so the window manager hands it to no window of the other
// database, and "5 MAY 1960" and Tab typed next change nothing there.
TEST_F(WorkEnding, ARevertClosingTheWindowTheUserIsAtGivesTheKeyboardToItsNewWindow) {
    Database first = openPackage("Reverted");
    ASSERT_NE(first.doc, nullptr);
    // Saved once, its file reads back without notes to tell.
    std::optional<bool> saved;
    application->docController().saveDocument(*first.doc, [&saved](bool done) { saved = done; });
    ASSERT_TRUE(test::processUntil([&] { return saved.has_value() && !first.doc->workUnderWay(); }));
    ASSERT_TRUE(*saved);
    Database second = openPackage("Other");
    ASSERT_NE(second.doc, nullptr);
    BrowserController* other = recordWindow(second, "@I1@");
    BrowserController* wren = recordWindow(first, "@I1@");
    ASSERT_TRUE(other && wren);
    const std::string name = stored(*second.doc, "@I1@", {"NAME"});
    windowManager = std::make_unique<test::WindowManagerFocus>();
    ws::click(*field(*other, "NAME", 1));
    taken();
    ASSERT_TRUE(other->isActiveWindow());
    ws::activate(*first.index);
    taken();

    GEDCOMDocument::setReadStarting([this](const fs::path&) { gate.hold(); });
    application->docController().revertDocument(*first.doc);
    const bool held = test::processUntil([&] { return gate.reached.load(); });
    GEDCOMDocument::setReadStarting({});
    ASSERT_TRUE(held) << "the revert read nothing";
    ws::click(*dateField(*wren, "DEAT"));
    taken();
    ASSERT_TRUE(wren->isActiveWindow());
    gate.opened = true;
    QMainWindow* reverted = nullptr;
    ASSERT_TRUE(test::processUntil([&] {
        for (GEDCOMDocument* d : application->docController().documents())
            if (d != first.doc && d != second.doc) reverted = application->docController().windowForDocument(*d);
        return reverted && reverted->isVisible();
    }));
    taken();

    typeOn("5 MAY 1960");
    pressOn(Qt::Key_Tab);
    taken();
    EXPECT_EQ(stored(*second.doc, "@I1@", {"NAME"}), name) << "the keys went into the other database's record";
    EXPECT_EQ(QApplication::activeWindow(), reverted) << "the reverted database's new window has not the keyboard";
}

// The user waits for the database opened: its window comes up in front
// with the keyboard, as ever.
TEST_F(WorkEnding, AReadWaitedForComesUpWithTheKeyboard) {
    Database first = openPackage("Waiting");
    ASSERT_NE(first.doc, nullptr);
    ws::activate(*first.index);
    taken();
    windowManager = std::make_unique<test::WindowManagerFocus>();
    application->openFiles({package("Waited for")});
    QMainWindow* opened = nullptr;
    ASSERT_TRUE(test::processUntil([&] {
        for (GEDCOMDocument* d : application->docController().documents())
            if (d != first.doc) opened = application->docController().windowForDocument(*d);
        return opened && opened->isVisible();
    }));
    taken();
    EXPECT_EQ(windowManager->shownWithout(), 0);
    // Its notes on the file read, a sheet of its own, may hold the keyboard in its place.
    QWidget* active = QApplication::activeWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active == opened || (active->parentWidget() && active->parentWidget()->window() == opened));
    readOpeningNotes();
}

// The user answers File > Open with a file that is no GEDCOM and waits:
// the failure, known at once, comes up in front with the keyboard, though
// the panel's going leaves no window with the keyboard for a moment.
TEST_F(WorkEnding, AFailureOfTheFileChosenInTheOpenPanelComesUpWithTheKeyboard) {
    Database first = openPackage("Chooser");
    ASSERT_NE(first.doc, nullptr);
    selectRecord(*first.index, "@I1@");
    ws::activate(*first.index);
    taken();
    toOpen = root() / "Notes.ged";
    std::ofstream(toOpen) << "Shopping list\n";
    DocController::Prompts prompts;
    prompts.openPaths = [this] {
        QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(nullptr, Qt::ActiveWindowFocusReason);
        return std::vector<fs::path>{toOpen};
    };
    application->docController().setPrompts(std::move(prompts));
    windowManager = std::make_unique<test::WindowManagerFocus>();
    QAction* openItem = test::menuItem(*first.index, "&File", QString::fromUtf8("&Open…"));
    ASSERT_NE(openItem, nullptr);
    openItem->trigger();
    ASSERT_TRUE(test::processUntil([&] { return shownBox("The document") != nullptr; }));
    QPointer<QMessageBox> told = shownBox("The document");
    taken();
    ASSERT_FALSE(told.isNull());
    EXPECT_EQ(windowManager->shownWithout(), 0);
    // The user's Return answers the box, not the index window behind it,
    // where it would open the record selected.
    pressOn(Qt::Key_Return);
    taken();
    EXPECT_TRUE(told.isNull() || !told->isVisible()) << "the box is still up";
    EXPECT_TRUE(browsers(*first.index).empty()) << "the Return opened a record window";
}

// A failure told by a box that holds no window is not left up, nor leaked,
// when the program ends before the user closes it.
TEST_F(WorkEnding, AFailureStillToldEndsWithTheProgram) {
    const fs::path notes = root() / "Notes.ged";
    std::ofstream(notes) << "Shopping list\n";
    QPointer<QMessageBox> told;
    {
        DocController own(*defaults);
        bool over = false;
        own.openDocument(notes, [&over](GEDCOMDocument*, const std::string&) { over = true; });
        ASSERT_TRUE(test::processUntil([&] { return over; }));
        told = shownBox(QString::fromUtf8("The document \u201CNotes.ged\u201D could not be opened."));
        ASSERT_FALSE(told.isNull());
        EXPECT_EQ(told->informativeText(), "The file does not appear to be a GEDCOM file.");
    }
    EXPECT_TRUE(told.isNull());
}

// The close button of a database edited while its save runs, clicked twice:
// its question comes once the save is over, once; Cancel keeps it open.
TEST_F(WorkEnding, TwoCloseClicksDuringASaveAskOnce) {
    Database db = openPackage("Twice");
    ASSERT_NE(db.doc, nullptr);
    db.doc->setPathSync([this](const fs::path&) {
        gate.hold();
        return true;
    });
    BrowserController* wren = recordWindow(db, "@I1@");
    ASSERT_NE(wren, nullptr);
    ws::click(*dateField(*wren, "DEAT"));
    pressOn(Qt::Key_A, Qt::ControlModifier);
    typeOn("3 MAR 1751");
    pressOn(Qt::Key_Tab);
    taken();
    ASSERT_EQ(stored(*db.doc, "@I1@", {"DEAT", "DATE"}), "3 MAR 1751");
    ASSERT_TRUE(db.doc->isDocumentEdited());

    // Each question is answered Cancel once it is up.
    int asked = 0;
    struct Questions : QObject {
        int& asked;
        explicit Questions(int& count) : asked(count) { qApp->installEventFilter(this); }
        ~Questions() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show)
                if (auto* box = qobject_cast<QMessageBox*>(watched);
                    box && box->text().startsWith("Do you want to save")) {
                    ++asked;
                    QTimer::singleShot(0, box, [box] {
                        if (QAbstractButton* cancel = box->button(QMessageBox::Cancel)) cancel->click();
                    });
                }
            return false;
        }
    } questions(asked);
    ws::press(*wren, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(test::processUntil([&] { return gate.reached.load(); }));
    // A change made while the save runs: the database is still to be saved after it.
    ws::click(*dateField(*wren, "BIRT"));
    pressOn(Qt::Key_A, Qt::ControlModifier);
    typeOn("4 APR 1702");
    pressOn(Qt::Key_Tab);
    taken();
    ASSERT_EQ(stored(*db.doc, "@I1@", {"BIRT", "DATE"}), "4 APR 1702");
    ws::closeButton(*db.index);
    ws::pause();
    ws::closeButton(*db.index);
    taken();
    gate.opened = true;
    // Cancel, and no second question comes up meanwhile or after.
    ASSERT_TRUE(test::processUntil([&] { return asked > 0 && !QApplication::activeModalWidget() && !db.doc->workUnderWay(); }));
    taken();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(application->docController().documents(), std::vector<GEDCOMDocument*>{db.doc});
    EXPECT_TRUE(db.index->isVisible());
}

// Ctrl+Q in a record window of an edited database: the question comes up
// with the keyboard, and Return answers it (Save): the database is saved and
// the program ends.
TEST_F(WorkEnding, CtrlQInARecordWindowThenReturnAnswersTheQuestion) {
    Database db = openPackage("Quitting");
    ASSERT_NE(db.doc, nullptr);
    BrowserController* wren = recordWindow(db, "@I1@");
    ASSERT_NE(wren, nullptr);
    windowManager = std::make_unique<test::WindowManagerFocus>();
    ws::click(*dateField(*wren, "DEAT"));
    pressOn(Qt::Key_A, Qt::ControlModifier);
    typeOn("4 APR 1752");
    bool keyboard = false;
    test::whenModal<QMessageBox>([&keyboard](QMessageBox& question) {
        // What is queued by now is taken first: the question's own coming up.
        test::processUntil([] { return QWindowSystemInterface::windowSystemEventsQueued() == 0; });
        keyboard = question.isActiveWindow();
        ws::pause();
        pressOn(Qt::Key_Return);
    });
    pressOn(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(test::processUntil([&] { return application->terminated(); }));
    EXPECT_TRUE(keyboard) << "the question has the keyboard";
    EXPECT_NE(fileText(db.package / "Quitting.ged").find("2 DATE 4 APR 1752\n"), std::string::npos);
}

}  // namespace work_ending_while_typing
}  // namespace kl
