#pragma once
// DocumentUI: what a document's reading and saving roads ask of the windows
// around it: the wait behind a progress panel, the index window's current
// type and its save hook, the autosave question and the alerts. Every
// answer has a window-free default, so tools and tests run a document
// without a GUI; the Qt layer overrides what it shows.
//
// Thread: main thread. runProgress and pauseIn return only once the task
// has stopped running (or, for pauseIn, after the time given).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/ExportLoss.h"
#include "document/KLProgress.h"

namespace kl {

class GEDCOMDocument;

class DocumentUI {
public:
    // What a save the windows run tells its caller once it is over: done,
    // or why not ("" when nothing was saved: a panel or question answered
    // Cancel).
    using SaveEnded = std::function<void(bool done, const std::string& error)>;

    virtual ~DocumentUI() = default;

    // Waits while the task runs, at most `seconds` (woken at once by the
    // task's end signal, else checking 30 times a second); answers whether
    // it still runs.
    virtual bool pauseIn(KLProgress& task, double seconds);
    // The modal progress panel: polls the task every `interval` seconds
    // until it stops. The default polls without a panel.
    virtual void runProgress(KLProgress& task, const std::string& title, const std::string& label,
                             double interval);
    // The panel of a task whose worker runs while the windows stay live (a
    // read, a save, an export): it comes up when the task still runs after
    // a moment, takes the keyboard from no window and holds none, polls the
    // task every `interval` seconds, and goes with the handle. Its Cancel,
    // where the task has one, is an ordinary button. The default shows
    // nothing.
    virtual std::shared_ptr<void> showProgress(KLProgress& task, const std::string& title,
                                               const std::string& label, double interval);

    // The index window's selected record type or album ("INDI" without one).
    virtual std::string currentType() { return "INDI"; }
    // Asked before Save, Save As, a close or a quit (never by an autosave):
    // the windows commit what is still being typed; false when a typed value
    // cannot be taken, and the save does not start.
    virtual bool endEditingBeforeSave() { return true; }
    // Whether the windows hold typing not yet committed (what
    // endEditingBeforeSave would commit).
    virtual bool valueBeingTyped() { return false; }
    // Told before a save starts (the source pane commits its text).
    virtual void documentWillSave() {}
    // A read finished; the GUI brings the index window forward.
    virtual void doneReading(GEDCOMDocument&) {}
    // The document's change count moved (an edit, an undo or redo, a save):
    // its window shows whether it is edited now.
    virtual void changeCountChanged(GEDCOMDocument&) {}
    // The model's read alert: message and optional informative text.
    virtual void showReadAlert(const std::vector<std::string>&) {}

    // An export's alert: critical for a failure, informational for a note
    // on a finished export. The default logs it.
    virtual void exportAlert(GEDCOMDocument& document, const std::string& message, const std::string& information,
                             bool critical);

    // The export's set cannot hold some characters: true to export in UTF-8
    // instead, false to write nothing. The default writes nothing.
    virtual bool exportInUTF8Instead(GEDCOMDocument&, const ExportLoss&) { return false; }

    // "Would you like to save your recent changes now?"; true to save.
    virtual bool confirmAutosave() { return true; }
    // The package a save would replace was changed on disk by another
    // program since the document read or saved it; true to save over it
    // anyway. Without a window to ask in, the other program's package stays.
    virtual bool confirmSaveOverChanges(GEDCOMDocument&, const std::string& /*message*/,
                                        const std::string& /*informative*/) {
        return false;
    }
    // The Save command; the default saves a package document in place (a
    // document read from a plain file waits for the GUI's save panel).
    // `ended`, when given, is told once the save is over.
    virtual void saveDocument(GEDCOMDocument& document, SaveEnded ended = {});
    // The autosave's save of a package in place: what is stored, and
    // nothing of what the windows still hold typed.
    virtual void autosaveDocument(GEDCOMDocument& document) { DocumentUI::saveDocument(document); }
    // Held while the autosave's question is up: it leaves a value being
    // typed as it is, and its field has the keyboard back afterwards as the
    // user left it (caret, selection, focus).
    virtual std::shared_ptr<void> keepTypingAsItIs() { return nullptr; }
    // A script's save to a path: the document becomes that package, as
    // after Save As. The default saves it there; `ended` is told once it
    // is over, with the reason when it could not.
    virtual void saveDocumentTo(GEDCOMDocument& document, const std::filesystem::path& path, SaveEnded ended);

    // The one window-free instance.
    static DocumentUI& headless();
};

}  // namespace kl
