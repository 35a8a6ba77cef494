#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

namespace kl {
namespace {

// A value with a setter that registers its own inverse, the shape every
// model setter has.
struct Field {
    UndoManager* undo;
    int value = 0;
    void set(int v) {
        int old = value;
        undo->registerUndo(this, [this, old] { set(old); });
        value = v;
    }
};

TEST(UndoManager, UndoAndRedoMirrorEachOther) {
    UndoManager um;
    Field f{&um};
    f.set(1);
    f.set(2);
    EXPECT_EQ(um.undoCount(), 2u);
    um.undo();
    EXPECT_EQ(f.value, 1);
    EXPECT_TRUE(um.canRedo());
    um.redo();
    EXPECT_EQ(f.value, 2);
    um.undo();
    um.undo();
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(um.redoCount(), 2u);
    f.set(5);  // a new change drops the redo history
    EXPECT_FALSE(um.canRedo());
}

TEST(UndoManager, GroupUndoesAsOneStepInReverseOrder) {
    UndoManager um;
    Field f{&um};
    um.beginUndoGrouping();
    f.set(1);
    f.set(2);
    um.setActionName("Edit");
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 1u);
    EXPECT_EQ(um.undoActionName(), "Edit");
    um.undo();
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(um.redoActionName(), "Edit");
    um.redo();
    EXPECT_EQ(f.value, 2);
}

TEST(UndoManager, RegistrationSwitchNests) {
    UndoManager um;
    Field f{&um};
    um.disableUndoRegistration();
    um.disableUndoRegistration();
    um.enableUndoRegistration();
    f.set(1);
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    um.enableUndoRegistration();
    f.set(2);
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    EXPECT_EQ(um.undoCount(), 1u);
}

TEST(UndoManager, RemovingATargetDropsOnlyItsActions) {
    UndoManager um;
    Field a{&um}, b{&um};
    a.set(1);
    b.set(1);
    um.beginUndoGrouping();
    a.set(2);
    b.set(2);
    um.endUndoGrouping();
    um.removeAllActionsWithTarget(&a);
    EXPECT_EQ(um.undoCount(), 2u);
    um.undo();
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(b.value, 1);
}

// The observer hears what moves a document's change count: one "done" per
// group a fresh change closes, one "undone" or "redone" per group run, and
// nothing for the inverse groups that undo and redo build.
TEST(UndoManager, TellsItsObserverOfChangesDoneUndoneAndRedone) {
    using Change = UndoManager::Change;
    UndoManager um;
    std::vector<Change> told;
    um.setChangeObserver([&](Change c) {
        told.push_back(c);
        // Told after the change: the stacks already show it.
        if (c == Change::Done) {
            EXPECT_FALSE(um.canRedo());
        }
    });
    Field f{&um};
    f.set(1);
    um.beginUndoGrouping();
    f.set(2);
    um.beginUndoGrouping();  // a nested group closes into its parent silently
    f.set(3);
    um.endUndoGrouping();
    EXPECT_EQ(told.size(), 1u);
    um.endUndoGrouping();
    um.beginUndoGrouping();  // an empty group is no change
    um.endUndoGrouping();
    um.disableUndoRegistration();
    f.set(4);
    um.enableUndoRegistration();
    EXPECT_EQ(told, (std::vector<Change>{Change::Done, Change::Done}));

    told.clear();
    um.undo();
    um.undo();
    um.undo();  // nothing left: nothing told
    um.redo();
    EXPECT_EQ(told, (std::vector<Change>{Change::Undone, Change::Undone, Change::Redone}));
    EXPECT_EQ(f.value, 1);

    told.clear();
    um.setChangeObserver(nullptr);
    f.set(5);
    um.undo();
    EXPECT_TRUE(told.empty());
}

TEST(UndoManager, GroupedByEventEveryChangeOfOneTurnIsOneNamedStep) {
    UndoManager um;
    Field f{&um};
    int scheduled = 0;
    um.setGroupsByEvent([&] { ++scheduled; });
    std::vector<UndoManager::Change> told;
    um.setChangeObserver([&](UndoManager::Change c) { told.push_back(c); });
    f.set(1);
    f.set(2);
    um.setActionName("Delete Records");
    EXPECT_EQ(scheduled, 1) << "one close per turn";
    EXPECT_TRUE(um.canUndo()) << "the open group is what Undo takes back";
    EXPECT_EQ(um.undoActionName(), "Delete Records");
    EXPECT_TRUE(told.empty()) << "the change counts once the turn is over";
    um.endEventGroup();
    EXPECT_EQ(um.undoCount(), 1u);
    EXPECT_EQ(told, std::vector<UndoManager::Change>{UndoManager::Change::Done});

    f.set(3);  // the next turn opens its own group
    EXPECT_EQ(scheduled, 2);
    um.undo();  // closes it first, then takes it back
    EXPECT_EQ(f.value, 2);
    um.undo();
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(scheduled, 2) << "undo and redo open no event group";
    um.redo();
    EXPECT_EQ(f.value, 2);
    EXPECT_EQ(um.redoActionName(), "");
    EXPECT_EQ(um.undoActionName(), "Delete Records");

    // A group the command left open closes with its turn.
    f.set(9);
    um.beginUndoGrouping();
    f.set(10);
    um.endEventGroup();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 2u);
    um.undo();
    EXPECT_EQ(f.value, 2);
}

