// The dialogs scripts put up: alert buttons and answers, text input,
// list choice, the save panel's proposal, and the answer handed to the
// interpreter.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "app/ui/UiTestSupport.h"
#include "model/ISScripting.h"
#include "scripting/ui/ScriptDialogs.h"
#include "scripting/ui/UserInputPanel.h"
#include "support/ScratchPath.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Opens the real dialogs and answers them from code. A handler given to test::whenModal has to be
// registered before the ScriptDialogs call that puts up the dialog, because that call returns only
// with the answer. Inside the handler a test reads what is shown and then clicks, types or
// rejects; afterwards it compares the returned answer and, where a Target was passed, the value
// its setReturnValue recorded. Tests of layout and row counts build the panel directly and need no
// handler.
class Target : public ISInterpreter {
public:
    std::shared_ptr<Object> scriptObject(const std::string&) override { return nullptr; }
    void setReturnValue(Value value) override { received = std::move(value); }
    Value returnValue() override { return received; }
    Value received;
};

Array texts(std::initializer_list<const char*> list) {
    Array array;
    for (const char* text : list) array.emplace_back(text);
    return array;
}

// Titles follow the order of box.buttons(); the caller expects a single one, so it does not depend
// on that order.
QStringList buttonTexts(QMessageBox& box) {
    QStringList titles;
    for (QAbstractButton* button : box.buttons()) titles << button->text();
    return titles;
}

TEST(ScriptAlert, WithoutButtonsOneOKAndTheDefaultMessage) {
    // Filled inside the handler, because the box belongs to the call below and may be gone once
    // that returns.
    QStringList shown;
    QString message;
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        shown = buttonTexts(box);
        message = box.text();
        box.buttons().front()->click();
    });
    Target target;
    EXPECT_EQ(ScriptDialogs::doUserOptionCommand(Dictionary{}, &target), "OK");
    EXPECT_EQ(shown, QStringList{"OK"});
    EXPECT_EQ(message, "Click a button to choose an option.");
    EXPECT_EQ(target.received.toString(), "OK");
}

TEST(ScriptAlert, TheThirdButtonAnswersItsTitleAndClosingAnswersNothing) {
    Dictionary arguments;
    arguments.set("buttons", Value(texts({"One", "Two", "Three"})));
    test::whenModal<QMessageBox>([](QMessageBox& box) {
        // Found by title, not by index, so the test does not rely on box.buttons() keeping the
        // order of the argument list.
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Three") button->click();
    });
    EXPECT_EQ(ScriptDialogs::doUserOptionCommand(arguments), "Three");
    // done(-1) ends the box without a click on any button, so there is no title to answer and the
    // result is the empty string.
    test::whenModal<QMessageBox>([](QMessageBox& box) { box.done(-1); });
    EXPECT_EQ(ScriptDialogs::doUserOptionCommand(arguments), "");
}

TEST(ScriptInput, ReturnAnswersOKWithTheText) {
    Dictionary arguments;
    // The handler replaces this text, so an answer of "start" would mean the field was read too
    // early or not at all.
    arguments.set("initialText", Value("start"));
    test::whenModal<UserInputPanel>([](UserInputPanel& panel) {
        panel.field()->setText("typed words");
        // The key goes to the field and no button is clicked: Return while typing has to count as
        // OK.
        QTest::keyClick(panel.field(), Qt::Key_Return);
    });
    Target target;
    const Array answer = ScriptDialogs::doUserInputCommand(arguments, &target);
    // Wrapped in Value so that both arrays compare as a whole: the button's title first, the text
    // second.
    EXPECT_EQ(Value(answer), Value(texts({"OK", "typed words"})));
    EXPECT_EQ(target.received, Value(answer));
}

TEST(ScriptInput, CancelAnswersItsTitle) {
    test::whenModal<UserInputPanel>([](UserInputPanel& panel) { panel.button(1)->click(); });
    const Array answer = ScriptDialogs::doUserInputCommand(Dictionary{});
    EXPECT_EQ(answer.front().toString(), "Cancel");
}

