// Outside scripts driving Kinlore II over the session bus, from gdbus and
// from Python through the shipped kinlore module: documents, records by
// ID, their properties and relatives, changes that undo, albums, export,
// the application's properties and commands, and bad requests that are
// refused by name without changing anything.
#include <QAction>
#include <QDBusConnection>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "AppOnTheBus.h"
#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "app/ui/DocController.h"
#include "app/ui/QtDispatcher.h"
#include "app/ui/QtDocumentUI.h"
#include "app/ui/DocumentSteps.h"
#include "app/ui/UiTestSupport.h"
#include "dates/DateClock.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "document/RecordsIndices.h"
#include "document/RecordsList.h"
#include "foundation/UndoManager.h"
#include "browser/ui/BrowserController.h"
#include "charts/ui/RelativesController.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/ui/IndexFindField.h"
#include "index/ui/IndexWindow.h"
#include "document/ExportOptions.h"
#include "model/FAMRecord.h"
#include "model/INDIRecord.h"
#include "scripting/ScriptController.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/KinloreScriptingDBus.h"
#include "scripting/ui/ScriptsDesktop.h"
#include "document/ConsolidationRun.h"
#include "index/ui/SelectRecordController.h"
#include "app/ui/ProgressController.h"
#include "app/ui/NewFileOptions.h"
#include <QLabel>
#include <chrono>
#include <thread>
#include "scripting/MultimediaConsolidation.h"
#include <QPushButton>
#include <QTableView>
#include <atomic>

namespace kl {
namespace {

namespace fs = std::filesystem;

using test::Ran;
using test::runTool;

// Shared ground for the tests below: the application runs with the sample database open, and each
// test reaches it from two sides. Requests go in through real client processes (gdbus, dbus-send,
// Python), and the outcome is then read straight from the model, the undo manager or the windows
// in this process. A reply that looks right while the model did not change is therefore caught.
class ObjectModelOnTheBus : public test::AppOnTheBus {
protected:
    // A failed ASSERT in a called function leaves just that function, so the fatal failures of the
    // base set-up and of openSample are asked for by hand. Without these checks the later steps
    // would run with no application or no open document.
    void SetUp() override {
        AppOnTheBus::SetUp();
        if (HasFatalFailure()) return;
        defaults->setObject(Value("/usr/bin/python3"), "Path to python");
        openSample();
        if (HasFatalFailure()) return;
        // The document's bus path is taken from a reply, not assumed, since the last part of it is
        // the application's to choose. The text is cut from the start of the path up to the
        // closing quote, so "['/org/kinlore/KinloreII/documents/5']" would give
        // "/org/kinlore/KinloreII/documents/5".
        const Ran listed = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.Documents", {});
        const auto at = listed.out.find("/org/kinlore/KinloreII/documents/");
        ASSERT_NE(at, std::string::npos) << listed.out << listed.err;
        documentPath = listed.out.substr(at, listed.out.find('\'', at) - at);
    }
    // Runs one gdbus call to its end and gives back its exit code and both outputs. The arguments
    // are in gdbus's own value notation: <'text'> is a variant holding text, @a{sv} {} an empty
    // dictionary with its type spelled out, @ao [...] a list of object paths. A refusal by the
    // application comes as a non-zero exit code with the error's name and words in err.
    Ran gdbus(const std::string& path, const std::string& method, const QStringList& arguments) {
        QStringList all{"call",          "--session",  "--dest", KinloreScriptingDBus::kService, "--object-path",
                        qt(path), "--method", qt(method)};
        all += arguments;
        return runTool("gdbus", all);
    }
    // The reply is printed as a tuple around a variant, for instance (<'Brennow, Jorin'>,), so the
    // tests look for the quoted value inside the text instead of comparing the whole. The quotes
    // matter: they tell text from a number and '2' from a longer number containing a 2.
    Ran get(const std::string& path, const std::string& property) {
        return gdbus(path, "org.kinlore.KinloreII.Object.Get", {qt(property)});
    }
    // Bus paths carry a record's ID without its at signs, "I3", while the model's own lookups
    // below take "@I3@". Mixing the two forms makes a request or a lookup miss its record.
    std::string record(const char* id) const { return documentPath + "/records/" + id; }

    // The script runs as a separate process, and the path of this test's document goes with it in
    // the environment. documentPath must therefore be current when this is called; a test that
    // opens the database again has to refresh it first.
    Ran python(const std::string& code) {
        QProcessEnvironment environment = test::pythonEnvironment();
        environment.insert("KINLORE_DOCUMENT", qt(documentPath));
        return test::runPython(code, environment);
    }

