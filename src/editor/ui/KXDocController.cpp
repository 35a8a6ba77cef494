/*
 * Keeps the list of open editor documents, each tied to its window and, for the script workspace,
 * to a command object, and carries out opening, saving, running, previewing, closing and quitting
 * for them. Menu actions, window signals and filtered window events arrive here and are matched to
 * a document by its address in entries_. Saves of packages pass through writeTo, which first
 * settles changes other programs made on disk. Questions to the user and calls to other programs
 * go through the prompts_ callbacks that the constructor fills in. A method returning false means
 * the step was refused, cancelled or failed, and whatever was to follow it must not happen.
 */
#include "editor/ui/KXDocController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QFileInfo>
#include <QProcess>
#include <QCloseEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

#include "app/EditingPrefs.h"
#include "app/ui/AppAlerts.h"
#include "app/ui/MainLoopRequest.h"
#include "app/ui/StandardKeys.h"
#include "app/ui/WindowCascade.h"
#include "editor/EditorCommands.h"
#include "editor/FormatDocument.h"
#include "editor/ScriptEditingDocument.h"
#include "foundation/PackageSwap.h"
#include "foundation/UserDefaults.h"
#include "editor/ui/EditorHelpMenu.h"
#include "editor/ui/FormatWindow.h"
#include "editor/ui/OpenPanel.h"
#include "app/ui/FilePanel.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

// Kinlore II's scripting interface on the session bus.
constexpr const char* kKinloreService = "org.kinlore.KinloreII";
constexpr const char* kKinloreObject = "/org/kinlore/KinloreII";
constexpr const char* kKinloreScripting = "org.kinlore.KinloreII.Scripting";
// Compared with the name of the error reply in runInKinlore, to tell a refusal while Kinlore II is
// busy from other failures.
constexpr const char* kKinloreBusy = "org.kinlore.KinloreII.Error.Busy";
// Long enough for the bus to start Kinlore II when it is not running.
constexpr int kRunScriptTimeout = 60000;

}  // namespace

// Members are declared in order of dependence: the window is built on the document and the
// workspace on both, so default destruction in reverse order suits them. Entries are held by
// unique_ptr, so a reference to one stays good when the vector grows.
struct KXDocController::Entry {
    std::unique_ptr<FormatDocument> document;
    std::unique_ptr<FormatWindow> window;
    // The workspace's own commands; none for a package.
    std::unique_ptr<ScriptWorkspace> workspace;
    // When the window last came forward (forwardCount_), for frontDocument().
    unsigned long forward = 0;
};

