// The "Attach..." buttons of the shipped Default Format and the drops that
// link records below a pane's cells, in the running program on the sample
// database: the picker a click opens and the link it makes (one undo step),
// Alt's new record made at once, the picker's first row in a new document,
// records dropped into a group window, files dropped on a multimedia
// record's window, and the drops that are refused; and the screenshot of a
// window with its Attach buttons.
#include <gtest/gtest.h>

#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <filesystem>

#include "app/ui/UiTestSupport.h"
#include "browser/RecordLinking.h"
#include "browser/ui/BrowserTestSupport.h"
#include "browser/ui/ChildBrowserController.h"
#include "cells/CreateLinkButton.h"
#include "cells/StructuresLink.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "foundation/UndoManager.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Drives real record windows. openRecord leaves one window standing, attachButton finds a drawn
// button by tag and level, a click raises the picker, and the results are read back from the model
// rather than from the screen.
class AttachButtons : public BrowserWindows {
protected:
    void SetUp() override {
        BrowserWindows::SetUp();
        // Set before openRecord opens a window, so the windows of these tests, those of GroupDrops
        // included, run with this preference off.
        defaults->setObject(Value(false), BrowserController::kWarnNonLibraryKey);
    }
    // The sample database's record in a window of its own.
    BrowserController* openRecord(const std::string& id) {
        // The sample is opened once per test. A second openRecord in the same test works on the
        // same document, with its earlier edits and undo steps still there.
        if (!index) index = openSample();
        if (!index) return nullptr;
        // The other record windows go first because the wait below insists on exactly one. Treat a
        // browser pointer from an earlier call as stale from here on.
        for (BrowserController* b : browsers(*index)) b->close();
        settle();
        index->documentWindows().openRecordBrowser(model().recordWithID(id));
        // A window counts as ready once it has built its contents at least once and shows the
        // requested record. If that does not happen in time the caller gets nullptr, so tests
        // assert on the result before using it.
        if (!test::processUntil([&] {
                auto all = browsers(*index);
                return all.size() == 1 && all[0]->builds() > 0 && all[0]->theRecord()->grecordID() == id;
            }))
            return nullptr;
        settle();
        return browsers(*index)[0];
    }
    // The level is that of the line the button would make: 1 for a line directly below the record,
    // 2 for one below a fact, such as SOUR under BAPM. The first match in cell order wins, and the
    // pointer is borrowed from the view's cell list.
    static CreateLinkButton* attachButton(BrowserController& browser, const std::string& tag, int level = 1) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* button = dynamic_cast<CreateLinkButton*>(cell.get());
                button && button->editTag() == tag && button->editLevel() == level)
                return button;
        return nullptr;
    }
    static SelectRecordController* pickerOf(BrowserController& browser) {
        // The picker is fetched once and only its visibility is waited for, so it must already
        // exist when the click returns.
        SelectRecordController* picker = browser.recordPicker();
        if (!picker || !test::processUntil([&] { return picker->isVisible(); })) return nullptr;
        return picker;
    }
    // Matches a case-sensitive part of the text in any column and returns the first such row, or
    // -1. A short text can therefore hit an earlier row than the one meant.
    static int rowWith(SelectRecordController& picker, const std::string& text) {
        QAbstractItemModel* rows = picker.table()->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            for (int c = 0; c < rows->columnCount(); ++c)
                if (rows->index(r, c).data().toString().toStdString().find(text) != std::string::npos) return r;
        return -1;
    }
    static void choose(SelectRecordController& picker, const std::string& text) {
        const int row = rowWith(picker, text);
        // A fatal assertion leaves only this helper, not the calling test, so callers still check
        // the resulting link themselves.
        ASSERT_GE(row, 0) << text;
        picker.table()->selectRow(row);
        picker.chooseButton()->click();
        settle();
    }
    // Gives -1 when nothing is selected, which keeps "no selection" apart from row 0.
    static int selectedRow(SelectRecordController& picker) {
        const auto rows = picker.table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.front().row();
    }
    // Drops the data on the window as the desktop does; false when the
    // window refused it as it entered.
    static bool drop(QWidget& window, QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction) {
        const QPointF at(window.width() / 2.0, window.height() / 2.0);
        // The event goes straight to the widget and is handled before sendEvent returns, so
        // acceptance can be read on the next line without a real drag.
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
        settle();
        // True means only that the window let the drag in. A drop that is then turned down with a
        // message also returns true, so tests must check the data as well.
        return true;
    }
    // What the index window puts on a drag of records.
    void dragRecords(QMimeData& data, std::vector<std::string> ids, const void* from = nullptr) {
        // The drag carries a key for its document beside the IDs. With no "from" the key is this
        // document's; the address of any other object stands in for another database.
        data.setData(kRecordIdsMimeType,
                     QByteArray::fromStdString(encodeRecordIdsDrag({documentKeyFor(from ? from : doc), std::move(ids)})));
    }
    GEDCOMModel& model() { return doc->gedcomModel(); }
    std::shared_ptr<GEDCOMRecord> record(const std::string& id) { return model().recordWithID(id); }
    UndoManager& undo() { return doc->undo(); }

    // Null until the first openRecord of the test.
    IndexWindow* index = nullptr;
};

