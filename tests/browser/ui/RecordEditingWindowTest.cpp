// The record window's Detach, Delete, Change Sex, Restriction, marital
// status and Copy/Paste Event items, driven through its Records menu in the
// running program: each change is one undo step, and the questions asked
// before a change can be declined without changing anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/ui/UiTestSupport.h"
#include "browser/ui/BrowserTestSupport.h"
#include "browser/EventCopy.h"
#include "document/GEDCOMModel.h"
#include "foundation/PropertyList.h"
#include "support/DeepPropertyList.h"
#include "foundation/UndoManager.h"
#include "index/ui/SelectRecordController.h"
#include "model/FAMRecord.h"
#include "model/GEDCOMStructure.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

// The tests lean on these details. @I1@ and @I2@ are wife and husband in @F1@, with @I3@ as their
// child. @N1@ is linked from @I1@ alone. @I4@ belongs to no family. @I5@ has no SEX line but is
// the husband in @F2@, whose wife is female and which has no children. The births of 1900 and 1880
// lie 20 years apart for the age check, although the later one is the mother's.
constexpr const char* kEditedFamily =
    "0 HEAD\n1 CHAR UTF-8\n1 SUBM @U1@\n"
    "0 @U1@ SUBM\n1 NAME Sam Submitter\n"
    "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Oakford\n1 FAMS @F1@\n1 NOTE @N1@\n"
    "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Kim /Lee/\n1 SEX M\n1 BIRT\n2 DATE 1 JAN 1880\n1 FAMC @F1@\n"
    "0 @I4@ INDI\n1 NAME Ray /Ash/\n1 SEX M\n"
    "0 @I5@ INDI\n1 NAME Lou /Ash/\n1 FAMS @F2@\n"
    "0 @I6@ INDI\n1 NAME Eve /Ash/\n1 SEX F\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 WIFE @I6@\n1 HUSB @I5@\n"
    "0 @N1@ NOTE Only Ann's note\n"
    "0 TRLR\n";

// Each test opens a record of the small family file with openOn, triggers an item of the window's
// Records menu, and then checks the model and the name of the undo step. Commands that ask
// something need their handler set up before the trigger, which the helpers below take care of.
class RecordEditing : public BrowserWindows {
protected:
    // Also fills in `window`, which is null until the first call.
    BrowserController* openOn(const std::string& id) { return openOnly(window, kEditedFamily, "family.ged", id); }
    GEDCOMModel& model() { return doc->gedcomModel(); }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return model().recordWithID(id); }
    // Returns straight after the click, as the box may be closing by then. If no button has the
    // title, the failure is recorded and the box is closed, so that the modal question does not
    // hold up the rest of the run.
    static void press(QMessageBox& box, const QString& title) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == title) return button->click();
        ADD_FAILURE() << "no button " << title.toStdString();
        box.close();
    }
    // Triggers the item, answering the question it asks with `button`.
    static void answering(QAction& action, const QString& button, QString* question = nullptr) {
        // Must come before the trigger, because the question may already be up while trigger()
        // runs. `question` has to stay alive until settle() is done, since the handler writes
        // through it.
        test::whenModal<QMessageBox>([button, question](QMessageBox& box) {
            if (question) *question = box.text();
            press(box, button);
        });
        action.trigger();
        settle();
    }
    // Copy Event from the shown date of the window's event, as the user
    // does: the field is clicked into, then the item chosen.
    static void copyEventFromItsDate(BrowserController& browser) {
        settle();
        // The loop does not stop at a match, so the last DATE cell with text is used. @I1@ has one
        // dated event, which leaves no doubt which event is copied. The assertion below leaves
        // this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        CustomCell* date = nullptr;
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto s = cell->structure(); s && s->gtag() == "DATE" && cell->text() != "") date = cell.get();
        ASSERT_NE(date, nullptr);
        // The window is made active before the cell takes the focus, because the command finds its
        // event through the focused field.
        browser.activateWindow();
        date->view()->takeFocus();
        settle();
        recordsItem(browser, BrowserController::kCopyEventTag)->trigger();
        settle();
    }
    // An event list on the clipboard as another database, "Other Tree",
    // puts it there.
    static void putFromOtherTree(Array lines) {
        // The list ends with the name of the database it came from, after the event's lines, as in
        // [[1, "BIRT", ""], "Other Tree.gedpkg"]. Callers pass the lines without such a name.
        lines.push_back(Value("Other Tree.gedpkg"));
        const auto written = PropertyList::writeXML(Value(lines));
        ASSERT_TRUE(written);
        auto* data = new QMimeData;
        data->setData(EventCopy::kPasteboardType, QByteArray::fromStdString(*written));
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
    }
    // Paste Event refused: the alert's text and informative text.
    static std::pair<std::string, std::string> pasteRefusal(BrowserController& browser) {
        QString text, information;
        // The handler writes to locals of this function, which is why the function waits for it
        // below before it returns. Both texts are set in one run of the handler, so a filled
        // `text` means that `information` is set as well.
        test::whenModal<QMessageBox>([&](QMessageBox& box) {
            text = box.text();
            information = box.informativeText();
            box.close();
        });
        recordsItem(browser, BrowserController::kPasteEventTag)->trigger();
        // The refusal is a sheet on the window, so it comes up after the command has returned.
        test::processUntil([&text] { return !text.isEmpty(); });
        return {text.toStdString(), information.toStdString()};
    }

    IndexWindow* window = nullptr;
};

