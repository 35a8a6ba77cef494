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

std::optional<std::string> MultimediaConsolidation::scriptConsolidation(DocumentScripting& document,
                                                                        const std::string& destination,
                                                                        bool keepSubfolders, bool relink) {
    if (auto reason = ConsolidationRun::makeDestination(destination))
        return "The destination folder does not exist and could not be created (" + *reason + ").";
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
        });
    }
    if (error) return "The consolidation process was stopped when a file or directory error occurred (" + *error + ").";
    return std::nullopt;
}

}  // namespace kl
