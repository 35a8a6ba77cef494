// The record window's Records ▸ Attach and Sort items and record drops,
// driven as the user reaches them in the running program: the pickers they
// open, the records they make and link, and the sheets and refusals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QHeaderView>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/ui/UiTestSupport.h"
#include "browser/RecordLinking.h"
#include "browser/ui/BrowserTestSupport.h"
#include "charts/ChartBoxCommands.h"
#include "cells/ui/WidgetCellView.h"
#include "cells/EditValueCell.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "document/RecordsListForPanel.h"
#include "foundation/UndoManager.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/SelectRecordController.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

// The people and families most tests here open, with gaps the tests count on: F1 is a full couple
// with no children, F2 has a wife only, and Kim (I3) belongs to no family. Tom and Kim are the
// only men, so a picker for husbands offers two rows. There is one source, one note, no multimedia
// record and no repository. Adding or completing a record here changes what several tests expect.
constexpr const char* kFamily =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Kim /Ash/\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1950\n"
    "0 @I4@ INDI\n1 NAME Eve /Ash/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n"
    "0 @F2@ FAM\n1 WIFE @I4@\n"
    "0 @S1@ SOUR\n1 TITL Parish book\n"
    "0 @N1@ NOTE A short note\n"
    "0 TRLR\n";

// The steps the tests share. openOn brings up a record window on kFamily, pick opens a picker from
// one of its menu items, and rows and chooseRowWith read and answer that picker. model, record and
// lastUndo then look at the result in the document behind the window, so a test compares what the
// user did with what was stored, not only with what is displayed.
class LinkingWindows : public BrowserWindows {
protected:
    // openOnly fills in window as well as returning the record window, so tests can use window
    // afterwards to find other windows of the same document. Tests with a text of their own call
    // openOnly directly with a pointer of their own.
    BrowserController* openOn(const std::string& id) { return openOnly(window, kFamily, "linking.ged", id); }
    // Triggers the enabled item and waits for the picker.
    static SelectRecordController* pick(BrowserController& browser, int tag) {
        QAction* action = recordsItem(browser, tag);
        // The function returns a value, so it cannot use a fatal ASSERT. It records the failure
        // with the tag and returns null, and the caller's own ASSERT then ends the test.
        EXPECT_TRUE(action && action->isEnabled()) << tag;
        if (!action || !action->isEnabled()) return nullptr;
        action->trigger();
        settle();
        SelectRecordController* picker = browser.recordPicker();
        // Null covers both a picker that was never made and one that did not become visible in
        // time. Neither is reported here, so a caller has to check the result before using it.
        if (!picker || !test::processUntil([&] { return picker->isVisible(); })) return nullptr;
        return picker;
    }
    // One string for each row in table order, every column's text followed by "|". A search can
    // thus match in any column without two neighbouring columns running together: "Lee" and "Ann"
    // give "Lee|Ann|". The position in the list is the row number in the table, which
    // chooseRowWith relies on.
    static std::vector<std::string> rows(SelectRecordController& picker) {
        std::vector<std::string> all;
        QAbstractItemModel* model = picker.table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < model->columnCount(); ++c) row += model->index(r, c).data().toString().toStdString() + "|";
            all.push_back(row);
        }
        return all;
    }
    // Takes the first row that contains the text in any column, so the text must be particular
    // enough to single out one row. The row is selected before the button is clicked, as the
    // button acts on the selection. When nothing matches, the failure is recorded and the picker
    // stays open and unanswered.
    static void chooseRowWith(SelectRecordController& picker, const std::string& text) {
        const auto all = rows(picker);
        for (std::size_t r = 0; r < all.size(); ++r)
            if (all[r].find(text) != std::string::npos) {
                picker.table()->selectRow(int(r));
                picker.chooseButton()->click();
                settle();
                return;
            }
        ADD_FAILURE() << "no row with " << text;
    }
    GEDCOMModel& model() { return doc->gedcomModel(); }
    // The record comes back as the general type. Tests that need spouses, children or sex cast it
    // to FAMRecord or INDIRecord first.
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return model().recordWithID(id); }
    // The name of the step that Undo would take back next. Comparing it after an action shows that
    // the action was recorded under its own name.
    std::string lastUndo() { return doc->undo().undoActionName(); }

    // Set by openOn and null before the first call, so it may be used only after a window has been
    // opened.
    IndexWindow* window = nullptr;
};

TEST_F(LinkingWindows, AttachItemsReadForTheShownRecord) {
    struct Case {
        const char* id;
        int tag;
        bool enabled;
        const char* title;
    };
    // The same two items change with the record. F1 has a husband, so the item is off. F2 lacks
    // one, so it is on, and its wife item is on as well, although the wife's place is taken,
    // because a second woman can go in the free place as a partner. Kim is male and cannot be a
    // wife. On a source the husband item serves for linking an individual instead.
    const Case cases[] = {
        {"@F1@", RecordLinking::kAttachHusbandTag, false, "Husband..."},
        {"@F2@", RecordLinking::kAttachHusbandTag, true, "Husband..."},
        {"@F2@", RecordLinking::kAttachWifeTag, true, "Female Partner..."},
        {"@I3@", RecordLinking::kAttachWifeTag, false, "As Wife in New Family"},
        {"@S1@", RecordLinking::kAttachHusbandTag, true, "Link From Individual..."},
    };
    for (const Case& c : cases) {
        BrowserController* browser = openOn(c.id);
        ASSERT_NE(browser, nullptr) << c.id;
        QAction* action = recordsItem(*browser, c.tag);
        ASSERT_NE(action, nullptr) << c.tag;
        EXPECT_EQ(action->isEnabled(), c.enabled) << c.id << " " << c.tag;
        EXPECT_EQ(action->text().toStdString(), c.title) << c.id;
    }
}

