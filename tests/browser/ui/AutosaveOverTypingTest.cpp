// An autosave tick while the user is half way through typing a value in a
// record window (a date, a place new or known, a name, a note, a quick
// comment) or in the index window's GEDCOM source pane, with the
// autosave's question and without: the tick saves what is stored and
// nothing else. The field keeps its text, caret, selection and focus, no
// question about the typing comes up, and the package on disk holds the
// value stored before it. A database whose only change is still being typed
// is not saved at all. Leaving the field stores the typing, and the next
// tick saves it; Ctrl+S and a quit over the same typing store it first.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/DocumentSteps.h"
#include "app/ui/ProgressController.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/ShownPanels.h"
#include "browser/ui/TypingState.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/ui/HTMLTextView.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/KLTextField.h"
#include "cells/ui/PaneScroller.h"
#include "document/AutosaveTimer.h"
#include "document/ExportOptions.h"
#include "index/ui/GEDCOMTextView.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "support/SavesTakenIn.h"
#include "support/WindowSystemInput.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
namespace window_system = test::window_system;

// Wren's birth and Tom's death are at Holloway, so a new name for her
// death's place, once it is Holloway, asks whether it is a new place or
// Holloway renamed. Twenty places: a new name always asks.
std::string vessland() {
    std::string text = R"(0 HEAD
1 SOUR Kinlore II
1 SUBM @SM1@
1 GEDC
2 VERS 5.5.1
2 FORM LINEAGE-LINKED
1 CHAR UTF-8
0 @SM1@ SUBM
1 NAME Wren Ashby
0 @I1@ INDI
1 NAME Wren /Ashby/
1 SEX F
1 BIRT
2 DATE 3 APR 1901
2 PLAC Holloway, Vessland
1 DEAT
2 DATE 1950
2 PLAC Dunmere, Vessland
1 OCCU Weaver
0 @I2@ INDI
1 NAME Tom /Ashby/
1 SEX M
1 DEAT
2 PLAC Holloway, Vessland
0 @N1@ NOTE Born at home.
0 @P1@ _PLC
1 _PLACE Dunmere, Vessland
0 @P2@ _PLC
1 _PLACE Holloway, Vessland
)";
    for (int i = 3; i <= 20; ++i)
        text += "0 @P" + std::to_string(i) + "@ _PLC\n1 _PLACE Hamlet " + std::to_string(i) + ", Vessland\n";
    return text + "0 TRLR\n";
}

// The document's autosave timer, fired by the test when a tick is due.
class HandTimer : public AutosaveTimer {
public:
    void start(double intervalSeconds, double, std::function<void()> action) override {
        interval = intervalSeconds;
        action_ = std::move(action);
    }
    void stop() override { action_ = nullptr; }
    bool isRunning() const override { return action_ != nullptr; }
    void fire() {
        // The action may restart the timer (a save does) while it runs.
        const std::function<void()> action = action_;
        action();
    }
    double interval = 0;

private:
    std::function<void()> action_;
};

