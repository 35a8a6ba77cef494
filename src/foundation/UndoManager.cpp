#include "foundation/UndoManager.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <utility>

#include "foundation/MainThread.h"

namespace kl {

std::vector<UndoManager::Group>& UndoManager::registrationStack() {
    return undoing_ ? redoStack_ : undoStack_;
}

bool UndoManager::forClient() const { return scheduleClose_ && Dispatcher::runningHandedOverWork(); }

bool UndoManager::forUser() const { return scheduleClose_ && !Dispatcher::runningHandedOverWork(); }

void UndoManager::setClientGroupsAside() {
    std::size_t clients = 0;
    while (clients < open_.size() && open_[clients].client) ++clients;
    if (clients == 0) return;
    Group step;
    step.counted = open_.front().counted;
    // What the client changed so far leads from where its outermost group
    // began.
    step.before = open_.front().before;
    step.moved = open_.front().moved;
    for (std::size_t i = 0; i < clients; ++i) {
        Group& group = open_[i];
        // As when nested groups fold: the outer name wins.
        if (step.name.empty()) step.name = group.name;
        for (auto& entry : group.entries) step.entries.push_back(std::move(entry));
        Group shell;
        shell.name = std::move(group.name);
        shell.openEnded = group.openEnded;
        shell.client = true;
        aside_.push_back(std::move(shell));
    }
    open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(clients));
    if (step.entries.empty()) return;
    const bool told = step.counted;
    pushDone(std::move(step));
    if (!told) tell(Change::Done);
}

void UndoManager::clientActs() {
    if (aside_.empty() || !forClient()) return;
    if (eventGroupOpen_) {
        // Closing the user's turn opens the client's groups again.
        endEventGroup();
        return;
    }
    // A user's group still open (a dialog's loop inside a command): the
    // client's groups go back beneath it, and what the user's group
    // changed so far becomes the outermost group's.
    Group* user = open_.empty() ? nullptr : &open_.front();
    std::optional<Position> before = user ? std::exchange(user->before, std::nullopt) : std::nullopt;
    const Position after = user ? user->after : 0;
    const std::uint64_t moved = user ? user->moved : 0;
    open_.insert(open_.begin(), std::make_move_iterator(aside_.begin()), std::make_move_iterator(aside_.end()));
    aside_.clear();
    if (before) {
        open_.front().before = before;
        open_.front().after = after;
        open_.front().moved = moved;
    }
}

void UndoManager::registerUndo(const void* target, Action action) {
    if (disabled_ > 0) return;
    if (!undoing_ && !redoing_) {
        clientActs();
        if (forUser()) setClientGroupsAside();
    }
    if (open_.empty() && scheduleClose_ && !undoing_ && !redoing_) {
        beginUndoGrouping();
        eventGroupOpen_ = true;
        scheduleClose_();
    }
    if (!open_.empty()) {
        open_.back().entries.push_back({target, std::move(action)});
        // A group that may stay open past this turn counts at its first
        // change: while it is open (or for good, when whoever opened it
        // never closes it) the document is edited and closing asks to save.
        // Each of its changes drops what an undo meanwhile made redoable.
        Group& outer = open_.front();
        if (!undoing_ && !redoing_) moveOn(outer);
        if (outer.openEnded && !undoing_ && !redoing_) {
            redoStack_.clear();
            if (!outer.counted) {
                outer.counted = true;
                tell(Change::Done);
            }
        }
        return;
    }
    // A fresh change (not one made by undo or redo) invalidates what could
    // be redone.
    const bool fresh = !undoing_ && !redoing_;
    Group g;
    g.entries.push_back({target, std::move(action)});
    if (!fresh) {
        registrationStack().push_back(std::move(g));
        return;
    }
    moveOn(g);
    pushDone(std::move(g));
    tell(Change::Done);
}

void UndoManager::moveOn(Group& outer) {
    if (!outer.before) outer.before = position_;
    position_ = ++lastPosition_;
    outer.after = position_;
    outer.moved = ++moves_;
}

void UndoManager::pushDone(Group group) {
    // A fresh change invalidates what could be redone.
    redoStack_.clear();
    if (!group.before) group.before = position_;
    group.after = position_;
    undoStack_.push_back(std::move(group));
}

