// The export options sheet: it shows the stored settings and stores what
// OK takes, with a line length of at least 40; what it chose is what its
// file panel exports, the album itself, whatever other sheets, scripts or
// the albums do meanwhile, or nothing once that album is deleted.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiTestSupport.h"
#include "app/ui/ExportOptionsDialog.h"
#include "app/ui/FilePanel.h"
#include "document/DocumentUI.h"
#include "document/ExportOptions.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "model/GEDCOMStructure.h"

namespace kl {
namespace {

class ExportOptionsDialogTest : public test::AppHome {
protected:
    // Shows the sheet on a window and answers it when OK ends it.
    ExportOptionsDialog* show() {
        auto* sheet = new ExportOptionsDialog(document, *defaults, &window);
        sheet->startSheet(&window, [this](KLSheet&, const Value& context) { ended = context.toInteger(-1); });
        return sheet;
    }
    GEDCOMDocument document;
    QMainWindow window;
    long long ended = -1;
};

TEST_F(ExportOptionsDialogTest, ALengthBelowFortyOrNoNumberStoresForty) {
    for (const char* typed : {"12", "abc"}) {
        ExportOptionsDialog* sheet = show();
        sheet->maxLineLength()->setText(typed);
        sheet->okButton()->click();
        EXPECT_EQ(ended, KLSheet::OKCode);
        EXPECT_EQ(defaults->integerForKey(ExportOptions::kMaximumLineKey), 40) << typed;
        EXPECT_EQ(GEDCOMStructure::maximumGEDCOMLineLength(), 40) << typed;
        delete sheet;
    }
    GEDCOMStructure::setMaximumGEDCOMLineLength(240);
}

TEST_F(ExportOptionsDialogTest, AStoredUTF16SelectsUnicodeAndIsStoredSoAfterOK) {
    defaults->setObject(Value("UTF-16"), ExportOptions::kCharacterSetKey);
    defaults->setObject(Value("\r\n"), ExportOptions::kLineEndingKey);
    defaults->setObject(Value(5), ExportOptions::kStyleKey);
    ExportOptions::setupExportPreferences(*defaults);
    ExportOptionsDialog* sheet = show();
    EXPECT_EQ(sheet->charSetMenu()->currentIndex(), 3);
    EXPECT_EQ(sheet->lineEndingMenu()->currentIndex(), 2);
    EXPECT_EQ(sheet->exportStyle()->checkedId(), 5);
    EXPECT_EQ(sheet->whichRecords()->count(), 1) << "all records, and no albums";
    sheet->okButton()->click();
    EXPECT_EQ(defaults->stringForKey(ExportOptions::kCharacterSetKey), "UNICODE");
    EXPECT_EQ(ExportOptions::exportEncoding(), 10);
    EXPECT_TRUE(ExportOptions::embedSettings());
    EXPECT_FALSE(ExportOptions::embedThumbnails());
    delete sheet;
}

// Standard GEDCOM leaves the record UUIDs out unless the box keeps them;
// the program's own styles keep them whatever the box says.
TEST_F(ExportOptionsDialogTest, TheKeepUUIDsBoxIsStoredAndOnlyForStandardStyles) {
    defaults->setObject(Value(0), ExportOptions::kStyleKey);
    ExportOptions::setupExportPreferences(*defaults);
    ExportOptionsDialog* sheet = show();
    EXPECT_FALSE(sheet->keepUUIDs()->isChecked());
    EXPECT_TRUE(sheet->keepUUIDs()->isEnabled());
    sheet->exportStyle()->button(3)->click();
    EXPECT_FALSE(sheet->keepUUIDs()->isEnabled());
    sheet->exportStyle()->button(1)->click();
    ASSERT_TRUE(sheet->keepUUIDs()->isEnabled());
    sheet->keepUUIDs()->click();
    const auto shot = std::filesystem::path(KL_BINARY_DIR) / "export-options-uuids.png";
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString(shot.string())));
    sheet->okButton()->click();
    EXPECT_TRUE(defaults->boolForKey(ExportOptions::kKeepUUIDsKey));
    EXPECT_TRUE(ExportOptions::keepUUIDs());
    EXPECT_EQ(ExportOptions::exportFlags() & GEDCOMModel::kOmitUUIDs, 0u);
    delete sheet;
    ExportOptions::setKeepUUIDs(false, *defaults);
    EXPECT_NE(ExportOptions::exportFlags() & GEDCOMModel::kOmitUUIDs, 0u);
}

TEST_F(ExportOptionsDialogTest, CancelChangesNothing) {
    ExportOptions::setupExportPreferences(*defaults);
    const auto stored = defaults->stringForKey(ExportOptions::kCharacterSetKey);
    ExportOptionsDialog* sheet = show();
    sheet->charSetMenu()->setCurrentIndex(4);
    sheet->reject();
    EXPECT_EQ(ended, KLSheet::CancelCode);
    EXPECT_EQ(defaults->stringForKey(ExportOptions::kCharacterSetKey), stored);
    delete sheet;
}

