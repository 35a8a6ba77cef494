// Alerts as the user meets them: which buttons a run alert shows, in which
// order, and what pressing each answers; OK alerts as sheets on a window;
// the dark-mode test and the notifications of a theme change; the
// placement of document windows and the print-margins accessory.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>

#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "app/CascadePoints.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/AppDrawing.h"
#include "app/ui/PrintMarginsView.h"
#include "app/ui/ThemeWatcher.h"
#include "app/ui/WindowCascade.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace kl {
namespace {

using test::processUntil;
using test::whenModal;
using Title = std::optional<std::string>;

// The texts come back without '&', which Qt uses to mark a button's shortcut letter, so a title
// compares equal whether or not a letter was marked. The order is that of box.buttons().
std::vector<std::string> buttonTexts(QMessageBox& box) {
    std::vector<std::string> texts;
    for (QAbstractButton* button : box.buttons()) texts.push_back(button->text().remove('&').toStdString());
    return texts;
}

// One row of the table below: the three titles handed to the alert, the buttons expected from
// them, the one to press and the answer expected. An empty Title stands for a button that is not
// asked for, so shown can be shorter than three and press counts in shown, not in def, alt, other.
struct RunCase {
    // It becomes the end of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* label;
    Title def, alt, other;
    std::vector<std::string> shown;
    int press;  // index into shown; -1 presses Escape
    int answer;
};

class RunAlertTest : public ::testing::TestWithParam<RunCase> {};

// runCriticalAlert returns only once its box is closed, so the code that presses the button is
// handed to whenModal beforehand. It copies what it sees into shown and icon, and the checks run
// after the alert has returned. Had the box never come up, shown would still be empty and the
// first check would fail.
TEST_P(RunAlertTest, ShowsTheGivenTitlesAndAnswersByPosition) {
    const auto& c = GetParam();
    std::vector<std::string> shown;
    std::string icon;
    whenModal<QMessageBox>([&](QMessageBox& box) {
        shown = buttonTexts(box);
        icon = box.icon() == QMessageBox::Critical ? "critical" : "other";
        // Escape is played by reject(). The return is needed: -1 cast to std::size_t below would
        // index far outside shown.
        if (c.press < 0) {
            box.reject();
            return;
        }
        // The button is looked up by its title, so the answer is tied to what the user reads. The
        // loop runs over a list returned by value, so the click that closes the box does not
        // disturb it.
        for (QAbstractButton* button : box.buttons())
            if (button->text().remove('&').toStdString() == c.shown[static_cast<std::size_t>(c.press)]) button->click();
    });
    const int answer = AppAlerts::runCriticalAlert("Unsaved changes", "Save them?", c.def, c.alt, c.other);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(icon, "critical");
    EXPECT_EQ(answer, c.answer);
}

// Answers count from 1000 by position among the buttons shown, not by parameter: "Replace" and
// "Keep" without an alternate put "Keep" second, so it answers 1001 and not 1002. A lone alternate
// title likewise answers 1000, and three empty titles give an "OK" button. Escape answers as
// "Cancel" does, here 1002.
INSTANTIATE_TEST_SUITE_P(
    Buttons, RunAlertTest,
    ::testing::Values(RunCase{"onlyAlternate", {}, "Quit", {}, {"Quit"}, 0, 1000},
                      RunCase{"noTitlesShowsOK", {}, {}, {}, {"OK"}, 0, 1000},
                      RunCase{"threeDefault", "Save", "Don't Save", "Cancel", {"Save", "Don't Save", "Cancel"}, 0, 1000},
                      RunCase{"threeAlternate", "Save", "Don't Save", "Cancel", {"Save", "Don't Save", "Cancel"}, 1, 1001},
                      RunCase{"threeOther", "Save", "Don't Save", "Cancel", {"Save", "Don't Save", "Cancel"}, 2, 1002},
                      RunCase{"escapeIsCancel", "Save", "Don't Save", "Cancel", {"Save", "Don't Save", "Cancel"}, -1, 1002},
                      RunCase{"defaultAndOther", "Replace", {}, "Keep", {"Replace", "Keep"}, 1, 1001}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RunInfoAlert, IsInformationalAndShowsTheInformativeText) {
    // NoIcon is a start value that the check below cannot accept, so the test fails if the box is
    // never seen.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text, informative;
    whenModal<QMessageBox>([&](QMessageBox& box) {
        icon = box.icon();
        text = box.text();
        informative = box.informativeText();
        box.buttons().front()->click();
    });
    EXPECT_EQ(AppAlerts::runInfoAlert("Done", "All 3 files", "OK"), 1000);
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(text, "Done");
    EXPECT_EQ(informative, "All 3 files");
}

// With a window the alert returns at once and the box lives on as a child of that window, which is
// how findChildren gets hold of it. No whenModal is needed, since nothing blocks.
TEST(SimpleOKAlert, OnAWindowIsAWindowModalSheetThatGoesAwayWhenClosed) {
    QMainWindow window;
    window.show();
    AppAlerts::criticalAlert("The file could not be saved", std::nullopt, &window);
    auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    // A QPointer turns null when its object is destroyed, so the last check can tell that the box
    // was deleted and not merely hidden. That may take a turn of the event loop, hence
    // processUntil.
    QPointer<QMessageBox> box = boxes.front();
    EXPECT_TRUE(box->isVisible());  // open() did not block
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->informativeText().isEmpty());
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().front()->click();
    EXPECT_TRUE(processUntil([&] { return box.isNull(); }));
}

// The sheet returns before it is answered and reports through the callback. The callback writes to
// the local answer by reference, so the sheet has to be answered while this test still runs.
TEST(AlertSheet, HandsTheAnswerOverWhenAButtonIsPressed) {
    QMainWindow window;
    window.show();
    int answer = 0;
    AppAlerts::beginAlertSheet(&window, AlertButtons::Critical, "Do you want to save the changes?", std::nullopt,
                               AlertButtons("Save", "Don't Save", "Cancel"), [&](int response) { answer = response; });
    auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    QPointer<QMessageBox> box = boxes.front();
    EXPECT_EQ(buttonTexts(*box), (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_EQ(answer, 0);  // nothing answered before a button is pressed
    // Index 1 is "Don't Save", the second title, so the answer is 1000 + 1. It is checked straight
    // after the click with no events processed between, so the callback has to run within the
    // click itself.
    box->buttons()[1]->click();
    EXPECT_EQ(answer, 1001);
    EXPECT_TRUE(processUntil([&] { return box.isNull(); }));
}

// A null window leaves nothing to attach a sheet to, so infoAlert blocks until its box is closed.
// The closing click must therefore be arranged first, and seen stays false unless it ran.
TEST(SimpleOKAlert, WithoutAWindowRunsModally) {
    bool seen = false;
    whenModal<QMessageBox>([&](QMessageBox& box) {
        seen = box.windowModality() == Qt::ApplicationModal && box.icon() == QMessageBox::Information;
        box.buttons().front()->click();
    });
    AppAlerts::infoAlert("Nothing to do", "really", nullptr);
    EXPECT_TRUE(seen);
}

// ---- appearance

class PaletteScope {
public:
    // The old palette is copied in the initializer, before the body replaces it; the other way
    // round there would be nothing to go back to. The palette belongs to the whole application, so
    // without the destructor it would leak into later tests.
    explicit PaletteScope(const QPalette& palette) : saved_(QApplication::palette()) { QApplication::setPalette(palette); }
    ~PaletteScope() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// Only the window colour and its text colour are set, dark at 30 and light at 230. The light
// palette turns the contrast round with 240 and 10.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    return palette;
}

QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, QColor(10, 10, 10));
    return palette;
}

// The inner block ends the dark scope first, so the palette from before the test is back when the
// light scope saves it.
TEST(DarkMode, FollowsThePalette) {
    {
        PaletteScope dark(darkPalette());
        EXPECT_TRUE(AppAlerts::isDarkMode());
    }
    PaletteScope light(lightPalette());
    EXPECT_FALSE(AppAlerts::isDarkMode());
}

TEST(ThemeWatcherTest, APaletteChangeSetsTheDarkFlagThenPostsTheThreeNotificationsInOrder) {
    // Declared first and so destroyed last: by the time the old palette is put back, the watcher
    // and the observations are gone and cannot write to flags or posted any more. Starting from
    // light also makes the later switch to dark a real change.
    PaletteScope light(lightPalette());
    std::vector<bool> flags;
    std::vector<std::string> posted;
    ThemeWatcher watcher([&](bool dark) { flags.push_back(dark); });
    auto& center = NotificationCenter::defaultCenter();
    std::vector<Observation> observations;
    // The handlers take name by value, since the loop variable no longer exists when they run.
    for (const char* name :
         {"Editing Font Changed Notification", "Source Font Changed Notification", "Tree Color Changed Notification"})
        observations.push_back(center.addObserver(name, nullptr, [&, name](const Notification&) {
            posted.push_back(name);
        }));
    // The palette is set directly here; the destructor of light undoes this change too, as it
    // saved the palette from before the test.
    QApplication::setPalette(darkPalette());
    EXPECT_TRUE(processUntil([&] { return posted.size() == 3; }));
    // Exactly one entry: the single palette change must call the setter once, with true.
    EXPECT_EQ(flags, std::vector<bool>{true});
    EXPECT_EQ(posted, (std::vector<std::string>{"Editing Font Changed Notification",
                                                "Source Font Changed Notification",
                                                "Tree Color Changed Notification"}));
}

// ---- window placement

// Windows that keep no frame name (panels, dialogs, child windows) open on
// the screen too: one placed below its bottom edge and one larger than the
// free area are moved and shrunk into it when they show.
TEST(WindowCascadeTest, EveryWindowOpensInsideTheScreensFreeArea) {
    WindowCascade::keepWindowsOnScreen();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget panel(nullptr, Qt::Tool);
    // On a free area of 800 by 800 from (0, 0), right() and bottom() are 799, as QRect counts the
    // last pixel. The panel then starts at (699, 759) and would reach 998 and 958, so moving it is
    // enough.
    panel.setGeometry(free.right() - 100, free.bottom() - 40, 300, 200);
    QDialog large;
    // Wider and higher than the free area by 300, so no move alone can make it fit; it has to
    // shrink.
    large.setGeometry(free.x() + 20, free.y() + 20, free.width() + 300, free.height() + 300);
    for (QWidget* window : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&large)}) {
        window->show();
        QApplication::processEvents();
        // The frame is checked, not the contents, so a title bar or border outside the free area
        // would count as a failure.
        EXPECT_TRUE(free.contains(window->frameGeometry()))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        window->hide();
    }
}

