#pragma once
// DocController: the document controller of Kinlore II, the part of the
// desktop's document framework that Linux does not give: File ▸ New, Open…,
// Open Recent, Close, Save, Save As…, Revert and Quit over one
// GEDCOMDocument per file, each shown in the window its factory makes, with
// the document's name as title and the edited mark; it asks Save / Don't
// Save / Cancel before an edited document goes, keeps the Open Recent list
// and gives each document its Qt autosave timer. Each window takes the
// application's toolbar style, and its edited mark follows the document's
// change count (edits, undo and redo, saves).
//
// The questions and panels go through Prompts, which the application fills
// with dialogs and tests with answers.
//
// A read or a save runs on its document's worker while every window stays
// live; what comes after it (the window of a database read, the close
// after a Save, the quit after the last one) follows once it is taken in.
//
// Ownership: owns the open documents, those being read and their windows;
// the character-set question and the progress UI are borrowed.
// Thread: main thread.
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/RecentDocuments.h"
#include "foundation/UserDefaults.h"

class QMenu;
class QMessageBox;

namespace kl {

class CharacterSetQuestion;
class DocumentUI;
class GEDCOMDocument;

class DocController : public QObject {
    Q_OBJECT
public:
    enum class SaveAnswer { Save, DontSave, Cancel };

    struct Prompts {
        // Before an edited document closes: its display name.
        std::function<SaveAnswer(const QString& name)> askSaveChanges;
        // Save As: the suggested name; nullopt when cancelled.
        std::function<std::optional<std::filesystem::path>(const QString& suggested)> savePath;
        // Open…: the chosen files; empty when cancelled.
        std::function<std::vector<std::filesystem::path>()> openPaths;
        // Revert: true to drop the changes.
        std::function<bool(const QString& name)> confirmRevert;
        // The autosave question; true to save.
        std::function<bool()> confirmAutosave;
        // A save would replace a package another program changed since it
        // was read or saved: message and informative text; true to save
        // over it anyway.
        std::function<bool(const QString& message, const QString& information)> confirmSaveOverChanges;
        // Save As to a package the panel did not ask about (".gedpkg"
        // added to a name typed with another dot) where something is
        // already: message and informative text; true replaces it.
        std::function<bool(const QString& message, const QString& information)> confirmReplace;
        std::function<void(const QString& message, const QString& information)> alert;
    };
    // Makes the main window of a document that has just been read.
    using WindowFactory = std::function<std::unique_ptr<QMainWindow>(GEDCOMDocument&, DocController&)>;
    // A step's outcome, told once it is over: whether it went through
    // (saved, closed, every database closed).
    using Then = std::function<void(bool)>;
    // A read's outcome: the document opened (nullptr when it was not) and
    // the reader's reason ("" when the read was cancelled).
    using Opened = std::function<void(GEDCOMDocument*, const std::string& error)>;

    explicit DocController(UserDefaults& defaults = UserDefaults::standard(), QObject* parent = nullptr);
    ~DocController() override;

    // The one controller while it lives.
    static DocController* sharedDocumentController();

    void setPrompts(Prompts prompts);
    // The panels' alert of a failure: shown without taking the keyboard from
    // a user gone elsewhere, and closed when the controller goes.
    void tellFailure(const QString& message, const QString& information);
    void setWindowFactory(WindowFactory factory) { windowFactory_ = std::move(factory); }
    const WindowFactory& windowFactory() const { return windowFactory_; }
    void setCharacterSetQuestion(CharacterSetQuestion* question) { charsetQuestion_ = question; }
    // The wait and progress panel of reads and saves; nullptr polls without one.
    void setProgressUI(DocumentUI* ui) { progressUI_ = ui; }

    // "WEXKinloreFile" for a package (a folder or a ".gedpkg"), else "WEXGEDCOMFile".
    static std::string typeForPath(const std::filesystem::path& path);

