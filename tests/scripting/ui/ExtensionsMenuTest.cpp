// Kinlore II's Extensions menu with a fresh library: the shipped example
// script runs under the script run panel; so do Python scripts and
// extensions, and Alt opens an item in Kinlore Editor instead.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/ExtensionDocs.h"
#include "app/ui/KinloreApplication.h"
#include "support/DeepPropertyList.h"
#include "support/ExtensionPackage.h"
#include "support/AppWithScripts.h"
#include "support/ExtensionsMenu.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/DocController.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "browser/ui/BrowserController.h"
#include "charts/ui/RelativesController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "foundation/Logger.h"
#include "foundation/PropertyList.h"
#include "index/ui/IndexWindow.h"
#include "model/INDIRecord.h"
#include "scripting/ScriptController.h"
#include "scripting/ScriptRunner.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/ScriptsDesktop.h"
#include "scripting/ui/UserInputPanel.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Runs the Extensions menu end to end against a fresh library. Tests put scripts or packages into
// the library's folders, have its menus rebuilt, trigger an action and read the result from the
// script panel, an alert or a recorded callback. The fixtures share one order of work: files go to
// disk first, the menu is rebuilt and told it is about to show, handlers for modal dialogs are
// armed, and only then is the action triggered. Runs finish while events are processed, so the
// panel's text is read after its run has ended.
class ExtensionsMenu : public test::AppHome {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the next line already dereferences the
        // defaults.
        AppHome::SetUp();
        test::makeAppWithScripts(*defaults, application, scripts, &alerts);
        // Beeps are counted instead of sounded, so that a test can assert that a run raised none.
        scripts->setBeep([this] { ++beeps; });
        ASSERT_TRUE(application->launch());
        // The window is waited for because extensionsMenu() dereferences it without a check.
        ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() != nullptr; }));
    }
    void TearDown() override {
        // Dropped by hand and in this order, before the base tears down. Left to the members' own
        // destruction, both objects would outlive AppHome::TearDown().
        scripts.reset();
        application.reset();
        AppHome::TearDown();
    }

    QMenu* extensionsMenu() {
        return test::extensionsMenuOf(*application->emptyWindow());
    }
    static QAction* find(QMenu& menu, const QString& title) { return test::menuItemTitled(menu, title); }

    QtDispatcher dispatcher;
    // Holds a reference to the dispatcher, so it is declared after it and destroyed before it.
    // Standing above the application and the scripts, it also outlasts both of them.
    Dispatcher::Scope mainThread{dispatcher};
    std::unique_ptr<KinloreApplication> application;
    std::shared_ptr<ScriptsDesktop> scripts;
    std::vector<std::string> alerts;
    int beeps = 0;
};

TEST_F(ExtensionsMenu, ExampleScriptRunsUnderThePanel) {
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    // No test pops the menu up, so the signal that Qt sends just before showing a menu is emitted
    // by hand; the items are looked up after it.
    emit menu->aboutToShow();
    QAction* examples = find(*menu, "Examples");
    ASSERT_TRUE(examples && examples->menu());
    QAction* soundex = find(*examples->menu(), "Soundex Codes");
    ASSERT_NE(soundex, nullptr);
    soundex->trigger();

    AppleScriptActivePanel& panel = scripts->panel();
    // trigger() does not promise a finished script. Events are processed until the panel stops
    // running, and only then are its status and output final.
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Soundex Codes' is done");
    const std::string output = panel.outputText().toStdString();
    // Soundex keeps the first letter and codes the consonants after it: in Ashdown s gives 2, d
    // gives 3 and n gives 5, while h, w and the vowel give nothing, hence A235.
    EXPECT_NE(output.find("Ashdown: A235\n"), std::string::npos) << output;
    // The two spellings differ only in a vowel, which has no code. The double l counts once as 4,
    // v gives 1 and r gives 6, so both names come to T416.
    EXPECT_NE(output.find("Tolliver: T416\nTalliver: T416\n"), std::string::npos) << output;
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(panel.grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "script-panel.png").string())));
}

