// Typing into a record window opened by Return in the index window: dates
// validated and stored normalised, names in GEDCOM form, pasted text kept on
// one line, quick comments, the genealogy search and Tempolin reached from a
// field's menu; and the Edit menu's one step per user action and the
// window's edited mark.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "app/ui/QtDocumentUI.h"
#include "app/AppController.h"
#include "app/ui/EditMenu.h"
#include "browser/ui/EditBackgroundWidget.h"
#include "browser/ui/QtModelAlerts.h"
#include "browser/ui/ValueFieldSupport.h"
#include "cells/EditDateCell.h"
#include "cells/TextFieldCell.h"
#include "cells/ui/KLPopupEditView.h"
#include "cells/ui/NoTabTextView.h"
#include "cells/ui/KLSpellCheckField.h"
#include "cells/ui/KLTextField.h"
#include "dates/DateBridge.h"
#include "app/ui/DocumentMenus.h"
#include "app/ui/FamilySearchTermsSheet.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "model/GEDCOMStructure.h"
#include "model/ModelAlerts.h"
#include "document/RecordIdsDrag.h"
#include "support/SavesTakenIn.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Fixture of the tests in this file. It adds to the inherited record window helpers a teardown for
// two handlers that outlive a test, a way to reach items of a field's right-click menu, and a
// short path to the burial date of the record shown.
class Typing : public AlertingValueFields {
protected:
    // Tests install lambdas here that hold references to their own local vectors. The handlers are
    // set through static functions and so stay set after the test body returns. They are cleared
    // before the inherited teardown, or a late call would write into a vector that is gone.
    void TearDown() override {
        BrowserController::setTempolinHandler(nullptr);
        AppController::setAddressOpener(nullptr);
        AlertingValueFields::TearDown();
    }
    // The field's right-click menu; the item of this title (or starting so).
    static QAction* menuItem(QLineEdit* line, const QString& start, test::HeldMenu& menu) {
        // The line must be a KLTextField, since the cast's result is used as it comes. The holder
        // takes the new menu in place of the one from an earlier call, so an action returned by
        // that call must not be used again after this.
        menu.reset(qobject_cast<KLTextField*>(line)->makeContextMenu());
        // Held by the test alone: a pane rebuilt after an edit takes the
        // field, and the field's children, with it.
        menu->setParent(nullptr, menu->windowFlags());
        // Matching by prefix lets a test find an item whose title ends in a computed value: "Copy
        // age -> " finds it whatever age follows. The first match wins, and null means that no
        // item starts so.
        for (QAction* item : menu->actions())
            if (item->text().startsWith(start)) return item;
        return nullptr;
    }
    // Needs a record with a BURI that has a DATE, as neither lookup is checked. The tests call it
    // again after each edit or undo and so read what the record holds at that moment.
    static std::shared_ptr<GEDCOMObject> burialDate(BrowserController& browser) {
        return browser.theRecord()->findChild("BURI", false)->findChild("DATE", false);
    }
};

TEST_F(Typing, ADateIsStoredNormalisedAndTheShownFormStoresNothing) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(dateField(*browser, "BIRT"), nullptr);
    // The record holds the date with its calendar escape, "@#DJULIAN@ 3 FEB 1729", while the field
    // shows what userDisplayDate makes of it. The expected text is computed by that function, so
    // the test does not depend on how dates are displayed.
    EXPECT_EQ(dateField(*browser, "BIRT")->text().toStdString(), userDisplayDate("@#DJULIAN@ 3 FEB 1729"));
    QLineEdit* burial = dateField(*browser, "BURI");
    ASSERT_NE(burial, nullptr);

    // Types back exactly what the field shows. The shown form differs from the stored one, so a
    // plain comparison with the record would take this for a change. No undo step and no edited
    // mark may come of it.
    typeInto(burial, burial->text());
    settle();
    EXPECT_FALSE(doc->undo().canUndo());
    EXPECT_FALSE(browser->isWindowModified());

    // The field is looked up again rather than reused from above, because a commit can rebuild the
    // pane and take the old widget with it.
    typeInto(dateField(*browser, "BURI"), "abt 5 mar 1850");
    settle();
    EXPECT_EQ(burialDate(*browser)->contents(), "ABT 5 MAR 1850");
    EXPECT_EQ(dateField(*browser, "BURI")->text().toStdString(), userDisplayDate("ABT 5 MAR 1850"));
    // Item 0 of the Edit menu is Undo and item 1 is Redo. Each item taken with editItem is handed
    // to closeEditMenu once it has been used, and only then does the test settle and look at the
    // record.
    QAction* undo = editItem(*browser, 0);
    EXPECT_EQ(undo->text(), "Undo Date Change");
    EXPECT_TRUE(browser->isWindowModified());
    undo->trigger();
    closeEditMenu(undo);
    settle();
    EXPECT_EQ(burialDate(*browser)->contents(), "@#DJULIAN@ 25 NOV 1791");
    EXPECT_FALSE(browser->isWindowModified()) << "the edited mark follows undo";
    QAction* redo = editItem(*browser, 1);
    redo->trigger();
    closeEditMenu(redo);
    settle();
    EXPECT_TRUE(browser->isWindowModified());
}

