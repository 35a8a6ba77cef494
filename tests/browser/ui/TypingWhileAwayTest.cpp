// Every place the user types in: a value field, a note of several lines in
// a person's window, a note record's text pane, the quick comment and the
// index window's GEDCOM source pane. Half way through, the user goes to
// another program, to another of the program's windows or into the
// window's Edit menu, and comes back as a desktop brings them back (Alt+Tab,
// the title bar, Escape): the place holds its text and caret as left, the
// keys typed on go there, and leaving it stores the whole text. Ctrl+Z
// while typing undoes that typing, never a change stored in another record.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <string>

#include "browser/ui/TypingState.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/HTMLTextView.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/KLTextField.h"
#include "cells/ui/NoTabTextView.h"
#include "cells/ui/PaneScroller.h"
#include "foundation/UndoManager.h"
#include "index/ui/GEDCOMTextView.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "support/WindowSystemInput.h"

namespace kl {
namespace typing_while_away {

namespace ws = test::window_system;


constexpr const char* kAshby = R"(0 HEAD
1 SOUR Kinlore II
1 GEDC
2 VERS 5.5.1
2 FORM LINEAGE-LINKED
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Wren /Ashby/
1 SEX F
1 DEAT
2 DATE 1950
1 OCCU Weaver
0 @S1@ SOUR
1 TITL Parish register
1 TEXT Kept bees.
0 @N1@ NOTE Wren kept bees.
0 @N2@ NOTE Hob kept goats.
0 TRLR
)";

using test::Typing;
using test::typingIn;

class TypingWhileAway : public AlertingValueFields {
protected:
    // Each case its own database, as it was.
    void fresh(const std::string& name) {
        index = nullptr;
        file_ = name + ".ged";
    }
    BrowserController* window(const std::string& id) {
        BrowserController* shown = openRecordOf(index, file_, kAshby, id);
        if (!shown) return nullptr;
        readOpeningNotes(NoteButton::Last);
        ws::activate(*shown);
        return taken([&] { return shown->isActiveWindow(); }) ? shown : nullptr;
    }
    // The window system's input taken in, and the program done with it,
    // once `also` holds.
    static bool taken(const std::function<bool()>& also = [] { return true; }) {
        return test::processUntil([&] {
            if (QWindowSystemInterface::windowSystemEventsQueued() != 0 || !also()) return false;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* browser = qobject_cast<BrowserController*>(top); browser && browser->needsReload())
                    return false;
            return true;
        });
    }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) const { return doc->gedcomModel().recordWithID(id); }
    std::string noteText(const std::string& id) const {
        auto note = std::dynamic_pointer_cast<NOTERecord>(record(id));
        return note ? note->notesText() : std::string();
    }
    std::string wrens(const char* tag) const {
        auto line = record("@I1@")->findChild(tag, false);
        return line ? std::string(line->contents()) : std::string("(none)");
    }
    std::shared_ptr<GEDCOMObject> deathDate() const {
        auto death = record("@I1@")->findChild("DEAT", false);
        return death ? death->findChild("DATE", false) : nullptr;
    }
    static NoTabTextView* textCell(BrowserController& browser) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* view = dynamic_cast<QtCellView*>(cell->view()); view && cell->editTag() == "TEXT")
                if (auto* lines = qobject_cast<NoTabTextView*>(view->widget())) return lines;
        return nullptr;
    }
    // The caret put at the end of the text as a click and Ctrl+End put it.
    static void clickToEnd(QWidget* editor) {
        ASSERT_NE(editor, nullptr);
        ws::click(*editor);
        ws::pressAt(nullptr, Qt::Key_End, Qt::ControlModifier);
    }

    // A place the user types in: where it is, how the user gets there, its
    // editor as its window holds it now (a store may build it anew), what
    // it stores and how the user leaves it.
    struct Place {
        const char* name;
        const char* record;
        std::function<void(BrowserController&)> open;
        std::function<QWidget*(BrowserController&)> editor;
        std::function<std::string()> stored;
        QString typed;
        QString typedOn;
        std::function<void(BrowserController&)> leave;
        std::string whole;
        // Stored whole over its record, it is stored as the user goes to
        // another window, where they may change that record.
        bool storedForAnotherWindow = false;
        // What it stores when left half typed where the place does not go on
        // as typed: a date as the date field reads it, the quick comment
        // closing with what it holds; nullptr where the text stays as typed.
        const char* storedWhenLeft = nullptr;
    };
    std::vector<Place> places() {
        const auto tab = [](BrowserController&) { ws::pressAt(nullptr, Qt::Key_Tab); };
        return {
            {"a date field", "@I1@",
             [](BrowserController& wren) {
                 ASSERT_NE(dateField(wren, "DEAT"), nullptr);
                 ws::click(*dateField(wren, "DEAT"));
                 ws::pressAt(nullptr, Qt::Key_A, Qt::ControlModifier);
             },
             [](BrowserController& wren) -> QWidget* { return dateField(wren, "DEAT"); },
             [this] { return std::string(deathDate()->contents()); }, "5 MAY 19", "50", tab, "5 MAY 1950", false,
             "5 MAY 2019"},
            {"a text of several lines", "@S1@", [](BrowserController& source) { clickToEnd(textCell(source)); },
             [](BrowserController& source) -> QWidget* { return textCell(source); },
             [this] { return std::string(record("@S1@")->findChild("TEXT", false)->contents()); },
             " Zz", "yy", tab, "Kept bees. Zzyy"},
            {"a note record's text pane", "@N1@",
             [](BrowserController& note) { clickToEnd(note.textPaneScroller()->textPane()); },
             [](BrowserController& note) -> QWidget* { return note.textPaneScroller()->textPane(); },
             [this] { return noteText("@N1@"); }, " Zz", "yy", tab, "Wren kept bees. Zzyy"},
            {"the quick comment", "@I1@",
             [](BrowserController& wren) {
                 auto* date = qobject_cast<KLTextField*>(dateField(wren, "DEAT"));
                 ws::click(*date);
                 ASSERT_TRUE(taken([&] { return date->hasFocus(); }));
                 test::HeldMenu menu(date->makeContextMenu());
                 for (QAction* item : menu->actions())
                     if (item->text() == "Attach/Edit Memo") item->trigger();
             },
             [](BrowserController& wren) -> QWidget* { return wren.memoEditor(); },
             [this] { return deathDate()->quickComment().value_or("(none)"); }, "Hello", "Wx",
             [](BrowserController&) { ws::pressAt(nullptr, Qt::Key_Return); }, "HelloWx", false, "Hello"},
            {"the GEDCOM source pane", "@I1@",
             [this](BrowserController& wren) {
                 recordsItem(wren, BrowserController::kShowSourceTag)->trigger();
                 ASSERT_TRUE(taken([&] { return index->isActiveWindow(); }));
                 // The caret at the end of the occupation's line, as a click there puts it.
                 GEDCOMTextView& pane = *index->sourcePane();
                 ws::click(pane);
                 ASSERT_TRUE(taken([&] { return pane.hasFocus(); }));
                 QTextCursor at = pane.document()->find("1 OCCU Weaver");
                 ASSERT_FALSE(at.isNull());
                 at.clearSelection();
                 pane.setTextCursor(at);
             },
             [this](BrowserController&) -> QWidget* { return index->sourcePane(); }, [this] { return wrens("OCCU"); },
             " and", " dyer", [this](BrowserController&) { ws::click(*index->recordsTable()); }, "Weaver and dyer", true},
        };
    }
    // The window the place shows in.
    QWidget* home(const Place& place, BrowserController& browser) const {
        return place.editor(browser) ? place.editor(browser)->window() : &browser;
    }
    // Back at the place's window `at`: the place holds the text and caret
    // `typed` as left (`stored` when what was typed was stored meanwhile,
    // which may build the editor anew and puts the record's change date in
    // below the caret); the keys typed on go there and leaving it stores
    // the whole text.
    void backAndOn(const Place& place, BrowserController& browser, QWidget& at, const Typing& typed, bool stored) {
        ws::activate(at);
        ASSERT_TRUE(taken([&] { return at.isActiveWindow(); }));
        Typing back = typingIn(place.editor(browser));
        if (stored) {
            if (back.text.startsWith(typed.text.left(back.caret))) back.text = typed.text;
            EXPECT_EQ(back.focus, place.editor(browser)) << "back, the place has not the focus";
            back.focus = typed.focus;
        }
        EXPECT_EQ(back, typed) << "back, the place is not as left";
        ws::typeAt(nullptr, place.typedOn);
        place.leave(browser);
        EXPECT_TRUE(taken([&] { return place.stored() == place.whole; })) << place.stored();
    }

    std::string file_;
};