// No picker is involved here: the item makes the family at once, puts the shown man in it as
// husband and opens the new family's window.
TEST_F(LinkingWindows, AHusbandForAnIndividualMakesAFamilyThatOpens) {
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    // Counted before the item is triggered, since the family is made while the trigger is handled
    // or soon after it.
    const std::size_t families = model().numberOfType("FAM");
    recordsItem(*browser, RecordLinking::kAttachHusbandTag)->trigger();
    // The new window opens some time after the trigger. Waiting for builds() above zero makes sure
    // its pane has been filled, not merely that the window exists. The record is tested for null
    // first, as the loop goes through every record window of the document, whatever state it is
    // in.
    ASSERT_TRUE(test::processUntil([&] {
        for (BrowserController* b : browsers(*window))
            if (b->theRecord() && b->theRecord()->isType("FAM") && b->builds() > 0) return true;
        return false;
    }));
    EXPECT_EQ(model().numberOfType("FAM"), families + 1);
    EXPECT_EQ(lastUndo(), "Attach Husband in New Family");
    auto person = std::dynamic_pointer_cast<INDIRecord>(record("@I3@"));
    // The link is kept on both sides. A larger family count alone would also be reached by an
    // empty family, so the person's own FAMS line is checked too.
    ASSERT_TRUE(person->firstChildWithTag("FAMS"));
}

TEST_F(LinkingWindows, AFamilyPicksOnlyMenAndMakesANamedNewMale) {
    BrowserController* browser = openOn("@F2@");
    ASSERT_NE(browser, nullptr);
    SelectRecordController* picker = pick(*browser, RecordLinking::kAttachHusbandTag);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Select male to attach as a husband");
    const auto offered = rows(*picker);
    // Tom and Kim. Ann and Eve are women and must be left out, and Tom is offered although he is
    // already the husband in F1.
    EXPECT_EQ(offered.size(), 2u);
    for (const auto& row : offered) EXPECT_EQ(row.find("Eve"), std::string::npos) << row;
    ASSERT_TRUE(picker->newRecordButton()->isVisible());
    EXPECT_EQ(picker->newRecordButton()->text(), "New Male");
    // The find field doubles as the name of the new person, surname first: "Ash, Roy" gives the
    // surname Ash. It has to be filled in before the button is clicked.
    picker->findField()->setText("Ash, Roy");
    picker->newRecordButton()->click();
    settle();
    auto family = std::dynamic_pointer_cast<FAMRecord>(record("@F2@"));
    auto husband = family->husbandRecord();
    ASSERT_TRUE(husband);
    EXPECT_EQ(husband->sex(), "M");
    EXPECT_EQ(husband->surname(), "Ash");
    EXPECT_EQ(lastUndo(), "Attach Husband");
}

// A spouse made new from the family window has nothing but its placeholder
// name: its own window opens to be filled in. One named from the find
// field opens none.
TEST_F(LinkingWindows, ANewUnnamedSpouseOpensInItsOwnWindow) {
    // The first two cases leave the find field empty, so the new person gets a placeholder such as
    // "New, Male", written surname first as viewName() gives it. The third types a name and
    // expects no window.
    const struct {
        int tag;
        const char* typed;
        const char* opened;  // the name of the new individual's window; nullptr: none
    } cases[] = {
        {RecordLinking::kAttachHusbandTag, "", "New, Male"},
        {RecordLinking::kAttachWifeTag, "", "New, Female"},
        {RecordLinking::kAttachHusbandTag, "Ash, Roy", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened ? c.opened : c.typed);
        BrowserController* browser = openOn("@F2@");
        ASSERT_NE(browser, nullptr);
        // The slot is free, as the menu offers it only then.
        std::dynamic_pointer_cast<FAMRecord>(record("@F2@"))
            ->detachSpouse(c.tag == RecordLinking::kAttachWifeTag ? "WIFE" : "HUSB");
        // Lets the window catch up with the detached spouse before pick looks at whether the menu
        // item is enabled.
        settle();
        SelectRecordController* picker = pick(*browser, c.tag);
        ASSERT_NE(picker, nullptr);
        picker->findField()->setText(c.typed);
        picker->newRecordButton()->click();
        settle();
        // Looks for a finished window of an individual with exactly this name. The family's own
        // window is among those searched, hence the test of the record type.
        auto shows = [&](const char* name) {
            for (BrowserController* b : browsers(*window))
                if (b->theRecord() && b->theRecord()->isType("INDI") && b->theRecord()->viewName() == name &&
                    b->builds() > 0)
                    return true;
            return false;
        };
        // A window that should open can be waited for, but one that should not cannot. The last
        // case is therefore checked once, after the events of the click have been handled.
        if (c.opened) EXPECT_TRUE(test::processUntil([&] { return shows(c.opened); }));
        else EXPECT_FALSE(shows("Ash, Roy"));
    }
}

