// What a user types into a record window of the Default Format, key by key
// and click by click: a value is written once however the field is left,
// keys typed at once after a commit all arrive where the focus went, Tab
// Tab skips a field while the pane is rebuilt, a new record's starter text
// is typed over, Tab goes through the text fields in reading order, Alt
// with a letter opens a menu or does nothing, and the selection and caret
// survive the pane's rebuild after a commit.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QSplitter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/EditMenu.h"
#include "app/ui/FocusedText.h"
#include "document/DocumentCommands.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/CreateLinkButton.h"
#include "cells/EditPlaceCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/KLComboBox.h"
#include "cells/ui/NoTabTextView.h"
#include "cells/ui/PaneScroller.h"
#include "foundation/UndoManager.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMStructure.h"
#include "model/NOTERecord.h"
#include "support/Corpus.h"
#include "support/TypedKeys.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Two places, Oakford cited by several events (so that a new name for it
// asks first), a person with a birth, an occupation, a religion and a note,
// one with an empty birth, a husband whose window is full (four events, each
// with its date and place) and his wife, and a notes record with its text, a
// unique ID and a type.
constexpr const char* kQuills = R"(0 HEAD
1 CHAR UTF-8
1 GEDC
2 VERS 5.5.1
0 @I1@ INDI
1 NAME Ada /Quill/
1 SEX F
1 BIRT
2 DATE 1 JAN 1730
2 PLAC Oakford
1 DEAT
2 PLAC Oakford
1 OCCU Miller
1 RELI Quaker
1 NOTE
0 @I2@ INDI
1 NAME Ben /Quill/
1 SEX M
1 BIRT
0 @P1@ _PLC
1 _PLACE Oakford
0 @P2@ _PLC
1 _PLACE Oxford
0 @I3@ INDI
1 NAME Cal /Quill/
1 SEX M
1 BIRT
2 DATE 3 MAR 1731
2 PLAC Oakford
1 CHR
2 DATE 10 MAR 1731
2 PLAC Oxford
1 DEAT
2 DATE 4 MAY 1790
2 PLAC Oxford
1 BURI
2 DATE 8 MAY 1790
2 PLAC Oakford
1 FAMS @F1@
0 @I4@ INDI
1 NAME Dora /Mill/
1 SEX F
1 FAMS @F1@
0 @F1@ FAM
1 HUSB @I3@
1 WIFE @I4@
0 @N1@ NOTE Kept the ferry log.
1 _UID 0123456789ABCDEF0123456789ABCDEF
1 TYPE Diary
0 TRLR
)";

class KeysInRecordWindow : public AlertingValueFields {
protected:
    BrowserController* openQuill(const std::string& id) {
        BrowserController* browser = openRecordOf(index, "Quills.ged", kQuills, id);
        if (!browser) return nullptr;
        browser->activateWindow();
        if (!QTest::qWaitForWindowActive(browser)) return nullptr;
        settle();
        return browser;
    }
    // Keys as the user types them: each goes to whichever field has the
    // focus at that moment, with no turn of the event loop in between.
    static void type(BrowserController& browser, const QString& text) {
        for (QChar c : text) QTest::keyClick(browser.focusWidget(), c.toLatin1());
    }
    static void press(BrowserController& browser, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(browser.focusWidget(), key, modifiers);
    }
    // The same given to the window, as the window system gives them: what
    // the window still has to do (a rebuild after a commit) runs first.
    static QWindow* windowOf(BrowserController& browser) {
        if (!browser.windowHandle()) browser.winId();
        return browser.windowHandle();
    }
    static void typeAtWindow(BrowserController& browser, const QString& text) {
        for (QChar c : text) QTest::keyClick(windowOf(browser), c.toLatin1());
    }
    static void pressAtWindow(BrowserController& browser, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(windowOf(browser), key, modifiers);
    }
    static void clickInto(QWidget* field) {
        QWidget* target = field;
        if (auto* box = qobject_cast<QComboBox*>(field)) target = box->lineEdit();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
    }
    // The field's text as the user sees it now.
    static QString shown(QWidget* field) {
        if (auto* box = qobject_cast<QComboBox*>(field)) return box->currentText();
        if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) return lines->toPlainText();
        return {};
    }
    static NoTabTextView* noteView(BrowserController& browser) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* view = dynamic_cast<QtCellView*>(cell->view());
                view && dynamic_cast<EditTextCell*>(cell.get()) && cell->editTag() == "NOTE")
                if (auto* lines = qobject_cast<NoTabTextView*>(view->widget())) return lines;
        return nullptr;
    }
    std::string stored(const std::string& id, const std::string& event, const std::string& tag) {
        auto record = doc->gedcomModel().recordWithID(id);
        auto parent = event.empty() ? nullptr : record->findChild(event, false);
        auto line = event.empty() ? record->findChild(tag, false) : parent ? parent->findChild(tag, false) : nullptr;
        return line ? std::string(line->contents()) : std::string("(none)");
    }
    std::vector<std::string> questions;
    // Every alert is answered with its first button and remembered.
    void recordAlerts() {
        struct Asked : ModelAlerts {
            std::vector<std::string>* into;
            int runAlert(Style, const std::string& message, const std::string&,
                         const std::vector<std::string>&) override {
                into->push_back(message);
                return 0;
            }
        };
        auto asked = std::make_shared<Asked>();
        asked->into = &questions;
        ModelAlerts::install(asked);
    }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// royal92's David Lascelles was born in 1950, place unknown: the place