// A group a script opens may stay open for good: its first change counts
// at once (the document is edited while it is open), once, and closing it
// counts nothing more; undoing it takes the count back. Grouped by event,
// every change of the user's joins it rather than opening a group.
TEST(UndoManager, AnOpenEndedGroupCountsAtItsFirstChange) {
    using Change = UndoManager::Change;
    UndoManager um;
    Field f{&um};
    f.set(1);
    um.undo();
    ASSERT_TRUE(um.canRedo());
    int scheduled = 0;
    um.setGroupsByEvent([&] { ++scheduled; });
    std::vector<Change> told;
    um.setChangeObserver([&](Change c) {
        told.push_back(c);
        if (c == Change::Done) {
            EXPECT_FALSE(um.canRedo()) << "a fresh change drops what could be redone";
        }
    });
    um.beginOpenEndedGrouping();
    EXPECT_TRUE(told.empty()) << "an empty group is no change";
    f.set(2);
    EXPECT_EQ(told, std::vector<Change>{Change::Done});
    f.set(3);
    um.beginUndoGrouping();
    f.set(4);
    um.endUndoGrouping();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(scheduled, 0) << "no event group opens inside it";
    um.endUndoGrouping();
    EXPECT_EQ(told.size(), 1u) << "counted once";
    EXPECT_EQ(um.undoCount(), 1u);
    um.undo();
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(told, (std::vector<Change>{Change::Done, Change::Undone}));
}

// The user undoes an earlier change while a script's group is open, then
// edits again: that edit joins the group and must drop the redo, or Redo
// would later bring the earlier change back over the newer edits.
TEST(UndoManager, AChangeIntoAnOpenEndedGroupDropsWhatWasUndoneMeanwhile) {
    UndoManager um;
    Field earlier{&um}, later{&um};
    earlier.set(1);
    um.beginOpenEndedGrouping();
    later.set(1);
    um.undo();
    ASSERT_EQ(earlier.value, 0);
    ASSERT_TRUE(um.canRedo());
    later.set(2);
    EXPECT_FALSE(um.canRedo());
    um.endUndoGrouping();
    EXPECT_FALSE(um.canRedo());
    um.redo();
    EXPECT_EQ(earlier.value, 0);
    EXPECT_EQ(later.value, 2);
}

