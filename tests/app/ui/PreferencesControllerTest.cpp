// The preferences window as the user reaches it: File ▸ Preferences… of a
// running Kinlore II, its controls writing their defaults at once, and the
// helper table rewriting "Helper Applications".
#include <gtest/gtest.h>

#include <QApplication>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QColorDialog>
#include <QFontDialog>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "UiTestSupport.h"
#include "app/AppController.h"
#include "app/EditingPrefs.h"
#include "app/LibraryFolder.h"
#include "app/ui/KinloreApplication.h"
#include "app/ui/PreferencesController.h"
#include "app/ui/WindowCascade.h"
#include "cells/MultimediaCell.h"
#include "dates/DateBridge.h"
#include "foundation/NotificationCenter.h"
#include "script/Templates.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Starts a whole application for each test and opens its preferences through the menu action, so a
// test begins with a visible window showing the settings in defaults. The window pointer comes
// from the application and must not be used once TearDown has reset it.
class PreferencesWindow : public test::AppHome {
protected:
    // The base SetUp runs first because the application is built on *defaults. Every later step
    // needs the one before it: launch, then the empty window, then its menu action, then the
    // preferences window.
    void SetUp() override {
        AppHome::SetUp();
        application = std::make_unique<KinloreApplication>(*defaults);
        // Empty presenters take the place of the application's own, so a message during the test
        // shows nothing and waits for nobody.
        application->setAlertPresenter([](const std::string&, const std::string&) {});
        application->setInfoPresenter([](const std::string&, const std::string&) {});
        ASSERT_TRUE(application->launch());
        // The empty window needn't exist yet when launch returns, so the event loop is run until
        // it does. The preferences window is awaited in the same way below.
        ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() != nullptr; }));
        QAction* item = nullptr;
        // The action is found by its visible text, including the single ellipsis character, so
        // renaming the menu item makes SetUp fail here.
        for (QAction* action : application->emptyWindow()->findChildren<QAction*>())
            if (action->text() == "Preferences…") item = action;
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_TRUE(test::spinUntil([&] { return application->preferences() && application->preferences()->isVisible(); }));
        window = application->preferences();
    }
    void TearDown() override {
        // The date display settings are global, and tests here change them through the style
        // menus. Setting them back keeps later tests in the same process from seeing another date
        // style. The application goes before the base TearDown because it was built on the
        // defaults of that base.
        initDateDisplaySettings("%e %d %M %y %b", false, 20, 2, false);
        application.reset();
        AppHome::TearDown();
    }
    template <class W>
    W* tagged(int tag) const {
        // The isValid check matters for tag 0: a widget without the property would convert to 0
        // and be taken for a match. The first match wins, and nullptr means no widget of type W
        // carries the tag.
        for (W* widget : window->findChildren<W*>())
            if (widget->property("tag").isValid() && widget->property("tag").toInt() == tag) return widget;
        return nullptr;
    }

    std::unique_ptr<KinloreApplication> application;
    PreferencesController* window = nullptr;
};

TEST_F(PreferencesWindow, OpensFromTheFileMenuOnceAndShowsTheStoredSettings) {
    EXPECT_EQ(window->currentTabIndex(), 0);
    EXPECT_TRUE(tagged<QCheckBox>(Preferences::ReuseWindows)->isChecked());
    // At 61 the prompt button is disabled; ControlsWriteTheirDefaultsAtOnce moves the slider to 15
    // and expects it enabled.
    EXPECT_EQ(window->autoSaveTimeSlider()->value(), 61);
    EXPECT_FALSE(window->autoSavePromptBtn()->isEnabled());
    EXPECT_EQ(tagged<QComboBox>(Preferences::DateWordsFormat)->currentIndex(), 3);
    EXPECT_TRUE(window->sampleDatesText()->text().startsWith("Current: "));
    window->resize(720, 520);
    // The picture goes to the build folder for people to look at. The test checks only that it
    // could be saved and compares it with nothing.
    const fs::path shot = fs::path(KL_BINARY_DIR) / "preferences-window.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));
    // Showing the preferences again must bring back the same object, not a second window.
    application->showPreferences();
    EXPECT_EQ(application->preferences(), window);
}

