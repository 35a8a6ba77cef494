#pragma once
// EndRequests: the signals by which the system asks a program to end (a
// session ending or a service manager stopping it: SIGTERM; Ctrl+C in a
// terminal: SIGINT; the terminal closed: SIGHUP), turned into bytes on a
// descriptor that the program's event loop watches, so that it can end the
// way its Quit command does, asking about unsaved changes, instead of dying
// with them. Also the one call that keeps a write to a closed pipe or
// socket from ending the program.
//
// An end request must not be acted on while an operation waits for its
// worker in a nested event loop (a save, a read, a consolidation behind its
// panel): closing the databases there would close the one the operation
// still works on. Each such wait is an OperationWait; a door to the end
// (the signals, File > Quit) that finds one on the stack holds its request
// (holdWhileOperationsWait), which stops the operations that an end may
// stop, and acts on it once the last wait is over, as if it came just
// after. (Every other nested loop, a dialog's or a question's, the door
// ends itself, as their Cancel does: see MainLoopRequest.)
//
// Ownership: one EndRequests per process, made on the main thread (first
// thing in main, so that no end signal meets its default action); its
// destructor gives the signals back their default action.
// Thread: the signal handler only writes to the descriptor; everything else
// on the thread that made it. The waits and held requests are the calling
// thread's own (the main thread's, where the doors to the end are).
#include <functional>

namespace kl {

class EndRequests {
public:
    EndRequests();
    ~EndRequests();
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

    // Readable while a request is waiting; -1 when none could be set up
    // (the signals then keep their default action).
    int descriptor() const;
    // Takes the requests waiting on the descriptor; true when there was one.
    bool take();

    // A write to a pipe or socket whose reader has gone (a log into
    // `| less` after less quit, a client that hung up) fails with EPIPE,
    // which every writer handles, instead of ending the program with
    // SIGPIPE and its unsaved work. Called first thing in main.
    static void ignoreBrokenPipes();

    // An operation's wait in a nested event loop, for the length of a scope.
    class OperationWait {
    public:
        // `stop`: what the operation's Cancel does, for an operation that an
        // end request stops (one whose Cancel loses nothing the user asked
        // for); none: the operation runs to its end first.
        explicit OperationWait(std::function<void()> stop = {});
        ~OperationWait();
        OperationWait(const OperationWait&) = delete;
        OperationWait& operator=(const OperationWait&) = delete;

    private:
        friend class EndRequests;
        OperationWait* outer_;
        std::function<void()> stop_;
    };
    // Whether an operation waits on the calling thread's stack.
    static bool operationWaits();

    // An operation whose worker runs while the event loop goes on with the
    // user's input (a save, an export, a read), from its start until its
    // end is taken in. An end request waits for it as for a wait on the
    // stack, and stops it when `stop` is given.
    class Operation {
    public:
        explicit Operation(std::function<void()> stop = {});
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        friend class EndRequests;
        std::function<void()> stop_;
    };
    // Whether such an operation is under way on the calling thread.
    static bool operationsUnderWay();
    // An end request that comes while an operation waits or is under way:
    // stops the operations that an end stops and answers true; `resume` is
    // called once the last wait and operation are over (it should post the request to the event
    // loop, not act on it inside the operation's own call). Each door holds
    // its own request, once: every `resume` held is called, in the order
    // held. False, and nothing held, when no operation waits or runs.
    static bool holdWhileOperationsWait(std::function<void()> resume);

private:
    // Only the first of the process sets up the signals (and undoes them).
    bool owner_ = false;
};

}  // namespace kl