// The rows pair a case where a command applies with one where it does not. @F1@ has a child to
// detach and @F2@ has none. A person has a sex to change and a family has not. The submitter
// cannot be deleted, and its item keeps the general title.
TEST_F(RecordEditing, ItemsAreEnabledAndTitledForTheShownRecord) {
    struct Case {
        const char* id;
        int tag;
        bool enabled;
        const char* title;  // nullptr: not checked
    };
    const Case cases[] = {
        {"@I1@", BrowserController::kDeleteRecordTag, true, "Delete Individual Record"},
        {"@U1@", BrowserController::kDeleteRecordTag, false, "Delete Record"},
        {"@I1@", BrowserController::kChangeSexTag, true, nullptr},
        {"@F1@", BrowserController::kChangeSexTag, false, nullptr},
        {"@F1@", BrowserController::kDetachHusbandTag, true, nullptr},
        {"@F1@", BrowserController::kDetachChildTag, true, nullptr},
        {"@F2@", BrowserController::kDetachChildTag, false, nullptr},
        {"@I1@", BrowserController::kDetachWifeTag, false, nullptr},
        {"@F1@", BrowserController::kMaritalStatusTag, true, "Not Married Status"},
        {"@N1@", BrowserController::kRestrictionTag, false, nullptr},
        {"@N1@", BrowserController::kCopyEventTag, false, nullptr},
    };
    for (const Case& c : cases) {
        BrowserController* browser = openOn(c.id);
        ASSERT_NE(browser, nullptr) << c.id;
        QAction* action = recordsItem(*browser, c.tag);
        ASSERT_NE(action, nullptr) << c.tag;
        // The item is looked up in the window opened for this row, since its state depends on the
        // record shown there.
        EXPECT_EQ(action->isEnabled(), c.enabled) << c.id << " " << c.tag;
        if (c.title) {
            EXPECT_EQ(action->text().toStdString(), c.title) << c.id << " " << c.tag;
        }
    }
}

