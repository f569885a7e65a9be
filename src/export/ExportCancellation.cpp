/*
 * Settles the race between a cancel and the publishing of a result: both take the same mutex, so
 * the first to get it decides.
 */
#include "export/ExportCancellation.h"

#include "export/ExportError.h"

namespace quillorbit {

bool ExportCancellation::cancel() {
    std::scoped_lock lock(mutex_);
    if (committed_) {
        return false;
    }
    cancelled_ = true;
    return true;
}

bool ExportCancellation::isCancelled() const {
    std::scoped_lock lock(mutex_);
    return cancelled_;
}

void ExportCancellation::check() const {
    if (isCancelled()) {
        throw ExportError::cancelled();
    }
}

void ExportCancellation::commit(const std::function<void()>& step) {
    std::scoped_lock lock(mutex_);
    if (cancelled_) {
        throw ExportError::cancelled();
    }
    // The mutex is not recursive, so step must not call back into this object.
    step();
    committed_ = true;
}

}  // namespace quillorbit