// A value still being typed in the key record window is part of what the
// document's Save (from the index window's menu or Ctrl+S in the record
// window) writes: the record window's active cell is ended first. (An
// autosave leaves it as it is: AutosaveOverTypingTest.)
TEST_F(Typing, AValueStillBeingTypedIsSavedByFileSaveAndCtrlSInTheRecordWindow) {
    // The save's progress panel, shown at once, runs the event loop that the
    // writer's steps on the main thread need.
    struct PanelAtOnce : QtDocumentUI {
        bool pauseIn(KLProgress&, double) override { return true; }
    } progress;
    application->docController().setProgressUI(&progress);
    // Save writes into the package, so the test works on a copy under its own root and leaves the
    // shipped document as it is.
    const fs::path package = root() / "Typed.gedpkg";
    fs::copy(shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", package, fs::copy_options::recursive);
    index = open(package);
    ASSERT_NE(index, nullptr);
    selectRecord(*index, "@I1@");
    QTest::keyClick(index->recordsTable(), Qt::Key_Return);
    // The window can exist before its pane does. Waiting for builds() to pass zero as well makes
    // sure that there are fields to type into.
    ASSERT_TRUE(test::processUntil([&] { return browsers(*index).size() == 1 && browsers(*index)[0]->builds() > 0; }));
    settle();
    BrowserController* browser = browsers(*index)[0];
    // Puts the text in the burial field and stops there: no Tab, no Return, no change of focus, so
    // the value is still being edited when this returns. Backspace over the selection clears the
    // old date first. A failed ASSERT in here leaves only the lambda, not the test.
    auto typeWithoutLeaving = [&](const QString& text) {
        browser->activateWindow();
        settle();
        QLineEdit* burial = dateField(*browser, "BURI");
        ASSERT_NE(burial, nullptr);
        QTest::mouseClick(burial, Qt::LeftButton);
        burial->setFocus();
        burial->selectAll();
        QTest::keyClick(burial, Qt::Key_Backspace);
        QTest::keyClicks(burial, text);
        settle();
    };
    // Reads the whole file as bytes, with line ends as written. A file that cannot be opened gives
    // an empty string, so the searches below then fail instead of passing by accident.
    auto saved = [&] {
        std::ifstream in(package / "Typed.ged", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Made before the first save so that its count covers both: 1 after the menu command, 2 after
    // Ctrl+S. The test waits for the count before it reads the file, because a save is not
    // finished when trigger() or the key click returns.
    const test::SavesTakenIn saves(*doc);

    typeWithoutLeaving("abt 5 mar 1850");
    EXPECT_FALSE(doc->isDocumentEdited()) << "nothing is committed while the value is typed";
    QAction* save = test::menuItem(*index, "&File", "&Save");
    ASSERT_NE(save, nullptr);
    save->trigger();
    ASSERT_TRUE(test::processUntil([&] { return saves.count() == 1; }));
    // The text was typed in lower case and is found in capitals. So the save ended the edit by the
    // field's usual route, with the date normalised, and did not just write out the raw
    // characters.
    EXPECT_NE(saved().find("2 DATE ABT 5 MAR 1850"), std::string::npos);
    EXPECT_FALSE(doc->isDocumentEdited());

    // Ctrl+S where the user types: the record window saves its database.
    typeWithoutLeaving("bef 1852");
    // The key goes to the field that is being edited, not to the window, so the shortcut has to
    // work while a line edit has the focus and could take the key for itself.
    QTest::keyClick(dateField(*browser, "BURI"), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(test::processUntil([&] { return saves.count() == 2; }));
    EXPECT_NE(saved().find("2 DATE BEF 1852"), std::string::npos);
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(Typing, AnInvalidDateOffersTryAgainOrRevertAndOnlyRevertWhileClosing) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    std::vector<std::pair<QStringList, QString>> alerts;
    // Prepares the reply to the next message box, and so must be called before the step that
    // raises it: a modal box holds up that step until it is answered. The button's title is
    // captured by copy because the reply runs after this call, when the temporary string passed in
    // is gone.
    auto answer = [&](const QString& button) {
        test::whenModal<QMessageBox>([&, button](QMessageBox& box) {
            QStringList titles;
            for (QAbstractButton* shown : box.buttons()) titles << shown->text();
            alerts.push_back({titles, box.informativeText()});
            EXPECT_EQ(box.text(), "Invalid date was entered");
            for (QAbstractButton* shown : box.buttons())
                if (shown->text() == button) shown->click();
        });
    };
    answer("Try Again");
    typeInto(dateField(*browser, "BURI"), "5 Blorch 1850");
    ASSERT_TRUE(test::processUntil([&] { return alerts.size() == 1; }));
    settle();
    EXPECT_EQ(alerts[0].first, (QStringList{"Try Again", "Revert"}));
    // Try Again leaves the rejected text in the field for correction, while the record keeps its
    // old date. Both are checked, since either could change without the other.
    EXPECT_EQ(dateField(*browser, "BURI")->text(), "5 Blorch 1850");
    EXPECT_EQ(burialDate(*browser)->contents(), "@#DJULIAN@ 25 NOV 1791");
    // A widget reports hasFocus() only while its window is the active one, and the message box has
    // just been that. Without the activation the next check could fail although the field is its
    // window's focus widget.
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    settle();
    EXPECT_TRUE(dateField(*browser, "BURI")->hasFocus()) << "the focus is back in the field";

    // Closing the window checks it again; it can only revert now.
    answer("Revert");
    // The field still holds "5 Blorch 1850", so closing ends an edit that is still invalid and
    // raises the second alert. The wait is for two alerts in all, as the first is still in the
    // list.
    browser->close();
    ASSERT_TRUE(test::processUntil([&] { return alerts.size() == 2; }));
    settle();
    EXPECT_EQ(alerts[1].first, QStringList{"Revert"});
    EXPECT_TRUE(alerts[1].second.endsWith(EditDateCell::kRevertOnClose)) << alerts[1].second.toStdString();
    // The window has been closed, so the date is read from the document's model and not through
    // the browser.
    EXPECT_EQ(doc->gedcomModel().recordWithID("@I1@")->findChild("BURI", false)->findChild("DATE", false)->contents(),
              "@#DJULIAN@ 25 NOV 1791");
}

TEST_F(Typing, TheDateMenuConvertsAndHandsTheDateToTempolin) {
    std::vector<std::string> sent;
    BrowserController::setTempolinHandler([&](const std::string& date) { sent.push_back(date); });
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    test::HeldMenu menu;
    QAction* tempolin = menuItem(dateField(*browser, "BURI"), "Open Tempolin with This Date", menu);
    ASSERT_NE(tempolin, nullptr);
    EXPECT_NE(menuItem(dateField(*browser, "BURI"), "Copy age -> ", menu), nullptr);
    // Looked up a second time because the call for "Copy age -> " replaced the menu that the first
    // action belonged to.
    tempolin = menuItem(dateField(*browser, "BURI"), "Open Tempolin with This Date", menu);
    tempolin->trigger();
    // The handler gets the date as the record stores it, calendar escape included, and not the
    // text shown in the field.
    EXPECT_EQ(sent, std::vector<std::string>{"@#DJULIAN@ 25 NOV 1791"});

    QAction* gregorian = menuItem(dateField(*browser, "BURI"), "Convert to Gregorian -> ", menu);
    ASSERT_NE(gregorian, nullptr);
    gregorian->trigger();
    menu.reset();
    settle();
    // In the 1700s, after February 1700, the Julian calendar runs 11 days behind the Gregorian. 25
    // November plus 11 days passes the 30th and comes to 6 December. The result has no calendar
    // escape, as Gregorian is GEDCOM's default.
    EXPECT_EQ(burialDate(*browser)->contents(), "6 DEC 1791");
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo Date Change");
}

TEST_F(Typing, ANameIsStoredInGEDCOMFormAndItsGenealogySearchTakesTheTermsAsTyped) {
    // The search address comes from this preference. The path "/search/tree/results?" and the
    // query are put after it, which is what the comparison at the end of the loop spells out.
    UserDefaults::standard().setObject(Value("https://search.example"), DocumentMenus::kGenealogySearchKey);
    std::vector<std::string> opened;
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* name = field(*browser, "NAME", 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Aldric Brennow");

    test::HeldMenu menu;
    // The first case cancels. The second fills in one term only: its ampersand must be sent as
    // %26, or it would end the parameter, and the empty terms leave no parameters behind. The
    // third shows that a search with no terms at all still opens the page, with an empty query.
    struct Case {
        std::vector<QString> typed;  // empty: leave the terms as shown
        bool cancel;
        std::string query;
    } cases[] = {
        {{}, true, ""},
        {{"a&b", "", "", ""}, false, "q.givenName=a%26b"},
        {{"", "", "", ""}, false, ""},
    };
    for (const Case& c : cases) {
        QAction* search = menuItem(field(*browser, "NAME", 1), "FamilySearch", menu);
        ASSERT_NE(search, nullptr);
        search->trigger();
        settle();
        const auto sheets = browser->findChildren<FamilySearchTermsSheet*>();
        ASSERT_FALSE(sheets.empty());
        // A sheet from an earlier case may still be a child of the window, so the last one found
        // is used.
        FamilySearchTermsSheet* sheet = sheets.back();
        if (c.cancel) {
            EXPECT_EQ(sheet->terms()[0], "Aldric");
            EXPECT_EQ(sheet->terms()[1], "Brennow");
            // A term is changed before the sheet is rejected, to show that cancelling opens
            // nothing even after an edit.
            sheet->field(1)->setText("Changed");
            sheet->reject();
            settle();
            EXPECT_TRUE(opened.empty());
            continue;
        }
        for (int at = 0; at < 4; ++at) sheet->field(at)->setText(c.typed[std::size_t(at)]);
        sheet->searchTrees()->click();
        settle();
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), "https://search.example/search/tree/results?" + c.query);
    }

    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    // The name is typed surname first with a comma. It is stored with the given names in front and
    // the surname between slashes, "Aldric Tam /Brennow/", and the field shows it again without
    // the slashes.
    typeInto(field(*browser, "NAME", 1), "Brennow, Aldric Tam");
    settle();
    EXPECT_EQ(browser->theRecord()->findChild("NAME", false)->contents(), "Aldric Tam /Brennow/");
    EXPECT_EQ(field(*browser, "NAME", 1)->text(), "Aldric Tam Brennow");
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo Name Change");
}

TEST_F(Typing, PastedAndDroppedTextStaysOnOneLine) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char* copied;
        const char* pasted;
    } cases[] = {{"a\nb", "a b"}, {"a\r\nb", "a  b"}};
    // Each line-end character becomes one space, so "\n" gives one and "\r\n" gives two. The
    // clipboard is expected to hold the flattened text afterwards too, so a second paste elsewhere
    // gets the same single line.
    for (const Case& c : cases) {
        QLineEdit* occupation = field(*browser, "OCCU", 1);
        ASSERT_NE(occupation, nullptr);
        QApplication::clipboard()->setText(c.copied);
        occupation->setFocus();
        occupation->selectAll();
        QTest::keyClick(occupation, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(occupation->text(), c.pasted);
        EXPECT_EQ(QApplication::clipboard()->text(), c.pasted);
    }
    QLineEdit* occupation = field(*browser, "OCCU", 1);
    // The same drag is offered with and without a line break. Unlike a paste, text of two lines is
    // not flattened but refused, and already when the drag enters. sendEvent delivers at once, so
    // the events can point to data that lives on the stack.
    QMimeData broken, plain;
    broken.setText("two\nlines");
    plain.setText("one line");
    QDragEnterEvent refused(QPoint(4, 4), Qt::CopyAction, &broken, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(occupation, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDragEnterEvent taken(QPoint(4, 4), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(occupation, &taken);
    EXPECT_TRUE(taken.isAccepted());
}

// A record from another record window dropped on a one-line field is linked
// by the window, as it is anywhere else over the pane; its name, which the
// drag carries as text too, is not typed in.
TEST_F(Typing, ARecordDroppedOnAValueFieldGoesToTheWindow) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    QLineEdit* occupation = field(*browser, "OCCU", 1);
    ASSERT_NE(occupation, nullptr);
    const QString before = occupation->text();
    QMimeData dragged;
    // The drag carries the record twice: as an id together with its document's key, and as plain
    // text. A line edit would accept the text by itself, so the field has to let the record form
    // go to the window.
    dragged.setData(kRecordIdsMimeType,
                    QByteArray::fromStdString(encodeRecordIdsDrag({documentKeyFor(doc), {"@SR2@"}})));
    dragged.setText("Parish register");
    const QPoint at = occupation->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(occupation, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the window takes the record";
    // The enter event goes first and has to be accepted, in the order of a real drag. The drop
    // then uses the same point and the same actions.
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::LinkAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(occupation, &dropped);
    settle();
    EXPECT_TRUE(doc->gedcomModel().recordWithID("@I1@")->hasLink("SOUR", "@SR2@"));
    // Linking the source changes the record and may rebuild the pane, so the field is fetched
    // again before its text is compared.
    QLineEdit* after = field(*browser, "OCCU", 1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->text(), before) << "nothing typed in";

    // A file from the file manager is not typed in as its path either.
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/tmp/portrait.jpg")});
    file.setText("/tmp/portrait.jpg");
    QDragEnterEvent fileEnter(after->rect().center(), Qt::CopyAction | Qt::LinkAction, &file, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(after, &fileEnter);
    QDropEvent fileDrop(QPointF(after->rect().center()), Qt::CopyAction | Qt::LinkAction, &file, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(after, &fileDrop);
    settle();
    ASSERT_NE(field(*browser, "OCCU", 1), nullptr);
    EXPECT_EQ(field(*browser, "OCCU", 1)->text(), before);
}

TEST_F(Typing, SpellingTurnedOnInOneFieldReachesEveryTextView) {
    // The preference is off before the separate text view is made, so that view starts without
    // spell checking. When it reports checking at the end, the switch made in a field of the
    // record window must have reached it.
    UserDefaults::standard().setObject(Value(false), kCheckSpellingAsYouType);
    KLSpellCheckField textView;
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    test::HeldMenu menu;
    QAction* toggle = menuItem(field(*browser, "OCCU", 1), "Check Spelling While Typing", menu);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(UserDefaults::standard().boolForKey(kCheckSpellingAsYouType));
    EXPECT_TRUE(textView.isContinuousSpellCheckingEnabled());
}

TEST_F(Typing, AQuickCommentIsOneLineOneStepAndClearedByEmptying) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    auto occupation = browser->theRecord()->findChild("OCCU", false);
    ASSERT_NE(field(*browser, "OCCU", 1), nullptr);
    const QString help = field(*browser, "OCCU", 1)->toolTip();
    // A condition for the rest of the test: were the template's help the same as the comment typed
    // later, the tooltip checks could not tell one from the other.
    ASSERT_NE(help, "from the mill ledger");
    // Copied into a string of its own, so that a new change date in the record cannot alter what
    // it is compared with.
    const std::string stamped(browser->theRecord()->findChild("CHAN", false)->findChild("DATE", false)->contents());
    test::HeldMenu menu;

    // Opened and left untouched: nothing stored, no change date.
    menuItem(field(*browser, "OCCU", 1), "Attach/Edit Memo", menu)->trigger();
    settle();
    ASSERT_NE(browser->memoEditor(), nullptr);
    QTest::keyClick(browser->memoEditor(), Qt::Key_Tab);
    settle();
    EXPECT_FALSE(doc->undo().canUndo());
    EXPECT_EQ(browser->theRecord()->findChild("CHAN", false)->findChild("DATE", false)->contents(), stamped);

    menuItem(field(*browser, "OCCU", 1), "Attach/Edit Memo", menu)->trigger();
    settle();
    KLPopupEditView* editor = browser->memoEditor();
    ASSERT_NE(editor, nullptr);
    // Inserted directly because Return, as a key, ends the editor. The line break gets in as it
    // would with a paste and comes out as a space in the stored comment.
    editor->insertPlainText("from the\nmill ledger");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(occupation->quickComment(), "from the mill ledger");
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo Change Quick Comment");
    EXPECT_EQ(field(*browser, "OCCU", 1)->toolTip(), "from the mill ledger") << "the comment is the field's tooltip";
    doc->undo().undo();
    settle();
    // Having no comment is std::nullopt, not an empty string. The last part of the test expects
    // the same after the user deletes all the text.
    EXPECT_EQ(occupation->quickComment(), std::nullopt);
    EXPECT_EQ(field(*browser, "OCCU", 1)->toolTip(), help) << "without one the template's help shows again";
    EXPECT_FALSE(doc->undo().canUndo()) << "one step";

    // Set on the structure itself, not through the editor, so the editor must open with what the
    // record holds and not with what was last typed.
    occupation->setQuickComment(std::string("kept"));
    menuItem(field(*browser, "OCCU", 1), "Attach/Edit Memo", menu)->trigger();
    settle();
    ASSERT_NE(browser->memoEditor(), nullptr);
    EXPECT_EQ(browser->memoEditor()->toPlainText(), "kept");
    browser->memoEditor()->selectAll();
    QTest::keyClick(browser->memoEditor(), Qt::Key_Backspace);
    QTest::keyClick(browser->memoEditor(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(occupation->quickComment(), std::nullopt);
}

// A date or name field shows its quick comment as its tooltip, and its
// help again once Undo has taken the comment away.
TEST_F(Typing, ADateOrNameFieldsTooltipFollowsItsQuickCommentThroughUndo) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    struct Case {
        const char* what;
        // A function and not a pointer: adding the comment, Undo and Redo may each rebuild the
        // pane, so the field is looked up for every use.
        std::function<QLineEdit*(BrowserController&)> field;
    };
    const Case cases[] = {
        {"birth date", [](BrowserController& b) { return dateField(b, "BIRT"); }},
        {"name", [](BrowserController& b) { return field(b, "NAME", 1); }},
    };
    test::HeldMenu menu;
    for (const Case& c : cases) {
        ASSERT_NE(c.field(*browser), nullptr) << c.what;
        const QString help = c.field(*browser)->toolTip();
        menuItem(c.field(*browser), "Attach/Edit Memo", menu)->trigger();
        settle();
        KLPopupEditView* editor = browser->memoEditor();
        ASSERT_NE(editor, nullptr) << c.what;
        editor->insertPlainText("seen in the register");
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        EXPECT_EQ(c.field(*browser)->toolTip(), "seen in the register") << c.what;
        doc->undo().undo();
        settle();
        EXPECT_EQ(c.field(*browser)->toolTip(), help) << c.what;
        doc->undo().redo();
        settle();
        EXPECT_EQ(c.field(*browser)->toolTip(), "seen in the register") << c.what << " after Redo";
    }
}

// A field the template marks Autoreload rebuilds the pane when its value
// changes or goes. Keys typed at once after Tab, before the program's turn
// came, would go with the pane: the window runs that rebuild before it
// takes them, and they are typed into the rebuilt field Tab reached.
TEST_F(Typing, AnAutoreloadFieldRebuildsThePaneBeforeTheKeysTypedAfterIt) {
    // Only OCCU is marked Autoreload. RELI comes right after it, so Tab out of OCCU commits the
    // value, asks for the rebuild and lands in RELI, a field that the rebuild itself replaces.
    useTemplate("INDI Record Editing.txt", "Cell static \"Person\"\nNewline\nShow OCCU\nShow RELI\n");
    useTemplate("OCCU Editing.txt", "Cell editvalue\nAutoreload yes\nWidth 240\nNewline\n");
    useTemplate("RELI Editing.txt", "Cell editvalue\nWidth 240\nNewline\n");
    BrowserController* browser = openWithReturn("@I1@", [](GEDCOMRecord& record) {
        record.removeChild("OCCU", true);
        record.removeChild("RELI", true);
        record.addLevel(1, "OCCU", "Miller");
        record.addLevel(1, "RELI", "Quaker");
    });
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(field(*browser, "OCCU", 1), nullptr);
    ASSERT_NE(field(*browser, "RELI", 1), nullptr);
    const QString religion = field(*browser, "RELI", 1)->text();
    const int builds = browser->builds();

    QLineEdit* occupation = field(*browser, "OCCU", 1);
    occupation->setFocus();
    occupation->selectAll();
    // As the window system gives the keys: to the window.
    if (!browser->windowHandle()) browser->winId();
    // The winId() call above makes the native window if there is none yet; until then
    // windowHandle() is null. Keys given to the window reach whichever widget has the focus when
    // they arrive. Sent to a QLineEdit pointer, they would go to the old field even after the
    // rebuild.
    QWindow* window = browser->windowHandle();
    for (QChar c : QString("Wheelwright")) QTest::keyClick(window, c.toLatin1());
    // Tab commits and moves on; the keys come before the program's turn.
    QTest::keyClick(window, Qt::Key_Tab);
    for (QChar c : QString("xyz")) QTest::keyClick(window, c.toLatin1());
    // Checked before settle(), which would run a waiting rebuild anyway. The count has to have
    // risen while the keys were being delivered.
    EXPECT_GT(browser->builds(), builds) << "the keys were taken before the rebuild";
    EXPECT_EQ(field(*browser, "RELI", 1)->text(), "xyz") << "typed into the field the rebuild took";
    settle();
    EXPECT_EQ(doc->gedcomModel().recordWithID("@I1@")->findChild("OCCU", false)->contents(), "Wheelwright");
    EXPECT_EQ(field(*browser, "RELI", 1)->text(), "xyz") << "typed over the field Tab selected";
    // Puts the old text back so that "xyz" is not left in the field as an unfinished edit when the
    // Undo below rebuilds the pane. That Undo is meant to take back the occupation.
    field(*browser, "RELI", 1)->setText(religion);

    // A change from elsewhere (Undo) and a removal rebuild it too.
    const int typed = browser->builds();
    doc->undo().undo();
    ASSERT_TRUE(test::processUntil([&] { return browser->builds() > typed; }));
    settle();
    EXPECT_EQ(field(*browser, "OCCU", 1)->text(), "Miller");
    const int undone = browser->builds();
    auto record = doc->gedcomModel().recordWithID("@I1@");
    // Removes the structure straight from the model, with no field involved, so the rebuild has to
    // come from the change in the record.
    record->removeStructure(record->findChild("OCCU", false), record.get(), nullptr);
    EXPECT_TRUE(test::processUntil([&] { return browser->builds() > undone; }));
}

TEST_F(Typing, AQuickCommentNearThePanesBottomOpensAboveAndMovesUpAsItGrows) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    // The lowest value field of the pane that the user may type into.
    QLineEdit* lowest = nullptr;
    // Fields can sit inside other widgets, so their own y values cannot be compared. Each is
    // mapped into the pane's coordinates first. Empty and read-only lines are passed over.
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
            if (auto* line = qobject_cast<QLineEdit*>(view->widget());
                line && !line->text().isEmpty() && !line->isReadOnly())
                if (!lowest || line->mapTo(browser->backgroundWidget(), QPoint()).y() >
                                   lowest->mapTo(browser->backgroundWidget(), QPoint()).y())
                    lowest = line;
    ASSERT_NE(lowest, nullptr);
    // Cuts the pane off 4 pixels below the chosen field. An editor opened under the field would
    // not fit, which forces it above.
    browser->backgroundWidget()->resize(browser->backgroundWidget()->width(),
                                        lowest->mapTo(browser->backgroundWidget(), QPoint()).y() + lowest->height() + 4);
    test::HeldMenu menu;
    QAction* memo = menuItem(lowest, "Attach/Edit Memo", menu);
    ASSERT_NE(memo, nullptr);
    memo->trigger();
    settle();
    KLPopupEditView* editor = browser->memoEditor();
    ASSERT_NE(editor, nullptr);
    const int paneBottom = browser->backgroundWidget()->height();
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height, so 1 is
    // added to get the edge that is compared with the pane's height.
    EXPECT_LE(editor->geometry().bottom() + 1, paneBottom);
    const int top = editor->y();
    // Three lines make the editor taller. With its lower edge still inside the pane, the room can
    // only come from above, so its y must get smaller.
    editor->insertPlainText("one\ntwo\nthree");
    EXPECT_GT(editor->height(), 20);
    EXPECT_LT(editor->y(), top);
    EXPECT_LE(editor->geometry().bottom() + 1, paneBottom);
}

TEST_F(Typing, ThreeChangesOfOneMenuCommandAreOneUndoStepAndUndoIsOffWithoutChanges) {
    BrowserController* browser = openWithReturn("@I1@");
    ASSERT_NE(browser, nullptr);
    QAction* undo = editItem(*browser, 0);
    EXPECT_FALSE(undo->isEnabled());
    closeEditMenu(undo);
    auto person = browser->theRecord();
    QAction* command = browser->menuBar()->addAction("Tidy");
    // All three changes are made inside one trigger() call, before the event loop turns again.
    // They touch three different structures, so one undo step can only come from grouping by user
    // action, not by field.
    QObject::connect(command, &QAction::triggered, [person] {
        person->findChild("OCCU", false)->setContents("Carter");
        person->findChild("SEX", false)->setContents("F");
        person->findChild("NAME", false)->setContents("Aldra /Brennow/");
    });
    command->trigger();
    settle();
    EXPECT_EQ(person->findChild("OCCU", false)->contents(), "Carter");
    undo = editItem(*browser, 0);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    closeEditMenu(undo);
    settle();
    EXPECT_EQ(person->findChild("OCCU", false)->contents(), "Miller");
    EXPECT_EQ(person->findChild("SEX", false)->contents(), "M");
    EXPECT_EQ(person->findChild("NAME", false)->contents(), "Aldric /Brennow/");
    // One Undo brought back all three values, and nothing is left to undo. Had each change been a
    // step of its own, two would remain.
    EXPECT_FALSE(doc->undo().canUndo());
}

TEST_F(Typing, ANoteGrowsInAMultiLineCellAndCommitsAsOneStep) {
    BrowserController* browser = openWithReturn("@I31@", [](GEDCOMRecord& person) {
        person.addStructure(GEDCOMStructure::make(&person, 1, "NOTE", "Kept the ferry log.\nTwo winters."), &person,
                            nullptr, false);
    });
    ASSERT_NE(browser, nullptr);
    // Adding the note while the record was prepared may have left steps of its own. The stack is
    // emptied so that the final canUndo() check speaks only of the edit made below.
    doc->undo().removeAllActions();
    NoTabTextView* note = nullptr;
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
            if (auto* lines = qobject_cast<NoTabTextView*>(view->widget())) note = lines;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->toPlainText(), "Kept the ferry log.\nTwo winters.");
    EXPECT_GE(note->height(), 44);
    EXPECT_FALSE(note->isReadOnly());

    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    note->setFocus();
    note->selectAll();
    // The text holds a tab and a bare carriage return. They are stored as four spaces and a line
    // feed, giving "Ferry    log\nsecond". The Tab key sent next is not text: it ends the edit and
    // moves the focus on.
    note->insertPlainText("Ferry\tlog\rsecond");
    QTest::keyClick(note, Qt::Key_Tab);
    settle();
    // The pane may have been built again since: the note is looked for anew.
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
            if (auto* lines = qobject_cast<NoTabTextView*>(view->widget())) note = lines;
    EXPECT_FALSE(note->hasFocus()) << "Tab moves on";
    auto stored = browser->theRecord()->findChild("NOTE", false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->contents(), "Ferry    log\nsecond");
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo Text Cell Change");
    doc->undo().undo();
    settle();
    EXPECT_EQ(browser->theRecord()->findChild("NOTE", false)->contents(), "Kept the ferry log.\nTwo winters.");
    EXPECT_FALSE(doc->undo().canUndo()) << "the whole change, not the keystrokes";

    // The screenshot: the note and an open quick-comment editor over it.
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
            if (auto* lines = qobject_cast<NoTabTextView*>(view->widget())) note = lines;
    test::HeldMenu menu(note->makeContextMenu());
    ASSERT_EQ(menu->actions().value(0)->text(), "Attach/Edit Memo");
    menu->actions().value(0)->trigger();
    settle();
    ASSERT_NE(browser->memoEditor(), nullptr);
    // Both positions are in the pane's coordinates: the note is mapped there, while the editor's y
    // is used directly.
    EXPECT_LT(browser->memoEditor()->y(), note->mapTo(browser->backgroundWidget(), QPoint()).y());
    browser->memoEditor()->insertPlainText("Told by her daughter");
    const auto shot = fs::path(KL_BINARY_DIR) / "typing-values.png";
    // The picture is kept for a person to look at. The test checks only that it could be written,
    // not what it shows.
    EXPECT_TRUE(browser->grab().save(QString::fromStdString(shot.string())));
}

TEST_F(Typing, MisspellingsTypedIntoANoteAreMarkedWithGuessesInItsMenu) {
    // Set before the window opens, so that the note's view is made with checking already on.
    UserDefaults::standard().setObject(Value(true), kCheckSpellingAsYouType);
    BrowserController* browser = openWithReturn("@I31@", [](GEDCOMRecord& person) {
        person.addStructure(GEDCOMStructure::make(&person, 1, "NOTE", "Kept the ferry log."), &person, nullptr, false);
    });
    ASSERT_NE(browser, nullptr);
    NoTabTextView* note = nullptr;
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* view = dynamic_cast<QtCellView*>(cell->view()))
            if (auto* lines = qobject_cast<NoTabTextView*>(view->widget())) note = lines;
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->misspelledRanges().empty());
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    note->setFocus();
    note->selectAll();
    QTest::keyClicks(note, "Jhon was borm");
    using Ranges = std::vector<std::pair<int, int>>;
    // Each pair is a start and a length. In "Jhon was borm" the first word covers 0 to 3, giving
    // {0, 4}. "was" at 5 to 7 is spelt correctly, and "borm" covers 9 to 12, giving {9, 4}.
    EXPECT_EQ(note->misspelledRanges(), (Ranges{{0, 4}, {9, 4}}));

    // A right-click on the second word: its guesses on top of the menu.
    QTextCursor inBorm(note->document());
    // Position 11 lies in the middle of "borm", which starts at 9. It is turned into a point and
    // then back into a text position, the way a right-click finds its word.
    inBorm.setPosition(11);
    const QPoint click = note->cursorRect(inBorm).center();
    test::HeldMenu menu(note->makeContextMenu(note->cursorForPosition(click).position()));
    QStringList titles;
    for (const QAction* item : menu->actions()) titles << item->text();
    EXPECT_TRUE(titles.contains("born")) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains("Learn Spelling"));
    const auto shot = fs::path(KL_BINARY_DIR) / "typing-misspelt.png";
    EXPECT_TRUE(browser->grab().save(QString::fromStdString(shot.string())));
    for (QAction* item : menu->actions())
        if (item->text() == "born") item->trigger();
    // Choosing the guess replaces just the word under the click; "Jhon" stays as typed. The record
    // gets the text only when Tab ends the edit.
    EXPECT_EQ(note->toPlainText(), "Jhon was born");
    QTest::keyClick(note, Qt::Key_Tab);
    settle();
    EXPECT_EQ(browser->theRecord()->findChild("NOTE", false)->contents(), "Jhon was born");
}

TEST_F(Typing, AfterARebuildAShortAddressTakesTheFocusBackAndALongOneShowsAsALinkAgain) {
    // The two addresses differ in what a rebuild does to them: the short one is expected back with
    // the focus and open for typing, the long one as a read-only link without the focus.
    struct Case {
        const char* person;
        const char* address;
        bool focusedAfter;
    } cases[] = {{"@I1@", "ab.io", true}, {"@I2@", "https://kinlore.example/vessland/marta", false}};
    // The addresses go to both people before the window opens, so the callback ignores the record
    // it is given. The same window shows the second person later in the loop.
    BrowserController* browser = openWithReturn("@I1@", [&](GEDCOMRecord&) {
        for (const Case& c : cases) {
            auto person = doc->gedcomModel().recordWithID(c.person);
            person->addStructure(GEDCOMStructure::make(person.get(), 1, "WWW", c.address), person.get(), nullptr,
                                 false);
        }
    });
    ASSERT_NE(browser, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        selectRecord(*index, c.person);
        QTest::keyClick(index->recordsTable(), Qt::Key_Return);
        // Return in the index shows the selected person in the record window that is already open,
        // so the test waits for its record to change and not for a new window.
        ASSERT_TRUE(test::processUntil([&] { return browser->theRecord()->grecordID() == c.person; }));
        settle();
        browser->activateWindow();
        settle();
        QLineEdit* address = field(*browser, "WWW", 1);
        ASSERT_NE(address, nullptr);
        // Alt-click: an address shown as a link becomes editable.
        QTest::mouseClick(address, Qt::LeftButton, Qt::AltModifier, QPoint(3, 3));
        address->setFocus();
        settle();
        ASSERT_TRUE(address->hasFocus());
        EXPECT_FALSE(address->isReadOnly());
        // The caret is put at the start so that finding it after the last character later is the
        // work of the rebuild and not a position left over from before.
        address->setCursorPosition(0);

        // Another window changes the record: the pane is built again.
        const int builds = browser->builds();
        auto person = browser->theRecord();
        person->addStructure(GEDCOMStructure::make(person.get(), 1, "OCCU", "Carter"), person.get(), nullptr, false);
        // A higher build count alone is not enough, as another reload may already be due and would
        // replace the field once more. The wait ends when none is needed.
        ASSERT_TRUE(test::processUntil([&] { return browser->builds() > builds && !browser->needsReload(); }));
        settle();
        QLineEdit* rebuilt = field(*browser, "WWW", 1);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->hasFocus(), c.focusedAfter);
        EXPECT_EQ(rebuilt->isReadOnly(), !c.focusedAfter);
        if (c.focusedAfter) {
            EXPECT_EQ(rebuilt->cursorPosition(), rebuilt->text().size()) << "after the last character";
        }
    }
}

}  // namespace
}  // namespace kl
