#pragma once

#include "platform/base/ExceptionBoundary.h"
#include "platform/base/FutureSupport.h"

#include <QFuture>
#include <QString>

#include <exception>

namespace quillorbit {

// The views' side of the future helpers in platform/base/FutureSupport.h (whenFinished,
// failureOf, runInBackground).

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
