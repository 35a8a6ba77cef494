// The fields with rules of their own: a date is validated and stored in its
// normalised form, an invalid one refused with the choice to try again or
// revert; a name is stored in its GEDCOM form and shown without slashes; a
// long address opens on a click and is edited only on request; text with
// line breaks becomes one line; a quick comment is one line and one step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/AppController.h"
#include "cells/EditDateCell.h"
#include "cells/NameAndURLCells.h"
#include "cells/OneLineText.h"
#include "cells/OnePane.h"
#include "cells/QuickComment.h"
#include "cells/TextFieldCell.h"
#include "cells/WebPaneLinks.h"
#include "dates/DateBridge.h"
#include "foundation/InlineDispatcher.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"
#include "model/ModelAlerts.h"

namespace kl {
namespace {

using test::OnePane;
using test::TypedView;

// Answers alerts with a chosen button and remembers what they said.
class ScriptedAlerts : public ModelAlerts {
public:
    // Returns at once with the preset answer, which is the index of a button: 0 is the first one
    // offered, so it means "Try Again" or "Revert" depending on the list passed in.
    int runAlert(Style, const std::string& message, const std::string& informative,
                 const std::vector<std::string>& buttons) override {
        shown.push_back({message, informative, buttons});
        return answer;
    }
    struct Shown {
        std::string message, informative;
        std::vector<std::string> buttons;
    };
    std::vector<Shown> shown;
    int answer = 0;
};

// Notes the requests a cell hands to its pane, so that a test can tell that they arrived and with
// what text.
class RecordingPane : public OnePane {
public:
    using OnePane::OnePane;
    void tryFamilySearch() override { ++searches; }
    void openTempolin(const std::string& date) override { tempolin.push_back(date); }
    int searches = 0;
    std::vector<std::string> tempolin;
};

// One person with a birth, a burial and a name. Most tests make a cell over one of these
// structures, write into the view as a user would, end the editing and then compare the structure,
// the view and the undo manager.
class TypedFields : public ::testing::Test {
protected:
    void SetUp() override {
        // The dispatcher is a process-wide setting, so the former one is kept for TearDown. Work
        // that a cell puts off to the next turn waits here until a test calls drain().
        previous = Dispatcher::setCurrent(&dispatcher);
        ModelAlerts::install(alerts);
        person = std::make_shared<INDIRecord>("@I1@");
        // Building the record must leave no undo step behind: the invalid-date test expects
        // canUndo() to be false at its end without clearing anything first.
        person->setUndoManager(&undo);
        auto birth = person->addLevel(1, "BIRT", "");
        // The birth date is needed for the age items of the date menu, which measure from it to
        // the date in the cell.
        birth->addLevel(2, "DATE", "5 MAR 1820");
        burial = person->addLevel(1, "BURI", "");
        burialDate = burial->addLevel(2, "DATE", "1890");
        name = person->addLevel(1, "NAME", "Orla /Fenwick/");
        pane = std::make_unique<RecordingPane>(person);
    }
    // Both settings outlive the fixture. Without this, the current dispatcher would point to a
    // destroyed member when the next test runs.
    void TearDown() override {
        ModelAlerts::install(nullptr);
        Dispatcher::setCurrent(previous);
    }
    // A cell of kind T over a structure, with a view the test types into.
    template <class T>
    std::shared_ptr<T> make(const StructureRef& structure, const std::string& tag = "DATE", int level = 2) {
        // The seed copies the contents of the structure as they are now, or takes an empty string
        // when there is no structure, as for the static cell. Tests that change a structure
        // directly therefore usually make a new cell afterwards.
        auto cell = std::make_shared<T>(CellSeed{"", structure, tag, level, structure ? std::string(structure->contents()) : "", {}, nullptr, "INDI"});
        cell->setPane(pane.get());
        auto typed = std::make_unique<TypedView>();
        // The cell owns the view, so the plain pointer has to be taken before the move. It is
        // valid only as long as that cell lives, and each further call of make() points it at the
        // newest cell's view.
        view = typed.get();
        cell->setView(std::move(typed));
        return cell;
    }
    static std::vector<std::string> titles(const EditValueCell& cell) {
        std::vector<std::string> all;
        for (const auto& item : cell.menuItems()) all.push_back(item.title);
        return all;
    }
    // Compares only the start, because many titles end in a computed value after "-> ".
    static bool hasTitleStarting(const EditValueCell& cell, const std::string& start) {
        for (const auto& title : titles(cell))
            if (title.starts_with(start)) return true;
        return false;
    }