UndoManager::Group& UndoManager::openGroup(bool openEnded) {
    clientActs();
    Group& group = open_.emplace_back();
    group.openEnded = openEnded;
    group.client = forClient();
    return group;
}

void UndoManager::beginUndoGrouping() { openGroup(false); }

void UndoManager::beginOpenEndedGrouping() { openGroup(true); }

void UndoManager::endEventGroup() {
    if (!eventGroupOpen_) return;
    // Groups a command left open close with the turn that opened them.
    while (open_.size() > 1) closeInnermost();
    closeInnermost();
}

void UndoManager::endUndoGrouping() {
    clientActs();
    closeInnermost();
}

void UndoManager::closeInnermost() {
    if (open_.empty()) return;
    if (open_.size() == 1) eventGroupOpen_ = false;
    Group g = std::move(open_.back());
    open_.pop_back();
    // The user's change is over: a client's groups set aside for it open
    // again for the client's next change.
    if (open_.empty() && !aside_.empty()) open_ = std::exchange(aside_, {});
    else if (!open_.empty()) {
        // Nested groups fold into their parent; the outer name wins, and
        // the earliest state left and the latest reached are the parent's.
        auto& parent = open_.back();
        if (parent.name.empty()) parent.name = g.name;
        for (auto& e : g.entries) parent.entries.push_back(std::move(e));
        if (!parent.before) parent.before = g.before;
        if (g.moved > parent.moved) {
            parent.after = g.after;
            parent.moved = g.moved;
        }
        return;
    }
    if (g.entries.empty()) return;
    if (undoing_ || redoing_) {
        registrationStack().push_back(std::move(g));
        return;
    }
    const bool told = g.counted;
    pushDone(std::move(g));
    if (!told) tell(Change::Done);
}

void UndoManager::setActionName(std::string name) {
    if (!open_.empty())
        open_.back().name = std::move(name);
    else if (!undoStack_.empty())
        undoStack_.back().name = std::move(name);
}

std::string UndoManager::undoActionName() const {
    if (eventGroupHasActions()) return open_.front().name;
    return undoStack_.empty() ? std::string() : undoStack_.back().name;
}

std::string UndoManager::redoActionName() const {
    return redoStack_.empty() ? std::string() : redoStack_.back().name;
}

bool UndoManager::beginRun(bool undoing) {
    if (run_) return false;
    endEventGroup();
    std::vector<Group>& stack = undoing ? undoStack_ : redoStack_;
    if (stack.empty()) return false;
    Run run;
    run.group = std::move(stack.back());
    stack.pop_back();
    run.undoing = undoing;
    (undoing ? undoing_ : redoing_) = true;
    // Changes of a group still open (a client's) lie over the step: the
    // state it leads to is one never seen, and that group no longer leads
    // back to where it began.
    const bool over = !open_.empty() && open_.front().before.has_value();
    std::optional<Position> known = undoing ? run.group.before : std::optional<Position>(run.group.after);
    if (over) {
        known.reset();
        open_.front().before = ++lastPosition_;
    }
    run.from = position_;
    run.to = known ? *known : ++lastPosition_;
    // The inverse actions registered while running form the mirror group.
    open_.emplace_back();
    open_.back().name = run.group.name;
    run_ = std::move(run);
    return true;
}

bool UndoManager::runSome(std::size_t count) {
    if (!run_) return true;
    // Last registered, first run. An action may register undos, which go
    // to open_, never to the group being run.
    std::vector<Entry>& entries = run_->group.entries;
    for (; count > 0 && run_->done < entries.size(); --count) {
        Entry& entry = entries[entries.size() - 1 - run_->done];
        ++run_->done;
        entry.action();
    }
    return run_->done >= entries.size();
}

void UndoManager::endRun() {
    if (!run_) return;
    runSome(run_->group.entries.size());
    const Run run = std::move(*run_);
    run_.reset();
    Group mirror = std::move(open_.back());
    open_.pop_back();
    // Undone, the step leads back to the state it left; redone, to the
    // one it reached: the same identities, however often.
    mirror.before = run.undoing ? run.to : run.from;
    mirror.after = run.undoing ? run.from : run.to;
    mirror.moved = ++moves_;
    position_ = run.to;
    if (!mirror.entries.empty()) (run.undoing ? redoStack_ : undoStack_).push_back(std::move(mirror));
    (run.undoing ? undoing_ : redoing_) = false;
    tell(run.undoing ? Change::Undone : Change::Redone);
}

