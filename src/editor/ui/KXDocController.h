#pragma once
// KXDocController: Kinlore Editor's document controller, the part of the
// desktop's document framework Linux does not give: File ▸ Open…, Save,
// Save As…, Close and Quit over one FormatDocument per package, each shown
// in its FormatWindow titled with the package's name and the edited mark.
// Before an edited document goes it asks Save / Don't Save / Cancel.
//
// The questions and panels go through Prompts, which the program fills
// with dialogs and tests with answers.
//
// Ownership: owns the open documents and their windows (the window goes
// first). Main thread only.
#include <QDBusConnection>
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/QtImagePort.h"
#include "editor/ui/ScriptWorkspace.h"

class QMainWindow;
class QMenu;
class QWidget;

namespace kl {

class FormatDocument;
class FormatWindow;
class MainLoopRequest;
class ScriptEditingDocument;

class KXDocController : public QObject {
    Q_OBJECT
public:
    enum class SaveAnswer { Save, DontSave, Cancel };
    struct Prompts {
        std::function<std::vector<std::filesystem::path>()> openPaths;
        // Save As: the suggested name; nullopt when cancelled.
        std::function<std::optional<std::filesystem::path>(const QString& suggested)> savePath;
        std::function<SaveAnswer(const QString& name)> askSaveChanges;
        // A file of the package was changed by another program and here
        // too: Save writes this version, Don't Save takes the file's.
        std::function<SaveAnswer(const QString& message, const QString& information)> askOverwrite;
        // A file of the package that another program left damaged, kept
        // as it was by a save: true writes this version in its place.
        std::function<bool(const QString& message, const QString& information)> askWriteOverDamaged;
        // Save As to a name the panel did not ask about (the package's
        // extension added to the name typed) where something is already:
        // true replaces it.
        std::function<bool(const QString& message, const QString& information)> askReplace;
        std::function<void(const QString& message, const QString& information)> alert;
        // Asks the desktop to open a package with Kinlore II; false when it
        // could not be started.
        std::function<bool(const std::filesystem::path& package)> openInKinlore;
        // Asks Kinlore II to run the extension or script at a path and
        // returns at once (Kinlore II may first have to start); `done` is
        // told later on the main thread: nullopt when it ran, else the
        // error's brief message ("" when none was given).
        std::function<void(const std::filesystem::path& path, ScriptWorkspace::Prompts::RunDone done)>
            runScriptInKinlore;
        // Opens a file with the desktop's default application for it.
        std::function<void(const std::filesystem::path& file)> openFile;
    };

    explicit KXDocController(QObject* parent = nullptr);
    ~KXDocController() override;

    void setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }
    // While set, alerts wait for the next turn of the event loop: a caller
    // on the bus gets its answer without waiting for the user.
    void setAlertsDeferred(bool deferred) { alertsDeferred_ = deferred; }
    // The questions of the script workspace; its Save and Run goes through
    // runScriptInKinlore above.
    void setWorkspacePrompts(ScriptWorkspace::Prompts prompts) { workspacePrompts_ = std::move(prompts); }

    // The program's runScriptInKinlore, over the connection given: Kinlore
    // II's RunScript, its answer told to `done` on the calling thread while
    // `context` lives. A refusal to run it because Kinlore II's user has a
    // question or panel up is told as such: nothing was run.
    static void runInKinlore(QDBusConnection bus, const std::filesystem::path& path, QObject* context,
                             ScriptWorkspace::Prompts::RunDone done);

    // "WEXKinlorePlugIn" for a ".kplug", else "WEXKinloreFormat".
    static std::string typeForPath(const std::filesystem::path& path);

    // Whether a file is a script the workspace edits (".py", ".klscpt").
    static bool isScriptFile(const std::filesystem::path& path);

    // Opens and shows a package; an open one is brought forward. A script
    // file opens in the script workspace, which is answered. nullptr when
    // it could not be read (alerted; `error` gets the reader's text).
    FormatDocument* openDocument(const std::filesystem::path& path, std::string* error = nullptr);
    void openDocumentFromPanel();
    // File > New Format and New Extension: an untitled document of the kind
    // (1 an extension, anything else a format) made from the empty
    // package of the resources and shown; nullptr when that could not be
    // read (alerted).
    FormatDocument* openNewEditorDocument(int kind);
    // "WEXKinlorePlugIn" for kind 1, else "WEXKinloreFormat".
    static std::string defaultType(int kind);
    // Run on every document window once its File menu is there (the
    // program adds its Help menu).
    void setWindowDecorator(std::function<void(QMainWindow& window)> decorate) { decorate_ = std::move(decorate); }
    // The File menu's items that need no document: New Format, New
    // Extension, Open..., Script Editing Workspace; shared with the start
    // window.
    void addNewAndOpenItems(QMenu& menu);
    bool saveDocument(FormatDocument& document);
    bool saveDocumentAs(FormatDocument& document);
    // False when the user cancelled or a save failed.
    bool closeDocument(FormatDocument& document);
    bool closeAllDocuments();
    // File ▸ Quit: closes every document, asking about unsaved changes, and
    // asks the program to end; false when the user kept one open. Asked for
    // from a dialog's or a question's loop, it ends those loops first and
    // comes back from the main loop (MainLoopRequest): false for now.
    bool quit();
    // Saves, then opens a format in Kinlore II or has it run an extension.
    void saveAndRunCmd(FormatDocument& document);
    // Saves and opens the current documentation page; tag 3013 saves it
    // with the alternate help style sheet and leaves the document changed,
    // so that the next save writes the regular one again.
    void previewInBrowser(FormatDocument& document, int tag);
    // The document scripting commands are sent to: the package whose
    // window was opened or activated last (a package opened again counts as
    // opened); nullptr when none is open.
    FormatDocument* frontDocument() const;

    // The one script workspace, made and shown when needed; its window is
    // titled "Script Editing Workspace" and reopens the remembered scripts.
    ScriptEditingDocument* openScriptEditor();
    ScriptEditingDocument* theScriptEditor() const;
    ScriptWorkspace* workspaceCommands() const;

    std::vector<FormatDocument*> documents() const;
    FormatWindow* windowForDocument(const FormatDocument& document) const;
    void updateWindow(FormatDocument& document);

signals:
    void quitRequested();
    // A document window was shown.
    void documentShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry;
    Entry* entryFor(const FormatDocument& document) const;
    Entry& addEntry(std::unique_ptr<FormatDocument> document);
    void buildFileMenu(FormatWindow& window, FormatDocument& document);
    void bringForward(Entry& entry);
    void alert(const QString& message, const QString& information) const;
    bool writeTo(FormatDocument& document, const std::filesystem::path& path);
    // Before a save in place: files another program changed are taken in
    // or, where this window changed them too, the user decides; settings
    // another program left damaged are left to the save to carry as they
    // are. False when the user cancelled or a file could not be read again.
    bool takeChangesOnDisk(FormatDocument& document, const std::filesystem::path& path);
    // After a save that carried a damaged "Editing.plist": the user may have
    // the window's settings written in its place; false when they stay
    // unsaved.
    bool offerEditingOverDamaged(FormatDocument& document);

    QtImagePort images_;
    MainLoopRequest* quitRequest_;
    Prompts prompts_;
    ScriptWorkspace::Prompts workspacePrompts_;
    std::vector<std::unique_ptr<Entry>> entries_;
    bool closing_ = false;
    bool alertsDeferred_ = false;
    int currentType_ = 0;
    // Counts the times a window came forward; each entry keeps its last.
    unsigned long forwardCount_ = 0;
    std::function<void(QMainWindow& window)> decorate_;
};

}  // namespace kl