// Every message box that comes up is noted and answered with the button of
// that title (closed unanswered without one).
class Questions : public QObject {
public:
    Questions() { qApp->installEventFilter(this); }
    ~Questions() override { qApp->removeEventFilter(this); }
    std::vector<std::string> asked;
    QString answer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            asked.push_back(box->text().toStdString());
            QTimer::singleShot(0, box, [box, answer = answer] {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == answer) {
                        button->click();
                        return;
                    }
                box->reject();
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

using test::Typing;

// The field that has the keyboard.
Typing typingNow() { return test::typingIn(QApplication::focusWidget()); }

class AutosaveOverTyping : public AlertingValueFields {
protected:
    void SetUp() override {
        AlertingValueFields::SetUp();
        // The work's progress panel, as the program shows it.
        application->docController().setProgressUI(&progress);
        UserDefaults::standard().setObject(Value(1), "Autosave minutes");
    }
    void TearDown() override {
        test::cancelModalWaits();
        AlertingValueFields::TearDown();
    }
    // The database as a package of that name, its autosave timer the test's.
    void openPackage(const std::string& name) {
        package = root() / (name + ".gedpkg");
        fs::copy(shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", package,
                 fs::copy_options::recursive);
        std::ofstream(package / "Brennow.ged", std::ios::trunc) << vessland();
        index = open(package);
        ASSERT_NE(index, nullptr);
        settle();
        readOpeningNotes();
        // Saved, the package holds the file under its own name.
        gedcom = package / (name + ".ged");
        auto owned = std::make_unique<HandTimer>();
        timer = owned.get();
        doc->setAutosaveTimer(std::move(owned));
        doc->startAutoSaveTimer();
        ASSERT_TRUE(timer->isRunning());
        ASSERT_EQ(timer->interval, 60.0);
    }
    std::string onDisk() const {
        std::ifstream in(gedcom, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    BrowserController* window(const std::string& id) {
        BrowserController* shown = openRecordOf(index, {}, nullptr, id);
        if (!shown) return nullptr;
        shown->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
        settle();
        return shown;
    }
    // A tick, and the save it began taken in. The save writes on until its
    // panel is up, as a save of a large database or on a loaded machine
    // does a second into it.
    void tick() {
        ASSERT_TRUE(timer->isRunning());
        panelUp_ = false;
        workWaitsFor(panelUp_);
        timer->fire();
        const bool saving = doc->workUnderWay();
        const auto panel = [] { return test::shownTopLevel<ProgressController>(); };
        test::spinUntil([&] { return panel() || !doc->workUnderWay(); });
        const bool shown = panel() != nullptr;
        panelUp_ = true;
        const bool ended = test::spinUntil([&] { return !doc->workUnderWay(); });
        workWaitsFor(std::nullopt);
        EXPECT_TRUE(shown || !saving) << "the save's panel never came up";
        ASSERT_TRUE(ended) << "the autosave never ended";
        settle();
    }
    std::atomic<bool> panelUp_{false};
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) const { return doc->gedcomModel().recordWithID(id); }
    // The date of a record's event as stored; "" without one.
    std::string storedDate(const std::string& id, const std::string& event) const {
        const auto line = record(id)->findChild(event, false);
        const auto date = line ? line->findChild("DATE", false) : nullptr;
        return date ? std::string(date->contents()) : std::string();
    }

    // The ways a save or an export of the database begins. Each returns at
    // once, its worker writing on while the windows stay live; `written` is
    // the file it writes.
    struct Door {
        const char* name;
        std::function<void(BrowserController&)> ask;
        bool storesTheTyping;  // first, as the user's own Save does
        std::function<fs::path()> written;
    };
    std::vector<Door> doors() {
        const auto inPlace = [this] { return gedcom; };
        return {
            {"the autosave",
             [this](BrowserController&) {
                 ASSERT_TRUE(timer->isRunning());
                 timer->fire();
             },
             false, inPlace},
            {"File > Save", [](BrowserController& browser) { fileItem(browser, "&Save")->trigger(); }, true, inPlace},
            {"Ctrl+S",
             [](BrowserController& browser) {
                 QTest::keyClick(window_system::windowOf(browser), Qt::Key_S, Qt::ControlModifier);
             },
             true, inPlace},
            {"a client's save to another package",
             [this](BrowserController&) {
                 const std::string name = "Copy " + std::to_string(++copies_);
                 copy_ = root() / (name + ".gedpkg") / (name + ".ged");
                 clientWaits_ = true;
                 doc->saveAndCloseDocument(copy_.parent_path().string(), [this](bool done, const std::string& error) {
                     EXPECT_TRUE(done) << error;
                     clientWaits_ = false;
                 });
             },
             false, [this] { return copy_; }},
            {"an export",
             [this](BrowserController&) {
                 clientWaits_ = true;
                 doc->startExport(root() / "Exported.ged", ExportOptions::currentChoice(), false,
                                  [this](bool done, const std::string& error) {
                                      EXPECT_TRUE(done) << error;
                                      clientWaits_ = false;
                                  });
             },
             false, [this] { return root() / "Exported.ged"; }},
        };
    }
    // Whether the work a door began is over and taken in.
    bool workOver() const { return !clientWaits_ && !doc->workUnderWay(); }
    int copies_ = 0;
    fs::path copy_;
    bool clientWaits_ = false;
    // Wren's window, with a change stored so that every save has something
    // to write (its own for each `door`, or a change undone would leave
    // nothing to save).
    BrowserController* wrenWithAChange(const std::string& door) {
        BrowserController* wren = window("@I1@");
        if (!wren) return nullptr;
        typeInto(field(*wren, "OCCU", 1), QString::fromStdString("Weaver, " + door));
        settle();
        return doc->isDocumentEdited() ? wren : nullptr;
    }
    // Each flush of a save, and an export before its file takes its place,
    // waits until `until` is set (as the user has typed); nullopt lets the
    // work run on.
    void workWaitsFor(std::optional<std::reference_wrapper<std::atomic<bool>>> until) {
        if (!until) {
            doc->setPathSync(nullptr);
            doc->setExportPlacing(nullptr);
            return;
        }
        const auto wait = [&flag = until->get()] {
            for (int step = 0; !flag && step < test::kGiveUpMilliseconds; ++step)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        doc->setPathSync([wait](const fs::path&) {
            wait();
            return true;
        });
        doc->setExportPlacing(wait);
    }
    static std::string contentsOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    QtDocumentUI progress;
    // The desktop's part in the panel's show: the keyboard stays in the
    // window typed in, as the window manager leaves it there.
    const window_system::ShowsWithoutActivating desktop;
    fs::path package;
    fs::path gedcom;
    HandTimer* timer = nullptr;
};

// How the user leaves the field once they have typed it whole.
enum class Leave { Tab, CtrlS };

TEST_F(AutosaveOverTyping, ATickSavesWhatIsStoredAndLeavesTheValueBeingTypedAsItIs) {
    using Field = std::function<QWidget*(BrowserController&)>;
    // The stored value's line as the package holds it.
    using Line = std::function<std::string()>;
    const auto deathLine = [this](const char* tag) -> Line {
        return [this, tag] {
            auto death = record("@I1@")->findChild("DEAT", false);
            auto value = death ? death->findChild(tag, false) : nullptr;
            return std::string("2 ") + tag + " " + (value ? std::string(value->contents()) : "(none)");
        };
    };
    const Line nameLine = [this] { return "1 NAME " + std::string(record("@I1@")->findChild("NAME", false)->contents()); };
    const Line noteLine = [this] {
        return "1 CONC " + std::dynamic_pointer_cast<NOTERecord>(record("@N1@"))->notesText();
    };
    const Field deathDate = [](BrowserController& browser) -> QWidget* { return dateField(browser, "DEAT"); };
    const Field deathPlace = [](BrowserController& browser) -> QWidget* { return placeBox(browser, "DEAT"); };
    const Field name = [](BrowserController& browser) -> QWidget* { return field(browser, "NAME", 1); };
    const Field note = [](BrowserController& browser) -> QWidget* {
        return browser.textPaneScroller() ? browser.textPaneScroller()->textPane() : nullptr;
    };
    struct Case {
        const char* name;
        const char* record;
        Field field;
        Line line;
        const char* typedAtTheTick;  // over the whole text; a note's at its end
        const char* typedAfter;
        Leave leave;
        const char* stored;  // once the field is left
    } cases[] = {
        {"a date", "@I1@", deathDate, deathLine("DATE"), "12 MAR 19", "51", Leave::Tab, "2 DATE 12 MAR 1951"},
        {"a date without its year", "@I1@", deathDate, deathLine("DATE"), "31 DEC", " 1950", Leave::CtrlS,
         "2 DATE 31 DEC 1950"},
        {"a known place", "@I1@", deathPlace, deathLine("PLAC"), "Hollo", "", Leave::CtrlS,
         "2 PLAC Holloway, Vessland"},
        {"a new place", "@I1@", deathPlace, deathLine("PLAC"), "Newtow", "n", Leave::Tab, "2 PLAC Newtown"},
        {"a name", "@I1@", name, nameLine, "Wren Ashb", "y-Hale", Leave::Tab, "1 NAME Wren /Ashby-Hale/"},
        {"a note", "@N1@", note, noteLine, " In the", " mill house.", Leave::CtrlS,
         "1 CONC Born at home. In the mill house."},
    };
    for (const bool prompts : {false, true}) {
        SCOPED_TRACE(prompts ? "Autosave prompts on" : "Autosave prompts off");
        UserDefaults::standard().setObject(Value(prompts), "Autosave prompts");
        openPackage(prompts ? "Asking" : "Quiet");
        if (HasFatalFailure()) return;
        int edits = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Questions questions;
            // A change stored elsewhere, so that the tick has a database to save.
            BrowserController* wren = window("@I1@");
            ASSERT_NE(wren, nullptr);
            const std::string occupation = "Weaver " + std::to_string(++edits);
            typeInto(field(*wren, "OCCU", 1), QString::fromStdString(occupation));
            settle();
            ASSERT_TRUE(doc->isDocumentEdited());

            BrowserController* browser = window(c.record);
            ASSERT_NE(browser, nullptr);
            QWidget* into = c.field(*browser);
            ASSERT_NE(into, nullptr);
            const std::string before = c.line();
            if (auto* text = qobject_cast<QPlainTextEdit*>(into)) {
                QTest::mouseClick(text->viewport(), Qt::LeftButton);
                text->moveCursor(QTextCursor::End);
            } else {
                auto* box = qobject_cast<QComboBox*>(into);
                QTest::mouseClick(box ? box->lineEdit() : into, Qt::LeftButton);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            }
            QTest::keyClicks(QApplication::focusWidget(), c.typedAtTheTick);
            settle();
            const Typing typed = typingNow();
            ASSERT_EQ(typed.focus, into);
            const std::vector<std::string> asked = questions.asked;

            questions.answer = "Save";
            tick();
            EXPECT_EQ(typingNow(), typed) << "the tick changed the field being typed in";
            EXPECT_TRUE(browser->isActiveWindow());
            const std::vector<std::string> autosaveQuestion{"Would you like to save your recent changes now?"};
            EXPECT_EQ(questions.asked, prompts ? autosaveQuestion : std::vector<std::string>{});
            EXPECT_EQ(c.line(), before) << "the tick stored what is being typed";
            const std::string saved = onDisk();
            EXPECT_NE(saved.find("1 OCCU " + occupation), std::string::npos) << "the tick saved nothing";
            EXPECT_NE(saved.find(before), std::string::npos) << saved;
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_EQ(doc->gedcomModel().placeForName(c.typedAtTheTick), nullptr);

            // Only the typing is left: a tick has nothing to save, and asks nothing.
            questions.asked.clear();
            tick();
            EXPECT_TRUE(questions.asked.empty());
            EXPECT_EQ(onDisk(), saved);
            EXPECT_EQ(typingNow(), typed);

            // The user types on where they were, and leaves the field.
            questions.answer = "Create";
            ASSERT_EQ(QApplication::focusWidget(), into) << "the keys after the ticks go elsewhere";
            QTest::keyClicks(QApplication::focusWidget(), c.typedAfter);
            if (c.leave == Leave::Tab) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                settle();
                EXPECT_EQ(c.line(), c.stored);
                ASSERT_TRUE(doc->isDocumentEdited());
                questions.answer = "Save";
                tick();
            } else {
                const test::SavesTakenIn saves(*doc);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
                // The save begins on a later turn, after the typing is stored.
                ASSERT_TRUE(test::processUntil([&] { return saves.count() == 1 && !doc->workUnderWay(); })) << onDisk();
                settle();
                EXPECT_EQ(c.line(), c.stored);
            }
            EXPECT_FALSE(doc->isDocumentEdited());
            EXPECT_NE(onDisk().find(c.stored), std::string::npos) << onDisk();
        }
        // A quit over the typing stores it, and saves it when asked to.
        Questions questions;
        BrowserController* wren = window("@I1@");
        ASSERT_NE(wren, nullptr);
        QWidget* date = dateField(*wren, "DEAT");
        QTest::mouseClick(date, Qt::LeftButton);
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(date, "2 jan 1952");
        tick();
        EXPECT_TRUE(questions.asked.empty());
        questions.answer = "Save";
        ASSERT_TRUE(test::closedAll(application->docController()));
        settle();
        EXPECT_NE(onDisk().find("2 DATE 2 JAN 1952"), std::string::npos) << onDisk();
        EXPECT_EQ(questions.asked, std::vector<std::string>{"Do you want to save the changes made to the document \u201C" +
                                                            package.stem().string() + "\u201D?"});
    }
}

// The quick-comment editor over Death Date's field and the index window's
// GEDCOM source pane, half typed at a tick, with the autosave's question
// answered Save or Skip and without the question: the tick neither stores
// nor closes them, and the keys typed after it go on into them. Left, they
// store the whole text, and the save writes it.
TEST_F(AutosaveOverTyping, TheQuickCommentAndTheSourcePaneStayTypedOverATick) {
    using Open = std::function<QPlainTextEdit*(BrowserController&)>;
    using Stored = std::function<std::string()>;
    const Open quickComment = [](BrowserController& browser) -> QPlainTextEdit* {
        auto* date = qobject_cast<KLTextField*>(dateField(browser, "DEAT"));
        if (!date) return nullptr;
        test::HeldMenu menu(date->makeContextMenu());
        for (QAction* item : menu->actions())
            if (item->text() == "Attach/Edit Memo") item->trigger();
        settle();
        return browser.memoEditor();
    };
    const Open sourcePane = [this](BrowserController& browser) -> QPlainTextEdit* {
        QAction* source = recordsItem(browser, BrowserController::kShowSourceTag);
        if (!source) return nullptr;
        source->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowActive(index));
        settle();
        QTest::keyClick(index->sourcePane(), Qt::Key_End, Qt::ControlModifier);
        return index->sourcePane();
    };
    const Stored comment = [this] {
        const auto date = record("@I1@")->findChild("DEAT", false)->findChild("DATE", false);
        return date->quickComment().value_or("(none)");
    };
    const Stored person = [this] { return record("@I1@")->gedcomString(); };
    struct Editor {
        const char* name;
        Open open;
        Stored stored;
        bool onALineOfItsOwn;        // Return first
        const char* typedAtTheTick;  // at the end of its text
        const char* typedAfter;
        const char* half;   // what the package never holds
        const char* whole;  // what it holds once the editor is left
    } editors[] = {
        {"the quick-comment editor", quickComment, comment, false, "Seen in the par", "ish book",
         "_MEMO Seen in the par\n", "3 _MEMO Seen in the parish book\n"},
        {"the GEDCOM source pane", sourcePane, person, true, "1 OCCU Farm", "er", "1 OCCU Farm\n", "1 OCCU Farmer\n"},
    };
    struct Answer {
        const char* name;
        bool prompts;
        const char* button;
    } answers[] = {{"Quiet", false, ""}, {"Save", true, "Save"}, {"Skip", true, "Skip"}};
    int packages = 0;
    for (const Editor& e : editors)
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(e.name) + ", " + a.name);
            UserDefaults::standard().setObject(Value(a.prompts), "Autosave prompts");
            openPackage(std::string(a.name) + std::to_string(++packages));
            if (HasFatalFailure()) return;
            Questions questions;
            BrowserController* wren = window("@I1@");
            ASSERT_NE(wren, nullptr);
            typeInto(field(*wren, "OCCU", 1), "Weaver and dyer");
            settle();
            ASSERT_TRUE(doc->isDocumentEdited());

