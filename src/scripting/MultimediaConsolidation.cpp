/*
 * Carries a consolidation through for a waiting script and turns the finished run into a plain
 * Outcome. The destination is made first; then the run is created and started on the main thread,
 * while the calling thread waits on an OperationOutcome that the run's end callback tells. After
 * the wait the results are copied out of the run, and the run is released on the main thread.
 */
#include "scripting/MultimediaConsolidation.h"

#include <utility>

#include "app/ProgressTiming.h"
#include "document/ConsolidationRun.h"
#include "document/OperationOutcome.h"
#include "foundation/MainThread.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"

namespace kl {

namespace {

std::function<void(ConsolidationRun&)>& runWatcher() {
    static std::function<void(ConsolidationRun&)> watcher;
    return watcher;
}

}  // namespace

void MultimediaConsolidation::setRunWatcher(std::function<void(ConsolidationRun&)> watcher) {
    runWatcher() = std::move(watcher);
}

MultimediaConsolidation::Outcome MultimediaConsolidation::scriptConsolidation(DocumentScripting& document,
                                                                              const std::string& destination,
                                                                              bool keepSubfolders, bool relink) {
    Outcome outcome;
    if (auto reason = ConsolidationRun::makeDestination(destination)) {
        outcome.failure = "The destination folder does not exist and could not be created (" + *reason + ").";
        return outcome;
    }
    // A copy may take minutes: the windows go on meanwhile, and the run
    // shows its panel with Cancel as the menu's does. The script's thread
    // waits for its end with the main thread let go.
    std::shared_ptr<ConsolidationRun> run;
    // Made before the run, since the end callback takes its teller along by value.
    const OperationOutcome over;
    document.onMain([&](IndexController& index) {
        run = std::make_shared<ConsolidationRun>(index.document(), destination, keepSubfolders, relink);
        if (const auto& watcher = runWatcher()) watcher(*run);
        run->start([tell = over.teller()] { tell(true, ""); });
    });
    // Still null when the lambda above was not carried out.
    if (!run) {
        outcome.failure = std::string("the document was closed");
        return outcome;
    }
    over.wait([&run] {
        run->finishNow();
        return false;
    });
    // Everything the script is told is read here, before the reset below gives the run up.
    std::optional<std::string> error = run->errorText();
    outcome.cancelled = run->cancelled();
    outcome.copied = run->numCopied();
    outcome.relinked = run->changedLinks();
    for (const auto& missing : run->notFound()) outcome.notFound.emplace_back(missing.record, missing.name);
    for (const auto& left : run->leftAsChanged()) outcome.leftAsChanged.emplace_back(left.record, left.name);
    // The records it names go where they live.
    Dispatcher::current().postAndWait([&run] { run.reset(); });
    // The counts and lists are already filled, so a failed run still reports what it did before it
    // stopped.
    if (error)
        outcome.failure =
            "The consolidation process was stopped when a file or directory error occurred (" + *error + ").";
    return outcome;
}

}  // namespace kl