TEST(WindowCascadeTest, ASecondWindowCascadesAndDoesNotTakeTheSavedFrame) {
    // The cascade points are shared by the whole process and the frame is kept in the user
    // defaults, so both are cleared; a leftover of either could move the first window away from
    // (120, 80).
    CascadePoints::shared().clear();
    const std::string name = "CascadeTestIndex";
    UserDefaults::standard().removeObjectForKey(WindowCascade::defaultsKey(name));
    QMainWindow first, second;
    first.setGeometry(120, 80, 400, 300);
    WindowCascade::setWindowFrameAutosaveNameOrCascade(&first, name);
    first.show();
    EXPECT_EQ(first.pos(), QPoint(120, 80));
    // This place is meant to be overruled: the second window opens one step right of and below the
    // first, not at (10, 10).
    second.setGeometry(10, 10, 200, 100);
    WindowCascade::setWindowFrameAutosaveNameOrCascade(&second, name);
    second.show();
    EXPECT_EQ(second.pos(), QPoint(120 + CascadePoints::step, 80 + CascadePoints::step));

    // Only the owner of the name writes its frame.
    first.move(150, 90);
    // The saved frame is compared with geometry(), which leaves out the window's frame, whereas
    // pos() includes it. Saving may need events to be processed, so the check is repeated.
    EXPECT_TRUE(processUntil([&] {
        const auto saved = WindowCascade::savedFrame(name, UserDefaults::standard());
        return saved && saved->topLeft() == first.geometry().topLeft();
    }));
    // Moving and closing are the moments when a window could write its frame. The events are then
    // processed, so that a wrong write would have happened before the saved frame is read.
    second.move(600, 600);
    second.close();
    QApplication::processEvents();
    const auto saved = WindowCascade::savedFrame(name, UserDefaults::standard());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->topLeft(), first.geometry().topLeft());
}

