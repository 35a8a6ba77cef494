// The script workspace driven the way a user drives it: File ▸ Script
// Editing Workspace of a format window, script files handed to the program,
// the File, Edit and Templates menus of the workspace window and typing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

#include <deque>

#include "../EditorTestSupport.h"
#include "editor/ScriptEditingDocument.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/UserDefaults.h"

namespace kl {
namespace {

using test::fs::path;
using Answer = ScriptWorkspace::Answer;

// Drives the script workspace through menus and keystrokes, with the dialogs a user would answer
// replaced by recorders. SetUp opens a format from a scratch copy, because its window's File menu
// is one way into the workspace; handing a script file to the controller is the other. Both ways
// refresh `workspace_` and `window_`, which the other helpers dereference unchecked, so a test
// opens something first. Commands then read prepared answers from `chosen_`, `answer_` and
// `runError_` and leave what they asked or reported in `panels_`, `questions_`, `alerts_` and
// `ran_`, which tests compare with the files on disk and the text on screen.
class ScriptWorkspaceTest : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Settings are kept in the scratch folder, so the list of open scripts that the workspace
        // remembers does not mix with the user's own. TearDown switches back to the default
        // domain.
        UserDefaults::configureStandard("Kinlore Editor", scratch("config"));
        KXDocController::Prompts prompts;
        prompts.alert = [this](const QString& message, const QString& information) {
            alerts_.push_back(message + " / " + information);
        };
        prompts.askSaveChanges = [](const QString&) { return KXDocController::SaveAnswer::DontSave; };
        // `runError_` without a value means the run succeeded; a value, even an empty string, is a
        // failure. With `holdAnswer_` set, the callback is kept in `pending_` and the test itself
        // decides when the answer arrives.
        prompts.runScriptInKinlore = [this](const path& file, ScriptWorkspace::Prompts::RunDone done) {
            ran_.push_back(file);
            if (holdAnswer_) pending_ = std::move(done);
            else done(runError_);
        };
        controller_.setPrompts(prompts);
        ScriptWorkspace::Prompts workspace;
        // Each call takes the next path from `chosen_`; an empty queue acts as a cancelled panel.
        // Message, file types and proposed name are joined into one string, so a single comparison
        // checks all three.
        workspace.savePath = [this](const QString& message, const QStringList& types,
                                    const QString& proposed) -> std::optional<path> {
            panels_.push_back(message + " [" + types.join(',') + "] " + proposed);
            if (chosen_.empty()) return std::nullopt;
            const path next = chosen_.front();
            chosen_.pop_front();
            return next;
        };
        // `answer_` is read when the question comes up, so a test can change it between two
        // commands. Only the first text of the question is recorded.
        workspace.askSave = [this](const QString& message, const QString&) {
            questions_.push_back(message);
            return answer_;
        };
        workspace.alert = prompts.alert;
        controller_.setWorkspacePrompts(workspace);
        package_ = scratch("Sample Format.kfrmt");
        // The copy is recursive because a format package is a folder, and it keeps the shipped
        // format out of the tests' reach.
        test::fs::copy(test::shippedDefaultFormat(), package_, test::fs::copy_options::recursive);
        format_ = controller_.openDocument(package_);
        ASSERT_NE(format_, nullptr);
        // One script of each kind, each ending in a newline. The tests spell out these exact texts
        // when they check what was saved.
        test::writeFile(scratch("tidy.klscpt"), "print \"tidy\"\n");
        test::writeFile(scratch("report.py"), "print('report')\n");
    }
    void TearDown() override {
        // A test may leave typed changes behind, and the starting answer Cancel could keep their
        // workspace open. DontSave lets closeAllDocuments finish.
        answer_ = Answer::DontSave;
        controller_.closeAllDocuments();
        QApplication::processEvents();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        EditorTest::TearDown();
    }
    // Finds an item by its visible text. Ampersands are stripped from the menu title only, so the
    // item's text must match exactly, dots included. A missing item records a failure and returns
    // null, which callers have to check.
    static QAction* menuItem(QMainWindow& window, const QString& menuTitle, const QString& text) {
        for (QAction* top : window.menuBar()->actions()) {
            if (top->text().remove('&') != menuTitle || !top->menu()) continue;
            // Qt emits this only when a menu really opens. Sending it by hand lets a menu that
            // fills or enables its items at that moment do so before they are searched.
            emit top->menu()->aboutToShow();
            for (QAction* action : top->menu()->actions())
                if (action->text() == text) return action;
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }
    // A failed ASSERT here leaves only this helper: the calling test is marked as failed but
    // carries on with its next line.
    static void choose(QMainWindow& window, const QString& menuTitle, const QString& text) {
        QAction* action = menuItem(window, menuTitle, text);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
        QApplication::processEvents();
    }
    // Also serves to get valid pointers again after the workspace was closed, since `workspace_`
    // and `window_` still hold the old addresses until then.
    void openWorkspace() {
        choose(*controller_.windowForDocument(*format_), "File", "Script Editing Workspace");
        workspace_ = controller_.theScriptEditor();
        ASSERT_NE(workspace_, nullptr);
        window_ = controller_.windowForDocument(*workspace_);
        ASSERT_NE(window_, nullptr);
    }
    // A script file handed to the program, as the command line does.
    void openScript(const std::string& name) {
        ASSERT_NE(controller_.openDocument(scratch(name)), nullptr) << name;
        workspace_ = controller_.theScriptEditor();
        window_ = controller_.windowForDocument(*workspace_);
        QApplication::processEvents();
    }
    void type(const QString& keys) {
        window_->textView()->setFocus();
        // Line breaks are sent as the Return key, between the pieces. "# top\n" splits into "#
        // top" and an empty piece, so the text is typed, Return is pressed and nothing follows.
        // Typing goes in at the cursor, which the tests expect at the start of a freshly opened
        // script.
        const QStringList lines = keys.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(window_->textView(), Qt::Key_Return);
            QTest::keyClicks(window_->textView(), lines[i]);
        }
        QApplication::processEvents();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& item : workspace_->scripts().templates()) out.push_back(item->name());
        return out;
    }
    // An empty string means that nothing is selected.
    std::string shownName() const {
        const auto item = window_->selectedTemplate();
        return item ? item->name() : std::string();
    }
    std::shared_ptr<Template> script(const std::string& name) const { return workspace_->scripts().objectNamed(name); }

    KXDocController controller_;
    path package_;
    // These three point at objects the controller hands out; the fixture does not delete them.
    FormatDocument* format_ = nullptr;
    ScriptEditingDocument* workspace_ = nullptr;
    FormatWindow* window_ = nullptr;
    std::vector<QString> alerts_;
    std::vector<QString> panels_;
    std::vector<QString> questions_;
    std::deque<path> chosen_;
    Answer answer_ = Answer::Cancel;
    std::vector<path> ran_;
    std::optional<std::string> runError_;
    // Kinlore II answers only when the test says so.
    bool holdAnswer_ = false;
    ScriptWorkspace::Prompts::RunDone pending_;
};

