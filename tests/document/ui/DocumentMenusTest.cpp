// The document's menus in the program's window over the sample database:
// a family made from two selected people through Records > New, the
// toolbar's home record and Copy Special items, the new-family sheet (with
// its screenshot), the genealogy search sheet, the missing-Tempolin alert,
// Read to Me with its Stop panel and the volume, and without a speech engine, File > Page Setup... and the
// multimedia options window (both with their screenshots).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>

#include "app/AppController.h"
#include "app/ui/DocController.h"
#include "app/ui/EditMenu.h"
#include "app/ui/MultimediaOptions.h"
#include "app/ui/PageLayoutSheet.h"
#include "app/ui/PrintMarginsView.h"
#include "app/ui/NewFileOptions.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/TempolinClient.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "document/GEDCOMDocument.h"
#include "app/ui/DocumentMenus.h"
#include "app/ui/FamilySearchTermsSheet.h"
#include "app/ui/SpeechReader.h"
#include "app/ui/ProgressController.h"
#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"
#include "index/IndexController.h"
#include "index/IndexToolbar.h"
#include "index/ui/IndexToolbarWidget.h"
#include "index/ui/IndexWindow.h"
#include "index/ui/RecordsTableModel.h"
#include "model/FAMRecord.h"
#include "model/HEADRecord.h"
#include "model/INDIRecord.h"

