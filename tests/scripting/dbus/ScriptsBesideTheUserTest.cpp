// Scripts and outside clients working beside the user: a database a script
// makes is the one its next command works on, a save from outside never
// replaces another package or waits for a person, a save inside an open
// undo group keeps the group's later changes to be saved, the user's own
// edit stays a step of its own while a client holds a group, and a change
// while a revert reads is refused rather than dropped.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "AppOnTheBus.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "browser/ui/BrowserController.h"
#include "cells/EditValueCell.h"
#include "cells/ui/QtCellView.h"
#include "document/GEDCOMModel.h"
#include "foundation/UndoManager.h"
#include "index/DocumentWindows.h"
#include "model/GEDCOMRecord.h"
#include "scripting/OutsideScripting.h"
#include "scripting/ScriptController.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/UserInputPanel.h"
#include "support/ExtensionsMenu.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::Ran;

// A desktop that keeps the focus on the user's window when a program opens
// another (focus-stealing prevention): the new window shows but is never
// activated, and the program is told nothing of it.
class FocusKeptOn : public QObject {
public:
    explicit FocusKeptOn(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~FocusKeptOn() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType() ||
            !static_cast<QWidget*>(watched)->isWindow())
            return false;
        if (watched != &window_) window_.activateWindow();
        return true;
    }

private:
    QWidget& window_;
};

class ScriptsBesideTheUser : public test::AppOnTheBus {
protected:
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        defaults->setObject(Value("/usr/bin/python3"), "Path to python");
        openSample();
        if (HasFatalFailure()) return;
        documentPath = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.Documents", {}));
        ASSERT_FALSE(documentPath.empty());
    }
    void TearDown() override {
        for (GEDCOMDocument* open : application->docController().documents())
            if (open != document) {
                open->updateChangeCount(GEDCOMDocument::Change::Cleared);
                test::closed(application->docController(), *open);
            }
        AppOnTheBus::TearDown();
    }

    static QString qt(const std::string& text) { return QString::fromStdString(text); }
    Ran gdbus(const std::string& path, const std::string& method, const QStringList& arguments) {
        QStringList all{"call", "--session", "--dest", KinloreScriptingDBus::kService, "--object-path", qt(path),
                        "--method", qt(method)};
        return test::runTool("gdbus", all + arguments);
    }
    // The first object path a reply names, "" when none.
    static std::string pathIn(const Ran& ran) {
        const auto at = ran.out.find("/org/kinlore/KinloreII/");
        return at == std::string::npos ? std::string() : ran.out.substr(at, ran.out.find('\'', at) - at);
    }
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment environment = test::pythonEnvironment();
        environment.insert("KINLORE_DOCUMENT", qt(documentPath));
        return environment;
    }
    Ran python(const std::string& code) { return test::runPython(code, clientEnvironment()); }

    std::size_t count(GEDCOMDocument& of, const char* type) { return of.gedcomModel().recordsOfType(type).size(); }
    UndoManager& undo() { return *document->undoManager(); }
    QMainWindow* windowOf(GEDCOMDocument& of) { return application->docController().windowForDocument(of); }
    GEDCOMDocument* other() {
        for (GEDCOMDocument* open : application->docController().documents())
            if (open != document) return open;
        return nullptr;
    }

    // Closes the database as File ▸ Close does, answering Don't Save;
    // whether it asked.
    bool closingAsks() {
        int asked = 0;
        DocController::Prompts prompts;
        prompts.askSaveChanges = [&asked](const QString&) {
            ++asked;
            return DocController::SaveAnswer::DontSave;
        };
        application->docController().setPrompts(prompts);
        EXPECT_TRUE(test::closed(application->docController(), *std::exchange(document, nullptr)));
        return asked == 1;
    }

    // A Python client that holds an undo group open: it makes a note in
    // it, says so, waits for a line, makes `after`, then runs `end`.
    class HoldingClient {
    public:
        HoldingClient(ScriptsBesideTheUser& test, const std::string& after, const std::string& end) {
            ok_ = test::startPython(process_,
                                    "import kinlore, os, signal, sys\n"
                                    "doc = kinlore.document()\n"
                                    "doc.command('handleUndoBeginScriptCommand')\n"
                                    "doc.make('noteRecords')\n"
                                    "print('holding', flush=True)\n"
                                    "sys.stdin.readline()\n" +
                                        after + "\n" + end + "\n",
                                    test.clientEnvironment());
        }
        // Whether it holds its group with its first note made.
        bool holding() {
            return ok_ && test::processUntil([&] {
                       out_ += process_.readAllStandardOutput().toStdString();
                       return out_.find("holding") != std::string::npos || process_.state() == QProcess::NotRunning;
                   }) && out_.find("holding") != std::string::npos;
        }
        Ran goOn() {
            process_.write("go\n");
            process_.closeWriteChannel();
            return test::finished(process_);
        }

    private:
        QProcess process_;
        bool ok_ = false;
        std::string out_;
    };

    std::string documentPath;
};

