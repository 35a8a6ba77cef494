#pragma once
// EndRequests: the signals by which the system asks a program to end (a
// session ending or a service manager stopping it: SIGTERM; Ctrl+C in a
// terminal: SIGINT; the terminal closed: SIGHUP), turned into bytes on a
// descriptor that the program's event loop watches, so that it can end the
// way its Quit command does, asking about unsaved changes, instead of dying
// with them. Also the one call that keeps a write to a closed pipe or
// socket from ending the program.
//
// Ownership: one EndRequests per process, made on the main thread; its
// destructor gives the signals back their default action.
// Thread: the signal handler only writes to the descriptor; everything else
// on the thread that made it.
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

private:
    // Only the first of the process sets up the signals (and undoes them).
    bool owner_ = false;
};

}  // namespace kl