// added to his birth is written once, whether the field is left by Tab,
// by a click on another field or by Return.
TEST_F(KeysInRecordWindow, APlaceAddedToAnEventIsWrittenOnceHoweverTheFieldIsLeft) {
    KL_SKIP_WITHOUT_CORPUS();
    enum class Leave { Tab, Click, Return };
    struct Case {
        const char* name;
        Leave leave;
    } cases[] = {{"Tab", Leave::Tab}, {"click on the name", Leave::Click}, {"Return", Leave::Return}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!index) index = open(test::corpusFolder() / "gedcom-parse/compat-paf2.ged");
        ASSERT_NE(index, nullptr);
        BrowserController* browser = openRecordOf(index, "", nullptr, "@I293@");
        ASSERT_NE(browser, nullptr);
        browser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
        auto person = browser->theRecord();
        ASSERT_EQ(occurrences(person->gedcomString(), "PLAC"), 0u);
        KLComboBox* place = placeBox(*browser, "BIRT");
        ASSERT_NE(place, nullptr);
        ASSERT_EQ(place->currentText(), "");
        clickInto(place);
        type(*browser, "London,England");
        switch (c.leave) {
        case Leave::Tab: press(*browser, Qt::Key_Tab); break;
        case Leave::Click: clickInto(field(*browser, "NAME", 1)); break;
        case Leave::Return: press(*browser, Qt::Key_Return); break;
        }
        settle();
        // Leaving once more, as the user goes on to another field.
        clickInto(field(*browser, "NAME", 1));
        settle();
        EXPECT_EQ(occurrences(person->gedcomString(), "\n2 PLAC London,England"), 1u) << person->gedcomString();
        int placeRows = 0;
        for (const auto& cell : browser->backgroundView().customCells())
            if (dynamic_cast<EditPlaceCell*>(cell.get()) && cell->structure()) ++placeRows;
        EXPECT_EQ(placeRows, 1) << "one Place row shows";
        // Undo takes the place away again for the next case.
        doc->undo().undo();
        settle();
        EXPECT_EQ(occurrences(person->gedcomString(), "PLAC"), 0u);
    }
}

