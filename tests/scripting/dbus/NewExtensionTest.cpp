// An extension made in Kinlore Editor runs in Kinlore II as it was made:
// File > New Extension, Templates > New Script..., Save As, then Save and
// Run over the bus; installed with Install Extensions... it runs from the
// Extensions menu too. What cannot run comes back to the editor's alert.
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "AppOnTheBus.h"
#include "support/ExtensionsMenu.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "editor/FormatDocument.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/KXDocController.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/UserDefaults.h"
#include "scripting/ScriptController.h"
#include "scripting/ui/AppleScriptActivePanel.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Kinlore Editor's call, on a connection of its own as a separate program
// has: "" when Kinlore II took the file, else the error's text.
std::optional<std::string> runOverTheBus(const fs::path& path) {
    QDBusConnection editor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "kinlore-editor");
    QDBusMessage message = QDBusMessage::createMethodCall(KinloreScriptingDBus::kService, KinloreScriptingDBus::kPath,
                                                         KinloreScriptingDBus::kInterface, "RunScript");
    message << QString::fromStdString(path.string());
    QDBusPendingCall pending = editor.asyncCall(message, test::kGiveUpMilliseconds);
    test::spinUntil([&pending] { return pending.isFinished(); });
    if (!pending.isError()) return std::nullopt;
    return pending.error().message().toStdString();
}

class NewExtension : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        UserDefaults::configureStandard("Kinlore Editor", root() / "editor-config");
        KXDocController::Prompts prompts;
        prompts.alert = [this](const QString& message, const QString& information) {
            editorAlerts.push_back((message + " / " + information).toStdString());
        };
        prompts.askSaveChanges = [](const QString&) { return KXDocController::SaveAnswer::DontSave; };
        prompts.savePath = [this](const QString&) { return std::optional<fs::path>(saveAs); };
        prompts.runScriptInKinlore = [](const fs::path& path, ScriptWorkspace::Prompts::RunDone done) {
            done(runOverTheBus(path));
        };
        editor.setPrompts(prompts);
    }
    void TearDown() override {
        editor.closeAllDocuments();
        QApplication::processEvents();
        UserDefaults::configureStandard(UserDefaults::defaultDomain);
        AppOnTheBus::TearDown();
    }

    // File > New Extension: its window, with the new item's name typed.
    FormatWindow* newExtension() {
        FormatDocument* made = editor.openNewEditorDocument(1);
        if (!made) return nullptr;
        FormatWindow* window = editor.windowForDocument(*made);
        FormatWindow::Prompts prompts;
        prompts.askName = [this](const QString&) { return std::optional<QString>(typedName); };
        prompts.beep = [] {};
        window->setPrompts(prompts);
        return window;
    }
    static void choose(FormatWindow& window, const QString& menuTitle, const QString& text) {
        for (QAction* top : window.menuBar()->actions()) {
            if (top->text().remove('&') != menuTitle || !top->menu()) continue;
            emit top->menu()->aboutToShow();
            for (QAction* action : top->menu()->actions())
                if (action->text() == text || action->text().startsWith(text + " ")) {
                    ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                    action->trigger();
                    QApplication::processEvents();
                    return;
                }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }
    QMenu* extensionsMenu() {
        if (!test::spinUntil([&] { return application->emptyWindow() != nullptr; })) return nullptr;
        return test::extensionsMenuOf(*application->emptyWindow());
    }
    static QAction* find(QMenu& menu, const QString& title) { return test::menuItemTitled(menu, title); }
    // The run panel shows the script done with its output.
    bool ranWith(const std::string& status, const std::string& output) {
        AppleScriptActivePanel& panel = scripts->panel();
        return test::processUntil([&] {
            return panel.statusText().toStdString() == status && panel.outputText().toStdString() == output;
        });
    }

    KXDocController editor;
    fs::path saveAs;
    QString typedName;
    std::vector<std::string> editorAlerts;
};

TEST_F(NewExtension, MadeSavedAndRunFromTheEditorThenFromTheExtensionsMenu) {
    FormatWindow* window = newExtension();
    ASSERT_NE(window, nullptr);
    typedName = "born-before.klscpt";
    choose(*window, "Templates", "New Script...");
    window->textView()->setPlainText("write \"born before\"");
    saveAs = root() / "Born.kplug";
    choose(*window, "File", "Save As...");
    ASSERT_TRUE(fs::exists(saveAs / "born-before.klscpt"));

    choose(*window, "File", "Save and Run");
    EXPECT_TRUE(ranWith("Script 'New Extension' is done", "born before")) << scripts->panel().statusText().toStdString();
    EXPECT_TRUE(editorAlerts.empty()) << editorAlerts.front();

    // Installed into the user library, it is offered and runs from the menu.
    scripts->panel().close();
    QMenu* menu = extensionsMenu();
    ASSERT_NE(menu, nullptr);
    test::installThroughTheMenu(*menu, saveAs);
    ASSERT_TRUE(fs::exists(AppController::sharedLibrary()->libraryFile("Scripts") / "Born.kplug" / "manifest.plist"));
    emit menu->aboutToShow();
    QAction* installed = find(*menu, "New Extension");
    ASSERT_NE(installed, nullptr);
    scripts->panel().restart("");
    installed->trigger();
    EXPECT_TRUE(ranWith("Script 'New Extension' is done", "born before")) << scripts->panel().statusText().toStdString();
}

// An extension with no script yet: Kinlore II refuses it and the editor
// says why, instead of hearing that it ran.
TEST_F(NewExtension, AnExtensionThatCannotRunIsReportedInTheEditor) {
    FormatWindow* window = newExtension();
    ASSERT_NE(window, nullptr);
    saveAs = root() / "Empty.kplug";
    choose(*window, "File", "Save As...");
    ASSERT_TRUE(fs::exists(saveAs / "manifest.plist"));
    choose(*window, "File", "Save and Run");
    ASSERT_TRUE(test::processUntil([&] { return !editorAlerts.empty(); }));
    EXPECT_EQ(editorAlerts, std::vector<std::string>{"The script to run the selected script in Kinlore II failed. / The "
                                                     "selected extension could not be run. The manifest does not "
                                                     "specify the main script to be run."});
    EXPECT_FALSE(scripts->panel().isVisible());
}

// Save and Run while another script runs in Kinlore II: the editor says
// so, in the words Kinlore II would have shown, and the script that runs
// goes on alone.
TEST_F(NewExtension, SaveAndRunWhileAnotherScriptRunsIsReportedInTheEditor) {
    ASSERT_TRUE(scripts->controller().interpretScriptText("write \"looping\"\nrepeat\nsleep 0.01\nendrepeat\n", "Loop",
                                                          root()));
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return panel.outputText().toStdString() == "looping"; }));
    FormatWindow* window = newExtension();
    ASSERT_NE(window, nullptr);
    typedName = "waits.klscpt";
    choose(*window, "Templates", "New Script...");
    window->textView()->setPlainText("write \"did not wait\"");
    saveAs = root() / "Waits.kplug";
    choose(*window, "File", "Save As...");
    choose(*window, "File", "Save and Run");
    ASSERT_TRUE(test::processUntil([&] { return !editorAlerts.empty(); }));
    EXPECT_EQ(editorAlerts, std::vector<std::string>{"The script to run the selected script in Kinlore II failed. / "
                                                     "Another script is running. Wait for it to end or stop it, then "
                                                     "try again."});
    EXPECT_EQ(panel.outputText().toStdString(), "looping");
    scripts->panel().abortScript();
    ASSERT_TRUE(test::processUntil([&] { return !scripts->controller().isRunning(); }));
}

}  // namespace
}  // namespace kl
