#pragma once

#include "platform/base/ExceptionBoundary.h"
#include "recording/FutureSupport.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <type_traits>
#include <utility>

namespace quillorbit {

// The views' side of the future helpers in recording/FutureSupport.h (whenFinished, failureOf).

// Runs `work` on the thread pool and hands its result to `done` on `context`'s thread; nothing
// is handed over when `context` is gone by then. `work` must not throw.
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

// The user message of the failure a finished future holds, or an empty text when it
// succeeded.
template <class T>
QString failureMessage(QFuture<T> future) {
    if (const std::exception_ptr error = failureOf(future)) {
        return errorMessage(error);
    }
    if (future.isCanceled()) {
        return QStringLiteral("The operation was cancelled.");
    }
    return {};
}

}  // namespace quillorbit