// File > Export > GEDCOM File... as the user goes through it: the sheet,
// Records "Bee", OK, and the file panel. While the panel is up the user or
// a client changes what other sheets and exports start from, or the
// albums; the file then holds what the sheet chose, the album wherever it
// moved among the albums, in the sheet's set and style, or, with that album
// deleted, no file is written and the user is told.
TEST_F(ExportOptionsDialogTest, TheSheetsChoiceIsWhatItsFilePanelExportsWhateverHappensMeanwhile) {
    struct Told : DocumentUI {
        void exportAlert(GEDCOMDocument&, const std::string& message, const std::string& information, bool) override {
            alerts.push_back(message + " " + information);
        }
        std::vector<std::string> alerts;
    };
    enum class Meanwhile { Nothing, OtherSheetCancelled, OtherSheetOK, SettingsChanged, EarlierAlbumGone, ChosenGone };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        bool written;  // else refused, with no file
    } cases[] = {
        {"nothing", Meanwhile::Nothing, true},
        {"another database's sheet opened and cancelled", Meanwhile::OtherSheetCancelled, true},
        {"another database's sheet answered with all records in ASCII, standard style", Meanwhile::OtherSheetOK, true},
        {"the settings changed as a script changes them", Meanwhile::SettingsChanged, true},
        {"an earlier album deleted and the chosen one moved last", Meanwhile::EarlierAlbumGone, true},
        {"the chosen album deleted", Meanwhile::ChosenGone, false},
    };
    constexpr const char* kPeople = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Arnsby/\n1 _FOO custom\n"
                                    "0 @I2@ INDI\n1 NAME Ben /Arnsby/\n1 _FOO custom\n0 @I3@ INDI\n1 NAME Cas /Arnsby/\n"
                                    "0 @I4@ INDI\n1 NAME Dot /Belcourt/\n0 TRLR\n";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ExportOptions::setExportCharacterSet("ASCII");
        GEDCOMDocument tree, other;
        Told told;
        tree.setUI(&told);
        for (GEDCOMDocument* document : {&tree, &other}) {
            document->gedcomModel().setInputGed(kPeople);
            document->gedcomModel().setRecordsFromStringVerifyIDs(true, false);
        }
        RecordsIndices& index = tree.gedcomModel().recordsIndex();
        std::shared_ptr<RecordsList> albums[3];
        const char* names[3] = {"Ant", "Bee", "Cat"};
        const std::vector<const char*> members[3] = {{"@I1@"}, {"@I2@", "@I3@"}, {"@I4@"}};
        for (int i = 0; i < 3; ++i) {
            albums[i] = RecordsList::listWithType(index.uniqueAlbumType(), names[i], &tree.gedcomModel());
            albums[i]->setListType(ListUserAlbum);
            index.addExistingList(albums[i]);
            for (const char* id : members[i]) albums[i]->addRecordToAlbum(tree.gedcomModel().recordWithID(id));
        }

        QMainWindow otherWindow;
        exportGEDCOMData(tree, *defaults, &window);
        auto* sheet = window.findChild<ExportOptionsDialog*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->whichRecords()->count(), 4);
        sheet->whichRecords()->setCurrentIndex(2);
        ASSERT_EQ(sheet->whichRecords()->currentText(), "Bee");
        sheet->charSetMenu()->setCurrentIndex(2);
        sheet->exportStyle()->button(3)->click();
        sheet->okButton()->click();
        FilePanel* panel = nullptr;
        ASSERT_TRUE(test::processUntil([&] { return (panel = window.findChild<FilePanel*>()) != nullptr; }));

        switch (each.meanwhile) {
        case Meanwhile::Nothing: break;
        case Meanwhile::OtherSheetCancelled:
        case Meanwhile::OtherSheetOK: {
            exportGEDCOMData(other, *defaults, &otherWindow);
            auto* second = otherWindow.findChild<ExportOptionsDialog*>();
            ASSERT_NE(second, nullptr);
            if (each.meanwhile == Meanwhile::OtherSheetCancelled) {
                second->reject();
            } else {
                second->charSetMenu()->setCurrentIndex(0);
                second->exportStyle()->button(0)->click();
                second->okButton()->click();
            }
            // The other sheet's end is taken in: its file panel up, or none.
            ASSERT_TRUE(test::processUntil([&] {
                return otherWindow.findChild<ExportOptionsDialog*>() == nullptr &&
                       (each.meanwhile == Meanwhile::OtherSheetCancelled) == (otherWindow.findChild<FilePanel*>() == nullptr);
            }));
            break;
        }
        case Meanwhile::SettingsChanged:
            ExportOptions::setCurrentEncodingByIndex(0, *defaults);
            ExportOptions::setExportStyle(0, *defaults);
            break;
        case Meanwhile::EarlierAlbumGone:
            index.removeList(albums[0]);
            index.moveRowFrom(index.recordTypeIndex(albums[1]->recordType()), static_cast<long>(index.count()));
            ASSERT_EQ(index.albums().back(), albums[1]);
            break;
        case Meanwhile::ChosenGone: index.removeList(albums[1]); break;
        }

        const std::filesystem::path file = root() / "bee.ged";
        std::filesystem::remove(file);
        panel->selectFile(QString::fromStdString(file.string()));
        panel->accept();
        // The export begins on a later turn: its file, put in place whole,
        // or its refusal tells that it began, the database that it ended.
        test::processUntil([&] { return (std::filesystem::exists(file) || !told.alerts.empty()) && !tree.workUnderWay(); });
        if (each.written) {
            ASSERT_TRUE(std::filesystem::exists(file)) << (told.alerts.empty() ? "" : told.alerts.front());
            std::ifstream in(file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find("Ben /Arnsby/"), std::string::npos) << text;
            EXPECT_NE(text.find("Cas /Arnsby/"), std::string::npos) << text;
            EXPECT_EQ(text.find("Ada"), std::string::npos) << text;
            EXPECT_EQ(text.find("Dot"), std::string::npos) << text;
            EXPECT_NE(text.find("1 CHAR UTF-8"), std::string::npos) << "the sheet's set";
            EXPECT_NE(text.find("1 _FOO custom"), std::string::npos) << "the sheet's style keeps what standard drops";
            EXPECT_TRUE(told.alerts.empty());
        } else {
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_EQ(told.alerts,
                      std::vector<std::string>{"The data cannot be exported to a GEDCOM file. The album to export was deleted."});
        }
    }
}

}  // namespace
}  // namespace kl
