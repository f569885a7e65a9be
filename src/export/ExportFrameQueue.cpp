/*
 * Blocking hand-over of frames between two threads, with one mutex and one condition variable for
 * both directions. push() waits for room and pop() for a frame; close() ends both waits.
 */
#include "export/ExportFrameQueue.h"

namespace quillorbit {

bool ExportFrameQueue::push(ExportFrameAssembler::Frame frame) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
    if (closed_) {
        return false;
    }
    items_.push_back(std::move(frame));
    changed_.notify_all();
    return true;
}

std::optional<ExportFrameAssembler::Frame> ExportFrameQueue::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
    // Tested before the error, so frames queued ahead of a failure still come out first.
    if (items_.empty()) {
        if (error_) {
            std::rethrow_exception(error_);
        }
        return std::nullopt;
    }
    ExportFrameAssembler::Frame frame = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return frame;
}

void ExportFrameQueue::close(std::exception_ptr error) {
    std::scoped_lock lock(mutex_);
    // The first close wins: a later one cannot replace the stored error.
    if (!closed_) {
        closed_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
}

}  // namespace quillorbit