TEST_F(ScriptWorkspaceTest, TheFileMenuShowsTheOneWorkspaceAndScriptFilesOpenInIt) {
    openWorkspace();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->windowTitle().remove("[*]"), "Script Editing Workspace");
    EXPECT_EQ(workspace_->scripts().count(), 0u);
    openScript("tidy.klscpt");
    openScript("report.py");
    openScript("tidy.klscpt");
    // The third open selected the script already there instead of adding a second entry. The names
    // come in sorted order, not in the order of opening.
    EXPECT_EQ(names(), (std::vector<std::string>{"report.py", "tidy.klscpt"}));
    EXPECT_EQ(shownName(), "tidy.klscpt");
    EXPECT_EQ(window_->textView()->toPlainText(), "print \"tidy\"\n");
    // Names come from files: the outline does not edit them.
    const QModelIndex row = window_->outline()->currentIndex();
    EXPECT_FALSE(row.flags() & Qt::ItemIsEditable);

    openWorkspace();
    // The format and the single workspace: scripts are not documents of their own, and the second
    // menu command made no second workspace.
    EXPECT_EQ(controller_.documents().size(), 2u);
    EXPECT_EQ(menuItem(*window_, "Edit", "Close Script") != nullptr, true);
    EXPECT_EQ(menuItem(*window_, "Templates", "New Script...") != nullptr, true);

    type("# changed\n");
    // Red in the outline marks a script with unsaved changes.
    EXPECT_EQ(window_->outline()->model()->data(row, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    window_->resize(900, 560);
    QApplication::processEvents();
    // The picture is for people to look at; the test fails only if it cannot be written.
    EXPECT_TRUE(window_->grab().save(QString(KL_BINARY_DIR) + "/editor-script-workspace.png"));
}

TEST_F(ScriptWorkspaceTest, AnUnreadableScriptIsAlertedAndNotAdded) {
    // The byte E9 followed by a newline is not valid UTF-8, so the file cannot be read as such
    // text.
    test::writeFile(scratch("latin.py"), "# caf\xe9\n");
    EXPECT_EQ(controller_.openDocument(scratch("latin.py")), nullptr);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_TRUE(alerts_[0].contains("latin.py")) << alerts_[0].toStdString();
    // The workspace is opened even though its first script was refused, and it stays empty.
    ASSERT_NE(controller_.theScriptEditor(), nullptr);
    EXPECT_EQ(controller_.theScriptEditor()->scripts().count(), 0u);
}

TEST_F(ScriptWorkspaceTest, TypingMarksTheScriptUnsavedUntilSaveWritesItsFile) {
    openScript("report.py");
    EXPECT_FALSE(window_->isWindowModified());
    type("# top\n");
    EXPECT_FALSE(script("report.py")->scriptSaved());
    EXPECT_TRUE(window_->isWindowModified());
    choose(*window_, "File", "Save");
    EXPECT_EQ(test::readFile(scratch("report.py")), "# top\nprint('report')\n");
    EXPECT_TRUE(script("report.py")->scriptSaved());
    EXPECT_FALSE(window_->isWindowModified());
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(ScriptWorkspaceTest, SaveAsGivesTheScriptItsNewFileNameAndSortsIt) {
    openScript("tidy.klscpt");
    openScript("report.py");
    // `chosen_` is still empty here, so the panel counts as cancelled.
    choose(*window_, "File", "Save As...");
    // Cancelled: nothing changes.
    EXPECT_EQ(panels_.back(), "Save the 'report.py' script to disk [py] report.py");
    chosen_.push_back(scratch("zeta.py"));
    choose(*window_, "File", "Save As...");
    EXPECT_EQ(test::readFile(scratch("zeta.py")), "print('report')\n");
    // As report.py the script stood before tidy.klscpt; under its new name it moves behind it.
    EXPECT_EQ(names(), (std::vector<std::string>{"tidy.klscpt", "zeta.py"}));
    EXPECT_EQ(shownName(), "zeta.py");
    EXPECT_EQ(script("zeta.py")->scriptPath(), scratch("zeta.py").string());
}

TEST_F(ScriptWorkspaceTest, NewScriptWritesANewFileOrResetsTheOpenScriptOfThatFile) {
    openScript("tidy.klscpt");
    type("keep me\n");
    chosen_.push_back(scratch("fresh.py"));
    choose(*window_, "Templates", "New Script...");
    // No name is proposed for a new script, so the recorded string ends in the space after the
    // bracket.
    EXPECT_EQ(panels_.back(), "Create a Python ('.py') or Internal ('.klscpt') Script [py,klscpt] ");
    EXPECT_EQ(shownName(), "fresh.py");
    const std::string written = test::readFile(scratch("fresh.py"));
    EXPECT_NE(written.find("fresh"), std::string::npos) << written;
    EXPECT_EQ(window_->textView()->toPlainText().toStdString(), written);
    // The script typed into beforehand keeps its edit, still unsaved.
    EXPECT_EQ(script("tidy.klscpt")->text(), "keep me\nprint \"tidy\"\n");
    EXPECT_FALSE(script("tidy.klscpt")->scriptSaved());

    type("more\n");
    chosen_.push_back(scratch("fresh.py"));
    choose(*window_, "Templates", "New Script...");
    // Choosing the file of an open script reuses its entry: the count stays at two, and the typed
    // "more" is gone from both file and view.
    EXPECT_EQ(workspace_->scripts().count(), 2u);
    EXPECT_EQ(test::readFile(scratch("fresh.py")).find("more"), std::string::npos);
    EXPECT_EQ(window_->textView()->toPlainText().toStdString(), test::readFile(scratch("fresh.py")));
}

TEST_F(ScriptWorkspaceTest, SaveAndRunSavesAndHasKinloreRunTheFile) {
    openScript("tidy.klscpt");
    type("# run\n");
    choose(*window_, "File", "Save and Run");
    EXPECT_EQ(test::readFile(scratch("tidy.klscpt")), "# run\nprint \"tidy\"\n");
    ASSERT_EQ(ran_.size(), 1u);
    EXPECT_EQ(ran_[0], scratch("tidy.klscpt"));
    EXPECT_TRUE(alerts_.empty());

    // An empty error text still counts as a failure and is shown with a general message; a text of
    // its own is passed on unchanged.
    const struct {
        std::string error;
        QString shown;
    } failures[] = {{"", "Unspecified error"}, {"Kinlore II is not running", "Kinlore II is not running"}};
    for (const auto& failure : failures) {
        runError_ = failure.error;
        choose(*window_, "File", "Save and Run");
        ASSERT_FALSE(alerts_.empty());
        EXPECT_EQ(alerts_.back(), "The script to run the selected script in Kinlore II failed. / " + failure.shown);
    }

    // Kinlore II still starting: the command returns before it answers and
    // the window goes on; a failure is told once the answer comes.
    holdAnswer_ = true;
    const std::size_t told = alerts_.size();
    choose(*window_, "File", "Save and Run");
    // The command has returned while its callback is still waiting, which shows that it does not
    // block on the answer.
    ASSERT_TRUE(pending_);
    type("# more\n");
    EXPECT_EQ(alerts_.size(), told);
    pending_("Kinlore II did not start");
    ASSERT_EQ(alerts_.size(), told + 1);
    EXPECT_EQ(alerts_.back(), "The script to run the selected script in Kinlore II failed. / Kinlore II did not start");
}

// Another program changed the script's file while it was open: the file
// is never overwritten with the workspace's older text unasked. An
// untouched script takes the file's text (and Save and Run runs it); one
// with changes of its own asks which text wins.
TEST_F(ScriptWorkspaceTest, AScriptChangedOnDiskIsReloadedOrAskedAboutBeforeItIsSaved) {
    openScript("tidy.klscpt");
    test::writeFile(scratch("tidy.klscpt"), "print \"changed outside\"\n");
    choose(*window_, "File", "Save and Run");
    EXPECT_TRUE(questions_.empty()) << "nothing of the workspace's own is lost";
    EXPECT_EQ(test::readFile(scratch("tidy.klscpt")), "print \"changed outside\"\n");
    EXPECT_EQ(window_->textView()->toPlainText().toStdString(), "print \"changed outside\"\n");
    EXPECT_EQ(ran_, std::vector<path>{scratch("tidy.klscpt")});
    EXPECT_TRUE(script("tidy.klscpt")->scriptSaved());

    // With changes typed here: Cancel keeps both texts as they are.
    type("mine\n");
    // Written after the typing, so both sides now differ from the text last loaded.
    test::writeFile(scratch("tidy.klscpt"), "outside 1\n");
    answer_ = Answer::Cancel;
    choose(*window_, "File", "Save");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_.back(),
              "The script 'tidy.klscpt' has been changed by another program since it was opened or saved here.");
    EXPECT_EQ(test::readFile(scratch("tidy.klscpt")), "outside 1\n");
    EXPECT_EQ(window_->textView()->toPlainText().toStdString(), "mine\nprint \"changed outside\"\n");
    EXPECT_FALSE(script("tidy.klscpt")->scriptSaved());
    // Don't Save takes the file's text in place of the workspace's.
    answer_ = Answer::DontSave;
    choose(*window_, "File", "Save");
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(window_->textView()->toPlainText().toStdString(), "outside 1\n");
    EXPECT_TRUE(script("tidy.klscpt")->scriptSaved());
    // Save writes the workspace's text over the file's.
    window_->textView()->moveCursor(QTextCursor::Start);
    type("mine\n");
    // This text is as long as "outside 1\n", so a comparison of file sizes alone would not notice
    // the change.
    test::writeFile(scratch("tidy.klscpt"), "outside 2\n");
    answer_ = Answer::Save;
    choose(*window_, "File", "Save");
    EXPECT_EQ(questions_.size(), 3u);
    EXPECT_EQ(test::readFile(scratch("tidy.klscpt")), "mine\noutside 1\n");
    EXPECT_TRUE(script("tidy.klscpt")->scriptSaved());
    // Written here, the file is the workspace's again: no question.
    type("# more\n");
    choose(*window_, "File", "Save");
    EXPECT_EQ(questions_.size(), 3u);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(ScriptWorkspaceTest, CloseScriptAsksOnlyAboutUnsavedChanges) {
    openScript("report.py");
    openScript("tidy.klscpt");
    choose(*window_, "Edit", "Close Script");
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"report.py"}));

    // Selected explicitly, so the test does not depend on which script the window shows after a
    // close.
    window_->selectTemplate(script("report.py"), &workspace_->scripts());
    type("x");
    // The order matters: Cancel keeps the script and its typed "x", which the Save case then
    // writes before removing the entry.
    const struct {
        Answer answer;
        std::size_t left;
        std::string onDisk;
    } cases[] = {{Answer::Cancel, 1, "print('report')\n"}, {Answer::Save, 0, "xprint('report')\n"}};
    for (const auto& c : cases) {
        answer_ = c.answer;
        choose(*window_, "Edit", "Close Script");
        EXPECT_EQ(questions_.back(),
                  "Would you like to save the 'report.py' script to disk before it is removed from the workspace?");
        EXPECT_EQ(workspace_->scripts().count(), c.left);
        EXPECT_EQ(test::readFile(scratch("report.py")), c.onDisk);
    }
    EXPECT_FALSE(window_->isWindowModified());
}