// A date typed into an empty birth makes the birth's date: the pane is
// rebuilt, and the place typed at once after Tab arrives whole, at any
// typing speed. On a desktop the program's turn may come between two keys:
// the commit's rebuild may have begun, its field gone, when the next key
// reaches the window. It is typed into the rebuilt field all the same.
TEST_F(KeysInRecordWindow, KeysTypedRightAfterTabArriveInTheFieldTabReached) {
    enum class Typed { AfterAPause, AtOnce, ToTheWindowAfterOneTurn };
    struct Case {
        const char* name;
        Typed typed;
    } cases[] = {{"a pause after Tab", Typed::AfterAPause},
                 {"typed at once", Typed::AtOnce},
                 {"to the window while its pane is rebuilt", Typed::ToTheWindowAfterOneTurn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openQuill("@I2@");
        ASSERT_NE(browser, nullptr);
        QLineEdit* date = dateField(*browser, "BIRT");
        ASSERT_NE(date, nullptr);
        ASSERT_EQ(date->text(), "");
        clickInto(date);
        typeAtWindow(*browser, "12 Aug 1730");
        pressAtWindow(*browser, Qt::Key_Tab);
        switch (c.typed) {
        case Typed::AfterAPause:
            settle();
            typeAtWindow(*browser, "Oxford");
            break;
        case Typed::AtOnce: typeAtWindow(*browser, "Oxford"); break;
        case Typed::ToTheWindowAfterOneTurn:
            // One turn: the refresh that the commit asked for starts the rebuild.
            QCoreApplication::sendPostedEvents();
            typeAtWindow(*browser, "Oxford");
            break;
        }
        settle();
        EXPECT_EQ(shown(placeBox(*browser, "BIRT")), "Oxford");
        pressAtWindow(*browser, Qt::Key_Tab);
        settle();
        EXPECT_EQ(stored("@I2@", "BIRT", "DATE"), "12 AUG 1730");
        EXPECT_EQ(stored("@I2@", "BIRT", "PLAC"), "Oxford");
        // Back as it was for the next case.
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
    }
}

// Tab Tab skips a field after a committed change, however full the window
// and whatever the change rebuilds (a name shown elsewhere in the pane, a
// date): keys that come while the pane is rebuilt are typed in the order
// they came, each where the one before left the focus, so the typing lands
// two fields on. A key may come at once, or after the program's turn came.
TEST_F(KeysInRecordWindow, TabTabAfterACommitSkipsAFieldAndTheTypingLandsTwoFieldsOn) {
    recordAlerts();
    struct Line {
        const char* event;  // "" for a line of the record
        const char* tag;
        const char* value;
    };
    struct Case {
        const char* name;
        std::function<QWidget*(BrowserController&)> changed;
        const char* typedOver;
        // Tab from the changed field reaches the skipped one, Tab again
        // the landing field.
        std::function<QWidget*(BrowserController&)> landing;
        const char* typed;
        std::vector<Line> stored;
    } cases[] = {
        {"a name in a family", [](BrowserController& b) -> QWidget* { return field(b, "NAME", 1); }, "Cal /Quillon/",
         [](BrowserController& b) -> QWidget* { return dateField(b, "BIRT"); }, "4 Mar 1731",
         {{"", "NAME", "Cal /Quillon/"},
          {"", "BIRT", ""},
          {"BIRT", "DATE", "4 MAR 1731"},
          {"BIRT", "PLAC", "Oakford"}}},
        {"a date in a full window", [](BrowserController& b) -> QWidget* { return dateField(b, "BIRT"); },
         "4 Mar 1731", [](BrowserController& b) -> QWidget* { return field(b, "DEAT", 1); }, "Y",
         {{"BIRT", "DATE", "4 MAR 1731"},
          {"BIRT", "PLAC", "Oakford"},
          {"", "DEAT", "Y"},
          {"DEAT", "DATE", "4 MAY 1790"}}},
    };
    for (const Case& c : cases)
        for (bool afterOneTurn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (afterOneTurn ? ", keys after the program's turn" : ", at once"));
            BrowserController* browser = openQuill("@I3@");
            ASSERT_NE(browser, nullptr);
            const std::string before = doc->gedcomModel().recordWithID("@I3@")->gedcomString();
            clickInto(c.changed(*browser));
            pressAtWindow(*browser, Qt::Key_A, Qt::ControlModifier);
            typeAtWindow(*browser, c.typedOver);
            pressAtWindow(*browser, Qt::Key_Tab);
            // What the commit left for later runs before the keys reach
            // the window.
            if (afterOneTurn) QCoreApplication::sendPostedEvents();
            pressAtWindow(*browser, Qt::Key_Tab);
            typeAtWindow(*browser, c.typed);
            settle();
            EXPECT_EQ(shown(c.landing(*browser)).toStdString(), c.typed);
            pressAtWindow(*browser, Qt::Key_Tab);
            settle();
            for (const Line& line : c.stored)
                EXPECT_EQ(stored("@I3@", line.event, line.tag), line.value) << line.event << " " << line.tag;
            EXPECT_TRUE(questions.empty()) << questions.front();
            questions.clear();
            while (doc->undo().canUndo()) doc->undo().undo();
            settle();
            EXPECT_EQ(doc->gedcomModel().recordWithID("@I3@")->gedcomString(), before);
        }
}