            QPlainTextEdit* editor = e.open(*wren);
            ASSERT_NE(editor, nullptr);
            ASSERT_EQ(QApplication::focusWidget(), editor);
            if (e.onALineOfItsOwn) QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, e.typedAtTheTick);
            settle();
            const Typing typed = typingNow();
            const std::string before = e.stored();

            questions.answer = a.button;
            tick();
            EXPECT_EQ(typingNow(), typed) << "the tick changed or closed the editor";
            const std::vector<std::string> autosaveQuestion{"Would you like to save your recent changes now?"};
            EXPECT_EQ(questions.asked, a.prompts ? autosaveQuestion : std::vector<std::string>{});
            EXPECT_EQ(e.stored(), before) << "the tick stored what is being typed";
            const bool saved = std::string(a.button) != "Skip";
            EXPECT_EQ(onDisk().find("1 OCCU Weaver and dyer") != std::string::npos, saved) << onDisk();
            EXPECT_EQ(onDisk().find(e.half), std::string::npos) << onDisk();

            // The user types on where they were, and saves.
            questions.asked.clear();
            ASSERT_EQ(QApplication::focusWidget(), editor) << "the keys after the tick go elsewhere";
            QTest::keyClicks(editor, e.typedAfter);
            const test::SavesTakenIn saves(*doc);
            QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
            ASSERT_TRUE(test::processUntil([&] { return saves.count() == 1 && !doc->workUnderWay(); })) << onDisk();
            settle();
            EXPECT_TRUE(questions.asked.empty());
            EXPECT_NE(onDisk().find(e.whole), std::string::npos) << onDisk();
            EXPECT_NE(onDisk().find("1 OCCU Weaver and dyer"), std::string::npos) << onDisk();
        }
}