// A state is named by identity, never by a count of steps: an undo and a
// fresh change, however they add up, lead to a state never seen; undo and
// redo lead back to the very states they left. Each row starts from one
// step `a` done, its position taken as the saved one.
TEST(UndoManager, PositionsNameStatesNotCounts) {
    struct Case {
        const char* name;
        std::function<void(UndoManager&, Field&, Field&)> steps;
        bool atSaved;
    } cases[] = {
        {"nothing", [](UndoManager&, Field&, Field&) {}, true},
        {"undo", [](UndoManager& um, Field&, Field&) { um.undo(); }, false},
        {"undo, redo", [](UndoManager& um, Field&, Field&) { um.undo(), um.redo(); }, true},
        {"undo, a fresh change", [](UndoManager& um, Field&, Field& b) { um.undo(), b.set(5); }, false},
        {"a fresh change, undo", [](UndoManager& um, Field&, Field& b) { b.set(5), um.undo(); }, true},
        {"undo, a fresh change, undo", [](UndoManager& um, Field&, Field& b) { um.undo(), b.set(5), um.undo(); },
         false},
        {"a fresh change, undo twice, redo twice",
         [](UndoManager& um, Field&, Field& b) { b.set(5), um.undo(), um.undo(), um.redo(), um.redo(); }, false},
        {"a fresh change, undo twice, redo", [](UndoManager& um, Field&, Field& b) {
             b.set(5), um.undo(), um.undo(), um.redo();
         }, true},
        {"a change into an open group, undo beneath it", [](UndoManager& um, Field&, Field& b) {
             um.beginOpenEndedGrouping(), b.set(5), um.undo(), um.redo();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager um;
        Field a{&um}, b{&um};
        a.set(1);
        const UndoManager::Position saved = um.position();
        c.steps(um, a, b);
        EXPECT_EQ(um.position() == saved, c.atSaved);
    }
}

// A save takes out the steps before its snapshot; those done, undone or
// redone since stay, and lead back to the snapshot's state.
TEST(UndoManager, RemovingWhatCameBeforeAMarkKeepsTheStepsMovedSince) {
    UndoManager um;
    Field a{&um}, b{&um}, c{&um};
    a.set(1);
    b.set(1);
    const UndoManager::Mark snapshot = um.mark();
    um.undo();  // b, saved, undone
    c.set(1);   // and a fresh change
    um.removeAllActionsBefore(snapshot);
    EXPECT_EQ(um.undoCount(), 1u) << "the fresh change only";
    EXPECT_FALSE(um.canRedo()) << "the fresh change dropped the redo";
    um.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_NE(um.position(), snapshot.position) << "b stays undone";

    UndoManager again;
    Field d{&again}, e{&again};
    d.set(1);
    e.set(1);
    const UndoManager::Mark before = again.mark();
    again.undo();
    again.removeAllActionsBefore(before);
    EXPECT_EQ(again.undoCount(), 0u);
    ASSERT_TRUE(again.canRedo()) << "the undo made since the mark stays to redo";
    again.redo();
    EXPECT_EQ(again.position(), before.position);
}

// Actions dropped with their target can no longer be undone: no state
// reached by undo or redo from then on is one seen before, but the
// current one keeps its identity.
TEST(UndoManager, DroppingATargetsActionsLeavesNoWayBackToAnEarlierState) {
    UndoManager um;
    Field a{&um}, b{&um};
    a.set(1);
    const UndoManager::Position first = um.position();
    b.set(1);
    a.set(2);
    const UndoManager::Position now = um.position();
    um.removeAllActionsWithTarget(&b);
    EXPECT_EQ(um.position(), now);
    um.undo();
    EXPECT_EQ(a.value, 1);
    EXPECT_NE(um.position(), first) << "b's change stays: this is not the state after a alone";
    um.redo();
    EXPECT_EQ(um.position(), now);
}

// Many fields each set once in one group: `count` actions to undo.
struct ManyFields {
    UndoManager undo;
    std::vector<Field> fields;
    std::vector<UndoManager::Change> told;
    explicit ManyFields(std::size_t count) {
        fields.assign(count, Field{&undo});
        undo.setChangeObserver([this](UndoManager::Change c) { told.push_back(c); });
        undo.beginUndoGrouping();
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i].set(static_cast<int>(i) + 1);
        undo.setActionName("Set All");
        undo.endUndoGrouping();
        told.clear();
    }
    std::vector<int> values() const {
        std::vector<int> v;
        for (const Field& f : fields) v.push_back(f.value);
        return v;
    }
};

// The user's Undo and Redo of a large step run a part at a time through the
// slicer and end exactly where running it at once ends; while it runs no
// other undo or redo can begin, and its end is told once.
TEST(UndoManager, AUsersLargeStepRunInPartsEndsWhereOneRunAtOnceEnds) {
    struct Case {
        std::size_t actions;
        bool sliced;
    };
    for (const Case& c : {Case{UndoManager::kSliceFrom - 1, false}, Case{UndoManager::kSliceFrom, true}}) {
        SCOPED_TRACE(c.actions);
        ManyFields atOnce(c.actions);
        ManyFields inParts(c.actions);
        std::vector<std::string> titles;
        inParts.undo.setSlicer([&](std::size_t expected, const std::string& title, const std::function<bool()>& step) {
            titles.push_back(title);
            EXPECT_GT(expected, 0u);
            const std::vector<int> before = inParts.values();
            const std::size_t told = inParts.told.size();
            // Half way through: the fields are part undone, and nothing
            // else may undo, redo or be told yet.
            for (std::size_t done = 1; step() && done < expected / 2; ++done) {
            }
            EXPECT_TRUE(inParts.undo.isRunning());
            EXPECT_FALSE(inParts.undo.canUndo());
            EXPECT_FALSE(inParts.undo.canRedo());
            inParts.undo.undo();
            inParts.undo.redo();
            EXPECT_EQ(inParts.told.size(), told);
            EXPECT_NE(inParts.values(), before);
            while (step()) {
            }
        });
        for (const bool undoing : {true, false}) {
            SCOPED_TRACE(undoing ? "undo" : "redo");
            undoing ? atOnce.undo.undo() : atOnce.undo.redo();
            undoing ? inParts.undo.undoForUser() : inParts.undo.redoForUser();
            EXPECT_EQ(inParts.values(), atOnce.values());
            EXPECT_EQ(inParts.undo.position(), atOnce.undo.position());
            EXPECT_EQ(inParts.told, atOnce.told);
            EXPECT_EQ(inParts.undo.undoCount(), atOnce.undo.undoCount());
            EXPECT_EQ(inParts.undo.redoCount(), atOnce.undo.redoCount());
            EXPECT_FALSE(inParts.undo.isRunning());
        }
        EXPECT_EQ(inParts.values(), atOnce.values());
        EXPECT_EQ(titles, c.sliced ? (std::vector<std::string>{"Undo Set All", "Redo Set All"})
                                   : std::vector<std::string>{});
    }
}

TEST(NotificationCenter, FiltersByNameAndObject) {
    NotificationCenter nc;
    int a = 0, b = 0, any = 0;
    int objA = 0, objB = 0;
    auto o1 = nc.addObserver("Changed", &objA, [&](const Notification&) { ++a; });
    auto o2 = nc.addObserver("Changed", &objB, [&](const Notification&) { ++b; });
    auto o3 = nc.addObserver("", nullptr, [&](const Notification& n) {
        ++any;
        EXPECT_EQ(n.userInfo.get("key")->toString(), "v");
    });
    nc.post("Changed", &objA, {{"key", "v"}});
    nc.post("Other", &objB, {{"key", "v"}});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, DroppingTheHandleStopsDeliveryEvenDuringAPost) {
    NotificationCenter nc;
    int second = 0;
    Observation o2;
    auto o1 = nc.addObserver("N", nullptr, [&](const Notification&) { o2.reset(); });
    o2 = nc.addObserver("N", nullptr, [&](const Notification&) { ++second; });
    nc.post("N", nullptr);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(nc.observerCount(), 1u);
}

TEST(NotificationCenter, DeliversInRegistrationOrderAcrossNamedAndAnyNameObservers) {
    NotificationCenter nc;
    std::string order;
    auto a = nc.addObserver("N", nullptr, [&](const Notification&) { order += 'a'; });
    auto b = nc.addObserver("", nullptr, [&](const Notification&) { order += 'b'; });
    auto c = nc.addObserver("N", nullptr, [&](const Notification&) { order += 'c'; });
    auto d = nc.addObserver("", nullptr, [&](const Notification&) { order += 'd'; });
    nc.post("N", nullptr);
    EXPECT_EQ(order, "abcd");
}

// Many observers of one name come and go (a database's records opening and
// closing); the ones left must still hear every post, exactly once.
TEST(NotificationCenter, SurvivorsOfManyRemovalsStillHearEachPostOnce) {
    NotificationCenter nc;
    std::vector<int> heard(1000, 0);
    std::vector<Observation> observations;
    for (int i = 0; i < 1000; ++i)
        observations.push_back(nc.addObserver("Roots", nullptr, [&heard, i](const Notification&) { ++heard[i]; }));
    for (int i = 0; i < 1000; ++i)
        if (i % 7 != 0) observations[i].reset();
    nc.post("Roots", nullptr);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(heard[i], i % 7 == 0 ? 1 : 0) << i;
    EXPECT_EQ(nc.observerCount(), 143u);
    observations.clear();
    EXPECT_EQ(nc.observerCount(), 0u);
    auto later = nc.addObserver("Roots", nullptr, [&](const Notification&) { ++heard[0]; });
    nc.post("Roots", nullptr);
    EXPECT_EQ(heard[0], 2);
}

TEST(NotificationCenter, PostsFromSeveralThreadsAreSafe) {
    NotificationCenter nc;
    std::atomic<int> count{0};
    auto o = nc.addObserver("N", nullptr, [&](const Notification&) { ++count; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) nc.post("N", nullptr);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 4000);
}

}  // namespace
}  // namespace kl