    // ---- File menu
    // `forScript`: made by a script, it asks nobody for its first people.
    GEDCOMDocument* newDocument(bool forScript = false);
    // Opens and shows a file or package; an open one is brought forward.
    // The file is read on a worker; `opened` is told once the read is over.
    // A failure is alerted; a cancelled read tells nothing.
    void openDocument(const std::filesystem::path& path, Opened opened = {});
    // The same, telling a failure only to `opened`: the caller tells the
    // user in its own words.
    void openDocumentUntold(const std::filesystem::path& path, Opened opened);
    // One after the other; `then` once the last is over.
    void openDocuments(const std::vector<std::filesystem::path>& paths, std::function<void()> then = {});
    void openDocumentFromPanel();
    // Told false when the user cancelled or a save failed. A close asked
    // for while the database is read, saved or exported waits for its end.
    void closeDocument(GEDCOMDocument& document, Then then = {});
    void saveDocument(GEDCOMDocument& document, Then then = {});
    // An autosave of a package in place: what is stored, without ending
    // the typing in the document's windows.
    void autosaveDocument(GEDCOMDocument& document);
    void saveDocumentAs(GEDCOMDocument& document, Then then = {});
    // Save As without the panel (a script's save to a path): the package
    // gets ".gedpkg" when it lacks it; the reason goes to `ended`, nothing
    // is alerted.
    void saveDocumentTo(GEDCOMDocument& document, const std::filesystem::path& path,
                        std::function<void(bool done, const std::string& error)> ended);
    // Reverts once the database's read, save or export is over. A change,
    // or work begun on it (a save, an export, a merge, a consolidation),
    // while the saved version is read keeps the database as it is then.
    void revertDocument(GEDCOMDocument& document);
    // Quit's review of every open document; told false when one stays open.
    void closeAllDocuments(Then then);
    // What reads at once the files later starts have handed over that the
    // event loop has not taken in yet: the review runs it before it ends,
    // so that a file handed over as the last question was answered is
    // opened and asked about, as its sender was told it would be.
    void setArrivals(std::function<void()> takeIn) { arrivals_ = std::move(takeIn); }
    // Whether a file is being read to be opened.
    bool opening() const { return !reading_.empty(); }

    // ---- Open documents
    std::vector<GEDCOMDocument*> documents() const;
    GEDCOMDocument* documentForPath(const std::filesystem::path& path) const;
    bool hasDocumentsOfClass() const { return !entries_.empty(); }
    QMainWindow* windowForDocument(const GEDCOMDocument& document) const;
    QString displayName(const GEDCOMDocument& document) const;
    // Title and edited mark of the document's window.
    void updateWindow(GEDCOMDocument& document);

    // Where File ▸ Open… and Save As… start: the folder of the front
    // document's file, else the user's documents folder, else home.
    std::filesystem::path panelFolder() const;

    RecentDocuments& recentDocuments() { return recent_; }
    void noteNewRecentDocumentURL(const std::filesystem::path& path) { recent_.noteNewRecentDocumentURL(path); }

    // The File menu for a window; `document` is the window's own (or none).
    QMenu* buildFileMenu(QWidget* parent, GEDCOMDocument* document);

signals:
    // After a document was opened, made or closed.
    void documentsChanged();
    // File ▸ Quit.
    void quitRequested();
    // File ▸ Preferences… was chosen.
    void preferencesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry;
    Entry* entryFor(const GEDCOMDocument& document) const;
    // Shows the document's window: in front with the keyboard, or, for the
    // end of a read the user started earlier, by the rule of what comes up
    // by itself (`elsewhere`: the user has the keyboard elsewhere).
    GEDCOMDocument* install(std::unique_ptr<Entry> entry, QString name, std::optional<bool> elsewhere = {});
    std::unique_ptr<Entry> makeEntry();
    void remove(const GEDCOMDocument& document);
    // A step that takes the database away (a close, a revert) while an
    // operation of its own is under way (a read, a save, an export, a
    // merge), or from inside the wait of another (a report, a
    // consolidation), would take it from under that operation: true when
    // the step is left to once the operation is over, and is taken again
    // then.
    bool leftToAfterWork(GEDCOMDocument& document, std::function<void()> again);
    // Writes a package document over its package; a failure is alerted.
    void saveInPlace(GEDCOMDocument& document, Then then);
    void closeNext(Then then);
    GEDCOMDocument* nextToReview() const;
    // One close of a database at a time: asked for again while it runs
    // (a second click on the close button while a save is under way),
    // the close is not asked about twice; the second asker is told its end.
    void closeOnce(GEDCOMDocument& document, Then then);
    // Reads the next of the files opened together.
    void openNextQueued();
    void later(std::function<void()> step);
    void fillRecentMenu(QMenu* menu);
    QString untitledName();
    void alert(const QString& message, const QString& information) const;
    void tellHeldNotes(Entry& entry);

    UserDefaults& defaults_;
    RecentDocuments recent_;
    Prompts prompts_;
    WindowFactory windowFactory_;
    CharacterSetQuestion* charsetQuestion_ = nullptr;
    DocumentUI* progressUI_ = nullptr;
    std::vector<QPointer<QMessageBox>> failures_;
    std::vector<std::unique_ptr<Entry>> entries_;
    // Documents whose file is being read, before they are installed.
    std::vector<std::unique_ptr<Entry>> reading_;
    // Files opened together, read one after the other.
    std::vector<std::pair<std::filesystem::path, std::function<void()>>> queued_;
    bool readingQueued_ = false;
    // Set while the paths the user chose (in the Open panel, the Open
    // Recent menu) are taken in.
    bool answeringPanel_ = false;
    int untitledCount_ = 0;
    std::function<void()> arrivals_;
    // The databases being closed, each with whoever waits for its close's end.
    std::vector<std::pair<std::weak_ptr<GEDCOMDocument>, std::vector<Then>>> closing_;
};

}  // namespace kl
