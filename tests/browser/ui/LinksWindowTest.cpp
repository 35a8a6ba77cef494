// Link buttons, multimedia cells and group boxes in the record windows of
// the running program, with the sample database: clicks open linked
// records here, in a new window or a child window; titles follow edits;
// the context menu; the helper sheet; the Records menu's link sheet and
// copying a file into the library; and the screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/UiTestSupport.h"
#include "app/AppController.h"
#include "browser/EventCopy.h"
#include "browser/ui/BrowserTestSupport.h"
#include "browser/ui/MultimediaSheets.h"
#include "cells/GroupBox.h"
#include "cells/LinkButton.h"
#include "cells/MultimediaCell.h"
#include "cells/ui/WidgetCellView.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "model/GEDCOMStructure.h"
#include "model/OBJERecord.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Drives the program's real windows by synthetic clicks, keys and drops, then checks the records,
// the files on disk, the undo step and what would have been launched. The fixture swaps the
// workspace the multimedia cells use for one that writes into `opened`, so no outside program
// starts. `window` must be set, by openAldric or by the test, before browserOf is called.
// LinkSheets adds the link sheet and drops, and CopyOntoAFile adds small files and the copy
// command. Handlers for modal dialogs are registered before the call that opens the dialog,
// because that call may not return until the dialog is answered.
class LinkWindows : public BrowserWindows {
protected:
    // The base class is set up first, then the workspace is replaced. Its functions capture
    // `this`, so they must not outlive the test, and TearDown takes them away. Each one leaves a
    // short line in `opened` instead of acting: opening /x/plan.tif with viewer gives "app viewer
    // plan.tif", and opening it with the default program gives "default plan.tif".
    void SetUp() override {
        BrowserWindows::SetUp();
        MultimediaCell::Workspace desk;
        // Returning true reports the file as opened although nothing was started, so the cell goes
        // on as it would after a success.
        desk.openFileWithApplication = [this](const std::string& path, const std::string& application) {
            opened.push_back("app " + application + " " + fs::path(path).filename().string());
            return true;
        };
        desk.openFile = [this](const std::string& path) {
            opened.push_back("default " + fs::path(path).filename().string());
            return true;
        };
        desk.openURL = [this](const std::string& address) { opened.push_back("url " + address); };
        desk.beep = [] {};
        // Only the first text of the alert is kept; the second is dropped. An alert therefore
        // shows up in `opened` as well, and a test that compares the whole vector also proves that
        // no alert came.
        desk.criticalAlert = [this](const std::string& message, const std::string&) { opened.push_back(message); };
        MultimediaCell::setWorkspace(std::move(desk));
    }
    // The workspace is static and holds lambdas pointing into this fixture, so it is reset before
    // the base class takes down the windows and the fixture is destroyed.
    void TearDown() override {
        MultimediaCell::setWorkspace({});
        BrowserWindows::TearDown();
    }
    // Opens the sample, selects @I1@ in the records table and presses Return as a user would. It
    // leaves the index window in `window` and returns the one record window, or null when the
    // sample or the window does not come up, so callers check the result before using it.
    BrowserController* openAldric() {
        window = openSample();
        if (!window) return nullptr;
        window->resize(900, 600);
        selectRecord(*window, "@I1@");
        QTest::keyClick(window->recordsTable(), Qt::Key_Return);
        // Waits for the window and for its first build. The size test comes first, so element 0 is
        // not read from an empty list, and a window that exists but has no cells yet does not
        // count.
        if (!test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }))
            return nullptr;
        settle();
        return browsers(*window)[0];
    }
    // Returns the first multimedia cell in the view's order, or null if there is none. The cell
    // still belongs to the view, so the pointer is good only until the pane is laid out again;
    // tests that resize a window fetch it anew.
    static MultimediaCell* pictureOf(BrowserController& browser) {
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* picture = dynamic_cast<MultimediaCell*>(cell.get())) return picture;
        return nullptr;
    }
    // Finds an open record window by the id of the record it shows now. Windows without a record
    // are passed over, and null means no window shows that id, which lets callers use it as a
    // condition to wait on.
    BrowserController* browserOf(const std::string& id) {
        for (BrowserController* b : browsers(*window))
            if (b->theRecord() && b->theRecord()->grecordID() == id) return b;
        return nullptr;
    }

    IndexWindow* window = nullptr;
    // What the cells asked the workspace to do, in order of the calls. An empty vector means
    // nothing was opened and no address or alert was passed on.
    std::vector<std::string> opened;
};

TEST_F(LinkWindows, AClickShowsTheFamilyHereAndAltClickInANewWindow) {
    BrowserController* browser = openAldric();
    ASSERT_NE(browser, nullptr);
    LinkButton* family = linkOf(*browser, "FAMS");
    ASSERT_NE(family, nullptr);
    EXPECT_FALSE(family->text().empty());
    click(*family);
    // A plain click reuses the window, so the wait is on the record of the same `browser` changing
    // from @I1@ to @F1@; the window count below must stay at one.
    ASSERT_TRUE(test::processUntil([&] { return browser->theRecord()->grecordID() == "@F1@"; }));
    EXPECT_EQ(browsers(*window).size(), 1u);
    EXPECT_NE(browser->windowTitle().indexOf("Brennow"), -1) << browser->windowTitle().toStdString();
    settle();

    // The family's partners sit in a titled group box.
    auto boxes = std::count_if(browser->backgroundView().customCells().begin(),
                               browser->backgroundView().customCells().end(),
                               [](const auto& cell) { return dynamic_cast<GroupBox*>(cell.get()) != nullptr; });
    // The group box is told apart from the other cells by its type, since customCells holds cells
    // of several kinds.
    EXPECT_EQ(boxes, 1);
    browser->resize(620, 720);
    settle();
    const auto shot = fs::path(KL_BINARY_DIR) / "links-and-containers.png";
    EXPECT_TRUE(browser->grab().save(QString::fromStdString(shot.string())));

    // Looked up only after the resize has settled, because a new layout may replace the cells and
    // leave an earlier pointer dangling.
    LinkButton* husband = linkOf(*browser, "HUSB");
    ASSERT_NE(husband, nullptr);
    click(*husband, Qt::AltModifier);
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 2; }));
    // With Alt held the husband opens in a second window, and the window that was clicked must
    // still show the family.
    EXPECT_EQ(browser->theRecord()->grecordID(), "@F1@");
}