// The picker for children differs from the others in two ways checked here: its find field starts
// with the family's surname, and it has an extra button that makes a daughter, besides the one
// that takes the selected row.
TEST_F(LinkingWindows, TheChildPickerStartsWithTheSurnameAndMakesDaughters) {
    BrowserController* browser = openOn("@F1@");
    ASSERT_NE(browser, nullptr);
    SelectRecordController* picker = pick(*browser, RecordLinking::kAttachChildTag);
    ASSERT_NE(picker, nullptr);
    // The Name column shows surnames alone: the text it can match.
    EXPECT_EQ(picker->findField()->text(), "Lee");
    EXPECT_EQ(picker->recordActionButton()->text(), "Daughter");
    // Daughter makes a new child: no row needs to be chosen for it.
    picker->table()->clearSelection();
    settle();
    EXPECT_TRUE(picker->recordActionButton()->isEnabled());
    picker->findField()->setText("Lee, May");
    // The pedigree chosen in the pop-up is the one stored.
    QTest::keyClick(picker->selectPedigree(), Qt::Key_Down);
    // The name and the pedigree both have to be in place by now, because this click makes the
    // child and links it in one go.
    picker->recordActionButton()->click();
    settle();
    auto family = std::dynamic_pointer_cast<FAMRecord>(record("@F1@"));
    const auto children = family->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->sex(), "F");
    // One press of Down moves the pop-up from its first choice to Adopted. The text is searched
    // for as two lines in a row, so the PEDI line must sit directly under the link to this family
    // and not merely somewhere in the record.
    EXPECT_NE(children[0]->gedcomString().find("1 FAMC @F1@\n2 PEDI Adopted\n"), std::string::npos)
        << children[0]->gedcomString();
    EXPECT_EQ(lastUndo(), "Attach Child");
}

// A child born before the mother is only doubted: the question names the
// selected child, and "Don't Attach" leaves the family as it was.
TEST_F(LinkingWindows, ADoubtfulChildIsAskedAboutInPlainWords) {
    IndexWindow* older = nullptr;
    // The mother is born in 1950 and Kim in 1900, fifty years before her, which is what raises the
    // doubt. Neither the father nor the family has a date, so no other comparison can be the
    // cause.
    BrowserController* browser =
        openOnly(older,
                 "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 BIRT\n2 DATE 1950\n1 FAMS @F1@\n"
                 "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n"
                 "0 @I3@ INDI\n1 NAME Kim /Ash/\n1 SEX M\n1 BIRT\n2 DATE 1900\n"
                 "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n",
                 "older.ged", "@F1@");
    ASSERT_NE(browser, nullptr);
    SelectRecordController* picker = pick(*browser, RecordLinking::kAttachChildTag);
    ASSERT_NE(picker, nullptr);
    QString question, doubt;
    // Set up before the row is chosen, because a modal box can keep the choosing click from
    // returning until it is answered. The texts are copied out here, as the box may be gone by the
    // time they are compared.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        doubt = box.informativeText();
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Don't Attach") return button->click();
        // Reached only when no button has the expected text. Closing the box lets the test go on
        // to fail on its expectations instead of waiting for an answer that never comes.
        box.close();
    });
    // The picker for children starts with the family's surname, Lee, in this field, and Kim is an
    // Ash.
    picker->findField()->clear();
    chooseRowWith(*picker, "Kim");
    ASSERT_TRUE(test::processUntil([&] { return !question.isEmpty(); }));
    EXPECT_EQ(question.toStdString(),
              "The selected child is probably not a child in this family. Are you sure you want to attach as a child?");
    EXPECT_NE(doubt.indexOf("before mother"), -1) << doubt.toStdString();
    settle();
    auto family = std::dynamic_pointer_cast<FAMRecord>(doc->gedcomModel().recordWithID("@F1@"));
    // Declining must leave nothing behind: the child may not be linked first and merely asked
    // about afterwards.
    EXPECT_TRUE(family->children().empty());
}