// Where the user goes while typing, and back.
enum class Away { AnotherProgram, AnotherWindow, Menu };

TEST_F(TypingWhileAway, EveryPlaceTypedInKeepsItsTextAndCaretUntilTheUserLeavesIt) {
    const struct {
        const char* name;
        Away away;
    } trips[] = {{"another program", Away::AnotherProgram},
                 {"another window of the program", Away::AnotherWindow},
                 {"the window's Edit menu", Away::Menu}};
    for (const auto& trip : trips)
        for (const Place& place : places()) {
            SCOPED_TRACE(std::string(place.name) + ", the user going to " + trip.name);
            fresh(std::string(place.name) + " " + trip.name);
            BrowserController* browser = window(place.record);
            ASSERT_NE(browser, nullptr);
            const std::string before = place.stored();
            place.open(*browser);
            ASSERT_TRUE(taken([&] { return place.editor(*browser) && place.editor(*browser)->hasFocus(); }));
            ws::typeAt(nullptr, place.typed);
            QWidget* at = home(place, *browser);
            ASSERT_TRUE(taken([&] { return typingIn(place.editor(*browser)).text.contains(place.typed); }));
            const Typing typed = typingIn(place.editor(*browser));

            switch (trip.away) {
            case Away::AnotherProgram:
                ws::toAnotherProgram();
                ASSERT_TRUE(taken([] { return QApplication::activeWindow() == nullptr; }));
                EXPECT_EQ(place.stored(), before) << "stored as the keyboard went to another program";
                break;
            case Away::AnotherWindow: {
                // The source pane's record window, or the index window.
                QWidget* other = at == index ? static_cast<QWidget*>(browser) : index;
                ws::activate(*other);
                ASSERT_TRUE(taken([&] { return other->isActiveWindow(); }));
                EXPECT_EQ(place.stored(), place.storedForAnotherWindow ? std::string("Weaver and") : before)
                    << "stored as the user went to another window";
                break;
            }
            case Away::Menu: {
                QMenuBar* bar = static_cast<QMainWindow*>(at)->menuBar();
                QAction* edit = nullptr;
                for (QAction* top : bar->actions())
                    if (top->menu() && top->menu()->title().remove('&') == "Edit") edit = top;
                ASSERT_NE(edit, nullptr);
                ws::click(*bar, Qt::LeftButton, bar->actionGeometry(edit).center());
                ASSERT_TRUE(taken([] { return QApplication::activePopupWidget() != nullptr; }));
                EXPECT_EQ(place.stored(), before) << "stored as the menu opened";
                ws::pressAt(nullptr, Qt::Key_Escape);
                ASSERT_TRUE(taken([] {
                    return !QApplication::activePopupWidget() && !qobject_cast<QMenuBar*>(QApplication::focusWidget());
                })) << "the menu bar kept the keyboard";
                break;
            }
            }
            backAndOn(place, *browser, *at, typed, trip.away == Away::AnotherWindow && place.storedForAnotherWindow);
        }
}

