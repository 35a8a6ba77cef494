/*
 * Holds the process's one dispatcher as an atomic pointer, with a built-in inline dispatcher
 * standing in while it is null. A counter for each thread tells handed-over work from the thread's
 * own events. Work from ended workers goes through the loop poster, if one is set.
 */
#include "foundation/MainThread.h"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "foundation/InlineDispatcher.h"
#include "foundation/Logger.h"

namespace kl {

namespace {

Dispatcher& builtIn() {
    static InlineDispatcher dispatcher;
    return dispatcher;
}

std::atomic<Dispatcher*>& installed() {
    static std::atomic<Dispatcher*> current{nullptr};
    return current;
}

// A count rather than a flag, so that a marked scope ending inside another leaves the outer one
// marked.
thread_local int tHandedOver = 0;

}  // namespace

bool Dispatcher::runningHandedOverWork() { return tHandedOver > 0; }

Dispatcher::HandedOverWork::HandedOverWork() { ++tHandedOver; }

Dispatcher::HandedOverWork::~HandedOverWork() { --tHandedOver; }

Dispatcher& Dispatcher::current() {
    // Pairs with the exchange in setCurrent: whoever sees the new pointer also sees the dispatcher
    // built before it was installed.
    Dispatcher* d = installed().load(std::memory_order_acquire);
    return d ? *d : builtIn();
}

Dispatcher* Dispatcher::setCurrent(Dispatcher* dispatcher) {
    return installed().exchange(dispatcher, std::memory_order_acq_rel);
}

void Dispatcher::serveHandedOver(std::chrono::milliseconds upTo) { std::this_thread::sleep_for(upTo); }

namespace {

std::function<void(Dispatcher::Task)>& loopPoster() {
    static std::function<void(Dispatcher::Task)> poster;
    return poster;
}

}  // namespace

void Dispatcher::setLoopPoster(std::function<void(Task)> poster) { loopPoster() = std::move(poster); }

bool Dispatcher::postFromWorker(Task task) {
    // Read without a lock, which is why the poster must be set before workers start.
    if (!loopPoster()) return false;
    loopPoster()(std::move(task));
    return true;
}

void Dispatcher::runLogged(const Task& task) noexcept {
    try {
        task();
    } catch (const std::exception& e) {
        Logger::log("A main-thread task failed: {}", e.what());
    } catch (...) {
        Logger::log("A main-thread task failed with an unknown exception");
    }
}

}  // namespace kl