    InlineDispatcher dispatcher;
    Dispatcher* previous = nullptr;
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    // Declared before the person, so it is destroyed after the record that points to it.
    UndoManager undo;
    std::shared_ptr<INDIRecord> person;
    StructureRef burial, burialDate, name;
    std::unique_ptr<RecordingPane> pane;
    TypedView* view = nullptr;
};

TEST_F(TypedFields, ADateIsStoredNormalisedAndShownInDisplayForm) {
    auto cell = make<EditDateCell>(burialDate);
    // Nothing has been typed yet: giving the cell its view is enough to fill the field, and with
    // the display form rather than the stored text.
    EXPECT_EQ(view->typed, userDisplayDate("1890"));

    view->typed = "abt 5 mar 1850";
    // The test writes straight into the view's string, which tells the cell nothing, so it has to
    // mark the edit itself.
    cell->setChanged(true);
    EXPECT_EQ(cell->endStructureEditing(true), EditSet);
    EXPECT_EQ(burialDate->contents(), "ABT 5 MAR 1850");
    EXPECT_EQ(view->typed, userDisplayDate("ABT 5 MAR 1850"));
    EXPECT_EQ(undo.undoActionName(), "Date Change");

    // The shown form, typed again, stores nothing.
    while (undo.canUndo()) undo.undo();
    // The loop above has put "1890" back. With the manager emptied, the canUndo() check below
    // speaks for the second edit alone.
    undo.removeAllActions();
    cell = make<EditDateCell>(burialDate);
    view->typed = userDisplayDate("1890");
    cell->setChanged(true);
    EXPECT_EQ(cell->endStructureEditing(true), EditSet);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(alerts->shown.empty());
}

// No case stores anything: the structure keeps "1890" and there is no undo step. EditSet here
// means only that the field may be left, with its old value shown again, whereas EditRefused keeps
// the user in it.
TEST_F(TypedFields, AnInvalidDateAsksToTryAgainOrRevert) {
    // When mayRetry is false the cell is closing: "Revert" is then the only button, answer 0 means
    // that button, and the informative text must end with the sentence kRevertOnClose. With
    // mayRetry true, answer 0 is "Try Again" and 1 is "Revert".
    struct Case {
        bool mayRetry;
        int answer;
        int result;
        std::vector<std::string> buttons;
        bool closing;
    } cases[] = {
        {true, 0, EditRefused, {"Try Again", "Revert"}, false},
        {true, 1, EditSet, {"Try Again", "Revert"}, false},
        {false, 0, EditSet, {"Revert"}, true},
    };
    for (const Case& c : cases) {
        alerts->shown.clear();
        alerts->answer = c.answer;
        // A new cell for each case, since a refused one keeps the bad entry. Its new view also
        // starts with focused at 0, so the count of 1 below belongs to this case.
        auto cell = make<EditDateCell>(burialDate);
        view->typed = "5 Blorch 1850";
        cell->setChanged(true);
        EXPECT_EQ(cell->endStructureEditing(c.mayRetry), c.result);
        EXPECT_EQ(burialDate->contents(), "1890");
        // Stops the test here if no alert came, because the next lines index the first one.
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].message, "Invalid date was entered");
        EXPECT_EQ(alerts->shown[0].buttons, c.buttons);
        const std::string& informative = alerts->shown[0].informative;
        EXPECT_FALSE(informative.empty());
        EXPECT_EQ(informative.ends_with(EditDateCell::kRevertOnClose), c.closing) << informative;
        if (c.result == EditRefused) {
            // The field keeps the entry and gets the focus back on the next
            // turn, still to be checked when left again.
            EXPECT_EQ(view->typed, "5 Blorch 1850");
            dispatcher.drain();
            EXPECT_TRUE(cell->changed());
            EXPECT_EQ(view->focused, 1);
        } else {
            EXPECT_EQ(view->typed, userDisplayDate("1890"));
        }
    }
    EXPECT_FALSE(undo.canUndo());
}

