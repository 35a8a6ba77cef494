// Files in and out of a package through the Templates menu: images into a
// format, files into an extension, a carried file out of it, and the
// documentation preview; and File ▸ Open's panel, which opens packages
// and scripts alike.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QTimer>

#include "FormatWindowFixture.h"
#include "editor/ScriptEditingDocument.h"
#include "editor/ui/OpenPanel.h"

namespace kl {
namespace {

// Runs the Templates menu's imports, export and previews, and the File menu's open panel, against
// packages in a scratch folder. A test first sets the answer a file panel would give, such as
// importFiles_ or exportTo_, then chooses the menu item. It then compares three places that must
// agree: the document's lists, the files on disk and what the window shows, with undo names and
// sheets alongside. Several tests also save, close and reopen the package, since an import that
// looks right in memory may still be lost or do harm at the next save.
class ImportImagesTest : public FormatWindowTest {
protected:
    // Writes a picture of one colour and returns its path. It is 160 by 100, not square, so that a
    // size check can also reveal a turn. A failed write is reported, but the path is returned all
    // the same.
    path image(const std::string& name, const char* format) {
        const path file = scratch("pictures") / name;
        test::fs::create_directories(file.parent_path());
        QImage picture(160, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), format));
        return file;
    }
    // Looked up through document_ at each call, so it can be used again after reopen().
    ItemList& images() const { return *document_->listForName("Images"); }
};

TEST_F(ImportImagesTest, ImagesBecomeItemsNamedAfterTheirFilesInOneUndoStep) {
    const std::size_t before = images().count();
    // Both files have the stem "Family Crest". The space becomes an underscore, and the second
    // item gets "_1" because the first has taken the name.
    importFiles_ = {image("Family Crest.png", "PNG"), image("Family Crest.jpg", "JPEG")};
    choose("Templates", "Import Images...");
    EXPECT_EQ(prompts_.back(), "Import Images...");
    ASSERT_NE(images().objectNamed("Family_Crest"), nullptr);
    ASSERT_NE(images().objectNamed("Family_Crest_1"), nullptr);
    EXPECT_EQ(images().objectNamed("Family_Crest")->type(), ImageType);
    // The last picture imported is the one left selected.
    EXPECT_EQ(shownName(), "Family_Crest_1");
    EXPECT_EQ(window_->currentEditor(), window_->imageView());
    EXPECT_EQ(window_->imageView()->pixmap().size(), QSize(160, 100));
    EXPECT_EQ(undoName(), "Import Images");
    EXPECT_TRUE(window_->isWindowModified());

    choose("File", "Save");
    // This item came from the JPEG file; it is saved as PNG under its item name, in the package's
    // images folder.
    EXPECT_EQ(QImage(QString::fromStdString((package_ / "images/Family_Crest_1.png").string())).size(), QSize(160, 100));

    window_->resize(900, 560);
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QString(KL_BINARY_DIR) + "/editor-imported-image.png"));

    reopen();
    EXPECT_NE(images().objectNamed("Family_Crest_1"), nullptr);
    importFiles_ = {image("Seal.png", "PNG")};
    choose("Templates", "Import Images...");
    undo();
    EXPECT_EQ(images().objectNamed("Seal"), nullptr);
    // The two pictures saved before the reopening stay; the undo takes back only the new import.
    EXPECT_EQ(images().count(), before + 2);
}

