#pragma once
// UndoManager: a stack of named groups of inverse actions, each tied to the
// object it changes (its target) so that a record's actions can be dropped
// when the record goes away. An action that is run during undo registers its
// own inverse, which lands on the redo stack, and the other way round.
//
// Registrations outside an explicit group form a group of their own. The
// switch for registration nests: every disable needs its enable, and an
// enable only turns registration back on when the count returns to zero.
//
// Grouped by event (setGroupsByEvent): the first registration outside any
// group opens a group of its own and asks the caller's scheduler to close
// it (endEventGroup) once the current turn of the event loop is over, so
// everything one command does is one step. Undo and redo close that group
// first; while it is open its name is the one the Undo item shows.
//
// A script or an outside client may hold a group open across many turns
// while the user works on (an open-ended group opened by work handed over
// from another thread, Dispatcher::runningHandedOverWork). A change the
// user makes meanwhile is a step of its own: the client's group closes as
// one step with what it holds so far, the user's change forms its event
// group, and the client's group opens again, empty, for its next change,
// at the latest when the user's turn is over. (Only while grouping by
// event: without an event loop there is no user to tell apart.)
//
// Removing all actions (a save, a change that cannot be undone) also
// empties the groups still open, so that a group open across a save is
// counted again at its next change: the document is edited from then on.
// A save removes only what came before its snapshot: the steps done,
// undone or redone since stay to undo or redo.
//
// An observer learns of every change that moves the document's change
// count, as a desktop document counts them: a group closed on the undo
// stack by a fresh change (done), a group undone, a group redone. The
// inverse groups that undo and redo build are not fresh changes.
//
// Each state the changes lead to has an identity of its own (position()),
// as an editor names its saved state by the undo step it stands on rather
// than by a count: every fresh change leads to a new one, an undo back to
// the one before the step, a redo to the one after it. Two equal positions
// are the same state of what the registered changes touch; an undo and a
// fresh change never come back to an earlier one, however they add up.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace kl {

class UndoManager {
public:
    using Action = std::function<void()>;
    enum class Change { Done, Undone, Redone };
    using Position = std::uint64_t;
    // Where the history stands at a moment (a save's snapshot): its
    // position, and how far its steps had moved by then.
    struct Mark {
        Position position = 0;
        std::uint64_t moves = 0;
    };
    using ChangeObserver = std::function<void(Change)>;

    // One observer (the owning document); nullptr removes it. It is told
    // after the change, so it may read the stacks.
    void setChangeObserver(ChangeObserver observer) { observer_ = std::move(observer); }

    void registerUndo(const void* target, Action action);

    // The scheduler is called once per event group, when it opens; nullptr
    // turns grouping by event off.
    void setGroupsByEvent(std::function<void()> scheduleClose) { scheduleClose_ = std::move(scheduleClose); }
    bool groupsByEvent() const { return static_cast<bool>(scheduleClose_); }
    // Closes the group opened for this turn, if it is still open.
    void endEventGroup();
    // Expires with the manager: a close scheduled for later checks it first.
    std::weak_ptr<const void> lifetime() const { return alive_; }

    void beginUndoGrouping();
    // A group that may stay open past the current turn (one a script opens
    // and closes with later commands): when it is the outermost group, its
    // first change is told to the observer at once rather than when it
    // closes, so the document counts as edited while it is open.
    void beginOpenEndedGrouping();
    void endUndoGrouping();
    // The groups open, a client's group set aside for the user's change
    // counted too.
    int groupingLevel() const { return static_cast<int>(open_.size() + aside_.size()); }

    // Names the open group, else the group on top of the undo stack.
    void setActionName(std::string name);
    std::string undoActionName() const;
    std::string redoActionName() const;

