// Records > Merge Two Records... in a record window: the index window's
// merge, with this window's record as the one that stays and this window
// showing the picker and the refusals.
#include <QApplication>

#include "app/ui/AppAlerts.h"
#include "browser/ui/BrowserController.h"
#include "document/GEDCOMDocument.h"
#include "document/GEDCOMModel.h"
#include "index/DocumentWindows.h"
#include "index/IndexController.h"
#include "index/IndexView.h"
#include "index/ui/SelectRecordController.h"
#include "model/GEDCOMRecord.h"
#include "model/LibraryServices.h"

namespace kl {

namespace {

// What the index window's merge asks of the window it runs from.
class BrowserMergeView : public IndexView {
public:
    explicit BrowserMergeView(BrowserController& browser) : browser_(browser) {}
    void beep() override { browser_.beep(); }
    int criticalAlert(const std::string& message, const std::string& information,
                      const std::vector<std::string>& buttons) override {
        // With fewer than two buttons there is nothing to choose between, so a plain alert is
        // shown and the answer is 0, the same value the first button gives below.
        if (buttons.size() < 2) {
            AppAlerts::criticalAlert(message, information, &browser_);
            return 0;
        }
        const int pressed = AppAlerts::runCriticalAlert(message, information, buttons[0], buttons[1],
                                                        buttons.size() > 2 ? AppAlerts::Title(buttons[2]) : std::nullopt);
        // The alert answers with a response code. Subtracting the code of button 0 turns it into a
        // zero-based index into buttons, so the first button gives 0.
        return pressed - AlertButtons::responseForIndex(0);
    }
    void runRecordPicker(const std::shared_ptr<RecordsListForPanel>& list, const Dictionary& options,
                         PickerAnswer chosen) override {
        browser_.getRecordPicker()->selectRecordFrom(list, options, &browser_, std::move(chosen));
    }

private:
    BrowserController& browser_;
};

}  // namespace

// Doubles as the test for whether a merge is possible: mergeTwoRecords beeps when there is no
// title.
std::optional<std::string> BrowserController::mergeTwoRecordsTitle() const {
    if (!record_ || record_->isType("_RPT")) return std::nullopt;
    const std::string type = record_->recordType();
    // The count includes this window's own record, so with a count of 1 there is no partner to
    // merge with.
    if (doc_.gedcomModel().numberOfType(type) < 2) return std::nullopt;
    std::string title = LibraryServices::localized("Merge Two %@ Records...");
    // A translation without the placeholder is used as it stands. With a singular name of "Source"
    // the English text becomes "Merge Two Source Records...".
    if (const auto at = title.find("%@"); at != std::string::npos)
        title.replace(at, 2, doc_.gedcomModel().singularNameForType(type));
    return title;
}

void BrowserController::mergeTwoRecords() {
    // An open edit is ended before anything else, so a refused edit stops the merge while the
    // record is still untouched.
    if (endActiveCell(0) == EditRefused) return;
    auto* index = dynamic_cast<IndexController*>(windows_.indexController());
    if (!index || !mergeTwoRecordsTitle()) {
        beep();
        return;
    }
    // Made at the first merge and kept for later ones. The browser owns the view, and the view
    // refers back to the browser.
    if (!mergeView_) mergeView_ = std::make_unique<BrowserMergeView>(*this);
    index->mergeTwoRecords(record_, *mergeView_);
}

}  // namespace kl
