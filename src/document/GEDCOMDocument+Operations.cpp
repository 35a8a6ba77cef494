// A read, a save or an export of the database: its worker runs while the
// windows go on with the user's input, and its end is taken in on the main
// thread in one step. One at a time: they share the status, the message
// and the package on disk; one asked for meanwhile runs after it.
#include <optional>
#include <utility>

#include "document/DocumentUI.h"
#include "document/GEDCOMDocument.h"
#include "foundation/BackgroundWork.h"
#include "foundation/EndRequests.h"
#include "foundation/Exception.h"

namespace kl {

GEDCOMDocument::Starting::Starting(GEDCOMDocument& document) : document_(document) { ++document_.starting_; }

GEDCOMDocument::Starting::~Starting() {
    --document_.starting_;
    // Nothing started (a question answered Cancel), or an end taken in:
    // the next may begin.
    if (document_.starting_ == 0 && !document_.operation_) document_.startWaitingOperation();
}

void GEDCOMDocument::whenNoOperation(std::function<void()> start) {
    ++workBegun_;
    if (operationUnderWay()) {
        waitingOperations_.push_back(std::move(start));
        return;
    }
    start();
}

void GEDCOMDocument::startWaitingOperation() {
    while (starting_ == 0 && !operation_ && !waitingOperations_.empty()) {
        std::function<void()> next = std::move(waitingOperations_.front());
        waitingOperations_.pop_front();
        // Marked as starting until it has, so that it keeps its turn.
        const Starting starting(*this);
        next();
    }
}

void GEDCOMDocument::runOperation(Road road, std::function<void()> body, std::function<void()> takeIn,
                                  const std::string& title, const std::string& label, double interval) {
    readWriteStatus_ = Running;
    ownRoad_ = road;
    thumbnailStep_ = false;
    auto operation = std::make_unique<Operation>();
    // A request to end the program waits for it to end.
    std::function<void()> stop;
    if (cancelledByEndRequest()) stop = [this] { cancelAction(); };
    operation->endWaits = std::make_unique<EndRequests::Operation>(std::move(stop));
    Operation& running = *operation;
    operation_ = std::move(operation);
    running.work = std::make_unique<BackgroundWork>([this, body = std::move(body)] { runWorker(body); },
                                                    [this, takeIn = std::move(takeIn)] { operationEnded(takeIn); });
    // A stop told as the operation began (an end request already held)
    // may have ended it before its panel had any use.
    if (operation_.get() == &running && !running.work->ended())
        running.panel = ui().showProgress(*this, title, label, interval);
}

void GEDCOMDocument::operationEnded(const std::function<void()>& takeIn) {
    std::unique_ptr<Operation> ended = std::move(operation_);
    ended->panel.reset();
    {
        // What the taking-in tells its caller may ask for another operation:
        // it waits until this one is taken in whole.
        const Starting starting(*this);
        takeIn();
        ended.reset();
    }
}

void GEDCOMDocument::finishOperations() {
    while (operation_ || !waitingOperations_.empty()) {
        if (operation_)
            operation_->work->finishNow();
        else
            startWaitingOperation();
    }
}

std::pair<bool, std::string> GEDCOMDocument::runToItsEnd(const std::function<void(Ended)>& start) {
    std::optional<std::pair<bool, std::string>> outcome;
    start([&outcome](bool done, const std::string& why) { outcome.emplace(done, why); });
    while (!outcome && operationUnderWay()) finishOperations();
    return outcome.value_or(std::pair<bool, std::string>(false, ""));
}

void GEDCOMDocument::runWorker(const std::function<void()>& body) {
    struct TellEnd {
        EndSignal& signal;
        ~TellEnd() { signal.notify(); }
    } tellEnd{workerEnded_};
    try {
        body();
        return;
    } catch (const NamedException& e) {
        if (e.name() == exception_names::FileCancel || readWriteStatus_ == Cancelled) {
            readWriteStatus_ = Cancelled;
            return;
        }
        setReadWriteMessage(e.message());
    } catch (const std::exception& e) {
        setReadWriteMessage(std::string("Unexpected error: ") + e.what());
    } catch (...) {
        setReadWriteMessage("Unexpected error");
    }
    int32_t running = Running;
    if (!readWriteStatus_.compare_exchange_strong(running, Failed) && readWriteStatus_ != Cancelled)
        readWriteStatus_ = Failed;
}

}  // namespace kl
