// Go to Line driven the way a user drives it: Ctrl+L in a format's window
// opens the panel, a number typed there and Return select that line of the
// template's text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>

#include "../EditorTestSupport.h"
#include "editor/FormatDocument.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "editor/ui/LineFinder.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/UserDefaults.h"

namespace kl {
namespace {

// Drives the shared LineFinder through its panel and checks what it does to a format window's
// text. The fixture opens a scratch copy of the shipped format and fills its text view with twelve
// numbered lines. The tests then press Ctrl+L, type into the panel's field and read back the
// selection, the status text and the count of beeps. The finder is a single shared object that
// outlives each test, so SetUp installs the counting beep and TearDown takes it out again. Focus
// decides the outcome: the text view must have it before Ctrl+L for a line to be selected.
class LineFinderTest : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        UserDefaults::configureStandard("Kinlore Editor", scratch("config"));
        const test::fs::path package = scratch("Sample Format.kfrmt");
        test::fs::copy(test::shippedDefaultFormat(), package, test::fs::copy_options::recursive);
        KXDocController::Prompts prompts;
        prompts.alert = [](const QString& message, const QString&) { ADD_FAILURE() << message.toStdString(); };
        // Answered here so that closing the document in TearDown never waits for a dialog.
        prompts.askSaveChanges = [](const QString&) { return KXDocController::SaveAnswer::DontSave; };
        controller_.setPrompts(prompts);
        FormatDocument* document = controller_.openDocument(package);
        ASSERT_NE(document, nullptr);
        window_ = controller_.windowForDocument(*document);
        // The lambda points into this fixture while the finder lives on, so TearDown has to remove
        // it.
        finder().setBeep([this] { ++beeps_; });
        QString twelve;
        for (int line = 1; line <= 12; ++line) twelve += QString("line %1 of the sample\n").arg(line, 2, 10, QChar('0'));
        view()->setPlainText(twelve);
        focusTextView();
    }
    void TearDown() override {
        finder().setBeep(nullptr);
        if (finder().linePanel()->isVisible()) finder().linePanel()->hide();
        controller_.closeAllDocuments();
        QApplication::processEvents();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        EditorTest::TearDown();
    }
    static LineFinder& finder() { return LineFinder::sharedInstance(); }
    WXColoredTextView* view() const { return window_->textView(); }
    // The window must be active before the view can hold the application's keyboard focus. A
    // failed ASSERT here returns from this helper only; the test goes on.
    void focusTextView() {
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
        view()->setFocus();
        QApplication::processEvents();
    }
    QAction* goToLineItem() const {
        for (QAction* top : window_->menuBar()->actions()) {
            // The menu's title may carry an "&" for its keyboard mnemonic, which is stripped
            // before the comparison.
            if (top->text().remove('&') != "Edit" || !top->menu()) continue;
            // The menu is never really opened, so the signal is sent by hand to let its items be
            // brought up to date before isEnabled() is read.
            emit top->menu()->aboutToShow();
            for (QAction* action : top->menu()->actions())
                if (action->text() == "Go to Line...") return action;
        }
        return nullptr;
    }
    // Ctrl+L in the window, the number typed into the panel, Return.
    void goToLine(const QString& typed) {
        QTest::keyClick(window_, Qt::Key_L, Qt::ControlModifier);
        QApplication::processEvents();
        QWidget* panel = finder().linePanel();
        ASSERT_TRUE(panel->isVisible());
        QLineEdit* field = finder().findLineField();
        // An earlier number must come up selected, so that a user's typing replaces it. The
        // clear() below then makes the typed text exact in any case.
        EXPECT_TRUE(field->hasSelectedText() || field->text().isEmpty());
        field->clear();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString selected() const { return view()->textCursor().selectedText(); }
    int selectionStart() const { return view()->textCursor().selectionStart(); }
    QString status() const { return finder().statusField()->text(); }

    KXDocController controller_;
    FormatWindow* window_ = nullptr;
    int beeps_ = 0;
};

TEST_F(LineFinderTest, SelectsTheTypedLineOrTheLastOneWhenPastTheEnd) {
    QAction* item = goToLineItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    struct Case {
        QString typed;
        QString selection;
        QString status;
    };
    const Case cases[] = {
        {"3", "line 03 of the sample", ""},
        {" 7", "line 07 of the sample", ""},
        {"999", "line 12 of the sample", "Exceeds line count"},
        {"0", "line 12 of the sample", "Exceeds line count"},
        {"12", "line 12 of the sample", ""},
    };
    for (const Case& c : cases) {
        goToLine(c.typed);
        EXPECT_EQ(selected(), c.selection) << c.typed.toStdString();
        EXPECT_EQ(status(), c.status) << c.typed.toStdString();
        EXPECT_EQ(finder().lineString(), c.typed);
    }
    EXPECT_EQ(beeps_, 0);
    // Return hands activation back to the document's window, not just the selection.
    EXPECT_EQ(QApplication::activeWindow(), window_);
}

TEST_F(LineFinderTest, TheLastNumberIsOfferedAgainAndAnEmptyOneChangesNothing) {
    goToLine("5");
    finder().linePanel()->hide();
    focusTextView();
    QTest::keyClick(window_, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(finder().findLineField()->selectedText(), "5");
    view()->setFocus();
    goToLine("");
    EXPECT_EQ(selected(), "line 05 of the sample");
    EXPECT_EQ(beeps_, 0);
}

TEST_F(LineFinderTest, LineOneOfATextStartingWithAFeedIsEmpty) {
    view()->setPlainText("\nsecond\nthird");
    goToLine("1");
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(status(), "");
}

TEST_F(LineFinderTest, WithoutAFocusedTextViewTheItemIsOffAndGoBeeps) {
    goToLine("2");  // opens the panel while the view has the focus
    window_->activateWindow();
    // With the tree focused, no text view is left for the finder to act on.
    window_->findChild<QTreeView*>()->setFocus();
    QApplication::processEvents();
    QAction* item = goToLineItem();
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    QWidget* panel = finder().linePanel();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    EXPECT_FALSE(finder().findLineButton()->isEnabled());
    // Return in the field still reaches the finder.
    QTest::keyClick(finder().findLineField(), Qt::Key_Return);
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(status(), "No text field");
}

TEST_F(LineFinderTest, ThePanelOpensOverItsWindowAndEscapeClosesIt) {
    // A panel never placed yet sits in the screen's corner.
    finder().linePanel()->hide();
    finder().linePanel()->move(0, 0);
    // This puts the window away from the corner, so the panel passes only if opening it moves it.
    window_->move(240, 160);
    focusTextView();
    QTest::keyClick(window_, Qt::Key_L, Qt::ControlModifier);
    QApplication::processEvents();
    QWidget* panel = finder().linePanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(window_->frameGeometry().contains(panel->geometry().center()))
        << "the panel is not in a corner of the screen";

    QTest::keyClick(finder().findLineField(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    EXPECT_EQ(beeps_, 0);
}

// The program's first Go to Line: the finder and its panel are new.
class LineFinderFirstUse : public LineFinderTest {
protected:
    void SetUp() override {
        // This must come before the base SetUp, which sets the beep and would otherwise set it on
        // the finder about to be deleted.
        delete &LineFinder::sharedInstance();
        LineFinderTest::SetUp();
    }
};

TEST_F(LineFinderFirstUse, ThePanelOpensOverItsWindowInTheScreensCornerToo) {
    // The panel's first position, nobody's choice, lies inside the window;
    // left there, the window manager would place the panel anywhere.
    window_->move(0, 0);
    focusTextView();
    QTest::keyClick(window_, Qt::Key_L, Qt::ControlModifier);
    QApplication::processEvents();
    QWidget* panel = finder().linePanel();
    ASSERT_TRUE(panel->isVisible());
    // Qt sets WA_Moved when a widget is given a position by call, so a default position that
    // happens to lie inside the window fails here.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_Moved)) << "the program placed it";
    const QRect window = window_->frameGeometry();
    // Laid out as it shows, the panel may come out a few pixels wider.
    EXPECT_NEAR(panel->frameGeometry().center().x(), window.center().x(), 8) << "across the window's middle";
    EXPECT_GT(panel->frameGeometry().top(), window.top());
    EXPECT_LT(panel->frameGeometry().bottom(), window.center().y()) << "in its upper half";
}

TEST_F(LineFinderTest, ThePanelWritesItsScreenshot) {
    // A number past the end puts the status message into the picture.
    goToLine("999");
    QWidget* panel = finder().linePanel();
    EXPECT_TRUE(panel->grab().save(QString(KL_BINARY_DIR) + "/editor-go-to-line.png"));
}

}  // namespace
}  // namespace kl
