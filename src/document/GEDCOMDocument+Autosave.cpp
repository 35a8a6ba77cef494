// The document's own autosave timer: "Autosave minutes" between saves (61,
// the default, never), with an optional question first.
#include "document/AutosaveTimer.h"
#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "foundation/Logger.h"
#include "foundation/UserDefaults.h"

namespace kl {

void GEDCOMDocument::startAutoSaveTimer() {
    stopAutoSaveTimer();
    // A plain GEDCOM file is never saved over: only a package has a place
    // to autosave to.
    if (!fileName_ || fileType_ != kPackageType || !autoSaveTimer_) return;
    const int64_t minutes = UserDefaults::standard().integerForKey("Autosave minutes");
    // Below one minute is no setting the preference makes: treated as never.
    if (minutes < 1 || minutes >= kNeverAutosave) return;
    const double m = static_cast<double>(minutes);
    autoSaveTimer_->start(m * 60.0, m * 10.0 * 0.25, [this] { doAutoSave(); });
}

void GEDCOMDocument::stopAutoSaveTimer() {
    if (!autoSaveTimer_ || !autoSaveTimer_->isRunning()) return;
    autoSaveTimer_->stop();
    Logger::log("stopped timer");
}

void GEDCOMDocument::doAutoSave() {
    // A tick is not the user leaving the field they type in: what is still
    // typed stays theirs, in its field as they left it, neither stored nor
    // checked, completed or asked about, and the tick after they leave it
    // saves it. What is stored is all a tick saves, so a database whose
    // only change is still being typed has nothing to save yet.
    if (!isDocumentEdited()) return;
    // A tick that comes while this database is being read, saved or
    // exported (its panel runs the event loop) leaves it to the next tick.
    if (readWriteStatus_ == Running) return;
    // Nor is one being reverted saved: its saved version, being read, is
    // what the user chose to keep.
    if (reverting()) return;
    // Nor one a command changes a part at a time: half of it is no state
    // the user made.
    if (runningInSlices()) return;
    const std::shared_ptr<void> keepTyping = ui().keepTypingAsItIs();
    if (UserDefaults::standard().boolForKey("Autosave prompts") && !ui().confirmAutosave()) return;
    // The question ran the event loop: an Undo meanwhile may have left
    // nothing to save.
    if (!isDocumentEdited()) return;
    ui().autosaveDocument(*this);
}

bool GEDCOMDocument::storeTyping() {
    if (!ui().endEditingBeforeSave()) return false;
    // What the typing stored is one step of the turn's group, told to the
    // change count only when the group closes.
    undo_.endEventGroup();
    return true;
}

}  // namespace kl