// A format's menu links lead to items of every menu of the record window:
// its own (Records), File, Edit, Bookmarks and Help. Each menu brings its
// items up to date first, so a copy made after the window opened can be
// pasted, and an item with nothing to do stays undone.
TEST_F(LinkWindows, MenuLinksReachTheItemsOfEveryMenuOfTheWindow) {
    // As the program does: every window has the Bookmarks and Help menus.
    application->addBookmarksMenuToDocumentWindows();
    application->addHelpMenuToDocumentWindows();
    defaults->setObject(Value(true), "Open Help in Browser");
    std::vector<std::string> addresses;
    // Addresses are collected in a local vector instead of reaching a web browser, so the test can
    // count them and look at each one.
    AppController::setAddressOpener([&](const std::string& address) { addresses.push_back(address); });
    // The template is put in place before the record window opens, so the window is built from it.
    // Each button names its menu item by title alone, without saying which menu holds it; the five
    // titles are spread over different menus.
    useTemplate("INDI Record Editing.txt",
                "Cell static \"Person\"\nNewline\n"
                "Cell linkbutton \"To Paste\"\nMenulink \"Paste Event\"\nNewline\n"
                "Cell linkbutton \"To Undo\"\nMenulink \"Undo\"\nNewline\n"
                "Cell linkbutton \"To Help\"\nMenulink \"Help\"\nNewline\n"
                "Cell linkbutton \"To Bookmarks\"\nMenulink \"Bookmarks Help\"\nNewline\n"
                "Cell linkbutton \"To Close\"\nMenulink \"Close Window\"\n");
    // Starts with an empty clipboard, so whatever an earlier program or test left there cannot
    // make the paste item usable.
    QApplication::clipboard()->clear();
    BrowserController* browser = openAldric();
    ASSERT_NE(browser, nullptr);
    // Searches the cells again at each call instead of keeping pointers, because pasting and
    // undoing change the record and the window may lay out its cells again. It returns null for a
    // title that is not there.
    const auto button = [&](const std::string& title) -> LinkButton* {
        for (const auto& cell : browser->backgroundView().customCells())
            if (auto* link = dynamic_cast<LinkButton*>(cell.get()); link && link->text() == title) return link;
        return nullptr;
    };
    for (const char* title : {"To Paste", "To Undo", "To Help", "To Bookmarks", "To Close"})
        ASSERT_NE(button(title), nullptr) << title;
    const auto person = browser->theRecord();
    // The sample person may have births of his own, so the counts before the clicks are the
    // measure: pasting must give births + 1 and undoing must give births again.
    const std::size_t births = person->findAllChildren("BIRT").size();
    const int steps = int(doc->undo().undoCount());

    // Nothing to paste, nothing to undo: the items are off and do nothing.
    click(*button("To Paste"));
    click(*button("To Undo"));
    EXPECT_EQ(person->findAllChildren("BIRT").size(), births);
    EXPECT_EQ(int(doc->undo().undoCount()), steps);

    // An event copied after the window opened.
    const auto event = GEDCOMStructure::make(nullptr, 1, "BIRT", "");
    event->addLevel(2, "DATE", "3 MAR 1701");
    const auto copied = PropertyList::writeXML(Value(EventCopy::pasteboardArray(*event, "Other Tree.gedpkg")));
    ASSERT_TRUE(copied);
    auto* data = new QMimeData;
    data->setData(EventCopy::kPasteboardType, QByteArray::fromStdString(*copied));
    // The clipboard takes ownership of the data object, which is why it is created with new and
    // not deleted here.
    QApplication::clipboard()->setMimeData(data);
    click(*button("To Paste"));
    settle();
    // The pasted event is expected as the last BIRT, so back() is the one whose date is compared.
    ASSERT_EQ(person->findAllChildren("BIRT").size(), births + 1);
    EXPECT_EQ(person->findAllChildren("BIRT").back()->findContentsWithTag("DATE", 2), "3 MAR 1701");
    ASSERT_NE(button("To Undo"), nullptr);
    click(*button("To Undo"));
    settle();
    EXPECT_EQ(person->findAllChildren("BIRT").size(), births);

    ASSERT_NE(button("To Help"), nullptr);
    click(*button("To Help"));
    settle();
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_NE(addresses[0].find("Kinlore_Help/index.html"), std::string::npos) << addresses[0];
    click(*button("To Bookmarks"));
    settle();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_NE(addresses[1].find("Bookmarks"), std::string::npos) << addresses[1];

    // This button goes last because it closes the window that holds it. After the wait `browser`
    // points to a window that is gone and must not be used.
    click(*button("To Close"));
    EXPECT_TRUE(test::processUntil([&] { return browsers(*window).empty(); }));
    // The opener refers to the local `addresses`, so it is removed before that vector goes out of
    // scope.
    AppController::setAddressOpener(nullptr);
}