TEST_F(AttachButtons, TheSourceButtonLinksThePickedSourceAndOneUndoTakesItAway) {
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    CreateLinkButton* source = attachButton(*browser, "SOUR");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(attachButton(*browser, "NOTE"), nullptr);
    ASSERT_NE(buttonOf(*source), nullptr);
    EXPECT_EQ(buttonOf(*source)->text(), "Attach...");
    EXPECT_TRUE(buttonOf(*source)->isEnabled());
    // A fixed size keeps the saved picture's layout from depending on the window's default size.
    browser->resize(560, 720);
    settle();
    EXPECT_TRUE(browser->grab().save(
        QString::fromStdString((fs::path(KL_BINARY_DIR) / "attach-buttons.png").string())));

    click(*source);
    SelectRecordController* picker = pickerOf(*browser);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Link to existing or new source");
    EXPECT_EQ(picker->newRecordButton()->text(), "New Source");
    // The title is read from the record, so the test finds the right row whatever the sample calls
    // this source.
    const std::string title(record("@SR2@")->findChild("TITL", false)->contents());
    choose(*picker, title);
    ASSERT_TRUE(test::processUntil([&] { return record("@I2@")->hasLink("SOUR", "@SR2@") != nullptr; }));
    EXPECT_EQ(undo().undoActionName(), "Attached Source");
    // The format's button opens what it linked in a window of its own.
    ASSERT_TRUE(test::processUntil([&] {
        // Compares record objects, not IDs: the new window must show the very record the model
        // holds.
        for (BrowserController* b : browsers(*index))
            if (b->theRecord() == record("@SR2@")) return true;
        return false;
    }));
    // A single undo must remove the link, which proves that attaching was recorded as one step.
    undo().undo();
    settle();
    EXPECT_FALSE(record("@I2@")->hasLink("SOUR", "@SR2@"));
}

TEST_F(AttachButtons, AltOnTheNotesButtonOrMenuItemMakesANoteAtOnce) {
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    CreateLinkButton* notes = attachButton(*browser, "NOTE");
    ASSERT_NE(notes, nullptr);
    // Counted over the whole database, because Alt makes a new NOTE record as well as a link to
    // it.
    const std::size_t before = model().numberOfType("NOTE");
    click(*notes, Qt::AltModifier);
    ASSERT_TRUE(test::processUntil([&] { return model().numberOfType("NOTE") == before + 1; }));
    settle();
    // Passes both when no picker was ever made and when one exists but is hidden.
    EXPECT_FALSE(browser->recordPicker() && browser->recordPicker()->isVisible());
    // This person starts without NOTE lines, so the first one is the new link. Its contents are
    // the ID of the new record, which the next checks look up.
    const auto link = record("@I2@")->firstChildWithTag("NOTE");
    ASSERT_TRUE(link);
    ASSERT_TRUE(record(std::string(link->contents())));
    EXPECT_TRUE(record(std::string(link->contents()))->isType("NOTE"));

    // Records > Attach > Notes with Alt held does the same.
    browser = openRecord("@I3@");
    ASSERT_NE(browser, nullptr);
    const std::size_t notesBefore = record("@I3@")->countChildren("NOTE");
    QAction* item = recordsItem(*browser, RecordLinking::kLinkNotesTag);
    ASSERT_TRUE(item && item->isEnabled());
    QWindow* window = browser->windowHandle();
    // trigger() carries no modifier keys, so Alt has to be down before it is called. The release
    // afterwards keeps Alt from staying held for later input.
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    item->trigger();
    QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
    // Two more than at the start of the test, since the note made by the button was not undone.
    ASSERT_TRUE(test::processUntil([&] { return model().numberOfType("NOTE") == before + 2; }));
    settle();
    EXPECT_EQ(record("@I3@")->countChildren("NOTE"), notesBefore + 1);
}