// A wider title grows its button to the left; the others keep their size.
TEST(ScriptInput, ButtonsGrowToTheLeftAndNeverShrink) {
    // Only the middle title is too long for the smallest width, so any growth can be pinned to
    // that one button.
    ScriptDialogArguments::Input question{"", "Prompt", "", {"OK", "A much longer button title", "No"}};
    UserInputPanel panel(question);
    // Shown without running modally, so the test goes on at once and can measure the buttons
    // itself.
    panel.show();
    QPushButton* ok = panel.button(0);
    QPushButton* wide = panel.button(1);
    QPushButton* alternate = panel.button(2);
    EXPECT_EQ(ok->width(), UserInputPanel::smallestButtonWidth);
    EXPECT_EQ(alternate->width(), UserInputPanel::smallestButtonWidth);
    EXPECT_GT(wide->width(), UserInputPanel::smallestButtonWidth);
    // Right to left: OK, then the second, then the third.
    EXPECT_LT(wide->geometry().right(), ok->geometry().left());
    // The third button has to move left by as much as the second grew; at a fixed place the two
    // would overlap.
    EXPECT_LT(alternate->geometry().right(), wide->geometry().left());
    // A picture to look at in the build directory. Nothing compares it, and a failed save does not
    // fail the test.
    panel.grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "script-input.png").string()));
}

struct ChoiceCase {
    const char* name;
    bool multiple;
    std::vector<int> selectedRows;  // 0-based, as shown at the start
    // The answered texts joined without a separator and without their leading semicolon.
    const char* items;
    // The answered positions, counted from 1 and joined: rows 0 and 2 become "13", meaning 1 and
    // 3.
    const char* numbers;
};

class ScriptChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ScriptChoice, MarkedItemsArePreselectedAndAnswered) {
    Dictionary arguments;
    // A leading semicolon marks an item as preselected. Two are marked here, so the single-choice
    // case also shows which one wins.
    arguments.set("listItems", Value(texts({";a", "b", ";c"})));
    arguments.set("multiple", Value(GetParam().multiple));
    std::vector<int> selected;
    test::whenModal<UserListPanel>([&](UserListPanel& panel) {
        // The selection is read before the click and never changed, so the answer can come only
        // from the preselection.
        for (int row = 0; row < panel.list()->count(); ++row)
            if (panel.list()->item(row)->isSelected()) selected.push_back(row);
        panel.button(0)->click();
    });
    const Array answer = ScriptDialogs::userChoiceCommand(arguments);
    EXPECT_EQ(selected, GetParam().selectedRows);
    // Fatal on a mismatch, because the lines below index up to answer[2].
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(answer[0].toString(), "OK");
    std::string items, numbers;
    for (const Value& item : *answer[1].array()) items += item.toString();
    for (const Value& number : *answer[2].array()) numbers += number.toString();
    EXPECT_EQ(items, GetParam().items);
    EXPECT_EQ(numbers, GetParam().numbers);
}

// Both cases show the same items and differ only in the flag: with single choice just the first
// marked row stays selected, with multiple choice rows 0 and 2 do.
INSTANTIATE_TEST_SUITE_P(Selection, ScriptChoice,
                         ::testing::Values(ChoiceCase{"Single", false, {0}, "a", "1"},
                                           ChoiceCase{"Multiple", true, {0, 2}, "ac", "13"}));