// A picture whose file says it is to be shown turned (a TIFF stored on its
// side) is imported as it is shown, and saved so: PNG keeps no turn.
TEST_F(ImportImagesTest, ATurnedPictureIsImportedAsItIsShown) {
    const path file = scratch("pictures/Turned.tiff");
    test::fs::create_directories(file.parent_path());
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    QImageWriter writer(QString::fromStdString(file.string()), "TIFF");
    // The pixels stay 160 by 100 and the file only carries a note to turn them by 90 degrees, so
    // the picture is shown as 100 by 160.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    // Writing TIFF depends on an image plugin that an installation of Qt may lack, so the test is
    // skipped instead of failing.
    if (!writer.write(picture)) GTEST_SKIP() << "Qt writes no TIFF here";
    importFiles_ = {file};
    choose("Templates", "Import Images...");
    ASSERT_NE(images().objectNamed("Turned"), nullptr);
    EXPECT_EQ(window_->imageView()->pixmap().size(), QSize(100, 160));
    choose("File", "Save");
    EXPECT_EQ(QImage(QString::fromStdString((package_ / "images/Turned.png").string())).size(), QSize(100, 160));
}

TEST_F(ImportImagesTest, AFileThatIsNoImageEndsTheImportAndKeepsWhatCameBefore) {
    // The name says PNG but the content is text, so the refusal has to come from reading the file.
    test::writeFile(scratch("pictures/notes.png"), "not an image");
    // The unreadable file stands in the middle: First is kept, and Third, though a good picture,
    // is never reached.
    importFiles_ = {image("First.png", "PNG"), scratch("pictures/notes.png"), image("Third.png", "PNG")};
    choose("Templates", "Import Images...");
    EXPECT_NE(images().objectNamed("First"), nullptr);
    EXPECT_EQ(images().objectNamed("notes"), nullptr);
    EXPECT_EQ(images().objectNamed("Third"), nullptr);
    EXPECT_EQ(undoName(), "Import Images");
    EXPECT_EQ(sheets(), std::vector<QString>{"A selected file could not be imported / The file 'notes.png' does not "
                                             "contain a readable image"});

    // An empty list stands for a cancelled panel. The undo name is compared with the earlier one,
    // because the import above has already left "Import Images" there.
    importFiles_.clear();
    const std::string undoBefore = undoName();
    choose("Templates", "Import Images...");
    EXPECT_EQ(undoName(), undoBefore) << "a cancelled panel changes nothing";
}

// Gives each test an open extension. Files that are neither its scripts nor its text files are
// carried: they lie in the package folder and are listed by name in the "other files" table under
// Properties.
class ExtensionTransferTest : public ExtensionWindowTest {
protected:
    void SetUp() override {
        ExtensionWindowTest::SetUp();
        openExtension();
    }
    // Selects the row of a carried file, as a click beside its name would
    // (a click on the name opens the file).
    void selectOtherFile(const std::string& name) {
        select("Properties", "other files");
        PropertyTableView* table = window_->shownTable();
        ASSERT_NE(table, nullptr);
        // The name is looked for in the first column. The events are processed after the selection
        // so that the window has taken notice of it before a menu item is chosen.
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString().toStdString() != name) continue;
            table->selectRow(row);
            QApplication::processEvents();
            return;
        }
        // Reached only when no row matched; without it a test would go on with nothing selected.
        ADD_FAILURE() << "no row " << name;
    }
    // Reads the table from the document itself, not from the view or the disk. Both names must
    // exist, since neither lookup is checked.
    const Dictionary& otherFiles() const {
        return *document_->listForName("Properties")->objectNamed("other files")->templateObject().dictionary();
    }
};