TEST_F(AttachButtons, TheFirstPickerOfANewDocumentStartsOnItsFirstRowThenOnTheLastAttached) {
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    click(*attachButton(*browser, "NOTE"));
    SelectRecordController* picker = pickerOf(*browser);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(selectedRow(*picker), 0);
    // Row index 2, so the later check cannot pass merely because a picker starts on row 0.
    const int third = 2;
    picker->table()->selectRow(third);
    picker->chooseButton()->click();
    settle();
    ASSERT_EQ(record("@I2@")->countChildren("NOTE"), 1u);
    // A different person in the same document, which shows that the remembered row is not tied to
    // one record or window.
    browser = openRecord("@I4@");
    ASSERT_NE(browser, nullptr);
    CreateLinkButton* notes = attachButton(*browser, "NOTE");
    ASSERT_NE(notes, nullptr);
    click(*notes);
    picker = pickerOf(*browser);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(selectedRow(*picker), third);
    // Closes the picker without choosing, so nothing is linked to this person.
    picker->reject();
}

TEST_F(AttachButtons, AButtonInsideAFactLinksBelowTheFactMakingItsMissingParents) {
    // The shipped event template shows no citations; this one offers a
    // source under a birth that may not have been entered yet.
    useTemplate("INDI Record Editing.txt", "Droptypes SOUR NOTE\nCell static \"Person\"\nNewline\nShow BIRT\n"
                                           "Show BAPM\nHideexcess\n");
    // Templates nest: the person's template shows BAPM, and this one shows SOUR inside it, which
    // puts the button at level 2. They must be in place before the window is built.
    useTemplate("BAPM Editing.txt", "Cell static \"Baptism\"\nNewline\nShow SOUR\nHideexcess\n");
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    CreateLinkButton* source = attachButton(*browser, "SOUR", 2);
    ASSERT_NE(source, nullptr);
    click(*source);
    SelectRecordController* picker = pickerOf(*browser);
    ASSERT_NE(picker, nullptr);
    choose(*picker, std::string(record("@SR3@")->findChild("TITL", false)->contents()));
    // The same person object is read before and after the undo, so the checks follow one record
    // through both changes.
    const auto person = record("@I2@");
    // The person had no BAPM line, so its appearance shows that the link brought its missing
    // parent with it.
    ASSERT_TRUE(test::processUntil([&] { return person->findChild("BAPM", false) != nullptr; }));
    const auto baptism = person->findChild("BAPM", false);
    ASSERT_TRUE(baptism->findChild("SOUR", false));
    EXPECT_EQ(baptism->findChild("SOUR", false)->contents(), "@SR3@");
    EXPECT_FALSE(person->hasLink("SOUR", "@SR3@")) << "not at level 1";
    EXPECT_EQ(undo().undoActionName(), "Attached Source");
    undo().undo();
    settle();
    // The baptism goes together with its citation, since both were made in the same undo step.
    EXPECT_EQ(person->findChild("BAPM", false), nullptr);
}

