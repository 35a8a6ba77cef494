/*
 * Carries out the script workspace's commands by moving between the document, which holds the open
 * scripts and reads and writes their files, and the window, which shows one of them. The save
 * commands come together in saveScriptToFile(), and Save and Run, Close Script and New Script
 * build on its result: true lets them go on, false stops them with the script still open. Each
 * question goes through prompts_, and a missing askSave counts as Cancel, so nothing is
 * overwritten or dropped without an answer. After work that may leave every script saved,
 * checkChangedLater() clears the document's changed state from the event loop.
 */
#include "editor/ui/ScriptWorkspace.h"

#include <QPointer>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>

#include "app/ui/AppAlerts.h"
#include "editor/ScriptEditingDocument.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/WXColoredTextView.h"
#include "foundation/AsciiText.h"
#include "foundation/UserDefaults.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ScriptWorkspace::ScriptWorkspace(ScriptEditingDocument& document, FormatWindow& window, UserDefaults& defaults,
                                 QObject* parent)
    : QObject(parent), document_(document), window_(window), defaults_(defaults), prompts_(defaultPrompts(&window)) {}

// Fills in the dialogs but leaves runScript empty. Until setPrompts() supplies one, saveAndRun()
// saves the script and then reports an unspecified error.
ScriptWorkspace::Prompts ScriptWorkspace::defaultPrompts(QWidget* window) {
    Prompts prompts;
    prompts.savePath = [window](const QString& message, const QStringList& types,
                                const QString& proposed) -> std::optional<fs::path> {
        QStringList patterns;
        // The types py and klscpt become the filter "Scripts (*.py *.klscpt)".
        for (const QString& type : types) patterns << "*." + type;
        const QString file =
            FilePanel::getSaveFileName(window, message, proposed, tr("Scripts (%1)").arg(patterns.join(' ')));
        if (file.isEmpty()) return std::nullopt;
        return fs::path(file.toStdString());
    };
    prompts.askSave = [](const QString& message, const QString& information) {
        const int answer = AppAlerts::runInfoAlert(message.toStdString(), information.toStdString(),
                                                   tr("Save").toStdString(), tr("Cancel").toStdString(),
                                                   tr("Don't Save").toStdString());
        // The buttons are numbered from 1000 in the order given above, so 1000 is Save and 1002 is
        // Don't Save. 1001 and any other value fall to Cancel, the answer that changes nothing.
        return answer == 1000 ? Answer::Save : answer == 1002 ? Answer::DontSave : Answer::Cancel;
    };
    prompts.alert = [window](const QString& message, const QString& information) {
        AppAlerts::simpleOKAlert(message.toStdString(), information.toStdString(), window,
                                 AlertButtons::Informational);
    };
    return prompts;
}

// An empty prompt makes this silent, so callers need not test for one.
void ScriptWorkspace::alert(const QString& message, const QString& information) const {
    if (prompts_.alert) prompts_.alert(message, information);
}

// Puts a script into the window as one undoable step. The undo action holds the shared pointer,
// which keeps the template alive for as long as the undo entry exists, and it is registered with
// the document as its target.
void ScriptWorkspace::installNew(const TemplatePtr& item, bool add) {
    ItemList* list = &document_.scripts();
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    undo.registerUndo(&document_, [this, item, list] { window_.removeTemplate(item, list); });
    window_.installTemplate(item, list, add);
    undo.setActionName(tr("New Template").toStdString());
    undo.endUndoGrouping();
}

ScriptWorkspace::TemplatePtr ScriptWorkspace::openScriptAtPath(const fs::path& path, bool handleAlert) {
    bool added = false;
    std::string error;
    const TemplatePtr item = document_.openScriptAtPath(path, &added, &error);
    if (!item) {
        if (handleAlert) alert(tr("The selected script file could not be opened."), qs(error));
        return nullptr;
    }
    // The script was already open: it is only selected, with no undo step and no second entry in
    // the list.
    if (!added) {
        window_.selectTemplate(item, &document_.scripts());
        return item;
    }
    installNew(item, false);
    checkChangedLater();
    return item;
}