// Keys the user types at a record window's field while the database is
// saved or exported (the work still writing, its panel up) reach the field
// at once, as they do when nothing runs; none reaches the record or the
// file, which holds the records as they were when the work began. A date
// typed on across the work is stored as typed ("12 MAR 17" then "51": 12
// MAR 1751); a value typed anew after a save that stored the one before
// replaces it. Either, once the field is left, is a change like any other:
// to be saved, and undone by Undo.
TEST_F(AutosaveOverTyping, KeysTypedWhileTheDatabaseIsSavedOrExportedReachTheirField) {
    openPackage("Working");
    if (HasFatalFailure()) return;
    const auto deathDate = [this] { return storedDate("@I1@", "DEAT"); };
    std::atomic<bool> typed{false};
    workWaitsFor(typed);
    for (const Door& door : doors()) {
        SCOPED_TRACE(door.name);
        Questions questions;
        questions.answer = "Save";
        BrowserController* wren = wrenWithAChange(door.name);
        ASSERT_NE(wren, nullptr);
        // Found anew each time: the pane may be rebuilt under the test.
        const auto dateText = [&] {
            QLineEdit* date = dateField(*wren, "DEAT");
            return date ? date->text() : QString("(no field)");
        };
        QLineEdit* date = dateField(*wren, "DEAT");
        ASSERT_NE(date, nullptr);
        const QString typedBefore = door.storesTheTyping ? "12 MAR 1951" : "12 MAR 17";
        window_system::pause();
        window_system::click(*date);
        window_system::press(*wren, Qt::Key_A, Qt::ControlModifier);
        window_system::type(*wren, typedBefore);
        ASSERT_TRUE(test::spinUntil([&] { return dateText() == typedBefore; })) << dateText().toStdString();
        const std::string snapshot = door.storesTheTyping ? typedBefore.toStdString() : deathDate();
        typed = false;
        door.ask(*wren);
        if (HasFatalFailure()) return;
        // The worker waits for the typing.
        ASSERT_TRUE(test::spinUntil([&] { return doc->workUnderWay(); })) << "the work never began";
        EXPECT_EQ(deathDate(), snapshot);

        // Typed while the worker writes.
        const QString expected = door.storesTheTyping ? "3 JAN 1960" : "12 MAR 1751";
        if (door.storesTheTyping) {
            window_system::press(*wren, Qt::Key_A, Qt::ControlModifier);
            window_system::type(*wren, "3 JAN 1960");
        } else {
            window_system::type(*wren, "51");
        }
        EXPECT_TRUE(test::spinUntil([&] { return dateText() == expected; })) << dateText().toStdString();
        EXPECT_FALSE(workOver()) << "the keys waited for the work to end";
        EXPECT_EQ(deathDate(), snapshot) << "the typing was stored before the field was left";
        typed = true;
        ASSERT_TRUE(test::spinUntil([&] { return workOver(); })) << "the work never ended";
        settle();
        EXPECT_EQ(dateText(), expected) << "the work's end changed the field";
        const std::string file = contentsOf(door.written());
        EXPECT_NE(file.find("1 OCCU Weaver, " + std::string(door.name)), std::string::npos) << file;
        EXPECT_NE(file.find("2 DATE " + snapshot), std::string::npos) << file;
        EXPECT_EQ(file.find(expected.toStdString()), std::string::npos) << file;

        window_system::press(*wren, Qt::Key_Tab);
        EXPECT_TRUE(test::spinUntil([&] { return deathDate() == expected.toStdString(); })) << deathDate();
        settle();
        EXPECT_TRUE(doc->isDocumentEdited()) << "the typing stored is a change to save";
        ASSERT_TRUE(doc->undo().canUndo());
        doc->undo().undo();
        settle();
        EXPECT_EQ(deathDate(), snapshot);
        EXPECT_TRUE(questions.asked.empty()) << questions.asked.front();
    }
    workWaitsFor(std::nullopt);
}