// Restore… asks first; OK restores the System library and reopens the
// format from it once, Cancel leaves both alone.
TEST_F(PreferencesWindow, RestoreFinishesOnceAndNotAfterCancel) {
    // Two probes tell what Restore… did: version.plist, deleted beforehand, returns only if files
    // are restored, and a mark set in memory vanishes only if the format is read again.
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    QPushButton* restore = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == "Restore…") restore = button;
    ASSERT_NE(restore, nullptr);
    // A mark in the loaded format goes only when the format is read again.
    const auto mark = [library](const char* text) {
        // The dictionary is copied, extended and handed back whole, so the other templates stay as
        // loaded. Nothing here writes the mark to disk, which is why a fresh read loses it.
        Dictionary all = library->templates().templatesByName();
        all.set("Marked Editing.txt", Value(text));
        library->templates().setTemplatesByName(std::move(all));
    };
    const auto marked = [library] { return library->templates().templatesByName().get("Marked Editing.txt") != nullptr; };
    const fs::path version = library->rootLibraryFile("version.plist");
    ASSERT_TRUE(fs::exists(version));
    // Every turn the event loop has queued, so a step left for later runs.
    const auto settle = [] {
        // One round isn't enough, since a handled event can queue another; ten rounds give such
        // chains room to finish.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    };
    const auto answer = [](const QString& button) {
        // The answer has to be arranged before the click, because the modal dialog holds up
        // click() until somebody answers it. The button is looked up by its text, and a missing
        // one is reported as a failure.
        test::whenModal<QDialog>([button](QDialog& ask) {
            for (QPushButton* choice : ask.findChildren<QPushButton*>())
                if (choice->text() == button) return choice->click();
            ADD_FAILURE() << "no button " << button.toStdString();
        });
    };

    fs::remove(version);
    mark("before");
    answer("Cancel");
    restore->click();
    settle();
    EXPECT_FALSE(fs::exists(version)) << "nothing restored after Cancel";
    EXPECT_TRUE(marked()) << "nor the format read again";

    answer("OK");
    restore->click();
    // Both checks come straight after click(), before any settle, so the restore has to be
    // complete by the time the click returns.
    EXPECT_TRUE(fs::exists(version));
    EXPECT_FALSE(marked()) << "the format is read from the restored library";
    // The mark is set anew after the restore. If a second reading were still queued, settle would
    // run it and the mark would be gone.
    mark("after");
    settle();
    EXPECT_TRUE(marked()) << "the restore finished once, not again later";
}

TEST_F(PreferencesWindow, TheDateStylesNameGEDCOMOnceWithLinesBetweenTheGroups) {
    QComboBox* styles = tagged<QComboBox>(Preferences::DateStyle);
    ASSERT_NE(styles, nullptr);
    int gedcom = 0;
    // Each comparison adds 0 or 1, so the sum counts the items named GEDCOM.
    for (int item = 0; item < styles->count(); ++item) gedcom += styles->itemText(item) == "GEDCOM";
    EXPECT_EQ(gedcom, 1);
    EXPECT_EQ(styles->count(), 25) << "the items keep the stored style's numbers";
    // Qt marks a combo box separator with this accessible description. The lines take up indexes
    // 10 and 15 themselves, so the first style after the upper line is number 11, the one checked
    // and stored below.
    for (int line : {10, 15})
        EXPECT_EQ(styles->itemData(line, Qt::AccessibleDescriptionRole).toString(), "separator") << line;
    EXPECT_EQ(styles->itemText(11), "1985 May 25");
    // Combo boxes emit activated only for a user's choice, not for setCurrentIndex, so the tests
    // emit it themselves to stand for a click on the item.
    emit styles->activated(11);
    EXPECT_EQ(defaults->integerForKey("GEDCOM Date Style"), 11);
}

TEST_F(PreferencesWindow, EscapeOrCtrlWClosesIt) {
    // The first key closes the window, so each pass shows it again before sending the next. It is
    // also made the active window, as shortcuts are matched against the active one.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        application->showPreferences();
        ASSERT_TRUE(window->isVisible());
        QApplication::setActiveWindow(window);
        QTest::keySequence(window, keys);
        EXPECT_TRUE(test::spinUntil([&] { return !window->isVisible(); }));
    }
}

