// File > Export > GEDCOM File... with the album "Bee" chosen and its file
// panel up, while a client on the session bus exports the same database
// with options of its own and deletes the album before "Bee": the file
// the panel writes holds Bee's people, in the set and style the sheet
// chose, and the client's file is the client's.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "AppOnTheBus.h"
#include "app/ui/ExportOptionsDialog.h"
#include "app/ui/FilePanel.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "index/IndexController.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFamily =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ada /Arnsby/\n0 @I2@ INDI\n1 NAME Ben /Arnsby/\n1 _LOG @L1@\n"
    "0 @I3@ INDI\n1 NAME Cas /Arnsby/\n0 @I4@ INDI\n1 NAME Dot /Belcourt/\n0 @L1@ _LOG\n1 TITL Mill search\n"
    "0 TRLR\n";

class ExportSheetAndClients : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        const fs::path file = root() / "Family.ged";
        std::ofstream(file) << kFamily;
        std::string error;
        document = test::openedDocument(application->docController(), file, &error);
        ASSERT_NE(document, nullptr) << error;
        index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
        ASSERT_NE(index, nullptr);
        // The notes and the question on the imported file, answered first
        // as they come.
        for (bool shown = true; shown;) {
            QMessageBox* up = nullptr;
            shown = test::spinUntil(
                [&] {
                    for (QMessageBox* box : index->findChildren<QMessageBox*>())
                        if (box->isVisible()) up = box;
                    return up != nullptr;
                },
                500);
            if (!up) break;
            QAbstractButton* answer = up->buttons().back();
            for (QAbstractButton* button : up->buttons())
                if (button->text().remove('&') == "Later" || button->text().remove('&') == "OK") answer = button;
            answer->click();
        }
        const std::pair<const char*, std::vector<const char*>> albums[] = {
            {"Ant", {"@I1@"}}, {"Bee", {"@I2@", "@I3@"}}, {"Cat", {"@I4@"}}};
        for (const auto& [name, ids] : albums) {
            auto album = index->controller().createAlbumNamed(std::string(name));
            ASSERT_NE(album, nullptr);
            for (const char* id : ids) album->addRecordToAlbum(document->gedcomModel().recordWithID(id));
        }
    }
    static std::string readAll(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    IndexWindow* index = nullptr;
};

TEST_F(ExportSheetAndClients, TheSheetsFileHoldsWhatItChoseWhateverTheClientDoesMeanwhile) {
    // The user: Ctrl+Shift+E, Records "Bee", the program's own style with
    // logs, OK.
    QAction* exportGEDCOM = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        for (QAction* item : index->findChildren<QAction*>())
            if (item->text() == "GEDCOM File...") exportGEDCOM = item;
        return exportGEDCOM != nullptr;
    }));
    exportGEDCOM->trigger();
    ExportOptionsDialog* sheet = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (sheet = index->findChild<ExportOptionsDialog*>()) != nullptr; }));
    sheet->whichRecords()->setCurrentIndex(sheet->whichRecords()->findText("Bee"));
    sheet->charSetMenu()->setCurrentIndex(2);
    sheet->exportStyle()->button(3)->click();
    sheet->okButton()->click();
    FilePanel* panel = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        panel = index->findChild<FilePanel*>();
        return panel && panel->isVisible();
    }));

    // The client: its own export of the whole database, in ASCII and the
    // standard style, then the first album deleted.
    const fs::path theirs = root() / "theirs.ged";
    const test::Ran ran = test::runPython("import kinlore\n"
                                          "d = kinlore.application().documents[0]\n"
                                          "d.export_gedcom('" + theirs.string() + "', ['xOp1', 'xOp9'])\n"
                                          "d.delete('userAlbumsRecords', 0)\n"
                                          "print(len(d.albums))\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "2");
    const std::string client = readAll(theirs);
    EXPECT_NE(client.find("1 CHAR ASCII"), std::string::npos) << client;
    EXPECT_NE(client.find("Dot /Belcourt/"), std::string::npos) << "the client's export is of every record";

    const fs::path ours = root() / "bee.ged";
    panel->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(ours.string()));
    static_cast<QDialog*>(panel)->accept();
    // The export begins on a later turn; its file, put in place whole, tells
    // that it began, and the database that its end is taken in.
    ASSERT_TRUE(test::spinUntil([&] { return fs::exists(ours) && !document->workUnderWay(); }));
    const std::string written = readAll(ours);
    EXPECT_NE(written.find("Ben /Arnsby/"), std::string::npos) << written;
    EXPECT_NE(written.find("Cas /Arnsby/"), std::string::npos) << written;
    EXPECT_EQ(written.find("Ada /Arnsby/"), std::string::npos) << written;
    EXPECT_EQ(written.find("Dot /Belcourt/"), std::string::npos) << written;
    EXPECT_NE(written.find("1 CHAR UTF-8"), std::string::npos) << "the sheet's set";
    EXPECT_NE(written.find("1 _LOG @L1@"), std::string::npos) << "the sheet's style keeps the log's link";
}

}  // namespace
}  // namespace kl
