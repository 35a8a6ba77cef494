#pragma once
// SlicedWork: a command of many steps the user waits for (an Undo or a
// deletion of many records) run on the main thread a part at a time, so
// that between parts the windows draw and its progress panel moves.
//
// Its worker holds the main thread (foundation/MainThreadHold) and hands
// it the steps, a slice's worth at a time, letting it breathe between
// slices; the run keeps the records to itself (Sole) from start() to
// join(), so a bus client, a script or a save waits until it is over, even
// one that only reads: between two parts the records are half way through
// the command. It has no Cancel: a step of an Undo left half run is no
// state the user could name. Whatever the worker could not hand over (the program ending
// under it) join() runs at once, so the command always ends whole.
//
// Ownership: made on the main thread for one run; holds its step.
// Thread: start() and join() on the main thread; the counters are atomics
// the progress panel reads there.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "document/KLProgress.h"
#include "foundation/MainThreadHold.h"

namespace kl {

class SlicedWork : public KLProgress {
public:
    // One step of the command, on the main thread; false once nothing is
    // left. `total`: the steps expected, for the panel's bar; `counted`:
    // whether a step is one of what the user chose (a record), whose count
    // the panel shows.
    using Step = std::function<bool()>;
    SlicedWork(std::size_t total, std::string stepText, Step step, bool counted);
    ~SlicedWork() override;
    SlicedWork(const SlicedWork&) = delete;
    SlicedWork& operator=(const SlicedWork&) = delete;

    void start();
    // Waits for the worker, then runs what is left; raises again what a
    // step raised.
    void join();

    // How long the main thread runs steps before the windows are served:
    // long enough that what they catch up on each time costs little beside
    // the work, short enough that the panel moves.
    static constexpr std::chrono::milliseconds kSlice{100};
    // Tests only: another length (nullopt puts kSlice back).
    static void setSliceForTests(std::optional<std::chrono::milliseconds> slice);

    // ---- KLProgress
    double fractionDone() override;
    std::optional<std::string> updateStatusField() override;
    bool stillRunning() override { return running_; }
    void cancelAction() override {}
    bool cancellable() const override { return false; }
    bool showsFraction() const override { return total_ > 0; }
    std::string stepText() const override { return stepText_; }
    EndSignal* endSignal() override { return &ended_; }

private:
    void run();

    const std::size_t total_;
    const std::string stepText_;
    const bool counted_;
    Step step_;
    std::optional<MainThreadHold::Sole> sole_;  // from start() to join()
    MainThreadHold hold_;                       // the worker's
    MainThreadHold::Worker worker_;
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> done_{0};
    bool more_ = true;  // the worker's, read after it has ended
    std::exception_ptr failure_;
    EndSignal ended_;
};

}  // namespace kl
