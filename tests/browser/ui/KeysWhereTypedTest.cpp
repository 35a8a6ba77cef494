// Keys a user types at speed while a record window's question comes up,
// as the window system hands them over, each with its own time: a key goes
// to the window it was typed at, never into a record shown in another
// window, and the keys typed on behind the Tab that raised a question act
// as they would have with no question: the field the Tab entered comes
// with its text selected, and what was typed replaces it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/ui/ValueFieldSupport.h"
#include "browser/ui/WorkFixture.h"
#include "index/ui/IndexFindField.h"
#include "model/GEDCOMStructure.h"
#include "support/Scene.h"
#include "support/TypedKeys.h"

namespace kl {
namespace {

// Wren's birth place is cited by Tom's birth too, so a new name for it
// asks whether it is a new place or the old one renamed; her death has a
// description, a date and a place. Tom's birth and death have citations
// with pages, his death no place. Twenty places: a new name for an empty
// place asks too.
std::string vessland() {
    std::string text = R"(0 HEAD
1 CHAR UTF-8
1 GEDC
2 VERS 5.5.1
0 @I1@ INDI
1 NAME Wren /Ashby/
1 SEX F
1 BIRT
2 DATE 3 APR 1901
2 PLAC Carrow, Vessland
1 DEAT Yes
2 DATE 1950
2 PLAC Dunmere, Vessland
0 @I2@ INDI
1 NAME Tom /Ashby/
1 SEX M
1 BIRT
2 PLAC Carrow, Vessland
2 SOUR @S1@
3 PAGE p. 4
1 DEAT
2 DATE 1960
2 SOUR @S1@
3 PAGE p. 9
0 @S1@ SOUR
1 TITL Parish register
0 @P1@ _PLC
1 _PLACE Carrow, Vessland
0 @P2@ _PLC
1 _PLACE Dunmere, Vessland
0 @P3@ _PLC
1 _PLACE Holloway, Vessland
)";
    for (int i = 4; i <= 20; ++i)
        text += "0 @P" + std::to_string(i) + "@ _PLC\n1 _PLACE Hamlet " + std::to_string(i) + ", Vessland\n";
    return text + "0 TRLR\n";
}

class KeysWhereTyped : public AlertingValueFields {
protected:
    BrowserController* openVessland(IndexWindow*& window, const std::string& file, const std::string& id) {
        BrowserController* browser = openRecordOf(window, file, vessland().c_str(), id);
        if (!browser) return nullptr;
        readOpeningNotes(NoteButton::Last);
        browser->activateWindow();
        if (!QTest::qWaitForWindowActive(browser)) return nullptr;
        settle();
        return browser;
    }
    static void clickInto(QWidget* field, bool atEnd = false) {
        ASSERT_NE(field, nullptr);
        if (auto* box = qobject_cast<QComboBox*>(field)) field = box->lineEdit();
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(atEnd ? field->width() - 4 : 4, field->height() / 2));
    }
    static std::string stored(GEDCOMDocument& in, const std::string& id, const std::vector<std::string>& path) {
        return work_fixture::stored(in, id, path);
    }
    std::string stored(const std::string& id, const std::vector<std::string>& path) { return stored(*doc, id, path); }
    // The window system gives the window back the keyboard once the alert
    // over it is gone.
    static void backAt(BrowserController& browser) {
        browser.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
        settle();
    }
    static QMessageBox* question() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }
    static void press(QMessageBox& box, const QString& title) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == title) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    }
};