TEST_F(ScriptWorkspaceTest, ClosingTheWorkspaceWritesChangedScriptsOrStaysOpenAtAFailure) {
    openScript("report.py");
    type("a");
    openScript("tidy.klscpt");
    type("b");
    answer_ = Answer::Save;
    // The first script's folder is gone: nothing after it is written.
    script("report.py")->setScriptPath(scratch("gone/report.py").string());
    choose(*window_, "File", "Close");
    EXPECT_EQ(questions_.back(), "Would like to save all changed scripts before closing the Script Editing Workspace?");
    // One alert, not two: saving stops at the first script that fails, so tidy.klscpt keeps its
    // old text on disk.
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_TRUE(alerts_[0].startsWith("The script 'report.py' could not be saved to disk. / "));
    EXPECT_EQ(test::readFile(scratch("tidy.klscpt")), "print \"tidy\"\n");
    ASSERT_EQ(controller_.theScriptEditor(), workspace_);

    // With the path restored, the second close writes both edits, so the failed attempt lost
    // neither.
    script("report.py")->setScriptPath(scratch("report.py").string());
    choose(*window_, "File", "Close");
    EXPECT_EQ(controller_.theScriptEditor(), nullptr);
    EXPECT_EQ(test::readFile(scratch("report.py")), "aprint('report')\n");
    EXPECT_EQ(test::readFile(scratch("tidy.klscpt")), "bprint \"tidy\"\n");
}

