#include "foundation/MainThreadHold.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <thread>
#include <vector>
#include <utility>

#include "foundation/MainThread.h"

namespace kl {

namespace {

thread_local MainThreadHold* tCurrent = nullptr;
// The thread serves a client: its holds to change wait for the user.
thread_local bool tForClient = false;

}  // namespace

// What the waiting main thread and the holder share.
struct MainThreadHold::Park {
    enum class State { Asked, Held, Over };
    // What the holder hands to the main thread, in the order it did: a
    // task it posts goes on before a later one it waits for, as in the
    // main thread's own queue.
    struct Entry {
        std::function<void()> task;
        bool waited = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Asked;
    std::deque<Entry> entries;
    std::uint64_t waitedDone = 0;  // waited-for tasks run so far
    std::uint64_t waitedAsked = 0;
    std::exception_ptr failure;

    // The main thread's side: waits, running the holder's tasks, until the
    // holder lets go and every task it handed over has run.
    void serve() {
        std::unique_lock lock(mutex);
        if (state != State::Asked) return;  // called off before the main thread came to it
        state = State::Held;
        changed.notify_all();
        for (;;) {
            changed.wait(lock, [this] { return state == State::Over || !entries.empty(); });
            if (entries.empty()) return;
            Entry entry = std::move(entries.front());
            entries.pop_front();
            lock.unlock();
            std::exception_ptr failed;
            const Dispatcher::HandedOverWork handedOver;
            if (entry.waited) {
                try {
                    entry.task();
                } catch (...) {
                    failed = std::current_exception();
                }
            } else {
                Dispatcher::runLogged(entry.task);
            }
            lock.lock();
            if (entry.waited) {
                failure = failed;
                ++waitedDone;
                changed.notify_all();
            }
        }
    }

    void end() {
        {
            std::lock_guard lock(mutex);
            state = State::Over;
        }
        changed.notify_all();
    }
};

namespace {

// Travels with the request in the main thread's queue: a queue that drops
// the request unrun (it is going away) lets the waiting worker go.
struct Ticket {
    std::shared_ptr<void> park;
    std::function<void()> serve;  // the park's serve(); the ticket keeps the park
    std::function<void()> dropped;
    ~Ticket() {
        if (dropped) dropped();
    }
};

// Who keeps the records (Sole), and the hold requests that reached the
// main thread meanwhile, to be served once the last keeper ends. Never
// freed: a worker may still wait here while the program's statics go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int unnamed = 0;  // keepings whose worker is not named yet
    std::vector<std::thread::id> keepers;
    std::vector<std::function<void()>> deferred;
    // Clients' requests that wait until the user has nothing up.
    std::vector<std::function<void()>> heldForUser;
    std::function<bool()> userAnswering;
    std::function<void()> watchUser;

