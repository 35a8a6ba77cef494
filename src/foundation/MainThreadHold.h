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
// Thread: take, release and breathe on the worker; cancel from any thread
// (the main thread, before it waits for the worker to end). On the main
// thread a hold holds nothing: the main thread has the records anyway.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace kl {

class MainThreadHold {
public:
    // Long enough to do real work, short enough not to be seen.
    static constexpr std::chrono::milliseconds kSlice{8};

    MainThreadHold() = default;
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

private:
    struct Park;
    bool held_ = false;
    bool borrowed_ = false;  // the thread held the main thread already
    bool onMain_ = false;
    std::chrono::steady_clock::time_point since_{};
    std::shared_ptr<Park> park_;
    MainThreadHold* outer_ = nullptr;  // the thread's hold before this one
    std::mutex cancelMutex_;
    bool cancelled_ = false;
    std::shared_ptr<Park> waiting_;  // the request a cancel() ends
};

}  // namespace kl