TEST(ScriptChoiceRows, ShowsAtMostTenRowsAndDoubleClickAnswers) {
    ScriptDialogArguments::List many;
    std::vector<std::string> items;
    for (int n = 1; n <= 25; ++n) items.push_back("Item " + std::to_string(n));
    // Index 19 is "Item 20", so the marked item lies beyond the first ten rows.
    items[19] = ";" + items[19];
    many.buttons = {"OK", "Cancel"};
    ScriptDialogArguments::setListItems(many, items);
    UserListPanel panel(many);
    EXPECT_EQ(panel.rowsShown(), 10);
    EXPECT_EQ(panel.list()->count(), 25);

    ScriptDialogArguments::List few = many;
    // The copy keeps the buttons, and its 25 items have to be replaced: were the three added to
    // them, the panel would show ten rows again.
    ScriptDialogArguments::setListItems(few, {"x", "y", "z"});
    EXPECT_EQ(UserListPanel(few).rowsShown(), 3);

    Dictionary arguments;
    arguments.set("listItems", Value(texts({"p", "q"})));
    test::whenModal<UserListPanel>([](UserListPanel& shown) {
        // The signal is emitted directly, without a mouse press that would select the row, so only
        // the button title is checked below.
        emit shown.list()->itemDoubleClicked(shown.list()->item(1));
    });
    const Array answer = ScriptDialogs::userChoiceCommand(arguments);
    EXPECT_EQ(answer[0].toString(), "OK");
}

TEST(ScriptSavePanel, ProposesAMissingFilesNameInItsParent) {
    const fs::path folder = test::scratchPath("kl-save-panel");
    // Only the folder is created. Report.txt stays missing, so the start path has to be split into
    // an existing parent and a proposed name.
    fs::create_directories(folder);
    Dictionary arguments;
    arguments.set("start", Value((folder / "Report.txt").string()));
    QString directory, proposed;
    test::whenModal<QFileDialog>([&](QFileDialog& dialog) {
        directory = dialog.directory().absolutePath();
        proposed = dialog.selectedFiles().value(0);
        // Rejecting makes the answer empty, and the target is still handed that empty string.
        dialog.reject();
    });
    Target target;
    EXPECT_EQ(ScriptDialogs::argsUserSaveFile(arguments, &target), "");
    EXPECT_EQ(directory.toStdString(), folder.string());
    EXPECT_EQ(proposed.toStdString(), (folder / "Report.txt").string());
    EXPECT_EQ(target.received.toString(), "");
    fs::remove_all(folder);
}

// A script's name made from record data could hold a double quote, which
// the panel read as a list of quoted names: the answer was "Ann".
TEST(ScriptSavePanel, ProposesAPlainNameAndAnswersIt) {
    const fs::path folder = test::scratchPath("kl-save-panel-plain");
    fs::create_directories(folder);
    Dictionary arguments;
    arguments.set("start", Value((folder / "Report on \"Ann\".txt").string()));
    // QFileDialog's accept is protected, so it is invoked by name through the meta-object.
    test::whenModal<QFileDialog>([](QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "accept"); });
    Target target;
    const std::string answered = ScriptDialogs::argsUserSaveFile(arguments, &target);
    // Each double quote has become a single one, both in the proposal and in the path that is
    // answered.
    EXPECT_EQ(answered, (folder / "Report on 'Ann'.txt").string());
    EXPECT_EQ(target.received.toString(), answered);
    fs::remove_all(folder);
}

TEST(ScriptOpenPanel, MultiplePresentHandsTheTargetAList) {
    const fs::path folder = test::scratchPath("kl-open-panel");
    fs::create_directories(folder);
    // An existing-files dialog accepts only a file that is there. The temporary stream closes at
    // the end of this statement, so the text is written before the panel opens.
    std::ofstream(folder / "a.ged") << "0 HEAD\n";
    Dictionary arguments;
    arguments.set("ForFile", Value("files"));
    // The value is false and the panel still allows several files: it is the key's presence that
    // counts.
    arguments.set("multiple", Value(false));
    arguments.set("start", Value(folder.string()));
    // Starts as a mode other than the expected one, so a handler that never ran would fail the
    // check.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    test::whenModal<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.fileMode();
        dialog.selectFile(QString::fromStdString((folder / "a.ged").string()));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    Target target;
    EXPECT_EQ(ScriptDialogs::argsOpenFile(arguments, &target), (folder / "a.ged").string());
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    // The same choice has two forms: the caller gets the plain path, the target an array with one
    // entry. Fatal, because the next line dereferences the array.
    ASSERT_TRUE(target.received.isArray());
    EXPECT_EQ(target.received.array()->size(), 1u);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kl
