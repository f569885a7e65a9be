#pragma once

#include "export/ExportFrameAssembler.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace quillorbit {

// The hand-over between the export's reading stage (decode and assemble) and its composing
// stage: a queue of at most `capacity` frames. No frame is ever dropped: a full queue makes the
// producer wait, an empty one the consumer. Either side may close it: the producer when it has
// delivered every frame or failed (with its exception), the consumer when it stops early.
class ExportFrameQueue {
  public:
    explicit ExportFrameQueue(size_t capacity) : capacity_(capacity) {}

    // Waits for room; false when the queue was closed (the frame is then dropped).
    bool push(ExportFrameAssembler::Frame frame);
    // The next frame; none once the queue is closed and drained. Rethrows the producer's
    // exception when it closed the queue with one.
    std::optional<ExportFrameAssembler::Frame> pop();
    // No more frames; wakes both sides. `error`, if any, is rethrown by pop() once drained.
    void close(std::exception_ptr error = nullptr);

  private:
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;                // guarded by mutex_
    std::deque<ExportFrameAssembler::Frame> items_;  // guarded by mutex_
    bool closed_ = false;                            // guarded by mutex_
    std::exception_ptr error_;                       // guarded by mutex_
};

}  // namespace quillorbit
