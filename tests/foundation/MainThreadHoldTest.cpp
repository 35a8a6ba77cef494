// A worker that holds the main thread reads and writes what only the main
// thread may touch, with nothing running there meanwhile but what it hands
// over; letting go lets the main thread catch up, and a worker waiting for
// a hold can be called off so that the main thread may wait for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/MainThreadHold.h"
#include "foundation/QueueDispatcher.h"

namespace kl {
namespace {

using namespace std::chrono_literals;

void serveUntil(QueueDispatcher& dispatcher, const std::atomic<bool>& done) {
    while (!done) {
        dispatcher.waitForWork(5ms);
        dispatcher.runPending();
    }
    dispatcher.runPending();
}

TEST(MainThreadHold, AHolderIsAloneWithWhatTheMainThreadOwns) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    const auto mainId = std::this_thread::get_id();
    long owned = 0;  // the main thread's: no lock, so a race shows under ThreadSanitizer
    std::atomic<int> handedOffMain{0};
    std::atomic<int> unsteady{0};
    std::atomic<int> finished{0};
    std::atomic<bool> done{false};
    auto end = [&] {
        if (++finished == 2) done = true;
    };
    std::thread holder([&] {
        MainThreadHold hold;
        for (int i = 0; i < 200; ++i) {
            if (!hold.take()) {
                ADD_FAILURE() << "the main thread was not held";
                break;
            }
            const long before = owned;
            ++owned;
            // A hand-off runs on the main thread even while it is held.
            Dispatcher::current().postAndWait([&] {
                if (std::this_thread::get_id() != mainId) ++handedOffMain;
                ++owned;
            });
            if (owned != before + 2) ++unsteady;
            hold.release();
        }
        end();
    });
    std::thread editor([&] {
        for (int i = 0; i < 200; ++i) Dispatcher::current().post([&] { owned += 1000; });
        end();
    });
    serveUntil(dispatcher, done);
    holder.join();
    editor.join();
    dispatcher.runPending();
    EXPECT_EQ(owned, 200 * 2 + 200 * 1000);
    EXPECT_EQ(handedOffMain, 0);
    EXPECT_EQ(unsteady, 0) << "the main thread's own work ran while it was held";
}

TEST(MainThreadHold, BreathingAndPausingLetTheMainThreadCatchUp) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    std::atomic<bool> done{false};
    bool ranMeanwhile = false;  // the main thread's
    std::vector<int> order;     // the main thread's
    bool seenAfterBreath = false, seenAfterPause = false;
    // Work another thread queues for the main thread while it is held.
    auto queueElsewhere = [&] {
        std::thread([&] { Dispatcher::current().post([&] { ranMeanwhile = true; }); }).join();
    };
    std::thread holder([&] {
        MainThreadHold hold;
        EXPECT_TRUE(hold.take());
        queueElsewhere();
        EXPECT_FALSE(ranMeanwhile) << "the main thread comes to it only once let go";
        // The holder's own requests keep their order.
        Dispatcher::current().post([&] { order.push_back(1); });
        Dispatcher::current().postAndWait([&] { order.push_back(2); });
        EXPECT_EQ(order, (std::vector<int>{1, 2}));
        EXPECT_TRUE(hold.breathe(0ms));
        EXPECT_TRUE(hold.held());
        seenAfterBreath = ranMeanwhile;
        ranMeanwhile = false;
        queueElsewhere();
        {
            MainThreadHold::Pause letGo;
            EXPECT_FALSE(hold.held());
        }
        EXPECT_TRUE(hold.held());
        seenAfterPause = ranMeanwhile;
        hold.release();
        EXPECT_EQ(MainThreadHold::ofThisThread(), nullptr);
        done = true;
    });
    serveUntil(dispatcher, done);
    holder.join();
    EXPECT_TRUE(seenAfterBreath);
    EXPECT_TRUE(seenAfterPause);
}