// Fills prompts_ with the real dialogs and launches. The callback given to quitRequest_ calls
// quit() again, which is how a quit refused inside a dialog's loop can still come about later.
KXDocController::KXDocController(QObject* parent)
    : QObject(parent), quitRequest_(new MainLoopRequest([this] { quit(); }, this)) {
    prompts_.openPaths = [] { return OpenPanel::choose(nullptr); };
    // The panel gives an empty name when it is cancelled; that becomes nullopt, which
    // saveDocumentAs takes as "do not save".
    prompts_.savePath = [](const QString& suggested) -> std::optional<fs::path> {
        const QString file = FilePanel::getSaveFileName(nullptr, tr("Save As"), suggested);
        if (file.isEmpty()) return std::nullopt;
        return fs::path(file.toStdString());
    };
    prompts_.askSaveChanges = [](const QString& name) {
        const int answer = AppAlerts::runInfoAlert(
            tr("Do you want to save the changes you made in the document \u201c%1\u201d?").arg(name).toStdString(),
            tr("Your changes will be lost if you don\u2019t save them.").toStdString(), tr("Save").toStdString(),
            tr("Cancel").toStdString(), tr("Don\u2019t Save").toStdString());
        // The buttons are passed as Save, Cancel, Don't Save, and 1000 and 1002 stand for the
        // first and the third. Anything else counts as Cancel, so an unexpected answer neither
        // writes nor discards the changes.
        return answer == 1000 ? SaveAnswer::Save : answer == 1002 ? SaveAnswer::DontSave : SaveAnswer::Cancel;
    };
    prompts_.askOverwrite = [](const QString& message, const QString& information) {
        const int answer = AppAlerts::runInfoAlert(message.toStdString(), information.toStdString(),
                                                   tr("Save").toStdString(), tr("Cancel").toStdString(),
                                                   tr("Don\u2019t Save").toStdString());
        return answer == 1000 ? SaveAnswer::Save : answer == 1002 ? SaveAnswer::DontSave : SaveAnswer::Cancel;
    };
    // Only the Overwrite button gives true; any other way out of the alert leaves the file alone.
    prompts_.askWriteOverDamaged = [](const QString& message, const QString& information) {
        return AppAlerts::runCriticalAlert(message.toStdString(), information.toStdString(),
                                           tr("Overwrite").toStdString(), tr("Cancel").toStdString()) == 1000;
    };
    prompts_.askReplace = FilePanel::askReplace;
    prompts_.alert = [](const QString& message, const QString& information) {
        AppAlerts::criticalAlert(message.toStdString(), information.toStdString(), nullptr);
    };
    // Looks for an executable named kinlore in the directory of the running program. True says
    // only that the process was started, not that it managed to open the package.
    prompts_.openInKinlore = [](const fs::path& package) {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("kinlore");
        return QFileInfo(program).isExecutable() &&
               QProcess::startDetached(program, {QString::fromStdString(package.string())});
    };
    prompts_.openFile = [](const fs::path& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
    // The controller is passed as the context, so an answer that comes after it is destroyed is
    // dropped.
    prompts_.runScriptInKinlore = [this](const fs::path& path, ScriptWorkspace::Prompts::RunDone done) {
        runInKinlore(QDBusConnection::sessionBus(), path, this, std::move(done));
    };
}

// Reports through done: nullopt for success, otherwise the error text. The call to the bus does
// not block, so done normally runs later from the event loop, and it does not run at all if
// context is destroyed first.
void KXDocController::runInKinlore(QDBusConnection bus, const fs::path& path, QObject* context,
                                   ScriptWorkspace::Prompts::RunDone done) {
    // Without a bus, done runs before this function returns, so callers must be ready for an
    // answer at once. The text may be empty; saveAndRunCmd shows "Unspecified error" in that case.
    if (!bus.isConnected()) return done(bus.lastError().message().toStdString());
    QDBusMessage call = QDBusMessage::createMethodCall(kKinloreService, kKinloreObject, kKinloreScripting, "RunScript");
    call << QString::fromStdString(path.string());
    // The answer may take as long as Kinlore II takes to start; the
    // editor's windows go on meanwhile.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRunScriptTimeout), context);
    // The watcher is the sender of this signal, so it is freed with deleteLater and not deleted
    // inside its own handler. The content of a successful reply is not looked at; the absence of
    // an error is the whole answer.
    connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (!watcher->isError()) return done(std::nullopt);
        // Kinlore II would not keep the run waiting for its user any
        // longer: what the user of the editor must know is that the script
        // did not run, and never will unless asked again.
        if (watcher->error().name() == QLatin1String(kKinloreBusy))
            return done(tr("Kinlore II is waiting for the user to answer a question, close a panel or store what "
                           "they are typing; nothing was run. Try again once they have.")
                            .toStdString());
        done(watcher->error().message().toStdString());
    });
}

// Takes down the workspaces and windows while the documents they refer to still exist; the
// documents go afterwards with entries_.
KXDocController::~KXDocController() {
    for (auto& entry : entries_) {
        entry->workspace.reset();
        entry->window.reset();
    }
}

// Judges by the name alone and does not touch the disk; openDocument checks separately that the
// path is not a directory.
bool KXDocController::isScriptFile(const fs::path& path) {
    return hasExtensionAmong(path.filename().string(), {"py", "klscpt"});
}

// Everything that does not end in exactly ".kplug" is taken for a format: "a.kplug" gives the
// plugin type, while "a.kfrmt" and a bare "a" give the format type.
std::string KXDocController::typeForPath(const fs::path& path) {
    return path.extension() == ".kplug" ? FormatDocument::pluginType : FormatDocument::formatType;
}

// Matches by address, not by file, so untitled documents are found too. Null means the document is
// not in the list, for instance because closeDocument has taken it out.
KXDocController::Entry* KXDocController::entryFor(const FormatDocument& document) const {
    for (const auto& entry : entries_)
        if (entry->document.get() == &document) return entry.get();
    return nullptr;
}

// The pointers come in the order the documents were opened and remain owned by the entries; they
// must not be kept past the closing of a document.
std::vector<FormatDocument*> KXDocController::documents() const {
    std::vector<FormatDocument*> result;
    for (const auto& entry : entries_) result.push_back(entry->document.get());
    return result;
}

