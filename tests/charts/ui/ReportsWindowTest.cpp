// The Reports menu of the running program: "Validate Now" after an import,
// each Reports item on the sample database, the options sheets and what
// they remember, and the stored report's window with its links; a subject
// deleted while its sheet is up is not reported on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextDocument>

#include "cells/ui/WebPaneView.h"
#include "app/ui/QtDocumentUI.h"
#include "browser/ui/BrowserTestSupport.h"
#include <QMenuBar>
#include <QToolBar>
#include <QTreeView>

#include "charts/GenRelativesReport.h"
#include "charts/TreeItem.h"
#include "charts/ui/RelativesController.h"
#include "index/DocumentWindows.h"
#include "index/ui/IndexToolbarWidget.h"
#include "model/INDIRecord.h"
#include "model/FAMRecord.h"
#include "charts/ui/ReportSheets.h"
#include "charts/ui/ReportsMenu.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "model/GEDCOMStructure.h"
#include "model/ReportRecord.h"
#include "foundation/UndoManager.h"
#include "support/WebPageText.h"


namespace kl {
namespace {

// Each test drives real windows: it opens a database, triggers a Reports item, answers the sheet
// that comes up, waits until the stored `_RPT` records grow in number, then inspects the new
// record or its browser window. The fixture's helpers carry out these steps and poll with
// processUntil, because sheets and reports arrive through the event loop. They read the inherited
// `doc`, so it must point at the database under test. The choices the sheets remember belong to
// their classes and not to a window, so they are reset before a test starts.
class ReportsWindow : public BrowserWindows {
protected:
    // The base set-up goes first, since the menu is added through its `application`. The menu must
    // be in place before a test opens a window and asks for ReportsMenu::of.
    void SetUp() override {
        BrowserWindows::SetUp();
        ReportsMenu::addToIndexWindows(application->docController());
        // These values are static and outlast both the sheet and the test. Without the resets, a
        // test that expects defaults, such as 105 for the first date limit, would depend on which
        // test ran before it.
        ValidateOptions::resetRemembered();
        CheckDatesOptions::resetRemembered();
        RelativesReportOptions::resetRemembered();
    }
    void TearDown() override {
        // The starter is held by the IndexWindow class, not by one window, so it is cleared here
        // and does not stay set for later tests in the same process.
        IndexWindow::setValidateStarter(nullptr);
        BrowserWindows::TearDown();
    }
    // Looks the list up afresh on each call, so the answer follows `doc` when that moves to
    // another database. A database with no list for the type counts as having no reports, which
    // lets callers take a size before the first one is made. The vector is returned by value, so
    // one taken earlier does not change when a report is added or deleted.
    std::vector<std::shared_ptr<GEDCOMRecord>> reports() {
        const auto list = doc->gedcomModel().recordsIndex().listForType("_RPT");
        return list ? list->order() : std::vector<std::shared_ptr<GEDCOMRecord>>{};
    }
    // Answers the window's alerts in turn until one offers `button`.
    bool pressInAlerts(QWidget* window, const QString& button) {
        // The limit of five ends the search with false when alerts keep coming and none offers the
        // button.
        for (int shown = 0; shown < 5; ++shown) {
            QPointer<QMessageBox> box;
            // No alert within the waiting time also means false, so a caller's ASSERT_TRUE covers
            // both a missing alert and a missing button.
            if (!test::processUntil([&] {
                    for (QMessageBox* b : window->findChildren<QMessageBox*>())
                        if (b->isVisible()) box = b;
                    return !box.isNull();
                }))
                return false;
            QAbstractButton* wanted = nullptr;
            // Button labels carry a '&' for their shortcut, so "&OK" has to match "OK". text()
            // returns a copy, so removing the '&' leaves the label on screen as it is. An alert
            // without the wanted button is dismissed by its first button, to let the next one come
            // up.
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == button) wanted = b;
            (wanted ? wanted : box->buttons().front())->click();
            settle();
            // After the click the box and its buttons may be gone. `wanted` is therefore only
            // tested for null here and not dereferenced.
            if (wanted) return true;
        }
        return false;
    }
    // Waits for a visible sheet of the given type among the window's descendants and answers null
    // if none shows in time. The visibility test matters where a test opens the same kind of sheet
    // twice: an earlier one that is closed but still a child of the window is not taken for the
    // new one.
    template <class Sheet>
    Sheet* sheetOn(QWidget* window) {
        Sheet* sheet = nullptr;
        test::processUntil([&] {
            for (Sheet* s : window->findChildren<Sheet*>())
                if (s->isVisible()) sheet = s;
            return sheet != nullptr;
        });
        return sheet;
    }
    // Runs a Reports item (confirming its sheet) and answers the new report.
    std::shared_ptr<GEDCOMRecord> runItem(IndexWindow& window, int tag) {
        // The count is taken before the trigger, because growth of the list is the sign that the
        // report was stored. Reports made earlier in the same database therefore do no harm.
        const std::size_t before = reports().size();
        ReportsMenu::of(window)->action(tag)->trigger();
        // Two tags have their sheet confirmed here and the others are expected to start at once.
        // The relatives items open a sheet too, which this helper does not answer, so their tests
        // trigger and confirm them by hand.
        if (tag == ReportsMenu::ValidateTag) sheetOn<ValidateOptions>(&window)->okClick();
        if (tag == ReportsMenu::CheckDatesTag) sheetOn<CheckDatesOptions>(&window)->okClick();
        if (!test::processUntil([&] { return reports().size() > before; })) return nullptr;
        settle();
        // Relies on a new report standing last in the list. The settle before it gives the
        // report's window time to open, so that browserOf can find it.
        return reports().back();
    }
    // Compares record pointers, not IDs, so the record must come from the database as it is open
    // now. One kept from before a close and reopen would not match. Null means that no browser in
    // the window shows the record.
    BrowserController* browserOf(IndexWindow& window, const std::shared_ptr<GEDCOMRecord>& record) {
        for (BrowserController* browser : browsers(window))
            if (browser->theRecord() == record) return browser;
        return nullptr;
    }
};

TEST_F(ReportsWindow, ValidateNowAfterAnImportStoresTheReportAndOpensIt) {
    const auto file = std::filesystem::path(KL_TESTDATA) / "gedcom" / "eichmann" / "ALLGED.GED";
    // The corpus file may be absent from a checkout, and the test is then skipped instead of
    // failing.
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus at " << file;
    IndexWindow* window = open(file);
    ASSERT_NE(window, nullptr);
    // "Validate Now" leads to the options sheet and does not start the check itself, which is why
    // OK still has to be pressed below.
    ASSERT_TRUE(pressInAlerts(window, "Validate Now"));
    ValidateOptions* sheet = sheetOn<ValidateOptions>(window);
    ASSERT_NE(sheet, nullptr);
    sheet->okClick();
    ASSERT_TRUE(test::processUntil([&] { return !reports().empty(); }));
    settle();
    const auto report = reports().back();
    EXPECT_TRUE(report->viewName().starts_with("GEDCOM Validation Report (")) << report->viewName();
    BrowserController* browser = browserOf(*window, report);
    ASSERT_NE(browser, nullptr);
    auto* page = browser->window()->findChild<WebPaneView*>();
    ASSERT_NE(page, nullptr) << "the report's page";
    const QString text = test::webPageText(*page, "GEDCOM Validation Report for");
    EXPECT_TRUE(text.contains("GEDCOM Validation Report for")) << text.toStdString();
    browser->window()->resize(900, 700);
    settle();
    // The picture goes to the build directory for a person to look at. The test checks that it
    // could be saved and compares nothing in it.
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "validation-report.png";
    EXPECT_TRUE(browser->window()->grab().save(QString::fromStdString(path.string())));
}

TEST_F(ReportsWindow, EachReportsItemRunsOnTheSampleDatabase) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    struct Case {
        int tag;
        const char* title;
    } cases[] = {{ReportsMenu::ValidateTag, "GEDCOM Validation Report ("},
                 {ReportsMenu::CheckDatesTag, "Date Verification Report ("},
                 {ReportsMenu::MultimediaTag, "Summary of Multimedia Objects ("},
                 {ReportsMenu::FileInformationTag, "File Information ("},
                 {ReportsMenu::HTMLLinksTag, "Validation of HTML Links Report ("}};
    // The window is shared by the five cases, so their reports pile up in one database, and
    // runItem measures growth instead of expecting a fixed count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto report = runItem(*window, c.tag);
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->viewName().starts_with(c.title)) << report->viewName();
        EXPECT_NE(browserOf(*window, report), nullptr);
    }
    // front() is the validation report because its case comes first in the table and reports keep
    // the order in which they were made. Moving that case would make this look at another report's
    // body.
    EXPECT_NE(std::dynamic_pointer_cast<ReportRecord>(reports().front())->body().find("All GEDCOM data in "),
              std::string::npos)
        << "the sample is valid";
}