TEST_F(AttachButtons, AButtonsOptionalDataJoinsTheRecordAtTheButtonsPlace) {
    // A baptism not entered yet offers its date through the button.
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nShow BAPM\nHideexcess\n");
    useTemplate("BAPM Editing.txt", "Cell static \"Baptism\"\nNewline\nShow _MEMO\nHideexcess\n");
    // An Optionaltag line gives a tag, the title shown in the picker and the contents. The first
    // one appears as "Date" and makes the line DATE with 2 MAR 1733; quotes hold contents with
    // spaces together.
    useTemplate("_MEMO Editing.txt",
                "Cell createlinkbutton \"Attach...\"\nOptionaltag DATE Date \"2 MAR 1733\"\n"
                "Optionaltag PLAC Place Kessenbrück\n");
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    CreateLinkButton* button = attachButton(*browser, "_MEMO", 2);
    ASSERT_NE(button, nullptr);
    click(*button);
    SelectRecordController* picker = pickerOf(*browser);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->message()->text(), "Select optional data to attach");
    // One row for each of the two Optionaltag lines.
    EXPECT_EQ(picker->table()->model()->rowCount(), 2);
    choose(*picker, "Date");
    const auto person = record("@I2@");
    ASSERT_TRUE(test::processUntil([&] { return person->findChild("BAPM", false) != nullptr; }));
    const auto date = person->findChild("BAPM", false)->findChild("DATE", false);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->contents(), "2 MAR 1733");
    // The record is level 0 and BAPM level 1, so the date belongs at level 2, the level of the
    // button itself.
    EXPECT_EQ(date->glevel(), 2);
}

TEST_F(AttachButtons, AJPEGDroppedOnAMultimediaRecordsWindowBecomesItsFile) {
    BrowserController* browser = openRecord("@M1@");
    ASSERT_NE(browser, nullptr);
    const auto object = std::dynamic_pointer_cast<OBJERecord>(record("@M1@"));
    ASSERT_TRUE(object);
    // The file name and the undo count are the baseline for the bad drops, and the name is also
    // what the final undo must restore.
    const std::string before = object->mmFileName();
    const std::size_t steps = undo().undoCount();

    // Bad input: a file that is not there, text that names no record.
    QMimeData missing;
    missing.setUrls({QUrl::fromLocalFile(QString::fromStdString((root() / "gone.jpg").string()))});
    // The result is ignored on purpose: the window may let the drag in or not, as long as the file
    // name and the undo count stay the same.
    drop(*browser, missing);
    QMimeData words;
    words.setText("@SR1@ is a source");
    EXPECT_FALSE(drop(*browser, words));
    EXPECT_EQ(object->mmFileName(), before);
    EXPECT_EQ(undo().undoCount(), steps);

    const fs::path picture = root() / "mill-pond.jpg";
    // A real image is encoded to disk, since the drop of a missing file above must change nothing.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "JPEG"));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture.string()))});
    ASSERT_TRUE(drop(*browser, file));
    // Only the last path part is compared, so the test does not depend on the folder stored with
    // it.
    EXPECT_EQ(fs::path(object->mmFileName()).filename(), "mill-pond.jpg");
    EXPECT_EQ(undo().undoActionName(), "Drop Multimedia Files or URLs");
    undo().undo();
    settle();
    EXPECT_EQ(object->mmFileName(), before);
}

// A group window of a birth's citations that takes sources and files.
class GroupDrops : public AttachButtons {
protected:
    // Sets up a chain of templates: the person shows BIRT, BIRT holds a link cell named "Birth
    // Sources", and the window that link opens uses the template of that name. Its Droptypes line
    // decides which kinds of record the group takes.
    void SetUp() override {
        AttachButtons::SetUp();
        useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nShow BIRT\nHideexcess\n");
        useTemplate("BIRT Editing.txt", "Cell static \"Birth\"\nShow DATE\nNewline\n"
                                        "Cell structureslink \"Birth Sources\"\nLinkall SOUR OBJE\nText \"Sources\"\n"
                                        "Newline\nHideexcess\n");
        useTemplate("Birth Sources Record Editing.txt",
                    "Droptypes SOUR OBJE\nCell static \"Sources of the birth\"\nNewline\nShowall SOUR\nShowall OBJE\n");
    }
    // Goes through the parent window as a user would, clicking its link cell, so the group is tied
    // to the BIRT line of that person.
    ChildBrowserController* openGroup(const std::string& id) {
        BrowserController* parent = openRecord(id);
        if (!parent) return nullptr;
        for (const auto& cell : parent->backgroundView().customCells())
            if (auto* link = dynamic_cast<StructuresLink*>(cell.get())) click(*link);
        ChildBrowserController* child = nullptr;
        // The outcome of the wait is not checked here: on a timeout child is still null, and the
        // tests assert on that. A child counts only once it has built its contents.
        test::processUntil([&] {
            for (BrowserController* b : browsers(*index))
                if (auto* c = dynamic_cast<ChildBrowserController*>(b); c && c->builds() > 0) child = c;
            return child != nullptr;
        });
        settle();
        return child;
    }
    // Lists the citations directly below the birth in their stored order, so comparisons also
    // check where a new one lands. The record must have a BIRT line.
    std::vector<std::string> birthSources(const std::string& id) {
        std::vector<std::string> ids;
        for (const auto& line : record(id)->findChild("BIRT", false)->structures())
            if (line->gtag() == "SOUR") ids.emplace_back(line->contents());
        return ids;
    }
};