// A new name typed over Wren's birth place, then at once a click into
// another window and keys typed there: the keys are that window's. The
// question about the new name waits for the user to come back: it never
// takes the keyboard from the window they went to, and nothing typed there
// reaches the record. Back at the end of her name, Tab: the question comes,
// Create, and the name is as it was.
TEST_F(KeysWhereTyped, KeysTypedAtAnotherWindowWhileLeavingAQuestionStayThere) {
    enum class Where { IndexWindow, SecondDatabase, OtherWindow };
    struct Case {
        const char* name;
        Where where;
    } cases[] = {{"the index window's find field", Where::IndexWindow},
                 {"the same person's name in a second database", Where::SecondDatabase},
                 {"a line of another top-level window", Where::OtherWindow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexWindow* first = nullptr;
        BrowserController* browser = openVessland(first, std::string("Vessland ") + c.name + ".ged", "@I1@");
        ASSERT_NE(browser, nullptr);
        GEDCOMDocument* wrens = doc;
        const std::string name = stored(*wrens, "@I1@", {"NAME"});

        // Where the user goes, the field they click into there, and what
        // shows what they type there.
        QWidget* there = nullptr;
        std::function<QWidget*()> fieldThere;
        std::unique_ptr<QWidget> other;
        IndexWindow* second = nullptr;
        switch (c.where) {
        case Where::IndexWindow:
            there = first;
            fieldThere = [first] { return first->findField(); };
            break;
        case Where::SecondDatabase: {
            BrowserController* copy = openVessland(second, std::string("Vessland copy of ") + c.name + ".ged", "@I1@");
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(doc, wrens);
            there = copy;
            // Its pane is rebuilt when the name is stored.
            fieldThere = [copy] { return field(*copy, "NAME", 1); };
            break;
        }
        case Where::OtherWindow:
            other = std::make_unique<QWidget>();
            new QVBoxLayout(other.get());
            other->layout()->addWidget(new QLineEdit(other.get()));
            other->show();
            there = other.get();
            fieldThere = [&other] { return other->findChild<QLineEdit*>(); };
            break;
        }
        ASSERT_NE(fieldThere(), nullptr);
        const QString before = qobject_cast<QLineEdit*>(fieldThere())->text();
        backAt(*browser);

        test::TypedKeys keys;
        std::vector<std::string> asked;
        bool askedElsewhere = false;
        auto answer = [&] {
            asked.push_back(question()->text().toStdString());
            keys.pause();
            keys.press(Qt::Key_Return);
        };
        test::Scene scene;
        scene.then([&] { clickInto(placeBox(*browser, "BIRT")); })
            .then([&] {
                keys.press(Qt::Key_A, Qt::ControlModifier);
                keys.type("Newtown, Vessland");
            })
            // A click into the other window, the keys at once.
            .then([&] { there->activateWindow(); })
            .then([&] { clickInto(fieldThere(), true); },
                  [&] { return QApplication::activeWindow() == there || question(); })
            .then([&] { keys.type("zzz"); })
            // Nothing is asked while the user is there; whatever was, is
            // answered once read.
            .then(
                [&] {
                    if (!question()) return;
                    askedElsewhere = true;
                    answer();
                },
                [&] { return !question() || question()->isActiveWindow(); })
            // Back: a click at the end of the name, Tab; the question, read
            // and answered.
            .then([&] { browser->activateWindow(); })
            .then([&] { clickInto(field(*browser, "NAME", 1), true); }, [&] { return browser->isActiveWindow(); })
            .then([&] { keys.press(Qt::Key_Tab); })
            .then(
                [&] {
                    if (question()) answer();
                },
                [&] { return !question() || question()->isActiveWindow(); })
            .then([&] { backAt(*browser); });
        ASSERT_TRUE(scene.play());
        settle();

        QWidget* shown = fieldThere();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(qobject_cast<QLineEdit*>(shown)->text(), before + "zzz") << "the keys are in the window they were typed at";
        EXPECT_FALSE(askedElsewhere) << "the question took the keyboard from the window the user went to";
        EXPECT_EQ(stored(*wrens, "@I1@", {"NAME"}), name);
        EXPECT_EQ(stored(*wrens, "@I1@", {"BIRT", "PLAC"}), "Newtown, Vessland");
        EXPECT_EQ(stored(*wrens, "@I2@", {"BIRT", "PLAC"}), "Carrow, Vessland");
        EXPECT_EQ(asked.size(), 1u);
        if (!asked.empty()) {
            EXPECT_NE(asked.front().find("is a new place name"), std::string::npos) << asked.front();
        }
    }
}

// A question raised by the Tab that leaves a field, and keys typed on
// behind that Tab before the question could be read: whichever way it is
// answered, the keys have the effect they would have had with no
// question. The field the Tab entered has its text selected, so the keys
// replace it; "Try Again" keeps the user in the field they left, and the
// keys meant for the next field are dropped.
TEST_F(KeysWhereTyped, KeysHeldBehindATabReplaceTheNextFieldsTextWhateverTheAnswer) {
    enum class Leaving { DeathDate, BirthPlace, EmptyDeathPlace };
    struct Line {
        const char* id;
        std::vector<std::string> path;
        const char* value;
    };
    struct Case {
        const char* name;
        const char* id;
        Leaving leaving;
        const char* typed;
        const char* held;  // typed on at once, then Tab
        const char* answer;  // "" for Return after a look
        std::vector<Line> stored;
    } cases[] = {
        {"a date that is none, Revert", "@I1@", Leaving::DeathDate, "31 FEB 1950", "Holloway, Vessland", "Revert",
         {{"@I1@", {"DEAT", "DATE"}, "1950"}, {"@I1@", {"DEAT", "PLAC"}, "Holloway, Vessland"}}},
        {"a date that is none, Try Again", "@I1@", Leaving::DeathDate, "31 FEB 1950", "Holloway, Vessland",
         "Try Again", {{"@I1@", {"DEAT", "DATE"}, "1950"}, {"@I1@", {"DEAT", "PLAC"}, "Dunmere, Vessland"}}},
        {"a new name for a place cited elsewhere, Create by Return", "@I1@", Leaving::BirthPlace,
         "Newtown, Vessland", "Zed", "",
         {{"@I1@", {"BIRT", "PLAC"}, "Newtown, Vessland"},
          {"@I2@", {"BIRT", "PLAC"}, "Carrow, Vessland"},
          {"@I1@", {"DEAT"}, "Zed"}}},
        {"a new name for a place cited elsewhere, Change", "@I1@", Leaving::BirthPlace, "Newtown, Vessland", "Zed",
         "Change",
         {{"@I1@", {"BIRT", "PLAC"}, "Newtown, Vessland"},
          {"@I2@", {"BIRT", "PLAC"}, "Newtown, Vessland"},
          {"@I1@", {"DEAT"}, "Zed"}}},
        {"a new name for a place cited elsewhere, Try Again", "@I1@", Leaving::BirthPlace, "Newtown, Vessland",
         "Zed", "Try Again",
         {{"@I1@", {"BIRT", "PLAC"}, "Carrow, Vessland"}, {"@I1@", {"DEAT"}, "Yes"}}},
        {"a new place before a citation's page, Create by Return", "@I2@", Leaving::BirthPlace, "Newtown, Vessland",
         "p. 17", "",
         {{"@I2@", {"BIRT", "PLAC"}, "Newtown, Vessland"}, {"@I2@", {"BIRT", "SOUR", "PAGE"}, "p. 17"}}},
        {"a new place where there was none, Create by Return", "@I2@", Leaving::EmptyDeathPlace, "Eastwick",
         "p. 12", "", {{"@I2@", {"DEAT", "PLAC"}, "Eastwick"}, {"@I2@", {"DEAT", "SOUR", "PAGE"}, "p. 12"}}},
        {"a new place where there was none, Try Again", "@I2@", Leaving::EmptyDeathPlace, "Eastwick", "p. 12",
         "Try Again", {{"@I2@", {"DEAT", "PLAC"}, "(none)"}, {"@I2@", {"DEAT", "SOUR", "PAGE"}, "p. 9"}}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A database of its own for each case: a refused entry stays in its field.
        index = nullptr;
        BrowserController* browser = openVessland(index, "Vessland " + std::to_string(++file) + ".ged", c.id);
        ASSERT_NE(browser, nullptr);
        QWidget* leaving = c.leaving == Leaving::DeathDate    ? static_cast<QWidget*>(dateField(*browser, "DEAT"))
                           : c.leaving == Leaving::BirthPlace ? static_cast<QWidget*>(placeBox(*browser, "BIRT"))
                                                              : static_cast<QWidget*>(placeBox(*browser, "DEAT"));
        ASSERT_NE(leaving, nullptr);
        test::TypedKeys keys;
        clickInto(leaving);
        keys.press(Qt::Key_A, Qt::ControlModifier);
        keys.type(c.typed);
        bool asked = false;
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            keys.type(c.held);
            keys.press(Qt::Key_Tab);
            EXPECT_TRUE(box.isVisible()) << "a key typed on answered the question";
            if (std::string(c.answer).empty()) {
                keys.pause();
                keys.press(Qt::Key_Return);
            } else {
                press(box, c.answer);
            }
        });
        keys.press(Qt::Key_Tab);
        backAt(*browser);
        EXPECT_TRUE(asked);
        for (const Line& line : c.stored) {
            std::string path;
            for (const std::string& tag : line.path) path += " " + tag;
            EXPECT_EQ(stored(line.id, line.path), line.value) << line.id << path;
        }
        if (std::string(c.answer) == "Try Again") {
            EXPECT_TRUE(leaving->hasFocus() || leaving->isAncestorOf(QApplication::focusWidget()))
                << "the user is back in the field they left";
            // A place goes back to the stored one; a date that is none is
            // typed over with the stored one, so that nothing is left to ask.
            if (c.leaving == Leaving::DeathDate) {
                keys.press(Qt::Key_A, Qt::ControlModifier);
                keys.type(QString::fromStdString(stored(c.id, {"DEAT", "DATE"})));
                keys.press(Qt::Key_Tab);
                settle();
            }
        }
    }
}

}  // namespace
}  // namespace kl
