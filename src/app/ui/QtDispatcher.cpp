#include "app/ui/QtDispatcher.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <QThread>

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/ui/MainLoopRequest.h"
#include "foundation/MainThreadHold.h"


namespace kl {

QtDispatcher::QtDispatcher(QObject* parent) : QObject(parent) {}

QtDispatcher::~QtDispatcher() {
    std::map<std::uint64_t, Deferred> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(deferred_);
}

bool QtDispatcher::isMainThread() const { return QThread::currentThread() == thread(); }

void QtDispatcher::serveHandedOver(std::chrono::milliseconds upTo) {
    // The user's input stays in the window system's queue meanwhile, and
    // comes in its order once the worker has ended.
    QEventLoop loop;
    QTimer::singleShot(upTo, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void QtDispatcher::post(Task task) {
    // A holder's requests keep their order with those it waits for.
    if (MainThreadHold::postWhileHeld(task)) return;
    const bool handedOver = !isMainThread();
    QMetaObject::invokeMethod(
        this,
        [task = std::move(task), handedOver] {
            std::optional<HandedOverWork> marked;
            if (handedOver) marked.emplace();
            runLogged(task);
        },
        Qt::QueuedConnection);
}

bool QtDispatcher::postFromWorker(Task task) {
    // Applied from the main loop, never under a dialog's or a question's:
    // the code that waits below it may use what the taking-in changes.
    QMetaObject::invokeMethod(
        this, [this, task = std::move(task)] { MainLoopRequest::whenInMainLoop(*this, [task] { runLogged(task); }); },
        Qt::QueuedConnection);
    return true;
}

void QtDispatcher::postAndWait(Task task) {
    if (isMainThread()) {
        task();
        return;
    }
    // A thread that holds the main thread hands the task to it directly:
    // the event loop does not turn until the hold ends.
    if (MainThreadHold::runWhileHeld(task)) return;
    // The queued call must hold the only reference to the promise, so that
    // an event dropped with the dispatcher breaks it instead of leaving the
    // worker waiting.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), task = std::move(task)] {
            const HandedOverWork handedOver;
            try {
                task();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    ++postedWaits_;
    // Nothing of this object may be touched from here on: it may be gone
    // by the time the wait ends.
    finished.get();
}

void QtDispatcher::postDeferred(const void* receiver, Task task) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextID_++;
        deferred_.emplace(id, Deferred{receiver, std::move(task)});
    }
    QMetaObject::invokeMethod(this, [this, id] { runDeferred(id); }, Qt::QueuedConnection);
}

void QtDispatcher::cancelDeferred(const void* receiver) {
    // What a request holds goes once the lock is let go: it may be an
    // object whose own end withdraws its requests from here.
    std::vector<Task> withdrawn;
    {
        std::lock_guard lock(mutex_);
        for (auto it = deferred_.begin(); it != deferred_.end();) {
            if (it->second.receiver != receiver) {
                ++it;
                continue;
            }
            withdrawn.push_back(std::move(it->second.task));
            it = deferred_.erase(it);
        }
    }
}

std::size_t QtDispatcher::pendingDeferredCount() const {
    std::lock_guard lock(mutex_);
    return deferred_.size();
}

void QtDispatcher::runDeferred(std::uint64_t id) {
    Task task;
    {
        std::lock_guard lock(mutex_);
        auto found = deferred_.find(id);
        if (found == deferred_.end()) return;  // withdrawn
        task = std::move(found->second.task);
        deferred_.erase(found);
    }
    runLogged(task);
}

}  // namespace kl