FormatWindow* KXDocController::windowForDocument(const FormatDocument& document) const {
    const Entry* entry = entryFor(document);
    return entry ? entry->window.get() : nullptr;
}

// With alertsDeferred_ set, the alert is shown from the event loop after the caller has returned.
// The lambda holds its own copy of the callback and hangs on qApp, so it does not depend on this
// controller still existing.
void KXDocController::alert(const QString& message, const QString& information) const {
    if (!prompts_.alert) return;
    if (!alertsDeferred_) return prompts_.alert(message, information);
    QTimer::singleShot(0, qApp, [alert = prompts_.alert, message, information] { alert(message, information); });
}

// Scripts are opened inside the one script workspace, anything else as a package in a window of
// its own. On failure the user is alerted, the result is null, and *error gets the reason when the
// caller passed a place for it.
FormatDocument* KXDocController::openDocument(const fs::path& given, std::string* error) {
    std::error_code ignored;
    // Resolves links and dots so that two spellings of one file compare equal in the search below:
    // "/a/../b.kfrmt" and "/b.kfrmt" must not open two windows. When resolving fails the result is
    // empty, and the path is used as given.
    fs::path path = fs::weakly_canonical(given, ignored);
    if (path.empty()) path = given;
    if (isScriptFile(path) && !fs::is_directory(path, ignored)) {
        ScriptEditingDocument* workspace = openScriptEditor();
        ScriptWorkspace* commands = workspaceCommands();
        if (!workspace || !commands) return nullptr;
        if (!commands->openScriptAtPath(path, false)) {
            if (error) *error = "The script could not be read.";
            alert(tr("The document \u201c%1\u201d could not be opened.").arg(QString::fromStdString(path.filename().string())),
                  tr("The selected script file could not be opened."));
            return nullptr;
        }
        return workspace;
    }
    // A package that is already open is only brought forward; a second document on the same files
    // would compete with the first on saving. Untitled documents have no file and never match.
    for (const auto& entry : entries_) {
        if (entry->document->fileURL() == path) {
            bringForward(*entry);
            return entry->document.get();
        }
    }
    auto document = std::make_unique<FormatDocument>(&images_);
    std::string reason;
    // The document is read before it gets an entry, so a failed read leaves no window behind and
    // nothing to undo.
    if (!document->readFromURL(path, typeForPath(path), &reason)) {
        if (error) *error = reason;
        alert(tr("The document \u201c%1\u201d could not be opened.").arg(QString::fromStdString(path.filename().string())),
              QString::fromStdString(reason));
        return nullptr;
    }
    Entry& entry = addEntry(std::move(document));
    entry.window->show();
    entry.window->initialSelect();
    bringForward(entry);
    emit documentShown();
    return entry.document.get();
}

// Kind 1 is an extension, and every other number is a format; the New items of the menu pass 0 and
// 1.
std::string KXDocController::defaultType(int kind) {
    return kind == 1 ? FormatDocument::pluginType : FormatDocument::formatType;
}

// The kind is reduced to 0 or 1 before it is remembered, so a call with 5 stores 0 and makes a
// format. As in openDocument, the entry is added only once the document has been set up.
FormatDocument* KXDocController::openNewEditorDocument(int kind) {
    currentType_ = kind == 1 ? 1 : 0;
    auto document = std::make_unique<FormatDocument>(&images_);
    std::string reason;
    if (!document->initWithType(defaultType(currentType_), &reason)) {
        alert(currentType_ == 1 ? tr("A new extension could not be made.") : tr("A new format could not be made."),
              QString::fromStdString(reason));
        return nullptr;
    }
    Entry& entry = addEntry(std::move(document));
    entry.window->show();
    entry.window->initialSelect();
    bringForward(entry);
    emit documentShown();
    return entry.document.get();
}