// The stored reports are part of the database: making one marks it edited
// (with nothing to undo), File > Save writes them, and after Close they are
// back in the Reports list on reopening, titles and pages as they were.
// Deleting one marks the database edited too.
TEST_F(ReportsWindow, StoredReportsComeBackAfterSaveCloseAndReopen) {
    // The save's progress panel, shown at once, runs the event loop that the
    // writer's steps on the main thread need.
    struct PanelAtOnce : QtDocumentUI {
        bool pauseIn(KLProgress&, double) override { return true; }
    } progress;
    // The progress object is handed over by address, so it has to live through the save that is
    // triggered further down.
    application->docController().setProgressUI(&progress);
    const auto sample = shipped() / "KinloreIIAppSupport" / "Radavizu" / "Brennow.gedpkg";
    const auto package = root() / "Brennow.gedpkg";
    // The test saves into the package, so it works on a copy under its own root and leaves the
    // shipped sample as it was. The copy is recursive because the package is a directory.
    std::filesystem::copy(sample, package, std::filesystem::copy_options::recursive);
    IndexWindow* window = open(package);
    ASSERT_NE(window, nullptr);
    // A database that was already marked edited on opening would make the later check for the
    // edited mark prove nothing.
    ASSERT_FALSE(doc->isDocumentEdited());
    for (int tag : {ReportsMenu::ValidateTag, ReportsMenu::CheckDatesTag}) ASSERT_NE(runItem(*window, tag), nullptr);
    selectRecord(*window, "@I1@");
    settle();
    ReportsMenu& menu = *ReportsMenu::of(*window);
    // The menu is not really opened here, so the signal is sent by hand to let the items catch up
    // with the record just selected. Without it the Ahnentafel item could still reflect the
    // earlier selection.
    emit menu.menu()->aboutToShow();
    const std::size_t before = reports().size();
    menu.action(ReportsMenu::AhnentafelTag)->trigger();
    sheetOn<RelativesReportOptions>(window)->okClick();
    ASSERT_TRUE(test::processUntil([&] { return reports().size() > before; }));
    settle();
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_FALSE(doc->undo().canUndo()) << "making a report leaves no undo step";
    // Holds plain copies of what is compared after reopening. The records themselves belong to the
    // database that is about to be closed.
    struct Kept {
        std::string title, body;
        bool html;
    };
    std::vector<Kept> made;
    for (const auto& record : reports()) {
        auto report = std::dynamic_pointer_cast<ReportRecord>(record);
        made.push_back({report->viewName(), report->body(), report->isHtmlReport()});
    }
    // One report each from Validate, Check Dates and Ahnentafel. With fewer, the comparison after
    // reopening would cover less than it seems to.
    ASSERT_EQ(made.size(), 3u);

    QAction* save = test::menuItem(*window, "&File", "&Save");
    ASSERT_NE(save, nullptr);
    save->trigger();
    // The save finishes through the event loop, and the cleared edited mark is the sign that it is
    // done. Close must come after that, so that it meets a database with nothing left to save.
    ASSERT_TRUE(test::processUntil([&] { return !doc->isDocumentEdited(); }));
    QAction* close = test::menuItem(*window, "&File", "&Close");
    ASSERT_NE(close, nullptr);
    close->trigger();
    // From here until open() sets it again, `doc` must not be used, nor reports(), which reads
    // through it.
    ASSERT_TRUE(test::processUntil([&] { return application->docController().documents().empty(); }));

    window = open(package);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(doc->isDocumentEdited());
    const auto read = reports();
    ASSERT_EQ(read.size(), made.size());
    // Compares by position, so this also checks that the file keeps the order of the reports.
    for (std::size_t i = 0; i < read.size(); ++i) {
        auto report = std::dynamic_pointer_cast<ReportRecord>(read[i]);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->viewName(), made[i].title);
        EXPECT_EQ(report->body(), made[i].body) << made[i].title;
        EXPECT_EQ(report->isHtmlReport(), made[i].html) << made[i].title;
    }

    window->documentWindows().openRecordBrowser(read.front());
    BrowserController* browser = nullptr;
    // The assignment inside the condition keeps the browser that ended the wait, so it need not be
    // looked up again.
    ASSERT_TRUE(test::processUntil([&] { return (browser = browserOf(*window, read.front())) != nullptr; }));
    QAction* remove = menuItem(*browser->recordsMenu(), BrowserController::kDeleteRecordTag);
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    // The count goes from three to two. The database was unedited after reopening, so the edited
    // mark below can come only from this deletion.
    ASSERT_TRUE(test::processUntil([&] { return reports().size() == made.size() - 1; }));
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_FALSE(doc->undo().canUndo());
}