// Outside scripts: a Python script runs as a child under the panel, with
// Alt held an item opens in Kinlore Editor instead, and an AppleScript is
// refused with an alert.
class OutsideScripts : public ExtensionsMenu {
protected:
    void SetUp() override {
        ExtensionsMenu::SetUp();
        // An ASSERT that fails in the base SetUp() returns from that function only. Without this
        // check the lines below would go on with an application that may not have started.
        if (HasFatalFailure()) return;
        scriptsFolder = AppController::sharedLibrary()->libraryFile("Scripts");
        fs::create_directories(scriptsFolder);
        // setObject() takes the value first and the key second. The Python tests need an
        // interpreter at this path.
        defaults->setObject(Value("/usr/bin/python3"), "Path to python");
        // Stands in for starting the real editor: it notes the path and answers with editorThere
        // as it is at the time of the call, so a test can make the editor fail halfway through.
        scripts->setEditorLauncher([this](const fs::path& path) {
            edited.push_back(path);
            return editorThere;
        });
    }
    // Rebuilds the library's menus before each lookup, so a file written just before is found.
    // Callers ask again for each pick instead of keeping an action from before a rebuild. Null
    // means no menu or no such title.
    QAction* item(const QString& title) {
        AppController::sharedLibrary()->buildScriptsMenu();
        QMenu* menu = extensionsMenu();
        if (!menu) return nullptr;
        emit menu->aboutToShow();
        return find(*menu, title);
    }
    // The menu item as the user picks it, with or without Alt held.
    void pick(QAction& action, bool alt) {
        // trigger() carries no modifier keys, so Alt is pressed on the window around it to set
        // Qt's keyboard state. The release passes NoModifier, so that a later pick without Alt
        // does not still find it held.
        QWindow* window = application->emptyWindow()->windowHandle();
        if (alt) QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        action.trigger();
        if (alt) QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
    }
    // The next alert's text goes to `shown` and the alert is closed.
    void closeNextAlert() {
        // Has to be called before the step that raises the alert, because a modal box keeps
        // control until it is closed. The first button is clicked whatever its caption.
        test::whenModal<QMessageBox>([this](QMessageBox& box) {
            shown.push_back(box.text().toStdString());
            box.buttons().front()->click();
        });
    }

    fs::path scriptsFolder;
    std::vector<fs::path> edited;
    std::vector<std::string> shown;
    // What the replaced launcher returns; false plays an editor that cannot be started.
    bool editorThere = true;
};

TEST_F(OutsideScripts, APythonScriptRunsUnderThePanel) {
    // The stream is a temporary, closed at the end of this statement. The script is therefore
    // complete on disk when item() rebuilds the menu.
    std::ofstream(scriptsFolder / "Hello.py")
        << "import os, sys\n"
           "print('hello from', sys.argv[1])\n"
           "print('modules first in', os.path.basename(os.environ['PYTHONPATH'].split(':')[0]))\n"
           "print('working in', os.path.basename(os.getcwd()))\n";
    QAction* hello = item("Hello");
    ASSERT_NE(hello, nullptr);
    pick(*hello, false);

    AppleScriptActivePanel& panel = scripts->panel();
    // Checked before waiting: picking the item brings the panel up, not the end of the run.
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Hello' is done");
    // The three lines show what the child is given: an application identifier as its first
    // argument, a first PYTHONPATH entry whose last part is Scripts, and a working folder of that
    // same name.
    EXPECT_EQ(panel.outputText().toStdString(),
              "hello from org.kinlore.KinloreII\nmodules first in Scripts\nworking in Scripts\n");
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(panel.grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "python-script-panel.png").string())));
}

