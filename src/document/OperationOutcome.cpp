#include "document/OperationOutcome.h"

#include "foundation/MainThread.h"
#include "foundation/MainThreadHold.h"

namespace kl {

GEDCOMDocument::Ended OperationOutcome::teller() const {
    return [state = state_](bool done, const std::string& why) {
        {
            std::lock_guard lock(state->mutex);
            state->outcome.emplace(done, why);
        }
        state->told.notify_all();
    };
}

std::pair<bool, std::string> OperationOutcome::wait(GEDCOMDocument& document) const {
    return wait([&document] {
        if (!document.operationUnderWay()) return false;
        document.finishOperations();
        return true;
    });
}

std::pair<bool, std::string> OperationOutcome::wait(const std::function<bool()>& takeInHere) const {
    if (Dispatcher::current().isMainThread()) {
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                if (state_->outcome) return *state_->outcome;
            }
            // Nothing left to take in, and nothing told: it never began.
            if (!takeInHere()) {
                std::lock_guard lock(state_->mutex);
                return state_->outcome.value_or(std::pair<bool, std::string>(false, ""));
            }
        }
    }
    // The end is taken in by the main thread's own loop: it must not be
    // held for this thread meanwhile.
    const MainThreadHold::Pause letGo;
    std::unique_lock lock(state_->mutex);
    state_->told.wait(lock, [this] { return state_->outcome.has_value(); });
    return *state_->outcome;
}

}  // namespace kl