// Builds the window with its menus and connections and puts the entry in the list, but leaves
// showing it to the caller. The connected lambdas hold a plain reference to the document, so it
// must outlive the window.
KXDocController::Entry& KXDocController::addEntry(std::unique_ptr<FormatDocument> document) {
    auto entry = std::make_unique<Entry>();
    entry->document = std::move(document);
    entry->window = std::make_unique<FormatWindow>(*entry->document);
    FormatDocument& opened = *entry->document;
    FormatWindow& window = *entry->window;
    buildFileMenu(window, opened);
    // The File menu comes first in the bar.
    QList<QAction*> menus = window.menuBar()->actions();
    // buildFileMenu appends its menu, so File is the last one at this point. Nothing may add a
    // menu between that call and this move, or the wrong menu would go to the front; the Help menu
    // is therefore added after it.
    if (menus.size() > 1) {
        QAction* file = menus.last();
        window.menuBar()->removeAction(file);
        window.menuBar()->insertAction(menus.first(), file);
    }
    EditorHelpMenu::shared().addTo(window);
    if (decorate_) decorate_(window);
    // Lets eventFilter see when the window is activated and when it is asked to close.
    window.installEventFilter(this);
    connect(&window, &FormatWindow::documentChanged, this, [this, &opened] { updateWindow(opened); });
    connect(&window, &FormatWindow::saveAndRunRequested, this, [this, &opened] { saveAndRunCmd(opened); });
    connect(&window, &FormatWindow::previewRequested, this, [this, &opened](int tag) { previewInBrowser(opened, tag); });
    // The local entry is empty after this move. The references opened and window stay good,
    // because the objects they name are on the heap and do not move.
    entries_.push_back(std::move(entry));
    WindowCascade::setWindowFrameAutosaveNameOrCascade(&window, "GEDCOMEditorWindow");
    // Must follow the push_back: updateWindow finds the window through entries_ and does nothing
    // for a document that is not listed.
    updateWindow(opened);
    return *entries_.back();
}

// Recognises the workspace by the type of its document. openScriptEditor reuses the one found
// here, which is what keeps it to a single workspace.
ScriptEditingDocument* KXDocController::theScriptEditor() const {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (auto* workspace = dynamic_cast<ScriptEditingDocument*>((*entry)->document.get())) return workspace;
    return nullptr;
}

// Null when no workspace is open, and also while openScriptEditor is still between adding the
// entry and creating its commands.
ScriptWorkspace* KXDocController::workspaceCommands() const {
    const ScriptEditingDocument* workspace = theScriptEditor();
    const Entry* entry = workspace ? entryFor(*workspace) : nullptr;
    return entry ? entry->workspace.get() : nullptr;
}

// Shows the existing workspace or builds one. The new one gets its commands after addEntry, since
// they need the window made there.
ScriptEditingDocument* KXDocController::openScriptEditor() {
    if (ScriptEditingDocument* workspace = theScriptEditor()) {
        FormatWindow* window = windowForDocument(*workspace);
        window->show();
        window->raise();
        window->activateWindow();
        return workspace;
    }
    auto document = std::make_unique<ScriptEditingDocument>();
    ScriptEditingDocument& workspace = *document;
    Entry& entry = addEntry(std::move(document));
    entry.workspace = std::make_unique<ScriptWorkspace>(workspace, *entry.window, UserDefaults::standard());
    ScriptWorkspace& commands = *entry.workspace;
    // A set savePath is the sign that workspacePrompts_ was supplied; otherwise the default
    // dialogs for this window are used.
    ScriptWorkspace::Prompts prompts = workspacePrompts_.savePath ? workspacePrompts_
                                                                  : ScriptWorkspace::defaultPrompts(entry.window.get());
    // Replaced in either case, so a script run from the workspace takes the same way to Kinlore II
    // as an extension run by saveAndRunCmd.
    prompts.runScript = prompts_.runScriptInKinlore;
    commands.setPrompts(std::move(prompts));
    // These lambdas refer to the command object, so closeDocument clears them before it destroys
    // that object.
    entry.window->setWorkspaceCommands({[&commands] { commands.newScript(); }, [&commands] { commands.closeScript(); }});
    connect(&commands, &ScriptWorkspace::documentChanged, this, [this, &workspace] { updateWindow(workspace); });
    updateWindow(workspace);
    entry.window->show();
    emit documentShown();
    commands.loadScriptWorkSpace();
    return &workspace;
}

// Each chosen path is tried on its own: one that fails raises its alert and the rest are still
// opened.
void KXDocController::openDocumentFromPanel() {
    if (!prompts_.openPaths) return;
    for (const fs::path& path : prompts_.openPaths()) openDocument(path);
}

