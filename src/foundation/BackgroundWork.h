#pragma once
// BackgroundWork: a worker thread whose end the main thread takes in from
// its own event loop, in one step. The worker works only on what it was
// given (the records written out before it started, a file read into a
// store no window shows yet, files to copy) and never waits for the main
// thread; the main thread meanwhile goes on with the user's input and
// never waits for the worker. What the worker made is applied by `finish`
// on the main thread, to the records as they are then.
//
// The end reaches the main thread through the current dispatcher
// (Dispatcher::postFromWorker). Where no event loop runs (a tool, a test
// with the inline dispatcher) nothing is posted, and the end is taken in
// by finishNow(), which waits for the worker: the one wait of this class,
// never made where an event loop serves the user.
//
// Ownership: made and destroyed on the main thread, by the operation it
// runs for; the destructor waits for the worker (cancel its work first),
// and an end posted before it went then finds nothing to take in.
// Thread: everything on the main thread, but the body, which runs on the
// worker.
#include <functional>
#include <memory>
#include <thread>

namespace kl {

class BackgroundWork {
public:
    // Starts `body` on a thread of its own; `finish` runs on the main thread
    // once the body has returned (an exception it throws is logged: the
    // body tells its own failures in what it leaves).
    BackgroundWork(std::function<void()> body, std::function<void()> finish);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Whether the body has returned.
    bool ended() const;
    // Whether `finish` has run (or begun).
    bool finished() const;
    // Waits for the body's end, then runs `finish` now unless it ran.
    void finishNow();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kl