    bool canUndo() const { return !run_ && (!undoStack_.empty() || eventGroupHasActions()); }
    bool canRedo() const { return !run_ && !redoStack_.empty(); }
    void undo();
    void redo();
    // The user's Undo and Redo (the Edit menu's): a step of many actions
    // runs through the slicer set, a part at a time, so that the windows
    // stay live and show its progress; a small one, or one with no slicer,
    // runs at once as undo() and redo() do.
    static constexpr std::size_t kSliceFrom = 20000;
    // Runs `step` until it answers false; `steps` is about how many times
    // (for the progress shown), `title` names the undo step.
    using Slicer = std::function<void(std::size_t steps, const std::string& title, const std::function<bool()>& step)>;
    void setSlicer(Slicer slicer) { slicer_ = std::move(slicer); }
    void undoForUser() { runForUser(true); }
    void redoForUser() { runForUser(false); }
    // Whether the user's Undo or Redo of a large step is under way: nothing
    // else is undone or redone meanwhile (canUndo and canRedo answer false).
    bool isRunning() const { return run_.has_value(); }
    // How many actions the next undo or redo runs.
    std::size_t actionsOfNext(bool undoing) const;
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0) --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }
    // Switches registration off for one scope, when there is a manager
    // and `quiet` (what the scope changes is no step of the user's).
    class Quiet {
    public:
        explicit Quiet(UndoManager* manager, bool quiet = true) : manager_(quiet ? manager : nullptr) {
            if (manager_) manager_->disableUndoRegistration();
        }
        ~Quiet() {
            if (manager_) manager_->enableUndoRegistration();
        }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        UndoManager* manager_;
    };

    // The state the changes registered so far lead to (see above).
    Position position() const { return position_; }
    Mark mark() const { return {position_, moves_}; }

    void removeAllActions();
    // Every action but those of the steps done, undone or redone since
    // `since` (a save's snapshot): they are changes after what was saved,
    // still to be saved, and undone or redone.
    void removeAllActionsBefore(const Mark& since);
    void removeAllActionsWithTarget(const void* target);
    // For a subtree: drops every action whose target the predicate accepts.
    void removeAllActionsMatching(const std::function<bool(const void*)>& isTarget);

    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }

private:
    struct Entry {
        const void* target;
        Action action;
    };
    struct Group {
        std::string name;
        std::vector<Entry> entries;
        bool openEnded = false;
        bool counted = false;  // an open-ended group whose first change was told
        bool client = false;   // opened by work handed over from another thread
        // The positions it leads from and to; an open group's `before` is
        // set by its first change.
        std::optional<Position> before;
        Position after = 0;
        std::uint64_t moved = 0;  // moves_ when it last changed or came onto its stack
    };

    std::vector<Group>& registrationStack();
    Group& openGroup(bool openEnded);
    void closeInnermost();
    // Whether the change or group now comes from a client, or from the user.
    bool forClient() const;
    bool forUser() const;
    // The user's change while a client's groups are open: they close as one
    // step and wait in aside_ for the client.
    void setClientGroupsAside();
    // The client acts again: the user's turn closes and its groups reopen.
    void clientActs();
    bool eventGroupHasActions() const { return eventGroupOpen_ && !open_.empty() && !open_.front().entries.empty(); }
    // A step being run (beginRun to endRun).
    struct Run {
        Group group;
        bool undoing = true;
        Position from = 0;
        Position to = 0;
        std::size_t done = 0;  // actions run, from the group's last
    };
    void runForUser(bool undoing);
    // A step run a part at a time: begun (false when there is none to
    // run), its actions run some at a time until all have, then ended,
    // which tells the observer. What registers meanwhile goes into the
    // step's mirror, as during undo().
    bool beginRun(bool undoing);
    // Runs up to `count` more actions; true once every action has run.
    bool runSome(std::size_t count);
    void endRun();
    // False when nothing was dropped.
    static bool prune(std::vector<Group>& stack, const std::function<bool(const void*)>& isTarget);
    // A fresh change into the outermost open group: the state moves on.
    void moveOn(Group& outer);
    // Onto the undo stack as a fresh step: where it leads to is now.
    void pushDone(Group group);
    // Changes that can no longer be undone leave the current state as it
    // is but every other state of the history unreachable: each gets an
    // identity never seen, so that none is taken for one seen before.
    void renumberAllButCurrent();
    void tell(Change change) const {
        if (observer_) observer_(change);
    }

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> open_;  // nested explicit groups, innermost last
    std::vector<Group> aside_;  // a client's groups, emptied, while the user's change is open
    int disabled_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
    std::optional<Run> run_;
    Slicer slicer_;
    ChangeObserver observer_;
    std::function<void()> scheduleClose_;
    bool eventGroupOpen_ = false;  // open_.front() is the event's group
    Position position_ = 0;
    Position lastPosition_ = 0;  // the newest identity given
    std::uint64_t moves_ = 0;
    std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace kl