// Stop ends a run that would go on for ever; the panel says it was
// stopped, not that it is done, and keeps what the script wrote.
TEST_F(OutsideScripts, StopSaysTheScriptWasStopped) {
    // The loop has no way out of its own, so only Stop can end the run. The text written before it
    // tells the test that the script has really begun.
    std::ofstream(scriptsFolder / "Loop.klscpt") << "write \"started\"\nrepeat\nsleep 0.01\nendrepeat\n";
    QAction* loop = item("Loop");
    ASSERT_NE(loop, nullptr);
    pick(*loop, false);
    AppleScriptActivePanel& panel = scripts->panel();
    // Both conditions are needed: the output proves that the script is inside its run, and the
    // button must be on show before it can be clicked.
    ASSERT_TRUE(test::processUntil([&] { return panel.outputText().toStdString() == "started" && panel.stopShown(); }));
    QPushButton* stop = nullptr;
    // The button is found by its caption, so a changed caption fails at the assertion below.
    for (QPushButton* button : panel.findChildren<QPushButton*>())
        if (button->text() == "Stop") stop = button;
    ASSERT_NE(stop, nullptr);
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Loop' was stopped");
    EXPECT_EQ(panel.outputText().toStdString(), "started");
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(OutsideScripts, AltOpensTheItemInKinloreEditor) {
    std::ofstream(scriptsFolder / "Hello.py") << "print('hello')\n";
    QAction* hello = item("Hello");
    ASSERT_NE(hello, nullptr);
    pick(*hello, true);
    // The launcher answered true, so one call is enough and the path is noted once.
    EXPECT_EQ(edited, std::vector<fs::path>{scriptsFolder / "Hello.py"});
    EXPECT_FALSE(scripts->panel().isVisible());

    // An editor that will not start is tried twice, then the user is told.
    editorThere = false;
    // The path from the first pick is removed, so that the count below covers the failing pick
    // alone.
    edited.clear();
    closeNextAlert();
    pick(*item("Hello"), true);
    // The launcher answers false both times, so the same path is noted twice before the alert
    // appears.
    EXPECT_EQ(edited.size(), 2u);
    EXPECT_EQ(shown, std::vector<std::string>{"The Kinlore Editor application could not be found or a copy is in the trash."});
}

TEST_F(OutsideScripts, AnExtensionRunsTheScriptItsManifestNames) {
    const fs::path package = scriptsFolder / "Tool.kplug";
    // The title differs from the folder name, Tool, on purpose: finding the item under Packed Tool
    // shows that the manifest was read.
    test::writeExtension(package, "Packed Tool", "write \"packed\"");
    QAction* tool = item("Packed Tool");
    ASSERT_NE(tool, nullptr);
    pick(*tool, false);
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Packed Tool' is done");
    EXPECT_EQ(panel.outputText().toStdString(), "packed");
}

// Manifests nested far deeper than any reader takes (libplist would
// overflow the stack, at every start and every database opened) are
// refused; the database opens and the other extensions stay in the menu.
TEST_F(OutsideScripts, ManifestsNestedTooDeepLeaveTheDatabaseAndTheOtherExtensions) {
    // One list is XML and the other binary, so both readers meet the deep nesting. They are
    // written in binary mode to keep their bytes unchanged.
    for (const auto& [name, list] : {std::pair{"Deep.kplug", test::deepXMLPropertyList(1000000)},
                                     std::pair{"Binary.kplug", test::deepBinaryPropertyList(200000)}}) {
        fs::create_directories(scriptsFolder / name);
        std::ofstream(scriptsFolder / name / "manifest.plist", std::ios::binary) << list;
        // Each refused package still has a script that could run, which leaves the manifest as the
        // only thing wrong with it.
        std::ofstream(scriptsFolder / name / "main.klscpt") << "write \"deep\"";
    }
    test::writeExtension(scriptsFolder / "Tool.kplug", "Packed Tool", "write \"packed\"");
    const fs::path file = root() / "family.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
    std::string error;
    // The database is opened while the refused packages already lie in the folder; error goes into
    // the failure text if no document comes back.
    ASSERT_NE(test::openedDocument(application->docController(), file, &error), nullptr) << error;
    QAction* tool = item("Packed Tool");
    ASSERT_NE(tool, nullptr);
    pick(*tool, false);
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.outputText().toStdString(), "packed");
}

// Manifests in the user's Scripts folder that nest too deeply, in the forms
// a scan for tags misreads, as Kinlore II meets them at its start: it
// starts, lists the extension by its name, and says whose manifest it left
// out and why; a manifest nested as deeply as the reader takes is read.
class StartWithDeepManifests : public test::AppHome {
protected:
    void TearDown() override {
        // The test's sink captures this fixture, so it is taken out first. A line logged while the
        // application shuts down would otherwise still be sent to it.
        Logger::setSink(previousSink);
        scripts.reset();
        application.reset();
        AppHome::TearDown();
    }
    // Returns a copy made under the lock that the sink takes too, so a caller can search the lines
    // while others are still being logged.
    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return lines;
    }

    QtDispatcher dispatcher;
    Dispatcher::Scope mainThread{dispatcher};
    std::unique_ptr<KinloreApplication> application;
    std::shared_ptr<ScriptsDesktop> scripts;
    std::mutex mutex;
    std::vector<std::string> lines;
    Logger::Sink previousSink;
};