TEST_F(ReportsWindow, ReportLinksOpenTheirRecords) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    const auto person = doc->gedcomModel().recordWithID("@I1@");
    ASSERT_NE(person, nullptr);
    // Adds a level 1 tag after the person's last structure, which gives the validation something
    // to complain about and so a page with a link to this person. The record is changed in the
    // model directly, without an editing window.
    person->addStructure(GEDCOMStructure::make(person.get(), 1, "_ODD", "x"), person.get(),
                         person->lastStructure().get());
    const auto report = runItem(*window, ReportsMenu::ValidateTag);
    ASSERT_NE(report, nullptr);
    auto* page = browserOf(*window, report)->window()->findChild<WebPaneView*>();
    ASSERT_NE(page, nullptr);
    const QString text = test::webPageText(*page, "INDI._ODD with value 'x' is an unrecognized custom GEDCOM tag.");
    EXPECT_TRUE(text.contains("INDI._ODD with value 'x' is an unrecognized custom GEDCOM tag.")) << text.toStdString();
    // A click on the page's first record link.
    EXPECT_EQ(test::runPageScript(*page, "(function () { var a = document.querySelector('a[href^=\"kinlore:@\"]');"
                                         " if (!a) return 'none'; a.click(); return 'clicked'; })()"),
              "clicked");
    EXPECT_TRUE(test::processUntil([&] { return browserOf(*window, person) != nullptr; }));
}