// A click the user gives while the database is saved or exported (the work
// still writing, its panel up) into another field of the record window, and
// the keys typed after it: the click takes the user there at once, and the
// keys go there too. The date typed before the click stays the field's it
// was typed into. What the keys store is a change after the work's
// snapshot: not in its file, and still to save.
TEST_F(AutosaveOverTyping, AClickWhileTheDatabaseIsSavedOrExportedTakesTheKeysAfterItToTheFieldClicked) {
    openPackage("Clicking");
    if (HasFatalFailure()) return;
    std::atomic<bool> typed{false};
    workWaitsFor(typed);
    for (const Door& door : doors()) {
        SCOPED_TRACE(door.name);
        Questions questions;
        questions.answer = "Save";
        BrowserController* wren = wrenWithAChange(door.name);
        ASSERT_NE(wren, nullptr);
        window_system::pause();
        window_system::click(*dateField(*wren, "BIRT"));
        window_system::press(*wren, Qt::Key_A, Qt::ControlModifier);
        window_system::type(*wren, "3 MAR 1777");
        ASSERT_TRUE(test::spinUntil([&] { return dateField(*wren, "BIRT")->text() == "3 MAR 1777"; }));
        typed = false;
        door.ask(*wren);
        if (HasFatalFailure()) return;
        // The worker waits for the typing.
        ASSERT_TRUE(test::spinUntil([&] { return doc->workUnderWay(); })) << "the work never began";
        const std::string birthInTheSnapshot = storedDate("@I1@", "BIRT");

        window_system::pause();
        window_system::click(*dateField(*wren, "DEAT"));
        window_system::press(*wren, Qt::Key_A, Qt::ControlModifier);
        window_system::type(*wren, "5 MAY 1960");
        window_system::press(*wren, Qt::Key_Tab);
        EXPECT_TRUE(test::spinUntil([&] { return storedDate("@I1@", "DEAT") == "5 MAY 1960"; }))
            << storedDate("@I1@", "DEAT");
        EXPECT_FALSE(workOver()) << "the click and the keys waited for the work to end";
        EXPECT_EQ(storedDate("@I1@", "BIRT"), "3 MAR 1777") << "the keys after the click went into Birth Date";
        typed = true;
        ASSERT_TRUE(test::spinUntil([&] { return workOver(); })) << "the work never ended";
        settle();
        EXPECT_EQ(storedDate("@I1@", "BIRT"), "3 MAR 1777");
        EXPECT_EQ(storedDate("@I1@", "DEAT"), "5 MAY 1960");
        const std::string file = contentsOf(door.written());
        EXPECT_NE(file.find("2 DATE " + birthInTheSnapshot), std::string::npos) << file;
        EXPECT_EQ(file.find("5 MAY 1960"), std::string::npos) << file;
        EXPECT_TRUE(doc->isDocumentEdited()) << "the date stored during the work is a change to save";
        EXPECT_TRUE(questions.asked.empty()) << questions.asked.front();
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
    }
    workWaitsFor(std::nullopt);
}