// A new name for Cal's birth place, then Tab Tab and a date for his death,
// typed in one go: leaving the place asks whether the name is a new place
// (Oakford is cited by other events too), and the question is up before
// the keys after the first Tab have come. Those keys are no answer: the
// question stays until the user, having seen it, answers; then they go on
// where they were meant and the date is the death's. Going back to the
// place ("Try Again") drops them.
TEST_F(KeysInRecordWindow, KeysTypedOnPastANewPlaceNameWaitForItsQuestion) {
    struct Case {
        const char* name;
        const char* typed;
        std::function<void(QMessageBox&, test::TypedKeys&)> answer;
        const char* birthPlace;
        const char* burialPlace;  // cites Oakford too
        const char* deathDate;
        bool placeMade;
    } cases[] = {
        {"Create, the default, by Return after a look", "Oakwood",
         [](QMessageBox&, test::TypedKeys& keys) {
             keys.pause();
             keys.press(Qt::Key_Return);
         },
         "Oakwood", "Oakford", "2 FEB 2051", true},
        {"Change, clicked", "Oakhill",
         [](QMessageBox& box, test::TypedKeys&) {
             for (QAbstractButton* button : box.buttons())
                 if (button->text() == "Change") button->click();
         },
         "Oakhill", "Oakhill", "2 FEB 2051", true},
        {"Try Again, clicked", "Oakley",
         [](QMessageBox& box, test::TypedKeys&) {
             for (QAbstractButton* button : box.buttons())
                 if (button->text() == "Try Again") button->click();
         },
         "Oakford", "Oakford", "4 MAY 1790", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openQuill("@I3@");
        ASSERT_NE(browser, nullptr);
        const std::string before = doc->gedcomModel().recordWithID("@I3@")->gedcomString();
        test::TypedKeys keys;
        clickInto(placeBox(*browser, "BIRT"));
        keys.press(Qt::Key_A, Qt::ControlModifier);
        keys.type(c.typed);
        bool asked = false;
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            EXPECT_NE(box.text().toStdString().find("is a new place name"), std::string::npos);
            // The keys after the first Tab, typed on before the question
            // could be read.
            keys.press(Qt::Key_Tab);
            keys.type("2 FEB 2051");
            keys.press(Qt::Key_Tab);
            EXPECT_TRUE(box.isVisible()) << "a typed key answered the question";
            EXPECT_EQ(stored("@I3@", "DEAT", "DATE"), "4 MAY 1790");
            EXPECT_EQ(stored("@I3@", "", "DEAT"), "");
            c.answer(box, keys);
        });
        keys.press(Qt::Key_Tab);
        // The window system gives the window back its focus.
        browser->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
        settle();
        EXPECT_TRUE(asked);
        EXPECT_EQ(stored("@I3@", "BIRT", "PLAC"), c.birthPlace);
        EXPECT_EQ(stored("@I3@", "BURI", "PLAC"), c.burialPlace);
        EXPECT_EQ(stored("@I3@", "DEAT", "DATE"), c.deathDate);
        EXPECT_EQ(stored("@I3@", "", "DEAT"), "") << "nothing typed on the death's own line";
        EXPECT_EQ(doc->gedcomModel().placeForName(c.typed) != nullptr, c.placeMade);
        if (!c.placeMade) {
            EXPECT_EQ(shown(placeBox(*browser, "BIRT")), "Oakford");
        }
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
        EXPECT_EQ(doc->gedcomModel().recordWithID("@I3@")->gedcomString(), before);
    }
}

// Records > New > Individual opens the new person's window with the
// starter name selected: the name typed at once replaces it.
TEST_F(KeysInRecordWindow, ANewPersonsNameTypedAtOnceReplacesTheStarterName) {
    struct Case {
        const char* name;
        int tag;
    } cases[] = {{"Individual (Male)", kNewMaleTag}, {"Individual (Female)", kNewFemaleTag}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* from = openQuill("@I1@");
        ASSERT_NE(from, nullptr);
        QAction* item = recordsItem(*from, c.tag);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->text(), c.name);
        const std::size_t people = doc->gedcomModel().numberOfType("INDI");
        item->trigger();
        // The keys come as soon as the window has its fields.
        BrowserController* made = nullptr;
        ASSERT_TRUE(test::processUntil([&] {
            if (doc->gedcomModel().numberOfType("INDI") != people + 1) return false;
            for (BrowserController* b : browsers(*index))
                if (b->theRecord() && !b->needsReload() && b->isActiveWindow() && b->focusWidget() &&
                    b->theRecord()->grecordID() != "@I1@" && b->theRecord()->isType("INDI"))
                    made = b;
            return made != nullptr;
        }));
        const std::string id = made->theRecord()->grecordID();
        for (QChar ch : QString("Thomas Tester")) QTest::keyClick(static_cast<QWidget*>(nullptr), ch.toLatin1());
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        settle();
        EXPECT_EQ(stored(id, "", "NAME"), "Thomas /Tester/");
    }
}