TEST_F(ScriptWorkspaceTest, TheOpenScriptsComeBackWithTheirSelectionsAndDeletedOnesAreDropped) {
    openScript("report.py");
    openScript("tidy.klscpt");
    // The anchor is set at 2 and the cursor moved to 5, giving a selection that differs from the
    // default and can be recognised after reopening.
    QTextCursor cursor = window_->textView()->textCursor();
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    window_->textView()->setTextCursor(cursor);
    choose(*window_, "File", "Close");
    ASSERT_EQ(controller_.theScriptEditor(), nullptr);
    test::fs::remove(scratch("report.py"));

    openWorkspace();
    QApplication::processEvents();
    EXPECT_EQ(names(), (std::vector<std::string>{"tidy.klscpt"}));
    // A remembered script whose file has been deleted is dropped without telling the user.
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(shownName(), "tidy.klscpt");
    EXPECT_EQ(window_->textView()->textCursor().selectionStart(), 2);
    EXPECT_EQ(window_->textView()->textCursor().selectionEnd(), 5);
    // The dropped entry is gone from the next remembered list.
    choose(*window_, "File", "Close");
    // Read after the second close; the first close had two scripts open, so a size of one shows
    // that the list was written anew.
    const auto remembered = UserDefaults::standard().arrayForKey(ScriptEditingDocument::workspaceKey);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->size(), 1u);
}

}  // namespace
}  // namespace kl
