#include "scripting/MultimediaConsolidation.h"

#include <utility>

#include "app/ProgressTiming.h"
#include "document/ConsolidationRun.h"
#include "foundation/MainThreadHold.h"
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
    std::optional<std::string> error;
    {
        // A copy may take minutes: the windows go on meanwhile, and the run
        // shows its panel with Cancel as the menu's does. The script's
        // thread lets go of the main thread until the run is over.
        MainThreadHold::Pause letGo;
        document.onMain([&](IndexController& index) {
            ConsolidationRun run(index.document(), destination, keepSubfolders, relink);
            if (const auto& watcher = runWatcher()) watcher(run);
            run.run(ProgressTiming::pauseBefore(ProgressTiming::Task::ScriptConsolidation));
            error = run.errorText();
            outcome.cancelled = run.cancelled();
            outcome.copied = run.numCopied();
            outcome.relinked = run.changedLinks();
            for (const auto& missing : run.notFound()) outcome.notFound.emplace_back(missing.record, missing.name);
        });
    }
    if (error)
        outcome.failure =
            "The consolidation process was stopped when a file or directory error occurred (" + *error + ").";
    return outcome;
}

}  // namespace kl