// The link is held twice, as HUSB in the family and as FAMS in the husband's record. Both must go
// together and a single undo must bring both back, or one record would name the other without an
// answer.
TEST_F(RecordEditing, DetachingAHusbandChangesBothSidesAsOneUndoStep) {
    BrowserController* browser = openOn("@F1@");
    ASSERT_NE(browser, nullptr);
    auto family = std::dynamic_pointer_cast<FAMRecord>(record("@F1@"));
    recordsItem(*browser, BrowserController::kDetachHusbandTag)->trigger();
    settle();
    EXPECT_TRUE(family->husbandID().empty());
    EXPECT_EQ(record("@I2@")->firstChildWithTag("FAMS"), nullptr);
    EXPECT_EQ(doc->undo().undoActionName(), "Detach Husband");
    doc->undo().undo();
    EXPECT_EQ(family->husbandID(), "@I2@");
    EXPECT_NE(record("@I2@")->firstChildWithTag("FAMS"), nullptr);
}

TEST_F(RecordEditing, DetachingTheOnlyLinkToANoteOffersToDeleteIt) {
    BrowserController* browser = openOn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto person = record("@I1@");
    // Cancel comes first because it leaves the link and the note in place for the second pass.
    // After "Yes" there would be nothing left to detach.
    for (const char* answer : {"Cancel", "Yes"}) {
        recordsItem(*browser, BrowserController::kDetachEventTag)->trigger();
        settle();
        SelectRecordController* picker = browser->recordPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(picker->isVisible());
        QAbstractItemModel* rows = picker->table()->model();
        // -1 stands for not found, so the check for 0 or more below fails if the note is not
        // listed.
        int noteRow = -1;
        // Looks through every column, so the test does not depend on which one shows the note's
        // text.
        for (int r = 0; r < rows->rowCount(); ++r)
            for (int c = 0; c < rows->columnCount(); ++c)
                if (rows->index(r, c).data().toString().contains("Only Ann")) noteRow = r;
        ASSERT_GE(noteRow, 0) << "the note link is offered";
        picker->table()->selectRow(noteRow);
        QString question;
        // Set up before the choose button is clicked, as that click leads to the question.
        // `answer` is copied into the handler, while `question` is filled in for the check below.
        test::whenModal<QMessageBox>([answer, &question](QMessageBox& box) {
            question = box.text();
            press(box, answer);
        });
        picker->chooseButton()->click();
        settle();
        EXPECT_TRUE(question.contains("Do you want to delete the Notes record too?")) << question.toStdString();
        if (std::string(answer) == "Cancel") {
            EXPECT_NE(person->firstChildWithTag("NOTE"), nullptr) << "Cancel changes nothing";
            EXPECT_NE(record("@N1@"), nullptr);
        }
    }
    EXPECT_EQ(person->firstChildWithTag("NOTE"), nullptr);
    EXPECT_EQ(record("@N1@"), nullptr) << "Yes deletes the note too";
    // The deletion of the note is part of the detach step and has no undo name of its own.
    EXPECT_EQ(doc->undo().undoActionName(), "Detach Event/Attribute/Link");
    doc->undo().undo();
    settle();
    EXPECT_NE(person->firstChildWithTag("NOTE"), nullptr);
    EXPECT_NE(record("@N1@"), nullptr) << "one undo brings back the link and the note";
}