TEST_F(PreferencesWindow, ControlsWriteTheirDefaultsAtOnce) {
    std::vector<std::string> posted;
    // The returned observation is kept in a variable for the rest of the test, so the observer is
    // still registered when the slider moves.
    auto observe = NotificationCenter::defaultCenter().addObserver(
        Preferences::resetAutoSaveTimers, nullptr, [&](const Notification& n) { posted.push_back(n.name); });
    tagged<QCheckBox>(Preferences::ReuseWindows)->click();
    EXPECT_FALSE(defaults->boolForKey("Reuse Windows"));

    window->autoSaveTimeSlider()->setValue(15);
    EXPECT_EQ(defaults->integerForKey("Autosave minutes"), 15);
    EXPECT_TRUE(window->autoSavePromptBtn()->isEnabled());
    // Exactly one post in total: the check box click before it posted none, and one move of the
    // slider posts once.
    EXPECT_EQ(posted.size(), 1u);

    QComboBox* words = tagged<QComboBox>(Preferences::DateWordsFormat);
    // The menu index isn't the stored number here: item 6 is stored as 4. The date style menu, by
    // contrast, stores its index as it is.
    words->setCurrentIndex(6);
    emit words->activated(6);
    EXPECT_EQ(defaults->integerForKey("GEDCOM Date Words Format"), 4);

    QComboBox* style = tagged<QComboBox>(Preferences::DateStyle);
    // Style 16 writes the sample date with slashes, and choice 1 in the leading zeros menu pads
    // the month, so 25 May 1985 reads 25/05/1985 and not 25/5/1985.
    emit style->activated(16);
    tagged<QComboBox>(Preferences::DateLeadingZeros)->activated(1);
    EXPECT_TRUE(window->sampleDatesText()->text().contains("25/05/1985")) << window->sampleDatesText()->text().toStdString();
}

TEST_F(PreferencesWindow, RefusedFieldEntriesShowTheStoredValueAgain) {
    window->preferenceTabs()->setCurrentIndex(2);
    QLineEdit* generations = nullptr;
    QLineEdit* padding = nullptr;
    // The two fields are recognised by the stored values they show, 100 and 3. If those defaults
    // change, or another field shows the same text, this search must change too, because the last
    // match wins.
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->text() == "100") generations = field;
        if (field->text() == "3") padding = field;
    }
    ASSERT_NE(generations, nullptr);
    ASSERT_NE(padding, nullptr);
    // The two fields refuse differently: 0 generations is raised to the minimum of 1, which is
    // then stored, while a padding of -4 is dropped and the stored 3 stays.
    generations->setText("0");
    // Setting the text from code doesn't emit editingFinished, so the test emits it as leaving the
    // field would.
    emit generations->editingFinished();
    EXPECT_EQ(defaults->integerForKey("Maximum Generations"), 1);
    EXPECT_EQ(generations->text(), "1");
    padding->setText("-4");
    emit padding->editingFinished();
    EXPECT_EQ(defaults->doubleForKey("Tree Cell Padding"), 3);
    EXPECT_EQ(padding->text(), "3");
}

TEST_F(PreferencesWindow, TheOutsideAddressesShowTheShippedOnesAndTakeOnlyWebAddresses) {
    // The cases run in order on one field and build on each other: the first stores an address
    // without its trailing slash, and the two refused ones expect exactly that address to be still
    // there.
    struct Case {
        const char* typed;
        const char* stored;
    } const cases[] = {
        {"https://search.example/", "https://search.example"},
        {"ftp://search.example", "https://search.example"},  // refused: the last one stays
        {"javascript:alert(1)", "https://search.example"},
        {"", "https://www.familysearch.org"},  // emptied: the shipped one again
    };
    auto* field = window->findChild<QLineEdit*>("Genealogy Search Address");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "https://www.familysearch.org");
    for (const Case& c : cases) {
        field->setText(c.typed);
        emit field->editingFinished();
        // The default and the field are both checked, since a refused entry must not stay on
        // screen as if it had been stored.
        EXPECT_EQ(defaults->stringForKey("Genealogy Search Address"), c.stored) << c.typed;
        EXPECT_EQ(field->text().toStdString(), c.stored) << c.typed;
    }
    auto* download = window->findChild<QLineEdit*>("Tempolin Download Address");
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->text(), "https://kinlore.org/KLDown.html");
}