namespace kl {
namespace {

// A voice with no engine behind it.
struct MuteVoice : SpeechReader::Voice {
    // This reason comes back word for word as the alert's informative text in the test without a
    // speech engine. The other three methods do nothing, so a reader that went on regardless would
    // find a voice that is never speaking.
    std::string problem() override { return "No speech engine is installed."; }
    void say(const std::string&) override {}
    bool speaking() override { return false; }
    void stop() override {}
};

// A voice that speaks until stopped or told it is done; the test keeps a
// pointer to it while the reader owns it.
struct TalkingVoice : SpeechReader::Voice {
    std::string problem() override { return {}; }
    // Only sets the flag and returns at once, so the speech lasts until stop() is called or the
    // test clears the flag.
    void say(const std::string&) override { talking = true; }
    bool speaking() override { return talking; }
    void stop() override { talking = false; }
    // Open to the test, which clears it to play a speech that ends by itself, with no Stop
    // pressed.
    bool talking = false;
};

// Gives each test a controller of its own with the sample document open in a shown window. The doc
// and window pointers are borrowed from that controller, so neither may be used once TearDown()
// has reset it.
class DocumentMenusTest : public test::AppHome {
protected:
    void SetUp() override {
        AppHome::SetUp();
        AppController::initialize(*defaults);
        defaults->setObject(Value("https://search.example"), DocumentMenus::kGenealogySearchKey);
        // Stored before the window exists. The toolbar test looks up HomeRecord, CopySpecial,
        // Ancestors and Descendants by identifier, so those four have to stay in this list.
        IndexToolbar::saveItemIdentifiers(*defaults, {"SaveDocument", "HomeRecord", "ReadToMe", "CopySpecial", "Ancestors", "Descendants"});
        controller = std::make_unique<DocController>(*defaults);
        // The factory goes in before the document is opened, because the window found for the
        // document below must be an IndexWindow for the cast to give anything but null.
        IndexWindow::installWindowFactory(*controller, *defaults);
        std::string error;
        doc = test::openedDocument(*controller, shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg", &error);
        ASSERT_NE(doc, nullptr) << error;
        window = dynamic_cast<IndexWindow*>(controller->windowForDocument(*doc));
        // A fatal failure here ends SetUp(), and GoogleTest then leaves out the test's body but
        // still runs TearDown(), which copes with a controller that was never made.
        ASSERT_NE(window, nullptr);
        window->show();
        settle();
    }
    void TearDown() override {
        // The controller was built over the defaults that the base class provides, so it goes
        // first, while the base's set-up still stands.
        controller.reset();
        AppHome::TearDown();
    }
    static void settle() {
        // Handling one event can post others, so a single pass may not be enough. The passes don't
        // wait for anything: work that finishes later, by a timer or another thread, isn't
        // covered.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Finds a top-level menu by its title without the mnemonic mark, so "&Records" matches
    // "Records". The mark is taken out of a copy, which leaves the menu's own title alone. The
    // result is null when no title matches.
    QMenu* menu(const QString& title) {
        for (QAction* action : window->menuBar()->actions())
            if (action->menu() && action->menu()->title().remove('&') == title) return action->menu();
        return nullptr;
    }
    // Shows the menu's items as the user opening it would, then picks one.
    QAction* openAndFind(QMenu* in, int tag) {
        // The menu is never really popped up, so the signal is sent by hand. Whatever is connected
        // to it directly has run before the actions are searched.
        emit in->aboutToShow();
        // The data must be valid before it is compared, since an empty QVariant converts to 0 and
        // would pass for an item tagged 0. Submenus aren't entered, so their items are looked for
        // by passing the submenu itself.
        for (QAction* action : in->actions())
            if (action->data().isValid() && action->data().toInt() == tag) return action;
        return nullptr;
    }
    // Selects the first man and the first woman of the shown list.
    std::pair<std::shared_ptr<INDIRecord>, std::shared_ptr<INDIRecord>> selectACouple() {
        // Either one stays null when the list has no person of that sex. A test that needs both
        // has to check the pair.
        std::shared_ptr<INDIRecord> man, woman;
        QItemSelection selection;
        const auto listed = window->controller().listedRecords();
        for (std::size_t row = 0; row < listed.size(); ++row) {
            auto person = std::dynamic_pointer_cast<INDIRecord>(listed[row]);
            if (!person) continue;
            // With the sexes M, M, F in rows 0 to 2, row 0 is taken as the man, row 1 is passed
            // over because there is one already, and row 2 is taken as the woman.
            const bool pick = (!man && person->sex() == "M") || (!woman && person->sex() == "F");
            if (!pick) continue;
            (person->sex() == "M" ? man : woman) = person;
            // The position in the controller's list is used as the table's row, which holds only
            // while both keep the same order.
            const auto at = window->recordsModel()->index(static_cast<int>(row), 0);
            selection.select(at, at);
        }
        // Replaces whatever was selected before, and widens each picked first-column cell to its
        // whole row.
        window->recordsTable()->selectionModel()->select(selection,
                                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        settle();
        return {man, woman};
    }
    // Finds boxes that belong to the window, shown or not. One that was closed but not yet deleted
    // still counts, so a test expecting no new alert must delete the old one first.
    QMessageBox* alert() {
        const auto boxes = window->findChildren<QMessageBox*>();
        return boxes.isEmpty() ? nullptr : boxes.back();
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope scope{dispatcher};
    std::unique_ptr<DocController> controller;
    GEDCOMDocument* doc = nullptr;
    IndexWindow* window = nullptr;
};

// The steps build on one another: the family made first is left selected, and the toolbar's
// commands and the home record offer then act on it.
TEST_F(DocumentMenusTest, AFamilyFromTwoSelectedPeopleThenTheToolbarsHomeRecordAndCopySpecial) {
    const auto [man, woman] = selectACouple();
    ASSERT_TRUE(man && woman);
    QMenu* records = menu("Records");
    ASSERT_NE(records, nullptr);
    DocumentMenus* menus = window->documentMenus();
    ASSERT_NE(menus, nullptr);
    // The New submenu is passed directly, because the search looks through one menu's own actions
    // only.
    QAction* spouses = openAndFind(menus->newMenu(), 4120);
    ASSERT_NE(spouses, nullptr);
    EXPECT_TRUE(spouses->isEnabled());
    EXPECT_EQ(spouses->text(), "Family with Spouses");
    spouses->trigger();
    settle();

    auto family = std::dynamic_pointer_cast<FAMRecord>(window->controller().selectedRecord());
    ASSERT_TRUE(family) << "the new family is selected";
    EXPECT_EQ(family->husbandRecord(), man);
    EXPECT_EQ(family->wifeRecord(), woman);
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo New Record");

    // The toolbar's items run the document's commands and are never retitled.
    IndexToolbarWidget* toolbar = window->toolbar();
    QAction* home = toolbar->actionForIdentifier("HomeRecord");
    QAction* copy = toolbar->actionForIdentifier("CopySpecial");
    ASSERT_TRUE(home && copy);
    // Kept from before the validation, which is the step that could retitle the item, so that the
    // two texts can be compared.
    const QString copyTitle = copy->text();
    toolbar->validateVisibleItems();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->text(), copyTitle);
    // A family has no ancestors tree, but descendants through its spouses.
    EXPECT_FALSE(toolbar->actionForIdentifier("Ancestors")->isEnabled());
    EXPECT_TRUE(toolbar->actionForIdentifier("Descendants")->isEnabled());

    // No home record yet: the offer for the selected family; "Yes" sets it.
    home->trigger();
    settle();
    QMessageBox* offer = alert();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text(), "This document does not have the requested Home record");
    EXPECT_TRUE(offer->informativeText().contains(QString::fromStdString(family->viewName())));
    QPushButton* yes = nullptr;
    for (auto* button : offer->findChildren<QPushButton*>())
        if (button->text() == "Yes") yes = button;
    ASSERT_NE(yes, nullptr);
    yes->click();
    settle();
    auto header = std::dynamic_pointer_cast<HEADRecord>(doc->gedcomModel().header());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->homeRecordAtIndex(0), family->grecordID());
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo Set Home Record");

    // Emptied first, so that text left from earlier can't pass for the command's result.
    QApplication::clipboard()->clear();
    copy->trigger();
    settle();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), DocumentCommands::copySpecialText({family}));
    // The comparison above would also hold if both texts were empty; this rules that out.
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

TEST_F(DocumentMenusTest, TheNewFamilySheetMakesAFamilyWithTheTypedPeople) {
    // The sample database may have families of its own, so the test compares against this starting
    // count and not a fixed number.
    const std::size_t families = doc->gedcomModel().numberOfType("FAM");
    QAction* sheetItem = openAndFind(window->documentMenus()->newMenu(), 4103);
    ASSERT_NE(sheetItem, nullptr);
    sheetItem->trigger();
    settle();
    const auto sheets = window->findChildren<NewFileOptions*>();
    ASSERT_EQ(sheets.size(), 1);
    NewFileOptions* sheet = sheets.front();
    sheet->person1()->setText("Adam /Neumann/");
    sheet->born1()->setText("abt 1850");
    sheet->person2()->setText("Berta /Altmann/");
    sheet->born2()->setText("no date");
    settle();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "new-family-sheet.png";
    // The picture is taken while the sheet is filled in and before OK is pressed, so it shows the
    // typed values.
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString(path.string())));
    // A date the engine cannot read keeps the sheet open, with nothing made;
    // what the user typed is never dropped without a word.
    sheet->okButton()->click();
    settle();
    EXPECT_EQ(doc->gedcomModel().numberOfType("FAM"), families);
    // The sheet pointer is used again below, which is right only as long as the refused OK has
    // left this sheet in place.
    ASSERT_EQ(window->findChildren<NewFileOptions*>().size(), 1);
    sheet->born2()->setText("1852");
    sheet->okButton()->click();
    settle();