TEST_F(ReportsWindow, TheValidationSheetRemembersItsLastChoices) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    // The album adds a fourth row to the pop-up, at index 3, after the three fixed ones.
    window->controller().createAlbumNamed(std::string("Friends"));
    ReportsMenu& menu = *ReportsMenu::of(*window);

    menu.validateGEDCOMData();
    auto* sheet = sheetOn<ValidateOptions>(window);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->whichRecords()->count(), 4) << "three fixed items and the album";
    sheet->customOption(2)->setChecked(true);
    sheet->whichRecords()->setCurrentIndex(3);
    // Asking for the answer with OKCode is enough for the choices to be remembered. The sheet is
    // closed as cancelled afterwards, so no validation runs, yet the next sheet comes up with both
    // choices.
    const Value answer = sheet->sheetContextInfo(KLSheet::OKCode);
    ASSERT_NE(answer.dictionary(), nullptr);
    EXPECT_EQ(answer.dictionary()->get("customTags")->toInteger(), 2);
    // This number is not the pop-up's row: row 3, the first album, answers 0, while row 0 answers
    // -2 further down. The album travels beside it as an object.
    EXPECT_EQ(answer.dictionary()->get("whichRecords")->toInteger(), 0);
    ASSERT_NE(answer.dictionary()->get("album"), nullptr);
    EXPECT_EQ(answer.dictionary()->get("album")->object(), doc->gedcomModel().recordsIndex().albums().front())
        << "the album itself";
    sheet->done(KLSheet::CancelCode);
    settle();

    menu.validateGEDCOMData();
    sheet = sheetOn<ValidateOptions>(window);
    EXPECT_TRUE(sheet->customOption(2)->isChecked());
    EXPECT_EQ(sheet->whichRecords()->currentIndex(), 3);
    // Changes a choice and then cancels. The remembered column has to stay 2, the value from the
    // first sheet, and not become 0.
    sheet->customOption(0)->setChecked(true);
    sheet->cancelClick();
    settle();
    EXPECT_EQ(ValidateOptions::rememberedColumn(), 2) << "Cancel keeps the last values";

    // With its only album deleted the pop-up has rows 0 to 2, so the remembered row 3 no longer
    // exists when the sheet opens again.
    window->controller().deleteAlbum(doc->gedcomModel().recordsIndex().albums().front());
    menu.validateGEDCOMData();
    sheet = sheetOn<ValidateOptions>(window);
    EXPECT_EQ(sheet->whichRecords()->currentIndex(), 0) << "an index past the pop-up becomes the first item";
    EXPECT_EQ(sheet->sheetContextInfo(KLSheet::OKCode).dictionary()->get("whichRecords")->toInteger(), -2);
    sheet->done(KLSheet::CancelCode);
    settle();
}

