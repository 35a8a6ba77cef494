// File > Merge… in the program's window: the sheet lists the other open
// database, and confirming it merges that database into this one (with
// the sheet's screenshot); answered after that database closed or its
// album went, it tells so and merges nothing else.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>

#include <filesystem>
#include <fstream>

#include "app/ui/DocumentSteps.h"
#include "IndexWindowFixture.h"
#include "app/ui/DocController.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "document/DocumentCommands.h"
#include "document/GEDCOMModel.h"
#include "document/RecordIdsDrag.h"
#include "foundation/MainThread.h"
#include "index/IndexController.h"
#include "index/ui/MergeOptions.h"

namespace kl::test {
namespace {

constexpr const char* kFamily =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Alder /Brook/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Birch /Brook/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n"
    "0 TRLR\n";

class MergeWindowTest : public IndexWindowFixture {
protected:
    void SetUp() override {
        IndexWindowFixture::SetUp();
        controller = std::make_unique<DocController>(*defaults);
        controller->setProgressUI(&progress);
        IndexWindow::installWindowFactory(*controller, *defaults);
        folder = root() / "databases";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        controller.reset();
        IndexWindowFixture::TearDown();
    }
    GEDCOMDocument* openTree(const std::string& name) {
        std::ofstream(folder / name) << kFamily;
        std::string error;
        GEDCOMDocument* opened = test::openedDocument(*controller, folder / name, &error);
        EXPECT_NE(opened, nullptr) << error;
        settle();
        return opened;
    }
    IndexWindow* windowOf(GEDCOMDocument& document) {
        return dynamic_cast<IndexWindow*>(controller->windowForDocument(document));
    }
    // The sheet's OK: the merge decodes on its worker while the windows go
    // on, and applies once the event loop takes its end in.
    static void confirmAndWait(MergeOptions& sheet, GEDCOMDocument& dest) {
        sheet.okClick();
        EXPECT_TRUE(spinUntil([&] { return !dest.workUnderWay(); })) << "the merge never ended";
        settle();
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope onMain{dispatcher};
    // The program's wait: serves the workers' main-thread hand-offs.
    QtDocumentUI progress;
    std::unique_ptr<DocController> controller;
    std::filesystem::path folder;
};

QAction* fileMenuItem(QMainWindow& window, const QString& title) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu() && menu->menu()->title() == "&File")
            for (QAction* item : menu->menu()->actions())
                if (item->text() == title) return item;
    return nullptr;
}

TEST_F(MergeWindowTest, FileMergeShowsTheSheetAndMergesTheOtherDatabase) {
    GEDCOMDocument* dest = openTree("Harbour.ged");
    ASSERT_NE(dest, nullptr);
    IndexWindow* window = windowOf(*dest);
    ASSERT_NE(window, nullptr);
    QAction* merge = fileMenuItem(*window, "Merge...");
    ASSERT_NE(merge, nullptr);
    window->validateAction(merge, false);
    EXPECT_FALSE(merge->isEnabled()) << "one open database has nothing to merge";

    GEDCOMDocument* source = openTree("Upland.ged");
    ASSERT_NE(source, nullptr);
    window->validateAction(merge, false);
    ASSERT_TRUE(merge->isEnabled());
    merge->trigger();
    settle();

    auto* sheet = window->findChild<MergeOptions*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->whichDocument()->count(), 1) << "the destination is not offered";
    EXPECT_EQ(sheet->whichDocument()->itemText(0), controller->displayName(*source));
    EXPECT_EQ(sheet->whichRecords()->itemText(0), "All Records");
    EXPECT_TRUE(sheet->createAlbumText()->text().startsWith("Merged "));
    sheet->attachLinkBox()->setChecked(true);
    sheet->linkText()->setText("From the upland branch");
    const auto path = std::filesystem::path(KL_BINARY_DIR) / "merge-options.png";
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString(path.string())));
    const QString album = sheet->createAlbumText()->text();

    confirmAndWait(*sheet, *dest);

    GEDCOMModel& model = dest->gedcomModel();
    EXPECT_EQ(model.numberOfType("INDI"), 4u);
    EXPECT_EQ(model.numberOfType("FAM"), 2u);
    EXPECT_EQ(model.numberOfType("NOTE"), 1u);
    EXPECT_EQ(source->gedcomModel().numberOfType("INDI"), 2u) << "the source is left as it was";
    EXPECT_EQ(dest->undo().undoActionName(), "Merge Records");
    bool albumMade = false;
    for (const auto& list : model.recordsIndex().lists())
        albumMade = albumMade || (list->listType() == ListUserAlbum && list->name() == album.toStdString() &&
                                  list->count() >= 3);
    EXPECT_TRUE(albumMade);

    // The sheet remembers the note for the next merge.
    auto* again = MergeOptions::initForDoc(*dest, window);
    EXPECT_TRUE(again->attachLinkBox()->isChecked());
    EXPECT_EQ(again->linkText()->text(), "From the upland branch");
    delete again;
    MergeOptions::setAttachLinkText("");
}

