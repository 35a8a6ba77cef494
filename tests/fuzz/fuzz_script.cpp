// An internal script's text run by the interpreter as the script panel runs
// it: the controller starts the run on a thread of its own, which holds
// this thread (the main thread here, serving its queue) while it works; the
// parser reads the text, the interpreter evaluates each command's arguments
// and dispatches it through its tables, and the end of the run is told to a
// panel that only counts what it is shown. No database is open; "klapp" is
// an application without documents. A run ends after a bounded number of
// commands, since a script may loop for ever on purpose.
//
// A failure report ends a run soundly. A crash, a sanitizer report, a run
// that never ends or an exception is a finding. Scripts that name a
// command reaching outside the run (files, folders, processes, sleeps) are
// not run: the fuzzer would delete or run whatever its bytes name.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "FuzzSupport.h"
#include "foundation/Logger.h"
#include "foundation/QueueDispatcher.h"
#include "scripting/RunServer.h"
#include "scripting/ScriptController.h"
#include "scripting/ScriptRunSink.h"
#include "support/FakeClipboard.h"

namespace {

// Counts what a run shows instead of keeping it: a script may write its
// longest text thousands of times.
class CountingPanel : public kl::ScriptRunSink {
public:
    void initForScript(const std::string&) override {}
    void restart(const std::string&) override {}
    void setRunServe(std::shared_ptr<kl::RunServer>) override {}
    void processStarted() override {}
    void showScriptMessage(const std::string& text) override { shown += text.size(); }
    void clearScriptMessage(const std::string*) override {}
    void appendOutput(const std::string& text) override { shown += text.size(); }
    void doneTitle(const std::string&, int) override {}
    void processFinished(int) override { ++finished; }

    std::size_t shown = 0;
    int finished = 0;
};

// The command words whose handlers touch the world outside the run.
bool reachesOutside(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::array<std::string_view, 9> words{"import",   "export",     "deletefiles",
                                                           "makefolder", "compress", "subprocess",
                                                           "copyfile", "save",       "sleep"};
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

constexpr std::size_t kCommands = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        kl::Logger::setSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    static kl::QueueDispatcher dispatcher;
    static kl::Dispatcher::Scope scope{dispatcher};
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (reachesOutside(text)) return 0;

    auto panel = std::make_shared<CountingPanel>();
    kl::ScriptController controller({panel, std::make_shared<kl::test::FakeClipboard>(), nullptr, nullptr});
    controller.openServer();
    controller.server()->setCommandLimit(kCommands);
    if (!controller.interpretScriptText(text, "fuzz", kl::fuzz::scratchFolder())) return 0;
    while (panel->finished == 0) {
        dispatcher.waitForWork(std::chrono::milliseconds(20));
        dispatcher.runPending();
    }
    // The run's thread lets go of the interpreter last: wait for it, so that
    // the next input starts with nothing of this one still running.
    while (controller.server().use_count() > 1) std::this_thread::yield();
    return 0;
}
