#pragma once
// OperationOutcome: how a client's thread (a bus client's request, a
// script's command) waits for a read, a save or an export of a database
// that it started on the main thread. The operation runs while the windows
// stay live and is taken in from the main thread's event loop: the client's
// thread lets go of the main thread while it waits, and takes it again
// once told. Where the caller is the main thread itself, with no loop to
// take the operation in (a tool, a test), the wait takes it in there.
//
// Ownership: shared by the caller and the teller it hands out, which may
// outlive the caller's wait. Thread: tell on the main thread, wait on the
// caller's.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "document/GEDCOMDocument.h"

namespace kl {

class OperationOutcome {
public:
    OperationOutcome() : state_(std::make_shared<State>()) {}

    // What the operation tells at its end.
    GEDCOMDocument::Ended teller() const;
    // Waits until told: whether it was done, and why not. On the main
    // thread `takeInHere` takes in what is under way, waiting for its
    // worker, until it is told; it answers false once nothing is left.
    std::pair<bool, std::string> wait(const std::function<bool()>& takeInHere) const;
    // The same for an operation of `document`.
    std::pair<bool, std::string> wait(GEDCOMDocument& document) const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable told;
        std::optional<std::pair<bool, std::string>> outcome;
    };
    std::shared_ptr<State> state_;
};

}  // namespace kl