TEST_F(MergeWindowTest, RecordsDroppedFromAnotherDatabaseAreMergedIntoAnImportedAlbum) {
    GEDCOMDocument* dest = openTree("Harbour.ged");
    GEDCOMDocument* source = openTree("Upland.ged");
    ASSERT_TRUE(dest && source);
    IndexWindow* window = windowOf(*dest);
    ASSERT_NE(window, nullptr);
    QMimeData data;
    data.setData(kRecordIdsMimeType,
                 QByteArray::fromStdString(encodeRecordIdsDrag({documentKeyFor(source), {"@I2@"}})));

    ASSERT_TRUE(window->dropRecords(&data, 0, false));
    ASSERT_TRUE(window->dropRecords(&data, 0, true));
    ASSERT_TRUE(spinUntil([&] { return !dest->workUnderWay(); })) << "the merge never ended";
    settle();

    GEDCOMModel& model = dest->gedcomModel();
    EXPECT_GE(model.numberOfType("INDI"), 3u);
    EXPECT_EQ(model.numberOfType("NOTE"), 0u) << "a drop links no note";
    bool imported = false;
    for (const auto& list : model.recordsIndex().lists())
        imported = imported || (list->listType() == ListUserAlbum && list->name().rfind("Imported ", 0) == 0);
    EXPECT_TRUE(imported);
    EXPECT_EQ(dest->undo().undoActionName(), "Merge Records");
}

// ---- the sheet answered after what it names went

// The merge's alerts up on the window, as "message / informative" (the
// notes of opening a plain GEDCOM file come and go beside them).
std::vector<std::string> alertsOn(QWidget& window) {
    std::vector<std::string> told;
    for (QMessageBox* box : window.findChildren<QMessageBox*>())
        if (box->isVisible() && box->text().startsWith("The records could not be merged."))
            told.push_back((box->text() + " / " + box->informativeText()).toStdString());
    return told;
}

void closeAlerts(QWidget& window) {
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) box->close();
}

std::size_t albumsNamedLike(GEDCOMModel& model, const std::string& start) {
    std::size_t found = 0;
    for (const auto& album : model.recordsIndex().albums()) found += album->name().rfind(start, 0) == 0;
    return found;
}

