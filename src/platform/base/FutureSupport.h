#pragma once

#include "platform/base/BackgroundPool.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace quillorbit {

// Helpers for the QFuture chains of the controllers, their background work and the views.
// Failures travel inside the futures as exceptions of their own type.

// Runs `work` on `pool` and returns its future. An exception thrown by
// `work` travels inside the future unchanged: waitForFinished() or result() rethrows it with
// its own type (QtConcurrent::run would wrap it).
template <class Work>
auto runInPool(QThreadPool& pool, Work work) -> QFuture<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The same on the application's background pool.
template <class Work>
auto runInBackground(Work work) -> QFuture<std::invoke_result_t<Work>> {
    return runInPool(backgroundPool(), std::move(work));
}

// A finished future that carries `error`.
template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
    return QtFuture::makeExceptionalFuture<T>(std::move(error));
}

// A finished future holding `value` (a list is one result, never a result per element).
template <class T>
QFuture<T> readyFuture(T value) {
    return QtFuture::makeReadyFuture(std::move(value));
}

// A finished future without a result.
inline QFuture<void> readyFuture() {
    return QtFuture::makeReadyFuture();
}

template <class Future>
struct FutureValue;
template <class T>
struct FutureValue<QFuture<T>> {
    using type = T;
};

// The future `start()` returns, or a failed one when `start()` throws before returning.
template <class Start>
auto futureOf(Start start) -> decltype(start()) {
    try {
        return start();
    } catch (...) {
        return failedFuture<typename FutureValue<decltype(start())>::type>(
            std::current_exception());
    }
}

// The failure a finished future holds, or null when it succeeded.
template <class T>
std::exception_ptr failureOf(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Calls `next(future)` on `context`'s thread once `future` has finished, succeeded or failed.
// Nothing is called when `context` is destroyed first. A watcher owned by `context` carries the
// hand-off: Qt 6.4's then(context, ...) asserts when the context is gone before the future
// finishes, which is an ordinary case here (a controller closed while a recorder still stops,
// an editor closed while its preview work still runs).
template <class T, class Next>
void whenFinished(QObject* context, QFuture<T> future, Next next) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context,
                     [watcher, next = std::move(next)]() mutable {
                         watcher->deleteLater();
                         next(watcher->future());
                     });
    watcher->setFuture(std::move(future));
}

// Runs `work` on the global thread pool and hands its result to `done` on `context`'s thread;
// nothing is handed over when `context` is gone by then, or when `work` throws.
template <class Work, class Done>
void runInBackground(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work>;
    whenFinished(context, runInBackground(std::move(work)),
                 [done = std::move(done)](QFuture<Result> f) mutable {
                     if (f.resultCount() > 0) {
                         done(f.result());
                     }
                 });
}

}  // namespace quillorbit
