#pragma once

#include <functional>
#include <mutex>

namespace quillorbit {

// The cancellation state of one export. The controller makes a new one for every export, so a
// cancel meant for one export never reaches another. Any thread.
//
// The step that makes the result visible (the rename into the destination) runs through
// commit(), as one step with respect to cancel(): a cancel either comes first, and the result
// is never published, or comes after it and changes nothing. So a cancelled export is never
// reported as a success, and a success is never turned into a cancellation afterwards.
class ExportCancellation {
  public:
    // Requests cancellation. Returns false when the export has already committed its result.
    bool cancel();
    bool isCancelled() const;
    // Throws ExportError::cancelled() once cancelled.
    void check() const;
    // Runs `step` unless cancelled (then throws ExportError::cancelled() without running it).
    // The step must be short (a rename); cancel() waits for it. An exception of the step
    // passes through and leaves the export uncommitted.
    void commit(const std::function<void()>& step);

  private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;  // guarded by mutex_
    bool committed_ = false;  // guarded by mutex_
};

}  // namespace quillorbit