TEST_F(StartWithDeepManifests, TheProgramStartsAndSaysWhichManifestItLeftOut) {
    using test::DeepForm;
    // Gives a manifest a title unlike its folder name, so the menu shows whether it was read:
    // Bound.kplug appears as Bound Tool, while Beyond.kplug, with the same entry, is listed as
    // Beyond.
    const std::string titled = "<key>menu command</key><string>Bound Tool</string>";
    // The dictionary cases stand on both sides of the limit: built with PropertyList::maxDepth + 1
    // a manifest reads, with maxDepth + 2 it is refused. Each side is tried with two forms of
    // misleading markup.
    const struct {
        const char* package;
        std::string manifest;
        std::string reason;  // empty: the manifest reads
    } cases[] = {
        {"Deep.kplug", test::deepXMLPropertyList(1000000, DeepForm::QuotedEmptyTag), test::kNestedTooDeeply},
        {"Instructions.kplug", test::deepXMLPropertyList(1000000, DeepForm::QuotedInstructionEnd),
         test::kMoreThanOneTopValue},
        {"Bound.kplug", test::deepXMLDictionary(PropertyList::maxDepth + 1, DeepForm::QuotedEmptyTag, titled), ""},
        {"Beyond.kplug", test::deepXMLDictionary(PropertyList::maxDepth + 2, DeepForm::QuotedEmptyTag, titled), test::kNestedTooDeeply},
        {"BoundInstructions.kplug",
         test::deepXMLDictionary(PropertyList::maxDepth + 1, DeepForm::QuotedCloseInInstruction,
                                 "<key>menu command</key><string>Bound Instructions</string>"),
         ""},
        {"BeyondInstructions.kplug",
         test::deepXMLDictionary(PropertyList::maxDepth + 2, DeepForm::QuotedCloseInInstruction, titled), test::kNestedTooDeeply},
    };
    // The path is put together by hand because the manifests must be in place before the
    // application is created. That is also why this fixture does not launch in its SetUp().
    const fs::path scriptsFolder = root() / "data" / LibraryFolder::libraryName / "Scripts";
    for (const auto& c : cases) {
        fs::create_directories(scriptsFolder / c.package);
        std::ofstream(scriptsFolder / c.package / "manifest.plist", std::ios::binary) << c.manifest;
        std::ofstream(scriptsFolder / c.package / "main.klscpt") << "write \"deep\"";
    }
    // Set before the application is created, so that lines logged during the start are caught. The
    // sink it replaces is kept for TearDown().
    previousSink = Logger::setSink([this](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });

    test::makeAppWithScripts(*defaults, application, scripts, nullptr);
    ASSERT_TRUE(application->launch());
    ASSERT_TRUE(test::spinUntil([&] { return application->emptyWindow() != nullptr; }));
    QMenu* menu = test::extensionsMenuOf(*application->emptyWindow());
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    // Six packages, six items: the four refused ones go by their folder name without .kplug, the
    // two that read go by the title in their manifest.
    for (const char* title : {"Deep", "Instructions", "Bound Tool", "Beyond", "Bound Instructions", "BeyondInstructions"})
        EXPECT_NE(test::menuItemTitled(*menu, title), nullptr) << title;

    const std::vector<std::string> told = logged();
    for (const auto& c : cases) {
        const fs::path package = scriptsFolder / c.package;
        // A refused manifest must be reported in exactly this line, since whole lines are
        // compared: the package folder, the manifest's path and the reason all have to match.
        const std::string said = "The manifest of the extension \"" + package.string() + "\" is left out: \"" +
                                 (package / "manifest.plist").string() + "\": " + c.reason;
        const bool saidIt = std::find(told.begin(), told.end(), said) != told.end();
        EXPECT_EQ(saidIt, !c.reason.empty()) << said;
    }
}

TEST_F(OutsideScripts, AnAppleScriptIsRefusedWithAnAlert) {
    std::ofstream(scriptsFolder / "Old.applescript") << "display dialog \"hi\"\n";
    QAction* old = item("Old");
    ASSERT_NE(old, nullptr);
    closeNextAlert();
    pick(*old, false);
    // The title in the alert is the file name without its extension.
    EXPECT_EQ(shown, std::vector<std::string>{"The 'Old' extension could not be run"});
    // The refusal comes before any run, so the panel never appears.
    EXPECT_FALSE(scripts->panel().isVisible());
}

TEST_F(OutsideScripts, RefreshExtensionsListsAScriptAddedSince) {
    // Built before the file exists. item() is not used in this test because it would rebuild the
    // menu and list the script without Refresh Extensions.
    AppController::sharedLibrary()->buildScriptsMenu();
    std::ofstream(scriptsFolder / "Later.klscpt") << "write \"later\"\n";
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    // Showing the menu does not look through the folder again, so the new script is not listed
    // yet.
    EXPECT_EQ(find(*menu, "Later"), nullptr);
    QAction* refresh = find(*menu, "Refresh Extensions");
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    emit menu->aboutToShow();
    EXPECT_NE(find(*menu, "Later"), nullptr);
    // The refresh must bring back the menu's fixed items as well as the scripts it finds.
    EXPECT_NE(find(*menu, "Restore Default Format"), nullptr);
}