TEST_F(LinkWindows, ACitedSourcesLinkFollowsItsTitleAndOffersItsActions) {
    BrowserController* browser = openAldric();
    ASSERT_NE(browser, nullptr);
    LinkButton* source = linkOf(*browser, "SOUR");
    ASSERT_NE(source, nullptr);
    auto record = doc->gedcomModel().recordWithID("@SR1@");
    const std::string before = source->text();
    // The title is changed straight in the model, with no click and no settling before the check.
    // The same cell must already give the new text, so its title comes from the record as it is
    // now and not from the last layout.
    record->findChild("TITL", false)->setContents("Register of the lower parish");
    EXPECT_NE(source->text(), before);
    EXPECT_NE(source->text().find("Register of the lower parish"), std::string::npos) << source->text();

    QToolButton* button = buttonOf(*source);
    ASSERT_NE(button, nullptr);
    // Sends the signal Qt gives for a context menu request, so the menu is asked for without a
    // real right click. The point is in the button's own coordinates.
    emit button->customContextMenuRequested(QPoint(2, 2));
    settle();
    // A QPointer turns null if the menu is deleted meanwhile, so the check that follows cannot
    // pass on a dangling pointer.
    QPointer<QMenu> menu = button->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Menu");
    std::vector<int> tags;
    // The actions are identified by the number in their data, not by their words. The expected
    // list 0, 1, 2, 3 fixes both the set and the order, which the index used below relies on.
    for (QAction* action : menu->actions()) tags.push_back(action->data().toInt());
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2, 3}));
    // The action tagged 2 opens the source in a child window: a second window appears, and its
    // linkedBrowser is set.
    menu->actions()[2]->trigger();
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 2; }));
    BrowserController* child = browserOf("@SR1@");
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->linkedBrowser(), nullptr);
}

TEST_F(LinkWindows, APictureAsksForItsHelperOnceThenOpensAtOnce) {
    BrowserController* browser = openAldric();
    ASSERT_NE(browser, nullptr);
    MultimediaCell* thumbnail = pictureOf(*browser);
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_GT(thumbnail->image()->width, 0);
    // His picture leads to the multimedia record, in a child window.
    click(*thumbnail);
    // Both parts are needed: the window must show @M1@, and it must have been built at least once
    // before its cells can be searched.
    ASSERT_TRUE(test::processUntil([&] { return browserOf("@M1@") && browserOf("@M1@")->builds() > 0; }));
    BrowserController* object = browserOf("@M1@");
    settle();
    MultimediaCell* picture = pictureOf(*object);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(fs::path(picture->mmPath()).filename(), "Brennow Hall.png");
    EXPECT_EQ(picture->cellImageType(), "image");
    object->resize(620, 520);
    settle();
    EXPECT_TRUE(object->grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "multimedia-record.png").string())));
    // The wider window laid its pane out again.
    picture = pictureOf(*object);
    ASSERT_NE(picture, nullptr);

    // The shipped entries answer for common formats: this one has none.
    defaults->setObject(Value(Dictionary{}), MultimediaCell::kHelperApplicationsKey);
    // With no stored entry for png the click must bring up the sheet and open nothing yet. Row 1
    // is the preselected choice, and accepting it leads to the default program, as the "default"
    // line in `opened` shows.
    click(*picture);
    auto* sheet = object->findChild<HelperSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->row(1)->isChecked());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "helper-sheet.png").string())));
    // Ticking this box is what puts false in the third place of the stored entry. With the box
    // left alone, as in the next test, that value is true.
    sheet->confirmBox()->setChecked(true);
    sheet->accept();
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"default Brennow Hall.png"}));
    // Entries are kept under the file's extension, here "png". Each is an array of the
    // application, the chosen row and the flag from the box: an empty application, 1 and false for
    // this choice.
    const Value stored = defaults->objectForKey(MultimediaCell::kHelperApplicationsKey);
    ASSERT_TRUE(stored.dictionary() && stored.dictionary()->get("png"));
    EXPECT_EQ(*stored.dictionary()->get("png"),
              Value(Array{Value(std::string()), Value(std::int64_t(1)), Value(false)}));

    // The stored false means the sheet is not shown again: the second click opens the file at
    // once, so `opened` grows from one line to two.
    click(*picture);
    EXPECT_EQ(object->findChild<HelperSheet*>(), nullptr);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(LinkWindows, TheHelperSheetStoresOnlyAChange) {
    BrowserController* browser = openAldric();
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char* application;
        int option;
        int shownRow;
    };
    // Option 4 is not one of the rows checked here, so the application decides: none gives row 1,
    // "viewer" gives row 0. The third case asks for row 1 outright and confirms it unchanged.
    for (const Case& c : {Case{"", 4, 1}, Case{"viewer", 4, 0}, Case{"", 1, 1}}) {
        browser->confirmHelper(c.application, c.option, "/nowhere/plan.tif", "tif");
        auto* sheet = browser->findChild<HelperSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->row(c.shownRow)->isChecked()) << c.application << c.option;
        sheet->accept();
        // Lets the accepted sheet go away before the next round, since findChild returns the first
        // sheet it meets and could otherwise find the old one.
        settle();
    }
    // The last confirmed what a missing entry means: nothing was stored for it
    // beyond the first two, which changed the row.
    const Value stored = defaults->objectForKey(MultimediaCell::kHelperApplicationsKey);
    ASSERT_TRUE(stored.dictionary());
    // The second case stored "viewer" with row 0 in place of option 4. Had the third case stored
    // anything, the application here would be empty and the row 1, so this one comparison shows
    // that it wrote nothing.
    EXPECT_EQ(*stored.dictionary()->get("tif"),
              Value(Array{Value(std::string("viewer")), Value(std::int64_t(0)), Value(true)}));
}

