// The export options sheet: it shows the stored settings and stores what
// OK takes, with a line length of at least 40; the album it chose is the
// one exported, or none once deleted.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "UiTestSupport.h"
#include "app/ui/ExportOptionsDialog.h"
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

// The file panel follows the sheet, and an album may go meanwhile: the
// export is of the album chosen, wherever it moved among the albums, and
// with that album deleted it is refused with a word and writes no file.
TEST_F(ExportOptionsDialogTest, TheChosenAlbumIsExportedWhereverItMovedOrRefusedOnceDeleted) {
    const struct {
        int deleted;          // 0 First, 1 Second (the one chosen)
        const char* written;  // a name the file holds; nullptr: no file
    } cases[] = {{0, "Birch /Brook/"}, {1, nullptr}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.deleted);
        GEDCOMDocument tree;
        GEDCOMModel& model = tree.gedcomModel();
        model.setInputGed("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Alder /Brook/\n0 @I2@ INDI\n"
                          "1 NAME Birch /Brook/\n0 TRLR\n");
        model.setRecordsFromStringVerifyIDs(true, false);
        RecordsIndices& index = model.recordsIndex();
        std::shared_ptr<RecordsList> albums[2];
        for (int i = 0; i < 2; ++i) {
            albums[i] = RecordsList::listWithType(index.uniqueAlbumType(), i == 0 ? "First" : "Second", &model);
            albums[i]->setListType(ListUserAlbum);
            index.addExistingList(albums[i]);
            albums[i]->addRecordToAlbum(model.recordWithID(i == 0 ? "@I1@" : "@I2@"));
        }
        auto* sheet = new ExportOptionsDialog(tree, *defaults, &window);
        sheet->startSheet(&window, [](KLSheet&, const Value&) {});
        ASSERT_EQ(sheet->whichRecords()->count(), 3);
        sheet->whichRecords()->setCurrentIndex(2);
        sheet->okButton()->click();
        delete sheet;

        index.removeList(albums[each.deleted]);
        const std::filesystem::path file = root() / "album.ged";
        std::filesystem::remove(file);
        std::string failure;
        const bool exported = tree.exportFinally(file, false, &failure);
        if (each.written) {
            ASSERT_TRUE(exported) << failure;
            std::ifstream in(file);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(text.find(each.written), std::string::npos) << text;
            EXPECT_EQ(text.find("Alder"), std::string::npos) << text;
        } else {
            EXPECT_FALSE(exported);
            EXPECT_EQ(failure, "The data cannot be exported to a GEDCOM file. The album to export was deleted.");
            EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
    ExportOptions::setAlbumIndex(0);
}

}  // namespace
}  // namespace kl