TEST_F(OutsideScripts, AltOnAFormatShowsATemplateInKinloreEditor) {
    const fs::path format = AppController::sharedLibrary()->libraryFile("Formats") / "Plain.kfrmt";
    // A format is a folder, and an empty one is enough to be listed.
    fs::create_directories(format);
    std::vector<std::pair<std::string, std::string>> templates;
    // Keeps the callback handed to the template shower, so that the test decides when the editor
    // answers and what it says.
    ScriptsDesktop::TemplateDone answer;
    scripts->setTemplateShower([&](const std::string& name, const std::string& list, ScriptsDesktop::TemplateDone done) {
        templates.emplace_back(name, list);
        answer = std::move(done);
    });
    // Formats are listed under Browser Styles.
    auto plainItem = [&]() -> QAction* {
        QAction* styles = item("Browser Styles");
        return styles && styles->menu() ? find(*styles->menu(), "Plain") : nullptr;
    };
    QAction* plain = plainItem();
    ASSERT_NE(plain, nullptr);
    pick(*plain, true);
    // A format with Alt held leads to two steps: its folder goes to the editor launcher, and a
    // template is asked for by name and list.
    EXPECT_EQ(edited, std::vector<fs::path>{format});
    // No record window in front: the individual's template.
    EXPECT_EQ(templates, (std::vector<std::pair<std::string, std::string>>{{"INDI Record Editing", "Record Editing"}}));

    // The menu has returned while the editor has not answered yet: the
    // windows go on meanwhile.
    ASSERT_TRUE(answer);
    // An empty answer means that the template was shown, so no alert follows.
    answer(std::nullopt);
    EXPECT_TRUE(shown.empty());

    // The editor could not show it: the user is told why, once it answers.
    pick(*plainItem(), true);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(shown.empty());
    // Armed only now, after the check that nothing was shown while the answer was still open.
    closeNextAlert();
    // A text instead of nullopt means failure. The alert's main text is a fixed sentence and does
    // not contain the reason given here.
    answer(std::string("No format document is open."));
    EXPECT_EQ(shown, std::vector<std::string>{"The script to open a template in the Kinlore Editor failed."});
}

TEST_F(ExtensionsMenu, DocumentationOpensTheViewerOnTheFirstDocumentedItem) {
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    const fs::path format = library->libraryFile("Formats") / "Plain.kfrmt";
    fs::create_directories(format);
    // The HTML page is what gives the format its documentation, so it is written before the menus
    // are rebuilt.
    std::ofstream(format / "English.html") << "<h1>Plain format</h1>";
    library->buildScriptsMenu();

    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* documentation = find(*menu, "Documentation...");
    ASSERT_NE(documentation, nullptr);
    documentation->trigger();
    ExtensionDocs* docs = scripts->documentation();
    ASSERT_NE(docs, nullptr);
    EXPECT_TRUE(docs->isVisible());
    EXPECT_EQ(docs->docIndex(), 0);
    // The viewer's list has to match the library's documentation menu entry for entry; the count
    // is not written out, as the library may bring documented items of its own.
    EXPECT_EQ(docs->docsMenuButton()->count(), static_cast<int>(library->menus().documentationMenu().size()));
    EXPECT_EQ(beeps, 0);
}

void clickButton(QMessageBox& box, const QString& title) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == title) return button->click();
    // A missing button is reported and the box closed all the same, because a modal box left open
    // would hold up the whole test run.
    ADD_FAILURE() << "no button " << title.toStdString();
    box.done(0);
}

// A script from the menu asks the user through the script dialogs, shows
// progress and reads the application object.
TEST_F(ExtensionsMenu, ScriptAsksTheUserAndShowsProgress) {
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    const fs::path scriptsFolder = library->libraryFile("Scripts");
    fs::create_directories(scriptsFolder);
    // The script stores the button chosen in #b. #n is a list with the button at 1 and the typed
    // text at 2.
    std::ofstream(scriptsFolder / "Ask.klscpt")
        << "useroption \"#b\", \"Go on?\", \"\", Yes, No\n"
           "userinput \"#n\", Name, \"Your name\", Anna\n"
           "notifyprogress 0.5, \"Half way\"\n"
           "write #b, #n[1], #n[2], @klapp.name, @klapp.messageVisible\n";
    library->buildScriptsMenu();

    QString question;
    // The dialogs come one after the other, so the handler for the input panel is armed inside the
    // first one, before No is clicked and the script moves on to its next question.
    test::whenModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        test::whenModal<UserInputPanel>([](UserInputPanel& panel) {
            // The field starts with the script's default, Anna, so adding to it gives Anna Lind
            // and proves that the default was filled in.
            panel.field()->setText(panel.field()->text() + " Lind");
            panel.button(0)->click();
        });
        clickButton(box, "No");
    });
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* ask = find(*menu, "Ask");
    ASSERT_NE(ask, nullptr);
    ask->trigger();

    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(question, "Go on?");
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Ask' is done");
    // The progress text takes a line of its own. Then come the values of the write command, joined
    // by commas: the answer No, the button OK, the typed name, the application's name and its
    // messageVisible.
    EXPECT_EQ(panel.outputText().toStdString(), "Half way\nNo,OK,Anna Lind,Kinlore II,true");
    EXPECT_TRUE(panel.grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "script-commands-panel.png").string())));
}

