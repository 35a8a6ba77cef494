/*
 * Runs a step function repeatedly on the main thread from a worker that posts one time slice after
 * another. start() launches the worker, run() posts the slices, and join() waits, then raises a
 * stored failure or runs the steps that remain. The flag more_ carries the unfinished state from
 * the worker to join().
 */
#include "document/SlicedWork.h"

#include <mutex>
#include <utility>

#include "foundation/MainThread.h"

namespace kl {

namespace {

std::mutex sliceMutex;
std::optional<std::chrono::milliseconds> sliceForTests;

std::chrono::milliseconds slice() {
    const std::lock_guard lock(sliceMutex);
    return sliceForTests.value_or(SlicedWork::kSlice);
}

}  // namespace

void SlicedWork::setSliceForTests(std::optional<std::chrono::milliseconds> slice) {
    const std::lock_guard lock(sliceMutex);
    sliceForTests = slice;
}

SlicedWork::SlicedWork(std::size_t total, std::string stepText, Step step, bool counted)
    : total_(total), stepText_(std::move(stepText)), counted_(counted), step_(std::move(step)) {}

SlicedWork::~SlicedWork() {
    // The worker uses this object's members, so it must end before they go. Unlike join(), this
    // neither runs remaining steps nor raises a failure.
    worker_.join();
    sole_.reset();
}

void SlicedWork::start() {
    sole_.emplace(MainThreadHold::Sole::Keeps::Everything);
    running_ = true;
    worker_.start([this] { run(); });
    sole_->keepFor(worker_.id());
}

void SlicedWork::join() {
    worker_.join();
    sole_.reset();
    // The exchange clears the failure, so it is raised only once; run() has then set more_ to
    // false, and no further step follows.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    while (more_) more_ = step_();
}

double SlicedWork::fractionDone() {
    if (total_ == 0) return 0.0;
    const std::size_t done = done_;
    // The total is only an estimate, so the bar is capped: 50 of 200 gives 0.25, 210 of 200 gives
    // 1.0.
    return done >= total_ ? 1.0 : static_cast<double>(done) / static_cast<double>(total_);
}

std::optional<std::string> SlicedWork::updateStatusField() {
    if (!counted_) return std::string();
    return std::to_string(std::min<std::size_t>(done_, total_)) + " / " + std::to_string(total_);
}

void SlicedWork::run() {
    try {
        // Declared before take(), so the hold is released on every way out of the block, an
        // exception included.
        struct Release {
            MainThreadHold& hold;
            ~Release() { hold.release(); }
        } release{hold_};
        const std::chrono::milliseconds length = slice();
        if (hold_.take()) {
            while (more_) {
                Dispatcher::current().postAndWait([this, length] {
                    const auto until = std::chrono::steady_clock::now() + length;
                    // Tests the clock after the step, so each slice makes progress even with a
                    // length of zero.
                    do {
                        more_ = step_();
                        ++done_;
                    } while (more_ && std::chrono::steady_clock::now() < until);
                });
                if (more_ && !hold_.breathe(length)) break;
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
        more_ = false;
    }
    // Cleared before the signal, so whoever it wakes already sees the run as over.
    running_ = false;
    ended_.notify();
}

}  // namespace kl
