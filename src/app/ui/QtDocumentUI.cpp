/*
 * Shows a running task's progress in a ProgressController panel, either waiting until the task
 * ends or handing back a handle while it runs. Both ways pick a follower by the task's dynamic
 * type, and the follower installs a poll hook on the panel. At each poll the hook compares the
 * task's step text and bar mode with what the panel shows and passes on only what differs.
 */
#include "app/ui/QtDocumentUI.h"

#include "app/ui/ProgressController.h"
#include "document/GEDCOMDocument.h"
#include "document/MergeController.h"

namespace kl {

namespace {

// Hands the panel a step text the task has moved on to.
void showStep(ProgressController& panel, std::string step, std::string& shown) {
    // An empty step leaves the last text standing. The caller's hook keeps shown between polls, so
    // an unchanged step is not sent twice.
    if (step.empty() || step == shown) return;
    shown = step;
    panel.setStepText(std::move(step));
}

}  // namespace

bool QtDocumentUI::pauseIn(KLProgress& task, double seconds) { return ProgressController::pauseIn(task, seconds); }

void QtDocumentUI::runProgress(KLProgress& task, const std::string& title, const std::string& label,
                               double interval) {
    auto panel = ProgressController::panelFor(task, title, label, window_);
    if (auto* document = dynamic_cast<GEDCOMDocument*>(&task))
        followDocumentSteps(*panel, *document);
    else if (auto* merge = dynamic_cast<MergeController*>(&task))
        followMergeSteps(*panel, *merge);
    else
        followSteps(*panel, task);
    panel->runModalProgress(interval);
    panel->close();
    ProgressController::waitWhileRunning(task);
}

std::shared_ptr<void> QtDocumentUI::showProgress(KLProgress& task, const std::string& title,
                                                 const std::string& label, double interval) {
    return ProgressController::showWhileRunning(task, title, label, 1.0, interval, window_,
                                                [&task](ProgressController& panel) {
                                                    if (auto* document = dynamic_cast<GEDCOMDocument*>(&task))
                                                        followDocumentSteps(panel, *document);
                                                    else if (auto* merge = dynamic_cast<MergeController*>(&task))
                                                        followMergeSteps(panel, *merge);
                                                    else
                                                        followSteps(panel, task);
                                                });
}

void QtDocumentUI::followDocumentSteps(ProgressController& panel, GEDCOMDocument& document) {
    // The hook holds the document by reference, so the document must live as long as the panel
    // polls.
    panel.setPollHook([&document, shown = document.stepText()](ProgressController& progress) mutable {
        showStep(progress, document.stepText(), shown);
        if (document.indeterminate() != progress.isIndeterminate()) progress.setIndeterminate(document.indeterminate());
    });
}

void QtDocumentUI::followMergeSteps(ProgressController& panel, MergeController& merge) {
    // Starts from an empty text, so unlike the document's hook its first poll shows a step the
    // merge has already named.
    panel.setPollHook([&merge, shown = std::string()](ProgressController& progress) mutable {
        showStep(progress, merge.stepText(), shown);
        if (merge.indeterminate() != progress.isIndeterminate()) progress.setIndeterminate(merge.indeterminate());
    });
}

void QtDocumentUI::followSteps(ProgressController& panel, KLProgress& task) {
    panel.setPollHook([&task, shown = std::string()](ProgressController& progress) mutable {
        showStep(progress, task.stepText(), shown);
        // One way only: once the task shows a fraction the bar leaves its indeterminate mode, and
        // this hook never puts it back.
        if (task.showsFraction() && progress.isIndeterminate()) progress.setIndeterminate(false);
    });
}

}  // namespace kl