// A script opens relatives windows of a person of an open database.
TEST_F(ExtensionsMenu, ScriptShowsAncestorsAndDescendants) {
    // Both factories are needed before the script runs: one makes the window of the opened
    // database, the other the relatives windows.
    IndexWindow::installWindowFactory(application->docController(), *defaults);
    RelativesController::install(*defaults);
    const fs::path file = root() / "Family.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 FAMS @F1@\n"
                           "0 @I2@ INDI\n1 NAME Anna /Vik/\n1 FAMS @F1@\n"
                           "0 @I3@ INDI\n1 NAME Olof /Berg/\n1 FAMC @F1@\n"
                           "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n0 TRLR\n";
    std::string error;
    GEDCOMDocument* document = test::openedDocument(application->docController(), file, &error);
    ASSERT_NE(document, nullptr) << error;
    // The names become the script's variables, so olof.showancestors acts on the record @I3@.
    const Dictionary people{{"olof", Value(document->gedcomModel().recordWithID("@I3@"))},
                            {"karl", Value(document->gedcomModel().recordWithID("@I1@"))}};

    // Both kinds of window are of the same class and are told apart by object name. Hidden windows
    // count too, so null means that the window is gone and not merely closed.
    auto treeWindow = [](const char* name) -> RelativesController* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* tree = qobject_cast<RelativesController*>(widget); tree && tree->objectName() == name) return tree;
        return nullptr;
    };
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(scripts->controller().interpretScriptText(
        "olof.showancestors 2, outline\nkarl.showdescendants 1, chart\nwrite \"shown\"", "Trees", root(), people));
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.outputText().toStdString(), "shown");

    RelativesController* ancestors = treeWindow("AncestorsWindow");
    ASSERT_NE(ancestors, nullptr);
    EXPECT_TRUE(ancestors->isVisible());
    // The script's second argument sets the mode: outline gives false here, chart gives true for
    // the descendants below.
    EXPECT_FALSE(ancestors->chartMode());
    EXPECT_EQ(ancestors->rootRecord()->grecordID(), "@I3@");
    RelativesController* descendants = treeWindow("DescendantsWindow");
    ASSERT_NE(descendants, nullptr);
    EXPECT_TRUE(descendants->chartMode());
    EXPECT_EQ(descendants->rootRecord()->grecordID(), "@I1@");
    ancestors->resize(640, 360);
    EXPECT_TRUE(
        ancestors->grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "script-ancestors-window.png").string())));

    // Asked again, the open window comes forward instead of a second one.
    ASSERT_TRUE(scripts->controller().interpretScriptText("olof.showancestors", "Trees", root(), people));
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    // Each comparison adds 1 or 0, so a second ancestors window would make the sum 2.
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += widget->objectName() == "AncestorsWindow";
    EXPECT_EQ(windows, 1);
    ancestors->close();
    descendants->close();
    // Closing does not remove a window at once. Events are processed until both have left the
    // top-level list, before the application is torn down.
    test::processUntil([&] { return !treeWindow("AncestorsWindow") && !treeWindow("DescendantsWindow"); });
}

