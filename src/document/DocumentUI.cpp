#include "document/DocumentUI.h"

#include <chrono>
#include <thread>

#include "document/GEDCOMDocument.h"
#include "foundation/Logger.h"
#include "foundation/MainThread.h"

namespace kl {

namespace {

// Waits while the task runs, at most `seconds`; answers whether it still
// runs. A task with an end signal wakes the wait at once.
bool waitWhileRunning(KLProgress& task, std::chrono::duration<double> time, std::chrono::duration<double> step) {
    using namespace std::chrono;
    Dispatcher& main = Dispatcher::current();
    if (main.isMainThread()) {
        // A task's worker may hold the main thread and hand it its steps:
        // they are served while the main thread waits, else neither ends.
        const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(time);
        while (task.stillRunning()) {
            if (steady_clock::now() >= until) return true;
            main.serveHandedOver(milliseconds(2));
        }
        return false;
    }
    if (EndSignal* signal = task.endSignal())
        return !signal->waitFor(time, [&task] { return !task.stillRunning(); });
    const auto until = steady_clock::now() + duration_cast<steady_clock::duration>(time);
    while (task.stillRunning()) {
        if (steady_clock::now() >= until) return true;
        std::this_thread::sleep_for(step);
    }
    return false;
}

}  // namespace

bool DocumentUI::pauseIn(KLProgress& task, double seconds) {
    return waitWhileRunning(task, std::chrono::duration<double>(seconds), std::chrono::milliseconds(33));
}

void DocumentUI::runProgress(KLProgress& task, const std::string&, const std::string&, double interval) {
    const auto step = std::chrono::duration<double>(interval > 0 ? interval : 0.1);
    while (waitWhileRunning(task, std::chrono::hours(1), step)) {
    }
}

std::shared_ptr<void> DocumentUI::showProgress(KLProgress&, const std::string&, const std::string&, double) {
    return nullptr;
}

void DocumentUI::saveDocument(GEDCOMDocument& document, SaveEnded ended) {
    if (document.myFileName() && document.fileType() == GEDCOMDocument::kPackageType) {
        document.startSaveInPlace(std::move(ended));
        return;
    }
    if (ended) ended(false, "");
}

void DocumentUI::saveDocumentTo(GEDCOMDocument& document, const std::filesystem::path& path, SaveEnded ended) {
    document.startSave(path, true, document.myFileName(), std::move(ended));
}

void DocumentUI::exportAlert(GEDCOMDocument&, const std::string& message, const std::string& information, bool) {
    Logger::log("{} {}", message, information);
}

DocumentUI& DocumentUI::headless() {
    static DocumentUI ui;
    return ui;
}

}  // namespace kl