// The sheet leaves the other windows free: the source closes under it (its
// window's File > Close, or a client's close, which ends in the same
// controller), and the merge tells so instead of reading a closed database.
TEST_F(MergeWindowTest, TheSheetAnsweredAfterItsSourceClosedTellsSoAndMergesNothing) {
    const struct {
        const char* how;
        bool byItsWindow;
    } cases[] = {{"File > Close in the source's window", true}, {"a client's close", false}};
    // An imported file counts as changed: its close asks first.
    DocController::Prompts prompts;
    prompts.askSaveChanges = [](const QString&) { return DocController::SaveAnswer::DontSave; };
    controller->setPrompts(prompts);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.how);
        GEDCOMDocument* dest = openTree("Harbour.ged");
        GEDCOMDocument* source = openTree("Upland.ged");
        ASSERT_TRUE(dest && source);
        IndexWindow* window = windowOf(*dest);
        ASSERT_NE(window, nullptr);
        window->performCommand(kMergeTwoFilesTag);
        settle();
        auto* sheet = window->findChild<MergeOptions*>();
        ASSERT_NE(sheet, nullptr);

        if (each.byItsWindow) {
            QAction* close = test::menuItem(*windowOf(*source), "&File", "&Close");
            ASSERT_NE(close, nullptr);
            close->trigger();
        } else {
            ASSERT_TRUE(test::closed(*controller, *source));
        }
        ASSERT_TRUE(test::spinUntil([&] { return controller->documents().size() == 1; }));

        confirmAndWait(*sheet, *dest);
        EXPECT_EQ(alertsOn(*window), std::vector<std::string>{"The records could not be merged. / The database to "
                                                              "merge from was closed."});
        EXPECT_EQ(dest->gedcomModel().numberOfType("INDI"), 2u);
        EXPECT_EQ(albumsNamedLike(dest->gedcomModel(), "Merged "), 0u);
        EXPECT_NE(dest->undo().undoActionName(), "Merge Records");
        ASSERT_TRUE(test::closed(*controller, *dest));
        settle();
    }
}

// The records pop-up names an album of the source; the user may delete
// albums there, or opens and cancels the same sheet in the other
// database, while the sheet is up. The merge takes the album chosen
// wherever it stands by then, and none in place of a deleted one.
TEST_F(MergeWindowTest, TheSheetMergesTheAlbumItNamedOrTellsThatItWasDeleted) {
    const struct {
        const char* deleted;  // nullptr: the other database's sheet instead
        std::size_t peopleAfter;  // in the destination, which holds two
        bool told;
    } cases[] = {{"Second", 2, true}, {"First", 3, false}, {nullptr, 3, false}};
    DocController::Prompts prompts;
    prompts.askSaveChanges = [](const QString&) { return DocController::SaveAnswer::DontSave; };
    controller->setPrompts(prompts);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.deleted ? std::string("deleted ") + each.deleted : "the other database's sheet");
        GEDCOMDocument* dest = openTree("Harbour.ged");
        GEDCOMDocument* source = openTree("Upland.ged");
        ASSERT_TRUE(dest && source);
        IndexWindow* window = windowOf(*dest);
        IndexController& upland = windowOf(*source)->controller();
        const auto first = upland.createAlbumNamed("First");
        const auto second = upland.createAlbumNamed("Second");
        first->addRecordToAlbum(source->gedcomModel().recordWithID("@I1@"));
        second->addRecordToAlbum(source->gedcomModel().recordWithID("@I2@"));
        settle();

        window->performCommand(kMergeTwoFilesTag);
        settle();
        auto* sheet = window->findChild<MergeOptions*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->whichRecords()->count(), 3);
        sheet->whichRecords()->setCurrentIndex(2);
        ASSERT_EQ(sheet->whichRecords()->currentText(), "Second");

        if (each.deleted) {
            upland.deleteAlbum(std::string(each.deleted) == "First" ? first : second);
        } else {
            IndexWindow* other = windowOf(*source);
            other->performCommand(kMergeTwoFilesTag);
            settle();
            auto* up = other->findChild<MergeOptions*>();
            ASSERT_NE(up, nullptr);
            up->cancelClick();
        }
        settle();
        confirmAndWait(*sheet, *dest);

        GEDCOMModel& model = dest->gedcomModel();
        EXPECT_EQ(model.numberOfType("INDI"), each.peopleAfter);
        if (each.told) {
            EXPECT_EQ(alertsOn(*window), std::vector<std::string>{"The records could not be merged. / The album to "
                                                                  "merge was deleted."});
            EXPECT_EQ(albumsNamedLike(model, "Merged "), 0u);
        } else {
            EXPECT_TRUE(alertsOn(*window).empty());
            bool birch = false;
            for (const auto& person : model.recordsIndex().listForType("INDI")->order())
                birch = birch || (person->grecordID() != "@I2@" && person->viewName() == "Brook, Birch");
            EXPECT_TRUE(birch) << "the album chosen, Second, holds Birch";
        }
        closeAlerts(*window);
        ASSERT_TRUE(test::closedAll(*controller));
        settle();
    }
}

}  // namespace
}  // namespace kl::test