// Validate GEDCOM and Check Dates check the album they show chosen: while
// their sheet is up an earlier album is deleted and the chosen one moved to
// the other end of the albums, or another database's same sheet is opened
// and cancelled; OK checks the chosen album's people, and the validation's
// "Delete" takes the custom tags of that album's people only. With the
// chosen album deleted meanwhile, nothing is checked or deleted and the
// user is told.
TEST_F(ReportsWindow, TheRecordSetsAlbumIsTheOneChosenWhereverItStandsOrRefused) {
    // Ben's _BAR and Dot's _FOO are custom tags in different albums, so a deletion that reaches
    // too far shows up. Dot also dies in 1890, before her birth in 1900, which gives the date
    // check one person to name.
    constexpr const char* kPeople =
        "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Arnsby/\n0 @I2@ INDI\n1 NAME Ben /Arnsby/\n1 _BAR in bee\n"
        "0 @I3@ INDI\n1 NAME Cas /Arnsby/\n0 @I4@ INDI\n1 NAME Dot /Belcourt/\n1 _FOO keep me\n1 BIRT\n2 DATE 1900\n"
        "1 DEAT\n2 DATE 1890\n0 TRLR\n";
    enum class Sheet { Validate, CheckDates };
    // What happens between choosing the album in the sheet and pressing OK.
    enum class Meanwhile { EarlierGoneChosenMoved, OtherDatabasesSheetCancelled, ChosenGone };
    const struct {
        const char* name;
        Sheet sheet;
        Meanwhile meanwhile;
    } cases[] = {
        {"validate; an earlier album deleted, the chosen moved", Sheet::Validate, Meanwhile::EarlierGoneChosenMoved},
        {"validate; another database's sheet", Sheet::Validate, Meanwhile::OtherDatabasesSheetCancelled},
        {"validate; the chosen album deleted", Sheet::Validate, Meanwhile::ChosenGone},
        {"dates; an earlier album deleted, the chosen moved", Sheet::CheckDates, Meanwhile::EarlierGoneChosenMoved},
        {"dates; another database's sheet", Sheet::CheckDates, Meanwhile::OtherDatabasesSheetCancelled},
        {"dates; the chosen album deleted", Sheet::CheckDates, Meanwhile::ChosenGone},
    };
    int opened = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto file = root() / ("Albums" + std::to_string(++opened) + ".ged");
        // The stream is a temporary that closes at the end of the statement, so the text is fully
        // written before open() reads the file.
        std::ofstream(file) << kPeople;
        IndexWindow* window = open(file);
        ASSERT_NE(window, nullptr);
        // The notes on the opened file and its question, answered first.
        ASSERT_TRUE(pressInAlerts(window, "Validate Later"));
        // Kept because opening a second database moves `doc`, which is put back from this pointer
        // afterwards.
        GEDCOMDocument* document = doc;
        GEDCOMModel& model = document->gedcomModel();
        const std::vector<std::pair<const char*, std::vector<const char*>>> made = {
            {"Ant", {"@I1@"}}, {"Bee", {"@I2@", "@I3@"}}, {"Cat", {"@I4@"}}};
        std::vector<std::shared_ptr<RecordsList>> albums;
        for (const auto& [name, ids] : made) {
            albums.push_back(window->controller().createAlbumNamed(std::string(name)));
            ASSERT_NE(albums.back(), nullptr);
            for (const char* id : ids) albums.back()->addRecordToAlbum(model.recordWithID(id));
        }
        settle();
        // Validation uses Bee, which has two people and the _BAR tag, while Dot's _FOO lies
        // outside it and must survive. The date check uses Cat, whose one person has the
        // impossible dates.
        const std::shared_ptr<RecordsList> chosen = albums[each.sheet == Sheet::Validate ? 1 : 2];
        ReportsMenu& menu = *ReportsMenu::of(*window);
        KLSheet* sheet = nullptr;
        QComboBox* records = nullptr;
        if (each.sheet == Sheet::Validate) {
            menu.validateGEDCOMData();
            auto* validate = sheetOn<ValidateOptions>(window);
            ASSERT_NE(validate, nullptr);
            // This is the choice that removes custom tags. Without it Ben's _BAR would stay and
            // the test could not tell which album was worked on.
            validate->customOption(2)->setChecked(true);
            sheet = validate;
            records = validate->whichRecords();
        } else {
            menu.checkFileDates();
            auto* dates = sheetOn<CheckDatesOptions>(window);
            ASSERT_NE(dates, nullptr);
            sheet = dates;
            records = dates->whichRecords();
        }
        // The row is found by the album's name, so the test does not depend on how many fixed rows
        // come first. findText gives -1 for a missing name, and the assertion after it stops the
        // case then.
        records->setCurrentIndex(records->findText(QString::fromStdString(chosen->name())));
        ASSERT_EQ(records->currentText().toStdString(), chosen->name());

        RecordsIndices& index = model.recordsIndex();
        switch (each.meanwhile) {
        case Meanwhile::EarlierGoneChosenMoved: {
            const long chosenAt = index.albumNumber(chosen);
            // albums[0] is Ant, which neither sheet chooses, so the chosen album itself survives
            // this step.
            window->controller().deleteAlbum(albums[0]);
            // First among the albums, where another album stood.
            index.moveRowFrom(index.recordTypeIndex(chosen->recordType()),
                              index.recordTypeIndex(index.albums().front()->recordType()));
            ASSERT_EQ(index.albumNumber(chosen), 1);
            // The chosen album's number must really have changed. Otherwise a sheet that held on
            // to the number instead of the album would pass as well.
            ASSERT_NE(index.albumNumber(chosen), chosenAt);
            break;
        }
        case Meanwhile::OtherDatabasesSheetCancelled: {
            const auto other = root() / ("Other" + std::to_string(opened) + ".ged");
            std::ofstream(other) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Eve /Belcourt/\n0 TRLR\n";
            IndexWindow* second = open(other);
            ASSERT_NE(second, nullptr);
            ASSERT_TRUE(pressInAlerts(second, "Validate Later"));
            // The second window's sheet is of the same kind and shares the remembered choices with
            // the first. Opening and cancelling it must not alter what the first sheet, still up,
            // is going to check.
            ReportsMenu& secondMenu = *ReportsMenu::of(*second);
            if (each.sheet == Sheet::Validate) secondMenu.validateGEDCOMData();
            else secondMenu.checkFileDates();
            // Both arms of the conditional need a common type, so one is cast to the base class
            // and the other converts to it.
            KLSheet* up = each.sheet == Sheet::Validate ? static_cast<KLSheet*>(sheetOn<ValidateOptions>(second))
                                                        : sheetOn<CheckDatesOptions>(second);
            ASSERT_NE(up, nullptr);
            up->cancelClick();
            settle();
            // open() left `doc` on the second database. Without this line reports() would count
            // that one's reports and miss the one made by the first sheet.
            doc = document;
            break;
        }
        case Meanwhile::ChosenGone: window->controller().deleteAlbum(chosen); break;
        }
        settle();

        // Counted after the interference, so that the difference shows what pressing OK did and
        // nothing else.
        const std::size_t before = reports().size();
        sheet->okClick();
        std::vector<std::string> told;
        // Ends on either outcome, an alert or a new report, so the refused and the successful
        // cases share one wait. The list is rebuilt on each poll, or an alert that stays up would
        // be counted again and again.
        test::processUntil([&] {
            told.clear();
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                if (box->isVisible()) told.push_back((box->text() + " / " + box->informativeText()).toStdString());
            return !told.empty() || reports().size() > before;
        });
        settle();
        const std::string ben = model.recordWithID("@I2@")->gedcomString();
        const std::string dot = model.recordWithID("@I4@")->gedcomString();
        // Holds in all six cases: validation is limited to Bee, the date check removes no tags,
        // and a refused run touches nothing.
        EXPECT_NE(dot.find("1 _FOO keep me"), std::string::npos) << "Cat's person keeps her tag";
        if (each.meanwhile == Meanwhile::ChosenGone) {
            // Comparing the whole vector also checks that exactly one alert was shown.
            EXPECT_EQ(told, std::vector<std::string>{"The album to check was deleted. / Nothing was checked."});
            EXPECT_EQ(reports().size(), before);
            EXPECT_NE(ben.find("1 _BAR in bee"), std::string::npos);
            ASSERT_TRUE(pressInAlerts(window, "OK"));
            continue;
        }
        // The message part is evaluated only when the expectation fails, so front() is not called
        // on an empty vector.
        EXPECT_TRUE(told.empty()) << told.front();
        ASSERT_EQ(reports().size(), before + 1);
        const auto report = std::dynamic_pointer_cast<ReportRecord>(reports().back());
        ASSERT_NE(report, nullptr);
        if (each.sheet == Sheet::Validate) {
            EXPECT_EQ(ben.find("_BAR"), std::string::npos) << "Bee's person lost his tag: " << ben;
            // Two records are Ben and Cas, Bee's people. A count of one would mean that Ant or Cat
            // was checked, and four the whole file.
            EXPECT_NE(report->body().find("All GEDCOM data in 2 records"), std::string::npos) << report->body();
        } else {
            EXPECT_NE(report->body().find("@I4@"), std::string::npos) << report->body();
            // Cat holds Dot alone, hence one checked individual, and her ID in the body shows that
            // it was the right one.
            EXPECT_NE(report->body().find(" in 1 checked individual records"), std::string::npos) << report->body();
        }
    }
}