class LinkSheets : public LinkWindows {
protected:
    // Clicks the button whose text equals `title` exactly. If there is none, the failure is
    // recorded and the alert is closed, because an alert left open would keep its modal loop, and
    // with it the test, waiting.
    static void pressButton(QMessageBox& alert, const char* title) {
        for (QAbstractButton* button : alert.buttons())
            if (button->text() == title) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << title;
        alert.close();
    }
    // A drag dropped at one point of a table's viewport, as the window
    // system hands it over; whether the drop was taken.
    static bool dropOn(QAbstractItemView& table, QPoint at, const QMimeData& data) {
        // Several actions are offered so that the table can pick the one it wants; the drop is
        // then sent with the action chosen during the move.
        const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &move);
        // Follows the order of a real drag: enter, move, drop. A point the table refuses gets no
        // drop event, just as with a real mouse, and the result is false.
        if (!move.isAccepted()) return false;
        QDropEvent drop(QPointF(at), move.dropAction(), &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &drop);
        return drop.isAccepted();
    }
    // Aldric's picture opens his multimedia record in a child window.
    BrowserController* openPicture() {
        BrowserController* browser = openAldric();
        if (!browser) return nullptr;
        MultimediaCell* thumbnail = pictureOf(*browser);
        if (!thumbnail) return nullptr;
        click(*thumbnail);
        if (!test::processUntil([&] { return browserOf("@M1@") && browserOf("@M1@")->builds() > 0; })) return nullptr;
        settle();
        return browserOf("@M1@");
    }
    // Asks the model again at each call, so the result reflects the record as it stands after an
    // edit.
    std::shared_ptr<OBJERecord> picture() {
        return std::dynamic_pointer_cast<OBJERecord>(doc->gedcomModel().recordWithID("@M1@"));
    }
    // Puts a fresh copy of a shipped picture at outside/mill.png below the test's root and returns
    // its path. It may be called repeatedly: an existing file is overwritten and one that was
    // moved away is made again, which the tests with two choices need.
    fs::path outside() {
        const fs::path file = root() / "outside" / "mill.png";
        fs::create_directories(file.parent_path());
        fs::copy_file(shipped() / "KinloreIIAppSupport/Radavizu/Brennow Hall.png", file,
                      fs::copy_options::overwrite_existing);
        return file;
    }
    // Opens the sheet through the Records menu item, so it also checks that the item is enabled.
    // It returns null when the item is missing or no sheet appeared.
    LinkMultimediaSheet* startSheet(BrowserController& browser) {
        QAction* link = recordsItem(browser, BrowserController::kLinkMultimediaTag);
        EXPECT_TRUE(link && link->isEnabled());
        if (!link) return nullptr;
        link->trigger();
        settle();
        return browser.findChild<LinkMultimediaSheet*>();
    }
};

TEST_F(LinkSheets, AFileThatDoesNotResolveKeepsTheSheetOpen) {
    BrowserController* browser = openPicture();
    ASSERT_NE(browser, nullptr);
    LinkMultimediaSheet* sheet = startSheet(*browser);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->fileField()->text(), "Brennow Hall.png");
    EXPECT_EQ(sheet->titleField()->text(), "Brennow Hall and the mill, a sketch");
    EXPECT_EQ(sheet->kindField()->text(), "png");
    EXPECT_TRUE(sheet->grab().save(
        QString::fromStdString((fs::path(KL_BINARY_DIR) / "link-multimedia-sheet.png").string())));
    // A name that leads to no file must not be linked. The sheet stays visible with an alert as
    // its child, so the user can correct the entry.
    sheet->fileField()->setText("no such file.png");
    sheet->accept();
    settle();
    EXPECT_TRUE(sheet->isVisible());
    auto* alert = sheet->findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Multimedia file not found");
    // The alert is closed before its parent sheet is rejected, so the dialogs end from the inside
    // out.
    alert->close();
    sheet->reject();
    settle();
}

TEST_F(LinkSheets, WithoutTheWarningAFileIsLinkedAsItIs) {
    BrowserController* browser = openPicture();
    ASSERT_NE(browser, nullptr);
    // With this setting off no question about the library is expected, so no handler is registered
    // for one.
    defaults->setObject(Value(false), BrowserController::kWarnNonLibraryKey);
    const fs::path file = outside();
    LinkMultimediaSheet* sheet = startSheet(*browser);
    ASSERT_NE(sheet, nullptr);
    sheet->fileField()->setText(QString::fromStdString(file.string()));
    // An empty title is filled from the file's name: the path .../outside/mill.png gives the title
    // "mill.png".
    sheet->titleField()->clear();
    sheet->accept();
    settle();
    EXPECT_EQ(picture()->mmFileFullPathOrURL().value_or(""), file.string());
    EXPECT_EQ(picture()->titleStructure()->contents(), "mill.png");
    EXPECT_EQ(doc->undo().undoActionName(), "Attach Link to Multimedia");
}

TEST_F(LinkSheets, CopyToLibraryKeepsTheSourceMoveRemovesIt) {
    BrowserController* browser = openPicture();
    ASSERT_NE(browser, nullptr);
    defaults->setObject(Value(true), BrowserController::kWarnNonLibraryKey);
    for (const char* choice : {"Copy To Library", "Move To Library"}) {
        const fs::path file = outside();
        const fs::path destination = root() / (std::string(choice) == "Copy To Library" ? "copied.png" : "moved.png");
        LinkMultimediaSheet* sheet = startSheet(*browser);
        ASSERT_NE(sheet, nullptr);
        sheet->fileField()->setText(QString::fromStdString(file.string()));
        // The handlers are nested in the order the dialogs come. The one for the save panel must
        // be in place before the button is clicked, because the click can lead into the panel
        // before it returns. The values are captured by copy, so the handlers do not depend on the
        // loop's variables.
        test::whenModal<QMessageBox>([choice, destination](QMessageBox& alert) {
            for (QAbstractButton* button : alert.buttons())
                if (button->text() == choice) {
                    test::whenModal<QFileDialog>([destination](QFileDialog& panel) {
                        panel.selectFile(QString::fromStdString(destination.string()));
                        // accept is protected in QFileDialog but public in QDialog, hence the
                        // cast. The call is virtual, so the file dialog's own handling of the name
                        // still runs.
                        static_cast<QDialog&>(panel).accept();
                    });
                    button->click();
                    return;
                }
            ADD_FAILURE() << "no button " << choice;
            alert.close();
        });
        sheet->accept();
        settle();
        EXPECT_TRUE(fs::exists(destination)) << choice;
        // The two choices differ in this line alone: after a copy mill.png is still outside, after
        // a move it is gone. In both cases the record names the destination.
        EXPECT_EQ(fs::exists(file), std::string(choice) == "Copy To Library") << choice;
        EXPECT_EQ(picture()->mmFileFullPathOrURL().value_or(""), destination.string()) << choice;
        EXPECT_EQ(doc->undo().undoActionName(), "Link to Copied/Moved File");
    }
}