TEST(MainThreadHold, AWaitForTheMainThreadCanBeCalledOffOrDropped) {
    // Called off: the main thread, about to wait for the worker, would
    // otherwise never come to its request.
    {
        QueueDispatcher dispatcher;
        Dispatcher::Scope scope(dispatcher);
        MainThreadHold hold;
        std::atomic<int> answer{-1};
        std::thread worker([&] { answer = hold.take() ? 1 : 0; });
        while (dispatcher.pendingCount() == 0 && answer == -1) std::this_thread::yield();
        hold.cancel();
        worker.join();
        EXPECT_EQ(answer, 0);
        dispatcher.runPending();  // the request left behind does nothing
        hold.cancel();
        std::thread again([&] { answer = hold.take() ? 1 : 0; });
        again.join();
        EXPECT_EQ(answer, 0) << "a hold called off stays called off";
    }
    // Dropped: a main thread's queue that goes away unserved.
    {
        auto dispatcher = std::make_unique<QueueDispatcher>();
        Dispatcher* previous = Dispatcher::setCurrent(dispatcher.get());
        std::atomic<int> answer{-1};
        std::thread worker([&] {
            MainThreadHold hold;
            answer = hold.take() ? 1 : 0;
        });
        while (dispatcher->pendingCount() == 0) std::this_thread::yield();
        Dispatcher::setCurrent(previous);
        dispatcher.reset();
        worker.join();
        EXPECT_EQ(answer, 0);
    }
}

// While a worker keeps the records (a save), the main thread serves it
// slice after slice and no other worker: neither one whose request was
// already queued nor one that asks later. They get the main thread once the
// keeping ends, and a cancel frees one that waits.
TEST(MainThreadHold, AKeepingLetsInOnlyItsWorkerUntilItEnds) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    std::vector<std::string> order;  // the main thread's, written by holders
    std::atomic<bool> keeperDone{false}, othersDone{false};
    std::atomic<int> othersHeld{0};

    auto other = [&](const char* name) {
        return [&, name] {
            MainThreadHold hold;
            if (!hold.take()) return;
            order.emplace_back(name);
            ++othersHeld;
        };
    };
    std::thread early(other("early"));  // its request waits in the queue
    while (dispatcher.pendingCount() == 0) std::this_thread::yield();

    auto sole = std::make_unique<MainThreadHold::Sole>();
    std::thread keeper([&] {
        MainThreadHold hold;
        for (int slice = 0; slice < 3; ++slice) {
            ASSERT_TRUE(hold.take());
            order.emplace_back("keeper");
            hold.release();
        }
        keeperDone = true;
    });
    sole->keepFor(keeper.get_id());
    std::thread late(other("late"));  // asks while the keeping is on
    MainThreadHold cancelled;
    std::atomic<bool> cancelledTook{true};
    std::thread calledOff([&] { cancelledTook = cancelled.take(); });

    serveUntil(dispatcher, keeperDone);
    keeper.join();
    EXPECT_EQ(othersHeld, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"keeper", "keeper", "keeper"}));
    cancelled.cancel();
    calledOff.join();
    EXPECT_FALSE(cancelledTook);

    sole.reset();
    std::thread counter([&] {
        while (othersHeld < 2) std::this_thread::yield();
        othersDone = true;
    });
    serveUntil(dispatcher, othersDone);
    early.join();
    late.join();
    counter.join();
    ASSERT_EQ(order.size(), 5u);
}

TEST(MainThreadHold, TheMainThreadHoldsItselfAtOnce) {
    QueueDispatcher dispatcher;
    Dispatcher::Scope scope(dispatcher);
    MainThreadHold hold;
    EXPECT_TRUE(hold.take());
    EXPECT_TRUE(hold.held());
    EXPECT_FALSE(hold.due(0ms)) << "nothing to let go of";
    EXPECT_EQ(MainThreadHold::ofThisThread(), nullptr);
    hold.release();
    EXPECT_EQ(dispatcher.pendingCount(), 0u);
}

