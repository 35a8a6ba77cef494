// File > New Format and New Extension: an untitled package made from the
// empty one of the resources, saved where the user says (never half
// written), and read by Kinlore II as its current format; the start window
// of a launch with no file.
#include <QPushButton>
#include <QScreen>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "FormatWindowFixture.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "editor/ui/EditorApp.h"
#include "foundation/PropertyList.h"

namespace kl {
namespace {

class NewDocumentTest : public FormatWindowTest {
protected:
    FormatDocument* newDocument(const QString& item) {
        const std::size_t before = controller_.documents().size();
        choose("File", item);
        if (controller_.documents().size() != before + 1) return nullptr;
        FormatDocument* made = controller_.documents().back();
        use(*made);
        return made;
    }
};

TEST_F(NewDocumentTest, NewFormatAndNewExtensionMakeUntitledDocumentsOfTheirKind) {
    struct Case {
        const char* item;
        int tag;
        const char* type;
        const char* suggested;
    } cases[] = {{"New Format", 0, FormatDocument::formatType, "Untitled.kfrmt"},
                 {"New Extension", 1, FormatDocument::pluginType, "Untitled.kplug"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* item = menuItem("File", c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data().toInt(), c.tag);
        FormatDocument* made = newDocument(c.item);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->fileType(), c.type);
        EXPECT_FALSE(made->fileURL()) << "untitled";
        EXPECT_EQ(window_->windowTitle().toStdString(), "Untitled[*]");
        EXPECT_TRUE(window_->isVisible());
        // Cancelled, Save As writes nothing.
        saveAs_.reset();
        EXPECT_FALSE(controller_.saveDocument(*made));
        EXPECT_EQ(suggestedName_.toStdString(), c.suggested);
    }
    // Any tag but 1 makes a format.
    for (int kind : {0, 2, -1}) {
        FormatDocument* made = controller_.openNewEditorDocument(kind);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->fileType(), FormatDocument::formatType) << kind;
    }
    EXPECT_EQ(KXDocController::defaultType(1), FormatDocument::pluginType);
    EXPECT_TRUE(alerts_.empty());
}

TEST_F(NewDocumentTest, ANewFormatWithATemplateIsSavedAndBecomesKinloreIIsCurrentFormat) {
    FormatDocument* made = newDocument("New Format");
    ASSERT_NE(made, nullptr);
    const QPixmap shot = window_->grab();
    EXPECT_TRUE(shot.save(QString::fromStdString((test::fs::path(KL_BINARY_DIR) / "editor-new-format.png").string())));

    typedName_ = "INDI";
    choose("Templates", "New Record Editing...");
    ASSERT_TRUE(made->isDocumentEdited());
    const std::string created = shownName() + ".txt";
    EXPECT_EQ(created, "INDI Record Editing.txt");
    window_->textView()->setPlainText("label \"Made in a new format\"\n");

    // A name without the package's extension gets it.
    saveAs_ = scratch("Mine");
    choose("File", "Save As...");
    const test::fs::path saved = scratch("Mine.kfrmt");
    ASSERT_TRUE(test::fs::is_directory(saved)) << (alerts_.empty() ? "" : alerts_.back().toStdString());
    EXPECT_EQ(made->fileURL(), saved);
    EXPECT_EQ(window_->windowTitle().toStdString(), "Mine.kfrmt[*]");
    EXPECT_FALSE(made->isDocumentEdited());
    ASSERT_TRUE(test::fs::exists(saved / created)) << created;
    EXPECT_EQ(test::readFile(saved / created), "label \"Made in a new format\"\n");

    // Kinlore II opens the package as its current format.
    const test::fs::path savedResources = AppController::resourcesFolder();
    AppController::setResourcesFolder(test::shippedResources());
    // Its library folder lies in the test's scratch folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> savedData = data ? std::optional<std::string>(data) : std::nullopt;
    ::setenv("XDG_DATA_HOME", scratch("kinlore-data").c_str(), 1);
    {
        UserDefaults defaults("Kinlore II", scratch("kinlore-config"));
        AppController::initialize(defaults);
        LibraryFolder library(defaults);
        ASSERT_TRUE(library.openFormatPackage(saved));
        EXPECT_EQ(test::fs::path(library.templates().templateFolder()).lexically_normal(),
                  (saved / "").lexically_normal());
        EXPECT_TRUE(library.templates().templatesByName().contains(created)) << created;
    }
    if (savedData)
        ::setenv("XDG_DATA_HOME", savedData->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    AppController::setResourcesFolder(savedResources);
}

// New Extension, then New Script: the extension's manifest names that
// script as the one to run, so Kinlore II runs the extension as made.
TEST_F(NewDocumentTest, ANewExtensionsFirstScriptBecomesItsMainScript) {
    FormatDocument* made = newDocument("New Extension");
    ASSERT_NE(made, nullptr);
    auto mainChoices = [&] {
        const Value* main = made->listForName("Properties")->templateNamed("main choices");
        return main && main->dictionary() ? *main->dictionary() : Dictionary{};
    };
    ASSERT_TRUE(mainChoices().empty());
    typedName_ = "born-before.klscpt";
    choose("Templates", "New Script...");
    EXPECT_EQ(mainChoices(), (Dictionary{{"", Value("born-before.klscpt")}}));
    EXPECT_EQ(shownName(), "born-before.klscpt") << "the new script stays the one shown";
    // A second script leaves the choice alone.
    typedName_ = "helper.klscpt";
    choose("Templates", "New Script...");
    EXPECT_EQ(mainChoices(), (Dictionary{{"", Value("born-before.klscpt")}}));
    undo();
    undo();
    EXPECT_TRUE(mainChoices().empty()) << "one undo takes back the script and the choice";
    choose("Edit", "Redo");
    saveAs_ = scratch("Born");
    choose("File", "Save As...");
    const auto manifest = PropertyList::readDictionaryFile(scratch("Born.kplug") / "manifest.plist");
    ASSERT_TRUE(manifest);
    const Value* main = manifest->get("main");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->dictionary(), nullptr);
    EXPECT_EQ(*main->dictionary(), (Dictionary{{"", Value("born-before.klscpt")}}));
    EXPECT_TRUE(test::fs::exists(scratch("Born.kplug") / "born-before.klscpt"));
}

TEST_F(NewDocumentTest, SavingANewFormatOverAPackageOrIntoAClosedFolderLeavesNothingHalfWritten) {
    FormatDocument* made = newDocument("New Format");
    ASSERT_NE(made, nullptr);
    typedName_ = "FAM";
    choose("Templates", "New Record Editing...");

    // Over an existing package (the panel asked already): the package is
    // replaced whole.
    const test::fs::path existing = scratch("Old.kfrmt");
    test::writeFile(existing / "stale.txt", "from before\n");
    saveAs_ = existing;
    choose("File", "Save As...");
    EXPECT_TRUE(alerts_.empty());
    EXPECT_FALSE(test::fs::exists(existing / "stale.txt"));
    EXPECT_TRUE(test::fs::exists(existing / "formatVersion.plist"));

    // Where nothing can be written (below a plain file; a folder closed to
    // writing when not run as root): a message naming the package, and
    // nothing left behind.
    const test::fs::path plain = scratch("plain");
    test::writeFile(plain, "not a folder\n");
    const test::fs::path closed = scratch("closed");
    test::fs::create_directories(closed);
    std::vector<test::fs::path> targets{plain / "New.kfrmt"};
    if (::geteuid() != 0) targets.push_back(closed / "New.kfrmt");
    ::chmod(closed.c_str(), 0555);
    for (const auto& target : targets) {
        alerts_.clear();
        saveAs_ = target;
        choose("File", "Save As...");
        ASSERT_EQ(alerts_.size(), 1u) << target;
        EXPECT_TRUE(alerts_[0].startsWith("The document \u201cNew.kfrmt\u201d could not be saved. / "))
            << alerts_[0].toStdString();
        EXPECT_EQ(made->fileURL(), existing) << "the document stays where it was saved";
    }
    ::chmod(closed.c_str(), 0755);
    EXPECT_TRUE(test::fs::is_empty(closed));
    EXPECT_EQ(test::readFile(plain), "not a folder\n");
}

// A name typed without the package's extension gets it after the panel
// asked about the name as typed: a package of the name with the extension
// is replaced only on the user's word.
TEST_F(NewDocumentTest, SaveAsToANameWithoutTheExtensionAsksBeforeReplacingThatPackage) {
    FormatDocument* made = newDocument("New Format");
    ASSERT_NE(made, nullptr);
    typedName_ = "FAM";
    choose("Templates", "New Record Editing...");
    const test::fs::path existing = scratch("Old.kfrmt");
    test::writeFile(existing / "stale.txt", "from before\n");
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Replace" : "Cancel");
        alerts_.clear();
        replace_ = replace;
        saveAs_ = scratch("Old");
        choose("File", "Save As...");
        EXPECT_EQ(alerts_, std::vector<QString>{"\u201cOld.kfrmt\u201d already exists. Do you want to replace it?"});
        EXPECT_EQ(test::fs::exists(existing / "stale.txt"), !replace);
        EXPECT_EQ(made->fileURL(), replace ? std::optional<test::fs::path>(existing) : std::nullopt);
        EXPECT_EQ(made->isDocumentEdited(), !replace);
    }
    // Nothing of that name: nothing to ask.
    alerts_.clear();
    saveAs_ = scratch("Fresh");
    choose("File", "Save As...");
    EXPECT_TRUE(alerts_.empty()) << alerts_.front().toStdString();
    EXPECT_TRUE(test::fs::exists(scratch("Fresh.kfrmt") / "formatVersion.plist"));
}