TEST_F(PreferencesWindow, HelperTableRewritesTheHelperApplications) {
    // In each entry the first element is the application and the second the action's number. The
    // keys come up in order, so jpg is row 0 and mov is row 1.
    defaults->setObject(Value(Dictionary{{"jpg", Value(Array{Value("viewer"), Value(0), Value(true)})},
                                         {"mov", Value(Array{Value(""), Value(1), Value(false)})}}),
                        MultimediaCell::kHelperApplicationsKey);
    // The browser's helper sheet edits the same default: showing the
    // window again reads it afresh.
    application->showPreferences();
    QTableWidget* table = window->helpersTable();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), "mov");

    // The action is a combo box set into the cell, not the item's text, so it is reached through
    // cellWidget. Its index is the stored option: choosing 2 turns the 1 of mov into 2.
    auto* action = qobject_cast<QComboBox*>(table->cellWidget(1, 1));
    ASSERT_NE(action, nullptr);
    action->setCurrentIndex(2);
    emit action->activated(2);
    auto choice = MultimediaCell::helperChoice("mov", *defaults);
    EXPECT_EQ(choice.option, 2);
    // Both types share one default, so a change to mov must carry the jpg entry along unchanged.
    EXPECT_EQ(MultimediaCell::helperChoice("jpg", *defaults).application, "viewer");

    // A cancelled chooser leaves the entry alone; a chosen one is stored.
    std::string answer;
    // The chooser captures the answer by reference, so assigning to the string below changes what
    // the next double click receives, without setting another chooser.
    window->setApplicationChooser([&] { return answer; });
    emit table->cellDoubleClicked(0, 2);
    EXPECT_EQ(MultimediaCell::helperChoice("jpg", *defaults).application, "viewer");
    answer = "imageviewer";
    emit table->cellDoubleClicked(0, 2);
    EXPECT_EQ(MultimediaCell::helperChoice("jpg", *defaults).application, "imageviewer");
    EXPECT_EQ(table->item(0, 2)->text(), "imageviewer");
}

TEST_F(PreferencesWindow, LanguageMenuSwitchesTheFormatAndStoresTheLanguageInForce) {
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    QComboBox* menu = window->formatLanguage();
    ASSERT_EQ(menu->count(), static_cast<int>(library->templates().languages().size()));
    ASSERT_GT(menu->count(), 0);
    EXPECT_EQ(menu->currentText().toStdString(), library->templates().language());
    // The last item is taken so that, with several languages, the choice can differ from the one
    // in use. With a single language it is also item 0, and the test still holds.
    const int last = menu->count() - 1;
    emit menu->activated(last);
    EXPECT_EQ(library->templates().language(), library->templates().languages()[last]);
    // The default is compared with the language the templates report, not with the menu's text, so
    // what is stored is what was really switched to.
    EXPECT_EQ(defaults->stringForKey("Preferred format language"), library->templates().language());
    EXPECT_EQ(menu->currentText().toStdString(), library->templates().language());
}

TEST_F(PreferencesWindow, QuittingStoresTheAddressBeingTyped) {
    // The search has no name to go by and takes the first plain text editor in the window, so
    // adding another one before it would lead this test to the wrong field.
    QPlainTextEdit* address = window->findChild<QPlainTextEdit*>();
    ASSERT_NE(address, nullptr);
    address->setFocus();
    address->setPlainText("1 Lane\nSmalltown");
    // The test never moves the focus away or signals the end of editing, so quit itself has to
    // collect the text. Its result is asserted because a refused quit would leave nothing to
    // check.
    ASSERT_TRUE(application->quit());
    EXPECT_EQ(defaults->stringForKey("User Address"), "1 Lane\nSmalltown");
}

// ---- Font and colour tables, the layout variables, the frame