    // Under the mutex.
    bool letsThrough(std::thread::id asker, bool readOnly) const {
        return readOnly || (unnamed == 0 && keepers.empty()) ||
               std::find(keepers.begin(), keepers.end(), asker) != keepers.end();
    }
};

Gate& gate() {
    static Gate* const shared = new Gate;
    return *shared;
}

// The main thread's side of a request: served now, unless a worker keeps
// the records, or the request is a client's change and the user has a
// question up; then it waits for the keeping to end, or the user.
void serveUnlessKept(const std::shared_ptr<Ticket>& ticket, std::thread::id asker, bool readOnly, bool forClient) {
    std::function<void()> watch;
    {
        Gate& kept = gate();
        std::lock_guard lock(kept.mutex);
        if (!kept.letsThrough(asker, readOnly)) {
            kept.deferred.push_back(
                [ticket, asker, readOnly, forClient] { serveUnlessKept(ticket, asker, readOnly, forClient); });
            return;
        }
        if (forClient && !readOnly && kept.userAnswering && kept.userAnswering()) {
            kept.heldForUser.push_back(
                [ticket, asker, readOnly, forClient] { serveUnlessKept(ticket, asker, readOnly, forClient); });
            watch = kept.watchUser;
        }
    }
    if (watch) {
        watch();
        return;
    }
    ticket->serve();
}

}  // namespace

MainThreadHold::~MainThreadHold() { release(); }

bool MainThreadHold::take() {
    if (held_) return true;
    if (Dispatcher::current().isMainThread()) {
        held_ = onMain_ = true;
        since_ = std::chrono::steady_clock::now();
        return true;
    }
    if (tCurrent && tCurrent->held_) {
        held_ = borrowed_ = true;
        since_ = std::chrono::steady_clock::now();
        return true;
    }
    const std::thread::id asker = std::this_thread::get_id();
    {
        // Another worker keeps the records to itself: its end, or a
        // cancel, ends the wait.
        Gate& kept = gate();
        std::unique_lock lock(kept.mutex);
        kept.changed.wait(lock, [&] { return kept.letsThrough(asker, readOnly_) || cancelled_.load(); });
    }
    auto park = std::make_shared<Park>();
    {
        std::lock_guard lock(cancelMutex_);
        if (cancelled_) return false;
        waiting_ = park;
    }
    auto ticket = std::make_shared<Ticket>();
    ticket->dropped = [weak = std::weak_ptr<Park>(park)] {
        if (auto left = weak.lock()) {
            std::lock_guard lock(left->mutex);
            if (left->state == Park::State::Asked) left->state = Park::State::Over;
            left->changed.notify_all();
        }
    };
    ticket->park = park;
    ticket->serve = [served = park.get()] { served->serve(); };
    Dispatcher::current().post([ticket, asker, readOnly = readOnly_, forClient = tForClient] {
        serveUnlessKept(ticket, asker, readOnly, forClient);
    });
    ticket.reset();
    bool granted = false;
    {
        std::unique_lock lock(park->mutex);
        park->changed.wait(lock, [&] { return park->state != Park::State::Asked; });
        granted = park->state == Park::State::Held;
    }
    {
        std::lock_guard lock(cancelMutex_);
        waiting_.reset();
    }
    if (!granted) return false;
    park_ = std::move(park);
    held_ = true;
    since_ = std::chrono::steady_clock::now();
    outer_ = tCurrent;
    tCurrent = this;
    return true;
}

void MainThreadHold::release() {
    if (!held_) return;
    held_ = false;
    if (std::exchange(onMain_, false) || std::exchange(borrowed_, false)) return;
    tCurrent = std::exchange(outer_, nullptr);
    std::exchange(park_, nullptr)->end();
}

bool MainThreadHold::due(std::chrono::milliseconds slice) const {
    return held_ && park_ && std::chrono::steady_clock::now() - since_ >= slice;
}

bool MainThreadHold::breathe(std::chrono::milliseconds slice) {
    if (!held_) return take();
    if (!due(slice)) return true;
    release();
    return take();
}

void MainThreadHold::cancel() {
    std::shared_ptr<Park> waiting;
    {
        std::lock_guard lock(cancelMutex_);
        cancelled_ = true;
        waiting = waiting_;
    }
    {
        // A take waiting for another worker's Sole stops waiting.
        std::lock_guard lock(gate().mutex);
    }
    gate().changed.notify_all();
    if (!waiting) return;
    {
        std::lock_guard lock(waiting->mutex);
        if (waiting->state == Park::State::Asked) waiting->state = Park::State::Over;
    }
    waiting->changed.notify_all();
}

MainThreadHold* MainThreadHold::ofThisThread() { return tCurrent; }

bool MainThreadHold::runWhileHeld(const std::function<void()>& task) {
    MainThreadHold* hold = tCurrent;
    if (!hold || !hold->park_) return false;
    Park& park = *hold->park_;
    std::exception_ptr failed;
    {
        std::unique_lock lock(park.mutex);
        park.entries.push_back(Park::Entry{task, true});
        const std::uint64_t mine = ++park.waitedAsked;
        park.changed.notify_all();
        park.changed.wait(lock, [&] { return park.waitedDone >= mine; });
        failed = std::exchange(park.failure, nullptr);
    }
    if (failed) std::rethrow_exception(failed);
    return true;
}

bool MainThreadHold::postWhileHeld(std::function<void()>& task) {
    MainThreadHold* hold = tCurrent;
    if (!hold || !hold->park_) return false;
    Park& park = *hold->park_;
    {
        std::lock_guard lock(park.mutex);
        park.entries.push_back(Park::Entry{std::move(task), false});
    }
    park.changed.notify_all();
    return true;
}

bool MainThreadHold::breatheIfHeld() {
    MainThreadHold* hold = tCurrent;
    return !hold || !hold->held_ || hold->breathe();
}

MainThreadHold::Sole::Sole() {
    Gate& kept = gate();
    std::lock_guard lock(kept.mutex);
    ++kept.unnamed;
}

void MainThreadHold::Sole::keepFor(std::thread::id worker) {
    Gate& kept = gate();
    {
        std::lock_guard lock(kept.mutex);
        // A keeping may serve one worker after another (an export run
        // again in another character set).
        if (!worker_)
            --kept.unnamed;
        else if (auto it = std::find(kept.keepers.begin(), kept.keepers.end(), *worker_); it != kept.keepers.end())
            kept.keepers.erase(it);
        kept.keepers.push_back(worker);
    }
    worker_ = worker;
    kept.changed.notify_all();
}

MainThreadHold::Sole::~Sole() {
    Gate& kept = gate();
    std::vector<std::function<void()>> deferred;
    // Clients' requests that wait until the user has nothing up.
    std::vector<std::function<void()>> heldForUser;
    std::function<bool()> userAnswering;
    std::function<void()> watchUser;
    {
        std::lock_guard lock(kept.mutex);
        if (!worker_)
            --kept.unnamed;
        else if (auto it = std::find(kept.keepers.begin(), kept.keepers.end(), *worker_); it != kept.keepers.end())
            kept.keepers.erase(it);
        if (kept.unnamed == 0 && kept.keepers.empty()) deferred.swap(kept.deferred);
    }
    kept.changed.notify_all();
    for (auto& request : deferred) Dispatcher::current().post(std::move(request));
}

MainThreadHold::ForClient::ForClient() : outer_(std::exchange(tForClient, true)) {}

MainThreadHold::ForClient::~ForClient() { tForClient = outer_; }

void MainThreadHold::setUserAnswering(std::function<bool()> answering, std::function<void()> watch) {
    Gate& kept = gate();
    std::lock_guard lock(kept.mutex);
    kept.userAnswering = std::move(answering);
    kept.watchUser = std::move(watch);
}

bool MainThreadHold::serveHeldForUser() {
    Gate& kept = gate();
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(kept.mutex);
        if (kept.heldForUser.empty()) return false;
        if (kept.userAnswering && kept.userAnswering()) return true;
        held.swap(kept.heldForUser);
    }
    // In the order they came; one that finds a question up again (the one
    // before it raised it) waits once more, behind those still waiting.
    for (auto& request : held) request();
    std::lock_guard lock(kept.mutex);
    return !kept.heldForUser.empty();
}

void MainThreadHold::dropHeldForUser() {
    std::vector<std::function<void()>> dropped;
    {
        Gate& kept = gate();
        std::lock_guard lock(kept.mutex);
        dropped.swap(kept.heldForUser);
    }
    // Each request's ticket goes with it, which lets its taker go.
    dropped.clear();
}

std::size_t MainThreadHold::heldForUserCount() {
    Gate& kept = gate();
    std::lock_guard lock(kept.mutex);
    return kept.heldForUser.size();
}

MainThreadHold::Pause::Pause() : hold_(tCurrent) {
    if (hold_) hold_->release();
}

MainThreadHold::Pause::~Pause() {
    if (hold_) hold_->take();
}

}  // namespace kl