// A range such as "BET 1850 AND 1860" can be converted and gives an age, but has no single
// weekday. Text that is no date gets none of the four items, while an empty field still offers
// Tempolin.
TEST_F(TypedFields, TheDateMenuOffersWhatTheDateAllows) {
    auto cell = make<EditDateCell>(burialDate);
    struct Case {
        const char* date;
        bool conversions, dayOfWeek, age, tempolin;
    } cases[] = {
        {"5 MAR 1850", true, true, true, true},
        {"BET 1850 AND 1860", true, false, true, true},
        {"5 Blorch 1850", false, false, false, false},
        {"", false, false, false, true},
    };
    for (const Case& c : cases) {
        // The menu follows what is in the field, not what is stored: the structure holds "1890"
        // throughout, and no editing is ended between the cases.
        view->typed = c.date;
        EXPECT_EQ(hasTitleStarting(*cell, "Convert to Julian -> "), c.conversions) << c.date;
        EXPECT_EQ(hasTitleStarting(*cell, "Day of the Week -> "), c.dayOfWeek) << c.date;
        EXPECT_EQ(hasTitleStarting(*cell, "Copy age -> "), c.age) << c.date;
        EXPECT_EQ(hasTitleStarting(*cell, "Open Tempolin with This Date"), c.tempolin) << c.date;
        EXPECT_EQ(titles(*cell).back(), "Google search") << "the value field's items come last";
    }
    view->typed = "";
    EXPECT_EQ(titles(*cell).front(), "Open Tempolin with This Date");

    view->typed = "5 MAR 1850";
    for (const auto& item : cell->menuItems())
        if (item.title.starts_with("Day of the Week")) {
            EXPECT_EQ(item.title, "Day of the Week -> Tuesday");
            // The weekday is there only to be read, so its item cannot be chosen.
            EXPECT_FALSE(item.enabled);
        }

    // Without a birth date there is no age to copy.
    person->findChild("BIRT", false)->findChild("DATE", false)->setContents("");
    // The field still holds "5 MAR 1850", which gave an age while the birth date was set, so the
    // missing birth date alone accounts for the difference.
    EXPECT_FALSE(hasTitleStarting(*cell, "Copy age -> "));
}

// The action receives the title along with the tag, because the computed value is carried in the
// title. The titles are therefore taken from the real menu rather than written out here.
TEST_F(TypedFields, TheDateItemsStoreCopyAndHandOver) {
    auto cell = make<EditDateCell>(burialDate);
    view->typed = "5 MAR 1850";
    std::string julian, age;
    for (const auto& title : titles(*cell)) {
        if (title.starts_with("Convert to Julian -> ")) julian = title;
        if (title.starts_with("Copy age -> ")) age = title;
    }
    ASSERT_FALSE(julian.empty());
    ASSERT_FALSE(age.empty());

    cell->cellMenuAction(EditDateCell::kCopyAgeTag, age);
    // Only the value is copied: the 3 skips the two characters of the arrow and the space after
    // it.
    EXPECT_EQ(view->pasteboard, age.substr(age.find("->") + 3));

    cell->cellMenuAction(EditDateCell::kTempolinTag);
    // The pane gets the typed date although the structure still holds "1890"; handing it over does
    // not store it.
    EXPECT_EQ(pane->tempolin, std::vector<std::string>{"5 MAR 1850"});

    // A title without "-> " carries no date to store, so the cell beeps and leaves the structure
    // as it was.
    cell->cellMenuAction(EditDateCell::kConvertTag, "Convert to Julian");
    EXPECT_EQ(view->beeps, 1);
    EXPECT_EQ(burialDate->contents(), "1890");

    // Choosing a conversion stores it at once, with no call to endStructureEditing, and under the
    // same undo name as a typed date. The stored text carries the GEDCOM calendar escape for
    // Julian dates.
    cell->cellMenuAction(EditDateCell::kConvertTag, julian);
    EXPECT_NE(burialDate->contents(), "1890");
    EXPECT_NE(burialDate->contents().find("@#DJULIAN@"), std::string::npos) << burialDate->contents();
    EXPECT_EQ(undo.undoActionName(), "Date Change");
}