// The copy's save panel proposed the file's own name, which the panel read
// as a list of quoted names: the copy was saved as "Old".
TEST_F(LinkSheets, TheCopysSavePanelProposesAPlainName) {
    BrowserController* browser = openPicture();
    ASSERT_NE(browser, nullptr);
    defaults->setObject(Value(true), BrowserController::kWarnNonLibraryKey);
    const fs::path file = outside().parent_path() / "The \"Old\" Mill.png";
    // `file` already has its value here, so this second call to outside() makes mill.png again and
    // the rename gives it the name with quotes.
    fs::rename(outside(), file);
    const fs::path folder = root() / "copies";
    fs::create_directories(folder);
    LinkMultimediaSheet* sheet = startSheet(*browser);
    ASSERT_NE(sheet, nullptr);
    sheet->fileField()->setText(QString::fromStdString(file.string()));
    QString proposed;
    test::whenModal<QMessageBox>([&](QMessageBox& alert) {
        test::whenModal<QFileDialog>([&](QFileDialog& panel) {
            panel.setDirectory(QString::fromStdString(folder.string()));
            // The name is read from the line edit Qt's own file dialog calls "fileNameEdit". The
            // panel is then accepted without touching the name, so the proposal itself decides
            // what is saved.
            if (auto* name = panel.findChild<QLineEdit*>("fileNameEdit")) proposed = name->text();
            static_cast<QDialog&>(panel).accept();
        });
        pressButton(alert, "Copy To Library");
    });
    sheet->accept();
    settle();
    // Double quotes become single ones, so The "Old" Mill.png is proposed as The 'Old' Mill.png,
    // which the panel reads as one name. The copy and the link must both carry it.
    EXPECT_EQ(proposed.toStdString(), "The 'Old' Mill.png");
    const fs::path copied = folder / "The 'Old' Mill.png";
    EXPECT_TRUE(fs::exists(copied));
    EXPECT_EQ(picture()->mmFileFullPathOrURL().value_or(""), copied.string());
}

TEST_F(LinkSheets, CancellingTheSavePanelOfAQueueGoesOnWithTheNext) {
    BrowserController* browser = openPicture();
    ASSERT_NE(browser, nullptr);
    defaults->setObject(Value(true), BrowserController::kWarnNonLibraryKey);
    // The record's file lies outside the library; the queue holds it once more.
    const fs::path file = outside();
    picture()->attachMultimedia(file.string(), std::nullopt, std::nullopt, std::nullopt);
    int panels = 0;
    // A std::function rather than a plain lambda, because the handler registers itself again for
    // the second panel. It and `panels` are captured by reference and must live until both panels
    // have come.
    std::function<void(QFileDialog&)> cancel = [&](QFileDialog& panel) {
        ++panels;
        panel.reject();
        // The queued record's window asks again before its save panel.
        if (panels < 2) test::whenModal<QMessageBox>([&](QMessageBox& alert) {
            test::whenModal<QFileDialog>(cancel);
            pressButton(alert, "Copy To Library");
        });
    };
    // The first panel comes without a question, so its handler is registered directly. The run is:
    // panel 1 cancelled, question answered with Copy To Library, panel 2 cancelled. With `panels`
    // at 2 no further handler is registered.
    test::whenModal<QFileDialog>(cancel);
    browser->copyOrMoveMultimediaObject(BrowserController::CopyToLibrary, {"@M1@"}, true);
    ASSERT_TRUE(test::processUntil([&] { return panels == 2; }));
    settle();
    // Two cancelled panels must leave the file where it was and the record's link unchanged.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(picture()->mmFileFullPathOrURL().value_or(""), file.string());
}