// A script from the menu writes its report into the front database, where
// it opens in a record window; a second script closes that window again.
TEST_F(ExtensionsMenu, ScriptReportOpensInARecordWindowAndClosesAsAChild) {
    IndexWindow::installWindowFactory(application->docController(), *defaults);
    IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
    scripts->addMenusToDocumentWindows(application->docController());
    // The browser factory is shared by all index windows and would outlast this test. A destructor
    // resets it even when a failed ASSERT leaves the function early.
    struct FactoryReset {
        ~FactoryReset() { IndexWindow::installBrowserFactory(nullptr); }
    } reset;
    const fs::path file = root() / "Family.ged";
    std::ofstream(file) << "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Karl /Berg/\n0 TRLR\n";
    std::string error;
    GEDCOMDocument* document = test::openedDocument(application->docController(), file, &error);
    ASSERT_NE(document, nullptr) << error;
    LibraryFolder* library = AppController::sharedLibrary();
    const fs::path scriptsFolder = library->libraryFile("Scripts");
    fs::create_directories(scriptsFolder);
    // The script builds a report, writes it into the front database and prints how many reports
    // that database then has, which is 1 because the file came without any.
    std::ofstream(scriptsFolder / "Report.klscpt")
        << "createscriptoutput r, \"Berg Family\", html\n"
           "r.out \"<p>Karl Berg kept the mill.</p>\"\n"
           "getobject doc klapp.frontDocument\n"
           "r.write doc\n"
           "getobject reports doc.reports\n"
           "write @reports.count\n";
    library->buildScriptsMenu();
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* report = find(*menu, "Report");
    ASSERT_NE(report, nullptr);
    report->trigger();

    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Report' is done");
    EXPECT_EQ(panel.outputText().toStdString(), "1");
    // Looks for a visible browser whose record is a report. Visibility matters at the end, when a
    // closed window may still exist for a moment.
    auto reportWindow = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* browser = dynamic_cast<BrowserController*>(widget);
                browser && browser->isVisible() && browser->theRecord() && browser->theRecord()->recordType() == "_RPT")
                return browser;
        return static_cast<BrowserController*>(nullptr);
    };
    BrowserController* shown = reportWindow();
    ASSERT_NE(shown, nullptr);
    shown->resize(640, 420);
    // The condition is never true, so events are processed for the whole time limit and the
    // resized window can settle before its picture is taken.
    test::spinUntil([] { return false; }, 300);
    EXPECT_TRUE(shown->grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "script-report-window.png").string())));

    QString title = shown->windowTitle();
    // Qt keeps the mark for unsaved changes as [*] in the title. The script returns the title
    // without it, so it is removed before comparing.
    title.remove("[*]");
    ASSERT_TRUE(scripts->controller().interpretScriptText(
        "getobject doc klapp.frontDocument\ndoc.closechild \"#t\"\nwrite #t", "Close", root()));
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.outputText().toStdString(), title.toStdString());
    EXPECT_TRUE(test::processUntil([&] { return reportWindow() == nullptr; }));
}

// Two databases open: a script chosen from one database's own Extensions
// menu works on that database, whichever was opened last, and a window
// brought to the front makes its database the front one.
TEST_F(ExtensionsMenu, AScriptWorksOnTheDatabaseWhoseWindowIsInFront) {
    IndexWindow::installWindowFactory(application->docController(), *defaults);
    scripts->addMenusToDocumentWindows(application->docController());
    DocController& documents = application->docController();
    // Imported GEDCOM files are untitled: each tells itself by its submitter.
    auto openFile = [&](const char* name, const char* submitter) -> GEDCOMDocument* {
        const fs::path file = root() / name;
        std::ofstream(file) << "0 HEAD\n1 SOUR Kinlore\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                               "1 SUBM "
                            << submitter << "\n0 " << submitter
                            << " SUBM\n1 NAME Clerk\n0 @I1@ INDI\n1 NAME Karl /Berg/\n0 TRLR\n";
        std::string error;
        GEDCOMDocument* document = test::openedDocument(documents, file, &error);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the caller checks both documents.
        EXPECT_NE(document, nullptr) << error;
        // The notes shown after an import are read and closed first.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) box->reject();
        }
        return document;
    };
    GEDCOMDocument* royal = openFile("Royal.ged", "@U1@");
    GEDCOMDocument* sample = openFile("Sample.ged", "@U7@");
    ASSERT_TRUE(royal && sample);
    // The database opened last is in front, as the user sees it.
    QMainWindow* sampleWindow = documents.windowForDocument(*sample);
    sampleWindow->activateWindow();
    // activateWindow() is only a request to the window system, so the test waits until Qt reports
    // the window as active.
    ASSERT_TRUE(test::processUntil([&] { return QApplication::activeWindow() == sampleWindow; }));
    LibraryFolder* library = AppController::sharedLibrary();
    const fs::path scriptsFolder = library->libraryFile("Scripts");
    fs::create_directories(scriptsFolder);
    // Prints the submitter of the front database, then that of entry 1 in the list of open ones.
    // Together they show which is in front and how the list is ordered.
    std::ofstream(scriptsFolder / "Which.klscpt") << "getobject doc klapp.frontDocument\n"
                                                     "getobject all klapp.documents\n"
                                                     "write @doc.mainSubmitter, @all.1.mainSubmitter\n";
    library->buildScriptsMenu();
    AppleScriptActivePanel& panel = scripts->panel();
    // Failures come back as text, so a missing window, menu or item shows up in the comparison
    // itself.
    auto runFromMenuOf = [&](GEDCOMDocument& document) -> std::string {
        QMainWindow* window = documents.windowForDocument(document);
        if (!window) return "no window";
        QMenu* menu = test::extensionsMenuOf(*window);
        if (!menu) return "no Extensions menu";
        emit menu->aboutToShow();
        QAction* which = find(*menu, "Which");
        if (!which) return "no item";
        which->trigger();
        if (!test::processUntil([&] { return !panel.isRunning(); })) return "still running";
        return panel.outputText().toStdString();
    };
    // Entries count from 0 with the front database first, so entry 1 is the other one: run from
    // Royal it prints @U1@ and then @U7@, run from Sample the reverse.
    EXPECT_EQ(runFromMenuOf(*royal), "@U1@,@U7@");
    EXPECT_EQ(runFromMenuOf(*sample), "@U7@,@U1@");

    // Kinlore Editor's Save and Run comes in from outside: the database
    // whose window the user last brought forward is the front one.
    QMainWindow* royalWindow = documents.windowForDocument(*royal);
    royalWindow->activateWindow();
    ASSERT_TRUE(test::processUntil([&] { return QApplication::activeWindow() == royalWindow; }));
    // No menu names a database here. Sample was the last one used from a menu, so @U1@ in front
    // can only come from bringing Royal's window forward.
    scripts->runner().runScriptAtPath(scriptsFolder / "Which.klscpt", "Which", ScriptRunSource::AppleEvent);
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.outputText().toStdString(), "@U1@,@U7@");
}