// The surname is what stands before a comma, what follows a slash, or else the last word. A
// surname with a space keeps its slashes on screen: shown as "Orla van Dorn" it would be read back
// by the last-word rule with only "Dorn" as the surname.
TEST_F(TypedFields, ANameIsStoredInGEDCOMFormAndShownWithoutSlashes) {
    struct Case {
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"Fenwick, Orla May", "Orla May /Fenwick/", "Orla May Fenwick"},
        {"Orla /Fenwick", "Orla /Fenwick/", "Orla Fenwick"},
        {"Orla /van Dorn/", "Orla /van Dorn/", "Orla /van Dorn/"},
        {"Orla Tamsin", "Orla /Tamsin/", "Orla Tamsin"},
    };
    // All rows write to the same structure, and each stores a value different from the one before,
    // so every row makes a real change.
    for (const Case& c : cases) {
        auto cell = make<EditNameCell>(name, "NAME", 1);
        view->typed = c.typed;
        cell->setChanged(true);
        cell->endStructureEditing(true);
        EXPECT_EQ(name->contents(), c.stored) << c.typed;
        EXPECT_EQ(view->typed, c.shown) << c.typed;
        EXPECT_EQ(undo.undoActionName(), "Name Change");
    }
    // The shown form stores nothing, and a shown surname with spaces goes
    // back unchanged.
    undo.removeAllActions();
    for (const char* stored : {"Orla /Fenwick/", "Orla /van Dorn/"}) {
        name->setContents(stored);
        // Emptied after the direct write, so that canUndo() tells only what the cell did.
        undo.removeAllActions();
        auto cell = make<EditNameCell>(name, "NAME", 1);
        // The view is left as the cell filled it, which is the same as a user retyping exactly
        // what is shown.
        cell->setChanged(true);
        cell->endStructureEditing(true);
        EXPECT_FALSE(undo.canUndo()) << stored;
    }
    auto cell = make<EditNameCell>(name, "NAME", 1);
    EXPECT_EQ(titles(*cell).front(), "FamilySearch");
    cell->cellMenuAction(EditNameCell::kFamilySearchTag);
    EXPECT_EQ(pane->searches, 1);
}