TEST_F(ExtensionTransferTest, TextFilesBecomeItemsAndOtherFilesAreCarriedUnderFreeNames) {
    test::writeFile(scratch("in/data.csv"), "x,y\n");
    test::writeFile(scratch("in/notes.TXT"), "some notes\n");
    test::writeFile(scratch("in/tool.py"), "print('tool')\n");
    // The byte E9 is an accented e in Latin-1, but followed by a line feed it is not valid UTF-8,
    // so this file cannot become a text item.
    test::writeFile(scratch("in/latin.txt"), "caf\xe9\n");
    // Each file meets a different end: data.csv clashes with a carried file and becomes "data
    // 1.csv", notes.TXT becomes a text item despite its capitals, tool.py becomes a script, and
    // latin.txt is refused.
    importFiles_ = {scratch("in/data.csv"), scratch("in/notes.TXT"), scratch("in/tool.py"), scratch("in/latin.txt")};
    choose("Templates", "Import Files...");

    EXPECT_EQ(document_->listForName("Text Files")->objectNamed("notes.TXT")->text(), "some notes\n");
    EXPECT_EQ(document_->listForName("Scripts")->objectNamed("tool.py")->text(), "print('tool')\n");
    EXPECT_EQ(document_->listForName("Text Files")->objectNamed("latin.txt"), nullptr);
    EXPECT_TRUE(otherFiles().contains("data.csv"));
    EXPECT_TRUE(otherFiles().contains("data 1.csv"));
    // The carried file is already in the package folder here, before any save.
    EXPECT_EQ(test::readFile(extension_ / "data 1.csv"), "x,y\n");
    EXPECT_EQ(test::readFile(extension_ / "data.csv"), "a,b\n") << "the carried file of that name stays";
    EXPECT_EQ(undoName(), "Import Files");
    const std::vector<QString> shown = sheets();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("A selected file could not be imported / The contents of file 'latin.txt' could "
                                    "not be read (The file is not UTF-8 text.)"))
        << shown[0].toStdString();

    choose("File", "Save");
    // Checked again because a save writes the package and must not drop a file that was copied in
    // earlier.
    EXPECT_EQ(test::readFile(extension_ / "data 1.csv"), "x,y\n");
    EXPECT_EQ(test::readFile(extension_ / "notes.TXT"), "some notes\n");
    ASSERT_TRUE(controller_.closeDocument(*document_));
    QApplication::processEvents();
    open(extension_);
    EXPECT_TRUE(otherFiles().contains("data 1.csv"));
    EXPECT_NE(document_->listForName("Scripts")->objectNamed("tool.py"), nullptr);
}

// A carried file named like a file of the package itself would replace it
// on disk at once (a package closed unsaved keeps the stranger) and lose to
// it at the next save; a property list that does not read would make the
// package unreadable.
TEST_F(ExtensionTransferTest, ACarriedFileNeverSpoilsThePackagesOwnFiles) {
    const std::string manifest = test::readFile(extension_ / "manifest.plist");
    // This is a readable property list, so only its name stands in the way, and it is carried as
    // "manifest 1.plist".
    test::writeList(scratch("in/manifest.plist"), Value(Dictionary{{"mine", "yes"}}));
    const std::string mine = test::readFile(scratch("in/manifest.plist"));
    importFiles_ = {scratch("in/manifest.plist")};
    choose("Templates", "Import Files...");
    EXPECT_TRUE(otherFiles().contains("manifest 1.plist"));
    EXPECT_FALSE(otherFiles().contains("manifest.plist"));
    EXPECT_EQ(test::readFile(extension_ / "manifest.plist"), manifest) << "the package's own file is untouched";
    EXPECT_EQ(test::readFile(extension_ / "manifest 1.plist"), mine);

    // The capitals in the extension must not let the file slip past the property list check, and
    // "width=3" is no such list.
    test::writeFile(scratch("in/Settings.PLIST"), "width=3\n");
    importFiles_ = {scratch("in/Settings.PLIST")};
    choose("Templates", "Import Files...");
    EXPECT_FALSE(otherFiles().contains("Settings.PLIST"));
    // The refusal has to come before the copy, or the unreadable file would be left in the package
    // folder.
    EXPECT_FALSE(test::fs::exists(extension_ / "Settings.PLIST"));
    EXPECT_EQ(sheets(), std::vector<QString>{"A selected file could not be imported / The contents of file "
                                             "'Settings.PLIST' could not be read (The file is not a property list "
                                             "of keys and values.)"});

    choose("File", "Save");
    EXPECT_EQ(test::readFile(extension_ / "manifest 1.plist"), mine);
    ASSERT_TRUE(controller_.closeDocument(*document_));
    QApplication::processEvents();
    // Only a fresh reading shows whether the manifest on disk is still the package's own; the
    // imported one has no entry for run.py.
    open(extension_);
    const Value* main = document_->listForName("Properties")->templateNamed("main choices");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->dictionary(), nullptr);
    EXPECT_TRUE(main->dictionary()->contains("run.py")) << "the manifest still reads";
}