    EXPECT_EQ(doc->gedcomModel().numberOfType("FAM"), families + 1);
    auto family = std::dynamic_pointer_cast<FAMRecord>(window->controller().selectedRecord());
    ASSERT_TRUE(family);
    ASSERT_TRUE(family->husbandRecord());
    // The slashes in the typed "Adam /Neumann/" mark the surname, which the shown name puts first:
    // "Neumann, Adam".
    EXPECT_EQ(family->husbandRecord()->viewName(), "Neumann, Adam");
    ASSERT_TRUE(family->wifeRecord());
    EXPECT_EQ(EditMenu::undoTitle(doc->undo()), "Undo New Family Record");
}

TEST_F(DocumentMenusTest, TheGenealogySearchAsksForTermsAndOpensTheQuery) {
    std::vector<std::string> opened;
    // Collects addresses where a browser would otherwise be opened. The lambda refers to a local
    // vector, so it has to be taken out again before that vector goes.
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    selectACouple();
    window->documentMenus()->commands().tryFamilySearch();
    settle();
    const auto sheets = window->findChildren<FamilySearchTermsSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    FamilySearchTermsSheet* sheet = sheets.front();
    EXPECT_FALSE(sheet->field(1)->text().isEmpty()) << "the surname comes from the record";
    // The ampersand tests the escaping: the space becomes %20 and "&" becomes %26, so the name
    // stays one query value and doesn't start another. The two fields cleared below add no
    // parameter at all.
    sheet->field(0)->setText("Anna & Co");
    sheet->field(1)->setText("Berg");
    sheet->field(2)->clear();
    sheet->field(3)->clear();
    sheet->searchRecords()->click();
    settle();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(),
              "https://search.example/search/all-collections/results?q.givenName=Anna%20%26%20Co&q.surname=Berg");
    EXPECT_TRUE(sheet->isHidden());

    // The map search of the selected person goes through the installed opener.
    QAction* map = openAndFind(menu("Records"), 10002);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isEnabled());
    map->trigger();
    // Checked straight after the trigger with no events processed, so the opener has to be called
    // within the command itself.
    EXPECT_EQ(opened.size(), 2u);
    AppController::setAddressOpener({});
}