// A family window links nobody into a place the family has already given
// out: the child, the father as a child and a child as the wife are each
// refused in the family's words, nothing linked; the picker starts on none
// of the family's people.
TEST_F(LinkingWindows, APersonWithAPlaceInTheFamilyIsRefusedAnother) {
    IndexWindow* lees = nullptr;
    const char* text =
        "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n"
        "0 @I3@ INDI\n1 NAME Bo /Lee/\n1 SEX M\n1 FAMC @F1@\n"
        "0 @I4@ INDI\n1 NAME Lia /Lee/\n1 SEX F\n1 FAMC @F2@\n"
        "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n0 @F2@ FAM\n1 HUSB @I2@\n1 CHIL @I4@\n0 TRLR\n";
    // Each person holds a place in the family already: Bo is a child of F1, Tom is its husband,
    // and Lia is a child of F2. F2 has no wife, so its wife item is on and the refusal comes from
    // the choice of Lia, not from a disabled menu item.
    const struct {
        const char* family;
        int tag;
        const char* pick;
        const char* told;
    } cases[] = {
        {"@F1@", RecordLinking::kAttachChildTag, "Bo", "The individual Bo Lee is already attached to this family."},
        {"@F1@", RecordLinking::kAttachChildTag, "Tom",
         "The individual Tom Lee is the father in this family and therefore cannot also be a child."},
        {"@F2@", RecordLinking::kAttachWifeTag, "Lia",
         "The individual Lia Lee is a child in this family and therefore cannot also be a parent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        BrowserController* browser = openOnly(lees, text, "lees.ged", c.family);
        ASSERT_NE(browser, nullptr);
        // Both the text of every record and the number of undo steps are kept. The texts show a
        // changed link on either side, and the count shows a step that was recorded even though no
        // text changed.
        std::vector<std::string> before;
        for (const char* id : {"@I1@", "@I2@", "@I3@", "@I4@", "@F1@", "@F2@"}) before.push_back(record(id)->gedcomString());
        const std::size_t steps = doc->undo().undoCount();
        SelectRecordController* picker = pick(*browser, c.tag);
        ASSERT_NE(picker, nullptr);
        const auto family = std::dynamic_pointer_cast<FAMRecord>(record(c.family))->members();
        // The table's row number is also the position in order(), which gives the record behind a
        // row. A picker that starts with no row selected passes as well, since the loop then has
        // nothing to check.
        for (const QModelIndex& start : picker->table()->selectionModel()->selectedRows()) {
            const auto starts = picker->selectRecords()->order()[static_cast<std::size_t>(start.row())];
            EXPECT_EQ(std::count(family.begin(), family.end(), starts), 0) << "starts on " << starts->grecordID();
        }
        picker->findField()->clear();
        chooseRowWith(*picker, c.pick);
        // The opening's own note on the file stays up beside it.
        std::vector<std::string> told;
        ASSERT_TRUE(test::processUntil([&] {
            // The condition is run again and again until it holds, so the list starts empty on
            // each pass. Otherwise an alert could be collected more than once and the comparison
            // below would fail.
            told.clear();
            for (QWidget* shown : QApplication::allWidgets())
                if (auto* alert = qobject_cast<QMessageBox*>(shown);
                    alert && alert->isVisible() && alert->text().startsWith("The individual"))
                    told.push_back(alert->text().toStdString());
            return !told.empty();
        }));
        // Comparing the whole list requires exactly one such alert, not just one with the right
        // words among several.
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        // The alert is closed before the next case, which would otherwise find it still visible
        // and count it as its own.
        for (QWidget* shown : QApplication::allWidgets())
            if (auto* alert = qobject_cast<QMessageBox*>(shown);
                alert && alert->isVisible() && alert->text().startsWith("The individual"))
                alert->close();
        settle();
        // Steps through the saved texts alongside the ids, so this list of ids must keep the order
        // of the one the texts were saved in.
        std::size_t at = 0;
        for (const char* id : {"@I1@", "@I2@", "@I3@", "@I4@", "@F1@", "@F2@"})
            EXPECT_EQ(record(id)->gedcomString(), before[at++]) << id;
        EXPECT_EQ(doc->undo().undoCount(), steps);
    }
}

// A family window's picker leaves the other doors open while it is up: a
// tree chart's box command or a client may fill the place it asks for
// meanwhile. Answered then, the picker finds the family as it is: whoever
// filled the place keeps it, the user is told, and neither the pick nor a
// new person named in the picker is linked or made. (The family would
// otherwise make room by detaching him, or by putting the pick in the
// other spouse's place.)
TEST_F(LinkingWindows, APickerAnsweredAfterItsPlaceWasFilledElsewhereLeavesWhoFilledIt) {
    // F2 has a wife only, F3 a husband only, F4 no one.
    const char* text =
        "0 HEAD\n1 CHAR UTF-8\n"
        "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n"
        "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F3@\n"
        "0 @I3@ INDI\n1 NAME Kim /Ash/\n1 SEX M\n"
        "0 @I4@ INDI\n1 NAME Eve /Ash/\n1 SEX F\n1 FAMS @F2@\n"
        "0 @I5@ INDI\n1 NAME Roy /Dunn/\n1 SEX M\n"
        "0 @I6@ INDI\n1 NAME Ida /Dunn/\n1 SEX F\n"
        "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n"
        "0 @F2@ FAM\n1 WIFE @I4@\n"
        "0 @F3@ FAM\n1 HUSB @I2@\n"
        "0 @F4@ FAM\n0 TRLR\n";
    // The two ways the place is filled while the picker waits: through the tree chart's own
    // command, or by calling the family's methods directly inside an undo group.
    enum class Door { Chart, Client };
    struct Case {
        const char* family;
        int tag;            // the family window's Attach item
        Door door;          // where the place is filled while the picker is up
        const char* place;  // HUSB, WIFE or CHIL
        const char* filler;
        const char* row;    // the row chosen; nullptr: the new-record button
        const char* typed;  // into the find field for a new person
        const char* told;
    };
    constexpr int husband = RecordLinking::kAttachHusbandTag;
    constexpr int wife = RecordLinking::kAttachWifeTag;
    constexpr int child = RecordLinking::kAttachChildTag;
    const char* husbandKim = "The family has a husband already: Kim Ash. No one else was attached.";
    const char* wifeIda = "The family has a wife already: Ida Dunn. No one else was attached.";
    const char* kimAttached = "The individual Kim Ash is already attached to this family.";
    // Every case fills the place first and then answers the picker, with a row or with a new
    // person. In the first, F2 gets Kim as husband, then Roy is chosen and refused, and the
    // message names Kim. In the cases for F3, Tom is husband already, so both the husband and the
    // wife item ask for the wife's place, and Ida fills it. In the cases for F1 the filler and the
    // pick are the same person, so the refusal is about Kim being attached already.
    const Case cases[] = {
        {"@F2@", husband, Door::Client, "HUSB", "@I3@", "Roy", "", husbandKim},
        {"@F2@", husband, Door::Chart, "HUSB", "@I3@", nullptr, "Cole, Al", husbandKim},
        {"@F4@", husband, Door::Client, "HUSB", "@I3@", "Roy", "", husbandKim},
        {"@F4@", wife, Door::Chart, "WIFE", "@I6@", nullptr, "", wifeIda},
        // Male Partner...: the place asked for is the wife's.
        {"@F3@", husband, Door::Chart, "WIFE", "@I6@", "Roy", "", wifeIda},
        {"@F3@", wife, Door::Client, "WIFE", "@I6@", nullptr, "Cole, Bea", wifeIda},
        {"@F1@", child, Door::Chart, "CHIL", "@I3@", "Kim", "", kimAttached},
        {"@F1@", child, Door::Client, "CHIL", "@I3@", "Kim", "", kimAttached},
    };
    IndexWindow* late = nullptr;
    // The text of every individual and family, in the model's order. Comparing two such lists
    // shows a record added or removed as well as a link changed in any of them, which looking at
    // the one family would miss.
    const auto texts = [&] {
        std::vector<std::string> all;
        for (const char* type : {"INDI", "FAM"})
            for (const auto& each : model().recordsOfType(type)) all.push_back(each->gedcomString());
        return all;
    };
    // Alerts are looked for among all widgets of the application, so one counts whichever window
    // it belongs to.
    const auto alertsUp = [] {
        std::vector<QMessageBox*> up;
        for (QWidget* shown : QApplication::allWidgets())
            if (auto* alert = qobject_cast<QMessageBox*>(shown); alert && alert->isVisible()) up.push_back(alert);
        return up;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.place + (c.door == Door::Chart ? " by the chart" : " by a client"));
        BrowserController* browser = openOnly(late, text, "late.ged", c.family);
        ASSERT_NE(browser, nullptr);
        // Taken before the picker opens. It is what a single undo at the end of the case has to
        // bring back.
        const auto before = texts();
        SelectRecordController* picker = pick(*browser, c.tag);
        ASSERT_NE(picker, nullptr);

        auto family = std::dynamic_pointer_cast<FAMRecord>(record(c.family));
        auto filler = std::dynamic_pointer_cast<INDIRecord>(record(c.filler));
        const std::string place = c.place;
        if (c.door == Door::Chart) {
            // A box for the family itself: its individual is set to the family record too, and the
            // person to attach is passed separately as the filler.
            BoxRecords box;
            box.kind = BoxRecords::Kind::Family;
            box.family = family;
            box.individual = family;
            const Dictionary info{{"newrecord", Value(place == "WIFE" ? "New Female" : "New Male")}};
            EXPECT_EQ(ChartBoxCommands::finishSelection(place == "CHIL" ? ChartBoxCommands::AttachChild
                                                                        : ChartBoxCommands::AttachMissingSpouse,
                                                        box, model(), filler, info),
                      std::nullopt);
        } else {
            // The group turns everything the call changes, on the family and on the person, into a
            // single step, so that the one undo at the end of the case takes back all of it.
            doc->undo().beginUndoGrouping();
            const auto refused = place == "CHIL"   ? family->attachChild(filler, FAMRecord::PedigreeBirth)
                                 : place == "HUSB" ? family->setHusbandRec(Value(filler))
                                                   : family->setWifeRec(Value(filler));
            // An empty result means that the family accepted the person. A text here would be a
            // refusal, and the rest of the case would then test nothing.
            EXPECT_EQ(refused, std::nullopt);
            doc->undo().endUndoGrouping();
        }
        settle();
        // Fatal, because the case depends on the place being taken by now.
        ASSERT_TRUE(family->hasLink(place, c.filler));
        // The state with the filler in place, which the answered picker must leave exactly as it
        // is. The steps counted next already include the filler's own.
        const auto filled = texts();
        const std::size_t steps = doc->undo().undoCount();

        // Alerts already on screen, such as a note from opening the file, are remembered by
        // pointer, so that only those raised by the answer are compared and closed.
        const auto earlier = alertsUp();
        picker->findField()->clear();
        if (c.row) {
            chooseRowWith(*picker, c.row);
        } else {
            picker->findField()->setText(c.typed);
            picker->newRecordButton()->click();
        }
        std::vector<std::string> told;
        ASSERT_TRUE(test::processUntil([&] {
            told.clear();
            for (QMessageBox* alert : alertsUp())
                if (std::find(earlier.begin(), earlier.end(), alert) == earlier.end())
                    told.push_back(alert->text().toStdString());
            return !told.empty();
        }));
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        for (QMessageBox* alert : alertsUp())
            if (std::find(earlier.begin(), earlier.end(), alert) == earlier.end()) alert->close();
        settle();
        EXPECT_EQ(texts(), filled) << "no one detached, moved, linked or made";
        EXPECT_EQ(doc->undo().undoCount(), steps);

        // One undo must lead back to the state before the filler. If the refused answer had left a
        // step of its own, even an empty one, this would take back that step instead and the
        // filler would remain.
        doc->undo().undo();
        settle();
        ASSERT_EQ(texts(), before);
    }
}

