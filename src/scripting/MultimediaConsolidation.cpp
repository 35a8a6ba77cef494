#include "scripting/MultimediaConsolidation.h"

#include <chrono>
#include <memory>

#include "document/ConsolidationRun.h"
#include "index/DocumentScripting.h"
#include "index/IndexController.h"

namespace kl {

std::optional<std::string> MultimediaConsolidation::scriptConsolidation(DocumentScripting& document,
                                                                        const std::string& destination,
                                                                        bool keepSubfolders, bool relink) {
    if (auto reason = ConsolidationRun::makeDestination(destination))
        return "The destination folder does not exist and could not be created (" + *reason + ").";
    std::unique_ptr<ConsolidationRun> run;
    document.onMain([&](IndexController& index) {
        run = std::make_unique<ConsolidationRun>(index.document(), destination, keepSubfolders, relink);
        run->start();
    });
    if (!run) return std::nullopt;
    while (!run->endSignal()->waitFor(std::chrono::hours(1), [&run] { return !run->stillRunning(); })) {
    }
    document.onMain([&](IndexController&) { run->finish(); });
    if (auto error = run->errorText())
        return "The consolidation process was stopped when a file or directory error occurred (" + *error + ").";
    return std::nullopt;
}

}  // namespace kl