TEST(WindowCascadeTest, ANewOwnerOpensWithTheSavedFrame) {
    CascadePoints::shared().clear();
    const std::string name = "CascadeTestBrowser";
    // A frame on the screen (the test screen is 800 by 800).
    WindowCascade::saveFrame(name, QRect(100, 150, 640, 480), UserDefaults::standard());
    QMainWindow window;
    WindowCascade::setWindowFrameAutosaveNameOrCascade(&window, name);
    EXPECT_EQ(window.geometry(), QRect(100, 150, 640, 480));
    // A stored text that does not describe a frame must read as no frame at all, not as some
    // rectangle.
    UserDefaults::standard().setObject("12 x 3", WindowCascade::defaultsKey(name));
    EXPECT_FALSE(WindowCascade::savedFrame(name, UserDefaults::standard()));
}

// ---- drag images

TEST(AppDrawingTest, TheImageOfATextHasItsNaturalSizeAndShowsIt) {
    QFont font = QApplication::font();
    const QImage image = AppDrawing::imageWithString("@I12@ John /Smith/", font);
    EXPECT_EQ(image.size(), QFontMetrics(font).size(0, "@I12@ John /Smith/"));
    // One pixel that is not fully transparent proves that something was drawn; both loops stop at
    // the first one found.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
    EXPECT_TRUE(drawn);
    // An image without width or height is null in Qt, so an empty text must still give at least
    // one pixel, and that pixel is see-through.
    const QImage empty = AppDrawing::imageWithString("");
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(qAlpha(empty.pixel(0, 0)), 0);
    // Several lines stack: the image grows downwards.
    EXPECT_GT(AppDrawing::imageWithString("a\nb", font).height(), AppDrawing::imageWithString("a", font).height());
}