TEST_F(ExtensionTransferTest, ImportOneStepUndoesTheItemsAndTheTable) {
    test::writeFile(scratch("in/table.csv"), "1\n");
    test::writeFile(scratch("in/more.tex"), "\\relax\n");
    // One file goes into the table and the other becomes a text item, so a single undo has to
    // reach both places.
    importFiles_ = {scratch("in/table.csv"), scratch("in/more.tex")};
    choose("Templates", "Import Files...");
    ASSERT_TRUE(otherFiles().contains("table.csv"));
    undo();
    EXPECT_FALSE(otherFiles().contains("table.csv"));
    EXPECT_EQ(document_->listForName("Text Files")->objectNamed("more.tex"), nullptr);
}

TEST_F(ExtensionTransferTest, ExportCopiesTheSelectedCarriedFileOutReplacingWhatIsThere) {
    EXPECT_FALSE(menuItem("Templates", "Export Other File...")->isEnabled()) << "nothing selected";
    selectOtherFile("data.csv");
    const path destination = scratch("out/data.csv");
    // An older file at the destination must be replaced without a beep.
    test::writeFile(destination, "old\n");
    exportTo_ = destination;
    choose("Templates", "Export Other File...");
    EXPECT_EQ(test::readFile(destination), "a,b\n");
    EXPECT_TRUE(prompts_.back().startsWith("data.csv in "));
    EXPECT_TRUE(prompts_.back().endsWith("/Kinlore II/Scripts")) << prompts_.back().toStdString();
    EXPECT_EQ(beeps_, 0);

    // A copy that cannot be made beeps and leaves the package alone; the
    // package's own file as the destination is not removed to replace it.
    const path destinations[] = {scratch("no such folder/data.csv"), extension_ / "data.csv",
                                 extension_ / ".." / "Sample.kplug" / "data.csv"};
    int beeps = 0;
    // Each destination must add exactly one beep. The last one names the package's own file by way
    // of "..", so comparing the paths as written would not recognise it, and removing the old file
    // first would destroy the source.
    for (const path& to : destinations) {
        exportTo_ = to;
        choose("Templates", "Export Other File...");
        EXPECT_EQ(beeps_, ++beeps) << to;
        EXPECT_EQ(test::readFile(extension_ / "data.csv"), "a,b\n") << to;
    }
    // Exporting only reads the package, so neither the good copy nor the failed ones may mark the
    // document as changed.
    EXPECT_FALSE(window_->isWindowModified());
}

TEST_F(FormatWindowTest, PreviewSavesAndOpensThePageAndTheAlternateStyleLeavesTheDocumentChanged) {
    const std::string regular = test::readFile(test::shippedResources() / "KinloreEditor/helpType.css");
    const std::string alternate = test::readFile(test::shippedResources() / "KinloreEditor/helpAS.css");
    select("Record Editing", "INDI Record Editing");
    // The same item is off for a template and works for the documentation page below, so it
    // depends on the selection.
    EXPECT_FALSE(menuItem("Templates", "Preview in Browser")->isEnabled()) << "a template has no page";
    select("Documentation", "guide.html");
    window_->textView()->setFocus();
    QTest::keyClicks(window_->textView(), "<h1>Guide</h1>");
    choose("Templates", "Preview in Browser");
    EXPECT_EQ(opened_, std::vector<path>{package_ / "guide.html"});
    EXPECT_TRUE(test::readFile(package_ / "guide.html").starts_with("<h1>Guide</h1>")) << "saved first";
    EXPECT_EQ(openedStyle_, regular);
    // The preview saved the document, so the change made by typing is no longer pending.
    EXPECT_FALSE(window_->isWindowModified());

    choose("Templates", "Preview with Alternate Style");
    EXPECT_EQ(opened_.size(), 2u);
    // The alternate style is only for this preview. The document has to stay changed so that the
    // Save below puts the regular text back into helpType.css.
    EXPECT_EQ(openedStyle_, alternate);
    EXPECT_TRUE(window_->isWindowModified()) << "the next save writes the regular style sheet";
    choose("File", "Save");
    EXPECT_EQ(test::readFile(package_ / "helpType.css"), regular);
}

