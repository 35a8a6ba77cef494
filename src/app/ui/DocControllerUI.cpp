/*
 * Answers an open document's requests for user interaction by passing each one on to the document
 * controller, to the progress UI or to a callback given at construction, or by raising an alert
 * itself. The progress UI and the callbacks may be absent; a request then falls to the DocumentUI
 * base or to a fixed answer. Saves and edited-mark updates go straight to the controller, which
 * must outlive this object because only a reference is held.
 */
#include "app/ui/DocControllerUI.h"

#include "app/ui/AppAlerts.h"
#include "app/ui/DocController.h"

namespace kl {

DocControllerUI::DocControllerUI(DocController& controller, DocumentUI* progress, std::function<bool()> confirmAutosave,
                                 std::function<void(const std::vector<std::string>&)> readAlert,
                                 SaveOverChanges confirmSaveOverChanges)
    : controller_(controller),
      progress_(progress),
      confirmAutosave_(std::move(confirmAutosave)),
      readAlert_(std::move(readAlert)),
      confirmSaveOverChanges_(std::move(confirmSaveOverChanges)) {}

// The progress pointer is borrowed and may be null; the base class then handles the wait, as in
// the two progress methods that follow.
bool DocControllerUI::pauseIn(KLProgress& task, double seconds) {
    return progress_ ? progress_->pauseIn(task, seconds) : DocumentUI::pauseIn(task, seconds);
}

void DocControllerUI::runProgress(KLProgress& task, const std::string& title, const std::string& label,
                                  double interval) {
    if (progress_)
        progress_->runProgress(task, title, label, interval);
    else
        DocumentUI::runProgress(task, title, label, interval);
}

std::shared_ptr<void> DocControllerUI::showProgress(KLProgress& task, const std::string& title,
                                                    const std::string& label, double interval) {
    return progress_ ? progress_->showProgress(task, title, label, interval)
                     : DocumentUI::showProgress(task, title, label, interval);
}

// With no callback there is nobody to ask, so the autosave goes ahead.
bool DocControllerUI::confirmAutosave() { return confirmAutosave_ ? confirmAutosave_() : true; }

// The callback's signature has no document, so only the two texts reach it; the base version
// receives all three.
bool DocControllerUI::confirmSaveOverChanges(GEDCOMDocument& document, const std::string& message,
                                             const std::string& informative) {
    return confirmSaveOverChanges_ ? confirmSaveOverChanges_(message, informative)
                                   : DocumentUI::confirmSaveOverChanges(document, message, informative);
}

void DocControllerUI::saveDocument(GEDCOMDocument& document, SaveEnded ended) {
    // What the Save command tells of its end: done, or a failure already
    // alerted to the user.
    controller_.saveDocument(document, [ended = std::move(ended)](bool saved) {
        // The caller may pass no handler. The message is left empty even on failure, so that the
        // caller does not alert a second time.
        if (ended) ended(saved, "");
    });
}

void DocControllerUI::autosaveDocument(GEDCOMDocument& document) { controller_.autosaveDocument(document); }

// The effect is tied to the returned object's life, so the caller must hold it while the alert is
// up. A shared_ptr<void> made this way still runs the OverTyping destructor on release.
std::shared_ptr<void> DocControllerUI::keepTypingAsItIs() { return std::make_shared<AppAlerts::OverTyping>(); }

void DocControllerUI::saveDocumentTo(GEDCOMDocument& document, const std::filesystem::path& path, SaveEnded ended) {
    controller_.saveDocumentTo(document, path, std::move(ended));
}

void DocControllerUI::showReadAlert(const std::vector<std::string>& lines) {
    // A read that produced no lines brings up no alert.
    if (readAlert_ && !lines.empty()) readAlert_(lines);
}

void DocControllerUI::changeCountChanged(GEDCOMDocument& document) { controller_.updateWindow(document); }

void DocControllerUI::exportAlert(GEDCOMDocument& document, const std::string& message,
                                  const std::string& information, bool critical) {
    QWidget* window = controller_.windowForDocument(document);
    // An empty text becomes nullopt, meaning no informative text at all rather than a blank one.
    const AppAlerts::Title informative = information.empty() ? std::nullopt : AppAlerts::Title(information);
    if (critical)
        AppAlerts::criticalAlert(message, informative, window);
    else
        AppAlerts::infoAlert(message, informative, window);
}

bool DocControllerUI::exportInUTF8Instead(GEDCOMDocument&, const ExportLoss& loss) {
    std::string information = loss.whereFound();
    // The separating space is added only after a non-empty location text. The std::string is
    // needed because two character pointers cannot be added.
    information += (information.empty() ? "" : " ") + std::string("Export in UTF-8, which holds every character?");
    const int answer = AppAlerts::runAlert(AlertButtons::Informational, loss.question(), information,
                                           AlertButtons("Export as UTF-8", "Cancel", std::nullopt));
    // Only the first button, "Export as UTF-8", gives true; every other response counts as a
    // refusal.
    return answer == AlertButtons::firstButtonResponse;
}

}  // namespace kl
