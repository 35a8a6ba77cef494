#include "foundation/MainThreadHold.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <thread>
#include <vector>
#include <utility>

#include "foundation/EndRequests.h"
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
    // The caller of a client's request that may change records: the
    // request begins only while its caller still waits. None for a read
    // and for the program's own workers.
    std::shared_ptr<const Caller> caller;

    // When the caller stops waiting; none while it waits as long as it
    // takes. The bound is read anew each time (tests change it).
    std::optional<std::chrono::steady_clock::time_point> callersEnd() const {
        if (!caller) return std::nullopt;
        std::optional<std::chrono::steady_clock::time_point> end = caller->until;
        if (caller->since) {
            const auto bounded = *caller->since + std::chrono::milliseconds(clientWait().load());
            if (!end || bounded < *end) end = bounded;
        }
        return end;
    }
    // Its caller may stop waiting before it begins.
    bool bounded() const { return caller && (caller->since || caller->until || caller->gone); }

    // Under the mutex, while the request has not begun: the one check of a
    // client's request, wherever it waited. A request nobody waits for any
    // more is let go of, unserved, and never begins; true then. Whether its
    // caller has left is asked (`askGone`) only of one not let go of yet:
    // the caller's side may be gone once nothing of it waits.
    bool letGoUnlessAwaited(bool askGone, std::chrono::steady_clock::time_point now) {
        if (!caller || state != State::Asked) return false;
        std::optional<Refusal> reason;
        if (askGone && caller->gone && caller->gone())
            reason = Refusal::CallerGone;
        else if (caller->until && now >= *caller->until)
            reason = Refusal::TimeUp;
        else if (caller->since && now - *caller->since >= std::chrono::milliseconds(clientWait().load()))
            reason = Refusal::UserBusy;
        if (!reason) return false;
        state = State::Over;
        why = *reason;
        changed.notify_all();
        return true;
    }
    // The main thread, looking at a request that waits: true once it will
    // not begin (let go of now or before, or called off).
    bool settled() {
        std::lock_guard lock(mutex);
        letGoUnlessAwaited(true, std::chrono::steady_clock::now());
        return state != State::Asked;
    }
    // Lets the taker go, unheld, for that reason, unless it was served.
    void letGo(Refusal reason) {
        {
            std::lock_guard lock(mutex);
            if (state != State::Asked) return;
            state = State::Over;
            why = reason;
        }
        changed.notify_all();
    }

    // The main thread's side: the request begins, unless its caller no
    // longer waits; then waits, running the holder's tasks, until the
    // holder lets go and every task it handed over has run.
    void serve() {
        std::unique_lock lock(mutex);
        if (state != State::Asked) return;  // called off before the main thread came to it
        if (letGoUnlessAwaited(true, std::chrono::steady_clock::now())) return;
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

// One run of a Worker, shared by the worker's thread and whoever cancels
// or waits for it.
struct MainThreadHold::Worker::Run {
    std::mutex mutex;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
    std::shared_ptr<Park> waiting;  // the worker's take under way
};

namespace {

// The run of the Worker the calling thread is, if it is one.
thread_local std::shared_ptr<MainThreadHold::Worker::Run> tRun;

// How long each turn of a wait for a worker serves before it looks again.
constexpr std::chrono::milliseconds kServeStep{10};

bool runCancelled() { return tRun && tRun->cancelled.load(); }

}  // namespace

namespace {

// Travels with the request in the main thread's queue: a queue that drops
// the request unrun (it is going away) lets the waiting worker go.
struct Ticket {
    std::shared_ptr<MainThreadHold::Park> park;
    ~Ticket() { park->letGo(MainThreadHold::Refusal::Ending); }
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
    int keepingReads = 0;  // keepings that keep reads away too
    std::vector<std::thread::id> keepers;
    std::vector<Waiting> deferred;
    // Clients' requests that wait until the user has nothing up.
    std::vector<Waiting> heldForUser;
    std::function<bool()> userAnswering;
    std::function<void()> watchUser;

    // Under the mutex.
    bool letsThrough(std::thread::id asker, bool readOnly) const {
        return (readOnly && keepingReads == 0) || (unnamed == 0 && keepers.empty()) ||
               std::find(keepers.begin(), keepers.end(), asker) != keepers.end();
    }
};

Gate& gate() {
    static Gate* const shared = new Gate;
    return *shared;
}

// The clients' requests that wait to begin, wherever they wait, whose
// callers may stop waiting: their waits look again when the bound changes.
// Never freed, as the gate.
struct Waiters {
    std::mutex mutex;
    std::vector<MainThreadHold::Park*> parks;
};

Waiters& waiters() {
    static Waiters* const shared = new Waiters;
    return *shared;
}

// For the length of a client's wait to begin.
class Registered {
public:
    explicit Registered(MainThreadHold::Park* park) : park_(park) {
        if (!park_) return;
        std::lock_guard lock(waiters().mutex);
        waiters().parks.push_back(park_);
    }
    ~Registered() {
        if (!park_) return;
        std::lock_guard lock(waiters().mutex);
        std::erase(waiters().parks, park_);
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    MainThreadHold::Park* park_;
};

// The main thread's side of a request: served now, unless a worker keeps
// the records, or the request is a client's change and the user has a
// question up; then it waits for the keeping to end, or the user. A
// client's request whose caller no longer waits is let go of instead.
void serveUnlessKept(Waiting waiting) {
    MainThreadHold::Park& park = *waiting.ticket->park;
    if (park.settled()) return;
    std::function<void()> watch;
    bool waits = false;
    {
        Gate& kept = gate();
        std::lock_guard lock(kept.mutex);
        const bool answering = waiting.clientsChange() && kept.userAnswering && kept.userAnswering();
        if (!kept.letsThrough(waiting.asker, waiting.readOnly)) {
            // A client's change is looked at while it waits: its caller may
            // leave.
            if (waiting.clientsChange()) watch = kept.watchUser;
            kept.deferred.push_back(waiting);
            waits = true;
        } else if (answering) {
            watch = kept.watchUser;
            kept.heldForUser.push_back(waiting);
            waits = true;
        }
    }
    if (watch) watch();
    if (!waits) park.serve();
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
    const std::shared_ptr<Worker::Run> run = tRun;
    const auto refused = [this, &run] { return cancelled_.load() || (run && run->cancelled.load()); };
    if (refused()) return false;
    // A request that has begun goes on to its end, whoever waits for it.
    static const auto goesOn = std::make_shared<const Caller>();
    auto caller = tClient && tookBefore_ ? goesOn : tClient;
    const bool clientsChange = caller && !readOnly_;
    if (!clientsChange) {
        // Another worker keeps the records to itself: its end, or a
        // cancel, ends the wait. A client's change waits for it on the main
        // thread's side, where its caller's leaving is seen.
        Gate& kept = gate();
        std::unique_lock lock(kept.mutex);
        kept.changed.wait(lock, [&] { return kept.letsThrough(asker, readOnly_) || refused(); });
    }
    auto park = std::make_shared<Park>();
    if (clientsChange) park->caller = caller;
    {
        std::lock_guard lock(cancelMutex_);
        if (cancelled_) return false;
        if (run) {
            std::lock_guard running(run->mutex);
            if (run->cancelled) return false;
            run->waiting = park;
        }
        waiting_ = park;
    }
    const Registered registered(park->bounded() ? park.get() : nullptr);
    {
        auto ticket = std::make_shared<Ticket>();
        ticket->park = park;
        Dispatcher::current().post([waiting = Waiting{std::move(ticket), asker, readOnly_, std::move(caller)}] {
            serveUnlessKept(waiting);
        });
    }
    // The caller's time may be up while the request waits, wherever it
    // waits: it is let go of here then, so that its caller hears of it.
    const auto waitsToBegin = [&park] {
        park->letGoUnlessAwaited(false, std::chrono::steady_clock::now());
        return park->state == Park::State::Asked;
    };
    bool granted = false;
    {
        std::unique_lock lock(park->mutex);
        while (waitsToBegin()) {
            if (const auto end = park->callersEnd())
                park->changed.wait_until(lock, *end);
            else
                park->changed.wait(lock);
        }
        granted = park->state == Park::State::Held;
        if (!granted) refusal_ = park->why;
    }
    {
        std::lock_guard lock(cancelMutex_);
        waiting_.reset();
    }
    if (run) {
        std::lock_guard running(run->mutex);
        run->waiting.reset();
    }
    // Granted as the cancel came: the main thread is let go of at once.
    if (granted && refused()) {
        park->end();
        refusal_ = Refusal::Ending;
        return false;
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
    // A cancelled worker stops at its next breath, also one that holds
    // nothing now (its take after a pause was refused).
    if (runCancelled()) return false;
    MainThreadHold* hold = tCurrent;
    return !hold || !hold->held_ || hold->breathe();
}

void MainThreadHold::Worker::start(std::function<void()> body) {
    join();
    run_ = std::make_shared<Run>();
    thread_ = std::thread([run = run_, body = std::move(body)] {
        tRun = run;
        struct Ends {
            Run& run;
            ~Ends() {
                tRun.reset();
                run.ended = true;
            }
        } ends{*run};
        body();
    });
}

bool MainThreadHold::Worker::ended() const { return run_ && run_->ended.load(); }

void MainThreadHold::Worker::cancel() {
    const std::shared_ptr<Run> run = run_;
    if (!run) return;
    std::shared_ptr<Park> waiting;
    {
        std::lock_guard lock(run->mutex);
        run->cancelled = true;
        waiting = run->waiting;
    }
    {
        // A take waiting for another worker's Sole stops waiting.
        std::lock_guard lock(gate().mutex);
    }
    gate().changed.notify_all();
    if (waiting) waiting->letGo(Refusal::Ending);
}

void MainThreadHold::Worker::join() {
    if (!thread_.joinable()) return;
    Dispatcher& mainThread = Dispatcher::current();
    if (!run_->ended && mainThread.isMainThread()) {
        // A request to end the program waits for the worker, as for any
        // operation's wait.
        const EndRequests::OperationWait waiting;
        while (!run_->ended) mainThread.serveHandedOver(kServeStep);
    }
    thread_.join();
}

MainThreadHold::Sole::Sole(Keeps keeps) : keepsReads_(keeps == Keeps::Everything) {
    Gate& kept = gate();
    std::lock_guard lock(kept.mutex);
    ++kept.unnamed;
    if (keepsReads_) ++kept.keepingReads;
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
        // The reads it kept away may go once no keeping keeps reads; what
        // another keeping still keeps waits again (serveUnlessKept).
        if (keepsReads_) --kept.keepingReads;
        if ((kept.unnamed == 0 && kept.keepers.empty()) || (keepsReads_ && kept.keepingReads == 0))
            deferred.swap(kept.deferred);
    }
    kept.changed.notify_all();
    for (auto& request : deferred)
        Dispatcher::current().post([request = std::move(request)] { serveUnlessKept(request); });
}

MainThreadHold::ForClient::ForClient() : ForClient(Caller{}) {}

MainThreadHold::ForClient::ForClient(Caller caller)
    : outer_(std::exchange(tClient, std::make_shared<const Caller>(std::move(caller)))) {}

MainThreadHold::ForClient::~ForClient() { tClient = std::move(outer_); }

void MainThreadHold::setClientWait(std::chrono::milliseconds bound) {
    clientWait() = bound.count();
    // The waits already under way look at their callers' time again.
    std::lock_guard lock(waiters().mutex);
    for (Park* park : waiters().parks) {
        std::lock_guard parked(park->mutex);
        park->changed.notify_all();
    }
}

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
    // One at a time, in the order they came: the others stay in the list
    // while one is served, also while it runs a loop of its own (a
    // question, a dialog), where they are looked at as before; and one
    // that finds something up again (the one before it raised it) waits
    // once more.
    for (;;) {
        std::optional<Waiting> next;
        {
            std::lock_guard lock(kept.mutex);
            if (!clientsWait(kept)) return false;
            for (auto* waitingFor : {&kept.heldForUser, &kept.deferred})
                std::erase_if(*waitingFor, [](const Waiting& waiting) {
                    return waiting.clientsChange() && waiting.ticket->park->settled();
                });
            if (kept.heldForUser.empty() || (kept.userAnswering && kept.userAnswering())) return clientsWait(kept);
            next = std::move(kept.heldForUser.front());
            kept.heldForUser.erase(kept.heldForUser.begin());
        }
        serveUnlessKept(std::move(*next));
    }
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
    return static_cast<std::size_t>(std::count_if(kept.heldForUser.begin(), kept.heldForUser.end(), [](const Waiting& waiting) {
        std::lock_guard parked(waiting.ticket->park->mutex);
        return waiting.ticket->park->state == Park::State::Asked;
    }));
}

std::size_t MainThreadHold::clientsWaitingCount() {
    Gate& kept = gate();
    std::lock_guard lock(kept.mutex);
    std::size_t waiting = 0;
    for (const auto* waitingFor : {&kept.heldForUser, &kept.deferred})
        waiting += static_cast<std::size_t>(std::count_if(waitingFor->begin(), waitingFor->end(), [](const Waiting& one) {
            Park& park = *one.ticket->park;
            std::lock_guard parked(park.mutex);
            return park.bounded() && park.state == Park::State::Asked;
        }));
    return waiting;
}

MainThreadHold::Pause::Pause() : hold_(tCurrent) {
    if (hold_) hold_->release();
}

MainThreadHold::Pause::~Pause() {
    if (hold_) hold_->take();
}

}  // namespace kl