TEST_F(TypedFields, AnAddressOpensOnAClickAndIsEditedOnRequest) {
    std::vector<std::string> opened;
    // The opener is process-wide and refers to a local vector, so it has to be removed before the
    // test ends.
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    auto page = person->addLevel(1, "WWW", "https://example.org/fenwick");
    auto cell = make<EditURLCell>(page, "WWW", 1);
    // A complete address locks the field, so that a plain click can follow the link instead of
    // starting an edit.
    EXPECT_FALSE(cell->fieldEditable());
    EXPECT_FALSE(cell->respondingCell());
    EXPECT_FALSE(cell->canEditNew());

    // The argument of beginMouseDown tells whether Alt is held; that of endMouseDown is true for a
    // plain click and false when the mouse selected text.
    cell->beginMouseDown(false);
    cell->endMouseDown(true);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/fenwick"});
    EXPECT_FALSE(cell->fieldEditable());

    // A click that selects text opens nothing.
    cell->beginMouseDown(false);
    cell->endMouseDown(false);
    EXPECT_EQ(opened.size(), 1u);

    // Alt-click: editable; leaving locks it again on the next turn.
    cell->beginMouseDown(true);
    EXPECT_TRUE(cell->fieldEditable());
    // While the field is unlocked, a click belongs to the editing: the count of opened addresses
    // stays at 1.
    cell->endMouseDown(true);
    cell->aboutToResignFirstResponder();
    EXPECT_TRUE(cell->fieldEditable());
    dispatcher.drain();
    EXPECT_FALSE(cell->fieldEditable());
    EXPECT_EQ(opened.size(), 1u);

    // The menu item unlocks the field as an Alt-click does, but also gives it the focus. The count
    // of 1 shows that the Alt-click before it did not ask the view for focus.
    cell->cellMenuAction(EditURLCell::kEditHyperlinkTag);
    EXPECT_TRUE(cell->fieldEditable());
    EXPECT_EQ(view->focused, 1);
    EXPECT_EQ(titles(*cell).front(), "Edit Hyperlink (or option click)");

    // Short addresses are still being typed: editable, and too short to open.
    for (const char* value : {"exam.org", "x.io"}) {
        page->setContents(value);
        // The lock depends on the stored text, so a new cell is made after each change of the
        // contents.
        auto typing = make<EditURLCell>(page, "WWW", 1);
        EXPECT_TRUE(typing->fieldEditable());
        EXPECT_TRUE(typing->respondingCell());
        EXPECT_TRUE(typing->canEditNew());
        typing->beginMouseDown(false);
        typing->endMouseDown(true);
    }
    EXPECT_EQ(opened.size(), 1u);
    AppController::setAddressOpener(nullptr);
}

