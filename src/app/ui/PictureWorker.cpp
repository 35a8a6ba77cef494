/*
 * Decodes pictures on a thread pool and hands each one back through a future. read() ties a
 * watcher to the receiver, then queues a job that runs the test hook, calls readPicture() and puts
 * the picture into the promise. The watcher's finished signal brings it to the callback on the
 * receiver's thread. Destroying the watcher cancels the future, which the worker polls through
 * `stopped`.
 */
#include "app/ui/PictureWorker.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "app/ui/MultimediaImages.h"
#include "document/GedpkgThumbnails.h"
#include "foundation/Logger.h"

namespace kl::PictureWorker {

namespace {

// Owned by the application, whose end waits for the reads still running;
// those whose windows closed have been stopped by then.
QThreadPool& pool() {
    // The QPointer turns null when the application deletes the pool, so a later application object
    // gets a new pool, not a dangling pointer.
    static QPointer<QThreadPool> threads;
    if (!threads) {
        threads = new QThreadPool(QCoreApplication::instance());
        // Pictures are read while the user works: they leave cores free.
        threads->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    }
    return *threads;
}

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void()>& readHook() {
    static std::function<void()> hook;
    return hook;
}

Picture readPicture(const Order& order, const std::function<bool()>& stopped) {
    Picture picture;
    // Stored bytes win over making a thumbnail. If none can be made from the file, the picture is
    // read from the file directly and `thumbnail` stays empty.
    if (order.thumbnail && order.path && !order.data) {
        picture.thumbnail = GedpkgThumbnails::thumbnailOfFile(*order.path, *order.thumbnail, stopped);
        if (picture.thumbnail) {
            picture.image = MultimediaImages::readImage(picture.thumbnail, std::nullopt, order.atMost);
            return picture;
        }
        if (stopped()) return picture;
    }
    picture.image = MultimediaImages::readImage(order.data, order.data ? std::nullopt : order.path, order.atMost,
                                                stopped, &picture.why);
    return picture;
}

}  // namespace

void read(QObject* receiver, Order order, std::function<void(Picture)> done) {
    auto promise = std::make_shared<QPromise<Picture>>();
    promise->start();
    QFuture<Picture> future = promise->future();
    // The watcher lives and dies with the receiver: a receiver gone takes
    // the callback with it, and cancelling the future stops the decode.
    auto* watcher = new QFutureWatcher<Picture>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        const QFuture<Picture> result = watcher->future();
        watcher->deleteLater();
        // A read that was cancelled or threw has no result to take, so `done` is not called.
        if (!result.isCanceled() && result.resultCount() > 0) done(result.result());
    });
    QObject::connect(watcher, &QObject::destroyed, [future]() mutable { future.cancel(); });
    // Set after the connections, so that a future finishing early cannot slip past them.
    watcher->setFuture(future);
    pool().start([promise, order = std::move(order)] {
        std::function<void()> hook;
        {
            // The hook is copied under the lock but run outside it, so a hook that blocks does not
            // hold up setReadHook().
            std::lock_guard lock(hookMutex());
            hook = readHook();
        }
        if (hook) hook();
        const auto stopped = [&promise] { return promise->isCanceled(); };
        try {
            if (!stopped()) {
                Picture picture = readPicture(order, stopped);
                if (!stopped()) promise->addResult(std::move(picture));
            }
        } catch (const std::exception& e) {
            Logger::log("A picture could not be read: {}", e.what());
        }
        // Reached after a stop or an exception too; without it the watcher would wait on.
        promise->finish();
    });
}

void setReadHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex());
    readHook() = std::move(hook);
}

void waitForReads() { pool().waitForDone(); }

}  // namespace kl::PictureWorker