// "createdocument" then "klapp.frontDocument", run from the Extensions
// menu with the user's database in front: the record goes into the new
// database, at once, not once the desktop has activated its window. A
// client's new database is index 0 of Documents as soon as it is made.
TEST_F(ScriptsBesideTheUser, ANewDatabaseIsTheFrontOneWhenItsCommandReturns) {
    QMainWindow* mine = windowOf(*document);
    mine->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mine));
    const std::size_t people = count(*document, "INDI");
    const FocusKeptOn desktop(*mine);

    LibraryFolder* library = AppController::sharedLibrary();
    const fs::path folder = library->libraryFile("Scripts");
    fs::create_directories(folder);
    std::ofstream(folder / "Stray.klscpt") << "createdocument\n"
                                              "getobject doc klapp.frontDocument\n"
                                              "doc.addrecord p, INDI, male\n"
                                              "p.set name, \"Stray /Person/\"\n"
                                              "write @doc.name\n";
    library->buildScriptsMenu();
    QMenu* menu = test::extensionsMenuOf(*mine);
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QAction* stray = test::menuItemTitled(*menu, "Stray");
    ASSERT_NE(stray, nullptr);
    stray->trigger();
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return panel.isVisible() && !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Stray' is done") << panel.outputText().toStdString();

    GEDCOMDocument* made = other();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(count(*document, "INDI"), people) << "nothing went into the user's database";
    const auto strays = made->gedcomModel().recordsOfType("INDI");
    ASSERT_EQ(strays.size(), 1u);
    EXPECT_EQ(strays.front()->viewName(), "Person, Stray");

    const Ran client = python(
        "import kinlore\n"
        "app = kinlore.application()\n"
        "made = app.make_document()\n"
        "print(app.documents[0] == made, app.document(0) == made)\n");
    ASSERT_EQ(client.exitCode, 0) << client.err;
    EXPECT_EQ(client.out, "True True");
}

// A save from outside keeps the rules of the internal save: another
// package is never replaced, a path that is no package or lies in no
// folder is refused with the same words, and a database that has no file
// is the caller's error, told at once without a panel for anyone to
// answer. Its own file, named or not, is saved in place.
TEST_F(ScriptsBesideTheUser, ASaveFromOutsideReplacesNoOtherPackageAndWaitsForNobody) {
    const fs::path otherPackage = root() / "Closed.gedpkg";
    fs::copy(root() / "Brennow.gedpkg", otherPackage, fs::copy_options::recursive);
    auto contents = [&] {
        std::ifstream in(otherPackage / "Brennow.ged", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = contents();
    ASSERT_FALSE(before.empty());
    int panels = 0;
    DocController::Prompts prompts;
    prompts.savePath = [&panels](const QString&) -> std::optional<fs::path> {
        ++panels;
        return std::nullopt;
    };
    application->docController().setPrompts(prompts);

    const std::string fresh = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.MakeDocument", {}));
    ASSERT_FALSE(fresh.empty());
    ASSERT_EQ(gdbus(fresh, "org.kinlore.KinloreII.Document.Make", {"indiRecords", "{'name': <'Ida /Vane/'>}"}).exitCode, 0);
    GEDCOMDocument* made = other();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isDocumentEdited());
    const std::string name = application->docController().displayName(*made).toStdString();

    const struct {
        const char* what;
        std::optional<std::string> path;
        const char* answer;
    } cases[] = {
        {"over a closed package", otherPackage.string(), "save cannot overwrite an existing file"},
        {"over it, named with a slash", otherPackage.string() + "/", "save cannot overwrite an existing file"},
        {"to a file that is no package", (root() / "Vane.ged").string(), "save must be to file with extension 'gedpkg'"},
        {"into a missing folder", (root() / "nowhere" / "Vane.gedpkg").string(),
         "save has folder that does not exist or is inaccessible"},
        {"without a path, never saved", std::nullopt, "give a path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran ran = python("import kinlore\n"
                               "doc = kinlore.application().document('" + name + "')\n"
                               "try:\n"
                               "    doc.save(" + (c.path ? "'" + *c.path + "'" : std::string()) + ")\n"
                               "    print('saved')\n"
                               "except kinlore.KinloreError as error:\n"
                               "    print(error)\n");
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_NE(ran.out.find(c.answer), std::string::npos) << ran.out;
        EXPECT_TRUE(contents() == before) << "the other package is untouched";
        EXPECT_TRUE(made->isDocumentEdited());
    }
    EXPECT_EQ(panels, 0) << "no panel waited for a person";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The user's database, to its own file, by its path or without one.
    const std::string own = document->myFileName()->string();
    for (const std::string& argument : {"'" + own + "'", std::string()}) {
        SCOPED_TRACE(argument);
        ASSERT_EQ(gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"noteRecords", "@a{sv} {}"}).exitCode, 0);
        ASSERT_TRUE(document->isDocumentEdited());
        const Ran saved = python("import kinlore\nkinlore.document().save(" + argument + ")\n");
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_EQ(document->myFileName()->string(), own);
    }
}