// A URL field holds whatever the file says: a desktop entry that starts a
// program, a share, a custom handler. Only a web page or a mail address
// opens at once; any other is asked about, naming it, and opens only when
// the user agrees.
TEST_F(TypedFields, AnAddressThatIsNoWebPageIsAskedAboutFirst) {
    std::vector<std::string> opened;
    std::vector<std::string> asked;
    bool agree = false;
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    // The asker gets the address and a function that opens it. Declining means simply not calling
    // that function, so no answer has to be returned.
    WebPaneLinks::setAsker([&](const std::string& address, std::function<void()> open) {
        asked.push_back(address);
        if (agree) open();
    });
    auto page = person->addLevel(1, "WWW", "");
    for (const char* address : {"file:///home/me/start.desktop", "smb://server/share", "x-handler:run"}) {
        page->setContents(address);
        auto cell = make<EditURLCell>(page, "WWW", 1);
        // First declined, then agreed to: each address is asked about twice and opened once, which
        // gives six questions and three openings. Agreeing once is not remembered for the next
        // click, nor does declining block it.
        for (bool yes : {false, true}) {
            agree = yes;
            cell->beginMouseDown(false);
            cell->endMouseDown(true);
        }
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///home/me/start.desktop", "file:///home/me/start.desktop",
                                               "smb://server/share", "smb://server/share", "x-handler:run",
                                               "x-handler:run"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///home/me/start.desktop", "smb://server/share", "x-handler:run"}));
    page->setContents("mailto:clerk@example.org");
    make<EditURLCell>(page, "WWW", 1)->endMouseDown(true);
    EXPECT_EQ(opened.back(), "mailto:clerk@example.org");
    EXPECT_EQ(asked.size(), 6u) << "a mail address opens unasked";
    // Both hooks refer to locals of this test, so both are removed.
    WebPaneLinks::setAsker(nullptr);
    AppController::setAddressOpener(nullptr);
}

TEST_F(TypedFields, AMultiLineCellKeepsItsHeightsAndStoresLineFeedsAndSpaces) {
    auto note = person->addLevel(1, "NOTE", "a\nb");
    auto cell = make<EditTextCell>(note, "NOTE", 1);
    cell->sizeToFit(0);
    EXPECT_EQ(cell->viewFrame().height, TextFieldCell::kLeastHeight) << "two lines would be lower";
    // Eight lines at the view's 15 each need at least 120, twice the limit set next, so the height
    // stops at 60 and the cell has to scroll. The contents change under the existing cell, and
    // sizeToFit must take account of that.
    note->setContents("1\n2\n3\n4\n5\n6\n7\n8");
    cell->setMaxHeight(60);
    cell->sizeToFit(0);
    EXPECT_EQ(cell->viewFrame().height, 60);
    EXPECT_TRUE(cell->scrolls());

    // A tab becomes four spaces. Each carriage return becomes a line feed by itself, so "\r\n"
    // turns into two line feeds, not one. A line feed at the end is kept.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"x\ty", "x    y"}, {"x\r\ny", "x\n\ny"}, {"x\ry\n", "x\ny\n"}};
    for (const Case& c : cases) {
        view->typed = c.typed;
        cell->setChanged(true);
        cell->endStructureEditing(true);
        EXPECT_EQ(note->contents(), c.stored) << c.typed;
        EXPECT_EQ(undo.undoActionName(), "Text Cell Change");
    }
    cell->setLocked(true);
    EXPECT_FALSE(cell->editable());
    EXPECT_FALSE(cell->canAttachQuickComment());

    // This cell has no structure behind it, so appended text goes to the view alone and there is
    // nothing an edit could change.
    auto shown = make<StaticFieldCell>(nullptr, "", 0);
    shown->appendText("Read only");
    EXPECT_EQ(view->typed, "Read only");
    EXPECT_FALSE(shown->editable());
    EXPECT_FALSE(shown->dataChangingCell());
}

// No value means that there was nothing to replace, so a caller can keep its text. Each break
// character becomes one space, which is why "\r\n" leaves two.
TEST(OneLineText, LineBreaksBecomeSpaces) {
    struct Case {
        const char* text;
        std::optional<std::string> line;
    } cases[] = {
        {"a b", std::nullopt},
        {"a\nb", "a b"},
        {"a\r\nb", "a  b"},
        {"a\rb\n", "a b "},
    };
    for (const Case& c : cases) EXPECT_EQ(removeNewLines(c.text), c.line) << c.text;
}

TEST(QuickCommentSave, OneLineOneStepAndNothingForTheSameText) {
    // With tracking on, a change adds a CHAN structure to the record, which is what stamp() looks
    // for. The switch is static and so is turned off again at the end.
    GEDCOMRecord::setTrackingChangeDates(true);
    UndoManager undo;
    auto person = std::make_shared<GEDCOMRecord>("@I1@", "INDI");
    person->setUndoManager(&undo);
    auto occupation = person->addLevel(1, "OCCU", "Miller");
    auto stamp = [&] { return person->findChild("CHAN", false) != nullptr; };

    // No comment and an empty text count as the same, so nothing is saved and the result is false.
    EXPECT_FALSE(QuickComment::save(*occupation, ""));
    EXPECT_FALSE(stamp()) << "leaving untouched stamps no date";

    EXPECT_TRUE(QuickComment::save(*occupation, "from the\nmill\r\nledger"));
    EXPECT_EQ(occupation->quickComment(), "from the mill  ledger");
    EXPECT_TRUE(stamp());
    EXPECT_EQ(undo.undoActionName(), "Change Quick Comment");
    undo.undo();
    EXPECT_EQ(occupation->quickComment(), std::nullopt);
    // The save changed both the comment and the change date, yet a single undo leaves nothing more
    // to undo.
    EXPECT_FALSE(undo.canUndo()) << "one step";

    QuickComment::save(*occupation, "kept");
    // Saving an empty text over an existing comment removes it: the result is true, and the
    // comment is then absent rather than an empty string.
    EXPECT_TRUE(QuickComment::save(*occupation, ""));
    EXPECT_EQ(occupation->quickComment(), std::nullopt);
    GEDCOMRecord::setTrackingChangeDates(false);
}

}  // namespace
}  // namespace kl