// Brings title, modified mark and commands in line with the document. It has to be called after
// whatever changes the file or the edited state.
void KXDocController::updateWindow(FormatDocument& document) {
    FormatWindow* window = windowForDocument(document);
    if (!window) return;
    const QString name = document.isScriptEditor() ? tr("Script Editing Workspace")
                         : document.fileURL()  ? QString::fromStdString(document.fileURL()->filename().string())
                                               : tr("Untitled");
    // Qt shows its modified mark in the place of "[*]" and needs the placeholder for
    // setWindowModified to have an effect; closeDocument strips it again for its question.
    window->setWindowTitle(name + "[*]");
    window->setWindowModified(document.isDocumentEdited());
    // A first save enables the commands that need a file.
    window->validateCommands();
}

// Matters only when a document is saved over its own package. A first save, or a Save As to
// another place, returns true at once, as there is nothing there that this document was read from.
// False means that the save must not go on.
bool KXDocController::takeChangesOnDisk(FormatDocument& document, const fs::path& path) {
    if (!document.fileURL() || PackageSwap::packagePath(path) != *document.fileURL()) return true;
    FormatWindow* window = windowForDocument(document);
    // Without a callback to ask with, the answer is Cancel, so the save stops and the other
    // program's text is not overwritten unasked.
    const auto ask = [this](const std::string& file) {
        return prompts_.askOverwrite
                   ? prompts_.askOverwrite(tr("The file '%1' has been changed by another program since it was "
                                              "opened or saved here.")
                                               .arg(QString::fromStdString(file)),
                                           tr("Save writes your version over it; Don\u2019t Save takes the "
                                              "version on disk in its place."))
                   : SaveAnswer::Cancel;
    };
    // Another program changed a file of the package: its text is not
    // overwritten unasked. Untouched here, the item takes the file's text;
    // with changes of its own the user says which text wins.
    for (const auto& item : document.changedOnDisk()) {
        // Say the known disk text is "A" and another program has written "B". If the item here
        // still holds "A", no question is asked and "B" is read in. If it holds "C", the user
        // decides: Save keeps "C" for the coming write, Don't Save reads "B".
        SaveAnswer answer = SaveAnswer::DontSave;
        if (item->diskText() && item->text() != *item->diskText()) answer = ask(item->name());
        // Items already read again in earlier rounds keep the text from disk; a Cancel stops the
        // save but does not turn them back.
        if (answer == SaveAnswer::Cancel) return false;
        if (answer == SaveAnswer::Save) continue;
        if (!document.readAgain(item)) {
            alert(tr("The file '%1' could not be read again.").arg(QString::fromStdString(item->name())),
                  QString::fromStdString(document.fileOf(*item, path)->string()));
            return false;
        }
        // Needed only for the item on display, where the window would otherwise go on showing the
        // text that was just replaced.
        if (window && document.currentTemplate() == item) window->reloadDisplay();
    }
    // The editing settings, which Kinlore II writes when its Preferences
    // change the format in use, are settings one by one: what was changed
    // here goes over the file, what only Kinlore II changed stays; where
    // both changed one setting the user is asked as for a text, and Don't
    // Save takes the file's settings whole. A file left damaged (a
    // writer's crash, a hand edit), or holding no settings at all, has
    // nothing to take and does not stop the save: it stays as it is, and
    // after the save the user may have this window's settings written in
    // its place.
    if (document.editingChangedOnDisk()) {
        if (!document.editingOnDiskReads()) {
            // writeTo picks this mark up after the call and, once the rest is saved, leads the
            // user to offerEditingOverDamaged.
            document.setEditingLeftOnDisk(true);
            return true;
        }
        // The answer starts as Save when settings were changed here and is put to the user only
        // where both sides changed the same one. With a font changed here and a colour changed on
        // disk, nothing is asked and takeEditingOnDisk gets true; with changes on disk alone it
        // gets false.
        SaveAnswer answer = document.editingChangedHere() ? SaveAnswer::Save : SaveAnswer::DontSave;
        if (document.editingChangedOnBothSides()) answer = ask(EditingPrefs::fileName);
        if (answer == SaveAnswer::Cancel) return false;
        if (!document.takeEditingOnDisk(answer == SaveAnswer::Save)) {
            alert(tr("The file '%1' could not be read again.").arg(QString::fromUtf8(EditingPrefs::fileName)),
                  QString::fromStdString((path / EditingPrefs::fileName).string()));
            return false;
        }
        const auto current = document.currentTemplate();
        if (window && current && (current->type() == EditingColorsType || current->type() == EditingFontsType ||
                                  current->type() == EditingPropertiesType))
            window->reloadDisplay();
    }
    return true;
}