TEST_F(DocumentMenusTest, TheShippedSearchAddressServesUntilThePreferencesChangeIt) {
    std::vector<std::string> opened;
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    selectACouple();
    auto search = [&] {
        window->documentMenus()->commands().tryFamilySearch();
        settle();
        // The sheet of an earlier search is only known to be hidden and may still be a child of
        // the window, so the last one in the list is taken.
        FamilySearchTermsSheet* sheet = window->findChildren<FamilySearchTermsSheet*>().back();
        sheet->field(1)->setText("Berg");
        sheet->field(0)->clear();
        sheet->field(2)->clear();
        sheet->field(3)->clear();
        sheet->searchRecords()->click();
        settle();
    };
    // SetUp() stored an address under this key. Without it the first search falls back to the
    // shipped address, and the second uses the one stored just before it, so the address is read
    // anew for each search.
    defaults->removeObjectForKey(DocumentMenus::kGenealogySearchKey);
    search();
    defaults->setObject(Value("https://other.example"), DocumentMenus::kGenealogySearchKey);
    search();
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://www.familysearch.org/search/all-collections/results?q.surname=Berg",
                          "https://other.example/search/all-collections/results?q.surname=Berg"}));
    EXPECT_EQ(window->beeps(), 0);
    AppController::setAddressOpener({});
}

TEST_F(DocumentMenusTest, TempolinThatCannotBeStartedIsReported) {
    // The program setting is static and so shared by all DocumentMenus objects, which is why the
    // default program is set again at the end.
    DocumentMenus::setTempolinProgram("/nonexistent/tempolin", 100);
    ASSERT_NE(window->documentMenus()->tempolinAction(), nullptr);
    window->documentMenus()->tempolinAction()->trigger();
    settle();
    QMessageBox* shown = alert();
    if (!shown) GTEST_SKIP() << "a Tempolin is already on this session bus";
    EXPECT_EQ(shown->text(), "The Tempolin application could not be found.");
    EXPECT_EQ(shown->informativeText(), "Click Download to get and install the Tempolin application");
    std::vector<std::string> opened;
    AppController::setAddressOpener([&](const std::string& address) { opened.push_back(address); });
    // Pressing the button may close the box and delete it. The guarded pointer then turns null,
    // and the check further down doesn't touch a deleted box.
    const QPointer<QMessageBox> question(shown);
    for (QPushButton* button : shown->findChildren<QPushButton*>())
        if (button->text() == "Download...") button->click();
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"https://kinlore.org/KLDown.html"}) << "the shipped download page";
    AppController::setAddressOpener({});
    if (question && question->isVisible()) question->reject();
    DocumentMenus::setTempolinProgram(TempolinClient::defaultProgram(), 10000);
}