std::size_t UndoManager::actionsOfNext(bool undoing) const {
    const std::vector<Group>& stack = undoing ? undoStack_ : redoStack_;
    if (undoing && eventGroupHasActions()) return open_.front().entries.size();
    return stack.empty() ? 0 : stack.back().entries.size();
}

void UndoManager::undo() {
    if (beginRun(true)) endRun();
}

void UndoManager::redo() {
    if (beginRun(false)) endRun();
}

void UndoManager::runForUser(bool undoing) {
    if (run_) return;
    const std::size_t actions = actionsOfNext(undoing);
    if (!slicer_ || actions < kSliceFrom) return undoing ? undo() : redo();
    const std::string name = undoing ? undoActionName() : redoActionName();
    const std::string title = std::string(undoing ? "Undo" : "Redo") + (name.empty() ? "" : " " + name);
    if (!beginRun(undoing)) return;
    // Some actions at a time: what one runs varies from a line to a record.
    constexpr std::size_t kActionsPerStep = 16;
    try {
        slicer_((actions + kActionsPerStep - 1) / kActionsPerStep, title,
                [this] { return !runSome(kActionsPerStep); });
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
}

void UndoManager::removeAllActions() { removeAllActionsBefore(Mark{position_, moves_}); }

void UndoManager::removeAllActionsBefore(const Mark& since) {
    // The steps moved since the mark lie on top of each stack.
    const auto keep = [&since](std::vector<Group>& stack) {
        auto from = stack.end();
        while (from != stack.begin() && std::prev(from)->moved > since.moves) --from;
        stack.erase(stack.begin(), from);
    };
    keep(undoStack_);
    keep(redoStack_);
    // What the open groups hold goes too, unless they changed since: a
    // group open across a save holds only what follows it, and its next
    // change counts again.
    if (!open_.empty() && open_.front().moved > since.moves) return;
    for (Group& group : open_) {
        group.entries.clear();
        group.counted = false;
        group.before.reset();
    }
}

bool UndoManager::prune(std::vector<Group>& stack, const std::function<bool(const void*)>& isTarget) {
    bool dropped = false;
    for (auto& g : stack) {
        const std::size_t before = g.entries.size();
        g.entries.erase(std::remove_if(g.entries.begin(), g.entries.end(),
                                       [&](const Entry& e) { return isTarget(e.target); }),
                        g.entries.end());
        dropped = dropped || g.entries.size() != before;
    }
    stack.erase(std::remove_if(stack.begin(), stack.end(), [](const Group& g) { return g.entries.empty(); }),
                stack.end());
    return dropped;
}

void UndoManager::renumberAllButCurrent() {
    std::map<Position, Position> renamed;
    const auto rename = [&](Position& at) {
        if (at == position_) return;
        auto [it, added] = renamed.try_emplace(at, 0);
        if (added) it->second = ++lastPosition_;
        at = it->second;
    };
    for (auto* groups : {&undoStack_, &redoStack_, &open_, &aside_})
        for (Group& g : *groups) {
            if (g.before) rename(*g.before);
            rename(g.after);
        }
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    removeAllActionsMatching([target](const void* t) { return t == target; });
}

void UndoManager::removeAllActionsMatching(const std::function<bool(const void*)>& isTarget) {
    bool dropped = prune(undoStack_, isTarget);
    dropped = prune(redoStack_, isTarget) || dropped;
    for (auto& g : open_) {
        const std::size_t before = g.entries.size();
        g.entries.erase(std::remove_if(g.entries.begin(), g.entries.end(),
                                       [&](const Entry& e) { return isTarget(e.target); }),
                        g.entries.end());
        dropped = dropped || g.entries.size() != before;
    }
    // The changes whose actions went can no longer be taken back: no
    // undo or redo leads to a state seen before them.
    if (dropped) renumberAllButCurrent();
}

}  // namespace kl