TEST_F(ExtensionsMenu, InstallThenRemoveThroughTheMenu) {
    const fs::path package = root() / "Tool.kplug";
    fs::create_directories(package);
    std::ofstream(package / "main.klscpt") << "write 1";
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    // The package lies outside the library, so finding its script under Scripts afterwards shows
    // that the installation copied or moved it there.
    const std::string reported = test::installThroughTheMenu(*menu, package);
    const fs::path installed = AppController::sharedLibrary()->libraryFile("Scripts") / "Tool.kplug";
    EXPECT_TRUE(fs::exists(installed / "main.klscpt"));
    EXPECT_EQ(reported, "The installed extension is now available in the \"Extensions\" menu.");

    // Emitted again after the installation, so that the state of the remove item is read from an
    // updated menu.
    emit menu->aboutToShow();
    QAction* remove = find(*menu, "Remove User Extensions…");
    ASSERT_TRUE(remove && remove->isEnabled());
    // Cancel changes nothing.
    test::whenModal<UserListPanel>([](UserListPanel& panel) { panel.button(1)->click(); });
    remove->trigger();
    EXPECT_TRUE(fs::exists(installed));
    QStringList offered;
    // The rows are read before the click, since the panel may not outlive it. Button 0 confirms
    // and button 1, used above, cancels.
    test::whenModal<UserListPanel>([&](UserListPanel& panel) {
        for (int row = 0; row < panel.list()->count(); ++row) offered << panel.list()->item(row)->text();
        panel.button(0)->click();
    });
    remove->trigger();
    EXPECT_EQ(offered, QStringList{"Tool"});
    EXPECT_FALSE(fs::exists(installed));
    emit menu->aboutToShow();
    // With the only user extension gone there is nothing left to remove, so the item is disabled.
    EXPECT_FALSE(find(*menu, "Remove User Extensions…")->isEnabled());
}

// The install panel lists what installs: packages, formats and lone
// scripts. A lone script picked there runs from the menu.
TEST_F(ExtensionsMenu, InstallExtensionsListsLoneScriptsBesidePackages) {
    const fs::path lone = root() / "Lone.klscpt";
    std::ofstream(lone) << "write \"alone\"";
    QStringList listed;
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    test::installThroughTheMenu(*menu, lone, [&](QFileDialog& dialog) {
        // A name filter is a title with its patterns in brackets. The text after the bracket loses
        // its last character and is split at spaces, so "Scripts (*.py *.txt)" would give *.py and
        // *.txt.
        const QString filter = dialog.selectedNameFilter();
        const QStringList patterns =
            filter.mid(filter.indexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
        // The last name is there to be turned down: a filter that let everything through would
        // list it too.
        for (const char* name : {"Tool.kplug", "Plain.kfrmt", "Lone.klscpt", "Lone.py", "notes.txt"})
            if (QDir::match(patterns, name)) listed << name;
    });
    EXPECT_EQ(listed, (QStringList{"Tool.kplug", "Plain.kfrmt", "Lone.klscpt", "Lone.py"}));
    emit menu->aboutToShow();
    // No rebuild is asked for here: installing has to update the menu by itself. The lone script
    // is listed by its file name without the extension.
    QAction* installed = find(*menu, "Lone");
    ASSERT_NE(installed, nullptr);
    installed->trigger();
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return !panel.isRunning(); }));
    EXPECT_EQ(panel.outputText().toStdString(), "alone");
}

}  // namespace
}  // namespace kl
