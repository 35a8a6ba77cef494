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
// The thread serves a client: its holds to change wait for the user, as
// long as its caller allows.
thread_local std::shared_ptr<const MainThreadHold::Caller> tClient;

std::atomic<std::chrono::milliseconds::rep>& clientWait() {
    static std::atomic<std::chrono::milliseconds::rep> bound{MainThreadHold::kClientWait.count()};
    return bound;
}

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
    Refusal why = Refusal::Ending;  // when it ends unheld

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
    std::function<void(MainThreadHold::Refusal)> refuse;  // lets the taker go, unheld, for that reason
    ~Ticket() {
        if (refuse) refuse(MainThreadHold::Refusal::Ending);
    }
};

// A request that reached the main thread and may have to wait there.
struct Waiting {
    std::shared_ptr<Ticket> ticket;
    std::thread::id asker;
    bool readOnly = false;
    std::shared_ptr<const MainThreadHold::Caller> caller;  // a client's; none for the program's own workers

    bool clientsChange() const { return caller && !readOnly; }
};

// Who keeps the records (Sole), and the hold requests that reached the
// main thread meanwhile, to be served once the last keeper ends. Never
// freed: a worker may still wait here while the program's statics go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int unnamed = 0;  // keepings whose worker is not named yet
    std::vector<std::thread::id> keepers;
    std::vector<Waiting> deferred;
    // Clients' requests that wait until the user has nothing up.
    std::vector<Waiting> heldForUser;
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

// Under the gate's mutex: why a client's change that waits is let go of
// now, unserved; none while it may go on waiting.
std::optional<MainThreadHold::Refusal> letGoOf(const Waiting& waiting, bool userAnswering,
                                               std::chrono::steady_clock::time_point now) {
    if (!waiting.clientsChange()) return std::nullopt;
    const MainThreadHold::Caller& caller = *waiting.caller;
    if (caller.gone && caller.gone()) return MainThreadHold::Refusal::CallerGone;
    if (userAnswering && caller.since &&
        now - *caller.since >= std::chrono::milliseconds(clientWait().load()))
        return MainThreadHold::Refusal::UserBusy;
    return std::nullopt;
}

// The main thread's side of a request: served now, unless a worker keeps
// the records, or the request is a client's change and the user has a
// question up; then it waits for the keeping to end, or the user, as long
// as its caller allows.
void serveUnlessKept(Waiting waiting) {
    std::function<void()> watch;
    std::optional<MainThreadHold::Refusal> refused;
    bool waits = false;
    {
        Gate& kept = gate();
        std::lock_guard lock(kept.mutex);
        const bool answering = waiting.clientsChange() && kept.userAnswering && kept.userAnswering();
        refused = letGoOf(waiting, answering, std::chrono::steady_clock::now());
        if (!refused && !kept.letsThrough(waiting.asker, waiting.readOnly)) {
            // A client's change is looked at while it waits: its caller may
            // leave, or the user's panel outlast its bound.
            if (waiting.clientsChange()) watch = kept.watchUser;
            kept.deferred.push_back(waiting);
            waits = true;
        } else if (!refused && answering) {
            watch = kept.watchUser;
            kept.heldForUser.push_back(waiting);
            waits = true;
        }
    }
    if (refused) {
        waiting.ticket->refuse(*refused);
        return;
    }
    if (watch) watch();
    if (!waits) waiting.ticket->serve();
}

}  // namespace

MainThreadHold::~MainThreadHold() { release(); }

bool MainThreadHold::take() {
    if (held_) return true;
    refusal_ = Refusal::Ending;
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
    ticket->refuse = [weak = std::weak_ptr<Park>(park)](Refusal why) {
        if (auto left = weak.lock()) {
            std::lock_guard lock(left->mutex);
            if (left->state == Park::State::Asked) {
                left->state = Park::State::Over;
                left->why = why;
            }
            left->changed.notify_all();
        }
    };
    ticket->park = park;
    ticket->serve = [served = park.get()] { served->serve(); };
    // A request that has begun goes on to its end, whoever waits for it.
    static const auto goesOn = std::make_shared<const Caller>();
    auto caller = tClient && tookBefore_ ? goesOn : tClient;
    Dispatcher::current().post([waiting = Waiting{ticket, asker, readOnly_, std::move(caller)}] {
        serveUnlessKept(waiting);
    });
    ticket.reset();
    bool granted = false;
    {
        std::unique_lock lock(park->mutex);
        park->changed.wait(lock, [&] { return park->state != Park::State::Asked; });
        granted = park->state == Park::State::Held;
        if (!granted) refusal_ = park->why;
    }
    {
        std::lock_guard lock(cancelMutex_);
        waiting_.reset();
    }
    if (!granted) return false;
    park_ = std::move(park);
    held_ = tookBefore_ = true;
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
    std::vector<Waiting> deferred;
    {
        std::lock_guard lock(kept.mutex);
        if (!worker_)
            --kept.unnamed;
        else if (auto it = std::find(kept.keepers.begin(), kept.keepers.end(), *worker_); it != kept.keepers.end())
            kept.keepers.erase(it);
        if (kept.unnamed == 0 && kept.keepers.empty()) deferred.swap(kept.deferred);
    }
    kept.changed.notify_all();
    for (auto& request : deferred)
        Dispatcher::current().post([request = std::move(request)] { serveUnlessKept(request); });
}

MainThreadHold::ForClient::ForClient() : ForClient(Caller{}) {}

MainThreadHold::ForClient::ForClient(Caller caller)
    : outer_(std::exchange(tClient, std::make_shared<const Caller>(std::move(caller)))) {}

MainThreadHold::ForClient::~ForClient() { tClient = std::move(outer_); }

void MainThreadHold::setClientWait(std::chrono::milliseconds bound) { clientWait() = bound.count(); }

void MainThreadHold::setUserAnswering(std::function<bool()> answering, std::function<void()> watch) {
    Gate& kept = gate();
    std::lock_guard lock(kept.mutex);
    kept.userAnswering = std::move(answering);
    kept.watchUser = std::move(watch);
}

namespace {

// Under the gate's mutex: whether a client's change waits, for the user or
// behind a keeping.
bool clientsWait(const Gate& kept) {
    return !kept.heldForUser.empty() ||
           std::any_of(kept.deferred.begin(), kept.deferred.end(),
                       [](const Waiting& waiting) { return waiting.clientsChange(); });
}

}  // namespace

bool MainThreadHold::serveHeldForUser() {
    Gate& kept = gate();
    std::vector<Waiting> held;
    std::vector<std::pair<Waiting, Refusal>> refused;
    {
        std::lock_guard lock(kept.mutex);
        if (!clientsWait(kept)) return false;
        const bool answering = kept.userAnswering && kept.userAnswering();
        const auto now = std::chrono::steady_clock::now();
        for (auto* waitingFor : {&kept.heldForUser, &kept.deferred})
            std::erase_if(*waitingFor, [&](const Waiting& waiting) {
                const auto why = letGoOf(waiting, answering, now);
                if (why) refused.emplace_back(waiting, *why);
                return why.has_value();
            });
        if (!answering) held.swap(kept.heldForUser);
    }
    // Refused, they are never made: their callers hear so now.
    for (auto& [waiting, why] : refused) waiting.ticket->refuse(why);
    // In the order they came; one that finds a question up again (the one
    // before it raised it) waits once more, behind those still waiting.
    for (auto& request : held) serveUnlessKept(std::move(request));
    std::lock_guard lock(kept.mutex);
    return clientsWait(kept);
}

void MainThreadHold::dropHeldForUser() {
    std::vector<Waiting> dropped;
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