// The record window's toolbar Ancestors and Descendants open the tree of
// the window's person, not of the index selection; a family's window has
// them off.
TEST_F(LinkingWindows, TheToolbarsTreeItemsOpenTheTreeOfTheWindowsPerson) {
    BrowserController* family = openOn("@F1@");
    ASSERT_NE(family, nullptr);
    ASSERT_NE(family->toolbar(), nullptr);
    // A family is not a person whose ancestors could be shown, so the item is present but
    // disabled.
    EXPECT_FALSE(family->toolbar()->actionForIdentifier("Ancestors")->isEnabled());
    const struct {
        const char* shown;
        const char* item;
        const char* kind;
        const char* root;
    } cases[] = {
        {"@I3@", "Ancestors", "Ancest", "@I3@"},
        {"@I4@", "Descendants", "Descend", "@I4@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " " + c.item);
        BrowserController* browser = openOn(c.shown);
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->toolbar(), nullptr);
        QAction* item = browser->toolbar()->actionForIdentifier(c.item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settle();
        const auto person = record(c.root);
        // The tree is looked up by both its person and its kind, so a tree of the other kind, or
        // one for a person selected in the index window, would not be found.
        RelativesWindow* tree = window->documentWindows().findRecordTree(person, c.kind);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->rootRecord(), person);
        // Closed so that no tree is left open when the next case looks for its own.
        tree->close();
        settle();
    }
}