TEST_F(ReportsWindow, TheDateSheetRemembersItsLimits) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    ReportsMenu& menu = *ReportsMenu::of(*window);
    menu.checkFileDates();
    auto* sheet = sheetOn<CheckDatesOptions>(window);
    ASSERT_NE(sheet, nullptr);
    // 105 and 12 are the defaults, which hold here because SetUp cleared what earlier tests had
    // left remembered.
    EXPECT_EQ(sheet->dateLimits(0)->value(), 105);
    EXPECT_EQ(sheet->dateLimits(4)->value(), 12);
    sheet->dateLimits(0)->setValue(99);
    sheet->okClick();
    ASSERT_TRUE(test::processUntil([&] { return !reports().empty(); }));
    settle();
    EXPECT_EQ(CheckDatesOptions::rememberedLimits().maxPersonAge, 99);

    menu.checkFileDates();
    sheet = sheetOn<CheckDatesOptions>(window);
    EXPECT_EQ(sheet->dateLimits(0)->value(), 99);
    // Typed and then cancelled: the remembered limit has to stay 99, the value confirmed with OK,
    // and not become 50.
    sheet->dateLimits(0)->setValue(50);
    sheet->cancelClick();
    settle();
    EXPECT_EQ(CheckDatesOptions::rememberedLimits().maxPersonAge, 99);
    EXPECT_EQ(reports().size(), 1u) << "Cancel starts no report";
}

TEST_F(ReportsWindow, TheRelativesSheetGivesFlagsAndRemembersThem) {
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    std::shared_ptr<GenRelativesReport> made;
    // Puts in a maker that keeps a pointer to the report it creates, so the test can read the
    // flags, generations and record that the sheet's answer turned into. It holds the local `made`
    // by reference and must not outlive this test.
    RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAhnentafel,
                                           [&made](GEDCOMDocument& d, ReportHost& h) {
                                               made = std::make_shared<GenRelativesReport>(d, h);
                                               return made;
                                           });
    selectRecord(*window, "@I1@");
    settle();
    ReportsMenu& menu = *ReportsMenu::of(*window);
    emit menu.menu()->aboutToShow();
    ASSERT_TRUE(menu.action(ReportsMenu::AhnentafelTag)->isEnabled());
    EXPECT_TRUE(menu.action(ReportsMenu::AllRelativesTag)->isEnabled());
    menu.action(ReportsMenu::AhnentafelTag)->trigger();
    auto* sheet = sheetOn<RelativesReportOptions>(window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->groupBox()->title(), "Ahnentafel Ancestors Report Options");
    EXPECT_EQ(sheet->numberGenerations()->text(), "10");
    // By default the first four boxes are ticked and the last four are not.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sheet->checkBox(i)->isChecked(), i < 4) << i;
    EXPECT_TRUE(sheet->outputStyle(0)->isChecked());
    for (int i = 0; i < 8; ++i) sheet->checkBox(i)->setChecked(true);
    sheet->outputStyle(2)->setChecked(true);
    sheet->numberGenerations()->setText("6");
    const Value options = sheet->sheetContextInfo(KLSheet::OKCode);
    // The eight ticked boxes fill the low eight bits, 0xFF, and the third output style adds
    // 0x20000. Together they are 0x200FF, the same value the report has to receive after OK.
    EXPECT_EQ(options.dictionary()->get("outputFlags")->toInteger(), 0xFF | 0x20000);
    EXPECT_EQ(options.dictionary()->get("maxGenerations")->toInteger(), 6);
    sheet->done(KLSheet::CancelCode);
    settle();

    menu.action(ReportsMenu::AhnentafelTag)->trigger();
    sheet = sheetOn<RelativesReportOptions>(window);
    EXPECT_EQ(sheet->numberGenerations()->text(), "6");
    EXPECT_TRUE(sheet->checkBox(7)->isChecked());
    EXPECT_TRUE(sheet->outputStyle(2)->isChecked());
    // Unticks one box and cancels, so the sheet opened next must still show it ticked.
    sheet->checkBox(7)->setChecked(false);
    sheet->cancelClick();
    settle();
    menu.action(ReportsMenu::AhnentafelTag)->trigger();
    sheet = sheetOn<RelativesReportOptions>(window);
    EXPECT_TRUE(sheet->checkBox(7)->isChecked()) << "Cancel keeps the last values";
    sheet->okClick();
    // `made` is null until the maker has been called, so it is tested before its status is read.
    ASSERT_TRUE(test::processUntil([&] { return made && made->status() != ReportController::Running; }));
    EXPECT_EQ(made->flags(), 0xFF | 0x20000);
    EXPECT_EQ(made->maxGen(), 6);
    // Compares addresses: the report must hold the selected record itself, not another with the
    // same ID.
    EXPECT_EQ(made->record(), std::shared_ptr<void>(doc->gedcomModel().recordWithID("@I1@")));
    // Takes the maker out again, since it refers to a local variable that ends with this test.
    RelativesReportRegistry::registerMaker(RelativesReportRegistry::kAhnentafel, nullptr);
}