// A save while an undo group is open (the script's own save, or the user's
// Ctrl+S while a client holds a group) leaves the group's later change to
// be saved, however the group ends: closing asks.
TEST_F(ScriptsBesideTheUser, AChangeAfterASaveInsideAnOpenGroupIsToBeSaved) {
    const struct {
        const char* road;
        const char* script;  // else a Python client, saved by Ctrl+S
        const char* end;
    } cases[] = {
        {"a script that saves inside its group",
         "getobject doc klapp.frontDocument\ndoc.beginundo\ndoc.addrecord n, NOTE\ndoc.save\n"
         "doc.addrecord m, NOTE\ndoc.endundo\n",
         nullptr},
        {"a client that leaves", nullptr, ""},
        {"a client killed", nullptr, "os.kill(os.getpid(), signal.SIGKILL)"},
        {"a client that ends its group", nullptr, "doc.command('handleUndoActionScriptCommand', actionName='Notes')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        if (!document) {
            std::string error;
            document = test::openedDocument(application->docController(), root() / "Brennow.gedpkg", &error);
            ASSERT_NE(document, nullptr) << error;
            documentPath = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.Documents", {}));
        }
        ASSERT_FALSE(document->isDocumentEdited());
        const std::size_t notes = count(*document, "NOTE");
        if (c.script) {
            ASSERT_TRUE(scripts->controller().interpretScriptText(c.script, "Saving", root()));
            ASSERT_TRUE(test::processUntil([&] { return !scripts->controller().isRunning(); }));
        } else {
            HoldingClient client(*this, "doc.make('noteRecords')", c.end);
            ASSERT_TRUE(client.holding());
            ASSERT_TRUE(document->isDocumentEdited());
            QMainWindow* window = windowOf(*document);
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
            ASSERT_TRUE(test::processUntil([&] { return !document->isDocumentEdited(); })) << "Ctrl+S saved";
            client.goOn();
        }
        EXPECT_TRUE(test::processUntil([&] { return undo().groupingLevel() == 0; })) << "the group was left open";
        EXPECT_EQ(count(*document, "NOTE"), notes + 2);
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(windowOf(*document)->isWindowModified());
        EXPECT_TRUE(closingAsks());
    }
}