// Return in the child picker chooses the highlighted person, whether the
// typing or the arrow keys highlighted them; it makes no son.
TEST_F(LinkingWindows, ReturnInTheChildPickerAttachesTheHighlightedPerson) {
    // The people show in the index window's columns; by surname, then
    // given names, Eve Ash comes before Kim Ash. A picker starts in the
    // index window's order and keeps a header click to itself.
    const struct {
        // Both cases end on Kim by different ways. Typing "Kim" after a click on the given names'
        // header highlights him directly. Typing "Ash" highlights Eve Ash, the first of that
        // surname, and Down moves on to Kim.
        const char* typed;
        const char* column;  // the header clicked first, if any
        bool arrowDown;      // then Down in the list, and Return there
    } cases[] = {{"Kim", "Given Names", false}, {"Ash", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BrowserController* browser = openOn("@F1@");
        ASSERT_NE(browser, nullptr);
        const std::size_t people = model().numberOfType("INDI");
        SelectRecordController* picker = pick(*browser, RecordLinking::kAttachChildTag);
        ASSERT_NE(picker, nullptr);
        auto* rows = picker->table()->model();
        // The column is found by its title, not by a fixed number, since the picker takes its
        // columns from the index window. The header's signal is emitted in place of a mouse click.
        for (int section = 0; section < rows->columnCount(); ++section)
            if (rows->headerData(section, Qt::Horizontal).toString() == c.column)
                emit picker->table()->horizontalHeader()->sectionClicked(section);
        // The field completes inline only while it has the keyboard.
        picker->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
        picker->findField()->clear();
        picker->findField()->setFocus();
        // Sent as separate key presses, because completion follows typing and text set directly
        // would not count as typed. The surname the picker starts with was cleared first, or the
        // keys would be added to it.
        QTest::keyClicks(picker->findField(), c.typed);
        if (c.arrowDown) {
            picker->table()->setFocus();
            QTest::keyClick(picker->table(), Qt::Key_Down);
        }
        // The highlight is checked before Return is pressed. A wrong person attached later could
        // otherwise come from the highlighting or from the key, with no way to tell which.
        const auto rowsNow = picker->table()->selectionModel()->selectedRows();
        ASSERT_EQ(rowsNow.size(), 1);
        EXPECT_EQ(picker->selectRecords()->order()[static_cast<std::size_t>(rowsNow.front().row())]->grecordID(), "@I3@");
        // Return goes to whichever widget the user would be in at that point. The cast gives both
        // branches of the condition the common type QWidget, since the table and the line edit are
        // different classes.
        QTest::keyClick(c.arrowDown ? static_cast<QWidget*>(picker->table()) : picker->findField(), Qt::Key_Return);
        settle();
        EXPECT_FALSE(picker->isVisible());
        auto family = std::dynamic_pointer_cast<FAMRecord>(record("@F1@"));
        const auto children = family->children();
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->grecordID(), "@I3@");
        EXPECT_EQ(model().numberOfType("INDI"), people) << "no son was made";
        // One undo must remove the child again, which also shows that the attachment was a single
        // step.
        doc->undo().undo();
        settle();
        ASSERT_TRUE(family->children().empty());
    }
}

TEST_F(LinkingWindows, ANoteLinkOffersTheNotesAndLinksTheChosenOne) {
    // The template is put in place before the window opens, as the window is built from it. Its
    // drop types decide which link items are on: notes and sources here, but not _LOG.
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nDroptypes NOTE SOUR\n");
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(recordsItem(*browser, RecordLinking::kLinkLogTag)->isEnabled()) << "no _LOG in the template's drop types";
    SelectRecordController* picker = pick(*browser, RecordLinking::kLinkNotesTag);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Link to existing or new notes");
    chooseRowWith(*picker, "A short note");
    EXPECT_TRUE(record("@I3@")->hasLink("NOTE", "@N1@"));
    EXPECT_EQ(lastUndo(), "Attached Notes");
}