// The common end of Save and Save As for packages. The text still in the window goes into the
// document first, since both the comparison with the disk and the write work on the document.
bool KXDocController::writeTo(FormatDocument& document, const fs::path& path) {
    if (FormatWindow* window = windowForDocument(document)) window->saveCurrentTemplate();
    // Clears what an earlier save may have left, so the value read below comes from this round of
    // takeChangesOnDisk.
    document.setEditingLeftOnDisk(false);
    if (!takeChangesOnDisk(document, path)) return false;
    // Kept in a local because the mark is cleared right after the write, on success and failure
    // alike.
    const bool editingLeft = document.editingLeftOnDisk();
    std::string error;
    const bool saved = document.saveToURL(path, &error);
    document.setEditingLeftOnDisk(false);
    if (!saved) {
        alert(tr("The document \u201c%1\u201d could not be saved.")
                  .arg(QString::fromStdString(PackageSwap::packagePath(path).filename().string())),
              QString::fromStdString(error));
        return false;
    }
    // Must come before offerEditingOverDamaged, which marks the document as edited again when the
    // settings stay unwritten. The window is updated last, so that it shows the final state.
    document.updateChangeCount(false);
    const bool whole = !editingLeft || offerEditingOverDamaged(document);
    updateWindow(document);
    // Can be false although the package was written: the settings were left out, and a close or
    // run waiting on this save should not go ahead.
    return whole;
}

// Called after the rest of the package has been saved. True only if the user agreed and the
// settings were written; a missing callback counts as a refusal.
bool KXDocController::offerEditingOverDamaged(FormatDocument& document) {
    const QString file = QString::fromUtf8(EditingPrefs::fileName);
    const QString information = tr("It is damaged or holds no settings, and was left as it is; the rest of the "
                                   "format was saved. Overwrite writes the settings of this window in its place.");
    if (prompts_.askWriteOverDamaged &&
        prompts_.askWriteOverDamaged(tr("The file '%1' could not be read again.").arg(file), information)) {
        std::string why;
        if (document.writeEditingOverDisk(&why)) return true;
        alert(tr("The file '%1' could not be written.").arg(file), QString::fromStdString(why));
    }
    // The window's settings are in no file: they are what is left to save,
    // and what was to follow the save (a close, a run) does not.
    document.updateChangeCount(true);
    return false;
}

// The workspace saves through its own commands; a package without a file yet is sent on to
// saveDocumentAs.
bool KXDocController::saveDocument(FormatDocument& document) {
    if (const Entry* entry = entryFor(document); entry && entry->workspace) return entry->workspace->saveDocument();
    if (!document.fileURL()) return saveDocumentAs(document);
    return writeTo(document, *document.fileURL());
}

bool KXDocController::saveDocumentAs(FormatDocument& document) {
    if (const Entry* entry = entryFor(document); entry && entry->workspace) return entry->workspace->saveDocumentAs();
    if (!prompts_.savePath) return false;
    const bool extension = document.fileType() == FormatDocument::pluginType;
    const QString suggested = document.fileURL() ? QString::fromStdString(document.fileURL()->string())
                              : extension        ? tr("Untitled.kplug")
                                                 : tr("Untitled.kfrmt");
    std::optional<fs::path> path = prompts_.savePath(suggested);
    if (!path) return false;
    // Kinlore II knows a package by its extension.
    const std::string wanted = extension ? ".kplug" : ".kfrmt";
    fs::path package = PackageSwap::packagePath(*path);
    // The extension is appended, not exchanged: for a format, a package path ending in "Report.v2"
    // becomes "Report.v2.kfrmt", and one ending in "a.kplug" becomes "a.kplug.kfrmt".
    if (package.extension() != wanted) package += wanted;
    // The user answered the save panel for the path it returned, but the added extension can make
    // the target a different one. Both paths are therefore passed on along with the question about
    // replacing, and a refusal ends here with nothing written.
    if (!FilePanel::mayWriteInstead(*path, package,
                                    tr("Replacing it puts this document in its place; what it holds now is lost."),
                                    prompts_.askReplace))
        return false;
    return writeTo(document, package);
}

