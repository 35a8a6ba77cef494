/*
 * Drives the preferences window with simulated clicks and keys, then checks what reaches the
 * stored defaults and register a. The tests differ in when a setting counts: the date format works
 * at each keystroke with the window still open, the century, span style and day order are read
 * back after it closes, and a pending choice is stored when the application ends. The last test
 * puts its own handlers in place of those that open help and web pages, and takes them out again.
 */
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>

#include "CalculatorTestSupport.h"
#include "calculator/TPPreferences.h"
#include "calculator/ui/PreferencesController.h"
#include "app/AppController.h"
#include "app/ui/HelpViewer.h"
#include "foundation/NotificationCenter.h"

namespace kl::test {
namespace {

class CalculatorPreferences : public CalculatorTest {
protected:
    tempolin::PreferencesController& open() { return openPreferences(); }
    // Reads the defaults, not the window's controls, so a check sees only what has really been
    // stored.
    std::int64_t stored(const char* key) { return UserDefaults::standard().integerForKey(key); }
};

// The defaults hold the century as a year while the field shows hundreds: 2000 shows as 20, and 0
// means the box is off.
struct CenturyCase {
    const char* name;
    int storedBefore;
    const char* shownInField;
    bool check;
    const char* typed;  // nullptr: the field is left alone
    int storedAfter;
};

class CalculatorCentury : public CalculatorPreferences, public ::testing::WithParamInterface<CenturyCase> {};

TEST_P(CalculatorCentury, IsStoredInYearsWhenTheWindowCloses) {
    const CenturyCase& c = GetParam();
    UserDefaults::standard().setObject(Value(c.storedBefore), tempolin::kAssumedCentury);
    tempolin::PreferencesController& preferences = open();
    EXPECT_EQ(preferences.centuryFld()->text().toStdString(), c.shownInField);
    EXPECT_EQ(preferences.centuryCheck()->isChecked(), c.storedBefore != 0);
    // A click toggles the box, so it is clicked only where its state differs from the one wanted:
    // a stored 1950 has it checked already and gets no click.
    if (preferences.centuryCheck()->isChecked() != c.check) QTest::mouseClick(preferences.centuryCheck(), Qt::LeftButton);
    EXPECT_EQ(preferences.centuryFld()->isEnabled(), c.check);
    if (c.typed) {
        // With the text selected, the typed digits replace the 0 shown instead of joining it.
        preferences.centuryFld()->selectAll();
        QTest::keyClicks(preferences.centuryFld(), c.typed);
    }
    preferences.close();
    // Closing stores the field's number times 100 even if nobody touched it: 1950 shows as 19 and
    // comes back as 1900.
    EXPECT_EQ(stored(tempolin::kAssumedCentury), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(Calculator, CalculatorCentury,
                         ::testing::Values(CenturyCase{"TurnedOff", 2000, "20", false, nullptr, 0},
                                           CenturyCase{"TurnedOnWith19", 0, "0", true, "19", 1900},
                                           CenturyCase{"HalfCenturyRoundsDown", 1950, "19", true, nullptr, 1900}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalculatorPreferences, EveryKeystrokeOfTheFormatReformatsTheDateInA) {
    type("1 MAR 1900");
    // Return makes a read the text as a date, so the format changes below have a value to show
    // anew.
    QTest::keyClick(a(), Qt::Key_Return);
    tempolin::PreferencesController& preferences = open();
    preferences.formatFld()->selectAll();
    QTest::keyClick(preferences.formatFld(), Qt::Key_Backspace);
    // Each step adds one character to the emptied format. The blank after %y does not show until
    // something follows it: "%y %" gives "1900 %".
    const std::pair<char, const char*> steps[] = {{'%', "%"}, {'y', "1900"}, {' ', "1900"}, {'%', "1900 %"},
                                                  {'M', "1900 MAR"}};
    for (const auto& [key, shown] : steps) {
        QTest::keyClicks(preferences.formatFld(), QString(QChar(key)));
        EXPECT_EQ(text(TPModel::kA), shown) << "after " << key;
    }
    EXPECT_EQ(UserDefaults::standard().stringForKey(tempolin::kDateDisplayFormat), "%y %M");
}

TEST_F(CalculatorPreferences, LeavingTheWindowTellsTheCalculatorItsSpanStyleAndDayOrder) {
    tempolin::PreferencesController& preferences = open();
    // Places in the popup count from 0 and the stored tags from 1, so place 2 is tag 3, years and
    // days: 400d is 365 + 35 days, shown as 1y 35d.
    preferences.timePopup()->setCurrentIndex(2);
    QTest::mouseClick(preferences.assumeMmdd()->button(0), Qt::LeftButton);
    preferences.close();
    EXPECT_EQ(stored(tempolin::kTimeDisplayTag), 3);
    EXPECT_EQ(stored(tempolin::kAssumedMonthDayOrder), 0);
    enter("400d");
    EXPECT_EQ(text(TPModel::kA), "1y 35d");
    enter("3/1/1900");
    EXPECT_EQ(text(TPModel::kA), "1 MAR 1900") << "month first";
}

TEST_F(CalculatorPreferences, QuittingStoresPendingSettingsWithoutAnnouncingThem) {
    int announced = 0;
    Observation observation = NotificationCenter::defaultCenter().addObserver(
        tempolin::kPrefsJustChanged, nullptr, [&announced](const Notification&) { ++announced; });
    tempolin::PreferencesController& preferences = open();
    preferences.timePopup()->setCurrentIndex(4);
    // Closing the calculator ends the application.
    QTimer::singleShot(0, &window(), [this] { window().close(); });
    // The zero timer fires only once this loop runs, so the window closes inside exec() and can
    // end it; the preferences window is still open then.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(stored(tempolin::kTimeDisplayTag), 5);
    EXPECT_EQ(announced, 0);
}

// Help and the web pages open in the user's browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // called "open".
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(CalculatorPreferences, HelpAndWebPagesOpenInTheBrowser) {
    std::vector<std::string> help;
    ::kl::AppController::setAddressOpener([&](const std::string& address) { help.push_back(address); });
    OpenedUrls opened;
    QDesktopServices::setUrlHandler("https", &opened, "open");
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == "Tempolin Help") action->trigger();
    click(window().visitKinlore());
    QDesktopServices::unsetUrlHandler("https");
    ::kl::AppController::setAddressOpener(nullptr);
    // A failed ASSERT leaves the test at once. Both handlers refer to locals of this test, so they
    // are taken out before the first one.
    ASSERT_EQ(help.size(), 1u);
    const QUrl page(QString::fromStdString(help[0]));
    EXPECT_TRUE(page.toLocalFile().endsWith("TPHelp/index.html"));
    EXPECT_TRUE(QFileInfo::exists(page.toLocalFile())) << page.toLocalFile().toStdString();
    EXPECT_EQ(tempolin_->helpViewer(), nullptr) << "the browser took the page";
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0].toString().toStdString(), TPController::kKinloreSite);
}

}  // namespace
}  // namespace kl::test

#include "PreferencesTest.moc"
