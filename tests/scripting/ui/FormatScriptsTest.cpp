// Scripts that a format attaches to a record window: a link button, a value
// field's menu and a large text pane's menu each run their internal script
// under the run panel, with the script message the format gives; the
// script's output reaches the panel and its change reaches the record.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTextCursor>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "app/AppController.h"
#include "app/LibraryFolder.h"
#include "browser/ui/BrowserTestSupport.h"
#include "cells/ui/PaneScroller.h"
#include "cells/EditValueCell.h"
#include "cells/LinkButton.h"
#include "cells/ui/HTMLTextView.h"
#include "cells/ui/KLTextField.h"
#include "cells/ui/QtCellView.h"
#include "charts/ui/RelativesController.h"
#include "index/BrowserWindow.h"
#include "index/IndexController.h"
#include "index/ui/GEDCOMTextView.h"
#include "model/INDIRecord.h"
#include "model/NOTERecord.h"
#include "scripting/ui/AppleScriptActivePanel.h"
#include "scripting/ui/ScriptsDesktop.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// Runs a script from a format's control and checks both ends of the path. A test puts its
// templates and the script file in place, opens a window on one sample record, and clicks the
// control or triggers its menu item. It then waits for the run panel to finish before it reads the
// panel's output and the record in the model. The later tests use the same windows to check what
// scripts read of focused text and how tree commands answer. A timer and a beep counter run beside
// them all, so an unexpected alert or beep shows up as a failure.
class FormatScripts : public BrowserWindows {
protected:
    void SetUp() override {
        BrowserWindows::SetUp();
        // A fatal assertion in the base leaves only the base's function, so without this check the
        // set-up would go on with objects that may not exist.
        if (HasFatalFailure()) return;
        scripts = std::make_shared<ScriptsDesktop>(*defaults);
        scripts->setBeep([this] { ++beeps; });
        // Scripts find the open documents through the windows' factory.
        scripts->addMenusToDocumentWindows(application->docController());
        scriptsFolder = AppController::sharedLibrary()->libraryFile("Scripts");
        fs::create_directories(scriptsFolder);
        // No alert is expected: one that comes is noted and closed, so the
        // test fails instead of waiting for a click.
        QObject::connect(&alertWatch, &QTimer::timeout, [this] {
            // A modal box runs its own event loop, so the timer still fires while the code that
            // opened the box is blocked. The cast gives null when no modal widget is up or when it
            // is not a message box, and the tick then does nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                alerts.push_back(box->text().toStdString() + " / " + box->informativeText().toStdString());
                box->done(0);
            }
        });
        alertWatch.start(20);
    }
    void TearDown() override {
        // Stopped first, so that no tick adds to the list once it has been compared.
        alertWatch.stop();
        EXPECT_EQ(alerts, std::vector<std::string>{});
        // Let go before the base's teardown, because it was built on the base's defaults and
        // attached to the application's document controller.
        scripts.reset();
        BrowserWindows::TearDown();
    }
    // A user script that writes the message it was given and sets the key
    // of the record to the text.
    void writeScript(const std::string& id, const std::string& key, const std::string& text) {
        // Opening truncates the file, so a second call replaces the script, and the temporary
        // stream closes at the end of the statement, leaving it complete on disk. With "@I2@",
        // "birthDate" and "3 MAR 1903" the last line reads @rec.birthDate = "3 MAR 1903".
        std::ofstream(scriptsFolder / "Stamp.klscpt")
            << "getobject docs klapp.documents\n"
               "getobject rec docs.0.recordWithID" << id << "\n"
               "write \"message \", @klapp.scriptMessage\n"
               "@rec." << key << " = \"" << text << "\"\n";
    }
    // Also sets index. A failure comes back as null, since a gtest ASSERT cannot be used in a
    // function that returns a value; callers assert on the result.
    BrowserController* openRecord(const std::string& id) {
        index = openSample();
        if (!index) return nullptr;
        index->documentWindows().openRecordBrowser(doc->gedcomModel().recordWithID(id));
        if (!test::processUntil([&] { return browsers(*index).size() == 1 && browsers(*index)[0]->builds() > 0; }))
            return nullptr;
        settle();
        // Asked for again because settling can let further window changes through; the pointer is
        // handed out only if there is still exactly one window.
        const auto open = browsers(*index);
        return open.size() == 1 ? open[0] : nullptr;
    }
    // Waits for the run the click started; the panel's output.
    std::string finishedOutput() {
        AppleScriptActivePanel& panel = scripts->panel();
        // Not running is also true before a first run has begun, so the panel must be visible as
        // well.
        EXPECT_TRUE(test::processUntil([&] { return panel.isVisible() && !panel.isRunning(); }));
        settle();
        EXPECT_EQ(panel.statusText().toStdString(), "Script 'Stamp' is done");
        return panel.outputText().toStdString();
    }
    template <class Cell>
    static Cell* cellOf(BrowserController& browser) {
        // The first cell of the type wins. The result is a plain pointer that does not keep the
        // cell alive.
        for (const auto& cell : browser.backgroundView().customCells())
            if (auto* found = dynamic_cast<Cell*>(cell.get())) return found;
        return nullptr;
    }
    static void triggerItem(QMenu& menu, const QString& title) {
        // Titles must match exactly. A match returns at once, so the failure below is reached only
        // when no item has the title.
        for (QAction* action : menu.actions())
            if (action->text() == title) return action->trigger();
        ADD_FAILURE() << "no menu item " << title.toStdString();
    }

    std::shared_ptr<ScriptsDesktop> scripts;
    QTimer alertWatch;
    std::vector<std::string> alerts;
    fs::path scriptsFolder;
    IndexWindow* index = nullptr;
    int beeps = 0;
};