    // The ID is the full one with at signs and must name a record of the open document. The
    // reference outlives the pointer found here, so it is good as long as the model itself holds
    // the record; look it up again after a deletion or an undo.
    GEDCOMRecord& any(const char* id) {
        auto found = document->gedcomModel().recordWithID(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    std::string gedcomOf(const char* id) { return any(id).gedcomString(); }
    // The path a reply names, "" when none.
    static std::string pathIn(const Ran& ran) {
        // Cuts from the start of the path to the next quote, so a reply with several paths gives
        // the first of them. Tests rely on this to take "some structure of I3" from a whole list.
        const auto at = ran.out.find("/org/kinlore/KinloreII/");
        return at == std::string::npos ? std::string() : ran.out.substr(at, ran.out.find('\'', at) - at);
    }
    // Asked of the document at each use and not kept, because a test may close its document and
    // open another in its place.
    UndoManager& undo() { return *document->undoManager(); }
    // Waits for the bus's change to reach the undo stack and closes the
    // event's group, as the event loop does after a user's change.
    bool undoStepTaken() {
        // The change arrives through the event loop, so the loop is turned until something can be
        // undone. Ending the event's group by hand then makes what came in a finished step, which
        // the tests go on to name and undo.
        if (!test::processUntil([&] { return undo().canUndo(); })) return false;
        undo().endEventGroup();
        return true;
    }

    // The cast gives null both for an unknown ID and for a record of another type, so a family's
    // ID passed here is reported just as a missing one is.
    INDIRecord& person(const char* id) {
        auto found = std::dynamic_pointer_cast<INDIRecord>(document->gedcomModel().recordWithID(id));
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // Reads the text as UTF-8, which keeps names such as Céleste whole on their way to and from
    // the tools.
    static QString qt(const std::string& text) { return QString::fromStdString(text); }

    // Closes the database as File ▸ Close does; whether it asked to save
    // (it is answered Don't Save).
    bool closingAsks(GEDCOMDocument*& closing) {
        // Counts the questions instead of noting that one came, so being asked twice about one
        // close also answers false. The prompt counts into a variable of this call, which means a
        // later close needs prompts of its own.
        int asked = 0;
        DocController::Prompts prompts;
        prompts.askSaveChanges = [&asked](const QString&) {
            ++asked;
            return DocController::SaveAnswer::DontSave;
        };
        application->docController().setPrompts(prompts);
        // The caller's pointer is set to null before the close begins, so nobody is left holding a
        // document that is gone. The loop over undo groups below relies on it: a null document
        // tells its next round to open the database again.
        EXPECT_TRUE(test::closed(application->docController(), *std::exchange(closing, nullptr)));
        return asked == 1;
    }

    // Where the open document answers on the bus. It belongs to one opening of the database and is
    // set again by the test that reopens it.
    std::string documentPath;
};

// Reads one person from a tool that knows nothing of the application but its interfaces: plain
// values first, then relatives as object paths, then the same person found by name, and last the
// descriptions with which a tool discovers what it may call.
TEST_F(ObjectModelOnTheBus, GdbusReadsAPersonAndTheirParentsByID) {
    // Each expected text is a fragment of the printed reply. For the father the table asks just
    // that an object path comes back; which record it leads to is checked after the loop, where
    // the path can be built from the document's own.
    const struct {
        const char* property;
        const char* expected;
    } cases[] = {
        {"name", "'Brennow, Jorin'"},
        {"birthDate", "'@#DJULIAN@ 14 JUN 1754'"},
        {"father", "objectpath '" },
        {"class", "'INDIRecord'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        const Ran ran = get(record("I3"), c.property);
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_NE(ran.out.find(c.expected), std::string::npos) << ran.out;
    }
    // The father's path is the record's own, by its ID.
    EXPECT_NE(get(record("I3"), "father").out.find(record("I1")), std::string::npos);
    EXPECT_NE(get(record("I3"), "parents").out.find(record("I2")), std::string::npos);
    // The name is given as the list shows it, surname first, and the reply must lead to the same
    // path as the ID does. One record thus has one path, however it was found.
    const Ran named = gdbus(documentPath, "org.kinlore.KinloreII.Document.ElementNamed", {"indiRecords", "Brennow, Jorin"});
    EXPECT_NE(named.out.find(record("I3")), std::string::npos) << named.out << named.err;
    // Tools find the interfaces of each kind of object.
    const Ran described = runTool("gdbus", {"introspect", "--session", "--dest", KinloreScriptingDBus::kService,
                                            "--object-path", qt(documentPath)});
    EXPECT_NE(described.out.find("interface org.kinlore.KinloreII.Document"), std::string::npos) << described.out;
    // The two blanks after "in" are gdbus's own layout, which lines the word up with "out". The
    // fragment shows that the parameter has a name in the description as well as a type.
    EXPECT_NE(described.out.find("Get(in  s property,"), std::string::npos) << described.out;
    // Indexes start at 0, and the sample is the one document open at this point, so the first
    // entry has to be it.
    const Ran byIndex = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.DocumentAt", {"0"});
    EXPECT_NE(byIndex.out.find(documentPath), std::string::npos) << byIndex.out << byIndex.err;
}

// The records that cite a multimedia object, a note or a source come as
// records, as a person's relatives do: paths on the bus, objects in
// Python, each leading on to its own attributes.
TEST_F(ObjectModelOnTheBus, ReferencedByAnswersTheCitingRecords) {
    // M1 is cited by two people, and both must be in the list as typed object paths. The search
    // includes the word objectpath because a plain string with the same characters could not be
    // followed by a client as an object.
    const Ran sketch = get(record("M1"), "referencedBy");
    ASSERT_EQ(sketch.exitCode, 0) << sketch.err;
    EXPECT_NE(sketch.out.find("objectpath '" + record("I1") + "'"), std::string::npos) << sketch.out;
    EXPECT_NE(sketch.out.find("objectpath '" + record("I14") + "'"), std::string::npos) << sketch.out;
    EXPECT_EQ(sketch.out.find("'@I1@'"), std::string::npos) << "no bare IDs: " << sketch.out;

    const Ran ran = python(
        "import kinlore\n"
        "doc = kinlore.document()\n"
        "note = doc.record('N1')\n"
        "print(sorted(r.id for r in note.referencedBy))\n"
        "print(doc.record('SR4').referencedBy[0].name)\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // The names and IDs the module gives keep their at signs, unlike the IDs in paths. The last
    // name is taken from the model, so the check holds whatever the sample calls that person. The
    // helper's output comes without the final line end, which is why none is expected here.
    EXPECT_EQ(ran.out, "['@I1@', '@M1@']\n" + any("@I16@").viewName());
}

// A death date set from outside is in the model and is one step of the
// document's Edit ▸ Undo, which takes it back.
TEST_F(ObjectModelOnTheBus, SettingADeathDateShowsInTheModelAndUndoes) {
    // The sample's own value is kept for the comparison after the undo, so the test does not
    // depend on what it is or on whether there is one.
    const std::string before = person("@I3@").deathDate();
    const Ran set = gdbus(record("I3"), "org.kinlore.KinloreII.Object.Set", {"deathDate", "<'12 MAR 1801'>"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // Checked in the model as soon as the client has its answer, with no turn of the event loop
    // between: a script may rely on a value being there once the call returns. The read over the
    // bus that follows shows that the next client sees the same.
    EXPECT_EQ(person("@I3@").deathDate(), "12 MAR 1801");
    EXPECT_NE(get(record("I3"), "deathDate").out.find("'12 MAR 1801'"), std::string::npos);

    ASSERT_TRUE(test::processUntil([&] { return document->undoManager()->canUndo(); }));
    QAction* undo = nullptr;
    // Goes the way a user would, through the Edit menu of a visible window, and so also covers the
    // link between the bus's change and the menu. The mark for the keyboard shortcut is removed
    // from the menu's title before it is compared.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible())
            for (QAction* entry : window->menuBar()->actions())
                if (entry->menu() && entry->text().remove('&') == "Edit") {
                    // Opening a menu sends this signal, and entries that depend on the current
                    // state are brought up to date by it. The menu is not really opened here, so
                    // the signal is sent by hand before its entries are read.
                    emit entry->menu()->aboutToShow();
                    for (QAction* action : entry->menu()->actions())
                        if (action->text().startsWith("Undo")) undo = action;
                }
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(person("@I3@").deathDate(), before);
}

// Follows one album from making to filling, with the path from each reply used in the next
// request, and then exports the whole database from the same client.
TEST_F(ObjectModelOnTheBus, AnAlbumIsMadeAndFilledAndTheDatabaseExported) {
    const Ran made = gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"userAlbumsRecords", "{'name': <'Found'>}"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // An album has no record ID, so it is addressed under "objects", not under "records". The path
    // from the reply is the handle the later requests use.
    const auto at = made.out.find("/org/kinlore/KinloreII/objects/");
    ASSERT_NE(at, std::string::npos) << made.out;
    const std::string album = made.out.substr(at, made.out.find('\'', at) - at);
    // Move takes a list of objects and one target. Both are written with their types, @ao and
    // objectpath, so that they travel as object paths and not as strings. Moving a record into an
    // album adds it there; the person stays in the database, as the export below still shows.
    const Ran moved = gdbus(documentPath, "org.kinlore.KinloreII.Document.Move",
                            {qt("@ao ['" + record("I1") + "', '" + record("I3") + "']"), qt("objectpath '" + album + "'")});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_NE(get(album, "name").out.find("'Found'"), std::string::npos);
    // The count comes as text, hence the quotes around the digit. Two records went in, and both
    // must be counted.
    EXPECT_NE(get(album, "count").out.find("'2'"), std::string::npos) << get(album, "count").out;

    const fs::path exported = root() / "Brennow copy.ged";
    const Ran written = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                              {"handleExportGEDCOMFileScriptCommand", qt("{'gedFileName': <'" + exported.string() + "'>}")});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    std::ifstream file(exported);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("1 NAME Jorin /Brennow/"), std::string::npos);
}

// The application's command handlers, sent to the application or to any
// object, which hands them on.
TEST_F(ObjectModelOnTheBus, TheApplicationsCommandsAnswer) {
    // The folder is laid out for the naming cases. "List.html" and "List 1.html" are taken, so the
    // first free name is "List 2.html", with the number before the extension. "Notes" has no
    // extension, so its number goes at the end: "Notes 1".
    const fs::path folder = root() / "out";
    fs::create_directories(folder);
    std::ofstream(folder / "List.html") << "x";
    std::ofstream(folder / "List 1.html") << "x";
    std::ofstream(folder / "Notes") << "x";
    auto path = [&](const char* name) { return "{'destPath': <'" + (folder / name).string() + "'>}"; };
    // Today is a day of the test's choosing.
    DateClock::setSource([] { return DateClock::LocalTime{2024, 3, 5, 13, 45, 7}; });
    // The date source is shared by the whole process. A destructor puts the real clock back on
    // every way out of the test, so the later tests do not live on 5 March 2024.
    struct ClockReset {
        ~ClockReset() { DateClock::setSource({}); }
    } clockReset;
    // The rows send commands to the application, to the document and to records, since any of them
    // must hand an application command on. A refused row is looked for in the error output and
    // must also fail; an answered row must succeed and be found in the reply. Text that is no date
    // comes back as it was or as '?', an empty list or zeros, not as an error; a value of the
    // wrong kind is an error.
    const struct {
        std::string to;
        const char* command;
        std::string arguments;
        std::string expected;  // in the reply, or in the error when refused
        bool refused = false;
    } cases[] = {
        {"/org/kinlore/KinloreII", "scriptUniqueFileName", path("List.html"), (folder / "List 2.html").string()},
        {record("I1"), "scriptUniqueFileName", path("Notes"), (folder / "Notes 1").string()},
        {documentPath, "scriptMakeFolder", path("List.html"), "false"},
        {"/org/kinlore/KinloreII", "scriptMakeFolder", path("New/Deeper"), "true"},
        {"/org/kinlore/KinloreII", "scriptDateParts", "{'datetext': <'BET 1820 AND 1825'>}", "<'BET'>, <'1820'>, <'AND'>, <'1825'>"},
        {"/org/kinlore/KinloreII", "scriptSDNRangeFromDate", "{'datetext': <'32 JAN 1900'>}", "[<int64 0>, <int64 0>]"},
        {"/org/kinlore/KinloreII", "scriptFormatName", "{'nametext': <'anna /lind/'>, 'case': <'UPPER'>}", "'ANNA /LIND/'"},
        {"/org/kinlore/KinloreII", "scriptSoundexCodeCommand", "{'forText': <'Tymczak'>}", "'T522'"},
        {"/org/kinlore/KinloreII", "scriptNameParts", "{'nametext': <'Anna /Lind/ Jr.'>}", "'Lind'"},
        {"/org/kinlore/KinloreII", "scriptUserDate", "{'datetext': <'abt 5 mar 1850'>}", "'ABT 5 MAR 1850'"},
        {record("I3"), "scriptUserDate", "{'datetext': <'31 APR 1850'>}", "'31 APR 1850'"},
        {"/org/kinlore/KinloreII", "scriptCustomDate", "{'datetext': <'ABT 5 MAR 1850'>, 'dateformat': <'%D/%N/%y'>}",
         "'ABT 05/03/1850'"},
        {"/org/kinlore/KinloreII", "scriptCustomDate", "{'datetext': <'nonsense'>}", "'nonsense'"},
        {"/org/kinlore/KinloreII", "scriptExtractDate", "{'datetext': <'BET 1850 AND 15 MAR 1860'>}",
         "[<int64 0>, <int64 0>, <int64 1850>, <int64 15>, <int64 3>, <int64 1860>]"},
        {"/org/kinlore/KinloreII", "scriptExtractDate", "{'datetext': <'bad'>}", "(<@av []>,)"},
        {documentPath, "scriptYearFromDate", "{'datetext': <'ABT 1850'>}", "'c1850'"},
        {"/org/kinlore/KinloreII", "scriptYearFromDate", "{'datetext': <'bad'>}", "'?'"},
        {"/org/kinlore/KinloreII", "scriptDateToday", "@a{sv} {}", "'5 MAR 2024'"},
        {"/org/kinlore/KinloreII", "scriptDateFromSDN", "{'sdn': <int64 2451545>}", "'1 JAN 2000'"},
        {"/org/kinlore/KinloreII", "scriptDateFromSDN", "{'sdn': <'2451545'>, 'dateFormat': <'%y'>}", "'2000'"},
        {"/org/kinlore/KinloreII", "scriptDateFromSDN", "{'sdn': <int64 2451545>, 'dateFormat': <['%y']>}",
         "WrongKind: The argument 'dateFormat' must be text", true},
        {"/org/kinlore/KinloreII", "scriptLocalCommand", "{'keyString': <'BIRT'>}", "'Birth'"},
        {record("I1"), "scriptLocalCommand", "{'keyString': <'No Such Key'>}", "'No Such Key'"},
        {"/org/kinlore/KinloreII", "scriptLocalCommand", "@a{sv} {}", "(<''>,)"},
        {"/org/kinlore/KinloreII", "scriptFractionDone", "{'progFraction': <0.5>, 'progMessage': <'Half way'>}",
         "objectpath '/'"},
        {"/org/kinlore/KinloreII", "scriptFractionDone", "{'progFraction': <'lots'>}",
         "WrongKind: The argument 'progFraction' must be a number", true},
        {"/org/kinlore/KinloreII", "scriptOpenURL", "{'destPath': <['https://example.org']>}",
         "WrongKind: The argument 'destPath' must be text", true},
        {documentPath, "scriptOpenURL", "{'destPath': <@as []>}", "WrongKind: The argument 'destPath' must be text", true},
        {"/org/kinlore/KinloreII", "scriptInstallExtension", "{'sourcePath': <['Tool.kplug']>}",
         "WrongKind: The argument 'sourcePath' must be text", true},
        {"/org/kinlore/KinloreII", "scriptInstallExtension", "@a{sv} {}", "objectpath '/'"},
        {"/org/kinlore/KinloreII", "scriptRunScriptCommand", "{'scriptPath': <['Run.klscpt']>}",
         "WrongKind: The argument 'scriptPath' must be text", true},
    };
    // The exit code and the text are checked separately, so a refusal printed by a call that
    // succeeded, or a right answer from one that failed, still fails the row. Both outputs go into
    // the message because it is not known beforehand which one explains a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
        const Ran ran = gdbus(c.to, "org.kinlore.KinloreII.Object.Command", {c.command, qt(c.arguments)});
        EXPECT_EQ(ran.exitCode != 0, c.refused) << ran.err;
        EXPECT_NE((c.refused ? ran.err : ran.out).find(c.expected), std::string::npos) << ran.out << ran.err;
    }
    // The path asked for was "New/Deeper" and neither folder existed, so an answer of true is
    // worth something only if both levels were made.
    EXPECT_TRUE(fs::is_directory(folder / "New/Deeper"));
    // Printing belongs to a document, and the application says so instead of ignoring the request.
    // The words are compared exactly as the application sends them, so a change of wording has to
    // be made here too.
    const Ran print = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Object.Command", {"handlePrintScriptCommand", "@a{sv} {}"});
    EXPECT_NE(print.err.find("org.kinlore.KinloreII.Error.NotHandled: The print command in can only be sent to documents."),
              std::string::npos)
        << print.err;
}

// The application's commands whose work shows elsewhere: a script run as
// from the Extensions menu, whose progress shows in the run panel, and the
// Extensions menu read again from the library.
TEST_F(ObjectModelOnTheBus, TheApplicationsCommandsRunScriptsAndRefreshTheMenu) {
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    // The folder is made and the menu read once before any script is added. That is the starting
    // state against which the later rows show a difference; without it a script could be listed
    // for the wrong reason.
    const fs::path scriptsFolder = library->libraryFile("Scripts");
    fs::create_directories(scriptsFolder);
    library->buildScriptsMenu();
    const fs::path progress = root() / "Progress.py";
    // This script calls back into the application while the application is running it: its
    // progress message goes over the bus and must come out in the panel. Its own print shows that
    // the script went on after the call was answered.
    std::ofstream(progress) << "import kinlore\n"
                               "kinlore.application().command('scriptFractionDone', progFraction=0.5,\n"
                               "                              progMessage='Half way')\n"
                               "print('ran')\n";
    AppleScriptActivePanel& panel = scripts->panel();
    // Fills a new menu each time, so the answer reflects what the application would show at this
    // moment and not what an earlier call left in the menu.
    auto listed = [&](const std::string& title) {
        QMenu menu;
        scripts->fillExtensionsMenu(menu);
        for (QAction* action : menu.actions())
            if (action->text().toStdString() == title) return true;
        return false;
    };
    // Each row brings its own sign of being done, because the effects differ: a script ends and
    // has written to the panel, or a name turns up in the menu. The reply alone does not prove
    // either of them.
    const struct {
        const char* command;
        std::string arguments;
        const char* added;  // a script put into the Scripts folder first
        std::function<bool()> done;
    } cases[] = {
        {"scriptRunScriptCommand", "{'scriptPath': <'" + progress.string() + "'>}", nullptr,
         [&] {
             // All three parts are needed. A panel that is not running may not have started yet,
             // so the two texts must be there as well before the script counts as finished.
             const std::string output = panel.outputText().toStdString();
             return !panel.isRunning() && output.find("Half way\n") != std::string::npos &&
                    output.find("ran") != std::string::npos;
         }},
        {"handleRefreshScriptsMenuCommand", "@a{sv} {}", "Later", [&] { return listed("Later"); }},
        {"handleRefreshFormatsMenuCommand", "@a{sv} {}", "Latest", [&] { return listed("Latest"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (c.added) {
            // The file is written and the menu is shown not to list it yet. That makes the refresh
            // command the cause when the name appears; if the menu noticed new files by itself,
            // this row would prove nothing.
            std::ofstream(scriptsFolder / (std::string(c.added) + ".klscpt")) << "write 1\n";
            EXPECT_FALSE(listed(c.added));
        }
        const Ran ran = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Object.Command", {c.command, qt(c.arguments)});
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_TRUE(test::processUntil(c.done)) << panel.outputText().toStdString();
    }
}

TEST_F(ObjectModelOnTheBus, TheInterfaceFormatIsSetByLibraryAndReadAsAPath) {
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    // The user's library gets a full copy of the shipped default format under another name, so the
    // value set below names something that can really be opened. The parent folder has to be there
    // before the recursive copy.
    const fs::path mine = library->libraryFile("Formats/My Format.kfrmt");
    fs::create_directories(mine.parent_path());
    fs::copy(shipped() / "KinloreIIAppSupport/Formats/Default Format.kfrmt", mine, fs::copy_options::recursive);

    const Ran set = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Object.Set",
                          {"currentInterfaceFormat", "<'$USER/My Format'>"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    // A client sets the format in the short form with $USER, but reads back the real path. The
    // extension is left out of the expected text, so the check holds whether the reply carries it
    // or not.
    const std::string expected = (mine.parent_path() / "My Format").string();
    EXPECT_NE(get("/org/kinlore/KinloreII", "currentInterfaceFormat").out.find(expected), std::string::npos)
        << get("/org/kinlore/KinloreII", "currentInterfaceFormat").out;
    // Three values that name no format: the library alone without a file, a prefix that is not
    // accepted, and empty text. All must give the same answer instead of falling back silently to
    // some format.
    for (const char* refused : {"<'$USER'>", "<'$HOME/My Format'>", "<''>"}) {
        SCOPED_TRACE(refused);
        const Ran ran = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Object.Set", {"currentInterfaceFormat", refused});
        EXPECT_NE(ran.err.find("NotHandled: The specified interface format file cannot be found."), std::string::npos)
            << ran.err;
    }
    const Ran version = get("/org/kinlore/KinloreII", "appVersionNumber");
    EXPECT_NE(version.out.find("<"), std::string::npos) << version.out;
    // Text would be printed in quotes, so their absence shows that the version travels as a
    // number, which a script can compare without converting it.
    EXPECT_EQ(version.out.find("'"), std::string::npos) << "a number, not text: " << version.out;
}

// A format that is not there is the caller's error, in the words the alert
// would use; nobody is shown an alert that would hold every client until a
// person answers it, and a second client is answered meanwhile.
TEST_F(ObjectModelOnTheBus, AMissingInterfaceFormatIsTheCallersErrorWithoutAnAlert) {
    std::vector<std::string> alerts;
    // Takes the place of the real alert and collects what would have been shown. A modal alert in
    // this process would stop the test; with the collector an unwanted one becomes an entry that
    // the check below reports.
    application->setAlertPresenter([&](const std::string& message, const std::string&) { alerts.push_back(message); });
    const std::string before = get("/org/kinlore/KinloreII", "currentInterfaceFormat").out;
    const std::string gone = (root() / "Gone").string();
    // Started without waiting, so that the second client can ask while the first may still be
    // under way. The helper for ordinary calls waits for the end and could not show this.
    QProcess first;
    first.start("gdbus", {"call", "--session", "--dest", KinloreScriptingDBus::kService, "--object-path",
                          "/org/kinlore/KinloreII", "--method", "org.kinlore.KinloreII.Object.Set",
                          "currentInterfaceFormat", qt("<'" + gone + "'>")});
    ASSERT_TRUE(first.waitForStarted());
    // Must come back with an answer of its own. Were the first request held up by a question to
    // the user, this one would wait behind it.
    const Ran second = get("/org/kinlore/KinloreII", "appVersionNumber");
    EXPECT_EQ(second.exitCode, 0) << second.err;
    const Ran refused = test::finished(first);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("NotHandled: The format file 'Gone.kfrmt' could not be opened. "), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("(The previous format or the 'Default Format' will try to reopen instead)."),
              std::string::npos)
        << refused.err;
    // The message after the check is built just when the check fails, so front() is not called on
    // the empty list of a passing run.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_EQ(get("/org/kinlore/KinloreII", "currentInterfaceFormat").out, before);
}

// Bad requests are refused by name and change nothing.
TEST_F(ObjectModelOnTheBus, BadRequestsAreRefusedByNameAndChangeNothing) {
    // Kept to show at the end that none of the requests, several of which aim at this very
    // property, got through.
    const std::string death = person("@I3@").deathDate();
    // The rows cover the stages at which a request can fail: no such object, no such property, a
    // value of the wrong kind, a property that can be read but not set, an index out of range, and
    // requests that are well formed but not allowed. The error's name is part of the expected
    // text, because a client decides by the name and shows the words to a person.
    const struct {
        std::string path;
        const char* method;
        QStringList arguments;
        const char* error;
    } cases[] = {
        {"/org/kinlore/KinloreII/documents/999", "org.kinlore.KinloreII.Object.Get", {"name"},
         "NoSuchObject: There is no object at '/org/kinlore/KinloreII/documents/999'"},
        {record("I999"), "org.kinlore.KinloreII.Object.Get", {"name"}, "NoSuchObject: There is no object at"},
        {record("I3"), "org.kinlore.KinloreII.Object.Get", {"shoeSize"},
         "NoSuchObject: There is no property 'shoeSize' of the INDIRecord"},
        {record("I3"), "org.kinlore.KinloreII.Object.Set", {"deathDate", "<42>"},
         "WrongKind: The value of 'deathDate' must be text"},
        {record("I3"), "org.kinlore.KinloreII.Object.Set", {"lifeSpan", "<'1'>"},
         "NotModifiable: The property 'lifeSpan' of the INDIRecord cannot be set"},
        {"/org/kinlore/KinloreII", "org.kinlore.KinloreII.Object.Set", {"appVolume", "<'loud'>"},
         "WrongKind: The value of 'appVolume' must be a number"},
        {documentPath, "org.kinlore.KinloreII.Document.ElementAt", {"indiRecords", "100000"},
         "NoSuchObject: The index 100000 is out of range for the elements of indiRecords"},
        {documentPath, "org.kinlore.KinloreII.Document.Elements", {"shoes"}, "Unknown GEDCOMDocument key shoes."},
        {"/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.DeleteDocument", {qt(documentPath)},
         "NotHandled: You can close documents, but not delete them."},
        {record("I3"), "org.kinlore.KinloreII.Object.Command", {"scriptDateFromSDN", "{'sdn': <'soon'>}"},
         "The argument 'sdn' must be a whole number"},
        {record("I3"), "org.kinlore.KinloreII.Structures.Make", {"{'name': <42>}", "0"},
         "WrongKind: The argument 'name' must be text"},
        {record("I3"), "org.kinlore.KinloreII.Structures.Make", {"{'name': <'NOTE'>, 'contents': <'a\n0 @X1@ INDI'>}", "0"},
         "NotHandled: The contents of a structure must be one line"},
        {record("I3"), "org.kinlore.KinloreII.Structures.Move",
         {"objectpath '/org/kinlore/KinloreII/objects/99999'", "objectpath '/'"},
         "NoSuchObject: There is no object at '/org/kinlore/KinloreII/objects/99999'"},
        {record("I3"), "org.kinlore.KinloreII.Album.RecordAt", {"0"}, "NoSuchObject: The INDIRecord is not an album"},
        {record("F1"), "org.kinlore.KinloreII.Object.Set", {"husbandRec", "<'I3'>"},
         "NotHandled: The record 'I3' is not a male individual."},
    };
    // Only the presence of the expected text is checked, since gdbus puts words of its own around
    // it. The trace joins the arguments, as several rows share one method and would otherwise look
    // alike in a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.arguments.join(' ').toStdString());
        const Ran ran = gdbus(c.path, c.method, c.arguments);
        EXPECT_NE(ran.exitCode, 0);
        EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
    }
    // gdbus reads the signature from the object; dbus-send sends what it is given.
    const Ran typed = runTool("dbus-send", {"--session", "--print-reply", "--dest=org.kinlore.KinloreII", qt(record("I3")),
                                            "org.kinlore.KinloreII.Object.Get", "int32:42"});
    // The signature is checked by the application itself. dbus-send sends the 32-bit integer it is
    // told to, so the request arrives as (i) where Get takes (s), and the error names both.
    EXPECT_NE(typed.err.find("InvalidArgs: Get takes (s), not (i)"), std::string::npos) << typed.err;
    EXPECT_EQ(person("@I3@").deathDate(), death);
    EXPECT_TRUE(document->gedcomModel().recordWithID("@I3@"));
}

// The shipped module, as a Python script uses it.
TEST_F(ObjectModelOnTheBus, PythonReadsAndChangesThroughTheModule) {
    // One script goes through the everyday uses in order: reading, following relatives, setting,
    // making an album, filling it, calling a command and catching an error. What it prints is the
    // whole expectation, so the order of the prints and of the lines below must match.
    const Ran ran = python(
        "import kinlore\n"
        "app = kinlore.application()\n"
        "doc = kinlore.document()\n"
        "print(len(app.documents), doc.name)\n"
        "jorin = doc.record('I3')\n"
        "print(jorin.name, '|', jorin.birthDate, '|', jorin.father.name, '|', jorin.mother.name)\n"
        "print(sorted(p.name for p in jorin.parents))\n"
        "jorin.deathDate = '2 FEB 1802'\n"
        "album = doc.make_album('Pair')\n"
        "doc.add_to_album([jorin, jorin.father], album)\n"
        "print(album.count, app.command('scriptYearFromDate', datetext='ABT 1850'))\n"
        "try:\n"
        "    jorin.deathDate = 3\n"
        "except kinlore.KinloreError as error:\n"
        "    print(error.number, error)\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // The last line is the refused value 3, caught as KinloreError with its number and the
    // application's words. The line before it joins two results, the album's count of 2 and the
    // answer c1850.
    EXPECT_EQ(ran.out,
              "1 Brennow.gedpkg\n"
              "Brennow, Jorin | @#DJULIAN@ 14 JUN 1754 | Brennow, Aldric | Solvig, Marta\n"
              "['Brennow, Aldric', 'Solvig, Marta']\n"
              "2 c1850\n"
              "-1703 The value of 'deathDate' must be text");
    // The script set the date once with text and once with a number. The first value must still
    // stand after the second was refused.
    EXPECT_EQ(person("@I3@").deathDate(), "2 FEB 1802");
}

// A Python script Kinlore II runs whose own request is refused ends there,
// and the panel says why.
TEST_F(ObjectModelOnTheBus, ARefusalStopsTheRunningPythonScriptAndShowsInThePanel) {
    const fs::path script = root() / "Remove.py";
    // The script catches the error on purpose and then sleeps, so an uncaught exception cannot be
    // what ends it. If the application did not stop the script itself, the run would go on for a
    // minute and then print "not stopped".
    std::ofstream(script) << "import kinlore\n"
                             "print('removing')\n"
                             "app = kinlore.application()\n"
                             "try:\n"
                             "    app.delete_document(kinlore.document())\n"
                             "except kinlore.KinloreError:\n"
                             "    import time\n"
                             "    time.sleep(60)\n"
                             "print('not stopped')\n";
    scripts->runFromOutside(script);
    AppleScriptActivePanel& panel = scripts->panel();
    // Visible and no longer running are asked for together: before the script has started the
    // panel is not running either, and that must not be taken for the end.
    ASSERT_TRUE(test::processUntil([&] { return panel.isVisible() && !panel.isRunning(); }));
    EXPECT_NE(panel.outputText().toStdString().find("removing\n"), std::string::npos);
    // The reason comes from the application, since the script swallows the error and prints
    // nothing about it.
    EXPECT_NE(panel.outputText().toStdString().find("You can close documents, but not delete them."), std::string::npos)
        << panel.outputText().toStdString();
    EXPECT_EQ(panel.outputText().toStdString().find("not stopped"), std::string::npos);
    EXPECT_TRUE(document->gedcomModel().recordWithID("@I1@"));
}

// From the Extensions menu: everyone born before 1800 with their age at
// death, read through the module, shows in the run panel.
TEST_F(ObjectModelOnTheBus, AnExtensionsMenuPythonScriptListsTheEarlyBorn) {
    // The system library's modules are where a script finds kinlore.
    LibraryFolder* library = AppController::sharedLibrary();
    ASSERT_NE(library, nullptr);
    // Without the shipped module in place the script would end with an import error, and the test
    // would fail far from the cause. Checking the file first names the cause.
    ASSERT_TRUE(fs::exists(library->rootLibraryFile("Modules/kinlore.py")));
    const fs::path scriptsFolder = library->libraryFile("Scripts");
    fs::create_directories(scriptsFolder);
    // An SDN is a day number, with 0 for no usable date, so 0 < born < early drops people without
    // a birth date. Subtracting two day numbers gives days, and dividing by 365.25 gives whole
    // years: 22700 days give 62. Someone with no death date gets '?'. All the values are fetched
    // in one bulk read instead of one call for each person and property.
    std::ofstream(scriptsFolder / "Early Born.py")
        << "import kinlore\n"
           "doc = kinlore.document()\n"
           "people = doc.individuals\n"
           "names, births, deaths = doc.bulk_read(people, ['name', 'birth SDN', 'death SDN'])\n"
           "early = kinlore.application().command('scriptSDNRangeFromDate', datetext='1 JAN 1800')[0]\n"
           "for name, born, died in sorted(zip(names, births, deaths), key=lambda row: int(row[1])):\n"
           "    if 0 < int(born) < early:\n"
           "        age = (int(died) - int(born)) // 365.25 if int(died) > 0 else '?'\n"
           "        print('%s: %s' % (name, age if age == '?' else int(age)))\n";
    // The menu is built from the folder's content, so this has to come after the script has been
    // written. The entry carries the file's name without its extension.
    library->buildScriptsMenu();
    QMenu menu;
    scripts->fillExtensionsMenu(menu);
    QAction* item = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == "Early Born") item = action;
    ASSERT_NE(item, nullptr);
    // Triggering the entry is what a click does, so the run begins through the menu's own
    // connection and not through a call to the script controller.
    item->trigger();

    AppleScriptActivePanel& panel = scripts->panel();
    ASSERT_TRUE(test::processUntil([&] { return panel.isVisible() && !panel.isRunning(); }));
    EXPECT_EQ(panel.statusText().toStdString(), "Script 'Early Born' is done");
    const std::string output = panel.outputText().toStdString();
    // Three people whose ages need both dates read and the division rounded down. They are looked
    // for one at a time because the full list depends on the rest of the sample.
    EXPECT_NE(output.find("Brennow, Aldric: 62\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Brennow, Tamsin: 7\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Vautrin, Céleste: 61\n"), std::string::npos) << output;
    // A picture of the panel is left in the build folder for a person to look at; the test itself
    // asks just that it could be saved. The fixed size keeps pictures from different runs
    // comparable.
    panel.resize(520, 360);
    EXPECT_TRUE(panel.grab().save(QString::fromStdString((fs::path(KL_BINARY_DIR) / "python-early-born.png").string())));
}


// A record's lines, made, moved, copied and deleted from Python, each change
// one step of the document's Edit > Undo; refusals change nothing.
TEST_F(ObjectModelOnTheBus, PythonMakesMovesCopiesAndDeletesStructures) {
    // Both records are kept as text before the script starts, because the script tidies up after
    // itself and must leave them as they were.
    const std::string jorin = gedcomOf("@I3@");
    const std::string aldric = gedcomOf("@I1@");
    // 'Weaver' goes in at index 0 and 'RESI' with no index goes to the end. Moving RESI before
    // OCCU gives RESI, OCCU, NAME. The copy before Aldric's second line becomes his structures[1]
    // and brings its DATE along. The refusals follow, and then the deletions: an index past the
    // end does nothing, weaver goes once and cannot go twice, index 0 is RESI by then, and the
    // copy goes last.
    const Ran ran = python(
        "import kinlore\n"
        "doc = kinlore.document()\n"
        "jorin, aldric = doc.record('I3'), doc.record('I1')\n"
        "weaver = jorin.make_structure('OCCU', 'Weaver', 0)\n"
        "resi = jorin.make_structure('RESI', 'Lyon')\n"
        "resi.make_structure('DATE', '1795')\n"
        "tags = [s.tag for s in jorin.structures]\n"
        "print(tags[:2], tags[-1], resi.level, resi.structures[0].level)\n"
        "jorin.move_structure(resi, weaver)\n"
        "print([s.tag for s in jorin.structures][:3])\n"
        "copy = aldric.copy_structure(resi, aldric.structures[1])\n"
        "print(aldric.structures[1].tag, copy.contents, copy.structures[0].contents, copy != resi)\n"
        "def refused(work):\n"
        "    try:\n"
        "        work()\n"
        "        print('done')\n"
        "    except kinlore.KinloreError as error:\n"
        "        print(error.number, error)\n"
        "refused(lambda: jorin.make_structure('TWO WORDS'))\n"
        "refused(lambda: jorin._call(kinlore._STRUCTURES, 'Make', 'a{sv}x', {'contents': 'x'}, -1))\n"
        "refused(lambda: resi.move_structure(resi))\n"
        "refused(lambda: jorin.move_structure(resi, aldric.structures[0]))\n"
        "refused(lambda: resi.move_structure(jorin))\n"
        "jorin.delete_structure(999)\n"
        "weaver.delete()\n"
        "refused(lambda: weaver.delete())\n"
        "jorin.delete_structure(0)\n"
        "copy.delete()\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // The first line shows the order and the levels: RESI is at level 1 and its DATE at level 2.
    // "True" says the copy is an object of its own and not another handle on the original. The
    // refusals then come in the order the script provokes them, and a "done" among them would mean
    // that one got through.
    EXPECT_EQ(ran.out,
              "['OCCU', 'NAME'] RESI 1 2\n"
              "['RESI', 'OCCU', 'NAME']\n"
              "RESI Lyon 1795 True\n"
              "-1708 The name of a structure must be one word of letters, digits or '_'\n"
              "-1708 You must provide the name property when creating a new structure\n"
              "-1708 A structure cannot be moved into itself\n"
              "-1708 The structure to move or copy before is not a child of the INDIRecord\n"
              "-1703 The INDIRecord to move or copy is not a structure\n"
              "-1708 The structure could not be deleted")
        << ran.err;
    // Made, moved and deleted again: the records read as before, apart from
    // their change dates.
    auto withoutChange = [](std::string text) { return text.substr(0, text.find("1 CHAN")); };
    // Each text is cut at the change date, which moves with every edit, and whatever follows it is
    // left out of the comparison as well. In a record with no change date nothing is found to cut
    // at, so the whole text is compared.
    EXPECT_EQ(withoutChange(gedcomOf("@I3@")), withoutChange(jorin));
    EXPECT_EQ(withoutChange(gedcomOf("@I1@")), withoutChange(aldric));
}

TEST_F(ObjectModelOnTheBus, EachStructureChangeIsOneUndoStep) {
    const std::string before = gedcomOf("@I3@");
    // Index 1 counts the record's direct children, not its lines: NAME is child 0, and its GIVN
    // and SURN lines belong to it. The new line therefore comes after all three, as the expected
    // text shows.
    const Ran made = gdbus(record("I3"), "org.kinlore.KinloreII.Structures.Make",
                           {"{'name': <'RESI'>, 'contents': <'Lyon'>}", "1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string resi = pathIn(made);
    ASSERT_FALSE(resi.empty()) << made.out;
    EXPECT_NE(gedcomOf("@I3@").find("1 NAME Jorin /Brennow/\n2 GIVN Jorin\n2 SURN Brennow\n1 RESI Lyon\n"),
              std::string::npos)
        << gedcomOf("@I3@");
    // A line moved to another record leaves this one and is one step.
    const Ran moved = gdbus(record("I1"), "org.kinlore.KinloreII.Structures.Move", {qt("objectpath '" + resi + "'"), "objectpath '/'"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_EQ(gedcomOf("@I3@").find("1 RESI Lyon"), std::string::npos);
    EXPECT_NE(gedcomOf("@I1@").find("1 RESI Lyon"), std::string::npos);

    // Undoing goes backwards, the move first and then the making. One undo has to deal with both
    // records, since taking the line from I1 without returning it to I3 would lose it.
    ASSERT_TRUE(undoStepTaken());
    EXPECT_EQ(undo().undoActionName(), "Move Structure");
    undo().undo();
    EXPECT_EQ(gedcomOf("@I1@").find("1 RESI Lyon"), std::string::npos);
    EXPECT_NE(gedcomOf("@I3@").find("1 RESI Lyon"), std::string::npos);
    EXPECT_EQ(undo().undoActionName(), "Add Structure");
    undo().undo();
    EXPECT_EQ(gedcomOf("@I3@").find("1 RESI Lyon"), std::string::npos);
    (void)before;

    // Tools find the structure methods on records and structures, and
    // other objects have none.
    const Ran described = runTool("gdbus", {"introspect", "--session", "--dest", KinloreScriptingDBus::kService,
                                            "--object-path", qt(resi)});
    EXPECT_NE(described.out.find("interface org.kinlore.KinloreII.Structures"), std::string::npos) << described.out;
    // An album is an object on the bus too, but it has no lines. It must say so itself when asked
    // for one, instead of leaving the client with an unknown method.
    const std::string album = pathIn(gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"userAlbumsRecords", "{}"}));
    const Ran onAlbum = gdbus(album, "org.kinlore.KinloreII.Structures.DeleteAt", {"0"});
    EXPECT_NE(onAlbum.err.find("NoSuchObject: The album has no structures"), std::string::npos) << onAlbum.err;
}

// A family link made as a structure is attached on both sides, as one
// undo step; one naming no record of the right type is refused.
TEST_F(ObjectModelOnTheBus, AFamilyLinkMadeAsAStructureReachesBothRecords) {
    // The contents are given as bare F4 and stored as @F4@. The family's CHIL line was not asked
    // for; it is written along with the FAMC line, because a link known to one side alone would
    // leave the two records disagreeing.
    const Ran made = gdbus(record("I9"), "org.kinlore.KinloreII.Structures.Make",
                           {"{'name': <'FAMC'>, 'contents': <'F4'>}", "0"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(gedcomOf("@I9@").find("1 FAMC @F4@\n"), std::string::npos) << gedcomOf("@I9@");
    EXPECT_NE(gedcomOf("@F4@").find("1 CHIL @I9@\n"), std::string::npos) << gedcomOf("@F4@");
    // A single undo must clear both lines. Were the two sides separate steps, the first undo would
    // leave half a link behind.
    ASSERT_TRUE(undoStepTaken());
    EXPECT_EQ(undo().undoActionName(), "Add Structure");
    undo().undo();
    EXPECT_EQ(gedcomOf("@I9@").find("1 FAMC @F4@"), std::string::npos);
    EXPECT_EQ(gedcomOf("@F4@").find("1 CHIL @I9@"), std::string::npos);

    // F1 exists but is a family, and a child has to be an individual. The record's type is
    // checked, then, and not merely whether the ID is known.
    const Ran refused = gdbus(record("F4"), "org.kinlore.KinloreII.Structures.Make",
                              {"{'name': <'CHIL'>, 'contents': <'@F1@'>}", "0"});
    EXPECT_NE(refused.err.find("The CHIL link must name an individual of this database, not '@F1@'"), std::string::npos)
        << refused.err;
    EXPECT_EQ(gedcomOf("@F4@").find("1 CHIL @F1@"), std::string::npos);
}

// A link line put in by replacing past the end or by copying is attached on
// both sides, as a made one is; rewriting a record's link or moving it into
// another record, which would leave the other side naming it, is refused.
TEST_F(ObjectModelOnTheBus, FamilyLinksReplacedCopiedOrMovedStayTwoSided) {
    const std::string f4 = gedcomOf("@F4@");
    // The refused rewrites come from both directions: index 0 is the HUSB line, whose replacement
    // by another husband or by a note would drop a link, and index 2 is an ordinary line that
    // would become a link. Replacing at 999 has no old line to lose and adds one at the end, so it
    // is allowed. The helper finds F2's child line by its contents, which keeps the script free of
    // that line's index.
    const Ran ran = python(
        "import kinlore\n"
        "doc = kinlore.document()\n"
        "f2, f4, i9 = doc.record('F2'), doc.record('F4'), doc.record('I9')\n"
        "child = lambda id: [s for s in f2.structures if s.contents == id][0]\n"
        "def refused(work):\n"
        "    try:\n"
        "        work()\n"
        "        print('done')\n"
        "    except kinlore.KinloreError as error:\n"
        "        print(error.number, error)\n"
        "refused(lambda: f4.replace_structure(0, 'HUSB', '@I7@'))\n"
        "refused(lambda: f4.replace_structure(0, 'NOTE', 'gone'))\n"
        "refused(lambda: f4.replace_structure(2, 'CHIL', '@I9@'))\n"
        "refused(lambda: f4.move_structure(child('@I7@')))\n"
        "link = i9.replace_structure(999, 'FAMC', 'F4')\n"
        "print(link.tag, link.contents)\n"
        "copy = f4.copy_structure(child('@I8@'))\n"
        "print(copy.tag, copy.contents)\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // One message serves all three refusals, so it is written once and expected three times. The
    // words also tell the caller what to do instead.
    const std::string notReplaced =
        "-1708 A link between a family and an individual cannot be replaced: detach the record and attach the other "
        "instead.\n";
    EXPECT_EQ(ran.out, notReplaced + notReplaced + notReplaced +
                           "-1708 A link between a family and an individual cannot be moved to another place: detach "
                           "the record and attach it where it belongs instead.\n"
                           "FAMC @F4@\n"
                           "CHIL @I8@")
        << ran.err;
    // Both records of each new link keep it; the refused ones changed none.
    EXPECT_NE(gedcomOf("@I9@").find("1 FAMC @F4@\n"), std::string::npos) << gedcomOf("@I9@");
    EXPECT_NE(gedcomOf("@F4@").find("1 CHIL @I9@\n"), std::string::npos) << gedcomOf("@F4@");
    EXPECT_NE(gedcomOf("@I8@").find("1 FAMC @F4@\n"), std::string::npos) << gedcomOf("@I8@");
    EXPECT_NE(gedcomOf("@F4@").find("1 CHIL @I8@\n"), std::string::npos) << gedcomOf("@F4@");
    // The first three lines of F4 are the targets of the refused replacements and must read as
    // before, in the same order. The checks after it show that I7, which was named in two refused
    // requests, still belongs to F2 and has no trace of F4.
    EXPECT_NE(gedcomOf("@F4@").find("1 HUSB @I17@\n1 WIFE @I18@\n1 MARR\n"), std::string::npos) << gedcomOf("@F4@");
    EXPECT_NE(gedcomOf("@F2@").find("1 CHIL @I7@\n"), std::string::npos) << gedcomOf("@F2@");
    EXPECT_EQ(gedcomOf("@I7@").find("@F4@"), std::string::npos) << gedcomOf("@I7@");
    EXPECT_EQ(gedcomOf("@F4@").find("@I7@"), std::string::npos) << gedcomOf("@F4@");
    // The copy is one step, undone on both sides.
    ASSERT_TRUE(undoStepTaken());
    // Two steps are on the stack, the copy on top of the replacement. The four refusals must have
    // left none, or the names would not come in this order.
    EXPECT_EQ(undo().undoActionName(), "Copy Structure");
    undo().undo();
    EXPECT_EQ(gedcomOf("@I8@").find("1 FAMC @F4@"), std::string::npos) << gedcomOf("@I8@");
    EXPECT_EQ(gedcomOf("@F4@").find("1 CHIL @I8@"), std::string::npos) << gedcomOf("@F4@");
    EXPECT_EQ(undo().undoActionName(), "Replace Structure");
    undo().undo();
    EXPECT_EQ(gedcomOf("@I9@").find("1 FAMC @F4@"), std::string::npos) << gedcomOf("@I9@");
    // With both steps undone the family is back to the text taken before the script, compared up
    // to the change date.
    EXPECT_EQ(gedcomOf("@F4@").substr(0, gedcomOf("@F4@").find("1 CHAN")), f4.substr(0, f4.find("1 CHAN")));
}

// Records moved or copied onto a record link there, as a drop does; what
// the target cannot take is refused by type.
TEST_F(ObjectModelOnTheBus, RecordsDroppedOnRecordsLinkOrAreRefused) {
    const Ran made = gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"userAlbumsRecords", "{}"});
    const std::string album = pathIn(made);
    // A person with no properties and no family, so that dropping it on F1 below can make a link
    // that was certainly not there before.
    const std::string newborn = pathIn(gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"indiRecords", "{}"}));
    ASSERT_FALSE(newborn.empty());
    const Ran structures = get(record("I3"), "structures");
    const std::string structure = pathIn(structures);
    ASSERT_FALSE(structure.empty()) << structures.out;
    // Writes a typed list of record paths. The last character decides between the first entry and
    // the rest: after the bracket comes a bare quote, later a comma first, so N2 alone gives
    // ['…/N2'] and I1 with N3 gives ['…/I1', '…/N3'].
    auto list = [&](std::initializer_list<const char*> ids) {
        std::string text = "@ao [";
        for (const char* id : ids) text += (text.back() == '[' ? "'" : ", '") + record(id) + "'";
        return qt(text + "]");
    };
    // What a drop means depends on the target: a note on a person becomes a NOTE line, records on
    // an album become members, a person on a family becomes a child. The order of the rows counts,
    // because the undos at the end run through the accepted ones backwards.
    const struct {
        const char* method;
        QString records;
        std::string target;
        const char* error;  // nullptr: done
    } cases[] = {
        {"Move", list({"N2"}), record("I3"), nullptr},
        {"Copy", list({"I1"}), record("R1"), "NotHandled: Can't move or copy a INDI record to a REPO record."},
        {"Copy", "@ao []", record("I3"), "NotHandled: Can't move or copy any object provided to the command."},
        {"Move", list({"I1"}), structure, "NotHandled: Can't move or copy a record to a "},
        {"Copy", list({"I1", "N3"}), album, nullptr},
        {"Move", qt("@ao ['" + newborn + "']"), record("F1"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " to " + c.target);
        const Ran ran = gdbus(documentPath, std::string("org.kinlore.KinloreII.Document.") + c.method,
                              {c.records, qt("objectpath '" + c.target + "'")});
        if (!c.error) {
            EXPECT_EQ(ran.exitCode, 0) << ran.err;
        } else {
            EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
        }
    }
    EXPECT_NE(gedcomOf("@I3@").find("1 NOTE @N2@"), std::string::npos) << gedcomOf("@I3@");
    EXPECT_EQ(gedcomOf("@R1@").find("@I1@"), std::string::npos);
    EXPECT_NE(get(album, "count").out.find("'2'"), std::string::npos) << get(album, "count").out;
    // The last part of the path is the bare ID, and the file's form has at signs around it: a path
    // ending in /I40 gives @I40@.
    const std::string newbornID = "@" + newborn.substr(newborn.rfind('/') + 1) + "@";
    EXPECT_NE(gedcomOf("@F1@").find("1 CHIL " + newbornID), std::string::npos) << gedcomOf("@F1@");
    ASSERT_TRUE(undoStepTaken());
    // Three undos take back three accepted drops. The refused rows between them must not have
    // added a step, or the third undo would not reach the note.
    undo().undo();  // the child
    EXPECT_EQ(gedcomOf("@F1@").find("1 CHIL " + newbornID), std::string::npos);
    undo().undo();  // the album's records
    undo().undo();  // the note
    EXPECT_EQ(gedcomOf("@I3@").find("1 NOTE @N2@"), std::string::npos);
}

// The export's own options: a character set and line ends of the script's
// choosing, and the user's export settings as they were.
TEST_F(ObjectModelOnTheBus, ExportTakesItsOptionsAndLeavesTheUsersSettings) {
    // Read before the first export and compared after the last. A script's options hold for its
    // own export; if they were written into the settings, the user's next export would quietly use
    // another character set.
    const int encoding = ExportOptions::exportEncodingIndex();
    const int lineEnd = ExportOptions::lineEndingIndex();
    const int style = ExportOptions::exportStyle();
    // Opened in binary mode so that the line ends are seen as they were written, without any
    // translation by the stream.
    auto read = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // The options text is put into the argument dictionary as it stands, which is why it begins
    // with a comma or is empty. In the last row the entries contradict each other: the later ones
    // win, so ASCII with plain line feeds comes out, and the entry that is not known is passed
    // over without an error.
    const struct {
        const char* name;
        const char* options;
        const char* charSet;
        bool crOnly;
    } cases[] = {
        {"default.ged", "", "1 CHAR UTF-8", false},
        {"ansel-cr.ged", ", 'gedOption': <['xOp2', 'xOp7']>", "1 CHAR ANSEL", true},
        {"later-wins.ged", ", 'gedOption': <['xOp2', 'xOp7', 'xOp1', 'xOp6', 'xOp?']>", "1 CHAR ASCII", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = root() / c.name;
        const Ran ran = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                              {"handleExportGEDCOMFileScriptCommand",
                               qt("{'gedFileName': <'" + out.string() + "'>" + c.options + "}")});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        const std::string text = read(out);
        EXPECT_NE(text.find(c.charSet), std::string::npos) << text.substr(0, 400);
        // With carriage returns alone there is no line feed anywhere in the file; in the other
        // rows there must be some. The line below then checks which character really ends a line
        // known to be in the sample.
        EXPECT_EQ(text.find('\n') == std::string::npos, c.crOnly);
        EXPECT_NE(text.find(c.crOnly ? "1 NAME Jorin /Brennow/\r" : "1 NAME Jorin /Brennow/\n"), std::string::npos);
    }
    EXPECT_EQ(ExportOptions::exportEncodingIndex(), encoding);
    EXPECT_EQ(ExportOptions::lineEndingIndex(), lineEnd);
    EXPECT_EQ(ExportOptions::exportStyle(), style);
    const Ran wrong = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                            {"handleExportGEDCOMFileScriptCommand",
                             qt("{'gedFileName': <'" + (root() / "x.ged").string() + "'>, 'gedOption': <7>}")});
    // The options are checked before the file is touched, so a refused request leaves no empty
    // file where the script wanted its export.
    EXPECT_NE(wrong.err.find("WrongKind: The argument 'gedOption' must be a list"), std::string::npos) << wrong.err;
    EXPECT_FALSE(fs::exists(root() / "x.ged"));

    // An album exports only its own records, under a header that names
    // its own file, not the one the whole database went to just before.
    const std::string album = pathIn(gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"userAlbumsRecords", "{}"}));
    ASSERT_EQ(gdbus(documentPath, "org.kinlore.KinloreII.Document.Move",
                    {qt("@ao ['" + record("I1") + "']"), qt("objectpath '" + album + "'")}).exitCode, 0);
    const fs::path albumFile = root() / "album.ged";
    // The same command is sent to the album instead of the document, and the receiver decides what
    // is exported: I1 is in the album and I3 is not.
    const Ran exported = gdbus(album, "org.kinlore.KinloreII.Object.Command",
                               {"handleExportGEDCOMFileScriptCommand", qt("{'gedFileName': <'" + albumFile.string() + "'>}")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const std::string albumText = read(albumFile);
    EXPECT_NE(albumText.find("0 @I1@ INDI"), std::string::npos);
    EXPECT_EQ(albumText.find("0 @I3@ INDI"), std::string::npos);
    // The header runs up to the next line at level 0. The search starts after the first character
    // so that it looks for the record following the header.
    const std::string albumHeader = albumText.substr(0, albumText.find("\n0 ", 1));
    EXPECT_NE(albumHeader.find("\n1 FILE album.ged\n"), std::string::npos) << albumHeader;
    // The last export of the whole database went to later-wins.ged. A header taken over from that
    // export would still carry its name.
    EXPECT_EQ(albumHeader.find("later-wins.ged"), std::string::npos) << albumHeader;
}

// A document prints its front window; anything else gets the application's
// refusal.
TEST_F(ObjectModelOnTheBus, ADocumentPrintsItsFrontWindow) {
    // The PDF file named by its path or, as the Python module shows it, by
    // its file address.
    for (const bool asAddress : {false, true}) {
        SCOPED_TRACE(asAddress ? "file address" : "path");
        const fs::path pdf = root() / (asAddress ? "list-by-address.pdf" : "list.pdf");
        const std::string target = asAddress ? "file://" + pdf.string() : pdf.string();
        // The dialog is turned off because nobody is there to answer it, and the settings send the
        // job to a file. They form a dictionary within the argument dictionary, so each value is
        // wrapped as a variant at both levels.
        const Ran printed = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                                  {"handlePrintScriptCommand",
                                   qt("{'ShowPrintDialog': <false>, 'PrintSettings': <{'NSJobDisposition': "
                                      "<'NSPrintSaveJob'>, 'NSJobSavingURL': <'" + target + "'>}>}")});
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        ASSERT_TRUE(fs::exists(pdf));
        // A file that exists may still be empty if printing broke off, so its size is asked for
        // too. The flag checked afterwards must be down once the request has been answered.
        EXPECT_GT(fs::file_size(pdf), 0u);
        EXPECT_FALSE(document->printingStatusFlag());
    }
    const struct {
        std::string path;
        const char* arguments;
        const char* error;
    } refused[] = {
        {record("I3"), "@a{sv} {}", "NotHandled: The print command in can only be sent to documents."},
        {documentPath, "{'PrintSettings': <'A4'>}", "WrongKind: The print settings object mus ba a dictionary."},
    };
    // The record shows that a print request is not handed on to its document, and the document
    // shows that settings of the wrong kind are refused before anything is printed. The words are
    // matched letter for letter as the application sends them.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        const Ran ran = gdbus(c.path, "org.kinlore.KinloreII.Object.Command", {"handlePrintScriptCommand", c.arguments});
        EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
    }
}

// A print job that cannot be written is the asking script's error, over the
// bus and from the interpreter alike, and no alert is left waiting on the
// window; a job that can be written is answered as done.
TEST_F(ObjectModelOnTheBus, APrintThatCannotBeWrittenIsTheScriptsErrorNotAnAlert) {
    // Answers "" when the file was printed and the error's text otherwise. The interpreter's
    // version below keeps to the same rule, which lets one loop check both doors.
    auto busPrint = [&](const fs::path& pdf) {
        const Ran ran = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                              {"handlePrintScriptCommand",
                               qt("{'ShowPrintDialog': <false>, 'PrintSettings': <{'NSJobDisposition': <'NSPrintSaveJob'>, "
                                  "'NSJobSavingURL': <'" + pdf.string() + "'>}>}")});
        return ran.exitCode == 0 ? std::string() : ran.err;
    };
    // Success is told by the output being exactly "printed": the write comes after the print, so a
    // failed print must stop the script before it, and anything else in the panel is the reason.
    // "did not run" keeps a script that failed to start or to end from looking like a print error.
    auto scriptPrint = [&](const fs::path& pdf) {
        AppleScriptActivePanel& panel = scripts->panel();
        const bool started = scripts->controller().interpretScriptText(
            "getobject doc klapp.frontDocument\ncreatedictionary s\ns.setstringforkey NSPrintSaveJob, NSJobDisposition\n"
            "s.setstringforkey \"" + pdf.string() + "\", NSJobSavingURL\ndoc.print false, s\nwrite \"printed\"",
            "Print", root());
        if (!started || !test::processUntil([&] { return !panel.isRunning(); })) return std::string("did not run");
        const std::string output = panel.outputText().toStdString();
        return output == "printed" ? std::string() : output;
    };
    // Looks through all widgets and not just the top-level ones, because an alert attached to a
    // window can be a child of it. The alert's text is given back, so a failure says which alert
    // was left.
    auto alertShown = [] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box->text().toStdString();
        return std::string();
    };
    // The folder above the file does not exist, which makes the file impossible to write without
    // depending on the permissions of whoever runs the tests.
    const fs::path missing = root() / "no such folder" / "list.pdf";
    const std::string why = "The document could not be printed. The file \"" + missing.string() + "\" could not be written.";
    const struct {
        const char* via;
        std::function<std::string(const fs::path&)> print;
        const char* written;
    } cases[] = {
        {"the bus", busPrint, "bus.pdf"},
        {"the interpreter", scriptPrint, "interpreter.pdf"},
    };
    // Each door prints once successfully before it fails, so the failure cannot come from a door
    // that does not work at all. Since the second door runs after the first one's failure, it also
    // shows that a failed job does not stop the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.via);
        EXPECT_EQ(c.print(root() / c.written), "");
        EXPECT_TRUE(fs::exists(root() / c.written));
        const std::string refused = c.print(missing);
        EXPECT_NE(refused.find(why), std::string::npos) << refused;
        EXPECT_EQ(alertShown(), "");
        EXPECT_FALSE(document->printingStatusFlag());
    }
    // Neither door may have made the folder or a partial file on the way to its error.
    EXPECT_FALSE(fs::exists(missing));
}

// A family's spouses set to records and its members detached from Python;
// a refusal changes nothing, and the detach is one undo step.
TEST_F(ObjectModelOnTheBus, PythonSetsSpousesAndDetachesFamilyMembers) {
    const std::string family = gedcomOf("@F1@");
    // Setting a spouse needs a record of the right sex; the bare text 'I1' is refused although
    // that person would fit. Setting the husband to himself must leave the couple as it was. The
    // detach is refused for an unknown spouse option and for children who are not in this family,
    // and then takes I4 and both spouses out in one command.
    const Ran ran = python(
        "import kinlore\n"
        "doc = kinlore.document()\n"
        "f1, f2 = doc.record('F1'), doc.record('F2')\n"
        "def refused(work):\n"
        "    try:\n"
        "        work()\n"
        "        print('done')\n"
        "    except kinlore.KinloreError as error:\n"
        "        print(error.number, error)\n"
        "print(f2.husbandRec.name, '|', f2.wifeRec.name)\n"
        "refused(lambda: setattr(f2, 'wifeRec', doc.record('I1')))\n"
        "refused(lambda: setattr(f2, 'husbandRec', 'I1'))\n"
        "f2.husbandRec = f2.husbandRec\n"
        "print(f2.husbandRec.name, '|', f2.wifeRec.name)\n"
        "refused(lambda: f1.command('handleDetachDataCommand', theChildRec='I4', whichSpouse='neither'))\n"
        "refused(lambda: f1.command('handleDetachDataCommand', theChildRec=doc.record('I7')))\n"
        "refused(lambda: f1.command('handleDetachDataCommand', theChildRec='I99'))\n"
        "f1.command('handleDetachDataCommand', theChildRec='I4', whichSpouse='Both')\n"
        "print(f1.husbandRec == '', f1.wifeRec == '', [c.name for c in f1.children])\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // A child that is not attached is named by its name when the caller passed a record and by the
    // caller's own text when there is no such record. An absent spouse reads as empty text, which
    // gives the two True values, and the other two children stay.
    EXPECT_EQ(ran.out,
              "Brennow, Jorin | Vautrin, Céleste\n"
              "-1708 The record 'Brennow, Aldric' is not a female individual.\n"
              "-1708 The record 'I1' is not a male individual.\n"
              "Brennow, Jorin | Vautrin, Céleste\n"
              "-1708 Invalid spouse detach option 'neither'\n"
              "-1708 The child record Brennow, Lucien is not attached to this family\n"
              "-1708 The child record I99 is not attached to this family\n"
              "True True ['Brennow, Jorin', 'Brennow, Tamsin']")
        << ran.err;
    // The detach has to clear the members' own lines as well as the family's: I4 may no longer
    // name F1 as the family of its parents, nor I1 as the family he is a spouse in.
    EXPECT_EQ(gedcomOf("@I4@").find("1 FAMC @F1@"), std::string::npos);
    EXPECT_EQ(gedcomOf("@I1@").find("1 FAMS @F1@"), std::string::npos);
    ASSERT_TRUE(undoStepTaken());
    EXPECT_EQ(undo().undoActionName(), "Detach");
    undo().undo();
    // One undo brings back the child and both spouses together, which shows that the command made
    // one step of all its changes.
    EXPECT_EQ(gedcomOf("@F1@").substr(0, gedcomOf("@F1@").find("1 CHAN")), family.substr(0, family.find("1 CHAN")));
    EXPECT_NE(gedcomOf("@I4@").find("1 FAMC @F1@"), std::string::npos);
}

// An album's own records: found by index, name and ID, added and taken
// out, each change one undo step.
TEST_F(ObjectModelOnTheBus, PythonReadsAndChangesAnAlbumsRecords) {
    // I1, I3 and I5 go in, so index 1 is Jorin. Taking out index 0 removes I1, and index 99 does
    // nothing. The set at the end joins the two left with the one removed and must hold three: two
    // objects for the same record count as equal, and different records do not.
    const Ran ran = python(
        "import kinlore\n"
        "doc = kinlore.document()\n"
        "album = doc.make_album('Kept')\n"
        "album.add_records([doc.record(i) for i in ('I1', 'I3', 'I5')])\n"
        "print(album.count, album.record_at(1).name, '|', album.record_named('Brennow, Tamsin').name, '|',\n"
        "      album.record_with_id('I1').name)\n"
        "first = album.record_at(0)\n"
        "album.remove_record_at(0)\n"
        "album.remove_record_at(99)\n"
        "print(album.count, first not in album.records, len(set(album.records) | {first}))\n"
        "for find in (lambda: album.record_at(5), lambda: album.record_with_id('I2')):\n"
        "    try:\n"
        "        find()\n"
        "    except kinlore.KinloreError as error:\n"
        "        print(error.number, error)\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    // The two failed searches have the number -1728 for "no such object", unlike the numbers for a
    // wrong kind or a refused action, so a script can tell a miss from a mistake.
    EXPECT_EQ(ran.out,
              "3 Brennow, Jorin | Brennow, Tamsin | Brennow, Aldric\n"
              "2 True 3\n"
              "-1728 There is no record at index 5 in the album\n"
              "-1728 There is no record with the ID 'I2' in the album");
    // The removal at index 99 changed nothing and so left no step; the first undo brings back the
    // record taken from index 0, and the count is 3 again.
    ASSERT_TRUE(undoStepTaken());
    EXPECT_EQ(undo().undoActionName(), "Remove from Album");
    undo().undo();
    auto album = document->gedcomModel().recordsIndex().userAlbumNamed("Kept");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->count(), 3u);
}

// A value set from outside passes the checks a typed one passes: a refusal
// is the request's error with the record window's reason, and nothing
// changes; the Python module raises it as KinloreError.
TEST_F(ObjectModelOnTheBus, SetValuesAreCheckedAsTypedOnes) {
    // The whole record is kept as text, not just the properties being set, so that a side effect
    // on any other line would show too.
    const std::string before = gedcomOf("@I3@");
    // Each row is well formed as a request and fails on its content. The sex cannot change because
    // I3 is the husband in F2. The line break would start a new line in the file. The bytes are
    // sent as a byte list, since bytes that are not UTF-8 could not travel as a bus string.
    const struct {
        const char* property;
        const char* value;
        const char* error;
    } cases[] = {
        {"birthDate", "<'31 FEB 1901'>",
         "NotHandled: Invalid date was entered. The day number is too large for that month."},
        {"deathDate", "<'garbage date 32 FOO'>", "NotHandled: Invalid date was entered."},
        {"sex", "<'X'>", "NotHandled: Can't change the sex if individual is spouse in a family record"},
        {"birthPlace", "<'Radavizu\nVessland'>", "NotHandled: The value must be a single line of text."},
        // Bytes that are no UTF-8 text.
        {"name", "<[byte 0x4a, 0xff, 0xfe]>", "WrongKind: The value of 'name' is not valid UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        const Ran ran = gdbus(record("I3"), "org.kinlore.KinloreII.Object.Set", {c.property, c.value});
        EXPECT_NE(ran.exitCode, 0);
        EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
    }
    // Compared in full, the change date included: a refused value must not even mark the record as
    // changed.
    EXPECT_EQ(gedcomOf("@I3@"), before);
    // The refused date raises an exception with the same reason, and the accepted one shows the
    // other half of the check: 'abt 1755' is tidied to 'ABT 1755', as it would be after typing.
    const Ran ran = python(
        "import kinlore\n"
        "jorin = kinlore.document().record('I3')\n"
        "try:\n"
        "    jorin.birthDate = '31 FEB 1901'\n"
        "except kinlore.KinloreError as error:\n"
        "    print(error.number, error)\n"
        "jorin.birthDate = 'abt 1755'\n"
        "print(jorin.birthDate)\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.out, "-1708 Invalid date was entered. The day number is too large for that month.\nABT 1755");
}

// A birth place renamed from outside keeps every event linked to a place
// record: the place the other events cite stays as it is, and the new name
// gets a record of its own.
TEST_F(ObjectModelOnTheBus, AChangedPlaceKeepsTheOtherEventsPlace) {
    GEDCOMModel& model = document->gedcomModel();
    // The pointer is held so that the check afterwards can ask for the very same record and not
    // just for one with the same name. Renaming the shared place and making a new one with the old
    // name would pass a comparison of names.
    auto shared = model.placeForName("Radavizu, Lower Vessmark, Vessland");
    ASSERT_NE(shared, nullptr);
    const Ran set = gdbus(record("I3"), "org.kinlore.KinloreII.Object.Set", {"birthPlace", "<'Radavizu, Vessland'>"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(person("@I3@").birthPlace(), "Radavizu, Vessland");
    EXPECT_EQ(model.placeForName("Radavizu, Lower Vessmark, Vessland"), shared);
    EXPECT_NE(model.placeForName("Radavizu, Vessland"), nullptr);
    // I1 was born in the same place and was not part of the request. If the shared place had been
    // renamed, this person's birth place would have changed as well.
    EXPECT_EQ(person("@I1@").birthPlace(), "Radavizu, Lower Vessmark, Vessland");
}

// Deleting an element by index asks the record as deleting it by its path
// does, names its undo step, and does nothing past the end.
TEST_F(ObjectModelOnTheBus, DeletingAnElementIsCheckedAndNamed) {
    // Counted in the model at each stage: the same after a refusal and after an index past the
    // end, one fewer after the real deletion, and the same again after the undo.
    const std::size_t notes = document->gedcomModel().recordsIndex().listForType("NOTE")->count();
    // The header can be addressed like any other element, so the protection has to be in the
    // deletion itself. A database without its header would not be a complete file.
    const Ran header = gdbus(documentPath, "org.kinlore.KinloreII.Document.DeleteAt", {"headRecords", "0"});
    EXPECT_NE(header.err.find("NotHandled: Error deleting a record - you cannot delete the header"), std::string::npos)
        << header.err;
    EXPECT_NE(document->gedcomModel().header(), nullptr);
    // Past the end is no error here, although reading an element past the end is one. The exit
    // code and the unchanged count together show that nothing happened.
    const Ran past = gdbus(documentPath, "org.kinlore.KinloreII.Document.DeleteAt", {"noteRecords", "999"});
    EXPECT_EQ(past.exitCode, 0) << past.err;
    EXPECT_EQ(document->gedcomModel().recordsIndex().listForType("NOTE")->count(), notes);
    const Ran deleted = gdbus(documentPath, "org.kinlore.KinloreII.Document.DeleteAt", {"noteRecords", "0"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(document->gedcomModel().recordsIndex().listForType("NOTE")->count(), notes - 1);
    ASSERT_TRUE(undoStepTaken());
    EXPECT_EQ(undo().undoActionName(), "Delete Record");
    undo().undo();
    EXPECT_EQ(document->gedcomModel().recordsIndex().listForType("NOTE")->count(), notes);
}

// Each element key answers its own records; any other key, and an index
// past the end, is refused by name.
TEST_F(ObjectModelOnTheBus, ElementKeysAnswerTheirOwnRecords) {
    // Counts the opening quote together with the start of a path, so each path is counted once,
    // however many separators it has, and other quoted words in the reply are not counted.
    auto count = [](const std::string& text) {
        std::size_t found = 0;
        for (auto at = text.find("'/org/"); at != std::string::npos; at = text.find("'/org/", at + 1)) ++found;
        return found;
    };
    const RecordsIndices& index = document->gedcomModel().recordsIndex();
    // The expected numbers come from the model's own lists. Two keys may lead to one kind of
    // record, as with the places, and a known key with no records answers an empty list instead of
    // an error.
    const struct {
        const char* key;
        std::size_t expected;
    } cases[] = {
        {"placeRecords", index.listForType("_PLC")->count()},
        {"_plcRecords", index.listForType("_PLC")->count()},
        {"reportRecords", 0},
        {"indiRecords", index.listForType("INDI")->count()},
        {"gedcomRecords", index.collectRecords(std::nullopt).size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Ran ran = gdbus(documentPath, "org.kinlore.KinloreII.Document.Elements", {c.key});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(count(ran.out), c.expected) << ran.out;
    }
    // The number itself matters for the table below: with seven places the valid indexes are 0 to
    // 6, so 7 is the first one that must be refused. A place added to the sample has to be
    // followed here.
    EXPECT_EQ(index.listForType("_PLC")->count(), 7u);
    // An unknown key and an index out of range have different messages. "reportsRecords" differs
    // from a valid key by one letter and must not be taken for it, and index 0 of an empty list is
    // already past its end.
    const struct {
        const char* method;
        QStringList arguments;
        const char* error;
    } refused[] = {
        {"Elements", {"fooRecords"}, "NoSuchObject: Unknown GEDCOMDocument key fooRecords."},
        {"Elements", {"reportsRecords"}, "NoSuchObject: Unknown GEDCOMDocument key reportsRecords."},
        {"ElementAt", {"placeRecords", "7"}, "NoSuchObject: The index 7 is out of range for the elements of placeRecords"},
        {"ElementAt", {"reportRecords", "0"}, "NoSuchObject: The index 0 is out of range for the elements of reportRecords"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Ran ran = gdbus(documentPath, std::string("org.kinlore.KinloreII.Document.") + c.method, c.arguments);
        EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
    }
    // The description a tool reads, with its notes.
    const Ran described = gdbus(documentPath, "org.freedesktop.DBus.Introspectable.Introspect", {});
    for (const char* key : {"reportRecords", "placeRecords", "_bokRecords", "userAlbumsRecords", "gedcomRecords"})
        EXPECT_NE(described.out.find(key), std::string::npos) << key;
}

// Requests that cannot be done say so, and leave no alert waiting for a
// person: a script that is not there, an export that cannot be written, a
// name two documents share, another database's record for an album.
TEST_F(ObjectModelOnTheBus, FailuresAreAnswered) {
    // Tells what alert is on the screen, or "" for none. All widgets are searched, since an alert
    // may belong to a window and not stand on its own.
    auto alertShown = [] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box->text().toStdString();
        return std::string();
    };
    const fs::path missing = root() / "no such folder" / "Missing.klscpt";
    // There are two ways to run a script from outside, a method of its own and a command of the
    // application. Both must look for the file before they answer; a plain "started" would leave
    // the client believing that the script ran.
    const Ran run = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Scripting.RunScript", {qt(missing.string())});
    EXPECT_NE(run.err.find("NotHandled: The script file '" + missing.string() + "' does not exist"), std::string::npos)
        << run.err;
    const Ran command = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Object.Command",
                              {"scriptRunScriptCommand", qt("{'scriptPath': <'" + missing.string() + "'>}")});
    EXPECT_NE(command.err.find("does not exist"), std::string::npos) << command.err;

    const fs::path unwritable = root() / "no such folder" / "out.ged";
    const Ran exported = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                               {"handleExportGEDCOMFileScriptCommand", qt("{'gedFileName': <'" + unwritable.string() + "'>}")});
    EXPECT_NE(exported.err.find("NotHandled: Error exporting GEDCOM data."), std::string::npos) << exported.err;
    EXPECT_EQ(alertShown(), "");

    // Two untitled databases: each is found by the name its window shows.
    const std::string first = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.MakeDocument", {}));
    const std::string second = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.MakeDocument", {}));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The name sits between the first and the last quote. In the reply shown at the end of the
    // line these are at positions 2 and 13, and 13 - 2 - 1 gives the ten characters of "Untitled
    // 2".
    const std::string shown = get(second, "name").out;  // (<'Untitled 2'>,)
    const std::string secondName = shown.substr(shown.find('\'') + 1, shown.rfind('\'') - shown.find('\'') - 1);
    EXPECT_NE(secondName, "Untitled");
    const Ran named = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.DocumentNamed", {qt(secondName)});
    EXPECT_NE(named.out.find(second), std::string::npos) << named.out << named.err;

    // Any record of another database will do, and a new one already has some, so the first path in
    // its list is used.
    const Ran made = gdbus(first, "org.kinlore.KinloreII.Document.Elements", {"gedcomRecords"});
    const std::string stranger = pathIn(made);
    ASSERT_FALSE(stranger.empty()) << made.out << made.err;
    const std::string album = pathIn(gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"userAlbumsRecords", "{}"}));
    // The list mixes a record that cannot go in with one that could. The album's count afterwards
    // shows that the request is taken as a whole: I1 is not added on its own.
    const Ran added = gdbus(album, "org.kinlore.KinloreII.Album.Add", {qt("@ao ['" + stranger + "', '" + record("I1") + "']")});
    EXPECT_NE(added.err.find("belongs to another database"), std::string::npos) << added.err;
    EXPECT_EQ(get(album, "count").out.find("'1'"), std::string::npos) << "nothing was added";

    // The databases made here count as changed. Clearing that first lets them close without a
    // question that nobody would answer.
    for (GEDCOMDocument* made : application->docController().documents())
        if (made != document) made->updateChangeCount(GEDCOMDocument::Change::Cleared);
    for (GEDCOMDocument* made : application->docController().documents())
        if (made != document) test::closed(application->docController(), *made);
}

// The module's own refusals: a wrong kind of argument raises KinloreError
// as Kinlore II's refusals do, and a Python without the bus binding is
// told which package it lacks.
TEST_F(ObjectModelOnTheBus, PythonNamesWrongArgumentsAndAMissingBinding) {
    // These mistakes are in the kind of argument: text for an index, a number for an ID, and an
    // object that has no form on the bus. The script catches just KinloreError, so a plain Python
    // TypeError from any of them would end it and fail the test.
    const Ran wrong = python(
        "import kinlore\n"
        "doc = kinlore.document()\n"
        "for request in (lambda: doc.element('indiRecords', 'first'), lambda: doc.record(3),\n"
        "                lambda: doc.record('I3').set('name', object())):\n"
        "    try:\n"
        "        request()\n"
        "    except kinlore.KinloreError as error:\n"
        "        print(error.number, error.name)\n");
    ASSERT_EQ(wrong.exitCode, 0) << wrong.err;
    EXPECT_EQ(wrong.out,
              "-1703 org.kinlore.KinloreII.Error.WrongKind\n"
              "-1703 org.kinlore.KinloreII.Error.WrongKind\n"
              "-1703 org.kinlore.KinloreII.Error.WrongKind");
    // As a Python without dbus-python finds it.
    const Ran missing = python("import sys\nsys.modules['dbus'] = None\nimport kinlore\n");
    // An entry of None in sys.modules makes Python's import of that name fail, so the binding
    // looks absent on a machine that has it. The module has to turn this into a message naming the
    // package, because "no module named dbus" would not tell a script's writer what to install.
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("The kinlore module needs the package dbus-python"), std::string::npos) << missing.err;
}

// A record's and a structure's own commands and properties: text made safe
// for a web page (handled by their document), the records that link here,
// and a structure replaced at an index as one undo step.
TEST_F(ObjectModelOnTheBus, RecordsAndStructuresAnswerTheirScriptingCommands) {
    const std::string structure = pathIn(get(record("I3"), "structures"));
    ASSERT_FALSE(structure.empty());
    // A record, one of its structures and the document itself must give the same answer. The raw
    // text has an ampersand and a line break, and the option asks for paragraphs, so the escaped
    // sign and the opening tag show that both parts of the work were done.
    for (const std::string& on : {record("I3"), structure, documentPath}) {
        SCOPED_TRACE(on);
        const Ran ran = gdbus(on, "org.kinlore.KinloreII.Object.Command",
                              {"scriptHTMLSafeText", "{'rawText': <'Mill & pond\nweir'>, 'paraOption': <'all'>}"});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_NE(ran.out.find("<p>Mill &amp; pond"), std::string::npos) << ran.out;
    }
    const Ran linked = get(record("N1"), "crossRefIDs");
    ASSERT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_NE(linked.out.find("'@I1@'"), std::string::npos) << linked.out << linked.err;
    // An empty list has to carry its type when it is printed, since there is no element to tell it
    // from. The check therefore looks for the typed empty list and not for an empty pair of
    // brackets.
    EXPECT_NE(get(record("I1"), "crossRefIDs").out.find("@av []"), std::string::npos) << "none link to I1";

    const std::string before = gedcomOf("@I3@");
    const Ran replaced = gdbus(record("I3"), "org.kinlore.KinloreII.Structures.ReplaceAt",
                               {"{'name': <'OCCU'>, 'contents': <'Weaver'>}", "0"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_FALSE(pathIn(replaced).empty()) << replaced.out;
    // A find result of 0 means that the record begins with exactly this text. The NAME line was
    // replaced together with the GIVN and SURN lines under it; had those stayed, they would now
    // stand below the occupation.
    EXPECT_EQ(gedcomOf("@I3@").find("0 @I3@ INDI\n1 OCCU Weaver\n1 SEX M\n"), 0u) << gedcomOf("@I3@");
    // A made or replaced line passes the same date check as a property does. It comes before the
    // undo on purpose: the single undo below must reach the first replacement, so the refused one
    // cannot have left a step.
    const Ran refused = gdbus(record("I3"), "org.kinlore.KinloreII.Structures.ReplaceAt",
                              {"{'name': <'DATE'>, 'contents': <'31 FEB 1901'>}", "0"});
    EXPECT_NE(refused.err.find("Invalid date was entered."), std::string::npos) << refused.err;
    ASSERT_TRUE(undoStepTaken());
    EXPECT_EQ(undo().undoActionName(), "Replace Structure");
    undo().undo();
    auto withoutChange = [](std::string text) { return text.substr(0, text.find("1 CHAN")); };
    EXPECT_EQ(withoutChange(gedcomOf("@I3@")), withoutChange(before));
}

// What a script reads of the document's front window: its kind (tree and
// search windows by their own names) and the selected text's range, which
// a script may also set.
TEST_F(ObjectModelOnTheBus, TheFrontWindowIsNamedAndItsSelectionRangeSet) {
    // The tree windows opened further down come from this controller, which has to be installed
    // before the commands for them are sent.
    RelativesController::install(*defaults);
    auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
    ASSERT_NE(index, nullptr);
    auto windowType = [&] { return get(documentPath, "windowType").out; };
    EXPECT_NE(windowType().find("'IndexController'"), std::string::npos) << windowType();

    // The find field of the index window holds the text.
    index->findField()->setText("Brennow");
    index->findField()->setFocus();
    // Positions count from 1, and the second number is the last selected character. With the
    // cursor behind the seven letters nothing is selected, which reads as start 8 and end 7; an
    // end one below the start stands for an empty selection.
    EXPECT_NE(get(documentPath, "selectionRange").out.find("<int64 8>, <int64 7>"), std::string::npos)
        << get(documentPath, "selectionRange").out;
    // Characters 2 to 4 of "Brennow", both included, are r, e and n, which the selected text
    // confirms. Reading the range back shows that setting and getting count in the same way.
    const Ran set = gdbus(documentPath, "org.kinlore.KinloreII.Object.Set", {"selectionRange", "<[2, 4]>"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(get(documentPath, "selectionRange").out.find("<int64 2>, <int64 4>"), std::string::npos)
        << get(documentPath, "selectionRange").out;
    EXPECT_NE(get(documentPath, "selectedText").out.find("'ren'"), std::string::npos);
    const Ran wrong = gdbus(documentPath, "org.kinlore.KinloreII.Object.Set", {"selectionRange", "<'2-4'>"});
    EXPECT_NE(wrong.err.find("WrongKind: The value of 'selectionRange' must be a list of two numbers"),
              std::string::npos)
        << wrong.err;

    const struct {
        const char* command;
        const char* type;
    } trees[] = {
        {"handleShowAncestorsScriptCommand", "'AncestorController'"},
        {"handleShowDescendantsScriptCommand", "'DescendantController'"},
    };
    // The command goes to the person, while the window is seen through the document, whose front
    // window has changed. Windows come up through the event loop, so the kind is asked for
    // repeatedly. Each tree is closed before the next is opened, so that the second round starts
    // from the index window again.
    for (const auto& tree : trees) {
        SCOPED_TRACE(tree.command);
        const Ran shown = gdbus(record("I3"), "org.kinlore.KinloreII.Object.Command", {tree.command, "@a{sv} {}"});
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_TRUE(test::processUntil([&] { return windowType().find(tree.type) != std::string::npos; }))
            << windowType();
        // The document's command closes the front window that is not the
        // index window, and answers its title.
        const Ran closed = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command", {"scriptCloseFrontChild", "@a{sv} {}"});
        ASSERT_EQ(closed.exitCode, 0) << closed.err;
        EXPECT_NE(closed.out.find("Brennow"), std::string::npos) << closed.out;
    }
    // The search panel is not a record window, yet it counts as the front window, and the close
    // command takes it like the others. Only then does the index window become the front one
    // again.
    index->showSearchPanel();
    EXPECT_TRUE(test::processUntil([&] { return windowType().find("'SearchPanel'") != std::string::npos; }))
        << windowType();
    gdbus(documentPath, "org.kinlore.KinloreII.Object.Command", {"scriptCloseFrontChild", "@a{sv} {}"});
    EXPECT_TRUE(test::processUntil([&] { return windowType().find("'IndexController'") != std::string::npos; }))
        << windowType();
    // With nothing but the index window left the command has nothing to close. It answers empty
    // text, not an error, so a script can use the answer to end a loop.
    const Ran none = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command", {"scriptCloseFrontChild", "@a{sv} {}"});
    EXPECT_NE(none.out.find("''"), std::string::npos) << "the index window stays: " << none.out;
}

// The document commands that reach its windows: an album filled from the
// index window's selection, the record picker started with the script's
// prompt, and the multimedia gathered into one folder.
TEST_F(ObjectModelOnTheBus, TheDocumentsWindowCommandsRunFromTheBus) {
    auto* index = dynamic_cast<IndexWindow*>(application->docController().windowForDocument(*document));
    ASSERT_NE(index, nullptr);
    IndexController& controller = index->controller();
    const std::string album = pathIn(gdbus(documentPath, "org.kinlore.KinloreII.Document.Make",
                                           {"userAlbumsRecords", "{'name': <'Picked'>}"}));
    ASSERT_FALSE(album.empty());
    // The new album is shown; the individuals are listed again.
    const Ran listed = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                             {"scriptSelectRecordType", "{'recordType': <'INDI'>}"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Selecting works on the list being shown, so the individuals have to be listed at this point.
    // The size is asserted at once because the album below is filled from this selection, and an
    // empty one would make its failure hard to explain.
    controller.selectByRecordIDs(std::vector<std::string>{"@I1@", "@I3@"});
    ASSERT_EQ(controller.selectedRecords().size(), 2u);
    const Ran populated = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                                {"handlePopulateAlbumScriptCommand", "{'targetAlbum': <'Picked'>}"});
    ASSERT_EQ(populated.exitCode, 0) << populated.err;
    // The count is asked for until it is 2, which allows the filling to finish after the command
    // has been answered.
    EXPECT_TRUE(test::processUntil([&] { return get(album, "count").out.find("'2'") != std::string::npos; }))
        << get(album, "count").out;

    // The picker needs either a type or a list. A type that does not exist counts as no valid
    // type, while a list that is empty or names no known record is answered in other words, so the
    // caller can see which argument to mend.
    const struct {
        const char* arguments;
        const char* error;
    } refusals[] = {
        {"@a{sv} {}", "The command must specify valid 'by type' or 'from list' argument"},
        {"{'oneType': <'SHOE'>}", "The command must specify valid 'by type' or 'from list' argument"},
        {"{'fromList': <@as []>}", "The provided list does not have any records"},
        {"{'fromList': <['I998', 'I999']>}",
         "The provided list does not have any records or the records are missing or corrupted"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.arguments);
        const Ran ran = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command", {"handleChooseOneRecordCommand", c.arguments});
        EXPECT_NE(ran.err.find(c.error), std::string::npos) << ran.err;
    }
    // The answer means that the picker was started, not that a record was chosen: a client must
    // not be held up while a person thinks. It asks for pickedRecord later, and that is empty
    // until then.
    const Ran started = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                              {"handleChooseOneRecordCommand", "{'oneType': <'INDI'>, 'prompt': <'Whose mill?'>}"});
    ASSERT_EQ(started.exitCode, 0) << started.err;
    // The pick is under way until the picker is answered.
    EXPECT_NE(get(documentPath, "pickedRecord").out.find("[]"), std::string::npos) << get(documentPath, "pickedRecord").out;

    const fs::path gathered = root() / "Gathered";
    // The folder does not exist beforehand and has to be made by the command. Links are left alone
    // here, so the sample's records keep pointing to their own files.
    const Ran consolidated = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                                   {"handleConsolidateMMScriptCommand",
                                    qt("{'destFolder': <'" + gathered.string() + "'>, 'changeLinks': <false>}")});
    EXPECT_EQ(consolidated.exitCode, 0) << consolidated.err;
    EXPECT_TRUE(fs::is_directory(gathered));
    // The word 'maybe' must not be read as true. Whether the records' links get rewritten hangs on
    // this flag, so an unclear value is refused instead of being given a meaning.
    const Ran badFlag = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                              {"handleConsolidateMMScriptCommand",
                               qt("{'destFolder': <'" + gathered.string() + "'>, 'changeLinks': <'maybe'>}")});
    EXPECT_NE(badFlag.err.find("WrongKind: The argument 'changeLinks' must be true or false"), std::string::npos)
        << badFlag.err;
}

// An internal script's openfile of a file that does not open is told in
// the script's words, with the reader's reason below; the script follows
// the outcome through klapp's "opening".
TEST_F(ObjectModelOnTheBus, AScriptsFileThatDoesNotOpenIsToldAsSuch) {
    std::vector<std::string> alerts;
    // A modal alert turns its own event loop, and this timer goes on firing inside it. The handler
    // notes both texts and closes the box; without that the alert would wait for a person and the
    // test would not come to its end.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            alerts.push_back(box->text().toStdString() + " / " + box->informativeText().toStdString());
            box->done(0);
        }
    });
    watch.start(20);
    const fs::path missing = root() / "Nowhere.ged";
    // The script starts well and the file fails afterwards, so the start is asserted as true and
    // the failure is awaited as an alert.
    ASSERT_TRUE(scripts->controller().interpretScriptText("openfile \"" + missing.string() + "\"", "Open", root()));
    ASSERT_TRUE(test::processUntil([&] { return !alerts.empty(); }));
    EXPECT_TRUE(alerts.front().starts_with("The requested file failed to open. / ")) << alerts.front();
    EXPECT_NE(alerts.front().find("does not exist"), std::string::npos) << alerts.front();
    // Each alert adds one entry, so a second one for the same failure, in the words used for a
    // user's own File ▸ Open, would show here.
    EXPECT_EQ(alerts.size(), 1u) << "the document controller's own alert is not shown as well";
}

// What a bus client names a new record by goes in as one value: a line
// break in a place's name stays inside the name, and a custom record type
// that would break its line makes no record.
TEST_F(ObjectModelOnTheBus, MakeAddsNoLinesThroughANameOrACustomType) {
    GEDCOMModel& model = document->gedcomModel();
    const std::size_t notes = model.recordsOfType("NOTE").size();
    // The doubled backslash reaches gdbus as \n, which its notation turns into a real line break
    // in the name sent. The printed reply writes the break as \n again, so the same spelling is
    // expected back. Were the name put into the file's text unguarded, its second line would be a
    // note and its third a new record.
    const Ran made = gdbus(documentPath, "org.kinlore.KinloreII.Document.Make",
                           {"_plcRecords", "{'name': <'Kyiv\\n1 NOTE injected\\n0 @N99@ NOTE'>}"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Ran named = get(pathIn(made), "name");
    EXPECT_NE(named.out.find("Kyiv\\n1 NOTE injected\\n0 @N99@ NOTE"), std::string::npos) << named.out;

    // A custom type is a record's tag: one word of at most 31 characters.
    // Anything else is the caller's error and makes nothing.
    const std::string longest = "_" + std::string(30, 'L');
    // Each row but the last is wrong in one way: a break, a blank, one character too many, or far
    // too many. The 31-character name just fits and shows where the limit lies, "_" and thirty
    // letters.
    const struct {
        const char* name;
        std::string type;
        bool made;
    } types[] = {
        {"a line break", "_CUSTOM\\n1 NOTE injected", false},
        {"a blank", "_MY TYPE", false},
        {"32 characters", longest + "X", false},
        {"100,000 characters", "_" + std::string(99999, 'X'), false},
        {"31 characters", longest, true},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        // A record of a new type would come with a list of its own.
        const std::size_t lists = model.recordsIndex().count();
        const Ran custom = gdbus(documentPath, "org.kinlore.KinloreII.Document.Make",
                                 {"gedcomRecords", qt("{'recordType': <'" + t.type + "'>}")});
        // The accepted type must have exactly one record. As it is the last row, the refused ones
        // are checked before any new type has been added to the index.
        if (t.made) {
            EXPECT_EQ(custom.exitCode, 0) << custom.err;
            EXPECT_EQ(model.recordsOfType(longest).size(), 1u);
            continue;
        }
        EXPECT_NE(custom.exitCode, 0);
        EXPECT_NE(custom.err.find("WrongKind: Custom GEDCOM record type must be one word of at most 31 letters, "
                                  "digits or '_'."),
                  std::string::npos)
            << custom.err.substr(0, 300);
        // The number of lists is compared as well as the records, since a type that was refused
        // could still have left an empty list of its own in the index.
        EXPECT_EQ(model.recordsIndex().count(), lists);
        EXPECT_TRUE(model.recordsOfType(t.type).empty());
    }
    // The end result of all the requests: no note more than before, no record under the ID hidden
    // in the place's name, and no place with a note of its own. The last point covers a break that
    // made a line inside the place instead of a new record.
    EXPECT_EQ(model.recordsOfType("NOTE").size(), notes);
    EXPECT_EQ(model.recordWithID("@N99@"), nullptr);
    for (const auto& place : model.recordsOfType("_PLC")) EXPECT_EQ(place->firstChildWithTag("NOTE"), nullptr);
}


// ---- whole doors: what a client or a script leaves behind ------------------------------------

// An undo group opened from outside and never closed (a Python client
// that leaves, an internal script stopped by an error or by Stop) is
// closed for it: the change made inside is one step of its own, the
// database is edited, and closing it asks to save.
TEST_F(ObjectModelOnTheBus, AnUndoGroupLeftOpenIsClosedAndItsChangeIsToBeSaved) {
    // The three doors leave the group open in different ways: the client's process simply ends,
    // the script fails at an unknown command before its endundo, or the user stops it in a loop
    // that would otherwise go on for a very long time. A row has either Python or script text, and
    // the other is null.
    const struct {
        const char* door;
        const char* python;  // else an internal script
        const char* script;
        bool pressStop;
    } cases[] = {
        {"a Python client that leaves",
         "import kinlore\ndoc = kinlore.document()\ndoc.command('handleUndoBeginScriptCommand')\n"
         "doc.make('noteRecords')\n",
         nullptr, false},
        {"a script stopped by an error", nullptr,
         "getobject doc klapp.frontDocument\ndoc.beginundo\ndoc.addrecord n, NOTE\ndoc.nosuchcommand\ndoc.endundo\n",
         false},
        {"a script stopped by Stop", nullptr,
         "getobject doc klapp.frontDocument\ndoc.beginundo\ndoc.addrecord n, NOTE\n"
         "repeat \"#i\", 1, 2000000000\nendrepeat\ndoc.endundo\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door);
        // The close at the end of each round sets the pointer to null. The next round opens the
        // database from disk, where nothing was saved, and so starts with the same content; the
        // bus path is read again because it belongs to the new opening.
        if (!document) {
            std::string error;
            document = test::openedDocument(application->docController(), root() / "Brennow.gedpkg", &error);
            ASSERT_NE(document, nullptr) << error;
            const Ran listed = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.Documents", {});
            documentPath = pathIn(listed);
        }
        // The edited state is one of the results, so each round has to begin without it.
        ASSERT_FALSE(document->isDocumentEdited());
        const std::size_t notes = document->gedcomModel().recordsOfType("NOTE").size();
        if (c.python) {
            const Ran ran = python(c.python);
            ASSERT_EQ(ran.exitCode, 0) << ran.err;
        } else {
            ASSERT_TRUE(scripts->controller().interpretScriptText(c.script, "Grouped", root()));
            AppleScriptActivePanel& panel = scripts->panel();
            if (c.pressStop) {
                // Stop is pressed after the note has appeared. Earlier the group might not have
                // been opened, and the case would pass without testing anything.
                ASSERT_TRUE(test::processUntil(
                    [&] { return document->gedcomModel().recordsOfType("NOTE").size() == notes + 1; }));
                QPushButton* stop = nullptr;
                for (QPushButton* button : panel.findChildren<QPushButton*>())
                    if (button->text() == "Stop") stop = button;
                ASSERT_NE(stop, nullptr);
                stop->click();
            }
            ASSERT_TRUE(test::processUntil([&] { return !scripts->controller().isRunning(); }));
        }
        // The group is closed after the client or the script has gone, so the level is awaited and
        // not read once. The change made inside stays: closing the group must not take it back,
        // and the database must count as edited.
        EXPECT_TRUE(test::processUntil([&] { return undo().groupingLevel() == 0; })) << "the group was left open";
        EXPECT_EQ(document->gedcomModel().recordsOfType("NOTE").size(), notes + 1);
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(application->docController().windowForDocument(*document)->isWindowModified());
        // The user's own change after it is a step of its own.
        undo().beginUndoGrouping();
        // The second note stands for what a user does next. One undo must remove this note alone;
        // had the abandoned group stayed open, the new note would have gone into it, and both
        // would vanish together.
        document->gedcomModel().createNewRecordOfType("NOTE");
        undo().endUndoGrouping();
        undo().undo();
        EXPECT_EQ(document->gedcomModel().recordsOfType("NOTE").size(), notes + 1);
        // Edited is not just a flag here: closing really has to ask, or the client's change would
        // be lost without a word.
        EXPECT_TRUE(closingAsks(document));
    }
}

// Make on a database just made by MakeDocument: it opens with its
// starting data and no question, and the first record of every type is
// made (its list made with it); the header is not made twice.
TEST_F(ObjectModelOnTheBus, MakeMakesTheFirstRecordOfEveryTypeOnANewDatabase) {
    const std::string fresh = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.MakeDocument", {}));
    ASSERT_FALSE(fresh.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no question waits on the new window";
    // The new document is found as the one that is not the fixture's. That is enough as long as
    // just these two are open.
    GEDCOMDocument* made = nullptr;
    for (GEDCOMDocument* open : application->docController().documents())
        if (open != document) made = open;
    ASSERT_NE(made, nullptr);
    auto* window = application->docController().windowForDocument(*made);
    ASSERT_NE(window, nullptr);
    // The question would come on the window's first turns of the event loop.
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    // Questions about the first people belong to a person making a new file. A client has nobody
    // at the screen, and a question left open would block the window.
    EXPECT_TRUE(window->findChildren<NewFileOptions*>().isEmpty()) << "the new window asks nobody for its first people";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Every key of the table must work on a database that has no record of that kind yet. The last
    // two are second names for kinds already above them, so they add to lists that exist by then.
    const struct {
        const char* key;
        const char* type;
    } keys[] = {
        {"indiRecords", "INDI"}, {"famRecords", "FAM"},     {"sourRecords", "SOUR"},   {"objeRecords", "OBJE"},
        {"noteRecords", "NOTE"}, {"repoRecords", "REPO"},   {"submRecords", "SUBM"},   {"subnRecords", "SUBN"},
        {"_logRecords", "_LOG"}, {"_rptRecords", "_RPT"},   {"_plcRecords", "_PLC"},   {"_bokRecords", "_BOK"},
        {"reportRecords", "_RPT"}, {"placeRecords", "_PLC"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const std::size_t before = made->gedcomModel().recordsOfType(k.type).size();
        const Ran ran = gdbus(fresh, "org.kinlore.KinloreII.Document.Make", {k.key, "@a{sv} {}"});
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        // Counted before and after and not compared with 1, since the starting data may hold a
        // record of the type and the second names add to the same list. The path from the reply
        // must then appear among the elements of the key that made it.
        EXPECT_EQ(made->gedcomModel().recordsOfType(k.type).size(), before + 1);
        const Ran listed = gdbus(fresh, "org.kinlore.KinloreII.Document.Elements", {k.key});
        EXPECT_NE(listed.out.find(pathIn(ran)), std::string::npos) << listed.out;
    }
    // The header is there from the start. A second one is refused with a reason, and the count
    // shows that the refusal came before anything was added.
    const std::size_t headers = made->gedcomModel().recordsOfType("HEAD").size();
    const Ran header = gdbus(fresh, "org.kinlore.KinloreII.Document.Make", {"headRecords", "@a{sv} {}"});
    EXPECT_NE(header.err.find("a second header cannot be made"), std::string::npos) << header.err;
    EXPECT_EQ(made->gedcomModel().recordsOfType("HEAD").size(), headers);

    made->updateChangeCount(GEDCOMDocument::Change::Cleared);
    test::closed(application->docController(), *made);
}

// An individual made from outside: a man unless told otherwise, "sex" in
// the file's letters or in words, a value it cannot take refused with
// nothing made, and the name given used.
TEST_F(ObjectModelOnTheBus, MakeTakesAnIndividualsSexAndName) {
    // Letters and whole words are accepted, words in either case. "W" is a letter with no meaning
    // here, and "mal" is the beginning of a valid word, so a check of the first letter or of a
    // prefix would wrongly let it in.
    const struct {
        const char* properties;
        const char* sex;  // nullptr: refused
    } cases[] = {
        {"@a{sv} {}", "M"},
        {"{'sex': <'M'>}", "M"},
        {"{'sex': <'F'>}", "F"},
        {"{'sex': <'U'>}", "U"},
        {"{'sex': <'male'>}", "M"},
        {"{'sex': <'Female'>}", "F"},
        {"{'sex': <'unknown'>}", "U"},
        {"{'sex': <'W'>}", nullptr},
        {"{'sex': <'mal'>}", nullptr},
        {"{'sex': <'F'>, 'name': <'Ada /Lovelace/'>}", "F"},
    };
    GEDCOMModel& model = document->gedcomModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        const std::size_t before = model.recordsOfType("INDI").size();
        const Ran ran = gdbus(documentPath, "org.kinlore.KinloreII.Document.Make", {"indiRecords", c.properties});
        if (!c.sex) {
            EXPECT_NE(ran.err.find("WrongKind: The value of 'sex' must be M, F or U"), std::string::npos) << ran.err;
            // The value is examined before the record is made. Otherwise a refusal would leave a
            // nameless person in the database whom the client does not know of.
            EXPECT_EQ(model.recordsOfType("INDI").size(), before) << "nothing was made";
            continue;
        }
        ASSERT_EQ(ran.exitCode, 0) << ran.err;
        // The path ends with the bare ID, and the model is asked with at signs around it. The cast
        // then shows that the record is an individual and not just something with that ID.
        const std::string id = pathIn(ran).substr(pathIn(ran).rfind('/') + 1);
        auto made = std::dynamic_pointer_cast<INDIRecord>(model.recordWithID("@" + id + "@"));
        ASSERT_NE(made, nullptr) << ran.out;
        EXPECT_EQ(made->sex(), c.sex);
        // Just the row that gives a name checks it. It goes in as the file writes it, with the
        // surname between slashes, and is read back in the form of the list, surname first.
        if (std::string(c.properties).find("Lovelace") != std::string::npos) {
            EXPECT_NE(get(pathIn(ran), "name").out.find("Lovelace, Ada"), std::string::npos) << get(pathIn(ran), "name").out;
        }
    }
}

// Databases made from outside are told apart by the name their window
// shows.
TEST_F(ObjectModelOnTheBus, MadeDatabasesHaveTheNamesTheirWindowsShow) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.MakeDocument", {})));
    std::vector<std::string> names;
    for (GEDCOMDocument* open : application->docController().documents()) {
        if (open == document) continue;
        // A window's title carries Qt's placeholder [*] for the mark of unsaved changes. It is not
        // part of what a person sees as the name, so it is taken out before the title is used in a
        // request.
        const std::string title =
            application->docController().windowForDocument(*open)->windowTitle().remove("[*]").toStdString();
        names.push_back(title);
        const Ran found = gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.DocumentNamed", {qt(title)});
        EXPECT_EQ(found.exitCode, 0) << title << ": " << found.err;
        // Finding some document is not enough; it has to be one of the three made here, and not
        // the sample.
        EXPECT_NE(std::find(paths.begin(), paths.end(), pathIn(found)), paths.end()) << title;
    }
    // Duplicates are found just when they stand side by side, so the names are sorted first. The
    // count afterwards shows that each of the three documents had a window and a title.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "every name differs";
    EXPECT_EQ(names.size(), 3u);
    for (GEDCOMDocument* open : application->docController().documents())
        if (open != document) {
            open->updateChangeCount(GEDCOMDocument::Change::Cleared);
            test::closed(application->docController(), *open);
        }
}

// Saved to a path from outside, a database is that package: its window's
// title says so, nothing is left to save, and it opens again quietly.
TEST_F(ObjectModelOnTheBus, ADatabaseSavedToAPathIsThatFile) {
    const std::string fresh = pathIn(gdbus("/org/kinlore/KinloreII", "org.kinlore.KinloreII.Application.MakeDocument", {}));
    ASSERT_FALSE(fresh.empty());
    GEDCOMDocument* made = nullptr;
    for (GEDCOMDocument* open : application->docController().documents())
        if (open != document) made = open;
    ASSERT_NE(made, nullptr);
    // Something has to be in the database that can be recognised after it is opened again, and the
    // change makes it count as edited, so the save has work to do.
    ASSERT_EQ(gdbus(fresh, "org.kinlore.KinloreII.Document.Make", {"indiRecords", "{'name': <'Ida /Vane/'>}"}).exitCode, 0);
    const fs::path package = root() / "Vane.gedpkg";
    // The script finds the database by its shown name, as a user's script would, since it has no
    // path yet. Saving gives the document this file as its own, and the next lines check that in
    // the window, on the bus and on closing.
    const Ran saved = python("import kinlore\nkinlore.application().document('" +
                             application->docController().displayName(*made).toStdString() + "').save('" +
                             package.string() + "')\n");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_FALSE(made->isDocumentEdited());
    QMainWindow* window = application->docController().windowForDocument(*made);
    EXPECT_EQ(window->windowTitle().toStdString(), "Vane[*]");
    EXPECT_FALSE(window->isWindowModified());
    // The bus gives the name with its extension, while the window's title goes without it. The
    // object's path stays as it was when the database was made, so a client's handle survives the
    // save.
    EXPECT_NE(get(fresh, "name").out.find("'Vane.gedpkg'"), std::string::npos) << get(fresh, "name").out;
    // The call closes the document and sets the pointer to null. False means that no question
    // came, which agrees with the edited state read above.
    EXPECT_TRUE(closingAsks(made) == false) << "nothing to save";

    // A new set of prompts for the second opening, collecting alerts in place of showing them. A
    // file that opens with a complaint about its content would leave an entry here, although the
    // opening itself succeeded.
    std::vector<std::string> alerts;
    DocController::Prompts prompts;
    prompts.alert = [&alerts](const QString& message, const QString& information) {
        alerts.push_back((message + " / " + information).toStdString());
    };
    application->docController().setPrompts(prompts);
    std::string error;
    GEDCOMDocument* again = test::openedDocument(application->docController(), package, &error);
    ASSERT_NE(again, nullptr) << error;
    QCoreApplication::processEvents();
    EXPECT_EQ(again->readWriteMessage().value_or(""), "");
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_FALSE(again->isDocumentEdited());
    // The one person made before the save, and nobody else: a new database brings no people of its
    // own, and none was lost or doubled on the way through the file.
    EXPECT_EQ(again->gedcomModel().recordsOfType("INDI").size(), 1u);
    test::closed(application->docController(), *again);
}

// The front child window closed from outside: a record window a client
// opened goes even when the user brought the index window forward since;
// only a document with no other window answers "".
TEST_F(ObjectModelOnTheBus, CloseFrontChildReachesBehindTheIndexWindow) {
    QMainWindow* index = application->docController().windowForDocument(*document);
    const Ran shown = gdbus(record("I3"), "org.kinlore.KinloreII.Object.Command",
                            {"handleShowAncestorsScriptCommand", "@a{sv} {}"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // A guarded pointer turns null when the window is deleted. Closing may delete the window or
    // merely hide it, and the wait below accepts both without touching a window that is gone.
    QPointer<QWidget> tree;
    ASSERT_TRUE(test::processUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != index && widget->isVisible() && qobject_cast<QMainWindow*>(widget)) tree = widget;
        return tree != nullptr;
    }));
    // Taken while the window is there, to be compared with the command's answer. The marker for
    // unsaved changes is removed, as the answer goes without it.
    const std::string title = tree->windowTitle().remove("[*]").toStdString();
    // Puts the index window in front, which is the situation being tested. A command that looked
    // at the front window alone would find the index window, close nothing and answer "".
    index->raise();
    index->activateWindow();
    QCoreApplication::processEvents();
    const Ran closed = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command", {"scriptCloseFrontChild", "@a{sv} {}"});
    ASSERT_EQ(closed.exitCode, 0) << closed.err;
    EXPECT_NE(closed.out.find("'" + title + "'"), std::string::npos) << closed.out;
    EXPECT_TRUE(test::processUntil([&] { return !tree || !tree->isVisible(); })) << "the tree window closed";
    EXPECT_TRUE(index->isVisible());
    // With the tree window gone the same request answers empty text, and the index window is still
    // there. A second request must not reach for the window that the first one spared.
    const Ran none = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command", {"scriptCloseFrontChild", "@a{sv} {}"});
    EXPECT_NE(none.out.find("''"), std::string::npos) << none.out;
    EXPECT_TRUE(index->isVisible());
}

// A client that closes the database's windows until the answer is empty
// ends: each record window is answered once, then "" for good.
TEST_F(ObjectModelOnTheBus, ClosingChildWindowsUntilNoneIsLeftEnds) {
    // The windows for single records are made by this factory, which is shared by all index
    // windows. The small struct takes it away again on every way out, so that no later test gets a
    // browser it did not ask for.
    IndexWindow::installBrowserFactory(&BrowserController::makeBrowser);
    struct FactoryReset {
        ~FactoryReset() { IndexWindow::installBrowserFactory(nullptr); }
    } reset;
    // Two windows are needed at the same time. With reuse turned off, the request for the second
    // person does not take over the window of the first.
    defaults->setObject(Value(false), DocumentWindows::kReuseWindows);
    const Ran opened = python(
        "import kinlore\ndoc = kinlore.document()\n"
        "doc.record('I1').command('scriptShowBrowser')\ndoc.record('I3').command('scriptShowBrowser')\n");
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    std::vector<std::string> shown;
    // The list is cleared on each turn, so it holds what is visible at that moment and not a sum
    // over several looks. Exactly two must be there before the closing starts.
    ASSERT_TRUE(test::processUntil([&] {
        shown.clear();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<BrowserController*>(widget) && widget->isVisible())
                shown.push_back(widget->windowTitle().remove("[*]").toStdString());
        return shown.size() == 2;
    }));
    std::sort(shown.begin(), shown.end());
    // The loop ends at the first empty answer, with ten rounds as its limit so that a command
    // which keeps answering a title fails the test instead of running for ever. Both sides sort
    // the titles, because the order in which the windows close is not the point here.
    const Ran closed = python(
        "import kinlore\ndoc = kinlore.document()\ntitles = []\n"
        "while len(titles) < 10:\n"
        "    title = doc.command('scriptCloseFrontChild')\n"
        "    if not title:\n        break\n"
        "    titles.append(title)\n"
        "print('\\n'.join(sorted(titles)))\n"
        "print(repr(doc.command('scriptCloseFrontChild')))\n");
    ASSERT_EQ(closed.exitCode, 0) << closed.err;
    // Each title comes once and nothing else does. The last line is the printed form of empty
    // text: after the loop has seen "", one more request must get it again.
    EXPECT_EQ(closed.out, shown[0] + "\n" + shown[1] + "\n''");
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<BrowserController*>(widget) && widget->isVisible()) << "a record window is left";
}

// The record picker started with bare record IDs, as every other request
// takes them, shows those records.
TEST_F(ObjectModelOnTheBus, ThePickerTakesBareIDs) {
    // The same two people in both ways of writing an ID. A list in which no ID was recognised
    // would be refused, so an accepted request already shows something, and the two rows in the
    // picker show the rest.
    const struct {
        const char* list;
    } cases[] = {{"['I1', 'I3']"}, {"['@I1@', '@I3@']"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const Ran started = gdbus(documentPath, "org.kinlore.KinloreII.Object.Command",
                                  {"handleChooseOneRecordCommand", qt(std::string("{'fromList': <") + c.list + ">}")});
        ASSERT_EQ(started.exitCode, 0) << started.err;
        SelectRecordController* picker = nullptr;
        // The picker comes up through the event loop as a sheet of its window. Asking for a
        // visible sheet keeps the picker of the first round, which may still exist, from being
        // taken for the new one.
        ASSERT_TRUE(test::processUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* found = qobject_cast<SelectRecordController*>(widget); found && found->sheetVisible())
                    picker = found;
            return picker != nullptr;
        }));
        EXPECT_EQ(picker->table()->model()->rowCount(), 2);
        // Chooses as a person would, with a row and the button. The wait for "OK" ends the first
        // round completely, so that the second does not start while a pick is still open.
        picker->table()->selectRow(0);
        picker->chooseButton()->click();
        EXPECT_TRUE(test::processUntil([&] { return get(documentPath, "pickedRecord").out.find("OK") != std::string::npos; }))
            << get(documentPath, "pickedRecord").out;
    }
}

// A consolidation asked for from outside goes on behind the windows: they
// keep answering, its panel shows after the pause, and Cancel stops it
// with no file cut off.
TEST_F(ObjectModelOnTheBus, AScriptedConsolidationShowsItsPanelAndCancels) {
    const fs::path media = root() / "media";
    fs::create_directories(media);
    std::vector<std::string> added;
    // Three files of a known size are enough for a run that can be stopped in the middle. The size
    // is what later tells a whole copy from one that was cut off.
    for (const char* name : {"one.png", "two.png", "three.png"}) {
        std::ofstream(media / name) << std::string(4096, 'x');
        ASSERT_NE(document->gedcomModel().addMultimediaRecord((media / name).string(), std::nullopt, added), nullptr);
    }
    // Set on the thread of the windows and read by the worker that copies, hence atomic.
    std::atomic<bool> panelShown{false};
    // The hold after the first file takes the race out of the test. Small files would be copied
    // long before a panel appears, and Cancel would come too late to show anything.
    MultimediaConsolidation::setRunWatcher([&](ConsolidationRun& run) {
        // The worker waits after its first file until the panel is up.
        run.setRecordHandled([&](int handled) {
            // Bounded, so that a panel that never comes fails the test
            // below instead of hanging it.
            for (int wait = 0; handled == 1 && !panelShown && wait < test::kGiveUpMilliseconds / 10; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    });
    bool cancelled = false;
    // The client is waited for below, so the panel has to be watched from a timer that fires while
    // the event loop turns. That the timer fires at all during the run also shows that the windows
    // are not blocked.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The panel comes up beside the windows, holding none of them.
        ProgressController* panel = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<ProgressController*>(window); shown && shown->isVisible()) panel = shown;
        if (panel && !cancelled) {
            // Cancel is pressed first and the worker let go afterwards. In the other order the
            // worker could copy the remaining files before it learned of the cancellation.
            cancelled = true;
            panel->cancelButton()->click();
            panelShown = true;
        }
    });
    watch.start(20);
    const fs::path gathered = root() / "Gathered";
    const Ran ran = python("import kinlore\nkinlore.document().command('handleConsolidateMMScriptCommand', destFolder='" +
                           gathered.string() + "', preservePaths=False)\n");
    // The watcher refers to variables of this test, so it is removed as soon as the run has been
    // answered. Setting the flag once more releases a worker that might still be waiting for a
    // panel.
    MultimediaConsolidation::setRunWatcher(nullptr);
    panelShown = true;
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_TRUE(cancelled) << "the panel with Cancel showed";
    std::size_t copies = 0;
    // Files are copied under a temporary name that ends in the part suffix. None may be left after
    // Cancel, and each file that is there must have its full 4096 bytes: the run stops between
    // files and leaves no half of one.
    for (const auto& entry : fs::directory_iterator(gathered)) {
        EXPECT_EQ(entry.path().string().find(ConsolidationRun::kPartSuffix), std::string::npos) << entry.path();
        EXPECT_EQ(fs::file_size(entry.path()), 4096u) << entry.path();
        ++copies;
    }
    // Fewer than three copies show that Cancel really cut the run short. The exact number is left
    // open, since it depends on how far the worker was when the button was pressed.
    EXPECT_LT(copies, 3u) << "the run stopped at Cancel";
}

}  // namespace
}  // namespace kl