// A shortcut typed while the database is saved acts in its turn, the save
// going on: Close Window stores what was typed before it and closes the
// window, and the keys typed after it are not typed into the window it
// closed. The file holds the occupation as the save found it; what Close
// Window stored is a change to save.
TEST_F(AutosaveOverTyping, AShortcutTypedWhileTheDatabaseIsSavedActsInItsTurn) {
    openPackage("Closing");
    if (HasFatalFailure()) return;
    std::atomic<bool> typed{false};
    workWaitsFor(typed);
    const auto occupation = [this] { return std::string(record("@I1@")->findChild("OCCU", false)->contents()); };
    BrowserController* wren = window("@I1@");
    ASSERT_NE(wren, nullptr);
    QPointer<BrowserController> alive(wren);
    QLineEdit* typing = field(*wren, "OCCU", 1);
    ASSERT_NE(typing, nullptr);
    window_system::pause();
    window_system::click(*typing);
    window_system::press(*wren, Qt::Key_End);
    window_system::type(*wren, ", d");
    ASSERT_TRUE(test::spinUntil([&] { return typing->text() == "Weaver, d"; })) << typing->text().toStdString();
    QTest::keyClick(window_system::windowOf(*wren), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(test::spinUntil([&] { return doc->workUnderWay(); })) << "the save never began";
    EXPECT_EQ(occupation(), "Weaver, d") << "Ctrl+S stores the typing first";

    window_system::type(*wren, "yer");
    // Close Window's key on this desktop (Ctrl+W, or Ctrl+F4).
    const QKeyCombination close = QKeySequence(QKeySequence::Close)[0];
    window_system::press(*wren, close.key(), close.keyboardModifiers());
    window_system::type(*wren, "s");
    EXPECT_TRUE(test::spinUntil([&] { return alive.isNull() || !alive->isVisible(); })) << "the window stayed";
    settle();
    EXPECT_FALSE(workOver()) << "the window waited for the save to end";
    EXPECT_EQ(occupation(), "Weaver, dyer");
    typed = true;
    ASSERT_TRUE(test::spinUntil([&] { return workOver(); })) << "the save never ended";
    settle();
    EXPECT_EQ(occupation(), "Weaver, dyer");
    EXPECT_NE(onDisk().find("1 OCCU Weaver, d\n"), std::string::npos) << onDisk();
    EXPECT_TRUE(doc->isDocumentEdited()) << "what Close Window stored is a change to save";
    workWaitsFor(std::nullopt);
}

}  // namespace
}  // namespace kl