TEST_F(FormatScripts, ALinkButtonAndAValueFieldsMenuRunTheirScript) {
    // The button and the field carry different messages for the same script, so the output tells
    // which of the two started the run.
    useTemplate("INDI Record Editing.txt",
                "Cell linkbutton Stamp\nScriptlink Stamp\nScripttype user\nScriptmessage \"from-button\"\nShow NAME\n");
    useTemplate("NAME Editing.txt",
                "Cell editvalue\nset width -1\nScriptlink Stamp\nScripttype user\nScriptmessage \"from-field\"\n");
    writeScript("@I2@", "birthDate", "3 MAR 1903");
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    auto person = std::dynamic_pointer_cast<INDIRecord>(doc->gedcomModel().recordWithID("@I2@"));
    ASSERT_NE(person, nullptr);

    LinkButton* button = cellOf<LinkButton>(*browser);
    ASSERT_NE(button, nullptr);
    click(*button);
    // The comma comes from the script's write, which puts one between its two arguments.
    EXPECT_EQ(finishedOutput(), "message ,from-button");
    EXPECT_EQ(person->birthDate(), "3 MAR 1903");

    // The window stays open while the file changes, so the new date can arrive only if the script
    // is read again for this run. A different date also keeps the first run's result from passing
    // for the second's.
    writeScript("@I2@", "birthDate", "4 APR 1904");
    EditValueCell* name = cellOf<EditValueCell>(*browser);
    ASSERT_NE(name, nullptr);
    auto* field = qobject_cast<KLTextField*>(dynamic_cast<QtCellView*>(name->view())->widget());
    ASSERT_NE(field, nullptr);
    test::HeldMenu menu(field->makeContextMenu());
    triggerItem(*menu, "Stamp");
    EXPECT_EQ(finishedOutput(), "message ,from-field");
    EXPECT_EQ(person->birthDate(), "4 APR 1904");
    EXPECT_EQ(beeps, 0);
}

TEST_F(FormatScripts, ALargeTextPanesMenuRunsItsScript) {
    useTemplate("NOTE Record Editing.txt",
                "Cell editpane Text\nScriptlink Stamp\nScripttype user\nScriptmessage \"from-pane\"\n");
    writeScript("@N1@", "notesText", "Stamped by a script");
    BrowserController* browser = openRecord("@N1@");
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->textPaneScroller(), nullptr);
    test::HeldMenu menu(browser->textPaneScroller()->textPane()->menuForEvent());
    triggerItem(*menu, "Stamp");
    EXPECT_EQ(finishedOutput(), "message ,from-pane");
    auto note = std::dynamic_pointer_cast<NOTERecord>(doc->gedcomModel().recordWithID("@N1@"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->notesText(), "Stamped by a script");
    EXPECT_EQ(beeps, 0);
}