TEST_F(DocumentMenusTest, ReadToMeWithoutASpeechEngineBeepsAndSaysWhyOnce) {
    std::vector<std::string> logged;
    const Logger::Sink saved = Logger::setSink([&](const std::string& line) { logged.push_back(line); });
    int volumeCalls = 0;
    // Both functions count their calls, and the writer's comparison is true once it has counted,
    // so it also reports success. The level of 0.1 is below the 0.2 that the next test sees
    // raised, so the final count of 0 shows that the volume isn't touched when nothing can speak.
    AppController::setVolumeControl({[&]() -> std::optional<double> {
                                         ++volumeCalls;
                                         return 0.1;
                                     },
                                     [&](double) { return ++volumeCalls > 0; }});
    SpeechReader::setVoiceMaker([] { return std::make_unique<MuteVoice>(); });
    selectACouple();
    const int before = window->beeps();
    QAction* read = openAndFind(menu("Records"), 3014);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isEnabled());
    read->trigger();
    settle();
    EXPECT_EQ(window->beeps(), before + 1);
    ASSERT_FALSE(logged.empty());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the first logged line begins with the prefix.
    EXPECT_EQ(logged.front().rfind("Reading record ", 0), 0u) << logged.front();
    QMessageBox* why = alert();
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text(), "Read to Me cannot speak.");
    EXPECT_EQ(why->informativeText(), "No speech engine is installed.");
    why->close();
    // Closing alone may leave the box among the window's children, where alert() would find it
    // again and spoil the check that the second try shows none.
    delete why;

    openAndFind(menu("Records"), 3014)->trigger();
    settle();
    Logger::setSink(saved);
    EXPECT_EQ(window->beeps(), before + 2);
    EXPECT_EQ(alert(), nullptr) << "said once in a run";
    EXPECT_EQ(volumeCalls, 0) << "the volume is left alone";
    SpeechReader::setVoiceMaker(nullptr);
    AppController::setVolumeControl({});
}

TEST_F(DocumentMenusTest, ReadToMeSpeaksUnderAPanelWithStopAndPutsTheVolumeBack) {
    // In the first case the level of 0.2 is raised to 0.5 before the speech and set back to 0.2
    // after it, hence two writes in that order. At 0.7, or with no mixer answering, nothing is
    // written.
    struct Case {
        const char* what;
        std::optional<double> mixer;  // nullopt: no mixer answers
        bool pressStop;
        std::optional<double> whileSpeaking;
        std::vector<double> written;
    } const cases[] = {
        {"a low volume is raised and put back", 0.2, true, 0.5, {0.5, 0.2}},
        {"a loud one is left alone", 0.7, false, 0.7, {}},
        {"no mixer", std::nullopt, true, std::nullopt, {}},
    };
    selectACouple();
    for (const Case& c : cases) {
        // Stands in for the mixer: the reader returns it and the writer changes it, so comparing
        // it with the starting level at the end shows whether the volume was put back.
        std::optional<double> level = c.mixer;
        std::vector<double> written;
        AppController::setVolumeControl({[&] { return level; },
                                         [&](double to) {
                                             written.push_back(to);
                                             level = to;
                                             return true;
                                         }});
        // The maker hands this same pointer to an owner each time it is called, so it may be
        // called only once per case. The bare pointer is for the test to end the speech with,
        // while the reader still owns the voice.
        auto* voice = new TalkingVoice;
        SpeechReader::setVoiceMaker([voice] { return std::unique_ptr<SpeechReader::Voice>(voice); });
        std::optional<double> heard;
        QString stopTitle;
        // Has to be set up before the command is triggered: the panel is modal, and the checks
        // right after the trigger count on it having come and gone by then.
        test::whenModal<ProgressController>([&](ProgressController& panel) {
            // Read before Stop is pressed or the speech ends, as the level is put back after that.
            heard = level;
            for (QPushButton* button : panel.findChildren<QPushButton*>())
                if (button->isVisible()) stopTitle = button->text();
            if (c.pressStop) {
                for (QPushButton* button : panel.findChildren<QPushButton*>())
                    if (button->text() == "Stop") button->click();
            } else {
                voice->talking = false;  // the speech ends by itself
            }
        });
        openAndFind(menu("Records"), 3014)->trigger();
        EXPECT_EQ(stopTitle, "Stop") << c.what;
        EXPECT_EQ(heard, c.whileSpeaking) << c.what;
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_EQ(level, c.mixer) << c.what;
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << c.what;
    }
    SpeechReader::setVoiceMaker(nullptr);
    AppController::setVolumeControl({});
}