// The text of a stored report's page; then a screenshot of its window.
QString reportPage(BrowserController* browser, const char* screenshot) {
    // A missing browser or page gives an empty text, so the caller's checks for its sections fail
    // with a message and the run does not crash.
    if (!browser) return {};
    auto* page = browser->window()->findChild<WebPaneView*>();
    if (!page) return {};
    const QString text = test::webPageText(*page);
    browser->window()->resize(900, 700);
    // Several rounds of the event loop let the window take in its new size before it is grabbed.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const auto path = std::filesystem::path(KL_BINARY_DIR) / screenshot;
    EXPECT_TRUE(browser->window()->grab().save(QString::fromStdString(path.string())));
    return text;
}

TEST_F(ReportsWindow, TheAhnentafelAndAllRelativesItemsReportOnTheSelectedPerson) {
    struct Case {
        int tag;
        const char* sheetTitle;
        const char* titleStart;
        const char* screenshot;
        std::vector<const char*> sections;
        const char* miniText;  // the sheet's explanation, "" for none
    };
    const Case cases[] = {
        {ReportsMenu::AhnentafelTag, "Ahnentafel Ancestors Report Options", "Ahnentafel Report for ",
         "ahnentafel-report.png", {"Grandparents", "number is one higher than their father's number."}, ""},
        {ReportsMenu::AllRelativesTag, "All Relatives Report Options", "All Relatives of ", "all-relatives-report.png",
         {"Individual", "Parents", "Grandparents"},
         "Generations count both ways: the report climbs that many generations above the individual and "
         "descends as many from each family it reaches, so 3 generations reach second cousins."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        IndexWindow* window = openSample();
        ASSERT_NE(window, nullptr);
        // Someone with a grandparent.
        std::shared_ptr<INDIRecord> person;
        // Looks for someone whose father has a parents' family of his own, because both reports
        // are expected to show a "Grandparents" section. Only the father's side is followed, and
        // the first match is taken.
        for (const auto& record : doc->gedcomModel().recordsOfType("INDI"))
            if (auto individual = std::dynamic_pointer_cast<INDIRecord>(record)) {
                auto parents = individual->parentsFAM();
                auto father = parents ? parents->husbandRecord() : nullptr;
                if (father && father->parentsFAM()) {
                    person = individual;
                    break;
                }
            }
        ASSERT_TRUE(person);
        selectRecord(*window, person->grecordID());
        settle();
        ReportsMenu& menu = *ReportsMenu::of(*window);
        emit menu.menu()->aboutToShow();
        ASSERT_TRUE(menu.action(c.tag)->isEnabled());
        const std::size_t before = reports().size();
        menu.action(c.tag)->trigger();
        auto* sheet = sheetOn<RelativesReportOptions>(window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->groupBox()->title(), c.sheetTitle);
        EXPECT_EQ(sheet->miniText()->text().toStdString(), c.miniText);
        sheet->okClick();
        ASSERT_TRUE(test::processUntil([&] { return reports().size() > before; }));
        settle();
        const auto report = reports().back();
        // The title uses altViewName, while the page's numbered entry below uses viewName, so the
        // two checks expect different forms of the name.
        EXPECT_TRUE(report->viewName().starts_with(c.titleStart + person->altViewName() + " (")) << report->viewName();
        const QString text = reportPage(browserOf(*window, report), c.screenshot);
        for (const char* section : c.sections) EXPECT_TRUE(text.contains(section)) << section;
        // The selected person has to be number 1 in both reports.
        EXPECT_TRUE(text.contains(QString::fromStdString("1. " + person->viewName()))) << text.toStdString();
    }
}

// The sheet leaves the other windows and the clients free: the person it
// reports on is deleted meanwhile (both end in the store's delete), then
// OK is pressed. The user is told who went, and no report is stored.
TEST_F(ReportsWindow, ASubjectDeletedWhileItsSheetIsUpIsNotReportedOn) {
    for (const int tag : {int(ReportsMenu::AhnentafelTag), int(ReportsMenu::AllRelativesTag)}) {
        SCOPED_TRACE(tag);
        IndexWindow* window = openSample();
        ASSERT_NE(window, nullptr);
        // The shared pointer keeps the record alive after it is deleted from the database, so its
        // name and ID can still be read for the expected message.
        const auto person = doc->gedcomModel().recordsOfType("INDI").front();
        selectRecord(*window, person->grecordID());
        settle();
        ReportsMenu& menu = *ReportsMenu::of(*window);
        emit menu.menu()->aboutToShow();
        ASSERT_TRUE(menu.action(tag)->isEnabled());
        const std::size_t before = reports().size();
        menu.action(tag)->trigger();
        auto* sheet = sheetOn<RelativesReportOptions>(window);
        ASSERT_NE(sheet, nullptr);

        // The deletion is made inside an undo group of its own, opened and closed here because no
        // window command does it.
        doc->undo().beginUndoGrouping();
        doc->gedcomModel().deleteRecord(person);
        doc->undo().endUndoGrouping();
        settle();
        // The sheet was filled in for a record that has since gone, so it is on OK that the loss
        // has to be noticed.
        sheet->okClick();
        std::vector<std::string> told;
        ASSERT_TRUE(test::processUntil([&] {
            told.clear();
            for (QMessageBox* box : window->findChildren<QMessageBox*>())
                if (box->isVisible()) told.push_back((box->text() + " / " + box->informativeText()).toStdString());
            return !told.empty();
        }));
        settle();
        EXPECT_EQ(told, std::vector<std::string>{person->viewName() + " (" + person->grecordID() +
                                                 ") is no longer in the database. / Nothing was reported."});
        EXPECT_EQ(reports().size(), before);
        // Closes the alerts so that none stays up into the next pass of the loop.
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) box->close();
        settle();
    }
}