// Notes made by a family's Attach... button open in their own window with
// the starter text "New Notes": Tab from the field above reaches the text
// with the starter text selected, so what is typed replaces it. Text the
// user wrote is reached as before, the caret at its start.
TEST_F(KeysInRecordWindow, TabIntoANewNotesTextSelectsItsStarterText) {
    BrowserController* family = openQuill("@F1@");
    ASSERT_NE(family, nullptr);
    CreateLinkButton* attach = nullptr;
    for (const auto& cell : family->backgroundView().customCells())
        if (auto* button = dynamic_cast<CreateLinkButton*>(cell.get()); button && button->editTag() == "NOTE")
            attach = button;
    ASSERT_NE(attach, nullptr);
    click(*attach);
    SelectRecordController* picker = family->recordPicker();
    ASSERT_TRUE(picker && test::processUntil([&] { return picker->isVisible(); }));
    ASSERT_EQ(picker->newRecordButton()->text(), "New Notes");
    picker->newRecordButton()->click();
    BrowserController* notes = nullptr;
    ASSERT_TRUE(test::processUntil([&] {
        for (BrowserController* b : browsers(*index))
            if (b->theRecord() && b->theRecord()->isType("NOTE") && b->theRecord()->grecordID() != "@N1@" &&
                b->builds() > 0 && !b->needsReload())
                notes = b;
        return notes != nullptr;
    }));
    notes->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(notes));
    settle();
    const std::string id = notes->theRecord()->grecordID();
    // The type of the notes' creation date stands right above the text.
    QLineEdit* kind = field(*notes, "TYPE", 2);
    ASSERT_NE(kind, nullptr);
    clickInto(kind);
    press(*notes, Qt::Key_Tab);
    type(*notes, "Quick note typed at once.");
    press(*notes, Qt::Key_Tab);
    settle();
    auto made = std::dynamic_pointer_cast<NOTERecord>(doc->gedcomModel().recordWithID(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->notesText(), "Quick note typed at once.");
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@F1@")->hasLink("NOTE", id));

    // The user's own text: Tab puts the caret in it, and selects nothing.
    BrowserController* kept = openQuill("@N1@");
    ASSERT_NE(kept, nullptr);
    clickInto(field(*kept, "TYPE", 1));
    press(*kept, Qt::Key_Tab);
    QWidget* text = kept->focusWidget();
    ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(text) || qobject_cast<QTextEdit*>(text));
    EXPECT_EQ(focused_text::selection(*text)[1], 0);
    EXPECT_EQ(focused_text::wholeText(*text), "Kept the ferry log.");
}