// While a client holds an undo group, what the user types into a record
// window is a step of its own: one Undo takes back the user's edit and
// leaves the client's change; the client's group still ends as its step.
TEST_F(ScriptsBesideTheUser, TheUsersEditWhileAClientHoldsAGroupIsItsOwnStep) {
    IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
    struct FactoryReset {
        ~FactoryReset() { IndexWindow::installBrowserFactory(nullptr); }
    } reset;
    const std::size_t notes = count(*document, "NOTE");
    HoldingClient client(*this, "", "doc.command('handleUndoActionScriptCommand', actionName='Client Note')");
    ASSERT_TRUE(client.holding());
    ASSERT_EQ(count(*document, "NOTE"), notes + 1);

    auto person = document->gedcomModel().recordWithID("@I3@");
    ASSERT_NE(person, nullptr);
    const std::string typedOver = person->gedcomString();
    auto* index = dynamic_cast<IndexWindow*>(windowOf(*document));
    ASSERT_NE(index, nullptr);
    index->documentWindows().openRecordBrowser(person);
    BrowserController* browser = nullptr;
    ASSERT_TRUE(test::processUntil([&] {
        for (const auto& controller : index->documentWindows().windowControllers())
            if (auto* handle = dynamic_cast<BrowserController::Handle*>(controller.get());
                handle && handle->controller()->builds() > 0)
                browser = handle->controller();
        return browser != nullptr;
    }));
    browser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    // A value field of the person that shows a value.
    QLineEdit* field = nullptr;
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* value = dynamic_cast<EditValueCell*>(cell.get()); value && !field && value->view())
            if (auto* view = dynamic_cast<QtCellView*>(value->view()))
                if (auto* line = qobject_cast<QLineEdit*>(view->widget()); line && !line->isReadOnly() && !line->text().isEmpty())
                    field = line;
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, "Millwright");
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(test::processUntil([&] { return person->gedcomString() != typedOver; })) << "the edit was stored";

    QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : browser;
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(test::processUntil([&] { return person->gedcomString() == typedOver; })) << "Undo took the edit back";
    EXPECT_EQ(count(*document, "NOTE"), notes + 1) << "the client's change stays";

    const Ran ended = client.goOn();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_TRUE(test::processUntil([&] { return undo().groupingLevel() == 0; }));
    EXPECT_EQ(count(*document, "NOTE"), notes + 1);
    EXPECT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_EQ(count(*document, "NOTE"), notes) << "the client's step undoes on its own";
}

// The user's own Extensions menu item, in a submenu when one is named.
QAction* userItem(QMenu& menu, const QString& title, const QString& submenu = {}) {
    emit menu.aboutToShow();
    if (submenu.isEmpty()) return test::menuItemTitled(menu, title);
    QAction* holder = test::menuItemTitled(menu, submenu);
    return holder && holder->menu() ? test::menuItemTitled(*holder->menu(), title) : nullptr;
}

// A Python script picked from the Extensions menu whose request Kinlore II
// refuses is ended: the panel shows why and that the script failed, not
// that somebody stopped it.
TEST_F(ScriptsBesideTheUser, APythonScriptWhoseRequestIsRefusedEndsAsFailed) {
    LibraryFolder* library = AppController::sharedLibrary();
    const fs::path folder = library->libraryFile("Scripts");
    fs::create_directories(folder);
    std::ofstream(folder / "Refused.py") << "import kinlore\n"
                                            "print('asking')\n"
                                            "kinlore.application().currentInterfaceFormat = '"
                                         << (root() / "Gone").string()
                                         << "'\n"
                                            "print('never')\n";
    library->buildScriptsMenu();
    QMenu* menu = test::extensionsMenuOf(*windowOf(*document));
    ASSERT_NE(menu, nullptr);
    QAction* refused = userItem(*menu, "Refused");
    ASSERT_NE(refused, nullptr);
    refused->trigger();
    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return panel.isVisible() && !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "The script 'Refused' encountered an error");
    const std::string shown = panel.outputText().toStdString();
    EXPECT_TRUE(shown.starts_with("asking\n")) << shown;
    EXPECT_NE(shown.find("The format file 'Gone.kfrmt' could not be opened"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("never"), std::string::npos) << shown;
}