TEST_F(ReportsWindow, TheTreeWindowsFamilyTreeItemReportsTheRowsItShows) {
    RelativesController::install(*defaults);
    // Set before the tree window is opened, so that it starts with three generations.
    defaults->setObject(Value(3), RelativesController::kInitialGenerations);
    IndexWindow* window = openSample();
    ASSERT_NE(window, nullptr);
    // The person with the most children.
    std::shared_ptr<INDIRecord> person;
    std::size_t most = 0;
    for (const auto& record : doc->gedcomModel().recordsOfType("INDI"))
        if (auto individual = std::dynamic_pointer_cast<INDIRecord>(record)) {
            std::size_t children = 0;
            for (const auto& family : individual->spouseFamsRecs()) children += family->children().size();
            // The comparison is strict, so the first of several people with equally many children
            // is kept, and `person` stays null if nobody has a child. Children are added up over
            // all of a person's families.
            if (children > most) {
                most = children;
                person = individual;
            }
        }
    ASSERT_TRUE(person);
    // Two children at least, so that the tree has several rows to compare with the report's items.
    ASSERT_GE(most, 2u);
    selectRecord(*window, person->grecordID());
    window->toolbar()->actionForIdentifier("Descendants")->trigger();
    settle();
    RelativesWindow* entry = window->documentWindows().findRecordTree(person, "Descend");
    ASSERT_NE(entry, nullptr);
    // The window comes back as a const void pointer. It is first turned back into a QWidget, and
    // qobject_cast then checks its real class and gives null if it is not a RelativesController.
    auto* tree = qobject_cast<RelativesController*>(static_cast<QWidget*>(const_cast<void*>(entry->window())));
    ASSERT_NE(tree, nullptr);
    std::size_t people = 0;
    // Adds one for a row without a spouse record and nothing for a spouse's row, so three people
    // and one spouse row count as 3.
    for (const auto& row : tree->shownRows()) people += !row.item->spouseRecord();

    QMenu* reportsMenu = nullptr;
    // The tree window has a menu bar of its own. The menu is found by its text, in which the '&'
    // is part of the label.
    for (QAction* item : tree->menuBar()->actions())
        if (item->menu() && item->text() == "Re&ports") reportsMenu = item->menu();
    ASSERT_NE(reportsMenu, nullptr);
    // Sent before the items are looked up, so that they are up to date for the tree as it stands.
    emit reportsMenu->aboutToShow();
    QAction* familyTree = nullptr;
    for (QAction* item : reportsMenu->actions())
        if (item->text() == "Family Tree Report...") familyTree = item;
    ASSERT_NE(familyTree, nullptr);
    ASSERT_TRUE(familyTree->isEnabled());
    const std::size_t before = reports().size();
    familyTree->trigger();
    // The sheet belongs to the tree window, not to the index window, so it is searched for there.
    auto* sheet = sheetOn<RelativesReportOptions>(tree);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->groupBox()->title(), "Descendants Family Tree Report Options");
    sheet->okClick();
    ASSERT_TRUE(test::processUntil([&] { return reports().size() > before; }));
    settle();
    const auto report = std::dynamic_pointer_cast<ReportRecord>(reports().back());
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->viewName().starts_with("Descendants Family Tree Report for ")) << report->viewName();
    std::size_t items = 0;
    // Counts the list items in the stored HTML. The search resumes three characters on, the length
    // of "<li", so the same item is not found twice.
    for (std::size_t at = report->body().find("<li"); at != std::string::npos; at = report->body().find("<li", at + 3))
        ++items;
    EXPECT_EQ(items, people) << "one item per person shown";
    const QString text = reportPage(browserOf(*window, report), "family-tree-report.png");
    EXPECT_TRUE(text.contains(QString::fromStdString(person->viewName())));
}

}  // namespace
}  // namespace kl