// Half way through, the user clicks into a field of another of the
// program's windows: they took their typing there, and the place left
// stores what is typed, as a click elsewhere in its own window would.
// Back, a text holds its text and caret as left and the keys typed on go
// there; a date field shows the date stored; the quick comment, left,
// closes with what it holds.
TEST_F(TypingWhileAway, AClickIntoAFieldOfAnotherWindowStoresWhatIsTypedAndKeepsTheCaret) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.name);
        fresh(std::string(place.name) + " clicked away");
        BrowserController* browser = window(place.record);
        ASSERT_NE(browser, nullptr);
        QWidget other;
        auto* field = new QLineEdit(&other);
        other.setGeometry(700, 100, 300, 60);
        other.show();
        ASSERT_TRUE(taken([&] { return other.isVisible(); }));
        ws::activate(*browser);
        ASSERT_TRUE(taken([&] { return browser->isActiveWindow(); }));
        const std::string before = place.stored();
        place.open(*browser);
        ASSERT_TRUE(taken([&] { return place.editor(*browser) && place.editor(*browser)->hasFocus(); }));
        ws::typeAt(nullptr, place.typed);
        QWidget* at = home(place, *browser);
        ASSERT_TRUE(taken([&] { return typingIn(place.editor(*browser)).text.contains(place.typed); }));
        const Typing typed = typingIn(place.editor(*browser));

        ws::click(*field);
        ASSERT_TRUE(taken([&] { return field->hasFocus(); }));
        EXPECT_NE(place.stored(), before) << "what was typed was not stored as the user left it";
        ws::typeAt(nullptr, "elsewhere");
        ASSERT_TRUE(taken());
        EXPECT_EQ(field->text(), "elsewhere");
        if (place.storedWhenLeft) {
            EXPECT_EQ(place.stored(), place.storedWhenLeft);
            continue;
        }
        backAndOn(place, *browser, *at, typed, true);
    }
}