// Three people cover the three paths: @I4@ has no family, @I2@ is the husband in @F1@, and @I5@
// has no recorded sex but a female spouse. For the first and the last no answer is queued, because
// no question is expected.
TEST_F(RecordEditing, ChangingSexAsksOnlyWhereFamiliesWouldChange) {
    // An unmarried man swaps at once.
    BrowserController* browser = openOn("@I4@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, BrowserController::kChangeSexTag)->trigger();
    settle();
    EXPECT_EQ(std::static_pointer_cast<INDIRecord>(record("@I4@"))->sex(), "F");
    EXPECT_EQ(doc->undo().undoActionName(), "Changed Sex");

    // A married man is asked first; Cancel keeps him as he is.
    browser = openOn("@I2@");
    ASSERT_NE(browser, nullptr);
    QString question;
    // Declining must leave the SEX line at "M".
    answering(*recordsItem(*browser, BrowserController::kChangeSexTag), "Cancel", &question);
    EXPECT_EQ(question.toStdString(), "Do you want to change the current individual's sex to female?");
    EXPECT_EQ(std::static_pointer_cast<INDIRecord>(record("@I2@"))->sex(), "M");

    // Unknown sex, married only to a woman: male, without a question.
    browser = openOn("@I5@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, BrowserController::kChangeSexTag)->trigger();
    settle();
    EXPECT_EQ(std::static_pointer_cast<INDIRecord>(record("@I5@"))->sex(), "M");
}

TEST_F(RecordEditing, TheRestrictionSheetStartsAtTheCurrentRestriction) {
    BrowserController* browser = openOn("@I1@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, BrowserController::kRestrictionTag)->trigger();
    settle();
    // The first button is checked at the start because the file gives @I1@ no restriction.
    auto* none = browser->findChild<QRadioButton*>("restriction0");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isChecked());
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "restriction-sheet.png";
    EXPECT_TRUE(none->window()->grab().save(QString::fromStdString(path.string())));
    // Choosing another button changes the sheet alone. The record is changed when the dialog is
    // accepted.
    browser->findChild<QRadioButton*>("restriction2")->setChecked(true);
    // The sheet is a window of its own, so window() of one of its buttons gives the dialog and not
    // the record window.
    auto* dialog = qobject_cast<QDialog*>(none->window());
    ASSERT_NE(dialog, nullptr);
    dialog->accept();
    settle();
    EXPECT_TRUE(record("@I1@")->isLocked());
    EXPECT_EQ(doc->undo().undoActionName(), "Changed Restriction");
    // A locked record's window refuses the changing commands.
    EXPECT_FALSE(recordsItem(*browser, BrowserController::kChangeSexTag)->isEnabled());
    EXPECT_FALSE(recordsItem(*browser, BrowserController::kDeleteRecordTag)->isEnabled());
}

// The item is titled with the status it would set, not the one in force. It reads "Not Married
// Status" for a married couple, and once that is chosen it offers "Married Status".
TEST_F(RecordEditing, TheMaritalStatusItemTogglesAndRetitles) {
    BrowserController* browser = openOn("@F1@");
    ASSERT_NE(browser, nullptr);
    auto family = std::dynamic_pointer_cast<FAMRecord>(record("@F1@"));
    recordsItem(*browser, BrowserController::kMaritalStatusTag)->trigger();
    settle();
    EXPECT_TRUE(family->isUnmarried());
    EXPECT_EQ(doc->undo().undoActionName(), "Changed Marital Status");
    EXPECT_EQ(recordsItem(*browser, BrowserController::kMaritalStatusTag)->text().toStdString(), "Married Status");
}

TEST_F(RecordEditing, DeletingTheRecordClosesItsWindow) {
    BrowserController* browser = openOn("@I4@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, BrowserController::kDeleteRecordTag)->trigger();
    // Waits for both effects, as the record's removal and the closing of its window need not
    // happen in the same turn of the event loop.
    ASSERT_TRUE(test::processUntil([&] { return record("@I4@") == nullptr && browsers(*window).empty(); }));
    EXPECT_EQ(doc->undo().undoActionName(), "Delete Record");
}

// An age belongs to the person and not to the event, so a copied AGE would be wrong for someone
// else. Here the copy carries AGE 0, and the paste must turn it into 1900 - 1880 = 20 while it
// takes over the date and the place.
TEST_F(RecordEditing, AnEventCopiedFromItsDateIsPastedWithTheAgeWorkedOutAgain) {
    BrowserController* browser = openOn("@I1@");
    ASSERT_NE(browser, nullptr);
    // Give Ann's birth an age so the paste has one to work out again.
    auto birth = record("@I1@")->firstChildWithTag("BIRT");
    birth->addLevel(2, "AGE", "0");
    ASSERT_NO_FATAL_FAILURE(copyEventFromItsDate(*browser));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The copy comes in two forms: the list that Paste Event reads, and plain GEDCOM lines for
    // other programs.
    EXPECT_TRUE(copied->hasFormat("GEDCOMStructurePBoardType"));
    EXPECT_TRUE(copied->text().startsWith("1 BIRT")) << copied->text().toStdString();

    // Kim was born in 1880: the event of 1900 finds him 20.
    browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    QAction* paste = recordsItem(*browser, BrowserController::kPasteEventTag);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    settle();
    auto kim = record("@I3@");
    const auto births = kim->findAllChildren("BIRT");
    // The pasted event is added beside the person's own birth and comes after it, so births[1] is
    // the pasted one.
    ASSERT_EQ(births.size(), 2u);
    EXPECT_EQ(births[1]->findContentsWithTag("AGE", 2), "20");
    EXPECT_EQ(births[1]->findContentsWithTag("PLAC", 2), "Oakford");
    EXPECT_EQ(doc->undo().undoActionName(), "Paste Event");

    // A family takes no individual's birth.
    browser = openOn("@F2@");
    ASSERT_NE(browser, nullptr);
    // The refusal names both the event's type and the kind of record, and nothing may have been
    // added to the family.
    const auto [alert, information] = pasteRefusal(*browser);
    EXPECT_EQ(alert, EventCopy::kPasteError);
    EXPECT_EQ(information, "Events of type BIRT are not allowed in Family records.");
    EXPECT_TRUE(record("@F2@")->findAllChildren("BIRT").empty());
}

// Another database's copy: its links name records of that file, so they are
// left out, each with every line below it; the lines after them stay where
// they were.
TEST_F(RecordEditing, AnEventFromAnotherDatabaseLeavesOutItsCitationsWithAllTheirLines) {
    BrowserController* browser = openOn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto birth = record("@I1@")->firstChildWithTag("BIRT");
    // This citation reaches down to level 4, so dropping its direct children alone would leave
    // TEXT behind. The level 2 note after it is not part of the citation and must survive, which
    // shows that the skipping stops at the right line.
    birth->addLevel(2, "SOUR", "@S9@");
    birth->addLevel(3, "PAGE", "p. 4");
    birth->addLevel(3, "DATA", "");
    birth->addLevel(4, "TEXT", "Born at the mill");
    birth->addLevel(2, "NOTE", "Seen by the vicar");
    ASSERT_NO_FATAL_FAILURE(copyEventFromItsDate(*browser));

    // What the same copy holds when another database made it: the lines,
    // then that database's name.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const auto plist = PropertyList::read(copied->data(EventCopy::kPasteboardType).toStdString());
    ASSERT_TRUE(plist && plist->array());
    Array lines = *plist->array();
    // Takes off the name of the database the copy was made in, which is the last element.
    // putFromOtherTree then adds the other name in its place.
    lines.pop_back();
    ASSERT_NO_FATAL_FAILURE(putFromOtherTree(lines));

    browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, BrowserController::kPasteEventTag)->trigger();
    settle();
    const auto births = record("@I3@")->findAllChildren("BIRT");
    ASSERT_EQ(births.size(), 2u);
    const std::string pasted = births[1]->gedcomString();
    // The comparison stops before the _MEMO line. If there were none, find() would give npos and
    // substr() would take the whole text.
    EXPECT_EQ(pasted.substr(0, pasted.find("2 _MEMO")),
              "1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Oakford\n2 NOTE Seen by the vicar\n");
}

// Any program on the desktop can put an event list on the clipboard: a list
// with one line that could not have been typed is refused whole, with a
// message, and the database gains nothing.
TEST_F(RecordEditing, AClipboardListWithALineThatCouldNotBeTypedIsRefusedWhole) {
    // The level is a Value and not an int, so that a row can also carry a level of the wrong type.
    struct Row {
        Value level;
        const char* tag;
        const char* contents;
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
    };
    // A line break inside a tag or a value would split into lines of its own once written as
    // GEDCOM: "1 JAN 1900\n0 @I99@ INDI" would end the date and begin a record. The other rows
    // break the shape of an event, which is one level 1 line with the lines below it going down at
    // most one level at a time. CONT must lie one level below the line it continues, but here it
    // stands at level 2 beside its PLAC.
    const Case cases[] = {
        {"a record hidden in a tag",
         {{Value(1), "BIRT", ""}, {Value(2), "DATE 1 JAN 1900\n0 @I99@ INDI\n1 NAME Mallory /Injected/", ""}}},
        {"a record hidden in a value",
         {{Value(1), "BIRT", ""}, {Value(2), "DATE", "1 JAN 1900\n0 @I99@ INDI\n1 NAME Mallory /Injected/"}}},
        {"a carriage return in a value", {{Value(1), "BIRT", ""}, {Value(2), "PLAC", "Oakford\r0 @I99@ INDI"}}},
        {"a record hidden in the event's own tag", {{Value(1), "BIRT\n0 @I99@ INDI", ""}}},
        {"a tag of two words", {{Value(1), "BIRT", ""}, {Value(2), "DATE 1", "JAN 1900"}}},
        {"an empty tag", {{Value(1), "BIRT", ""}, {Value(2), "", "1 JAN 1900"}}},
        {"a record line", {{Value(1), "BIRT", ""}, {Value(0), "@I99@", "INDI"}, {Value(1), "NAME", "Mallory"}}},
        {"a second event", {{Value(1), "BIRT", ""}, {Value(1), "DEAT", ""}}},
        {"the event below level 1", {{Value(2), "BIRT", ""}, {Value(3), "DATE", "1 JAN 1900"}}},
        {"a line two levels below the one above", {{Value(1), "BIRT", ""}, {Value(3), "DATE", "1 JAN 1900"}}},
        {"a level that is text", {{Value(1), "BIRT", ""}, {Value("2"), "DATE", "1 JAN 1900"}}},
        {"a continuation away from its line",
         {{Value(1), "BIRT", ""}, {Value(2), "PLAC", "Oak"}, {Value(2), "CONT", "0 @I99@ INDI"}}},
    };
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    // The whole record as text, so that any added or altered line shows up. One window serves all
    // the cases, because a refused paste leaves the record as it was.
    const std::string before = record("@I3@")->gedcomString();
    for (const Case& c : cases) {
        Array lines;
        for (const Row& row : c.rows) {
            // Each line becomes an array of level, tag and contents, in that order, as in [2,
            // "PLAC", "Oak"].
            Array line;
            line.push_back(row.level);
            line.push_back(Value(row.tag));
            line.push_back(Value(row.contents));
            lines.push_back(Value(line));
        }
        ASSERT_NO_FATAL_FAILURE(putFromOtherTree(lines)) << c.what;
        const auto [alert, information] = pasteRefusal(*browser);
        EXPECT_EQ(alert, EventCopy::kPasteError) << c.what;
        EXPECT_EQ(information, EventCopy::kPasteMalformedInfo) << c.what;
        // @I99@ is the record that the hidden lines would have made. The file has none of that
        // name.
        EXPECT_EQ(record("@I99@"), nullptr) << c.what;
        EXPECT_EQ(record("@I3@")->gedcomString(), before) << c.what;
    }
}

// A list on the clipboard nested deeper than the reader takes is refused
// with the reason, and the record is left as it was; one nested as deeply
// as it takes reads, and its deep line is refused as any line that could
// not have been typed.
TEST_F(RecordEditing, AClipboardListNestedTooDeeplyIsRefusedWithTheReason) {
    using test::DeepForm;
    // A birth, then a line of `levels` - 1 arrays, then the source database:
    // `levels` containers in all.
    const auto birthWithDeepLine = [](int levels, DeepForm form) {
        // The outer array counts as one level, hence `levels` - 1 for the line inside it. The
        // first line is a well-formed birth, so a refusal can be put down to the deep line alone.
        return test::xmlPropertyList("<array><array><integer>1</integer><string>BIRT</string><string/></array>" +
                                     test::deepXMLArrays(levels - 1, form) + "<string>Other Tree.gedpkg</string></array>");
    };
    // The reason tells how far a list got. kPasteMalformedInfo means that the reader took the list
    // and the check of its lines refused it. The other two come from the reader itself. The bound
    // lies between maxDepth + 1 containers, which still read, and maxDepth + 2, which do not.
    const struct {
        const char* name;
        std::string list;
        std::string reason;
    } cases[] = {
        {"quoted empty tags, a million levels", test::deepXMLPropertyList(1000000, DeepForm::QuotedEmptyTag), test::kNestedTooDeeply},
        {"quoted instruction ends, a million levels",
         test::deepXMLPropertyList(1000000, DeepForm::QuotedInstructionEnd),
         test::kMoreThanOneTopValue},
        {"quoted empty tags at the bound", birthWithDeepLine(PropertyList::maxDepth + 1, DeepForm::QuotedEmptyTag),
         EventCopy::kPasteMalformedInfo},
        {"quoted empty tags one beyond", birthWithDeepLine(PropertyList::maxDepth + 2, DeepForm::QuotedEmptyTag),
         test::kNestedTooDeeply},
        {"quoted closing tags in instructions at the bound",
         birthWithDeepLine(PropertyList::maxDepth + 1, DeepForm::QuotedCloseInInstruction),
         EventCopy::kPasteMalformedInfo},
        {"quoted closing tags in instructions one beyond",
         birthWithDeepLine(PropertyList::maxDepth + 2, DeepForm::QuotedCloseInInstruction), test::kNestedTooDeeply},
    };
    BrowserController* browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    const std::string before = record("@I3@")->gedcomString();
    for (const auto& c : cases) {
        // The list goes onto the clipboard as ready XML text. putFromOtherTree would build it from
        // values and add a database name that these texts already carry where they need one.
        auto* data = new QMimeData;
        data->setData(EventCopy::kPasteboardType, QByteArray::fromStdString(c.list));
        QApplication::clipboard()->setMimeData(data);
        const auto [alert, information] = pasteRefusal(*browser);
        EXPECT_EQ(alert, EventCopy::kPasteError) << c.name;
        EXPECT_EQ(information, c.reason) << c.name;
        EXPECT_EQ(record("@I3@")->gedcomString(), before) << c.name;
    }
}

// A value of several lines goes through the clipboard and comes back whole.
TEST_F(RecordEditing, AnEventWithANoteOfSeveralLinesIsPastedWhole) {
    BrowserController* browser = openOn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto birth = record("@I1@")->firstChildWithTag("BIRT");
    // The line break is part of one value here, in contrast to the pasted lists above, where a
    // break in a value is refused for what follows it.
    birth->addLevel(2, "NOTE", "Born at the mill\nin the great frost");
    // The note was added to the model behind the open window, so the window is made to read the
    // record again before the event is copied from it.
    browser->reloadRecord(nullptr);
    ASSERT_NO_FATAL_FAILURE(copyEventFromItsDate(*browser));

    browser = openOn("@I3@");
    ASSERT_NE(browser, nullptr);
    recordsItem(*browser, BrowserController::kPasteEventTag)->trigger();
    settle();
    const auto births = record("@I3@")->findAllChildren("BIRT");
    ASSERT_EQ(births.size(), 2u);
    EXPECT_EQ(births[1]->findContentsWithTag("NOTE", 2), "Born at the mill\nin the great frost");
    ASSERT_NE(births[1]->firstChildWithTag("NOTE"), nullptr);
    // The text must come back as one value with its line break. If the second line had been pasted
    // as a structure below the note, the contents would be cut short and this list would not be
    // empty.
    EXPECT_TRUE(births[1]->firstChildWithTag("NOTE")->structures().empty());
}

}  // namespace
}  // namespace kl