void ScriptWorkspace::newScript() {
    if (!prompts_.savePath) return;
    const auto path = prompts_.savePath(tr("Create a Python ('.py') or Internal ('.klscpt') Script"),
                                        {"py", "klscpt"}, {});
    if (path) createScript(*path);
}

void ScriptWorkspace::createScript(const fs::path& path) {
    // What was typed into the shown script is its own until it is reset.
    window_.saveCurrentTemplate();
    bool added = false;
    const TemplatePtr item = document_.createScript(path, &added);
    if (!item) {
        QApplication::beep();
        return;
    }
    // The document may hand back a script that is already open. If it is the one shown, the view
    // is filled again from it; if it is another, the selection moves to it.
    if (added) {
        installNew(item, false);
    } else if (document_.currentTemplate() == item) {
        window_.reloadDisplay();
    } else {
        window_.outline()->clearSelection();
        window_.selectTemplate(item, &document_.scripts());
    }
    // Saving works on the current template, which is why the script is installed or selected
    // before this call.
    saveDocument();
}

bool ScriptWorkspace::saveDocument() {
    const TemplatePtr current = document_.currentTemplate();
    if (!current) {
        QApplication::beep();
        return false;
    }
    // A script without a path has never been given a file, so Save turns into Save As.
    if (current->scriptPath().empty()) return saveDocumentAs();
    return saveScriptToFile(current->scriptPath());
}

bool ScriptWorkspace::saveDocumentAs() {
    const TemplatePtr current = document_.currentTemplate();
    if (!current) {
        QApplication::beep();
        return false;
    }
    if (!prompts_.savePath) return false;
    const QString name = qs(current->name());
    // The only extension offered is the one the script's name already has, in lower case, so the
    // kind of script stays the same.
    const auto path = prompts_.savePath(tr("Save the '%1' script to disk").arg(name),
                                        {qs(asciiLower(pathExtension(current->name())))}, name);
    // A cancelled panel returns false just as a failed write does, so closeScript() keeps the
    // script and saveAndRun() runs nothing.
    return path && saveScriptToFile(*path);
}

// Writes the shown script to the path, or takes the file's text instead when another program
// changed it. Returns true when script and file agree afterwards, whichever text won, and false
// when the user cancelled or reading or writing failed.
bool ScriptWorkspace::saveScriptToFile(const fs::path& path) {
    // The typed text has to reach the template first, because both the question about unsaved
    // changes and the write below work on the template and not on the view.
    window_.saveCurrentTemplate();
    const TemplatePtr current = document_.currentTemplate();
    if (!current) return false;
    // Another program changed the file: its text is not overwritten
    // unasked. Untouched here, the script takes the file's text; with
    // changes of its own the user says which text wins.
    if (path == fs::path(current->scriptPath()) && document_.changedOnDisk(current)) {
        // This start value is the answer for a script without changes of its own: it is reloaded
        // without a question.
        Answer answer = Answer::DontSave;
        if (!current->scriptSaved())
            answer = prompts_.askSave
                         ? prompts_.askSave(tr("The script '%1' has been changed by another program since it was "
                                               "opened or saved here.")
                                                .arg(qs(current->name())),
                                            tr("Save writes your version over it; Don\u2019t Save takes the "
                                               "version on disk in its place."))
                         : Answer::Cancel;
        if (answer == Answer::Cancel) return false;
        if (answer == Answer::DontSave) {
            if (!document_.reloadScript(current)) {
                alert(tr("The selected script could not be read again from its file."), qs(current->scriptPath()));
                return false;
            }
            window_.reloadDisplay();
            window_.validateCommands();
            if (document_.allScriptsSaved()) checkChangedLater();
            // A reload counts as success too, so Save and Run goes on with the version from disk
            // and Close Script goes on to remove the script.
            return true;
        }
    }
    if (const auto error = document_.saveScriptToFile(current, path)) {
        alert(tr("The selected script could not be saved to a file."), qs(*error));
        return false;
    }
    // The script takes the name of its file, so saving to /tmp/new.py names it new.py.
    window_.changeTemplateName(path.filename().string(), current);
    window_.outline()->viewport()->update();
    window_.validateCommands();
    if (document_.allScriptsSaved()) checkChangedLater();
    return true;
}