// Reached from the menu and from the window's own signal, so the command is checked again here. A
// package is run from disk, which is why the save must succeed and leave a file first.
void KXDocController::saveAndRunCmd(FormatDocument& document) {
    FormatWindow* window = windowForDocument(document);
    if (!window || !validateCommandTag(SaveAndRunTag, window->commandState()).enabled) {
        QApplication::beep();
        return;
    }
    if (const Entry* entry = entryFor(document); entry && entry->workspace) return entry->workspace->saveAndRun();
    if (!saveDocument(document) || !document.fileURL()) return;
    const fs::path package = *document.fileURL();
    // An extension is run over the session bus and its result arrives later; a format is handed to
    // Kinlore II by starting the program with the package as argument.
    if (document.fileType() == FormatDocument::pluginType) {
        // The answer can come long after this method has returned, so the controller is held by a
        // QPointer and a late answer is dropped if it is gone. Nullopt is success and shows
        // nothing.
        auto failed = [self = QPointer<KXDocController>(this)](std::optional<std::string> error) {
            if (!self || !error) return;
            self->alert(tr("The script to run the selected script in Kinlore II failed."),
                        error->empty() ? tr("Unspecified error") : QString::fromStdString(*error));
        };
        if (!prompts_.runScriptInKinlore) return failed(std::string());
        prompts_.runScriptInKinlore(package, failed);
        return;
    }
    // A launch that fails once is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (prompts_.openInKinlore && prompts_.openInKinlore(package)) return;
    AppAlerts::simpleOKAlert("The application Kinlore II could not be launched", "Running a format requires Kinlore II",
                             window, AlertButtons::Critical);
}

// The file opened is the current item inside the package, so the document is saved first; with the
// package "/x/a.kfrmt" and the item "page.html" that is "/x/a.kfrmt/page.html".
void KXDocController::previewInBrowser(FormatDocument& document, int tag) {
    FormatWindow* window = windowForDocument(document);
    if (!window || !validateCommandTag(tag, window->commandState()).enabled) {
        QApplication::beep();
        return;
    }
    const bool alternate = tag == PreviewOtherTag;
    // The option is on only for the save below and is taken back whether or not that save
    // succeeded.
    if (alternate) document.setVirtualOption(true);
    const bool saved = saveDocument(document);
    const auto current = document.currentTemplate();
    if (saved && current && document.fileURL() && prompts_.openFile) prompts_.openFile(*document.fileURL() / current->name());
    if (alternate) {
        document.setVirtualOption(false);
        // The package on disk holds the alternate style sheet: the next
        // save must write the regular one.
        document.updateChangeCount(true);
        updateWindow(document);
    }
}

// Stamps the entry itself and does not wait for the activation event, so frontDocument already
// gives the right answer when the window is not active yet.
void KXDocController::bringForward(Entry& entry) {
    entry.forward = ++forwardCount_;
    entry.window->raise();
    entry.window->activateWindow();
}

FormatDocument* KXDocController::frontDocument() const {
    // Not the active window alone: a command that comes while another
    // program is in front finds none, and a package just opened for the
    // command may not be active yet.
    const Entry* front = nullptr;
    // The highest stamp wins: of 3, 7 and 5 it is the entry with 7. On equal stamps, such as
    // windows that still have 0, the one opened later is taken. The workspace is passed over, so
    // the result is null when no package is open.
    for (const auto& entry : entries_)
        if (!entry->workspace && (!front || entry->forward >= front->forward)) front = entry.get();
    return front ? front->document.get() : nullptr;
}