// File > Revert to Saved confirmed: while the saved version is read, a
// client's set, add and delete are refused with the reason, rather than
// answered done and then dropped with the database the revert replaces;
// afterwards the database is the saved one, unmodified.
TEST_F(ScriptsBesideTheUser, AClientsChangeWhileARevertReadsIsRefused) {
    const std::size_t people = count(*document, "INDI"), notes = count(*document, "NOTE");
    document->gedcomModel().createNewRecordOfType("NOTE");
    document->updateChangeCount(GEDCOMDocument::Change::Done);
    std::atomic<bool> reading{false}, clientDone{false};
    GEDCOMDocument::setReadStarting([&](const fs::path&) {
        reading = true;
        // Bounded, so that a client that never ends fails the test instead
        // of hanging it.
        for (int wait = 0; !clientDone && wait < test::kGiveUpMilliseconds / 10; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    std::vector<std::string> alerts;
    DocController::Prompts prompts;
    prompts.confirmRevert = [](const QString&) { return true; };
    prompts.alert = [&](const QString& message, const QString&) { alerts.push_back(message.toStdString()); };
    application->docController().setPrompts(prompts);
    GEDCOMDocument* const before = document;
    application->docController().revertDocument(*document);
    ASSERT_TRUE(test::spinUntil([&] { return reading.load(); }));
    const Ran ran = python("import kinlore\n"
                           "doc = kinlore.document()\n"
                           "person = doc.individuals[0]\n"
                           "for name, change in (('set', lambda: person.set('deathDate', '5 MAY 1960')),\n"
                           "                     ('add', lambda: doc.make('noteRecords')),\n"
                           "                     ('delete', lambda: person.delete())):\n"
                           "    try:\n"
                           "        change()\n"
                           "        print(name, 'done')\n"
                           "    except kinlore.KinloreError as error:\n"
                           "        print(name, error.number, error)\n");
    clientDone = true;
    ASSERT_TRUE(test::spinUntil([&] {
        const auto open = application->docController().documents();
        return !application->docController().opening() && open.size() == 1u && open.front() != before;
    })) << "the revert never ended";
    GEDCOMDocument::setReadStarting(nullptr);
    document = application->docController().documents().front();
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    const std::string refused = std::string(" -1711 ") + OutsideScripting::kRevertingText;
    EXPECT_EQ(ran.out, "set" + refused + "\nadd" + refused + "\ndelete" + refused);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(count(*document, "INDI"), people);
    EXPECT_EQ(count(*document, "NOTE"), notes);
    EXPECT_FALSE(document->isDocumentEdited());
    // The reverted database is another object on the bus.
    const Ran modified = python("import kinlore\nprint(kinlore.application().document().get('modified'))\n");
    EXPECT_EQ(modified.out, "false") << modified.err;
}

// A format saved and run from Kinlore Editor is the current one from then
// on: the menu marks it, and Remove User Extensions… leaves it out but
// lists the user's format that was current before.
TEST_F(ScriptsBesideTheUser, AFormatSavedAndRunIsTheOneRemovalLeavesOut) {
    LibraryFolder* library = AppController::sharedLibrary();
    const fs::path formats = library->libraryFile("Formats");
    for (const char* name : {"Old.kfrmt", "New.kfrmt"})
        fs::copy(shipped() / "KinloreIIAppSupport/Formats/Default Format.kfrmt", formats / name,
                 fs::copy_options::recursive);
    library->buildScriptsMenu();
    QMenu* menu = test::extensionsMenuOf(*windowOf(*document));
    ASSERT_NE(menu, nullptr);
    QAction* old = userItem(*menu, "Old", "Browser Styles");
    ASSERT_NE(old, nullptr);
    old->trigger();
    ASSERT_EQ(library->templates().templateFolder(), (formats / "Old.kfrmt").string() + "/");

    const Ran ran = gdbus(KinloreScriptingDBus::kPath, std::string(KinloreScriptingDBus::kInterface) + ".RunScript",
                          {qt("'" + (formats / "New.kfrmt").string() + "'")});
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    ASSERT_TRUE(test::processUntil(
        [&] { return library->templates().templateFolder() == (formats / "New.kfrmt").string() + "/"; }));
    QAction* made = userItem(*menu, "New", "Browser Styles");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isChecked());
    EXPECT_FALSE(userItem(*menu, "Old", "Browser Styles")->isChecked());

    QAction* remove = userItem(*menu, "Remove User Extensions…");
    ASSERT_TRUE(remove && remove->isEnabled());
    QStringList offered;
    test::whenModal<UserListPanel>([&](UserListPanel& panel) {
        for (int row = 0; row < panel.list()->count(); ++row) offered << panel.list()->item(row)->text();
        panel.button(1)->click();
    });
    remove->trigger();
    EXPECT_EQ(offered, QStringList{"Browser Styles - Old"});
}

}  // namespace
}  // namespace kl
