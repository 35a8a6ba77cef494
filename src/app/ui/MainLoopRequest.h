#pragma once
// MainLoopRequest: a request that is acted on only from the program's main
// event loop: an end request (SIGTERM, SIGINT, SIGHUP, File > Quit), which
// closes windows and databases. Acted on inside a nested loop (a dialog's,
// a question's or a panel's exec(), a menu, a drag, a local QEventLoop) it
// would close what the code below that loop still uses, and its own
// questions would stand over a dialog still waiting for its answer.
//
// A request made while such a loop runs first ends the loops as their
// Cancel does: menus closed, a drag cancelled, every modal dialog rejected,
// innermost first (a question by the button its Escape stands for, else
// closed unanswered). It then comes back from the event loop, ending what
// opened meanwhile, until the program is in its main loop with nothing
// modal up, and once more, so that what the code after each ended loop
// left queued (a field taking the focus back) runs before it. While an
// operation waits for its worker (EndRequests::OperationWait: a save
// runs to its end, a consolidation is cancelled) the request is held and
// comes back once the operation is over. A request made while one is on
// its way, or while any door's request is acted on (the quit asking its
// questions, saving), is the same request: it ends nothing.
//
// The main loop is the one exec() below runs; before it runs (the files of the
// command line read at start) and where no loop runs at all (tests turning
// the loop by hand), it is the outermost level.
//
// Ownership: one per door, owned by the door's object. Thread: main thread.
#include <QObject>

#include <functional>

namespace kl {

class MainLoopRequest : public QObject {
    Q_OBJECT
public:
    // `again` is called from the main loop for a request that could not be
    // acted on at once; it makes the request again (and acts on it then).
    explicit MainLoopRequest(std::function<void()> again, QObject* parent = nullptr);
    ~MainLoopRequest() override;

    // True when the caller may act on its request now. Otherwise the
    // request is on its way back (the nested loops ended first, or held
    // behind an operation) and the caller does nothing now.
    bool mayActNow();

    // For the length of a scope: a door acts on its request. Requests made
    // meanwhile from inside the act's loops are the same request; a door
    // the act itself goes through (the signals' handler calling Quit) acts.
    class Acting {
    public:
        Acting();
        ~Acting();
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;
    };

    // Runs the application's event loop as the program's main loop.
    static int exec();
    // Whether the calling code runs from the main loop, not from a loop
    // nested in it (a dialog's, a question's, a menu's).
    static bool inMainLoop();
    // Runs `step` from the main loop: now when the caller is there, else
    // once the nested loops it runs under have ended (as long as
    // `context` lives).
    static void whenInMainLoop(QObject& context, std::function<void()> step);

    // From now on a client's request that changes records, windows or
    // databases waits while the user has a question, a dialog, a panel or a
    // menu up, or an operation waits for its worker, and is served once
    // that is over, as long as its caller still waits
    // (foundation/MainThreadHold). Main thread; once is enough.
    static void holdClientsWhileTheUserAnswers();

    // For the life of `editor` (a text that is stored as a whole when the
    // user leaves it: a quick comment, a record's source text): while
    // `unstored` answers true it holds typing not stored yet (or, for an
    // editor that goes when it is stored, is open for the user's typing),
    // and a client's change waits as it does under a question. Stored
    // half-typed under the change, or refreshed or closed by it, the typing
    // would be lost or would undo the change. Main thread.
    static void holdClientsWhileTyped(QObject& editor, std::function<bool()> unstored);

    // The dynamic property that marks a question an end request closes
    // unanswered rather than by its Escape button: a client's, whose
    // caller is owed the person's own answer or none.
    static constexpr const char* kClosesUnanswered = "klClosesUnanswered";
    // The dynamic property that marks a dialog that runs a loop of its own
    // without modality (one that came up while the user typed elsewhere,
    // AppAlerts::execUnasked): an end request ends it as it ends a modal
    // one.
    static constexpr const char* kLoopWithoutModality = "klLoopWithoutModality";

private:
    // Posts the request back to the event loop; `later`, after a while (a
    // loop with nothing to end).
    void comeBack(bool later);

    std::function<void()> again_;
    bool pending_ = false;
    // The request came back from a nested loop: the next clean turn only
    // lets the code after those loops run what it queued.
    bool settling_ = false;
};

}  // namespace kl