// Image files from outside the library dropped on the index window's lists
// make multimedia records; then each file's own window asks whether to link
// it as it is, move or copy it into the library, one file after the other.
TEST_F(LinkSheets, FilesDroppedOnTheIndexWindowAskOneByOneToLinkMoveOrCopy) {
    // Opens the index window alone, not through openAldric, so that the only record windows are
    // those the drop brings up and an empty list at the end means they have closed.
    window = openSample();
    ASSERT_NE(window, nullptr);
    window->resize(900, 600);
    settle();
    defaults->setObject(Value(true), BrowserController::kWarnNonLibraryKey);
    const fs::path mill = outside();
    const fs::path barn = mill.parent_path() / "barn.png";
    fs::copy_file(mill, barn, fs::copy_options::overwrite_existing);
    const fs::path copied = root() / "copied-mill.png";
    const std::size_t objectsBefore = doc->gedcomModel().recordsOfType("OBJE").size();

    std::vector<std::string> asked;
    // Three dialogs in a chain: the question for mill.png, its save panel, then the question for
    // barn.png. Each handler registers the next one before it lets its own dialog go on, since the
    // next may appear at once.
    test::whenModal<QMessageBox>([&](QMessageBox& first) {
        asked.push_back(first.text().toStdString());
        test::whenModal<QFileDialog>([&](QFileDialog& panel) {
            panel.selectFile(QString::fromStdString(copied.string()));
            // The next file's window asks once this one has copied.
            test::whenModal<QMessageBox>([&](QMessageBox& second) {
                asked.push_back(second.text().toStdString());
                pressButton(second, "Link As Is");
            });
            static_cast<QDialog&>(panel).accept();
        });
        pressButton(first, "Copy To Library");
    });
    QMimeData files;
    // The order of the addresses matters: the questions are expected for mill.png first and
    // barn.png second.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(mill.string())),
                   QUrl::fromLocalFile(QString::fromStdString(barn.string()))});
    QTableView* lists = window->listsTable();
    // The drop lands five pixels above the lower edge of the lists' viewport, measured from its
    // height so that it stays inside whatever the window's size.
    ASSERT_TRUE(dropOn(*lists, QPoint(20, lists->viewport()->height() - 5), files));
    ASSERT_TRUE(test::processUntil([&] { return asked.size() == 2; }));
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).empty(); })) << "both windows close again";
    settle();

    EXPECT_EQ(asked, (std::vector<std::string>{
                         "The multimedia file mill.png is not in any multimedia library folder for this document.",
                         "The multimedia file barn.png is not in any multimedia library folder for this document."}));
    ASSERT_EQ(doc->gedcomModel().recordsOfType("OBJE").size(), objectsBefore + 2);
    // The links of the multimedia records are gathered without regard to order. One must be the
    // copy in the library, another barn.png at its old place.
    std::vector<std::string> linked;
    for (const auto& r : doc->gedcomModel().recordsOfType("OBJE"))
        if (auto object = std::dynamic_pointer_cast<OBJERecord>(r))
            linked.push_back(object->mmFileFullPathOrURL().value_or(""));
    EXPECT_NE(std::find(linked.begin(), linked.end(), copied.string()), linked.end()) << "the copy is linked";
    EXPECT_NE(std::find(linked.begin(), linked.end(), barn.string()), linked.end()) << "linked as it is";
    EXPECT_TRUE(fs::exists(mill)) << "a copy keeps the original";
}

