#include "foundation/BackgroundWork.h"

#include <atomic>
#include <exception>
#include <utility>

#include "foundation/Logger.h"
#include "foundation/MainThread.h"

namespace kl {

struct BackgroundWork::State {
    std::atomic<bool> ended{false};
    // Main thread only.
    bool finished = false;
    std::function<void()> finish;

    void takeIn() {
        if (finished) return;
        finished = true;
        // The finish may drop the work, and this state with the last
        // reference but the one held here.
        const std::function<void()> step = std::exchange(finish, nullptr);
        if (step) step();
    }
};

BackgroundWork::BackgroundWork(std::function<void()> body, std::function<void()> finish)
    : state_(std::make_shared<State>()) {
    state_->finish = std::move(finish);
    thread_ = std::thread([state = state_, body = std::move(body)] {
        try {
            body();
        } catch (const std::exception& e) {
            Logger::log("A background task failed: {}", e.what());
        } catch (...) {
            Logger::log("A background task failed with an unknown exception");
        }
        state->ended = true;
        (void)Dispatcher::current().postFromWorker([state] { state->takeIn(); });
    });
}

BackgroundWork::~BackgroundWork() {
    if (thread_.joinable()) thread_.join();
    // An end already on its way finds nothing to do.
    state_->finished = true;
    state_->finish = nullptr;
}

bool BackgroundWork::ended() const { return state_->ended.load(); }

bool BackgroundWork::finished() const { return state_->finished; }

void BackgroundWork::finishNow() {
    if (thread_.joinable()) thread_.join();
    const std::shared_ptr<State> state = state_;
    state->takeIn();
}

}  // namespace kl