void ScriptWorkspace::saveAndRun() {
    if (!saveDocument()) return;
    const TemplatePtr current = document_.currentTemplate();
    if (!current) return;
    // Kinlore II may first have to start: the window goes on meanwhile,
    // and a failure is told when the answer comes.
    auto failed = [self = QPointer<ScriptWorkspace>(this)](std::optional<std::string> error) {
        if (!self || !error) return;
        self->alert(tr("The script to run the selected script in Kinlore II failed."),
                    error->empty() ? tr("Unspecified error") : qs(*error));
    };
    if (!prompts_.runScript) return failed(std::string());
    // The path is read after the save, since a script that had none goes through Save As first.
    prompts_.runScript(current->scriptPath(), failed);
}

void ScriptWorkspace::closeScript() {
    const TemplatePtr current = document_.currentTemplate();
    if (!current) return;
    if (!current->scriptSaved()) {
        const Answer answer =
            prompts_.askSave ? prompts_.askSave(tr("Would you like to save the '%1' script to disk before it is "
                                                   "removed from the workspace?")
                                                    .arg(qs(current->name())),
                                                tr("The script has been changed since it was lasted save"))
                             : Answer::Cancel;
        if (answer == Answer::Cancel) return;
        // A script that could not be written stays, so nothing is lost.
        if (answer == Answer::Save && !saveDocument()) return;
    }
    UndoManager& undo = document_.undoManager();
    undo.beginUndoGrouping();
    // Reached with a saved script, after a successful save, or after Don't Save, which drops the
    // changes.
    window_.removeTemplate(current, &document_.scripts());
    undo.endUndoGrouping();
    checkChangedLater();
}

// Asks one question for all the changed scripts together. Don't Save lets the window close without
// writing anything.
bool ScriptWorkspace::canClose() {
    window_.saveCurrentTemplate();
    if (document_.allScriptsSaved()) return true;
    const Answer answer =
        prompts_.askSave ? prompts_.askSave(tr("Would like to save all changed scripts before closing the Script "
                                               "Editing Workspace?"),
                                            tr("Your changes will be lost if you don\u2019t save them."))
                         : Answer::Cancel;
    if (answer == Answer::Cancel) return false;
    if (answer == Answer::DontSave) return true;
    // A failure carries the script's name and the error text. It keeps the workspace open, so the
    // unwritten changes are still there.
    if (const auto failure = document_.writeUnsavedScripts()) {
        alert(tr("The script '%1' could not be saved to disk.").arg(qs(failure->first)), qs(failure->second));
        return false;
    }
    return true;
}

void ScriptWorkspace::loadScriptWorkSpace() {
    const std::optional<Array> remembered = defaults_.arrayForKey(ScriptEditingDocument::workspaceKey);
    if (!remembered) return;
    // Remembered scripts are installed without installNew(), so reopening them registers no undo
    // step here.
    for (const TemplatePtr& item : document_.loadScriptWorkSpace(*remembered))
        window_.installTemplate(item, &document_.scripts(), false);
}

void ScriptWorkspace::saveWorkSpaceSettings() {
    // The shown script's selection is in the view until another is shown.
    if (const TemplatePtr current = document_.currentTemplate()) {
        const QTextCursor cursor = window_.textView()->textCursor();
        // The range is a start and a length, so a selection from 4 to 9 is kept as 4 and 5.
        current->setSelectedRange({static_cast<std::size_t>(cursor.selectionStart()),
                                   static_cast<std::size_t>(cursor.selectionEnd() - cursor.selectionStart())});
    }
    defaults_.setObject(Value(document_.scriptWorkSpace()), ScriptEditingDocument::workspaceKey);
    defaults_.synchronize();
}

void ScriptWorkspace::checkChanged() {
    // One unsaved script is enough to keep the whole document marked as changed.
    if (!document_.allScriptsSaved()) return;
    document_.updateChangeCount(false);
    emit documentChanged();
}

void ScriptWorkspace::checkChangedLater() {
    // A zero timer runs the check once control is back in the event loop, after the calling
    // command has finished. With this object as context, the timer does nothing if the workspace
    // is destroyed first.
    QTimer::singleShot(0, this, [this] { checkChanged(); });
}

}  // namespace kl