// Records dropped anywhere over the window, its heading included: those of
// the kinds the template takes are linked; a drop it cannot take says why.
TEST_F(LinkingWindows, DroppedRecordsOfAcceptedTypesAreLinkedAndARefusalSaysWhy) {
    // Only sources are taken. The file also has a note, which serves as the record that is
    // refused.
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nDroptypes SOUR\n");
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    QWidget* heading = nullptr;
    // The heading is found by the text the template gives it. Its widget stands for a spot in the
    // window that has no use of its own for a drop.
    for (const auto& cell : browser->backgroundView().customCells())
        if (cell->text() == "Person")
            if (auto* view = dynamic_cast<WidgetCellView*>(cell->view())) heading = view->widget();
    ASSERT_NE(heading, nullptr);
    struct Dropped {
        bool taken = false;
        std::string why;  // the alert's reason, "" without one
    };
    // The drag enters the widget under the pointer, as the window system
    // hands it over (unwanted there, it goes on to the window), and is
    // dropped where it was taken.
    const auto drop = [&](const std::string& key, std::vector<std::string> ids, Qt::DropActions actions) {
        QMimeData data;
        // The same form a real drag carries: a key that tells which document the records come
        // from, and their ids. The key is what tells records of this document from those of
        // another.
        data.setData(kRecordIdsMimeType, QByteArray::fromStdString(encodeRecordIdsDrag({key, std::move(ids)})));
        const QPoint at = heading->rect().center();
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(heading, &enter);
        Dropped out;
        out.taken = enter.isAccepted();
        // A widget that does not accept the entering drag gets no drop, so none is sent. The
        // caller sees taken as false and no reason.
        if (!out.taken) return out;
        // The drop goes to the window, so the point is converted from the heading's coordinates to
        // the window's.
        QDropEvent dropped(QPointF(heading->mapTo(browser, at)), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(browser, &dropped);
        settle();
        for (QMessageBox* alert : browser->findChildren<QMessageBox*>())
            if (alert->isVisible()) {
                EXPECT_EQ(alert->text().toStdString(), "A dragged record could not be dropped.");
                out.why = alert->informativeText().toStdString();
                alert->close();
                settle();
            }
        return out;
    };
    const std::string key = documentKeyFor(doc);
    struct Case {
        std::string key;
        std::vector<std::string> ids;
        Qt::DropActions actions;
        std::string why;
    };
    // One case for each reason: a key that is not this document's, a note where only sources are
    // taken, and two records when linking is the only action offered, as it is with Control held.
    for (const Case& c : {Case{"0xother", {"@S1@"}, Qt::CopyAction,
                               "Records of another database are copied into this one on its index window, not on a "
                               "record window."},
                          Case{key, {"@N1@"}, Qt::CopyAction, "This window does not take records of the kind Notes."},
                          Case{key, {"@N1@", "@S1@"}, Qt::LinkAction,
                               "Only one record at a time can be linked with the Control key held."}}) {
        const Dropped got = drop(c.key, c.ids, c.actions);
        // Even a drop that will be refused is accepted at first. Turned away on entering, it would
        // never arrive, and the window could not say why.
        EXPECT_TRUE(got.taken) << c.why;
        EXPECT_EQ(got.why, c.why);
    }
    EXPECT_FALSE(record("@I3@")->hasLink("SOUR", "@S1@")) << "nothing refused was linked";
    // With a note and a source together, the source is linked and the note is left out without an
    // alert. A note on its own was refused with one above, so the alert is for drops of which
    // nothing can be taken.
    const Dropped linked = drop(key, {"@N1@", "@S1@"}, Qt::CopyAction | Qt::LinkAction);
    EXPECT_TRUE(linked.taken);
    EXPECT_EQ(linked.why, "");
    EXPECT_TRUE(record("@I3@")->hasLink("SOUR", "@S1@"));
    EXPECT_FALSE(record("@I3@")->hasLink("NOTE", "@N1@"));
    EXPECT_EQ(lastUndo(), "Dropped Record(s)");
}

TEST_F(LinkingWindows, TheAssociationSheetLinksARecordOfTheChosenType) {
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, RecordLinking::kAssociationTag)->trigger();
    settle();
    auto* sheet = browser->findChild<QDialog*>("AssociationSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::processUntil([&] { return sheet->isVisible(); }));
    auto* types = sheet->findChild<QComboBox*>("recordTypes");
    ASSERT_NE(types, nullptr);
    EXPECT_TRUE(sheet->grab().save(
        QString::fromStdString((std::filesystem::path(KL_BINARY_DIR) / "association-sheet.png").string())));
    // Types without records are off; individuals are on.
    auto* items = static_cast<QStandardItemModel*>(types->model());
    int individuals = -1;
    for (int row = 0; row < items->rowCount(); ++row) {
        // The file has no repository record, so there would be nothing to choose from for that
        // type.
        if (items->item(row)->text() == "Repository") {
            EXPECT_FALSE(items->item(row)->isEnabled());
        }
        if (items->item(row)->text() == "Individual") individuals = row;
    }
    ASSERT_GE(individuals, 0);
    EXPECT_TRUE(items->item(individuals)->isEnabled());
    // The type is set before OK is clicked, since it decides which records the picker then offers.
    types->setCurrentIndex(individuals);
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    settle();
    SelectRecordController* picker = browser->recordPicker();
    ASSERT_TRUE(picker && test::processUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->message()->text(), "Association link to existing individual record");
    chooseRowWith(*picker, "Eve");
    EXPECT_TRUE(record("@I3@")->hasLink("ASSO", "@I4@"));

    // The same record again is refused with an alert on the window.
    recordsItem(*browser, RecordLinking::kAssociationTag)->trigger();
    settle();
    // Looked up again for the second round, as the pointer from the first belongs to a sheet that
    // has been answered.
    sheet = browser->findChild<QDialog*>("AssociationSheet");
    ASSERT_TRUE(sheet && test::processUntil([&] { return sheet->isVisible(); }));
    sheet->findChild<QComboBox*>("recordTypes")->setCurrentIndex(individuals);
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    settle();
    ASSERT_TRUE(test::processUntil([&] { return picker->isVisible(); }));
    chooseRowWith(*picker, "Eve");
    QMessageBox* alert = nullptr;
    // The condition also stores the alert it finds, so the pointer is ready for use once the wait
    // succeeds.
    ASSERT_TRUE(test::processUntil([&] { return (alert = browser->findChild<QMessageBox*>()) != nullptr; }));
    EXPECT_EQ(alert->text(), "The selected record could not be linked.");
    alert->close();
    // Still one association: the refused second link left no extra line on the record.
    EXPECT_EQ(record("@I3@")->findAllStructuresWithTag("ASSO", std::nullopt).size(), 1u);
}

TEST_F(LinkingWindows, SortsAndOptionalDataOfTheTemplate) {
    // The optional line consists of a tag, the title listed in the picker and a starting value.
    // Choosing "Number of children" therefore adds an NCHI line containing 2, although the family
    // has no children.
    useTemplate("FAM Record Editing.txt", "Cell static \"Family\"\nOptionaltag NCHI \"Number of children\" 2\n");
    BrowserController* browser = openOn("@F1@");
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(recordsItem(*browser, SortChildren)->isEnabled()) << "no children";
    EXPECT_TRUE(recordsItem(*browser, SortEvents)->isEnabled());
    // This picker lists the template's optional data instead of records, but it is opened and
    // answered in the same way.
    SelectRecordController* picker = pick(*browser, RecordLinking::kOptionalDataTag);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Select optional data to attach");
    chooseRowWith(*picker, "Number of children");
    const auto line = record("@F1@")->firstChildWithTag("NCHI");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->contents(), "2");
    EXPECT_EQ(lastUndo(), "Attach Optional Data");

    // The focused field (the first, holding the unique ID shown below the
    // template's cells) takes a quick comment from the menu.
    QWidget* field = nullptr;
    for (const auto& cell : browser->backgroundView().customCells())
        if (dynamic_cast<EditValueCell*>(cell.get()) && !cell->text().empty())
            if (auto* view = dynamic_cast<WidgetCellView*>(cell->view())) field = view->widget();
    ASSERT_NE(field, nullptr);
    // The comment item works on the field with the keyboard, so the window is made active and the
    // field focused before the item's state is read.
    browser->activateWindow();
    field->setFocus();
    settle();
    QAction* comment = recordsItem(*browser, RecordLinking::kQuickCommentTag);
    ASSERT_TRUE(comment->isEnabled());
    comment->trigger();
    ASSERT_TRUE(test::processUntil([&] { return browser->memoEditor() && browser->memoEditor()->isVisible(); }));
    browser->memoEditor()->close();
    settle();

    // A template without optional data says so.
    useTemplate("FAM Record Editing.txt", "Cell static \"Family\"\n");
    // The window is opened anew after the template was replaced, so that it is built from the one
    // without optional data.
    browser = openOn("@F2@");
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(recordsItem(*browser, RecordLinking::kOptionalDataTag)->isEnabled());
}