// Records > Copy Multimedia File... (Move with Alt held) of one picture,
// given the name of a file that is there, typed into the save panel: the
// user is asked before it is replaced, told when it is another record's
// picture; Cancel writes nothing and links nothing, Replace copies or moves
// over it and links it.
class CopyOntoAFile : public LinkSheets {
protected:
    // Each file holds its own name as its content. After a copy, bytes() therefore tells which
    // file the content came from: blue.png holding "red.png" has been replaced.
    void SetUp() override {
        LinkSheets::SetUp();
        fs::create_directories(root() / "pics");
        for (const char* name : {"red.png", "blue.png", "stray.png"}) std::ofstream(root() / "pics" / name) << name;
    }
    // Gives an empty string for a file that cannot be opened, so comparing with a name also fails
    // when the file is missing.
    static std::string bytes(const fs::path& file) {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The link as the record words it, such as "pics/red.png", not the full path. A missing record
    // gives a text no file has, so the comparison fails instead of the test crashing.
    std::string fileOf(const std::string& id) {
        auto object = std::dynamic_pointer_cast<OBJERecord>(doc->gedcomModel().recordWithID(id));
        return object ? object->mmFileName() : "no record";
    }
    // The command chosen in the record window of M1, the name typed into
    // the panel and Return pressed; the alerts that came, one for each of
    // `answers`, each answered in turn, and their words.
    std::vector<std::string> copyFromMenu(BrowserController& browser, bool move, const char* typed,
                                          const std::vector<const char*>& answers) {
        QAction* item = recordsItem(browser, BrowserController::kCopyMultimediaTag);
        EXPECT_TRUE(item && item->isEnabled());
        if (!item) return {};
        std::vector<std::string> asked;
        std::function<void(QMessageBox&)> answer = [&](QMessageBox& question) {
            asked.push_back(question.text().toStdString() + " / " + question.informativeText().toStdString());
            // The alert was just added to `asked`, so its answer stands at size - 1. With
            // {"Replace", "OK"} the first alert takes entry 0 and registers the handler again, as
            // 1 < 2; the second takes entry 1 and registers nothing more.
            const char* button = answers[asked.size() - 1];
            if (asked.size() < answers.size()) test::whenModal<QMessageBox>(answer);
            pressButton(question, button);
        };
        test::whenModal<QFileDialog>([&](QFileDialog& panel) {
            // Registered before Return is pressed, because the question about an existing file can
            // come while the key is still being handled. With no answers given, no alert is
            // expected.
            if (!answers.empty()) test::whenModal<QMessageBox>(answer);
            auto* name = panel.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // The path is relative, so the panel resolves it from its own folder; the cases look
            // for the result below root().
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QWindow* shown = browser.windowHandle();
        // Alt has to be down while the item is triggered, since that makes the command a move. It
        // is released right after, so that later steps do not run as if it were held.
        if (move) QTest::keyPress(shown, Qt::Key_Alt, Qt::AltModifier);
        item->trigger();
        if (move) QTest::keyRelease(shown, Qt::Key_Alt, Qt::NoModifier);
        settle();
        return asked;
    }
};

TEST_F(CopyOntoAFile, AFileThatIsThereIsReplacedOnlyOnTheUsersWordKnowingWhoseItIs) {
    const char* tree = "0 HEAD\n1 CHAR UTF-8\n0 @M1@ OBJE\n1 FILE pics/red.png\n2 FORM png\n2 TITL Red one\n"
                       "0 @M2@ OBJE\n1 FILE pics/blue.png\n2 FORM png\n2 TITL Blue one\n0 TRLR\n";
    const std::string blueQuestion =
        "\u201cblue.png\u201d already exists. Do you want to replace it? / It is the file of the multimedia record "
        "\u201cBlue one\u201d (@M2@), which will show this file instead. What it holds now is lost: Undo links "
        "this record back but does not bring that file back.";
    const std::string strayQuestion =
        "\u201cstray.png\u201d already exists. Do you want to replace it? / A file of that name is already in the "
        "folder \u201cpics\u201d. Replacing it overwrites what it holds, which cannot be undone.";
    const struct {
        const char* name;
        bool move;
        const char* typed;
        const char* answer;
        const std::string* question;
    } cases[] = {
        {"copy over another record's picture, Cancel", false, "pics/blue.png", "Cancel", &blueQuestion},
        {"move over another record's picture, Cancel", true, "pics/blue.png", "Cancel", &blueQuestion},
        {"copy over a file of no record, Cancel", false, "pics/stray.png", "Cancel", &strayQuestion},
        {"copy over another record's picture, Replace", false, "pics/blue.png", "Replace", &blueQuestion},
        {"move over a file of no record, Replace", true, "pics/stray.png", "Replace", &strayQuestion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are written again for each case, because a Replace in an earlier case changes
        // the target's content or takes red.png away.
        std::ofstream(root() / "pics" / "red.png") << "red.png";
        std::ofstream(root() / "pics" / "blue.png") << "blue.png";
        std::ofstream(root() / "pics" / "stray.png") << "stray.png";
        BrowserController* browser = openOnly(window, tree, "tree.ged", "@M1@");
        ASSERT_NE(browser, nullptr);
        readOpeningNotes(NoteButton::Last);
        auto red = std::dynamic_pointer_cast<OBJERecord>(doc->gedcomModel().recordWithID("@M1@"));
        // Puts the link of M1 back to its start, whatever an earlier case made of it. The undo
        // name is read afterwards, so a cancelled copy is compared with the state just before the
        // command.
        red->attachMultimedia("pics/red.png", std::nullopt, std::nullopt, std::nullopt);
        const std::string undoBefore = doc->undo().undoActionName();
        const fs::path target = root() / c.typed;
        const std::string targetName = target.filename().string();

        EXPECT_EQ(copyFromMenu(*browser, c.move, c.typed, {c.answer}), std::vector<std::string>{*c.question});
        const bool replaced = std::string(c.answer) == "Replace";
        // Traced for blue.png: Cancel leaves "blue.png" in it, Replace leaves "red.png". The
        // original goes only when the file was both replaced and moved, hence the condition below.
        EXPECT_EQ(bytes(target), replaced ? "red.png" : targetName);
        EXPECT_EQ(fs::exists(root() / "pics" / "red.png"), !(replaced && c.move));
        EXPECT_EQ(fileOf("@M1@"), replaced ? std::string(c.typed) : "pics/red.png");
        // The other record keeps its link even when its file has been overwritten; it then shows
        // the new picture, as the question warned.
        EXPECT_EQ(fileOf("@M2@"), "pics/blue.png");
        if (!replaced) {
            EXPECT_EQ(doc->undo().undoActionName(), undoBefore) << "nothing to undo";
        } else {
            EXPECT_EQ(doc->undo().undoActionName(), "Link to Copied/Moved File");
        }
        // Looks for leftovers of a copy: rfind with position 0 matches only at the start of a
        // name, so no entry in the folder may begin with ".kl-copy-".
        for (const auto& entry : fs::directory_iterator(root() / "pics"))
            EXPECT_EQ(entry.path().filename().string().rfind(".kl-copy-", 0), std::string::npos) << entry.path();
    }
}

// Records > Move Multimedia File... of a picture: every other record that
// shows the file follows it to where it moved, in the same undo step, so
// none names a file that is gone; Undo gives each its link back and puts the
// file back there, Redo moves it again. A locked record cannot follow: the
// file then stays (this record shows the moved copy) and the user is told why.
TEST_F(CopyOntoAFile, AMoveTakesAlongEveryRecordShowingTheFileAndItsUndoPutsThemBack) {
    const char* tree = "0 HEAD\n1 CHAR UTF-8\n0 @M1@ OBJE\n1 FILE pics/red.png\n2 FORM png\n2 TITL Red one\n"
                       "0 @M4@ OBJE\n1 FILE pics/blue.png\n2 FORM png\n2 TITL Red four\n0 TRLR\n";
    const std::string kept = "The multimedia file was copied, not moved. / The original stays where it is, for the "
                             "multimedia record \u201cRed four\u201d (@M4@) shows it too and is locked.";
    const std::string strayQuestion =
        "\u201cstray.png\u201d already exists. Do you want to replace it? / A file of that name is already in the "
        "folder \u201cpics\u201d. Replacing it overwrites what it holds, which cannot be undone.";
    // The three situations of the second record: it has a file of its own, it shows the same file
    // as M1, or it shows the same file but is locked against changes.
    enum M4 { OwnFile, SameFile, SameFileLocked };
    const struct {
        const char* name;
        M4 m4;
        const char* typed;
        std::vector<const char*> answers;
        std::vector<std::string> told;
    } cases[] = {
        {"to a new name, the file this record's alone", OwnFile, "lib/red.png", {}, {}},
        {"to a new name, the file M4's too", SameFile, "lib/red.png", {}, {}},
        {"to a new name, the file locked M4's too", SameFileLocked, "lib/red.png", {"OK"}, {kept}},
        {"over a file of no record, the file this record's alone", OwnFile, "pics/stray.png", {"Replace"},
         {strayQuestion}},
        {"over a file of no record, the file M4's too", SameFile, "pics/stray.png", {"Replace"}, {strayQuestion}},
        {"over a file of no record, the file locked M4's too", SameFileLocked, "pics/stray.png", {"Replace", "OK"},
         {strayQuestion, kept}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the folder so that lib/red.png is a new name in each case that uses it and no
        // question about replacing comes up.
        fs::remove_all(root() / "lib");
        fs::create_directories(root() / "lib");
        std::ofstream(root() / "pics" / "red.png") << "red.png";
        std::ofstream(root() / "pics" / "stray.png") << "stray.png";
        BrowserController* browser = openOnly(window, tree, "tree.ged", "@M1@");
        ASSERT_NE(browser, nullptr);
        readOpeningNotes(NoteButton::Last);
        auto m4 = std::dynamic_pointer_cast<OBJERecord>(doc->gedcomModel().recordWithID("@M4@"));
        std::dynamic_pointer_cast<OBJERecord>(doc->gedcomModel().recordWithID("@M1@"))
            ->attachMultimedia("pics/red.png", std::nullopt, std::nullopt, std::nullopt);
        // The link is set before the lock. The lock is then set or cleared in each case, so one
        // from an earlier case does not carry over.
        m4->attachMultimedia(c.m4 == OwnFile ? "pics/blue.png" : "pics/red.png", std::nullopt, std::nullopt,
                             std::nullopt);
        // One document serves every case.
        m4->setResn(c.m4 == SameFileLocked ? RestrictionLocked : RestrictionNone);
        const fs::path original = root() / "pics" / "red.png";
        const fs::path moved = root() / c.typed;
        const std::string m4Before = fileOf("@M4@");
        // M4 follows the move only in the middle situation. For lib/red.png it goes from
        // pics/red.png to lib/red.png there, stays at pics/blue.png with a file of its own, and
        // stays at pics/red.png when locked.
        const std::string m4Moved = c.m4 == SameFile ? std::string(c.typed) : m4Before;
        const bool originalStays = c.m4 == SameFileLocked;
        const auto expectMoved = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(fileOf("@M1@"), c.typed);
            EXPECT_EQ(fileOf("@M4@"), m4Moved);
            EXPECT_EQ(fs::exists(original), originalStays);
            EXPECT_EQ(bytes(moved), "red.png");
        };
        // Undo restores the links and makes sure the original is there with its content, but does
        // not delete the moved file. Both files then hold "red.png", even where the move had
        // replaced stray.png.
        const auto expectBack = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(fileOf("@M1@"), "pics/red.png");
            EXPECT_EQ(fileOf("@M4@"), m4Before);
            EXPECT_EQ(bytes(original), "red.png") << "the file they name is there again";
            EXPECT_EQ(bytes(moved), "red.png") << "the one moved stays";
        };
        // Row 0 of the Edit menu is Undo and row 1 is Redo. The title is checked before
        // triggering, so the test cannot undo some other step by mistake.
        const auto undoOrRedo = [&](int row, const char* title) {
            QAction* item = editItem(*browser, row);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), title);
            item->trigger();
            closeEditMenu(item);
            settle();
        };

        EXPECT_EQ(copyFromMenu(*browser, true, c.typed, c.answers), c.told);
        expectMoved("moved");
        // Undo, Redo and Undo again: the second round shows that the redone move can be taken back
        // just like the first, for the files as well as for both links.
        undoOrRedo(0, "Undo Link to Copied/Moved File");
        expectBack("undone");
        undoOrRedo(1, "Redo Link to Copied/Moved File");
        expectMoved("redone");
        undoOrRedo(0, "Undo Link to Copied/Moved File");
        expectBack("undone again");
    }
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// A picture whose file went missing, linked to a file again through
// Records > Link to File or Address... in its own window, with the path
// typed and the kind left empty: the person's window shows it at once,
// the record gets the file's format, and the Multimedia list shows it.
TEST_F(LinkSheets, APictureLinkedAgainShowsAtOnceWithItsFormat) {
    defaults->setObject(Value(false), BrowserController::kWarnNonLibraryKey);
    window = openSample();
    ASSERT_NE(window, nullptr);
    // The link is broken before the person's window opens, which is why openAldric is not used:
    // the window must start out with a picture that cannot be found.
    picture()->attachMultimedia("gone.png", std::nullopt, std::string(), std::string());
    window->resize(900, 600);
    selectRecord(*window, "@I1@");
    QTest::keyClick(window->recordsTable(), Qt::Key_Return);
    ASSERT_TRUE(test::processUntil([&] { return browsers(*window).size() == 1 && browsers(*window)[0]->builds() > 0; }));
    settle();
    BrowserController* aldric = browsers(*window)[0];
    MultimediaCell* thumbnail = pictureOf(*aldric);
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_EQ(thumbnail->imageType(), ImageNotFound);
    click(*thumbnail);
    ASSERT_TRUE(test::processUntil([&] { return browserOf("@M1@") && browserOf("@M1@")->builds() > 0; }));
    settle();

    const fs::path file = outside();
    LinkMultimediaSheet* sheet = startSheet(*browserOf("@M1@"));
    ASSERT_NE(sheet, nullptr);
    sheet->fileField()->setText(QString::fromStdString(file.string()));
    // With the kind left empty the format has to come from the file itself: mill.png gives "png".
    sheet->kindField()->clear();
    sheet->accept();
    settle();
    EXPECT_EQ(picture()->mmFileFullPathOrURL().value_or(""), file.string());
    EXPECT_EQ(picture()->mmFormat(), "png") << "never FORM ?";
    // The cell is fetched anew in each round, since the window may replace it when the record
    // changes. The old `thumbnail` pointer is not used again.
    ASSERT_TRUE(test::processUntil([&] {
        MultimediaCell* shown = pictureOf(*aldric);
        return shown && shown->imageType() != ImageNotFound;
    })) << "the person's window shows the picture without being reopened";

    window->controller().selectRecordType("OBJE");
    settle();
    auto* model = window->recordsModel();
    // The column is found by its heading, so the test does not depend on the order of columns; -1
    // means there is no such heading.
    int format = -1;
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == "Format") format = column;
    ASSERT_GE(format, 0);
    // Listed records and model rows run in the same order, so the index of a record here is also
    // its row in the table.
    const auto listed = window->controller().listedRecords();
    for (std::size_t row = 0; row < listed.size(); ++row) {
        if (listed[row]->grecordID() == "@M1@") {
            EXPECT_EQ(model->index(int(row), format).data().toString().toStdString(), "png");
        }
    }
}

}  // namespace
}  // namespace kl