TEST_F(GroupDrops, ARecordDraggedFromTheIndexIntoAGroupIsCitedBelowTheFact) {
    ChildBrowserController* child = openGroup("@I1@");
    ASSERT_NE(child, nullptr);
    const std::size_t steps = undo().undoCount();
    // Refused, each saying why: another database's records, a type the
    // group does not take, an ID that names no record.
    const struct {
        // Null means this document. The fixture's own address serves as the foreign database,
        // because it is not the document's.
        const void* from;
        const char* id;
        const char* why;
    } refused[] = {
        {this, "@SR2@",
         "Records of another database are copied into this one on its index window, not on a record window."},
        {nullptr, "@N2@", "This window does not take records of the kind Notes."},
        {nullptr, "@SR99@", "The dragged records are no longer in this database."},
    };
    for (const auto& r : refused) {
        QMimeData data;
        dragRecords(data, {r.id}, r.from);
        EXPECT_TRUE(drop(*child, data)) << r.id << ": taken, to say why";
        std::string why;
        // The message box is a child of the window and stays open without blocking the test. The
        // visibility check skips boxes closed in earlier rounds that may still exist.
        for (QMessageBox* alert : child->findChildren<QMessageBox*>())
            if (alert->isVisible()) {
                why = alert->informativeText().toStdString();
                alert->close();
            }
        settle();
        EXPECT_EQ(why, r.why) << r.id;
    }
    // Three refused drops together must not have added a single undo step.
    EXPECT_EQ(undo().undoCount(), steps);

    QMimeData source;
    dragRecords(source, {"@SR2@"});
    ASSERT_TRUE(drop(*child, source));
    // @SR1@ is cited there in the sample already, and the dropped source follows it.
    EXPECT_EQ(birthSources("@I1@"), (std::vector<std::string>{"@SR1@", "@SR2@"}));
    EXPECT_FALSE(record("@I1@")->hasLink("SOUR", "@SR2@")) << "not at level 1";
    EXPECT_EQ(undo().undoActionName(), "Dropped Record(s)");

    // A source cited there already: the user may skip it.
    test::whenModal<QMessageBox>([](QMessageBox& box) {
        EXPECT_NE(box.text().toStdString().find("is already attached to these data"), std::string::npos);
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Skip") button->click();
    });
    QMimeData again;
    dragRecords(again, {"@SR1@"});
    drop(*child, again);
    settle();
    // Skipping leaves the list as it was, with no second @SR1@.
    EXPECT_EQ(birthSources("@I1@"), (std::vector<std::string>{"@SR1@", "@SR2@"}));
}

