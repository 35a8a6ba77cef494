#pragma once
// MainThreadHold: how a thread of its own reads what only the main thread
// may touch, without moving the reading there.
//
// The rule of the whole program for live records (their structures, the
// record lists and albums, the record stores and their indexes): one thread
// at a time touches them, and that is the main thread, where every edit,
// deletion, undo and the closing of a database happen. A worker that reads
// them (a bus request, an internal script, the search) first holds the main
// thread: a task of the main thread's queue then waits, doing nothing but
// run what the holder hands to the main thread (postAndWait), until the
// holder lets go. While it holds, the worker reads as if it were the main
// thread; nothing changes under it. Between two holds anything may have
// changed: a worker that kept records checks, after taking the hold again,
// that their database is still open before it reads them.
//
// A hold is short, so that windows stay responsive: one bus request, a few
// milliseconds of an internal script, one batch of the search. Long work
// lets the main thread run between slices (breathe), and a worker lets go
// while it sleeps or waits for anything but the main thread.
//
// A worker that must read one state of the records across many slices (a
// save, an export: a file that mixes the records before and after an edit
// made between two slices is a damaged file) keeps the records to itself
// (Sole): between its slices the main thread runs its events, so the
// progress panel moves, but no other worker's hold is granted. The main
// thread starts the keeping before it starts the worker and ends it once
// it has taken in the worker's results: a request that waited (a bus
// client closing the database being saved) runs only after that. A cancel
// still frees a worker that waits. A hold taken only to read (a bus
// client asking for a property) passes the keeping: the keeper needs the
// records unchanged, not unread, and holds never overlap; except where the
// keeper changes them a part at a time, and keeps the reads away too.
//
// A client's request (a bus client's, a script run's) that may change
// records waits, at the take, while the user answers a question, a dialog
// or a panel of the program's (ForClient): the code under that question's
// loop still uses the window, the record and the line it asked about, and
// goes on with them once it is answered. Requests that only read pass, and
// so do the program's own workers, which a question's or a panel's code
// may be waiting for. The main thread serves the held requests, in the order they
// came, once nothing is up (serveHeldForUser).
//
// A client's change begins only while its caller still waits for the
// answer: before the time its caller gave of its own, or within
// kClientWait from when its caller sent it when it gave none, and while
// its caller is still there. Whatever it waited behind (the user's
// question or panel, another client's question or dialog, a request
// served before it, a worker that keeps the records), one check decides,
// at the moment it would begin: past its time it is refused (UserBusy,
// TimeUp) and never made later; one whose caller has left is dropped
// (CallerGone). The check runs where the main
// thread comes to the request, and on the waiting thread when the time is
// up, so that the caller hears of it then; whichever comes first settles
// it, and nothing can both begin and be refused. Only a request's first
// take is bounded: one that has begun and lets go to breathe goes on to
// its end. A question the client asks with no time of its own, and an
// internal script's command, whose callers wait as long as it takes, wait
// as long as the user does.
//
// Thread: take, release and breathe on the worker; cancel from any thread
// (the main thread, before it waits for the worker to end). On the main
// thread a hold holds nothing: the main thread has the records anyway.
#include <atomic>
#include <cstddef>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kl {

class MainThreadHold {
public:
    // Long enough to do real work, short enough not to be seen.
    static constexpr std::chrono::milliseconds kSlice{8};

    // What the holder does with the records while it holds.
    enum class Use { Change, ReadOnly };

    // How long a client's change may wait before it begins, whatever it
    // waits behind: well inside the 25 seconds a bus caller waits by
    // default, so that the caller hears whether it was made.
    static constexpr std::chrono::milliseconds kClientWait{15000};
    // Tests only: the bound from now on, also for the requests that wait
    // already (kClientWait puts it back).
    static void setClientWait(std::chrono::milliseconds bound);

    // Why take() answered false.
    enum class Refusal {
        Ending,      // cancelled, or the main thread's queue went away
        UserBusy,    // a client's change waited past its bound before it could begin
        TimeUp,      // the time its caller gave (a question's, a change's) was up before it could begin
        CallerGone,  // nobody waits for a client's request any more
    };

    explicit MainThreadHold(Use use = Use::Change) : readOnly_(use == Use::ReadOnly) {}
    ~MainThreadHold();
    MainThreadHold(const MainThreadHold&) = delete;
    MainThreadHold& operator=(const MainThreadHold&) = delete;

    // Waits until the main thread is held for the calling thread. false
    // when cancel() came first, or the main thread's queue dropped the
    // request (it is going away); nothing is held then. A thread that holds
    // the main thread already holds it for this one too.
    bool take();
    void release();
    bool held() const { return held_; }
    // Why the last take() answered false.
    Refusal refusal() const { return refusal_; }
    // Whether a hold of the main thread's own has lasted the slice: time
    // to let the main thread run (breathe).
    bool due(std::chrono::milliseconds slice = kSlice) const;
    // When held for longer than the slice, lets the main thread run what
    // waits and takes it again; false when it could not be taken again.
    bool breathe(std::chrono::milliseconds slice = kSlice);
    // From now on take() answers false, and one under way stops waiting. A
    // hold already taken stays until its holder lets go.
    void cancel();

    // The hold of the calling thread; nullptr when it holds nothing.
    static MainThreadHold* ofThisThread();
    // For dispatchers: when the calling thread holds the main thread, runs
    // the task there, waits for it and answers true (an exception the task
    // throws is raised again here).
    static bool runWhileHeld(const std::function<void()>& task);
    // For dispatchers: when the calling thread holds the main thread, hands
    // the task to it without waiting (it runs before anything the thread
    // hands over later, and before the hold ends) and answers true.
    static bool postWhileHeld(std::function<void()>& task);