// What a script reads of the front window's text: the focused field of a
// record window, or the index window's source pane.
TEST_F(FormatScripts, WindowsAnswerTheirFocusedTextAndWhatItEdits) {
    BrowserController* browser = openRecord("@I2@");
    ASSERT_NE(browser, nullptr);
    BrowserWindow& handle = *browser->handle();

    EditValueCell* name = nullptr;
    // There is no break, so the last NAME cell wins if there are several.
    for (const auto& cell : browser->backgroundView().customCells())
        if (auto* value = dynamic_cast<EditValueCell*>(cell.get()); value && value->editTag() == "NAME") name = value;
    ASSERT_NE(name, nullptr);
    auto* field = qobject_cast<QLineEdit*>(dynamic_cast<QtCellView*>(name->view())->widget());
    ASSERT_NE(field, nullptr);
    // A widget gets keyboard focus only in the active window, so the window is activated first and
    // the events are then let through.
    browser->activateWindow();
    field->setFocus();
    settle();
    const std::string whole = field->text().toStdString();
    ASSERT_GE(whole.size(), 3u);

    // Positions count from 1 and the end is included: a start of 0 is taken as 1, so 0 to 3
    // selects three characters and reads back as {1, 3}. An end of -1 means the end of the text.
    handle.setSelectedTextRange(0, 3);
    EXPECT_EQ(handle.selectedText(false), whole.substr(0, 3));
    EXPECT_EQ(handle.selectedTextRange(), (std::array<long, 2>{1, 3}));
    handle.setSelectedTextRange(1, -1);
    EXPECT_EQ(handle.selectedText(false), whole);
    const Array details = handle.editingDetails();
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].toInteger(), 1);
    EXPECT_EQ(details[1].toString(), "NAME");
    // Compares pointers: the script gets the very structure the cell edits, not an equal copy.
    EXPECT_EQ(details[2].objectAs<GEDCOMObject>(), name->structure());
    EXPECT_EQ(handle.windowType(), "BrowserController");
    EXPECT_EQ(handle.parentStructure(), doc->gedcomModel().recordWithID("@I2@"));

    // The index window's source pane answers the line at its cursor.
    IndexController& controller = index->controller();
    selectRecord(*index, "@I2@");
    index->showGEDCOMEditor(true);
    settle();
    GEDCOMTextView* source = index->sourcePane();
    ASSERT_NE(source, nullptr);
    index->activateWindow();
    source->setFocus();
    // textCursor() returns a copy, so the moves have no effect on the pane until setTextCursor()
    // hands it back.
    QTextCursor cursor = source->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock);  // "1 NAME Marta /Solvig/"
    source->setTextCursor(cursor);
    settle();
    EXPECT_EQ(controller.editingDetails(), (Array{Value(1L), Value("NAME")}));
    // The range counts from the start of the whole text, not from the cursor's line. In "0 @I2@
    // INDI" the characters 3 to 6 are "@I2@".
    controller.setSelectedTextRange(3, 6);
    EXPECT_EQ(controller.selectedText(false), "@I2@");
    EXPECT_EQ(controller.windowType(), "IndexController");
}

// The interpreter's side of a tree command: what it was handed back.
class Server : public ISInterpreter {
public:
    std::shared_ptr<Object> scriptObject(const std::string&) override { return nullptr; }
    // Keeps only the latest value, which the test reads directly once the command is through.
    void setReturnValue(Value value) override { returned = std::move(value); }
    Value returnValue() override { return returned; }
    Value returned;
};

// An individual's tree commands: the show command opens the tree in the
// view it names; listing with a server hands the rows back and leaves no
// tree window open.
TEST_F(FormatScripts, TreeCommandsShowAndListTheTree) {
    RelativesController::install(*defaults);
    index = openSample();
    ASSERT_NE(index, nullptr);
    auto person = std::dynamic_pointer_cast<INDIRecord>(doc->gedcomModel().recordWithID("@I5@"));
    ASSERT_NE(person, nullptr);
    // The row count below needs a parent to list, so a sample without one fails here with a
    // clearer cause.
    ASSERT_NE(person->fatherRecord(), nullptr);
    DocumentWindows& windows = index->documentWindows();

    Server server;
    person->ISListAncestors(Dictionary{{"initGens", Value(2)}}, server);
    settle();
    // Points into the server's value, so it holds only until another value is set.
    const Array* rows = server.returned.array();
    ASSERT_NE(rows, nullptr);
    EXPECT_GE(rows->size(), 2u) << "the individual and a parent at least";
    EXPECT_EQ(windows.findRecordTree(person, "Ancest"), nullptr);
    // Looks past the document's own list of trees: a tree window may exist hidden, but none may be
    // on screen.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<RelativesController*>(widget) && widget->isVisible());

    // Goes through the command's name, as a script's call would, and with no server to take rows,
    // so this time a window is expected.
    const ScriptReply shown = person->handleScriptCommand(
        "handleShowDescendantsScriptCommand", Dictionary{{"initGens", Value(1)}, {"initTreeMode", Value(0x74724348)}});
    EXPECT_FALSE(shown.failed());
    settle();
    RelativesWindow* tree = windows.findRecordTree(person, "Descend");
    ASSERT_NE(tree, nullptr);
    auto* window = static_cast<const QWidget*>(tree->window());
    // Checks the real type behind the plain widget pointer; any other kind of window gives null.
    auto* relatives = dynamic_cast<const RelativesController*>(window);
    ASSERT_NE(relatives, nullptr);
    EXPECT_TRUE(relatives->chartMode());
    EXPECT_TRUE(relatives->isVisible());
}

}  // namespace
}  // namespace kl
