#include "foundation/UndoManager.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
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
    redoStack_.clear();
    const bool told = step.counted;
    undoStack_.push_back(std::move(step));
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
    // client's groups go back beneath it.
    open_.insert(open_.begin(), std::make_move_iterator(aside_.begin()), std::make_move_iterator(aside_.end()));
    aside_.clear();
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
    if (fresh) redoStack_.clear();
    Group g;
    g.entries.push_back({target, std::move(action)});
    registrationStack().push_back(std::move(g));
    if (fresh) tell(Change::Done);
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
        // Nested groups fold into their parent; the outer name wins.
        auto& parent = open_.back();
        if (parent.name.empty()) parent.name = g.name;
        for (auto& e : g.entries) parent.entries.push_back(std::move(e));
        return;
    }
    if (g.entries.empty()) return;
    const bool fresh = !undoing_ && !redoing_;
    if (fresh) redoStack_.clear();
    const bool told = g.counted;
    registrationStack().push_back(std::move(g));
    if (fresh && !told) tell(Change::Done);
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

bool UndoManager::runGroup(std::vector<Group>& from, bool undoing) {
    if (from.empty()) return false;
    Group g = std::move(from.back());
    from.pop_back();
    bool& flag = undoing ? undoing_ : redoing_;
    flag = true;
    // The inverse actions registered while running form the mirror group.
    open_.emplace_back();
    open_.back().name = g.name;
    for (auto it = g.entries.rbegin(); it != g.entries.rend(); ++it) it->action();
    Group mirror = std::move(open_.back());
    open_.pop_back();
    if (!mirror.entries.empty()) (undoing ? redoStack_ : undoStack_).push_back(std::move(mirror));
    flag = false;
    return true;
}

void UndoManager::undo() {
    endEventGroup();
    if (runGroup(undoStack_, true)) tell(Change::Undone);
}

void UndoManager::redo() {
    endEventGroup();
    if (runGroup(redoStack_, false)) tell(Change::Redone);
}

void UndoManager::removeAllActions(std::size_t keptSteps) {
    undoStack_.erase(undoStack_.begin(),
                     undoStack_.end() - static_cast<std::ptrdiff_t>(std::min(keptSteps, undoStack_.size())));
    redoStack_.clear();
    // What the open groups hold goes too: a group open across a save holds
    // only what follows it, and its next change counts again (the saved
    // count was reset in between).
    for (Group& group : open_) {
        group.entries.clear();
        group.counted = false;
    }
}

void UndoManager::prune(std::vector<Group>& stack, const std::function<bool(const void*)>& isTarget) {
    for (auto& g : stack)
        g.entries.erase(std::remove_if(g.entries.begin(), g.entries.end(),
                                       [&](const Entry& e) { return isTarget(e.target); }),
                        g.entries.end());
    stack.erase(std::remove_if(stack.begin(), stack.end(), [](const Group& g) { return g.entries.empty(); }),
                stack.end());
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    removeAllActionsMatching([target](const void* t) { return t == target; });
}

void UndoManager::removeAllActionsMatching(const std::function<bool(const void*)>& isTarget) {
    prune(undoStack_, isTarget);
    prune(redoStack_, isTarget);
    for (auto& g : open_)
        g.entries.erase(std::remove_if(g.entries.begin(), g.entries.end(),
                                       [&](const Entry& e) { return isTarget(e.target); }),
                        g.entries.end());
}

}  // namespace kl