// The user stores " Xx" at the end of note N2, then types into a place of
// another record and presses Ctrl+Z: the typing is undone there, and N2
// keeps its change, still the Edit menu's step to undo.
TEST_F(TypingWhileAway, CtrlZWhileTypingUndoesTheTypingNotAnotherRecordsChange) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.name);
        fresh(std::string("undo in ") + place.name);
        BrowserController* hob = window("@N2@");
        ASSERT_NE(hob, nullptr);
        clickToEnd(hob->textPaneScroller()->textPane());
        ws::typeAt(nullptr, " Xx");
        ws::pressAt(nullptr, Qt::Key_Tab);
        ASSERT_TRUE(taken([&] { return noteText("@N2@") == "Hob kept goats. Xx"; })) << noteText("@N2@");
        const std::string step = doc->undo().undoActionName();
        BrowserController* browser = window(place.record);
        ASSERT_NE(browser, nullptr);
        const std::string before = place.stored();
        place.open(*browser);
        ASSERT_TRUE(taken([&] { return place.editor(*browser) && place.editor(*browser)->hasFocus(); }));
        const QString untyped = typingIn(place.editor(*browser)).text;
        ws::typeAt(nullptr, place.typed);
        ASSERT_TRUE(taken([&] { return typingIn(place.editor(*browser)).text.contains(place.typed); }));

        ws::pressAt(nullptr, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(taken());
        EXPECT_EQ(noteText("@N2@"), "Hob kept goats. Xx") << "Ctrl+Z undid another record's change";
        EXPECT_EQ(typingIn(place.editor(*browser)).text, untyped) << "the typing was not undone";
        EXPECT_EQ(place.stored(), before);
        EXPECT_TRUE(doc->undo().canUndo());
        EXPECT_EQ(doc->undo().undoActionName(), step);
    }
}

}  // namespace typing_while_away
}  // namespace kl