TEST_F(DocumentMenusTest, PageSetupKeepsPaperOrientationAndMarginsOnlyWhenConfirmed) {
    QMenu* file = menu("File");
    ASSERT_NE(file, nullptr);
    QAction* pageSetup = nullptr;
    for (QAction* action : file->actions())
        if (action->text() == "Page Setup...") pageSetup = action;
    ASSERT_NE(pageSetup, nullptr);
    // Taken by value, so it keeps the settings from before the sheet was used for the comparison
    // of the right margin below.
    const Dictionary before = doc->printInfo();
    struct Case {
        bool confirm;
        double left;
        const char* paper;
    };
    for (const Case& c : {Case{false, 30, "A4"}, Case{true, 36, "A4"}}) {
        pageSetup->trigger();
        auto* sheet = window->findChild<PageLayoutSheet*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->marginsView(), nullptr) << "lists print with margins";
        // Holds in both rounds. The first types 30 and cancels, so finding 72 again in the second
        // shows that the cancelled margin wasn't kept.
        EXPECT_EQ(sheet->marginsView()->leftMgnFld()->value(), 72);
        // The paper is looked up by the data stored with the item, not by the text shown in the
        // list.
        sheet->paperPopup()->setCurrentIndex(sheet->paperPopup()->findData(QString(c.paper)));
        sheet->setLandscape(true);
        sheet->marginsView()->leftMgnFld()->setValue(c.left);
        if (c.confirm) {
            const auto shot = std::filesystem::path(KL_BINARY_DIR) / "page-setup-sheet.png";
            EXPECT_TRUE(sheet->grab().save(QString::fromStdString(shot.string())));
        }
        if (c.confirm)
            sheet->okClick();
        else
            sheet->cancelClick();
        settle();
        // Processing events as settle() does can leave out objects waiting on deleteLater(). They
        // are deleted here, so that the next round's search finds its new sheet and not the old
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const Dictionary& after = doc->printInfo();
    EXPECT_EQ(after.get("LeftMargin")->toReal(0), 36);
    // The right margin was never changed in the sheet, so confirming must leave it as it was.
    EXPECT_EQ(after.get("RightMargin")->toReal(0), before.get("RightMargin")->toReal(0));
    EXPECT_EQ(after.get("PaperName")->toString(), "A4");
    EXPECT_EQ(after.get("Orientation")->toInteger(), 1);
    // Reads the stored settings back as a Qt page layout. The margin is asked for in points and is
    // again 36, half an inch, so the dictionary's margins are in points too.
    const QPageLayout layout = PageLayoutSheet::pageLayout(doc->printInfo());
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(layout.margins(QPageLayout::Point).left(), 36);
}

TEST_F(DocumentMenusTest, MultimediaOptionsOpenOncePerDocumentAndFollowItsRootFolders) {
    QAction* item = nullptr;
    for (QAction* action : menu("Records")->actions())
        if (action->text() == "Multimedia Options...") item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    settle();
    MultimediaOptions* options = MultimediaOptions::forDocument(*doc);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(options->windowTitle(), "Brennow Multimedia Options");
    item->trigger();
    EXPECT_EQ(window->findChildren<MultimediaOptions*>().size(), 1u);

    // The count is also the index just past the last row. Adding at that index appends, so with 2
    // rows the new folder becomes item 2 and the count 3. The list is checked without processing
    // events, so it must follow the document at once.
    const int rows = options->rootFolders()->count();
    doc->addMultimediaRoot("~/Pictures/", rows);
    ASSERT_EQ(options->rootFolders()->count(), rows + 1);
    EXPECT_EQ(options->rootFolders()->item(rows)->text(), "~/Pictures/");
    const auto shot = std::filesystem::path(KL_BINARY_DIR) / "multimedia-options.png";
    EXPECT_TRUE(options->grab().save(QString::fromStdString(shot.string())));

    // Made ready for a script without showing, a shown one stops and closes.
    EXPECT_EQ(window->documentMenus()->noShowMultimediaOptions(), options);
    EXPECT_FALSE(options->isVisible());
    // The document loses the root added above. A list still following it would drop back to the
    // starting number of rows.
    doc->removeMultimediaRootAtIndex(rows);
    EXPECT_EQ(options->rootFolders()->count(), rows + 1) << "no updates once cancelled";
}

}  // namespace
}  // namespace kl