class PreferencesTables : public PreferencesWindow {
protected:
    // The format must have at least one font and one colour line, because the tests use the first
    // format row of each table. The observer is added last, so notifications from starting up
    // aren't counted in fontNotes.
    void SetUp() override {
        PreferencesWindow::SetUp();
        library = AppController::sharedLibrary();
        ASSERT_NE(library, nullptr);
        ASSERT_GT(library->editingPrefs().numberOfFontLines(), 0);
        ASSERT_GT(library->editingPrefs().numberOfColorLines(), 0);
        window->resize(760, 540);
        observation = NotificationCenter::defaultCenter().addObserver(
            EditingPrefs::fontChangedNotification, nullptr, [this](const Notification&) { ++fontNotes; });
    }
    void TearDown() override {
        // The callback captures this fixture and counts in it, so it is released before the
        // application is taken down and can't count what happens during shutdown.
        observation.reset();
        PreferencesWindow::TearDown();
    }
    // A press on the left or right half of a row's swatch, as the user
    // clicks it.
    static void clickSwatch(QTableWidget* table, int row, bool rightHalf) {
        // The swatch is the last column in both tables, so one helper serves both. The item's
        // rectangle is in viewport coordinates, which is why the click goes to the viewport and
        // not to the table. Three pixels in from an edge lie clearly within that half.
        const QRect cell = table->visualItemRect(table->item(row, table->columnCount() - 1));
        const QPoint at(rightHalf ? cell.right() - 3 : cell.left() + 3, cell.center().y());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    // A colour dragged onto a row's swatch half; answers whether the table
    // took it.
    static bool dropOn(QTableWidget* table, int row, bool rightHalf, const QColor& color) {
        // The row is scrolled into view before its rectangle is read; for a row outside the
        // visible part, the point would miss the viewport.
        table->scrollToItem(table->item(row, 0));
        const QRect cell = table->visualItemRect(table->item(row, table->columnCount() - 1));
        const QPointF at(rightHalf ? cell.right() - 3 : cell.left() + 3, cell.center().y());
        QMimeData data;
        data.setColorData(color);
        // The events follow the order of a real drag: enter, move, drop. The colour data is a
        // local object, which is enough because sendEvent delivers each event before it returns.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &move);
        // A refused move ends the drag here without a drop, as Qt would do it, so false means the
        // row turned the colour away and nothing was delivered to it.
        if (!move.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &drop);
        return true;
    }
    // The program's own rows come first in both tables, so their count is also the index of the
    // first format row.
    int firstFormatFontRow() const { return LibraryFolder::systemFontRows; }
    int firstFormatColorRow() const { return LibraryFolder::systemColorRows; }
    int fontLines() const { return library->editingPrefs().numberOfFontLines(); }

    LibraryFolder* library = nullptr;
    Observation observation;
    int fontNotes = 0;
};

TEST_F(PreferencesTables, TablesListTheProgramsRowsThenTheFormats) {
    window->preferenceTabs()->setCurrentIndex(PreferencesController::FontsTab);
    QTableWidget* fonts = window->fontTable();
    ASSERT_EQ(fonts->rowCount(), 4 + fontLines());
    EXPECT_EQ(fonts->item(0, 0)->text(), "Source Editor Font");
    // The program's fonts: a disabled, empty underline box and one white swatch.
    EXPECT_FALSE(fonts->item(2, PreferencesController::FontUnderlineColumn)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(fonts->item(2, PreferencesController::FontUnderlineColumn)->checkState(), Qt::Unchecked);
    // The user role holds the list of colours the cell paints: one entry is an undivided swatch,
    // two are the light and dark halves. The format's first row below has two.
    EXPECT_EQ(fonts->item(2, PreferencesController::FontColorsColumn)->data(Qt::UserRole).toList().size(), 1);
    EXPECT_EQ(fonts->item(firstFormatFontRow(), PreferencesController::FontColorsColumn)->data(Qt::UserRole).toList().size(), 2);
    EXPECT_TRUE(fonts->item(firstFormatFontRow(), 1)->text().endsWith(" pt"));
    const fs::path fontShot = fs::path(KL_BINARY_DIR) / "preferences-fonts.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(fontShot.string())));

    window->preferenceTabs()->setCurrentIndex(PreferencesController::ColorsTab);
    QTableWidget* colors = window->colorTable();
    ASSERT_EQ(colors->rowCount(), 12 + library->editingPrefs().numberOfColorLines());
    // Colour rows differ among the program's own too: row 10 has a single colour, while row 5 has
    // a pair.
    EXPECT_EQ(colors->item(10, 1)->data(Qt::UserRole).toList().size(), 1);
    EXPECT_EQ(colors->item(5, 1)->data(Qt::UserRole).toList().size(), 2);
    const fs::path colorShot = fs::path(KL_BINARY_DIR) / "preferences-colours.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(colorShot.string())));
}

TEST_F(PreferencesTables, FontPanelChangesTheSelectedRowsFaceInBothVariants) {
    window->preferenceTabs()->setCurrentIndex(PreferencesController::FontsTab);
    QTableWidget* fonts = window->fontTable();
    const int row = firstFormatFontRow();
    fonts->selectRow(row);
    emit fonts->cellDoubleClicked(row, PreferencesController::FontFaceColumn);
    ASSERT_NE(window->fontPanel(), nullptr);
    EXPECT_TRUE(window->fontPanel()->isVisible());
    // Opening the panel loads the row's font into it. That must not come back as if the user had
    // picked a font, or merely looking would mark the format as changed.
    EXPECT_FALSE(library->editingPrefs().changed()) << "showing the row's font changes nothing";

    window->fontPanel()->setCurrentFont(QFont("DejaVu Serif", 17));
    const EditingPrefs& prefs = library->editingPrefs();
    // The fonts are stored as two blocks of fontLines() entries, one for each variant. With 4
    // program rows, table row 4 is entry 0 in the first block and entry fontLines() in the second,
    // and both must take the new size.
    EXPECT_EQ(prefs.fontAtIndex(row - 4)->size, 17);
    EXPECT_EQ(prefs.fontAtIndex(row - 4 + fontLines())->size, 17);
    EXPECT_TRUE(fonts->item(row, 1)->text().endsWith("17 pt"));
    EXPECT_GT(fontNotes, 0);

    // The program's own font row: stored under its default.
    fonts->selectRow(0);
    window->fontPanel()->setCurrentFont(QFont("DejaVu Sans Mono", 11));
    EXPECT_EQ(library->systemFont(0).size, 11);
    EXPECT_TRUE(defaults->dataForKey("Source Editor Font").has_value());

    // The font panel means nothing on another tab.
    window->preferenceTabs()->setCurrentIndex(PreferencesController::ColorsTab);
    // Refusals are counted as beeps, and comparing with the count just before keeps earlier ones
    // out. The size stays 11, so the 9 point font reached no row.
    const int beeps = window->beeps();
    window->fontPanel()->setCurrentFont(QFont("DejaVu Sans", 9));
    EXPECT_EQ(window->beeps(), beeps + 1);
    EXPECT_EQ(library->systemFont(0).size, 11);
}

TEST_F(PreferencesTables, SwatchHalvesPickTheVariantTheColourPanelChanges) {
    window->preferenceTabs()->setCurrentIndex(PreferencesController::FontsTab);
    QTableWidget* fonts = window->fontTable();
    const int row = firstFormatFontRow();
    // The colours are copied before the change, so the light half can be compared with what it
    // was.
    const QList<Color> before{library->fontColorsForRow(row)[0], library->fontColorsForRow(row)[1]};
    fonts->selectRow(row);
    // The press decides which variant the panel will change, and the right half is the dark one.
    // It also opens the panel, which is used right below.
    clickSwatch(fonts, row, true);
    EXPECT_FALSE(window->lightSide());
    ASSERT_NE(window->colorPanel(), nullptr);
    window->colorPanel()->setCurrentColor(QColor(10, 200, 30));
    const auto after = library->fontColorsForRow(row);
    EXPECT_EQ(after[0], before[0]) << "the light colour stays";
    // The panel counts from 0 to 255 and the library from 0 to 1, so green 200 becomes about
    // 0.784. The tolerance allows for rounding on the way.
    EXPECT_NEAR(after[1].green, 200 / 255.0, 1e-3);

    // Rows 0-3 have no text colour to change.
    const int beeps = window->beeps();
    fonts->selectRow(1);
    clickSwatch(fonts, 1, false);
    EXPECT_EQ(window->beeps(), beeps + 1);

    window->preferenceTabs()->setCurrentIndex(PreferencesController::ColorsTab);
    QTableWidget* colors = window->colorTable();
    colors->selectRow(3);
    clickSwatch(colors, 3, false);
    EXPECT_TRUE(window->lightSide());
    window->colorPanel()->setCurrentColor(QColor(0, 0, 0, 128));
    // Transparency has to come through as well: 128 of 255 is about 0.502, so losing it would give
    // 1 and fail.
    EXPECT_NEAR(library->systemColor(3).alpha, 128 / 255.0, 1e-2);
    EXPECT_TRUE(defaults->dataForKey("Male Tree Chart Cell Color").has_value());
}

TEST_F(PreferencesTables, DroppedColoursLandOnTheHalfTheyFallOn) {
    window->preferenceTabs()->setCurrentIndex(PreferencesController::FontsTab);
    EXPECT_FALSE(dropOn(window->fontTable(), 2, false, Qt::red)) << "the program's fonts refuse colours";
    const int row = firstFormatFontRow();
    const Color light = library->fontColorsForRow(row)[0];
    ASSERT_TRUE(dropOn(window->fontTable(), row, true, QColor(0, 0, 255)));
    EXPECT_EQ(library->fontColorsForRow(row)[0], light);
    // Components run red, green, blue, alpha from 0 to 1, so opaque blue is 0, 0, 1, 1. The light
    // half is compared with its earlier value to show that the drop changed one side only.
    EXPECT_EQ(library->fontColorsForRow(row)[1], (Color{0, 0, 1, 1}));

    window->preferenceTabs()->setCurrentIndex(PreferencesController::ColorsTab);
    const Color dark = library->systemColorDark(7);
    // This is the mirror of the font row above: a drop on the left half sets the light colour, and
    // the dark one stays.
    ASSERT_TRUE(dropOn(window->colorTable(), 7, false, QColor(255, 255, 0)));
    EXPECT_EQ(library->systemColor(7), (Color{1, 1, 0, 1}));
    EXPECT_EQ(library->systemColorDark(7), dark);
    // The map colours have one variant, whichever half takes the drop.
    ASSERT_TRUE(dropOn(window->colorTable(), 10, true, QColor(0, 255, 0)));
    EXPECT_EQ(library->systemColor(10), (Color{0, 1, 0, 1}));
    const int formatRow = firstFormatColorRow();
    // Format rows follow the program's in this table too, so this drop goes through the row number
    // to the format's dark colour and not to a program setting.
    ASSERT_TRUE(dropOn(window->colorTable(), formatRow, true, QColor(255, 0, 255)));
    EXPECT_EQ(library->darkColorForRow(formatRow), (Color{1, 0, 1, 1}));
}

TEST_F(PreferencesTables, EditedLayoutVariableTakesEffectAndIsWritten) {
    QTreeWidget* outline = window->editingProperties();
    const auto& groups = library->editingPrefs().formatVariables();
    ASSERT_EQ(outline->topLevelItemCount(), static_cast<int>(groups.size()));
    ASSERT_GT(outline->topLevelItemCount(), 0);
    EXPECT_FALSE(outline->topLevelItem(0)->isExpanded()) << "the margins stay folded";
    EXPECT_FALSE(outline->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    // The first group holds the margins; find the left skip in it.
    QTreeWidgetItem* leftSkip = nullptr;
    for (int g = 0; g < outline->topLevelItemCount() && !leftSkip; ++g) {
        QTreeWidgetItem* group = outline->topLevelItem(g);
        for (int e = 0; e < group->childCount(); ++e) {
            // The outline mirrors the preferences by position: group g and child e stand for entry
            // e of group g. The entry's second element is the variable's name, so the row is found
            // whatever label it shows.
            const Array* entry = groups[std::size_t(g)]->variableAtIndex(std::size_t(e));
            if (entry && entry->size() > 1 && (*entry)[1].toString() == "#leftSkip") leftSkip = group->child(e);
        }
    }
    ASSERT_NE(leftSkip, nullptr);
    // Changing the text of column 1 makes the tree report a changed item, just as finishing an
    // edit in the cell does, so no editor has to be opened.
    leftSkip->setText(1, "27");
    EXPECT_EQ(library->editingPrefs().leftSkip(), 27);
    // A second, empty EditingPrefs reads the template folder afresh, so the 27 it finds can only
    // come from disk. The loaded one reports no change left to save, and one edit sends one
    // notification.
    EditingPrefs inFile;
    ASSERT_TRUE(inFile.readFormat(library->templates().templateFolder()));
    EXPECT_EQ(inFile.leftSkip(), 27) << "written as it is changed";
    EXPECT_FALSE(library->editingPrefs().changed());
    EXPECT_EQ(fontNotes, 1);
    window->preferenceTabs()->setCurrentWidget(outline->parentWidget());
    const fs::path shot = fs::path(KL_BINARY_DIR) / "preferences-layout.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));
}

TEST_F(PreferencesTables, WindowKeepsItsFrame) {
    window->setGeometry(QRect(40, 50, 900, 620));
    // Hiding the window is what stores its frame, so it has to come before the saved frame is
    // read. Only the size is compared, not the position it was given.
    window->hide();
    const auto saved = WindowCascade::savedFrame(PreferencesController::frameName, UserDefaults::standard());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), window->size());
    EXPECT_EQ(saved->size(), QSize(900, 620));
}

}  // namespace
}  // namespace kl