// Return in a field commits what was typed there, and the commit rebuilds
// the pane: the Return is the user's one key, not typed again into the
// rebuilt field, so the value is stored by one change that one Undo takes
// back.
TEST_F(KeysInRecordWindow, AReturnThatCommitsAndRebuildsThePaneIsTypedOnce) {
    struct Case {
        const char* name;
        std::function<QWidget*(BrowserController&)> field;
        const char* typed;
        const char* tag;
        const char* stored;
    } cases[] = {
        {"a date", [](BrowserController& b) -> QWidget* { return dateField(b, "BIRT"); }, "12 Aug 1730", "DATE",
         "12 AUG 1730"},
        {"a place", [](BrowserController& b) -> QWidget* { return placeBox(b, "BIRT"); }, "Oxford", "PLAC", "Oxford"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserController* browser = openQuill("@I2@");
        ASSERT_NE(browser, nullptr);
        QWidget* typing = c.field(*browser);
        ASSERT_NE(typing, nullptr);
        const int builds = browser->builds();
        clickInto(typing);
        type(*browser, c.typed);
        press(*browser, Qt::Key_Return);
        settle();
        ASSERT_GT(browser->builds(), builds) << "the commit rebuilt the pane";
        EXPECT_EQ(stored("@I2@", "BIRT", c.tag), c.stored);
        ASSERT_TRUE(doc->undo().canUndo());
        doc->undo().undo();
        settle();
        EXPECT_EQ(stored("@I2@", "BIRT", c.tag), "(none)");
        EXPECT_FALSE(doc->undo().canUndo()) << EditMenu::undoTitle(doc->undo()).toStdString();
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
    }
}

// Tab goes through every field that takes text from the top of the pane to
// its bottom, also after a commit rebuilt the pane; a notes record's text,
// below its other data, comes after them.
TEST_F(KeysInRecordWindow, TabReachesEveryTextFieldInReadingOrder) {
    struct Case {
        const char* id;
        const char* commitTag;  // a level-1 value field the commit goes into
        const char* typed;
        const char* firstTag;  // where the walk starts
    } cases[] = {{"@I1@", "OCCU", "Carter", "NAME"}, {"@N1@", "TYPE", "Journal", "TYPE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BrowserController* browser = openQuill(c.id);
        ASSERT_NE(browser, nullptr);
        const int builds = browser->builds();
        clickInto(field(*browser, c.commitTag, 1));
        field(*browser, c.commitTag, 1)->selectAll();
        type(*browser, c.typed);
        press(*browser, Qt::Key_Tab);
        settle();
        ASSERT_GT(browser->builds(), builds) << "the commit rebuilt the pane";
        QLineEdit* first = field(*browser, c.firstTag, 1);
        ASSERT_NE(first, nullptr);
        clickInto(first);
        settle();
        std::vector<QWidget*> visited{browser->focusWidget()};
        for (int step = 0; step < 200; ++step) {
            press(*browser, Qt::Key_Tab);
            QWidget* now = browser->focusWidget();
            if (now == visited.front() || (now && now->isAncestorOf(visited.front()))) break;
            visited.push_back(now);
        }
        // Where a field stands on the page: the large text pane below the
        // cells comes after all of them.
        QWidget* background = browser->backgroundWidget();
        QWidget* textPane = browser->textPaneScroller();
        const bool textBelow = browser->browserSplit()->indexOf(textPane) == 1;
        auto reading = [&](QWidget* at) {
            if (background->isAncestorOf(at)) return at->mapTo(background, QPoint()).y();
            return textBelow ? 1 << 20 : -1;
        };
        // Tab goes round: the walk is read from the topmost field on.
        std::rotate(visited.begin(),
                    std::min_element(visited.begin(), visited.end(),
                                     [&](QWidget* a, QWidget* b) { return reading(a) < reading(b); }),
                    visited.end());
        // Every field reached takes text, each once, from top to bottom.
        int lastTop = -2;
        for (std::size_t at = 0; at < visited.size(); ++at) {
            QWidget* field = visited[at];
            ASSERT_NE(field, nullptr);
            const bool takesText = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                                   qobject_cast<QPlainTextEdit*>(field);
            EXPECT_TRUE(takesText) << field->metaObject()->className();
            EXPECT_GE(reading(field), lastTop) << field->metaObject()->className() << " " << shown(field).toStdString();
            lastTop = reading(field);
            EXPECT_EQ(std::count(visited.begin(), visited.begin() + long(at), field), 0);
        }
        // Every field of the window that takes text was reached.
        int fields = 0;
        const auto all = browser->findChildren<QWidget*>();
        for (QWidget* at : all) {
            if (!at->isVisible() || (!background->isAncestorOf(at) && !textPane->isAncestorOf(at))) continue;
            auto* line = qobject_cast<QLineEdit*>(at);
            if (line && !qobject_cast<QComboBox*>(line->parentWidget()) && !line->isReadOnly()) ++fields;
            if (qobject_cast<QComboBox*>(at)) ++fields;
            if (auto* lines = qobject_cast<QPlainTextEdit*>(at); lines && !lines->isReadOnly()) ++fields;
        }
        EXPECT_EQ(int(visited.size()), fields);
    }
}

// In a notes record Tab from the type goes on to the notes' text and what is
// typed there lands in the text; the record's unique ID between them, which
// the program made, is shown but takes no typing.
TEST_F(KeysInRecordWindow, TabFromANotesTypeReachesItsTextAndLeavesTheUniqueIDAlone) {
    BrowserController* browser = openQuill("@N1@");
    ASSERT_NE(browser, nullptr);
    const std::string uuid = stored("@N1@", "", "_KLID");
    ASSERT_EQ(uuid.size(), 36u) << "the program gave the notes their unique ID";
    QLineEdit* kind = field(*browser, "TYPE", 1);
    ASSERT_NE(kind, nullptr);
    clickInto(kind);
    kind->selectAll();
    type(*browser, "Journal");
    press(*browser, Qt::Key_Tab);
    press(*browser, Qt::Key_End, Qt::ControlModifier);
    type(*browser, " Two winters.");
    press(*browser, Qt::Key_Tab);
    settle();
    EXPECT_EQ(stored("@N1@", "", "TYPE"), "Journal");
    EXPECT_EQ(stored("@N1@", "", "_UID"), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(stored("@N1@", "", "_KLID"), uuid);
    auto notes = std::dynamic_pointer_cast<NOTERecord>(doc->gedcomModel().recordWithID("@N1@"));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->notesText(), "Kept the ferry log. Two winters.");
}

// Alt with a letter opens the menu of that letter, or does nothing: it types
// nothing into the field being edited, and opening the Edit menu then
// commits nothing. Every menu of the window has its letter.
TEST_F(KeysInRecordWindow, AltWithALetterTypesNothingAndEveryMenuHasItsLetter) {
    BrowserController* browser = openQuill("@I1@");
    ASSERT_NE(browser, nullptr);
    QString letters;
    for (QAction* top : browser->menuBar()->actions()) {
        if (!top->menu()) continue;
        const QString title = top->text();
        const auto amp = title.indexOf('&');
        ASSERT_GE(amp, 0) << title.toStdString() << " has no keyboard letter";
        ASSERT_LT(amp + 1, title.size());
        const QChar letter = title[amp + 1].toLower();
        EXPECT_FALSE(letters.contains(letter)) << title.toStdString() << ": letter taken twice";
        letters += letter;
    }
    ASSERT_TRUE(letters.contains('r') && letters.contains('g'));

    struct Case {
        const char* name;
        std::function<QWidget*()> field;
    } cases[] = {
        {"a one-line field", [&] { return static_cast<QWidget*>(field(*browser, "OCCU", 1)); }},
        {"a note", [&] { return static_cast<QWidget*>(noteView(*browser)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* typing = c.field();
        ASSERT_NE(typing, nullptr);
        clickInto(typing);
        settle();
        const QString before = shown(typing);
        for (Qt::Key key : {Qt::Key_R, Qt::Key_G, Qt::Key_Q, Qt::Key_Z, Qt::Key_E}) {
            QTest::keyClick(browser->focusWidget(), key, Qt::AltModifier);
            if (QWidget* menu = QApplication::activePopupWidget()) QTest::keyClick(menu, Qt::Key_Escape);
            settle();
        }
        EXPECT_EQ(shown(c.field()), before);
        EXPECT_FALSE(doc->undo().canUndo()) << EditMenu::undoTitle(doc->undo()).toStdString();
    }
    EXPECT_EQ(stored("@I1@", "", "OCCU"), "Miller");
    EXPECT_EQ(stored("@I1@", "", "NOTE"), "");
}

// After a commit the pane is rebuilt; the field the user went on to keeps
// its selection and caret, so the next key replaces or goes in where the
// user left it.
TEST_F(KeysInRecordWindow, TheSelectionAndCaretSurviveTheRebuildAfterACommit) {
    recordAlerts();
    // The birth date changed, Tab into the selected place, "Z".
    for (bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "Z after the rebuild" : "Z at once");
        BrowserController* browser = openQuill("@I1@");
        ASSERT_NE(browser, nullptr);
        clickInto(dateField(*browser, "BIRT"));
        dateField(*browser, "BIRT")->selectAll();
        typeAtWindow(*browser, "12 Aug 1730");
        pressAtWindow(*browser, Qt::Key_Tab);
        if (pause) settle();
        typeAtWindow(*browser, "Z");
        settle();
        EXPECT_EQ(shown(placeBox(*browser, "BIRT")), "Z");
        // The place as it was, so that leaving the field stores nothing.
        placeBox(*browser, "BIRT")->setEditText("Oakford");
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
    }

    // Occupation edited, a click between "Qua" and "ker" of Religion, "X".
    {
        BrowserController* browser = openQuill("@I1@");
        ASSERT_NE(browser, nullptr);
        QLineEdit* occupation = field(*browser, "OCCU", 1);
        clickInto(occupation);
        occupation->selectAll();
        typeAtWindow(*browser, "Carter");
        QLineEdit* religion = field(*browser, "RELI", 1);
        ASSERT_EQ(religion->text(), "Quaker");
        int x = 0;
        while (x < religion->width() && religion->cursorPositionAt(QPoint(x, religion->height() / 2)) < 3) ++x;
        QTest::mouseClick(religion, Qt::LeftButton, {}, QPoint(x, religion->height() / 2));
        settle();
        typeAtWindow(*browser, "X");
        pressAtWindow(*browser, Qt::Key_Tab);
        settle();
        EXPECT_EQ(stored("@I1@", "", "OCCU"), "Carter");
        EXPECT_EQ(stored("@I1@", "", "RELI"), "QuaXker");
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
    }

    // A known place typed over the selected one: no question about a new
    // place made of both names.
    {
        BrowserController* browser = openQuill("@I1@");
        ASSERT_NE(browser, nullptr);
        clickInto(dateField(*browser, "BIRT"));
        dateField(*browser, "BIRT")->selectAll();
        typeAtWindow(*browser, "2 Jan 1730");
        pressAtWindow(*browser, Qt::Key_Tab);
        settle();
        typeAtWindow(*browser, "Oxford");
        pressAtWindow(*browser, Qt::Key_Tab);
        settle();
        EXPECT_EQ(stored("@I1@", "BIRT", "PLAC"), "Oxford");
        EXPECT_EQ(stored("@I1@", "DEAT", "PLAC"), "Oakford");
        EXPECT_TRUE(questions.empty()) << questions.front();
    }
}

// A click into another field right after a commit that rebuilds the pane,
// and the keys typed after it: the rebuild gives the focus back to the
// field Tab reached, and then the click takes it where the user clicked;
// the keys go there, and the field Tab reached keeps its value. The click
// may come before the rebuild begins, or while it runs, on the rebuilt pane.
TEST_F(KeysInRecordWindow, KeysTypedAfterAClickDuringTheRebuildGoWhereTheClickWent) {
    recordAlerts();
    for (bool duringRebuild : {false, true}) {
        SCOPED_TRACE(duringRebuild ? "while the pane is rebuilt" : "before the rebuild begins");
        BrowserController* browser = openQuill("@I3@");
        ASSERT_NE(browser, nullptr);
        clickInto(dateField(*browser, "BIRT"));
        dateField(*browser, "BIRT")->selectAll();
        type(*browser, "4 Mar 1731");
        press(*browser, Qt::Key_Tab);
        // One turn: the commit's rebuild runs, and its focus comes back later.
        if (duringRebuild) QCoreApplication::sendPostedEvents();
        // As the window system gives it: to the window, at the field's point.
        test::TypedKeys().clickAt(*dateField(*browser, "DEAT"));
        press(*browser, Qt::Key_A, Qt::ControlModifier);
        type(*browser, "5 May 1790");
        press(*browser, Qt::Key_Tab);
        settle();
        EXPECT_EQ(stored("@I3@", "BIRT", "DATE"), "4 MAR 1731");
        EXPECT_EQ(stored("@I3@", "BIRT", "PLAC"), "Oakford") << "the keys went into the field left";
        EXPECT_EQ(stored("@I3@", "DEAT", "DATE"), "5 MAY 1790");
        EXPECT_TRUE(questions.empty()) << questions.front();
        while (doc->undo().canUndo()) doc->undo().undo();
        settle();
    }
}

// A note typed into at once after a commit that makes a structure (and so
// rebuilds the pane) keeps every key.
TEST_F(KeysInRecordWindow, ANoteTypedIntoAtOnceAfterACommitKeepsEveryKey) {
    BrowserController* browser = openQuill("@I1@");
    ASSERT_NE(browser, nullptr);
    NoTabTextView* note = noteView(*browser);
    ASSERT_NE(note, nullptr);
    // The field before the note, as Backtab from the note finds it.
    clickInto(note);
    press(*browser, Qt::Key_Backtab);
    QWidget* before = browser->focusWidget();
    ASSERT_NE(before, note);
    ASSERT_EQ(shown(before), "") << "an empty field stands before the note";
    type(*browser, "Oakford");
    press(*browser, Qt::Key_Tab);
    type(*browser, "Kept the ferry log.");
    // The rebuild runs before the user leaves the note.
    settle();
    EXPECT_EQ(shown(noteView(*browser)), "Kept the ferry log.");
    press(*browser, Qt::Key_Tab);
    settle();
    EXPECT_EQ(stored("@I1@", "", "NOTE"), "Kept the ferry log.");
}

}  // namespace
}  // namespace kl