// A client's request while the user has something up: a change waits for
// the user within its bound and is refused past it or once its caller has
// left; a question waits as long as its caller gave it; a change already
// under way and a read are never refused for the user's sake.
TEST(MainThreadHold, AClientsChangeWaitsForTheUserOnlyWithinItsBound) {
    const struct {
        const char* name;
        MainThreadHold::Use use;
        bool bounded;        // the caller's wait counts (a change)
        bool timeUp;         // the time the caller gave of its own is up
        std::chrono::milliseconds bound;
        bool callerGone;
        bool underWay;       // it held the main thread once before
        std::optional<MainThreadHold::Refusal> refused;
        bool waits;          // waits for the user before it is answered
    } cases[] = {
        {"a change answered within its bound", MainThreadHold::Use::Change, true, false, 1h, false, false,
         std::nullopt, true},
        {"a change past its bound", MainThreadHold::Use::Change, true, false, 0ms, false, false,
         MainThreadHold::Refusal::UserBusy, false},
        {"a change whose caller left", MainThreadHold::Use::Change, true, false, 1h, true, false,
         MainThreadHold::Refusal::CallerGone, false},
        {"a question of the client's own", MainThreadHold::Use::Change, false, false, 0ms, false, false, std::nullopt,
         true},
        {"a question whose caller's time is up", MainThreadHold::Use::Change, false, true, 1h, false, false,
         MainThreadHold::Refusal::TimeUp, false},
        {"a change under way takes again", MainThreadHold::Use::Change, true, false, 0ms, false, true, std::nullopt,
         true},
        {"a read", MainThreadHold::Use::ReadOnly, true, true, 0ms, true, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueueDispatcher dispatcher;
        Dispatcher::Scope scope(dispatcher);
        std::atomic<bool> answering{!c.underWay};
        std::atomic<bool> takenOnce{false};
        std::atomic<bool> done{false};
        bool granted = false;
        std::optional<MainThreadHold::Refusal> refused;
        // A change under way began within its bound; the bound passes after.
        MainThreadHold::setClientWait(c.underWay ? 1h : c.bound);
        MainThreadHold::setUserAnswering([&answering] { return answering.load(); }, [] {});
        std::thread client([&] {
            MainThreadHold::Caller caller;
            if (c.bounded) caller.since = std::chrono::steady_clock::now();
            if (c.timeUp) caller.until = std::chrono::steady_clock::now();
            caller.gone = [gone = c.callerGone] { return gone; };
            const MainThreadHold::ForClient forClient(std::move(caller));
            MainThreadHold hold(c.use);
            if (c.underWay) {
                EXPECT_TRUE(hold.take()) << static_cast<int>(hold.refusal());
                hold.release();
                MainThreadHold::setClientWait(c.bound);
                takenOnce = true;
                // The user brings a question up before it takes again.
                while (!answering) std::this_thread::yield();
            }
            granted = hold.take();
            if (!granted) refused = hold.refusal();
            done = true;
        });
        bool waited = false;
        while (!done) {
            dispatcher.waitForWork(5ms);
            dispatcher.runPending();
            if (takenOnce) answering = true;
            // The user answers once the request waits for it.
            if (MainThreadHold::heldForUserCount() > 0) {
                waited = true;
                if (c.waits) answering = false;
            }
            MainThreadHold::serveHeldForUser();
        }
        client.join();
        dispatcher.runPending();
        EXPECT_EQ(granted, !c.refused.has_value());
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(waited, c.waits);
        EXPECT_EQ(MainThreadHold::heldForUserCount(), 0u);
    }
    MainThreadHold::setUserAnswering({}, {});
    MainThreadHold::setClientWait(MainThreadHold::kClientWait);
}

// A client's change begins only while its caller still waits, whatever it
// waited behind: a question of another client's served before it (the
// user's panel let both go at once, and the question's loop runs), a
// worker that keeps the records, or the main thread's own work. Past its
// bound its waiting thread refuses it by itself, while what it waits behind
// still stands; one whose caller left is dropped where it would begin.
// Neither is made once the way is free.
TEST(MainThreadHold, AClientsChangeBeginsOnlyWhileItsCallerWaitsWhateverItWaitsBehind) {
    enum class Behind { AQuestionServedBeforeIt, AKeeping, TheMainThreadsWork };
    enum class Ends { InTime, PastTheBound, CallerLeaves };
    const struct {
        const char* name;
        Behind behind;
    } waits[] = {
        {"behind a question served before it", Behind::AQuestionServedBeforeIt},
        {"behind a keeping", Behind::AKeeping},
        {"behind the main thread's work", Behind::TheMainThreadsWork},
    };
    const struct {
        const char* name;
        Ends ends;
        std::optional<MainThreadHold::Refusal> refused;
    } endings[] = {
        {"in time", Ends::InTime, std::nullopt},
        {"past the bound", Ends::PastTheBound, MainThreadHold::Refusal::UserBusy},
        {"its caller leaves", Ends::CallerLeaves, MainThreadHold::Refusal::CallerGone},
    };
    // Guards against a hang only: each wait asserts its condition.
    const auto within = [](const std::function<bool()>& done, const std::function<void()>& turn) {
        const auto start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - start < 120s) turn();
        return done();
    };
    const auto pause = [] { std::this_thread::sleep_for(1ms); };
    for (const auto& w : waits)
        for (const auto& e : endings) {
            SCOPED_TRACE(std::string(w.name) + ", " + e.name);
            QueueDispatcher dispatcher;
            Dispatcher::Scope scope(dispatcher);
            const auto turn = [&dispatcher] {
                dispatcher.waitForWork(5ms);
                dispatcher.runPending();
                MainThreadHold::serveHeldForUser();
            };
            MainThreadHold::setClientWait(1h);
            std::atomic<bool> answering{false};
            MainThreadHold::setUserAnswering([&answering] { return answering.load(); }, [] {});
            std::atomic<bool> gone{false}, made{false}, changeDone{false}, refusedWhileItStood{false};
            std::optional<MainThreadHold::Refusal> refused;
            // What happens while the change waits, on the main thread.
            const auto meanwhile = [&] {
                if (e.ends == Ends::CallerLeaves) gone = true;
                if (e.ends != Ends::PastTheBound) return;
                MainThreadHold::setClientWait(0ms);
                refusedWhileItStood = within([&] { return changeDone.load(); }, pause);
            };
            std::optional<std::thread> change;
            const auto sendChange = [&] {
                change.emplace([&] {
                    MainThreadHold::Caller caller;
                    caller.since = std::chrono::steady_clock::now();
                    caller.gone = [&gone] { return gone.load(); };
                    const MainThreadHold::ForClient forClient(std::move(caller));
                    MainThreadHold hold;
                    if (hold.take())
                        made = true;
                    else
                        refused = hold.refusal();
                    changeDone = true;
                });
            };
            std::optional<std::thread> question;
            std::optional<MainThreadHold::Sole> sole;
            switch (w.behind) {
                case Behind::AQuestionServedBeforeIt:
                    answering = true;
                    question.emplace([&] {
                        const MainThreadHold::ForClient forClient;
                        MainThreadHold hold;
                        if (!hold.take()) return;
                        // The question's loop: what happens meanwhile happens in it.
                        Dispatcher::current().postAndWait(meanwhile);
                    });
                    ASSERT_TRUE(within([] { return MainThreadHold::heldForUserCount() == 1; }, turn));
                    sendChange();
                    ASSERT_TRUE(within([] { return MainThreadHold::heldForUserCount() == 2; }, turn));
                    // The user's panel closes: both go at once, the question first.
                    answering = false;
                    MainThreadHold::serveHeldForUser();
                    break;
                case Behind::AKeeping:
                    sole.emplace();
                    sendChange();
                    ASSERT_TRUE(within([] { return MainThreadHold::clientsWaitingCount() == 1; }, turn));
                    meanwhile();
                    sole.reset();
                    break;
                case Behind::TheMainThreadsWork:
                    sendChange();
                    ASSERT_TRUE(within([&] { return dispatcher.pendingCount() > 0; }, pause));
                    meanwhile();
                    break;
            }
            EXPECT_TRUE(within([&] { return changeDone.load(); }, turn));
            change->join();
            if (question) question->join();
            dispatcher.runPending();
            EXPECT_EQ(refused, e.refused);
            EXPECT_EQ(made, !e.refused.has_value());
            if (e.ends == Ends::PastTheBound) {
                EXPECT_TRUE(refusedWhileItStood) << "refused at its bound";
            }
            EXPECT_EQ(MainThreadHold::clientsWaitingCount(), 0u);
            EXPECT_EQ(MainThreadHold::heldForUserCount(), 0u);
        }
    MainThreadHold::setUserAnswering({}, {});
    MainThreadHold::setClientWait(MainThreadHold::kClientWait);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Spins until `condition`, giving up after a long while (a hang fails the
// test instead of stopping it).
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 600000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    return condition();
}

// A cancelled worker reaches its end wherever the cancel finds it: its takes
// are refused from then on, the one under way too, and the main thread's
// wait for it serves what it still hands over, so neither waits for the
// other.
TEST(MainThreadHoldWorker, ACancelledWorkerEndsWhereverTheCancelFindsIt) {
    enum class Where { BeforeItsFirstTake, WaitingForItsTake, BetweenSlices, WhileHolding };
    const struct {
        const char* name;
        Where where;
    } cases[] = {
        {"before its first take", Where::BeforeItsFirstTake},
        {"waiting for its take", Where::WaitingForItsTake},
        {"between slices", Where::BetweenSlices},
        {"while holding", Where::WhileHolding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueueDispatcher dispatcher;
        Dispatcher::Scope scope(dispatcher);
        const auto mainId = std::this_thread::get_id();
        std::atomic<bool> go{false}, holding{false}, mayBreathe{false};
        std::atomic<int> slices{0};
        std::optional<bool> firstTake, later;
        bool handedOverOnMain = false;
        MainThreadHold::Worker worker([&] {
            while (!go) std::this_thread::sleep_for(std::chrono::microseconds(100));
            MainThreadHold hold;
            firstTake = hold.take();
            if (*firstTake) {
                holding = true;
                while (!mayBreathe) std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++slices;
                later = MainThreadHold::breatheIfHeld() && hold.breathe(std::chrono::milliseconds(0));
                hold.release();
            }
            // What it hands over after the cancel is still served.
            Dispatcher::current().postAndWait([&] { handedOverOnMain = std::this_thread::get_id() == mainId; });
        });
        std::thread canceller;
        switch (c.where) {
        case Where::BeforeItsFirstTake:
            worker.cancel();
            go = true;
            break;
        case Where::WaitingForItsTake:
            go = true;
            ASSERT_TRUE(eventually([&] { return dispatcher.pendingCount() > 0; })) << "its take is asked";
            worker.cancel();
            break;
        case Where::BetweenSlices:
            go = true;
            mayBreathe = true;
            // Served once; the breath after its slice asks again.
            ASSERT_TRUE(eventually([&] { return dispatcher.pendingCount() > 0; }));
            dispatcher.runPending();
            ASSERT_TRUE(eventually([&] { return slices > 0; }));
            worker.cancel();
            break;
        case Where::WhileHolding:
            go = true;
            // Another thread cancels while the main thread serves the hold.
            canceller = std::thread([&] {
                if (eventually([&] { return holding.load(); })) worker.cancel();
                mayBreathe = true;
            });
            ASSERT_TRUE(eventually([&] { return dispatcher.pendingCount() > 0; }));
            dispatcher.runPending();
            break;
        }
        worker.join();
        if (canceller.joinable()) canceller.join();
        ASSERT_TRUE(firstTake.has_value());
        const bool tookFirst = c.where == Where::BetweenSlices || c.where == Where::WhileHolding;
        EXPECT_EQ(*firstTake, tookFirst);
        if (tookFirst) {
            ASSERT_TRUE(later.has_value());
            EXPECT_FALSE(*later) << "a take after the cancel is refused";
        }
        EXPECT_TRUE(handedOverOnMain) << "the wait for its end served what it handed over";
    }
}

}  // namespace
}  // namespace kl
