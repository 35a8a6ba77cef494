#pragma once
// TerminationSignal: the system's requests to end (EndRequests: SIGTERM,
// SIGINT, SIGHUP) handed to the program's quit on the main thread, so that
// a logout, a shutdown, a closed terminal or `kill` ends the program the way
// its Quit command does, asking about unsaved changes, instead of killing
// it with them. A request that comes while the quit is still asking, or
// while an earlier one is on its way to the main loop, is the same request:
// it is not asked again. The quit runs only from the main event loop
// (MainLoopRequest): a request that comes while a dialog, a question or a
// panel is up ends them as their Cancel does first, and one that comes
// while an operation waits for its worker (a save, a consolidation) is held
// until the operation is over.
//
// One instance per process, made on the main thread after the application
// object; the event loop must run for the quit to be called. Requests that
// came before it was made (main made the process's EndRequests first) are
// acted on at the first turn of an event loop.
#include <QObject>

#include <functional>

#include "foundation/EndRequests.h"

class QSocketNotifier;

namespace kl {

class MainLoopRequest;

class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(std::function<void()> quit, QObject* parent = nullptr);
    ~TerminationSignal() override;

private:
    void endRequested();

    EndRequests requests_;
    std::function<void()> quit_;
    MainLoopRequest* request_;
    QSocketNotifier* notifier_ = nullptr;
    bool quitting_ = false;
};

}  // namespace kl