TEST_F(GroupDrops, OptionalDataOfAGroupWindowGoesBelowTheGroupsFact) {
    // Replaces the group template from SetUp, so it must come before openGroup. The last quoted
    // part describes a line below the memo: _WHO with the contents Sexton.
    useTemplate("Birth Sources Record Editing.txt",
                "Droptypes SOUR\nOptionaltag _MEMO Memo \"Kept in the vestry\" \"_WHO Sexton\"\n"
                "Cell static \"Sources of the birth\"\nNewline\nShowall SOUR\n");
    ChildBrowserController* child = openGroup("@I1@");
    ASSERT_NE(child, nullptr);
    QAction* item = recordsItem(*child, RecordLinking::kOptionalDataTag);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    SelectRecordController* picker = pickerOf(*child);
    ASSERT_NE(picker, nullptr);
    choose(*picker, "Memo");
    // The birth is held from before the memo arrives, so the wait sees the line appear on the
    // existing fact and not on a new one.
    const auto birth = record("@I1@")->findChild("BIRT", false);
    ASSERT_TRUE(test::processUntil([&] { return birth->findChild("_MEMO", false) != nullptr; }));
    const auto memo = birth->findChild("_MEMO", false);
    EXPECT_EQ(memo->contents(), "Kept in the vestry");
    // The subordinate line must arrive with the memo, not just the memo's own text.
    ASSERT_TRUE(memo->findChild("_WHO", false));
    EXPECT_EQ(memo->findChild("_WHO", false)->contents(), "Sexton");
    EXPECT_EQ(record("@I1@")->findChild("_MEMO", false), nullptr) << "not at level 1";
    EXPECT_EQ(undo().undoActionName(), "Attach Optional Data");
}

TEST_F(GroupDrops, TwoImagesDroppedIntoAGroupMakeTwoObjectsUnderOneUndo) {
    ChildBrowserController* child = openGroup("@I1@");
    ASSERT_NE(child, nullptr);
    const std::size_t objects = model().numberOfType("OBJE");
    QMimeData files;
    QList<QUrl> urls;
    // Two separate files in one drag, so the drop has to make a record and a link for each.
    for (const char* name : {"font.png", "lych-gate.png"}) {
        const fs::path picture = root() / name;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(picture.string())));
    }
    files.setUrls(urls);
    ASSERT_TRUE(drop(*child, files));
    EXPECT_EQ(model().numberOfType("OBJE"), objects + 2);
    const auto birth = record("@I1@")->findChild("BIRT", false);
    // Exactly two, so the sample's birth has no multimedia links of its own, and the undo below
    // must return to zero.
    EXPECT_EQ(birth->countChildren("OBJE"), 2u);
    EXPECT_EQ(undo().undoActionName(), "Drop Multimedia Files or URLs");
    // One undo has to take back both links, although the drop brought two files.
    undo().undo();
    settle();
    EXPECT_EQ(birth->countChildren("OBJE"), 0u);
}

// A web address the shown record refuses (its multimedia record is linked
// there already) makes no second multimedia record and no undo step, and
// the window says why instead of only beeping.
TEST_F(AttachButtons, ARefusedFileDropSaysWhyAndLeavesNoRecord) {
    BrowserController* browser = openRecord("@I1@");
    ASSERT_NE(browser, nullptr);
    QMimeData address;
    address.setUrls({QUrl("https://example.org/lych-gate.png")});
    // The first drop is meant to succeed: it makes the multimedia record and link that the second
    // drop then collides with.
    ASSERT_TRUE(drop(*browser, address));
    settle();
    // The baseline is taken after the first drop, so the checks at the end measure the second drop
    // alone.
    const std::size_t objects = model().numberOfType("OBJE");
    const std::size_t links = record("@I1@")->countChildren("OBJE");
    const std::size_t steps = undo().undoCount();

    // The window still accepts the drag. The refusal comes afterwards as a message, so true is
    // expected here.
    EXPECT_TRUE(drop(*browser, address));
    std::string title, why;
    // The box is looked for repeatedly, because it may appear after the drop has returned. Its
    // texts are copied before it is closed, and a non-empty reason ends the wait.
    ASSERT_TRUE(test::processUntil([&] {
        for (QMessageBox* alert : browser->findChildren<QMessageBox*>())
            if (alert->isVisible()) {
                title = alert->text().toStdString();
                why = alert->informativeText().toStdString();
                alert->close();
            }
        return !why.empty();
    }));
    EXPECT_EQ(title, RecordLinking::kFilesNotLinked);
    EXPECT_EQ(why, "That multimedia object is already attached to this record.");
    // The record count is checked as well as the links, since a multimedia record could otherwise
    // be left behind with nothing pointing to it.
    EXPECT_EQ(model().numberOfType("OBJE"), objects);
    EXPECT_EQ(record("@I1@")->countChildren("OBJE"), links);
    EXPECT_EQ(undo().undoCount(), steps);
}

}  // namespace
}  // namespace kl