// ---- print margins

TEST(PrintMarginsViewTest, FillsFromAndWritesBackTheFourMargins) {
    PrintMarginsView view;
    // BottomMargin is left out on purpose, and the values mix whole numbers with a fraction, so
    // the fields must cope with both kinds and with a missing key.
    Dictionary info{{"LeftMargin", 36}, {"RightMargin", 54.5}, {"TopMargin", 72}, {"Orientation", 1}};
    view.fillMarginsCtrl(info);
    EXPECT_DOUBLE_EQ(view.leftMgnFld()->value(), 36);
    EXPECT_DOUBLE_EQ(view.rightMgnFld()->value(), 54.5);
    EXPECT_DOUBLE_EQ(view.topMgnFld()->value(), 72);
    EXPECT_DOUBLE_EQ(view.bottomMgnFld()->value(), 0);  // missing
    view.bottomMgnFld()->setValue(18);
    // The field limits the value to its range, so -5 becomes 0 and is written back as 0; the
    // earlier 36 is not kept.
    view.leftMgnFld()->setValue(-5);  // refused by the field
    // The same dictionary is written to, so BottomMargin is added as a new key and RightMargin,
    // which was not edited, returns as 54.5.
    view.readMarginsView(info);
    EXPECT_DOUBLE_EQ(info.get("LeftMargin")->toReal(), 0);
    EXPECT_DOUBLE_EQ(info.get("BottomMargin")->toReal(), 18);
    EXPECT_DOUBLE_EQ(info.get("RightMargin")->toReal(), 54.5);
    EXPECT_EQ(info.get("Orientation")->toInteger(), 1);  // other settings untouched
}

}  // namespace
}  // namespace kl