TEST_F(LinkingWindows, EventsOfTheFormatAndLinksFromIndividualsAreAttached) {
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    SelectRecordController* picker = pick(*browser, RecordLinking::kAttachEventTag);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Select individual event or attribute to attach");
    ASSERT_GT(picker->table()->model()->rowCount(), 0);
    // Lines but the change date, which the first change adds.
    const auto lines = [&] {
        // The first attachment to a record may add two lines, the event and CHAN. With CHAN left
        // out, the count rises by exactly one either way.
        const auto& all = record("@I3@")->structures();
        return std::count_if(all.begin(), all.end(), [](const auto& line) { return line->gtag() != "CHAN"; });
    };
    const auto before = lines();
    // Any event will do, so the test takes the first row and does not depend on what the format
    // lists or in which order.
    picker->table()->selectRow(0);
    picker->chooseButton()->click();
    settle();
    EXPECT_EQ(lines(), before + 1);
    EXPECT_EQ(lastUndo(), "Attach Event or Attribute");

    // On a source the husband item links an individual to it.
    browser = openOn("@S1@");
    ASSERT_NE(browser, nullptr);
    picker = pick(*browser, RecordLinking::kAttachHusbandTag);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Select individual to link to this record");
    chooseRowWith(*picker, "Kim");
    // The link is stored on the individual, not on the source whose window was used, so it is
    // Kim's record that has to be checked.
    EXPECT_TRUE(record("@I3@")->hasLink("SOUR", "@S1@"));
    EXPECT_EQ(lastUndo(), "Attach Link from Record");
}

TEST_F(LinkingWindows, ADroppedWebAddressBecomesALinkedMultimediaRecord) {
    BrowserController* browser = nullptr;
    // Works on whatever browser points to when it is called, so browser has to be set from openOn
    // first. It returns false when the drag is turned away on entering, in which case no drop is
    // sent.
    const auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl("https://example.org/mill.png")});
        const QPointF at(browser->width() / 2.0, browser->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(browser, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(browser, &dropped);
        settle();
        return true;
    };
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nDroptypes SOUR\n");
    browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    const std::size_t before = model().numberOfType("OBJE");
    // The template takes only sources, yet the drag must be accepted here, because the alert with
    // the reason can be raised only by a drop that arrives.
    ASSERT_TRUE(drop()) << "taken, to say why it is refused";
    std::string why;
    for (QMessageBox* alert : browser->findChildren<QMessageBox*>())
        if (alert->isVisible()) {
            why = alert->informativeText().toStdString();
            alert->close();
        }
    settle();
    EXPECT_EQ(why, "This window does not link multimedia files.") << "the template takes no multimedia";
    // The refusal comes before anything is made: no multimedia record may be left in the file
    // without a link to it.
    EXPECT_EQ(model().numberOfType("OBJE"), before);
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nDroptypes OBJE\n");
    browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    // Counted afresh after the record was opened again with the other template, so the comparison
    // starts from the document as it is now.
    const std::size_t objects = model().numberOfType("OBJE");
    ASSERT_TRUE(drop());
    EXPECT_EQ(model().numberOfType("OBJE"), objects + 1);
    const auto link = record("@I3@")->firstChildWithTag("OBJE");
    ASSERT_TRUE(link);
    // The line on the person holds the new record's id. Looking that id up shows that the link
    // leads to a record in the file and that the address itself was not stored in its place.
    EXPECT_TRUE(record(std::string(link->contents())));
    EXPECT_EQ(lastUndo(), "Drop Multimedia Files or URLs");
}

}  // namespace
}  // namespace kl