TEST_F(NewDocumentTest, AnExtensionWithADamagedManifestIsRefusedByName) {
    const test::fs::path broken = scratch("Broken.kplug");
    test::writeFile(broken / "run.py", "print('x')\n");
    test::writeFile(broken / "manifest.plist", "<plist><dict><key>main</key>");
    const std::size_t before = controller_.documents().size();
    EXPECT_EQ(controller_.openDocument(broken), nullptr);
    EXPECT_EQ(controller_.documents().size(), before);
    ASSERT_FALSE(alerts_.empty());
    EXPECT_TRUE(alerts_.back().startsWith("The document \u201cBroken.kplug\u201d could not be opened. / Error reading a "
                                          "property list"))
        << alerts_.back().toStdString();
}

TEST_F(NewDocumentTest, TheStartWindowOffersNewAndOpenAndMakesWayForTheDocument) {
    UserDefaults defaults("Kinlore Editor", scratch("start-config"));
    EditorApp::registerDefaults(defaults);
    EXPECT_TRUE(defaults.boolForKey("Open help in browser"));
    EditorApp editor(controller_, defaults);
    bool quit = false;
    QObject::connect(&editor, &EditorApp::quitRequested, [&] { quit = true; });
    QMainWindow* start = editor.showStartWindow();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isVisible());
    const std::size_t before = controller_.documents().size();
    start->findChild<QPushButton*>("newExtension")->click();
    QApplication::processEvents();
    ASSERT_EQ(controller_.documents().size(), before + 1);
    EXPECT_EQ(controller_.documents().back()->fileType(), FormatDocument::pluginType);
    EXPECT_FALSE(start->isVisible()) << "the document window takes its place";

    // Closed while documents are open, the program stays.
    start->show();
    start->close();
    EXPECT_FALSE(quit);
    ASSERT_TRUE(controller_.closeAllDocuments());
    QApplication::processEvents();
    start = editor.showStartWindow();
    start->close();
    EXPECT_TRUE(quit) << "closing it with no document open ends the program";
}

}  // namespace
}  // namespace kl