// True means the document is no longer open, also when it was not in the list to begin with; false
// means the user or a failed save kept it open, and a quit stops there.
bool KXDocController::closeDocument(FormatDocument& document) {
    Entry* entry = entryFor(document);
    if (!entry) return true;
    // Text still in the window must reach the document before the check for edits, or the last
    // typing would be missed by the question and by the save.
    entry->window->saveCurrentTemplate();
    if (entry->workspace) {
        if (!entry->workspace->canClose()) return false;
        entry->workspace->saveWorkSpaceSettings();
    } else if (document.isDocumentEdited() && prompts_.askSaveChanges) {
        const QString name = entry->window->windowTitle().remove("[*]");
        switch (prompts_.askSaveChanges(name)) {
        case SaveAnswer::Cancel: return false;
        case SaveAnswer::Save:
            // A save that fails or is cancelled keeps the document open, so its changes are not
            // lost.
            if (!saveDocument(document)) return false;
            break;
        case SaveAnswer::DontSave: break;
        }
    }
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& candidate) { return candidate.get() == entry; });
    // The entry leaves the list before anything is taken down, so lookups made from here on no
    // longer find the closing document.
    std::unique_ptr<Entry> gone = std::move(*found);
    entries_.erase(found);
    // Cleared ahead of the workspace, because the window's commands refer to it.
    gone->window->setWorkspaceCommands({});
    gone->workspace.reset();
    // Events the window still gets while it is hidden and deleted no longer come to this
    // controller.
    gone->window->removeEventFilter(this);
    gone->window->hide();
    // The window may be running this very close from its own menu.
    FormatWindow* window = gone->window.release();
    FormatDocument* closed = gone->document.release();
    // The window goes first, since it refers to the document. The timer hangs on qApp, so both are
    // freed even if the controller is destroyed before it fires.
    QTimer::singleShot(0, qApp, [window, closed] {
        delete window;
        delete closed;
    });
    return true;
}

bool KXDocController::quit() {
    // Closing windows from inside a dialog's loop would leave its code on
    // what was closed: the quit comes from the main loop.
    if (!quitRequest_->mayActNow()) return false;
    // Held until the function returns, so it spans both the closing of the documents and the
    // signal.
    const MainLoopRequest::Acting acting;
    if (!closeAllDocuments()) return false;
    emit quitRequested();
    return true;
}

// Works from the newest entry back and looks at the end of the list afresh each time, since
// closeDocument removes the entry. If one document refuses, those already closed stay closed.
bool KXDocController::closeAllDocuments() {
    while (!entries_.empty())
        if (!closeDocument(*entries_.back()->document)) return false;
    return true;
}

// The actions keep a plain pointer to the document; that holds because the window, and its menu
// with it, is deleted before the document.
void KXDocController::buildFileMenu(FormatWindow& window, FormatDocument& document) {
    QMenu* menu = window.menuBar()->addMenu(tr("&File"));
    FormatDocument* target = &document;
    addNewAndOpenItems(*menu);
    menu->addSeparator();
    menu->addAction(tr("Close"), QKeySequence::Close, this, [this, target] { closeDocument(*target); });
    menu->addAction(tr("Save"), QKeySequence::Save, this, [this, target] { saveDocument(*target); });
    menu->addAction(tr("Save As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                    [this, target] { saveDocumentAs(*target); });
    QAction* saveAndRun = menu->addAction(tr("Save and Run"), QKeySequence(Qt::CTRL | Qt::Key_R), this,
                                          [this, target] { saveAndRunCmd(*target); });
    // The same tag that saveAndRunCmd checks against the window's command state.
    saveAndRun->setData(SaveAndRunTag);
    window.addCommand(saveAndRun);
    menu->addSeparator();
    menu->addAction(tr("Quit"), quitKeys(), this, [this] { quit(); });
}

// These items depend on no particular document, so they can be put in any menu; the number stored
// in each New item is the kind it passes to openNewEditorDocument.
void KXDocController::addNewAndOpenItems(QMenu& menu) {
    QAction* newFormat = menu.addAction(tr("New Format"), QKeySequence::New, this, [this] { openNewEditorDocument(0); });
    newFormat->setData(0);
    QAction* newExtension = menu.addAction(tr("New Extension"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this,
                                           [this] { openNewEditorDocument(1); });
    newExtension->setData(1);
    menu.addAction(tr("Open..."), QKeySequence::Open, this, [this] { openDocumentFromPanel(); });
    menu.addAction(tr("Script Editing Workspace"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this,
                   [this] { openScriptEditor(); });
}

bool KXDocController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // The stamp also follows windows the user activates directly, without bringForward; the
        // event then goes on to the window as usual.
        for (const auto& entry : entries_)
            if (entry->window.get() == watched) entry->forward = ++forwardCount_;
    }
    if (event->type() == QEvent::Close) {
        for (const auto& entry : entries_) {
            if (entry->window.get() == watched) {
                // Once a document has closed, its window is already hidden and waiting to be
                // deleted, so the event is consumed in either case and ignored only on a refusal.
                // Returning at once is necessary: closeDocument has erased from entries_, and the
                // loop must not go on over it.
                if (!closeDocument(*entry->document)) event->ignore();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kl