// File ▸ Open lists packages and scripts; choosing a package opens it
// rather than entering it.
class OpenPanelTest : public test::EditorTest {};

TEST_F(OpenPanelTest, ChoosesScriptsAndPackagesAndEntersPlainFolders) {
    test::writeFile(scratch("docs/Tally.klscpt"), "log \"x\"\n");
    test::writeFile(scratch("docs/tool.py"), "print(1)\n");
    test::writeFile(scratch("docs/Sample.kfrmt/INDI Record Editing.txt"), "");
    test::writeFile(scratch("docs/More/inner.py"), "");
    // A package is a folder on disk just as More is, so the panel has to tell them apart by more
    // than that. For More, no choice is expected and the chosen name goes unused.
    const struct {
        const char* selected;
        bool accepted;
        const char* chosen;
    } cases[] = {
        {"Tally.klscpt", true, "Tally.klscpt"},
        {"Sample.kfrmt", true, "Sample.kfrmt"},
        {"More", false, ""},
    };
    for (const auto& c : cases) {
        OpenPanel panel;
        panel.setDirectory(QString::fromStdString(scratch("docs").string()));
        panel.show();
        panel.selectFile(c.selected);
        QApplication::processEvents();
        if (std::string(c.selected) == "Tally.klscpt") {
            panel.resize(720, 460);
            QApplication::processEvents();
            EXPECT_TRUE(panel.grab().save(QString(KL_BINARY_DIR) + "/editor-open-panel.png"));
        }
        // Accepting a plain folder must not close the panel: its result stays short of Accepted
        // and its directory becomes docs/More.
        panel.accept();
        EXPECT_EQ(panel.result() == QDialog::Accepted, c.accepted) << c.selected;
        if (c.accepted) {
            EXPECT_EQ(panel.chosenPaths(), std::vector<path>{scratch("docs") / c.chosen}) << c.selected;
        } else {
            EXPECT_EQ(panel.directory().absolutePath().toStdString(), scratch("docs/More").string());
        }
    }
}

TEST_F(FormatWindowTest, FileOpenOpensAScriptInTheWorkspace) {
    test::writeFile(scratch("Tally.klscpt"), "log \"tally\"\n");
    // A new set of prompts takes the place of the fixture's. The file panel is answered with the
    // script, and alerts are collected so that the test can check there were none.
    KXDocController::Prompts prompts;
    prompts.openPaths = [this] { return std::vector<path>{scratch("Tally.klscpt")}; };
    prompts.alert = [this](const QString& message, const QString&) { alerts_.push_back(message); };
    controller_.setPrompts(prompts);
    choose("File", "Open...");
    ScriptEditingDocument* workspace = controller_.theScriptEditor();
    ASSERT_NE(workspace, nullptr);
    // The script is shown in the workspace's own window, so the fixture's window_ is not the one
    // to look at.
    FormatWindow* shown = controller_.windowForDocument(*workspace);
    ASSERT_NE(shown->selectedTemplate(), nullptr);
    EXPECT_EQ(shown->textView()->toPlainText(), "log \"tally\"\n");
    EXPECT_TRUE(alerts_.empty());
}

}  // namespace
}  // namespace kl