    // For long walks: when the calling thread holds the main thread, lets
    // it run once the slice is over (see breathe); false when the hold
    // could not be taken again (the program is ending). True when the
    // thread holds nothing.
    static bool breatheIfHeld();

    // Keeps other workers' holds away while one worker works (see above).
    // Made on the main thread before the worker starts; the gate is closed
    // from then on, and keepFor names the worker that may pass. Several
    // may keep at once (an autosave of another database that comes while
    // a save waits): each of them passes. Requests that waited are handed
    // to the main thread's queue when the last one ends.
    class Sole {
    public:
        // What the keeping keeps away: other workers' changes (a save, an
        // export: they need the records unchanged, not unread), or their
        // reads too (a command run a part at a time: between its parts the
        // records are half way through it, no state to be read).
        enum class Keeps { Changes, Everything };
        explicit Sole(Keeps keeps = Keeps::Changes);
        ~Sole();
        Sole(const Sole&) = delete;
        Sole& operator=(const Sole&) = delete;
        // Names the worker that may pass (the one after it, when called
        // again).
        void keepFor(std::thread::id worker);

    private:
        std::optional<std::thread::id> worker_;
        bool keepsReads_ = false;
    };

    // Who waits for a client's request.
    struct Caller {
        // When the caller sent it, for a caller that gave no time of its
        // own: a change begins only until kClientWait has passed from
        // then. None: as long as it takes.
        std::optional<std::chrono::steady_clock::time_point> since;
        // When the caller stops waiting, by its own word (the time it gave
        // a question or a change): nothing begins from then on. None: no
        // such word.
        std::optional<std::chrono::steady_clock::time_point> until;
        // Asked on the main thread before the request begins, never once
        // it began or was let go of: true once nobody waits for the answer
        // (the client left). Quick; it takes nothing of this class's and
        // waits on no other thread.
        std::function<bool()> gone;
    };
    // For the length of a scope, the holds the calling thread takes to
    // change records are a client's: each waits until the user has no
    // question, dialog or panel up, as long as its caller allows.
    class ForClient {
    public:
        // A caller that waits as long as it takes (an internal script).
        ForClient();
        explicit ForClient(Caller caller);
        ~ForClient();
        ForClient(const ForClient&) = delete;
        ForClient& operator=(const ForClient&) = delete;

    private:
        std::shared_ptr<const Caller> outer_;
    };
    // Installed by the windows' side, on the main thread: `answering` tells
    // whether the user has a question, dialog or panel up, or typing not
    // stored yet in an editor that stores its text as a whole; `watch` is
    // called when a client's request begins to wait for it, or behind a
    // keeping, so that serveHeldForUser is called again from then on.
    static void setUserAnswering(std::function<bool()> answering, std::function<void()> watch);
    // Main thread: serves the clients' requests that waited for the user,
    // when nothing is up any more, in the order they came; lets go of
    // those whose callers no longer wait. True while some still wait (for
    // the user, or behind a keeping).
    static bool serveHeldForUser();
    // The clients' requests that wait for the user are not served: their
    // takes answer false (the clients' side is going away).
    static void dropHeldForUser();
    // How many clients' requests wait for the user now.
    static std::size_t heldForUserCount();
    // How many clients' requests whose callers may stop waiting (a bus
    // client's change or question) wait now, for the user or behind a
    // keeping.
    static std::size_t clientsWaitingCount();

    // Lets go of the calling thread's hold for the length of a scope (a
    // sleep, a wait for something the main thread must do of its own
    // accord) and takes it again at the end.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        MainThreadHold* hold_;
    };

    // A thread the main thread starts for long work and then waits for (a
    // read, a save, an export, a merge's stage). Two rules make the wait
    // end. Its cancel refuses, from that moment, every take of the
    // worker's thread (the one under way too, and those its breathing and
    // pauses make), so that a cancelled worker goes to its end rather than
    // wait for a main thread that has stopped serving it. And the main
    // thread waits for its end (join) only while it serves what the worker
    // hands to it: its holds, the tasks it hands over and waits for, the
    // questions those tasks ask.
    //
    // Ownership: made and joined on the main thread; joins in its
    // destructor. Thread: cancel from any thread.
    class Worker {
    public:
        Worker() = default;
        explicit Worker(std::function<void()> body) { start(std::move(body)); }
        ~Worker() { join(); }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        // Runs `body` on a new thread; one run at a time (joins the last).
        void start(std::function<void()> body);
        std::thread::id id() const { return thread_.get_id(); }
        bool joinable() const { return thread_.joinable(); }
        // Whether the body has returned (the thread may still be ending).
        bool ended() const;
        void cancel();
        // Returns once the thread has ended, serving the main thread's
        // hand-overs meanwhile when called there; the program's end
        // requests wait for it (see EndRequests).
        void join();

        // The shared side (MainThreadHold.cpp).
        struct Run;

    private:
        std::shared_ptr<Run> run_;
        std::thread thread_;
    };

    // What a holder and the main thread share (MainThreadHold.cpp).
    struct Park;

private:
    bool readOnly_ = false;
    bool held_ = false;
    bool tookBefore_ = false;  // a client's request under way is not bounded again
    Refusal refusal_ = Refusal::Ending;
    bool borrowed_ = false;  // the thread held the main thread already
    bool onMain_ = false;
    std::chrono::steady_clock::time_point since_{};
    std::shared_ptr<Park> park_;
    MainThreadHold* outer_ = nullptr;  // the thread's hold before this one
    std::mutex cancelMutex_;
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<Park> waiting_;  // the request a cancel() ends
};

}  // namespace kl
