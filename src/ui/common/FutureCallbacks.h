#pragma once

#include "platform/base/Error.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QtConcurrent>

#include <exception>
#include <type_traits>
#include <utility>

namespace quillorbit {

// Calls `next(future)` on `context`'s thread once `future` has finished, failed or been
// cancelled; nothing is called when `context` is gone by then.
template <class T, class F>
void whenFinished(QObject* context, const QFuture<T>& future, F next) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context,
                     [watcher, next = std::move(next)]() mutable {
                         watcher->deleteLater();
                         next(watcher->future());
                     });
    watcher->setFuture(future);
}

// Runs `work` on the thread pool and hands its result to `done` on `context`'s thread; nothing
// is handed over when `context` is gone by then. `work` must not throw.
template <class Work, class Done>
void runInBackground(QObject* context, Work work, Done done) {
    using Result = std::invoke_result_t<Work>;
    whenFinished(context, QtConcurrent::run(std::move(work)),
                 [done = std::move(done)](QFuture<Result> f) mutable {
                     if (f.resultCount() > 0) {
                         done(f.result());
                     }
                 });
}

// The user message of the failure a finished future holds, or an empty text when it
// succeeded.
template <class T>
QString failureMessage(QFuture<T> future) {
    try {
        future.waitForFinished();
    } catch (const Error& e) {
        return e.userMessage();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
    if (future.isCanceled()) {
        return QStringLiteral("The operation was cancelled.");
    }
    return {};
}

}  // namespace quillorbit
